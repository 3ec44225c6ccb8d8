/*
 * Each setter follows one path: store the new fraction or rule, move or resize the owner if it has
 * a parent, then re-read the owner's geometry to recompute the margins. `refreshLayout` runs the
 * other way, turning the stored fractions, margins and edge rules back into a position and size
 * through one `AxisRule` per axis. The fractions and margins are the state both directions share,
 * so a setter that skipped one would make the next refresh place the owner by stale numbers.
 * Horizontal and vertical are handled independently throughout.
 */
#include "ui/LayoutComponent.h"

#include <algorithm>

#include "2d/Node.h"
#include "ui/Helper.h"

namespace gx::ui {

namespace {

// These back the getters that return a const reference when there is no owner, so they need static
// lifetime; a local value would dangle.
const Vec2 kNoPosition;
const Size kNoSize;

}  // namespace

LayoutComponent::LayoutComponent() {
  // `bindLayoutComponent` looks the component up by this name, so it is set at construction,
  // before any node can hold the component.
  _name = kComponentName;
}

LayoutComponent* LayoutComponent::create() {
  return gx::create<LayoutComponent>([](LayoutComponent* made) { return made->init(); });
}

LayoutComponent* LayoutComponent::bindLayoutComponent(Node* node) {
  if (node == nullptr) return nullptr;
  if (auto* existing = dynamic_cast<LayoutComponent*>(node->getComponent(kComponentName))) return existing;
  LayoutComponent* component = create();
  if (component != nullptr) node->addComponent(component);
  return component;
}

bool LayoutComponent::init() {
  return Component::init();
}

// Null means either no owner or no parent. Callers rely on this: once the result is non-null they
// use `_owner` without checking it again.
Node* LayoutComponent::getOwnerParent() const {
  return _owner != nullptr ? _owner->getParent() : nullptr;
}

// ---------------------------------------------------------------------------
// Margins and percentages kept in step
// ---------------------------------------------------------------------------

void LayoutComponent::refreshHorizontalMargin() {
  Node* parent = getOwnerParent();
  if (parent == nullptr) return;
  const float x = _owner->getPosition().x;
  const float width = _owner->getContentSize().width;
  const float anchorX = _owner->getAnchorPoint().x;
  // The anchor splits the width into a part left of x and a part right of it. With x 50, width 40,
  // anchor 0.5 and a parent 200 wide, the left margin is 50 - 20 = 30 and the right margin is 200
  // - (50 + 20) = 130.
  _leftMargin = x - width * anchorX;
  _rightMargin = parent->getContentSize().width - (x + width * (1.0f - anchorX));
}

void LayoutComponent::refreshVerticalMargin() {
  Node* parent = getOwnerParent();
  if (parent == nullptr) return;
  const float y = _owner->getPosition().y;
  const float height = _owner->getContentSize().height;
  const float anchorY = _owner->getAnchorPoint().y;
  _bottomMargin = y - height * anchorY;
  // Y grows upwards, so the top margin is what remains of the parent's height above the box, and
  // the bottom margin is simply the box's low edge.
  _topMargin = parent->getContentSize().height - (y + height * (1.0f - anchorY));
}

void LayoutComponent::refreshPositionPercentX(Node* parent) {
  const float parentWidth = parent->getContentSize().width;
  if (parentWidth != 0.0f) {
    _positionPercentX = _owner->getPosition().x / parentWidth;
    return;
  }
  _positionPercentX = 0.0f;
  // This calls the owner's setter, not this class's `setPosition`, which would recompute both
  // fractions and all margins halfway through the caller's update.
  if (_usingPositionPercentX) _owner->setPosition(Vec2(0.0f, _owner->getPosition().y));
}

void LayoutComponent::refreshPositionPercentY(Node* parent) {
  const float parentHeight = parent->getContentSize().height;
  if (parentHeight != 0.0f) {
    _positionPercentY = _owner->getPosition().y / parentHeight;
    return;
  }
  _positionPercentY = 0.0f;
  if (_usingPositionPercentY) _owner->setPosition(Vec2(_owner->getPosition().x, 0.0f));
}

// ---------------------------------------------------------------------------
// Position
// ---------------------------------------------------------------------------

void LayoutComponent::setPosition(const Vec2& position) {
  if (_owner == nullptr) return;
  Node* parent = getOwnerParent();
  if (parent == nullptr) {
    _owner->setPosition(position);
    return;
  }
  // A copy, because an axis positioned by percent collapses to 0 under a parent of zero extent,
  // while an axis with the flag off keeps the requested coordinate.
  Vec2 placed = position;
  const Size& parentSize = parent->getContentSize();
  if (parentSize.width != 0.0f) {
    _positionPercentX = position.x / parentSize.width;
  } else {
    _positionPercentX = 0.0f;
    if (_usingPositionPercentX) placed.x = 0.0f;
  }
  if (parentSize.height != 0.0f) {
    _positionPercentY = position.y / parentSize.height;
  } else {
    _positionPercentY = 0.0f;
    if (_usingPositionPercentY) placed.y = 0.0f;
  }
  _owner->setPosition(placed);
  // The margins are read back from the owner, so this has to follow the move.
  refreshHorizontalMargin();
  refreshVerticalMargin();
}

const Vec2& LayoutComponent::getPosition() const {
  return _owner != nullptr ? _owner->getPosition() : kNoPosition;
}

void LayoutComponent::setAnchorPosition(const Vec2& point) {
  if (_owner == nullptr) return;
  // The box stays where it is on screen: the position moves by what the anchor moved it.
  const Rect oldBox = _owner->getBoundingBox();
  _owner->setAnchorPoint(point);
  const Rect newBox = _owner->getBoundingBox();
  // For an unscaled, unrotated owner 40 wide at x 100, changing anchor x from 0 to 0.5 shifts the
  // box's left edge from 100 to 80; adding the difference of 20 gives x 120 and restores the edge.
  // Going through `setPosition` also updates the fractions and margins.
  setPosition(_owner->getPosition() + (oldBox.origin - newBox.origin));
}

const Vec2& LayoutComponent::getAnchorPosition() const {
  return _owner != nullptr ? _owner->getAnchorPoint() : kNoPosition;
}

void LayoutComponent::setPositionPercentX(float percent) {
  // The value is a fraction, not 0 to 100: 0.25 under a parent 400 wide gives x 100. It is stored
  // even without a parent, so a later `refreshLayout` can use it. The owner moves whether or not
  // the percent flag is on.
  _positionPercentX = percent;
  Node* parent = getOwnerParent();
  if (parent == nullptr) return;
  _owner->setPosition(Vec2(parent->getContentSize().width * percent, _owner->getPosition().y));
  refreshHorizontalMargin();
}

void LayoutComponent::setPositionPercentY(float percent) {
  _positionPercentY = percent;
  Node* parent = getOwnerParent();
  if (parent == nullptr) return;
  _owner->setPosition(Vec2(_owner->getPosition().x, parent->getContentSize().height * percent));
  refreshVerticalMargin();
}

void LayoutComponent::setPositionPercentXEnabled(bool enabled) {
  _usingPositionPercentX = enabled;
  // A percent position and an edge exclude each other, since `AxisRule::apply` reads the position
  // flag only when the edge is NONE. Turning the flag off does not bring the earlier edge back.
  if (enabled) _horizontalEdge = HorizontalEdge::NONE;
}

void LayoutComponent::setPositionPercentYEnabled(bool enabled) {
  _usingPositionPercentY = enabled;
  if (enabled) _verticalEdge = VerticalEdge::NONE;
}

void LayoutComponent::setHorizontalEdge(HorizontalEdge edge) {
  _horizontalEdge = edge;
  // Cleared before the refresh below, so that choosing an edge under a parent of zero width leaves
  // the owner's x alone instead of zeroing it.
  if (edge != HorizontalEdge::NONE) _usingPositionPercentX = false;
  Node* parent = getOwnerParent();
  if (parent == nullptr) return;
  // Runs before the margin refresh because it may itself move the owner.
  refreshPositionPercentX(parent);
  refreshHorizontalMargin();
}

void LayoutComponent::setVerticalEdge(VerticalEdge edge) {
  _verticalEdge = edge;
  if (edge != VerticalEdge::NONE) _usingPositionPercentY = false;
  Node* parent = getOwnerParent();
  if (parent == nullptr) return;
  refreshPositionPercentY(parent);
  refreshVerticalMargin();
}

// ---------------------------------------------------------------------------
// Size
// ---------------------------------------------------------------------------

void LayoutComponent::setSize(const Size& size) {
  if (_owner == nullptr) return;
  Node* parent = getOwnerParent();
  if (parent == nullptr) {
    _owner->setContentSize(size);
    return;
  }
  Size sized = size;
  const Size& parentSize = parent->getContentSize();
  if (parentSize.width != 0.0f) {
    _percentWidth = size.width / parentSize.width;
  } else {
    _percentWidth = 0.0f;
    if (_usingPercentWidth) sized.width = 0.0f;
  }
  if (parentSize.height != 0.0f) {
    _percentHeight = size.height / parentSize.height;
  } else {
    _percentHeight = 0.0f;
    if (_usingPercentHeight) sized.height = 0.0f;
  }
  _owner->setContentSize(sized);
  // Resizing moves the box's edges around the anchor, so the margins change although the position,
  // and with it the position fractions, does not.
  refreshHorizontalMargin();
  refreshVerticalMargin();
}

const Size& LayoutComponent::getSize() const {
  return _owner != nullptr ? _owner->getContentSize() : kNoSize;
}

void LayoutComponent::setSizeWidth(float width) {
  if (_owner == nullptr) return;
  Size size = _owner->getContentSize();
  size.width = width;
  if (Node* parent = getOwnerParent()) {
    const float parentWidth = parent->getContentSize().width;
    if (parentWidth != 0.0f) {
      _percentWidth = width / parentWidth;
    } else {
      _percentWidth = 0.0f;
      if (_usingPercentWidth) size.width = 0.0f;
    }
    _owner->setContentSize(size);
    refreshHorizontalMargin();
  } else {
    // Without a parent there is nothing to take a fraction of, so the stored percentage and
    // margins stay as they were.
    _owner->setContentSize(size);
  }
}

float LayoutComponent::getSizeWidth() const {
  return getSize().width;
}

void LayoutComponent::setSizeHeight(float height) {
  if (_owner == nullptr) return;
  Size size = _owner->getContentSize();
  size.height = height;
  if (Node* parent = getOwnerParent()) {
    const float parentHeight = parent->getContentSize().height;
    if (parentHeight != 0.0f) {
      _percentHeight = height / parentHeight;
    } else {
      _percentHeight = 0.0f;
      if (_usingPercentHeight) size.height = 0.0f;
    }
    _owner->setContentSize(size);
    refreshVerticalMargin();
  } else {
    _owner->setContentSize(size);
  }
}

float LayoutComponent::getSizeHeight() const {
  return getSize().height;
}

void LayoutComponent::setPercentWidth(float percent) {
  _percentWidth = percent;
  Node* parent = getOwnerParent();
  if (parent == nullptr) return;
  Size size = _owner->getContentSize();
  size.width = parent->getContentSize().width * percent;
  _owner->setContentSize(size);
  refreshHorizontalMargin();
}

void LayoutComponent::setPercentHeight(float percent) {
  _percentHeight = percent;
  Node* parent = getOwnerParent();
  if (parent == nullptr) return;
  Size size = _owner->getContentSize();
  size.height = parent->getContentSize().height * percent;
  _owner->setContentSize(size);
  refreshVerticalMargin();
}

void LayoutComponent::setPercentWidthEnabled(bool enabled) {
  _usingPercentWidth = enabled;
  // Percent and stretch are rival ways to derive the width, so enabling one switches the other
  // off. Only flags change here; the owner is resized at the next `refreshLayout`.
  if (enabled) _usingStretchWidth = false;
}

void LayoutComponent::setPercentHeightEnabled(bool enabled) {
  _usingPercentHeight = enabled;
  if (enabled) _usingStretchHeight = false;
}

void LayoutComponent::setStretchWidthEnabled(bool enabled) {
  _usingStretchWidth = enabled;
  if (enabled) _usingPercentWidth = false;
}

void LayoutComponent::setStretchHeightEnabled(bool enabled) {
  _usingStretchHeight = enabled;
  if (enabled) _usingPercentHeight = false;
}

void LayoutComponent::setPercentContentSize(const Vec2& percent) {
  setPercentWidth(percent.x);
  setPercentHeight(percent.y);
}

void LayoutComponent::setUsingPercentContentSize(bool enabled) {
  _usingPercentWidth = enabled;
  _usingPercentHeight = enabled;
}

// ---------------------------------------------------------------------------
// Refresh
// ---------------------------------------------------------------------------

namespace {

// One axis of the refresh: the edge rule on (size, position) given the parent's extent, the
// anchor, the near and far margins and the flags of that axis.
struct AxisRule {
  // The numbers must match the values of both `HorizontalEdge` and `VerticalEdge`, which are cast
  // straight to this field.
  int edge;  // 0 none, 1 near (left/bottom), 2 far (right/top), 3 centre
  // `percentOnly` makes edges 1 to 3 leave the axis untouched; with edge 0 it only disables
  // stretching, and the percent flags still apply.
  bool percentOnly, stretch, usingPercentSize, usingPositionPercent;
  float percentSize, positionPercent, nearMargin, farMargin;

