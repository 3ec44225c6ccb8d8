// Armatures drawn into the headless surface: a three-bone arm loaded from its JSON file and
// posed at a chosen frame, probed at each skin's centre (positions computed by
// tests/data/studio/make_arm_pose.py from the bone formulas, not by the engine), hit-tested
// and boxed; and armatures under a batch node, in runs separated by another child.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "2d/SpriteFrameCache.h"
#include "base/Director.h"
#include "editor-support/studio/armature/Armature.h"
#include "editor-support/studio/armature/ArmatureAnimation.h"
#include "editor-support/studio/armature/ArmatureDataManager.h"
#include "editor-support/studio/armature/BatchNode.h"
#include "editor-support/studio/armature/Bone.h"
#include "platform/FileUtils.h"
#include "support/SceneHarness.h"
#include "support/TestData.h"

namespace {

using studio::Armature;
using studio::ArmatureDataManager;

// Loads a three-bone armature, poses it and compares drawn pixels, hit tests and bounds with
// numbers read from a text file. The fixture rebuilds the armature data for each test, posedArm
// puts a paused arm under the given parent, and readExpected supplies the probes. Those probes are
// in armature space, so the tests add the arm's position to reach stage coordinates. The tests
// draw two frames before they read anything back.
const gx::Vec2 kArmatureAt(40, 30);

struct SkinProbe {
  std::string bone;
  gx::Vec2 centre;  // armature space
  gxtest::Pixel colour;
};

struct Expected {
  std::vector<SkinProbe> skins;
  gx::Rect box;
};

// A line that is neither blank nor a # comment holds "box x0 y0 x1 y1" or a bone name followed by
// x y r g b. The box corners become an origin and a size: 2 3 12 8 gives a rectangle at (2, 3), 10
// wide and 5 high. A file that cannot be opened gives an empty skin list.
Expected readExpected() {
  Expected expected;
  std::ifstream in(gxtest::dataPath("studio/pose/arm_expected.txt"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name;
    fields >> name;
    if (name == "box") {
      float x0, y0, x1, y1;
      fields >> x0 >> y0 >> x1 >> y1;
      expected.box = gx::Rect(x0, y0, x1 - x0, y1 - y0);
      continue;
    }
    SkinProbe probe;
    // Read as ints, because extracting into a uint8_t takes a single character: "255" would give
    // '2'.
    int r, g, b;
    probe.bone = name;
    fields >> probe.centre.x >> probe.centre.y >> r >> g >> b;
    probe.colour = {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b), 255};
    expected.skins.push_back(probe);
  }
  return expected;
}

class ArmatureRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine_.ok()) << "no headless GL surface";
    // Drops data registered by an earlier test in this process, so the arm is built from the file
    // loaded below.
    ArmatureDataManager::destroyInstance();
    gx::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(gxtest::dataPath("studio/pose/arm_sheet.plist"));
    ArmatureDataManager::getInstance()->addArmatureFileInfo(gxtest::dataPath("studio/pose/arm.json"));
  }
  void TearDown() override { ArmatureDataManager::destroyInstance(); }

  // The arm on stage at kArmatureAt, paused at frame 5 of "reach".
  Armature* posedArm(gx::Node* parent) {
    Armature* arm = Armature::create("Arm");
    arm->setPosition(kArmatureAt);
    parent->addChild(arm);
    arm->getAnimation()->play("reach");
    // play comes first because it names the movement that frame 5 belongs to. Pausing there keeps
    // the pose the same however many frames are drawn.
    arm->getAnimation()->gotoAndPause(5);
    return arm;
  }

  gxtest::SceneHarness engine_{160, 120, gxtest::SceneHarness::View::Flat2D};
};

