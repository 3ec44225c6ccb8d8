#include "scripting/lua/tolua_fix.h"

#include <cstdio>
#include <cstring>

#include "base/Ref.h"
#include "base/ScriptHeldObject.h"
#include "scripting/lua/LuaTypeNames.h"
#include "scripting/lua/tolua_class_tables.h"

const char kToluaObjectBoxMark = 0;

namespace {

// The last function id given out; ids are never reused.
int s_function_ref_id = 0;

// Pushes the registry table under `key` (nil when there is none).
void pushRegistryTable(lua_State* L, const char* key) {
  lua_pushstring(L, key);
  lua_rawget(L, LUA_REGISTRYINDEX);
}

void newRegistryTable(lua_State* L, const char* key) {
  lua_pushstring(L, key);
  lua_newtable(L);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

// Pushes the table that boxes userdata of the class whose metatable is at `mt`: the class's
// own "tolua_ubox" (shared by its hierarchy), else the global one. `mt` may be nil.
void pushBox(lua_State* L, int mt) {
  if (lua_istable(L, mt)) {
    lua_pushstring(L, "tolua_ubox");
    lua_rawget(L, mt < 0 ? mt - 1 : mt);
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
  }
  pushRegistryTable(L, "tolua_ubox");
}

// Whether the class of the userdata at `ud` is already `type` or derives from it, as the
// binding runtime's "tolua_super" table records it (bases only, not the class itself).
bool isSubclassOf(lua_State* L, int ud, const char* type) {
  const int top = lua_gettop(L);
  bool result = false;
  pushRegistryTable(L, "tolua_super");
  if (lua_istable(L, -1) && lua_getmetatable(L, ud)) {
    lua_rawget(L, -2);
    if (lua_istable(L, -1)) {
      lua_pushstring(L, type);
      lua_rawget(L, -2);
      result = lua_toboolean(L, -1) != 0;
    }
  }
  lua_settop(L, top);
  return result;
}

// Normalises a relative stack index so it survives pushes.
int absoluteStackIndex(lua_State* L, int index) {
  return (index > 0 || index <= LUA_REGISTRYINDEX) ? index : lua_gettop(L) + index + 1;
}

}  // namespace

// ---------------------------------------------------------------------------
// Opening
// ---------------------------------------------------------------------------

void toluafix_open(lua_State* L) {
  tolua_open(L);
  newRegistryTable(L, TOLUA_REFID_PTR_MAPPING);
  newRegistryTable(L, TOLUA_REFID_TYPE_MAPPING);
  newRegistryTable(L, TOLUA_REFID_FUNCTION_MAPPING);
  pushRegistryTable(L, TOLUA_VALUE_ROOT);
  const bool hasRoot = lua_istable(L, -1);
  lua_pop(L, 1);
  if (!hasRoot) newRegistryTable(L, TOLUA_VALUE_ROOT);
  newRegistryTable(L, TOLUA_PLAIN_OBJECTS);
  toluafix_open_class_functions(L);
}

// ---------------------------------------------------------------------------
// Pushing user types
// ---------------------------------------------------------------------------

namespace {

// Whether the userdata at `ud` already has the metatable at `mt`.
bool hasMetatable(lua_State* L, int ud, int mt) {
  if (!lua_getmetatable(L, ud)) return false;
  const bool same = lua_rawequal(L, -1, mt < 0 ? mt - 1 : mt) != 0;
  lua_pop(L, 1);
  return same;
}

// Replaces the class metatable of `type` on top of the stack by the userdata of `value`:
// the boxed one when there is one (re-classed when `type` is more specialised), else a new
// one; rooted when asked. `isKind`: `type` is a class the object is known to be, which makes
// it the box's kind when the userdata is of that class.
void pushBoxed(lua_State* L, void* value, const char* type, bool addToRoot, bool isKind) {
  pushBox(L, -1);  // mt box
  lua_pushlightuserdata(L, value);
  lua_rawget(L, -2);  // mt box ud
  if (lua_isnil(L, -1)) {
    lua_pop(L, 1);
    const void* metatable = lua_topointer(L, -2);
    *static_cast<ToluaObjectBox*>(lua_newuserdata(L, sizeof(ToluaObjectBox))) =
        ToluaObjectBox{value, metatable, &kToluaObjectBoxMark, nullptr};
    lua_pushlightuserdata(L, value);
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);  // box[address] = ud
    lua_pushvalue(L, -3);
    lua_setmetatable(L, -2);
    lua_pushvalue(L, TOLUA_NOPEER);
    lua_setfenv(L, -2);
  } else if (!hasMetatable(L, -1, -3) && !isSubclassOf(L, -1, type)) {
    // A more specialised class than it was pushed as before.
    lua_pushvalue(L, -3);
    lua_setmetatable(L, -2);
    if (ToluaObjectBox* box = toluafix_object_box(L, -1)) box->metatable = lua_topointer(L, -3);
    toluafix_sync_peer(L, -1);  // a peer table it has must be seen through the new class too
  }
  if (isKind) {
    ToluaObjectBox* box = toluafix_object_box(L, -1);
    if (box != nullptr && box->metatable == lua_topointer(L, -3)) box->kind = box->metatable;
  }
  lua_replace(L, -3);  // ud box
  lua_pop(L, 1);       // ud
  if (addToRoot) {
    // Every rooted push roots, also for a userdata first pushed without a root.
    lua_pushvalue(L, -1);
    tolua_add_value_to_root(L, value);
  }
}

// Pushes the class metatable of `type`; false (nil pushed instead) when it is not registered.
bool pushClassMetatable(lua_State* L, const char* type) {
  luaL_getmetatable(L, type);
  if (lua_istable(L, -1)) return true;
  lua_pop(L, 1);
  lua_pushnil(L);
  return false;
}

}  // namespace

