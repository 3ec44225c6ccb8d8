// The sample game played in gx-app's window, as a person plays it: the test is an X client
// beside gx-app that clicks and presses keys in the window and reads what the window shows.
// It runs under a virtual X server (ctest's render.hello_window, which sets
// GX_WINDOW_TESTS); elsewhere it is skipped, so it never opens a window on a desktop.
//
// gx-app runs on the real clock at 30 frames a second here, so every step waits (up to a
// generous limit, the machine may be loaded) until the window shows what the step must bring.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "SampleProbes.h"
#include "shell/WindowPicture.h"

extern char** environ;

namespace {

using namespace sampletest;
using Clock = std::chrono::steady_clock;

constexpr std::chrono::seconds kPatience{60};           // for one step, on a loaded machine
constexpr std::chrono::milliseconds kPollInterval{20};  // between two looks at the window

// An X connection that finds gx-app's window, sends it input and reads its pixels.
class WindowClient {
 public:
  WindowClient() : display_(XOpenDisplay(nullptr)) {}
  ~WindowClient() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  bool connected() const { return display_ != nullptr; }

  // The top-level window with this title, or 0.
  Window find(const std::string& title) { return findUnder(DefaultRootWindow(display_), title); }

  void use(Window window) { window_ = window; }

  // The window's frame in GL coordinates (origin bottom-left), read back from the server.
  // Nothing until the window is mapped: gx-app names its window before it maps it, and
  // reading an unmapped window is an X error that ends the test.
  PixelSource frame() {
    XWindowAttributes attributes{};
    const bool viewable = XGetWindowAttributes(display_, window_, &attributes) &&
                          attributes.map_state == IsViewable && attributes.width >= kWidth &&
                          attributes.height >= kHeight;
    image_.reset(viewable ? XGetImage(display_, window_, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap)
                          : nullptr);
    return [this](int x, int y) {
      if (!image_ || x < 0 || y < 0 || x >= kWidth || y >= kHeight) return Pixel{};
      const unsigned long value = XGetPixel(image_.get(), x, kHeight - 1 - y);
      return Pixel{gx::channelOfXPixel(value, image_->red_mask),
                   gx::channelOfXPixel(value, image_->green_mask),
                   gx::channelOfXPixel(value, image_->blue_mask), 255};
    };
  }

  // A left click at (x, y) in GL coordinates.
  void click(int x, int y) {
    for (int type : {ButtonPress, ButtonRelease}) {
      XEvent event{};
      event.xbutton.type = type;
      event.xbutton.display = display_;
      event.xbutton.window = window_;
      event.xbutton.x = x;
      event.xbutton.y = kHeight - 1 - y;
      event.xbutton.button = Button1;
      event.xbutton.same_screen = True;
      send(event, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask);
    }
  }

  void key(KeySym symbol) {
    for (int type : {KeyPress, KeyRelease}) {
      XEvent event{};
      event.xkey.type = type;
      event.xkey.display = display_;
      event.xkey.window = window_;
      event.xkey.keycode = XKeysymToKeycode(display_, symbol);
      event.xkey.same_screen = True;
      send(event, type == KeyPress ? KeyPressMask : KeyReleaseMask);
    }
  }

  // What the window manager sends when the player closes the window.
  void close() {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window_;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    send(event, NoEventMask);
  }

  // Another client destroys the window outright, without asking gx-app.
  void destroy() {
    XDestroyWindow(display_, window_);
    XFlush(display_);
  }

 private:
  struct ImageDeleter {
    void operator()(XImage* image) const { XDestroyImage(image); }
  };

  Window findUnder(Window parent, const std::string& title) {
    Window root = 0;
    Window parentOut = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display_, parent, &root, &parentOut, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
      char* name = nullptr;
      if (XFetchName(display_, children[i], &name) && name != nullptr) {
        if (title == name) found = children[i];
        XFree(name);
      }
      if (found == 0) found = findUnder(children[i], title);
    }
    if (children != nullptr) XFree(children);
    return found;
  }

  void send(XEvent& event, long mask) {
    XSendEvent(display_, window_, True, mask, &event);
    XFlush(display_);
  }

  Display* display_;
  Window window_ = 0;
  std::unique_ptr<XImage, ImageDeleter> image_;  // the last frame read
};

// gx-app in its window, ended when the test ends, whatever happened.
class WindowedApp {
 public:
  explicit WindowedApp(const std::string& game) {
    std::vector<std::string> arguments = {GX_APP_PATH, game, "--window", "--size", "480x320"};
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, GX_APP_PATH, nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
  }
  ~WindowedApp() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool started() const { return pid_ > 0; }

