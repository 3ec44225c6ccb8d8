// The bunny scene that Lua-scripted 2D engines are compared by, driven from Lua, beside the
// same scene moved from C++, a raw GLES2 program of ours, and, when it is installed (`love`
// and `xvfb-run`), a LÖVE game running the same Lua motion. N sprites of 32 x 32 pixels from
// one soft-disc texture start at places and speeds drawn from a fixed-seed generator (the
// minimal standard one, exact in Lua's numbers), fall under gravity, bounce off the edges of a
// 960 x 640 field (losing some speed on the floor) and turn, every one on every frame. Each
// engine draws them as plain sprites and in batches (sprite batch nodes, a sprite batch).
//
// The figure is the main thread's CPU time per frame: the scene's update, the drawing calls
// and the hand-over to the driver (the driver's rasteriser threads are not counted). Run
// without arguments it is the comparison: interleaved rounds, every way of every size once a
// round in a child process of its own, then the medians and the medians of each round's
// ratios (`--ways` and `--sizes` narrow it), and the peak resident memory of every run (LÖVE's
// read in its own process). `--run WAY N [FRAMES]` is one run; FRAMES fixes
// the frames after the warm-up, for instruction counts under callgrind (`--instr-atstart=no`).
//
// LÖVE draws into an X window on a virtual X server and copies its frame to it on present,
// where the engine and the raw program finish a headless frame: that copy is in its figure.
// The engine's windowed way ("lua-methods-window", compared by "lua-m-w/love") runs the method
// syntax in an X window of its own on the same kind of virtual X server (each windowed run,
// LÖVE's too, gets a fresh `xvfb-run` server of one screen size), reading its window's events
// every frame as the shell does and presenting into the window: the pair for a player's window.
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "2d/SpriteBatchNode.h"
#include "HeadlessFrame.h"
#include "SpritePeers.h"
#include "base/Scheduler.h"
#include "base/ScriptSupport.h"
#include "platform/Image.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scripting/lua-bindings/LuaBindingModules.h"
#include "scripting/lua/LuaEngine.h"

namespace {

using gxbench::median;

constexpr int kWidth = 960;
constexpr int kHeight = 640;
constexpr int kSpritesPerBatchNode = 12500;
constexpr const char* kTextureKey = "bunnymark-disc";
constexpr int kEngineTrimThreshold = 256 * 1024 * 1024;
constexpr int kEngineMmapThreshold = 64 * 1024 * 1024;
const int kSizes[] = {1000, 10000, 50000};
gxbench::RunLength runLength;

// "lua" calls the engine through cached locals (`setPosition(sprite, x, y)`), "lua-methods" as
// a user writes it (`sprite:setPosition(x, y)`).
enum Way {
  LUA,
  LUA_METHODS,
  LUA_BATCHED,
  CPP,
  CPP_BATCHED,
  RAW,
  LOVE,
  LOVE_BATCHED,
  LUA_METHODS_WINDOW,
  WAY_COUNT
};
const char* const kWayNames[WAY_COUNT] = {"lua",  "lua-methods",  "lua-batched",       "cpp", "cpp-batched", "raw",
                                          "love", "love-batched", "lua-methods-window"};

// The virtual X server every windowed run gets, the engine's and LÖVE's alike.
const char kVirtualScreen[] = "xvfb-run -a -s '-screen 0 1024x768x24'";
// Set in the environment of a windowed run of the engine started on its virtual server.
const char kOnVirtualScreen[] = "GX_BUNNYMARK_ON_XVFB";

// ---------------------------------------------------------------------------------------------
// The motion, in C++ and in Lua: the same numbers in the same order
// ---------------------------------------------------------------------------------------------

constexpr double kGravity = 0.5;    // points per frame, per frame
constexpr double kDamping = 0.85;   // of the speed kept by a bounce on the floor
constexpr int64_t kModulus = 2147483647;

class Bunnies {
 public:
  explicit Bunnies(int count) {
    int64_t seed = 1;
    auto random = [&seed] {
      seed = seed * 16807 % kModulus;
      return static_cast<double>(seed) / static_cast<double>(kModulus);
    };
    for (int i = 0; i < count; ++i) {
      const double x = random() * kWidth;
      const double y = kHeight - random() * kHeight / 2;
      const double vx = (random() - 0.5) * 10;
      const double vy = (random() - 0.5) * 10;
      const double spin = (random() - 0.5) * 8;
      bunnies_.push_back({x, y, vx, vy, 0, spin});
    }
  }

