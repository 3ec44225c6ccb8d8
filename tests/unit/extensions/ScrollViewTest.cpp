// The extension scroll view, touches injected through the real GL view: the drag threshold
// of 7/160 inch, the damping past the ends, the three tracked fingers, the fling and its
// relocation, a cancelled touch, content smaller than the view, the zoom's clamp and its
// pinch centre away from the origin.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>

#include "2d/Scene.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "extensions/ScrollView.h"
#include "platform/GLView.h"
#include "support/LogCapture.h"
#include "support/SceneHarness.h"
#include "support/TouchInjector.h"

using gx::Size;
using gx::Vec2;
using gx::extension::ScrollView;
using gx::extension::ScrollViewDelegate;

namespace {

class CountingDelegate : public ScrollViewDelegate {
 public:
  void scrollViewDidScroll(ScrollView*) override { ++scrolls; }
  void scrollViewDidZoom(ScrollView*) override { ++zooms; }
  int scrolls = 0;
  int zooms = 0;
};

class ScrollViewTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(harness.ok()) << "no headless GL surface"; }
  void TearDown() override { gx::PoolManager::getInstance()->getCurrentPool()->clear(); }

  // A 100 x 100 view with its lower-left corner at (50, 50) over content of the given size.
  ScrollView* placedView(Size content, ScrollView::Direction direction = ScrollView::Direction::BOTH) {
    ScrollView* view = ScrollView::create(Size(100, 100));
    view->setPosition(Vec2(50, 50));
    view->setContentSize(content);
    view->setDirection(direction);
    view->setDelegate(&delegate);
    harness.scene()->addChild(view);
    harness.drawFrame();
    return view;
  }
  void frames(int count) {
    for (int i = 0; i < count; ++i) harness.drawFrame();
  }

  gxtest::SceneHarness harness{200, 200, gxtest::SceneHarness::View::Flat2D};
  gxtest::TouchInjector touches{harness};
  CountingDelegate delegate;
};

}  // namespace

TEST_F(ScrollViewTest, TheFingerTravelsTheThresholdBeforeTheContentFollows) {
  ScrollView* view = placedView(Size(300, 300));
  view->setContentOffset(Vec2(-100, -100));
  touches.began(100, 100);
  touches.moved(100, 107);  // 7 points: 7 / 163 inch is below 7 / 160
  EXPECT_FALSE(view->isTouchMoved());
  touches.moved(100, 107.2f);  // 7.2 points: passes, and this move does not scroll
  EXPECT_TRUE(view->isTouchMoved());
  EXPECT_FLOAT_EQ(view->getContentOffset().y, -100);
  touches.moved(100, 117.2f);
  EXPECT_FLOAT_EQ(view->getContentOffset().y, -90);
  EXPECT_FLOAT_EQ(view->getContentOffset().x, -100);
  touches.ended(100, 117.2f);
}

TEST_F(ScrollViewTest, PastAnEndTheContentFollowsAtAThirdOfTheFinger) {
  ScrollView* view = placedView(Size(300, 300));  // offset (0, 0): on the maximum
  touches.began(100, 60);
  touches.moved(100, 70);  // threshold
  touches.moved(100, 80);  // from inside the range: the whole step
  EXPECT_FLOAT_EQ(view->getContentOffset().y, 10);
  touches.moved(100, 90);  // from past the end: 0.35 of it
  EXPECT_FLOAT_EQ(view->getContentOffset().y, 13.5f);
  touches.cancelled(100, 90);
  frames(20);
  EXPECT_FLOAT_EQ(view->getContentOffset().y, 13.5f) << "a cancelled touch neither flings nor relocates";
  EXPECT_FALSE(view->isDragging());
}

TEST_F(ScrollViewTest, ThreeFingersAreTrackedAndAFourthIsRefused) {
  ScrollView* view = placedView(Size(300, 300));
  for (int id = 1; id <= 4; ++id) touches.began(60.0f + 10 * id, 100, id);
  EXPECT_EQ(view->getTrackedTouches().size(), 3);
  const Vec2 before = view->getContentOffset();
  touches.moved(120, 140, 1);
  EXPECT_TRUE(view->getContentOffset().equals(before)) << "three fingers move nothing";
  for (int id = 1; id <= 4; ++id) touches.ended(60.0f + 10 * id, 100, id);
  EXPECT_EQ(view->getTrackedTouches().size(), 0);
}

