// The layout managers and boxes: the linear rows and columns with gravities and margins, all
// 21 relative alignments with margins against positions worked out from the geometry, a
// chain given in reverse order, a reference cycle, and what layouts give their children.
#include <gtest/gtest.h>

#include "base/AutoreleasePool.h"
#include "ui/Box.h"
#include "ui/Layout.h"
#include "ui/LayoutParameter.h"

using gx::Size;
using gx::Vec2;
using gx::ui::HBox;
using gx::ui::Layout;
using gx::ui::LinearLayoutParameter;
using gx::ui::Margin;
using gx::ui::RelativeBox;
using gx::ui::RelativeLayoutParameter;
using gx::ui::VBox;
using gx::ui::Widget;
using Gravity = gx::ui::LinearLayoutParameter::LinearGravity;
using Align = gx::ui::RelativeLayoutParameter::RelativeAlign;

namespace {

// The tests build widgets through their create functions and need no scene or engine. Clearing the
// current autorelease pool after each one keeps its objects from piling up into the next.
class LayoutManagerTest : public ::testing::Test {
 protected:
  void TearDown() override { gx::PoolManager::getInstance()->getCurrentPool()->clear(); }
};

Widget* sizedWidget(const Size& size) {
  Widget* widget = Widget::create();
  widget->setContentSize(size);
  return widget;
}

// Three 100 x 50 children in a linear layout, each with the gravity and margin.
Widget* const* fillLinear(Layout* layout, Gravity gravity, const Margin& margin, Widget* (&children)[3]) {
  // The loop variable is a reference to the array slot, so the created widgets land in the
  // caller's array, which the tests read afterwards.
  for (Widget*& child : children) {
    child = sizedWidget(Size(100, 50));
    layout->addChild(child);
    // The parameter comes from the layout when the child is added, so it can be fetched only after
    // addChild. The layout must be a linear one, as for any other type the cast yields null.
    auto* parameter = dynamic_cast<LinearLayoutParameter*>(child->getLayoutParameter());
    parameter->setGravity(gravity);
    parameter->setMargin(margin);
  }
  // Laying out once at the end lets the gravity and margin of the whole row or column count; the
  // positions are then ready to read without a frame being run.
  layout->forceDoLayout();
  return children;
}

// Gives null unless the widget's current parameter is a relative one, so the widget must already
// be in a relative layout before the result is used.
RelativeLayoutParameter* relativeOf(Widget* widget) {
  return dynamic_cast<RelativeLayoutParameter*>(widget->getLayoutParameter());
}

}  // namespace

TEST_F(LayoutManagerTest, HorizontalRowsFollowGravityAndMargins) {
  struct Case {
    Gravity gravity;
    Margin margin;
    float xs[3];
    float y;
  };
  // Positions are centres. Without margins x starts at 50 and steps by the width of 100, and y is
  // 300 - 25 = 275 at the top. At the bottom the top margin still pushes down: 25 - 10 = 15. With
  // margins left 5 and right 10, x is 5 + 50 = 55, and each further child adds 10 + 5 + 100,
  // giving 170 and 285.
  const Case cases[] = {
      {Gravity::NONE, Margin(), {50, 150, 250}, 275},
      {Gravity::BOTTOM, Margin(0, 10, 0, 0), {50, 150, 250}, 15},
      {Gravity::CENTER_VERTICAL, Margin(), {50, 150, 250}, 150},
      {Gravity::RIGHT, Margin(), {50, 150, 250}, 275},  // a vertical gravity: as none
      {Gravity::NONE, Margin(5, 0, 10, 0), {55, 170, 285}, 275},
  };
  for (const Case& c : cases) {
    // A new box for each case, so no gravity or position is left over from the one before.
    HBox* box = HBox::create(Size(300, 300));
    Widget* children[3];
    fillLinear(box, c.gravity, c.margin, children);
    for (int i = 0; i < 3; ++i) {
      EXPECT_FLOAT_EQ(children[i]->getPosition().x, c.xs[i]) << "gravity " << static_cast<int>(c.gravity) << " #" << i;
      EXPECT_FLOAT_EQ(children[i]->getPosition().y, c.y) << "gravity " << static_cast<int>(c.gravity) << " #" << i;
    }
  }
}

