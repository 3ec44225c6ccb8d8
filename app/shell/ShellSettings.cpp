/*
 * Reads the shell's settings from JSON, checking each value's form before it replaces a default.
 * readFromGameFolder checks and loads the file and passes its text to parse, which starts from a
 * default ShellSettings, takes the texture key on its own and the string settings through one
 * table. A bad value costs only that setting, while broken JSON costs them all. The result becomes
 * process-wide only when a caller hands it to setShared.
 */
#include "shell/ShellSettings.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include "base/Console.h"

namespace gx {
namespace {

constexpr const char* kFileName = "settings.json";
// 65536 bytes; a file of exactly this size is still read.
constexpr uintmax_t kMaxFileSize = 64 * 1024;

// The cast to unsigned char is needed because isdigit is undefined for negative values, which a
// plain char above 127 can have. Letters of the other case are refused.
bool isHex(char c, bool upper) {
  return std::isdigit(static_cast<unsigned char>(c)) ||
         (upper ? (c >= 'A' && c <= 'F') : (c >= 'a' && c <= 'f'));
}

// Returns a checker for one length and case, so the table can state each form in place: hexOf(32,
// false) accepts exactly 32 characters from 0-9 and a-f.
std::function<bool(const std::string&)> hexOf(size_t length, bool upper) {
  return [length, upper](const std::string& text) {
    if (text.size() != length) return false;
    for (char c : text) {
      if (!isHex(c, upper)) return false;
    }
    return true;
  };
}

// Upper-case hexadecimal in groups of 8-4-4-4-12 joined by "-".
bool isGroupedKey(const std::string& text) {
  if (text.size() != 36) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    // The dash positions follow from the groups: 8, then 8+1+4 = 13, 18 and 23, with 12 digits
    // left to reach 36.
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? text[i] != '-' : !isHex(text[i], true)) return false;
  }
  return true;
}

bool isLoginServer(const std::string& text) {
  const size_t scheme = text.find("://");
  if (scheme == std::string::npos || scheme == 0) return false;
  const size_t path = text.find('/', scheme + 3);
  return path != std::string::npos && path > scheme + 3 &&
         text.compare(path, std::string::npos, "/Login/authLogin.jsp") == 0;
}

// ASCII letters, digits and "_" in the default C locale, not starting with a digit.
bool isClassName(const std::string& text) {
  if (text.empty() || std::isdigit(static_cast<unsigned char>(text[0]))) return false;
  for (char c : text) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  }
  return true;
}

bool isIPv4OrEmpty(const std::string& text) {
  if (text.empty()) return true;
  int parts = 0;
  size_t start = 0;
  // The bound includes the end of the text so that a trailing dot is seen: "1.2.3." yields an
  // empty last part and fails. After a proper last part, `start` is one past the end and the loop
  // stops.
  while (start <= text.size()) {
    size_t end = text.find('.', start);
    if (end == std::string::npos) end = text.size();
    const std::string part = text.substr(start, end - start);
    if (part.empty() || part.size() > 3) return false;
    for (char c : part) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    // stoi cannot throw here, as the part is known to be one to three digits.
    if (std::stoi(part) > 255) return false;
    ++parts;
    start = end + 1;
  }
  return parts == 4;
}

// One string setting: where it sits in the document and the form it must have.
struct StringSetting {
  const char* group;  // member of the root holding it; null for the root itself
  const char* key;
  // A pointer to member, so that one loop in parse can fill any of the string fields.
  std::string ShellSettings::*field;
  std::function<bool(const std::string&)> valid;
};

// To add a string setting, add its field to ShellSettings and one row here; parse needs no change.
const std::vector<StringSetting>& stringSettings() {
  static const std::vector<StringSetting> table = {
      {nullptr, "scriptKey", &ShellSettings::scriptKey, [](const std::string& t) { return t.size() == 6; }},
      {nullptr, "scriptSign", &ShellSettings::scriptSign, [](const std::string& t) { return t.size() == 4; }},
      {"agentSDK", "appKey", &ShellSettings::agentAppKey, isGroupedKey},
      {"agentSDK", "appSecret", &ShellSettings::agentAppSecret, hexOf(32, false)},
      {"agentSDK", "privateKey", &ShellSettings::agentPrivateKey, hexOf(32, true)},
      {"agentSDK", "loginServer", &ShellSettings::agentLoginServer, isLoginServer},
      {"analytics", "appId", &ShellSettings::analyticsAppId, hexOf(32, true)},
      {"chat", "appKey", &ShellSettings::chatAppKey, hexOf(24, false)},
      {nullptr, "channelWrapperClass", &ShellSettings::channelWrapperClass, isClassName},
      {"console", "bindAddress", &ShellSettings::consoleBindAddress, isIPv4OrEmpty},
  };
  return table;
}