TEST_F(ScrollViewTest, AFlingSlowsDownAndStopsAtOnePointPerFrame) {
  ScrollView* view = placedView(Size(100, 1000), ScrollView::Direction::VERTICAL);
  view->setContentOffset(Vec2(0, -450));
  touches.began(100, 60);
  touches.moved(100, 70);
  touches.moved(100, 90);  // +20
  touches.ended(100, 90);
  // What the fling must do, frame by frame.
  float position = -430, speed = 20;
  int stopFrame = 0;
  while (true) {
    ++stopFrame;
    position += speed;
    speed *= 0.95f;
    if (std::fabs(speed) <= 1) break;
  }
  frames(stopFrame + 5);
  EXPECT_NEAR(view->getContentOffset().y, position, 0.01f);
  const int scrollsAfterStop = delegate.scrolls;
  frames(10);
  EXPECT_EQ(delegate.scrolls, scrollsAfterStop) << "the fling has stopped and nothing relocates";
}

TEST_F(ScrollViewTest, AFlingPastTheInsetStopsAndRelocatesInAFewFrames) {
  ScrollView* view = placedView(Size(100, 1000), ScrollView::Direction::VERTICAL);
  view->setContentOffset(Vec2(0, -50));
  touches.began(100, 60);
  touches.moved(100, 70);
  touches.moved(100, 100);  // +30
  touches.ended(100, 100);
  float maxReached = view->getContentOffset().y;
  for (int i = 0; i < 6; ++i) {
    harness.drawFrame();
    maxReached = std::max(maxReached, view->getContentOffset().y);
  }
  EXPECT_GE(maxReached, 20.0f) << "the maximum inset is 0.2 of the view beyond the maximum offset";
  frames(15);  // 0.15 s of animation and a little more
  EXPECT_FLOAT_EQ(view->getContentOffset().y, 0);
}

TEST_F(ScrollViewTest, ContentSmallerThanTheViewLandsOnTheMinimumAndRelocatesToTheLeft) {
  ScrollView* view = placedView(Size(50, 50));
  view->setBounceable(false);
  view->setContentOffset(Vec2(10, 10));
  EXPECT_TRUE(view->getContentOffset().equals(Vec2(50, 50)));
  // Animated: the move is not clamped, so x reaches 0 (a plain offset would clamp it back).
  view->relocateContainer(true);
  frames(15);
  EXPECT_TRUE(view->getContentOffset().equals(Vec2(0, 50)));
}

TEST_F(ScrollViewTest, ZoomClampsWithTheMinimumWinningAndSkipsTheCurrentScale) {
  ScrollView* view = placedView(Size(300, 300));
  view->setZoomScale(1.0f);
  EXPECT_EQ(delegate.zooms, 0) << "the current scale changes nothing";
  view->setMinScale(2.0f);
  view->setMaxScale(1.0f);
  view->setZoomScale(1.5f);
  EXPECT_FLOAT_EQ(view->getZoomScale(), 2.0f);
  EXPECT_EQ(delegate.zooms, 1);
}

TEST_F(ScrollViewTest, APinchKeepsThePointBetweenTheFingersInPlace) {
  ScrollView* view = placedView(Size(300, 300));
  view->setMinScale(0.5f);
  view->setMaxScale(3.0f);
  view->setContentOffset(Vec2(-100, -100));
  touches.began(90, 100, 1);
  touches.began(110, 100, 2);
  const Vec2 underFingers = view->getContainer()->convertToNodeSpace(Vec2(100, 100));
  touches.moved(130, 100, 2);  // the fingers 40 apart: twice the scale
  EXPECT_NEAR(view->getZoomScale(), 2.0f, 1e-4f);
  const Vec2 nowAt = view->getContainer()->convertToWorldSpace(underFingers);
  EXPECT_NEAR(nowAt.x, 100, 0.01f);
  EXPECT_NEAR(nowAt.y, 100, 0.01f);
  touches.ended(130, 100, 2);
  touches.ended(90, 100, 1);
}

TEST_F(ScrollViewTest, AnAnimatedOffsetTellsTheDelegateEveryFrameAndAtTheEnd) {
  ScrollView* view = placedView(Size(300, 300));
  delegate.scrolls = 0;
  view->setContentOffset(Vec2(-100, -60), true);
  EXPECT_EQ(delegate.scrolls, 0) << "nothing moves before the next frame";
  int moving = 0;
  while (!view->getContentOffset().equals(Vec2(-100, -60)) && moving < 30) {
    harness.drawFrame();
    ++moving;
  }
  EXPECT_LE(moving, 10) << "0.15 s at 60 frames a second";
  const int whileMoving = delegate.scrolls;
  EXPECT_GE(whileMoving, moving - 1) << "a call every frame (from the one after the start)";
  frames(3);
  EXPECT_LE(delegate.scrolls, whileMoving + 2) << "the end is told once more";
  const int settled = delegate.scrolls;
  frames(5);
  EXPECT_EQ(delegate.scrolls, settled) << "then nothing more";
}

