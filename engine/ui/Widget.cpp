/*
 * Gives widgets their touch handling, looks, size and position rules, and cloning. A touch passes
 * from the listener to the onTouch methods, which update the highlight, tell the parent widget and
 * fire the callbacks. Size and position are held both as absolute values and as fractions of the
 * parent: the setters keep the pairs in step while the widget is running, and onEnter or a
 * parent's size change derives one from the other again. When a layout component is in use, it
 * takes over that work. Subclasses plug in through the renderer, press-state and copy hooks.
 */
#include "ui/Widget.h"

#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventListener.h"
#include "base/Touch.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/Shaders.h"
#include "ui/Layout.h"
#include "ui/LayoutComponent.h"

namespace gx::ui {

Widget* Widget::_focusedWidget = nullptr;
FocusNavigationController* Widget::_focusNavigationController = nullptr;

namespace {

// The key of the shared grey program in the program cache (one per GL context).
const char* const kGrayProgramKey = "ShaderUIGrayScale";

// (a / b) per axis, 0 where the parent dimension is not above 0.
float fractionOf(float value, float parent) {
  return parent > 0.0f ? value / parent : 0.0f;
}

}  // namespace

// ---------------------------------------------------------------------------
// Creation and destruction
// ---------------------------------------------------------------------------

Widget::Widget() = default;

Widget::~Widget() {
  cleanupWidget();
}

void Widget::cleanupWidget() {
  // The listener's lambdas hold a raw `this`, so it has to leave the dispatcher before the
  // widget's memory goes. The null check lets this run for widgets that never enabled touch.
  if (_touchListener != nullptr) {
    _eventDispatcher->removeEventListener(_touchListener);
    _touchListener.reset();
  }
  forgetFocus();
}

Widget* Widget::create() {
  return gx::create<Widget>([](Widget* made) { return made->init(); });
}

bool Widget::init() {
  if (!ProtectedNode::init()) return false;
  // The renderers come first: setBright calls the press-state hooks, which a subclass may use to
  // change its renderers, and ignoreContentAdaptWithSize measures them.
  initRenderer();
  setBright(true);
  onFocusChanged = [this](Widget* lost, Widget* got) { onFocusChange(lost, got); };
  onNextFocusedWidget = nullptr;
  setAnchorPoint(Vec2(0.5f, 0.5f));
  ignoreContentAdaptWithSize(true);
  return true;
}

std::string Widget::getDescription() const {
  return "Widget";
}

void Widget::onEnter() {
  // Percentages given while the widget was outside a running scene were only stored; this is where
  // they are turned into a real size and position against the parent.
  if (!_usingLayoutComponent) updateSizeAndPosition();
  ProtectedNode::onEnter();
}

void Widget::onExit() {
  unscheduleUpdate();
  ProtectedNode::onExit();
}

void Widget::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
  if (!_visible) return;
  // Brings the renderers up to date just before they are drawn, so several changes within a frame
  // can share one adaptation. An invisible widget puts this off until it is shown.
  adaptRenderers();
  ProtectedNode::visit(renderer, parentTransform, parentFlags);
}

// ---------------------------------------------------------------------------
// Tree
// ---------------------------------------------------------------------------

Widget* Widget::getWidgetParent() {
  // Looks at the direct parent only: a plain node in between gives null. getAncensterWidget is the
  // variant that climbs past plain nodes.
  return dynamic_cast<Widget*>(getParent());
}

