/*
 * Holds one dynamically typed value: scalars sit directly in a variant, while a string, vector or
 * map is owned there through a unique_ptr, so values nest into trees. Construction, assignment and
 * clearing replace or edit that single payload, and a change of kind is built in full before adopt
 * swaps it in. The conversions switch on the current kind and leave the value untouched, but the
 * non-const container accessors first turn the value into the requested kind. Assignments copy or
 * take their source before anything old is released, since the source may be nested inside the
 * target.
 */
#include "base/Value.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "base/StringUtils.h"
#include "base/Utils.h"
#include "math/NumberCasts.h"

namespace gx {

// The const container accessors return references to these when the value holds another kind, so
// callers get an empty container rather than a null.
const ValueVector ValueVectorNull;
const ValueMap ValueMapNull;
const ValueMapIntKey ValueMapIntKeyNull;
const Value Value::Null;

namespace {

// The leading decimal integer of the text, read as atoi reads it (spaces, a sign, digits;
// 0 when there are none) but saturating at the int limits where atoi's result is undefined.
int textToInt(const std::string& text) {
  const long long number = std::strtoll(text.c_str(), nullptr, 10);  // saturates at its own limits
  // "12abc" gives 12, and "3000000000" parses as a long long and then clamps to 2147483647.
  return static_cast<int>(std::clamp<long long>(number, INT_MIN, INT_MAX));
}

// A double as a float, infinite beyond the float range rather than undefined.
float narrowValueToFloat(double number) {
  // Both comparisons are false for NaN, which therefore reaches the cast and stays NaN; 1e39
  // becomes infinity.
  if (number > static_cast<double>(FLT_MAX)) return HUGE_VALF;
  if (number < -static_cast<double>(FLT_MAX)) return -HUGE_VALF;
  return static_cast<float>(number);
}

// The kinds held through a unique_ptr. Copy assignment asks this to decide whether the existing
// object can be kept and only its contents replaced.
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
  // The target object keeps its address, so references to the container itself survive; references
  // to its old elements do not.
  target = std::move(copy);
}

// Partial ordering prefers this overload for the hash maps, so that their load factor limit is
// carried over as well.
template <class Key>
void replaceContents(std::unordered_map<Key, Value>& target, const std::unordered_map<Key, Value>& source) {
  if (&target == &source) return;
  std::unordered_map<Key, Value> copy(source);
  // Read before the move below, which destroys the target's old entries and with them a source
  // nested in one of them.
  float maxLoadFactor = source.max_load_factor();
  target = std::move(copy);
  target.max_load_factor(maxLoadFactor);
}

// Copies a map onto the heap with the source's load factor limit. The copying constructors, the
// assignments that change kind and copyOf use it for both map types.
template <class Map>
std::unique_ptr<Map> newMapLike(const Map& source) {
  auto map = std::make_unique<Map>(source);
  map->max_load_factor(source.max_load_factor());
  return map;
}

// Tells the payload visitors at compile time whether an alternative is a unique_ptr to follow or a
// plain value to use as it is.
template <class T>
constexpr bool isOwned = false;
template <class T>
constexpr bool isOwned<std::unique_ptr<T>> = true;

// The depth must not be negative, as the cast would turn it into a huge length; dumping starts at
// 0 and only adds to it.
std::string tabs(int depth) {
  return std::string(static_cast<size_t>(depth), '\t');
}

// Declared ahead because dumpMap and dump call each other for nested containers.
void dump(const Value& value, int depth, std::string& out);

template <class Map>
void dumpMap(const Map& map, int depth, std::string& out) {
  // A nested container follows its "key: " on the same line, so a break is needed to put the brace
  // on a line of its own. Entries come in the hash map's iteration order, which is unspecified.
  if (depth > 0) out += "\n";
  out += tabs(depth) + "{\n";
  for (const auto& entry : map) {
    out += tabs(depth + 1);
    // An int key has to be spelled out: appending it directly would add one character with that
    // code.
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
    // Scalars and strings end the recursion here. A map holding 5 under "a" dumps at depth 0 as
    // "{", then a tab and "a: 5", then "}"; an empty value adds just a line break.
    default:
      out += value.asString() + "\n";
      break;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------

Value::Value() = default;

// Naming the alternative stores exactly the argument's type, with no choice among the arithmetic
// alternatives left to conversion rules.
Value::Value(unsigned char v) : _payload(std::in_place_type<unsigned char>, v) {}
Value::Value(int v) : _payload(std::in_place_type<int>, v) {}
Value::Value(float v) : _payload(std::in_place_type<float>, v) {}
Value::Value(double v) : _payload(std::in_place_type<double>, v) {}
Value::Value(bool v) : _payload(std::in_place_type<bool>, v) {}

// A null pointer yields an empty string value, not an empty Value.
Value::Value(const char* v) : _payload(std::make_unique<std::string>(v != nullptr ? v : "")) {}

Value::Value(const std::string& v) : _payload(std::make_unique<std::string>(v)) {}

Value::Value(const ValueVector& v) : _payload(std::make_unique<ValueVector>(v)) {}

Value::Value(ValueVector&& v) : _payload(std::make_unique<ValueVector>(std::move(v))) {
  // A moved-from container is valid but its contents are unspecified; clearing it guarantees the
  // caller an empty one.
  v.clear();
}

Value::Value(const ValueMap& v) : _payload(newMapLike(v)) {}

Value::Value(ValueMap&& v) : _payload(std::make_unique<ValueMap>(std::move(v))) {
  v.clear();
}

Value::Value(const ValueMapIntKey& v) : _payload(newMapLike(v)) {}

Value::Value(ValueMapIntKey&& v) : _payload(std::make_unique<ValueMapIntKey>(std::move(v))) {
  v.clear();
}

// Begins as a default value and leaves the copying to assignment, so both follow the same
// deep-copy rules.
Value::Value(const Value& other) : Value() {
  *this = other;
}

// Being noexcept lets a std::vector of values move its elements when it grows instead of
// deep-copying them.
Value::Value(Value&& other) noexcept : Value() {
  *this = std::move(other);
}

Value::~Value() = default;

// ---------------------------------------------------------------------------
// Assignment
// ---------------------------------------------------------------------------

Value& Value::operator=(const Value& other) {
  if (this == &other) return *this;

  // Keeping the object means a reference obtained earlier from a non-const accessor still refers
  // to this value's container afterwards. Scalars and changes of kind go through copyOf instead.
  if (getType() == other.getType() && isHeapKind(getType())) {
    // Same container kind: keep the container object, replace its contents.
    switch (getType()) {
      case Type::STRING:
        owned<std::string>() = other.owned<std::string>();
        break;
      case Type::VECTOR:
        replaceContents(owned<ValueVector>(), other.owned<ValueVector>());
        break;
      case Type::MAP:
        replaceContents(owned<ValueMap>(), other.owned<ValueMap>());
        break;
      case Type::INT_KEY_MAP:
        replaceContents(owned<ValueMapIntKey>(), other.owned<ValueMapIntKey>());
        break;
      default:
        break;
    }
    return *this;
  }

  // The copy is built before the old payload goes: the source may live inside it.
  adopt(copyOf(other._payload));
  return *this;
}

Value& Value::operator=(Value&& other) noexcept {
  if (this == &other) return *this;
  // Take the payload first: the source may live inside the payload released below.
  Payload taken = std::move(other._payload);
  // Moving from a variant leaves its alternative in place, possibly as a null unique_ptr, so other
  // is set to hold nothing. This must precede adopt, which may free the payload that other lives
  // in.
  other._payload.emplace<std::monostate>();
  adopt(std::move(taken));
  return *this;
}

template <class T>
void Value::setScalar(T v) {
  // A held T is overwritten in place. Any other payload is replaced, so assigning an int to a
  // value holding a vector frees the vector.
  if (T* held = std::get_if<T>(&_payload)) {
    *held = v;
  } else {
    adopt(Payload(std::in_place_type<T>, v));
  }
}

Value& Value::operator=(unsigned char v) {
  setScalar(v);
  return *this;
}

Value& Value::operator=(int v) {
  setScalar(v);
  return *this;
}

Value& Value::operator=(float v) {
  setScalar(v);
  return *this;
}

Value& Value::operator=(double v) {
  setScalar(v);
  return *this;
}

Value& Value::operator=(bool v) {
  setScalar(v);
  return *this;
}

Value& Value::operator=(const char* v) {
  // The text is copied into a temporary first, so v may point into the string this value already
  // holds.
  return *this = std::string(v != nullptr ? v : "");
}

Value& Value::operator=(const std::string& v) {
  if (getType() == Type::STRING) {
    owned<std::string>() = v;
  } else {
    // The new string is complete before the old payload is freed, so v may be a string nested in
    // this value's own vector or map.
    adopt(std::make_unique<std::string>(v));
  }
  return *this;
}

Value& Value::operator=(const ValueVector& v) {
  if (getType() == Type::VECTOR) {
    replaceContents(owned<ValueVector>(), v);
  } else {
    adopt(std::make_unique<ValueVector>(v));
  }
  return *this;
}

Value& Value::operator=(ValueVector&& v) {
  // The kind is tested first because owned may only be asked for the type actually held.
  if (getType() == Type::VECTOR && &v == &owned<ValueVector>()) return *this;
  // The contents are taken and v is cleared before reset, because v may sit inside the current
  // payload and be destroyed with it.
  ValueVector taken(std::move(v));
  v.clear();
  // Does nothing when a vector is already held, so that vector object stays and only its contents
  // are exchanged.
  reset(Type::VECTOR);
  owned<ValueVector>() = std::move(taken);
  return *this;
}

Value& Value::operator=(const ValueMap& v) {
  if (getType() == Type::MAP) {
    replaceContents(owned<ValueMap>(), v);
  } else {
    adopt(newMapLike(v));
  }
  return *this;
}

Value& Value::operator=(ValueMap&& v) {
  if (getType() == Type::MAP && &v == &owned<ValueMap>()) return *this;
  // As with vectors, v may be nested in the payload that the next steps release, so it is emptied
  // while it still exists.
  ValueMap taken(std::move(v));
  v.clear();
  reset(Type::MAP);
  owned<ValueMap>() = std::move(taken);
  return *this;
}

Value& Value::operator=(const ValueMapIntKey& v) {
  if (getType() == Type::INT_KEY_MAP) {
    replaceContents(owned<ValueMapIntKey>(), v);
  } else {
    adopt(newMapLike(v));
  }
  return *this;
}

Value& Value::operator=(ValueMapIntKey&& v) {
  if (getType() == Type::INT_KEY_MAP && &v == &owned<ValueMapIntKey>()) return *this;
  ValueMapIntKey taken(std::move(v));
  v.clear();
  reset(Type::INT_KEY_MAP);
  owned<ValueMapIntKey>() = std::move(taken);
  return *this;
}

bool Value::operator==(const Value& other) const {
  if (this == &other) return true;
  // Kinds must match exactly: int 1 and double 1.0 are unequal. Within a kind, floating-point
  // values compare without tolerance, and a NaN equals only the very same Value object.
  if (_payload.index() != other._payload.index()) return false;
  return std::visit(
      [&other](const auto& mine) {
        using Held = std::decay_t<decltype(mine)>;
        // Never null, since the indices were found equal above.
        const Held& theirs = *std::get_if<Held>(&other._payload);
        if constexpr (isOwned<Held>) {
          // Comparing the pointers would compare addresses; following them compares contents,
          // recursively for containers.
          return *mine == *theirs;
        } else {
          return mine == theirs;
        }
      },
      _payload);
}

// ---------------------------------------------------------------------------
// Conversions
// ---------------------------------------------------------------------------

unsigned char Value::asByte() const {
  switch (getType()) {
    case Type::BYTE:
      return scalar<unsigned char>();
    case Type::INTEGER:
      // Keeps the low eight bits: 300 gives 44 and -1 gives 255.
      return static_cast<unsigned char>(scalar<int>());
    case Type::FLOAT:
      // Goes through int because converting an out-of-range float straight to unsigned char is
      // undefined; 300.0 becomes 300 and then 44.
      return static_cast<unsigned char>(saturatingCast<int>(scalar<float>()));
    case Type::DOUBLE:
      return static_cast<unsigned char>(saturatingCast<int>(scalar<double>()));
    case Type::BOOLEAN:
      return scalar<bool>() ? 1 : 0;
    case Type::STRING:
      return static_cast<unsigned char>(textToInt(owned<std::string>()));
    default:
      return 0;
  }
}

int Value::asInt() const {
  switch (getType()) {
    case Type::BYTE:
      return scalar<unsigned char>();
    case Type::INTEGER:
      return scalar<int>();
    case Type::FLOAT:
      return saturatingCast<int>(scalar<float>());
    case Type::DOUBLE:
      return saturatingCast<int>(scalar<double>());
    case Type::BOOLEAN:
      return scalar<bool>() ? 1 : 0;
    case Type::STRING:
      // Only the leading integer counts, so "12.9" gives 12 and "abc" gives 0.
      return textToInt(owned<std::string>());
    default:
      return 0;
  }
}

float Value::asFloat() const {
  switch (getType()) {
    case Type::BYTE:
      return static_cast<float>(scalar<unsigned char>());
    case Type::INTEGER:
      return static_cast<float>(scalar<int>());
    case Type::FLOAT:
      return scalar<float>();
    case Type::DOUBLE:
      return static_cast<float>(scalar<double>());
    case Type::BOOLEAN:
      return scalar<bool>() ? 1.0f : 0.0f;
    case Type::STRING:
      // The parser uses at most seven characters after the point, so "0.123456789" is read as
      // 0.1234567.
      return narrowValueToFloat(utils::atof(owned<std::string>().c_str()));
    default:
      return 0.0f;
  }
}

double Value::asDouble() const {
  switch (getType()) {
    case Type::BYTE:
      return static_cast<double>(scalar<unsigned char>());
    case Type::INTEGER:
      return static_cast<double>(scalar<int>());
    case Type::FLOAT:
      return static_cast<double>(scalar<float>());
    case Type::DOUBLE:
      return scalar<double>();
    case Type::BOOLEAN:
      return scalar<bool>() ? 1.0 : 0.0;
    case Type::STRING:
      // The same seven-place limit applies here, so a double turned into text by asString and read
      // back can lose its later decimals.
      return utils::atof(owned<std::string>().c_str());
    default:
      return 0.0;
  }
}

bool Value::asBool() const {
  switch (getType()) {
    case Type::BYTE:
      return scalar<unsigned char>() != 0;
    case Type::INTEGER:
      return scalar<int>() != 0;
    case Type::FLOAT:
      return scalar<float>() != 0.0f;
    case Type::DOUBLE:
      return scalar<double>() != 0.0;
    case Type::BOOLEAN:
      return scalar<bool>();
    case Type::STRING:
      // Only these two exact spellings are false; "", "0.0" and "FALSE" all count as true.
      return owned<std::string>() != "0" && owned<std::string>() != "false";
    default:
      return false;
  }
}

std::string Value::asString() const {
  switch (getType()) {
    case Type::BYTE:
      // A byte becomes the single character with that code, not its decimal digits: 65 gives "A".
      return std::string(1, static_cast<char>(scalar<unsigned char>()));
    case Type::INTEGER:
      return std::to_string(scalar<int>());
    case Type::FLOAT:
      // Fixed notation with trailing zeros kept: 1.5f gives "1.5000000".
      return StringUtils::format("%.7f", static_cast<double>(scalar<float>()));
    case Type::DOUBLE:
      return StringUtils::format("%.16f", scalar<double>());
    case Type::BOOLEAN:
      return scalar<bool>() ? "true" : "false";
    case Type::STRING:
      return owned<std::string>();
    default:
      return std::string();
  }
}

ValueVector& Value::asValueVector() {
  // Asking a non-const value for a vector makes it one: a value of another kind loses its contents
  // and becomes an empty vector, while an existing vector is returned as it stands.
  reset(Type::VECTOR);
  return owned<ValueVector>();
}

const ValueVector& Value::asValueVector() const {
  // The const form never converts; a value of another kind yields the shared empty vector.
  return getType() == Type::VECTOR ? owned<ValueVector>() : ValueVectorNull;
}

ValueMap& Value::asValueMap() {
  reset(Type::MAP);
  return owned<ValueMap>();
}

const ValueMap& Value::asValueMap() const {
  return getType() == Type::MAP ? owned<ValueMap>() : ValueMapNull;
}

ValueMapIntKey& Value::asIntKeyMap() {
  // Discards a string-keyed map too, since the two map types are separate kinds and entries are
  // not carried across.
  reset(Type::INT_KEY_MAP);
  return owned<ValueMapIntKey>();
}

const ValueMapIntKey& Value::asIntKeyMap() const {
  return getType() == Type::INT_KEY_MAP ? owned<ValueMapIntKey>() : ValueMapIntKeyNull;
}

// The result starts with a line break, so the int 5 is described as a break, "5" and another
// break.
std::string Value::getDescription() const {
  std::string out = "\n";
  dump(*this, 0, out);
  return out;
}

// ---------------------------------------------------------------------------
// Payload management
// ---------------------------------------------------------------------------

Value::Payload Value::copyOf(const Payload& payload) {
  return std::visit(
      [](const auto& held) -> Payload {
        using Held = std::decay_t<decltype(held)>;
        if constexpr (std::is_same_v<Held, std::unique_ptr<ValueMap>> ||
                      std::is_same_v<Held, std::unique_ptr<ValueMapIntKey>>) {
          return newMapLike(*held);
        } else if constexpr (isOwned<Held>) {
          // Copying the container copies its elements through Value's copy constructor, so the
          // whole tree is duplicated and nothing is shared.
          return std::make_unique<typename Held::element_type>(*held);
        } else {
          return Payload(std::in_place_type<Held>, held);
        }
      },
      payload);
}

Value::Payload Value::emptyOf(Type type) {
  switch (type) {
    case Type::BYTE:
      return Payload(std::in_place_type<unsigned char>, 0);
    case Type::INTEGER:
      return Payload(std::in_place_type<int>, 0);
    case Type::FLOAT:
      return Payload(std::in_place_type<float>, 0.0f);
    case Type::DOUBLE:
      return Payload(std::in_place_type<double>, 0.0);
    case Type::BOOLEAN:
      return Payload(std::in_place_type<bool>, false);
    case Type::STRING:
      return std::make_unique<std::string>();
    case Type::VECTOR:
      return std::make_unique<ValueVector>();
    case Type::MAP: {
      auto map = std::make_unique<ValueMap>();
      map->max_load_factor(1.0f);
      return map;
    }
    case Type::INT_KEY_MAP:
      return std::make_unique<ValueMapIntKey>();
    case Type::NONE:
      break;
  }
  return Payload();
}

void Value::clear() {
  // Destroys the held payload, so references from the container accessors dangle afterwards.
  _payload.emplace<std::monostate>();
}

void Value::reset(Type type) {
  // A matching kind keeps its contents; the container accessors and move assignments rely on this,
  // so it must not empty the value.
  if (getType() == type) return;
  adopt(emptyOf(type));
}

// Takes a finished payload by value: if building it throws, the call never starts and this value
// is unchanged.
void Value::adopt(Payload payload) {
  // Swapped in: the old payload is freed on return, after the new one is safe in hand.
  _payload.swap(payload);
}

}  // namespace gx
