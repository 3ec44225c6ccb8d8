#include "2d/Node.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <unordered_set>
#include <vector>

#include "2d/ActionManager.h"
#include "2d/Action.h"
#include "2d/Camera.h"
#include "2d/Component.h"
#include "2d/NamePattern.h"
#include "2d/NodeLink.h"
#include "2d/PhysicsProtocol.h"
#include "2d/Scene.h"
#include "2d/WeakNodePtr.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/ListWalk.h"
#include "base/NodeHeap.h"
#include "base/RefPtr.h"
#include "base/ScriptSupport.h"
#include "base/StringUtils.h"
#include "base/Touch.h"
#include "math/TransformUtils.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"

namespace gx {

namespace {

constexpr float kNodeDegreesToRadians = 0.017453292f;
constexpr float kNodeRadiansToDegrees = 57.29578f;

// The repeat count that means "forever" to the scheduler.
constexpr unsigned int kRepeatForever = 4294967294u;

// The installed script engine's kind, 0 without one.
int nodeScriptType() {
  ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
  return engine != nullptr ? engine->getScriptType() : 0;
}

ScriptEngineProtocol* scriptEngine() {
  return ScriptEngineManager::getInstance()->getScriptEngine();
}

uint8_t scaleChannel(uint8_t parent, uint8_t real) {
  return static_cast<uint8_t>(static_cast<double>(parent) * real / 255.0);
}

// The product of a planar local matrix (see isPlanar) with the parent, from the local terms
// that are not constants: the terms that multiply its zeros are left out and the others are
// added in the order of the full product, so the result is that of the full product.
void multiplyPlanar(const Mat4& parent, const float n0, const float n1, const float n4, const float n5,
                    const float n10, const float n12, const float n13, const float n14, Mat4* result) {
  const float* p = parent.m;
  float r[16];  // a local product: the compiler need not guard against aliasing
  for (int row = 0; row < 4; ++row) {
    r[row] = p[row] * n0 + p[4 + row] * n1;
    r[4 + row] = p[row] * n4 + p[4 + row] * n5;
    r[8 + row] = p[8 + row] * n10;
    r[12 + row] = p[row] * n12 + p[4 + row] * n13 + p[8 + row] * n14 + p[12 + row];
  }
  std::memcpy(result->m, r, sizeof(r));
}

// Whether a node-to-parent matrix moves only x and y (and scales and moves z): its third
// column is (0, 0, s, 0), its bottom row (0, 0, 0, 1) and x and y do not depend on z. Read as
// bits, so a negative zero takes the full product, which is right for it too.
bool isPlanar(const Mat4& local) {
  uint32_t bits[16];
  std::memcpy(bits, local.m, sizeof(bits));
  constexpr uint32_t kOne = 0x3f800000u;
  return (bits[2] | bits[3] | bits[6] | bits[7] | bits[8] | bits[9] | bits[11] | (bits[15] ^ kOne)) == 0;
}

// parent x local, for a model-view matrix.
void multiplyModelView(const Mat4& parent, const Mat4& local, Mat4* result) {
  if (!isPlanar(local)) {
    Mat4::multiply(parent, local, result);
    return;
  }
  const float* n = local.m;
  multiplyPlanar(parent, n[0], n[1], n[4], n[5], n[10], n[12], n[13], n[14], result);
}

}  // namespace

int Node::s_globalOrderOfArrival = 1;

bool nodeComparisonLess(Node* n1, Node* n2) {
  return n1->getLocalZOrder() < n2->getLocalZOrder() ||
         (n1->getLocalZOrder() == n2->getLocalZOrder() && n1->getOrderOfArrival() < n2->getOrderOfArrival());
}

// ---------------------------------------------------------------------------
// Construction and destruction
// ---------------------------------------------------------------------------

// Under AddressSanitizer nodes keep the C library's blocks, so that every node has the
// sanitizer's red zones and its freed memory is quarantined.
#if defined(__SANITIZE_ADDRESS__)
#define GX_NODES_IN_NODE_HEAP 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GX_NODES_IN_NODE_HEAP 0
#endif
#endif
#ifndef GX_NODES_IN_NODE_HEAP
#define GX_NODES_IN_NODE_HEAP 1
#endif

void* Node::operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  if (!GX_NODES_IN_NODE_HEAP || static_cast<size_t>(alignment) > NodeHeap::kAlignment)
    return ::operator new(size, alignment, std::nothrow);
  return NodeHeap::shared().allocate(size);
}

void* Node::operator new(size_t size, std::align_val_t alignment) {
  void* node = operator new(size, alignment, std::nothrow);
  if (node == nullptr) throw std::bad_alloc();
  return node;
}

void Node::operator delete(void* node, size_t size, std::align_val_t alignment) noexcept {
  if (!GX_NODES_IN_NODE_HEAP || static_cast<size_t>(alignment) > NodeHeap::kAlignment) {
    // The aligned form that matches the aligned new above; the sized one needs
    // -fsized-deallocation under clang.
    ::operator delete(node, alignment);
    return;
  }
  NodeHeap::shared().free(node, size);
}

Node::Node()
    : _director(Director::getInstance()),
      _scheduler(_director->getScheduler()),
      _actionManager(_director->getActionManager()),
      _eventDispatcher(_director->getEventDispatcher()),
      _scriptType(nodeScriptType()) {
  if (_scheduler != nullptr) _scheduler->retain();
  if (_actionManager != nullptr) _actionManager->retain();
  if (_eventDispatcher != nullptr) _eventDispatcher->retain();
}

Node* Node::create() {
  return createFrom(new (std::nothrow) Node(), [&](Node* node) { return node->init(); });
}

bool Node::init() {
  return true;
}

void Node::willBeDestroyed() {
  WeakNodePtr::nodeDestroyed(this);
}

Node::~Node() {
  // Again for a node deleted without a last release, and for a weak pointer that a derived
  // destructor set on it.
  WeakNodePtr::nodeDestroyed(this);
  // A parent named by hand never outlives itself, nor does a node that named one.
  orphanNodesNamingThis();
  leaveParentNamedByHand();
  placeUnder(nullptr);  // the links still counted here leave the parent's count
  if (_scriptUpdateHandler != 0) {
    if (ScriptEngineProtocol* engine = scriptEngine()) engine->removeScriptHandler(_scriptUpdateHandler);
    _scriptUpdateHandler = 0;  // removing the components must not drop it a second time
  }
  // Let go of the user object first, as before: it may look at the node while it goes.
  if (_rare) _rare->userObject.reset();
  if (_glProgramState != nullptr) _glProgramState->release();
  // The children outlive this destructor's body only as long as the vector does.
  forgetChildren(_children);
  removeAllComponents();
  if (_rare) _rare->componentContainer.reset();
  if (_physics != nullptr) setPhysicsBody(nullptr);
  if (_actionManager != nullptr) _actionManager->release();
  if (_scheduler != nullptr) {
    // A node released without cleanup must not leave callbacks that point at freed memory.
    _scheduler->unscheduleAllForTarget(this);
    _scheduler->release();
  }
  if (_eventDispatcher != nullptr) {
    _eventDispatcher->removeEventListenersForTarget(this, false);
    _eventDispatcher->release();
  }
}

void Node::forgetChildren(const Vector<Node*>& list) {
  // A node may list children whose parent is another (a bone lists its child bones, whose
  // parent is the armature): those keep theirs.
  for (Node* child : list) {
    if (child->_parent == this) child->placeUnder(nullptr);
  }
}

std::string Node::getDescription() const {
  return StringUtils::format("<Node | Tag = %d", _tag);
}

// ---------------------------------------------------------------------------
// z-order
// ---------------------------------------------------------------------------

void Node::setLocalZOrder(int z) {
  if (_localZOrder == z) return;
  _localZOrder = z;
  if (_parent != nullptr) _parent->reorderChild(this, z);
  if (_eventDispatcher != nullptr) _eventDispatcher->setDirtyForNode(this);
}

