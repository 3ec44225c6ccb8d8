// The plain records of a skeletal armature, as the editor's armature files describe it and
// the armature data manager keeps it by name: an armature holds its bones, each with its
// displays; an animation holds its movements, each with one key-frame track per bone; a
// texture record describes one sub-image of a sprite sheet with its collision contours. The
// readers build them, the runtime reads them, scripts may build and link them too.
//
// Every record is a Ref; every container that holds records retains them. The readers make
// records with `new` and hand them over with one reference; `create` gives them autoreleased.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "2d/TweenFunction.h"
#include "base/Map.h"
#include "base/Ref.h"
#include "base/Types.h"
#include "base/Vector.h"
#include "math/Vec2.h"

namespace studio {

// The transform and colour of a bone pose or of a key frame. Skews are in radians; the colour
// channels are plain ints because `subtract` stores differences in them.
class BaseData : public gx::Ref {
 public:
  static BaseData* create();

  BaseData() = default;
  ~BaseData() override = default;

  // Copies the transform and colour fields (all thirteen).
  virtual void copy(const BaseData* node);
  // this := to − from, the difference a tween runs along; with `limit`, each skew difference is
  // folded once towards [−π, π], then to's whole extra turns are added.
  virtual void subtract(BaseData* from, BaseData* to, bool limit);
  virtual void setColor(const gx::Color4B& color);
  // (r, g, b, a), each the low 8 bits of its field.
  virtual gx::Color4B getColor();

  float x = 0.0f;
  float y = 0.0f;
  int zOrder = 0;
  float skewX = 0.0f;
  float skewY = 0.0f;
  float scaleX = 1.0f;
  float scaleY = 1.0f;
  float tweenRotation = 0.0f;  // extra whole turns to add while tweening towards this pose
  bool hasColor = false;       // whether the colour below is meant to be applied
  int a = 255;
  int r = 255;
  int g = 255;
  int b = 255;
};

enum DisplayType {
  CS_DISPLAY_SPRITE = 0,
  CS_DISPLAY_ARMATURE = 1,
  CS_DISPLAY_PARTICLE = 2,
  CS_DISPLAY_MAX = 3,
};
// The names the records use.
constexpr int DISPLAY_SPRITE = CS_DISPLAY_SPRITE;
constexpr int DISPLAY_ARMATURE = CS_DISPLAY_ARMATURE;
constexpr int DISPLAY_PARTICLE = CS_DISPLAY_PARTICLE;
constexpr int DISPLAY_NONE = CS_DISPLAY_MAX;

// One display a bone can show.
class DisplayData : public gx::Ref {
 public:
  static DisplayData* create();
  // The display name without its extension: everything from the last "." on is cut.
  static std::string changeDisplayToTexture(const std::string& displayName);

  DisplayData() = default;
  ~DisplayData() override = default;

  // Takes the other's display name and type.
  virtual void copy(DisplayData* displayData);

  int displayType = DISPLAY_NONE;  // a reader may store any number a file gives on a sprite display
  std::string displayName;         // sprite-frame name, nested armature name or particle list path
};

class SpriteDisplayData : public DisplayData {
 public:
  static SpriteDisplayData* create();
  SpriteDisplayData() { displayType = DISPLAY_SPRITE; }
  // Also takes the other's skin transform when the other is a sprite display.
  void copy(DisplayData* displayData) override;

  BaseData skinData;  // the sprite's transform within its bone; a member, never retained on its own
};

class ArmatureDisplayData : public DisplayData {
 public:
  static ArmatureDisplayData* create();
  ArmatureDisplayData() { displayType = DISPLAY_ARMATURE; }
};

class ParticleDisplayData : public DisplayData {
 public:
  static ParticleDisplayData* create();
  ParticleDisplayData() { displayType = DISPLAY_PARTICLE; }
};

// One bone of an armature; the inherited transform is its pose in the armature.
class BoneData : public BaseData {
 public:
  static BoneData* create();
  BoneData() = default;
  ~BoneData() override = default;

  virtual bool init() { return true; }
  void addDisplayData(DisplayData* displayData);
  // Null when the index is outside the list.
  DisplayData* getDisplayData(int index);

