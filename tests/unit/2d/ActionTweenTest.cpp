// ActionTween: the values and key its delegate receives, exact ends, reversing, and a target
// that takes no tweened values.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "2d/ActionTween.h"
#include "support/LogCapture.h"
#include "unit/2d/ActionTestSupport.h"

namespace {

// A node that records what it is tweened to.
class TweenedNode : public gx::Node, public gx::ActionTweenDelegate {
 public:
  static TweenedNode* create() {
    auto* node = new TweenedNode();
    node->autorelease();
    return node;
  }
  void updateTweenAction(float value, const std::string& key) override { received.emplace_back(value, key); }
  std::vector<std::pair<float, std::string>> received;
};

using Received = std::vector<std::pair<float, std::string>>;

class ActionTweenTest : public gxtest::ActionTest {};

}  // namespace

TEST_F(ActionTweenTest, TheDelegateGetsEachValueWithTheKeyAndExactEnds) {
  TweenedNode* node = TweenedNode::create();
  // The value is to − delta·(1 − t): the last one is exactly `to` whatever the rounding, the
  // first is to − (to − from).
  gx::ActionTween* tween = gx::ActionTween::create(2, "zoomScale", 0.1f, 0.7f);
  tween->startWithTarget(node);
  for (float t : {0.0f, 0.5f, 1.0f}) tween->update(t);
  ASSERT_EQ(node->received.size(), 3u);
  EXPECT_EQ(node->received[0], std::make_pair(0.7f - (0.7f - 0.1f), std::string("zoomScale")));
  EXPECT_FLOAT_EQ(node->received[1].first, 0.4f);
  EXPECT_EQ(node->received[2], std::make_pair(0.7f, std::string("zoomScale")));

  node->received.clear();
  gx::ActionTween* back = tween->reverse();
  back->startWithTarget(node);
  back->update(0);
  back->update(1);
  EXPECT_EQ(node->received, (Received{{0.7f, "zoomScale"}, {0.1f, "zoomScale"}}));
  EXPECT_EQ(back->getDuration(), 2.0f);
}

TEST_F(ActionTweenTest, WholeNumbersArriveExactly) {
  TweenedNode* node = TweenedNode::create();
  gx::ActionTween* tween = gx::ActionTween::create(1, "sliderXPosition", 1, 3)->clone();
  tween->startWithTarget(node);
  tween->update(0);
  tween->update(0.25f);
  tween->update(1);
  EXPECT_EQ(node->received,
            (Received{{1, "sliderXPosition"}, {1.5f, "sliderXPosition"}, {3, "sliderXPosition"}}));
}

TEST_F(ActionTweenTest, ANodeThatTakesNoTweenedValuesIsLeftAlone) {
  gxtest::LogCapture log;
  gx::ActionTween* tween = gx::ActionTween::create(1, "zoomScale", 1, 3);
  tween->startWithTarget(node_);
  tween->update(0.5f);
  EXPECT_TRUE(log.contains("ActionTween: the target does not take tweened values"));
}
