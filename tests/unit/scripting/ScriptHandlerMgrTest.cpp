// The handler manager: per-object (type, function id) pairs, the ids it releases, custom
// types, and the Lua class "ScriptHandlerMgr".
#include <gtest/gtest.h>

#include <thread>

#include "LuaTestSupport.h"
#include "scripting/lua/ScriptHandlerMgr.h"
#include "scripting/lua/tolua_fix.h"

namespace luatest {
namespace {

using Type = gx::ScriptHandlerMgr::HandlerType;

// Handlers here are stored references to the global f. Tests follow them by id: newId makes one,
// the manager takes it over, and alive tells whether it has been released.
class Handlers : public LuaStackTest {
 protected:
  void SetUp() override {
    LuaStackTest::SetUp();
    expectRuns("function f() return 1 end");
  }
  // A new function id for the global f.
  int newId() {
    lua_getglobal(L, "f");
    // Storing f again gives another id for the same function, so a test can tell which of several
    // handlers was released.
    const int id = toluafix_ref_function(L, -1, 0);
    lua_pop(L, 1);
    return id;
  }
  bool alive(int id) {
    // A released id pushes nil, so asking for a function is enough to tell whether the id is still
    // stored.
    toluafix_get_function_by_refid(L, id);
    const bool isFunction = lua_isfunction(L, -1);
    lua_pop(L, 1);
    return isFunction;
  }
  gx::ScriptHandlerMgr* manager() { return gx::ScriptHandlerMgr::getInstance(); }
  int object = 0;  // any address serves as an object
};

// An object has one handler for each built-in type. Adding another releases the old id and puts
// the new pair at the end, and the position matters because the number of a custom type depends on
// the last pair.
TEST_F(Handlers, ReplacingATypeReleasesItsFunctionAndMovesItLast) {
  EXPECT_EQ(manager()->getObjectHandler(&object, Type::NODE_LIFECYCLE), 0);
  const int first = newId();
  const int keypad = newId();
  const int second = newId();
  manager()->addObjectHandler(&object, first, Type::NODE_LIFECYCLE);
  manager()->addObjectHandler(&object, keypad, Type::LAYER_KEYPAD);
  manager()->addObjectHandler(&object, second, Type::NODE_LIFECYCLE);
  EXPECT_FALSE(alive(first));
  EXPECT_EQ(manager()->getObjectHandler(&object, Type::NODE_LIFECYCLE), second);
  // The replaced type is now last: a custom type follows it.
  EXPECT_EQ(manager()->addCustomHandler(&object, newId()), Type::CUSTOM_HANDLER_BASE);

  manager()->removeObjectHandler(&object, Type::LAYER_TOUCHES);  // absent: nothing released
  EXPECT_TRUE(alive(keypad));
  manager()->removeObjectHandler(&object, Type::LAYER_KEYPAD);
  EXPECT_FALSE(alive(keypad));
  EXPECT_EQ(manager()->getObjectHandler(&object, Type::LAYER_KEYPAD), 0);
  // Registering the id a type already has keeps it alive.
  manager()->addObjectHandler(&object, second, Type::NODE_LIFECYCLE);
  // Releasing the old id as in a replacement would here drop the very function that was just
  // registered.
  EXPECT_TRUE(alive(second));
  // The manager finds handlers by address, so pairs left behind could turn up for another object
  // at the same place.
  manager()->removeObjectAllHandlers(&object);
}

TEST_F(Handlers, CustomTypesNeverMeetBuiltInOnes) {
  int fresh = 0;
  EXPECT_EQ(manager()->addCustomHandler(&fresh, newId()), Type::CUSTOM_HANDLER_BASE);
  // Custom numbers count up from the object's last custom pair, so the second is 10001. For widget
  // the last pair is a built-in type, and counting starts at the base again.
  EXPECT_EQ(static_cast<int>(manager()->addCustomHandler(&fresh, newId())), 10001);
  int widget = 0;
  manager()->addObjectHandler(&widget, newId(), Type::NODE_LIFECYCLE);
  EXPECT_EQ(manager()->addCustomHandler(&widget, newId()), Type::CUSTOM_HANDLER_BASE);
  EXPECT_NE(manager()->getObjectHandler(&widget, Type::NODE_LIFECYCLE), 0);
  manager()->removeObjectAllHandlers(&fresh);
  manager()->removeObjectAllHandlers(&widget);
}

TEST_F(Handlers, RemovingAllReleasesEveryFunctionOfTheObject) {
  // Counting the registry shows that the functions themselves are released and not just the
  // manager's pairs: three handlers add 3, and one call takes them all away.
  const int functions = registryCount(TOLUA_REFID_FUNCTION_MAPPING);
  for (Type type : {Type::NODE_LIFECYCLE, Type::LAYER_TOUCHES, Type::LAYER_ACCELERATION}) {
    manager()->addObjectHandler(&object, newId(), type);
  }
  EXPECT_EQ(registryCount(TOLUA_REFID_FUNCTION_MAPPING), functions + 3);
  manager()->removeObjectAllHandlers(&object);
  EXPECT_EQ(registryCount(TOLUA_REFID_FUNCTION_MAPPING), functions);
  EXPECT_EQ(manager()->getObjectHandler(&object, Type::LAYER_TOUCHES), 0);
}

TEST_F(Handlers, PairsThatShareAFunctionIdEachOwnOne) {
  // A control registers one function for each bit of its event mask.
  const int id = newId();
  manager()->addObjectHandler(&object, id, Type::CONTROL_EVENT_BIT_0);
  manager()->addObjectHandler(&object, id, Type::CONTROL_EVENT_BIT_1);
  // The manager gave the second pair an id of its own for the same function. If both shared one,
  // removing bit 0 would leave bit 1 with a released id.
  const int bit1 = manager()->getObjectHandler(&object, Type::CONTROL_EVENT_BIT_1);
  EXPECT_NE(bit1, id);
  manager()->removeObjectHandler(&object, Type::CONTROL_EVENT_BIT_0);
  EXPECT_FALSE(alive(id));
  EXPECT_TRUE(alive(bit1)) << "the other pair still calls its function";
  manager()->removeObjectAllHandlers(&object);
  EXPECT_FALSE(alive(bit1));
}

TEST_F(Handlers, AnyDyingObjectTakesItsHandlersAlong) {
  // Engine code may register handlers for an object that never reached a script.
  auto* node = new ProbeNode();
  const int id = newId();
  manager()->addObjectHandler(node, id, Type::CALL_FUNC_ACTION);
  node->release();
  endFrame();
  EXPECT_FALSE(alive(id));
  // The node is dead by now, and only its address is used, as the key of the lookup.
  EXPECT_EQ(manager()->getObjectHandler(node, Type::CALL_FUNC_ACTION), 0)
      << "a reused address inherits nothing";
}

TEST_F(Handlers, ObjectsDyingOnOtherThreadsLeaveTheScriptSideAlone) {
  // The Lua state and the handler manager belong to the main thread: an object whose last
  // reference goes on another thread (the texture loader drops images there) must not touch
  // them from that thread.
  auto* node = new ProbeNode();
  const int id = newId();
  manager()->addObjectHandler(node, id, Type::NODE_LIFECYCLE);
  std::thread worker([node] { node->release(); });
  // Waits until the release is over, so that the checks below see its full effect.
  worker.join();
  EXPECT_TRUE(alive(id)) << "nothing was released off the main thread";
  // The death on the worker thread left the pair in place, so it is removed here by address on the
  // main thread.
  manager()->removeObjectAllHandlers(node);
  EXPECT_FALSE(alive(id));
}

TEST_F(Handlers, ScriptsRegisterAndUnregisterThroughTheManagerClass) {
  auto* node = new ProbeNode();
  setGlobalObject("node", node, "gxtest.Node");
  const int functions = registryCount(TOLUA_REFID_FUNCTION_MAPPING);
  expectRuns(R"(
    local manager = ScriptHandlerMgr:getInstance()
    assert(manager == ScriptHandlerMgr:getInstance())
    assert(manager:registerScriptHandler(node, function() end, 5) == 5, "returns its last argument")
    manager:registerScriptHandler(node, function() end, 0)
  )");
  // The type 5 in the script is LAYER_KEYPAD here, and 0 is another type, so removing 5 leaves one
  // handler for removeObjectAllHandlers.
  EXPECT_NE(manager()->getObjectHandler(node, Type::LAYER_KEYPAD), 0);
  EXPECT_EQ(registryCount(TOLUA_REFID_FUNCTION_MAPPING), functions + 2);
  expectRuns("ScriptHandlerMgr:getInstance():unregisterScriptHandler(node, 5)");
  EXPECT_EQ(manager()->getObjectHandler(node, Type::LAYER_KEYPAD), 0);
  expectRuns("ScriptHandlerMgr:getInstance():removeObjectAllHandlers(node)");
  EXPECT_EQ(registryCount(TOLUA_REFID_FUNCTION_MAPPING), functions);

  // Each row breaks one thing, such as a handler that is no function, an argument too many or a
  // dot in place of the colon. Argument numbers count the manager as #1, which makes the object #2
  // and the function #3.
  const struct {
    const char* call;
    const char* error;
  } errors[] = {
      {"ScriptHandlerMgr:getInstance():registerScriptHandler(node, 'f', 0)",
       "argument #3 is 'string'; '[not function]' expected."},
      {"ScriptHandlerMgr:getInstance():registerScriptHandler(node, f, 0, 1)",
       "error in function 'registerScriptHandler'."},
      {"ScriptHandlerMgr:getInstance():registerScriptHandler(1, f, 0)",
       "argument #2 is 'number'; 'cc.Ref' expected."},
      {"ScriptHandlerMgr.registerScriptHandler(nil, node, f, 0)",
       "invalid 'scriptHanlderMgr' in function 'tolua_Gx_ScriptHandlerMgr_registerScriptHandler00'"},
      {"ScriptHandlerMgr:getInstance():unregisterScriptHandler(node)",
       "error in function 'unregisterScriptHandler'."},
      {"ScriptHandlerMgr:getInstance():removeObjectAllHandlers()",
       "error in function 'removeObjectAllHandlers'."},
      {"ScriptHandlerMgr.getInstance()", "error in function 'getInstance'."},
  };
  for (const auto& c : errors) {
    const std::string error = run(c.call);
    EXPECT_NE(error.find(c.error), std::string::npos) << c.call << ": " << error;
  }
  EXPECT_EQ(registryCount(TOLUA_REFID_FUNCTION_MAPPING), functions) << "failed registrations store nothing";

  // A dead object's registration stores nothing either.
  node->release();
  endFrame();
  // The global still holds the userdata, but its object reads as null. The call raises no error
  // and must store nothing, since no later death would release the function.
  expectRuns("ScriptHandlerMgr:getInstance():registerScriptHandler(node, function() end, 0)");
  EXPECT_EQ(registryCount(TOLUA_REFID_FUNCTION_MAPPING), functions);
}

}  // namespace
}  // namespace luatest
