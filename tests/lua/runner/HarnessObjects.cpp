// Engine objects for script tests, until the generated bindings give scripts their own way
// to make them: nodes and layers, the layer input switches, and events that engine classes
// not built yet (menu items, controls, widgets) would send.
#include <string>

#include <lua.hpp>

#include <tolua++.h>

#include "2d/Layer.h"
#include "2d/Node.h"
#include "2d/ProtectedNode.h"
#include "base/NotificationCenter.h"
#include "base/ScriptSupport.h"
#include "base/Touch.h"
#include "editor-support/studio/timeline/ActionTimelineCache.h"
#include "scripting/lua/LuaBasicConversions.h"
#include "scripting/lua/LuaEngine.h"
#include "scripting/lua/tolua_fix.h"

namespace gxtest {

namespace {

template <class T>
T* objectArgument(lua_State* L, int index, const char* type) {
  return luaval_to_self<T>(L, index, type, "gxtest");
}

int newNode(lua_State* L) {
  object_to_luaval<gx::Node>(L, "cc.Node", gx::Node::create());
  return 1;
}

// A node of a class no binding registers, as a game's own C++ node reaches scripts: pushed
// under its registered base.
struct ForeignNode : gx::Node {};

int newForeignNode(lua_State* L) {
  auto* node = new ForeignNode();
  node->autorelease();
  object_to_luaval<gx::Node>(L, "cc.Node", node);
  return 1;
}

// The timeline cache as scripts will get it from ccs.ActionTimelineCache:getInstance, whose
// hand-written entry comes with the studio callbacks.
int timelineCache(lua_State* L) {
  object_to_luaval<studio::timeline::ActionTimelineCache>(L, "ccs.ActionTimelineCache",
                                                          studio::timeline::ActionTimelineCache::getInstance());
  return 1;
}

int newLayer(lua_State* L) {
  object_to_luaval<gx::Layer>(L, "cc.Layer", gx::Layer::create());
  return 1;
}

// protectedChildren(node) -> the node's protected children (a widget's renderers, a scroll
// view's inner container) in their order, which no binding lists; none for another node.
int protectedChildren(lua_State* L) {
  auto* node = dynamic_cast<gx::ProtectedNode*>(objectArgument<gx::Node>(L, 1, "cc.Node"));
  lua_newtable(L);
  if (node == nullptr) return 1;
  int index = 1;
  for (gx::Node* child : node->getProtectedChildren()) {
    object_to_luaval<gx::Node>(L, "cc.Node", child);
    lua_rawseti(L, -2, index++);
  }
  return 1;
}

// addChild(parent, child [, tag])
int addChild(lua_State* L) {
  auto* parent = objectArgument<gx::Node>(L, 1, "cc.Node");
  auto* child = objectArgument<gx::Node>(L, 2, "cc.Node");
  parent->addChild(child, 0, static_cast<int>(luaL_optinteger(L, 3, child->getTag())));
  return 0;
}

// removeFromParent(node, ...): removes the node with cleanup while its own arguments stay on
// the stack, and returns all of them, as a binding whose work fires script events does.
int removeFromParent(lua_State* L) {
  objectArgument<gx::Node>(L, 1, "cc.Node")->removeFromParentAndCleanup(true);
  return lua_gettop(L);
}

// enableTouch(layer, allAtOnce), enableKeyboard(layer), enableAccelerometer(layer)
int enableTouch(lua_State* L) {
  auto* layer = objectArgument<gx::Layer>(L, 1, "cc.Layer");
  layer->setTouchMode(lua_toboolean(L, 2) ? gx::Touch::DispatchMode::ALL_AT_ONCE
                                          : gx::Touch::DispatchMode::ONE_BY_ONE);
  layer->setTouchEnabled(true);
  return 0;
}

int enableKeyboard(lua_State* L) {
  objectArgument<gx::Layer>(L, 1, "cc.Layer")->setKeyboardEnabled(true);
  return 0;
}

int enableAccelerometer(lua_State* L) {
  objectArgument<gx::Layer>(L, 1, "cc.Layer")->setAccelerometerEnabled(true);
  return 0;
}

int sendScriptEvent(gx::ScriptEventKind kind, void* data) {
  gx::ScriptEvent event(kind, data);
  return gx::ScriptEngineManager::getInstance()->getScriptEngine()->sendEvent(&event);
}

// menuItemActivated(node, tag): what a menu item sends when it is activated.
int menuItemActivated(lua_State* L) {
  auto* item = objectArgument<gx::Node>(L, 1, "cc.Node");
  item->setTag(static_cast<int>(luaL_checkinteger(L, 2)));
  gx::ScriptHandlerEventData data(item);
  lua_pushinteger(L, sendScriptEvent(gx::SCRIPT_EVENT_MENU_ITEM, &data));
  return 1;
}

// controlEvent(object, mask) -> the last handler's result: what a control sends.
int controlEvent(lua_State* L) {
  auto* control = objectArgument<gx::Ref>(L, 1, "cc.Ref");
  int mask = static_cast<int>(luaL_checkinteger(L, 2));
  gx::ScriptHandlerEventData data(control, &mask);
  lua_pushinteger(L, sendScriptEvent(gx::SCRIPT_EVENT_CONTROL, &data));
  return 1;
}

// namedEvent(function, name [, source [, className]]) -> the function's result: what a
// script-created widget sends. The function is stored for the call and released after.
int namedEvent(lua_State* L) {
  const int handler = toluafix_ref_function(L, 1, 0);
  gx::Ref* source = lua_isnoneornil(L, 3) ? nullptr : objectArgument<gx::Ref>(L, 3, "cc.Ref");
  gx::NamedScriptEventData data(handler, luaL_checkstring(L, 2), source, luaL_optstring(L, 4, ""));
  const int result = sendScriptEvent(gx::SCRIPT_EVENT_GENERIC, &data);
  toluafix_remove_function_by_refid(L, handler);
  lua_pushinteger(L, result);
  return 1;
}

gx::Ref* optionalObject(lua_State* L, int index) {
  return lua_isnoneornil(L, index) ? nullptr : objectArgument<gx::Ref>(L, index, "cc.Ref");
}

// observe(name, function [, target]) -> handler id: a script observer of the notification
// centre, which owns the function's id from now on.
int observe(lua_State* L) {
  const std::string name = luaL_checkstring(L, 1);
  const int handler = toluafix_ref_function(L, 2, 0);
  gx::__NotificationCenter::getInstance()->registerScriptObserver(optionalObject(L, 3), handler, name);
  lua_pushinteger(L, handler);
  return 1;
}

// observeNatively(name, target): a C++ observer (no script function) of the name.
int observeNatively(lua_State* L) {
  gx::__NotificationCenter::getInstance()->addObserver(optionalObject(L, 2), nullptr, luaL_checkstring(L, 1),
                                                       nullptr);
  return 0;
}

// unobserve(name [, target [, native]])
int unobserve(lua_State* L) {
  gx::__NotificationCenter* center = gx::__NotificationCenter::getInstance();
  if (lua_toboolean(L, 3)) {
    center->removeObserver(optionalObject(L, 2), luaL_checkstring(L, 1));
  } else {
    center->unregisterScriptObserver(optionalObject(L, 2), luaL_checkstring(L, 1));
  }
  return 0;
}

// notify(name) -> what the script engine's notification event answers.
int notify(lua_State* L) {
  lua_pushinteger(L, gx::LuaEngine::getInstance()->executeNotificationEvent(gx::__NotificationCenter::getInstance(),
                                                                            luaL_checkstring(L, 1)));
  return 1;
}

// observerHandler(name) -> the handler id the centre finds for the name.
int observerHandler(lua_State* L) {
  lua_pushinteger(L, gx::__NotificationCenter::getInstance()->getObserverHandlerByName(luaL_checkstring(L, 1)));
  return 1;
}

// The engine classes the helpers hand out, for each no binding module has registered yet.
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
      {"cc.MenuItem", "MenuItem", "cc.Node"},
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

}  // namespace

void addHarnessObjectFunctions(lua_State* L) {
  static const luaL_Reg functions[] = {
      {"newNode", newNode},
      {"newForeignNode", newForeignNode},
      {"newLayer", newLayer},
      {"timelineCache", timelineCache},
      {"protectedChildren", protectedChildren},
      {"addChild", addChild},
      {"removeFromParent", removeFromParent},
      {"enableTouch", enableTouch},
      {"enableKeyboard", enableKeyboard},
      {"enableAccelerometer", enableAccelerometer},
      {"menuItemActivated", menuItemActivated},
      {"controlEvent", controlEvent},
      {"namedEvent", namedEvent},
      {"observe", observe},
      {"observeNatively", observeNatively},
      {"unobserve", unobserve},
      {"notify", notify},
      {"observerHandler", observerHandler},
      {nullptr, nullptr},
  };
  luaL_register(L, nullptr, functions);
}

int registerHarnessModule(lua_State* L) {
  return registerHarnessClasses(L);
}

}  // namespace gxtest
