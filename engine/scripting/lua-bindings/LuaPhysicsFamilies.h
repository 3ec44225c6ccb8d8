// The physics value families of the generated bindings: the material table (argument and
// result) and the contact-data table (result). The physics tables include this header.
#pragma once

#include "physics/PhysicsContact.h"
#include "physics/PhysicsShape.h"
#include "scripting/lua-bindings/LuaBindingTemplates.h"
#include "scripting/lua-bindings/LuaPhysicsConversions.h"

namespace gx::lua {

GX_LUA_VALUE_FAMILY(PhysicsMaterial, luaval_to_physics_material, physics_material_to_luaval);

template <>
struct ValueFamily<ContactDataResult> {
  static void to(lua_State* L, const ContactDataResult& value) { physics_contactdata_to_luaval(L, value.data); }
};

}  // namespace gx::lua
