#include "base/StringUtils.h"

#include <cstdio>
#include <new>

namespace gx {
namespace StringUtils {

// ---------------------------------------------------------------------------
// Formatting
// ---------------------------------------------------------------------------

std::string vformat(const char* format, va_list args) {
  if (format == nullptr) return std::string();

  // Measure first so that any length fits, then format into the string itself.
  va_list measureArgs;
  va_copy(measureArgs, args);
  int length = std::vsnprintf(nullptr, 0, format, measureArgs);
  va_end(measureArgs);
  if (length <= 0) return std::string();

  std::string text;
  try {
    text.resize(static_cast<size_t>(length));
  } catch (const std::bad_alloc&) {
    return std::string();
  }
  va_list writeArgs;
  va_copy(writeArgs, args);
  std::vsnprintf(text.data(), text.size() + 1, format, writeArgs);
  va_end(writeArgs);
  return text;
}

std::string format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = vformat(format, args);
  va_end(args);
  return text;
}

}  // namespace StringUtils
}  // namespace gx
