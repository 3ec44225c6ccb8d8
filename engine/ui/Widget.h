// The base of every widget: a protected node (its renderers stay apart from the children a
// user adds) that takes touches through its own one-by-one listener, shows a normal, pressed
// or disabled look through three hooks, sizes and places itself in points or as fractions of
// its parent (or through a layout component), stores layout parameters by kind for the
// managers of its layout, and clones itself by a fixed protocol every subclass extends. A
// widget holds the renderers it draws through by reference: a script that takes one out of the
// tree (removeProtectedChild) leaves a widget that no longer shows it, never one that reads it
// freed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "2d/ProtectedNode.h"
#include "base/Map.h"
#include "base/RefPtr.h"
#include "ui/LayoutParameter.h"

namespace gx {
class EventListenerTouchOneByOne;
class GLProgramState;
class Event;
class Touch;
}  // namespace gx

namespace gx::ui {

class FocusNavigationController;
class LayoutComponent;
class Widget;

// The deprecated target-and-selector pair of the touch events.
typedef void (Ref::*SEL_TouchEvent)(Ref*, int);
#define toucheventselector(_SELECTOR) (gx::ui::SEL_TouchEvent)(&_SELECTOR)

class Widget : public ProtectedNode, public LayoutParameterProtocol {
 public:
  enum class FocusDirection { LEFT = 0, RIGHT = 1, UP = 2, DOWN = 3 };
  enum class PositionType { ABSOLUTE = 0, PERCENT = 1 };
  enum class SizeType { ABSOLUTE = 0, PERCENT = 1 };
  enum class TouchEventType { BEGAN = 0, MOVED = 1, ENDED = 2, CANCELED = 3 };
  enum class TextureResType { LOCAL = 0, PLIST = 1 };
  enum class BrightStyle { NONE = -1, NORMAL = 0, HIGHLIGHT = 1 };

  typedef std::function<void(Ref*, TouchEventType)> ccWidgetTouchCallback;
  typedef std::function<void(Ref*)> ccWidgetClickCallback;
  typedef std::function<void(Ref*, int)> ccWidgetEventCallback;

  Widget();
  ~Widget() override;

  static Widget* create();

  // --- node operations ---------------------------------------------------------------------
  std::string getDescription() const override;
  void setScaleX(float scaleX) override;
  float getScaleX() const override;
  void setScaleY(float scaleY) override;
  float getScaleY() const override;
  void setScale(float scale) override;
  float getScale() const override;
  void setScale(float scaleX, float scaleY) override;
  void setPosition(const Vec2& position) override;
  using Node::setPosition;
  void setContentSize(const Size& contentSize) override;
  void onEnter() override;
  void onExit() override;
  void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
  using Node::visit;
  bool init() override;

  // --- the widget's own operations, in their slot order --------------------------------------
  virtual void setEnabled(bool enabled) { _enabled = enabled; }
  virtual void setTouchEnabled(bool enabled);
  virtual void addCCSEventListener(const ccWidgetEventCallback& callback) { _ccEventCallback = callback; }
  virtual void setFlippedX(bool flippedX);
  virtual bool isFlippedX() const { return _flippedX; }
  virtual void setFlippedY(bool flippedY);
  virtual bool isFlippedY() const { return _flippedY; }
  virtual void setSize(const Size& size) { setContentSize(size); }
  virtual void setSizePercent(const Vec2& percent);
  virtual Size getLayoutSize() { return _contentSize; }
  virtual bool hitTest(const Vec2& point) const;
  virtual bool onTouchBegan(Touch* touch, Event* event);
  virtual void onTouchMoved(Touch* touch, Event* event);
  virtual void onTouchEnded(Touch* touch, Event* event);
  virtual void onTouchCancelled(Touch* touch, Event* event);
  LayoutParameter* getLayoutParameter() const override;
  virtual void ignoreContentAdaptWithSize(bool ignore);
  virtual Node* getVirtualRenderer() { return this; }
  virtual Size getVirtualRendererSize() const { return _contentSize; }
  // Directional focus search; the focus navigation builds it. Here: no widget.
  virtual Widget* findNextFocusedWidget(FocusDirection direction, Widget* current);
  virtual void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch);

