// The table view over a C++ data source, touches injected through the real GL view: cell
// placement by fill order, recycling as the content moves, the reuse queue, an empty table,
// the cell touch course (tap, drag, second finger), editing, and a data source that answers
// no cell.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "2d/Scene.h"
#include "base/AutoreleasePool.h"
#include "extensions/TableView.h"
#include "support/LogCapture.h"
#include "support/SceneHarness.h"
#include "support/TouchInjector.h"

using gx::Size;
using gx::Vec2;
using gx::extension::TableView;
using gx::extension::TableViewCell;
using gx::extension::TableViewDataSource;
using gx::extension::TableViewDelegate;

namespace {

using Log = std::vector<std::string>;

// `cells` cells 100 wide and 40 high; the indices in `missing` get no cell, those in `given`
// the cell given.
class Source : public TableViewDataSource {
 public:
  Size tableCellSizeForIndex(TableView*, ssize_t) override { return Size(100, 40); }
  // The index is noted before anything else, so an index answered with no cell counts as asked
  // too. missing wins over given, and the reuse queue is tried before a new cell is made, so
  // created counts just the cells the queue could not supply.
  TableViewCell* tableCellAtIndex(TableView* table, ssize_t idx) override {
    asked.push_back(idx);
    if (missing.count(idx) != 0) return nullptr;
    if (given.count(idx) != 0) return given[idx];
    TableViewCell* cell = table->dequeueCell();
    if (cell == nullptr) {
      cell = TableViewCell::create();
      ++created;
    }
    return cell;
  }
  ssize_t numberOfCellsInTableView(TableView*) override { return cells; }

  ssize_t cells = 10;
  int created = 0;
  std::set<ssize_t> missing;
  // Plain pointers that hold no reference: whoever fills the map must keep the cell alive until
  // the table has asked for it.
  std::map<ssize_t, TableViewCell*> given;
  std::vector<ssize_t> asked;
};

class TableEventRecorder : public TableViewDelegate {
 public:
  void scrollViewDidScroll(gx::extension::ScrollView*) override { log.push_back("scroll"); }
  void tableCellTouched(TableView*, TableViewCell* cell) override { add("touched", cell); }
  void tableCellHighlight(TableView*, TableViewCell* cell) override { add("highlight", cell); }
  void tableCellUnhighlight(TableView*, TableViewCell* cell) override { add("unhighlight", cell); }
  void tableCellWillRecycle(TableView*, TableViewCell* cell) override { add("recycle", cell); }
  // The index is read at the time of the call, so a line such as "recycle 0" also shows that the
  // cell still had its index when the delegate was told.
  void add(const char* what, TableViewCell* cell) { log.push_back(std::string(what) + " " + std::to_string(cell->getIdx())); }
  Log log;
};

class TableViewTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(harness.ok()) << "no headless GL surface"; }
  // Runs before the fixture's members are destroyed, so objects the pool releases here go while
  // the harness still exists.
  void TearDown() override { gx::PoolManager::getInstance()->getCurrentPool()->clear(); }

  // A 100 x 100 table at (50, 50) of the scene, filled top down.
  TableView* placedTable() {
    TableView* table = TableView::create(&source, Size(100, 100));
    table->setPosition(Vec2(50, 50));
    table->setVerticalFillOrder(TableView::VerticalFillOrder::TOP_DOWN);
    table->reloadData();
    table->setDelegate(&recorder);
    harness.scene()->addChild(table);
    harness.drawFrame();
    return table;
  }

  static std::set<ssize_t> shown(TableView* table) {
    std::set<ssize_t> indices;
    for (TableViewCell* cell : table->getCellsUsed()) indices.insert(cell->getIdx());
    return indices;
  }

  gxtest::SceneHarness harness{200, 200, gxtest::SceneHarness::View::Flat2D};
  // Holds a reference to harness, so it has to be declared after it.
  gxtest::TouchInjector touches{harness};
  Source source;
  TableEventRecorder recorder;
};

}  // namespace

