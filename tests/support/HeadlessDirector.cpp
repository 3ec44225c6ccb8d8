/*
 * Brings up the shared director on a test view, runs its loop one pass at a time and keeps a copy
 * of the pixels for the tests to query. When the view cannot be created, setup stops early, so
 * tests have to check ok() first.
 */
#include "support/HeadlessDirector.h"

#include "2d/AnimationCache.h"
#include "2d/SpriteFrameCache.h"
#include "base/AutoreleasePool.h"
#include "platform/GLView.h"
#include "renderer/Renderer.h"

namespace gxtest {

HeadlessDirector::HeadlessDirector(int width, int height) : width_(width), height_(height) {
  // A director left by an earlier test holds GL objects of a context that is gone.
  gx::Director::getInstance()->end();
  gx::Director::getInstance()->mainLoop();
  // Fetched again after the old director has ended and run one more pass, so no pointer from
  // before is kept.
  director_ = gx::Director::getInstance();
  view_ = TestGLView::create(width, height, true);
  if (view_ == nullptr) return;
  view_->setDesignResolutionSize(static_cast<float>(width), static_cast<float>(height),
                                 gx::RESOLUTION_EXACT_FIT);
  director_->setOpenGLView(view_);
  director_->setProjection(gx::Director::PROJECTION_2D);
  director_->setClearColor(gx::Color4F(0, 0, 0, 1));
}

// The caches go while the director is still running; the pool is cleared last, so it also drops
// whatever the teardown itself put there.
HeadlessDirector::~HeadlessDirector() {
  gx::AnimationCache::destroyInstance();
  gx::SpriteFrameCache::destroyInstance();
  director_->end();
  director_->mainLoop();
  gx::PoolManager::getInstance()->getCurrentPool()->clear();
}

void HeadlessDirector::frame() {
  director_->mainLoop();
  if (view_ != nullptr && view_->surface() != nullptr)
    frame_ = view_->surface()->readPixels(0, 0, width_, height_);
}

Pixel HeadlessDirector::pixelAt(int x, int y) const {
  // A point outside the surface, or a query before any frame was read back, gives a
  // value-initialized pixel.
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || frame_.empty()) return {};
  // Four bytes per pixel, rows from the bottom: at width 64, (5, 2) starts at byte (2 * 64 + 5) *
  // 4 = 532.
  const uint8_t* p =
      &frame_[(static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4];
  return {p[0], p[1], p[2], p[3]};
}

ssize_t HeadlessDirector::drawCalls() const {
  return director_->getRenderer()->getDrawnBatches();
}

ssize_t HeadlessDirector::drawnVertices() const {
  return director_->getRenderer()->getDrawnVertices();
}

}  // namespace gxtest
