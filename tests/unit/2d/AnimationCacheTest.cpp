// Animation lists of both versions into the animation cache, lists of the wrong shape, the
// animation objects themselves, and playback timing: a sprite stepped by the frame loop under
// a fixed-step clock shows each list's frames at the times the list gives.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "2d/Animation.h"
#include "2d/AnimationCache.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "2d/SpriteFrame.h"
#include "2d/SpriteFrameCache.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "base/Scheduler.h"
#include "host/Clock.h"
#include "support/LogCapture.h"
#include "support/SceneHarness.h"
#include "support/TestData.h"

using gx::Animation;
using gx::AnimationCache;
using gx::AnimationFrame;
using gx::SpriteFrameCache;
using gx::Value;
using gx::ValueMap;
using gx::ValueVector;

namespace {

// The test framework makes a new fixture object for each test, so each one gets its own harness.
class AnimationCacheTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running on an engine that did not start.
  void SetUp() override { ASSERT_TRUE(engine_.ok()); }
  AnimationCache* cache() { return AnimationCache::getInstance(); }
  // The sheet goes in first because a list looks its frame names up while it is being added, and
  // names not found then are left out.
  void loadBoth() {
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile(gxtest::dataPath("sprite/sheet.plist"));
    cache()->addAnimationsWithFile(gxtest::dataPath("sprite/anim_v1.plist"));
    cache()->addAnimationsWithFile(gxtest::dataPath("sprite/anim_v2.plist"));
  }
  // Gives the cache's own object, so the tests compare pointers: an animation must hold that very
  // frame, not one that looks the same.
  gx::SpriteFrame* frameNamed(const std::string& name) {
    return SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
  }

  gxtest::SceneHarness engine_{64, 64, gxtest::SceneHarness::View::Flat2D};
};

TEST_F(AnimationCacheTest, Version1GivesOneUnitFramesAndSkipsAnimationsWithoutFrames) {
  loadBoth();
  Animation* walk = cache()->getAnimation("walk");
  ASSERT_NE(walk, nullptr);
  ASSERT_EQ(walk->getFrames().size(), 4);
  EXPECT_FLOAT_EQ(walk->getDelayPerUnit(), 0.1f);
  // Four frames of one unit at 0.1 s a unit.
  EXPECT_FLOAT_EQ(walk->getDuration(), 0.4f);
  EXPECT_EQ(walk->getLoops(), 1u);
  EXPECT_FALSE(walk->getRestoreOriginalFrame());
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(walk->getFrames().at(i)->getSpriteFrame(), frameNamed("hero_" + std::to_string(i) + ".png"));
    EXPECT_FLOAT_EQ(walk->getFrames().at(i)->getDelayUnits(), 1.0f);
  }
  // Unknown names are left out; an animation left with no frame is not added.
  ASSERT_NE(cache()->getAnimation("partial"), nullptr);
  // Only the names that were found count towards the size.
  EXPECT_EQ(cache()->getAnimation("partial")->getFrames().size(), 2);
  EXPECT_EQ(cache()->getAnimation("missing"), nullptr);
}

TEST_F(AnimationCacheTest, Version2LoadsItsSheetAndKeepsUnitsLoopsNotificationsAndRestore) {
  // No sheet loaded by hand: the list names it.
  cache()->addAnimationsWithFile(gxtest::dataPath("sprite/anim_v2.plist"));
  Animation* run = cache()->getAnimation("run");
  ASSERT_NE(run, nullptr);
  ASSERT_EQ(run->getFrames().size(), 3);
  // The units 1, 3 and 2 add up to 6, and at 0.05 s a unit that is 0.3 s. The duration covers one
  // loop, although the list asks for two.
  EXPECT_FLOAT_EQ(run->getTotalDelayUnits(), 6.0f);
  EXPECT_FLOAT_EQ(run->getDuration(), 0.3f);
  EXPECT_EQ(run->getLoops(), 2u);
  EXPECT_TRUE(run->getRestoreOriginalFrame());
  EXPECT_EQ(run->getFrames().at(1)->getSpriteFrame(), frameNamed("hero_5.png"));
  // User info belongs to the single frame: the second carries it and the first has none.
  EXPECT_EQ(run->getFrames().at(1)->getUserInfo().at("step").asString(), "left");
  EXPECT_TRUE(run->getFrames().at(0)->getUserInfo().empty());

  // Frames found through an alias; loops default to 1.
  Animation* blink = cache()->getAnimation("blink");
  ASSERT_NE(blink, nullptr);
  EXPECT_EQ(blink->getFrames().at(0)->getSpriteFrame(), frameNamed("hero_0.png"));
  EXPECT_EQ(blink->getLoops(), 1u);
  EXPECT_FLOAT_EQ(blink->getDuration(), 0.3f);

  // Version 2 keeps an animation none of whose frames was found.
  ASSERT_NE(cache()->getAnimation("ghost"), nullptr);
  EXPECT_TRUE(cache()->getAnimation("ghost")->getFrames().empty());
}

