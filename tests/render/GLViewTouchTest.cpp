// Touches injected in frame pixels travel through the GL view's design-resolution mapping
// and the director's view-to-GL conversion, and reach listeners in the dispatcher's order
// at the node-space points the layout puts them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "2d/Scene.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventListener.h"
#include "base/Touch.h"
#include "support/TestGLView.h"

namespace {

// One callback as it was heard. For a begin, nodePoint is the touch in the listener's own space,
// or in scene space for the fixed listener; for an end it stays zero.
struct Heard {
  std::string who;
  gx::Vec2 nodePoint;
};

// Builds a small scene in which each listener appends to heard_, so that a test can check both the
// order of delivery and the points.
class GLViewTouchTest : public ::testing::Test {
 protected:
  void TearDown() override {
    gx::Director* director = gx::Director::getInstance();
    // The director is shared by all tests, so it is shut down after each one. One more loop turn
    // follows end() before the pool is cleared of the objects the test left there.
    director->end();
    director->mainLoop();
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
  }

  // A scene of two overlapping nodes and a fixed-priority listener; the nodes report the
  // touch point in their own space (anchor-relative).
  void buildScene(gx::GLView* view, gx::ResolutionPolicy policy, gx::Director::Projection projection) {
    gx::Director* director = gx::Director::getInstance();
    director->setOpenGLView(view);
    director->setProjection(projection);
    // The view is already attached to the director at this point, and the nodes below are placed
    // in the 960 x 640 design area, not in frame pixels.
    view->setDesignResolutionSize(960, 640, policy);
    scene_ = gx::Scene::create();
    back_ = gx::Node::create();
    back_->setContentSize(gx::Size(100, 100));
    back_->setAnchorPoint(gx::Vec2(0.5f, 0.5f));
    // The centre of the design. With the anchor in the middle of the node, a touch at the centre
    // of the frame is (0, 0) in this node's space.
    back_->setPosition(480, 320);
    front_ = gx::Node::create();
    front_->setContentSize(gx::Size(100, 100));
    // The anchor is left at its default, the lower-left corner, so node space starts at (10, 500).
    front_->setPosition(10, 500);
    scene_->addChild(back_);
    scene_->addChild(front_);  // drawn later: on top, hears first
    listen(back_, "back");
    listen(front_, "front");
    auto* fixed = gx::EventListenerTouchOneByOne::create();
    fixed->onTouchBegan = [this](gx::Touch* touch, gx::Event*) {
      heard_.push_back({"fixed", touch->getLocation()});
      // Returning false declines the touch: the node listeners still hear it, and this one is not
      // told when it ends.
      return false;
    };
    // A negative priority puts this listener before those tied to scene nodes.
    director->getEventDispatcher()->addEventListenerWithFixedPriority(fixed, -1);
    director->runWithScene(scene_);
    // One loop turn puts the scene in place before a test injects any touches.
    director->mainLoop();
  }

  // The callbacks run long after this function has returned, so node and name are captured by
  // value.
  void listen(gx::Node* node, const std::string& name) {
    auto* listener = gx::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [this, node, name](gx::Touch* touch, gx::Event*) {
      heard_.push_back({name, node->convertTouchToNodeSpaceAR(touch)});
      // Claims each touch without testing whether it hits the node, so both nodes hear it wherever
      // it lands. Swallowing is not switched on, so the claim does not keep the touch from the
      // next listener.
      return true;
    };
    listener->onTouchEnded = [this, name](gx::Touch*, gx::Event*) { heard_.push_back({name + " end", {}}); };
    gx::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, node);
  }

  // Wraps one finger in the arrays that the view expects. The view matches an end to its begin by
  // id, so both calls have to use the same one.
  void touch(gx::GLView* view, intptr_t id, float x, float y, bool end) {
    intptr_t ids[] = {id};
    float xs[] = {x};
    float ys[] = {y};
    if (end) {
      view->handleTouchesEnd(1, ids, xs, ys);
    } else {
      view->handleTouchesBegin(1, ids, xs, ys);
    }
  }

