/*
 * Lets Lua functions act as handlers for controls and as delegate and data source for scroll views
 * and tables. Functions are kept in ScriptHandlerMgr under the object and a handler type, reached
 * as a base type plus a number from the script. A bridge receives the view's C++ callbacks, finds
 * the function for its type and sends the event to LuaEngine; the data source also reads the
 * answers from the Lua stack. The view's user object owns its bridges, while a bridge holds a
 * plain pointer to the view, which register_extension_module's hook clears when the view dies.
 */
#include "scripting/lua-bindings/manual/lua_gx_extension_manual.h"

#include <unordered_map>

#include <lua.hpp>

#include "base/Dictionary.h"
#include "base/ScriptSupport.h"
#include "extensions/Control.h"
#include "scripting/lua-bindings/GeneratedBindings.h"
#include "scripting/lua-bindings/manual/LuaManualSupport.h"
#include "scripting/lua/LuaBasicConversions.h"
#include "scripting/lua/LuaEngine.h"
#include "scripting/lua/ScriptHandlerMgr.h"
#include "scripting/lua/tolua_fix.h"
#include "math/NumberCasts.h"

namespace gx {

namespace {

using extension::Control;
using extension::ScrollView;
using extension::TableView;
using extension::TableViewCell;
using HandlerType = ScriptHandlerMgr::HandlerType;

// Bits 0 to 8 of a script's mask count; higher ones are ignored. The handler types from
// CONTROL_EVENT_BIT_0 must therefore be nine in a row.
constexpr int kControlEventBits = 9;
// Separate keys let a table's data source and delegate sit in one dictionary, so replacing either
// leaves the other alone.
constexpr const char* kDataSourceKey = "TableViewDataSource";
constexpr const char* kDelegateKey = "TableViewDelegate";

HandlerType offsetType(HandlerType base, int offset) {
  return static_cast<HandlerType>(static_cast<int>(base) + offset);
}

int handlerOf(void* object, HandlerType type) {
  return ScriptHandlerMgr::getInstance()->getObjectHandler(object, type);
}

// Calls the table's function of `type` with the table and, for the cell events, the cell.
void sendTableEvent(TableView* table, HandlerType type, TableViewCell* cell) {
  // Checking for a function first makes an event nobody listens to cost one lookup. Scroll and
  // zoom events come with a null cell, so null is allowed here and the cell callbacks filter it
  // themselves.
  if (table == nullptr || handlerOf(table, type) == 0) return;
  TableViewEventPayload payload{cell};
  ScriptHandlerEventData data(table, &payload);
  LuaEngine::getInstance()->handleEvent(type, &data);
}

// Asks the table's function of `type` with the table (and the index), `results` answers read
// by `reader`; false when there is no function or the call failed.
bool queryTable(TableView* table, HandlerType type, ssize_t* index, int results,
                const std::function<void(lua_State*, int)>& reader) {
  if (table == nullptr || handlerOf(table, type) == 0) return false;
  // The payload carries a pointer to a long, and ssize_t can be a different type, so the index is
  // copied into a local that lives until handleEvent returns. The count query passes no index and
  // sends 0.
  long idx = index != nullptr ? static_cast<long>(*index) : 0;
  TableViewEventPayload payload{&idx};
  ScriptHandlerEventData data(table, &payload);
  // The readers below pop exactly as many answers as they asked for. When no function is
  // registered the reader does not run and the caller's starting value stands.
  return LuaEngine::getInstance()->handleEvent(type, &data, results, reader) != 0;
}

double numberOr0(lua_State* L, int index) {
  return lua_isnumber(L, index) ? lua_tonumber(L, index) : 0.0;
}

}  // namespace

// ---------------------------------------------------------------------------
// The bridges
// ---------------------------------------------------------------------------

namespace {

// Every bridge's view, by view: a multimap, since a table holds two bridges.
std::unordered_multimap<const Ref*, BridgedView*>& bridgedViews() {
  static std::unordered_multimap<const Ref*, BridgedView*> views;
  return views;
}

}  // namespace

void BridgedView::reset(ScrollView* view) {
  if (_view != nullptr) {
    // The old entry must go before _view changes, since _view is its key. Just the entry of this
    // bridge is removed, because the table's other bridge may be listed under the same view.
    auto range = bridgedViews().equal_range(_view);
    for (auto it = range.first; it != range.second; ++it) {
      if (it->second == this) {
        bridgedViews().erase(it);
        break;
      }
    }
  }
  _view = view;
  if (_view != nullptr) bridgedViews().emplace(_view, this);
}

void BridgedView::forgetObject(Ref* object) {
  // The object is dying, so it serves only as a key and is not dereferenced. With no bridges the
  // call ends at once.
  if (bridgedViews().empty()) return;
  auto range = bridgedViews().equal_range(object);
  // A table with a delegate and a data source has two entries here, and both bridges lose their
  // pointer. reset is not used because it would erase from the range being walked.
  for (auto it = range.first; it != range.second; ++it) it->second->_view = nullptr;
  bridgedViews().erase(range.first, range.second);
}

LuaScrollViewDelegate::~LuaScrollViewDelegate() {
  // Replaced as the view's user object: the view must not call a bridge that is gone.
  ScrollView* view = _view.get();
  // The delegate may already be a newer bridge, which has to stay; this bridge withdraws only
  // itself.
  if (view != nullptr && view->getDelegate() == this) view->setDelegate(nullptr);
}

void LuaScrollViewDelegate::scrollViewDidScroll(ScrollView* view) {
  if (view == nullptr) return;
  const int handler = handlerOf(view, HandlerType::SCROLL_VIEW_SCROLLED);
  if (handler == 0) return;
  // This event carries the function's id itself and not the view, whereas the table bridge sends
  // the table and a type and leaves the lookup to the engine.
  NamedEventData data(handler, "", nullptr, "");
  ScriptEvent event(SCRIPT_EVENT_GENERIC, &data);
  LuaEngine::getInstance()->sendEvent(&event);
}

void LuaScrollViewDelegate::scrollViewDidZoom(ScrollView* view) {
  if (view == nullptr) return;
  const int handler = handlerOf(view, HandlerType::SCROLL_VIEW_ZOOMED);
  if (handler == 0) return;
  NamedEventData data(handler, "", nullptr, "");
  ScriptEvent event(SCRIPT_EVENT_GENERIC, &data);
  LuaEngine::getInstance()->sendEvent(&event);
}

LUA_TableViewDelegate::~LUA_TableViewDelegate() {
  auto* table = static_cast<TableView*>(_table.get());
  if (table != nullptr && table->getDelegate() == this) table->setDelegate(nullptr);
}

void LUA_TableViewDelegate::scrollViewDidScroll(ScrollView* view) {
  sendTableEvent(dynamic_cast<TableView*>(view), HandlerType::SCROLL_VIEW_SCROLLED, nullptr);
}

void LUA_TableViewDelegate::scrollViewDidZoom(ScrollView* view) {
  sendTableEvent(dynamic_cast<TableView*>(view), HandlerType::SCROLL_VIEW_ZOOMED, nullptr);
}

void LUA_TableViewDelegate::tableCellTouched(TableView* table, TableViewCell* cell) {
  if (cell != nullptr) sendTableEvent(table, HandlerType::TABLE_CELL_TAPPED, cell);
}

void LUA_TableViewDelegate::tableCellHighlight(TableView* table, TableViewCell* cell) {
  if (cell != nullptr) sendTableEvent(table, HandlerType::TABLE_CELL_HIGHLIGHTED, cell);
}

void LUA_TableViewDelegate::tableCellUnhighlight(TableView* table, TableViewCell* cell) {
  if (cell != nullptr) sendTableEvent(table, HandlerType::TABLE_CELL_UNHIGHLIGHTED, cell);
}

void LUA_TableViewDelegate::tableCellWillRecycle(TableView* table, TableViewCell* cell) {
  if (cell != nullptr) sendTableEvent(table, HandlerType::TABLE_CELL_RECYCLED, cell);
}

LUA_TableViewDataSource::~LUA_TableViewDataSource() {
  auto* table = static_cast<TableView*>(_table.get());
  if (table != nullptr && table->getDataSource() == this) table->setDataSource(nullptr);
}

Size LUA_TableViewDataSource::tableCellSizeForIndex(TableView* table, ssize_t idx) {
  Size size;
  // A function that returns 40, 200 leaves 200 on top, so the width 200 is read and popped first
  // and then the height 40. Without a function the size stays as constructed.
  queryTable(table, HandlerType::TABLE_CELL_SIZE_QUERY, &idx, 2, [&size](lua_State* L, int) {
    // The function answers the height first, then the width.
    size.width = static_cast<float>(numberOr0(L, -1));
    lua_pop(L, 1);
    size.height = static_cast<float>(numberOr0(L, -1));
    lua_pop(L, 1);
  });
  return size;
}

TableViewCell* LUA_TableViewDataSource::tableCellAtIndex(TableView* table, ssize_t idx) {
  TableViewCell* cell = nullptr;
  queryTable(table, HandlerType::TABLE_CELL_QUERY, &idx, 1, [&cell](lua_State* L, int) {
    // Anything but a full userdata, such as nil, leaves the cell null; the value is popped either
    // way.
    if (lua_type(L, -1) == LUA_TUSERDATA)
      luaval_to_object<TableViewCell>(L, lua_gettop(L), "cc.TableViewCell", &cell);
    lua_pop(L, 1);
  });
  return cell;
}

ssize_t LUA_TableViewDataSource::numberOfCellsInTableView(TableView* table) {
  ssize_t cells = 0;
  queryTable(table, HandlerType::TABLE_CELL_COUNT_QUERY, nullptr, 1, [&cells](lua_State* L, int) {
    // The fraction is cut, so 3.7 gives 3; a negative answer such as -2 is raised to 0 on return.
    cells = static_cast<ssize_t>(numberOr0(L, -1));
    lua_pop(L, 1);
  });
  return cells < 0 ? 0 : cells;
}

}  // namespace gx

