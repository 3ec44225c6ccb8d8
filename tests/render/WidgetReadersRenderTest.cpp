// A .csb layout of every drawing widget (tests/data/studio/widgets.py), loaded through the
// widget readers and drawn headless: where each widget stands, how far the bar fills, where
// the slider's ball sits and the two ends of the layout's gradient.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "2d/Scene.h"
#include "editor-support/studio/GUIReader.h"
#include "editor-support/studio/loader/CSLoader.h"
#include "platform/FileUtils.h"
#include "support/SceneHarness.h"
#include "support/TestData.h"
#include "ui/Widget.h"

namespace {

class WidgetReadersRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine_.ok());
    gx::FileUtils::getInstance()->addSearchPath(gxtest::dataPath(""), true);
    root_ = gx::CSLoader::createNode("studio/widgets/all.csb");
    ASSERT_NE(root_, nullptr);
    engine_.scene()->addChild(root_);
    engine_.drawFrame();
  }
  void TearDown() override {
    if (HasFailure() || std::getenv("GX_SAVE_FRAMES")) {
      engine_.save(gxtest::SceneHarness::outputPath("widget_readers.png"));
    }
    gx::CSLoader::destroyInstance();
  }

  // How many pixels of the box change when the named widget is hidden: what it draws there.
  int drawnBy(const std::string& name, int x0, int y0, int x1, int y1) {
    std::vector<uint8_t> shown = engine_.frame();
    gx::Node* widget = root_->getChildByName(name);
    EXPECT_NE(widget, nullptr) << name;
    if (widget == nullptr) return 0;
    widget->setVisible(false);
    engine_.drawFrame();
    std::vector<uint8_t> hidden = engine_.frame();
    widget->setVisible(true);
    engine_.drawFrame();
    int changed = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        size_t at = (static_cast<size_t>(y) * engine_.width() + x) * 4;
        if (shown[at] != hidden[at] || shown[at + 1] != hidden[at + 1] || shown[at + 2] != hidden[at + 2])
          ++changed;
      }
    }
    return changed;
  }

  gxtest::SceneHarness engine_{240, 160, gxtest::SceneHarness::View::Flat2D};
  gx::Node* root_ = nullptr;
};

TEST_F(WidgetReadersRenderTest, TheBarFillsHalfItsWidthAndTheBallSitsAtItsPercent) {
  const gxtest::Pixel white{255, 255, 255, 255}, blue{0, 0, 255, 255};
  // The bar spans x 10 to 110 and fills from the left: 45 % of it is white, 55 % is not.
  EXPECT_TRUE(gxtest::pixelNear("the bar at 45 %", engine_.pixelAt(10 + 45, 90), white, 2));
  EXPECT_FALSE(gxtest::pixelNear("the bar at 55 %", engine_.pixelAt(10 + 55, 90), white, 40));
  // The slider spans x 120 to 220; its blue ball is centred at 75 % of the bar.
  EXPECT_TRUE(gxtest::pixelNear("the ball's centre", engine_.pixelAt(120 + 75, 90), blue, 2));
  EXPECT_TRUE(gxtest::pixelNear("the bar left of the ball", engine_.pixelAt(130, 90), white, 2));
}

TEST_F(WidgetReadersRenderTest, TheGradientRunsFromItsStartColourToItsEndColour) {
  gxtest::Pixel bottom = engine_.pixelAt(235, 1);
  gxtest::Pixel top = engine_.pixelAt(235, 158);
  EXPECT_GT(bottom.r, 240);
  EXPECT_LT(bottom.b, 15);
  EXPECT_LT(top.r, 15);
  EXPECT_GT(top.b, 240);
}

TEST_F(WidgetReadersRenderTest, EveryWidgetDrawsWhereItsOptionsPutIt) {
  const gxtest::Pixel red{255, 0, 0, 255};
  EXPECT_TRUE(gxtest::pixelNear("the nine-sliced button", engine_.pixelAt(40, 135), red, 2));
  EXPECT_TRUE(gxtest::pixelNear("the image view", engine_.pixelAt(90, 130), red, 2));
  EXPECT_EQ(drawnBy("button", 0, 110, 80, 160), 60 * 30) << "the button is stretched to 60 x 30";
  EXPECT_GT(drawnBy("atlas", 10, 40, 58, 64), 30) << "the character-map text";
  EXPECT_GT(drawnBy("bmfont", 120, 40, 140, 60), 30) << "the bitmap-font text";
  EXPECT_GT(drawnBy("label", 10, 10, 40, 35), 30) << "the label";
  EXPECT_EQ(drawnBy("atlas", 60, 40, 110, 64), 0) << "three cells of 16 points end at x 58";
}

// The layout of all.csb written as a 1.x layout file, JSON and binary, draws the same frame.
TEST(WidgetReadersLayoutFileRenderTest, TheJsonAndBinaryLayoutsDrawWhatTheCsbFileDraws) {
  gxtest::SceneHarness engine{240, 160, gxtest::SceneHarness::View::Flat2D};
  ASSERT_TRUE(engine.ok());
  gx::FileUtils::getInstance()->addSearchPath(gxtest::dataPath(""), true);
  std::vector<uint8_t> csb = engine.frameOf(gx::CSLoader::createNode("studio/widgets/all.csb"));
  std::vector<uint8_t> json =
      engine.frameOf(studio::GUIReader::getInstance()->widgetFromJsonFile("studio/widgets/all.json"));
  std::vector<uint8_t> binary =
      engine.frameOf(studio::GUIReader::getInstance()->widgetFromBinaryFile("studio/widgets/all.bin"));
  gx::CSLoader::destroyInstance();
  ASSERT_EQ(csb.size(), json.size());
  ASSERT_EQ(csb.size(), binary.size());
  auto differing = [&csb](const std::vector<uint8_t>& other) {
    int count = 0;
    for (size_t i = 0; i < csb.size(); i += 4) {
      if (csb[i] != other[i] || csb[i + 1] != other[i + 1] || csb[i + 2] != other[i + 2]) ++count;
    }
    return count;
  };
  EXPECT_EQ(differing(json), 0) << "the JSON layout";
  EXPECT_EQ(differing(binary), 0) << "the binary layout";
}

}  // namespace
