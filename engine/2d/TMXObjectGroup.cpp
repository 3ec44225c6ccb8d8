/*
 * Lookups by name in an object group's properties and objects; both return copies, so changing a
 * result leaves the group as it was.
 */
#include "2d/TMXObjectGroup.h"

namespace gx {

Value TMXObjectGroup::getProperty(const std::string& propertyName) const {
  auto found = _properties.find(propertyName);
  return found != _properties.end() ? found->second : Value();
}

ValueMap TMXObjectGroup::getObject(const std::string& objectName) const {
  for (const Value& object : _objects) {
    const ValueMap& fields = object.asValueMap();
    auto name = fields.find("name");
    // The type test comes first so that only genuine strings are compared.
    if (name != fields.end() && name->second.getType() == Value::Type::STRING &&
        name->second.asString() == objectName) {
      return fields;
    }
  }
  return ValueMap();
}

}  // namespace gx
