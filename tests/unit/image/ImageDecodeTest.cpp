// Decoding every supported file kind against the pixels an independent decoder reads
// from the same file (ImageMagick, djpeg, dwebp, etc1tool; see tests/data/image/), and a
// table of broken files that must fail cleanly.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Image.h"
#include "platform/TGAReader.h"
#include "platform/TextureDecoders.h"
#include "renderer/Texture2D.h"
#include "support/LogCapture.h"
#include "support/TestData.h"

using namespace gx;
using PixelFormat = Texture2D::PixelFormat;

namespace {

// A file that cannot be opened gives an empty vector and no error, so tests that would pass on
// empty input must first assert that the bytes are not empty.
std::vector<unsigned char> readFixture(const std::string& name) {
  std::ifstream in(gxtest::dataPath("image/" + name), std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// A fresh image (the test holds the creation reference).
struct ImageHolder {
  // A new image starts with one reference, which the destructor gives back. Pass holders by
  // reference, as decode does: a copied holder would release the same image twice.
  Image* image = new Image();
  ~ImageHolder() { image->release(); }
  Image* operator->() const { return image; }
};

// Callers often pass a temporary vector and read the image's pixels after it is gone, so the tests
// rely on the image keeping pixels of its own.
bool decode(ImageHolder& holder, const std::vector<unsigned char>& bytes) {
  return holder->initWithImageData(bytes.data(), static_cast<ssize_t>(bytes.size()));
}

// Multiplies by alpha + 1 and shifts, so alpha 255 leaves a channel as it was and alpha 0 makes it
// 0. For 200 at alpha 127: (200 * 128) >> 8 = 100. PNG rows are compared with tolerance 0, so this
// must match the loader's rounding exactly.
std::vector<unsigned char> premultiplied(std::vector<unsigned char> rgba) {
  for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
    // Alpha itself stays unscaled; it is read again for each of the three colour channels.
    for (int c = 0; c < 3; ++c)
      rgba[i + c] = static_cast<unsigned char>((rgba[i + c] * (rgba[i + 3] + 1)) >> 8);
  }
  return rgba;
}

// The row length comes from the total size, so this works for any pixel size as long as height is
// not zero and divides the buffer evenly. For 5 x 3 RGB, 45 bytes give rows of 15, copied from
// offsets 30, 15 and 0.
std::vector<unsigned char> flippedRows(const std::vector<unsigned char>& pixels, int height) {
  const size_t row = pixels.size() / static_cast<size_t>(height);
  std::vector<unsigned char> out;
  for (int y = height - 1; y >= 0; --y)
    out.insert(out.end(), pixels.begin() + y * row, pixels.begin() + (y + 1) * row);
  return out;
}

// The bound i + 3 < size leaves out an incomplete pixel at the end instead of reading past it.
std::vector<unsigned char> dropAlpha(const std::vector<unsigned char>& rgba) {
  std::vector<unsigned char> rgb;
  for (size_t i = 0; i + 3 < rgba.size(); i += 4)
    rgb.insert(rgb.end(), rgba.begin() + i, rgba.begin() + i + 3);
  return rgb;
}

// Grey-and-alpha pairs from RGBA whose channels are grey.
std::vector<unsigned char> greyAlpha(const std::vector<unsigned char>& rgba) {
  // Red stands for the grey value, which holds only while red, green and blue are equal.
  std::vector<unsigned char> out;
  for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
    out.push_back(rgba[i]);
    out.push_back(rgba[i + 3]);
  }
  return out;
}

// The largest difference of any byte; -1 when the sizes differ.
int largestDifference(const unsigned char* actual, size_t actualLen,
                      const std::vector<unsigned char>& expected) {
  if (actualLen != expected.size()) return -1;
  int largest = 0;
  // Both bytes are promoted to int before the subtraction, so a smaller actual value gives a
  // negative difference for abs and does not wrap.
  for (size_t i = 0; i < actualLen; ++i) largest = std::max(largest, std::abs(actual[i] - expected[i]));
  return largest;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Every fixture against its oracle
// ---------------------------------------------------------------------------------------

struct DecodeCase {
  // Relative to the image fixture folder. The test name is made from it too, so it must stay
  // unique once punctuation is replaced.
  const char* file;
  Image::Format type;
  PixelFormat format;
  int width, height;
  // What the image reports, not a promise about the pixels: some containers leave the flag at its
  // default of true while their bytes are compared unchanged.
  bool premultiplied;
  // Largest difference allowed for a single byte; 0 asks for identical pixels.
  int tolerance;
  // A plain function pointer, so the lambdas in the table may not capture anything. The oracle
  // file is read when the test runs, not while the table is being built.
  std::vector<unsigned char> (*expected)();
};

class ImageDecodeFixture : public testing::TestWithParam<DecodeCase> {};

// Loads one fixture and checks its type, format, size and alpha flag before comparing level 0 byte
// by byte with the oracle.
TEST_P(ImageDecodeFixture, MatchesItsOracle) {
  const DecodeCase& c = GetParam();
  const std::vector<unsigned char> bytes = readFixture(c.file);
  ASSERT_FALSE(bytes.empty()) << c.file;
  ImageHolder image;
  ASSERT_TRUE(decode(image, bytes)) << c.file;
  EXPECT_EQ(image->getFileType(), c.type);
  EXPECT_EQ(image->getRenderFormat(), c.format);
  EXPECT_EQ(image->getWidth(), c.width);
  EXPECT_EQ(image->getHeight(), c.height);
  EXPECT_EQ(image->hasPremultipliedAlpha(), c.premultiplied);
  // The oracle holds the base level only. With a mipmap chain the length must therefore come from
  // level 0 itself: for rgba-chain.pvr that is 8 * 8 * 4 = 256 bytes, without the smaller levels.
  const size_t level0 = image->getNumberOfMipmaps() > 1 ? static_cast<size_t>(image->getMipmaps()[0].len)
                                                        : static_cast<size_t>(image->getDataLen());
  const int difference = largestDifference(image->getData(), level0, c.expected());
  // A size mismatch is reported as -1, which would slip under any tolerance, so the lower bound
  // needs its own check.
  EXPECT_GE(difference, 0) << "size differs: " << level0 << " bytes";
  EXPECT_LE(difference, c.tolerance);
}

// Straight-alpha pixels shared by the PNG, TIFF, lossless WebP and TGA versions of the same
// picture. Rows whose loader premultiplies wrap it in premultiplied().
std::vector<unsigned char> rgbaPng() {
  return readFixture("rgba.png.rgba");
}

// TruncatedFixturesFail walks this table as well, so a new row must also fail to load when cut to
// half its size or to 20 bytes, or be excepted there.
const DecodeCase DECODE_CASES[] = {
    {"rgba.png", Image::Format::PNG, PixelFormat::RGBA8888, 13, 7, true, 0,
     [] { return premultiplied(rgbaPng()); }},
    {"interlaced.png", Image::Format::PNG, PixelFormat::RGBA8888, 13, 7, true, 0,
     [] { return premultiplied(rgbaPng()); }},
    {"rgba.png.ccz", Image::Format::PNG, PixelFormat::RGBA8888, 13, 7, true, 0,
     [] { return premultiplied(rgbaPng()); }},
    {"rgba.png.gz", Image::Format::PNG, PixelFormat::RGBA8888, 13, 7, true, 0,
     [] { return premultiplied(rgbaPng()); }},
    {"grey.png", Image::Format::PNG, PixelFormat::I8, 32, 24, false, 0,
     [] { return readFixture("grey.png.gray"); }},
    {"palette-trns.png", Image::Format::PNG, PixelFormat::RGBA8888, 9, 5, true, 0,
     [] { return premultiplied(readFixture("palette-trns.png.rgba")); }},
    {"grey-alpha.png", Image::Format::PNG, PixelFormat::AI88, 13, 7, false, 0,
     [] { return greyAlpha(readFixture("grey-alpha.png.rgba")); }},
    // ImageMagick rounds 16-bit samples to 8 bits, libpng strips the low byte.
    {"rgb16.png", Image::Format::PNG, PixelFormat::RGB888, 32, 24, false, 1,
     [] { return readFixture("rgb16.png.rgb"); }},
    {"gradient.jpg", Image::Format::JPG, PixelFormat::RGB888, 32, 24, false, 0,
     [] { return readFixture("gradient.jpg.rgb"); }},
    {"grey.jpg", Image::Format::JPG, PixelFormat::I8, 32, 24, false, 0,
     [] { return readFixture("grey.jpg.gray"); }},
    // libtiff premultiplies with its own rounding.
    {"rgba.tif", Image::Format::TIFF, PixelFormat::RGBA8888, 13, 7, true, 1,
     [] { return premultiplied(rgbaPng()); }},
    {"rgba-tiled.tif", Image::Format::TIFF, PixelFormat::RGBA8888, 13, 7, true, 1,
     [] { return premultiplied(rgbaPng()); }},
    {"rgba-lossless.webp", Image::Format::WEBP, PixelFormat::RGBA8888, 13, 7, false, 0, rgbaPng},
    {"gradient.webp", Image::Format::WEBP, PixelFormat::RGBA8888, 32, 24, false, 0,
     [] { return readFixture("gradient.webp.rgba"); }},
    // TGA rows stay in file order unless the descriptor's top-left bit is set, which
    // reverses them. ImageMagick stores rows top first without that bit.
    {"rgba.tga", Image::Format::TGA, PixelFormat::RGBA8888, 13, 7, false, 0, rgbaPng},
    {"rgba-rle.tga", Image::Format::TGA, PixelFormat::RGBA8888, 13, 7, false, 0, rgbaPng},
    {"rgb.tga", Image::Format::TGA, PixelFormat::RGB888, 32, 24, false, 0,
     [] { return readFixture("rgb.tga.rgb"); }},
    {"grey.tga", Image::Format::TGA, PixelFormat::I8, 32, 24, false, 0,
     [] { return readFixture("grey.png.gray"); }},
    {"id-topleft.tga", Image::Format::TGA, PixelFormat::RGB888, 5, 3, false, 0,
     [] { return flippedRows(dropAlpha(readFixture("id-topleft.tga.rgba")), 3); }},
    {"gradient.pkm", Image::Format::ETC, PixelFormat::RGB888, 32, 24, true, 0,
     [] { return readFixture("gradient.pkm.rgb"); }},
    {"etc1-v3.pvr", Image::Format::PVR, PixelFormat::RGB888, 32, 24, true, 0,
     [] { return readFixture("gradient.pkm.rgb"); }},
    {"rgba-chain.pvr", Image::Format::PVR, PixelFormat::RGBA8888, 8, 8, false, 0,
     [] { return readFixture("rgba-chain.pvr.rgba"); }},
    {"rgba-v3.pvr", Image::Format::PVR, PixelFormat::RGBA8888, 8, 8, true, 0,
     [] { return readFixture("rgba-chain.pvr.rgba"); }},
};

// googletest accepts only letters, digits and underscores in these names and wants them unique:
// "rgba.png.gz" becomes "rgba_png_gz". Two files that differ only in punctuation would collide.
INSTANTIATE_TEST_SUITE_P(Fixtures, ImageDecodeFixture, testing::ValuesIn(DECODE_CASES),
                         [](const testing::TestParamInfo<DecodeCase>& info) {
                           std::string name = info.param.file;
                           for (char& ch : name) {
                             // isalnum is undefined for negative values other than EOF, and a
                             // plain char may be negative, hence the cast.
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

// ---------------------------------------------------------------------------------------
// Containers: level layout
// ---------------------------------------------------------------------------------------

TEST(ImageContainers, PvrVersion2WalksTheWholeChain) {
  ImageHolder image;
  ASSERT_TRUE(decode(image, readFixture("rgba-chain.pvr")));
  // An assertion that stops the test, because the loop below indexes four levels.
  ASSERT_EQ(image->getNumberOfMipmaps(), 4);
  // Each side halves down to 1, giving 256, 64, 16 and 4 bytes.
  const int expectedLengths[] = {8 * 8 * 4, 4 * 4 * 4, 2 * 2 * 4, 1 * 1 * 4};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(image->getMipmaps()[i].len, expectedLengths[i]) << i;
  // Level 1 follows level 0 in the file: its first pixel is the pattern's (7, 0, 100, 255).
  const unsigned char* level1 = image->getMipmaps()[1].address;
  EXPECT_EQ(level1[0], 7);
  EXPECT_EQ(level1[2], 100);
}

// A file without the flag does not clear it, so both images end up reporting true.
TEST(ImageContainers, PvrVersion3PremultipliedFlagOnlySetsIt) {
  ImageHolder plain;
  ASSERT_TRUE(decode(plain, readFixture("rgba-v3.pvr")));
  EXPECT_EQ(plain->getNumberOfMipmaps(), 2);
  EXPECT_TRUE(plain->hasPremultipliedAlpha());  // the image's default stays
  ImageHolder flagged;
  ASSERT_TRUE(decode(flagged, readFixture("rgba-v3-premultiplied.pvr")));
  EXPECT_TRUE(flagged->hasPremultipliedAlpha());
}

TEST(ImageContainers, Rgb565PvrKeepsItsFormat) {
  ImageHolder image;
  ASSERT_TRUE(decode(image, readFixture("rgb565.pvr")));
  EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGB565);
  EXPECT_EQ(image->getNumberOfMipmaps(), 1);
  // Two bytes per pixel give 128; an image expanded to RGBA8888 would have 256.
  EXPECT_EQ(image->getMipmaps()[0].len, 8 * 8 * 2);
}

TEST(ImageContainers, PvrtcIsDecodedWhenTheGLLacksIt) {
  const std::vector<unsigned char> bytes = readFixture("pvrtc4.pvr");
  ImageHolder image;
  ASSERT_TRUE(decode(image, bytes));
  EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGBA8888);
  ASSERT_EQ(image->getNumberOfMipmaps(), 1);
  // With a single level the image data and the mipmap entry point at the same decoded buffer.
  EXPECT_EQ(image->getData(), image->getMipmaps()[0].address);
  EXPECT_EQ(image->getDataLen(), 16 * 16 * 4);
  std::vector<unsigned char> expected(16 * 16 * 4);
  // The compressed blocks follow the 52-byte PVR header. The expected pixels come from the same
  // decoder the project uses, so this checks the offset, the size and the hand-over of the result,
  // not the decoder's arithmetic.
  PVRTDecompressPVRTC(bytes.data() + 52, 16, 16, expected.data(), false);
  EXPECT_EQ(largestDifference(image->getData(), static_cast<size_t>(image->getDataLen()), expected), 0);
}

TEST(ImageContainers, KtxAtcLevelsSkipTheirSizeWords) {
  const std::vector<unsigned char> bytes = readFixture("atc-explicit.ktx");
  ImageHolder image;
  ASSERT_TRUE(decode(image, bytes));
  EXPECT_EQ(image->getFileType(), Image::Format::ATITC);
  EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGBA8888);
  ASSERT_EQ(image->getNumberOfMipmaps(), 2);
  // The 64-byte KTX header, 8 bytes of key and value data, then the 4-byte size word of level 0:
  // the blocks start at 76. Reading from 72 would take the size word for pixel data.
  const size_t level0At = 64 + 8 + 4;
  // Level 0 is 8 x 8, which is four blocks of 16 bytes, and level 1 has a size word of its own: 76
  // + 64 + 4 = 144.
  const size_t level1At = level0At + 64 + 4;
  std::vector<unsigned char> expected0(8 * 8 * 4), expected1(4 * 4 * 4);
  atitc_decode(bytes.data() + level0At, expected0.data(), 8, 8, ATITCDecodeFlag::ATC_EXPLICIT_ALPHA);
  atitc_decode(bytes.data() + level1At, expected1.data(), 4, 4, ATITCDecodeFlag::ATC_EXPLICIT_ALPHA);
  // Decoded sizes: 8 * 8 * 4 = 256 here and 4 * 4 * 4 = 64 for level 1.
  EXPECT_EQ(largestDifference(image->getMipmaps()[0].address, 256, expected0), 0);
  EXPECT_EQ(largestDifference(image->getMipmaps()[1].address, 64, expected1), 0);
}

TEST(ImageContainers, DdsLevelsDecodeBackToBack) {
  const std::vector<unsigned char> bytes = readFixture("gradient-dxt1.dds");
  ImageHolder image;
  ASSERT_TRUE(decode(image, bytes));
  EXPECT_EQ(image->getFileType(), Image::Format::S3TC);
  EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGBA8888);
  ASSERT_EQ(image->getNumberOfMipmaps(), 6);  // 32, 16, 8, 4, 2, 1
  // The 4-byte magic and the 124-byte DDS header come before the first level.
  size_t compressedAt = 128;
  int size = 32;
  for (int level = 0; level < 6; ++level, size /= 2) {
    std::vector<unsigned char> expected(static_cast<size_t>(size) * size * 4);
    s3tc_decode(bytes.data() + compressedAt, expected.data(), size, size, S3TCDecodeFlag::DXT1);
    EXPECT_EQ(largestDifference(image->getMipmaps()[level].address,
                                static_cast<size_t>(image->getMipmaps()[level].len), expected),
              0)
        << level;
    // DXT1 takes 8 bytes per 4 x 4 block. The 32 x 32 level has 64 blocks, 512 bytes, so level 1
    // starts at 640. Levels of side 2 and 1 still fill one whole block each, with no size words in
    // between.
    compressedAt += blockCompressedDataSize(size, size, 8);
  }
  // The smallest levels are decoded too, not left blank.
  EXPECT_NE(image->getMipmaps()[5].address[3], 0);
}

TEST(ImageContainers, SixteenBitTgaBecomesNativeRgb5A1) {
  ImageHolder image;
  ASSERT_TRUE(decode(image, readFixture("argb1555.tga")));
  EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGB5A1);
  // Four pixels of two bytes; this has to hold before the eight bytes are copied into words below.
  ASSERT_EQ(image->getDataLen(), 8);
  // RGB5A1 keeps red in the top five bits, then green, then blue, with alpha in bit 0. Opaque red
  // is 0xF800 + 1 = 0xF801, whereas the file's 1555 layout, with alpha on top, would have it as
  // 0xFC00.
  uint16_t words[4];
  // Copying reads the pixels as words in the machine's own byte order, with no assumption about
  // how the buffer is aligned.
  std::memcpy(words, image->getData(), sizeof(words));
  // Stored bottom row first: red, green / clear blue, white; the rows come out swapped
  // only for top-first files, so this order stays.
  EXPECT_EQ(words[0], 0xF801);  // red, opaque
  EXPECT_EQ(words[1], 0x07C1);  // green, opaque
  EXPECT_EQ(words[2], 0x003E);  // blue, transparent
  EXPECT_EQ(words[3], 0xFFFF);
}

