// PVRTC version 1 decoding (2 and 4 bits a pixel).
//
// A PVRTC level is two low-resolution colour images, A and B, one texel per block, and a
// full-resolution modulation image. Each pixel's A and B come from bilinear upscaling of
// the four blocks whose centres surround it (wrapping at the edges); its modulation value
// m (0 to 8) then mixes them: colour = (A x (8 - m) + B x m) / 8.
#include "platform/TextureDecoders.h"

#include <algorithm>
#include <vector>

#include "base/ByteReader.h"

namespace gx {
namespace {

constexpr int BLOCK_HEIGHT = 4;
constexpr int BLOCK_BYTES = 8;

// Weights of the two-bit modulation values; in punch-through mode value 2 is half-way
// and transparent (marked by PUNCH_THROUGH).
constexpr int STANDARD_WEIGHTS[4] = {0, 3, 5, 8};
constexpr int PUNCH_THROUGH = -1;
constexpr int PUNCH_THROUGH_WEIGHTS[4] = {0, 4, PUNCH_THROUGH, 8};

// A colour with 5-bit red, green and blue and 4-bit alpha.
struct Colour5554 {
  int r = 0, g = 0, b = 0, a = 0;
};

int expand4To5(int v) {
  return (v << 1) | (v >> 3);
}
int expand3To5(int v) {
  return (v << 2) | (v >> 1);
}

// Colour B: bits 31..16 of the colour word. Opaque: 5-5-5; translucent: 3-4-4-4.
Colour5554 unpackColourB(uint32_t word) {
  const int bits = static_cast<int>(word >> 16);
  if (bits & 0x8000) return {(bits >> 10) & 0x1F, (bits >> 5) & 0x1F, bits & 0x1F, 0xF};
  return {expand4To5((bits >> 8) & 0xF), expand4To5((bits >> 4) & 0xF), expand4To5(bits & 0xF),
          ((bits >> 12) & 7) << 1};
}

// Colour A: bits 15..1 (bit 0 is the modulation mode). Opaque: 5-5-4; translucent: 3-4-4-3.
Colour5554 unpackColourA(uint32_t word) {
  const int bits = static_cast<int>(word & 0xFFFF);
  if (bits & 0x8000) return {(bits >> 10) & 0x1F, (bits >> 5) & 0x1F, expand4To5((bits >> 1) & 0xF), 0xF};
  return {expand4To5((bits >> 8) & 0xF), expand4To5((bits >> 4) & 0xF), expand3To5((bits >> 1) & 7),
          ((bits >> 12) & 7) << 1};
}

// Block index in twiddled order: the bits of y and x interleave (y in the lower bit) up to
// the smaller grid dimension; the remaining bits of the larger one follow.
uint32_t twiddle(uint32_t x, uint32_t y, uint32_t blocksWide, uint32_t blocksHigh) {
  const uint32_t smaller = std::min(blocksWide, blocksHigh);
  uint32_t result = 0;
  uint32_t sourceBit = 1;
  uint32_t targetBit = 1;
  int shift = 0;
  while (sourceBit < smaller) {
    if (y & sourceBit) result |= targetBit;
    if (x & sourceBit) result |= targetBit << 1;
    sourceBit <<= 1;
    targetBit <<= 2;
    ++shift;
  }
  const uint32_t rest = (blocksWide > blocksHigh ? x : y) >> shift;
  return result | (rest << (2 * shift));
}

struct Block {
  uint32_t modulation = 0;
  uint32_t colour = 0;
};

// The decoded block grid: colours A and B per block and a modulation weight per pixel.
class PVRTCImage {
 public:
  PVRTCImage(const uint8_t* data, int blocksWide, int blocksHigh, bool twoBitMode)
      : blocksWide_(blocksWide),
        blocksHigh_(blocksHigh),
        blockWidth_(twoBitMode ? 8 : 4),
        gridWidth_(blocksWide * blockWidth_),
        gridHeight_(blocksHigh * BLOCK_HEIGHT),
        colourA_(static_cast<size_t>(blocksWide) * blocksHigh),
        colourB_(static_cast<size_t>(blocksWide) * blocksHigh),
        weights_(static_cast<size_t>(gridWidth_) * gridHeight_),
        interpolation_(static_cast<size_t>(blocksWide) * blocksHigh) {
    const size_t blockCount = static_cast<size_t>(blocksWide) * blocksHigh;
    for (int by = 0; by < blocksHigh; ++by) {
      for (int bx = 0; bx < blocksWide; ++bx) {
        // Grids that are not powers of two can twiddle past the data; such blocks read as zero.
        const size_t position = twiddle(bx, by, blocksWide, blocksHigh);
        ByteReader reader(data, blockCount * BLOCK_BYTES);
        reader.seek(position * BLOCK_BYTES);  // past the data, the reads below give zero
        Block block;
        block.modulation = reader.readU32LE();
        block.colour = reader.readU32LE();
        const size_t index = static_cast<size_t>(by) * blocksWide + bx;
        colourA_[index] = unpackColourA(block.colour);
        colourB_[index] = unpackColourB(block.colour);
        if (twoBitMode) {
          readTwoBitModulation(block, bx, by);
        } else {
          readFourBitModulation(block, bx, by);
        }
      }
    }
    if (twoBitMode) fillInterpolatedModulation();
  }

