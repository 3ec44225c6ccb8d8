// gx-app end to end, as a person runs it: the sample game and the loading test games run
// headless through the real script host; the screenshot is probed, the exit status and the
// log are read.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "host/WebViewSandbox.h"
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

// A game that leaves its socket open: the shell's end closes it, telling the peer (1000), and
// joins its network thread (before OpenSSL's clean-up), and nothing is left for the leak
// checker. The game ends itself once the echo came, however many frames that took.
TEST(GxApp, AWebSocketLeftOpenIsClosedWhenTheShellEnds) {
  gxtest::WsPeer peer;
  ASSERT_TRUE(peer.running());
  const std::string game = gxtest::scratchDir("gx_app_web_socket");
  std::filesystem::create_directories(game + "/src");
  std::ofstream(game + "/src/main.lua")
      << "keep = cc.WebSocket:create('" << peer.url("/echo") << "')\n"
      << "keep:registerScriptHandler(function() keep:sendString('kept') end, 0)\n"
      << "keep:registerScriptHandler(function(m)\n"
      << "  release_print('socket got ' .. m)\n"
      << "  cc.Director:getInstance():endToLua()\n"
      << "end, 1)\n";
  const AppRun run = runApp("timeout 60 " + quoted(GX_APP_PATH) + " " + quoted(game) +
                                " --frames 100000 --size 160x100",
                            false);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(contains(run.output, "socket got kept")) << run.output;
  EXPECT_FALSE(contains(run.output, "Sanitizer")) << run.output;
  // The peer logs the end of the connection on a thread of its own, after it read our close.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (peer.lines("END").empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(peer.lines("CLOSE"), std::vector<std::string>{"CLOSE code=1000"});
  EXPECT_EQ(peer.lines("END"), std::vector<std::string>{"END /echo"});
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

// What a game leaves running an action when it ends the director goes with the end, and the
// leak checker built into the test build's gx-app finds nothing at exit. A node that runs an
// action and never got cleanup and its action manager hold each other, and through the node
// the scheduler and the event dispatcher; each game leaves one such node (or a switch whose
// face waits to glide) in a way of its own, in its first frame, and ends two frames later.
TEST(GxApp, WhatAGameLeavesRunningAnActionGoesWithTheDirectorsEnd) {
  const std::string extensions = gxtest::dataPath("ui/extensions");
  const std::string newSwitch =
      "local function part(name) return cc.Sprite:create('" + extensions + "/switch_' .. name .. '.png') end\n"
      "local function newSwitch()\n"
      "  return cc.ControlSwitch:create(part('mask'), part('on'), part('off'), part('thumb'))\n"
      "end\n";
  const struct {
    const char* name;
    std::string firstFrame;  // Lua run in the first frame, with `director` and the running `scene`
  } cases[] = {
      {"one_line", "cc.Node:create():runAction(cc.DelayTime:create(100))\n"},
      {"removed_without_cleanup",
       "local node = cc.Node:create()\n"
       "scene:addChild(node)\n"
       "node:runAction(cc.RotateBy:create(100, 90))\n"
       "node:removeFromParent(false)\n"},
      {"switch_never_shown", newSwitch + "newSwitch():setOn(false, true)\n"},
      {"switch_taken_apart",
       newSwitch + "local switch = newSwitch()\n"
                   "scene:addChild(switch)\n"
                   "switch:removeAllChildren()\n"
                   "switch:setOn(false, true)\n"},
      {"two_nodes_acting_on_each_other",
       "local one, other = cc.Node:create(), cc.Node:create()\n"
       "one:runAction(cc.TargetedAction:create(other, cc.DelayTime:create(100)))\n"
       "other:runAction(cc.TargetedAction:create(one, cc.DelayTime:create(100)))\n"},
      {"notification_node",
       "local node = cc.Node:create()\n"
       "director:setNotificationNode(node)\n"
       "node:runAction(cc.RepeatForever:create(cc.RotateBy:create(1, 90)))\n"},
      // A node keeps the manager it was made with, here one the director no longer holds.
      {"replaced_manager",
       "local early = cc.Node:create()\n"
       "director:setActionManager(cc.ActionManager:new())\n"
       "early:runAction(cc.DelayTime:create(100))\n"},
      {"script_made_manager",
       "local node = cc.Node:create()\n"
       "node:setActionManager(cc.ActionManager:new())\n"
       "node:runAction(cc.DelayTime:create(100))\n"},
      // The action starts while the director ends, as the scene leaves.
      {"exit_handler",
       "local node = cc.Node:create()\n"
       "node:registerScriptHandler(function(event)\n"
       "  if event == 'exit' then cc.Node:create():runAction(cc.DelayTime:create(100)) end\n"
       "end)\n"
       "scene:addChild(node)\n"},
  };
  for (const auto& c : cases) {
    const std::string game = gxtest::scratchDir(std::string("gx_app_end_") + c.name);
    std::filesystem::create_directories(game + "/src");
    std::ofstream(game + "/src/main.lua") << "local director = cc.Director:getInstance()\n"
                                          << "local scene = cc.Scene:create()\n"
                                          << "director:runWithScene(scene)\n"
                                          << "local frames = 0\n"
                                          << "director:getScheduler():scheduleScriptFunc(function()\n"
                                          << "  frames = frames + 1\n"
                                          << "  if frames == 1 then\n"
                                          << c.firstFrame << "  elseif frames == 3 then\n"
                                          << "    release_print('the game ends the director')\n"
                                          << "    director:endToLua()\n"
                                          << "  end\n"
                                          << "end, 0, false)\n";
    const AppRun run = runApp("timeout 120 " + quoted(GX_APP_PATH) + " " + quoted(game) +
                                  " --frames 100000 --size 160x100",
                              false);
    EXPECT_EQ(run.status, 0) << c.name << "\n" << run.output;
    EXPECT_TRUE(contains(run.output, "the game ends the director")) << c.name << "\n" << run.output;
    EXPECT_FALSE(contains(run.output, "LeakSanitizer")) << c.name << "\n" << run.output;
    EXPECT_FALSE(contains(run.output, "LUA ERROR")) << c.name << "\n" << run.output;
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

// gl.getError(), read by a game's scheduled function once a frame of gx-app's own loop
// (tests/data/shell/gl_errors/src/frame_errors.lua), reads nothing: no frame leaves an error
// behind for the game. The games: a frame of many kinds of drawing with an edit box being
// edited (tests/data/shell/gl_errors), and the two samples (the garden visited from its title
// to play and back). Headless and in a window, with the frame drawn into the surface's
// framebuffer object and into a pbuffer (GX_FRAME_PBUFFER, the way taken where the driver
// completes no framebuffer object). The window runs need an X server: ctest's
// render.gx_app_frame_errors_window runs them under a virtual one (setting GX_WINDOW_TESTS);
// elsewhere they are skipped.
struct FrameErrorsRun {
  const char* game;  // "drawing", "garden" (samples/hello) or "bunnies"
  bool window;
  bool pbuffer;
};

void PrintTo(const FrameErrorsRun& run, std::ostream* out) {
  *out << run.game << (run.window ? ", window" : ", headless") << (run.pbuffer ? ", pbuffer" : "");
}

class GxAppFrameErrors : public ::testing::TestWithParam<FrameErrorsRun> {};

// A copy of a sample game whose entry script loads the error reader, then the sample's own
// entry script, then `afterwards`.
std::string sampleWithFrameErrors(const std::string& sample, const std::string& afterwards) {
  const std::string game = gxtest::scratchDir("gx_app_frame_errors_" + sample);
  std::filesystem::remove_all(game);
  std::filesystem::copy(std::string(GX_SOURCE_DIR) + "/samples/" + sample, game,
                        std::filesystem::copy_options::recursive);
  std::filesystem::rename(game + "/src/main.lua", game + "/src/sample_main.lua");
  std::ofstream(game + "/src/main.lua") << "dofile([[" << gxtest::dataPath("shell/gl_errors/src/frame_errors.lua")
                                        << "]])\n"
                                        << "cc.FileUtils:getInstance():addSearchPath('src')\n"
                                        << "require 'sample_main'\n"
                                        << afterwards;
  return game;
}

// The garden's player goes to play once the title shows, and back once that fade ended.
const char* const kGardenTour =
    "local flow = require 'hello.flow'\n"
    "local frames = 0\n"
    "cc.Director:getInstance():getScheduler():scheduleScriptFunc(function()\n"
    "  frames = frames + 1\n"
    "  if frames == 5 then flow.show('play') elseif frames == 30 then flow.show('title') end\n"
    "end, 0, false)\n";

TEST_P(GxAppFrameErrors, NoFrameLeavesAGlErrorForTheGame) {
  const FrameErrorsRun& param = GetParam();
  if (param.window && std::getenv("GX_WINDOW_TESTS") == nullptr) GTEST_SKIP() << "needs a virtual X server";
  const std::string game = param.game == std::string("drawing") ? gxtest::dataPath("shell/gl_errors")
                           : param.game == std::string("garden") ? sampleWithFrameErrors("hello", kGardenTour)
                                                                  : sampleWithFrameErrors("bunnies", "");
  const int frames = param.game == std::string("garden") ? 50 : 10;
  const AppRun run = runApp(std::string("env GX_FRAME_PBUFFER=") + (param.pbuffer ? "1 " : "0 ") + quoted(GX_APP_PATH) +
                                " " + quoted(game) + (param.window ? " --window" : "") + " --frames " +
                                std::to_string(frames) + " --size 320x200",
                            false);
  ASSERT_EQ(run.status, 0) << run.output;
  // A function scheduled for every frame runs from the second frame on.
  int clean = 0;
  std::string dirty;
  const std::string read = "gl errors read ";
  for (size_t at = run.output.find(read); at != std::string::npos; at = run.output.find(read, at + 1)) {
    const std::string line = run.output.substr(at, run.output.find('\n', at) - at);
    if (line.size() >= 6 && line.compare(line.size() - 6, 6, ": none") == 0) {
      ++clean;
    } else {
      dirty += line + "\n";
    }
  }
  EXPECT_EQ(dirty, "");
  EXPECT_EQ(clean, frames - 1) << run.output;
  // The view's own report of an error pending at its set-up, and script errors.
  EXPECT_FALSE(contains(run.output, "OpenGL error")) << run.output;
  EXPECT_FALSE(contains(run.output, "LUA ERROR")) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Runs, GxAppFrameErrors,
                         ::testing::Values(FrameErrorsRun{"drawing", false, false}, FrameErrorsRun{"drawing", false, true},
                                           FrameErrorsRun{"drawing", true, false}, FrameErrorsRun{"drawing", true, true},
                                           FrameErrorsRun{"garden", false, false}, FrameErrorsRun{"garden", true, false},
                                           FrameErrorsRun{"bunnies", false, false}, FrameErrorsRun{"bunnies", true, false}),
                         [](const ::testing::TestParamInfo<FrameErrorsRun>& info) {
                           std::string name = info.param.game;
                           name[0] = static_cast<char>(name[0] - 'a' + 'A');
                           return name + (info.param.window ? "Window" : "Headless") +
                                  (info.param.pbuffer ? "IntoAPbuffer" : "");
                         });

TEST(GxApp, HelpPrintsTheUsage) {
  const AppRun run = runApp("--help");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output.rfind("usage: gx-app [GAME_DIR]", 0), 0u) << run.output;
  EXPECT_TRUE(contains(run.output, "--screenshot FILE")) << run.output;
}

// A game run by the shell's own frame loop that shows a web page over part of its screen, through
// the native class of a test build (gx-app-probes): the page is made (in a frame, or on the run
// loop between frames), drawn, driven by a script and destroyed, then made again and left on
// screen. The screenshot shows the game's own pixels around the page, a sprite whose texture
// the game loaded in the frame that first saw the view, and the page, in its driven colour, at
// its frame; the log has no GL failure. Headless and in a window, and with the browser's
// compositing off, which moves its GL start to the first page loaded. The pages need an X
// server for GTK, so these run under a virtual one (ctest's render.gx_app_web_view, which sets
// GX_WEBVIEW_TESTS) and are skipped elsewhere.
struct WebViewRun {
  bool window;
  const char* when;         // where the game makes the view: "frame" or "between"
  bool compositing = true;  // false: WEBKIT_DISABLE_COMPOSITING_MODE=1
};

void PrintTo(const WebViewRun& run, std::ostream* out) {
  *out << (run.window ? "window, " : "headless, ") << "made " << run.when
       << (run.compositing ? "" : ", compositing off");
}

class GxAppWebView : public ::testing::TestWithParam<WebViewRun> {};

// The game's layout (tests/data/shell/web_view) in the 320 x 200 screenshot, origin top-left.
struct ScreenRect {
  int left, top, right, bottom;  // right and bottom excluded
  bool holds(int x, int y, int inset) const {
    return x >= left + inset && x < right - inset && y >= top + inset && y < bottom - inset;
  }
};
constexpr ScreenRect kPage{100, 40, 220, 120};
constexpr ScreenRect kYellowSquare{10, 150, 50, 190};
constexpr ScreenRect kMagentaSprite{260, 158, 292, 190};

TEST_P(GxAppWebView, TheGameDrawsAroundThePageShownAtItsFrame) {
  if (std::getenv("GX_WEBVIEW_TESTS") == nullptr) GTEST_SKIP() << "needs a virtual X server";
  // Where the pages' sandbox cannot start (a chroot), the game refuses every view.
  std::string why;
  if (!host::webViewSandboxStarts(why)) GTEST_SKIP() << "no web view here: " << why;
  const WebViewRun& param = GetParam();
  const std::string name = std::string("gx_app_web_view_") + (param.window ? "window_" : "headless_") + param.when +
                           (param.compositing ? "" : "_no_compositing");
  const std::string screenshot = gxtest::scratchDir(name) + "/shot.png";
  // The game ends its director once the second page shows; the frames bound a run that hangs.
  const AppRun run = runApp(std::string("env GX_WEB_VIEW_WHEN=") + param.when +
                                " GX_WEB_VIEW_WINDOW=" + (param.window ? "1" : "0") +
                                (param.compositing ? "" : " WEBKIT_DISABLE_COMPOSITING_MODE=1") + " timeout 300 " +
                                quoted(GX_APP_PROBES_PATH) + " " + quoted(gxtest::dataPath("shell/web_view")) +
                                (param.window ? " --window" : "") + " --size 320x200 --frames 6000 --screenshot " +
                                quoted(screenshot),
                            false);
  ASSERT_EQ(run.status, 0) << run.output;
  for (const char* step : {"web view 1 shown and driven", "web view 1 destroyed", "web view 2 shown and driven",
                           "the game ended the director"}) {
    EXPECT_TRUE(contains(run.output, step)) << step << "\n" << run.output;
  }
  // GL failures (a lost context, shaders or textures that cannot be made), the probe's report of
  // a context left unbound, script errors.
  for (const char* failure : {"eglMakeCurrent", "GLSurface:", "GLProgram:", "Texture2D:", "Sprite:",
                              "WebViewProbe:", "LUA ERROR"}) {
    EXPECT_FALSE(contains(run.output, failure)) << failure << "\n" << run.output;
  }
  gx::Image image;
  ASSERT_TRUE(image.initWithImageFile(screenshot));
  ASSERT_EQ(image.getWidth(), 320);
  ASSERT_EQ(image.getHeight(), 200);
  // Every pixel a pixel away from an edge is the colour of what lies there: the page's driven
  // blue, the game's square and sprite, and the game's green field everywhere else.
  auto near = [](Rgb a, Rgb b) {
    return std::abs(a.r - b.r) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.b - b.b) <= 2;
  };
  int wrong = 0;
  std::string firstWrong;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const auto onEdge = [x, y](const ScreenRect& box) { return box.holds(x, y, -1) && !box.holds(x, y, 1); };
      if (onEdge(kPage) || onEdge(kYellowSquare) || onEdge(kMagentaSprite)) continue;
      Rgb expected{0, 200, 0};
      if (kPage.holds(x, y, 0)) expected = {0, 0, 255};
      if (kYellowSquare.holds(x, y, 0)) expected = {255, 255, 0};
      if (kMagentaSprite.holds(x, y, 0)) expected = {255, 0, 255};
      const Rgb actual = pixelAt(image, x, y);
      if (near(actual, expected)) continue;
      if (wrong++ == 0) {
        firstWrong = std::to_string(x) + "," + std::to_string(y) + " is " + std::to_string(actual.r) + " " +
                     std::to_string(actual.g) + " " + std::to_string(actual.b);
      }
    }
  }
  EXPECT_EQ(wrong, 0) << "first: " << firstWrong;
}

