// The web view wrapper over the real browser engine: pages from strings, data and files load and
// report their URL, scripts return their values, the game's scheme reaches its callback without
// navigating, the game's answer decides a navigation, a refused connection is reported with its
// URL, and the page is drawn into the headless frame at the wrapper's frame (moved and hidden as
// it is told) or placed as a child window of the game's window.
//
// The pages need an X server for GTK: these run under a virtual one (ctest's render.web_view,
// which sets GX_WEBVIEW_TESTS) and are skipped elsewhere, and where the sandbox of the pages
// cannot start (saying why). WebViewStart runs anywhere: what happens when the browser cannot
// start, and that a game without a web view maps none of it.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "2d/Scene.h"
#include "host/Bundle.h"
#include "host/RunLoop.h"
#include "host/Screen.h"
#include "host/WebView.h"
#include "host/WebViewSandbox.h"
#include "platform/ios/CCEAGLView.h"
#include "support/LogCapture.h"
#include "support/SceneHarness.h"
#include "ui/ios/UIWebViewWrapper.h"

using gx::ui::UIWebViewWrapper;

namespace {

// Pages load in other processes: generous, since a loaded machine may be slow to start them.
constexpr std::chrono::seconds kPatience{60};

bool mapsBrowser() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find("libwebkit2gtk") != std::string::npos || line.find("libgtk-3") != std::string::npos) return true;
  }
  return false;
}

// A wrapper after each of the calls that make its web view.
std::unique_ptr<UIWebViewWrapper> askForAWebView() {
  auto wrapper = UIWebViewWrapper::webViewWrapper();
  wrapper->setFrameWithX(0, 0, 10, 10);
  wrapper->loadUrl("about:blank");
  wrapper->evaluateJS("1");
  return wrapper;
}

}  // namespace

// --- without a browser --------------------------------------------------------------------------

class WebViewStart : public ::testing::Test {
 protected:
  void TearDown() override {
    host::WebView::setModulePath("");
    unsetenv(host::kSandboxProbeVariable);
  }
};

TEST_F(WebViewStart, AGameWithoutAWebViewMapsNoBrowser) {
  gxtest::SceneHarness harness(64, 64, gxtest::SceneHarness::View::Flat2D, false,
                               gxtest::SceneHarness::Surface::Platform);
  ASSERT_TRUE(harness.ok());
  auto wrapper = UIWebViewWrapper::webViewWrapper();
  wrapper->loadHTMLString("<p>hi</p>", "");
  wrapper->loadData("x", "text/plain", "utf-8", "");
  wrapper->setVisible(false);
  wrapper->goBack();
  harness.drawFrame();
  EXPECT_EQ(wrapper->uiWebView(), nullptr) << "these make no web view";
  EXPECT_FALSE(wrapper->canGoBack());
  EXPECT_FALSE(host::WebView::moduleLoaded());
  EXPECT_FALSE(mapsBrowser());
}

TEST_F(WebViewStart, AMissingModuleGivesNoWebView) {
  if (host::WebView::moduleLoaded()) GTEST_SKIP() << "the module is loaded already in this process";
  host::WebView::setModulePath("/nonexistent/gx-webview.so");
  gxtest::LogCapture log;
  EXPECT_EQ(askForAWebView()->uiWebView(), nullptr);
  EXPECT_TRUE(log.contains("the browser engine cannot start")) << "the reason is logged";
}

