// What registers the script functions that live outside the bound classes: the GL function
// table, helper tables, globals and the few classes written by hand. Their rows come from the
// binding tables (the `[[library]]` entries); the generator turns each group into arrays of
// the rows below and one call of registerLibrary, so no registration is written by hand.
#pragma once

#include <cstddef>

#include <lua.hpp>

namespace gx::lua {

// One function: its Lua name, the name its errors carry (null for a function that reads none)
// and the function. With an error name the function is a closure whose upvalue 1 is that name.
struct LibraryFunction {
  const char* name;
  const char* errorName;
  lua_CFunction function;
};

// One variable of a class: its Lua name, its getter and its setter (null: read-only).
struct LibraryVariable {
  const char* name;
  lua_CFunction get;
  lua_CFunction set;
};

// Where the functions go. A table library names its Lua path ("gl", "cc.utils", "_G" for
// globals), made when missing. A class library also names its tolua type, the parent type
// ("" for none), its collector, the typeid name of its engine class (null: results are not
// typed through it) and a type to declare before it (null: none).
struct LibraryInfo {
  const char* path;
  const char* luaType = nullptr;
  const char* base = "";
  lua_CFunction collector = nullptr;
  const char* engineType = nullptr;
  const char* declares = nullptr;
};

// Registers the library under the global table; leaves the stack as it found it.
void registerLibrary(lua_State* L, const LibraryInfo& info, const LibraryFunction* functions, size_t count,
                     const LibraryVariable* variables = nullptr, size_t variableCount = 0);

template <size_t N>
void registerLibrary(lua_State* L, const LibraryInfo& info, const LibraryFunction (&functions)[N]) {
  registerLibrary(L, info, functions, N);
}

template <size_t N, size_t V>
void registerLibrary(lua_State* L, const LibraryInfo& info, const LibraryFunction (&functions)[N],
                     const LibraryVariable (&variables)[V]) {
  registerLibrary(L, info, functions, N, variables, V);
}

}  // namespace gx::lua
