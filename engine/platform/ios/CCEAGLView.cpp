/*
 * Shows the engine's frames on a host surface and brings window input back to the engine.
 * viewWithFrame() makes a view together with its renderer and surface, or returns null.
 * swapBuffers() ends a frame: native movies and text fields are drawn over the scene, depth is
 * discarded and the surface is presented. pumpWindowEvents() turns window events into touches, key
 * events, tilt readings or text, and text goes to a focused native field before the engine's IME.
 * Layouts and keyboard checks are posted to the main run loop, with the _alive token guarding
 * against a view destroyed meanwhile.
 */
#include "platform/ios/CCEAGLView.h"

#include <algorithm>
#include <cstdio>

#include "base/Console.h"
#include "base/Director.h"
#include "base/Event.h"
#include "base/EventDispatcher.h"
#include "base/IMEDispatcher.h"
#include "base/StringUtils.h"
#include "host/Application.h"
#include "host/Clock.h"
#include "host/Motion.h"
#include "host/MoviePlayer.h"
#include "host/RunLoop.h"
#include "host/Screen.h"
#include "host/TextField.h"
#include "math/NumberCasts.h"
#include "platform/GLView.h"
#include "platform/ios/GLViewImpl.h"

namespace gx {

const char* const kEAGLColorFormatRGBA8 = "EAGLColorFormatRGBA8";
const char* const kEAGLColorFormatRGB565 = "EAGLColorFormat565";

namespace {

constexpr float kSmallSystemFontSize = 12;      // the platform's small font size, in points
constexpr float kKeyboardHeightPortrait = 216;  // the virtual keyboard, in points
constexpr float kKeyboardHeightLandscape = 162;
constexpr float kKeyboardDuration = 0.25f;  // seconds of its show and hide animation
constexpr intptr_t kMouseTouchId = 1;       // the one finger the mouse stands for

enum TouchPhase { kBegan, kMoved, kEnded, kCancelled };

// The largest side of a surface in pixels; GL implementations stop well below it.
constexpr double kMaxSurfaceSide = 16384;

// A side in points as whole pixels: the points truncated first, as the view has always
// measured itself.
int pixelSide(float points, float scale) {
  // A side of 375.5 points at scale 2 becomes 375 and then 750 pixels, not 751.
  return saturatingCast<int>(static_cast<float>(saturatingCast<int>(points)) * scale);
}

void reportGLError(const char* where, int line) {
  // Reading the error also clears it. One left by earlier GL calls is reported here too, under the
  // name of the method that happened to check next.
  const GLenum error = glGetError();
  if (error != GL_NO_ERROR) std::printf("OpenGL error 0x%04X in %s %d\n", error, where, line);
}

host::SurfaceAttributes attributesFor(GLenum pixelFormat, GLenum depthFormat) {
  host::SurfaceAttributes attributes;
  // Any other pixel format keeps the default colour bits of SurfaceAttributes. Of the depth
  // formats only the packed one asks for stencil bits, and an unknown one asks for no depth at
  // all.
  if (pixelFormat == GL_RGB565) {
    attributes.redBits = 5;
    attributes.greenBits = 6;
    attributes.blueBits = 5;
    attributes.alphaBits = 0;
  }
  attributes.depthBits = depthFormat == GL_DEPTH24_STENCIL8_OES ? 24
                         : depthFormat == GL_DEPTH_COMPONENT16  ? 16
                                                                : 0;
  attributes.stencilBits = depthFormat == GL_DEPTH24_STENCIL8_OES ? 8 : 0;
  return attributes;
}

// The status bar's orientation; from system version 8 on, keyboard frames come in the view's
// own coordinates, so every orientation counts as portrait.
host::InterfaceOrientation effectiveOrientation() {
  if (host::mainScreen().systemVersionMajor >= 8) return host::InterfaceOrientation::Portrait;
  const host::Application* application = host::Application::shared();
  return application ? application->statusBarOrientation() : host::InterfaceOrientation::Portrait;
}

GLView* directorView() {
  return Director::getInstance()->getOpenGLView();
}

// Keys that have an engine key code: escape is the back key, the arrows the directional pad.
struct KeyMapping {
  unsigned keysym;
  EventKeyboard::KeyCode code;
};
constexpr KeyMapping kKeys[] = {
    {0xff1b, EventKeyboard::KeyCode::KEY_BACK},      {0xff67, EventKeyboard::KeyCode::KEY_MENU},
    {0xff51, EventKeyboard::KeyCode::KEY_DPAD_LEFT}, {0xff53, EventKeyboard::KeyCode::KEY_DPAD_RIGHT},
    {0xff52, EventKeyboard::KeyCode::KEY_DPAD_UP},   {0xff54, EventKeyboard::KeyCode::KEY_DPAD_DOWN},
};

// Keypad keys tilt the device: the accelerometer reading each one stands for.
struct TiltKey {
  unsigned keysym;
  double x, y, z;
};
// The tilted readings have a length of about 1 (0.5² + 0.87² = 1.0069), like the level one, so a
// key turns the vector without noticeably stretching it.
constexpr TiltKey kTiltKeys[] = {
    {0xffb4, -0.5, 0, -0.87}, {0xffb6, 0.5, 0, -0.87}, {0xffb8, 0, 0.5, -0.87},
    {0xffb2, 0, -0.5, -0.87}, {0xffb5, 0, 0, -1},
};

}  // namespace

// ---------------------------------------------------------------------------
// CCES2Renderer
// ---------------------------------------------------------------------------

std::unique_ptr<CCES2Renderer> CCES2Renderer::create(GLenum depthFormat, GLenum pixelFormat,
                                                     bool multiSampling, unsigned requestedSamples, int width,
                                                     int height) {
  const host::Screen& screen = host::mainScreen();
  std::unique_ptr<CCES2Renderer> renderer(new CCES2Renderer());
  renderer->_context = host::GLSurface::create(width, height, attributesFor(pixelFormat, depthFormat),
                                               screen.window, screen.windowTitle);
  // The half-built renderer is destroyed with its unique_ptr, and the caller sees null.
  if (!renderer->_context) return nullptr;
  // The frame's framebuffer need not be 0, so code that draws to the frame or compares bindings
  // has to use this name.
  renderer->_defaultFramebuffer = renderer->_context->framebuffer();
  renderer->_depthFormat = depthFormat;
  renderer->_pixelFormat = pixelFormat;
  renderer->_multiSampling = multiSampling;
  // The surface offers no multisampled buffers, so any request is capped at none.
  (void)requestedSamples;
  renderer->_samplesToUse = 0;
  reportGLError("CCES2Renderer::create", __LINE__);
  return renderer;
}

// Takes over the surface's present size and leaves the default framebuffer bound. The sizes are
// updated even when the framebuffer turns out incomplete and the result is false.
bool CCES2Renderer::resizeFromLayer() {
  _backingWidth = _context->width();
  _backingHeight = _context->height();
  reportGLError("CCES2Renderer::resizeFromLayer", __LINE__);
  glBindFramebuffer(GL_FRAMEBUFFER, _defaultFramebuffer);
  return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

bool CCES2Renderer::present() {
  return _context->present();
}

bool CCES2Renderer::makeCurrent() {
  return _context->makeCurrent();
}

Size CCES2Renderer::backingSize() const {
  return Size(static_cast<float>(_backingWidth), static_cast<float>(_backingHeight));
}

std::string CCES2Renderer::description() const {
  char text[96];
  std::snprintf(text, sizeof(text), "<%s = %08X | size = %ix%i>", "CCES2Renderer",
                static_cast<unsigned>(reinterpret_cast<uintptr_t>(this)), _backingWidth, _backingHeight);
  return text;
}

// ---------------------------------------------------------------------------
// CCEAGLView: creation and drawing
// ---------------------------------------------------------------------------

std::unique_ptr<CCEAGLView> CCEAGLView::viewWithFrame(const Rect& frame, const char* pixelFormat,
                                                      GLenum depthFormat, bool preserveBackbuffer, void*,
                                                      bool multiSampling, unsigned numberOfSamples) {
  std::unique_ptr<CCEAGLView> view(new CCEAGLView());
  view->_frame = frame;
  // A null format name stands for RGB565.
  view->_pixelformat = pixelFormat ? pixelFormat : kEAGLColorFormatRGB565;
  view->_depthFormat = depthFormat;
  view->_multiSampling = multiSampling;
  view->_requestedSamples = numberOfSamples;
  view->_preserveBackbuffer = preserveBackbuffer;
  // setupSurface() measures the surface through getWidth() and getHeight(), so the frame and this
  // factor must be set before it runs.
  view->_contentScaleFactor = host::mainScreen().scale;
  const double scale = view->_contentScaleFactor;
  // The pixel size is checked in double, before pixelSide() makes integers of it. At scale 2 the
  // limit of 16384 pixels corresponds to a side of 8192 points.
  if (!isSizeWithin(frame.size.width * scale, kMaxSurfaceSide) ||
      !isSizeWithin(frame.size.height * scale, kMaxSurfaceSide)) {
    log("CCEAGLView: no surface of %gx%g points", frame.size.width, frame.size.height);
    return nullptr;
  }
  // A view made while another draws (a script's second view) leaves the drawing where it
  // was: the director makes a view current when it adopts it.
  host::GLSurface* drawing = host::GLSurface::current();
  GLint viewport[4] = {};
  if (drawing != nullptr) glGetIntegerv(GL_VIEWPORT, viewport);
  // The result is looked at only after the former surface is current again, so a failed setup
  // leaves the other view's drawing undisturbed too.
  const bool made = view->setupSurface();
  if (drawing != nullptr) {
    // The surfaces share one context, and with it the viewport the new surface set.
    drawing->makeCurrent();
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  }
  if (!made) return nullptr;
  // The view's resting place. Moves for the keyboard change _frame and are measured from this
  // rectangle.
  view->_originalRect = view->_frame;
  return view;
}

CCEAGLView::~CCEAGLView() {
  // The walk uses a copy, with the member already empty, because a subview that hears of the end
  // may call removeSubview() in turn, which would otherwise change the list being walked. The
  // renderer is still alive at this point, so such a call can also free the subview's texture.
  const std::vector<Subview*> subviews = _subviews;
  _subviews.clear();
  for (Subview* subview : subviews) subview->superviewDestroyed();
  // The GL view that wraps this view may outlive it (the director still holds it).
  if (_glView) _glView->eaglViewDestroyed();
}

bool CCEAGLView::setupSurface() {
  _renderer = CCES2Renderer::create(_depthFormat, convertPixelFormat(_pixelformat), _multiSampling,
                                    _requestedSamples, getWidth(), getHeight());
  if (!_renderer) {
    log("OpenGL ES 2.O is required.");
    return false;
  }
  _renderer->resizeFromLayer();
  // _size is what the surface reports, in pixels, not what the frame asked for. The point
  // conversions and the overlays' positions are based on it.
  _size = _renderer->backingSize();
  _discardFramebufferSupported = true;
  reportGLError("CCEAGLView::setupSurface", __LINE__);
  return true;
}

int CCEAGLView::getWidth() const {
  return pixelSide(_frame.size.width, _contentScaleFactor);
}

int CCEAGLView::getHeight() const {
  return pixelSide(_frame.size.height, _contentScaleFactor);
}

GLenum CCEAGLView::convertPixelFormat(const std::string& pixelFormat) {
  // The names are compared by content, and whatever is not the RGB565 name, an unknown one
  // included, gives RGBA8.
  return pixelFormat == kEAGLColorFormatRGB565 ? GL_RGB565 : GL_RGBA8_OES;
}

// Scales by the ratio of surface to bounds, so the bounds need sides other than zero. With bounds
// 320 wide from origin 0 and a surface of 640 pixels, x = 80 gives 80 / 320 × 640 = 160.
Vec2 CCEAGLView::convertPointFromViewToSurface(const Vec2& point) const {
  const Rect b = bounds();
  return Vec2((point.x - b.origin.x) / b.size.width * _size.width,
              (point.y - b.origin.y) / b.size.height * _size.height);
}

Rect CCEAGLView::convertRectFromViewToSurface(const Rect& rect) const {
  const Rect b = bounds();
  // The origin is shifted by the bounds' origin and scaled; the size is a length and is only
  // scaled.
  return Rect((rect.origin.x - b.origin.x) / b.size.width * _size.width,
              (rect.origin.y - b.origin.y) / b.size.height * _size.height,
              rect.size.width * _size.width / b.size.width, rect.size.height * _size.height / b.size.height);
}

void CCEAGLView::makeContextCurrent() {
  _renderer->makeCurrent();
}

// Several requests in one turn lead to one layout, since the flag stays set until layoutSubviews()
// runs. The task holds only a weak reference to _alive, so it neither prolongs the view's life nor
// touches a view that is gone.
void CCEAGLView::setNeedsLayout() {
  if (_layoutPending) return;
  _layoutPending = true;
  std::weak_ptr<bool> alive = _alive;
  host::RunLoop::main().post([this, alive] {
    if (!alive.expired()) layoutSubviews();
  });
}

void CCEAGLView::layoutSubviews() {
  // Cleared before drawing, so a request made during the drawing posts a new layout instead of
  // being lost.
  _layoutPending = false;
  _renderer->resizeFromLayer();
  _size = _renderer->backingSize();
  // Only an installed view draws: the director's frame goes to the view it was given.
  if (_glView && directorView() == _glView) {
    makeContextCurrent();
    Director::getInstance()->drawScene();
  }
}

// The order counts: the overlays must be in the frame before it is presented, and depth may go
// only once the last drawing is done. A failed present counts no frame and does not call the
// handler.
void CCEAGLView::swapBuffers() {
  drawSubviews();
  discardDepth();
  if (!_renderer->present()) return;
  ++_framesPresented;
  if (_framePresentedHandler) {
    const std::function<void()> handler = _framePresentedHandler;  // it may replace itself
    handler();
  }
}

// The frame's depth (and the stencil packed with it) need not outlive the frame. A framebuffer
// object takes its attachment points, the EGL surface's own buffers (framebuffer 0, where the
// frame is drawn into a pbuffer) the extension's buffer names; each refuses the other's with
// GL_INVALID_ENUM, which would wait for the game's next glGetError. A render target a script
// left bound keeps its buffers.
void CCEAGLView::discardDepth() {
  if (!_discardFramebufferSupported || _depthFormat == 0) return;
  GLint bound = 0;
  // drawSubviews() has put back the binding it found, so this is the framebuffer that the game
  // left bound.
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  const GLuint frameFramebuffer = _renderer->defaultFramebuffer();
  if (static_cast<GLuint>(bound) != frameFramebuffer) return;
  static constexpr GLenum kAttachmentPoints[] = {GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
  static constexpr GLenum kSurfaceBuffers[] = {GL_DEPTH_EXT, GL_STENCIL_EXT};
  // The count takes entries from the front of the array: 2 for the packed format, otherwise 1.
  // Depth therefore has to stay first in both arrays.
  glDiscardFramebufferEXT(GL_FRAMEBUFFER, _depthFormat == GL_DEPTH24_STENCIL8_OES ? 2 : 1,
                          frameFramebuffer == 0 ? kSurfaceBuffers : kAttachmentPoints);
}

// ---------------------------------------------------------------------------
// Touches
// ---------------------------------------------------------------------------

void CCEAGLView::touchesBegan(const std::vector<UITouch>& touches) {
  // The keyboard is dealt with first, but the touch is not used up by that: the engine still
  // receives it. Moves, ends and cancels leave the keyboard alone.
  if (_isKeyboardShown) handleTouchesWhenKeyboardShown();
  handleTouches(kBegan, touches);
}

void CCEAGLView::touchesMoved(const std::vector<UITouch>& touches) {
  handleTouches(kMoved, touches);
}

void CCEAGLView::touchesEnded(const std::vector<UITouch>& touches) {
  handleTouches(kEnded, touches);
}

void CCEAGLView::touchesCancelled(const std::vector<UITouch>& touches) {
  handleTouches(kCancelled, touches);
}

// Turns points into pixels and splits the touches into the parallel arrays that the GL view takes.
// Touches beyond kMaxTouchesPerCall are dropped. The receiver is the GL view that the director
// holds now, which need not be the one wrapping this view; without one the touches are lost. A
// phase other than the first three counts as cancelled.
void CCEAGLView::handleTouches(int phase, const std::vector<UITouch>& touches) {
  intptr_t ids[kMaxTouchesPerCall] = {};
  float xs[kMaxTouchesPerCall] = {};
  float ys[kMaxTouchesPerCall] = {};
  int count = 0;
  for (const UITouch& touch : touches) {
    if (count == kMaxTouchesPerCall) break;
    ids[count] = touch.id;
    xs[count] = touch.x * _contentScaleFactor;
    ys[count] = touch.y * _contentScaleFactor;
    ++count;
  }
  GLView* glView = directorView();
  if (!glView) return;
  switch (phase) {
    case kBegan:
      glView->handleTouchesBegin(count, ids, xs, ys);
      break;
    case kMoved:
      glView->handleTouchesMove(count, ids, xs, ys);
      break;
    case kEnded:
      glView->handleTouchesEnd(count, ids, xs, ys);
      break;
    default:
      glView->handleTouchesCancel(count, ids, xs, ys);
      break;
  }
}

// Null and a subview already in the list are ignored. The view does not delete its subviews, so
// each must be removed before it dies. The list's order decides which overlay of a kind lies on
// top and which field responderField() finds first.
void CCEAGLView::addSubview(Subview* subview) {
  if (subview && std::find(_subviews.begin(), _subviews.end(), subview) == _subviews.end()) {
    _subviews.push_back(subview);
  }
}

void CCEAGLView::removeSubview(Subview* subview) {
  _subviews.erase(std::remove(_subviews.begin(), _subviews.end(), subview), _subviews.end());
  // Overlays are found by the subview's address. A leftover entry could be mistaken for that of a
  // new subview allocated at the same place.
  releaseOverlay(subview);
}

// A touch while the keyboard is up closes the keyboard of the edit box that has it.
void CCEAGLView::handleTouchesWhenKeyboardShown() {
  for (Subview* subview : _subviews) {
    const std::string name = subview->className();
    if ((name == "CCCustomUITextField" || name == "UICustomUITextField") && subview->isFirstResponder()) {
      subview->resignFirstResponder();
      // Leaving at once matters: giving up the keyboard may add or remove subviews, which would
      // invalidate the loop over them.
      return;
    }
  }
}

// ---------------------------------------------------------------------------
// Text input
// ---------------------------------------------------------------------------

bool CCEAGLView::canBecomeFirstResponder() {
  // Asking has a side effect: text being composed is dropped whatever the answer. The answer is no
  // from resignFirstResponder() until becomeFirstResponder() clears the flag.
  _markedText.reset();
  return !_isUseUITextField;
}

bool CCEAGLView::becomeFirstResponder() {
  _isUseUITextField = false;
  if (!canBecomeFirstResponder()) return false;
  // A repeated call posts no further keyboard check, although the question above has already
  // dropped the marked text.
  if (!_isFirstResponder) {
    _isFirstResponder = true;
    refreshKeyboard();
  }
  return true;
}

bool CCEAGLView::resignFirstResponder() {
  _isUseUITextField = true;
  if (_isFirstResponder) {
    _isFirstResponder = false;
    refreshKeyboard();
  }
  return true;
}

// Text goes to the native field that has the keyboard, else to the engine's IME.
host::TextField* CCEAGLView::responderField() const {
  for (Subview* subview : _subviews) {
    host::TextField* field = subview->nativeField();
    if (field != nullptr && field->isFirstResponder()) return field;
  }
  return nullptr;
}

void CCEAGLView::insertText(const std::string& text) {
  _markedText.reset();
  if (host::TextField* field = responderField()) {
    // A line feed is the return key of a single-line field.
    const size_t newline = text.find('\n');
    // The field gets the text up to the first line feed, or all of it when there is none. "ab\ncd"
    // inserts "ab" and presses return, without the "cd"; a lone line feed inserts nothing and just
    // presses return.
    if (newline != 0) field->insertText(text.substr(0, newline));
    if (newline != std::string::npos) field->handleKey(host::TextField::Key::Return);
    return;
  }
  IMEDispatcher::sharedDispatcher()->dispatchInsertText(text.c_str(), text.size());
}

void CCEAGLView::deleteBackward() {
  _markedText.reset();
  if (host::TextField* field = responderField()) {
    field->deleteBackward();
    return;
  }
  IMEDispatcher::sharedDispatcher()->dispatchDeleteBackward();
}

void CCEAGLView::pasteText(const std::string& text) {
  if (host::TextField* field = responderField()) {
    field->paste(text);
    return;
  }
  std::u16string checked;
  // The engine gets pasted text only while this view has the keyboard and the text converts as
  // UTF-8. The UTF-16 result serves as the test alone; the original bytes are what is sent on.
  if (!_isFirstResponder || !StringUtils::UTF8ToUTF16(text, checked)) return;
  IMEDispatcher::sharedDispatcher()->dispatchInsertText(text.c_str(), text.size());
}

// A caret of npos means the end of the text. A native field shows the composition itself. For the
// engine it is merely stored here, without the caret, and replaces the one before; the IME gets it
// if unmarkText() commits it.
void CCEAGLView::setMarkedText(const std::string& markedText, size_t caret) {
  if (host::TextField* field = responderField()) {
    field->setMarkedText(markedText, caret == std::string::npos ? markedText.size() : caret);
    return;
  }
  _markedText = std::make_unique<std::string>(markedText);
}

void CCEAGLView::unmarkText() {
  if (host::TextField* field = responderField()) {
    field->unmarkText();
    return;
  }
  if (!_markedText) return;
  // Copied and cleared before the dispatch, since the IME's receiver may call back into this view
  // and change or drop _markedText while the text is still being read.
  const std::string text = *_markedText;
  _markedText.reset();
  IMEDispatcher::sharedDispatcher()->dispatchInsertText(text.c_str(), text.size());
}

// ---------------------------------------------------------------------------
// Keyboard
// ---------------------------------------------------------------------------

// The platform has no keyboard of its own on screen: a virtual one rises from the bottom of the
// view when the view or one of its fields takes text, and its notifications arrive on the main
// loop as a real keyboard's would. A field handing the keyboard to another in one turn (a tap
// on a second edit box) keeps it up.
void CCEAGLView::refreshKeyboard() {
  if (_keyboardCheckPending) return;
  _keyboardCheckPending = true;
  std::weak_ptr<bool> alive = _alive;
  host::RunLoop::main().post([this, alive] {
    if (alive.expired()) return;
    // Cleared before the notifications go out, so a responder change made by one of their
    // listeners posts a new check.
    _keyboardCheckPending = false;
    const bool wanted = _isFirstResponder || responderField() != nullptr;
    // Judged by the state at the time the task runs and compared with the last one announced, so a
    // focus that moves and comes back within a turn sends nothing.
    if (wanted == _keyboardWanted) return;
    _keyboardWanted = wanted;
    _renderer->context().setTextInputActive(wanted);
    postKeyboard(wanted);
  });
}

void CCEAGLView::subviewResponderChanged() {
  refreshKeyboard();
}

void CCEAGLView::postKeyboard(bool show) {
  const float width = _frame.size.width;
  const float height = _frame.size.height;
  const float keyboard = width > height ? kKeyboardHeightLandscape : kKeyboardHeightPortrait;
  // Both frames are in points with y running down: hidden starts at the view's bottom edge and
  // shown ends there. In a view of 320 x 480 the keyboard is 216 high and slides from y = 480 to y
  // = 264.
  const Rect hidden(0, height, width, keyboard);
  const Rect shown(0, height - keyboard, width, keyboard);
  const Rect begin = show ? hidden : shown;
  const Rect end = show ? shown : hidden;
  const KeyboardNotification will = show ? KeyboardNotification::WillShow : KeyboardNotification::WillHide;
  const KeyboardNotification did = show ? KeyboardNotification::DidShow : KeyboardNotification::DidHide;
  // The "did" notice follows in the same turn without waiting; the duration is only passed on to
  // the listeners.
  onUIKeyboardNotification(will, begin, end, kKeyboardDuration);
  onUIKeyboardNotification(did, begin, end, kKeyboardDuration);
}

// Converts the keyboard's frames from the platform's points, y down, to the game's units, y up,
// and passes them to the IME dispatcher. The steps build on each other: orientation first, then
// pixels, then the viewport's offset, and last the GL view's scale.
void CCEAGLView::onUIKeyboardNotification(KeyboardNotification kind, const Rect& beginFrame,
                                          const Rect& endFrame, float duration) {
  // The conversion works on copies because WillShow stores the frames as they came; a replay sends
  // them through this method again and must not convert them twice.
  Rect begin = beginFrame;
  Rect end = endFrame;
  float viewWidth = _frame.size.width;
  float viewHeight = _frame.size.height;
  switch (effectiveOrientation()) {
    case host::InterfaceOrientation::Portrait:
      // Measures y from the bottom instead of the top. In a view 480 high, the shown keyboard at y
      // = 264 with height 216 gets 480 - 264 - 216 = 0, and the hidden one at y = 480 gets -216,
      // just below the view.
      begin.origin.y = viewHeight - begin.origin.y - begin.size.height;
      end.origin.y = viewHeight - end.origin.y - end.size.height;
      break;
    case host::InterfaceOrientation::PortraitUpsideDown:
      // Upside down, y already counts from the edge that the user sees as the bottom, so only x is
      // mirrored.
      begin.origin.x = viewWidth - (begin.origin.x + begin.size.width);
      end.origin.x = viewWidth - (end.origin.x + end.size.width);
      break;
    case host::InterfaceOrientation::LandscapeRight:
    case host::InterfaceOrientation::LandscapeLeft: {
      // The frames lie along the portrait axes, so width and height change places, and so do the
      // view's sides. In the left case below, size.height and viewHeight are thus the former
      // widths, which fits the former x they are combined with.
      std::swap(begin.size.width, begin.size.height);
      std::swap(end.size.width, end.size.height);
      std::swap(viewWidth, viewHeight);
      if (effectiveOrientation() == host::InterfaceOrientation::LandscapeRight) {
        begin.origin = Vec2(begin.origin.y, begin.origin.x);
        end.origin = Vec2(end.origin.y, end.origin.x);
      } else {
        begin.origin = Vec2(begin.origin.y, viewHeight - begin.origin.x - begin.size.height);
        end.origin = Vec2(end.origin.y, viewHeight - end.origin.x - end.size.height);
      }
      break;
    }
    default:
      break;
  }
  auto scale = [](Rect& rect, float sx, float sy) {
    rect.origin.x *= sx;
    rect.origin.y *= sy;
    rect.size.width *= sx;
    rect.size.height *= sy;
  };
  scale(begin, _contentScaleFactor, _contentScaleFactor);
  scale(end, _contentScaleFactor, _contentScaleFactor);
  GLView* glView = directorView();
  if (glView) {
    const float offsetY = glView->getViewPortRect().origin.y;
    // A negative offset means that the scene reaches below the view's bottom edge, and the
    // keyboard covers that strip too. With an offset of -40 a keyboard 432 pixels high counts as
    // 472; hidden it starts at -432 - 40 = -472, so its top still meets the scene's bottom.
    if (offsetY < 0) {
      begin.origin.y += offsetY;
      begin.size.height -= offsetY;
      end.size.height -= offsetY;
    }
    scale(begin, 1 / glView->getScaleX(), 1 / glView->getScaleY());
    scale(end, 1 / glView->getScaleX(), 1 / glView->getScaleY());
  }
  IMEKeyboardNotificationInfo info;
  info.begin = begin;
  info.end = end;
  info.duration = duration;
  IMEDispatcher* dispatcher = IMEDispatcher::sharedDispatcher();
  switch (kind) {
    case KeyboardNotification::WillShow:
      // Recorded before the dispatch, so a listener that asks for a replay while handling this
      // notice gets this show's frames and not the previous ones.
      _hasKeyboardShowNotification = true;
      _keyboardShowBegin = beginFrame;
      _keyboardShowEnd = endFrame;
      _keyboardShowDuration = duration;
      dispatcher->dispatchKeyboardWillShow(info);
      break;
    case KeyboardNotification::DidShow:
      dispatcher->dispatchKeyboardDidShow(info);
      _caretRect = Rect(end.origin.x, viewHeight - (end.origin.y + end.size.height + kSmallSystemFontSize),
                        end.size.width, 0);
      // From here on, a new touch first goes to handleTouchesWhenKeyboardShown(). The flag changes
      // after the listeners have run, here as in the hiding case.
      _isKeyboardShown = true;
      break;
    case KeyboardNotification::WillHide:
      dispatcher->dispatchKeyboardWillHide(info);
      break;
    case KeyboardNotification::DidHide:
      _caretRect = Rect::ZERO;
      dispatcher->dispatchKeyboardDidHide(info);
      _isKeyboardShown = false;
      break;
  }
}

void CCEAGLView::doAnimationWhenKeyboardMoveWithDuration(float, float distance) {
  GLView* glView = directorView();
  const float scaleY = glView ? glView->getScaleY() : 1;
  // The distance is in the game's units: times scaleY gives pixels, divided by the content scale
  // factor gives points. 100 units at scaleY 3 and factor 2 move the view by 150 points. A
  // negative distance counts as 0.
  const float d = std::max(distance, 0.0f) * scaleY / _contentScaleFactor;
  // Starting from the original place, a second call replaces the first move instead of adding to
  // it, and a distance of 0 puts the view back.
  Rect moved = _originalRect;
  // The view moves up as the user sees it, which is a different direction in the view's portrait
  // coordinates for each orientation.
  switch (effectiveOrientation()) {
    case host::InterfaceOrientation::Portrait:
      moved.origin.y -= d;
      break;
    case host::InterfaceOrientation::PortraitUpsideDown:
      moved.origin.y += d;
      break;
    case host::InterfaceOrientation::LandscapeRight:
      moved.origin.x += d;
      break;
    case host::InterfaceOrientation::LandscapeLeft:
      moved.origin.x -= d;
      break;
    default:
      return;
  }
  // Without an animation system on this platform the view takes its place at once.
  _frame = moved;
}

void CCEAGLView::doAnimationWhenAnotherEditBeClicked() {
  // Without an earlier show there are no frames to replay.
  if (!_hasKeyboardShowNotification) return;
  // The task gets its own copies, because another WillShow may overwrite the members before it
  // runs.
  const Rect begin = _keyboardShowBegin;
  const Rect end = _keyboardShowEnd;
  const float duration = _keyboardShowDuration;
  std::weak_ptr<bool> alive = _alive;
  host::RunLoop::main().post([this, alive, begin, end, duration] {
    if (alive.expired()) return;
    onUIKeyboardNotification(KeyboardNotification::WillShow, begin, end, duration);
  });
}

// ---------------------------------------------------------------------------
// Window input
// ---------------------------------------------------------------------------

void CCEAGLView::pumpWindowEvents() {
  for (const host::WindowEvent& event : _renderer->context().pollEvents()) {
    // Window positions are in pixels and touches in points; handleTouches() multiplies by the same
    // factor again for the engine.
    const UITouch touch{kMouseTouchId, event.x / _contentScaleFactor, event.y / _contentScaleFactor};
    switch (event.kind) {
      case host::WindowEvent::Kind::PointerDown:
        _pointerDown = true;
        touchesBegan({touch});
        break;
      case host::WindowEvent::Kind::PointerMove:
        // Movement counts as a touch only while the pointer is down, and a release without a press
        // is ignored, so the engine sees moves and an end only after a beginning.
        if (_pointerDown) touchesMoved({touch});
        break;
      case host::WindowEvent::Kind::PointerUp:
        if (_pointerDown) touchesEnded({touch});
        _pointerDown = false;
        break;
      case host::WindowEvent::Kind::KeyDown:
        handleKey(event.keyCode, true);
        break;
      case host::WindowEvent::Kind::KeyUp:
        handleKey(event.keyCode, false);
        break;
      case host::WindowEvent::Kind::Close:
        // Only noted here; the remaining events of the batch are still handled.
        _windowClosed = true;
        break;
      case host::WindowEvent::Kind::Text:
        // Text that arrives while neither the view nor a field has the keyboard is dropped.
        if (_isFirstResponder || responderField() != nullptr) insertText(event.text);
        break;
      case host::WindowEvent::Kind::Preedit:
        // An empty preedit ends the engine's composition, which this view stores. A native field
        // keeps its own, so it has to be handed the empty text.
        if (event.text.empty() && responderField() == nullptr) {
          _markedText.reset();
        } else {
          setMarkedText(event.text, event.caret);
        }
        break;
      case host::WindowEvent::Kind::Paste:
        pasteText(event.text);
        break;
    }
  }
  // The input method's candidate window follows the caret of the field being edited.
  if (host::TextField* field = responderField()) {
    const host::FieldFrame caret = field->caretRect();
    // The spot is the lower left corner of the caret, turned from points into pixels.
    _renderer->context().setTextInputSpot(static_cast<int>(caret.x * _contentScaleFactor),
                                          static_cast<int>((caret.y + caret.height) * _contentScaleFactor));
  }
}

// Keys with an engine key code become key events; while the view takes text, typing becomes
// text; the keypad tilts the device.
void CCEAGLView::handleKey(unsigned keysym, bool pressed) {
  // A field with the keyboard takes its editing and caret keys, arrows included.
  if (host::TextField* field = responderField()) {
    // Keys that the field does not know go on to the tables below, so the back key still reaches
    // the game during editing.
    if (handleFieldKey(field, keysym, pressed)) return;
  }
  for (const KeyMapping& key : kKeys) {
    if (key.keysym != keysym) continue;
    // Press and release both become events here, while the tilting and editing below react to the
    // press alone.
    EventKeyboard event(key.code, pressed);
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
    return;
  }
  if (!pressed) return;
  for (const TiltKey& tilt : kTiltKeys) {
    if (tilt.keysym != keysym) continue;
    // The reading carries its time in seconds: 2,500,000 microseconds give 2.5.
    const double seconds = static_cast<double>(host::clock().nowMicros()) / 1e6;
    host::MotionManager::injectReading({tilt.x, tilt.y, tilt.z, seconds});
    return;
  }
  // Typed characters arrive as text from the input method; these keys edit.
  if (!_isFirstResponder) return;
  // This point is reached with the view itself taking text: a native field has already consumed
  // these keys above. Both return keys insert a line feed.
  if (keysym == 0xff08) {
    deleteBackward();
  } else if (keysym == 0xff0d || keysym == 0xff8d) {
    insertText("\n");
  }
}

// The keys a native field edits or moves its caret with; true when `keysym` is one of them.
bool CCEAGLView::handleFieldKey(host::TextField* field, unsigned keysym, bool pressed) {
  struct FieldKey {
    unsigned keysym;
    host::TextField::Key key;
  };
  static constexpr FieldKey kFieldKeys[] = {
      {0xff08, host::TextField::Key::Backspace}, {0xffff, host::TextField::Key::Delete},
      {0xff51, host::TextField::Key::Left},      {0xff53, host::TextField::Key::Right},
      {0xff50, host::TextField::Key::Home},      {0xff57, host::TextField::Key::End},
      {0xff0d, host::TextField::Key::Return},    {0xff8d, host::TextField::Key::Return},
  };
  for (const FieldKey& fieldKey : kFieldKeys) {
    if (fieldKey.keysym != keysym) continue;
    // The release is consumed as well, though nothing is done with it. Otherwise an arrow key
    // pressed in a field would reach the game as a release without a press.
    if (pressed) field->handleKey(fieldKey.key);
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Native subviews over the frame
// ---------------------------------------------------------------------------

namespace {

// Positions arrive as clip coordinates, worked out by drawOverlay(), so the shader needs no
// matrix.
const char* const kOverlayVertexShader =
    "attribute vec2 a_position;\n"
    "attribute vec2 a_texCoord;\n"
    "varying vec2 v_texCoord;\n"
    "void main() { gl_Position = vec4(a_position, 0.0, 1.0); v_texCoord = a_texCoord; }\n";
const char* const kOverlayFragmentShader =
    "precision mediump float;\n"
    "varying vec2 v_texCoord;\n"
    "uniform sampler2D u_texture;\n"
    "void main() { gl_FragColor = texture2D(u_texture, v_texCoord); }\n";

GLuint compileShader(GLenum type, const char* source) {
  const GLuint shader = glCreateShader(type);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    // The result 0 marks the failure, since GL does not use 0 as the name of a shader.
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

GLuint buildOverlayProgram() {
  const GLuint vertex = compileShader(GL_VERTEX_SHADER, kOverlayVertexShader);
  const GLuint fragment = compileShader(GL_FRAGMENT_SHADER, kOverlayFragmentShader);
  GLuint program = 0;
  if (vertex != 0 && fragment != 0) {
    program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    // Attribute slots take effect at link time, so they are bound before it. drawOverlay() and
    // SavedGLState both count on slots 0 and 1.
    glBindAttribLocation(program, 0, "a_position");
    glBindAttribLocation(program, 1, "a_texCoord");
    glLinkProgram(program);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
      glDeleteProgram(program);
      program = 0;
    }
  }
  // Shaders attached to a program are only marked for deletion and live as long as it does;
  // without a program they go at once.
  if (vertex != 0) glDeleteShader(vertex);
  if (fragment != 0) glDeleteShader(fragment);
  if (program == 0) log("CCEAGLView: the overlay program does not build");
  return program;
}

// The GL state the overlay touches, read before and put back after, so the engine's state cache
// stays true.
struct SavedGLState {
  // save() fills these in, so it must run before restore(). vertexArray alone has a start value,
  // because it is not read where vertex array objects are unsupported.
  GLint program, activeTexture, texture, arrayBuffer, framebuffer, vertexArray = 0, unpackAlignment;
  GLint viewport[4];
  GLint blendSrcRGB, blendDstRGB, blendSrcAlpha, blendDstAlpha;
  GLboolean blend, scissor, depth, stencil, cull;
  struct Attribute {
    GLint enabled, size, type, normalized, stride, buffer;
    void* pointer;
  } attributes[2];

  void save() {
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
    // The overlays use texture unit 0, so it is that unit's binding which must be saved. The
    // active unit has to be read before this call changes it.
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    if (host::hasVertexArrayObjects()) glGetIntegerv(GL_VERTEX_ARRAY_BINDING_OES, &vertexArray);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpackAlignment);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_BLEND_SRC_RGB, &blendSrcRGB);
    glGetIntegerv(GL_BLEND_DST_RGB, &blendDstRGB);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &blendSrcAlpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &blendDstAlpha);
    blend = glIsEnabled(GL_BLEND);
    scissor = glIsEnabled(GL_SCISSOR_TEST);
    depth = glIsEnabled(GL_DEPTH_TEST);
    stencil = glIsEnabled(GL_STENCIL_TEST);
    cull = glIsEnabled(GL_CULL_FACE);
    // Attribute slots belong to the bound vertex array object. Binding the default one before
    // reading them makes the overlays borrow its slots and leaves the game's own array objects
    // untouched.
    if (host::hasVertexArrayObjects()) glBindVertexArrayOES(0);
    for (GLuint i = 0; i < 2; ++i) {
      Attribute& a = attributes[i];
      glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &a.enabled);
      glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_SIZE, &a.size);
      glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_TYPE, &a.type);
      glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &a.normalized);
      glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &a.stride);
      glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &a.buffer);
      glGetVertexAttribPointerv(i, GL_VERTEX_ATTRIB_ARRAY_POINTER, &a.pointer);
    }
  }

  static void setEnabled(GLenum capability, GLboolean on) {
    if (on) {
      glEnable(capability);
    } else {
      glDisable(capability);
    }
  }

  void restore() const {
    for (GLuint i = 0; i < 2; ++i) {
      const Attribute& a = attributes[i];
      // glVertexAttribPointer records the array buffer bound at the time of the call, so the
      // slot's own buffer must be bound first. The game's general binding follows after the loop.
      glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(a.buffer));
      glVertexAttribPointer(i, a.size, static_cast<GLenum>(a.type), static_cast<GLboolean>(a.normalized), a.stride,
                            a.pointer);
      if (a.enabled) {
        glEnableVertexAttribArray(i);
      } else {
        glDisableVertexAttribArray(i);
      }
    }
    // This has to wait until the slots are repaired: they belong to the default array object,
    // which is still bound during the loop.
    if (host::hasVertexArrayObjects()) glBindVertexArrayOES(static_cast<GLuint>(vertexArray));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glBlendFuncSeparate(static_cast<GLenum>(blendSrcRGB), static_cast<GLenum>(blendDstRGB),
                        static_cast<GLenum>(blendSrcAlpha), static_cast<GLenum>(blendDstAlpha));
    setEnabled(GL_BLEND, blend);
    setEnabled(GL_SCISSOR_TEST, scissor);
    setEnabled(GL_DEPTH_TEST, depth);
    setEnabled(GL_STENCIL_TEST, stencil);
    setEnabled(GL_CULL_FACE, cull);
    // The saved binding is unit 0's, so it is put back before the active unit changes.
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
    glActiveTexture(static_cast<GLenum>(activeTexture));
    glUseProgram(static_cast<GLuint>(program));
  }
};

}  // namespace

