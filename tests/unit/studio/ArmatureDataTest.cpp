// The armature records and the pose conversions: the tween difference with its fold and extra
// turns, the containers' add and lookup rules, the copies, and poses to and from matrices.
#include <gtest/gtest.h>

#include <cmath>

#include "base/AutoreleasePool.h"
#include "editor-support/studio/armature/ArmatureData.h"
#include "editor-support/studio/armature/TransformHelp.h"
#include "math/Geometry.h"
#include "math/Mat4.h"

namespace {

constexpr double kPi = 3.141592653589793;

using studio::BaseData;
using studio::FrameData;
using studio::TransformHelp;

// Records made with create() are left to the current autorelease pool. No frame loop runs here to
// drain it, so it is cleared after each test and nothing is carried into the next one.
class ArmatureDataTest : public ::testing::Test {
 protected:
  void TearDown() override { gx::PoolManager::getInstance()->getCurrentPool()->clear(); }
};

TEST_F(ArmatureDataTest, SubtractFoldsEachSkewOnceAndAddsWholeTurnsAfterTheFold) {
  struct Case {
    const char* what;
    float skewDifference;
    bool limit;
    float tweenRotation;
    float expectedSkewX;  // skewY gets the same difference, with the turn subtracted
    float expectedSkewY;
  };
  // A difference beyond half a turn is corrected by one whole turn, once and not repeatedly: 7π
  // becomes 5π and stays there. Extra turns come after that, added to skewX and subtracted from
  // skewY, so 3π/2 with one turn gives 3π/2 for x and -5π/2 for y. Adding them first would let the
  // fold remove them again.
  const Case cases[] = {
      {"3π/2 folds to −π/2", static_cast<float>(1.5 * kPi), true, 0, static_cast<float>(-0.5 * kPi),
       static_cast<float>(-0.5 * kPi)},
      {"7π folds once, to 5π", static_cast<float>(7 * kPi), true, 0, static_cast<float>(5 * kPi),
       static_cast<float>(5 * kPi)},
      {"−3π/2 folds up to π/2", static_cast<float>(-1.5 * kPi), true, 0, static_cast<float>(0.5 * kPi),
       static_cast<float>(0.5 * kPi)},
      {"without limit nothing folds", static_cast<float>(1.5 * kPi), false, 0, static_cast<float>(1.5 * kPi),
       static_cast<float>(1.5 * kPi)},
      {"a turn is added after the fold", static_cast<float>(1.5 * kPi), true, 1,
       static_cast<float>(-0.5 * kPi + 2 * kPi), static_cast<float>(-0.5 * kPi - 2 * kPi)},
  };
  for (const Case& c : cases) {
    BaseData from;
    BaseData to;
    // The start pose keeps its defaults, so these values are the differences themselves; only the
    // scale starts at 1, which makes the expected result 3 - 1 = 2.
    to.skewX = c.skewDifference;
    to.skewY = c.skewDifference;
    to.tweenRotation = c.tweenRotation;
    to.x = 5;
    to.scaleX = 3;
    BaseData result;
    result.zOrder = 9;
    result.subtract(&from, &to, c.limit);
    EXPECT_NEAR(result.skewX, c.expectedSkewX, 1e-5) << c.what;
    EXPECT_NEAR(result.skewY, c.expectedSkewY, 1e-5) << c.what;
    EXPECT_FLOAT_EQ(result.x, 5) << c.what;
    EXPECT_FLOAT_EQ(result.scaleX, 2) << c.what;
    EXPECT_EQ(result.zOrder, 9) << c.what << ": the order is not a difference";
  }
}

TEST_F(ArmatureDataTest, SubtractTakesColourDifferencesWhenAnyOfTheThreeHasColour) {
  BaseData from;
  BaseData to;
  to.r = 200;
  from.r = 250;
  BaseData plain;
  // None of the three records has its colour flag set, so red stays 0 although the two poses
  // differ by 50.
  plain.subtract(&from, &to, false);
  EXPECT_FALSE(plain.hasColor);
  EXPECT_EQ(plain.a, 0);
  EXPECT_EQ(plain.r, 0);

  BaseData coloured;
  // The flag on the receiving record alone is enough to have the colours computed: 200 - 250 =
  // -50. The channels therefore have to be signed and wider than a byte.
  coloured.hasColor = true;
  coloured.subtract(&from, &to, false);
  EXPECT_TRUE(coloured.hasColor);
  EXPECT_EQ(coloured.r, -50) << "differences may be negative";
  EXPECT_EQ(coloured.a, 0);
}

TEST_F(ArmatureDataTest, ContainersReplaceByNameListIndexesAndGiveNullOutside) {
  auto* animation = studio::AnimationData::create();
  auto* first = studio::MovementData::create();
  first->name = "run";
  auto* second = studio::MovementData::create();
  second->name = "run";
  animation->addMovement(first);
  animation->addMovement(second);
  // The lookup by name keeps one record, the later one, while the list of names grows with each
  // add. The list can thus be longer than the count, and the two must not be used in place of each
  // other.
  EXPECT_EQ(animation->getMovementCount(), 1);
  EXPECT_EQ(animation->movementNames, (std::vector<std::string>{"run", "run"}));
  EXPECT_EQ(animation->getMovement("run"), second);
  EXPECT_EQ(animation->getMovement("walk"), nullptr);

  auto* track = studio::MovementBoneData::create();
  track->addFrameData(FrameData::create());
  track->addFrameData(FrameData::create());
  // With two frames the valid indexes are 0 and 1. Both sides outside that range give null, as
  // does index 0 of an empty list further down.
  EXPECT_EQ(track->getFrameData(-1), nullptr);
  EXPECT_EQ(track->getFrameData(2), nullptr);
  EXPECT_NE(track->getFrameData(1), nullptr);

  auto* bone = studio::BoneData::create();
  EXPECT_EQ(bone->getDisplayData(0), nullptr);
  auto* texture = studio::TextureData::create();
  EXPECT_EQ(texture->getContourData(0), nullptr);
}

TEST_F(ArmatureDataTest, AddingAgainARecordOnlyItsContainerHoldsKeepsItAlive) {
  auto* armature = studio::ArmatureData::create();
  // Made with new, the record starts with one reference and is in no pool. Adding it makes two,
  // and the release below leaves one.
  auto* bone = new studio::BoneData();
  bone->name = "b";
  armature->addBoneData(bone);
  bone->release();  // the armature holds the only reference now
  // The record being replaced is the same object as the one being added. Were the old entry
  // released before the new one is retained, the count would reach 0 and the record would be
  // destroyed during the call.
  armature->addBoneData(bone);
  ASSERT_EQ(armature->getBoneData("b"), bone);
  // A count of exactly 1 also shows that the second add left no surplus reference behind.
  EXPECT_EQ(bone->getReferenceCount(), 1u);
  EXPECT_EQ(bone->name, "b");
}

TEST_F(ArmatureDataTest, CopiesTakeWhatTheirKindCarries) {
  FrameData source;
  source.x = 4;
  source.hasColor = true;
  source.r = 7;
  source.duration = 6;
  // The start frame and the event name are filled in only to show that the copy leaves them at
  // their defaults.
  source.frameIndex = 11;
  source.eventName = "hit";
  source.easingParamCount = 2;
  source.easingParams = std::make_unique<float[]>(2);
  source.easingParams[0] = 0.1f;
  source.easingParams[1] = 0.2f;
  source.blendFunc = {770, 1};

  FrameData copy;
  copy.copy(&source);
  EXPECT_FLOAT_EQ(copy.x, 4);
  EXPECT_EQ(copy.r, 7);
  EXPECT_EQ(copy.duration, 6);
  EXPECT_EQ(copy.frameIndex, 0) << "the start frame is not copied";
  EXPECT_EQ(copy.eventName, "") << "names are not copied";
  ASSERT_EQ(copy.easingParamCount, 2);
  // Each record owns its array through a unique pointer, so a shared address would be freed twice.
  EXPECT_NE(copy.easingParams.get(), source.easingParams.get()) << "the parameters are a fresh array";
  EXPECT_FLOAT_EQ(copy.easingParams[1], 0.2f);
  EXPECT_EQ(copy.blendFunc.src, 770u);

  BaseData pose;
  pose.y = 3;
  FrameData fromPose;
  fromPose.duration = 5;
  // The source kind decides how much is taken: a frame also passes on its duration, easing and
  // blend function, while from a plain pose the receiver's own duration of 5 survives.
  fromPose.copy(&pose);
  EXPECT_FLOAT_EQ(fromPose.y, 3);
  EXPECT_EQ(fromPose.duration, 5) << "a plain pose gives only the transform and colour";

  studio::SpriteDisplayData sprite;
  sprite.displayName = "a.png";
  sprite.skinData.x = 9;
  studio::SpriteDisplayData spriteCopy;
  spriteCopy.copy(&sprite);
  EXPECT_FLOAT_EQ(spriteCopy.skinData.x, 9);
  studio::ArmatureDisplayData armatureDisplay;
  armatureDisplay.displayName = "Weapon";
  // The same target is reused, so its skin x of 9 comes from the sprite copied before. The type
  // and name are overwritten by the armature display.
  spriteCopy.copy(&armatureDisplay);
  EXPECT_EQ(spriteCopy.displayType, studio::DISPLAY_ARMATURE);
  EXPECT_EQ(spriteCopy.displayName, "Weapon");
  EXPECT_FLOAT_EQ(spriteCopy.skinData.x, 9) << "another kind leaves the skin alone";
}

TEST_F(ArmatureDataTest, ColourKeepsTheLowBitsAndDisplayNamesLoseTheirExtension) {
  BaseData data;
  data.setColor(gx::Color4B(10, 20, 30, 40));
  const gx::Color4B colour = data.getColor();
  EXPECT_EQ(colour.r, 10);
  EXPECT_EQ(colour.a, 40);
  // Channels are wide integers, but a colour has 8 bits for each, so 261 comes out as 261 - 256 =
  // 5 and is not held at 255.
  data.r = 256 + 5;
  EXPECT_EQ(data.getColor().r, 5);

  EXPECT_EQ(studio::DisplayData::changeDisplayToTexture("res/hero/body.png"), "res/hero/body");
  // The cut is at the last dot, so earlier dots stay in the name. Without a dot the name is
  // returned whole, and directories are kept in either case.
  EXPECT_EQ(studio::DisplayData::changeDisplayToTexture("a.b.png"), "a.b");
  EXPECT_EQ(studio::DisplayData::changeDisplayToTexture("plain"), "plain");
}

TEST_F(ArmatureDataTest, PosesConvertToMatricesAndBack) {
  BaseData rotation;
  // Opposite skews of equal size make a plain rotation, here by 0.5 radians, so the four matrix
  // entries can be checked against its sine and cosine.
  rotation.skewX = -0.5f;
  rotation.skewY = 0.5f;
  gx::AffineTransform affine;
  TransformHelp::nodeToMatrix(rotation, affine);
  EXPECT_NEAR(affine.a, std::cos(0.5), 1e-6);
  EXPECT_NEAR(affine.b, std::sin(0.5), 1e-6);
  EXPECT_NEAR(affine.c, -std::sin(0.5), 1e-6);
  EXPECT_NEAR(affine.d, std::cos(0.5), 1e-6);

  BaseData pose;
  pose.x = 12;
  pose.y = -7;
  pose.skewX = 0.3f;
  pose.skewY = -2.9f;
  pose.scaleX = 1.5f;
  pose.scaleY = 0.5f;
  // The affine and the 4 x 4 overloads run through the same checks, so the two cannot drift apart
  // in sign or in order of entries.
  for (bool useMat4 : {false, true}) {
    BaseData back;
    back.zOrder = 4;
    if (useMat4) {
      gx::Mat4 matrix;
      TransformHelp::nodeToMatrix(pose, matrix);
      TransformHelp::matrixToNode(matrix, back);
    } else {
      TransformHelp::nodeToMatrix(pose, affine);
      TransformHelp::matrixToNode(affine, back);
    }
    EXPECT_NEAR(back.x, 12, 1e-5);
    EXPECT_NEAR(back.y, -7, 1e-5);
    EXPECT_NEAR(back.scaleX, 1.5, 1e-5);
    EXPECT_NEAR(back.scaleY, 0.5, 1e-5);
    // An angle read back from a matrix is known only up to whole turns. The remainder folds the
    // gap to the nearest multiple of 2π before comparing.
    EXPECT_NEAR(std::remainder(back.skewX - pose.skewX, 2 * kPi), 0, 1e-5);
    EXPECT_NEAR(std::remainder(back.skewY - pose.skewY, 2 * kPi), 0, 1e-5);
    EXPECT_EQ(back.zOrder, 4) << "only the transform is written";
  }
}

TEST_F(ArmatureDataTest, APoseRelativeToItselfIsTheIdentityAndADegenerateParentChangesNothing) {
  BaseData pose;
  pose.x = 30;
  pose.y = 40;
  pose.skewX = -0.7f;
  pose.skewY = 0.7f;
  BaseData node;
  // The node is rewritten in place, so it has to be a copy; the parent pose must keep its values
  // during the call.
  node.copy(&pose);
  // The node is expressed in the parent's space. For two equal poses that leaves no offset, no
  // skew and a scale of 1.
  TransformHelp::transformFromParent(node, pose);
  EXPECT_NEAR(node.x, 0, 1e-4);
  EXPECT_NEAR(node.y, 0, 1e-4);
  EXPECT_NEAR(node.skewX, 0, 1e-5);
  EXPECT_NEAR(node.skewY, 0, 1e-5);
  EXPECT_NEAR(node.scaleX, 1, 1e-5);
  EXPECT_NEAR(node.scaleY, 1, 1e-5);

  BaseData flat;
  // A scale of 0 on one axis makes the parent's matrix singular, so there is no inverse to apply.
  // The child keeps its x of 3, and no division by the zero determinant may leak infinity or NaN
  // into the skew.
  flat.scaleX = 0;
  BaseData child;
  child.x = 3;
  TransformHelp::transformFromParent(child, flat);
  EXPECT_FLOAT_EQ(child.x, 3);
  EXPECT_TRUE(std::isfinite(child.skewX));
}

}  // namespace