void Node::setGlobalZOrder(float globalZOrder) {
  if (_globalZOrder == globalZOrder) return;
  _globalZOrder = globalZOrder;
  if (_eventDispatcher != nullptr) _eventDispatcher->setDirtyForNode(this);
}

// ---------------------------------------------------------------------------
// Transform properties
// ---------------------------------------------------------------------------

void Node::setScaleX(float scaleX) {
  if (_scaleX == scaleX) return;
  _scaleX = scaleX;
  markTransformDirty();
  if (_hasPhysicsBody) physicsTransformChanged();
}

void Node::setScaleY(float scaleY) {
  if (_scaleY == scaleY) return;
  _scaleY = scaleY;
  markTransformDirty();
  if (_hasPhysicsBody) physicsTransformChanged();
}

void Node::setScaleZ(float scaleZ) {
  if (_scaleZ == scaleZ) return;
  _scaleZ = scaleZ;
  markTransformDirty();
}

void Node::setScale(float scale) {
  if (_scaleX == scale && _scaleY == scale && _scaleZ == scale) return;
  _scaleX = _scaleY = _scaleZ = scale;
  markTransformDirty();
  if (_hasPhysicsBody) physicsTransformChanged();
}

void Node::setScale(float scaleX, float scaleY) {
  if (_scaleX == scaleX && _scaleY == scaleY) return;
  _scaleX = scaleX;
  _scaleY = scaleY;
  markTransformDirty();
  if (_hasPhysicsBody) physicsTransformChanged();
}

void Node::setPosition(const Vec2& position) {
  setPosition(position.x, position.y);
}

void Node::getPosition(float* x, float* y) const {
  *x = _position.x;
  *y = _position.y;
}

void Node::setPositionX(float x) {
  setPosition(x, _position.y);
}

void Node::setPositionY(float y) {
  setPosition(_position.x, y);
}

void Node::setPositionZ(float positionZ) {
  if (_positionZ == positionZ) return;
  _positionZ = positionZ;
  markTransformDirty();
}

void Node::setPosition3D(const Vec3& position) {
  setPositionZ(position.z);
  setPosition(position.x, position.y);
}

void Node::setNormalizedPosition(const Vec2& position) {
  const Vec2& current = getNormalizedPosition();
  if (current.x == position.x && current.y == position.y) return;
  rare().normalizedPosition = position;
  _usingNormalizedPosition = true;
  _normalizedPositionDirty = true;
  markTransformDirty();
  if (_hasPhysicsBody) physicsTransformChanged();
}

void Node::setSkewX(float skewX) {
  if (_skewX == skewX) return;
  _skewX = skewX;
  updatePlanarTransform();
  markTransformDirty();
}

void Node::setSkewY(float skewY) {
  if (_skewY == skewY) return;
  _skewY = skewY;
  updatePlanarTransform();
  markTransformDirty();
}

void Node::setAnchorPoint(const Vec2& point) {
  if (point.x == _anchorPoint.x && point.y == _anchorPoint.y) return;
  // A body is centred on its node: a node that carries one keeps the centre anchor.
  if (_hasPhysicsBody && (point.x != 0.5f || point.y != 0.5f)) return;
  _anchorPoint = point;
  _anchorPointInPoints = Vec2(_contentSize.width * point.x, _contentSize.height * point.y);
  markTransformDirty();
}

void Node::setContentSize(const Size& size) {
  if (size.width == _contentSize.width && size.height == _contentSize.height) return;
  _contentSize = size;
  _anchorPointInPoints = Vec2(_contentSize.width * _anchorPoint.x, _contentSize.height * _anchorPoint.y);
  markTransformDirty();
  _contentSizeDirty = true;
}

void Node::setVisible(bool visible) {
  if (visible == _visible) return;
  _visible = visible;
  if (_visible) markTransformDirty();
}

void Node::ignoreAnchorPointForPosition(bool ignore) {
  if (ignore == _ignoreAnchorPointForPosition) return;
  _ignoreAnchorPointForPosition = ignore;
  markTransformDirty();
}

void Node::setRotationSkewX(float rotationX) {
  if (_rotationZ_X == rotationX) return;
  _rotationZ_X = rotationX;
  markTransformDirty();
  updateRotationQuat();
}

void Node::setRotationSkewY(float rotationY) {
  if (_rotationZ_Y == rotationY) return;
  _rotationZ_Y = rotationY;
  markTransformDirty();
  updateRotationQuat();
}

void Node::setRotation3D(const Vec3& rotation) {
  if (_rotationX == rotation.x && _rotationY == rotation.y && _rotationZ_X == rotation.z) return;
  markTransformDirty();
  _rotationX = rotation.x;
  _rotationY = rotation.y;
  _rotationZ_Y = _rotationZ_X = rotation.z;
  updatePlanarTransform();
  updateRotationQuat();
}

void Node::setRotationQuat(const Quaternion& quat) {
  rare().rotationQuat = quat;
  _rotationQuatStale = false;
  updateRotation3D();
  updatePlanarTransform();
  _rotationQuatIsSource = true;
  markTransformDirty();
}

Quaternion Node::getRotationQuat() const {
  syncRotationQuat();
  return rotationQuat();
}

void Node::syncRotationQuat() const {
  if (!_rotationQuatStale) return;
  _rotationQuatStale = false;
  const float halfRadX = _rotationX * kNodeDegreesToRadians / 2.f;
  const float halfRadY = _rotationY * kNodeDegreesToRadians / 2.f;
  const float halfRadZ = _rotationZ_X == _rotationZ_Y ? -_rotationZ_X * kNodeDegreesToRadians / 2.f : 0;
  const float coshalfRadX = std::cos(halfRadX), sinhalfRadX = std::sin(halfRadX);
  const float coshalfRadY = std::cos(halfRadY), sinhalfRadY = std::sin(halfRadY);
  const float coshalfRadZ = std::cos(halfRadZ), sinhalfRadZ = std::sin(halfRadZ);
  Quaternion& quat = rare().rotationQuat;
  quat.x = sinhalfRadX * coshalfRadY * coshalfRadZ - coshalfRadX * sinhalfRadY * sinhalfRadZ;
  quat.y = coshalfRadX * sinhalfRadY * coshalfRadZ + sinhalfRadX * coshalfRadY * sinhalfRadZ;
  quat.z = coshalfRadX * coshalfRadY * sinhalfRadZ - sinhalfRadX * sinhalfRadY * coshalfRadZ;
  quat.w = coshalfRadX * coshalfRadY * coshalfRadZ + sinhalfRadX * sinhalfRadY * sinhalfRadZ;
}

void Node::updateRotation3D() {
  const Quaternion& quat = rotationQuat();
  const float x = quat.x, y = quat.y, z = quat.z, w = quat.w;
  _rotationX = std::atan2(2.f * (w * x + y * z), 1.f - 2.f * (x * x + y * y));
  _rotationY = std::asin(2.f * (w * y - z * x));
  _rotationZ_X = std::atan(2.f * (w * z + x * y) / (1.f - 2.f * (y * y + z * z)));
  _rotationX *= kNodeRadiansToDegrees;
  _rotationY *= kNodeRadiansToDegrees;
  _rotationZ_X = _rotationZ_Y = -_rotationZ_X * kNodeRadiansToDegrees;
}

// ---------------------------------------------------------------------------
// Children
// ---------------------------------------------------------------------------

void Node::addChild(Node* child) {
  if (!canAddChild(child, "Node::addChild")) return;
  addChild(child, child->_localZOrder, child->getName());
}

void Node::addChild(Node* child, int localZOrder) {
  if (!canAddChild(child, "Node::addChild")) return;
  addChild(child, localZOrder, child->getName());
}

void Node::addChild(Node* child, int localZOrder, int tag) {
  if (!canAddChild(child, "Node::addChild")) return;
  addChildHelper(child, localZOrder, tag, "", true);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
  if (!canAddChild(child, "Node::addChild")) return;
  addChildHelper(child, localZOrder, INVALID_TAG, name, false);
}

