// The control button, touches injected through the real GL view: its size around the title,
// the zoom while highlighted, the per-state fall-backs, the course of a touch as control
// events, the touches it refuses, the preferred size, the create forms that refuse a missing
// part and the per-state setters given the object they hold already.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2d/ActionInterval.h"
#include "2d/ActionTransform.h"
#include "2d/Label.h"
#include "2d/Scene.h"
#include "base/AutoreleasePool.h"
#include "extensions/ControlButton.h"
#include "support/LogCapture.h"
#include "support/SceneHarness.h"
#include "support/TouchInjector.h"
#include "ui/Scale9Sprite.h"

using gx::Label;
using gx::Size;
using gx::Vec2;
using gx::extension::Control;
using gx::extension::ControlButton;
using gx::ui::Scale9Sprite;
using EventType = Control::EventType;
using State = Control::State;

namespace {

using Log = std::vector<std::string>;

// Each case names a single bit. The default catches whatever is left, so a mask of several bits,
// or a bit missing from the cases, would also be logged as VALUE_CHANGED.
const char* eventName(EventType bit) {
  switch (bit) {
    case EventType::PRESSED: return "PRESSED";
    case EventType::DRAGGED_INSIDE: return "DRAGGED_INSIDE";
    case EventType::DRAGGED_OUTSIDE: return "DRAGGED_OUTSIDE";
    case EventType::DRAGGED_IN: return "DRAGGED_IN";
    case EventType::DRAGGED_OUT: return "DRAGGED_OUT";
    case EventType::RELEASED_INSIDE: return "RELEASED_INSIDE";
    case EventType::RELEASED_OUTSIDE: return "RELEASED_OUTSIDE";
    case EventType::CANCELLED: return "CANCELLED";
    default: return "VALUE_CHANGED";
  }
}

// Derives from gx::Ref so that record can be cast to Control::Handler and registered as an
// ordinary control target. The names are kept in arrival order, which lets a test compare a whole
// touch course with one list.
class EventLog : public gx::Ref {
 public:
  void record(gx::Ref*, EventType bit) { events.push_back(eventName(bit)); }
  Log events;
};

// The members are built in declaration order and touches is constructed from harness, so harness
// has to stay declared first. TearDown empties the autorelease pool before the members are
// destroyed, so objects whose last reference is the pool's go while the harness still exists.
class ControlButtonTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes googletest skip the test body, so no test goes on to create
  // labels or inject touches without a GL surface.
  void SetUp() override { ASSERT_TRUE(harness.ok()) << "no headless GL surface"; }
  void TearDown() override { gx::PoolManager::getInstance()->getCurrentPool()->clear(); }

  // A 100 x 40 button centred at (100, 100) of the running scene, every event recorded.
  ControlButton* placedButton(gx::Node* parent = nullptr) {
    ControlButton* button = ControlButton::create(Label::createWithSystemFont("Go", "DejaVu Sans", 12),
                                                  Scale9Sprite::create());
    // Larger than the short title, so the button's box is fixed at x 50 to 150 and y 80 to 120
    // whatever the font measures. The touch coordinates in the tests below depend on that box.
    button->setPreferredSize(Size(100, 40));
    button->setPosition(Vec2(100, 100));
    button->addTargetWithActionForControlEvents(&events, static_cast<Control::Handler>(&EventLog::record),
                                                static_cast<EventType>(511));
    (parent != nullptr ? parent : harness.scene())->addChild(button);
    harness.drawFrame();  // the dispatcher orders scene-graph listeners by the last visit
    return button;
  }

  gxtest::SceneHarness harness{200, 200, gxtest::SceneHarness::View::Flat2D};
  gxtest::TouchInjector touches{harness};
  EventLog events;
};

}  // namespace

