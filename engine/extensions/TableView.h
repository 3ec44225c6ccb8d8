// A one-dimensional list of cells over the extension scroll view. A data source tells the
// table how many cells there are, how large each is and which cell node shows an index; the
// table creates cells only for the visible indices, recycles those that scroll out into a
// reuse queue the data source takes them from again, and reports touches on cells to a
// delegate.
//
// Cells run left to right in a HORIZONTAL table and along y otherwise, from the top down or
// from the bottom up.
#pragma once

#include <vector>

#include "2d/Node.h"
#include "base/Vector.h"
#include "extensions/ScrollView.h"

namespace gx::extension {

class TableView;

class TableViewCell : public Node {
 public:
  static TableViewCell* create();

  TableViewCell() = default;

  // -1 (CC_INVALID_INDEX): not shown.
  ssize_t getIdx() const { return _idx; }
  void setIdx(ssize_t idx) { _idx = idx; }
  void reset() { _idx = -1; }

 private:
  ssize_t _idx = -1;
};

class TableViewDataSource {
 public:
  virtual ~TableViewDataSource() = default;
  virtual Size tableCellSizeForIndex(TableView* table, ssize_t idx) {
    (void)idx;
    return cellSizeForTable(table);
  }
  // One size for every cell; the zero size here.
  virtual Size cellSizeForTable(TableView*) { return Size::ZERO; }
  // A cell showing idx, from dequeueCell when it has one; null leaves the index empty.
  virtual TableViewCell* tableCellAtIndex(TableView* table, ssize_t idx) = 0;
  virtual ssize_t numberOfCellsInTableView(TableView* table) = 0;
};

class TableViewDelegate : public ScrollViewDelegate {
 public:
  void scrollViewDidScroll(ScrollView*) override {}
  void scrollViewDidZoom(ScrollView*) override {}
  virtual void tableCellTouched(TableView* table, TableViewCell* cell) = 0;
  virtual void tableCellHighlight(TableView*, TableViewCell*) {}
  virtual void tableCellUnhighlight(TableView*, TableViewCell*) {}
  virtual void tableCellWillRecycle(TableView*, TableViewCell*) {}
};

class TableView : public ScrollView, public ScrollViewDelegate {
 public:
  enum class VerticalFillOrder : int { TOP_DOWN = 0, BOTTOM_UP = 1 };

  // Fills the visible cells at once.
  static TableView* create(TableViewDataSource* dataSource, Size size);
  static TableView* create(TableViewDataSource* dataSource, Size size, Node* container);

  TableView();
  ~TableView() override;

  bool initWithViewSize(Size size, Node* container = nullptr) override;

  TableViewDataSource* getDataSource() { return _dataSource; }
  void setDataSource(TableViewDataSource* source) { _dataSource = source; }
  TableViewDelegate* getDelegate() { return _tableViewDelegate; }
  void setDelegate(TableViewDelegate* delegate) { _tableViewDelegate = delegate; }

  // A change reloads a table with cells.
  void setVerticalFillOrder(VerticalFillOrder order);
  VerticalFillOrder getVerticalFillOrder() const { return _vordering; }

  void updateCellAtIndex(ssize_t idx);
  void insertCellAtIndex(ssize_t idx);
  void removeCellAtIndex(ssize_t idx);
  // Queues every shown cell and asks the data source again from the first offset.
  void reloadData();
  // The first queued cell, autoreleased; null when the queue is empty.
  TableViewCell* dequeueCell();
  // The shown cell of that index; null when it is not shown.
  TableViewCell* cellAtIndex(ssize_t idx);

  // The cells shown now (for tests and tools), not sorted.
  const Vector<TableViewCell*>& getCellsUsed() const { return _cellsUsed; }
  const Vector<TableViewCell*>& getCellsFreed() const { return _cellsFreed; }
  // The cells, shown and queued, as links (see NodeLink.h) beside the container: a queued cell
  // is no child, and a script can take a shown one out of the container.
  void appendLinkedNodes(std::vector<const Node*>& nodes) const override;

  // --- ScrollViewDelegate: the table is its own scroll delegate ------------------------------
  void scrollViewDidScroll(ScrollView* view) override;
  void scrollViewDidZoom(ScrollView*) override {}

  bool onTouchBegan(Touch* touch, Event* event) override;
  void onTouchMoved(Touch* touch, Event* event) override;
  void onTouchEnded(Touch* touch, Event* event) override;
  void onTouchCancelled(Touch* touch, Event* event) override;

  void _updateContentSize();

 protected:
  ssize_t count();
  Vec2 _offsetFromIndex(ssize_t index);
  Vec2 __offsetFromIndex(ssize_t index);
  ssize_t _indexFromOffset(Vec2 offset);
  ssize_t __indexFromOffset(Vec2 offset);
  void _updateCellPositions();
  void _setIndexForCell(ssize_t index, TableViewCell* cell);
  void _addCellIfNecessary(TableViewCell* cell);
  // Whether a cell of the data source can be shown: one of the container's children, or one
  // the container can take (logged when not).
  bool canShowCell(const TableViewCell* cell) const;
  void _moveCellOutOfSight(TableViewCell* cell);
  void rebuildIndicesUsed();

  TableViewCell* _touchedCell = nullptr;  // not retained: a shown cell under the single touch
  VerticalFillOrder _vordering = VerticalFillOrder::BOTTOM_UP;
  // The indices of the shown cells, sorted: a flat set, so turning cells over allocates
  // nothing once it has held a screenful.
  std::vector<ssize_t> _indices;
  std::vector<float> _vCellsPositions;  // start of each cell along the axis, then the total
  // Links under one standing count (see the constructor).
  Vector<TableViewCell*> _cellsUsed;
  Vector<TableViewCell*> _cellsFreed;  // the reuse queue, first in first out
  TableViewDataSource* _dataSource = nullptr;       // not retained
  TableViewDelegate* _tableViewDelegate = nullptr;  // not retained
  Direction _oldDirection = Direction::NONE;
  bool _isUsedCellsDirty = false;
};

}  // namespace gx::extension
