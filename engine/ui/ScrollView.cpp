/*
 * Scrolls content by moving one inner container behind a clipped view. The child and layout calls
 * forward to that container, so users handle its children as if they were the view's own. Touches,
 * the view's own or a child's handed over through interceptTouchEvent, become press, move and
 * release steps; a release may start inertia or a bounce, which update advances frame by frame.
 * Drags and auto-scrolls go through scrollChildren, which limits the offset and sends events,
 * while jumps set the position directly. Positions have y up: the container's y is negative at the
 * top of tall content and rises to 0 at its bottom.
 */
#include "ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "base/Touch.h"

namespace gx::ui {

// These are the directions in which the content moves, not the edge being approached: content
// moving up shows what lies further down.
const Vec2 SCROLLDIR_UP(0.0f, 1.0f);
const Vec2 SCROLLDIR_DOWN(0.0f, -1.0f);
const Vec2 SCROLLDIR_LEFT(-1.0f, 0.0f);
const Vec2 SCROLLDIR_RIGHT(1.0f, 0.0f);

// Names the class for the object factory, with createInstance as the function that builds one.
ObjectFactory::TInfo ScrollView::__Type("ScrollView", &ScrollView::createInstance);

namespace {

// A drag shorter than this is a tap: no inertia.
constexpr float kMinimumSlideTime = 0.016f;
// Together with the deceleration below, this cap limits inertia to about one second and 500
// points: 1000 / 1000 = 1 s, at an average of 500 points per second.
constexpr double kMaximumInertiaSpeed = 1000.0;  // points per second
constexpr float kInertiaAcceleration = -1000.0f;
// Seconds a bounce takes whatever its distance, since the bounce speed is the distance divided by
// this.
constexpr float kBounceTime = 0.2f;

}  // namespace

// ---------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------

ScrollView::ScrollView() {
  setTouchEnabled(true);
}

ScrollView::~ScrollView() = default;

ScrollView* ScrollView::create() {
  return gx::create<ScrollView>(&ScrollView::init);
}

Ref* ScrollView::createInstance() {
  return create();
}

bool ScrollView::init() {
  if (!Layout::init()) return false;
  setClippingEnabled(true);
  // The container must exist by now, so initRenderer has to have run within Layout::init. Its own
  // touch handling is off, leaving presses on empty content to this view.
  _innerContainer->setTouchEnabled(false);
  return true;
}

void ScrollView::initRenderer() {
  Layout::initRenderer();
  _innerContainer = Layout::create();
  _innerContainer->setColor(Color3B(255, 255, 255));
  _innerContainer->setOpacity(255);
  _innerContainer->setCascadeColorEnabled(true);
  _innerContainer->setCascadeOpacityEnabled(true);
  // This has to be a protected child: addChild here forwards to _innerContainer, so it would try
  // to add the container to itself.
  addProtectedChild(_innerContainer, 1, 1);
}

std::string ScrollView::getDescription() const {
  return "ScrollView";
}

void ScrollView::onEnter() {
  Layout::onEnter();
  // Inertia, bounces and the timing of a drag all advance in update, so without this call the
  // content would move only under the finger or by a jump.
  scheduleUpdate();
}

void ScrollView::update(float dt) {
  // The auto-scroll goes first because it may end by starting a bounce, which then takes its first
  // step in the same frame.
  if (_autoScroll) autoScrollChildren(dt);
  if (_bouncing) bounceChildren(dt);
  // Measures how long the finger has been down; endRecordSlidAction divides the drag's distance by
  // it.
  if (_bePressed) _slidTime += dt;
}

// ---------------------------------------------------------------------------
// Children: the inner container's
// ---------------------------------------------------------------------------

void ScrollView::addChild(Node* child) {
  // The child keeps the order and tag it already has; the overloads below hand it to the inner
  // container, so its parent is that container and not this view.
  addChild(child, child->getLocalZOrder(), child->getTag());
}

void ScrollView::addChild(Node* child, int localZOrder) {
  addChild(child, localZOrder, child->getTag());
}

void ScrollView::addChild(Node* child, int localZOrder, int tag) {
  _innerContainer->addChild(child, localZOrder, tag);
}

void ScrollView::addChild(Node* child, int localZOrder, const std::string& name) {
  _innerContainer->addChild(child, localZOrder, name);
}

Node* ScrollView::getChildByTag(int tag) const {
  return _innerContainer->getChildByTag(tag);
}

Node* ScrollView::getChildByName(const std::string& name) const {
  return _innerContainer->getChildByName(name);
}

// Returns the container's live list, so changes to it change the content. The container itself is
// not in it.
Vector<Node*>& ScrollView::getChildren() {
  return _innerContainer->getChildren();
}

const Vector<Node*>& ScrollView::getChildren() const {
  return _innerContainer->getChildren();
}

ssize_t ScrollView::getChildrenCount() const {
  return _innerContainer->getChildrenCount();
}

void ScrollView::removeChild(Node* child, bool cleanup) {
  _innerContainer->removeChild(child, cleanup);
}

void ScrollView::removeAllChildren() {
  removeAllChildrenWithCleanup(true);
}

void ScrollView::removeAllChildrenWithCleanup(bool cleanup) {
  _innerContainer->removeAllChildrenWithCleanup(cleanup);
}

void ScrollView::setLayoutType(Type type) {
  _innerContainer->setLayoutType(type);
}

Layout::Type ScrollView::getLayoutType() const {
  return _innerContainer->getLayoutType();
}

void ScrollView::doLayout() {
  // The container lays out the user's children by its own type.
  _doLayoutDirty = false;
}

Widget* ScrollView::findNextFocusedWidget(FocusDirection direction, Widget* current) {
  // For the two linear layouts the container does the search, as it is the parent of the user's
  // widgets. For other types the call goes to Widget's version and passes over Layout's own.
  const Type type = getLayoutType();
  if (type == Type::VERTICAL || type == Type::HORIZONTAL) {
    return _innerContainer->findNextFocusedWidget(direction, current);
  }
  return Widget::findNextFocusedWidget(direction, current);
}

// ---------------------------------------------------------------------------
// Size
// ---------------------------------------------------------------------------

void ScrollView::onSizeChanged() {
  Layout::onSizeChanged();
  const float width = _contentSize.width;
  const float height = _contentSize.height;
  _topBoundary = height;
  _rightBoundary = width;
  // With bouncing on, an edge of the content may be dragged a third of the way into the view. At a
  // height of 300 the content's top can come down to 200 and its bottom can rise to 100.
  _bounceTopBoundary = height - height / 3.0f;
  _bounceBottomBoundary = height / 3.0f;
  _bounceLeftBoundary = width / 3.0f;
  _bounceRightBoundary = width - width / 3.0f;
  const Size& inner = _innerContainer->getContentSize();
  // The container is kept at least as large as the view on both axes; the limits and clamps
  // elsewhere count on that.
  _innerContainer->setContentSize(Size(std::max(width, inner.width), std::max(height, inner.height)));
  // Lines up the tops: a view 300 high with a container 900 high gives y = -600. Each size change
  // therefore takes the content back to its upper left.
  _innerContainer->setPosition(Vec2(0.0f, height - _innerContainer->getContentSize().height));
}

void ScrollView::setInnerContainerSize(const Size& size) {
  const float width = _contentSize.width;
  const float height = _contentSize.height;
  // Copied by value, because the next call replaces the container's size and the shift below needs
  // the old one.
  const Size old = _innerContainer->getContentSize();
  _innerContainer->setContentSize(Size(std::max(size.width, width), std::max(size.height, height)));
  const Size& now = _innerContainer->getContentSize();

  // Keep the content's top, and its left where the right edge allows, through the scroll step.
  const bool rightInside = _innerContainer->getRightBoundary() <= width;
  switch (_direction) {
    // Growth extends the container upwards from its position, so it is moved down by the same
    // amount. From 900 to 1000 high the offset is -100 and the top stays where it was.
    case Direction::VERTICAL: scrollChildren(0.0f, old.height - now.height); break;
    case Direction::HORIZONTAL:
      // Moves only if the new right edge lies inside the view or on its edge. With a view 200 wide
      // and a container at x = -300 shrinking from 500 to 400, the right edge falls to 100; the
      // shift of +100 brings it back to 200.
      if (rightInside) scrollChildren(old.width - now.width, 0.0f);
      break;
    case Direction::BOTH: scrollChildren(rightInside ? old.width - now.width : 0.0f, old.height - now.height); break;
    case Direction::NONE: break;
  }

  const Vec2 anchor = _innerContainer->getAnchorPoint();
  // The scroll step may stop at the bounce limits, which lie inside the view, so the clamps from
  // here on close any gap it left. As the container is never smaller than the view, closing one
  // side cannot open the other.
  if (_innerContainer->getLeftBoundary() > 0.0f) {
    _innerContainer->setPosition(Vec2(anchor.x * now.width, _innerContainer->getPosition().y));
  }
  if (_innerContainer->getRightBoundary() < width) {
    _innerContainer->setPosition(Vec2(width - (1.0f - anchor.x) * now.width, _innerContainer->getPosition().y));
  }
  if (_innerContainer->getPosition().y > 0.0f) {
    _innerContainer->setPosition(Vec2(_innerContainer->getPosition().x, anchor.y * now.height));
  }
  if (_innerContainer->getTopBoundary() < height) {
    _innerContainer->setPosition(Vec2(_innerContainer->getPosition().x, height - (1.0f - anchor.y) * now.height));
  }
}

const Size& ScrollView::getInnerContainerSize() const {
  return _innerContainer->getContentSize();
}

float ScrollView::minContainerY() const {
  // The y at which the tops line up: 300 - 900 = -600. It is 0 when the content just fills the
  // view.
  return _contentSize.height - _innerContainer->getContentSize().height;
}

float ScrollView::containerOverhangX() const {
  // How far the content can travel sideways: 500 - 200 = 300, so x runs from 0 at the left end to
  // -300 at the right end.
  return _innerContainer->getContentSize().width - _contentSize.width;
}

// ---------------------------------------------------------------------------
// Scroll steps
// ---------------------------------------------------------------------------

void ScrollView::moveChildren(float offsetX, float offsetY) {
  // Applies the offset without any limit; callers have to cut it first.
  _moveChildPoint = _innerContainer->getPosition() + Vec2(offsetX, offsetY);
  _innerContainer->setPosition(_moveChildPoint);
}

bool ScrollView::scrollChildren(float offsetX, float offsetY) {
  // Sent before the limits are checked and before anything moves, so a listener still sees the old
  // position. It is sent for a zero offset too. The result is true when the whole offset was
  // applied and false when a limit cut it, which ends an auto-scroll.
  scrollingEvent();
  switch (_direction) {
    case Direction::VERTICAL: return scrollChildrenVertical(offsetX, offsetY);
    case Direction::HORIZONTAL: return scrollChildrenHorizontal(offsetX, offsetY);
    case Direction::BOTH: return scrollChildrenBoth(offsetX, offsetY);
    case Direction::NONE: break;
  }
  return true;
}

bool ScrollView::scrollChildrenVertical(float, float offsetY) {
  // Without bouncing the content's edges stop at the view's edges; with it they may go on to the
  // inner limits set in onSizeChanged.
  const float lower = _bounceEnabled ? _bounceBottomBoundary : _bottomBoundary;
  const float upper = _bounceEnabled ? _bounceTopBoundary : _topBoundary;
  bool whole = true;
  const float bottom = _innerContainer->getBottomBoundary();
  const float top = _innerContainer->getTopBoundary();
  float y = offsetY;
  // Example with bouncing and a view height of 300: the limit is 100, so with the bottom at 90 an
  // offset of 20 is cut to 10. Landing exactly on the limit also counts as reaching it.
  if (bottom + y >= lower) {
    y = lower - bottom;
    scrollToBottomEvent();
    whole = false;
  }
  // Tests the offset as already cut above, so if both limits apply the top one has the last word.
  if (top + y <= upper) {
    y = upper - top;
    scrollToTopEvent();
    whole = false;
  }
  moveChildren(0.0f, y);
  return whole;
}

bool ScrollView::scrollChildrenHorizontal(float offsetX, float) {
  const float left = _bounceEnabled ? _bounceLeftBoundary : _leftBoundary;
  const float right = _bounceEnabled ? _bounceRightBoundary : _rightBoundary;
  bool whole = true;
  const float containerLeft = _innerContainer->getLeftBoundary();
  const float containerRight = _innerContainer->getRightBoundary();
  float x = offsetX;
  // Moving left brings the content's right edge into the view, so that is the side checked first;
  // the left limit is applied afterwards and wins if both hold.
  if (containerRight + x <= right) {
    x = right - containerRight;
    scrollToRightEvent();
    whole = false;
  }
  if (containerLeft + x >= left) {
    x = left - containerLeft;
    scrollToLeftEvent();
    whole = false;
  }
  moveChildren(x, 0.0f);
  return whole;
}

bool ScrollView::scrollChildrenBoth(float offsetX, float offsetY) {
  const float left = _bounceEnabled ? _bounceLeftBoundary : _leftBoundary;
  const float right = _bounceEnabled ? _bounceRightBoundary : _rightBoundary;
  const float lower = _bounceEnabled ? _bounceBottomBoundary : _bottomBoundary;
  const float upper = _bounceEnabled ? _bounceTopBoundary : _topBoundary;
  bool whole = true;
  float x = offsetX;
  float y = offsetY;
  // Each axis is tested only against the edge it is moving towards. An axis with no offset sends
  // no event and cannot turn the result false, so content resting at its left limit still scrolls
  // vertically.
  if (x > 0.0f && _innerContainer->getLeftBoundary() + x >= left) {
    x = left - _innerContainer->getLeftBoundary();
    scrollToLeftEvent();
    whole = false;
  } else if (x < 0.0f && _innerContainer->getRightBoundary() + x <= right) {
    x = right - _innerContainer->getRightBoundary();
    scrollToRightEvent();
    whole = false;
  }
  if (y > 0.0f && _innerContainer->getBottomBoundary() + y >= lower) {
    y = lower - _innerContainer->getBottomBoundary();
    scrollToBottomEvent();
    whole = false;
  } else if (y < 0.0f && _innerContainer->getTopBoundary() + y <= upper) {
    y = upper - _innerContainer->getTopBoundary();
    scrollToTopEvent();
    whole = false;
  }
  moveChildren(x, y);
  return whole;
}

// ---------------------------------------------------------------------------
// Events
// ---------------------------------------------------------------------------

void ScrollView::sendScrollEvent(EventType type) {
  // The same event goes out up to three ways, in this order: to the listener's member function, if
  // both parts are set, then to the typed callback, then to the one taking a plain number.
  const int number = static_cast<int>(type);
  if (_scrollViewEventListener != nullptr && _scrollViewEventSelector != nullptr) {
    (_scrollViewEventListener->*_scrollViewEventSelector)(this, number);
  }
  sendTo(_eventCallback, this, type);
  sendTo(_ccEventCallback, this, number);
}

// ---------------------------------------------------------------------------
// Touches
// ---------------------------------------------------------------------------

bool ScrollView::onTouchBegan(Touch* touch, Event* event) {
  const bool claimed = Layout::onTouchBegan(touch, event);
  // _isInterceptTouch means a child's touch is already coming in through interceptTouchEvent;
  // handling it here as well would apply it twice. A touch that missed the view starts no press.
  if (!_isInterceptTouch && _hitted) handlePressLogic(touch);
  return claimed;
}

void ScrollView::onTouchMoved(Touch* touch, Event* event) {
  Layout::onTouchMoved(touch, event);
  if (!_isInterceptTouch) handleMoveLogic(touch);
}

void ScrollView::onTouchEnded(Touch* touch, Event* event) {
  Layout::onTouchEnded(touch, event);
  if (!_isInterceptTouch) handleReleaseLogic(touch);
  _isInterceptTouch = false;
}

void ScrollView::onTouchCancelled(Touch* touch, Event* event) {
  Layout::onTouchCancelled(touch, event);
  if (!_isInterceptTouch) handleReleaseLogic(touch);
  _isInterceptTouch = false;
}

void ScrollView::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) {
  const Vec2 location = touch->getLocation();
  switch (event) {
    case TouchEventType::BEGAN:
      _isInterceptTouch = true;
      // endRecordSlidAction measures the drag from this point, so it must be set for touches that
      // began on a child as well.
      _touchBeganPosition = location;
      handlePressLogic(touch);
      break;
    case TouchEventType::MOVED: {
      // Measured from where the touch began, not from the last move, so a finger that comes back
      // within the distance stops moving the content again.
      const float distance = (sender->getTouchBeganPosition() - location).length();
      _touchMovePosition = location;
      // The child keeps the touch, and the content stays, until it has travelled further.
      if (distance > _childFocusCancelOffset) {
        sender->setHighlighted(false);
        // Applies just the movement since the previous touch event, so the content does not jump
        // by the distance already travelled.
        handleMoveLogic(touch);
      }
      break;
    }
    case TouchEventType::ENDED:
    case TouchEventType::CANCELED:
      // Must be stored before the release is handled, since the inertia is worked out from it.
      _touchEndPosition = location;
      handleReleaseLogic(touch);
      // If the sender does not swallow the touch, the flag stays up so that this view's own end or
      // cancel handler skips a second release, then clears it.
      if (sender->isSwallowTouches()) _isInterceptTouch = false;
      break;
  }
}

