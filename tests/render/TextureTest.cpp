// Textures on real GL: every fixture loads through the texture cache, is drawn texel for
// texel and must show the decoded pixels; the software decoders must agree with Mesa's
// own decoding of the same compressed blocks; asynchronous loads answer one per frame on
// the main thread.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "RenderTestHelpers.h"
#include "base/AutoreleasePool.h"
#include "host/GLES.h"
#include "platform/Image.h"
#include "platform/TextureDecoders.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "support/RenderHarness.h"
#include "support/TestData.h"

using gx::blockCompressedDataSize;
using gx::etc1_decode_image;
using gx::Image;
using gx::PoolManager;
using gx::s3tc_decode;
using gx::S3TCDecodeFlag;
using gx::Size;
using gx::Texture2D;
using gx::TextureCache;
using PixelFormat = Texture2D::PixelFormat;

namespace {

// The render harness already starts each test with fresh GL caches and default texture
// settings.
using TextureHarness = gxtest::RenderHarness;

// ---------------------------------------------------------------------------------------
// Drawing a texture texel for texel
// ---------------------------------------------------------------------------------------

using gxtest::compileShader;

// A program that samples texture unit 0 at the interpolated coordinates.
GLuint texturingProgram() {
  // Positions are given in clip space, so no matrix is needed and the viewport alone sets the
  // drawn size.
  static const char* vertexSource =
      "attribute vec2 a_position;\n attribute vec2 a_texCoord;\n varying vec2 v_texCoord;\n"
      "void main() { v_texCoord = a_texCoord; gl_Position = vec4(a_position, 0.0, 1.0); }\n";
  static const char* fragmentSource =
      "precision mediump float;\n uniform sampler2D u_texture;\n varying vec2 v_texCoord;\n"
      "void main() { gl_FragColor = texture2D(u_texture, v_texCoord); }\n";
  GLuint program = glCreateProgram();
  GLuint vertexShader = compileShader(GL_VERTEX_SHADER, vertexSource);
  GLuint fragmentShader = compileShader(GL_FRAGMENT_SHADER, fragmentSource);
  glAttachShader(program, vertexShader);
  glAttachShader(program, fragmentShader);
  // Attribute locations take effect at the next link, so they are bound before glLinkProgram.
  // drawTexels feeds arrays 0 and 2 by number and depends on them.
  glBindAttribLocation(program, 0, "a_position");
  glBindAttribLocation(program, 2, "a_texCoord");
  glLinkProgram(program);
  // Attached shaders are only marked for deletion here; they go when drawTexels deletes the
  // program.
  glDeleteShader(vertexShader);
  glDeleteShader(fragmentShader);
  return program;
}

// Draws GL texture `name` (nearest sampling) onto the bottom-left width x height pixels, so
// that frame pixel (x, y) shows texel (x, y): frame rows bottom-up are texture rows in
// upload order.
std::vector<uint8_t> drawTexels(gxtest::RenderHarness& harness, GLuint name, int width, int height) {
  harness.render([&] {
    glViewport(0, 0, harness.width(), harness.height());
    // A known background means that a draw which fails shows this colour and not the texels of an
    // earlier call.
    glClearColor(0.5f, 0.25f, 0.75f, 0.5f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Blending would mix the texels with the background; without it the texture's alpha also
    // arrives unchanged and can be compared.
    glDisable(GL_BLEND);
    // The quad fills this viewport, so each pixel centre falls on a texel centre: in a 13-wide
    // texture pixel 4 samples at 4.5 / 13. The texture must fit in the harness's frame.
    glViewport(0, 0, width, height);
    GLuint program = texturingProgram();
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "u_texture"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, name);
    // A minifying filter without mipmaps makes level 0 the one sampled, and lets a texture with a
    // single level be complete. The setting stays on the texture after the draw.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    const GLfloat positions[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    const GLfloat coordinates[] = {0, 0, 1, 0, 0, 1, 1, 1};
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(2);
    // With no buffer bound to GL_ARRAY_BUFFER these pointers are client memory, read at
    // glDrawArrays, so both arrays must still be in scope there.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, positions);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 0, coordinates);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // The arrays die with this lambda, so leaving them enabled would let a later draw read through
    // dangling pointers.
    glDisableVertexAttribArray(0);
    glDisableVertexAttribArray(2);
    glUseProgram(0);
    glDeleteProgram(program);
  });
  std::vector<uint8_t> texels;
  // Row 0 is the bottom of the frame and the first row uploaded, so the result has the same order
  // as the source data.
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const gxtest::Pixel p = harness.pixelAt(x, y);
      texels.insert(texels.end(), {p.r, p.g, p.b, p.a});
    }
  }
  return texels;
}

