// Widget touches injected through the real GL view and event dispatcher: the event sequences
// of a press and release, a press that moves out, a cancelled touch; the claim conditions
// (clipping layouts, invisible ancestor nodes, disabled ancestor widgets); interception by
// the widget parent; and a fresh, swallowing listener after touch is switched off and on.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "2d/Scene.h"
#include "base/Director.h"
#include "platform/GLView.h"
#include "support/SceneHarness.h"
#include "ui/Layout.h"
#include "ui/Widget.h"

using gx::Size;
using gx::Vec2;
using gx::ui::Layout;
using gx::ui::Widget;

namespace {

using Log = std::vector<std::string>;

// Indexed by the value of the touch event type, so the order must match the enum. The old-style
// callback passes the same values as plain ints.
const char* kTypeNames[] = {"began", "moved", "ended", "canceled"};

// The target of the deprecated selector pair.
class LegacyTarget : public gx::Ref {
 public:
  explicit LegacyTarget(Log* log) : log_(log) {}
  void onTouch(gx::Ref*, int type) { log_->push_back(std::string("legacy ") + kTypeNames[type]); }

 private:
  // Not owned: the log has to outlive the target. The same holds for the layout's pointer below.
  Log* log_;
};

// A layout that records what its widget children offer it.
class InterceptingLayout : public Layout {
 public:
  static InterceptingLayout* create(Log* log) {
    auto* layout = new InterceptingLayout();
    layout->init();
    // Set before the layout is handed out, since interceptTouchEvent() uses the pointer without a
    // check.
    layout->log_ = log;
    layout->autorelease();
    return layout;
  }
  void interceptTouchEvent(TouchEventType type, Widget* sender, gx::Touch*) override {
    // Only records and does not call the base method, so the log holds exactly what the child
    // offered to this parent.
    log_->push_back(std::string("intercept ") + kTypeNames[static_cast<int>(type)] + " " + sender->getName());
  }

 private:
  Log* log_ = nullptr;
};

// The members are public because the case lambdas reach them through a plain fixture pointer,
// which protected access would not allow from a test class derived from it.
class UiWidgetTouchTest : public ::testing::Test {
 public:
  void SetUp() override { ASSERT_TRUE(harness.ok()) << "no headless GL surface"; }

  // A touch-enabled 100 x 100 widget with its lower-left corner at (x, y) of its parent.
  Widget* touchable(const std::string& name, float x, float y) {
    Widget* widget = Widget::create();
    widget->setName(name);
    widget->setContentSize(Size(100, 100));
    // With the anchor at the corner, a widget at (0, 0) covers x and y from 0 to 100, which the
    // touch points below count on.
    widget->setAnchorPoint(Vec2::ZERO);
    widget->setPosition(Vec2(x, y));
    widget->setTouchEnabled(true);
    // The name is captured by value, as the listener outlives this call. Every entry starts with
    // it, so widgets that share a log can be told apart.
    widget->addTouchEventListener([this, name](gx::Ref*, Widget::TouchEventType type) {
      log.push_back(name + " " + kTypeNames[static_cast<int>(type)]);
    });
    widget->addClickEventListener([this, name](gx::Ref*) { log.push_back(name + " click"); });
    return widget;
  }

  // Touch phases at scene points (GL y up); the view takes frame pixels, y down.
  void touch(void (gx::GLView::*phase)(int, intptr_t[], float[], float[]), float x, float y) {
    // One finger whose id is the same in every call; that is how the view ties a move or an end to
    // the touch that began.
    intptr_t ids[] = {1};
    float xs[] = {x};
    // Turns y over: a scene point at y = 50 in the 240-high view is passed as 190.
    float ys[] = {static_cast<float>(harness.height()) - y};
    (harness.director()->getOpenGLView()->*phase)(1, ids, xs, ys);
  }
  void began(float x, float y) { touch(&gx::GLView::handleTouchesBegin, x, y); }
  void moved(float x, float y) { touch(&gx::GLView::handleTouchesMove, x, y); }
  void ended(float x, float y) { touch(&gx::GLView::handleTouchesEnd, x, y); }
  void cancelled(float x, float y) { touch(&gx::GLView::handleTouchesCancel, x, y); }

  gxtest::SceneHarness harness{320, 240, gxtest::SceneHarness::View::Flat2D};
  Log log;
};

}  // namespace

