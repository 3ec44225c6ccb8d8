// The sprite a bone shows as a sprite display. It is never a node child: its transform is
// computed from its bone's world transform and its own skin transform (the display's offset
// from the bone), and its armature draws it with the model-view matrix the armature's visit
// loaded.
#pragma once

#include <string>

#include "2d/Sprite.h"
#include "2d/WeakNodePtr.h"
#include "editor-support/studio/armature/ArmatureData.h"
#include "math/Mat4.h"

namespace studio {

class Armature;
class Bone;

class Skin : public gx::Sprite {
 public:
  static Skin* create();
  static Skin* create(const std::string& fileName);
  static Skin* createWithSpriteFrameName(const std::string& spriteFrameName);

  Skin() = default;
  ~Skin() override = default;

  bool initWithSpriteFrameName(const std::string& spriteFrameName) override;
  bool initWithFile(const std::string& fileName) override;
  using gx::Sprite::initWithFile;

  // Moves the quad into armature space (into a texture atlas when the skin has one).
  void updateTransform() override;
  void draw(gx::Renderer* renderer, const gx::Mat4& transform, uint32_t flags) override;
  gx::Mat4 getNodeToWorldTransform() const override;
  gx::Mat4 getNodeToWorldTransformAR() const;
  // The node transform := the bone's world transform × the skin transform.
  void updateArmatureTransform();

  virtual void setSkinData(const BaseData& data);
  virtual const BaseData& getSkinData() const { return _skinData; }
  // Weak: a script may hand any bone, which may be freed first; null from then on.
  virtual void setBone(Bone* bone);
  virtual Bone* getBone() const;
  virtual const std::string& getDisplayName() const { return _displayName; }

 private:
  BaseData _skinData;           // the display's transform relative to its bone
  gx::WeakNodePtr _bone;        // weak
  gx::WeakNodePtr _armature;    // weak: the bone's armature when it had one at setBone
  gx::Mat4 _skinTransform;      // node-to-parent transform built from the skin data
  std::string _displayName;     // the sprite-frame or file name the skin was made from
};

}  // namespace studio
