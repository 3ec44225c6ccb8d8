/*
 * Connects C++ event listeners to Lua functions. A struct for each touch, mouse and keyboard kind
 * holds its class name, handler type range and callback slots, and the create, register and clone
 * templates are written once over those structs. Registering stores the function in
 * ScriptHandlerMgr under the listener and a handler type, then installs a C++ callback that
 * carries the same two values. When an event fires, the callback wraps its arguments in a payload
 * and calls forward, which hands key, type and payload to the engine. Custom and acceleration
 * listeners get their callback and function at create instead.
 */
#include "scripting/lua-bindings/manual/lua_gx_event_listener_manual.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <new>
#include <vector>

#include "base/Event.h"
#include "base/EventListener.h"
#include "base/ScriptSupport.h"
#include "base/Touch.h"
#include "scripting/lua-bindings/manual/LuaManualSupport.h"
#include "scripting/lua/LuaEngine.h"
#include "scripting/lua/ScriptHandlerMgr.h"
#include "math/NumberCasts.h"

namespace gx {

namespace {

using HandlerType = ScriptHandlerMgr::HandlerType;

// Handlers are kept under the listener's Ref address, the key its death clears.
void* handlerKey(Ref* listener) {
  // Callers pass derived listener pointers, which convert to Ref* at the parameter before the
  // void* is taken. A void* made straight from a derived pointer could differ if Ref were not its
  // first base, and lookups would then miss.
  return listener;
}

// The returned number matters only to the touch-began callback, which turns non-zero into a claim;
// without a default engine the 0 leaves the touch unclaimed. The event data lives in this stack
// frame, so it is valid only until handleEvent returns.
int forward(Ref* listener, HandlerType type, void* payload) {
  LuaEngine* engine = LuaEngine::defaultEngine();
  if (engine == nullptr) return 0;
  ScriptHandlerEventData data(handlerKey(listener), payload);
  return engine->handleEvent(type, &data);
}

// The listener a callback reports as its own: the cell is filled once the listener exists.
using ListenerCell = std::shared_ptr<Ref*>;

}  // namespace

EventListenerCustom* LuaEventListenerCustom::create(const std::string& eventName) {
  // The callback has to be passed in before the listener it reports exists, so it captures a
  // shared cell that is filled after create returns. The cell outlives this function through the
  // lambda's copy, and it holds a plain pointer, so the callback does not keep its own listener
  // alive.
  auto cell = std::make_shared<Ref*>(nullptr);
  EventListenerCustom* listener = EventListenerCustom::create(
      eventName, [cell](EventCustom* event) { forward(*cell, HandlerType::CUSTOM_EVENT_LISTENER, event); });
  *cell = listener;
  return listener;
}

EventListenerAcceleration* LuaEventListenerAcceleration::create() {
  auto cell = std::make_shared<Ref*>(nullptr);
  EventListenerAcceleration* listener =
      EventListenerAcceleration::create([cell](Acceleration* acc, Event* event) {
        AccelerationEventPayload payload{acc, event};
        forward(*cell, HandlerType::ACCELERATION_LISTENER, &payload);
      });
  *cell = listener;
  return listener;
}

namespace lua_manual {

namespace {

// The result indexes the kSlots tables, so the handler types of a kind must be consecutive and in
// slot order: KEY_RELEASED_LISTENER minus KEY_PRESSED_LISTENER has to be 1 to reach onKeyReleased.
int typeOffset(HandlerType type, HandlerType first) {
  return static_cast<int>(type) - static_cast<int>(first);
}

// ---------------------------------------------------------------------------
// The kinds: their Lua class, handler types, callback slots and what clone copies
// ---------------------------------------------------------------------------

struct TouchOneByOne {
  using Listener = EventListenerTouchOneByOne;
  static constexpr const char* kClass = "cc.EventListenerTouchOneByOne";
  static constexpr HandlerType kFirst = HandlerType::SINGLE_TOUCH_BEGAN;
  static constexpr HandlerType kLast = HandlerType::SINGLE_TOUCH_CANCELLED;
  static constexpr HandlerType kCloneOrder[] = {
      HandlerType::SINGLE_TOUCH_BEGAN, HandlerType::SINGLE_TOUCH_MOVED, HandlerType::SINGLE_TOUCH_ENDED,
      HandlerType::SINGLE_TOUCH_CANCELLED};