std::string settingName(const char* group, const char* key) {
  return group ? std::string(group) + "." + key : std::string(key);
}

// Takes the setting's name and not its value, which keeps credentials out of the log.
void rejected(const std::string& source, const std::string& name) {
  log("%s: \"%s\" has the wrong form; the default is used", source.c_str(), name.c_str());
}

// All or nothing: the four parts are checked before the first is stored, so a bad third part
// cannot leave a key mixed from file and defaults. IsUint refuses negative numbers, fractions and
// anything above 4294967295.
void readTextureKey(const rapidjson::Value& root, ShellSettings& settings, const std::string& source) {
  auto member = root.FindMember("textureKey");
  if (member == root.MemberEnd()) return;
  const rapidjson::Value& parts = member->value;
  bool valid = parts.IsArray() && parts.Size() == 4;
  for (rapidjson::SizeType i = 0; valid && i < 4; ++i) valid = parts[i].IsUint();
  if (!valid) {
    rejected(source, "textureKey");
    return;
  }
  for (rapidjson::SizeType i = 0; i < 4; ++i) settings.textureKey[i] = parts[i].GetUint();
}

// A function-local static is made on first use, so it is ready even for code that runs before
// main.
ShellSettings& sharedSettings() {
  static ShellSettings settings;
  return settings;
}

}  // namespace

ShellSettings ShellSettings::parse(const std::string& json, const std::string& source) {
  ShellSettings settings;
  rapidjson::Document document;
  document.Parse(json.c_str(), json.size());
  if (document.HasParseError()) {
    log("%s: %s at offset %zu; the defaults are used", source.c_str(),
        rapidjson::GetParseError_En(document.GetParseError()), document.GetErrorOffset());
    return settings;
  }
  if (!document.IsObject()) {
    log("%s: the root is not an object; the defaults are used", source.c_str());
    return settings;
  }
  readTextureKey(document, settings, source);
  std::set<std::string> badGroups;  // each reported once
  for (const StringSetting& setting : stringSettings()) {
    const rapidjson::Value* holder = &document;
    if (setting.group) {
      auto group = document.FindMember(setting.group);
      if (group == document.MemberEnd()) continue;
      if (!group->value.IsObject()) {
        // insert reports whether the name is new; without that, a malformed "agentSDK" would be
        // logged four times, once for each of its rows.
        if (badGroups.insert(setting.group).second) rejected(source, setting.group);
        continue;
      }
      holder = &group->value;
    }
    auto member = holder->FindMember(setting.key);
    // An absent setting keeps its default silently; only one that is present and wrong is logged.
    if (member == holder->MemberEnd()) continue;
    std::string value;
    // The explicit length keeps any zero bytes inside the string, so the size checks count the
    // real bytes.
    if (member->value.IsString()) value.assign(member->value.GetString(), member->value.GetStringLength());
    if (!member->value.IsString() || !setting.valid(value)) {
      rejected(source, settingName(setting.group, setting.key));
      continue;
    }
    settings.*setting.field = value;
  }
  return settings;
}

ShellSettings ShellSettings::readFromGameFolder(const std::string& gameDir) {
  const std::filesystem::path path = std::filesystem::path(gameDir) / kFileName;
  std::error_code error;
  // The error_code form does not throw. A game without the file is a normal case and gets the
  // defaults with no message.
  if (!std::filesystem::is_regular_file(path, error)) return ShellSettings();
  const uintmax_t size = std::filesystem::file_size(path, error);
  if (error || size > kMaxFileSize) {
    log("%s: larger than %ju bytes; the defaults are used", kFileName, kMaxFileSize);
    return ShellSettings();
  }
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return parse(text, kFileName);
}

const ShellSettings& ShellSettings::shared() {
  return sharedSettings();
}

void ShellSettings::setShared(const ShellSettings& settings) {
  // Assigns into the same object, so references obtained earlier from shared() see the new values.
  // There is no lock, so this belongs before other threads read the settings.
  sharedSettings() = settings;
}

}  // namespace gx
