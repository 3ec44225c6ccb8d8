// Easing curves: each turns a normalised time (0 at the start of an animation, 1 at its end)
// into an eased progress. The ease actions call one curve each; the armature tween calls
// `tweenTo` with a stored curve code and optional parameters. Results are never clamped:
// the back and elastic curves leave [0, 1] and the exponential in-curve ends at 0.999.
//
// Every curve is computed in single precision in a fixed order of operations (a few steps
// in double precision where noted in the source), so results are the same bit for bit on
// every run and platform with IEEE arithmetic. Stateless: any thread may call them.
#pragma once

namespace gx {
namespace tweenfunc {

enum TweenType {
  CUSTOM_BEZIER = -1,
  LINEAR = 0,
  SINE_IN = 1,
  SINE_OUT = 2,
  SINE_IN_OUT = 3,
  QUAD_IN = 4,
  QUAD_OUT = 5,
  QUAD_IN_OUT = 6,
  CUBIC_IN = 7,
  CUBIC_OUT = 8,
  CUBIC_IN_OUT = 9,
  QUART_IN = 10,
  QUART_OUT = 11,
  QUART_IN_OUT = 12,
  QUINT_IN = 13,
  QUINT_OUT = 14,
  QUINT_IN_OUT = 15,
  EXPO_IN = 16,
  EXPO_OUT = 17,
  EXPO_IN_OUT = 18,
  CIRC_IN = 19,
  CIRC_OUT = 20,
  CIRC_IN_OUT = 21,
  ELASTIC_IN = 22,
  ELASTIC_OUT = 23,
  ELASTIC_IN_OUT = 24,
  BACK_IN = 25,
  BACK_OUT = 26,
  BACK_IN_OUT = 27,
  BOUNCE_IN = 28,
  BOUNCE_OUT = 29,
  BOUNCE_IN_OUT = 30,
  // Not a curve: the armature tween holds a segment's first pose under this code.
  NO_TWEEN = 10000,
};

// The curve of `type` at `time`. `easingParam` may be null; it is read for CUSTOM_BEZIER
// (eight floats: four (x, y) control points, of which only the y values count) and for the
// elastic curves (element 0: the period, 0.3 without parameters). Unknown codes ease in and
// out along the sine.
float tweenTo(float time, TweenType type, float* easingParam);

float sineEaseIn(float time);
float sineEaseOut(float time);
float sineEaseInOut(float time);

float quadraticIn(float time);
float quadraticOut(float time);
float quadraticInOut(float time);

float cubicEaseIn(float time);
float cubicEaseOut(float time);
float cubicEaseInOut(float time);

float quartEaseIn(float time);
float quartEaseOut(float time);
float quartEaseInOut(float time);

float quintEaseIn(float time);
float quintEaseOut(float time);
float quintEaseInOut(float time);

float expoEaseIn(float time);
float expoEaseOut(float time);
float expoEaseInOut(float time);

float circEaseIn(float time);
float circEaseOut(float time);
float circEaseInOut(float time);

// The period sets the oscillation; elasticEaseInOut alone replaces a period of 0 by 0.45.
float elasticEaseIn(float time, float period);
float elasticEaseOut(float time, float period);
float elasticEaseInOut(float time, float period);

float backEaseIn(float time);
float backEaseOut(float time);
float backEaseInOut(float time);

float bounceTime(float time);
float bounceEaseIn(float time);
float bounceEaseOut(float time);
float bounceEaseInOut(float time);

// The cubic Bézier over the y values of eight control-point floats (the identity for null).
float customEase(float time, float* easingParam);

// The time raised to the rate (easeIn), to its inverse (easeOut), or both halves joined.
float easeIn(float time, float rate);
float easeOut(float time, float rate);
float easeInOut(float time, float rate);

// The cubic Bézier through the values a, b, c, d at parameter t.
float bezieratFunction(float a, float b, float c, float d, float t);

}  // namespace tweenfunc
}  // namespace gx
