// The widget base without a GL surface: initial state, the bright look and its hooks, flips
// as the sign of the scale, layout parameters by kind, cloning, and sizing and positioning
// against the parent (ignore size, unify size, percentages, a parent of size zero).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/AutoreleasePool.h"
#include "ui/Layout.h"
#include "ui/LayoutParameter.h"
#include "ui/Widget.h"

using gx::Size;
using gx::Vec2;
using gx::ui::Layout;
using gx::ui::LayoutParameter;
using gx::ui::LinearLayoutParameter;
using gx::ui::Margin;
using gx::ui::RelativeLayoutParameter;
using gx::ui::Widget;

namespace {

// A widget whose renderer has a natural size, and that records its look hooks.
class ProbeWidget : public Widget {
 public:
  // init() runs before the widget is handed to the autorelease pool. The caller gets a pointer it
  // does not own: it lives until the pool is cleared unless something retains it.
  static ProbeWidget* create() {
    auto* widget = new ProbeWidget();
    widget->init();
    widget->autorelease();
    return widget;
  }
  // This stands for the size of a picture or text. It differs from the sizes set in the tests, so
  // a result of 30 x 20 can only have come from here.
  Size getVirtualRendererSize() const override { return Size(30, 20); }
  std::vector<std::string> hooks;

 protected:
  void onPressStateChangedToNormal() override { hooks.push_back("normal"); }
  void onPressStateChangedToPressed() override { hooks.push_back("pressed"); }
  void onPressStateChangedToDisabled() override { hooks.push_back("disabled"); }
  // clone() obtains its empty copy from here; the override is what makes the clone a ProbeWidget
  // and not a base Widget.
  Widget* createCloneInstance() override { return ProbeWidget::create(); }
};

// Tests that use a running layout call onExit() on it themselves, before TearDown clears the pool
// that holds the widgets.
class WidgetTest : public ::testing::Test {
 protected:
  void TearDown() override { gx::PoolManager::getInstance()->getCurrentPool()->clear(); }

  // A running layout of the given size, as a scene would run it.
  Layout* runningLayout(const Size& size) {
    Layout* layout = Layout::create();
    layout->setContentSize(size);
    // Entering by hand marks the layout as running without a director or scene. Percentages are
    // worked out only against a running parent, so the sizing tests depend on it.
    layout->onEnter();
    return layout;
  }
};

// The text names the value in a failure message, since the line reported would otherwise be this
// helper's for every caller.
void expectVec(const Vec2& actual, float x, float y, const char* what) {
  EXPECT_FLOAT_EQ(actual.x, x) << what;
  EXPECT_FLOAT_EQ(actual.y, y) << what;
}

}  // namespace

TEST_F(WidgetTest, InitLeavesABrightEnabledCentredWidgetThatIgnoresItsSize) {
  Widget* widget = Widget::create();
  EXPECT_TRUE(widget->isEnabled());
  EXPECT_TRUE(widget->isBright());
  EXPECT_FALSE(widget->isTouchEnabled());
  EXPECT_FALSE(widget->isSwallowTouches());
  EXPECT_TRUE(widget->isIgnoreContentAdaptWithSize());
  EXPECT_TRUE(widget->isPropagateTouchEvents());
  expectVec(widget->getAnchorPoint(), 0.5f, 0.5f, "anchor");
  EXPECT_EQ(widget->getLayoutParameter(), nullptr);
  EXPECT_EQ(widget->getDescription(), "Widget");
  // The numeric values are pinned as well, so reordering the enumerators fails here.
  EXPECT_EQ(static_cast<int>(Widget::BrightStyle::NONE), -1);
  EXPECT_EQ(static_cast<int>(Widget::TouchEventType::CANCELED), 3);
}

TEST_F(WidgetTest, TheBrightLookCallsItsHooks) {
  struct Step {
    const char* what;
    void (*act)(ProbeWidget*);
    std::vector<std::string> hooks;
  };
  // The steps share one widget and build on each other, so their order matters: highlighting twice
  // does nothing only because the step before has highlighted already. While the widget is not
  // bright, a highlight ends in the disabled look and not in the pressed one.
  const Step steps[] = {
      {"bright again calls normal again", [](ProbeWidget* w) { w->setBright(true); }, {"normal"}},
      {"highlight", [](ProbeWidget* w) { w->setHighlighted(true); }, {"pressed"}},
      {"highlight twice does nothing", [](ProbeWidget* w) { w->setHighlighted(true); }, {}},
      {"unhighlight", [](ProbeWidget* w) { w->setHighlighted(false); }, {"normal"}},
      {"same style does nothing", [](ProbeWidget* w) { w->setBrightStyle(Widget::BrightStyle::NORMAL); }, {}},
      {"disable the look", [](ProbeWidget* w) { w->setBright(false); }, {"disabled"}},
      {"highlight while not bright", [](ProbeWidget* w) { w->setHighlighted(true); }, {"disabled"}},
      {"enabled changes no look", [](ProbeWidget* w) { w->setEnabled(false); }, {}},
  };
  ProbeWidget* widget = ProbeWidget::create();
  for (const Step& step : steps) {
    // Clearing first makes each step answer for its own calls only, and also drops whatever was
    // recorded while the widget was created.
    widget->hooks.clear();
    step.act(widget);
    EXPECT_EQ(widget->hooks, step.hooks) << step.what;
  }
}