  std::string name;
  std::string parentName;                   // empty for a root bone
  gx::Vector<DisplayData*> displayDatas;    // in file order; a key frame picks one by index
};

class ArmatureData : public gx::Ref {
 public:
  static ArmatureData* create();
  ArmatureData() = default;
  ~ArmatureData() override = default;

  bool init() { return true; }
  // Stores the bone under its own name, replacing one of that name.
  void addBoneData(BoneData* boneData);
  BoneData* getBoneData(const std::string& boneName);

  std::string name;
  gx::Map<std::string, BoneData*> boneDatas;
  float dataVersion = 0.1f;  // the editor version that wrote the armature
};

// One key frame of a bone track; the inherited transform is the bone's pose at the frame.
class FrameData : public BaseData {
 public:
  static FrameData* create();
  FrameData() = default;
  ~FrameData() override = default;

  // The transform and colour, and when `node` is a key frame its timing, display, easing and
  // blend fields; the start frame and the four names are not copied.
  void copy(const BaseData* baseData) override;

  int frameIndex = 0;  // the frame at which this key frame starts
  int duration = 1;    // frames it lasts
  gx::tweenfunc::TweenType tweenEasing = gx::tweenfunc::LINEAR;
  int easingParamCount = 0;
  std::unique_ptr<float[]> easingParams;  // easingParamCount entries, or null
  bool isTween = true;
  int displayIndex = 0;
  gx::BlendFunc blendFunc = gx::BlendFunc::ALPHA_PREMULTIPLIED;
  std::string eventName;
  std::string movementName;
  std::string soundName;
  std::string soundEffectName;
};

// The key frames of one bone within one movement.
class MovementBoneData : public gx::Ref {
 public:
  static MovementBoneData* create();
  MovementBoneData() = default;
  ~MovementBoneData() override = default;

  virtual bool init() { return true; }
  void addFrameData(FrameData* frameData);
  // Null when the index is outside the list.
  FrameData* getFrameData(int index);

  float delay = 0.0f;
  float scale = 1.0f;
  float duration = 0.0f;  // frames; set by the player when the movement starts (version 0.3 on)
  std::string name;       // the bone's name
  gx::Vector<FrameData*> frameDatas;
};

// One named animation clip.
class MovementData : public gx::Ref {
 public:
  static MovementData* create();
  MovementData() = default;
  ~MovementData() override = default;

  // Stores the track under its own name, replacing one of that name.
  void addMovementBoneData(MovementBoneData* movBoneData);
  MovementBoneData* getMovementBoneData(const std::string& boneName);

  std::string name;
  int duration = 0;
  float scale = 1.0f;
  int durationTo = 0;
  int durationTween = 0;  // 0: the movement's duration
  bool loop = true;
  gx::tweenfunc::TweenType tweenEasing = gx::tweenfunc::LINEAR;
  gx::Map<std::string, MovementBoneData*> movementBoneDatas;
};

class AnimationData : public gx::Ref {
 public:
  static AnimationData* create();
  AnimationData() = default;
  ~AnimationData() override = default;

  // Stores the movement under its own name (replacing one of that name) and lists the name,
  // also when it was listed already.
  void addMovement(MovementData* movData);
  MovementData* getMovement(const std::string& movementName);
  // Distinct movements, not listed names.
  int getMovementCount();

  std::string name;
  gx::Map<std::string, MovementData*> movementDatas;
  std::vector<std::string> movementNames;  // in the order added
};

// One collision contour.
class ContourData : public gx::Ref {
 public:
  static ContourData* create();
  ContourData() = default;
  ~ContourData() override = default;

  virtual bool init() { return true; }
  virtual void addVertex(gx::Vec2& vertex);

  std::vector<gx::Vec2> vertices;
};

// One sub-image of a sprite sheet.
class TextureData : public gx::Ref {
 public:
  static TextureData* create();
  TextureData() = default;
  ~TextureData() override = default;

  virtual bool init() { return true; }
  void addContourData(ContourData* contourData);
  // Null when the index is outside the list.
  ContourData* getContourData(int index);

  float height = 0.0f;
  float width = 0.0f;
  float pivotX = 0.5f;  // fraction of the width
  float pivotY = 0.5f;  // fraction of the height
  std::string name;
  gx::Vector<ContourData*> contourDatas;
};

}  // namespace studio
