// Actions under the real frame loop: a running director with a fixed-step clock steps the
// action manager once per frame, and a node running an eased move, a callback and a
// repeated turn is where the formulas put it on every frame.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "2d/ActionEase.h"
#include "2d/ActionInstant.h"
#include "2d/ActionInterval.h"
#include "2d/ActionTransform.h"
#include "2d/Scene.h"
#include "base/Director.h"
#include "support/SceneHarness.h"

using gx::Vec2;

TEST(ActionFrameLoopTest, AnEasedMoveACallbackAndARepeatedTurnFollowTheFormulasEveryFrame) {
  gxtest::SceneHarness engine(16, 16, gxtest::SceneHarness::View::Flat2D);
  ASSERT_TRUE(engine.ok());
  engine.drawFrame();  // the scene runs from the first frame on

  const Vec2 start(10, 20);
  const Vec2 delta(120, 60);
  const float moveTime = 0.5f;
  const float rate = 2.5f;
  const float turnTime = 0.25f;
  gx::Node* node = gx::Node::create();
  node->setPosition(start);
  engine.scene()->addChild(node);

  std::vector<int> callbackFrames;
  int frame = 0;
  node->runAction(gx::Sequence::create(gx::EaseOut::create(gx::MoveBy::create(moveTime, delta), rate),
                                       gx::CallFuncN::create([&](gx::Node* n) {
                                         callbackFrames.push_back(frame);
                                         EXPECT_EQ(n, node);
                                         EXPECT_EQ(n->getPosition(), start + delta);
                                       }),
                                       gx::Repeat::create(gx::RotateBy::create(turnTime, 90), 2), nullptr));

  // The sequence's own clock: the first step after the start only starts it.
  const float duration = moveTime + 2 * turnTime;
  float elapsed = 0;
  int firstFrameAfterMove = -1;
  for (frame = 0; node->getNumberOfRunningActions() > 0; ++frame) {
    ASSERT_LT(frame, 200);
    engine.drawFrame();
    if (frame > 0) elapsed += engine.director()->getDeltaTime();
    const float t = std::min(elapsed / duration, 1.0f);
    const float moveProgress = t / (moveTime / duration);
    Vec2 expected = start + delta;
    if (moveProgress < 1) {
      expected = start + delta * static_cast<float>(std::pow(static_cast<double>(moveProgress), 1.0 / rate));
    } else if (firstFrameAfterMove < 0) {
      firstFrameAfterMove = frame;
    }
    EXPECT_NEAR(node->getPositionX(), expected.x, 1e-3) << "frame " << frame;
    EXPECT_NEAR(node->getPositionY(), expected.y, 1e-3) << "frame " << frame;
  }
  EXPECT_GT(firstFrameAfterMove, 20);  // the move spans many frames of 1/60 s
  EXPECT_EQ(callbackFrames, std::vector<int>{firstFrameAfterMove});
  EXPECT_FLOAT_EQ(node->getRotation(), 180);
  EXPECT_GE(elapsed, duration);
}
