// The widget text field over its IME renderer: typed text reaches it the way the view hands
// text to the engine (the IME dispatcher), the maximum length counts UTF-8 characters, the
// password mask, the records turned into events one frame late in a fixed order, touches that
// open and close the keyboard, the custom touch area and cloning.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "2d/Scene.h"
#include "base/IMEDispatcher.h"
#include "support/SceneHarness.h"
#include "support/TouchInjector.h"
#include "ui/TextField.h"

using gx::Size;
using gx::Vec2;
using gx::ui::TextField;
using FieldEvent = gx::ui::TextField::EventType;

namespace {

// Text goes to whichever field is attached at the time, as the dispatcher is shared. The length
// passed is in bytes, not in characters.
void type(const std::string& text) {
  gx::IMEDispatcher::sharedDispatcher()->dispatchInsertText(text.c_str(), text.size());
}

void backspace() {
  gx::IMEDispatcher::sharedDispatcher()->dispatchDeleteBackward();
}

// What the renderer label shows (the renderer's getString gives the input).
std::string shown(TextField* field) {
  // Naming the base class in the call turns off virtual dispatch, so the label's own version runs
  // instead of the renderer's override.
  return field->getTextFieldRenderer()->gx::Label::getString();
}

// Tracks one field at a time. Tests act on it, then draw a frame so that its records arrive as
// events in the list.
class UiTextFieldTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(harness.ok()) << "no headless GL surface"; }
  void TearDown() override {
    // Detaches the field while the harness still exists, because the dispatcher is not owned by
    // the fixture. The pointer is null if no field was placed or the test has already removed it.
    if (field != nullptr) field->didNotSelectSelf();
  }

  // A field centred at (160, 120) in the running scene, its events recorded, keyboard attached.
  TextField* place(bool attach = true) {
    field = TextField::create("name", "Arial", 20);
    field->setPosition(Vec2(160, 120));
    field->addEventListener([this](gx::Ref* sender, FieldEvent event) {
      // Compares with the member as it is when the event arrives, so the pointer has to name the
      // live field whenever a frame is drawn.
      EXPECT_EQ(sender, field);
      events.push_back(event);
    });
    harness.scene()->addChild(field);
    harness.drawFrame();
    if (attach) {
      field->attachWithIME();
      // The attachment is itself reported on the next frame. Drawing that frame and then clearing
      // the list lets a test start with no events waiting.
      harness.drawFrame();
      events.clear();
    }
    return field;
  }

  gxtest::SceneHarness harness{320, 240, gxtest::SceneHarness::View::Flat2D};
  TextField* field = nullptr;
  std::vector<FieldEvent> events;
};

}  // namespace

