// The engine as a script test sees it: a director running an empty scene on a headless
// surface, one point to one pixel, on a fixed clock (1/60 s a frame), and the script engine
// with every binding module registered so far. Scripts reach it through the native module
// "gxtest.native" that the helper module "gxtest" (tests/lua/support/gxtest.lua) wraps.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <lua.hpp>

#include "host/Log.h"
#include "support/SceneHarness.h"

namespace gxtest {

class LuaHarness {
 public:
  static constexpr int kWidth = 160;
  static constexpr int kHeight = 120;

  // With `platformView`, the director draws through the platform's own view (native
  // subviews, the keyboard and text input as in the shell); a script asks for it with the line
  // "-- harness: platform view" among its first lines.
  explicit LuaHarness(bool platformView = false);
  static bool wantsPlatformView(const std::string& scriptPath);
  ~LuaHarness();
  LuaHarness(const LuaHarness&) = delete;
  LuaHarness& operator=(const LuaHarness&) = delete;

  // Runs the script file, then lets the scene go; true when the script ran to its end, ran
  // at least one check and no check failed on the way (checks that fail inside handlers the
  // engine called count too). A harness runs one script.
  bool runScript(const std::string& path);

  // --- what the native module offers ---
  void stepFrames(int count);
  SceneHarness& scene() { return *scene_; }
  lua_State* state() const;
  const std::vector<std::string>& logLines() const { return logLines_; }
  void clearLog() { logLines_.clear(); }
  void recordFailure(const std::string& message);
  void recordPass() { ++passed_; }
  const std::vector<std::string>& failures() const { return failures_; }

  static LuaHarness* current() { return s_current; }

 private:
  std::unique_ptr<SceneHarness> scene_;  // destroyed before the script engine goes
  std::vector<std::string> logLines_;    // every engine log line since the last clear
  std::vector<std::string> failures_;    // failed checks, with their file and line
  int passed_ = 0;                       // checks that held
  host::LogSink previousSink_;

  static LuaHarness* s_current;
};

// Registers the native module as package.preload["gxtest.native"].
void openHarnessModule(lua_State* L);
// Declares the Lua classes of the engine objects the harness hands out (a binding module).
int registerHarnessModule(lua_State* L);
// Adds the functions that make and drive engine objects to the table on top of the stack.
void addHarnessObjectFunctions(lua_State* L);
// Registers the fake native classes that scripts reach through the script bridge.
void registerHarnessNativeClasses();

}  // namespace gxtest
