// The sample games played headless, as a player would: the game's own src/main.lua run by the
// script host with the shell's modules, frames on the fixed clock (1/60 s each), taps and keys
// through the view and the director's dispatcher, and every step probed on the frame where the
// game must draw something. No step may log a script error.
//
// The surface is the game's design size (480 x 320), so a point is a pixel; probe coordinates
// are GL's (origin bottom-left), as the game's own.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Director.h"
#include "base/Event.h"
#include "base/EventDispatcher.h"
#include "base/ScriptSupport.h"
#include "host/Bundle.h"
#include "ios/LuaNativeInterface.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"
#include "scripting/lua/LuaEngine.h"
#include "shell/AppDelegate.h"
#include "support/LogCapture.h"
#include "support/SceneHarness.h"
#include "support/TestData.h"
#include "SampleProbes.h"

namespace {

using namespace sampletest;
using KeyCode = gx::EventKeyboard::KeyCode;

constexpr int kFadeFrames = 40;  // a scene change fades for 0.4 s: 24 frames, and some to spare

// One sample game, from its entry script on, on a fresh engine.
class SampleGame {
 public:
  // `firstSearchPath`, when given, is searched before the game's own folders.
  explicit SampleGame(const std::string& folder, const std::string& firstSearchPath = "") {
    host::setBundlePath(std::string(GX_SOURCE_DIR) + "/samples/" + folder);
    gx::FileUtils::destroyInstance();  // its resource root is the bundle it was made with
    scene_ = std::make_unique<gxtest::SceneHarness>(kWidth, kHeight);
    if (!scene_->ok()) return;
    gx::LuaStack::setStartupModules(AppDelegate::scriptModules());
    gx::LuaEngine* engine = gx::LuaEngine::getInstance();
    gx::ScriptEngineManager::getInstance()->setScriptEngine(engine);
    AppDelegate::installScriptModules(engine->getLuaStack(), RegisterLNI);
    if (!firstSearchPath.empty()) gx::FileUtils::getInstance()->addSearchPath(firstSearchPath);
    ran_ = engine->executeScriptFile(AppDelegate::kMainScript) == 0;
    frames(2);  // the scene the script hands over runs from the next frame
  }

  ~SampleGame() {
    // What the game logged explains most failures.
    if (::testing::Test::HasFailure()) {
      for (const std::string& line : log_.lines()) std::printf("%s\n", line.c_str());
    }
    scene_.reset();  // the game's objects go while the script engine can still forget them
    gx::ScriptEngineManager::getInstance()->removeScriptEngine();
    gx::FileUtils::destroyInstance();
    host::setBundlePath(".");
  }

  bool ran() const { return ran_; }

  void frames(int count) {
    for (int i = 0; i < count; ++i) scene_->drawFrame();
  }

  // A finger down and up at (x, y), then a frame.
  void tap(float x, float y) {
    intptr_t id = 1;
    float viewX = x;
    float viewY = static_cast<float>(kHeight) - y;  // the view counts from the top
    gx::GLView* view = gx::Director::getInstance()->getOpenGLView();
    view->handleTouchesBegin(1, &id, &viewX, &viewY);
    view->handleTouchesEnd(1, &id, &viewX, &viewY);
    frames(1);
  }

  // A key pressed and released, then a frame.
  void key(KeyCode code) {
    gx::EventDispatcher* dispatcher = gx::Director::getInstance()->getEventDispatcher();
    gx::EventKeyboard pressed(code, true);
    dispatcher->dispatchEvent(&pressed);
    gx::EventKeyboard released(code, false);
    dispatcher->dispatchEvent(&released);
    frames(1);
  }

  Pixel pixel(int x, int y) const { return scene_->pixelAt(x, y); }
  int count(const Box& box, const PixelTest& test) const {
    return countIn([this](int x, int y) { return pixel(x, y); }, box, test);
  }
  std::vector<Pixel> region(const Box& box) const {
    std::vector<Pixel> pixels;
    for (int y = box.y0; y < box.y1; ++y) {
      for (int x = box.x0; x < box.x1; ++x) pixels.push_back(pixel(x, y));
    }
    return pixels;
  }
  const std::vector<uint8_t>& frame() const { return scene_->frame(); }

  bool scriptFailed() const { return log_.contains("LUA ERROR"); }
  const gxtest::LogCapture& log() const { return log_; }

  // Saved under the test binary folder, for a person to look at when a probe fails.
  void save(const std::string& name) const { scene_->save(gxtest::SceneHarness::outputPath(name)); }

