/*
 * Creates, copies, links and looks up the armature records, and computes the pose differences that
 * tweens run along. The `create` functions go through two helper templates that differ only in
 * whether an `init` result is checked. Lookups by index share one bounds-checked helper, while
 * lookups by name go straight to the map, under the name the record had when it was added. An
 * overriding `copy` runs its base version first, then takes its own fields only if a
 * `dynamic_cast` shows that the source has them. No function here takes a lock, so callers must
 * guard records shared between threads.
 */
#include "editor-support/studio/armature/ArmatureData.h"

#include <algorithm>

namespace studio {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr float kTwoPi = 6.2831855f;

// create () for the records without an init step.
template <class T>
T* makeAutoreleased() {
  // `new` gives one reference and `autorelease` hands it to the pool, so a caller that wants to
  // keep the record must retain it or put it in a container.
  T* record = new T();
  record->autorelease();
  return record;
}

// create () for the records with one: a failed init frees the record.
template <class T>
T* makeInitialised() {
  T* record = new T();
  if (!record->init()) {
    // Nobody else has seen the record yet and it is not in the pool, so a plain `delete` is
    // enough.
    delete record;
    return nullptr;
  }
  record->autorelease();
  return record;
}

// Tests for a negative index before comparing with the size, so for a list of three both −1 and 3
// give null without reaching `at`.
template <class T>
T* elementAt(const gx::Vector<T*>& list, int index) {
  return index >= 0 && index < list.size() ? list.at(index) : nullptr;
}

// Folds a difference of angles once towards [−π, π]; not repeated, so 7π stays 5π.
float foldOnce(float value) {
  // A difference of 4 becomes about −2.28, the shorter way round; one of exactly π stays as it is.
  if (value > kPi) value -= kTwoPi;
  if (value < -kPi) value += kTwoPi;
  return value;
}

}  // namespace

// ---------------------------------------------------------------------------
// BaseData
// ---------------------------------------------------------------------------

BaseData* BaseData::create() { return makeAutoreleased<BaseData>(); }

// Assigns field by field, so the reference count belonging to the Ref base stays with its own
// object.
void BaseData::copy(const BaseData* node) {
  x = node->x;
  y = node->y;
  zOrder = node->zOrder;
  skewX = node->skewX;
  skewY = node->skewY;
  scaleX = node->scaleX;
  scaleY = node->scaleY;
  tweenRotation = node->tweenRotation;
  hasColor = node->hasColor;
  a = node->a;
  r = node->r;
  g = node->g;
  b = node->b;
}

// Leaves `zOrder` and `tweenRotation` of this record as they were; only position, skew, scale and
// colour become differences.
void BaseData::subtract(BaseData* from, BaseData* to, bool limit) {
  x = to->x - from->x;
  y = to->y - from->y;
  skewX = to->skewX - from->skewX;
  skewY = to->skewY - from->skewY;
  scaleX = to->scaleX - from->scaleX;
  scaleY = to->scaleY - from->scaleY;

  // This record's own flag counts too, so once a reused difference record has carried colour it
  // goes on computing it, even between two poses without colour.
  if (hasColor || from->hasColor || to->hasColor) {
    a = to->a - from->a;
    r = to->r - from->r;
    g = to->g - from->g;
    b = to->b - from->b;
    hasColor = true;
  } else {
    a = r = g = b = 0;
    hasColor = false;
  }

  // The fold must come before the extra turns are added: folding afterwards would take a requested
  // turn out again.
  if (limit) {
    skewX = foldOnce(skewX);
    skewY = foldOnce(skewY);
  }

  if (to->tweenRotation != 0.0f) {
    // Whole turns become radians, with opposite signs for the two skews: one turn takes a `skewX`
    // of 0.5 to about 6.78 and a `skewY` of −0.5 to about −6.78.
    const double turn = static_cast<double>(to->tweenRotation) * kPi * 2;
    skewX = static_cast<float>(skewX + turn);
    skewY = static_cast<float>(skewY - turn);
  }
}

// Does not touch `hasColor`; a caller that wants the colour applied sets the flag itself.
void BaseData::setColor(const gx::Color4B& color) {
  a = color.a;
  r = color.r;
  g = color.g;
  b = color.b;
}

// The casts wrap rather than clamp: a difference of −1 left by `subtract` reads as 255, and 300
// reads as 44.
gx::Color4B BaseData::getColor() {
  return gx::Color4B(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b),
                     static_cast<uint8_t>(a));
}

// ---------------------------------------------------------------------------
// Displays
// ---------------------------------------------------------------------------

DisplayData* DisplayData::create() { return makeAutoreleased<DisplayData>(); }

// Only the last dot counts: "arm.left.png" gives "arm.left", and a name without a dot comes back
// unchanged.
std::string DisplayData::changeDisplayToTexture(const std::string& displayName) {
  const size_t dot = displayName.rfind('.');
  return dot == std::string::npos ? displayName : displayName.substr(0, dot);
}

