// The control base: its state after init, the target-action lists (add, remove with
// wildcards, send in order, a send that edits its own list), the script event of a Lua
// control, the touch geometry of a control without a parent, and ControlUtils' colours and
// rectangle union.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/AutoreleasePool.h"
#include "base/ScriptSupport.h"
#include "base/Touch.h"
#include "extensions/Control.h"
#include "extensions/ControlUtils.h"
#include "support/RecordingScriptEngine.h"
#include "support/SceneHarness.h"

using gx::Rect;
using gx::extension::Control;
using gx::extension::ControlUtils;
using gx::extension::HSV;
using gx::extension::RGBA;
using EventType = Control::EventType;

namespace {

using Log = std::vector<std::string>;

// A target whose two actions write their name and the bit they received.
class Recorder : public gx::Ref {
 public:
  // The log is borrowed, not owned, and must outlive the Recorder. Several recorders may share one
  // log, which is how the tests see the order of calls across targets.
  Recorder(Log* log, std::string name) : log_(log), name_(std::move(name)) {}
  void first(gx::Ref*, EventType bit) { log_->push_back(name_ + ".first " + std::to_string(static_cast<int>(bit))); }
  void second(gx::Ref*, EventType bit) { log_->push_back(name_ + ".second " + std::to_string(static_cast<int>(bit))); }
  // Removes its own pair and adds `second` while the bit is being sent.
  void editing(gx::Ref* sender, EventType bit) {
    // Logged before the edits, so the entry marks the call itself.
    log_->push_back(name_ + ".editing");
    auto* control = static_cast<Control*>(sender);
    // Target, action and bit are all given: a null would act as a wildcard and take other pairs
    // along.
    control->removeTargetWithActionForControlEvents(this, action(&Recorder::editing), bit);
    // The new pair goes to the end of the list, behind targets added earlier.
    control->addTargetWithActionForControlEvents(this, action(&Recorder::second), bit);
  }

  // Turns a Recorder method into the handler type that Control stores. The cast drops the class
  // from the type, so the handler may only be paired with a target that really is a Recorder.
  // Casting the same method again gives an equal handler, which removal by action depends on.
  static Control::Handler action(void (Recorder::*method)(gx::Ref*, EventType)) {
    return static_cast<Control::Handler>(method);
  }

 private:
  Log* log_;
  std::string name_;
};

// Each test gets its own harness and an empty log. TearDown runs before these members are
// destroyed, so a script callback that captured the fixture is gone before the log is.
class ControlTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The engine goes before the pool is cleared, so controls freed by the clear find no recording
    // engine whose callback could still write to the log.
    gxtest::RecordingScriptEngine::uninstall();
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
  }

  gxtest::SceneHarness harness{200, 200, gxtest::SceneHarness::View::Flat2D};
  Log log;
};

}  // namespace

TEST_F(ControlTest, InitLeavesAnEnabledNormalControlThatClaimsNoTouch) {
  Control* control = Control::create();
  ASSERT_NE(control, nullptr);
  EXPECT_TRUE(control->isEnabled());
  EXPECT_FALSE(control->isSelected());
  EXPECT_FALSE(control->isHighlighted());
  EXPECT_EQ(control->getState(), Control::State::NORMAL);
  gx::Touch touch;
  // A plain control returns false here, so it makes no claim on the touch; the event argument may
  // be null.
  EXPECT_FALSE(control->onTouchBegan(&touch, nullptr));

  control->setEnabled(false);
  EXPECT_EQ(control->getState(), Control::State::DISABLED);
  control->setSelected(true);
  control->setHighlighted(true);
  EXPECT_EQ(control->getState(), Control::State::DISABLED) << "selection and highlight change no state";
  // Selected and highlighted are both still set at this point, yet enabling gives NORMAL: the
  // state follows the enabled flag and not the other two.
  control->setEnabled(true);
  EXPECT_EQ(control->getState(), Control::State::NORMAL);
}

// One add with a mask of two bits files the pair under each bit, and one send with the same mask
// walks the bits from the lowest up. The action is told the single bit being sent, 1 and then 32,
// and not the mask 33.
TEST_F(ControlTest, PairsAreAddedPerBitAndCalledWithTheirOwnBit) {
  Control* control = Control::create();
  Recorder a(&log, "a");
  control->addTargetWithActionForControlEvents(&a, Recorder::action(&Recorder::first),
                                               EventType::PRESSED | EventType::RELEASED_INSIDE);
  EXPECT_EQ(control->dispatchListforControlEvent(EventType::PRESSED).size(), 1);
  EXPECT_EQ(control->dispatchListforControlEvent(EventType::RELEASED_INSIDE).size(), 1);
  control->sendActionsForControlEvents(EventType::PRESSED | EventType::RELEASED_INSIDE);
  EXPECT_EQ(log, (Log{"a.first 1", "a.first 32"}));

  // No duplicate test: the same pair again is called twice.
  log.clear();
  control->addTargetWithActionForControlEvents(&a, Recorder::action(&Recorder::first), EventType::PRESSED);
  control->sendActionsForControlEvents(EventType::PRESSED);
  EXPECT_EQ(log, (Log{"a.first 1", "a.first 1"}));
}

