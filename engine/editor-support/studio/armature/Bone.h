// One bone of an armature: a node child of its armature that holds the bone's static data, the
// pose its tween writes every frame, the tween and the bone's displays. Each frame the bone
// composes its pose with its parent bone's world pose into a world transform (bone space to
// armature space), hands that to its current display and then updates its child bones.
//
// The node's children vector carries the child bones (the hierarchy); their node parent is the
// armature, and the bone never visits them.
#pragma once

#include <string>

#include "2d/Node.h"
#include "2d/NodeLink.h"
#include "base/RefPtr.h"
#include "base/Types.h"
#include "editor-support/studio/armature/ArmatureData.h"
#include "math/Mat4.h"

namespace studio {

class Armature;
class ColliderDetector;
class DisplayManager;
class Tween;

class Bone : public gx::Node {
 public:
  static Bone* create();
  static Bone* create(const std::string& name);

  Bone();
  ~Bone() override;

  bool init() override;
  virtual bool init(const std::string& name);

  void addDisplay(DisplayData* displayData, int index);
  void addDisplay(gx::Node* display, int index);
  void removeDisplay(int index);
  void changeDisplayWithIndex(int index, bool force);
  void changeDisplayWithName(const std::string& name, bool force);

  // Lists `child` among this bone's child bones, which it updates and enters with itself.
  // Refused, with a logged reason, when `child` is this bone or leads back to it or one of its
  // ancestors (a parent bone, the armature).
  void addChildBone(Bone* child);
  // Takes `bone` off this bone's child bones without touching its display (it moves to
  // another parent bone).
  void unlistChildBone(Bone* bone);
  void setParentBone(Bone* parent) { _parentBone = parent; }
  Bone* getParentBone() const { return _parentBone; }
  using gx::Node::removeFromParent;
  void removeFromParent(bool recursion);
  void removeChildBone(Bone* bone, bool recursion);

  void update(float delta) override;
  void updateDisplayedColor(const gx::Color3B& parentColor) override;
  void updateDisplayedOpacity(uint8_t parentOpacity) override;
  // Passes the key-frame colour, mixed with the armature's, to the display.
  void updateColor() override;
  void updateZOrder();
  void setLocalZOrder(int zOrder) override;
  // The displays of the list: the armature draws the one shown through this bone.
  void appendLinkedNodes(std::vector<const gx::Node*>& nodes) const override;

  Tween* getTween() const { return _tween; }
  virtual void setTransformDirty(bool dirty) { _boneTransformDirty = dirty; }
  virtual bool isTransformDirty() const { return _boneTransformDirty; }
  virtual gx::Mat4 getNodeToArmatureTransform() const { return _worldTransform; }
  gx::Mat4 getNodeToWorldTransform() const override;
  gx::Node* getDisplayRenderNode() const;
  int getDisplayRenderNodeType() const;
  virtual ColliderDetector* getColliderDetector() const;

  virtual void setBoneData(BoneData* boneData);
  virtual BoneData* getBoneData() const { return _boneData; }
  virtual void setArmature(Armature* armature);
  virtual Armature* getArmature() const { return _armature; }
  virtual void setChildArmature(Armature* childArmature);
  virtual Armature* getChildArmature() const { return _childArmature; }
  virtual DisplayManager* getDisplayManager() const { return _displayManager; }
  virtual void setIgnoreMovementBoneData(bool ignore) { _ignoreMovementBoneData = ignore; }
  virtual bool isIgnoreMovementBoneData() const { return _ignoreMovementBoneData; }
  virtual bool getIgnoreMovementBoneData() const { return isIgnoreMovementBoneData(); }
  virtual void setBlendFunc(const gx::BlendFunc& blendFunc);
  virtual const gx::BlendFunc& getBlendFunc() const { return _blendFunc; }
  virtual void setBlendDirty(bool dirty) { _blendDirty = dirty; }
  virtual bool isBlendDirty() const { return _blendDirty; }
  virtual FrameData* getTweenData() const { return _tweenData; }
  virtual BaseData* getWorldInfo() const { return _worldInfo; }

 private:
  void applyParentTransform(Bone* parent);

  gx::RefPtr<BoneData> _boneData;
  Armature* _armature = nullptr;           // weak: the armature holds its bones
  gx::RefPtr<Armature> _childArmature;     // the nested armature shown now
  gx::RefPtr<DisplayManager> _displayManager;
  bool _ignoreMovementBoneData = false;
  gx::BlendFunc _blendFunc = gx::BlendFunc::ALPHA_PREMULTIPLIED;
  bool _blendDirty = false;
  gx::RefPtr<Tween> _tween;
  gx::RefPtr<FrameData> _tweenData;        // the pose the tween writes
  Bone* _parentBone = nullptr;             // weak
  bool _boneTransformDirty = true;
  gx::Mat4 _worldTransform;                // bone space to armature space
  gx::RefPtr<BaseData> _worldInfo;         // the composed pose
  float _dataVersion = 0.0f;
  // The child bones addChildBone put in the children vector: links (see NodeLink.h), their node
  // parent being the armature. Retained here too, so the count is the list's.
  gx::NodeLinkList<Bone> _listedChildBones{this};
};

}  // namespace studio
