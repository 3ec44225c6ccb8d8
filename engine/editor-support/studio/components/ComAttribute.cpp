/*
 * Lookups by key pass through stored, then inDocument, then the caller's default, so the four
 * getters share one order of precedence. serialize turns a scene record into a full path and hands
 * it to parse, which refills the document. The setters touch only the map, so parsing another file
 * leaves run-time values in place and still in front.
 */
#include "editor-support/studio/components/ComAttribute.h"

#include <new>

#include "editor-support/studio/DictionaryHelper.h"
#include "editor-support/studio/JsonDocument.h"
#include "editor-support/studio/components/ComponentSerializeData.h"
#include "platform/FileUtils.h"

namespace studio {

gx::ObjectFactory::TInfo ComAttribute::__Type("ComAttribute", &ComAttribute::createInstance);

ComAttribute::ComAttribute() { _name = "CCComAttribute"; }

gx::Ref* ComAttribute::createInstance() { return create(); }

bool ComAttribute::init() { return true; }

bool ComAttribute::serialize(void* r) {
  ComponentRecord record;
  if (!readFileComponentRecord(*this, r, ComponentPosition::kAttributeFileData, ComponentExtras::kNone, record))
    return false;
  // The result is parse's, so a record that reads well still fails when its file does not parse.
  return parse(gx::FileUtils::getInstance()->fullPathForFilename(record.path));
}

// The old entry is replaced together with its kind: after setInt("hp", 3) and setString("hp",
// "low"), only the text is left.
void ComAttribute::setInt(const std::string& key, int value) { _dict[key] = gx::Value(value); }

void ComAttribute::setFloat(const std::string& key, float value) { _dict[key] = gx::Value(value); }

void ComAttribute::setBool(const std::string& key, bool value) { _dict[key] = gx::Value(value); }

void ComAttribute::setString(const std::string& key, const std::string& value) { _dict[key] = gx::Value(value); }

// Points into the map, so use it at once rather than keep it.
const gx::Value* ComAttribute::stored(const std::string& key) const {
  auto found = _dict.find(key);
  return found == _dict.end() ? nullptr : &found->second;
}

bool ComAttribute::inDocument(const std::string& key) const {
  // IsObject has to come first: HasMember may only be asked of an object, and the document is null
  // before the first parse.
  return _doc.IsObject() && _doc.HasMember(key.c_str());
}

int ComAttribute::getInt(const std::string& key, int def) const {
  // A run-time value of another kind is converted by gx::Value; it does not fall through to the
  // file or to def.
  if (const gx::Value* value = stored(key)) return value->asInt();
  if (!inDocument(key)) return def;
  return DictionaryHelper::getInstance()->getIntValue_json(_doc, key.c_str());
}

float ComAttribute::getFloat(const std::string& key, float def) const {
  if (const gx::Value* value = stored(key)) return value->asFloat();
  if (!inDocument(key)) return def;
  return DictionaryHelper::getInstance()->getFloatValue_json(_doc, key.c_str());
}

bool ComAttribute::getBool(const std::string& key, bool def) const {
  if (const gx::Value* value = stored(key)) return value->asBool();
  if (!inDocument(key)) return def;
  return DictionaryHelper::getInstance()->getBooleanValue_json(_doc, key.c_str());
}

std::string ComAttribute::getString(const std::string& key, const std::string& def) const {
  if (const gx::Value* value = stored(key)) return value->asString();
  if (!inDocument(key)) return def;
  // A member that is not text reads as the empty text, as other kinds read as 0 or false.
  const char* text = DictionaryHelper::getInstance()->getStringValue_json(_doc, key.c_str(), "");
  return text;
}

bool ComAttribute::parse(const std::string& jsonFile) {
  const std::string text = gx::FileUtils::getInstance()->getStringFromFile(jsonFile);
  return parseJsonDocument(_doc, text.data(), text.size(), jsonFile);
}

}  // namespace studio
