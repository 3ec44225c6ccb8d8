// gx::Texture2D is one OpenGL ES 2D texture and what the engine needs to know about it:
// its pixel format, its size in pixels and its content size, whether its colours are
// premultiplied by alpha, whether it has mipmap levels and whether it samples smoothly.
// It is made from a decoded Image, from raw pixel data or from rendered text. Before an
// uncompressed single-level image is uploaded its pixels are converted to the requested
// pixel format (by default the process-wide default alpha pixel format).
//
// The class also carries the pixel-format table that images consult: only the formats
// listed there can be uploaded. The table is built before main and is read from any
// thread; everything else runs on the main thread, which owns the GL context.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>

#include "base/FontDefinition.h"
#include "base/Ref.h"
#include "host/GLES.h"
#include "math/Geometry.h"
#include "platform/PixelFormat.h"

namespace gx {

class GLProgram;
class Image;
struct _MipmapInfo;
struct FontDefinition;

class Texture2D : public Ref {
 public:
  // The engine's pixel formats and their table, under the texture's names.
  using PixelFormat = gx::PixelFormat;
  using PixelFormatInfo = gx::PixelFormatInfo;
  using PixelFormatInfoMap = gx::PixelFormatInfoMap;

  // Sampling parameters, set together by setTexParameters.
  typedef struct _TexParams {
    GLuint minFilter;
    GLuint magFilter;
    GLuint wrapS;
    GLuint wrapT;
  } TexParams;

  Texture2D();
  ~Texture2D() override;

  // The pixel-format table.
  static const PixelFormatInfoMap& getPixelFormatInfoMap();
  // The format uploads convert to when none is given (AUTO keeps each image's own).
  static void setDefaultAlphaPixelFormat(PixelFormat format);
  static PixelFormat getDefaultAlphaPixelFormat();
  // Bits per pixel of a format: 0 for NONE, AUTO and formats the table does not list.
  static unsigned int getBitsPerPixelForFormat(PixelFormat format);
  unsigned int getBitsPerPixelForFormat() const;

  // One level of pixels in `pixelFormat`; the content size is taken from width and height.
  bool initWithData(const void* data, ssize_t dataLen, PixelFormat pixelFormat, int pixelsWide,
                    int pixelsHigh, const Size& contentSize);
  // Uploads `mipmapsNum` levels, each half the size of the one before.
  bool initWithMipmaps(_MipmapInfo* mipmaps, int mipmapsNum, PixelFormat pixelFormat, int pixelsWide,
                       int pixelsHigh);
  // Replaces a rectangle of level 0.
  bool updateWithData(const void* data, int offsetX, int offsetY, int width, int height);

  // Uploads an image in the default alpha pixel format, or in `format`.
  bool initWithImage(Image* image);
  bool initWithImage(Image* image, PixelFormat format);

  // Text drawn by the platform with a system-font description (sizes in points); false for
  // empty text or when nothing could be drawn.
  bool initWithString(const char* text, const FontDefinition& textDefinition);
  // The same with a white fill: the font by name, its size in points (whole points count),
  // the box (zero fits the text) and the alignments in it.
  bool initWithString(const char* text, const std::string& fontName, float fontSize, const Size& dimensions,
                      TextHAlignment hAlignment, TextVAlignment vAlignment);
  // Draws the texture with its own program at a point or into a rectangle.
  void drawAtPoint(const Vec2& point);
  void drawInRect(const Rect& rect);

  void generateMipmap();
  void setTexParameters(const TexParams& texParams);
  void setAntiAliasTexParameters();
  void setAliasTexParameters();
  // Deletes the GL texture and keeps everything else, so that a later upload can restore it.
  void releaseGLTexture();

  // "RGBA8888", "RGB888", ... for the plain formats and PVRTC4 / PVRTC2; null otherwise.
  const char* getStringForFormat() const;

  PixelFormat getPixelFormat() const { return _pixelFormat; }
  int getPixelsWide() const { return _pixelsWide; }
  int getPixelsHigh() const { return _pixelsHigh; }
  GLuint getName() const { return _name; }
  GLfloat getMaxS() const { return _maxS; }
  void setMaxS(GLfloat maxS) { _maxS = maxS; }
  GLfloat getMaxT() const { return _maxT; }
  void setMaxT(GLfloat maxT) { _maxT = maxT; }
  // The direct-drawing program; the built-in one is fetched on the first call, since most
  // textures are only drawn by sprites and building it at upload costs a shader compile.
  GLProgram* getGLProgram() const;
  void setGLProgram(GLProgram* program);
  bool hasPremultipliedAlpha() const { return _hasPremultipliedAlpha; }
  bool hasMipmaps() const { return _hasMipmaps; }
  const Size& getContentSizeInPixels() const { return _contentSize; }
  // The content size in points (pixels over the Director's content scale factor).
  Size getContentSize() const;

  std::string getDescription() const;

  // Pixel conversion between the plain formats. Returns the format the pixels ended up
  // in; `outData` is a new malloc'ed buffer (freed by the caller) when a conversion took
  // place and `data` itself otherwise. Public for the image and text paths that convert
  // before they upload.
  static PixelFormat convertDataToFormat(const unsigned char* data, ssize_t dataLen, PixelFormat originFormat,
                                         PixelFormat format, unsigned char** outData, ssize_t* outDataLen);

 private:
  Texture2D(const Texture2D&) = delete;
  Texture2D& operator=(const Texture2D&) = delete;

  // The format of the pixels.
  PixelFormat _pixelFormat = PixelFormat::AUTO;
  int _pixelsWide = 0;
  int _pixelsHigh = 0;
  // GL texture object; 0 when there is none.
  GLuint _name = 0;
  // The part of the texture the content covers (1 after every upload).
  GLfloat _maxS = 0.0f;
  GLfloat _maxT = 0.0f;
  // Content size in pixels.
  Size _contentSize;
  // Whether the colours are premultiplied by alpha (sprites pick their blend from it).
  bool _hasPremultipliedAlpha = false;
  // Whether more than one level was uploaded.
  bool _hasMipmaps = false;
  // Program of the direct drawing operations; retained.
  GLProgram* _shaderProgram = nullptr;
  // The texture was initialised and no program was set since: getGLProgram fetches the built-in one.
  bool _defaultProgramPending = false;
  // Linear (true) or nearest (false) sampling for the next upload and the parameter setters.
  bool _antialiasEnabled = true;
};

}  // namespace gx