void ScrollView::handlePressLogic(Touch*) {
  // A new press catches content that is still moving, and the drag timer starts again from zero.
  if (_autoScroll) stopAutoScrollChildren();
  if (_bouncing) stopBounceChildren();
  _slidTime = 0.0f;
  _bePressed = true;
}

void ScrollView::handleMoveLogic(Touch* touch) {
  // Both points are converted, so the difference is in the view's own units: in a view drawn at
  // scale 2, a finger movement of 10 points scrolls by 5.
  const Vec2 now = convertToNodeSpace(touch->getLocation());
  const Vec2 previous = convertToNodeSpace(touch->getPreviousLocation());
  const Vec2 delta = now - previous;
  switch (_direction) {
    case Direction::VERTICAL: scrollChildren(0.0f, delta.y); break;
    case Direction::HORIZONTAL: scrollChildren(delta.x, 0.0f); break;
    case Direction::BOTH: scrollChildren(delta.x, delta.y); break;
    case Direction::NONE: break;
  }
}

void ScrollView::handleReleaseLogic(Touch*) {
  // Starts a bounce if the content was left past an edge, otherwise inertia if the drag allows it.
  endRecordSlidAction();
  _bePressed = false;
}

// ---------------------------------------------------------------------------
// Destinations
// ---------------------------------------------------------------------------

