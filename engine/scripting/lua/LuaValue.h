// A small tagged value with which engine code builds a Lua value (a number, a string, a
// nested table, an engine object) before pushing it in one call of LuaStack::pushLuaValue.
// A value owns its string, dictionary and array, and one reference on its object; a copy
// copies them (and takes a reference of its own).
#pragma once

#include <list>
#include <map>
#include <memory>
#include <string>
#include <variant>

#include "base/RefPtr.h"

namespace gx {

class Ref;
class LuaValue;

// Keys in ascending byte order.
using LuaValueDict = std::map<std::string, LuaValue>;
using LuaValueArray = std::list<LuaValue>;

enum LuaValueType {
  LuaValueTypeInt = 0,
  LuaValueTypeFloat,
  LuaValueTypeBoolean,
  LuaValueTypeString,
  LuaValueTypeDict,
  LuaValueTypeArray,
  LuaValueTypeObject,
};

class LuaValue {
 public:
  static LuaValue intValue(int intValue);
  static LuaValue floatValue(float floatValue);
  static LuaValue booleanValue(bool booleanValue);
  // Null text gives the empty string.
  static LuaValue stringValue(const char* stringValue);
  static LuaValue stringValue(const std::string& stringValue);
  static LuaValue dictValue(const LuaValueDict& dictValue);
  static LuaValue arrayValue(const LuaValueArray& arrayValue);
  // Retains the object; `objectTypename` is the Lua class it is pushed as when its own
  // class is not registered.
  static LuaValue ccobjectValue(Ref* object, const char* objectTypename);

  // The integer 0.
  LuaValue();
  LuaValue(const LuaValue& rhs);
  LuaValue& operator=(const LuaValue& rhs);
  LuaValue(LuaValue&& rhs) noexcept;
  LuaValue& operator=(LuaValue&& rhs) noexcept;
  ~LuaValue();

  LuaValueType getType() const { return static_cast<LuaValueType>(_payload.index()); }
  // What a value holds, read as the kind it is; a reader of another kind gets 0, false, the
  // empty string or container, or null.
  const std::string& getObjectTypename() const;
  int intValue() const;
  float floatValue() const;
  bool booleanValue() const;
  const std::string& stringValue() const;
  const LuaValueDict& dictValue() const;
  const LuaValueArray& arrayValue() const;
  Ref* ccobjectValue() const;

 private:
  // An engine object (one reference) and the Lua class name it is pushed as.
  struct Object {
    RefPtr<Ref> object;
    std::string typeName;
  };
  // One alternative per kind, in the order of LuaValueType; the containers hold values of
  // this class, so they are owned through a pointer.
  using Payload = std::variant<int, float, bool, std::string, std::unique_ptr<LuaValueDict>,
                               std::unique_ptr<LuaValueArray>, Object>;

  explicit LuaValue(Payload payload);
  static Payload copyOf(const Payload& payload);

  Payload _payload;
};

}  // namespace gx
