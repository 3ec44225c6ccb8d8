// Property modifiers: one float property of an audio object moved from a start value to an
// end value along a curve, driven by a progress value its owner advances (from a scheduled
// update, say). `CDFloatInterpolator` computes the curve; the faders bind the modifier to a
// source's gain, pan or pitch, the effects engine's master gain or a music track's volume.
#pragma once

#include "audio/ios/CDAudioManager.h"
#include "audio/ios/CDSoundEngine.h"
#include "base/Ref.h"
#include "base/RefPtr.h"

namespace SimpleAudio {
namespace ios {

enum tCDInterpolationType {
  kIT_Linear = 0,       // straight from start to end
  kIT_SCurve = 1,       // smooth start and end
  kIT_Exponential = 2,  // for gains: even steps to the ear
};

class CDFloatInterpolator {
 public:
  CDFloatInterpolator(int type, float startVal, float endVal)
      : start(startVal), end(endVal), interpolationType(type) {}

  // The value at progress t; the end value itself from 1 on; 0 for an unknown type.
  float interpolate(float t) const;

  float start;
  float end;
  float lastValue = 0.0f;  // kept for callers; the curve does not use it
  int interpolationType;
};

class CDPropertyModifier : public gx::Ref {
 public:
  // The target is retained until the modifier goes.
  CDPropertyModifier(gx::Ref* target, int interpolationType, float startVal, float endVal);
  ~CDPropertyModifier() override;

  // Below 1 sets the property on the curve; from 1 on sets the end value and, when asked,
  // stops the target.
  void modify(float t);

  float startValue() const { return startValue_; }
  void setStartValue(float startValue);
  float endValue() const { return endValue_; }
  void setEndValue(float endValue);
  int interpolationType() const { return interpolator_.interpolationType; }
  void setInterpolationType(int type) { interpolator_.interpolationType = type; }
  bool stopTargetWhenComplete() const { return stopTargetWhenComplete_; }
  void setStopTargetWhenComplete(bool stop) { stopTargetWhenComplete_ = stop; }

 protected:
  virtual void setTargetProperty(float value) { (void)value; }
  virtual float getTargetProperty() const { return 0.0f; }
  virtual void stopTarget() {}
  gx::Ref* target() const { return target_; }

 private:
  CDFloatInterpolator interpolator_;
  float startValue_;
  float endValue_;
  gx::RefPtr<gx::Ref> target_;
  bool stopTargetWhenComplete_ = false;
};

// A modifier bound to one property of one kind of target: its setter, its getter and what
// stops the target. Each fader takes only the kind of target it can move.
template <class Target, void (Target::*Set)(float), float (Target::*Get)() const, auto Stop>
class CDPropertyFader : public CDPropertyModifier {
 public:
  CDPropertyFader(Target* target, int type, float startVal, float endVal)
      : CDPropertyModifier(target, type, startVal, endVal) {}

 protected:
  void setTargetProperty(float value) override { (typedTarget()->*Set)(value); }
  float getTargetProperty() const override { return (typedTarget()->*Get)(); }
  void stopTarget() override { (typedTarget()->*Stop)(); }

 private:
  Target* typedTarget() const { return static_cast<Target*>(target()); }
};

using CDSoundSourceFader =
    CDPropertyFader<CDSoundSource, &CDSoundSource::setGain, &CDSoundSource::gain, &CDSoundSource::stop>;
using CDSoundSourcePanner =
    CDPropertyFader<CDSoundSource, &CDSoundSource::setPan, &CDSoundSource::pan, &CDSoundSource::stop>;
using CDSoundSourcePitchBender =
    CDPropertyFader<CDSoundSource, &CDSoundSource::setPitch, &CDSoundSource::pitch, &CDSoundSource::stop>;
using CDSoundEngineFader = CDPropertyFader<CDSoundEngine, &CDSoundEngine::setMasterGain,
                                           &CDSoundEngine::masterGain, &CDSoundEngine::stopAllSounds>;
using CDLongAudioSourceFader = CDPropertyFader<CDLongAudioSource, &CDLongAudioSource::setVolume,
                                               &CDLongAudioSource::volume, &CDLongAudioSource::pause>;

}  // namespace ios
}  // namespace SimpleAudio
