// The nine-slice sprite drawn headless: the 3 x 3 cut of an image (corners kept, edges and
// centre stretched), the default thirds, a trimmed sheet frame that makes only its centre
// piece, a frame stored rotated that draws as its unrotated source, the grey state (the
// luminance formula, one shared program, batched draws), the zero-width centre, and the
// insets, flip, nine-slice switch and resizable copy.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "RenderTestHelpers.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "2d/SpriteFrameCache.h"
#include "base/Director.h"
#include "renderer/GLProgramState.h"
#include "renderer/Texture2D.h"
#include "support/SceneHarness.h"
#include "support/TestData.h"
#include "ui/Scale9Sprite.h"

using gx::Rect;
using gx::Size;
using gx::Vec2;
using gx::ui::Scale9Sprite;
using gxtest::Pixel;

namespace {

// The cell colours of the fixtures, top row first.
const Pixel kTopLeft{255, 0, 0, 255}, kTop{0, 255, 0, 255}, kTopRight{0, 0, 255, 255};
const Pixel kLeft{255, 255, 0, 255}, kCenter{0, 255, 255, 255}, kRight{255, 0, 255, 255};
const Pixel kBottomLeft{128, 0, 0, 255}, kBottom{0, 128, 0, 255}, kBottomRight{0, 0, 128, 255};
using gxtest::kBlack;

using gxtest::uiFixture;

class Scale9SpriteRenderTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(harness.ok()) << "no headless GL surface"; }

  // Placed with its lower-left corner at (x, y), texels sampled without blending so stretched
  // cells keep exact colours.
  Scale9Sprite* place(Scale9Sprite* sprite, float x, float y) {
    sprite->setAnchorPoint(Vec2::ZERO);
    sprite->setPosition(Vec2(x, y));
    if (sprite->getSprite() != nullptr) sprite->getSprite()->getTexture()->setAliasTexParameters();
    harness.scene()->addChild(sprite);
    return sprite;
  }

  int count(int x0, int y0, int x1, int y1, const Pixel& colour) const {
    return harness.countPixels(x0, y0, x1, y1, [&colour](const Pixel& p) { return p.near(colour, 1); });
  }

  void addSheet() { gx::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(uiFixture("sheet.plist")); }

  gxtest::SceneHarness harness{256, 160, gxtest::SceneHarness::View::Flat2D};
};

// A child whose draw logs its name and then runs what the test gives it, once.
class DrawingChild : public gx::Node {
 public:
  static DrawingChild* create(std::string name, std::vector<std::string>* log) {
    auto* node = new DrawingChild(std::move(name), log);
    node->autorelease();
    return node;
  }
  void draw(gx::Renderer*, const gx::Mat4&, uint32_t) override {
    log_->push_back(name_);
    const std::function<void()> run = std::move(onDraw);
    onDraw = nullptr;
    if (run) run();
  }
  std::function<void()> onDraw;

 private:
  DrawingChild(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}
  std::string name_;
  std::vector<std::string>* log_;
};

struct Region {
  const char* name;
  Pixel colour;
  int x0, y0, x1, y1;  // pixels, x1 and y1 excluded
};

}  // namespace

TEST_F(Scale9SpriteRenderTest, CornersKeepTheirSizeWhileEdgesAndCentreStretch) {
  Scale9Sprite* sprite =
      place(Scale9Sprite::create(uiFixture("nine.png"), Rect::ZERO, Rect(10, 10, 10, 10)), 20, 20);
  sprite->setPreferredSize(Size(100, 50));
  harness.drawFrame();
  // Left column 10 wide, centre 80 (8 x), right 10; bottom row 10 high, centre 30 (3 x), top 10.
  const Region regions[] = {
      {"bottom-left", kBottomLeft, 20, 20, 30, 30},  {"bottom", kBottom, 30, 20, 110, 30},
      {"bottom-right", kBottomRight, 110, 20, 120, 30}, {"left", kLeft, 20, 30, 30, 60},
      {"centre", kCenter, 30, 30, 110, 60},          {"right", kRight, 110, 30, 120, 60},
      {"top-left", kTopLeft, 20, 60, 30, 70},        {"top", kTop, 30, 60, 110, 70},
      {"top-right", kTopRight, 110, 60, 120, 70},
  };
  for (const Region& r : regions) {
    const int area = (r.x1 - r.x0) * (r.y1 - r.y0);
    EXPECT_EQ(count(r.x0, r.y0, r.x1, r.y1, r.colour), area) << r.name;
    EXPECT_EQ(count(0, 0, harness.width(), harness.height(), r.colour), area) << r.name << " nowhere else";
  }
  EXPECT_EQ(count(0, 0, harness.width(), harness.height(), kBlack), harness.width() * harness.height() - 5000);
  // The sort of the pieces is stable: they stay in the order they were cut, the centre first.
  ASSERT_EQ(sprite->getProtectedChildren().size(), 9);
  EXPECT_FLOAT_EQ(sprite->getProtectedChildren().at(0)->getScaleX(), 8);
  EXPECT_FLOAT_EQ(sprite->getProtectedChildren().at(0)->getScaleY(), 3);
}

