// The one implementation behind every generated Lua binding. A generated wrapper is a single
// call of `bind`, given what the binding tables say about the entry (its Lua class, the name
// its errors show, its kind and mode) and one lambda per accepted argument list; everything
// a script call goes through lives here, once:
//
//   - counting: argc is the stack height minus one, for members, statics and constructors
//     alike (a static called with a dot and no arguments sees -1);
//   - the receiver of a member: a live object of the entry's class, else a Lua error naming
//     the wrapper (nil, another value and the emptied userdata of a destroyed object never
//     reach the engine);
//   - conversion with the script host's converters, chosen by the lambda's parameter types;
//   - one engine function (with or without defaults): every argument of the form is
//     converted, then a failure is the invalid-arguments error;
//     overloads: forms of the script's count are tried in table order, the first whose
//     arguments all convert wins, and nothing left is the wrong-count error;
//     either way, a form refused because an object argument is gone (its userdata emptied)
//     raises the freed-argument error instead, naming the argument;
//   - the results: void gives back argument 1 (so calls chain), objects are pushed as their
//     most-derived registered class, constructors autorelease their new object;
//   - registration of a class and of a module.
//
// The wrong-count texts differ only at their ends, by the kind of the wrapper; scripts and
// tests compare them exactly.
#pragma once

#include <sys/types.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "tolua++.h"

#include "base/Map.h"
#include "base/Ref.h"
#include "base/Types.h"
#include "base/Value.h"
#include "base/Vector.h"
#include "math/Geometry.h"
#include "math/Mat4.h"
#include "math/Vec2.h"
#include "math/Vec3.h"
#include "math/Vec4.h"
#include "platform/GLView.h"
#include "scripting/lua-bindings/LuaBindingErrors.h"
#include "scripting/lua/LuaBasicConversions.h"
#include "scripting/lua/tolua_fix.h"

namespace gx {
class PointArray;
struct PhysicsContactData;
}

