/*
 * Maps a progress value to a point on the chosen curve and writes it to the target, finishing on
 * the exact end value and, if asked, stopping the target.
 */
#include "audio/ios/CDPropertyModifier.h"

#include <cmath>

namespace SimpleAudio {
namespace ios {

float CDFloatInterpolator::interpolate(float t) const {
  if (t >= 1.0f) return end;
  switch (interpolationType) {
    case kIT_Linear:
      return start + t * (end - start);
    case kIT_SCurve: {
      const double td = t;
      const auto u = static_cast<float>(td * td * (3.0 - 2.0 * td));
      return start + u * (end - start);
    }
    case kIT_Exponential:
      if (end > start) {
        // The rising curve begins at 2^-10, about 0.001, hence the subtraction below and the exact
        // start value here.
        if (t == 0.0f) return start;
        return start + (std::pow(2.0f, 10.0f * (t - 1.0f)) - 0.001f) * (end - start);
      }
      // Falls fast at first: from 1 to 0, t = 0.5 gives 1 - 2^-5, leaving about 0.03.
      return start + (end - start) * (1.0f - std::pow(2.0f, -10.0f * t));
    default:
      return 0.0f;
  }
}

CDPropertyModifier::CDPropertyModifier(gx::Ref* target, int interpolationType, float startVal, float endVal)
    : interpolator_(interpolationType, startVal, endVal),
      startValue_(startVal),
      endValue_(endVal),
      target_(target) {}

CDPropertyModifier::~CDPropertyModifier() = default;

void CDPropertyModifier::modify(float t) {
  if (target_ == nullptr) return;
  if (t < 1.0f) {
    setTargetProperty(interpolator_.interpolate(t));
    return;
  }
  setTargetProperty(endValue_);
  if (stopTargetWhenComplete_) stopTarget();
}

void CDPropertyModifier::setStartValue(float startValue) {
  startValue_ = startValue;
  interpolator_.start = startValue;
}

// Both copies must change together: modify takes the curve from the interpolator but the final
// value from endValue_.
void CDPropertyModifier::setEndValue(float endValue) {
  endValue_ = endValue;
  interpolator_.end = endValue;
}

}  // namespace ios
}  // namespace SimpleAudio
