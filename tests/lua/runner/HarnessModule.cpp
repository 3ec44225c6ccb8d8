// The native module "gxtest.native": what a script test needs of the engine around it.
#include <lua.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "2d/Scene.h"
#include "LuaHarness.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "base/Event.h"
#include "base/EventDispatcher.h"
#include "host/Motion.h"
#include "host/RunLoop.h"
#include "base/IMEDispatcher.h"
#include "platform/GLView.h"
#include "platform/ios/CCEAGLView.h"
#include "scripting/lua/LuaBasicConversions.h"

namespace gxtest {

namespace {

LuaHarness& harness() {
  return *LuaHarness::current();
}

// frames(n): runs n frames of the director on the fixed clock, each after a turn of the main
// run loop, as the shell runs them.
int frames(lua_State* L) {
  const int count = static_cast<int>(luaL_optinteger(L, 1, 1));
  for (int i = 0; i < count; ++i) {
    host::RunLoop::main().runOnce();
    harness().stepFrames(1);
  }
  return 0;
}

// The platform view, when the script asked for it; else null.
gx::CCEAGLView* platformView() {
  return harness().scene().eaglView();
}

// touch(phase, id, x, y [, id, x, y ...]): touches through the GL view, at view pixels
// (origin top-left); phase "began", "moved", "ended" or "cancelled".
int touch(lua_State* L) {
  using Handler = void (gx::GLView::*)(int, intptr_t[], float[], float[]);
  // The platform view takes its touches in points, as the platform reports them (a touch
  // while the keyboard is up closes it, as on the device).
  using ViewHandler = void (gx::CCEAGLView::*)(const std::vector<gx::CCEAGLView::UITouch>&);
  struct Phase {
    const char* name;
    Handler handler;
    ViewHandler viewHandler;
  };
  static const Phase kPhases[] = {
      {"began", &gx::GLView::handleTouchesBegin, &gx::CCEAGLView::touchesBegan},
      {"moved", &gx::GLView::handleTouchesMove, &gx::CCEAGLView::touchesMoved},
      {"ended", &gx::GLView::handleTouchesEnd, &gx::CCEAGLView::touchesEnded},
      {"cancelled", &gx::GLView::handleTouchesCancel, &gx::CCEAGLView::touchesCancelled},
  };
  const std::string phase = luaL_checkstring(L, 1);
  const int count = (lua_gettop(L) - 1) / 3;
  std::vector<intptr_t> ids;
  std::vector<float> xs;
  std::vector<float> ys;
  for (int i = 0; i < count; ++i) {
    ids.push_back(static_cast<intptr_t>(luaL_checkinteger(L, 2 + 3 * i)));
    xs.push_back(static_cast<float>(luaL_checknumber(L, 3 + 3 * i)));
    ys.push_back(static_cast<float>(luaL_checknumber(L, 4 + 3 * i)));
  }
  const Phase* found = nullptr;
  for (const Phase& entry : kPhases) {
    if (phase == entry.name) found = &entry;
  }
  if (found == nullptr) return luaL_error(L, "unknown touch phase '%s'", phase.c_str());
  if (gx::CCEAGLView* eagl = platformView()) {
    std::vector<gx::CCEAGLView::UITouch> touches;
    const float scale = eagl->contentScaleFactor();
    for (int i = 0; i < count; ++i) touches.push_back({ids[i], xs[i] / scale, ys[i] / scale});
    (eagl->*(found->viewHandler))(touches);
    return 0;
  }
  gx::GLView* view = gx::Director::getInstance()->getOpenGLView();
  (view->*(found->handler))(count, ids.data(), xs.data(), ys.data());
  return 0;
}

// key(code, pressed): a key event through the director's dispatcher, as the view sends it.
int key(lua_State* L) {
  gx::EventKeyboard event(static_cast<gx::EventKeyboard::KeyCode>(luaL_checkinteger(L, 1)),
                          lua_toboolean(L, 2) != 0);
  gx::Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
  return 0;
}

// The platform view's text input, as the window's input method hands it over; without a
// platform view, text goes to the engine's IME as the view would send it.

// typeText(text): committed text (a line feed is the return key).
int typeText(lua_State* L) {
  size_t length = 0;
  const char* text = luaL_checklstring(L, 1, &length);
  if (gx::CCEAGLView* view = platformView()) {
    view->insertText(std::string(text, length));
  } else {
    gx::IMEDispatcher::sharedDispatcher()->dispatchInsertText(text, length);
  }
  return 0;
}

int backspace(lua_State*) {
  if (gx::CCEAGLView* view = platformView()) {
    view->deleteBackward();
  } else {
    gx::IMEDispatcher::sharedDispatcher()->dispatchDeleteBackward();
  }
  return 0;
}

// preedit(text [, caret]): the input method's composition; commit() commits it.
int preedit(lua_State* L) {
  if (gx::CCEAGLView* view = platformView()) {
    const std::string text = luaL_checkstring(L, 1);
    view->setMarkedText(text, lua_isnoneornil(L, 2) ? std::string::npos : static_cast<size_t>(luaL_checkinteger(L, 2)));
  }
  return 0;
}

int commit(lua_State*) {
  if (gx::CCEAGLView* view = platformView()) view->unmarkText();
  return 0;
}

// paste(text): the clipboard's text pasted.
int paste(lua_State* L) {
  size_t length = 0;
  const char* text = luaL_checklstring(L, 1, &length);
  if (gx::CCEAGLView* view = platformView()) view->pasteText(std::string(text, length));
  return 0;
}

// keyboardShown() -> whether the (virtual) keyboard is up.
int keyboardShown(lua_State* L) {
  gx::CCEAGLView* view = platformView();
  lua_pushboolean(L, view != nullptr && view->isKeyboardShown());
  return 1;
}

// accelerate(x, y, z, timestamp): an accelerometer reading from the motion source, delivered
// where the next frame delivers it (the frame queue), before the call returns.
int accelerate(lua_State* L) {
  host::MotionManager::injectReading(
      {luaL_checknumber(L, 1), luaL_checknumber(L, 2), luaL_checknumber(L, 3), luaL_optnumber(L, 4, 0)});
  host::RunLoop::main().runFrameTasks();
  return 0;
}

// pixel(x, y) -> r, g, b, a of the last frame (GL coordinates: origin bottom-left).
int pixel(lua_State* L) {
  const Pixel value = harness().scene().pixelAt(static_cast<int>(luaL_checkinteger(L, 1)),
                                                static_cast<int>(luaL_checkinteger(L, 2)));
  for (uint8_t channel : {value.r, value.g, value.b, value.a}) lua_pushinteger(L, channel);
  return 4;
}

// log() -> the lines the engine logged since the last clearLog(), as an array.
int log(lua_State* L) {
  ccvector_std_string_to_luaval(L, harness().logLines());
  return 1;
}

int clearLog(lua_State*) {
  harness().clearLog();
  return 0;
}

// collect(): a full garbage collection, then the autorelease pool drained as a frame's end
// does.
int collect(lua_State* L) {
  lua_gc(L, LUA_GCCOLLECT, 0);
  gx::PoolManager::getInstance()->getCurrentPool()->clear();
  return 0;
}

// The memory a script may hold, for the tests of what a script sees when it runs out: the
// state's own allocator behind a bound, which refuses what would pass it (as a device that has
// no more to give would).
struct MemoryLimit {
  lua_Alloc inner = nullptr;  // the state's allocator
  void* innerData = nullptr;
  size_t held = 0;   // bytes the state holds
  size_t bound = 0;  // the most it may hold
};

MemoryLimit& memoryLimit() {
  static MemoryLimit limit;
  return limit;
}

void* allocateWithinLimit(void* data, void* block, size_t oldSize, size_t newSize) {
  auto* limit = static_cast<MemoryLimit*>(data);
  if (newSize > oldSize && limit->held + (newSize - oldSize) > limit->bound) return nullptr;
  void* result = limit->inner(limit->innerData, block, oldSize, newSize);
  if (result != nullptr || newSize == 0) limit->held = limit->held - oldSize + newSize;
  return result;
}

// limitMemory(extraBytes): from now on the state may hold at most what it holds now (after a
// full collection) and `extraBytes` more. limitMemory(): no bound any more.
int limitMemory(lua_State* L) {
  MemoryLimit& limit = memoryLimit();
  void* data = nullptr;
  const bool limited = lua_getallocf(L, &data) == allocateWithinLimit;
  if (lua_isnoneornil(L, 1)) {
    if (limited) lua_setallocf(L, limit.inner, limit.innerData);
    return 0;
  }
  if (!limited) limit.inner = lua_getallocf(L, &limit.innerData);
  lua_gc(L, LUA_GCCOLLECT, 0);
  limit.held = static_cast<size_t>(lua_gc(L, LUA_GCCOUNT, 0)) * 1024 + static_cast<size_t>(lua_gc(L, LUA_GCCOUNTB, 0));
  limit.bound = limit.held + static_cast<size_t>(luaL_checknumber(L, 1));
  lua_setallocf(L, allocateWithinLimit, &limit);
  return 0;
}

// waitingFrameTasks() -> the tasks other threads handed to the next frame, not run yet.
int waitingFrameTasks(lua_State* L) {
  lua_pushinteger(L, static_cast<lua_Integer>(host::RunLoop::main().waitingFrameTasks()));
  return 1;
}

// registryCount(key) -> the entries of the registry table under key (0 when none).
int registryCount(lua_State* L) {
  lua_getfield(L, LUA_REGISTRYINDEX, luaL_checkstring(L, 1));
  int count = 0;
  if (lua_istable(L, -1)) {
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
      ++count;
      lua_pop(L, 1);
    }
  }
  lua_pushinteger(L, count);
  return 1;
}

// emptied(type) -> a userdata of the registered class `type` that holds no object, as one
// looks once its object is gone.
int emptied(lua_State* L) {
  const char* type = luaL_checkstring(L, 1);
  *static_cast<void**>(lua_newuserdata(L, sizeof(void*))) = nullptr;
  luaL_getmetatable(L, type);
  lua_setmetatable(L, -2);
  return 1;
}

// drawCalls() -> the draw calls of the last frame, as the renderer counts them.
int drawCalls(lua_State* L) {
  lua_pushinteger(L, static_cast<lua_Integer>(harness().scene().drawCalls()));
  return 1;
}

// scene() -> the running scene.
int scene(lua_State* L) {
  object_to_luaval<gx::Scene>(L, "cc.Scene", gx::Director::getInstance()->getRunningScene());
  return 1;
}

// fail(message) and pass(): what the helper's checks report.
int fail(lua_State* L) {
  harness().recordFailure(luaL_checkstring(L, 1));
  return 0;
}

int pass(lua_State*) {
  harness().recordPass();
  return 0;
}

int openNative(lua_State* L) {
  static const luaL_Reg functions[] = {
      {"frames", frames},         {"touch", touch},     {"key", key},
      {"accelerate", accelerate}, {"pixel", pixel},     {"log", log},
      {"clearLog", clearLog},     {"collect", collect}, {"registryCount", registryCount},
      {"scene", scene},           {"fail", fail},       {"pass", pass},
      {"drawCalls", drawCalls},   {"emptied", emptied}, {"typeText", typeText},
      {"backspace", backspace},   {"preedit", preedit}, {"commit", commit},
      {"paste", paste},           {"keyboardShown", keyboardShown},
      {"waitingFrameTasks", waitingFrameTasks}, {"limitMemory", limitMemory},
      {nullptr, nullptr},
  };
  lua_newtable(L);
  luaL_register(L, nullptr, functions);
  addHarnessObjectFunctions(L);
  return 1;
}

}  // namespace

void openHarnessModule(lua_State* L) {
  lua_getglobal(L, "package");
  lua_getfield(L, -1, "preload");
  lua_pushcfunction(L, openNative);
  lua_setfield(L, -2, "gxtest.native");
  lua_pop(L, 2);
}

}  // namespace gxtest