TEST_F(Scale9SpriteRenderTest, NoInsetsSliceTheImageIntoThirds) {
  Scale9Sprite* sprite = place(Scale9Sprite::create(uiFixture("thirds.png")), 0, 0);
  EXPECT_TRUE(sprite->getCapInsets().equals(Rect::ZERO));
  sprite->setPreferredSize(Size(150, 100));  // 30 x 20 cells; the middle ones 3 x as big
  harness.drawFrame();
  const Region regions[] = {
      {"bottom-left", kBottomLeft, 0, 0, 30, 20},  {"bottom", kBottom, 30, 0, 120, 20},
      {"left", kLeft, 0, 20, 30, 80},              {"centre", kCenter, 30, 20, 120, 80},
      {"top-right", kTopRight, 120, 80, 150, 100},
  };
  for (const Region& r : regions) {
    EXPECT_EQ(count(r.x0, r.y0, r.x1, r.y1, r.colour), (r.x1 - r.x0) * (r.y1 - r.y0)) << r.name;
  }
}

TEST_F(Scale9SpriteRenderTest, ATrimmedFrameMakesOnlyItsCentrePiece) {
  addSheet();
  Scale9Sprite* sprite = Scale9Sprite::createWithSpriteFrameName("trimmed.png", Rect(5, 5, 90, 90));
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->getProtectedChildren().size(), 1) << "the border cells lie in the transparent margin";
  EXPECT_TRUE(sprite->getOriginalSize().equals(Size(100, 100)));
  place(sprite, 0, 0);
  harness.drawFrame();
  const Pixel trim{200, 120, 40, 255};
  EXPECT_EQ(count(10, 10, 90, 90, trim), 6400);
  EXPECT_EQ(count(0, 0, 100, 100, trim), 6400) << "the 10-point margin stays clear";
}

TEST_F(Scale9SpriteRenderTest, ARotatedFrameDrawsAsItsUnrotatedSource) {
  addSheet();
  Scale9Sprite* plain = place(Scale9Sprite::createWithSpriteFrameName("nine_plain.png", Rect(10, 10, 10, 10)), 0, 0);
  Scale9Sprite* rotated =
      place(Scale9Sprite::createWithSpriteFrameName("nine_rotated.png", Rect(10, 10, 10, 10)), 120, 0);
  plain->setPreferredSize(Size(100, 50));
  rotated->setPreferredSize(Size(100, 50));
  harness.drawFrame();
  int differing = 0;
  for (int y = 0; y < 50; ++y) {
    for (int x = 0; x < 100; ++x) {
      if (!harness.pixelAt(x, y).near(harness.pixelAt(120 + x, y), 1)) ++differing;
    }
  }
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(count(0, 0, 100, 50, kCenter), 80 * 30) << "and the plain one is right";
}

TEST_F(Scale9SpriteRenderTest, GreyIsTheLuminanceWithOneSharedProgramAndBatches) {
  Scale9Sprite* first = nullptr;
  for (int i = 0; i < 100; ++i) {
    Scale9Sprite* sprite = place(Scale9Sprite::create(uiFixture("nine.png")),
                                 static_cast<float>(2 * (i % 10)), static_cast<float>(2 * (i / 10)));
    sprite->setState(Scale9Sprite::State::GRAY);
    if (first == nullptr) first = sprite;
    ASSERT_EQ(sprite->getSprite()->getGLProgramState()->getGLProgram(),
              first->getSprite()->getGLProgramState()->getGLProgram())
        << "one program for every grey sprite";
  }
  Scale9Sprite* probe = place(Scale9Sprite::create(uiFixture("nine.png")), 150, 100);
  probe->setState(Scale9Sprite::State::GRAY);
  harness.drawFrame();
  EXPECT_LE(harness.drawCalls(), 2);
  const struct {
    Pixel colour;
    int x, y;
  } cells[] = {{kTopLeft, 155, 125}, {kCenter, 165, 115}, {kBottom, 165, 105}, {kRight, 175, 115}};
  for (const auto& cell : cells) {
    const double luminance = 0.2126 * cell.colour.r + 0.7152 * cell.colour.g + 0.0722 * cell.colour.b;
    const Pixel drawn = harness.pixelAt(cell.x, cell.y);
    EXPECT_NEAR(drawn.r, luminance, 1.0) << gxtest::describe(drawn);
    EXPECT_EQ(drawn.r, drawn.g);
    EXPECT_EQ(drawn.g, drawn.b);
  }
  probe->setState(Scale9Sprite::State::NORMAL);
  harness.drawFrame();
  EXPECT_TRUE(harness.pixelAt(165, 115).near(kCenter, 1));
}

