// A frame animation: a sequence of sprite frames, each shown for a number of delay units,
// with the length of one unit in seconds, how many times the sequence runs and whether the
// sprite gets its original frame back at the end. The animate action plays it; sprites can
// also show one of its frames by index. An AnimationFrame may carry user info that the
// animate action passes on when the frame is shown.
#pragma once

#include "base/Ref.h"
#include "base/Value.h"
#include "base/Vector.h"
#include "math/Geometry.h"

namespace gx {

class SpriteFrame;
class Texture2D;

class AnimationFrame : public Ref, public Clonable {
 public:
  static AnimationFrame* create(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo);

  AnimationFrame() = default;
  ~AnimationFrame() override;

  bool initWithSpriteFrame(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo);

  SpriteFrame* getSpriteFrame() const { return _spriteFrame; }
  void setSpriteFrame(SpriteFrame* frame);
  float getDelayUnits() const { return _delayUnits; }
  void setDelayUnits(float delayUnits) { _delayUnits = delayUnits; }
  const ValueMap& getUserInfo() const { return _userInfo; }
  ValueMap& getUserInfo() { return _userInfo; }
  void setUserInfo(const ValueMap& userInfo) { _userInfo = userInfo; }

  // A new autoreleased frame over a clone of the sprite frame.
  AnimationFrame* clone() const override;

 private:
  AnimationFrame(const AnimationFrame&) = delete;
  AnimationFrame& operator=(const AnimationFrame&) = delete;

  SpriteFrame* _spriteFrame = nullptr;  // retained; null when new
  float _delayUnits = 0.0f;             // units of the animation's delay the frame stays
  ValueMap _userInfo;                   // passed on by the animate action when shown
};

class Animation : public Ref, public Clonable {
 public:
  // Empty, one loop.
  static Animation* create();
  // One frame of one unit per sprite frame.
  static Animation* createWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delayPerUnit = 0.0f,
                                           unsigned int loops = 1);
  static Animation* create(const Vector<AnimationFrame*>& frames, float delayPerUnit, unsigned int loops = 1);

  Animation() = default;
  ~Animation() override;

  bool init();
  bool initWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delayPerUnit, unsigned int loops);
  bool initWithAnimationFrames(const Vector<AnimationFrame*>& frames, float delayPerUnit, unsigned int loops);

  // Appends a frame of one unit.
  void addSpriteFrame(SpriteFrame* frame);
  // Appends the whole texture of an image file (nothing, logged, when it cannot be loaded).
  void addSpriteFrameWithFile(const std::string& filename);
  // Appends a rectangle (points) of a texture.
  void addSpriteFrameWithTexture(Texture2D* texture, const Rect& rect);

  // Total delay units times the delay per unit, in seconds (one loop).
  float getDuration() const { return _totalDelayUnits * _delayPerUnit; }
  float getTotalDelayUnits() const { return _totalDelayUnits; }
  float getDelayPerUnit() const { return _delayPerUnit; }
  void setDelayPerUnit(float delayPerUnit) { _delayPerUnit = delayPerUnit; }
  const Vector<AnimationFrame*>& getFrames() const { return _frames; }
  void setFrames(const Vector<AnimationFrame*>& frames) { _frames = frames; }
  unsigned int getLoops() const { return _loops; }
  void setLoops(unsigned int loops) { _loops = loops; }
  bool getRestoreOriginalFrame() const { return _restoreOriginalFrame; }
  void setRestoreOriginalFrame(bool restore) { _restoreOriginalFrame = restore; }

  // A new autoreleased animation sharing this one's frames.
  Animation* clone() const override;

 private:
  Animation(const Animation&) = delete;
  Animation& operator=(const Animation&) = delete;

  float _totalDelayUnits = 0.0f;       // sum of the frames' delay units
  float _delayPerUnit = 0.0f;          // seconds
  float _duration = 0.0f;              // never written: getDuration computes it
  Vector<AnimationFrame*> _frames;     // retained
  bool _restoreOriginalFrame = false;  // the sprite shows its original frame again at the end
  unsigned int _loops = 0;             // times the sequence runs
};

}  // namespace gx