namespace {

bool isSelfOrAncestor(const Node* node, const Node* of) {
  for (const Node* ancestor = of; ancestor != nullptr; ancestor = ancestor->getParent()) {
    if (ancestor == node) return true;
  }
  return false;
}

// Whether `node`, once under `parent` (as its child or by naming it its parent), would close
// a circle: it is `parent` or one of its ancestors, or what it draws leads to one.
bool wouldCloseCircle(const Node* node, const Node* parent) {
  return node->wouldVisitAncestorOf(parent);
}

// The search's memory, reused by every search so that its lists keep their size. A search
// never re-enters itself (appendLinkedNodes only lists), and nodes, hence searches, live on the
// main thread alone.
struct CircleSearch {
  std::vector<const Node*> ancestors;  // the node sought and its ancestors, sorted
  std::vector<const Node*> pending;    // reached nodes with links below, still to look into
  std::vector<const Node*> linked;     // what the node looked into draws besides its children
  std::unordered_set<const Node*> reached;
};

CircleSearch& circleSearch() {
  static CircleSearch search;
  return search;
}

}  // namespace

int NodeLinks::s_liveCount = 0;

void NodeLinks::count(Node* holder, int delta) {
  if (delta == 0) return;
  s_liveCount += delta;
  if (holder != nullptr) holder->countLinksBelow(delta);
}

void Node::countLinksBelow(int delta) {
  for (Node* node = this; node != nullptr; node = node->_parent) node->_linksBelow += delta;
}

void Node::placeUnder(Node* parent) {
  if (_linksBelow != 0) {
    if (_parent != nullptr) _parent->countLinksBelow(-_linksBelow);
    if (parent != nullptr) parent->countLinksBelow(_linksBelow);
  }
  _parent = parent;
}

bool Node::wouldVisitAncestorOf(const Node* node) const {
  if (isSelfOrAncestor(this, node)) return true;
  // A visit reaches a node's subtree, and what the links in it hold: without a link, the
  // subtree holds an ancestor of `node` only when this node is one, which it is not.
  if (_linksBelow == 0) return false;
  CircleSearch& search = circleSearch();
  search.ancestors.clear();
  for (const Node* ancestor = node; ancestor != nullptr; ancestor = ancestor->_parent) {
    search.ancestors.push_back(ancestor);
  }
  std::sort(search.ancestors.begin(), search.ancestors.end(), std::less<const Node*>());
  const auto isAncestor = [&search](const Node* reachedNode) {
    return std::binary_search(search.ancestors.begin(), search.ancestors.end(), reachedNode,
                              std::less<const Node*>());
  };
  search.reached.clear();
  search.reached.insert(this);
  search.pending.assign(1, this);
  // A node listed by the one that reached it, which is its parent, is an ancestor of `node` only
  // if its parent is one: only a linked node or a child listed elsewhere (a bone's child bone) is
  // compared. Each node is looked into once: a linked node may be shared (a stencil that is also
  // a child), and without this a chain of such nodes would be looked into once per path.
  const auto reachesAncestor = [&](const Node* reachedNode, const Node* from) {
    if (reachedNode == nullptr) return false;
    if (reachedNode->_parent != from && isAncestor(reachedNode)) return true;
    if (reachedNode->_linksBelow != 0 && search.reached.insert(reachedNode).second) {
      search.pending.push_back(reachedNode);
    }
    return false;
  };
  bool found = false;
  while (!search.pending.empty() && !found) {
    const Node* drawing = search.pending.back();
    search.pending.pop_back();
    for (const Node* child : drawing->_children) {
      found = found || reachesAncestor(child, drawing);
    }
    search.linked.clear();
    drawing->appendLinkedNodes(search.linked);
    const ComponentContainer* components = drawing->components();
    if (components != nullptr) components->appendLinkedNodes(search.linked);  // what they keep
    for (const Node* linked : search.linked) {
      found = found || reachesAncestor(linked, drawing);
    }
  }
  search.pending.clear();
  search.linked.clear();
  return found;
}

bool Node::canLink(const Node* linked, const char* what) const {
  if (linked == nullptr || !wouldCloseCircle(linked, this)) return true;
  gx::log("%s is this node, one of its ancestors or draws one", what);
  return false;
}

const char* Node::refusalOfChild(const Node* child) const {
  if (child == nullptr || child->_parent != nullptr) return "the child is null or already has a parent";
  return wouldCloseCircle(child, this) ? "the child is this node, one of its ancestors or draws one" : nullptr;
}

bool Node::canAddChild(const Node* child, const char* caller) const {
  const char* refusal = refusalOfChild(child);
  if (refusal == nullptr) return true;
  gx::log("%s: %s", caller, refusal);
  return false;
}

void Node::addChildHelper(Node* child, int localZOrder, int tag, const std::string& name, bool setTag) {
  if (_children.empty()) _children.reserve(4);
  _transformUpdated = true;
  _reorderChildDirty = true;
  _children.pushBack(child);
  child->_setLocalZOrder(localZOrder);
  if (setTag) {
    child->setTag(tag);
  } else {
    child->setName(name);
  }
  adopt(child, this);
  child->setOrderOfArrival(s_globalOrderOfArrival++);
  enterAddedChild(child);
  if (s_nodesWithPhysicsBody > 0) addToPhysicsWorldOfScene(child);
}

void Node::enterAddedChild(Node* child) {
  if (_running) {
    child->onEnter();
    // The child enters a scene whose transition already finished.
    if (_isTransitionFinished) child->onEnterTransitionDidFinish();
  }
  if (_cascadeColorEnabled) updateCascadeColor();
  if (_cascadeOpacityEnabled) updateCascadeOpacity();
}

Node* Node::getChildByTag(int tag) const {
  for (Node* child : _children) {
    if (child != nullptr && child->_tag == tag) return child;
  }
  return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
  const size_t hash = std::hash<std::string>{}(name);
  for (Node* child : _children) {
    if (!child->_nameSet) continue;
    const RareState* rare = child->_rare.get();
    const bool same =
        rare != nullptr ? rare->hashOfName == hash && rare->name.compare(name) == 0 : name.empty();
    if (same) return child;
  }
  return nullptr;
}

Node::RareState& Node::rare() const {
  if (!_rare) _rare.reset(new RareState());
  return *_rare;
}

const std::string& Node::getName() const {
  static const std::string kNoName;
  return _rare ? _rare->name : kNoName;
}

void Node::setName(const std::string& name) {
  _nameSet = true;
  // Every child added without a tag is given its (usually empty) name: that makes no state.
  if (name.empty() && !_rare) return;
  RareState& state = rare();
  state.name = name;
  state.hashOfName = std::hash<std::string>{}(name);
}

const std::function<void()>& Node::callbackOrNone(std::function<void()> RareState::*callback) const {
  static const std::function<void()> kNone;
  return _rare ? (*_rare).*callback : kNone;
}

namespace {

using NameLevels = std::vector<NamePattern>;

// Passes the children of `node` that `match` finds for the level at `level` on to the next
// level, or to the callback at the last; true once the callback stopped the search.
template <typename Match>
bool enumerateLevel(const Node* node, const NameLevels& levels, size_t level, const Match& match,
                    const std::function<bool(Node*)>& callback) {
  const bool last = level + 1 == levels.size();
  // The callback may add and remove children anywhere: each child is reached once, those it
  // adds are not (see base/ListWalk.h).
  const Vector<Node*>& children = node->getChildren();
  for (ListWalk walk(&children, children.size()); Node* child = walk.next(children);) {
    if (!match(levels[level], child->getName())) continue;
    if (last ? callback(child) : enumerateLevel(child, levels, level + 1, match, callback)) return true;
  }
  return false;
}

// The node's matches, then each child's in turn, depth first.
template <typename Match>
bool enumerateEverywhere(const Node* node, const NameLevels& levels, const Match& match,
                         const std::function<bool(Node*)>& callback) {
  if (enumerateLevel(node, levels, 0, match, callback)) return true;
  const Vector<Node*>& children = node->getChildren();
  for (ListWalk walk(&children, children.size()); Node* child = walk.next(children);) {
    if (enumerateEverywhere(child, levels, match, callback)) return true;
  }
  return false;
}

template <typename Match>
bool enumerate(const Node* node, const NameLevels& levels, bool everywhere, const Match& match,
               const std::function<bool(Node*)>& callback) {
  return everywhere ? enumerateEverywhere(node, levels, match, callback)
                    : enumerateLevel(node, levels, 0, match, callback);
}

// Before anything is matched: whether a pattern level of the search may be matched against a
// child's name too long for it, and that name's length. The search is walked as it will run,
// with a pattern level taken to match every child, so a search that is refused calls back
// nothing.
bool nameTooLong(const Node* node, const NameLevels& levels, bool everywhere, size_t& length) {
  if (std::all_of(levels.begin(), levels.end(), [](const NamePattern& level) { return level.isPlain(); })) return false;
  bool tooLong = false;
  auto mayMatch = [&](const NamePattern& level, const std::string& name) {
    if (!tooLong && !level.admits(name.size())) {
      tooLong = true;
      length = name.size();
    }
    return level.mayMatch(name);
  };
  enumerate(node, levels, everywhere, mayMatch, [&tooLong](Node*) { return tooLong; });
  return tooLong;
}

}  // namespace

