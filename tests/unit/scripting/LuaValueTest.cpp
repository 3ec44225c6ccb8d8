// LuaValue: copies own their contents, objects are retained per copy, and pushing builds
// the Lua value in one call.
#include <gtest/gtest.h>

#include "LuaTestSupport.h"
#include "scripting/lua/LuaValue.h"

namespace luatest {
namespace {

using LuaValues = LuaStackTest;

TEST_F(LuaValues, NestedValuesArePushedAsTables) {
  gx::LuaValueDict inner{{"b", gx::LuaValue::intValue(2)}, {"a", gx::LuaValue::stringValue("x")}};
  gx::LuaValueArray array{gx::LuaValue::intValue(1), gx::LuaValue::floatValue(0.5f),
                          gx::LuaValue::dictValue(inner),
                          gx::LuaValue::stringValue(static_cast<const char*>(nullptr))};
  stack->pushLuaValue(gx::LuaValue::arrayValue(array));
  lua_setglobal(L, "value");
  expectRuns(R"(
    assert(#value == 4 and value[1] == 1 and value[2] == 0.5)
    assert(value[3].a == "x" and value[3].b == 2)
    assert(value[4] == "")
  )");
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaValues, CopiesOwnTheirContentsAndRetainTheirObject) {
  auto* node = new ProbeNode();
  gx::LuaValueDict dict;
  {
    gx::LuaValue object = gx::LuaValue::ccobjectValue(node, "gxtest.Node");
    EXPECT_EQ(node->getReferenceCount(), 2u);
    dict.emplace("node", object);
    dict.emplace("text", gx::LuaValue::stringValue(std::string("kept")));
    EXPECT_EQ(node->getReferenceCount(), 3u);
  }
  EXPECT_EQ(node->getReferenceCount(), 2u);
  auto* copy = new gx::LuaValue(gx::LuaValue::dictValue(dict));
  dict.clear();
  EXPECT_EQ(node->getReferenceCount(), 2u) << "the copy holds the object";
  gx::LuaValue assigned = gx::LuaValue::intValue(1);
  assigned = *copy;
  delete copy;
  EXPECT_EQ(assigned.dictValue().at("text").stringValue(), "kept");
  EXPECT_EQ(node->getReferenceCount(), 2u);
  stack->pushLuaValue(assigned);
  lua_setglobal(L, "value");
  expectRuns("assert(tolua.type(value.node) == 'gxtest.Node' and value.text == 'kept')");
  assigned = gx::LuaValue::booleanValue(true);
  EXPECT_EQ(node->getReferenceCount(), 1u);
  node->release();
}

// Reading a value as a kind it is not gives that kind's empty value, never the bits of
// another kind taken for a pointer.
TEST_F(LuaValues, ReadingAnotherKindGivesAnEmptyValue) {
  const gx::LuaValue number = gx::LuaValue::intValue(7);
  EXPECT_EQ(number.stringValue(), "");
  EXPECT_TRUE(number.dictValue().empty());
  EXPECT_TRUE(number.arrayValue().empty());
  EXPECT_EQ(number.ccobjectValue(), nullptr);
  EXPECT_EQ(number.getObjectTypename(), "");
  const gx::LuaValue text = gx::LuaValue::stringValue("7");
  EXPECT_EQ(text.intValue(), 0);
  EXPECT_FALSE(text.booleanValue());
  EXPECT_EQ(text.getType(), gx::LuaValueTypeString);
}

// A value may take the value of one of its own entries.
TEST_F(LuaValues, AValueTakesAnEntryOfItsOwn) {
  gx::LuaValue outer = gx::LuaValue::dictValue({{"inner", gx::LuaValue::stringValue("deep")}});
  outer = outer.dictValue().at("inner");
  EXPECT_EQ(outer.getType(), gx::LuaValueTypeString);
  EXPECT_EQ(outer.stringValue(), "deep");
}

}  // namespace
}  // namespace luatest
