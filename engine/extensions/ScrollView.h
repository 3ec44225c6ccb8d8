// A window (the view) onto a larger node (the container) that the user moves with one finger,
// flings so that it coasts and slows down, pulls past its ends against a resistance after
// which it springs back, and scales with two fingers. What lies outside the view is cut off
// with the GL scissor test, inside any scissor box an ancestor has set.
//
// An offset is the container's position in the scroll view's own space: (0, 0) puts the
// container's lower-left corner on the view's; moving the content up or left makes it
// negative. The scroll view's own content size is the view size; the content size it reports
// and accepts is the container's.
#pragma once

#include <string>

#include "2d/ActionTween.h"
#include "2d/Layer.h"
#include "2d/NodeLink.h"
#include "base/RefPtr.h"
#include "base/Vector.h"
#include "math/Geometry.h"
#include "math/Vec2.h"
#include "renderer/CustomCommand.h"

namespace gx {
class EventListenerTouchOneByOne;
class Renderer;
class Touch;
}  // namespace gx

namespace gx::extension {

class ScrollView;

class ScrollViewDelegate {
 public:
  virtual ~ScrollViewDelegate() = default;
  virtual void scrollViewDidScroll(ScrollView* view) = 0;
  virtual void scrollViewDidZoom(ScrollView* view) = 0;
};

class ScrollView : public Layer, public ActionTweenDelegate {
 public:
  enum class Direction : int { NONE = -1, HORIZONTAL = 0, VERTICAL = 1, BOTH = 2 };

  // Seconds of an animated offset or zoom.
  static constexpr float kBounceDuration = 0.15f;
  // The finger has to travel this far (in inches) before the content follows.
  static constexpr float kMoveInches = 7.0f / 160.0f;
  // How far past the offset range (a fraction of the view) a fling may carry the content.
  static constexpr float kInsetRatio = 0.2f;
  // The speed kept from one frame of a fling to the next.
  static constexpr float kDecelerationRate = 0.95f;
  // The share of a drag that moves content lying past its range.
  static constexpr float kOutOfRangeDamping = 0.35f;

  // A 200 x 200 view over a container of its own.
  static ScrollView* create();
  // A null container gives a container layer of the scroll view's own.
  static ScrollView* create(Size size, Node* container = nullptr);

  ScrollView();
  ~ScrollView() override;

  bool init() override;
  // False, logged and with nothing changed, for a container that setContainer would refuse.
  virtual bool initWithViewSize(Size size, Node* container = nullptr);

  // --- offsets and zoom ------------------------------------------------------------------------
  // Not bounceable: the offset is clamped into its range (the lower bound wins).
  void setContentOffset(Vec2 offset, bool animated = false);
  Vec2 getContentOffset();
  // Moves there in `duration` seconds; the delegate hears of every frame and of the end.
  void setContentOffsetInDuration(Vec2 offset, float duration);
  void setZoomScale(float scale);
  void setZoomScale(float scale, bool animated);
  float getZoomScale();
  void setZoomScaleInDuration(float scale, float duration);
  Vec2 minContainerOffset();
  Vec2 maxContainerOffset();
  // Brings the offset back into its range on the scrolling axes.
  void relocateContainer(bool animated);
  // The bounce limits around the offset range; nothing without a container.
  void updateInset();
  void updateTweenAction(float value, const std::string& key) override;

  // --- the view and the container ---------------------------------------------------------------
  Size getViewSize() const { return _viewSize; }
  void setViewSize(Size size);
  Node* getContainer() { return _container; }
  // Null is ignored; otherwise the scroll view's children all give way to the new container.
  // A container the tree refuses as this view's child (one with another parent, this view or
  // one of its ancestors, see Node::addChild) is logged and the old container stays.
  void setContainer(Node* container);
  // The view in world space, scaled by the view's and its ancestors' scales.
  Rect getViewRect();
  // Whether the node (a child of the container) meets the visible part of the container.
  bool isNodeVisible(Node* node);
  bool hasVisibleParents() const;
  // Pause or resume the container and its children; the sender is not used.
  void pause(Ref* sender);
  void resume(Ref* sender);

