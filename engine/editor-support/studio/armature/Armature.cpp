#include "editor-support/studio/armature/Armature.h"

#include <algorithm>
#include <vector>

#include "2d/DrawPrimitives.h"
#include "base/ConsoleLog.h"
#include "base/Director.h"
#include "base/ListWalk.h"
#include "base/RefPtr.h"
#include "editor-support/studio/armature/ArmatureAnimation.h"
#include "editor-support/studio/armature/ArmatureDataManager.h"
#include "editor-support/studio/armature/BatchNode.h"
#include "editor-support/studio/armature/Bone.h"
#include "editor-support/studio/armature/ColliderDetector.h"
#include "editor-support/studio/armature/DisplayManager.h"
#include "editor-support/studio/armature/Skin.h"
#include "editor-support/studio/armature/Tween.h"
#include "math/Geometry.h"
#include "renderer/GLProgramState.h"
#include "renderer/Texture2D.h"

namespace studio {

namespace {

const char* const kUnnamedArmature = "new_armature";

// The armatures being built now (main thread only): their names, outermost first, and how
// many armatures, and how many bones of theirs, have been nested so far into the outermost one.
struct BuildState {
  std::vector<std::string> names;
  int nested = 0;
  int nestedBones = 0;
};

BuildState& buildState() {
  static BuildState state;
  return state;
}

// Marks an armature as being built for the duration of a scope; an outermost build starts a
// new count of nested armatures.
class BuildingScope {
 public:
  explicit BuildingScope(const std::string& name) {
    BuildState& state = buildState();
    if (state.names.empty()) {
      state.nested = 0;
      state.nestedBones = 0;
    }
    state.names.push_back(name);
  }
  ~BuildingScope() { buildState().names.pop_back(); }
  BuildingScope(const BuildingScope&) = delete;
  BuildingScope& operator=(const BuildingScope&) = delete;
};

bool isPremultiplied(const gx::BlendFunc& blend) {
  return blend.src == gx::BlendFunc::ALPHA_PREMULTIPLIED.src && blend.dst == gx::BlendFunc::ALPHA_PREMULTIPLIED.dst;
}

}  // namespace

Armature* Armature::create() {
  return gx::create<Armature>([](Armature* armature) { return armature->init(); });
}

Armature* Armature::create(const std::string& name) {
  return gx::create<Armature>([&](Armature* armature) { return armature->init(name); });
}

Armature* Armature::create(const std::string& name, Bone* parentBone) {
  return gx::create<Armature>([&](Armature* armature) { return armature->init(name, parentBone); });
}

bool Armature::admitNested(const std::string& name) {
  BuildState& state = buildState();
  if (static_cast<int>(state.names.size()) >= kMaxNestingDepth ||
      std::find(state.names.begin(), state.names.end(), name) != state.names.end()) {
    return false;
  }
  // An armature built on its own (no build under way) starts its own count.
  if (state.names.empty()) return true;
  ArmatureData* data = ArmatureDataManager::getInstance()->getArmatureData(name);
  const int bones = data ? static_cast<int>(data->boneDatas.size()) : 0;
  if (state.nested >= kMaxNestedArmatures || bones > kMaxNestedBones - state.nestedBones) return false;
  ++state.nested;
  state.nestedBones += bones;
  return true;
}

// The bones are kept in a dictionary and a list of the engine's container types, which
// getBoneDic hands out: one standing link for them (see NodeLink.h).
Armature::Armature() {
  countLinksBelow(1);
}

Armature::~Armature() {
  clearBones();
  setAnimation(nullptr);
}

bool Armature::init() {
  return init("");
}

bool Armature::init(const std::string& name, Bone* parentBone) {
  setParentBone(parentBone);
  return init(name);
}

void Armature::clearBones() {
  for (const auto& entry : _boneDic) entry.second->setArmature(nullptr);
  _boneDic.clear();
  _topBoneList.clear();
  gx::ListWalk::emptied(&_topBoneList);
}

bool Armature::init(const std::string& name) {
  removeAllChildren();
  auto* animation = new ArmatureAnimation();
  animation->init(this);
  setAnimation(animation);
  animation->release();
  clearBones();
  _blendFunc = gx::BlendFunc::ALPHA_PREMULTIPLIED;
  setName(name);
  ArmatureDataManager* manager = ArmatureDataManager::getInstance();
  if (!name.empty()) {
    _animation->setAnimationData(manager->getAnimationData(name));
    setArmatureData(manager->getArmatureData(name));
    buildBones(name);
    update(0);
    updateOffsetPoint();
  } else {
    setName(kUnnamedArmature);
    auto* armatureData = ArmatureData::create();
    armatureData->name = kUnnamedArmature;
    auto* animationData = AnimationData::create();
    animationData->name = kUnnamedArmature;
    manager->addArmatureData(kUnnamedArmature, armatureData);
    manager->addAnimationData(kUnnamedArmature, animationData);
    setArmatureData(armatureData);
    _animation->setAnimationData(animationData);
  }
  setGLProgramState(gx::GLProgramState::getOrCreateWithGLProgramName("ShaderPositionTextureColor"));
  setCascadeOpacityEnabled(true);
  setCascadeColorEnabled(true);
  return true;
}

void Armature::buildBones(const std::string& name) {
  if (_armatureData == nullptr) return;
  const BuildingScope building(name);
  for (const auto& entry : _armatureData->boneDatas) {
    Bone* bone = createBone(entry.second->name);
    if (bone != nullptr) setFirstPose(bone);
  }
}

void Armature::setFirstPose(Bone* bone) {
  AnimationData* animationData = _animation->getAnimationData();
  if (animationData == nullptr || animationData->movementNames.empty()) return;
  MovementData* movement = animationData->getMovement(animationData->movementNames.front());
  MovementBoneData* track = movement != nullptr ? movement->getMovementBoneData(bone->getName()) : nullptr;
  if (track == nullptr || track->frameDatas.empty()) return;
  FrameData* first = track->getFrameData(0);
  bone->getTweenData()->copy(first);
  bone->changeDisplayWithIndex(first->displayIndex, false);
}

Bone* Armature::createBone(const std::string& boneName) {
  if (Bone* existing = getBone(boneName)) return existing;
  BoneData* boneData = _armatureData != nullptr ? _armatureData->getBoneData(boneName) : nullptr;
  if (boneData == nullptr) return nullptr;
  const std::string& parentName = boneData->parentName;
  // Parents first; a parent chain that leads back to a bone being created ends there, and the
  // bone becomes a top bone.
  _bonesInCreation.push_back(boneName);
  if (!parentName.empty() &&
      std::find(_bonesInCreation.begin(), _bonesInCreation.end(), parentName) == _bonesInCreation.end()) {
    createBone(parentName);
  }
  _bonesInCreation.pop_back();
  Bone* bone = Bone::create(boneName);
  addBone(bone, parentName);
  bone->setBoneData(boneData);
  bone->getDisplayManager()->changeDisplayWithIndex(-1, false);
  return bone;
}

void Armature::addBone(Bone* bone, const std::string& parentName) {
  if (bone == nullptr) return;
  Bone* parent = parentName.empty() ? nullptr : getBone(parentName);
  if (parent == bone) parent = nullptr;
  // Wholly or not at all: a bone the tree refuses as a child (one of another armature or
  // node, this armature or one of its ancestors) or its parent bone refuses as a child bone
  // would stay in the dictionary and the lists, updated but never entered or drawn.
  if (!canAddChild(bone, "Armature::addBone")) return;
  if (parent != nullptr && !parent->canListChildBone(bone, "Armature::addBone: the bone")) return;
  if (parent != nullptr) {
    parent->addChildBone(bone);
  } else {
    _topBoneList.pushBack(bone);
  }
  bone->setArmature(this);
  _boneDic.insert(bone->getName(), bone);
  addChild(bone);
}

void Armature::appendLinkedNodes(std::vector<const gx::Node*>& nodes) const {
  for (const auto& entry : _boneDic) nodes.push_back(entry.second);
  // A top bone is in the dictionary, unless changeBoneParent listed a bone of another armature.
  nodes.insert(nodes.end(), _topBoneList.begin(), _topBoneList.end());
}

void Armature::setBatchNode(BatchNode* batchNode) {
  _batchNode.reset(batchNode);
}

BatchNode* Armature::getBatchNode() const {
  return static_cast<BatchNode*>(_batchNode.get());
}

Bone* Armature::getBone(const std::string& name) const {
  return _boneDic.at(name);
}

void Armature::removeBone(Bone* bone, bool recursion) {
  if (bone == nullptr) return;
  bone->retain();
  bone->setArmature(nullptr);
  bone->removeFromParent(recursion);
  gx::ListWalk::eraseObject(_topBoneList, bone);
  // By the name it was added with: a bone renamed since may have taken another bone's name.
  for (auto entry = _boneDic.begin(); entry != _boneDic.end(); ++entry) {
    if (entry->second == bone) {
      _boneDic.erase(entry);
      break;
    }
  }
  removeChild(bone, true);
  bone->release();
}

void Armature::changeBoneParent(Bone* bone, const std::string& parentName) {
  if (bone == nullptr) return;
  Bone* parent = parentName.empty() ? nullptr : getBone(parentName);
  if (parent == bone) parent = nullptr;
  // A new parent bone that refuses it (one of its own child bones) leaves it where it was,
  // rather than detached from both.
  if (parent != nullptr && !parent->canListChildBone(bone, "Armature::changeBoneParent: the bone")) return;
  const gx::RefPtr<Bone> keep(bone);
  if (Bone* oldParent = bone->getParentBone()) oldParent->unlistChildBone(bone);
  if (parentName.empty()) return;
  if (parent != nullptr) {
    parent->addChildBone(bone);
    gx::ListWalk::eraseObject(_topBoneList, bone);
  } else if (_topBoneList.getIndex(bone) == -1) {
    _topBoneList.pushBack(bone);
  }
}

const gx::Mat4& Armature::getNodeToParentTransform() const {
  if (_transformDirty) _armatureTransformDirty = true;
  return gx::Node::getNodeToParentTransform();
}

void Armature::setAnchorPoint(const gx::Vec2& point) {
  if (point.equals(_anchorPoint)) return;
  _anchorPoint = point;
  _anchorPointInPoints = gx::Vec2(_contentSize.width * point.x - _offsetPoint.x,
                                  _contentSize.height * point.y - _offsetPoint.y);
  _realAnchorPointInPoints = gx::Vec2(_contentSize.width * point.x, _contentSize.height * point.y);
  _transformDirty = _inverseDirty = true;
  _transformUpdated = true;
}

void Armature::updateOffsetPoint() {
  const gx::Rect rect = getBoundingBox();
  setContentSize(rect.size);
  _offsetPoint = gx::Vec2(-rect.origin.x, -rect.origin.y);
  if (rect.size.width != 0 && rect.size.height != 0) {
    setAnchorPoint(gx::Vec2(_offsetPoint.x / rect.size.width, _offsetPoint.y / rect.size.height));
  }
}

gx::Rect Armature::getBoundingBox() const {
  float minX = 0, minY = 0, maxX = 0, maxY = 0;
  bool first = true;
  for (gx::Node* child : _children) {
    auto* bone = dynamic_cast<Bone*>(child);
    if (bone == nullptr) continue;
    const gx::Rect r = bone->getDisplayManager()->getBoundingBox();
    if (r.equals(gx::Rect::ZERO)) continue;
    if (first) {
      minX = r.getMinX();
      minY = r.getMinY();
      maxX = r.getMaxX();
      maxY = r.getMaxY();
      first = false;
    } else {
      minX = std::min(minX, r.getMinX());
      minY = std::min(minY, r.getMinY());
      maxX = std::max(maxX, r.getMaxX());
      maxY = std::max(maxY, r.getMaxY());
    }
  }
  return gx::RectApplyTransform(gx::Rect(minX, minY, maxX - minX, maxY - minY), getNodeToParentTransform());
}

void Armature::update(float dt) {
  // An armature made by a script's "new" has no player until its init.
  if (_animation != nullptr) _animation->update(dt);
  // A listener of an armature a bone shows may add and remove bones while a bone updates: the
  // walk keeps its place.
  for (gx::ListWalk walk(&_topBoneList, _topBoneList.size()); Bone* bone = walk.next(_topBoneList);) {
    bone->update(dt);
  }
  _armatureTransformDirty = false;
}

void Armature::onEnter() {
  gx::Node::onEnter();
  scheduleUpdate();
}

void Armature::onExit() {
  gx::Node::onExit();
  unscheduleUpdate();
}

void Armature::drawBone(gx::Renderer* renderer, Bone* bone, const gx::Mat4& transform, uint32_t flags) {
  gx::Node* node = bone->getDisplayRenderNode();
  if (node == nullptr) return;
  switch (bone->getDisplayRenderNodeType()) {
    case DISPLAY_SPRITE: {
      auto* skin = static_cast<Skin*>(node);
      skin->updateTransform();
      const gx::BlendFunc& boneBlend = bone->getBlendFunc();
      if (!isPremultiplied(boneBlend)) {
        skin->setBlendFunc(boneBlend);
      } else if (isPremultiplied(_blendFunc) && skin->getTexture() != nullptr &&
                 !skin->getTexture()->hasPremultipliedAlpha()) {
        skin->setBlendFunc(gx::BlendFunc::ALPHA_NON_PREMULTIPLIED);
      } else {
        skin->setBlendFunc(_blendFunc);
      }
      skin->draw(renderer, transform, flags);
      break;
    }
    case DISPLAY_ARMATURE:
      node->draw(renderer, transform, flags);
      break;
    default:
      node->visit(renderer, transform, flags);
      break;
  }
}

void Armature::draw(gx::Renderer* renderer, const gx::Mat4& transform, uint32_t flags) {
  for (gx::Node* child : _children) {
    if (auto* bone = dynamic_cast<Bone*>(child)) {
      drawBone(renderer, bone, transform, flags);
    } else {
      child->visit(renderer, transform, flags);
    }
  }
}

Bone* Armature::getBoneAtPoint(float x, float y) const {
  for (ssize_t i = _children.size() - 1; i >= 0; --i) {
    auto* bone = dynamic_cast<Bone*>(_children.at(i));
    if (bone != nullptr && bone->getDisplayManager()->containPoint(x, y)) return bone;
  }
  return nullptr;
}

void Armature::setParentBone(Bone* parentBone) {
  // The walks up from a bone to the armatures it is shown in (addDisplay's) follow these names:
  // one that leads back here would never end.
  if (parentBone != nullptr && parentBone != getParentBone() && containsBone(parentBone)) {
    gx::log("Armature::setParentBone: the bone is one of this armature's or of an armature shown inside it");
    return;
  }
  _parentBone.reset(parentBone);
  for (const auto& entry : _boneDic) entry.second->setArmature(this);
}

bool Armature::containsBone(const Bone* bone) const {
  for (const Armature* outer = bone != nullptr ? bone->getArmature() : nullptr; outer != nullptr;) {
    if (outer == this) return true;
    const Bone* parentBone = outer->getParentBone();
    outer = parentBone != nullptr ? parentBone->getArmature() : nullptr;
  }
  return false;
}

bool Armature::isShownInside(const Bone* bone) const {
  for (const Armature* inner = this; inner != nullptr;) {
    const Bone* parentBone = inner->getParentBone();
    if (parentBone == nullptr) return false;
    if (parentBone == bone) return true;
    inner = parentBone->getArmature();
  }
  return false;
}

void Armature::setAnimation(ArmatureAnimation* animation) {
  if (animation == _animation) return;
  // A player plays one armature's bones and lets them go when that armature drops it: shared,
  // one armature would play the other's bones, and stop them when it is freed.
  Armature* played = animation != nullptr ? animation->getArmature() : nullptr;
  if (played != nullptr && played != this) {
    gx::log("Armature::setAnimation: the player plays another armature");
    return;
  }
  if (_animation != nullptr) _animation->detachArmature();
  _animation = animation;
  // The bones' tweens raise their frame events on the player now playing them; a bone added
  // later takes it from addBone.
  for (const auto& entry : _boneDic) entry.second->getTween()->setAnimation(animation);
}

void Armature::setArmatureData(ArmatureData* armatureData) {
  _armatureData = armatureData;
}

void Armature::drawContour() {
  for (const auto& entry : _boneDic) {
    ColliderDetector* detector = entry.second->getColliderDetector();
    if (detector == nullptr) continue;
    for (ColliderBody* body : detector->getColliderBodyList()) {
      const std::vector<gx::Vec2>& vertices = body->getCalculatedVertexList();
      const std::vector<gx::Vec2> points(vertices.begin(), vertices.end());
      gx::DrawPrimitives::drawPoly(points.data(), static_cast<unsigned int>(points.size()), true);
    }
  }
}

}  // namespace studio
