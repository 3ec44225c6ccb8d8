// The converters between Lua values and engine values, on a real state.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <functional>
#include <string>

#include "LuaTestSupport.h"
#include "base/Vector.h"
#include "renderer/GLProgram.h"
#include "scripting/lua/LuaBasicConversions.h"
#include "support/LogCapture.h"

namespace luatest {
namespace {

// Tests clear the stack with lua_settop(L, 0) between cases, so index 1 is the value pushed last;
// a leftover value would shift every absolute index after it.
class Conversions : public LuaStackTest {
 protected:
  // Pushes the value of a Lua expression.
  void push(const std::string& expression) { ASSERT_EQ(run("return " + expression, 1), "") << expression; }
  // Evaluates a Lua chunk that reads the global `value` and returns true when it is right.
  bool check(const std::string& chunk) {
    // Pops the top of the stack into the global, so it has to follow the push directly. The whole
    // stack is cleared at the end, so nothing below the value may still be needed afterwards.
    lua_setglobal(L, "value");
    const std::string error = run(chunk, 1);
    EXPECT_EQ(error, "") << chunk;
    const bool ok = lua_toboolean(L, -1) != 0;
    lua_settop(L, 0);
    return ok;
  }
};

// Integers truncate toward zero and saturate, except that a 32-bit int keeps the bit pattern of
// 2^31 (a flag written as 0x80000000 stays a flag); long and ssize_t saturate at int's range.
TEST_F(Conversions, NumbersTruncateAndSaturate) {
  // The clamped column serves long and ssize_t. The uint16 column is the low 16 bits of that
  // clamped value: 70000 - 65536 = 4464, -5 gives 65531, and 3000000000 is first cut to INT_MAX,
  // whose low bits are 65535. The uint32 column instead saturates at 0 and UINT_MAX.
  const struct {
    const char* lua;
    bool ok;
    int int32;
    int clamped;
    unsigned uint32;
    unsigned uint16;
  } cases[] = {
      {"-1.7", true, -1, -1, 0, 65535},
      {"'12'", true, 12, 12, 12, 12},
      {"2147483648", true, INT_MIN, INT_MAX, 2147483648u, 65535},
      {"3000000000", true, INT_MAX, INT_MAX, 3000000000u, 65535},
      {"-3000000000", true, INT_MIN, INT_MIN, 0, 0},
      {"2^33", true, INT_MAX, INT_MAX, UINT_MAX, 65535},
      {"-5", true, -5, -5, 0, 65531},
      {"70000", true, 70000, 70000, 70000, 4464},
      {"0/0", true, 0, 0, 0, 0},
      {"1/0", true, INT_MAX, INT_MAX, UINT_MAX, 65535},
      {"'x'", false, 0, 0, 0, 0},
      {"nil", false, 0, 0, 0, 0},
      {"true", false, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    push(c.lua);
    // 99 appears in no expected column, so an output that was never written stands out.
    int int32 = 99;
    unsigned uint32 = 99;
    uint16_t uint16 = 99;
    unsigned short ushort = 99;
    long longValue = 99;
    ssize_t ssize = 99;
    EXPECT_EQ(luaval_to_int32(L, -1, &int32), c.ok) << c.lua;
    EXPECT_EQ(luaval_to_uint32(L, -1, &uint32), c.ok) << c.lua;
    EXPECT_EQ(luaval_to_uint16(L, -1, &uint16), c.ok) << c.lua;
    EXPECT_EQ(luaval_to_ushort(L, -1, &ushort), c.ok) << c.lua;
    EXPECT_EQ(luaval_to_long(L, -1, &longValue), c.ok) << c.lua;
    EXPECT_EQ(luaval_to_ssize(L, -1, &ssize), c.ok) << c.lua;
    if (c.ok) {
      EXPECT_EQ(int32, c.int32) << c.lua;
      EXPECT_EQ(uint32, c.uint32) << c.lua;
      EXPECT_EQ(uint16, c.uint16) << c.lua;
      EXPECT_EQ(ushort, c.uint16) << c.lua;
      EXPECT_EQ(longValue, c.clamped) << c.lua;
      EXPECT_EQ(ssize, c.clamped) << c.lua;
    } else {
      EXPECT_EQ(int32, 99) << "a failed read leaves the output: " << c.lua;
    }
    lua_settop(L, 0);
  }
  // The stack is empty and the output pointer is null, and below even the state is null: the
  // converter has to refuse before it touches any of them.
  EXPECT_FALSE(luaval_to_int32(L, 1, nullptr));
  EXPECT_FALSE(luaval_to_int32(nullptr, 1, nullptr));
}

TEST_F(Conversions, BooleansAndStringsReadNilAsTheirEmptyValue) {
  const struct {
    const char* lua;
    bool boolOk;
    bool boolean;
    bool stringOk;
    const char* text;
  } cases[] = {
      {"nil", true, false, true, ""},     {"true", true, true, false, ""},
      {"0", false, false, true, "0"},     {"12", false, false, true, "12"},
      {"1.5", false, false, true, "1.5"}, {"'a\\0b'", false, false, true, "a"},
      {"{}", false, false, false, ""},
  };
  for (const auto& c : cases) {
    push(c.lua);
    // Starts as the opposite of the expected value, so a converter that reports success without
    // writing is caught.
    bool boolean = !c.boolean;
    std::string text = "unchanged";
    EXPECT_EQ(luaval_to_boolean(L, 1, &boolean), c.boolOk) << c.lua;
    if (c.boolOk) {
      EXPECT_EQ(boolean, c.boolean) << c.lua;
    }
    EXPECT_EQ(luaval_to_std_string(L, 1, &text), c.stringOk) << c.lua;
    if (c.stringOk) {
      // The comparison goes through c_str(), which ends at the first NUL, so the row with an
      // embedded zero compares as "a".
      EXPECT_EQ(text.c_str(), std::string(c.text)) << c.lua;
    }
    lua_settop(L, 0);
  }
  push("12");
  std::string text;
  luaval_to_std_string(L, -1, &text);
  // lua_tostring turns a number on the stack into a string in place. The converter must leave the
  // caller's value a number, since doing that to a key would confuse a running lua_next.
  EXPECT_EQ(lua_type(L, -1), LUA_TNUMBER);
  lua_settop(L, 0);
}

TEST_F(Conversions, TablesOfNumbersReadFieldsThroughMetatablesAtRelativeIndices) {
  push("{x = 3}");
  // Reading a field pushes onto the stack, which shifts what a negative index points at; the
  // converter has to fix the index first.
  lua_pushnil(L);  // the table now sits at -2
  // Both fields start at 9, so the missing y must be written as 0 and not just left alone.
  gx::Vec2 vec2(9, 9);
  EXPECT_TRUE(luaval_to_vec2(L, -2, &vec2));
  EXPECT_EQ(vec2, gx::Vec2(3, 0));
  lua_settop(L, 0);

  // The table itself is empty and its fields come from __index. Width is the text '4' and reads as
  // 4; height is 'x' and reads as 0.
  push("setmetatable({}, {__index = function(t, k) return k == 'width' and '4' or 'x' end})");
  gx::Size size;
  EXPECT_TRUE(luaval_to_size(L, -1, &size));
  EXPECT_EQ(size.width, 4);
  EXPECT_EQ(size.height, 0);
  lua_settop(L, 0);

  // Channels keep their low 8 bits and do not saturate: 256 becomes 0, -1 becomes 255, and 7.9 is
  // cut to 7.
  push("{r = 256, g = -1, b = 7.9, a = 255}");
  gx::Color3B color3b;
  gx::Color4B color4b;
  EXPECT_TRUE(luaval_to_color3b(L, 1, &color3b));
  EXPECT_TRUE(luaval_to_color4b(L, 1, &color4b));
  EXPECT_EQ(color3b, gx::Color3B(0, 255, 7));
  EXPECT_EQ(color4b, gx::Color4B(0, 255, 7, 255));
  lua_settop(L, 0);

  // One table serves four converters, as each picks out just the fields it knows and ignores the
  // others.
  push("{x = 1, y = 2, width = 3, height = 4, z = 5, w = 6, src = 770, dst = 771}");
  gx::Rect rect;
  gx::Vec4 vec4;
  gx::Quaternion quaternion;
  gx::BlendFunc blend{};
  EXPECT_TRUE(luaval_to_rect(L, 1, &rect));
  EXPECT_TRUE(luaval_to_vec4(L, 1, &vec4));
  EXPECT_TRUE(luaval_to_quaternion(L, 1, &quaternion));
  EXPECT_TRUE(luaval_to_blendfunc(L, 1, &blend));
  EXPECT_EQ(rect, gx::Rect(1, 2, 3, 4));
  EXPECT_EQ(vec4, gx::Vec4(1, 2, 5, 6));
  EXPECT_EQ(quaternion.w, 6);
  EXPECT_EQ(blend.src, 770u);
  EXPECT_EQ(blend.dst, 771u);
  lua_settop(L, 0);

  push("5");
  EXPECT_FALSE(luaval_to_vec2(L, 1, &vec2));
  EXPECT_FALSE(luaval_to_vec3(L, 1, nullptr));
  lua_settop(L, 0);
}

TEST_F(Conversions, AffineTransformNeedsEveryFieldAndMat4SixteenEntries) {
  push("{a = 1, b = 2, c = 3, d = 4, tx = 5}");
  gx::AffineTransform transform{9, 9, 9, 9, 9, 9};
  EXPECT_FALSE(luaval_to_affinetransform(L, 1, &transform));
  // Fields are stored as they are read, so a failed call can leave the transform half filled; ty
  // is the one missing here.
  EXPECT_EQ(transform.tx, 5);
  EXPECT_EQ(transform.ty, 9) << "fields after the missing one are not written";
  // The early return must also pop what it pushed, leaving just the argument.
  EXPECT_EQ(lua_gettop(L), 1);
  lua_settop(L, 0);

  gx::Mat4 matrix;
  matrix.m[0] = 42;
  // Fifteen entries are too few, and the string has length 16 without being a table, so a length
  // check alone would let it through.
  for (const char* notAMatrix : {"{1,2,3,4,5,6,7,8,9,10,11,12,13,14,15}", "'0123456789abcdef'", "nil"}) {
    push(notAMatrix);
    EXPECT_FALSE(luaval_to_mat4(L, 1, &matrix)) << notAMatrix;
    lua_settop(L, 0);
  }
  EXPECT_EQ(matrix.m[0], 42);
  push("{1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,'x'}");
  EXPECT_TRUE(luaval_to_mat4(L, 1, &matrix));
  // Lua counts from 1, so entry 15 lands in m[14]. The last entry is not a number and reads as 0
  // without failing the call.
  EXPECT_EQ(matrix.m[14], 15);
  EXPECT_EQ(matrix.m[15], 0);
  lua_settop(L, 0);
}

TEST_F(Conversions, ArraysOfPointsNeedTablesThroughout) {
  gx::Vec2* points = nullptr;
  // -1 shows whether the count was written: an empty table succeeds but leaves both outputs as
  // they were.
  int count = -1;
  push("{}");
  EXPECT_TRUE(luaval_to_array_of_vec2(L, 1, &points, &count));
  EXPECT_EQ(points, nullptr);
  EXPECT_EQ(count, -1);
  lua_settop(L, 0);
  push("{{x = 1, y = 2}, 3}");
  EXPECT_FALSE(luaval_to_array_of_vec2(L, 1, &points, &count));
  // One element that is not a table fails the whole array, and the caller gets no pointer that it
  // would have to free.
  EXPECT_EQ(points, nullptr);
  lua_settop(L, 0);
  push("{{x = 1, y = 2}, {x = 3}}");
  ASSERT_TRUE(luaval_to_array_of_vec2(L, 1, &points, &count));
  ASSERT_EQ(count, 2);
  EXPECT_EQ(points[1], gx::Vec2(3, 0));
  // The converter allocates the array and the caller owns it, so it must be freed with delete[].
  delete[] points;
  lua_settop(L, 0);
}

TEST_F(Conversions, FontDefinitionsFillDefaultsAndReadPresentFields) {
  const struct {
    const char* lua;
    std::function<void(const gx::FontDefinition&)> expect;
  } cases[] = {
      {"{}",
       [](const gx::FontDefinition& font) {
         EXPECT_EQ(font._fontName, "Arial");
         EXPECT_EQ(font._fontSize, 32);
         EXPECT_EQ(font._fontFillColor, gx::Color3B::WHITE);
         EXPECT_FALSE(font._shadow._shadowEnabled);
         EXPECT_FALSE(font._stroke._strokeEnabled);
       }},
      {"{fontName = 5, fontSize = 12.9, fontAlignmentH = 2, fontDimensions = {width = 10, height = 20}}",
       [](const gx::FontDefinition& font) {
         // A number is accepted as a name and becomes its text, while the size 12.9 is cut to 12.
         EXPECT_EQ(font._fontName, "5");
         EXPECT_EQ(font._fontSize, 12);
         EXPECT_EQ(font._alignment, gx::TextHAlignment::RIGHT);
         EXPECT_EQ(font._dimensions, gx::Size(10, 20));
       }},
      {"{fontName = {}, fontFillColor = 3}",
       [](const gx::FontDefinition& font) {
         // A name that is present but cannot be read gives an empty string, not the "Arial" of an
         // absent one. A colour that is not a table keeps the default white.
         EXPECT_EQ(font._fontName, "");
         EXPECT_EQ(font._fontFillColor, gx::Color3B::WHITE);
       }},
      {"{shadowEnabled = true}",
       [](const gx::FontDefinition& font) {
         EXPECT_TRUE(font._shadow._shadowEnabled);
         // An enabled shadow without further fields gets its own defaults: offset 5 by 5, blur 1
         // and opacity 1.
         EXPECT_EQ(font._shadow._shadowOffset, gx::Size(5, 5));
         EXPECT_EQ(font._shadow._shadowBlur, 1);
         EXPECT_EQ(font._shadow._shadowOpacity, 1);
       }},
      {"{shadowEnabled = false, shadowBlur = 3}",
       [](const gx::FontDefinition& font) {
         EXPECT_FALSE(font._shadow._shadowEnabled);
         // The presence of shadowEnabled opens the shadow fields, not its value: with false the
         // blur is still read.
         EXPECT_EQ(font._shadow._shadowBlur, 3);
       }},
      {"{shadowBlur = 3, strokeColor = {r = 1}}",
       [](const gx::FontDefinition& font) {
         EXPECT_EQ(font._shadow._shadowBlur, 0) << "shadow fields count only beside shadowEnabled";
         // The same rule holds for the stroke: without strokeEnabled the given colour is ignored
         // and stays black.
         EXPECT_EQ(font._stroke._strokeColor, gx::Color3B::BLACK);
       }},
      {"{strokeEnabled = true, strokeSize = 2.5}",
       [](const gx::FontDefinition& font) {
         EXPECT_TRUE(font._stroke._strokeEnabled);
         // Once the stroke is enabled, a missing colour becomes blue instead of the black of a
         // disabled stroke.
         EXPECT_EQ(font._stroke._strokeColor, gx::Color3B::BLUE);
         EXPECT_EQ(font._stroke._strokeSize, 2.5f);
       }},
  };
  for (const auto& c : cases) {
    push(c.lua);
    gx::FontDefinition font;
    EXPECT_TRUE(luaval_to_fontdefinition(L, 1, &font)) << c.lua;
    // Nested tables such as the dimensions are pushed while reading; each must be popped again on
    // every path.
    EXPECT_EQ(lua_gettop(L), 1) << c.lua;
    c.expect(font);
    lua_settop(L, 0);
  }
  // Round trip through the pusher.
  gx::FontDefinition font;
  font._fontName = "Mono";
  font._fontSize = 17;
  font._shadow._shadowEnabled = true;
  font._shadow._shadowOffset = gx::Size(2, 3);
  font._stroke._strokeEnabled = true;
  font._stroke._strokeColor = gx::Color3B(1, 2, 3);
  fontdefinition_to_luaval(L, font);
  EXPECT_TRUE(check(R"(return value.fontName == "Mono" and value.fontSize == 17 and value.shadowEnabled
      and value.shadowOffset.height == 3 and value.strokeColor.b == 3 and value.fontFillColor.r == 255)"));
}

TEST_F(Conversions, PushersBuildNewTablesOfDoubles) {
  vec2_to_luaval(L, gx::Vec2(0.1f, 2));
  // 0.1f widened to a double is 0.10000000149011612, so the float reaches Lua exactly, without
  // being rounded to 0.1.
  EXPECT_TRUE(check("return value.x == 0.10000000149011612 and value.y == 2"));
  affinetransform_to_luaval(L, gx::AffineTransform{1, 0, 0, 1, 5, 7});
  EXPECT_TRUE(
      check("return value.a == 1 and value.b == 0 and value.c == 0 and value.d == 1 and value.tx == 5 "
            "and value.ty == 7"));
  gx::Mat4 matrix;
  // A new matrix is the identity, hence the 1 in the first entry; m[12] is Lua's entry 13.
  matrix.m[12] = 9;
  mat4_to_luaval(L, matrix);
  EXPECT_TRUE(check("return #value == 16 and value[1] == 1 and value[13] == 9"));
  const gx::Vec2 points[] = {{1, 2}, {3, 4}};
  vec2_array_to_luaval(L, points, 2);
  EXPECT_TRUE(check("return #value == 2 and value[2].y == 4"));
  rect_to_luaval(L, gx::Rect(1, 2, 3, 4));
  EXPECT_TRUE(check("return value.x == 1 and value.height == 4"));
  color4f_to_luaval(L, gx::Color4F(0.5f, 0, 0, 1));
  EXPECT_TRUE(check("return value.r == 0.5 and value.a == 1"));
  gx::Uniform uniform;
  uniform.location = 3;
  uniform.name = "u_time";
  uniform_to_luaval(L, uniform);
  EXPECT_TRUE(check("return value.location == 3 and value.name == 'u_time' and value.size == 0"));
  gx::VertexAttrib attribute;
  attribute.index = 2;
  attribute.name = "a_position";
  vertexattrib_to_luaval(L, attribute);
  EXPECT_TRUE(check("return value.index == 2 and value.name == 'a_position'"));
  vec2_to_luaval(nullptr, gx::Vec2());
  // The last check emptied the stack, so 0 shows that the call with a null state pushed nothing.
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(Conversions, LuaTablesBecomeTaggedValues) {
  push("{1, 'a', true}");
  gx::Value value;
  ASSERT_TRUE(luaval_to_ccvalue(L, -1, &value));
  ASSERT_EQ(value.getType(), gx::Value::Type::VECTOR);
  const gx::ValueVector& vector = value.asValueVector();
  ASSERT_EQ(vector.size(), 3u);
  // Lua numbers arrive as doubles even when they are whole, so the 1 is not an integer value.
  EXPECT_EQ(vector[0].getType(), gx::Value::Type::DOUBLE);
  EXPECT_EQ(vector[1].asString(), "a");
  EXPECT_EQ(vector[2].getType(), gx::Value::Type::BOOLEAN);
  lua_settop(L, 0);

  push("{x = {1, 2}, y = {z = 3}, f = print, s = '12'}");
  ASSERT_TRUE(luaval_to_ccvalue(L, 1, &value));
  // Text keys make the table a map, while the list with entries from 1 above became a vector;
  // nested tables follow the same choice.
  ASSERT_EQ(value.getType(), gx::Value::Type::MAP);
  const gx::ValueMap& map = value.asValueMap();
  EXPECT_EQ(map.size(), 3u) << "the function is skipped";
  EXPECT_EQ(map.at("x").asValueVector().size(), 2u);
  EXPECT_EQ(map.at("y").asValueMap().at("z").asDouble(), 3);
  EXPECT_EQ(map.at("s").getType(), gx::Value::Type::STRING);
  lua_settop(L, 0);

  // Number keys are read as text from a copy, so the traversal goes on.
  push("{[2] = 5, [3] = 'c'}");
  gx::ValueMap numbered;
  ASSERT_TRUE(luaval_to_ccvaluemap(L, 1, &numbered));
  EXPECT_EQ(numbered.size(), 2u);
  EXPECT_EQ(numbered.at("2").asDouble(), 5);
  lua_settop(L, 0);

  push("{['3'] = true, x = 1}");
  gx::ValueMapIntKey intKeys;
  ASSERT_TRUE(luaval_to_ccvaluemapintkey(L, 1, &intKeys));
  // The text key '3' is parsed to the integer 3.
  EXPECT_TRUE(intKeys.at(3).asBool());
  EXPECT_EQ(intKeys.at(0).asDouble(), 1) << "text that is not a number is key 0";
  lua_settop(L, 0);

  // A table that holds itself is cut off instead of recursing for ever.
  push("(function() local t = {} t.self = t t.n = 1 return t end)()");
  gx::ValueMap cyclic;
  ASSERT_TRUE(luaval_to_ccvaluemap(L, 1, &cyclic));
  EXPECT_EQ(cyclic.at("n").asDouble(), 1);
  lua_settop(L, 0);

  push("5");
  gx::ValueVector notAnArray;
  EXPECT_FALSE(luaval_to_ccvaluevector(L, 1, &notAnArray));
  EXPECT_FALSE(luaval_to_ccvaluemap(L, 1, &numbered));
  lua_settop(L, 0);
}

TEST_F(Conversions, VariadicArgumentsAndPlainVectors) {
  // Slot 1 holds the receiver and is not an argument, so reading starts at slot 2.
  lua_pushnil(L);  // the receiver
  push("'a'");
  push("{1, 2}");
  push("print");
  gx::ValueVector values;
  // A count of 0 is refused, while a negative one succeeds with no values; callers cannot treat
  // the two alike.
  EXPECT_FALSE(luavals_variadic_to_ccvaluevector(L, 0, &values));
  EXPECT_TRUE(luavals_variadic_to_ccvaluevector(L, -1, &values));
  EXPECT_TRUE(values.empty());
  EXPECT_TRUE(luavals_variadic_to_ccvaluevector(L, 3, &values));
  // Three arguments were passed but two values result, because the function has no tagged form and
  // is skipped.
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0].asString(), "a");
  EXPECT_EQ(values[1].getType(), gx::Value::Type::VECTOR);
  lua_settop(L, 0);

  push("{1.9, 'x', 3, '4'}");
  std::vector<int> ints;
  std::vector<float> floats;
  std::vector<std::string> strings;
  EXPECT_TRUE(luaval_to_std_vector_int(L, 1, &ints));
  EXPECT_TRUE(luaval_to_std_vector_float(L, 1, &floats));
  // 1.9 is cut to 1, 'x' is dropped and not stored as 0, and '4' reads as a number, so four
  // entries give three values.
  EXPECT_EQ(ints, (std::vector<int>{1, 3, 4}));
  EXPECT_EQ(floats.size(), 3u);
  lua_settop(L, 0);
  push("{'a', 2, false}");
  EXPECT_TRUE(luaval_to_std_vector_string(L, 1, &strings));
  // The number 2 is taken as text, while false is left out.
  EXPECT_EQ(strings, (std::vector<std::string>{"a", "2"}));
  EXPECT_FALSE(luaval_to_std_vector_string(L, 5, &strings)) << "beyond the top";
  lua_settop(L, 0);
}

TEST_F(Conversions, TaggedValuesBecomeLuaTables) {
  gx::ValueVector vector{gx::Value(1), gx::Value(), gx::Value("b")};
  ccvaluevector_to_luaval(L, vector);
  // The none value in the middle is skipped and "b" moves up to index 2, so the Lua array has no
  // hole.
  EXPECT_TRUE(check("return #value == 2 and value[1] == 1 and value[2] == 'b'"));
  gx::ValueMapIntKey intKeys{{7, gx::Value(true)}, {-3, gx::Value(2.5)}};
  ccvaluemapintkey_to_luaval(L, intKeys);
  // Integer keys are written as text, so a script has to look up '7'; value[7] finds nothing.
  EXPECT_TRUE(check("return value['7'] == true and value['-3'] == 2.5 and value[7] == nil"));
  gx::ValueMap map{
      {"n", gx::Value(1.5f)}, {"none", gx::Value()}, {"v", gx::Value(gx::ValueVector{gx::Value(2)})}};
  ccvaluemap_to_luaval(L, map);
  EXPECT_TRUE(check("return value.n == 1.5 and value.none == nil and value.v[1] == 2"));
  ccvalue_to_luaval(L, gx::Value());
  EXPECT_EQ(lua_gettop(L), 0) << "a none value pushes nothing";
  ccvector_std_string_to_luaval(L, {"x", "y"});
  EXPECT_TRUE(check("return #value == 2 and value[2] == 'y'"));
}

// Lookups remember their answers per type; a registration made after a type was asked for,
// or one that re-maps it, must still be seen by the next lookup.
TEST_F(Conversions, ClassNamesFollowRegistrationsMadeAfterALookup) {
  // Local to this test, so no other code can have registered a name for it beforehand.
  struct LateClass {
    virtual ~LateClass() = default;
  };
  const std::type_info& type = typeid(LateClass);
  // Asking first makes the miss a remembered answer, which the registration on the next line has
  // to override.
  EXPECT_STREQ(luaTypeNameForTypeInfo(type, "fallback"), "fallback");
  g_luaType[type.name()] = "late.First";
  EXPECT_STREQ(luaTypeNameForTypeInfo(type, "fallback"), "late.First");
  g_luaType[type.name()] = "late.Second";
  EXPECT_STREQ(luaTypeNameForTypeInfo(type, nullptr), "late.Second");
}

TEST_F(Conversions, ObjectsConvertByClassAndDeadObjectsReadAsNull) {
  // Each object starts with one reference held by this test, which is given back by release()
  // further down.
  auto* sprite = new ProbeSprite();
  auto* label = new ProbeLabel();
  setGlobalObject("sprite", sprite, "gxtest.Node");
  setGlobalObject("label", label, "gxtest.Node");

  push("sprite");
  ProbeNode* node = nullptr;
  EXPECT_TRUE(luaval_to_object<ProbeNode>(L, 1, "gxtest.Node", &node));
  EXPECT_EQ(node, sprite);
  ProbeLabel* wrong = nullptr;
  // The Lua value is a sprite, so asking for a label must fail instead of casting the pointer
  // blindly.
  EXPECT_FALSE(luaval_to_object<ProbeLabel>(L, 1, "gxtest.Label", &wrong));
  lua_settop(L, 0);

  gxtest::LogCapture log;
  lua_pushnil(L);
  // Set to a live object first, so the read of nil has to write null itself. Nil counts as
  // success, though it is logged.
  node = sprite;
  EXPECT_TRUE(luaval_to_object<ProbeNode>(L, 1, "gxtest.Node", &node));
  EXPECT_EQ(node, nullptr);
  EXPECT_TRUE(log.contains("Invalid Native Object"));
  const size_t logged = log.lines().size();
  EXPECT_FALSE(luaval_to_object<ProbeNode>(L, 2, "gxtest.Node", &node)) << "beyond the top";
  // An index beyond the top fails silently, unlike nil; the count of log lines must not grow.
  EXPECT_EQ(log.lines().size(), logged);
  // The last argument tells whether a missing value is acceptable: with 1 the empty slot passes,
  // with 0 it does not.
  EXPECT_TRUE(luaval_is_usertype(L, 2, "gxtest.Node", 1));
  EXPECT_FALSE(luaval_is_usertype(L, 2, "gxtest.Node", 0));
  lua_settop(L, 0);

  // Vectors: objects of the element class only, in order; nil and strangers are skipped.
  auto* unregistered = new ProbeUnregistered();
  setGlobalObject("unregistered", unregistered, "gxtest.Node");
  push("{sprite, 3, label, unregistered, 'x'}");
  gx::Vector<ProbeSprite*> sprites;
  EXPECT_TRUE(luaval_to_ccvector(L, 1, &sprites));
  ASSERT_EQ(sprites.size(), 1);
  EXPECT_EQ(sprites.at(0), sprite);
  EXPECT_EQ(sprite->getReferenceCount(), 2u) << "the vector retains";
  gx::Vector<ProbeNode*> nodes;
  EXPECT_TRUE(luaval_to_ccvector(L, 1, &nodes));
  // All three objects derive from the element class, so the unregistered one is included here; the
  // number and the text are not.
  EXPECT_EQ(nodes.size(), 3);
  lua_settop(L, 0);

  ccvector_to_luaval(L, nodes);
  // Three nodes go in but two come out: the unregistered one is left out and leaves no gap. The
  // same objects come back, equal to the existing globals.
  EXPECT_TRUE(check("return #value == 2 and value[1] == sprite and value[2] == label"));

  // Both vectors hold references, so they must be emptied before release() can drop the sprite's
  // last one.
  nodes.clear();
  sprites.clear();
  sprite->release();
  endFrame();
  // The Lua value outlives the native object and keeps its class name, so scripts can still ask
  // for its type.
  expectRuns("assert(tolua.type(sprite) == 'gxtest.Sprite')");
  push("sprite");
  EXPECT_TRUE(luaval_to_object<ProbeNode>(L, 1, "gxtest.Node", &node));
  EXPECT_EQ(node, nullptr) << "a dead object reads as null";
  lua_settop(L, 0);
  label->release();
  unregistered->release();
}

}  // namespace
}  // namespace luatest
