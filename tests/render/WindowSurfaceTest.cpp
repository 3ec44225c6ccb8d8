// Window surfaces on a virtual X server (run by render.window_surface, which sets
// GX_WINDOW_TESTS); elsewhere they are skipped. Headless surfaces against other users of EGL
// in the process run anywhere.
#include <gtest/gtest.h>
// After GoogleTest: X11's macros (None...) would rename what it declares.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "host/GLES.h"
#include "host/GLSurface.h"
#include "shell/WindowPicture.h"

namespace {

int ignoreWindowSurfaceTestXError(Display*, XErrorEvent*) {
  return 0;  // a window not viewable yet answers XGetImage with an error: the test tries again
}

// The window's pixel at (x, y) (origin top-left) as 8-bit red, green, blue, read through a
// connection of the test's own; false when the window shows nothing yet.
bool windowPixel(Display* display, unsigned long window, int x, int y, unsigned char rgb[3]) {
  XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  const unsigned long pixel = XGetPixel(image, 0, 0);
  rgb[0] = gx::channelOfXPixel(pixel, image->red_mask);
  rgb[1] = gx::channelOfXPixel(pixel, image->green_mask);
  rgb[2] = gx::channelOfXPixel(pixel, image->blue_mask);
  XDestroyImage(image);
  return true;
}

// Fills the rows y..y+height (GL's origin, bottom-left) with one colour.
void fillRows(int y, int width, int height, float red, float green, float blue) {
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, y, width, height);
  glClearColor(red, green, blue, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
}

// A connection of the test's own to the virtual X server, which reads the windows back.
class WindowSurfaceOnX : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("GX_WINDOW_TESTS") == nullptr) GTEST_SKIP() << "needs a virtual X server";
    display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    previous = XSetErrorHandler(ignoreWindowSurfaceTestXError);
  }
  void TearDown() override {
    if (display == nullptr) return;
    XSetErrorHandler(previous);
    XCloseDisplay(display);
  }

  Display* display = nullptr;
  XErrorHandler previous = nullptr;
};

// A presented frame reaches the window the right way up and in its colours: the top half drawn
// red, the bottom half blue, the window's top row red and its bottom row blue. Windows come and
// go in turn, each with the thread that shows its frames.
TEST_F(WindowSurfaceOnX, APresentedFrameShowsInTheWindowTheRightWayUp) {
  constexpr int kWidth = 64;
  constexpr int kHeight = 48;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    auto surface = host::GLSurface::create(kWidth, kHeight, {}, true, "window surface test");
    ASSERT_NE(surface, nullptr);
    ASSERT_TRUE(surface->isWindow());
    fillRows(kHeight / 2, kWidth, kHeight / 2, 1, 0, 0);
    fillRows(0, kWidth, kHeight / 2, 0, 0, 1);
    unsigned char top[3] = {};
    unsigned char bottom[3] = {};
    bool shown = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!shown && std::chrono::steady_clock::now() < deadline) {
      ASSERT_TRUE(surface->present());
      shown = windowPixel(display, surface->windowId(), 3, 1, top) &&
              windowPixel(display, surface->windowId(), 3, kHeight - 2, bottom) && top[0] == 255 &&
              bottom[2] == 255;
      if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(shown) << "top " << int(top[0]) << "," << int(top[1]) << "," << int(top[2]) << " bottom "
                       << int(bottom[0]) << "," << int(bottom[1]) << "," << int(bottom[2]);
    EXPECT_EQ(top[2], 0);
    EXPECT_EQ(bottom[0], 0);
    // The frame stays the surface's own to read back, as a screenshot does.
    const std::vector<uint8_t> frame = surface->readFrameTopDown();
    ASSERT_EQ(frame.size(), static_cast<size_t>(kWidth * kHeight * 4));
    EXPECT_EQ(frame[0], 255);
    EXPECT_EQ(frame[frame.size() - 2], 255);
  }
}

