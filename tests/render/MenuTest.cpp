// Menus under real touches: touches injected into the GL view go through its coordinate
// mapping and the event dispatcher to the menu, which highlights, activates or lets go of
// its items; what the items show is read back from the frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RenderTestHelpers.h"
#include "2d/Layer.h"
#include "2d/Menu.h"
#include "2d/MenuItem.h"
#include "2d/Scene.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventListener.h"
#include "base/ScriptSupport.h"
#include "platform/GLView.h"
#include "support/RecordingScriptEngine.h"
#include "support/SceneHarness.h"

using gx::Color4B;
using gx::Menu;
using gx::MenuItem;
using gx::MenuItemSprite;
using gx::Vec2;
using gxtest::Pixel;

namespace {

// The centre is (240, 160), from which every item's window position is worked out. The height also
// flips y in touch().
const int kMenuSurfaceWidth = 480;
const int kMenuSurfaceHeight = 320;

class MenuTouchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(harness_.ok()) << "no headless GL surface";
    // Before the items are made: they take the script engine's kind when they are made.
    engine_ = gxtest::RecordingScriptEngine::install();
    // Script activations go into the same list as the native callbacks, so heard_ shows their
    // order as well as their number.
    engine_->onOtherEvent = [this](const gx::ScriptEvent& event) {
      if (event.kind != gx::SCRIPT_EVENT_MENU_ITEM) return;
      // The casts hold only for menu item events, which is why other kinds return first.
      auto* item = static_cast<MenuItem*>(static_cast<gx::ScriptHandlerEventData*>(event.data)->object);
      heard_.push_back("script " + item->getName());
    };
    menu_ = Menu::create();
    harness_.scene()->addChild(menu_);
    // Two items left and right of the window's centre: x 90..190 and 290..390, y 140..180.
    left_ = addItem("left", Vec2(-100, 0), Color4B(255, 0, 0, 255));
    right_ = addItem("right", Vec2(100, 0), Color4B(0, 0, 255, 255));
    // The tests need a running scene before they inject touches, and ItemsSitAroundTheWindowCentre
    // probes this very frame without drawing one.
    harness_.drawFrame();
  }
  // The engine's handler captures this fixture, so the engine is taken out while the fixture still
  // exists.
  void TearDown() override { gxtest::RecordingScriptEngine::uninstall(); }

  // A 100 x 40 item of one colour that shows green while pressed.
  MenuItemSprite* addItem(const std::string& name, const Vec2& position, const Color4B& colour) {
    MenuItemSprite* item = MenuItemSprite::create(
        gx::LayerColor::create(colour, 100, 40), gx::LayerColor::create(Color4B(0, 255, 0, 255), 100, 40),
        nullptr, [this](gx::Ref* sender) {
          // The name is looked up when the item is activated, so it may be set after the item is
          // created.
          heard_.push_back("callback " + static_cast<MenuItem*>(sender)->getName());
        });
    item->setName(name);
    item->setPosition(position);
    menu_->addChild(item);
    return item;
  }

  // Touches at GL points of the window (y up); the view takes them y down.
  void touch(void (gx::GLView::*phase)(int, intptr_t[], float[], float[]), intptr_t id, float x, float y) {
    // The view takes parallel arrays, so a single touch is passed as three arrays of one element.
    intptr_t ids[] = {id};
    float xs[] = {x};
    // With a height of 320, a test's y of 170 becomes 150 for the view.
    float ys[] = {kMenuSurfaceHeight - y};
    (harness_.director()->getOpenGLView()->*phase)(1, ids, xs, ys);
  }
  // The phases of one gesture must share an id. The default serves single touches; a second finger
  // needs its own id.
  void began(float x, float y, intptr_t id = 1) { touch(&gx::GLView::handleTouchesBegin, id, x, y); }
  void moved(float x, float y, intptr_t id = 1) { touch(&gx::GLView::handleTouchesMove, id, x, y); }
  void ended(float x, float y, intptr_t id = 1) { touch(&gx::GLView::handleTouchesEnd, id, x, y); }

  gxtest::SceneHarness harness_{kMenuSurfaceWidth, kMenuSurfaceHeight, gxtest::SceneHarness::View::Flat2D};
  gxtest::RecordingScriptEngine* engine_ = nullptr;
  std::vector<std::string> heard_;
  // These pointers own nothing: the scene holds the menu and the menu its items. A test that
  // detaches the menu and still uses it must retain it first.
  Menu* menu_ = nullptr;
  MenuItemSprite* left_ = nullptr;
  MenuItemSprite* right_ = nullptr;
};

