// A .csb tree written by tests/data/studio/csb.py, loaded through the loader and drawn: each
// sprite shows its image at its position, the half-transparent sprite blends over the one
// below, the missing image's label is drawn, and the embedded file stands where its project
// node puts it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "2d/Scene.h"
#include "editor-support/studio/loader/CSLoader.h"
#include "platform/FileUtils.h"
#include "support/SceneHarness.h"
#include "support/TestData.h"

namespace {

TEST(StudioSceneRenderTest, TheLoadedSceneShowsEverySpriteWhereItsOptionsPutIt) {
  gxtest::SceneHarness engine{240, 160, gxtest::SceneHarness::View::Flat2D};
  ASSERT_TRUE(engine.ok());
  gx::FileUtils::getInstance()->addSearchPath(gxtest::dataPath("studio"), true);
  gx::Node* root = gx::CSLoader::createNode("scene.csb");
  ASSERT_NE(root, nullptr);
  engine.scene()->addChild(root);
  engine.drawFrame();
  gx::CSLoader::destroyInstance();

  const gxtest::Pixel red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255};
  EXPECT_TRUE(gxtest::pixelNear("the sprite of red.png", engine.pixelAt(40, 40), red, 2));
  EXPECT_TRUE(gxtest::pixelNear("the sprite of the sheet's green frame", engine.pixelAt(100, 40), green, 2));
  // Blue at opacity 128 over yellow, as GL blends a premultiplied texture: one and one minus
  // the source alpha.
  const gxtest::Pixel blended{127, 127, 128, 255};
  EXPECT_TRUE(gxtest::pixelNear("the half-transparent sprite over the yellow one", engine.pixelAt(160, 40), blended, 3));
  EXPECT_TRUE(gxtest::pixelNear("the embedded file's sprite at the project node", engine.pixelAt(200, 120), blue, 2));
  const int labelPixels = engine.countPixels(0, 105, 140, 135, [](const gxtest::Pixel& p) { return p.r > 128; });
  EXPECT_GT(labelPixels, 30) << "the missing image's label is drawn";
  const int emptyPixels = engine.countPixels(0, 145, 240, 160, [](const gxtest::Pixel& p) { return p.r > 0; });
  EXPECT_EQ(emptyPixels, 0) << "nothing else is drawn along the top";
  if (HasFailure() || std::getenv("GX_SAVE_FRAMES")) engine.save(gxtest::SceneHarness::outputPath("studio_scene.png"));
}

// The editor's XML document of a scene, loaded on the simulator road, draws exactly the frame
// that the .csb file of the scene draws.
TEST(StudioSceneRenderTest, TheXmlDocumentOfASceneDrawsTheSameFrameAsItsCsbFile) {
  gxtest::SceneHarness engine{240, 160, gxtest::SceneHarness::View::Flat2D};
  ASSERT_TRUE(engine.ok());
  gx::FileUtils::getInstance()->addSearchPath(gxtest::dataPath("studio"), true);
  gx::FileUtils::getInstance()->addSearchPath(gxtest::dataPath(""), true);
  for (const char* scene : {"scene", "studio/widgets/all"}) {
    SCOPED_TRACE(scene);
    std::vector<uint8_t> csb = engine.frameOf(gx::CSLoader::createNode(std::string(scene) + ".csb"));
    std::vector<uint8_t> xml =
        engine.frameOf(gx::CSLoader::getInstance()->createNodeWithFlatBuffersForSimulator(std::string(scene) + ".csd"));
    ASSERT_EQ(csb.size(), xml.size());
    size_t differing = 0, drawn = 0;
    for (size_t i = 0; i < csb.size(); i += 4) {
      differing += csb[i] != xml[i] || csb[i + 1] != xml[i + 1] || csb[i + 2] != xml[i + 2] ? 1 : 0;
      drawn += csb[i] + csb[i + 1] + csb[i + 2] > 0 ? 1 : 0;
    }
    EXPECT_EQ(differing, 0u) << "pixels that differ between the two frames";
    EXPECT_GT(drawn, 1000u) << "the frames are not empty";
    if (HasFailure() || std::getenv("GX_SAVE_FRAMES")) engine.save(gxtest::SceneHarness::outputPath("studio_xml.png"));
  }
  gx::CSLoader::destroyInstance();
}

}  // namespace
