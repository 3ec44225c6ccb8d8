// The shell's native functions and modules as scripts see them, in a plain Lua state.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include <lua.hpp>

#include "host/Services.h"
#include "ios/LuaNativeInterface.h"
#include "ios/ServiceLuaModules.h"

namespace {

class NativeFunctions : public ::testing::Test {
 protected:
  // The chat service and the script call record are shared by the whole process, so they are
  // emptied here, or one test would count the calls of another. Only the Lua state is new for each
  // test.
  void SetUp() override {
    L = luaL_newstate();
    luaL_openlibs(L);
    RegisterLNI(L);
    host::ChatService::shared().reset();
    shell::resetScriptServiceCalls();
  }
  void TearDown() override { lua_close(L); }

  // Runs the chunk; "" when it ran, else its error message.
  std::string run(const std::string& code) {
    // A failed load and a failed call both leave their error message on top of the stack, so one
    // branch serves both. The || keeps lua_pcall from running when there is no compiled chunk to
    // call.
    if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
      // The text is copied before the pop, because Lua owns the characters and may collect them
      // once the value is off the stack.
      std::string message = lua_tostring(L, -1);
      lua_pop(L, 1);
      return message;
    }
    return "";
  }

  lua_State* L = nullptr;
};

TEST_F(NativeFunctions, Utf8FunctionsCountAndCutByLeadBytes) {
  // Each call's results, compared in Lua with the expected expression.
  const struct {
    // Both strings are Lua source. The doubled backslash leaves Lua a decimal escape:
    // '\\228\\184\\173' reaches it as the three bytes E4 B8 AD, one character, which is why
    // UTF8toGBK gives '%E4%B8%AD' for it.
    const char* call;
    const char* expected;
  } cases[] = {
      {"UTF8strlen('abc')", "3"},
      {"UTF8strlen('\\228\\184\\173\\230\\150\\135')", "2"},  // two three-byte characters
      {"UTF8strlen('\\128')", "nil"},                         // a continuation byte first
      {"UTF8strlen('ab\\254')", "nil"},
      {"UTF8strlen('')", "0"},
      {"UTF8strlen('\\228')", "1"},  // a cut character counts once
      {"UTF8strlen(1234)", "4"},
      {"UTF8strncpy('\\228\\184\\173\\230\\150\\135abc', 3)", "'\\228\\184\\173\\230\\150\\135a'"},
      {"UTF8strncpy('\\228\\184\\173abc', 0)", "''"},
      {"UTF8strncpy('\\228\\184\\173abc', -2)", "''"},
      {"UTF8strncpy('\\228\\184\\173abc')", "'\\228\\184\\173abc'"},
      {"UTF8strncpy('\\228\\184\\173abc', nil)", "'\\228\\184\\173abc'"},
      {"UTF8strncpy('\\228', 1)", "'\\228'"},  // never longer than the string
      {"UTF8strncpy('abc', 10)", "'abc'"},
      {"UTF8strncpy('a\\191c', 2)", "nil"},
      {"UTF8toGBK('a b')", "'a%20b'"},
      {"UTF8toGBK('x_y')", "'x%5Fy'"},
      {"UTF8toGBK('100%')", "'100%25'"},
      {"UTF8toGBK('\\228\\184\\173')", "'%E4%B8%AD'"},
      {"UTF8toGBK(\"&'()*+,-./:;=?@Az09\")", "\"&'()*+,-./:;=?@Az09\""},
      {"UTF8toGBK('<>[\\\\]^`{~')", "'%3C%3E%5B%5C%5D%5E%60%7B%7E'"},
      {"UTF8toGBK('a\\0b')", "'a'"},  // up to the first zero byte
      {"UTF8toGBK(12)", "'12'"},
  };
  for (const auto& c : cases) {
    // Assigning to one local keeps just the first result of the call. The comparison is Lua's ==,
    // which does not convert, so a number 3 would not match a string '3'. tostring is there
    // because a result may be nil, and the quoted value becomes the error text that run() returns.
    const std::string code = std::string("local got = ") + c.call + "\nlocal want = " + c.expected +
                             "\nassert(got == want, string.format('%q', tostring(got)))";
    EXPECT_EQ(run(code), "") << c.call;
  }
}

TEST_F(NativeFunctions, WrongArgumentsRaiseTheUsualErrors) {
  const char* const calls[] = {
      "UTF8strlen({})", "UTF8strlen()", "UTF8strncpy('abc', 'x')", "UTF8toGBK({})", "OnFeedback('a', {})",
  };
  for (const char* call : calls) {
    EXPECT_NE(run(call).find("bad argument #"), std::string::npos) << call;
  }
  // The last call above has a good first argument and a bad second one, so this shows that the
  // arguments are checked before the chat is opened.
  EXPECT_TRUE(host::ChatService::shared().players().empty()) << "a refused feedback opens nothing";
}

