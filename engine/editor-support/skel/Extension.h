// The skeleton runtime's ties to the rest of the engine: its allocation functions (every
// record, array and copied string of the runtime goes through them, so a host can count or
// replace them), whole-file reading, and the page textures of an atlas.
#pragma once

#include <cstddef>

namespace skel {

struct spAtlasPage;

// Allocation. `_calloc` zero-fills; both record the caller's file and line for a debug
// allocator, which takes precedence for allocation when one is installed.
void* _malloc(size_t size, const char* file, int line);
void* _calloc(size_t count, size_t size, const char* file, int line);
void _free(void* pointer);
void _setMalloc(void* (*malloc)(size_t size));
void _setDebugMalloc(void* (*malloc)(size_t size, const char* file, int line));
void _setFree(void (*free)(void* pointer));

// `count` zero-filled records of T (T must be a plain record).
template <class T>
T* spCalloc(size_t count, const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
  return static_cast<T*>(_calloc(count, sizeof(T), file, line));
}
template <class T>
T* spMalloc(size_t count, const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
  return static_cast<T*>(_malloc(count * sizeof(T), file, line));
}
// Frees through the runtime's free function; null is allowed.
inline void spFree(const void* pointer) { _free(const_cast<void*>(pointer)); }

// A copy of `text` owned by the runtime, or null for null.
char* spCopyString(const char* text);
// Frees `*target` and stores a copy of `text` (null for null).
void spReplaceString(const char** target, const char* text);

// The whole file, resolved through the search paths, followed by one zero byte (freed with
// `_free`); `length` gets the number of file bytes. Null for a missing or empty file.
char* _spUtil_readFile(const char* path, int* length);

// Loads the page image through the texture cache and holds one reference; a page whose image
// does not load holds no texture.
void _spAtlasPage_createTexture(spAtlasPage* page, const char* path);
void _spAtlasPage_disposeTexture(spAtlasPage* page);

}  // namespace skel
