// The three armature decoders: the XML form's conversions (version switch, y negated, degrees,
// blend codes, colour transform, start frames from durations, closing frame, skew unwrap,
// pivots), the JSON and binary forms' rules per version and their positional members, the
// same armature decoding to equal records from every form, and malformed files adding only
// what they can. Fixtures: tests/data/studio/armature.py.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "StudioTestHelpers.h"
#include "base/AutoreleasePool.h"
#include "base/RefPtr.h"
#include "editor-support/studio/armature/ArmatureData.h"
#include "editor-support/studio/armature/ArmatureDataManager.h"
#include "editor-support/studio/armature/DataReaderHelper.h"
#include "support/TestData.h"

namespace {

using studio::ArmatureDataManager;
using studio::DataReaderHelper;
using studio::FrameData;
using studio::MovementBoneData;

using gxtest::armaturePath;

// Decodes documents into the shared ArmatureDataManager and reads the records back by name. The
// instance outlives a single decode, so records from one document could satisfy a lookup meant for
// the next; tests that reuse names therefore destroy the instance between decodes.
class ArmatureReadersTest : public ::testing::Test {
 protected:
  // Cleared before as well as after, because another suite in the same process may have left
  // records behind.
  void SetUp() override { ArmatureDataManager::destroyInstance(); }
  void TearDown() override {
    ArmatureDataManager::destroyInstance();
    // Objects autoreleased while decoding stay alive until their pool is drained; clearing it here
    // keeps them from lasting into the next test.
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
  }

  // Asks for the instance on each call rather than keeping a pointer, since tests destroy it half
  // way through and a kept pointer would dangle.
  ArmatureDataManager* manager() { return ArmatureDataManager::getInstance(); }

  // Decodes an XML document held in the test, as the calling thread's road does.
  void readXml(const std::string& text) {
    // The text is handed over directly, so the path only names the document and no such file has
    // to exist.
    DataReaderHelper::_DataInfo dataInfo;
    dataInfo.configPath = "inline.xml";
    DataReaderHelper::addDataFromCache(text, &dataInfo);
  }

  // The track of bone "b" in movement "m" of animation "A".
  MovementBoneData* track() {
    // Returns null when the animation or the movement is missing, so a failed decode shows up at
    // the caller's ASSERT_NE instead of crashing here. Callers fetch the track again after each
    // reset rather than reuse the earlier pointer.
    studio::AnimationData* animation = manager()->getAnimationData("A");
    if (animation == nullptr || animation->getMovement("m") == nullptr) return nullptr;
    return animation->getMovement("m")->getMovementBoneData("b");
  }

  // Wraps the given frame elements in the smallest document that track() can find. The names A, m
  // and b are fixed, so a second call within a test needs destroyInstance() first. No armature is
  // declared, so bone b has no parent and its frames keep their own coordinates.
  MovementBoneData* xmlTrack(const std::string& version, const std::string& frames, const std::string& trackAttributes = "") {
    readXml("<s version=\"" + version + "\"><animations><animation name=\"A\"><mov name=\"m\"><b name=\"b\" " +
            trackAttributes + ">" + frames + "</b></mov></animation></animations></s>");
    return track();
  }

  // Takes a path relative to the armature fixtures and goes through the file-reading entry point,
  // unlike readXml, which passes text straight in.
  void load(const std::string& file) { DataReaderHelper::getInstance()->addDataFromFile(armaturePath(file)); }
};

// ---------------------------------------------------------------------------
// XML
// ---------------------------------------------------------------------------

TEST_F(ArmatureReadersTest, XmlVersionTwoSwitchesToItsOwnPositionAttributes) {
  // Both spellings of each position are present with different values, so the decoded number tells
  // which attribute was read: 1 and 10 from the plain ones, 2 and 20 from the prefixed ones.
  const std::string frame = "<f x=\"1\" gx_x=\"2\" y=\"10\" gx_y=\"20\" kY=\"90\"/>";
  MovementBoneData* older = xmlTrack("1.5", frame);
  ASSERT_NE(older, nullptr);
  EXPECT_FLOAT_EQ(older->getFrameData(0)->x, 1);
  EXPECT_FLOAT_EQ(older->getFrameData(0)->y, -10) << "y is stored negated";
  EXPECT_NEAR(older->getFrameData(0)->skewY, -1.5707963, 1e-6) << "degrees, and the y skew negated";

  // The second document uses the same names; without this reset the lookup could return the 1.5
  // track. The older pointer must not be used from here on.
  ArmatureDataManager::destroyInstance();
  MovementBoneData* newer = xmlTrack("2.0", frame);
  ASSERT_NE(newer, nullptr);
  EXPECT_FLOAT_EQ(newer->getFrameData(0)->x, 2);
  EXPECT_FLOAT_EQ(newer->getFrameData(0)->y, -20);
}

TEST_F(ArmatureReadersTest, XmlStartFramesComeFromDurationsAndATrackEndsWithAClosingFrame) {
  // Only the last frame has a position and an event, which lets the checks below tell what the
  // closing frame copies from it and what it leaves out.
  MovementBoneData* t = xmlTrack("1.0", "<f dr=\"2\"/><f dr=\"3\"/><f dr=\"4\" x=\"7\" evt=\"end\"/>", "dl=\"2\"");
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->frameDatas.size(), 4);
  // Each start is the sum of the durations before it: 0, 0+2=2, 2+3=5, and 5+4=9 for the closing
  // frame. That last sum is also the length of the track.
  const int expectedStarts[] = {0, 2, 5, 9};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(t->getFrameData(i)->frameIndex, expectedStarts[i]) << "frame " << i;
  EXPECT_FLOAT_EQ(t->duration, 9);
  EXPECT_FLOAT_EQ(t->getFrameData(3)->x, 7) << "the closing frame copies the last";
  // The copied duration is not counted again: the four frames add up to 2+3+4+4=13, yet the track
  // stays 9 long.
  EXPECT_EQ(t->getFrameData(3)->duration, 4);
  EXPECT_EQ(t->getFrameData(3)->eventName, "") << "but not its names";
  EXPECT_FLOAT_EQ(t->delay, 1);
}

