// ETC1 block decoding and the PKM header that wraps ETC1 files.
#include "platform/TextureDecoders.h"

#include <algorithm>
#include <cstring>

#include "base/ByteReader.h"

namespace gx {
namespace {

// Intensity modifiers of the eight tables, in pixel-index order (index = msb << 1 | lsb).
constexpr int MODIFIER_TABLE[8][4] = {
    {2, 8, -2, -8},     {5, 17, -5, -17},   {9, 29, -9, -29},     {13, 42, -13, -42},
    {18, 60, -18, -60}, {24, 80, -24, -80}, {33, 106, -33, -106}, {47, 183, -47, -183},
};

constexpr int BLOCK_SIZE = 4;
constexpr int RGB_BYTES = 3;

// The header's big-endian 16-bit field at `offset`.
int pkmField(const uint8_t* header, size_t offset) {
  // The header must hold the full ETC_PKM_HEADER_SIZE bytes, since the reader is told that length
  // without a check.
  ByteReader reader(header, ETC_PKM_HEADER_SIZE);
  reader.seek(offset);
  return reader.readU16BE();
}

uint8_t clampByte(int value) {
  return static_cast<uint8_t>(std::clamp(value, 0, 255));
}
uint8_t expand4(unsigned v) {
  // Repeating the nibble spreads 0 to 15 evenly over 0 to 255: 8 becomes 0x88 and 15 becomes 255.
  return static_cast<uint8_t>((v << 4) | v);
}
uint8_t expand5(unsigned v) {
  // The top three bits refill the low end, so 31 gives 248 + 7 = 255 and 16 gives 132.
  return static_cast<uint8_t>((v << 3) | (v >> 2));
}

// A 3-bit two's-complement delta.
int signExtend3(unsigned v) {
  // Codes 0 to 3 stand for themselves and 4 to 7 for -4 to -1.
  return (v & 4) ? static_cast<int>(v) - 8 : static_cast<int>(v);
}

struct BaseColour {
  uint8_t r, g, b;
};

// Fills the eight pixels of one half of a block (2 x 4 side by side when not flipped,
// 4 x 2 stacked when flipped) from its base colour and modifier table.
void decode_subblock(uint8_t* rgb, uint32_t pixelIndices, const BaseColour& base, int table, bool flipped,
                     bool second) {
  for (int y = 0; y < BLOCK_SIZE; ++y) {
    for (int x = 0; x < BLOCK_SIZE; ++x) {
      const bool inSecond = flipped ? (y >= 2) : (x >= 2);
      // Each call leaves the other half untouched, so a full block takes one call for each half.
      if (inSecond != second) continue;
      // Pixel indices run down the columns: bit x * 4 + y of each 16-bit half.
      const int bit = x * 4 + y;
      // The upper 16 bits hold the high index bits and the lower 16 the low ones. Pixel x = 1, y =
      // 2 is bit 6, so it joins bits 22 and 6; both set give index 3, which is -8 in table 0.
      const unsigned index = (((pixelIndices >> (16 + bit)) & 1) << 1) | ((pixelIndices >> bit) & 1);
      const int modifier = MODIFIER_TABLE[table][index];
      uint8_t* pixel = rgb + (y * BLOCK_SIZE + x) * RGB_BYTES;
      // One modifier moves all three channels, changing brightness only, until a channel hits the
      // clamp: 250 + 47 stays at 255.
      pixel[0] = clampByte(base.r + modifier);
      pixel[1] = clampByte(base.g + modifier);
      pixel[2] = clampByte(base.b + modifier);
    }
  }
}

}  // namespace

size_t etc1DataSize(int width, int height) {
  if (width <= 0 || height <= 0) return 0;
  // Partial blocks count as whole ones, so a 5 x 4 image takes two blocks.
  return static_cast<size_t>((width + 3) / 4) * static_cast<size_t>((height + 3) / 4) *
         ETC1_ENCODED_BLOCK_SIZE;
}

bool etc1_pkm_is_valid(const uint8_t* header) {
  ByteReader reader(header, ETC_PKM_HEADER_SIZE);
  const unsigned char* magic = reader.take(6);
  if (magic == nullptr || std::memcmp(magic, "PKM 10", 6) != 0) return false;
  const int format = reader.readU16BE();
  const int encodedWidth = reader.readU16BE();
  const int encodedHeight = reader.readU16BE();
  const int width = reader.readU16BE();
  const int height = reader.readU16BE();
  // The encoded sides may exceed the real ones only by the padding of a last block: width 5 passes
  // with 8 encoded, but not with 12.
  return format == 0 && encodedWidth >= width && encodedWidth - width < 4 && encodedHeight >= height &&
         encodedHeight - height < 4;
}

int etc1_pkm_get_width(const uint8_t* header) {
  // The real size follows the 6-byte magic, the format and the two encoded sides, 6 + 2 + 2 + 2 =
  // 12 bytes in. Nothing is validated here; that is the job of etc1_pkm_is_valid.
  return pkmField(header, 12);
}
int etc1_pkm_get_height(const uint8_t* header) {
  return pkmField(header, 14);
}

void etc1_decode_block(const uint8_t* block, uint8_t* rgb) {
  // Both words are big-endian: the first holds colours, tables and flags, the second the pixel
  // indices.
  ByteReader reader(block, ETC1_ENCODED_BLOCK_SIZE);
  const uint32_t high = reader.readU32BE();
  const uint32_t low = reader.readU32BE();
  const bool differential = (high & 2) != 0;
  const bool flipped = (high & 1) != 0;
  const int table1 = (high >> 5) & 7;
  const int table2 = (high >> 2) & 7;

  BaseColour first{};
  BaseColour second{};
  if (differential) {
    // 5-bit bases with 3-bit signed deltas for the second half.
    const unsigned r = high >> 27, g = (high >> 19) & 0x1F, b = (high >> 11) & 0x1F;
    // The mask keeps the sum in five bits, so it wraps: base 30 with delta 3 gives 1, and base 0
    // with delta -1 gives 31.
    const unsigned r2 = (r + signExtend3((high >> 24) & 7)) & 0x1F;
    const unsigned g2 = (g + signExtend3((high >> 16) & 7)) & 0x1F;
    const unsigned b2 = (b + signExtend3((high >> 8) & 7)) & 0x1F;
    first = {expand5(r), expand5(g), expand5(b)};
    second = {expand5(r2), expand5(g2), expand5(b2)};
  } else {
    // Each colour byte holds the first half's value in its high nibble and the second half's in
    // its low nibble.
    first = {expand4(high >> 28), expand4((high >> 20) & 0xF), expand4((high >> 12) & 0xF)};
    second = {expand4((high >> 24) & 0xF), expand4((high >> 16) & 0xF), expand4((high >> 8) & 0xF)};
  }
  // Both calls get the full index word, because the indices are laid out for the whole block
  // whichever way it is split.
  decode_subblock(rgb, low, first, table1, flipped, false);
  decode_subblock(rgb, low, second, table2, flipped, true);
}

int etc1_decode_image(const uint8_t* input, uint8_t* output, int width, int height, int pixelSize,
                      int stride) {
  // Refused before anything is written. The input length is not checked, so the caller must supply
  // etc1DataSize(width, height) bytes.
  if (pixelSize != 2 && pixelSize != 3) return -1;
  uint8_t block[BLOCK_SIZE * BLOCK_SIZE * RGB_BYTES];
  for (int by = 0; by < (height + 3) / 4; ++by) {
    for (int bx = 0; bx < (width + 3) / 4; ++bx) {
      // Decoding goes through a full 4 x 4 buffer, so edge blocks can be cropped without writing
      // outside the image.
      etc1_decode_block(input, block);
      input += ETC1_ENCODED_BLOCK_SIZE;
      // For width 6 the second block gives min(4, 6 - 4) = 2 columns.
      const int columns = std::min(BLOCK_SIZE, width - BLOCK_SIZE * bx);
      const int rows = std::min(BLOCK_SIZE, height - BLOCK_SIZE * by);
      for (int y = 0; y < rows; ++y) {
        // The stride is in bytes and may exceed the row's pixels; padding bytes are left alone.
        uint8_t* target = output + static_cast<size_t>(BLOCK_SIZE * by + y) * static_cast<size_t>(stride) +
                          static_cast<size_t>(BLOCK_SIZE * bx) * static_cast<size_t>(pixelSize);
        const uint8_t* source = block + y * BLOCK_SIZE * RGB_BYTES;
        for (int x = 0; x < columns; ++x, source += RGB_BYTES, target += pixelSize) {
          if (pixelSize == 3) {
            std::memcpy(target, source, RGB_BYTES);
          } else {
            // Dropping the low bits packs 5-6-5: (255, 128, 0) becomes 0xFC00.
            const uint16_t word =
                static_cast<uint16_t>(((source[0] >> 3) << 11) | ((source[1] >> 2) << 5) | (source[2] >> 3));
            // Written low byte first whatever the machine's own byte order.
            target[0] = static_cast<uint8_t>(word & 0xFF);
            target[1] = static_cast<uint8_t>(word >> 8);
          }
        }
      }
    }
  }
  return 0;
}

}  // namespace gx