// The expected size is computed from the label's own measurement, not from fixed pixels, so the
// test holds whatever the font renders to.
TEST_F(ControlButtonTest, TheButtonTakesTheTitleSizeWithItsMargins) {
  Label* label = Label::createWithSystemFont("Press me", "DejaVu Sans", 14);
  ControlButton* button = ControlButton::create(label, Scale9Sprite::create());
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->getTitleForState(State::NORMAL), "Press me");
  const Size text = label->getContentSize();
  // Fatal on purpose: with a label that measured nothing, the sums below would only compare
  // margins.
  ASSERT_GT(text.width, 0);
  // The margin counts on both sides: 8 left and 8 right add 16 to the width, 2 above and 2 below
  // add 4 to the height.
  EXPECT_FLOAT_EQ(button->getContentSize().width, text.width + 16);
  EXPECT_FLOAT_EQ(button->getContentSize().height, text.height + 4);
  EXPECT_EQ(button->getHorizontalOrigin(), 8);
  EXPECT_EQ(button->getVerticalMargin(), 2);
}

// A preferred size and fitting to the title exclude each other here: setting 100 x 40 turns the
// adjusting off, and handing back Size::ZERO turns it on again.
TEST_F(ControlButtonTest, APreferredSizeLargerThanTheTitleIsTheButtonSize) {
  ControlButton* button = placedButton();
  EXPECT_FALSE(button->doesAdjustBackgroundImage());
  EXPECT_TRUE(button->getContentSize().equals(Size(100, 40)));
  button->setPreferredSize(Size::ZERO);
  EXPECT_TRUE(button->doesAdjustBackgroundImage());
}

// Setting the highlight always starts the zoom action in these cases. Being selected or disabled
// only changes its target from 1.1 to 1.0, which is why the action is expected in all three.
TEST_F(ControlButtonTest, HighlightingZoomsToTheRatioUnlessSelectedOrDisabled) {
  struct Case {
    const char* what;
    bool selected;
    bool enabled;
    float scale;
  };
  const Case cases[] = {
      {"enabled", false, true, 1.1f},
      {"selected", true, true, 1.0f},
      {"disabled", false, false, 1.0f},
  };
  for (const Case& c : cases) {
    ControlButton* button = placedButton();
    button->setSelected(c.selected);
    button->setEnabled(c.enabled);
    button->setHighlighted(true);
    // The cast yields null both when no action runs under the tag and when the action is of
    // another type, so the assertion covers both before zoom is dereferenced.
    auto* zoom = dynamic_cast<gx::ScaleTo*>(button->getActionByTag(ControlButton::kZoomActionTag));
    ASSERT_NE(zoom, nullptr) << c.what;
    EXPECT_FLOAT_EQ(zoom->getDuration(), 0.05f) << c.what;
    EXPECT_EQ(button->getState(), State::HIGHLIGHTED) << c.what << ": also a disabled button";
    // The zoom advances with the frames, so the scale is read only after six of them. Together
    // they have to last at least the 0.05 seconds of the action.
    for (int frame = 0; frame < 6; ++frame) harness.drawFrame();
    EXPECT_FLOAT_EQ(button->getScale(), c.scale) << c.what;
    button->setHighlighted(false);
    for (int frame = 0; frame < 6; ++frame) harness.drawFrame();
    EXPECT_FLOAT_EQ(button->getScale(), 1.0f) << c.what;
    EXPECT_EQ(button->getState(), State::NORMAL) << c.what;
    // Takes this case's button out of the scene, so that the next one doesn't share its place with
    // an older button.
    button->removeFromParent();
  }
}

// The fall-back is followed while the button stays highlighted: setting the state's title to an
// empty string has to bring back NORMAL's "Go" at once, without another change of state.
TEST_F(ControlButtonTest, AnEmptyStateTitleFallsBackToNormals) {
  ControlButton* button = placedButton();
  button->setTitleForState("Held", State::HIGHLIGHTED);
  button->setHighlighted(true);
  EXPECT_EQ(button->getCurrentTitle(), "Held");
  button->setTitleForState("", State::HIGHLIGHTED);
  EXPECT_EQ(button->getCurrentTitle(), "Go");
  // The title is checked twice because the stored current title and the label on show are separate
  // things, and both have to follow the fall-back.
  EXPECT_EQ(static_cast<Label*>(button->getTitleLabel())->getString(), "Go");
  EXPECT_EQ(button->getTitleColorForState(State::DISABLED).r, 255) << "white when no state has one";
}

