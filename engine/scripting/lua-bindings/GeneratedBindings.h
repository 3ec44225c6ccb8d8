// The generated Lua bindings of the engine's classes. The script host calls each module's
// function once per Lua state, before its hand-written additions: it registers every class
// that the binding tables (tables/*.toml) describe, parents first, and returns 1.
#pragma once

struct lua_State;

// Module "cc": the core engine classes. A binding module apart from its Lua module (a table
// file with `binding = "physics"`) gets register_all_gx_<binding>, declared here as it comes.
int register_all_gx(lua_State* L);
int register_all_gx_skel(lua_State* L);

// Module "ccui": the widget classes.
int register_all_gx_ui(lua_State* L);
// Binding module "simpleaudio" (module "cc"): "cc.SimpleAudioEngine".
int register_all_gx_simpleaudio(lua_State* L);

// Binding module "experimental" (Lua module "ccexp"): the fast tile map and its layer.
int register_all_gx_experimental(lua_State* L);

// Binding module "experimental_video" (Lua module "ccexp"): "ccexp.VideoPlayer".
int register_all_gx_experimental_video(lua_State* L);

// Binding module "physics" (Lua module "cc"): bodies, shapes, the world, joints, contacts.
int register_all_gx_physics(lua_State* L);

// Binding module "extension" (Lua module "cc"): the controls, the scroll and table views.
int register_all_gx_extension(lua_State* L);

// Binding module "network" (Lua module "cc"): "cc.WebSocket", all of it hand-written rows.
int register_all_gx_network(lua_State* L);

// Binding module "audioengine" (Lua module "ccexp"): "ccexp.AudioProfile", "ccexp.AudioEngine".
int register_all_gx_audioengine(lua_State* L);

// Module "ccs": the editor's classes (timelines, and later armatures, actions and readers).
int register_all_gx_studio(lua_State* L);
// Binding module "csloader" (Lua module "cc"): "cc.CSLoader".
int register_all_gx_csloader(lua_State* L);
// Binding module "ccb" (Lua module "cc"): "cc.CCBAnimationManager", "cc.CCBReader".
int register_all_gx_ccb(lua_State* L);
