// The platform view and its neighbours: surface formats, sizes in pixels, touches, text input
// and keyboard notifications for the IME, sliding for edit boxes, and accelerometer readings
// turned into acceleration events in the screen's axes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventListener.h"
#include "base/IMEDispatcher.h"
#include "host/Application.h"
#include "host/RunLoop.h"
#include "host/Screen.h"
#include "platform/Device.h"
#include "platform/GLView.h"
#include "platform/ios/CCAccelerometerDispatcher.h"
#include "platform/ios/CCDirectorCaller.h"
#include "platform/ios/CCEAGLView.h"
#include "platform/ios/GLViewImpl.h"

namespace {

// Accepts attaching and detaching, and keeps what it is told in two lists: text edits in one,
// keyboard notices in the other. A deletion goes into the text list as <bs>, which keeps its place
// among the insertions.
class RecordingIME : public gx::IMEDelegate {
 public:
  RecordingIME() = default;
  bool canAttachWithIME() override { return true; }
  bool canDetachWithIME() override { return true; }
  // The string is built from the pointer and the length, so it does not rely on a terminating
  // zero.
  void insertText(const char* text, size_t length) override { inserted.emplace_back(text, length); }
  void deleteBackward() override { inserted.emplace_back("<bs>"); }
  void keyboardWillShow(gx::IMEKeyboardNotificationInfo& info) override {
    // The info arrives by reference, so a copy is stored for the checks made after the callback
    // returns.
    notes.push_back({"will-show", info});
  }
  void keyboardDidShow(gx::IMEKeyboardNotificationInfo& info) override {
    notes.push_back({"did-show", info});
  }
  void keyboardWillHide(gx::IMEKeyboardNotificationInfo& info) override {
    notes.push_back({"will-hide", info});
  }
  void keyboardDidHide(gx::IMEKeyboardNotificationInfo& info) override {
    notes.push_back({"did-hide", info});
  }

  std::vector<std::string> inserted;
  std::vector<std::pair<std::string, gx::IMEKeyboardNotificationInfo>> notes;
};

// Turns of the main loop, each with what threads handed to the frame (motion readings).
void turnMainLoopFiveTimes() {
  for (int turn = 0; turn < 5; ++turn) {
    host::RunLoop::main().runOnce();
    host::RunLoop::main().runFrameTasks();
  }
}

TEST(ShellView, ContextAttributesChooseTheSurfaceFormats) {
  struct Case {
    gx::GLContextAttrs attributes;
    const char* pixelFormat;
    GLenum depthFormat;
  };
  const Case cases[] = {
      {{5, 6, 5, 0, 16, 0}, gx::kEAGLColorFormatRGB565, GL_DEPTH_COMPONENT16},
      {{8, 8, 8, 8, 24, 8}, gx::kEAGLColorFormatRGBA8, GL_DEPTH24_STENCIL8_OES},
  };
  for (const Case& c : cases) {
    // The formats are static and outlive a row, so both are put back to a known start before the
    // next conversion.
    gx::GLViewImpl::_pixelFormat = gx::kEAGLColorFormatRGB565;
    gx::GLViewImpl::_depthFormat = GL_DEPTH_COMPONENT16;
    gx::GLContextAttrs attributes = c.attributes;
    // convertAttrs takes no arguments: its input is what was set here, so this call has to come
    // first.
    gx::GLView::setGLContextAttrs(attributes);
    gx::GLViewImpl::convertAttrs();
    EXPECT_STREQ(gx::GLViewImpl::_pixelFormat, c.pixelFormat);
    EXPECT_EQ(gx::GLViewImpl::_depthFormat, c.depthFormat);
  }
  EXPECT_EQ(gx::CCEAGLView::convertPixelFormat(gx::kEAGLColorFormatRGB565), static_cast<GLenum>(GL_RGB565));
  EXPECT_EQ(gx::CCEAGLView::convertPixelFormat(gx::kEAGLColorFormatRGBA8), static_cast<GLenum>(GL_RGBA8_OES));
}

TEST(ShellView, SizesAreBoundsInPointsTimesTheScale) {
  host::mainScreen().scale = 2;
  auto view = gx::CCEAGLView::viewWithFrame(gx::Rect(0, 0, 320, 480), gx::kEAGLColorFormatRGBA8,
                                            GL_DEPTH24_STENCIL8_OES);
  // The screen is put back before the first assertion, since a failed ASSERT returns at once and
  // would leave scale 2 to later tests. The view keeps the scale it was made with: 320 x 480
  // points still give 640 x 960 pixels.
  host::mainScreen() = host::Screen();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->getWidth(), 640);
  EXPECT_EQ(view->getHeight(), 960);
  EXPECT_EQ(view->surfaceSize().width, 640);
  EXPECT_EQ(view->renderer().context().attributes().stencilBits, 8);
  // The same factor applies to points: 160 x 2 is 320 and 240 x 2 is 480.
  const gx::Vec2 middle = view->convertPointFromViewToSurface(gx::Vec2(160, 240));
  EXPECT_FLOAT_EQ(middle.x, 320);
  EXPECT_FLOAT_EQ(middle.y, 480);
}

