// The layout component (edges, margins, percentages, stretching, the exclusive pairs, bind)
// and the helper (tree searches, UTF-8 substrings, cap-inset clamp, the layout walk).
#include <gtest/gtest.h>

#include <string>

#include "2d/Node.h"
#include "base/AutoreleasePool.h"
#include "ui/Helper.h"
#include "ui/LayoutComponent.h"
#include "ui/Widget.h"

using gx::Node;
using gx::Rect;
using gx::Size;
using gx::Vec2;
using gx::ui::Helper;
using gx::ui::LayoutComponent;
using gx::ui::Widget;

namespace {

// The expected numbers come from this geometry: a 400 x 300 parent and a 100 x 50 owner anchored
// at its centre, so the owner's position lies 50 from its left and right sides and 25 from its top
// and bottom. The component acts on the owner and measures against the parent, which is why the
// owner is added to the parent before a layout is asked for.
class LayoutComponentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    parent = Node::create();
    parent->setContentSize(Size(400, 300));
    owner = Node::create();
    owner->setAnchorPoint(Vec2(0.5f, 0.5f));
    owner->setContentSize(Size(100, 50));
    parent->addChild(owner);
    component = LayoutComponent::bindLayoutComponent(owner);
  }
  void TearDown() override { gx::PoolManager::getInstance()->getCurrentPool()->clear(); }

  Node* parent = nullptr;
  Node* owner = nullptr;
  LayoutComponent* component = nullptr;
};

}  // namespace

TEST_F(LayoutComponentTest, RightAndTopEdgesKeepTheirMarginsWhenTheParentGrows) {
  component->setHorizontalEdge(LayoutComponent::HorizontalEdge::RIGHT);
  component->setRightMargin(10);
  component->setVerticalEdge(LayoutComponent::VerticalEdge::TOP);
  component->setTopMargin(20);
  component->refreshLayout();
  // The position is that of the centre: 400 - 10 - 50 = 340 and 300 - 20 - 25 = 255. In the larger
  // parent the same margins give 800 - 10 - 50 = 740 and 600 - 20 - 25 = 555.
  EXPECT_FLOAT_EQ(owner->getPosition().x, 340);
  EXPECT_FLOAT_EQ(owner->getPosition().y, 255);
  parent->setContentSize(Size(800, 600));
  component->refreshLayout();
  EXPECT_FLOAT_EQ(owner->getPosition().x, 740);
  EXPECT_FLOAT_EQ(owner->getPosition().y, 555);
}

TEST_F(LayoutComponentTest, StretchingBetweenMarginsNeverGoesNegative) {
  parent->setContentSize(Size(100, 100));
  component->setHorizontalEdge(LayoutComponent::HorizontalEdge::CENTER);
  component->setStretchWidthEnabled(true);
  component->setLeftMargin(60);
  component->setRightMargin(60);
  component->refreshLayout();
  // The margins ask for 100 - 60 - 60 = -20, which is clamped to 0. With no width the anchor adds
  // nothing, so x is the left margin itself.
  EXPECT_FLOAT_EQ(owner->getContentSize().width, 0);
  EXPECT_FLOAT_EQ(owner->getPosition().x, 60);
}

TEST_F(LayoutComponentTest, ExclusivePairsAndPercentOnly) {
  // The exclusion works in both directions: choosing an edge switches the percentage off, and
  // switching the percentage back on resets the edge to NONE.
  component->setPositionPercentXEnabled(true);
  component->setHorizontalEdge(LayoutComponent::HorizontalEdge::LEFT);
  EXPECT_FALSE(component->isPositionPercentXEnabled());
  component->setPositionPercentXEnabled(true);
  EXPECT_EQ(component->getHorizontalEdge(), LayoutComponent::HorizontalEdge::NONE);
  component->setPercentWidthEnabled(true);
  component->setStretchWidthEnabled(true);
  EXPECT_FALSE(component->isPercentWidthEnabled());
  component->setUsingPercentContentSize(true);
  EXPECT_TRUE(component->isStretchWidthEnabled()) << "the exception leaves stretch alone";
  EXPECT_TRUE(component->getUsingPercentContentSize());

  // Percent only: a LEFT edge is ignored entirely.
  component->setHorizontalEdge(LayoutComponent::HorizontalEdge::LEFT);
  component->setLeftMargin(0);
  component->setPercentOnlyEnabled(true);
  // An applied LEFT edge with margin 0 would pull the box against the parent's left side, so an x
  // still at 123 shows that the edge was skipped.
  owner->setPosition(Vec2(123, 45));
  component->refreshLayout();
  EXPECT_FLOAT_EQ(owner->getPosition().x, 123);
}

TEST_F(LayoutComponentTest, SettersKeepPercentagesAndMarginsInStep) {
  component->setPosition(Vec2(100, 150));
  // The position gives 100 / 400 and 150 / 300 as percentages, and the 100 wide box leaves 100 -
  // 50 = 50 on its left and 400 - 100 - 50 = 250 on its right.
  EXPECT_FLOAT_EQ(component->getPositionPercentX(), 0.25f);
  EXPECT_FLOAT_EQ(component->getPositionPercentY(), 0.5f);
  EXPECT_FLOAT_EQ(component->getLeftMargin(), 50);
  EXPECT_FLOAT_EQ(component->getRightMargin(), 250);
  component->setSize(Size(200, 30));
  EXPECT_FLOAT_EQ(component->getPercentWidth(), 0.5f);
  component->setPercentWidth(0.25f);
  EXPECT_FLOAT_EQ(owner->getContentSize().width, 100);
  component->setAnchorPosition(Vec2(0, 0));  // the box stays on screen
  // The box is now 100 x 30 around (100, 150), so its lower left corner is at (50, 135). Moving
  // the anchor to that corner has to move the position there as well.
  EXPECT_FLOAT_EQ(owner->getPosition().x, 50);
  EXPECT_FLOAT_EQ(owner->getPosition().y, 135);
}

