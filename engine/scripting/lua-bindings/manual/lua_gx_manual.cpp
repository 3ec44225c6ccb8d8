#include "scripting/lua-bindings/manual/lua_gx_manual.h"

#include <cstring>
#include <vector>

#include <tolua++.h>

#include "scripting/lua-bindings/manual/lua_gx_action_menu_manual.h"
#include "scripting/lua-bindings/manual/lua_gx_async_console_manual.h"
#include "scripting/lua-bindings/manual/lua_gx_event_listener_manual.h"
#include "scripting/lua-bindings/manual/lua_gx_gl_classes_manual.h"
#include "scripting/lua-bindings/manual/lua_gx_layer_input_manual.h"
#include "scripting/lua-bindings/manual/lua_gx_node_manual.h"
#include "scripting/lua-bindings/manual/lua_gx_script_handlers_manual.h"
#include "scripting/lua/LuaEngine.h"

namespace gx::lua_manual {

using lua_gl::ManualPatch;

const ManualPatch kCoreClassPatches[] = {
    {"cc.Node", "registerScriptHandler", tolua_gx_Node_registerScriptHandler},
    {"cc.Node", "unregisterScriptHandler", tolua_gx_Node_unregisterScriptHandler},
    {"cc.Node", "scheduleUpdateWithPriorityLua", tolua_Gx_Node_scheduleUpdateWithPriorityLua},
    {"cc.Node", "unscheduleUpdate", tolua_gx_Node_unscheduleUpdate},
    {"cc.Node", "getPosition", tolua_gx_Node_getPosition},
    {"cc.Node", "setContentSize", tolua_gx_Node_setContentSize},
    {"cc.Node", "setAnchorPoint", tolua_gx_Node_setAnchorPoint},
    {"cc.Node", "enumerateChildren", lua_gx_Node_enumerateChildren},
    {"cc.Node", "setAdditionalTransform", lua_gx_Node_setAdditionalTransform},
    {"cc.Node", "setRotationQuat", lua_gx_Node_setRotationQuat},
    {"cc.Layer", "registerScriptTouchHandler", tolua_gx_Layer_registerScriptTouchHandler},
    {"cc.Layer", "unregisterScriptTouchHandler", tolua_gx_Layer_unregisterScriptTouchHandler},
    {"cc.Layer", "registerScriptKeypadHandler", tolua_gx_Layer_registerScriptKeypadHandler},
    {"cc.Layer", "unregisterScriptKeypadHandler", tolua_gx_Layer_unregisterScriptKeypadHandler},
    {"cc.Layer", "registerScriptAccelerateHandler", tolua_gx_Layer_registerScriptAccelerateHandler},
    {"cc.Layer", "unregisterScriptAccelerateHandler", tolua_gx_Layer_unregisterScriptAccelerateHandler},
    {"cc.Layer", "setTouchEnabled", lua_gx_Layer_setTouchEnabled},
    {"cc.Layer", "isTouchEnabled", lua_gx_Layer_isTouchEnabled},
    {"cc.Layer", "setTouchMode", lua_gx_Layer_setTouchMode},
    {"cc.Layer", "getTouchMode", lua_gx_Layer_getTouchMode},
    {"cc.Layer", "setSwallowsTouches", lua_gx_Layer_setSwallowsTouches},
    {"cc.Layer", "isSwallowsTouches", lua_gx_Layer_isSwallowsTouches},
    {"cc.Layer", "setKeyboardEnabled", lua_gx_Layer_setKeyboardEnabled},
    {"cc.Layer", "isKeyboardEnabled", lua_gx_Layer_isKeyboardEnabled},
    {"cc.Layer", "setAccelerometerEnabled", lua_gx_Layer_setAccelerometerEnabled},
    {"cc.Layer", "isAccelerometerEnabled", lua_gx_Layer_isAccelerometerEnabled},
    {"cc.Layer", "setAccelerometerInterval", lua_gx_Layer_setAccelerometerInterval},
    {"cc.MenuItem", "registerScriptTapHandler", tolua_gx_MenuItem_registerScriptTapHandler},
    {"cc.MenuItem", "unregisterScriptTapHandler", tolua_gx_MenuItem_unregisterScriptTapHandler},
    {"cc.MenuItemImage", "create", tolua_gx_MenuItemImage_create},
    {"cc.MenuItemLabel", "create", tolua_gx_MenuItemLabel_create},
    {"cc.MenuItemFont", "create", tolua_gx_MenuItemFont_create},
    {"cc.MenuItemSprite", "create", tolua_gx_MenuItemSprite_create},
    {"cc.MenuItemToggle", "create", tolua_gx_MenuItemToggle_create},
    {"cc.Menu", "create", tolua_gx_Menu_create},
    {"cc.Menu", "alignItemsInRows", tolua_gx_Menu_alignItemsInRows},
    {"cc.Menu", "alignItemsInColumns", tolua_gx_Menu_alignItemsInColumns},
    {"cc.Scheduler", "scheduleScriptFunc", tolua_gx_Scheduler_scheduleScriptFunc},
    {"cc.Scheduler", "unscheduleScriptEntry", tolua_gx_Scheduler_unscheduleScriptEntry},
    {"cc.Sequence", "create", tolua_gx_Sequence_create},
    {"cc.CallFunc", "create", tolua_gx_CallFunc_create},
    {"cc.Spawn", "create", tolua_gx_Spawn_create},
    {"cc.CardinalSplineBy", "create", lua_gx_CardinalSplineBy_create},
    {"cc.CatmullRomBy", "create", tolua_gx_CatmullRomBy_create},
    {"cc.CatmullRomTo", "create", tolua_gx_CatmullRomTo_create},
    {"cc.BezierBy", "create", tolua_gx_BezierBy_create},
    {"cc.BezierTo", "create", tolua_gx_BezierTo_create},
    {"cc.LayerMultiplex", "create", tolua_gx_LayerMultiplex_create},
    {"cc.SpriteBatchNode", "getDescendants", tolua_gx_SpriteBatchNode_getDescendants},
    {"cc.EventListenerKeyboard", "create", tolua_gx_EventListenerKeyboard_create},
    {"cc.EventListenerKeyboard", "registerScriptHandler",
     tolua_gx_EventListenerKeyboard_registerScriptHandler},
    {"cc.EventListenerKeyboard", "clone", tolua_gx_EventListenerKeyboard_clone},
    {"cc.EventListenerTouchOneByOne", "create", tolua_gx_EventListenerTouchOneByOne_create},
    {"cc.EventListenerTouchOneByOne", "registerScriptHandler",
     tolua_gx_EventListenerTouchOneByOne_registerScriptHandler},
    {"cc.EventListenerTouchOneByOne", "clone", tolua_gx_EventListenerTouchOneByOne_clone},
    {"cc.EventListenerTouchAllAtOnce", "create", tolua_gx_EventListenerTouchAllAtOnce_create},
    {"cc.EventListenerTouchAllAtOnce", "registerScriptHandler",
     tolua_gx_EventListenerTouchAllAtOnce_registerScriptHandler},
    {"cc.EventListenerTouchAllAtOnce", "clone", tolua_gx_EventListenerTouchAllAtOnce_clone},
    {"cc.EventListenerMouse", "create", tolua_gx_EventListenerMouse_create},
    {"cc.EventListenerMouse", "registerScriptHandler", tolua_gx_EventListenerMouse_registerScriptHandler},
    {"cc.EventListenerMouse", "clone", tolua_gx_EventListenerMouse_clone},
    {"cc.EventListenerCustom", "create", tolua_gx_LuaEventListenerCustom_create},
    {"cc.EventListenerAcceleration", "create", tolua_gx_LuaEventListenerAcceleration_create},
    {"cc.ActionCamera", "reverse", tolua_gx_ActionCamera_reverse},
    {"cc.GridAction", "reverse", tolua_gx_GridAction_reverse},
    {"cc.Console", "wait", lua_gx_Console_wait},
    {"cc.Console", "send", lua_gx_Console_send},
    {"cc.Console", "addCommand", lua_gx_Console_addCommand},
    {"cc.OrbitCamera", "sphericalRadius", lua_gx_OrbitCamera_sphericalRadius},
    {"cc.TextureCache", "addImageAsync", lua_gx_TextureCache_addImageAsync},
    {"cc.GLView", "getAllTouches", lua_gx_GLView_getAllTouches},
    {"cc.Camera", "unproject", lua_gx_Camera_unproject},
};
const size_t kCoreClassPatchCount = sizeof kCoreClassPatches / sizeof kCoreClassPatches[0];

namespace {

void applyRowsForClass(lua_State* L, const ManualPatch* rows, size_t count, const char* luaClass) {
  std::vector<ManualPatch> selected;
  for (size_t i = 0; i < count; ++i) {
    if (std::strcmp(rows[i].luaClass, luaClass) == 0) selected.push_back(rows[i]);
  }
  lua_gl::applyManualPatches(L, selected.data(), selected.size());
}

}  // namespace

void applyManualPatchesForClass(lua_State* L, const char* luaClass) {
  if (L == nullptr || luaClass == nullptr) return;
  applyRowsForClass(L, kCoreClassPatches, kCoreClassPatchCount, luaClass);
  applyRowsForClass(L, lua_gl::kGLClassPatches, lua_gl::kGLClassPatchCount, luaClass);
}

}  // namespace gx::lua_manual

