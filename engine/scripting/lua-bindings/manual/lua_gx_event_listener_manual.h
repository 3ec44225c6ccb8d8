// Event listeners made and fed from scripts. Each kind of listener gets a Lua `create`; the
// touch, mouse and keyboard kinds also `registerScriptHandler(function, type)`, which puts a
// callback into the slot of that handler type, and `clone`, which copies the script
// handlers (each as a new function id of the same function) onto a new listener. Every
// callback packs its arguments into a payload record and calls LuaEngine::handleEvent with
// the handler type; the script engine finds the function in ScriptHandlerMgr under the
// listener and the type.
#pragma once

#include <string>

#include <lua.hpp>

namespace gx {

class EventListenerAcceleration;
class EventListenerCustom;

// A plain custom listener whose callback forwards to the script engine (no instances).
class LuaEventListenerCustom {
 public:
  // Autoreleased; null when it cannot be made.
  static EventListenerCustom* create(const std::string& eventName);
};

// A plain acceleration listener whose callback forwards to the script engine (no instances).
class LuaEventListenerAcceleration {
 public:
  static EventListenerAcceleration* create();
};

namespace lua_manual {

int tolua_gx_EventListenerTouchOneByOne_create(lua_State* L);
int tolua_gx_EventListenerTouchOneByOne_registerScriptHandler(lua_State* L);
int tolua_gx_EventListenerTouchOneByOne_clone(lua_State* L);
int tolua_gx_EventListenerTouchAllAtOnce_create(lua_State* L);
int tolua_gx_EventListenerTouchAllAtOnce_registerScriptHandler(lua_State* L);
int tolua_gx_EventListenerTouchAllAtOnce_clone(lua_State* L);
int tolua_gx_EventListenerMouse_create(lua_State* L);
int tolua_gx_EventListenerMouse_registerScriptHandler(lua_State* L);
int tolua_gx_EventListenerMouse_clone(lua_State* L);
int tolua_gx_EventListenerKeyboard_create(lua_State* L);
int tolua_gx_EventListenerKeyboard_registerScriptHandler(lua_State* L);
int tolua_gx_EventListenerKeyboard_clone(lua_State* L);
int tolua_gx_LuaEventListenerCustom_create(lua_State* L);
int tolua_gx_LuaEventListenerAcceleration_create(lua_State* L);

}  // namespace lua_manual
}  // namespace gx
