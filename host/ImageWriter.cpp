/*
 * Turns raw pixel rows into PNG or JPEG bytes in memory and, through the two file writers, into
 * files. A file writer runs its encoder to the end before it hands the bytes to
 * writeFileAtomically, so an image that fails to encode never reaches the path. Both codecs leave
 * a failed call by longjmp; each encoder catches that at its own setjmp and reports it as an empty
 * vector.
 */
#include "host/ImageWriter.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
#include <png.h>

#include "host/Log.h"
#include "host/AtomicFile.h"

namespace host {
namespace {

// libpng delivers its output in pieces; the io pointer is the vector that encodePng registered
// with png_set_write_fn.
void appendToVector(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// `pub` has to stay the first member: libjpeg holds only its address, and jpegErrorExit casts that
// back to the whole struct to reach `jump`.
struct JpegErrorManager {
  jpeg_error_mgr pub;
  jmp_buf jump;
};

// libjpeg's default handler ends the process, and a replacement must not return; this one resumes
// at the setjmp in compressJpeg.
void jpegErrorExit(j_common_ptr cinfo) {
  longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->jump, 1);
}

// Kept free of C++ objects with destructors: libjpeg's errors leave through longjmp. The
// encoded bytes land in a malloc'ed buffer that libjpeg grows.
bool compressJpeg(const uint8_t* pixels, int width, int height, int quality, unsigned char** out,
                  unsigned long* outSize) {
  jpeg_compress_struct cinfo;
  JpegErrorManager error;
  cinfo.err = jpeg_std_error(&error.pub);
  // Set after jpeg_std_error, which fills in every handler and would overwrite this one.
  error.pub.error_exit = jpegErrorExit;
  if (setjmp(error.jump)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, out, outSize);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // Reads in_color_space, so that comes first; the quality comes after, since the defaults set the
  // quantization tables too.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  const size_t rowBytes = static_cast<size_t>(width) * 3;
  // jpeg_write_scanlines advances next_scanline, which ends the loop. With width 4, rowBytes is 12
  // and scanline 2 starts at byte 24.
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(pixels + cinfo.next_scanline * rowBytes);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

}  // namespace

std::vector<uint8_t> flipRowsVertically(const uint8_t* pixels, int width, int height, int bytesPerPixel) {
  if (!pixels || width <= 0 || height <= 0 || bytesPerPixel <= 0) return {};
  const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(bytesPerPixel);
  std::vector<uint8_t> flipped(rowBytes * static_cast<size_t>(height));
  // With height 3, row 0 lands in row 2, row 1 stays and row 2 lands in row 0.
  for (int row = 0; row < height; ++row) {
    std::copy_n(
        pixels + static_cast<size_t>(row) * rowBytes, rowBytes,
        flipped.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(height - 1 - row) * rowBytes));
  }
  return flipped;
}

std::vector<uint8_t> encodePng(const uint8_t* pixels, int width, int height, bool hasAlpha) {
  std::vector<uint8_t> out;
  if (!pixels || width <= 0 || height <= 0) return out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, nullptr);
    return out;
  }
  const size_t rowBytes = static_cast<size_t>(width) * (hasAlpha ? 4 : 3);
  // An error in a libpng call below comes back here; the bytes appended so far are dropped,
  // because callers take a non-empty vector for a complete image.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    out.clear();
    return out;
  }
  png_set_write_fn(png, &out, appendToVector, nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               hasAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int row = 0; row < height; ++row) {
    png_write_row(png, const_cast<png_bytep>(pixels + static_cast<size_t>(row) * rowBytes));
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

bool writePngFile(const std::string& path, const uint8_t* pixels, int width, int height, bool hasAlpha) {
  std::vector<uint8_t> encoded = encodePng(pixels, width, height, hasAlpha);
  if (encoded.empty()) {
    host::log("cannot encode a %dx%d PNG for %s", width, height, path.c_str());
    return false;
  }
  return writeFileAtomically(path, encoded.data(), encoded.size());
}

std::vector<uint8_t> encodeJpeg(const uint8_t* pixels, int width, int height, int quality) {
  std::vector<uint8_t> encoded;
  if (!pixels || width <= 0 || height <= 0) return encoded;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // Out-of-range quality is clamped, not refused: 0 encodes as 1 and 150 as 100.
  if (compressJpeg(pixels, width, height, std::clamp(quality, 1, 100), &buffer, &size)) {
    encoded.assign(buffer, buffer + size);
  }
  free(buffer);
  return encoded;
}

bool writeJpegFile(const std::string& path, const uint8_t* pixels, int width, int height, int quality) {
  std::vector<uint8_t> encoded = encodeJpeg(pixels, width, height, quality);
  if (encoded.empty()) {
    host::log("cannot encode a %dx%d JPEG for %s", width, height, path.c_str());
    return false;
  }
  return writeFileAtomically(path, encoded.data(), encoded.size());
}

}  // namespace host
