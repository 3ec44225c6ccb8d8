/*
 * Turns a time into eased progress with pure functions, and lets tweenTo pick one by code: cases
 * that need parameters are handled in its switch, the others through a table. Many out-curves
 * shift the time so that their end falls on zero, and the in-out curves join two half-height
 * pieces at time 0.5. Sine, cosine and powers go through four helpers that compute in double and
 * round once. Regrouping a product or sum may change the last bits of a result.
 */
#include "2d/TweenFunction.h"

#include <cmath>

// The curves promise the same bits everywhere: the order of operations below is part of
// their contract, so the build compiles this file without contracting multiply-adds, and
// the elementary functions are the correctly rounded single-precision ones (below).

namespace gx {
namespace tweenfunc {

namespace {

constexpr float kPi = static_cast<float>(M_PI);
constexpr float kHalfPi = static_cast<float>(M_PI_2);
constexpr float kDefaultPeriod = 0.3f;
// elasticEaseInOut's stand-in for a period of 0: the single-precision 0.3 × 1.5, one unit
// in the last place above 0.45.
constexpr float kInOutPeriod = kDefaultPeriod * 1.5f;
// Sets how far the back curves leave the range: with this value backEaseIn dips to about -0.1,
// near time 0.42.
constexpr float kBackOvershoot = 1.70158f;
constexpr float kBackOvershootPlusOne = kBackOvershoot + 1.0f;
// The in-out curve halves the height of each piece, so it needs a larger overshoot, about 2.595,
// to keep a dip of about 0.1.
constexpr float kBackInOutOvershoot = kBackOvershoot * 1.525f;
constexpr float kBackInOutOvershootPlusOne = kBackInOutOvershoot + 1.0f;
// This is 2.75 squared, so the first arc of bounceTime reaches 1 exactly where it ends, at 1 /
// 2.75.
constexpr float kBounceFactor = 7.5625f;

// Single-precision sine, cosine, 2^x and power, correctly rounded: evaluated in double
// precision and rounded once. The float versions of the C library may be half a unit in
// the last place off (and differ between libraries), which would make the curves' bits
// depend on the platform.
float sin32(float x) {
  return static_cast<float>(std::sin(static_cast<double>(x)));
}

float cos32(float x) {
  return static_cast<float>(std::cos(static_cast<double>(x)));
}

float exp2_32(float x) {
  return static_cast<float>(std::exp2(static_cast<double>(x)));
}

float pow32(float x, float y) {
  return static_cast<float>(std::pow(static_cast<double>(x), static_cast<double>(y)));
}

}  // namespace

// ---------------------------------------------------------------------------
// Sine, polynomial and exponential curves
// ---------------------------------------------------------------------------

float sineEaseIn(float time) {
  return 1 - cos32(time * kHalfPi);
}

float sineEaseOut(float time) {
  return sin32(time * kHalfPi);
}

float sineEaseInOut(float time) {
  return (cos32(time * kPi) - 1) * -0.5f;
}

float quadraticIn(float time) {
  return time * time;
}

// Equals 1 - (1 - time) squared: time 0.5 gives 0.75.
float quadraticOut(float time) {
  return -((time - 2) * time);
}

float quadraticInOut(float time) {
  const float u = time + time;
  if (u < 1) return (u * u) * 0.5f;
  // Shifted by 1 here, where the higher powers shift by 2. Time 0.75 gives u = 1.5, w = 0.5 and a
  // result of 0.875.
  const float w = u - 1;
  return (w * (w - 2) - 1) * -0.5f;
}

float cubicEaseIn(float time) {
  return (time * time) * time;
}

float cubicEaseOut(float time) {
  const float w = time - 1;
  return w * (w * w) + 1;
}

float cubicEaseInOut(float time) {
  const float u = time + time;
  if (u < 1) return u * (u * (u * 0.5f));
  // w runs from -1 to 0 in the second half, so the cube climbs to zero: time 0.75 gives w = -0.5,
  // then (-0.125 + 2) * 0.5 = 0.9375.
  const float w = u - 2;
  return (w * (w * w) + 2) * 0.5f;
}

float quartEaseIn(float time) {
  return ((time * time) * time) * time;
}

float quartEaseOut(float time) {
  const float w = time - 1;
  // An even power loses the sign of w, so it is subtracted from 1 instead of added as in the cubic
  // and quintic curves.
  return -(w * (w * (w * w)) - 1);
}

float quartEaseInOut(float time) {
  const float u = time + time;
  if (u < 1) return u * (u * (u * (u * 0.5f)));
  const float w = u - 2;
  return (w * (w * (w * w)) - 2) * -0.5f;
}

float quintEaseIn(float time) {
  return (((time * time) * time) * time) * time;
}

float quintEaseOut(float time) {
  const float w = time - 1;
  return w * (w * (w * (w * w))) + 1;
}

float quintEaseInOut(float time) {
  const float u = time + time;
  if (u < 1) return u * (u * (u * (u * (u * 0.5f))));
  const float w = u - 2;
  return (w * (w * (w * (w * w))) + 2) * 0.5f;
}

float expoEaseIn(float time) {
  // The test makes the start exactly 0. Just after it the power is about 0.00098, so the result
  // begins slightly below zero.
  return time == 0 ? 0 : exp2_32((time - 1) * 10) - 0.001f;
}

float expoEaseOut(float time) {
  // Without the test the end would be 1 - 2^-10, about 0.999, and an animation would stop short of
  // its target.
  return time == 1 ? 1 : 1 - exp2_32(time * -10);
}

float expoEaseInOut(float time) {
  const float u = time + time;
  // The ends are not special-cased here: time 0 gives about 0.0005 and time 1 about 0.9995. The
  // halves meet at 0.5.
  if (u < 1) return exp2_32((u - 1) * 10) * 0.5f;
  return (2 - exp2_32((u - 1) * -10)) * 0.5f;
}

// ---------------------------------------------------------------------------
// Circle curves: the roots of the in-curves are taken in double precision
// ---------------------------------------------------------------------------

float circEaseIn(float time) {
  // A time beyond 1 makes v negative and the root NaN, so callers must keep the time in range.
  const float v = 1 - time * time;
  return -static_cast<float>(std::sqrt(static_cast<double>(v)) - 1.0);
}

float circEaseOut(float time) {
  const float w = time - 1;
  return std::sqrt(1 - w * w);
}

float circEaseInOut(float time) {
  const float u = time + time;
  if (u < 1) return static_cast<float>((std::sqrt(static_cast<double>(1 - u * u)) - 1) * -0.5);
  const float w = u - 2;
  return static_cast<float>((std::sqrt(static_cast<double>(1 - w * w)) + 1) * 0.5);
}

// ---------------------------------------------------------------------------
// Elastic and back curves
// ---------------------------------------------------------------------------

float elasticEaseIn(float time, float period) {
  // The ends are returned exactly, since the decaying wave does not vanish there by itself.
  // Between them the period is a divisor and must not be zero.
  if (time == 0 || time == 1) return time;
  const float w = time - 1;
  // The quarter-period shift puts the sine at its peak when w is 0, so the wave runs into 1. With
  // period 0.3, time 0.5 gives 2^-5 * -0.5, about -0.016.
  return exp2_32(w * 10) * sin32((((w + period * -0.25f) * -kPi) * 2) / period);
}

float elasticEaseOut(float time, float period) {
  if (time == 0 || time == 1) return time;
  return exp2_32(time * -10) * sin32((((time + period * -0.25f) * kPi) * 2) / period) + 1;
}

float elasticEaseInOut(float time, float period) {
  if (time == 0 || time == 1) return time;
  const float q = period == 0 ? kInOutPeriod : period;
  // w runs from -1 to 1. At w = 0 the sine is -1, and both branches give 0.5, so the halves join
  // without a jump.
  const float w = time * 2 - 1;
  const float s = q * 0.25f;
  if (w < 0) return (exp2_32(w * 10) * -0.5f) * sin32((((w - s) * kPi) * 2) / q);
  return (exp2_32(w * -10) * sin32((((w - s) * kPi) * 2) / q)) * 0.5f + 1;
}

float backEaseIn(float time) {
  return (time * time) * (time * kBackOvershootPlusOne - kBackOvershoot);
}

float backEaseOut(float time) {
  const float w = time - 1;
  // The mirror of backEaseIn: it passes 1 and comes back. Time 0.5 gives about 1.088, where the
  // in-curve gives -0.088.
  return (w * w) * (w * kBackOvershootPlusOne + kBackOvershoot) + 1;
}

float backEaseInOut(float time) {
  const float u = time + time;
  if (u < 1) return ((u * u) * (u * kBackInOutOvershootPlusOne - kBackInOutOvershoot)) * 0.5f;
  const float w = u - 2;
  return ((w * w) * (w * kBackInOutOvershootPlusOne + kBackInOutOvershoot)) * 0.5f + 1;
}

// ---------------------------------------------------------------------------
// Bounce curves: the time is compared in double precision
// ---------------------------------------------------------------------------

float bounceTime(float time) {
  // Four arcs of the same parabola; each later one is centred on its own w = 0, with its lowest
  // value in top, and rises to 1 at its edges. Time 0.5 falls in the second: w is about -0.045,
  // the square term 0.015625, the result 0.765625.
  const double t = time;
  if (t < 1 / 2.75) return (time * kBounceFactor) * time;
  float w = 0;
  float top = 0;
  if (t < 2 / 2.75) {
    w = time - static_cast<float>(1.5 / 2.75);
    top = 0.75f;
  } else if (t < 2.5 / 2.75) {
    w = time - static_cast<float>(2.25 / 2.75);
    top = 0.9375f;
  } else {
    w = time - static_cast<float>(2.625 / 2.75);
    top = 0.984375f;
  }
  return w * (w * kBounceFactor) + top;
}

float bounceEaseIn(float time) {
  // Both time and result are flipped, so the small bounces come first and the large arc last.
  return 1 - bounceTime(1 - time);
}

float bounceEaseOut(float time) {
  return bounceTime(time);
}

float bounceEaseInOut(float time) {
  // Each half squeezes a full bounce curve into half the time and height; at 0.5 the second branch
  // starts from exactly 0.5.
  if (time < 0.5f) return (1 - bounceTime(1 - time * 2)) * 0.5f;
  return bounceTime(time * 2 - 1) * 0.5f + 0.5f;
}

// ---------------------------------------------------------------------------
// Rate and Bézier curves
// ---------------------------------------------------------------------------

float easeIn(float time, float rate) {
  // A negative time with a fractional rate gives NaN. Rate 1 leaves the time unchanged.
  return pow32(time, rate);
}

float easeOut(float time, float rate) {
  // The inverse of easeIn for the same rate: with rate 2, 0.25 becomes 0.5. The rate must not be
  // zero.
  return pow32(time, 1 / rate);
}

float easeInOut(float time, float rate) {
  const float u = time + time;
  if (u < 1) return pow32(u, rate) * 0.5f;
  return pow32(2 - u, rate) * -0.5f + 1;
}

float bezieratFunction(float a, float b, float c, float d, float t) {
  const float m = 1 - t;
  // The weights of a, b, c and d add up to 1; at t = 0.5 they are 1/8, 3/8, 3/8 and 1/8.
  return pow32(t, 3.0f) * d + ((m * ((t * t) * 3)) * c + (((t * 3) * (m * m)) * b + pow32(m, 3.0f) * a));
}

float customEase(float time, float* easingParam) {
  if (easingParam == nullptr) return time;
  // The time serves directly as the curve parameter; no x is solved for. The ends are the first
  // and last y values, so they are 0 and 1 only if the caller supplies those. With y values 0, 0,
  // 1, 1, time 0.25 gives 0.140625 + 0.015625 = 0.15625.
  const float m = 1 - time;
  const float k0 = m * (m * (m * easingParam[1]));
  const float k1 = m * (m * ((easingParam[3] * 3) * time));
  const float k2 = m * (((easingParam[5] * 3) * time) * time);
  const float k3 = ((easingParam[7] * time) * time) * time;
  return k3 + ((k0 + k1) + k2);
}

// ---------------------------------------------------------------------------
// Dispatch by code
// ---------------------------------------------------------------------------

namespace {

using Curve = float (*)(float);

// The one-argument curves by code; the elastic codes (22 to 24) take a period instead.
constexpr Curve kCurves[] = {
    nullptr,         sineEaseIn,  sineEaseOut,  sineEaseInOut,  quadraticIn,  quadraticOut,
    quadraticInOut,  cubicEaseIn, cubicEaseOut, cubicEaseInOut, quartEaseIn,  quartEaseOut,
    quartEaseInOut,  quintEaseIn, quintEaseOut, quintEaseInOut, expoEaseIn,   expoEaseOut,
    expoEaseInOut,   circEaseIn,  circEaseOut,  circEaseInOut,  nullptr,      nullptr,
    nullptr,         backEaseIn,  backEaseOut,  backEaseInOut,  bounceEaseIn, bounceEaseOut,
    bounceEaseInOut,
};
// The position in the table is the code itself: 31 entries cover 0 to 30, so a new curve must be
// placed at the index of its enum value.
constexpr int kCurveCount = static_cast<int>(sizeof(kCurves) / sizeof(kCurves[0]));

}  // namespace

float tweenTo(float time, TweenType type, float* easingParam) {
  switch (type) {
    case CUSTOM_BEZIER:
      return customEase(time, easingParam);
    case LINEAR:
      return time;
    case ELASTIC_IN:
    case ELASTIC_OUT:
    case ELASTIC_IN_OUT: {
      // Only null selects the default; a period of 0 passed by the caller goes through to the
      // curve.
      const float period = easingParam != nullptr ? easingParam[0] : kDefaultPeriod;
      if (type == ELASTIC_IN) return elasticEaseIn(time, period);
      if (type == ELASTIC_OUT) return elasticEaseOut(time, period);
      return elasticEaseInOut(time, period);
    }
    default:
      break;
  }
  // The null entries, 0 and 22 to 24, were handled by the switch, so the pointer called here is
  // valid. Negative codes and those past the table, NO_TWEEN among them, fall through to the sine
  // curve.
  if (type > 0 && type < kCurveCount) return kCurves[type](time);
  return sineEaseInOut(time);
}

}  // namespace tweenfunc
}  // namespace gx
