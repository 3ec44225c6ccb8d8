/*
 * Runs the launch argument parser over two tables, one of lists that must be accepted and one of
 * lists that must be refused. An accepted list gives an options value, compared field by field
 * with its row; a refused one gives no value and leaves its reason in the error string.
 */
#include <gtest/gtest.h>

#include "shell/LaunchOptions.h"

namespace {

struct GoodCase {
  std::vector<std::string> arguments;
  std::string gameDir;
  bool window;
  int frames;
  std::string screenshot;
  int width, height;
};

struct BadCase {
  std::vector<std::string> arguments;
  std::string errorPart;
};

}  // namespace

TEST(LaunchOptions, ParsesWhatTheLauncherAccepts) {
  // The first row pins the defaults. With --window alone the frame count becomes -1 instead of 90,
  // but an explicit --frames 3 holds even beside --window.
  const GoodCase cases[] = {
      {{}, ".", false, 90, "", 960, 640},
      {{"samples/hello"}, "samples/hello", false, 90, "", 960, 640},
      {{"game", "--window"}, "game", true, -1, "", 960, 640},
      {{"--frames", "5", "game", "--screenshot", "out.png"}, "game", false, 5, "out.png", 960, 640},
      {{"game", "--size", "320x200", "--window", "--frames", "3"}, "game", true, 3, "", 320, 200},
  };
  for (const GoodCase& c : cases) {
    std::string error;
    auto options = gx::LaunchOptions::parse(c.arguments, error);
    ASSERT_TRUE(options.has_value()) << error;
    EXPECT_EQ(options->gameDir, c.gameDir);
    EXPECT_EQ(options->window, c.window);
    EXPECT_EQ(options->frames, c.frames);
    EXPECT_EQ(options->screenshotPath, c.screenshot);
    EXPECT_EQ(options->width, c.width);
    EXPECT_EQ(options->height, c.height);
  }
}

TEST(LaunchOptions, RefusesMalformedArguments) {
  const BadCase cases[] = {
      {{"--frames"}, "needs a value"},      {{"--frames", "0"}, "positive"},
      {{"--frames", "12abc"}, "positive"},  {{"--size", "100"}, "WIDTHxHEIGHT"},
      {{"--size", "0x10"}, "WIDTHxHEIGHT"}, {{"--size", "99999x10"}, "WIDTHxHEIGHT"},
      {{"--fullscreen"}, "unknown option"}, {{"a", "b"}, "more than one"},
  };
  for (const BadCase& c : cases) {
    std::string error;
    // The failure message reads arguments[0], so a row here needs at least one argument.
    EXPECT_FALSE(gx::LaunchOptions::parse(c.arguments, error).has_value()) << c.arguments[0];
    EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
  }
}
