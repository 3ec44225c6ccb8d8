// Hand-written entries count their arguments through lua::bind, with a form per accepted
// count: fixed arguments, a trailing span of optional ones, any count at all. What scripts
// see is the form of their count, or the entry's own wrong-count text.
#include <gtest/gtest.h>

#include <string>

#include <lua.hpp>

#include "scripting/lua-bindings/LuaBindingTemplates.h"

namespace {

using gx::lua::AnyCount;
using gx::lua::Arg;
using gx::lua::Pushed;
using gx::lua::Span;

// Which form ran and what it saw: "one:<arg>", "span:<fixed>+<count>", or the count of the
// results a form pushed itself.
int ranged(lua_State* L) {
  return gx::lua::bind<void>(
      L, gx::lua::manualEntry("t:ranged", 1, gx::lua::CountEnding::LineFeed),
      [&](Arg value) {
        lua_pushfstring(L, "one:%s", lua_tostring(L, value.index));
        return Pushed{1};
      },
      [&](Arg first, Span<1, 2> rest) {
        lua_pushfstring(L, "span:%s+%d@%d", lua_tostring(L, first.index), rest.count, rest.first);
        return Pushed{1};
      });
}

// Any number of arguments, none included, and two results pushed by the form.
int variadic(lua_State* L) {
  return gx::lua::bind<void>(L, gx::lua::manualEntry(nullptr, 0, "wrong: %d, not %d"), [&](gx::lua::Rest all) {
    lua_pushinteger(L, all.count);
    lua_pushboolean(L, all.has(3));
    return Pushed{2};
  });
}

// Exactly two arguments do something; every other call, a dot call without any included, is
// handed on.
int handsOn(lua_State* L) {
  return gx::lua::bind<void>(
      L, gx::lua::manualEntry("t:handsOn", 2, gx::lua::CountEnding::BlankLineFeed),
      [&](Arg, Arg) {
        lua_pushliteral(L, "two");
        return Pushed{1};
      },
      [&](AnyCount) {
        lua_pushfstring(L, "handed on %d", lua_gettop(L) - 1);
        return Pushed{1};
      });
}

// A form without result returns its first argument, as generated members return self.
int returnsSelf(lua_State* L) {
  return gx::lua::bind<void>(L, gx::lua::manualEntry("t:returnsSelf", 0, gx::lua::CountEnding::None), []() {});
}

class ManualFormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    L = luaL_newstate();
    lua_register(L, "ranged", ranged);
    lua_register(L, "variadic", variadic);
    lua_register(L, "handsOn", handsOn);
    lua_register(L, "returnsSelf", returnsSelf);
  }
  void TearDown() override { lua_close(L); }

  // The results of the chunk joined by "|", or its error text without the position of the
  // calling line in front.
  std::string run(const std::string& chunk) {
    const int before = lua_gettop(L);
    if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, LUA_MULTRET, 0) != 0) {
      std::string error = lua_tostring(L, -1);
      lua_settop(L, before);
      const std::string position = "[string \"" + chunk + "\"]:1: ";
      if (error.rfind(position, 0) == 0) error.erase(0, position.size());
      return "error: " + error;
    }
    std::string results;
    for (int i = before + 1; i <= lua_gettop(L); ++i) {
      if (i > before + 1) results += "|";
      results += luaL_typename(L, i) == std::string("boolean") ? (lua_toboolean(L, i) ? "true" : "false")
                                                                : lua_tostring(L, i);
    }
    lua_settop(L, before);
    return results;
  }

  lua_State* L = nullptr;
};

TEST_F(ManualFormsTest, TheFormOfTheScriptsCountRunsAndOtherCountsAreTheEntrysError) {
  const struct {
    const char* chunk;
    const char* seen;
  } cases[] = {
      {"return ranged(0, 'a')", "one:a"},
      {"return ranged(0, 'a', 'b')", "span:a+1@3"},
      {"return ranged(0, 'a', 'b', 'c')", "span:a+2@3"},
      {"return ranged(0)", "error: t:ranged has wrong number of arguments: 0, was expecting 1\n"},
      {"return ranged(0, 1, 2, 3, 4)", "error: t:ranged has wrong number of arguments: 4, was expecting 1\n"},
      {"return ranged()", "error: t:ranged has wrong number of arguments: -1, was expecting 1\n"},
      // A text that names no entry takes the counts alone.
      {"return variadic(0)", "0|false"},
      {"return variadic(0, 1, 2)", "2|true"},
      {"return variadic()", "error: wrong: -1, not 0"},
      {"return handsOn(0, 1, 2)", "two"},
      {"return handsOn(0, 1)", "handed on 1"},
      {"return handsOn()", "handed on -1"},
      {"return returnsSelf('self')", "self"},
      {"return returnsSelf('self', 1)", "error: t:returnsSelf has wrong number of arguments: 1, was expecting 0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run(c.chunk), c.seen) << c.chunk;
  }
}

}  // namespace
