// UTF-8 text through the text helpers. Text that converts must come back the same from UTF-16,
// up to its first zero character (where conversion stops), unless it starts with a byte-order
// mark or its swapped form.
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "base/StringUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gxfuzz::quietLog();
  const std::string text(reinterpret_cast<const char*>(data), size);
  gx::StringUtils::getCharacterCountInUTF8String(text);
  gx::getUTF8StringLength(text.c_str());
  std::u16string units;
  if (!gx::StringUtils::UTF8ToUTF16(text, units)) return 0;
  // A leading U+FEFF is dropped on the way back, and a leading U+FFFE reads as text of the other
  // byte order, which need not convert at all.
  if (!units.empty() && (units[0] == 0xFEFF || units[0] == 0xFFFE)) return 0;
  std::string back;
  if (!gx::StringUtils::UTF16ToUTF8(units, back) || back != text.substr(0, text.find('\0'))) std::abort();
  return 0;
}