  // --- creation and the tree ----------------------------------------------------------------
  Widget* getWidgetParent();
  // The nearest ancestor of `node` that is a widget; null for a null node or when none is.
  static Widget* getAncensterWidget(Node* node);

  // --- touch --------------------------------------------------------------------------------
  bool isTouchEnabled() const { return _touchEnabled; }
  void setSwallowTouches(bool swallow);
  bool isSwallowTouches() const;
  void setPropagateTouchEvents(bool propagate) { _propagateTouchEvents = propagate; }
  bool isPropagateTouchEvents() const { return _propagateTouchEvents; }
  void addTouchEventListener(const ccWidgetTouchCallback& callback) { _touchEventCallback = callback; }
  void addClickEventListener(const ccWidgetClickCallback& callback) { _clickEventListener = callback; }
  // The deprecated pair: nothing in the engine sets it; called after the touch callback.
  void addTouchEventListener(Ref* target, SEL_TouchEvent selector) {
    _touchEventListener = target;
    _touchEventSelector = selector;
  }
  bool isClippingParentContainsPoint(const Vec2& point);
  const Vec2& getTouchBeganPosition() const { return _touchBeganPosition; }
  const Vec2& getTouchMovePosition() const { return _touchMovePosition; }
  const Vec2& getTouchEndPosition() const { return _touchEndPosition; }
  void setHighlighted(bool highlighted);
  bool isHighlighted() const { return _highlight; }
  bool isEnabled() const { return _enabled; }

  // --- looks --------------------------------------------------------------------------------
  void setBright(bool bright);
  bool isBright() const { return _bright; }
  void setBrightStyle(BrightStyle style);
  void updateChildrenDisplayedRGBA();
  GLProgramState* getNormalGLProgramState() const;
  // The grey state: one program per GL context, built on first use and shared by every
  // widget and nine-slice sprite, so greying does not compile or leak a program each time
  // and greyed images still batch.
  GLProgramState* getGrayGLProgramState() const;
  static GLProgramState* sharedGrayGLProgramState();

  // --- size and position --------------------------------------------------------------------
  const Size& getCustomSize() const { return _customSize; }
  void setSizeType(SizeType type);
  SizeType getSizeType() const { return _sizeType; }
  const Vec2& getSizePercent();
  void setPositionType(PositionType type);
  PositionType getPositionType() const { return _positionType; }
  void setPositionPercent(const Vec2& percent);
  const Vec2& getPositionPercent();
  // Against the node parent's content size; a widget without a parent is left as it is.
  void updateSizeAndPosition();
  void updateSizeAndPosition(const Size& parentSize);
  void updateContentSizeWithTextureSize(const Size& size);
  bool isIgnoreContentAdaptWithSize() const { return _ignoreSize; }
  void setUnifySizeEnabled(bool enabled) { _unifySize = enabled; }
  bool isUnifySizeEnabled() const { return _unifySize; }
  void setLayoutComponentEnabled(bool enabled) { _usingLayoutComponent = enabled; }
  bool isLayoutComponentEnabled() const { return _usingLayoutComponent; }
  LayoutComponent* getOrCreateLayoutComponent();
  Vec2 getWorldPosition() const;
  float getLeftBoundary() const;
  float getBottomBoundary() const;
  float getRightBoundary() const;
  float getTopBoundary() const;

  // --- layout parameters --------------------------------------------------------------------
  void setLayoutParameter(LayoutParameter* parameter);

  // --- cloning ------------------------------------------------------------------------------
  Widget* clone();
  void copyProperties(Widget* model);

  // --- editor -------------------------------------------------------------------------------
  void setActionTag(int tag) { _actionTag = tag; }
  int getActionTag() const { return _actionTag; }
  void setCallbackName(const std::string& name) { _callbackName = name; }
  const std::string& getCallbackName() const { return _callbackName; }
  void setCallbackType(const std::string& type) { _callbackType = type; }
  const std::string& getCallbackType() const { return _callbackType; }

  // --- focus (FocusNavigation.cpp) -----------------------------------------------------------
  bool isFocused() const { return _focused; }
  // True also makes this the focused widget and the navigation's starting point.
  void setFocused(bool focused);
  void requestFocus();
  // True creates the process-wide navigation by arrow keys (seeded with the focused widget)
  // and switches it on; false destroys it.
  static void enableDpadNavigation(bool enable);
  bool isFocusEnabled() const { return _focusEnabled; }
  void setFocusEnabled(bool enabled) { _focusEnabled = enabled; }
  Widget* getCurrentFocusedWidget() const { return _focusedWidget; }

