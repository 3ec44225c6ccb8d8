// Pins the behaviours of tolua++ as Debian ships it that the script host builds on, on a bare
// state: if a packaged version changes one of them, this fails before anything subtler does.
#include <gtest/gtest.h>

#include <string>

#include <lua.hpp>
#include <tolua++.h>

namespace {

class ToluaProbe : public ::testing::Test {
 protected:
  void SetUp() override {
    L = luaL_newstate();
    luaL_openlibs(L);
    tolua_open(L);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    tolua_module(L, "m", 0);
    tolua_beginmodule(L, "m");
    declare("m.Base", "Base", "");
    declare("m.Derived", "Derived", "m.Base");
    tolua_beginmodule(L, "Base");
    tolua_function(L, "baseFunction", [](lua_State* state) {
      lua_pushstring(state, "base");
      return 1;
    });
    tolua_endmodule(L);
    declare("m.Other", "Other", "");
    tolua_endmodule(L);
    lua_settop(L, 0);
  }
  void TearDown() override { lua_close(L); }

  void declare(const char* type, const char* shortName, const char* base) {
    tolua_usertype(L, type);
    tolua_cclass(L, shortName, type, base, nullptr);
  }

  // Evaluates a Lua expression to a string ("error: ..." when it fails).
  std::string eval(const std::string& expression) {
    const std::string code = "return tostring(" + expression + ")";
    if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
      std::string message = std::string("error: ") + lua_tostring(L, -1);
      lua_pop(L, 1);
      return message;
    }
    std::string result = lua_tostring(L, -1);
    lua_pop(L, 1);
    return result;
  }

  lua_State* L = nullptr;
  int object = 0;
};

TEST_F(ToluaProbe, ClassRegistrationPutsTheRegisteredMetatableIntoTheModule) {
  // Class tables are made from what tolua_cclass leaves in the module: the class metatable,
  // registered both ways (name -> metatable, metatable -> name), chained to its base's.
  EXPECT_EQ(eval("m.Derived == debug.getregistry()['m.Derived']"), "true");
  EXPECT_EQ(eval("debug.getregistry()[m.Derived]"), "m.Derived");
  EXPECT_EQ(eval("getmetatable(m.Derived) == m.Base"), "true");
  EXPECT_EQ(eval("type(rawget(m.Base, 'baseFunction'))"), "function");
  // The events that class tables take over are plain C functions in every class metatable.
  for (const char* event : {"__index", "__newindex", "__call"}) {
    EXPECT_EQ(eval(std::string("type(rawget(m.Derived, '") + event + "'))"), "function") << event;
    lua_getfield(L, LUA_REGISTRYINDEX, "m.Derived");
    lua_getfield(L, -1, event);
    EXPECT_NE(lua_tocfunction(L, -1), nullptr) << event;
    lua_pop(L, 2);
  }
}

TEST_F(ToluaProbe, OneHierarchySharesOneWeakBoxAndRecordsItsBases) {
  EXPECT_EQ(eval("type(rawget(m.Base, 'tolua_ubox'))"), "table");
  EXPECT_EQ(eval("rawget(m.Base, 'tolua_ubox') == rawget(m.Derived, 'tolua_ubox')"), "true");
  EXPECT_EQ(eval("getmetatable(rawget(m.Base, 'tolua_ubox')).__mode"), "v");
  EXPECT_EQ(eval("debug.getregistry().tolua_super[m.Derived]['m.Base']"), "true");
  EXPECT_EQ(eval("debug.getregistry().tolua_super[m.Derived]['m.Derived']"), "nil");
}

TEST_F(ToluaProbe, PushingReusesTheBoxedUserdataAndSpecialisesItsClass) {
  tolua_pushusertype(L, &object, "m.Base");
  tolua_pushusertype(L, &object, "m.Derived");
  tolua_pushusertype(L, &object, "m.Base");
  EXPECT_TRUE(lua_rawequal(L, 1, 2));
  EXPECT_TRUE(lua_rawequal(L, 2, 3));
  lua_getmetatable(L, 3);
  luaL_getmetatable(L, "m.Derived");
  EXPECT_TRUE(lua_rawequal(L, -1, -2)) << "a push under a base class keeps the specialised class";
  lua_pop(L, 2);
  // No peer table: the environment is the registry.
  lua_getfenv(L, 1);
  EXPECT_TRUE(lua_rawequal(L, -1, LUA_REGISTRYINDEX));
  lua_pop(L, 1);
  // The userdata holds the address; clearing it is how a dead object reads as null.
  EXPECT_EQ(tolua_tousertype(L, 1, nullptr), &object);
  *static_cast<void**>(lua_touserdata(L, 1)) = nullptr;
  EXPECT_EQ(tolua_tousertype(L, 1, nullptr), nullptr);
}

TEST_F(ToluaProbe, UserTypeTestsAcceptDerivedClassesAndNilAndNameTheExpectedType) {
  tolua_pushusertype(L, &object, "m.Derived");
  lua_pushnil(L);
  lua_pushnumber(L, 1);
  tolua_Error err;
  EXPECT_TRUE(tolua_isusertype(L, 1, "m.Base", 0, &err));
  EXPECT_FALSE(tolua_isusertype(L, 1, "m.Other", 0, &err));
  EXPECT_TRUE(tolua_isusertype(L, 2, "m.Base", 0, &err));
  lua_settop(L, 0);
  // "#f" makes tolua_error add the offending argument and the expected type.
  lua_pushcfunction(L, [](lua_State* state) {
    tolua_Error error;
    if (!tolua_isusertype(state, 1, "m.Base", 0, &error))
      tolua_error(state, "#ferror in function 'f'.", &error);
    return 0;
  });
  lua_pushnumber(L, 1);
  ASSERT_NE(lua_pcall(L, 1, 0, 0), 0);
  EXPECT_STREQ(lua_tostring(L, -1),
               "error in function 'f'.\n     argument #1 is 'number'; 'm.Base' expected.\n");
}

TEST_F(ToluaProbe, ClassTableTestReadsTheTablesRegisteredName) {
  lua_newtable(L);
  tolua_Error err;
  EXPECT_FALSE(tolua_isusertable(L, 1, "m.Base", 0, &err));
  lua_pushvalue(L, 1);
  lua_pushstring(L, "m.Base");
  lua_rawset(L, LUA_REGISTRYINDEX);
  EXPECT_TRUE(tolua_isusertable(L, 1, "m.Base", 0, &err));
}

TEST_F(ToluaProbe, InstancesFindFunctionsOfTheirBaseClasses) {
  tolua_pushusertype(L, &object, "m.Derived");
  lua_setglobal(L, "instance");
  EXPECT_EQ(eval("instance.baseFunction()"), "base");
}

}  // namespace
