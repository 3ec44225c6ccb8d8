// The TGA reader: uncompressed true-colour (type 2), uncompressed grey (type 3) and
// run-length true-colour (type 10) images of 8, 16, 24 or 32 bits a pixel. Image decodes
// TGA files through it, and the tile-map reader loads its tile-index images with it.
//
// Rows come out in the opposite order to the one the file's descriptor names (files that
// store the top row first come out bottom row first, and the other way round); the
// tile-map reader relies on that order. 24- and 32-bit pixels come out red first; 16-bit
// pixels come out as native RGB5A1 words (red in the top bits, alpha in bit 0).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace gx {

enum {
  TGA_OK,
  TGA_ERROR_FILE_OPEN,  // never set by the buffer loader
  TGA_ERROR_READING_FILE,  // a short header, a zero side, an unknown depth or missing pixels
  TGA_ERROR_INDEXED_COLOR,
  TGA_ERROR_MEMORY,
  TGA_ERROR_COMPRESSED_FILE,  // any unsupported image type
};

// One loaded TGA image.
typedef struct sImageTGA {
  int status = TGA_OK;
  unsigned char type = 0;        // the TGA image type
  unsigned char pixelDepth = 0;  // bits a pixel
  uint16_t width = 0;  // the header's sides are unsigned 16-bit numbers
  uint16_t height = 0;
  unsigned char* imageData = nullptr;  // malloc'ed, pixelDepth / 8 bytes a pixel; owned by the record
  int flipped = 0;                     // 1 while the rows still need reversing
} tImageTGA;

// Reads the header fields (type, size, depth, descriptor); false for a short header.
bool tgaLoadHeader(const unsigned char* buffer, size_t bufSize, tImageTGA* info);
// Reads the pixels of types 2 and 3 into info->imageData (already allocated).
bool tgaLoadImageData(const unsigned char* buffer, size_t bufSize, tImageTGA* info);
// Reads the run-length pixels of type 10; a run that the data cuts short ends the image.
bool tgaLoadRLEImageData(const unsigned char* buffer, size_t bufSize, tImageTGA* info);
// Reverses the row order and clears `flipped`.
void tgaFlipImage(tImageTGA* info);

// Loads a TGA held in memory; null only for null bytes. The caller checks the status and
// frees the record with tgaDestroy.
tImageTGA* tgaLoadBuffer(const unsigned char* buffer, ssize_t size);
// Reads a file through the file utilities and loads it; null when the file gives no data.
tImageTGA* tgaLoad(const char* filename);
// Frees the pixel data and the record.
void tgaDestroy(tImageTGA* info);

}  // namespace gx
