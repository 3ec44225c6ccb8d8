/*
 * Moves values across the Lua stack in both directions: the luaval_ functions read a script value
 * into an engine struct or container, and the _to_luaval functions push one back as a new table or
 * scalar. Fixed-shape structs go through key-to-member tables, while gx::Value trees are walked
 * recursively in both directions. Readers report failure through their bool result and leave the
 * stack height as they found it. The last part checks that a userdata is an object of an expected
 * class, and remembers passed checks in a process-wide cache whose entries are dropped when their
 * Lua state closes.
 */
#include "scripting/lua/LuaBasicConversions.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "2d/FontAtlasCache.h"
#include "math/NumberCasts.h"
#include "renderer/GLProgram.h"
#include "scripting/lua/tolua_class_tables.h"

using gx::lua_detail::absoluteIndex;

namespace {

// Tables nested deeper than this (a table that holds itself, say) are not converted.
constexpr int kMaxValueNesting = 100;

// Truncation toward zero, saturating at the type's range; NaN gives 0.
int saturateToInt(double number) {
  return gx::saturatingCast<int>(number);
}

// The lower end of the range is 0 here, so a negative number ends there instead of wrapping to a
// large one.
unsigned int saturateToUInt(double number) {
  return gx::saturatingCast<unsigned int>(number);
}

// The low byte of the saturated int (256 gives 0, -1 gives 255).
uint8_t toByte(double number) {
  // Saturation comes before masking, so 1e12 first becomes INT_MAX and then gives 255. The cast to
  // unsigned makes the mask well defined for negative numbers.
  return static_cast<uint8_t>(static_cast<unsigned int>(saturateToInt(number)) & 0xffu);
}

// Keeps the low 16 bits of the saturated int: 70000 gives 4464 and -1 gives 65535.
uint16_t toUInt16(double number) {
  return static_cast<uint16_t>(static_cast<unsigned int>(saturateToInt(number)) & 0xffffu);
}

// Narrows to float without leaving the float range (which would be undefined).
float toFloat(double number) {
  // Infinities skip both clamps and stay infinite, and NaN fails both comparisons and stays NaN. A
  // finite 1e39 becomes FLT_MAX.
  if (number > static_cast<double>(FLT_MAX) && !std::isinf(number)) return FLT_MAX;
  if (number < -static_cast<double>(FLT_MAX) && !std::isinf(number)) return -FLT_MAX;
  return static_cast<float>(number);
}

// The number at `lo` when Lua's number test accepts it.
bool readNumber(lua_State* L, int lo, double* out) {
  // Lua's test also accepts numeric strings, so "12" reads as 12. Testing first matters because
  // lua_tonumber gives 0 for anything else, which would look like a real zero. On failure the
  // output is untouched.
  if (L == nullptr || out == nullptr || !lua_isnumber(L, lo)) return false;
  *out = lua_tonumber(L, lo);
  return true;
}

// The absolute index of the table at `lo`; 0 for a null state or output, or no table.
int tableIndex(lua_State* L, int lo, const void* out) {
  // The output pointer is only compared with null, so one call covers every precondition of a
  // table reader. Callers push fields while they keep using the result, and a relative index such
  // as -1 would then name a different slot.
  if (L == nullptr || out == nullptr) return 0;
  lo = absoluteIndex(L, lo);
  return lua_istable(L, lo) ? lo : 0;
}

// table[key] through an ordinary read, as a number (0 when missing or not a number).
double numberField(lua_State* L, int table, const char* key) {
  // lua_getfield honours __index, so a field supplied by a metatable counts as well. The pop
  // leaves the stack as it was.
  lua_getfield(L, table, key);
  const double value = lua_tonumber(L, -1);
  lua_pop(L, 1);
  return value;
}

// Tells an argument that was not passed from one passed as nil: with three values on the stack,
// index 4 is beyond the top, while a nil in slot 3 is not.
bool beyondTop(lua_State* L, int lo) {
  const int index = absoluteIndex(L, lo);
  return index < 1 || index > lua_gettop(L);
}

// Pushes a number or a string into the table on top under a string key.
void setNumber(lua_State* L, const char* key, double value) {
  // With key and value pushed, the target table sits at -3. The raw write bypasses __newindex and
  // pops both, so the table is on top again for the next field.
  lua_pushstring(L, key);
  lua_pushnumber(L, value);
  lua_rawset(L, -3);
}

void setString(lua_State* L, const char* key, const std::string& value) {
  // The explicit length keeps zero bytes inside the text, which lua_pushstring would cut off.
  lua_pushstring(L, key);
  lua_pushlstring(L, value.data(), value.size());
  lua_rawset(L, -3);
}

void setBoolean(lua_State* L, const char* key, bool value) {
  lua_pushstring(L, key);
  lua_pushboolean(L, value);
  lua_rawset(L, -3);
}

// Stores the value on top into the table below it under a string key.
void setTop(lua_State* L, const char* key) {
  // lua_rawset wants the key below the value, but the value is already on the stack. Pushing the
  // key and inserting it at -2 turns table, value, key into table, key, value.
  lua_pushstring(L, key);
  lua_insert(L, -2);
  lua_rawset(L, -3);
}

// One table of named numbers.
struct NamedNumber {
  const char* key;
  double value;
};

// N is deduced from the braced list at the call, and sizes the hash part so that filling the table
// does not rehash. A null state pushes nothing; otherwise exactly one table is left on the stack.
template <size_t N>
void pushNumberTable(lua_State* L, const NamedNumber (&fields)[N]) {
  if (L == nullptr) return;
  lua_createtable(L, 0, static_cast<int>(N));
  for (const NamedNumber& field : fields) setNumber(L, field.key, field.value);
}

// Text of a string or number as Lua converts it, read from a copy so that converting a
// number does not change the original (a traversal key, for one).
std::string textOf(lua_State* L, int index) {
  lua_pushvalue(L, index);
  size_t length = 0;
  const char* text = lua_tolstring(L, -1, &length);
  // The string is copied by length, zero bytes included, before the pop, because Lua may collect
  // the converted text once nothing on the stack refers to it.
  std::string result(text != nullptr ? text : "", text != nullptr ? length : 0);
  lua_pop(L, 1);
  return result;
}

// Accepts exactly the types that textOf turns into text. Booleans, tables and nil are refused.
bool isTextKey(lua_State* L, int index) {
  const int type = lua_type(L, index);
  return type == LUA_TSTRING || type == LUA_TNUMBER;
}

}  // namespace