TEST_F(ArmatureReadersTest, XmlDelaysEasingsAndBlendCodesReadByTheirTables) {
  struct DelayCase {
    const char* dl;
    float delay;
  };
  // The expected delays are the attribute less one, 2 giving 1 and 0.5 giving -0.5, except that 0
  // stays 0 instead of becoming -1.
  for (const DelayCase& c : {DelayCase{"2", 1}, DelayCase{"0.5", -0.5f}, DelayCase{"0", 0}}) {
    ArmatureDataManager::destroyInstance();
    // The track has no frame elements at all and must still be recorded, with its delay.
    MovementBoneData* t = xmlTrack("1.0", "", std::string("dl=\"") + c.dl + "\"");
    ASSERT_NE(t, nullptr);
    EXPECT_FLOAT_EQ(t->delay, c.delay) << "dl " << c.dl;
  }

  struct FrameCase {
    const char* attributes;
    int easing;
    unsigned blendSource;
    unsigned blendDestination;
  };
  // The easing is not a plain copy: 2 becomes 3 while 5 stays 5, and both "NaN" and a missing
  // attribute give 0. For blending, code 0 yields the same pair as code 1, namely 1 and 771.
  const FrameCase frames[] = {
      {"twE=\"2\" bd=\"8\"", 3, 770, 1}, {"twE=\"NaN\" bd=\"1\"", 0, 1, 771}, {"twE=\"5\" bd=\"3\"", 5, 774, 771},
      {"bd=\"5\"", 0, 1, 769},           {"bd=\"0\"", 0, 1, 771},
  };
  for (const FrameCase& c : frames) {
    ArmatureDataManager::destroyInstance();
    MovementBoneData* t = xmlTrack("1.0", std::string("<f ") + c.attributes + "/>");
    ASSERT_NE(t, nullptr);
    const FrameData* frame = t->getFrameData(0);
    EXPECT_EQ(frame->tweenEasing, c.easing) << c.attributes;
    EXPECT_EQ(frame->blendFunc.src, c.blendSource) << c.attributes;
    EXPECT_EQ(frame->blendFunc.dst, c.blendDestination) << c.attributes;
  }

  ArmatureDataManager::destroyInstance();
  // Movements follow the same easing table as frames, so 2 again becomes 3 and "NaN" becomes 0.
  // They hold no tracks here, so manager() is asked directly instead of going through track().
  readXml("<s><animations><animation name=\"A\"><mov name=\"m\" twE=\"2\" lp=\"0\"/><mov name=\"n\" twE=\"NaN\"/>"
          "</animation></animations></s>");
  EXPECT_EQ(manager()->getAnimationData("A")->getMovement("m")->tweenEasing, 3);
  EXPECT_FALSE(manager()->getAnimationData("A")->getMovement("m")->loop);
  EXPECT_EQ(manager()->getAnimationData("A")->getMovement("n")->tweenEasing, 0);
}