// ---------------------------------------------------------------------------------------
// Detection
// ---------------------------------------------------------------------------------------

TEST(ImageDetect, SignaturesAndTheLengthsTheyNeed) {
  // Lengths sit on the edge where one is needed: a PNG signature counts from 9 bytes and not 8, a
  // JPEG one from 5 and not 4. The padding is zeros, so detection looks at the signature only and
  // says nothing about whether the file would load.
  struct Case {
    std::vector<unsigned char> bytes;
    Image::Format expected;
  } cases[] = {
      {{'D', 'D', 'S'}, Image::Format::S3TC},
      {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, Image::Format::UNKNOWN},  // 8 bytes are not enough
      {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0}, Image::Format::PNG},
      {{0xFF, 0xD8, 0, 0, 0}, Image::Format::JPG},
      {{0xFF, 0xD8, 0, 0}, Image::Format::UNKNOWN},
      {{'I', 'I', 0x2A, 0, 0}, Image::Format::TIFF},
      {{'M', 'M', 0, 0x2A, 0}, Image::Format::TIFF},
      {{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P', 0}, Image::Format::WEBP},
      {{0xAB, 'K', 'T', 'X'}, Image::Format::ATITC},
      {{'x'}, Image::Format::UNKNOWN},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Image::detectFormat(c.bytes.data(), static_cast<ssize_t>(c.bytes.size())), c.expected);
  }
  std::vector<unsigned char> pvr(52, 0);
  // The tag ends at byte 48, so it is complete in both calls below. At 51 bytes the file is
  // refused because the 52-byte header is not.
  std::memcpy(pvr.data() + 44, "PVR!", 4);
  EXPECT_EQ(Image::detectFormat(pvr.data(), 52), Image::Format::PVR);
  EXPECT_EQ(Image::detectFormat(pvr.data(), 51), Image::Format::UNKNOWN);
}

