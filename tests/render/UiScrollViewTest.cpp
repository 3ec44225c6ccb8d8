// The scroll view on the 1/30 s clock with touches through the real dispatch: the takeover
// of a child's touch after 5 points, a non-swallowing child scrolling once per move, the
// destination of every scrollTo and jumpTo, drags held against an edge with bounce off and
// on, the bounce back, the inertia of a fling, and both auto-scroll forms.
#include <cmath>
#include <functional>
#include <limits>

#include "UiScrollingFixture.h"
#include "ui/ScrollView.h"

using gx::Size;
using gx::Vec2;
using gx::ui::ScrollView;
using EventType = gx::ui::ScrollView::EventType;
using Direction = gx::ui::ScrollView::Direction;

namespace {

// Extends the shared fixture with a way to build a view, read its scroll position and drag it.
// Views built in one test all report to the same event list, and each new view is laid over the
// earlier ones at the origin, so the tests that build several of them drive them by calls and not
// by touches.
class UiScrollViewTest : public gxtest::UiScrollingTest {
 public:
  // A view of the size at the scene's origin over content of the inner size; its events go
  // to `events`.
  ScrollView* view(Size size, Size inner, Direction direction = Direction::VERTICAL) {
    // The view keeps its default position, so scene points and view points agree in the touch
    // tests. Content taller than the view starts with its top aligned: a 300 high view over 900
    // high content puts the container at 300 - 900 = -600.
    ScrollView* scroll = ScrollView::create();
    scroll->setDirection(direction);
    scroll->setContentSize(size);
    scroll->setInnerContainerSize(inner);
    scroll->addEventListener([this](gx::Ref*, EventType type) { events.push_back(type); });
    scene()->addChild(scroll);
    return scroll;
  }

  // Reads the container's y, which rises as the content is scrolled towards its bottom. For a 300
  // high view over 900 high content, -600 shows the top and 0 shows the bottom; a value above 0 is
  // past the bottom edge.
  static float bottomOf(ScrollView* scroll) { return scroll->getInnerContainer()->getPosition().y; }

  // A drag on the view itself from (x, y) by `dy` in `steps` moves, one frame of time each.
  void drag(ScrollView* scroll, float x, float y, float dy, int steps) {
    // The touch is left down after the last move, so the caller has to end it, at (x, y + dy) if
    // the release is to add no movement.
    began(x, y);
    for (int i = 1; i <= steps; ++i) {
      // The view is updated by hand before each move, which gives the gesture a duration. Without
      // it the drag would take no time and a release could not start a fling.
      scroll->update(kFrame);
      // Positions are counted from the start point and not from the previous move, so rounding
      // does not add up and the last move lands on y + dy. A drag from 100 by 700 in 7 steps goes
      // through 200, 300 and so on to 800.
      moved(x, y + dy * static_cast<float>(i) / static_cast<float>(steps));
    }
  }