void tolua_pushusertype_internal(lua_State* L, void* value, const char* type, int addToRoot) {
  if (value == nullptr || type == nullptr) {
    lua_pushnil(L);
    return;
  }
  if (pushClassMetatable(L, type)) pushBoxed(L, value, type, addToRoot != 0, false);
}

void tolua_pushusertype_and_addtoroot(lua_State* L, void* value, const char* type) {
  tolua_pushusertype_internal(L, value, type, 1);
}

void tolua_add_value_to_root(lua_State* L, void* ptr) {
  pushRegistryTable(L, TOLUA_VALUE_ROOT);  // value root
  if (lua_istable(L, -1)) {
    lua_pushlightuserdata(L, ptr);
    lua_pushvalue(L, -3);
    lua_rawset(L, -3);
  }
  lua_pop(L, 2);
}

void tolua_remove_value_from_root(lua_State* L, void* ptr) {
  pushRegistryTable(L, TOLUA_VALUE_ROOT);
  if (lua_istable(L, -1)) {
    lua_pushlightuserdata(L, ptr);
    lua_pushnil(L);
    lua_rawset(L, -3);
  }
  lua_pop(L, 1);
}

// ---------------------------------------------------------------------------
// Engine objects
// ---------------------------------------------------------------------------

namespace {

// Whether `luaType`, found for `object` with `type` as the fallback, is a class the object is.
bool isKindOf(const char* luaType, const char* type, const std::type_info* declared) {
  // The lookup hands back the caller's name only when the run-time class is not registered
  // (or when the caller passed the registered name itself, which `declared` then confirms).
  if (luaType != type) return true;
  if (declared == nullptr) return false;
  const char* declaredType = luaTypeNameForTypeInfo(*declared, nullptr);
  return declaredType != nullptr && std::strcmp(declaredType, luaType) == 0;
}

}  // namespace

