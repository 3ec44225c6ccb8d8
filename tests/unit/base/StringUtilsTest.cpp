/*
 * Checks text formatting, conversion between UTF-8 and UTF-16, and the classification and trimming
 * of UTF-16 units. Most tests run a table of inputs through one function, with the output preset
 * to old text so that a result which is appended or left over shows up. The two converters treat
 * failure differently: UTF8ToUTF16 leaves its output as it was, while UTF16ToUTF8 empties it.
 * Callers that reuse a buffer depend on that difference.
 */
#include "base/StringUtils.h"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(StringUtilsFormat, FormatsLikePrintf) {
  EXPECT_EQ(gx::StringUtils::format("<Action | Tag = %d", 7), "<Action | Tag = 7");
  // Width 5 with two decimals turns 3.14159 into "03.14", zero-padded on the left; 255 in
  // hexadecimal is "ff".
  EXPECT_EQ(gx::StringUtils::format("%s-%05.2f-%x", "a", 3.14159, 255u), "a-03.14-ff");
  // An empty result is a valid one and must not be taken for a formatting failure.
  EXPECT_EQ(gx::StringUtils::format("%s", ""), "");
}

TEST(StringUtilsFormat, LongResultsAreNotCut) {
  // Long enough to outgrow a small fixed buffer, so the result has to be sized from the text. The
  // closing bracket at the end shows that the last character was not lost to the terminator.
  std::string longText(200000, 'x');
  std::string result = gx::StringUtils::format("[%s]", longText.c_str());
  ASSERT_EQ(result.size(), longText.size() + 2);
  EXPECT_EQ(result.front(), '[');
  EXPECT_EQ(result.back(), ']');
}

}  // namespace