TEST_F(ArmatureReadersTest, XmlColourTransformsCombinePercentAndOffset) {
  // The three frames cover an element with no attributes, one with a mixture, and no element at
  // all. The results follow percent × 2.55 + offset, where a missing percent counts as 0 and a
  // missing offset as 100.
  MovementBoneData* t = xmlTrack("1.0",
                                 "<f><colorTransform/></f>"
                                 "<f><colorTransform a=\"50\" rM=\"100\" r=\"0\" gM=\"-20\" bM=\"2147483647\"/></f><f/>");
  ASSERT_NE(t, nullptr);
  const FrameData* empty = t->getFrameData(0);
  EXPECT_TRUE(empty->hasColor);
  // With nothing given, a channel comes to 0 × 2.55 + 100 = 100, not full strength. The element's
  // mere presence is what sets hasColor.
  EXPECT_EQ(empty->a, 100);
  EXPECT_EQ(empty->r, 100);
  EXPECT_EQ(empty->g, 100);
  EXPECT_EQ(empty->b, 100);
  const FrameData* mixed = t->getFrameData(1);
  // Only the offset is given, so alpha is 0 × 2.55 + 50.
  EXPECT_EQ(mixed->a, 50);
  // 2.55 has no exact binary form, so the product lands just under 255 and the cast to int cuts it
  // to 254. Rounding instead of truncating would change this result.
  EXPECT_EQ(mixed->r, 254) << "(int) (100 × 2.55 + 0)";
  // A negative percent is allowed: -20 × 2.55 + 100 = 49.
  EXPECT_EQ(mixed->g, 49);
  EXPECT_EQ(mixed->b, 255) << "a product beyond the channel is held to it";
  // Colour does not carry over from the frame before.
  EXPECT_FALSE(t->getFrameData(2)->hasColor);
}

TEST_F(ArmatureReadersTest, XmlSkewsUnwrapAgainstTheFollowingFrame) {
  // The skews differ by 340° as written. The earlier frame is the one moved, to 170° - 360° =
  // -190°, or -3.316 rad, leaving a step of 20°; the later frame keeps its -170°, or -2.967 rad.
  MovementBoneData* t = xmlTrack("1.0", "<f kX=\"170\"/><f kX=\"-170\"/>");
  ASSERT_NE(t, nullptr);
  EXPECT_NEAR(t->getFrameData(0)->skewX, -3.316, 1e-3);
  EXPECT_NEAR(t->getFrameData(1)->skewX, -2.967, 1e-3);
}

TEST_F(ArmatureReadersTest, XmlTexturesGetFractionPivotsAndReversedYContours) {
  // Three textures in one atlas: one with a contour whose second vertex lacks y, one with sides of
  // 0, and one that gives the x pivot under both attribute names.
  readXml("<s version=\"1.0\"><TextureAtlas>"
          "<SubTexture name=\"t\" pX=\"10\" pY=\"30\" width=\"40\" height=\"40\"><con><con_vt x=\"1\" y=\"2\"/>"
          "<con_vt x=\"3\"/></con></SubTexture>"
          "<SubTexture name=\"zero\" pX=\"3\" pY=\"4\" width=\"0\" height=\"0\"/>"
          "<SubTexture name=\"own\" pX=\"1\" gx_pX=\"2\" width=\"4\" height=\"4\"/></TextureAtlas></s>");
  studio::TextureData* texture = manager()->getTextureData("t");
  ASSERT_NE(texture, nullptr);
  // The pivot is stored as a fraction of the side: 10 / 40.
  EXPECT_FLOAT_EQ(texture->pivotX, 0.25f);
  // The y pivot is measured from the opposite edge: (40 - 30) / 40. Dividing 30 by 40 directly
  // would give 0.75.
  EXPECT_FLOAT_EQ(texture->pivotY, 0.25f);
  EXPECT_FLOAT_EQ(texture->width, 0) << "the XML form leaves the size unset";
  ASSERT_NE(texture->getContourData(0), nullptr);
  const std::vector<gx::Vec2>& vertices = texture->getContourData(0)->vertices;
  ASSERT_EQ(vertices.size(), 2u);
  // Contour y is negated like the frames' y, and the vertices keep the order of the document.
  EXPECT_EQ(vertices[0], gx::Vec2(1, -2));
  EXPECT_EQ(vertices[1], gx::Vec2(3, 0));

  studio::TextureData* zero = manager()->getTextureData("zero");
  ASSERT_NE(zero, nullptr);
  EXPECT_FLOAT_EQ(zero->pivotX, 0.5f) << "a side of 0 keeps the pivot finite";
  EXPECT_FLOAT_EQ(zero->pivotY, 0.5f);
  // 1 / 4 gives 0.25, whereas reading the prefixed attribute would give 2 / 4 = 0.5.
  EXPECT_FLOAT_EQ(manager()->getTextureData("own")->pivotX, 0.25f) << "below 2.0 \"pX\" counts";
}

