/*
 * Turns the bytes of an image file into pixels that the image object owns, and writes RGBA8888 or
 * RGB888 pixels back out as PNG or JPEG. A file load ends up in initWithImageData, which removes a
 * compressed wrapper, asks detectFormat for the type and dispatches through a table to one
 * decoder, with TGA as the fallback when no signature matches. The PNG and JPEG libraries run in
 * plain functions that fill a small result struct, because their errors jump out with longjmp; the
 * member functions then move that buffer into the image. Pixel memory comes from malloc or calloc
 * and goes back through releaseBuffers, which needs _unpack and _numberOfMipmaps to describe
 * correctly who owns what. Sizes pass checkedImageBytes before pixel buffers are allocated here.
 */
#include "platform/Image.h"

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <webp/decode.h>

#include "base/Console.h"
#include "base/Data.h"
#include "host/AtomicFile.h"
#include "host/ImageWriter.h"
#include "platform/TGAReader.h"
#include "platform/TextureDecoders.h"
#include "base/ZipUtils.h"
#include "platform/FileUtils.h"

namespace gx {

// Read by the PVR version 2 decoder; written once at start, before any loading.
bool _PVRHaveAlphaPremultiplied = false;

// ---------------------------------------------------------------------------------------
// Sizes
// ---------------------------------------------------------------------------------------

bool checkedImageBytes(long long width, long long height, int bytesPerPixel, size_t& bytes) {
  // Bounding both sides first keeps the product below far from overflow: at 4 bytes a pixel the
  // largest is 16384 x 16384 x 4 = 2^30. On failure `bytes` keeps its old value.
  if (width <= 0 || height <= 0 || width > MAX_IMAGE_DIMENSION || height > MAX_IMAGE_DIMENSION) return false;
  const unsigned long long total = static_cast<unsigned long long>(width) *
                                   static_cast<unsigned long long>(height) *
                                   static_cast<unsigned long long>(bytesPerPixel);
  // The limit itself is allowed: 8192 x 8192 x 4 is exactly 256 MiB and passes, while 16384 x
  // 16384 x 4 has legal sides and is refused here.
  if (total > MAX_IMAGE_BYTES) return false;
  bytes = static_cast<size_t>(total);
  return true;
}

namespace {

// ---------------------------------------------------------------------------------------
// Memory source of the PNG and TIFF readers
// ---------------------------------------------------------------------------------------

struct tImageSource {
  // Borrowed from the caller of the decoder, so it must outlive the library's read handle.
  const unsigned char* data;
  ssize_t size;
  // Position of the next read. The PNG reader keeps it within size; a TIFF seek may leave it past
  // the end, which tiffReadProc has to allow for.
  ssize_t offset;
};

// ---------------------------------------------------------------------------------------
// PNG
// ---------------------------------------------------------------------------------------

void pngReadCallback(png_structp png, png_bytep data, png_size_t length) {
  auto* source = static_cast<tImageSource*>(png_get_io_ptr(png));
  // Compares with what remains instead of adding length to offset, so a huge length cannot wrap.
  // The difference is not negative because offset moves only by lengths that passed this test.
  // png_error does not return, so the copy below runs only when the bytes are there.
  if (length > static_cast<size_t>(source->size - source->offset)) {
    png_error(png, "pngReaderCallback failed");
  }
  std::memcpy(data, source->data + source->offset, length);
  source->offset += static_cast<ssize_t>(length);
}

// libpng requires its error handler not to return. The jump lands in decodePng's setjmp branch,
// which frees everything and reports false.
void pngError(png_structp png, png_const_charp message) {
  gx::log("Image: PNG error: %s", message);
  png_longjmp(png, 1);
}

// Warnings are dropped and decoding goes on.
void pngWarning(png_structp, png_const_charp) {}

// The decoded PNG: rows top first, tightly packed.
struct PngResult {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int colorType = 0;
  unsigned char* pixels = nullptr;  // malloc'ed; handed to the image
  size_t length = 0;
  png_bytep* rows = nullptr;  // row pointers while reading (here so that an error frees them)
};

// Kept free of C++ objects with destructors: libpng's errors leave through longjmp.
bool decodePng(const unsigned char* data, ssize_t dataLen, PngResult* result) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // The destroy call accepts null pointers, so one branch serves both a failed read struct and a
  // failed info struct.
  if (png == nullptr || info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  // Errors raised after this point come back here with a nonzero value. The buffers are kept in
  // *result, the caller's memory, because locals changed after setjmp have indeterminate values
  // after a longjmp. Both pointers start as null, so freeing them is harmless however early the
  // error came.
  if (setjmp(png_jmpbuf(png))) {
    free(result->rows);
    result->rows = nullptr;
    free(result->pixels);
    result->pixels = nullptr;
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  // Must precede png_read_info, which then rejects an oversized header itself.
  png_set_user_limits(png, MAX_IMAGE_DIMENSION, MAX_IMAGE_DIMENSION);
  tImageSource source{data, dataLen, 0};
  png_set_read_fn(png, &source, pngReadCallback);
  png_read_info(png, info);

  const png_byte bitDepth = png_get_bit_depth(png, info);
  const png_byte colorType = png_get_color_type(png, info);
  // These requests bring every PNG layout to 8 bits a channel and one to four channels: a palette
  // becomes RGB, or RGBA when it has transparency, small grey depths are widened and 16-bit
  // samples are cut to 8. initWithPngData's table depends on that.
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (bitDepth == 16) png_set_strip_16(png);
  if (bitDepth < 8) png_set_packing(png);
  // The returned pass count is not needed, since png_read_image goes through the interlace passes
  // itself.
  png_set_interlace_handling(png);
  // Applies the requests to the info struct. The getters below must come after it, or they would
  // describe the file's layout instead of the decoded one: a 4-bit palette image with transparency
  // now reports RGBA and 4 x width bytes a row.
  png_read_update_info(png, info);

  result->width = png_get_image_width(png, info);
  result->height = png_get_image_height(png, info);
  result->colorType = png_get_color_type(png, info);
  const size_t rowBytes = png_get_rowbytes(png, info);
  // The limit is tested as if each pixel took 4 bytes, so a grey image of 16384 x 16384 is refused
  // although its own pixels would just fit. The real size, often smaller, replaces this value
  // below.
  size_t total = 0;
  // At most 4 bytes a pixel after the transformations above.
  if (!checkedImageBytes(result->width, result->height, 4, total) || rowBytes > size_t{4} * result->width) {
    png_error(png, "image too large");
  }
  total = rowBytes * result->height;
  result->pixels = static_cast<unsigned char*>(malloc(total));
  result->rows = static_cast<png_bytep*>(malloc(sizeof(png_bytep) * result->height));
  // Goes through the error path so that whichever of the two buffers was obtained is freed there.
  if (result->pixels == nullptr || result->rows == nullptr) png_error(png, "out of memory");
  // libpng writes through these pointers, so consecutive rows land back to back in the single
  // pixel buffer.
  for (png_uint_32 row = 0; row < result->height; ++row) result->rows[row] = result->pixels + row * rowBytes;
  png_read_image(png, result->rows);
  // Reads the chunks after the pixels up to the end marker, so a file cut off behind its image
  // data still fails through the error path.
  png_read_end(png, nullptr);
  free(result->rows);
  result->rows = nullptr;
  result->length = total;
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// ---------------------------------------------------------------------------------------
// JPEG
// ---------------------------------------------------------------------------------------

struct JpegErrorManager {
  // Must stay the first member: jpegErrorExit receives a pointer to this part and casts it to the
  // whole struct to reach the jump buffer.
  jpeg_error_mgr pub;
  jmp_buf setjmpBuffer;
};

// libjpeg requires this handler not to return; the jump lands in decodeJpeg's setjmp branch.
void jpegErrorExit(j_common_ptr cinfo) {
  char message[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, message);
  gx::log("Image: JPEG error: %s", message);
  longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->setjmpBuffer, 1);
}

// Warnings stay quiet; the one that matters (data ended early) is checked after decoding.
void jpegOutputMessage(j_common_ptr) {}

struct JpegResult {
  JDIMENSION width = 0;
  JDIMENSION height = 0;
  int components = 0;
  unsigned char* pixels = nullptr;  // malloc'ed; handed to the image
  size_t length = 0;
};

// Kept free of C++ objects with destructors: libjpeg's errors leave through longjmp.
bool decodeJpeg(const unsigned char* data, ssize_t dataLen, JpegResult* result) {
  jpeg_decompress_struct cinfo;
  JpegErrorManager error;
  // The error manager has to be in place before jpeg_create_decompress, which can already report
  // an error through it.
  cinfo.err = jpeg_std_error(&error.pub);
  error.pub.error_exit = jpegErrorExit;
  error.pub.output_message = jpegOutputMessage;
  // As in the PNG decoder, the pixel pointer lives in the caller's struct so that its value
  // survives the jump. It is still null if the error came before the allocation.
  if (setjmp(error.setjmpBuffer)) {
    jpeg_destroy_decompress(&cinfo);
    free(result->pixels);
    result->pixels = nullptr;
    return false;
  }
  jpeg_create_decompress(&cinfo);
  // The source only refers to the caller's bytes; they must stay valid until the decompressor is
  // destroyed.
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(dataLen));
  jpeg_read_header(&cinfo, TRUE);
  // libjpeg-turbo cannot turn CMYK or YCCK into RGB.
  if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
    gx::log("Image: CMYK JPEG files are not supported");
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  // Leaves two possible outputs, one component for grey and three for the rest, which is what
  // initWithJpgData tells apart.
  cinfo.out_color_space = cinfo.jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_RGB;
  size_t total = 0;
  // Checks the header's size before jpeg_start_decompress, which allocates working memory of its
  // own. Three components are assumed here; the check after the start uses the real count and
  // yields the size to allocate. A grey image of 100 x 50 gives 15000 here and 5000 there.
  if (!checkedImageBytes(cinfo.image_width, cinfo.image_height, 3, total)) {
    gx::log("Image: JPEG of %ux%u pixels is too large", cinfo.image_width, cinfo.image_height);
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_start_decompress(&cinfo);
  result->width = cinfo.output_width;
  result->height = cinfo.output_height;
  result->components = cinfo.output_components;
  if (!checkedImageBytes(result->width, result->height, result->components, total)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  result->pixels = static_cast<unsigned char*>(malloc(total));
  if (result->pixels == nullptr) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  const size_t rowBytes = static_cast<size_t>(result->width) * result->components;
  // jpeg_read_scanlines advances output_scanline itself, so the row address must be computed
  // afresh on each turn.
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = result->pixels + cinfo.output_scanline * rowBytes;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  // A file that ends early decodes with grey filler and one warning; it is a broken file.
  const bool truncated = cinfo.src->bytes_in_buffer == 0 && error.pub.num_warnings > 0;
  jpeg_destroy_decompress(&cinfo);
  if (truncated) {
    gx::log("Image: JPEG data ends early");
    free(result->pixels);
    result->pixels = nullptr;
    return false;
  }
  result->length = total;
  return true;
}

// ---------------------------------------------------------------------------------------
// TIFF
// ---------------------------------------------------------------------------------------

tmsize_t tiffReadProc(thandle_t handle, void* buffer, tmsize_t size) {
  auto* source = static_cast<tImageSource*>(handle);
  // The position may lie past the end after a seek, so this test must come before the subtraction
  // below. Zero tells libtiff that nothing was read.
  if (size <= 0 || source->offset >= source->size) return 0;
  // A request that crosses the end is cut short; libtiff sees the smaller count and decides
  // whether that is an error.
  const tmsize_t count = std::min<tmsize_t>(size, source->size - source->offset);
  std::memcpy(buffer, source->data + source->offset, static_cast<size_t>(count));
  source->offset += count;
  return count;
}

// Present because the open call takes a write callback; the file is opened with mode "r".
tmsize_t tiffWriteProc(thandle_t, void*, tmsize_t) {
  return 0;
}

// lseek's rules: from the start, the current position or the end; any position at or
// beyond 0 is allowed (reads past the end then give nothing).
toff_t tiffSeekProc(thandle_t handle, toff_t offset, int whence) {
  auto* source = static_cast<tImageSource*>(handle);
  // toff_t is unsigned, so a backward step arrives as a huge number and the cast restores its
  // sign. With SEEK_END on 100 bytes, an offset of 2^64 - 8 becomes -8 and the target is 92.
  const long long delta = static_cast<long long>(offset);
  long long target = -1;
  switch (whence) {
    case SEEK_SET:
      target = delta;
      break;
    case SEEK_CUR:
      target = source->offset + delta;
      break;
    case SEEK_END:
      target = source->size + delta;
      break;
    default:
      break;
  }
  // Also catches an unknown whence, which leaves the target at -1. The position does not move on
  // failure.
  if (target < 0) return static_cast<toff_t>(-1);
  source->offset = static_cast<ssize_t>(std::min<long long>(target, static_cast<long long>(SSIZE_MAX)));
  return static_cast<toff_t>(source->offset);
}

toff_t tiffSizeProc(thandle_t handle) {
  return static_cast<toff_t>(static_cast<tImageSource*>(handle)->size);
}
// Nothing to close: the source is a local of initWithTiffData and its bytes belong to the caller.
int tiffCloseProc(thandle_t) {
  return 0;
}
// Zero means the data cannot be mapped, so libtiff uses the read and seek callbacks instead.
int tiffMapProc(thandle_t, void**, toff_t*) {
  return 0;
}
void tiffUnmapProc(thandle_t, void*, toff_t) {}

// The nonzero result marks the message as handled, which keeps libtiff from passing it on to its
// global handler. Text longer than the buffer is cut.
int tiffErrorHandler(TIFF*, void*, const char* module, const char* format, va_list args) {
  char message[512];
  vsnprintf(message, sizeof(message), format, args);
  gx::log("Image: TIFF error (%s): %s", module ? module : "", message);
  return 1;
}

// Silences the warning and, by the nonzero result, keeps it from the global handler too.
int tiffWarningHandler(TIFF*, void*, const char*, const char*, va_list) {
  return 1;
}

// ---------------------------------------------------------------------------------------
// Detection
// ---------------------------------------------------------------------------------------

bool startsWith(const unsigned char* data, ssize_t dataLen, ssize_t offset, const char* text,
                size_t textLen) {
  // The length test stands first so that memcmp stays inside the data: four letters at offset 8
  // need at least 12 bytes.
  return dataLen >= offset + static_cast<ssize_t>(textLen) && std::memcmp(data + offset, text, textLen) == 0;
}

struct FormatTest {
  Image::Format format;
  bool (*test)(const unsigned char*, ssize_t);
};

// In order: the first test that matches decides.
const FormatTest FORMAT_TESTS[] = {
    {Image::Format::PNG, Image::isPng},   {Image::Format::JPG, Image::isJpg},
    {Image::Format::TIFF, Image::isTiff}, {Image::Format::WEBP, Image::isWebp},
    {Image::Format::PVR, Image::isPvr},   {Image::Format::ETC, Image::isEtc},
    {Image::Format::S3TC, Image::isS3TC}, {Image::Format::ATITC, Image::isATITC},
};

// The parameter is a copy, changed in place. The lambda takes unsigned char because tolower is
// undefined for negative values, which a plain char can hold for non-ASCII bytes.
std::string lowerCased(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Life cycle
// ---------------------------------------------------------------------------------------

Image::Image() = default;

Image::~Image() {
  releaseBuffers();
}

// Frees by ownership and resets the fields that describe it, so a second call does nothing. Width,
// height and formats are left alone; a decoder that succeeds sets them again.
void Image::releaseBuffers() {
  // When _unpack is set, _data is the same pointer as level 0's buffer, so freeing both would free
  // it twice. Otherwise the levels point into _data and must not be freed.
  if (_unpack) {
    for (int i = 0; i < _numberOfMipmaps; ++i) free(_mipmaps[i].address);
  } else {
    free(_data);
  }
  _data = nullptr;
  _dataLen = 0;
  _unpack = false;
  _numberOfMipmaps = 0;
  std::fill(std::begin(_mipmaps), std::end(_mipmaps), _MipmapInfo{});
}

// A refused size leaves the current pixels untouched, but once the check passes they are gone,
// even if malloc then fails. Width, height and format are left to the caller to set.
bool Image::allocatePixels(int width, int height, int bytesPerPixel) {
  size_t bytes = 0;
  if (!checkedImageBytes(width, height, bytesPerPixel, bytes)) {
    gx::log("Image: %dx%d pixels exceed the image limits", width, height);
    return false;
  }
  releaseBuffers();
  _data = static_cast<unsigned char*>(malloc(bytes));
  if (_data == nullptr) {
    gx::log("Image: cannot allocate %zu bytes", bytes);
    return false;
  }
  _dataLen = static_cast<ssize_t>(bytes);
  return true;
}

// The index must be below MIPMAP_MAX, and the size must fit an int. The memory starts zeroed.
// releaseBuffers frees it only once _unpack is set and _numberOfMipmaps counts this level, so a
// caller has to set both, also before giving up halfway.
unsigned char* Image::allocateLevel(int index, size_t bytes) {
  auto* level = static_cast<unsigned char*>(calloc(1, bytes));
  if (level == nullptr) return nullptr;
  _mipmaps[index].address = level;
  _mipmaps[index].len = static_cast<int>(bytes);
  return level;
}

void Image::setPVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied) {
  _PVRHaveAlphaPremultiplied = haveAlphaPremultiplied;
}

// ---------------------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------------------

bool Image::initWithImageFile(const std::string& path) {
  return initWithImageFileThreadSafe(FileUtils::getInstance()->fullPathForFilename(path));
}

bool Image::initWithImageFileThreadSafe(const std::string& fullpath) {
  // Stored before the read, so the path is kept even when the load fails.
  _filePath = fullpath;
  Data data = FileUtils::getInstance()->getDataFromFile(_filePath);
  if (data.isNull()) return false;
  return initWithImageData(data.getBytes(), data.getSize());
}

// Runs in three steps: unwrap, detect, decode. One layer of wrapping is removed; the result is not
// tested for a second wrapper.
bool Image::initWithImageData(const unsigned char* data, ssize_t dataLen) {
  if (data == nullptr || dataLen < 1) return false;

  // Unwrap a ".ccz" container or a gzip stream into a copy that this call owns.
  unsigned char* unpacked = nullptr;
  ssize_t unpackedLen = 0;
  // Remembered separately so that a wrapper that fails to inflate is an error, instead of its
  // packed bytes being handed to the format tests.
  const bool wrapped = ZipUtils::isCCZBuffer(data, dataLen) || ZipUtils::isGZipBuffer(data, dataLen);
  if (ZipUtils::isCCZBuffer(data, dataLen)) {
    // A masked container is unmasked in place, so it works on a copy of the caller's bytes.
    std::vector<unsigned char> container(data, data + dataLen);
    unpackedLen = ZipUtils::inflateCCZBuffer(container.data(), dataLen, &unpacked);
  } else if (ZipUtils::isGZipBuffer(data, dataLen)) {
    // Inflating only reads its input.
    unpackedLen = ZipUtils::inflateMemory(const_cast<unsigned char*>(data), dataLen, &unpacked);
  }
  if (wrapped) {
    // Inflating can leave a buffer even when the length is not usable, so it is freed here; free
    // accepts null as well.
    if (unpacked == nullptr || unpackedLen <= 0) {
      gx::log("Image: cannot unpack the compressed wrapper");
      free(unpacked);
      return false;
    }
    // From here the input may be the temporary buffer, which is freed before returning. Decoders
    // must therefore copy whatever the image keeps.
    data = unpacked;
    dataLen = unpackedLen;
  }

  using Decoder = bool (Image::*)(const unsigned char*, ssize_t);
  struct FormatDecoder {
    Format format;
    Decoder decode;
  };
  static const FormatDecoder DECODERS[] = {
      {Format::JPG, &Image::initWithJpgData},   {Format::PNG, &Image::initWithPngData},
      {Format::TIFF, &Image::initWithTiffData}, {Format::WEBP, &Image::initWithWebpData},
      {Format::PVR, &Image::initWithPVRData},   {Format::ETC, &Image::initWithETCData},
      {Format::S3TC, &Image::initWithS3TCData}, {Format::ATITC, &Image::initWithATITCData},
  };

  bool decoded = false;
  // Stored before decoding, so the detected type remains even when the decoder fails.
  _fileType = detectFormat(data, dataLen);
  const auto found = std::find_if(std::begin(DECODERS), std::end(DECODERS),
                                  [this](const FormatDecoder& entry) { return entry.format == _fileType; });
  // A matched signature is final: if its decoder fails, the bytes are not tried as TGA.
  if (found != std::end(DECODERS)) {
    decoded = (this->*(found->decode))(data, dataLen);
  } else {
    // No signature: TGA is the only format left.
    tImageTGA* tga = tgaLoadBuffer(data, dataLen);
    // There is no signature to test, so the reader's status decides whether this is a TGA.
    // initWithTGAData takes the pixel buffer out of the struct on success, which is why destroying
    // the struct afterwards does not free the image's pixels.
    if (tga != nullptr && tga->status == TGA_OK) {
      decoded = initWithTGAData(tga);
    } else {
      gx::log("Image: unknown image format");
    }
    tgaDestroy(tga);
  }
  free(unpacked);
  return decoded;
}

// ---------------------------------------------------------------------------------------
// Detection
// ---------------------------------------------------------------------------------------

Image::Format Image::detectFormat(const unsigned char* data, ssize_t dataLen) {
  // The null check for all the tests is made here; they read the data directly and check only its
  // length.
  if (data == nullptr) return Format::UNKNOWN;
  for (const FormatTest& entry : FORMAT_TESTS) {
    if (entry.test(data, dataLen)) return entry.format;
  }
  return Format::UNKNOWN;
}

bool Image::isPng(const unsigned char* data, ssize_t dataLen) {
  static const unsigned char PNG_SIGNATURE[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a};
  // Asks for more than the 8 signature bytes, so a bare signature does not count as a PNG.
  return dataLen > 8 && std::memcmp(data, PNG_SIGNATURE, sizeof(PNG_SIGNATURE)) == 0;
}

bool Image::isJpg(const unsigned char* data, ssize_t dataLen) {
  return dataLen > 4 && data[0] == 0xFF && data[1] == 0xD8;
}

bool Image::isTiff(const unsigned char* data, ssize_t dataLen) {
  // The byte order mark is followed by the number 42 written in that order, hence the two mirrored
  // patterns.
  return dataLen > 4 && (std::memcmp(data, "II\x2A\x00", 4) == 0 || std::memcmp(data, "MM\x00\x2A", 4) == 0);
}

bool Image::isWebp(const unsigned char* data, ssize_t dataLen) {
  // Bytes 4 to 7 hold the RIFF chunk size, which varies, so they are skipped.
  return dataLen > 12 && startsWith(data, dataLen, 0, "RIFF", 4) && startsWith(data, dataLen, 8, "WEBP", 4);
}

bool Image::isPvr(const unsigned char* data, ssize_t dataLen) {
  // This minimum also covers both comparisons below: the tag at offset 44 ends at byte 48, and the
  // other reads the first four bytes.
  if (dataLen < 52) return false;
  return startsWith(data, dataLen, 44, "PVR!", 4) || std::memcmp(data, "PVR\x03", 4) == 0;
}

bool Image::isEtc(const unsigned char* data, ssize_t dataLen) {
  // The length has to be tested first, because the header check is not told how many bytes there
  // are.
  return dataLen >= 16 && etc1_pkm_is_valid(data);
}

bool Image::isS3TC(const unsigned char* data, ssize_t dataLen) {
  return startsWith(data, dataLen, 0, "DDS", 3);
}

bool Image::isATITC(const unsigned char* data, ssize_t dataLen) {
  // The letters follow one non-text byte in the KTX identifier, so at least 4 bytes are needed.
  return startsWith(data, dataLen, 1, "KTX", 3);
}

// ---------------------------------------------------------------------------------------
// Library decoders
// ---------------------------------------------------------------------------------------

bool Image::initWithPngData(const unsigned char* data, ssize_t dataLen) {
  if (dataLen < 8 || png_sig_cmp(data, 0, 8) != 0) return false;
  PngResult result;
  if (!decodePng(data, dataLen, &result)) return false;
  struct ColourTypeFormat {
    int colorType;
    PixelFormat format;
  };
  // No palette entry is needed, because decodePng has already turned palettes into RGB or RGBA.
  static const ColourTypeFormat FORMATS[] = {
      {PNG_COLOR_TYPE_GRAY, PixelFormat::I8},
      {PNG_COLOR_TYPE_GRAY_ALPHA, PixelFormat::AI88},
      {PNG_COLOR_TYPE_RGB, PixelFormat::RGB888},
      {PNG_COLOR_TYPE_RGB_ALPHA, PixelFormat::RGBA8888},
  };
  const auto found = std::find_if(std::begin(FORMATS), std::end(FORMATS), [&](const ColourTypeFormat& entry) {
    return entry.colorType == result.colorType;
  });
  if (found == std::end(FORMATS)) {
    // The image has not taken the buffer yet, so it must be freed here.
    free(result.pixels);
    return false;
  }
  // Comes after decoding succeeded, so a broken PNG leaves the previous pixels in place.
  releaseBuffers();
  _width = static_cast<int>(result.width);
  _height = static_cast<int>(result.height);
  _renderFormat = found->format;
  _data = result.pixels;
  _dataLen = static_cast<ssize_t>(result.length);
  // Needs the size, _data and _dataLen set above. Grey with alpha (AI88) stays straight and is
  // marked so.
  if (_renderFormat == PixelFormat::RGBA8888) {
    premultipliedAlpha();
  } else {
    _hasPremultipliedAlpha = false;
  }
  return true;
}

bool Image::initWithJpgData(const unsigned char* data, ssize_t dataLen) {
  JpegResult result;
  if (!decodeJpeg(data, dataLen, &result)) return false;
  // As with PNG, the old pixels are given up only once the new ones exist.
  releaseBuffers();
  _width = static_cast<int>(result.width);
  _height = static_cast<int>(result.height);
  _renderFormat = result.components == 1 ? PixelFormat::I8 : PixelFormat::RGB888;
  _hasPremultipliedAlpha = false;
  _data = result.pixels;
  _dataLen = static_cast<ssize_t>(result.length);
  return true;
}

bool Image::initWithTiffData(const unsigned char* data, ssize_t dataLen) {
  // The handle keeps a pointer to this local, so TIFFClose has to run before the function returns.
  tImageSource source{data, dataLen, 0};
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (options == nullptr) return false;
  TIFFOpenOptionsSetErrorHandlerExtR(options, tiffErrorHandler, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, tiffWarningHandler, nullptr);
  // Caps a single allocation inside libtiff, so that sizes claimed by a damaged file cannot
  // request more than an image may use.
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(MAX_IMAGE_BYTES));
  // The name is only a label for messages; the data comes through the callbacks. The options may
  // be freed right after opening because libtiff has copied them.
  TIFF* tif = TIFFClientOpenExt("file.tif", "r", &source, tiffReadProc, tiffWriteProc, tiffSeekProc,
                                tiffCloseProc, tiffSizeProc, tiffMapProc, tiffUnmapProc, options);
  TIFFOpenOptionsFree(options);
  if (tif == nullptr) return false;

  // Zero stands for a missing tag: the getter then leaves the variable alone and the size check
  // refuses it.
  uint32_t width = 0;
  uint32_t height = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  size_t bytes = 0;
  bool decoded = false;
  if (!checkedImageBytes(width, height, 4, bytes)) {
    gx::log("Image: TIFF of %ux%u pixels is outside the image limits", width, height);
  } else {
    // Decoding goes into a separate raster and is copied on success, so the old pixels survive a
    // failed read. For a moment both buffers exist: 4096 x 4096 pixels take 64 MiB twice. The last
    // argument of the read, 0, lets libtiff carry on past errors in parts of the picture.
    auto* raster = static_cast<uint32_t*>(_TIFFmalloc(static_cast<tmsize_t>(bytes)));
    if (raster != nullptr) {
      // The raster's words are R, G, B, A bytes in memory order, colours premultiplied.
      if (TIFFReadRGBAImageOriented(tif, width, height, raster, ORIENTATION_TOPLEFT, 0) &&
          allocatePixels(static_cast<int>(width), static_cast<int>(height), 4)) {
        std::memcpy(_data, raster, bytes);
        _width = static_cast<int>(width);
        _height = static_cast<int>(height);
        _renderFormat = PixelFormat::RGBA8888;
        _hasPremultipliedAlpha = true;
        decoded = true;
      } else {
        gx::log("Image: cannot read the TIFF raster");
      }
      _TIFFfree(raster);
    }
  }
  TIFFClose(tif);
  return decoded;
}

bool Image::initWithWebpData(const unsigned char* data, ssize_t dataLen) {
  WebPDecoderConfig config;
  if (WebPInitDecoderConfig(&config) == 0) return false;
  // Only the header is read here, because the size must be known before the output buffer can be
  // allocated.
  if (WebPGetFeatures(data, static_cast<size_t>(dataLen), &config.input) != VP8_STATUS_OK) return false;
  if (config.input.width == 0 || config.input.height == 0) return false;
  // Unlike the PNG and JPEG paths this drops the old pixels before decoding, so a later failure
  // leaves the image without any.
  if (!allocatePixels(config.input.width, config.input.height, 4)) return false;
  _width = config.input.width;
  _height = config.input.height;
  _renderFormat = PixelFormat::RGBA8888;
  // MODE_RGBA delivers straight alpha, and the pixels are left that way.
  _hasPremultipliedAlpha = false;
  config.output.colorspace = MODE_RGBA;
  config.output.u.RGBA.rgba = _data;
  config.output.u.RGBA.stride = _width * 4;
  config.output.u.RGBA.size = static_cast<size_t>(_dataLen);
  // Makes the library write straight into _data and leaves ownership with the image, so no output
  // buffer of its own has to be freed. Stride and size must match the allocation: 100 x 50 pixels
  // give 400 and 20000 bytes.
  config.output.is_external_memory = 1;
  if (WebPDecode(data, static_cast<size_t>(dataLen), &config) != VP8_STATUS_OK) {
    gx::log("Image: cannot decode the WebP data");
    // Discards the partly written pixels.
    releaseBuffers();
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------
// TGA and raw pixels
// ---------------------------------------------------------------------------------------

bool Image::initWithTGAData(tImageTGA* tgaData) {
  struct DepthFormat {
    bool rgbTypes;  // types 2 and 10, else type 3
    int depth;
    PixelFormat format;
  };
  static const DepthFormat FORMATS[] = {
      {true, 32, PixelFormat::RGBA8888},
      {true, 24, PixelFormat::RGB888},
      {true, 16, PixelFormat::RGB5A1},
      {false, 8, PixelFormat::I8},
  };
  const bool rgbType = tgaData->type == 2 || tgaData->type == 10;
  const auto found = std::find_if(std::begin(FORMATS), std::end(FORMATS), [&](const DepthFormat& entry) {
    // The last condition is needed because rgbType is false for every type other than 2 and 10:
    // without it a type 1 file with 8 bits a pixel would match the grey entry.
    return entry.rgbTypes == rgbType && entry.depth == tgaData->pixelDepth && (rgbType || tgaData->type == 3);
  });
  if (found == std::end(FORMATS)) {
    gx::log("Image: TGA of type %d with %d bits a pixel is not supported", tgaData->type,
            tgaData->pixelDepth);
    return false;
  }
  releaseBuffers();
  _renderFormat = found->format;
  _width = tgaData->width;
  _height = tgaData->height;
  _data = tgaData->imageData;
  tgaData->imageData = nullptr;  // the image owns the pixels now
  // Multiplies before dividing: 10 x 10 pixels of 16 bits are 1600 bits, so 200 bytes.
  _dataLen = static_cast<ssize_t>(_width) * _height * tgaData->pixelDepth / 8;
  // Detection left this at UNKNOWN, since TGA has no test in the table.
  _fileType = Format::TGA;
  _hasPremultipliedAlpha = false;
  return true;
}

bool Image::initWithRawData(const unsigned char* data, ssize_t dataLen, int width, int height,
                            int /*bitsPerComponent*/, bool preMulti) {
  if (data == nullptr || width <= 0 || height <= 0) return false;
  size_t bytes = 0;
  // Extra bytes are accepted and ignored; 2 x 2 pixels need at least 16.
  if (!checkedImageBytes(width, height, 4, bytes) || dataLen < static_cast<ssize_t>(bytes)) {
    gx::log("Image: raw data of %zd bytes does not cover %dx%d RGBA pixels", dataLen, width, height);
    return false;
  }
  // Frees the current buffer, so `data` must not point into this same image.
  if (!allocatePixels(width, height, 4)) return false;
  _width = width;
  _height = height;
  _hasPremultipliedAlpha = preMulti;
  _renderFormat = PixelFormat::RGBA8888;
  std::memcpy(_data, data, bytes);
  return true;
}

// Expects straight RGBA8888 pixels and does not check for it; a second call would darken the
// colours again.
void Image::premultipliedAlpha() {
  const size_t pixels = static_cast<size_t>(_width) * static_cast<size_t>(_height);
  // Also stops at the end of the buffer, so a buffer shorter than width x height is not overrun.
  for (size_t i = 0; i < pixels && (i + 1) * 4 <= static_cast<size_t>(_dataLen); ++i) {
    unsigned char* p = _data + i * 4;
    // Adding 1 makes the shift by 8 exact at both ends: alpha 255 keeps the colour and alpha 0
    // gives 0. In between it rounds down: colour 200 with alpha 128 gives 200 x 129 >> 8 = 100.
    const unsigned alpha = p[3] + 1u;
    p[0] = static_cast<unsigned char>((p[0] * alpha) >> 8);
    p[1] = static_cast<unsigned char>((p[1] * alpha) >> 8);
    p[2] = static_cast<unsigned char>((p[2] * alpha) >> 8);
  }
  _hasPremultipliedAlpha = true;
}

// ---------------------------------------------------------------------------------------
// Format facts
// ---------------------------------------------------------------------------------------

int Image::getBitPerPixel() const {
  return static_cast<int>(getBitsPerPixelForFormat(_renderFormat));
}

bool Image::hasAlpha() const {
  const auto& table = getPixelFormatInfoMap();
  const auto found = table.find(_renderFormat);
  // A format missing from the table counts as having no alpha. The save functions rely on this
  // answer for the distance between pixels.
  return found != table.end() && found->second.alpha;
}

bool Image::isCompressed() const {
  const auto& table = getPixelFormatInfoMap();
  const auto found = table.find(_renderFormat);
  return found != table.end() && found->second.compressed;
}

// ---------------------------------------------------------------------------------------
// Saving
// ---------------------------------------------------------------------------------------

bool Image::saveToFile(const std::string& filename, bool isToRGB) {
  // The save functions read 3 or 4 bytes a pixel from one buffer, so other layouts and images with
  // separate level buffers are turned away here.
  const bool savable = (_renderFormat == PixelFormat::RGBA8888 || _renderFormat == PixelFormat::RGB888) &&
                       !_unpack && _data != nullptr && _width > 0 && _height > 0;
  if (!savable) {
    gx::log("Image: only RGBA8888 and RGB888 images can be saved (%s)", filename.c_str());
    return false;
  }
  // The text may stand anywhere in the name, so "a.png.bak" is written as PNG too. The JPEG branch
  // has no use for isToRGB.
  if (lowerCased(filename).find(".png") != std::string::npos) return saveImageToPNG(filename, isToRGB);
  return saveImageToJPG(filename);
}

namespace {

// RGB bytes of the image's pixels (alpha dropped when there is one).
std::vector<unsigned char> rgbPixels(const unsigned char* data, size_t pixels, bool hasAlpha) {
  std::vector<unsigned char> rgb(pixels * 3);
  // Both layouts begin with red, green and blue, so copying three bytes at the right stride is
  // enough.
  const size_t stride = hasAlpha ? 4 : 3;
  for (size_t i = 0; i < pixels; ++i) std::memcpy(&rgb[i * 3], data + i * stride, 3);
  return rgb;
}

}  // namespace

bool Image::saveImageToPNG(const std::string& filePath, bool isToRGB) {
  const size_t pixels = static_cast<size_t>(_width) * static_cast<size_t>(_height);
  if (hasAlpha() && !isToRGB) {
    // Files hold straight alpha; premultiplied pixels are divided back.
    std::vector<unsigned char> rgba(_data, _data + pixels * 4);
    if (_hasPremultipliedAlpha) {
      for (size_t i = 0; i < pixels; ++i) {
        unsigned char* p = &rgba[i * 4];
        // Avoids a division by zero; a fully transparent pixel keeps the colour bytes it has.
        if (p[3] == 0) continue;
        // Adding half of alpha rounds to the nearest value: colour 100 with alpha 128 gives (25500
        // + 64) / 128 = 199, so an original 200 can come back one lower. The cap is for colours
        // above their alpha: 200 with alpha 100 would give 510, which does not fit a byte.
        for (int c = 0; c < 3; ++c)
          p[c] = static_cast<unsigned char>(std::min(255, (p[c] * 255 + p[3] / 2) / p[3]));
      }
    }
    return host::writePngFile(filePath, rgba.data(), _width, _height, true);
  }
  // Alpha is dropped without dividing it out, so premultiplied pixels are saved as they would look
  // over black.
  const std::vector<unsigned char> rgb = rgbPixels(_data, pixels, hasAlpha());
  return host::writePngFile(filePath, rgb.data(), _width, _height, false);
}

bool Image::saveImageToJPG(const std::string& filePath) {
  const size_t pixels = static_cast<size_t>(_width) * static_cast<size_t>(_height);
  // JPEG has no alpha channel, so it is dropped here too, and premultiplied colours stay darkened.
  const std::vector<unsigned char> rgb = rgbPixels(_data, pixels, hasAlpha());
  return host::writeJpegFile(filePath, rgb.data(), _width, _height, 100);
}

}  // namespace gx
