// Saving images as PNG or JPEG, and raw pixel data.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/Image.h"
#include "renderer/Texture2D.h"
#include "support/TestData.h"

using namespace gx;

namespace {

// The caller owns the returned image and must release it. EXPECT is used because googletest's
// ASSERT macros need a function that returns void.
Image* rawImage(const std::vector<unsigned char>& rgba, int width, int height, bool premultiplied) {
  Image* image = new Image();
  EXPECT_TRUE(image->initWithRawData(rgba.data(), static_cast<ssize_t>(rgba.size()), width, height, 8,
                                     premultiplied));
  return image;
}

// Returns the image even when loading failed, so it has to be released either way.
Image* loaded(const std::string& path) {
  Image* image = new Image();
  EXPECT_TRUE(image->initWithImageFileThreadSafe(path)) << path;
  return image;
}

// A copy, so the result stays valid after the image is released.
std::vector<unsigned char> pixels(const Image* image) {
  return std::vector<unsigned char>(image->getData(), image->getData() + image->getDataLen());
}

}  // namespace

TEST(ImageSave, PngKeepsAlphaAndUndoesPremultiplication) {
  const std::string dir = gxtest::scratchDir("image-save-png");
  // One premultiplied half-transparent red pixel and one opaque green.
  Image* image = rawImage({100, 0, 0, 128, 0, 255, 0, 255}, 2, 1, true);
  // Red is written as 100 * 255 / 128 = 199 and comes back as (199 * 129) >> 8 = 100, so the round
  // trip is exact for these pixels.
  ASSERT_TRUE(image->saveToFile(dir + "/out.png", false));
  Image* back = loaded(dir + "/out.png");
  EXPECT_EQ(back->getRenderFormat(), Texture2D::PixelFormat::RGBA8888);
  // Written straight (199), read back premultiplied again.
  EXPECT_EQ(pixels(back), (std::vector<unsigned char>{100, 0, 0, 128, 0, 255, 0, 255}));
  back->release();

  // isToRGB drops the alpha; so does JPEG; ".png" anywhere in the lower-cased name is PNG.
  ASSERT_TRUE(image->saveToFile(dir + "/rgb.PNG.jpg", true));
  Image* rgb = loaded(dir + "/rgb.PNG.jpg");
  EXPECT_EQ(rgb->getFileType(), Image::Format::PNG);
  EXPECT_EQ(rgb->getRenderFormat(), Texture2D::PixelFormat::RGB888);
  rgb->release();
  ASSERT_TRUE(image->saveToFile(dir + "/out.jpg"));
  Image* jpeg = loaded(dir + "/out.jpg");
  EXPECT_EQ(jpeg->getFileType(), Image::Format::JPG);
  // JPEG is lossy, so the pixels are not compared.
  EXPECT_EQ(jpeg->getWidth(), 2);
  jpeg->release();
  image->release();
}

TEST(ImageSave, FailuresAreReported) {
  const std::string dir = gxtest::scratchDir("image-save-fail");
  Image* image = rawImage(std::vector<unsigned char>(16, 255), 2, 2, false);
  EXPECT_FALSE(image->saveToFile(dir + "/missing-folder/out.png"));
  // Saving must not create the missing folder.
  EXPECT_FALSE(std::filesystem::exists(dir + "/missing-folder"));
  image->release();
  // Only RGBA8888 and RGB888 can be saved.
  Image* grey = loaded(gxtest::dataPath("image/grey.png"));
  EXPECT_FALSE(grey->saveToFile(dir + "/grey.png"));
  grey->release();
  Image* empty = new Image();
  EXPECT_FALSE(empty->saveToFile(dir + "/empty.png"));
  empty->release();
}

TEST(ImageRaw, LengthMustCoverThePixels) {
  const std::vector<unsigned char> bytes(4 * 4 * 4, 9);
  Image* image = new Image();
  // 4 * 4 pixels of 4 bytes need 64; this is one byte short.
  EXPECT_FALSE(image->initWithRawData(bytes.data(), 63, 4, 4, 8));
  EXPECT_FALSE(image->initWithRawData(bytes.data(), 64, 0, 4, 8));
  // The true size is 2^42 bytes, which is 0 in 32 bits, so a wrapped product would seem to fit
  // into 64 bytes.
  EXPECT_FALSE(image->initWithRawData(bytes.data(), 64, 1 << 20, 1 << 20, 8));
  // The same image is used again, so the refused calls must leave it fit for a good one.
  ASSERT_TRUE(image->initWithRawData(bytes.data(), 64, 4, 4, 8, false));
  EXPECT_FALSE(image->hasPremultipliedAlpha());
  EXPECT_EQ(image->getDataLen(), 64);
  EXPECT_EQ(image->getFileType(), Image::Format::UNKNOWN);
  image->release();
}

TEST(ImageRaw, PremultiplyingRoundsDown) {
  Image* image = rawImage({200, 100, 50, 127}, 1, 1, false);
  image->premultipliedAlpha();
  // (200 * 128) >> 8 = 100 and (50 * 128) >> 8 = 25; dividing by 255 and truncating would give 99
  // and 24.
  EXPECT_EQ(pixels(image), (std::vector<unsigned char>{100, 50, 25, 127}));
  EXPECT_TRUE(image->hasPremultipliedAlpha());
  image->release();
}