TEST(ShellView, CompositionTextWaitsUntilCommitted) {
  auto view = gx::CCEAGLView::viewWithFrame(gx::Rect(0, 0, 64, 64));
  ASSERT_NE(view, nullptr);
  RecordingIME ime;
  // Text goes to the attached delegate, so without this the list would stay empty for the wrong
  // reason.
  ASSERT_TRUE(ime.attachWithIME());
  view->setMarkedText("ni");
  // New marked text replaces the old, so the later commit delivers this one character and not "ni"
  // before it.
  view->setMarkedText("你");
  EXPECT_TRUE(ime.inserted.empty());
  view->unmarkText();
  view->unmarkText();  // nothing pending: nothing more
  view->setMarkedText("dropped");
  // Inserting text discards the pending composition: "dropped" does not reach the delegate, and
  // markedText is null afterwards.
  view->insertText("ok");
  view->deleteBackward();
  EXPECT_EQ(ime.inserted, (std::vector<std::string>{"你", "ok", "<bs>"}));
  EXPECT_EQ(view->markedText(), nullptr);
  ime.detachWithIME();
}

TEST(ShellView, TheKeyboardRisesForTextAndItsFramesReachTheIME) {
  auto view = gx::CCEAGLView::viewWithFrame(gx::Rect(0, 0, 320, 480));
  ASSERT_NE(view, nullptr);
  // This delegate is not attached, yet it hears the keyboard notices; text needs attaching, the
  // notices do not.
  RecordingIME ime;
  EXPECT_FALSE(view->canBecomeFirstResponder()) << "until the IME asks for the keyboard";
  EXPECT_TRUE(view->becomeFirstResponder());
  // The notices come while the main loop turns, so they can be counted only after this.
  turnMainLoopFiveTimes();
  ASSERT_EQ(ime.notes.size(), 2u);
  EXPECT_EQ(ime.notes[0].first, "will-show");
  EXPECT_EQ(ime.notes[1].first, "did-show");
  EXPECT_TRUE(view->isKeyboardShown());
  // Portrait, no director view: frames in points with y from the bottom.
  const gx::Rect& end = ime.notes[1].second.end;
  EXPECT_FLOAT_EQ(end.origin.y, 0);
  EXPECT_FLOAT_EQ(end.size.height, 216);
  // With y counted from the bottom, the keyboard starts one full height below the edge, at -216,
  // and rises to 0.
  EXPECT_FLOAT_EQ(ime.notes[1].second.begin.origin.y, -216);
  // The caret is counted from the top instead: 480 - 228 gives 252, which is 12 points above the
  // keyboard's upper edge.
  EXPECT_FLOAT_EQ(view->caretRect().origin.y, 480 - (216 + 12));

  view->resignFirstResponder();
  turnMainLoopFiveTimes();
  ASSERT_EQ(ime.notes.size(), 4u);
  EXPECT_EQ(ime.notes[3].first, "did-hide");
  EXPECT_FALSE(view->isKeyboardShown());
}

TEST(ShellView, SlidingForAnEditBoxNeverGoesBelowRest) {
  auto view = gx::CCEAGLView::viewWithFrame(gx::Rect(0, 0, 320, 480));
  ASSERT_NE(view, nullptr);
  view->doAnimationWhenKeyboardMoveWithDuration(0.25f, 100);
  // The frame has its final position at once; no loop turn or waiting for the 0.25 s is needed.
  EXPECT_FLOAT_EQ(view->frame().origin.y, -100);
  view->doAnimationWhenKeyboardMoveWithDuration(0.25f, -30);
  // The distance is measured from rest and not added to the last slide: after -100, a slide by 0
  // puts the view back at 0.
  EXPECT_FLOAT_EQ(view->frame().origin.y, 0) << "a negative distance slides by 0";
}

