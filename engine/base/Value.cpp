#include "base/Value.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "base/StringUtils.h"
#include "base/Utils.h"

namespace gx {

const ValueVector ValueVectorNull;
const ValueMap ValueMapNull;
const ValueMapIntKey ValueMapIntKeyNull;
const Value Value::Null;

namespace {

// Truncation toward zero that saturates at the 32-bit limits (and gives 0 for NaN) instead
// of leaving out-of-range conversions undefined.
int truncateToInt(double number) {
  if (std::isnan(number)) return 0;
  if (number >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (number <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(number);
}

// The leading decimal integer of the text, as atoi reads it.
int textToInt(const std::string& text) {
  return std::atoi(text.c_str());
}

bool isHeapKind(Value::Type type) {
  return type == Value::Type::STRING || type == Value::Type::VECTOR || type == Value::Type::MAP ||
         type == Value::Type::INT_KEY_MAP;
}

// Replaces a container's contents with a copy of another's. The copy is made before the
// target changes, so the source may even live inside the target.
template <class Container>
void replaceContents(Container& target, const Container& source) {
  if (&target == &source) return;
  Container copy(source);
  target = std::move(copy);
}

template <class Key>
void replaceContents(std::unordered_map<Key, Value>& target, const std::unordered_map<Key, Value>& source) {
  if (&target == &source) return;
  std::unordered_map<Key, Value> copy(source);
  float maxLoadFactor = source.max_load_factor();
  target = std::move(copy);
  target.max_load_factor(maxLoadFactor);
}

template <class Map>
Map* newMapLike(const Map& source) {
  auto* map = new Map(source);
  map->max_load_factor(source.max_load_factor());
  return map;
}

std::string tabs(int depth) {
  return std::string(static_cast<size_t>(depth), '\t');
}

void dump(const Value& value, int depth, std::string& out);

template <class Map>
void dumpMap(const Map& map, int depth, std::string& out) {
  if (depth > 0) out += "\n";
  out += tabs(depth) + "{\n";
  for (const auto& entry : map) {
    out += tabs(depth + 1);
    if constexpr (std::is_same_v<typename Map::key_type, int>) {
      out += std::to_string(entry.first);
    } else {
      out += entry.first;
    }
    out += ": ";
    dump(entry.second, depth + 1, out);
  }
  out += tabs(depth) + "}\n";
}

void dump(const Value& value, int depth, std::string& out) {
  switch (value.getType()) {
    case Value::Type::VECTOR: {
      if (depth > 0) out += "\n";
      out += tabs(depth) + "[\n";
      const ValueVector& vector = value.asValueVector();
      for (size_t i = 0; i < vector.size(); ++i) {
        out += tabs(depth + 1) + std::to_string(i) + ": ";
        dump(vector[i], depth + 1, out);
      }
      out += tabs(depth) + "]\n";
      break;
    }
    case Value::Type::MAP:
      dumpMap(value.asValueMap(), depth, out);
      break;
    case Value::Type::INT_KEY_MAP:
      dumpMap(value.asIntKeyMap(), depth, out);
      break;
    default:
      out += value.asString() + "\n";
      break;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------

Value::Value() : _type(Type::NONE) {
  _field.bits = 0;
}

Value::Value(unsigned char v) : Value() {
  *this = v;
}
Value::Value(int v) : Value() {
  *this = v;
}
Value::Value(float v) : Value() {
  *this = v;
}
Value::Value(double v) : Value() {
  *this = v;
}
Value::Value(bool v) : Value() {
  *this = v;
}

Value::Value(const char* v) : Value() {
  _field.strVal = new std::string(v != nullptr ? v : "");
  _type = Type::STRING;
}

Value::Value(const std::string& v) : Value() {
  _field.strVal = new std::string(v);
  _type = Type::STRING;
}

Value::Value(const ValueVector& v) : Value() {
  _field.vectorVal = new ValueVector(v);
  _type = Type::VECTOR;
}

Value::Value(ValueVector&& v) : Value() {
  _field.vectorVal = new ValueVector(std::move(v));
  v.clear();
  _type = Type::VECTOR;
}

Value::Value(const ValueMap& v) : Value() {
  _field.mapVal = newMapLike(v);
  _type = Type::MAP;
}

Value::Value(ValueMap&& v) : Value() {
  _field.mapVal = new ValueMap(std::move(v));
  v.clear();
  _type = Type::MAP;
}

Value::Value(const ValueMapIntKey& v) : Value() {
  _field.intKeyMapVal = newMapLike(v);
  _type = Type::INT_KEY_MAP;
}

Value::Value(ValueMapIntKey&& v) : Value() {
  _field.intKeyMapVal = new ValueMapIntKey(std::move(v));
  v.clear();
  _type = Type::INT_KEY_MAP;
}

Value::Value(const Value& other) : Value() {
  *this = other;
}

Value::Value(Value&& other) noexcept : Value() {
  *this = std::move(other);
}

Value::~Value() {
  clear();
}

// ---------------------------------------------------------------------------
// Assignment
// ---------------------------------------------------------------------------

Value& Value::operator=(const Value& other) {
  if (this == &other) return *this;

  if (_type == other._type && isHeapKind(_type)) {
    // Same container kind: keep the container object, replace its contents.
    switch (_type) {
      case Type::STRING:
        *_field.strVal = *other._field.strVal;
        break;
      case Type::VECTOR:
        replaceContents(*_field.vectorVal, *other._field.vectorVal);
        break;
      case Type::MAP:
        replaceContents(*_field.mapVal, *other._field.mapVal);
        break;
      case Type::INT_KEY_MAP:
        replaceContents(*_field.intKeyMapVal, *other._field.intKeyMapVal);
        break;
      default:
        break;
    }
    return *this;
  }

  // Build the copy before letting go of the old payload: the source may live inside it.
  Field copy = other._field;
  switch (other._type) {
    case Type::STRING:
      copy.strVal = new std::string(*other._field.strVal);
      break;
    case Type::VECTOR:
      copy.vectorVal = new ValueVector(*other._field.vectorVal);
      break;
    case Type::MAP:
      copy.mapVal = newMapLike(*other._field.mapVal);
      break;
    case Type::INT_KEY_MAP:
      copy.intKeyMapVal = newMapLike(*other._field.intKeyMapVal);
      break;
    default:
      break;
  }
  adopt(other._type, copy);
  return *this;
}

Value& Value::operator=(Value&& other) noexcept {
  if (this == &other) return *this;
  // Take the payload first: the source may live inside the payload released below.
  Field taken = other._field;
  Type takenType = other._type;
  other._field.bits = 0;
  other._type = Type::NONE;
  adopt(takenType, taken);
  return *this;
}

Value& Value::operator=(unsigned char v) {
  setScalarType(Type::BYTE);
  _field.byteVal = v;
  return *this;
}

Value& Value::operator=(int v) {
  setScalarType(Type::INTEGER);
  _field.intVal = v;
  return *this;
}

Value& Value::operator=(float v) {
  setScalarType(Type::FLOAT);
  _field.floatVal = v;
  return *this;
}

Value& Value::operator=(double v) {
  setScalarType(Type::DOUBLE);
  _field.doubleVal = v;
  return *this;
}

Value& Value::operator=(bool v) {
  setScalarType(Type::BOOLEAN);
  _field.boolVal = v;
  return *this;
}

Value& Value::operator=(const char* v) {
  return *this = std::string(v != nullptr ? v : "");
}

Value& Value::operator=(const std::string& v) {
  if (_type == Type::STRING) {
    *_field.strVal = v;
  } else {
    Field field;
    field.strVal = new std::string(v);
    adopt(Type::STRING, field);
  }
  return *this;
}

Value& Value::operator=(const ValueVector& v) {
  if (_type == Type::VECTOR) {
    replaceContents(*_field.vectorVal, v);
  } else {
    Field field;
    field.vectorVal = new ValueVector(v);
    adopt(Type::VECTOR, field);
  }
  return *this;
}

Value& Value::operator=(ValueVector&& v) {
  if (_type == Type::VECTOR && &v == _field.vectorVal) return *this;
  ValueVector taken(std::move(v));
  v.clear();
  reset(Type::VECTOR);
  *_field.vectorVal = std::move(taken);
  return *this;
}

Value& Value::operator=(const ValueMap& v) {
  if (_type == Type::MAP) {
    replaceContents(*_field.mapVal, v);
  } else {
    Field field;
    field.mapVal = newMapLike(v);
    adopt(Type::MAP, field);
  }
  return *this;
}

Value& Value::operator=(ValueMap&& v) {
  if (_type == Type::MAP && &v == _field.mapVal) return *this;
  ValueMap taken(std::move(v));
  v.clear();
  reset(Type::MAP);
  *_field.mapVal = std::move(taken);
  return *this;
}

Value& Value::operator=(const ValueMapIntKey& v) {
  if (_type == Type::INT_KEY_MAP) {
    replaceContents(*_field.intKeyMapVal, v);
  } else {
    Field field;
    field.intKeyMapVal = newMapLike(v);
    adopt(Type::INT_KEY_MAP, field);
  }
  return *this;
}

Value& Value::operator=(ValueMapIntKey&& v) {
  if (_type == Type::INT_KEY_MAP && &v == _field.intKeyMapVal) return *this;
  ValueMapIntKey taken(std::move(v));
  v.clear();
  reset(Type::INT_KEY_MAP);
  *_field.intKeyMapVal = std::move(taken);
  return *this;
}

bool Value::operator==(const Value& other) const {
  if (this == &other) return true;
  if (_type != other._type) return false;
  switch (_type) {
    case Type::NONE:
      return true;
    case Type::BYTE:
      return _field.byteVal == other._field.byteVal;
    case Type::INTEGER:
      return _field.intVal == other._field.intVal;
    case Type::FLOAT:
      return _field.floatVal == other._field.floatVal;
    case Type::DOUBLE:
      return _field.doubleVal == other._field.doubleVal;
    case Type::BOOLEAN:
      return _field.boolVal == other._field.boolVal;
    case Type::STRING:
      return *_field.strVal == *other._field.strVal;
    case Type::VECTOR:
      return *_field.vectorVal == *other._field.vectorVal;
    case Type::MAP:
      return *_field.mapVal == *other._field.mapVal;
    case Type::INT_KEY_MAP:
      return *_field.intKeyMapVal == *other._field.intKeyMapVal;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Conversions
// ---------------------------------------------------------------------------

unsigned char Value::asByte() const {
  switch (_type) {
    case Type::BYTE:
      return _field.byteVal;
    case Type::INTEGER:
      return static_cast<unsigned char>(_field.intVal);
    case Type::FLOAT:
      return static_cast<unsigned char>(truncateToInt(_field.floatVal));
    case Type::DOUBLE:
      return static_cast<unsigned char>(truncateToInt(_field.doubleVal));
    case Type::BOOLEAN:
      return _field.boolVal ? 1 : 0;
    case Type::STRING:
      return static_cast<unsigned char>(textToInt(*_field.strVal));
    default:
      return 0;
  }
}

int Value::asInt() const {
  switch (_type) {
    case Type::BYTE:
      return _field.byteVal;
    case Type::INTEGER:
      return _field.intVal;
    case Type::FLOAT:
      return truncateToInt(_field.floatVal);
    case Type::DOUBLE:
      return truncateToInt(_field.doubleVal);
    case Type::BOOLEAN:
      return _field.boolVal ? 1 : 0;
    case Type::STRING:
      return textToInt(*_field.strVal);
    default:
      return 0;
  }
}

float Value::asFloat() const {
  switch (_type) {
    case Type::BYTE:
      return static_cast<float>(_field.byteVal);
    case Type::INTEGER:
      return static_cast<float>(_field.intVal);
    case Type::FLOAT:
      return _field.floatVal;
    case Type::DOUBLE:
      return static_cast<float>(_field.doubleVal);
    case Type::BOOLEAN:
      return _field.boolVal ? 1.0f : 0.0f;
    case Type::STRING:
      return static_cast<float>(utils::atof(_field.strVal->c_str()));
    default:
      return 0.0f;
  }
}

double Value::asDouble() const {
  switch (_type) {
    case Type::BYTE:
      return static_cast<double>(_field.byteVal);
    case Type::INTEGER:
      return static_cast<double>(_field.intVal);
    case Type::FLOAT:
      return static_cast<double>(_field.floatVal);
    case Type::DOUBLE:
      return _field.doubleVal;
    case Type::BOOLEAN:
      return _field.boolVal ? 1.0 : 0.0;
    case Type::STRING:
      return utils::atof(_field.strVal->c_str());
    default:
      return 0.0;
  }
}

bool Value::asBool() const {
  switch (_type) {
    case Type::BYTE:
      return _field.byteVal != 0;
    case Type::INTEGER:
      return _field.intVal != 0;
    case Type::FLOAT:
      return _field.floatVal != 0.0f;
    case Type::DOUBLE:
      return _field.doubleVal != 0.0;
    case Type::BOOLEAN:
      return _field.boolVal;
    case Type::STRING:
      return *_field.strVal != "0" && *_field.strVal != "false";
    default:
      return false;
  }
}

std::string Value::asString() const {
  switch (_type) {
    case Type::BYTE:
      return std::string(1, static_cast<char>(_field.byteVal));
    case Type::INTEGER:
      return std::to_string(_field.intVal);
    case Type::FLOAT:
      return StringUtils::format("%.7f", static_cast<double>(_field.floatVal));
    case Type::DOUBLE:
      return StringUtils::format("%.16f", _field.doubleVal);
    case Type::BOOLEAN:
      return _field.boolVal ? "true" : "false";
    case Type::STRING:
      return *_field.strVal;
    default:
      return std::string();
  }
}

ValueVector& Value::asValueVector() {
  reset(Type::VECTOR);
  return *_field.vectorVal;
}

const ValueVector& Value::asValueVector() const {
  return _type == Type::VECTOR ? *_field.vectorVal : ValueVectorNull;
}

ValueMap& Value::asValueMap() {
  reset(Type::MAP);
  return *_field.mapVal;
}

const ValueMap& Value::asValueMap() const {
  return _type == Type::MAP ? *_field.mapVal : ValueMapNull;
}

ValueMapIntKey& Value::asIntKeyMap() {
  reset(Type::INT_KEY_MAP);
  return *_field.intKeyMapVal;
}

const ValueMapIntKey& Value::asIntKeyMap() const {
  return _type == Type::INT_KEY_MAP ? *_field.intKeyMapVal : ValueMapIntKeyNull;
}

std::string Value::getDescription() const {
  std::string out = "\n";
  dump(*this, 0, out);
  return out;
}

// ---------------------------------------------------------------------------
// Payload management
// ---------------------------------------------------------------------------

void Value::clear() {
  switch (_type) {
    case Type::STRING:
      delete _field.strVal;
      break;
    case Type::VECTOR:
      delete _field.vectorVal;
      break;
    case Type::MAP:
      delete _field.mapVal;
      break;
    case Type::INT_KEY_MAP:
      delete _field.intKeyMapVal;
      break;
    default:
      break;
  }
  _field.bits = 0;
  _type = Type::NONE;
}

void Value::reset(Type type) {
  if (_type == type) return;
  Field field;
  field.bits = 0;
  switch (type) {
    case Type::STRING:
      field.strVal = new std::string();
      break;
    case Type::VECTOR:
      field.vectorVal = new ValueVector();
      break;
    case Type::MAP:
      field.mapVal = new ValueMap();
      field.mapVal->max_load_factor(1.0f);
      break;
    case Type::INT_KEY_MAP:
      field.intKeyMapVal = new ValueMapIntKey();
      break;
    default:
      break;
  }
  adopt(type, field);
}

void Value::setScalarType(Type type) {
  if (_type == type) return;
  clear();
  _type = type;
}

void Value::adopt(Type type, Field field) {
  // The old payload goes only after the new one is safe in hand (it may have come from it).
  Value old;
  old._field = _field;
  old._type = _type;
  _field = field;
  _type = type;
}

}  // namespace gx
