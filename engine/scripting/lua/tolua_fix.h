// The reference tables between engine objects and Lua, beside tolua++ as Debian ships it.
//
// Engine objects are reference counted and owned by the engine; Lua never frees them. Every
// object that reaches a script is pushed through toluafix_pushusertype_ccobject: it gets a
// Lua id (its object id), the registry records id -> address and id -> Lua type name, and
// its userdata is kept in "tolua_value_root" so Lua cannot collect it while the object
// lives. When the object dies, toluafix_remove_ccobject_by_refid drops those entries and
// nulls the pointer inside the userdata, so a script holding it sees a null object instead
// of freed memory.
//
// Lua functions that engine objects call back are stored under integer function ids in
// "toluafix_refid_function_mapping".
//
// This layer also adds to tolua++: a rooted push, the "tolua" functions "getcfunction" and
// "iskindof", and class tables (see toluafix_make_class_tables).
//
// Main thread only, like the Lua state.
#pragma once

#include <lua.hpp>
#include <tolua++.h>

#include <typeinfo>

#include "scripting/lua/tolua_class_tables.h"

namespace gx {
class Ref;
class ScriptHeldObject;
}

// The block of every userdata this layer makes for an engine object. The object's address
// comes first, where tolua++ and the converters read it; then the class metatable the
// userdata was given, so that the bindings' receiver test can read the class without asking
// Lua for the metatable, and a mark that tells these blocks from other makers' userdata.
// Last the object's kind: the metatable of the class its own run-time class is registered as,
// recorded when it was pushed as that class; null while it was only pushed under a class its
// caller named, which it need not derive from. While the kind is the userdata's class, every
// class that one derives from is a class of the object, so a receiver needs no run-time cast.
struct ToluaObjectBox {
  void* object;
  const void* metatable;
  const void* mark;
  const void* kind;
};
extern const char kToluaObjectBoxMark;  // its address is every box's mark

// The box of the userdata at `lo`, or null when the value there is none of ours.
inline ToluaObjectBox* toluafix_object_box(lua_State* L, int lo) {
  void* block = lua_touserdata(L, lo);
  if (block == nullptr || lua_objlen(L, lo) != sizeof(ToluaObjectBox)) return nullptr;
  auto* box = static_cast<ToluaObjectBox*>(block);
  return box->mark == &kToluaObjectBoxMark ? box : nullptr;
}

// Registry keys of the reference tables.
#define TOLUA_REFID_PTR_MAPPING "toluafix_refid_ptr_mapping"
#define TOLUA_REFID_TYPE_MAPPING "toluafix_refid_type_mapping"
#define TOLUA_REFID_FUNCTION_MAPPING "toluafix_refid_function_mapping"
// Registry key of the table of plain objects scripts were handed: holder -> {userdata = true}.
#define TOLUA_PLAIN_OBJECTS "toluafix_plain_objects"
// Registry key of the strong table that keeps pushed engine objects' userdata alive.
#define TOLUA_VALUE_ROOT "tolua_value_root"

// Opens tolua++ (when it is not open yet) and creates the three reference tables, replacing
// earlier ones; also the root table and the two extra "tolua" functions.
void toluafix_open(lua_State* L);

// Pushes an engine object as userdata of its most-derived registered Lua class (`type` is
// the fallback when its dynamic class is not registered), rooted. On the first push the
// object's Lua id is set to `uid` and its address and type are recorded. Returns 0; -1 with
// nil pushed for a null object or Lua-id address, or when no class of that name exists.
// `declared`, when given, is a class the object is known to be: a `type` that is the one it is
// registered as counts as the object's kind (see ToluaObjectBox).
int toluafix_pushusertype_ccobject(lua_State* L, int uid, int* p_refid, gx::Ref* ptr, const char* type,
                                   const std::type_info* declared = nullptr);

// Forgets a dead object: drops its registry and root entries and nulls its userdata.
// 0 removed; -1 Lua id 0, no recorded type or a box entry that is no userdata; -2 no
// recorded object; -3 no userdata in the box. The Lua stack is left as found.
int toluafix_remove_ccobject_by_refid(lua_State* L, int refid);


// Pushes an engine object that is not reference counted (see gx::ScriptHeldObject) as a plain,
// unrooted userdata of `type`, and remembers the userdata under the object's `holder` base so
// that toluafix_remove_plain_object can empty it; marks the object as held by a script.
// Pushes nil for a null object or an unregistered class.
void toluafix_pushusertype_plain(lua_State* L, void* value, gx::ScriptHeldObject* holder, const char* type);

// Forgets a dying plain object: every userdata pushed for it reads as null from now on, loses
// its peer table and leaves its class's box, so a new object at the same address gets a new
// userdata. The Lua stack is left as found.
void toluafix_remove_plain_object(lua_State* L, gx::ScriptHeldObject* holder);

// Stores the function at `lo` under a new function id and returns it; 0 (nothing stored)
// when the value there is no function. `def` is not read.
int toluafix_ref_function(lua_State* L, int lo, int def);
// Pushes the value stored under the function id, nil when there is none.
void toluafix_get_function_by_refid(lua_State* L, int refid);
// Forgets the function id.
void toluafix_remove_function_by_refid(lua_State* L, int refid);
// tolua++-style check that `lo` holds a function; fills `err` ("[not function]") otherwise.
int toluafix_isfunction(lua_State* L, int lo, const char* type, int def, tolua_Error* err);

// The binding runtime's push of a user type, with an optional root: the same address gives
// the same userdata (re-classed to a more specialised class when asked), a new one gets the
// class metatable and no peer table. Pushes nil when the value is null or the class is not
// registered (tolua++'s own push would fault on an unknown class).
void tolua_pushusertype_internal(lua_State* L, void* value, const char* type, int addToRoot);
void tolua_pushusertype_and_addtoroot(lua_State* L, void* value, const char* type);
// Pops the value on top and keeps it in the root table under the object's address.
void tolua_add_value_to_root(lua_State* L, void* ptr);
void tolua_remove_value_from_root(lua_State* L, void* ptr);
