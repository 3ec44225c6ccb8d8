// The list view: items stacked by the container's linear layout with the items margin on the
// leading side of every item but the first, the container sized to the items, gravities,
// directions, the refusals of the item operations, the item events of a tap and of a drag,
// and 1,000 colour-coded items dragged and flung, read back at probe rows.
#include "UiScrollingFixture.h"
#include "ui/ListView.h"

using gx::Size;
using gx::Vec2;
using gx::ui::LinearLayoutParameter;
using gx::ui::ListView;
using gx::ui::Widget;
using Direction = gx::ui::ScrollView::Direction;

namespace {

// Positions and margins are read only after a layout has run: forceDoLayout, refreshView or a
// frame. A push alone is not relied on to place an item.
class UiListViewTest : public gxtest::UiScrollingTest {
 public:
  ListView* list(Size size = Size(200, 300)) {
    ListView* view = ListView::create();
    view->setContentSize(size);
    scene()->addChild(view);
    return view;
  }

  static Widget* item(Size size = Size(200, 50)) {
    Widget* widget = Widget::create();
    widget->setContentSize(size);
    return widget;
  }

  // Both edges are in the inner container's coordinates, where y grows upwards, so item 0 has the
  // largest values.
  static float topOf(Widget* widget) { return widget->getTopBoundary(); }
  static float bottomOf(Widget* widget) { return widget->getBottomBoundary(); }
  static float marginTop(Widget* widget) { return widget->getLayoutParameter()->getMargin().top; }
};

TEST_F(UiListViewTest, ThreeItemsWithAMarginStackFromTheTop) {
  ListView* view = list();
  view->setItemsMargin(10);
  for (int i = 0; i < 3; ++i) view->pushBackCustomItem(item());
  view->forceDoLayout();
  // Three items of 50 and two gaps of 10 make 170, less than the view's 300, so the container
  // takes the view's height instead.
  EXPECT_EQ(view->getInnerContainerSize(), Size(200, 300)) << "170 raised to the view's height";
  // Each top is the former bottom less the margin: 300 - 50 = 250, then 250 - 10 = 240. The 130
  // left over stays empty below the last item.
  const float spans[3][2] = {{300, 250}, {240, 190}, {180, 130}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(topOf(view->getItem(i)), spans[i][0]) << i;
    EXPECT_FLOAT_EQ(bottomOf(view->getItem(i)), spans[i][1]) << i;
  }
}

TEST_F(UiListViewTest, TenItemsSizeTheContainerAndAnEmptyListHasTheViewsSize) {
  ListView* view = list();
  view->setItemsMargin(10);
  for (int i = 0; i < 10; ++i) view->pushBackCustomItem(item());
  view->forceDoLayout();
  // 10 × 50 plus 9 × 10: the first item adds no margin, otherwise this would be 600.
  EXPECT_EQ(view->getInnerContainerSize(), Size(200, 590));
  // Measured in the view, unlike the item edges: with its top at 300 the container of 590 reaches
  // down to -290.
  EXPECT_FLOAT_EQ(view->getInnerContainer()->getTopBoundary(), 300.0f) << "the view shows the top";
  EXPECT_FLOAT_EQ(topOf(view->getItem(0)), 590.0f);

  ListView* empty = list(Size(120, 80));
  empty->refreshView();
  EXPECT_EQ(empty->getInnerContainerSize(), Size(120, 80));
}

TEST_F(UiListViewTest, TheFirstItemNeverHasAMargin) {
  ListView* view = list();
  view->setItemsMargin(10);
  Widget* former = item();
  view->pushBackCustomItem(former);
  view->pushBackCustomItem(item());
  Widget* first = item();
  // The former first item moves to index 1 here, so the refresh has to give it the margin it went
  // without, as well as keep the new first item at zero.
  view->insertCustomItem(first, 0);
  view->refreshView();
  EXPECT_EQ(view->getIndex(first), 0);
  EXPECT_FLOAT_EQ(marginTop(first), 0.0f);
  EXPECT_FLOAT_EQ(marginTop(former), 10.0f);
}

TEST_F(UiListViewTest, GravityRightAlignsAndBothDirectionsAreIgnored) {
  ListView* view = list();
  view->setGravity(ListView::Gravity::RIGHT);
  view->pushBackCustomItem(item(Size(80, 50)));
  view->setDirection(Direction::BOTH);
  view->setDirection(Direction::NONE);
  EXPECT_EQ(view->getDirection(), Direction::VERTICAL);
  EXPECT_EQ(view->getLayoutType(), gx::ui::Layout::Type::VERTICAL);
  view->forceDoLayout();
  // The 80 wide item spans 120 to 200; aligned left it would end at 80.
  EXPECT_FLOAT_EQ(view->getItem(0)->getRightBoundary(), 200.0f);
}

TEST_F(UiListViewTest, ItemOperationsRefuseWhatIsOutsideTheList) {
  ListView* view = list();
  view->pushBackCustomItem(item());
  view->insertCustomItem(nullptr, 0);
  view->insertCustomItem(item(), 2);
  view->insertCustomItem(item(), -1);
  view->insertDefaultItem(0);  // no model
  view->pushBackCustomItem(nullptr);
  EXPECT_EQ(view->getItems().size(), 1);
  view->removeItem(-1);
  view->removeItem(1);
  EXPECT_EQ(view->getItem(1), nullptr);
  EXPECT_EQ(view->getIndex(nullptr), -1);
  EXPECT_EQ(view->getItems().size(), 1);

  // A model cloned per default item, inserted where asked.
  view->setItemModel(item(Size(200, 40)));
  view->pushBackDefaultItem();
  view->insertDefaultItem(0);
  ASSERT_EQ(view->getItems().size(), 3);
  // The height of 40 tells a clone of the model from the custom item of 50, which the insertion
  // has pushed to index 1.
  EXPECT_EQ(view->getItem(0)->getContentSize(), Size(200, 40));
  view->removeLastItem();
  EXPECT_EQ(view->getItems().size(), 2);
}

TEST_F(UiListViewTest, AnItemWithARelativeParameterGetsALinearOne) {
  ListView* view = list();
  view->setItemsMargin(10);
  view->pushBackCustomItem(item());
  Widget* second = item();
  auto* relative = gx::ui::RelativeLayoutParameter::create();
  relative->setAlign(gx::ui::RelativeLayoutParameter::RelativeAlign::CENTER_IN_PARENT);
  second->setLayoutParameter(relative);
  view->pushBackCustomItem(second);
  view->refreshView();
  // The cast yields null for a parameter of another class, so this is what proves the replacement.
  auto* linear = dynamic_cast<LinearLayoutParameter*>(second->getLayoutParameter());
  ASSERT_NE(linear, nullptr) << "the relative parameter is not read as linear";
  EXPECT_FLOAT_EQ(linear->getMargin().top, 10.0f);
  EXPECT_EQ(relative->getAlign(), gx::ui::RelativeLayoutParameter::RelativeAlign::CENTER_IN_PARENT) << "untouched";
}

TEST_F(UiListViewTest, AClonedListSharesItsModelAndClonesItsItems) {
  ListView* view = list();
  view->setItemsMargin(7);
  view->setGravity(ListView::Gravity::RIGHT);
  view->setItemModel(item(Size(200, 33)));
  view->pushBackDefaultItem();
  view->pushBackCustomItem(item());
  auto* copy = dynamic_cast<ListView*>(view->clone());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->getDescription(), "ListView");
  ASSERT_EQ(copy->getItems().size(), 2);
  EXPECT_NE(copy->getItem(0), view->getItem(0));
  EXPECT_EQ(copy->getItem(1)->getContentSize(), Size(200, 50));
  EXPECT_FLOAT_EQ(copy->getItemsMargin(), 7.0f);
  copy->pushBackDefaultItem();
  EXPECT_EQ(copy->getItem(2)->getContentSize(), Size(200, 33)) << "default items from the same model";
}

