// The shell's own settings: the credentials of the closed services, the script key and sign,
// the texture-container key, the channel's URL-handler class and the console's bind address.
// They come from "settings.json" in the game folder; a missing file, a missing key or a value
// of the wrong form gives that setting's built-in default. Values are never logged: a rejected
// setting is reported by its key alone.
//
// settings.json (every member optional):
//   { "textureKey": [u32, u32, u32, u32],
//     "scriptKey": "6 bytes", "scriptSign": "4 bytes",   (both, to decrypt encrypted scripts)
//     "agentSDK": { "appKey": "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX", "appSecret": "32 lower hex",
//                   "privateKey": "32 upper hex", "loginServer": "http://host/Login/authLogin.jsp" },
//     "analytics": { "appId": "32 upper hex" },
//     "chat": { "appKey": "24 lower hex" },
//     "channelWrapperClass": "ClassName",
//     "console": { "bindAddress": "127.0.0.1" } }
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace gx {

struct ShellSettings {
  std::array<uint32_t, 4> textureKey{};  // the texture-container key, four parts
  // Scripts are decrypted only when both are set: a game ships its own key, none is built in.
  std::string scriptKey;   // 6 bytes when set
  std::string scriptSign;  // 4 bytes when set: the mark of an encrypted script
  std::string agentAppKey = "00000000-0000-0000-0000-000000000000";
  std::string agentAppSecret = std::string(32, '0');
  std::string agentPrivateKey = std::string(32, '0');
  std::string agentLoginServer = "http://127.0.0.1/Login/authLogin.jsp";
  std::string analyticsAppId = std::string(32, '0');
  std::string chatAppKey = std::string(24, '0');
  std::string channelWrapperClass = "ChannelWrapper";
  std::string consoleBindAddress = "127.0.0.1";  // empty: every interface

  // The settings of the game folder's "settings.json"; the defaults where it says nothing
  // usable. A file that cannot be parsed is reported and ignored whole.
  static ShellSettings readFromGameFolder(const std::string& gameDir);
  // The same from JSON text; `source` names it in messages.
  static ShellSettings parse(const std::string& json, const std::string& source);

  // The process-wide settings the shell read at start (defaults until `setShared`).
  static const ShellSettings& shared();
  static void setShared(const ShellSettings& settings);
};

}  // namespace gx