// The button covers y 80 to 120, so 160 and 170 are outside and 110 is inside. Crossing the edge
// gives DRAGGED_OUT or DRAGGED_IN once, while a further move on the same side gives
// DRAGGED_OUTSIDE or DRAGGED_INSIDE.
TEST_F(ControlButtonTest, ATouchCourseGivesItsEventsInOrder) {
  ControlButton* button = placedButton();
  (void)button;
  touches.began(100, 100);
  touches.moved(100, 160);  // out
  touches.moved(100, 170);
  touches.moved(100, 110);  // back in
  touches.moved(105, 110);
  touches.ended(105, 110);
  EXPECT_EQ(events.events, (Log{"PRESSED", "DRAGGED_OUT", "DRAGGED_OUTSIDE", "DRAGGED_IN", "DRAGGED_INSIDE",
                                "RELEASED_INSIDE"}));
  EXPECT_FALSE(button->isPushed());

  // Empties the log so the second course is compared alone. Its cancel comes at a point inside the
  // button and still must not count as a release.
  events.events.clear();
  touches.began(100, 100);
  touches.cancelled(100, 100);
  EXPECT_EQ(events.events, (Log{"PRESSED", "CANCELLED"}));
}

// Each case first proves that its button answers a touch at the centre, then changes one thing and
// expects no event. Without the first touch, a button that never received anything would pass as
// well.
TEST_F(ControlButtonTest, RefusedTouchesSendNothing) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing. Both nodes are
    // passed so that a case can act on the button or on the node above it.
    void (*prepare)(ControlButton*, gx::Node* ancestor);
    float x;
  };
  // The first case prepares nothing and differs only in x: 170 lies beyond the button's right edge
  // at 150. The others touch the centre, so only the prepared state can be the cause of the
  // refusal.
  const Case cases[] = {
      {"outside", [](ControlButton*, gx::Node*) {}, 170},
      {"disabled", [](ControlButton* b, gx::Node*) { b->setEnabled(false); }, 100},
      {"invisible", [](ControlButton* b, gx::Node*) { b->setVisible(false); }, 100},
      {"under an invisible ancestor", [](ControlButton*, gx::Node* a) { a->setVisible(false); }, 100},
  };
  for (const Case& c : cases) {
    gx::Node* ancestor = gx::Node::create();
    harness.scene()->addChild(ancestor);
    ControlButton* button = placedButton(ancestor);
    // The button takes a touch before it is prepared.
    events.events.clear();
    touches.began(100, 100);
    touches.ended(100, 100);
    EXPECT_FALSE(events.events.empty()) << c.what << ": before";
    c.prepare(button, ancestor);
    // Cleared a second time because the touch before the preparation has filled the log.
    events.events.clear();
    touches.began(c.x, 100);
    touches.ended(c.x, 100);
    EXPECT_TRUE(events.events.empty()) << c.what;
    // Removes the button along with its ancestor, so a later case starts with a new pair.
    ancestor->removeFromParent();
  }
}

TEST_F(ControlButtonTest, CreateRefusesAMissingTitleOrBackground) {
  gxtest::LogCapture captured;
  EXPECT_EQ(ControlButton::create(nullptr, Scale9Sprite::create()), nullptr);
  EXPECT_EQ(ControlButton::create(Label::create(), nullptr), nullptr);
  // The cast picks the overload that takes a background sprite alone, which a bare nullptr would
  // not identify.
  EXPECT_EQ(ControlButton::create(static_cast<Scale9Sprite*>(nullptr)), nullptr);
  EXPECT_TRUE(captured.contains("a button needs a title label and a background sprite"));
}

TEST_F(ControlButtonTest, SettingTheObjectAStateHoldsKeepsIt) {
  ControlButton* button = placedButton();
  Scale9Sprite* background = button->getBackgroundSpriteForState(State::NORMAL);
  gx::Node* label = button->getTitleLabelForState(State::NORMAL);
  gx::PoolManager::getInstance()->getCurrentPool()->clear();  // the button's tables hold them alone
  // The argument is the object already held. A setter that let go of the old object before taking
  // hold of the new one could destroy its own argument here, since the pool no longer keeps it
  // alive.
  button->setBackgroundSpriteForState(background, State::NORMAL);
  button->setTitleLabelForState(label, State::NORMAL);
  EXPECT_EQ(button->getBackgroundSpriteForState(State::NORMAL), background);
  EXPECT_EQ(background->getParent(), button);
  EXPECT_EQ(label->getParent(), button);
  EXPECT_TRUE(background->isVisible());
}