// A touch-enabled widget inside the third item: the item events come before the widget's own.
TEST_F(UiListViewTest, ATapOnAnItemSendsStartAndEndAroundTheWidgetsEvents) {
  ListView* view = list();
  // Writes to the same log as the button, so the order can be compared across both. Whatever is
  // not a start is logged as an end.
  view->addEventListener([this](gx::Ref*, ListView::EventType type) {
    log.push_back(type == ListView::EventType::ON_SELECTED_ITEM_START ? "list start" : "list end");
  });
  for (int i = 0; i < 10; ++i) {
    Widget* entry = item();
    if (i == 2) entry->addChild(touchable("button", Size(100, 40), 0, 5));
    view->pushBackCustomItem(entry);
  }
  frame();
  // The third item spans 200..150 of the view: its button 195..155.
  began(50, 170);
  ended(50, 170);
  EXPECT_EQ(log, (std::vector<std::string>{"list start", "button began", "list end", "button ended", "button click"}));
  EXPECT_EQ(view->getCurSelectedIndex(), 2);

  log.clear();
  began(50, 170);
  // 30 points of movement make this a drag: the button is canceled and the release sends no end
  // event.
  moved(50, 200);
  ended(50, 200);
  EXPECT_EQ(log, (std::vector<std::string>{"list start", "button began", "button moved", "button canceled"}))
      << "a drag: the start only, no click";
}