// What sampling a texture of `format` built from `data` gives, as RGBA.
std::vector<uint8_t> sampledColours(const unsigned char* data, size_t pixels, PixelFormat format) {
  // Scales an n-bit value to 0..255, rounded to nearest. For 5 bits, 16 gives (4080 + 15) / 31 =
  // 132, and the maximum 31 gives (7905 + 15) / 31 = 255.
  auto expand = [](unsigned value, int bits) {
    return static_cast<uint8_t>((value * 255 + (1u << (bits - 1)) - 1) / ((1u << bits) - 1));
  };
  std::vector<uint8_t> out;
  for (size_t i = 0; i < pixels; ++i) {
    uint16_t word = 0;
    switch (format) {
      case PixelFormat::RGBA8888:
        out.insert(out.end(), data + i * 4, data + i * 4 + 4);
        break;
      case PixelFormat::RGB888:
        out.insert(out.end(), {data[i * 3], data[i * 3 + 1], data[i * 3 + 2], 255});
        break;
      case PixelFormat::I8:
        // A single intensity is sampled as red, green and blue alike, with full alpha.
        out.insert(out.end(), {data[i], data[i], data[i], 255});
        break;
      case PixelFormat::AI88:
        out.insert(out.end(), {data[i * 2], data[i * 2], data[i * 2], data[i * 2 + 1]});
        break;
      case PixelFormat::A8:
        // An alpha-only texture samples as black with the stored alpha.
        out.insert(out.end(), {0, 0, 0, data[i]});
        break;
      case PixelFormat::RGB565:
        // The packed formats are 16-bit words in the machine's byte order with red in the top
        // bits. Copying avoids an unaligned read through a cast pointer.
        std::memcpy(&word, data + i * 2, 2);
        out.insert(out.end(),
                   {expand(word >> 11, 5), expand((word >> 5) & 63, 6), expand(word & 31, 5), 255});
        break;
      case PixelFormat::RGB5A1:
        std::memcpy(&word, data + i * 2, 2);
        // Five bits each for red, green and blue, then one for alpha, which can only be 0 or 255:
        // the word 0xF801 gives red 255 and alpha 255.
        out.insert(out.end(), {expand(word >> 11, 5), expand((word >> 6) & 31, 5),
                               expand((word >> 1) & 31, 5), static_cast<uint8_t>((word & 1) * 255)});
        break;
      case PixelFormat::RGBA4444:
        std::memcpy(&word, data + i * 2, 2);
        out.insert(out.end(), {expand(word >> 12, 4), expand((word >> 8) & 15, 4),
                               expand((word >> 4) & 15, 4), expand(word & 15, 4)});
        break;
      default:
        // Returning early also leaves the result short, so the size check in largestDifference
        // fails the comparison too.
        ADD_FAILURE() << "no expectation for format " << static_cast<int>(format);
        return out;
    }
  }
  return out;
}

int largestDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  // 1000 is more than two bytes can differ by, so a size mismatch fails whatever tolerance the
  // caller allows.
  if (a.size() != b.size()) return 1000;
  int largest = 0;
  // The bytes are promoted to int before the subtraction, so 3 - 5 is -2 and does not wrap.
  for (size_t i = 0; i < a.size(); ++i) largest = std::max(largest, std::abs(a[i] - b[i]));
  return largest;
}