// ---------------------------------------------------------------------------
// The hand-written functions
// ---------------------------------------------------------------------------

namespace gx::lua_extension {

namespace {

namespace manual = gx::lua_manual;

// The user object of the table as the dictionary of its bridges, made when it has none (or
// holds something else, which it replaces).
__Dictionary* bridgeDictionary(TableView* table) {
  if (auto* dictionary = dynamic_cast<__Dictionary*>(table->getUserObject())) return dictionary;
  __Dictionary* dictionary = __Dictionary::create();
  table->setUserObject(dictionary);
  return dictionary;
}

// (function, kind): the function under base + kind for the view.
void registerViewHandler(lua_State* L, void* view, HandlerType base) {
  const int handler = toluafix_ref_function(L, 2, 0);
  // The number is added to the base type, so 0 means the base itself and 1 the type after it.
  const int kind = gx::saturatingCast<int>(tolua_tonumber(L, 3, 0));
  ScriptHandlerMgr::getInstance()->addObjectHandler(view, handler, offsetType(base, kind));
}

}  // namespace

int Control_registerControlEventHandler(lua_State* L) {
  auto* control = manual::self<Control>(L, "cc.Control", "tolua_gx_Control_registerControlEventHandler");
  lua::requireWordedCount(L, "%s function of Control has wrong number of arguments: %d, was expecting %d\n",
                          "cc.Control:registerControlEventHandler", 2, 2);
  const int handler = toluafix_ref_function(L, 2, 0);
  const int mask = gx::saturatingCast<int>(tolua_tonumber(L, 3, 0));
  // A mask of 5 has bits 0 and 2 set, so the one function id is filed under two handler types.
  for (int bit = 0; bit < kControlEventBits; ++bit) {
    if ((mask & (1 << bit)) == 0) continue;
    ScriptHandlerMgr::getInstance()->addObjectHandler(control, handler,
                                                      offsetType(HandlerType::CONTROL_EVENT_BIT_0, bit));
  }
  return 0;
}

int Control_unregisterControlEventHandler(lua_State* L) {
  auto* control = manual::self<Control>(L, "cc.Control", "tolua_gx_control_unregisterControlEventHandler");
  lua::requireWordedCount(L, "%s function of Control  has wrong number of arguments: %d, was expecting %d\n",
                          "cc.Control:unregisterControlEventHandler", 1, 1);
  const int mask = gx::saturatingCast<int>(tolua_tonumber(L, 2, 0));
  // The lowest set bit only.
  for (int bit = 0; bit < kControlEventBits; ++bit) {
    if ((mask & (1 << bit)) == 0) continue;
    ScriptHandlerMgr::getInstance()->removeObjectHandler(control,
                                                         offsetType(HandlerType::CONTROL_EVENT_BIT_0, bit));
    // For a mask of 6 this removes the handler of bit 1 and keeps that of bit 2, so clearing
    // several events takes one call each.
    break;
  }
  return 0;
}

int ScrollView_setDelegate(lua_State* L) {
  auto* view = manual::self<ScrollView>(L, "cc.ScrollView", "tolua_gx_ScrollView_setDelegate");
  lua::requireWordedCount(
      L, "'setDelegate' function of ScrollView wrong number of arguments: %d, was expecting %d\n", nullptr, 0,
      0);
  auto* bridge = new LuaScrollViewDelegate(view);
  // Replacing the user object lets go of the previous bridge. If that destroys it while it is
  // still the delegate, its destructor clears the delegate, and the next line sets the new one.
  view->setUserObject(bridge);
  view->setDelegate(bridge);
  // The user object now holds the bridge, so the creator's reference from new is given back.
  bridge->release();
  return 0;
}

int ScrollView_registerScriptHandler(lua_State* L) {
  auto* view = manual::self<ScrollView>(L, "cc.ScrollView", "tolua_gx_ScrollView_registerScriptHandler");
  lua::requireWordedCount(L,
                          "%s function of ScrollView has wrong number of arguments: %d, was expecting %d\n",
                          "cc.ScrollView:registerScriptHandler", 2, 2);
  registerViewHandler(L, view, HandlerType::SCROLL_VIEW_SCROLLED);
  return 0;
}

int ScrollView_unregisterScriptHandler(lua_State* L) {
  auto* view = manual::self<ScrollView>(L, "cc.ScrollView", "tolua_gx_ScrollView_unregisterScriptHandler");
  lua::requireWordedCount(L,
                          "%s function of ScrollView  has wrong number of arguments: %d, was expecting %d\n",
                          "cc.ScrollView:unregisterScriptHandler", 1, 1);
  const int kind = gx::saturatingCast<int>(tolua_tonumber(L, 2, 0));
  ScriptHandlerMgr::getInstance()->removeObjectHandler(view,
                                                       offsetType(HandlerType::SCROLL_VIEW_SCROLLED, kind));
  return 0;
}

int TableView_setDelegate(lua_State* L) {
  auto* table = manual::self<TableView>(L, "cc.TableView", "lua_gx_TableView_setDelegate");
  lua::requireWordedCount(
      L, "'setDelegate' function of TableView wrong number of arguments: %d, was expecting %d\n", nullptr, 0,
      0);
  auto* bridge = new LUA_TableViewDelegate(table);
  // Set first: the old bridge, released by the dictionary, then sees it is not the delegate.
  table->setDelegate(bridge);
  bridgeDictionary(table)->setObject(bridge, kDelegateKey);
  bridge->release();
  return 0;
}

int TableView_setDataSource(lua_State* L) {
  auto* table = manual::self<TableView>(L, "cc.TableView", "lua_gx_TableView_setDataSource");
  lua::requireWordedCount(
      L, "'setDataSource' function of TableView wrong number of arguments: %d, was expecting %d\n", nullptr,
      0, 0);
  auto* bridge = new LUA_TableViewDataSource(table);
  table->setDataSource(bridge);
  bridgeDictionary(table)->setObject(bridge, kDataSourceKey);
  bridge->release();
  return 0;
}

int TableView_create(lua_State* L) {
  return lua::bind<void>(
      L,
      lua::manualEntry(nullptr, 1,
                       "'create' function of TableView wrong number of arguments: %d, was expecting %d\n"),
      [&](lua::Arg sizeArg, lua::Span<0, 1> containerArg) {
        Size size;
        luaval_to_size(L, sizeArg.index, &size, "cc.TableView:create");
        Node* container = containerArg.count == 1
                              ? manual::objectArgument<Node>(L, containerArg.first, "cc.Node")
                              : nullptr;
        // TableView::create needs its source first, so the bridge starts without a view and is
        // attached once the table exists.
        auto* source = new LUA_TableViewDataSource(nullptr);
        TableView* table = TableView::create(source, size, container);
        if (table == nullptr) {
          source->release();
          return lua::Pushed{0};
        }
        source->attach(table);
        // No script function has been registered for the new table yet, so the count query answers
        // 0 and the table starts empty.
        table->reloadData();
        __Dictionary* dictionary = __Dictionary::create();
        // The dictionary's reference keeps the source alive after the release below. No delegate
        // is stored here, so scroll and cell events reach scripts only after setDelegate.
        dictionary->setObject(source, kDataSourceKey);
        table->setUserObject(dictionary);
        source->release();
        object_to_luaval<TableView>(L, "cc.TableView", table);
        return lua::Pushed{1};
      });
}

int TableView_registerScriptHandler(lua_State* L) {
  auto* table = manual::self<TableView>(L, "cc.TableView", "lua_gx_TableView_registerScriptHandler");
  lua::requireWordedCount(L, "%s has wrong number of arguments: %d, was expecting %d\n",
                          "cc.TableView:registerScriptHandler", 2, 2);
  // The number counts from the scroll type for tables too, so the cell and query types lie at
  // fixed distances from SCROLL_VIEW_SCROLLED and cannot be reordered without changing the numbers
  // scripts pass.
  registerViewHandler(L, table, HandlerType::SCROLL_VIEW_SCROLLED);
  return 0;
}

int TableView_unregisterScriptHandler(lua_State* L) {
  auto* table = manual::self<TableView>(L, "cc.TableView", "lua_gx_TableView_unregisterScriptHandler");
  lua::requireWordedCount(L, "%s has wrong number of arguments: %d, was expecting %d\n",
                          "cc.TableView:unregisterScriptHandler", 1, 1);
  const int kind = gx::saturatingCast<int>(tolua_tonumber(L, 2, 0));
  ScriptHandlerMgr::getInstance()->removeObjectHandler(table,
                                                       offsetType(HandlerType::SCROLL_VIEW_SCROLLED, kind));
  return 0;
}

}  // namespace gx::lua_extension

// The hand-written functions are rows of tables/extension.toml, registered with the
// generated classes; this step holds what the module adds besides class functions (the
// asset managers' bridge joins here).
int register_all_gx_extension_manual(lua_State* L) {
  if (L == nullptr) return 0;
  return 0;
}

int register_extension_module(lua_State* L) {
  // Without the hook, a bridge that outlives its view would keep a dangling pointer, and its
  // destructor would call getDelegate or getDataSource through it.
  gx::LuaEngine::addObjectDeathHook(&gx::BridgedView::forgetObject);
  lua_getglobal(L, "_G");
  if (lua_istable(L, -1)) {
    register_all_gx_extension(L);
    register_all_gx_extension_manual(L);
  }
  lua_pop(L, 1);
  return 1;
}