// ---------------------------------------------------------------------------
// Scalars
// ---------------------------------------------------------------------------

bool luaval_is_usertype(lua_State* L, int lo, const char* type, int def) {
  if (L == nullptr) return false;
  // A non-zero `def` makes the argument optional, so a missing one passes. This has to come before
  // the nil test, since a slot above the top is "none" and not nil.
  if (def != 0 && beyondTop(L, lo)) return true;
  // An explicit nil passes whatever `def` says, so a caller must be ready for a null object after
  // a true result.
  if (lua_isnil(L, lo)) return true;
  lo = absoluteIndex(L, lo);  // tolua++'s tests read only absolute indices
  tolua_Error err;
  // The type test admits only full userdata; light userdata has its own type and fails here.
  return lua_type(L, lo) == LUA_TUSERDATA && tolua_isusertype(L, lo, type, 0, &err) != 0;
}

namespace {

// The number at `lo`, converted into the output.
template <class Out, class Convert>
bool readConverted(lua_State* L, int lo, Out* out, Convert convert) {
  double number = 0;
  // The output is written only after the number was read, so a caller's default survives a failed
  // call.
  if (out == nullptr || !readNumber(L, lo, &number)) return false;
  *out = static_cast<Out>(convert(number));
  return true;
}

}  // namespace

bool luaval_to_number(lua_State* L, int lo, double* outValue, const char*) {
  return readNumber(L, lo, outValue);
}

bool luaval_to_int32(lua_State* L, int lo, int* outValue, const char*) {
  // Unlike the other integer readers, this one goes through gx::wrappingInt32, so numbers outside
  // the int range follow that function's rule and are not clamped here.
  return readConverted(L, lo, outValue, gx::wrappingInt32);
}

bool luaval_to_uint32(lua_State* L, int lo, unsigned int* outValue, const char*) {
  return readConverted(L, lo, outValue, saturateToUInt);
}

bool luaval_to_ulong(lua_State* L, int lo, unsigned long* outValue, const char*) {
  // The value passes through unsigned int, so the upper limit is 4294967295 even where unsigned
  // long has 64 bits.
  return readConverted(L, lo, outValue, saturateToUInt);
}

bool luaval_to_long(lua_State* L, int lo, long* outValue, const char*) {
  // Bounded by the int range even where long is wider: 5e9 gives 2147483647.
  return readConverted(L, lo, outValue, saturateToInt);
}

bool luaval_to_ssize(lua_State* L, int lo, ssize_t* outValue, const char* funcName) {
  // The local long lets luaval_to_long be reused where ssize_t is a different type, and the int
  // bounds of that reader apply here too.
  long value = 0;
  if (outValue == nullptr || !luaval_to_long(L, lo, &value, funcName)) return false;
  *outValue = value;
  return true;
}

bool luaval_to_ushort(lua_State* L, int lo, unsigned short* outValue, const char*) {
  return readConverted(L, lo, outValue, toUInt16);
}

bool luaval_to_uint16(lua_State* L, int lo, uint16_t* outValue, const char*) {
  return readConverted(L, lo, outValue, toUInt16);
}

bool luaval_to_boolean(lua_State* L, int lo, bool* outValue, const char*) {
  if (L == nullptr || outValue == nullptr) return false;
  // Nil counts as false and succeeds, but a missing argument is "none" and fails below. Numbers
  // and strings fail as well, so 0 or "true" is no boolean here.
  if (lua_isnil(L, lo)) {
    *outValue = false;
    return true;
  }
  if (!lua_isboolean(L, lo)) return false;
  *outValue = lua_toboolean(L, lo) != 0;
  return true;
}

bool luaval_to_std_string(lua_State* L, int lo, std::string* outValue, const char*) {
  if (L == nullptr || outValue == nullptr) return false;
  // Nil succeeds with an empty string, so the result alone does not tell nil from "". Numbers pass
  // the string test below, and 5 becomes "5".
  if (lua_isnil(L, lo)) {
    outValue->clear();
    return true;
  }
  if (!lua_isstring(L, lo)) return false;
  *outValue = textOf(L, lo);
  return true;
}

// ---------------------------------------------------------------------------
// Tables of numbers
// ---------------------------------------------------------------------------

namespace {

// One number field of a table and the member it goes to.
template <class T, class Member>
struct NumberField {
  // Pairs a Lua key with a pointer to member, so that one loop can fill different structs from a
  // static table.
  const char* key;
  Member T::*member;
};

// Reads the fields of the table at `lo` into `out`, each number converted by `convert`.
template <class T, class Member, size_t N>
bool readNumberFields(lua_State* L, int lo, T* out, const NumberField<T, Member> (&fields)[N],
                      Member (*convert)(double)) {
  // Any table succeeds. A missing or non-numeric field is written as the conversion of 0, so {x =
  // 3} read as a Vec2 gives (3, 0) and not the previous y. When there is no table, nothing is
  // written.
  const int t = tableIndex(L, lo, out);
  if (t == 0) return false;
  for (const auto& field : fields) out->*field.member = convert(numberField(L, t, field.key));
  return true;
}

}  // namespace

bool luaval_to_vec2(lua_State* L, int lo, gx::Vec2* outValue, const char*) {
  static const NumberField<gx::Vec2, float> kFields[] = {{"x", &gx::Vec2::x}, {"y", &gx::Vec2::y}};
  return readNumberFields(L, lo, outValue, kFields, toFloat);
}

bool luaval_to_vec3(lua_State* L, int lo, gx::Vec3* outValue, const char*) {
  static const NumberField<gx::Vec3, float> kFields[] = {
      {"x", &gx::Vec3::x}, {"y", &gx::Vec3::y}, {"z", &gx::Vec3::z}};
  return readNumberFields(L, lo, outValue, kFields, toFloat);
}

bool luaval_to_vec4(lua_State* L, int lo, gx::Vec4* outValue, const char*) {
  static const NumberField<gx::Vec4, float> kFields[] = {
      {"x", &gx::Vec4::x}, {"y", &gx::Vec4::y}, {"z", &gx::Vec4::z}, {"w", &gx::Vec4::w}};
  return readNumberFields(L, lo, outValue, kFields, toFloat);
}

bool luaval_to_quaternion(lua_State* L, int lo, gx::Quaternion* outValue, const char*) {
  static const NumberField<gx::Quaternion, float> kFields[] = {{"x", &gx::Quaternion::x},
                                                               {"y", &gx::Quaternion::y},
                                                               {"z", &gx::Quaternion::z},
                                                               {"w", &gx::Quaternion::w}};
  return readNumberFields(L, lo, outValue, kFields, toFloat);
}

