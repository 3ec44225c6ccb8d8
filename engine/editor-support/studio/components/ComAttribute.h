// Named values of a 1.x scene's game object: the editor attaches a JSON file of values, and
// game code adds its own at run time. Values set at run time live in a typed map and win over
// the file; a key not in the map is looked up in the file's document, where a member of the
// wrong kind (or null) reads as 0, 0.0, false or "" rather than as the caller's default.
#pragma once

#include <string>

#include <rapidjson/document.h>

#include "2d/Component.h"
#include "base/Macros.h"
#include "base/ObjectFactory.h"
#include "base/Value.h"

namespace studio {

class ComAttribute : public gx::Component {
 public:
  GX_CREATE_FUNC(ComAttribute)
  static gx::Ref* createInstance();
  static gx::ObjectFactory::TInfo __Type;

  bool init() override;
  // Reads a record naming an attribute file (resource type 0) and parses that file.
  bool serialize(void* r) override;

  void setInt(const std::string& key, int value);
  void setFloat(const std::string& key, float value);
  void setBool(const std::string& key, bool value);
  void setString(const std::string& key, const std::string& value);
  int getInt(const std::string& key, int def = 0) const;
  float getFloat(const std::string& key, float def = 0.0f) const;
  bool getBool(const std::string& key, bool def = false) const;
  std::string getString(const std::string& key, const std::string& def = "") const;
  // Replaces the document with the file's; false (and an empty document) when the file is
  // missing or is not JSON.
  bool parse(const std::string& jsonFile);

 protected:
  ComAttribute();
  ~ComAttribute() override = default;

 private:
  // The run-time value of the key, or null.
  const gx::Value* stored(const std::string& key) const;
  // Whether the document is an object with a member of that name, whatever its value.
  bool inDocument(const std::string& key) const;

  gx::ValueMap _dict;             // values set at run time
  rapidjson::Document _doc;  // the last attribute file parsed; null until one parses
};

}  // namespace studio
