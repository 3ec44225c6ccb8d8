// The Lua engine's event roads: ScriptEvents through sendEvent and handler-type events
// through handleEvent, what each pushes, what it returns, and the Lua stack it leaves.
// (Layer input driven through the real view and dispatcher is in tests/lua.)
#include <gtest/gtest.h>

#include <cstring>

#include "LuaTestSupport.h"
#include "base/Event.h"
#include "base/Touch.h"
#include "scripting/lua/ScriptHandlerMgr.h"
#include "scripting/lua/tolua_fix.h"
#include "support/LogCapture.h"

namespace luatest {
namespace {

using Type = gx::ScriptHandlerMgr::HandlerType;

// Drives the engine's two event entries with payloads built by hand, then checks what they return,
// what reached Lua and how high the stack stands. Handlers made here append their arguments to the
// Lua table `calls`, so a test fires an event from C++ and asserts on that table from Lua. A
// handler is found either through the ScriptHandlerMgr singleton, by target address and type, or
// by the function id inside the payload. Indices into `calls` follow the order of the sends within
// a test, so inserting or moving a send shifts the assertions after it.
class Engine : public LuaStackTest {
 protected:
  // A fresh `calls` has to exist before any handler runs, because the recording code indexes it;
  // the new table also makes numbering start at 1 in each test.
  void SetUp() override {
    LuaStackTest::SetUp();
    expectRuns("calls = {}");
  }
  // The handler manager is a singleton, so what a test hung on `object` is taken off here, before
  // the base class tears down. Tests that hang functions on a node of their own release that node
  // themselves.
  void TearDown() override {
    gx::ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(&object);
    LuaStackTest::TearDown();
  }
  // A function id for `function(...) <body> end`; every call's arguments are appended to
  // the global `calls` (as tables with n).
  int function(const std::string& body = "") {
    // The body follows the recording, so a call counts even when the body raises an error. The
    // field n keeps the true argument count, trailing nils included, which the length operator
    // could not give.
    EXPECT_EQ(run("return function(...) calls[#calls + 1] = {n = select('#', ...), ...} " + body + " end", 1),
              "");
    // The id keeps the function alive, so the copy on the stack can be popped and tests start from
    // an unchanged height.
    const int id = toluafix_ref_function(L, lua_gettop(L), 0);
    lua_pop(L, 1);
    return id;
  }
  void handle(void* target, Type type, const std::string& body = "") {
    gx::ScriptHandlerMgr::getInstance()->addObjectHandler(target, function(body), type);
  }
  // The data pointer is untyped, so its real type must fit the kind: ScriptHandlerEventData for
  // node, component and control events, NamedScriptEventData for generic ones,
  // SchedulerTickEventData for ticks.
  int send(gx::ScriptEventKind kind, void* data) {
    gx::ScriptEvent event(kind, data);
    return engine->sendEvent(&event);
  }
  void expectCalls(const std::string& condition) { expectRuns("assert(" + condition + ")"); }

