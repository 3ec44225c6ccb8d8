// Text helpers of the engine. Strings are UTF-8 everywhere; labels lay out glyphs in
// UTF-16 units, so this holds the strict conversions between the two, the character
// count that text fields use for their length limits, the white-space and CJK tests that
// line breaking needs, and the printf-style formatter behind every description text.
#pragma once

#include <cstdarg>
#include <string>

#include "base/Console.h"

namespace gx {
namespace StringUtils {

// printf-style formatting into a string of any length; the empty string when the text
// cannot be formatted (a bad format) or its memory cannot be had.
std::string format(const char* format, ...) GX_FORMAT_PRINTF(1, 2);

// The same with an argument list, for callers that take their own variadic arguments.
std::string vformat(const char* format, va_list args) GX_FORMAT_PRINTF(1, 0);

}  // namespace StringUtils
}  // namespace gx
