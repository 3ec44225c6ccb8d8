// gx-app end to end, as a person runs it: the sample game and the loading test games run
// headless through the real script host; the screenshot is probed, the exit status and the
// log are read.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "SampleProbes.h"
#include "platform/Image.h"
#include "support/TestData.h"
#include "support/WsPeer.h"

namespace {

struct AppRun {
  int status = -1;     // the exit status
  std::string output;  // standard output and error together
};

std::string quoted(const std::string& text) {
  std::string result = "'";
  for (char c : text) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return result + "'";
}

// Runs gx-app with `arguments`; with `prefixApp` false, `arguments` is the whole command (a
// bounded run through timeout(1), whose expiry is status 124).
AppRun runApp(const std::string& arguments, bool prefixApp = true) {
  AppRun run;
  const std::string command = (prefixApp ? quoted(GX_APP_PATH) + " " : std::string()) + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  std::array<char, 4096> buffer;
  size_t count = 0;
  while ((count = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    run.output.append(buffer.data(), count);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Runs a game headless for a few frames, writing the last one to `screenshot`.
AppRun runGame(const std::string& gameDir, const std::string& screenshot) {
  return runApp(quoted(gameDir) + " --frames 3 --size 160x100 --screenshot " + quoted(screenshot));
}

struct Rgb {
  int r, g, b;
};

// The colour at (x, y) from the top-left of a screenshot.
Rgb pixelAt(const gx::Image& image, int x, int y) {
  const int bytesPerPixel = image.getBitPerPixel() / 8;
  const unsigned char* pixel = image.getData() + (y * image.getWidth() + x) * bytesPerPixel;
  return {pixel[0], pixel[1], pixel[2]};
}

void expectColour(const gx::Image& image, int x, int y, Rgb expected) {
  const Rgb actual = pixelAt(image, x, y);
  EXPECT_NEAR(actual.r, expected.r, 2) << x << "," << y;
  EXPECT_NEAR(actual.g, expected.g, 2) << x << "," << y;
  EXPECT_NEAR(actual.b, expected.b, 2) << x << "," << y;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A screenshot as the sample tests probe frames: in the game's design points, GL coordinates
// (origin bottom-left), each point read at the centre of the pixels it covers.
sampletest::PixelSource designPixels(const gx::Image& image) {
  const int scale = image.getWidth() / sampletest::kWidth;
  return [&image, scale](int x, int y) {
    const Rgb rgb = pixelAt(image, x * scale + scale / 2, image.getHeight() - 1 - (y * scale + scale / 2));
    return gxtest::Pixel{static_cast<uint8_t>(rgb.r), static_cast<uint8_t>(rgb.g),
                         static_cast<uint8_t>(rgb.b), 255};
  };
}

// What `make run` runs and shows (gx-app's own size, 960 x 640, and 90 frames): the sample
// game's title, scaled to fit, with its labels and menu.
TEST(GxApp, MakeRunShowsTheSampleGamesTitleWithItsLabelsAndMenu) {
  const std::string screenshot = gxtest::scratchDir("gx_app_hello") + "/hello.png";
  const AppRun run = runApp(quoted(std::string(GX_SOURCE_DIR) + "/samples/hello") +
                            " --frames 90 --screenshot " + quoted(screenshot));
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_FALSE(contains(run.output, "LUA ERROR")) << run.output;
  gx::Image image;
  ASSERT_TRUE(image.initWithImageFile(screenshot));
  ASSERT_EQ(image.getWidth(), 2 * sampletest::kWidth);
  ASSERT_EQ(image.getHeight(), 2 * sampletest::kHeight);
  sampletest::expectTitle(designPixels(image));
}

TEST(GxApp, TheBunniesSampleRunsInTheShell) {
  const std::string screenshot = gxtest::scratchDir("gx_app_bunnies") + "/bunnies.png";
  const AppRun run = runGame(std::string(GX_SOURCE_DIR) + "/samples/bunnies", screenshot);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_FALSE(contains(run.output, "LUA ERROR")) << run.output;
  gx::Image image;
  ASSERT_TRUE(image.initWithImageFile(screenshot));
  // The field's dark blue shows between the bunnies, and bunnies cover much of it.
  const Rgb field{28, 31, 46};
  int fieldPixels = 0;
  for (int y = 0; y < image.getHeight(); ++y) {
    for (int x = 0; x < image.getWidth(); ++x) {
      const Rgb p = pixelAt(image, x, y);
      fieldPixels +=
          std::abs(p.r - field.r) <= 4 && std::abs(p.g - field.g) <= 4 && std::abs(p.b - field.b) <= 4;
    }
  }
  EXPECT_GT(fieldPixels, 0);
  EXPECT_LT(fieldPixels, image.getWidth() * image.getHeight() / 2);
}

TEST(GxApp, AnEncryptedGameRequiresItsModulesAndTheBundledLibraries) {
  const std::string screenshot = gxtest::scratchDir("gx_app_encrypted") + "/encrypted.png";
  const AppRun run = runGame(gxtest::dataPath("loading/encrypted_game"), screenshot);
  ASSERT_EQ(run.status, 0) << run.output;
  for (const char* check : {"bytecode name preferred", "socket.url", "cjson", "wrong key"}) {
    EXPECT_TRUE(contains(run.output, std::string("check ") + check + ": ok")) << run.output;
  }
  gx::Image image;
  ASSERT_TRUE(image.initWithImageFile(screenshot));
  expectColour(image, 80, 50, {0, 200, 0});
  // The key never reaches the log.
  EXPECT_FALSE(contains(run.output, "tstkey")) << run.output;
}

TEST(GxApp, AWrongKeyIsALoadErrorNamingTheFileAndTheRunGoesOn) {
  const std::string screenshot = gxtest::scratchDir("gx_app_wrong_key") + "/wrong.png";
  const std::string game = gxtest::dataPath("loading/wrong_key_game");
  const AppRun run = runGame(game, screenshot);
  EXPECT_EQ(run.status, 1) << "a headless run reports its failed start";
  EXPECT_TRUE(contains(run.output, game + "/src/main.lua: cannot decrypt the script")) << run.output;
  EXPECT_TRUE(contains(run.output, "screenshot written")) << run.output;
  EXPECT_FALSE(contains(run.output, "badkey")) << run.output;
}

TEST(GxApp, AScriptErrorAtStartIsLoggedWithItsTraceback) {
  const std::string screenshot = gxtest::scratchDir("gx_app_failing") + "/failing.png";
  const AppRun run = runGame(gxtest::dataPath("loading/failing_game"), screenshot);
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(contains(run.output, "the failing game's fault")) << run.output;
  EXPECT_TRUE(contains(run.output, "stack traceback:")) << run.output;
  EXPECT_TRUE(contains(run.output, "in function 'explode'") || contains(run.output, "'explode'"))
      << run.output;
}

TEST(GxApp, AFolderWithoutAnEntryScriptIsRefused) {
  const std::string folder = gxtest::scratchDir("gx_app_no_main");
  const AppRun run = runApp(quoted(folder));
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(contains(run.output, folder + "/src/main.lua")) << run.output;
}

// A game that leaves its socket open: the shell's end closes it and joins its network thread
// (before OpenSSL's clean-up), and nothing is left for the leak checker.
TEST(GxApp, AWebSocketLeftOpenIsClosedWhenTheShellEnds) {
  gxtest::WsPeer peer;
  ASSERT_TRUE(peer.running());
  const std::string game = gxtest::scratchDir("gx_app_web_socket");
  std::filesystem::create_directories(game + "/src");
  std::ofstream(game + "/src/main.lua") << "keep = cc.WebSocket:create('" << peer.url("/echo") << "')\n"
                                        << "keep:registerScriptHandler(function() keep:sendString('kept') end, 0)\n"
                                        << "keep:registerScriptHandler(function(m) release_print('socket got ' .. m) end, 1)\n";
  const AppRun run = runApp(quoted(game) + " --frames 90 --size 160x100");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(contains(run.output, "socket got kept")) << run.output;
  EXPECT_FALSE(contains(run.output, "Sanitizer")) << run.output;
  const std::vector<std::string> ends = peer.lines("END");
  EXPECT_EQ(ends, std::vector<std::string>{"END /echo"});
}

// A game that ends the director ends the run after that frame, with status 0, however many
// frames were asked for; from the entry script and from a callback after frames ran.
TEST(GxApp, AGameThatEndsTheDirectorEndsTheRun) {
  const struct {
    const char* game;
    const char* said;
  } cases[] = {
      {"shell/ends_in_main", "ending from main.lua"},
      {"shell/ends_in_callback", "ending after 10 frames"},
  };
  for (const auto& c : cases) {
    const AppRun run = runApp("timeout 60 " + quoted(GX_APP_PATH) + " " + quoted(gxtest::dataPath(c.game)) +
                              " --frames 100000 --size 160x100", false);
    EXPECT_EQ(run.status, 0) << c.game << "\n" << run.output;
    EXPECT_TRUE(contains(run.output, c.said)) << run.output;
    EXPECT_TRUE(contains(run.output, "gx-app: the game ended the director; the application ends")) << run.output;
    EXPECT_FALSE(contains(run.output, "LUA ERROR")) << run.output;
  }
}

// --frames N draws N frames and no more, though the first layout's frame and the display link's
// can come in one turn of the run loop. A function scheduled for every frame runs from the
// second frame on (the first starts its timer), so N frames run it N - 1 times.
TEST(GxApp, TheRunDrawsAsManyFramesAsAskedFor) {
  const std::string game = gxtest::scratchDir("gx_app_frame_count");
  std::filesystem::create_directories(game + "/src");
  std::ofstream(game + "/src/main.lua") << "local director = cc.Director:getInstance()\n"
                                        << "director:runWithScene(cc.Scene:create())\n"
                                        << "director:getScheduler():scheduleScriptFunc(function()\n"
                                        << "  release_print('a frame ran')\n"
                                        << "end, 0, false)\n";
  for (int frames : {1, 2, 5}) {
    const AppRun run = runApp(quoted(game) + " --frames " + std::to_string(frames) + " --size 160x100");
    EXPECT_EQ(run.status, 0) << run.output;
    int ran = 0;
    for (size_t at = run.output.find("a frame ran"); at != std::string::npos; at = run.output.find("a frame ran", at + 1))
      ++ran;
    EXPECT_EQ(ran, frames - 1) << frames << " frames\n" << run.output;
  }
}

TEST(GxApp, HelpPrintsTheUsage) {
  const AppRun run = runApp("--help");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output.rfind("usage: gx-app [GAME_DIR]", 0), 0u) << run.output;
  EXPECT_TRUE(contains(run.output, "--screenshot FILE")) << run.output;
}

}  // namespace
