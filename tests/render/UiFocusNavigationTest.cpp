// Focus navigation by arrow keys injected through the director's keyboard dispatch: a table
// of moves through vertical, horizontal and nested layouts (the edges, loop focus, the
// nearest or farthest child of a layout entered, skipped children, whole-number distances),
// the order of the focus callbacks, a scan that cannot find a widget, and the navigation
// going with the focused widget.
#include <functional>
#include <memory>

#include "UiScrollingFixture.h"
#include "base/AutoreleasePool.h"
#include "base/EventDispatcher.h"
#include "base/EventListener.h"
#include "ui/Layout.h"
#include "ui/ScrollView.h"

using gx::Size;
using gx::Vec2;
using gx::ui::Layout;
using gx::ui::Widget;
using Key = gx::EventKeyboard::KeyCode;

namespace {

// Adds focus counting to the scrolling fixture, whose harness, scene and log it uses. A test
// builds a tree, calls startOn() and then key(), and reads the outcome from the widgets,
// `focusEvents` and `log`.
class UiFocusNavigationTest : public gxtest::UiScrollingTest {
 public:
  void SetUp() override {
    UiScrollingTest::SetUp();
    focusListener = gx::EventListenerFocus::create();
    // Writes to the same log as the widget callbacks some tests install, so one comparison can
    // check the order of both.
    focusListener->onFocusChanged = [this](Widget*, Widget* got) {
      ++focusEvents;
      log.push_back("event " + (got != nullptr ? got->getName() : std::string("none")));
    };
    harness.director()->getEventDispatcher()->addEventListenerWithFixedPriority(focusListener, 1);
  }
  void TearDown() override {
    // Navigation is switched by a static call and would stay on for the next test. The listener's
    // callback holds `this`, so it must be removed before the fixture is destroyed.
    Widget::enableDpadNavigation(false);
    harness.director()->getEventDispatcher()->removeEventListener(focusListener);
  }

  // Press and release, as the window sends an arrow key.
  void key(Key code) {
    // The tests expect one move for each call, so only one of the two events may move the focus.
    // Each event lives on the stack for one pass and is handled within dispatchEvent().
    for (bool pressed : {true, false}) {
      gx::EventKeyboard event(code, pressed);
      harness.director()->getEventDispatcher()->dispatchEvent(&event);
    }
  }

  // A 20 x 20 widget centred on (x, y) of its parent.
  static Widget* widget(const std::string& name, float x = 0, float y = 0) {
    Widget* w = Widget::create();
    w->setName(name);
    w->setContentSize(Size(20, 20));
    w->setPosition(Vec2(x, y));
    return w;
  }
  // The children are added in the order given, which is the order a vertical or horizontal layout
  // moves through. With ABSOLUTE the positions given to widget() count instead.
  static Layout* layout(Layout::Type type, std::initializer_list<gx::Node*> children) {
    Layout* l = Layout::create();
    l->setLayoutType(type);
    for (gx::Node* child : children) l->addChild(child);
    return l;
  }

  // Starts navigation on `start` with the focus there and no event counted yet.
  void startOn(Widget* start) {
    // The counters are cleared last, so an event caused by requestFocus() itself is not taken for
    // the result of a key.
    start->requestFocus();
    Widget::enableDpadNavigation(true);
    focusEvents = 0;
    log.clear();
  }