bool CCEAGLView::hasSubview(const Subview* subview) const {
  return std::find(_subviews.begin(), _subviews.end(), subview) != _subviews.end();
}

void CCEAGLView::releaseOverlay(const Subview* subview) {
  for (auto it = _overlays.begin(); it != _overlays.end(); ++it) {
    if (it->subview != subview) continue;
    // Without a renderer there is no context to delete the texture in, but the entry still goes.
    if (_renderer) {
      makeContextCurrent();
      glDeleteTextures(1, &it->texture);
    }
    _overlays.erase(it);
    // The erase invalidates the iterator, and drawOverlay() makes at most one entry per subview,
    // so the search ends here.
    return;
  }
}

// One blended, textured quad per visible movie, then per visible field, at its frame (points ×
// content scale factor). Nothing at all is drawn while nothing shows.
void CCEAGLView::drawSubviews() {
  const int64_t now = host::clock().nowMicros();
  const int pixelWidth = static_cast<int>(_size.width);
  const int pixelHeight = static_cast<int>(_size.height);
  // The lists are members so that their storage is reused from frame to frame; clear() keeps the
  // capacity.
  std::vector<std::pair<Subview*, host::MoviePlayer*>>& movies = _shownMovies;
  std::vector<std::pair<Subview*, host::TextField*>>& fields = _shownFields;
  movies.clear();
  fields.clear();
  for (Subview* subview : _subviews) {
    if (host::MoviePlayer* movie = subview->nativeMovie()) {
      // Hidden movies are updated too; only their drawing is left out. The update comes before the
      // test for a picture because it may bring the first one.
      movie->update(now, pixelWidth, pixelHeight, _contentScaleFactor);
      if (!movie->isHidden() && movie->hasPicture()) movies.emplace_back(subview, movie);
    }
    host::TextField* field = subview->nativeField();
    if (field != nullptr && !field->isHidden()) fields.emplace_back(subview, field);
  }
  if (movies.empty() && fields.empty()) return;
  // Built for the first frame that has something to show. Without a program the frame goes out
  // without overlays.
  if (_overlayProgram == 0) _overlayProgram = buildOverlayProgram();
  if (_overlayProgram == 0) return;

  SavedGLState saved;
  // From here to restore() the GL state differs from what the engine's cache believes, so no path
  // may return in between.
  saved.save();
  // A render target that the game left bound must not receive the overlays.
  glBindFramebuffer(GL_FRAMEBUFFER, _renderer->defaultFramebuffer());
  glViewport(0, 0, static_cast<GLsizei>(_size.width), static_cast<GLsizei>(_size.height));
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);  // the pictures are premultiplied
  glUseProgram(_overlayProgram);
  glUniform1i(glGetUniformLocation(_overlayProgram, "u_texture"), 0);
  // With no buffer bound, the vertex pointers in drawOverlay() are read as addresses in client
  // memory and not as offsets into a buffer.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);

  // Frames are laid out in points; drawOverlay() multiplies by the content scale factor to get
  // back to pixels.
  const float viewWidth = _size.width / _contentScaleFactor;
  const float viewHeight = _size.height / _contentScaleFactor;
  // Without a depth test later quads cover earlier ones, so drawing the movies first keeps text
  // fields visible above them.
  for (const auto& [subview, movie] : movies) {
    const host::MovieViewFrame frame = movie->displayFrame(viewWidth, viewHeight);
    drawOverlay(subview, {movie->picture().data(), movie->pictureWidth(), movie->pictureHeight(),
                          movie->pictureRevision(), frame.x, frame.y, frame.width, frame.height});
  }
  for (const auto& [subview, field] : fields) {
    // The field must render before its image, size and render count are read, so that all of them
    // belong to the same picture.
    field->render(_contentScaleFactor, now);
    const host::FieldFrame& frame = field->frame();
    drawOverlay(subview, {field->image().data(), field->imageWidth(), field->imageHeight(), field->renderCount(),
                          frame.x, frame.y, frame.width, frame.height});
  }
  saved.restore();
}