// Once `waitUntilShown` returns, the window shows the frame last presented, not the one before:
// a picture of the window taken then (gx-app's screenshot with a page over the game) is the last
// frame. The presenter's thread puts each frame in the window after `present` returns.
TEST_F(WindowSurfaceOnX, WaitUntilShownLeavesTheLastFrameInTheWindow) {
  constexpr int kSide = 32;
  auto surface = host::GLSurface::create(kSide, kSide, {}, true, "window surface test");
  ASSERT_NE(surface, nullptr);
  unsigned char rgb[3] = {};
  // The window is viewable once a first frame reads back from it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool viewable = false;
  while (!viewable && std::chrono::steady_clock::now() < deadline) {
    fillRows(0, kSide, kSide, 0, 0, 0);
    ASSERT_TRUE(surface->present());
    surface->waitUntilShown();
    viewable = windowPixel(display, surface->windowId(), 1, 1, rgb);
    if (!viewable) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(viewable);
  for (int frame = 0; frame < 12; ++frame) {
    SCOPED_TRACE(frame);
    const bool red = frame % 2 == 0;
    fillRows(0, kSide, kSide, red ? 1.0f : 0.0f, red ? 0.0f : 1.0f, 0);
    ASSERT_TRUE(surface->present());
    surface->waitUntilShown();
    ASSERT_TRUE(windowPixel(display, surface->windowId(), kSide / 2, kSide / 2, rgb));
    EXPECT_EQ(rgb[0], red ? 255 : 0);
    EXPECT_EQ(rgb[1], red ? 0 : 255);
  }
}

// A headless surface shares the process's one display: it stays for the surfaces still drawing.
TEST(WindowSurface, AHeadlessSurfaceLeavesTheSharedDisplayForTheOthers) {
  auto first = host::GLSurface::create(16, 16);
  ASSERT_NE(first, nullptr);
  const EGLDisplay display = eglGetCurrentDisplay();
  auto second = host::GLSurface::create(16, 16);
  ASSERT_NE(second, nullptr);
  first.reset();
  EXPECT_NE(eglQueryString(display, EGL_VERSION), nullptr);
  ASSERT_TRUE(second->makeCurrent());
}

// The colour cleared into the current surface reads back (one pixel).
bool clearsTo(host::GLSurface& surface, float red, float green, float blue) {
  glClearColor(red, green, blue, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  const std::vector<uint8_t> pixel = surface.readPixels(1, 1, 1, 1);
  return glGetError() == GL_NO_ERROR && pixel.size() == 4 && pixel[0] == red * 255 && pixel[1] == green * 255 &&
         pixel[2] == blue * 255;
}

// Another library in the process (the browser) initialises the process's surfaceless display
// and terminates it: the engine's display is its own, and its surfaces draw on.
TEST(HeadlessSurface, ALibraryEndingTheSharedSurfacelessDisplayLeavesTheEngineDrawing) {
  auto surface = host::GLSurface::create(16, 16);
  ASSERT_NE(surface, nullptr);
  ASSERT_TRUE(clearsTo(*surface, 1, 0, 0));
  const EGLDisplay shared = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  ASSERT_NE(shared, EGL_NO_DISPLAY);
  EXPECT_NE(shared, eglGetCurrentDisplay()) << "the engine draws on the display every caller shares";
  ASSERT_TRUE(eglInitialize(shared, nullptr, nullptr));
  ASSERT_TRUE(eglTerminate(shared));
  ASSERT_TRUE(surface->makeCurrent());
  EXPECT_TRUE(clearsTo(*surface, 0, 1, 0));
  auto another = host::GLSurface::create(16, 16);
  ASSERT_NE(another, nullptr) << "a new surface is made on the engine's display";
  EXPECT_TRUE(clearsTo(*another, 0, 0, 1));
}

// A library that releases the thread's context (as the browser does as it starts): the surface
// last made current is bound again, with the GLES API, and draws.
TEST(HeadlessSurface, RestoreCurrentBindsTheEnginesContextAgain) {
  auto surface = host::GLSurface::create(16, 16);
  ASSERT_NE(surface, nullptr);
  const EGLContext engine = eglGetCurrentContext();
  ASSERT_TRUE(eglMakeCurrent(eglGetCurrentDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT));
  eglBindAPI(EGL_OPENGL_API);
  host::GLSurface::restoreCurrent();
  EXPECT_EQ(eglQueryAPI(), static_cast<EGLenum>(EGL_OPENGL_ES_API));
  EXPECT_EQ(eglGetCurrentContext(), engine);
  EXPECT_TRUE(clearsTo(*surface, 0, 1, 0));
}

// Surfaces share one context, and each draws into a framebuffer of its own: making one current
// binds its frame, which keeps what was drawn into it whatever the others drew, and present
// leaves it there to be read back (a screenshot). A render target the engine bound stays bound
// when the surface already current is made current again (the frame pump does so every frame).
TEST(HeadlessSurface, EachSurfaceKeepsItsOwnFrame) {
  auto first = host::GLSurface::create(16, 16);
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first->framebuffer(), 0u);
  ASSERT_TRUE(clearsTo(*first, 1, 0, 0));
  auto second = host::GLSurface::create(8, 8);
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(clearsTo(*second, 0, 1, 0));
  ASSERT_TRUE(first->makeCurrent());
  GLint bound = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  EXPECT_EQ(static_cast<unsigned>(bound), first->framebuffer());
  ASSERT_TRUE(first->present());
  EXPECT_EQ(first->readPixels(15, 15, 1, 1), (std::vector<uint8_t>{255, 0, 0, 255}));
  ASSERT_TRUE(second->makeCurrent());
  EXPECT_EQ(second->readPixels(7, 7, 1, 1), (std::vector<uint8_t>{0, 255, 0, 255}));
  first.reset();
  ASSERT_TRUE(second->makeCurrent());
  EXPECT_EQ(second->readPixels(0, 0, 1, 1), (std::vector<uint8_t>{0, 255, 0, 255}));

  GLuint target = 0;
  glGenFramebuffers(1, &target);
  glBindFramebuffer(GL_FRAMEBUFFER, target);
  ASSERT_TRUE(second->makeCurrent());
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  EXPECT_EQ(static_cast<GLuint>(bound), target);
  glBindFramebuffer(GL_FRAMEBUFFER, second->framebuffer());
  glDeleteFramebuffers(1, &target);
}

// The frame has at least the buffer depths asked of the surface (stencil clipping and depth
// tests need theirs), for the formats the view asks for.
TEST(HeadlessSurface, TheFrameHasTheDepthsAsked) {
  struct Case {
    const char* name;
    host::SurfaceAttributes attributes;
  };
  const Case cases[] = {
      {"rgba8 depth24 stencil8", {8, 8, 8, 8, 24, 8}},
      {"rgb565 depth16", {5, 6, 5, 0, 16, 0}},
      {"rgb565 no depth", {5, 6, 5, 0, 0, 0}},
      {"rgba8 depth24", {8, 8, 8, 8, 24, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto surface = host::GLSurface::create(16, 16, c.attributes);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    GLint bits[4] = {};
    const GLenum names[4] = {GL_RED_BITS, GL_ALPHA_BITS, GL_DEPTH_BITS, GL_STENCIL_BITS};
    for (int i = 0; i < 4; ++i) glGetIntegerv(names[i], &bits[i]);
    EXPECT_GE(bits[0], c.attributes.redBits);
    EXPECT_GE(bits[1], c.attributes.alphaBits);
    EXPECT_GE(bits[2], c.attributes.depthBits);
    EXPECT_GE(bits[3], c.attributes.stencilBits);
    EXPECT_TRUE(clearsTo(*surface, 0, 0, 1));
  }
}

}  // namespace