std::string imageFixture(const char* name) {
  return gxtest::dataPath(std::string("image/") + name);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Fixtures through the cache, drawn
// ---------------------------------------------------------------------------------------

TEST(TextureCacheDraw, EveryFixtureDrawsItsDecodedPixels) {
  // The frame must be at least as large as the largest fixture, because drawTexels shows one texel
  // per pixel.
  TextureHarness harness(64, 64);
  ASSERT_TRUE(harness.ok());
  const char* files[] = {"rgba.png",          "interlaced.png", "palette-trns.png", "grey.png",
                         "grey-alpha.png",    "rgb16.png",      "gradient.jpg",     "grey.jpg",
                         "rgba.tif",          "rgba-tiled.tif", "gradient.webp",    "rgba-lossless.webp",
                         "rgba.tga",          "rgba-rle.tga",   "rgb.tga",          "grey.tga",
                         "id-topleft.tga",    "argb1555.tga",   "gradient.pkm",     "etc1-v3.pvr",
                         "rgba-chain.pvr",    "rgba-v3.pvr",    "rgb565.pvr",       "pvrtc4.pvr",
                         "gradient-dxt1.dds", "rgba-dxt5.dds",  "atc-explicit.ktx"};
  auto* cache = new TextureCache();
  for (const char* file : files) {
    Texture2D* texture = cache->addImage(imageFixture(file));
    ASSERT_NE(texture, nullptr) << file;
    EXPECT_EQ(cache->getTextureForKey(imageFixture(file)), texture);
    // The file is decoded a second time, apart from the cache, to give the expected pixels.
    Image* image = new Image();
    ASSERT_TRUE(image->initWithImageFile(imageFixture(file)));
    const bool levels = image->getNumberOfMipmaps() > 1;
    // With several levels, level 0 is found through the mipmap table; with one, the image data is
    // the level.
    const unsigned char* level0 = levels ? image->getMipmaps()[0].address : image->getData();
    const size_t pixels = static_cast<size_t>(image->getWidth()) * image->getHeight();
    EXPECT_EQ(texture->getPixelsWide(), image->getWidth());
    EXPECT_EQ(texture->getPixelsHigh(), image->getHeight());
    EXPECT_EQ(texture->hasMipmaps(), levels) << file;
    // The expectation reads level 0 in the texture's format, which must be the image's.
    ASSERT_EQ(texture->getPixelFormat(), image->getRenderFormat()) << file;
    const std::vector<uint8_t> drawn =
        drawTexels(harness, texture->getName(), image->getWidth(), image->getHeight());
    // sampledColours knows only uncompressed formats, so the block-compressed fixtures pass only
    // if they reach the texture already decoded. The tolerance of 1 allows for different rounding
    // when GL widens channels of few bits.
    EXPECT_LE(largestDifference(drawn, sampledColours(level0, pixels, texture->getPixelFormat())), 1) << file;
    image->release();
  }
  // One entry for each of the 27 files above; change the number when the list changes.
  EXPECT_NE(cache->getCachedTextureInfo().find("TextureCache dumpDebugInfo: 27 textures"), std::string::npos);
  cache->release();
}

TEST(TextureCacheDraw, WrappedFilesLoadLikeThePlainOne) {
  TextureHarness harness(32, 32);
  ASSERT_TRUE(harness.ok());
  auto* cache = new TextureCache();
  Texture2D* plain = cache->addImage(imageFixture("rgba.png"));
  ASSERT_NE(plain, nullptr);
  // 13 x 7 is the size of rgba.png. The wrapped files hold the same pixels and take the same
  // drawing path, so the results are compared exactly.
  const std::vector<uint8_t> expected = drawTexels(harness, plain->getName(), 13, 7);
  for (const char* file : {"rgba.png.ccz", "rgba.png.gz"}) {
    Texture2D* wrapped = cache->addImage(imageFixture(file));
    ASSERT_NE(wrapped, nullptr) << file;
    EXPECT_NE(wrapped, plain);  // cached under its own path
    EXPECT_EQ(drawTexels(harness, wrapped->getName(), 13, 7), expected) << file;
  }
  cache->release();
}

// ---------------------------------------------------------------------------------------
// Uploads
// ---------------------------------------------------------------------------------------

TEST(TextureUpload, RowAlignmentFollowsTheRowBytes) {
  TextureHarness harness(8, 8);
  ASSERT_TRUE(harness.ok());
  // The expected alignment is the largest of GL's 1, 2, 4 and 8 that divides the row's bytes: 3
  // RGB pixels are 9 bytes, giving 1; 2 are 6 bytes, giving 2; 2 RGBA pixels are 8 bytes, giving
  // 8. A larger value would make GL expect padding between rows.
  struct Case {
    PixelFormat format;
    int width;
    GLint alignment;
  } cases[] = {{PixelFormat::RGB888, 3, 1},
               {PixelFormat::RGB888, 2, 2},
               {PixelFormat::RGBA8888, 2, 8},
               {PixelFormat::RGBA8888, 1, 4},
               {PixelFormat::I8, 5, 1}};
  const std::vector<unsigned char> pixels(64, 200);
  for (const Case& c : cases) {
    auto* texture = new Texture2D();
    // The 64 bytes are more than any of these one-row images needs; only data that is too short is
    // refused.
    ASSERT_TRUE(texture->initWithData(pixels.data(), 64, c.format, c.width, 1, Size()));
    GLint alignment = 0;
    // The alignment is context state, so it can still be read after the upload that set it.
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, c.alignment) << c.width;
    texture->release();
  }
}

