// gx::Image turns the bytes of an image file into pixels that a texture can upload. It
// unpacks a ".ccz" container or a gzip stream first, recognises the file type from its
// first bytes and decodes PNG, JPEG, TIFF and WebP through the image libraries, TGA with
// its own reader, and the GPU containers (PVR versions 2 and 3, PKM, DDS, KTX), whose
// compressed levels are kept as they are when the GL can take them and decoded in
// software otherwise. An image never calls GL: the texture loader decodes on its own
// thread and Texture2D uploads on the main thread. An image can also save itself as PNG
// or JPEG.
//
// Image files are outside data: every decoder checks the sizes it reads against the bytes
// it has and against MAX_IMAGE_DIMENSION / MAX_IMAGE_BYTES before it allocates, and fails
// with a logged message and false.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/Ref.h"
#include "platform/PixelFormat.h"

namespace gx {

// One mipmap level of an image: where its bytes start and how many there are.
struct _MipmapInfo {
  unsigned char* address = nullptr;  // into the image's buffer, or a level buffer of its own
  int len = 0;                       // bytes of this level
};

// The largest width or height a decoder accepts, and the largest buffer it allocates.
constexpr int MAX_IMAGE_DIMENSION = 16384;
constexpr size_t MAX_IMAGE_BYTES = size_t{256} * 1024 * 1024;
// The level table's size.
constexpr int MIPMAP_MAX = 16;

// width x height x bytesPerPixel into `bytes` when both sides are positive and within
// MAX_IMAGE_DIMENSION and the total within MAX_IMAGE_BYTES; false otherwise. The one size
// check of every decoder, the TGA reader's included.
bool checkedImageBytes(long long width, long long height, int bytesPerPixel, size_t& bytes);

class Image : public Ref {
 public:
  enum class Format { JPG, PNG, TIFF, WEBP, PVR, ETC, S3TC, ATITC, TGA, RAW_DATA, UNKNOWN };

  Image();
  ~Image() override;

  // Resolves the path through the file utilities, remembers it, reads and decodes.
  bool initWithImageFile(const std::string& path);
  // The same for a full path, without resolution: the loader thread's entry.
  bool initWithImageFileThreadSafe(const std::string& fullpath);
  // Decodes file bytes held in memory (a ".ccz" or gzip wrapper is unpacked first).
  bool initWithImageData(const unsigned char* data, ssize_t dataLen);
  // Copies width x height RGBA8888 pixels (8 bits a component); dataLen must cover them.
  bool initWithRawData(const unsigned char* data, ssize_t dataLen, int width, int height,
                       int bitsPerComponent, bool preMulti = false);

  unsigned char* getData() const { return _data; }
  ssize_t getDataLen() const { return _dataLen; }
  Format getFileType() const { return _fileType; }
  PixelFormat getRenderFormat() const { return _renderFormat; }
  int getWidth() const { return _width; }
  int getHeight() const { return _height; }
  int getNumberOfMipmaps() const { return _numberOfMipmaps; }
  const _MipmapInfo* getMipmaps() const { return _mipmaps; }
  bool hasPremultipliedAlpha() const { return _hasPremultipliedAlpha; }
  const std::string& getFilePath() const { return _filePath; }

  // From the pixel-format table of the render format.
  int getBitPerPixel() const;
  bool hasAlpha() const;
  bool isCompressed() const;

  // Writes a PNG when the lower-cased name contains ".png", a JPEG otherwise; isToRGB
  // drops the alpha. Only RGBA8888 and RGB888 images can be saved. The file is written to
  // a temporary beside it and renamed, and the result says whether that happened.
  bool saveToFile(const std::string& filename, bool isToRGB = true);

  // Whether PVR version 2 files (which cannot say) hold premultiplied colours; set once at
  // start, before any loading.
  static void setPVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied);

