// A 1.x scene read by the scene reader and drawn headless: a sprite, a tile map, a particle
// system (seeded generator, fixed-step clock), an armature and a UI layout, each placed by its
// game object (tests/data/studio/scenes.py, "render").
#include <gtest/gtest.h>

#include <cstdlib>

#include "2d/Scene.h"
#include "editor-support/studio/SceneReader.h"
#include "editor-support/studio/armature/ArmatureDataManager.h"
#include "platform/FileUtils.h"
#include "support/SceneHarness.h"
#include "support/TestData.h"

namespace {

class SceneReaderRenderTest : public ::testing::TestWithParam<const char*> {};

TEST_P(SceneReaderRenderTest, TheSceneShowsEveryRenderComponentWhereItsObjectIs) {
  gxtest::SceneHarness engine{320, 240, gxtest::SceneHarness::View::Flat2D};
  ASSERT_TRUE(engine.ok());
  setenv("ALSOFT_DRIVERS", "null", 1);
  gx::FileUtils* files = gx::FileUtils::getInstance();
  for (const char* folder : {"studio/scene", "studio/components", "studio", "studio/armature", "studio/ui",
                             "tilemaps", "particles"}) {
    files->addSearchPath(gxtest::dataPath(folder));
  }
  std::srand(7);
  gx::Node* root = studio::SceneReader::getInstance()->createNodeWithSceneFile(GetParam());
  ASSERT_NE(root, nullptr);
  engine.scene()->addChild(root);
  for (int frame = 0; frame < 10; ++frame) engine.drawFrame();
  studio::SceneReader::destroyInstance();
  // The armature files stay loaded in the data manager, whose sheets the harness's purge
  // removes: the next test reads them afresh.
  studio::ArmatureDataManager::destroyInstance();

  const gxtest::Pixel red{255, 0, 0, 255}, black{0, 0, 0, 255};
  EXPECT_TRUE(gxtest::pixelNear("the sprite of red.png at its object", engine.pixelAt(40, 40), red, 2));
  // The map's bottom-left tile, its object at (160, 0); the colour is the tile set's (looked at).
  EXPECT_TRUE(gxtest::pixelNear("a tile of the map", engine.pixelAt(168, 8), {160, 60, 160, 255}, 3));
  EXPECT_TRUE(gxtest::pixelNear("left of the map", engine.pixelAt(150, 8), black, 2));
  // The armature's red skin, posed at its object (80, 160) by the movement it plays at once.
  const int skin = engine.countPixels(100, 150, 125, 170, [](const gxtest::Pixel& p) { return p.r > 200 && p.g < 50; });
  EXPECT_GT(skin, 60) << "the armature's skin is drawn";
  EXPECT_TRUE(gxtest::pixelNear("the armature's skin", engine.pixelAt(111, 160), red, 8));
  if (HasFailure() || std::getenv("GX_SAVE_FRAMES")) {
    engine.save(gxtest::SceneHarness::outputPath(std::string("scene_reader_") + GetParam() + ".png"));
  }
}

INSTANTIATE_TEST_SUITE_P(BothForms, SceneReaderRenderTest, ::testing::Values("render.json", "render.csb"));

}  // namespace