// Where the sandbox of the pages cannot start (a chroot), the browser would end the process on
// its first page: the view is refused before, with the reason, and the game goes on. Here a
// probe standing in for bubblewrap fails as it does in a chroot.
TEST_F(WebViewStart, ASandboxThatCannotStartRefusesTheView) {
  if (host::WebView::moduleLoaded()) GTEST_SKIP() << "the module is loaded already in this process";
  const std::filesystem::path probe =
      std::filesystem::temp_directory_path() / ("gx_sandbox_probe_" + std::to_string(getpid()));
  std::ofstream(probe) << "#!/bin/sh\necho 'bwrap: Failed to make / slave: Invalid argument' >&2\nexit 1\n";
  std::filesystem::permissions(probe, std::filesystem::perms::owner_all);
  struct Case {
    std::string program;
    std::string reason;  // logged
  };
  const Case cases[] = {
      {probe.string(), "(bwrap: Failed to make / slave: Invalid argument)"},
      {"false", "(false ended with status 1)"},
      {"/nonexistent/bwrap", "(/nonexistent/bwrap does not run)"},
  };
  gxtest::SceneHarness harness(64, 64, gxtest::SceneHarness::View::Flat2D, false,
                               gxtest::SceneHarness::Surface::Platform);
  ASSERT_TRUE(harness.ok());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    setenv(host::kSandboxProbeVariable, c.program.c_str(), 1);
    std::string why;
    EXPECT_FALSE(host::webViewSandboxStarts(why));
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    gxtest::LogCapture log;
    EXPECT_EQ(askForAWebView()->uiWebView(), nullptr);
    EXPECT_TRUE(log.contains("the browser engine cannot start: the sandbox of its pages cannot start here " +
                             c.reason));
    harness.drawFrame();
  }
  std::filesystem::remove(probe);
  EXPECT_FALSE(host::WebView::moduleLoaded()) << "refused before the browser is loaded";
  setenv(host::kSandboxProbeVariable, "true", 1);
  std::string why;
  EXPECT_TRUE(host::webViewSandboxStarts(why)) << "a sandbox that starts is used";
}

TEST_F(WebViewStart, NoDisplayGivesNoWebView) {
  if (std::getenv("GX_WEBVIEW_TESTS") != nullptr) GTEST_SKIP() << "runs where there is no display";
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  // Past the sandbox's probe, which a chroot would fail first: the display is what is missing.
  setenv(host::kSandboxProbeVariable, "true", 1);
  gxtest::LogCapture log;
  EXPECT_EQ(host::WebView::create(nullptr), nullptr);
  EXPECT_TRUE(log.contains("cannot open the display")) << "the reason is logged";
}

// --- pages ----------------------------------------------------------------------------------------

namespace {

// A port of 127.0.0.1 that nothing listens on: bound for a moment, then let go.
int refusedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

bool isRed(const gxtest::Pixel& p) {
  return p.r > 240 && p.g < 16 && p.b < 16;
}

}  // namespace

class WebViewPage : public ::testing::Test {
 protected:
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 240;

  void SetUp() override {
    if (std::getenv("GX_WEBVIEW_TESTS") == nullptr) GTEST_SKIP() << "needs a virtual X server";
    std::string why;
    if (!host::webViewSandboxStarts(why)) GTEST_SKIP() << "no web view here: " << why;
    folder = std::filesystem::temp_directory_path() / ("gx_web_view_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    previousBundle = host::bundlePath();
    host::setBundlePath(folder.string());
    makeHarness(false);
  }

  void TearDown() override {
    wrapper.reset();
    harness.reset();
    if (!folder.empty()) {
      host::setBundlePath(previousBundle);
      std::filesystem::remove_all(folder);
    }
  }

  void makeHarness(bool window) {
    wrapper.reset();
    harness.reset();
    host::mainScreen().window = window;
    harness = std::make_unique<gxtest::SceneHarness>(kWidth, kHeight, gxtest::SceneHarness::View::Flat2D, false,
                                                     gxtest::SceneHarness::Surface::Platform);
    host::mainScreen().window = false;
    ASSERT_TRUE(harness->ok());
    wrapper = UIWebViewWrapper::webViewWrapper();
    wrapper->didFinishLoading = [this](const std::string& url) { finished.push_back(url); };
    wrapper->didFailLoading = [this](const std::string& url) { failed.push_back(url); };
    wrapper->onJsCallback = [this](const std::string& url) { messages.push_back(url); };
    wrapper->shouldStartLoading = [this](const std::string& url) {
      asked.push_back(url);
      return url.find("blocked") == std::string::npos;
    };
  }

  std::string write(const std::string& name, const std::string& text) {
    const std::filesystem::path path = folder / name;
    std::ofstream(path) << text;
    return path.string();
  }

  // Runs turns of the main loop and frames until `done` holds (false when patience runs out).
  bool runUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
      host::RunLoop::main().runOnce();
      harness->drawFrame();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }

  void runFrames(int frames) {
    for (int i = 0; i < frames; ++i) {
      host::RunLoop::main().runOnce();
      harness->drawFrame();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  bool finishedLoads(size_t count) {
    return runUntil([&] { return finished.size() >= count || !failed.empty(); }) && finished.size() >= count;
  }

  // The page's value of `script`, evaluated through the wrapper.
  std::string evaluate(const std::string& script, bool* ok = nullptr) {
    bool done = false, succeeded = false;
    std::string value;
    wrapper->evaluateJS(script, [&](bool scriptOk, const std::string& result) {
      done = true;
      succeeded = scriptOk;
      value = result;
    });
    EXPECT_TRUE(runUntil([&] { return done; })) << "no result for " << script;
    if (ok != nullptr) *ok = succeeded;
    return value;
  }

  // Red pixels inside the frame (points = pixels here, origin top-left) and outside it.
  std::pair<int, int> redInsideAndOutside(int x, int y, int width, int height) {
    const int inside = harness->countPixels(x, kHeight - y - height, x + width, kHeight - y, isRed);
    const int all = harness->countPixels(0, 0, kWidth, kHeight, isRed);
    return {inside, all - inside};
  }

  std::filesystem::path folder;
  std::string previousBundle;
  std::unique_ptr<gxtest::SceneHarness> harness;
  std::unique_ptr<UIWebViewWrapper> wrapper;
  std::vector<std::string> finished, failed, messages, asked;
};

TEST_F(WebViewPage, PagesFromAStringDataAndAFileLoadAndReportTheirURL) {
  wrapper->loadHTMLString("<title>s</title>", "");
  EXPECT_EQ(wrapper->uiWebView(), nullptr) << "a string before any frame, URL or file does nothing";
  wrapper->setFrameWithX(0, 0, 100, 100);
  ASSERT_NE(wrapper->uiWebView(), nullptr);
  EXPECT_TRUE(host::WebView::moduleLoaded());

  wrapper->loadHTMLString("<title>s</title>", "pages dir");
  ASSERT_TRUE(finishedLoads(1)) << (failed.empty() ? "" : failed[0]);
  EXPECT_EQ(finished[0], "file://" + folder.string() + "/pages%20dir/") << "the base URL, fixed up";
  EXPECT_EQ(evaluate("document.title"), "s");

  wrapper->loadData("<title>d</title>", "text/html", "utf-8", "/");
  ASSERT_TRUE(finishedLoads(2));
  EXPECT_EQ(evaluate("document.title"), "d");

  const std::string path = write("a page#1.html", "<title>f</title>");
  wrapper->loadFile(path);
  ASSERT_TRUE(finishedLoads(3));
  EXPECT_EQ(finished[2], "file://" + folder.string() + "/a%20page%231.html");
  EXPECT_EQ(evaluate("document.title"), "f");
  EXPECT_TRUE(failed.empty());
}

TEST_F(WebViewPage, ScriptsReturnTheirValues) {
  wrapper->setFrameWithX(0, 0, 100, 100);
  wrapper->loadHTMLString("<title>hi</title>", "");
  ASSERT_TRUE(finishedLoads(1));
  EXPECT_EQ(evaluate("document.title + ':' + (6*7)"), "hi:42");
  bool ok = true;
  EXPECT_EQ(evaluate("undefined"), "");
  EXPECT_EQ(evaluate("throw new Error('no')", &ok), "");
  EXPECT_FALSE(ok) << "a script that throws has no value";
  EXPECT_EQ(evaluate("'a\\u0000b\\u00e9\\u0000'", &ok), std::string("a\0b\xc3\xa9\0", 6)) << "whole, NULs included";
  EXPECT_TRUE(ok);
}

TEST_F(WebViewPage, TheGameSchemeReachesItsCallbackAndIsNotNavigated) {
  wrapper->setJavascriptInterfaceScheme("gamejs");
  wrapper->setFrameWithX(0, 0, 100, 100);
  wrapper->loadHTMLString("<a id='l' href='gamejs://score?value=10'>score</a>", "");
  ASSERT_TRUE(finishedLoads(1));
  const std::string page = finished[0];
  asked.clear();
  evaluate("document.getElementById('l').click()");
  ASSERT_TRUE(runUntil([&] { return !messages.empty(); }));
  EXPECT_EQ(messages, std::vector<std::string>{"gamejs://score?value=10"}) << "the whole URL";
  EXPECT_TRUE(asked.empty()) << "the game's answer is not asked for its own scheme";
  runFrames(10);
  EXPECT_EQ(evaluate("location.href"), page) << "the page stays";
  EXPECT_EQ(finished.size(), 1u);
  EXPECT_TRUE(failed.empty());
}

TEST_F(WebViewPage, TheGamesAnswerDecidesANavigation) {
  write("blocked.html", "<title>blocked</title>");
  write("open.html", "<title>open</title>");
  wrapper->loadFile(write("index.html", "<a id='b' href='blocked.html'>b</a><a id='o' href='open.html'>o</a>"));
  ASSERT_TRUE(finishedLoads(1));
  const std::string page = finished[0];

  evaluate("document.getElementById('b').click()");
  ASSERT_TRUE(runUntil([&] { return !asked.empty() && asked.back().find("blocked.html") != std::string::npos; }));
  runFrames(10);
  EXPECT_EQ(evaluate("location.href"), page) << "a refused navigation leaves the page where it is";
  EXPECT_EQ(finished.size(), 1u);

  evaluate("document.getElementById('o').click()");
  ASSERT_TRUE(finishedLoads(2));
  EXPECT_EQ(finished[1], "file://" + folder.string() + "/open.html");
  EXPECT_EQ(evaluate("document.title"), "open");
  EXPECT_TRUE(failed.empty());

  ASSERT_TRUE(wrapper->canGoBack());
  EXPECT_FALSE(wrapper->canGoForward());
  wrapper->goBack();
  ASSERT_TRUE(runUntil([&] { return evaluate("location.href") == page; })) << "back to the first page";
  EXPECT_TRUE(wrapper->canGoForward());
}

// Refused by the peer, or by the browser itself (ports it never connects to, where it shows a
// blank page in place of the load): either way a failure with the URL asked for. A page that
// goes to a blank page of its own finishes.
TEST_F(WebViewPage, ARefusedConnectionReportsItsURL) {
  const auto onPort = [](int port) { return "http://127.0.0.1:" + std::to_string(port) + "/news"; };
  struct Case {
    std::string url;
    bool fromALink;  // a page's own navigation, or the game's load
    bool fails;
  };
  const Case cases[] = {
      {onPort(refusedPort()), false, true}, {onPort(25), false, true}, {onPort(6000), false, true},
      {onPort(refusedPort()), true, true},  {"about:blank", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url + (c.fromALink ? " from a link" : " from the game"));
    failed.clear();
    finished.clear();
    if (c.fromALink) {
      wrapper->loadHTMLString("<a id='l' href='" + c.url + "'>news</a>", "");
      ASSERT_TRUE(finishedLoads(1));
      finished.clear();
      evaluate("document.getElementById('l').click()");
    } else {
      wrapper->loadUrl(c.url);
      ASSERT_NE(wrapper->uiWebView(), nullptr) << "a URL makes the view";
    }
    ASSERT_TRUE(runUntil([&] { return !failed.empty() || !finished.empty(); }));
    runFrames(10);
    EXPECT_EQ(c.fails ? failed : finished, std::vector<std::string>{c.url});
    EXPECT_TRUE(c.fails ? finished.empty() : failed.empty());
  }
}

// A page that asks to be closed is closed from the game's callback: the game destroys the
// wrapper, and the web view with it, inside each of the four callbacks, touches what its
// callback holds after that (as a callback may), and the frames go on. AddressSanitizer sees
// any use of the wrapper, the view or the callback after they went.
TEST_F(WebViewPage, TheGameMayDestroyTheViewFromEachOfItsCallbacks) {
  const std::string refused = "http://127.0.0.1:" + std::to_string(refusedPort()) + "/";
  const std::string closing = "<script>location.href = 'gamejs://close'</script>";
  struct Case {
    const char* callback;
    std::function<void(UIWebViewWrapper&, const std::function<void()>& close)> arrange;
  };
  const Case cases[] = {
      {"shouldStartLoading",
       [&](UIWebViewWrapper& page, const std::function<void()>& close) {
         page.shouldStartLoading = [close](const std::string& url) {
           if (url.find("close.html") == std::string::npos) return true;
           close();
           return true;
         };
         page.loadFile(write("close.html", "<p>bye</p>"));
       }},
      {"didFinishLoading",
       [&](UIWebViewWrapper& page, const std::function<void()>& close) {
         page.didFinishLoading = [close](const std::string&) { close(); };
         page.setFrameWithX(0, 0, 50, 50);
         page.loadHTMLString("<p>bye</p>", "");
       }},
      {"didFailLoading",
       [&](UIWebViewWrapper& page, const std::function<void()>& close) {
         page.didFailLoading = [close](const std::string&) { close(); };
         page.loadUrl(refused);
       }},
      {"onJsCallback",
       [&](UIWebViewWrapper& page, const std::function<void()>& close) {
         page.setJavascriptInterfaceScheme("gamejs");
         page.onJsCallback = [close](const std::string&) { close(); };
         page.setFrameWithX(0, 0, 50, 50);
         page.loadHTMLString(closing, "");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.callback);
    makeHarness(false);
    int closed = 0;
    c.arrange(*wrapper, [this, &closed] {
      wrapper.reset();
      ++closed;
    });
    ASSERT_NE(wrapper, nullptr);
    ASSERT_NE(wrapper->uiWebView(), nullptr);
    ASSERT_TRUE(runUntil([&] { return closed > 0; })) << "the callback came";
    runFrames(20);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(wrapper, nullptr);
  }
}

TEST_F(WebViewPage, TheSameFrameSetTwiceChangesItOnce) {
  wrapper->setFrameWithX(10, 20, 100, 50);
  wrapper->setFrameWithX(10, 20, 100, 50);
  ASSERT_NE(wrapper->uiWebView(), nullptr);
  EXPECT_EQ(wrapper->uiWebView()->frameChanges(), 1);
  wrapper->setFrameWithX(11, 20, 100, 50);
  EXPECT_EQ(wrapper->uiWebView()->frameChanges(), 2);
}

TEST_F(WebViewPage, TheHeadlessFrameShowsThePageAtItsFrameMovedAndHidden) {
  wrapper->setFrameWithX(40, 30, 100, 80);
  wrapper->loadHTMLString("<body style='margin:0;background:#ff0000'></body>", "");
  ASSERT_TRUE(finishedLoads(1));
  const auto redAt = [&](int x, int y) {
    return runUntil([&] {
      const auto [inside, outside] = redInsideAndOutside(x, y, 100, 80);
      return inside == 100 * 80 && outside == 0;
    });
  };
  EXPECT_TRUE(redAt(40, 30)) << "red fills the frame and nothing else";

  wrapper->setFrameWithX(150, 120, 100, 80);
  EXPECT_TRUE(redAt(150, 120)) << "the page moves with the frame";

  wrapper->setVisible(false);
  runFrames(2);
  EXPECT_EQ(harness->countPixels(0, 0, kWidth, kHeight, isRed), 0) << "a hidden page shows nowhere";
  wrapper->setVisible(true);
  EXPECT_TRUE(redAt(150, 120));

  // The frame as written for a screenshot shows it too.
  const std::vector<uint8_t> shot = harness->eaglView()->renderer().context().readFrameTopDown();
  const size_t at = (static_cast<size_t>(160) * kWidth + 200) * 4;
  EXPECT_EQ(shot[at], 255);
  EXPECT_EQ(shot[at + 1], 0);
}

TEST_F(WebViewPage, InAWindowThePageIsAChildWindowAtTheFrame) {
  makeHarness(true);
  host::GLSurface& surface = harness->eaglView()->renderer().context();
  ASSERT_TRUE(surface.isWindow());
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  wrapper->setFrameWithX(20, 30, 100, 80);
  ASSERT_NE(wrapper->uiWebView(), nullptr);
  const Window page = wrapper->uiWebView()->nativeWindow();
  ASSERT_NE(page, 0u);
  wrapper->loadHTMLString("<body style='background:#ff0000'></body>", "");
  ASSERT_TRUE(finishedLoads(1));

  const auto placed = [&](int x, int y, int mapState) {
    return runUntil([&] {
      XSync(display, False);
      Window root = 0, parent = 0, *children = nullptr;
      unsigned count = 0;
      if (!XQueryTree(display, page, &root, &parent, &children, &count)) return false;
      if (children != nullptr) XFree(children);
      XWindowAttributes attributes{};
      XGetWindowAttributes(display, page, &attributes);
      return parent == surface.windowId() && attributes.x == x && attributes.y == y && attributes.width == 100 &&
             attributes.height == 80 && attributes.map_state == mapState;
    });
  };
  EXPECT_TRUE(placed(20, 30, IsViewable)) << "a child of the game's window, at the frame";
  wrapper->setFrameWithX(60, 70, 100, 80);
  EXPECT_TRUE(placed(60, 70, IsViewable)) << "moved with the frame";
  wrapper->setVisible(false);
  EXPECT_TRUE(placed(60, 70, IsUnmapped)) << "hidden";
  wrapper->setVisible(true);
  EXPECT_TRUE(placed(60, 70, IsViewable)) << "shown again";
  XCloseDisplay(display);
}

// In a window, a click in the page gives it the keyboard, as the native view takes it on the
// device, and keys typed through the X server reach the page's focused text input.
TEST_F(WebViewPage, InAWindowTypedKeysReachThePage) {
  makeHarness(true);
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  int event = 0, error = 0, major = 0, minor = 0;
  ASSERT_TRUE(XTestQueryExtension(display, &event, &error, &major, &minor)) << "no XTest on the X server";
  wrapper->setFrameWithX(20, 30, 200, 100);
  ASSERT_NE(wrapper->uiWebView(), nullptr);
  wrapper->loadHTMLString(
      "<body style='margin:0'><input id='field' style='width:100%;height:90px;font-size:40px'></body>", "");
  ASSERT_TRUE(finishedLoads(1));
  const Window page = wrapper->uiWebView()->nativeWindow();
  ASSERT_TRUE(runUntil([&] {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, page, &attributes) && attributes.map_state == IsViewable;
  })) << "the page's window is shown";

  int rootX = 0, rootY = 0;
  Window child = 0;
  XTranslateCoordinates(display, page, DefaultRootWindow(display), 100, 45, &rootX, &rootY, &child);
  XTestFakeMotionEvent(display, -1, rootX, rootY, CurrentTime);
  XTestFakeButtonEvent(display, Button1, True, CurrentTime);
  XTestFakeButtonEvent(display, Button1, False, CurrentTime);
  XFlush(display);
  ASSERT_TRUE(runUntil([&] { return evaluate("document.activeElement.id") == "field"; })) << "the click focused the input";
  for (const KeySym symbol : {XK_g, XK_x, XK_2}) {
    const KeyCode code = XKeysymToKeycode(display, symbol);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
  }
  XFlush(display);
  EXPECT_TRUE(runUntil([&] { return evaluate("document.getElementById('field').value") == "gx2"; }))
      << evaluate("document.getElementById('field').value");
  XCloseDisplay(display);
}

// The GL view may end before the web view: the page is then shown nowhere (in a window, its
// window leaves the game's before that goes), the wrapper's calls still work, and nothing
// reaches the surface that went (AddressSanitizer would see it).
TEST_F(WebViewPage, TheGLViewMayEndBeforeTheWebView) {
  for (const bool window : {false, true}) {
    SCOPED_TRACE(window ? "window" : "headless");
    makeHarness(window);
    wrapper->setFrameWithX(10, 10, 50, 50);
    ASSERT_NE(wrapper->uiWebView(), nullptr);
    const size_t loads = finished.size() + 1;
    wrapper->loadHTMLString("<body style='background:#ff0000'></body>", "");
    ASSERT_TRUE(finishedLoads(loads));
    ASSERT_NE(wrapper->uiWebView()->superview(), nullptr);

    harness.reset();
    EXPECT_EQ(wrapper->uiWebView()->superview(), nullptr) << "the view let go of the surface";
    wrapper->setFrameWithX(20, 20, 60, 60);
    wrapper->setVisible(false);
    wrapper->setVisible(true);
    wrapper->loadHTMLString("<body>again</body>", "");
    for (int turn = 0; turn < 50; ++turn) {
      host::RunLoop::main().runOnce();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    wrapper.reset();
  }
}