bool Node::enumerateChildren(const std::string& name, std::function<bool(Node*)> callback) const {
  size_t length = name.length();
  size_t subStrStartPos = 0;
  size_t subStrlength = length;

  bool searchRecursively = false;
  if (length >= 3 && name[0] == '/' && name[1] == '/') {
    searchRecursively = true;
    subStrStartPos = 2;
    subStrlength -= 2;
  }
  bool searchFromParent = false;
  if (length > 3 && name.compare(length - 3, 3, "/..") == 0) {
    searchFromParent = true;
    subStrlength -= 3;
  }
  std::string newName = name.substr(subStrStartPos, subStrlength);
  if (searchFromParent) newName.insert(0, "[[:alnum:]]+/");

  // Each level ("/" parts them) is made into a pattern once, for every node the search visits.
  NameLevels levels;
  size_t termsLeft = NamePattern::kMostTerms;
  for (size_t start = 0;;) {
    const size_t slash = newName.find('/', start);
    levels.emplace_back(newName.substr(start, slash == std::string::npos ? std::string::npos : slash - start),
                        termsLeft);
    if (const char* refusal = levels.back().refusal()) {
      gx::log("Node::enumerateChildren: %s", refusal);
      return false;
    }
    termsLeft -= levels.back().terms();
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  size_t longName = 0;
  if (nameTooLong(this, levels, searchRecursively, longName)) {
    gx::log("Node::enumerateChildren: a level of the name is a pattern that would take too long to match "
            "against a child's name of %zu characters", longName);
    return false;
  }
  auto matches = [](const NamePattern& level, const std::string& childName) { return level.matches(childName); };
  return enumerate(this, levels, searchRecursively, matches, callback);
}

void Node::adopt(Node* child, Node* parent) {
  child->leaveParentNamedByHand();
  child->placeUnder(parent);
  child->markTransformDirty();
}

void Node::setParent(Node* parent) {
  if (parent != _parent) {
    if (parent != nullptr && wouldCloseCircle(this, parent)) {
      gx::log("Node::setParent: the parent is this node or one of its descendants, or this node draws it or one "
              "of its ancestors");
      return;
    }
    // A child's parent is the one that lists it: another one named here would let it be put
    // under a node it draws, and removeFromParent would ask the wrong node.
    if (_parent != nullptr && !parentNamedByHand()) {
      gx::log("Node::setParent: the node is a child of its parent, which it leaves by removeFromParent");
      return;
    }
    leaveParentNamedByHand();
    placeUnder(parent);
    if (parent != nullptr) parent->rare().namedAsParentBy.push_back(this);
  }
  markTransformDirty();
}

bool Node::parentNamedByHand() const {
  if (_parent == nullptr || !_parent->_rare) return false;
  const std::vector<Node*>& named = _parent->_rare->namedAsParentBy;
  return std::find(named.begin(), named.end(), this) != named.end();
}

void Node::leaveParentNamedByHand() {
  if (_parent == nullptr || !_parent->_rare) return;
  std::vector<Node*>& named = _parent->_rare->namedAsParentBy;
  auto found = std::find(named.begin(), named.end(), this);
  if (found != named.end()) named.erase(found);
}

void Node::orphanNodesNamingThis() {
  if (!_rare) return;
  for (Node* node : _rare->namedAsParentBy) {
    node->placeUnder(nullptr);
    node->markTransformDirty();
  }
  _rare->namedAsParentBy.clear();
}

void Node::removeFromParent() {
  removeFromParentAndCleanup(true);
}

void Node::removeFromParentAndCleanup(bool cleanup) {
  if (_parent != nullptr) _parent->removeChild(this, cleanup);
}

void Node::removeChild(Node* child, bool cleanup) {
  if (_children.empty()) return;
  ssize_t index = _children.getIndex(child);
  if (index != -1) detachChild(child, index, cleanup);
}

void Node::removeChildByTag(int tag, bool cleanup) {
  if (Node* child = getChildByTag(tag)) removeChild(child, cleanup);
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
  if (name.empty()) return;
  if (Node* child = getChildByName(name)) removeChild(child, cleanup);
}

void Node::removeAllChildren() {
  removeAllChildrenWithCleanup(true);
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
  releaseAllChildren(_children, cleanup);
}

void Node::detachChild(Node* /*child*/, ssize_t childIndex, bool doCleanup) {
  takeOutOf(_children, childIndex, doCleanup);
}

void Node::takeOutOf(Vector<Node*>& list, ssize_t index, bool cleanup) {
  // Out of the list before any handler runs: a handler that removes the child again, or
  // empties the list, finds nothing of it to remove, and no index kept across the handlers can
  // name another child. The child itself is held until it has left.
  RefPtr<Node> child(list.at(index));
  list.erase(index);
  ListWalk::erased(&list, index);
  releaseChild(child, cleanup);
}

void Node::releaseChild(Node* child, bool cleanup) {
  // The child leaves the running scene before it loses its parent. Its own state says whether
  // it is in it: while this node's enter or exit walk runs, the two differ.
  if (child->_running) {
    if (!child->_exitTransitionStarted) child->onExitTransitionDidStart();
    child->onExit();
  }
  if (s_nodesWithPhysicsBody > 0) child->removeFromPhysicsWorld();
  if (cleanup && !(_cleaningUp && child->_cleanupReached)) child->cleanup();
  // Nothing can have taken it meanwhile: it is in no list of this node, so every removal finds
  // nothing to do, and another parent refuses it while it names this one.
  if (child->_parent == this) adopt(child, nullptr);
}

void Node::releaseAllChildren(Vector<Node*>& list, bool cleanup) {
  // The list is emptied first and its nodes then leave in order, each held until all have
  // left: what their handlers add to the list stays there, and what they remove is no longer
  // in it.
  Vector<Node*> leaving(std::move(list));
  ListWalk::emptied(&list);
  for (Node* child : leaving) {
    if (child->_parent == this) releaseChild(child, cleanup);
  }
  leaving.clear();
  // The list keeps its room, unless the handlers filled it again.
  if (list.empty()) list = std::move(leaving);
}

void Node::reorderChild(Node* child, int zOrder) {
  if (child == nullptr) return;
  _reorderChildDirty = true;
  child->setOrderOfArrival(s_globalOrderOfArrival++);
  child->_setLocalZOrder(zOrder);
}

void Node::sortAllChildren() {
  // A walk of the children keeps its place by index: the sort waits until no walk is left.
  if (!_reorderChildDirty || ListWalk::isWalked(&_children)) return;
  std::sort(_children.begin(), _children.end(), nodeComparisonLess);
  _reorderChildDirty = false;
}

// ---------------------------------------------------------------------------
// User object and GL program
// ---------------------------------------------------------------------------

void Node::setUserObject(Ref* userObject) {
  if (userObject == nullptr && !_rare) return;  // nothing held, and no rare state to make for it
  rare().userObject = userObject;
}

void Node::setGLProgramState(GLProgramState* glProgramState) {
  if (glProgramState == _glProgramState) return;
  if (_glProgramState != nullptr) _glProgramState->release();
  _glProgramState = glProgramState;
  if (_glProgramState != nullptr) _glProgramState->retain();
}

void Node::setGLProgram(GLProgram* glProgram) {
  if (_glProgramState != nullptr && _glProgramState->getGLProgram() == glProgram) return;
  if (_glProgramState != nullptr) _glProgramState->release();
  _glProgramState = GLProgramState::getOrCreateWithGLProgram(glProgram);
  if (_glProgramState != nullptr) _glProgramState->retain();
}

GLProgram* Node::getGLProgram() const {
  return _glProgramState != nullptr ? _glProgramState->getGLProgram() : nullptr;
}

Scene* Node::getScene() const {
  if (_parent == nullptr) return nullptr;
  Node* sceneNode = _parent;
  while (sceneNode->_parent != nullptr) sceneNode = sceneNode->_parent;
  return dynamic_cast<Scene*>(sceneNode);
}

Rect Node::getBoundingBox() const {
  Rect rect(0, 0, _contentSize.width, _contentSize.height);
  return RectApplyAffineTransform(rect, getNodeToParentAffineTransform());
}

// ---------------------------------------------------------------------------
// Visit and draw
// ---------------------------------------------------------------------------

void Node::draw() {
  draw(_director->getRenderer(), _modelViewTransform, DIRTY_TRANSFORM);
}

void Node::draw(Renderer*, const Mat4&, uint32_t) {}

void Node::visit() {
  Renderer* renderer = _director->getRenderer();
  const Mat4& parentTransform = _director->getMatrix(MATRIX_STACK_TYPE::MODELVIEW_STACK);
  visit(renderer, parentTransform, DIRTY_TRANSFORM);
}

uint32_t Node::processParentFlags(const Mat4& parentTransform, uint32_t parentFlags) {
  if (_hasPhysicsBody) updateTransformFromPhysics(parentTransform, parentFlags);
  const uint32_t flags = computeChildFlags(parentTransform, parentFlags);
  _transformUpdated = false;
  _contentSizeDirty = false;
  return flags;
}

uint32_t Node::computeChildFlags(const Mat4& parentTransform, uint32_t parentFlags) {
  if (_usingNormalizedPosition && ((parentFlags & DIRTY_CONTENT_SIZE) || _normalizedPositionDirty)) {
    // A node without a parent keeps its position.
    if (_parent != nullptr) {
      const Size& size = _parent->getContentSize();
      const Vec2& normalized = getNormalizedPosition();
      _position.x = normalized.x * size.width;
      _position.y = normalized.y * size.height;
      markTransformDirty();
      _normalizedPositionDirty = false;
    }
  }

  uint32_t flags = parentFlags;
  flags |= (_transformUpdated ? DIRTY_TRANSFORM : 0);
  flags |= (_contentSizeDirty ? DIRTY_CONTENT_SIZE : 0);
  if (flags & (DIRTY_TRANSFORM | DIRTY_CONTENT_SIZE)) {
    if (_transformUpdated && _transformDirty && hasTransform2D()) {
      // A node that changed since the last visit will likely change again before the next:
      // its matrix is used once here, so it is never stored and the cache stays stale, which
      // spares a moving sprite a cache line per frame.
      const Affine2D local = computeAffine2D();
      multiplyPlanar(parentTransform, local.a, local.b, local.c, local.d, _scaleZ, local.tx, local.ty,
                     _positionZ, &_modelViewTransform);
    } else {
      multiplyModelView(parentTransform, getNodeToParentTransform(), &_modelViewTransform);
    }
  }
  return flags;
}

bool Node::isVisitableByVisitingCamera() const {
  const Camera* camera = Camera::getVisitingCamera();
  return camera == nullptr || (static_cast<unsigned short>(camera->getCameraFlag()) & _cameraMask) != 0;
}

void Node::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
  // Neither the node nor its subtree is drawn or updated while hidden.
  if (!_visible) return;

  const uint32_t flags = processParentFlags(parentTransform, parentFlags);

  // Drawing nodes that read the stack (the deprecated matrix functions, grids) see ours.
  _director->pushMatrix(MATRIX_STACK_TYPE::MODELVIEW_STACK);
  _director->loadMatrix(MATRIX_STACK_TYPE::MODELVIEW_STACK, _modelViewTransform);

  visitChildrenAndSelf(renderer, flags);

  _director->popMatrix(MATRIX_STACK_TYPE::MODELVIEW_STACK);
}