 private:
  gxtest::LogCapture log_;
  std::unique_ptr<gxtest::SceneHarness> scene_;
  bool ran_ = false;
};

int differing(const std::vector<Pixel>& a, const std::vector<Pixel>& b) {
  int count = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) count += a[i].near(b[i], 8) ? 0 : 1;
  return count;
}

// ---------------------------------------------------------------------------
// Gem Garden (samples/hello)
// ---------------------------------------------------------------------------

// The colours of the tiles and sprites res/ was made with.
const Pixel kGrass{92, 168, 72, 255};
const Pixel kPath{212, 186, 128, 255};
const Pixel kWater{58, 124, 204, 255};
const Pixel kRock{128, 128, 140, 255};
const Pixel kSprout{236, 112, 44, 255};

bool creditsText(const Pixel& p) {
  return p.r > 160 && p.g > 190 && p.b > 230 && p.r < 235;
}
bool gemFace(const Pixel& p) {
  return p.r < 170 && p.g > 200 && p.b > 200;
}

const Box kCreditsLine{20, 56, 460, 78};

// Where things stand in the garden (res/garden.tmx): a tile's centre is (32 c + 16, 320 - 32 r - 16).
struct Spot {
  float x, y;
};
constexpr Spot kSpawn{240, 144};  // the sprout's start, tile (7, 5)
const std::vector<Spot> kGems = {{176, 208}, {144, 272}, {336, 240}, {48, 48}, {464, 48}};
const Box kCount{0, 288, 150, 320};  // the gem count in the top strip
const Spot kBackItem{436, 303};

Box around(Spot spot, int half) {
  const int x = static_cast<int>(spot.x);
  const int y = static_cast<int>(spot.y);
  return {x - half, y - half, x + half, y + half};
}

// The sprout's belly lies 7 points below its centre, on every frame of its walk.
::testing::AssertionResult sproutAt(const SampleGame& game, Spot spot) {
  return gxtest::pixelNear("sprout", game.pixel(static_cast<int>(spot.x), static_cast<int>(spot.y) - 7),
                           kSprout, 8);
}

void expectTitle(const SampleGame& game) {
  sampletest::expectTitle([&game](int x, int y) { return game.pixel(x, y); });
}

void expectGarden(const SampleGame& game) {
  EXPECT_TRUE(gxtest::pixelNear("grass", game.pixel(16, 16), kGrass, 3));
  EXPECT_TRUE(gxtest::pixelNear("path", game.pixel(240, 48), kPath, 3));
  EXPECT_TRUE(gxtest::pixelNear("water", game.pixel(368, 272), kWater, 3));
  EXPECT_TRUE(gxtest::pixelNear("rock", game.pixel(400, 80), kRock, 3));
  // The top strip darkens the grass under it.
  const Pixel strip = game.pixel(200, 312);
  EXPECT_TRUE(strip.g > 70 && strip.g < 115 && strip.r < 70) << gxtest::describe(strip);
}

TEST(SampleGames, HelloGoesThroughTheMenuIntoTheGardenAndBack) {
  SampleGame game("hello");
  ASSERT_TRUE(game.ran());
  game.frames(3);
  expectTitle(game);
  EXPECT_EQ(game.count(kCreditsLine, creditsText), 0) << "the credits wait for their menu item";

  // Credits shows its line and hides it again.
  game.tap(240, 106);
  EXPECT_GT(game.count(kCreditsLine, creditsText), 150) << "credits shown";
  game.tap(240, 106);
  EXPECT_EQ(game.count(kCreditsLine, creditsText), 0) << "credits hidden";

  // Play fades to the garden.
  game.tap(240, 150);
  game.frames(kFadeFrames);
  expectGarden(game);
  EXPECT_TRUE(sproutAt(game, kSpawn));
  const Spot gem = kGems[0];
  EXPECT_GT(game.count(around(gem, 12), gemFace), 30) << "a gem bobs at its place";
  const std::vector<Pixel> noneFound = game.region(kCount);

  // A tap sends the sprout to the gem, which it picks up.
  game.tap(gem.x, gem.y);
  game.frames(70);
  EXPECT_TRUE(sproutAt(game, gem));
  EXPECT_EQ(game.count(around(gem, 12), gemFace), 0) << "the gem is gone";
  EXPECT_GT(differing(noneFound, game.region(kCount)), 20) << "the count went up";

  // The right arrow steps a tile to the right.
  game.key(KeyCode::KEY_DPAD_RIGHT);
  game.frames(30);
  EXPECT_TRUE(sproutAt(game, {gem.x + 32, gem.y}));

  // Escape goes back to the title; Play and then Back in the top strip do too.
  game.key(KeyCode::KEY_BACK);
  game.frames(kFadeFrames);
  expectTitle(game);
  game.tap(240, 150);
  game.frames(kFadeFrames);
  expectGarden(game);
  game.tap(kBackItem.x, kBackItem.y);
  game.frames(kFadeFrames);
  expectTitle(game);

  EXPECT_FALSE(game.scriptFailed());
  if (HasFailure()) game.save("sample_hello_journey.png");
}