// ---------------------------------------------------------------------------------------
// Broken files
// ---------------------------------------------------------------------------------------

namespace {

// Writes the low byte first whatever the machine's own order. The caller must keep at + 4 within
// the vector; nothing here checks it.
void putLE32(std::vector<unsigned char>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

// For headers that store their fields little-endian, as the PVR, DDS and KTX fixtures here do. PNG
// and PKM sizes are big-endian and are patched by hand in the table.
std::vector<unsigned char> patched(const char* file, size_t at, uint32_t value) {
  std::vector<unsigned char> bytes = readFixture(file);
  putLE32(bytes, at, value);
  return bytes;
}

}  // namespace

struct BrokenCase {
  // Used as the test name unchanged, so only letters, digits and underscores are allowed, and no
  // name may repeat.
  const char* name;
  std::vector<unsigned char> (*bytes)();
};

class ImageBrokenFile : public testing::TestWithParam<BrokenCase> {};

TEST_P(ImageBrokenFile, FailsCleanly) {
  const std::vector<unsigned char> bytes = GetParam().bytes();
  // Without this a missing fixture would give empty input, which fails to decode and would pass
  // the test for the wrong reason.
  ASSERT_FALSE(bytes.empty());
  ImageHolder image;
  EXPECT_FALSE(decode(image, bytes));
}

const BrokenCase BROKEN_CASES[] = {
    {"cmyk_jpeg", [] { return readFixture("cmyk.jpg"); }},
    {"pvr2_rgb555", [] { return readFixture("rgb555.pvr"); }},
    {"pvr3_dxt5", [] { return readFixture("dxt5-v3.pvr"); }},
    {"indexed_tga", [] { return readFixture("indexed.tga"); }},
    {"jpeg_five_bytes",
     [] {
       // Five bytes are just enough to be detected as JPEG, so the refusal has to come from the
       // decoder.
       return std::vector<unsigned char>{0xFF, 0xD8, 0xFF, 0xE0, 0x00};
     }},
    {"wrong_magic",
     [] {
       std::vector<unsigned char> bytes = readFixture("rgba.png");
       // The PNG signature no longer matches, and no other format may accept the rest of the file
       // either.
       bytes[0] = 'X';
       return bytes;
     }},
    // Sizes far beyond the limits, with the data of a small file.
    {"pvr2_huge",
     [] {
       // Height and width of a version 2 header. Their product wraps to 1 in 32 bits, so a limit
       // tested after such a multiplication would let the file through.
       auto bytes = patched("rgba-chain.pvr", 4, 0x7FFFFFFF);
       putLE32(bytes, 8, 0x7FFFFFFF);
       return bytes;
     }},
    {"pvr3_huge", [] { return patched("rgba-v3.pvr", 28, 1u << 30); }},
    {"pvr3_level_count", [] { return patched("rgba-v3.pvr", 44, 100); }},
    {"pvr3_metadata_past_end", [] { return patched("rgba-v3.pvr", 48, 0xFFFFFFF0); }},
    {"dds_huge", [] { return patched("gradient-dxt1.dds", 16, 60000); }},
    {"dds_level_count", [] { return patched("gradient-dxt1.dds", 28, 40); }},
    {"dds_fourcc", [] { return patched("gradient-dxt1.dds", 84, 0x31545844 + 0x100); }},
    {"ktx_key_value_past_end", [] { return patched("atc-explicit.ktx", 60, 0x7FFFFFF0); }},
    {"ktx_huge", [] { return patched("atc-explicit.ktx", 36, 1u << 20); }},
    {"tga_huge",
     [] {
       std::vector<unsigned char> bytes = readFixture("rgba.tga");
       // Together with the next line this makes the width 0xFFFF = 65535 and the height 0x7FFF =
       // 32767, low bytes first.
       bytes[12] = bytes[13] = bytes[14] = 0xFF;
       bytes[15] = 0x7F;
       return bytes;
     }},
    {"pkm_larger_than_data",
     [] {
       std::vector<unsigned char> bytes = readFixture("gradient.pkm");
       // PKM sizes are big-endian, so these are the high bytes and a width of 32 becomes 0x1020 =
       // 4128. That is below the limit for a side, which leaves the length of the data to give the
       // file away.
       bytes[8] = bytes[12] = 0x10;  // encoded and image width 4096 + the low byte
       return bytes;
     }},
    {"png_huge",
     [] {
       // IHDR with an absurd width and a matching CRC is still refused before allocating.
       std::vector<unsigned char> bytes = readFixture("rgba.png");
       bytes[16] = 0x00;
       bytes[17] = 0x10;  // width 0x0010000D
       // The header chunk needs a valid checksum, or the file would be refused for that and the
       // width would never be looked at.
       const uint32_t crc = [&] {
         uint32_t c = 0xFFFFFFFF;
         // A PNG checksum covers the chunk's type and data but not its length: 4 + 13 bytes, from
         // 12 up to and including 28.
         for (size_t i = 12; i < 29; ++i) {
           c ^= bytes[i];
           // CRC-32 bit by bit, lowest bit first. 0 - (c & 1) is all ones when the bit is set and
           // zero otherwise, so the polynomial is mixed in only for set bits.
           for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320 & (0 - (c & 1)));
         }
         return ~c;
       }();
       // Stored high byte first right after the data, with shifts of 24, 16, 8 and 0.
       for (int i = 0; i < 4; ++i) bytes[29 + i] = static_cast<unsigned char>(crc >> (24 - 8 * i));
       return bytes;
     }},
};

