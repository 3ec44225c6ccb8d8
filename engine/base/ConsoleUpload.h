// One file arriving over a console connection, "upload NAME BASE64\n": the name byte by
// byte, then the base64 text in groups of four characters, each group decoded as it
// completes, up to the end of the line. The file is written whole (atomically) only when
// the line ends, so an upload that is cut short, refused or too large leaves nothing.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace gx {

class ConsoleUpload {
 public:
  // What one byte did.
  enum class Step {
    MORE,          // keep feeding
    NAME_DONE,     // the name ended with a valid name: data follows
    INVALID_NAME,  // the name holds a byte no file name may hold (or grew too long)
    TOO_LARGE,     // the decoded data passed the limit; everything so far is dropped
    LINE_DONE,     // the data ended with the line: write it
  };

  // The longest name accepted, in bytes.
  static constexpr size_t kMaxNameLength = 255;

  // Whether `name` may become a file in the upload folder: a plain file name, no separators,
  // no "." or "..", no control or reserved characters.
  static bool isValidName(const std::string& name);
  // Decodes base64 text whole (the upload reached through the command table).
  static std::vector<unsigned char> decode(const std::string& text);

  // Starts reading a name.
  void begin();
  Step feedName(char byte);
  Step feedData(char byte, size_t limit);
  // Writes the decoded bytes into the folder (which ends in "/") and forgets them; false
  // when the file cannot be written.
  bool write(const std::string& folder);

  const std::string& name() const { return _name; }

 private:
  void forgetData();

  std::string _name;                 // the name read so far
  std::string _group;                // base64 characters of the current group (< 4)
  std::vector<unsigned char> _data;  // decoded bytes
};

}  // namespace gx