TEST(TextureUpload, ConvertedFormatsDrawTheirWords) {
  TextureHarness harness(16, 16);
  ASSERT_TRUE(harness.ok());
  Image* image = new Image();
  ASSERT_TRUE(image->initWithImageFile(imageFixture("rgba.png")));
  for (PixelFormat format : {PixelFormat::RGBA4444, PixelFormat::RGB565, PixelFormat::RGB5A1,
                             PixelFormat::AI88, PixelFormat::A8, PixelFormat::I8, PixelFormat::RGB888}) {
    auto* texture = new Texture2D();
    ASSERT_TRUE(texture->initWithImage(image, format));
    EXPECT_EQ(texture->getPixelFormat(), format);
    // The mark comes from the image and survives conversion, even to formats that store no alpha.
    EXPECT_TRUE(texture->hasPremultipliedAlpha());
    unsigned char* converted = nullptr;
    ssize_t convertedLen = 0;
    // The converted buffer is handed to the caller, who releases it with free().
    Texture2D::convertDataToFormat(image->getData(), image->getDataLen(), PixelFormat::RGBA8888, format,
                                   &converted, &convertedLen);
    const std::vector<uint8_t> drawn = drawTexels(harness, texture->getName(), 13, 7);
    EXPECT_LE(largestDifference(drawn, sampledColours(converted, 13 * 7, format)), 1)
        << static_cast<int>(format);
    free(converted);
    texture->release();
  }
  image->release();
}

TEST(TextureUpload, FailuresLeaveNoTextureBehind) {
  TextureHarness harness(8, 8);
  ASSERT_TRUE(harness.ok());
  const std::vector<unsigned char> pixels(16, 0);
  auto* texture = new Texture2D();
  // Level data shorter than its pixels, and formats without a table entry.
  EXPECT_FALSE(texture->initWithData(pixels.data(), 15, PixelFormat::RGBA8888, 2, 2, Size()));
  EXPECT_FALSE(texture->initWithData(pixels.data(), 16, PixelFormat::ETC, 2, 2, Size()));
  EXPECT_FALSE(texture->initWithData(pixels.data(), 16, PixelFormat::PVRTC4, 2, 2, Size()));
  EXPECT_EQ(texture->initWithImage(nullptr), false);
  texture->release();

  auto* cache = new TextureCache();
  Image* undecoded = new Image();  // render format NONE
  EXPECT_EQ(cache->addImage(undecoded, "undecoded"), nullptr);
  EXPECT_EQ(cache->getTextureForKey("undecoded"), nullptr);
  EXPECT_EQ(cache->addImage(imageFixture("no-such-file.png")), nullptr);
  EXPECT_EQ(cache->addImage(imageFixture("cmyk.jpg")), nullptr);
  // None of the four failures above may leave an entry under its key, not even an empty one.
  EXPECT_EQ(cache->getDescription(), "<TextureCache | Number of textures = 0>");
  undecoded->release();
  cache->release();
}