TEST_F(WidgetTest, AFlipIsTheSignOfTheNodesScale) {
  Widget* widget = Widget::create();
  widget->setScaleX(2);
  widget->setFlippedX(true);
  // The widget's own getter takes the flip out again, while the call qualified with gx::Node reads
  // the stored scale with its sign.
  EXPECT_FLOAT_EQ(widget->getScaleX(), 2);
  EXPECT_FLOAT_EQ(widget->gx::Node::getScaleX(), -2);
  widget->setScale(3);
  // A later setScale() keeps the flip: the 3 is stored as -3, and unflipping turns it back into 3.
  EXPECT_FLOAT_EQ(widget->gx::Node::getScaleX(), -3);
  EXPECT_FLOAT_EQ(widget->getScale(), 3);
  widget->setFlippedX(false);
  EXPECT_FLOAT_EQ(widget->gx::Node::getScaleX(), 3);
  widget->setFlippedY(true);
  EXPECT_FLOAT_EQ(widget->gx::Node::getScaleY(), -3);
  EXPECT_FLOAT_EQ(widget->getScaleY(), 3);
}

TEST_F(WidgetTest, LayoutParametersAreStoredOnePerKind) {
  Widget* widget = Widget::create();
  widget->setLayoutParameter(nullptr);
  EXPECT_EQ(widget->getLayoutParameter(), nullptr);

  LinearLayoutParameter* first = LinearLayoutParameter::create();
  // Counts are compared with this starting value, so the test does not depend on how many
  // references a new object has.
  const unsigned int own = first->getReferenceCount();
  widget->setLayoutParameter(first);
  EXPECT_EQ(first->getReferenceCount(), own + 1);
  widget->setLayoutParameter(first);  // storing it again keeps it
  EXPECT_EQ(first->getReferenceCount(), own + 1);
  // This reference keeps the first parameter alive after it is replaced, so that its count can
  // still be read: own + 2 here, own + 1 once the widget has let go. The release at the end of the
  // test balances it.
  first->retain();

  LinearLayoutParameter* second = LinearLayoutParameter::create();
  widget->setLayoutParameter(second);
  EXPECT_EQ(first->getReferenceCount(), own + 1) << "the replaced parameter is released";
  EXPECT_EQ(widget->getLayoutParameter(), second);

  RelativeLayoutParameter* relative = RelativeLayoutParameter::create();
  widget->setLayoutParameter(relative);
  // The parameter set last decides the kind that getLayoutParameter() returns, although a linear
  // one was stored before it.
  EXPECT_EQ(widget->getLayoutParameter(), relative);
  first->release();
}

TEST_F(WidgetTest, ParametersCloneTheirOwnKind) {
  LinearLayoutParameter* linear = LinearLayoutParameter::create();
  linear->setGravity(LinearLayoutParameter::LinearGravity::CENTER_VERTICAL);
  linear->setMargin(Margin(1, 2, 3, 4));
  // clone() returns the base type; the cast proves that the copy is of the same kind, and the
  // checks after it that gravity and margins came along.
  auto* copy = dynamic_cast<LinearLayoutParameter*>(linear->clone());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->getGravity(), LinearLayoutParameter::LinearGravity::CENTER_VERTICAL);
  EXPECT_TRUE(copy->getMargin().equals(Margin(1, 2, 3, 4)));
  EXPECT_EQ(copy->getLayoutType(), LayoutParameter::Type::LINEAR);

  RelativeLayoutParameter* relative = RelativeLayoutParameter::create();
  EXPECT_EQ(relative->getAlign(), RelativeLayoutParameter::RelativeAlign::NONE);
  EXPECT_TRUE(relative->getRelativeName().empty());
  relative->setAlign(RelativeLayoutParameter::RelativeAlign::CENTER_IN_PARENT);
  relative->copyProperties(linear);  // from another kind: the margin only
  EXPECT_TRUE(relative->getMargin().equals(Margin(1, 2, 3, 4)));
  EXPECT_EQ(relative->getAlign(), RelativeLayoutParameter::RelativeAlign::CENTER_IN_PARENT);
  EXPECT_EQ(relative->getLayoutType(), LayoutParameter::Type::RELATIVE);
}

