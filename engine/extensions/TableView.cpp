/*
 * Shows a long list of cells while keeping only those in sight attached to the container. Each
 * offset change reaches scrollViewDidScroll, because the table is its own scroll delegate; it
 * works out the first and last visible index, moves cells outside them to a queue and asks the
 * data source for the missing ones. The data source can take queued cells back through
 * dequeueCell. Three things have to agree: _cellsUsed holds the shown cells, _indices their sorted
 * indices, and _vCellsPositions where each cell starts. Positions are computed before the content
 * size, which is read from their last entry.
 */
#include "extensions/TableView.h"

#include <algorithm>

#include "base/ConsoleLog.h"
#include "base/Touch.h"

namespace gx::extension {

namespace {

// The list has to be sorted, which insertSorted and eraseSorted maintain.
bool contains(const std::vector<ssize_t>& sorted, ssize_t value) {
  return std::binary_search(sorted.begin(), sorted.end(), value);
}

// A value already present is not inserted again, so each index is listed once.
void insertSorted(std::vector<ssize_t>& sorted, ssize_t value) {
  auto at = std::lower_bound(sorted.begin(), sorted.end(), value);
  if (at == sorted.end() || *at != value) sorted.insert(at, value);
}

// Does nothing for a value that is not in the list.
void eraseSorted(std::vector<ssize_t>& sorted, ssize_t value) {
  auto at = std::lower_bound(sorted.begin(), sorted.end(), value);
  if (at != sorted.end() && *at == value) sorted.erase(at);
}

}  // namespace

// ---------------------------------------------------------------------------
// Cell
// ---------------------------------------------------------------------------

TableViewCell* TableViewCell::create() {
  return gx::create<TableViewCell>([](TableViewCell* made) { return made->init(); });
}

// ---------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------

TableView* TableView::create(TableViewDataSource* dataSource, Size size) { return create(dataSource, size, nullptr); }

TableView* TableView::create(TableViewDataSource* dataSource, Size size, Node* container) {
  auto* table =
      gx::create<TableView>([&](TableView* made) { return made->initWithViewSize(size, container); });
  if (table == nullptr) return nullptr;
  table->setDataSource(dataSource);
  // Needs the data source set above, and has to precede _updateContentSize, which reads the total
  // length from the positions.
  table->_updateCellPositions();
  table->_updateContentSize();
  return table;
}

// The cells are kept in lists whose type callers see (getCellsUsed, getCellsFreed): one standing
// link for them (see NodeLink.h).
TableView::TableView() {
  countLinksBelow(1);
}

void TableView::appendLinkedNodes(std::vector<const Node*>& nodes) const {
  ScrollView::appendLinkedNodes(nodes);
  nodes.insert(nodes.end(), _cellsUsed.begin(), _cellsUsed.end());
  nodes.insert(nodes.end(), _cellsFreed.begin(), _cellsFreed.end());
}

// The user object may hold the data source and delegate (a script's bridges, which clear
// themselves from the table when they go): it goes while the table is whole.
TableView::~TableView() { setUserObject(nullptr); }

bool TableView::initWithViewSize(Size size, Node* container) {
  if (!ScrollView::initWithViewSize(size, container)) return false;
  _indices.clear();
  _vordering = VerticalFillOrder::BOTTOM_UP;
  // Set after the base init, which resets the direction to BOTH.
  setDirection(Direction::VERTICAL);
  // Also after the base init, which clears the delegate. The table listens to its own scrolling
  // and forwards the notice to _tableViewDelegate.
  ScrollView::setDelegate(this);
  return true;
}

void TableView::setVerticalFillOrder(VerticalFillOrder order) {
  if (_vordering == order) return;
  _vordering = order;
  // Shown cells were laid out for the old order; with none shown there is nothing to lay out
  // again.
  if (!_cellsUsed.empty()) reloadData();
}

// Gives 0 without a data source, so a caller that has seen a positive count may use _dataSource.
ssize_t TableView::count() { return _dataSource != nullptr ? _dataSource->numberOfCellsInTableView(this) : 0; }

// ---------------------------------------------------------------------------
// Positions and offsets
// ---------------------------------------------------------------------------

void TableView::_updateCellPositions() {
  const ssize_t cells = std::max<ssize_t>(count(), 0);
  // One entry more than there are cells: entry i is where cell i starts and the last is the total
  // length. Heights of 30, 50 and 20 give 0, 30, 80 and 100.
  _vCellsPositions.resize(static_cast<size_t>(cells) + 1, 0.0f);
  if (cells == 0) return;
  float position = 0.0f;
  for (ssize_t i = 0; i < cells; ++i) {
    _vCellsPositions[static_cast<size_t>(i)] = position;
    const Size size = _dataSource->tableCellSizeForIndex(this, i);
    position += _direction == Direction::HORIZONTAL ? size.width : size.height;
  }
  _vCellsPositions[static_cast<size_t>(cells)] = position;
}

void TableView::_updateContentSize() {
  const ssize_t cells = count();
  Size size = Size::ZERO;
  // Keeps the read inside the position table if the data source counts more cells now than when
  // the table was built.
  if (cells > 0 && static_cast<size_t>(cells) < _vCellsPositions.size()) {
    const float length = _vCellsPositions[static_cast<size_t>(cells)];
    size = _direction == Direction::HORIZONTAL ? Size(length, _viewSize.height) : Size(_viewSize.width, length);
  }
  setContentSize(size);
  // The offset goes back to the start only when the direction differs from the one last laid out;
  // otherwise the scroll position survives. reloadData forces the reset by setting _oldDirection
  // to NONE.
  if (_oldDirection != _direction) {
    if (_direction == Direction::HORIZONTAL) {
      setContentOffset(Vec2::ZERO);
    } else {
      // Lines up the upper edges of content and view: a 200-point view over 500 points of content
      // starts at -300.
      setContentOffset(Vec2(0, minContainerOffset().y));
    }
    _oldDirection = _direction;
  }
}

Vec2 TableView::__offsetFromIndex(ssize_t index) {
  // Clamps the index into the table. With an empty table size() - 1 wraps to a huge value, but the
  // next line then returns 0 without indexing.
  const size_t entry = std::min(static_cast<size_t>(std::max<ssize_t>(index, 0)), _vCellsPositions.size() - 1);
  const float position = _vCellsPositions.empty() ? 0.0f : _vCellsPositions[entry];
  return _direction == Direction::HORIZONTAL ? Vec2(position, 0) : Vec2(0, position);
}

// Positions count from the first cell, while y grows upwards, so a top-down order is mirrored. For
// heights 30, 50 and 20 in 100 points of content, cell 0 sits at 100 - 0 - 30 = 70 and cell 2 at
// 100 - 80 - 20 = 0.
Vec2 TableView::_offsetFromIndex(ssize_t index) {
  Vec2 offset = __offsetFromIndex(index);
  if (_vordering == VerticalFillOrder::TOP_DOWN) {
    const Size cellSize = _dataSource->tableCellSizeForIndex(this, index);
    offset.y = _container->getContentSize().height - offset.y - cellSize.height;
  }
  return offset;
}

// Binary search for the cell whose span holds the offset. With positions 0, 30, 80 and 100, an
// offset of 40 gives cell 1, -5 gives 0 and 120 gives -1.
ssize_t TableView::__indexFromOffset(Vec2 offset) {
  // Limited by both the count and the table, since the loop also reads the entry after mid.
  const ssize_t cells = std::min<ssize_t>(count(), static_cast<ssize_t>(_vCellsPositions.size()) - 1);
  const float search = _direction == Direction::HORIZONTAL ? offset.x : offset.y;
  ssize_t low = 0;
  ssize_t high = cells - 1;
  while (low <= high) {
    const ssize_t mid = low + (high - low) / 2;
    const float start = _vCellsPositions[static_cast<size_t>(mid)];
    const float end = _vCellsPositions[static_cast<size_t>(mid) + 1];
    // Both ends count as inside, so on a shared edge the cell probed first wins.
    if (search >= start && search <= end) return mid;
    if (search < start) {
      high = mid - 1;
    } else {
      low = mid + 1;
    }
  }
  return low <= 0 ? 0 : -1;
}

ssize_t TableView::_indexFromOffset(Vec2 offset) {
  const ssize_t maxIdx = count() - 1;
  if (_vordering == VerticalFillOrder::TOP_DOWN) offset.y = _container->getContentSize().height - offset.y;
  ssize_t index = __indexFromOffset(offset);
  if (index != -1) {
    index = std::max<ssize_t>(0, index);
    // Also catches an empty table, where the search returns 0 and maxIdx is -1.
    if (index > maxIdx) index = -1;
  }
  return index;
}

// ---------------------------------------------------------------------------
// Scrolling and cell turnover
// ---------------------------------------------------------------------------

void TableView::scrollViewDidScroll(ScrollView*) {
  const ssize_t cells = count();
  if (cells == 0 || _container == nullptr) return;
  // The trimming below takes the lowest index from the front and the highest from the back, so the
  // list has to be in order first.
  if (_isUsedCellsDirty) {
    _isUsedCellsDirty = false;
    std::sort(_cellsUsed.begin(), _cellsUsed.end(),
              [](TableViewCell* a, TableViewCell* b) { return a->getIdx() < b->getIdx(); });
  }
  if (_tableViewDelegate != nullptr) _tableViewDelegate->scrollViewDidScroll(this);

  const ssize_t maxIdx = std::max<ssize_t>(cells - 1, 0);
  Vec2 offset = getContentOffset() * -1;
  const float viewHeight = _viewSize.height / _container->getScaleY();
  // In a top-down order the first visible cell is at the view's upper edge. With a 200-point view,
  // 500 points of content and offset -300 at scale 1, y is 300 + 200 = 500, which _indexFromOffset
  // mirrors to 0: cell 0.
  if (_vordering == VerticalFillOrder::TOP_DOWN) offset.y += viewHeight;
  ssize_t startIdx = _indexFromOffset(offset);
  // Past the last cell, the last one stands in, here and for endIdx.
  if (startIdx == -1) startIdx = cells - 1;

  if (_vordering == VerticalFillOrder::TOP_DOWN) {
    offset.y -= viewHeight;
  } else {
    offset.y += viewHeight;
  }
  offset.x += _viewSize.width / _container->getScaleX();
  ssize_t endIdx = _indexFromOffset(offset);
  if (endIdx == -1) endIdx = cells - 1;

  while (!_cellsUsed.empty() && _cellsUsed.front()->getIdx() < startIdx) _moveCellOutOfSight(_cellsUsed.front());
  while (!_cellsUsed.empty()) {
    const ssize_t idx = _cellsUsed.back()->getIdx();
    if (idx <= endIdx || idx > maxIdx) break;
    _moveCellOutOfSight(_cellsUsed.back());
  }
  for (ssize_t i = startIdx; i <= endIdx; ++i) {
    // Indices already shown are skipped, so the data source is asked only for missing cells.
    if (!contains(_indices, i)) updateCellAtIndex(i);
  }
}

void TableView::_setIndexForCell(ssize_t index, TableViewCell* cell) {
  // The position from _offsetFromIndex is the cell's lower-left corner, so the anchor has to be
  // there.
  cell->setAnchorPoint(Vec2::ZERO);
  cell->setPosition(_offsetFromIndex(index));
  cell->setIdx(index);
}

bool TableView::canShowCell(const TableViewCell* cell) const {
  // A cell with another parent, or one that leads back to this table, would be listed and laid
  // out here while drawn elsewhere, or never drawn.
  const Node* parent = cell->getParent();
  if (parent == _container) return true;
  if (parent != nullptr) {
    gx::log("TableView: the data source's cell has another parent; the index stays empty");
    return false;
  }
  return _container->canLink(cell, "TableView: the data source's cell");
}

// The cell's index has to be set already, since it is entered into _indices here. The cell goes to
// the end of the list whatever its index, hence the dirty flag.
void TableView::_addCellIfNecessary(TableViewCell* cell) {
  if (cell->getParent() != _container) _container->addChild(cell);
  _cellsUsed.pushBack(cell);
  insertSorted(_indices, cell->getIdx());
  _isUsedCellsDirty = true;
}

void TableView::_moveCellOutOfSight(TableViewCell* cell) {
  // The delegate is told while the cell is still listed and attached.
  if (_tableViewDelegate != nullptr) _tableViewDelegate->tableCellWillRecycle(this, cell);
  // The queue takes its reference before the list lets go of the cell.
  _cellsFreed.pushBack(cell);
  _cellsUsed.eraseObject(cell);
  _isUsedCellsDirty = true;
  // The index is read before reset() runs on the cell.
  eraseSorted(_indices, cell->getIdx());
  cell->reset();
  if (cell->getParent() == _container) _container->removeChild(cell, true);
}

// Hands out the cell queued longest, or null when the queue is empty. The extra reference keeps it
// alive when the queue drops its own, and autorelease leaves the caller owning nothing.
TableViewCell* TableView::dequeueCell() {
  if (_cellsFreed.empty()) return nullptr;
  TableViewCell* cell = _cellsFreed.front();
  cell->retain();
  _cellsFreed.erase(0);
  cell->autorelease();
  return cell;
}

TableViewCell* TableView::cellAtIndex(ssize_t idx) {
  if (!contains(_indices, idx)) return nullptr;
  for (TableViewCell* cell : _cellsUsed) {
    if (cell->getIdx() == idx) return cell;
  }
  return nullptr;
}

void TableView::updateCellAtIndex(ssize_t idx) {
  if (idx < 0 || _container == nullptr) return;
  const ssize_t cells = count();
  if (cells == 0 || idx >= cells) return;
  // The old cell is queued before the data source is asked, so dequeueCell may hand the same one
  // back.
  if (TableViewCell* shown = cellAtIndex(idx)) _moveCellOutOfSight(shown);
  TableViewCell* cell = _dataSource->tableCellAtIndex(this, idx);
  // A data source without a usable cell leaves the index empty; the next scroll asks again.
  if (cell == nullptr || !canShowCell(cell)) return;
  _setIndexForCell(idx, cell);
  _addCellIfNecessary(cell);
}

// ---------------------------------------------------------------------------
// Editing
// ---------------------------------------------------------------------------

void TableView::rebuildIndicesUsed() {
  _indices.clear();
  for (TableViewCell* cell : _cellsUsed) insertSorted(_indices, cell->getIdx());
}

// The index is checked against the data source's present count, so a cell appended at the end has
// to be counted there before this call. With 2, 3 and 4 shown, inserting at 3 makes them 2, 4 and
// 5 and frees 3 for the new cell.
void TableView::insertCellAtIndex(ssize_t idx) {
  if (idx < 0 || _container == nullptr) return;
  const ssize_t cells = count();
  if (cells == 0 || idx >= cells) return;
  if (cellAtIndex(idx) != nullptr) {
    // Every shown cell from idx on moves one index up (by index, so an unsorted list of
    // shown cells cannot shift the wrong ones).
    for (TableViewCell* later : _cellsUsed) {
      if (later->getIdx() >= idx) _setIndexForCell(later->getIdx() + 1, later);
    }
    rebuildIndicesUsed();
  }
  TableViewCell* cell = _dataSource->tableCellAtIndex(this, idx);
  if (cell != nullptr && canShowCell(cell)) {
    _setIndexForCell(idx, cell);
    _addCellIfNecessary(cell);
  }
  _updateCellPositions();
  _updateContentSize();
}

// With 2, 3 and 4 shown, removing 3 queues that cell and turns 4 into 3. An index that is not
// shown changes nothing.
void TableView::removeCellAtIndex(ssize_t idx) {
  if (idx < 0) return;
  const ssize_t cells = count();
  if (cells == 0 || idx >= cells) return;
  TableViewCell* cell = cellAtIndex(idx);
  if (cell == nullptr) return;
  // Goes first, so that no two shown cells share an index after the shift.
  _moveCellOutOfSight(cell);
  // Recomputed before the shift, because _setIndexForCell places the later cells from this table.
  _updateCellPositions();
  // Every later shown cell moves one index down, found by index as for an insertion.
  for (TableViewCell* later : _cellsUsed) {
    if (later->getIdx() > idx) _setIndexForCell(later->getIdx() - 1, later);
  }
  rebuildIndicesUsed();
  // The content is one cell shorter now.
  _updateContentSize();
}

void TableView::reloadData() {
  // Differs from the table's direction, which makes _updateContentSize scroll back to the start.
  _oldDirection = Direction::NONE;
  // The shown cells are taken out of the list first: the delegate's recycle callback and the
  // cells' handlers may reload again or show and move cells, on the list as it is by then.
  const Vector<TableViewCell*> shown(std::move(_cellsUsed));
  _indices.clear();
  _isUsedCellsDirty = true;
  for (TableViewCell* cell : shown) {
    if (_cellsUsed.contains(cell)) continue;  // shown again meanwhile
    if (_tableViewDelegate != nullptr) _tableViewDelegate->tableCellWillRecycle(this, cell);
    // A callback may have queued the cell already; a second entry would let dequeueCell hand it
    // out twice.
    if (!_cellsFreed.contains(cell)) _cellsFreed.pushBack(cell);
    cell->reset();
    if (cell->getParent() == _container) _container->removeChild(cell, true);
  }
  _updateCellPositions();
  _updateContentSize();
  // Fills whatever is still missing; cells that the offset reset has already brought in are listed
  // in _indices and not asked for again.
  if (count() > 0) scrollViewDidScroll(this);
}

// ---------------------------------------------------------------------------
// Touches on cells
// ---------------------------------------------------------------------------

bool TableView::onTouchBegan(Touch* touch, Event* event) {
  for (Node* node = this; node != nullptr; node = node->getParent()) {
    if (!node->isVisible()) return false;
  }
  // Runs first, so that _touches already holds this finger when its size is tested.
  const bool claimed = ScrollView::onTouchBegan(touch, event);
  if (_touches.size() == 1) {
    const Vec2 point = _container->convertTouchToNodeSpace(touch);
    const ssize_t index = _indexFromOffset(point);
    // Null when the point lies past the last cell or the index has no cell shown.
    _touchedCell = index == -1 ? nullptr : cellAtIndex(index);
    if (_touchedCell != nullptr && _tableViewDelegate != nullptr) {
      _tableViewDelegate->tableCellHighlight(this, _touchedCell);
    }
  } else if (_touchedCell != nullptr) {
    // A further finger means the touch is no longer a tap, so the highlight is withdrawn.
    if (_tableViewDelegate != nullptr) _tableViewDelegate->tableCellUnhighlight(this, _touchedCell);
    _touchedCell = nullptr;
  }
  return claimed;
}

void TableView::onTouchMoved(Touch* touch, Event* event) {
  // The base class goes first, since it decides whether the finger has passed the drag threshold;
  // from then on the touch scrolls and cannot select a cell.
  ScrollView::onTouchMoved(touch, event);
  if (_touchedCell != nullptr && isTouchMoved()) {
    if (_tableViewDelegate != nullptr) _tableViewDelegate->tableCellUnhighlight(this, _touchedCell);
    _touchedCell = nullptr;
  }
}

void TableView::onTouchEnded(Touch* touch, Event* event) {
  if (!isVisible()) return;
  if (_touchedCell != nullptr) {
    Rect box = getBoundingBox();
    // Brought to world space to compare with the touch location. Lifting the finger outside the
    // table removes the highlight but selects nothing.
    box.origin = _parent != nullptr ? _parent->convertToWorldSpace(box.origin) : box.origin;
    if (_tableViewDelegate != nullptr) {
      _tableViewDelegate->tableCellUnhighlight(this, _touchedCell);
      if (box.containsPoint(touch->getLocation())) _tableViewDelegate->tableCellTouched(this, _touchedCell);
    }
    _touchedCell = nullptr;
  }
  // Comes last: it drops the touch and may start the fling.
  ScrollView::onTouchEnded(touch, event);
}

// The highlight goes as for an ended touch, but tableCellTouched is not called.
void TableView::onTouchCancelled(Touch* touch, Event* event) {
  ScrollView::onTouchCancelled(touch, event);
  if (_touchedCell != nullptr) {
    if (_tableViewDelegate != nullptr) _tableViewDelegate->tableCellUnhighlight(this, _touchedCell);
    _touchedCell = nullptr;
  }
}

}  // namespace gx::extension
