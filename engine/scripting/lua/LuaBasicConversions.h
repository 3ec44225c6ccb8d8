// The Lua side of every binding: converters between Lua values and engine values.
//
// Readers (`luaval_to_*`) take the state, a stack index (relative or absolute), the output
// and the calling binding's name (unused), and return false for a null state or output or a
// value of the wrong Lua type, leaving the output unchanged unless a reader says otherwise.
// Table fields are read with ordinary table reads (metatables apply): a missing field reads
// as 0, a field of another kind as Lua's number conversion gives it. Numbers are accepted as
// Lua's number test accepts them (numeric strings too) and truncated toward zero; 32-bit
// results saturate at their limits (NaN gives 0), byte and 16-bit results are the low bits
// of that saturated 32-bit value.
//
// Pushers (`*_to_luaval`) push exactly one value (a new table, filled with raw sets) and
// nothing for a null state. Numbers cross as doubles.
//
// Engine objects go through the templates at the end: objects are pushed as their
// most-derived registered Lua class, which `g_luaType` decides.
#pragma once

#include <cassert>
#include <string>
#include <typeinfo>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "base/Console.h"
#include "base/FontDefinition.h"
#include "base/Ref.h"
#include "base/ScriptHeldObject.h"
#include "base/Types.h"
#include "base/Value.h"
#include "base/Vector.h"
#include "math/Geometry.h"
#include "math/Mat4.h"
#include "math/Quaternion.h"
#include "math/Vec2.h"
#include "math/Vec3.h"
#include "math/Vec4.h"
#include "scripting/lua/LuaTypeNames.h"
#include "scripting/lua/tolua_fix.h"

namespace gx {
struct Uniform;
struct VertexAttrib;
struct _ttfConfig;
}  // namespace gx

// ---------------------------------------------------------------------------
// Readers
// ---------------------------------------------------------------------------

// True when `lo` lies beyond the top and `def` is set, when the value is nil, or when it is
// a userdata of the class `type` or of a class derived from it.
bool luaval_is_usertype(lua_State* L, int lo, const char* type, int def);

bool luaval_to_number(lua_State* L, int lo, double* outValue, const char* funcName = "");
bool luaval_to_int32(lua_State* L, int lo, int* outValue, const char* funcName = "");
bool luaval_to_uint32(lua_State* L, int lo, unsigned int* outValue, const char* funcName = "");
bool luaval_to_ulong(lua_State* L, int lo, unsigned long* outValue, const char* funcName = "");
bool luaval_to_long(lua_State* L, int lo, long* outValue, const char* funcName = "");
bool luaval_to_ssize(lua_State* L, int lo, ssize_t* outValue, const char* funcName = "");
bool luaval_to_ushort(lua_State* L, int lo, unsigned short* outValue, const char* funcName = "");
bool luaval_to_uint16(lua_State* L, int lo, uint16_t* outValue, const char* funcName = "");
// A boolean; nil reads as false.
bool luaval_to_boolean(lua_State* L, int lo, bool* outValue, const char* funcName = "");
// A string or a number's text; nil reads as "".
bool luaval_to_std_string(lua_State* L, int lo, std::string* outValue, const char* funcName = "");

bool luaval_to_vec2(lua_State* L, int lo, gx::Vec2* outValue, const char* funcName = "");
bool luaval_to_vec3(lua_State* L, int lo, gx::Vec3* outValue, const char* funcName = "");
bool luaval_to_vec4(lua_State* L, int lo, gx::Vec4* outValue, const char* funcName = "");
bool luaval_to_quaternion(lua_State* L, int lo, gx::Quaternion* outValue, const char* funcName = "");
bool luaval_to_size(lua_State* L, int lo, gx::Size* outValue, const char* funcName = "");
bool luaval_to_rect(lua_State* L, int lo, gx::Rect* outValue, const char* funcName = "");
bool luaval_to_color3b(lua_State* L, int lo, gx::Color3B* outValue, const char* funcName = "");
bool luaval_to_color4b(lua_State* L, int lo, gx::Color4B* outValue, const char* funcName = "");
bool luaval_to_color4f(lua_State* L, int lo, gx::Color4F* outValue, const char* funcName = "");
bool luaval_to_blendfunc(lua_State* L, int lo, gx::BlendFunc* outValue, const char* funcName = "");
// Every one of "a", "b", "c", "d", "tx", "ty" must be present; false at the first missing
// one, with the fields before it already written.
bool luaval_to_affinetransform(lua_State* L, int lo, gx::AffineTransform* outValue,
                               const char* funcName = "");
