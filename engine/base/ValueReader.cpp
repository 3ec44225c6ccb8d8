/*
 * Looks up keys in a borrowed ValueMap and checks the stored kind before converting, because
 * Value's own conversions would silently turn a mismatch into zero, false or empty text. Typed
 * reads reach the map through find, directly or by way of vector. A failed read still returns a
 * usable default and leaves its message in one shared string, so results count only once ok() has
 * been tested.
 */
#include "base/ValueReader.h"

#include <cmath>

namespace gx {

const Value* ValueReader::find(const char* key, bool required) {
  auto found = _map.find(key);
  if (found != _map.end()) return &found->second;
  if (required) fail(key, "is missing");
  return nullptr;
}

void ValueReader::fail(const char* key, const char* problem) {
  // A non-empty message blocks later ones: after "a" is missing, a wrong kind under "b" leaves the
  // text unchanged.
  if (_error.empty()) _error = std::string("key \"") + key + "\" " + problem;
}

float ValueReader::number(const char* key, bool required) {
  const Value* value = find(key, required);
  if (value == nullptr) return 0.0f;
  switch (value->getType()) {
    case Value::Type::BYTE:
    case Value::Type::INTEGER:
    case Value::Type::FLOAT:
    case Value::Type::DOUBLE: {
      const double number = value->asDouble();
      // Tested as a double, before narrowing: 1e39 is finite there but beyond float's range of
      // about 3.4e38, so it is refused.
      if (std::isfinite(number) && std::fabs(number) <= 3.0e38) return static_cast<float>(number);
      fail(key, "is not a finite number");
      return 0.0f;
    }
    default:
      fail(key, "is not a number");
      return 0.0f;
  }
}

int ValueReader::integer(const char* key, bool required) {
  const Value* value = find(key, required);
  if (value == nullptr) return 0;
  if (value->getType() != Value::Type::INTEGER && value->getType() != Value::Type::BYTE) {
    fail(key, "is not an integer");
    return 0;
  }
  return value->asInt();
}

std::string ValueReader::text(const char* key, bool required) {
  const Value* value = find(key, required);
  if (value == nullptr) return std::string();
  if (value->getType() != Value::Type::STRING) {
    fail(key, "is not a string");
    return std::string();
  }
  return value->asString();
}

bool ValueReader::flag(const char* key, bool required) {
  const Value* value = find(key, required);
  if (value == nullptr) return false;
  // BYTE is refused here, although integer() accepts it.
  if (value->getType() != Value::Type::BOOLEAN && value->getType() != Value::Type::INTEGER) {
    fail(key, "is not a boolean");
    return false;
  }
  return value->asBool();
}

std::vector<std::string> ValueReader::strings(const char* key, bool required) {
  const ValueVector* items = vector(key, required);
  // vector() has already recorded any problem.
  if (items == nullptr) return {};
  std::vector<std::string> result;
  result.reserve(items->size());
  for (const Value& item : *items) {
    if (item.getType() != Value::Type::STRING) {
      fail(key, "holds something that is not a string");
      // One bad item discards those already collected; only the error tells this from an empty
      // array.
      return {};
    }
    result.push_back(item.asString());
  }
  return result;
}

const ValueMap* ValueReader::map(const char* key, bool required) {
  const Value* value = find(key, required);
  if (value == nullptr) return nullptr;
  if (value->getType() != Value::Type::MAP) {
    fail(key, "is not a dictionary");
    return nullptr;
  }
  // Points into the caller's map, so it is valid only while that entry exists.
  return &value->asValueMap();
}

const ValueVector* ValueReader::vector(const char* key, bool required) {
  const Value* value = find(key, required);
  if (value == nullptr) return nullptr;
  if (value->getType() != Value::Type::VECTOR) {
    fail(key, "is not an array");
    return nullptr;
  }
  return &value->asValueVector();
}

}  // namespace gx
