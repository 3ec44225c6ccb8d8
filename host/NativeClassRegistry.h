// Native classes that scripts call by name. The script bridge finds a class here by its name
// and one of its class methods by its selector, hands it a dictionary or nothing, and gets a
// value back; the shell registers its stand-in classes at start-up, tests register fakes.
//
// A selector is the method's name as the platform spells it: one that ends in ':' takes one
// dictionary, any other takes nothing. A method reports failure by throwing; the registry
// catches what it throws (invoke), so no exception reaches the caller.
//
// Script functions travel inside dictionaries as integer ids that the script side keeps
// alive for native code. A method that keeps such an id calls the function through
// callScriptFunction and gives it up with releaseScriptFunction once it needs it no more.
//
// Main thread only, like the scripts that call in.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace host {

class NativeValue;
// Keys in order; the script side sees them as a table.
using NativeDictionary = std::map<std::string, NativeValue>;
using NativeArray = std::vector<NativeValue>;

// One value crossing between scripts and native methods: nothing, a boolean, an integer, a
// number, a text, a dictionary or an array. Values never change once made.
class NativeValue {
 public:
  enum class Type { None, Boolean, Integer, Number, String, Dictionary, Array };

  NativeValue() = default;
  NativeValue(bool value);
  NativeValue(int value);
  NativeValue(double value);
  NativeValue(const char* value);
  NativeValue(std::string value);
  NativeValue(NativeDictionary value);
  NativeValue(NativeArray value);

  Type type() const { return type_; }
  bool isNone() const { return type_ == Type::None; }

  // Each answers its own kind and a neutral value (false, 0, empty) for any other.
  bool asBoolean() const { return type_ == Type::Boolean && boolean_; }
  int asInteger() const { return type_ == Type::Integer ? integer_ : 0; }
  // Integers widen; other kinds give 0.
  double asNumber() const;
  const std::string& asString() const;
  const NativeDictionary& asDictionary() const;
  const NativeArray& asArray() const;

  // The value as readable text: "(a, b)" for an array, "{key = value; }" for a dictionary.
  std::string description() const;

 private:
  Type type_ = Type::None;
  bool boolean_ = false;
  int integer_ = 0;
  double number_ = 0;
  std::string string_;
  std::shared_ptr<const NativeDictionary> dictionary_;  // shared: values are immutable
  std::shared_ptr<const NativeArray> array_;
};

// A class method. `argument` is the dictionary a ':' selector takes; empty for the others.
using NativeMethod = std::function<NativeValue(const NativeDictionary& argument)>;

// The outcome of invoking a method: its value, or the text of what it threw.
struct NativeCallResult {
  bool threw = false;
  NativeValue value;
  std::string error;  // the thrown exception's text, when threw
};

// What native code may do with a script function id it was handed; the script host installs
// one when its bridge opens.
class ScriptFunctionHost {
 public:
  virtual ~ScriptFunctionHost() = default;
  // Calls the function with one argument; false when the id holds no function or the call
  // failed.
  virtual bool callFunction(int functionId, const NativeValue& argument) = 0;
  // One hold less on the function; the function is forgotten when none is left.
  virtual void releaseFunction(int functionId) = 0;
};

class NativeClass {
 public:
  explicit NativeClass(std::string name) : name_(std::move(name)) {}

  const std::string& name() const { return name_; }
  // Adds or replaces a class method.
  NativeClass& addMethod(const std::string& selector, NativeMethod method);
  // Null when the class has no method of that selector.
  const NativeMethod* findMethod(const std::string& selector) const;

 private:
  std::string name_;
  std::map<std::string, NativeMethod> methods_;
};

class NativeClassRegistry {
 public:
  static NativeClassRegistry& shared();

  // The class of that name, made empty when it is new.
  NativeClass& registerClass(const std::string& name);
  void unregisterClass(const std::string& name);
  // Null when no class has that name.
  const NativeClass* findClass(const std::string& name) const;

  // Whether a selector can be made of the text: letters, digits, '_' and ':', not empty,
  // not starting with a digit or ':'.
  static bool isSelectorName(const std::string& text);
  // Runs the method, turning whatever it throws into a result with `threw` set.
  static NativeCallResult invoke(const NativeMethod& method, const NativeDictionary& argument);

  // The script side's handling of function ids (null: none, the calls below do nothing).
  void setScriptFunctionHost(ScriptFunctionHost* functions) { functions_ = functions; }
  ScriptFunctionHost* scriptFunctionHost() const { return functions_; }
  bool callScriptFunction(int functionId, const NativeValue& argument) const;
  void releaseScriptFunction(int functionId) const;

 private:
  NativeClassRegistry() = default;

  std::map<std::string, NativeClass> classes_;  // map nodes stay put: references stay valid
  ScriptFunctionHost* functions_ = nullptr;     // not owned; set by the script host
};

}  // namespace host
