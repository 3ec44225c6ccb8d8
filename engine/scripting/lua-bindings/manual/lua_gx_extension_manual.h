// The hand-written extension bindings: script functions for a control's event bits, and the
// bridges through which a scroll view's delegate and a table view's data source and delegate
// call the functions a script registers on the view. Each function is a row of
// tables/extension.toml; register_extension_module opens the module, generated and
// hand-written, after the "ccui" module.
#pragma once

#include "base/Ref.h"
#include "extensions/ScrollView.h"
#include "extensions/TableView.h"

struct lua_State;

namespace gx {

// The view a bridge serves, not retained (the view holds the bridge): cleared when the view
// goes while the bridge stays (a script keeps the bridges' dictionary), so the bridge never
// reaches a view that is gone.
class BridgedView {
 public:
  explicit BridgedView(extension::ScrollView* view) { reset(view); }
  ~BridgedView() { reset(nullptr); }
  BridgedView(const BridgedView&) = delete;
  BridgedView& operator=(const BridgedView&) = delete;

  void reset(extension::ScrollView* view);
  extension::ScrollView* get() const { return _view; }
  // What the script engine's death hook calls for every object that goes.
  static void forgetObject(Ref* object);

 private:
  extension::ScrollView* _view = nullptr;
};

// A scroll view's delegate for scripts: the functions of the view under handler types 21
// (scrolled) and 22 (zoomed) get the empty string. It is the view's user object, and
// takes itself off the view when it goes first.
class LuaScrollViewDelegate : public Ref, public extension::ScrollViewDelegate {
 public:
  explicit LuaScrollViewDelegate(extension::ScrollView* view) : _view(view) {}
  ~LuaScrollViewDelegate() override;
  void scrollViewDidScroll(extension::ScrollView* view) override;
  void scrollViewDidZoom(extension::ScrollView* view) override;

 private:
  BridgedView _view;
};

// A table view's delegate for scripts: the view's functions under types 21 to 26 get the
// table (and the cell). Kept in the table's user object under "TableViewDelegate".
class LUA_TableViewDelegate : public Ref, public extension::TableViewDelegate {
 public:
  explicit LUA_TableViewDelegate(extension::TableView* table) : _table(table) {}
  ~LUA_TableViewDelegate() override;
  void scrollViewDidScroll(extension::ScrollView* view) override;
  void scrollViewDidZoom(extension::ScrollView* view) override;
  void tableCellTouched(extension::TableView* table, extension::TableViewCell* cell) override;
  void tableCellHighlight(extension::TableView* table, extension::TableViewCell* cell) override;
  void tableCellUnhighlight(extension::TableView* table, extension::TableViewCell* cell) override;
  void tableCellWillRecycle(extension::TableView* table, extension::TableViewCell* cell) override;

 private:
  BridgedView _table;
};

// A table view's data source for scripts: the view's functions under types 27 (size: height,
// then width), 28 (cell) and 29 (count). A function that fails gives the zero size, no cell,
// 0 cells. Kept in the table's user object under "TableViewDataSource".
class LUA_TableViewDataSource : public Ref, public extension::TableViewDataSource {
 public:
  explicit LUA_TableViewDataSource(extension::TableView* table) : _table(table) {}
  ~LUA_TableViewDataSource() override;
  // The table that holds this bridge (create makes the bridge before its table).
  void attach(extension::TableView* table) { _table.reset(table); }
  Size tableCellSizeForIndex(extension::TableView* table, ssize_t idx) override;
  extension::TableViewCell* tableCellAtIndex(extension::TableView* table, ssize_t idx) override;
  ssize_t numberOfCellsInTableView(extension::TableView* table) override;

 private:
  BridgedView _table;
};

}  // namespace gx

namespace gx::lua_extension {
// The hand-written rows of tables/extension.toml.
int Control_registerControlEventHandler(lua_State* L);
int Control_unregisterControlEventHandler(lua_State* L);
int ScrollView_setDelegate(lua_State* L);
int ScrollView_registerScriptHandler(lua_State* L);
int ScrollView_unregisterScriptHandler(lua_State* L);
int TableView_setDelegate(lua_State* L);
int TableView_setDataSource(lua_State* L);
int TableView_create(lua_State* L);
int TableView_registerScriptHandler(lua_State* L);
int TableView_unregisterScriptHandler(lua_State* L);
// The asset managers' rows ("cc.AssetsManager" setDelegate, "cc.EventListenerAssetsManagerEx"
// create) and their bridge join here with the asset managers' bindings.
}  // namespace gx::lua_extension

// The module's hand-written step after the generated classes; returns 0.
int register_all_gx_extension_manual(lua_State* L);
// The entry point the shell calls after the "ccui" module: when "_G" is a table, the
// generated module, then the hand-written step; returns 1.
int register_extension_module(lua_State* L);
