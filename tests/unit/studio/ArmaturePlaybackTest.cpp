// Armatures at run time, on records built here: the playback clock and its movement events
// under a fixed 1/60 s tick, the bone tween's values (holds, hidden key frames, delays,
// colours), nested armature displays, key frames out of order and listeners that re-enter the
// player. Each armature is stepped by hand with update(dt), as the scheduler would.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "base/AutoreleasePool.h"
#include "base/RefPtr.h"
#include "editor-support/studio/armature/Armature.h"
#include "editor-support/studio/armature/ArmatureAnimation.h"
#include "editor-support/studio/armature/ArmatureDataManager.h"
#include "editor-support/studio/armature/BatchNode.h"
#include "editor-support/studio/armature/Bone.h"
#include "editor-support/studio/armature/ColliderDetector.h"
#include "editor-support/studio/armature/DataReaderHelper.h"
#include "editor-support/studio/armature/DisplayManager.h"
#include "editor-support/studio/armature/Skin.h"
#include "editor-support/studio/armature/Tween.h"
#include "support/LogCapture.h"
#include "support/SceneHarness.h"
#include "support/TestData.h"

namespace {

using studio::Armature;
using studio::ArmatureDataManager;
using studio::Bone;
using studio::FrameData;
using studio::MovementEventType;

constexpr float kTick = 1.0f / 60.0f;

struct Key {
  int frameIndex = 0;
  float x = 0;
  int displayIndex = 0;
  std::string event = {};
  int easing = 0;
  bool isTween = true;
};

struct Track {
  std::string bone = {};
  std::vector<Key> keys = {};
  float delay = 0;
};

struct Movement {
  std::string name;
  int duration;
  int durationTo;
  bool loop;
  std::vector<Track> tracks;
};

struct BoneSpec {
  std::string name = {};
  std::string parent = {};
  std::vector<std::string> armatureDisplays = {};  // nested armature names, after one empty sprite display
};

// Registers an armature (skeleton and movements) under `name` with the data manager.
void registerArmature(const std::string& name, const std::vector<BoneSpec>& bones,
                      const std::vector<Movement>& movements, float version = 1.0f) {
  auto* armature = studio::ArmatureData::create();
  armature->name = name;
  armature->dataVersion = version;
  for (const BoneSpec& spec : bones) {
    auto* bone = studio::BoneData::create();
    bone->name = spec.name;
    bone->parentName = spec.parent;
    bone->addDisplayData(studio::SpriteDisplayData::create());
    for (const std::string& nested : spec.armatureDisplays) {
      auto* display = studio::ArmatureDisplayData::create();
      display->displayName = nested;
      bone->addDisplayData(display);
    }
    armature->addBoneData(bone);
  }
  auto* animation = studio::AnimationData::create();
  animation->name = name;
  for (const Movement& spec : movements) {
    auto* movement = studio::MovementData::create();
    movement->name = spec.name;
    movement->duration = spec.duration;
    movement->durationTo = spec.durationTo;
    movement->loop = spec.loop;
    for (const Track& trackSpec : spec.tracks) {
      auto* track = studio::MovementBoneData::create();
      track->name = trackSpec.bone;
      track->delay = trackSpec.delay;
      for (const Key& key : trackSpec.keys) {
        auto* frame = FrameData::create();
        frame->frameIndex = key.frameIndex;
        frame->x = key.x;
        frame->displayIndex = key.displayIndex;
        frame->eventName = key.event;
        frame->tweenEasing = static_cast<gx::tweenfunc::TweenType>(key.easing);
        frame->isTween = key.isTween;
        track->addFrameData(frame);
      }
      movement->addMovementBoneData(track);
    }
    animation->addMovement(movement);
  }
  ArmatureDataManager::getInstance()->addArmatureData(name, armature);
  ArmatureDataManager::getInstance()->addAnimationData(name, animation);
}

Track ramp(const std::string& bone, int duration) {
  return {bone, {{0, 0}, {duration, static_cast<float>(duration)}}};
}

struct Event {
  int tick;
  std::string what;  // "start walk", "frame step", ...
};

class ArmaturePlaybackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine_.ok()) << "no headless GL surface";
    ArmatureDataManager::destroyInstance();
  }
  void TearDown() override {
    ArmatureDataManager::destroyInstance();
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
  }

  // An armature of `name`, held for the test, with both listeners recording into events_.
  Armature* make(const std::string& name) {
    Armature* armature = Armature::create(name);
    held_.emplace_back(armature);
    static const char* const kKinds[] = {"start", "complete", "loop"};
    armature->getAnimation()->setMovementEventCallFunc(
        [this](Armature*, MovementEventType type, const std::string& id) {
          events_.push_back({tick_, std::string(kKinds[type]) + " " + id});
        });
    armature->getAnimation()->setFrameEventCallFunc([this](Bone* bone, const std::string& name, int, int) {
      events_.push_back({tick_, "frame " + name});
      framesSawDirtyBone_ = framesSawDirtyBone_ && bone->isTransformDirty();
    });
    return armature;
  }
  void run(Armature* armature, int ticks, float dt = kTick) {
    for (int i = 0; i < ticks; ++i) {
      ++tick_;
      armature->update(dt);
    }
  }
  // A fresh armature of three bones, each the parent bone of the next.
  struct Chain {
    Armature* armature;
    Bone* top;
    Bone* middle;
    Bone* low;
  };
  Chain boneChain() {
    Chain chain{make(""), Bone::create("top"), Bone::create("middle"), Bone::create("low")};
    chain.armature->addBone(chain.top, "");
    chain.armature->addBone(chain.middle, "top");
    chain.armature->addBone(chain.low, "middle");
    return chain;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const Event& e : events_) out.push_back(e.what);
    return out;
  }
  int tickOf(const std::string& what) const {
    for (const Event& e : events_) {
      if (e.what == what) return e.tick;
    }
    return -1;
  }

  gxtest::SceneHarness engine_{64, 64, gxtest::SceneHarness::View::Flat2D};
  std::vector<gx::RefPtr<Armature>> held_;
  std::vector<Event> events_;
  int tick_ = 0;
  bool framesSawDirtyBone_ = true;
};

