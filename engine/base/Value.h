// gx::Value is the engine's tagged value: nothing, a byte, an int, a float, a double, a
// bool, a string, or a nested ValueVector, ValueMap or ValueMapIntKey. Property lists are
// read into it, configuration is held in it, sprite and animation sheets are walked as it,
// and the script host converts it to and from script values.
//
// Scalars live in the value itself; strings and containers live in a heap object that the
// value owns, so a Value stays 16 bytes and moving one (or growing a ValueVector) never
// copies a container. Conversions between kinds never fail: what cannot be converted gives 0,
// false or the empty string.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace gx {

class Value;

using ValueVector = std::vector<Value>;
using ValueMap = std::unordered_map<std::string, Value>;
using ValueMapIntKey = std::unordered_map<int, Value>;

// Shared empty containers for functions that must return a reference they do not have.
extern const ValueVector ValueVectorNull;
extern const ValueMap ValueMapNull;
extern const ValueMapIntKey ValueMapIntKeyNull;

class Value {
 public:
  // The kinds, in this order and with these numbers.
  enum class Type {
    NONE = 0,
    BYTE,
    INTEGER,
    FLOAT,
    DOUBLE,
    BOOLEAN,
    STRING,
    VECTOR,
    MAP,
    INT_KEY_MAP,
  };

  // A shared NONE value.
  static const Value Null;

  Value();
  explicit Value(unsigned char v);
  explicit Value(int v);
  explicit Value(float v);
  explicit Value(double v);
  explicit Value(bool v);
  // Null text gives the empty string.
  explicit Value(const char* v);
  explicit Value(const std::string& v);
  explicit Value(const ValueVector& v);
  explicit Value(ValueVector&& v);
  explicit Value(const ValueMap& v);
  explicit Value(ValueMap&& v);
  explicit Value(const ValueMapIntKey& v);
  explicit Value(ValueMapIntKey&& v);

  Value(const Value& other);
  Value(Value&& other) noexcept;
  ~Value();

  // Deep copy. A target that already holds the source's container kind keeps its container
  // object and only its contents are replaced.
  Value& operator=(const Value& other);
  // Takes the source's payload; the source becomes NONE.
  Value& operator=(Value&& other) noexcept;

  Value& operator=(unsigned char v);
  Value& operator=(int v);
  Value& operator=(float v);
  Value& operator=(double v);
  Value& operator=(bool v);
  Value& operator=(const char* v);
  Value& operator=(const std::string& v);
  Value& operator=(const ValueVector& v);
  Value& operator=(ValueVector&& v);
  Value& operator=(const ValueMap& v);
  Value& operator=(ValueMap&& v);
  Value& operator=(const ValueMapIntKey& v);
  Value& operator=(ValueMapIntKey&& v);

  // Deep equality: same kind and equal payloads (not part of the conversions below: an
  // INTEGER 1 and a DOUBLE 1.0 differ).
  bool operator==(const Value& other) const;
  bool operator!=(const Value& other) const { return !(*this == other); }

  // ---- conversions ----
  unsigned char asByte() const;
  int asInt() const;
  float asFloat() const;
  double asDouble() const;
  bool asBool() const;
  std::string asString() const;

  // The held container. On a value of another kind the const forms return the shared empty
  // container and the non-const forms turn the value into an empty container of that kind
  // first, so a caller can always fill what it gets.
  ValueVector& asValueVector();
  const ValueVector& asValueVector() const;
  ValueMap& asValueMap();
  const ValueMap& asValueMap() const;
  ValueMapIntKey& asIntKeyMap();
  const ValueMapIntKey& asIntKeyMap() const;

  bool isNull() const { return getType() == Type::NONE; }
  // The alternatives of the payload are in the order of the kinds.
  Type getType() const { return static_cast<Type>(_payload.index()); }

  // "\n" followed by an indented dump of the value.
  std::string getDescription() const;

  // Frees the owned string or container and becomes NONE.
  void clear();
  // Becomes an empty value of the kind (nothing when already of it).
  void reset(Type type);

 private:
  // One alternative per kind, in the order of Type: scalars in place, strings and containers
  // owned through a pointer.
  using Payload =
      std::variant<std::monostate, unsigned char, int, float, double, bool, std::unique_ptr<std::string>,
                   std::unique_ptr<ValueVector>, std::unique_ptr<ValueMap>, std::unique_ptr<ValueMapIntKey>>;

  static Payload copyOf(const Payload& payload);
  static Payload emptyOf(Type type);
  // The owned string or container; only for a value of that kind.
  template <class T>
  T& owned() {
    return **std::get_if<std::unique_ptr<T>>(&_payload);
  }
  template <class T>
  const T& owned() const {
    return **std::get_if<std::unique_ptr<T>>(&_payload);
  }
  template <class T>
  T scalar() const {
    return *std::get_if<T>(&_payload);
  }
  template <class T>
  void setScalar(T v);
  // Takes a new payload; the old one goes only after the new one is in place (the new one
  // may have come from inside it).
  void adopt(Payload payload);

  Payload _payload;
};

}  // namespace gx