TEST_F(UiTextFieldTest, MaximumLengthCountsCharactersAndCutsInsertions) {
  struct Case {
    const char* name;
    std::vector<std::string> typed;  // one insertion each
    std::string expected;
    size_t insertEvents;  // after the next frame
  };
  // In the mixed row the first insertion is one four-byte character and two letters, 3 characters
  // in 6 bytes. That leaves room for 2 of the 3 that follow; a limit counted in bytes would cut
  // much earlier.
  const Case cases[] = {
      {"seven in one insertion keep five", {"abcdefg"}, "abcde", 1},
      {"a full field takes nothing more", {"abcde", "x"}, "abcde", 1},
      {"two-byte characters cut by characters", {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"},
       "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", 1},
      {"four-byte and three-byte mixed", {"\xf0\x9f\x98\x80" "ab", "\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac"},
       "\xf0\x9f\x98\x80" "ab\xe2\x82\xac\xe2\x82\xac", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    place();
    field->setMaxLengthEnabled(true);
    field->setMaxLength(5);
    for (const std::string& text : c.typed) {
      type(text);
      // A frame after each insertion keeps their events apart, since several insertions within one
      // frame are reported as one. For the full field, "x" adds no event and the count stays at 1.
      harness.drawFrame();
    }
    EXPECT_EQ(field->getString(), c.expected);
    EXPECT_EQ(std::count(events.begin(), events.end(), FieldEvent::INSERT_TEXT),
              static_cast<long>(c.insertEvents));
    // The order matters: the field is detached while the pointer is still valid, then removed, and
    // the pointer is cleared so that TearDown does not use a field that may be gone.
    field->didNotSelectSelf();
    field->removeFromParent();
    field = nullptr;
    events.clear();
  }
}

TEST_F(UiTextFieldTest, SetStringObeysTheMaximum) {
  place(false);
  field->setMaxLengthEnabled(true);
  field->setMaxLength(5);
  field->setString("abcdefg");
  EXPECT_EQ(field->getString(), "abcde");
  // Lowering the limit cuts the text already stored, without another setString.
  field->setMaxLength(0);
  EXPECT_EQ(field->getString(), "");
  EXPECT_EQ(shown(field), "name") << "the placeholder shows";
  EXPECT_EQ(field->getStringLength(), 4) << "the placeholder's length";
}

TEST_F(UiTextFieldTest, PasswordModeShowsTheMaskAndKeepsTheInput) {
  place();
  field->setPasswordEnabled(true);
  // No frame is drawn before the checks: the text and the mask change at once, and only the events
  // wait for the next frame.
  type("abc");
  EXPECT_EQ(shown(field), "***");
  EXPECT_EQ(field->getString(), "abc");
  EXPECT_EQ(field->getStringLength(), 3) << "the mask's length";
  // Changing the mask character redraws the input that is already there.
  field->setPasswordStyleText("#");
  EXPECT_EQ(shown(field), "###");
  struct Refused {
    const char* text;
  };
  // Refused are two characters, a space, the first byte of a two-byte character without its
  // second, a control character and an empty string. The mask in use stays, although the getter
  // returns the refused text.
  for (const Refused& r : {Refused{"ab"}, Refused{" "}, Refused{"\xc3"}, Refused{"\x7f"}, Refused{""}}) {
    field->setPasswordStyleText(r.text);
    EXPECT_EQ(shown(field), "###") << "refused: '" << r.text << "'";
    EXPECT_STREQ(field->getPasswordStyleText(), r.text) << "the widget keeps what it was given";
  }
  backspace();
  EXPECT_EQ(shown(field), "##");
  EXPECT_EQ(field->getString(), "ab");
}

TEST_F(UiTextFieldTest, PasswordModeMasksOnlyAtTheNextChange) {
  place();
  field->setString("abc");
  harness.drawFrame();
  EXPECT_TRUE(events.empty()) << "plain setString sends nothing";
  field->setPasswordEnabled(true);
  // Turning the mode on leaves the visible text alone; the mask appears with the setString that
  // follows.
  EXPECT_EQ(shown(field), "abc");
  field->setString("wxyz");
  EXPECT_EQ(shown(field), "****");
  EXPECT_EQ(field->getString(), "wxyz");
  EXPECT_TRUE(events.empty()) << "not before the next frame";
  harness.drawFrame();
  EXPECT_EQ(events, std::vector<FieldEvent>{FieldEvent::INSERT_TEXT}) << "in password mode setString inserts";
}

TEST_F(UiTextFieldTest, EventsArriveOneFrameLateInTheirOrder) {
  place();
  type("a");
  backspace();
  // Two insertions, one deletion, a detach and an attach are five actions but four events, as both
  // insertions share one record.
  type("b");
  field->didNotSelectSelf();
  field->attachWithIME();
  EXPECT_TRUE(events.empty());
  harness.drawFrame();
  // The order is fixed and does not follow the actions: the keyboard events come first although
  // they happened last. A listener cannot rebuild the sequence from it and should read the text
  // instead.
  EXPECT_EQ(events, (std::vector<FieldEvent>{FieldEvent::DETACH_WITH_IME, FieldEvent::ATTACH_WITH_IME,
                                             FieldEvent::INSERT_TEXT, FieldEvent::DELETE_BACKWARD}));
  EXPECT_EQ(field->getString(), "b");
  harness.drawFrame();
  EXPECT_EQ(events.size(), 4u) << "each record is sent once";

  // A line feed ends the input: the text before it stays, the field detaches.
  events.clear();
  // The field already holds "b". "c" is added to it, the line feed detaches the field and "d" is
  // dropped.
  type("c\nd");
  harness.drawFrame();
  EXPECT_EQ(field->getString(), "bc");
  EXPECT_EQ(events, (std::vector<FieldEvent>{FieldEvent::DETACH_WITH_IME, FieldEvent::INSERT_TEXT}));
  type("e");
  EXPECT_EQ(field->getString(), "bc") << "detached: typing goes nowhere";
}

TEST_F(UiTextFieldTest, ATapOpensTheKeyboardAndATapElsewhereClosesIt) {
  place(false);
  field->setString("");
  gxtest::TouchInjector touch(harness);
  touch.tap(160, 120);
  harness.drawFrame();
  EXPECT_EQ(events, std::vector<FieldEvent>{FieldEvent::ATTACH_WITH_IME});
  type("hi");
  EXPECT_EQ(field->getString(), "hi");
  // No frame is drawn between typing and this tap, so both are reported together, and the detach
  // comes before the insertion that preceded it.
  touch.tap(10, 10);
  harness.drawFrame();
  EXPECT_EQ(events, (std::vector<FieldEvent>{FieldEvent::ATTACH_WITH_IME, FieldEvent::DETACH_WITH_IME,
                                             FieldEvent::INSERT_TEXT}))
      << "one frame's records in their order";
  type("!");
  EXPECT_EQ(field->getString(), "hi");
}

TEST_F(UiTextFieldTest, TheTouchAreaIsCentredOnTheCorner) {
  place(false);
  field->setTouchAreaEnabled(true);
  // The area spans x -50 to 50 and y -20 to 20 around the field's local origin. (51, 0) and (0,
  // 21) miss by one point, and the corner (-50, -20) counts as inside.
  field->setTouchSize(Size(100, 40));
  field->setAnchorPoint(Vec2(0.5f, 0.5f));
  struct Case {
    Vec2 local;
    bool hits;
  };
  for (const Case& c : {Case{Vec2(-50, -20), true}, Case{Vec2(51, 0), false}, Case{Vec2(49, 19), true},
                        Case{Vec2(0, 21), false}}) {
    // The cases are in the field's own coordinates, while hitTest takes a point in world
    // coordinates.
    const Vec2 world = field->convertToWorldSpace(c.local);
    EXPECT_EQ(field->hitTest(world), c.hits) << c.local.x << ", " << c.local.y;
  }
}

TEST_F(UiTextFieldTest, AClonesPlaceholderIsTheSourcesPlaceholder) {
  place(false);
  field->setString("typed");
  field->setMaxLengthEnabled(true);
  // Set after the text, so "typed" is cut to "typ" before the field is cloned.
  field->setMaxLength(3);
  auto* clone = dynamic_cast<TextField*>(field->clone());
  ASSERT_NE(clone, nullptr);
  // The clone must take the placeholder from the source's placeholder, not from the text the
  // source shows at the time.
  EXPECT_EQ(clone->getPlaceHolder(), "name");
  EXPECT_EQ(clone->getString(), "typ");
  EXPECT_EQ(clone->getMaxLength(), 3);
  EXPECT_EQ(clone->getDescription(), "TextField");
}
