#include "LuaHarness.h"

#include <cstdio>
#include <fstream>

#include <lua.hpp>

#include "ConventionsModule.h"
#include "base/ScriptSupport.h"
#include "host/RunLoop.h"
#include "ios/LuaNativeInterface.h"
#include "scripting/lua/LuaEngine.h"
#include "shell/AppDelegate.h"

namespace gxtest {

LuaHarness* LuaHarness::s_current = nullptr;

bool LuaHarness::wantsPlatformView(const std::string& scriptPath) {
  std::ifstream script(scriptPath);
  std::string line;
  for (int i = 0; i < 5 && std::getline(script, line); ++i) {
    if (line.find("-- harness: platform view") == 0) return true;
  }
  return false;
}

LuaHarness::LuaHarness(bool platformView) {
  s_current = this;
  previousSink_ = host::setLogSink([this](std::string_view line) {
    logLines_.emplace_back(line);
    std::printf("%.*s\n", static_cast<int>(line.size()), line.data());
  });
  scene_ = std::make_unique<SceneHarness>(
      kWidth, kHeight, SceneHarness::View::Flat2D, false,
      platformView ? SceneHarness::Surface::Platform : SceneHarness::Surface::Test);
  gx::LuaStack::setStartupModules(AppDelegate::scriptModules());
  gx::LuaEngine* engine = gx::LuaEngine::getInstance();
  gx::ScriptEngineManager::getInstance()->setScriptEngine(engine);
  gx::LuaStack* stack = engine->getLuaStack();
  // What the shell adds after the script engine exists, so script tests see what a game sees;
  // then the classes of the objects the harness hands out.
  AppDelegate::installScriptModules(stack, RegisterLNI);
  stack->registerModule(registerHarnessModule);
  // The test module of the binding conventions (tests/lua/tables).
  stack->registerModule(register_all_gx_conventions);
  lua_State* L = stack->getLuaState();
  openHarnessModule(L);
  registerHarnessNativeClasses();
  stack->addSearchPath(GX_LUA_TEST_DIR "/support");
  // One frame makes the scene the running one before the script starts.
  stepFrames(1);
}

LuaHarness::~LuaHarness() {
  scene_.reset();
  gx::ScriptEngineManager::getInstance()->removeScriptEngine();
  host::setLogSink(std::move(previousSink_));
  s_current = nullptr;
}

lua_State* LuaHarness::state() const {
  return gx::LuaEngine::getInstance()->getLuaStack()->getLuaState();
}

void LuaHarness::stepFrames(int count) {
  for (int i = 0; i < count; ++i) {
    // A turn of the main run loop between frames, as in the shell; what workers handed to the
    // main thread arrives inside the frame.
    host::RunLoop::main().runOnce();
    scene_->drawFrame();
  }
}

void LuaHarness::recordFailure(const std::string& message) {
  failures_.push_back(message);
}

bool LuaHarness::runScript(const std::string& path) {
  gx::LuaStack* stack = gx::LuaEngine::getInstance()->getLuaStack();
  lua_State* L = stack->getLuaState();
  bool ran = luaL_loadfile(L, path.c_str()) == 0;
  if (ran) {
    // Run as the engine runs every script: an error is logged with its traceback.
    // The script stands for the game's own loop: the frames it runs are the outermost.
    ran = !stack->dispatch({{"test script", path.c_str()}, gx::ScriptCallee::pushed(), nullptr, 0, nullptr, true})
               .failed();
  } else {
    std::printf("%s\n", lua_tostring(L, -1));
  }
  lua_settop(L, 0);
  // The scene's objects go now, so that checks in their exit handlers count too; they die
  // while the script engine can still forget them.
  scene_.reset();
  for (const std::string& failure : failures_) std::printf("FAILED: %s\n", failure.c_str());
  std::printf("%s: %d passed, %d failed\n", path.c_str(), passed_, static_cast<int>(failures_.size()));
  // A script that checked nothing proves nothing (a check skipped by a branch or an early
  // return looks like a pass otherwise).
  if (ran && passed_ == 0 && failures_.empty()) std::printf("FAILED: %s ran no check\n", path.c_str());
  return ran && failures_.empty() && passed_ > 0;
}

}  // namespace gxtest