  // Plain pointers that own nothing. They are valid while the director runs the scene, that is,
  // until TearDown.
  gx::Scene* scene_ = nullptr;
  gx::Node* back_ = nullptr;
  gx::Node* front_ = nullptr;
  std::vector<Heard> heard_;
};

// The tolerance absorbs the rounding of the matrix conversions. The text names the failing point,
// since a failure is reported at these lines and not at the caller's.
void expectPoint(const gx::Vec2& actual, float x, float y, const std::string& what) {
  EXPECT_NEAR(actual.x, x, 0.05f) << what;
  EXPECT_NEAR(actual.y, y, 0.05f) << what;
}

}  // namespace

TEST_F(GLViewTouchTest, ShowAllMapsFramePixelsThroughTheBars) {
  gxtest::TestGLView* view = gxtest::TestGLView::create(1136, 640, true);
  ASSERT_NE(view, nullptr) << "no headless GL surface";
  // The 2D projection maps the design area onto the scene exactly.
  buildScene(view, gx::RESOLUTION_SHOW_ALL, gx::Director::PROJECTION_2D);
  // The smaller ratio wins: 1136 / 960 is about 1.183 and 640 / 640 is 1. The design is then 960
  // pixels wide, which leaves (1136 - 960) / 2 = 88 pixels for each side bar.
  EXPECT_FLOAT_EQ(view->getScaleX(), 1.0f);
  EXPECT_FLOAT_EQ(view->getViewPortRect().origin.x, 88);

  // Pixel (100, 50) is view point (12, 50): GL point (12, 590), (2, 90) in the front node.
  touch(view, 1, 100, 50, false);
  // Stops the test if the count is wrong, because the entries are indexed next.
  ASSERT_EQ(heard_.size(), 3u);
  EXPECT_EQ(heard_[0].who, "fixed");
  expectPoint(heard_[0].nodePoint, 12, 590, "fixed sees the scene point");
  EXPECT_EQ(heard_[1].who, "front");
  expectPoint(heard_[1].nodePoint, 2, 90, "front node space");
  EXPECT_EQ(heard_[2].who, "back");

  heard_.clear();
  touch(view, 1, 100, 50, true);
  // Two entries and not three, since the fixed listener declined the touch when it began.
  ASSERT_EQ(heard_.size(), 2u);
  EXPECT_EQ(heard_[0].who, "front end");
  EXPECT_EQ(heard_[1].who, "back end");
  EXPECT_TRUE(view->getAllTouches().empty());
}

TEST_F(GLViewTouchTest, NoBorderCropsAndCentresTheDesign) {
  gxtest::TestGLView* view = gxtest::TestGLView::create(1136, 640, true);
  ASSERT_NE(view, nullptr) << "no headless GL surface";
  // The 3D projection's plane z = 0 is 0.17% wider than the window (its eye distance is
  // rounded), so only the centre maps exactly.
  buildScene(view, gx::RESOLUTION_NO_BORDER, gx::Director::PROJECTION_3D);
  // Here the larger ratio wins: 1136 / 960 = 1.18333. The design becomes 640 * 1.18333 = 757.33
  // pixels high, and centring it gives (640 - 757.33) / 2 = -58.67.
  EXPECT_NEAR(view->getScaleX(), 1.18333f, 1e-4);
  EXPECT_NEAR(view->getViewPortRect().origin.y, -58.67f, 0.01);

  // The middle of the frame is the middle of the design: the back node's anchor.
  touch(view, 7, 568, 320, false);
  ASSERT_EQ(heard_.size(), 3u);
  // Undoing the viewport gives 568 / 1.18333 = 480 and (320 + 58.67) / 1.18333 = 320. Flipping y
  // leaves 640 - 320 = 320.
  expectPoint(heard_[0].nodePoint, 480, 320, "fixed");
  EXPECT_EQ(heard_[1].who, "front");
  EXPECT_EQ(heard_[2].who, "back");
  expectPoint(heard_[2].nodePoint, 0, 0, "back node space");
  // Lifts the finger again so that the touch does not stay open after the test.
  touch(view, 7, 568, 320, true);
}