  // Grows over the whole test; tests clear it before the phase whose events they want to check.
  std::vector<EventType> events;
};

TEST_F(UiScrollViewTest, AChildKeepsItsTouchForFivePointsThenTheViewTakesItOver) {
  ScrollView* scroll = view(Size(200, 300), Size(200, 900));
  // Content y 700 is on screen at y 100 (the container starts at -600).
  scroll->addChild(touchable("button", Size(100, 100), 0, 700));
  frame();
  // The button covers y 100 to 200 and x 0 to 100 on screen, so the touch starts at its centre.
  began(50, 150);
  moved(50, 154);
  EXPECT_TRUE(dynamic_cast<gx::ui::Widget*>(scroll->getChildByName("button"))->isHighlighted());
  EXPECT_FLOAT_EQ(bottomOf(scroll), -600.0f) << "the content stays within 5 points";
  ended(50, 154);
  EXPECT_EQ(log.back(), "button click") << "a tap within 5 points is a click";

  // Emptied so that the comparison at the end covers the second touch alone.
  log.clear();
  began(50, 150);
  // Ten points exceed the limit of 5. The content then moves by the full 10, from -600 to -590;
  // the 5 points of tolerance are not subtracted.
  moved(50, 160);
  EXPECT_FALSE(dynamic_cast<gx::ui::Widget*>(scroll->getChildByName("button"))->isHighlighted());
  EXPECT_FLOAT_EQ(bottomOf(scroll), -590.0f) << "the content follows the move beyond 5 points";
  moved(50, 170);
  EXPECT_FLOAT_EQ(bottomOf(scroll), -580.0f);
  ended(50, 170);
  // The child still hears of the moves, but its touch finishes as canceled, so neither "ended" nor
  // a click may appear.
  EXPECT_EQ(log, (std::vector<std::string>{"button began", "button moved", "button moved", "button canceled"}));
}

TEST_F(UiScrollViewTest, ANonSwallowingChildScrollsOncePerMove) {
  ScrollView* scroll = view(Size(200, 300), Size(200, 900));
  gx::ui::Widget* child = touchable("child", Size(100, 100), 0, 700);
  // Without swallowing, a touch on the child can also reach the view behind it, so one move could
  // be handled twice. The 20 point move tells the cases apart: -580 when handled once, -560 when
  // handled twice.
  child->setSwallowTouches(false);
  scroll->addChild(child);
  frame();
  began(50, 150);
  moved(50, 170);
  EXPECT_FLOAT_EQ(bottomOf(scroll), -580.0f);
  EXPECT_EQ(std::count(events.begin(), events.end(), EventType::SCROLLING), 1);
  moved(50, 180);
  EXPECT_FLOAT_EQ(bottomOf(scroll), -570.0f) << "one step per move, not two";
  ended(50, 180);
  began(150, 150);  // the view itself: its own touch works after the intercepted one
  moved(150, 160);
  EXPECT_FLOAT_EQ(bottomOf(scroll), -560.0f);
  ended(150, 160);
}

// Every destination, through the jump and through a constant-speed scroll of 1 s.
TEST_F(UiScrollViewTest, DestinationsOfTheScrollAndJumpOperations) {
  // One row holds a jump and a timed scroll that must end at the same container position. Rows
  // whose target is the starting position, such as "top" and "left", first jump away, since a
  // fresh view is already there and the check would pass without any movement.
  struct Case {
    const char* name;
    Direction direction;
    std::function<void(ScrollView*)> jump;
    std::function<void(ScrollView*)> scroll;  // empty where a clamp makes it differ
    Vec2 expected;
  };
  // A 300 x 400 view; vertical content 300 x 1200, both-way content 900 x 1200: m = -800,
  // n = 600; the container starts at (0, -800).
  const Case cases[] = {
      {"bottom", Direction::VERTICAL, [](ScrollView* s) { s->jumpToBottom(); },
       [](ScrollView* s) { s->scrollToBottom(1, false); }, Vec2(0, 0)},
      {"top", Direction::VERTICAL, [](ScrollView* s) { s->jumpToBottom(); s->jumpToTop(); },
       [](ScrollView* s) { s->jumpToBottom(); s->scrollToTop(1, false); }, Vec2(0, -800)},
      {"percent 0", Direction::VERTICAL, [](ScrollView* s) { s->jumpToPercentVertical(0); }, nullptr, Vec2(0, -800)},
      {"percent 100", Direction::VERTICAL, [](ScrollView* s) { s->jumpToPercentVertical(100); },
       [](ScrollView* s) { s->scrollToPercentVertical(100, 1, false); }, Vec2(0, 0)},
      {"percent -50", Direction::VERTICAL, [](ScrollView* s) { s->jumpToPercentVertical(-50); }, nullptr,
       Vec2(0, -800)},
      {"percent 150", Direction::VERTICAL, [](ScrollView* s) { s->jumpToPercentVertical(150); }, nullptr,
       Vec2(0, 400)},
      {"corner on a vertical view", Direction::VERTICAL, [](ScrollView* s) { s->jumpToBottomRight(); },
       [](ScrollView* s) { s->scrollToTopLeft(1, false); }, Vec2(0, -800)},
      {"both ways on a vertical view", Direction::VERTICAL,
       [](ScrollView* s) { s->jumpToPercentBothDirection(Vec2(50, 50)); },
       [](ScrollView* s) { s->scrollToPercentBothDirection(Vec2(50, 50), 1, false); }, Vec2(0, -800)},
      {"right", Direction::BOTH, [](ScrollView* s) { s->jumpToRight(); },
       [](ScrollView* s) { s->scrollToRight(1, false); }, Vec2(-600, -800)},
      {"left", Direction::BOTH, [](ScrollView* s) { s->jumpToRight(); s->jumpToLeft(); },
       [](ScrollView* s) { s->jumpToRight(); s->scrollToLeft(1, false); }, Vec2(0, -800)},
      {"top right", Direction::BOTH, [](ScrollView* s) { s->jumpToTopRight(); },
       [](ScrollView* s) { s->scrollToTopRight(1, false); }, Vec2(-600, -800)},
      {"bottom left", Direction::BOTH, [](ScrollView* s) { s->jumpToBottomLeft(); },
       [](ScrollView* s) { s->scrollToBottomLeft(1, false); }, Vec2(0, 0)},
      {"bottom right", Direction::BOTH, [](ScrollView* s) { s->jumpToBottomRight(); },
       [](ScrollView* s) { s->scrollToBottomRight(1, false); }, Vec2(-600, 0)},
      {"top left", Direction::BOTH, [](ScrollView* s) { s->jumpToBottomRight(); s->jumpToTopLeft(); },
       [](ScrollView* s) { s->jumpToBottomRight(); s->scrollToTopLeft(1, false); }, Vec2(0, -800)},
      {"horizontal percent", Direction::BOTH, [](ScrollView* s) { s->jumpToPercentHorizontal(50); },
       [](ScrollView* s) { s->scrollToPercentHorizontal(50, 1, false); }, Vec2(-300, -800)},
      {"both percent", Direction::BOTH, [](ScrollView* s) { s->jumpToPercentBothDirection(Vec2(50, 25)); },
       [](ScrollView* s) { s->scrollToPercentBothDirection(Vec2(50, 25), 1, false); }, Vec2(-300, -600)},
  };
  // Percentages run from the top and from the left. For "both percent", x is -600 * 0.50 = -300
  // and y is -800 + 800 * 0.25 = -600. The vertical jump is limited on one side: -50 % would give
  // -1200 and stays at -800, while 150 % gives -800 + 1200 = 400 and is kept.
  for (const Case& c : cases) {
    const Size inner = c.direction == Direction::BOTH ? Size(900, 1200) : Size(300, 1200);
    ScrollView* jumped = view(Size(300, 400), inner, c.direction);
    c.jump(jumped);
    EXPECT_EQ(jumped->getInnerContainer()->getPosition(), c.expected) << c.name << " (jump)";
    if (!c.scroll) continue;
    // A second fresh view keeps the jump above from affecting where the scroll starts.
    ScrollView* scrolled = view(Size(300, 400), inner, c.direction);
    c.scroll(scrolled);
    // 40 updates are about 1.33 s, which leaves a margin after the 1 s scroll, so a view that
    // still reports scrolling afterwards has failed to stop.
    for (int i = 0; i < 40; ++i) scrolled->update(kFrame);
    EXPECT_FALSE(scrolled->isAutoScrolling()) << c.name;
    EXPECT_EQ(scrolled->getInnerContainer()->getPosition(), c.expected) << c.name << " (scroll)";
  }
}

TEST_F(UiScrollViewTest, ADragPastTheEndStopsAtTheEdgeWithoutBounce) {
  ScrollView* scroll = view(Size(200, 300), Size(200, 900));
  frame();
  // Seven moves of 100 points: the first six take the container from -600 to 0, and the seventh
  // has nowhere left to go.
  drag(scroll, 100, 100, 700, 7);
  EXPECT_FLOAT_EQ(bottomOf(scroll), 0.0f);
  // The last move was held against the end.
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[events.size() - 2], EventType::SCROLLING);
  EXPECT_EQ(events.back(), EventType::SCROLL_TO_BOTTOM);
  events.clear();
  ended(100, 800);
  // Gives any inertia from the release time to act, so the checks below would notice content that
  // creeps past the edge.
  for (int i = 0; i < 10; ++i) scroll->update(kFrame);
  EXPECT_FLOAT_EQ(bottomOf(scroll), 0.0f);
  EXPECT_FALSE(scroll->isBouncing());
  EXPECT_EQ(std::count(events.begin(), events.end(), EventType::BOUNCE_BOTTOM), 0);
  EXPECT_FALSE(scroll->isAutoScrolling()) << "the inertia stopped on its first, clamped step";
}

