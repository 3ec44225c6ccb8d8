// A headless director draws frames of a scene seen by a user camera and the default camera:
// every frame has one pass per camera, the user camera's first, and nodes appear only in
// the passes of the cameras their mask names. A probe node paints the whole surface in its
// camera's colour while it is visited; passes are drawn completely one after the other, so
// the colour left on screen is that of the last pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2d/Animation.h"
#include "2d/AnimationCache.h"
#include "2d/Camera.h"
#include "2d/Scene.h"
#include "2d/SpriteFrame.h"
#include "2d/SpriteFrameCache.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "host/Clock.h"
#include "host/GLES.h"
#include "renderer/RenderContext.h"
#include "renderer/Texture2D.h"
#include "support/LogCapture.h"
#include "support/TestGLView.h"

namespace {

using Log = std::vector<std::string>;

// Paints the surface in the colour of the camera whose pass visits it.
class CameraProbe : public gx::Node {
 public:
  static CameraProbe* create(const std::string& name, Log* log) {
    auto* probe = new CameraProbe(name, log);
    probe->autorelease();
    return probe;
  }
  void draw(gx::Renderer*, const gx::Mat4&, uint32_t) override {
    const bool isDefault = gx::Camera::getVisitingCamera()->getCameraFlag() == gx::CameraFlag::DEFAULT;
    log_->push_back(name_ + (isDefault ? " default" : " user"));
    // The drawing layer sees the same pass through the director's render context.
    EXPECT_EQ(gx::RenderContext::get().isVisitingNonDefaultCamera(), !isDefault);
    EXPECT_EQ(gx::RenderContext::get().getRenderer(), gx::Director::getInstance()->getRenderer());
    glClearColor(isDefault ? 0.0f : 1.0f, isDefault ? 1.0f : 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  }

 private:
  CameraProbe(std::string name, Log* log) : name_(std::move(name)), log_(log) {}
  std::string name_;
  Log* log_;
};

}  // namespace

TEST(DirectorCameras, HundredFramesDrawTheUserCameraFirstAndTheDefaultCameraLast) {
  host::FixedStepClock clock(16'667);
  host::setClock(&clock);
  gxtest::TestGLView* view = gxtest::TestGLView::create(64, 48, true);
  ASSERT_NE(view, nullptr) << "no headless GL surface";
  gx::Director* director = gx::Director::getInstance();
  director->setOpenGLView(view);
  EXPECT_EQ(director->getWinSize().width, 64);

  Log log;
  gx::Scene* scene = gx::Scene::create();
  gx::Camera* user = gx::Camera::createOrthographic(64, 48, -1024, 1024);
  user->setCameraFlag(gx::CameraFlag::USER1);
  // Added before the probes but after the default camera: the list order alone would put
  // the default camera's pass first.
  scene->addChild(user);
  auto* both = CameraProbe::create("both", &log);
  both->setCameraMask(static_cast<unsigned short>(gx::CameraFlag::DEFAULT) |
                      static_cast<unsigned short>(gx::CameraFlag::USER1));
  scene->addChild(both);
  auto* defaultOnly = CameraProbe::create("defaultOnly", &log);  // mask 1
  scene->addChild(defaultOnly);
  director->runWithScene(scene);

  int framesChecked = 0;
  for (int frame = 0; frame < 100; ++frame) {
    log.clear();
    clock.advance();
    director->mainLoop();
    // The first tick switches to the scene and already draws it.
    ASSERT_EQ(log, (Log{"both user", "both default", "defaultOnly default"})) << "frame " << frame;
    std::vector<uint8_t> pixel = view->surface()->readPixels(32, 24, 1, 1);
    ASSERT_EQ(pixel.size(), 4u);
    EXPECT_EQ(pixel[0], 0);  // green: the default camera's pass came last
    EXPECT_EQ(pixel[1], 255);
    ++framesChecked;
  }
  EXPECT_EQ(framesChecked, 100);
  EXPECT_EQ(view->swapCount(), 100);
  EXPECT_EQ(director->getTotalFrames(), 100u);

  // An invisible default camera leaves only the user camera's pass.
  scene->getDefaultCamera()->setVisible(false);
  log.clear();
  director->mainLoop();
  EXPECT_EQ(log, (Log{"both user"}));

  director->end();
  director->mainLoop();
  host::setClock(nullptr);
  gx::PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST(DirectorCameras, ProjectionChangeReinitialisesTheDefaultCamera) {
  gxtest::TestGLView* view = gxtest::TestGLView::create(64, 48, true);
  ASSERT_NE(view, nullptr) << "no headless GL surface";
  gx::Director* director = gx::Director::getInstance();
  director->setOpenGLView(view);
  gx::Scene* scene = gx::Scene::create();
  gx::Camera* camera = scene->getDefaultCamera();
  EXPECT_EQ(camera->getType(), gx::Camera::Type::PERSPECTIVE);
  director->setProjection(gx::Director::PROJECTION_2D);
  EXPECT_EQ(camera->getType(), gx::Camera::Type::ORTHOGRAPHIC);

  // Under the 2D projection the world and the window agree: (0, 48) on screen is the
  // bottom-left corner of the view, on the near plane.
  gx::Vec3 world;
  const gx::Vec3 screen(0, 48, 0);
  camera->unproject(gx::Size(64, 48), &screen, &world);
  EXPECT_NEAR(world.x, 0, 1e-3);
  EXPECT_NEAR(world.y, 0, 1e-3);

  director->end();
  director->mainLoop();
  gx::PoolManager::getInstance()->getCurrentPool()->clear();
}

// Ending the director resets the engine's caches: sprite frames, animations and programs of
// the old director are gone, so the next director starts clean.
TEST(DirectorReset, EndingTheDirectorEmptiesTheFrameAndAnimationCaches) {
  gxtest::TestGLView* view = gxtest::TestGLView::create(32, 32, true);
  ASSERT_NE(view, nullptr) << "no headless GL surface";
  gx::Director* director = gx::Director::getInstance();
  director->setOpenGLView(view);
  auto* texture = new gx::Texture2D();
  gx::SpriteFrameCache::getInstance()->addSpriteFrame(
      gx::SpriteFrame::createWithTexture(texture, gx::Rect(0, 0, 4, 4)), "kept.png");
  gx::AnimationCache::getInstance()->addAnimation(gx::Animation::create(), "walk");
  ASSERT_NE(gx::SpriteFrameCache::getInstance()->getSpriteFrameByName("kept.png"), nullptr);

  director->end();
  director->mainLoop();
  gx::PoolManager::getInstance()->getCurrentPool()->clear();

  EXPECT_EQ(gx::SpriteFrameCache::getInstance()->getSpriteFrameByName("kept.png"), nullptr);
  EXPECT_EQ(gx::AnimationCache::getInstance()->getAnimation("walk"), nullptr);
  gx::SpriteFrameCache::destroyInstance();
  gx::AnimationCache::destroyInstance();
  texture->release();
}
