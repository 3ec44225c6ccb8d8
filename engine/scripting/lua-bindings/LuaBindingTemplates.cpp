/*
 * Holds the non-template half of the binding layer: argument readers, table conversions, error
 * raising, userdata upkeep and class registration. A script call enters through `bind` in the
 * header, which converts arguments with the `fromLua` overloads and comes back here to raise an
 * error or settle the result. Registration runs earlier: registerModule opens a module table, and
 * registerClass fills it class by class. Nearly everything works on the caller's Lua stack, so
 * each helper that returns must leave the height its caller counts on.
 */
#include "scripting/lua-bindings/LuaBindingTemplates.h"

#include <cstdint>
#include <iterator>
#include <vector>

#include "2d/ActionCatmullRom.h"
#include "math/NumberCasts.h"
#include "scripting/lua-bindings/LuaFastCalls.h"

namespace gx::lua {

// ---------------------------------------------------------------------------------------------
// Scalar arguments
// ---------------------------------------------------------------------------------------------

bool fromLuaNumber(lua_State* L, int index, double* out, const char* fn) {
  return luaval_to_number(L, index, out, fn);
}

// An overload is chosen by the C++ type of a form's parameter, and its false makes convertForm
// refuse the form. The ranged integer and enumeration readers also come through this one before
// testing their bounds.
bool fromLua(lua_State* L, int index, int* out, const char* fn) {
  return luaval_to_int32(L, index, out, fn);
}

bool fromLua(lua_State* L, int index, unsigned int* out, const char* fn) {
  return luaval_to_uint32(L, index, out, fn);
}

bool fromLua(lua_State* L, int index, unsigned short* out, const char* fn) {
  return luaval_to_ushort(L, index, out, fn);
}

// Byte values (opacities and the like) are read as 16 bits and keep their low 8: 300 is 44.
bool fromLua(lua_State* L, int index, unsigned char* out, const char* fn) {
  // The converter fills a 16-bit local, so `out` changes only after a successful read.
  uint16_t value = 0;
  if (!luaval_to_uint16(L, index, &value, fn)) return false;
  *out = static_cast<unsigned char>(value & 0xFF);
  return true;
}

bool fromLua(lua_State* L, int index, long* out, const char* fn) {
  return luaval_to_ssize(L, index, out, fn);
}

bool fromLua(lua_State* L, int index, bool* out, const char* fn) {
  return luaval_to_boolean(L, index, out, fn);
}

bool fromLua(lua_State* L, int index, std::string* out, const char* fn) {
  return luaval_to_std_string(L, index, out, fn);
}

bool fromLua(lua_State* L, int index, FontDefinition* out, const char* fn) {
  return luaval_to_fontdefinition(L, index, out, fn);
}

// ---------------------------------------------------------------------------------------------
// GL context attributes
// ---------------------------------------------------------------------------------------------

namespace {

struct AttrsField {
  const char* key;
  int GLContextAttrs::*member;
};

// Reader and writer both walk this table, so a field added here crosses in both directions under
// the same key.
const AttrsField kAttrsFields[] = {
    {"redBits", &GLContextAttrs::redBits},     {"greenBits", &GLContextAttrs::greenBits},
    {"blueBits", &GLContextAttrs::blueBits},   {"alphaBits", &GLContextAttrs::alphaBits},
    {"depthBits", &GLContextAttrs::depthBits}, {"stencilBits", &GLContextAttrs::stencilBits},
};

}  // namespace

bool luaval_to_glcontextattrs(lua_State* L, int index, GLContextAttrs* out, const char* fn) {
  if (L == nullptr || out == nullptr || !lua_istable(L, index)) return false;
  // Turns a relative index into an absolute one: at height 5, -1 becomes 5. Pseudo-indices, at or
  // below LUA_REGISTRYINDEX, stay as they are.
  if (index < 0 && index > LUA_REGISTRYINDEX) index = lua_gettop(L) + index + 1;
  for (const AttrsField& field : kAttrsFields) {
    lua_getfield(L, index, field.key);
    double value = 0;
    // A field that is absent or does not convert counts as 0 and does not fail the table. Only a
    // value that is no table does.
    if (!lua_isnil(L, -1) && !luaval_to_number(L, -1, &value, fn)) value = 0;
    out->*field.member = saturatingCast<int>(value);
    lua_pop(L, 1);
  }
  return true;
}

void glcontextattrs_to_luaval(lua_State* L, const GLContextAttrs& attrs) {
  if (L == nullptr) return;
  lua_createtable(L, 0, static_cast<int>(std::size(kAttrsFields)));
  for (const AttrsField& field : kAttrsFields) {
    lua_pushstring(L, field.key);
    lua_pushnumber(L, attrs.*field.member);
    lua_rawset(L, -3);
  }
}

// ---------------------------------------------------------------------------------------------
// Spline control points
// ---------------------------------------------------------------------------------------------

bool luaval_to_pointlist(lua_State* L, int index, PointList* out, const char* fn) {
  if (L == nullptr || out == nullptr) return false;
  // Nil is a successful conversion to no array, unlike the false returned for other values that
  // are not tables.
  if (lua_isnil(L, index)) {
    out->array = nullptr;
    return true;
  }
  if (!lua_istable(L, index)) return false;
  if (index < 0 && index > LUA_REGISTRYINDEX) index = lua_gettop(L) + index + 1;
  const auto count = static_cast<ssize_t>(lua_objlen(L, index));
  // The array is autoreleased, so the early return for a bad point needs no cleanup.
  PointArray* points = PointArray::create(count);
  if (points == nullptr) return false;
  for (ssize_t i = 1; i <= count; ++i) {
    lua_rawgeti(L, index, static_cast<int>(i));
    Vec2 point;
    const bool converted = luaval_to_vec2(L, lua_gettop(L), &point, fn);
    // Popped before the result is tested, so a failed element leaves the stack level too.
    lua_pop(L, 1);
    if (!converted) return false;
    points->addControlPoint(point);
  }
  // Set only once every point has converted; a failure leaves `out` as it was.
  out->array = points;
  return true;
}

void pointlist_to_luaval(lua_State* L, const PointList& points) {
  if (L == nullptr) return;
  if (points.array == nullptr) {
    lua_pushnil(L);
    return;
  }
  const std::vector<Vec2>& controlPoints = points.array->getControlPoints();
  lua_createtable(L, static_cast<int>(controlPoints.size()), 0);
  for (size_t i = 0; i < controlPoints.size(); ++i) {
    vec2_to_luaval(L, controlPoints[i]);
    // Lua arrays start at 1, so control point 0 becomes element 1.
    lua_rawseti(L, -2, static_cast<int>(i + 1));
  }
}

// ---------------------------------------------------------------------------------------------
// Errors and results
// ---------------------------------------------------------------------------------------------

void raiseWrongCount(lua_State* L, const Entry& entry, int argc, int expected) {
  // An entry's own wording comes first. That call does not return, so the endings below serve
  // entries without one.
  if (entry.wrongCount != nullptr) {
    raiseWrongCountWorded(L, entry.wrongCount, entry.display, argc, expected, entry.position);
  }
  // Members and constructors end with a blank and a line break, statics of one engine
  // function with a line break and a blank, overloaded statics with neither.
  CountEnding ending = CountEnding::BlankLineFeed;
  if (entry.kind == Kind::Static) {
    ending = entry.mode == Mode::Single ? CountEnding::LineFeedBlank : CountEnding::None;
  }
  raiseWrongCount(L, ending, entry.display, argc, expected);
}

void raiseInvalidArguments(lua_State* L, const Entry& entry) {
  raiseInvalidArguments(L, entry.wrapper);
}

// callAndPush reports one result whatever the pusher did. Without the nil, Lua would return
// whatever lay on top, such as the call's last argument.
void ensureOneResult(lua_State* L, int heightBefore) {
  // A pusher that has nothing to push (a value without type, an unregistered class) still
  // leaves the script one result.
  if (lua_gettop(L) == heightBefore) lua_pushnil(L);
}

// Expects the new userdata on top of the stack and leaves it there.
void setCollector(lua_State* L, const char* luaType, lua_CFunction collector) {
  // The class's collector is what tolua calls for a registered userdata of it.
  luaL_getmetatable(L, luaType);
  if (lua_istable(L, -1)) {
    lua_pushstring(L, ".collector");
    lua_pushcfunction(L, collector);
    lua_rawset(L, -3);
  }
  // The metatable must go first, so that the top index below names the userdata again.
  lua_pop(L, 1);
  tolua_register_gc(L, lua_gettop(L));
}

// Runs before the engine call that destroys the instances, while their addresses still identify
// them. The box table maps an object's address to its userdata; a class without its own box uses
// the one in the registry.
void emptyInstances(lua_State* L, const char* luaType) {
  luaL_getmetatable(L, luaType);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  const int classTable = lua_gettop(L);
  lua_pushstring(L, "tolua_ubox");
  lua_rawget(L, classTable);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    lua_pushstring(L, "tolua_ubox");
    lua_rawget(L, LUA_REGISTRYINDEX);
  }
  const int box = lua_gettop(L);
  lua_pushnil(L);
  while (lua_next(L, box) != 0) {
    tolua_Error error;
    if (lua_type(L, -1) == LUA_TUSERDATA && tolua_isusertype(L, -1, luaType, 0, &error)) {
      // The userdata now reads as null; the address may be reused by a new instance.
      *static_cast<void**>(lua_touserdata(L, -1)) = nullptr;
      // The key is copied because lua_next needs the original to continue. Setting an existing
      // field to nil during a traversal is allowed in Lua; adding a new one is not.
      lua_pushvalue(L, -2);
      lua_pushnil(L);
      lua_rawset(L, box);
    }
    lua_pop(L, 1);
  }
  // Drops the box and the class table together, back to the height at entry.
  lua_settop(L, classTable - 1);
}

