#include "scripting/lua-bindings/manual/LuaManualSupport.h"

#include "base/ScriptSupport.h"
#include "host/RunLoop.h"
#include "scripting/lua/LuaEngine.h"
#include "scripting/lua/LuaStack.h"
#include "scripting/lua/tolua_fix.h"

namespace gx::lua_manual {

std::string stringArgument(lua_State* L, int index) {
  // lua_isstring accepts numbers, whose text lua_tolstring gives.
  if (!lua_isstring(L, index)) return std::string();
  size_t length = 0;
  const char* text = lua_tolstring(L, index, &length);
  return std::string(text, length);
}

int storeFunction(lua_State* L, int index) {
  return toluafix_ref_function(L, index, 0);
}

void releaseFunction(int handler) {
  if (handler == 0) return;
  if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine()) {
    engine->removeScriptHandler(handler);
  }
}

LuaStack* engineStack() {
  LuaEngine* engine = LuaEngine::defaultEngine();
  return engine != nullptr ? engine->getLuaStack() : nullptr;
}

void sendCommonEvent(int handler, const char* road) {
  LuaStack* stack = engineStack();
  if (handler == 0 || stack == nullptr) return;
  stack->callHandler(handler, {road}, [](lua_State* L) {
    lua_pushliteral(L, "");
    return 1;
  });
}

OneShotHandler::OneShotHandler(int handler) : _handler(handler), _mainThread(std::this_thread::get_id()) {}

OneShotHandler::~OneShotHandler() {
  if (_handler == 0) return;
  if (std::this_thread::get_id() == _mainThread) {
    releaseFunction(_handler);
    return;
  }
  // The Lua state belongs to the main thread, and so do the director and its scheduler: the
  // release goes through the frame queue, which every thread may use.
  const int handler = _handler;
  host::RunLoop::main().postToFrame([handler] { releaseFunction(handler); });
}

int OneShotHandler::take() {
  const int handler = _handler;
  _handler = 0;
  return handler;
}

}  // namespace gx::lua_manual