// ---------------------------------------------------------------------------------------------
// The clock
// ---------------------------------------------------------------------------------------------

TEST_F(ArmaturePlaybackTest, TransitionThenPassRaiseStartAndCompleteOnTheirTicks) {
  struct Case {
    int durationTo;
    int startTick;
  };
  // Play's own update is the first tick: with no transition the movement starts inside play.
  for (const Case& c : {Case{10, 10}, Case{0, 0}}) {
    SCOPED_TRACE(c.durationTo);
    events_.clear();
    tick_ = 0;
    registerArmature("Clock", {{"b", ""}}, {{"once", 30, c.durationTo, false, {ramp("b", 30)}}});
    Armature* armature = make("Clock");
    armature->getAnimation()->play("once");
    run(armature, 60);
    EXPECT_EQ(tickOf("start once"), c.startTick);
    const int complete = tickOf("complete once");
    EXPECT_NEAR(complete - c.startTick, 30, 1);
    EXPECT_EQ(names(), (std::vector<std::string>{"start once", "complete once"}));
    EXPECT_EQ(armature->getAnimation()->getCurrentMovementID(), "");
  }
}

TEST_F(ArmaturePlaybackTest, StallOfMoreThanASecondChangesNothing) {
  registerArmature("Stall", {{"b", ""}}, {{"loop", 20, 0, true, {ramp("b", 20)}}});
  Armature* armature = make("Stall");
  armature->getAnimation()->play("loop");
  run(armature, 5);
  const float x = armature->getBone("b")->getTweenData()->x;
  const size_t eventCount = events_.size();
  run(armature, 3, 1.5f);
  EXPECT_EQ(armature->getBone("b")->getTweenData()->x, x);
  EXPECT_EQ(events_.size(), eventCount);
}

TEST_F(ArmaturePlaybackTest, MovementListsPlayEachEntryOnceAndLoopBackWhenAsked) {
  registerArmature("List", {{"b", ""}},
                   {{"A", 5, 0, true, {ramp("b", 5)}}, {"B", 5, 0, true, {ramp("b", 5)}}});
  Armature* once = make("List");
  once->getAnimation()->playWithNames({"A", "B"}, -1, false);
  run(once, 40);
  EXPECT_EQ(names(), (std::vector<std::string>{"start A", "complete A", "start B", "complete B"}));

  events_.clear();
  Armature* looping = make("List");
  looping->getAnimation()->playWithNames({"A", "B"}, -1, true);
  run(looping, 40);
  const std::vector<std::string> seen = names();
  ASSERT_GE(seen.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + 6),
            (std::vector<std::string>{"start A", "complete A", "start B", "complete B", "start A", "complete A"}));
}

TEST_F(ArmaturePlaybackTest, ZeroLengthMovementRaisesNothingAndKeepsItsName) {
  registerArmature("Zero", {{"b", ""}}, {{"pose", 0, 5, false, {{"b", {{0, 7, 0, "never"}}}}}});
  Armature* armature = make("Zero");
  armature->getAnimation()->play("pose");
  run(armature, 30);
  EXPECT_TRUE(events_.empty());
  EXPECT_EQ(armature->getAnimation()->getCurrentMovementID(), "pose");
}