INSTANTIATE_TEST_SUITE_P(Table, ImageBrokenFile, testing::ValuesIn(BROKEN_CASES),
                         [](const testing::TestParamInfo<BrokenCase>& info) {
                           return std::string(info.param.name);
                         });

// Every good fixture cut at a few places fails (a run-length TGA excepted: a run that the
// data cuts short still loads) and never reads past what it was given.
TEST(ImageBrokenFile, TruncatedFixturesFail) {
  for (const DecodeCase& c : DECODE_CASES) {
    const std::vector<unsigned char> bytes = readFixture(c.file);
    // The second length is spelled size_t{20} because both list elements must have the same type.
    for (size_t keep : {bytes.size() / 2, size_t{20}}) {
      // A file of 20 bytes or fewer would not be cut at all.
      if (keep >= bytes.size()) continue;
      // An exact-size heap copy, so that the sanitizer sees any read past the end.
      auto* cut = static_cast<unsigned char*>(malloc(keep));
      std::memcpy(cut, bytes.data(), keep);
      ImageHolder image;
      const bool decoded = image->initWithImageData(cut, static_cast<ssize_t>(keep));
      free(cut);
      // Skipped only after decoding, so that reads past the end are still caught for this file
      // too.
      if (std::string(c.file) == "rgba-rle.tga") continue;
      EXPECT_FALSE(decoded) << c.file << " cut to " << keep << " bytes";
    }
  }
}