// A visit (or a batch node's update) reads a node's first four cache lines and the first three
// of the fields a drawing subclass adds, which it puts first from the end of the node (a
// sprite's texture, quad and rectangle).
constexpr size_t kVisitedNodeBytes = 256;
constexpr size_t kVisitedSubclassBytes = 192;

void prefetchForVisit(const Node* node) {
  const char* bytes = reinterpret_cast<const char*>(node);
  for (size_t offset = 0; offset < kVisitedNodeBytes; offset += 64) __builtin_prefetch(bytes + offset, 1);
  const char* subclass = bytes + sizeof(Node);
  for (size_t offset = 0; offset < kVisitedSubclassBytes; offset += 64)
    __builtin_prefetch(subclass + offset, 1);
}

void Node::visitChildrenAndSelf(Renderer* renderer, uint32_t flags) {
  const bool visibleByCamera = isVisitableByVisitingCamera();
  if (_children.empty()) {
    if (visibleByCamera) draw(renderer, _modelViewTransform, flags);
    return;
  }
  sortAllChildren();
  // A drawing callback may take children out of the tree or add some: the walk keeps its place.
  ListWalk walk(&_children, _children.size());
  // Children with z below 0 are drawn behind the node.
  bool drawn = !visibleByCamera;
  for (ssize_t i; (i = walk.nextIndex(_children.size())) >= 0;) {
    Node* child = _children.at(i);
    if (!drawn && child->_localZOrder >= 0) {
      // This node's draw may change the list too: the child is taken again after it.
      walk.stepBack();
      draw(renderer, _modelViewTransform, flags);
      drawn = true;
      continue;
    }
    if (i + kChildrenAhead < _children.size()) prefetchForVisit(_children.at(i + kChildrenAhead));
    child->visit(renderer, _modelViewTransform, flags);
  }
  if (!drawn) draw(renderer, _modelViewTransform, flags);
}

void Node::updateTransform() {
  for (Node* child : _children) child->updateTransform();
}

void Node::setCameraMask(unsigned short mask, bool applyChildren) {
  _cameraMask = mask;
  if (applyChildren) {
    for (Node* child : _children) child->setCameraMask(mask, applyChildren);
  }
}

// ---------------------------------------------------------------------------
// Matrices and conversions
// ---------------------------------------------------------------------------

const Mat4& Node::getNodeToParentTransform() const {
  if (!_transformDirty) return _transform;
  if (hasTransform2D()) {
    computeTransform2D(&_transform);
  } else {
    computeTransformGeneral();
  }
  _transformDirty = false;
  return _transform;
}

void Node::updatePlanarTransform() {
  _planarTransform =
      _rotationX == 0 && _rotationY == 0 && _skewX == 0 && _skewY == 0 && !_useAdditionalTransform;
}