// 1,000 items coloured by their index (red = index & 255, green = index >> 8); after a drag of
// 2,000 points and a fling, the probe rows show the items the container's position puts there.
TEST_F(UiListViewTest, ThousandColourCodedItemsReadBackAfterADragAndAFling) {
  constexpr int kItems = 1000;
  constexpr float kItemHeight = 30.0f;
  ListView* view = list(Size(200, 300));
  view->setPosition(Vec2(20, 20));
  for (int i = 0; i < kItems; ++i) {
    auto* entry = gx::ui::Layout::create();
    entry->setContentSize(Size(200, kItemHeight));
    entry->setBackGroundColorType(gx::ui::Layout::BackGroundColorType::SOLID);
    // Item 300 becomes red 44, green 1, since 300 = 256 + 44. Blue is the same for all and shows
    // that the probe hit an item.
    entry->setBackGroundColor(gx::Color3B(static_cast<uint8_t>(i & 255), static_cast<uint8_t>(i >> 8), 200));
    view->pushBackCustomItem(entry);
  }
  frame();
  began(120, 40);
  // The clock advances by a frame between moves, so the release has a speed to fling with.
  for (int i = 1; i <= 20; ++i) {
    frame();
    moved(120, 40 + 100.0f * static_cast<float>(i));
  }
  ended(120, 2040);
  frames(40);  // the fling runs out
  frame();
  const float containerBottom = view->getInnerContainer()->getPosition().y;
  // Unscrolled, the bottom is at 300 - 30000 = -29700 and the sum is 0, so it is the distance
  // scrolled. The drag gives 2000; anything above comes from the fling.
  EXPECT_GT(containerBottom + kItems * kItemHeight - 300.0f, 2000.0f) << "dragged and flung down the list";
  // Steps of 17 are shorter than an item's 30, so no item between two probes is skipped. The rows
  // 25 to 314 stay within the view's 20 to 320.
  for (int row = 25; row < 320; row += 17) {
    // The content y of the probe, and so the item there (item 0 at the top).
    const float contentY = static_cast<float>(row) + 0.5f - 20.0f - containerBottom;
    // Counts down from the container's top. Unscrolled, row 314 has content y 29994.5, 5.5 below
    // the top, which truncates to item 0; row 25 is 294.5 below it, item 9.
    const int expected = static_cast<int>((kItems * kItemHeight - contentY) / kItemHeight);
    const gxtest::Pixel pixel = harness.pixelAt(120, row);
    EXPECT_EQ(pixel.r + 256 * pixel.g, expected) << "row " << row << " " << gxtest::describe(pixel);
    EXPECT_EQ(pixel.b, 200) << "row " << row;
  }
}

}  // namespace