TEST_F(ArmaturePlaybackTest, FrameEventsComeBeforeMovementEventsAndBeforeTheBonesMove) {
  registerArmature("Order", {{"b", ""}}, {{"m", 4, 0, false, {{"b", {{0, 0, 0, "first"}, {4, 4, 0, "last"}}}}}});
  Armature* armature = make("Order");
  armature->getAnimation()->play("m");
  run(armature, 1);
  // The first tick ends the transition and reaches key frame 0 in the same update.
  EXPECT_EQ(names(), (std::vector<std::string>{"frame first", "start m"}));
  EXPECT_TRUE(framesSawDirtyBone_) << "a frame listener ran after the bone composed its transform";
}

TEST_F(ArmaturePlaybackTest, EveryEventKeyFrameFiresOncePerPassEvenWhenATickPassesSeveral) {
  Track track{"b", {{0, 0, 0, "e0"}, {1, 1, 0, "e1"}, {2, 2, 0, "e2"}, {3, 3, 0, "e3"}, {8, 8}}};
  registerArmature("Burst", {{"b", ""}}, {{"m", 9, 0, true, {track}}});
  Armature* armature = make("Burst");
  armature->getAnimation()->setSpeedScale(3);  // three frames a tick
  armature->getAnimation()->play("m");
  run(armature, 12);  // four passes of nine frames
  int perEvent[4] = {0, 0, 0, 0};
  for (const Event& e : events_) {
    if (e.what.rfind("frame e", 0) == 0) ++perEvent[e.what.back() - '0'];
  }
  for (int count : perEvent) EXPECT_EQ(count, 4);
}

TEST_F(ArmaturePlaybackTest, GotoAndPlayRaisesNoFrameEventButLaterKeyFramesDo) {
  Track track{"b", {{0, 0, 0, "e0"}, {3, 3, 0, "e3"}, {6, 6, 0, "e6"}, {9, 9}}};
  registerArmature("Jump", {{"b", ""}}, {{"m", 10, 0, false, {track}}});
  Armature* armature = make("Jump");
  armature->getAnimation()->play("m");
  run(armature, 1);
  events_.clear();
  armature->getAnimation()->gotoAndPlay(4);
  EXPECT_TRUE(events_.empty());
  run(armature, 3);
  EXPECT_EQ(names(), (std::vector<std::string>{"frame e6"}));
}

TEST_F(ArmaturePlaybackTest, GotoFrameZeroOfAOneFrameMovementKeepsPlaying) {
  registerArmature("One", {{"b", ""}}, {{"m", 1, 0, true, {{"b", {{0, 5}}}}}});
  Armature* armature = make("One");
  armature->getAnimation()->play("m");
  armature->getAnimation()->gotoAndPlay(0);
  EXPECT_TRUE(std::isfinite(armature->getAnimation()->getCurrentPercent()));
  run(armature, 5);
  EXPECT_TRUE(std::isfinite(armature->getBone("b")->getTweenData()->x));
}

// ---------------------------------------------------------------------------------------------
// Tween values
// ---------------------------------------------------------------------------------------------

