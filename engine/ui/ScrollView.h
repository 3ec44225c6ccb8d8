// The scrolling container: a clipping layout whose one protected child, the inner container,
// receives every child a user adds and is moved to scroll. Drags come from the view's own
// touches and, by interception, from any widget inside it; after a release the content
// may glide on (inertia) and, when dragged past an edge with bounce on, springs back. The
// scrollTo operations glide to an edge or a percentage over a given time, the jumpTo ones
// place the content at once. Edges reached, scrolling and bounces are reported as events.
#pragma once

#include <functional>

#include "2d/NodeLink.h"
#include "ui/Layout.h"

namespace gx::ui {

// Unit vectors of the four scroll directions.
extern const Vec2 SCROLLDIR_UP;
extern const Vec2 SCROLLDIR_DOWN;
extern const Vec2 SCROLLDIR_LEFT;
extern const Vec2 SCROLLDIR_RIGHT;

// The deprecated target-and-selector pair of the scroll events.
typedef void (Ref::*SEL_ScrollViewEvent)(Ref*, int);

class ScrollView : public Layout {
 public:
  enum class Direction { NONE = 0, VERTICAL = 1, HORIZONTAL = 2, BOTH = 3 };
  enum class EventType {
    SCROLL_TO_TOP = 0,
    SCROLL_TO_BOTTOM = 1,
    SCROLL_TO_LEFT = 2,
    SCROLL_TO_RIGHT = 3,
    SCROLLING = 4,
    BOUNCE_TOP = 5,
    BOUNCE_BOTTOM = 6,
    BOUNCE_LEFT = 7,
    BOUNCE_RIGHT = 8,
  };
  typedef std::function<void(Ref*, EventType)> ccScrollViewCallback;

  ScrollView();
  ~ScrollView() override;

  static ScrollView* create();
  static Ref* createInstance();

  // --- node operations: the children are the inner container's -------------------------------
  std::string getDescription() const override;
  void addChild(Node* child) override;
  void addChild(Node* child, int localZOrder) override;
  void addChild(Node* child, int localZOrder, int tag) override;
  void addChild(Node* child, int localZOrder, const std::string& name) override;
  Node* getChildByTag(int tag) const override;
  Node* getChildByName(const std::string& name) const override;
  Vector<Node*>& getChildren() override;
  const Vector<Node*>& getChildren() const override;
  ssize_t getChildrenCount() const override;
  void removeChild(Node* child, bool cleanup = true) override;
  void removeAllChildren() override;
  void removeAllChildrenWithCleanup(bool cleanup) override;
  void onEnter() override;
  void update(float dt) override;
  bool init() override;

  // --- widget and layout operations ----------------------------------------------------------
  bool onTouchBegan(Touch* touch, Event* event) override;
  void onTouchMoved(Touch* touch, Event* event) override;
  void onTouchEnded(Touch* touch, Event* event) override;
  void onTouchCancelled(Touch* touch, Event* event) override;
  Widget* findNextFocusedWidget(FocusDirection direction, Widget* current) override;
  void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override;
  void setLayoutType(Type type) override;
  Type getLayoutType() const override;
  void doLayout() override;

  // --- the scroll view's own operations, in their slot order --------------------------------
  virtual void setDirection(Direction direction) { _direction = direction; }
  virtual void addEventListener(const ccScrollViewCallback& callback) { _eventCallback = callback; }
  // Moves the content by the offset, clamped at the (bounce) boundaries; true when the
  // whole offset was applied. Sends SCROLLING first, then an edge event per clamp.
  virtual bool scrollChildren(float offsetX, float offsetY);
  virtual void endRecordSlidAction();
  virtual void handlePressLogic(Touch* touch);
  virtual void handleMoveLogic(Touch* touch);
  virtual void handleReleaseLogic(Touch* touch);

  Direction getDirection() const { return _direction; }
  void setBounceEnabled(bool enabled) { _bounceEnabled = enabled; }
  bool isBounceEnabled() const { return _bounceEnabled; }
  void setInertiaScrollEnabled(bool enabled) { _inertiaScrollEnabled = enabled; }
  bool isInertiaScrollEnabled() const { return _inertiaScrollEnabled; }
  Layout* getInnerContainer() const { return _innerContainer; }
  // Raised to the view's size; the content's top (and, where it can, its left) stays put.
  void setInnerContainerSize(const Size& size);
  const Size& getInnerContainerSize() const;

  // --- moving the content: time in seconds; attenuated glides to rest, else constant speed --
  void scrollToBottom(float time, bool attenuated);
  void scrollToTop(float time, bool attenuated);
  void scrollToLeft(float time, bool attenuated);
  void scrollToRight(float time, bool attenuated);
  void scrollToTopLeft(float time, bool attenuated);
  void scrollToTopRight(float time, bool attenuated);
  void scrollToBottomLeft(float time, bool attenuated);
  void scrollToBottomRight(float time, bool attenuated);
  void scrollToPercentVertical(float percent, float time, bool attenuated);
  void scrollToPercentHorizontal(float percent, float time, bool attenuated);
  void scrollToPercentBothDirection(const Vec2& percent, float time, bool attenuated);
  void jumpToBottom();
  void jumpToTop();
  void jumpToLeft();
  void jumpToRight();
  void jumpToTopLeft();
  void jumpToTopRight();
  void jumpToBottomLeft();
  void jumpToBottomRight();
  void jumpToPercentVertical(float percent);
  void jumpToPercentHorizontal(float percent);
  void jumpToPercentBothDirection(const Vec2& percent);