INSTANTIATE_TEST_SUITE_P(Runs, GxAppWebView,
                         ::testing::Values(WebViewRun{false, "frame"}, WebViewRun{false, "between"},
                                           WebViewRun{true, "frame"}, WebViewRun{true, "between"},
                                           WebViewRun{false, "frame", false}, WebViewRun{true, "frame", false}),
                         [](const ::testing::TestParamInfo<WebViewRun>& info) {
                           return std::string(info.param.window ? "Window" : "Headless") +
                                  (std::string(info.param.when) == "frame" ? "MadeInAFrame" : "MadeBetweenFrames") +
                                  (info.param.compositing ? "" : "WithoutCompositing");
                         });

// Where /sys is empty (a container's private mounts), the browser's own sandbox cannot bind the
// folders of it that it needs, and would end the process at the first page: the game's web view
// is refused, the log says why, and the game's frames go on, all green, headless and in a
// window. The test makes such a place itself: a mount namespace of its own with an empty file
// system over /sys (in a user namespace of its own where the test is not root).
class GxAppWebViewWithoutSys : public ::testing::TestWithParam<bool> {};

// A shell command's prefix that runs the rest of it in such a namespace.
std::string withoutSys() {
  return std::string("unshare --mount --propagation private") + (geteuid() == 0 ? "" : " --user --map-root-user") +
         " sh -c 'mount -t tmpfs gx-no-sys /sys && exec \"$@\"' gx-no-sys";
}

