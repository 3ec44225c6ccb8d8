/*
 * Loads a JSON file and takes one boolean from it, going from getInstance to readConfig to
 * parseConfig. Each step that finds nothing usable returns early and leaves _isLandscape as it
 * was.
 */
#include "shell/SimpleConfigParser.h"

#include <rapidjson/error/en.h>

#include "base/Console.h"
#include "platform/FileUtils.h"

SimpleConfigParser* SimpleConfigParser::getInstance() {
  // Created once and never deleted, so the pointer stays valid until the process ends.
  static SimpleConfigParser* instance = [] {
    auto* parser = new SimpleConfigParser();
    parser->readConfig();
    return parser;
  }();
  return instance;
}

void SimpleConfigParser::readConfig(const std::string& path) {
  const std::string fullPath =
      path.empty() ? gx::FileUtils::getInstance()->fullPathForFilename("config.json") : path;
  if (fullPath.empty()) return;
  parseConfig(gx::FileUtils::getInstance()->getStringFromFile(fullPath), fullPath);
}

void SimpleConfigParser::parseConfig(const std::string& text, const std::string& path) {
  if (text.empty()) return;
  _document.Parse(text.c_str(), text.size());
  if (_document.HasParseError()) {
    gx::log("read json file %s failed because of %s", path.c_str(),
            rapidjson::GetParseError_En(_document.GetParseError()));
    return;
  }
  if (!_document.IsObject()) return;
  auto config = _document.FindMember("init_cfg");
  if (config == _document.MemberEnd() || !config->value.IsObject()) return;
  auto landscape = config->value.FindMember("isLandscape");
  if (landscape == config->value.MemberEnd() || !landscape->value.IsBool()) return;
  // Reached only with a real boolean. On a repeated read, unusable text therefore keeps the value
  // read before and does not go back to landscape.
  _isLandscape = landscape->value.GetBool();
}
