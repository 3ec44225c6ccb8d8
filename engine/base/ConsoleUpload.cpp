/*
 * Collects one upload in memory and turns it into a file. A caller runs begin, feeds feedName
 * until NAME_DONE, then feedData until LINE_DONE, and ends with write. The object doesn't record
 * which phase it is in, so the caller must keep that order.
 */
#include "base/ConsoleUpload.h"

#include <cstdlib>
#include <cstring>

#include "base/Base64.h"
#include "host/AtomicFile.h"

namespace gx {
namespace {

// Bytes that end an upload's name as invalid: separators, reserved characters and line ends.
constexpr const char* kForbiddenInName = ":/\\?%*<>\"|\r\n\t";

// The decoder's buffer is copied and then freed here, whether or not it yielded bytes.
void appendDecoded(const char* text, size_t size, std::vector<unsigned char>& out) {
  unsigned char* decoded = nullptr;
  const int length =
      base64Decode(reinterpret_cast<const unsigned char*>(text), static_cast<unsigned>(size), &decoded);
  if (decoded && length > 0) out.insert(out.end(), decoded, decoded + length);
  std::free(decoded);
}

}  // namespace

bool ConsoleUpload::isValidName(const std::string& name) {
  if (name.empty() || name.size() > kMaxNameLength || name == "." || name == "..") return false;
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f || std::strchr(":/\\?%*<>\"|", c) != nullptr) return false;
  }
  return true;
}

std::vector<unsigned char> ConsoleUpload::decode(const std::string& text) {
  std::vector<unsigned char> bytes;
  appendDecoded(text.data(), text.size(), bytes);
  return bytes;
}

void ConsoleUpload::begin() {
  _name.clear();
  _group.clear();
  forgetData();
}

ConsoleUpload::Step ConsoleUpload::feedName(char byte) {
  // A space is never stored: after "a.txt" it completes the name, after "." it falls through to
  // INVALID_NAME.
  if (byte == ' ' && isValidName(_name)) return Step::NAME_DONE;
  // strchr also matches the string's terminator, so a zero byte is refused here too.
  if (byte == ' ' || std::strchr(kForbiddenInName, byte) != nullptr || _name.size() >= kMaxNameLength) {
    return Step::INVALID_NAME;
  }
  _name.push_back(byte);
  return Step::MORE;
}

ConsoleUpload::Step ConsoleUpload::feedData(char byte, size_t limit) {
  if (byte == '\n') return Step::LINE_DONE;
  _group.push_back(byte);
  if (_group.size() < 4) return Step::MORE;
  appendDecoded(_group.data(), 4, _data);
  _group.clear();
  // Checked per group of at most three bytes: with a limit of 10, 9 bytes pass and 12 are dropped.
  if (_data.size() <= limit) return Step::MORE;
  forgetData();
  return Step::TOO_LARGE;
}

bool ConsoleUpload::write(const std::string& folder) {
  const bool written = host::writeFileAtomically(folder + _name, _data.data(), _data.size());
  forgetData();
  return written;
}

void ConsoleUpload::forgetData() {
  _data.clear();
  // clear alone keeps the capacity, which a large upload would go on holding.
  _data.shrink_to_fit();
}

}  // namespace gx