  // Moves every bunny one frame and hands it to `apply(i, x, y, degrees)`.
  template <class Apply>
  void step(Apply apply) {
    for (size_t i = 0; i < bunnies_.size(); ++i) {
      Bunny& b = bunnies_[i];
      b.x += b.vx;
      b.y += b.vy;
      b.vy -= kGravity;
      if (b.x > kWidth) {
        b.vx = -b.vx;
        b.x = kWidth;
      } else if (b.x < 0) {
        b.vx = -b.vx;
        b.x = 0;
      }
      if (b.y < 0) {
        b.vy = -b.vy * kDamping;
        b.y = 0;
      } else if (b.y > kHeight) {
        b.vy = 0;
        b.y = kHeight;
      }
      b.angle += b.spin;
      apply(i, static_cast<float>(b.x), static_cast<float>(b.y), static_cast<float>(b.angle));
    }
  }

 private:
  struct Bunny {
    double x, y, vx, vy, angle, spin;
  };
  std::vector<Bunny> bunnies_;
};

// The Lua twin of Bunnies: `newBunnies(count)` and the body of the step, which leaves the
// bunny's x, y and angle in locals of those names for the engine's own line (APPLY).
const char kLuaMotion[] = R"(
local W, H, GRAVITY, DAMPING, MODULUS = 960, 640, 0.5, 0.85, 2147483647
local seed = 1
local function random()
  seed = seed * 16807 % MODULUS
  return seed / MODULUS
end
local xs, ys, vxs, vys, angles, spins = {}, {}, {}, {}, {}, {}
for i = 1, COUNT do
  xs[i] = random() * W
  ys[i] = H - random() * H / 2
  vxs[i] = (random() - 0.5) * 10
  vys[i] = (random() - 0.5) * 10
  angles[i] = 0
  spins[i] = (random() - 0.5) * 8
end
local function step()
  for i = 1, COUNT do
    local x, y, vx, vy = xs[i] + vxs[i], ys[i] + vys[i], vxs[i], vys[i]
    vy = vy - GRAVITY
    if x > W then vx = -vx; x = W elseif x < 0 then vx = -vx; x = 0 end
    if y < 0 then vy = -vy * DAMPING; y = 0 elseif y > H then vy = 0; y = H end
    local angle = angles[i] + spins[i]
    xs[i], ys[i], vxs[i], vys[i], angles[i] = x, y, vx, vy, angle
    APPLY
  end
end
)";

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The motion for `count` bunnies with `apply` as the line that hands one to the engine.
std::string luaMotion(int count, const std::string& apply) {
  return replaced(replaced(kLuaMotion, "COUNT", std::to_string(count)), "APPLY", apply);
}

// ---------------------------------------------------------------------------------------------
// The engine, from C++ and from Lua
// ---------------------------------------------------------------------------------------------

gx::Texture2D* addDiscTexture(gxbench::DirectorSession& session) {
  std::vector<unsigned char> pixels = gxbench::discPixels();
  auto* image = new gx::Image();
  gx::Texture2D* texture = nullptr;
  if (image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), gxbench::kPeerSpriteSize,
                             gxbench::kPeerSpriteSize, 8, true)) {
    texture = session.director()->getTextureCache()->addImage(image, kTextureKey);
  }
  image->release();
  return texture;
}

double runNative(int count, bool batched) {
  gxbench::DirectorSession session;
  if (!session.start(kWidth, kHeight)) return -1;
  gx::Texture2D* texture = addDiscTexture(session);
  if (texture == nullptr) return -1;
  gx::Scene* scene = gx::Scene::create();
  gx::Node* parent = scene;
  std::vector<gx::Sprite*> sprites;
  for (int i = 0; i < count; ++i) {
    if (batched && i % kSpritesPerBatchNode == 0) {
      parent = gx::SpriteBatchNode::createWithTexture(texture, kSpritesPerBatchNode);
      scene->addChild(parent);
    }
    gx::Sprite* sprite = gx::Sprite::createWithTexture(texture);
    parent->addChild(sprite);
    sprites.push_back(sprite);
  }
  Bunnies bunnies(count);
  int owner = 0;  // the key of the scheduled update
  session.director()->getScheduler()->schedulePerFrame(
      [&](float) {
        bunnies.step([&sprites](size_t i, float x, float y, float degrees) {
          sprites[i]->setPosition(x, y);
          sprites[i]->setRotation(degrees);
        });
      },
      &owner, 0, false);
  session.director()->runWithScene(scene);
  const double seconds = gxbench::medianFrameSeconds(runLength, [&session] { session.frame(); });
  session.director()->getScheduler()->unscheduleUpdate(&owner);
  return seconds;
}

