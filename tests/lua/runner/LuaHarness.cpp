#include "LuaHarness.h"

#include <cstdio>

#include <lua.hpp>
#include <tolua++.h>

#include "base/ScriptSupport.h"
#include "scripting/lua/LuaStack.h"

namespace gxtest {

LuaHarness* LuaHarness::s_current = nullptr;

namespace {

// Declares the Lua classes of the engine objects the harness hands to scripts, for each one
// no binding module has registered yet, so that they can be pushed.
int registerHarnessClasses(lua_State* L) {
  static const struct {
    const char* type;
    const char* shortName;
    const char* base;
  } kClasses[] = {
      {"cc.Ref", "Ref", ""},
      {"cc.Node", "Node", "cc.Ref"},
      {"cc.Scene", "Scene", "cc.Node"},
      {"cc.Layer", "Layer", "cc.Node"},
      {"cc.Touch", "Touch", "cc.Ref"},
      {"cc.Event", "Event", "cc.Ref"},
  };
  tolua_open(L);
  tolua_module(L, "cc", 0);
  tolua_beginmodule(L, "cc");
  for (const auto& cls : kClasses) {
    luaL_getmetatable(L, cls.type);
    const bool registered = lua_istable(L, -1);
    lua_pop(L, 1);
    if (registered) continue;
    tolua_usertype(L, cls.type);
    tolua_cclass(L, cls.shortName, cls.type, cls.base, nullptr);
  }
  tolua_endmodule(L);
  return 0;
}

// The binding modules the shell registers after the script engine exists, in the shell's
// order: every module built so far is listed here, so script tests see what a game sees.
const gx::LuaModuleRegistration kShellModules[] = {
    registerHarnessClasses,
};

// Until the Lua engine exists, object deaths reach the stack through this engine.
class HarnessEngine : public gx::ScriptEngineProtocol {
 public:
  explicit HarnessEngine(gx::LuaStack* stack) : stack_(stack) { stack_->retain(); }
  ~HarnessEngine() override { stack_->release(); }
  gx::LuaStack* stack() const { return stack_; }
  gx::ScriptType getScriptType() override { return gx::kScriptTypeLUA; }
  void removeScriptObjectByObject(gx::Ref* object) override { stack_->removeScriptObjectByObject(object); }
  void removeScriptHandler(int handler) override { stack_->removeScriptHandler(handler); }
  int reallocateScriptHandler(int handler) override { return stack_->reallocateScriptHandler(handler); }
  int executeString(const char* codes) override { return stack_->executeString(codes); }
  int executeScriptFile(const char* file) override { return stack_->executeScriptFile(file); }
  int executeGlobalFunction(const char* name) override { return stack_->executeGlobalFunction(name); }
  int sendEvent(gx::ScriptEvent*) override { return 0; }
  bool handleAssert(const char* message) override { return stack_->handleAssert(message); }
  bool parseConfig(ConfigType, const std::string&) override { return false; }

 private:
  gx::LuaStack* stack_;
};

gx::LuaStack* installedStack() {
  auto* engine = static_cast<HarnessEngine*>(gx::ScriptEngineManager::getInstance()->getScriptEngine());
  return engine != nullptr ? engine->stack() : nullptr;
}

// Error handler of the script's own chunk: the message with its traceback.
int traceback(lua_State* L) {
  luaL_traceback(L, L, lua_tostring(L, 1), 1);
  return 1;
}

}  // namespace

LuaHarness::LuaHarness() {
  s_current = this;
  previousSink_ = host::setLogSink([this](std::string_view line) {
    logLines_.emplace_back(line);
    std::printf("%.*s\n", static_cast<int>(line.size()), line.data());
  });
  scene_ = std::make_unique<SceneHarness>(kWidth, kHeight, SceneHarness::View::Flat2D);
  gx::ScriptEngineManager::getInstance()->setScriptEngine(new HarnessEngine(gx::LuaStack::create()));
  gx::LuaStack* stack = installedStack();
  for (gx::LuaModuleRegistration registration : kShellModules) stack->registerModule(registration);
  lua_State* L = stack->getLuaState();
  openHarnessModule(L);
  stack->addSearchPath(GX_LUA_TEST_DIR "/support");
}

LuaHarness::~LuaHarness() {
  // The scene's objects die first, while the script engine can still forget them.
  scene_.reset();
  gx::ScriptEngineManager::getInstance()->removeScriptEngine();
  host::setLogSink(std::move(previousSink_));
  s_current = nullptr;
}

lua_State* LuaHarness::state() const {
  return installedStack()->getLuaState();
}

void LuaHarness::stepFrames(int count) {
  for (int i = 0; i < count; ++i) scene_->drawFrame();
}

void LuaHarness::recordFailure(const std::string& message) {
  failures_.push_back(message);
}

bool LuaHarness::runScript(const std::string& path) {
  lua_State* L = state();
  lua_pushcfunction(L, traceback);
  bool ran = luaL_loadfile(L, path.c_str()) == 0 && lua_pcall(L, 0, 0, -2) == 0;
  if (!ran) std::printf("%s\n", lua_tostring(L, -1));
  lua_settop(L, 0);
  for (const std::string& failure : failures_) std::printf("FAILED: %s\n", failure.c_str());
  std::printf("%s: %d passed, %d failed\n", path.c_str(), passed_, static_cast<int>(failures_.size()));
  return ran && failures_.empty();
}

}  // namespace gxtest
