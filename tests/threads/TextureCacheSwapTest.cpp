// The texture cache's answers while a script replaces the director's scheduler: a load asked
// before a swap and answered after it, and a load asked after a second swap, must both be
// answered during frames. The loader thread decodes while the main thread swaps, so under
// ThreadSanitizer (`make tsan`) this also checks the hand-off of the decoded images.
#include <gtest/gtest.h>

#include <string>

#include "2d/Scene.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "base/Scheduler.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "support/TestData.h"
#include "support/TestGLView.h"

namespace {

void swapScheduler(gx::Director* director) {
  auto* next = new gx::Scheduler();
  director->setScheduler(next);
  next->release();
}

TEST(TextureCacheSwap, LoadsAreAnsweredAcrossSchedulerSwaps) {
  gxtest::TestGLView* view = gxtest::TestGLView::create(32, 32, true);
  ASSERT_NE(view, nullptr) << "no headless GL surface";
  gx::Director* director = gx::Director::getInstance();
  director->setOpenGLView(view);
  director->runWithScene(gx::Scene::create());
  gx::TextureCache* cache = director->getTextureCache();
  ASSERT_NE(cache, nullptr);

  int answered = 0;
  int withTexture = 0;
  auto answer = [&](gx::Texture2D* texture) {
    ++answered;
    if (texture != nullptr) ++withTexture;
  };
  auto framesUntilAnswered = [&](int count) {
    for (int frame = 0; frame < 300 && answered < count; ++frame) director->mainLoop();
    return answered;
  };

  // Swapped between the request and its answer.
  cache->addImageAsync(gxtest::dataPath("image/rgba.png"), answer);
  swapScheduler(director);
  EXPECT_EQ(framesUntilAnswered(1), 1) << "a load asked before a swap is answered after it";

  // Asked after another swap.
  swapScheduler(director);
  cache->addImageAsync(gxtest::dataPath("image/grey.png"), answer);
  EXPECT_EQ(framesUntilAnswered(2), 2) << "a load asked after a swap is answered";
  EXPECT_EQ(withTexture, 2);
  EXPECT_EQ(cache->getPendingCount(), 0);

  director->end();
  director->mainLoop();
  gx::PoolManager::getInstance()->getCurrentPool()->clear();
}

}  // namespace