  // --- flags ------------------------------------------------------------------------------------
  float getMinScale() const { return _minScale; }
  void setMinScale(float minScale) { _minScale = minScale; }
  float getMaxScale() const { return _maxScale; }
  void setMaxScale(float maxScale) { _maxScale = maxScale; }
  bool isDragging() const { return _dragging; }
  bool isTouchMoved() const { return _touchMoved; }
  bool isBounceable() const { return _bounceable; }
  void setBounceable(bool bounceable) { _bounceable = bounceable; }
  bool isClippingToBounds() const { return _clippingToBounds; }
  void setClippingToBounds(bool clippingToBounds) { _clippingToBounds = clippingToBounds; }
  Direction getDirection() const { return _direction; }
  // Stores the direction; the content is not relocated.
  virtual void setDirection(Direction direction) { _direction = direction; }
  ScrollViewDelegate* getDelegate() { return _delegate; }
  void setDelegate(ScrollViewDelegate* delegate) { _delegate = delegate; }
  // A listener of its own (not swallowing) at the scroll view's scene-graph priority.
  void setTouchEnabled(bool enabled);
  bool isTouchEnabled() const;
  // The touches tracked now, first tracked first.
  const Vector<Touch*>& getTrackedTouches() const { return _touches; }

  // --- node -------------------------------------------------------------------------------------
  bool onTouchBegan(Touch* touch, Event* event) override;
  void onTouchMoved(Touch* touch, Event* event) override;
  void onTouchEnded(Touch* touch, Event* event) override;
  void onTouchCancelled(Touch* touch, Event* event) override;
  void setContentSize(const Size& size) override;
  const Size& getContentSize() const override;
  void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
  // The container: a link (see NodeLink.h), kept while a script takes it out of the tree.
  void appendLinkedNodes(std::vector<const Node*>& nodes) const override;
  using Node::addChild;
  void addChild(Node* child, int localZOrder, int tag) override;
  void addChild(Node* child, int localZOrder, const std::string& name) override;

  // Scheduled by the view itself.
  void deaccelerateScrolling(float dt);
  void performedAnimatedScroll(float dt);
  void stoppedAnimatedScroll(Node* node);

 protected:
  void beforeDraw();
  void onBeforeDraw();
  void afterDraw();
  void onAfterDraw();
  Vec2 inContainerSpace(Touch* touch) const;
  // Whether `container` (null: the view's own) can become the container: a child of this view
  // or a node the tree takes as one; logged as `caller`'s when not.
  bool canTakeContainer(const Node* container, const char* caller) const;

  ScrollViewDelegate* _delegate = nullptr;  // not retained
  Direction _direction = Direction::BOTH;
  bool _dragging = false;
  NodeLink<Node> _container{this};  // a child of the scroll view, held too: a script that takes
                                    // it out leaves a view that no longer shows it
  bool _touchMoved = false;
  Vec2 _maxInset;
  Vec2 _minInset;
  bool _bounceable = false;
  bool _clippingToBounds = false;
  Vec2 _scrollDistance;  // the last drag step: a fling's speed in points per frame
  Vec2 _touchPoint;      // the last finger (or two fingers' midpoint) in the view's space
  float _touchLength = 0.0f;  // two fingers' distance in the container when the pinch began
  Vector<Touch*> _touches;    // retained, so a touch that ends unseen (the view left the scene) stays valid
  Size _viewSize;
  float _minScale = 0.0f;
  float _maxScale = 0.0f;
  Rect _parentScissorRect;
  bool _scissorRestored = false;
  EventListenerTouchOneByOne* _touchListenerOneByOne = nullptr;  // held by the event dispatcher
  CustomCommand _beforeDrawCommand;
  CustomCommand _afterDrawCommand;
};

}  // namespace gx::extension
