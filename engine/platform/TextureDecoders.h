// Software decoders for the GPU-compressed texture formats that the GL may not take:
// PVRTC (2 and 4 bits a pixel), ETC1, S3TC (DXT1, DXT3, DXT5) and ATC. Each turns the
// compressed blocks of one level into plain pixels that a texture can upload. They are
// pure functions over caller-owned memory, safe on any thread; the image decoders call
// them from the texture loader's thread as well as from the main thread.
//
// Inputs are not bounds-checked here: every caller first checks that the level holds
// the bytes that the matching `...DataSize` function names for the level's size.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gx {

// ---------------------------------------------------------------------------------------
// PVRTC version 1
// ---------------------------------------------------------------------------------------

// Bytes of one PVRTC level: 8-byte blocks of 8 x 4 (2-bit mode) or 4 x 4 (4-bit mode)
// pixels, at least 2 blocks each way.
size_t pvrtcDataSize(int width, int height, bool twoBitMode);

// Decodes width x height pixels of 4 bytes (red, green, blue, alpha; rows top first)
// into `output`. Blocks are stored in twiddled (Morton) order over the block grid; the
// bilinear upscaling of the two colour images wraps around the grid's edges. The input
// holds pvrtcDataSize(width, height, twoBitMode) bytes.
void PVRTDecompressPVRTC(const void* input, int width, int height, uint8_t* output, bool twoBitMode);

// ---------------------------------------------------------------------------------------
// ETC1 and its PKM container header
// ---------------------------------------------------------------------------------------

constexpr size_t ETC_PKM_HEADER_SIZE = 16;
constexpr size_t ETC1_ENCODED_BLOCK_SIZE = 8;

// Bytes of an ETC1 level: one 8-byte block per 4 x 4 pixels, edge blocks whole.
size_t etc1DataSize(int width, int height);

// The header is "PKM 10", format 0 (ETC1 without mipmaps), and each encoded dimension is
// at least the image's and less than 4 above it. `header` holds ETC_PKM_HEADER_SIZE bytes.
bool etc1_pkm_is_valid(const uint8_t* header);
int etc1_pkm_get_width(const uint8_t* header);
int etc1_pkm_get_height(const uint8_t* header);

// Decodes one 8-byte block into 4 x 4 RGB pixels (48 bytes, rows top first).
void etc1_decode_block(const uint8_t* block, uint8_t* rgb);

// Decodes width x height pixels. Pixel size 3 writes red, green, blue bytes; pixel size 2
// writes 5-6-5 words (little-endian, red in the top bits). Rows are `stride` bytes apart;
// edge blocks are cropped to the image. Returns 0, or -1 for another pixel size.
int etc1_decode_image(const uint8_t* input, uint8_t* output, int width, int height, int pixelSize,
                      int stride);

// ---------------------------------------------------------------------------------------
// S3TC (DXT1 / BC1, DXT3 / BC2, DXT5 / BC3) and ATC
// ---------------------------------------------------------------------------------------

enum class S3TCDecodeFlag { DXT1 = 1, DXT3 = 3, DXT5 = 5 };
enum class ATITCDecodeFlag { ATC_RGB = 1, ATC_EXPLICIT_ALPHA = 3, ATC_INTERPOLATED_ALPHA = 5 };

// Bytes of one S3TC or ATC level: ((w+3)/4) x ((h+3)/4) blocks of 8 (DXT1, ATC RGB) or 16
// bytes.
size_t blockCompressedDataSize(int width, int height, int blockBytes);

// Both decode width x height pixels of 4 bytes (red, green, blue, alpha; rows top first,
// stride width x 4). Blocks lie in row order, (width+3)/4 to a row; blocks at the right
// and bottom edges are cropped to the image, so levels below 4 pixels decode too.
void s3tc_decode(const uint8_t* input, uint8_t* output, int width, int height, S3TCDecodeFlag flag);
void atitc_decode(const uint8_t* input, uint8_t* output, int width, int height, ATITCDecodeFlag flag);

// One block of either family into 16 RGBA pixels (64 bytes, rows top first).
void s3tc_decode_block(const uint8_t* block, uint8_t* rgba, S3TCDecodeFlag flag);
void atitc_decode_block(const uint8_t* block, uint8_t* rgba, ATITCDecodeFlag flag);

}  // namespace gx
