// Layouts drawn headless: nested stencil clipping (inside both, state restored, eight levels
// and a ninth that shifts nothing), scissor clipping nested, moved and centre-anchored,
// solid, gradient and nine-slice backgrounds, and a clone that draws the same with its own
// stencil and layers.
#include <gtest/gtest.h>

#include <string>

#include "RenderTestHelpers.h"
#include "2d/ClippingNode.h"
#include "2d/ClippingRectangleNode.h"
#include "2d/DrawNode.h"
#include "2d/Layer.h"
#include "2d/Scene.h"
#include "2d/SpriteFrameCache.h"
#include "base/Director.h"
#include "host/GLES.h"
#include "renderer/CustomCommand.h"
#include "renderer/Renderer.h"
#include "support/SceneHarness.h"
#include "support/TestData.h"
#include "ui/Layout.h"

using gx::Color3B;
using gx::Color4B;
using gx::Rect;
using gx::Size;
using gx::Vec2;
using gx::ui::Layout;
using gxtest::Pixel;

namespace {

using gxtest::kBlack;
using gxtest::kGreen;
using gxtest::kRed;

// The stencil state as the renderer reaches this node in the frame.
class StencilProbe : public gx::Node {
 public:
  static StencilProbe* create() {
    auto* probe = new StencilProbe();
    probe->autorelease();
    return probe;
  }
  void draw(gx::Renderer* renderer, const gx::Mat4&, uint32_t) override {
    command_.init(_globalZOrder);
    command_.func = [this] {
      enabled = glIsEnabled(GL_STENCIL_TEST);
      glGetIntegerv(GL_STENCIL_FUNC, &func);
      glGetIntegerv(GL_STENCIL_WRITEMASK, &writeMask);
      glGetIntegerv(GL_STENCIL_VALUE_MASK, &valueMask);
      glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &passOp);
      layer = Layout::getStencilLayer();
    };
    renderer->addCommand(&command_);
  }
  GLboolean enabled = GL_TRUE;
  GLint func = 0, writeMask = 0, valueMask = 0, passOp = 0;
  int layer = 99;

 private:
  gx::CustomCommand command_;
};

class UiLayoutRenderTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(harness.ok()) << "no headless GL surface"; }

  Layout* clipping(Layout::ClippingType type, const Rect& rect) {
    Layout* layout = Layout::create();
    layout->setContentSize(rect.size);
    layout->setPosition(rect.origin);
    layout->setClippingType(type);
    layout->setClippingEnabled(true);
    return layout;
  }

  // A colour covering the whole surface, wherever the parent is.
  static gx::LayerColor* flood(const Color4B& colour) {
    gx::LayerColor* layer = gx::LayerColor::create(colour, 2000, 2000);
    layer->setPosition(Vec2(-1000, -1000));
    return layer;
  }

  int count(int x0, int y0, int x1, int y1, const Pixel& colour) const {
    return harness.countPixels(x0, y0, x1, y1, [&colour](const Pixel& p) { return p.near(colour, 2); });
  }
  int countAll(const Pixel& colour) const { return count(0, 0, harness.width(), harness.height(), colour); }

  gxtest::SceneHarness harness{256, 192, gxtest::SceneHarness::View::Flat2D};
};

}  // namespace

TEST_F(UiLayoutRenderTest, NestedStencilLayoutsShowTheInnerContentInsideBothAndRestoreTheState) {
  StencilProbe* before = StencilProbe::create();
  harness.scene()->addChild(before);
  Layout* outer = clipping(Layout::ClippingType::STENCIL, Rect(20, 20, 100, 100));
  Layout* inner = clipping(Layout::ClippingType::STENCIL, Rect(50, 50, 100, 100));
  inner->addChild(flood(Color4B(255, 0, 0, 255)));
  outer->addChild(inner);
  harness.scene()->addChild(outer);
  StencilProbe* after = StencilProbe::create();
  harness.scene()->addChild(after);
  harness.drawFrame();

  EXPECT_EQ(count(70, 70, 120, 120, kRed), 50 * 50);
  EXPECT_EQ(countAll(kRed), 50 * 50) << "inside both rectangles only";
  EXPECT_EQ(after->enabled, before->enabled);
  EXPECT_EQ(after->func, before->func);
  EXPECT_EQ(after->writeMask, before->writeMask);
  EXPECT_EQ(after->valueMask, before->valueMask);
  EXPECT_EQ(after->passOp, before->passOp);
  EXPECT_EQ(after->layer, -1);
}

