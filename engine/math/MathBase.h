// Numeric thresholds and angle conversions shared by the math types. A length or a
// determinant at or below MATH_TOLERANCE is treated as zero (nothing is divided by it);
// MATH_EPSILON is the slack of comparisons that follow rounding.
#pragma once

#include <cfloat>

namespace gx {

// The smallest length or determinant treated as non-zero.
constexpr float MATH_TOLERANCE = 2e-37f;

// Slack for comparisons after rounding.
constexpr float MATH_EPSILON = 0.000001f;

// Degrees to radians and back, in single precision.
constexpr float MATH_DEG_TO_RAD_FACTOR = 0.017453292f;
constexpr float MATH_RAD_TO_DEG_FACTOR = 57.29577951f;

constexpr float MATH_DEG_TO_RAD(float degrees) {
  return degrees * MATH_DEG_TO_RAD_FACTOR;
}
constexpr float MATH_RAD_TO_DEG(float radians) {
  return radians * MATH_RAD_TO_DEG_FACTOR;
}

}  // namespace gx
