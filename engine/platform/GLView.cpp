#include "platform/GLView.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "base/Console.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/Event.h"
#include "base/Touch.h"
#include "host/GLES.h"
#include "math/NumberCasts.h"

namespace gx {

namespace {

// The touch table, one for the process: a slot per live touch, a mask of the occupied
// slots and the platform id of each live touch mapped to its slot. The map and the mask
// always describe the same set of slots.
Touch* g_touches[GLView::MAX_TOUCHES] = {};
unsigned int g_indexBitsUsed = 0;
std::map<intptr_t, int> g_touchIdReorderMap;

// The lowest free slot, or -1 when all are taken.
int getUnusedIndex() {
  for (int i = 0; i < GLView::MAX_TOUCHES; ++i) {
    if ((g_indexBitsUsed & (1u << i)) == 0) {
      g_indexBitsUsed |= (1u << i);
      return i;
    }
  }
  return -1;
}

void removeUsedIndexBit(int index) {
  if (index < 0 || index >= GLView::MAX_TOUCHES) return;
  g_indexBitsUsed &= ~(1u << index);
}

// The touch of a live platform id, or null when the id is unknown. `valid` turns false
// when the id maps to an empty slot, which must never be acted on.
Touch* liveTouch(intptr_t id, bool* valid) {
  auto found = g_touchIdReorderMap.find(id);
  if (found == g_touchIdReorderMap.end()) return nullptr;
  Touch* touch = g_touches[found->second];
  if (touch == nullptr) *valid = false;
  return touch;
}

// Dispatches the touches, keeping them alive for the delivery: a listener may end a touch
// (and so release it) while the event that carries it is still being delivered.
void dispatchTouches(EventTouch::EventCode code, const std::vector<Touch*>& touches) {
  if (touches.empty()) return;
  EventTouch event;
  event.setEventCode(code);
  event.setTouches(touches);
  for (Touch* touch : touches) touch->retain();
  Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
  for (Touch* touch : touches) touch->release();
}

}  // namespace

GLContextAttrs GLView::_glContextAttrs = {5, 6, 5, 0, 16, 0};

void GLView::setGLContextAttrs(GLContextAttrs& glContextAttrs) {
  _glContextAttrs = glContextAttrs;
}

GLContextAttrs GLView::getGLContextAttrs() {
  return _glContextAttrs;
}

// ---------------------------------------------------------------------------
// Sizes and the design resolution
// ---------------------------------------------------------------------------

void GLView::setFrameSize(float width, float height) {
  _designResolutionSize = _screenSize = Size(width, height);
}

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy resolutionPolicy) {
  if (!(width > 0 && height > 0)) {
    log("GLView::setDesignResolutionSize: a design size of %g x %g is ignored", width, height);
    return;
  }
  _designResolutionSize.setSize(width, height);
  _resolutionPolicy = resolutionPolicy;
  updateDesignResolutionSize();
}

void GLView::updateDesignResolutionSize() {
  if (!(_screenSize.width > 0 && _screenSize.height > 0 && _designResolutionSize.width > 0 &&
        _designResolutionSize.height > 0)) {
    return;
  }
  _scaleX = _screenSize.width / _designResolutionSize.width;
  _scaleY = _screenSize.height / _designResolutionSize.height;

  switch (_resolutionPolicy) {
    case RESOLUTION_NO_BORDER:
      _scaleX = _scaleY = std::max(_scaleX, _scaleY);
      break;
    case RESOLUTION_SHOW_ALL:
      _scaleX = _scaleY = std::min(_scaleX, _scaleY);
      break;
    case RESOLUTION_FIXED_HEIGHT:
      _scaleX = _scaleY;
      _designResolutionSize.width = std::ceil(_screenSize.width / _scaleX);
      break;
    case RESOLUTION_FIXED_WIDTH:
      _scaleY = _scaleX;
      _designResolutionSize.height = std::ceil(_screenSize.height / _scaleY);
      break;
    default:
      break;  // exact fit and unknown keep both scales
  }

  // The viewport is centred; with no border its origin is negative on the cropped axis.
  const float viewPortW = _designResolutionSize.width * _scaleX;
  const float viewPortH = _designResolutionSize.height * _scaleY;
  _viewPortRect.setRect((_screenSize.width - viewPortW) / 2, (_screenSize.height - viewPortH) / 2, viewPortW,
                        viewPortH);

  Director* director = Director::getInstance();
  director->_winSizeInPoints = getDesignResolutionSize();
  director->setGLDefaultValues();
}

Size GLView::getVisibleSize() const {
  if (_resolutionPolicy == RESOLUTION_NO_BORDER) {
    return Size(_screenSize.width / _scaleX, _screenSize.height / _scaleY);
  }
  return _designResolutionSize;
}

Vec2 GLView::getVisibleOrigin() const {
  if (_resolutionPolicy == RESOLUTION_NO_BORDER) {
    return Vec2((_designResolutionSize.width - _screenSize.width / _scaleX) / 2,
                (_designResolutionSize.height - _screenSize.height / _scaleY) / 2);
  }
  return Vec2::ZERO;
}

Rect GLView::getVisibleRect() const {
  const Vec2 origin = getVisibleOrigin();
  const Size size = getVisibleSize();
  return Rect(origin.x, origin.y, size.width, size.height);
}

// ---------------------------------------------------------------------------
// GL rectangles
// ---------------------------------------------------------------------------

void GLView::setViewPortInPoints(float x, float y, float w, float h) {
  glViewport(static_cast<GLint>(x * _scaleX + _viewPortRect.origin.x),
             static_cast<GLint>(y * _scaleY + _viewPortRect.origin.y), static_cast<GLsizei>(w * _scaleX),
             static_cast<GLsizei>(h * _scaleY));
}