TEST_F(ScrollViewTest, ANonBounceableListAsWideAsItsViewStopsAFlingAfterOneFrame) {
  ScrollView* view = placedView(Size(100, 1000), ScrollView::Direction::VERTICAL);
  view->setBounceable(false);
  view->setContentOffset(Vec2(0, -450));
  touches.began(100, 60);
  touches.moved(100, 70);
  touches.moved(100, 90);
  touches.ended(100, 90);
  frames(10);
  EXPECT_FLOAT_EQ(view->getContentOffset().y, -430 + 20) << "one step of the fling, then x on its maximum stops it";
}

TEST_F(ScrollViewTest, NodesOfTheContainerAreVisibleWhereTheyMeetTheView) {
  ScrollView* view = placedView(Size(300, 300));
  view->setContentOffset(Vec2(-100, -100));
  gx::Node* inside = gx::Node::create();
  inside->setContentSize(Size(10, 10));
  inside->setPosition(Vec2(150, 150));
  gx::Node* outside = gx::Node::create();
  outside->setContentSize(Size(10, 10));
  outside->setPosition(Vec2(20, 20));
  view->addChild(inside);
  view->addChild(outside);
  EXPECT_EQ(inside->getParent(), view->getContainer()) << "children go to the container";
  EXPECT_TRUE(view->isNodeVisible(inside));
  EXPECT_FALSE(view->isNodeVisible(outside));
}

// A view as wide as a float goes (a file's or a script's size) clips to a scissor box that
// saturates at the ends of GL's integers instead of converting out of range.
TEST_F(ScrollViewTest, AClipBeyondTheIntegersSaturatesTheScissorBox) {
  ScrollView* view = placedView(Size(300, 300));
  view->setViewSize(Size(3e33f, 1e9f));
  view->setPosition(Vec2(-3e33f, 10));
  harness.drawFrame();
  const std::array<int, 4> box =
      gx::Director::getInstance()->getOpenGLView()->scissorBoxOfRect(gx::Rect(-3e33f, 10, 3e33f, 1e12f));
  EXPECT_EQ(box[0], INT_MIN);
  EXPECT_EQ(box[2], INT_MAX);
  EXPECT_EQ(box[3], INT_MAX);
}

// A container the tree refuses (the view, an ancestor, a node with another parent) leaves the
// view as it was, through setContainer and through an init run again; once the refused node is
// freed the view reads only its own container. The view's own container may be set again.
TEST_F(ScrollViewTest, AContainerTheTreeRefusesLeavesTheViewAsItWas) {
  gx::Node* root = gx::Node::create();
  root->retain();
  gx::Node* holder = gx::Node::create();
  root->addChild(holder);
  ScrollView* view = ScrollView::create(Size(100, 100));
  holder->addChild(view);
  gx::Node* container = view->getContainer();
  gx::Node* elsewhere = gx::Node::create();
  elsewhere->retain();
  gx::Node* taken = gx::Node::create();
  elsewhere->addChild(taken);
  struct Case {
    const char* name;
    gx::Node* refused;
  };
  for (const Case& refusal : {Case{"the view", view}, Case{"the node holding it", holder},
                              Case{"the root above it", root}, Case{"a node with another parent", taken}}) {
    gxtest::LogCapture logged;
    view->setContainer(refusal.refused);
    EXPECT_TRUE(logged.contains("ScrollView::setContainer: the child is ")) << refusal.name;
    EXPECT_FALSE(view->initWithViewSize(Size(30, 30), refusal.refused)) << refusal.name;
    EXPECT_TRUE(logged.contains("ScrollView::initWithViewSize: the child is ")) << refusal.name;
    EXPECT_EQ(view->getContainer(), container) << refusal.name;
    EXPECT_EQ(container->getParent(), view) << refusal.name;
    EXPECT_EQ(view->getViewSize(), Size(100, 100)) << refusal.name;
  }
  elsewhere->release();
  gx::PoolManager::getInstance()->getCurrentPool()->clear();
  view->setContentOffset(Vec2(-5, -5));  // reads the container held
  EXPECT_EQ(view->getContainer(), container);

  view->setContainer(container);
  EXPECT_EQ(view->getContainer(), container) << "the view's own container may be set again";
  EXPECT_EQ(container->getParent(), view);
  root->release();
}