// One broken list, with the name that marks it in a failure and a piece of the message that must
// be logged for it.
struct MalformedList {
  const char* name;
  ValueMap list;
  const char* logged;
};

// Wraps one animation, under the name "a", in an otherwise complete version 2 list, so a case can
// go wrong only inside the animation.
ValueMap version2(const ValueMap& animation) {
  ValueMap properties{{"format", Value(2)}};
  return ValueMap{{"animations", Value(ValueMap{{"a", Value(animation)}})},
                  {"properties", Value(properties)}};
}

ValueMap frameEntry(const char* name, float units) {
  return ValueMap{{"spriteframe", Value(name)}, {"delayUnits", Value(units)}};
}

// Each list breaks one rule, so the expected message tells which check refused it.
std::vector<MalformedList> malformedLists() {
  // A valid frame for the cases about loops and delay, where the frames must not be what gets the
  // list refused.
  const ValueVector goodFrames{Value(frameEntry("hero_0.png", 1))};
  return {
      {"no_animations", ValueMap{}, "key \"animations\" is missing"},
      {"animations_is_text", ValueMap{{"animations", Value("walk")}},
       "key \"animations\" is not a dictionary"},
      {"unknown_format",
       ValueMap{{"animations", Value(ValueMap{})}, {"properties", Value(ValueMap{{"format", Value(3)}})}},
       "unknown animation list format 3"},
      {"properties_without_format",
       ValueMap{{"animations", Value(ValueMap{})}, {"properties", Value(ValueMap{})}},
       "key \"format\" is missing"},
      {"sheets_not_strings",
       ValueMap{{"animations", Value(ValueMap{})},
                {"properties",
                 Value(ValueMap{{"format", Value(2)}, {"spritesheets", Value(ValueVector{Value(1)})}})}},
       "key \"spritesheets\" holds something that is not a string"},
      {"v1_without_delay",
       ValueMap{
           {"animations",
            Value(ValueMap{{"a", Value(ValueMap{{"frames", Value(ValueVector{Value("hero_0.png")})}})}})}},
       "key \"delay\" is missing"},
      {"v1_without_frames",
       ValueMap{{"animations", Value(ValueMap{{"a", Value(ValueMap{{"delay", Value(0.1f)}})}})}},
       "key \"frames\" is missing"},
      {"v2_frame_without_units",
       version2(
           ValueMap{{"delayPerUnit", Value(0.1f)},
                    {"frames", Value(ValueVector{Value(ValueMap{{"spriteframe", Value("hero_0.png")}})})}}),
       "key \"delayUnits\" is missing"},
      {"v2_frame_is_text",
       version2(ValueMap{{"delayPerUnit", Value(0.1f)}, {"frames", Value(ValueVector{Value("hero_0.png")})}}),
       "not a dictionary"},
      {"v2_negative_loops",
       version2(ValueMap{{"delayPerUnit", Value(0.1f)}, {"loops", Value(-2)}, {"frames", Value(goodFrames)}}),
       "key \"loops\" is negative"},
      {"v2_delay_is_text", version2(ValueMap{{"delayPerUnit", Value("fast")}, {"frames", Value(goodFrames)}}),
       "key \"delayPerUnit\" is not a number"},
      {"entry_is_a_number", ValueMap{{"animations", Value(ValueMap{{"a", Value(5)}})}},
       "is not a dictionary"},
  };
}