namespace {

using gx::StringUtils::UTF16ToUTF8;
using gx::StringUtils::UTF8ToUTF16;

// A code point above U+FFFF becomes a surrogate pair. For U+1F600, subtracting 0x10000 leaves
// 0xF600: the upper ten bits, 0x3D, give 0xD83D and the lower ten, 0x200, give 0xDE00.
TEST(StringUtilsUtf, Utf8ToUtf16Converts) {
  struct Case {
    // A std::string and not a char pointer, so that one case can carry a zero byte with text after
    // it.
    std::string utf8;
    std::u16string expected;
  };
  const Case cases[] = {
      {"A", u"A"},
      {"\xC3\xA9", {0x00E9}},
      {"\xE2\x82\xAC", {0x20AC}},
      {"\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},
      {"\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}},  // U+10FFFF, the last code point
      {std::string("ab\0cd", 5), u"ab"},       // ends at the first zero
  };
  for (const Case& c : cases) {
    std::u16string out = u"stale";
    EXPECT_TRUE(UTF8ToUTF16(c.utf8, out)) << c.utf8;
    EXPECT_EQ(out, c.expected) << c.utf8;
  }
}

// Each sequence breaks one rule of UTF-8. "\xF4\x90\x80\x80", for example, decodes to 0x110000,
// one past the last code point. The good "a" before a cut-off sequence must not reach the output
// either.
TEST(StringUtilsUtf, Utf8ToUtf16RejectsMalformedAndKeepsOutput) {
  const char* const malformed[] = {
      "\xC0\x80",              // overlong zero
      "\xC1\xBF",              // overlong two-byte form
      "\xE0\x80\xAF",          // overlong three-byte form
      "\xED\xA0\x80",          // encoded surrogate U+D800
      "\xF4\x90\x80\x80",      // above U+10FFFF
      "\xF5\x80\x80\x80",      // lead byte beyond the range
      "\xE2",                  // cut off by the end
      "a\xE2\x82",             // cut off by the end
      "\x80",                  // lone continuation byte
      "\xC3\x41",              // lead without its continuation
      "\xF8\x88\x80\x80\x80",  // five-byte form
  };
  for (const char* text : malformed) {
    std::u16string out = u"kept";
    EXPECT_FALSE(UTF8ToUTF16(text, out)) << testing::PrintToString(text);
    EXPECT_EQ(out, u"kept");
  }
}

// Empty input counts as success in both directions, so the old content has to go; returning early
// without clearing would leave it.
TEST(StringUtilsUtf, EmptyInputClearsOutput) {
  std::u16string wide = u"old";
  EXPECT_TRUE(UTF8ToUTF16("", wide));
  EXPECT_TRUE(wide.empty());
  std::string narrow = "old";
  EXPECT_TRUE(UTF16ToUTF8(u"", narrow));
  EXPECT_TRUE(narrow.empty());
}

// A leading 0xFFFE is the byte-order mark seen with its bytes swapped, so each later unit is
// swapped before decoding: 0xE900 becomes 0x00E9, and 0x3DD8, 0x00DE become the pair 0xD83D,
// 0xDE00. Only a mark in first place is dropped.
TEST(StringUtilsUtf, Utf16ToUtf8HandlesByteOrder) {
  struct Case {
    std::u16string utf16;
    std::string expected;
  };
  const Case cases[] = {
      {{0x0041}, "A"},
      {{0xFEFF, 0x0041}, "A"},  // byte-order mark dropped
      {{0xFFFE, 0x4100}, "A"},  // swapped text swapped back
      {{0xFFFE, 0xE900, 0x3DD8, 0x00DE}, "\xC3\xA9\xF0\x9F\x98\x80"},
      {{0xFFFE}, ""},                       // only a swapped mark
      {{0x0041, 0xFEFF}, "A\xEF\xBB\xBF"},  // a mark later on is a character
      {{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    std::string out = "stale";
    EXPECT_TRUE(UTF16ToUTF8(c.utf16, out));
    EXPECT_EQ(out, c.expected);
  }
}

// Surrogates are checked after the byte swap: 0x00D8 is harmless as it stands but becomes the lone
// high surrogate 0xD800. In the wrong-order case a valid "A" comes first, and it must not remain
// in the output.
TEST(StringUtilsUtf, Utf16ToUtf8RejectsLoneSurrogatesAndClearsOutput) {
  const std::u16string malformed[] = {
      {0xD800},                  // high surrogate at the very end
      {0xD800, 0x0041},          // high surrogate without its low one
      {0xDC00},                  // low surrogate alone
      {0x0041, 0xDE00, 0xD83D},  // pair in the wrong order
      {0xFFFE, 0x00D8},          // swapped lone high surrogate
  };
  for (const std::u16string& text : malformed) {
    std::string out = "stale";
    EXPECT_FALSE(UTF16ToUTF8(text, out));
    EXPECT_TRUE(out.empty());
  }
}

TEST(StringUtilsUtf, RoundTripEveryPlane) {
  const std::string text = "A\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF\xEF\xBF\xBD";
  std::u16string wide;
  ASSERT_TRUE(UTF8ToUTF16(text, wide));
  // Six characters make eight units: four need one each, while U+1F600 and U+10FFFF need two each.
  EXPECT_EQ(wide.size(), 8u);
  std::string back;
  ASSERT_TRUE(UTF16ToUTF8(wide, back));
  EXPECT_EQ(back, text);
}

// One malformed sequence makes the whole count 0, not the count of the good characters before it:
// "ab\x80" gives 0 and not 2. A result of 0 therefore does not prove that the text is empty.
TEST(StringUtilsUtf, CharacterCount) {
  struct Case {
    const char* text;
    int expected;
  };
  const Case cases[] = {
      {"", 0},
      {"abc", 3},
      {"a\xC3\xA9\xE4\xB8\xAD", 3},
      {"\xF0\x9F\x98\x80x", 2},
      {"ab\xE4\xB8", 0},                // cut-off sequence at the end
      {"ab\x80", 0},                    // lone continuation byte
      {"\xC0\x80", 0},                  // overlong
      {"\xED\xA0\x80", 0},              // encoded surrogate
      {"\xFC\x80\x80\x80\x80\x80", 0},  // six-byte form
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gx::StringUtils::getCharacterCountInUTF8String(c.text), c.expected)
        << testing::PrintToString(c.text);
  }
  EXPECT_EQ(gx::getUTF8StringLength(nullptr), 0);
}

// The values sit on the edges of the ranges: 0x0009 and 0x000D are spaces while 0x0008 and 0x000E
// are not, and 0x9FBF is CJK while 0x9FC0 is not. Shifting a bound by one fails here.
TEST(StringUtilsUtf, SpaceAndCjkClassification) {
  for (char16_t unit : {0x0009, 0x000D, 0x0020, 0x0085, 0x00A0, 0x1680, 0x2000, 0x200A, 0x2028, 0x2029,
                        0x202F, 0x205F, 0x3000}) {
    EXPECT_TRUE(gx::StringUtils::isUnicodeSpace(unit)) << std::hex << unit;
  }
  for (char16_t unit : {0x0008, 0x000E, 0x0041, 0x200B, 0x180E, 0xFEFF, 0x3001}) {
    EXPECT_FALSE(gx::StringUtils::isUnicodeSpace(unit)) << std::hex << unit;
  }
  for (char16_t unit :
       {0x2E80, 0x2FDF, 0x2FF0, 0x3042, 0x4E2D, 0x9FBF, 0xAC00, 0xD7AF, 0xF900, 0xFE30, 0xFE4F}) {
    EXPECT_TRUE(gx::StringUtils::isCJKUnicode(unit)) << std::hex << unit;
  }
  for (char16_t unit : {0x2E7F, 0x2FE0, 0x9FC0, 0xABFF, 0xD800, 0xDC00, 0xFAFF + 1, 0xFE50, 0x0041}) {
    EXPECT_FALSE(gx::StringUtils::isCJKUnicode(unit)) << std::hex << unit;
  }
}

// Trimming removes only trailing spaces, Unicode ones such as 0x3000 included; a leading space
// stays. A line of nothing but spaces becomes empty.
TEST(StringUtilsUtf, TrimAndLastNotChar) {
  using Units = std::vector<char16_t>;
  struct TrimCase {
    Units line;
    Units expected;
  };
  const TrimCase trims[] = {
      {{u'A', u' ', 0x3000}, {u'A'}},
      {{u' ', u'A'}, {u' ', u'A'}},
      {{u' ', u'\n', 0x00A0}, {}},
      {{}, {}},
  };
  // Taken by copy because the table is const and the trim edits its argument in place.
  for (TrimCase c : trims) {
    gx::StringUtils::trimUTF16Vector(c.line);
    EXPECT_EQ(c.line, c.expected);
  }
  // The answer is an index and not a length: with two trailing spaces after A and B it is 1. When
  // no other unit exists, or the list is empty, it is -1, so callers must check before indexing.
  EXPECT_EQ(gx::StringUtils::getIndexOfLastNotChar16({u'A', u'B', u' ', u' '}, u' '), 1);
  EXPECT_EQ(gx::StringUtils::getIndexOfLastNotChar16({u' ', u' '}, u' '), -1);
  EXPECT_EQ(gx::StringUtils::getIndexOfLastNotChar16({}, u' '), -1);
  EXPECT_EQ(gx::StringUtils::getIndexOfLastNotChar16({u'A'}, u' '), 0);
}

}  // namespace