TEST_F(WidgetTest, CloneCopiesPropertiesCallbacksAndWidgetChildrenOnly) {
  ProbeWidget* model = ProbeWidget::create();
  int calls = 0;
  model->addTouchEventListener([&calls](gx::Ref*, Widget::TouchEventType) { ++calls; });
  model->setTouchEnabled(true);
  model->setTag(7);
  model->setName("model");
  model->setActionTag(42);
  model->setPosition(Vec2(5, 6));
  model->setFlippedX(true);
  // The callback's name is not among the copied properties: it is set here so that finding it
  // empty in the copy means something.
  model->setCallbackName("ignored");
  LinearLayoutParameter* parameter = LinearLayoutParameter::create();
  parameter->setMargin(Margin(9, 0, 0, 0));
  model->setLayoutParameter(parameter);
  model->addChild(Widget::create());
  // A plain node beside the widget child: the copy ends up with one child, so a clone of a mixed
  // tree is smaller than its model.
  model->addChild(gx::Node::create());

  Widget* copy = model->clone();
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(dynamic_cast<ProbeWidget*>(copy), nullptr);
  EXPECT_EQ(copy->getTag(), 7);
  EXPECT_EQ(copy->getName(), "model");
  EXPECT_EQ(copy->getActionTag(), 42);
  expectVec(copy->getPosition(), 5, 6, "position");
  EXPECT_TRUE(copy->isFlippedX());
  EXPECT_TRUE(copy->isTouchEnabled());
  EXPECT_TRUE(copy->isSwallowTouches());
  EXPECT_TRUE(copy->getCallbackName().empty());
  ASSERT_NE(copy->getLayoutParameter(), nullptr);
  // The copy holds a parameter of its own with the same margin, so changing one widget's layout
  // later does not move the other.
  EXPECT_NE(copy->getLayoutParameter(), parameter);
  EXPECT_FLOAT_EQ(copy->getLayoutParameter()->getMargin().left, 9);
  EXPECT_EQ(copy->getChildrenCount(), 1) << "only the widget child is cloned";
}

TEST_F(WidgetTest, TouchListenerIsMadeOnceAndFreshAfterDisabling) {
  Widget* widget = Widget::create();
  widget->setTouchEnabled(true);
  widget->setSwallowTouches(false);
  widget->setTouchEnabled(true);  // nothing changes
  // The swallow setting belongs to the listener. Had the second enabling made a new one, the flag
  // would be back at true; disabling drops the listener and the setting with it.
  EXPECT_FALSE(widget->isSwallowTouches());
  widget->setTouchEnabled(false);
  EXPECT_FALSE(widget->isSwallowTouches()) << "no listener";
  widget->setTouchEnabled(true);
  EXPECT_TRUE(widget->isSwallowTouches()) << "a fresh listener swallows";
}

// --- sizing -----------------------------------------------------------------------------------

TEST_F(WidgetTest, IgnoreSizeKeepsTheNaturalSizeWhileTheCustomSizeIsRemembered) {
  ProbeWidget* widget = ProbeWidget::create();
  widget->setContentSize(Size(200, 100));
  // Two sizes are kept: the set one goes into the custom size, while the content size stays at the
  // renderer's 30 x 20 until ignoring is switched off. At that moment the remembered 200 x 100
  // takes effect with no new call to set it.
  EXPECT_TRUE(widget->getContentSize().equals(Size(30, 20)));
  EXPECT_TRUE(widget->getCustomSize().equals(Size(200, 100)));
  widget->ignoreContentAdaptWithSize(false);
  EXPECT_TRUE(widget->getContentSize().equals(Size(200, 100)));
  widget->updateContentSizeWithTextureSize(Size(64, 64));
  EXPECT_TRUE(widget->getContentSize().equals(Size(200, 100))) << "custom size kept";

  widget->setUnifySizeEnabled(true);
  widget->updateContentSizeWithTextureSize(Size(64, 64));
  // With unify on, the texture size wins, where the same call a few steps earlier had changed
  // nothing.
  EXPECT_TRUE(widget->getContentSize().equals(Size(64, 64)));
  widget->ignoreContentAdaptWithSize(true);  // unify: sets the custom size, flag unchanged
  EXPECT_FALSE(widget->isIgnoreContentAdaptWithSize());
}

