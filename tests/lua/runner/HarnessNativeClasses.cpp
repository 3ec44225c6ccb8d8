// The native classes script tests call through the script bridge: one fake class whose
// methods answer each kind of value, throw, and keep and call a script function.
#include <stdexcept>

#include "LuaHarness.h"
#include "host/NativeClassRegistry.h"

namespace gxtest {

namespace {

using host::NativeDictionary;
using host::NativeValue;

int s_keptFunction = 0;  // the function id "keep:" was handed last, 0 when none

NativeValue constant(NativeValue value) {
  return value;
}

}  // namespace

void registerHarnessNativeClasses() {
  host::NativeClass& fake = host::NativeClassRegistry::shared().registerClass("BridgeFake");
  fake.addMethod("nothing", [](const NativeDictionary&) { return NativeValue(); });
  fake.addMethod("answer", [](const NativeDictionary&) { return constant(42); });
  fake.addMethod("flag", [](const NativeDictionary&) { return constant(true); });
  fake.addMethod("tenth", [](const NativeDictionary&) { return constant(0.1); });
  fake.addMethod("text", [](const NativeDictionary&) { return constant("hello"); });
  fake.addMethod("nested", [](const NativeDictionary&) {
    return NativeValue(NativeDictionary{{"level", 1}, {"inner", NativeDictionary{{"level", 2}}}});
  });
  fake.addMethod("list", [](const NativeDictionary&) { return NativeValue(host::NativeArray{1, "two"}); });
  fake.addMethod("echo:", [](const NativeDictionary& argument) { return NativeValue(argument); });
  fake.addMethod("fail", [](const NativeDictionary&) -> NativeValue { throw std::runtime_error("refused"); });
  // Keeps the function under "callback" and answers its id.
  fake.addMethod("keep:", [](const NativeDictionary& argument) {
    auto found = argument.find("callback");
    s_keptFunction = found != argument.end() ? found->second.asInteger() : 0;
    return NativeValue(s_keptFunction);
  });
  // Calls the kept function with "fired", gives it up, and answers whether the call ran.
  fake.addMethod("fire", [](const NativeDictionary&) {
    host::NativeClassRegistry& registry = host::NativeClassRegistry::shared();
    const bool called = registry.callScriptFunction(s_keptFunction, NativeValue("fired"));
    registry.releaseScriptFunction(s_keptFunction);
    s_keptFunction = 0;
    return NativeValue(called);
  });
}

}  // namespace gxtest
