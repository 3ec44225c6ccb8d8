// The base of everything in the scene tree. A node has a transform relative to its parent
// (position, rotation, scale, skew, anchor point, content size), an ordered list of
// retained children, a tag and a name for look-ups, colour and opacity that may cascade to
// its children and a camera mask. Every frame the scene's camera passes visit the root:
// each node brings its matrices up to date, queues its render commands and visits its
// children in z-order. A node also enters and leaves the running scene, runs actions
// through the action manager, schedules callbacks through the scheduler, pauses its event
// listeners, reports its life cycle to the script host and carries components.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/Ref.h"
#include "base/RefPtr.h"
#include "base/Scheduler.h"
#include "base/Types.h"
#include "base/Vector.h"
#include "math/Geometry.h"
#include "math/Mat4.h"
#include "math/Quaternion.h"
#include "math/Vec2.h"
#include "math/Vec3.h"

namespace gx {

class Action;
class ActionManager;
class Component;
class ComponentContainer;
class Director;
class EventDispatcher;
class GLProgram;
class GLProgramState;
class PhysicsBodyProtocol;
class Renderer;
class Scene;
class Touch;

// Aligned to a cache line, so that the fields grouped by line below stay on one line each.
class alignas(64) Node : public Ref {
 public:
  // The tag of a node that nobody tagged.
  static const int INVALID_TAG = -1;

  // Visit flags passed from parent to child.
  enum {
    DIRTY_TRANSFORM = 1 << 0,     // a transform on the path from the root changed
    DIRTY_CONTENT_SIZE = 1 << 1,  // the parent's content size changed
  };

  static Node* create();

  // Nodes live packed in the node heap (base/NodeHeap.h) rather than in the C library's
  // aligned blocks, which pad every node by more than a cache line.
  static void* operator new(size_t size, std::align_val_t alignment);
  static void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept;
  static void operator delete(void* node, size_t size, std::align_val_t alignment) noexcept;

  // Stamped into a child by every add and reorder; breaks ties of equal local z-order.
  static int s_globalOrderOfArrival;

  virtual std::string getDescription() const;

  // --- z-order --------------------------------------------------------------------------
  virtual void setLocalZOrder(int localZOrder);
  virtual void setZOrder(int localZOrder) { setLocalZOrder(localZOrder); }
  // Stores the value and nothing else (the parent's sort uses it).
  virtual void _setLocalZOrder(int z) { _localZOrder = z; }
  virtual int getLocalZOrder() const { return _localZOrder; }
  virtual int getZOrder() const { return getLocalZOrder(); }
  virtual void setGlobalZOrder(float globalZOrder);
  virtual float getGlobalZOrder() const { return _globalZOrder; }

  // --- scale ----------------------------------------------------------------------------
  virtual void setScaleX(float scaleX);
  virtual float getScaleX() const { return _scaleX; }
  virtual void setScaleY(float scaleY);
  virtual float getScaleY() const { return _scaleY; }
  virtual void setScaleZ(float scaleZ);
  virtual float getScaleZ() const { return _scaleZ; }
  virtual void setScale(float scale);
  virtual float getScale() const { return _scaleX; }
  virtual void setScale(float scaleX, float scaleY);

