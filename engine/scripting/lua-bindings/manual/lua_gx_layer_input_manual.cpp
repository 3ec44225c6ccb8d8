/*
 * Keeps per-layer input settings in one static table and turns them into event listeners whose
 * callbacks forward to the script engine. The enable, mode and swallow setters write the layer's
 * entry; a touch setting that changes while touch is on goes through rebuildTouch to
 * setTouchEnabledForLayer, which replaces the listener, while the keyboard and accelerometer
 * setters build theirs directly. Switching a kind on and registering its script handler are
 * separate steps: the listener sends the event, and ScriptHandlerMgr holds the function. Listeners
 * capture the layer as a raw pointer, so forgetLayerInput must run when a layer dies.
 */
#include "scripting/lua-bindings/manual/lua_gx_layer_input_manual.h"

#include <map>
#include <type_traits>
#include <utility>
#include <vector>

#include "2d/Layer.h"
#include "base/EventDispatcher.h"
#include "base/EventListener.h"
#include "base/ScriptSupport.h"
#include "base/Touch.h"
#include "platform/Device.h"
#include "scripting/lua-bindings/manual/LuaManualSupport.h"
#include "scripting/lua/ScriptHandlerMgr.h"
#include "math/NumberCasts.h"

namespace gx::lua_manual {

namespace {

using HandlerType = ScriptHandlerMgr::HandlerType;

// One reference to a Ref, dropped with the holder.
template <class T>
class Retained {
 public:
  Retained() = default;
  // Declaring the moves suppresses copying, so each holder stands for at most one retain; a move
  // hands that over and leaves the source null without touching the count.
  Retained(Retained&& other) noexcept : _object(std::exchange(other._object, nullptr)) {}
  Retained& operator=(Retained&& other) noexcept {
    if (this != &other) {
      reset(nullptr);
      _object = std::exchange(other._object, nullptr);
    }
    return *this;
  }
  ~Retained() { reset(nullptr); }

  // Retains the new object before releasing the old, so resetting to the object already held goes
  // from one reference to two and back instead of through zero. The member is replaced before the
  // release, since a release can run death hooks that come back into this code.
  void reset(T* object) {
    if (object != nullptr) object->retain();
    T* previous = std::exchange(_object, object);
    if (previous != nullptr) previous->release();
  }
  T* get() const { return _object; }
  explicit operator bool() const { return _object != nullptr; }