bool luaval_to_size(lua_State* L, int lo, gx::Size* outValue, const char*) {
  static const NumberField<gx::Size, float> kFields[] = {{"width", &gx::Size::width},
                                                         {"height", &gx::Size::height}};
  return readNumberFields(L, lo, outValue, kFields, toFloat);
}

bool luaval_to_rect(lua_State* L, int lo, gx::Rect* outValue, const char* funcName) {
  // Reads the same flat table twice: x and y into the origin, width and height into the size. The
  // null test must come first because the next calls take addresses of members.
  return outValue != nullptr && luaval_to_vec2(L, lo, &outValue->origin, funcName) &&
         luaval_to_size(L, lo, &outValue->size, funcName);
}

bool luaval_to_color3b(lua_State* L, int lo, gx::Color3B* outValue, const char*) {
  static const NumberField<gx::Color3B, uint8_t> kFields[] = {
      {"r", &gx::Color3B::r}, {"g", &gx::Color3B::g}, {"b", &gx::Color3B::b}};
  // Components keep only their low byte and are not clamped to 255: a red of 300 is stored as 44.
  return readNumberFields(L, lo, outValue, kFields, toByte);
}

bool luaval_to_color4b(lua_State* L, int lo, gx::Color4B* outValue, const char*) {
  static const NumberField<gx::Color4B, uint8_t> kFields[] = {
      {"r", &gx::Color4B::r}, {"g", &gx::Color4B::g}, {"b", &gx::Color4B::b}, {"a", &gx::Color4B::a}};
  return readNumberFields(L, lo, outValue, kFields, toByte);
}

bool luaval_to_color4f(lua_State* L, int lo, gx::Color4F* outValue, const char*) {
  static const NumberField<gx::Color4F, float> kFields[] = {
      {"r", &gx::Color4F::r}, {"g", &gx::Color4F::g}, {"b", &gx::Color4F::b}, {"a", &gx::Color4F::a}};
  return readNumberFields(L, lo, outValue, kFields, toFloat);
}

bool luaval_to_blendfunc(lua_State* L, int lo, gx::BlendFunc* outValue, const char*) {
  static const NumberField<gx::BlendFunc, GLenum> kFields[] = {{"src", &gx::BlendFunc::src},
                                                               {"dst", &gx::BlendFunc::dst}};
  return readNumberFields(L, lo, outValue, kFields, saturateToUInt);
}

bool luaval_to_affinetransform(lua_State* L, int lo, gx::AffineTransform* outValue, const char*) {
  // Has its own loop because a missing field is an error here, whereas readNumberFields would
  // store 0 for it.
  static constexpr struct {
    const char* key;
    float gx::AffineTransform::*field;
  } kFields[] = {
      {"a", &gx::AffineTransform::a}, {"b", &gx::AffineTransform::b},   {"c", &gx::AffineTransform::c},
      {"d", &gx::AffineTransform::d}, {"tx", &gx::AffineTransform::tx}, {"ty", &gx::AffineTransform::ty},
  };
  const int t = tableIndex(L, lo, outValue);
  if (t == 0) return false;
  for (const auto& field : kFields) {
    lua_getfield(L, t, field.key);
    // Fields are written as they are read, so a table without "c" returns false with a and b
    // already replaced. A field that is present but not numeric still counts and gives 0.
    if (lua_isnil(L, -1)) {
      lua_pop(L, 1);
      return false;
    }
    outValue->*field.field = toFloat(lua_tonumber(L, -1));
    lua_pop(L, 1);
  }
  return true;
}

bool luaval_to_mat4(lua_State* L, int lo, gx::Mat4* outValue, const char*) {
  // Only a table is indexed: a 16-byte string or userdata has the right length too.
  const int t = tableIndex(L, lo, outValue);
  // The length must be exactly 16; a shorter or longer table is refused before anything is
  // written.
  if (t == 0 || lua_objlen(L, t) != 16) return false;
  for (int i = 0; i < 16; ++i) {
    // Lua positions 1 to 16 map to m[0] to m[15] in order. The reads are raw, so metamethods are
    // not consulted, and a non-numeric element becomes 0.
    lua_rawgeti(L, t, i + 1);
    outValue->m[i] = toFloat(lua_tonumber(L, -1));
    lua_pop(L, 1);
  }
  return true;
}

// On success with a non-empty table the caller owns *points and must release it with delete[]. On
// failure neither output is changed.
bool luaval_to_array_of_vec2(lua_State* L, int lo, gx::Vec2** points, int* numPoints, const char* funcName) {
  const int t = tableIndex(L, lo, points);
  if (t == 0 || numPoints == nullptr) return false;
  const size_t length = lua_objlen(L, t);
  // An empty table succeeds without allocating or touching the outputs, so the caller has to set
  // the pointer and the count beforehand.
  if (length == 0) return true;
  // Both the raw read's index and *numPoints are int, so a longer table could not be represented.
  if (length > static_cast<size_t>(INT_MAX)) return false;
  auto* array = new gx::Vec2[length];
  for (size_t i = 0; i < length; ++i) {
    lua_rawgeti(L, t, static_cast<int>(i + 1));
    // One element that is not a table discards the whole array. The result goes into `ok` so that
    // the element is popped on both paths.
    const bool ok = lua_istable(L, -1) && luaval_to_vec2(L, lua_gettop(L), &array[i], funcName);
    lua_pop(L, 1);
    if (!ok) {
      delete[] array;
      return false;
    }
  }
  *points = array;
  *numPoints = static_cast<int>(length);
  return true;
}

// ---------------------------------------------------------------------------
// Font definition
// ---------------------------------------------------------------------------