TEST_F(ArmatureReadersTest, XmlChildFramesAreConvertedIntoTheirParentsSpaceAndTheFirstTrackWins) {
  // The child's track stands before its parent's, so the parent's frames have to be found wherever
  // they are in the movement. The parent link itself comes from the armature, not from the tracks.
  // Both tracks start frames at 0 and 2, so each child frame has a parent frame at the same time.
  readXml("<s version=\"1.0\"><armatures><armature name=\"A\"><b name=\"p\"/><b name=\"b\" parent=\"p\"/>"
          "</armature></armatures><animations><animation name=\"A\"><mov name=\"m\">"
          "<b name=\"b\"><f x=\"15\" y=\"-20\" dr=\"2\"/><f x=\"30\" dr=\"2\"/></b>"
          "<b name=\"b\"><f x=\"99\"/></b>"
          "<b name=\"p\"><f x=\"10\" y=\"-20\" dr=\"2\"/><f x=\"20\" kX=\"-90\" kY=\"-90\" dr=\"2\"/></b>"
          "</mov></animation></animations></s>");
  MovementBoneData* t = track();
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->frameDatas.size(), 3) << "two frames and the closing one, from the first track";
  // With y negated, the child is at (15, 20) and the unturned parent at (10, 20), which leaves (5,
  // 0).
  EXPECT_NEAR(t->getFrameData(0)->x, 5, 1e-4);
  EXPECT_NEAR(t->getFrameData(0)->y, 0, 1e-4);
  // The parent turned by 90° counter-clockwise: the child's offset (10, 0) reads (0, −10) in
  // the parent's space.
  EXPECT_NEAR(t->getFrameData(1)->x, 0, 1e-4);
  EXPECT_NEAR(t->getFrameData(1)->y, -10, 1e-4);
}

// ---------------------------------------------------------------------------
// JSON and binary
// ---------------------------------------------------------------------------

TEST_F(ArmatureReadersTest, JsonAndBinaryFollowTheRulesOfTheArmatureVersion) {
  struct Case {
    const char* version;
    int frameCount;         // a closing frame below 0.3
    int secondStart;        // from durations below 0.3, else "fi"
    int firstDuration;
    float trackDuration;
    bool unwrapped;         // below 1.0
    bool colourMember;      // "color" from 1.1 on
  };
  // The rows sit on the versions where a rule changes: 0.3 ends starts taken from durations and
  // the closing frame, 1.0 ends the unwrapping, and 1.1 brings the colour member. A comparison
  // that is off by one version fails a row. In 0.1 the second frame starts at the first one's
  // duration of 2 and the track sums to 5.
  const Case cases[] = {
      {"0.1", 3, 2, 2, 5, true, false},
      {"0.3", 2, 14, 1, 0, true, false},
      {"1.0", 2, 14, 1, 0, false, false},
      {"1.1", 2, 14, 1, 0, false, true},
  };
  for (const Case& c : cases) {
    for (const char* extension : {".json", ".csb"}) {
      const bool binary = std::string(extension) == ".csb";
      const std::string what = std::string("version ") + c.version + extension;
      // All the files define "Rules", so records of the previous version have to go before the
      // next load.
      ArmatureDataManager::destroyInstance();
      load(std::string("rules_v") + c.version + extension);
      studio::ArmatureData* armature = manager()->getArmatureData("Rules");
      ASSERT_NE(armature, nullptr) << what;
      EXPECT_FLOAT_EQ(armature->dataVersion, std::stof(c.version)) << what;
      studio::AnimationData* animation = manager()->getAnimationData("Rules");
      ASSERT_NE(animation, nullptr) << what;
      MovementBoneData* t = animation->getMovement("still")->getMovementBoneData("only");
      ASSERT_NE(t, nullptr) << what;
      ASSERT_EQ(t->frameDatas.size(), c.frameCount) << what;
      EXPECT_EQ(t->getFrameData(1)->frameIndex, c.secondStart) << what;
      EXPECT_EQ(t->getFrameData(0)->duration, c.firstDuration) << what;
      EXPECT_FLOAT_EQ(t->duration, c.trackDuration) << what;
      // The unwrapped value is 3 - 2π, about -3.283: the same angle, one full turn lower.
      EXPECT_NEAR(t->getFrameData(0)->skewX, c.unwrapped ? 3.0 - 2 * M_PI : 3.0, 1e-5) << what;
      // Old files keep the colour as the node's first element: JSON nodes are objects, so they
      // carry none; the binary form takes the first member, here the colour object.
      const FrameData* coloured = t->getFrameData(0);
      const bool expectColour = c.colourMember || binary;
      EXPECT_EQ(coloured->hasColor, expectColour) << what;
      // The channels are compared only where a colour was read. Alpha and blue are given different
      // values, so members read in the wrong positions would show.
      if (expectColour) {
        EXPECT_EQ(coloured->a, 9) << what;
        EXPECT_EQ(coloured->b, 6) << what;
      }
      // An assertion that ends the test, because the next lines index the parameter array and need
      // both entries to exist.
      ASSERT_EQ(t->getFrameData(1)->easingParamCount, 2) << what;
      EXPECT_FLOAT_EQ(t->getFrameData(1)->easingParams[0], 0.1f) << what;
      EXPECT_FLOAT_EQ(t->getFrameData(1)->easingParams[1], 0.2f) << what;
      // The JSON form reads "sc" only beside "dr"; the binary form whenever it is there.
      EXPECT_FLOAT_EQ(animation->getMovement("still")->scale, binary ? 2 : 1) << what;
      EXPECT_FLOAT_EQ(animation->getMovement("scaled")->scale, 2) << what;
      EXPECT_FALSE(animation->getMovement("scaled")->loop) << what;
      EXPECT_TRUE(animation->getMovement("still")->loop) << what << ": no \"lp\" loops";
    }
  }
}