  // The pixel at (x, y) as 8-bit RGBA.
  void decodePixel(int x, int y, uint8_t* out) const {
    // Offset by half a block so that each block's colour sits at its centre.
    const int px = x - blockWidth_ / 2 + gridWidth_;
    const int py = y - BLOCK_HEIGHT / 2 + gridHeight_;
    const int bx0 = (px / blockWidth_) % blocksWide_;
    const int by0 = (py / BLOCK_HEIGHT) % blocksHigh_;
    const int bx1 = (bx0 + 1) % blocksWide_;
    const int by1 = (by0 + 1) % blocksHigh_;
    const int fx = px % blockWidth_;
    const int fy = py % BLOCK_HEIGHT;
    const int w00 = (blockWidth_ - fx) * (BLOCK_HEIGHT - fy);
    const int w10 = fx * (BLOCK_HEIGHT - fy);
    const int w01 = (blockWidth_ - fx) * fy;
    const int w11 = fx * fy;
    auto upscale = [&](const std::vector<Colour5554>& image) {
      const Colour5554& p = image[static_cast<size_t>(by0) * blocksWide_ + bx0];
      const Colour5554& q = image[static_cast<size_t>(by0) * blocksWide_ + bx1];
      const Colour5554& r = image[static_cast<size_t>(by1) * blocksWide_ + bx0];
      const Colour5554& s = image[static_cast<size_t>(by1) * blocksWide_ + bx1];
      Colour5554 sum;
      sum.r = p.r * w00 + q.r * w10 + r.r * w01 + s.r * w11;
      sum.g = p.g * w00 + q.g * w10 + r.g * w01 + s.g * w11;
      sum.b = p.b * w00 + q.b * w10 + r.b * w01 + s.b * w11;
      sum.a = p.a * w00 + q.a * w10 + r.a * w01 + s.a * w11;
      return to8Bit(sum);
    };
    const Colour5554 a = upscale(colourA_);
    const Colour5554 b = upscale(colourB_);
    const int weight = weights_[static_cast<size_t>(y) * gridWidth_ + x];
    const int m = weight == PUNCH_THROUGH ? 4 : weight;
    out[0] = static_cast<uint8_t>((a.r * (8 - m) + b.r * m) / 8);
    out[1] = static_cast<uint8_t>((a.g * (8 - m) + b.g * m) / 8);
    out[2] = static_cast<uint8_t>((a.b * (8 - m) + b.b * m) / 8);
    out[3] = weight == PUNCH_THROUGH ? 0 : static_cast<uint8_t>((a.a * (8 - m) + b.a * m) / 8);
  }

 private:
  // The interpolation sum carries the 5- and 4-bit values times the total weight (16 in
  // 4-bit mode, 32 in 2-bit mode); scaling to 8 bits replicates their top bits.
  Colour5554 to8Bit(const Colour5554& sum) const {
    if (blockWidth_ == 4) {
      return {(sum.r >> 1) + (sum.r >> 6), (sum.g >> 1) + (sum.g >> 6), (sum.b >> 1) + (sum.b >> 6),
              sum.a + (sum.a >> 4)};
    }
    return {(sum.r >> 2) + (sum.r >> 7), (sum.g >> 2) + (sum.g >> 7), (sum.b >> 2) + (sum.b >> 7),
            (sum.a >> 1) + (sum.a >> 5)};
  }

  int& weightAt(int x, int y) { return weights_[static_cast<size_t>(y) * gridWidth_ + x]; }

  // 2 bits a pixel in row order; the colour word's bit 0 picks punch-through weights.
  void readFourBitModulation(const Block& block, int bx, int by) {
    const int* table = (block.colour & 1) ? PUNCH_THROUGH_WEIGHTS : STANDARD_WEIGHTS;
    uint32_t bits = block.modulation;
    for (int y = 0; y < BLOCK_HEIGHT; ++y) {
      for (int x = 0; x < 4; ++x, bits >>= 2) weightAt(bx * 4 + x, by * BLOCK_HEIGHT + y) = table[bits & 3];
    }
  }