// Exactly 16 entries (keys 1..16, storage order); an entry that is no number reads as 0.
bool luaval_to_mat4(lua_State* L, int lo, gx::Mat4* outValue, const char* funcName = "");
// An array of {x, y} tables as a new array the caller frees with delete[]; an empty table
// succeeds and leaves both outputs alone.
bool luaval_to_array_of_vec2(lua_State* L, int lo, gx::Vec2** points, int* numPoints,
                             const char* funcName = "");
// Font fields from whatever value stands at `lo`; defaults "Arial", size 32, white fill, no
// shadow, no stroke. A value that Lua cannot index raises Lua's indexing error.
bool luaval_to_fontdefinition(lua_State* L, int lo, gx::FontDefinition* outValue, const char* funcName = "");
// A TrueType configuration from a table (false for anything else): "fontFilePath" (a string
// or number's text, else ""), "fontSize" (a number, else 0), "glyphs" (a number, else 1),
// "customGlyphs", "distanceFieldEnabled" (only true is true) and "outlineSize" (a number,
// else 0). customGlyphs points at text the Lua state keeps while the table lives ("" when
// the field is neither a string nor a number).
bool luaval_to_ttfconfig(lua_State* L, int lo, gx::_ttfConfig* outValue, const char* funcName = "");

// Tagged values: a table whose key 1 is not nil is a vector, any other table a map; strings,
// booleans and numbers (as doubles) convert; other values are skipped.
bool luaval_to_ccvalue(lua_State* L, int lo, gx::Value* ret, const char* funcName = "");
bool luaval_to_ccvaluevector(lua_State* L, int lo, gx::ValueVector* ret, const char* funcName = "");
// String and number keys (numbers as their text); other keys are skipped.
bool luaval_to_ccvaluemap(lua_State* L, int lo, gx::ValueMap* ret, const char* funcName = "");
// Keys as their text through atoi.
bool luaval_to_ccvaluemapintkey(lua_State* L, int lo, gx::ValueMapIntKey* ret, const char* funcName = "");
// The binding's arguments 2..argc+1 (1 is its receiver), appended in order.
bool luavals_variadic_to_ccvaluevector(lua_State* L, int argc, gx::ValueVector* ret);
bool luaval_to_std_vector_string(lua_State* L, int lo, std::vector<std::string>* ret,
                                 const char* funcName = "");
bool luaval_to_std_vector_int(lua_State* L, int lo, std::vector<int>* ret, const char* funcName = "");
bool luaval_to_std_vector_float(lua_State* L, int lo, std::vector<float>* ret, const char* funcName = "");

// ---------------------------------------------------------------------------
// Pushers
// ---------------------------------------------------------------------------

void vec2_to_luaval(lua_State* L, const gx::Vec2& vec2);
void vec3_to_luaval(lua_State* L, const gx::Vec3& vec3);
void vec4_to_luaval(lua_State* L, const gx::Vec4& vec4);
void quaternion_to_luaval(lua_State* L, const gx::Quaternion& inValue);
void size_to_luaval(lua_State* L, const gx::Size& sz);
void rect_to_luaval(lua_State* L, const gx::Rect& rt);
void color3b_to_luaval(lua_State* L, const gx::Color3B& cc);
void color4b_to_luaval(lua_State* L, const gx::Color4B& cc);
void color4f_to_luaval(lua_State* L, const gx::Color4F& cc);
void blendfunc_to_luaval(lua_State* L, const gx::BlendFunc& func);
void affinetransform_to_luaval(lua_State* L, const gx::AffineTransform& inValue);
void mat4_to_luaval(lua_State* L, const gx::Mat4& mat);
void vec2_array_to_luaval(lua_State* L, const gx::Vec2* points, int count);
void fontdefinition_to_luaval(lua_State* L, const gx::FontDefinition& inValue);
// {fontFilePath, fontSize, glyphs, customGlyphs ("" when none), distanceFieldEnabled, outlineSize}
void ttfconfig_to_luaval(lua_State* L, const gx::_ttfConfig& config);
void uniform_to_luaval(lua_State* L, const gx::Uniform& uniform);
void vertexattrib_to_luaval(lua_State* L, const gx::VertexAttrib& verAttrib);

