// What scripts add to a frame: samples/bunnies, whose Lua moves every bunny on every frame,
// run headless through the script host at N = 1,000, 10,000 and 50,000 bunnies, beside the
// same scene moved from C++ (the native sprite benchmark's scene, over the bunnies' sheet):
// the same sprites, the same motion, the same frame loop, plain sprites batched by the
// renderer. Each run reports the frame's wall time (Time) and the drawing thread's CPU time
// (CPU), the draw calls, and the one-minute load average of the machine while it ran; a script
// run also reports its wall and CPU time over those of the native run of the same N just
// before it (the goal is 1.3 at most).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "2d/Scene.h"
#include "2d/SpriteFrameCache.h"
#include "HeadlessFrame.h"
#include "MovingSprites.h"
#include "base/ScriptSupport.h"
#include "host/Bundle.h"
#include "ios/LuaNativeInterface.h"
#include "platform/FileUtils.h"
#include "scripting/lua/LuaEngine.h"
#include "shell/AppDelegate.h"

namespace {

constexpr int kWarmUpFrames = 5;
const std::string kBunnies = GX_SOURCE_DIR "/samples/bunnies";

// Wall and drawing-thread CPU seconds per frame of a run.
struct FrameTimes {
  double wall = 0;
  double cpu = 0;
};

// The native runs' times by sprite count, for the script runs that follow them.
std::map<int, FrameTimes>& nativeTimes() {
  static std::map<int, FrameTimes> times;
  return times;
}

double threadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Times the benchmark's frames itself as well, so that runs can be compared with each other.
template <typename Frame>
FrameTimes runFrames(benchmark::State& state, Frame frame) {
  const auto wallStart = std::chrono::steady_clock::now();
  const double cpuStart = threadCpuSeconds();
  for (auto _ : state) frame();
  const double frames = static_cast<double>(state.iterations());
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallStart;
  return {wall.count() / frames, (threadCpuSeconds() - cpuStart) / frames};
}

void reportCommon(benchmark::State& state, const gxbench::DirectorSession& session, int count) {
  double load[1] = {0};
  getloadavg(load, 1);
  state.counters["load_1m"] = load[0];
  state.counters["draw_calls"] = static_cast<double>(session.director()->getRenderer()->getDrawnBatches());
  state.SetItemsProcessed(state.iterations() * count);
}

void BM_NativeBunnies(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  gxbench::DirectorSession session;
  gxbench::MovingSprites scene;
  bool ready = session.start(gxbench::kSceneWidth, gxbench::kSceneHeight);
  if (ready) {
    gx::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(kBunnies + "/res/bunnies.plist");
    auto bunny = [](int i) {
      return gx::Sprite::createWithSpriteFrameName("bunny_" + std::to_string(i % 8) + ".png");
    };
    ready = scene.setUp(session, count, false, bunny, kWarmUpFrames);
  }
  if (!ready) {
    state.SkipWithError("no GL surface or no bunnies sheet");
  } else {
    nativeTimes()[count] = runFrames(state, [&session] { session.frame(); });
    reportCommon(state, session, count);
  }
  gx::SpriteFrameCache::destroyInstance();
}

// samples/bunnies as gx-app runs it (the shell's script modules, its src/main.lua), asked for
// `count` bunnies by a settings file that a folder searched before the sample's res/ holds.
class BunniesGame {
 public:
  bool start(int count) {
    host::setBundlePath(kBunnies);
    gx::FileUtils::destroyInstance();  // its resource root is the bundle it was made with
    session_ = std::make_unique<gxbench::DirectorSession>();
    if (!session_->start(gxbench::kSceneWidth, gxbench::kSceneHeight)) return false;
    gx::LuaStack::setStartupModules(AppDelegate::scriptModules());
    gx::LuaEngine* engine = gx::LuaEngine::getInstance();
    gx::ScriptEngineManager::getInstance()->setScriptEngine(engine);
    AppDelegate::installScriptModules(engine->getLuaStack(), RegisterLNI);
    settings_ = std::filesystem::temp_directory_path() / ("gx_bench_bunnies_" + std::to_string(getpid()));
    std::filesystem::create_directories(settings_);
    std::ofstream(settings_ / "bunnies.json") << "{\"count\": " << count << "}\n";
    gx::FileUtils::getInstance()->addSearchPath(settings_.string());
    if (engine->executeScriptFile(AppDelegate::kMainScript) != 0) return false;
    for (int i = 0; i < kWarmUpFrames; ++i) session_->frame();
    gx::Scene* scene = session_->director()->getRunningScene();
    return scene != nullptr && static_cast<int>(scene->getChildrenCount()) >= count;
  }

  ~BunniesGame() {
    session_.reset();  // the scene goes while the script engine can still forget its objects
    gx::ScriptEngineManager::getInstance()->removeScriptEngine();
    gx::SpriteFrameCache::destroyInstance();
    gx::FileUtils::destroyInstance();
    std::error_code ignored;
    if (!settings_.empty()) std::filesystem::remove_all(settings_, ignored);
  }

  gxbench::DirectorSession& session() { return *session_; }

 private:
  std::unique_ptr<gxbench::DirectorSession> session_;
  std::filesystem::path settings_;  // the folder of the settings file, removed at the end
};

void BM_ScriptBunnies(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  BunniesGame game;
  if (!game.start(count)) {
    state.SkipWithError("samples/bunnies did not start (no GL surface, or a script error)");
    return;
  }
  const FrameTimes script = runFrames(state, [&game] { game.session().frame(); });
  reportCommon(state, game.session(), count);
  const auto native = nativeTimes().find(count);
  if (native != nativeTimes().end()) {
    state.counters["wall_x_native"] = script.wall / native->second.wall;
    state.counters["cpu_x_native"] = script.cpu / native->second.cpu;
  }
}

// Native then script for each count, so each ratio compares runs made close together.
void registerRuns() {
  for (int count : {1000, 10000, 50000}) {
    benchmark::RegisterBenchmark("BM_NativeBunnies", BM_NativeBunnies)
        ->Arg(count)
        ->ArgName("sprites")
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ScriptBunnies", BM_ScriptBunnies)
        ->Arg(count)
        ->ArgName("sprites")
        ->Unit(benchmark::kMillisecond);
  }
}

const bool kRegistered = (registerRuns(), true);

}  // namespace