TEST_F(ArmatureReadersTest, JsonAndBinaryDisplaysContoursAndOrderOfKinds) {
  // Both forms must meet identical expectations, so the checks are shared and each message names
  // the file that failed.
  for (const char* file : {"hero.json", "hero.csb"}) {
    ArmatureDataManager::destroyInstance();
    load(file);
    studio::ArmatureData* effects = manager()->getArmatureData("Effects");
    ASSERT_NE(effects, nullptr) << file;
    studio::BoneData* spark = effects->getBoneData("spark");
    ASSERT_NE(spark, nullptr) << file;
    // The displays are read by index below, so the count is settled first.
    ASSERT_EQ(spark->displayDatas.size(), 3) << file;

    // The kind of record is part of the result: the cast gives null if the reader built another
    // display class for this entry.
    auto* particle = dynamic_cast<studio::ParticleDisplayData*>(spark->getDisplayData(0));
    ASSERT_NE(particle, nullptr) << file;
    EXPECT_EQ(particle->displayName, armaturePath("fx.plist")) << file << ": the file's folder comes first";

    auto* unknown = dynamic_cast<studio::SpriteDisplayData*>(spark->getDisplayData(1));
    ASSERT_NE(unknown, nullptr) << file << ": an unknown type stays on a sprite display";
    // The type number from the file is kept even though the record falls back to a sprite, so the
    // two need not agree.
    EXPECT_EQ(unknown->displayType, 7) << file;
    EXPECT_EQ(unknown->displayName, "") << file;

    auto* skinned = dynamic_cast<studio::SpriteDisplayData*>(spark->getDisplayData(2));
    ASSERT_NE(skinned, nullptr) << file;
    EXPECT_FLOAT_EQ(skinned->skinData.x, 4) << file << ": skin positions take the content scale";
    EXPECT_FLOAT_EQ(skinned->skinData.scaleX, 2) << file << ": scales do not";
    EXPECT_FLOAT_EQ(skinned->skinData.skewX, 0.5f) << file;

    // Stored (3,3), (2,2), (1,1) in the file.
    studio::TextureData* body = manager()->getTextureData("hero/body.png");
    ASSERT_NE(body, nullptr) << file;
    ASSERT_NE(body->getContourData(0), nullptr) << file;
    // These forms reverse the stored order, while the XML form keeps it. Coordinates come through
    // as stored, neither negated nor divided by the content scale.
    EXPECT_EQ(body->getContourData(0)->vertices,
              (std::vector<gx::Vec2>{gx::Vec2(1, 1), gx::Vec2(2, 2), gx::Vec2(3, 3)}))
        << file;
    EXPECT_FLOAT_EQ(body->width, 40) << file;
  }

  // In the binary form the members' order decides: animations met before any armature decode
  // with version 0, so by the oldest rules (durations, a closing frame).
  load("animations_first.csb");
  MovementBoneData* root = manager()->getAnimationData("Hero")->getMovement("walk")->getMovementBoneData("root");
  ASSERT_NE(root, nullptr);
  // Three stored frames and the closing one.
  ASSERT_EQ(root->frameDatas.size(), 4);
  // The first frame lasts 1, so the second starts at 1; the closing frame starts at 3, the sum of
  // the three durations.
  EXPECT_EQ(root->getFrameData(1)->frameIndex, 1);
  EXPECT_EQ(root->getFrameData(3)->frameIndex, 3);
}