// None and byte values push nothing at all; containers skip them.
void ccvalue_to_luaval(lua_State* L, const gx::Value& inValue);
void ccvaluevector_to_luaval(lua_State* L, const gx::ValueVector& inValue);
void ccvaluemap_to_luaval(lua_State* L, const gx::ValueMap& inValue);
// Integer keys become their decimal text.
void ccvaluemapintkey_to_luaval(lua_State* L, const gx::ValueMapIntKey& inValue);
void ccvector_std_string_to_luaval(lua_State* L, const std::vector<std::string>& inValue);

// ---------------------------------------------------------------------------
// Engine objects
// ---------------------------------------------------------------------------

namespace gx::lua_detail {

// `index` as an absolute stack index (pseudo-indices stay as they are).
inline int absoluteIndex(lua_State* L, int index) {
  return (index > 0 || index <= LUA_REGISTRYINDEX) ? index : lua_gettop(L) + index + 1;
}

// The object a userdata carries, taken as a T unchecked: for a userdata whose class is the
// object's kind (ToluaObjectBox) and derives from T's class.
template <class T>
T* objectOfKnownClass(void* address) {
  if constexpr (std::is_base_of_v<Ref, T>) {
    // Holds while every table's parent is a base of its class in C++ (the tests run with it).
    assert(dynamic_cast<T*>(static_cast<Ref*>(address)) == static_cast<T*>(static_cast<Ref*>(address)) &&
           "a userdata's class is one its object is");
    return static_cast<T*>(static_cast<Ref*>(address));
  } else {
    return static_cast<T*>(address);
  }
}

// The object a userdata carries: tolua++ stores the object's Ref address for every Ref, and
// the object's own address for the rest. A Ref is checked against T: an object may be pushed
// under the class of the method that made it without deriving from it (the reverse of a grid
// effect is a time reversal pushed as "cc.GridAction"), and then it is no T (null).
template <class T>
T* objectFromUserdata(void* address) {
  if constexpr (std::is_base_of_v<Ref, T> && !std::is_same_v<Ref, T>) {
    return dynamic_cast<T*>(static_cast<Ref*>(address));
  } else {
    return objectOfKnownClass<T>(address);
  }
}

// The Ref a userdata at `lo` carries, when it is of a class derived from "cc.Ref" and still
// alive; null otherwise.
Ref* liveRefAt(lua_State* L, int lo);

// Whether the full userdata at absolute index `lo` is of class `type` or one derived from it,
// as tolua++'s test answers, and then the address it carries (null for a destroyed object).
// `type` must be a string that lives as long as the program (a literal): a yes is remembered
// per class metatable and type address, so the bindings' receiver checks stop walking class
// names by string once a pair has passed; a userdata of ours keeps its class metatable in its
// box (ToluaObjectBox), so such a pair is answered without a call into Lua. Only yeses are
// remembered: tolua++ never takes a base away from a class, while a class registered later
// may add one. `ofKind` tells whether the userdata's class is the object's kind, so that the
// object is of every class that `type` names or derives from.
bool receiverOfStaticType(lua_State* L, int lo, const char* type, void** address, bool* ofKind);

// Raises "invalid 'self' in function '<name>'" (does not return).
[[noreturn]] void raiseInvalidSelf(lua_State* L, const char* funcName);

void logInvalidNativeObject(const char* file, int line);

}  // namespace gx::lua_detail

// The engine object of class `type` (or a subclass) at `lo`: false when `lo` lies beyond the
// top or the value is neither nil nor such a userdata; otherwise true with the object, null
// for nil and for a destroyed object (which is logged as "Invalid Native Object").
template <class T>
bool luaval_to_object(lua_State* L, int lo, const char* type, T** ret, const char* /*funcName*/ = "") {
  if (L == nullptr || ret == nullptr) return false;
  lo = gx::lua_detail::absoluteIndex(L, lo);
  if (lo < 1 || lua_gettop(L) < lo || !luaval_is_usertype(L, lo, type, 0)) return false;
  *ret = gx::lua_detail::objectFromUserdata<T>(tolua_tousertype(L, lo, nullptr));
  if (*ret == nullptr) gx::lua_detail::logInvalidNativeObject(__FILE__, __LINE__);
  return true;
}

