// The page view on the 1/30 s clock: the layout pass placing the pages, drags released below
// and above the threshold (half the width or a custom one), the slides of 0.2 s ending with
// TURNING, the clamps at the first and last page, the horizontal-only takeover of a child's
// touch, and touches right after every page was removed.
#include "UiScrollingFixture.h"
#include "ui/PageView.h"

using gx::Size;
using gx::Vec2;
using gx::ui::Layout;
using gx::ui::PageView;

namespace {

class UiPageViewTest : public gxtest::UiScrollingTest {
 public:
  // Three pages in a 400 x 300 view at the scene's origin, laid out.
  PageView* pages(int count = 3) {
    PageView* view = PageView::create();
    view->setContentSize(Size(400, 300));
    for (int i = 0; i < count; ++i) view->addPage(Layout::create());
    view->addEventListener([this, view](gx::Ref*, PageView::EventType) {
      turns.push_back(view->getCurPageIndex());
    });
    scene()->addChild(view);
    frame();
    return view;
  }

  static float xOf(PageView* view, int page) { return view->getPage(page)->getPosition().x; }

  // A horizontal drag on the view by dx in five moves, then the release.
  void drag(float dx, float y = 150) {
    began(200, y);
    for (int i = 1; i <= 5; ++i) moved(200 + dx * static_cast<float>(i) / 5.0f, y);
    ended(200 + dx, y);
  }

  // Frames until the slide ends (at most 20); their count.
  int slide(PageView* view) {
    int count = 0;
    while (view->isAutoScrolling() && count < 20) {
      frame();
      ++count;
    }
    return count;
  }

  std::vector<ssize_t> turns;  // the current page at each TURNING
};

TEST_F(UiPageViewTest, TheLayoutPassPlacesAndSizesThePages) {
  PageView* view = pages();
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(xOf(view, i), 400.0f * static_cast<float>(i)) << i;
    EXPECT_EQ(view->getPage(i)->getContentSize(), Size(400, 300)) << i;
  }
  EXPECT_EQ(view->getDescription(), "PageView");
}

TEST_F(UiPageViewTest, ReleasesBelowAndAboveTheThresholdSlideInAFifthOfASecond) {
  PageView* view = pages();
  drag(-150);
  EXPECT_FLOAT_EQ(xOf(view, 0), -150.0f);
  EXPECT_FLOAT_EQ(view->getCustomScrollThreshold(), 200.0f) << "half the width, stored";
  EXPECT_NEAR(slide(view) * kFrame, 0.2f, kFrame + 1e-4f);
  EXPECT_FLOAT_EQ(xOf(view, 0), 0.0f);
  EXPECT_EQ(turns, std::vector<ssize_t>{0}) << "slid back, TURNING with page 0";

  drag(-250);
  EXPECT_EQ(view->getCurPageIndex(), 1) << "the index changes when the slide starts";
  EXPECT_TRUE(turns.size() == 1);
  EXPECT_NEAR(slide(view) * kFrame, 0.2f, kFrame + 1e-4f);
  EXPECT_FLOAT_EQ(xOf(view, 1), 0.0f);
  EXPECT_EQ(turns, (std::vector<ssize_t>{0, 1}));
}

TEST_F(UiPageViewTest, ACustomThresholdTurnsOnASixtyPointDrag) {
  PageView* view = pages();
  view->setCustomScrollThreshold(50);
  drag(-60);
  EXPECT_EQ(view->getCurPageIndex(), 1);
  slide(view);
  view->setUsingCustomScrollThreshold(false);
  drag(-60);
  slide(view);
  EXPECT_EQ(view->getCurPageIndex(), 1) << "back to half the width";
  EXPECT_FLOAT_EQ(view->getCustomScrollThreshold(), 200.0f);
}

TEST_F(UiPageViewTest, TheFirstAndLastPagesDoNotMovePastTheirEdges) {
  PageView* view = pages();
  began(200, 150);
  moved(260, 150);
  EXPECT_FLOAT_EQ(xOf(view, 0), 0.0f) << "the first page stays on the left edge";
  ended(260, 150);
  slide(view);
  view->scrollToPage(2);
  slide(view);
  began(200, 150);
  moved(140, 150);
  EXPECT_FLOAT_EQ(xOf(view, 2), 0.0f) << "the last page stays on the right edge";
  ended(140, 150);
  view->scrollToPage(5);
  EXPECT_EQ(view->getCurPageIndex(), 2) << "an index outside the pages is ignored";
}

