// Class tables: how scripts see a bound class.
//
// tolua++ as Debian ships it puts the class metatable itself into the module, so a script
// that assigns a function to a name the class already has overwrites the native function
// for good, and reading an inherited function through the class table finds nothing. Here
// each class becomes a table of its own marked ".isclass" whose metatable is the class
// metatable:
// - reading a name it does not hold walks the class metatable and its bases (a value, or a
//   native getter or table in a level's ".get"), so `cc.Sprite.create` and every inherited
//   function are reachable;
// - assigning a name calls the class's native setter from ".set" when there is one;
//   otherwise the value it replaces, found on the way up, is saved in that level's ".backup"
//   and the new value is stored in the class metatable, where instances and subclasses find
//   it;
// - tolua.getcfunction(classOrObject, name) returns the saved native value, and
//   tolua.iskindof(object, typeName) tells whether an object's class is or derives from one.
// Instances answer as tolua++ answers (peer table, then the class and its bases, properties),
// through small Lua functions in each class metatable instead of tolua++'s C handler, so that
// LuaJIT compiles `object:method()` and `object.field` (see the instance events in the source).
#pragma once

#include <lua.hpp>
#include <tolua++.h>

// Pushes a new table whose metatable's "__mode" is `mode` ("k": weak keys, "v": weak values).
void toluafix_new_weak_table(lua_State* L, const char* mode);

// Turns every class that tolua_cclass put into a module since the last call into a class
// table of its own: a table marked ".isclass" whose metatable is the class metatable, so
// that reads through it reach the class and its bases and assignments to it keep the
// replaced native function in ".backup" (reachable through tolua.getcfunction). The class
// metatable stays registered under the class's Lua name, so hand-written entries written
// into it reach instances and class tables alike. Every module registration runs it
// afterwards (LuaStack does).
void toluafix_make_class_tables(lua_State* L);

// Records the peer table of the userdata at `ud` (none when its environment is the registry)
// where the class metatables' instance events look it up; every path that sets a userdata's
// environment calls it afterwards. Other values are left alone.
void toluafix_sync_peer(lua_State* L, int ud);

// Pushes the state's `listen(listener)`, made on first use: it wraps jit.on and jit.off once,
// calls listener(interpreted) after every switch of the whole compiler (not after the forms
// that set one function's mode), and answers whether the compiler is off now.
void toluafix_push_compiler_switch(lua_State* L);

// Pushes the registry's value under `key`, made on first use by running the chunk `source`
// (named `name`) with the compiler switch's `listen` as its argument: the function the chunk
// answers, or false (kept too) when the chunk fails or answers no function (a state without the
// FFI). For the engine's helpers that run as compiled Lua while the compiler is on.
void toluafix_push_compiled_helper(lua_State* L, const char* key, const char* source, size_t size, const char* name);

// Adds "getcfunction" and "iskindof" to the "tolua" table (tolua++ must be open).
void toluafix_open_class_functions(lua_State* L);

// "tolua.getcfunction" and "tolua.iskindof".
int tolua_bnd_getcfunction(lua_State* L);
int tolua_bnd_iskindof(lua_State* L);