  // --- position -------------------------------------------------------------------------
  virtual void setPosition(const Vec2& position);
  virtual void setNormalizedPosition(const Vec2& position);
  virtual const Vec2& getPosition() const { return _position; }
  virtual const Vec2& getNormalizedPosition() const { return _rare ? _rare->normalizedPosition : Vec2::ZERO; }
  // Inline, with setRotation: a script may move and turn tens of thousands of sprites a frame.
  virtual void setPosition(float x, float y) {
    if (_position.x == x && _position.y == y) return;
    _position.x = x;
    _position.y = y;
    markTransformDirty();
    _usingNormalizedPosition = false;
    if (_hasPhysicsBody) physicsTransformChanged();
  }
  virtual void getPosition(float* x, float* y) const;
  virtual void setPositionX(float x);
  virtual float getPositionX() const { return _position.x; }
  virtual void setPositionY(float y);
  virtual float getPositionY() const { return _position.y; }
  virtual void setPosition3D(const Vec3& position);
  virtual Vec3 getPosition3D() const { return Vec3(_position.x, _position.y, _positionZ); }
  virtual void setPositionZ(float positionZ);
  virtual void setVertexZ(float vertexZ) { setPositionZ(vertexZ); }
  virtual float getPositionZ() const { return _positionZ; }
  virtual float getVertexZ() const { return getPositionZ(); }

  // --- skew, anchor, size, visibility ----------------------------------------------------
  virtual void setSkewX(float skewX);
  virtual float getSkewX() const { return _skewX; }
  virtual void setSkewY(float skewY);
  virtual float getSkewY() const { return _skewY; }
  virtual void setAnchorPoint(const Vec2& anchorPoint);
  virtual const Vec2& getAnchorPoint() const { return _anchorPoint; }
  virtual const Vec2& getAnchorPointInPoints() const { return _anchorPointInPoints; }
  virtual void setContentSize(const Size& contentSize);
  virtual const Size& getContentSize() const { return _contentSize; }
  virtual void setVisible(bool visible);
  virtual bool isVisible() const { return _visible; }

  // --- rotation -------------------------------------------------------------------------
  virtual void setRotation(float rotation) {
    if (_rotationZ_X == rotation) return;
    _rotationZ_X = _rotationZ_Y = rotation;
    markTransformDirty();
    updateRotationQuat();
    if (_hasPhysicsBody) physicsTransformChanged();
  }
  virtual float getRotation() const { return _rotationZ_X; }
  virtual void setRotation3D(const Vec3& rotation);
  virtual Vec3 getRotation3D() const { return Vec3(_rotationX, _rotationY, _rotationZ_X); }
  virtual void setRotationQuat(const Quaternion& quat);
  virtual Quaternion getRotationQuat() const;
  virtual void setRotationSkewX(float rotationX);
  virtual void setRotationX(float rotationX) { setRotationSkewX(rotationX); }
  virtual float getRotationSkewX() const { return _rotationZ_X; }
  virtual float getRotationX() const { return getRotationSkewX(); }
  virtual void setRotationSkewY(float rotationY);
  virtual void setRotationY(float rotationY) { setRotationSkewY(rotationY); }
  virtual float getRotationSkewY() const { return _rotationZ_Y; }
  virtual float getRotationY() const { return getRotationSkewY(); }

  virtual void ignoreAnchorPointForPosition(bool ignore);
  virtual bool isIgnoreAnchorPointForPosition() const { return _ignoreAnchorPointForPosition; }

