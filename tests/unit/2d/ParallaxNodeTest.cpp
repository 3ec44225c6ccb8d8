// The parallax node: children placed by their ratio of the summed movement of the node and
// its ancestors, re-placed only when that movement changed, and only ratio children accepted.
#include <gtest/gtest.h>

#include "2d/Node.h"
#include "2d/ParallaxNode.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "math/Mat4.h"
#include "support/LogCapture.h"

using gx::Node;
using gx::ParallaxNode;
using gx::Vec2;

namespace {

class ParallaxNodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = Node::create();
    root_->retain();
    parallax_ = ParallaxNode::create();
    root_->addChild(parallax_);
  }
  void TearDown() override {
    root_->release();
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
  }
  void visit() { root_->visit(gx::Director::getInstance()->getRenderer(), gx::Mat4::IDENTITY, 0); }

  Node* root_ = nullptr;
  ParallaxNode* parallax_ = nullptr;
};

TEST_F(ParallaxNodeTest, ChildrenFollowByTheirRatio) {
  Node* half = Node::create();
  Node* fixed = Node::create();
  Node* follower = Node::create();
  parallax_->addChild(half, 0, Vec2(0.5f, 0.5f), Vec2::ZERO);
  parallax_->addChild(fixed, 0, Vec2::ZERO, Vec2(10, 20));
  parallax_->addChild(follower, 0, Vec2(1, 1), Vec2(7, 8));

  parallax_->setPosition(Vec2(100, 0));
  visit();
  EXPECT_TRUE(half->getPosition().equals(Vec2(-50, 0)));    // 50 on screen: half the movement
  EXPECT_TRUE(fixed->getPosition().equals(Vec2(-90, 20)));  // keeps its screen position
  EXPECT_TRUE(follower->getPosition().equals(Vec2(7, 8)));  // moves with the node

  // Moving an ancestor moves the summed position too.
  root_->setPosition(Vec2(0, 40));
  visit();
  EXPECT_TRUE(half->getPosition().equals(Vec2(-50, -20)));
  EXPECT_TRUE(fixed->getPosition().equals(Vec2(-90, -20)));
}

TEST_F(ParallaxNodeTest, PlacesOnlyWhenTheSummedPositionChanged) {
  Node* child = Node::create();
  parallax_->addChild(child, 0, Vec2(0.5f, 0.5f), Vec2(3, 4));
  // The first visit places the children even at the origin.
  child->setPosition(Vec2(999, 999));
  visit();
  EXPECT_TRUE(child->getPosition().equals(Vec2(3, 4)));

  // An unmoved node leaves a child that was moved by hand alone.
  child->setPosition(Vec2(1, 1));
  visit();
  EXPECT_TRUE(child->getPosition().equals(Vec2(1, 1)));
}

TEST_F(ParallaxNodeTest, ANodeThatSitsWhereTheLastPositionStartsKeepsTheAddedPositions) {
  parallax_->setPosition(Vec2(-100, -100));
  Node* child = Node::create();
  parallax_->addChild(child, 0, Vec2(0.5f, 0.5f), Vec2::ZERO);
  EXPECT_TRUE(child->getPosition().equals(Vec2(50, 50)));
  child->setPosition(Vec2(1, 2));
  visit();
  EXPECT_TRUE(child->getPosition().equals(Vec2(1, 2)));
}

TEST_F(ParallaxNodeTest, OrdinaryAddsAreRefusedAndRemovalDropsTheRatio) {
  gxtest::LogCapture logs;
  Node* plain = Node::create();
  parallax_->addChild(plain);
  parallax_->addChild(plain, 1, "name");
  EXPECT_EQ(plain->getParent(), nullptr);
  EXPECT_EQ(parallax_->getChildrenCount(), 0);
  EXPECT_TRUE(logs.contains("ratio"));

  // A child that already has a parent is refused before it is remembered.
  Node* elsewhere = Node::create();
  root_->addChild(elsewhere);
  parallax_->addChild(elsewhere, 0, Vec2(1, 1), Vec2::ZERO);
  EXPECT_EQ(parallax_->getParallaxArray()->count, 0);

  Node* a = Node::create();
  Node* b = Node::create();
  parallax_->addChild(a, 0, Vec2(1, 1), Vec2::ZERO);
  parallax_->addChild(b, 0, Vec2(1, 1), Vec2::ZERO);
  a->retain();
  parallax_->removeChild(a, true);
  EXPECT_EQ(parallax_->getParallaxArray()->count, 1);
  // The removed child is no longer placed by the node.
  a->setPosition(Vec2(5, 5));
  parallax_->setPosition(Vec2(30, 30));
  visit();
  EXPECT_TRUE(a->getPosition().equals(Vec2(5, 5)));
  a->release();

  parallax_->removeAllChildrenWithCleanup(true);
  EXPECT_EQ(parallax_->getParallaxArray()->count, 0);
  EXPECT_EQ(parallax_->getChildrenCount(), 0);
}

}  // namespace
