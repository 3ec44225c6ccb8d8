// The edit box over the platform's own view: a touch ending on it makes its native field the
// first responder at the frame the box maps to, the field's limits and text, the inactive
// labels, keyboard avoidance, a second box tapped while the keyboard is up, the forwarding
// rules of the fonts, and what the frame shows while editing and after.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "2d/Label.h"
#include "2d/Scene.h"
#include "base/Director.h"
#include "host/RunLoop.h"
#include "host/Screen.h"
#include "platform/GLView.h"
#include "platform/ios/CCEAGLView.h"
#include "support/SceneHarness.h"
#include "support/TestData.h"
#include "ui/EditBox.h"
#include "ui/Scale9Sprite.h"
#include "ui/ios/EditBoxImplIOS.h"

using gx::Size;
using gx::Vec2;
using gx::ui::EditBox;
using gx::ui::EditBoxImplIOS;
using gx::ui::UICustomUITextField;
using gxtest::Pixel;
using gxtest::SceneHarness;

namespace {

std::string background() {
  return gxtest::dataPath("ui/edit_box.png");
}

// The cast gives null for a box with any other implementation, and callers use the result
// unchecked, so these tests hold only where EditBox builds the iOS one.
EditBoxImplIOS* implOf(EditBox* box) {
  return dynamic_cast<EditBoxImplIOS*>(box->getImpl());
}

// Reaches the native field through the implementation's control. Tests use it to see
// first-responder state, hidden state, frame and marked text, which the box itself is not asked
// for here.
UICustomUITextField* fieldOf(EditBox* box) {
  return implOf(box)->getNativeControl()->textField();
}

// Keyboard notices reach a box only when the main loop turns, so a test must call this before it
// checks the view's position. Three turns leave room for work that an earlier turn posts for a
// later one.
void drainMainLoop() {
  for (int turn = 0; turn < 3; ++turn) host::RunLoop::main().runOnce();
}

// A tap at a design point, as the platform view reports it (view points, y down).
void tapAt(const Vec2& design, int id = 1) {
  // Inverts the mapping from view to design: design units times the view scale, plus the viewport
  // origin, give pixels; dividing by the content scale gives points. With a 640 x 480 frame,
  // content scale 2 and a 320 x 240 design, (70, 45) becomes x = 140 / 2 = 70 and y = (480 - 90) /
  // 2 = 195.
  gx::GLView* view = gx::Director::getInstance()->getOpenGLView();
  auto* eagl = static_cast<gx::CCEAGLView*>(view->getEAGLView());
  const gx::Rect& viewport = view->getViewPortRect();
  const float scale = eagl->contentScaleFactor();
  const float x = (design.x * view->getScaleX() + viewport.origin.x) / scale;
  const float y = (view->getFrameSize().height - (design.y * view->getScaleY() + viewport.origin.y)) / scale;
  // Both calls carry the same id and point, so the view sees one finger that never moved.
  eagl->touchesBegan({{id, x, y}});
  eagl->touchesEnded({{id, x, y}});
}

// A platform-view harness at a content scale factor; the screen's scale is put back after.
class ScaledHarness {
 public:
  // The sizes are in points and the harness takes pixels: 320 x 240 at scale 2 makes a 640 x 480
  // surface. The screen's scale has to be set before the harness is built and matters only during
  // that step; afterwards tapAt() reads the factor from the view itself.
  ScaledHarness(int widthPoints, int heightPoints, float scale) {
    host::mainScreen().scale = scale;
    harness = std::make_unique<SceneHarness>(static_cast<int>(widthPoints * scale),
                                             static_cast<int>(heightPoints * scale), SceneHarness::View::Flat2D,
                                             false, SceneHarness::Surface::Platform);
    host::mainScreen().scale = 1;
  }
  // A pointer, because the harness must be built in the constructor's body, after the screen's
  // scale is set; a plain member would be built before it.
  std::unique_ptr<SceneHarness> harness;
};

class UiEditBoxTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the tests can use eaglView() without
  // checking it.
  void SetUp() override {
    ASSERT_TRUE(harness.ok()) << "no headless GL surface";
    ASSERT_NE(harness.eaglView(), nullptr);
  }