TEST_F(TableViewTest, TopDownCellsStartAtTheTopAndTurnOverAsTheContentMoves) {
  TableView* table = placedTable();
  // Ten cells of 40 make 400 of content in a view of 100, so the top is at 100 - 400 = -300. The
  // view then spans 300 to 400 of the content: cell 0 at 360, cell 1 at 320 and part of cell 2 at
  // 280.
  EXPECT_TRUE(table->getContentOffset().equals(Vec2(0, -300)));
  EXPECT_EQ(shown(table), (std::set<ssize_t>{0, 1, 2}));
  ASSERT_NE(table->cellAtIndex(0), nullptr);
  EXPECT_FLOAT_EQ(table->cellAtIndex(0)->getPositionY(), 360);
  EXPECT_EQ(table->cellAtIndex(5), nullptr);

  recorder.log.clear();
  // The view now spans 250 to 350. Cell 0 starts at 360 and falls out, cell 3 covers 240 to 280
  // and comes in; the scroll is reported before the recycling it causes.
  table->setContentOffset(Vec2(0, -250));
  EXPECT_EQ(shown(table), (std::set<ssize_t>{1, 2, 3}));
  EXPECT_EQ(recorder.log, (Log{"scroll", "recycle 0"}));
  EXPECT_FLOAT_EQ(table->cellAtIndex(3)->getPositionY(), 240);
}

TEST_F(TableViewTest, RecycledCellsComeBackInRecyclingOrderWithoutIndexOrParent) {
  TableView* table = placedTable();
  TableViewCell* first = table->cellAtIndex(0);
  TableViewCell* second = table->cellAtIndex(1);
  source.cells = 0;
  table->reloadData();  // both recycled, in the order they were shown
  EXPECT_TRUE(table->getCellsUsed().empty());
  // The queue gives back the cell recycled first, by then without a parent and with its index
  // reset to -1.
  EXPECT_EQ(table->dequeueCell(), first);
  EXPECT_EQ(first->getIdx(), -1);
  EXPECT_EQ(first->getParent(), nullptr);
  EXPECT_EQ(table->dequeueCell(), second);
}

TEST_F(TableViewTest, ScrollingThroughCreatesOnlyAScreenfulOfCells) {
  source.cells = 200;
  TableView* table = placedTable();
  // 200 cells make 8000 of content, so the run starts at the top, 100 - 8000 = -7900, and ends at
  // the bottom, 0. Steps of 25 are shorter than a cell, so no cell is jumped over. A view of 100
  // overlaps at most four cells of 40; the limit of 5 leaves one to spare.
  for (float y = -7900; y <= 0; y += 25) table->setContentOffset(Vec2(0, y));
  EXPECT_LE(source.created, 5);
  EXPECT_LE(table->getCellsUsed().size() + table->getCellsFreed().size(), 5);
}

TEST_F(TableViewTest, AnEmptyTableHasNoContentAndReportsNothing) {
  source.cells = 0;
  TableView* table = placedTable();
  recorder.log.clear();
  EXPECT_TRUE(table->getContentSize().equals(Size::ZERO));
  table->setContentOffset(Vec2(0, -20));
  EXPECT_TRUE(recorder.log.empty());
  EXPECT_EQ(table->cellAtIndex(0), nullptr);
}

TEST_F(TableViewTest, CellTouchesGiveHighlightUnhighlightAndTouched) {
  struct Case {
    const char* what;
    void (*play)(gxtest::TouchInjector&);
    Log expected;
  };
  // Cell 1 covers y 320-360 of the content, 70-110 of the scene.
  const Case cases[] = {
      {"a tap", [](gxtest::TouchInjector& t) {
         t.began(100, 90);
         t.ended(100, 90);
       }, {"highlight 1", "unhighlight 1", "touched 1"}},
      {"a drag past the threshold", [](gxtest::TouchInjector& t) {
         // The finger ends 15 from where it began, so the press is dropped: one unhighlight, and
         // the lift gives no touched.
         t.began(100, 90);
         t.moved(100, 95);
         t.moved(100, 105);
         t.ended(100, 105);
       }, {"highlight 1", "unhighlight 1"}},
      {"a second finger", [](gxtest::TouchInjector& t) {
         // Both fingers are on cell 1 and are told apart by their ids. With two of them down,
         // neither lift counts as a tap.
         t.began(100, 90, 1);
         t.began(110, 90, 2);
         t.ended(110, 90, 2);
         t.ended(100, 90, 1);
       }, {"highlight 1", "unhighlight 1"}},
      {"a cancelled touch", [](gxtest::TouchInjector& t) {
         t.began(100, 90);
         t.cancelled(100, 90);
       }, {"highlight 1", "unhighlight 1"}},
  };
  // Each case gets a table of its own, and the old one leaves the scene first, so no press, offset
  // or touch target carries over.
  for (const Case& c : cases) {
    TableView* table = placedTable();
    recorder.log.clear();
    c.play(touches);
    Log cellEvents;
    // A drag also scrolls and may recycle cells; those lines are dropped, so the cases compare
    // cell touches alone. rfind at position 0 is a test for the prefix.
    for (const std::string& line : recorder.log) {
      if (line != "scroll" && line.rfind("recycle", 0) != 0) cellEvents.push_back(line);
    }
    EXPECT_EQ(cellEvents, c.expected) << c.what;
    table->removeFromParent();
    harness.drawFrame();
  }
}

