// The native text field fed typed, committed, composed and pasted text (outside data): the input
// is a list of steps split at zero bytes, each step's first byte choosing what the rest does. The
// field must refuse invalid UTF-8 whole, never split a character and always draw.
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "base/StringUtils.h"
#include "host/TextField.h"

namespace {

// Refuses changes past 12 UTF-16 units, as an edit box with a maximum does.
class Limit : public host::TextFieldDelegate {
 public:
  bool shouldChangeCharacters(host::TextField& field, size_t, size_t length, const std::string& replacement) override {
    host::TextField measure;
    measure.setText(replacement);
    return field.length() - length + measure.length() <= 12;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gxfuzz::quietLog();
  host::TextField field;
  Limit limit;
  field.setDelegate(&limit);
  field.setFrame({0, 0, 40, 12});
  field.becomeFirstResponder();
  const std::string input(reinterpret_cast<const char*>(data), size);
  size_t begin = 0;
  while (begin < input.size()) {
    size_t end = input.find('\0', begin);
    if (end == std::string::npos) end = input.size();
    const std::string step = input.substr(begin, end - begin);
    begin = end + 1;
    if (step.empty()) continue;
    const std::string rest = step.substr(1);
    switch (static_cast<unsigned char>(step[0]) % 8) {
      case 0: field.insertText(rest); break;
      case 1: field.paste(rest); break;
      case 2: field.setMarkedText(rest, rest.empty() ? 0 : static_cast<unsigned char>(rest[0])); break;
      case 3: field.unmarkText(); break;
      case 4: field.handleKey(static_cast<host::TextField::Key>(rest.empty() ? 0 : rest[0] % 7)); break;
      case 5: field.setText(rest); break;
      case 6: field.setSecureTextEntry(!field.traits().secureTextEntry); break;
      default: field.render(1, static_cast<int64_t>(begin) * 100'000); break;
    }
    std::u16string checked;
    if (!gx::StringUtils::UTF8ToUTF16(field.text(), checked) || field.caret() > field.text().size()) abort();
  }
  field.render(1, 0);
  return 0;
}