  // --- children -------------------------------------------------------------------------
  virtual void addChild(Node* child);
  virtual void addChild(Node* child, int localZOrder);
  virtual void addChild(Node* child, int localZOrder, int tag);
  virtual void addChild(Node* child, int localZOrder, const std::string& name);
  virtual Node* getChildByTag(int tag) const;
  virtual Node* getChildByName(const std::string& name) const;
  // Searches children by name patterns ("//name" recursive, "a/b" by levels, "/.." the
  // parent level); the callback returns true to stop. True when a callback stopped it.
  virtual bool enumerateChildren(const std::string& name, std::function<bool(Node* node)> callback) const;
  virtual Vector<Node*>& getChildren() { return _children; }
  virtual const Vector<Node*>& getChildren() const { return _children; }
  virtual ssize_t getChildrenCount() const { return _children.size(); }
  // Names `parent` as this node's parent without making it a child of `parent`: transforms,
  // the scene and cascading read it, the visit does not. Refused, with a logged reason and
  // nothing changed, when `parent` is this node, one of its descendants or a node this node
  // draws (the parents would make a circle, or this node would draw one of its ancestors), and
  // when this node is a child of its present parent (it leaves it by removeFromParent). A
  // parent named here never outlives itself: when it is freed, the node has no parent.
  virtual void setParent(Node* parent);
  // Appends what a visit of this node draws, or what it tells of entering and leaving the
  // scene, besides its children (see NodeLink.h): protected children, a stencil, a target...
  // A node listed here whose parent is not this node must be counted as its link (NodeLink.h).
  virtual void appendLinkedNodes(std::vector<const Node*>& /*nodes*/) const {}
  // The links held by this node and by the nodes under it (see NodeLink.h): zero spares an
  // addChild of this node the search for a circle.
  int getLinksBelow() const { return _linksBelow; }
  // Whether a visit of this node would come to `node` or one of its ancestors (this node being
  // one of them counts), through the children and the linked nodes: drawing this node under
  // `node` would never end.
  bool wouldVisitAncestorOf(const Node* node) const;
  // Whether this node may draw `linked` besides its children: not when a visit of `linked`
  // would come back to this node or one of its ancestors. Logs "<what> is this node, one of
  // its ancestors or draws one" when not; null is always allowed.
  bool canLink(const Node* linked, const char* what) const;
  virtual Node* getParent() { return _parent; }
  virtual const Node* getParent() const { return _parent; }
  virtual void removeFromParent();
  virtual void removeFromParentAndCleanup(bool cleanup);
  virtual void removeChild(Node* child, bool cleanup = true);
  virtual void removeChildByTag(int tag, bool cleanup = true);
  virtual void removeChildByName(const std::string& name, bool cleanup = true);
  virtual void removeAllChildren();
  virtual void removeAllChildrenWithCleanup(bool cleanup);
  virtual void reorderChild(Node* child, int localZOrder);
  virtual void sortAllChildren();

  // --- identity and user data -----------------------------------------------------------
  virtual int getTag() const { return _tag; }
  virtual void setTag(int tag) { _tag = tag; }
  virtual const std::string& getName() const;
  virtual void setName(const std::string& name);
  virtual void* getUserData() { return _rare ? _rare->userData : nullptr; }
  virtual const void* getUserData() const { return _rare ? _rare->userData : nullptr; }
  virtual void setUserData(void* userData) { rare().userData = userData; }
  virtual Ref* getUserObject() { return _rare ? _rare->userObject.get() : nullptr; }
  virtual const Ref* getUserObject() const { return _rare ? _rare->userObject.get() : nullptr; }
  virtual void setUserObject(Ref* userObject);

  // --- GL program -----------------------------------------------------------------------
  virtual void setGLProgramState(GLProgramState* glProgramState);
  virtual void setGLProgram(GLProgram* glProgram);
  GLProgramState* getGLProgramState() const { return _glProgramState; }
  GLProgram* getGLProgram() const;

  // --- life cycle -----------------------------------------------------------------------
  virtual bool isRunning() const { return _running; }
  virtual void onEnter();
  virtual void onEnterTransitionDidFinish();
  virtual void onExit();
  virtual void onExitTransitionDidStart();
  // Ends all actions and schedules for good, tells the script host, then the children.
  virtual void cleanup();

  void setOnEnterCallback(const std::function<void()>& callback) { rare().onEnter = callback; }
  const std::function<void()>& getOnEnterCallback() const { return callbackOrNone(&RareState::onEnter); }
  void setOnExitCallback(const std::function<void()>& callback) { rare().onExit = callback; }
  const std::function<void()>& getOnExitCallback() const { return callbackOrNone(&RareState::onExit); }
  void setonEnterTransitionDidFinishCallback(const std::function<void()>& callback) {
    rare().onEnterTransitionDidFinish = callback;
  }
  const std::function<void()>& getonEnterTransitionDidFinishCallback() const {
    return callbackOrNone(&RareState::onEnterTransitionDidFinish);
  }
  void setonExitTransitionDidStartCallback(const std::function<void()>& callback) {
    rare().onExitTransitionDidStart = callback;
  }
  const std::function<void()>& getonExitTransitionDidStartCallback() const {
    return callbackOrNone(&RareState::onExitTransitionDidStart);
  }