TEST_F(NativeFunctions, FeedbackOpensTheChatWithThePlayersDetails) {
  // select('#', ...) counts results, so this tells no result at all from a single nil. The nil and
  // the number in the call arrive in the dictionary below as the texts "nil" and "42".
  EXPECT_EQ(run("assert(select('#', OnFeedback('street 1', 'ann', nil, 'smith', 42)) == 0)"), "");
  ASSERT_EQ(host::ChatService::shared().players().size(), 1u);
  const host::Dictionary expected = {
      {"address", "street 1"}, {"appUserName", "ann"}, {"appNickName", "nil"},
      {"job", "smith"},        {"age", "42"},
  };
  EXPECT_EQ(host::ChatService::shared().players()[0], expected);
  EXPECT_EQ(host::ChatService::shared().calls().back(), "showChat");
}

TEST_F(NativeFunctions, TheDeviceIdIsAStableKeyedHashOfMachineAndGame) {
  EXPECT_EQ(run("local id = GetDeviceId()\n"
                "assert(#id == 32 and id:match('^[0-9A-F]+$'), id)\n"
                "assert(GetDeviceId() == id)"),
            "");
  const std::string machine = "4f1e0a9c2b7d4e8f9a0b1c2d3e4f5a6b";
  const std::string id = shell::deviceIdFor(machine, "hello");
  EXPECT_EQ(id.size(), 32u);
  EXPECT_EQ(shell::deviceIdFor(machine, "hello"), id);
  EXPECT_NE(shell::deviceIdFor(machine, "other"), id);
  // Swaps the first digit, 4, for 0 and keeps the length, so the two machine ids differ in one
  // character only.
  EXPECT_NE(shell::deviceIdFor("0" + machine.substr(1), "hello"), id);
  std::string upperMachine = machine;
  // The device id is written in upper-case hex, so the machine id must be raised to the same case,
  // or its letters could never match and the search below would prove nothing. The cast matters
  // because toupper is undefined for negative char values.
  for (char& c : upperMachine) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(id.find(upperMachine.substr(0, 8)), std::string::npos) << "the machine id never shows";
  EXPECT_EQ(shell::deviceIdFor("", "hello"), std::string(32, '0'));
}

TEST_F(NativeFunctions, JsonModulesLoadOnRequire) {
  // The modules are registered as loaders in package.preload, and require is what runs them, so
  // the package.loaded check has to come before the first require. On the same broken text cjson
  // raises an error, caught by pcall, while cjson.safe returns nil.
  EXPECT_EQ(run("assert(type(package.preload['cjson']) == 'function')\n"
                "assert(type(package.preload['cjson.safe']) == 'function')\n"
                "assert(package.loaded['cjson'] == nil)\n"
                "local cjson = require('cjson')\n"
                "assert(cjson.decode('[1, {\"a\": \"b\"}]')[2].a == 'b')\n"
                "assert(not pcall(cjson.decode, '{'))\n"
                "assert(require('cjson.safe').decode('{') == nil)"),
            "");
}

TEST_F(NativeFunctions, ServiceModulesRecordTheirCalls) {
  // The login callback has to run before login returns, as the next line already reads what it
  // stored. The closing loop only looks the class tables up and calls nothing, so it adds no entry
  // to the record.
  EXPECT_EQ(run("local agent = agentsdk.AgentManager.getInstance()\n"
                "assert(agent == agentsdk.AgentManager)\n"
                "assert(agent.getChannelId() == '000000')\n"
                "local code, user\n"
                "agent.login(function(c, u) code, user = c, u end)\n"
                "assert(code == 0 and user == 'local')\n"
                "GameAnalyticsMission.onBegin('level 1', 2)\n"
                "GameAnalyticsItem.onPurchase('sword', 1, 9.5)\n"
                "for _, class in ipairs({'GameAnalytics', 'GameAnalyticsAccount', 'GameAnalyticsMission',\n"
                "    'GameAnalyticsVirtualCurrency', 'GameAnalyticsItem'}) do\n"
                "  assert(type(_G[class]) == 'table', class)\n"
                "end"),
            "");
  const std::vector<shell::ServiceCall>& calls = shell::scriptServiceCalls();
  // One entry for each call in script order: getInstance, getChannelId, login, onBegin,
  // onPurchase. A call added to the script shifts the indexes used below.
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[0].name, "AgentManager.getInstance");
  EXPECT_EQ(calls[2].name, "AgentManager.login");
  // A callback is recorded by its type name, since it has no text of its own; numbers are recorded
  // as text, such as 9.5 as "9.5".
  EXPECT_EQ(calls[2].arguments, (std::vector<std::string>{"function"}));
  EXPECT_EQ(calls[3].name, "GameAnalyticsMission.onBegin");
  EXPECT_EQ(calls[3].arguments, (std::vector<std::string>{"level 1", "2"}));
  EXPECT_EQ(calls[4].arguments, (std::vector<std::string>{"sword", "1", "9.5"}));
}

}  // namespace
