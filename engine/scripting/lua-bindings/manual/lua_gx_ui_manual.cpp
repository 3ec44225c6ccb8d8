#include "scripting/lua-bindings/manual/lua_gx_ui_manual.h"

#include <functional>
#include <string>

#include <tolua++.h>

#include "base/EventListener.h"
#include "scripting/lua-bindings/GeneratedBindings.h"
#include "scripting/lua-bindings/LuaBindingTemplates.h"
#include "scripting/lua-bindings/manual/LuaManualSupport.h"
#include "scripting/lua/LuaStack.h"
#include "scripting/lua/ScriptHandlerMgr.h"
#include "ui/CheckBox.h"
#include "ui/EditBox.h"
#include "ui/Layout.h"
#include "ui/ListView.h"
#include "ui/PageView.h"
#include "ui/Slider.h"
#include "ui/TextField.h"
#include "ui/Widget.h"

int register_ui_moudle(lua_State* L) {
  lua_getglobal(L, "_G");
  if (lua_istable(L, -1)) {
    register_all_gx_ui(L);
    register_all_gx_experimental_video(L);
  }
  lua_pop(L, 1);
  return 1;
}

namespace gx::lua_ui {

using lua_manual::engineStack;
using lua_manual::self;
using lua_manual::storeFunction;

namespace {

// Requires `expected` arguments; another count is "'<entry>' function of <Class> has wrong
// number of arguments: <given>, was expecting <expected>\n", the class without its module.
void requireListenerCount(lua_State* L, int expected) {
  std::string luaClass = lua::manualEntryClass(L);
  const std::string::size_type dot = luaClass.find('.');
  const std::string shortClass = dot == std::string::npos ? luaClass : luaClass.substr(dot + 1);
  const std::string display = std::string(lua::manualEntryName(L)) + "' function of " + shortClass;
  lua::requireWordedCount(L, "'%s has wrong number of arguments: %d, was expecting %d\n", display.c_str(),
                          expected, expected);
}

// "<Lua class>:<entry>", the name the receiver error gives.
std::string qualifiedName(lua_State* L) {
  return std::string(lua::manualEntryClass(L)) + ":" + lua::manualEntryName(L);
}

// Calls function `handler` with the sender (as its most-derived class) and, for all but the
// click callback, the event's number. The script host restores its stack after the call; it
// is not emptied, since the event may fire inside a script's own call into the engine.
void callWidgetHandler(int handler, Ref* sender, const int* event) {
  LuaStack* stack = engineStack();
  if (handler == 0 || stack == nullptr) return;
  stack->callHandler(handler, {event != nullptr ? "widget event" : "widget click"},
                     [sender, event](lua_State* L) {
                       object_to_luaval<Ref>(L, "cc.Ref", sender);
                       if (event == nullptr) return 1;
                       lua_pushinteger(L, *event);
                       return 2;
                     });
}

template <class EventType>
std::function<void(Ref*, EventType)> eventCallback(int handler) {
  return [handler](Ref* sender, EventType type) {
    const int event = static_cast<int>(type);
    callWidgetHandler(handler, sender, &event);
  };
}

// Every widget listener: the receiver, the count, the function stored, the callback
// installed (replacing the widget's callback of that kind), and the id recorded for release
// when the widget dies.
template <class W>
int installListener(lua_State* L, void (*install)(W* widget, int handler)) {
  if (L == nullptr) return 0;
  W* widget = self<W>(L, lua::manualEntryClass(L), qualifiedName(L).c_str());
  requireListenerCount(L, 1);
  const int handler = storeFunction(L, 2);
  install(widget, handler);
  ScriptHandlerMgr::getInstance()->addCustomHandler(widget, handler);
  return 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Widget callbacks
// ---------------------------------------------------------------------------

int Widget_addTouchEventListener(lua_State* L) {
  return installListener<ui::Widget>(L, [](ui::Widget* widget, int handler) {
    widget->addTouchEventListener(eventCallback<ui::Widget::TouchEventType>(handler));
  });
}

int Widget_addClickEventListener(lua_State* L) {
  return installListener<ui::Widget>(L, [](ui::Widget* widget, int handler) {
    widget->addClickEventListener([handler](Ref* sender) { callWidgetHandler(handler, sender, nullptr); });
  });
}

int ScrollView_addEventListener(lua_State* L) {
  return installListener<ui::ScrollView>(L, [](ui::ScrollView* view, int handler) {
    view->addEventListener(eventCallback<ui::ScrollView::EventType>(handler));
  });
}

int ListView_addEventListener(lua_State* L) {
  return installListener<ui::ListView>(L, [](ui::ListView* list, int handler) {
    list->addEventListener(eventCallback<ui::ListView::EventType>(handler));
  });
}

// The list's scroll events, beside its item events.
int ListView_addScrollViewEventListener(lua_State* L) {
  return installListener<ui::ListView>(L, [](ui::ListView* list, int handler) {
    list->ScrollView::addEventListener(eventCallback<ui::ScrollView::EventType>(handler));
  });
}

int PageView_addEventListener(lua_State* L) {
  return installListener<ui::PageView>(L, [](ui::PageView* pages, int handler) {
    pages->addEventListener(eventCallback<ui::PageView::EventType>(handler));
  });
}

int CheckBox_addEventListener(lua_State* L) {
  return installListener<ui::CheckBox>(L, [](ui::CheckBox* box, int handler) {
    box->addEventListener(eventCallback<ui::CheckBox::EventType>(handler));
  });
}

int Slider_addEventListener(lua_State* L) {
  return installListener<ui::Slider>(L, [](ui::Slider* slider, int handler) {
    slider->addEventListener(eventCallback<ui::Slider::EventType>(handler));
  });
}

int TextField_addEventListener(lua_State* L) {
  return installListener<ui::TextField>(L, [](ui::TextField* field, int handler) {
    field->addEventListener(eventCallback<ui::TextField::EventType>(handler));
  });
}

// ---------------------------------------------------------------------------
// The edit box's handler: kept by the box itself, which releases it
// ---------------------------------------------------------------------------

namespace {

void requireEditBoxCount(lua_State* L, int expected) {
  lua::requireWordedCount(L, "%s function of EditBox  has wrong number of arguments: %d, was expecting %d\n",
                          qualifiedName(L).c_str(), expected, expected);
}

}  // namespace

int EditBox_registerScriptEditBoxHandler(lua_State* L) {
  if (L == nullptr) return 0;
  auto* box = self<ui::EditBox>(L, lua::manualEntryClass(L), qualifiedName(L).c_str());
  requireEditBoxCount(L, 1);
  box->registerScriptEditBoxHandler(storeFunction(L, 2));
  return 0;
}

int EditBox_unregisterScriptEditBoxHandler(lua_State* L) {
  if (L == nullptr) return 0;
  auto* box = self<ui::EditBox>(L, lua::manualEntryClass(L), qualifiedName(L).c_str());
  requireEditBoxCount(L, 0);
  box->unregisterScriptEditBoxHandler();
  return 0;
}

// ---------------------------------------------------------------------------
// Margins
// ---------------------------------------------------------------------------

int LayoutParameter_setMargin(lua_State* L) {
  if (L == nullptr) return 0;
  auto* parameter = self<ui::LayoutParameter>(L, "ccui.LayoutParameter", "ccui.LayoutParameter:setMargin");
  requireListenerCount(L, 1);
  float sides[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  static const char* const kSides[4] = {"left", "top", "right", "bottom"};
  for (int i = 0; i < 4; ++i) {
    lua_getfield(L, 2, kSides[i]);  // an ordinary get: metamethods apply, a non-table raises
    if (!lua_isnil(L, -1)) sides[i] = static_cast<float>(lua_tonumber(L, -1));
    lua_pop(L, 1);
  }
  parameter->setMargin(ui::Margin(sides[0], sides[1], sides[2], sides[3]));
  return 0;
}

int LayoutParameter_getMargin(lua_State* L) {
  if (L == nullptr) return 0;
  auto* parameter = self<ui::LayoutParameter>(L, "ccui.LayoutParameter", "ccui.LayoutParameter:getMargin");
  requireListenerCount(L, 0);
  const ui::Margin margin = parameter->getMargin();
  const struct {
    const char* key;
    float value;
  } sides[] = {
      {"left", margin.left}, {"top", margin.top}, {"right", margin.right}, {"bottom", margin.bottom}};
  lua_newtable(L);
  for (const auto& side : sides) {
    lua_pushstring(L, side.key);
    lua_pushnumber(L, side.value);
    lua_rawset(L, -3);
  }
  return 1;
}

// ---------------------------------------------------------------------------
// The focus listener
// ---------------------------------------------------------------------------

namespace {

void requireFocusCount(lua_State* L, int expected) {
  lua::requireArgumentCount(L, lua_manual::kWrongCount, qualifiedName(L).c_str(), {expected}, expected);
}

// Calls `handler` with the widget losing the focus and the one getting it (nil for none).
std::function<void(ui::Widget*, ui::Widget*)> focusCallback(int handler) {
  return [handler](ui::Widget* lose, ui::Widget* get) {
    LuaStack* stack = engineStack();
    if (handler == 0 || stack == nullptr) return;
    stack->callHandler(handler, {"focus change"}, [lose, get](lua_State* L) {
      object_to_luaval<ui::Widget>(L, "ccui.Widget", lose);
      object_to_luaval<ui::Widget>(L, "ccui.Widget", get);
      return 2;
    });
  };
}

}  // namespace

int EventListenerFocus_create(lua_State* L) {
  if (L == nullptr) return 0;
  requireFocusCount(L, 0);
  EventListenerFocus* listener = EventListenerFocus::create();
  if (listener == nullptr) return 0;
  object_to_luaval<EventListenerFocus>(L, "cc.EventListenerFocus", listener);
  return 1;
}

int EventListenerFocus_registerScriptHandler(lua_State* L) {
  if (L == nullptr) return 0;
  auto* listener = self<EventListenerFocus>(L, "cc.EventListenerFocus", qualifiedName(L).c_str());
  requireFocusCount(L, 1);
  const int handler = storeFunction(L, 2);
  ScriptHandlerMgr::getInstance()->addObjectHandler(listener, handler,
                                                    ScriptHandlerMgr::HandlerType::FOCUS_CHANGED);
  listener->onFocusChanged = focusCallback(handler);
  return 0;
}

// The clone gets an id of its own for the same function, so it keeps calling after the source
// listener (and with it the source's id) is gone.
int EventListenerFocus_clone(lua_State* L) {
  if (L == nullptr) return 0;
  auto* source = self<EventListenerFocus>(L, "cc.EventListenerFocus", qualifiedName(L).c_str());
  requireFocusCount(L, 0);
  EventListenerFocus* clone = EventListenerFocus::create();
  if (clone == nullptr) return 0;
  ScriptHandlerMgr* handlers = ScriptHandlerMgr::getInstance();
  const int handler = handlers->getObjectHandler(source, ScriptHandlerMgr::HandlerType::FOCUS_CHANGED);
  LuaStack* stack = engineStack();
  if (handler != 0 && stack != nullptr) {
    const int copy = stack->reallocateScriptHandler(handler);
    handlers->addObjectHandler(clone, copy, ScriptHandlerMgr::HandlerType::FOCUS_CHANGED);
    clone->onFocusChanged = focusCallback(copy);
  }
  object_to_luaval<EventListenerFocus>(L, "cc.EventListenerFocus", clone);
  return 1;
}

}  // namespace gx::lua_ui