TEST(TextureUpload, AliasingChosenBeforeUploadUsesNearest) {
  TextureHarness harness(8, 8);
  ASSERT_TRUE(harness.ok());
  auto* texture = new Texture2D();
  texture->setAliasTexParameters();  // no GL name yet: only the flag changes
  const std::vector<unsigned char> pixels(16, 0);
  ASSERT_TRUE(texture->initWithData(pixels.data(), 16, PixelFormat::RGBA8888, 2, 2, Size()));
  GLint minFilter = 0, magFilter = 0;
  // This reads whichever texture is bound, so it relies on initWithData leaving the new one bound.
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
  EXPECT_EQ(minFilter, GL_NEAREST);
  EXPECT_EQ(magFilter, GL_NEAREST);
  // rfind with position 0 matches only at the start, which leaves out the GL name that follows and
  // can vary.
  EXPECT_EQ(texture->getDescription().rfind("<Texture2D | Name = ", 0), 0u);
  texture->releaseGLTexture();
  // Releasing the GL texture resets the name but keeps the size, so the object still answers for
  // its dimensions.
  EXPECT_EQ(texture->getName(), 0u);
  EXPECT_EQ(texture->getPixelsWide(), 2);
  texture->release();
}

TEST(TextureUpload, SeveralLevelsAreNeverMarkedPremultiplied) {
  TextureHarness harness(8, 8);
  ASSERT_TRUE(harness.ok());
  Image* image = new Image();
  ASSERT_TRUE(image->initWithImageFile(imageFixture("rgba-v3.pvr")));
  // The image itself must carry the mark; otherwise the texture's missing mark below would prove
  // nothing.
  ASSERT_TRUE(image->hasPremultipliedAlpha());
  auto* texture = new Texture2D();
  ASSERT_TRUE(texture->initWithImage(image));
  EXPECT_FALSE(texture->hasPremultipliedAlpha());
  EXPECT_TRUE(texture->hasMipmaps());
  texture->release();
  image->release();
}

// ---------------------------------------------------------------------------------------
// Software decoders against Mesa's decoding of the same blocks
// ---------------------------------------------------------------------------------------

namespace {

constexpr GLenum COMPRESSED_RGBA_S3TC_DXT1 = 0x83F1;
constexpr GLenum COMPRESSED_RGBA_S3TC_DXT3 = 0x83F2;
constexpr GLenum COMPRESSED_RGBA_S3TC_DXT5 = 0x83F3;
constexpr GLenum ETC1_RGB8 = 0x8D64;

// Leaves error checking to the caller. Only level 0 is given, so the texture is incomplete under
// GL's default minifying filter until drawTexels sets GL_NEAREST.
GLuint uploadCompressed(GLenum format, int width, int height, const std::vector<unsigned char>& blocks) {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  // The byte count must match the format and size exactly, or GL raises an error and stores
  // nothing; blockCompressedDataSize supplies it.
  glCompressedTexImage2D(GL_TEXTURE_2D, 0, format, width, height, 0, static_cast<GLsizei>(blocks.size()),
                         blocks.data());
  return name;
}

GLuint uploadRgba(int width, int height, const std::vector<unsigned char>& rgba) {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  // An earlier upload may have left another alignment in the context; 1 suits tightly packed rows
  // of any width.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  return name;
}

}  // namespace

