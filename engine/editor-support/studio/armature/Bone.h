// One bone of an armature: a node child of its armature that holds the bone's static data, the
// pose its tween writes every frame, the tween and the bone's displays. Each frame the bone
// composes its pose with its parent bone's world pose into a world transform (bone space to
// armature space), hands that to its current display and then updates its child bones.
//
// The node's children vector carries two kinds of children, told apart by their node parent:
// the child bones listed by addChildBone (the hierarchy; their node parent is the armature, or
// none, or one they named with setParent, and the bone never visits them), and the nodes a
// script added with addChild (node children, whose parent is the bone). Each kind leaves by its
// own road: child bones by removeChildBone (or the armature's changeBoneParent and removeBone),
// node children by removeChild and removeAllChildren, which pass the child bones over.
//
// The bones and armatures a bone follows (its parent bone, its armature and the bone that
// armature is shown in) are weak: a script may name any, and any may be freed first. Neither
// chain may lead back to where it starts.
//
// What a bone shows (its displays and its child armature) is a link of the bone (see
// NodeLink.h): the bone updates and draws it, and plays its movements, so none of it may lead
// back to the bone, its armature or an armature that armature is shown inside.
#pragma once

#include <string>

#include "2d/Node.h"
#include "2d/NodeLink.h"
#include "2d/WeakNodePtr.h"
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
  // Refused, with a logged reason, when canListChildBone refuses it.
  void addChildBone(Bone* child);
  // Whether `child` may become one of this bone's child bones: not when it is this bone or
  // leads back to it or one of its ancestors (a parent bone, the armature), nor when this bone
  // follows it through its parent bones. Logs "<what> ..." with the reason when not.
  bool canListChildBone(const Bone* child, const char* what) const;
  // Takes `bone` off this bone's child bones without touching its display (it moves to
  // another parent bone); a bone that names this one as parent bone has none from then on.
  void unlistChildBone(Bone* bone);
  // Names the bone whose world pose this one follows. Refused, logged, the one before kept,
  // when `parent` is this bone or follows it through its parent bones. Weak: null once freed.
  void setParentBone(Bone* parent);
  Bone* getParentBone() const { return static_cast<Bone*>(_parentBone.get()); }
  using gx::Node::removeFromParent;
  void removeFromParent(bool recursion);
  // Takes a child bone off the list (and, with recursion, its own child bones off theirs).
  // A node child is not a child bone: it is left as it is, with a logged reason.
  void removeChildBone(Bone* bone, bool recursion);
  // Whether `node` is one of this bone's child bones (listed, not a node child).
  bool isChildBone(const gx::Node* node) const;

  // Node children only. A child bone passed to removeChild stays, with a logged reason; a node
  // already listed here (a loose child bone) is refused as a node child.
  void addChild(gx::Node* child) override;
  void addChild(gx::Node* child, int localZOrder) override;
  void addChild(gx::Node* child, int localZOrder, int tag) override;
  void addChild(gx::Node* child, int localZOrder, const std::string& name) override;
  void removeChild(gx::Node* child, bool cleanup = true) override;
  void removeAllChildrenWithCleanup(bool cleanup) override;

  void update(float delta) override;
  void updateDisplayedColor(const gx::Color3B& parentColor) override;
  void updateDisplayedOpacity(uint8_t parentOpacity) override;
  // Passes the key-frame colour, mixed with the armature's, to the display.
  void updateColor() override;
  void updateZOrder();
  void setLocalZOrder(int zOrder) override;
  // The displays of the list (the armature draws the one shown through this bone) and the
  // child armature, whose movements the bone's key frames play.
  void appendLinkedNodes(std::vector<const gx::Node*>& nodes) const override;
  // Whether `armature` may be shown inside this bone, as a display or as its child armature:
  // not the bone's own armature or one that armature is shown inside (the walks up from a bone
  // through the armatures it is shown in would never end), nor one that leads back to the bone
  // or an ancestor of it (Node::canLink). Logs "<what> ..." with the reason when not.
  bool canShowArmature(const Armature* armature, const char* what) const;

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
  // Refused, logged, the one before kept, when `armature` is shown inside this bone (its parent
  // bone, or the parent bone of an armature it is shown in, and so on, is this bone). Weak.
  virtual void setArmature(Armature* armature);
  virtual Armature* getArmature() const;
  // The armature whose movements this bone's key frames play (the display manager names the
  // armature it shows). Refused, logged, the one before kept, when canShowArmature refuses it.
  // Retained.
  virtual void setChildArmature(Armature* childArmature);
  virtual Armature* getChildArmature() const { return _childArmature.get(); }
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
  // Whether `node` may become a node child: not when it is listed here already.
  bool canAddNodeChild(const gx::Node* node) const;

  gx::RefPtr<BoneData> _boneData;
  gx::WeakNodePtr _armature;               // weak: the armature holds its bones
  gx::NodeLink<Armature> _childArmature{this};  // the nested armature shown now: a link
  gx::RefPtr<DisplayManager> _displayManager;
  bool _ignoreMovementBoneData = false;
  gx::BlendFunc _blendFunc = gx::BlendFunc::ALPHA_PREMULTIPLIED;
  bool _blendDirty = false;
  gx::RefPtr<Tween> _tween;
  gx::RefPtr<FrameData> _tweenData;        // the pose the tween writes
  gx::WeakNodePtr _parentBone;             // weak
  bool _boneTransformDirty = true;
  gx::Mat4 _worldTransform;                // bone space to armature space
  gx::RefPtr<BaseData> _worldInfo;         // the composed pose
  float _dataVersion = 0.0f;
  // The child bones addChildBone put in the children vector: links (see NodeLink.h), their node
  // parent being the armature. Retained here too, so the count is the list's.
  gx::NodeLinkList<Bone> _listedChildBones{this};
};

}  // namespace studio