TEST_F(AnimationCacheTest, MalformedListsAddNothingAndLogWhy) {
  // The sheet is loaded so that the frame names resolve, and a refusal cannot come from missing
  // sprite frames.
  SpriteFrameCache::getInstance()->addSpriteFramesWithFile(gxtest::dataPath("sprite/sheet.plist"));
  for (const MalformedList& c : malformedLists()) {
    SCOPED_TRACE(c.name);
    // Each case captures afresh, so a message logged for an earlier list cannot satisfy a later
    // one.
    gxtest::LogCapture logs;
    // A sound animation beside the broken one shows that the whole list was refused.
    ValueMap list = c.list;
    auto animations = list.find("animations");
    // Two of the cases have no dictionary to put the sound animation in: one lacks the key and one
    // holds text there.
    if (animations != list.end() && animations->second.getType() == Value::Type::MAP) {
      // The sound entry has to be valid for the version its list claims. A list with properties
      // gets the version 2 form, even where its format is missing or unknown.
      const bool v2 = list.count("properties") != 0;
      // The entry is written through the reference into this case's copy, so the list handed to
      // the cache below contains it.
      animations->second.asValueMap()["sound"] =
          v2 ? Value(ValueMap{{"delayPerUnit", Value(0.1f)},
                              {"frames", Value(ValueVector{Value(frameEntry("hero_1.png", 1))})}})
             : Value(ValueMap{{"delay", Value(0.1f)}, {"frames", Value(ValueVector{Value("hero_1.png")})}});
    }
    cache()->addAnimationsWithDictionary(list, "broken.plist");
    EXPECT_EQ(cache()->getAnimation("a"), nullptr);
    EXPECT_EQ(cache()->getAnimation("sound"), nullptr);
    // On a mismatch the last logged line is printed, which shows the reason that was given
    // instead.
    EXPECT_TRUE(logs.contains(c.logged)) << (logs.lines().empty() ? "nothing logged" : logs.lines().back());
  }
}

TEST_F(AnimationCacheTest, ReplacingReleasesAndClonesShareFrames) {
  Animation* first = Animation::create();
  // This reference keeps the animation alive after the cache lets it go, so its count can still be
  // read.
  first->retain();
  cache()->addAnimation(first, "x");
  const unsigned int held = first->getReferenceCount();
  // Adding under a taken name replaces the entry, and exactly one reference, the cache's, must go.
  cache()->addAnimation(Animation::create(), "x");
  EXPECT_EQ(first->getReferenceCount(), held - 1);
  first->release();
  cache()->removeAnimation("x");
  EXPECT_EQ(cache()->getAnimation("x"), nullptr);

  gx::Vector<gx::SpriteFrame*> spriteFrames;
  spriteFrames.pushBack(gx::SpriteFrame::createWithTexture(nullptr, gx::Rect(0, 0, 1, 1)));
  spriteFrames.pushBack(gx::SpriteFrame::createWithTexture(nullptr, gx::Rect(1, 0, 1, 1)));
  Animation* original = Animation::createWithSpriteFrames(spriteFrames, 0.5f, 3);
  original->setRestoreOriginalFrame(true);
  // Two frames of one unit at 0.5 s. The three loops do not count towards the duration.
  EXPECT_FLOAT_EQ(original->getDuration(), 1.0f);
  Animation* copy = original->clone();
  EXPECT_EQ(copy->getLoops(), 3u);
  EXPECT_TRUE(copy->getRestoreOriginalFrame());
  // The copy is a new animation holding the same frame objects, so a change made through it shows
  // in the original too.
  copy->getFrames().at(0)->setDelayUnits(4.0f);
  EXPECT_FLOAT_EQ(original->getFrames().at(0)->getDelayUnits(), 4.0f);

  // A cloned animation frame gets its own sprite frame and user info.
  AnimationFrame* frame = original->getFrames().at(1);
  AnimationFrame* frameCopy = frame->clone();
  // Cloning a single frame goes deeper than cloning the animation: the sprite frame is another
  // object with an equal rectangle.
  EXPECT_NE(frameCopy->getSpriteFrame(), frame->getSpriteFrame());
  EXPECT_TRUE(frameCopy->getSpriteFrame()->getRect().equals(frame->getSpriteFrame()->getRect()));
}

// Plays an animation on a sprite from the scheduler's deltas: the frame whose share of the
// duration covers the elapsed time, the original frame (or the last) after the last loop.
class Player {
 public:
  // The sprite must already show its starting frame, because that is read here as the original.
  // The animation and the sprite are not retained and must outlive the player's steps.
  Player(Animation* animation, gx::Sprite* sprite)
      : _animation(animation), _sprite(sprite), _original(sprite->getSpriteFrame()) {
    // Keeps the original frame alive while the sprite shows others. The destructor gives this
    // reference back.
    _original->retain();
  }
  ~Player() { _original->release(); }

