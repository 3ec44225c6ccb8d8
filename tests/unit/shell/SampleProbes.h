// Where the sample game's title draws what it must, for the tests that run the game in
// process and through gx-app alike: a frame of the game's design size (480 x 320), probed in
// GL coordinates (origin bottom-left). The colours are those of src/hello/palette.lua and of
// the resources make_assets.py draws.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "support/SceneHarness.h"

namespace sampletest {

using gxtest::Pixel;

constexpr int kWidth = 480;  // the game's design size, one pixel a point
constexpr int kHeight = 320;

struct Box {
  int x0, y0, x1, y1;  // [x0, x1) x [y0, y1)
};

// The colour at (x, y) of some frame.
using PixelSource = std::function<Pixel(int x, int y)>;
using PixelTest = std::function<bool(const Pixel&)>;

inline int countIn(const PixelSource& frame, const Box& box, const PixelTest& test) {
  int count = 0;
  for (int y = box.y0; y < box.y1; ++y) {
    for (int x = box.x0; x < box.x1; ++x) count += test(frame(x, y)) ? 1 : 0;
  }
  return count;
}

const Pixel kSky{41, 89, 161, 255};
const Pixel kMeadow{92, 168, 72, 255};

inline bool white(const Pixel& p) {
  return p.r > 235 && p.g > 235 && p.b > 235;
}
inline bool gold(const Pixel& p) {
  return p.r > 200 && p.g > 110 && p.g < 250 && p.b < 130;
}
inline bool menuText(const Pixel& p) {
  return p.r > 240 && p.g > 210 && p.b > 110 && p.b < 180;
}

// src/hello/title.lua's layout.
const Box kHeading{90, 232, 390, 282};
const Box kTagline{120, 192, 360, 222};
const Box kPlayItem{200, 134, 280, 168};
const Box kCreditsItem{170, 90, 310, 122};

// The title scene: sky, meadow, the TrueType heading, the bitmap-font line and both menu items.
inline void expectTitle(const PixelSource& frame) {
  EXPECT_TRUE(gxtest::pixelNear("sky", frame(4, 300), kSky, 3));
  EXPECT_TRUE(gxtest::pixelNear("sky", frame(470, 180), kSky, 3));
  EXPECT_TRUE(gxtest::pixelNear("meadow", frame(4, 4), kMeadow, 3));
  EXPECT_GT(countIn(frame, kHeading, white), 400) << "the TrueType heading";
  EXPECT_GT(countIn(frame, kTagline, gold), 300) << "the bitmap-font line";
  EXPECT_GT(countIn(frame, kPlayItem, menuText), 80) << "the menu's Play";
  EXPECT_GT(countIn(frame, kCreditsItem, menuText), 120) << "the menu's Credits";
}

}  // namespace sampletest
