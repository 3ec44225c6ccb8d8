// Module "ccs" and the loader class "cc.CSLoader" at start-up: the generated editor classes,
// then what is written by hand for them. The shell registers it among its modules (and the
// script tests do the same). Later editor classes join module "ccs" through their own table
// files; this entry point needs no change for them.
//
// Also here: the table form of a timeline's named range (AnimationInfo), which the timeline
// classes take and return, and the hand-written cc.CSLoader:createTimeline.
#pragma once

#include <exception>
#include <string>

#include "editor-support/studio/timeline/ActionTimeline.h"
#include "scripting/lua-bindings/LuaBindingTemplates.h"

struct lua_State;

// Pushes the global "_G" and, when it is a table, registers module "ccs", then cc.CSLoader,
// then their hand-written additions; leaves the stack as it found it. Returns 1.
int register_studio_module(lua_State* L);

// A named range as the table {name, startIndex, endIndex}: false for a value that is no table;
// a name that is neither string nor number reads as "", indexes that are no numbers as 0.
bool luaval_to_animationInfo(lua_State* L, int index, studio::timeline::AnimationInfo* out, const char* fn = nullptr);
void animationInfo_to_luaval(lua_State* L, const studio::timeline::AnimationInfo& info);

namespace gx::lua_studio {

// The range a timeline action registered under a name, or nothing: scripts receive nil for a
// name that is not registered.
struct RegisteredAnimationInfo {
  bool registered = false;
  studio::timeline::AnimationInfo info;
};
RegisteredAnimationInfo animationInfoOf(const studio::timeline::ActionTimeline* action, const std::string& name);
bool readRegisteredAnimationInfo(lua_State* L, int index, RegisteredAnimationInfo* out, const char* fn);
void pushRegisteredAnimationInfo(lua_State* L, const RegisteredAnimationInfo& value);

// An engine call that may refuse by throwing a std::exception (the object unchanged), for the
// tables' `call` quirk: the exception is caught here, and the wrapper then pushes its receiver
// or raises "<wrapper>: the engine refused the call", so no exception crosses Lua's frames.
struct Refusable {
  const char* wrapper = nullptr;
  bool refused = false;
};
template <class Call>
Refusable attempt(const char* wrapper, Call&& call) {
  try {
    call();
  } catch (const std::exception&) {
    return {wrapper, true};
  }
  return {wrapper, false};
}
bool readRefusable(lua_State* L, int index, Refusable* out, const char* fn);
void pushRefusable(lua_State* L, const Refusable& result);

// cc.CSLoader:createTimeline(fileName): the one-signature static count message; nil without an
// error for a name that does not convert.
int CSLoader_createTimeline(lua_State* L);

}  // namespace gx::lua_studio

namespace gx::lua {
GX_LUA_VALUE_FAMILY(studio::timeline::AnimationInfo, luaval_to_animationInfo, animationInfo_to_luaval);
GX_LUA_VALUE_FAMILY(gx::lua_studio::Refusable, gx::lua_studio::readRefusable, gx::lua_studio::pushRefusable);
GX_LUA_VALUE_FAMILY(gx::lua_studio::RegisteredAnimationInfo, gx::lua_studio::readRegisteredAnimationInfo,
                    gx::lua_studio::pushRegisteredAnimationInfo);
}  // namespace gx::lua
