// The pixel formats the engine knows, and the table of those that can go to GL: how each is
// uploaded and what its pixels hold. Decoded images name their format with it and the
// texture uploads by it (the texture calls it PixelFormat). The table is built
// before main and is read from any thread.
#pragma once

#include <map>

#include "host/GLES.h"

namespace gx {

enum class PixelFormat {
  AUTO,
  BGRA8888,
  RGBA8888,
  RGB888,
  RGB565,
  A8,
  I8,
  AI88,
  RGBA4444,
  RGB5A1,
  PVRTC4,
  PVRTC4A,
  PVRTC2,
  PVRTC2A,
  ETC,
  S3TC_DXT1,
  S3TC_DXT3,
  S3TC_DXT5,
  ATC_RGB,
  ATC_EXPLICIT_ALPHA,
  ATC_INTERPOLATED_ALPHA,
  DEFAULT = AUTO,
  NONE = -1
};

// How a format goes to GL, and what its pixels hold.
struct PixelFormatInfo {
  PixelFormatInfo(GLenum anInternalFormat, GLenum aFormat, GLenum aType, int aBpp, bool aCompressed,
                  bool anAlpha)
      : internalFormat(anInternalFormat),
        format(aFormat),
        type(aType),
        bpp(aBpp),
        compressed(aCompressed),
        alpha(anAlpha) {}
  GLenum internalFormat;
  GLenum format;
  GLenum type;
  int bpp;  // bits per pixel
  bool compressed;
  bool alpha;
};
typedef std::map<PixelFormat, const PixelFormatInfo> PixelFormatInfoMap;

// The table of the formats that can be uploaded.
const PixelFormatInfoMap& getPixelFormatInfoMap();
// Bits per pixel of a format: 0 for NONE, AUTO and formats the table does not list.
unsigned int getBitsPerPixelForFormat(PixelFormat format);

}  // namespace gx
