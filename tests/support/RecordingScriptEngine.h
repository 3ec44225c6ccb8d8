// A script engine for tests: installs itself as the engine's script engine and records what
// the engine sends it (scheduler ticks, dropped handlers) instead of running scripts. A test
// may hook the tick to act like a script function (unscheduling, scheduling, ...).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/ScriptSupport.h"

namespace gxtest {

class RecordingScriptEngine : public gx::ScriptEngineProtocol {
 public:
  struct Tick {
    int handler;
    float elapsed;
  };

  // Installs a new recording engine (the manager owns it) and returns it.
  static RecordingScriptEngine* install();
  // Removes the installed engine, whatever it is.
  static void uninstall();

  gx::ScriptType getScriptType() override { return gx::kScriptTypeLUA; }
  void removeScriptObjectByObject(gx::Ref*) override {}
  void removeScriptHandler(int handler) override { removedHandlers.push_back(handler); }
  int reallocateScriptHandler(int handler) override { return handler; }
  int executeString(const char*) override { return 0; }
  int executeScriptFile(const char*) override { return 0; }
  int executeGlobalFunction(const char*) override { return 0; }
  int sendEvent(gx::ScriptEvent* event) override;
  bool handleAssert(const char*) override { return false; }
  bool parseConfig(ConfigType type, const std::string& text) override {
    configs.push_back({static_cast<int>(type), text});
    return false;
  }

  struct Config {
    int type;
    std::string text;
  };

  std::vector<Tick> ticks;                                   // every scheduler tick, in order
  std::vector<int> removedHandlers;                          // every handler the engine asked to drop
  std::vector<int> otherEventKinds;                          // kinds of every other event
  std::vector<Config> configs;                               // every configuration text handed over
  std::function<void(const gx::ScriptEvent&)> onOtherEvent;  // runs after such a kind is recorded
  std::function<void(const Tick&)> onTick;  // runs after a tick is recorded, as a script would
};

}  // namespace gxtest
