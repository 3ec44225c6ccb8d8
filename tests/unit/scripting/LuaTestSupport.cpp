/*
 * Binds the probe classes to Lua and gives each test a stack whose script engine is installed.
 * SetUp hands over the startup modules before asking for the engine, because the stack comes with
 * the engine, and registers the probe module last. Scripts go through run, which turns a load or
 * call error into a string that tests can compare. endFrame clears the current autorelease pool,
 * so that objects awaiting their end die inside the test.
 */
#include "LuaTestSupport.h"

#include "shell/AppDelegate.h"
#include "base/AutoreleasePool.h"
#include "scripting/lua/LuaBasicConversions.h"
#include "scripting/lua/tolua_fix.h"

namespace luatest {

namespace {

int lua_gxtest_Node_getValue(lua_State* L) {
  auto* self = luaval_to_self<ProbeNode>(L, 1, "gxtest.Node", "lua_gxtest_Node_getValue");
  lua_pushnumber(L, self->value);
  return 1;
}

// gxtest.Node:create(): a new autoreleased node.
int lua_gxtest_Node_create(lua_State* L) {
  auto* node = new ProbeNode();
  // Hands the reference from new to the pool: unless something retains the node, it dies when the
  // pool is cleared.
  node->autorelease();
  object_to_luaval<ProbeNode>(L, "gxtest.Node", node);
  return 1;
}

bool isRegistered(lua_State* L, const char* type) {
  luaL_getmetatable(L, type);
  // An unknown name pushes nil instead of a metatable, so the table test tells the two apart.
  const bool registered = lua_istable(L, -1);
  lua_pop(L, 1);
  return registered;
}

}  // namespace

int registerProbeClasses(lua_State* L) {
  // The engine classes the script engine falls back to, for each no module has registered.
  static const struct {
    const char* type;
    const char* shortName;
    const char* base;
  } kEngineClasses[] = {
      {"cc.Ref", "Ref", ""},
      {"cc.Event", "Event", "cc.Ref"},
      {"cc.EventCustom", "EventCustom", "cc.Event"},
      {"cc.Touch", "Touch", "cc.Ref"},
  };
  tolua_open(L);
  tolua_module(L, "cc", 0);
  tolua_beginmodule(L, "cc");
  // Bases stand before the classes that name them.
  for (const auto& cls : kEngineClasses) {
    if (isRegistered(L, cls.type)) continue;
    tolua_usertype(L, cls.type);
    tolua_cclass(L, cls.shortName, cls.type, cls.base, nullptr);
  }
  tolua_endmodule(L);
  tolua_module(L, "gxtest", 0);
  tolua_beginmodule(L, "gxtest");
  tolua_usertype(L, "gxtest.Node");
  tolua_cclass(L, "Node", "gxtest.Node", "cc.Ref", nullptr);
  tolua_beginmodule(L, "Node");
  tolua_function(L, "getValue", lua_gxtest_Node_getValue);
  tolua_function(L, "create", lua_gxtest_Node_create);
  tolua_endmodule(L);
  tolua_usertype(L, "gxtest.Sprite");
  tolua_cclass(L, "Sprite", "gxtest.Sprite", "gxtest.Node", nullptr);
  tolua_usertype(L, "gxtest.Label");
  tolua_cclass(L, "Label", "gxtest.Label", "gxtest.Node", nullptr);
  tolua_endmodule(L);
  // Keyed by run-time type: a ProbeSprite pushed as "gxtest.Node" still becomes a "gxtest.Sprite",
  // while ProbeUnregistered has no entry and takes the caller's name.
  g_luaType[typeid(ProbeNode).name()] = "gxtest.Node";
  g_luaType[typeid(ProbeSprite).name()] = "gxtest.Sprite";
  g_luaType[typeid(ProbeLabel).name()] = "gxtest.Label";
  return 0;
}

void LuaStackTest::SetUp() {
  gx::LuaStack::setStartupModules(AppDelegate::scriptModules());
  engine = gx::LuaEngine::getInstance();
  ASSERT_NE(engine, nullptr);
  gx::ScriptEngineManager::getInstance()->setScriptEngine(engine);
  stack = engine->getLuaStack();
  L = stack->getLuaState();
  stack->registerModule(registerProbeClasses);
}

void LuaStackTest::TearDown() {
  gx::ScriptEngineManager::getInstance()->removeScriptEngine();
}

std::string LuaStackTest::run(const std::string& code, int results) {
  // The call is skipped when loading fails; either failure leaves one message on top, copied
  // before the pop.
  if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, results, 0) != 0) {
    std::string message = lua_tostring(L, -1);
    lua_pop(L, 1);
    return message;
  }
  return "";
}

void LuaStackTest::expectRuns(const std::string& code) {
  EXPECT_EQ(run(code), "") << code;
}

int LuaStackTest::registryCount(const char* key) {
  lua_getfield(L, LUA_REGISTRYINDEX, key);
  int count = 0;
  if (lua_istable(L, -1)) {
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
      ++count;
      // Pops the value but keeps the key, from which lua_next goes on.
      lua_pop(L, 1);
    }
  }
  lua_pop(L, 1);
  return count;
}

void LuaStackTest::setGlobalObject(const char* name, gx::Ref* object, const char* type) {
  stack->pushObject(object, type);
  lua_setglobal(L, name);
}

void LuaStackTest::endFrame() {
  gx::PoolManager::getInstance()->getCurrentPool()->clear();
}

}  // namespace luatest