  // --- drawing --------------------------------------------------------------------------
  // Queues the node's render commands; empty here.
  virtual void draw(Renderer* renderer, const Mat4& transform, uint32_t flags);
  virtual void draw();
  virtual void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
  virtual void visit();

  // The scene at the root of the node's tree, or null.
  virtual Scene* getScene() const;
  virtual Rect getBoundingBox() const;
  virtual Rect boundingBox() const { return getBoundingBox(); }

  // --- services -------------------------------------------------------------------------
  virtual void setEventDispatcher(EventDispatcher* dispatcher);
  virtual EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }
  virtual void setActionManager(ActionManager* actionManager);
  virtual ActionManager* getActionManager() { return _actionManager; }
  virtual const ActionManager* getActionManager() const { return _actionManager; }
  virtual Action* runAction(Action* action);
  virtual void setScheduler(Scheduler* scheduler);
  virtual Scheduler* getScheduler() { return _scheduler; }
  virtual const Scheduler* getScheduler() const { return _scheduler; }
  // Resumes (pauses) the node's schedules, actions and event listeners.
  virtual void resume();
  virtual void pause();
  // The per-frame callback: the script update handler, then the components.
  virtual void update(float delta);
  virtual void updateTransform();

  void stopAllActions();
  void stopAction(Action* action);
  void stopActionByTag(int tag);
  void stopAllActionsByTag(int tag);
  Action* getActionByTag(int tag);
  ssize_t getNumberOfRunningActions() const;

  bool isScheduled(const std::string& key) const;
  void scheduleUpdate();
  void scheduleUpdateWithPriority(int priority);
  // Replaces an earlier script update handler (which the script host drops).
  void scheduleUpdateWithPriorityLua(int handler, int priority);
  void unscheduleUpdate();
  void schedule(SEL_SCHEDULE selector);
  void schedule(SEL_SCHEDULE selector, float interval);
  void schedule(SEL_SCHEDULE selector, float interval, unsigned int repeat, float delay);
  void unschedule(SEL_SCHEDULE selector);
  void unscheduleAllCallbacks();
  int getScriptUpdateHandler() const { return _scriptUpdateHandler; }

  // --- transforms -----------------------------------------------------------------------
  virtual const Mat4& getNodeToParentTransform() const;
  virtual AffineTransform getNodeToParentAffineTransform() const;
  virtual void setNodeToParentTransform(const Mat4& transform);
  virtual AffineTransform nodeToParentTransform() const { return getNodeToParentAffineTransform(); }
  virtual const Mat4& getParentToNodeTransform() const;
  virtual AffineTransform getParentToNodeAffineTransform() const;
  virtual AffineTransform parentToNodeTransform() const { return getParentToNodeAffineTransform(); }
  virtual Mat4 getNodeToWorldTransform() const;
  virtual AffineTransform getNodeToWorldAffineTransform() const;
  virtual AffineTransform nodeToWorldTransform() const { return getNodeToWorldAffineTransform(); }
  virtual Mat4 getWorldToNodeTransform() const;
  virtual AffineTransform getWorldToNodeAffineTransform() const;
  virtual AffineTransform worldToNodeTransform() const { return getWorldToNodeAffineTransform(); }

  void setAdditionalTransform(Mat4* additionalTransform);
  void setAdditionalTransform(const AffineTransform& additionalTransform);

  Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
  Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
  Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
  Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;
  Vec2 convertTouchToNodeSpace(Touch* touch) const;
  Vec2 convertTouchToNodeSpaceAR(Touch* touch) const;