  static void install(Listener* listener, HandlerType type) {
    // The listener is captured as a plain pointer because the lambda is stored in that same
    // listener; a retaining capture would be a cycle that keeps it alive.
    auto call = [listener, type](Touch* touch, Event* event) {
      TouchEventPayload payload{touch, event};
      return forward(listener, type, &payload);
    };
    // The began callback's answer claims the touch.
    if (type == kFirst) {
      listener->onTouchBegan = [call](Touch* touch, Event* event) { return call(touch, event) != 0; };
      return;
    }
    // The began slot is handled above, since it alone returns bool, so this table starts at moved
    // and the index is one less: moved has offset 1 and takes entry 0, cancelled has offset 3 and
    // takes entry 2.
    static std::function<void(Touch*, Event*)> Listener::*const kSlots[] = {
        &Listener::onTouchMoved, &Listener::onTouchEnded, &Listener::onTouchCancelled};
    listener->*kSlots[typeOffset(type, kFirst) - 1] = [call](Touch* touch, Event* event) {
      call(touch, event);
    };
  }
  // The swallow flag is the one setting cloned besides the handlers; the other kinds copy none.
  static void copyState(const Listener& source, Listener* copy) {
    copy->setSwallowTouches(source.isSwallowTouches());
  }
};

struct TouchAllAtOnce {
  using Listener = EventListenerTouchAllAtOnce;
  static constexpr const char* kClass = "cc.EventListenerTouchAllAtOnce";
  static constexpr HandlerType kFirst = HandlerType::MULTI_TOUCH_BEGAN;
  static constexpr HandlerType kLast = HandlerType::MULTI_TOUCH_CANCELLED;
  static constexpr HandlerType kCloneOrder[] = {
      HandlerType::MULTI_TOUCH_BEGAN, HandlerType::MULTI_TOUCH_MOVED, HandlerType::MULTI_TOUCH_ENDED,
      HandlerType::MULTI_TOUCH_CANCELLED};

  // All four callbacks return nothing, so began sits in the table too and the offset is the index
  // without a shift.
  static void install(Listener* listener, HandlerType type) {
    static std::function<void(const std::vector<Touch*>&, Event*)> Listener::*const kSlots[] = {
        &Listener::onTouchesBegan, &Listener::onTouchesMoved, &Listener::onTouchesEnded,
        &Listener::onTouchesCancelled};
    listener->*kSlots[typeOffset(type, kFirst)] = [listener, type](const std::vector<Touch*>& touches,
                                                                   Event* event) {
      TouchesEventPayload payload{touches, event};
      forward(listener, type, &payload);
    };
  }
  static void copyState(const Listener&, Listener*) {}
};

struct Mouse {
  using Listener = EventListenerMouse;
  static constexpr const char* kClass = "cc.EventListenerMouse";
  static constexpr HandlerType kFirst = HandlerType::MOUSE_BUTTON_DOWN;
  static constexpr HandlerType kLast = HandlerType::MOUSE_SCROLLED;
  // This order differs from the slot order in install, where up follows down. That does no harm,
  // since install picks the slot from the type's value and not from its place here.
  static constexpr HandlerType kCloneOrder[] = {HandlerType::MOUSE_BUTTON_DOWN, HandlerType::MOUSE_MOVED,
                                                HandlerType::MOUSE_SCROLLED, HandlerType::MOUSE_BUTTON_UP};