TEST(SampleGames, HelloCheersWhenEveryGemIsFoundAndReturnsToTheTitle) {
  SampleGame game("hello");
  ASSERT_TRUE(game.ran());
  game.frames(3);
  game.key(KeyCode::KEY_DPAD_UP);  // any arrow on the title starts the game
  game.frames(kFadeFrames);
  expectGarden(game);
  for (const Spot& gem : kGems) {
    game.tap(gem.x, gem.y);
    game.frames(200);  // the longest walk, across the garden, takes 3 s
    EXPECT_TRUE(sproutAt(game, gem));
  }
  // The cheer grows in the middle, stays two seconds, then the title fades in.
  EXPECT_GT(game.count({120, 130, 360, 190}, gold), 400) << "the cheer";
  game.frames(150 + kFadeFrames);
  expectTitle(game);
  EXPECT_FALSE(game.scriptFailed());
  if (HasFailure()) game.save("sample_hello_cheer.png");
}

// ---------------------------------------------------------------------------
// Bunnies (samples/bunnies)
// ---------------------------------------------------------------------------

const Pixel kField{28, 31, 46, 255};  // the clear colour of src/bunnies/field.lua

// A settings folder searched before the sample's res/, holding the given bunnies.json.
std::string settingsFolder(const std::string& name, const std::string& json) {
  const std::string folder = gxtest::scratchDir(name);
  std::ofstream(folder + "/bunnies.json") << json;
  return folder;
}

TEST(SampleGames, BunniesMoveEveryFrameUntilATapStopsThem) {
  SampleGame game("bunnies", settingsFolder("sample_bunnies_200", R"({"count": 200})"));
  ASSERT_TRUE(game.ran());
  game.frames(2);
  const Box all{0, 0, kWidth, kHeight};
  const int covered = game.count(all, [](const Pixel& p) { return !p.near(kField, 4); });
  // 200 bunnies of about 20 x 26 opaque pixels, some overlapping.
  EXPECT_GT(covered, 200 * 200);
  EXPECT_LT(covered, 200 * 26 * 32);

  std::vector<uint8_t> before = game.frame();
  game.frames(1);
  EXPECT_NE(before, game.frame()) << "moving";

  game.tap(10, 10);
  before = game.frame();
  game.frames(3);
  EXPECT_EQ(before, game.frame()) << "stopped";

  game.tap(10, 10);
  before = game.frame();
  game.frames(1);
  EXPECT_NE(before, game.frame()) << "moving again";
  EXPECT_FALSE(game.scriptFailed());
  if (HasFailure()) game.save("sample_bunnies.png");
}

// The count comes from the settings file; a file that is not what the sample expects leaves
// the default of 1,000 and says why.
TEST(SampleGames, BunniesTakeTheirCountFromTheSettingsOrKeepTheDefault) {
  struct Case {
    const char* json;
    const char* message;  // logged when the file is refused
    int minimumCovered;   // opaque pixels: 50 bunnies cover some, 1,000 nearly all
    int maximumCovered;
  };
  const Case cases[] = {
      {R"({"count": 50})", nullptr, 50 * 200, 50 * 26 * 32},
      {R"({"count": 0})", nullptr, 0, 0},
      {R"({"count": )", "bunnies: no settings in bunnies.json", 120000, kWidth * kHeight},
      {R"({"count": -5})", "bunnies: count must be a whole number", 120000, kWidth * kHeight},
      {R"({"count": 2.5})", "bunnies: count must be a whole number", 120000, kWidth * kHeight},
      {R"({"count": "many"})", "bunnies: count must be a whole number", 120000, kWidth * kHeight},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    SampleGame game("bunnies", settingsFolder("sample_bunnies_case_" + std::to_string(index++), c.json));
    ASSERT_TRUE(game.ran());
    const int covered =
        game.count({0, 0, kWidth, kHeight}, [](const Pixel& p) { return !p.near(kField, 4); });
    EXPECT_GE(covered, c.minimumCovered);
    EXPECT_LE(covered, c.maximumCovered);
    if (c.message != nullptr) {
      EXPECT_TRUE(game.log().contains(c.message));
    }
    EXPECT_FALSE(game.scriptFailed());
  }
}

}  // namespace
