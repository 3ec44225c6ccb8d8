/*
 * Builds a director, view and running scene for one test, steps them frame by frame on a fixed
 * clock and copies each frame back for probing. The constructor first clears what an earlier test
 * left in the process-wide director and GL caches, and the destructor purges the director again.
 * Because that state is global, two harnesses must not be alive at once. If the view cannot be
 * made the constructor stops early, so ok() has to be checked before the scene is used.
 */
#include "support/SceneHarness.h"

#include <gtest/gtest.h>

#include "2d/Scene.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "host/GLES.h"
#include "host/ImageWriter.h"
#include "host/Screen.h"
#include "platform/GLView.h"
#include "platform/ios/CCEAGLView.h"
#include "platform/ios/GLViewImpl.h"
#include "renderer/Renderer.h"
#include "support/TestGLView.h"

namespace gxtest {

namespace {

// Asks for an existing director only, so that none is created just to be ended. The purge takes
// end() followed by one main loop pass; clearing the pool then releases the objects still waiting
// there.
void purgeDirector() {
  gx::Director* director = gx::Director::getInstanceIfCreated();
  if (director == nullptr) return;
  director->end();
  director->mainLoop();
  gx::PoolManager::getInstance()->getCurrentPool()->clear();
}

}  // namespace

SceneHarness::SceneHarness(int width, int height, View view, bool physics, Surface surface)
    : width_(width), height_(height) {
  // A director left by an earlier test holds programs of another context.
  purgeDirector();
  forgetEngineGLState();
  host::setClock(&clock_);
  if (surface == Surface::Platform) {
    const float scale = host::mainScreen().scale;
    // The format is a static shared by all views of this class, so it is changed just for this
    // creation and put back before the null check can return.
    const char* previousFormat = gx::GLViewImpl::_pixelFormat;
    gx::GLViewImpl::_pixelFormat = gx::kEAGLColorFormatRGBA8;
    gx::GLViewImpl* platformView = gx::GLViewImpl::createWithRect(
        "gx-test", gx::Rect(0, 0, static_cast<float>(width) / scale, static_cast<float>(height) / scale));
    gx::GLViewImpl::_pixelFormat = previousFormat;
    if (platformView == nullptr) return;
    // Drops whatever was cached while the view was being made.
    forgetEngineGLState();
    view_ = platformView;
    surface_ = &static_cast<gx::CCEAGLView*>(platformView->getEAGLView())->renderer().context();
  } else {
    TestGLView* testView = TestGLView::create(width, height, true);
    if (testView == nullptr) return;
    view_ = testView;
    // Borrowed from the view in both branches; the harness never deletes it.
    surface_ = testView->surface();
  }
  gx::Director* director = gx::Director::getInstance();
  if (view == View::Flat2D) {
    view_->setDesignResolutionSize(static_cast<float>(width), static_cast<float>(height),
                                   gx::RESOLUTION_EXACT_FIT);
  }
  director->setOpenGLView(view_);
  if (view == View::Flat2D) {
    director->setProjection(gx::Director::PROJECTION_2D);
    director->setClearColor(gx::Color4F(0, 0, 0, 1));
  }
  scene_ = physics ? gx::Scene::createWithPhysics() : gx::Scene::create();
  // No frame is drawn here, so the frame stays empty and pixel probes give zeros until
  // drawFrame().
  director->runWithScene(scene_);
}

SceneHarness::~SceneHarness() {
  // The purge runs a main loop pass, so it comes while clock_ is still installed; the clock is
  // then unhooked before the member is destroyed.
  purgeDirector();
  host::setClock(nullptr);
}

gx::CCEAGLView* SceneHarness::eaglView() const {
  return view_ != nullptr ? static_cast<gx::CCEAGLView*>(view_->getEAGLView()) : nullptr;
}

gx::Director* SceneHarness::director() const {
  return gx::Director::getInstance();
}

std::vector<uint8_t> SceneHarness::frameOf(gx::Node* root) {
  // EXPECT_NE records the failure but lets the function go on, hence the separate return. The
  // scene is null if the harness did not come up, so ok() must hold here.
  EXPECT_NE(root, nullptr);
  if (root == nullptr) return std::vector<uint8_t>();
  scene()->addChild(root);
  drawFrame();
  root->removeFromParent();
  return frame_;
}

void SceneHarness::drawFrame() {
  if (surface_ == nullptr) return;
  // Advancing first gives this frame its own step of 16,667 microseconds; 60 frames add up to
  // about one second whatever the machine's speed.
  clock_.advance();
  director()->mainLoop();
  frame_ = surface_->readPixels(0, 0, width_, height_);
}

ssize_t SceneHarness::drawCalls() const {
  return director()->getRenderer()->getDrawnBatches();
}

ssize_t SceneHarness::drawnVertices() const {
  return director()->getRenderer()->getDrawnVertices();
}

// Gives all zeros outside the surface or without a frame. With a width of 320, (5, 1) starts at
// byte (320 + 5) * 4 = 1300.
Pixel SceneHarness::pixelAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || frame_.empty()) return {};
  const uint8_t* p = &frame_[(static_cast<size_t>(y) * width_ + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

int SceneHarness::countPixels(int x0, int y0, int x1, int y1,
                              const std::function<bool(const Pixel&)>& predicate) const {
  // The far edges are excluded, so (0, 0, 2, 3) visits 6 pixels. Positions outside the surface are
  // visited too, as zero pixels, and count if the predicate accepts those.
  int count = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      if (predicate(pixelAt(x, y))) ++count;
    }
  }
  return count;
}

bool SceneHarness::save(const std::string& path) const {
  if (frame_.empty()) return false;
  const std::vector<uint8_t> topDown = host::flipRowsVertically(frame_.data(), width_, height_, 4);
  return host::writePngFile(path, topDown.data(), width_, height_, true);
}

// Only joins the path; no file or folder is created.
std::string SceneHarness::outputPath(const std::string& name) {
  return std::string(GX_TEST_BINARY_DIR) + "/" + name;
}

::testing::AssertionResult pixelNear(const char* label, const Pixel& actual, const Pixel& expected,
                                     int tolerance) {
  if (actual.near(expected, tolerance)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << label << ": " << describe(actual) << " is not within " << tolerance
                                       << " of " << describe(expected);
}

}  // namespace gxtest