  static void install(Listener* listener, HandlerType type) {
    static std::function<void(Event*)> Listener::*const kSlots[] = {
        &Listener::onMouseDown, &Listener::onMouseUp, &Listener::onMouseMove, &Listener::onMouseScroll};
    listener->*kSlots[typeOffset(type, kFirst)] = [listener, type](Event* event) {
      MouseEventPayload payload{event};
      forward(listener, type, &payload);
    };
  }
  static void copyState(const Listener&, Listener*) {}
};

struct Keyboard {
  using Listener = EventListenerKeyboard;
  static constexpr const char* kClass = "cc.EventListenerKeyboard";
  static constexpr HandlerType kFirst = HandlerType::KEY_PRESSED_LISTENER;
  static constexpr HandlerType kLast = HandlerType::KEY_RELEASED_LISTENER;
  static constexpr HandlerType kCloneOrder[] = {HandlerType::KEY_PRESSED_LISTENER,
                                                HandlerType::KEY_RELEASED_LISTENER};

  static void install(Listener* listener, HandlerType type) {
    static std::function<void(EventKeyboard::KeyCode, Event*)> Listener::*const kSlots[] = {
        &Listener::onKeyPressed, &Listener::onKeyReleased};
    listener->*kSlots[typeOffset(type, kFirst)] = [listener, type](EventKeyboard::KeyCode keyCode,
                                                                   Event* event) {
      KeyboardEventPayload payload{static_cast<int>(keyCode), event};
      forward(listener, type, &payload);
    };
  }
  static void copyState(const Listener&, Listener*) {}
};

// ---------------------------------------------------------------------------
// The three methods, once for every kind
// ---------------------------------------------------------------------------

template <class Kind>
int createListener(lua_State* L, const char* name) {
  requireArgumentCount(L, kWrongCount, name, {0}, 0);
  typename Kind::Listener* listener = Kind::Listener::create();
  if (listener == nullptr) return 0;
  object_to_luaval(L, Kind::kClass, listener);
  return 1;
}

template <class Kind>
int registerHandler(lua_State* L, const char* name) {
  auto* listener = self<typename Kind::Listener>(L, Kind::kClass, name);
  requireArgumentCount(L, kWrongCount, name, {2}, 2);
  // Lua numbers are doubles, and a plain cast of one outside the int range is undefined; the
  // saturating cast pins it to a limit, and the range check below then decides. The function is
  // argument 2 and the type argument 3, because index 1 is the listener.
  const auto type = static_cast<HandlerType>(gx::saturatingCast<int>(lua_tonumber(L, 3)));
  // A type of another kind changes nothing, and its function is not kept.
  if (type < Kind::kFirst || type > Kind::kLast) return 0;
  ScriptHandlerMgr::getInstance()->addObjectHandler(handlerKey(listener), storeFunction(L, 2), type);
  Kind::install(listener, type);
  return 0;
}

// Gives the copy its own id of the source's function for the type, and the type's callback.
template <class Kind>
void cloneHandler(const typename Kind::Listener* source, typename Kind::Listener* copy, HandlerType type) {
  if (source == nullptr || copy == nullptr) return;
  ScriptHandlerMgr* manager = ScriptHandlerMgr::getInstance();
  const int handler =
      manager->getObjectHandler(handlerKey(const_cast<typename Kind::Listener*>(source)), type);
  if (handler == 0) return;
  // A listener's entries are cleared when it dies, so the copy needs an id of its own; with a
  // shared one, the death of the source would take the function from the copy as well.
  ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
  if (engine == nullptr) return;
  // A copy whose id did not fit (logged) has no function for the type.
  const int own = engine->reallocateScriptHandler(handler);
  if (own <= 0) return;
  manager->addObjectHandler(handlerKey(copy), own, type);
  Kind::install(copy, type);
}

template <class Kind>
int cloneListener(lua_State* L, const char* name) {
  auto* source = self<typename Kind::Listener>(L, Kind::kClass, name);
  requireArgumentCount(L, kWrongCount, name, {0}, 0);
  typename Kind::Listener* copy = Kind::Listener::create();
  if (copy == nullptr) return 0;
  // Only types with an entry in ScriptHandlerMgr are installed on the copy, so callbacks set on
  // the source from C++ do not carry over.
  for (HandlerType type : Kind::kCloneOrder) cloneHandler<Kind>(source, copy, type);
  Kind::copyState(*source, copy);
  object_to_luaval(L, Kind::kClass, copy);
  return 1;
}

// Custom and acceleration listeners: the function comes with create.
template <class Listener>
int pushWithHandler(lua_State* L, Listener* listener, int handler, HandlerType type, const char* luaClass) {
  if (listener == nullptr) {
    // The function was stored before the listener was made, so its id has no owner yet and must be
    // released here, or the function would stay referenced in Lua.
    releaseFunction(handler);
    lua_pushnil(L);
    return 1;
  }
  // The callback was installed by create; the entry must be in place before the script gets the
  // listener and can put it to use.
  ScriptHandlerMgr::getInstance()->addObjectHandler(handlerKey(listener), handler, type);
  object_to_luaval(L, luaClass, listener);
  return 1;
}

}  // namespace

// These entry points only choose the kind and the name for the argument checks; a further kind
// needs a struct like those above and three such functions.
int tolua_gx_EventListenerTouchOneByOne_create(lua_State* L) {
  return createListener<TouchOneByOne>(L, "cc.EventListenerTouchOneByOne:create");
}
int tolua_gx_EventListenerTouchOneByOne_registerScriptHandler(lua_State* L) {
  return registerHandler<TouchOneByOne>(L, "cc.EventListenerTouchOneByOne:registerScriptHandler");
}
int tolua_gx_EventListenerTouchOneByOne_clone(lua_State* L) {
  return cloneListener<TouchOneByOne>(L, "cc.EventListenerTouchOneByOne:clone");
}
int tolua_gx_EventListenerTouchAllAtOnce_create(lua_State* L) {
  return createListener<TouchAllAtOnce>(L, "cc.EventListenerTouchAllAtOnce:create");
}
int tolua_gx_EventListenerTouchAllAtOnce_registerScriptHandler(lua_State* L) {
  return registerHandler<TouchAllAtOnce>(L, "cc.EventListenerTouchAllAtOnce:registerScriptHandler");
}
int tolua_gx_EventListenerTouchAllAtOnce_clone(lua_State* L) {
  return cloneListener<TouchAllAtOnce>(L, "cc.EventListenerTouchAllAtOnce:clone");
}
int tolua_gx_EventListenerMouse_create(lua_State* L) {
  return createListener<Mouse>(L, "cc.EventListenerMouse:create");
}
int tolua_gx_EventListenerMouse_registerScriptHandler(lua_State* L) {
  return registerHandler<Mouse>(L, "cc.EventListenerMouse:registerScriptHandler");
}
int tolua_gx_EventListenerMouse_clone(lua_State* L) {
  return cloneListener<Mouse>(L, "cc.EventListenerMouse:clone");
}
int tolua_gx_EventListenerKeyboard_create(lua_State* L) {
  return createListener<Keyboard>(L, "cc.EventListenerKeyboard:create");
}
int tolua_gx_EventListenerKeyboard_registerScriptHandler(lua_State* L) {
  return registerHandler<Keyboard>(L, "cc.EventListenerKeyboard:registerScriptHandler");
}
int tolua_gx_EventListenerKeyboard_clone(lua_State* L) {
  return cloneListener<Keyboard>(L, "cc.EventListenerKeyboard:clone");
}

int tolua_gx_LuaEventListenerCustom_create(lua_State* L) {
  static const char* const kName = "cc.EventListenerCustom:create";
  requireArgumentCount(L, kWrongCount, kName, {2}, 2);
  const std::string eventName = stringArgument(L, 2);
  // From here pushWithHandler is responsible for the id: it files it under the new listener or
  // releases it.
  const int handler = storeFunction(L, 3);
  return pushWithHandler(L, LuaEventListenerCustom::create(eventName), handler,
                         HandlerType::CUSTOM_EVENT_LISTENER, "cc.EventListenerCustom");
}

int tolua_gx_LuaEventListenerAcceleration_create(lua_State* L) {
  static const char* const kName = "cc.EventListenerAcceleration:create";
  requireArgumentCount(L, kWrongCount, kName, {1}, 1);
  const int handler = storeFunction(L, 2);
  return pushWithHandler(L, LuaEventListenerAcceleration::create(), handler,
                         HandlerType::ACCELERATION_LISTENER, "cc.EventListenerAcceleration");
}

}  // namespace lua_manual
}  // namespace gx
