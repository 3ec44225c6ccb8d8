#include "scripting/lua/LuaValue.h"

#include "base/Ref.h"

namespace gx {

LuaValue LuaValue::intValue(int intValue) {
  LuaValue value;
  value._type = LuaValueTypeInt;
  value._field.intValue = intValue;
  return value;
}

LuaValue LuaValue::floatValue(float floatValue) {
  LuaValue value;
  value._type = LuaValueTypeFloat;
  value._field.floatValue = floatValue;
  return value;
}

LuaValue LuaValue::booleanValue(bool booleanValue) {
  LuaValue value;
  value._type = LuaValueTypeBoolean;
  value._field.booleanValue = booleanValue;
  return value;
}

LuaValue LuaValue::stringValue(const char* stringValue) {
  return LuaValue::stringValue(std::string(stringValue != nullptr ? stringValue : ""));
}

LuaValue LuaValue::stringValue(const std::string& stringValue) {
  LuaValue value;
  value._type = LuaValueTypeString;
  value._field.stringValue = new std::string(stringValue);
  return value;
}

LuaValue LuaValue::dictValue(const LuaValueDict& dictValue) {
  LuaValue value;
  value._type = LuaValueTypeDict;
  value._field.dictValue = new LuaValueDict(dictValue);
  return value;
}

LuaValue LuaValue::arrayValue(const LuaValueArray& arrayValue) {
  LuaValue value;
  value._type = LuaValueTypeArray;
  value._field.arrayValue = new LuaValueArray(arrayValue);
  return value;
}

LuaValue LuaValue::ccobjectValue(Ref* object, const char* objectTypename) {
  LuaValue value;
  value._type = LuaValueTypeObject;
  value._field.ccobjectValue = object;
  if (object != nullptr) object->retain();
  value._ccobjectType = new std::string(objectTypename != nullptr ? objectTypename : "");
  return value;
}

LuaValue::LuaValue() {
  _field.intValue = 0;
}

LuaValue::LuaValue(const LuaValue& rhs) {
  copy(rhs);
}

LuaValue& LuaValue::operator=(const LuaValue& rhs) {
  if (this != &rhs) {
    // Copy first: rhs may live inside this value's own dictionary or array.
    LuaValue copied(rhs);
    clear();
    _field = copied._field;
    _type = copied._type;
    _ccobjectType = copied._ccobjectType;
    copied._type = LuaValueTypeInt;
    copied._ccobjectType = nullptr;
  }
  return *this;
}

LuaValue::~LuaValue() {
  clear();
}

void LuaValue::copy(const LuaValue& rhs) {
  _field = rhs._field;
  _type = rhs._type;
  _ccobjectType = nullptr;
  switch (_type) {
    case LuaValueTypeString:
      _field.stringValue = new std::string(*rhs._field.stringValue);
      break;
    case LuaValueTypeDict:
      _field.dictValue = new LuaValueDict(*rhs._field.dictValue);
      break;
    case LuaValueTypeArray:
      _field.arrayValue = new LuaValueArray(*rhs._field.arrayValue);
      break;
    case LuaValueTypeObject:
      if (_field.ccobjectValue != nullptr) _field.ccobjectValue->retain();
      _ccobjectType = new std::string(*rhs._ccobjectType);
      break;
    default:
      break;
  }
}

void LuaValue::clear() {
  switch (_type) {
    case LuaValueTypeString:
      delete _field.stringValue;
      break;
    case LuaValueTypeDict:
      delete _field.dictValue;
      break;
    case LuaValueTypeArray:
      delete _field.arrayValue;
      break;
    case LuaValueTypeObject:
      if (_field.ccobjectValue != nullptr) _field.ccobjectValue->release();
      delete _ccobjectType;
      _ccobjectType = nullptr;
      break;
    default:
      break;
  }
  _type = LuaValueTypeInt;
  _field.intValue = 0;
}

}  // namespace gx