namespace {

// Pushes value[key]; true when it is not nil (the field is then on top, else popped).
bool pushPresentField(lua_State* L, int value, const char* key) {
  lua_getfield(L, value, key);
  if (!lua_isnil(L, -1)) return true;
  lua_pop(L, 1);
  return false;
}

// The reader's own result is ignored: when the field has the wrong type, `out` keeps the value it
// held, which is how defaults set beforehand survive. The stack top is passed as an absolute index
// because the readers push values of their own.
template <class Reader, class Out>
void readPresentField(lua_State* L, int value, const char* key, Reader reader, Out* out) {
  if (!pushPresentField(L, value, key)) return;
  reader(L, lua_gettop(L), out, "");
  lua_pop(L, 1);
}

// `otherwise` covers only a nil field. One that is present but not numeric gives 0, so a fontSize
// of "big" yields 0 and not the default.
double presentNumber(lua_State* L, int value, const char* key, double otherwise) {
  if (!pushPresentField(L, value, key)) return otherwise;
  const double number = lua_tonumber(L, -1);
  lua_pop(L, 1);
  return number;
}

float presentFloat(lua_State* L, int value, const char* key, float otherwise) {
  return toFloat(presentNumber(L, value, key, otherwise));
}

// Gives two answers: `*present` says that the field is not nil, and the result says that it is the
// boolean true. A 1 is thus present but not true, because luaval_to_boolean refuses it and `flag`
// stays false.
bool presentTrue(lua_State* L, int value, const char* key, bool* present) {
  *present = pushPresentField(L, value, key);
  if (!*present) return false;
  bool flag = false;
  luaval_to_boolean(L, -1, &flag);
  lua_pop(L, 1);
  return flag;
}

}  // namespace

bool luaval_to_fontdefinition(lua_State* L, int lo, gx::FontDefinition* outValue, const char*) {
  if (L == nullptr || outValue == nullptr) return false;
  const int value = absoluteIndex(L, lo);
  // Only the two switches and the fill colour are reset up front. Members such as _dimensions, or
  // the stroke colour of a disabled stroke, keep what the caller had in them when the script gives
  // nothing.
  outValue->_shadow._shadowEnabled = false;
  outValue->_stroke._strokeEnabled = false;
  outValue->_fontFillColor = gx::Color3B::WHITE;

  lua_getfield(L, value, "fontName");
  // Only a nil name gets the default font. A value that is neither string nor number gives an
  // empty name.
  outValue->_fontName = lua_isnil(L, -1) ? "Arial" : (lua_isstring(L, -1) ? textOf(L, -1) : "");
  lua_pop(L, 1);
  outValue->_fontSize = saturateToInt(presentNumber(L, value, "fontSize", 32));
  // A missing alignment reads as 0. The number is cast to the enum without a range check.
  outValue->_alignment =
      static_cast<gx::TextHAlignment>(saturateToInt(numberField(L, value, "fontAlignmentH")));
  outValue->_vertAlignment =
      static_cast<gx::TextVAlignment>(saturateToInt(numberField(L, value, "fontAlignmentV")));
  readPresentField(L, value, "fontFillColor", luaval_to_color3b, &outValue->_fontFillColor);
  readPresentField(L, value, "fontDimensions", luaval_to_size, &outValue->_dimensions);

  bool present = false;
  gx::FontShadow& shadow = outValue->_shadow;
  // The defaults are written before the optional fields are read, so each field the script gives
  // replaces its own default and the rest remain.
  if (presentTrue(L, value, "shadowEnabled", &present)) {
    shadow._shadowEnabled = true;
    shadow._shadowOffset = gx::Size(5, 5);
    shadow._shadowBlur = 1;
    shadow._shadowOpacity = 1;
  }
  // Runs for shadowEnabled = false too: offset, blur and opacity are then still taken from the
  // script, while the shadow stays off. Fields left out keep the values already in the struct.
  if (present) {
    readPresentField(L, value, "shadowOffset", luaval_to_size, &shadow._shadowOffset);
    shadow._shadowBlur = presentFloat(L, value, "shadowBlur", shadow._shadowBlur);
    shadow._shadowOpacity = presentFloat(L, value, "shadowOpacity", shadow._shadowOpacity);
  }

  gx::FontStroke& stroke = outValue->_stroke;
  // Unlike the shadow, the stroke's details are read only when strokeEnabled is true; `present` is
  // filled in but not consulted.
  if (presentTrue(L, value, "strokeEnabled", &present)) {
    stroke._strokeEnabled = true;
    stroke._strokeSize = 1;
    stroke._strokeColor = gx::Color3B::BLUE;
    readPresentField(L, value, "strokeColor", luaval_to_color3b, &stroke._strokeColor);
    stroke._strokeSize = presentFloat(L, value, "strokeSize", stroke._strokeSize);
  }
  return true;
}

// ---------------------------------------------------------------------------
// TrueType configuration
// ---------------------------------------------------------------------------

namespace {

// Registry key of a table with weak keys: configuration table -> the text its customGlyphs
// pointer points into. A number's text is a new string that nothing else holds, and a
// string field may be replaced while a configuration read from it is in use, so the text is
// kept alive for as long as the script keeps the table.
const char kGlyphTextAnchors[] = "gx.ttfconfig.customGlyphs";

// Leaves the anchor table on top of the stack, creating it at first use in this state. The extra
// copy is needed because lua_setfield pops the value it stores.
void pushGlyphTextAnchors(lua_State* L) {
  lua_getfield(L, LUA_REGISTRYINDEX, kGlyphTextAnchors);
  if (lua_istable(L, -1)) return;
  lua_pop(L, 1);
  // Weak keys let an entry disappear together with its configuration table, so anchoring does not
  // keep that table alive.
  toluafix_new_weak_table(L, "k");
  lua_pushvalue(L, -1);
  lua_setfield(L, LUA_REGISTRYINDEX, kGlyphTextAnchors);
}

// The text of the string or number on top, anchored to the table at `table`; "" for any
// other value. Pops the value.
const char* anchoredGlyphText(lua_State* L, int table) {
  if (!isTextKey(L, -1)) {
    lua_pop(L, 1);
    return "";
  }
  // The pointer belongs to Lua and stays valid after the pop only because the string is stored in
  // the anchor table first.
  const char* text = lua_tostring(L, -1);  // a number becomes its text on the stack only
  pushGlyphTextAnchors(L);
  lua_pushvalue(L, table);
  // The stack is now value, anchors, table, so -3 is the text. After this push -3 is the anchor
  // table, which is what lua_rawset expects. The final pop removes the anchors and the value.
  lua_pushvalue(L, -3);
  lua_rawset(L, -3);
  lua_pop(L, 2);
  return text;
}

// table[key] as an int when it is a number, else `otherwise`.
int intField(lua_State* L, int table, const char* key, int otherwise) {
  lua_getfield(L, table, key);
  const int value = lua_isnumber(L, -1) ? saturateToInt(lua_tonumber(L, -1)) : otherwise;
  lua_pop(L, 1);
  return value;
}

}  // namespace

