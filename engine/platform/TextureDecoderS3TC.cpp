// S3TC (DXT1, DXT3, DXT5) and ATC block decoding. ATC shares S3TC's block walk and its
// two alpha-block kinds; only the colour half of the block differs.
#include "platform/TextureDecoders.h"

#include <algorithm>
#include <cstring>

#include "base/ByteReader.h"

namespace gx {
namespace {

constexpr int BLOCK_PIXELS = 16;
constexpr int BYTES_PER_PIXEL = 4;

// ---------------------------------------------------------------------------------------
// Little helpers
// ---------------------------------------------------------------------------------------

constexpr size_t HALF_BLOCK_BYTES = 8;  // a colour block, or an alpha block

// The two 16-bit endpoints and the 32 bits of indices of a colour block.
struct ColourBlock {
  uint16_t c0;
  uint16_t c1;
  uint32_t indices;
};

ColourBlock readColourBlock(const uint8_t* block) {
  ByteReader reader(block, HALF_BLOCK_BYTES);
  const uint16_t c0 = reader.readU16LE();
  const uint16_t c1 = reader.readU16LE();
  return {c0, c1, reader.readU32LE()};
}

uint8_t s3tcExpand5(unsigned v) {
  return static_cast<uint8_t>((v << 3) | (v >> 2));
}
uint8_t expand6(unsigned v) {
  return static_cast<uint8_t>((v << 2) | (v >> 4));
}

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 0;
};

Rgba from565(uint16_t c) {
  return {s3tcExpand5(c >> 11), expand6((c >> 5) & 0x3F), s3tcExpand5(c & 0x1F), 255};
}

// (weightA x a + weightB x b) / (weightA + weightB), channel by channel, alpha opaque.
Rgba mix(const Rgba& a, const Rgba& b, int weightA, int weightB) {
  const int total = weightA + weightB;
  auto channel = [&](uint8_t x, uint8_t y) {
    return static_cast<uint8_t>((weightA * x + weightB * y) / total);
  };
  return {channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b), 255};
}

// Writes the 16 palette indices (2 bits each, row order, lowest bits first) as colours.
void writeColourIndices(uint32_t indices, const Rgba palette[4], uint8_t* rgba) {
  for (int i = 0; i < BLOCK_PIXELS; ++i) {
    const Rgba& c = palette[(indices >> (2 * i)) & 3];
    uint8_t* pixel = rgba + i * BYTES_PER_PIXEL;
    pixel[0] = c.r;
    pixel[1] = c.g;
    pixel[2] = c.b;
    pixel[3] = c.a;
  }
}

// ---------------------------------------------------------------------------------------
// Alpha blocks (DXT3 / ATC explicit, DXT5 / ATC interpolated)
// ---------------------------------------------------------------------------------------

// 16 four-bit alphas in row order, lowest bits first; 15 maps to 255.
void decodeExplicitAlpha(const uint8_t* block, uint8_t* rgba) {
  for (int i = 0; i < BLOCK_PIXELS; ++i) {
    const unsigned nibble = (block[i / 2] >> (4 * (i % 2))) & 0xF;
    rgba[i * BYTES_PER_PIXEL + 3] = static_cast<uint8_t>(nibble * 17);
  }
}

// Two endpoints and 16 three-bit indices into the palette they span.
void decodeInterpolatedAlpha(const uint8_t* block, uint8_t* rgba) {
  const int a0 = block[0];
  const int a1 = block[1];
  int palette[8] = {a0, a1};
  if (a0 > a1) {
    for (int k = 0; k < 6; ++k) palette[2 + k] = ((6 - k) * a0 + (k + 1) * a1) / 7;
  } else {
    for (int k = 0; k < 4; ++k) palette[2 + k] = ((4 - k) * a0 + (k + 1) * a1) / 5;
    palette[6] = 0;
    palette[7] = 255;
  }
  // 48 bits of indices, little-endian, after the endpoints.
  ByteReader reader(block, HALF_BLOCK_BYTES);
  reader.skip(2);
  const uint64_t low = reader.readU16LE();
  const uint64_t indices = low | (uint64_t{reader.readU32LE()} << 16);
  for (int i = 0; i < BLOCK_PIXELS; ++i) {
    rgba[i * BYTES_PER_PIXEL + 3] = static_cast<uint8_t>(palette[(indices >> (3 * i)) & 7]);
  }
}

// ---------------------------------------------------------------------------------------
// Colour blocks
// ---------------------------------------------------------------------------------------

// An S3TC colour block. DXT1 with c0 <= c1 has three colours and a transparent black;
// DXT3 and DXT5 always use the four-colour palette.
void decodeS3TCColour(const uint8_t* block, uint8_t* rgba, bool allowPunchThrough) {
  const auto [c0, c1, indices] = readColourBlock(block);
  Rgba palette[4] = {from565(c0), from565(c1)};
  if (c0 > c1 || !allowPunchThrough) {
    palette[2] = mix(palette[0], palette[1], 2, 1);
    palette[3] = mix(palette[0], palette[1], 1, 2);
  } else {
    palette[2] = mix(palette[0], palette[1], 1, 1);
    palette[3] = Rgba{};
  }
  writeColourIndices(indices, palette, rgba);
}