void ScrollView::scrollToBottom(float time, bool attenuated) {
  // At y = 0 the container's bottom lies on the view's bottom. The other axis keeps its current
  // position.
  startAutoScrollChildrenWithDestination(Vec2(_innerContainer->getPosition().x, 0.0f), time, attenuated);
}

void ScrollView::scrollToTop(float time, bool attenuated) {
  startAutoScrollChildrenWithDestination(Vec2(_innerContainer->getPosition().x, minContainerY()), time, attenuated);
}

void ScrollView::scrollToLeft(float time, bool attenuated) {
  startAutoScrollChildrenWithDestination(Vec2(0.0f, _innerContainer->getPosition().y), time, attenuated);
}

void ScrollView::scrollToRight(float time, bool attenuated) {
  startAutoScrollChildrenWithDestination(Vec2(-containerOverhangX(), _innerContainer->getPosition().y), time,
                                         attenuated);
}

void ScrollView::scrollToTopLeft(float time, bool attenuated) {
  // The corner destinations change both axes, so they do nothing unless the view scrolls both
  // ways.
  if (_direction != Direction::BOTH) return;
  startAutoScrollChildrenWithDestination(Vec2(0.0f, minContainerY()), time, attenuated);
}

void ScrollView::scrollToTopRight(float time, bool attenuated) {
  if (_direction != Direction::BOTH) return;
  startAutoScrollChildrenWithDestination(Vec2(-containerOverhangX(), minContainerY()), time, attenuated);
}

