// The particle, tile-map and armature node readers of the .csb road, through the loader:
// tests/data/studio/nodes.py writes the files (nodes/*.csb, the maps of the tile-number check
// and the pose armature under the name its file gives).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "2d/Label.h"
#include "2d/ParticleSystemQuad.h"
#include "2d/Scene.h"
#include "2d/TMXTiledMap.h"
#include "2d/TMXXMLParser.h"
#include "editor-support/studio/armature/Armature.h"
#include "editor-support/studio/armature/ArmatureAnimation.h"
#include "editor-support/studio/armature/ArmatureDataManager.h"
#include "editor-support/studio/loader/ArmatureNodeReader.h"
#include "editor-support/studio/loader/CSLoader.h"
#include "editor-support/studio/loader/GameMapReader.h"
#include "platform/FileUtils.h"
#include "support/SceneHarness.h"
#include "support/TestData.h"

using gx::CSLoader;
using gx::Node;

namespace {

// The text of the node's one child label, or "(no label)".
std::string labelOf(Node* node) {
  // The count is checked first because front() on an empty list is undefined. No case expects the
  // placeholder text, so a node without a label fails the comparison with a readable message.
  if (node == nullptr || node->getChildrenCount() != 1) return "(no label)";
  auto* label = dynamic_cast<gx::Label*>(node->getChildren().front());
  return label != nullptr ? label->getString() : "(no label)";
}

class NodeReadersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine_.ok());
    // The paths are saved before the test folder is added, so that TearDown can restore the list
    // without it. The folder goes to the front, so the test's files are found before others of the
    // same name.
    searchPaths_ = gx::FileUtils::getInstance()->getSearchPaths();
    gx::FileUtils::getInstance()->addSearchPath(gxtest::dataPath(""), true);
    // Armature data is shared between tests, so it is dropped here as well as in TearDown: a
    // record left by an earlier test could hide a data file that fails to load.
    studio::ArmatureDataManager::destroyInstance();
  }
  void TearDown() override {
    CSLoader::destroyInstance();
    studio::ArmatureDataManager::destroyInstance();
    gx::FileUtils::getInstance()->setSearchPaths(searchPaths_);
  }

  // The scene takes the tree as a child and so keeps it alive for the rest of the test. Null is
  // passed on for the caller to assert.
  Node* load(const std::string& name) {
    Node* node = CSLoader::createNode(name);
    if (node != nullptr) engine_.scene()->addChild(node);
    return node;
  }

  std::vector<std::string> searchPaths_;
  gxtest::SceneHarness engine_{160, 120, gxtest::SceneHarness::View::Flat2D};
};

TEST_F(NodeReadersTest, TheTileNumberCheckNamesTheFirstLayerWithoutAUsableTile) {
  struct Case {
    const char* file;
    bool valid;
    const char* layer;
  };
  // The layer is named only when the check fails because of one. A valid map and a map with no
  // layers both give an empty name, so the returned bool has to tell them apart.
  const Case cases[] = {
      {"gid_zero.tmx", false, "blank"},
      {"gid_two_sets.tmx", true, ""},      // 5 is below the second set's 10 but not the first's 1
      {"gid_flipped.tmx", true, ""},       // 3 with the flip bit counts as 3
      {"gid_flip_only.tmx", false, "marks"},  // flip bits alone are no tile
      {"gid_hidden.tmx", true, ""},
      {"gid_no_layers.tmx", false, ""},
      {"gid_no_tilesets.tmx", false, "lonely"},
      {"gid_second_bad.tmx", false, "bad"},  // an invisible layer between passes
      {"gid_short.tmx", true, ""},
      {"gid_short_empty.tmx", false, "short"},
  };
  for (const Case& c : cases) {
    gx::TMXMapInfo* info = gx::TMXMapInfo::create(gxtest::dataPath(std::string("studio/nodes/") + c.file));
    ASSERT_NE(info, nullptr) << c.file;
    // A value that no case expects, so the comparison also proves that checkGids writes the name
    // when the map is valid.
    std::string layer = "(unset)";
    EXPECT_EQ(studio::GameMapReader::checkGids(*info, layer), c.valid) << c.file;
    EXPECT_EQ(layer, c.layer) << c.file;
  }
}