TEST_F(UiScrollViewTest, WithBounceTheContentStopsAThirdBeyondAndBouncesBackInAFifthOfASecond) {
  ScrollView* scroll = view(Size(200, 300), Size(200, 900));
  scroll->setBounceEnabled(true);
  frame();
  // Unrestrained, 800 points would carry the container from -600 to 200; the bounce limit holds it
  // at 300 / 3 = 100.
  drag(scroll, 100, 100, 800, 8);
  EXPECT_FLOAT_EQ(bottomOf(scroll), 100.0f) << "a third of 300 beyond the edge";
  // Drops the events of the drag, so the next comparison shows that the release itself sends
  // exactly one event.
  events.clear();
  ended(100, 900);
  EXPECT_EQ(events, std::vector<EventType>{EventType::SCROLL_TO_BOTTOM});
  EXPECT_TRUE(scroll->isBouncing());
  EXPECT_FALSE(scroll->isAutoScrolling()) << "no inertia after a bounce starts";
  scroll->update(kFrame);
  // Covering the 100 points in 0.2 s takes 500 points per second, so the first frame moves the
  // container by about 16.7, to 83.3.
  EXPECT_NEAR(bottomOf(scroll), 100.0f - 500.0f * kFrame, 1e-3) << "500 points per second";
  // Starts at 1 because the update above was already the first frame of the bounce.
  int frames = 1;
  // The limit of 20 frames ends the loop if the bounce never finishes, turning a hang into a
  // failed check.
  while (scroll->isBouncing() && frames < 20) {
    scroll->update(kFrame);
    ++frames;
  }
  // 0.2 s is 6 frames; one frame of tolerance and a little for rounding accept 5 to 7.
  EXPECT_LE(std::fabs(frames * kFrame - 0.2f), kFrame + 1e-4f) << frames << " frames";
  EXPECT_FLOAT_EQ(bottomOf(scroll), 0.0f);
  EXPECT_EQ(events.back(), EventType::BOUNCE_BOTTOM);
}