  // Without the mode bit: 1 bit a pixel (A or B). With it: 2-bit values on the pixels
  // where x + y is even, the others interpolated from their neighbours later — from all
  // four, or only horizontally or vertically as bits 0 and 20 of the data choose.
  void readTwoBitModulation(const Block& block, int bx, int by) {
    const size_t index = static_cast<size_t>(by) * blocksWide_ + bx;
    uint32_t bits = block.modulation;
    if ((block.colour & 1) == 0) {
      interpolation_[index] = Interpolation::None;
      for (int y = 0; y < BLOCK_HEIGHT; ++y) {
        for (int x = 0; x < 8; ++x, bits >>= 1)
          weightAt(bx * 8 + x, by * BLOCK_HEIGHT + y) = (bits & 1) ? 8 : 0;
      }
      return;
    }
    Interpolation mode = Interpolation::All;
    if (bits & 1) {
      mode = (bits & (1u << 20)) ? Interpolation::Vertical : Interpolation::Horizontal;
      // Bits 0 and 20 double as mode bits; the values they would hold repeat bits 1 and 21.
      bits = (bits & ~(1u << 20)) | ((bits >> 1) & (1u << 20));
    }
    bits = (bits & ~1u) | ((bits >> 1) & 1u);
    interpolation_[index] = mode;
    for (int y = 0; y < BLOCK_HEIGHT; ++y) {
      for (int x = 0; x < 8; ++x) {
        if (((x ^ y) & 1) != 0) continue;
        weightAt(bx * 8 + x, by * BLOCK_HEIGHT + y) = STANDARD_WEIGHTS[bits & 3];
        bits >>= 2;
      }
    }
  }

  // Fills the odd pixels of interpolated 2-bit blocks; their neighbours are always even
  // pixels (stored values), in this block or a neighbour across the wrapping edge.
  void fillInterpolatedModulation() {
    auto stored = [&](int x, int y) {
      x = (x + gridWidth_) % gridWidth_;
      y = (y + gridHeight_) % gridHeight_;
      return weights_[static_cast<size_t>(y) * gridWidth_ + x];
    };
    for (int by = 0; by < blocksHigh_; ++by) {
      for (int bx = 0; bx < blocksWide_; ++bx) {
        const Interpolation mode = interpolation_[static_cast<size_t>(by) * blocksWide_ + bx];
        if (mode == Interpolation::None) continue;
        for (int y = by * BLOCK_HEIGHT; y < (by + 1) * BLOCK_HEIGHT; ++y) {
          for (int x = bx * 8; x < (bx + 1) * 8; ++x) {
            if (((x ^ y) & 1) == 0) continue;
            const int horizontal = stored(x - 1, y) + stored(x + 1, y);
            const int vertical = stored(x, y - 1) + stored(x, y + 1);
            int& weight = weightAt(x, y);
            if (mode == Interpolation::Horizontal) {
              weight = (horizontal + 1) / 2;
            } else if (mode == Interpolation::Vertical) {
              weight = (vertical + 1) / 2;
            } else {
              weight = (horizontal + vertical + 2) / 4;
            }
          }
        }
      }
    }
  }

  enum class Interpolation : uint8_t { None, All, Horizontal, Vertical };

  int blocksWide_;
  int blocksHigh_;
  int blockWidth_;  // 8 in 2-bit mode, 4 in 4-bit mode
  int gridWidth_;   // pixels covered by the block grid (at least the image)
  int gridHeight_;
  std::vector<Colour5554> colourA_;  // one per block, row order
  std::vector<Colour5554> colourB_;
  std::vector<int> weights_;                  // modulation weight 0..8 (or PUNCH_THROUGH) per grid pixel
  std::vector<Interpolation> interpolation_;  // 2-bit mode: how a block fills its odd pixels
};

void gridSize(int width, int height, bool twoBitMode, int& blocksWide, int& blocksHigh) {
  blocksWide = std::max(2, width / (twoBitMode ? 8 : 4));
  blocksHigh = std::max(2, height / BLOCK_HEIGHT);
}

}  // namespace

size_t pvrtcDataSize(int width, int height, bool twoBitMode) {
  if (width <= 0 || height <= 0) return 0;
  int blocksWide = 0;
  int blocksHigh = 0;
  gridSize(width, height, twoBitMode, blocksWide, blocksHigh);
  return static_cast<size_t>(blocksWide) * static_cast<size_t>(blocksHigh) * BLOCK_BYTES;
}

void PVRTDecompressPVRTC(const void* input, int width, int height, uint8_t* output, bool twoBitMode) {
  if (width <= 0 || height <= 0) return;
  int blocksWide = 0;
  int blocksHigh = 0;
  gridSize(width, height, twoBitMode, blocksWide, blocksHigh);
  const PVRTCImage image(static_cast<const uint8_t*>(input), blocksWide, blocksHigh, twoBitMode);
  // The grid may be narrower than the image when a dimension is not a multiple of the
  // block; such pixels take the wrapped grid position.
  const int gridWidth = blocksWide * (twoBitMode ? 8 : 4);
  const int gridHeight = blocksHigh * BLOCK_HEIGHT;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image.decodePixel(x % gridWidth, y % gridHeight, output + (static_cast<size_t>(y) * width + x) * 4);
    }
  }
}

}  // namespace gx
