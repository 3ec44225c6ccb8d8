// Window surfaces on a virtual X server (run by render.window_surface, which sets
// GX_WINDOW_TESTS); elsewhere they are skipped. Headless surfaces against other users of EGL
// in the process run anywhere.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "host/GLES.h"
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

}  // namespace