TEST_F(UiPageViewTest, AWidgetInAPageKeepsItsTouchForFiveHorizontalPointsAndAnyVerticalMove) {
  PageView* view = pages();
  gx::ui::Widget* button = touchable("button", Size(100, 100), 150, 100);
  view->getPage(0)->addChild(button);
  frame();
  began(200, 150);
  moved(204, 150);  // (the view's point conversion leaves 200 a hair short)
  EXPECT_TRUE(button->isHighlighted());
  moved(203, 190);
  moved(200, 110);
  EXPECT_TRUE(button->isHighlighted()) << "vertical moves never take the touch over";
  EXPECT_FLOAT_EQ(xOf(view, 0), 0.0f);
  ended(200, 110);
  EXPECT_EQ(log.back(), "button click");

  began(200, 150);
  moved(190, 150);
  EXPECT_FALSE(button->isHighlighted()) << "10 points across: the pages take it";
  EXPECT_NEAR(xOf(view, 0), -10.0f, 1e-3f);
  ended(190, 150);
  EXPECT_NE(log.back(), "button click");
}

TEST_F(UiPageViewTest, ATouchRightAfterRemovingEveryPageReachesNoFreedPage) {
  PageView* view = pages();
  view->removeAllPages();
  drag(-250);
  view->removePageAtIndex(0);
  EXPECT_EQ(view->getPages().size(), 0);
  frame();
  drag(-250);
  EXPECT_EQ(view->getCurPageIndex(), 0);

  // Removing the last page, current: the next pass makes the one before it current.
  PageView* other = pages();
  other->scrollToPage(2);
  slide(other);
  other->removePage(other->getPage(2));
  drag(-100, 150);  // before the pass: the boundary page is gone, nothing moves
  frame();
  EXPECT_EQ(other->getCurPageIndex(), 1);
  slide(other);
  EXPECT_FLOAT_EQ(xOf(other, 1), 0.0f);
}

// Pages of distinct colours: what the view shows follows the slide, clipped to the view.
TEST_F(UiPageViewTest, TheViewShowsTheCurrentPage) {
  PageView* view = pages();
  view->setPosition(Vec2(40, 30));
  const gx::Color3B colours[] = {gx::Color3B(255, 0, 0), gx::Color3B(0, 255, 0), gx::Color3B(0, 0, 255)};
  for (int i = 0; i < 3; ++i) {
    view->getPage(i)->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
    view->getPage(i)->setBackGroundColor(colours[i]);
  }
  frame();
  const gxtest::Pixel red{255, 0, 0, 255};
  const gxtest::Pixel green{0, 255, 0, 255};
  const gxtest::Pixel black{0, 0, 0, 255};
  EXPECT_TRUE(gxtest::pixelNear("page 0", harness.pixelAt(240, 180), red, 0));
  EXPECT_TRUE(gxtest::pixelNear("outside the view", harness.pixelAt(460, 180), black, 0)) << "page 1 is clipped";
  view->scrollToPage(1);
  frames(3);  // half of the slide
  EXPECT_TRUE(gxtest::pixelNear("page 0 going", harness.pixelAt(60, 180), red, 0));
  EXPECT_TRUE(gxtest::pixelNear("page 1 coming", harness.pixelAt(420, 180), green, 0));
  frames(4);
  EXPECT_TRUE(gxtest::pixelNear("page 1", harness.pixelAt(60, 180), green, 0));
  EXPECT_TRUE(gxtest::pixelNear("page 1", harness.pixelAt(420, 180), green, 0));
}

TEST_F(UiPageViewTest, PageOperations) {
  PageView* view = pages(2);
  Layout* page = Layout::create();
  view->insertPage(page, 10);
  EXPECT_EQ(view->getPage(2), page) << "an index past the end appends";
  view->insertPage(page, 0);
  EXPECT_EQ(view->getPages().size(), 3) << "a page already present is not inserted again";
  view->addWidgetToPage(gx::ui::Widget::create(), 7, false);
  EXPECT_EQ(view->getPages().size(), 3);
  view->addWidgetToPage(gx::ui::Widget::create(), 7, true);
  EXPECT_EQ(view->getPages().size(), 4);
  EXPECT_EQ(view->getPage(3)->getChildrenCount(), 1);
  auto* copy = dynamic_cast<PageView*>(view->clone());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->getPages().size(), 4);
}

}  // namespace