TEST_F(ArmatureReadersTest, BinaryLoopFlagIsTrueUnlessGivenAsSomethingOtherThanOne) {
  load("hero.csb");
  EXPECT_TRUE(manager()->getAnimationData("Hero")->getMovement("walk")->loop) << "\"lp\" \"1\"";
  EXPECT_FALSE(manager()->getAnimationData("Hero")->getMovement("attack")->loop) << "\"lp\" \"0\"";
  // No reset is needed before this load, since "Rules" and "Hero" are separate names and the
  // earlier checks are finished.
  load("rules_v1.1.csb");
  EXPECT_TRUE(manager()->getAnimationData("Rules")->getMovement("still")->loop) << "no \"lp\"";
}

// ---------------------------------------------------------------------------
// One armature, every form
// ---------------------------------------------------------------------------

struct Decoded {
  gx::RefPtr<studio::ArmatureData> armature;
  gx::RefPtr<studio::AnimationData> animation;
  // In the order of the names asked for in decode(), so entries of two results can be matched by
  // index.
  std::vector<gx::RefPtr<studio::TextureData>> textures;
};

// Compares what bones and frames share through BaseData. Tolerances are needed because the XML
// form reaches these values through degrees and the parent-space conversion; positions get the
// wider one. Nothing here ends the test, so one run reports every field that differs.
void expectPoseNear(const studio::BaseData& actual, const studio::BaseData& expected, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, 2e-3) << what;
  EXPECT_NEAR(actual.y, expected.y, 2e-3) << what;
  EXPECT_NEAR(actual.skewX, expected.skewX, 1e-4) << what;
  EXPECT_NEAR(actual.skewY, expected.skewY, 1e-4) << what;
  EXPECT_NEAR(actual.scaleX, expected.scaleX, 1e-4) << what;
  EXPECT_NEAR(actual.scaleY, expected.scaleY, 1e-4) << what;
  EXPECT_EQ(actual.zOrder, expected.zOrder) << what;
  EXPECT_EQ(actual.hasColor, expected.hasColor) << what;
  // Channel values count only when a colour was read, so records without one may differ in them.
  if (expected.hasColor) {
    EXPECT_EQ(actual.a, expected.a) << what;
    EXPECT_EQ(actual.r, expected.r) << what;
    EXPECT_EQ(actual.g, expected.g) << what;
    EXPECT_EQ(actual.b, expected.b) << what;
  }
}

// Field by field, what every form carries. The XML form adds a closing frame and computes its
// track lengths, and stores no texture size: those are left out.
void expectSameArmature(const Decoded& actual, const Decoded& expected, const std::string& form) {
  // A failed ASSERT returns from this function only, so the caller goes on to the next form. This
  // is also why the function returns void.
  ASSERT_TRUE(actual.armature && actual.animation) << form;
  // Equal sizes together with a lookup of each expected name rule out extra bones as well as
  // missing ones, and do not depend on the order of the map.
  ASSERT_EQ(actual.armature->boneDatas.size(), expected.armature->boneDatas.size()) << form;
  for (const auto& entry : expected.armature->boneDatas) {
    const std::string what = form + " bone " + entry.first;
    studio::BoneData* bone = actual.armature->getBoneData(entry.first);
    ASSERT_NE(bone, nullptr) << what;
    EXPECT_EQ(bone->parentName, entry.second->parentName) << what;
    expectPoseNear(*bone, *entry.second, what);
    ASSERT_EQ(bone->displayDatas.size(), entry.second->displayDatas.size()) << what;
    for (int i = 0; i < bone->displayDatas.size(); ++i) {
      EXPECT_EQ(bone->getDisplayData(i)->displayType, entry.second->getDisplayData(i)->displayType) << what;
      EXPECT_EQ(bone->getDisplayData(i)->displayName, entry.second->getDisplayData(i)->displayName) << what;
    }
  }
  // Compares the order of the movements too, not just the set of names.
  EXPECT_EQ(actual.animation->movementNames, expected.animation->movementNames) << form;
  for (const std::string& name : expected.animation->movementNames) {
    const std::string what = form + " movement " + name;
    studio::MovementData* movement = actual.animation->getMovement(name);
    studio::MovementData* reference = expected.animation->getMovement(name);
    ASSERT_NE(movement, nullptr) << what;
    EXPECT_EQ(movement->duration, reference->duration) << what;
    EXPECT_EQ(movement->durationTo, reference->durationTo) << what;
    EXPECT_EQ(movement->durationTween, reference->durationTween) << what;
    EXPECT_EQ(movement->loop, reference->loop) << what;
    EXPECT_EQ(movement->tweenEasing, reference->tweenEasing) << what;
    EXPECT_FLOAT_EQ(movement->scale, reference->scale) << what;
    ASSERT_EQ(movement->movementBoneDatas.size(), reference->movementBoneDatas.size()) << what;
    for (const auto& entry : reference->movementBoneDatas) {
      const std::string trackWhat = what + " track " + entry.first;
      MovementBoneData* t = movement->getMovementBoneData(entry.first);
      ASSERT_NE(t, nullptr) << trackWhat;
      EXPECT_FLOAT_EQ(t->delay, entry.second->delay) << trackWhat;
      // At least as many rather than equal, because of the closing frame. It comes last, so the
      // loop below, which runs to the expected count, never reaches it: 3 frames against 2 pass, 1
      // against 2 fails.
      ASSERT_GE(t->frameDatas.size(), entry.second->frameDatas.size()) << trackWhat;
      for (int i = 0; i < entry.second->frameDatas.size(); ++i) {
        const std::string frameWhat = trackWhat + " frame " + std::to_string(i);
        const FrameData* frame = t->getFrameData(i);
        const FrameData* expectedFrame = entry.second->getFrameData(i);
        expectPoseNear(*frame, *expectedFrame, frameWhat);
        EXPECT_EQ(frame->frameIndex, expectedFrame->frameIndex) << frameWhat;
        EXPECT_EQ(frame->displayIndex, expectedFrame->displayIndex) << frameWhat;
        EXPECT_EQ(frame->tweenEasing, expectedFrame->tweenEasing) << frameWhat;
        EXPECT_EQ(frame->isTween, expectedFrame->isTween) << frameWhat;
        EXPECT_EQ(frame->eventName, expectedFrame->eventName) << frameWhat;
        EXPECT_EQ(frame->blendFunc.src, expectedFrame->blendFunc.src) << frameWhat;
        EXPECT_EQ(frame->blendFunc.dst, expectedFrame->blendFunc.dst) << frameWhat;
      }
    }
  }
  ASSERT_EQ(actual.textures.size(), expected.textures.size()) << form;
  for (size_t i = 0; i < expected.textures.size(); ++i) {
    ASSERT_TRUE(actual.textures[i]) << form;
    EXPECT_FLOAT_EQ(actual.textures[i]->pivotX, expected.textures[i]->pivotX) << form;
    EXPECT_FLOAT_EQ(actual.textures[i]->pivotY, expected.textures[i]->pivotY) << form;
    ASSERT_EQ(actual.textures[i]->contourDatas.size(), expected.textures[i]->contourDatas.size()) << form;
    for (int c = 0; c < expected.textures[i]->contourDatas.size(); ++c) {
      EXPECT_EQ(actual.textures[i]->getContourData(c)->vertices, expected.textures[i]->getContourData(c)->vertices)
          << form;
    }
  }
}

