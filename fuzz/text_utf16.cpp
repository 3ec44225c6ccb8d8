// UTF-16 text (the input's bytes as native units) through the text helpers that labels and
// text fields use.
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "base/StringUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gxfuzz::quietLog();
  std::u16string units(size / 2, u'\0');
  std::memcpy(units.data(), data, units.size() * 2);
  std::string utf8;
  if (gx::StringUtils::UTF16ToUTF8(units, utf8)) {
    std::u16string back;
    gx::StringUtils::UTF8ToUTF16(utf8, back);
  }
  std::vector<char16_t> line(units.begin(), units.end());
  gx::StringUtils::getIndexOfLastNotChar16(line, u' ');
  gx::StringUtils::trimUTF16Vector(line);
  for (char16_t unit : units) {
    gx::StringUtils::isUnicodeSpace(unit);
    gx::StringUtils::isCJKUnicode(unit);
  }
  return 0;
}
