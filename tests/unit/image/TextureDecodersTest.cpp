// The software decoders on hand-built blocks whose pixels follow from the formats'
// definitions. Whole images are compared with Mesa's own decoding in the render tests.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "platform/TextureDecoders.h"

using namespace gx;

namespace {

struct Rgba {
  int r, g, b, a;
  bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

std::ostream& operator<<(std::ostream& out, const Rgba& p) {
  return out << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

Rgba pixelAt(const std::vector<uint8_t>& rgba, int width, int x, int y) {
  const uint8_t* p = rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

// An S3TC colour half: two 5-6-5 endpoints and one index for all 16 pixels.
std::array<uint8_t, 8> colourBlock(uint16_t c0, uint16_t c1, unsigned index) {
  uint32_t indices = 0;
  for (int i = 0; i < 16; ++i) indices |= (index & 3u) << (2 * i);
  return {static_cast<uint8_t>(c0),
          static_cast<uint8_t>(c0 >> 8),
          static_cast<uint8_t>(c1),
          static_cast<uint8_t>(c1 >> 8),
          static_cast<uint8_t>(indices),
          static_cast<uint8_t>(indices >> 8),
          static_cast<uint8_t>(indices >> 16),
          static_cast<uint8_t>(indices >> 24)};
}

constexpr uint16_t RED565 = 0xF800;
constexpr uint16_t BLUE565 = 0x001F;
constexpr uint16_t WHITE565 = 0xFFFF;

}  // namespace

// ---------------------------------------------------------------------------------------
// S3TC
// ---------------------------------------------------------------------------------------

TEST(TextureDecodersS3TC, Dxt1PalettesByEndpointOrder) {
  struct Case {
    uint16_t c0, c1;
    unsigned index;
    Rgba expected;
  } cases[] = {
      {RED565, BLUE565, 0, {255, 0, 0, 255}},
      {RED565, BLUE565, 1, {0, 0, 255, 255}},
      {RED565, BLUE565, 2, {170, 0, 85, 255}},  // two thirds of c0
      {RED565, BLUE565, 3, {85, 0, 170, 255}},
      {WHITE565, WHITE565, 0, {255, 255, 255, 255}},  // full-intensity white stays white
      // c0 <= c1: three colours and transparent black.
      {BLUE565, RED565, 2, {127, 0, 127, 255}},
      {RED565, RED565, 3, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const auto block = colourBlock(c.c0, c.c1, c.index);
    std::vector<uint8_t> out(4 * 4 * 4);
    s3tc_decode(block.data(), out.data(), 4, 4, S3TCDecodeFlag::DXT1);
    EXPECT_EQ(pixelAt(out, 4, 0, 0), c.expected) << std::hex << c.c0 << " " << c.c1 << " index " << c.index;
    EXPECT_EQ(pixelAt(out, 4, 3, 3), c.expected);
  }
}

TEST(TextureDecodersS3TC, Dxt3ExplicitAlphaAndFourColourPalette) {
  std::vector<uint8_t> block(16);
  // Alpha nibbles 0..15 in row order; colour c0 <= c1 still uses four colours.
  for (int i = 0; i < 8; ++i) block[i] = static_cast<uint8_t>((2 * i) | ((2 * i + 1) << 4));
  const auto colour = colourBlock(BLUE565, RED565, 3);
  std::memcpy(block.data() + 8, colour.data(), 8);
  std::vector<uint8_t> out(64);
  s3tc_decode(block.data(), out.data(), 4, 4, S3TCDecodeFlag::DXT3);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(out[i * 4 + 3], i * 17) << i;
  EXPECT_EQ(pixelAt(out, 4, 0, 0), (Rgba{170, 0, 85, 0}));
}

TEST(TextureDecodersS3TC, Dxt5AlphaPalettes) {
  auto alphaOf = [](uint8_t a0, uint8_t a1, unsigned index) {
    std::vector<uint8_t> block(16, 0);
    block[0] = a0;
    block[1] = a1;
    uint64_t indices = 0;
    for (int i = 0; i < 16; ++i) indices |= static_cast<uint64_t>(index) << (3 * i);
    for (int i = 0; i < 6; ++i) block[2 + i] = static_cast<uint8_t>(indices >> (8 * i));
    const auto colour = colourBlock(WHITE565, WHITE565, 0);
    std::memcpy(block.data() + 8, colour.data(), 8);
    std::vector<uint8_t> out(64);
    s3tc_decode(block.data(), out.data(), 4, 4, S3TCDecodeFlag::DXT5);
    return static_cast<int>(out[3]);
  };
  // Eight-value palette when a0 > a1.
  EXPECT_EQ(alphaOf(200, 60, 0), 200);
  EXPECT_EQ(alphaOf(200, 60, 1), 60);
  EXPECT_EQ(alphaOf(200, 60, 2), (6 * 200 + 1 * 60) / 7);
  EXPECT_EQ(alphaOf(200, 60, 7), (1 * 200 + 6 * 60) / 7);
  // Six values and the two extremes otherwise, equal endpoints included.
  EXPECT_EQ(alphaOf(60, 200, 2), (4 * 60 + 1 * 200) / 5);
  EXPECT_EQ(alphaOf(60, 200, 6), 0);
  EXPECT_EQ(alphaOf(60, 200, 7), 255);
  for (unsigned index = 0; index < 6; ++index) EXPECT_EQ(alphaOf(100, 100, index), 100) << index;
  EXPECT_EQ(alphaOf(100, 100, 6), 0);
  EXPECT_EQ(alphaOf(100, 100, 7), 255);
}

// A 6 x 6 level has 2 x 2 blocks; the second block column starts at pixel 4 of each row,
// and the cropped edge blocks still fill the last two rows and columns.
TEST(TextureDecodersS3TC, WidthsOffTheBlockGridLandEveryBlockInPlace) {
  const uint16_t colours[4] = {RED565, BLUE565, 0x07E0, WHITE565};
  std::vector<uint8_t> data;
  for (uint16_t c : colours) {
    const auto block = colourBlock(c, c, 0);
    data.insert(data.end(), block.begin(), block.end());
  }
  ASSERT_EQ(data.size(), blockCompressedDataSize(6, 6, 8));
  std::vector<uint8_t> out(6 * 6 * 4, 0xEE);
  s3tc_decode(data.data(), out.data(), 6, 6, S3TCDecodeFlag::DXT1);
  const Rgba expected[4] = {{255, 0, 0, 255}, {0, 0, 255, 255}, {0, 255, 0, 255}, {255, 255, 255, 255}};
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 6; ++x) {
      EXPECT_EQ(pixelAt(out, 6, x, y), expected[(y / 4) * 2 + x / 4]) << x << "," << y;
    }
  }
}

TEST(TextureDecodersS3TC, LevelsBelowOneBlockDecodeTheirCorner) {
  const auto block = colourBlock(RED565, RED565, 0);
  std::vector<uint8_t> out(2 * 2 * 4, 0);
  s3tc_decode(block.data(), out.data(), 2, 2, S3TCDecodeFlag::DXT1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(pixelAt(out, 2, i % 2, i / 2), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(blockCompressedDataSize(1, 1, 16), 16u);
  EXPECT_EQ(blockCompressedDataSize(0, 4, 8), 0u);
}

// ---------------------------------------------------------------------------------------
// ATC
// ---------------------------------------------------------------------------------------

TEST(TextureDecodersATITC, PalettesOfBothModes) {
  // c0 = 5-5-5 red in the low field (mode bit clear), c1 = 5-6-5 blue in the high field.
  const uint16_t c0 = 0x001F;
  const uint16_t c1 = 0xF800;
  struct Case {
    uint16_t c0;
    unsigned index;
    Rgba expected;
  } cases[] = {
      {c0, 0, {248, 0, 0, 255}},
      {c0, 3, {0, 0, 248, 255}},
      {c0, 1, {((2 * 248) * 21) >> 6, 0, (248 * 21) >> 6, 255}},
      {static_cast<uint16_t>(c0 | 0x8000), 0, {0, 0, 0, 0}},      // transparent black
      {static_cast<uint16_t>(c0 | 0x8000), 1, {248, 0, 0, 255}},  // c0 - c1 / 4 (blue clamps at 0)
      {static_cast<uint16_t>(c0 | 0x8000), 2, {248, 0, 0, 255}},
  };
  for (const Case& c : cases) {
    const auto block = colourBlock(c.c0, c1, c.index);
    std::vector<uint8_t> out(64);
    atitc_decode(block.data(), out.data(), 4, 4, ATITCDecodeFlag::ATC_RGB);
    EXPECT_EQ(pixelAt(out, 4, 2, 1), c.expected) << std::hex << c.c0 << " index " << c.index;
  }
}

TEST(TextureDecodersATITC, AlphaBlocksMatchTheS3TCKinds) {
  std::vector<uint8_t> block(16, 0);
  block[0] = 0xF0;  // pixel 0 alpha 0, pixel 1 alpha 255
  const auto colour = colourBlock(0x001F, 0x001F, 0);
  std::memcpy(block.data() + 8, colour.data(), 8);
  std::vector<uint8_t> out(64);
  atitc_decode(block.data(), out.data(), 4, 4, ATITCDecodeFlag::ATC_EXPLICIT_ALPHA);
  EXPECT_EQ(out[3], 0);
  EXPECT_EQ(out[7], 255);
  block[0] = 90;
  block[1] = 30;
  atitc_decode(block.data(), out.data(), 4, 4, ATITCDecodeFlag::ATC_INTERPOLATED_ALPHA);
  EXPECT_EQ(out[3], 90);
}

// ---------------------------------------------------------------------------------------
// ETC1
// ---------------------------------------------------------------------------------------

namespace {

// An individual-mode block with 4-bit base colours, both tables t and all pixel indices i.
std::array<uint8_t, 8> etcIndividualBlock(int r1, int g1, int b1, int r2, int g2, int b2, int table,
                                          int index, bool flip) {
  std::array<uint8_t, 8> block{};
  block[0] = static_cast<uint8_t>((r1 << 4) | r2);
  block[1] = static_cast<uint8_t>((g1 << 4) | g2);
  block[2] = static_cast<uint8_t>((b1 << 4) | b2);
  block[3] = static_cast<uint8_t>((table << 5) | (table << 2) | (flip ? 1 : 0));
  const uint8_t msb = (index & 2) ? 0xFF : 0;
  const uint8_t lsb = (index & 1) ? 0xFF : 0;
  block[4] = block[5] = msb;
  block[6] = block[7] = lsb;
  return block;
}

}  // namespace

TEST(TextureDecodersETC1, IndividualModeHalvesAndModifiers) {
  // Left half base (8, 4, 2) x 17, right half (1, 2, 3) x 17, table 0, index 1 (+8).
  const auto block = etcIndividualBlock(8, 4, 2, 1, 2, 3, 0, 1, false);
  uint8_t rgb[48];
  etc1_decode_block(block.data(), rgb);
  auto at = [&](int x, int y) {
    const uint8_t* p = rgb + (y * 4 + x) * 3;
    return Rgba{p[0], p[1], p[2], 255};
  };
  EXPECT_EQ(at(0, 0), (Rgba{136 + 8, 68 + 8, 34 + 8, 255}));
  EXPECT_EQ(at(1, 3), (Rgba{136 + 8, 68 + 8, 34 + 8, 255}));
  EXPECT_EQ(at(2, 0), (Rgba{17 + 8, 34 + 8, 51 + 8, 255}));
  // Flipped: top half first.
  const auto flipped = etcIndividualBlock(15, 15, 15, 0, 0, 0, 7, 3, true);
  etc1_decode_block(flipped.data(), rgb);
  EXPECT_EQ(at(3, 1), (Rgba{255 - 183, 255 - 183, 255 - 183, 255}));
  EXPECT_EQ(at(0, 2), (Rgba{0, 0, 0, 255}));  // clamped at 0
}

TEST(TextureDecodersETC1, DifferentialModeAddsSignedDeltas) {
  std::array<uint8_t, 8> block{};
  // Red base 16 with delta -4, green 31 with +0, blue 0 with +3; diff bit set.
  block[0] = static_cast<uint8_t>((16 << 3) | 4);  // delta 4 = -4 in 3-bit two's complement
  block[1] = static_cast<uint8_t>((31 << 3) | 0);
  block[2] = static_cast<uint8_t>((0 << 3) | 3);
  block[3] = 0x02;  // tables 0, diff, no flip; indices all 0 (+2)
  uint8_t rgb[48];
  etc1_decode_block(block.data(), rgb);
  auto expand5 = [](int v) { return (v << 3) | (v >> 2); };
  EXPECT_EQ(rgb[0], expand5(16) + 2);
  EXPECT_EQ(rgb[1], 255);  // 255 + 2 clamps
  EXPECT_EQ(rgb[2], expand5(0) + 2);
  const uint8_t* right = rgb + 2 * 3;
  EXPECT_EQ(right[0], expand5(12) + 2);
  EXPECT_EQ(right[2], expand5(3) + 2);
}

TEST(TextureDecodersETC1, ImageCropsEdgeBlocksAndWritesBothPixelSizes) {
  const auto block = etcIndividualBlock(15, 0, 0, 15, 0, 0, 0, 0, false);
  std::vector<uint8_t> data;
  for (int i = 0; i < 4; ++i) data.insert(data.end(), block.begin(), block.end());
  ASSERT_EQ(data.size(), etc1DataSize(5, 5));
  // Stride wider than the row: bytes beyond each row stay untouched.
  std::vector<uint8_t> out(5 * 16, 0xAA);
  ASSERT_EQ(etc1_decode_image(data.data(), out.data(), 5, 5, 3, 16), 0);
  for (int y = 0; y < 5; ++y) {
    EXPECT_EQ(out[y * 16 + 12], 255);
    EXPECT_EQ(out[y * 16 + 13], 2);
    EXPECT_EQ(out[y * 16 + 15], 0xAA);
  }
  std::vector<uint8_t> words(5 * 5 * 2);
  ASSERT_EQ(etc1_decode_image(data.data(), words.data(), 5, 5, 2, 10), 0);
  EXPECT_EQ(words[0] | (words[1] << 8), 0xF800);  // (255, 2, 2) as 5-6-5
  EXPECT_EQ(etc1_decode_image(data.data(), words.data(), 5, 5, 4, 20), -1);
}

TEST(TextureDecodersETC1, PkmHeaderChecks) {
  auto header = [](const char* magic, int format, int encodedW, int encodedH, int w, int h) {
    std::array<uint8_t, 16> bytes{};
    std::memcpy(bytes.data(), magic, 6);
    const int fields[5] = {format, encodedW, encodedH, w, h};
    for (int i = 0; i < 5; ++i) {
      bytes[6 + 2 * i] = static_cast<uint8_t>(fields[i] >> 8);
      bytes[7 + 2 * i] = static_cast<uint8_t>(fields[i]);
    }
    return bytes;
  };
  EXPECT_TRUE(etc1_pkm_is_valid(header("PKM 10", 0, 8, 4, 5, 3).data()));
  EXPECT_EQ(etc1_pkm_get_width(header("PKM 10", 0, 8, 4, 5, 3).data()), 5);
  EXPECT_EQ(etc1_pkm_get_height(header("PKM 10", 0, 8, 4, 5, 3).data()), 3);
  EXPECT_FALSE(etc1_pkm_is_valid(header("PKM 20", 0, 8, 4, 5, 3).data()));
  EXPECT_FALSE(etc1_pkm_is_valid(header("PKM 10", 1, 8, 4, 5, 3).data()));
  EXPECT_FALSE(etc1_pkm_is_valid(header("PKM 10", 0, 8, 4, 4, 4).data()));  // encoded width 4 above
  EXPECT_FALSE(etc1_pkm_is_valid(header("PKM 10", 0, 4, 4, 5, 4).data()));  // encoded below the image
}

// ---------------------------------------------------------------------------------------
// PVRTC
// ---------------------------------------------------------------------------------------

namespace {

// One PVRTC block: modulation word and colour word, little-endian.
void putBlock(std::vector<uint8_t>& data, size_t index, uint32_t modulation, uint32_t colour) {
  for (int i = 0; i < 4; ++i) {
    data[index * 8 + i] = static_cast<uint8_t>(modulation >> (8 * i));
    data[index * 8 + 4 + i] = static_cast<uint8_t>(colour >> (8 * i));
  }
}

// Opaque colours: A is 5-5-4 in bits 14..1, B is 5-5-5 in bits 30..16.
uint32_t opaqueColours(int ar, int ag, int ab4, int br, int bg, int bb, bool modeBit = false) {
  const uint32_t a = 0x8000u | (ar << 10) | (ag << 5) | (ab4 << 1) | (modeBit ? 1 : 0);
  const uint32_t b = 0x8000u | (br << 10) | (bg << 5) | bb;
  return (b << 16) | a;
}

int expand5(int v) {
  return (v << 3) | (v >> 2);
}

}  // namespace

// With every block alike the upscaled colours are the blocks' own, so each pixel shows the
// mix its modulation value names.
TEST(TextureDecodersPVRTC, FourBitModulationOfUniformBlocks) {
  const int size = 8;  // 2 x 2 blocks
  std::vector<uint8_t> data(pvrtcDataSize(size, size, false));
  ASSERT_EQ(data.size(), 32u);
  // Modulation values 0, 1, 2, 3 along each row.
  uint32_t modulation = 0;
  for (int i = 0; i < 16; ++i) modulation |= static_cast<uint32_t>(i % 4) << (2 * i);
  for (size_t b = 0; b < 4; ++b) putBlock(data, b, modulation, opaqueColours(31, 0, 0, 0, 0, 31));
  std::vector<uint8_t> out(size * size * 4);
  PVRTDecompressPVRTC(data.data(), size, size, out.data(), false);
  const int red = expand5(31);
  const int weights[4] = {0, 3, 5, 8};
  for (int x = 0; x < 4; ++x) {
    const int m = weights[x];
    EXPECT_EQ(pixelAt(out, size, x, 1), (Rgba{red * (8 - m) / 8, 0, red * m / 8, 255})) << x;
    EXPECT_EQ(pixelAt(out, size, x + 4, 6), pixelAt(out, size, x, 1));
  }
}

TEST(TextureDecodersPVRTC, PunchThroughMakesValueTwoTransparent) {
  std::vector<uint8_t> data(pvrtcDataSize(8, 8, false));
  const uint32_t modulation = 0xAAAAAAAA;  // every pixel value 2
  for (size_t b = 0; b < 4; ++b) putBlock(data, b, modulation, opaqueColours(31, 31, 15, 0, 0, 0, true));
  std::vector<uint8_t> out(8 * 8 * 4);
  PVRTDecompressPVRTC(data.data(), 8, 8, out.data(), false);
  const Rgba p = pixelAt(out, 8, 3, 3);
  EXPECT_EQ(p.a, 0);
  EXPECT_EQ(p.r, 255 * 4 / 8);
}

// Block colours sit at block centres: a pixel at the centre of a block takes that block's
// colour, one half-way between two centres their mean. Blocks are in twiddled order.
TEST(TextureDecodersPVRTC, BilinearUpscalingBetweenBlockCentres) {
  std::vector<uint8_t> data(pvrtcDataSize(8, 8, false));
  // Block (0,0) twiddles to 0, (1,0) to 2, (0,1) to 1, (1,1) to 3.
  putBlock(data, 0, 0, opaqueColours(31, 0, 0, 0, 0, 0));
  putBlock(data, 2, 0, opaqueColours(0, 0, 0, 0, 0, 0));
  putBlock(data, 1, 0, opaqueColours(31, 0, 0, 0, 0, 0));
  putBlock(data, 3, 0, opaqueColours(0, 0, 0, 0, 0, 0));
  std::vector<uint8_t> out(8 * 8 * 4);
  PVRTDecompressPVRTC(data.data(), 8, 8, out.data(), false);
  // Centres of the left blocks at x = 2, of the right ones at x = 6 (wrapping to 2).
  EXPECT_EQ(pixelAt(out, 8, 2, 2).r, 255);
  EXPECT_EQ(pixelAt(out, 8, 6, 2).r, 0);
  EXPECT_EQ(pixelAt(out, 8, 4, 2).r, (31 * 8 >> 1) + (31 * 8 >> 6));  // half of the 16 weights
  EXPECT_EQ(pixelAt(out, 8, 0, 5).r, pixelAt(out, 8, 4, 2).r);        // wraps around the left edge
}

TEST(TextureDecodersPVRTC, TwoBitModesDirectAndInterpolated) {
  // 16 x 8: 2 x 2 blocks of 8 x 4.
  std::vector<uint8_t> data(pvrtcDataSize(16, 8, true));
  ASSERT_EQ(data.size(), 32u);
  // Direct mode: every other pixel B.
  for (size_t b = 0; b < 4; ++b) putBlock(data, b, 0xAAAAAAAA, opaqueColours(0, 0, 0, 31, 31, 31));
  std::vector<uint8_t> out(16 * 8 * 4);
  PVRTDecompressPVRTC(data.data(), 16, 8, out.data(), true);
  EXPECT_EQ(pixelAt(out, 16, 0, 0).r, 0);
  EXPECT_EQ(pixelAt(out, 16, 1, 0).r, 255);
  // Interpolated mode, all neighbours: stored values 3 (weight 8) everywhere, so odd
  // pixels average to 8 as well. Bit 0 clear selects four-neighbour interpolation, and
  // then takes bit 1's value.
  for (size_t b = 0; b < 4; ++b) putBlock(data, b, 0xFFFFFFFE, opaqueColours(0, 0, 0, 31, 31, 31, true));
  PVRTDecompressPVRTC(data.data(), 16, 8, out.data(), true);
  for (int x = 0; x < 16; ++x) EXPECT_EQ(pixelAt(out, 16, x, 3).g, 255) << x;
  // Stored values 0 and odd pixels between them: all A.
  for (size_t b = 0; b < 4; ++b) putBlock(data, b, 0, opaqueColours(0, 0, 0, 31, 31, 31, true));
  PVRTDecompressPVRTC(data.data(), 16, 8, out.data(), true);
  for (int x = 0; x < 16; ++x) EXPECT_EQ(pixelAt(out, 16, x, 2).g, 0) << x;
}

TEST(TextureDecodersPVRTC, SmallLevelsUseTheTwoBlockMinimum) {
  EXPECT_EQ(pvrtcDataSize(4, 4, true), 32u);  // 2 x 2 blocks of 32 pixels at 2 bits
  EXPECT_EQ(pvrtcDataSize(1, 1, false), 32u);
  EXPECT_EQ(pvrtcDataSize(32, 16, false), 8u * 4 * 8);
  std::vector<uint8_t> data(32, 0);
  putBlock(data, 0, 0, opaqueColours(31, 31, 15, 0, 0, 0));
  putBlock(data, 1, 0, opaqueColours(31, 31, 15, 0, 0, 0));
  putBlock(data, 2, 0, opaqueColours(31, 31, 15, 0, 0, 0));
  putBlock(data, 3, 0, opaqueColours(31, 31, 15, 0, 0, 0));
  std::vector<uint8_t> out(4, 0);
  PVRTDecompressPVRTC(data.data(), 1, 1, out.data(), false);
  EXPECT_EQ((Rgba{out[0], out[1], out[2], out[3]}), (Rgba{255, 255, 255, 255}));
}
