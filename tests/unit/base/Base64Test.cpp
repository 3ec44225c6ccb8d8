/*
 * Runs text through the Base64 decoder and compares length, bytes and the output pointer with what
 * is expected. The decode helper turns the C-style result into a record and frees the buffer, so
 * the tests handle plain values. One test also calls the inner _base64Decode directly, because it
 * reports an error code and a partial count that the outer function hides.
 */
#include "base/Base64.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "support/LogCapture.h"

namespace {

struct Decoded {
  int length = 0;
  std::string bytes;
  bool isNull = true;
};

Decoded decode(const std::string& text) {
  // The pointer starts out non-null, so a null afterwards shows that the decoder itself cleared
  // it.
  unsigned char* out = reinterpret_cast<unsigned char*>(1);
  Decoded result;
  result.length = gx::base64Decode(reinterpret_cast<const unsigned char*>(text.data()),
                                   static_cast<unsigned int>(text.size()), &out);
  result.isNull = out == nullptr;
  // The bytes are copied before the buffer is freed. They may contain zeros, so the length decides
  // how many there are.
  if (out != nullptr) result.bytes.assign(reinterpret_cast<char*>(out), size_t(result.length));
  std::free(out);
  return result;
}

TEST(Base64, DecodesGroupsAndPadding) {
  struct Case {
    std::string text;
    std::string expected;
  };
  // Four symbols of 6 bits make three bytes. In "Z3g=" the symbols are 25, 55 and 32, whose first
  // 16 bits are 0x67 0x78, or "gx".
  const Case cases[] = {
      {"Z3g=", "gx"},
      {"Z3gh", "gx!"},
      {"Zw==", "g"},
      {"Zw=", "g"},                       // two symbols then "=": one byte
      {"Z3g", ""},                        // three symbols, no "=": dropped silently
      {"Z3ghZ3", "gx!"},                  // six symbols, no "=": the last two dropped
      {"Z3gh\r\nZ3g=", "gx!gx"},          // line breaks are skipped
      {std::string("Z3\0gh", 5), "gx!"},  // so are zero bytes
      {"Z3 g h", "gx!"},                  // and spaces
      {"Z3g=Z3gh", "gx"},                 // the first "=" ends the text
      {"AAECAwQFBgcICQ==", std::string("\0\1\2\3\4\5\6\7\10\11", 10)},
      {"/+/+", "\xff\xef\xfe"},
  };
  for (const Case& c : cases) {
    Decoded result = decode(c.text);
    EXPECT_EQ(result.bytes, c.expected) << c.text;
    EXPECT_EQ(result.length, int(c.expected.size())) << c.text;
    // An empty result has to be a null pointer, not an allocated buffer of length zero.
    EXPECT_EQ(result.isNull, c.expected.empty()) << c.text;
  }
}

TEST(Base64, ALoneSymbolBeforePaddingIsAnError) {
  gxtest::LogCapture log;
  // One symbol carries 6 of the 8 bits a byte needs. In "Z3ghZ===" the first group is complete,
  // yet the outer function gives back nothing at all.
  for (const std::string text : {"Z=", "Z3ghZ===", "A="}) {
    Decoded result = decode(text);
    EXPECT_EQ(result.length, 0) << text;
    EXPECT_TRUE(result.isNull) << text;
  }
  EXPECT_TRUE(log.contains("base64Decode: encoding incomplete: at least 2 bits missing"));
  EXPECT_TRUE(log.contains("Base64Utils: error decoding"));

  unsigned char buffer[8];
  unsigned int written = 99;
  // The inner function returns 1 for the error but still counts the three bytes of the complete
  // group. The starting 99 would reveal a count that was left unwritten.
  EXPECT_EQ(gx::_base64Decode(reinterpret_cast<const unsigned char*>("Z3ghZ="), 6, buffer, &written), 1);
  EXPECT_EQ(written, 3u);
}

TEST(Base64, EmptyAndGarbageGiveNothing) {
  for (const std::string text : {"", "====", "!!!!", "\n\n"}) {
    Decoded result = decode(text);
    EXPECT_EQ(result.length, 0) << text;
    EXPECT_TRUE(result.isNull) << text;
  }
}

}  // namespace
