/*
 * Holds the values that pass between scripts and native code, and finds and runs native methods by
 * class name and selector. A class is registered by name and filled with methods through
 * addMethod; a caller then goes through findClass and findMethod and hands the method to invoke,
 * which turns exceptions into a result. Calls the other way, to script functions by id, are
 * forwarded to functions_ when it is set.
 */
#include "host/NativeClassRegistry.h"

#include <cctype>
#include <charconv>
#include <exception>
#include <utility>

namespace host {

namespace {

// The accessors return references, so a value of another type needs an object that outlives the
// call to refer to.
const std::string kEmptyString;
const NativeDictionary kEmptyDictionary;
const NativeArray kEmptyArray;

// The shortest text that reads back as the same number.
std::string numberText(double number) {
  // The shortest form of a double takes at most 24 characters, so the conversion cannot run out of
  // room. to_chars writes no terminator, hence the end pointer.
  char text[32];
  const std::to_chars_result end = std::to_chars(text, text + sizeof text, number);
  return std::string(text, end.ptr);
}

}  // namespace

// ---------------------------------------------------------------------------
// NativeValue
// ---------------------------------------------------------------------------

NativeValue::NativeValue(bool value) : type_(Type::Boolean), boolean_(value) {}
NativeValue::NativeValue(int value) : type_(Type::Integer), integer_(value) {}
NativeValue::NativeValue(double value) : type_(Type::Number), number_(value) {}
// Without this overload a string literal would convert to bool rather than to std::string. Null
// becomes an empty string, still of type String.
NativeValue::NativeValue(const char* value) : NativeValue(std::string(value != nullptr ? value : "")) {}
NativeValue::NativeValue(std::string value) : type_(Type::String), string_(std::move(value)) {}
// The contents are const behind a shared pointer, so they can be shared without one holder
// changing another's.
NativeValue::NativeValue(NativeDictionary value)
    : type_(Type::Dictionary), dictionary_(std::make_shared<const NativeDictionary>(std::move(value))) {}
NativeValue::NativeValue(NativeArray value)
    : type_(Type::Array), array_(std::make_shared<const NativeArray>(std::move(value))) {}

// Only the two numeric types convert: a Boolean true or the string "12" gives 0.
double NativeValue::asNumber() const {
  if (type_ == Type::Number) return number_;
  return type_ == Type::Integer ? integer_ : 0;
}

const std::string& NativeValue::asString() const {
  return type_ == Type::String ? string_ : kEmptyString;
}

const NativeDictionary& NativeValue::asDictionary() const {
  return type_ == Type::Dictionary ? *dictionary_ : kEmptyDictionary;
}

const NativeArray& NativeValue::asArray() const {
  return type_ == Type::Array ? *array_ : kEmptyArray;
}

// Recurses into containers: a dictionary with a = 1 and b = [true, 2.5] gives "{a = 1; b = (1,
// 2.5); }". Strings are neither quoted nor escaped, so the text cannot be parsed back reliably.
std::string NativeValue::description() const {
  switch (type_) {
    case Type::None:
      return "(null)";
    case Type::Boolean:
      return boolean_ ? "1" : "0";
    case Type::Integer:
      return std::to_string(integer_);
    case Type::Number:
      return numberText(number_);
    case Type::String:
      return string_;
    case Type::Dictionary: {
      std::string text = "{";
      for (const auto& [key, value] : *dictionary_) text += key + " = " + value.description() + "; ";
      return text + "}";
    }
    case Type::Array: {
      std::string text = "(";
      for (size_t i = 0; i < array_->size(); ++i) text += (i > 0 ? ", " : "") + (*array_)[i].description();
      return text + ")";
    }
  }
  return {};
}

// ---------------------------------------------------------------------------
// NativeClass
// ---------------------------------------------------------------------------

NativeClass& NativeClass::addMethod(const std::string& selector, NativeMethod method) {
  // A second method under the same selector replaces the first.
  methods_[selector] = std::move(method);
  return *this;
}

const NativeMethod* NativeClass::findMethod(const std::string& selector) const {
  auto found = methods_.find(selector);
  // A selector stored with an empty method counts as not found, so a non-null result can be
  // called.
  return found != methods_.end() && found->second ? &found->second : nullptr;
}

// ---------------------------------------------------------------------------
// NativeClassRegistry
// ---------------------------------------------------------------------------

NativeClassRegistry& NativeClassRegistry::shared() {
  static NativeClassRegistry registry;
  return registry;
}

NativeClass& NativeClassRegistry::registerClass(const std::string& name) {
  // Registering a name again returns the existing class with its methods intact.
  return classes_.try_emplace(name, name).first->second;
}

void NativeClassRegistry::unregisterClass(const std::string& name) {
  // Destroys the class, so references from registerClass and pointers from findClass or findMethod
  // must not be used afterwards. An unknown name is ignored.
  classes_.erase(name);
}

const NativeClass* NativeClassRegistry::findClass(const std::string& name) const {
  auto found = classes_.find(name);
  return found != classes_.end() ? &found->second : nullptr;
}

bool NativeClassRegistry::isSelectorName(const std::string& text) {
  // "play:with:" passes; ":play", "2x" and "a b" do not. The cast matters because isdigit is
  // undefined for negative char values.
  if (text.empty() || text[0] == ':' || std::isdigit(static_cast<unsigned char>(text[0]))) return false;
  for (char c : text) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != ':') return false;
  }
  return true;
}

NativeCallResult NativeClassRegistry::invoke(const NativeMethod& method, const NativeDictionary& argument) {
  NativeCallResult result;
  try {
    // If the method throws, this assignment never happens and value keeps its default.
    result.value = method(argument);
  } catch (const std::exception& exception) {
    result.threw = true;
    result.error = exception.what();
  } catch (...) {
    result.threw = true;
    result.error = "unknown exception";
  }
  return result;
}

bool NativeClassRegistry::callScriptFunction(int functionId, const NativeValue& argument) const {
  // Also false when no functions_ is set.
  return functions_ != nullptr && functions_->callFunction(functionId, argument);
}

void NativeClassRegistry::releaseScriptFunction(int functionId) const {
  if (functions_ != nullptr) functions_->releaseFunction(functionId);
}

}  // namespace host