TEST_F(TableViewTest, RemovingAShownCellReindexesTheLaterOnesAndShortensTheContent) {
  TableView* table = placedTable();
  TableViewCell* third = table->cellAtIndex(2);
  // The data changes first and the table is told second; the new content height follows the new
  // count, 9 * 40 = 360.
  source.cells = 9;
  table->removeCellAtIndex(1);
  EXPECT_EQ(third->getIdx(), 1);
  EXPECT_EQ(table->cellAtIndex(1), third);
  EXPECT_FLOAT_EQ(table->getContentSize().height, 360);
  EXPECT_EQ(shown(table), (std::set<ssize_t>{0, 1}));
}

TEST_F(TableViewTest, ACellTheDataSourceDoesNotGiveLeavesItsIndexEmpty) {
  source.missing = {1};
  TableView* table = placedTable();
  EXPECT_EQ(shown(table), (std::set<ssize_t>{0, 2}));
  source.asked.clear();
  source.missing.clear();
  // Setting the offset it already has is enough to make the table look for cells again. Indices 0
  // and 2 still have theirs, so only 1 is asked for.
  table->setContentOffset(table->getContentOffset());
  EXPECT_EQ(source.asked, (std::vector<ssize_t>{1})) << "the next scroll asks again";
  EXPECT_EQ(shown(table), (std::set<ssize_t>{0, 1, 2}));
}

// A cell with another parent (one of another table) would be listed and placed here while
// drawn there: its index stays empty, the cell untouched, and the next scroll asks again.
TEST_F(TableViewTest, ACellWithAnotherParentLeavesItsIndexEmpty) {
  gx::Node* elsewhere = gx::Node::create();
  elsewhere->retain();  // through the frames
  TableViewCell* foreign = TableViewCell::create();
  // Recognisable values, so that an index or position written to the cell by the table would show
  // below.
  foreign->setIdx(7);
  foreign->setPosition(Vec2(3, 4));
  elsewhere->addChild(foreign);
  source.given[1] = foreign;
  gxtest::LogCapture logged;
  TableView* table = placedTable();
  EXPECT_TRUE(logged.contains("TableView: the data source's cell has another parent"));
  EXPECT_EQ(shown(table), (std::set<ssize_t>{0, 2}));
  EXPECT_EQ(foreign->getParent(), elsewhere);
  EXPECT_EQ(foreign->getIdx(), 7);
  EXPECT_EQ(foreign->getPosition(), Vec2(3, 4));
  source.given.clear();
  table->setContentOffset(table->getContentOffset());
  EXPECT_EQ(shown(table), (std::set<ssize_t>{0, 1, 2})) << "the next scroll asks again";
  // elsewhere owns the foreign cell, so it is let go after the last look at it.
  elsewhere->release();
}

TEST_F(TableViewTest, InsertingAtAShownIndexMovesTheLaterCellsUp) {
  TableView* table = placedTable();
  TableViewCell* second = table->cellAtIndex(1);
  TableViewCell* third = table->cellAtIndex(2);
  source.cells = 11;
  table->insertCellAtIndex(1);
  EXPECT_EQ(second->getIdx(), 2);
  EXPECT_EQ(third->getIdx(), 3);
  ASSERT_NE(table->cellAtIndex(1), nullptr);
  EXPECT_NE(table->cellAtIndex(1), second) << "a new cell for the inserted index";
  EXPECT_FLOAT_EQ(table->getContentSize().height, 440);
  // Out of range and negative indices change nothing.
  table->insertCellAtIndex(11);
  table->insertCellAtIndex(-1);
  table->removeCellAtIndex(-1);
  table->updateCellAtIndex(50);
  // Indices run from 0 to 10 after the insertion, so 11 and 50 are past the end. The four cells
  // are 0, the new 1, and the old 1 and 2 at their new indices.
  EXPECT_EQ(table->getCellsUsed().size(), 4);
}
