/*
 * Turns pixels from memory, decoded images or rendered text into OpenGL textures, and draws them
 * directly as quads. The image and text loaders convert their pixels through a table of source and
 * target formats, then go through initWithData, while raw data, compressed images and mipmap
 * chains reach initWithMipmaps without conversion. That function alone creates the GL name and
 * sets the size, format and filter state, and it resets the premultiplied flag, so loaders set
 * theirs after it returns. Binding and deletion pass through the GL state cache, and the default
 * shader program is fetched only when something first asks for it.
 */
#include "renderer/Texture2D.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/Console.h"
#include "platform/Image.h"
#include "base/Configuration.h"
#include "base/Director.h"
#include "base/FontDefinition.h"
#include "math/NumberCasts.h"
#include "platform/Device.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"

namespace gx {
namespace {

// Shared by all textures: read by initWithImage without a format and by initWithString at load
// time, so a change affects later loads and leaves existing textures as they are.
PixelFormat g_defaultAlphaPixelFormat = PixelFormat::DEFAULT;

// Returns null for a format the table does not list, which the upload functions use as their test
// for formats they cannot handle. The pointer refers to the table's own entry and is not to be
// freed.
const Texture2D::PixelFormatInfo* findInfo(PixelFormat format) {
  const auto& table = gx::getPixelFormatInfoMap();
  const auto found = table.find(format);
  return found == table.end() ? nullptr : &found->second;
}

// ---------------------------------------------------------------------------------------
// Binding and deleting through the GL state cache, so that it stays right
// ---------------------------------------------------------------------------------------

void bindTexture(GLuint name) {
  GL::bindTexture2D(name);
}
void deleteTexture(GLuint name) {
  GL::deleteTexture(name);
}
void enablePositionAndTexCoords() {
  GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_TEX_COORD);
}

// The size starts at 0 because GL writes nothing when the query fails; initWithImage then refuses
// every image with a positive side.
int maxTextureSize() {
  GLint size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
  return size;
}

// ---------------------------------------------------------------------------------------
// Pixel conversion
// ---------------------------------------------------------------------------------------

struct Rgba {
  // Channels are held as 0 to 255 whatever the source format, so each reader can be paired with
  // any writer.
  unsigned r, g, b, a;
};

// Each source format: bytes a pixel, how to read one, and the targets it converts to.
struct SourceFormat {
  PixelFormat format;
  int bytes;
  Rgba (*read)(const unsigned char*);
  // Unused places are filled with NONE so that every row has seven entries. A target has to be
  // named here as well as in TARGET_FORMATS before a conversion to it happens.
  PixelFormat targets[7];
};

const SourceFormat SOURCE_FORMATS[] = {
    {PixelFormat::I8,
     1,
     [](const unsigned char* p) {
       // Grey is copied to the three colour channels and alpha becomes opaque, as the source
       // stores none.
       return Rgba{p[0], p[0], p[0], 255};
     },
     {PixelFormat::RGBA8888, PixelFormat::RGB888, PixelFormat::RGB565, PixelFormat::AI88,
      PixelFormat::RGBA4444, PixelFormat::RGB5A1, PixelFormat::NONE}},
    {PixelFormat::AI88,
     2,
     [](const unsigned char* p) {
       return Rgba{p[0], p[0], p[0], p[1]};
     },
     {PixelFormat::RGBA8888, PixelFormat::RGB888, PixelFormat::RGB565, PixelFormat::A8, PixelFormat::I8,
      PixelFormat::RGBA4444, PixelFormat::RGB5A1}},
    {PixelFormat::RGB888,
     3,
     [](const unsigned char* p) {
       return Rgba{p[0], p[1], p[2], 255};
     },
     {PixelFormat::RGBA8888, PixelFormat::RGB565, PixelFormat::I8, PixelFormat::AI88, PixelFormat::RGBA4444,
      PixelFormat::RGB5A1, PixelFormat::NONE}},
    {PixelFormat::RGBA8888,
     4,
     [](const unsigned char* p) {
       return Rgba{p[0], p[1], p[2], p[3]};
     },
     {PixelFormat::RGB888, PixelFormat::RGB565, PixelFormat::A8, PixelFormat::I8, PixelFormat::AI88,
      PixelFormat::RGBA4444, PixelFormat::RGB5A1}},
};

unsigned luminance(const Rgba& c) {
  // The weights add up to 1000 and the 500 rounds to nearest, so white stays 255 and grey values
  // are kept exactly. Pure red gives (299 * 255 + 500) / 1000 = 76.
  return (299 * c.r + 587 * c.g + 114 * c.b + 500) / 1000;
}

// Stores the low 16 bits in the machine's byte order, which is how GL reads its packed 16-bit
// pixel types. Copying bytes means the output address needs no particular alignment.
void writeWord(unsigned char* out, unsigned word) {
  const uint16_t value = static_cast<uint16_t>(word);
  std::memcpy(out, &value, sizeof(value));
}

// Each target format: bytes a pixel and how to write one.
struct TargetFormat {
  PixelFormat format;
  int bytes;
  void (*write)(const Rgba&, unsigned char*);
};

const TargetFormat TARGET_FORMATS[] = {
    {PixelFormat::RGBA8888, 4,
     [](const Rgba& c, unsigned char* out) {
       out[0] = static_cast<unsigned char>(c.r);
       out[1] = static_cast<unsigned char>(c.g);
       out[2] = static_cast<unsigned char>(c.b);
       out[3] = static_cast<unsigned char>(c.a);
     }},
    {PixelFormat::RGB888, 3,
     [](const Rgba& c, unsigned char* out) {
       out[0] = static_cast<unsigned char>(c.r);
       out[1] = static_cast<unsigned char>(c.g);
       out[2] = static_cast<unsigned char>(c.b);
     }},
    {PixelFormat::RGB565, 2,
     [](const Rgba& c, unsigned char* out) {
       // Keeps the top 5, 6 and 5 bits of the channels, red highest. For (255, 128, 0) that is 31
       // << 11 | 32 << 5 | 0 = 0xFC00.
       writeWord(out, ((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3));
     }},
    {PixelFormat::A8, 1, [](const Rgba& c, unsigned char* out) { out[0] = static_cast<unsigned char>(c.a); }},
    {PixelFormat::I8, 1,
     [](const Rgba& c, unsigned char* out) { out[0] = static_cast<unsigned char>(luminance(c)); }},
    {PixelFormat::AI88, 2,
     [](const Rgba& c, unsigned char* out) {
       out[0] = static_cast<unsigned char>(luminance(c));
       out[1] = static_cast<unsigned char>(c.a);
     }},
    {PixelFormat::RGBA4444, 2,
     [](const Rgba& c, unsigned char* out) {
       // Keeps the top four bits of each channel, alpha lowest: (255, 128, 0, 255) becomes 0xF80F.
       writeWord(out, ((c.r >> 4) << 12) | ((c.g >> 4) << 8) | ((c.b >> 4) << 4) | (c.a >> 4));
     }},
    {PixelFormat::RGB5A1, 2,
     [](const Rgba& c, unsigned char* out) {
       // Alpha shrinks to its top bit, so 127 becomes transparent and 128 opaque; soft edges are
       // lost in this format.
       writeWord(out, ((c.r >> 3) << 11) | ((c.g >> 3) << 6) | ((c.b >> 3) << 1) | (c.a >> 7));
     }},
};

// GL_UNPACK_ALIGNMENT for rows of this many bytes.
GLint unpackAlignment(size_t rowBytes) {
  // Takes the largest alignment that divides the row, so that GL expects no padding between the
  // tightly packed rows. A 12-byte row gives 4, a 10-byte row 2 and a 9-byte row 1.
  for (GLint alignment : {8, 4, 2}) {
    if (rowBytes % static_cast<size_t>(alignment) == 0) return alignment;
  }
  return 1;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Format table
// ---------------------------------------------------------------------------------------

const Texture2D::PixelFormatInfoMap& Texture2D::getPixelFormatInfoMap() {
  return gx::getPixelFormatInfoMap();
}

void Texture2D::setDefaultAlphaPixelFormat(PixelFormat format) {
  g_defaultAlphaPixelFormat = format;
}

Texture2D::PixelFormat Texture2D::getDefaultAlphaPixelFormat() {
  return g_defaultAlphaPixelFormat;
}

unsigned int Texture2D::getBitsPerPixelForFormat(PixelFormat format) {
  return gx::getBitsPerPixelForFormat(format);
}

unsigned int Texture2D::getBitsPerPixelForFormat() const {
  return getBitsPerPixelForFormat(_pixelFormat);
}

// Returns a string literal the caller must not free, or null when the texture's format is not in
// the list.
const char* Texture2D::getStringForFormat() const {
  struct Name {
    PixelFormat format;
    const char* name;
  };
  static const Name NAMES[] = {
      {PixelFormat::RGBA8888, "RGBA8888"},
      {PixelFormat::RGB888, "RGB888"},
      {PixelFormat::RGB565, "RGB565"},
      {PixelFormat::A8, "A8"},
      {PixelFormat::I8, "I8"},
      {PixelFormat::AI88, "AI88"},
      {PixelFormat::RGBA4444, "RGBA4444"},
      {PixelFormat::RGB5A1, "RGB5A1"},
      {PixelFormat::PVRTC4, "PVRTC4"},
      {PixelFormat::PVRTC2, "PVRTC2"},
  };
  const auto found = std::find_if(std::begin(NAMES), std::end(NAMES),
                                  [this](const Name& n) { return n.format == _pixelFormat; });
  return found == std::end(NAMES) ? nullptr : found->name;
}

// ---------------------------------------------------------------------------------------
// Conversion
// ---------------------------------------------------------------------------------------

Texture2D::PixelFormat Texture2D::convertDataToFormat(const unsigned char* data, ssize_t dataLen,
                                                      PixelFormat originFormat, PixelFormat format,
                                                      unsigned char** outData, ssize_t* outDataLen) {
  *outData = const_cast<unsigned char*>(data);
  *outDataLen = dataLen;
  // The outputs already point at the caller's own data here, so each early return hands back the
  // input unchanged together with its real format. Callers must upload with the returned format,
  // not the one they asked for, and free the output only when its pointer differs from the input.
  if (format == originFormat || format == PixelFormat::AUTO) return originFormat;
  const auto source = std::find_if(std::begin(SOURCE_FORMATS), std::end(SOURCE_FORMATS),
                                   [&](const SourceFormat& s) { return s.format == originFormat; });
  if (source == std::end(SOURCE_FORMATS) || std::find(std::begin(source->targets), std::end(source->targets),
                                                      format) == std::end(source->targets)) {
    return originFormat;
  }
  const auto target = std::find_if(std::begin(TARGET_FORMATS), std::end(TARGET_FORMATS),
                                   [&](const TargetFormat& t) { return t.format == format; });
  // Whole pixels only: trailing bytes that do not fill one are dropped, so 10 bytes of RGB888 make
  // 3 pixels. A negative length counts as 0.
  const size_t pixels =
      static_cast<size_t>(std::max<ssize_t>(dataLen, 0)) / static_cast<size_t>(source->bytes);
  // At least one byte is requested because malloc(0) may return null, which would look like a
  // failed allocation on the next line. The buffer comes from malloc, so callers release it with
  // free.
  auto* converted = static_cast<unsigned char*>(malloc(std::max<size_t>(pixels * target->bytes, 1)));
  if (converted == nullptr) return originFormat;
  for (size_t i = 0; i < pixels; ++i) {
    target->write(source->read(data + i * source->bytes), converted + i * target->bytes);
  }
  *outData = converted;
  *outDataLen = static_cast<ssize_t>(pixels * target->bytes);
  return format;
}

// ---------------------------------------------------------------------------------------
// Life cycle
// ---------------------------------------------------------------------------------------

Texture2D::Texture2D() = default;

// Gives back the reference taken in setGLProgram and deletes the GL texture if one still exists.
Texture2D::~Texture2D() {
  if (_shaderProgram != nullptr) _shaderProgram->release();
  if (_name != 0) deleteTexture(_name);
}

void Texture2D::releaseGLTexture() {
  if (_name != 0) deleteTexture(_name);
  // Clearing the name keeps the destructor from deleting it a second time and makes the parameter
  // setters and updateWithData skip their GL calls. The recorded size and format stay.
  _name = 0;
}

void Texture2D::setGLProgram(GLProgram* program) {
  // An explicit choice, null included, cancels the pending default, so getGLProgram will not
  // replace it later.
  _defaultProgramPending = false;
  // Retain comes before release so that setting the program already held cannot drop its last
  // reference in between.
  if (program != nullptr) program->retain();
  if (_shaderProgram != nullptr) _shaderProgram->release();
  _shaderProgram = program;
}

GLProgram* Texture2D::getGLProgram() const {
  // The first call after an upload fetches the built-in program. setGLProgram clears the pending
  // flag, so the lookup runs once per upload, and the const_cast is needed because this getter
  // fills in state on demand.
  if (_defaultProgramPending) {
    const_cast<Texture2D*>(this)->setGLProgram(
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE));
  }
  return _shaderProgram;
}

Size Texture2D::getContentSize() const {
  // Points, not pixels: the content size is divided by the director's scale factor.
  const Director* director = Director::getInstanceIfCreated();
  // Without a director the scale is 1, and a scale of zero or less returns the pixel size instead
  // of dividing. A texture 200 pixels wide at scale 2 reports 100 points.
  const float scale = director != nullptr ? director->getContentScaleFactor() : 1.0f;
  return scale > 0.0f ? Size(_contentSize.width / scale, _contentSize.height / scale) : _contentSize;
}

std::string Texture2D::getDescription() const {
  char text[256];
  snprintf(text, sizeof(text),
           "<Texture2D | Name = %u | Dimensions = %ld x %ld | Coordinates = (%.2f, %.2f)>", _name,
           static_cast<long>(_pixelsWide), static_cast<long>(_pixelsHigh), _maxS, _maxT);
  return text;
}

// ---------------------------------------------------------------------------------------
// Uploads
// ---------------------------------------------------------------------------------------

bool Texture2D::initWithData(const void* data, ssize_t dataLen, PixelFormat pixelFormat, int pixelsWide,
                             int pixelsHigh, const Size& /*contentSize*/) {
  _MipmapInfo mipmap;
  mipmap.address = static_cast<unsigned char*>(const_cast<void*>(data));
  // The level's length field is an int, so a longer buffer is clamped rather than wrapped to a
  // negative number, which initWithMipmaps would refuse.
  mipmap.len = static_cast<int>(std::min<ssize_t>(dataLen, INT32_MAX));
  return initWithMipmaps(&mipmap, 1, pixelFormat, pixelsWide, pixelsHigh);
}

// Every check on the arguments comes before the first GL call, so a refused upload leaves the
// texture already held untouched. The levels must run from largest to smallest, each half the size
// of the one before, and GL copies the pixels, so the caller keeps ownership of them.
bool Texture2D::initWithMipmaps(_MipmapInfo* mipmaps, int mipmapsNum, PixelFormat pixelFormat, int pixelsWide,
                                int pixelsHigh) {
  const PixelFormatInfo* info = findInfo(pixelFormat);
  if (mipmaps == nullptr || mipmapsNum < 1 || info == nullptr || pixelsWide <= 0 || pixelsHigh <= 0) {
    gx::log("Texture2D: cannot upload %d levels of format %d", mipmapsNum, static_cast<int>(pixelFormat));
    return false;
  }
  if (info->compressed && !Configuration::getInstance()->supportsPVRTC()) {
    // The only compressed formats the table lists are PVRTC; images decode them in software
    // for a GL without them, so one arriving here cannot be uploaded.
    gx::log("Texture2D: this GL takes no compressed textures");
    return false;
  }
  // An uncompressed level must hold all its pixels: GL reads them whatever the length says.
  for (int i = 0, w = pixelsWide, h = pixelsHigh; i < mipmapsNum;
       ++i, w = std::max(w >> 1, 1), h = std::max(h >> 1, 1)) {
    // The product is taken in size_t so that large sides do not overflow int. At 32 bits a pixel a
    // 5x3 level needs 5 * 3 * 32 / 8 = 60 bytes, and the next, 2x1, needs 8.
    const size_t needed =
        static_cast<size_t>(w) * static_cast<size_t>(h) * static_cast<size_t>(info->bpp) / 8;
    if (mipmaps[i].address == nullptr || mipmaps[i].len < 0 || static_cast<size_t>(mipmaps[i].len) < needed) {
      gx::log("Texture2D: level %d holds %d bytes of the %zu it needs", i, mipmaps[i].len, needed);
      return false;
    }
  }

  const size_t rowBytes = static_cast<size_t>(pixelsWide) * static_cast<size_t>(info->bpp) / 8;
  // With several levels the alignment is 1, because one that suits the first row length may not
  // suit the smaller ones. At 3 bytes a pixel, a width of 8 gives 24-byte rows, which allow 8, but
  // the next level's 12-byte rows would then be read as 16.
  glPixelStorei(GL_UNPACK_ALIGNMENT, (mipmapsNum == 1 && !info->compressed) ? unpackAlignment(rowBytes) : 1);

  // The old texture is deleted before the new name is made, since overwriting _name would lose the
  // only handle to it.
  if (_name != 0) deleteTexture(_name);
  _name = 0;
  glGenTextures(1, &_name);
  bindTexture(_name);

  const bool several = mipmapsNum > 1;
  // A mipmap filter is chosen only when there are several levels: a texture with just its base
  // level is incomplete under such a filter and does not sample properly.
  const GLint minFilter = several ? (_antialiasEnabled ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST)
                                  : (_antialiasEnabled ? GL_LINEAR : GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, _antialiasEnabled ? GL_LINEAR : GL_NEAREST);
  // OpenGL ES 2 requires clamping for textures whose sides are not powers of two, so this wrap
  // mode works for any size.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

  // Errors left by earlier calls are not this upload's.
  while (glGetError() != GL_NO_ERROR) {
  }
  int width = pixelsWide;
  int height = pixelsHigh;
  for (int i = 0; i < mipmapsNum; ++i) {
    if (info->compressed) {
      glCompressedTexImage2D(GL_TEXTURE_2D, i, info->internalFormat, width, height, 0, mipmaps[i].len,
                             mipmaps[i].address);
    } else {
      glTexImage2D(GL_TEXTURE_2D, i, static_cast<GLint>(info->internalFormat), width, height, 0, info->format,
                   info->type, mipmaps[i].address);
    }
    // Checked after each level, so the log names the one that failed. The fields below are written
    // only once all levels are in.
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
      gx::log("Texture2D: GL error 0x%04X uploading level %d of %dx%d", error, i, width, height);
      return false;
    }
    // Sides halve rounding down but never fall below 1, matching the sizes GL expects: 5x3, 2x1,
    // 1x1.
    width = std::max(width >> 1, 1);
    height = std::max(height >> 1, 1);
  }

  // Kept in pixels; getContentSize does the division into points at each call, so a later change
  // of scale factor is followed.
  _contentSize = Size(static_cast<float>(pixelsWide), static_cast<float>(pixelsHigh));
  _pixelsWide = pixelsWide;
  _pixelsHigh = pixelsHigh;
  _pixelFormat = pixelFormat;
  _maxS = 1.0f;
  _maxT = 1.0f;
  _hasPremultipliedAlpha = false;
  _hasMipmaps = several;
  // The order matters: setGLProgram clears the pending flag, so it has to be raised afterwards or
  // the texture would be left with no program.
  setGLProgram(nullptr);
  _defaultProgramPending = true;  // the built-in program, fetched when first asked for
  return true;
}

// Replaces a rectangle of level 0 only; other mipmap levels keep their old pixels. The data must
// already be in the texture's own format, as nothing is converted here, and compressed textures
// are refused.
bool Texture2D::updateWithData(const void* data, int offsetX, int offsetY, int width, int height) {
  const PixelFormatInfo* info = findInfo(_pixelFormat);
  if (_name == 0 || info == nullptr || info->compressed) return false;
  bindTexture(_name);
  glTexSubImage2D(GL_TEXTURE_2D, 0, offsetX, offsetY, width, height, info->format, info->type, data);
  return true;
}

bool Texture2D::initWithImage(Image* image) {
  return initWithImage(image, g_defaultAlphaPixelFormat);
}

bool Texture2D::initWithImage(Image* image, PixelFormat format) {
  if (image == nullptr) return false;
  const int limit = maxTextureSize();
  if (image->getWidth() > limit || image->getHeight() > limit) {
    gx::log("Texture2D: a %dx%d image is larger than the GL's %d", image->getWidth(), image->getHeight(),
            limit);
    return false;
  }
  const PixelFormat renderFormat = image->getRenderFormat();
  // NONE and AUTO both mean that the image's own format is kept.
  const PixelFormat wanted =
      (format == PixelFormat::NONE || format == PixelFormat::AUTO) ? renderFormat : format;
  const int levels = image->getNumberOfMipmaps();

  // The requested format is not applied on this path, because the converter handles neither
  // compressed data nor chains of levels.
  if (levels > 1 || image->isCompressed()) {
    // Level by level in the image's own format; such textures are never marked premultiplied.
    _MipmapInfo single;
    single.address = image->getData();
    single.len = static_cast<int>(image->getDataLen());
    _MipmapInfo* mipmaps = levels > 1 ? const_cast<_MipmapInfo*>(image->getMipmaps()) : &single;
    // A compressed image that reports no mipmaps still has its one base level to upload, hence the
    // minimum of 1.
    return initWithMipmaps(mipmaps, std::max(levels, 1), renderFormat, image->getWidth(), image->getHeight());
  }

  unsigned char* converted = nullptr;
  ssize_t convertedLen = 0;
  const PixelFormat uploadFormat = convertDataToFormat(image->getData(), image->getDataLen(), renderFormat,
                                                       wanted, &converted, &convertedLen);
  const bool uploaded =
      initWithData(converted, convertedLen, uploadFormat, image->getWidth(), image->getHeight(),
                   Size(static_cast<float>(image->getWidth()), static_cast<float>(image->getHeight())));
  // Only a buffer made by the conversion is freed; otherwise the pointer is the image's own data.
  // Freeing this early is fine because glTexImage2D has already copied the pixels.
  if (converted != image->getData()) free(converted);
  // Has to follow the upload, which resets the flag to false.
  if (uploaded) _hasPremultipliedAlpha = image->hasPremultipliedAlpha();
  return uploaded;
}

bool Texture2D::initWithString(const char* text, const FontDefinition& textDefinition) {
  if (text == nullptr || text[0] == '\0') return false;
  // The platform draws in pixels and without the shadow (labels draw that themselves).
  const float scale = Director::getInstance()->getContentScaleFactor();
  FontDefinition definition = textDefinition;
  // A glyph larger than the largest texture side cannot be drawn into one; such sizes (and
  // whatever the content scale makes of them) are refused before the size becomes pixels.
  // Before the GL view is up the largest side is not known yet (0): int's range holds then.
  const int largestSide = Configuration::getInstance()->getMaxTextureSize();
  // Multiplied in double and tested by magnitude, so a negative size is held to the same limit as
  // a positive one.
  const double pixelSize = static_cast<double>(definition._fontSize) * scale;
  if (!isSizeWithin(std::fabs(pixelSize), largestSide > 0 ? largestSide : INT32_MAX)) {
    log("Texture2D: no text of font size %g", pixelSize);
    return false;
  }
  definition._fontSize = saturatingCast<int32_t>(pixelSize);
  // The box and the stroke grow by the same factor as the font, so the layout keeps its
  // proportions at every content scale.
  definition._dimensions = Size(definition._dimensions.width * scale, definition._dimensions.height * scale);
  definition._stroke._strokeSize *= scale;
  definition._shadow._shadowEnabled = false;

  // Low four bits horizontal (1 left, 2 right, 3 centre), high four vertical (1 top, 2 bottom).
  // Scripts pass the alignments as any integer: a horizontal one other than left and centre
  // is right, a vertical one outside the three draws nothing.
  static const int kHorizontal[] = {1, 3, 2};
  static const int kVertical[] = {1, 3, 2};
  const int horizontal = static_cast<int>(definition._alignment);
  const int vertical = static_cast<int>(definition._vertAlignment);
  // Tested before the value is used as an index into the three-entry table below.
  if (vertical < 0 || vertical > 2) return false;
  // Centred horizontally (index 1, code 3) and at the bottom (index 2, code 2) gives 2 << 4 | 3 =
  // 0x23.
  const int align =
      (kVertical[vertical] << 4) | kHorizontal[horizontal == 0 || horizontal == 1 ? horizontal : 2];
  int width = 0;
  int height = 0;
  bool premultiplied = false;
  const Data pixels = Device::getTextureDataForText(text, definition, static_cast<Device::TextAlign>(align),
                                                    width, height, premultiplied);
  if (pixels.isNull()) return false;

  unsigned char* converted = nullptr;
  ssize_t convertedLen = 0;
  // AUTO has to be replaced by a concrete format here, and RGBA8888 is what the platform's pixels
  // are taken to be, so that case uploads them without a copy.
  const PixelFormat wanted =
      g_defaultAlphaPixelFormat == PixelFormat::AUTO ? PixelFormat::RGBA8888 : g_defaultAlphaPixelFormat;
  const PixelFormat uploadFormat = convertDataToFormat(
      pixels.getBytes(), pixels.getSize(), PixelFormat::RGBA8888, wanted, &converted, &convertedLen);
  const bool uploaded = initWithData(converted, convertedLen, uploadFormat, width, height,
                                     Size(static_cast<float>(width), static_cast<float>(height)));
  // When nothing was converted the bytes belong to the Data object, which must live until the
  // upload is done and frees nothing through this line.
  if (converted != pixels.getBytes()) free(converted);
  if (uploaded) _hasPremultipliedAlpha = premultiplied;
  return uploaded;
}

bool Texture2D::initWithString(const char* text, const std::string& fontName, float fontSize,
                               const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
  FontDefinition definition;
  definition._fontName = fontName;
  // The size becomes a whole number before the content scale is applied, so a fraction is not
  // carried into the scaled size.
  definition._fontSize = saturatingCast<int32_t>(fontSize);
  definition._dimensions = dimensions;
  definition._alignment = hAlignment;
  definition._vertAlignment = vAlignment;
  definition._fontFillColor = Color3B::WHITE;
  return initWithString(text, definition);
}

// ---------------------------------------------------------------------------------------
// Parameters
// ---------------------------------------------------------------------------------------

void Texture2D::generateMipmap() {
  // Leaves the current filter alone; the recorded flag makes a later switch between aliased and
  // antialiased choose a mipmap filter.
  if (_name == 0) return;
  bindTexture(_name);
  glGenerateMipmap(GL_TEXTURE_2D);
  _hasMipmaps = true;
}

// Sets both filters and both wrap modes on the current GL texture only. A new upload creates
// another texture with its own filters and clamped edges, so these have to be set again after it.
void Texture2D::setTexParameters(const TexParams& texParams) {
  if (_name == 0) return;
  bindTexture(_name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(texParams.minFilter));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(texParams.magFilter));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(texParams.wrapS));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(texParams.wrapT));
}

