// The reader of the game's "config.json", which fixes the screen orientation. Only one value
// is read: "init_cfg" → "isLandscape" (a boolean); anything missing, of another type, or a
// file that is absent, empty or broken leaves the screen in landscape.
#pragma once

#include <string>

#include <rapidjson/document.h>

class SimpleConfigParser {
 public:
  // The one parser, made on first use, which reads "config.json" at once.
  static SimpleConfigParser* getInstance();

  // Reads the file at `path`; an empty path means "config.json" found through the search paths.
  void readConfig(const std::string& path = "");
  // Reads configuration text (what readConfig does once it has the file); `path` names it in
  // messages.
  void parseConfig(const std::string& text, const std::string& path);

  // Spelled so: whether the screen is in landscape.
  bool isLanscape() const { return _isLandscape; }

 private:
  SimpleConfigParser() = default;

  bool _isLandscape = true;       // landscape unless the file says otherwise
  rapidjson::Document _document;  // the last text read
};