TEST(GLViewDesign, PoliciesGiveScalesViewportAndVisibleArea) {
  // One row of the table: the policy with its frame and design sizes first, then the expected
  // results.
  struct Case {
    gx::ResolutionPolicy policy;
    float frameW, frameH, designW, designH;
    float scaleX, scaleY;
    gx::Rect viewport;
    gx::Size visibleSize;
    gx::Vec2 visibleOrigin;
  };
  // Cropping leaves 640 / 1.18333 = 540.845 of the design height visible, starting at (640 -
  // 540.845) / 2 = 49.577. Fixed height keeps 640 and widens the visible area to 1136 / 1. Fixed
  // width scales by 1136 / 568 = 2 and shows 640 / 2 = 320 instead of the 100 asked for. Exact fit
  // scales each axis alone: 1000 / 500 = 2 and 500 / 500 = 1.
  const Case cases[] = {
      {gx::RESOLUTION_SHOW_ALL, 960, 640, 480, 320, 2, 2, {0, 0, 960, 640}, {480, 320}, {0, 0}},
      {gx::RESOLUTION_SHOW_ALL, 1136, 640, 960, 640, 1, 1, {88, 0, 960, 640}, {960, 640}, {0, 0}},
      {gx::RESOLUTION_NO_BORDER,
       1136,
       640,
       960,
       640,
       1.18333f,
       1.18333f,
       {0, -58.667f, 1136, 757.333f},
       {960, 540.845f},
       {0, 49.577f}},
      {gx::RESOLUTION_FIXED_HEIGHT, 1136, 640, 960, 640, 1, 1, {0, 0, 1136, 640}, {1136, 640}, {0, 0}},
      {gx::RESOLUTION_FIXED_WIDTH, 1136, 640, 568, 100, 2, 2, {0, 0, 1136, 640}, {568, 320}, {0, 0}},
      {gx::RESOLUTION_EXACT_FIT, 1000, 500, 500, 500, 2, 1, {0, 0, 1000, 500}, {500, 500}, {0, 0}},
  };
  for (const Case& c : cases) {
    gxtest::TestGLView* view =
        gxtest::TestGLView::create(static_cast<int>(c.frameW), static_cast<int>(c.frameH), true);
    ASSERT_NE(view, nullptr) << "no headless GL surface";
    view->setDesignResolutionSize(c.designW, c.designH, c.policy);
    const std::string what = "policy " + std::to_string(c.policy);
    EXPECT_NEAR(view->getScaleX(), c.scaleX, 1e-4) << what;
    EXPECT_NEAR(view->getScaleY(), c.scaleY, 1e-4) << what;
    const gx::Rect& viewport = view->getViewPortRect();
    EXPECT_NEAR(viewport.origin.x, c.viewport.origin.x, 1e-2) << what;
    EXPECT_NEAR(viewport.origin.y, c.viewport.origin.y, 1e-2) << what;
    EXPECT_NEAR(viewport.size.width, c.viewport.size.width, 1e-2) << what;
    EXPECT_NEAR(viewport.size.height, c.viewport.size.height, 1e-2) << what;
    EXPECT_NEAR(view->getVisibleSize().width, c.visibleSize.width, 1e-2) << what;
    EXPECT_NEAR(view->getVisibleSize().height, c.visibleSize.height, 1e-2) << what;
    EXPECT_NEAR(view->getVisibleOrigin().x, c.visibleOrigin.x, 1e-2) << what;
    EXPECT_NEAR(view->getVisibleOrigin().y, c.visibleOrigin.y, 1e-2) << what;
    // Compared with the view's own answer rather than the table's design size, because a policy
    // may replace one of its sides.
    EXPECT_EQ(gx::Director::getInstance()->getWinSize(), view->getDesignResolutionSize()) << what;
  }
  gx::PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST(GLViewDesign, ZeroDesignSizeIsRefused) {
  gxtest::TestGLView* view = gxtest::TestGLView::create(100, 100, false);
  view->setDesignResolutionSize(0, 50, gx::RESOLUTION_SHOW_ALL);
  // The refused call changes nothing: the design size still equals the frame size and the policy
  // is still unset. A width of 0 could not be used, since the scale divides by it.
  EXPECT_EQ(view->getDesignResolutionSize(), gx::Size(100, 100));
  EXPECT_EQ(view->getResolutionPolicy(), gx::RESOLUTION_UNKNOWN);
  gx::PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST(GLViewTouchSlots, FifteenSlotsTheLowestFreeReusedAndUnknownEndsIgnored) {
  gxtest::TestGLView* view = gxtest::TestGLView::create(100, 100, false);
  // Keeps the view alive independently of the pool; the release near the end balances it.
  view->retain();
  int began = 0;
  int ended = 0;
  auto* listener = gx::EventListenerTouchAllAtOnce::create();
  listener->onTouchesBegan = [&](const std::vector<gx::Touch*>& touches, gx::Event*) {
    // Adds up touches, not callbacks, because one call can report many.
    began += touches.size();
  };
  listener->onTouchesEnded = [&](const std::vector<gx::Touch*>& touches, gx::Event*) {
    ended += touches.size();
  };
  gx::EventDispatcher* dispatcher = gx::Director::getInstance()->getEventDispatcher();
  // The dispatcher belongs to the shared director, so the test does not rely on the state it was
  // left in.
  dispatcher->setEnabled(true);
  dispatcher->addEventListenerWithFixedPriority(listener, 1);

  std::vector<intptr_t> ids;
  std::vector<float> xs, ys;
  for (int i = 0; i < 16; ++i) {
    // The ids start at 1000 so that they cannot be mistaken for slot numbers, which run from 0 to
    // 14.
    ids.push_back(1000 + i);
    xs.push_back(static_cast<float>(i));
    ys.push_back(0);
  }
  view->handleTouchesBegin(16, ids.data(), xs.data(), ys.data());
  EXPECT_EQ(began, 15);  // the sixteenth finger is never reported
  ASSERT_EQ(view->getAllTouches().size(), 15u);
  // A touch's id is its slot, not the number the platform gave the finger: the fifteenth finger
  // came in as 1014.
  EXPECT_EQ(view->getAllTouches()[14]->getID(), 14);

  intptr_t unknown[] = {42};
  view->handleTouchesEnd(1, unknown, xs.data(), ys.data());
  EXPECT_EQ(ended, 0);
  view->handleTouchesEnd(1, &ids[15], xs.data(), ys.data());  // the ignored sixteenth
  EXPECT_EQ(ended, 0);

  // Finger 1003 holds slot 3, so this frees a slot in the middle while the others stay taken.
  view->handleTouchesEnd(1, &ids[3], xs.data(), ys.data());
  EXPECT_EQ(ended, 1);
  intptr_t fresh[] = {77};
  view->handleTouchesBegin(1, fresh, xs.data(), ys.data());
  gx::Touch* reused = nullptr;
  for (gx::Touch* t : view->getAllTouches()) {
    // Searches by slot number, so the test makes no assumption about the order of the list.
    if (t->getID() == 3) reused = t;
  }
  ASSERT_NE(reused, nullptr);  // slot 3 was the lowest free one

  // End everything that is still down, so no touch outlives the test.
  ids[3] = 77;
  // Covers the first 15 ids, with 77 now in place of 1003; the ignored sixteenth is left out.
  // These 15 and the one ended earlier make 16.
  view->handleTouchesEnd(15, ids.data(), xs.data(), ys.data());
  EXPECT_EQ(ended, 16);
  EXPECT_TRUE(view->getAllTouches().empty());
  // The callbacks refer to local variables of this test, so the listener has to go before the
  // function returns.
  dispatcher->removeEventListener(listener);
  view->release();
  gx::PoolManager::getInstance()->getCurrentPool()->clear();
}