  std::function<void(Widget*, Widget*)> onFocusChanged;
  std::function<Widget*(FocusDirection)> onNextFocusedWidget;

 protected:
  // Calls a widget's callback, when it has one, through a copy: the callback may replace itself
  // while it runs. What it lets go of, this widget too, lives until the frame's end (the
  // autorelease pool takes over a last release), so the sender needs no reference of its own.
  template <class Callback, class... Args>
  static void sendTo(const Callback& callback, Args... args) {
    if (!callback) return;
    const Callback called = callback;
    called(args...);
  }

  // --- slots after the touch operations -----------------------------------------------------
  virtual void onSizeChanged();
  virtual void initRenderer() {}
  virtual void onPressStateChangedToNormal() {}
  virtual void onPressStateChangedToPressed() {}
  virtual void onPressStateChangedToDisabled() {}
  virtual void releaseUpEvent();
  virtual void cancelUpEvent();
  virtual void adaptRenderers() {}
  virtual Widget* createCloneInstance();
  virtual void copySpecialProperties(Widget* model);
  virtual void copyClonedWidgetChildren(Widget* model);
  // The focus change of this widget; the focus navigation fills it.
  virtual void onFocusChange(Widget* widgetLostFocus, Widget* widgetGetFocus);
  // The gaining side's callback, the losing side's, then an EventFocus through the director's
  // dispatcher; nothing when both sides are the same widget.
  void dispatchFocusEvent(Widget* widgetLoseFocus, Widget* widgetGetFocus);
  // A dying widget leaves the focus state: navigation goes with the focused widget.
  void forgetFocus();

  void pushDownEvent();
  void moveEvent();
  // Calls the touch callback, then the legacy selector, holding a reference meanwhile.
  void sendTouchEvent(TouchEventType type, bool click);

  bool isAncestorsEnabled();
  bool isAncestorsVisible(Node* node);
  // The size of the parent that percentages refer to: the widget parent's, else the node
  // parent's; zero without a parent.
  Size parentContentSize();
  void cleanupWidget();

  bool _usingLayoutComponent = false;  // percent size and position go through the component
  bool _unifySize = false;             // the ignore-size policy is off
  bool _enabled = true;
  bool _bright = true;
  bool _touchEnabled = false;
  bool _highlight = false;
  bool _affectByClipping = false;
  bool _ignoreSize = false;  // true after init: the content size follows the renderer
  bool _propagateTouchEvents = true;
  BrightStyle _brightStyle = BrightStyle::NONE;
  SizeType _sizeType = SizeType::ABSOLUTE;
  PositionType _positionType = PositionType::ABSOLUTE;
  int _actionTag = 0;
  Size _customSize;  // the size last asked for
  Vec2 _sizePercent;
  Vec2 _positionPercent;
  bool _hitted = false;  // set by onTouchBegan when the touch is claimed
  RefPtr<EventListenerTouchOneByOne> _touchListener;
  Vec2 _touchBeganPosition;  // world (GL view) coordinates
  Vec2 _touchMovePosition;
  Vec2 _touchEndPosition;
  bool _flippedX = false;  // the node's scale x is stored negated
  bool _flippedY = false;
  // At most one parameter per kind, keyed by the kind; values retained.
  Map<int, LayoutParameter*> _layoutParameterDictionary;
  LayoutParameter::Type _layoutParameterType = LayoutParameter::Type::NONE;
  bool _focused = false;
  bool _focusEnabled = true;
  Ref* _touchEventListener = nullptr;  // not retained
  SEL_TouchEvent _touchEventSelector = nullptr;
  ccWidgetTouchCallback _touchEventCallback;
  ccWidgetClickCallback _clickEventListener;
  ccWidgetEventCallback _ccEventCallback;  // the editor's callback, with its event numbers
  std::string _callbackType;
  std::string _callbackName;

  static Widget* _focusedWidget;  // the widget that has focus, null when none
  static FocusNavigationController* _focusNavigationController;  // owned by the focus navigation
};

}  // namespace gx::ui
