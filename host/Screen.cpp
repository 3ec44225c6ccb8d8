/*
 * Holds the one screen description, built with its defaults on first use.
 */
#include "host/Screen.h"

namespace host {

Screen& mainScreen() {
  static Screen screen;
  return screen;
}

}  // namespace host