TEST_F(UiScrollViewTest, AFastDragFlingsAtAThousandPointsPerSecondForOneSecond) {
  // The content is long so that no edge cuts the fling short. The container starts at -4700, the
  // drag brings it to -4100 and the fling to about -3600, still far from 0.
  ScrollView* scroll = view(Size(200, 300), Size(200, 5000));
  frame();
  drag(scroll, 100, 20, 600, 9);  // 600 points in 9 frames: 0.3 s
  ended(100, 620);
  // Taken after the release and before the next update, so the distance below is the fling's
  // alone.
  const float released = bottomOf(scroll);
  ASSERT_TRUE(scroll->isAutoScrolling());
  int frames = 0;
  while (scroll->isAutoScrolling() && frames < 100) {
    scroll->update(kFrame);
    ++frames;
  }
  // A speed of 1000 that falls by 1000 per second lasts 1 s, or 30 frames; the tolerance accepts
  // two frames either way.
  EXPECT_NEAR(frames * kFrame, 1.0f, 2 * kFrame) << "speed 2000 capped at 1000, decelerating at 1000";
  // 1000 * 1000 / 2000 = 500 points. The tolerance is the travel of one frame at full speed, about
  // 33 points.
  EXPECT_NEAR(bottomOf(scroll) - released, 500.0f, 1000.0f * kFrame) << "about speed^2 / 2000";
}

TEST_F(UiScrollViewTest, AShortPressGivesNoInertia) {
  ScrollView* scroll = view(Size(200, 300), Size(200, 900));
  frame();
  // The view is not updated between the press and the release, so the gesture has a distance of 50
  // points but no duration to derive a speed from.
  began(100, 100);
  moved(100, 150);  // no time has passed
  ended(100, 150);
  EXPECT_FALSE(scroll->isAutoScrolling());
}

