// The picture of a game's window as the X server shows it, with the windows placed inside it:
// a web page over the game is a native child window, which the GL frame does not hold.
#pragma once

#include <cstdint>
#include <vector>

namespace gx {

// One channel of an X pixel of a true-colour visual, by the channel's mask, as 8 bits.
uint8_t channelOfXPixel(unsigned long pixel, unsigned long mask);

// RGBA rows top-down of the window's `width` x `height` pixels as shown, or empty when no
// child window is shown in it (the GL frame is the whole picture then) or when the window is
// not wholly on the screen, where X cannot read it.
std::vector<uint8_t> readWindowWithChildren(unsigned long window, int width, int height);

}  // namespace gx
