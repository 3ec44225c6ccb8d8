/*
 * Joins the engine's GLView to a CCEAGLView that is either passed in or made here. The create
 * functions run through make, and the paths that make a view end in initWithEAGLView, the same
 * step that wraps an existing one. Later calls go through _eaglview and check it for null, because
 * the view may be destroyed first; _ownedView decides whether the destructor deletes the view. The
 * two static formats are shared by all instances and affect only views made afterwards.
 */
#include "platform/ios/GLViewImpl.h"

#include <memory>
#include <new>

#include "base/RefPtr.h"
#include "host/Screen.h"
#include "platform/ios/CCDirectorCaller.h"
#include "platform/ios/CCEAGLView.h"

namespace gx {

const char* GLViewImpl::_pixelFormat = kEAGLColorFormatRGB565;
GLenum GLViewImpl::_depthFormat = GL_DEPTH_COMPONENT16;

namespace {

CCEAGLView* asView(void* view) {
  return static_cast<CCEAGLView*>(view);
}

}  // namespace

// The lambdas passed in are written inside static members, which is why they may call the
// protected init methods.
template <typename Init>
GLViewImpl* GLViewImpl::make(Init init) {
  return createFrom(new (std::nothrow) GLViewImpl(), [&](GLViewImpl* view) { return init(*view); });
}

GLViewImpl* GLViewImpl::createWithEAGLView(void* eaglView) {
  return make([eaglView](GLViewImpl& view) { return view.initWithEAGLView(eaglView); });
}

GLViewImpl* GLViewImpl::create(const std::string& viewName) {
  return make([&viewName](GLViewImpl& view) { return view.initWithFullScreen(viewName); });
}

GLViewImpl* GLViewImpl::createWithRect(const std::string& viewName, Rect rect, float frameZoomFactor) {
  return make([&](GLViewImpl& view) { return view.initWithRect(viewName, rect, frameZoomFactor); });
}

GLViewImpl* GLViewImpl::createWithFullScreen(const std::string& viewName) {
  return make([&viewName](GLViewImpl& view) { return view.initWithFullScreen(viewName); });
}

// Attributes that match neither test leave the formats alone, so a format chosen earlier stays in
// force.
void GLViewImpl::convertAttrs() {
  const GLContextAttrs& attrs = GLView::_glContextAttrs;
  if (attrs.redBits == 8 && attrs.greenBits == 8 && attrs.blueBits == 8 && attrs.alphaBits == 8) {
    _pixelFormat = kEAGLColorFormatRGBA8;
  }
  if (attrs.depthBits == 24 && attrs.stencilBits == 8) _depthFormat = GL_DEPTH24_STENCIL8_OES;
}

GLViewImpl::~GLViewImpl() {
  CCEAGLView* owned = _ownedView;
  _ownedView = nullptr;
  // The view's pointer back to this object is cut before the delete, so the view cannot call a
  // half-destroyed GLViewImpl.
  if (owned) owned->setGLView(nullptr);
  delete owned;
}

bool GLViewImpl::initWithEAGLView(void* eaglView) {
  if (!eaglView) return false;
  _eaglview = eaglView;
  CCEAGLView* view = asView(eaglView);
  view->setGLView(this);
  const auto width = static_cast<float>(view->getWidth());
  const auto height = static_cast<float>(view->getHeight());
  _screenSize = Size(width, height);
  _designResolutionSize = Size(width, height);
  return true;
}

bool GLViewImpl::initWithRect(const std::string& viewName, Rect rect, float) {
  // Must come before the view is made, since the formats are passed to it on creation.
  convertAttrs();
  std::unique_ptr<CCEAGLView> view =
      CCEAGLView::viewWithFrame(rect, _pixelFormat, _depthFormat, false, nullptr, false, 0);
  if (!view) return false;
  setViewName(viewName);
  // From here on the destructor is responsible for deleting the view.
  _ownedView = view.release();
  return initWithEAGLView(_ownedView);
}

bool GLViewImpl::initWithFullScreen(const std::string& viewName) {
  const host::Screen& screen = host::mainScreen();
  return initWithRect(viewName, Rect(0, 0, screen.width, screen.height), 1.0f);
}

void GLViewImpl::makeContextCurrent() {
  if (_eaglview) asView(_eaglview)->makeContextCurrent();
}

bool GLViewImpl::isOpenGLReady() {
  return _eaglview != nullptr;
}

bool GLViewImpl::setContentScaleFactor(float contentScaleFactor) {
  // Sets the engine's scale on both axes; getContentScaleFactor does not read these fields but
  // asks the view.
  _scaleX = _scaleY = contentScaleFactor;
  if (_eaglview) asView(_eaglview)->setNeedsLayout();
  return true;
}

float GLViewImpl::getContentScaleFactor() const {
  return _eaglview ? asView(_eaglview)->contentScaleFactor() : 1.0f;
}

bool GLViewImpl::isRetinaDisplay() const {
  return getContentScaleFactor() == 2.0f;
}

// Stops the frame pump, takes the view off the screen and lets this object go.
void GLViewImpl::end() {
  CCDirectorCaller::destroy();
  if (_eaglview) asView(_eaglview)->setGLView(nullptr);
  // Must stay last: it may drop the final reference and delete this object.
  release();
}

void GLViewImpl::swapBuffers() {
  if (_eaglview) asView(_eaglview)->swapBuffers();
}

void GLViewImpl::setIMEKeyboardState(bool open) {
  CCEAGLView* view = asView(_eaglview);
  if (!view) return;
  if (open) {
    view->becomeFirstResponder();
  } else {
    view->resignFirstResponder();
  }
}

void GLViewImpl::pollEvents() {
  if (_eaglview) asView(_eaglview)->pumpWindowEvents();
}

bool GLViewImpl::windowShouldClose() {
  return _eaglview && asView(_eaglview)->windowClosed();
}

}  // namespace gx