// The general path below, written out for a rotation about Z alone: the same terms in the
// same order, so both give the same matrix, at one sine and cosine and no 4x4 product.
Node::Affine2D Node::computeAffine2D() const {
  float x = _position.x;
  float y = _position.y;
  if (_ignoreAnchorPointForPosition) {
    x += _anchorPointInPoints.x;
    y += _anchorPointInPoints.y;
  }
  const float ax = _anchorPointInPoints.x * _scaleX;
  const float ay = _anchorPointInPoints.y * _scaleY;
  if (_anchorPointInPoints.x != 0 || _anchorPointInPoints.y != 0) {
    x -= ax;
    y -= ay;
  }

  // The rotation's first two columns: the quaternion's matrix for one angle, or the X and Y
  // axes turned by their own angles.
  float r0, r1, r4, r5;
  if (_rotationZ_X == _rotationZ_Y) {
    const float halfRadians = -_rotationZ_X * kNodeDegreesToRadians / 2.f;
    const float sine = std::sin(halfRadians);
    const float cosine = std::cos(halfRadians);
    const float z2 = sine + sine;
    r0 = 1.0f - sine * z2;
    // The quaternion's terms with x = y = 0; the sum keeps its sign of zero, so an unturned
    // node's matrix is the identity bit for bit, not one with a -0.
    r1 = 0.0f + cosine * z2;
    r4 = -(cosine * z2);
    r5 = 1.0f - sine * z2;
  } else {
    const float radiansX = _rotationZ_X * kNodeDegreesToRadians;
    const float radiansY = _rotationZ_Y * kNodeDegreesToRadians;
    r0 = std::cos(radiansY);
    r1 = -std::sin(radiansY);
    r4 = std::sin(radiansX);
    r5 = std::cos(radiansX);
  }

  const float tx = x + ax;
  const float ty = y + ay;
  return {r0 * _scaleX,
          r1 * _scaleX,
          r4 * _scaleY,
          r5 * _scaleY,
          tx - (r0 * ax + r4 * ay),
          ty - (r1 * ax + r5 * ay)};
}

void Node::computeTransform2D(Mat4* transform) const {
  const Affine2D local = computeAffine2D();
  float* m = transform->m;
  m[0] = local.a;
  m[1] = local.b;
  m[2] = 0;
  m[3] = 0;
  m[4] = local.c;
  m[5] = local.d;
  m[6] = 0;
  m[7] = 0;
  m[8] = 0;
  m[9] = 0;
  m[10] = _scaleZ;
  m[11] = 0;
  m[12] = local.tx;
  m[13] = local.ty;
  m[14] = _positionZ;
  m[15] = 1;
}

void Node::computeTransformGeneral() const {
  float x = _position.x;
  float y = _position.y;
  const float z = _positionZ;
  if (_ignoreAnchorPointForPosition) {
    x += _anchorPointInPoints.x;
    y += _anchorPointInPoints.y;
  }
  const bool needsSkewMatrix = (_skewX != 0 || _skewY != 0);
  const bool anchorIsZero = _anchorPointInPoints.x == 0 && _anchorPointInPoints.y == 0;
  const Vec2 anchor(_anchorPointInPoints.x * _scaleX, _anchorPointInPoints.y * _scaleY);
  if (!needsSkewMatrix && !anchorIsZero) {
    x -= anchor.x;
    y -= anchor.y;
  }

  Mat4 translation;
  Mat4::createTranslation(x + anchor.x, y + anchor.y, z, &translation);
  if (!_rotationQuatIsSource) syncRotationQuat();
  Mat4::createRotation(rotationQuat(), &_transform);

  if (_rotationZ_X != _rotationZ_Y) {
    // Rotation skew: the X and Y axes turn by different angles.
    const float radiansX = _rotationZ_X * kNodeDegreesToRadians;
    const float radiansY = _rotationZ_Y * kNodeDegreesToRadians;
    const float cx = std::cos(radiansX), sx = std::sin(radiansX);
    const float cy = std::cos(radiansY), sy = std::sin(radiansY);
    float* m = _transform.m;
    for (int c : {0, 4, 8}) {
      const float m0 = m[c];
      const float m1 = m[c + 1];
      m[c] = cy * m0 + sx * m1;
      m[c + 1] = -sy * m0 + cx * m1;
    }
  }
  _transform = translation * _transform;
  _transform.translate(-anchor.x, -anchor.y, 0);

  float* m = _transform.m;
  if (_scaleX != 1.f) {
    m[0] *= _scaleX;
    m[1] *= _scaleX;
    m[2] *= _scaleX;
  }
  if (_scaleY != 1.f) {
    m[4] *= _scaleY;
    m[5] *= _scaleY;
    m[6] *= _scaleY;
  }
  if (_scaleZ != 1.f) {
    m[8] *= _scaleZ;
    m[9] *= _scaleZ;
    m[10] *= _scaleZ;
  }

  if (needsSkewMatrix) {
    Mat4 skew;
    skew.m[1] = std::tan(_skewY * kNodeDegreesToRadians);
    skew.m[4] = std::tan(_skewX * kNodeDegreesToRadians);
    _transform = _transform * skew;
    if (!anchorIsZero) {
      const float ax = _anchorPointInPoints.x;
      const float ay = _anchorPointInPoints.y;
      m[12] -= m[0] * ax + m[4] * ay;
      m[13] -= m[1] * ax + m[5] * ay;
    }
  }

  if (_useAdditionalTransform) _transform = _transform * _rare->additionalTransform;
}

void Node::setNodeToParentTransform(const Mat4& transform) {
  _transform = transform;
  _transformDirty = false;
  _transformUpdated = true;
}

AffineTransform Node::getNodeToParentAffineTransform() const {
  AffineTransform result;
  GLToCGAffine(getNodeToParentTransform().m, &result);
  return result;
}

const Mat4& Node::getParentToNodeTransform() const {
  RareState& state = rare();
  if (_inverseDirty) {
    state.inverse = getNodeToParentTransform().getInversed();
    _inverseDirty = false;
  }
  return state.inverse;
}

AffineTransform Node::getParentToNodeAffineTransform() const {
  AffineTransform result;
  GLToCGAffine(getParentToNodeTransform().m, &result);
  return result;
}

Mat4 Node::getNodeToWorldTransform() const {
  Mat4 t = getNodeToParentTransform();
  for (const Node* p = _parent; p != nullptr; p = p->getParent()) t = p->getNodeToParentTransform() * t;
  return t;
}

AffineTransform Node::getNodeToWorldAffineTransform() const {
  AffineTransform t = getNodeToParentAffineTransform();
  for (const Node* p = _parent; p != nullptr; p = p->getParent()) {
    t = AffineTransformConcat(t, p->getNodeToParentAffineTransform());
  }
  return t;
}

Mat4 Node::getWorldToNodeTransform() const {
  return getNodeToWorldTransform().getInversed();
}

AffineTransform Node::getWorldToNodeAffineTransform() const {
  return AffineTransformInvert(getNodeToWorldAffineTransform());
}

void Node::setAdditionalTransform(Mat4* additionalTransform) {
  if (additionalTransform != nullptr) rare().additionalTransform = *additionalTransform;
  _useAdditionalTransform = additionalTransform != nullptr;
  updatePlanarTransform();
  markTransformDirty();
}

void Node::setAdditionalTransform(const AffineTransform& additionalTransform) {
  Mat4 matrix;
  CGAffineToGL(additionalTransform, matrix.m);
  rare().additionalTransform = matrix;
  _useAdditionalTransform = true;
  updatePlanarTransform();
  markTransformDirty();
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
  Mat4 transform = getWorldToNodeTransform();
  Vec4 result;
  transform.transformVector(Vec4(worldPoint.x, worldPoint.y, 0, 1), &result);
  return Vec2(result.x, result.y);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
  Mat4 transform = getNodeToWorldTransform();
  Vec4 result;
  transform.transformVector(Vec4(nodePoint.x, nodePoint.y, 0, 1), &result);
  return Vec2(result.x, result.y);
}

Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
  return convertToNodeSpace(worldPoint) - _anchorPointInPoints;
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
  return convertToWorldSpace(nodePoint + _anchorPointInPoints);
}

Vec2 Node::convertTouchToNodeSpace(Touch* touch) const {
  return convertToNodeSpace(touch->getLocation());
}

Vec2 Node::convertTouchToNodeSpaceAR(Touch* touch) const {
  return convertToNodeSpaceAR(touch->getLocation());
}

// ---------------------------------------------------------------------------
// Life cycle
// ---------------------------------------------------------------------------

void Node::sendScriptNodeEvent(int action) {
  if (_scriptType == kScriptTypeLUA) ScriptEngineManager::sendNodeEventToLua(this, action);
}