// ---------------------------------------------------------------------------------------------
// Registration
// ---------------------------------------------------------------------------------------------

namespace {

// Raw-sets each hand-written entry into the class table, closing over its name and class.
void setManualEntries(lua_State* L, const ClassInfo& info, const luaL_Reg* manual) {
  // The list may be empty but not null, since its first name is read here.
  if (manual->name == nullptr) return;
  luaL_getmetatable(L, info.luaType);
  for (const luaL_Reg* entry = manual; entry->name != nullptr; ++entry) {
    lua_pushstring(L, entry->name);
    // The name is pushed twice: the first copy is the table key, this one becomes upvalue 1, and
    // the class name below becomes upvalue 2. The closure takes both, leaving key and value for
    // the raw set.
    lua_pushstring(L, entry->name);
    lua_pushstring(L, info.luaType);
    lua_pushcclosure(L, entry->func, 2);
    lua_rawset(L, -3);
  }
  lua_pop(L, 1);
}

// Sets each member with a fast route into the class table: the route over its wrapper.
void setFastEntries(lua_State* L, const ClassInfo& info, const FastCall* fast) {
  if (fast == nullptr || fast->name == nullptr) return;
  luaL_getmetatable(L, info.luaType);
  // Kept as an absolute index, because the pushes in the loop move the top.
  const int metatable = lua_gettop(L);
  if (!lua_istable(L, metatable)) {
    lua_pop(L, 1);
    return;
  }
  for (const FastCall* call = fast; call->name != nullptr; ++call) {
    lua_pushstring(L, call->name);
    pushFastCall(L, metatable, *call);
    lua_rawset(L, metatable);
  }
  lua_pop(L, 1);
}

}  // namespace