Widget* Widget::getAncensterWidget(Node* node) {
  if (node == nullptr) return nullptr;
  for (Node* parent = node->getParent(); parent != nullptr; parent = parent->getParent()) {
    if (auto* widget = dynamic_cast<Widget*>(parent)) return widget;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Touch
// ---------------------------------------------------------------------------

void Widget::setTouchEnabled(bool enabled) {
  if (enabled == _touchEnabled) return;
  _touchEnabled = enabled;
  if (_touchEnabled) {
    // A fresh listener is made each time touch is switched on, and its lambdas call the virtual
    // handlers, so overrides in subclasses are the ones that run.
    _touchListener = EventListenerTouchOneByOne::create();
    _touchListener->setSwallowTouches(true);
    _touchListener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
    _touchListener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
    _touchListener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
    _touchListener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
    _eventDispatcher->addEventListenerWithSceneGraphPriority(_touchListener, this);
  } else {
    _eventDispatcher->removeEventListener(_touchListener);
    _touchListener.reset();
  }
}

void Widget::setSwallowTouches(bool swallow) {
  // The flag lives in the listener, not in the widget: with touch off the call has no effect, and
  // switching touch on again starts from swallowing.
  if (_touchListener != nullptr) _touchListener->setSwallowTouches(swallow);
}

bool Widget::isSwallowTouches() const {
  return _touchListener != nullptr && _touchListener->isSwallowTouches();
}

bool Widget::isAncestorsEnabled() {
  for (Widget* ancestor = getAncensterWidget(this); ancestor != nullptr; ancestor = getAncensterWidget(ancestor)) {
    if (!ancestor->isEnabled()) return false;
  }
  return true;
}

bool Widget::isAncestorsVisible(Node* node) {
  // The node itself is not tested, so onTouchBegan asks isVisible() separately. The node must not
  // be null.
  for (Node* parent = node->getParent(); parent != nullptr; parent = parent->getParent()) {
    if (!parent->isVisible()) return false;
  }
  return true;
}

bool Widget::hitTest(const Vec2& point) const {
  // Testing in node space means the widget's own rotation, scale and flip need no special care
  // here; the rectangle starts at 0, 0 whatever the anchor point is.
  const Vec2 nodePoint = convertToNodeSpace(point);
  return Rect(0, 0, _contentSize.width, _contentSize.height).containsPoint(nodePoint);
}

bool Widget::isClippingParentContainsPoint(const Vec2& point) {
  // Every clipping layout above, reached through widget parents, must contain the point.
  for (Widget* parent = getWidgetParent(); parent != nullptr; parent = parent->getWidgetParent()) {
    auto* layout = dynamic_cast<Layout*>(parent);
    if (layout == nullptr || !layout->isClippingEnabled()) continue;
    if (!layout->hitTest(point)) return false;
  }
  return true;
}

bool Widget::onTouchBegan(Touch* touch, Event*) {
  _hitted = false;
  if (isVisible() && isEnabled() && isAncestorsEnabled() && isAncestorsVisible(this)) {
    _touchBeganPosition = touch->getLocation();
    if (hitTest(_touchBeganPosition) && isClippingParentContainsPoint(_touchBeganPosition)) _hitted = true;
  }
  // Returning false leaves the touch unclaimed, so its move and end do not come to this widget and
  // other listeners may take it.
  if (!_hitted) return false;
  setHighlighted(true);
  Widget* widgetParent = getWidgetParent();
  // The parent widget hears of the touch before this widget's own callbacks run, in the began,
  // moved and ended handlers alike.
  if (_propagateTouchEvents && widgetParent != nullptr) {
    widgetParent->interceptTouchEvent(TouchEventType::BEGAN, this, touch);
  }
  pushDownEvent();
  return true;
}

void Widget::onTouchMoved(Touch* touch, Event*) {
  _touchMovePosition = touch->getLocation();
  // The highlight follows the finger: it goes out when the touch leaves the widget and comes back
  // when it returns. onTouchEnded relies on this value to decide what the release means.
  setHighlighted(hitTest(_touchMovePosition));
  Widget* widgetParent = getWidgetParent();
  if (_propagateTouchEvents && widgetParent != nullptr) {
    widgetParent->interceptTouchEvent(TouchEventType::MOVED, this, touch);
  }
  moveEvent();
}

void Widget::onTouchEnded(Touch* touch, Event*) {
  _touchEndPosition = touch->getLocation();
  Widget* widgetParent = getWidgetParent();
  if (_propagateTouchEvents && widgetParent != nullptr) {
    widgetParent->interceptTouchEvent(TouchEventType::ENDED, this, touch);
  }
  // Saved first, because setHighlighted(false) clears it. A press dragged outside and released
  // there was already unhighlighted by the last move, so it ends as CANCELED without a click; one
  // released inside sends ENDED and the click. The parent was told ENDED in both cases.
  const bool highlighted = _highlight;
  setHighlighted(false);
  if (highlighted) {
    releaseUpEvent();
  } else {
    cancelUpEvent();
  }
}

void Widget::onTouchCancelled(Touch*, Event*) {
  setHighlighted(false);
  cancelUpEvent();
}

void Widget::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) {
  // Here the event is only handed up, with the original sender kept, until a parent that is not a
  // widget ends the chain. A container that wants to react to touches on its children overrides
  // this.
  if (Widget* widgetParent = getWidgetParent()) widgetParent->interceptTouchEvent(event, sender, touch);
}

void Widget::sendTouchEvent(TouchEventType type, bool click) {
  sendTo(_touchEventCallback, this, type);
  // The older target and selector pair is called in addition to the callback, and only when both
  // halves are set. The click comes last, after listeners have seen ENDED.
  if (_touchEventListener != nullptr && _touchEventSelector != nullptr) {
    (_touchEventListener->*_touchEventSelector)(this, static_cast<int>(type));
  }
  if (click) sendTo(_clickEventListener, this);
}

void Widget::pushDownEvent() {
  sendTouchEvent(TouchEventType::BEGAN, false);
}

void Widget::moveEvent() {
  sendTouchEvent(TouchEventType::MOVED, false);
}

void Widget::releaseUpEvent() {
  sendTouchEvent(TouchEventType::ENDED, true);
}

void Widget::cancelUpEvent() {
  sendTouchEvent(TouchEventType::CANCELED, false);
}

// ---------------------------------------------------------------------------
// Looks
// ---------------------------------------------------------------------------

void Widget::setBright(bool bright) {
  _bright = bright;
  if (_bright) {
    // NONE makes the stored style differ from NORMAL, so setBrightStyle does not return early and
    // the normal look is applied again. Without it, a widget disabled while its style was NORMAL
    // would keep its disabled look.
    _brightStyle = BrightStyle::NONE;
    setBrightStyle(BrightStyle::NORMAL);
  } else {
    onPressStateChangedToDisabled();
  }
}

void Widget::setBrightStyle(BrightStyle style) {
  if (_brightStyle == style) return;
  _brightStyle = style;
  switch (_brightStyle) {
    case BrightStyle::NORMAL:
      onPressStateChangedToNormal();
      break;
    case BrightStyle::HIGHLIGHT:
      onPressStateChangedToPressed();
      break;
    default:
      break;
  }
}

void Widget::setHighlighted(bool highlighted) {
  if (highlighted == _highlight) return;
  // The flag is tracked even when the widget is not bright, since touch handling reads it; only
  // the look differs, staying disabled in both states.
  _highlight = highlighted;
  if (_bright) {
    setBrightStyle(_highlight ? BrightStyle::HIGHLIGHT : BrightStyle::NORMAL);
  } else {
    onPressStateChangedToDisabled();
  }
}

void Widget::updateChildrenDisplayedRGBA() {
  // Puts the current colour and opacity through their setters again, so that whatever those pass
  // on to children also reaches ones added or replaced since.
  setColor(getColor());
  setOpacity(getOpacity());
}

GLProgramState* Widget::getNormalGLProgramState() const {
  return GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
}

GLProgramState* Widget::getGrayGLProgramState() const {
  return sharedGrayGLProgramState();
}

GLProgramState* Widget::sharedGrayGLProgramState() {
  GLProgramCache* cache = GLProgramCache::getInstance();
  // The program is built on first use and found in the cache afterwards. A failed build is not
  // cached: this call returns null and the next one tries again.
  GLProgram* program = cache->getGLProgram(kGrayProgramKey);
  if (program == nullptr) {
    program = GLProgram::createWithByteArrays(ccPositionTextureColor_noMVP_vert, ccUIGrayScale_frag);
    if (program == nullptr) return nullptr;
    cache->addGLProgram(program, kGrayProgramKey);
  }
  return GLProgramState::getOrCreateWithGLProgram(program);
}

// ---------------------------------------------------------------------------
// Flip and scale: a flip is the sign of the node's scale on that axis
// ---------------------------------------------------------------------------

void Widget::setScaleX(float scaleX) {
  // The node stores the signed value while callers see the unsigned side: with a flip on,
  // setScaleX(2) stores -2 and getScaleX() gives 2 back.
  ProtectedNode::setScaleX(_flippedX ? -scaleX : scaleX);
}

float Widget::getScaleX() const {
  const float scale = ProtectedNode::getScaleX();
  return _flippedX ? -scale : scale;
}

void Widget::setScaleY(float scaleY) {
  ProtectedNode::setScaleY(_flippedY ? -scaleY : scaleY);
}

float Widget::getScaleY() const {
  const float scale = ProtectedNode::getScaleY();
  return _flippedY ? -scale : scale;
}

void Widget::setScale(float scale) {
  setScaleX(scale);
  setScaleY(scale);
  // Only this one-argument form touches the z scale; the form with two arguments leaves it alone.
  setScaleZ(scale);
}

void Widget::setScale(float scaleX, float scaleY) {
  setScaleX(scaleX);
  setScaleY(scaleY);
}

float Widget::getScale() const {
  // Reports the x scale only, also when x and y differ.
  return getScaleX();
}

void Widget::setFlippedX(bool flippedX) {
  // Read before the flag changes, then written back under the new flag, so the caller's scale
  // survives and only the stored sign turns. Setting the same flag twice therefore changes
  // nothing.
  const float scale = getScaleX();
  _flippedX = flippedX;
  setScaleX(scale);
}

void Widget::setFlippedY(bool flippedY) {
  const float scale = getScaleY();
  _flippedY = flippedY;
  setScaleY(scale);
}

// ---------------------------------------------------------------------------
// Size and position
// ---------------------------------------------------------------------------

Size Widget::parentContentSize() {
  // A widget without a parent gets a zero size, which fractionOf turns into zero percentages
  // instead of a division by zero.
  if (Widget* widgetParent = getWidgetParent()) return widgetParent->getContentSize();
  if (_parent != nullptr) return _parent->getContentSize();
  return Size::ZERO;
}

void Widget::setContentSize(const Size& contentSize) {
  ProtectedNode::setContentSize(contentSize);
  // The requested size is kept even when the next line replaces the actual one. Asked for 100x40
  // with a 64x32 renderer and _ignoreSize set, the node becomes 64x32 while _customSize stays
  // 100x40.
  _customSize = contentSize;
  if (!_unifySize && _ignoreSize) _contentSize = getVirtualRendererSize();
  if (!_usingLayoutComponent && _running) {
    const Size parentSize = parentContentSize();
    // Derived from the requested size, not the actual one: a custom width of 50 in a parent 200
    // wide gives 0.25.
    _sizePercent = Vec2(fractionOf(_customSize.width, parentSize.width),
                        fractionOf(_customSize.height, parentSize.height));
  }
  onSizeChanged();
}

void Widget::onSizeChanged() {
  if (_usingLayoutComponent) return;
  for (Node* child : getChildren()) {
    // Each child widget's update ends in its own setContentSize, which calls this method again one
    // level down, so one resize travels through the whole chain of widgets.
    if (auto* widget = dynamic_cast<Widget*>(child)) widget->updateSizeAndPosition(_contentSize);
  }
}

void Widget::ignoreContentAdaptWithSize(bool ignore) {
  if (_unifySize) {
    setContentSize(_customSize);
    return;
  }
  if (_ignoreSize == ignore) return;
  _ignoreSize = ignore;
  // Switching off goes back to _customSize. Switching on also makes the renderer's size the new
  // custom size, because setContentSize stores what it is given.
  setContentSize(_ignoreSize ? getVirtualRendererSize() : _customSize);
}

void Widget::updateContentSizeWithTextureSize(const Size& size) {
  setContentSize(_unifySize || _ignoreSize ? size : _customSize);
}

void Widget::setSizePercent(const Vec2& percent) {
  if (_usingLayoutComponent) {
    LayoutComponent* component = getOrCreateLayoutComponent();
    component->setUsingPercentContentSize(true);
    component->setPercentContentSize(percent);
    component->refreshLayout();
    return;
  }
  _sizePercent = percent;
  Size size = _customSize;
  // Outside a running scene the parent's size may not be final, so only the percentage is stored
  // and the size stays as it was. When running, (0.5, 0.25) in a 400x300 parent gives 200x75.
  if (_running) {
    const Size parentSize = parentContentSize();
    size = Size(parentSize.width * percent.x, parentSize.height * percent.y);
  }
  setContentSize(_ignoreSize ? getVirtualRendererSize() : size);
  // setContentSize may just have stored the renderer's size as the custom one; this puts the
  // intended size back.
  _customSize = size;
}

const Vec2& Widget::getSizePercent() {
  // Copies the component's value into the member first, so the returned reference points to
  // storage of this widget. A later call may change what it refers to.
  if (_usingLayoutComponent) _sizePercent = getOrCreateLayoutComponent()->getPercentContentSize();
  return _sizePercent;
}

void Widget::setSizeType(SizeType type) {
  // Without a layout component nothing is resized here; the new type counts from the next
  // updateSizeAndPosition.
  _sizeType = type;
  if (_usingLayoutComponent) getOrCreateLayoutComponent()->setUsingPercentContentSize(type == SizeType::PERCENT);
}

void Widget::setPosition(const Vec2& position) {
  if (!_usingLayoutComponent && _running) {
    // The fraction is kept only under a direct widget parent, and both parent dimensions must be
    // above 0 before either is used as a divisor.
    if (Widget* widgetParent = getWidgetParent()) {
      const Size parentSize = widgetParent->getContentSize();
      if (parentSize.width > 0.0f && parentSize.height > 0.0f) {
        _positionPercent = Vec2(position.x / parentSize.width, position.y / parentSize.height);
      } else {
        _positionPercent = Vec2::ZERO;
      }
    }
  }
  ProtectedNode::setPosition(position);
}

void Widget::setPositionPercent(const Vec2& percent) {
  if (_usingLayoutComponent) {
    LayoutComponent* component = getOrCreateLayoutComponent();
    component->setPositionPercentX(percent.x);
    component->setPositionPercentY(percent.y);
    component->refreshLayout();
    return;
  }
  _positionPercent = percent;
  // The stored fraction is applied later by updateSizeAndPosition, on entering the scene, provided
  // the position type is PERCENT; with an absolute type that method derives the fraction from the
  // position instead.
  if (!_running) return;
  if (Widget* widgetParent = getWidgetParent()) {
    const Size parentSize = widgetParent->getContentSize();
    setPosition(Vec2(parentSize.width * percent.x, parentSize.height * percent.y));
  }
}

const Vec2& Widget::getPositionPercent() {
  if (_usingLayoutComponent) {
    LayoutComponent* component = getOrCreateLayoutComponent();
    _positionPercent = Vec2(component->getPositionPercentX(), component->getPositionPercentY());
  }
  return _positionPercent;
}

void Widget::setPositionType(PositionType type) {
  _positionType = type;
  if (_usingLayoutComponent) {
    LayoutComponent* component = getOrCreateLayoutComponent();
    component->setPositionPercentXEnabled(type == PositionType::PERCENT);
    component->setPositionPercentYEnabled(type == PositionType::PERCENT);
  }
}

void Widget::updateSizeAndPosition() {
  if (_parent == nullptr) return;
  updateSizeAndPosition(_parent->getContentSize());
}

void Widget::updateSizeAndPosition(const Size& parentSize) {
  if (_sizeType == SizeType::PERCENT) {
    const Size size(parentSize.width * _sizePercent.x, parentSize.height * _sizePercent.y);
    setContentSize(_ignoreSize ? getVirtualRendererSize() : size);
    // Restores the size computed from the percentage, since setContentSize may have recorded the
    // renderer's size instead.
    _customSize = size;
  } else {
    setContentSize(_ignoreSize ? getVirtualRendererSize() : _customSize);
    _sizePercent = Vec2(fractionOf(_customSize.width, parentSize.width),
                        fractionOf(_customSize.height, parentSize.height));
  }

  // The position type decides which of the pair wins. If the parent grows from 200 to 400 wide, a
  // PERCENT widget at 0.25 moves from x 50 to 100, while an absolute one stays at 50 and its
  // fraction becomes 0.125.
  Vec2 position = getPosition();
  if (_positionType == PositionType::PERCENT) {
    position = Vec2(parentSize.width * _positionPercent.x, parentSize.height * _positionPercent.y);
  } else if (parentSize.width > 0.0f && parentSize.height > 0.0f) {
    _positionPercent = Vec2(position.x / parentSize.width, position.y / parentSize.height);
  } else {
    _positionPercent = Vec2::ZERO;
  }
  setPosition(position);
}

LayoutComponent* Widget::getOrCreateLayoutComponent() {
  // Created on demand, so even the percentage getters can add a component to the node. One found
  // under this name but of another type counts as missing.
  auto* component = dynamic_cast<LayoutComponent*>(getComponent(LayoutComponent::kComponentName));
  if (component == nullptr) {
    component = LayoutComponent::create();
    addComponent(component);
  }
  return component;
}

Vec2 Widget::getWorldPosition() const {
  // This is where the anchor point lies in the world, not the bottom-left corner.
  return convertToWorldSpace(Vec2(_anchorPoint.x * _contentSize.width, _anchorPoint.y * _contentSize.height));
}

float Widget::getLeftBoundary() const {
  // The four boundaries are in the parent's coordinates and leave scale and rotation out. At x 100
  // with anchor 0.5 and width 40, left is 80 and right is 120.
  return getPosition().x - getAnchorPoint().x * _contentSize.width;
}

float Widget::getBottomBoundary() const {
  return getPosition().y - getAnchorPoint().y * _contentSize.height;
}

float Widget::getRightBoundary() const {
  return getLeftBoundary() + _contentSize.width;
}

float Widget::getTopBoundary() const {
  return getBottomBoundary() + _contentSize.height;
}

// ---------------------------------------------------------------------------
// Layout parameters
// ---------------------------------------------------------------------------

void Widget::setLayoutParameter(LayoutParameter* parameter) {
  if (parameter == nullptr) return;
  const int kind = static_cast<int>(parameter->getLayoutType());
  // Storing the parameter that is already there must not release it on the way.
  if (_layoutParameterDictionary.at(kind) != parameter) _layoutParameterDictionary.insert(kind, parameter);
  // One parameter is kept per layout type, and the type set last becomes the one
  // getLayoutParameter returns; those of other types stay stored.
  _layoutParameterType = parameter->getLayoutType();
}

LayoutParameter* Widget::getLayoutParameter() const {
  return _layoutParameterDictionary.at(static_cast<int>(_layoutParameterType));
}

// ---------------------------------------------------------------------------
// Cloning
// ---------------------------------------------------------------------------

Widget* Widget::clone() {
  Widget* copy = createCloneInstance();
  if (copy == nullptr) return nullptr;
  // Called on the copy, so its overrides of the copy hooks run. The children follow once the copy
  // has its own properties.
  copy->copyProperties(this);
  copy->copyClonedWidgetChildren(this);
  return copy;
}

Widget* Widget::createCloneInstance() {
  // A subclass overrides this to return its own type; otherwise its clone would be a plain Widget.
  return Widget::create();
}

void Widget::copySpecialProperties(Widget*) {}

void Widget::copyClonedWidgetChildren(Widget* model) {
  for (Node* child : model->getChildren()) {
    // Plain nodes among the children are left out, and a child whose clone fails is skipped.
    // clone() copies that child's own children too, so the whole widget subtree is covered.
    if (auto* widget = dynamic_cast<Widget*>(child)) {
      if (Widget* copy = widget->clone()) addChild(copy);
    }
  }
}

void Widget::copyProperties(Widget* model) {
  setEnabled(model->isEnabled());
  setVisible(model->isVisible());
  setBright(model->isBright());
  setTouchEnabled(model->isTouchEnabled());
  setLocalZOrder(model->getLocalZOrder());
  setTag(model->getTag());
  setName(model->getName());
  setActionTag(model->getActionTag());
  // Assigned directly, because ignoreContentAdaptWithSize would resize the copy on the way.
  _ignoreSize = model->_ignoreSize;
  setContentSize(model->_contentSize);
  // Must follow setContentSize, which has just overwritten _customSize with the model's actual
  // size; the two differ when the model follows its renderer.
  _customSize = model->_customSize;
  _sizeType = model->getSizeType();
  _sizePercent = model->_sizePercent;
  _positionType = model->_positionType;
  _positionPercent = model->_positionPercent;
  setPosition(model->getPosition());
  setAnchorPoint(model->getAnchorPoint());
  // The getters give the scale without the flip sign, so the flips can be applied afterwards: a
  // model stored at -2 hands over 2, and setFlippedX(true) turns it into -2 again.
  setScaleX(model->getScaleX());
  setScaleY(model->getScaleY());
  setRotation(model->getRotation());
  setRotationSkewX(model->getRotationSkewX());
  setRotationSkewY(model->getRotationSkewY());
  setFlippedX(model->isFlippedX());
  setFlippedY(model->isFlippedY());
  setColor(model->getColor());
  setOpacity(model->getOpacity());
  _touchEventCallback = model->_touchEventCallback;
  _touchEventListener = model->_touchEventListener;
  _touchEventSelector = model->_touchEventSelector;
  _clickEventListener = model->_clickEventListener;
  _focused = model->_focused;
  _focusEnabled = model->_focusEnabled;
  _propagateTouchEvents = model->_propagateTouchEvents;

  // Runs after the common properties, so a subclass's hook finds them in place and may override
  // them.
  copySpecialProperties(model);

  for (const auto& entry : model->_layoutParameterDictionary) {
    // Cloned rather than shared, so changing a parameter of the copy leaves the model's layout
    // alone.
    if (LayoutParameter* copy = entry.second->clone()) setLayoutParameter(copy);
  }
}

}  // namespace gx::ui