TEST_F(ArmatureReadersTest, TheSameArmatureDecodesToEqualRecordsFromEveryForm) {
  // Starts from an empty manager, so a file that fails to load yields null records rather than
  // those of the previous file. The references taken here keep the records alive after the next
  // reset.
  auto decode = [&](const std::string& file) {
    ArmatureDataManager::destroyInstance();
    load(file);
    Decoded decoded;
    decoded.armature = manager()->getArmatureData("Hero");
    decoded.animation = manager()->getAnimationData("Hero");
    for (const char* texture : {"hero/body.png", "hero/arm.png"}) {
      decoded.textures.emplace_back(manager()->getTextureData(texture));
    }
    return decoded;
  };
  const Decoded reference = decode("hero.json");
  ASSERT_TRUE(reference.armature && reference.animation);
  // Fixed numbers for the reference itself. Without them, a fault that affected every form alike
  // would compare as equal and go unnoticed.
  ASSERT_EQ(reference.armature->boneDatas.size(), 3u);
  EXPECT_EQ(reference.animation->getMovementCount(), 2);
  // The content scale halves what the file stores, and only positions.
  EXPECT_FLOAT_EQ(reference.animation->getMovement("walk")->getMovementBoneData("root")->getFrameData(0)->x, 10);
  for (const char* form : {"hero.xml", "hero_bom.json", "hero.csb", "hero_z.csb"}) {
    expectSameArmature(decode(form), reference, form);
  }
}

// ---------------------------------------------------------------------------
// Malformed files
// ---------------------------------------------------------------------------

TEST_F(ArmatureReadersTest, ColourChannelsAreHeldToTheirRangeInEveryForm) {
  // The three forms hold the same out-of-range colours. The expected 255, 0, 255, 0 alternates the
  // ends, so channels in the wrong order fail as well.
  for (const char* file : {"colour_beyond.xml", "colour_beyond.json", "colour_beyond.csb"}) {
    ArmatureDataManager::destroyInstance();
    load(std::string("malformed/") + file);
    ASSERT_NE(manager()->getAnimationData("Colour"), nullptr) << file;
    MovementBoneData* t = manager()->getAnimationData("Colour")->getMovement("m")->getMovementBoneData("b");
    ASSERT_NE(t, nullptr) << file;
    const FrameData* first = t->getFrameData(0);
    EXPECT_TRUE(first->hasColor) << file;
    EXPECT_EQ(first->a, 255) << file;
    EXPECT_EQ(first->r, 0) << file;
    EXPECT_EQ(first->g, 255) << file;
    EXPECT_EQ(first->b, 0) << file;
    const FrameData* second = t->getFrameData(1);
    // Only the range is required of the second frame, not an exact value.
    EXPECT_GE(second->a, 0) << file;
    EXPECT_LE(second->a, 255) << file;
  }
}