TEST(TextureDecoderOracle, SoftwareDecodingMatchesMesa) {
  TextureHarness harness(64, 64);
  ASSERT_TRUE(harness.ok());
  // A fixed seed gives the same blocks on every run, so a mismatch can be reproduced.
  std::mt19937 random(7);
  struct Case {
    const char* name;
    GLenum glFormat;
    int blockBytes;
    // Takes blocks, output, width and height, and writes four bytes per pixel. It is a plain
    // function pointer, so the lambdas below cannot capture anything.
    void (*decode)(const unsigned char*, unsigned char*, int, int);
  } cases[] = {
      {"DXT1", COMPRESSED_RGBA_S3TC_DXT1, 8,
       [](const unsigned char* in, unsigned char* out, int w, int h) {
         s3tc_decode(in, out, w, h, S3TCDecodeFlag::DXT1);
       }},
      {"DXT3", COMPRESSED_RGBA_S3TC_DXT3, 16,
       [](const unsigned char* in, unsigned char* out, int w, int h) {
         s3tc_decode(in, out, w, h, S3TCDecodeFlag::DXT3);
       }},
      {"DXT5", COMPRESSED_RGBA_S3TC_DXT5, 16,
       [](const unsigned char* in, unsigned char* out, int w, int h) {
         s3tc_decode(in, out, w, h, S3TCDecodeFlag::DXT5);
       }},
      {"ETC1", ETC1_RGB8, 8,
       [](const unsigned char* in, unsigned char* out, int w, int h) {
         // This decoder is asked for three bytes per pixel with rows of w * 3 bytes. They are
         // widened to RGBA with alpha 255, which is what sampling an opaque ETC1 texture gives.
         std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
         etc1_decode_image(in, rgb.data(), w, h, 3, w * 3);
         for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
           std::memcpy(out + i * 4, &rgb[i * 3], 3);
           out[i * 4 + 3] = 255;
         }
       }},
  };
  for (const Case& c : cases) {
    // All sizes are multiples of 4 and so made of whole blocks: 12 x 20 is 3 * 5 = 15 blocks, or
    // 120 bytes at 8 bytes each. It also covers sides that are not powers of two.
    for (auto [width, height] : {std::pair{32, 32}, std::pair{16, 8}, std::pair{12, 20}}) {
      std::vector<unsigned char> blocks(blockCompressedDataSize(width, height, c.blockBytes));
      for (auto& byte : blocks) byte = static_cast<unsigned char>(random());
      if (c.glFormat == ETC1_RGB8) {
        // Differential blocks whose second colour leaves 0..31 are not ETC1; decoders differ.
        for (size_t at = 0; at < blocks.size(); at += 8) {
          for (int channel = 0; channel < 3; ++channel) {
            // In a differential block each of the first three bytes holds a 5-bit base colour and
            // a signed 3-bit difference. Byte 0xFB is base 31 with difference 3, giving 34, which
            // is out of range; byte 0x04 is base 0 with difference -4, also out.
            const int base = blocks[at + channel] >> 3;
            const int delta =
                (blocks[at + channel] & 4) ? (blocks[at + channel] & 7) - 8 : blocks[at + channel] & 7;
            // Bit 1 of the fourth byte selects differential mode. Clearing it turns the block into
            // one with two separate 4-bit colours, for which every byte value is valid; blocks
            // already in that mode do not change.
            if (base + delta < 0 || base + delta > 31) blocks[at + 3] &= ~2;
          }
        }
      }
      std::vector<unsigned char> decoded(static_cast<size_t>(width) * height * 4);
      c.decode(blocks.data(), decoded.data(), width, height);
      // Each glGetError call returns and clears one recorded error. Draining them first means the
      // check after the upload reports only that upload.
      while (glGetError() != GL_NO_ERROR) {
      }
      const GLuint mesa = uploadCompressed(c.glFormat, width, height, blocks);
      ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.name;
      const std::vector<uint8_t> byMesa = drawTexels(harness, mesa, width, height);
      const GLuint ours = uploadRgba(width, height, decoded);
      // The software result is uploaded and drawn the same way as the driver's, so sampling and
      // readback are common to both and only the decoding differs.
      const std::vector<uint8_t> bySoftware = drawTexels(harness, ours, width, height);
      // Mesa rounds the two-thirds palette entries where the decoder truncates.
      EXPECT_LE(largestDifference(byMesa, bySoftware), 1) << c.name << " " << width << "x" << height;
      glDeleteTextures(1, &mesa);
      glDeleteTextures(1, &ours);
    }
  }
}

