#include "2d/Menu.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

#include "2d/MenuItem.h"
#include "base/Console.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventListener.h"
#include "base/RefPtr.h"
#include "base/StringUtils.h"
#include "base/Touch.h"
#include "math/NumberCasts.h"

namespace gx {

namespace {

// The space the grid layouts leave between rows, and between items of a column.
const int kGridGap = 5;

// The float truncated to 32 unsigned bits and held in an int, as the grid layouts keep
// their running sizes; beyond the range it stops at the nearest end.
int truncatedBits(float value) {
  if (!(value > 0)) return 0;
  if (value >= 4294967295.0f) return static_cast<int>(std::numeric_limits<uint32_t>::max());
  return static_cast<int>(static_cast<uint32_t>(value));
}

// The running largest size of a row or column after one more item; an item size that is
// not a number leaves it as it is.
int runningLargest(int largest, float size) {
  const float held = static_cast<float>(largest);
  return truncatedBits(held >= size || std::isnan(size) ? held : size);
}

}  // namespace

// ---------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------

Menu* Menu::create() {
  return createWithArray(Vector<MenuItem*>());
}

Menu* Menu::create(MenuItem* item, ...) {
  va_list args;
  va_start(args, item);
  Menu* menu = createWithItems(item, args);
  va_end(args);
  return menu;
}

Menu* Menu::createWithItems(MenuItem* firstItem, va_list args) {
  Vector<MenuItem*> items;
  for (MenuItem* item = firstItem; item != nullptr; item = va_arg(args, MenuItem*)) items.pushBack(item);
  return createWithArray(items);
}

Menu* Menu::createWithArray(const Vector<MenuItem*>& items) {
  return createFrom(new (std::nothrow) Menu(), [&](Menu* menu) { return menu->initWithArray(items); });
}

bool Menu::init() {
  return initWithArray(Vector<MenuItem*>());
}

bool Menu::initWithArray(const Vector<MenuItem*>& items) {
  if (!Layer::init()) return false;
  _enabled = true;

  // With the anchor ignored for positioning, the menu's origin, to which every item
  // position refers, is the middle of the window.
  const Size& size = _director->getWinSize();
  ignoreAnchorPointForPosition(true);
  setAnchorPoint(Vec2(0.5f, 0.5f));
  setContentSize(size);
  setPosition(size.width / 2, size.height / 2);

  int z = 0;
  for (MenuItem* item : items) addChild(item, z++);

  _selectedItem = nullptr;
  _state = MenuTouchState::MENU_IDLE;
  setCascadeColorEnabled(true);
  setCascadeOpacityEnabled(true);

  // Through the virtual operations, so a subclass's overrides get the touches.
  auto* listener = EventListenerTouchOneByOne::create();
  listener->setSwallowTouches(true);
  listener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
  listener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
  listener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
  listener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
  _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
  return true;
}

std::string Menu::getDescription() const {
  return StringUtils::format("<Menu | Tag = %d>", _tag);
}

// ---------------------------------------------------------------------------
// Children
// ---------------------------------------------------------------------------

void Menu::addChild(Node* child) {
  Layer::addChild(child);
}

void Menu::addChild(Node* child, int localZOrder) {
  Layer::addChild(child, localZOrder);
}

void Menu::addChild(Node* child, int localZOrder, int tag) {
  Layer::addChild(child, localZOrder, tag);
}

void Menu::addChild(Node* child, int localZOrder, const std::string& name) {
  Layer::addChild(child, localZOrder, name);
}

void Menu::removeChild(Node* child, bool cleanup) {
  if (child == _selectedItem) _selectedItem = nullptr;
  Layer::removeChild(child, cleanup);
}

// ---------------------------------------------------------------------------
// Touches
// ---------------------------------------------------------------------------

MenuItem* Menu::getItemForTouch(Touch* touch) {
  const Vec2 location = touch->getLocation();
  // Last child first: where items overlap, the one drawn on top is hit.
  for (auto it = _children.rbegin(); it != _children.rend(); ++it) {
    auto* item = dynamic_cast<MenuItem*>(*it);
    if (item == nullptr || !item->isVisible() || !item->isEnabled()) continue;
    const Vec2 local = item->convertToNodeSpace(location);
    Rect box = item->rect();
    box.origin = Vec2::ZERO;
    if (box.containsPoint(local)) return item;
  }
  return nullptr;
}

bool Menu::onTouchBegan(Touch* touch, Event*) {
  if (_state != MenuTouchState::MENU_IDLE || !_visible || !_enabled) return false;
  for (Node* ancestor = _parent; ancestor != nullptr; ancestor = ancestor->getParent()) {
    if (!ancestor->isVisible()) return false;
  }
  _selectedItem = getItemForTouch(touch);
  if (_selectedItem == nullptr) return false;
  _state = MenuTouchState::MENU_TRACKING;
  _selectedItem->selected();
  return true;
}

void Menu::onTouchMoved(Touch* touch, Event*) {
  MenuItem* current = getItemForTouch(touch);
  if (current == _selectedItem) return;
  if (_selectedItem != nullptr) _selectedItem->unselected();
  _selectedItem = current;
  if (_selectedItem != nullptr) _selectedItem->selected();
}

void Menu::onTouchEnded(Touch*, Event*) {
  // The item's callback may remove the menu or let go of it: it does not go before the frame's
  // end (the autorelease pool takes over a last release), so its state is still there to set.
  if (_selectedItem != nullptr) {
    _selectedItem->unselected();
    _selectedItem->activate();
  }
  _state = MenuTouchState::MENU_IDLE;
}

void Menu::onTouchCancelled(Touch*, Event*) {
  if (_selectedItem != nullptr) _selectedItem->unselected();
  _state = MenuTouchState::MENU_IDLE;
}

void Menu::onEnter() {
  Layer::onEnter();
}

void Menu::onExit() {
  if (_state == MenuTouchState::MENU_TRACKING) {
    if (_selectedItem != nullptr) _selectedItem->unselected();
    _selectedItem = nullptr;
    _state = MenuTouchState::MENU_IDLE;
  }
  Layer::onExit();
}

// ---------------------------------------------------------------------------
// Alignment
// ---------------------------------------------------------------------------

void Menu::alignItemsVertically() {
  alignItemsVerticallyWithPadding(kGridGap);
}

void Menu::alignItemsVerticallyWithPadding(float padding) {
  if (_children.empty()) return;
  float height = -padding;
  for (Node* child : _children) height += child->getContentSize().height * child->getScaleY() + padding;

  float y = height / 2.0f;
  for (Node* child : _children) {
    const float childHeight = child->getContentSize().height * child->getScaleY();
    child->setPosition(0, y - childHeight / 2.0f);
    y -= childHeight + padding;
  }
}

void Menu::alignItemsHorizontally() {
  alignItemsHorizontallyWithPadding(kGridGap);
}

void Menu::alignItemsHorizontallyWithPadding(float padding) {
  if (_children.empty()) return;
  float width = -padding;
  for (Node* child : _children) width += child->getContentSize().width * child->getScaleX() + padding;

  float x = -width / 2.0f;
  for (Node* child : _children) {
    const float childWidth = child->getContentSize().width * child->getScaleX();
    child->setPosition(x + childWidth / 2.0f, 0);
    x += childWidth + padding;
  }
}

bool Menu::countsMatchChildren(const ValueVector& counts, const char* who) const {
  int64_t total = 0;
  for (const Value& count : counts) {
    const int items = count.asInt();
    if (items < 1) {
      gx::log("Menu::%s: a group of %d items cannot be laid out", who, items);
      return false;
    }
    total += items;
  }
  if (total != static_cast<int64_t>(_children.size())) {
    gx::log("Menu::%s: the counts hold %lld items but the menu has %zd children", who,
            static_cast<long long>(total), _children.size());
    return false;
  }
  return true;
}

void Menu::alignItemsInColumnsWithArray(const ValueVector& rows) {
  if (!countsMatchChildren(rows, "alignItemsInColumnsWithArray")) return;

  // The block's height: the rows' tallest items and a gap between rows.
  int height = -kGridGap;
  size_t row = 0;
  int rowHeight = 0;
  int columnsOccupied = 0;
  for (Node* child : _children) {
    const int rowColumns = rows[row].asInt();
    rowHeight = runningLargest(rowHeight, child->getContentSize().height);
    if (++columnsOccupied >= rowColumns) {
      height += rowHeight + kGridGap;
      columnsOccupied = 0;
      rowHeight = 0;
      ++row;
    }
  }

  // Each row's items spread evenly over the window's width, rows down from the top of a
  // block centred on the origin.
  const float width = _director->getWinSize().width;
  row = 0;
  rowHeight = 0;
  int rowColumns = 0;
  float step = 0;
  float x = 0;
  float y = static_cast<float>(height / 2);
  for (Node* child : _children) {
    if (rowColumns == 0) {
      rowColumns = rows[row].asInt();
      step = width / static_cast<float>(rowColumns + 1);
      x = step;
    }
    const float childHeight = child->getContentSize().height;
    rowHeight = runningLargest(rowHeight, childHeight);
    child->setPosition(x - width / 2, y - childHeight / 2);
    x += step;
    if (++columnsOccupied >= rowColumns) {
      y -= static_cast<float>(rowHeight + kGridGap);
      columnsOccupied = 0;
      rowColumns = 0;
      rowHeight = 0;
      ++row;
    }
  }
}

void Menu::alignItemsInRowsWithArray(const ValueVector& columns) {
  if (!countsMatchChildren(columns, "alignItemsInRowsWithArray")) return;

  // Each column's width (its widest item) and height (its items and a gap under each).
  std::vector<int> columnWidths;
  std::vector<int> columnHeights;
  int width = -2 * kGridGap;
  int columnHeight = -kGridGap;
  size_t column = 0;
  int rowsOccupied = 0;
  int columnWidth = 0;
  for (Node* child : _children) {
    const int columnRows = columns[column].asInt();
    const Size& size = child->getContentSize();
    columnWidth = runningLargest(columnWidth, size.width);
    columnHeight += saturatingCast<int>(size.height + kGridGap);
    if (++rowsOccupied >= columnRows) {
      columnWidths.push_back(columnWidth);
      columnHeights.push_back(columnHeight);
      width += columnWidth + 2 * kGridGap;
      rowsOccupied = 0;
      columnWidth = 0;
      columnHeight = -kGridGap;
      ++column;
    }
  }

  // Columns left to right from the left edge of a block centred on the origin, each filled
  // down from its height; the steps here are not the gaps counted above.
  const float height = _director->getWinSize().height;
  column = 0;
  columnWidth = 0;
  int columnRows = 0;
  float x = static_cast<float>(-(width / 2));
  float y = 0;
  for (Node* child : _children) {
    if (columnRows == 0) {
      columnRows = columns[column].asInt();
      y = static_cast<float>(columnHeights[column]);
    }
    const Size& size = child->getContentSize();
    columnWidth = runningLargest(columnWidth, size.width);
    child->setPosition(x + static_cast<float>(columnWidths[column] / 2), y - height / 2);
    y -= size.height + 2 * kGridGap;
    if (++rowsOccupied >= columnRows) {
      x += static_cast<float>(columnWidth + kGridGap);
      rowsOccupied = 0;
      columnRows = 0;
      columnWidth = 0;
      ++column;
    }
  }
}

}  // namespace gx
