// Animate on a sprite: which frames show at which progress, loops, the frame-displayed
// event, restoring the original frame, and the reverse.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "2d/Animate.h"
#include "2d/Animation.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "2d/SpriteFrame.h"
#include "base/Director.h"
#include "base/Event.h"
#include "base/EventDispatcher.h"
#include "support/SceneHarness.h"

using gx::Animate;
using gx::Animation;
using gx::AnimationFrame;
using gx::SpriteFrame;
using gx::Value;
using gx::ValueMap;

namespace {

class AnimateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine_.ok());
    engine_.drawFrame();  // the scene runs from the first frame on
    sprite_ = gx::Sprite::create();
    engine_.scene()->addChild(sprite_);
    listener_ = gx::Director::getInstance()->getEventDispatcher()->addCustomEventListener(
        "CCAnimationFrameDisplayedNotification", [this](gx::EventCustom* event) {
          auto* info = static_cast<Animate::FrameDisplayedInfo*>(event->getUserData());
          EXPECT_EQ(info->target, sprite_);
          shown_.push_back(info->userInfo->at("frame").asInt());
        });
  }
  void TearDown() override {
    gx::Director::getInstance()->getEventDispatcher()->removeEventListener(listener_);
  }

  // Frames of the given delay units, each a 1×1 rectangle at x = its index and carrying
  // its index as user info "frame" (none for the indices in `silent`).
  Animation* animation(const std::vector<float>& units, unsigned int loops, std::vector<int> silent = {}) {
    gx::Vector<AnimationFrame*> frames;
    for (size_t i = 0; i < units.size(); ++i) {
      ValueMap info;
      if (std::find(silent.begin(), silent.end(), static_cast<int>(i)) == silent.end()) {
        info["frame"] = Value(static_cast<int>(i));
      }
      frames.pushBack(AnimationFrame::create(frameAt(static_cast<float>(i)), units[i], info));
    }
    return Animation::create(frames, 0.1f, loops);
  }
  static SpriteFrame* frameAt(float x) {
    return SpriteFrame::createWithTexture(nullptr, gx::Rect(x, 0, 1, 1));
  }
  // The x of the rectangle the sprite shows: the index of a frame made by `animation`.
  float showing() const { return sprite_->getSpriteFrame()->getRect().origin.x; }
  // Starts `animate` on the sprite and updates it at each progress.
  void play(Animate* animate, std::initializer_list<float> progress) {
    animate->startWithTarget(sprite_);
    for (float t : progress) animate->update(t);
  }

  gxtest::SceneHarness engine_{16, 16, gxtest::SceneHarness::View::Flat2D};
  gx::Sprite* sprite_ = nullptr;
  gx::EventListenerCustom* listener_ = nullptr;
  std::vector<int> shown_;  // the "frame" info of every announced frame, in order
};

}  // namespace

TEST_F(AnimateTest, FramesShowAtTheSplitsTheirDelayUnitsGive) {
  Animate* animate = Animate::create(animation({1, 1, 2}, 1));
  EXPECT_FLOAT_EQ(animate->getDuration(), 0.4f);
  play(animate, {0});
  EXPECT_EQ(showing(), 0);
  animate->update(0.3f);
  EXPECT_EQ(showing(), 1);
  animate->update(0.6f);
  EXPECT_EQ(showing(), 2);
  EXPECT_EQ(shown_, (std::vector<int>{0, 1, 2}));
}

TEST_F(AnimateTest, LoopsShowTheFramesAgainAndCountAtMostOneLoopPerUpdate) {
  play(Animate::create(animation({1, 1, 2}, 2)), {0, 0.3f, 0.55f, 0.8f, 1});
  EXPECT_EQ(shown_, (std::vector<int>{0, 1, 2, 0, 1, 2}));

  shown_.clear();
  // From 0.1 (0.3 into the first loop) straight to 0.9 (0.7 into the third): one loop is
  // counted, so the frames up to 0.7 show once more, then again from the first at 0.95.
  play(Animate::create(animation({1, 1, 2}, 3)), {0.1f, 0.9f, 0.95f});
  EXPECT_EQ(shown_, (std::vector<int>{0, 1, 0, 1, 2, 0, 1, 2}));
}

TEST_F(AnimateTest, OnlyFramesWithUserInfoAreAnnounced) {
  play(Animate::create(animation({1, 1, 1}, 1, {1})), {1});
  EXPECT_EQ(shown_, (std::vector<int>{0, 2}));
  EXPECT_EQ(showing(), 2);
}

TEST_F(AnimateTest, TheOriginalFrameComesBackOnlyWhenTheAnimationEnds) {
  sprite_->setSpriteFrame(frameAt(9));
  Animation* restoring = animation({1, 1}, 1);
  restoring->setRestoreOriginalFrame(true);
  restoring->retain();  // frames drain the autorelease pool

  sprite_->runAction(Animate::create(restoring));
  for (int i = 0; i < 20 && sprite_->getNumberOfRunningActions() > 0; ++i) engine_.drawFrame();
  EXPECT_EQ(sprite_->getNumberOfRunningActions(), 0);
  EXPECT_EQ(showing(), 9);  // the original frame's rectangle

  // Removed before it ends, it is not stopped: the last frame shown stays.
  sprite_->runAction(Animate::create(restoring));
  for (int i = 0; i < 8; ++i) engine_.drawFrame();
  sprite_->stopAllActions();
  EXPECT_EQ(showing(), 1);
  restoring->release();
}

TEST_F(AnimateTest, ReversePlaysCopiesOfTheFramesBackwards) {
  Animation* forwards = animation({1, 2, 3}, 2);
  Animate* reversed = Animate::create(forwards)->reverse();
  ASSERT_NE(reversed, nullptr);
  Animation* backwards = reversed->getAnimation();
  EXPECT_FLOAT_EQ(backwards->getDelayPerUnit(), 0.1f);
  EXPECT_EQ(backwards->getLoops(), 2u);
  ASSERT_EQ(backwards->getFrames().size(), 3);
  for (int i = 0; i < 3; ++i) {
    AnimationFrame* source = forwards->getFrames().at(2 - i);
    AnimationFrame* copy = backwards->getFrames().at(i);
    EXPECT_NE(copy, source);
    EXPECT_NE(copy->getSpriteFrame(), source->getSpriteFrame());
    EXPECT_FLOAT_EQ(copy->getSpriteFrame()->getRect().origin.x, static_cast<float>(2 - i));
    EXPECT_FLOAT_EQ(copy->getDelayUnits(), source->getDelayUnits());
  }
}

TEST_F(AnimateTest, FramesAddedAfterTheStartAreNeverShown) {
  Animation* growing = animation({1, 1}, 1);
  Animate* animate = Animate::create(growing);
  growing->addSpriteFrame(frameAt(5));
  play(animate, {0, 0.5f, 1});
  EXPECT_EQ(showing(), 1);
  EXPECT_EQ(shown_, (std::vector<int>{0, 1}));
}

TEST_F(AnimateTest, ANodeThatIsNotASpriteIsLeftAlone) {
  gx::Node* plain = gx::Node::create();
  Animate* animate = Animate::create(animation({1, 1}, 1));
  animate->startWithTarget(plain);
  animate->update(1);
  animate->stop();
  EXPECT_TRUE(shown_.empty());
}