// ---------------------------------------------------------------------------------------
// Asynchronous loading
// ---------------------------------------------------------------------------------------

namespace {

// Runs the cache's poll once a frame until nothing is pending (bounded).
int runFramesUntilAnswered(TextureCache* cache, int& answeredThisFrame, int& mostInOneFrame) {
  int frames = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // The deadline turns a loader that never finishes into a failed expectation in the caller
  // instead of a hang.
  while (cache->getPendingCount() > 0 && std::chrono::steady_clock::now() < deadline) {
    // The caller's callback raises this counter through its own reference, so it is reset just
    // before the poll to count one frame only. For callbacks that do not touch it, it stays 0.
    answeredThisFrame = 0;
    cache->addImageAsyncCallBack(1.0f / 60);
    mostInOneFrame = std::max(mostInOneFrame, answeredThisFrame);
    // Frames without an answer count too, so the result can be well above the number of requests.
    ++frames;
    // Nothing was ready, so the loading thread gets a moment before the next poll.
    if (answeredThisFrame == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return frames;
}

}  // namespace

TEST(TextureCacheAsync, HundredImagesAnswerOnePerFrameOnTheMainThread) {
  TextureHarness harness(8, 8);
  ASSERT_TRUE(harness.ok());
  auto* cache = new TextureCache();
  const auto mainThread = std::this_thread::get_id();
  const char* files[] = {"rgba.png",         "gradient.jpg", "rgba.tif",       "gradient.webp",
                         "rgb.tga",          "gradient.pkm", "rgba-chain.pvr", "gradient-dxt1.dds",
                         "atc-explicit.ktx", "grey.png"};
  int answers = 0, nullAnswers = 0, offThread = 0, answeredThisFrame = 0, mostInOneFrame = 0;
  for (int i = 0; i < 100; ++i) {
    // Every tenth request names a file that does not decode.
    const std::string path = (i % 10 == 9) ? imageFixture("cmyk.jpg") : imageFixture(files[i % 10]);
    // The callback holds references to this test's locals, so every answer must come before the
    // test returns. The counters are plain ints, which is enough because answers arrive on the
    // main thread; offThread checks that.
    cache->addImageAsync(path, [&](Texture2D* texture) {
      ++answers;
      ++answeredThisFrame;
      if (texture == nullptr) ++nullAnswers;
      if (std::this_thread::get_id() != mainThread) ++offThread;
    });
  }
  // Requests for files not yet cached wait for the poll, which has not run.
  EXPECT_GT(cache->getPendingCount(), 0);
  const int frames = runFramesUntilAnswered(cache, answeredThisFrame, mostInOneFrame);
  EXPECT_EQ(cache->getPendingCount(), 0);
  EXPECT_EQ(answers, 100);
  // i = 9, 19, ... 99 are the ten that ask for the file that does not decode.
  EXPECT_EQ(nullAnswers, 10);
  EXPECT_EQ(offThread, 0);
  EXPECT_EQ(mostInOneFrame, 1);
  // At most one answer per frame means 100 answers take at least 100 frames.
  EXPECT_GE(frames, 100);
  // Index 9 is always replaced by the undecodable file, so grey.png is never requested. The other
  // 90 requests name nine files, ten times each, and each file makes one texture.
  EXPECT_EQ(cache->getDescription(), "<TextureCache | Number of textures = 9>");
  PoolManager::getInstance()->getCurrentPool()->clear();
  // The loading thread is stopped before the cache it works for is released.
  cache->waitForQuit();
  cache->release();
}

TEST(TextureCacheAsync, SharedRequestsUnbindingAndCachedFiles) {
  TextureHarness harness(8, 8);
  ASSERT_TRUE(harness.ok());
  auto* cache = new TextureCache();
  int answeredThisFrame = 0, mostInOneFrame = 0;

  // Two requests for one file: both callbacks get the same texture.
  Texture2D* first = nullptr;
  Texture2D* second = nullptr;
  // Both requests are made before any poll, so the second finds no cached texture and has to share
  // the pending load.
  cache->addImageAsync(imageFixture("rgba.png"), [&](Texture2D* t) { first = t; });
  cache->addImageAsync(imageFixture("rgba.png"), [&](Texture2D* t) { second = t; });
  runFramesUntilAnswered(cache, answeredThisFrame, mostInOneFrame);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);

  // A cached file answers before addImageAsync returns, with nothing pending.
  Texture2D* immediate = nullptr;
  cache->addImageAsync(imageFixture("rgba.png"), [&](Texture2D* t) { immediate = t; });
  EXPECT_EQ(immediate, first);
  EXPECT_EQ(cache->getPendingCount(), 0);

  // Unbinding a decoded request: the texture is still made and cached, no callback runs.
  bool called = false;
  cache->addImageAsync(imageFixture("grey.png"), [&](Texture2D*) { called = true; });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    cache->waitForQuit();  // lets the thread finish the queued request
    break;
  }
  // The thread has finished but only the poll delivers answers, so at this point the request is
  // certainly decoded and still unanswered.
  cache->unbindImageAsync(imageFixture("grey.png"));
  runFramesUntilAnswered(cache, answeredThisFrame, mostInOneFrame);
  EXPECT_FALSE(called);
  EXPECT_NE(cache->getTextureForKey(imageFixture("grey.png")), nullptr);