  // --- components -----------------------------------------------------------------------
  Component* getComponent(const std::string& name);
  virtual bool addComponent(Component* component);
  virtual bool removeComponent(const std::string& name);
  virtual bool removeComponent(Component* component);
  virtual void removeAllComponents();

  // --- physics --------------------------------------------------------------------------
  // Attaches a body (retained; null detaches), taking it from a node that carried it before,
  // and adds it to the world of the node's scene.
  void setPhysicsBody(PhysicsBodyProtocol* body);
  PhysicsBodyProtocol* getPhysicsBody() const;
  // Takes the bodies of this node and of its descendants out of their worlds.
  void removeFromPhysicsWorld();
  // Pushes the transforms of the nodes that carry bodies into the bodies; the world calls it on
  // its scene before it steps.
  virtual void updatePhysicsBodyTransform(const Mat4& parentTransform, uint32_t parentFlags, float parentScaleX,
                                          float parentScaleY);
  // Takes the body's position and rotation back into the node; run by the visit.
  void updateTransformFromPhysics(const Mat4& parentTransform, uint32_t parentFlags);

  // --- colour and opacity ---------------------------------------------------------------
  virtual uint8_t getOpacity() const { return _realOpacity; }
  virtual uint8_t getDisplayedOpacity() const { return _displayedOpacity; }
  virtual void setOpacity(uint8_t opacity);
  virtual void updateDisplayedOpacity(uint8_t parentOpacity);
  virtual bool isCascadeOpacityEnabled() const { return _cascadeOpacityEnabled; }
  virtual void setCascadeOpacityEnabled(bool enabled);
  virtual const Color3B& getColor() const { return _realColor; }
  virtual const Color3B& getDisplayedColor() const { return _displayedColor; }
  virtual void setColor(const Color3B& color);
  virtual void updateDisplayedColor(const Color3B& parentColor);
  virtual bool isCascadeColorEnabled() const { return _cascadeColorEnabled; }
  virtual void setCascadeColorEnabled(bool enabled);
  // Nodes that carry vertex colours override these three.
  virtual void setOpacityModifyRGB(bool) {}
  virtual bool isOpacityModifyRGB() const { return false; }

  // --- camera mask, arrival order -------------------------------------------------------
  unsigned short getCameraMask() const { return _cameraMask; }
  void setCameraMask(unsigned short mask, bool applyChildren = true);
  int getOrderOfArrival() const { return _orderOfArrival; }
  void setOrderOfArrival(int orderOfArrival) { _orderOfArrival = orderOfArrival; }

  virtual bool init();

 protected:
  Node();
  ~Node() override;
  // Weak pointers to the node read null before any destructor of it runs: what a derived
  // destructor lets go (a bone's tween, a display) may read its weak pointer back to the node.
  void willBeDestroyed() override;

  virtual void updateCascadeOpacity();
  virtual void disableCascadeOpacity();
  virtual void updateCascadeColor();
  virtual void disableCascadeColor();
  virtual void updateColor() {}