TEST_F(UiScrollViewTest, ScrollToTopAttenuatedAndAtConstantSpeed) {
  for (bool attenuated : {true, false}) {
    ScrollView* scroll = view(Size(200, 300), Size(200, 900));
    // The view starts at the top, so it is sent to the bottom first to give the scroll 600 points
    // to travel.
    scroll->jumpToBottom();
    scroll->scrollToTop(1.0f, attenuated);
    int frames = 0;
    while (scroll->isAutoScrolling() && frames < 100) {
      scroll->update(kFrame);
      ++frames;
    }
    EXPECT_NEAR(frames * kFrame, 1.0f, kFrame + 1e-4f) << attenuated;
    // With an even slowdown over 1 s, 600 * (1/30)^2 = 0.67 points remain one frame before the
    // end. The tolerance is twice that, about 1.33, so stopping a frame early passes.
    if (attenuated) {
      // The last frames travel little: within one frame's travel at the end.
      EXPECT_NEAR(bottomOf(scroll), -600.0f, 2.0f * 600.0f * kFrame * kFrame + 1e-3f);
    } else {
      EXPECT_FLOAT_EQ(bottomOf(scroll), -600.0f) << "the constant-speed scroll lands exactly";
    }
  }
}

TEST_F(UiScrollViewTest, AScrollWithoutTimeIsAJump) {
  // None of these is a positive finite duration. NaN needs care because an ordinary comparison
  // with it is false, so a test for "time <= 0" alone would let it through.
  const float times[] = {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity()};
  for (float time : times) {
    ScrollView* scroll = view(Size(200, 300), Size(200, 900));
    scroll->scrollToBottom(time, true);
    EXPECT_FLOAT_EQ(bottomOf(scroll), 0.0f) << time;
    EXPECT_FALSE(scroll->isAutoScrolling()) << time;
    // One more update shows that no scroll was left pending that would move the content after the
    // jump.
    scroll->update(kFrame);
    EXPECT_FLOAT_EQ(bottomOf(scroll), 0.0f) << time;
  }
}

TEST_F(UiScrollViewTest, ChildrenLiveInTheInnerContainerAndTheSizeKeepsTheTop) {
  // The inner size asked for is smaller than the view on both axes, so both are raised.
  ScrollView* scroll = view(Size(300, 400), Size(100, 100));
  EXPECT_EQ(scroll->getInnerContainerSize(), Size(300, 400)) << "raised to the view";
  gx::Node* child = gx::Node::create();
  // The child is added through the view but its parent is the container. Counting, finding by tag
  // and removing through the view must therefore reach the container's children too.
  scroll->addChild(child, 3, 7);
  EXPECT_EQ(child->getParent(), scroll->getInnerContainer());
  EXPECT_EQ(scroll->getChildrenCount(), 1);
  EXPECT_EQ(scroll->getChildByTag(7), child);
  // With the top held at 400, the growth to 1000 goes downwards and the container's bottom ends at
  // 400 - 1000 = -600.
  scroll->setInnerContainerSize(Size(300, 1000));
  EXPECT_FLOAT_EQ(scroll->getInnerContainer()->getTopBoundary(), 400.0f) << "the content's top stays";
  scroll->setContentSize(Size(300, 500));
  EXPECT_FLOAT_EQ(scroll->getInnerContainer()->getTopBoundary(), 500.0f) << "a size change re-aligns the top";
  scroll->removeChild(child);
  EXPECT_EQ(scroll->getChildrenCount(), 0);
  EXPECT_EQ(scroll->getDescription(), "ScrollView");
  auto* copy = dynamic_cast<ScrollView*>(scroll->clone());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->getInnerContainerSize(), Size(300, 1000));
}

TEST_F(UiScrollViewTest, EventsReachTheCallbackThenTheEditorCallback) {
  ScrollView* scroll = view(Size(200, 300), Size(200, 900));
  // The listeners hold this local list by reference, so the view must send no events once the test
  // body has returned.
  std::vector<std::string> order;
  scroll->addEventListener([&](gx::Ref*, EventType type) { order.push_back("callback " + std::to_string(int(type))); });
  scroll->addCCSEventListener([&](gx::Ref*, int type) { order.push_back("editor " + std::to_string(type)); });
  scroll->jumpToBottom();
  scroll->scrollToBottom(1.0f, false);  // already there: one step clamped at the bottom
  scroll->update(kFrame);
  // Both listeners hear of one event before the next is sent: the order is callback, editor,
  // callback, editor, and not both callbacks first.
  EXPECT_EQ(order, (std::vector<std::string>{"callback 4", "editor 4", "callback 1", "editor 1"}));
}

}  // namespace