TEST(ShellView, AnimationIntervalsBecomeDisplayLinkFrameIntervals) {
  struct Case {
    double seconds;
    int interval;
  };
  // The interval is the seconds times 60, so 0.25 gives 15. 1.0f / 30 widened to double is
  // slightly more than 1/30 and gives just over 2, which must still become 2 and not be rounded up
  // to 3.
  const Case cases[] = {{1.0 / 60, 1}, {static_cast<double>(1.0f / 30), 2}, {0.25, 15}, {1.0 / 30, 2}};
  gx::CCDirectorCaller* caller = gx::CCDirectorCaller::sharedDirectorCaller();
  for (const Case& c : cases) {
    caller->setAnimationInterval(c.seconds);
    EXPECT_EQ(caller->interval(), c.interval) << c.seconds;
    ASSERT_NE(caller->displayLink(), nullptr);
    EXPECT_EQ(caller->displayLink()->frameInterval(), c.interval);
  }
  // The caller is shared, so it is destroyed to keep its display link and last interval from
  // reaching other tests.
  gx::CCDirectorCaller::destroy();
}

TEST(ShellView, AccelerometerAxesFollowTheStatusBar) {
  struct Case {
    host::InterfaceOrientation orientation;
    double x, y;
  };
  // The input has different sizes and signs on its two axes, so a swap and a sign change can be
  // told apart. From (0.5, -0.25), LandscapeRight gives (-y, x) = (0.25, 0.5) and LandscapeLeft
  // gives (y, -x) = (-0.25, -0.5). Unknown is treated as Portrait and changes nothing.
  const Case cases[] = {
      {host::InterfaceOrientation::Portrait, 0.5, -0.25},
      {host::InterfaceOrientation::PortraitUpsideDown, 0.25, -0.5},
      {host::InterfaceOrientation::LandscapeRight, 0.25, 0.5},
      {host::InterfaceOrientation::LandscapeLeft, -0.25, -0.5},
      {host::InterfaceOrientation::Unknown, 0.5, -0.25},
  };
  for (const Case& c : cases) {
    // remapAxes changes its arguments in place, so the pair is set anew for each row.
    double x = 0.5, y = -0.25;
    gx::CCAccelerometerDispatcher::remapAxes(c.orientation, x, y);
    EXPECT_DOUBLE_EQ(x, c.x) << static_cast<int>(c.orientation);
    EXPECT_DOUBLE_EQ(y, c.y) << static_cast<int>(c.orientation);
  }
}

TEST(ShellView, EnabledAccelerometerDispatchesReadingsAsEvents) {
  struct NoDelegate : host::ApplicationDelegate {
    bool didFinishLaunching(const host::Dictionary&) override { return true; }
  } delegate;
  auto application = host::Application::attach(delegate);
  application->setStatusBarOrientation(host::InterfaceOrientation::LandscapeLeft);
  std::vector<gx::Acceleration> seen;
  auto* listener =
      gx::EventListenerAcceleration::create([&](gx::Acceleration* a, gx::Event*) { seen.push_back(*a); });
  gx::Director* director = gx::Director::getInstance();
  if (!director->getOpenGLView()) {
    director->setOpenGLView(gx::GLViewImpl::createWithRect("accelerometer", gx::Rect(0, 0, 64, 64)));
  }
  gx::EventDispatcher* dispatcher = director->getEventDispatcher();
  dispatcher->addEventListenerWithFixedPriority(listener, 1);
  gx::Device::setAccelerometerEnabled(true);
  host::MotionManager::injectReading({0.5, -0.25, -1, 3.5});
  // The first reading is delivered only as the loop turns, so this has to happen before the
  // accelerometer is switched off.
  turnMainLoopFiveTimes();
  gx::Device::setAccelerometerEnabled(false);
  // This reading comes after switching off and must not be seen, which is why exactly one event is
  // expected.
  host::MotionManager::injectReading({1, 1, 1, 4});
  turnMainLoopFiveTimes();
  // The listener writes to a local list, so it is removed before the ASSERT below, which could end
  // the test early.
  dispatcher->removeEventListener(listener);
  ASSERT_EQ(seen.size(), 1u);
  // LandscapeLeft turns (0.5, -0.25) into (-0.25, -0.5); z and the timestamp pass through
  // unchanged.
  EXPECT_DOUBLE_EQ(seen[0].x, -0.25);
  EXPECT_DOUBLE_EQ(seen[0].y, -0.5);
  EXPECT_DOUBLE_EQ(seen[0].z, -1);
  EXPECT_DOUBLE_EQ(seen[0].timestamp, 3.5);
}

}  // namespace
