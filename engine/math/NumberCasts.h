// Checked conversions of a floating-point number (a script's, a file's, a computed size) into
// an integer type. A bare cast of a number outside the target's range, of NaN or of an
// infinity is undefined behaviour; every such conversion goes through these instead.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace gx {

// Truncation toward zero, saturating at the type's ends; NaN gives 0.
template <class Integer>
inline Integer saturatingCast(double number) {
  static_assert(std::is_integral_v<Integer>, "an integer type");
  if (std::isnan(number)) return 0;
  constexpr double low = static_cast<double>(std::numeric_limits<Integer>::min());
  // The largest value of a 64-bit type rounds up to 2^63 or 2^64 as a double: compare with >=.
  constexpr double high = static_cast<double>(std::numeric_limits<Integer>::max());
  if (number <= low) return std::numeric_limits<Integer>::min();
  if (number >= high) return std::numeric_limits<Integer>::max();
  return static_cast<Integer>(number);
}

// A script's number as a 32-bit int: truncation toward zero clamped at the int range, except
// that 2^31 (and the values just above it, whose truncation is 2^31) keeps its bit pattern
// and gives INT_MIN. Scripts write flags such as 0x80000000 as plain numbers and expect the
// high bit to survive.
inline int32_t wrappingInt32(double number) {
  if (number >= 2147483648.0 && number < 2147483649.0) return std::numeric_limits<int32_t>::min();
  return saturatingCast<int32_t>(number);
}

// Whether `number` is a count or a side of `limit` at most: finite, not negative, and not
// above the limit (NaN is refused).
inline bool isSizeWithin(double number, double limit) {
  return number >= 0.0 && number <= limit;
}

}  // namespace gx