  gx::EventListenerFocus* focusListener = nullptr;
  int focusEvents = 0;
};

struct Move {
  const char* name;
  // Builds the tree under the scene; gives the widget that starts with the focus.
  std::function<Widget*(gx::Scene*)> build;
  Key key;
  const char* expected;  // the name of the widget holding the focus afterwards
  bool event;            // whether a focus event was dispatched
};

TEST_F(UiFocusNavigationTest, MovesByTheArrowKeys) {
  using T = Layout::Type;
  const Move moves[] = {
      {"down from the last of a column stays", [](gx::Scene* scene) {
         Widget* last = widget("w3");
         scene->addChild(layout(T::VERTICAL, {widget("w1"), widget("w2"), last}));
         return last;
       }, Key::KEY_DPAD_DOWN, "w3", false},
      {"loop focus wraps to the first", [](gx::Scene* scene) {
         Widget* last = widget("w3");
         Layout* column = layout(T::VERTICAL, {widget("w1"), widget("w2"), last});
         column->setLoopFocus(true);
         scene->addChild(column);
         return last;
       }, Key::KEY_DPAD_DOWN, "w1", true},
      {"up from the top of a column inside a row stays", [](gx::Scene* scene) {
         // Up has no meaning along the enclosing row, so the row's other child "x" must not
         // receive the focus either.
         Widget* first = widget("v1");
         scene->addChild(layout(T::HORIZONTAL, {layout(T::VERTICAL, {first, widget("v2")}), widget("x")}));
         return first;
       }, Key::KEY_DPAD_UP, "v1", false},
      {"right into a layout whose first widget lies ahead: the nearest", [](gx::Scene* scene) {
         // The layout being entered decides by its first widget: b1 at 130 lies ahead of 100, so
         // the nearest is taken, and b1 at 30 beats b2 at 60.
         Widget* start = widget("a1", 100, 100);
         Layout* target = layout(T::ABSOLUTE, {widget("b1", 130, 100), widget("b2", 160, 100)});
         scene->addChild(layout(T::HORIZONTAL, {layout(T::HORIZONTAL, {start}), target}));
         return start;
       }, Key::KEY_DPAD_RIGHT, "b1", true},
      {"right into a layout whose first widget lies behind: the farthest", [](gx::Scene* scene) {
         // Here b1 at 60 lies behind the start at 100, which turns the choice to the farthest: b2
         // at a distance of 60 beats b1 at 40.
         Widget* start = widget("a1", 100, 100);
         Layout* target = layout(T::ABSOLUTE, {widget("b1", 60, 100), widget("b2", 160, 100)});
         scene->addChild(layout(T::HORIZONTAL, {layout(T::HORIZONTAL, {start}), target}));
         return start;
       }, Key::KEY_DPAD_RIGHT, "b2", true},
      {"disabled widgets and plain nodes are skipped", [](gx::Scene* scene) {
         Widget* start = widget("w1");
         // Both kinds of child to be skipped stand in a row between start and w3, so one key press
         // has to pass over the two.
         Widget* disabled = widget("w2");
         disabled->setFocusEnabled(false);
         scene->addChild(layout(T::VERTICAL, {start, disabled, gx::Node::create(), widget("w3")}));
         return start;
       }, Key::KEY_DPAD_DOWN, "w3", true},
      {"a nested layout 10.7 away counts 10 and beats a widget 10.5 away", [](gx::Scene* scene) {
         // The distance to c1 inside the nested layout is 110.7 - 100 = 10.7, cut to 10, while the
         // plain widget keeps its 10.5. Without the cut "d" would win.
         Widget* start = widget("a1", 100, 100);
         Layout* nested = layout(T::ABSOLUTE, {widget("c1", 110.7f, 100)});
         Layout* target = layout(T::ABSOLUTE, {nested, widget("d", 110.5f, 100)});
         scene->addChild(layout(T::HORIZONTAL, {layout(T::HORIZONTAL, {start}), target}));
         return start;
       }, Key::KEY_DPAD_RIGHT, "c1", true},
      {"down through a vertical scroll view's content", [](gx::Scene* scene) {
         Widget* first = widget("s1");
         auto* scroll = gx::ui::ScrollView::create();
         scroll->setLayoutType(T::VERTICAL);
         scroll->addChild(first);
         scroll->addChild(widget("s2"));
         scene->addChild(scroll);
         return first;
       }, Key::KEY_DPAD_DOWN, "s2", true},
  };
  for (const Move& move : moves) {
    // Each case starts from an empty scene. Navigation was switched off at the end of the previous
    // one, so it is not active while the widget that held the focus is removed.
    scene()->removeAllChildren();
    Widget* start = move.build(scene());
    startOn(start);
    key(move.key);
    // The focused widget is shared by all widgets, so asking `start` also works after the focus
    // has moved away from it.
    Widget* focused = start->getCurrentFocusedWidget();
    ASSERT_NE(focused, nullptr) << move.name;
    EXPECT_EQ(focused->getName(), move.expected) << move.name;
    EXPECT_TRUE(focused->isFocused()) << move.name;
    EXPECT_EQ(focusEvents, move.event ? 1 : 0) << move.name;
    Widget::enableDpadNavigation(false);
  }
}

TEST_F(UiFocusNavigationTest, DownThroughAColumnThenTheCallbacksInOrder) {
  Widget* w1 = widget("w1");
  Widget* w2 = widget("w2");
  Widget* w3 = widget("w3");
  scene()->addChild(layout(Layout::Type::VERTICAL, {w1, w2, w3}));
  for (Widget* w : {w1, w2, w3}) {
    // The widget's existing handler is kept and called after logging, since assigning a new one
    // replaces it. It is captured by value because the local ends with each pass of the loop.
    auto previous = w->onFocusChanged;
    w->onFocusChanged = [this, w, previous](Widget* lost, Widget* got) {
      log.push_back(std::string(w == got ? "gain " : "lose ") + w->getName());
      previous(lost, got);
    };
  }
  startOn(w1);
  key(Key::KEY_DPAD_DOWN);
  // The widget that gains is told first, then the one that loses, and listeners get the event
  // last. Code in a gain callback therefore runs before the old widget has heard of its loss.
  EXPECT_EQ(log, (std::vector<std::string>{"gain w2", "lose w1", "event w2"}));
  key(Key::KEY_DPAD_DOWN);
  EXPECT_TRUE(w3->isFocused());
  EXPECT_FALSE(w2->isFocused());
  key(Key::KEY_DPAD_DOWN);
  EXPECT_TRUE(w3->isFocused());
  EXPECT_EQ(focusEvents, 2) << "none for the press at the end";
  key(Key::KEY_BACK);
  EXPECT_EQ(focusEvents, 2) << "other keys are ignored";
}

TEST_F(UiFocusNavigationTest, TheNextFocusCallbackDecidesTheMoveAndIsAskedTwice) {
  Widget* w1 = widget("w1");
  Widget* other = widget("other");
  // w2 would be the ordinary target, so focus on `other` can only come from the callback.
  scene()->addChild(layout(Layout::Type::VERTICAL, {w1, widget("w2"), other}));
  int asked = 0;
  w1->onNextFocusedWidget = [&](Widget::FocusDirection) {
    ++asked;
    return other;
  };
  startOn(w1);
  key(Key::KEY_DPAD_DOWN);
  // One key press calls the callback twice, so a callback must give the same answer both times and
  // any side effect in it happens twice.
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(other->isFocused());
}

TEST_F(UiFocusNavigationTest, AScanOverPlainNodesAndUnfocusableWidgetsEnds) {
  Widget* start = widget("start");
  Layout* column = layout(Layout::Type::VERTICAL, {start, gx::Node::create()});
  column->setLoopFocus(true);
  scene()->addChild(column);
  startOn(start);
  // The focused widget itself refuses focus: the wrap-around finds only it, again and again.
  start->setFocusEnabled(false);
  // Both directions are tried, as each scans its own way round the loop. Returning from key() at
  // all is part of the test: a scan that waited for a focusable widget would never end.
  key(Key::KEY_DPAD_DOWN);
  key(Key::KEY_DPAD_UP);
  EXPECT_EQ(start->getCurrentFocusedWidget(), start);
  EXPECT_EQ(focusEvents, 0);

  // No widget in a layout at all: its accumulated size is the plain sum.
  Layout* empty = layout(Layout::Type::VERTICAL, {gx::Node::create()});
  scene()->addChild(empty);
  Widget* outside = widget("outside");
  scene()->addChild(layout(Layout::Type::HORIZONTAL, {outside, empty}));
  startOn(outside);
  key(Key::KEY_DPAD_RIGHT);
  EXPECT_EQ(focusEvents, 0);
}

TEST_F(UiFocusNavigationTest, DestroyingTheFocusedWidgetSwitchesNavigationOff) {
  Widget* w1 = widget("w1");
  Widget* w2 = widget("w2");
  Layout* column = layout(Layout::Type::VERTICAL, {w1, w2, widget("w3")});
  scene()->addChild(column);
  frame();
  startOn(w1);
  column->removeChild(w1);
  // Drops any reference the pool still holds, so w1 is destroyed here and not at some later frame.
  gx::PoolManager::getInstance()->getCurrentPool()->clear();
  // Asked through w2, because w1 no longer exists. Null shows that the record of the focused
  // widget was cleared and doesn't point at freed memory.
  EXPECT_EQ(w2->getCurrentFocusedWidget(), nullptr);
  key(Key::KEY_DPAD_DOWN);
  EXPECT_EQ(focusEvents, 0) << "no navigation left";
  EXPECT_FALSE(w2->isFocused());

  // startOn() gives w2 the focus and enables navigation again, so the switch-off is not permanent.
  startOn(w2);
  key(Key::KEY_DPAD_DOWN);
  EXPECT_EQ(w2->getCurrentFocusedWidget()->getName(), "w3") << "switched on again, it moves";
}

}  // namespace
