/*
 * Carries asset updater notifications to script functions along two paths. For AssetsManager, a
 * bridge set as the manager's delegate turns its callbacks into script events, and
 * ScriptHandlerMgr finds the function by bridge and handler type. For AssetsManagerEx, a
 * listener's callback holds the function id itself and calls it through the engine's stack. The
 * first path therefore depends on registering with the same bridge that receives the callbacks,
 * the second on the id living as long as the callback.
 */
#include "scripting/lua-bindings/manual/lua_gx_hot_update_manual.h"

#include <memory>
#include <string>

#include <lua.hpp>

#include "base/ConsoleLog.h"
#include "network/AssetsManagerEx.h"
#include "network/EventAssetsManagerEx.h"
#include "scripting/lua-bindings/manual/LuaManualSupport.h"
#include "scripting/lua/LuaBasicConversions.h"
#include "scripting/lua/LuaEngine.h"
#include "scripting/lua/ScriptHandlerMgr.h"
#include "scripting/lua/tolua_fix.h"
#include "math/NumberCasts.h"

namespace gx {

namespace {

using HandlerType = ScriptHandlerMgr::HandlerType;

// An event whose type has no function on this bridge is dropped. The event data points at the
// local `value`, which is gone once this call returns.
void forwardToScript(void* bridge, HandlerType type, int value) {
  if (ScriptHandlerMgr::getInstance()->getObjectHandler(bridge, type) == 0) return;
  ScriptHandlerEventData data(bridge, &value);
  LuaEngine::getInstance()->handleEvent(type, &data);
}

// A script function id held by a listener's callback, released when the last copy goes.
struct HeldFunction {
  explicit HeldFunction(int id) : handler(id) {}
  ~HeldFunction() { lua_manual::releaseFunction(handler); }
  // A copy's destructor would release the same id a second time, so callbacks share one holder
  // through a shared_ptr.
  HeldFunction(const HeldFunction&) = delete;
  HeldFunction& operator=(const HeldFunction&) = delete;
  int handler;
};

}  // namespace

void LuaAssetsManagerDelegateProtocol::onError(extension::AssetsManager::ErrorCode errorCode) {
  forwardToScript(this, HandlerType::ASSETS_UPDATE_FAILED, static_cast<int>(errorCode));
}

void LuaAssetsManagerDelegateProtocol::onProgress(int percent) {
  forwardToScript(this, HandlerType::ASSETS_UPDATE_PROGRESS, percent);
}

void LuaAssetsManagerDelegateProtocol::onSuccess() {
  forwardToScript(this, HandlerType::ASSETS_UPDATE_SUCCEEDED, 0);
}

}  // namespace gx

namespace gx::lua_extension {

namespace manual = gx::lua_manual;
using extension::AssetsManager;
using extension::AssetsManagerEx;
using extension::EventAssetsManagerEx;
using extension::EventListenerAssetsManagerEx;

int AssetsManager_setDelegate(lua_State* L) {
  auto* manager = manual::self<AssetsManager>(L, "cc.AssetsManager", "lua_gx_AssetsManager_setDelegate");
  lua::requireWordedCount(L, "%s has wrong number of arguments: %d, was expecting %d\n", "cc.AssetsManager:setDelegate",
                          2, 2);
  // A later call finds the bridge set by the first and adds to it, so functions of several kinds
  // gather on one bridge.
  auto* bridge = dynamic_cast<LuaAssetsManagerDelegateProtocol*>(manager->getDelegate());
  if (bridge == nullptr) {
    bridge = new LuaAssetsManagerDelegateProtocol();
    manager->setUserObject(bridge);
    manager->setDelegate(bridge);
    // Gives up the reference from `new`, leaving the bridge to the manager's user object; it must
    // follow setUserObject.
    bridge->release();
  }
  const int handler = toluafix_ref_function(L, 2, 0);
  // The kind is an offset from ASSETS_UPDATE_PROGRESS: 0 registers the function that onProgress
  // looks up.
  const int kind = gx::saturatingCast<int>(tolua_tonumber(L, 3, 0));
  ScriptHandlerMgr::getInstance()->addObjectHandler(
      bridge, handler, static_cast<ScriptHandlerMgr::HandlerType>(static_cast<int>(ScriptHandlerMgr::HandlerType::ASSETS_UPDATE_PROGRESS) + kind));
  return 0;
}

int EventListenerAssetsManagerEx_create(lua_State* L) {
  lua::requireWordedCount(L, "%s has wrong number of arguments: %d, was expecting %d \n", "create", 2, 2);
  // The updater is an updater or nil (a listener that hears none); any other value is refused
  // before the engine reads it as one.
  AssetsManagerEx* manager = nullptr;
  if (!lua_isnil(L, 2) && !luaval_to_object<AssetsManagerEx>(L, 2, "cc.AssetsManagerEx", &manager)) {
    lua::raiseInvalidArguments(L, "lua_gx_extension_EventListenerAssetsManagerEx_create");
  }
  // Taken after the checks that can raise, so a refused call leaves no id behind.
  auto function = std::make_shared<HeldFunction>(toluafix_ref_function(L, 3, 0));
  // The updater's events carry what its downloads brought (messages, asset ids): the event
  // reaches the script inside the call's protection.
  auto* listener = EventListenerAssetsManagerEx::create(manager, [function](EventAssetsManagerEx* event) {
    LuaStack* stack = manual::engineStack();
    if (stack == nullptr || function->handler == 0) return;
    // The returned 1 counts the values pushed for the function: the event alone.
    stack->callHandler(function->handler, {"updater event"}, [event](lua_State* L) {
      object_to_luaval<Ref>(L, "cc.EventAssetsManagerEx", event);
      return 1;
    });
    stack->clean();
  });
  if (listener == nullptr) {
    lua_pushnil(L);
  } else {
    object_to_luaval<EventListenerAssetsManagerEx>(L, "cc.EventListenerAssetsManagerEx", listener);
  }
  return 1;
}

}  // namespace gx::lua_extension