  void addChildHelper(Node* child, int localZOrder, int tag, const std::string& name, bool setTag);
  // Why `child` cannot be added under this node (null, already a child elsewhere, this node or
  // one of its ancestors, or a node that draws one of them: a cycle that visits and enters
  // would follow for ever); null when it can.
  const char* refusalOfChild(const Node* child) const;
  // refusalOfChild, logged as "<caller>: <reason>"; true when the child can be added.
  bool canAddChild(const Node* child, const char* caller) const;
  void detachChild(Node* child, ssize_t index, bool doCleanup);
  // Takes the node at `index` out of `list` (the children, or another list this node parents),
  // telling the list's walks, and then lets it leave this node (releaseChild), held meanwhile.
  // Its handlers run once it is out of the list: a removal they ask of it again finds nothing.
  void takeOutOf(Vector<Node*>& list, ssize_t index, bool cleanup);
  // Calls `call` on every node of `list` (the children, or another list this node parents) that
  // is still in it at its turn, and runs when `runningOnly`; what is appended meanwhile is not
  // called (see base/ListWalk.h).
  static void callEach(const Vector<Node*>& list, void (Node::*call)(), bool runningOnly = false);
  // Enters every node of `list` that does not run, those appended meanwhile included.
  static void enterEach(const Vector<Node*>& list);
  // Cleans up every node of `list` still in it at its turn, marking each as reached first.
  void cleanEach(const Vector<Node*>& list);
  // Makes `parent` the parent of `child`, which a list of `parent` (its children, protected
  // children...) holds from now on, or null when that list lets it go.
  static void adopt(Node* child, Node* parent);
  // `delta` links more (fewer, when negative) held by this node: counted here and on every
  // ancestor (see NodeLink.h).
  void countLinksBelow(int delta);
  // Brings a child that was just given this node as parent into the running scene and
  // passes the cascaded colour and opacity down.
  void enterAddedChild(Node* child);
  // Takes `child`, which the caller already took out of the list that held it, out of the
  // running scene (while it runs), cleans it up when asked and clears its parent.
  void releaseChild(Node* child, bool cleanup);
  // Empties `list` (the children, or another list this node parents), telling its walks, then
  // releases each node it held, in order.
  void releaseAllChildren(Vector<Node*>& list, bool cleanup);
  // For a destructor: clears the parent of every node of `list` that still names this node, so
  // that a child another owner keeps alive never points at freed memory. A subclass whose
  // destructor empties the children itself calls it first.
  void forgetChildren(const Vector<Node*>& list);
  // Takes the body's place back when the node carries one, resolves the normalised position and
  // returns the flags for the children.
  uint32_t processParentFlags(const Mat4& parentTransform, uint32_t parentFlags);
  // The flags for the children and the model-view, without touching the change flags.
  uint32_t computeChildFlags(const Mat4& parentTransform, uint32_t parentFlags);
  // Tells the body's world that node transforms must reach the bodies.
  void physicsTransformChanged();
  // Adds the bodies of a child's subtree to the world of this node's scene, when it has one.
  void addToPhysicsWorldOfScene(Node* child);
  // Nodes that carry a body, process-wide: while there is none, adding and removing children
  // never looks for bodies.
  static int s_nodesWithPhysicsBody;
  // The rotation accumulated from the root down to this node, for its body.
  float physicsRotationOf() const;
  // Whether the camera of the pass being visited sees this node.
  bool isVisitableByVisitingCamera() const;
  // The middle of a visit: sorts the children, visits those with a negative local z-order
  // (drawn behind), draws this node when the visiting camera sees it, then visits the rest,
  // all under the model-view transform and with the flags the visit computed.
  void visitChildrenAndSelf(Renderer* renderer, uint32_t flags);
  // The angle setters only mark the quaternion stale; it is computed when read.
  void updateRotationQuat() {
    // Turning a sprite every frame must not pay three sines and cosines it may never use.
    _rotationQuatStale = true;
    _rotationQuatIsSource = false;
  }
  void syncRotationQuat() const;
  void updateRotation3D();
  // Whether the node-to-parent matrix is a plain 2D transform (no X or Y rotation, skew,
  // additional transform or quaternion set directly), which the fast path computes.
  bool hasTransform2D() const { return _planarTransform && !_rotationQuatIsSource; }
  // Brings _planarTransform up to date after an X or Y rotation, a skew or the additional
  // transform changed.
  void updatePlanarTransform();
  // The terms of such a matrix that vary with the node besides z: m[0], m[1], m[4], m[5], m[12], m[13].
  struct Affine2D {
    float a, b, c, d, tx, ty;
  };
  Affine2D computeAffine2D() const;
  void computeTransform2D(Mat4* transform) const;
  void computeTransformGeneral() const;
  void markTransformDirty() {
    _transformUpdated = true;
    _transformDirty = true;
    _inverseDirty = true;
  }
  void sendScriptNodeEvent(int action);

