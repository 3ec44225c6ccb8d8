// Encoding pixels into image files, the stand-in for the platform's bitmap contexts that
// save images: PNG through libpng and JPEG through libjpeg, written atomically.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// Returns the rows of a WxH image in the opposite order (GL reads bottom-up, files store
// top-down).
std::vector<uint8_t> flipRowsVertically(const uint8_t* pixels, int width, int height, int bytesPerPixel);

// Encodes WxH pixels (RGBA, or RGB when hasAlpha is false; rows top-down) as PNG bytes.
// Returns an empty vector on failure.
std::vector<uint8_t> encodePng(const uint8_t* pixels, int width, int height, bool hasAlpha);

// Encodes and writes a PNG file atomically. Returns false (and logs) on failure.
bool writePngFile(const std::string& path, const uint8_t* pixels, int width, int height, bool hasAlpha);

// Encodes WxH RGB pixels (rows top-down) as JPEG bytes at quality 1-100. Returns an empty
// vector on failure.
std::vector<uint8_t> encodeJpeg(const uint8_t* pixels, int width, int height, int quality);

// Encodes and writes a JPEG file atomically. Returns false (and logs) on failure.
bool writeJpegFile(const std::string& path, const uint8_t* pixels, int width, int height, int quality);

}  // namespace host
