// The script surface: each input is turned into a small Lua program that calls bound functions
// of every script module (cc, ccui, ccs, sp, ccexp) with arguments of random kinds: nil,
// booleans, huge, negative and non-finite numbers, strings, tables of odd fields, functions,
// objects the program made before and objects that died at a frame in between. Each call runs
// under pcall, so a script error is an answer; a crash, a sanitizer report, a hang or an
// unbounded allocation is a finding. The engine runs headless with a director and a scene, as
// a game does, and every input starts from the same scene.
//
// The program is plain text: with GX_FUZZ_LOG set, it is printed before it runs, so a finding
// reads as the script that reproduces it. That script, under the line "-- script_surface
// program", is how a finding is kept in regressions/script_surface/: the bytes of an input name
// functions by their place in the list of bindings, which every new binding shifts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <lua.hpp>

#include "FuzzSupport.h"
#include "2d/Scene.h"
#include "base/Director.h"
#include "base/RefPtr.h"
#include "base/ScriptSupport.h"
#include "ios/LuaNativeInterface.h"
#include "platform/ios/GLViewImpl.h"
#include "scripting/lua/LuaEngine.h"
#include "shell/AppDelegate.h"

namespace {

// Gathers the callable entries of the script modules, sorted, so an input names the same
// function in every run. Entries that leave the process, end the director, touch the network,
// change files outside the scratch folder or wait are not offered: they are not faults when
// they do what they say.
const char* const kPrelude = R"lua(
local fz = { pool = {}, calls = {} }
local skipClass = {
  XMLHttpRequest = true, WebSocket = true, HTTPRequest = true, Downloader = true,
  AssetsManager = true, AssetsManagerEx = true, Console = true, FileUtils = true,
  Application = true, UserDefault = true, LuaObjcBridge = true, LuaJavaBridge = true,
}
local skipMethod = {
  ["end"] = true, endToLua = true, restart = true, mainLoop = true, purgeDirector = true,
  destroyInstance = true, purgeSharedDirector = true, exit = true, openURL = true,
  saveToFile = true, writeToFile = true, sleep = true, popScene = true, popToSceneStackLevel = true,
}
for _, moduleName in ipairs({ "cc", "ccui", "ccs", "sp", "ccexp" }) do
  local module = _G[moduleName]
  if type(module) == "table" then
    for className, class in pairs(module) do
      if type(class) == "table" and not skipClass[className] then
        for name, fn in pairs(class) do
          if type(fn) == "function" and type(name) == "string" and not skipMethod[name]
              and not name:find("^%.") and name ~= "delete" then
            fz.calls[#fz.calls + 1] = moduleName .. "." .. className .. "." .. name
          end
        end
      end
    end
  end
end
table.sort(fz.calls)
function fz.call(fn, ...)
  local ok, result = pcall(fn, ...)
  if ok then return result end
end
__fz = fz
)lua";

// The argument kinds, as Lua expressions; `P` is the pool of values the program made.
const char* const kArguments[] = {
    "nil", "true", "false", "0", "1", "-1", "2", "0.5", "7", "255", "1e300", "-1e300", "2147483648",
    "3e9", "-2147483649", "0/0", "1/0", "-1/0", "2^53", "''", "'a'", "'0x10'", "'DejaVu Sans'", "{}",
    "{x=1e300,y=-1e300}", "{width=-1e10,height=3e9}", "{x=0,y=0,width=16,height=16}",
    "{width=4,height=4}", "{r=256,g=-1,b=7.9,a=1e300}", "{1,2,3}", "function() end", "cc",
};
constexpr size_t kArgumentKinds = sizeof(kArguments) / sizeof(kArguments[0]);
constexpr int kPoolSize = 8;
constexpr int kMostArguments = 6;
constexpr int kMostSteps = 48;

// The input read a byte at a time; zeros once it is used up.
class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ >= size_; }
  unsigned next() { return at_ < size_ ? data_[at_++] : 0; }
  unsigned next16() { return next() | (next() << 8); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

struct Engine {
  gx::RefPtr<gx::GLView> view;
  gx::RefPtr<gx::Scene> scene;
  lua_State* L = nullptr;
  std::vector<std::string> calls;
};

void runFrame() {
  gx::Director::getInstance()->mainLoop();
}

int frameFromScript(lua_State*) {
  runFrame();
  return 0;
}

Engine& engine() {
  static Engine* made = [] {
    gxfuzz::quietLog();
    gxfuzz::emptyBundle();
    auto* state = new Engine();
    gx::GLViewImpl* view = gx::GLViewImpl::createWithRect("fuzz", gx::Rect(0, 0, 64, 64));
    if (view == nullptr) std::abort();  // no GL: nothing to fuzz
    state->view = view;
    gx::Director* director = gx::Director::getInstance();
    director->setOpenGLView(view);
    director->setProjection(gx::Director::PROJECTION_2D);
    state->scene = gx::Scene::create();
    director->runWithScene(state->scene.get());

    gx::LuaStack::setStartupModules(AppDelegate::scriptModules());
    gx::LuaEngine* lua = gx::LuaEngine::getInstance();
    gx::ScriptEngineManager::getInstance()->setScriptEngine(lua);
    AppDelegate::installScriptModules(lua->getLuaStack(), RegisterLNI);
    state->L = lua->getLuaStack()->getLuaState();
    if (luaL_dostring(state->L, kPrelude) != 0) std::abort();
    lua_getglobal(state->L, "__fz");
    lua_pushcfunction(state->L, frameFromScript);
    lua_setfield(state->L, -2, "frame");
    lua_getfield(state->L, -1, "calls");
    const size_t count = lua_objlen(state->L, -1);
    for (size_t i = 1; i <= count; ++i) {
      lua_rawgeti(state->L, -1, static_cast<int>(i));
      state->calls.emplace_back(lua_tostring(state->L, -1));
      lua_pop(state->L, 1);
    }
    lua_settop(state->L, 0);
    runFrame();
    return state;
  }();
  return *made;
}

std::string argument(Bytes& bytes) {
  const unsigned kind = bytes.next();
  // A quarter of the arguments are values the program made.
  if (kind % 4 == 0) return "P[" + std::to_string(1 + (kind / 4) % kPoolSize) + "]";
  return kArguments[(kind / 4) % kArgumentKinds];
}

// One statement: a call stored into the pool, or a frame in between.
std::string statement(Bytes& bytes, const std::vector<std::string>& calls) {
  const unsigned what = bytes.next();
  if (what % 16 == 0) return "__fz.frame()\n";
  const std::string& function = calls[bytes.next16() % calls.size()];
  const int slot = 1 + static_cast<int>(what / 16) % kPoolSize;
  // The receiver: the class table (statics, constructors) or a value of the pool.
  const unsigned receiver = bytes.next();
  const std::string owner = function.substr(0, function.rfind('.'));
  std::string text = "P[" + std::to_string(slot) + "] = call(" + function + ", ";
  text += receiver % 2 == 0 ? owner : "P[" + std::to_string(1 + (receiver / 2) % kPoolSize) + "]";
  const int count = static_cast<int>(bytes.next() % (kMostArguments + 1));
  for (int i = 0; i < count; ++i) text += ", " + argument(bytes);
  return text + ")\n";
}

std::string program(Bytes& bytes, const std::vector<std::string>& calls) {
  std::string text =
      "local call, P = __fz.call, {}\n"
      "P[1] = cc.Node:create(); P[2] = cc.Sprite:create(); P[3] = cc.Layer:create()\n"
      "P[4] = cc.Director:getInstance():getRunningScene(); P[5] = cc.Director:getInstance()\n"
      "P[4]:addChild(P[1])\n";
  for (int step = 0; step < kMostSteps && !bytes.empty(); ++step) text += statement(bytes, calls);
  return text;
}

// An input that starts with that line (a Lua comment) is a program as written, run after the
// same prelude and from the same scene. Only the replay in the test build reads it, from files
// we keep: the fuzzer itself never runs free Lua, whose `os` and `io` reach the machine.
std::string programOf(const uint8_t* data, size_t size, const std::vector<std::string>& calls) {
#ifndef GX_LIBFUZZER
  static const char kScriptLine[] = "-- script_surface program\n";
  const size_t lineLength = sizeof(kScriptLine) - 1;
  if (size >= lineLength && std::memcmp(data, kScriptLine, lineLength) == 0) {
    return std::string(reinterpret_cast<const char*>(data), size);
  }
#endif
  Bytes bytes(data, size);
  return program(bytes, calls);
}

// Back to the scene every input starts from: the program's view, scenes and nodes go.
void resetEngine(Engine& state) {
  gx::Director* director = gx::Director::getInstance();
  if (director->getOpenGLView() != state.view.get()) director->setOpenGLView(state.view.get());
  director->resume();
  director->setProjection(gx::Director::PROJECTION_2D);
  if (director->getRunningScene() != state.scene.get()) director->replaceScene(state.scene.get());
  runFrame();
  state.scene->removeAllChildren();
  state.scene->setVisible(true);
  runFrame();
  lua_settop(state.L, 0);
  lua_gc(state.L, LUA_GCCOLLECT, 0);
  gxfuzz::endFrame();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Engine& state = engine();
  if (state.calls.empty()) return 0;
  const std::string text = programOf(data, size, state.calls);
  if (std::getenv("GX_FUZZ_LOG") != nullptr) std::fprintf(stderr, "%s", text.c_str());
  if (luaL_loadbuffer(state.L, text.data(), text.size(), "=fuzz") == 0) lua_pcall(state.L, 0, 0, 0);
  runFrame();
  resetEngine(state);
  return 0;
}
