/*
 * Works out how much client memory a GL transfer touches. The pixel size comes from small format
 * and type tables; imageBytes combines it with the row layout in a PixelStore, which
 * currentPackStore or currentUnpackStore reads from the GL state. Those two need a current
 * context, while the size functions are plain arithmetic on their arguments. Unknown enumerants
 * give 0 from the per-pixel and per-index lookups and -1 from imageBytes.
 */
#include "scripting/lua-bindings/manual/GLTransferSizes.h"

#include <cstdio>
#include <cstring>

namespace gx::gltransfer {

namespace {

// Enumerants of extensions and later versions that GLES2's header lacks.
constexpr GLenum kRed = 0x1903;
constexpr GLenum kRG = 0x8227;
constexpr GLenum kBGRA = 0x80E1;
constexpr GLenum kDepthStencil = 0x84F9;
constexpr GLenum kHalfFloat = 0x8D61;
constexpr GLenum kUnsignedInt248 = 0x84FA;
constexpr GLenum kUnpackRowLength = 0x0CF2;
constexpr GLenum kUnpackSkipRows = 0x0CF3;
constexpr GLenum kUnpackSkipPixels = 0x0CF4;
constexpr GLenum kPackRowLength = 0x0D02;
constexpr GLenum kPackSkipRows = 0x0D03;
constexpr GLenum kPackSkipPixels = 0x0D04;

struct FormatComponents {
  GLenum format;
  int components;
};
// kDepthStencil has no row here; bytesPerPixel gives it its single component itself.
constexpr FormatComponents kFormats[] = {
    {GL_ALPHA, 1}, {GL_LUMINANCE, 1}, {GL_LUMINANCE_ALPHA, 2}, {GL_RGB, 3}, {GL_RGBA, 4}, {kRed, 1},
    {kRG, 2},      {kBGRA, 4},        {GL_DEPTH_COMPONENT, 1},
};

// A type either sizes each component or packs a whole pixel.
struct TypeSize {
  GLenum type;
  int bytes;
  bool packed;
};
constexpr TypeSize kTypes[] = {
    {GL_UNSIGNED_BYTE, 1, false},
    {GL_UNSIGNED_SHORT, 2, false},
    {GL_UNSIGNED_INT, 4, false},
    {GL_FLOAT, 4, false},
    {kHalfFloat, 2, false},
    {GL_UNSIGNED_SHORT_5_6_5, 2, true},
    {GL_UNSIGNED_SHORT_4_4_4_4, 2, true},
    {GL_UNSIGNED_SHORT_5_5_5_1, 2, true},
    {kUnsignedInt248, 4, true},
};

struct IndexSize {
  GLenum type;
  int bytes;
};
constexpr IndexSize kIndexTypes[] = {{GL_UNSIGNED_BYTE, 1}, {GL_UNSIGNED_SHORT, 2}, {GL_UNSIGNED_INT, 4}};

// Looks for the name as a whole word in the space-separated list. A hit inside a longer name fails
// the starts or ends test, and the search goes on one character further.
bool hasExtension(const char* name) {
  const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  if (extensions == nullptr) return false;
  const size_t length = std::strlen(name);
  for (const char* found = std::strstr(extensions, name); found != nullptr;
       found = std::strstr(found + 1, name)) {
    const bool starts = found == extensions || found[-1] == ' ';
    const bool ends = found[length] == '\0' || found[length] == ' ';
    if (starts && ends) return true;
  }
  return false;
}

// "OpenGL ES 3.0" yields major 3 and passes. A version string without the "OpenGL ES" prefix and a
// number after it counts as older.
bool isES3OrLater() {
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  int major = 0;
  return version != nullptr && std::sscanf(version, "OpenGL ES %d", &major) == 1 && major >= 3;
}

PixelStore currentStore(GLenum alignment, const char* extension, GLenum rowLength, GLenum skipRows,
                        GLenum skipPixels) {
  PixelStore store;
  glGetIntegerv(alignment, &store.alignment);
  // Otherwise the three fields keep their defaults of 0, which imageBytes takes as rows of the
  // transfer's width with nothing skipped.
  if (isES3OrLater() || hasExtension(extension)) {
    glGetIntegerv(rowLength, &store.rowLength);
    glGetIntegerv(skipRows, &store.skipRows);
    glGetIntegerv(skipPixels, &store.skipPixels);
  }
  return store;
}

}  // namespace

int bytesPerPixel(GLenum format, GLenum type) {
  int components = 0;
  for (const FormatComponents& entry : kFormats) {
    if (entry.format == format) components = entry.components;
  }
  if (format == kDepthStencil) components = 1;  // only with the packed 24/8 type
  for (const TypeSize& entry : kTypes) {
    if (entry.type != type) continue;
    if (components == 0) return 0;
    // A packed type already covers the whole pixel: GL_RGB with 5_6_5 takes 2 bytes, while GL_RGBA
    // with GL_FLOAT takes 4 * 4 = 16.
    return entry.packed ? entry.bytes : entry.bytes * components;
  }
  return 0;
}

int64_t imageBytes(GLenum format, GLenum type, GLsizei width, GLsizei height, const PixelStore& store) {
  const int pixelBytes = bytesPerPixel(format, type);
  // Rejecting an alignment of 0 here also keeps the stride division below from dividing by zero.
  if (pixelBytes == 0 || width < 0 || height < 0 || store.alignment <= 0 || store.rowLength < 0 ||
      store.skipRows < 0 || store.skipPixels < 0) {
    return -1;
  }
  // An empty transfer must leave before the formula: with height 0 and no skips, the row count
  // there would be -1 and the result could be negative.
  if (width == 0 || height == 0) return 0;
  const int64_t rowPixels = store.rowLength > 0 ? store.rowLength : width;
  const int64_t alignment = store.alignment;
  // Rounds the row up to the alignment. For GL_RGB bytes, width 5, height 3, alignment 4 and no
  // row length or skips, a row is 15 bytes and the stride 16, so the result is 16 * 2 + 15 = 47.
  const int64_t stride = (rowPixels * pixelBytes + alignment - 1) / alignment * alignment;
  // The last row ends where its own pixels end, not at its padded stride.
  return stride * (store.skipRows + height - 1) +
         (static_cast<int64_t>(store.skipPixels) + width) * pixelBytes;
}

PixelStore currentPackStore() {
  return currentStore(GL_PACK_ALIGNMENT, "GL_NV_pack_subimage", kPackRowLength, kPackSkipRows,
                      kPackSkipPixels);
}

PixelStore currentUnpackStore() {
  return currentStore(GL_UNPACK_ALIGNMENT, "GL_EXT_unpack_subimage", kUnpackRowLength, kUnpackSkipRows,
                      kUnpackSkipPixels);
}

int indexBytes(GLenum type) {
  for (const IndexSize& entry : kIndexTypes) {
    if (entry.type == type) return entry.bytes;
  }
  return 0;
}

}  // namespace gx::gltransfer