void Node::onEnter() {
  _exitTransitionStarted = false;
  if (_rare && _rare->onEnter) _rare->onEnter();
  if (_scriptType == kScriptTypeJavascript &&
      ScriptEngineManager::sendNodeEventToJS(this, NODE_ACTION_ENTER)) {
    return;
  }
  _isTransitionFinished = false;
  enterEach(_children);
  resume();
  _running = true;
  sendScriptNodeEvent(NODE_ACTION_ENTER);
}

void Node::onEnterTransitionDidFinish() {
  if (_rare && _rare->onEnterTransitionDidFinish) _rare->onEnterTransitionDidFinish();
  if (_scriptType == kScriptTypeJavascript &&
      ScriptEngineManager::sendNodeEventToJS(this, NODE_ACTION_ENTER_TRANSITION_FINISHED)) {
    return;
  }
  _isTransitionFinished = true;
  callEach(_children, &Node::onEnterTransitionDidFinish);
  sendScriptNodeEvent(NODE_ACTION_ENTER_TRANSITION_FINISHED);
}

void Node::onExitTransitionDidStart() {
  _exitTransitionStarted = true;
  if (_rare && _rare->onExitTransitionDidStart) _rare->onExitTransitionDidStart();
  if (_scriptType == kScriptTypeJavascript &&
      ScriptEngineManager::sendNodeEventToJS(this, NODE_ACTION_EXIT_TRANSITION_STARTED)) {
    return;
  }
  callEach(_children, &Node::onExitTransitionDidStart, true);
  sendScriptNodeEvent(NODE_ACTION_EXIT_TRANSITION_STARTED);
}

void Node::onExit() {
  if (_rare && _rare->onExit) _rare->onExit();
  if (_scriptType == kScriptTypeJavascript &&
      ScriptEngineManager::sendNodeEventToJS(this, NODE_ACTION_EXIT)) {
    return;
  }
  pause();
  _running = false;
  callEach(_children, &Node::onExit, true);
  sendScriptNodeEvent(NODE_ACTION_EXIT);
}

void Node::cleanup() {
  if (_actionManager != nullptr) _actionManager->removeAllActionsFromTarget(this);
  unscheduleAllCallbacks();
  if (_scriptType != 0) {
    if (ScriptEngineProtocol* engine = scriptEngine()) {
      int action = NODE_ACTION_CLEANUP;
      ObjectEventData data(this, &action);
      ScriptEvent event(SCRIPT_EVENT_NODE, &data);
      engine->sendEvent(&event);
    }
  }
  cleanEach(_children);
}

void Node::callEach(const Vector<Node*>& list, void (Node::*call)(), bool runningOnly) {
  for (ListWalk walk(&list, list.size()); Node* node = walk.next(list);) {
    if (!runningOnly || node->_running) (node->*call)();
  }
}

void Node::cleanEach(const Vector<Node*>& list) {
  // A handler that removes a node this walk already cleaned up does not clean it up again;
  // one it has not reached yet is cleaned up by the removal and then not reached.
  for (Node* node : list) node->_cleanupReached = false;
  const bool wasCleaningUp = _cleaningUp;
  _cleaningUp = true;
  for (ListWalk walk(&list, list.size()); Node* node = walk.next(list);) {
    node->_cleanupReached = true;
    node->cleanup();
  }
  _cleaningUp = wasCleaningUp;
}

void Node::enterEach(const Vector<Node*>& list) {
  // A node added while its parent enters does not enter when it is added (the parent runs only
  // once its children entered): the walk goes on to it.
  for (ListWalk walk(&list, list.size(), true); Node* node = walk.next(list);) {
    if (!node->_running) node->onEnter();
  }
}

// ---------------------------------------------------------------------------
// Services
// ---------------------------------------------------------------------------

void Node::setEventDispatcher(EventDispatcher* dispatcher) {
  if (dispatcher == _eventDispatcher) return;
  if (_eventDispatcher != nullptr) _eventDispatcher->removeEventListenersForTarget(this, false);
  if (dispatcher != nullptr) dispatcher->retain();
  if (_eventDispatcher != nullptr) _eventDispatcher->release();
  _eventDispatcher = dispatcher;
}

void Node::setActionManager(ActionManager* actionManager) {
  if (actionManager == _actionManager) return;
  if (_actionManager != nullptr) _actionManager->removeAllActionsFromTarget(this);
  if (actionManager != nullptr) actionManager->retain();
  if (_actionManager != nullptr) _actionManager->release();
  _actionManager = actionManager;
}

void Node::setScheduler(Scheduler* scheduler) {
  if (scheduler == _scheduler) return;
  if (_scheduler != nullptr) _scheduler->unscheduleAllForTarget(this);
  if (scheduler != nullptr) scheduler->retain();
  if (_scheduler != nullptr) _scheduler->release();
  _scheduler = scheduler;
}

Action* Node::runAction(Action* action) {
  if (action == nullptr) return nullptr;
  _actionManager->addAction(action, this, !_running);
  return action;
}

void Node::stopAllActions() {
  _actionManager->removeAllActionsFromTarget(this);
}

void Node::stopAction(Action* action) {
  _actionManager->removeAction(action);
}

void Node::stopActionByTag(int tag) {
  _actionManager->removeActionByTag(tag, this);
}

void Node::stopAllActionsByTag(int tag) {
  _actionManager->removeAllActionsByTag(tag, this);
}

Action* Node::getActionByTag(int tag) {
  return _actionManager->getActionByTag(tag, this);
}

ssize_t Node::getNumberOfRunningActions() const {
  return _actionManager->getNumberOfRunningActionsInTarget(this);
}

bool Node::isScheduled(const std::string& key) const {
  return _scheduler->isScheduled(key, const_cast<Node*>(this));
}

void Node::scheduleUpdate() {
  scheduleUpdateWithPriority(0);
}

void Node::scheduleUpdateWithPriority(int priority) {
  _scheduler->scheduleUpdate(this, priority, !_running);
}

void Node::scheduleUpdateWithPriorityLua(int handler, int priority) {
  unscheduleUpdate();
  _scriptUpdateHandler = handler;
  _scheduler->scheduleUpdate(this, priority, !_running);
}

void Node::unscheduleUpdate() {
  _scheduler->unscheduleUpdate(this);
  if (_scriptUpdateHandler != 0) {
    if (ScriptEngineProtocol* engine = scriptEngine()) engine->removeScriptHandler(_scriptUpdateHandler);
    _scriptUpdateHandler = 0;
  }
}

void Node::schedule(SEL_SCHEDULE selector) {
  schedule(selector, 0.0f, kRepeatForever, 0.0f);
}

void Node::schedule(SEL_SCHEDULE selector, float interval) {
  schedule(selector, interval, kRepeatForever, 0.0f);
}

void Node::schedule(SEL_SCHEDULE selector, float interval, unsigned int repeat, float delay) {
  _scheduler->schedule(selector, this, interval, repeat, delay, !_running);
}

void Node::unschedule(SEL_SCHEDULE selector) {
  if (selector == nullptr) return;
  _scheduler->unschedule(selector, this);
}

void Node::unscheduleAllCallbacks() {
  _scheduler->unscheduleAllForTarget(this);
}

void Node::resume() {
  _scheduler->resumeTarget(this);
  _actionManager->resumeTarget(this);
  _eventDispatcher->resumeEventListenersForTarget(this, false);
}

void Node::pause() {
  _scheduler->pauseTarget(this);
  _actionManager->pauseTarget(this);
  _eventDispatcher->pauseEventListenersForTarget(this, false);
}

void Node::update(float delta) {
  if (_scriptUpdateHandler != 0) {
    if (ScriptEngineProtocol* engine = scriptEngine()) {
      ScheduleEventData data(_scriptUpdateHandler, delta, nullptr);
      ScriptEvent event(SCRIPT_EVENT_SCHEDULER_TICK, &data);
      engine->sendEvent(&event);
    }
  }
  ComponentContainer* container = components();
  if (container != nullptr && !container->isEmpty()) container->visit(delta);
}