  // The file type named by the first bytes; UNKNOWN when none matches.
  static Format detectFormat(const unsigned char* data, ssize_t dataLen);
  static bool isPng(const unsigned char* data, ssize_t dataLen);
  static bool isJpg(const unsigned char* data, ssize_t dataLen);
  static bool isTiff(const unsigned char* data, ssize_t dataLen);
  static bool isWebp(const unsigned char* data, ssize_t dataLen);
  static bool isPvr(const unsigned char* data, ssize_t dataLen);
  static bool isEtc(const unsigned char* data, ssize_t dataLen);
  static bool isS3TC(const unsigned char* data, ssize_t dataLen);
  static bool isATITC(const unsigned char* data, ssize_t dataLen);

  // Multiplies red, green and blue of an RGBA8888 buffer by alpha ((c x (a + 1)) >> 8) and
  // marks the image premultiplied.
  void premultipliedAlpha();

 protected:
  bool initWithJpgData(const unsigned char* data, ssize_t dataLen);
  bool initWithPngData(const unsigned char* data, ssize_t dataLen);
  bool initWithTiffData(const unsigned char* data, ssize_t dataLen);
  bool initWithWebpData(const unsigned char* data, ssize_t dataLen);
  bool initWithTGAData(struct sImageTGA* tgaData);

  // The GPU containers (ImageCompressed.cpp).
  bool initWithPVRData(const unsigned char* data, ssize_t dataLen);
  bool initWithPVRv2Data(const unsigned char* data, ssize_t dataLen);
  bool initWithPVRv3Data(const unsigned char* data, ssize_t dataLen);
  bool initWithETCData(const unsigned char* data, ssize_t dataLen);
  bool initWithS3TCData(const unsigned char* data, ssize_t dataLen);
  bool initWithATITCData(const unsigned char* data, ssize_t dataLen);

  bool saveImageToPNG(const std::string& filePath, bool isToRGB);
  bool saveImageToJPG(const std::string& filePath);

 private:
  // Frees the pixel buffer or the level buffers, whichever the image owns, and empties
  // the level table.
  void releaseBuffers();
  // malloc's a buffer of width x height x bytesPerPixel after checking the size against
  // the limits; false (logged) when it is too large or cannot be had.
  bool allocatePixels(int width, int height, int bytesPerPixel);
  // Gives level `index` a level buffer of its own (unpacked images).
  unsigned char* allocateLevel(int index, size_t bytes);
  // Decodes a chain of block-compressed levels (DDS, KTX) into RGBA8888 levels that the
  // image then owns; false (logged) when the data cannot hold them.
  // Copies a PVR's level data into the image's own buffer (returned; null when it cannot be
  // had) and records its size and GL format.
  unsigned char* takePVRPayload(const unsigned char* payload, size_t length, int width, int height,
                                PixelFormat renderFormat);
  // Frees the packed payload once every level was decoded into a buffer of its own.
  void dropPVRPayloadIfUnpacked(unsigned char* payload);
  struct BlockLevels;
  bool initWithBlockLevels(const unsigned char* data, ssize_t dataLen, const BlockLevels& levels);
  // Decodes every level into one RGBA8888 buffer (malloc'd), levels back to back.
  static bool decodeBlockLevels(const unsigned char* data, size_t dataLen, const BlockLevels& levels,
                                unsigned char** outData, size_t* outLen, _MipmapInfo* mipmaps,
                                int* mipmapCount);

  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  // Decoded pixels (malloc'ed, owned unless _unpack); for GPU-compressed files, the
  // compressed bytes of all levels.
  unsigned char* _data = nullptr;
  // Bytes in _data.
  ssize_t _dataLen = 0;
  int _width = 0;
  int _height = 0;
  // True when a software decoder gave every level a buffer of its own (malloc'ed, owned);
  // _data is then level 0's buffer.
  bool _unpack = false;
  // The file type the bytes were detected as.
  Format _fileType = Format::UNKNOWN;
  // The layout of the bytes.
  PixelFormat _renderFormat = PixelFormat::NONE;
  // Levels: point into _data, or own their buffers when _unpack.
  _MipmapInfo _mipmaps[MIPMAP_MAX];
  int _numberOfMipmaps = 0;
  // Whether red, green and blue are already multiplied by alpha.
  bool _hasPremultipliedAlpha = true;
  // The path of the last file load.
  std::string _filePath;
};

}  // namespace gx