TEST_F(ArmatureRenderTest, PosedArmShowsEachSkinAtItsComputedCentre) {
  const Expected expected = readExpected();
  // A missing or short file stops the test here; otherwise the loop below would pass with too few
  // probes.
  ASSERT_EQ(expected.skins.size(), 3u);
  Armature* arm = posedArm(engine_.scene());
  engine_.drawFrame();
  engine_.drawFrame();
  for (const SkinProbe& skin : expected.skins) {
    const gx::Vec2 at = kArmatureAt + skin.centre;
    // The cast drops the fraction: a centre at x 52.7 reads pixel column 52.
    EXPECT_TRUE(gxtest::pixelNear(skin.bone.c_str(), engine_.pixelAt(static_cast<int>(at.x), static_cast<int>(at.y)),
                                  skin.colour, 8));
    studio::Bone* hit = arm->getBoneAtPoint(at.x, at.y);
    // Must stop on null, since the next line dereferences the bone.
    ASSERT_NE(hit, nullptr) << skin.bone;
    EXPECT_EQ(hit->getName(), skin.bone);
  }
  // Beyond the arm's reach: the background, and no bone.
  EXPECT_TRUE(gxtest::pixelNear("beyond", engine_.pixelAt(150, 5), {0, 0, 0, 255}, 8));
  EXPECT_EQ(arm->getBoneAtPoint(150, 5), nullptr);

  const gx::Rect box = arm->getBoundingBox();
  // The box is in the parent's space, so each expected edge is shifted by the arm's position: a
  // left edge of -5 is compared with 35.
  EXPECT_NEAR(box.getMinX(), kArmatureAt.x + expected.box.getMinX(), 0.05f);
  EXPECT_NEAR(box.getMinY(), kArmatureAt.y + expected.box.getMinY(), 0.05f);
  EXPECT_NEAR(box.getMaxX(), kArmatureAt.x + expected.box.getMaxX(), 0.05f);
  EXPECT_NEAR(box.getMaxY(), kArmatureAt.y + expected.box.getMaxY(), 0.05f);
}

// Four arms at x 40, 45, 50 and 55 with three skins each must share a single draw call. A change
// of texture or other draw state between skins or arms would raise the count.
TEST_F(ArmatureRenderTest, SkinsOfOneSheetDrawInOneCall) {
  for (int i = 0; i < 4; ++i) {
    Armature* arm = posedArm(engine_.scene());
    arm->setPositionX(kArmatureAt.x + static_cast<float>(i) * 5.0f);
  }
  engine_.drawFrame();
  engine_.drawFrame();
  EXPECT_EQ(engine_.drawCalls(), 1);
}

TEST_F(ArmatureRenderTest, BatchNodeDrawsEveryRunOfArmatures) {
  studio::BatchNode* batch = studio::BatchNode::create();
  engine_.scene()->addChild(batch);
  Armature* first = posedArm(batch);
  gx::Sprite* between = gx::Sprite::createWithSpriteFrameName("arm_green.png");
  between->setPosition(140, 100);
  batch->addChild(between);
  // The children now run arm, sprite, arm, so the batch node meets two separate runs of armatures
  // and has to draw both.
  Armature* second = posedArm(batch);
  second->setPosition(kArmatureAt + gx::Vec2(0, 60));
  EXPECT_EQ(first->getBatchNode(), batch);
  engine_.drawFrame();
  engine_.drawFrame();
  const Expected expected = readExpected();
  const SkinProbe& upper = expected.skins.front();
  for (const gx::Vec2& origin : {kArmatureAt, kArmatureAt + gx::Vec2(0, 60)}) {
    const gx::Vec2 at = origin + upper.centre;
    EXPECT_TRUE(gxtest::pixelNear("each run", engine_.pixelAt(static_cast<int>(at.x), static_cast<int>(at.y)),
                                  upper.colour, 8));
  }
  EXPECT_TRUE(gxtest::pixelNear("the sprite between", engine_.pixelAt(140, 100), {0, 255, 0, 255}, 8));
  second->retain();  // the batch node held the only reference
  batch->removeChild(second, true);
  // Removal must clear the pointer that adding set, or the arm would still name a batch node it
  // has left.
  EXPECT_EQ(second->getBatchNode(), nullptr);
  second->release();
}

}  // namespace
