// The Lua stack: running code, calling functions by id, results, nesting, printing.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "LuaTestSupport.h"
#include "base/Array.h"
#include "base/BoxedValues.h"
#include "base/String.h"
#include "scripting/lua/tolua_fix.h"
#include "support/LogCapture.h"

namespace luatest {
namespace {

// Runs Lua code through the stack object by string, global name and function id, and checks how
// results are converted, how errors are reported and what is left on the stack. Arguments are
// pushed first; a call consumes them and its results, so the height returns to where it stood
// below the arguments, also when the function is missing or fails. Several tests put a marker
// value underneath to prove this. Bindings written in C++ receive the stack as an upvalue, so they
// can call back into it while Lua is already running.
class Stack : public LuaStackTest {
 protected:
  // Sets the global `name` to the C function, its upvalue the stack.
  void setBinding(const char* name, lua_CFunction function) {
    // A plain C function cannot capture, so it reads the pointer back with lua_upvalueindex(1).
    // Light userdata owns nothing, so the stack must outlive each use of the binding.
    lua_pushlightuserdata(L, stack);
    lua_pushcclosure(L, function, 1);
    lua_setglobal(L, name);
  }

  // Stores the global function `name` under a new function id.
  int functionId(const char* name) {
    lua_getglobal(L, name);
    // The id names the function value, not the global, so redefining the global later does not
    // change what the id calls.
    const int id = toluafix_ref_function(L, -1, 0);
    lua_pop(L, 1);
    return id;
  }
};

TEST_F(Stack, CallResultsBecomeIntegers) {
  // Conversion truncates toward zero (-3.9 gives -3, not -4), accepts numeric text and clamps what
  // an int cannot hold (1e20 gives INT_MAX). A table, plain text, no result and an error all give
  // 0.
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
    // `f` is redefined for each case, so its id has to be taken afresh afterwards.
    expectRuns(std::string("function f() ") + c.body + " end");
    EXPECT_EQ(stack->executeFunctionByHandler(functionId("f"), 0), c.result) << c.body;
    // The body sits in a function called on the spot, so one text serves both roads and the chunk
    // passes on its result.
    EXPECT_EQ(stack->executeString((std::string("return (function() ") + c.body + " end)()").c_str()),
              c.result)
        << c.body;
    EXPECT_EQ(lua_gettop(L), 0) << c.body;
  }
  // Text that does not compile answers 0 and leaves no error message on the stack.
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

  // From here on the script has its own error handler, which receives the message in place of the
  // engine's logged traceback.
  expectRuns("caught = nil function __G__TRACKBACK__(message) caught = message end");
  // The first failure's lines stay in the capture, so the second is measured from this count.
  const size_t logged = log.lines().size();
  EXPECT_EQ(stack->executeFunctionByHandler(functionId("failing"), 0), 0);
  expectRuns("assert(caught:find('attempt to index'))");
  ASSERT_EQ(log.lines().size(), logged + 1) << "the engine still names the failure, once";
  EXPECT_NE(log.lines().back().find("[LUA ERROR] script function: "), std::string::npos)
      << log.lines().back();
  EXPECT_EQ(log.lines().back().find("stack traceback"), std::string::npos)
      << "the traceback is the script's to give";
  EXPECT_EQ(lua_gettop(L), 0);
}

// Makes every allocation of the state that needs more memory fail while it lives, as a device
// with no more to give would; what is freed goes on being freed.
class NoMoreMemory {
 public:
  explicit NoMoreMemory(lua_State* state) : state_(state) {
    // Both the old allocator and its data are kept: refuse() forwards to them and the destructor
    // puts them back.
    inner_ = lua_getallocf(state_, &innerData_);
    lua_setallocf(state_, refuse, this);
  }
  ~NoMoreMemory() { lua_setallocf(state_, inner_, innerData_); }
  // Lua holds this object's address as allocator data, and a copy would restore the allocator a
  // second time, so copying is ruled out.
  NoMoreMemory(const NoMoreMemory&) = delete;
  NoMoreMemory& operator=(const NoMoreMemory&) = delete;