namespace gx::lua {

// ---------------------------------------------------------------------------------------------
// Entries
// ---------------------------------------------------------------------------------------------

enum class Kind { Member, Static, Constructor };

// Single: the forms of one engine function (its counts with and without defaults).
// Overloaded: the forms of several engine functions, tried in order.
enum class Mode { Single, Overloaded };

// The call destroys the class's untracked instances (a singleton's destroyInstance): the
// userdata that scripts still hold for them are emptied first, so they read as null.
constexpr unsigned EmptiesInstances = 1;

// The constructor makes a plain record that belongs to its userdata: Lua's collector deletes
// it (reference-counted objects go to the autorelease pool instead).
constexpr unsigned CollectedRecord = 4;

// The entry's class is an interface that bound classes implement as a second base: the
// receiver is any live engine object that implements it, whatever its own Lua class.
constexpr unsigned ReceiverByInterface = 2;

// What a wrapper's tables row says about it.
struct Entry {
  const char* luaType;  // "cc.Node": the receiver's class, the type a constructor pushes
  const char* display;  // "cc.Node:setRotation": named by the wrong-count error
  const char* wrapper;  // "lua_gx_Node_setRotation": named by the other errors
  Kind kind;
  Mode mode;
  int expects;  // the count the wrong-count error names
  unsigned flags = 0;
  // The wrong-count text when not the kind's (hand-written entries word theirs): a format of
  // the display name (left out when `display` is null), the count given and `expects`.
  const char* wrongCount = nullptr;
  ErrorPosition position = ErrorPosition::Caller;
};

// A hand-written entry: it counts its arguments through `bind` like a generated one, with the
// forms it accepts, and words its wrong-count error by `format` (see Entry::wrongCount; null
// `display` for a text that names no entry), raised where `position` says. Its forms read
// their arguments through `Arg` and `Span`, so none is refused by a conversion: the form of
// the script's count runs, and a count no form takes is the wrong-count error naming `expects`.
constexpr Entry manualEntry(const char* display, int expects, const char* format,
                            ErrorPosition position = ErrorPosition::Caller) {
  return Entry{"", display, display, Kind::Static, Mode::Overloaded, expects, 0, format, position};
}
constexpr Entry manualEntry(const char* display, int expects, CountEnding ending,
                            ErrorPosition position = ErrorPosition::Caller) {
  return manualEntry(display, expects, wrongCountFormat(ending), position);
}

// The Lua type name of an engine class, given by the generated sources (GX_LUA_TYPE).
template <class T>
struct LuaType;

#define GX_LUA_TYPE(Cpp, Lua)                \
  namespace gx::lua {                        \
  template <>                                \
  struct LuaType<Cpp> {                      \
    static constexpr const char* name = Lua; \
  };                                         \
  }                                          \
  static_assert(true, "")

// ---------------------------------------------------------------------------------------------
// Argument carriers that are not plain engine types
// ---------------------------------------------------------------------------------------------

// A callback parameter: it counts as one argument, its value is never read, and the engine
// receives an empty callback.
struct Unread {};

// An object parameter that the engine takes as null, so nil is passed on. Plain `T*`
// parameters refuse nil: the engine method cannot take it.
template <class T>
struct Nullable {
  T* object = nullptr;
};

// A hand-written form's argument that is not converted: the form reads the value at `index`
// itself (with the converters, the way its entry always has).
struct Arg {
  int index = 0;
};

// A hand-written form's last parameter that takes from `Fewest` to `Most` arguments (the
// trailing optional ones, or any number): they start at `first`, and there are `count`.
template <int Fewest, int Most = INT_MAX>
struct Span {
  int first = 0;
  int count = 0;
  // Whether the script gave the argument at `index` (one of the span's or before them).
  bool has(int index) const { return index < first + count; }
};
// Any number of arguments, none included.
using Rest = Span<0>;
// Any count at all, -1 included (a static called with a dot and nothing): a form that hands
// the call on to a function that words its own errors.
using AnyCount = Span<-1>;

// What a hand-written form that pushes its own results returns: how many it pushed.
struct Pushed {
  int count = 0;
};

// A parameter of a type no script value converts to (a runtime record the engine hands out
// but scripts cannot name): its form never reaches the engine. With one engine function the
// count is accepted and the invalid-arguments error follows; among overloads the form is
// skipped.
template <class T>
struct NoConversion {
  T* object = nullptr;
};

// An integer that only a few values of may reach the engine (an index into a fixed set).
template <int Low, int High>
struct IntInRange {
  int value = Low;
  operator int() const { return value; }
};

// The numbers a script may pass for an enumeration: declared once per enumeration by the
// binding tables (their `enums` rows), whose generated header makes the specialisation. An
// enumeration that no table declares does not compile as an argument, so no script number
// reaches the engine as a value its enumeration cannot hold.
template <class E>
struct EnumValues;

#define GX_LUA_ENUM_RANGE(Enum, low, high)                                                   \
  namespace gx::lua {                                                                      \
  template <>                                                                              \
  struct EnumValues<Enum> {                                                                \
    static constexpr bool accepts(int value) { return value >= (low) && value <= (high); } \
  };                                                                                       \
  }                                                                                        \
  static_assert(true, "")
// Whether every number of E's underlying type is a value of E: so for an enumeration whose
// underlying type is fixed (a scoped one, or one declared with it), which alone can be made
// from a number in braces. Another one holds only the numbers its enumerators' bits span.
template <class E, class = void>
struct HoldsEveryNumber : std::false_type {};
template <class E>
struct HoldsEveryNumber<E, std::void_t<decltype(E{std::declval<std::underlying_type_t<E>>()})>>
    : std::true_type {};

// A bit set or an open range: every int is a value the enumeration holds.
#define GX_LUA_ENUM_ANY(Enum)                                                                  \
  namespace gx::lua {                                                                          \
  template <>                                                                                  \
  struct EnumValues<Enum> {                                                                    \
    static_assert(HoldsEveryNumber<Enum>::value, #Enum " does not hold every number: a range"); \
    static constexpr bool accepts(int) { return true; }                                        \
  };                                                                                           \
  }                                                                                            \
  static_assert(true, "")

// An enumeration argument: a number its declared values accept; another number is a failed
// conversion (the invalid-arguments error of one engine function, the next form of overloads).
template <class E>
struct EnumArg {
  E value{};
  operator E() const { return value; }
};

// ---------------------------------------------------------------------------------------------
// Value families: the script host's converter pair of each engine value type
// ---------------------------------------------------------------------------------------------

template <class T>
struct ValueFamily;  // no conversion: a table naming this type cannot compile

#define GX_LUA_VALUE_FAMILY(Type, reader, pusher)                          \
  template <>                                                              \
  struct ValueFamily<Type> {                                               \
    static bool from(lua_State* L, int index, Type* out, const char* fn) { \
      return reader(L, index, out, fn);                                    \
    }                                                                      \
    static void to(lua_State* L, const Type& value) { pusher(L, value); }  \
  }

GX_LUA_VALUE_FAMILY(Vec2, luaval_to_vec2, vec2_to_luaval);
GX_LUA_VALUE_FAMILY(Vec3, luaval_to_vec3, vec3_to_luaval);
GX_LUA_VALUE_FAMILY(Vec4, luaval_to_vec4, vec4_to_luaval);
GX_LUA_VALUE_FAMILY(Size, luaval_to_size, size_to_luaval);
GX_LUA_VALUE_FAMILY(Rect, luaval_to_rect, rect_to_luaval);
GX_LUA_VALUE_FAMILY(Color3B, luaval_to_color3b, color3b_to_luaval);
GX_LUA_VALUE_FAMILY(Color4B, luaval_to_color4b, color4b_to_luaval);
GX_LUA_VALUE_FAMILY(Color4F, luaval_to_color4f, color4f_to_luaval);
GX_LUA_VALUE_FAMILY(BlendFunc, luaval_to_blendfunc, blendfunc_to_luaval);
GX_LUA_VALUE_FAMILY(Mat4, luaval_to_mat4, mat4_to_luaval);
GX_LUA_VALUE_FAMILY(AffineTransform, luaval_to_affinetransform, affinetransform_to_luaval);
GX_LUA_VALUE_FAMILY(ValueMap, luaval_to_ccvaluemap, ccvaluemap_to_luaval);
GX_LUA_VALUE_FAMILY(ValueVector, luaval_to_ccvaluevector, ccvaluevector_to_luaval);
GX_LUA_VALUE_FAMILY(ValueMapIntKey, luaval_to_ccvaluemapintkey, ccvaluemapintkey_to_luaval);
GX_LUA_VALUE_FAMILY(Value, luaval_to_ccvalue, ccvalue_to_luaval);
GX_LUA_VALUE_FAMILY(std::vector<std::string>, luaval_to_std_vector_string, ccvector_std_string_to_luaval);
// An argument only: a number array, its elements that are not numbers skipped (results of
// number vectors are pushed by toLua's arithmetic-vector form).
template <>
struct ValueFamily<std::vector<float>> {
  static bool from(lua_State* L, int index, std::vector<float>* out, const char* fn) {
    return luaval_to_std_vector_float(L, index, out, fn);
  }
};
// Taken only (a list of indexes); as a result it would be an array of numbers.
inline void ccvector_int_to_luaval(lua_State* L, const std::vector<int>& values) {
  lua_createtable(L, static_cast<int>(values.size()), 0);
  for (size_t i = 0; i < values.size(); ++i) {
    tolua_pushnumber(L, static_cast<lua_Number>(values[i]));
    lua_rawseti(L, -2, static_cast<int>(i + 1));
  }
}
GX_LUA_VALUE_FAMILY(std::vector<int>, luaval_to_std_vector_int, ccvector_int_to_luaval);
// A TrueType configuration (the tables that use it include its header).
GX_LUA_VALUE_FAMILY(_ttfConfig, luaval_to_ttfconfig, ttfconfig_to_luaval);

// The GL context attributes cross as {redBits, greenBits, blueBits, alphaBits, depthBits,
// stencilBits}; a missing field reads as 0.
bool luaval_to_glcontextattrs(lua_State* L, int index, GLContextAttrs* out, const char* fn);
void glcontextattrs_to_luaval(lua_State* L, const GLContextAttrs& attrs);
GX_LUA_VALUE_FAMILY(GLContextAttrs, luaval_to_glcontextattrs, glcontextattrs_to_luaval);

// The control points of a spline cross as an array of {x, y} tables, as the hand-written
// spline creators take them: a script's array becomes a new point array (autoreleased), nil
// is no array, and an array that is no array of points does not convert.
struct PointList {
  PointArray* array = nullptr;
};
bool luaval_to_pointlist(lua_State* L, int index, PointList* out, const char* fn);
void pointlist_to_luaval(lua_State* L, const PointList& points);
GX_LUA_VALUE_FAMILY(PointList, luaval_to_pointlist, pointlist_to_luaval);

// The contact data of a physics contact, pushed as a table ("points", "normal", "POINT_MAX") or
// nil when the contact holds none; the physics tables include its family
// (scripting/lua-bindings/LuaPhysicsConversions.h).
struct ContactDataResult {
  const PhysicsContactData* data = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Arguments
// ---------------------------------------------------------------------------------------------

// Reads the script argument at `index` into `out`; false when it does not convert.
bool fromLuaNumber(lua_State* L, int index, double* out, const char* fn);
// Numbers are most of what scripts pass: a plain number is read here, anything else (a
// numeric string) goes through the host's number reader.
inline bool fromLua(lua_State* L, int index, double* out, const char* fn) {
  if (lua_type(L, index) != LUA_TNUMBER) return fromLuaNumber(L, index, out, fn);
  *out = lua_tonumber(L, index);
  return true;
}
inline bool fromLua(lua_State* L, int index, float* out, const char* fn) {
  double value = 0;
  if (!fromLua(L, index, &value, fn)) return false;
  *out = static_cast<float>(value);
  return true;
}
bool fromLua(lua_State* L, int index, int* out, const char* fn);
bool fromLua(lua_State* L, int index, unsigned int* out, const char* fn);
bool fromLua(lua_State* L, int index, unsigned short* out, const char* fn);
bool fromLua(lua_State* L, int index, unsigned char* out, const char* fn);
bool fromLua(lua_State* L, int index, long* out, const char* fn);
bool fromLua(lua_State* L, int index, bool* out, const char* fn);
bool fromLua(lua_State* L, int index, std::string* out, const char* fn);
bool fromLua(lua_State* L, int index, FontDefinition* out, const char* fn);
inline bool fromLua(lua_State*, int, Unread*, const char*) {
  return true;
}
inline bool fromLua(lua_State*, int index, Arg* out, const char*) {
  out->index = index;
  return true;
}
template <int Fewest, int Most>
bool fromLua(lua_State* L, int index, Span<Fewest, Most>* out, const char*) {
  out->first = index;
  out->count = std::max(0, lua_gettop(L) - index + 1);
  return true;
}
template <class T>
bool fromLua(lua_State*, int, NoConversion<T>*, const char*) {
  return false;
}

template <int Low, int High>
bool fromLua(lua_State* L, int index, IntInRange<Low, High>* out, const char* fn) {
  int value = 0;
  if (!fromLua(L, index, &value, fn) || value < Low || value > High) return false;
  out->value = value;
  return true;
}

template <class E>
bool fromLua(lua_State* L, int index, EnumArg<E>* out, const char* fn) {
  int number = 0;
  if (!fromLua(L, index, &number, fn) || !EnumValues<E>::accepts(number)) return false;
  out->value = static_cast<E>(number);
  return true;
}

// A class the engine only declares (of a module not built yet): no object of it can exist,
// so an argument of it takes nil alone. A binding table says so explicitly (`declared_only`),
// and the generator refuses the flag once a table describes the class.
template <class T>
struct DeclaredOnly : std::false_type {};

#define GX_LUA_DECLARED_ONLY(Cpp)               \
  namespace gx::lua {                           \
  template <>                                   \
  struct DeclaredOnly<Cpp> : std::true_type {}; \
  }                                             \
  static_assert(true, "")

// An object argument: nil or a userdata of the parameter's Lua class or one derived from it;
// nil and a destroyed object arrive as null.
template <class T>
bool fromLua(lua_State* L, int index, Nullable<T>* out, const char* fn) {
  if constexpr (DeclaredOnly<T>::value) {
    if (!lua_isnil(L, index)) return false;
    out->object = nullptr;
    return true;
  } else {
    return luaval_to_object<T>(L, index, LuaType<T>::name, &out->object, fn);
  }
}

// Where the engine cannot take null, nil and a destroyed object fail the conversion.
template <class T>
bool fromLua(lua_State* L, int index, T** out, const char* fn) {
  Nullable<T> value;
  if (!fromLua(L, index, &value, fn) || value.object == nullptr) return false;
  *out = value.object;
  return true;
}

// A list of objects: elements that are not live objects of T are skipped.
template <class T>
bool fromLua(lua_State* L, int index, Vector<T*>* out, const char* fn) {
  return luaval_to_ccvector(L, index, out, fn);
}

// A form the engine can only take in some states or with some values (an action that runs on
// a target, an index inside a list): `check` sees the receiver and the converted arguments
// and, when it answers false, the form is refused as arguments that do not convert are, so
// the engine is never called with them.
template <class Check, class Form>
struct Guarded {
  Check check;
  Form form;
};

template <class Check, class Form>
Guarded<Check, Form> guarded(Check check, Form form) {
  return {check, form};
}

// The engine call of a form, guarded or not.
template <class F>
struct FormCall {
  using type = F;
  static const F& of(const F& form) { return form; }
};
template <class Check, class Form>
struct FormCall<Guarded<Check, Form>> {
  using type = Form;
  static const Form& of(const Guarded<Check, Form>& guarded) { return guarded.form; }
};

// ---------------------------------------------------------------------------------------------
// Forms the engine method's own type gives
// ---------------------------------------------------------------------------------------------

// What a script value of parameter type A is converted into, and how the engine receives it:
// the decayed type as it is (the converted value itself, as a spelled form passes it, so a
// parameter taken by reference receives it too); the characters of a string for `const char*`;
// a number its declared values accept for an enumeration. A type without converter does not
// compile, so a table names it explicitly instead.
template <class A, class = void>
struct Carrier {
  using type = std::decay_t<A>;
  static type& pass(type& value) { return value; }
};
template <>
struct Carrier<const char*> {
  using type = std::string;
  static const char* pass(const std::string& value) { return value.c_str(); }
};
template <class A>
struct Carrier<A, std::enable_if_t<std::is_enum_v<std::decay_t<A>>>> {
  using type = EnumArg<std::decay_t<A>>;
  static std::decay_t<A> pass(const type& argument) { return argument.value; }
};

// The form of one engine method, with parameters and result from its type: a member
// (`&Node::setRotation`) or a static (`&Director::getInstance`). It cannot name an overloaded
// method (C++ cannot tell which is meant) nor give defaults; tables spell those out.
template <auto Method>
struct MethodForm;
template <class T, class R, class... A, R (T::*Method)(A...)>
struct MethodForm<Method> {
  R operator()(T* self, typename Carrier<A>::type... values) const {
    return (self->*Method)(Carrier<A>::pass(values)...);
  }
};
template <class T, class R, class... A, R (T::*Method)(A...) const>
struct MethodForm<Method> {
  R operator()(T* self, typename Carrier<A>::type... values) const {
    return (self->*Method)(Carrier<A>::pass(values)...);
  }
};
template <class R, class... A, R (*Function)(A...)>
struct MethodForm<Function> {
  R operator()(typename Carrier<A>::type... values) const { return Function(Carrier<A>::pass(values)...); }
};

// Whether T has a public init that takes nothing and answers whether it worked.
template <class T, class = void>
struct HasEmptyInit : std::false_type {};
template <class T>
struct HasEmptyInit<T, std::void_t<decltype(std::declval<T&>().init())>>
    : std::is_same<decltype(std::declval<T&>().init()), bool> {};

// The object of a "new" that takes no arguments. A counted object whose class has an empty
// init runs it, as "create" does: a constructor alone leaves the parts init makes (a widget's
// renderers, a scroll view's container, a layer's atlas) missing, and the object's methods and
// its first visit would call through them.
template <class T>
T* constructed() {
  T* object = new T();
  if constexpr (std::is_base_of_v<Ref, T> && HasEmptyInit<T>::value) object->init();
  return object;
}

// A count of bytes of `size` available ones that a script gives: kept within them.
inline int boundedCount(int count, size_t size) {
  if (count < 0) return 0;
  return static_cast<size_t>(count) > size ? static_cast<int>(size) : count;
}

template <class T>
auto fromLua(lua_State* L, int index, T* out, const char* fn)
    -> decltype(ValueFamily<T>::from(L, index, out, fn)) {
  return ValueFamily<T>::from(L, index, out, fn);
}

// ---------------------------------------------------------------------------------------------
// Results
// ---------------------------------------------------------------------------------------------

// Pushes an object as its own class when that is registered, else as `luaType`; nil for null.
template <class T>
void pushObject(lua_State* L, T* object, const char* luaType) {
  object_to_luaval<T>(L, luaType, object);
}

inline void toLua(lua_State* L, bool value) {
  tolua_pushboolean(L, value);
}
inline void toLua(lua_State* L, const std::string& value) {
  tolua_pushstring(L, value.c_str());
}
inline void toLua(lua_State* L, const char* value) {
  tolua_pushstring(L, value);
}

template <class T>
void toLua(lua_State* L, const T& value) {
  if constexpr (std::is_enum_v<T>) {
    tolua_pushnumber(L, static_cast<lua_Number>(static_cast<std::underlying_type_t<T>>(value)));
  } else if constexpr (std::is_arithmetic_v<T>) {
    tolua_pushnumber(L, static_cast<lua_Number>(value));
  } else {
    ValueFamily<T>::to(L, value);
  }
}

template <class T>
void toLua(lua_State* L, T* object) {
  pushObject(L, object, LuaType<T>::name);
}

// Numbers: an array of them from index 1.
template <class T, std::enable_if_t<std::is_arithmetic_v<T>, int> = 0>
void toLua(lua_State* L, const std::vector<T>& values) {
  lua_createtable(L, static_cast<int>(values.size()), 0);
  for (size_t i = 0; i < values.size(); ++i) {
    tolua_pushnumber(L, static_cast<lua_Number>(values[i]));
    lua_rawseti(L, -2, static_cast<int>(i + 1));
  }
}

// A list: a dense array of the elements whose own class is registered.
template <class T>
void toLua(lua_State* L, const Vector<T*>& objects) {
  ccvector_to_luaval(L, objects);
}

// A name-keyed map: a new table of the objects under their names, each pushed as its own
// registered class.
template <class T>
void toLua(lua_State* L, const Map<std::string, T*>& objects) {
  lua_newtable(L);
  for (const auto& entry : objects) {
    if (entry.second == nullptr) continue;
    lua_pushlstring(L, entry.first.data(), entry.first.size());
    pushObject(L, entry.second, LuaType<T>::name);
    lua_rawset(L, -3);
  }
}

// ---------------------------------------------------------------------------------------------
// The wrapper algorithm
// ---------------------------------------------------------------------------------------------

// Lambda signatures: the parameters of a form and its engine result.
template <class F>
struct Signature : Signature<decltype(&F::operator())> {};
template <class C, class R, class... A>
struct Signature<R (C::*)(A...) const> {
  using Result = R;
  using Params = std::tuple<std::decay_t<A>...>;
};

template <class Tuple>
struct DropFirst {
  using type = std::tuple<>;
};
template <class First, class... Rest>
struct DropFirst<std::tuple<First, Rest...>> {
  using type = std::tuple<Rest...>;
};

// The values a form converts: the lambda's parameters after the receiver of a member.
template <class Self, class F, class Call = typename FormCall<F>::type>
using ScriptParams = std::conditional_t<std::is_void_v<Self>, typename Signature<Call>::Params,
                                        typename DropFirst<typename Signature<Call>::Params>::type>;

template <class Self, class F>
constexpr int scriptArity() {
  return static_cast<int>(std::tuple_size_v<ScriptParams<Self, F>>);
}

// The counts a form takes: its arity, or a range when its last parameter is a span.
template <class T>
struct SpanBounds {
  static constexpr bool spans = false;
  static constexpr int fewest = 0;
  static constexpr int most = 0;
};
template <int Fewest, int Most>
struct SpanBounds<Span<Fewest, Most>> {
  static constexpr bool spans = true;
  static constexpr int fewest = Fewest;
  static constexpr int most = Most;
};
template <class Params>
struct TrailingSpan : SpanBounds<void> {};
template <class... A>
struct TrailingSpan<std::tuple<A...>> : SpanBounds<std::tuple_element_t<sizeof...(A) - 1, std::tuple<A...>>> {
};
template <>
struct TrailingSpan<std::tuple<>> : SpanBounds<void> {};

// The smallest count a form takes.
template <class Self, class F>
constexpr int fewestArguments() {
  using Trailing = TrailingSpan<ScriptParams<Self, F>>;
  return Trailing::spans ? scriptArity<Self, F>() - 1 + Trailing::fewest : scriptArity<Self, F>();
}

// Whether a form takes `argc` arguments.
template <class Self, class F>
constexpr bool takesCount(int argc) {
  using Trailing = TrailingSpan<ScriptParams<Self, F>>;
  if constexpr (Trailing::spans) {
    const int fixed = scriptArity<Self, F>() - 1;
    return argc - fixed >= Trailing::fewest && argc - fixed <= Trailing::most;
  } else {
    return argc == scriptArity<Self, F>();
  }
}

// Deletes the record of a collected userdata (the collector of its class).
template <class T>
int deleteCollectedRecord(lua_State* L) {
  delete static_cast<T*>(tolua_tousertype(L, 1, nullptr));
  return 0;
}
// Hands the record on top of the stack to the Lua collector, which deletes it as a T.
void setCollector(lua_State* L, const char* luaType, lua_CFunction collector);
template <class T>
void collectWithUserdata(lua_State* L, const char* luaType) {
  setCollector(L, luaType, &deleteCollectedRecord<T>);
}

[[noreturn]] void raiseWrongCount(lua_State* L, const Entry& entry, int argc, int expected);
[[noreturn]] void raiseInvalidArguments(lua_State* L, const Entry& entry);
void emptyInstances(lua_State* L, const char* luaType);
void ensureOneResult(lua_State* L, int heightBefore);

// Converts the script argument at `index`; when an object parameter fails because the object
// is gone, `freed` remembers the first such argument (its place after the receiver or class).
template <class T>
bool convertArgument(lua_State* L, int index, T* out, const Entry& entry, int* freed) {
  if (fromLua(L, index, out, entry.display)) return true;
  if constexpr (std::is_pointer_v<T>) {
    if (*freed == 0 && isFreedObject(L, index)) *freed = index - 1;
  }
  return false;
}

template <class Tuple, size_t... I>
bool convertForm([[maybe_unused]] lua_State* L, [[maybe_unused]] Tuple& values, const Entry& entry,
                 [[maybe_unused]] int* freed, std::index_sequence<I...>) {
  bool converted = true;
  if (entry.mode == Mode::Overloaded) {
    // The first failure abandons the form.
    converted = (convertArgument(L, static_cast<int>(I) + 2, &std::get<I>(values), entry, freed) && ...);
  } else {
    // Every argument is converted, also after one failed (conversions have side effects).
    ((converted = convertArgument(L, static_cast<int>(I) + 2, &std::get<I>(values), entry, freed) && converted),
     ...);
  }
  return converted;
}

// Calls the engine through the form with the converted values and pushes the one result
// (a hand-written form may push its own); returns the count of results.
template <class Self, class F, class Tuple, size_t... I>
int callAndPush(lua_State* L, const Entry& entry, const F& form, [[maybe_unused]] Self* self,
                [[maybe_unused]] Tuple& values, std::index_sequence<I...>) {
  auto call = [&]() -> decltype(auto) {
    if constexpr (std::is_void_v<Self>) {
      return form(std::move(std::get<I>(values))...);
    } else {
      return form(self, std::move(std::get<I>(values))...);
    }
  };
  using Result = typename Signature<F>::Result;
  using Pointee = std::remove_pointer_t<Result>;
  if constexpr (std::is_void_v<Result>) {
    // The result is argument 1: the receiver, or the class table of a static.
    call();
    lua_settop(L, 1);
  } else if constexpr (std::is_same_v<Result, Pushed>) {
    return call().count;
  } else {
    const int height = lua_gettop(L);
    if constexpr (std::is_pointer_v<Result> && std::is_class_v<Pointee>) {
      Pointee* object = call();
      if (entry.kind == Kind::Constructor) {
        // A new object carries one reference, which goes to the current autorelease pool; a
        // collected record belongs to its userdata.
        if constexpr (std::is_base_of_v<Ref, Pointee>) object->autorelease();
        pushObject(L, object, entry.luaType);
        if constexpr (!std::is_base_of_v<Ref, Pointee> && std::is_destructible_v<Pointee>) {
          if (entry.flags & CollectedRecord) collectWithUserdata<Pointee>(L, entry.luaType);
        }
      } else {
        toLua(L, object);
      }
    } else {
      toLua(L, call());
    }
    ensureOneResult(L, height);
  }
  return 1;
}

// Whether a guarded form takes these values; an unguarded one takes all that convert.
template <class Self, class F, class Tuple, size_t... I>
bool formAccepts(const F&, Self*, const Tuple&, std::index_sequence<I...>) {
  return true;
}
template <class Self, class Check, class Form, class Tuple, size_t... I>
bool formAccepts(const Guarded<Check, Form>& guarded, [[maybe_unused]] Self* self,
                 [[maybe_unused]] const Tuple& values, std::index_sequence<I...>) {
  if constexpr (std::is_void_v<Self>) {
    return guarded.check(std::get<I>(values)...);
  } else {
    return guarded.check(self, std::get<I>(values)...);
  }
}

enum class Trial { None, Pushed, Refused };

// Runs `form` when its count is argc: converts the script's arguments and, when they all
// convert, calls the engine and pushes the one result. True when the trial is over: one
// engine function has one form per count, so its form of argc decides; overloads go on to
// the next form when an argument does not convert. `freed` hears of an object argument that
// failed because its object is gone.
template <class Self, class F>
bool tryForm(lua_State* L, const Entry& entry, Self* self, int argc, const F& form, Trial* trial,
             int* results, int* freed) {
  using Values = ScriptParams<Self, F>;
  constexpr size_t count = std::tuple_size_v<Values>;
  if (!takesCount<Self, F>(argc)) return false;
  Values values;
  if (!convertForm(L, values, entry, freed, std::make_index_sequence<count>()) ||
      !formAccepts(form, self, values, std::make_index_sequence<count>())) {
    *trial = Trial::Refused;
    return entry.mode == Mode::Single;
  }
  if (entry.flags & EmptiesInstances) emptyInstances(L, entry.luaType);
  *results = callAndPush(L, entry, FormCall<F>::of(form), self, values, std::make_index_sequence<count>());
  *trial = Trial::Pushed;
  return true;
}

// The receiver of an interface's member: the live object at index 1 seen through the
// interface, or the receiver error when it does not implement it.
template <class Self>
Self* interfaceReceiver(lua_State* L, const Entry& entry) {
  Ref* object = luaval_to_receiver<Ref>(L, 1, "cc.Ref", entry.wrapper);
  Self* self = nullptr;
  if constexpr (std::is_polymorphic_v<Self>) self = dynamic_cast<Self*>(object);
  if (self == nullptr) gx::lua_detail::raiseInvalidSelf(L, entry.wrapper);
  return self;
}

template <class Self, class... Forms>
int bind(lua_State* L, const Entry& entry, const Forms&... forms) {
  const int argc = argumentCount(L);
  if (!(takesCount<Self, Forms>(argc) || ...)) {
    const int fewest = std::min({fewestArguments<Self, Forms>()...});
    raiseWrongCount(L, entry, argc, entry.mode == Mode::Single ? fewest : entry.expects);
  }
  Self* self = nullptr;
  if constexpr (!std::is_void_v<Self>) {
    // Nil, another value, a destroyed object and one of an unrelated class raise an error
    // naming the wrapper before any argument is read.
    self = (entry.flags & ReceiverByInterface) ? interfaceReceiver<Self>(L, entry)
                                               : luaval_to_receiver<Self>(L, 1, entry.luaType, entry.wrapper);
  }
  Trial trial = Trial::None;
  int results = 1;
  int freed = 0;
  (tryForm(L, entry, self, argc, forms, &trial, &results, &freed) || ...);
  if (trial == Trial::Pushed) return results;
  // A form refused for an object that is gone says so: the count or conversion error would
  // send the script looking for a wrong count or type.
  if (freed > 0) raiseFreedArgument(L, entry.display, freed, entry.position);
  if (entry.mode == Mode::Single) raiseInvalidArguments(L, entry);
  raiseWrongCount(L, entry, argc, entry.expects);
}

// ---------------------------------------------------------------------------------------------
// Registration
// ---------------------------------------------------------------------------------------------

struct ClassInfo {
  const char* luaType;   // "cc.Node"
  const char* name;      // "Node": the field of the module table
  const char* parent;    // "cc.Ref", or "" for none
  const char* typeName;  // the engine class's run-time type name
  // Deletes an object marked for collection (tolua_register_gc) when Lua collects it; null
  // for the engine's own objects, which Lua never deletes.
  lua_CFunction collector = nullptr;
  // Objects of exactly this class take the fast routes of the members marked `fast`.
  bool fastReceiver = false;
};

struct FastCall;

// Declares the class in the open module with its generated methods, its hand-written ones and
// its members with a fast route (each a list ending in a null name; `fast` may be null) and
// records it in the type maps; returns 1.
// A hand-written function is set as a closure over the entry's name and the class's Lua
// name (upvalues 1 and 2, see manualEntryName), which its errors and receiver read.
int registerClass(lua_State* L, const ClassInfo& info, const luaL_Reg* methods, const luaL_Reg* manual,
                  const FastCall* fast = nullptr);

// In a hand-written entry of a class: the entry's Lua name and its class's Lua name.
inline const char* manualEntryName(lua_State* L) {
  return lua_tostring(L, lua_upvalueindex(1));
}
inline const char* manualEntryClass(lua_State* L) {
  return lua_tostring(L, lua_upvalueindex(2));
}

// Opens the module and runs its registration functions (a list ending in null) in order.
int registerModule(lua_State* L, const char* module, const lua_CFunction* registrations);

}  // namespace gx::lua
