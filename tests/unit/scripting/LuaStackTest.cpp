// The Lua stack: running code, calling functions by id, results, nesting, printing.
#include <gtest/gtest.h>

#include "LuaTestSupport.h"
#include "base/Array.h"
#include "base/BoxedValues.h"
#include "base/String.h"
#include "scripting/lua/tolua_fix.h"
#include "support/LogCapture.h"

namespace luatest {
namespace {

class Stack : public LuaStackTest {
 protected:
  // Stores the global function `name` under a new function id.
  int functionId(const char* name) {
    lua_getglobal(L, name);
    const int id = toluafix_ref_function(L, -1, 0);
    lua_pop(L, 1);
    return id;
  }
};

TEST_F(Stack, CallResultsBecomeIntegers) {
  const struct {
    const char* body;
    int result;
  } cases[] = {
      {"return '12'", 12},  {"return 3.9", 3},        {"return -3.9", -3}, {"return true", 1},
      {"return false", 0},  {"return {}", 0},         {"return", 0},       {"return 'x'", 0},
      {"error('boom')", 0}, {"return 1e20", INT_MAX},
  };
  gxtest::LogCapture log;
  for (const auto& c : cases) {
    expectRuns(std::string("function f() ") + c.body + " end");
    EXPECT_EQ(stack->executeFunctionByHandler(functionId("f"), 0), c.result) << c.body;
    EXPECT_EQ(stack->executeString((std::string("return (function() ") + c.body + " end)()").c_str()),
              c.result)
        << c.body;
    EXPECT_EQ(lua_gettop(L), 0) << c.body;
  }
  EXPECT_EQ(stack->executeString("this is not Lua"), 0);
  EXPECT_EQ(lua_gettop(L), 0);
  EXPECT_EQ(stack->executeGlobalFunction("noSuchFunction"), 0);
  expectRuns("function seven() return 7 end");
  EXPECT_EQ(stack->executeGlobalFunction("seven"), 7);
  EXPECT_EQ(lua_gettop(L), 0);
  EXPECT_TRUE(log.contains("boom")) << "a failing function reports its error";
}

TEST_F(Stack, ErrorsGoToTheScriptsHandlerOrAreLoggedWithTheirTraceback) {
  gxtest::LogCapture log;
  expectRuns("function failing() local x = nil; return x.field end");
  EXPECT_EQ(stack->executeFunctionByHandler(functionId("failing"), 0), 0);
  EXPECT_TRUE(log.contains("[LUA ERROR]"));
  EXPECT_TRUE(log.contains("attempt to index"));
  EXPECT_TRUE(log.contains("stack traceback"));

  expectRuns("caught = nil function __G__TRACKBACK__(message) caught = message end");
  const size_t logged = log.lines().size();
  EXPECT_EQ(stack->executeFunctionByHandler(functionId("failing"), 0), 0);
  EXPECT_EQ(log.lines().size(), logged) << "the script's handler replaces the engine's";
  expectRuns("assert(caught:find('attempt to index'))");
  EXPECT_EQ(lua_gettop(L), 0);
}

// A binding that calls a script function by id in the middle of its own work, as an engine
// event fired from inside a binding does.
int nestedCallBinding(lua_State* L) {
  auto* stack = static_cast<gx::LuaStack*>(lua_touserdata(L, lua_upvalueindex(1)));
  const int handler = static_cast<int>(lua_tointeger(L, 1));
  lua_pushstring(L, "pushed by the binding");
  stack->pushString("argument");
  stack->executeFunctionByHandler(handler, 1);
  // Its arguments and what it pushed before the call are still there.
  lua_pushinteger(L, lua_gettop(L));
  return 4;
}

TEST_F(Stack, ACallFromInsideABindingLeavesTheBindingsStackAlone) {
  lua_pushlightuserdata(L, stack);
  lua_pushcclosure(L, nestedCallBinding, 1);
  lua_setglobal(L, "binding");
  expectRuns("function handler(a) seen = a end");
  const int handler = functionId("handler");
  expectRuns("local h, second, pushed, top = binding(" + std::to_string(handler) +
             ", 'second') assert(seen == 'argument') assert(h == " + std::to_string(handler) +
             ") assert(second == 'second') assert(pushed == 'pushed by the binding') assert(top == 3)");
  // Without a function the arguments go too, and nothing else.
  lua_pushstring(L, "keep");
  stack->pushInt(1);
  stack->pushInt(2);
  EXPECT_EQ(stack->executeFunctionByHandler(987654, 2), 0);
  EXPECT_EQ(lua_gettop(L), 1);
  lua_settop(L, 0);
}

TEST_F(Stack, ArraysOfResultsArriveLastFirst) {
  expectRuns("function two() return 1, 'x' end function objects() return nil, true end");
  gx::__Array* results = gx::__Array::create();
  EXPECT_TRUE(stack->executeFunctionReturnArray(functionId("two"), 0, 2, *results));
  ASSERT_EQ(results->count(), 2);
  EXPECT_EQ(dynamic_cast<gx::__String*>(results->getObjectAtIndex(0))->getCString(), std::string("x"));
  EXPECT_EQ(dynamic_cast<gx::__Double*>(results->getObjectAtIndex(1))->getValue(), 1);
  results->removeAllObjects();
  EXPECT_FALSE(stack->executeFunctionReturnArray(functionId("two"), 0, 0, *results));
  EXPECT_TRUE(stack->executeFunctionReturnArray(987654, 0, 1, *results)) << "no function: nothing to do";
  EXPECT_TRUE(stack->executeFunctionReturnArray(functionId("objects"), 0, 2, *results));
  EXPECT_EQ(results->count(), 1) << "nil has no engine form";
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(Stack, AReaderReceivesTheResultsAndTheStackEndsBelowTheArguments) {
  expectRuns("function size(index) return index * 10, index * 20 end");
  lua_pushstring(L, "outer");
  stack->pushInt(3);
  double width = 0;
  double height = 0;
  int readerCalls = 0;
  EXPECT_TRUE(stack->executeFunction(functionId("size"), 1, 2, [&](lua_State* state, int count) {
    ++readerCalls;
    EXPECT_EQ(count, 2);
    height = lua_tonumber(state, -1);
    width = lua_tonumber(state, -2);
    lua_pop(state, 2);
  }));
  EXPECT_EQ(readerCalls, 1);
  EXPECT_EQ(width, 30);
  EXPECT_EQ(height, 60);
  EXPECT_EQ(lua_gettop(L), 1);
  stack->pushInt(3);
  EXPECT_TRUE(stack->executeFunction(987654, 1, 1, nullptr));
  EXPECT_EQ(lua_gettop(L), 1);
  lua_settop(L, 0);
}

TEST_F(Stack, PrintWritesNothingAndReleasePrintLogsItsArguments) {
  gxtest::LogCapture log;
  expectRuns("print('hello', 1)");
  EXPECT_TRUE(log.lines().empty());
  expectRuns("release_print(1, nil, true, {}, print, 2.5, 'text')");
  expectRuns("release_print()");
  ASSERT_EQ(log.lines().size(), 2u);
  EXPECT_EQ(log.lines()[0], "[LUA-print] 1\tnil\ttrue\ttable\tfunction\t2.5\ttext");
  EXPECT_EQ(log.lines()[1], "[LUA-print] ");
}

TEST_F(Stack, SearchPathsLoadersAndReload) {
  expectRuns("package.path = ''");
  stack->addSearchPath("/games/a");
  expectRuns("assert(package.path == ';/games/a/?.lua', package.path)");

  expectRuns("count = #package.loaders first = package.loaders[1] second = package.loaders[2]");
  stack->addLuaLoader([](lua_State*) { return 0; });
  stack->addLuaLoader(nullptr);
  expectRuns(R"(
    assert(#package.loaders == count + 1)
    assert(package.loaders[1] == first, "the preload searcher stays first")
    assert(package.loaders[3] == second)
  )");

  expectRuns(R"(
    loads = 0
    package.preload.counted = function() loads = loads + 1 return loads end
    require 'counted'
  )");
  EXPECT_EQ(stack->reload(""), 1);
  EXPECT_EQ(stack->reload(nullptr), 1);
  EXPECT_EQ(stack->reload("counted"), 2);
  expectRuns("assert(loads == 2)");
  EXPECT_EQ(stack->reload("no'such"), 0) << "a name is never spliced into code";
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(Stack, AssertionsRaiseOnlyInsideACall) {
  EXPECT_FALSE(stack->handleAssert("outside"));
  lua_pushlightuserdata(L, stack);
  lua_pushcclosure(
      L,
      [](lua_State* state) {
        static_cast<gx::LuaStack*>(lua_touserdata(state, lua_upvalueindex(1)))->handleAssert(nullptr);
        return 0;
      },
      1);
  lua_setglobal(L, "engineAssert");
  expectRuns("function f() engineAssert() end");
  expectRuns("function __G__TRACKBACK__(message) caught = message end");
  EXPECT_EQ(stack->executeGlobalFunction("f"), 0);
  expectRuns("assert(caught:find('ASSERT FAILED ON LUA EXECUTE: unknown', 1, true), caught)");
}

TEST_F(Stack, ReallocatedHandlersNameTheSameFunctionIndependently) {
  expectRuns("function f() return 5 end");
  const int first = functionId("f");
  const int second = stack->reallocateScriptHandler(first);
  EXPECT_NE(second, first);
  stack->removeScriptHandler(first);
  EXPECT_EQ(stack->executeFunctionByHandler(second, 0), 5);
  EXPECT_EQ(stack->reallocateScriptHandler(first), -1);
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(Stack, ValuesArePushedOneEach) {
  stack->pushInt(1);
  stack->pushFloat(0.5f);
  stack->pushLong(1L << 40);
  stack->pushBoolean(true);
  stack->pushString(nullptr);
  stack->pushString("a\0b", 3);
  stack->pushNil();
  stack->pushObject(nullptr, "gxtest.Node");
  ASSERT_EQ(lua_gettop(L), 8);
  EXPECT_EQ(lua_tonumber(L, 3), 1099511627776.0);
  EXPECT_TRUE(lua_isnil(L, 5));
  size_t length = 0;
  lua_tolstring(L, 6, &length);
  EXPECT_EQ(length, 3u);
  EXPECT_TRUE(lua_isnil(L, 8));
  lua_settop(L, 0);
}

}  // namespace
}  // namespace luatest
