// Property lists, XML and binary, through libplist, as a plain tree the engine can walk
// without the library: the file readers map it to their values, the defaults store keeps
// its typed entries in it. Parsing is hardened against hostile files: before the library sees
// the bytes, a binary list whose shared references would expand past a node budget, that
// holds a string with a zero character, or any list nested too deeply, is refused, so none
// can exhaust memory or the stack or trip the library's own assertions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace host {

struct PlistNode {
  enum class Kind { String, Boolean, Integer, Real, Dictionary, Array, Other };

  Kind kind = Kind::Other;  // Other: dates, raw data and anything else without a mapping
  bool boolean = false;
  int64_t integer = 0;  // the stored bits; unsigned values above INT64_MAX wrap
  double real = 0.0;
  std::string string;
  std::vector<std::pair<std::string, PlistNode>> dictionary;  // entries in document order
  std::vector<PlistNode> array;

  static PlistNode makeString(std::string text);
  static PlistNode makeBoolean(bool flag);
  static PlistNode makeInteger(int64_t number);
  static PlistNode makeReal(double number);
  static PlistNode makeDictionary();
  static PlistNode makeArray();
};

// The deepest nesting accepted, and the most nodes a binary list may expand to once every
// shared reference is copied out. The library spends about 6 us and 110 bytes a node and the
// tree built from it about as much again, so the budget keeps a hostile list near a second
// and 100 MB, while a sprite sheet of 10,000 frames (about 150,000 nodes) still loads.
constexpr size_t kPlistMaxDepth = 512;
constexpr uint64_t kPlistMaxNodes = uint64_t(1) << 18;

// Parses XML or binary property-list bytes (the format is detected). Nothing when the bytes do
// not parse or break the limits above; the reason is logged.
std::optional<PlistNode> parsePropertyList(const void* bytes, size_t size);

// The XML form of a property list.
std::string propertyListToXml(const PlistNode& root);

// Writes the XML form to the path through a temporary file and a rename.
bool writePropertyListFile(const PlistNode& root, const std::string& path);

}  // namespace host
