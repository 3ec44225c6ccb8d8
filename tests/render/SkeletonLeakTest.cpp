// Every skeleton fixture loaded by the scene nodes, played for a few frames and let go: the
// nodes own what the runtime made for them (atlas, skeleton data, skeleton, animation state,
// the listeners hung on track entries), so nothing may outlive them. The test build checks
// leaks when the process ends, and ctest runs each case as a process of its own, so a leak
// fails the case that made it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "RenderTestHelpers.h"
#include "2d/Scene.h"
#include "editor-support/skel/Atlas.h"
#include "editor-support/skel/SkeletonAnimation.h"
#include "editor-support/skel/SkeletonData.h"
#include "editor-support/skel/SkeletonRenderer.h"
#include "support/LogCapture.h"
#include "support/SceneHarness.h"
#include "support/TestData.h"

using namespace skel;

namespace {

constexpr int kFramesPerAnimation = 4;

using gxtest::skelFixture;

// The fixtures of a folder with the extension, in a stable order.
std::vector<std::string> fixturesIn(const std::string& folder, const std::string& extension) {
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::directory_iterator(skelFixture(folder))) {
    if (entry.is_regular_file() && entry.path().extension() == extension) paths.push_back(entry.path().string());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

struct AtlasDeleter {
  void operator()(spAtlas* atlas) const { spAtlas_dispose(atlas); }
};

class SkeletonLeakTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(engine_.ok()); }

  // Plays every animation of the node in turn, with listeners on the state and on each
  // entry, a mix and a queued second track; then takes the node out of the scene and lets
  // the frame's pool free it.
  void play(SkeletonAnimation* node) {
    int notifications = 0;
    node->setStartListener([&](int) { ++notifications; });
    node->setCompleteListener([&](int, int) { ++notifications; });
    node->setEventListener([&](int, spEvent*) { ++notifications; });
    engine_.scene()->addChild(node);
    const spSkeletonData* data = node->getSkeleton()->data;
    for (int i = 0; i < data->animationsCount; ++i) {
      const std::string name = data->animations[i]->name;
      const std::string next = data->animations[(i + 1) % data->animationsCount]->name;
      node->setMix(name, next, 0.05f);
      spTrackEntry* entry = node->setAnimation(0, name, true);
      ASSERT_NE(entry, nullptr) << name;
      node->setTrackEndListener(entry, [&](int) { ++notifications; });
      node->setTrackEventListener(entry, [&](int, spEvent*) { ++notifications; });
      node->addAnimation(1, next, false, 0.02f);
      for (int frame = 0; frame < kFramesPerAnimation; ++frame) engine_.drawFrame();
    }
    EXPECT_GT(notifications, 0);
    node->clearTrack(1);
    engine_.drawFrame();
    node->removeFromParent();
    engine_.drawFrame();
  }

  gxtest::SceneHarness engine_{128, 128, gxtest::SceneHarness::View::Flat2D};
};

TEST_F(SkeletonLeakTest, EveryFixtureLoadsPlaysAndIsFreedByTheAnimationNode) {
  gxtest::LogCapture log;  // the malformed fixtures are refused with a message
  int loaded = 0;
  for (const std::string& json : fixturesIn("", ".json")) {
    SCOPED_TRACE(json);
    SkeletonAnimation* node = SkeletonAnimation::createWithFile(json, skelFixture("parts.atlas"));
    ASSERT_NE(node, nullptr);
    ++loaded;
    play(node);
  }
  EXPECT_GE(loaded, 3);
  // Refused files free what the reader had made before it stopped.
  for (const std::string& json : fixturesIn("malformed", ".json")) {
    SCOPED_TRACE(json);
    SkeletonAnimation* node = SkeletonAnimation::createWithFile(json, skelFixture("parts.atlas"));
    if (node != nullptr) play(node);
  }
  for (const std::string& atlas : fixturesIn("malformed", ".atlas")) {
    SCOPED_TRACE(atlas);
    SkeletonAnimation* node = SkeletonAnimation::createWithFile(skelFixture("plain.json"), atlas);
    if (node != nullptr) play(node);
  }
  engine_.drawFrame();
}

TEST_F(SkeletonLeakTest, EveryFixtureDrawnOverAnAtlasTheCallerKeepsIsFreed) {
  gxtest::LogCapture log;
  std::unique_ptr<spAtlas, AtlasDeleter> atlas(
      spAtlas_createFromFile(skelFixture("parts.atlas").c_str(), nullptr));
  ASSERT_NE(atlas, nullptr);
  std::vector<std::string> files = fixturesIn("", ".json");
  const std::vector<std::string> malformed = fixturesIn("malformed", ".json");
  files.insert(files.end(), malformed.begin(), malformed.end());
  for (const std::string& json : files) {
    SCOPED_TRACE(json);
    SkeletonRenderer* node = SkeletonRenderer::createWithFile(json, atlas.get());
    if (node == nullptr) continue;
    engine_.scene()->addChild(node);
    spSkeleton_updateWorldTransform(node->getSkeleton());
    for (int frame = 0; frame < kFramesPerAnimation; ++frame) engine_.drawFrame();
    node->removeFromParent();
  }
  // The nodes go with this frame's pool, before the atlas they draw from.
  engine_.drawFrame();
}

}  // namespace
