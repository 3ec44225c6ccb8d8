/*
 * Describes each pixel format the GL can receive: its GL enumerations, its bits per pixel and two
 * flags, all in one constant table. Callers either take the whole map by reference or ask just for
 * the bits per pixel. ETC has no row, so its data must be decoded to a listed format first.
 * Nothing changes the table once it is built, so threads can read it without a lock.
 */
#include "platform/PixelFormat.h"

namespace gx {
namespace {

// GL enumerations of the PVRTC formats (GL_IMG_texture_compression_pvrtc).
constexpr GLenum COMPRESSED_RGB_PVRTC_4BPPV1 = 0x8C00;
constexpr GLenum COMPRESSED_RGB_PVRTC_2BPPV1 = 0x8C01;
constexpr GLenum COMPRESSED_RGBA_PVRTC_4BPPV1 = 0x8C02;
constexpr GLenum COMPRESSED_RGBA_PVRTC_2BPPV1 = 0x8C03;
constexpr GLenum BGRA = 0x80E1;
// Fills the format and type columns of the PVRTC rows, which have no such enumerations.
constexpr GLenum NO_ENUM = 0xFFFFFFFF;

// Built before main: image decoders read it on the loader thread.
const PixelFormatInfoMap PIXEL_FORMAT_INFO_TABLE = {
    {PixelFormat::BGRA8888, {BGRA, BGRA, GL_UNSIGNED_BYTE, 32, false, true}},
    {PixelFormat::RGBA8888, {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 32, false, true}},
    {PixelFormat::RGBA4444, {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 16, false, true}},
    {PixelFormat::RGB5A1, {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 16, false, true}},
    {PixelFormat::RGB565, {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 16, false, false}},
    {PixelFormat::RGB888, {GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 24, false, false}},
    {PixelFormat::A8, {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 8, false, false}},
    {PixelFormat::I8, {GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, 8, false, false}},
    {PixelFormat::AI88, {GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 16, false, true}},
    {PixelFormat::PVRTC2, {COMPRESSED_RGB_PVRTC_2BPPV1, NO_ENUM, NO_ENUM, 2, true, false}},
    {PixelFormat::PVRTC2A, {COMPRESSED_RGBA_PVRTC_2BPPV1, NO_ENUM, NO_ENUM, 2, true, true}},
    {PixelFormat::PVRTC4, {COMPRESSED_RGB_PVRTC_4BPPV1, NO_ENUM, NO_ENUM, 4, true, false}},
    {PixelFormat::PVRTC4A, {COMPRESSED_RGBA_PVRTC_4BPPV1, NO_ENUM, NO_ENUM, 4, true, true}},
};

}  // namespace

const PixelFormatInfoMap& getPixelFormatInfoMap() {
  return PIXEL_FORMAT_INFO_TABLE;
}

unsigned int getBitsPerPixelForFormat(PixelFormat format) {
  const auto found = PIXEL_FORMAT_INFO_TABLE.find(format);
  // A format without a row gives 0, a value no row holds.
  return found == PIXEL_FORMAT_INFO_TABLE.end() ? 0 : static_cast<unsigned int>(found->second.bpp);
}

}  // namespace gx