int toluafix_pushusertype_ccobject(lua_State* L, int uid, int* p_refid, gx::Ref* ptr, const char* type,
                                   const std::type_info* declared) {
  // An object whose destruction has begun (count 0) is no object to a script: its userdata
  // was emptied before its destructors ran, and a new one would outlive it.
  if (ptr == nullptr || p_refid == nullptr || ptr->getReferenceCount() == 0) {
    lua_pushnil(L);
    return -1;
  }
  const char* luaType = getLuaTypeName(ptr, type);
  // An object whose class is not registered cannot be boxed: record nothing for it, so its
  // death has nothing to undo.
  if (luaType == nullptr || !pushClassMetatable(L, luaType)) {
    if (luaType == nullptr) lua_pushnil(L);
    return -1;
  }
  if (*p_refid == 0) {
    pushRegistryTable(L, TOLUA_REFID_PTR_MAPPING);
    lua_pushlightuserdata(L, ptr);
    lua_rawseti(L, -2, uid);
    lua_pop(L, 1);
    pushRegistryTable(L, TOLUA_REFID_TYPE_MAPPING);
    lua_pushstring(L, luaType);
    lua_rawseti(L, -2, uid);
    lua_pop(L, 1);
    // Only once both are recorded: a push that runs out of memory on the way (and raises) leaves
    // an object its death can still find, never one that seems known with nothing recorded.
    *p_refid = uid;
  }
  pushBoxed(L, ptr, luaType, true, isKindOf(luaType, type, declared));
  return 0;
}

int toluafix_remove_ccobject_by_refid(lua_State* L, int refid) {
  if (refid == 0) return -1;
  const int top = lua_gettop(L);

  pushRegistryTable(L, TOLUA_REFID_PTR_MAPPING);  // ptrs
  lua_rawgeti(L, -1, refid);                      // ptrs address
  void* ptr = lua_touserdata(L, -1);
  if (ptr == nullptr) {
    lua_settop(L, top);
    return -2;
  }
  lua_pushnil(L);
  lua_rawseti(L, -3, refid);

  pushRegistryTable(L, TOLUA_REFID_TYPE_MAPPING);  // ptrs address types
  lua_rawgeti(L, -1, refid);                       // ptrs address types type
  if (!lua_isstring(L, -1)) {
    std::printf("[LUA ERROR] remove CCObject with NULL type, refid: %d, ptr: %p\n", refid, ptr);
    lua_settop(L, top);
    return -1;
  }
  const char* type = lua_tostring(L, -1);
  lua_pushnil(L);
  lua_rawseti(L, -3, refid);

  luaL_getmetatable(L, type);  // ... type mt
  pushBox(L, -1);              // ... type mt box
  tolua_remove_value_from_root(L, ptr);
  lua_pushlightuserdata(L, ptr);
  lua_rawget(L, -2);  // ... type mt box ud
  if (lua_isnil(L, -1)) {
    lua_settop(L, top);
    return -3;
  }
  if (lua_type(L, -1) != LUA_TUSERDATA) {
    std::printf("[LUA ERROR] remove CCObject with NULL userdata, refid: %d, ptr: %p, type: %s\n", refid, ptr,
                type);
    lua_settop(L, top);
    return -1;
  }
  // Drop any peer table a script attached, and let the userdata read as a null object.
  lua_pushvalue(L, TOLUA_NOPEER);
  lua_setfenv(L, -2);
  toluafix_sync_peer(L, -1);
  *static_cast<void**>(lua_touserdata(L, -1)) = nullptr;
  lua_pushlightuserdata(L, ptr);
  lua_pushnil(L);
  lua_rawset(L, -4);  // box[address] = nil
  lua_settop(L, top);
  return 0;
}

// ---------------------------------------------------------------------------
// Plain objects
// ---------------------------------------------------------------------------

namespace {

// Pushes the table of userdata pushed for `holder`, created (with weak keys, so a userdata no
// script holds can still be collected) when `create` is set; nil otherwise when there is none.
void pushPlainUserdataTable(lua_State* L, gx::ScriptHeldObject* holder, bool create) {
  pushRegistryTable(L, TOLUA_PLAIN_OBJECTS);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    newRegistryTable(L, TOLUA_PLAIN_OBJECTS);
    pushRegistryTable(L, TOLUA_PLAIN_OBJECTS);
  }
  lua_pushlightuserdata(L, holder);
  lua_rawget(L, -2);  // objects entry
  if (lua_isnil(L, -1) && create) {
    lua_pop(L, 1);
    toluafix_new_weak_table(L, "k");
    lua_pushlightuserdata(L, holder);
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);  // objects[holder] = entry
  }
  lua_remove(L, -2);
}

