// A small tagged value with which engine code builds a Lua value (a number, a string, a
// nested table, an engine object) before pushing it in one call of LuaStack::pushLuaValue.
// A value owns its string, dictionary and array, and one reference on its object.
#pragma once

#include <list>
#include <map>
#include <string>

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

  LuaValue();
  LuaValue(const LuaValue& rhs);
  LuaValue& operator=(const LuaValue& rhs);
  ~LuaValue();

  LuaValueType getType() const { return _type; }
  const std::string& getObjectTypename() const { return *_ccobjectType; }
  int intValue() const { return _field.intValue; }
  float floatValue() const { return _field.floatValue; }
  bool booleanValue() const { return _field.booleanValue; }
  const std::string& stringValue() const { return *_field.stringValue; }
  const LuaValueDict& dictValue() const { return *_field.dictValue; }
  const LuaValueArray& arrayValue() const { return *_field.arrayValue; }
  Ref* ccobjectValue() const { return _field.ccobjectValue; }

 private:
  void copy(const LuaValue& rhs);
  void clear();

  // The content, by kind; the pointers are owned (the object by one reference).
  union {
    int intValue;
    float floatValue;
    bool booleanValue;
    std::string* stringValue;
    LuaValueDict* dictValue;
    LuaValueArray* arrayValue;
    Ref* ccobjectValue;
  } _field;
  LuaValueType _type = LuaValueTypeInt;
  // The Lua class name of an object value, owned; null for every other kind.
  std::string* _ccobjectType = nullptr;
};

}  // namespace gx
