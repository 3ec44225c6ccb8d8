// The deprecated additions written over the registered classes: tolua.cast with the class
// names old scripts use, and the creators that take a CCArray.
#include <cstring>
#include <string>

#include "scripting/lua-bindings/manual/lua_gx_deprecated.h"

namespace gx::lua_deprecated {

namespace {

// Old class names that are registered under these very names (or used by editor files as
// they are), so a cast keeps them.
constexpr const char* kKeptOldNames[] = {
    "CCBAnimationManager", "CCString", "CCPoint", "CCRect", "CCSize", "CCArray"};

bool isOldClassName(const std::string& name) {
  if (name.compare(0, 2, "CC") != 0) return false;
  for (const char* kept : kKeptOldNames) {
    if (name.find(kept) != std::string::npos) return false;
  }
  return true;
}

// The Lua class a cast names: "CCSprite" and "Sprite" both stand for "cc.Sprite" through the
// type-cast table; other names are taken as they are.
std::string castTarget(const std::string& name) {
  const std::string bare = isOldClassName(name) ? name.substr(2) : name;
  auto found = g_typeCast.find(bare);
  return found != g_typeCast.end() ? found->second : bare;
}

bool isRegisteredClass(lua_State* L, const std::string& name) {
  luaL_getmetatable(L, name.c_str());
  const bool registered = lua_istable(L, -1);
  lua_pop(L, 1);
  return registered;
}

// tolua.cast(object, className): the object as userdata of the named class; nil without an
// object or a name, or for a class that is not registered. An engine object goes through the
// reference tables, so it stays tracked and is never pushed as a class below its own.
int cast(lua_State* L) {
  if (!lua_isstring(L, 2)) {
    lua_pushnil(L);
    return 1;
  }
  const std::string target = castTarget(lua_tostring(L, 2));
  void* object = lua_islightuserdata(L, 1) ? lua_touserdata(L, 1) : tolua_tousertype(L, 1, nullptr);
  if (object == nullptr || !isRegisteredClass(L, target)) {
    lua_pushnil(L);
    return 1;
  }
  if (Ref* ref = lua_detail::liveRefAt(L, 1)) {
    object_to_luaval<Ref>(L, target.c_str(), ref);
  } else {
    tolua_pushusertype_internal(L, object, target.c_str(), 0);
  }
  return 1;
}

void installCast(lua_State* L) {
  lua_getglobal(L, "tolua");
  if (lua_istable(L, -1)) {
    lua_pushstring(L, "cast");
    lua_pushcfunction(L, cast);
    lua_rawset(L, -3);
  }
  lua_pop(L, 1);
}

}  // namespace

}  // namespace gx::lua_deprecated

int register_all_gx_manual_deprecated(lua_State* L) {
  if (L == nullptr) return 0;
  gx::lua_deprecated::installCast(L);
  return 1;
}
