// Screen capture: the saved file decodes to the frame that was on screen (without alpha),
// relative names land under the writable path, and requests made before one pass are each
// served once, with their own callback and file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "2d/DrawNode.h"
#include "2d/Layer.h"
#include "2d/Scene.h"
#include "base/Director.h"
#include "2d/SceneUtils.h"
#include "host/ImageWriter.h"
#include "platform/FileUtils.h"
#include "platform/Image.h"
#include "renderer/Texture2D.h"
#include "support/SceneHarness.h"

using gx::Color4B;
using gx::Color4F;
using gx::Vec2;

namespace {

// Queues screen captures, draws a frame, and checks both the callback's answer and the saved file.
// SetUp points the writable path at a capture folder and fills the scene; nothing is answered
// until drawFrame runs. The callbacks append to vectors local to each test, so a vector's size
// also tells how often its request was served. expectFileShowsTheFrame then decodes a file and
// compares it with the harness's last frame.
struct Answer {
  bool succeeded;
  std::string path;
};

class CaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(harness.ok()) << "no headless GL surface";
    // The trailing slash is needed, because the tests build the paths they expect by plain
    // concatenation, as in writable + "shot.png".
    writable = gxtest::SceneHarness::outputPath("capture/");
    gx::FileUtils::getInstance()->createDirectory(writable);
    gx::FileUtils::getInstance()->setWritablePath(writable);
    // Something asymmetric, so a flipped or shifted capture cannot pass.
    auto* corner = gx::LayerColor::create(Color4B(250, 20, 10, 255), 20, 12);
    corner->setPosition(Vec2(3, 40));
    auto* shapes = gx::DrawNode::create();
    shapes->drawDot(Vec2(40, 12), 9, Color4F(0.1f, 0.8f, 0.3f, 1));
    shapes->drawSegment(Vec2(5, 5), Vec2(60, 30), 2, Color4F(0.2f, 0.3f, 0.9f, 1));
    harness.scene()->addChild(corner);
    harness.scene()->addChild(shapes);
  }

  // The decoded file's RGB against the frame's, row by row from the top.
  void expectFileShowsTheFrame(const std::string& path) {
    gx::Image image;
    ASSERT_TRUE(image.initWithImageFile(path)) << path;
    // The sizes must match before the loop below, which indexes the decoded image by the harness's
    // dimensions.
    ASSERT_EQ(image.getWidth(), harness.width());
    ASSERT_EQ(image.getHeight(), harness.height());
    ASSERT_EQ(image.getRenderFormat(), gx::Texture2D::PixelFormat::RGB888) << "the alpha is dropped";
    // The frame's rows run from the bottom up and the file's from the top down, so the frame is
    // flipped before the two are compared.
    const std::vector<uint8_t> topDown =
        host::flipRowsVertically(harness.frame().data(), harness.width(), harness.height(), 4);
    const uint8_t* rgb = image.getData();
    int mismatches = 0;
    for (int i = 0; i < harness.width() * harness.height(); ++i) {
      // The file has 3 bytes a pixel and the frame 4, so for pixel 5 the green values compared are
      // rgb[16] and topDown[21]. Mismatches are counted so that a bad image gives one failure, not
      // thousands.
      for (int c = 0; c < 3; ++c) mismatches += rgb[3 * i + c] != topDown[4 * i + c];
    }
    EXPECT_EQ(mismatches, 0);
  }

  gxtest::SceneHarness harness{64, 48};
  std::string writable;
};

}  // namespace

TEST_F(CaptureTest, ARelativeNameIsSavedUnderTheWritablePathAndShowsTheFrame) {
  std::vector<Answer> answers;
  // Removes a file left by an earlier run, which could otherwise pass for this capture.
  std::remove((writable + "shot.png").c_str());
  gx::utils::captureScreen(
      [&](bool ok, const std::string& path) {
        answers.push_back({ok, path});
      },
      "shot.png");
  EXPECT_TRUE(answers.empty()) << "the capture waits for the renderer";
  harness.drawFrame();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_TRUE(answers[0].succeeded);
  EXPECT_EQ(answers[0].path, writable + "shot.png");
  expectFileShowsTheFrame(answers[0].path);
}

TEST_F(CaptureTest, AnAbsoluteNameIsUsedAsItIs) {
  // Lies outside the capture/ folder, so a name wrongly prefixed with the writable path would not
  // match.
  const std::string absolute = gxtest::SceneHarness::outputPath("absolute-shot.png");
  std::vector<Answer> answers;
  gx::utils::captureScreen(
      [&](bool ok, const std::string& path) {
        answers.push_back({ok, path});
      },
      absolute);
  harness.drawFrame();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_TRUE(answers[0].succeeded);
  EXPECT_EQ(answers[0].path, absolute);
  expectFileShowsTheFrame(absolute);
}

TEST_F(CaptureTest, EveryRequestBeforeAPassIsServedOnceWithItsOwnCallbackAndFile) {
  std::vector<std::string> first, second;
  gx::utils::captureScreen([&](bool, const std::string& path) { first.push_back(path); }, "first.png");
  gx::utils::captureScreen([&](bool, const std::string& path) { second.push_back(path); }, "second.jpg");
  gx::utils::captureScreen(nullptr, "third.png");  // no callback at all
  harness.drawFrame();
  EXPECT_EQ(first, std::vector<std::string>{writable + "first.png"});
  EXPECT_EQ(second, std::vector<std::string>{writable + "second.jpg"});
  expectFileShowsTheFrame(writable + "first.png");
  // Without a callback, the file itself is the only sign that this request was served.
  EXPECT_TRUE(gx::FileUtils::getInstance()->isFileExist(writable + "third.png"));

  gx::Image jpeg;
  ASSERT_TRUE(jpeg.initWithImageFile(writable + "second.jpg"));
  // JPEG is lossy, so the format is checked here and not the exact pixels.
  EXPECT_EQ(jpeg.getFileType(), gx::Image::Format::JPG);

  harness.drawFrame();
  EXPECT_EQ(first.size(), 1u) << "a served request is not served again";
}

TEST_F(CaptureTest, AFailedSaveIsReportedThroughTheCallback) {
  std::vector<Answer> answers;
  gx::utils::captureScreen(
      [&](bool ok, const std::string& path) {
        answers.push_back({ok, path});
      },
      "no-such-folder/shot.png");
  harness.drawFrame();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_FALSE(answers[0].succeeded);
  // The folder was never created, so the save fails, yet the callback still gets the full resolved
  // path.
  EXPECT_EQ(answers[0].path, writable + "no-such-folder/shot.png");
}