void CCEAGLView::drawOverlay(const Subview* subview, const OverlayPicture& picture) {
  if (picture.width == 0 || picture.height == 0) return;
  auto overlay = std::find_if(_overlays.begin(), _overlays.end(),
                              [subview](const Overlay& o) { return o.subview == subview; });
  if (overlay == _overlays.end()) {
    // The zero size sends the first upload through glTexImage2D, which allocates the texture's
    // storage; an empty picture was turned away above. The zero revision means that a first
    // picture needs another revision than 0 to be uploaded.
    Overlay created{subview, 0, 0, 0, 0};
    glGenTextures(1, &created.texture);
    glBindTexture(GL_TEXTURE_2D, created.texture);
    // Only level 0 is uploaded, so the filter must not ask for mipmaps. Clamping is what OpenGL ES
    // 2 requires of textures whose sides are not powers of two.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    _overlays.push_back(created);
    // push_back may have moved the entries, so the iterator is taken anew.
    overlay = _overlays.end() - 1;
  }
  glBindTexture(GL_TEXTURE_2D, overlay->texture);
  // An unchanged picture costs no upload, just the quad.
  if (overlay->renders != picture.revision) {
    // A picture of the texture's size replaces its pixels in place.
    if (overlay->width == picture.width && overlay->height == picture.height) {
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, picture.width, picture.height, GL_RGBA, GL_UNSIGNED_BYTE,
                      picture.pixels);
    } else {
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, picture.width, picture.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   picture.pixels);
      overlay->width = picture.width;
      overlay->height = picture.height;
    }
    overlay->renders = picture.revision;
    ++_overlayUploads;
  }
  // Points become pixels and then clip coordinates from -1 to 1. At factor 2 on a surface 640
  // pixels wide, x = 80 gives 160 / 640 × 2 - 1 = -0.5. Clip space runs upwards, so y is
  // subtracted from 1 and the view's top edge lands at 1.
  const float x0 = picture.x * _contentScaleFactor / _size.width * 2 - 1;
  const float x1 = (picture.x + picture.frameWidth) * _contentScaleFactor / _size.width * 2 - 1;
  const float y0 = 1 - picture.y * _contentScaleFactor / _size.height * 2;
  const float y1 = 1 - (picture.y + picture.frameHeight) * _contentScaleFactor / _size.height * 2;
  const GLfloat positions[] = {x0, y0, x1, y0, x0, y1, x1, y1};
  const GLfloat texCoords[] = {0, 0, 1, 0, 0, 1, 1, 1};  // image rows run top-down
  // GL reads these local arrays when it draws, so the draw call must come before they go out of
  // scope. The corners run top left, top right, bottom left, bottom right, as the strip's two
  // triangles need.
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, positions);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, texCoords);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

}  // namespace gx