// Empties the plain userdata at the top of the stack: null object, no peer, out of its box.
void emptyPlainUserdata(lua_State* L) {
  void** slot = static_cast<void**>(lua_touserdata(L, -1));
  if (slot == nullptr || *slot == nullptr) return;
  void* address = *slot;
  if (lua_getmetatable(L, -1)) {  // ud mt
    pushBox(L, -1);               // ud mt box
    lua_pushlightuserdata(L, address);
    lua_rawget(L, -2);  // ud mt box boxed
    const bool boxed = lua_rawequal(L, -1, -4) != 0;
    lua_pop(L, 1);
    if (boxed) {
      lua_pushlightuserdata(L, address);
      lua_pushnil(L);
      lua_rawset(L, -3);
    }
    lua_pop(L, 2);
  }
  lua_pushvalue(L, TOLUA_NOPEER);
  lua_setfenv(L, -2);
  toluafix_sync_peer(L, -1);
  *slot = nullptr;
}

}  // namespace

void toluafix_pushusertype_plain(lua_State* L, void* value, gx::ScriptHeldObject* holder, const char* type) {
  tolua_pushusertype_internal(L, value, type, 0);
  if (holder == nullptr || lua_type(L, -1) != LUA_TUSERDATA) return;
  holder->_heldByScript = true;
  pushPlainUserdataTable(L, holder, true);  // ud entry
  lua_pushvalue(L, -2);
  lua_pushboolean(L, 1);
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

void toluafix_remove_plain_object(lua_State* L, gx::ScriptHeldObject* holder) {
  const int top = lua_gettop(L);
  pushPlainUserdataTable(L, holder, false);
  if (lua_istable(L, -1)) {
    const int entry = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, entry) != 0) {
      lua_pop(L, 1);  // key (the userdata) stays for lua_next
      emptyPlainUserdata(L);
    }
    pushRegistryTable(L, TOLUA_PLAIN_OBJECTS);
    lua_pushlightuserdata(L, holder);
    lua_pushnil(L);
    lua_rawset(L, -3);
  }
  lua_settop(L, top);
}

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

int toluafix_ref_function(lua_State* L, int lo, int /*def*/) {
  lo = absoluteStackIndex(L, lo);
  if (!lua_isfunction(L, lo)) return 0;
  ++s_function_ref_id;
  pushRegistryTable(L, TOLUA_REFID_FUNCTION_MAPPING);
  lua_pushvalue(L, lo);
  lua_rawseti(L, -2, s_function_ref_id);
  lua_pop(L, 1);
  return s_function_ref_id;
}

void toluafix_get_function_by_refid(lua_State* L, int refid) {
  pushRegistryTable(L, TOLUA_REFID_FUNCTION_MAPPING);
  if (lua_istable(L, -1)) {
    lua_rawgeti(L, -1, refid);
  } else {
    lua_pushnil(L);
  }
  lua_remove(L, -2);
}

void toluafix_remove_function_by_refid(lua_State* L, int refid) {
  pushRegistryTable(L, TOLUA_REFID_FUNCTION_MAPPING);
  if (lua_istable(L, -1)) {
    lua_pushnil(L);
    lua_rawseti(L, -2, refid);
  }
  lua_pop(L, 1);
}

int toluafix_isfunction(lua_State* L, int lo, const char* /*type*/, int /*def*/, tolua_Error* err) {
  const int index = absoluteStackIndex(L, lo);
  if (index >= 1 && index <= lua_gettop(L) && lua_isfunction(L, index)) return 1;
  if (err != nullptr) {
    err->index = lo;
    err->array = 0;
    err->type = "[not function]";
  }
  return 0;
}