// A TGA that loads reports false, as the rgba.tga row shows, so a loader that cleared the flag
// before noticing the indexed colours would fail here.
TEST(ImageBrokenFile, FailedDecodeKeepsThePremultipliedDefault) {
  ImageHolder image;
  EXPECT_FALSE(decode(image, readFixture("indexed.tga")));
  EXPECT_TRUE(image->hasPremultipliedAlpha());
}

// ---------------------------------------------------------------------------------------
// TGA reader details
// ---------------------------------------------------------------------------------------

TEST(ImageTGA, StatusesOfTheBufferLoader) {
  // rgba.tga (13 x 7, 32 bits) with one change: cut short, or one header byte set.
  const std::vector<unsigned char> good = readFixture("rgba.tga");
  // The length must not exceed the size of the good file.
  auto cut = [&good](size_t length) {
    return std::vector<unsigned char>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length));
  };
  // Changes a copy, so every case starts from the same good bytes. The width 13 and height 7 have
  // a zero high byte, so clearing byte 12 or 14 makes the whole side zero.
  auto withByte = [&good](size_t at, unsigned char byte) {
    std::vector<unsigned char> bytes = good;
    bytes[at] = byte;
    return bytes;
  };
  // The cut to 40 bytes keeps the 18-byte header and at most 22 of the 13 * 7 * 4 = 364 pixel
  // bytes.
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
    int status;
  } cases[] = {
      {"rgba.tga", good, TGA_OK},
      {"indexed.tga", readFixture("indexed.tga"), TGA_ERROR_INDEXED_COLOR},
      {"header cut to 10 bytes", cut(10), TGA_ERROR_READING_FILE},
      {"header cut to 17 bytes", cut(17), TGA_ERROR_READING_FILE},
      {"one byte", cut(1), TGA_ERROR_READING_FILE},
      {"zero width", withByte(12, 0), TGA_ERROR_READING_FILE},
      {"zero height", withByte(14, 0), TGA_ERROR_READING_FILE},
      {"12-bit pixels", withByte(16, 12), TGA_ERROR_READING_FILE},
      {"pixels cut short", cut(40), TGA_ERROR_READING_FILE},
  };
  for (const Case& c : cases) {
    // A failed load still returns an object that carries the status, and it must be destroyed like
    // a good one. Only the null buffer below yields a null pointer.
    tImageTGA* tga = tgaLoadBuffer(c.bytes.data(), static_cast<ssize_t>(c.bytes.size()));
    ASSERT_NE(tga, nullptr) << c.name;
    EXPECT_EQ(tga->status, c.status) << c.name;
    tgaDestroy(tga);
  }
  EXPECT_EQ(tgaLoadBuffer(nullptr, 10), nullptr);
}