void ScrollView::scrollToBottomLeft(float time, bool attenuated) {
  if (_direction != Direction::BOTH) return;
  startAutoScrollChildrenWithDestination(Vec2::ZERO, time, attenuated);
}

void ScrollView::scrollToBottomRight(float time, bool attenuated) {
  if (_direction != Direction::BOTH) return;
  startAutoScrollChildrenWithDestination(Vec2(-containerOverhangX(), 0.0f), time, attenuated);
}

void ScrollView::scrollToPercentVertical(float percent, float time, bool attenuated) {
  const float m = minContainerY();
  // 0 percent is the top and 100 the bottom. With m = -600, 25 percent gives -600 + 25 * 600 / 100
  // = -450.
  startAutoScrollChildrenWithDestination(Vec2(_innerContainer->getPosition().x, m + percent * -m / 100.0f), time,
                                         attenuated);
}

void ScrollView::scrollToPercentHorizontal(float percent, float time, bool attenuated) {
  // 0 percent is the left end and 100 the right. With an overhang of 300, 50 percent gives x =
  // -150.
  startAutoScrollChildrenWithDestination(
      Vec2(-(percent * containerOverhangX() / 100.0f), _innerContainer->getPosition().y), time, attenuated);
}

void ScrollView::scrollToPercentBothDirection(const Vec2& percent, float time, bool attenuated) {
  if (_direction != Direction::BOTH) return;
  const float m = minContainerY();
  startAutoScrollChildrenWithDestination(
      Vec2(-(containerOverhangX() * percent.x / 100.0f), m - m * percent.y / 100.0f), time, attenuated);
}

