// A .csb tree of a tile map, a particle system and an armature node (written by
// tests/data/studio/nodes.py), loaded through the loader and drawn: the map's tiles and the
// armature's skins show where the tree puts them.
#include <gtest/gtest.h>

#include <cstdlib>

#include "2d/ParticleSystemQuad.h"
#include "2d/Scene.h"
#include "editor-support/studio/armature/ArmatureDataManager.h"
#include "editor-support/studio/loader/CSLoader.h"
#include "platform/FileUtils.h"
#include "support/SceneHarness.h"
#include "support/TestData.h"

namespace {

TEST(NodeReadersRenderTest, TheMapTilesAndTheArmatureSkinsShowWhereTheTreePutsThem) {
  gxtest::SceneHarness engine{160, 120, gxtest::SceneHarness::View::Flat2D};
  ASSERT_TRUE(engine.ok());
  studio::ArmatureDataManager::destroyInstance();
  gx::FileUtils::getInstance()->addSearchPath(gxtest::dataPath(""), true);
  gx::Node* root = gx::CSLoader::createNode("studio/nodes/render.csb");
  ASSERT_NE(root, nullptr);
  engine.scene()->addChild(root);
  engine.drawFrame();
  engine.drawFrame();
  gx::CSLoader::destroyInstance();

  const gxtest::Pixel red{255, 0, 0, 255}, green{0, 255, 0, 255}, black{0, 0, 0, 255};
  // The map at the origin: 4 x 2 cells of 16 points, its top row red, its bottom row green.
  EXPECT_TRUE(gxtest::pixelNear("a tile of the map's top row", engine.pixelAt(24, 24), red, 2));
  EXPECT_TRUE(gxtest::pixelNear("a tile of the map's bottom row", engine.pixelAt(56, 8), green, 2));
  EXPECT_TRUE(gxtest::pixelNear("right of the map", engine.pixelAt(70, 8), black, 2));
  // The armature at (100, 60), paused at the first frame: its bones at rest, 40 points apart.
  EXPECT_TRUE(gxtest::pixelNear("the upper bone's skin", engine.pixelAt(100, 60), red, 2));
  EXPECT_TRUE(gxtest::pixelNear("the fore bone's skin", engine.pixelAt(140, 60), green, 2));
  EXPECT_TRUE(gxtest::pixelNear("between the skins", engine.pixelAt(120, 60), black, 2));
  auto* particles = dynamic_cast<gx::ParticleSystemQuad*>(root->getChildByName("particles"));
  ASSERT_NE(particles, nullptr);
  EXPECT_TRUE(particles->isActive());
  if (HasFailure() || std::getenv("GX_SAVE_FRAMES")) engine.save(gxtest::SceneHarness::outputPath("node_readers.png"));
  studio::ArmatureDataManager::destroyInstance();
}

}  // namespace