bool luaval_to_ttfconfig(lua_State* L, int lo, gx::_ttfConfig* outValue, const char*) {
  const int table = tableIndex(L, lo, outValue);
  if (table == 0) return false;
  lua_getfield(L, table, "fontFilePath");
  outValue->fontFilePath = isTextKey(L, -1) ? textOf(L, -1) : "";
  lua_pop(L, 1);
  outValue->fontSize = intField(L, table, "fontSize", 0);
  outValue->glyphs = static_cast<gx::GlyphCollection>(intField(L, table, "glyphs", 1));
  lua_getfield(L, table, "customGlyphs");
  // Stores a pointer into a Lua string, not a copy, so it must not be freed or used after the
  // state closes. anchoredGlyphText pops the field itself, hence no lua_pop here.
  outValue->customGlyphs = anchoredGlyphText(L, table);
  lua_getfield(L, table, "distanceFieldEnabled");
  // Only the boolean true switches this on; a 1 or a string leaves it off.
  outValue->distanceFieldEnabled = lua_isboolean(L, -1) && lua_toboolean(L, -1) != 0;
  lua_pop(L, 1);
  outValue->outlineSize = intField(L, table, "outlineSize", 0);
  return true;
}

// ---------------------------------------------------------------------------
// Tagged values
// ---------------------------------------------------------------------------

namespace {

// Declared ahead because nesting is mutual recursion: readElement calls readVector and readMap,
// and both call readElement for what they contain.
bool readVector(lua_State* L, int table, gx::ValueVector* out, int depth);
bool readMap(lua_State* L, int table, gx::ValueMap* out, int depth);
bool readIntKeyMap(lua_State* L, int table, gx::ValueMapIntKey* out, int depth);

// The value at absolute index `index` as a Value; false when it has no Value form (nothing is
// stored then).
bool readElement(lua_State* L, int index, gx::Value* out, int depth) {
  switch (lua_type(L, index)) {
    case LUA_TTABLE: {
      // Tables met at depths 0 to 99 are converted. One at depth 100 fails and is skipped by the
      // table that holds it, so the outer levels are still delivered.
      if (depth >= kMaxValueNesting) return false;
      // The element at index 1 decides the form. {5, 6, name = "x"} becomes a vector and loses
      // `name`; {[2] = 5} becomes a map with the key "2", and an empty table becomes an empty map.
      lua_rawgeti(L, index, 1);
      const bool isVector = !lua_isnil(L, -1);
      lua_pop(L, 1);
      if (isVector) {
        gx::ValueVector vector;
        if (!readVector(L, index, &vector, depth + 1)) return false;
        *out = gx::Value(std::move(vector));
      } else {
        gx::ValueMap map;
        if (!readMap(L, index, &map, depth + 1)) return false;
        *out = gx::Value(std::move(map));
      }
      return true;
    }
    // The switch uses the actual type and not Lua's conversions, so the string "5" stays a string
    // and does not become a number.
    case LUA_TSTRING:
      *out = gx::Value(textOf(L, index));
      return true;
    case LUA_TBOOLEAN:
      *out = gx::Value(lua_toboolean(L, index) != 0);
      return true;
    // Numbers are stored as double, so an integer Value pushed to Lua and read back does not
    // return as an integer Value.
    case LUA_TNUMBER:
      *out = gx::Value(static_cast<double>(lua_tonumber(L, index)));
      return true;
    default:
      return false;
  }
}

bool readVector(lua_State* L, int table, gx::ValueVector* out, int depth) {
  // Each nesting level keeps a few slots occupied while the next one runs, and Lua does not grow
  // the stack for C code by itself. This raises a Lua error if the space cannot be had.
  luaL_checkstack(L, 4, "value nesting");
  const size_t length = lua_objlen(L, table);
  for (size_t i = 1; i <= length; ++i) {
    lua_rawgeti(L, table, static_cast<int>(i));
    gx::Value element;
    // Nil and unconvertible elements are skipped without a placeholder, so later ones move up: {1,
    // print, 3} gives two elements, with 3 in second place.
    if (!lua_isnil(L, -1) && readElement(L, lua_gettop(L), &element, depth))
      out->push_back(std::move(element));
    lua_pop(L, 1);
  }
  return true;
}

// Walks the table's pairs whose key is a string or a number, handing each key's text and
// converted value to `store`.
template <class Store>
void readPairs(lua_State* L, int table, int depth, Store store) {
  luaL_checkstack(L, 4, "value nesting");
  // A nil key starts the traversal. Each round then has the key at -2 and the value at -1.
  lua_pushnil(L);
  while (lua_next(L, table) != 0) {
    gx::Value element;
    if (isTextKey(L, -2) && readElement(L, lua_gettop(L), &element, depth))
      store(textOf(L, -2), std::move(element));
    // Pops only the value; lua_next needs the unchanged key on top to find the following pair.
    lua_pop(L, 1);
  }
}

bool readMap(lua_State* L, int table, gx::ValueMap* out, int depth) {
  // The number 2 and the string "2" both become the key "2". The one visited later wins, and Lua
  // does not define the visiting order.
  readPairs(L, table, depth,
            [out](std::string key, gx::Value value) { (*out)[std::move(key)] = std::move(value); });
  return true;
}

bool readIntKeyMap(lua_State* L, int table, gx::ValueMapIntKey* out, int depth) {
  // The key goes through text, and atoi reads its leading digits: 2.7 and "2" both give 2, and a
  // key without leading digits gives 0. Such keys overwrite one another.
  readPairs(L, table, depth, [out](const std::string& key, gx::Value value) {
    (*out)[std::atoi(key.c_str())] = std::move(value);
  });
  return true;
}

}  // namespace

bool luaval_to_ccvalue(lua_State* L, int lo, gx::Value* ret, const char*) {
  if (L == nullptr || ret == nullptr) return false;
  // The result is deliberately not passed on: for nil, a function or a userdata the call still
  // returns true and `ret` keeps its old value.
  readElement(L, absoluteIndex(L, lo), ret, 0);
  return true;
}

// Elements are appended to what `ret` already holds; it is not cleared first.
bool luaval_to_ccvaluevector(lua_State* L, int lo, gx::ValueVector* ret, const char*) {
  const int t = tableIndex(L, lo, ret);
  return t != 0 && readVector(L, t, ret, 0);
}

// Entries are merged into `ret`: equal keys are overwritten and others are kept.
bool luaval_to_ccvaluemap(lua_State* L, int lo, gx::ValueMap* ret, const char*) {
  const int t = tableIndex(L, lo, ret);
  return t != 0 && readMap(L, t, ret, 0);
}

