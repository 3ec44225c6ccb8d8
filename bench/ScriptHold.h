// What the benchmarks of outside data on its way to a script share (websocket_script_messages,
// xhr_script_responses): the engine as gx-app runs it with a script of the benchmark's, the
// main thread's hold of the frame that handed the data over, and the process's memory figures.
#pragma once

#include <chrono>
#include <fstream>
#include <memory>
#include <string>

#include <lua.hpp>
#include <malloc.h>

#include "bench/HeadlessFrame.h"

#include "2d/Scene.h"
#include "scripting/lua/LuaEngine.h"
#include "scripting/lua/LuaStack.h"
#include "shell/AppDelegate.h"

namespace gxbench {

// A figure of /proc/self/status in MiB ("VmRSS", "VmHWM"; the file gives kB).
inline double statusMebibytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.compare(0, field.size() + 1, field + ":") == 0) return std::stod(line.substr(field.size() + 1)) / 1024.0;
  }
  return 0;
}

// The high-water mark starts again from what the process holds now.
inline void resetPeak() {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
}

// What the global function `function` answers, as a number; -2 when it fails.
inline long callNumber(lua_State* L, const char* function) {
  lua_getglobal(L, function);
  if (lua_pcall(L, 0, 1, 0) != 0) {
    lua_pop(L, 1);
    return -2;
  }
  const long value = static_cast<long>(lua_tonumber(L, -1));
  lua_pop(L, 1);
  return value;
}

// The engine as gx-app runs it: the director's frames on a headless GL surface over an empty
// scene, and the script engine with the shell's modules, `script` run in it.
class ScriptedSession {
 public:
  explicit ScriptedSession(const char* script) {
    if (!_frames->start(960, 640)) {
      _failure = "no headless GL surface";
      return;
    }
    _frames->director()->runWithScene(gx::Scene::create());
    _frames->frame();
    gx::LuaStack::setStartupModules(AppDelegate::scriptModules());
    _engine = gx::LuaEngine::getInstance();
    gx::ScriptEngineManager::getInstance()->setScriptEngine(_engine);
    if (_engine->executeString(script) != 0) _failure = "the benchmark's script did not run";
  }
  ~ScriptedSession() {
    _frames.reset();  // the scene goes while the script engine can still forget its objects
    if (_engine != nullptr) gx::ScriptEngineManager::getInstance()->removeScriptEngine();
  }
  ScriptedSession(const ScriptedSession&) = delete;
  ScriptedSession& operator=(const ScriptedSession&) = delete;

  // Null when the session runs, else what is missing.
  const char* failure() const { return _failure; }
  gx::LuaEngine& engine() { return *_engine; }

  // Runs frames until the global function `function` answers `value`: the time of the frame
  // after which it first did, in milliseconds, or -1 when a minute passed first.
  double holdUntil(const char* function, long value) {
    lua_State* L = _engine->getLuaStack()->getLuaState();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < deadline) {
      const auto start = std::chrono::steady_clock::now();
      _frames->frame();
      const auto took = std::chrono::steady_clock::now() - start;
      if (callNumber(L, function) == value) return std::chrono::duration<double, std::milli>(took).count();
    }
    return -1;
  }

 private:
  std::unique_ptr<DirectorSession> _frames = std::make_unique<DirectorSession>();
  gx::LuaEngine* _engine = nullptr;
  const char* _failure = nullptr;
};

}  // namespace gxbench