TEST_F(NodeReadersTest, ParticleAndMapNodesBuildTheirNodeOrAnErrorNodeThatSaysWhy) {
  Node* root = load("studio/nodes/nodes.csb");
  ASSERT_NE(root, nullptr);

  // A dynamic_cast of null is null, so the assert below catches a missing child as well as one of
  // the wrong type.
  auto* particles = dynamic_cast<gx::ParticleSystemQuad*>(root->getChildByName("particles"));
  ASSERT_NE(particles, nullptr);
  EXPECT_EQ(particles->getPositionType(), gx::ParticleSystem::PositionType::GROUPED);
  EXPECT_EQ(particles->getPosition(), gx::Vec2(30, 40));
  EXPECT_EQ(particles->getTag(), 3);
  // A list that is found but does not load differs from one that is missing: the missing one gets
  // an error node, as particleMissing shows below.
  EXPECT_EQ(root->getChildByName("particleBroken"), nullptr) << "a list that does not load leaves the node out";

  auto* map = dynamic_cast<gx::TMXTiledMap*>(root->getChildByName("map"));
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->getPosition(), gx::Vec2(10, 20));
  EXPECT_EQ(map->getTag(), 4);

  struct ErrorCase {
    const char* name;
    const char* label;
  };
  // The text before " missed" is the file that was looked for. For a frame of a sheet it is empty,
  // so those labels begin with a space.
  const ErrorCase errors[] = {
      {"particleFrame", " missed"},  // a frame of a sheet is no particle list
      {"particleMissing", "nope.plist missed"},
      {"mapBlank", "Some error of gid are in TMX Layer 'blank'"},
      {"mapMissing", "studio/nodes/none.tmx missed"},
      {"mapFrame", " missed"},
  };
  for (const ErrorCase& c : errors) {
    // An error node keeps the name of the node it stands in for, which is how it can be found
    // here.
    Node* node = root->getChildByName(c.name);
    ASSERT_NE(node, nullptr) << c.name;
    EXPECT_EQ(dynamic_cast<gx::ParticleSystem*>(node), nullptr) << c.name;
    EXPECT_EQ(dynamic_cast<gx::TMXTiledMap*>(node), nullptr) << c.name;
    EXPECT_EQ(labelOf(node), c.label) << c.name;
  }
  EXPECT_EQ(root->getChildByName("particleFrame")->getPosition(), gx::Vec2(5, 6)) << "the node keeps its options";
  Node* blank = root->getChildByName("mapBlank");
  EXPECT_EQ(blank->getPosition(), gx::Vec2(7, 8));
  EXPECT_EQ(blank->getScaleX(), 1.0f) << "the bad-map node shows at scale 1";
  EXPECT_EQ(blank->getScaleY(), 1.0f);
}

TEST_F(NodeReadersTest, ArmatureNodesShowTheirMovementPausedOrPlayingIt) {
  Node* root = load("studio/nodes/nodes.csb");
  ASSERT_NE(root, nullptr);
  // Gives null both for a missing child and for one that is not an armature, so each result is
  // asserted before use.
  auto armature = [root](const char* name) { return dynamic_cast<studio::Armature*>(root->getChildByName(name)); };
  studio::Armature* paused = armature("armPaused");
  studio::Armature* once = armature("armOnce");
  studio::Armature* looping = armature("armDefaults");
  ASSERT_NE(paused, nullptr);
  ASSERT_NE(once, nullptr);
  ASSERT_NE(looping, nullptr);

  EXPECT_NE(paused->getBone("hand"), nullptr) << "the armature is built from the data file's record";
  EXPECT_EQ(paused->getPosition(), gx::Vec2(50, 60)) << "the common properties come after the bones";
  for (studio::Armature* arm : {paused, once, looping}) {
    EXPECT_EQ(arm->getAnimation()->getCurrentMovementID(), "reach") << arm->getName();
  }
  EXPECT_TRUE(paused->getAnimation()->isPause());
  // Frame 0 shows that the paused armature stands at the start of its movement, with the movement
  // already chosen.
  EXPECT_EQ(paused->getAnimation()->getCurrentFrameIndex(), 0);
  EXPECT_FALSE(once->getAnimation()->isPause());
  EXPECT_FALSE(looping->getAnimation()->isPause()) << "a table without the flags plays";

  // The movement is 10 frames long: well past its end a single play has completed, a loop not.
  for (int step = 0; step < 30; ++step) {
    // The animations are stepped by hand, so the result does not depend on real time. Thirty steps
    // of 1/60 second make half a second of play.
    once->getAnimation()->update(1.0f / 60);
    looping->getAnimation()->update(1.0f / 60);
  }
  EXPECT_TRUE(once->getAnimation()->isComplete());
  EXPECT_FALSE(looping->getAnimation()->isComplete());

  // Three nodes of one data file: its folder joins the search paths each time.
  const std::string folder = gxtest::dataPath("studio/pose/");
  const auto& paths = gx::FileUtils::getInstance()->getSearchPaths();
  // Entries are compared as whole strings, so the folder needs its closing slash. The count of 3
  // also shows that repeats are kept in the list; TearDown removes them by restoring the saved
  // paths.
  EXPECT_EQ(std::count(paths.begin(), paths.end(), folder), 3) << folder;
}

TEST_F(NodeReadersTest, TheArmatureNameIsTheLastSegmentWithoutItsSuffix) {
  struct Case {
    const char* path;
    const char* name;
  };
  // Both slashes separate, and whichever comes last counts: "anim/sub\hero.json" is cut at the
  // backslash to "hero.json", then to "hero". The separator has to be dealt with before the dot,
  // or "an.im/hero" would give "an". Only the last suffix goes, so "hero.tar.xml" keeps ".tar".
  const Case cases[] = {
      {"anim/hero.ExportJson", "hero"},
      {"anim\\hero.csb", "hero"},
      {"anim/sub\\hero.json", "hero"},
      {"anim\\sub/hero.json", "hero"},
      {"anim/hero", "hero"},
      {"an.im/hero", "hero"},  // the dot before the separator is not a suffix
      {"hero", "hero"},
      {"hero.tar.xml", "hero.tar"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ArmatureNodeReader::getInstance()->getArmatureName(c.path), c.name) << c.path;
}

}  // namespace
