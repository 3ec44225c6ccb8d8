// Menus and menu items without touches: where the alignments put the children, which
// counts they refuse, how the label items zoom and grey out, which image a sprite item
// shows, and how a toggle steps through its sub-items.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2d/Label.h"
#include "2d/Menu.h"
#include "2d/MenuItem.h"
#include "2d/NodeLink.h"
#include "2d/Scene.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "support/LogCapture.h"
#include "support/SceneHarness.h"

using gx::Menu;
using gx::MenuItem;
using gx::MenuItemLabel;
using gx::MenuItemSprite;
using gx::MenuItemToggle;
using gx::Node;
using gx::Size;
using gx::Value;
using gx::ValueVector;
using gx::Vec2;

namespace {

// A node with nothing but a size, which is what alignments and menu items measure. It sits in the
// autorelease pool until something retains it, so a test that draws frames must first give it to a
// parent.
Node* box(float width, float height) {
  Node* node = Node::create();
  node->setContentSize(Size(width, height));
  return node;
}

// A sprite item whose normal image is a bare node of the size.
MenuItemSprite* item(float width, float height) {
  return MenuItemSprite::create(box(width, height), nullptr);
}

// Alignments take their group sizes as a script-style list, so each int is wrapped in a Value;
// zero and negative counts pass through unchanged for the refusal test.
ValueVector counts(const std::vector<int>& values) {
  ValueVector vector;
  for (int value : values) vector.push_back(Value(value));
  return vector;
}

// Each test builds its own harness, so no scene or running action carries over. A failed assertion
// in SetUp keeps the test body from running without a surface.
class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(harness_.ok()) << "no headless GL surface"; }

  // A menu in the running scene, so that actions run frame by frame.
  Menu* stagedMenu(MenuItem* item) {
    // The null pointer ends the variable-length item list. Adding the menu to the scene before the
    // frame keeps it, and through it the item, alive once the pool is drained.
    Menu* menu = Menu::create(item, nullptr);
    harness_.scene()->addChild(menu);
    harness_.drawFrame();  // the first frame enters the scene
    return menu;
  }
  void frames(int count) {
    for (int i = 0; i < count; ++i) harness_.drawFrame();
  }

  // The expected numbers below rest on this window size: the menu's centre at (240, 160), the 480
  // points shared out within a row and the 160 taken off column heights.
  gxtest::SceneHarness harness_{480, 320, gxtest::SceneHarness::View::Flat2D};
};

// Positions come in child order, here the order of adding, and in the menu's own space. As the
// menu stands at the window's centre, (0, 0) means the middle of the window.
std::vector<Vec2> positions(Menu* menu) {
  std::vector<Vec2> result;
  for (Node* child : menu->getChildren()) result.push_back(child->getPosition());
  return result;
}

}  // namespace

TEST_F(MenuTest, MenuIsCentredOnTheWindow) {
  Menu* menu = Menu::create();
  EXPECT_EQ(menu->getContentSize(), Size(480, 320));
  EXPECT_EQ(menu->getPosition(), Vec2(240, 160));
  EXPECT_TRUE(menu->isIgnoreAnchorPointForPosition());
  EXPECT_TRUE(menu->isEnabled());
  MenuItemSprite* a = item(10, 10);
  MenuItemSprite* b = item(10, 10);
  Menu* listed = Menu::create(a, b, nullptr);
  ASSERT_EQ(listed->getChildrenCount(), 2);
  EXPECT_EQ(a->getLocalZOrder(), 0);
  EXPECT_EQ(b->getLocalZOrder(), 1) << "items are ordered as listed";
  listed->setTag(7);
  a->setTag(7);
  // The descriptions are compared letter by letter: a menu writes "Tag", an item "tag". A toggle
  // uses the item's form, and a tag that was never set reads -1.
  EXPECT_EQ(listed->getDescription(), "<Menu | Tag = 7>");
  EXPECT_EQ(a->getDescription(), "<MenuItem | tag = 7>");
  EXPECT_EQ(MenuItemToggle::create()->getDescription(), "<MenuItem | tag = -1>");
}