TEST_F(LayoutManagerTest, VerticalColumnsFollowGravityAndMargins) {
  struct Case {
    Gravity gravity;
    Margin margin;
    float x;
    float ys[3];
  };
  // The first centre is half a height below the top, 300 - 25 = 275, and the next ones follow 50
  // apart. RIGHT gives x = 200 - 50 = 150. With margins top 5 and bottom 10 the first y is 300 - 5
  // - 25 = 270, and each step is 50 + 10 + 5 = 65, giving 205 and 140.
  const Case cases[] = {
      {Gravity::NONE, Margin(), 50, {275, 225, 175}},
      {Gravity::RIGHT, Margin(), 150, {275, 225, 175}},
      {Gravity::CENTER_HORIZONTAL, Margin(), 100, {275, 225, 175}},
      {Gravity::NONE, Margin(0, 5, 0, 10), 50, {270, 205, 140}},
  };
  for (const Case& c : cases) {
    VBox* box = VBox::create(Size(200, 300));
    Widget* children[3];
    fillLinear(box, c.gravity, c.margin, children);
    for (int i = 0; i < 3; ++i) {
      EXPECT_FLOAT_EQ(children[i]->getPosition().x, c.x) << "gravity " << static_cast<int>(c.gravity) << " #" << i;
      EXPECT_FLOAT_EQ(children[i]->getPosition().y, c.ys[i]) << "gravity " << static_cast<int>(c.gravity) << " #" << i;
    }
  }
}

TEST_F(LayoutManagerTest, AllRelativeAlignmentsWithMargins) {
  // Layout 400 x 300; A is centred (box 150..250 x 125..175); B is 40 x 20, anchored at its
  // centre, with margins left 1, top 2, right 3, bottom 4. Expected: B's box left and bottom,
  // from where each alignment puts the box and which margins push it.
  struct Case {
    Align align;
    float left, bottom;
  };
  // At the parent's sides: left 1, right 400 - 3 - 40 = 357, top 300 - 2 - 20 = 278, bottom 4.
  // Around A: above 175 + 4 = 179, below 125 - 2 - 20 = 103, left of 150 - 3 - 40 = 107, right of
  // 250 + 1 = 251. Aligned with A's sides: 150 + 1 = 151, 250 - 40 - 3 = 207, 175 - 2 - 20 = 153
  // and 125 + 4 = 129. A centred axis takes no margin, and NONE lands where PARENT_TOP_LEFT does.
  const Case cases[] = {
      {Align::PARENT_TOP_LEFT, 1, 278},
      {Align::PARENT_TOP_CENTER_HORIZONTAL, 180, 278},
      {Align::PARENT_TOP_RIGHT, 357, 278},
      {Align::PARENT_LEFT_CENTER_VERTICAL, 1, 140},
      {Align::CENTER_IN_PARENT, 180, 140},
      {Align::PARENT_RIGHT_CENTER_VERTICAL, 357, 140},
      {Align::PARENT_LEFT_BOTTOM, 1, 4},
      {Align::PARENT_BOTTOM_CENTER_HORIZONTAL, 180, 4},
      {Align::PARENT_RIGHT_BOTTOM, 357, 4},
      {Align::LOCATION_ABOVE_LEFTALIGN, 151, 179},
      {Align::LOCATION_ABOVE_CENTER, 180, 179},
      {Align::LOCATION_ABOVE_RIGHTALIGN, 207, 179},
      {Align::LOCATION_LEFT_OF_TOPALIGN, 107, 153},
      {Align::LOCATION_LEFT_OF_CENTER, 107, 140},
      {Align::LOCATION_LEFT_OF_BOTTOMALIGN, 107, 129},
      {Align::LOCATION_RIGHT_OF_TOPALIGN, 251, 153},
      {Align::LOCATION_RIGHT_OF_CENTER, 251, 140},
      {Align::LOCATION_RIGHT_OF_BOTTOMALIGN, 251, 129},
      {Align::LOCATION_BELOW_LEFTALIGN, 151, 103},
      {Align::LOCATION_BELOW_CENTER, 180, 103},
      {Align::LOCATION_BELOW_RIGHTALIGN, 207, 103},
      {Align::NONE, 1, 278},
  };
  for (const Case& c : cases) {
    RelativeBox* box = RelativeBox::create(Size(400, 300));
    Widget* a = sizedWidget(Size(100, 50));
    Widget* b = sizedWidget(Size(40, 20));
    // Both children go into the box before relativeOf() is used, since the box supplies their
    // relative parameters.
    box->addChild(a);
    box->addChild(b);
    relativeOf(a)->setAlign(Align::CENTER_IN_PARENT);
    relativeOf(a)->setMargin(Margin(10, 10, 10, 10));  // the centre ignores margins
    // B finds A by this name, which is looked up among the parameters and has nothing to do with
    // the node's own name. A's margins of 10 do not enter B's numbers.
    relativeOf(a)->setRelativeName("A");
    relativeOf(b)->setAlign(c.align);
    relativeOf(b)->setRelativeToWidgetName("A");
    relativeOf(b)->setMargin(Margin(1, 2, 3, 4));
    box->forceDoLayout();
    EXPECT_FLOAT_EQ(a->getPosition().x, 200);
    EXPECT_FLOAT_EQ(a->getPosition().y, 150);
    // The boundaries are compared, not the position, so the table can list box edges without
    // adding half of B's size.
    EXPECT_FLOAT_EQ(b->getLeftBoundary(), c.left) << "alignment " << static_cast<int>(c.align);
    EXPECT_FLOAT_EQ(b->getBottomBoundary(), c.bottom) << "alignment " << static_cast<int>(c.align);
  }
}