TEST(ImageTGA, RunLengthDataEndingEarlyStillLoads) {
  std::vector<unsigned char> bytes = readFixture("rgba-rle.tga");
  // Takes away the end of the last runs. Uncompressed pixels cut short give TGA_ERROR_READING_FILE
  // instead.
  bytes.resize(bytes.size() - 10);
  tImageTGA* tga = tgaLoadBuffer(bytes.data(), static_cast<ssize_t>(bytes.size()));
  ASSERT_NE(tga, nullptr);
  EXPECT_EQ(tga->status, TGA_OK);
  tgaDestroy(tga);
}

// A run-length header alone loads (the missing pixels are zero), so only the side limit can
// refuse it: at 16384 pixels wide it loads, one pixel more is refused before any allocation.
TEST(ImageTGA, SidesAreCheckedAgainstTheImageLimit) {
  std::ifstream in(GX_SOURCE_DIR "/fuzz/regressions/image_tga/side-above-limit.tga", std::ios::binary);
  std::vector<unsigned char> header(std::istreambuf_iterator<char>(in), {});
  // Exactly a TGA header with no pixel data, so the size bytes patched below are all that differs
  // between the cases.
  ASSERT_EQ(header.size(), 18u);
  struct Case {
    int width;
    int height;
    int status;
  } cases[] = {{20000, 2, TGA_ERROR_MEMORY},
               {MAX_IMAGE_DIMENSION + 1, 1, TGA_ERROR_MEMORY},
               {1, MAX_IMAGE_DIMENSION + 1, TGA_ERROR_MEMORY},
               // Sides are unsigned: past 32767 they are large, not negative.
               {40000, 1, TGA_ERROR_MEMORY},
               {1, 65535, TGA_ERROR_MEMORY},
               {MAX_IMAGE_DIMENSION, 1, TGA_OK}};
  for (const Case& c : cases) {
    // Sides are stored low byte first: 20000 = 0x4E20 becomes 0x20, 0x4E. All four bytes are
    // rewritten for each case, so nothing carries over from the one before.
    header[12] = static_cast<unsigned char>(c.width);
    header[13] = static_cast<unsigned char>(c.width >> 8);
    header[14] = static_cast<unsigned char>(c.height);
    header[15] = static_cast<unsigned char>(c.height >> 8);
    gxtest::LogCapture log;
    tImageTGA* tga = tgaLoadBuffer(header.data(), static_cast<ssize_t>(header.size()));
    ASSERT_NE(tga, nullptr);
    EXPECT_EQ(tga->status, c.status) << c.width << "x" << c.height;
    const std::string sides = std::to_string(c.width) + "x" + std::to_string(c.height);
    // Checks both directions: the message names the sides when they are refused and is absent when
    // the image loads.
    EXPECT_EQ(log.contains(sides + " pixels exceed the image limits"), c.status != TGA_OK) << sides;
    if (c.status != TGA_OK) {
      // No pixel buffer may exist after a refusal, which shows that the limit was tested before
      // allocating.
      EXPECT_EQ(tga->imageData, nullptr);
      ImageHolder image;
      // The same header must also be refused through Image, not only by the reader underneath.
      EXPECT_FALSE(decode(image, header));
    }
    tgaDestroy(tga);
  }
}
