#include "scripting/lua-bindings/manual/lua_gx_audioengine_manual.h"

#include <memory>
#include <string>

#include <lua.hpp>

#include "audio/AudioEngine.h"
#include "scripting/lua-bindings/GeneratedBindings.h"
#include "scripting/lua-bindings/manual/LuaManualSupport.h"
#include "scripting/lua/LuaStack.h"
#include "scripting/lua/tolua_fix.h"

namespace gx::lua_audioengine {
namespace {

using experimental::AudioEngine;
using experimental::AudioProfile;

constexpr const char* kProfileType = "ccexp.AudioProfile";

// The profile a variable is read or set on; anything else raises an error naming the access.
AudioProfile* profileOf(lua_State* L, const char* access) {
  return lua_manual::self<AudioProfile>(L, kProfileType, access);
}

// A setter acts only when it gets exactly the profile and the value; any other count changes
// nothing and raises no error, so the shared count is read here without its error forms.
bool settable(lua_State* L) {
  return lua::argumentCount(L) == 1;
}

int getName(lua_State* L) {
  tolua_pushstring(L, profileOf(L, "lua_gx_audioengine_AudioProfile_get_name")->name.c_str());
  return 1;
}

int setName(lua_State* L) {
  AudioProfile* profile = profileOf(L, "lua_gx_audioengine_AudioProfile_set_name");
  if (settable(L)) profile->name = lua_manual::stringArgument(L, 2);
  return 0;
}

int getMaxInstances(lua_State* L) {
  tolua_pushnumber(L, profileOf(L, "lua_gx_audioengine_AudioProfile_get_maxInstances")->maxInstances);
  return 1;
}

int setMaxInstances(lua_State* L) {
  AudioProfile* profile = profileOf(L, "lua_gx_audioengine_AudioProfile_set_maxInstances");
  unsigned int value = 0;
  if (settable(L) && luaval_to_uint32(L, 2, &value, "")) profile->maxInstances = value;
  return 0;
}

int getMinDelay(lua_State* L) {
  tolua_pushnumber(L, profileOf(L, "lua_gx_audioengine_AudioProfile_get_minDelay")->minDelay);
  return 1;
}

int setMinDelay(lua_State* L) {
  AudioProfile* profile = profileOf(L, "lua_gx_audioengine_AudioProfile_set_minDelay");
  double value = 0.0;
  if (settable(L) && luaval_to_number(L, 2, &value, "")) profile->minDelay = value;
  return 0;
}

// The class table of `type` from the registry, on top of the stack; false (and nothing
// pushed) when it is not a table.
bool pushClassTable(lua_State* L, const char* type) {
  lua_pushstring(L, type);
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (lua_istable(L, -1)) return true;
  lua_pop(L, 1);
  return false;
}

}  // namespace

int AudioEngine_setFinishCallback(lua_State* L) {
  lua::requireArgumentCount(L, lua::CountEnding::LineFeedBlank, "ccexp.AudioEngine:setFinishCallback", {2},
                            2);
  int audioID = 0;
  if (!luaval_to_int32(L, 2, &audioID, "ccexp.AudioEngine:setFinishCallback")) return 0;
  // One call at most, and the function is released also when the instance goes without one.
  auto handler = std::make_shared<lua_manual::OneShotHandler>(lua_manual::storeFunction(L, 3));
  AudioEngine::setFinishCallback(audioID, [handler](int id, const std::string& filePath) {
    LuaStack* stack = lua_manual::engineStack();
    const int function = handler->take();
    if (stack == nullptr || function == 0) return;
    stack->callHandler(function, {"audio finish callback", filePath.c_str()}, [id, &filePath](lua_State* L) {
      lua_pushinteger(L, id);
      lua_pushstring(L, filePath.c_str());
      return 2;
    });
    stack->clean();
    lua_manual::releaseFunction(function);
  });
  return 0;
}

}  // namespace gx::lua_audioengine

int register_audioengine_module(lua_State* L) {
  lua_getglobal(L, "_G");
  if (lua_istable(L, -1)) {
    register_all_gx_audioengine(L);
    if (gx::lua_audioengine::pushClassTable(L, "ccexp.AudioProfile")) {
      tolua_variable(L, "name", gx::lua_audioengine::getName, gx::lua_audioengine::setName);
      tolua_variable(L, "maxInstances", gx::lua_audioengine::getMaxInstances, gx::lua_audioengine::setMaxInstances);
      tolua_variable(L, "minDelay", gx::lua_audioengine::getMinDelay, gx::lua_audioengine::setMinDelay);
      lua_pop(L, 1);
    }
  }
  lua_pop(L, 1);
  return 1;
}