TEST_F(LayoutManagerTest, AReversedChainIsPlacedInLaterSweepsAndACycleKeepsOldPositions) {
  RelativeBox* box = RelativeBox::create(Size(400, 300));
  Widget* below = sizedWidget(Size(40, 20));  // first in child order, placed against `top`
  Widget* top = sizedWidget(Size(100, 50));
  Widget* loopA = sizedWidget(Size(10, 10));
  Widget* loopB = sizedWidget(Size(10, 10));
  for (Widget* widget : {below, top, loopA, loopB}) box->addChild(widget);
  relativeOf(below)->setAlign(Align::LOCATION_BELOW_CENTER);
  relativeOf(below)->setRelativeToWidgetName("top");
  relativeOf(top)->setAlign(Align::PARENT_TOP_LEFT);
  relativeOf(top)->setRelativeName("top");
  relativeOf(loopA)->setRelativeName("a");
  relativeOf(loopA)->setRelativeToWidgetName("b");
  relativeOf(loopA)->setAlign(Align::LOCATION_ABOVE_CENTER);
  relativeOf(loopB)->setRelativeName("b");
  relativeOf(loopB)->setRelativeToWidgetName("a");
  relativeOf(loopB)->setAlign(Align::LOCATION_BELOW_CENTER);
  // The two loop widgets wait for each other, so neither gets placed. These starting positions are
  // chosen to be recognisable afterwards, and the layout has to end even though they stay
  // unresolved.
  loopA->setPosition(Vec2(7, 7));
  loopB->setPosition(Vec2(8, 8));

  box->forceDoLayout();
  // The top widget fills 0..100 x 250..300, so its centre is (50, 275). The one below is centred
  // under it, at y = 250 - 10 = 240, which can only be worked out once the top one has its place.
  EXPECT_FLOAT_EQ(top->getPosition().x, 50);
  EXPECT_FLOAT_EQ(top->getPosition().y, 275);
  EXPECT_FLOAT_EQ(below->getPosition().x, 50);
  EXPECT_FLOAT_EQ(below->getPosition().y, 240);
  EXPECT_FLOAT_EQ(loopA->getPosition().x, 7);
  EXPECT_FLOAT_EQ(loopB->getPosition().y, 8);
}