  // A 100 x 30 box with its lower-left corner at `corner`, in the running scene.
  EditBox* place(const Vec2& corner = Vec2(20, 30)) {
    // EXPECT and not ASSERT below, since a fatal assertion can only stand in a function that
    // returns void.
    EditBox* box = EditBox::create(Size(100, 30), background());
    EXPECT_NE(box, nullptr);
    // With the anchor at zero the position is the lower-left corner, which open() relies on to
    // find the centre.
    box->setAnchorPoint(Vec2::ZERO);
    box->setPosition(corner);
    harness.scene()->addChild(box);
    harness.drawFrame();
    return box;
  }

  // Taps the centre of a box made by place(): a corner of (20, 100) gives (70, 115). The position
  // is taken as a scene point, so the box must be a direct child of the scene. Draining the loop
  // then delivers the keyboard notice.
  void open(EditBox* box) {
    tapAt(box->getPosition() + Vec2(50, 15));
    drainMainLoop();
  }

  // At content scale 1 this surface has one pixel per design unit, so tests use the same numbers
  // for box positions and for pixel counts, both with y up.
  SceneHarness harness{320, 240, SceneHarness::View::Flat2D, false, SceneHarness::Surface::Platform};
};

}  // namespace

TEST(UiEditBoxFrame, ATouchEndingOnTheBoxOpensTheFieldAtItsMappedFrame) {
  struct Case {
    const char* name;
    float contentScale;
    Size design;
    gx::ResolutionPolicy policy;
    float x, y, width, height;  // the field's frame, view points
  };
  // The frame is the box (20, 30, 100, 30) scaled to pixels, flipped to y down and divided by the
  // content scale. In "scale 2, design 1" the top edge is 60 pixels up, so y = (480 - 60) / 2 =
  // 210 and the width is 100 / 2 = 50. With the viewport offset of 60 the top edge is at 60 + 60 =
  // 120, so y = 240 - 120 = 120.
  const Case cases[] = {
      {"scale 1, design 1", 1, Size(320, 240), gx::RESOLUTION_EXACT_FIT, 20, 180, 100, 30},
      {"scale 1, design 2", 1, Size(160, 120), gx::RESOLUTION_EXACT_FIT, 40, 120, 200, 60},
      {"scale 2, design 1", 2, Size(640, 480), gx::RESOLUTION_EXACT_FIT, 10, 210, 50, 15},
      {"scale 2, design 2", 2, Size(320, 240), gx::RESOLUTION_EXACT_FIT, 20, 180, 100, 30},
      {"scale 1, viewport offset 60", 1, Size(320, 120), gx::RESOLUTION_SHOW_ALL, 20, 120, 100, 30},
      {"scale 2, viewport offset 120", 2, Size(320, 120), gx::RESOLUTION_SHOW_ALL, 20, 120, 100, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScaledHarness scaled(320, 240, c.contentScale);
    SceneHarness& harness = *scaled.harness;
    ASSERT_TRUE(harness.ok());
    // Replaces the harness's own design size before the box is placed, so the tap and the field's
    // frame both go through the case's scale and viewport.
    harness.director()->getOpenGLView()->setDesignResolutionSize(c.design.width, c.design.height, c.policy);
    EditBox* box = EditBox::create(Size(100, 30), background());
    ASSERT_NE(box, nullptr);
    box->setAnchorPoint(Vec2::ZERO);
    box->setPosition(Vec2(20, 30));
    harness.scene()->addChild(box);
    harness.drawFrame();
    UICustomUITextField* field = fieldOf(box);
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_TRUE(field->isHidden());

    // The box's centre in design units for every case. The main loop is not turned before the
    // checks: the field must open during the touch itself, while only keyboard notices wait for
    // the loop.
    tapAt(Vec2(70, 45));
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_FALSE(field->isHidden());
    EXPECT_TRUE(harness.eaglView()->hasSubview(field));
    const host::FieldFrame& frame = field->frame();
    EXPECT_FLOAT_EQ(frame.x, c.x);
    EXPECT_FLOAT_EQ(frame.y, c.y);
    EXPECT_FLOAT_EQ(frame.width, c.width);
    EXPECT_FLOAT_EQ(frame.height, c.height);
    box->removeFromParent();
  }
}

TEST_F(UiEditBoxTest, ATouchThatDoesNotEndOnTheBoxOpensNothing) {
  EditBox* box = place();
  // These handlers are called directly because tapAt() can only begin and end at one point. They
  // take view points with y down, so the centre at height 45 is 240 - 45 = 195.
  gx::GLView* view = harness.director()->getOpenGLView();
  intptr_t ids[] = {1};
  float xs[] = {70}, ys[] = {240 - 45};
  view->handleTouchesBegin(1, ids, xs, ys);
  view->handleTouchesCancel(1, ids, xs, ys);
  EXPECT_FALSE(fieldOf(box)->isFirstResponder()) << "cancelled";
  view->handleTouchesBegin(1, ids, xs, ys);
  // The box spans x from 20 to 120. The touch begins inside it and ends at 300, on the same row,
  // so only the horizontal move takes it off.
  float outside[] = {300};
  view->handleTouchesMove(1, ids, outside, ys);
  view->handleTouchesEnd(1, ids, outside, ys);
  EXPECT_FALSE(fieldOf(box)->isFirstResponder()) << "moved off";
}

TEST_F(UiEditBoxTest, MaximumLengthRefusesAChangeWholeInUtf16Units) {
  EditBox* box = place();
  open(box);
  gx::CCEAGLView* view = harness.eaglView();
  // Set after the field is open, so the limit has to reach a field that is already being edited.
  box->setMaxLength(5);
  view->insertText("abcd");
  view->insertText("e");
  EXPECT_STREQ(box->getText(), "abcde") << "the fifth unit is accepted";
  // Leaves four units, so one more would still fit. "xy" would make six, and the result must not
  // be cut to "abcdx".
  view->deleteBackward();
  view->pasteText("xy");
  EXPECT_STREQ(box->getText(), "abcd") << "a paste past the limit is refused whole";
  // One code point, but a surrogate pair in UTF-16: 4 + 2 = 6 is over the limit, where counting
  // characters would have let it in.
  view->insertText("\xf0\x9f\x98\x80");
  EXPECT_STREQ(box->getText(), "abcd") << "an emoji counts two units";
  // A lead byte without its continuation. There is room for one more unit, so the refusal comes
  // from the encoding and not from the limit.
  view->pasteText("\xc3");
  EXPECT_STREQ(box->getText(), "abcd") << "invalid UTF-8 is refused";

  box->setMaxLength(-1);
  // The four letters left from before plus 200 make the 204 below.
  view->pasteText(std::string(200, 'z'));
  EXPECT_EQ(std::string(box->getText()).size(), 204u) << "-1: no limit";
}

TEST_F(UiEditBoxTest, TheTextNeverCarriesObjectReplacementCharacters) {
  EditBox* box = place();
  // The literals are split because a hex escape takes every hex digit that follows: "\xbcb" would
  // be read as one escape. The bytes EF BF BC are U+FFFC in UTF-8.
  box->setText("a\xef\xbf\xbc" "b\xef\xbf\xbc");
  EXPECT_STREQ(box->getText(), "ab");
  EXPECT_EQ(fieldOf(box)->text(), "a\xef\xbf\xbc" "b\xef\xbf\xbc") << "the field keeps them";
}

TEST_F(UiEditBoxTest, SecureTextShowsOneDotPerByteWhileInactive) {
  EditBox* box = place();
  box->setInputFlag(EditBox::InputFlag::PASSWORD);
  struct Case {
    const char* text;
    size_t dots;
  };
  // The second case is a single accented letter of two bytes, which tells a count of bytes from a
  // count of characters.
  for (const Case& c : {Case{"abc", 3}, Case{"\xc3\xa9", 2}, Case{"", 0}}) {
    box->setText(c.text);
    const std::string shown = implOf(box)->getTextLabel()->getString();
    // The dot, U+25CF, is three bytes in UTF-8, so two dots make a string of six bytes. The next
    // check then allows no byte that is not part of a dot.
    EXPECT_EQ(shown.size(), c.dots * 3) << c.text;
    EXPECT_EQ(shown.find_first_not_of("\xe2\x97\x8f"), std::string::npos) << c.text;
  }
}

TEST_F(UiEditBoxTest, TheInactiveLabelWrapsInsideFivePointsEachSide) {
  EditBox* box = place();
  gx::Label* label = implOf(box)->getTextLabel();
  box->setText("short");
  EXPECT_EQ(label->getDimensions().width, 0) << "fits: no wrapping box";
  box->setText("a text much wider than the box can hold");
  // The box's width of 100 less 5 on each side.
  EXPECT_EQ(label->getDimensions().width, 90);
  EXPECT_TRUE(label->isVisible());
  EXPECT_FALSE(implOf(box)->getPlaceholderLabel()->isVisible());
}

TEST_F(UiEditBoxTest, ThePlaceholderShowsGreyAndTheFieldIsComposited) {
  EditBox* box = place(Vec2(20, 100));
  // Solid blocks give large areas of the exact colour, so the counts don't depend on the smoothed
  // edges of letters.
  box->setPlaceHolder("\xe2\x96\x88\xe2\x96\x88\xe2\x96\x88");  // U+2588: solid blocks
  harness.drawFrame();
  auto grey = [](const Pixel& p) { return p.r == 166 && p.g == 166 && p.b == 166; };
  EXPECT_GT(harness.countPixels(20, 100, 120, 130, grey), 20) << "placeholder label in grey 166";

  // While editing, the native field draws the typed text in its colour over the box.
  box->setFontColor(gx::Color3B(255, 0, 0));
  open(box);
  harness.eaglView()->insertText("\xe2\x96\x88\xe2\x96\x88");
  harness.drawFrame();
  auto red = [](const Pixel& p) { return p.r > 200 && p.g < 60 && p.b < 60; };
  EXPECT_GT(harness.countPixels(20, 100, 120, 130, red), 20) << "the field's text";
  EXPECT_EQ(harness.countPixels(20, 100, 120, 130, grey), 0) << "the labels hide while editing";
  EXPECT_EQ(harness.countPixels(0, 0, 320, 100, red), 0) << "nothing outside the field's frame";

  // Editing ends: the field is gone, the label shows the text in the font colour.
  harness.eaglView()->insertText("\n");
  harness.drawFrame();
  EXPECT_TRUE(fieldOf(box)->isHidden());
  EXPECT_GT(harness.countPixels(20, 100, 120, 130, red), 20) << "the text label";
  EXPECT_STREQ(box->getText(), "\xe2\x96\x88\xe2\x96\x88");
}

// The widest run of pixels satisfying `test` on any row of [y0, y1) within [x0, x1).
int widestRun(const SceneHarness& harness, int x0, int y0, int x1, int y1, bool (*test)(const Pixel&)) {
  // A miss sets the run back to zero, so separate strokes don't add up: the row 1 1 0 1 1 1 gives
  // 3. The test is a plain function pointer, so a lambda passed here can't capture anything.
  int widest = 0;
  for (int y = y0; y < y1; ++y) {
    int run = 0;
    for (int x = x0; x < x1; ++x) {
      run = test(harness.pixelAt(x, y)) ? run + 1 : 0;
      widest = std::max(widest, run);
    }
  }
  return widest;
}

TEST_F(UiEditBoxTest, TheCompositionShowsUnderlinedUntilCommitted) {
  EditBox* box = place(Vec2(20, 100));
  box->setFontColor(gx::Color3B(255, 0, 0));
  open(box);
  auto red = [](const Pixel& p) { return p.r > 200 && p.g < 60 && p.b < 60; };
  gx::CCEAGLView* view = harness.eaglView();
  view->setMarkedText("nihao", 2);
  harness.drawFrame();
  EXPECT_EQ(fieldOf(box)->markedText(), "nihao");
  EXPECT_STREQ(box->getText(), "") << "a composition is not text yet";
  // An underline joins the letters into one long run, while the strokes of the letters alone stay
  // short. The gap between 40 here and 20 after the commit separates the two without depending on
  // exact glyph shapes.
  EXPECT_GE(widestRun(harness, 20, 100, 120, 130, red), 40) << "the composition's underline";

  view->unmarkText();
  harness.drawFrame();
  EXPECT_STREQ(box->getText(), "nihao");
  EXPECT_TRUE(fieldOf(box)->markedText().empty());
  EXPECT_LT(widestRun(harness, 20, 100, 120, 130, red), 20) << "committed text is not underlined";
}

TEST_F(UiEditBoxTest, TheCaretBlinksAndTheFieldDrawsOnlyWhenSomethingChanges) {
  EditBox* box = place(Vec2(20, 100));
  open(box);
  UICustomUITextField* field = fieldOf(box);
  // The first frame after opening draws the field, so the counts are taken after it.
  harness.drawFrame();
  const uint64_t drawn = field->renderCount();
  const uint64_t uploads = harness.eaglView()->overlayUploads();
  harness.drawFrame();
  EXPECT_EQ(field->renderCount(), drawn) << "nothing changed within the blink";
  EXPECT_EQ(harness.eaglView()->overlayUploads(), uploads);
  harness.eaglView()->insertText("x");
  harness.drawFrame();
  EXPECT_EQ(field->renderCount(), drawn + 1);
  // 31 frames of 1/60 s pass the half-second blink.
  for (int i = 0; i < 31; ++i) harness.drawFrame();
  // Counted from the opening, 34 frames have passed, about 0.57 s: beyond the first blink at 0.5 s
  // and short of the second at 1 s.
  EXPECT_EQ(field->renderCount(), drawn + 2) << "the caret went off once";
}

// The box is lowered by 4 before it is compared with the keyboard's top at 162. For the corner at
// 100 the view moves by 162 - 96 = 66, which is negative because y points down. For the corner at
// 167 the lowered edge is 163, just above the keyboard, so nothing moves.
TEST_F(UiEditBoxTest, KeyboardAvoidanceMovesTheViewOnlyForABoxItMeets) {
  struct Case {
    const char* name;
    Vec2 corner;
    float moved;  // the view's frame origin y while editing
  };
  // The virtual keyboard's end rectangle is (0, 0, 320, 162) in a landscape 320 x 240 view.
  const Case cases[] = {
      {"covered box", Vec2(20, 100), -(162 - (100 - 4))},
      {"box clear of it, lowered by 4", Vec2(20, 167), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditBox* box = place(c.corner);
    open(box);
    EXPECT_TRUE(harness.eaglView()->isKeyboardShown());
    EXPECT_FLOAT_EQ(harness.eaglView()->frame().origin.y, c.moved);
    // Return ends the editing, but the view goes back only once the hide notice has been
    // delivered, hence the drain.
    harness.eaglView()->insertText("\n");
    drainMainLoop();
    EXPECT_FALSE(harness.eaglView()->isKeyboardShown());
    EXPECT_FLOAT_EQ(harness.eaglView()->frame().origin.y, 0) << "back on hide";
    box->removeFromParent();
  }
}

TEST_F(UiEditBoxTest, ASecondBoxTappedWhileTheKeyboardIsUpHasTheNoticePostedAgain) {
  EditBox* first = place(Vec2(20, 190));
  EditBox* second = place(Vec2(20, 100));
  open(first);
  EXPECT_FLOAT_EQ(harness.eaglView()->frame().origin.y, 0) << "the first box is clear of the keyboard";

  // tapAt() and not open(), so the state between the tap and the next turn of the loop can be
  // checked. The responder changes at once; the view moves later.
  tapAt(Vec2(70, 115));
  EXPECT_FALSE(fieldOf(first)->isFirstResponder());
  EXPECT_TRUE(fieldOf(second)->isFirstResponder());
  EXPECT_FLOAT_EQ(harness.eaglView()->frame().origin.y, 0) << "not before the main loop turns";
  drainMainLoop();
  EXPECT_TRUE(harness.eaglView()->isKeyboardShown()) << "the keyboard stayed up";
  EXPECT_FLOAT_EQ(harness.eaglView()->frame().origin.y, -(162 - 96)) << "the notice reached the second box";
}

TEST_F(UiEditBoxTest, ABoxThatDiesLeavesNothingBehind) {
  EditBox* first = place(Vec2(20, 190));
  EditBox* second = place(Vec2(20, 100));
  open(first);
  tapAt(Vec2(70, 115));  // the re-posted notice is now pending
  // Taken while the box is alive; after the removal it serves only as an address to look for.
  UICustomUITextField* field = fieldOf(second);
  second->removeFromParent();
  EXPECT_FALSE(harness.eaglView()->hasSubview(field));
  drainMainLoop();  // the pending notice finds the box gone
  harness.drawFrame();
  // No expectation follows: the steps pass if neither the removal of the box nor the later turns
  // call into something already destroyed.
  first->removeFromParent();
  drainMainLoop();
}

TEST_F(UiEditBoxTest, FontSettersForwardOnlyOnceTheyHaveBothHalves) {
  EditBox* box = place();
  gx::Label* text = implOf(box)->getTextLabel();
  gx::Label* placeholder = implOf(box)->getPlaceholderLabel();
  EXPECT_EQ(text->getSystemFontSize(), 20) << "two thirds of the height";
  box->setFontSize(30);
  EXPECT_EQ(text->getSystemFontSize(), 20) << "no name yet: only stored";
  box->setFontName("DejaVu Serif");
  EXPECT_EQ(text->getSystemFontSize(), 30);
  EXPECT_EQ(text->getSystemFontName(), "DejaVu Serif");
  EXPECT_EQ(fieldOf(box)->fontName(), "DejaVu Serif");

  box->setPlaceholderFontSize(20);
  // Sets the text's size between the two placeholder calls, to show that the halves are kept
  // apart: the placeholder must end with 20 and not 12.
  box->setFontSize(12);
  box->setPlaceholderFontName("DejaVu Sans Mono");
  EXPECT_EQ(placeholder->getSystemFontSize(), 20);
  EXPECT_EQ(placeholder->getSystemFontName(), "DejaVu Sans Mono");
}

// Each way of naming a background must fail by returning null, so a caller has to check the result
// of create() before using it.
TEST(UiEditBoxCreate, AMissingBackgroundMakesNoBox) {
  SceneHarness harness(64, 64, SceneHarness::View::Flat2D);
  ASSERT_TRUE(harness.ok());
  EXPECT_EQ(EditBox::create(Size(10, 10), "no-such-frame", EditBox::TextureResType::PLIST), nullptr);
  EXPECT_EQ(EditBox::create(Size(10, 10), std::string()), nullptr);
  EXPECT_EQ(EditBox::create(Size(10, 10), "no-such-file.png"), nullptr);
  // The cast picks the overload that takes a sprite.
  EXPECT_EQ(EditBox::create(Size(10, 10), static_cast<gx::ui::Scale9Sprite*>(nullptr)), nullptr);
  EXPECT_EQ(EditBox::create(Size(10, 10), gx::ui::Scale9Sprite::create()), nullptr) << "a sprite with no image";
}
