// Typing into the engine in a real window: keys pressed through the X server (XTest) reach a
// focused edit box's native field and a text field through the X input method, ASCII and a
// character the layout gives beyond it ("é"). It runs under a virtual X server (ctest's
// render.text_input_window, which sets GX_WINDOW_TESTS and a UTF-8 LC_CTYPE); elsewhere it is
// skipped, so it never types into a desktop.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "2d/Scene.h"
#include "host/RunLoop.h"
#include "host/Screen.h"
#include "platform/ios/CCEAGLView.h"
#include "support/SceneHarness.h"
#include "support/TestData.h"
#include "ui/EditBox.h"
#include "ui/TextField.h"
#include "ui/ios/EditBoxImplIOS.h"

namespace {

constexpr std::chrono::seconds kPatience{20};

// An X client beside the engine's window that presses keys through XTest.
class Typist {
 public:
  Typist() : display_(XOpenDisplay(nullptr)) {}
  ~Typist() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  bool ready() const {
    int event = 0, error = 0, major = 0, minor = 0;
    return display_ != nullptr && XTestQueryExtension(display_, &event, &error, &major, &minor);
  }

  // Gives the window the keyboard focus.
  void focus(Window window) {
    XSetInputFocus(display_, window, RevertToParent, CurrentTime);
    XSync(display_, False);
  }

  // Presses and releases the key of `keysym`; a symbol the layout lacks is first given to a
  // spare key code, as a layout with it would have it.
  void press(KeySym keysym) {
    KeyCode code = XKeysymToKeycode(display_, keysym);
    if (code == 0) code = borrowKeyCode(keysym);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    XSync(display_, False);
  }

 private:
  KeyCode borrowKeyCode(KeySym keysym) {
    int low = 0, high = 0;
    XDisplayKeycodes(display_, &low, &high);
    int perCode = 0;
    KeySym* map = XGetKeyboardMapping(display_, static_cast<KeyCode>(low), high - low + 1, &perCode);
    KeyCode spare = 0;
    for (int code = high; code >= low && spare == 0; --code) {
      bool empty = true;
      for (int i = 0; i < perCode; ++i) empty = empty && map[(code - low) * perCode + i] == NoSymbol;
      if (empty) spare = static_cast<KeyCode>(code);
    }
    XFree(map);
    KeySym symbols[2] = {keysym, keysym};
    XChangeKeyboardMapping(display_, spare, 2, symbols, 1);
    XSync(display_, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // clients see MappingNotify
    return spare;
  }

  Display* display_;
};

// Pumps the window's events into the view until `done` holds or patience runs out.
bool pumpUntil(gx::CCEAGLView* view, const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < deadline) {
    view->pumpWindowEvents();
    host::RunLoop::main().runOnce();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

class TextInputWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("GX_WINDOW_TESTS") == nullptr) GTEST_SKIP() << "needs a virtual X server";
    host::mainScreen().window = true;
    harness = std::make_unique<gxtest::SceneHarness>(320, 240, gxtest::SceneHarness::View::Flat2D, false,
                                                     gxtest::SceneHarness::Surface::Platform);
    host::mainScreen().window = false;
    ASSERT_TRUE(harness->ok());
    ASSERT_TRUE(typist.ready()) << "no XTest on the X server";
    view = harness->eaglView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->renderer().context().isWindow());
    harness->drawFrame();
  }

  std::unique_ptr<gxtest::SceneHarness> harness;
  Typist typist;
  gx::CCEAGLView* view = nullptr;
};

void typeWord(Typist& typist) {
  for (KeySym key : {XK_h, XK_i, XK_space, XK_eacute}) typist.press(key);
}

}  // namespace

TEST_F(TextInputWindow, KeysTypeIntoAFocusedEditBox) {
  gx::ui::EditBox* box = gx::ui::EditBox::create(gx::Size(200, 30), gxtest::dataPath("ui/edit_box.png"));
  ASSERT_NE(box, nullptr);
  box->setPosition(gx::Vec2(160, 120));
  harness->scene()->addChild(box);
  harness->drawFrame();
  box->touchDownAction(box, gx::ui::Widget::TouchEventType::ENDED);
  ASSERT_TRUE(pumpUntil(view, [this] { return view->isKeyboardShown(); }));

  typist.focus(view->renderer().context().windowId());
  typeWord(typist);
  const std::string expected = "hi \xc3\xa9";
  EXPECT_TRUE(pumpUntil(view, [&] { return box->getText() == expected; })) << "got '" << box->getText() << "'";
  typist.press(XK_BackSpace);
  EXPECT_TRUE(pumpUntil(view, [&] { return box->getText() == std::string("hi "); }));
  typist.press(XK_Return);
  EXPECT_TRUE(pumpUntil(view, [&] { return !view->isKeyboardShown(); })) << "return ends editing";
}

TEST_F(TextInputWindow, KeysTypeIntoATextField) {
  gx::ui::TextField* field = gx::ui::TextField::create("name", "DejaVu Sans", 14);
  field->setPosition(gx::Vec2(160, 120));
  harness->scene()->addChild(field);
  harness->drawFrame();
  field->attachWithIME();
  ASSERT_TRUE(pumpUntil(view, [this] { return view->isKeyboardShown(); }));

  typist.focus(view->renderer().context().windowId());
  typeWord(typist);
  EXPECT_TRUE(pumpUntil(view, [&] { return field->getString() == "hi \xc3\xa9"; }))
      << "got '" << field->getString() << "'";
  field->didNotSelectSelf();
}