TEST_F(LayoutManagerTest, ANameNoSiblingCarriesPlacesAtTheOrigin) {
  RelativeBox* box = RelativeBox::create(Size(400, 300));
  Widget* lonely = sizedWidget(Size(40, 20));
  box->addChild(lonely);
  relativeOf(lonely)->setAlign(Align::LOCATION_RIGHT_OF_CENTER);
  relativeOf(lonely)->setRelativeToWidgetName("nobody");
  relativeOf(lonely)->setMargin(Margin(5, 0, 0, 0));
  lonely->setPosition(Vec2(99, 99));
  box->forceDoLayout();
  // Unlike a cycle, an unknown name does overwrite the old position. The anchor itself goes to the
  // origin plus the left margin, so half the widget's size is not added: x is 5 and not 25.
  EXPECT_FLOAT_EQ(lonely->getPosition().x, 5);
  EXPECT_FLOAT_EQ(lonely->getPosition().y, 0);
}

TEST_F(LayoutManagerTest, LayoutsSupplyTheParameterKindTheirTypeNeeds) {
  Layout* layout = Layout::create();
  Widget* child = Widget::create();
  // The child is added while the layout is still absolute, so the later parameters come from
  // setLayoutType(), which goes over children already present.
  layout->addChild(child);
  EXPECT_EQ(child->getLayoutParameter(), nullptr) << "absolute gives nothing";
  layout->setLayoutType(Layout::Type::VERTICAL);
  auto* linear = dynamic_cast<LinearLayoutParameter*>(child->getLayoutParameter());
  ASSERT_NE(linear, nullptr);
  layout->setLayoutType(Layout::Type::HORIZONTAL);
  // The pointer is compared, so gravity and margins set for a column survive the change to a row.
  EXPECT_EQ(child->getLayoutParameter(), linear) << "a linear parameter is kept";
  layout->setLayoutType(Layout::Type::RELATIVE);
  // The linear parameter does not serve a relative layout; relativeOf() would return null if it
  // were still the current one.
  EXPECT_NE(relativeOf(child), nullptr);
}

TEST_F(LayoutManagerTest, BoxesAreLayoutsOfTheirTypeAndCloneAsLayouts) {
  HBox* box = HBox::create(Size(400, 100));
  EXPECT_EQ(box->getLayoutType(), Layout::Type::HORIZONTAL);
  EXPECT_TRUE(box->getContentSize().equals(Size(400, 100)));
  EXPECT_EQ(box->getDescription(), "Layout");
  EXPECT_EQ(VBox::create()->getLayoutType(), Layout::Type::VERTICAL);
  EXPECT_EQ(RelativeBox::create()->getLayoutType(), Layout::Type::RELATIVE);
  auto* copy = dynamic_cast<Layout*>(box->clone());
  ASSERT_NE(copy, nullptr);
  // The copy is a plain Layout that carries the layout type over, so code handling clones must ask
  // for the type and not cast to the box class.
  EXPECT_EQ(dynamic_cast<HBox*>(copy), nullptr);
  EXPECT_EQ(copy->getLayoutType(), Layout::Type::HORIZONTAL);
  auto* made = dynamic_cast<Layout*>(gx::ObjectFactory::getInstance()->createObject("Layout"));
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->getContentSize().equals(Size::ZERO));
  // A Layout is anchored at its lower left corner, unlike a plain Widget, whose anchor is its
  // centre.
  EXPECT_FLOAT_EQ(made->getAnchorPoint().x, 0);
}