  // Removing unused textures keeps one that someone else retains (after the frame's pool).
  PoolManager::getInstance()->getCurrentPool()->clear();
  // This extra reference is what separates the two textures: grey.png is held by the cache alone
  // and goes, rgba.png stays.
  first->retain();
  cache->removeUnusedTextures();
  EXPECT_EQ(cache->getTextureForKey(imageFixture("rgba.png")), first);
  EXPECT_EQ(cache->getTextureForKey(imageFixture("grey.png")), nullptr);
  first->release();
  cache->waitForQuit();
  cache->waitForQuit();  // no thread: returns at once
  cache->release();
}

// The director's end: what is still queued either way goes unanswered, the decoded images
// released (the leak checker sees any left), and the cache loads again afterwards.
TEST(TextureCacheAsync, TheEndLetsGoOfWhatIsQueuedBothWaysUnanswered) {
  TextureHarness harness(8, 8);
  ASSERT_TRUE(harness.ok());
  auto* cache = new TextureCache();
  const char* files[] = {"rgba.png", "gradient.jpg", "rgba.tif", "gradient.webp", "rgb.tga", "grey.png"};
  int answers = 0;
  // Four rounds of six files make 24 requests.
  for (int round = 0; round < 4; ++round) {
    for (const char* file : files) {
      // Each round under another spelling of the same file's path.
      const std::string name = std::string(round, '/') + file;
      cache->addImageAsync(imageFixture(name.c_str()), [&](Texture2D*) { ++answers; });
    }
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Stops at the first answer, which leaves the other 23 requests either waiting to be decoded or
  // decoded and waiting for the poll.
  while (answers == 0 && std::chrono::steady_clock::now() < deadline) {
    cache->addImageAsyncCallBack(1.0f / 60);
    if (answers == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // One poll answers at most one request, so the loop cannot overshoot.
  ASSERT_EQ(answers, 1);

  cache->endAsyncLoading();
  EXPECT_EQ(cache->getPendingCount(), 0);
  // Ten more polls would deliver any decoded image that had stayed in the queue.
  for (int frame = 0; frame < 10; ++frame) cache->addImageAsyncCallBack(1.0f / 60);
  EXPECT_EQ(answers, 1) << "nothing is answered after the end";

  Texture2D* later = nullptr;
  cache->addImageAsync(imageFixture("rgba.png"), [&](Texture2D* texture) { later = texture; });
  int answeredThisFrame = 0, mostInOneFrame = 0;
  runFramesUntilAnswered(cache, answeredThisFrame, mostInOneFrame);
  EXPECT_NE(later, nullptr) << "a request after the end starts the loader again";
  PoolManager::getInstance()->getCurrentPool()->clear();
  cache->endAsyncLoading();
  cache->release();
}
