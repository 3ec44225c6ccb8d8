/*
 * Routes the skeleton runtime's allocations through replaceable function pointers, reads whole
 * files into zero-terminated blocks, and ties atlas pages to cached textures. The pointers are
 * shared by the whole process and set without locking. A block is released by whichever free
 * function is installed at that moment, so a host has to install a matching set before the first
 * allocation.
 */
#include "editor-support/skel/Extension.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/Director.h"
#include "editor-support/skel/Atlas.h"
#include "platform/FileUtils.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace skel {

namespace {
void* (*mallocFunction)(size_t) = std::malloc;
void* (*debugMallocFunction)(size_t, const char*, int) = nullptr;
void (*freeFunction)(void*) = std::free;
}  // namespace

void* _malloc(size_t size, const char* file, int line) {
  if (debugMallocFunction != nullptr) return debugMallocFunction(size, file, line);
  return mallocFunction(size);
}

void* _calloc(size_t count, size_t size, const char* file, int line) {
  // A product that overflows would hand back a block smaller than the caller indexes.
  if (size != 0 && count > SIZE_MAX / size) return nullptr;
  // Going through _malloc keeps a debug allocator in effect here too; neither allocator has to
  // return zeroed memory, hence the memset.
  void* block = _malloc(count * size, file, line);
  if (block != nullptr) std::memset(block, 0, count * size);
  return block;
}

void _free(void* pointer) { freeFunction(pointer); }

void _setMalloc(void* (*malloc)(size_t)) { mallocFunction = malloc; }
void _setDebugMalloc(void* (*malloc)(size_t, const char*, int)) { debugMallocFunction = malloc; }
void _setFree(void (*free)(void*)) { freeFunction = free; }

char* spCopyString(const char* text) {
  if (text == nullptr) return nullptr;
  const size_t length = std::strlen(text);
  char* copy = spMalloc<char>(length + 1);
  std::memcpy(copy, text, length + 1);
  return copy;
}

void spReplaceString(const char** target, const char* text) {
  // Copying before freeing lets `text` point into the string being replaced.
  char* copy = spCopyString(text);
  spFree(*target);
  *target = copy;
}

char* _spUtil_readFile(const char* path, int* length) {
  *length = 0;
  gx::FileUtils* files = gx::FileUtils::getInstance();
  const std::string fullPath = files->fullPathForFilename(path);
  if (fullPath.empty()) return nullptr;
  gx::Data data = files->getDataFromFile(fullPath);
  const ssize_t size = data.getSize();
  // Excluding INT32_MAX itself keeps the size plus its terminating zero within an int.
  if (size <= 0 || size >= INT32_MAX) return nullptr;
  char* bytes = spMalloc<char>(static_cast<size_t>(size) + 1);
  std::memcpy(bytes, data.getBytes(), static_cast<size_t>(size));
  bytes[size] = '\0';
  *length = static_cast<int>(size);
  return bytes;
}

void _spAtlasPage_createTexture(spAtlasPage* page, const char* path) {
  gx::Texture2D* texture = gx::Director::getInstance()->getTextureCache()->addImage(path);
  if (texture == nullptr) return;
  // This reference keeps the handle valid even if the cache drops the texture;
  // _spAtlasPage_disposeTexture gives it back.
  texture->retain();
  page->rendererHandle = texture;
  page->width = texture->getPixelsWide();
  page->height = texture->getPixelsHigh();
}

void _spAtlasPage_disposeTexture(spAtlasPage* page) {
  auto* texture = static_cast<gx::Texture2D*>(page->rendererHandle);
  if (texture != nullptr) texture->release();
  // Clearing the handle makes a second call do nothing instead of releasing twice.
  page->rendererHandle = nullptr;
}

}  // namespace skel
