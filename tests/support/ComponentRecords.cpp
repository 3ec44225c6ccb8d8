/*
 * Loads one set of component records in JSON and in binary form when constructed, then finds
 * single records by a slash-separated path, going down one nesting level per part. A path that
 * leads nowhere fails the running test and yields an empty value, so the caller carries on instead
 * of crashing here.
 */
#include "support/ComponentRecords.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/FileUtils.h"
#include "support/TestData.h"

namespace gxtest {

namespace {

// A file that cannot be opened gives an empty vector, so it shows up only at the parse checks in
// the constructor.
std::vector<char> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// "group/key" becomes {"group", "key"}; an empty key has no parts, so the lookups stay at the
// root.
std::vector<std::string> keyPath(const std::string& key) {
  std::vector<std::string> parts;
  std::stringstream stream(key);
  for (std::string part; std::getline(stream, part, '/');) parts.push_back(part);
  return parts;
}

}  // namespace

ComponentRecords::ComponentRecords() {
  const std::vector<char> text = readBytes(dataPath("studio/components/records.json"));
  _document.Parse(text.data(), text.size());
  EXPECT_FALSE(_document.HasParseError());
  // The buffer is a member declared before the loader, so it outlives anything in the loader that
  // points into it.
  _bytes = readBytes(dataPath("studio/components/records.csb"));
  EXPECT_TRUE(_loader.ReadCocoBinBuff(_bytes.data(), _bytes.size()));
}

studio::ComponentSerializeData ComponentRecords::json(const std::string& key) {
  const rapidjson::Value* value = &_document;
  for (const std::string& part : keyPath(key)) {
    // FindMember needs an object, so each part before the last must name one.
    auto found = value->FindMember(part.c_str());
    if (found == value->MemberEnd()) {
      ADD_FAILURE() << "no JSON record " << key;
      return {};
    }
    value = &found->value;
  }
  return studio::ComponentSerializeData::fromJson(*value);
}

studio::ComponentSerializeData ComponentRecords::binary(const std::string& key) {
  const studio::stExpCocoNode* node = _loader.GetRootNode();
  for (const std::string& part : keyPath(key)) {
    const studio::stExpCocoNode* members = node != nullptr ? node->GetChildArray(&_loader) : nullptr;
    const int count = node != nullptr ? node->GetChildNum() : 0;
    // Cleared before the search, so a part without a match leaves null, which passes through the
    // remaining parts to the check below. Among children of the same name the last one wins.
    node = nullptr;
    for (int i = 0; i < count; ++i)
      if (part == members[i].GetName(&_loader)) node = &members[i];
  }
  if (node == nullptr) {
    ADD_FAILURE() << "no binary record " << key;
    return {};
  }
  return studio::ComponentSerializeData::fromBinary(*node, &_loader);
}

void ComponentRecords::addSearchPaths() {
  for (const char* folder : {"studio/components", "studio", "studio/armature", "studio/ui", "tilemaps", "particles"})
    gx::FileUtils::getInstance()->addSearchPath(dataPath(folder));
}

}  // namespace gxtest