 private:
  T* _object = nullptr;
};

// What the scripted input of one layer has switched on; a layer without an entry has never
// had a setting written.
struct LayerInputState {
  bool touchEnabled = false;
  int touchMode = 0;  // Touch::DispatchMode: 0 all at once, anything else one by one
  bool swallowTouches = false;
  int priority = 0;  // non-zero: the touch listener's fixed priority
  Retained<EventListenerTouchOneByOne> touchListenerOneByOne;
  Retained<EventListenerTouchAllAtOnce> touchListenerAllAtOnce;
  // Where the current touch listener went with a fixed priority; it must leave with the layer.
  Retained<EventDispatcher> fixedPriorityDispatcher;
  bool keyboardEnabled = false;
  // Stays held after the keyboard is switched off, until the next listener replaces it or the
  // layer dies, so a non-null value does not mean it is receiving events.
  Retained<EventListenerKeyboard> keyboardListener;
  bool accelerometerEnabled = false;
  Retained<EventListenerAcceleration> accListener;
};

// Keyed by the layer's Ref address, which its death reports.
std::map<Ref*, LayerInputState>& layerStates() {
  // Map nodes do not move, so a reference to one layer's state stays valid while entries for other
  // layers are added or erased.
  static std::map<Ref*, LayerInputState> states;
  return states;
}

LayerInputState* findState(Layer* layer) {
  auto found = layerStates().find(layer);
  return found == layerStates().end() ? nullptr : &found->second;
}

// Inserts a default entry on first use, after which the getters answer for that layer: switching
// on the keyboard alone makes isTouchEnabled return false rather than nothing.
LayerInputState& stateFor(Layer* layer) {
  return layerStates()[layer];
}

// The result is the engine's answer, or 0 without an engine, which a "began" callback reads as not
// claimed. The data lives on the caller's stack, so it is valid only until the callback returns.
int sendScriptEvent(ScriptEventKind kind, void* data) {
  ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
  if (engine == nullptr) return 0;
  ScriptEvent event(kind, data);
  return engine->sendEvent(&event);
}

void removeFromDispatcher(EventDispatcher* dispatcher, EventListener* listener) {
  if (dispatcher != nullptr && listener != nullptr) dispatcher->removeEventListener(listener);
}

EventListener* makeOneByOneListener(Layer* layer, bool swallows) {
  auto* listener = EventListenerTouchOneByOne::create();
  listener->setSwallowTouches(swallows);
  auto send = [layer](int phase, Touch* touch, Event* event) {
    LayerTouchEventData data(phase, layer, touch, event);
    return sendScriptEvent(SCRIPT_EVENT_SINGLE_TOUCH, &data);
  };
  // The handler's answer to "began" claims the touch.
  listener->onTouchBegan = [send](Touch* touch, Event* event) {
    return send(TOUCH_PHASE_BEGAN, touch, event) != 0;
  };
  listener->onTouchMoved = [send](Touch* touch, Event* event) { send(TOUCH_PHASE_MOVED, touch, event); };
  listener->onTouchEnded = [send](Touch* touch, Event* event) { send(TOUCH_PHASE_ENDED, touch, event); };
  listener->onTouchCancelled = [send](Touch* touch, Event* event) {
    send(TOUCH_PHASE_CANCELLED, touch, event);
  };
  return listener;
}

// The phase is bound when the slot is made, so the four callbacks share one body. They drop the
// script's answer: touches cannot be claimed in this mode, and the swallow setting is not applied.
EventListener* makeAllAtOnceListener(Layer* layer) {
  auto* listener = EventListenerTouchAllAtOnce::create();
  auto slot = [layer](int phase) {
    return [layer, phase](const std::vector<Touch*>& touches, Event* event) {
      LayerTouchesEventData data(phase, layer, &touches, event);
      sendScriptEvent(SCRIPT_EVENT_MULTI_TOUCH, &data);
    };
  };
  listener->onTouchesBegan = slot(TOUCH_PHASE_BEGAN);
  listener->onTouchesMoved = slot(TOUCH_PHASE_MOVED);
  listener->onTouchesEnded = slot(TOUCH_PHASE_ENDED);
  listener->onTouchesCancelled = slot(TOUCH_PHASE_CANCELLED);
  return listener;
}

// Touch settings changed: a layer whose touch input is on gets a fresh listener.
void rebuildTouch(Layer* layer, const LayerInputState& state) {
  // With touch off the setting is only stored and takes effect when touch is next switched on.
  // `state` is the very entry that the two calls below write, so touchEnabled goes false and then
  // true again.
  if (!state.touchEnabled) return;
  setTouchEnabledForLayer(layer, false);
  setTouchEnabledForLayer(layer, true);
}

// `expected` leaves out the layer itself: a setter passes 1 and reads its value at stack index 2.
Layer* layerSelf(lua_State* L, const char* name, int expected) {
  Layer* layer = self<Layer>(L, "cc.Layer", name);
  requireArgumentCount(L, kWrongCount, name, {expected}, expected);
  return layer;
}

// The getters answer nothing for a layer that never had a setting written.
template <class Value>
int pushSetting(lua_State* L, const char* name, Value LayerInputState::*setting) {
  LayerInputState* state = findState(layerSelf(L, name, 0));
  if (state == nullptr) return 0;
  if constexpr (std::is_same_v<Value, bool>) {
    lua_pushboolean(L, state->*setting);
  } else {
    lua_pushnumber(L, state->*setting);
  }
  return 1;
}

int registerHandler(lua_State* L, const char* name, HandlerType type) {
  Layer* layer = layerSelf(L, name, 1);
  ScriptHandlerMgr::getInstance()->addObjectHandler(static_cast<Ref*>(layer), storeFunction(L, 2), type);
  return 0;
}

// Stops the events of one kind without changing its switch, and releases the handler.
template <class Listener>
int unregisterHandler(lua_State* L, const char* name, HandlerType type,
                      Retained<Listener> LayerInputState::*stored) {
  Layer* layer = layerSelf(L, name, 0);
  // The listener stays in the entry and the switch keeps its value, so isKeyboardEnabled can still
  // answer true; calling setKeyboardEnabled(true) builds a new listener.
  if (LayerInputState* state = findState(layer)) {
    removeFromDispatcher(layer->getEventDispatcher(), (state->*stored).get());
  }
  ScriptHandlerMgr::getInstance()->removeObjectHandler(static_cast<Ref*>(layer), type);
  return 0;
}

}  // namespace

void setTouchEnabledForLayer(Layer* layer, bool enabled) {
  if (layer == nullptr) return;
  LayerInputState& state = stateFor(layer);
  state.touchEnabled = enabled;
  EventDispatcher* dispatcher = layer->getEventDispatcher();
  // Both kinds are taken out, since the mode may have changed after the old listener was built.
  // This also means that switching on twice leaves one listener.
  if (dispatcher != nullptr && (state.touchListenerOneByOne || state.touchListenerAllAtOnce)) {
    removeFromDispatcher(dispatcher, state.touchListenerOneByOne.get());
    removeFromDispatcher(dispatcher, state.touchListenerAllAtOnce.get());
    state.touchListenerOneByOne.reset(nullptr);
    state.touchListenerAllAtOnce.reset(nullptr);
    state.fixedPriorityDispatcher.reset(nullptr);
  }
  if (!enabled || dispatcher == nullptr) return;
  EventListener* listener = nullptr;
  if (state.touchMode != 0) {
    listener = makeOneByOneListener(layer, state.swallowTouches);
    state.touchListenerOneByOne.reset(static_cast<EventListenerTouchOneByOne*>(listener));
  } else {
    listener = makeAllAtOnceListener(layer);
    state.touchListenerAllAtOnce.reset(static_cast<EventListenerTouchAllAtOnce*>(listener));
  }
  // Zero means no fixed priority and ties the listener to the layer's place in the scene graph; -1
  // or 5, say, fixes the order and leaves the removal to forgetLayerInput. The dispatcher is kept
  // for that because the death hook gets only a Ref address and cannot ask the layer for it.
  if (state.priority != 0) {
    dispatcher->addEventListenerWithFixedPriority(listener, state.priority);
    state.fixedPriorityDispatcher.reset(dispatcher);
  } else {
    dispatcher->addEventListenerWithSceneGraphPriority(listener, layer);
  }
}

// An address without an entry is ordinary here, since objects other than layers die too. The
// pointer serves only as a key and must not be dereferenced, because the layer is already dying.
void forgetLayerInput(Ref* object) {
  auto found = layerStates().find(object);
  if (found == layerStates().end()) return;
  // Out of the table first: releasing the listeners reports their own deaths here.
  LayerInputState state = std::move(found->second);
  // The move left the entry's holders null, so erasing releases nothing; the references drop when
  // `state` goes out of scope, after the removal below.
  layerStates().erase(found);
  // Listeners bound to the layer's scene-graph priority went with the layer; one added with
  // a fixed priority would call the dead layer.
  if (EventDispatcher* dispatcher = state.fixedPriorityDispatcher.get()) {
    removeFromDispatcher(dispatcher, state.touchListenerOneByOne.get());
    removeFromDispatcher(dispatcher, state.touchListenerAllAtOnce.get());
  }
}

namespace {

// Registers the touch handler of the layer, rebuilding its listener when its mode, priority
// or swallowing changes.
void registerTouchHandler(Layer* layer, int handler, bool isMultiTouches, int priority,
                          bool swallowsTouches) {
  // Each setting is compared and applied on its own. On a layer whose only setting so far is touch
  // switched on, the script defaults (one by one, priority 0, swallowing) change the mode from 0
  // to 1 and swallowing from false to true, so the listener is rebuilt twice.
  LayerInputState& state = stateFor(layer);
  const int mode = isMultiTouches ? 0 : 1;
  if (mode != state.touchMode) {
    state.touchMode = mode;
    rebuildTouch(layer, state);
  }
  if (priority != state.priority) {
    state.priority = priority;
    rebuildTouch(layer, state);
  }
  if (swallowsTouches != state.swallowTouches) {
    state.swallowTouches = swallowsTouches;
    rebuildTouch(layer, state);
  }
  ScriptHandlerMgr::getInstance()->addObjectHandler(static_cast<Ref*>(layer), handler,
                                                    HandlerType::LAYER_TOUCHES);
}

}  // namespace

int tolua_gx_Layer_registerScriptTouchHandler(lua_State* L) {
  static const char* const kName = "cc.Layer:registerScriptTouchHandler";
  Layer* layer = self<Layer>(L, "cc.Layer", kName);
  // The function, then whether touches come all at once, the priority and whether they are
  // swallowed, each of which the script may leave out.
  return bind<void>(L, manualEntry(kName, 1, kWrongCount), [&](Arg function, Span<0, 3> options) {
    // Stack index 1 is the layer and 2 the function, so the options sit at 3, 4 and 5. Left out,
    // they mean one by one, priority 0 and swallowing, unlike a new entry, which starts all at
    // once without swallowing.
    const int handler = storeFunction(L, function.index);
    registerTouchHandler(layer, handler, options.has(3) && lua_toboolean(L, 3),
                         options.has(4) ? gx::saturatingCast<int>(lua_tonumber(L, 4)) : 0,
                         options.has(5) ? lua_toboolean(L, 5) != 0 : true);
    return Pushed{0};
  });
}

int tolua_gx_Layer_unregisterScriptTouchHandler(lua_State* L) {
  static const char* const kName = "cc.Layer:unregisterScriptTouchHandler";
  Layer* layer = layerSelf(L, kName, 0);
  if (LayerInputState* state = findState(layer)) {
    removeFromDispatcher(layer->getEventDispatcher(), state->touchListenerOneByOne.get());
    removeFromDispatcher(layer->getEventDispatcher(), state->touchListenerAllAtOnce.get());
  }
  ScriptHandlerMgr::getInstance()->removeObjectHandler(static_cast<Ref*>(layer), HandlerType::LAYER_TOUCHES);
  return 0;
}

int tolua_gx_Layer_registerScriptKeypadHandler(lua_State* L) {
  return registerHandler(L, "cc.Layer:registerScriptKeypadHandler", HandlerType::LAYER_KEYPAD);
}

int tolua_gx_Layer_unregisterScriptKeypadHandler(lua_State* L) {
  return unregisterHandler(L, "cc.Layer:unregisterScriptKeypadHandler", HandlerType::LAYER_KEYPAD,
                           &LayerInputState::keyboardListener);
}

int tolua_gx_Layer_registerScriptAccelerateHandler(lua_State* L) {
  return registerHandler(L, "cc.Layer:registerScriptAccelerateHandler", HandlerType::LAYER_ACCELERATION);
}

int tolua_gx_Layer_unregisterScriptAccelerateHandler(lua_State* L) {
  return unregisterHandler(L, "cc.Layer:unregisterScriptAccelerateHandler", HandlerType::LAYER_ACCELERATION,
                           &LayerInputState::accListener);
}

int lua_gx_Layer_setTouchEnabled(lua_State* L) {
  Layer* layer = layerSelf(L, "cc.Layer:setTouchEnabled", 1);
  setTouchEnabledForLayer(layer, lua_toboolean(L, 2) != 0);
  return 0;
}

int lua_gx_Layer_isTouchEnabled(lua_State* L) {
  return pushSetting(L, "cc.Layer:isTouchEnabled", &LayerInputState::touchEnabled);
}

int lua_gx_Layer_setTouchMode(lua_State* L) {
  Layer* layer = layerSelf(L, "cc.Layer:setTouchMode", 1);
  const int mode = gx::saturatingCast<int>(lua_tonumber(L, 2));
  LayerInputState& state = stateFor(layer);
  // The number is kept as given, so 5 reads back as 5 though it builds the same kind of listener
  // as 1; registering a touch handler later turns it into 0 or 1.
  if (mode != state.touchMode) {
    state.touchMode = mode;
    rebuildTouch(layer, state);
  }
  return 0;
}

int lua_gx_Layer_getTouchMode(lua_State* L) {
  return pushSetting(L, "cc.Layer:getTouchMode", &LayerInputState::touchMode);
}

int lua_gx_Layer_setSwallowsTouches(lua_State* L) {
  Layer* layer = layerSelf(L, "cc.Layer:setSwallowsTouches", 1);
  const bool swallows = lua_toboolean(L, 2) != 0;
  LayerInputState& state = stateFor(layer);
  // An unchanged value leaves the current listener in place. A change rebuilds even in all-at-once
  // mode, where the value has no effect until the mode changes.
  if (swallows != state.swallowTouches) {
    state.swallowTouches = swallows;
    rebuildTouch(layer, state);
  }
  return 0;
}

int lua_gx_Layer_isSwallowsTouches(lua_State* L) {
  return pushSetting(L, "cc.Layer:isSwallowsTouches", &LayerInputState::swallowTouches);
}

int lua_gx_Layer_setKeyboardEnabled(lua_State* L) {
  Layer* layer = layerSelf(L, "cc.Layer:setKeyboardEnabled", 1);
  const bool enabled = lua_toboolean(L, 2) != 0;
  LayerInputState& state = stateFor(layer);
  state.keyboardEnabled = enabled;
  EventDispatcher* dispatcher = layer->getEventDispatcher();
  // Taken out before the switch is tested, so switching on twice leaves one listener and switching
  // off needs nothing more.
  removeFromDispatcher(dispatcher, state.keyboardListener.get());
  if (!enabled || dispatcher == nullptr) return 0;
  auto* listener = EventListenerKeyboard::create();
  // Scripts hear key releases only.
  listener->onKeyPressed = [](EventKeyboard::KeyCode, Event*) {};
  listener->onKeyReleased = [layer](EventKeyboard::KeyCode keyCode, Event*) {
    LayerKeypadEventData data(static_cast<int>(keyCode), layer);
    sendScriptEvent(SCRIPT_EVENT_KEYPAD, &data);
  };
  dispatcher->addEventListenerWithSceneGraphPriority(listener, layer);
  state.keyboardListener.reset(listener);
  return 0;
}

int lua_gx_Layer_isKeyboardEnabled(lua_State* L) {
  return pushSetting(L, "cc.Layer:isKeyboardEnabled", &LayerInputState::keyboardEnabled);
}

int lua_gx_Layer_setAccelerometerEnabled(lua_State* L) {
  Layer* layer = layerSelf(L, "cc.Layer:setAccelerometerEnabled", 1);
  const bool enabled = lua_toboolean(L, 2) != 0;
  LayerInputState& state = stateFor(layer);
  state.accelerometerEnabled = enabled;
  EventDispatcher* dispatcher = layer->getEventDispatcher();
  removeFromDispatcher(dispatcher, state.accListener.get());
  // The device's switch is the program's: turning it off here stops every listener.
  Device::setAccelerometerEnabled(enabled);
  if (!enabled || dispatcher == nullptr) return 0;
  auto* listener = EventListenerAcceleration::create([layer](Acceleration* acceleration, Event*) {
    LayerAccelerationEventData data(layer, acceleration);
    sendScriptEvent(SCRIPT_EVENT_ACCELERATION, &data);
  });
  dispatcher->addEventListenerWithSceneGraphPriority(listener, layer);
  state.accListener.reset(listener);
  return 0;
}

int lua_gx_Layer_isAccelerometerEnabled(lua_State* L) {
  return pushSetting(L, "cc.Layer:isAccelerometerEnabled", &LayerInputState::accelerometerEnabled);
}

int lua_gx_Layer_setAccelerometerInterval(lua_State* L) {
  // Called only for its checks: the interval is set on the device and not stored in the layer's
  // entry.
  layerSelf(L, "cc.Layer:setAccelerometerInterval", 1);
  Device::setAccelerometerInterval(static_cast<float>(lua_tonumber(L, 2)));
  return 0;
}

}  // namespace gx::lua_manual
