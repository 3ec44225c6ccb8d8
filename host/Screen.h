// The device's main screen as the platform describes it: bounds in points, the scale from
// points to pixels, and the user-interface idiom (phone, pad). The shell sets the bounds from
// the surface it opens; tests set any screen they need.
#pragma once

#include <string>

namespace host {

enum class Idiom { Phone = 0, Pad = 1, TV = 2 };

struct Screen {
  float width = 960;  // bounds in points
  float height = 640;
  float scale = 1;             // pixels per point
  Idiom idiom = Idiom::Phone;  // what the device says it is
  int systemVersionMajor = 8;  // the platform version the device reports
  bool window = false;         // shown in an X11 window; headless otherwise
  std::string windowTitle = "gx";
};

// The main screen; mutable so the shell and tests can describe the device. Main thread only.
Screen& mainScreen();

}  // namespace host
