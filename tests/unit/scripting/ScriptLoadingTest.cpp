// Script loading: XXTEA against an independent implementation's vectors, the stack's sign and
// decryption, executeScriptFile's name order, and the searcher that require consults.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "LuaTestSupport.h"
#include "platform/FileUtils.h"
#include "scripting/lua/xxtea.h"
#include "support/LogCapture.h"
#include "support/TestData.h"

namespace luatest {
namespace {

using Status = gx::LuaStack::ScriptFileStatus;

const std::string kKey = "tstkey";  // the tests' throwaway key
const std::string kSign = "TSG1";

std::string fromHex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

const unsigned char* bytesOf(const std::string& text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

std::string encrypt(const std::string& plain, const std::string& key = kKey) {
  return gx::xxtea_encrypt(bytesOf(plain), plain.size(), bytesOf(key), key.size());
}

std::optional<std::string> decrypt(const std::string& cipher, const std::string& key = kKey) {
  return gx::xxtea_decrypt(bytesOf(cipher), cipher.size(), bytesOf(key), key.size());
}

// The cipher block of words as they are, length word included: for blocks a real encryption
// would never make.
std::string encryptWords(std::vector<uint32_t> words) {
  const std::vector<uint32_t> key = gx::xxtea_to_long_array(bytesOf(kKey + std::string(10, '\0')), 16, false);
  gx::do_xxtea_encrypt(words.data(), words.size(), key.data());
  return *gx::xxtea_to_byte_array(words, false);
}

TEST(Xxtea, MatchesAnIndependentImplementation) {
  std::ifstream vectors(gxtest::dataPath("loading/xxtea_vectors.txt"));
  ASSERT_TRUE(vectors.is_open());
  std::string line;
  int cases = 0;
  while (std::getline(vectors, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string key, plain, cipher;
    fields >> key >> plain >> cipher;
    key = fromHex(key);
    plain = fromHex(plain);
    cipher = fromHex(cipher);
    EXPECT_EQ(encrypt(plain, key), cipher) << line;
    EXPECT_EQ(decrypt(cipher, key), plain) << line;
    ++cases;
  }
  EXPECT_GE(cases, 8);
}

TEST(Xxtea, TheLengthWordMustEndInsideTheLastDataWord) {
  // Nine plaintext bytes travel as three data words and the length word.
  const std::vector<uint32_t> data = gx::xxtea_to_long_array(bytesOf("return 42"), 9, false);
  const struct {
    uint32_t lengthWord;
    bool accepted;
  } cases[] = {{8, false}, {9, true}, {12, true}, {13, false}, {0xFFFFFFFF, false}};
  for (const auto& c : cases) {
    std::vector<uint32_t> words = data;
    words.push_back(c.lengthWord);
    const std::optional<std::string> plain = decrypt(encryptWords(words));
    EXPECT_EQ(plain.has_value(), c.accepted) << c.lengthWord;
    if (plain) {
      EXPECT_EQ(plain->size(), c.lengthWord);
    }
  }
}

TEST(Xxtea, ShortKeysArePaddedAndLongKeysCut) {
  const std::string cipher = encrypt("return 'same'");
  EXPECT_EQ(decrypt(cipher, kKey + std::string(10, '\0')), "return 'same'");
  EXPECT_EQ(decrypt(cipher, kKey + std::string(10, '\0') + "ignored"), "return 'same'");
  EXPECT_FALSE(decrypt(cipher, "tstkez").has_value());
}

TEST(Xxtea, BlocksOfOneWordOrLessHoldNothing) {
  for (const std::string& cipher : {std::string(), std::string("\x01"), std::string("\x01\x02\x03\x04")}) {
    EXPECT_FALSE(decrypt(cipher).has_value()) << cipher.size();
  }
}

// A stack with the tests' key, loading chunks.
class Loading : public LuaStackTest {
 protected:
  void SetUp() override {
    LuaStackTest::SetUp();
    stack->setXXTEAKeyAndSign(kKey.data(), 6, kSign.data(), 4);
  }

  // Loads the chunk: "" and the chunk's result as text when it loaded and ran, otherwise the
  // load error.
  std::string load(const std::string& chunk, std::string* result = nullptr) {
    const int top = lua_gettop(L);
    const int status = stack->luaLoadBuffer(L, chunk.data(), static_cast<int>(chunk.size()), "chunk.lua");
    std::string message;
    if (status != 0) {
      message = lua_tostring(L, -1);
    } else if (lua_pcall(L, 0, 1, 0) == 0 && result != nullptr) {
      *result = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    }
    lua_settop(L, top);
    return message;
  }
};

TEST_F(Loading, SignedChunksAreDecryptedOthersLoadAsTheyAre) {
  const std::string signedChunk = kSign + encrypt("return 'secret'");
  std::string result;
  EXPECT_EQ(load(signedChunk, &result), "");
  EXPECT_EQ(result, "secret");

  // Differing in the last sign byte: plain text.
  EXPECT_EQ(load("TSG2 = 'plain'; return TSG2", &result), "");
  EXPECT_EQ(result, "plain");

  // Shorter than the sign: plain text too.
  EXPECT_EQ(load("", &result), "");

  // With decryption off, a signed chunk is loaded unchanged and fails to compile.
  stack->setXXTEAKeyAndSign(kKey.data(), 6, kSign.data(), 0);
  EXPECT_NE(load(signedChunk), "");
  EXPECT_EQ(load(signedChunk).find("cannot decrypt"), std::string::npos);
}

TEST_F(Loading, AChunkThatDoesNotDecryptIsALoadErrorNamingIt) {
  const std::string valid = kSign + encrypt("return 'secret'");
  const std::string cases[] = {
      kSign + encrypt("return 'secret'", "badkey"),  // wrong key
      valid.substr(0, valid.size() - 4),             // a word short
      valid.substr(0, valid.size() - 1),             // a byte short
      kSign,                                         // nothing after the sign
      kSign + "abc",                                 // less than one word
      kSign + "abcdefg",                             // less than two words
      kSign + "abcdefgh",                            // two words that are no cipher block
  };
  for (const std::string& chunk : cases) {
    EXPECT_EQ(load(chunk), "chunk.lua: cannot decrypt the script (wrong key, or a damaged or truncated file)")
        << chunk.size();
  }
}

TEST_F(Loading, TheSignIsComparedByteForByte) {
  // A zero byte inside the sign: a comparison of text would stop there and call "S\0xy" signed.
  const std::string sign("S\0GN", 4);
  stack->setXXTEAKeyAndSign(kKey.data(), 6, sign.data(), 4);
  std::string result;
  EXPECT_EQ(load(sign + encrypt("return 'zero in the sign'"), &result), "");
  EXPECT_EQ(result, "zero in the sign");
  const std::string lookalike = std::string("S\0xy", 4) + encrypt("return 1");
  EXPECT_EQ(load(lookalike).find("cannot decrypt"), std::string::npos) << "loaded as plain text";
}

// Script files in a scratch folder that FileUtils searches.
class ScriptFiles : public Loading {
 protected:
  void SetUp() override {
    Loading::SetUp();
    folder = gxtest::scratchDir("script_loading");
    files = gx::FileUtils::getInstance();
    savedSearchPaths = files->getSearchPaths();
    files->setSearchPaths({folder});
  }
  void TearDown() override {
    files->setSearchPaths(savedSearchPaths);
    Loading::TearDown();
  }

  // A script file that sets the global "ran" to its own name and returns it.
  void writeScript(const std::string& relative, bool encrypted = false) {
    const std::string code = "ran = '" + relative + "' return ran";
    write(relative, encrypted ? kSign + encrypt(code) : code);
  }
  void write(const std::string& relative, const std::string& bytes) {
    const std::filesystem::path path = std::filesystem::path(folder) / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  std::string globalRan() {
    lua_getglobal(L, "ran");
    std::string ran = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(nothing)";
    lua_pop(L, 1);
    return ran;
  }
  // What require answers: the module's result, or the error message.
  std::string require(const std::string& name) {
    lua_getglobal(L, "require");
    lua_pushstring(L, name.c_str());
    const bool ran = lua_pcall(L, 1, 1, 0) == 0;
    std::string answer = lua_isstring(L, -1) ? lua_tostring(L, -1) : (ran ? "(no text)" : "(error)");
    lua_pop(L, 1);
    return answer;
  }
  void setPackagePath(const std::string& path) {
    lua_getglobal(L, "package");
    lua_pushstring(L, path.c_str());
    lua_setfield(L, -2, "path");
    lua_pop(L, 1);
  }

  std::string folder;
  gx::FileUtils* files = nullptr;
  std::vector<std::string> savedSearchPaths;
};

TEST_F(ScriptFiles, ExecuteScriptFilePrefersSourceThenBytecodeThenTheBareName) {
  writeScript("both.lua");
  writeScript("both.luac");
  writeScript("compiled.luac", true);
  writeScript("bare");
  writeScript("a");
  writeScript("numbered.lua");
  const struct {
    const char* name;
    const char* runs;
  } cases[] = {
      {"both.luac", "both.lua"},         {"both.lua", "both.lua"}, {"both", "both.lua"},
      {"compiled.lua", "compiled.luac"}, {"bare.lua", "bare"},     {"a.luac.b", "a"},
  };
  for (const auto& c : cases) {
    expectRuns("ran = nil");
    EXPECT_EQ(stack->executeScriptFile(c.name), 0) << c.name;
    EXPECT_EQ(stack->getLastScriptFileStatus(), Status::Ran) << c.name;
    EXPECT_EQ(globalRan(), c.runs) << c.name;
  }
  write("seven.lua", "return 7");
  EXPECT_EQ(stack->executeScriptFile("seven.lua"), 7);
}

TEST_F(ScriptFiles, ExecuteScriptFileReportsWhatWentWrongAndTheEngineCarriesOn) {
  write("wrongkey.lua", kSign + encrypt("ran = 'wrongkey'", "badkey"));
  write("syntax.lua", "ran = ");
  write("fails.lua", "local function explode() error('the fault') end\nexplode()");
  const struct {
    const char* name;
    Status status;
    const char* logged;
  } cases[] = {
      {"missing.lua", Status::NotFound, "no script file missing.lua"},
      {"wrongkey.lua", Status::LoadFailed, "wrongkey.lua: cannot decrypt the script"},
      {"syntax.lua", Status::LoadFailed, "syntax.lua"},
      {"fails.lua", Status::RaisedError, "stack traceback:"},
  };
  for (const auto& c : cases) {
    gxtest::LogCapture log;
    const int top = lua_gettop(L);
    EXPECT_EQ(stack->executeScriptFile(c.name), 0) << c.name;
    EXPECT_EQ(stack->getLastScriptFileStatus(), c.status) << c.name;
    EXPECT_TRUE(log.contains(c.logged)) << c.name;
    EXPECT_EQ(lua_gettop(L), top) << c.name;
  }
  EXPECT_EQ(stack->executeString("return 5"), 5);
}

TEST_F(ScriptFiles, TheSearcherTriesBytecodeThenSourceInEachPathSegment) {
  const std::string first = folder + "/first";
  const std::string second = folder + "/second";
  writeScript("first/a/b/c.lua");
  writeScript("second/a/b/c.luac");
  writeScript("second/a/b/c.lua");
  writeScript("second/x.luac", true);
  writeScript("second/x.lua");
  writeScript("rel/mod.lua");
  writeScript("a/lua/b.lua");
  setPackagePath(first + "/?.lua;" + second + "/?.lua;./?.lua");
  EXPECT_EQ(require("a.b.c"), "first/a/b/c.lua");
  EXPECT_EQ(require("x"), "second/x.luac");
  EXPECT_EQ(require("a.lua.b"), "a/lua/b.lua") << "not cut: a.lua.b is a/lua/b";
  EXPECT_EQ(require("rel.mod.luac"), "rel/mod.lua")
      << "\"./?.lua\": the name itself, through the search paths";

  // An empty path is one empty segment, tried; an empty segment after a final ";" is not.
  writeScript("top.lua");
  writeScript("top2.lua");
  setPackagePath("");
  EXPECT_EQ(require("top"), "top.lua");
  setPackagePath(second + "/?.lua;");
  EXPECT_NE(require("top2").find("not found"), std::string::npos);
}

TEST_F(ScriptFiles, TheSearcherReportsAFileThatDoesNotLoad) {
  write("locked.lua", kSign + encrypt("return 1", "badkey"));
  write("broken.lua", "return +");
  setPackagePath("./?.lua");
  const std::string locked = require("locked");
  EXPECT_NE(locked.find("\n\tlocked.lua: cannot decrypt the script"), std::string::npos) << locked;
  EXPECT_NE(require("broken").find("broken.lua"), std::string::npos);

  // The searcher alone: a module name that is no string is an argument error.
  lua_pushcfunction(L, gx::gx_lua_loader);
  lua_newtable(L);
  ASSERT_NE(lua_pcall(L, 1, 1, 0), 0);
  EXPECT_NE(std::string(lua_tostring(L, -1)).find("bad argument #1"), std::string::npos);
  lua_pop(L, 1);
}

}  // namespace
}  // namespace luatest
