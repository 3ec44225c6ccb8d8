// The TrueType configuration's converters: the field rules, and the custom glyph text that
// the configuration points into staying alive while the script keeps the table.
#include <gtest/gtest.h>

#include <string>

#include "2d/FontAtlasCache.h"
#include "LuaTestSupport.h"
#include "scripting/lua/LuaBasicConversions.h"

namespace luatest {
namespace {

using gx::GlyphCollection;
using gx::TTFConfig;

class TTFConfigConversion : public LuaStackTest {
 protected:
  void push(const std::string& expression) { ASSERT_EQ(run("return " + expression, 1), "") << expression; }
};

TEST_F(TTFConfigConversion, ReadsEveryFieldByItsRule) {
  const struct {
    const char* lua;
    const char* path;
    int size;
    GlyphCollection glyphs;
    const char* custom;
    bool distanceField;
    int outline;
  } cases[] = {
      {"{}", "", 0, GlyphCollection::NEHE, "", false, 0},
      {"{fontFilePath = 'a.ttf', fontSize = 20.9, glyphs = 3, customGlyphs = 'abc', "
       "distanceFieldEnabled = true, outlineSize = 2}",
       "a.ttf", 20, GlyphCollection::CUSTOM, "abc", true, 2},
      {"{fontFilePath = 12, fontSize = '14', glyphs = 'x', customGlyphs = 7, distanceFieldEnabled = 1}", "12",
       14, GlyphCollection::NEHE, "7", false, 0},
      {"{fontFilePath = {}, fontSize = true, glyphs = 0, customGlyphs = {}, outlineSize = -3.5}", "", 0,
       GlyphCollection::DYNAMIC, "", false, -3},
      {"{fontSize = 1e12}", "", 2147483647, GlyphCollection::NEHE, "", false, 0},
  };
  for (const auto& c : cases) {
    push(c.lua);
    TTFConfig config;
    ASSERT_TRUE(luaval_to_ttfconfig(L, 1, &config)) << c.lua;
    EXPECT_EQ(lua_gettop(L), 1) << c.lua << ": the stack is left as found";
    EXPECT_EQ(config.fontFilePath, c.path) << c.lua;
    EXPECT_EQ(config.fontSize, c.size) << c.lua;
    EXPECT_EQ(config.glyphs, c.glyphs) << c.lua;
    ASSERT_NE(config.customGlyphs, nullptr) << c.lua;
    EXPECT_STREQ(config.customGlyphs, c.custom) << c.lua;
    EXPECT_EQ(config.distanceFieldEnabled, c.distanceField) << c.lua;
    EXPECT_EQ(config.outlineSize, c.outline) << c.lua;
    lua_settop(L, 0);
  }
}

TEST_F(TTFConfigConversion, RefusesWhatIsNoTable) {
  for (const char* lua : {"5", "'path'", "nil", "true"}) {
    push(lua);
    TTFConfig config("kept.ttf", 30);
    EXPECT_FALSE(luaval_to_ttfconfig(L, 1, &config)) << lua;
    EXPECT_EQ(config.fontFilePath, "kept.ttf") << lua << ": the output is unchanged";
    EXPECT_EQ(config.fontSize, 30) << lua;
    lua_settop(L, 0);
  }
}

// A number's text exists only on the stack while it is converted, and a string field may be
// replaced: either way the glyph text must outlive a collection while the table lives
// (AddressSanitizer reports the read otherwise).
TEST_F(TTFConfigConversion, GlyphTextLivesAsLongAsTheTable) {
  expectRuns("config = {customGlyphs = 1234567}; other = {customGlyphs = string.rep('g', 40)}");
  TTFConfig fromNumber;
  TTFConfig fromString;
  lua_getglobal(L, "config");
  ASSERT_TRUE(luaval_to_ttfconfig(L, -1, &fromNumber));
  lua_getglobal(L, "other");
  ASSERT_TRUE(luaval_to_ttfconfig(L, -1, &fromString));
  lua_settop(L, 0);
  // New strings of the same sizes take the place of any that were freed.
  expectRuns(
      "other.customGlyphs = 'x'; collectgarbage('collect'); collectgarbage('collect'); junk = {}; "
      "for i = 1, 4000 do junk[i] = string.format('%07d', i); junk[-i] = string.rep('h', 39) .. i % 10 end");
  EXPECT_STREQ(fromNumber.customGlyphs, "1234567");
  EXPECT_EQ(std::string(fromString.customGlyphs), std::string(40, 'g'));
}

TEST_F(TTFConfigConversion, PushesEveryField) {
  TTFConfig config("f.ttf", 18, GlyphCollection::ASCII, nullptr, true, 1);
  ttfconfig_to_luaval(L, config);
  lua_setglobal(L, "value");
  ASSERT_EQ(run("return value.fontFilePath == 'f.ttf' and value.fontSize == 18 and value.glyphs == 2 and "
                "value.customGlyphs == '' and value.distanceFieldEnabled == true and value.outlineSize == 1",
                1),
            "");
  EXPECT_TRUE(lua_toboolean(L, -1));
  lua_settop(L, 0);
  config.customGlyphs = "xyz";
  ttfconfig_to_luaval(L, config);
  lua_setglobal(L, "value");
  ASSERT_EQ(run("return value.customGlyphs", 1), "");
  EXPECT_STREQ(lua_tostring(L, -1), "xyz");
}

}  // namespace
}  // namespace luatest