TEST_F(UiWidgetTouchTest, SequencesOfPhasesGiveTheirEventsInOrder) {
  struct Case {
    const char* what;
    // A plain function pointer, so the case lambdas capture nothing and get the fixture as an
    // argument.
    void (*play)(UiWidgetTouchTest*);
    Log expected;
  };
  const Case cases[] = {
      {"press and release inside",
       [](UiWidgetTouchTest* t) {
         // Released at a different point but still inside the widget, which counts as a click.
         t->began(50, 50);
         t->ended(60, 60);
       },
       {"intercept began w", "w began", "legacy began", "intercept ended w", "w ended", "legacy ended", "w click"}},
      {"press, move out, release",
       [](UiWidgetTouchTest* t) {
         // (200, 200) is outside the 100 x 100 widget. The parent is still told "ended", but the
         // widget's own listeners get "canceled" and there is no click.
         t->began(50, 50);
         t->moved(200, 200);
         t->ended(200, 200);
       },
       {"intercept began w", "w began", "legacy began", "intercept moved w", "w moved", "legacy moved",
        "intercept ended w", "w canceled", "legacy canceled"}},
      {"a cancelled touch",
       [](UiWidgetTouchTest* t) {
         // A cancel goes to the widget's listeners only; the parent's interception is not called
         // for it.
         t->began(50, 50);
         t->cancelled(50, 50);
       },
       {"intercept began w", "w began", "legacy began", "w canceled", "legacy canceled"}},
  };
  for (const Case& c : cases) {
    InterceptingLayout* parent = InterceptingLayout::create(&log);
    parent->setContentSize(Size(320, 240));
    Widget* widget = touchable("w", 0, 0);
    // Lives on the stack and is gone at the end of the loop body, so the widget's pointer to it is
    // cleared before that.
    LegacyTarget target(&log);
    // Both kinds of listener are set on the widget to fix their order: the new-style one is told
    // first, then the old one.
    widget->addTouchEventListener(&target, toucheventselector(LegacyTarget::onTouch));
    parent->addChild(widget);
    harness.scene()->addChild(parent);
    harness.drawFrame();
    // Cleared after the frame, so that only what the injected touches cause is compared.
    log.clear();
    c.play(this);
    EXPECT_EQ(log, c.expected) << c.what;
    EXPECT_FALSE(widget->isHighlighted()) << c.what;
    widget->addTouchEventListener(nullptr, nullptr);
    parent->removeFromParent();
  }
}

TEST_F(UiWidgetTouchTest, MovingOutTurnsTheHighlightOff) {
  Widget* widget = touchable("w", 0, 0);
  harness.scene()->addChild(widget);
  harness.drawFrame();
  began(50, 50);
  EXPECT_TRUE(widget->isHighlighted());
  // x = 150 is past the right edge at 100. The finger is still down, so coming back to 90 turns
  // the highlight on again.
  moved(150, 50);
  EXPECT_FALSE(widget->isHighlighted());
  moved(90, 50);
  EXPECT_TRUE(widget->isHighlighted()) << "back inside";
  ended(90, 50);
  const gx::Vec2 end = widget->getTouchEndPosition();
  // The end position is back in scene coordinates: the y that touch() turned over for the view
  // reads 50 again.
  EXPECT_FLOAT_EQ(end.x, 90);
  EXPECT_FLOAT_EQ(end.y, 50);
}

TEST_F(UiWidgetTouchTest, NoClaimOutsideAClippingLayoutOrUnderHiddenOrDisabledAncestors) {
  struct Case {
    const char* what;
    Widget* (*build)(UiWidgetTouchTest*, gx::Node* root);
  };
  const Case cases[] = {
      {"a clipping layout that does not contain the point",
       [](UiWidgetTouchTest* t, gx::Node* root) {
         Layout* clip = Layout::create();
         // The touch at (60, 60) is inside the 100 x 100 widget but outside this 40 x 40 layout,
         // so only the clipping can refuse it.
         clip->setContentSize(Size(40, 40));
         clip->setClippingEnabled(true);
         clip->setClippingType(Layout::ClippingType::SCISSOR);
         root->addChild(clip);
         Widget* widget = t->touchable("w", 0, 0);
         clip->addChild(widget);
         return widget;
       }},
      {"an invisible ancestor node",
       [](UiWidgetTouchTest* t, gx::Node* root) {
         gx::Node* hidden = gx::Node::create();
         // A plain node, not a widget, so the visibility check has to look at every ancestor and
         // not just at widgets.
         hidden->setVisible(false);
         root->addChild(hidden);
         Widget* widget = t->touchable("w", 0, 0);
         hidden->addChild(widget);
         return widget;
       }},
      {"a disabled ancestor widget with plain nodes between",
       [](UiWidgetTouchTest* t, gx::Node* root) {
         Widget* disabled = Widget::create();
         disabled->setEnabled(false);
         root->addChild(disabled);
         // Two plain nodes in between, so a search that looked only at the direct parent would
         // miss the disabled widget.
         gx::Node* plain = gx::Node::create();
         disabled->addChild(plain);
         gx::Node* plainer = gx::Node::create();
         plain->addChild(plainer);
         Widget* widget = t->touchable("w", 0, 0);
         plainer->addChild(widget);
         return widget;
       }},
  };
  for (const Case& c : cases) {
    // A root for each case, so that removing it takes the whole tree away before the next one.
    gx::Node* root = gx::Node::create();
    harness.scene()->addChild(root);
    Widget* widget = c.build(this, root);
    harness.drawFrame();
    log.clear();
    // The point lies inside the widget in every case, so the ancestor alone explains an empty log.
    began(60, 60);
    ended(60, 60);
    EXPECT_TRUE(log.empty()) << c.what;
    EXPECT_FALSE(widget->isHighlighted()) << c.what;
    root->removeFromParent();
  }
}

TEST_F(UiWidgetTouchTest, ReEnablingMakesAFreshSwallowingListener) {
  Widget* below = touchable("below", 0, 0);
  Widget* above = touchable("above", 0, 0);
  harness.scene()->addChild(below);
  // Added last, so it lies on top and is offered the touch before the widget at the same place
  // below it.
  harness.scene()->addChild(above);
  // Undone by switching touch off and on: the new listener swallows by default. Had the setting
  // survived, "below" would have logged its events as well.
  above->setSwallowTouches(false);
  above->setTouchEnabled(false);
  above->setTouchEnabled(true);
  harness.drawFrame();
  began(50, 50);
  ended(50, 50);
  EXPECT_EQ(log, (Log{"above began", "above ended", "above click"})) << "the top widget swallows again";
}
