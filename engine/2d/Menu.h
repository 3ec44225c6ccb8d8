// A layer of menu items that turns touches into item selection: it claims a touch that lands
// on an enabled, visible item, highlights the item under the finger while the touch moves
// and activates the highlighted item when the touch ends. It also lays its items out in a
// column, a row, or a grid of rows or columns. The menu sits with its origin at the centre
// of the window, and item positions are relative to it.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>

#include "2d/Layer.h"
#include "base/Value.h"
#include "base/Vector.h"

namespace gx {

class MenuItem;

class Menu : public Layer {
 public:
  enum class MenuTouchState : int32_t {
    MENU_IDLE = 0,
    MENU_TRACKING = 1,  // a touch is claimed
  };

  static Menu* create();
  // The items up to the first null.
  static Menu* create(MenuItem* item, ...) __attribute__((sentinel));
  static Menu* createWithItems(MenuItem* firstItem, va_list args);
  static Menu* createWithArray(const Vector<MenuItem*>& items);

  bool init() override;
  bool initWithArray(const Vector<MenuItem*>& items);

  void addChild(Node* child) override;
  void addChild(Node* child, int localZOrder) override;
  void addChild(Node* child, int localZOrder, int tag) override;
  void addChild(Node* child, int localZOrder, const std::string& name) override;
  void removeChild(Node* child, bool cleanup = true) override;

  // The topmost enabled, visible item under the touch, or null.
  MenuItem* getItemForTouch(Touch* touch);

  virtual bool isEnabled() const { return _enabled; }
  virtual void setEnabled(bool enabled) { _enabled = enabled; }

  // Stacks the children top down, centred on the menu's origin.
  void alignItemsVertically();
  void alignItemsVerticallyWithPadding(float padding);
  // Lines the children up left to right, centred on the menu's origin.
  void alignItemsHorizontally();
  void alignItemsHorizontallyWithPadding(float padding);
  // Rows from the top, each spread across the window: `rows` holds the number of items of
  // each row. Refused (logged) unless every row holds at least one item and the rows hold
  // exactly the children.
  void alignItemsInColumnsWithArray(const ValueVector& rows);
  // Columns from the left, each filled top down: `columns` holds the number of items of each
  // column, with the same check.
  void alignItemsInRowsWithArray(const ValueVector& columns);

  bool onTouchBegan(Touch* touch, Event* event) override;
  void onTouchMoved(Touch* touch, Event* event) override;
  void onTouchEnded(Touch* touch, Event* event) override;
  void onTouchCancelled(Touch* touch, Event* event) override;

  void onEnter() override;
  // A menu that leaves in the middle of a touch lets go of the item without activating it.
  void onExit() override;

  void setOpacityModifyRGB(bool) override {}
  bool isOpacityModifyRGB() const override { return false; }

  std::string getDescription() const override;

  MenuTouchState getState() const { return _state; }
  MenuItem* getSelectedItem() const { return _selectedItem; }

 protected:
  Menu() = default;
  ~Menu() override = default;

  // Whether `counts` fill the children exactly, one group after another; logs otherwise.
  bool countsMatchChildren(const ValueVector& counts, const char* who) const;

  bool _enabled = false;  // a disabled menu claims no touches
  MenuTouchState _state = MenuTouchState::MENU_IDLE;
  MenuItem* _selectedItem = nullptr;  // a child under the tracked touch; not retained
};

}  // namespace gx
