/*
 * Turns a TGA held in memory into tightly packed pixels in the channel order the textures take.
 * One tImageTGA record carries everything between the steps: the header fields are read first, and
 * the pixel readers then size their reads and writes from them. tgaLoadBuffer runs the steps in
 * order, from header and checks through allocation and pixels to the row reversal. Once the record
 * exists, a failure shows in its status and not as a null result, so even a failed record has to
 * go to tgaDestroy.
 */
#include "platform/TGAReader.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "base/ByteReader.h"
#include "base/Console.h"
#include "base/Data.h"
#include "platform/FileUtils.h"
#include "platform/Image.h"

namespace gx {
namespace {

constexpr size_t HEADER_SIZE = 18;
constexpr unsigned char TYPE_INDEXED = 1;
constexpr unsigned char TYPE_TRUE_COLOUR = 2;
constexpr unsigned char TYPE_GREY = 3;
constexpr unsigned char TYPE_RLE_TRUE_COLOUR = 10;

// Where the pixels start: after the header, the image-ID field and the colour map; past the
// end (so that nothing reads) when the header is short.
size_t pixelDataOffset(const unsigned char* buffer, size_t bufSize) {
  ByteReader header(buffer, bufSize);
  const size_t idLength = header.readU8();
  const bool hasColourMap = header.readU8() == 1;
  header.skip(3);  // the image type and the first colour-map index
  const size_t mapLength = header.readU16LE();
  // Entry sizes are given in bits and round up to whole bytes, so 15-bit entries take (15 + 7) / 8
  // = 2 bytes each.
  const size_t mapEntryBytes = (static_cast<size_t>(header.readU8()) + 7) / 8;
  if (!header.ok()) return SIZE_MAX;
  // The map length counts only when the map flag is 1. A 4-byte ID and 256 entries of 24 bits put
  // the pixels at 18 + 4 + 768 = 790.
  return HEADER_SIZE + idLength + (hasColourMap ? mapLength * mapEntryBytes : 0);
}

// Whether the 16-bit pixels carry alpha: the descriptor's low bits count the alpha bits.
bool sixteenBitHasAlpha(const unsigned char* buffer, size_t bufSize) {
  ByteReader header(buffer, bufSize);
  header.seek(HEADER_SIZE - 1);
  return (header.readU8() & 0x0F) != 0;
}

// Turns one pixel as stored (blue first; 16-bit words A1R5G5B5 little-endian) into the
// layout the texture expects (red first; 16-bit native RGB5A1 words).
void convertPixel(unsigned char* pixel, int bytesPerPixel, bool alphaBit) {
  // Four-byte pixels keep their alpha in byte 3, and one-byte grey pixels match neither branch and
  // stay as they are.
  if (bytesPerPixel >= 3) {
    const unsigned char blue = pixel[0];
    pixel[0] = pixel[2];
    pixel[2] = blue;
  } else if (bytesPerPixel == 2) {
    const unsigned stored = ByteReader(pixel, 2).readU16LE();
    // Without declared alpha bits, bit 15 means nothing, so the pixel is made opaque.
    const unsigned alpha = alphaBit ? (stored >> 15) & 1 : 1;
    // Each colour moves up one bit to make room for alpha at the bottom: stored 0x7C00, full red,
    // becomes 0xF801 when the file declares no alpha.
    const uint16_t word = static_cast<uint16_t>(
        (((stored >> 10) & 0x1F) << 11) | (((stored >> 5) & 0x1F) << 6) | ((stored & 0x1F) << 1) | alpha);
    std::memcpy(pixel, &word, sizeof(word));
  }
}

size_t imageBytes(const tImageTGA* info) {
  // The sides widen to size_t before multiplying, because 65535 x 65535 does not fit in an int.
  return static_cast<size_t>(info->width) * static_cast<size_t>(info->height) * (info->pixelDepth / 8);
}

}  // namespace

bool tgaLoadHeader(const unsigned char* buffer, size_t bufSize, tImageTGA* info) {
  ByteReader reader(buffer, bufSize);
  reader.skip(2);
  info->type = reader.readU8();
  // Passes the colour-map description (5 bytes) and the image origin (4 bytes) to reach the width
  // at byte 12.
  reader.skip(9);
  info->width = reader.readU16LE();
  info->height = reader.readU16LE();
  info->pixelDepth = reader.readU8();
  const unsigned char descriptor = reader.readU8();
  // Bit 5 marks a file that stores its top row first. Only those rows are reversed later, so the
  // bottom row ends up first in either case.
  info->flipped = (descriptor & 0x20) ? 1 : 0;
  return reader.ok();
}

bool tgaLoadImageData(const unsigned char* buffer, size_t bufSize, tImageTGA* info) {
  const int bytesPerPixel = info->pixelDepth / 8;
  const size_t total = imageBytes(info);
  ByteReader reader(buffer, bufSize);
  // The whole image must be present: one missing byte fails the load, unlike the run-length
  // reader, which keeps what it got.
  const unsigned char* pixels = reader.seek(pixelDataOffset(buffer, bufSize)) ? reader.take(total) : nullptr;
  if (pixels == nullptr) return false;
  std::memcpy(info->imageData, pixels, total);
  const bool alphaBit = sixteenBitHasAlpha(buffer, bufSize);
  for (size_t i = 0; i < total; i += static_cast<size_t>(bytesPerPixel)) {
    convertPixel(info->imageData + i, bytesPerPixel, alphaBit);
  }
  return true;
}

bool tgaLoadRLEImageData(const unsigned char* buffer, size_t bufSize, tImageTGA* info) {
  const size_t bytesPerPixel = info->pixelDepth / 8;
  const size_t pixelCount = static_cast<size_t>(info->width) * static_cast<size_t>(info->height);
  const bool alphaBit = sixteenBitHasAlpha(buffer, bufSize);
  ByteReader reader(buffer, bufSize);
  if (!reader.seek(pixelDataOffset(buffer, bufSize))) return true;  // no pixel data: the image stays empty
  size_t pending = 0;                                      // pixels left in the current packet
  bool repeat = false;                                     // the packet repeats one value
  // Four bytes hold the deepest pixel tgaLoadBuffer lets through, 32 bits.
  unsigned char value[4] = {};
  // Counting pixels and not packets lets a packet cross row ends, and cuts off one that would run
  // past the image.
  for (size_t i = 0; i < pixelCount; ++i) {
    // Decided before the next packet refills pending; afterwards a new repeat packet would look
    // like one already under way and reuse the previous packet's value.
    const bool readValue = pending == 0 || !repeat;
    if (pending == 0) {
      const uint8_t packet = reader.readU8();
      if (!reader.ok()) break;
      repeat = (packet & 0x80) != 0;
      // The low seven bits hold the count less one: 0x82 repeats one value three times, 0x02 is
      // followed by three separate pixels.
      pending = (packet & 0x7F) + 1u;
    }
    if (readValue) {
      const unsigned char* stored = reader.take(bytesPerPixel);
      if (stored == nullptr) break;
      std::memcpy(value, stored, bytesPerPixel);
      convertPixel(value, static_cast<int>(bytesPerPixel), alphaBit);
    }
    std::memcpy(info->imageData + i * bytesPerPixel, value, bytesPerPixel);
    --pending;
  }
  // A run that the data cuts short still counts as loaded; the rest of the image is zero.
  return true;
}

void tgaFlipImage(tImageTGA* info) {
  const size_t rowBytes = static_cast<size_t>(info->width) * (info->pixelDepth / 8);
  unsigned char* row = static_cast<unsigned char*>(malloc(rowBytes));
  if (row == nullptr) {
    // The rows stay as stored and flipped stays 1, so the record still tells that the reversal is
    // due.
    info->status = TGA_ERROR_MEMORY;
    return;
  }
  // Stops at the middle: with five rows, 0 swaps with 4 and 1 with 3, while row 2 stays in place.
  for (int y = 0; y < info->height / 2; ++y) {
    unsigned char* top = info->imageData + static_cast<size_t>(y) * rowBytes;
    unsigned char* bottom = info->imageData + static_cast<size_t>(info->height - 1 - y) * rowBytes;
    std::memcpy(row, top, rowBytes);
    std::memcpy(top, bottom, rowBytes);
    std::memcpy(bottom, row, rowBytes);
  }
  free(row);
  info->flipped = 0;
}

tImageTGA* tgaLoadBuffer(const unsigned char* buffer, ssize_t size) {
  if (buffer == nullptr) return nullptr;
  tImageTGA* info = new (std::nothrow) tImageTGA();
  if (info == nullptr) return nullptr;
  // A negative size counts as empty, so it ends as a short header and not as a huge unsigned
  // length.
  const size_t bufSize = size > 0 ? static_cast<size_t>(size) : 0;
  do {
    if (!tgaLoadHeader(buffer, bufSize, info)) {
      info->status = TGA_ERROR_READING_FILE;
      break;
    }
    if (info->type == TYPE_INDEXED) {
      info->status = TGA_ERROR_INDEXED_COLOR;
      break;
    }
    if (info->type != TYPE_TRUE_COLOUR && info->type != TYPE_GREY && info->type != TYPE_RLE_TRUE_COLOUR) {
      info->status = TGA_ERROR_COMPRESSED_FILE;
      break;
    }
    const bool knownDepth =
        info->pixelDepth == 8 || info->pixelDepth == 16 || info->pixelDepth == 24 || info->pixelDepth == 32;
    if (info->width == 0 || info->height == 0 || !knownDepth) {
      info->status = TGA_ERROR_READING_FILE;
      break;
    }
    // The same limits as every other decoder: a side the texture could never take is refused
    // here, not after its pixels were read.
    size_t total = 0;
    if (!checkedImageBytes(info->width, info->height, info->pixelDepth / 8, total)) {
      log("TGA: %dx%d pixels exceed the image limits", info->width, info->height);
      info->status = TGA_ERROR_MEMORY;
      break;
    }
    // Must start zeroed, because the run-length reader may stop early and still succeed. The pixel
    // readers work out the size again from the same header fields, so those must not change after
    // this.
    info->imageData = static_cast<unsigned char*>(calloc(1, total));
    if (info->imageData == nullptr) {
      info->status = TGA_ERROR_MEMORY;
      break;
    }
    const bool loaded = info->type == TYPE_RLE_TRUE_COLOUR ? tgaLoadRLEImageData(buffer, bufSize, info)
                                                           : tgaLoadImageData(buffer, bufSize, info);
    if (!loaded) {
      info->status = TGA_ERROR_READING_FILE;
      break;
    }
    // Set before the reversal, which may replace it with a memory error.
    info->status = TGA_OK;
    if (info->flipped) tgaFlipImage(info);
  } while (false);
  return info;
}

tImageTGA* tgaLoad(const char* filename) {
  Data data = FileUtils::getInstance()->getDataFromFile(filename);
  if (data.isNull()) return nullptr;
  // The file's bytes go away on return, which works because the record holds its own copy of the
  // pixels.
  return tgaLoadBuffer(data.getBytes(), data.getSize());
}

void tgaDestroy(tImageTGA* info) {
  if (info == nullptr) return;
  // The pixels come from calloc and the record from new, so each needs its own kind of release.
  // Null pixels, left by an early failure, are fine for free.
  free(info->imageData);
  delete info;
}

}  // namespace gx