TEST_F(ArmaturePlaybackTest, SegmentsThatHoldKeepThePoseOfTheirFirstKeyFrame) {
  struct Case {
    const char* name;
    Key first;
  };
  const Case cases[] = {
      {"easing 10000", {0, 2, 0, "", 10000}},
      {"tween flag off", {0, 2, 0, "", 0, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    registerArmature("Hold", {{"b", ""}}, {{"m", 10, 0, true, {{"b", {c.first, {10, 50}}}}}});
    Armature* armature = make("Hold");
    armature->getAnimation()->play("m");
    run(armature, 6);
    EXPECT_FLOAT_EQ(armature->getBone("b")->getTweenData()->x, 2.0f);
  }
  // Against a linear segment, which moves.
  registerArmature("Hold", {{"b", ""}}, {{"m", 10, 0, true, {{"b", {{0, 2}, {10, 52}}}}}});
  Armature* linear = make("Hold");
  linear->getAnimation()->play("m");
  run(linear, 6);
  // Six frames into ten: the time is (10 − 1) × 0.6 = 5.4 frames into the segment.
  EXPECT_NEAR(linear->getBone("b")->getTweenData()->x, 2.0f + 50.0f * 0.54f, 0.01f);
}

TEST_F(ArmaturePlaybackTest, KeyFrameWithIndexMinusOneHidesTheDisplay) {
  registerArmature("Hide", {{"b", ""}}, {{"m", 10, 0, false, {{"b", {{0, 0, 0}, {4, 0, -1}, {10, 0, 0}}}}}});
  Armature* armature = make("Hide");
  Bone* bone = armature->getBone("b");
  bone->addDisplay(studio::Skin::create(), 0);
  armature->getAnimation()->play("m");
  run(armature, 2);
  EXPECT_EQ(bone->getDisplayManager()->getCurrentDisplayIndex(), 0);
  EXPECT_NE(bone->getDisplayRenderNode(), nullptr);
  run(armature, 4);
  EXPECT_EQ(bone->getDisplayManager()->getCurrentDisplayIndex(), -1);
  EXPECT_EQ(bone->getDisplayRenderNode(), nullptr);
}

TEST_F(ArmaturePlaybackTest, DelayedLoopingTrackStartsEachPassAtOneMinusDelay) {
  Track track{"b", {{0, 0}, {5, 50}, {10, 100}}, 0.25f};
  registerArmature("Delay", {{"b", ""}}, {{"m", 11, 0, true, {track}}});
  Armature* armature = make("Delay");
  armature->getAnimation()->play("m");
  // The track runs shifted by 1 − 0.25 of a pass: (11 − 1) × 0.75 = 7.5 frames, x 75.
  for (int pass = 1; pass <= 2; ++pass) {
    run(armature, 11);
    EXPECT_NEAR(armature->getBone("b")->getTweenData()->x, 75.0f, 0.01f) << "pass " << pass;
  }
}

TEST_F(ArmaturePlaybackTest, KeyFrameColourMixesWithTheArmatureColour) {
  struct Case {
    gx::Color3B armatureColour;
    gx::Color3B shown;
  };
  const Case cases[] = {{gx::Color3B::WHITE, gx::Color3B(128, 0, 255)},
                        {gx::Color3B(128, 128, 128), gx::Color3B(64, 0, 128)}};
  for (const Case& c : cases) {
    registerArmature("Tint", {{"b", ""}}, {{"m", 4, 0, false, {{"b", {{0}, {4}}}}}});
    auto* animation = ArmatureDataManager::getInstance()->getAnimationData("Tint");
    for (FrameData* key : animation->getMovement("m")->getMovementBoneData("b")->frameDatas) {
      key->setColor(gx::Color4B(128, 0, 255, 128));
      key->hasColor = true;
    }
    Armature* armature = make("Tint");
    armature->setColor(c.armatureColour);
    Bone* bone = armature->getBone("b");
    bone->addDisplay(studio::Skin::create(), 0);
    armature->getAnimation()->play("m");
    run(armature, 2);
    gx::Node* display = bone->getDisplayRenderNode();
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->getColor(), c.shown);
    EXPECT_EQ(display->getOpacity(), 128);
  }
}

// ---------------------------------------------------------------------------------------------
// Outside data and re-entrance
// ---------------------------------------------------------------------------------------------

TEST_F(ArmaturePlaybackTest, SelfNestingAndCyclicArmaturesBuildToABoundedDepth) {
  registerArmature("Self", {{"b", "", {"Self"}}}, {});
  registerArmature("Ping", {{"b", "", {"Pong"}}}, {});
  registerArmature("Pong", {{"b", "", {"Ping"}}}, {});
  for (const char* name : {"Self", "Ping"}) {
    SCOPED_TRACE(name);
    Armature* armature = make(name);
    int depth = 0;
    for (Armature* level = armature; level != nullptr; ++depth) {
      studio::DecorativeDisplay* nested = level->getBone("b")->getDisplayManager()->getDecorativeDisplayByIndex(1);
      level = nested != nullptr ? dynamic_cast<Armature*>(nested->getDisplay()) : nullptr;
    }
    EXPECT_LE(depth, Armature::kMaxNestingDepth);
    EXPECT_LE(depth, 2) << "a cycle is cut where a name repeats";
  }
  // An armature refuses itself and its outer armature as displays.
  registerArmature("Inner", {{"b", ""}}, {});
  Armature* outer = make("Self");
  Bone* bone = outer->getBone("b");
  const ssize_t before = bone->getDisplayManager()->getDecorativeDisplayList().size();
  bone->addDisplay(outer, 5);
  EXPECT_EQ(bone->getDisplayManager()->getDecorativeDisplayList().size(), before);
  outer->update(kTick);
}

// A bone that names its own armature as its child armature: a loop that no setter lets a
// script or a file make, to show that a speed passed down a loop still ends.
class SelfShowingBone : public Bone {
 public:
  static SelfShowingBone* create(const std::string& name) {
    return gx::create<SelfShowingBone>([](SelfShowingBone* bone, const std::string& boneName) { return bone->init(boneName); },
                                       name);
  }
  Armature* getChildArmature() const override { return getArmature(); }
};

// Each armature shown in a bone takes its player's speed times its own movement's scale: with a
// scale other than 1 a loop never hands a player back the speed it has, and the walk must end
// by itself.
TEST_F(ArmaturePlaybackTest, ASpeedPassedDownALoopOfShownArmaturesEnds) {
  registerArmature("Loop", {}, {{"run", 4, 0, false, {ramp("b", 4)}}});
  ArmatureDataManager::getInstance()->getAnimationData("Loop")->getMovement("run")->scale = 0.9999999f;
  Armature* armature = make("Loop");
  armature->addBone(SelfShowingBone::create("b"), "");
  armature->getAnimation()->play("run");
  armature->getAnimation()->setSpeedScale(2.0f);
  EXPECT_EQ(armature->getAnimation()->getSpeedScale(), 2.0f);
  run(armature, 20);
  EXPECT_NE(tickOf("complete run"), -1);
}

// What an armature build made, nested armatures at any depth included.
struct Built {
  int nestedArmatures = 0;
  int bones = 0;
};

Built built(const Armature* armature) {
  Built total;
  for (const auto& entry : armature->getBoneDic()) {
    ++total.bones;
    for (studio::DecorativeDisplay* display : entry.second->getDisplayManager()->getDecorativeDisplayList()) {
      if (auto* nested = dynamic_cast<Armature*>(display->getDisplay())) {
        const Built inner = built(nested);
        total.nestedArmatures += 1 + inner.nestedArmatures;
        total.bones += inner.bones;
      }
    }
  }
  return total;
}

// `count` bones, each showing the armature `shown` (none when empty).
std::vector<BoneSpec> bonesShowing(const std::string& prefix, int count, const std::string& shown) {
  std::vector<BoneSpec> bones;
  for (int i = 0; i < count; ++i) {
    bones.push_back({prefix + std::to_string(i), "", shown.empty() ? std::vector<std::string>() : std::vector<std::string>{shown}});
  }
  return bones;
}

// Nesting multiplies what a file defines. Bones that show the next level's armature would nest
// 3 + 9 + ... + 3^7 = 3279 armatures from eight levels of three bones; 120 bones that show one
// armature of twenty bones would build 2,400 bones more. A build nests at most
// kMaxNestedArmatures armatures holding kMaxNestedBones bones in all, so it makes a bounded
// number of bones whatever the file, while a character whose hands hold a sword with a gem, or
// forty bones that each show a small armature, are built whole.
TEST_F(ArmaturePlaybackTest, ArmaturesNestedByManyBonesStopAtTheNestingLimits) {
  for (int level = 0; level < Armature::kMaxNestingDepth; ++level) {
    const bool last = level + 1 == Armature::kMaxNestingDepth;
    const std::string shown = last ? std::string() : "Level" + std::to_string(level + 1);
    registerArmature("Level" + std::to_string(level), bonesShowing("b", 3, shown), {});
  }
  registerArmature("Big", bonesShowing("big", 20, ""), {});
  registerArmature("Crowd", bonesShowing("c", 120, "Big"), {});
  registerArmature("Band", bonesShowing("d", 40, "Big"), {});
  std::vector<BoneSpec> manyKinds;
  for (int i = 0; i < Armature::kMaxNestedArmatures + 20; ++i) {
    const std::string kind = "Kind" + std::to_string(i);
    registerArmature(kind, {{"k", ""}}, {});
    manyKinds.push_back({"m" + std::to_string(i), "", {kind}});
  }
  registerArmature("ManyKinds", manyKinds, {});
  registerArmature("Gem", {{"g", ""}}, {});
  registerArmature("Sword", {{"blade", "", {"Gem"}}}, {});
  registerArmature("Hero", {{"left", "", {"Sword"}}, {"right", "", {"Sword"}}}, {});

  constexpr int kBigCopies = Armature::kMaxNestedBones / 20;
  const struct {
    const char* name;
    int nestedArmatures;
    int bones;
  } cases[] = {
      // Depth first, until the count of armatures runs out.
      {"Level0", Armature::kMaxNestedArmatures, 3 * (1 + Armature::kMaxNestedArmatures)},
      // Until the budget of bones runs out.
      {"Crowd", kBigCopies, 120 + 20 * kBigCopies},
      {"Band", 40, 40 + 20 * 40},
      {"ManyKinds", Armature::kMaxNestedArmatures, Armature::kMaxNestedArmatures + 20 + Armature::kMaxNestedArmatures},
      {"Hero", 4, 2 + 2 * (1 + 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Armature* armature = make(c.name);
    const Built made = built(armature);
    EXPECT_EQ(made.nestedArmatures, c.nestedArmatures);
    EXPECT_EQ(made.bones, c.bones);
    run(armature, 2);
    // Each armature built on its own starts counts of its own.
    EXPECT_EQ(built(make(c.name)).nestedArmatures, c.nestedArmatures);
  }
}

// Key frames whose channels lie beyond 0..255 (and beyond int) in each of the three forms play
// without overflow: the display's colour is mixed from channels held to their range.
TEST_F(ArmaturePlaybackTest, FileColoursBeyondTheChannelRangePlayWithoutOverflow) {
  for (const char* file : {"colour_beyond.xml", "colour_beyond.json", "colour_beyond.csb"}) {
    SCOPED_TRACE(file);
    ArmatureDataManager::destroyInstance();
    studio::DataReaderHelper::getInstance()->addDataFromFile(gxtest::dataPath(std::string("studio/armature/malformed/") + file));
    Armature* armature = make("Colour");
    Bone* bone = armature->getBone("b");
    ASSERT_NE(bone, nullptr);
    bone->addDisplay(studio::Skin::create(), 0);
    armature->getAnimation()->play("m");
    run(armature, 1);
    ASSERT_NE(bone->getDisplayRenderNode(), nullptr);
    run(armature, 60);
  }
}

TEST_F(ArmaturePlaybackTest, KeyFramesOutOfOrderPlayWithoutHanging) {
  Track track{"b", {{8, 8, 0, "late"}, {0, 0, 0, "early"}, {4, 4}, {2, 2, 0, "mid"}}};
  registerArmature("Unsorted", {{"b", ""}}, {{"m", 10, 0, true, {track}}});
  Armature* armature = make("Unsorted");
  armature->getAnimation()->play("m");
  run(armature, 200);
  EXPECT_TRUE(std::isfinite(armature->getBone("b")->getTweenData()->x));
}

TEST_F(ArmaturePlaybackTest, ShortEasingParameterListIsPaddedNotOverread) {
  registerArmature("Ease", {{"b", ""}}, {{"m", 10, 0, true, {{"b", {{0, 0, 0, "", -1}, {10, 10}}}}}});
  FrameData* first =
      ArmatureDataManager::getInstance()->getAnimationData("Ease")->getMovement("m")->getMovementBoneData("b")->getFrameData(0);
  first->easingParamCount = 2;
  first->easingParams.reset(new float[2]{0.0f, 1.0f});
  Armature* armature = make("Ease");
  armature->getAnimation()->play("m");
  run(armature, 20);  // the curve reads eight parameters; AddressSanitizer watches the two given
  EXPECT_TRUE(std::isfinite(armature->getBone("b")->getTweenData()->x));
}

TEST_F(ArmaturePlaybackTest, ArmatureOutlivesItsDataInTheManager) {
  registerArmature("Kept", {{"b", ""}}, {{"m", 10, 0, true, {ramp("b", 10)}}});
  Armature* armature = make("Kept");
  armature->getAnimation()->play("m");
  ArmatureDataManager::getInstance()->removeArmatureData("Kept");
  ArmatureDataManager::getInstance()->removeAnimationData("Kept");
  Armature* unnamed = make("");
  make("");  // registers "new_armature" again
  run(armature, 20);
  EXPECT_EQ(armature->getArmatureData()->name, "Kept");
  EXPECT_EQ(unnamed->getArmatureData()->name, "new_armature");
  EXPECT_TRUE(unnamed->getBoneDic().empty());
}

TEST_F(ArmaturePlaybackTest, ListenerThatRebuildsTheArmatureDoesNotFreeTheRunningPlayer) {
  registerArmature("Again", {{"b", ""}}, {{"m", 3, 0, false, {ramp("b", 3)}}});
  Armature* armature = make("Again");
  int calls = 0;
  armature->getAnimation()->setMovementEventCallFunc([&](Armature* target, MovementEventType, const std::string&) {
    if (++calls > 20) return;
    target->init("Again");  // deletes the player whose update is running
    target->getAnimation()->setMovementEventCallFunc(
        [&](Armature* again, MovementEventType, const std::string&) { again->getAnimation()->play("m"); });
    target->getAnimation()->play("m");
  });
  armature->getAnimation()->play("m");
  run(armature, 30);
  EXPECT_GE(calls, 1);
  EXPECT_EQ(armature->getBone("b")->getArmature(), armature);
}

TEST_F(ArmaturePlaybackTest, DisplayIndexPastTheListKeepsTheShownDisplay) {
  registerArmature("Index", {{"b", ""}}, {});
  Armature* armature = make("Index");
  Bone* bone = armature->getBone("b");
  bone->addDisplay(studio::Skin::create(), 0);
  bone->changeDisplayWithIndex(0, false);
  gx::Node* shown = bone->getDisplayRenderNode();
  ASSERT_NE(shown, nullptr);
  bone->changeDisplayWithIndex(7, false);
  EXPECT_EQ(bone->getDisplayRenderNode(), shown);
  EXPECT_EQ(bone->getDisplayManager()->getCurrentDisplayIndex(), 0);
}

// ---------------------------------------------------------------------------------------------
// Bone colliders
// ---------------------------------------------------------------------------------------------

// The hero file's body texture carries the contour (1, 1), (2, 2), (3, 3); its "attack" moves
// the root and the body along. A display finds its texture by its name without extension,
// which the file's texture names keep: the file's record is filed under that name too.
TEST_F(ArmaturePlaybackTest, ColliderBodiesFollowTheirBoneOnlyWhileTheirDisplayIsCurrent) {
  ArmatureDataManager* manager = ArmatureDataManager::getInstance();
  manager->addArmatureFileInfo(gxtest::dataPath("studio/armature/hero.json"));
  ASSERT_NE(manager->getTextureData("hero/body.png"), nullptr);
  manager->addTextureData("hero/body", manager->getTextureData("hero/body.png"));
  Armature* hero = make("Hero");
  hero->setPosition(100, 50);
  hero->setScale(2);
  Bone* body = hero->getBone("body");
  ASSERT_NE(body, nullptr);
  hero->getAnimation()->play("attack");
  run(hero, 1);
  studio::ColliderDetector* detector = body->getColliderDetector();
  ASSERT_NE(detector, nullptr) << "the display's texture has a contour";
  ASSERT_EQ(detector->getColliderBodyList().size(), 1);
  studio::ColliderBody* collider = detector->getColliderBodyList().at(0);
  const std::vector<gx::Vec2> start = collider->getCalculatedVertexList();
  ASSERT_EQ(start.size(), 3);
  // Each vertex through one affine transform: the contour's evenly spaced points stay so.
  EXPECT_NEAR(start[2].x - start[0].x, 2 * (start[1].x - start[0].x), 1e-3);
  EXPECT_NEAR(start[2].y - start[0].y, 2 * (start[1].y - start[0].y), 1e-3);
  EXPECT_GT(std::abs(start[1].x - start[0].x) + std::abs(start[1].y - start[0].y), 1) << "not all at one point";

  run(hero, 30);
  const std::vector<gx::Vec2> attacked = collider->getCalculatedVertexList();
  EXPECT_GT(attacked[0].x - start[0].x, 50) << "the attack carries the root, and the body with it";

  // The bone's own offset moves the vertices by twice as much in the armature's parent.
  body->setPosition(5, 7);
  body->setTransformDirty(true);
  run(hero, 1);
  const std::vector<gx::Vec2> moved = collider->getCalculatedVertexList();
  for (size_t i = 0; i < moved.size(); ++i) {
    EXPECT_NEAR(moved[i].x - attacked[i].x, 10, 1e-3) << "vertex " << i << " follows the bone";
    EXPECT_NEAR(moved[i].y - attacked[i].y, 14, 1e-3) << "vertex " << i;
  }

  // Another display is current: the detector is inactive and keeps its vertices.
  body->changeDisplayWithIndex(1, true);
  EXPECT_NE(body->getColliderDetector(), detector);
  body->setPosition(20, 7);
  body->setTransformDirty(true);
  run(hero, 1);
  EXPECT_EQ(collider->getCalculatedVertexList(), moved) << "an inactive detector ignores the bone";
  detector->updateTransform(gx::Mat4::IDENTITY);
  EXPECT_EQ(collider->getCalculatedVertexList(), moved) << "and any transform it is handed";

  // Current again, it follows the bone's next move.
  body->changeDisplayWithIndex(0, true);
  EXPECT_EQ(body->getColliderDetector(), detector);
  body->setPosition(25, 7);
  body->setTransformDirty(true);
  run(hero, 1);
  const std::vector<gx::Vec2> back = collider->getCalculatedVertexList();
  EXPECT_NEAR(back[0].x - moved[0].x, 40, 1e-3);
  EXPECT_NEAR(back[0].y - moved[0].y, 0, 1e-3);
}

}  // namespace

// A track as long as the readers allow (INT_MAX frames) is a float of 2^31 once stored: its
// length in frames saturates at INT_MAX, and the bone's tween plays it.
TEST_F(ArmaturePlaybackTest, ATrackOfIntMaxFramesKeepsItsLengthWithinInt) {
  registerArmature("Long", {{"b", ""}}, {{"m", 10, 0, true, {ramp("b", 10)}}});
  Armature* armature = make("Long");
  auto* track = studio::MovementBoneData::create();
  track->name = "b";
  for (int index : {0, 10}) {
    auto* frame = FrameData::create();
    frame->frameIndex = index;
    track->addFrameData(frame);
  }
  track->duration = 2147483647.0f;
  studio::Tween* tween = armature->getBone("b")->getTween();
  tween->play(track, 0, 0, 1, 0);
  EXPECT_EQ(tween->getRawDuration(), INT_MAX);
  tween->update(kTick);
  EXPECT_TRUE(std::isfinite(armature->getBone("b")->getTweenData()->x));
}

// ---------------------------------------------------------------------------------------------
// Bones moved by hand
// ---------------------------------------------------------------------------------------------

// A new parent bone that refuses the bone (one of its own child bones) leaves it where it was:
// still a top bone, updated with the armature, rather than detached from both lists.
TEST_F(ArmaturePlaybackTest, ABoneMovedUnderItsOwnChildBoneStaysWhereItWas) {
  auto [armature, top, middle, low] = boneChain();
  for (const char* under : {"middle", "low"}) {
    gxtest::LogCapture logged;
    armature->changeBoneParent(top, under);
    EXPECT_TRUE(logged.contains("Armature::changeBoneParent: the bone is this node, one of its ancestors or "
                                "draws one"))
        << under;
    EXPECT_EQ(top->getParentBone(), nullptr) << under;
    EXPECT_EQ(middle->getParentBone(), top) << under;
    EXPECT_EQ(low->getParentBone(), middle) << under;
  }
  top->setPosition(5, 0);
  top->setTransformDirty(true);
  armature->update(kTick);
  EXPECT_EQ(top->getWorldInfo()->x, 5) << "the top bone is still updated";
  EXPECT_EQ(low->getWorldInfo()->x, 5) << "and its child bones with it";

  armature->changeBoneParent(low, "top");  // the accepted road
  EXPECT_EQ(low->getParentBone(), top);
  EXPECT_EQ(middle->getChildren().size(), 0);
}

// A bone's children vector holds its child bones and any node a script added: removing a bone
// with its descendants takes only bones for bones.
TEST_F(ArmaturePlaybackTest, RemovingABoneWithItsDescendantsPassesOverPlainNodes) {
  auto [armature, top, middle, low] = boneChain();
  gx::Node* plain = gx::Node::create();
  middle->addChild(plain);
  const gx::RefPtr<Bone> keep(middle);
  armature->removeBone(middle, true);
  EXPECT_EQ(middle->getParentBone(), nullptr);
  EXPECT_EQ(low->getParentBone(), nullptr) << "its child bones leave it";
  EXPECT_EQ(plain->getParent(), middle) << "a plain node stays its child";
  EXPECT_EQ(armature->getBone("middle"), nullptr);
  EXPECT_EQ(top->getChildren().size(), 0);
}

// The batch node an armature names is only stored: null when the batch node refused it, and
// once the batch node is freed.
TEST_F(ArmaturePlaybackTest, AnArmatureNamesOnlyABatchNodeThatHoldsItAndLives) {
  Armature* armature = make("");
  gx::Node* elsewhere = gx::Node::create();
  elsewhere->addChild(armature);
  auto* batch = studio::BatchNode::create();
  batch->retain();
  gxtest::LogCapture logged;
  batch->addChild(armature);
  EXPECT_TRUE(logged.contains("the child is null or already has a parent"));
  EXPECT_EQ(armature->getBatchNode(), nullptr) << "a refused armature is not batched";
  armature->removeFromParent();
  batch->addChild(armature);
  EXPECT_EQ(armature->getBatchNode(), batch);
  armature->retain();
  batch->removeAllChildren();  // lets the armature go without telling it
  batch->release();
  gx::PoolManager::getInstance()->getCurrentPool()->clear();
  EXPECT_EQ(armature->getBatchNode(), nullptr) << "the freed batch node is not named";
  armature->release();
}
