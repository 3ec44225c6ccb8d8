// The extension scroll view's clipping on real pixels: alone it shows its content only inside
// its view; inside a clipping ancestor only where both boxes overlap; and where they do not
// overlap at all, nothing of it (content that reaches into the ancestor's box stays hidden).
#include <gtest/gtest.h>

#include "2d/ClippingRectangleNode.h"
#include "2d/Layer.h"
#include "2d/Scene.h"
#include "extensions/ScrollView.h"
#include "support/SceneHarness.h"

using gx::Color4B;
using gx::Rect;
using gx::Size;
using gx::Vec2;
using gxtest::Pixel;

namespace {

constexpr int kScrollSurfaceWidth = 160;
constexpr int kScrollSurfaceHeight = 120;

bool isStrongRed(const Pixel& p) {
  return p.r > 200 && p.g < 30 && p.b < 30;
}

// A scroll view with an 80 x 80 view at `origin` over 200 x 200 of red.
gx::extension::ScrollView* redView(Vec2 origin, Vec2 offset) {
  gx::extension::ScrollView* view = gx::extension::ScrollView::create(Size(80, 80));
  view->setPosition(origin);
  view->setContentSize(Size(200, 200));
  view->addChild(gx::LayerColor::create(Color4B(255, 0, 0, 255), 200, 200));
  view->setContentOffset(offset);
  return view;
}

class ExtensionScrollViewRenderTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(harness.ok()) << "no headless GL surface"; }
  int red(int x0, int y0, int x1, int y1) { return harness.countPixels(x0, y0, x1, y1, isStrongRed); }

  gxtest::SceneHarness harness{kScrollSurfaceWidth, kScrollSurfaceHeight, gxtest::SceneHarness::View::Flat2D};
};

}  // namespace

TEST_F(ExtensionScrollViewRenderTest, TheContentShowsOnlyInsideTheView) {
  harness.scene()->addChild(redView(Vec2(40, 20), Vec2(-50, -50)));
  harness.drawFrame();
  EXPECT_EQ(red(40, 20, 120, 100), 80 * 80);
  EXPECT_EQ(red(0, 0, kScrollSurfaceWidth, kScrollSurfaceHeight), 80 * 80);
}

TEST_F(ExtensionScrollViewRenderTest, InsideAClippedAncestorOnlyTheOverlapShows) {
  auto* clip = gx::ClippingRectangleNode::create(Rect(0, 0, 80, kScrollSurfaceHeight));
  clip->addChild(redView(Vec2(40, 20), Vec2(-50, -50)));
  harness.scene()->addChild(clip);
  harness.drawFrame();
  EXPECT_EQ(red(40, 20, 80, 100), 40 * 80);
  EXPECT_EQ(red(0, 0, kScrollSurfaceWidth, kScrollSurfaceHeight), 40 * 80);
}

TEST_F(ExtensionScrollViewRenderTest, AViewOutsideTheClippedAncestorShowsNothing) {
  auto* clip = gx::ClippingRectangleNode::create(Rect(0, 0, 80, kScrollSurfaceHeight));
  // The view lies right of the ancestor's box; its content is moved left into that box.
  clip->addChild(redView(Vec2(100, 20), Vec2(-100, -50)));
  harness.scene()->addChild(clip);
  harness.drawFrame();
  EXPECT_EQ(red(0, 0, kScrollSurfaceWidth, kScrollSurfaceHeight), 0);
}
