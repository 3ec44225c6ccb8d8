// The GPU-texture containers of gx::Image: PVR versions 2 and 3, PKM (ETC1), DDS (S3TC)
// and KTX (ATC). Each reads its header through a bounds-checked reader, picks the pixel
// format the GL will receive and records one _MipmapInfo per level, cut to the 16 entries
// of the level table and to the bytes the file really holds.
//
// ETC1, S3TC and ATC have no entry in the texture's pixel-format table, so their levels are
// always decoded in software into plain pixels, whatever extensions the GL advertises.
// PVRTC stays compressed only when the GL takes it.
#include "platform/Image.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/ByteReader.h"
#include "base/Console.h"
#include "base/Utils.h"
#include "platform/TextureDecoders.h"
#include "base/Configuration.h"

namespace gx {

// Version 2 files take their premultiplied state from this global, while version 3 files carry it
// as a flag bit in their own header.
extern bool _PVRHaveAlphaPremultiplied;

namespace {

// ---------------------------------------------------------------------------------------
// GPU capabilities: the copy any thread may read (the texture loader decodes off the main
// thread, which owns the configuration)
// ---------------------------------------------------------------------------------------

bool supportsPVRTC() {
  return Configuration::decodingCapabilities().pvrtc;
}
bool supportsNPOT() {
  return Configuration::decodingCapabilities().npot;
}
bool supportsBGRA8888() {
  return Configuration::decodingCapabilities().bgra8888;
}

// The format the GL receives: PVRTC is decoded to RGBA8888 when the GL lacks it, and ETC1
// is always decoded to RGB888.
PixelFormat getDevicePixelFormat(PixelFormat format) {
  switch (format) {
    case PixelFormat::PVRTC4:
    case PixelFormat::PVRTC4A:
    case PixelFormat::PVRTC2:
    case PixelFormat::PVRTC2A:
      return supportsPVRTC() ? format : PixelFormat::RGBA8888;
    // The mapping has to come before the table lookup in pvrDeviceFormat: ETC itself has no row
    // there and would be refused with 0 bits, while RGB888 is found with 24.
    case PixelFormat::ETC:
      return PixelFormat::RGB888;
    default:
      return format;
  }
}

// Bits per pixel of a format that the texture table lists; 0 when it does not.
int tableBitsPerPixel(PixelFormat format) {
  // No row of the table has 0 bits per pixel, so 0 can stand for "not listed".
  const auto& table = getPixelFormatInfoMap();
  const auto found = table.find(format);
  return found == table.end() ? 0 : found->second.bpp;
}

bool isPowerOfTwo(int value) {
  return value > 0 && ccNextPOT(value) == value;
}

// ---------------------------------------------------------------------------------------
// PVR tables
// ---------------------------------------------------------------------------------------

constexpr size_t PVR_HEADER_SIZE = 52;

enum PVR2Code : uint32_t {
  PVR2_RGBA4444 = 0x10,
  PVR2_RGB5A1 = 0x11,
  PVR2_RGBA8888 = 0x12,
  PVR2_RGB565 = 0x13,
  PVR2_RGB555 = 0x14,
  PVR2_RGB888 = 0x15,
  PVR2_I8 = 0x16,
  PVR2_AI88 = 0x17,
  PVR2_PVRTC2BPP_RGBA = 0x18,
  PVR2_PVRTC4BPP_RGBA = 0x19,
  PVR2_BGRA8888 = 0x1A,
  PVR2_A8 = 0x1B,
};

struct PVR2FormatEntry {
  uint32_t code;
  PixelFormat format;
};
// Both PVRTC codes map to the alpha variants, so an opaque version 2 texture is also handled as
// one with alpha.
const PVR2FormatEntry PVR2_FORMATS[] = {
    {PVR2_RGBA4444, PixelFormat::RGBA4444},
    {PVR2_RGB5A1, PixelFormat::RGB5A1},
    {PVR2_RGBA8888, PixelFormat::RGBA8888},
    {PVR2_RGB565, PixelFormat::RGB565},
    {PVR2_RGB888, PixelFormat::RGB888},
    {PVR2_I8, PixelFormat::I8},
    {PVR2_AI88, PixelFormat::AI88},
    {PVR2_PVRTC2BPP_RGBA, PixelFormat::PVRTC2A},
    {PVR2_PVRTC4BPP_RGBA, PixelFormat::PVRTC4A},
    {PVR2_BGRA8888, PixelFormat::BGRA8888},
    {PVR2_A8, PixelFormat::A8},
};

// PVR3 plain formats: channel letters in the low word, bit counts in the high word.
constexpr uint64_t pvr3Plain(uint32_t channels, uint32_t bits) {
  // The bit counts are widened to 64 bits first, because shifting a 32-bit value by 32 is
  // undefined. For RGB565, bits 0x00050605 and channels 0x00626772 give 0x0005060500626772. Read
  // from the lowest byte, the letters are r, g, b and the counts 5, 6, 5.
  return (uint64_t{bits} << 32) | channels;
}
// The compressed codes are small numbers with an empty high word. They cannot collide with a plain
// format, whose bit counts make the high word non-zero.
constexpr uint64_t PVR3_PVRTC2_RGB = 0;
constexpr uint64_t PVR3_PVRTC2_RGBA = 1;
constexpr uint64_t PVR3_PVRTC4_RGB = 2;
constexpr uint64_t PVR3_PVRTC4_RGBA = 3;
constexpr uint64_t PVR3_ETC1 = 6;
constexpr uint64_t PVR3_BGRA8888 = pvr3Plain(0x61726762, 0x08080808);

struct PVR3FormatEntry {
  uint64_t code;
  PixelFormat format;
};
// Channel order and bit counts both have to match: RGBA8888 and BGRA8888 share their counts and
// differ only in the order of the letters.
const PVR3FormatEntry PVR3_FORMATS[] = {
    {PVR3_BGRA8888, PixelFormat::BGRA8888},
    {pvr3Plain(0x61626772, 0x08080808), PixelFormat::RGBA8888},
    {pvr3Plain(0x61626772, 0x04040404), PixelFormat::RGBA4444},
    {pvr3Plain(0x61626772, 0x01050505), PixelFormat::RGB5A1},
    {pvr3Plain(0x00626772, 0x00050605), PixelFormat::RGB565},
    {pvr3Plain(0x00626772, 0x00080808), PixelFormat::RGB888},
    {pvr3Plain(0x00000061, 0x00000008), PixelFormat::A8},
    {pvr3Plain(0x0000006C, 0x00000008), PixelFormat::I8},
    {pvr3Plain(0x0000616C, 0x00000808), PixelFormat::AI88},
    {PVR3_PVRTC2_RGB, PixelFormat::PVRTC2},
    {PVR3_PVRTC2_RGBA, PixelFormat::PVRTC2A},
    {PVR3_PVRTC4_RGB, PixelFormat::PVRTC4},
    {PVR3_PVRTC4_RGBA, PixelFormat::PVRTC4A},
    {PVR3_ETC1, PixelFormat::ETC},
};

template <typename Table, typename Code>
auto findFormat(const Table& table, Code code) -> decltype(&table[0]) {
  // Taking the table by reference keeps its array type, so std::begin and std::end know its
  // length. The result points into that constant table and needs no release; nullptr means the
  // code has no row.
  const auto found =
      std::find_if(std::begin(table), std::end(table), [code](const auto& e) { return e.code == code; });
  return found == std::end(table) ? nullptr : &*found;
}

// How one PVR level is laid out: its block size in pixels and the block grid.
struct LevelLayout {
  // The 1x1 defaults describe plain pixels, where a block is one pixel. Only the bit count must
  // then be filled in, so 16 bits give 2 bytes per block.
  int blockWidth = 1;
  int blockHeight = 1;
  int bitsPerPixel = 0;
};

// The level's size in the file: at least 2 blocks each way, cut to what remains.
size_t pvrLevelSize(const LevelLayout& layout, int width, int height, size_t remaining) {
  // An 8x8 level of 2-bit PVRTC has 8x4 blocks of 8 bytes. The width gives 8 / 8 = 1 block, raised
  // to 2, and the height 8 / 4 = 2, so the level takes 2 * 2 * 8 = 32 bytes.
  const size_t blocksWide = static_cast<size_t>(std::max(2, width / layout.blockWidth));
  const size_t blocksHigh = static_cast<size_t>(std::max(2, height / layout.blockHeight));
  const size_t blockBytes =
      static_cast<size_t>(layout.blockWidth * layout.blockHeight * layout.bitsPerPixel / 8);
  // A truncated file yields a smaller size here instead of an error, so the callers still have to
  // compare it with what the level needs.
  return std::min(blocksWide * blocksHigh * blockBytes, remaining);
}

// Whether a block-compressed file's size and level count are ones the decoder takes; logs
// with the container's name otherwise.
bool blockLevelsSupported(const char* container, uint32_t width, uint32_t height, uint32_t mipmapCount) {
  // The sizes are compared while still unsigned, before the callers cast them to int. The level
  // limit matters because the count later indexes an array of MIPMAP_MAX entries.
  if (width == 0 || height == 0 || width > MAX_IMAGE_DIMENSION || height > MAX_IMAGE_DIMENSION ||
      mipmapCount > MIPMAP_MAX) {
    gx::log("Image: %s of %ux%u pixels and %u levels is not supported", container, width, height,
            mipmapCount);
    return false;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// PVR
// ---------------------------------------------------------------------------------------

bool Image::initWithPVRData(const unsigned char* data, ssize_t dataLen) {
  // The version 2 reader rejects a version 3 file by its tag before it changes any member, so
  // trying it first leaves nothing behind for the second reader.
  return initWithPVRv2Data(data, dataLen) || initWithPVRv3Data(data, dataLen);
}

// The GL format a PVR of `format` uploads as, and its bits per pixel; false (logged where
// the reason is the GL's) when this GL cannot take it.
static bool pvrDeviceFormat(PixelFormat format, bool bgra, PixelFormat* deviceFormat, int* deviceBpp) {
  if (bgra && !supportsBGRA8888()) {
    gx::log("Image: this GL takes no BGRA8888 textures");
    return false;
  }
  *deviceFormat = getDevicePixelFormat(format);
  *deviceBpp = tableBitsPerPixel(*deviceFormat);
  // The bit count belongs to the format after decoding, not to the one in the file: PVRTC that has
  // to be unpacked reports 32 here, not 2 or 4.
  return *deviceBpp != 0;
}

// Copies the payload into memory the image owns, since the level table will point into it after
// the caller's data is gone. The level walks count on from _numberOfMipmaps without resetting it,
// so they depend on the releaseBuffers call made here.
unsigned char* Image::takePVRPayload(const unsigned char* payload, size_t length, int width, int height,
                                     PixelFormat renderFormat) {
  releaseBuffers();
  _width = width;
  _height = height;
  _renderFormat = renderFormat;
  // malloc(0) may return null, which would look like running out of memory, so at least one byte
  // is requested.
  _data = static_cast<unsigned char*>(malloc(std::max<size_t>(length, 1)));
  if (_data == nullptr) return nullptr;
  std::memcpy(_data, payload, length);
  _dataLen = static_cast<ssize_t>(length);
  return _data;
}

// Must run after the last level has been read, because decoding takes its input from the payload.
// When nothing was unpacked, the level entries point into the payload and it has to stay.
void Image::dropPVRPayloadIfUnpacked(unsigned char* payload) {
  if (!_unpack) return;
  // Every level was decoded into a buffer of its own: the packed payload is no longer needed.
  free(payload);
  // _data now equals the address of level 0, so the two must not be freed separately.
  _data = _mipmaps[0].address;
  _dataLen = _mipmaps[0].len;
}

bool Image::initWithPVRv2Data(const unsigned char* data, ssize_t dataLen) {
  // This also rejects negative lengths, and it keeps the later subtraction of PVR_HEADER_SIZE from
  // wrapping around.
  if (dataLen < static_cast<ssize_t>(PVR_HEADER_SIZE)) return false;
  ByteReader header(data, static_cast<size_t>(std::max<ssize_t>(dataLen, 0)));
  header.skip(4);
  // Height is stored before width in both PVR versions.
  const uint32_t height = header.readU32LE();
  const uint32_t width = header.readU32LE();
  header.skip(4);
  const uint32_t flags = header.readU32LE();
  const uint32_t declaredLength = header.readU32LE();
  header.seek(44);
  const unsigned char* tag = header.take(4);
  // The reader's state is tested first, so the tag is compared only when its four bytes were
  // really there.
  if (!header.ok() || std::memcmp(tag, "PVR!", 4) != 0) return false;

  _hasPremultipliedAlpha = _PVRHaveAlphaPremultiplied;
  if (width == 0 || height == 0 || width > MAX_IMAGE_DIMENSION || height > MAX_IMAGE_DIMENSION) {
    gx::log("Image: PVR of %ux%u pixels is outside the image limits", width, height);
    return false;
  }
  if (!supportsNPOT() &&
      (!isPowerOfTwo(static_cast<int>(width)) || !isPowerOfTwo(static_cast<int>(height)))) {
    gx::log("Image: this GL takes no PVR of %ux%u pixels (not powers of two)", width, height);
    return false;
  }
  // The format code is the low byte of the flags; the remaining bits are not looked at.
  const uint32_t code = flags & 0xFF;
  const PVR2FormatEntry* entry = findFormat(PVR2_FORMATS, code);
  if (entry == nullptr) {
    gx::log("Image: PVR pixel format 0x%02x is not supported", code);
    return false;
  }
  PixelFormat deviceFormat = PixelFormat::NONE;
  int deviceBpp = 0;
  if (!pvrDeviceFormat(entry->format, code == PVR2_BGRA8888, &deviceFormat, &deviceBpp)) return false;

  // The level walk ends at the declared length, but never past the bytes that are there.
  const size_t available = static_cast<size_t>(dataLen) - PVR_HEADER_SIZE;
  // With 5000 bytes declared and 4096 present, the walk stops at 4096. Bytes beyond the declared
  // length are copied with the payload but never become levels.
  const size_t dataLength = std::min<size_t>(declaredLength, available);
  const bool pvrtc = code == PVR2_PVRTC2BPP_RGBA || code == PVR2_PVRTC4BPP_RGBA;
  const bool twoBit = code == PVR2_PVRTC2BPP_RGBA;
  const bool decode = pvrtc && !supportsPVRTC();

  unsigned char* const compressed = takePVRPayload(data + PVR_HEADER_SIZE, available, static_cast<int>(width),
                                                   static_cast<int>(height), deviceFormat);
  if (compressed == nullptr) return false;

  LevelLayout layout;
  layout.bitsPerPixel = deviceBpp;
  // Replaces the device bit count, which is 32 when the level will be decoded, with the block
  // shape and bits of the data in the file.
  if (pvrtc) layout = {twoBit ? 8 : 4, 4, twoBit ? 2 : 4};
  int levelWidth = _width;
  int levelHeight = _height;
  size_t offset = 0;
  bool ok = true;
  // No level count is read from this header: the levels follow from the bytes. A 64x64 RGBA4444
  // texture declaring 10240 bytes gives 8192 for level 0 and 2048 for the 32x32 level, which ends
  // the walk with two levels.
  while (offset < dataLength && _numberOfMipmaps < MIPMAP_MAX) {
    const size_t levelSize = pvrLevelSize(layout, levelWidth, levelHeight, dataLength - offset);
    if (decode) {
      _unpack = true;
      size_t pixelBytes = static_cast<size_t>(levelWidth) * levelHeight * 4;
      // levelSize is already cut to the bytes left, so a truncated level is refused before the
      // decoder could read past the payload. A failed allocation takes the same way out.
      unsigned char* level = levelSize >= pvrtcDataSize(levelWidth, levelHeight, twoBit)
                                 ? allocateLevel(_numberOfMipmaps, pixelBytes)
                                 : nullptr;
      if (level == nullptr) {
        gx::log("Image: PVR level %d is short of data", _numberOfMipmaps);
        ok = false;
        break;
      }
      PVRTDecompressPVRTC(compressed + offset, levelWidth, levelHeight, level, twoBit);
    } else {
      // For plain pixels the need is the true pixel count, not the two-block minimum. A last 1x1
      // RGBA8888 level therefore passes with 4 bytes left, although pvrLevelSize asks for 16
      // before cutting.
      const size_t needed = pvrtc ? levelSize : static_cast<size_t>(levelWidth) * levelHeight * deviceBpp / 8;
      if (levelSize < needed) {
        gx::log("Image: PVR level %d is short of data", _numberOfMipmaps);
        ok = false;
        break;
      }
      // The entry borrows from the payload and owns nothing itself.
      _mipmaps[_numberOfMipmaps] = {compressed + offset, static_cast<int>(levelSize)};
    }
    ++_numberOfMipmaps;
    offset += levelSize;
    // Halving rounds down and stops at 1, so a width of 5 continues as 2, 1, 1.
    levelWidth = std::max(levelWidth >> 1, 1);
    levelHeight = std::max(levelHeight >> 1, 1);
  }
  // Also reached after a failed level, so that the packed payload is released on that path too.
  dropPVRPayloadIfUnpacked(compressed);
  // A declared length of 0 leaves the loop without any level, and that counts as failure.
  return ok && _numberOfMipmaps > 0;
}

bool Image::initWithPVRv3Data(const unsigned char* data, ssize_t dataLen) {
  // A negative length becomes an empty reader, whose first read then fails.
  ByteReader header(data, static_cast<size_t>(std::max<ssize_t>(dataLen, 0)));
  const unsigned char* version = header.take(4);
  if (!header.ok() || std::memcmp(version, "PVR\x03", 4) != 0) return false;
  const uint32_t flags = header.readU32LE();
  const uint64_t pixelFormat = header.readU64LE();
  header.skip(8);  // colour space, channel type
  const uint32_t height = header.readU32LE();
  const uint32_t width = header.readU32LE();
  header.skip(12);  // depth, surfaces, faces
  const uint32_t mipmapCount = header.readU32LE();
  const uint32_t metadataLength = header.readU32LE();
  // One test covers all the header reads since the version, so none of the values is used before
  // this point.
  if (!header.ok()) return false;

  const PVR3FormatEntry* entry = findFormat(PVR3_FORMATS, pixelFormat);
  if (entry == nullptr) {
    gx::log("Image: PVR3 pixel format 0x%llx is not supported", static_cast<unsigned long long>(pixelFormat));
    return false;
  }
  PixelFormat deviceFormat = PixelFormat::NONE;
  int deviceBpp = 0;
  if (!pvrDeviceFormat(entry->format, pixelFormat == PVR3_BGRA8888, &deviceFormat, &deviceBpp)) return false;
  // The flag is only ever raised here; a file without the bit leaves the member as it was.
  if (flags & 2) _hasPremultipliedAlpha = true;
  if (width == 0 || height == 0 || width > MAX_IMAGE_DIMENSION || height > MAX_IMAGE_DIMENSION) {
    gx::log("Image: PVR3 of %ux%u pixels is outside the image limits", width, height);
    return false;
  }
  // Zero levels are refused here, whereas the DDS and KTX readers take 0 as one level.
  if (mipmapCount == 0 || mipmapCount > MIPMAP_MAX) {
    gx::log("Image: PVR3 with %u levels is not supported", mipmapCount);
    return false;
  }
  // The metadata has to be skipped before the remaining bytes are measured, because level 0 starts
  // right behind it.
  if (!header.skip(metadataLength)) {
    gx::log("Image: PVR3 metadata runs past the file");
    return false;
  }

  const size_t available = header.remaining();
  // Relies on the enumeration keeping the PVRTC formats together, from PVRTC4 to PVRTC2A. Another
  // format inserted between them would be treated as PVRTC.
  const bool pvrtc = entry->format >= PixelFormat::PVRTC4 && entry->format <= PixelFormat::PVRTC2A;
  const bool twoBit = entry->format == PixelFormat::PVRTC2 || entry->format == PixelFormat::PVRTC2A;
  const bool etc = entry->format == PixelFormat::ETC;
  const bool decode = etc || (pvrtc && !supportsPVRTC());

  unsigned char* const compressed = takePVRPayload(
      data + header.position(), available, static_cast<int>(width), static_cast<int>(height), deviceFormat);
  if (compressed == nullptr) return false;

  LevelLayout layout;
  layout.bitsPerPixel = deviceBpp;
  if (pvrtc) layout = {twoBit ? 8 : 4, 4, twoBit ? 2 : 4};
  // ETC1 packs 4x4 pixels at 4 bits each, which makes 8 bytes per block.
  if (etc) layout = {4, 4, 4};
  int levelWidth = _width;
  int levelHeight = _height;
  size_t offset = 0;
  bool ok = true;
  for (uint32_t i = 0; i < mipmapCount; ++i) {
    // Clamping the offset keeps the unsigned subtraction from wrapping.
    const size_t remaining = available - std::min(offset, available);
    const size_t levelSize = pvrLevelSize(layout, levelWidth, levelHeight, remaining);
    if (decode) {
      _unpack = true;
      const size_t needed =
          etc ? etc1DataSize(levelWidth, levelHeight) : pvrtcDataSize(levelWidth, levelHeight, twoBit);
      // Has to agree with getDevicePixelFormat: ETC1 becomes RGB888 with 3 bytes per pixel, PVRTC
      // becomes RGBA8888 with 4.
      const int pixelSize = etc ? 3 : 4;
      unsigned char* level =
          remaining >= needed
              ? allocateLevel(_numberOfMipmaps, static_cast<size_t>(levelWidth) * levelHeight * pixelSize)
              : nullptr;
      if (level == nullptr) {
        gx::log("Image: PVR3 level %u is short of data", i);
        ok = false;
        break;
      }
      ++_numberOfMipmaps;  // counted at once: the image owns the level buffer from here
      if (etc) {
        // The last argument is the row stride; rows are packed without padding. Any result other
        // than 0 is a decoding failure.
        if (etc1_decode_image(compressed + offset, level, levelWidth, levelHeight, 3, levelWidth * 3) != 0) {
          ok = false;
          break;
        }
      } else {
        PVRTDecompressPVRTC(compressed + offset, levelWidth, levelHeight, level, twoBit);
      }
    } else {
      const size_t needed = pvrtc ? levelSize : static_cast<size_t>(levelWidth) * levelHeight * deviceBpp / 8;
      // For PVRTC needed equals levelSize, so only the test for 0 can catch a level that has no
      // bytes left.
      if (levelSize == 0 || levelSize < needed) {
        gx::log("Image: PVR3 level %u is short of data", i);
        ok = false;
        break;
      }
      _mipmaps[_numberOfMipmaps++] = {compressed + offset, static_cast<int>(levelSize)};
    }
    offset += levelSize;
    levelWidth = std::max(levelWidth >> 1, 1);
    levelHeight = std::max(levelHeight >> 1, 1);
  }
  dropPVRPayloadIfUnpacked(compressed);
  // No test for an empty chain is needed: mipmapCount is at least 1, and a level that fails clears
  // ok.
  return ok;
}

// ---------------------------------------------------------------------------------------
// PKM (ETC1)
// ---------------------------------------------------------------------------------------

bool Image::initWithETCData(const unsigned char* data, ssize_t dataLen) {
  // The length is checked first because the validity test and the size getters read the header
  // directly.
  if (dataLen < static_cast<ssize_t>(ETC_PKM_HEADER_SIZE) || !etc1_pkm_is_valid(data)) return false;
  const int width = etc1_pkm_get_width(data);
  const int height = etc1_pkm_get_height(data);
  if (width == 0 || height == 0) return false;
  // The subtraction cannot wrap, as the header is already known to fit.
  if (static_cast<size_t>(dataLen) - ETC_PKM_HEADER_SIZE < etc1DataSize(width, height)) {
    gx::log("Image: PKM data ends before its %dx%d pixels", width, height);
    return false;
  }
  if (!allocatePixels(width, height, 3)) return false;
  _width = width;
  _height = height;
  _renderFormat = PixelFormat::RGB888;
  // Decodes straight into the image's own pixels, with a stride of width * 3. On failure the
  // buffers are released so that no half-decoded picture remains.
  if (etc1_decode_image(data + ETC_PKM_HEADER_SIZE, _data, width, height, 3, width * 3) != 0) {
    releaseBuffers();
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------
// DDS (S3TC) and KTX (ATC): block formats decoded level by level into RGBA8888
// ---------------------------------------------------------------------------------------

// One block-compressed level chain: where the levels are and how to decode one.
struct Image::BlockLevels {
  int width = 0;
  int height = 0;
  int levelCount = 0;
  // Bytes per compressed block, 8 or 16 depending on the format.
  int blockBytes = 0;
  size_t firstLevel = 0;  // offset of level 0's data
  size_t levelGap = 0;    // bytes between levels (KTX's image-size words)
  // Takes the input, the output, the width, the height and the flag. The decoder's enumeration
  // travels as an int so that one signature fits both S3TC and ATC.
  void (*decodeLevel)(const unsigned char*, unsigned char*, int, int, int) = nullptr;
  int flag = 0;
};

// Walks the chain twice, once to check and add up sizes and once to decode. The outputs are
// written only after every check has passed, and the caller then owns the buffer in outData. The
// mipmaps array must have room for levelCount entries.
bool Image::decodeBlockLevels(const unsigned char* data, size_t dataLen, const BlockLevels& levels,
                              unsigned char** outData, size_t* outLen, _MipmapInfo* mipmaps,
                              int* mipmapCount) {
  // Sizes first, so that nothing is allocated for a file that cannot hold its levels.
  size_t decodedTotal = 0;
  size_t offset = levels.firstLevel;
  int count = 0;
  // Runs until both sides reach 0, so a header that declares too many levels is cut after 1x1. An
  // 8x2 texture gives 8x2, 4x1, 2x1 and 1x1: four levels at most.
  for (int w = levels.width, h = levels.height; count < levels.levelCount && (w > 0 || h > 0);
       w >>= 1, h >>= 1) {
    const int levelWidth = std::max(w, 1);
    const int levelHeight = std::max(h, 1);
    const size_t compressedSize = blockCompressedDataSize(levelWidth, levelHeight, levels.blockBytes);
    // The offset is compared first, since dataLen - offset would wrap if it lay past the end.
    if (offset > dataLen || dataLen - offset < compressedSize) {
      gx::log("Image: level %d of a compressed texture is short of data", count);
      return false;
    }
    offset += compressedSize + levels.levelGap;
    decodedTotal += static_cast<size_t>(levelWidth) * levelHeight * 4;
    ++count;
  }
  // A full chain for 4x4 pixels adds up to 64 + 16 + 4 = 84 bytes. The limit applies to this sum,
  // not just to level 0.
  if (count == 0 || decodedTotal > MAX_IMAGE_BYTES) return false;
  auto* decoded = static_cast<unsigned char*>(calloc(1, decodedTotal));
  if (decoded == nullptr) return false;

  offset = levels.firstLevel;
  size_t decodedOffset = 0;
  int level = 0;
  // Has to step exactly like the first walk, because the bounds checked there are not checked
  // again. It ends at count, the number of levels that walk accepted.
  for (int w = levels.width, h = levels.height; level < count; w >>= 1, h >>= 1, ++level) {
    const int levelWidth = std::max(w, 1);
    const int levelHeight = std::max(h, 1);
    levels.decodeLevel(data + offset, decoded + decodedOffset, levelWidth, levelHeight, levels.flag);
    const size_t levelBytes = static_cast<size_t>(levelWidth) * levelHeight * 4;
    // Each level points into the one shared buffer, so only its start may be freed.
    mipmaps[level] = {decoded + decodedOffset, static_cast<int>(levelBytes)};
    decodedOffset += levelBytes;
    offset += blockCompressedDataSize(levelWidth, levelHeight, levels.blockBytes) + levels.levelGap;
  }
  *outData = decoded;
  *outLen = decodedTotal;
  *mipmapCount = count;
  return true;
}

// Decodes into locals first and touches the image only after success, so a bad file leaves the
// previous contents in place. Callers have already read a full header, which means dataLen is not
// negative here.
bool Image::initWithBlockLevels(const unsigned char* data, ssize_t dataLen, const BlockLevels& levels) {
  unsigned char* decoded = nullptr;
  size_t decodedLen = 0;
  _MipmapInfo mipmaps[MIPMAP_MAX];
  int count = 0;
  if (!decodeBlockLevels(data, static_cast<size_t>(dataLen), levels, &decoded, &decodedLen, mipmaps,
                         &count)) {
    return false;
  }
  // The old buffers must go before _data is overwritten, or their address would be lost.
  releaseBuffers();
  _width = levels.width;
  _height = levels.height;
  _renderFormat = PixelFormat::RGBA8888;
  _data = decoded;
  _dataLen = static_cast<ssize_t>(decodedLen);
  std::copy(mipmaps, mipmaps + count, _mipmaps);
  _numberOfMipmaps = count;
  return true;
}

bool Image::initWithS3TCData(const unsigned char* data, ssize_t dataLen) {
  constexpr size_t DDS_HEADER_SIZE = 128;
  ByteReader header(data, static_cast<size_t>(std::max<ssize_t>(dataLen, 0)));
  header.seek(12);
  const uint32_t height = header.readU32LE();
  const uint32_t width = header.readU32LE();
  header.seek(28);
  // A stored count of 0 is taken as the single base level.
  const uint32_t mipmapCount = std::max<uint32_t>(header.readU32LE(), 1);
  header.seek(84);
  const unsigned char* fourCC = header.take(4);
  // The seek confirms that all 128 header bytes exist, not just those up to the format tag.
  if (!header.ok() || !header.seek(DDS_HEADER_SIZE)) {
    gx::log("Image: DDS header is cut short");
    return false;
  }
  struct FourCCEntry {
    const char* name;
    S3TCDecodeFlag flag;
    int blockBytes;
  };
  // DXT1 uses 8 bytes per 4x4 block and the other two use 16, so a 64x64 level takes 2048 or 4096
  // bytes and always decodes to 16384.
  static const FourCCEntry KINDS[] = {{"DXT1", S3TCDecodeFlag::DXT1, 8},
                                      {"DXT3", S3TCDecodeFlag::DXT3, 16},
                                      {"DXT5", S3TCDecodeFlag::DXT5, 16}};
  const auto kind = std::find_if(std::begin(KINDS), std::end(KINDS),
                                 [&](const FourCCEntry& e) { return std::memcmp(e.name, fourCC, 4) == 0; });
  if (kind == std::end(KINDS)) {
    gx::log("Image: DDS holds no DXT1, DXT3 or DXT5 data");
    return false;
  }
  if (!blockLevelsSupported("DDS", width, height, mipmapCount)) return false;
  BlockLevels levels;
  levels.width = static_cast<int>(width);
  levels.height = static_cast<int>(height);
  levels.levelCount = static_cast<int>(mipmapCount);
  levels.blockBytes = kind->blockBytes;
  levels.firstLevel = DDS_HEADER_SIZE;
  levels.flag = static_cast<int>(kind->flag);
  // The lambda captures nothing, which is what lets it convert to the plain function pointer.
  levels.decodeLevel = [](const unsigned char* in, unsigned char* out, int w, int h, int flag) {
    s3tc_decode(in, out, w, h, static_cast<S3TCDecodeFlag>(flag));
  };
  return initWithBlockLevels(data, dataLen, levels);
}

bool Image::initWithATITCData(const unsigned char* data, ssize_t dataLen) {
  constexpr size_t KTX_HEADER_SIZE = 64;
  ByteReader header(data, static_cast<size_t>(std::max<ssize_t>(dataLen, 0)));
  header.seek(28);
  const uint32_t internalFormat = header.readU32LE();
  header.seek(36);
  // Unlike PVR and DDS, KTX stores width before height.
  const uint32_t width = header.readU32LE();
  const uint32_t height = header.readU32LE();
  header.seek(56);
  // 0 levels means "one level, mipmaps to be generated".
  const uint32_t mipmapCount = std::max<uint32_t>(header.readU32LE(), 1);
  const uint32_t keyValueBytes = header.readU32LE();
  if (!header.ok()) {
    gx::log("Image: KTX header is cut short");
    return false;
  }
  struct InternalFormatEntry {
    uint32_t internalFormat;
    ATITCDecodeFlag flag;
    int blockBytes;
  };
  static const InternalFormatEntry KINDS[] = {
      {0x8C92, ATITCDecodeFlag::ATC_RGB, 8},
      {0x8C93, ATITCDecodeFlag::ATC_EXPLICIT_ALPHA, 16},
      {0x87EE, ATITCDecodeFlag::ATC_INTERPOLATED_ALPHA, 16},
  };
  const auto kind = std::find_if(std::begin(KINDS), std::end(KINDS), [&](const InternalFormatEntry& e) {
    return e.internalFormat == internalFormat;
  });
  if (kind == std::end(KINDS)) {
    gx::log("Image: KTX internal format 0x%x is not an ATC format", internalFormat);
    return false;
  }
  if (!blockLevelsSupported("KTX", width, height, mipmapCount)) return false;
  BlockLevels levels;
  levels.width = static_cast<int>(width);
  levels.height = static_cast<int>(height);
  levels.levelCount = static_cast<int>(mipmapCount);
  levels.blockBytes = kind->blockBytes;
  // Level data starts after the header, the key/value block and the 4-byte size word of level 0.
  // With no key/value data that is 64 + 4 = 68.
  levels.firstLevel = KTX_HEADER_SIZE + static_cast<size_t>(keyValueBytes) + 4;
  // The size words are stepped over without being read; level sizes are computed from the
  // dimensions. Those are multiples of 8 bytes, so no alignment padding falls between levels.
  levels.levelGap = 4;
  levels.flag = static_cast<int>(kind->flag);
  levels.decodeLevel = [](const unsigned char* in, unsigned char* out, int w, int h, int flag) {
    atitc_decode(in, out, w, h, static_cast<ATITCDecodeFlag>(flag));
  };
  return initWithBlockLevels(data, dataLen, levels);
}

}  // namespace gx
