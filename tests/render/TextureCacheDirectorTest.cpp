// Under a running director the texture cache's main-thread poll runs on the director's
// scheduler by itself: asynchronous loads are answered during frames, one image per frame,
// and a file that cannot be decoded is answered with no texture.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "2d/Scene.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "support/TestData.h"
#include "support/TestGLView.h"

TEST(TextureCacheDirector, AsyncLoadsAreAnsweredDuringFramesOnePerFrame) {
  gxtest::TestGLView* view = gxtest::TestGLView::create(32, 32, true);
  ASSERT_NE(view, nullptr) << "no headless GL surface";
  gx::Director* director = gx::Director::getInstance();
  director->setOpenGLView(view);
  director->runWithScene(gx::Scene::create());
  gx::TextureCache* cache = director->getTextureCache();
  ASSERT_NE(cache, nullptr);

  const std::vector<std::string> files = {gxtest::dataPath("image/rgba.png"),
                                          gxtest::dataPath("image/grey.png"),
                                          gxtest::dataPath("image/no-such-file.png")};
  std::vector<std::pair<int, bool>> answers;  // (frame, texture given)
  int frame = 0;
  for (const std::string& file : files) {
    cache->addImageAsync(file,
                         [&](gx::Texture2D* texture) { answers.emplace_back(frame, texture != nullptr); });
  }
  for (; frame < 600 && answers.size() < files.size(); ++frame) director->mainLoop();

  ASSERT_EQ(answers.size(), files.size());
  EXPECT_EQ(std::count_if(answers.begin(), answers.end(), [](auto& a) { return a.second; }), 2);
  for (size_t i = 1; i < answers.size(); ++i) EXPECT_LT(answers[i - 1].first, answers[i].first);
  EXPECT_NE(cache->getTextureForKey(files[0]), nullptr);

  director->end();
  director->mainLoop();
  gx::PoolManager::getInstance()->getCurrentPool()->clear();
}