TEST_P(GxAppWebViewWithoutSys, TheViewIsRefusedWithItsReasonAndTheFramesGoOn) {
  const bool window = GetParam();
  if (window && std::getenv("GX_WEBVIEW_TESTS") == nullptr) GTEST_SKIP() << "needs a virtual X server";
  if (access(host::kBubblewrapPath, X_OK) != 0) GTEST_SKIP() << "bubblewrap is not installed: no sandbox to miss /sys";
  std::string why;
  if (!host::webViewSandboxStarts(why)) GTEST_SKIP() << "no web view here even with /sys: " << why;
  const AppRun place = runApp(withoutSys() + " test ! -e /sys/block", false);
  if (place.status != 0) GTEST_SKIP() << "this machine makes no namespace with an empty /sys: " << place.output;

  const std::string screenshot =
      gxtest::scratchDir(std::string("gx_app_web_view_without_sys_") + (window ? "window" : "headless")) + "/shot.png";
  const AppRun run = runApp(std::string("env GX_WEB_VIEW_WINDOW=") + (window ? "1" : "0") + " timeout 300 " +
                                withoutSys() + " " + quoted(GX_APP_PROBES_PATH) + " " +
                                quoted(gxtest::dataPath("shell/web_view_refused")) + (window ? " --window" : "") +
                                " --size 320x200 --frames 6000 --screenshot " + quoted(screenshot),
                            false);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(contains(run.output, "WebView: the browser engine cannot start: the sandbox of its pages cannot start "
                                   "here (bwrap: Can't find source path /sys/block"))
      << run.output;
  EXPECT_TRUE(contains(run.output, "30 frames after the web view was asked for, 0 of them with a view")) << run.output;
  EXPECT_FALSE(contains(run.output, "LUA ERROR")) << run.output;
  gx::Image image;
  ASSERT_TRUE(image.initWithImageFile(screenshot));
  int wrong = 0;
  for (int y = 0; y < image.getHeight(); ++y) {
    for (int x = 0; x < image.getWidth(); ++x) {
      const Rgb p = pixelAt(image, x, y);
      wrong += std::abs(p.r - 0) > 2 || std::abs(p.g - 200) > 2 || std::abs(p.b - 0) > 2;
    }
  }
  EXPECT_EQ(wrong, 0) << "the game's field is drawn whole";
}

INSTANTIATE_TEST_SUITE_P(Runs, GxAppWebViewWithoutSys, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Window" : "Headless");
                         });

}  // namespace
