// Text helpers of the engine. Strings are UTF-8 everywhere; labels lay out glyphs in
// UTF-16 units, so this holds the strict conversions between the two, the character
// count that text fields use for their length limits, the white-space and CJK tests that
// line breaking needs, and the printf-style formatter behind every description text.
#pragma once

#include <cstdarg>
#include <string>
#include <vector>

#include "base/Console.h"

namespace gx {
namespace StringUtils {

// printf-style formatting into a string of any length; the empty string when the text
// cannot be formatted (a bad format) or its memory cannot be had.
std::string format(const char* format, ...) GX_FORMAT_PRINTF(1, 2);

// The same with an argument list, for callers that take their own variadic arguments.
std::string vformat(const char* format, va_list args) GX_FORMAT_PRINTF(1, 0);

// Strict UTF-8 to UTF-16: characters above U+FFFF become surrogate pairs, and the output
// ends at the first zero character. Text that is not well-formed UTF-8 (overlong forms,
// encoded surrogates, code points above U+10FFFF, stray or missing continuation bytes)
// gives false and leaves outUtf16 as it was. Empty input clears outUtf16.
bool UTF8ToUTF16(const std::string& utf8, std::u16string& outUtf16);

// Strict UTF-16 to UTF-8. A leading 0xFFFE means the text was written with the other byte
// order and is swapped back first; a leading byte-order mark 0xFEFF is dropped. Unpaired
// surrogates give false and clear outUtf8. Empty input clears outUtf8.
bool UTF16ToUTF8(const std::u16string& utf16, std::string& outUtf8);

// The number of characters of a UTF-8 string, 0 when it is not well-formed.
int getCharacterCountInUTF8String(const std::string& utf8);

// True for the UTF-16 units of the Unicode White_Space set.
bool isUnicodeSpace(char16_t unit);

// True for the CJK ideographs, kana, Hangul and CJK punctuation that lines may break
// between without white space.
bool isCJKUnicode(char16_t unit);

// Removes the run of white-space units (isUnicodeSpace) at the end of the line.
void trimUTF16Vector(std::vector<char16_t>& line);

// The index of the last unit that differs from `unit`; -1 when there is none.
int getIndexOfLastNotChar16(const std::vector<char16_t>& line, char16_t unit);

}  // namespace StringUtils

// The number of characters of zero-terminated UTF-8 text; 0 for null text and for text
// that holds any sequence that is not well-formed or is cut off by the end.
int getUTF8StringLength(const char* utf8);

}  // namespace gx
