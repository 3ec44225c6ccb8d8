// Window surfaces on a virtual X server (run by render.window_surface, which sets
// GX_WINDOW_TESTS); elsewhere they are skipped.
#include <EGL/egl.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "host/GLSurface.h"

namespace {

// Each window surface opens its own X connection, and EGL keys its displays by that
// connection's address. A display left initialised after the connection closed is found again
// by the next connection malloc puts at the same address, and the driver then draws through the
// freed one (a crash in eglCreateWindowSurface, seen when many windows come and go).
TEST(WindowSurface, AnEndedWindowSurfaceLeavesNoInitialisedDisplayBehind) {
  if (std::getenv("GX_WINDOW_TESTS") == nullptr) GTEST_SKIP() << "needs a virtual X server";
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    auto surface = host::GLSurface::create(64, 48, {}, true, "window surface test");
    ASSERT_NE(surface, nullptr);
    const EGLDisplay display = eglGetCurrentDisplay();
    ASSERT_NE(display, EGL_NO_DISPLAY);
    EXPECT_NE(eglQueryString(display, EGL_VERSION), nullptr);
    surface.reset();
    EXPECT_EQ(eglQueryString(display, EGL_VERSION), nullptr) << "the display outlived its X connection";
    EXPECT_EQ(eglGetError(), EGL_NOT_INITIALIZED);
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

}  // namespace