void DisplayData::copy(DisplayData* displayData) {
  displayName = displayData->displayName;
  displayType = displayData->displayType;
}

SpriteDisplayData* SpriteDisplayData::create() { return makeAutoreleased<SpriteDisplayData>(); }

// The base call takes over the source's `displayType` whatever it is; a source that is not a
// sprite display leaves `skinData` untouched.
void SpriteDisplayData::copy(DisplayData* displayData) {
  DisplayData::copy(displayData);
  if (auto* sprite = dynamic_cast<SpriteDisplayData*>(displayData)) skinData.copy(&sprite->skinData);
}

ArmatureDisplayData* ArmatureDisplayData::create() { return makeAutoreleased<ArmatureDisplayData>(); }

ParticleDisplayData* ParticleDisplayData::create() { return makeAutoreleased<ParticleDisplayData>(); }

// ---------------------------------------------------------------------------
// Bones and armatures
// ---------------------------------------------------------------------------

BoneData* BoneData::create() { return makeInitialised<BoneData>(); }

// The position a display gets here is the index key frames use, so the order of the calls matters.
void BoneData::addDisplayData(DisplayData* displayData) { displayDatas.pushBack(displayData); }

DisplayData* BoneData::getDisplayData(int index) { return elementAt(displayDatas, index); }

ArmatureData* ArmatureData::create() { return makeInitialised<ArmatureData>(); }

// The map keeps its own copy of the name as key, so the name must be set before this call;
// renaming the bone later does not move it.
void ArmatureData::addBoneData(BoneData* boneData) { boneDatas.insert(boneData->name, boneData); }

BoneData* ArmatureData::getBoneData(const std::string& boneName) { return boneDatas.at(boneName); }

// ---------------------------------------------------------------------------
// Key frames, tracks, movements, animations
// ---------------------------------------------------------------------------

FrameData* FrameData::create() { return makeAutoreleased<FrameData>(); }

void FrameData::copy(const BaseData* baseData) {
  BaseData::copy(baseData);
  const auto* frame = dynamic_cast<const FrameData*>(baseData);
  // A plain pose as source stops here, leaving timing, display and easing as they were.
  if (frame == nullptr) return;
  duration = frame->duration;
  displayIndex = frame->displayIndex;
  tweenEasing = frame->tweenEasing;
  // The count is taken even if the source has no array, so code that reads the parameters must
  // test the pointer and not just the count.
  easingParamCount = frame->easingParamCount;
  // Dropped first, so a source without parameters leaves null here instead of the old array.
  easingParams.reset();
  if (frame->easingParamCount > 0 && frame->easingParams != nullptr) {
    // The array has a single owner, so each key frame gets its own copy and can outlive the
    // source.
    easingParams = std::make_unique<float[]>(static_cast<size_t>(frame->easingParamCount));
    std::copy_n(frame->easingParams.get(), frame->easingParamCount, easingParams.get());
  }
  blendFunc = frame->blendFunc;
  isTween = frame->isTween;
}

MovementBoneData* MovementBoneData::create() { return makeInitialised<MovementBoneData>(); }

void MovementBoneData::addFrameData(FrameData* frameData) { frameDatas.pushBack(frameData); }

FrameData* MovementBoneData::getFrameData(int index) { return elementAt(frameDatas, index); }

MovementData* MovementData::create() { return makeAutoreleased<MovementData>(); }

// Keyed by the bone's name, which is how a track is matched to its bone; the name must be set
// beforehand.
void MovementData::addMovementBoneData(MovementBoneData* movBoneData) {
  movementBoneDatas.insert(movBoneData->name, movBoneData);
}

MovementBoneData* MovementData::getMovementBoneData(const std::string& boneName) {
  return movementBoneDatas.at(boneName);
}

AnimationData* AnimationData::create() { return makeAutoreleased<AnimationData>(); }

void AnimationData::addMovement(MovementData* movData) {
  movementDatas.insert(movData->name, movData);
  movementNames.push_back(movData->name);
}

MovementData* AnimationData::getMovement(const std::string& movementName) {
  return movementDatas.at(movementName);
}

// After "run" is added twice this gives 1 while `movementNames` has 2 entries, so a loop over the
// names must take its bound from that list.
int AnimationData::getMovementCount() { return static_cast<int>(movementDatas.size()); }

// ---------------------------------------------------------------------------
// Contours and textures
// ---------------------------------------------------------------------------

ContourData* ContourData::create() { return makeInitialised<ContourData>(); }

// Stores a copy of the point, so the caller may reuse its variable for the next vertex.
void ContourData::addVertex(gx::Vec2& vertex) { vertices.push_back(vertex); }

TextureData* TextureData::create() { return makeInitialised<TextureData>(); }

void TextureData::addContourData(ContourData* contourData) { contourDatas.pushBack(contourData); }

ContourData* TextureData::getContourData(int index) { return elementAt(contourDatas, index); }

}  // namespace studio