TEST_F(MenuTest, AlignmentsPlaceTheChildren) {
  struct Case {
    const char* name;
    std::vector<Size> sizes;
    std::function<void(Menu*)> align;
    std::vector<Vec2> expected;
  };
  // Default padding is 5: three heights of 40 with two gaps make 130, so the first centre is 65 -
  // 20 = 45 and each next one 45 lower. With padding 10 the widths make 160, so the centres are
  // -80 + 50 = -30 and -80 + 100 + 10 + 25 = 55.
  const std::vector<Case> cases = {
      {"vertical, default padding",
       {{20, 40}, {20, 40}, {20, 40}},
       [](Menu* m) { m->alignItemsVertically(); },
       {{0, 45}, {0, 0}, {0, -45}}},
      {"horizontal, padding 10",
       {{100, 10}, {50, 10}},
       [](Menu* m) { m->alignItemsHorizontallyWithPadding(10); },
       {{-30, 0}, {55, 0}}},
      // Rows of 2 and 1 across 480 points; the block is -5 + 35 + 45 = 75 high, so the first
      // row's top is at 75 / 2 = 37 (integer division).
      {"rows of 2 and 1",
       {{10, 30}, {10, 20}, {10, 40}},
       [](Menu* m) {
         // A row of n items splits the width into n + 1 parts: 480 / 3 = 160 gives 160 - 240 = -80
         // and 320 - 240 = 80, while a single item lands on 0. Each item hangs half its own height
         // below its row's top: 37 - 15 = 22 and 37 - 10 = 27. The next top is 37 - 30 - 5 = 2, so
         // the last item is at 2 - 20 = -18.
         m->alignItemsInColumnsWithArray(counts({2, 1}));
       },
       {{-80, 22}, {80, 27}, {0, -18}}},
      // Columns of 2 and 1: widths 60 and 80 make the block -10 + 70 + 90 = 150 wide; the
      // first column starts at its height 55, the second at 40, less half the window's 320.
      {"columns of 2 and 1",
       {{60, 30}, {40, 20}, {80, 40}},
       [](Menu* m) {
         // Both items of the first column share its centre, -75 + 60 / 2 = -45, although the
         // second is only 40 wide. The columns' first items stand at 55 - 160 = -105 and 40 - 160
         // = -120.
         m->alignItemsInRowsWithArray(counts({2, 1}));
       },
       {{-45, -105}, {-45, -145}, {30, -120}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Menu* menu = Menu::create();
    for (const Size& size : c.sizes) menu->addChild(item(size.width, size.height));
    c.align(menu);
    EXPECT_EQ(positions(menu), c.expected);
  }
}

// The scaled box counts as 20 * 2 = 40 high, so the block is 50 and starts at 25. The centres are
// 25 - 20 = 5 and 25 - 40 - 5 = -20; with the unscaled height they would be 5 and -10.
TEST_F(MenuTest, AlignmentUsesScaleAndMovesChildrenThatAreNotItems) {
  Menu* menu = Menu::create();
  Node* plain = box(10, 20);
  plain->setScale(2);
  menu->addChild(plain);
  menu->addChild(item(10, 10));
  menu->alignItemsVerticallyWithPadding(0);
  EXPECT_EQ(positions(menu), (std::vector<Vec2>{{0, 5}, {0, -20}}));
}

TEST_F(MenuTest, GridCountsThatDoNotFitTheChildrenAreRefused) {
  struct Case {
    const char* name;
    std::vector<int> counts;
  };
  // Every case has three children. The last two lists add up to exactly 3, so comparing the sum
  // with the child count is not enough: each group must be checked to be positive as well.
  const std::vector<Case> cases = {
      {"too few counts", {2}},
      {"too many items counted", {2, 2}},
      {"a group of none", {3, 0}},
      {"a negative group", {4, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Menu* menu = Menu::create();
    for (int i = 0; i < 3; ++i) menu->addChild(item(10, 10));
    // A fresh capture for each case keeps an earlier case's messages from satisfying the checks
    // below.
    gxtest::LogCapture logged;
    menu->alignItemsInColumnsWithArray(counts(c.counts));
    menu->alignItemsInRowsWithArray(counts(c.counts));
    // Both calls must check the whole list before placing anything. With {2}, for instance, two
    // children could already be placed by the time the third finds no group.
    EXPECT_EQ(positions(menu), (std::vector<Vec2>(3, Vec2::ZERO))) << "nothing moved";
    EXPECT_TRUE(logged.contains("Menu::alignItemsInColumnsWithArray"));
    EXPECT_TRUE(logged.contains("Menu::alignItemsInRowsWithArray"));
  }
}

TEST_F(MenuTest, LabelItemZoomsWhilePressedAndGreysOutWhileDisabled) {
  MenuItemLabel* label = MenuItemLabel::create(box(40, 20));
  stagedMenu(label);
  EXPECT_EQ(label->getContentSize(), Size(40, 20)) << "the item takes its label's size";
  EXPECT_EQ(label->getLabel()->getAnchorPoint(), Vec2::ANCHOR_BOTTOM_LEFT);

  label->selected();
  // A new zoom spends its first frame at the starting scale, as the check after the second press
  // shows, so the seven frames are that one plus the 0.1 s of the zoom.
  frames(7);
  EXPECT_FLOAT_EQ(label->getScale(), 1.2f) << "zoomed in after 0.1 s";
  label->unselected();
  frames(3);
  // Three frames stop the way back strictly between both ends; otherwise the next press would not
  // interrupt a running zoom and the test would prove nothing.
  const float halfWayBack = label->getScale();
  EXPECT_GT(halfWayBack, 1.0f);
  EXPECT_LT(halfWayBack, 1.2f);
  // Pressed again during the zoom back: the zoom resumes towards 1.2 from where it was, and
  // the scale to return to stays 1.
  label->selected();
  harness_.drawFrame();
  EXPECT_NEAR(label->getScale(), halfWayBack, 1e-6f) << "the new zoom starts where the old one stopped";
  frames(7);
  EXPECT_FLOAT_EQ(label->getScale(), 1.2f);
  label->unselected();
  frames(7);
  // Ending at 1 shows that the second press did not record the half-way scale as the one to return
  // to.
  EXPECT_FLOAT_EQ(label->getScale(), 1.0f);

  // Activating snaps back to the base scale at once.
  label->selected();
  frames(3);
  label->activate();
  // Checked before any frame is drawn, so the scale must be set by activate itself. The frames
  // that follow would reveal a zoom still running.
  EXPECT_FLOAT_EQ(label->getScale(), 1.0f);
  frames(7);
  EXPECT_FLOAT_EQ(label->getScale(), 1.0f) << "the zoom was cancelled";

  int activations = 0;
  label->setCallback([&activations](gx::Ref*) { ++activations; });
  // The earlier press is let go before disabling, so the isSelected check below speaks only of the
  // press made while disabled.
  label->unselected();
  label->setEnabled(false);
  EXPECT_EQ(label->getColor(), gx::Color3B(126, 126, 126));
  EXPECT_EQ(label->getLabel()->getDisplayedColor(), gx::Color3B(126, 126, 126)) << "cascaded to the label";
  label->selected();
  label->activate();
  EXPECT_FALSE(label->isSelected()) << "a disabled label item ignores presses";
  EXPECT_EQ(activations, 0);
  label->setEnabled(true);
  EXPECT_EQ(label->getColor(), gx::Color3B::WHITE);
}

TEST_F(MenuTest, LabelItemTakesTheNewLabelAndItsText) {
  gx::Label* first = gx::Label::createWithSystemFont("A", "", 20);
  ASSERT_NE(first, nullptr);
  MenuItemLabel* label = MenuItemLabel::create(first);
  label->setString("A much longer text");
  EXPECT_EQ(first->getString(), "A much longer text");
  EXPECT_EQ(label->getContentSize(), first->getContentSize());
  // A lone "A" at size 20 is much narrower than 60, so this fails if the item keeps the size it
  // took at creation.
  EXPECT_GT(label->getContentSize().width, 60);

  Node* replacement = box(5, 5);
  label->setLabel(replacement);
  // Once removed, the old label is held only by the autorelease pool. Reading it here works
  // because this test draws no frame and does not clear the pool in between.
  EXPECT_EQ(first->getParent(), nullptr) << "the old label is removed";
  EXPECT_EQ(label->getContentSize(), Size(5, 5));
  label->setLabel(replacement);
  EXPECT_EQ(replacement->getParent(), label) << "setting the same label again changes nothing";

  gxtest::LogCapture logged;
  label->setString("no text here");
  EXPECT_TRUE(logged.contains("has no text"));
}

TEST_F(MenuTest, FontItemsUseTheClassFontOfTheirTime) {
  EXPECT_EQ(gx::MenuItemFont::getFontName(), "Marker Felt");
  EXPECT_EQ(gx::MenuItemFont::getFontSize(), 32);
  gx::MenuItemFont* before = gx::MenuItemFont::create("Play");
  gx::MenuItemFont::setFontSize(48);
  gx::MenuItemFont* after = gx::MenuItemFont::create("Play");
  // The class font size is shared by the whole process, so it goes back to 32 before the first
  // ASSERT that could leave the test early; otherwise later tests would start with 48.
  gx::MenuItemFont::setFontSize(32);

  auto* beforeLabel = dynamic_cast<gx::Label*>(before->getLabel());
  auto* afterLabel = dynamic_cast<gx::Label*>(after->getLabel());
  ASSERT_NE(beforeLabel, nullptr);
  ASSERT_NE(afterLabel, nullptr);
  EXPECT_EQ(beforeLabel->getSystemFontName(), "Marker Felt");
  EXPECT_FLOAT_EQ(beforeLabel->getSystemFontSize(), 32);
  EXPECT_EQ(before->getFontSizeObj(), 32);
  EXPECT_FLOAT_EQ(afterLabel->getSystemFontSize(), 48);
  EXPECT_GT(after->getContentSize().height, before->getContentSize().height);

  // The setters for one item change its existing label in place, which is why beforeLabel stays
  // valid, and the item must then take over the label's new size.
  before->setFontSizeObj(64);
  EXPECT_FLOAT_EQ(beforeLabel->getSystemFontSize(), 64);
  EXPECT_EQ(before->getContentSize(), beforeLabel->getContentSize());
  before->setFontNameObj("DejaVu Serif");
  EXPECT_EQ(beforeLabel->getSystemFontName(), "DejaVu Serif");
  EXPECT_EQ(before->getFontNameObj(), "DejaVu Serif");
}

TEST_F(MenuTest, SpriteItemShowsTheImageOfItsState) {
  struct Shown {
    bool normal, selected, disabled;
  };
  struct Case {
    const char* name;
    bool withSelected, withDisabled;
    Shown idle, pressed, disabled;
  };
  // The columns after the name are: has a pressed image, has a disabled image, then what is
  // visible when idle, pressed and disabled. Where an image is missing, the normal one stays
  // visible in its place.
  const std::vector<Case> cases = {
      {"all three images", true, true, {true, false, false}, {false, true, false}, {false, false, true}},
      {"no pressed image", false, true, {true, false, false}, {true, false, false}, {false, false, true}},
      {"no disabled image", true, false, {true, false, false}, {false, true, false}, {true, false, false}},
  };
  // A missing image has no visibility to check, so its flag in the table is skipped; only the
  // normal image is present in every case.
  auto expectShown = [](MenuItemSprite* sprite, Shown shown, const char* state) {
    EXPECT_EQ(sprite->getNormalImage()->isVisible(), shown.normal) << state;
    if (sprite->getSelectedImage() != nullptr) {
      EXPECT_EQ(sprite->getSelectedImage()->isVisible(), shown.selected) << state;
    }
    if (sprite->getDisabledImage() != nullptr) {
      EXPECT_EQ(sprite->getDisabledImage()->isVisible(), shown.disabled) << state;
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The three sizes differ so that the content size check can tell which image the item
    // measured.
    MenuItemSprite* sprite = MenuItemSprite::create(box(30, 10), c.withSelected ? box(31, 11) : nullptr,
                                                    c.withDisabled ? box(32, 12) : nullptr);
    EXPECT_EQ(sprite->getContentSize(), Size(30, 10)) << "the normal image's size";
    expectShown(sprite, c.idle, "idle");
    sprite->selected();
    expectShown(sprite, c.pressed, "pressed");
    sprite->unselected();
    expectShown(sprite, c.idle, "released");
    sprite->setEnabled(false);
    expectShown(sprite, c.disabled, "disabled");
    sprite->setEnabled(true);
    expectShown(sprite, c.idle, "enabled again");
  }
}

TEST_F(MenuTest, SpriteItemImageRoles) {
  Node* normal = box(30, 10);
  Node* pressed = box(31, 11);
  MenuItemSprite* sprite = MenuItemSprite::create(normal, pressed);
  EXPECT_EQ(normal->getTag(), MenuItemSprite::NORMAL_IMAGE_TAG);
  EXPECT_EQ(pressed->getTag(), MenuItemSprite::SELECTED_IMAGE_TAG);

  // One node can fill only one role, because the role is marked by its tag and each image is a
  // single child. The refused call must also leave the former pressed image in place.
  sprite->setSelectedImage(normal);
  EXPECT_EQ(sprite->getSelectedImage(), pressed) << "the normal image cannot also be the pressed one";
  sprite->setSelectedImage(pressed);
  EXPECT_EQ(pressed->getParent(), sprite) << "the same image again changes nothing";

  Node* bigger = box(50, 20);
  sprite->setNormalImage(bigger);
  EXPECT_EQ(normal->getParent(), nullptr);
  EXPECT_EQ(sprite->getContentSize(), Size(50, 20));
  sprite->setNormalImage(nullptr);
  EXPECT_EQ(sprite->getContentSize(), Size::ZERO) << "nothing left to be touched on";

  gx::MenuItemImage* missing = gx::MenuItemImage::create("no/such.png", "");
  ASSERT_NE(missing, nullptr) << "a file that cannot be loaded leaves its image out";
  EXPECT_EQ(missing->getNormalImage(), nullptr);
  EXPECT_EQ(gx::MenuItemImage::create()->getContentSize(), Size::ZERO);
}

TEST_F(MenuTest, ToggleStepsThroughItsSubItems) {
  MenuItemToggle* toggle = MenuItemToggle::create();
  EXPECT_EQ(toggle->getSelectedIndex(), MenuItemToggle::TOGGLE_NO_SELECTION);
  EXPECT_EQ(toggle->getSelectedItem(), nullptr);
  std::vector<MenuItem*> seen;
  toggle->setCallback(
      [&seen](gx::Ref* sender) { seen.push_back(static_cast<MenuItemToggle*>(sender)->getSelectedItem()); });
  toggle->activate();
  EXPECT_TRUE(seen.empty()) << "a toggle without sub-items does nothing";

  MenuItemSprite* subItems[] = {item(10, 10), item(20, 12), item(30, 14)};
  for (MenuItemSprite* sub : subItems) toggle->addSubItem(sub);
  EXPECT_EQ(toggle->getChildrenCount(), 0) << "adding shows nothing yet";
  // The first step goes from no selection to index 0, then 1 and 2, and the fourth wraps round: (2
  // + 1) % 3 = 0.
  for (int step = 0; step < 4; ++step) toggle->activate();
  EXPECT_EQ(seen, (std::vector<MenuItem*>{subItems[0], subItems[1], subItems[2], subItems[0]}))
      << "the callback sees the sub-item just shown";
  ASSERT_EQ(toggle->getChildrenCount(), 1) << "only the shown sub-item is a child";
  EXPECT_EQ(toggle->getChildByTag(MenuItemToggle::CURRENT_ITEM_TAG), subItems[0]);
  EXPECT_EQ(toggle->getContentSize(), Size(10, 10));
  // The shown sub-item is centred in the toggle, which has taken its size: 10 / 2 = 5 on both
  // axes.
  EXPECT_EQ(subItems[0]->getPosition(), Vec2(5, 5));

  gxtest::LogCapture logged;
  toggle->setSelectedIndex(3);
  EXPECT_EQ(toggle->getSelectedIndex(), 0u) << "an index past the sub-items is ignored";
  EXPECT_TRUE(logged.contains("no sub-item 3"));

  toggle->selected();
  EXPECT_TRUE(subItems[0]->isSelected()) << "the shown sub-item is pressed with the toggle";
  toggle->unselected();
  EXPECT_FALSE(subItems[0]->isSelected());
  toggle->setEnabled(false);
  // The state must reach all three sub-items, including the two that are not children at the
  // moment; otherwise a later step could show one in the wrong state.
  for (MenuItemSprite* sub : subItems) EXPECT_FALSE(sub->isEnabled());
  toggle->activate();
  EXPECT_EQ(toggle->getSelectedIndex(), 0u) << "a disabled toggle does not step";
}

// A label item keeps its label as a raw pointer to a child: a label the tree refuses (the item
// itself, an ancestor, a node with another parent) is logged and the old one stays, and once
// the refused node is freed nothing reads it.
TEST_F(MenuTest, LabelItemRefusesALabelTheTreeRefuses) {
  Node* first = box(7, 3);
  MenuItemLabel* label = MenuItemLabel::create(first);
  Node* holder = Node::create();
  holder->retain();
  holder->addChild(label);
  Node* elsewhere = Node::create();
  elsewhere->retain();
  Node* taken = box(9, 9);
  elsewhere->addChild(taken);
  struct Case {
    const char* name;
    Node* refused;
  };
  // The first two would make a node its own ancestor, and the third would give a node two parents.
  // The label pointer and the size may change only after the tree has accepted the child.
  for (const Case& refusal : {Case{"the item itself", label}, Case{"the node holding it", holder},
                              Case{"a node with another parent", taken}}) {
    gxtest::LogCapture logged;
    label->setLabel(refusal.refused);
    EXPECT_TRUE(logged.contains("MenuItemLabel::setLabel: the child is ")) << refusal.name;
    EXPECT_EQ(label->getLabel(), first) << refusal.name;
    EXPECT_EQ(first->getParent(), label) << refusal.name;
    EXPECT_EQ(label->getContentSize(), Size(7, 3)) << refusal.name;
  }
  elsewhere->release();  // the refused node goes with it
  // The node's count went 1 at creation, 2 with retain and 1 after release; clearing the pool
  // takes the last one, and its child goes too. The label item survives because the test still
  // retains its holder.
  gx::PoolManager::getInstance()->getCurrentPool()->clear();
  label->setString("no text here");  // reads the label held
  EXPECT_EQ(label->getLabel(), first);
  label->setLabel(box(4, 4));
  EXPECT_EQ(label->getContentSize(), Size(4, 4)) << "a free node becomes the label";
  holder->release();
}

// Each sub-item of a toggle is a live link (a toggle cannot go under one of them), counted
// exactly through every road in and out.
TEST_F(MenuTest, ToggleSubItemsAreCountedAsLinks) {
  // Items without images, which hold no link of their own.
  const auto bare = [] { return MenuItemSprite::create(nullptr, nullptr); };
  // The count covers the whole process, so the test compares differences from this starting value
  // instead of absolute numbers.
  const int before = gx::NodeLinks::liveCount();
  MenuItemToggle* toggle = MenuItemToggle::create();
  // With this extra hold the toggle's end is set by the test: release leaves the pool's count, and
  // clearing the pool destroys the toggle, which must give back its three links.
  toggle->retain();
  toggle->addSubItem(bare());
  toggle->addSubItem(bare());
  EXPECT_EQ(gx::NodeLinks::liveCount(), before + 2);
  toggle->addSubItem(toggle);
  EXPECT_EQ(gx::NodeLinks::liveCount(), before + 2) << "a refused sub-item counts nothing";
  // Replacing gives up the two old links and takes three new ones: before + 2 - 2 + 3.
  toggle->setSubItems(gx::Vector<MenuItem*>{bare(), bare(), bare()});
  EXPECT_EQ(gx::NodeLinks::liveCount(), before + 3);
  // The acceptable item comes first on purpose: taking the list one by one would already have
  // dropped the old sub-items or counted a link before reaching the toggle itself.
  toggle->setSubItems(gx::Vector<MenuItem*>{bare(), toggle});
  EXPECT_EQ(toggle->getSubItems().size(), 3) << "a list holding a refused sub-item changes nothing";
  EXPECT_EQ(gx::NodeLinks::liveCount(), before + 3);
  toggle->release();
  gx::PoolManager::getInstance()->getCurrentPool()->clear();
  EXPECT_EQ(gx::NodeLinks::liveCount(), before);
}