void ScrollView::jumpToBottom() {
  jumpToDestination(Vec2(_innerContainer->getPosition().x, 0.0f));
}

void ScrollView::jumpToTop() {
  jumpToDestination(Vec2(_innerContainer->getPosition().x, minContainerY()));
}

void ScrollView::jumpToLeft() {
  jumpToDestination(Vec2(0.0f, _innerContainer->getPosition().y));
}

void ScrollView::jumpToRight() {
  jumpToDestination(Vec2(-containerOverhangX(), _innerContainer->getPosition().y));
}

void ScrollView::jumpToTopLeft() {
  if (_direction == Direction::BOTH) jumpToDestination(Vec2(0.0f, minContainerY()));
}

void ScrollView::jumpToTopRight() {
  if (_direction == Direction::BOTH) jumpToDestination(Vec2(-containerOverhangX(), minContainerY()));
}

void ScrollView::jumpToBottomLeft() {
  if (_direction == Direction::BOTH) jumpToDestination(Vec2::ZERO);
}

void ScrollView::jumpToBottomRight() {
  if (_direction == Direction::BOTH) jumpToDestination(Vec2(-containerOverhangX(), 0.0f));
}

void ScrollView::jumpToPercentVertical(float percent) {
  const float m = minContainerY();
  jumpToDestination(Vec2(_innerContainer->getPosition().x, m + percent * -m / 100.0f));
}

void ScrollView::jumpToPercentHorizontal(float percent) {
  jumpToDestination(Vec2(-(percent * containerOverhangX() / 100.0f), _innerContainer->getPosition().y));
}

