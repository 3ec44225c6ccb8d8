// The launcher's command line: gx-app [GAME_DIR] [--window] [--frames N] [--screenshot FILE] [--size WxH]
// (or --help).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace gx {

struct LaunchOptions {
  std::string gameDir = ".";   // the game's root folder, standing for the application bundle
  bool window = false;         // show an X11 window instead of running headless
  int frames = -1;             // frames to run; -1 runs until the window closes (headless: 90)
  std::string screenshotPath;  // PNG written after the last frame, when set
  int width = 960;             // surface size in pixels
  int height = 640;
  bool help = false;  // print the help text and stop

  // Parses the arguments after the program name. Returns nothing and fills `error` when
  // an argument is unknown or malformed.
  static std::optional<LaunchOptions> parse(const std::vector<std::string>& arguments, std::string& error);
  static const char* usage();
  // The usage line followed by what each option does.
  static const char* helpText();
};

}  // namespace gx