TEST_F(ArmatureReadersTest, MalformedFilesAddOnlyWhatTheyCanRead) {
  // One malformed file, with the armatures that must survive it and those that must not appear.
  struct Case {
    const char* file;
    std::vector<std::string> armatures;  // expected present
    std::vector<std::string> absent;
  };
  // A row with two empty lists asks only that loading returns normally; the huge_durations files
  // get further checks in the loop.
  const Case cases[] = {
      {"truncated.xml", {}, {"Cut"}},
      {"non_numeric.xml", {"Bad"}, {}},
      {"huge_durations.xml", {}, {}},
      {"zero_textures.xml", {}, {}},
      {"wrong_kinds.json", {""}, {}},
      {"huge_durations.json", {"Huge"}, {}},
      {"few_members.csb", {"Whole"}, {"Short"}},
      {"wrong_kinds.csb", {}, {}},
      {"root_array.csb", {}, {}},
      {"huge_durations.csb", {"Huge"}, {}},
      {"truncated.csb", {}, {"Hero"}},
  };
  for (const Case& c : cases) {
    ArmatureDataManager::destroyInstance();
    load(std::string("malformed/") + c.file);
    for (const std::string& name : c.armatures) EXPECT_NE(manager()->getArmatureData(name), nullptr) << c.file << " " << name;
    for (const std::string& name : c.absent) EXPECT_EQ(manager()->getArmatureData(name), nullptr) << c.file << " " << name;

    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // that picks the huge_durations file of each form.
    if (std::string(c.file).rfind("huge_durations", 0) == 0) {
      studio::AnimationData* animation = manager()->getAnimationData("Huge");
      ASSERT_NE(animation, nullptr) << c.file;
      MovementBoneData* t = animation->getMovement("m")->getMovementBoneData("b");
      ASSERT_NE(t, nullptr) << c.file;
      ASSERT_EQ(t->frameDatas.size(), 4) << c.file;
      // Adding past INT_MAX would be undefined for a signed int. Once the running start reaches
      // the limit it stays there, so the closing frame has the same start as the second frame.
      EXPECT_EQ(t->getFrameData(1)->frameIndex, INT_MAX) << c.file << ": sums saturate";
      EXPECT_EQ(t->getFrameData(3)->frameIndex, INT_MAX) << c.file;
    }
  }

  // The loop leaves only its last file's records in the manager, so the files that need a closer
  // look are loaded again.
  ArmatureDataManager::destroyInstance();
  load("malformed/non_numeric.xml");
  studio::BoneData* bone = manager()->getArmatureData("Bad")->getBoneData("b");
  ASSERT_NE(bone, nullptr);
  EXPECT_EQ(bone->zOrder, 0);
  ASSERT_NE(dynamic_cast<studio::SpriteDisplayData*>(bone->getDisplayData(0)), nullptr);
  studio::TextureData* texture = manager()->getTextureData("t");
  ASSERT_NE(texture, nullptr);
  // The same fallback as for a side of 0.
  EXPECT_FLOAT_EQ(texture->pivotX, 0.5f);
  MovementBoneData* t = manager()->getAnimationData("Bad")->getMovement("m")->getMovementBoneData("b");
  ASSERT_NE(t, nullptr);
  // A delay that gives no number ends at 0 and is not lowered to -1, in line with the rule for
  // "0".
  EXPECT_FLOAT_EQ(t->delay, 0);
  EXPECT_EQ(t->getFrameData(0)->a, 255);
  EXPECT_EQ(t->getFrameData(0)->r, 0) << "products are held to the channel's range both ways";

  ArmatureDataManager::destroyInstance();
  load("malformed/few_members.csb");
  // The loop above found "Whole" present and "Short" absent from this file, so one armature that
  // cannot be read does not cost its neighbour.
  studio::BoneData* whole = manager()->getArmatureData("Whole")->getBoneData("b");
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(whole->displayDatas.size(), 1) << "displays without a type are skipped";
  ASSERT_NE(manager()->getTextureData("t"), nullptr);
  EXPECT_FLOAT_EQ(manager()->getTextureData("t")->pivotX, 0.5f) << "a missing binary member keeps the record's default";
}

}  // namespace