void ScrollView::jumpToPercentBothDirection(const Vec2& percent) {
  if (_direction != Direction::BOTH) return;
  const float m = minContainerY();
  jumpToDestination(Vec2(-(containerOverhangX() * percent.x / 100.0f), m - m * percent.y / 100.0f));
}

void ScrollView::jumpToDestination(const Vec2& destination) {
  float x = destination.x;
  float y = destination.y;
  const bool vertical = _direction == Direction::VERTICAL || _direction == Direction::BOTH;
  const bool horizontal = _direction == Direction::HORIZONTAL || _direction == Direction::BOTH;
  // On an axis the view scrolls, a destination beyond the far end is pulled back to it: y = -700
  // with a minimum of -600 becomes -600. The position is set directly, so a jump sends no scroll
  // events.
  if (vertical && destination.y <= 0.0f) y = std::max(destination.y, minContainerY());
  if (horizontal && destination.x <= 0.0f) x = std::max(destination.x, -containerOverhangX());
  _innerContainer->setPosition(Vec2(x, y));
}

// ---------------------------------------------------------------------------
// Motion: inertia, auto-scrolls and bounces
// ---------------------------------------------------------------------------

void ScrollView::endRecordSlidAction() {
  // The bounce check comes first, so content past an edge returns at once and gets no inertia. The
  // time check also keeps the division below away from zero.
  if (checkNeedBounce() || !_inertiaScrollEnabled || _slidTime <= kMinimumSlideTime) return;
  const Vec2 began = convertToNodeSpace(_touchBeganPosition);
  const Vec2 ended = convertToNodeSpace(_touchEndPosition);
  float distance = 0.0f;
  Vec2 direction;
  switch (_direction) {
    case Direction::VERTICAL:
      distance = ended.y - began.y;
      direction = distance < 0.0f ? SCROLLDIR_DOWN : SCROLLDIR_UP;
      break;
    case Direction::HORIZONTAL:
      distance = ended.x - began.x;
      direction = distance < 0.0f ? SCROLLDIR_LEFT : SCROLLDIR_RIGHT;
      break;
    case Direction::BOTH: {
      const Vec2 travel = ended - began;
      distance = travel.length();
      direction = travel.getNormalized();
      break;
    }
    case Direction::NONE: break;
  }
  // The average speed of the whole drag.
  const double speed = std::min(std::fabs(static_cast<double>(distance)) / _slidTime, kMaximumInertiaSpeed);
  // Example: 150 points in 0.3 s start at 500 points per second, and at -1000 the motion lasts
  // about 0.5 s and covers about 125 points.
  _autoScrollAddUpTime = 0.0f;
  _autoScrollDir = direction;
  _isAutoScrollSpeedAttenuated = true;
  _autoScrollOriginalSpeed = static_cast<float>(speed);
  _autoScroll = true;
  _autoScrollAcceleration = kInertiaAcceleration;
  _slidTime = 0.0f;
}

void ScrollView::startAutoScrollChildrenWithDestination(const Vec2& destination, float time, bool attenuated) {
  // The speed divides by the time: no time left means being there now.
  if (!(time > 0.0f) || !std::isfinite(time)) {
    // The negated comparison above also catches a time that is not a number.
    jumpToDestination(destination);
    return;
  }
  _needCheckAutoScrollDestination = false;
  _autoScrollDestination = destination;
  const Vec2 travel = destination - _innerContainer->getPosition();
  const float length = travel.length();
  float speed = 0.0f;
  float acceleration = kInertiaAcceleration;
  if (attenuated) {
    // Chosen so that the speed reaches zero just as the distance is used up. For 300 points in 2 s
    // the start speed is 300 and the acceleration -150, and the average of 150 over 2 s gives 300.
    // Without attenuation the speed is a steady 150.
    speed = 2.0f * length / time;
    acceleration = -(2.0f * length) / (time * time);
  } else {
    _needCheckAutoScrollDestination = true;
    speed = length / time;
  }
  _autoScrollAddUpTime = 0.0f;
  _autoScrollDir = travel.getNormalized();
  _isAutoScrollSpeedAttenuated = attenuated;
  _autoScrollOriginalSpeed = speed;
  _autoScroll = true;
  _autoScrollAcceleration = acceleration;
}

void ScrollView::stopAutoScrollChildren() {
  _autoScroll = false;
  _autoScrollOriginalSpeed = 0.0f;
  _autoScrollAddUpTime = 0.0f;
}

