/*
 * Holds one value passed between the engine and Lua: an integer, float, boolean, string,
 * dictionary, array or engine object, kept as one alternative of a variant. The static makers
 * choose the alternative, and each getter answers only for its own, giving an empty or zero result
 * for the rest. Dictionaries and arrays sit behind owning pointers, so copying a value copies its
 * whole tree, while moving it hands the pointer over.
 */
#include "scripting/lua/LuaValue.h"

#include <type_traits>
#include <utility>

#include "base/Ref.h"

namespace gx {

LuaValue::LuaValue() : _payload(0) {}

LuaValue::LuaValue(Payload payload) : _payload(std::move(payload)) {}

LuaValue::LuaValue(const LuaValue& rhs) : _payload(copyOf(rhs._payload)) {}

LuaValue& LuaValue::operator=(const LuaValue& rhs) {
  // Copy first: rhs may live inside this value's own dictionary or array.
  if (this != &rhs) _payload = copyOf(rhs._payload);
  return *this;
}

// A moved-from value is the integer 0, as a new one is.
LuaValue::LuaValue(LuaValue&& rhs) noexcept : _payload(std::exchange(rhs._payload, Payload(0))) {}

LuaValue& LuaValue::operator=(LuaValue&& rhs) noexcept {
  // Taken out first, for the same reason as the copy.
  if (this != &rhs) _payload = std::exchange(rhs._payload, Payload(0));
  return *this;
}

LuaValue::~LuaValue() = default;

// Recursive through the containers: copying a dictionary or array copies its elements, whose copy
// constructor comes back here for each one.
LuaValue::Payload LuaValue::copyOf(const Payload& payload) {
  return std::visit(
      [](const auto& held) -> Payload {
        using Held = std::decay_t<decltype(held)>;
        // The branch must be chosen at compile time: a unique_ptr cannot be copied, so the plain
        // return below would not compile for it.
        if constexpr (std::is_same_v<Held, std::unique_ptr<LuaValueDict>> ||
                      std::is_same_v<Held, std::unique_ptr<LuaValueArray>>) {
          return std::make_unique<typename Held::element_type>(*held);
        } else {
          return held;
        }
      },
      payload);
}

LuaValue LuaValue::intValue(int intValue) {
  // Naming the alternative keeps int, float and bool from being converted into one another.
  return LuaValue(Payload(std::in_place_type<int>, intValue));
}

LuaValue LuaValue::floatValue(float floatValue) {
  return LuaValue(Payload(std::in_place_type<float>, floatValue));
}

LuaValue LuaValue::booleanValue(bool booleanValue) {
  return LuaValue(Payload(std::in_place_type<bool>, booleanValue));
}

LuaValue LuaValue::stringValue(const char* stringValue) {
  // Null becomes the empty string. The text ends at its first zero byte; bytes that contain zeros
  // need the std::string overload.
  return LuaValue::stringValue(std::string(stringValue != nullptr ? stringValue : ""));
}

LuaValue LuaValue::stringValue(const std::string& stringValue) {
  return LuaValue(Payload(std::in_place_type<std::string>, stringValue));
}

LuaValue LuaValue::dictValue(const LuaValueDict& dictValue) {
  return LuaValue(Payload(std::make_unique<LuaValueDict>(dictValue)));
}

LuaValue LuaValue::arrayValue(const LuaValueArray& arrayValue) {
  return LuaValue(Payload(std::make_unique<LuaValueArray>(arrayValue)));
}

LuaValue LuaValue::ccobjectValue(Ref* object, const char* objectTypename) {
  return LuaValue(Payload(Object{object, objectTypename != nullptr ? objectTypename : ""}));
}

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------

namespace {

const std::string kNoString;

}  // namespace

// Nothing is converted: a value made from the float 2.5 or from true answers 0 here, not 2 or 1.
int LuaValue::intValue() const {
  const int* held = std::get_if<int>(&_payload);
  return held != nullptr ? *held : 0;
}

float LuaValue::floatValue() const {
  const float* held = std::get_if<float>(&_payload);
  return held != nullptr ? *held : 0.0f;
}

bool LuaValue::booleanValue() const {
  const bool* held = std::get_if<bool>(&_payload);
  return held != nullptr && *held;
}

// The reference points into this value, so it must not be used after the value is assigned to or
// destroyed.
const std::string& LuaValue::stringValue() const {
  const std::string* held = std::get_if<std::string>(&_payload);
  return held != nullptr ? *held : kNoString;
}

const LuaValueDict& LuaValue::dictValue() const {
  static const LuaValueDict kNoDict;
  const auto* held = std::get_if<std::unique_ptr<LuaValueDict>>(&_payload);
  // The pointer is not null here: the makers allocate it, and a move leaves the integer 0 behind
  // instead of an emptied pointer.
  return held != nullptr ? **held : kNoDict;
}

const LuaValueArray& LuaValue::arrayValue() const {
  static const LuaValueArray kNoArray;
  const auto* held = std::get_if<std::unique_ptr<LuaValueArray>>(&_payload);
  return held != nullptr ? **held : kNoArray;
}

Ref* LuaValue::ccobjectValue() const {
  const Object* held = std::get_if<Object>(&_payload);
  // Null has two meanings: the value holds no object, or it holds an object entry made from a null
  // pointer.
  return held != nullptr ? held->object.get() : nullptr;
}

const std::string& LuaValue::getObjectTypename() const {
  const Object* held = std::get_if<Object>(&_payload);
  return held != nullptr ? held->typeName : kNoString;
}

}  // namespace gx
