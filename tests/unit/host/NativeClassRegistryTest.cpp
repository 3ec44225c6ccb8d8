/*
 * Checks the registry through which native classes are found and called by name, the values passed
 * to them, and the way back into script functions. A call goes from class name to method to
 * invoke, which returns what the method gave or threw as a result. The registry is shared by the
 * whole process, so the tests undo what they put into it.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "host/NativeClassRegistry.h"

namespace {

using host::NativeClassRegistry;
using host::NativeDictionary;
using host::NativeValue;

TEST(NativeClassRegistry, SelectorNames) {
  // A name starts with a letter or an underscore, and a colon needs a name part before it, so ":"
  // alone fails while "set:with:" passes.
  const struct {
    const char* text;
    bool valid;
  } cases[] = {
      {"answer", true}, {"showChat:", true}, {"set:with:", true}, {"_private2", true}, {"", false},
      {":", false},     {"2fast", false},    {"a b", false},      {"a.b", false},      {"a-b:", false},
  };
  for (const auto& c : cases) EXPECT_EQ(NativeClassRegistry::isSelectorName(c.text), c.valid) << c.text;
}

TEST(NativeClassRegistry, ClassesAndMethodsAreFoundByName) {
  NativeClassRegistry& registry = NativeClassRegistry::shared();
  host::NativeClass& fake = registry.registerClass("RegistryTestFake");
  fake.addMethod("twice:", [](const NativeDictionary& argument) {
    return NativeValue(argument.at("n").asNumber() * 2);
  });
  EXPECT_EQ(&registry.registerClass("RegistryTestFake"), &fake) << "registering again keeps the class";
  const host::NativeClass* found = registry.findClass("RegistryTestFake");
  ASSERT_NE(found, nullptr);
  ASSERT_NE(found->findMethod("twice:"), nullptr);
  EXPECT_EQ(found->findMethod("twice"), nullptr) << "the colon is part of the selector";
  // The argument dictionary is built in place; n is 2.5, so the method gives 2.5 * 2 = 5.
  const host::NativeCallResult result =
      NativeClassRegistry::invoke(*found->findMethod("twice:"), {{"n", 2.5}});
  EXPECT_FALSE(result.threw);
  EXPECT_EQ(result.value.asNumber(), 5.0);
  registry.unregisterClass("RegistryTestFake");
  EXPECT_EQ(registry.findClass("RegistryTestFake"), nullptr);
}

TEST(NativeClassRegistry, WhatAMethodThrowsBecomesAResult) {
  const host::NativeMethod throwsStandard = [](const NativeDictionary&) -> NativeValue {
    throw std::runtime_error("no network");
  };
  // An int carries no message, so the threw flag is all that is checked.
  const host::NativeMethod throwsOther = [](const NativeDictionary&) -> NativeValue { throw 7; };
  const host::NativeMethod readsMissing = [](const NativeDictionary& argument) {
    return argument.at("missing");  // std::out_of_range
  };
  EXPECT_EQ(NativeClassRegistry::invoke(throwsStandard, {}).error, "no network");
  EXPECT_TRUE(NativeClassRegistry::invoke(throwsOther, {}).threw);
  EXPECT_TRUE(NativeClassRegistry::invoke(readsMissing, {}).threw);
}

TEST(NativeClassRegistry, ValuesAnswerTheirKindAndDescribeThemselves) {
  const NativeValue dictionary(NativeDictionary{{"b", host::NativeArray{1, 0.5, "x"}}, {"a", true}});
  // The keys come out in sorted order, a before b, though b was given first; true is written as 1.
  EXPECT_EQ(dictionary.description(), "{a = 1; b = (1, 0.5, x); }");
  EXPECT_EQ(NativeValue(0.1).description(), "0.1") << "the shortest text of a double";
  EXPECT_EQ(NativeValue().description(), "(null)");
  EXPECT_EQ(NativeValue("text").asNumber(), 0.0) << "another kind reads as a neutral value";
  EXPECT_EQ(NativeValue(3).asNumber(), 3.0) << "integers widen";
  EXPECT_TRUE(NativeValue(7).asDictionary().empty());
  const NativeValue copy = dictionary;
  // The copy is read on its own: its b still holds the three elements.
  EXPECT_EQ(copy.asDictionary().at("b").asArray().size(), 3u);
}

TEST(NativeClassRegistry, ScriptFunctionsNeedAHost) {
  struct RecordingHost : host::ScriptFunctionHost {
    bool callFunction(int id, const NativeValue& argument) override {
      called = id;
      text = argument.asString();
      return true;
    }
    void releaseFunction(int id) override { released = id; }
    int called = 0, released = 0;
    std::string text;
  } recording;
  NativeClassRegistry& registry = NativeClassRegistry::shared();
  // recording lives on the stack, so the previous host is kept and put back before the test ends.
  host::ScriptFunctionHost* previous = registry.scriptFunctionHost();
  registry.setScriptFunctionHost(nullptr);
  // Without a host the call has nowhere to go and answers false.
  EXPECT_FALSE(registry.callScriptFunction(3, NativeValue("x")));
  registry.setScriptFunctionHost(&recording);
  EXPECT_TRUE(registry.callScriptFunction(3, NativeValue("x")));
  registry.releaseScriptFunction(3);
  EXPECT_EQ(recording.called, 3);
  EXPECT_EQ(recording.text, "x");
  EXPECT_EQ(recording.released, 3);
  registry.setScriptFunctionHost(previous);
}

}  // namespace