void ScrollView::autoScrollChildren(float dt) {
  const float before = _autoScrollAddUpTime;
  _autoScrollAddUpTime = before + dt;
  if (_isAutoScrollSpeedAttenuated) {
    // Ends the run in the frame whose final speed would be zero or less, before moving, so the
    // step below cannot run backwards.
    if (_autoScrollOriginalSpeed + _autoScrollAcceleration * (before + dt) <= 0.0f) {
      stopAutoScrollChildren();
      checkNeedBounce();
      return;
    }
    // The distance of a uniformly decelerated motion over this frame.
    const float step = (_autoScrollOriginalSpeed + _autoScrollAcceleration * (2.0f * before + dt) * 0.5f) * dt;
    // With a speed of 300, an acceleration of -150 and a first frame of 0.1 s, the step is (300 -
    // 7.5) * 0.1 = 29.25 points. A false result means a limit was met; with bouncing on, that
    // limit lies past the edge, so the check that follows starts the way back.
    if (!scrollChildren(step * _autoScrollDir.x, step * _autoScrollDir.y)) {
      stopAutoScrollChildren();
      checkNeedBounce();
    }
    return;
  }
  float offsetX = _autoScrollDir.x * dt * _autoScrollOriginalSpeed;
  float offsetY = _autoScrollDir.y * dt * _autoScrollOriginalSpeed;
  // May shorten the offsets in place. The scroll step still runs afterwards, so the last,
  // shortened offset is applied before the run stops.
  const bool notDone = checkCustomScrollDestination(&offsetX, &offsetY);
  const bool moved = scrollChildren(offsetX, offsetY);
  if (!notDone || !moved) {
    stopAutoScrollChildren();
    checkNeedBounce();
  }
}

bool ScrollView::checkCustomScrollDestination(float* offsetX, float* offsetY) {
  // The container's left and bottom edges are compared with the destination. With the bottom at
  // -110, a destination of -100 and an offset of 15, the offset is cut to 10 and the result is
  // false, meaning arrived.
  const float bottom = _innerContainer->getBottomBoundary();
  const float left = _innerContainer->getLeftBoundary();
  const Vec2& destination = _autoScrollDestination;
  switch (_direction) {
    case Direction::VERTICAL:
      if ((_autoScrollDir.y > 0.0f && bottom + *offsetY >= destination.y) ||
          (_autoScrollDir.y <= 0.0f && bottom + *offsetY <= destination.y)) {
        *offsetY = destination.y - bottom;
        return false;
      }
      return true;
    case Direction::HORIZONTAL:
      if ((_autoScrollDir.x > 0.0f && left + *offsetX >= destination.x) ||
          (_autoScrollDir.x <= 0.0f && left + *offsetX <= destination.x)) {
        *offsetX = destination.x - left;
        return false;
      }
      return true;
    case Direction::BOTH: {
      bool ahead = true;
      // An axis without offset is skipped, so a straight vertical scroll is not ended by an x that
      // is already in place. On a slanting path, the first axis to arrive ends the run.
      if ((*offsetX > 0.0f && left + *offsetX >= destination.x) ||
          (*offsetX < 0.0f && left + *offsetX <= destination.x)) {
        *offsetX = destination.x - left;
        ahead = false;
      }
      if ((*offsetY > 0.0f && bottom + *offsetY >= destination.y) ||
          (*offsetY < 0.0f && bottom + *offsetY <= destination.y)) {
        *offsetY = destination.y - bottom;
        ahead = false;
      }
      return ahead;
    }
    case Direction::NONE: break;
  }
  return true;
}

void ScrollView::checkBounceBoundary() {
  // The comparisons are strict: an edge lying exactly on its boundary needs no bounce. Each edge
  // found inside the view also sends its scroll event.
  _bottomBounceNeeded = _innerContainer->getBottomBoundary() > _bottomBoundary;
  if (_bottomBounceNeeded) scrollToBottomEvent();
  _topBounceNeeded = _innerContainer->getTopBoundary() < _topBoundary;
  if (_topBounceNeeded) scrollToTopEvent();
  _rightBounceNeeded = _innerContainer->getRightBoundary() < _rightBoundary;
  if (_rightBounceNeeded) scrollToRightEvent();
  _leftBounceNeeded = _innerContainer->getLeftBoundary() > _leftBoundary;
  if (_leftBounceNeeded) scrollToLeftEvent();
}

