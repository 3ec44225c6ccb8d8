// The Lua script engine: the engine's only road into scripts. It owns the one LuaStack and
// turns what the engine reports into calls of the Lua functions registered for it:
// - ScriptEvents sent through sendEvent (node life cycle, menu items, call-function actions,
//   script timers, the scripted layer input, controls, named events);
// - handler-type events that listeners, delegates and wrappers created from scripts pass to
//   handleEvent with a ScriptHandlerMgr::HandlerType.
// Either way the function is found in ScriptHandlerMgr under the object and the type (or the
// event carries its function id), the arguments are pushed and the function runs through
// LuaStack::dispatch, the one road into scripts; its integer result is returned.
//
// Calls nest (a handler may remove a node, whose exit and cleanup events call Lua again):
// every call leaves the Lua stack at the height it found, so an outer binding keeps its own.
//
// Main thread only.
#pragma once

#include <functional>
#include <string>
#include <thread>

#include <lua.hpp>

#include "base/ScriptSupport.h"
#include "scripting/lua/LuaStack.h"
#include "scripting/lua/ScriptHandlerMgr.h"

namespace gx {

class CallFunc;
class MenuItem;
class __NotificationCenter;

class LuaEngine : public ScriptEngineProtocol {
 public:
  // The engine, created (with its stack and every core binding module) on first use.
  static LuaEngine* getInstance();
  // The engine when it exists, else null.
  static LuaEngine* defaultEngine() { return _defaultEngine; }
  ~LuaEngine() override;

  LuaStack* getLuaStack() const { return _stack; }

  ScriptType getScriptType() override { return kScriptTypeLUA; }
  // Forgets the object's userdata and reference entries, and releases all its handlers.
  // Every dying object reports here; one that dies on another thread (an image the texture
  // loader made) never reached a script and is left alone.
  void removeScriptObjectByObject(Ref* object) override;
  void removePlainScriptObject(ScriptHeldObject* object) override;
  // Bindings that keep state of their own beside engine objects hear here of each death
  // (main thread; the object is already partly destroyed and must not be used). Adding a
  // hook twice keeps one.
  using ObjectDeathHook = void (*)(Ref* object);
  static void addObjectDeathHook(ObjectDeathHook hook);
  void removeScriptHandler(int handler) override;
  int reallocateScriptHandler(int handler) override;
  int executeString(const char* codes) override;
  int executeScriptFile(const char* filename) override;
  int executeGlobalFunction(const char* functionName) override;
  int sendEvent(ScriptEvent* event) override;
  bool handleAssert(const char* msg) override;
  // Calls the script global "__onParseConfig" with the type and the text; false when it is
  // not defined, else whether it answered non-zero.
  bool parseConfig(ConfigType type, const std::string& str) override;

  void addSearchPath(const char* path);
  void addLuaLoader(lua_CFunction func);
  int reload(const char* moduleFileName);

  // These events reach scripts through sendEvent; the direct calls do nothing.
  int executeNodeEvent(Node* node, int action);
  int executeMenuItemEvent(MenuItem* menuItem);
  int executeCallFuncActionEvent(CallFunc* func, Ref* target = nullptr);
  int executeLayerTouchesEvent(Layer* layer, int eventType, const std::vector<Touch*>* touches);
  int executeLayerTouchEvent(Layer* layer, int eventType, Touch* touch);
  int executeLayerKeypadEvent(Layer* layer, int eventType);
  int executeAccelerometerEvent(Layer* layer, Acceleration* accelerationValue);

  // Calls the script function that the centre's first observer of `name` holds, with the
  // name; 0 when there is none, else the function's result.
  int executeNotificationEvent(__NotificationCenter* notificationCenter, const char* notificationName);

  // Calls the function with dt; 0 for function id 0.
  int executeSchedule(int handler, float dt, Node* node = nullptr);
  // Calls the function with the name and, when given, the source as an object of the class
  // name ("cc.Ref" when none).
  int executeEvent(int handler, const char* eventName, Ref* eventSource = nullptr,
                   const char* eventSourceClassName = nullptr);

  // Handler-type events: `data` is a ScriptHandlerEventData whose payload depends on the type.
  int handleEvent(ScriptHandlerMgr::HandlerType type, void* data);
  // The table-view data-source queries, whose results `func` reads (and pops).
  int handleEvent(ScriptHandlerMgr::HandlerType type, void* data, int numResults,
                  const std::function<void(lua_State*, int)>& func);

 private:
  LuaEngine() = default;
  bool init();

  // One per ScriptEvent kind.
  int handleNodeEvent(void* data);
  int handleMenuClickedEvent(void* data);
  int handleCallFuncActionEvent(void* data);
  int handleScheduler(void* data);
  int handleTouchEvent(void* data);
  int handleTouchesEvent(void* data);
  int handleKeypadEvent(void* data);
  int handleAccelerometerEvent(void* data);
  int handlerControlEvent(void* data);
  int handleCommonEvent(void* data);

  // One per group of handler types.
  int handleTableViewEvent(ScriptHandlerMgr::HandlerType type, void* data);
  int handleTableViewEvent(ScriptHandlerMgr::HandlerType type, void* data, int numResults,
                           const std::function<void(lua_State*, int)>& func);
  int handleAssetsManagerEvent(ScriptHandlerMgr::HandlerType type, void* data);
  int handleArmatureWrapper(ScriptHandlerMgr::HandlerType type, void* data);
  int handleEventAcc(ScriptHandlerMgr::HandlerType type, void* data);
  int handleEvenCustom(ScriptHandlerMgr::HandlerType type, void* data);
  int handleEventKeyboard(ScriptHandlerMgr::HandlerType type, void* data);
  int handleEventTouch(ScriptHandlerMgr::HandlerType type, void* data);
  int handleEventTouches(ScriptHandlerMgr::HandlerType type, void* data);
  int handleEventMouse(ScriptHandlerMgr::HandlerType type, void* data);

  // Calls the function with the event name and, when there is one, its source.
  int callNamedEvent(int handler, const char* eventName, Ref* eventSource, const char* eventSourceClassName);

  LuaStack* _stack = nullptr;  // retained for the engine's life
  // The thread that made the engine: the main thread, the only one that may touch the Lua
  // state and the handler manager.
  std::thread::id _mainThread;

  static LuaEngine* _defaultEngine;
};

}  // namespace gx