bool luaval_to_ccvaluemapintkey(lua_State* L, int lo, gx::ValueMapIntKey* ret, const char*) {
  const int t = tableIndex(L, lo, ret);
  return t != 0 && readIntKeyMap(L, t, ret, 0);
}

bool luavals_variadic_to_ccvaluevector(lua_State* L, int argc, gx::ValueVector* ret) {
  if (L == nullptr || ret == nullptr || argc == 0) return false;
  for (int i = 0; i < argc; ++i) {
    gx::Value value;
    // Arguments start at slot 2, so an argc of 3 reads slots 2, 3 and 4, and slot 1 is left out.
    // Arguments without a Value form, nil among them, are dropped and the later ones move up.
    if (readElement(L, i + 2, &value, 0)) ret->push_back(std::move(value));
  }
  return true;
}

namespace {

// Appends every element of the array at `lo` that `convert` accepts.
template <class Vector, class Convert>
bool readArray(lua_State* L, int lo, Vector* ret, Convert convert) {
  if (L == nullptr || ret == nullptr || beyondTop(L, lo)) return false;
  const int t = tableIndex(L, lo, ret);
  if (t == 0) return false;
  const size_t length = lua_objlen(L, t);
  for (size_t i = 1; i <= length; ++i) {
    lua_rawgeti(L, t, static_cast<int>(i));
    convert(*ret);
    lua_pop(L, 1);
  }
  return true;
}

}  // namespace

bool luaval_to_std_vector_string(lua_State* L, int lo, std::vector<std::string>* ret, const char*) {
  return readArray(L, lo, ret, [L](std::vector<std::string>& out) {
    // Numbers are taken as text: {"a", 5, true} gives "a" and "5".
    if (isTextKey(L, -1)) out.push_back(textOf(L, -1));
  });
}

bool luaval_to_std_vector_int(lua_State* L, int lo, std::vector<int>* ret, const char*) {
  return readArray(L, lo, ret, [L](std::vector<int>& out) {
    // Numeric strings are accepted too, and other elements are left out instead of becoming 0.
    if (lua_isnumber(L, -1)) out.push_back(saturateToInt(lua_tonumber(L, -1)));
  });
}

bool luaval_to_std_vector_float(lua_State* L, int lo, std::vector<float>* ret, const char*) {
  return readArray(L, lo, ret, [L](std::vector<float>& out) {
    if (lua_isnumber(L, -1)) out.push_back(toFloat(lua_tonumber(L, -1)));
  });
}

// ---------------------------------------------------------------------------
// Pushers
// ---------------------------------------------------------------------------

void vec2_to_luaval(lua_State* L, const gx::Vec2& vec2) {
  // The keys match those luaval_to_vec2 reads, and the other struct pushers pair with their
  // readers in the same way.
  pushNumberTable(L, {{"x", vec2.x}, {"y", vec2.y}});
}

void vec3_to_luaval(lua_State* L, const gx::Vec3& vec3) {
  pushNumberTable(L, {{"x", vec3.x}, {"y", vec3.y}, {"z", vec3.z}});
}

void vec4_to_luaval(lua_State* L, const gx::Vec4& vec4) {
  pushNumberTable(L, {{"x", vec4.x}, {"y", vec4.y}, {"z", vec4.z}, {"w", vec4.w}});
}

void quaternion_to_luaval(lua_State* L, const gx::Quaternion& inValue) {
  pushNumberTable(L, {{"x", inValue.x}, {"y", inValue.y}, {"z", inValue.z}, {"w", inValue.w}});
}

void size_to_luaval(lua_State* L, const gx::Size& sz) {
  pushNumberTable(L, {{"width", sz.width}, {"height", sz.height}});
}

void rect_to_luaval(lua_State* L, const gx::Rect& rt) {
  // Origin and size are flattened into one table, the shape that luaval_to_rect expects.
  pushNumberTable(
      L, {{"x", rt.origin.x}, {"y", rt.origin.y}, {"width", rt.size.width}, {"height", rt.size.height}});
}

void color3b_to_luaval(lua_State* L, const gx::Color3B& cc) {
  // Braced initialisation rejects an implicit conversion from a non-constant integer to double,
  // hence the explicit casts. Float members widen without one.
  pushNumberTable(L, {{"r", double(cc.r)}, {"g", double(cc.g)}, {"b", double(cc.b)}});
}

void color4b_to_luaval(lua_State* L, const gx::Color4B& cc) {
  pushNumberTable(L, {{"r", double(cc.r)}, {"g", double(cc.g)}, {"b", double(cc.b)}, {"a", double(cc.a)}});
}

void color4f_to_luaval(lua_State* L, const gx::Color4F& cc) {
  pushNumberTable(L, {{"r", cc.r}, {"g", cc.g}, {"b", cc.b}, {"a", cc.a}});
}

void blendfunc_to_luaval(lua_State* L, const gx::BlendFunc& func) {
  pushNumberTable(L, {{"src", static_cast<double>(func.src)}, {"dst", static_cast<double>(func.dst)}});
}

void affinetransform_to_luaval(lua_State* L, const gx::AffineTransform& inValue) {
  pushNumberTable(L, {{"a", inValue.a},
                      {"b", inValue.b},
                      {"c", inValue.c},
                      {"d", inValue.d},
                      {"tx", inValue.tx},
                      {"ty", inValue.ty}});
}

void mat4_to_luaval(lua_State* L, const gx::Mat4& mat) {
  if (L == nullptr) return;
  // Filled from 1 to 16 without gaps, so the length is 16, as luaval_to_mat4 requires.
  lua_createtable(L, 16, 0);
  for (int i = 0; i < 16; ++i) {
    lua_pushnumber(L, mat.m[i]);
    lua_rawseti(L, -2, i + 1);
  }
}

void vec2_array_to_luaval(lua_State* L, const gx::Vec2* points, int count) {
  if (L == nullptr) return;
  // A negative count would be an invalid size hint. With a negative count or null points the
  // result is an empty table.
  lua_createtable(L, count > 0 ? count : 0, 0);
  for (int i = 0; points != nullptr && i < count; ++i) {
    vec2_to_luaval(L, points[i]);
    // vec2_to_luaval has left its table on top, so the outer table is at -2. The call pops the
    // inner one, which keeps that position valid for the next round.
    lua_rawseti(L, -2, i + 1);
  }
}