void Texture2D::setAliasTexParameters() {
  if (!_antialiasEnabled) return;
  // Recorded even when there is no texture yet, since initWithMipmaps reads the flag to pick its
  // filters.
  _antialiasEnabled = false;
  if (_name == 0) return;
  bindTexture(_name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, _hasMipmaps ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

void Texture2D::setAntiAliasTexParameters() {
  if (_antialiasEnabled) return;
  _antialiasEnabled = true;
  if (_name == 0) return;
  bindTexture(_name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, _hasMipmaps ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

// ---------------------------------------------------------------------------------------
// Direct drawing
// ---------------------------------------------------------------------------------------

namespace {

// The vertices come as a triangle strip: lower left, lower right, upper left, upper right, with y
// pointing up. The texture coordinates run the other way vertically, because the image's first row
// is uploaded at t = 0 and should appear at the top.
void drawQuad(Texture2D* texture, const GLfloat vertices[8]) {
  const GLfloat coordinates[] = {
      0.0f, texture->getMaxT(), texture->getMaxS(), texture->getMaxT(), 0.0f, 0.0f, texture->getMaxS(), 0.0f};
  GLProgram* program = texture->getGLProgram();
  if (program == nullptr) return;
  // The program must be current before its uniforms are set, since GL writes uniforms to the
  // program in use.
  program->use();
  program->setUniformsForBuiltins();
  enablePositionAndTexCoords();
  bindTexture(texture->getName());
  // Slots 0 and 2 carry position and texture coordinates, the two arrays enabled above. These are
  // plain memory pointers, so no vertex buffer may be bound, and the arrays need to live only
  // until glDrawArrays returns.
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, vertices);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 0, coordinates);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

}  // namespace

// Draws at the texture's size in pixels, not in points, with the given point as the lower left
// corner: 64 pixels placed at x = 10 reach to 74.
void Texture2D::drawAtPoint(const Vec2& point) {
  const GLfloat width = static_cast<GLfloat>(_pixelsWide) * _maxS;
  const GLfloat height = static_cast<GLfloat>(_pixelsHigh) * _maxT;
  const GLfloat vertices[] = {point.x, point.y,          width + point.x, point.y,
                              point.x, height + point.y, width + point.x, height + point.y};
  drawQuad(this, vertices);
}

// Stretches the whole texture over the rectangle without keeping its proportions.
void Texture2D::drawInRect(const Rect& rect) {
  const GLfloat vertices[] = {rect.origin.x, rect.origin.y,  rect.getMaxX(), rect.origin.y,
                              rect.origin.x, rect.getMaxY(), rect.getMaxX(), rect.getMaxY()};
  drawQuad(this, vertices);
}

}  // namespace gx
