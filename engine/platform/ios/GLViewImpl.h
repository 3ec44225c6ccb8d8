// The platform's GL view: the engine's GLView over a CCEAGLView. It answers the platform
// questions (content scale, retina, whether GL is ready), presents through the view, opens and
// closes the keyboard for the IME, and chooses the surface formats from the application's
// GL context attributes.
#pragma once

#include <string>

#include "host/GLES.h"
#include "math/Geometry.h"
#include "platform/GLView.h"

namespace gx {

class CCEAGLView;

class GLViewImpl : public GLView {
 public:
  // Wraps a view that already exists (the shell's road): frame and design size = its pixels.
  // The GLViewImpl does not own the view; whoever made it (the root view controller) does.
  static GLViewImpl* createWithEAGLView(void* eaglView);
  // Makes a view of its own over `rect` (points) or the main screen; the zoom factor is ignored.
  static GLViewImpl* create(const std::string& viewName);
  static GLViewImpl* createWithRect(const std::string& viewName, Rect rect, float frameZoomFactor = 1.0f);
  static GLViewImpl* createWithFullScreen(const std::string& viewName);

  // Picks the surface formats from GLView::_glContextAttrs: RGBA8 when all four colour
  // channels have 8 bits; a 24-bit depth with 8-bit stencil buffer for 24 and 8.
  static void convertAttrs();
  static const char* _pixelFormat;  // colour format of new views; RGB565 at start
  static GLenum _depthFormat;       // depth format of new views; GL_DEPTH_COMPONENT16 at start

  ~GLViewImpl() override;

  bool isOpenGLReady() override;
  bool setContentScaleFactor(float contentScaleFactor) override;
  float getContentScaleFactor() const override;
  bool isRetinaDisplay() const override;
  void* getEAGLView() const override { return _eaglview; }
  void makeContextCurrent() override;
  void end() override;
  void swapBuffers() override;
  void setIMEKeyboardState(bool open) override;
  // Told by the view when it is destroyed first: from then on this object draws nowhere.
  void eaglViewDestroyed() { _eaglview = nullptr; }
  // Pumps the window's mouse and keys into touches and keys (nothing when headless).
  void pollEvents() override;
  bool windowShouldClose() override;

 protected:
  GLViewImpl() = default;
  // Allocates, runs `init` and autoreleases; null when either fails.
  template <typename Init>
  static GLViewImpl* make(Init init);
  bool initWithEAGLView(void* eaglView);
  bool initWithRect(const std::string& viewName, Rect rect, float frameZoomFactor);
  bool initWithFullScreen(const std::string& viewName);

  void* _eaglview = nullptr;         // the CCEAGLView; not owned unless _ownedView holds it
  CCEAGLView* _ownedView = nullptr;  // a view this object made itself (create functions); owned
};

}  // namespace gx