  // What the frame touches comes first, grouped by cache line (a node starts on a line, see
  // the class's alignment): the transform setters write line 0 only, a visit reads lines 0 to 2
  // (a leaf's model-view is written whole there), so scripts that move tens of thousands of
  // sprites and the visit that draws them touch few lines of each node.
  // Line 0, after the object header: what the setters of position and rotation write.
  Vec2 _position;                 // in the parent, points
  float _rotationZ_X = 0;         // the 2D rotation, applied to the X axis (degrees)
  float _rotationZ_Y = 0;         // the rotation applied to the Y axis (degrees)
  bool _transformUpdated = true;  // a transform property changed since the last visit
  mutable bool _transformDirty = true;
  mutable bool _inverseDirty = true;
  bool _usingNormalizedPosition = false;
  bool _normalizedPositionDirty = false;
  bool _contentSizeDirty = true;
  mutable bool _rotationQuatStale = false;  // an angle changed since the quaternion was computed
  // setRotationQuat stored the quaternion: the angles read back from it (through atan) may
  // not give it again, so the matrix is built from the quaternion itself.
  bool _rotationQuatIsSource = false;
  bool _planarTransform = true;  // no X or Y rotation, skew or additional transform
  bool _visible = true;
  // Carries a physics body: the setters above tell its world, the visit takes its place back.
  bool _hasPhysicsBody = false;
  bool _useAdditionalTransform = false;
  bool _reorderChildDirty = false;
  // Sprite's batch flags (the quad in its batch node's atlas is stale; that was pushed to its
  // descendants) and its last visibility answer. Every transform setter of a sprite tests the
  // first two, every visit reads the third: here, beside the flags both write anyway, they cost
  // no cache line of their own.
  bool _dirty = false;
  bool _recursiveDirty = false;
  bool _insideBounds = true;

  // Line 1: the rest of what a visit reads.
  float _positionZ = 0;  // also called the vertex Z
  float _scaleX = 1;
  float _scaleY = 1;
  float _scaleZ = 1;
  Vec2 _anchorPointInPoints;                  // anchor point times content size
  float _globalZOrder = 0;                    // order of the node's render commands in the renderer
  unsigned short _cameraMask = 1;             // camera flags that see the node
  bool _ignoreAnchorPointForPosition = false;  // read with the scales when the matrix is made
  GLProgramState* _glProgramState = nullptr;  // retained
  Vector<Node*> _children;                    // retained

  // Line 2.
  Mat4 _modelViewTransform;  // parent model-view × node-to-parent, computed in the visit

  // Line 3: read less often (sorting, batch nodes, nodes that do not move or turn in 3D).
  Node* _parent = nullptr;  // not retained
  int _localZOrder = 0;
  float _rotationX = 0;  // degrees about X
  float _rotationY = 0;  // degrees about Y
  float _skewX = 0;      // degrees
  float _skewY = 0;
  mutable Mat4 _transform;  // cached node-to-parent matrix

  // The rest, ordered so that no padding is left between the fields: with the rare state's
  // part, the node fills six cache lines whole (the lines of a sprite's own fields follow).
  Vec2 _anchorPoint;  // normalised
  Size _contentSize;  // untransformed size, points
  int _tag = INVALID_TAG;
  int _orderOfArrival = 0;  // tie-break of equal local z-order
  int _linksBelow = 0;      // links held by this node and the nodes under it (see NodeLink.h)

  Director* _director;                // not retained
  Scheduler* _scheduler;              // retained; the director's at construction
  ActionManager* _actionManager;      // retained
  EventDispatcher* _eventDispatcher;  // retained

  int _scriptUpdateHandler = 0;  // the script host's handler id, 0 when none
  int _scriptType;               // the script engine's kind when the node was made

