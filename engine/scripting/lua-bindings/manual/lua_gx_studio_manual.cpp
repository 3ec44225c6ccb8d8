/*
 * Opens the editor module for Lua and converts the values its bindings exchange with scripts.
 * Animation ranges travel as plain tables in both directions, while registered ranges and
 * refusable calls are wrapped in result types that can only be pushed. Their read functions just
 * return false, filling the slot the value family macro in the header asks for.
 */
#include "scripting/lua-bindings/manual/lua_gx_studio_manual.h"

#include <string>

#include "editor-support/studio/loader/CSLoader.h"
#include "scripting/lua-bindings/GeneratedBindings.h"
#include "scripting/lua-bindings/LuaBindingErrors.h"

int register_studio_module(lua_State* L) {
  lua_getglobal(L, "_G");
  if (lua_istable(L, -1)) {
    // The hand-written functions are rows of their classes' tables, registered in the same
    // passes; the script-defined GUI reader is the last class of module "ccs".
    register_all_gx_studio(L);
    register_all_gx_csloader(L);
  }
  lua_pop(L, 1);
  return 1;
}

bool luaval_to_animationInfo(lua_State* L, int index, studio::timeline::AnimationInfo* out, const char*) {
  if (L == nullptr || out == nullptr || !lua_istable(L, index)) return false;
  // The pushes below would shift a relative index, so it is made absolute: with three values on
  // the stack, -1 becomes 3 + -1 + 1 = 3. Pseudo-indices do not move and are left alone.
  if (index < 0 && index > LUA_REGISTRYINDEX) index = lua_gettop(L) + index + 1;
  lua_getfield(L, index, "name");
  const int nameType = lua_type(L, -1);
  // The type test keeps a null result of lua_tostring out of the string. The text is copied before
  // the pop, after which Lua may free it.
  out->name = nameType == LUA_TSTRING || nameType == LUA_TNUMBER ? lua_tostring(L, -1) : "";
  lua_pop(L, 1);
  for (auto [key, field] : {std::pair{"startIndex", &out->startIndex}, std::pair{"endIndex", &out->endIndex}}) {
    lua_getfield(L, index, key);
    if (lua_type(L, -1) == LUA_TNUMBER) {
      // Truncated toward zero, saturating at the ends of the int range.
      const double value = lua_tonumber(L, -1);
      *field = value >= 2147483647.0 ? 2147483647 : value <= -2147483648.0 ? -2147483647 - 1 : static_cast<int>(value);
    } else {
      *field = 0;
    }
    lua_pop(L, 1);
  }
  return true;
}

void animationInfo_to_luaval(lua_State* L, const studio::timeline::AnimationInfo& info) {
  if (L == nullptr) return;
  lua_newtable(L);
  lua_pushstring(L, info.name.c_str());
  lua_setfield(L, -2, "name");
  lua_pushnumber(L, info.startIndex);
  lua_setfield(L, -2, "startIndex");
  lua_pushnumber(L, info.endIndex);
  lua_setfield(L, -2, "endIndex");
}

namespace gx::lua_studio {

RegisteredAnimationInfo animationInfoOf(const studio::timeline::ActionTimeline* action, const std::string& name) {
  RegisteredAnimationInfo result;
  // Existence is asked first, so the getter runs only for a name that is registered.
  result.registered = action->IsAnimationInfoExists(name);
  if (result.registered) result.info = action->getAnimationInfo(name);
  return result;
}

bool readRegisteredAnimationInfo(lua_State*, int, RegisteredAnimationInfo*, const char*) {
  return false;  // a result only
}

void pushRegisteredAnimationInfo(lua_State* L, const RegisteredAnimationInfo& value) {
  if (!value.registered) {
    lua_pushnil(L);
    return;
  }
  animationInfo_to_luaval(L, value.info);
}

bool readRefusable(lua_State*, int, Refusable*, const char*) {
  return false;  // a result only
}

void pushRefusable(lua_State* L, const Refusable& result) {
  // luaL_error does not return, so the receiver is pushed only after a successful call.
  if (result.refused) luaL_error(L, "%s: the engine refused the call", result.wrapper);
  lua_pushvalue(L, 1);  // a setter returns its object
}

int CSLoader_createTimeline(lua_State* L) {
  // The count leaves out the receiver, so the single file name is in slot 2.
  lua::requireArgumentCount(L, lua::CountEnding::LineFeedBlank, "cc.CSLoader:createTimeline", {1}, 1);
  std::string fileName;
  if (!luaval_to_std_string(L, 2, &fileName, "cc.CSLoader:createTimeline")) return 0;
  object_to_luaval<studio::timeline::ActionTimeline>(L, "ccs.ActionTimeline", gx::CSLoader::createTimeline(fileName));
  return 1;
}

}  // namespace gx::lua_studio