bool ScrollView::checkNeedBounce() {
  if (!_bounceEnabled) return false;
  checkBounceBoundary();
  if (!_topBounceNeeded && !_bottomBounceNeeded && !_leftBounceNeeded && !_rightBounceNeeded) return false;
  const float width = _contentSize.width;
  const float height = _contentSize.height;
  const float left = _innerContainer->getLeftBoundary();
  const float right = _innerContainer->getRightBoundary();
  const float top = _innerContainer->getTopBoundary();
  const float bottom = _innerContainer->getBottomBoundary();
  Vec2 back;
  // Corners are tested before single edges, so content that is off on two sides goes back in one
  // slanting line. With the left edge at 30 and the bottom at 40, back is (-30, -40).
  if (_topBounceNeeded && _leftBounceNeeded) {
    back = Vec2(0.0f, height) - Vec2(left, top);
  } else if (_topBounceNeeded && _rightBounceNeeded) {
    back = Vec2(width, height) - Vec2(right, top);
  } else if (_bottomBounceNeeded && _leftBounceNeeded) {
    back = Vec2::ZERO - Vec2(left, bottom);
  } else if (_bottomBounceNeeded && _rightBounceNeeded) {
    back = Vec2(width, 0.0f) - Vec2(right, bottom);
  } else if (_topBounceNeeded) {
    back = Vec2(0.0f, height - top);
  } else if (_bottomBounceNeeded) {
    back = Vec2(0.0f, -bottom);
  } else if (_leftBounceNeeded) {
    back = Vec2(-left, 0.0f);
  } else {
    // Only the right edge can be left here, as the case with no flag set has already returned.
    back = Vec2(width - right, 0.0f);
  }
  // For a way back of 50 points the speed is 50 / 0.2 = 250 points per second.
  _bounceOriginalSpeed = back.length() / kBounceTime;
  _bounceDir = back.getNormalized();
  _bouncing = true;
  return true;
}

void ScrollView::stopBounceChildren() {
  _bouncing = false;
  _bounceOriginalSpeed = 0.0f;
  _leftBounceNeeded = false;
  _rightBounceNeeded = false;
  _topBounceNeeded = false;
  _bottomBounceNeeded = false;
}

void ScrollView::bounceChildren(float dt) {
  // Stopping also sets the speed to zero, so the step below then has no offset.
  if (_bounceOriginalSpeed <= 0.0f) stopBounceChildren();
  if (!bounceScrollChildren(_bounceDir.x * dt * _bounceOriginalSpeed, _bounceDir.y * dt * _bounceOriginalSpeed)) {
    stopBounceChildren();
  }
}

bool ScrollView::bounceScrollChildren(float offsetX, float offsetY) {
  bool whole = true;
  float x = offsetX;
  float y = offsetY;
  // The sides are the reverse of those in a scroll step: here a move to the right brings the right
  // edge back out to the view's edge. The offset is cut so the content does not overshoot: with
  // the edge at 180 of 200, an offset of 25 becomes 20.
  if (x > 0.0f && _innerContainer->getRightBoundary() + x >= _rightBoundary) {
    x = _rightBoundary - _innerContainer->getRightBoundary();
    bounceRightEvent();
    whole = false;
  } else if (x < 0.0f && _innerContainer->getLeftBoundary() + x <= _leftBoundary) {
    x = _leftBoundary - _innerContainer->getLeftBoundary();
    bounceLeftEvent();
    whole = false;
  }
  if (y > 0.0f && _innerContainer->getTopBoundary() + y >= _topBoundary) {
    y = _topBoundary - _innerContainer->getTopBoundary();
    bounceTopEvent();
    whole = false;
  } else if (y < 0.0f && _innerContainer->getBottomBoundary() + y <= _bottomBoundary) {
    y = _bottomBoundary - _innerContainer->getBottomBoundary();
    bounceBottomEvent();
    whole = false;
  }
  moveChildren(x, y);
  return whole;
}

// ---------------------------------------------------------------------------
// Cloning
// ---------------------------------------------------------------------------

Widget* ScrollView::createCloneInstance() {
  return ScrollView::create();
}

void ScrollView::copyClonedWidgetChildren(Widget* model) {
  Layout::copyClonedWidgetChildren(model);
}

void ScrollView::copySpecialProperties(Widget* widget) {
  auto* model = dynamic_cast<ScrollView*>(widget);
  // A model of another type leaves this view as it is; not even the Layout properties are copied.
  if (model == nullptr) return;
  Layout::copySpecialProperties(widget);
  // Sizes below this view's own are raised to it, and the content is shifted by the direction this
  // view has now, before the model's is set.
  setInnerContainerSize(model->getInnerContainerSize());
  setDirection(model->_direction);
  setBounceEnabled(model->_bounceEnabled);
  setInertiaScrollEnabled(model->_inertiaScrollEnabled);
  // The copy reports to the same listener and callbacks as its model.
  _scrollViewEventListener = model->_scrollViewEventListener;
  _scrollViewEventSelector = model->_scrollViewEventSelector;
  _eventCallback = model->_eventCallback;
  _ccEventCallback = model->_ccEventCallback;
}

void ScrollView::appendLinkedNodes(std::vector<const Node*>& nodes) const {
  Layout::appendLinkedNodes(nodes);
  // The container is held by this class and is not among the nodes that getChildren returns, so it
  // is added to those Layout reports.
  appendLinks(nodes, {_innerContainer});
}

}  // namespace gx::ui
