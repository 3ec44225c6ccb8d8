// Module "ccui" at start-up: the generated widget classes, then what is written by hand for
// them. The shell registers it among its modules (and the script tests do the same).
//
// The hand-written functions are rows of their classes' tables: the widget callbacks that
// take a Lua function (each stored under a function id, called with the widget and the
// event's number, and released when the widget dies), the margin table of a layout
// parameter, and the focus listener's create, script handler and clone.
#pragma once

struct lua_State;

// Pushes the global "_G" and, when it is a table, registers module "ccui" into it and then
// the hand-written additions; leaves the stack as it found it. Returns 1. (The name is the
// one the shell's module list has always used.)
int register_ui_moudle(lua_State* L);

namespace gx::lua_ui {
int Widget_addTouchEventListener(lua_State* L);
int Widget_addClickEventListener(lua_State* L);
int CheckBox_addEventListener(lua_State* L);
int Slider_addEventListener(lua_State* L);
int TextField_addEventListener(lua_State* L);
int EditBox_registerScriptEditBoxHandler(lua_State* L);
int EditBox_unregisterScriptEditBoxHandler(lua_State* L);
int ScrollView_addEventListener(lua_State* L);
int ListView_addEventListener(lua_State* L);
int ListView_addScrollViewEventListener(lua_State* L);
int PageView_addEventListener(lua_State* L);
int LayoutParameter_setMargin(lua_State* L);
int LayoutParameter_getMargin(lua_State* L);
int EventListenerFocus_create(lua_State* L);
int EventListenerFocus_registerScriptHandler(lua_State* L);
int EventListenerFocus_clone(lua_State* L);
}  // namespace gx::lua_ui