// The engine's line of the motion: through cached locals, or in method syntax.
const char kCachedApply[] = "local sprite = sprites[i]; setPosition(sprite, x, y); setRotation(sprite, angle)";
const char kMethodApply[] = "local sprite = sprites[i]; sprite:setPosition(x, y); sprite:setRotation(angle)";

std::string gxScript(int count, bool batched, const char* apply) {
  return "local BATCHED = " + std::string(batched ? "true" : "false") + "\n" +
         "local setPosition, setRotation = cc.Node.setPosition, cc.Node.setRotation\n" +
         "local sprites = {}\n" + luaMotion(count, apply) +
         R"(
local director = cc.Director:getInstance()
local texture = director:getTextureCache():getTextureForKey(")" +
         kTextureKey + R"(")
local scene = cc.Scene:create()
local parent = scene
for i = 1, )" + std::to_string(count) +
         R"( do
  if BATCHED and (i - 1) % )" +
         std::to_string(kSpritesPerBatchNode) + R"( == 0 then
    parent = cc.SpriteBatchNode:createWithTexture(texture, )" +
         std::to_string(kSpritesPerBatchNode) + R"()
    scene:addChild(parent)
  end
  sprites[i] = cc.Sprite:createWithTexture(texture)
  parent:addChild(sprites[i])
end
director:getScheduler():scheduleScriptFunc(step, 0, false)
director:runWithScene(scene)
)";
}

double runScript(int count, bool batched, const char* apply = kCachedApply, bool window = false) {
  double seconds = -1;
  {
    gxbench::DirectorSession session;
    if (!session.start(kWidth, kHeight, window) || addDiscTexture(session) == nullptr) return -1;
    gx::LuaStack::setStartupModules(gx::luaBindingModules());
    gx::LuaEngine* engine = gx::LuaEngine::getInstance();
    gx::ScriptEngineManager::getInstance()->setScriptEngine(engine);
    if (engine->executeString(gxScript(count, batched, apply).c_str()) == 0) {
      seconds = gxbench::medianFrameSeconds(runLength, [&session] { session.frame(); });
    }
  }
  gx::ScriptEngineManager::getInstance()->removeScriptEngine();
  return seconds;
}

// The method syntax in a window: run again under a virtual X server of its own, unless this is
// that run.
double runScriptInWindow(int count) {
  if (std::getenv(kOnVirtualScreen) != nullptr) return runScript(count, false, kMethodApply, true);
  const gxbench::ChildFigures run = gxbench::runChildFigures(
      std::string(kOnVirtualScreen) + "=1 " + kVirtualScreen + " '" + gxbench::selfPath() + "' --run " +
      kWayNames[LUA_METHODS_WINDOW] + " " + std::to_string(count) +
      (runLength.fixedFrames > 0 ? " " + std::to_string(runLength.fixedFrames) : std::string()));
  gxbench::peerPeakKilobytes() = run.peakKilobytes;  // the windowed run's own, not this launcher's
  return run.seconds;
}

// ---------------------------------------------------------------------------------------------
// The raw GLES2 program
// ---------------------------------------------------------------------------------------------

double runRaw(int count) {
  // The heap settings every program of the comparison runs with (see kEngineHeapSettings).
  mallopt(M_TRIM_THRESHOLD, kEngineTrimThreshold);
  mallopt(M_MMAP_THRESHOLD, kEngineMmapThreshold);
  gxbench::RawQuadDrawer drawer;
  if (!drawer.setUp(kWidth, kHeight)) return -1;
  Bunnies bunnies(count);
  std::vector<gxbench::RawQuad> quads(static_cast<size_t>(count));
  return gxbench::medianFrameSeconds(runLength, [&] {
    bunnies.step([&quads](size_t i, float x, float y, float degrees) { quads[i] = gxbench::rawQuadAt(x, y, degrees); });
    drawer.draw(quads);
  });
}

// ---------------------------------------------------------------------------------------------
// LÖVE: a game folder written for the run
// ---------------------------------------------------------------------------------------------

