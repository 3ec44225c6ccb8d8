#include "host/GLSurface.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "host/Log.h"
#include "host/GLES.h"
#include "host/ImageWriter.h"

#ifndef EGL_PLATFORM_SURFACELESS_MESA
#define EGL_PLATFORM_SURFACELESS_MESA 0x31DD
#endif

namespace host {
namespace {

EGLDisplay platformDisplay(EGLenum platform, void* nativeDisplay) {
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!getPlatformDisplay) return EGL_NO_DISPLAY;
  return getPlatformDisplay(platform, nativeDisplay, nullptr);
}

}  // namespace

std::unique_ptr<GLSurface> GLSurface::create(int width, int height, const SurfaceAttributes& attributes,
                                             bool window, const std::string& title) {
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
    host::log("GLSurface: refusing a %dx%d surface", width, height);
    return nullptr;
  }
  std::unique_ptr<GLSurface> surface(new GLSurface());
  surface->width_ = width;
  surface->height_ = height;
  surface->attributes_ = attributes;
  if (!surface->initDisplay(window)) return nullptr;
  if (window && !surface->initWindow(title)) return nullptr;
  if (!surface->initContext()) return nullptr;
  loadGLExtensions();
  return surface;
}

bool GLSurface::initDisplay(bool window) {
  EGLDisplay display = EGL_NO_DISPLAY;
  if (window) {
    xDisplay_ = XOpenDisplay(nullptr);
    if (!xDisplay_) {
      host::log("GLSurface: cannot open the X display (is DISPLAY set?)");
      return false;
    }
    display = platformDisplay(EGL_PLATFORM_X11_KHR, xDisplay_);
  } else {
    display = platformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY);
  }
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) {
    host::log("GLSurface: no EGL display (error 0x%x)", eglGetError());
    return false;
  }
  display_ = display;
  if (!eglBindAPI(EGL_OPENGL_ES_API)) {
    host::log("GLSurface: EGL cannot bind OpenGL ES");
    return false;
  }
  const EGLint surfaceType = window ? EGL_WINDOW_BIT : EGL_PBUFFER_BIT;
  const EGLint configAttributes[] = {
      EGL_SURFACE_TYPE, surfaceType,           EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
      EGL_RED_SIZE,     attributes_.redBits,   EGL_GREEN_SIZE,      attributes_.greenBits,
      EGL_BLUE_SIZE,    attributes_.blueBits,  EGL_ALPHA_SIZE,      attributes_.alphaBits,
      EGL_DEPTH_SIZE,   attributes_.depthBits, EGL_STENCIL_SIZE,    attributes_.stencilBits,
      EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count < 1) {
    host::log("GLSurface: no EGL config for RGBA %d%d%d%d depth %d stencil %d", attributes_.redBits,
              attributes_.greenBits, attributes_.blueBits, attributes_.alphaBits, attributes_.depthBits,
              attributes_.stencilBits);
    return false;
  }
  config_ = config;
  if (!window) {
    const EGLint pbufferAttributes[] = {EGL_WIDTH, width_, EGL_HEIGHT, height_, EGL_NONE};
    surface_ = eglCreatePbufferSurface(display, config, pbufferAttributes);
    if (surface_ == EGL_NO_SURFACE) {
      host::log("GLSurface: cannot create a %dx%d pbuffer (error 0x%x)", width_, height_, eglGetError());
      return false;
    }
  }
  return true;
}

