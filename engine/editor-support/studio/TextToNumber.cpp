/*
 * Converts the text values of the editor's files through stateless functions, where textIsOne
 * builds on textToInt and so shares its leniency: "01" and "1x" both count as true.
 */
#include "editor-support/studio/TextToNumber.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/Utils.h"
#include "math/NumberCasts.h"

namespace studio {

int saturatedInt(double value) {
  return gx::saturatingCast<int>(value);
}

int textToInt(const char* text) {
  if (text == nullptr) return 0;
  // strtol saturates at long's limits, and long is at least as wide as int.
  long value = std::strtol(text, nullptr, 10);
  // Where long has 64 bits, "3000000000" arrives whole and becomes 2147483647 here; where it has
  // 32, strtol has already stopped at that limit.
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

double textToDouble(const char* text) {
  return text == nullptr ? 0.0 : std::strtod(text, nullptr);
}

float textToFloat(const char* text) {
  return static_cast<float>(gx::utils::atof(text));
}

bool textIsTrue(const char* text) {
  return text != nullptr && std::strcmp(text, "True") == 0;
}

bool textIsOne(const char* text) {
  return textToInt(text) == 1;
}

}  // namespace studio
