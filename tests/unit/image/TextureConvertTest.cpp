// Pixel conversion between the plain formats and the pixel-format table, which need no GL.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "renderer/Texture2D.h"

using namespace gx;
using PixelFormat = Texture2D::PixelFormat;

namespace {

// Converts `source` and returns the bytes and the resulting format.
std::vector<unsigned char> convert(const std::vector<unsigned char>& source, PixelFormat from, PixelFormat to,
                                   PixelFormat* result) {
  unsigned char* out = nullptr;
  ssize_t outLen = 0;
  *result = Texture2D::convertDataToFormat(source.data(), static_cast<ssize_t>(source.size()), from, to, &out,
                                           &outLen);
  // The converter may hand back the source pointer itself, so the bytes are copied out first and
  // the block is freed only when the two pointers differ.
  std::vector<unsigned char> bytes(out, out + outLen);
  if (out != source.data()) free(out);
  return bytes;
}

// Reads the first two bytes as a word in the machine's own byte order; `bytes` must hold at least
// two. memcpy avoids an unaligned read.
uint16_t word(const std::vector<unsigned char>& bytes) {
  uint16_t value = 0;
  std::memcpy(&value, bytes.data(), 2);
  return value;
}

}  // namespace

TEST(TextureConvert, SixteenBitWordsAndGreyLevels) {
  const std::vector<unsigned char> orange = {255, 128, 0, 255};
  PixelFormat result = PixelFormat::NONE;
  // Each channel keeps its top bits: in 4-4-4-4 the pixel is 15, 8, 0, 15, hence 0xF80F. In 5-6-5
  // it is 31, 32, 0, so 0xF800 + 0x0400 = 0xFC00, and in 5-5-5-1 it is 31, 16, 0, 1, which gives
  // 0xFC01.
  EXPECT_EQ(word(convert(orange, PixelFormat::RGBA8888, PixelFormat::RGBA4444, &result)), 0xF80F);
  EXPECT_EQ(result, PixelFormat::RGBA4444);
  EXPECT_EQ(word(convert(orange, PixelFormat::RGBA8888, PixelFormat::RGB565, &result)), 0xFC00);
  EXPECT_EQ(word(convert(orange, PixelFormat::RGBA8888, PixelFormat::RGB5A1, &result)), 0xFC01);
  // Luminance (299 R + 587 G + 114 B + 500) / 1000.
  EXPECT_EQ(convert(orange, PixelFormat::RGBA8888, PixelFormat::I8, &result),
            (std::vector<unsigned char>{151}));
  // The grey byte, (76245 + 75136 + 0 + 500) / 1000 = 151, comes before the alpha byte.
  EXPECT_EQ(convert(orange, PixelFormat::RGBA8888, PixelFormat::AI88, &result),
            (std::vector<unsigned char>{151, 255}));
  EXPECT_EQ(convert({10, 20, 30}, PixelFormat::RGB888, PixelFormat::RGBA8888, &result),
            (std::vector<unsigned char>{10, 20, 30, 255}));
  EXPECT_EQ(convert({90}, PixelFormat::I8, PixelFormat::AI88, &result),
            (std::vector<unsigned char>{90, 255}));
  // Alpha is the second byte of the pair, so 40 is kept and the grey 90 dropped.
  EXPECT_EQ(convert({90, 40}, PixelFormat::AI88, PixelFormat::A8, &result), (std::vector<unsigned char>{40}));
  // Grey without alpha: A = 255 in the words.
  EXPECT_EQ(word(convert({255}, PixelFormat::I8, PixelFormat::RGBA4444, &result)), 0xFFFF);
}

TEST(TextureConvert, PairsOutsideTheTableStayUnconverted) {
  struct Case {
    PixelFormat from, to;
  } cases[] = {{PixelFormat::RGB888, PixelFormat::A8},
               {PixelFormat::I8, PixelFormat::A8},
               {PixelFormat::RGBA8888, PixelFormat::BGRA8888},
               {PixelFormat::RGB565, PixelFormat::RGBA8888},
               {PixelFormat::RGBA8888, PixelFormat::AUTO}};
  // Twelve bytes are whole pixels in each source format listed: 4 of three bytes, 12 of one, 3 of
  // four and 6 of two.
  const std::vector<unsigned char> source(12, 7);
  for (const Case& c : cases) {
    unsigned char* out = nullptr;
    ssize_t outLen = 0;
    EXPECT_EQ(Texture2D::convertDataToFormat(source.data(), 12, c.from, c.to, &out, &outLen), c.from);
    // An unconverted result aliases the source, so this loop has nothing to free.
    EXPECT_EQ(out, source.data());
    EXPECT_EQ(outLen, 12);
  }
}

TEST(TextureConvert, TableAnswers) {
  EXPECT_EQ(Texture2D::getBitsPerPixelForFormat(PixelFormat::RGBA8888), 32u);
  EXPECT_EQ(Texture2D::getBitsPerPixelForFormat(PixelFormat::PVRTC2A), 2u);
  EXPECT_EQ(Texture2D::getBitsPerPixelForFormat(PixelFormat::NONE), 0u);
  EXPECT_EQ(Texture2D::getBitsPerPixelForFormat(PixelFormat::AUTO), 0u);
  EXPECT_EQ(Texture2D::getBitsPerPixelForFormat(PixelFormat::ETC), 0u);  // no entry here
  // Counted after the ETC lookup, so a lookup that inserted an entry for a missing format would
  // show up here.
  EXPECT_EQ(Texture2D::getPixelFormatInfoMap().size(), 13u);
  auto* texture = new Texture2D();
  EXPECT_EQ(texture->getStringForFormat(), nullptr);  // AUTO
  texture->release();
}
