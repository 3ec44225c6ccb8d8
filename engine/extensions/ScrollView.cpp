/*
 * Moves, flings and scales a container node behind a fixed rectangle and limits drawing to that
 * rectangle. Tracked fingers drive it: one drags through setContentOffset, two pinch through
 * setZoomScale, which itself ends in setContentOffset, so both paths move the container and tell
 * the delegate at one place. Lifting the last finger after a drag schedules deaccelerateScrolling,
 * which coasts frame by frame and then lets relocateContainer bring the content back into range.
 * The _dragging flag links these: the scheduled steps end themselves as soon as a new finger sets
 * it. Drawing is bracketed by two queued commands that set the scissor box and put the former one
 * back.
 */
#include "extensions/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "2d/ActionInstant.h"
#include "2d/ActionInterval.h"
#include "2d/ActionTransform.h"
#include "2d/Camera.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventListener.h"
#include "base/Scheduler.h"
#include "base/Touch.h"
#include "platform/Device.h"
#include "platform/GLView.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"

namespace gx::extension {

namespace {

// Capacity set aside for the touch list, not a limit; kMaxTrackedTouches is the limit.
constexpr ssize_t kReservedTouches = 15;
// A third finger is still accepted and listed, but onTouchMoved acts on exactly one or two, so the
// content rests while three are down.
constexpr ssize_t kMaxTrackedTouches = 3;
constexpr float kDefaultViewSide = 200.0f;

// NONE gives false here and in scrollsY, so relocateContainer then leaves both axes alone.
bool scrollsX(ScrollView::Direction d) {
  return d == ScrollView::Direction::HORIZONTAL || d == ScrollView::Direction::BOTH;
}
bool scrollsY(ScrollView::Direction d) {
  return d == ScrollView::Direction::VERTICAL || d == ScrollView::Direction::BOTH;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------

ScrollView* ScrollView::create() {
  return gx::create<ScrollView>([](ScrollView* view) { return view->init(); });
}

ScrollView* ScrollView::create(Size size, Node* container) {
  return gx::create<ScrollView>([&](ScrollView* view) { return view->initWithViewSize(size, container); });
}

// A view made by its constructor alone (scripts' "new") has no container until an init runs:
// the operations that need one do nothing until then.
ScrollView::ScrollView() = default;

// The user object may hold this view's delegate (a script's bridge that clears itself from
// the view when it goes): it goes while the view is whole.
ScrollView::~ScrollView() {
  setUserObject(nullptr);
  // An animated scroll's action calls back into this view: it ends with the view, also on a
  // container a script took out of it (which the action manager would keep otherwise).
  if (_container != nullptr) _container->stopAllActions();
}

void ScrollView::appendLinkedNodes(std::vector<const Node*>& nodes) const {
  appendLinks(nodes, {_container});
}

bool ScrollView::init() { return initWithViewSize(Size(kDefaultViewSide, kDefaultViewSide), nullptr); }

// The container is checked before Layer::init runs, so a refusal leaves the view as it was.
// Everything after that point puts the settings back to their defaults, the delegate included: a
// delegate, direction or scale limit has to be set after this call, not before it.
bool ScrollView::initWithViewSize(Size size, Node* container) {
  // A container the tree refuses here (a child elsewhere, this view or one of its ancestors)
  // would be held as a pointer that nothing keeps alive: the view keeps what it had.
  if (!canTakeContainer(container, "ScrollView::initWithViewSize")) return false;
  if (!Layer::init()) return false;
  // A scroll view that a script made with "new" is initialised already: this init replaces
  // the container of the first.
  if (_container != nullptr && _container != container) _container->removeFromParentAndCleanup(true);
  // Assigned before the addChild below, because addChild compares its argument with _container to
  // tell the container from ordinary content.
  _container = container;
  if (_container == nullptr) {
    _container = Layer::create();
    // With the anchor in effect and at the lower-left corner, the layer's position is the position
    // of that corner, which is what an offset means here, and scaling leaves the corner in place.
    _container->ignoreAnchorPointForPosition(false);
    _container->setAnchorPoint(Vec2::ZERO);
  }
  setViewSize(size);
  setTouchEnabled(true);
  _touches.reserve(kReservedTouches);
  _delegate = nullptr;
  _bounceable = true;
  _clippingToBounds = true;
  _direction = Direction::BOTH;
  _container->setPosition(Vec2::ZERO);
  _touchLength = 0.0f;
  // A container that is already a child of this view stays attached and is not added twice.
  if (_container->getParent() != this) addChild(_container);
  // Equal limits of 1 switch zooming off: setZoomScale clamps each requested scale to 1 until
  // setMinScale or setMaxScale widens the range.
  _minScale = _maxScale = 1.0f;
  return true;
}

// ---------------------------------------------------------------------------
// Children and sizes
// ---------------------------------------------------------------------------

void ScrollView::addChild(Node* child, int localZOrder, int tag) {
  // Content added to the view lands in the container, so that it scrolls and scales with it. Only
  // the container itself becomes a direct child, through the base class; without that case it
  // would be added to itself.
  if (_container != child) {
    _container->addChild(child, localZOrder, tag);
  } else {
    Layer::addChild(child, localZOrder, tag);
  }
}

void ScrollView::addChild(Node* child, int localZOrder, const std::string& name) {
  // Same routing as the overload with a tag.
  if (_container != child) {
    _container->addChild(child, localZOrder, name);
  } else {
    Layer::addChild(child, localZOrder, name);
  }
}

bool ScrollView::canTakeContainer(const Node* container, const char* caller) const {
  // A child of this view leaves it with the old children before it is added again.
  return container == nullptr || container->getParent() == this || canAddChild(container, caller);
}

// Swaps the container without touching the new one's position or scale, so the position it arrives
// with is at once the content offset.
void ScrollView::setContainer(Node* container) {
  if (container == nullptr || !canTakeContainer(container, "ScrollView::setContainer")) return;
  // Kept across the removal of the old children, which may hold it.
  container->retain();
  // Takes out the old container and also the new one, if it was already a child here; the retain
  // above keeps the latter alive meanwhile.
  removeAllChildrenWithCleanup(true);
  // Has to precede addChild, which would otherwise put the new container inside the old one.
  _container = container;
  _container->ignoreAnchorPointForPosition(false);
  _container->setAnchorPoint(Vec2::ZERO);
  addChild(_container);
  container->release();
  setViewSize(_viewSize);
}

void ScrollView::setViewSize(Size size) {
  _viewSize = size;
  // The qualified call sets the view's own node size; the override in this class would resize the
  // container instead.
  Node::setContentSize(size);
}

// Resizes the container, not the view, and refreshes the bounce limits, which depend on the
// content size.
void ScrollView::setContentSize(const Size& size) {
  if (_container == nullptr) return;
  _container->setContentSize(size);
  updateInset();
}

// Both branches name an object that outlives the call, so the returned reference stays good
// without a container too.
const Size& ScrollView::getContentSize() const {
  return _container != nullptr ? _container->getContentSize() : Size::ZERO;
}

// ---------------------------------------------------------------------------
// Offsets
// ---------------------------------------------------------------------------

Vec2 ScrollView::maxContainerOffset() { return Vec2::ZERO; }

// The offset at which the content's upper right corner meets the view's. A view 200 wide over
// content 500 wide at scale 1 gives 200 - 500 = -300. Content of only 150 gives +50, which lies
// above the maximum of 0: the range is then inverted, and the order of the clamps in the callers
// decides which bound wins.
Vec2 ScrollView::minContainerOffset() {
  if (_container == nullptr) return Vec2::ZERO;
  const Size& content = _container->getContentSize();
  return Vec2(_viewSize.width - content.width * _container->getScaleX(),
              _viewSize.height - content.height * _container->getScaleY());
}

// Stores the limits rather than computing them on demand, so they reflect the view size, content
// size and scale at the time of the call. With a view 200 wide and content 500 wide, the range
// -300 to 0 grows by 40 at each end, to -340 and 40.
void ScrollView::updateInset() {
  if (_container == nullptr) return;
  const Vec2 max = maxContainerOffset();
  const Vec2 min = minContainerOffset();
  _maxInset = Vec2(max.x + _viewSize.width * kInsetRatio, max.y + _viewSize.height * kInsetRatio);
  _minInset = Vec2(min.x - _viewSize.width * kInsetRatio, min.y - _viewSize.height * kInsetRatio);
}

Vec2 ScrollView::getContentOffset() { return _container != nullptr ? _container->getPosition() : Vec2::ZERO; }

// The one place where an unanimated move reaches the container and the delegate. An animated call
// passes its target on as given, without the clamp below.
void ScrollView::setContentOffset(Vec2 offset, bool animated) {
  if (_container == nullptr) return;
  if (animated) {
    setContentOffsetInDuration(offset, kBounceDuration);
    return;
  }
  // A bounceable view takes the offset unclamped, which is what lets a drag or fling go past the
  // ends. Otherwise the outer max decides for short content: with min 50 and max 0, an offset of
  // 10 becomes 0 and then 50.
  if (!_bounceable) {
    const Vec2 min = minContainerOffset();
    const Vec2 max = maxContainerOffset();
    offset.x = std::max(min.x, std::min(max.x, offset.x));
    offset.y = std::max(min.y, std::min(max.y, offset.y));
  }
  _container->setPosition(offset);
  if (_delegate != nullptr) _delegate->scrollViewDidScroll(this);
}

// The action moves the container directly, bypassing setContentOffset, so a scheduled step has to
// tell the delegate about each frame. The callback at the end of the sequence stops that step. The
// target is not clamped to the offset range.
void ScrollView::setContentOffsetInDuration(Vec2 offset, float duration) {
  if (_container == nullptr) return;
  auto* move = MoveTo::create(duration, offset);
  auto* done = CallFuncN::create([this](Node* node) { stoppedAnimatedScroll(node); });
  _container->runAction(Sequence::createWithTwoActions(move, done));
  schedule(GX_SCHEDULE_SELECTOR(ScrollView::performedAnimatedScroll));
}

// Runs each frame while an animated offset is under way. A finger that starts dragging ends these
// reports, since the drag makes its own through setContentOffset.
void ScrollView::performedAnimatedScroll(float) {
  if (_dragging) {
    unschedule(GX_SCHEDULE_SELECTOR(ScrollView::performedAnimatedScroll));
    return;
  }
  if (_delegate != nullptr) _delegate->scrollViewDidScroll(this);
}

// Reports once more after unscheduling, so that the delegate also sees the final position.
void ScrollView::stoppedAnimatedScroll(Node*) {
  unschedule(GX_SCHEDULE_SELECTOR(ScrollView::performedAnimatedScroll));
  if (_delegate != nullptr) _delegate->scrollViewDidScroll(this);
}

// The two axes clamp in opposite order, which matters for content smaller than the view. With a
// 200 x 200 view, 150 x 150 content and an offset of (10, 10), min is 50 and max 0: x goes to 50
// and then 0, y to 0 and then 50. Small content thus settles at the upper left.
void ScrollView::relocateContainer(bool animated) {
  if (_container == nullptr) return;
  const Vec2 old = _container->getPosition();
  Vec2 offset = old;
  const Vec2 min = minContainerOffset();
  const Vec2 max = maxContainerOffset();
  if (scrollsX(_direction)) offset.x = std::min(std::max(offset.x, min.x), max.x);
  if (scrollsY(_direction)) offset.y = std::max(std::min(offset.y, max.y), min.y);
  // Content already in range starts no action and sends no notice.
  if (offset.x != old.x || offset.y != old.y) setContentOffset(offset, animated);
}

// ---------------------------------------------------------------------------
// Zoom
// ---------------------------------------------------------------------------

float ScrollView::getZoomScale() { return _container != nullptr ? _container->getScale() : 1.0f; }

// Scales about a fixed world point: it notes which container point lies there, scales, sees where
// that point went and moves the container back by the difference. For a 200 x 200 view at the
// world origin with offset 0, going from scale 1 to 2 sends the centre (100, 100) to (200, 200),
// so the offset becomes (-100, -100).
void ScrollView::setZoomScale(float scale) {
  if (_container == nullptr) return;
  if (_container->getScale() == scale) return;
  Vec2 center;
  // Zero after an init and after each first finger: the zoom is then about the view's centre. A
  // second finger makes it the distance between the two.
  if (_touchLength == 0.0f) {
    center = convertToWorldSpace(Vec2(_viewSize.width * 0.5f, _viewSize.height * 0.5f));
  } else {
    // The pinch's midpoint is kept in the view's space: it goes to world space here, so that
    // the point under the fingers stays put wherever the view is.
    center = convertToWorldSpace(_touchPoint);
  }
  const Vec2 oldCenter = _container->convertToNodeSpace(center);
  // If the limits are crossed, the minimum wins.
  _container->setScale(std::max(_minScale, std::min(_maxScale, scale)));
  const Vec2 newCenter = _container->convertToWorldSpace(oldCenter);
  const Vec2 shift = center - newCenter;
  // The delegate hears of the zoom with the new scale set but the offset not yet corrected; the
  // scroll notice follows from setContentOffset.
  if (_delegate != nullptr) _delegate->scrollViewDidZoom(this);
  setContentOffset(_container->getPosition() + shift, false);
}

void ScrollView::setZoomScale(float scale, bool animated) {
  if (animated) {
    setZoomScaleInDuration(scale, kBounceDuration);
  } else {
    setZoomScale(scale);
  }
}

// The tween runs on the view, not on the container, because the view is what receives
// updateTweenAction. Each step goes through setZoomScale, so it is clamped and centred like a
// direct call. A duration of zero or less applies the scale at once.
void ScrollView::setZoomScaleInDuration(float scale, float duration) {
  if (_container == nullptr) return;
  if (duration > 0) {
    if (_container->getScale() != scale) runAction(ActionTween::create(duration, "zoomScale", _container->getScale(), scale));
  } else {
    setZoomScale(scale);
  }
}

// The key is not looked at: any tween value delivered here becomes the zoom scale.
void ScrollView::updateTweenAction(float value, const std::string&) { setZoomScale(value); }

// ---------------------------------------------------------------------------
// Touch
// ---------------------------------------------------------------------------

void ScrollView::setTouchEnabled(bool enabled) {
  // The former listener goes first, so enabling twice leaves one listener and each touch is
  // handled once.
  _eventDispatcher->removeEventListener(_touchListenerOneByOne);
  _touchListenerOneByOne = nullptr;
  if (enabled) {
    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(false);
    // The lambdas call the virtual handlers, so a subclass's overrides receive the touches.
    listener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
    listener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
    listener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
    listener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
    _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
    _touchListenerOneByOne = listener;
  } else {
    // Fingers still down are forgotten. A _touchMoved left set would make onTouchBegan refuse new
    // touches once the view is enabled again.
    _dragging = false;
    _touchMoved = false;
    _touches.clear();
  }
}

bool ScrollView::isTouchEnabled() const { return _touchListenerOneByOne != nullptr; }

// Distances taken here shrink as the container grows, a property the pinch in onTouchMoved relies
// on. Needs a container.
Vec2 ScrollView::inContainerSpace(Touch* touch) const { return _container->convertTouchToNodeSpace(touch); }

bool ScrollView::onTouchBegan(Touch* touch, Event*) {
  if (_container == nullptr) return false;
  if (!isVisible() || !hasVisibleParents()) return false;
  // Once a drag has begun to move the content, further fingers are refused, so a drag cannot turn
  // into a pinch halfway.
  if (_touches.size() >= kMaxTrackedTouches || _touchMoved) return false;
  if (!getViewRect().containsPoint(touch->getLocation())) return false;
  if (!_touches.contains(touch)) _touches.pushBack(touch);

  if (_touches.size() == 1) {
    _touchPoint = convertTouchToNodeSpace(touch);
    _touchMoved = false;
    // Also stops motion in progress: deaccelerateScrolling and performedAnimatedScroll check this
    // flag and unschedule themselves on their next frame.
    _dragging = true;
    _scrollDistance = Vec2::ZERO;
    // Marks that no pinch is active, for setZoomScale's choice of centre.
    _touchLength = 0.0f;
  } else if (_touches.size() == 2) {
    Touch* a = _touches.at(0);
    Touch* b = _touches.at(1);
    _touchPoint = (convertTouchToNodeSpace(a) + convertTouchToNodeSpace(b)) * 0.5f;
    _touchLength = inContainerSpace(a).distance(inContainerSpace(b));
    // Hands the moves that follow to the pinch branch of onTouchMoved.
    _dragging = false;
  }
  return true;
}

void ScrollView::onTouchMoved(Touch* touch, Event*) {
  if (_container == nullptr) return;
  if (!isVisible() || !_touches.contains(touch)) return;
  // A finger left over from a pinch finds _dragging false and moves nothing; dragging resumes with
  // a fresh first finger.
  if (_touches.size() == 1 && _dragging) {
    // Measured in the view's space, which stands still while the container moves under the finger.
    const Vec2 newPoint = convertTouchToNodeSpace(_touches.at(0));
    Vec2 move = newPoint - _touchPoint;
    const Vec2 position = _container->getPosition();
    const Vec2 min = minContainerOffset();
    const Vec2 max = maxContainerOffset();
    // Judged by the position before this step. Content smaller than the view has min above max, so
    // it counts as out of range everywhere and its drags are damped.
    const bool outY = position.y < min.y || position.y > max.y;
    const bool outX = position.x < min.x || position.x > max.x;
    float distance = 0.0f;
    // The distance is taken before damping, so the threshold below measures the finger's real
    // travel along the scrolling axis. Damping applies only to an axis that is out of range: a
    // step of 10 points then moves the content 3.5.
    switch (_direction) {
      case Direction::VERTICAL:
        distance = move.y;
        if (outY) move.y *= kOutOfRangeDamping;
        break;
      case Direction::HORIZONTAL:
        distance = move.x;
        if (outX) move.x *= kOutOfRangeDamping;
        break;
      default:
        distance = std::sqrt(move.x * move.x + move.y * move.y);
        if (outY) move.y *= kOutOfRangeDamping;
        if (outX) move.x *= kOutOfRangeDamping;
        break;
    }

    // Turns the travel into pixels by the view's mean scale and then into inches by the DPI. At
    // scale 1 the threshold of 7/160 inch is about 7 points on a 160 DPI screen and 14 on a 320
    // DPI one.
    if (!_touchMoved) {
      GLView* view = Director::getInstance()->getOpenGLView();
      const float scale = view != nullptr ? (view->getScaleX() + view->getScaleY()) / 2 : 1.0f;
      const float inches = std::fabs(distance * scale / static_cast<float>(Device::getDPI()));
      // Returns without updating _touchPoint, so slow movement adds up over several events until
      // it passes the threshold.
      if (inches < kMoveInches) return;
      // The step that passes the threshold does not move the content.
      move = Vec2::ZERO;
    }
    _touchPoint = newPoint;
    _touchMoved = true;

    if (_dragging) {
      if (_direction == Direction::VERTICAL) move.x = 0;
      if (_direction == Direction::HORIZONTAL) move.y = 0;
      // Kept for the fling: the last step before the finger lifts is the first step
      // deaccelerateScrolling takes.
      _scrollDistance = move;
      setContentOffset(_container->getPosition() + move, false);
    }
  } else if (_touches.size() == 2 && !_dragging) {
    // The container's own scale is already in the length, so _touchLength needs no update during
    // the pinch. Fingers 100 apart at scale 1 that spread to 150 give a scale of 1.5; measured
    // again they are 150 / 1.5 = 100 apart, the ratio is 1 and the zoom holds.
    const float length = inContainerSpace(_touches.at(0)).distance(inContainerSpace(_touches.at(1)));
    setZoomScale(getZoomScale() * length / _touchLength);
  }
}

void ScrollView::onTouchEnded(Touch* touch, Event*) {
  if (!isVisible()) return;
  if (_touches.contains(touch)) {
    // Tested before the touch is erased, while the lifting finger still counts. Only the last
    // finger after a real drag starts a fling, not a tap.
    if (_touches.size() == 1 && _touchMoved) {
      schedule(GX_SCHEDULE_SELECTOR(ScrollView::deaccelerateScrolling));
    }
    _touches.eraseObject(touch);
  }
  // The flags fall with the last finger. _dragging has to be false before the scheduled fling
  // takes its first frame, or the fling would end there.
  if (_touches.empty()) {
    _dragging = false;
    _touchMoved = false;
  }
}

// Unlike an ended touch, a cancelled one starts no fling, however far it moved.
void ScrollView::onTouchCancelled(Touch* touch, Event*) {
  if (!isVisible()) return;
  _touches.eraseObject(touch);
  if (_touches.empty()) {
    _dragging = false;
    _touchMoved = false;
  }
}

// One frame of a fling. The step is per frame and does not depend on the elapsed time: from 10
// points it goes 9.5, 9.025 and so on, falling to 1 or less after 45 frames and about 180 points.
void ScrollView::deaccelerateScrolling(float) {
  if (_container == nullptr) return;
  if (_dragging) {
    unschedule(GX_SCHEDULE_SELECTOR(ScrollView::deaccelerateScrolling));
    return;
  }
  _container->setPosition(_container->getPosition() + _scrollDistance);
  // A bounceable view may coast into the inset, 40 points past the end for a 200-point view;
  // otherwise the fling ends at the range itself.
  const Vec2 max = _bounceable ? _maxInset : maxContainerOffset();
  const Vec2 min = _bounceable ? _minInset : minContainerOffset();
  const Vec2 position = _container->getPosition();
  _scrollDistance = _scrollDistance * kDecelerationRate;
  // The container has moved already; this call clamps it when the view does not bounce and tells
  // the delegate. The position tested below is the one from before that clamp.
  setContentOffset(position, false);
  if ((std::fabs(_scrollDistance.x) <= 1 && std::fabs(_scrollDistance.y) <= 1) || position.y >= max.y ||
      position.y <= min.y || position.x >= max.x || position.x <= min.x) {
    unschedule(GX_SCHEDULE_SELECTOR(ScrollView::deaccelerateScrolling));
    // Springs back whatever the fling carried past the range; content within it stays.
    relocateContainer(true);
  }
}

// ---------------------------------------------------------------------------
// View, clipping, drawing
// ---------------------------------------------------------------------------

Rect ScrollView::getViewRect() {
  Vec2 origin = convertToWorldSpace(Vec2::ZERO);
  float scaleX = getScaleX();
  float scaleY = getScaleY();
  for (Node* ancestor = _parent; ancestor != nullptr; ancestor = ancestor->getParent()) {
    scaleX *= ancestor->getScaleX();
    scaleY *= ancestor->getScaleY();
  }
  // A negative scale mirrors the view to the other side of its origin. At origin x 300, width 200
  // and scale -1, the rectangle becomes origin 100 and width 200, covering 100 to 300.
  if (scaleX < 0) {
    origin.x += _viewSize.width * scaleX;
    scaleX = -scaleX;
  }
  if (scaleY < 0) {
    origin.y += _viewSize.height * scaleY;
    scaleY = -scaleY;
  }
  return Rect(origin.x, origin.y, _viewSize.width * scaleX, _viewSize.height * scaleY);
}

bool ScrollView::isNodeVisible(Node* node) {
  if (_container == nullptr || node == nullptr) return false;
  const Vec2 offset = getContentOffset();
  const float scale = getZoomScale();
  // The view expressed in the container's space: offset -100 at scale 2 with a 200-point view
  // shows 50 to 150.
  const Rect visible(-offset.x / scale, -offset.y / scale, _viewSize.width / scale, _viewSize.height / scale);
  return visible.intersectsRect(node->getBoundingBox());
}

// Looks at the ancestors only; onTouchBegan tests the view's own flag separately.
bool ScrollView::hasVisibleParents() const {
  for (const Node* parent = getParent(); parent != nullptr; parent = parent->getParent()) {
    if (!parent->isVisible()) return false;
  }
  return true;
}

void ScrollView::pause(Ref*) {
  if (_container == nullptr) return;
  _container->pause();
  for (Node* child : _container->getChildren()) child->pause();
}

void ScrollView::resume(Ref*) {
  if (_container == nullptr) return;
  for (Node* child : _container->getChildren()) child->resume();
  _container->resume();
}

// Queued instead of run at once, because the children's drawing is itself queued and the scissor
// has to change between those commands. The command is a member since the renderer is handed its
// address.
void ScrollView::beforeDraw() {
  _beforeDrawCommand.init(_globalZOrder);
  _beforeDrawCommand.func = [this] { onBeforeDraw(); };
  Director::getInstance()->getRenderer()->addCommand(&_beforeDrawCommand);
}

void ScrollView::onBeforeDraw() {
  if (!_clippingToBounds) return;
  // Tells onAfterDraw whether an enclosing box has to be put back or the scissor test switched
  // off.
  _scissorRestored = false;
  const Rect frame = getViewRect();
  GLView* view = Director::getInstance()->getOpenGLView();
  if (view == nullptr) return;
  // The enclosing scissor comes from the GL state cache, which every clipping node sets it
  // through: nothing is read back from GL.
  const GL::ScissorState enclosing = GL::scissorState();
  Rect clip = frame;
  if (enclosing.enabled) {
    _scissorRestored = true;
    _parentScissorRect = view->rectOfScissorBox(enclosing.box);
    // Clips to the overlap, so a nested view cannot draw outside its ancestor's box: 0 to 200
    // inside 150 to 400 leaves 150 to 200.
    if (frame.intersectsRect(_parentScissorRect)) {
      const float x = std::max(frame.getMinX(), _parentScissorRect.getMinX());
      const float y = std::max(frame.getMinY(), _parentScissorRect.getMinY());
      const float xx = std::min(frame.getMaxX(), _parentScissorRect.getMaxX());
      const float yy = std::min(frame.getMaxY(), _parentScissorRect.getMaxY());
      clip = Rect(x, y, xx - x, yy - y);
    } else {
      // Outside the enclosing box nothing of the view shows: an empty box, not the parent's.
      clip = Rect(frame.getMinX(), frame.getMinY(), 0, 0);
    }
  }
  GL::setScissorState({true, view->scissorBoxOfRect(clip)});
}

void ScrollView::afterDraw() {
  _afterDrawCommand.init(_globalZOrder);
  _afterDrawCommand.func = [this] { onAfterDraw(); };
  Director::getInstance()->getRenderer()->addCommand(&_afterDrawCommand);
}

// Undoes onBeforeDraw once the children are drawn, so that later nodes are not clipped to this
// view.
void ScrollView::onAfterDraw() {
  if (!_clippingToBounds) return;
  GLView* view = Director::getInstance()->getOpenGLView();
  if (_scissorRestored) {
    if (view != nullptr) GL::setScissorState({true, view->scissorBoxOfRect(_parentScissorRect)});
  } else {
    GL::setScissorState({false, {}});
  }
}

// Children with a negative z order are drawn under the view's own content and the others over it.
// The early return comes before the matrix push and the first scissor command, so both stay paired
// with their counterparts at the end.
void ScrollView::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
  if (!isVisible() || !isVisitableByVisitingCamera()) return;
  const uint32_t flags = processParentFlags(parentTransform, parentFlags);
  _director->pushMatrix(MATRIX_STACK_TYPE::MODELVIEW_STACK);
  _director->loadMatrix(MATRIX_STACK_TYPE::MODELVIEW_STACK, _modelViewTransform);
  beforeDraw();
  const bool visibleByCamera = isVisitableByVisitingCamera();
  if (!_children.empty()) {
    ssize_t i = 0;
    const ssize_t count = _children.size();
    for (; i < count; ++i) {
      Node* child = _children.at(i);
      if (child->getLocalZOrder() >= 0) break;
      child->visit(renderer, _modelViewTransform, flags);
    }
    if (visibleByCamera) draw(renderer, _modelViewTransform, flags);
    for (; i < count; ++i) _children.at(i)->visit(renderer, _modelViewTransform, flags);
  } else if (visibleByCamera) {
    draw(renderer, _modelViewTransform, flags);
  }
  afterDraw();
  _director->popMatrix(MATRIX_STACK_TYPE::MODELVIEW_STACK);
}

}  // namespace gx::extension