TEST_F(WidgetTest, SizePercentFollowsTheRunningParent) {
  Layout* parent = runningLayout(Size(400, 300));
  Widget* child = Widget::create();
  child->ignoreContentAdaptWithSize(false);
  child->setContentSize(Size(10, 10));
  // Without a running parent there is nothing to take half of, so the size stays at 10 x 10.
  child->setSizePercent(Vec2(0.5f, 0.5f));
  EXPECT_TRUE(child->getContentSize().equals(Size(10, 10))) << "not running: the custom size";

  parent->addChild(child);
  child->setSizePercent(Vec2(0.5f, 0.5f));
  // Half of 400 x 300. The custom size is overwritten too, so the earlier 10 x 10 is gone.
  EXPECT_TRUE(child->getContentSize().equals(Size(200, 150)));
  EXPECT_TRUE(child->getCustomSize().equals(Size(200, 150)));
  parent->onExit();
}

TEST_F(WidgetTest, AParentOfSizeZeroGivesPercentagesOfZero) {
  Layout* parent = runningLayout(Size(0, 300));
  Widget* child = Widget::create();
  child->ignoreContentAdaptWithSize(false);
  parent->addChild(child);
  child->setContentSize(Size(50, 60));
  child->setPosition(Vec2(10, 20));
  // The zero width gives 0 instead of a division by zero, while the height still gives 60 / 300 =
  // 0.2. Position is stricter: one zero side makes both percentages 0, although 20 / 300 could be
  // worked out.
  expectVec(child->getSizePercent(), 0, 0.2f, "size percent");
  expectVec(child->getPositionPercent(), 0, 0, "position percent");
  parent->onExit();
}

TEST_F(WidgetTest, APercentChildMovesWhenItsLayoutIsResized) {
  Layout* parent = runningLayout(Size(100, 100));
  Widget* child = Widget::create();
  parent->addChild(child);
  child->setPositionType(Widget::PositionType::PERCENT);
  child->setPositionPercent(Vec2(0.5f, 0.5f));
  expectVec(child->getPosition(), 50, 50, "before");
  // Nothing is called on the child: resizing the running layout makes it apply its percentages
  // again, 300 * 0.5 = 150 and 200 * 0.5 = 100.
  parent->setContentSize(Size(300, 200));
  expectVec(child->getPosition(), 150, 100, "after");
  parent->onExit();
}

TEST_F(WidgetTest, UpdateSizeAndPositionWithoutAParentLeavesTheWidget) {
  Widget* widget = Widget::create();
  widget->setSizeType(Widget::SizeType::PERCENT);
  widget->setPosition(Vec2(3, 4));
  // A percentage needs a parent to measure against; without one the call must return with the
  // position as it was.
  widget->updateSizeAndPosition();
  expectVec(widget->getPosition(), 3, 4, "unchanged");
}

TEST_F(WidgetTest, BoundariesFollowPositionAnchorAndSize) {
  Widget* widget = Widget::create();
  widget->ignoreContentAdaptWithSize(false);
  widget->setContentSize(Size(100, 50));
  widget->setPosition(Vec2(200, 100));
  // The anchor is the centre, so the sides lie 50 to the left and right of 200, and 25 below and
  // above 100. With no parent, the world position equals the widget's own.
  EXPECT_FLOAT_EQ(widget->getLeftBoundary(), 150);
  EXPECT_FLOAT_EQ(widget->getRightBoundary(), 250);
  EXPECT_FLOAT_EQ(widget->getBottomBoundary(), 75);
  EXPECT_FLOAT_EQ(widget->getTopBoundary(), 125);
  expectVec(widget->getWorldPosition(), 200, 100, "world position of the anchor");
}

TEST_F(WidgetTest, TheLayoutComponentHoldsPercentagesWhileItsFlagIsSet) {
  Layout* parent = runningLayout(Size(400, 300));
  Widget* child = Widget::create();
  parent->addChild(child);
  // The flag has to be set before the percentages, which then go through the layout component: 400
  // * 0.25 = 100 and 300 * 0.5 = 150. The getter reads them back from there.
  child->setLayoutComponentEnabled(true);
  child->setPositionPercent(Vec2(0.25f, 0.5f));
  expectVec(child->getPosition(), 100, 150, "placed by the component");
  expectVec(child->getPositionPercent(), 0.25f, 0.5f, "copied from the component");
  parent->onExit();
}