  bool isAutoScrolling() const { return _autoScroll; }
  bool isBouncing() const { return _bouncing; }

  // The inner container: a link (see NodeLink.h), kept while a script takes it out of the tree.
  void appendLinkedNodes(std::vector<const Node*>& nodes) const override;

 protected:
  void onSizeChanged() override;
  void initRenderer() override;
  Widget* createCloneInstance() override;
  void copySpecialProperties(Widget* model) override;
  void copyClonedWidgetChildren(Widget* model) override;

  // --- steps the list view reuses (the motion ones in ScrollViewMotion.cpp) ------------------
  void moveChildren(float offsetX, float offsetY);
  void autoScrollChildren(float dt);
  bool checkNeedBounce();
  bool checkCustomScrollDestination(float* offsetX, float* offsetY);
  void bounceChildren(float dt);
  bool bounceScrollChildren(float offsetX, float offsetY);
  void checkBounceBoundary();
  void startAutoScrollChildrenWithDestination(const Vec2& destination, float time, bool attenuated);
  void jumpToDestination(const Vec2& destination);
  bool scrollChildrenVertical(float offsetX, float offsetY);
  bool scrollChildrenHorizontal(float offsetX, float offsetY);
  bool scrollChildrenBoth(float offsetX, float offsetY);
  void stopAutoScrollChildren();
  void stopBounceChildren();

  void scrollToTopEvent() { sendScrollEvent(EventType::SCROLL_TO_TOP); }
  void scrollToBottomEvent() { sendScrollEvent(EventType::SCROLL_TO_BOTTOM); }
  void scrollToLeftEvent() { sendScrollEvent(EventType::SCROLL_TO_LEFT); }
  void scrollToRightEvent() { sendScrollEvent(EventType::SCROLL_TO_RIGHT); }
  void scrollingEvent() { sendScrollEvent(EventType::SCROLLING); }
  void bounceTopEvent() { sendScrollEvent(EventType::BOUNCE_TOP); }
  void bounceBottomEvent() { sendScrollEvent(EventType::BOUNCE_BOTTOM); }
  void bounceLeftEvent() { sendScrollEvent(EventType::BOUNCE_LEFT); }
  void bounceRightEvent() { sendScrollEvent(EventType::BOUNCE_RIGHT); }
  // The legacy pair, the callback, then the editor callback, with the view kept alive.
  void sendScrollEvent(EventType type);

  // The lowest allowed container y (H - container height) and the widest x travel.
  float minContainerY() const;
  float containerOverhangX() const;

  NodeLink<Layout> _innerContainer{this};  // a protected child (z 1, tag 1)
  Direction _direction = Direction::VERTICAL;
  Vec2 _autoScrollDir;
  // Plain boundaries (the view's edges) and bounce boundaries (a third of the view beyond).
  float _topBoundary = 0.0f;
  float _bottomBoundary = 0.0f;
  float _leftBoundary = 0.0f;
  float _rightBoundary = 0.0f;
  float _bounceTopBoundary = 0.0f;
  float _bounceBottomBoundary = 0.0f;
  float _bounceLeftBoundary = 0.0f;
  float _bounceRightBoundary = 0.0f;
  bool _autoScroll = false;
  float _autoScrollAddUpTime = 0.0f;     // seconds since the auto-scroll started
  float _autoScrollOriginalSpeed = 0.0f;  // points per second at the start
  float _autoScrollAcceleration = -1000.0f;
  bool _isAutoScrollSpeedAttenuated = false;
  bool _needCheckAutoScrollDestination = false;  // the constant-speed form stops on the destination
  Vec2 _autoScrollDestination;
  bool _bePressed = false;
  float _slidTime = 0.0f;  // seconds the current drag has lasted
  Vec2 _moveChildPoint;
  float _childFocusCancelOffset = 5.0f;  // points a child's touch travels before the view takes it
  bool _leftBounceNeeded = false;
  bool _topBounceNeeded = false;
  bool _rightBounceNeeded = false;
  bool _bottomBounceNeeded = false;
  bool _bounceEnabled = false;
  bool _bouncing = false;
  Vec2 _bounceDir;
  float _bounceOriginalSpeed = 0.0f;
  bool _inertiaScrollEnabled = true;
  Ref* _scrollViewEventListener = nullptr;  // not retained
  SEL_ScrollViewEvent _scrollViewEventSelector = nullptr;
  ccScrollViewCallback _eventCallback;

 private:
  static ObjectFactory::TInfo __Type;
};

}  // namespace gx::ui