TEST_F(LayoutComponentTest, BindGivesOneComponentAndNullForNoNode) {
  // Binding again hands back the component made in SetUp, so callers may bind without checking
  // first.
  EXPECT_EQ(LayoutComponent::bindLayoutComponent(owner), component);
  EXPECT_EQ(component->getName(), "__ui_layout");
  EXPECT_EQ(LayoutComponent::bindLayoutComponent(nullptr), nullptr);
  EXPECT_EQ(LayoutComponent::create()->getName(), "__ui_layout");
}

TEST_F(LayoutComponentTest, HelperDoLayoutWalksComponentsAndCanBeSwitchedOff) {
  component->setPositionPercentXEnabled(true);
  component->setPositionPercentX(0.5f);
  parent->setContentSize(Size(800, 300));
  Helper::changeLayoutSystemActiveState(false);
  Helper::doLayout(parent);
  // Resizing the parent does not move the owner by itself, and with the system off doLayout does
  // nothing either: x is still half of the old width of 400.
  EXPECT_FLOAT_EQ(owner->getPosition().x, 200);
  // The switch is set through a static call and is not part of the fixture, so leaving it off
  // would carry over into later tests. Once on, the same walk gives 800 * 0.5 = 400.
  Helper::changeLayoutSystemActiveState(true);
  Helper::doLayout(parent);
  EXPECT_FLOAT_EQ(owner->getPosition().x, 400);
}

TEST(HelperTest, SubstringsCountUtf8Characters) {
  // The literal is split before "b" because b is a hex digit and would otherwise be read as part
  // of the \xAC escape.
  const std::string text = "a\xC3\xA9\xE2\x82\xAC" "b";  // a, é, €, b
  struct Case {
    size_t start, length;
    std::string expected;
  };
  // Start and length count characters, not bytes: {1, 2} returns five bytes. A start equal to the
  // character count gives an empty string, and a length running past the end is cut to what is
  // there.
  const Case cases[] = {
      {1, 2, "\xC3\xA9\xE2\x82\xAC"},
      {0, std::string::npos, text},
      {4, 1, ""},
      {0, 0, ""},
      {3, 10, "b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Helper::getSubStringOfUTF8String(text, c.start, c.length), c.expected) << c.start << "," << c.length;
  }
  // 0x80 can only continue a character. It spoils the whole result, although the one character
  // asked for comes before it.
  EXPECT_EQ(Helper::getSubStringOfUTF8String("ab\x80", 0, 1), "") << "a bad lead byte anywhere";
  // A last lead byte promising three more bytes than remain: nothing is read past the end.
  const std::string cut = std::string("ab\xF0\x9F", 4);
  // F0 announces four bytes and only two are left. They still count as the third character, and
  // the two bytes present are returned.
  EXPECT_EQ(Helper::getSubStringOfUTF8String(cut, 2, 1), "\xF0\x9F");
  EXPECT_EQ(Helper::getSubStringOfUTF8String(cut, 0, std::string::npos), cut);
}

TEST(HelperTest, CapInsetsAreClampedPerAxis) {
  // The inset is 20 wide and the texture 10, so x and width both drop to 0. The height of 20 fits
  // into 30, and that axis is left as it was.
  const Rect clamped = Helper::restrictCapInsetRect(Rect(5, 5, 20, 20), Size(10, 30));
  EXPECT_TRUE(clamped.equals(Rect(0, 5, 0, 20)));
}

TEST(HelperTest, SeeksAreDepthFirstThroughWidgetsOnly) {
  Widget* root = Widget::create();
  Widget* first = Widget::create();
  Widget* deep = Widget::create();
  Node* plain = Node::create();
  Widget* hidden = Widget::create();
  first->setTag(1);
  deep->setTag(2);
  deep->setName("deep");
  deep->setActionTag(9);
  hidden->setTag(3);
  root->addChild(first);
  first->addChild(deep);
  root->addChild(plain);
  // The widget with tag 3 hangs below a plain node. The search does not descend through such a
  // node, so it stays unfound although it is in the tree.
  plain->addChild(hidden);
  EXPECT_EQ(Helper::seekWidgetByTag(root, 2), deep);
  EXPECT_EQ(Helper::seekWidgetByName(root, "deep"), deep);
  // The action tag is a number of its own beside the tag: the same widget has tag 2 and action tag
  // 9.
  EXPECT_EQ(Helper::seekActionWidgetByActionTag(root, 9), deep);
  EXPECT_EQ(Helper::seekWidgetByTag(root, 3), nullptr) << "below a plain node";
  EXPECT_EQ(Helper::seekWidgetByTag(nullptr, 1), nullptr);
  gx::PoolManager::getInstance()->getCurrentPool()->clear();
}