void fontdefinition_to_luaval(lua_State* L, const gx::FontDefinition& inValue) {
  if (L == nullptr) return;
  lua_newtable(L);
  setString(L, "fontName", inValue._fontName);
  setNumber(L, "fontSize", inValue._fontSize);
  setNumber(L, "fontAlignmentH", static_cast<int>(inValue._alignment));
  setNumber(L, "fontAlignmentV", static_cast<int>(inValue._vertAlignment));
  color3b_to_luaval(L, inValue._fontFillColor);
  // The nested table is pushed first and then moved under its key by setTop, which needs it
  // directly above the outer table. A push between the two calls would break this.
  setTop(L, "fontFillColor");
  size_to_luaval(L, inValue._dimensions);
  setTop(L, "fontDimensions");
  setBoolean(L, "shadowEnabled", inValue._shadow._shadowEnabled);
  size_to_luaval(L, inValue._shadow._shadowOffset);
  setTop(L, "shadowOffset");
  setNumber(L, "shadowBlur", inValue._shadow._shadowBlur);
  setNumber(L, "shadowOpacity", inValue._shadow._shadowOpacity);
  setBoolean(L, "strokeEnabled", inValue._stroke._strokeEnabled);
  color3b_to_luaval(L, inValue._stroke._strokeColor);
  setTop(L, "strokeColor");
  setNumber(L, "strokeSize", inValue._stroke._strokeSize);
}

void ttfconfig_to_luaval(lua_State* L, const gx::_ttfConfig& config) {
  if (L == nullptr) return;
  lua_createtable(L, 0, 6);
  setString(L, "fontFilePath", config.fontFilePath);
  setNumber(L, "fontSize", config.fontSize);
  setNumber(L, "glyphs", static_cast<int>(config.glyphs));
  // setString takes a std::string, which must not be built from a null pointer.
  setString(L, "customGlyphs", config.customGlyphs != nullptr ? config.customGlyphs : "");
  setBoolean(L, "distanceFieldEnabled", config.distanceFieldEnabled);
  setNumber(L, "outlineSize", config.outlineSize);
}

void uniform_to_luaval(lua_State* L, const gx::Uniform& uniform) {
  if (L == nullptr) return;
  lua_newtable(L);
  // The numbers and the name are copied, so the table is a snapshot that does not follow later
  // changes to the uniform.
  setNumber(L, "location", uniform.location);
  setNumber(L, "size", uniform.size);
  setNumber(L, "type", uniform.type);
  setString(L, "name", uniform.name);
}

void vertexattrib_to_luaval(lua_State* L, const gx::VertexAttrib& verAttrib) {
  if (L == nullptr) return;
  lua_newtable(L);
  setNumber(L, "index", verAttrib.index);
  setNumber(L, "size", verAttrib.size);
  setNumber(L, "type", verAttrib.type);
  setString(L, "name", verAttrib.name);
}

namespace {

// Pushes the value; false (nothing pushed) for none and byte values.
bool pushValue(lua_State* L, const gx::Value& value) {
  using Type = gx::Value::Type;
  switch (value.getType()) {
    case Type::INTEGER:
      lua_pushnumber(L, value.asInt());
      return true;
    case Type::FLOAT:
    case Type::DOUBLE:
      lua_pushnumber(L, value.asDouble());
      return true;
    case Type::BOOLEAN:
      lua_pushboolean(L, value.asBool());
      return true;
    case Type::STRING: {
      // The local string keeps the bytes alive until lua_pushlstring has made its own copy.
      const std::string text = value.asString();
      lua_pushlstring(L, text.data(), text.size());
      return true;
    }
    case Type::VECTOR:
      // Nested containers recurse through the public pushers, each of which leaves one table, so
      // true means exactly one new value here as well.
      ccvaluevector_to_luaval(L, value.asValueVector());
      return true;
    case Type::MAP:
      ccvaluemap_to_luaval(L, value.asValueMap());
      return true;
    case Type::INT_KEY_MAP:
      ccvaluemapintkey_to_luaval(L, value.asIntKeyMap());
      return true;
    default:
      return false;
  }
}

// The key is pushed before its value is known to be pushable. When pushValue pushes nothing, the
// key is popped again so that the map is back on top for the next entry.
template <class Map, class KeyText>
void pushMap(lua_State* L, const Map& map, KeyText keyText) {
  lua_newtable(L);
  for (const auto& entry : map) {
    const std::string key = keyText(entry.first);
    lua_pushlstring(L, key.data(), key.size());
    if (pushValue(L, entry.second)) {
      lua_rawset(L, -3);
    } else {
      lua_pop(L, 1);
    }
  }
}

}  // namespace

void ccvalue_to_luaval(lua_State* L, const gx::Value& inValue) {
  // A value without a Lua form pushes nothing, not even nil, so the stack height shows whether
  // there was a result.
  if (L != nullptr) pushValue(L, inValue);
}

void ccvaluevector_to_luaval(lua_State* L, const gx::ValueVector& inValue) {
  if (L == nullptr) return;
  lua_newtable(L);
  int key = 1;
  for (const gx::Value& value : inValue) {
    // The position advances only after a successful push, so skipped values leave no hole, and the
    // Lua length equals the number of values stored.
    if (pushValue(L, value)) lua_rawseti(L, -2, key++);
  }
}

void ccvaluemap_to_luaval(lua_State* L, const gx::ValueMap& inValue) {
  if (L != nullptr) pushMap(L, inValue, [](const std::string& key) { return key; });
}

void ccvaluemapintkey_to_luaval(lua_State* L, const gx::ValueMapIntKey& inValue) {
  // Integer keys reach the script as text: 7 is found under "7" and not under the number 7.
  // luaval_to_ccvaluemapintkey accepts either form on the way back.
  if (L != nullptr) pushMap(L, inValue, [](int key) { return std::to_string(key); });
}

void ccvector_std_string_to_luaval(lua_State* L, const std::vector<std::string>& inValue) {
  if (L == nullptr) return;
  lua_createtable(L, static_cast<int>(inValue.size()), 0);
  int key = 1;
  for (const std::string& text : inValue) {
    lua_pushlstring(L, text.data(), text.size());
    lua_rawseti(L, -2, key++);
  }
}

// ---------------------------------------------------------------------------
// Engine objects
// ---------------------------------------------------------------------------

