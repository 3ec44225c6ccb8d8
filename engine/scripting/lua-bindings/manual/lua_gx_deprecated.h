// The older script API, kept so that scripts written against it keep running beside module
// "cc":
//
// - registerDeprecatedGeometry: the global classes CCPoint, CCRect and CCSize (constructors
//   of plain point, rectangle and size tables) and the matrix-stack globals
//   "kmGLPushMatrix", "kmGLTranslatef", "kmGLPopMatrix" and "kmGLLoadMatrix";
// - registerDeprecatedCollections and registerDeprecatedLabels: CCArray and CCString (the
//   boxed array and string), the labels cc.LabelBMFont and cc.LabelTTF;
//   all three generated from the binding tables' rows of these functions;
// - register_all_gx_manual_deprecated: a tolua.cast that accepts bare ("Sprite") and old
//   ("CCSprite") class names;
// - the creators that take a CCArray for cc.Animation, cc.Sequence, cc.Menu and
//   cc.LayerMultiplex, which the binding tables register with their classes.
//
// Argument checks follow tolua++ (see LuaGLArguments.h): the first argument of the wrong
// kind raises "#ferror in function '<name>'.", which tolua reports as "error in function
// '<name>'." with the argument and the type it expected.
#pragma once

#include <cstdint>
#include <utility>

#include <lua.hpp>
#include <tolua++.h>

#include "base/Array.h"
#include "base/Value.h"
#include "scripting/lua-bindings/manual/LuaGLArguments.h"
#include "scripting/lua/LuaBasicConversions.h"

namespace gx {
class Menu;
}

namespace gx::lua_deprecated {

// ---------------------------------------------------------------------------------------------
// Argument kinds beside those of LuaGLArguments.h
// ---------------------------------------------------------------------------------------------

// The class table of `Name` (the first argument of a creator).
template <const char* Name>
struct ClassTable {
  static bool check(lua_State* L, int i, tolua_Error* err) {
    return tolua_isusertable(L, i, Name, 0, err) != 0;
  }
};
// A userdata of `Name` or a class derived from it; nil passes and reads as null.
template <const char* Name>
struct Object {
  static bool check(lua_State* L, int i, tolua_Error* err) {
    return tolua_isusertype(L, i, Name, 0, err) != 0;
  }
};
// A boolean that may be left out; it then reads as true.
struct OptionalFlag {
  static bool check(lua_State* L, int i, tolua_Error* err) { return tolua_isboolean(L, i, 1, err) != 0; }
  static bool read(lua_State* L, int i) { return tolua_toboolean(L, i, 1) != 0; }
};

// Whether arguments 1.. are of the kinds and nothing follows them; raises nothing, for
// functions that hand a call they do not take to another form.
template <class... Kinds>
bool argumentsMatch(lua_State* L) {
  tolua_Error err;
  return lua_gl::detail::argumentsValid<Kinds...>(L, &err, std::index_sequence_for<Kinds...>{});
}

// A number as an unsigned 32-bit index or count: truncated toward zero, negative numbers give
// 0 and numbers at or above 2^32 give 4294967295.
inline uint32_t readIndex(lua_State* L, int i) {
  return lua_gl::saturate<uint32_t>(tolua_tonumber(L, i, 0));
}

// The engine object of the userdata in argument 1 (already checked for its class), or
// "invalid 'self' in function '<name>'" for nil and a destroyed object.
template <class T>
T* requireSelf(lua_State* L) {
  T* object = lua_detail::objectFromUserdata<T>(tolua_tousertype(L, 1, nullptr));
  if (object == nullptr) lua_detail::raiseInvalidSelf(L, lua_gl::functionName(L));
  return object;
}

// The array of argument `i` (already checked for its class); null for nil.
inline __Array* arrayArgument(lua_State* L, int i) {
  return lua_detail::objectFromUserdata<__Array>(tolua_tousertype(L, i, nullptr));
}

// The creators that take a CCArray, which the binding tables register (their `manual` rows).
// A form that replaces an entry hands the calls it does not take to `Replaced`.
template <lua_CFunction Replaced>
int animationCreateWithSpriteFrames(lua_State* L);
int sequenceCreateWithTwoActions(lua_State* L);
template <lua_CFunction Replaced>
int sequenceCreate(lua_State* L);
int menuCreateWithArray(lua_State* L);
template <void (Menu::*Align)(const ValueVector&)>
int menuAlignWithArray(lua_State* L);
int layerMultiplexCreateWithArray(lua_State* L);

// The geometry classes and matrix globals, the classes CCArray and CCString, and
// cc.LabelBMFont and cc.LabelTTF (generated from the binding tables). Return 1; 0 for a null
// state.
int registerDeprecatedGeometry(lua_State* L);
int registerDeprecatedCollections(lua_State* L);
int registerDeprecatedLabels(lua_State* L);

// The Lua class names.
extern const char kCCArray[];
extern const char kCCString[];
extern const char kRefType[];

}  // namespace gx::lua_deprecated

int register_all_gx_manual_deprecated(lua_State* L);