  // The frame is worked out from the total elapsed time at every step, so a long delta can pass
  // over several frames and still land on the right one.
  void step(float dt) {
    _elapsed += dt;
    const float duration = _animation->getDuration();
    const auto& frames = _animation->getFrames();
    // The end is tested before the remainder is taken, so a time exactly at the end counts as
    // finished and does not wrap to the first frame. The elapsed time is not reset, so later steps
    // come here again.
    if (_elapsed >= duration * static_cast<float>(_animation->getLoops())) {
      _sprite->setSpriteFrame(_animation->getRestoreOriginalFrame() ? _original
                                                                    : frames.back()->getSpriteFrame());
      return;
    }
    // The time within the current loop: 0.315 s into a 0.3 s animation is 0.015 s into its second
    // loop.
    const float inLoop = std::fmod(_elapsed, duration);
    float frameEnd = 0.0f;
    for (AnimationFrame* frame : frames) {
      // The running sum is the time at which this frame ends. With units 1, 3 and 2 of 0.05 s the
      // ends are 0.05, 0.2 and 0.3.
      frameEnd += frame->getDelayUnits() * _animation->getDelayPerUnit();
      // A frame covers its start but not its end, so a time exactly on a boundary belongs to the
      // next frame.
      if (inLoop < frameEnd) {
        _sprite->setSpriteFrame(frame->getSpriteFrame());
        return;
      }
    }
  }
  gx::SpriteFrame* original() const { return _original; }

 private:
  Animation* _animation;
  gx::Sprite* _sprite;
  gx::SpriteFrame* _original;  // retained: what the sprite showed before
  float _elapsed = 0.0f;
};

struct TimingCase {
  const char* animation;
  std::vector<const char*> framesPerTick;  // the frame shown after each 45 ms tick ("" = original)
};

// For "run", tick 1 is at 45 ms, still inside the first 50 ms. Tick 7 is at 315 ms, 15 ms into the
// second loop, and shows hero_4 again. Tick 14 is at 630 ms, past the 600 ms of both loops, and
// brings the original back.
TEST_F(AnimationCacheTest, BothVersionsPlayTheirFramesAtTheirTimesUnderAFixedStepClock) {
  loadBoth();
  const std::vector<TimingCase> cases = {
      // 0.1 s a frame, one loop, no restore: ends on the last frame.
      {"walk",
       {"hero_0.png", "hero_0.png", "hero_1.png", "hero_1.png", "hero_2.png", "hero_2.png", "hero_3.png",
        "hero_3.png", "hero_3.png"}},
      // Units 1, 3, 2 of 0.05 s, two loops, then the original frame again.
      {"run",
       {"hero_4.png", "hero_5.png", "hero_5.png", "hero_5.png", "hero_6.png", "hero_6.png", "hero_4.png",
        "hero_5.png", "hero_5.png", "hero_5.png", "hero_5.png", "hero_6.png", "hero_6.png", ""}},
  };
  // Steps of 45 ms never land on a frame boundary within these animations, so rounding in the
  // summed time cannot change the expected frame.
  host::FixedStepClock clock(45'000);
  host::setClock(&clock);
  gx::Director* director = engine_.director();
  gx::Scene* scene = engine_.scene();

  for (const TimingCase& c : cases) {
    SCOPED_TRACE(c.animation);
    // Neither animation is expected to show hero_7, so seeing it again proves that the original
    // frame was restored.
    gx::Sprite* sprite = gx::Sprite::createWithSpriteFrameName("hero_7.png");
    scene->addChild(sprite);
    Player player(cache()->getAnimation(c.animation), sprite);
    // The callback refers to the local player, whose address is also the key for unscheduling it.
    director->getScheduler()->schedulePerFrame([&player](float dt) { player.step(dt); }, &player, 0, false);
    // The time since the last frame is discarded, so playback starts at 0 and tick n falls at n
    // times 45 ms.
    director->setNextDeltaTimeZero(true);
    engine_.drawFrame();  // a zero delta: the player shows the first frame
    for (size_t tick = 0; tick < c.framesPerTick.size(); ++tick) {
      clock.advance();
      engine_.drawFrame();
      const std::string expected = c.framesPerTick[tick];
      gx::SpriteFrame* frame = expected.empty() ? player.original() : frameNamed(expected);
      EXPECT_TRUE(sprite->isFrameDisplayed(frame))
          << "tick " << tick + 1 << " should show " << (expected.empty() ? "the original frame" : expected);
    }
    // This has to happen before the player goes out of scope at the end of the loop body, or the
    // scheduler would call into a destroyed object.
    director->getScheduler()->unscheduleUpdate(&player);
    sprite->removeFromParent();
  }
  // The clock is a local variable, so the host must stop using it before the test returns.
  host::setClock(nullptr);
}

}  // namespace