void GLView::setScissorInPoints(float x, float y, float w, float h) {
  const std::array<int, 4> box = scissorBoxOfRect(Rect(x, y, w, h));
  glScissor(box[0], box[1], box[2], box[3]);
}

bool GLView::isScissorEnabled() {
  return glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
}

Rect GLView::getScissorRect() const {
  GLint box[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_SCISSOR_BOX, box);
  return rectOfScissorBox({box[0], box[1], box[2], box[3]});
}

std::array<int, 4> GLView::scissorBoxOfRect(const Rect& points) const {
  // A clipping node's rectangle comes from its content size and transform, which a file or a
  // script may make as large as a float goes: the box saturates at the ends of GL's integers.
  return {saturatingCast<int>(points.origin.x * _scaleX + _viewPortRect.origin.x),
          saturatingCast<int>(points.origin.y * _scaleY + _viewPortRect.origin.y),
          saturatingCast<int>(points.size.width * _scaleX), saturatingCast<int>(points.size.height * _scaleY)};
}

Rect GLView::rectOfScissorBox(const std::array<int, 4>& box) const {
  const float x = (static_cast<float>(box[0]) - _viewPortRect.origin.x) / _scaleX;
  const float y = (static_cast<float>(box[1]) - _viewPortRect.origin.y) / _scaleY;
  const float w = static_cast<float>(box[2]) / _scaleX;
  const float h = static_cast<float>(box[3]) / _scaleY;
  return Rect(x, y, w, h);
}

// ---------------------------------------------------------------------------
// Touches
// ---------------------------------------------------------------------------

void GLView::handleTouchesBegin(int num, intptr_t ids[], float xs[], float ys[]) {
  std::vector<Touch*> began;
  began.reserve(MAX_TOUCHES);
  for (int i = 0; i < num; ++i) {
    const intptr_t id = ids[i];
    // A touch cannot begin twice.
    if (g_touchIdReorderMap.find(id) != g_touchIdReorderMap.end()) continue;
    const int unusedIndex = getUnusedIndex();
    // The sixteenth simultaneous touch is ignored for its whole life.
    if (unusedIndex == -1) continue;
    Touch* touch = g_touches[unusedIndex] = new Touch();
    touch->setTouchInfo(unusedIndex, (xs[i] - _viewPortRect.origin.x) / _scaleX,
                        (ys[i] - _viewPortRect.origin.y) / _scaleY);
    g_touchIdReorderMap.emplace(id, unusedIndex);
    began.push_back(touch);
  }
  dispatchTouches(EventTouch::EventCode::BEGAN, began);
}

void GLView::handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[]) {
  // Every entry is checked before any touch moves, so a bad entry changes nothing.
  bool valid = true;
  for (int i = 0; i < num && valid; ++i) liveTouch(ids[i], &valid);
  if (!valid) {
    gx::log("GLView: a moved touch maps to an empty slot; the moves are dropped");
    return;
  }
  std::vector<Touch*> moved;
  moved.reserve(MAX_TOUCHES);
  for (int i = 0; i < num; ++i) {
    Touch* touch = liveTouch(ids[i], &valid);
    if (touch == nullptr) continue;  // unknown ids are skipped
    touch->setTouchInfo(touch->getID(), (xs[i] - _viewPortRect.origin.x) / _scaleX,
                        (ys[i] - _viewPortRect.origin.y) / _scaleY);
    moved.push_back(touch);
  }
  dispatchTouches(EventTouch::EventCode::MOVED, moved);
}

void GLView::handleTouchesEnd(int num, intptr_t ids[], float xs[], float ys[]) {
  handleTouchesOfEndOrCancel(static_cast<int>(EventTouch::EventCode::ENDED), num, ids, xs, ys);
}

void GLView::handleTouchesCancel(int num, intptr_t ids[], float xs[], float ys[]) {
  handleTouchesOfEndOrCancel(static_cast<int>(EventTouch::EventCode::CANCELLED), num, ids, xs, ys);
}

void GLView::handleTouchesOfEndOrCancel(int eventCode, int num, intptr_t ids[], float xs[], float ys[]) {
  // Every entry is checked before any slot is freed: stopping half-way would free slots
  // whose touches then are neither dispatched nor released.
  bool valid = true;
  for (int i = 0; i < num && valid; ++i) liveTouch(ids[i], &valid);
  if (!valid) {
    gx::log("GLView: an ended touch maps to an empty slot; the call is dropped");
    return;
  }
  std::vector<Touch*> ended;
  ended.reserve(MAX_TOUCHES);
  for (int i = 0; i < num; ++i) {
    auto found = g_touchIdReorderMap.find(ids[i]);
    if (found == g_touchIdReorderMap.end()) continue;  // unknown ids are skipped
    const int slot = found->second;
    Touch* touch = g_touches[slot];
    touch->setTouchInfo(slot, (xs[i] - _viewPortRect.origin.x) / _scaleX,
                        (ys[i] - _viewPortRect.origin.y) / _scaleY);
    ended.push_back(touch);
    g_touches[slot] = nullptr;
    removeUsedIndexBit(slot);
    g_touchIdReorderMap.erase(found);
  }
  dispatchTouches(static_cast<EventTouch::EventCode>(eventCode), ended);
  // The slot table's reference: a touch no listener kept ends here.
  for (Touch* touch : ended) touch->release();
}

std::vector<Touch*> GLView::getAllTouches() const {
  std::vector<Touch*> touches;
  for (int i = 0; i < MAX_TOUCHES; ++i) {
    if ((g_indexBitsUsed & (1u << i)) != 0 && g_touches[i] != nullptr) touches.push_back(g_touches[i]);
  }
  return touches;
}

}  // namespace gx
