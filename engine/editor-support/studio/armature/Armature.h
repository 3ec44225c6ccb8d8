// The scene node that shows one skeletal armature: built by name from the data manager's
// skeleton and movements, one Bone node child per bone, one ArmatureAnimation playing the
// movements, the bones' displays drawn in bone z-order. An armature may itself be the display
// of another armature's bone; its bones then follow that bone.
//
// The armature retains its ArmatureData: the manager may drop or replace the record (a file
// unloaded, "new_armature" registered again) while the armature still reads it.
#pragma once

#include <string>
#include <vector>

#include "2d/WeakNodePtr.h"
#include "base/Map.h"
#include "base/Protocols.h"
#include "base/RefPtr.h"
#include "base/Vector.h"
#include "editor-support/studio/armature/ArmatureData.h"
#include "editor-support/studio/armature/Bone.h"
#include "editor-support/studio/armature/ChildDrawingNode.h"
#include "math/Vec2.h"

namespace studio {

class ArmatureAnimation;
class BatchNode;

class Armature : public ChildDrawingNode, public gx::BlendProtocol {
 public:
  // How deep armature displays may nest inside one another.
  static constexpr int kMaxNestingDepth = 8;
  // How many armatures one armature may hold nested at any depth. Bones that show the same
  // armature at several levels multiply (a few bones on each of eight levels would make
  // thousands from a file of a few kilobytes); a game's armatures hold a handful.
  static constexpr int kMaxNestedArmatures = 256;
  // How many bones the armatures nested into another may hold in all, at any depth. Nesting
  // multiplies what a file defines: many bones that each show one large armature build
  // hundreds of times the bones the file holds. With this budget an armature builds at most
  // this many bones beyond its own, far more than a character with its weapons and effects.
  static constexpr int kMaxNestedBones = 2048;

  static Armature* create();
  static Armature* create(const std::string& name);
  static Armature* create(const std::string& name, Bone* parentBone);
  // Whether an armature display of that name may be built now, counting it when it may: not
  // while an armature of that name is being built (it would contain itself), nor deeper than
  // kMaxNestingDepth, nor beyond kMaxNestedArmatures or kMaxNestedBones within the armature
  // being built.
  static bool admitNested(const std::string& name);

  Armature();
  ~Armature() override;

  bool init() override;
  virtual bool init(const std::string& name);
  virtual bool init(const std::string& name, Bone* parentBone);

  Bone* createBone(const std::string& boneName);
  virtual void addBone(Bone* bone, const std::string& parentName);
  // The bone added under that name: the dictionary keeps each bone under the name it had when
  // it was added, whatever it is named since.
  virtual Bone* getBone(const std::string& name) const;
  virtual void changeBoneParent(Bone* bone, const std::string& parentName);
  // Takes the bone off the armature, and its dictionary entry, under whatever name it has.
  virtual void removeBone(Bone* bone, bool recursion);
  const gx::Map<std::string, Bone*>& getBoneDic() const { return _boneDic; }
  // The top-most bone whose current display covers the point (world coordinates), or null.
  Bone* getBoneAtPoint(float x, float y) const;

  void setAnchorPoint(const gx::Vec2& point) override;
  const gx::Vec2& getAnchorPointInPoints() const override { return _realAnchorPointInPoints; }
  virtual const gx::Vec2& getOffsetPoints() const { return _offsetPoint; }
  virtual void updateOffsetPoint();
  gx::Rect getBoundingBox() const override;
  const gx::Mat4& getNodeToParentTransform() const override;
  virtual bool getArmatureTransformDirty() const { return _armatureTransformDirty; }

  void update(float dt) override;
  void onEnter() override;
  void onExit() override;
  void draw(gx::Renderer* renderer, const gx::Mat4& transform, uint32_t flags) override;
  using gx::Node::draw;
  virtual void drawContour();

  void setBlendFunc(const gx::BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
  const gx::BlendFunc& getBlendFunc() const override { return _blendFunc; }
  // Takes the player over, and every bone's tween raises its frame events there; the previous
  // one lets the bones go and is released (kept alive while its update runs). Refused, logged,
  // the one before kept, when the player plays another armature (ArmatureAnimation::init).
  virtual void setAnimation(ArmatureAnimation* animation);
  virtual ArmatureAnimation* getAnimation() const { return _animation; }
  virtual void setArmatureData(ArmatureData* armatureData);
  virtual ArmatureData* getArmatureData() const { return _armatureData; }
  // Names the bone of an outer armature that this one is shown in. Refused, logged, the one
  // before kept, when the bone is one of this armature's or of an armature shown inside it.
  virtual void setParentBone(Bone* parentBone);
  // The bone of an outer armature that this one is shown in; null once that bone is freed.
  virtual Bone* getParentBone() const { return static_cast<Bone*>(_parentBone.get()); }
  virtual void setVersion(float version) { _version = version; }
  virtual float getVersion() const { return _version; }
  // The batch node the armature was added to; null once that node is gone.
  virtual void setBatchNode(BatchNode* batchNode);
  virtual BatchNode* getBatchNode() const;
  // Whether `bone` belongs to this armature or to an armature shown inside it, at any depth.
  bool containsBone(const Bone* bone) const;
  // Whether this armature is shown inside `bone`: the bone is its parent bone, or the parent
  // bone of an armature it is shown in, and so on.
  bool isShownInside(const Bone* bone) const;
  // Every bone of the dictionary and the top list: links (see NodeLink.h). The armature updates
  // them and holds them while a script takes them out of the tree, so none may hold it.
  void appendLinkedNodes(std::vector<const gx::Node*>& nodes) const override;

 private:
  void clearBones();
  void buildBones(const std::string& name);
  void setFirstPose(Bone* bone);
  void drawBone(gx::Renderer* renderer, Bone* bone, const gx::Mat4& transform, uint32_t flags);

  gx::RefPtr<ArmatureData> _armatureData;
  gx::WeakNodePtr _batchNode;               // only stored; weak, and null once the node is freed
  gx::WeakNodePtr _parentBone;              // weak: scripts may set any bone, which may go first
  float _version = 0.0f;
  mutable bool _armatureTransformDirty = true;  // the node moved since the last update
  // Links under one standing count (see the constructor).
  gx::Map<std::string, Bone*> _boneDic;
  gx::Vector<Bone*> _topBoneList;
  gx::BlendFunc _blendFunc = gx::BlendFunc::ALPHA_PREMULTIPLIED;
  gx::Vec2 _offsetPoint;                    // minus the bounding box's origin
  gx::Vec2 _realAnchorPointInPoints;        // anchor point × content size, without the offset
  gx::RefPtr<ArmatureAnimation> _animation;
  std::vector<std::string> _bonesInCreation;  // createBone's chain of parents being made
};

}  // namespace studio
