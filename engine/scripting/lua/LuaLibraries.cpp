#include "scripting/lua/LuaLibraries.h"

#include <string>

#include <tolua++.h>

#include "scripting/lua/LuaTypeNames.h"

namespace gx::lua {

namespace {

// Opens each part of the dotted path below the table on top of the stack as a tolua module
// (made when missing) and leaves the innermost on top; returns how many it pushed.
int openModules(lua_State* L, const std::string& path) {
  int opened = 0;
  size_t start = 0;
  while (start < path.size()) {
    const size_t dot = path.find('.', start);
    const std::string part = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    tolua_module(L, part.c_str(), 0);
    tolua_beginmodule(L, part.c_str());
    ++opened;
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return opened;
}

void setFunctions(lua_State* L, const LibraryFunction* functions, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    lua_pushstring(L, functions[i].name);
    if (functions[i].errorName != nullptr) {
      lua_pushstring(L, functions[i].errorName);
      lua_pushcclosure(L, functions[i].function, 1);
    } else {
      lua_pushcfunction(L, functions[i].function);
    }
    lua_rawset(L, -3);
  }
}

}  // namespace

void registerLibrary(lua_State* L, const LibraryInfo& info, const LibraryFunction* functions, size_t count,
                     const LibraryVariable* variables, size_t variableCount) {
  const int top = lua_gettop(L);
  tolua_open(L);
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  const std::string path = info.path;
  if (info.luaType == nullptr) {
    if (path != "_G") openModules(L, path);
    setFunctions(L, functions, count);
    lua_settop(L, top);
    return;
  }
  // A class: its module holds it under the last part of the path.
  const size_t dot = path.rfind('.');
  const std::string name = dot == std::string::npos ? path : path.substr(dot + 1);
  if (dot != std::string::npos) openModules(L, path.substr(0, dot));
  if (info.declares != nullptr) tolua_usertype(L, info.declares);
  tolua_usertype(L, info.luaType);
  tolua_cclass(L, name.c_str(), info.luaType, info.base, info.collector);
  tolua_beginmodule(L, name.c_str());
  for (size_t i = 0; i < variableCount; ++i) tolua_variable(L, variables[i].name, variables[i].get, variables[i].set);
  setFunctions(L, functions, count);
  lua_settop(L, top);
  if (info.engineType != nullptr) {
    g_luaType[info.engineType] = info.luaType;
    // A class of a module is also found by its bare name when a script casts to it.
    if (dot != std::string::npos) g_typeCast[name] = info.luaType;
  }
}

}  // namespace gx::lua
