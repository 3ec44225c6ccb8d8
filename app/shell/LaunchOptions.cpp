/*
 * Turns the argument list into a LaunchOptions value in one pass from left to right. Options that
 * take a value consume the next argument as well, and their text is checked by parsePositiveInt or
 * parseSize. The first bad argument ends the pass with a message in `error` and no options, so a
 * caller never sees a half-filled result.
 */
#include "shell/LaunchOptions.h"

#include <cstdio>
#include <cstdlib>

namespace gx {
namespace {

// strtol leaves `end` at the first character it did not use, so "12a" stops at "a" and is refused.
// Empty text needs its own test, because there `end` already points at the terminator. A number
// too large for long comes back as the largest long, which the upper limit refuses. `out` is
// written only on success.
bool parsePositiveInt(const std::string& text, int& out) {
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || value <= 0 || value > 1'000'000'000) return false;
  out = static_cast<int>(value);
  return true;
}

// Splits at the first "x": "960x640" gives 960 and 640, while "960x640x2" leaves "640x2" for the
// height and fails. `width` may already be changed when the height is refused, so callers must
// drop both on failure.
bool parseSize(const std::string& text, int& width, int& height) {
  size_t x = text.find('x');
  if (x == std::string::npos) return false;
  return parsePositiveInt(text.substr(0, x), width) && parsePositiveInt(text.substr(x + 1), height) &&
         width <= 16384 && height <= 16384;
}

}  // namespace

const char* LaunchOptions::usage() {
  return "usage: gx-app [GAME_DIR] [--window] [--frames N] [--screenshot FILE] [--size WxH]";
}

// The first line repeats usage(), and the defaults named here (90 frames, 960x640) repeat those in
// parse() and the struct; change them together.
const char* LaunchOptions::helpText() {
  return "usage: gx-app [GAME_DIR] [--window] [--frames N] [--screenshot FILE] [--size WxH]\n"
         "\n"
         "Runs the game in GAME_DIR (the current folder by default), starting with its src/main.lua.\n"
         "\n"
         "  --window           show the game in an X11 window (headless otherwise)\n"
         "  --frames N         stop after N frames (90 when headless; in a window, when it closes)\n"
         "  --screenshot FILE  write the last frame to FILE as a PNG\n"
         "  --size WxH         the surface size in pixels (960x640)\n"
         "  --help             print this text\n";
}

std::optional<LaunchOptions> LaunchOptions::parse(const std::vector<std::string>& arguments,
                                                  std::string& error) {
  LaunchOptions options;
  bool haveGameDir = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Advances the loop's own `i`, so the value is not read again as an argument: in "--frames -5"
    // the "-5" goes to parsePositiveInt and not to the unknown-option branch.
    auto value = [&](const char* name) -> const std::string* {
      if (i + 1 >= arguments.size()) {
        error = std::string(name) + " needs a value";
        return nullptr;
      }
      return &arguments[++i];
    };
    if (argument == "--help" || argument == "-h") {
      // Parsing goes on after this, so a bad argument further along still gives an error.
      options.help = true;
    } else if (argument == "--window") {
      options.window = true;
    } else if (argument == "--frames") {
      const std::string* text = value("--frames");
      if (!text) return std::nullopt;
      if (!parsePositiveInt(*text, options.frames)) {
        error = "--frames wants a positive number, not \"" + *text + "\"";
        return std::nullopt;
      }
    } else if (argument == "--screenshot") {
      const std::string* text = value("--screenshot");
      if (!text) return std::nullopt;
      options.screenshotPath = *text;
    } else if (argument == "--size") {
      const std::string* text = value("--size");
      if (!text) return std::nullopt;
      if (!parseSize(*text, options.width, options.height)) {
        error = "--size wants WIDTHxHEIGHT, not \"" + *text + "\"";
        return std::nullopt;
      }
    } else if (!argument.empty() && argument[0] == '-') {
      error = "unknown option " + argument;
      return std::nullopt;
    } else if (!haveGameDir) {
      options.gameDir = argument;
      haveGameDir = true;
    } else {
      error = "more than one game folder given";
      return std::nullopt;
    }
  }
  // Decided after the loop because --window may follow other arguments. A given --frames is at
  // least 1, so a negative count means it was not given.
  if (options.frames < 0 && !options.window) options.frames = 90;
  return options;
}

}  // namespace gx