const char kLoveConf[] = R"(
function love.conf(t)
  t.window.width, t.window.height, t.window.vsync = 960, 640, 0
  t.modules.audio, t.modules.sound, t.modules.joystick, t.modules.physics = false, false, false, false
end
)";

// What the game adds around the motion: the disc, the frame loop that times itself by the
// main thread's CPU clock, and the drawing of one bunny.
std::string loveMain(int count, bool batched, int fixedFrames) {
  const std::string apply = batched ? "batch:set(i, x, H - y, angle * RADIANS, 1, 1, 16, 16)"
                                    : "draw(image, x, H - y, angle * RADIANS, 1, 1, 16, 16)";
  return "local BATCHED, FIXED_FRAMES = " + std::string(batched ? "true" : "false") + ", " +
         std::to_string(fixedFrames) + "\n" + R"(
local ffi = require("ffi")
ffi.cdef[[
typedef struct { long seconds; long nanoseconds; } bunnymark_timespec;
int clock_gettime(int clock, bunnymark_timespec* now);
]]
local now = ffi.new("bunnymark_timespec")
local function threadSeconds()
  ffi.C.clock_gettime(3, now)  -- CLOCK_THREAD_CPUTIME_ID
  return tonumber(now.seconds) + tonumber(now.nanoseconds) * 1e-9
end
local RADIANS = math.pi / 180
local draw = love.graphics.draw
local image, batch
)" + luaMotion(count, apply) +
         R"(
local function load()
  local data = love.image.newImageData(32, 32)
  data:mapPixel(function(x, y)
    local dx, dy = x + 0.5 - 16, y + 0.5 - 16
    local alpha = math.min(math.max(16 - math.sqrt(dx * dx + dy * dy), 0), 1)
    return alpha, (x * 8) / 255 * alpha, (y * 8) / 255 * alpha, alpha
  end)
  image = love.graphics.newImage(data)
  love.graphics.setBlendMode("alpha", "premultiplied")
  if BATCHED then
    batch = love.graphics.newSpriteBatch(image, COUNT_ALL, "stream")
    for i = 1, COUNT_ALL do batch:add(0, 0) end
  end
end

local function frame()
  love.graphics.clear()
  step()
  if BATCHED then draw(batch) end
  love.graphics.present()
end

function love.run()
  load()
  local warmUp, times, started = 5, {}, love.timer.getTime()
  return function()
    love.event.pump()
    for name in love.event.poll() do
      if name == "quit" then return 1 end
    end
    local before = threadSeconds()
    frame()
    local spent = threadSeconds() - before
    if warmUp > 0 then
      warmUp = warmUp - 1
      if warmUp == 0 then started = love.timer.getTime() end
      return nil
    end
    times[#times + 1] = spent
    local done = #times
    local enough
    if FIXED_FRAMES > 0 then
      enough = done >= FIXED_FRAMES
    else
      enough = done >= 300 or (done >= 10 and love.timer.getTime() - started >= 1)
    end
    if not enough then return nil end
    table.sort(times)
    local middle = math.floor(done / 2)
    local median = done % 2 == 1 and times[middle + 1] or (times[middle] + times[middle + 1]) / 2
    io.stdout:write(string.format("frame_seconds %.9f\n", median))
    local status = io.open("/proc/self/status")
    if status then
      local peak = status:read("*a"):match("VmHWM:%s*(%d+) kB")
      status:close()
      if peak then io.stdout:write("peak_kb " .. peak .. "\n") end
    end
    io.stdout:flush()
    return 0
  end
end
)";
}

