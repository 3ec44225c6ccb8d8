/*
 * Carries physics values over the Lua stack: a material is filled from a table, and each pushing
 * function leaves one value, a new table or nil, on top. A table being built stays on top, because
 * the setters push a field's value and store it at index -2, which pops it again. With a null
 * state nothing is read or pushed.
 */
#include "scripting/lua-bindings/LuaPhysicsConversions.h"

#include <algorithm>

#include <lua.hpp>

#include "physics/PhysicsContact.h"
#include "physics/PhysicsShape.h"
#include "physics/PhysicsWorld.h"
#include "scripting/lua/LuaBasicConversions.h"

namespace {

// lua_isnumber also accepts a string that converts, so "0.5" reads as 0.5. The pop undoes the
// lua_getfield push, leaving the stack as it was.
float numberField(lua_State* L, int table, const char* key) {
  lua_getfield(L, table, key);
  const float value = lua_isnumber(L, -1) ? static_cast<float>(lua_tonumber(L, -1)) : 0.0f;
  lua_pop(L, 1);
  return value;
}

void setNumber(lua_State* L, const char* key, double value) {
  lua_pushnumber(L, value);
  lua_setfield(L, -2, key);
}

void setVec2(lua_State* L, const char* key, const gx::Vec2& value) {
  vec2_to_luaval(L, value);
  lua_setfield(L, -2, key);
}

}  // namespace

bool luaval_to_physics_material(lua_State* L, int lo, gx::PhysicsMaterial* outValue, const char*) {
  if (L == nullptr || outValue == nullptr || !lua_istable(L, lo)) return false;
  const int table = gx::lua_detail::absoluteIndex(L, lo);
  outValue->density = numberField(L, table, "density");
  outValue->restitution = numberField(L, table, "restitution");
  outValue->friction = numberField(L, table, "friction");
  return true;
}

void physics_material_to_luaval(lua_State* L, const gx::PhysicsMaterial& material) {
  if (L == nullptr) return;
  lua_createtable(L, 0, 3);
  setNumber(L, "density", material.density);
  setNumber(L, "restitution", material.restitution);
  setNumber(L, "friction", material.friction);
}

void physics_contactdata_to_luaval(lua_State* L, const gx::PhysicsContactData* data) {
  if (L == nullptr) return;
  if (data == nullptr) {
    lua_pushnil(L);
    return;
  }
  lua_createtable(L, 0, 3);
  // A negative count gives an empty list and one above POINT_MAX is cut to it; a count of 2 fills
  // keys 1 and 2 from points[0] and points[1].
  const int count = std::clamp(data->count, 0, gx::PhysicsContactData::POINT_MAX);
  lua_createtable(L, count, 0);
  for (int i = 0; i < count; ++i) {
    vec2_to_luaval(L, data->points[i]);
    lua_rawseti(L, -2, i + 1);
  }
  // Pops the point list, so the outer table is on top again for the setters below.
  lua_setfield(L, -2, "points");
  setVec2(L, "normal", data->normal);
  setNumber(L, "POINT_MAX", gx::PhysicsContactData::POINT_MAX);
}

void physics_raycastinfo_to_luaval(lua_State* L, const gx::PhysicsRayCastInfo& info) {
  if (L == nullptr) return;
  lua_createtable(L, 0, 6);
  object_to_luaval<gx::PhysicsShape>(L, "cc.PhysicsShape", info.shape);
  lua_setfield(L, -2, "shape");
  setVec2(L, "start", info.start);
  setVec2(L, "ended", info.end);
  setVec2(L, "contact", info.contact);
  setVec2(L, "normal", info.normal);
  setNumber(L, "fraction", info.fraction);
}