// ---------------------------------------------------------------------------
// Components
// ---------------------------------------------------------------------------

ComponentContainer* Node::components() const {
  return _rare ? _rare->componentContainer.get() : nullptr;
}

Component* Node::getComponent(const std::string& name) {
  ComponentContainer* container = components();
  return container ? container->get(name) : nullptr;
}

bool Node::addComponent(Component* component) {
  RareState& state = rare();
  if (!state.componentContainer) state.componentContainer.reset(new ComponentContainer(this));
  return state.componentContainer->add(component);
}

bool Node::removeComponent(const std::string& name) {
  ComponentContainer* container = components();
  return container ? container->remove(name) : false;
}

bool Node::removeComponent(Component* component) {
  ComponentContainer* container = components();
  return container ? container->remove(component) : false;
}

void Node::removeAllComponents() {
  if (ComponentContainer* container = components()) container->removeAll();
}

// ---------------------------------------------------------------------------
// Colour and opacity
// ---------------------------------------------------------------------------

void Node::setOpacity(uint8_t opacity) {
  _displayedOpacity = _realOpacity = opacity;
  updateCascadeOpacity();
}

void Node::updateDisplayedOpacity(uint8_t parentOpacity) {
  _displayedOpacity = scaleChannel(parentOpacity, _realOpacity);
  updateColor();
  if (_cascadeOpacityEnabled) {
    for (Node* child : _children) child->updateDisplayedOpacity(_displayedOpacity);
  }
}

void Node::setCascadeOpacityEnabled(bool enabled) {
  if (_cascadeOpacityEnabled == enabled) return;
  _cascadeOpacityEnabled = enabled;
  if (enabled) {
    updateCascadeOpacity();
  } else {
    disableCascadeOpacity();
  }
}

void Node::updateCascadeOpacity() {
  uint8_t parentOpacity = 255;
  if (_parent != nullptr && _parent->isCascadeOpacityEnabled())
    parentOpacity = _parent->getDisplayedOpacity();
  updateDisplayedOpacity(parentOpacity);
}

void Node::disableCascadeOpacity() {
  _displayedOpacity = _realOpacity;
  for (Node* child : _children) child->updateDisplayedOpacity(255);
}

void Node::setColor(const Color3B& color) {
  _displayedColor = _realColor = color;
  updateCascadeColor();
}

void Node::updateDisplayedColor(const Color3B& parentColor) {
  _displayedColor.r = scaleChannel(parentColor.r, _realColor.r);
  _displayedColor.g = scaleChannel(parentColor.g, _realColor.g);
  _displayedColor.b = scaleChannel(parentColor.b, _realColor.b);
  updateColor();
  if (_cascadeColorEnabled) {
    for (Node* child : _children) child->updateDisplayedColor(_displayedColor);
  }
}

void Node::setCascadeColorEnabled(bool enabled) {
  if (_cascadeColorEnabled == enabled) return;
  _cascadeColorEnabled = enabled;
  if (enabled) {
    updateCascadeColor();
  } else {
    disableCascadeColor();
  }
}

void Node::updateCascadeColor() {
  Color3B parentColor = Color3B::WHITE;
  if (_parent != nullptr && _parent->isCascadeColorEnabled()) parentColor = _parent->getDisplayedColor();
  updateDisplayedColor(parentColor);
}

void Node::disableCascadeColor() {
  for (Node* child : _children) child->updateDisplayedColor(Color3B::WHITE);
}

}  // namespace gx

namespace gx {

// ---------------------------------------------------------------------------
// Physics
// ---------------------------------------------------------------------------

struct Node::PhysicsLink {
  PhysicsBodyProtocol* body = nullptr;  // retained
  float baseScaleX = 1;                 // the node's scales when the body was attached
  float baseScaleY = 1;
  float rotation = 0;                   // accumulated from the root, degrees
  bool bodyDirty = true;                // the body must take the node's transform
};

int Node::s_nodesWithPhysicsBody = 0;

PhysicsBodyProtocol* Node::getPhysicsBody() const {
  return _physics != nullptr ? _physics->body : nullptr;
}

void Node::setPhysicsBody(PhysicsBodyProtocol* body) {
  PhysicsBodyProtocol* current = getPhysicsBody();
  if (body == current) return;
  if (current != nullptr) {
    current->removeFromWorld();
    current->setNode(nullptr);
    _physics->body = nullptr;
    _hasPhysicsBody = false;
    --s_nodesWithPhysicsBody;
    current->release();
  }
  if (body == nullptr) return;
  body->retain();
  if (Node* former = body->getNode()) former->setPhysicsBody(nullptr);
  body->setNode(this);
  if (_anchorPoint.x != 0.5f || _anchorPoint.y != 0.5f) setAnchorPoint(Vec2(0.5f, 0.5f));
  if (_physics == nullptr) _physics.reset(new PhysicsLink());
  _physics->body = body;
  _physics->baseScaleX = _scaleX;
  _physics->baseScaleY = _scaleY;
  _hasPhysicsBody = true;
  ++s_nodesWithPhysicsBody;
  if (Scene* scene = getScene()) {
    if (PhysicsWorldProtocol* world = scene->getPhysicsWorldProtocol()) {
      _physics->bodyDirty = true;
      world->addBody(body);
    }
  }
}

void Node::removeFromPhysicsWorld() {
  if (PhysicsBodyProtocol* body = getPhysicsBody()) body->removeFromWorld();
  for (Node* child : _children) child->removeFromPhysicsWorld();
}

void Node::addToPhysicsWorldOfScene(Node* child) {
  Scene* scene = dynamic_cast<Scene*>(this);
  if (scene == nullptr) scene = getScene();
  if (scene != nullptr) scene->addChildToPhysicsWorld(child);
}

void Node::physicsTransformChanged() {
  if (PhysicsWorldProtocol* world = _physics->body->getWorldProtocol()) world->setBodyTransformsDirty(true);
}

float Node::physicsRotationOf() const {
  if (_physics != nullptr) return _physics->rotation;
  // A node without a body keeps no rotation of its own for physics: its ancestors' sum is it.
  return _parent != nullptr ? _rotationZ_X + _parent->physicsRotationOf() : 0;
}

void Node::updatePhysicsBodyTransform(const Mat4& parentTransform, uint32_t parentFlags, float parentScaleX,
                                      float parentScaleY) {
  // The node's flags are the visit's: they are read here, not cleared.
  const uint32_t flags = computeChildFlags(parentTransform, parentFlags);
  const float scaleX = parentScaleX * _scaleX;
  const float scaleY = parentScaleY * _scaleY;
  if (_physics != nullptr && _parent != nullptr) _physics->rotation = _rotationZ_X + _parent->physicsRotationOf();
  PhysicsBodyProtocol* body = getPhysicsBody();
  if (body != nullptr && (flags != 0 || _physics->bodyDirty)) {
    _physics->bodyDirty = false;
    Vec3 position(_position.x, _position.y, 0);
    parentTransform.transformPoint(&position);
    body->setPosition(Vec2(position.x, position.y));
    body->setScale(scaleX / _physics->baseScaleX, scaleY / _physics->baseScaleY);
    body->setRotation(_physics->rotation);
  }
  for (Node* child : _children) child->updatePhysicsBodyTransform(_modelViewTransform, flags, scaleX, scaleY);
}

void Node::updateTransformFromPhysics(const Mat4& parentTransform, uint32_t parentFlags) {
  PhysicsBodyProtocol* body = _physics->body;
  const Vec2 position = body->getPosition();
  if (parentFlags != 0 || position != body->getRecordedPosition()) {
    body->setRecordedPosition(position);
    Vec3 local(position.x, position.y, 0);
    parentTransform.getInversed().transformPoint(&local);
    setPosition(local.x, local.y);
  }
  _physics->rotation = body->getRotation();
  setRotation(_physics->rotation - (_parent != nullptr ? _parent->physicsRotationOf() : 0.0f));
}

}  // namespace gx
