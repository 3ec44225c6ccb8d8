/*
 * Gives a Lua state the shell's modules and global functions. RegisterLNI is the entry: it fills
 * package.preload, runs the service registrations and then sets the globals. Each global reads its
 * arguments from the Lua stack and returns the number of results it pushed. The two UTF-8
 * functions step through text by lead byte alone, and the device identifier is derived from the
 * machine's id and the game's name.
 */
#include "ios/LuaNativeInterface.h"

#include <fstream>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "host/Bundle.h"
#include "host/CryptoCalls.h"
#include "host/Services.h"
#include "ios/ServiceLuaModules.h"

// lua-cjson's openers (its static archive).
extern "C" int luaopen_cjson(lua_State* L);
extern "C" int luaopen_cjson_safe(lua_State* L);

namespace shell {

namespace {

// Two digits per byte, so the identifier shows the first 16 of the digest's 32 bytes.
constexpr size_t kDeviceIdLength = 32;
constexpr char kHexDigits[] = "0123456789ABCDEF";

// Bytes of the character a lead byte starts, from its count of leading one bits; 0 for a
// continuation byte (one leading one) and for 0xFE and 0xFF (seven or more).
size_t utf8CharLength(unsigned char lead) {
  // Indexed by the count of leading ones: 0xE4 is 11100100, three ones, so 3 bytes; 0x80 has one,
  // so 0. The loop below stops at seven, which keeps 0xFF inside the table.
  static const size_t kLengths[8] = {1, 0, 2, 3, 4, 5, 6, 0};
  int ones = 0;
  while (ones < 7 && (lead & (0x80u >> ones)) != 0) ++ones;
  return kLengths[ones];
}

// Whether a byte passes UTF8toGBK unescaped: "&" to "z" but for "<", ">" and "[" to "`".
bool passesUnescaped(unsigned char byte) {
  // "%" (0x25) lies just below the range and is escaped too, so a "%" in the result always starts
  // an escape.
  return byte >= 0x26 && byte <= 0x7A && byte != '<' && byte != '>' && !(byte >= 0x5B && byte <= 0x60);
}

int GetDeviceId(lua_State* L) {
  // Worked out on the first call and kept for the process, so a game name changed later has no
  // effect.
  static const std::string deviceId = deviceIdFor(machineId(), host::gameName());
  lua_pushlstring(L, deviceId.data(), deviceId.size());
  return 1;
}

// A missing or nil argument becomes the text "nil". All five are read before the dictionary is
// built, since a wrong type raises a Lua error that may leave without running destructors.
int OnFeedback(lua_State* L) {
  static const char* const kKeys[] = {"address", "appUserName", "appNickName", "job", "age"};
  const char* values[5];
  for (int i = 0; i < 5; ++i) values[i] = luaL_optstring(L, i + 1, "nil");
  host::Dictionary player;
  for (int i = 0; i < 5; ++i) player[kKeys[i]] = values[i];
  host::ChatService::shared().showChat(player);
  return 0;
}

// Continuation bytes are skipped unchecked, so a character cut short at the end still counts as
// one. A zero size must end the loop, as `i` would never advance.
int UTF8strlen(lua_State* L) {
  size_t length = 0;
  const auto* text = reinterpret_cast<const unsigned char*>(luaL_checklstring(L, 1, &length));
  lua_Integer characters = 0;
  for (size_t i = 0; i < length; ++characters) {
    const size_t size = utf8CharLength(text[i]);
    if (size == 0) {
      lua_pushnil(L);
      return 1;
    }
    i += size;
  }
  lua_pushinteger(L, characters);
  return 1;
}

// Without a count the whole string comes back unchecked, and a count of zero or less gives an
// empty string. For "aéb" and 2, `end` goes 0, 1, 3 and the result is "aé". A bad lead byte after
// the wanted characters is not noticed.
int UTF8strncpy(lua_State* L) {
  size_t length = 0;
  const char* text = luaL_checklstring(L, 1, &length);
  if (lua_isnoneornil(L, 2)) {
    lua_pushlstring(L, text, length);
    return 1;
  }
  const lua_Integer wanted = luaL_checkinteger(L, 2);
  size_t end = 0;
  for (lua_Integer taken = 0; taken < wanted && end < length; ++taken) {
    const size_t size = utf8CharLength(static_cast<unsigned char>(text[end]));
    if (size == 0) {
      lua_pushnil(L);
      return 1;
    }
    end += size;
  }
  // A last lead byte can promise more than is there: a lone 0xE4 moves `end` to 3 in a string of
  // length 1.
  lua_pushlstring(L, text, end < length ? end : length);
  return 1;
}

// Escapes the bytes as they come, without changing the character set: "é" in UTF-8 becomes
// "%C3%A9". Stops at the first zero byte.
int UTF8toGBK(lua_State* L) {
  const auto* text = reinterpret_cast<const unsigned char*>(luaL_checkstring(L, 1));
  luaL_Buffer escaped;
  luaL_buffinit(L, &escaped);
  for (; *text != 0; ++text) {
    if (passesUnescaped(*text)) {
      luaL_addchar(&escaped, static_cast<char>(*text));
    } else {
      luaL_addchar(&escaped, '%');
      luaL_addchar(&escaped, kHexDigits[*text >> 4]);
      luaL_addchar(&escaped, kHexDigits[*text & 0x0F]);
    }
  }
  luaL_pushresult(&escaped);
  return 1;
}

// package.preload gets the JSON openers, so require loads them on demand.
void LREG_CJSON(lua_State* L) {
  // The package library must be open already, as indexing a nil `package` raises an error.
  const int top = lua_gettop(L);
  lua_getglobal(L, "package");
  lua_getfield(L, -1, "preload");
  lua_pushcfunction(L, luaopen_cjson);
  lua_setfield(L, -2, "cjson");
  lua_pushcfunction(L, luaopen_cjson_safe);
  lua_setfield(L, -2, "cjson.safe");
  lua_settop(L, top);
}

// One push of the global table serves both parts, because each leaves the stack as it found it.
void LREG_AgentSDK(lua_State* L) {
  lua_getglobal(L, "_G");
  luaopen_agentsdk_framework(L);
  luaopen_agentsdk_framework_manual(L);
  lua_pop(L, 1);
}

void LREG_GameAnalytics(lua_State* L) {
  for (auto registration : kGameAnalyticsRegistrations) registration(L);
}

}  // namespace

// HMAC-SHA256 with the machine id as key. Changing the message's prefix would change every
// identifier. Without a machine id, every game gets the same 32 zeros.
std::string deviceIdFor(const std::string& machineId, const std::string& gameName) {
  if (machineId.empty()) return std::string(kDeviceIdLength, '0');
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digestLength = 0;
  const std::string message = "gx device id\n" + gameName;
  HMAC(EVP_sha256(), machineId.data(), static_cast<int>(machineId.size()),
       reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, &digestLength);
  std::string id;
  for (unsigned int i = 0; i < digestLength && id.size() < kDeviceIdLength; ++i) {
    id += kHexDigits[digest[i] >> 4];
    id += kHexDigits[digest[i] & 0x0F];
  }
  return id;
}

// Takes the first line of the first file that has a non-empty one; a file that cannot be opened
// simply fails the read.
std::string machineId() {
  for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    std::ifstream file(path);
    std::string id;
    if (std::getline(file, id) && !id.empty()) return id;
  }
  return std::string();
}

}  // namespace shell

void RegisterLNI(lua_State* L) {
  shell::LREG_CJSON(L);
  shell::LREG_AgentSDK(L);
  shell::LREG_GameAnalytics(L);
  static const luaL_Reg kGlobals[] = {
      {"GetDeviceId", shell::GetDeviceId}, {"OnFeedback", shell::OnFeedback},
      {"UTF8strlen", shell::UTF8strlen},   {"UTF8strncpy", shell::UTF8strncpy},
      {"UTF8toGBK", shell::UTF8toGBK},
  };
  for (const luaL_Reg& global : kGlobals) lua_register(L, global.name, global.func);
}