namespace gx::lua_detail {

Ref* liveRefAt(lua_State* L, int lo) {
  lo = absoluteIndex(L, lo);  // tolua++'s tests read only absolute indices
  tolua_Error err;
  // The raw type is tested first, so the conversion below is reached only for full userdata that
  // passed as cc.Ref; anything else gives null.
  if (lua_type(L, lo) != LUA_TUSERDATA || !tolua_isusertype(L, lo, "cc.Ref", 0, &err)) return nullptr;
  return objectFromUserdata<Ref>(tolua_tousertype(L, lo, nullptr));
}

namespace {

// The class tests that passed, direct-mapped by metatable and type. An entry names the state
// by its registry's address; the state's sentinel (a userdata whose collector runs when the
// state closes) drops the state's entries, so a later state reusing those addresses starts
// empty. Main thread only, like the Lua states it serves.
struct ReceiverPass {
  const void* registry = nullptr;
  const void* metatable = nullptr;
  // Compared by address and not by text. An equal name stored elsewhere only misses and is tested
  // again, but the address must not be reused for a different name while the entry exists.
  const char* type = nullptr;
};

// Must stay a power of two, because receiverSlot masks with this number minus one.
constexpr size_t kReceiverPasses = 256;  // a power of two
ReceiverPass g_receiverPasses[kReceiverPasses];
char g_receiverSentinelKey;  // its address is the registry key of the state's sentinel

size_t receiverSlot(const void* metatable, const char* type) {
  // Pointers differ mostly above their lowest bits, so higher bits are folded into the eight that
  // the mask keeps. Two pairs sharing a slot merely evict each other, since passedBefore compares
  // both pointers in full.
  const auto bits = reinterpret_cast<uintptr_t>(metatable) ^ (reinterpret_cast<uintptr_t>(type) >> 3);
  return (bits ^ (bits >> 7) ^ (bits >> 15)) & (kReceiverPasses - 1);
}

int forgetReceiverPasses(lua_State* L) {
  // Runs as the sentinel's __gc. Matching on the registry's address leaves the entries of other
  // open states alone.
  const void* registry = lua_topointer(L, LUA_REGISTRYINDEX);
  for (ReceiverPass& pass : g_receiverPasses) {
    if (pass.registry == registry) pass = ReceiverPass{};
  }
  return 0;
}

// Makes sure the state drops its entries when it closes.
void ensureReceiverSentinel(lua_State* L) {
  lua_pushlightuserdata(L, &g_receiverSentinelKey);
  lua_rawget(L, LUA_REGISTRYINDEX);
  const bool present = !lua_isnil(L, -1);
  lua_pop(L, 1);
  // Once per state is enough: the registry holds the sentinel until the state closes, so its
  // collector does not run earlier.
  if (present) return;
  lua_pushlightuserdata(L, &g_receiverSentinelKey);
  // The registry key is already on the stack. The userdata gets a metatable with the collector,
  // and the final raw write stores it under that key and clears the stack again.
  lua_newuserdata(L, 1);
  lua_createtable(L, 0, 1);
  lua_pushcfunction(L, forgetReceiverPasses);
  lua_setfield(L, -2, "__gc");
  lua_setmetatable(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

}  // namespace

namespace {

// Whether the class of `metatable` passed the test for `type` before. A class metatable lives
// as long as its state, and a closing state forgets its passes, so the pair names one class.
bool passedBefore(const void* metatable, const char* type) {
  const ReceiverPass& pass = g_receiverPasses[receiverSlot(metatable, type)];
  // An empty entry has a null type and so cannot match a real class name.
  return pass.metatable == metatable && pass.type == type;
}

// tolua++'s test on the userdata's own metatable, remembered when it passes.
bool testUsertype(lua_State* L, int lo, const char* type, const void** metatableOut) {
  // lua_getmetatable pushes nothing when there is no metatable, so this early return needs no pop.
  if (lua_type(L, lo) != LUA_TUSERDATA || !lua_getmetatable(L, lo)) return false;
  const void* metatable = lua_topointer(L, -1);
  lua_pop(L, 1);
  *metatableOut = metatable;
  if (passedBefore(metatable, type)) return true;
  tolua_Error err;
  if (!tolua_isusertype(L, lo, type, 0, &err)) return false;
  // The sentinel comes before the entry: if creating it raises an error, no entry is left behind
  // that nothing would remove.
  ensureReceiverSentinel(L);
  // Only passes are recorded, replacing whatever held the slot. A failed test is repeated in full
  // next time.
  g_receiverPasses[receiverSlot(metatable, type)] =
      ReceiverPass{lua_topointer(L, LUA_REGISTRYINDEX), metatable, type};
  return true;
}

}  // namespace

bool receiverOfStaticType(lua_State* L, int lo, const char* type, void** address, bool* ofKind) {
  // The fast path reads the class from the box: no call back into Lua but the box's own.
  ToluaObjectBox* box = toluafix_object_box(L, lo);
  // The cache is consulted with the metatable noted in the box, which spares fetching the real
  // one. Anything without a box, or with a pair not cached, takes the full test below.
  if (box != nullptr && passedBefore(box->metatable, type)) {
    *address = box->object;
    *ofKind = box->kind == box->metatable;
    return true;
  }
  // The slow path goes by the userdata's real metatable. Outputs are written only after the test
  // passed, and a userdata without a box still yields its address but is reported as not `ofKind`.
  const void* metatable = nullptr;
  if (!testUsertype(L, lo, type, &metatable)) return false;
  // Without this update the fast path would go on judging the object by its former class.
  if (box != nullptr) {
    // The binding runtime re-classed it without telling the box (tolua.cast): follow.
    box->metatable = metatable;
  }
  *address = *static_cast<void**>(lua_touserdata(L, lo));
  *ofKind = box != nullptr && box->kind == metatable;
  return true;
}

void raiseInvalidSelf(lua_State* L, const char* funcName) {
  // Control leaves through Lua's error handling to the nearest protected call. Where Lua unwinds
  // with longjmp, destructors in the frames between are skipped, so callers should not hold C++
  // objects that need them.
  luaL_error(L, "invalid 'self' in function '%s'", funcName != nullptr ? funcName : "");
  std::abort();  // luaL_error does not return
}

void logInvalidNativeObject(const char* file, int line) {
  // Only logs and returns, unlike raiseInvalidSelf, so the caller has to deal with the invalid
  // object itself.
  gx::log("lua: ERROR: File %s: Line: %d, Function: %s", file, line, "luaval_to_object");
  gx::log("Invalid Native Object");
}

}  // namespace gx::lua_detail
