// The physics values as scripts see them: a material as {density, restitution, friction}, the
// contact data of a contact as {points, normal, POINT_MAX} and a ray-cast hit as {shape, start,
// ended, contact, normal, fraction} ("ended", not "end", which is a Lua keyword).
#pragma once

struct lua_State;

namespace gx {
struct PhysicsContactData;
struct PhysicsMaterial;
struct PhysicsRayCastInfo;
}  // namespace gx

// A table's "density", "restitution" and "friction"; a missing or non-numeric field reads as 0.
// False for a value that is no table.
bool luaval_to_physics_material(lua_State* L, int lo, gx::PhysicsMaterial* outValue, const char* funcName = "");
void physics_material_to_luaval(lua_State* L, const gx::PhysicsMaterial& material);
// "points" holds the points in use from index 1; nil for no data.
void physics_contactdata_to_luaval(lua_State* L, const gx::PhysicsContactData* data);
void physics_raycastinfo_to_luaval(lua_State* L, const gx::PhysicsRayCastInfo& info);
