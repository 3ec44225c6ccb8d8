#include "editor-support/studio/armature/Bone.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "2d/NodeLink.h"
#include "base/ConsoleLog.h"
#include "base/ListWalk.h"
#include "base/RefPtr.h"
#include "editor-support/studio/armature/Armature.h"
#include "editor-support/studio/armature/ArmatureAnimation.h"
#include "editor-support/studio/armature/ColliderDetector.h"
#include "editor-support/studio/armature/DisplayManager.h"
#include "editor-support/studio/armature/TransformHelp.h"
#include "editor-support/studio/armature/Tween.h"
#include "math/Geometry.h"

namespace studio {

namespace {
constexpr float kRestPoseVersion = 0.3f;
constexpr float kDegreesToRadians = static_cast<float>(M_PI / 180.0);

// Whether `bone` is `target` or follows it through its chain of parent bones. setParentBone
// keeps the chain from closing, so the walk ends.
bool followsThroughParentBones(const Bone* bone, const Bone* target) {
  for (const Bone* step = bone; step != nullptr; step = step->getParentBone()) {
    if (step == target) return true;
  }
  return false;
}

}  // namespace

Bone* Bone::create() {
  return create("");
}

Bone* Bone::create(const std::string& name) {
  return gx::create<Bone>([](Bone* bone, const std::string& boneName) { return bone->init(boneName); }, name);
}

// The bone draws its displays, which it counts as one link for as long as it lives: an entry of
// its display list can change what it holds without the bone hearing of it.
Bone::Bone() {
  countLinksBelow(1);
}

Bone::~Bone() {
  // Nodes that named this bone their parent with setParent lose it before the children go: one
  // of them may be a child bone that only the children vector still holds.
  orphanNodesNamingThis();
  // The children go first, before the tween and the displays. Node children keep no pointer to
  // this bone; child bones keep their node parent, and their parent bone is weak.
  forgetChildren(_children);
  _children.clear();
  _listedChildBones.clear();
  // The tween and the displays go before the data they read.
  _tween.reset();
  _displayManager.reset();
  _tweenData.reset();
  _worldInfo.reset();
  _boneData.reset();
  _childArmature.reset();
}

bool Bone::init() {
  return init("");
}

bool Bone::init(const std::string& name) {
  gx::Node::init();
  setName(name);
  _tweenData = gx::RefPtr<FrameData>::adopt(new FrameData());
  _tween = gx::RefPtr<Tween>::adopt(new Tween());
  _tween->init(this);
  _displayManager = gx::RefPtr<DisplayManager>::adopt(new DisplayManager());
  _displayManager->init(this);
  _worldInfo = gx::RefPtr<BaseData>::adopt(new BaseData());
  _boneData = gx::RefPtr<BoneData>::adopt(new BoneData());
  return true;
}

void Bone::setBoneData(BoneData* boneData) {
  if (boneData == nullptr) return;
  _boneData = boneData;
  setName(_boneData->name);
  _localZOrder = _boneData->zOrder;
  _displayManager->initDisplayList(boneData);
}

void Bone::setArmature(Armature* armature) {
  // An armature shown inside this bone would make the chain of armatures and the bones they
  // are shown in a circle, which the walks up that chain (addDisplay's) would never leave.
  if (armature != nullptr && armature != getArmature() && armature->isShownInside(this)) {
    gx::log("Bone::setArmature: the armature is shown inside this bone");
    return;
  }
  _armature.reset(armature);
  // The tween raises its frame events on the armature's player, which it holds (retained);
  // the player holds the tweens it plays until its armature lets it go. A bone that leaves its
  // armature lets go of the player here, so that the two do not keep each other.
  _tween->setAnimation(armature != nullptr ? armature->getAnimation() : nullptr);
  if (armature != nullptr) {
    _dataVersion = armature->getArmatureData() != nullptr ? armature->getArmatureData()->dataVersion : 0.0f;
  }
}

Armature* Bone::getArmature() const {
  return static_cast<Armature*>(_armature.get());
}

void Bone::setParentBone(Bone* parent) {
  if (parent == getParentBone()) return;
  if (parent != nullptr && followsThroughParentBones(parent, this)) {
    gx::log("Bone::setParentBone: the parent bone is this bone or follows it through its parent bones");
    return;
  }
  _parentBone.reset(parent);
}

void Bone::update(float delta) {
  // Read each update, not kept: the armature and the outer armature's bone may be freed first.
  Armature* armature = getArmature();
  Bone* parentBone = getParentBone();
  Bone* armatureParentBone = armature != nullptr ? armature->getParentBone() : nullptr;
  if (parentBone != nullptr) _boneTransformDirty = _boneTransformDirty || parentBone->isTransformDirty();
  if (armatureParentBone != nullptr && !_boneTransformDirty) {
    _boneTransformDirty = armatureParentBone->isTransformDirty();
  }
  if (_boneTransformDirty) {
    _worldInfo->copy(_tweenData);
    if (_dataVersion >= kRestPoseVersion) {
      TransformHelp::nodeConcat(*_worldInfo, *_boneData);
      _worldInfo->scaleX -= 1;
      _worldInfo->scaleY -= 1;
    }
    _worldInfo->x += getPositionX();
    _worldInfo->y += getPositionY();
    _worldInfo->scaleX *= getScaleX();
    _worldInfo->scaleY *= getScaleY();
    _worldInfo->skewX += getSkewX() + getRotationSkewX() * kDegreesToRadians;
    _worldInfo->skewY += getSkewY() - getRotationSkewY() * kDegreesToRadians;
    if (parentBone != nullptr) {
      applyParentTransform(parentBone);
    } else if (armatureParentBone != nullptr) {
      applyParentTransform(armatureParentBone);
    }
    TransformHelp::nodeToMatrix(*_worldInfo, _worldTransform);
    if (armatureParentBone != nullptr) {
      _worldTransform = gx::TransformConcat(_worldTransform, armature->getNodeToParentTransform());
    }
  }
  const bool armatureMoved = armature != nullptr && armature->getArmatureTransformDirty();
  DisplayFactory::updateDisplay(this, delta, _boneTransformDirty || armatureMoved);
  // A node child's script update, or a listener of an armature a child bone shows, may add and
  // remove children: the walk keeps its place.
  for (gx::ListWalk walk(&_children, _children.size()); gx::Node* child = walk.next(_children);) {
    child->update(delta);
  }
  _boneTransformDirty = false;
}

void Bone::applyParentTransform(Bone* parent) {
  const float x = _worldInfo->x;
  const float y = _worldInfo->y;
  const gx::Mat4& m = parent->_worldTransform;
  _worldInfo->x = m.m[0] * x + m.m[4] * y + parent->_worldInfo->x;
  _worldInfo->y = m.m[1] * x + m.m[5] * y + parent->_worldInfo->y;
  _worldInfo->scaleX *= parent->_worldInfo->scaleX;
  _worldInfo->scaleY *= parent->_worldInfo->scaleY;
  _worldInfo->skewX += parent->_worldInfo->skewX;
  _worldInfo->skewY += parent->_worldInfo->skewY;
}

void Bone::updateDisplayedColor(const gx::Color3B& parentColor) {
  _realColor = gx::Color3B::WHITE;
  gx::Node::updateDisplayedColor(parentColor);
}

void Bone::updateDisplayedOpacity(uint8_t parentOpacity) {
  _realOpacity = 255;
  gx::Node::updateDisplayedOpacity(parentOpacity);
}

void Bone::updateColor() {
  gx::Node* display = _displayManager != nullptr ? _displayManager->getDisplayRenderNode() : nullptr;
  if (display == nullptr) return;
  // Key-frame channels lie within 0..255, but an eased tween (back, elastic) overshoots them.
  const auto mix = [](int displayed, int keyFrame) {
    return static_cast<uint8_t>(displayed * std::clamp(keyFrame, 0, 255) / 255);
  };
  display->setColor(gx::Color3B(mix(_displayedColor.r, _tweenData->r), mix(_displayedColor.g, _tweenData->g),
                                mix(_displayedColor.b, _tweenData->b)));
  display->setOpacity(mix(_displayedOpacity, _tweenData->a));
}

void Bone::updateZOrder() {
  // Both orders are a file's ints: their sum is taken wide and kept within int.
  int64_t zOrder = _tweenData->zOrder;
  if (_dataVersion >= kRestPoseVersion) zOrder += _boneData->zOrder;
  setLocalZOrder(static_cast<int>(std::clamp<int64_t>(zOrder, INT_MIN, INT_MAX)));
}

void Bone::setLocalZOrder(int zOrder) {
  if (_localZOrder != zOrder) gx::Node::setLocalZOrder(zOrder);
}

void Bone::addChildBone(Bone* child) {
  if (child == nullptr || _children.getIndex(child) != -1) return;
  if (!canListChildBone(child, "Bone::addChildBone: the bone")) return;
  if (_children.empty()) _children.reserve(4);
  _children.pushBack(child);
  _listedChildBones.pushBack(child);
  child->setParentBone(this);
}

bool Bone::canListChildBone(const Bone* child, const char* what) const {
  // A child bone is updated and entered with this one: one that leads back here never ends.
  if (!canLink(child, what)) return false;
  // Nor may the bone follow its own child through its parent bones.
  if (child != nullptr && followsThroughParentBones(this, child)) {
    gx::log("%s is one that this bone follows through its parent bones", what);
    return false;
  }
  return true;
}

bool Bone::isChildBone(const gx::Node* node) const {
  // The list holds exactly the bones addChildBone listed; every other child is a node that a
  // script added with addChild.
  auto* bone = dynamic_cast<const Bone*>(node);
  return bone != nullptr && _listedChildBones.contains(bone);
}

void Bone::appendLinkedNodes(std::vector<const gx::Node*>& nodes) const {
  if (_childArmature != nullptr) nodes.push_back(_childArmature.get());
  if (_displayManager == nullptr) return;
  for (DecorativeDisplay* entry : _displayManager->getDecorativeDisplayList()) {
    if (entry->getDisplay() != nullptr) nodes.push_back(entry->getDisplay());
  }
  if (gx::Node* shown = _displayManager->getDisplayRenderNode()) nodes.push_back(shown);
}

void Bone::removeChildBone(Bone* bone, bool recursion) {
  if (bone == nullptr || _children.getIndex(bone) == -1) return;
  if (!isChildBone(bone)) {
    gx::log("Bone::removeChildBone: the bone is a node child of this bone, which it leaves by removeChild");
    return;
  }
  if (recursion) {
    const gx::Vector<gx::Node*> grandchildren = bone->_children;
    for (gx::Node* grandchild : grandchildren) {
      if (bone->isChildBone(grandchild)) bone->removeChildBone(static_cast<Bone*>(grandchild), true);
    }
  }
  bone->setParentBone(nullptr);
  bone->getDisplayManager()->setCurrentDecorativeDisplay(nullptr);
  unlistChildBone(bone);
}

void Bone::unlistChildBone(Bone* bone) {
  if (bone == nullptr) return;
  // A bone listed under another since (addChildBone does not look at the one before) keeps it.
  if (bone->getParentBone() == this) bone->setParentBone(nullptr);
  if (!isChildBone(bone)) return;
  gx::ListWalk::eraseObject(_children, bone);
  _listedChildBones.erase(bone);
}

bool Bone::canAddNodeChild(const gx::Node* node) const {
  if (node == nullptr || _children.getIndex(const_cast<gx::Node*>(node)) == -1) return true;
  gx::log("Bone::addChild: the node is one of this bone's child bones");
  return false;
}

void Bone::addChild(gx::Node* child) {
  if (canAddNodeChild(child)) gx::Node::addChild(child);
}

void Bone::addChild(gx::Node* child, int localZOrder) {
  if (canAddNodeChild(child)) gx::Node::addChild(child, localZOrder);
}

void Bone::addChild(gx::Node* child, int localZOrder, int tag) {
  if (canAddNodeChild(child)) gx::Node::addChild(child, localZOrder, tag);
}

void Bone::addChild(gx::Node* child, int localZOrder, const std::string& name) {
  if (canAddNodeChild(child)) gx::Node::addChild(child, localZOrder, name);
}

void Bone::removeChild(gx::Node* child, bool cleanup) {
  if (isChildBone(child)) {
    gx::log("Bone::removeChild: a child bone leaves by removeChildBone");
    return;
  }
  gx::Node::removeChild(child, cleanup);
}

void Bone::removeAllChildrenWithCleanup(bool cleanup) {
  // Held while they go: a node child's exit may remove others.
  const gx::Vector<gx::Node*> children = _children;
  for (gx::Node* child : children) {
    if (!isChildBone(child)) gx::Node::removeChild(child, cleanup);
  }
}

void Bone::removeFromParent(bool recursion) {
  if (Bone* parentBone = getParentBone()) parentBone->removeChildBone(this, recursion);
}

bool Bone::canShowArmature(const Armature* armature, const char* what) const {
  if (armature == nullptr) return true;
  if (armature->containsBone(this)) {
    gx::log("%s is this bone's armature or one that armature is shown inside", what);
    return false;
  }
  return canLink(armature, what);
}

void Bone::setChildArmature(Armature* childArmature) {
  if (_childArmature == childArmature) return;
  // The bone plays the child armature's movements from its key frames and hands it its speed:
  // one that leads back here would play and hold itself.
  if (!canShowArmature(childArmature, "Bone::setChildArmature: the armature")) return;
  if (childArmature == nullptr && _childArmature != nullptr) _childArmature->setParentBone(nullptr);
  _childArmature = childArmature;
}

void Bone::setBlendFunc(const gx::BlendFunc& blendFunc) {
  if (_blendFunc.src != blendFunc.src || _blendFunc.dst != blendFunc.dst) {
    _blendFunc = blendFunc;
    _blendDirty = true;
  }
}

gx::Mat4 Bone::getNodeToWorldTransform() const {
  Armature* armature = getArmature();
  const gx::Mat4 armatureToWorld = armature != nullptr ? armature->getNodeToWorldTransform() : gx::Mat4::IDENTITY;
  return gx::TransformConcat(_worldTransform, armatureToWorld);
}

gx::Node* Bone::getDisplayRenderNode() const {
  return _displayManager->getDisplayRenderNode();
}

int Bone::getDisplayRenderNodeType() const {
  return _displayManager->getDisplayRenderNodeType();
}

ColliderDetector* Bone::getColliderDetector() const {
  DecorativeDisplay* current = _displayManager->getCurrentDecorativeDisplay();
  return current != nullptr ? current->getColliderDetector() : nullptr;
}

void Bone::addDisplay(DisplayData* displayData, int index) {
  _displayManager->addDisplay(displayData, index);
}

void Bone::addDisplay(gx::Node* display, int index) {
  _displayManager->addDisplay(display, index);
}

void Bone::removeDisplay(int index) {
  _displayManager->removeDisplay(index);
}

void Bone::changeDisplayWithIndex(int index, bool force) {
  _displayManager->changeDisplayWithIndex(index, force);
}

void Bone::changeDisplayWithName(const std::string& name, bool force) {
  _displayManager->changeDisplayWithName(name, force);
}

}  // namespace studio