// Every case starts from the same four pairs, in the order a.first, a.second, b.first, b.second,
// and removes by one combination of target and action. The survivors must keep their order.
TEST_F(ControlTest, RemovalTakesNullAsAWildcardAndBothNullEmptyTheList) {
  struct Case {
    const char* what;
    bool nullTarget;
    bool nullAction;
    Log remaining;
  };
  const Case cases[] = {
      {"target a, action first", false, false, {"a.second 1", "b.first 1", "b.second 1"}},
      {"any target, action first", true, false, {"a.second 1", "b.second 1"}},
      {"target a, any action", false, true, {"b.first 1", "b.second 1"}},
      {"both null", true, true, {}},
  };
  for (const Case& c : cases) {
    // A fresh control for each case, so no removal carries over into the next.
    Control* control = Control::create();
    Recorder a(&log, "a"), b(&log, "b");
    for (Recorder* target : {&a, &b}) {
      control->addTargetWithActionForControlEvents(target, Recorder::action(&Recorder::first), EventType::PRESSED);
      control->addTargetWithActionForControlEvents(target, Recorder::action(&Recorder::second), EventType::PRESSED);
    }
    control->removeTargetWithActionForControlEvents(c.nullTarget ? nullptr : &a,
                                                    c.nullAction ? nullptr : Recorder::action(&Recorder::first),
                                                    EventType::PRESSED);
    // The log belongs to the fixture and still holds the previous case's calls.
    log.clear();
    control->sendActionsForControlEvents(EventType::PRESSED);
    EXPECT_EQ(log, c.remaining) << c.what;
  }
}

TEST_F(ControlTest, ASendWithoutPairsCallsNothingAndLeavesAnEmptyList) {
  // The uninstall comes before create because a control made while an engine is installed sends
  // script events as well.
  gxtest::RecordingScriptEngine::uninstall();
  Control* control = Control::create();  // made without a Lua engine: no script events
  control->sendActionsForControlEvents(EventType::VALUE_CHANGED);
  // Asking for the list of a bit that has no pairs gives an empty list and not an error.
  EXPECT_TRUE(control->dispatchListforControlEvent(EventType::VALUE_CHANGED).empty());
}

TEST_F(ControlTest, ALuaControlSendsTheWholeMaskOncePerSetBit) {
  // Installed before create, so that the control counts as a Lua one.
  auto* engine = gxtest::RecordingScriptEngine::install();
  Control* control = Control::create();
  engine->onOtherEvent = [this, control](const gx::ScriptEvent& event) {
    // ASSERT_EQ returns from this lambda only, so a wrong event kind is reported and the test body
    // carries on.
    ASSERT_EQ(event.kind, gx::SCRIPT_EVENT_CONTROL);
    auto* data = static_cast<gx::ObjectEventData*>(event.data);
    EXPECT_EQ(data->object, control);
    // The payload points to an int holding the mask; it is read during the call and kept only as
    // text.
    log.push_back("script " + std::to_string(*static_cast<int*>(data->payload)));
  };
  Recorder a(&log, "a");
  control->addTargetWithActionForControlEvents(&a, Recorder::action(&Recorder::first),
                                               EventType::PRESSED | EventType::RELEASED_INSIDE);
  // 33 is 1 | 32, that is PRESSED and RELEASED_INSIDE. For each set bit the pairs run first with
  // that bit, then the script event goes out with the whole 33, so the script hears the same value
  // twice.
  control->sendActionsForControlEvents(static_cast<EventType>(33));
  EXPECT_EQ(log, (Log{"a.first 1", "script 33", "a.first 32", "script 33"}));
}

// The first send walks a.editing, b.first although a's call changes the list to b.first, a.second.
// Without a walk over the old list, b could be skipped or a.second called in the same send. The
// second send shows the edited order.
TEST_F(ControlTest, AnActionMayEditTheListBeingSent) {
  Control* control = Control::create();
  Recorder a(&log, "a"), b(&log, "b");
  control->addTargetWithActionForControlEvents(&a, Recorder::action(&Recorder::editing), EventType::PRESSED);
  control->addTargetWithActionForControlEvents(&b, Recorder::action(&Recorder::first), EventType::PRESSED);
  control->sendActionsForControlEvents(EventType::PRESSED);
  EXPECT_EQ(log, (Log{"a.editing", "b.first 1"})) << "the walk sees the list as it was";
  log.clear();
  control->sendActionsForControlEvents(EventType::PRESSED);
  EXPECT_EQ(log, (Log{"b.first 1", "a.second 1"}));
}