// Probes the last drawn frame, so draw again after a change. There is no closing semicolon, which
// lets a caller append a message with <<.
#define EXPECT_PIXEL(x, y, colour) \
  EXPECT_TRUE(gxtest::pixelNear("(" #x ", " #y ")", harness_.pixelAt(x, y), colour, 1))

using gxtest::kBlack;
using gxtest::kBlue;
using gxtest::kGreen;
using gxtest::kRed;

}  // namespace

// The probes straddle the edges: x = 91 and 189 lie just inside the left item's 90..190, x = 88
// just outside, and y = 182 just above 180.
TEST_F(MenuTouchTest, ItemsSitAroundTheWindowCentre) {
  EXPECT_PIXEL(91, 141, kRed);
  EXPECT_PIXEL(189, 179, kRed);
  EXPECT_PIXEL(88, 160, kBlack);
  EXPECT_PIXEL(240, 160, kBlack);
  EXPECT_PIXEL(340, 160, kBlue);
  EXPECT_PIXEL(340, 182, kBlack);
}

TEST_F(MenuTouchTest, TouchOnAnItemPressesAndActivatesItCallbackFirst) {
  began(140, 160);
  EXPECT_TRUE(left_->isSelected());
  EXPECT_EQ(menu_->getState(), Menu::MenuTouchState::MENU_TRACKING);
  // Selection changes at once, but the pixels change only with a new frame.
  harness_.drawFrame();
  EXPECT_PIXEL(140, 160, kGreen) << "the pressed image";
  EXPECT_TRUE(heard_.empty()) << "nothing is activated before the touch ends";

  ended(140, 160);
  EXPECT_EQ(heard_, (std::vector<std::string>{"callback left", "script left"}));
  EXPECT_FALSE(left_->isSelected());
  EXPECT_EQ(menu_->getState(), Menu::MenuTouchState::MENU_IDLE);
  harness_.drawFrame();
  EXPECT_PIXEL(140, 160, kRed);
}

TEST_F(MenuTouchTest, DraggingOffTheItemLetsGoOfItAndOntoAnotherTakesThatOne) {
  began(140, 160);
  // x = 240 is in the gap between the items, which end at 190 and begin at 290.
  moved(240, 160);
  EXPECT_FALSE(left_->isSelected()) << "off every item nothing is highlighted";
  ended(240, 160);
  EXPECT_TRUE(heard_.empty()) << "a touch that ends off the item activates nothing";

  // The same start, but the finger goes on to the right item, so the item under the touch at its
  // end counts, not the one first pressed.
  began(140, 160);
  moved(240, 160);
  moved(340, 170);
  EXPECT_FALSE(left_->isSelected());
  EXPECT_TRUE(right_->isSelected());
  ended(340, 170);
  EXPECT_EQ(heard_, (std::vector<std::string>{"callback right", "script right"}));
}

TEST_F(MenuTouchTest, TouchesThatMissAreLeftToOtherListeners) {
  int below = 0;
  auto* listener = gx::EventListenerTouchOneByOne::create();
  listener->onTouchBegan = [&below](gx::Touch*, gx::Event*) {
    ++below;
    // Refusing the touch means the listener gets no later phases, so `below` counts beginnings
    // alone.
    return false;
  };
  // Priority 1 puts this listener behind the menu: it hears a touch only if the menu did not
  // swallow it.
  harness_.director()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);

  // The right item over the left one where they overlap: the one drawn last is hit.
  right_->setPosition(-60, 0);
  struct Case {
    const char* name;
    std::function<void()> change;
    float x;
    const char* expectedHeard;  // empty: the touch went past the menu
  };
  // The changes add up from case to case, so the order matters. With the right item now at x
  // 130..230 and the left at 90..190, x = 150 hits both; x = 240 hits neither, and x = 100 only
  // the left one.
  const std::vector<Case> cases = {
      {"overlap", [] {}, 150, "right"},
      {"the top item disabled", [this] { right_->setEnabled(false); }, 150, "left"},
      {"both unavailable", [this] { left_->setVisible(false); }, 150, ""},
      {"no item there", [this] { left_->setVisible(true); }, 240, ""},
      {"menu disabled", [this] { menu_->setEnabled(false); }, 100, ""},
      {"parent hidden",
       [this] {
         // The menu is enabled again so that the hidden parent is the only reason left to miss.
         menu_->setEnabled(true);
         harness_.scene()->setVisible(false);
       },
       100, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the record is reset for each case; the menu keeps its state.
    heard_.clear();
    below = 0;
    c.change();
    began(c.x, 160);
    ended(c.x, 160);
    if (c.expectedHeard[0] != '\0') {
      EXPECT_EQ(heard_, (std::vector<std::string>{std::string("callback ") + c.expectedHeard,
                                                  std::string("script ") + c.expectedHeard}));
      EXPECT_EQ(below, 0) << "the menu swallows what it claims";
    } else {
      EXPECT_TRUE(heard_.empty());
      EXPECT_EQ(below, 1);
    }
  }
}

TEST_F(MenuTouchTest, WhileTrackingASecondTouchIsRefusedAndARemovedItemIsForgotten) {
  began(140, 160, 1);
  began(340, 160, 2);
  EXPECT_FALSE(right_->isSelected()) << "the menu follows one touch at a time";
  // The menu is still tracking touch 1 on the left item, so the end of touch 2 must not activate
  // that item.
  ended(340, 160, 2);
  EXPECT_TRUE(heard_.empty());

  // The pressed item goes while its touch is still down, so the menu has to drop its selection
  // along with the child.
  menu_->removeChild(left_);
  EXPECT_EQ(menu_->getSelectedItem(), nullptr);
  ended(140, 160, 1);
  EXPECT_TRUE(heard_.empty()) << "the removed item is not activated";
  EXPECT_EQ(menu_->getState(), Menu::MenuTouchState::MENU_IDLE);
}

TEST_F(MenuTouchTest, AMenuThatLeavesDuringATouchActivatesNothing) {
  // Leaving the scene gives up the scene's hold on the menu, and the menu and its item are still
  // read below. The release at the end balances this.
  menu_->retain();
  began(140, 160);
  menu_->removeFromParent();
  EXPECT_FALSE(left_->isSelected());
  EXPECT_EQ(menu_->getState(), Menu::MenuTouchState::MENU_IDLE);
  ended(140, 160);
  EXPECT_TRUE(heard_.empty());
  menu_->release();
}

TEST_F(MenuTouchTest, AnItemThatRemovesItselfStillReachesTheScript) {
  // The script handler reads the item's name after this callback has removed it from the menu, so
  // the item has to stay alive until activation is over.
  left_->setCallback([this](gx::Ref* sender) {
    heard_.push_back("callback left");
    menu_->removeChild(static_cast<MenuItem*>(sender));
  });
  began(140, 160);
  ended(140, 160);
  EXPECT_EQ(heard_, (std::vector<std::string>{"callback left", "script left"}));
  EXPECT_EQ(menu_->getChildrenCount(), 1);
}

TEST_F(MenuTouchTest, ToggleInAMenuCyclesUnderTouches) {
  gx::MenuItemToggle* toggle = gx::MenuItemToggle::create();
  const Color4B colours[] = {Color4B(255, 0, 0, 255), Color4B(0, 255, 0, 255), Color4B(0, 0, 255, 255)};
  for (const Color4B& colour : colours) {
    toggle->addSubItem(MenuItemSprite::create(gx::LayerColor::create(colour, 40, 40), nullptr));
  }
  toggle->setSelectedIndex(0);
  toggle->setPosition(0, -100);  // x 220..260, y 40..80
  menu_->addChild(toggle);
  // Entry `tap` is what shows before that tap. The fourth entry is red again because the third tap
  // wraps from the last sub-item to the first.
  const Pixel shown[] = {kRed, kGreen, kBlue, kRed};
  for (int tap = 0; tap < 4; ++tap) {
    SCOPED_TRACE(tap);
    harness_.drawFrame();
    EXPECT_PIXEL(240, 60, shown[tap]);
    began(240, 60);
    ended(240, 60);
  }
}

// This file's own check: the tests compiled after it in one unit may define theirs.
#undef EXPECT_PIXEL