TEST_F(UiLayoutRenderTest, AStencilLayoutInsideAClippingNodeTakesTheNextStencilBit) {
  // The clipping node's stencil: the square (20, 20)-(120, 120).
  gx::DrawNode* square = gx::DrawNode::create();
  const Vec2 corners[4] = {Vec2(20, 20), Vec2(120, 20), Vec2(120, 120), Vec2(20, 120)};
  square->drawPolygon(corners, 4, gx::Color4F(1, 1, 1, 1), 0, gx::Color4F(1, 1, 1, 1));
  gx::ClippingNode* clipper = gx::ClippingNode::create(square);
  Layout* inner = clipping(Layout::ClippingType::STENCIL, Rect(70, 70, 100, 100));
  inner->addChild(flood(Color4B(255, 0, 0, 255)));
  clipper->addChild(inner);
  harness.scene()->addChild(clipper);
  harness.drawFrame();
  EXPECT_EQ(count(70, 70, 120, 120, kRed), 50 * 50);
  EXPECT_EQ(countAll(kRed), 50 * 50) << "inside the node's square and the layout's rectangle";
}

TEST_F(UiLayoutRenderTest, EightStencilLevelsClipAndANinthShiftsNothing) {
  GLint stencilBits = 0;
  glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
  ASSERT_EQ(stencilBits, 8);
  // Level n is 4 points smaller on each side than level n - 1, all anchored at (10, 10).
  gx::Node* parent = harness.scene();
  for (int level = 0; level < 9; ++level) {
    const float inset = level == 0 ? 10.0f : 4.0f;
    const float size = 160.0f - 8.0f * static_cast<float>(level);
    Layout* layout = clipping(Layout::ClippingType::STENCIL, Rect(inset, inset, size, size));
    parent->addChild(layout);
    parent = layout;
  }
  parent->addChild(flood(Color4B(255, 0, 0, 255)));
  StencilProbe* after = StencilProbe::create();
  harness.scene()->addChild(after);
  harness.drawFrame();
  // The eighth level's rectangle: origin 10 + 7 x 4 = 38, size 160 - 7 x 8 = 104.
  EXPECT_EQ(count(38, 38, 142, 142, kRed), 104 * 104);
  EXPECT_EQ(countAll(kRed), 104 * 104) << "the ninth is clipped by its ancestors only";
  EXPECT_FALSE(after->enabled);
  EXPECT_EQ(after->layer, -1);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(UiLayoutRenderTest, AnInnerScissorLayoutLeavesTheOuterClippingItsLaterChildren) {
  Layout* outer = clipping(Layout::ClippingType::SCISSOR, Rect(0, 0, 100, 100));
  Layout* inner = clipping(Layout::ClippingType::SCISSOR, Rect(50, 50, 100, 100));
  inner->addChild(flood(Color4B(255, 0, 0, 255)));
  outer->addChild(inner, 1);
  outer->addChild(flood(Color4B(0, 255, 0, 255)), 2);  // drawn after the inner layout
  harness.scene()->addChild(outer);
  harness.drawFrame();
  EXPECT_EQ(countAll(kRed) + countAll(kGreen), 100 * 100) << "everything inside the outer rectangle";
  EXPECT_TRUE(harness.pixelAt(150, 150).near(kBlack, 0));
  const Rect& innerRect = inner->getClippingRect();
  EXPECT_TRUE(innerRect.equals(Rect(50, 50, 50, 50))) << "the inner rectangle inside its clipping parent";
}

// A scissor layout and a clipping rectangle node set the scissor through one state cache, so
// whichever encloses the other gets its rectangle back for the children drawn after the inner
// one: the green flood drawn last fills the outer rectangle and nothing else.
TEST_F(UiLayoutRenderTest, AScissorLayoutAndAClippingRectangleNodeEncloseEachOther) {
  for (const bool layoutOutside : {true, false}) {
    const Rect layoutRect = layoutOutside ? Rect(0, 0, 100, 100) : Rect(50, 50, 100, 100);
    Layout* layout = clipping(Layout::ClippingType::SCISSOR, layoutRect);
    gx::ClippingRectangleNode* node = gx::ClippingRectangleNode::create(Rect(0, 0, 100, 100));
    if (!layoutOutside) node->setPosition(Vec2(50, 50));
    gx::Node* outer = layoutOutside ? static_cast<gx::Node*>(layout) : node;
    gx::Node* inner = layoutOutside ? static_cast<gx::Node*>(node) : layout;
    inner->addChild(flood(Color4B(255, 0, 0, 255)));
    outer->addChild(inner, 1);
    outer->addChild(flood(Color4B(0, 255, 0, 255)), 2);
    harness.scene()->addChild(outer);
    harness.drawFrame();
    EXPECT_EQ(countAll(kGreen), 100 * 100) << (layoutOutside ? "layout outside" : "node outside");
    outer->removeFromParent();
  }
}

TEST_F(UiLayoutRenderTest, ScissorRectanglesFollowMovesAndAnchors) {
  // Moved after a first frame: the next frame clips at the new place.
  Layout* moved = clipping(Layout::ClippingType::SCISSOR, Rect(0, 0, 40, 40));
  moved->addChild(flood(Color4B(255, 0, 0, 255)));
  harness.scene()->addChild(moved);
  harness.drawFrame();
  EXPECT_TRUE(harness.pixelAt(20, 20).near(kRed, 2));
  moved->setPosition(Vec2(100, 100));
  harness.drawFrame();
  EXPECT_EQ(count(100, 100, 140, 140, kRed), 1600);
  EXPECT_EQ(countAll(kRed), 1600);
  moved->removeFromParent();

  // Anchored at its centre: the rectangle is the layout's own box, not shifted by half.
  Layout* centred = clipping(Layout::ClippingType::SCISSOR, Rect(100, 100, 50, 50));
  centred->setAnchorPoint(Vec2(0.5f, 0.5f));
  centred->addChild(flood(Color4B(255, 0, 0, 255)));
  harness.scene()->addChild(centred);
  harness.drawFrame();
  EXPECT_EQ(count(75, 75, 125, 125, kRed), 2500);
  EXPECT_EQ(countAll(kRed), 2500);

  // Rotated a quarter turn and scaled: the world bounding box.
  centred->setRotation(90);
  centred->setScaleX(2);
  harness.drawFrame();
  // (a quarter turn is not exact in floats: the box may lose its last row of pixels)
  EXPECT_EQ(count(75, 51, 125, 149, kRed), 50 * 98);
  EXPECT_EQ(count(74, 49, 126, 151, kRed), countAll(kRed));
}

TEST_F(UiLayoutRenderTest, SolidGradientAndNineSliceBackgrounds) {
  Layout* solid = Layout::create();
  solid->setContentSize(Size(40, 40));
  solid->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
  solid->setBackGroundColor(Color3B(0, 255, 0));
  harness.scene()->addChild(solid);

  Layout* gradient = Layout::create();
  gradient->setContentSize(Size(40, 100));
  gradient->setPosition(Vec2(60, 0));
  gradient->setBackGroundColor(Color3B(255, 0, 0), Color3B(0, 0, 255));  // stored before the layer exists
  gradient->setBackGroundColorType(Layout::BackGroundColorType::GRADIENT);
  harness.scene()->addChild(gradient);

  Layout* image = Layout::create();
  image->setContentSize(Size(100, 60));
  image->setPosition(Vec2(120, 0));
  image->setBackGroundImageScale9Enabled(true);
  image->setBackGroundImage(gxtest::dataPath("ui/background.png"));
  image->setBackGroundImageCapInsets(Rect(10, 10, 20, 20));
  harness.scene()->addChild(image);
  harness.drawFrame();

  EXPECT_EQ(count(0, 0, 40, 40, kGreen), 1600);
  // The vector (0, -1) runs from the start colour at the top to the end colour at the bottom.
  EXPECT_TRUE(harness.pixelAt(80, 99).near(kRed, 8)) << gxtest::describe(harness.pixelAt(80, 99));
  EXPECT_TRUE(harness.pixelAt(80, 0).near(Pixel{0, 0, 255, 255}, 8)) << gxtest::describe(harness.pixelAt(80, 0));
  // The image: a 10-point dark border around a stretched yellow middle.
  const Pixel border{0, 0, 128, 255}, middle{255, 255, 0, 255};
  EXPECT_TRUE(harness.pixelAt(124, 30).near(border, 2));
  EXPECT_TRUE(harness.pixelAt(215, 30).near(border, 2));
  EXPECT_TRUE(harness.pixelAt(170, 55).near(border, 2));
  EXPECT_TRUE(harness.pixelAt(170, 30).near(middle, 2));
  EXPECT_TRUE(harness.pixelAt(135, 15).near(middle, 2));

  gradient->setBackGroundColorType(Layout::BackGroundColorType::NONE);
  image->removeBackGroundImage();
  harness.drawFrame();
  EXPECT_TRUE(harness.pixelAt(80, 50).near(kBlack, 0));
  EXPECT_TRUE(harness.pixelAt(170, 30).near(kBlack, 0));
  EXPECT_EQ(gradient->getBackGroundStartColor(), Color3B(255, 0, 0)) << "the colours stay stored";

  // A sprite-frame name with type 1 loads from the sprite-frame cache.
  gx::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(gxtest::dataPath("ui/sheet.plist"));
  Layout* framed = Layout::create();
  framed->setContentSize(Size(30, 30));
  framed->setPosition(Vec2(0, 120));
  framed->setBackGroundImage("nine_plain.png", Layout::TextureResType::PLIST);
  EXPECT_TRUE(framed->getBackGroundImageTextureSize().equals(Size(30, 30)));
  harness.scene()->addChild(framed);
  harness.drawFrame();
  EXPECT_TRUE(harness.pixelAt(15, 135).near(Pixel{0, 255, 255, 255}, 2)) << gxtest::describe(harness.pixelAt(15, 135));
  EXPECT_TRUE(harness.pixelAt(2, 147).near(kRed, 2)) << "its top-left cell";
}

TEST_F(UiLayoutRenderTest, AClonedLayoutDrawsTheSameWithItsOwnStencilAndLayers) {
  Layout* model = clipping(Layout::ClippingType::STENCIL, Rect(10, 10, 80, 60));
  model->setBackGroundColorType(Layout::BackGroundColorType::GRADIENT);
  model->setBackGroundColor(Color3B(255, 0, 0), Color3B(0, 255, 0));
  model->setBackGroundImage(gxtest::dataPath("ui/red.png"));
  gx::LayerColor* overflow = gx::LayerColor::create(Color4B(0, 0, 255, 255), 200, 20);  // clipped at the right
  model->addChild(overflow);
  harness.scene()->addChild(model);

  auto* copy = dynamic_cast<Layout*>(model->clone());
  ASSERT_NE(copy, nullptr);
  copy->setPosition(Vec2(130, 10));
  copy->addChild(gx::LayerColor::create(Color4B(0, 0, 255, 255), 200, 20));  // plain nodes are not cloned
  harness.scene()->addChild(copy);
  EXPECT_TRUE(copy->isClippingEnabled());
  EXPECT_EQ(copy->getBackGroundColorType(), Layout::BackGroundColorType::GRADIENT);
  for (gx::Node* mine : copy->getProtectedChildren()) {
    for (gx::Node* theirs : model->getProtectedChildren()) EXPECT_NE(mine, theirs);
  }
  harness.drawFrame();

  int differing = 0;
  for (int y = 0; y < 80; ++y) {
    for (int x = 0; x < 120; ++x) {
      if (!harness.pixelAt(x, y).near(harness.pixelAt(120 + x, y), 2)) ++differing;
    }
  }
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(count(10, 10, 90, 30, Pixel{0, 0, 255, 255}), 80 * 20) << "the blue strip is cut at the right";
  EXPECT_EQ(count(90, 0, 130, 80, Pixel{0, 0, 255, 255}), 0);
}