  // `size` and `position` come in holding the owner's current values, and whatever no rule writes
  // goes back unchanged. Where the position depends on the size, the size is computed first.
  void apply(float parent, float anchor, float* size, float* position) const {
    switch (edge) {
      case 0:
        if (stretch && !percentOnly) {
          *size = percentSize * parent;
          *position = nearMargin + anchor * *size;
        } else {
          if (usingPositionPercent) *position = positionPercent * parent;
          if (usingPercentSize) *size = percentSize * parent;
        }
        break;
      case 1:
      case 2:
        if (percentOnly) break;
        // The size is settled first because the position is measured from it. For the far edge
        // with parent 200, size 40, margin 10 and anchor 0.5, the position is 200 - (10 + 20) =
        // 170, so the box spans 150 to 190.
        if (usingPercentSize || stretch) *size = percentSize * parent;
        *position = edge == 1 ? nearMargin + anchor * *size : parent - (farMargin + (1.0f - anchor) * *size);
        break;
      case 3:
        if (percentOnly) break;
        // Stretching fills the space between both margins: parent 200 with margins 30 and 50 gives
        // size 120 and, at anchor 0.5, position 90. When the margins exceed the parent, the size
        // stops at 0 instead of going negative.
        if (stretch) {
          *size = std::max(0.0f, parent - nearMargin - farMargin);
          *position = nearMargin + anchor * *size;
        } else {
          // Without stretch, the position fraction applies even when its own flag is off: a
          // fraction of 0.5 moves the owner from 100 to 150 as the parent grows from 200 to 300.
          if (usingPercentSize) *size = percentSize * parent;
          *position = positionPercent * parent;
        }
        break;
      default:
        break;
    }
  }
};

}  // namespace

void LayoutComponent::refreshLayout() {
  // An inactive component also skips the layout of the owner's children at the end.
  if (!_actived) return;
  Node* parent = getOwnerParent();
  if (parent == nullptr) return;

  const Size parentSize = parent->getContentSize();
  const Vec2 anchor = _owner->getAnchorPoint();
  Size size = _owner->getContentSize();
  Vec2 position = _owner->getPosition();

  // The initialisers follow the member order of `AxisRule`. Neighbouring flags and floats share a
  // type, so a swapped pair would still compile.
  const AxisRule horizontal{static_cast<int>(_horizontalEdge), _isPercentOnly, _usingStretchWidth,
                            _usingPercentWidth, _usingPositionPercentX, _percentWidth, _positionPercentX,
                            _leftMargin, _rightMargin};
  // Near is the bottom and far is the top, matching the upward y axis.
  const AxisRule vertical{static_cast<int>(_verticalEdge), _isPercentOnly, _usingStretchHeight,
                          _usingPercentHeight, _usingPositionPercentY, _percentHeight, _positionPercentY,
                          _bottomMargin, _topMargin};
  horizontal.apply(parentSize.width, anchor.x, &size.width, &position.x);
  vertical.apply(parentSize.height, anchor.y, &size.height, &position.y);

  // The owner's own setters are used so that the stored fractions and margins survive the pass;
  // this class's setters would overwrite them with values derived from the new geometry.
  _owner->setPosition(position);
  _owner->setContentSize(size);
  // Comes last so that the children are laid out against the owner's new size.
  Helper::doLayout(_owner);
}

}  // namespace gx::ui
