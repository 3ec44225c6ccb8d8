#include "base/StringUtils.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>

#include <utf8.h>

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

// ---------------------------------------------------------------------------
// UTF-8 and UTF-16
// ---------------------------------------------------------------------------

namespace {

constexpr char16_t byteOrderMark = 0xFEFF;
constexpr char16_t swappedByteOrderMark = 0xFFFE;

char16_t swapBytes(char16_t unit) {
  return static_cast<char16_t>(((unit & 0x00FF) << 8) | ((unit & 0xFF00) >> 8));
}

// A closed range of UTF-16 units.
struct UnitRange {
  char16_t first;
  char16_t last;
};

template <size_t N>
bool isInRanges(const UnitRange (&ranges)[N], char16_t unit) {
  return std::any_of(std::begin(ranges), std::end(ranges),
                     [unit](const UnitRange& range) { return unit >= range.first && unit <= range.last; });
}

// The Unicode White_Space characters of the Basic Multilingual Plane.
constexpr UnitRange whiteSpaceRanges[] = {
    {0x0009, 0x000D}, {0x0020, 0x0020}, {0x0085, 0x0085}, {0x00A0, 0x00A0}, {0x1680, 0x1680},
    {0x2000, 0x200A}, {0x2028, 0x2029}, {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000},
};

// CJK radicals and ideographic description characters, CJK symbols and punctuation, kana,
// bopomofo, Hangul compatibility jamo, kanbun, strokes, enclosed letters and months,
// compatibility forms, extension A and the unified ideographs up to U+9FBF; Hangul
// syllables; compatibility ideographs; CJK compatibility forms.
constexpr UnitRange cjkRanges[] = {
    {0x2E80, 0x2FDF}, {0x2FF0, 0x9FBF}, {0xAC00, 0xD7AF}, {0xF900, 0xFAFF}, {0xFE30, 0xFE4F},
};

// The length of the UTF-8 sequence that starts with `lead`, as the lead byte claims it;
// continuation bytes claim one, and the 5- and 6-byte forms are never well-formed.
int claimedSequenceLength(unsigned char lead) {
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  if (lead < 0xF8) return 4;
  if (lead < 0xFC) return 5;
  return 6;
}

}  // namespace

bool UTF8ToUTF16(const std::string& utf8, std::u16string& outUtf16) {
  if (utf8.empty()) {
    outUtf16.clear();
    return true;
  }
  if (!utf8::is_valid(utf8.begin(), utf8.end())) return false;

  // Valid text converts straight into the caller's string, reusing its memory: labels convert
  // every time their text changes.
  outUtf16.clear();
  outUtf16.reserve(utf8.size());
  utf8::unchecked::utf8to16(utf8.begin(), utf8.end(), std::back_inserter(outUtf16));
  // The text ends at its first zero character, as zero-terminated text would.
  outUtf16.resize(std::min(outUtf16.size(), outUtf16.find(u'\0')));
  return true;
}

bool UTF16ToUTF8(const std::u16string& utf16, std::string& outUtf8) {
  outUtf8.clear();
  if (utf16.empty()) return true;

  std::u16string swapped;
  const std::u16string* source = &utf16;
  if (utf16.front() == swappedByteOrderMark) {
    swapped.resize(utf16.size());
    std::transform(utf16.begin(), utf16.end(), swapped.begin(), swapBytes);
    source = &swapped;
  }
  auto begin = source->begin();
  if (*begin == byteOrderMark) ++begin;

  std::string converted;
  converted.reserve(static_cast<size_t>(source->end() - begin) * 3);
  try {
    utf8::utf16to8(begin, source->end(), std::back_inserter(converted));
  } catch (const utf8::exception&) {
    return false;
  }
  outUtf8 = std::move(converted);
  return true;
}

int getCharacterCountInUTF8String(const std::string& utf8) {
  return getUTF8StringLength(utf8.c_str());
}

bool isUnicodeSpace(char16_t unit) {
  return isInRanges(whiteSpaceRanges, unit);
}

bool isCJKUnicode(char16_t unit) {
  return isInRanges(cjkRanges, unit);
}

void trimUTF16Vector(std::vector<char16_t>& line) {
  auto lastKept = std::find_if_not(line.rbegin(), line.rend(), isUnicodeSpace);
  line.erase(lastKept.base(), line.end());
}

int getIndexOfLastNotChar16(const std::vector<char16_t>& line, char16_t unit) {
  for (size_t i = line.size(); i > 0; --i) {
    if (line[i - 1] != unit) return static_cast<int>(i - 1);
  }
  return -1;
}

}  // namespace StringUtils

int getUTF8StringLength(const char* utf8) {
  if (utf8 == nullptr) return 0;
  const size_t length = std::strlen(utf8);
  int characters = 0;
  for (size_t position = 0; position < length; ++characters) {
    const size_t sequenceLength =
        static_cast<size_t>(StringUtils::claimedSequenceLength(static_cast<unsigned char>(utf8[position])));
    if (sequenceLength > length - position) return 0;
    const char* sequence = utf8 + position;
    if (!utf8::is_valid(sequence, sequence + sequenceLength)) return 0;
    position += sequenceLength;
  }
  return characters;
}

}  // namespace gx