// A background or label the tree refuses as the button's child (one with another parent, the
// button, an ancestor) leaves the state's own; the refused node, once freed, is never read.
TEST_F(ControlButtonTest, AStateKeepsItsBackgroundWhenTheTreeRefusesANewOne) {
  gx::Node* holder = gx::Node::create();
  harness.scene()->addChild(holder);
  ControlButton* button = placedButton(holder);
  Scale9Sprite* background = button->getBackgroundSpriteForState(State::NORMAL);
  gx::Node* elsewhere = gx::Node::create();
  // This extra reference keeps the foreign parent alive until the release further down, so the
  // moment at which it and its child go is set by the test.
  elsewhere->retain();
  Scale9Sprite* taken = Scale9Sprite::create();
  elsewhere->addChild(taken);
  gxtest::LogCapture logged;
  button->setBackgroundSpriteForState(taken, State::NORMAL);
  EXPECT_TRUE(logged.contains(
      "ControlButton::setBackgroundSpriteForState: the child is null or already has a parent"));
  // The holder is the button's own parent, so accepting it as a label would make the tree contain
  // itself.
  button->setTitleLabelForState(holder, State::NORMAL);
  EXPECT_TRUE(logged.contains("ControlButton::setTitleLabelForState: the child is "));
  // Dropping the reference and then clearing the pool lets the foreign parent go, and the refused
  // sprite with it. A button that had stored that sprite would still be pointing at it during the
  // layout and the frame below.
  elsewhere->release();
  gx::PoolManager::getInstance()->getCurrentPool()->clear();
  EXPECT_EQ(button->getBackgroundSpriteForState(State::NORMAL), background);
  EXPECT_EQ(background->getParent(), button);
  button->setPreferredSize(Size(120, 40));  // lays out every state's background
  harness.drawFrame();
  EXPECT_EQ(button->getContentSize(), Size(120, 40));
}

// The button stays in NORMAL throughout, so HIGHLIGHTED's background and DISABLED's label are
// parts not currently in use. They have to take the opacity and colour as well, or they would look
// wrong once their state comes.
TEST_F(ControlButtonTest, OpacityAndColourReachEveryStatesLabelAndBackground) {
  ControlButton* button = placedButton();
  Scale9Sprite* highlighted = Scale9Sprite::create();
  button->setBackgroundSpriteForState(highlighted, State::HIGHLIGHTED);
  button->setTitleTTFForState("DejaVu Sans", State::DISABLED);
  button->setTitleTTFSizeForState(20, State::DISABLED);
  EXPECT_EQ(button->getTitleTTFForState(State::DISABLED), "DejaVu Sans");
  EXPECT_FLOAT_EQ(button->getTitleTTFSizeForState(State::DISABLED), 20);
  // SELECTED was given no label, so the question is answered by NORMAL's, created at size 12.
  // DISABLED has its own, which is why its 20 doesn't show here.
  EXPECT_FLOAT_EQ(button->getTitleTTFSizeForState(State::SELECTED), 12) << "NORMAL's label";
  EXPECT_EQ(button->getTitleBMFontForState(State::NORMAL), "");

  button->setOpacity(100);
  button->setColor(gx::Color3B(10, 20, 30));
  // The list mixes node types, so its elements are cast to gx::Node*, the type the loop variable
  // has.
  for (gx::Node* part : {static_cast<gx::Node*>(highlighted), button->getTitleLabelForState(State::DISABLED),
                         static_cast<gx::Node*>(button->getBackgroundSpriteForState(State::NORMAL))}) {
    EXPECT_EQ(part->getOpacity(), 100);
    EXPECT_EQ(part->getColor().g, 20);
  }
}