  // Its value is never read; the address alone is the key.
  int object = 0;  // an address to hang handlers on
};

TEST_F(Engine, NullEventsAndKindsWithoutAHandlerCallNothing) {
  EXPECT_EQ(engine->sendEvent(nullptr), 0);
  EXPECT_EQ(send(gx::SCRIPT_EVENT_RESTART_GAME, nullptr), 0);
  int action = 0;
  gx::ScriptHandlerEventData data(&object, &action);
  EXPECT_EQ(send(gx::SCRIPT_EVENT_COMPONENT, &data), 0);
  EXPECT_EQ(send(gx::SCRIPT_EVENT_NODE, &data), 0) << "no handler registered";
  EXPECT_EQ(engine->executeSchedule(0, 0.5f), 0);
  // With one value on the stack beforehand, a height of 1 afterwards shows that the road without a
  // handler neither pops the caller's value nor leaves one of its own.
  lua_pushstring(L, "untouched");
  EXPECT_EQ(send(gx::SCRIPT_EVENT_NODE, &data), 0);
  EXPECT_EQ(lua_gettop(L), 1);
  lua_settop(L, 0);
}

TEST_F(Engine, NodeEventsNameTheirAction) {
  // The answer 3 tells a handler that ran from the 0 given when nothing was called.
  handle(&object, Type::NODE_LIFECYCLE, "return 3");
  // The position in this array is the action number, so action 0 must arrive as 'enter' and action
  // 4 as 'cleanup'.
  const char* names[] = {"enter", "exit", "enterTransitionFinish", "exitTransitionStart", "cleanup"};
  for (int action = 0; action < 5; ++action) {
    gx::ScriptHandlerEventData data(&object, &action);
    EXPECT_EQ(send(gx::SCRIPT_EVENT_NODE, &data), 3);
    expectCalls("calls[" + std::to_string(action + 1) + "][1] == '" + names[action] + "'");
  }
  // One past the last known action: the handler would have answered 3 and made a sixth entry, so 0
  // and five entries prove it was not called.
  int unknown = 5;
  gx::ScriptHandlerEventData data(&object, &unknown);
  EXPECT_EQ(send(gx::SCRIPT_EVENT_NODE, &data), 0);
  expectCalls("#calls == 5");
}

TEST_F(Engine, ControlEventsCallEveryBitsFunctionWithTheWholeMask) {
  auto* control = new ProbeNode();
  gx::ScriptHandlerMgr* handlers = gx::ScriptHandlerMgr::getInstance();
  handlers->addObjectHandler(control, function("return 'first'"), Type::CONTROL_EVENT_BIT_0);
  handlers->addObjectHandler(control, function("return 22"), Type::CONTROL_EVENT_BIT_2);
  // 5 is binary 101, so the functions of bits 0 and 2 both run, in that order, and each receives 5
  // rather than its own bit.
  int mask = 5;
  gx::ScriptHandlerEventData data(control, &mask);
  EXPECT_EQ(send(gx::SCRIPT_EVENT_CONTROL, &data), 22) << "the last call's result";
  // Makes the same object visible to Lua, so that the recorded first argument can be compared with
  // it.
  setGlobalObject("control", control, "cc.Ref");
  expectCalls("#calls == 2 and calls[1][1] == control and calls[1][2] == 5 and calls[2][2] == 5");
  // 2 is binary 10, which selects bit 1 alone, and no function is registered for that bit.
  mask = 2;  // a bit without a function
  EXPECT_EQ(send(gx::SCRIPT_EVENT_CONTROL, &data), 0);
  control->release();
}

TEST_F(Engine, NamedEventsPassTheirSourceWhenThereIsOne) {
  auto* source = new ProbeUnregistered();
  const int handler = function("return 4");
  gx::NamedScriptEventData withSource(handler, "clicked", source, "");
  EXPECT_EQ(send(gx::SCRIPT_EVENT_GENERIC, &withSource), 4);
  expectCalls("calls[1].n == 2 and calls[1][1] == 'clicked' and tolua.type(calls[1][2]) == 'cc.Ref'");
  // The same source under another type name: the pushed value still equals the first one, but its
  // tolua type is now the one named.
  gx::NamedScriptEventData named(handler, "typed", source, "gxtest.Label");
  send(gx::SCRIPT_EVENT_GENERIC, &named);
  expectCalls("calls[2][2] == calls[1][2] and tolua.type(calls[2][2]) == 'gxtest.Label'");
  // A null source is left out rather than pushed as nil, so n is 1 even though a type name is
  // given.
  gx::NamedScriptEventData withoutSource(handler, "alone", nullptr, "gxtest.Node");
  send(gx::SCRIPT_EVENT_GENERIC, &withoutSource);
  // Function id 0 means no handler, so this send adds nothing and the total below stays at four.
  gx::NamedScriptEventData noHandler(0, "never", nullptr, "");
  EXPECT_EQ(send(gx::SCRIPT_EVENT_GENERIC, &noHandler), 0);
  EXPECT_EQ(engine->executeEvent(handler, "direct", nullptr, nullptr), 4);
  expectCalls("#calls == 4 and calls[3].n == 1 and calls[3][1] == 'alone' and calls[4][1] == 'direct'");
  source->release();
}

TEST_F(Engine, ScriptTimersPassTheirElapsedTime) {
  const int handler = function("return 1");
  // 0.25 and 0.5 have exact float forms, so they can be compared with Lua's doubles without a
  // tolerance.
  gx::SchedulerTickEventData tick(handler, 0.25f);
  EXPECT_EQ(send(gx::SCRIPT_EVENT_SCHEDULER_TICK, &tick), 1);
  EXPECT_EQ(engine->executeSchedule(handler, 0.5f), 1);
  expectCalls("calls[1][1] == 0.25 and calls[2][1] == 0.5");
}

TEST_F(Engine, HandlerTypeEventsPushWhatTheirPayloadHolds) {
  // This one event goes into each payload that has an event, so calls[1][1] serves as the
  // reference the later calls are compared with.
  gx::EventCustom custom("custom");
  gx::Acceleration acceleration;
  // 0.1 and 1/3 are inexact in binary; they equal Lua's own values only if they travel as doubles,
  // never narrowed to float.
  acceleration.x = 0.1;
  acceleration.y = -0.2;
  acceleration.z = 1.0 / 3;
  acceleration.timestamp = 12.5;
  auto* touch = new gx::Touch();
  touch->setTouchInfo(3, 10, 20);

  handle(&object, Type::ACCELERATION_LISTENER, "return 1");
  gx::AccelerationEventPayload accelerationPayload{&acceleration, &custom};
  gx::ScriptHandlerEventData accelerationData(&object, &accelerationPayload);
  EXPECT_EQ(engine->handleEvent(Type::ACCELERATION_LISTENER, &accelerationData), 1);
  // The five arguments are the event, x, y, z and the timestamp, which puts z at index 4.
  expectCalls(
      "calls[1].n == 5 and tolua.iskindof(calls[1][1], 'cc.Event') and calls[1][2] == 0.1 "
      "and calls[1][4] == 1 / 3 and calls[1][5] == 12.5");

  handle(&object, Type::CUSTOM_EVENT_LISTENER);
  gx::ScriptHandlerEventData customData(&object, &custom);
  engine->handleEvent(Type::CUSTOM_EVENT_LISTENER, &customData);
  expectCalls("calls[2].n == 1 and calls[2][1] == calls[1][1]");

  handle(&object, Type::KEY_RELEASED_LISTENER);
  gx::KeyboardEventPayload keyboard{18, &custom};
  gx::ScriptHandlerEventData keyboardData(&object, &keyboard);
  engine->handleEvent(Type::KEY_RELEASED_LISTENER, &keyboardData);
  expectCalls("calls[3][1] == 18 and calls[3][2] == calls[1][1]");

  // A boolean answer comes back as an integer, true as 1.
  handle(&object, Type::SINGLE_TOUCH_BEGAN, "return true");
  gx::TouchEventPayload single{touch, &custom};
  gx::ScriptHandlerEventData singleData(&object, &single);
  EXPECT_EQ(engine->handleEvent(Type::SINGLE_TOUCH_BEGAN, &singleData), 1);
  expectCalls("tolua.type(calls[4][1]) == 'cc.Touch' and calls[4][2] == calls[1][1]");
  // Without an event the handler is not called: it would have answered 1, and the next recorded
  // call is still number 5.
  gx::TouchEventPayload noEvent{touch, nullptr};
  gx::ScriptHandlerEventData noEventData(&object, &noEvent);
  EXPECT_EQ(engine->handleEvent(Type::SINGLE_TOUCH_BEGAN, &noEventData), 0);

  auto* second = new gx::Touch();
  handle(&object, Type::MULTI_TOUCH_MOVED);
  // The touches arrive as one Lua array in the first argument, followed by the event, not as an
  // argument for each touch.
  gx::TouchesEventPayload multi{{touch, second}, &custom};
  gx::ScriptHandlerEventData multiData(&object, &multi);
  engine->handleEvent(Type::MULTI_TOUCH_MOVED, &multiData);
  expectCalls("#calls[5][1] == 2 and calls[5][1][1] == calls[4][1] and calls[5][2] == calls[1][1]");
  // This handler returns nothing, so the 0 alone proves little; that the mouse call below is
  // number 6 shows the empty list was not delivered.
  gx::TouchesEventPayload none{{}, &custom};
  gx::ScriptHandlerEventData noneData(&object, &none);
  EXPECT_EQ(engine->handleEvent(Type::MULTI_TOUCH_MOVED, &noneData), 0);

  handle(&object, Type::MOUSE_MOVED, "return 2");
  gx::MouseEventPayload mouse{&custom};
  gx::ScriptHandlerEventData mouseData(&object, &mouse);
  EXPECT_EQ(engine->handleEvent(Type::MOUSE_MOVED, &mouseData), 2);
  expectCalls("#calls == 6 and calls[6][1] == calls[1][1]");

  // Types that other code calls itself, and types without a handler.
  EXPECT_EQ(engine->handleEvent(Type::CONTACT_BEGAN, &mouseData), 0);
  EXPECT_EQ(engine->handleEvent(Type::MOUSE_BUTTON_DOWN, &mouseData), 0);
  // Null data answers 0 even though a mouse handler that returns 2 is registered on `object`.
  EXPECT_EQ(engine->handleEvent(Type::MOUSE_MOVED, nullptr), 0);
  expectCalls("#calls == 6");
  EXPECT_EQ(lua_gettop(L), 0);
  touch->release();
  second->release();
}

TEST_F(Engine, ArmatureCallbacksAlwaysAnswerZero) {
  auto* armature = new ProbeNode();
  // The 7 must never come back: the handler runs, but its result is dropped.
  handle(&object, Type::ARMATURE_WRAPPER_CALLBACK, "return 7");
  gx::ArmatureMovementEventData movement{armature, 1, "walk"};
  gx::ArmatureWrapperEventPayload payload{gx::ArmatureWrapperEventPayload::MOVEMENT_EVENT, &movement};
  gx::ScriptHandlerEventData data(&object, &payload);
  EXPECT_EQ(engine->handleEvent(Type::ARMATURE_WRAPPER_CALLBACK, &data), 0);
  gx::ArmatureFrameEventData frame{armature, "hit", 2, 3};
  // `data` holds the address of `payload`, so assigning a new value here changes what the next
  // handleEvent delivers.
  payload = {gx::ArmatureWrapperEventPayload::FRAME_EVENT, &frame};
  engine->handleEvent(Type::ARMATURE_WRAPPER_CALLBACK, &data);
  // Progress reaches Lua as a single number with no armature before it, hence n == 1 in the third
  // call.
  float progress = 0.5f;
  payload = {gx::ArmatureWrapperEventPayload::ASYNC_LOAD_PROGRESS, &progress};
  engine->handleEvent(Type::ARMATURE_WRAPPER_CALLBACK, &data);
  // No function is called for kind 3. The handled kinds answer 0 as well, so the proof is the
  // count of three calls below.
  payload = {3, &progress};
  EXPECT_EQ(engine->handleEvent(Type::ARMATURE_WRAPPER_CALLBACK, &data), 0);
  expectCalls(R"(#calls == 3
    and calls[1].n == 3 and calls[1][2] == 1 and calls[1][3] == 'walk'
    and calls[2].n == 4 and calls[2][1] == calls[1][1] and calls[2][2] == 'hit' and calls[2][4] == 3
    and calls[3].n == 1 and calls[3][1] == 0.5)");
  EXPECT_EQ(lua_gettop(L), 0);
  armature->release();
}

TEST_F(Engine, TableViewEventsAndQueries) {
  auto* view = new ProbeNode();
  auto* cell = new ProbeNode();
  gx::ScriptHandlerMgr* handlers = gx::ScriptHandlerMgr::getInstance();
  handlers->addObjectHandler(view, function(), Type::TABLE_CELL_TAPPED);
  // Lua pushes 40 first and 30 last, so the reader finds the width at -2 and the height at -1.
  handlers->addObjectHandler(view, function("return 40, 30"), Type::TABLE_CELL_SIZE_QUERY);
  handlers->addObjectHandler(view, function("return 12"), Type::TABLE_CELL_COUNT_QUERY);

  gx::TableViewEventPayload tapped{cell};
  gx::ScriptHandlerEventData tappedData(view, &tapped);
  engine->handleEvent(Type::TABLE_CELL_TAPPED, &tappedData);
  // A tap without a cell is dropped before the handler, so one entry remains.
  gx::TableViewEventPayload noCell{nullptr};
  gx::ScriptHandlerEventData noCellData(view, &noCell);
  EXPECT_EQ(engine->handleEvent(Type::TABLE_CELL_TAPPED, &noCellData), 0);
  expectCalls("#calls == 1 and calls[1].n == 2");

  long index = 4;
  // The payload's one pointer carries a cell for a tap and the address of a long for a query; the
  // event type decides how it is read, so the two must match.
  gx::TableViewEventPayload query{&index};
  gx::ScriptHandlerEventData queryData(view, &query);
  int results = 0;
  double width = 0;
  EXPECT_EQ(engine->handleEvent(Type::TABLE_CELL_SIZE_QUERY, &queryData, 1,
                                [&](lua_State* state, int count) {
                                  results = count;
                                  width = lua_tonumber(state, -2);
                                  // The reader takes the results off the stack itself.
                                  lua_pop(state, count);
                                }),
            1);
  EXPECT_EQ(results, 2) << "the size query asks for two results whatever the caller asked";
  EXPECT_EQ(width, 40);
  expectCalls("calls[2].n == 2 and calls[2][2] == 4");
  // Asked for no results and given no reader, the count query does not even run its function,
  // which would have answered 12.
  EXPECT_EQ(engine->handleEvent(Type::TABLE_CELL_COUNT_QUERY, &queryData, 0, nullptr), 0);
  // A tap is no query, so the overload that reads results answers 0 without calling the handler
  // registered for it.
  EXPECT_EQ(engine->handleEvent(Type::TABLE_CELL_TAPPED, &queryData, 1, nullptr), 0);
  expectCalls("#calls == 2");
  EXPECT_EQ(lua_gettop(L), 0);
  view->release();
  cell->release();
}

TEST_F(Engine, AHandlerThatFailsIsLoggedWithItsTracebackAndAnswersZero) {
  gxtest::LogCapture log;
  // An error answers 0 just as an empty return does, so the log is what tells the two apart.
  handle(&object, Type::NODE_LIFECYCLE, "error('handler broke')");
  int action = 0;
  gx::ScriptHandlerEventData data(&object, &action);
  EXPECT_EQ(send(gx::SCRIPT_EVENT_NODE, &data), 0);
  EXPECT_TRUE(log.contains("handler broke"));
  EXPECT_TRUE(log.contains("stack traceback"));
  EXPECT_EQ(lua_gettop(L), 0);
}

// A binding that makes the engine send a node event while it runs, as removing a node from
// a script does, then returns all it has on the stack.
int nestedEventBinding(lua_State* L) {
  auto* object = lua_touserdata(L, lua_upvalueindex(1));
  // Action 1 is 'exit', the name the calling test looks for.
  int action = 1;
  gx::ScriptHandlerEventData data(object, &action);
  gx::ScriptEvent event(gx::SCRIPT_EVENT_NODE, &data);
  gx::ScriptEngineManager::getInstance()->getScriptEngine()->sendEvent(&event);
  gx::ScriptEngineManager::getInstance()->getScriptEngine()->executeString("nested = (nested or 0) + 1");
  // Returning everything makes a disturbed stack visible: a value dropped or left behind by either
  // nested call would shift or replace what the script receives.
  return lua_gettop(L);
}

TEST_F(Engine, AnEventSentFromInsideABindingLeavesTheBindingsArguments) {
  handle(&object, Type::NODE_LIFECYCLE, "nested = (nested or 0) + 1");
  lua_pushlightuserdata(L, &object);
  lua_pushcclosure(L, nestedEventBinding, 1);
  lua_setglobal(L, "binding");
  // The count is 2 because the handler adds one and the string the binding executes adds another.
  expectRuns(R"(
    local a, b, c = binding(1, 'two', 3)
    assert(a == 1 and b == 'two' and c == 3)
    assert(nested == 2 and calls[1][1] == 'exit')
  )");
}

TEST_F(Engine, ConfigurationGoesToTheScriptsParser) {
  // The script has not defined its parser yet, so there is nothing to call and the answer is
  // false.
  EXPECT_FALSE(engine->parseConfig(gx::ScriptEngineProtocol::ConfigType::STUDIO_TRIGGERS, "[]"));
  // The answer depends on the kind, which shows that the script's boolean is passed on: the
  // triggers kind arrives as 1 and gives true, NONE arrives as 0 and gives false.
  expectRuns("function __onParseConfig(kind, text) parsed = {kind, text} return kind == 1 end");
  EXPECT_TRUE(engine->parseConfig(gx::ScriptEngineProtocol::ConfigType::STUDIO_TRIGGERS, "[1]"));
  EXPECT_FALSE(engine->parseConfig(gx::ScriptEngineProtocol::ConfigType::NONE, ""));
  expectRuns("assert(parsed[1] == 0 and parsed[2] == '')");
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(Engine, ForwardersAnswerAndKeepTheStackHeight) {
  // One value stays underneath throughout, so each forwarder must come back to height 1.
  lua_pushstring(L, "kept");
  EXPECT_EQ(engine->executeString("return 6"), 6);
  EXPECT_EQ(engine->executeGlobalFunction("nothing"), 0);
  const int handler = function();
  const int copy = engine->reallocateScriptHandler(handler);
  EXPECT_NE(copy, handler);
  EXPECT_EQ(lua_gettop(L), 1);
  // Removing the first id must leave the copy callable; since the function returns nothing, the
  // recorded call is the evidence, not the 0.
  engine->removeScriptHandler(handler);
  EXPECT_EQ(stack->executeFunctionByHandler(copy, 0), 0);
  expectCalls("#calls == 1");
  EXPECT_FALSE(engine->handleAssert("outside a call"));
  lua_settop(L, 0);
}

}  // namespace
}  // namespace luatest
