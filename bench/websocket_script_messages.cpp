// What a large message costs a game on its way to the script: the test peer sends one text
// message and then one binary message of 16 MiB (1 MiB in the brief run) to a "cc.WebSocket"
// whose message function keeps the string or the table of bytes it gets, in a process that runs
// the engine as gx-app does (the director's frames on a headless GL surface, the shell's script
// modules). For each message: the process's peak resident memory while it arrived and was
// handed over (the kernel's high-water mark, reset before each), its rise over what the process
// held before, and the main thread's hold, the frame that handed the message to the script, in
// milliseconds. A binary message's table holds one Lua number (8 bytes) per byte, so its rise
// is several times a text message's; the peaks stay within three times (binary_over_text_peak).
#include <chrono>
#include <memory>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>
#include <lua.hpp>
#include <malloc.h>

#include "bench/HeadlessFrame.h"
#include "bench/Smoke.h"

#include "2d/Scene.h"
#include "scripting/lua/LuaEngine.h"
#include "scripting/lua/LuaStack.h"
#include "shell/AppDelegate.h"
#include "support/WsPeer.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kReceiver = R"(
function benchReceive(url)
  benchReceived = nil
  benchSocket = cc.WebSocket:create(url)
  benchSocket:registerScriptHandler(function(message) benchReceived = message end, 1)
end
function benchReceivedBytes()
  local message = benchReceived
  if message == nil then return -1 end
  return #message
end
function benchForget()
  if benchSocket then benchSocket:close() end
  benchSocket, benchReceived = nil, nil
  collectgarbage("collect")
  collectgarbage("collect")
end
)";

// A figure of /proc/self/status in kB ("VmRSS", "VmHWM").
double statusMebibytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.compare(0, field.size() + 1, field + ":") == 0)
      return std::stod(line.substr(field.size() + 1)) / 1024.0;
  }
  return 0;
}

// The high-water mark starts again from what the process holds now.
void resetPeak() {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
}

long callNumber(lua_State* L, const char* function) {
  lua_getglobal(L, function);
  if (lua_pcall(L, 0, 1, 0) != 0) {
    lua_pop(L, 1);
    return -2;
  }
  const long value = static_cast<long>(lua_tonumber(L, -1));
  lua_pop(L, 1);
  return value;
}

struct Arrival {
  bool arrived = false;
  double peakMiB = 0;
  double riseMiB = 0;
  double holdMs = 0;
};

Arrival receive(gxbench::DirectorSession& session, gx::LuaEngine& engine, const std::string& url,
                long bytes) {
  lua_State* L = engine.getLuaStack()->getLuaState();
  Arrival arrival;
  resetPeak();
  const double before = statusMebibytes("VmRSS");
  engine.executeString(("benchReceive('" + url + "')").c_str());
  const auto deadline = Clock::now() + std::chrono::minutes(1);
  while (Clock::now() < deadline) {
    const auto start = Clock::now();
    session.frame();
    const auto took = Clock::now() - start;
    if (callNumber(L, "benchReceivedBytes") == bytes) {
      arrival.arrived = true;
      arrival.holdMs = std::chrono::duration<double, std::milli>(took).count();
      break;
    }
  }
  arrival.peakMiB = statusMebibytes("VmHWM");
  arrival.riseMiB = arrival.peakMiB - before;
  engine.executeString("benchForget()");
  return arrival;
}

void BM_ScriptReceivesTextThenBinary(benchmark::State& state) {
  const long bytes = gxbench::fullOrBrief(16L << 20, 1L << 20);
  gxtest::WsPeer peer;
  auto session = std::make_unique<gxbench::DirectorSession>();
  if (!session->start(960, 640)) {
    state.SkipWithError("no headless GL surface");
    return;
  }
  session->director()->runWithScene(gx::Scene::create());
  session->frame();
  gx::LuaStack::setStartupModules(AppDelegate::scriptModules());
  gx::LuaEngine* engine = gx::LuaEngine::getInstance();
  gx::ScriptEngineManager::getInstance()->setScriptEngine(engine);
  if (!peer.running() || engine->executeString(kReceiver) != 0) {
    state.SkipWithError("no peer or no script");
    session.reset();
    gx::ScriptEngineManager::getInstance()->removeScriptEngine();
    return;
  }
  const std::string stream = "/stream?size=" + std::to_string(bytes);
  Arrival text, binary;
  for (auto _ : state) {
    text = receive(*session, *engine, peer.url(stream), bytes);
    binary = receive(*session, *engine, peer.url(stream + "&binary=1"), bytes);
  }
  if (!text.arrived || !binary.arrived) state.SkipWithError("a message did not arrive");
  state.counters["text_peak_MiB"] = text.peakMiB;
  state.counters["text_rise_MiB"] = text.riseMiB;
  state.counters["text_hold_ms"] = text.holdMs;
  state.counters["binary_peak_MiB"] = binary.peakMiB;
  state.counters["binary_rise_MiB"] = binary.riseMiB;
  state.counters["binary_hold_ms"] = binary.holdMs;
  // The bound: a binary message within three times the peak of a text message of its size.
  state.counters["binary_over_text_peak"] = text.peakMiB > 0 ? binary.peakMiB / text.peakMiB : 0;
  session.reset();  // the scene goes while the script engine can still forget its objects
  gx::ScriptEngineManager::getInstance()->removeScriptEngine();
}
BENCHMARK(BM_ScriptReceivesTextThenBinary)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