TEST_F(ControlTest, AControlWithoutAParentTestsTouchesInWorldSpace) {
  Control* control = Control::create();
  control->setContentSize(gx::Size(50, 40));
  // With the anchor honoured and set to zero, the position is the lower-left corner, so the
  // control covers x 100 to 150 and y 100 to 140.
  control->ignoreAnchorPointForPosition(false);
  control->setAnchorPoint(gx::Vec2::ZERO);
  control->setPosition(gx::Vec2(100, 100));
  gx::Touch touch;
  touch.setTouchInfo(1, 120, 200 - 120);  // view point, y down: world (120, 120)
  EXPECT_TRUE(control->isTouchInside(&touch));
  // The height stays at world y 120, inside the box, so only x 90, 10 left of the edge, decides.
  touch.setTouchInfo(1, 90, 200 - 120);
  EXPECT_FALSE(control->isTouchInside(&touch));
}

// The same Case struct serves both tables: in toHSV the rgb is the input and the hsv is expected,
// in toRGB it is the other way round. Hue is in degrees, the other parts run from 0 to 1.
TEST(ControlUtilsTest, HSVAndRGBConvertAsTabled) {
  struct Case {
    RGBA rgb;
    HSV hsv;
  };
  // Magenta shows the hue kept positive: it lies 60 degrees before red and is given as 300, not
  // -60. Black has no hue and is marked with -1.
  const Case toHSV[] = {
      {{1, 0, 0, 1}, {0, 1, 1}},   {{0, 1, 0, 1}, {120, 1, 1}}, {{0, 0, 1, 1}, {240, 1, 1}},
      {{1, 0, 1, 1}, {300, 1, 1}}, {{0, 0, 0, 1}, {-1, 0, 0}},
  };
  for (const Case& c : toHSV) {
    const HSV hsv = ControlUtils::HSVfromRGB(c.rgb);
    EXPECT_DOUBLE_EQ(hsv.h, c.hsv.h);
    EXPECT_DOUBLE_EQ(hsv.s, c.hsv.s);
    EXPECT_DOUBLE_EQ(hsv.v, c.hsv.v);
  }
  // Kept out of the table because its hue is NaN, which compares unequal to everything, itself
  // included, so EXPECT_DOUBLE_EQ could not pass.
  const HSV grey = ControlUtils::HSVfromRGB({0.5, 0.5, 0.5, 1});
  EXPECT_TRUE(std::isnan(grey.h));
  EXPECT_DOUBLE_EQ(grey.s, 0);

  // With saturation 0 the hue decides what comes back. A NaN hue returns the value as grey, so 0.5
  // survives the round trip, while hue 0 with the same 0.5 gives black. Replacing the NaN with a
  // number would therefore lose greys.
  const Case toRGB[] = {
      {{1, 0, 0, 1}, {360, 1, 1}},      // 360 counts as 0
      {{0, 0, 0, 1}, {0, 0, 0.5}},      // saturation 0 with a numeric hue: black
      {{0, 0, 0, 1}, {-1, 0, 0}},       // HSVfromRGB's black
      {{0.5, 0.5, 0.5, 1}, grey},       // and its grey
      {{0, 1, 0, 1}, {120, 1, 1}},
  };
  for (const Case& c : toRGB) {
    const RGBA rgb = ControlUtils::RGBfromHSV(c.hsv);
    EXPECT_DOUBLE_EQ(rgb.r, c.rgb.r) << c.hsv.h;
    EXPECT_DOUBLE_EQ(rgb.g, c.rgb.g) << c.hsv.h;
    EXPECT_DOUBLE_EQ(rgb.b, c.rgb.b) << c.hsv.h;
    // HSV carries no alpha, so the result is opaque whatever went in.
    EXPECT_DOUBLE_EQ(rgb.a, 1);
  }
}

TEST(ControlUtilsTest, RectUnionHoldsBothAndReachesTheZeroRectangle) {
  // The union runs from the smaller corner (0, 0) to the larger one (15, 15). The overlap is not
  // counted twice.
  const Rect joined = ControlUtils::RectUnion(Rect(0, 0, 10, 10), Rect(5, 5, 10, 10));
  EXPECT_TRUE(joined.equals(Rect(0, 0, 15, 15)));
  // An empty rectangle is not skipped: Rect::ZERO counts as a point at the origin. The other one
  // ends at (30, 40), so the union stretches from (0, 0) to there instead of staying 10 x 10.
  const Rect withZero = ControlUtils::RectUnion(Rect(20, 30, 10, 10), Rect::ZERO);
  EXPECT_TRUE(withZero.equals(Rect(0, 0, 30, 40)));
}