// The order decides which function a name ends up with: generated methods, then hand-written
// entries, then fast routes, each replacing an earlier one of the same name.
int registerClass(lua_State* L, const ClassInfo& info, const luaL_Reg* methods, const luaL_Reg* manual,
                  const FastCall* fast) {
  // Creates the metatable under the Lua type name, which the steps below look up by that name.
  tolua_usertype(L, info.luaType);
  // Without a collector Lua's garbage collector never deletes an engine object.
  tolua_cclass(L, info.name, info.luaType, info.parent, info.collector);
  tolua_beginmodule(L, info.name);
  for (const luaL_Reg* method = methods; method->name != nullptr; ++method) {
    tolua_function(L, method->name, method->func);
  }
  tolua_endmodule(L);
  setManualEntries(L, info, manual);
  setFastEntries(L, info, fast);
  if (info.fastReceiver) addFastReceiver(L, info.luaType);
  // The run-time type name lets a pusher find an object's own class. The second map is keyed by
  // the short name without its module, so of two classes sharing one, the later registration
  // stays.
  g_luaType[info.typeName] = info.luaType;
  g_typeCast[info.name] = info.luaType;
  return 1;
}

int registerModule(lua_State* L, const char* module, const lua_CFunction* registrations) {
  tolua_open(L);
  // An existing module table is reused, so several registration lists can add to one module.
  tolua_module(L, module, 0);
  tolua_beginmodule(L, module);
  // Called directly and not through Lua, so they share this stack and their return values are
  // dropped. Each must leave the module table on top, where the next class is declared and where
  // tolua_endmodule pops it.
  for (const lua_CFunction* registration = registrations; *registration != nullptr; ++registration) {
    (*registration)(L);
  }
  tolua_endmodule(L);
  return 1;
}

}  // namespace gx::lua