 private:
  static void* refuse(void* data, void* block, size_t oldSize, size_t newSize) {
    auto* self = static_cast<NoMoreMemory*>(data);
    // Only growth is refused. A new block counts as growing from 0, so it fails too; shrinking
    // from 64 to 32 bytes or freeing to 0 goes through, as Lua relies on shrinking never to fail.
    if (newSize > oldSize) return nullptr;
    return self->inner_(self->innerData_, block, oldSize, newSize);
  }

  lua_State* state_;
  lua_Alloc inner_ = nullptr;
  void* innerData_ = nullptr;
};

// What a dispatched call gives back and logs, for each way it can go: the function, its
// arguments, its results and the stack below them.
TEST_F(Stack, ADispatchedCallReportsEachWayItWentAndLeavesTheStackAsItFoundIt) {
  expectRuns(R"(
    calls = 0
    function pair(a, b) calls = calls + 1 return a * 10, b end
    function failing() calls = calls + 1 error('it failed') end
  )");
  const int pair = functionId("pair");
  const int failing = functionId("failing");
  // Big enough to need a block of its own, so it cannot be pushed while memory is refused, whereas
  // the number and short text of the other callback still get through.
  const std::string large(64 * 1024, 'x');
  using Status = gx::ScriptCallOutcome::Status;
  // A push callback returns how many arguments it pushed. With a = 4, `pair` returns 40 first, the
  // value expected of each successful case.
  auto numbers = [](lua_State* state) {
    lua_pushinteger(state, 4);
    lua_pushliteral(state, "b");
    return 2;
  };
  auto text = [&large](lua_State* state) {
    gx::LuaStack::pushBytes(state, large.data(), large.size());
    lua_pushliteral(state, "b");
    return 2;
  };
  int readerCalls = 0;
  auto reader = [&readerCalls](lua_State*, int) { ++readerCalls; };
  // Raises after the function has already run, so the outcome is lost results with one call
  // counted, not a call that never happened.
  auto failingReader = [](lua_State* state, int) { luaL_error(state, "cannot read it"); };
  // The cases separate where a call stops. With no function nothing runs and nothing is logged;
  // arguments that do not fit stop it before the function, so calls stays 0; an error or an
  // unreadable result comes after it started, so calls is 1.
  const struct {
    const char* what;
    gx::ScriptCallee callee;
    bool pushNumbers;  // else the large text
    bool bounded;      // memory refused while the call runs
    bool failingRead;
    Status status;
    int value;
    int calls;           // calls of the Lua functions
    const char* logged;  // the log line's start; null: nothing logged
  } cases[] = {
      {"by id", gx::ScriptCallee::handler(pair), true, false, false, Status::Called, 40, 1, nullptr},
      {"a global", gx::ScriptCallee::global("pair"), true, false, false, Status::Called, 40, 1, nullptr},
      {"no function", gx::ScriptCallee::handler(987654), true, false, false, Status::NoFunction, 0, 0,
       nullptr},
      {"no such global", gx::ScriptCallee::global("nothing"), true, false, false, Status::NoFunction, 0, 0,
       nullptr},
      {"arguments that fit", gx::ScriptCallee::handler(pair), true, true, false, Status::Called, 40, 1,
       nullptr},
      {"arguments that do not fit", gx::ScriptCallee::handler(pair), false, true, false, Status::NotCalled, 0,
       0, "[LUA ERROR] test road 'case': not called: not enough memory"},
      {"an error", gx::ScriptCallee::handler(failing), true, false, false, Status::Raised, 0, 1,
       "[LUA ERROR] test road 'case': [string \"...\"]:4: it failed"},
      {"results that cannot be read", gx::ScriptCallee::handler(pair), true, false, true, Status::ResultsLost,
       0, 1, "[LUA ERROR] test road 'case': its results were lost: cannot read it"},
  };
  for (const auto& c : cases) {
    expectRuns("calls = 0");
    // Stands for what the caller already had on the stack; it must be the only value left after
    // each outcome.
    lua_pushliteral(L, "the caller's");
    // A new capture for each case, so the line counts below belong to this case alone.
    gxtest::LogCapture log;
    readerCalls = 0;
    gx::ScriptCallOutcome outcome;
    {
      // The bound ends with this inner block, because the checks after it run Lua code and need
      // memory again. It is optional so that the other cases keep the normal allocator.
      std::optional<NoMoreMemory> bound;
      if (c.bounded) bound.emplace(L);
      // The lambdas have different types, so each is wrapped explicitly to give both branches of
      // the conditional one type.
      gx::LuaCallback<int(lua_State*)> push =
          c.pushNumbers ? gx::LuaCallback<int(lua_State*)>(numbers) : gx::LuaCallback<int(lua_State*)>(text);
      gx::LuaCallback<void(lua_State*, int)> read =
          c.failingRead ? gx::LuaCallback<void(lua_State*, int)>(failingReader)
                        : gx::LuaCallback<void(lua_State*, int)>(reader);
      // The two names label the road and appear in the log as "test road 'case'".
      outcome = stack->dispatch({{"test road", "case"}, c.callee, push, 2, read});
    }
    EXPECT_EQ(outcome.status, c.status) << c.what;
    EXPECT_EQ(outcome.value, c.value) << c.what;
    // The counting reader runs once after a successful call and not at all otherwise; the case
    // with lost results uses the other reader.
    EXPECT_EQ(readerCalls, c.status == Status::Called ? 1 : 0) << c.what;
    ASSERT_EQ(lua_gettop(L), 1) << c.what;
    EXPECT_STREQ(lua_tostring(L, 1), "the caller's") << c.what;
    lua_settop(L, 0);
    expectRuns("assert(calls == " + std::to_string(c.calls) + ", calls)");
    if (c.logged == nullptr) {
      EXPECT_TRUE(log.lines().empty()) << c.what << ": " << (log.lines().empty() ? "" : log.lines()[0]);
      continue;
    }
    ASSERT_EQ(log.lines().size(), 1u) << c.what;
    EXPECT_EQ(log.lines()[0].rfind(c.logged, 0), 0u) << c.what << ": " << log.lines()[0];
    // Each case that logs must also hand the caller a reason.
    EXPECT_FALSE(outcome.reason.empty()) << c.what;
  }
}

// A call the engine makes from inside a binding (a query's function, a callback a binding
// fires): what does not fit is the road's failure, logged, and never an error of the binding.
int boundedDispatchBinding(lua_State* L) {
  auto* stack = static_cast<gx::LuaStack*>(lua_touserdata(L, lua_upvalueindex(1)));
  const int handler = static_cast<int>(lua_tointeger(L, 1));
  gx::ScriptCallOutcome outcome;
  {
    // Held only around the dispatch, so that the pushes afterwards work with the normal allocator.
    NoMoreMemory bound(L);
    outcome =
        stack->dispatch({{"inside a binding"}, gx::ScriptCallee::handler(handler), [](lua_State* state) {
                           // Room for 1024 array slots needs a new block, which is refused, so the
                           // push itself fails and the handler is never reached.
                           lua_createtable(state, 1024, 0);
                           return 1;
                         }});
  }
  lua_pushboolean(L, outcome.status == gx::ScriptCallOutcome::Status::NotCalled);
  // The height is read before this push: the handler id and the boolean make 2. With the number
  // itself, three values are returned.
  lua_pushinteger(L, lua_gettop(L));
  return 3;
}

TEST_F(Stack, ACallThatDoesNotFitInsideABindingIsNoErrorOfTheBinding) {
  setBinding("binding", boundedDispatchBinding);
  expectRuns("called = false function handler() called = true end");
  gxtest::LogCapture log;
  // The binding must return normally for these assertions to run at all; had the memory error
  // escaped from the dispatch, the script would have stopped at the call.
  expectRuns("local h, notCalled, top = binding(" + std::to_string(functionId("handler")) +
             ") assert(notCalled == true) assert(top == 2, top) assert(called == false)");
  EXPECT_TRUE(log.contains("[LUA ERROR] inside a binding: not called: not enough memory"));
}

// A binding that calls a script function by id in the middle of its own work, as an engine
// event fired from inside a binding does.
int nestedCallBinding(lua_State* L) {
  auto* stack = static_cast<gx::LuaStack*>(lua_touserdata(L, lua_upvalueindex(1)));
  const int handler = static_cast<int>(lua_tointeger(L, 1));
  // Sits below the call's argument, so a call that cleared too much would lose it.
  lua_pushstring(L, "pushed by the binding");
  stack->pushString("argument");
  // Consumes just the one argument pushed above, not the two arguments of the binding.
  stack->executeFunctionByHandler(handler, 1);
  // Its arguments and what it pushed before the call are still there.
  lua_pushinteger(L, lua_gettop(L));
  return 4;
}

TEST_F(Stack, ACallFromInsideABindingLeavesTheBindingsStackAlone) {
  setBinding("binding", nestedCallBinding);
  expectRuns("function handler(a) seen = a end");
  const int handler = functionId("handler");
  expectRuns("local h, second, pushed, top = binding(" + std::to_string(handler) +
             ", 'second') assert(seen == 'argument') assert(h == " + std::to_string(handler) +
             ") assert(second == 'second') assert(pushed == 'pushed by the binding') assert(top == 3)");
  // Without a function the arguments go too, and nothing else.
  lua_pushstring(L, "keep");
  // Two arguments for an id that names nothing: both must be removed, which leaves only "keep" and
  // a height of 1.
  stack->pushInt(1);
  stack->pushInt(2);
  EXPECT_EQ(stack->executeFunctionByHandler(987654, 2), 0);
  EXPECT_EQ(lua_gettop(L), 1);
  lua_settop(L, 0);
}

TEST_F(Stack, ArraysOfResultsArriveLastFirst) {
  expectRuns("function two() return 1, 'x' end function objects() return nil, true end");
  gx::__Array* results = gx::__Array::create();
  // Results are taken from the top of the stack down, so for `1, 'x'` index 0 holds 'x' and index
  // 1 holds the number, stored as a double.
  EXPECT_TRUE(stack->executeFunctionReturnArray(functionId("two"), 0, 2, *results));
  ASSERT_EQ(results->count(), 2);
  EXPECT_EQ(dynamic_cast<gx::__String*>(results->getObjectAtIndex(0))->getCString(), std::string("x"));
  EXPECT_EQ(dynamic_cast<gx::__Double*>(results->getObjectAtIndex(1))->getValue(), 1);
  // Emptied so that the count below covers only what later calls add.
  results->removeAllObjects();
  // Asking for no results is answered with false, unlike a missing function, which answers true.
  EXPECT_FALSE(stack->executeFunctionReturnArray(functionId("two"), 0, 0, *results));
  EXPECT_TRUE(stack->executeFunctionReturnArray(987654, 0, 1, *results)) << "no function: nothing to do";
  // Of nil and true only the boolean is stored, so the array can be shorter than the number of
  // results asked for, and positions do not map back to results.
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
  // One argument and two results: with index 3 the function gives 30 and 60. The last result is on
  // top, so the height is at -1 and the width at -2.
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
  // The argument is removed for a missing function as well, and the null reader does no harm
  // because there is nothing to read.
  stack->pushInt(3);
  EXPECT_TRUE(stack->executeFunction(987654, 1, 1, nullptr));
  EXPECT_EQ(lua_gettop(L), 1);
  lua_settop(L, 0);
}

TEST_F(Stack, PrintWritesNothingAndReleasePrintLogsItsArguments) {
  gxtest::LogCapture log;
  expectRuns("print('hello', 1)");
  EXPECT_TRUE(log.lines().empty());
  // Tables and functions appear as their type name without an address, so the expected line is the
  // same in each run. Values are joined by tabs, and nil keeps its place.
  expectRuns("release_print(1, nil, true, {}, print, 2.5, 'text')");
  // A call without arguments still writes a line, holding the prefix alone.
  expectRuns("release_print()");
  ASSERT_EQ(log.lines().size(), 2u);
  EXPECT_EQ(log.lines()[0], "[LUA-print] 1\tnil\ttrue\ttable\tfunction\t2.5\ttext");
  EXPECT_EQ(log.lines()[1], "[LUA-print] ");
}

TEST_F(Stack, SearchPathsLoadersAndReload) {
  // Emptied first so that the whole resulting path can be compared; the new entry is appended
  // after a semicolon.
  expectRuns("package.path = ''");
  stack->addSearchPath("/games/a");
  expectRuns("assert(package.path == ';/games/a/?.lua', package.path)");

  // Remembers the searchers and their number, to tell insertion from replacement.
  expectRuns("count = #package.loaders first = package.loaders[1] second = package.loaders[2]");
  stack->addLuaLoader([](lua_State*) { return 0; });
  // A null loader adds nothing, so the list grows by one in all. The real one goes in at position
  // 2 and moves the old second searcher to 3.
  stack->addLuaLoader(nullptr);
  expectRuns(R"(
    assert(#package.loaders == count + 1)
    assert(package.loaders[1] == first, "the preload searcher stays first")
    assert(package.loaders[3] == second)
  )");

  // The module counts its own runs and returns the count, so require leaves `loads` at 1.
  expectRuns(R"(
    loads = 0
    package.preload.counted = function() loads = loads + 1 return loads end
    require 'counted'
  )");
  EXPECT_EQ(stack->reload(""), 1);
  EXPECT_EQ(stack->reload(nullptr), 1);
  // A second run gives 2, which is possible only if the cached module was dropped first, since
  // require otherwise returns the stored value. That `loads` is 2 afterwards also shows the calls
  // before this one ran nothing.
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
        // A null message is replaced by "unknown". Inside a running call the assertion becomes a
        // Lua error, which unwinds through `f` to the error handler.
        static_cast<gx::LuaStack*>(lua_touserdata(state, lua_upvalueindex(1)))->handleAssert(nullptr);
        return 0;
      },
      1);
  lua_setglobal(L, "engineAssert");
  expectRuns("function f() engineAssert() end");
  // Stores the message in a global, since the C++ side only sees a result of 0.
  expectRuns("function __G__TRACKBACK__(message) caught = message end");
  EXPECT_EQ(stack->executeGlobalFunction("f"), 0);
  // The last argument to find turns patterns off, so the text is matched literally.
  expectRuns("assert(caught:find('ASSERT FAILED ON LUA EXECUTE: unknown', 1, true), caught)");
}