TEST_F(Scale9SpriteRenderTest, AZeroWidthCentreScalesByZeroNeverNaN) {
  Scale9Sprite* sprite = Scale9Sprite::create(uiFixture("nine.png"), Rect::ZERO, Rect(10, 10, 0, 10));
  ASSERT_NE(sprite, nullptr);
  place(sprite, 0, 0);
  sprite->setPreferredSize(Size(60, 40));
  harness.drawFrame();
  for (gx::Node* piece : sprite->getProtectedChildren()) {
    EXPECT_TRUE(std::isfinite(piece->getPosition().x) && std::isfinite(piece->getPosition().y));
    EXPECT_TRUE(std::isfinite(piece->getScaleX()) && std::isfinite(piece->getScaleY()));
  }
}

TEST_F(Scale9SpriteRenderTest, InsetsFlipsSwitchAndResizableCopies) {
  Scale9Sprite* sprite = Scale9Sprite::create(uiFixture("nine.png"), Rect::ZERO, Rect(10, 10, 10, 10));
  ASSERT_NE(sprite, nullptr);
  EXPECT_FLOAT_EQ(sprite->getInsetLeft(), 0) << "create leaves the insets alone";
  sprite->setInsetTop(5);
  EXPECT_TRUE(sprite->getCapInsets().equals(Rect(0, 5, 30, 25)));

  sprite->setScaleX(2);
  sprite->setFlippedX(true);
  EXPECT_FLOAT_EQ(sprite->getScaleX(), 2);
  EXPECT_FLOAT_EQ(sprite->gx::Node::getScaleX(), -2);
  sprite->setFlippedX(false);
  EXPECT_FLOAT_EQ(sprite->gx::Node::getScaleX(), 2);

  Scale9Sprite* copy = sprite->resizableSpriteWithCapInsets(Rect(1, 2, 3, 4));
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->getCapInsets().equals(Rect(1, 2, 3, 4)));
  EXPECT_TRUE(sprite->getCapInsets().equals(Rect(0, 5, 30, 25)));

  // Nine-slice off: the source sprite alone, unscaled, its anchor point placed in the node.
  Scale9Sprite* plain = place(Scale9Sprite::create(uiFixture("nine.png")), 40, 40);
  plain->setPreferredSize(Size(100, 100));
  plain->setScale9Enabled(false);
  EXPECT_EQ(plain->getProtectedChildren().size(), 0);
  harness.drawFrame();
  EXPECT_EQ(count(0, 0, harness.width(), harness.height(), kCenter), 100) << "drawn once at 30 x 30";
  plain->setScale9Enabled(true);
  EXPECT_EQ(plain->getProtectedChildren().size(), 9);

  // A file that cannot be loaded keeps what the node shows.
  EXPECT_TRUE(plain->initWithFile(uiFixture("missing.png")));
  EXPECT_EQ(plain->getProtectedChildren().size(), 9);
  EXPECT_EQ(Scale9Sprite::createWithSpriteFrameName("no such frame"), nullptr);
}

// A child drawn behind the image that removes a sibling and switches the nine-slice off, while
// the visit walks the children and the pieces: every child left is drawn once, the removed one
// is not, the pieces' walk ends there, and the next frame draws the image whole.
TEST_F(Scale9SpriteRenderTest, AVisitKeepsItsPlaceWhenADrawChangesTheChildrenAndThePieces) {
  Scale9Sprite* sprite = place(Scale9Sprite::create(uiFixture("nine.png")), 40, 40);
  sprite->setPreferredSize(Size(100, 100));
  std::vector<std::string> log;
  auto* first = DrawingChild::create("first", &log);
  auto* removed = DrawingChild::create("removed", &log);
  auto* front = DrawingChild::create("front", &log);
  sprite->addChild(first, -1);
  sprite->addChild(removed, -1);
  sprite->addChild(front, 1);
  first->onDraw = [&] {
    sprite->removeChild(removed);
    sprite->setScale9Enabled(false);
  };
  harness.drawFrame();
  EXPECT_EQ(log, (std::vector<std::string>{"first", "front"}));
  EXPECT_EQ(sprite->getProtectedChildren().size(), 0);
  log.clear();
  harness.drawFrame();
  EXPECT_EQ(log, (std::vector<std::string>{"first", "front"}));
  EXPECT_EQ(count(0, 0, harness.width(), harness.height(), kCenter), 100) << "the image, whole";
}
