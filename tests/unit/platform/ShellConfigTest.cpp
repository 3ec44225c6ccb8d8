/*
 * Checks how JSON text becomes the screen orientation and the shell's settings, and what happens
 * when the text is missing, broken or of the wrong form. The orientation tests share one parser
 * object that keeps its last answer, so they first parse a known value and then the text under
 * test. The settings tests get a new value from each parse or folder read and compare it with a
 * default-constructed one. A log capture, opened just before the call it watches, counts the
 * messages and searches their text.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/LogCapture.h"
#include "support/TestData.h"
#include "shell/ShellSettings.h"
#include "shell/SimpleConfigParser.h"

namespace {

// Only a real boolean false, inside an init_cfg object at the top level, gives portrait. The
// string "no", an array in place of either object, an absent key, empty text and text cut off in
// the middle of false all end as landscape.
TEST(ShellConfig, OrientationComesFromInitCfgIsLandscape) {
  struct Case {
    const char* json;
    bool landscape;
  };
  const Case cases[] = {
      {R"({"init_cfg": {"isLandscape": false}})", false},
      {R"({"init_cfg": {"isLandscape": true}})", true},
      {R"({"init_cfg": {"isLandscape": "no"}})", true},
      {R"({"init_cfg": {}})", true},
      {R"({"init_cfg": [false]})", true},
      {R"({"other": 1})", true},
      {R"([{"init_cfg": {"isLandscape": false}}])", true},
      {"", true},
      {"{\"init_cfg\": {\"isLandscape\": fal", true},
  };
  SimpleConfigParser* parser = SimpleConfigParser::getInstance();
  for (const Case& c : cases) {
    // Without this reset the false from the first row would still be in the shared parser when
    // later rows run.
    parser->parseConfig(R"({"init_cfg": {"isLandscape": true}})", "reset");
    parser->parseConfig(c.json, "config.json");
    EXPECT_EQ(parser->isLanscape(), c.landscape) << c.json;
  }
}

TEST(ShellConfig, ABrokenConfigIsReportedWithItsPath) {
  gxtest::LogCapture log;
  SimpleConfigParser::getInstance()->parseConfig("{ nope", "/game/config.json");
  ASSERT_EQ(log.lines().size(), 1u);
  // rfind with position 0 can match only at the start, so this is a starts-with test; the reason
  // after the prefix is left open.
  EXPECT_EQ(log.lines()[0].rfind("read json file /game/config.json failed because of ", 0), 0u);
}

TEST(ShellConfig, ReadsTheFileAtAPath) {
  const std::string dir = gxtest::scratchDir("shell_config");
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before readConfig opens it.
  std::ofstream(dir + "/config.json") << R"({"init_cfg": {"isLandscape": false}})";
  SimpleConfigParser* parser = SimpleConfigParser::getInstance();
  // Starting from true makes the file's false visible as a change.
  parser->parseConfig(R"({"init_cfg": {"isLandscape": true}})", "reset");
  parser->readConfig(dir + "/config.json");
  EXPECT_FALSE(parser->isLanscape());
  parser->readConfig(dir + "/missing.json");
  EXPECT_FALSE(parser->isLanscape()) << "a missing file changes nothing";
}

TEST(ShellSettings, ValuesOfTheRightFormReplaceTheDefaults) {
  const gx::ShellSettings settings = gx::ShellSettings::parse(R"({
    "textureKey": [1, 2, 3, 4294967295],
    "scriptKey": "abcdef", "scriptSign": "SIGN",
    "agentSDK": {"appKey": "0123ABCD-0123-4567-89AB-0123456789AB", "appSecret": "0123456789abcdef0123456789abcdef",
                 "privateKey": "0123456789ABCDEF0123456789ABCDEF", "loginServer": "https://login.example/Login/authLogin.jsp"},
    "analytics": {"appId": "FEDCBA9876543210FEDCBA9876543210"},
    "chat": {"appKey": "0123456789abcdef01234567"},
    "channelWrapperClass": "MyChannel_2",
    "console": {"bindAddress": ""}
  })",
                                                              "settings.json");
  // 4294967295 is the largest uint32_t, so the full unsigned range must survive the parsing.
  EXPECT_EQ(settings.textureKey, (std::array<uint32_t, 4>{1, 2, 3, 4294967295u}));
  EXPECT_EQ(settings.scriptKey, "abcdef");
  EXPECT_EQ(settings.scriptSign, "SIGN");
  EXPECT_EQ(settings.agentAppKey, "0123ABCD-0123-4567-89AB-0123456789AB");
  EXPECT_EQ(settings.agentAppSecret, "0123456789abcdef0123456789abcdef");
  EXPECT_EQ(settings.agentPrivateKey, "0123456789ABCDEF0123456789ABCDEF");
  EXPECT_EQ(settings.agentLoginServer, "https://login.example/Login/authLogin.jsp");
  EXPECT_EQ(settings.analyticsAppId, "FEDCBA9876543210FEDCBA9876543210");
  EXPECT_EQ(settings.chatAppKey, "0123456789abcdef01234567");
  EXPECT_EQ(settings.channelWrapperClass, "MyChannel_2");
  EXPECT_EQ(settings.consoleBindAddress, "") << "empty: every interface, when asked for";
}

TEST(ShellSettings, WrongFormsKeepTheDefaultAndNameOnlyTheKey) {
  struct Case {
    const char* json;
    const char* key;
  };
  // Each row has one wrong value, such as three numbers instead of four, a negative number, or
  // lower-case letters in an appKey whose upper-case form is accepted above. When agentSDK itself
  // is a string, the group is reported once under its own name.
  const Case cases[] = {
      {R"({"textureKey": [1, 2, 3]})", "textureKey"},
      {R"({"textureKey": [1, 2, 3, -4]})", "textureKey"},
      {R"({"scriptKey": "SECRET-TOO-LONG"})", "scriptKey"},
      {R"({"scriptSign": 1234})", "scriptSign"},
      {R"({"agentSDK": {"appKey": "0123abcd-0123-4567-89ab-0123456789ab"}})", "agentSDK.appKey"},
      {R"({"agentSDK": {"appSecret": "SECRETSECRETSECRETSECRETSECRET00"}})", "agentSDK.appSecret"},
      {R"({"agentSDK": {"loginServer": "https://login.example/other"}})", "agentSDK.loginServer"},
      {R"({"agentSDK": "SECRET"})", "agentSDK"},
      {R"({"chat": {"appKey": "SECRET"}})", "chat.appKey"},
      {R"({"channelWrapperClass": "a b"})", "channelWrapperClass"},
      {R"({"console": {"bindAddress": "0.0.0.999"}})", "console.bindAddress"},
  };
  const gx::ShellSettings defaults;
  for (const Case& c : cases) {
    // A new capture for each row keeps the count of one message separate from the rows before.
    gxtest::LogCapture log;
    const gx::ShellSettings settings = gx::ShellSettings::parse(c.json, "settings.json");
    EXPECT_EQ(settings.textureKey, defaults.textureKey) << c.json;
    EXPECT_EQ(settings.scriptKey, defaults.scriptKey) << c.json;
    EXPECT_EQ(settings.agentAppKey, defaults.agentAppKey) << c.json;
    EXPECT_EQ(settings.agentAppSecret, defaults.agentAppSecret) << c.json;
    EXPECT_EQ(settings.chatAppKey, defaults.chatAppKey) << c.json;
    EXPECT_EQ(settings.consoleBindAddress, "127.0.0.1") << c.json;
    ASSERT_EQ(log.lines().size(), 1u) << c.json;
    // The quotes are part of the search, so "agentSDK" is not satisfied by a message about
    // "agentSDK.appKey".
    EXPECT_NE(log.lines()[0].find(std::string("\"") + c.key + "\""), std::string::npos) << log.lines()[0];
    EXPECT_EQ(log.lines()[0].find("SECRET"), std::string::npos) << "values are never logged";
  }
}

TEST(ShellSettings, AMissingOrBrokenFileGivesTheDefaults) {
  const std::string dir = gxtest::scratchDir("shell_settings");
  EXPECT_EQ(gx::ShellSettings::readFromGameFolder(dir).scriptKey, gx::ShellSettings().scriptKey);

  // SECRET has six characters, as does the accepted abcdef, so only the break later in the text
  // keeps it out: nothing is taken from a document that fails to parse.
  std::ofstream(dir + "/settings.json") << R"({"scriptKey": "SECRET", "chat": )";
  gxtest::LogCapture log;
  const gx::ShellSettings broken = gx::ShellSettings::readFromGameFolder(dir);
  EXPECT_EQ(broken.scriptKey, gx::ShellSettings().scriptKey);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].find("SECRET"), std::string::npos);

  // Opening the stream truncates the file, so this replaces the broken text. The new key shows
  // that the folder is read again on each call.
  std::ofstream(dir + "/settings.json") << R"({"scriptKey": "kkkkkk"})";
  EXPECT_EQ(gx::ShellSettings::readFromGameFolder(dir).scriptKey, "kkkkkk");

  // This is 102400 bytes of blanks; the kkkkkk read a moment ago must not linger.
  std::ofstream(dir + "/settings.json") << std::string(100 * 1024, ' ');
  EXPECT_EQ(gx::ShellSettings::readFromGameFolder(dir).scriptKey, gx::ShellSettings().scriptKey)
      << "too large";
}

}  // namespace
