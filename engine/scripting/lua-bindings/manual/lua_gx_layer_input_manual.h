// Touches, keypad and accelerometer for scripts on a plain "cc.Layer": each input kind is
// switched on and off from Lua, builds its own event listener bound to the layer, and turns
// every event into a script event that calls the layer's handler of type LAYER_TOUCHES,
// LAYER_KEYPAD or LAYER_ACCELERATION.
//
// The switches and listeners of each layer live in a table of this file keyed by the layer,
// not in the layer's user object, which stays the script's own. When the layer dies its
// entry goes, and a touch listener added with a fixed priority (which no node owns) is
// removed from the dispatcher with it, so nothing is left calling a dead layer.
#pragma once

#include <lua.hpp>

namespace gx {
class Layer;
class Ref;
}  // namespace gx

namespace gx::lua_manual {

// Builds (enabled) or removes the layer's touch listener from its stored settings.
void setTouchEnabledForLayer(Layer* layer, bool enabled);
// Drops a dead layer's input state (an object death hook).
void forgetLayerInput(Ref* object);

int tolua_gx_Layer_registerScriptTouchHandler(lua_State* L);
int tolua_gx_Layer_unregisterScriptTouchHandler(lua_State* L);
int tolua_gx_Layer_registerScriptKeypadHandler(lua_State* L);
int tolua_gx_Layer_unregisterScriptKeypadHandler(lua_State* L);
int tolua_gx_Layer_registerScriptAccelerateHandler(lua_State* L);
int tolua_gx_Layer_unregisterScriptAccelerateHandler(lua_State* L);
int lua_gx_Layer_setTouchEnabled(lua_State* L);
int lua_gx_Layer_isTouchEnabled(lua_State* L);
int lua_gx_Layer_setTouchMode(lua_State* L);
int lua_gx_Layer_getTouchMode(lua_State* L);
int lua_gx_Layer_setSwallowsTouches(lua_State* L);
int lua_gx_Layer_isSwallowsTouches(lua_State* L);
int lua_gx_Layer_setKeyboardEnabled(lua_State* L);
int lua_gx_Layer_isKeyboardEnabled(lua_State* L);
int lua_gx_Layer_setAccelerometerEnabled(lua_State* L);
int lua_gx_Layer_isAccelerometerEnabled(lua_State* L);
int lua_gx_Layer_setAccelerometerInterval(lua_State* L);

}  // namespace gx::lua_manual