// An ATC colour block: c0 is 5-5-5 with bit 15 as the mode bit, c1 is 5-6-5. The lowest
// field of each goes to red; c0's 5-bit green widens to 6 bits before the usual expansion. Mode clear
// interpolates like S3TC's four-colour palette; mode set gives transparent black, c0 - c1/4, c0 and c1.
void decodeATCColour(const uint8_t* block, uint8_t* rgba) {
  const auto [c0, c1, indices] = readColourBlock(block);
  const Rgba colour0{static_cast<uint8_t>((c0 & 0x1F) << 3), expand6((c0 >> 4) & 0x3E),
                     static_cast<uint8_t>(((c0 >> 10) & 0x1F) << 3), 255};
  const Rgba colour1{static_cast<uint8_t>((c1 & 0x1F) << 3), expand6((c1 >> 5) & 0x3F),
                     static_cast<uint8_t>(((c1 >> 11) & 0x1F) << 3), 255};
  Rgba palette[4];
  if ((c0 & 0x8000) == 0) {
    auto weighted = [](uint8_t twice, uint8_t once) {
      return static_cast<uint8_t>(((2 * twice + once) * 21) >> 6);
    };
    palette[0] = colour0;
    palette[1] = {weighted(colour0.r, colour1.r), weighted(colour0.g, colour1.g),
                  weighted(colour0.b, colour1.b), 255};
    palette[2] = {weighted(colour1.r, colour0.r), weighted(colour1.g, colour0.g),
                  weighted(colour1.b, colour0.b), 255};
    palette[3] = colour1;
  } else {
    auto lessQuarter = [](uint8_t a, uint8_t b) { return static_cast<uint8_t>(std::max(0, a - b / 4)); };
    palette[0] = Rgba{};
    palette[1] = {lessQuarter(colour0.r, colour1.r), lessQuarter(colour0.g, colour1.g),
                  lessQuarter(colour0.b, colour1.b), 255};
    palette[2] = colour0;
    palette[3] = colour1;
  }
  writeColourIndices(indices, palette, rgba);
}

// ---------------------------------------------------------------------------------------
// Block walk
// ---------------------------------------------------------------------------------------

// Decodes every block of a width x height level in row order, cropping the edge blocks.
template <typename DecodeBlock>
void decodeBlocks(const uint8_t* input, uint8_t* output, int width, int height, int blockBytes,
                  DecodeBlock decodeBlock) {
  if (width <= 0 || height <= 0) return;
  const int blocksWide = (width + 3) / 4;
  const int blocksHigh = (height + 3) / 4;
  const size_t rowStride = static_cast<size_t>(width) * BYTES_PER_PIXEL;
  uint8_t decoded[BLOCK_PIXELS * BYTES_PER_PIXEL];
  for (int by = 0; by < blocksHigh; ++by) {
    for (int bx = 0; bx < blocksWide; ++bx) {
      decodeBlock(input, decoded);
      input += blockBytes;
      const int columns = std::min(4, width - 4 * bx);
      const int rows = std::min(4, height - 4 * by);
      for (int row = 0; row < rows; ++row) {
        uint8_t* target =
            output + static_cast<size_t>(4 * by + row) * rowStride + static_cast<size_t>(4 * bx) * 4;
        std::memcpy(target, decoded + row * 4 * BYTES_PER_PIXEL,
                    static_cast<size_t>(columns) * BYTES_PER_PIXEL);
      }
    }
  }
}

int blockBytesFor(bool hasAlphaBlock) {
  return hasAlphaBlock ? 16 : 8;
}

}  // namespace

size_t blockCompressedDataSize(int width, int height, int blockBytes) {
  if (width <= 0 || height <= 0 || blockBytes <= 0) return 0;
  return static_cast<size_t>((width + 3) / 4) * static_cast<size_t>((height + 3) / 4) *
         static_cast<size_t>(blockBytes);
}

void s3tc_decode_block(const uint8_t* block, uint8_t* rgba, S3TCDecodeFlag flag) {
  switch (flag) {
    case S3TCDecodeFlag::DXT1:
      decodeS3TCColour(block, rgba, true);
      break;
    case S3TCDecodeFlag::DXT3:
      decodeS3TCColour(block + 8, rgba, false);
      decodeExplicitAlpha(block, rgba);
      break;
    case S3TCDecodeFlag::DXT5:
      decodeS3TCColour(block + 8, rgba, false);
      decodeInterpolatedAlpha(block, rgba);
      break;
  }
}

void atitc_decode_block(const uint8_t* block, uint8_t* rgba, ATITCDecodeFlag flag) {
  switch (flag) {
    case ATITCDecodeFlag::ATC_RGB:
      decodeATCColour(block, rgba);
      break;
    case ATITCDecodeFlag::ATC_EXPLICIT_ALPHA:
      decodeATCColour(block + 8, rgba);
      decodeExplicitAlpha(block, rgba);
      break;
    case ATITCDecodeFlag::ATC_INTERPOLATED_ALPHA:
      decodeATCColour(block + 8, rgba);
      decodeInterpolatedAlpha(block, rgba);
      break;
  }
}

void s3tc_decode(const uint8_t* input, uint8_t* output, int width, int height, S3TCDecodeFlag flag) {
  decodeBlocks(input, output, width, height, blockBytesFor(flag != S3TCDecodeFlag::DXT1),
               [flag](const uint8_t* block, uint8_t* rgba) { s3tc_decode_block(block, rgba, flag); });
}

void atitc_decode(const uint8_t* input, uint8_t* output, int width, int height, ATITCDecodeFlag flag) {
  decodeBlocks(input, output, width, height, blockBytesFor(flag != ATITCDecodeFlag::ATC_RGB),
               [flag](const uint8_t* block, uint8_t* rgba) { atitc_decode_block(block, rgba, flag); });
}

}  // namespace gx