TEST_F(Stack, ReallocatedHandlersNameTheSameFunctionIndependently) {
  expectRuns("function f() return 5 end");
  const int first = functionId("f");
  const int second = stack->reallocateScriptHandler(first);
  EXPECT_NE(second, first);
  // Each id holds the function by itself, so removing the first leaves the second working.
  stack->removeScriptHandler(first);
  EXPECT_EQ(stack->executeFunctionByHandler(second, 0), 5);
  // An id already removed has no function to copy: the answer is -1, and the stack stays empty.
  EXPECT_EQ(stack->reallocateScriptHandler(first), -1);
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(Stack, ValuesArePushedOneEach) {
  stack->pushInt(1);
  stack->pushFloat(0.5f);
  // 2 to the power 40 is 1099511627776, beyond 32 bits but exact in a double, so a push that
  // narrowed it would show.
  stack->pushLong(1L << 40);
  stack->pushBoolean(true);
  stack->pushString(nullptr);
  // The explicit length keeps the zero byte in the middle; a push that stopped there would give
  // length 1 instead of 3.
  stack->pushString("a\0b", 3);
  stack->pushNil();
  stack->pushObject(nullptr, "gxtest.Node");
  // The null string and the null object each push a nil instead of being skipped, so eight pushes
  // make eight values and each index equals the order of pushing.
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