  // The exit status once gx-app ended by itself; -1 when it did not in time.
  int waitForExit() {
    const auto deadline = Clock::now() + kPatience;
    while (Clock::now() < deadline) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(kPollInterval);
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;  // the child we started
};

// Waits for gx-app's window with this title and has the client use it; false when it never
// shows in time.
bool waitForWindow(WindowClient& client, const std::string& title) {
  const auto deadline = Clock::now() + kPatience;
  while (Clock::now() < deadline) {
    if (Window window = client.find(title)) {
      client.use(window);
      return true;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  return false;
}

// Looks at the window until `shows` holds for its frame; false when it never does in time.
bool waitUntil(WindowClient& client, const std::function<bool(const PixelSource&)>& shows) {
  const auto deadline = Clock::now() + kPatience;
  while (Clock::now() < deadline) {
    if (shows(client.frame())) return true;
    std::this_thread::sleep_for(kPollInterval);
  }
  return false;
}

// Presses `key` until `shows` holds, waiting a while after each press; false when it never
// does in time.
bool pressUntil(WindowClient& client, KeySym key, const std::function<bool(const PixelSource&)>& shows) {
  constexpr std::chrono::seconds kAfterPress{2};
  const auto deadline = Clock::now() + kPatience;
  while (Clock::now() < deadline) {
    client.key(key);
    const auto pressDeadline = Clock::now() + kAfterPress;
    while (Clock::now() < pressDeadline) {
      if (shows(client.frame())) return true;
      std::this_thread::sleep_for(kPollInterval);
    }
  }
  return false;
}

bool showsTitle(const PixelSource& frame) {
  return frame(4, 300).near(kSky, 3) && countIn(frame, kPlayItem, menuText) > 80;
}

bool showsGarden(const PixelSource& frame) {
  return frame(16, 16).near({92, 168, 72, 255}, 3) && frame(368, 272).near({58, 124, 204, 255}, 3);
}

// The sprout's belly, 7 points below its centre.
std::function<bool(const PixelSource&)> sproutAt(int x, int y) {
  return [x, y](const PixelSource& frame) { return frame(x, y - 7).near({236, 112, 44, 255}, 8); };
}

// Starts Gem Garden in a window and waits for its title: what both hello cases begin with.
::testing::AssertionResult showsHelloTitle(WindowClient& client, WindowedApp& app) {
  if (!client.connected()) return ::testing::AssertionFailure() << "no X connection";
  if (!app.started()) return ::testing::AssertionFailure() << "gx-app did not start";
  if (!waitForWindow(client, "gx \xE2\x80\x94 hello")) return ::testing::AssertionFailure() << "no window";
  if (!waitUntil(client, showsTitle)) return ::testing::AssertionFailure() << "no title";
  return ::testing::AssertionSuccess();
}

TEST(HelloWindow, IsPlayedWithTheMouseAndTheKeyboard) {
  if (std::getenv("GX_WINDOW_TESTS") == nullptr)
    GTEST_SKIP() << "needs the virtual X server of its ctest entry";
  WindowClient client;
  WindowedApp app(std::string(GX_SOURCE_DIR) + "/samples/hello");
  ASSERT_TRUE(showsHelloTitle(client, app));

  client.click(240, 150);  // Play
  ASSERT_TRUE(waitUntil(client, showsGarden)) << "the garden";
  ASSERT_TRUE(waitUntil(client, sproutAt(240, 144))) << "the sprout at its start";

  // The garden shows before its fade-in has quite ended, and a scene still in its transition
  // takes no keys: the arrow is pressed again while the sprout has not left its start.
  ASSERT_TRUE(pressUntil(client, XK_Right, sproutAt(272, 144))) << "a step to the right";

  client.click(176, 208);  // a gem's place
  ASSERT_TRUE(waitUntil(client, sproutAt(176, 208))) << "a walk to the tapped point";

  client.key(XK_Escape);
  ASSERT_TRUE(waitUntil(client, showsTitle)) << "back on the title";

  client.close();
  EXPECT_EQ(app.waitForExit(), 0) << "closing the window ends gx-app";
}

// A window that another X client destroys ends the run as a close does, with status 0, and
// nothing is drawn into it any more (an X error about it would end gx-app with status 1).
TEST(HelloWindow, AWindowDestroyedByAnotherClientEndsTheRun) {
  if (std::getenv("GX_WINDOW_TESTS") == nullptr)
    GTEST_SKIP() << "needs the virtual X server of its ctest entry";
  WindowClient client;
  WindowedApp app(std::string(GX_SOURCE_DIR) + "/samples/hello");
  ASSERT_TRUE(showsHelloTitle(client, app));
  client.destroy();
  EXPECT_EQ(app.waitForExit(), 0) << "a destroyed window ends gx-app";
}

// The arrow keys of the window move a widget's focus: a column of three bands whose focused
// band is white (tests/data/ui/focus_game).
TEST(HelloWindow, ArrowKeysMoveTheWidgetFocus) {
  if (std::getenv("GX_WINDOW_TESTS") == nullptr)
    GTEST_SKIP() << "needs the virtual X server of its ctest entry";
  WindowClient client;
  ASSERT_TRUE(client.connected());
  WindowedApp app(std::string(GX_SOURCE_DIR) + "/tests/data/ui/focus_game");
  ASSERT_TRUE(app.started());
  ASSERT_TRUE(waitForWindow(client, "gx \xE2\x80\x94 focus_game")) << "no window";
  // The bands from the top: 320..220, 220..120, 120..20.
  const auto focusedBand = [](int band) {
    return [band](const PixelSource& frame) {
      for (int i = 0; i < 3; ++i) {
        const bool white = frame(240, 270 - 100 * i).near({255, 255, 255, 255}, 3);
        if (white != (i == band)) return false;
      }
      return true;
    };
  };
  ASSERT_TRUE(waitUntil(client, focusedBand(0))) << "the first band has the focus";
  ASSERT_TRUE(pressUntil(client, XK_Down, focusedBand(1))) << "down to the second";
  ASSERT_TRUE(pressUntil(client, XK_Down, focusedBand(2))) << "down to the third";
  ASSERT_TRUE(pressUntil(client, XK_Up, focusedBand(1))) << "up to the second";
}

}  // namespace