// Writes the game folder of one run; empty when it cannot.
std::filesystem::path writeLoveGame(int count, bool batched) {
  std::error_code error;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path(error) / ("gx_bunnymark_love_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder, error);
  if (error) return {};
  std::ofstream(folder / "conf.lua") << kLoveConf;
  std::ofstream(folder / "main.lua")
      << replaced(loveMain(count, batched, runLength.fixedFrames), "COUNT_ALL", std::to_string(count));
  return folder;
}

// LÖVE's heap runs with the settings the engine gives its own (host::initialize), as does the
// raw program: both make their drawing buffers anew every frame, and under the C library's
// defaults those megabytes go back to the system and are faulted in again each frame, which
// would count the heap's settings, not the drawing, against them (LÖVE's frame at 50,000
// sprites takes about eight times as long). For the peak memory the settings weigh the other
// way, alike for every program: what a heap frees stays resident, which adds a few megabytes to
// LÖVE's peak at 50,000 sprites over the defaults.
const char kEngineHeapSettings[] =
    "GLIBC_TUNABLES=glibc.malloc.trim_threshold=268435456:glibc.malloc.mmap_threshold=67108864";

double runLove(int count, bool batched) {
  const std::filesystem::path folder = writeLoveGame(count, batched);
  if (folder.empty()) return -1;
  const gxbench::ChildFigures run = gxbench::runChildFigures(
      std::string(kEngineHeapSettings) + " " + kVirtualScreen + " love '" + folder.string() + "' 2>/dev/null");
  gxbench::peerPeakKilobytes() = run.peakKilobytes;  // LÖVE's own, not this launcher's
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return run.seconds;
}

// ---------------------------------------------------------------------------------------------
// The comparison
// ---------------------------------------------------------------------------------------------

double runOne(Way way, int count) {
  switch (way) {
    case LUA:
      return runScript(count, false);
    case LUA_METHODS:
      return runScript(count, false, kMethodApply);
    case LUA_BATCHED:
      return runScript(count, true);
    case CPP:
      return runNative(count, false);
    case CPP_BATCHED:
      return runNative(count, true);
    case RAW:
      return runRaw(count);
    case LOVE:
      return runLove(count, false);
    case LOVE_BATCHED:
      return runLove(count, true);
    case LUA_METHODS_WINDOW:
      return runScriptInWindow(count);
    case WAY_COUNT:
      break;
  }
  return -1;
}

// The ratios the comparison prints: a way over another, per size.
struct Ratio {
  Way over;
  Way under;
  const char* label;
};
const Ratio kRatios[] = {
    {LUA, LOVE, "lua/love"},
    {LUA_METHODS, LOVE, "lua-m/love"},
    {LUA_METHODS, LUA, "lua-m/lua"},
    {LUA_METHODS_WINDOW, LOVE, "lua-m-w/love"},
    {LUA_BATCHED, LOVE_BATCHED, "lua-b/love-b"},
    {LUA, CPP, "lua/cpp"},
    {LUA_BATCHED, CPP_BATCHED, "lua-b/cpp-b"},
    {CPP, RAW, "cpp/raw"},
    {CPP_BATCHED, RAW, "cpp-b/raw"},
};

// What the comparison runs: every way of every size unless `--ways` and `--sizes` narrow it.
std::vector<Way> chosenWays;
std::vector<int> chosenSizes;

// The position of `way` among the chosen ways, or -1.
int chosenIndex(Way way) {
  const auto found = std::find(chosenWays.begin(), chosenWays.end(), way);
  return found == chosenWays.end() ? -1 : static_cast<int>(found - chosenWays.begin());
}

// The peak resident memory of each way, the whole process (LÖVE's own process for LÖVE), with
// the ratios of the script-driven ways to LÖVE's plain sprites.
void printPeakMemory(const std::vector<std::string>& names, const gxbench::RoundSeconds& peaks) {
  std::printf("\nPeak resident memory, MB: median [lowest-highest] of the rounds\n%8s |", "sprites");
  for (const std::string& name : names) std::printf(" %20s", name.c_str());
  const int love = chosenIndex(LOVE);
  const Way scripted[] = {LUA, LUA_METHODS, LUA_METHODS_WINDOW};
  for (Way way : scripted) {
    if (love >= 0 && chosenIndex(way) >= 0)
      std::printf(" %22s", (std::string(kWayNames[way]) + "/love").c_str());
  }
  std::printf("\n");
  for (size_t size = 0; size < chosenSizes.size(); ++size) {
    std::printf("%8d |", chosenSizes[size]);
    for (size_t way = 0; way < names.size(); ++way) {
      const std::vector<double>& values = peaks[size][way];
      std::printf(" %6.0f [%5.0f-%5.0f]", median(values), *std::min_element(values.begin(), values.end()),
                  *std::max_element(values.begin(), values.end()));
    }
    for (Way way : scripted) {
      if (love < 0 || chosenIndex(way) < 0) continue;
      const std::vector<double> ratios = gxbench::roundRatios(
          peaks[size][static_cast<size_t>(chosenIndex(way))], peaks[size][static_cast<size_t>(love)]);
      std::printf(" %7.2fx [%5.2f-%5.2f]", median(ratios), *std::min_element(ratios.begin(), ratios.end()),
                  *std::max_element(ratios.begin(), ratios.end()));
    }
    std::printf("\n");
  }
}

int compare(int rounds) {
  const bool withWindows = gxbench::onPath("xvfb-run");
  const bool withLove = withWindows && gxbench::onPath("love");
  if (!withLove) std::fprintf(stderr, "bunnymark: love or xvfb-run is not installed; LÖVE is left out\n");
  if (!withWindows)
    std::fprintf(stderr, "bunnymark: xvfb-run is not installed; the engine's window is left out\n");
  if (chosenWays.empty()) {
    for (int way = 0; way < WAY_COUNT; ++way) chosenWays.push_back(static_cast<Way>(way));
  }
  auto unavailable = [withLove, withWindows](Way way) {
    return ((way == LOVE || way == LOVE_BATCHED) && !withLove) || (way == LUA_METHODS_WINDOW && !withWindows);
  };
  chosenWays.erase(std::remove_if(chosenWays.begin(), chosenWays.end(), unavailable), chosenWays.end());
  if (chosenSizes.empty()) chosenSizes.assign(std::begin(kSizes), gxbench::fullOrBrief(std::end(kSizes), std::begin(kSizes) + 1));
  std::vector<std::string> names;
  for (Way way : chosenWays) names.emplace_back(kWayNames[way]);
  gxbench::RoundSeconds seconds;
  gxbench::RoundSeconds peaks;
  const double loadBefore = gxbench::loadAverage();
  if (!gxbench::runInterleavedRounds("bunnymark", rounds, chosenSizes, names, &seconds, &peaks)) return 1;
  std::printf("Main thread's CPU per frame, median of %d interleaved rounds (load average %.1f before, %.1f after);\n"
              "ratios: the median of the rounds' ratios [lowest-highest]\n",
              rounds, loadBefore, gxbench::loadAverage());
  std::printf("%8s |", "sprites");
  // Each column as wide as its heading, at least 13.
  auto columnWidth = [&names](size_t way) { return static_cast<int>(std::max<size_t>(13, names[way].size() + 3)); };
  for (size_t way = 0; way < names.size(); ++way) std::printf(" %*s", columnWidth(way), (names[way] + " ms").c_str());
  std::printf(" |");
  auto shown = [](const Ratio& ratio) { return chosenIndex(ratio.over) >= 0 && chosenIndex(ratio.under) >= 0; };
  for (const Ratio& ratio : kRatios) {
    if (shown(ratio)) std::printf(" %22s", ratio.label);
  }
  std::printf("\n");
  for (size_t size = 0; size < chosenSizes.size(); ++size) {
    std::printf("%8d |", chosenSizes[size]);
    for (size_t way = 0; way < names.size(); ++way)
      std::printf(" %*.3f", columnWidth(way), median(seconds[size][way]) * 1e3);
    std::printf(" |");
    for (const Ratio& ratio : kRatios) {
      if (!shown(ratio)) continue;
      const std::vector<double> ratios = gxbench::roundRatios(seconds[size][chosenIndex(ratio.over)],
                                                              seconds[size][chosenIndex(ratio.under)]);
      std::printf(" %7.2fx [%5.2f-%5.2f]", median(ratios), *std::min_element(ratios.begin(), ratios.end()),
                  *std::max_element(ratios.begin(), ratios.end()));
    }
    std::printf("\n");
  }
  printPeakMemory(names, peaks);
  return 0;
}

double runNamed(const char* name, int count) {
  for (int way = 0; way < WAY_COUNT; ++way) {
    if (std::strcmp(name, kWayNames[way]) == 0) return runOne(static_cast<Way>(way), count);
  }
  return -1;
}

}  // namespace

// `--ways a,b,...` and `--sizes n,m,...` (before the other options) narrow the comparison.
int main(int argc, char** argv) {
  std::vector<char*> rest = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if ((option == "--ways" || option == "--sizes") && i + 1 < argc) {
      std::string list = argv[++i];
      for (size_t start = 0; start <= list.size();) {
        const size_t end = std::min(list.find(',', start), list.size());
        const std::string item = list.substr(start, end - start);
        if (option == "--sizes") {
          chosenSizes.push_back(std::atoi(item.c_str()));
        } else {
          for (int way = 0; way < WAY_COUNT; ++way) {
            if (item == kWayNames[way]) chosenWays.push_back(static_cast<Way>(way));
          }
        }
        start = end + 1;
      }
    } else {
      rest.push_back(argv[i]);
    }
  }
  return gxbench::peerMain(static_cast<int>(rest.size()), rest.data(), &runLength, runNamed, compare);
}
