/*
 * Converts property lists into trees of Value and back, and finds files either in the application
 * bundle or, for paths that start with "/", on the file system. Reading goes from a resolved file
 * name to bytes, to a tree of PlistNode, and then through the recursive toValue; writing takes the
 * opposite way through dictionaryNode and toNode. An object with no counterpart on the other side
 * yields an empty optional, and its container skips it. The readers report failure only as an
 * empty map or vector, so a caller cannot tell a missing file from an empty list.
 */
#include "platform/ios/FileUtilsApple.h"

#include <cstdint>
#include <optional>
#include <utility>

#include "host/Bundle.h"
#include "host/PropertyList.h"

namespace gx {
namespace {

using host::PlistNode;

// ---------------------------------------------------------------------------
// Property-list objects to values and back
// ---------------------------------------------------------------------------

// Nothing for objects without a value kind (dates, raw data); their container leaves them out.
std::optional<Value> toValue(const PlistNode& node) {
  switch (node.kind) {
    case PlistNode::Kind::String:
      return Value(node.string);
    case PlistNode::Kind::Boolean:
      return Value(node.boolean ? 1 : 0);
    case PlistNode::Kind::Integer:
      // The unsigned step keeps the low 32 bits, and the signed one reads them as two's
      // complement: 4294967297 becomes 1 and 4294967295 becomes -1.
      return Value(static_cast<int>(static_cast<int32_t>(static_cast<uint32_t>(node.integer))));
    case PlistNode::Kind::Real:
      return Value(node.real);
    case PlistNode::Kind::Dictionary: {
      ValueMap map;
      for (const auto& [key, child] : node.dictionary) {
        // A child without a value leaves no key behind, so a lookup finds it absent. If a key
        // occurs twice, the later entry wins.
        if (std::optional<Value> value = toValue(child)) map[key] = std::move(*value);
      }
      return Value(std::move(map));
    }
    case PlistNode::Kind::Array: {
      ValueVector vector;
      vector.reserve(node.array.size());
      for (const PlistNode& child : node.array) {
        // Skipping an element moves the later ones up: string, date, string becomes a vector of
        // two, so indices need not match those in the file.
        if (std::optional<Value> value = toValue(child)) vector.push_back(std::move(*value));
      }
      return Value(std::move(vector));
    }
    case PlistNode::Kind::Other:
      break;
  }
  return std::nullopt;
}

// Declared ahead because dictionaryNode and toNode call each other for nested maps.
std::optional<PlistNode> toNode(const Value& value);

PlistNode dictionaryNode(const ValueMap& map) {
  PlistNode dictionary = PlistNode::makeDictionary();
  for (const auto& [key, child] : map) {
    if (std::optional<PlistNode> node = toNode(child))
      dictionary.dictionary.emplace_back(key, std::move(*node));
  }
  return dictionary;
}

// Nothing for NONE, BYTE and INT_KEY_MAP values; their container leaves them out.
std::optional<PlistNode> toNode(const Value& value) {
  switch (value.getType()) {
    case Value::Type::FLOAT:
      // Types do not all survive a round trip: a FLOAT is written as a real and comes back as
      // DOUBLE, and a BOOLEAN comes back as INTEGER.
      return PlistNode::makeReal(value.asFloat());
    case Value::Type::DOUBLE:
      return PlistNode::makeReal(value.asDouble());
    case Value::Type::BOOLEAN:
      return PlistNode::makeBoolean(value.asBool());
    case Value::Type::INTEGER:
      return PlistNode::makeInteger(value.asInt());
    case Value::Type::STRING:
      return PlistNode::makeString(value.asString());
    case Value::Type::MAP:
      return dictionaryNode(value.asValueMap());
    case Value::Type::VECTOR: {
      PlistNode array = PlistNode::makeArray();
      for (const Value& child : value.asValueVector()) {
        if (std::optional<PlistNode> node = toNode(child)) array.array.push_back(std::move(*node));
      }
      return array;
    }
    default:
      return std::nullopt;
  }
}

std::optional<PlistNode> parse(const Data& data) {
  if (data.isNull()) return std::nullopt;
  return host::parsePropertyList(data.getBytes(), size_t(data.getSize()));
}

// The kind check is what makes the dereference below valid, since toValue gives a value for every
// dictionary, even an empty one.
ValueMap mapOf(const std::optional<PlistNode>& root) {
  if (!root || root->kind != PlistNode::Kind::Dictionary) return ValueMap();
  std::optional<Value> value = toValue(*root);
  return std::move(value->asValueMap());
}

// Splits at the last "/": the folder part keeps its "/"; it is empty when there is none.
std::pair<std::string, std::string> splitFolder(const std::string& path) {
  // For example, "maps/one/a.plist" gives "maps/one/" and "a.plist".
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {"", path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

}  // namespace

FileUtilsApple::FileUtilsApple() = default;

FileUtilsApple::~FileUtilsApple() = default;

std::string FileUtilsApple::getWritablePath() const {
  // The result ends in "/" whichever way it is obtained, so a file name can be appended directly.
  if (!_writablePath.empty()) return _writablePath.back() == '/' ? _writablePath : _writablePath + "/";
  return host::documentsPath() + "/";
}

bool FileUtilsApple::isFileExistInternal(const std::string& filePath) const {
  if (filePath.empty()) return false;
  if (filePath[0] == '/') return host::fileExists(filePath);
  // The bundle lookup takes name and folder apart, hence the split; an empty answer means that the
  // resource was not found.
  auto [folder, file] = splitFolder(filePath);
  return !host::pathForResource(file, folder).empty();
}

bool FileUtilsApple::isDirectoryExistInternal(const std::string& dirPath) const {
  // Empty and absolute paths go to the base class unchanged; "levels" is first turned into the
  // bundle path followed by "/levels".
  if (dirPath.empty() || dirPath[0] == '/') return FileUtils::isDirectoryExistInternal(dirPath);
  return FileUtils::isDirectoryExistInternal(host::bundlePath() + "/" + dirPath);
}

std::string FileUtilsApple::getFullPathForDirectoryAndFilename(const std::string& directory,
                                                               const std::string& filename) {
  if (!directory.empty() && directory[0] == '/') {
    // No separator is put in, so an absolute directory must already end in "/": "/a/" and "b.png"
    // give "/a/b.png".
    std::string path = directory + filename;
    return host::fileExists(path) ? path : "";
  }
  return host::pathForResource(filename, directory);
}

ValueMap FileUtilsApple::getValueMapFromFile(const std::string& filename) {
  const std::string fullPath = fullPathForFilename(filename);
  if (fullPath.empty()) return ValueMap();
  return mapOf(parse(getDataFromFile(fullPath)));
}

ValueMap FileUtilsApple::getValueMapFromData(const char* filedata, int filesize) {
  // A negative size must stop here, because the cast to size_t below would make it enormous.
  if (filedata == nullptr || filesize <= 0) return ValueMap();
  return mapOf(host::parsePropertyList(filedata, size_t(filesize)));
}

ValueVector FileUtilsApple::getValueVectorFromFile(const std::string& filename) {
  const std::string fullPath = fullPathForFilename(filename);
  if (fullPath.empty()) return ValueVector();
  std::optional<PlistNode> root = parse(getDataFromFile(fullPath));
  // As in mapOf, checking for the array kind guarantees that toValue returns a value to take the
  // vector from.
  if (!root || root->kind != PlistNode::Kind::Array) return ValueVector();
  std::optional<Value> value = toValue(*root);
  return std::move(value->asValueVector());
}

bool FileUtilsApple::writeToFile(const ValueMap& dict, const std::string& fullPath) {
  if (fullPath.empty()) return false;
  // The result is that of the file write alone; values left out during the conversion do not make
  // it false.
  return host::writePropertyListFile(dictionaryNode(dict), fullPath);
}

}  // namespace gx