  // The physics body and what the node keeps for it; made when a body is first attached.
  struct PhysicsLink;
  std::unique_ptr<PhysicsLink> _physics;

  uint8_t _displayedOpacity = 255;
  uint8_t _realOpacity = 255;
  Color3B _displayedColor = Color3B::WHITE;
  Color3B _realColor = Color3B::WHITE;
  bool _cascadeColorEnabled = false;
  bool _cascadeOpacityEnabled = false;
  bool _running = false;  // between onEnter and onExit
  bool _isTransitionFinished = false;
  // Its exit transition started since it last entered: a removal does not start it again.
  bool _exitTransitionStarted = false;
  // Its parent's clean-up walk under way has reached it: a removal does not clean it again.
  bool _cleanupReached = false;
  bool _cleaningUp = false;  // this node's clean-up walks its lists
  // setName was called: only such a node answers a look-up by name, "" included. The name
  // itself lives in the rare state, made only for a name that is not empty.
  bool _nameSet = false;

  // What few nodes use, made on its first use: a node that only moves and draws (the tens of
  // thousands of sprites of a game) carries one pointer for all of it.
  const Quaternion& rotationQuat() const { return _rare ? _rare->rotationQuat : Quaternion::identity(); }
  struct RareState {
    std::string name;
    size_t hashOfName = 0;                                   // speeds up name comparison; set with the name
    void* userData = nullptr;                                // not owned
    RefPtr<Ref> userObject;                                  // held until replaced or the node goes
    std::unique_ptr<ComponentContainer> componentContainer;  // created on the first add
    Mat4 additionalTransform;                                // applied while _useAdditionalTransform
    Mat4 inverse;  // cached parent-to-node matrix, valid while !_inverseDirty
    // Set by the 3D rotation setters or computed from the angles when read: a node turned only
    // in the plane never needs it, and the identity is what one without it answers.
    Quaternion rotationQuat;
    Vec2 normalizedPosition;  // fraction of the parent's content size, while _usingNormalizedPosition
    std::function<void()> onEnter;
    std::function<void()> onExit;
    std::function<void()> onEnterTransitionDidFinish;
    std::function<void()> onExitTransitionDidStart;
    // Nodes that named this node their parent with setParent, not being its children; not
    // retained. Each leaves the list when it goes or names another parent; when this node
    // goes, they have no parent.
    std::vector<Node*> namedAsParentBy;
  };
  mutable std::unique_ptr<RareState> _rare;
  RareState& rare() const;  // made on the first call
  const std::function<void()>& callbackOrNone(std::function<void()> RareState::*callback) const;
  // Whether this node's parent was named by setParent (it is not in one of the parent's lists).
  bool parentNamedByHand() const;
  // Takes this node out of the list of nodes that named its parent by hand.
  void leaveParentNamedByHand();
  // For the destructor: the nodes that named this node their parent have none from now on.
  void orphanNodesNamingThis();
  // Points this node at `parent` (null for none), moving the links counted below it from the
  // old parent's ancestors to the new one's: the one place where the parent pointer changes.
  void placeUnder(Node* parent);
  ComponentContainer* components() const;  // null until a component was added

 private:
  friend class NodeLinks;  // counts a link on its holder
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
};

// Child order: local z-order, then order of arrival.
bool nodeComparisonLess(Node* n1, Node* n2);

// How far ahead of the child being visited or updated its successors are fetched into the cache.
constexpr ssize_t kChildrenAhead = 4;
// Asks for the parts of `node` that a visit reads (its first cache lines and those of a drawing
// subclass's own fields, a sprite's quad and draw command) to be fetched into the cache.
// Siblings lie all over the heap, so a loop over tens of thousands of children otherwise waits
// on memory for each. Never faults, so a smaller node or a null one is harmless.
void prefetchForVisit(const Node* node);

}  // namespace gx
