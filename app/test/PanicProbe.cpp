#include "test/PanicProbe.h"

#include <string>

#include <lua.hpp>

#include "base/UserDefault.h"
#include "host/NativeClassRegistry.h"
#include "host/RunLoop.h"
#include "scripting/lua/LuaEngine.h"

namespace gx {

namespace {

std::string textOf(const host::NativeDictionary& arguments, const char* key) {
  const auto found = arguments.find(key);
  return found != arguments.end() ? found->second.asString() : std::string();
}

// Raises on the script state from the frame queue: below it are the frame, the display link
// and the run loop, and no protected call at all.
void raiseOutsideAnyCall(const std::string& key, const std::string& value, const std::string& message) {
  LuaEngine* engine = LuaEngine::defaultEngine();
  if (engine == nullptr || engine->getLuaStack() == nullptr) return;
  UserDefault::getInstance()->setStringForKey(key.c_str(), value);
  lua_State* L = engine->getLuaStack()->getLuaState();
  lua_pushlstring(L, message.data(), message.size());
  lua_error(L);
}

}  // namespace

void registerPanicProbe() {
  host::NativeClass& probe = host::NativeClassRegistry::shared().registerClass("PanicProbe");
  probe.addMethod("raise:", [](const host::NativeDictionary& arguments) {
    const std::string key = textOf(arguments, "key");
    const std::string value = textOf(arguments, "value");
    const std::string message = textOf(arguments, "message");
    host::RunLoop::main().postToFrame([key, value, message] { raiseOutsideAnyCall(key, value, message); });
    return host::NativeValue(true);
  });
}

}  // namespace gx