// The receiver of a member binding: the live object of class `type` (or a subclass) at `lo`.
// Nil, another value, a destroyed object or an object of another class raise
// "invalid 'self' in function '<funcName>'" instead of reaching the engine.
template <class T>
T* luaval_to_self(lua_State* L, int lo, const char* type, const char* funcName) {
  lo = gx::lua_detail::absoluteIndex(L, lo);
  tolua_Error err;
  if (lua_type(L, lo) != LUA_TUSERDATA || !tolua_isusertype(L, lo, type, 0, &err)) {
    gx::lua_detail::raiseInvalidSelf(L, funcName);
  }
  T* object = gx::lua_detail::objectFromUserdata<T>(tolua_tousertype(L, lo, nullptr));
  if (object == nullptr) gx::lua_detail::raiseInvalidSelf(L, funcName);
  return object;
}

// luaval_to_self for a `type` that lives as long as the program (the generated bindings'
// classes): the same answers and errors, with the class test remembered.
template <class T>
T* luaval_to_receiver(lua_State* L, int lo, const char* type, const char* funcName) {
  lo = gx::lua_detail::absoluteIndex(L, lo);
  // A full userdata carries the object's address; a destroyed object's reads as null.
  void* address = nullptr;
  bool ofKind = false;
  if (!gx::lua_detail::receiverOfStaticType(L, lo, type, &address, &ofKind) || address == nullptr) {
    gx::lua_detail::raiseInvalidSelf(L, funcName);
  }
  if (ofKind) return gx::lua_detail::objectOfKnownClass<T>(address);
  // Null when the object is pushed under a class it does not derive from (see objectFromUserdata).
  T* object = gx::lua_detail::objectFromUserdata<T>(address);
  if (object == nullptr) gx::lua_detail::raiseInvalidSelf(L, funcName);
  return object;
}

// Pushes an engine object as its most-derived registered class (`type` the fallback); nil
// for null. A Ref is pushed through the reference tables (it gets a Lua id and stays rooted
// while it lives); any other object as a plain, unrooted user type, which is emptied when the
// object dies if its class derives from ScriptHeldObject.
template <class T>
void object_to_luaval(lua_State* L, const char* type, T* ret) {
  if (L == nullptr) return;
  if (ret == nullptr) {
    lua_pushnil(L);
    return;
  }
  if constexpr (std::is_base_of_v<gx::Ref, T>) {
    gx::Ref* object = ret;
    toluafix_pushusertype_ccobject(L, static_cast<int>(object->_ID), &object->_luaID, object, type, &typeid(T));
  } else if constexpr (std::is_base_of_v<gx::ScriptHeldObject, T>) {
    // Its userdata are emptied when the object dies (see gx::ScriptHeldObject).
    toluafix_pushusertype_plain(L, ret, ret, getLuaTypeName(ret, type));
  } else {
    tolua_pushusertype_internal(L, ret, getLuaTypeName(ret, type), 0);
  }
}

// An array of engine objects: each element that is a live object of the vector's element
// class is appended (and retained by the vector); other values are skipped.
template <class T>
bool luaval_to_ccvector(lua_State* L, int lo, gx::Vector<T>* ret, const char* /*funcName*/ = "") {
  if (L == nullptr || ret == nullptr || !lua_istable(L, lo)) return false;
  lo = gx::lua_detail::absoluteIndex(L, lo);
  using Element = std::remove_pointer_t<T>;
  const size_t length = lua_objlen(L, lo);
  for (size_t i = 1; i <= length; ++i) {
    lua_rawgeti(L, lo, static_cast<int>(i));
    if (auto* element = dynamic_cast<Element*>(gx::lua_detail::liveRefAt(L, -1))) ret->pushBack(element);
    lua_pop(L, 1);
  }
  return true;
}

// A new array of the vector's non-null elements whose class is registered, at keys 1, 2, ...
template <class T>
void ccvector_to_luaval(lua_State* L, const gx::Vector<T>& inValue) {
  if (L == nullptr) return;
  lua_newtable(L);
  int key = 1;
  for (T element : inValue) {
    gx::Ref* object = element;
    if (object == nullptr) continue;
    const char* type = luaTypeNameForTypeInfo(typeid(*object), nullptr);
    if (type == nullptr) continue;
    if (toluafix_pushusertype_ccobject(L, static_cast<int>(object->_ID), &object->_luaID, object, type,
                                       &typeid(*object)) != 0) {
      lua_pop(L, 1);
      continue;
    }
    lua_rawseti(L, -2, key++);
  }
}