int register_all_gx_manual(lua_State* L) {
  if (L == nullptr) return 0;
  gx::lua_gl::applyManualPatches(L, gx::lua_manual::kCoreClassPatches, gx::lua_manual::kCoreClassPatchCount);
  gx::lua_gl::applyManualPatches(L, gx::lua_gl::kGLClassPatches, gx::lua_gl::kGLClassPatchCount);
  // State these bindings keep beside engine objects goes with the object.
  gx::LuaEngine::addObjectDeathHook(gx::lua_manual::forgetLayerInput);
  gx::LuaEngine::addObjectDeathHook(gx::lua_manual::forgetConsoleCommands);
  return 0;
}

int register_all_gx_module_manual(lua_State* L) {
  if (L == nullptr) return 0;
  tolua_open(L);
  // The "cc" of the table on top of the stack, as the generated registration opens it.
  lua_pushstring(L, "cc");
  lua_rawget(L, -2);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushstring(L, "cc");
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);
  }
  lua_pushstring(L, "utils");
  lua_rawget(L, -2);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushstring(L, "utils");
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);
  }
  lua_pushcfunction(L, gx::lua_manual::tolua_gx_utils_captureScreen);
  lua_setfield(L, -2, "captureScreen");
  lua_pushcfunction(L, gx::lua_manual::tolua_gx_utils_findChildren);
  lua_setfield(L, -2, "findChildren");
  lua_pop(L, 2);
  return 0;
}
