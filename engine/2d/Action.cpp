/*
 * Supplies the defaults of the action root and the two actions built directly on it. Speed keeps
 * no clock of its own: starting, stepping, stopping and completion go to its inner action, with
 * only the delta time scaled on the way. Follow works out the limits of its target's position
 * once, at initialisation, and each step then places the target from the followed node's current
 * position and those limits. A step of Follow does nothing until startWithTarget has bound a
 * target.
 */
#include "2d/Action.h"

#include <algorithm>
#include <new>

#include "2d/ActionInterval.h"
#include "2d/Node.h"
#include "base/Console.h"
#include "base/Director.h"
#include "base/StringUtils.h"

namespace gx {

bool checkInnerAction(const Action* action, const char* where) {
  if (action != nullptr) return true;
  gx::log("%s: an inner action is required", where);
  return false;
}

// ---------------------------------------------------------------------------
// Action
// ---------------------------------------------------------------------------

std::string Action::description() const {
  return StringUtils::format("<Action | Tag = %d", _tag);
}

Action* Action::clone() const {
  return nullptr;
}

Action* Action::reverse() const {
  return nullptr;
}

// Done at once by default, so an action that takes time has to override this.
bool Action::isDone() const {
  return true;
}

void Action::startWithTarget(Node* target) {
  _originalTarget = target;
  _target = target;
}

void Action::stop() {
  _target = nullptr;
}

void Action::step(float) {}

void Action::update(float) {}

// ---------------------------------------------------------------------------
// Speed
// ---------------------------------------------------------------------------

Speed* Speed::create(ActionInterval* action, float speed) {
  if (!checkInnerAction(action, "Speed::create")) return nullptr;
  return gx::create<Speed>([&](Speed* self) { return self->initWithAction(action, speed); });
}

Speed::~Speed() = default;

bool Speed::initWithAction(ActionInterval* action, float speed) {
  _innerAction = action;
  _speed = speed;
  return true;
}

void Speed::setInnerAction(ActionInterval* action) {
  // Only swaps the reference; binding the new inner action to a node is left to the next
  // startWithTarget.
  if (action == _innerAction) return;
  if (!checkInnerAction(action, "Speed::setInnerAction")) return;
  _innerAction = action;
}

Speed* Speed::clone() const {
  // Clones the inner action as well, so the copy does not share this one's progress.
  return Speed::create(_innerAction->clone(), _speed);
}

Speed* Speed::reverse() const {
  // An inner action without a reverse gives null here, which create logs and answers with null.
  return Speed::create(_innerAction->reverse(), _speed);
}

void Speed::startWithTarget(Node* target) {
  Action::startWithTarget(target);
  _innerAction->startWithTarget(target);
}

void Speed::stop() {
  _innerAction->stop();
  Action::stop();
}

void Speed::step(float dt) {
  _innerAction->step(dt * _speed);
}

bool Speed::isDone() const {
  return _innerAction->isDone();
}

// ---------------------------------------------------------------------------
// Follow
// ---------------------------------------------------------------------------

Follow* Follow::create(Node* followedNode, const Rect& rect) {
  auto* follow = new (std::nothrow) Follow();
  if (follow == nullptr) return nullptr;
  follow->initWithTarget(followedNode, rect);
  follow->autorelease();
  return follow;
}

Follow::~Follow() = default;

bool Follow::initWithTarget(Node* followedNode, const Rect& rect) {
  _followedNode = followedNode;
  _worldRect = rect;
  _boundarySet = !rect.equals(Rect::ZERO);
  _boundaryFullyCovered = false;

  // The window size is read only here, so the limits and the centre keep the size found at this
  // moment.
  const Size winSize = Director::getInstance()->getWinSize();
  _fullScreenSize = Vec2(winSize.width, winSize.height);
  _halfScreenSize = _fullScreenSize * 0.5f;

  if (_boundarySet) {
    // The limits are positions of the target, hence the negated signs. On a 480 × 320 screen a
    // world of 1000 × 800 at the origin gives x from -520 to 0 and y from -480 to 0. A world only
    // 300 wide gives left 180 and right 0, and both become 90, which centres it.
    _leftBoundary = -((rect.origin.x + rect.size.width) - _fullScreenSize.x);
    _rightBoundary = -rect.origin.x;
    _topBoundary = -rect.origin.y;
    _bottomBoundary = -((rect.origin.y + rect.size.height) - _fullScreenSize.y);
    // A rectangle narrower (or lower) than the screen pins that axis at its middle.
    if (_rightBoundary < _leftBoundary) {
      _rightBoundary = _leftBoundary = (_leftBoundary + _rightBoundary) * 0.5f;
    }
    if (_topBoundary < _bottomBoundary) {
      _topBoundary = _bottomBoundary = (_topBoundary + _bottomBoundary) * 0.5f;
    }
    _boundaryFullyCovered = (_topBoundary == _bottomBoundary) && (_leftBoundary == _rightBoundary);
  }
  return true;
}

Follow* Follow::clone() const {
  return Follow::create(_followedNode, _worldRect);
}

Follow* Follow::reverse() const {
  return clone();
}

namespace {

// Orders the limits first, so a caller may pass them either way round.
float clampOrdered(float value, float a, float b) {
  const float lo = std::min(a, b);
  const float hi = std::max(a, b);
  if (value < lo) return lo;
  if (value < hi) return value;
  return hi;
}

}  // namespace

void Follow::step(float) {
  if (_target == nullptr || _followedNode == nullptr) return;
  if (!_boundarySet) {
    // Shifts the target opposite to the followed node: on a 480 × 320 screen, a node at (600, 200)
    // puts the target at (-360, -40).
    _target->setPosition(_halfScreenSize - _followedNode->getPosition());
    return;
  }
  if (_boundaryFullyCovered) return;
  const Vec2 p = _halfScreenSize - _followedNode->getPosition();
  _target->setPosition(clampOrdered(p.x, _leftBoundary, _rightBoundary),
                       clampOrdered(p.y, _bottomBoundary, _topBoundary));
}

bool Follow::isDone() const {
  // Ends once the followed node is no longer running.
  return _followedNode == nullptr || !_followedNode->isRunning();
}

void Follow::stop() {
  _target = nullptr;
  Action::stop();
}

}  // namespace gx