bool GLSurface::initWindow(const std::string& title) {
  Display* xDisplay = static_cast<Display*>(xDisplay_);
  EGLint visualId = 0;
  eglGetConfigAttrib(display_, config_, EGL_NATIVE_VISUAL_ID, &visualId);
  XVisualInfo visualTemplate{};
  visualTemplate.visualid = static_cast<VisualID>(visualId);
  int visualCount = 0;
  XVisualInfo* visual = XGetVisualInfo(xDisplay, VisualIDMask, &visualTemplate, &visualCount);
  if (!visual) {
    host::log("GLSurface: no X visual for the EGL config");
    return false;
  }
  Window root = RootWindow(xDisplay, visual->screen);
  XSetWindowAttributes windowAttributes{};
  windowAttributes.colormap = XCreateColormap(xDisplay, root, visual->visual, AllocNone);
  windowAttributes.event_mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                                KeyReleaseMask | StructureNotifyMask;
  window_ =
      XCreateWindow(xDisplay, root, 0, 0, static_cast<unsigned>(width_), static_cast<unsigned>(height_), 0,
                    visual->depth, InputOutput, visual->visual, CWColormap | CWEventMask, &windowAttributes);
  XFree(visual);
  XStoreName(xDisplay, window_, title.c_str());
  Atom deleteAtom = XInternAtom(xDisplay, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(xDisplay, window_, &deleteAtom, 1);
  deleteAtom_ = deleteAtom;
  XMapWindow(xDisplay, window_);
  XFlush(xDisplay);
  surface_ = eglCreateWindowSurface(display_, config_, static_cast<EGLNativeWindowType>(window_), nullptr);
  if (surface_ == EGL_NO_SURFACE) {
    host::log("GLSurface: cannot create the window surface (error 0x%x)", eglGetError());
    return false;
  }
  return true;
}

bool GLSurface::initContext() {
  const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  context_ = eglCreateContext(display_, config_, EGL_NO_CONTEXT, contextAttributes);
  if (context_ == EGL_NO_CONTEXT) {
    host::log("GLSurface: cannot create a GLES2 context (error 0x%x)", eglGetError());
    return false;
  }
  if (!makeCurrent()) return false;
  glViewport(0, 0, width_, height_);
  return true;
}

GLSurface::~GLSurface() {
  if (display_) {
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context_) eglDestroyContext(display_, context_);
    if (surface_) eglDestroySurface(display_, surface_);
    // No eglTerminate: EGL hands every surface of the process the same display, so
    // terminating it here would pull it from under the other surfaces. It lives to exit.
  }
  if (xDisplay_) {
    Display* xDisplay = static_cast<Display*>(xDisplay_);
    if (window_) XDestroyWindow(xDisplay, window_);
    XCloseDisplay(xDisplay);
  }
}

bool GLSurface::makeCurrent() {
  if (!eglMakeCurrent(display_, surface_, surface_, context_)) {
    host::log("GLSurface: eglMakeCurrent failed (error 0x%x)", eglGetError());
    return false;
  }
  return true;
}

bool GLSurface::present() {
  if (!window_) {
    glFinish();
    return true;
  }
  return eglSwapBuffers(display_, surface_) == EGL_TRUE;
}

std::vector<uint8_t> GLSurface::readPixels(int x, int y, int width, int height) const {
  if (width <= 0 || height <= 0) return {};
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

std::vector<uint8_t> GLSurface::readFrameTopDown() const {
  std::vector<uint8_t> bottomUp = readPixels(0, 0, width_, height_);
  return flipRowsVertically(bottomUp.data(), width_, height_, 4);
}

std::vector<WindowEvent> GLSurface::pollEvents() {
  std::vector<WindowEvent> events;
  if (!xDisplay_) return events;
  Display* xDisplay = static_cast<Display*>(xDisplay_);
  while (XPending(xDisplay) > 0) {
    XEvent event;
    XNextEvent(xDisplay, &event);
    WindowEvent out;
    switch (event.type) {
      case ButtonPress:
      case ButtonRelease:
        if (event.xbutton.button != Button1) continue;
        out.kind = event.type == ButtonPress ? WindowEvent::Kind::PointerDown : WindowEvent::Kind::PointerUp;
        out.x = static_cast<float>(event.xbutton.x);
        out.y = static_cast<float>(event.xbutton.y);
        break;
      case MotionNotify:
        if (!(event.xmotion.state & Button1Mask)) continue;
        out.kind = WindowEvent::Kind::PointerMove;
        out.x = static_cast<float>(event.xmotion.x);
        out.y = static_cast<float>(event.xmotion.y);
        break;
      case KeyPress:
      case KeyRelease:
        out.kind = event.type == KeyPress ? WindowEvent::Kind::KeyDown : WindowEvent::Kind::KeyUp;
        out.keyCode = static_cast<unsigned>(XLookupKeysym(&event.xkey, 0));
        break;
      case ClientMessage:
        if (static_cast<unsigned long>(event.xclient.data.l[0]) != deleteAtom_) continue;
        out.kind = WindowEvent::Kind::Close;
        break;
      default:
        continue;
    }
    events.push_back(out);
  }
  return events;
}

}  // namespace host
