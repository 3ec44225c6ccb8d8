// The deprecated wrappers: an inner Label does the work, the wrapper copies its size.
#include <gtest/gtest.h>

#include "2d/Label.h"
#include "2d/LabelBMFont.h"
#include "2d/LabelTTF.h"
#include "2d/Sprite.h"
#include "support/SceneHarness.h"
#include "unit/text/TextFixtures.h"

using gx::LabelBMFont;
using gx::LabelTTF;

namespace {

class LabelWrappersTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(engine_.ok()); }
  gxtest::SceneHarness engine_{32, 32, gxtest::SceneHarness::View::Flat2D};
};

TEST_F(LabelWrappersTest, TheBitmapFontWrapperForwardsAndCopiesTheSize) {
  EXPECT_EQ(LabelBMFont::create("x", "no/such.fnt"), nullptr);
  LabelBMFont* label = LabelBMFont::create("abc", textfix::monoFnt());
  ASSERT_NE(label, nullptr);
  EXPECT_FLOAT_EQ(label->getContentSize().width, 30);
  EXPECT_EQ(label->getFntFile(), textfix::monoFnt());

  // getChildByTag hands out letters of the inner label.
  gx::Sprite* first = label->getLetter(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(label->getChildByTag(0), first);
  EXPECT_EQ(first->getParent(), label->getInnerLabel());

  // The colour goes to the text; the wrapper keeps its own.
  label->setColor(gx::Color3B::RED);
  EXPECT_EQ(label->getInnerLabel()->getColor(), gx::Color3B::RED);
  EXPECT_EQ(label->Node::getColor(), gx::Color3B::WHITE);

  // Switching the font does not copy the size until it is asked for.
  label->setFntFile(textfix::monoBinaryFnt());
  EXPECT_EQ(label->getInnerLabel()->getBMFontFilePath(), textfix::monoBinaryFnt());
  label->setString("abcd");
  EXPECT_FLOAT_EQ(label->getBoundingBox().size.width, 40);
  EXPECT_EQ(label->getDescription(), "<LabelBMFont | Tag = -1, Label = 'abcd'>");
}

TEST_F(LabelWrappersTest, TheSystemFontWrapperCopiesItsSizeLazily) {
  LabelTTF* label = LabelTTF::create("Hi", "DejaVu Sans", 20);
  ASSERT_NE(label, nullptr);
  const float width = label->getContentSize().width;
  EXPECT_GT(width, 0);
  label->setString("Hi there");
  EXPECT_GT(label->getContentSize().width, width);

  label->setFlippedX(true);
  EXPECT_FLOAT_EQ(label->getInnerLabel()->getScaleX(), -1);
  EXPECT_FLOAT_EQ(label->getScaleX(), 1);

  label->enableStroke(gx::Color3B::BLUE, 2);
  label->enableShadow(gx::Size(2, -2), 0.5f, 0);
  EXPECT_TRUE(label->getInnerLabel()->isShadowEnabled());
  label->disableStroke();
  EXPECT_FALSE(label->getInnerLabel()->isShadowEnabled());
  EXPECT_EQ(label->getInnerLabel()->getTextEffect(), gx::TextEffect::NORMAL);

  LabelTTF* arial = LabelTTF::create("Hi", "Arial", 20);
  EXPECT_EQ(arial->getDescription(), "<LabelTTF | FontName = Arial, FontSize = 20.000000, Label = 'Hi'>");
}

}  // namespace
