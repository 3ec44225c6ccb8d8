// The armature loader thread under load: twenty files decode on it while the main thread
// creates, reads and removes armature data in the same manager. Every file defines the same
// armature, so the loader keeps displacing records the main thread may be holding. Under
// ThreadSanitizer (`make tsan`) this checks the registries' lock, the queues and the wake-up.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "base/AutoreleasePool.h"
#include "base/RefPtr.h"
#include "editor-support/studio/armature/ArmatureData.h"
#include "editor-support/studio/armature/ArmatureDataManager.h"
#include "editor-support/studio/armature/DataReaderHelper.h"
#include "support/SceneHarness.h"
#include "support/TestData.h"

namespace {

using studio::ArmatureDataManager;

class ProgressCounter : public gx::Ref {
 public:
  void onProgress(float progress) {
    ++calls;
    last = progress;
  }
  int calls = 0;
  float last = 0;
};

TEST(ArmatureLoaderThread, TwentyFilesDecodeWhileTheMainThreadWorksOnTheSameRegistries) {
  gxtest::SceneHarness engine(16, 16);
  ASSERT_TRUE(engine.ok()) << "no headless GL surface";
  ArmatureDataManager::destroyInstance();
  ArmatureDataManager* manager = ArmatureDataManager::getInstance();

  // Twenty copies of the one armature in the three forms, each under its own path.
  const std::string folder = gxtest::scratchDir("armature_loader_thread");
  const char* forms[] = {"hero.xml", "hero.json", "hero.csb"};
  std::vector<std::string> paths;
  for (int i = 0; i < 20; ++i) {
    const std::string form = forms[i % 3];
    const std::string path = folder + "/copy" + std::to_string(i) + form.substr(form.find('.'));
    std::filesystem::copy_file(gxtest::dataPath("studio/armature/" + form), path,
                               std::filesystem::copy_options::overwrite_existing);
    paths.push_back(path);
  }

  auto* counter = new ProgressCounter();
  for (const std::string& path : paths) {
    manager->addArmatureFileInfoAsync(path, counter, GX_SCHEDULE_SELECTOR(ProgressCounter::onProgress));
  }

  // Bounded in real time, not in frames: how many frames the loader thread's decoding spans
  // depends on how the threads are scheduled.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  int round = 0;
  while (counter->calls < 20 && std::chrono::steady_clock::now() < deadline) {
    // The main thread's own use of the registries, between frames.
    for (int i = 0; i < 10; ++i, ++round) {
      const std::string name = "Main" + std::to_string(round % 7);
      auto* armature = studio::ArmatureData::create();
      armature->name = name;
      auto* bone = studio::BoneData::create();
      bone->name = "b";
      armature->addBoneData(bone);
      manager->addArmatureData(name, armature, "main");
      gx::RefPtr<studio::ArmatureData> hero = manager->getArmatureData("Hero");
      if (hero) {
        EXPECT_NE(hero->getBoneData("body"), nullptr);
      }
      if (round % 3 == 0) manager->removeArmatureData("Main" + std::to_string((round + 4) % 7));
      manager->getAnimationData("Hero");
      manager->removeTextureData("hero/arm.png");
    }
    engine.drawFrame();
  }
  EXPECT_EQ(counter->calls, 20);
  EXPECT_FLOAT_EQ(counter->last, 1.0f);
  ASSERT_NE(manager->getArmatureData("Hero"), nullptr);
  EXPECT_NE(manager->getAnimationData("Hero"), nullptr);
  EXPECT_EQ(counter->getReferenceCount(), 1u);
  counter->release();

  // A second batch, purged before it is delivered.
  auto* late = new ProgressCounter();
  for (const std::string& path : paths) manager->removeArmatureFileInfo(path);
  for (const std::string& path : paths) {
    manager->addArmatureFileInfoAsync(path, late, GX_SCHEDULE_SELECTOR(ProgressCounter::onProgress));
  }
  ArmatureDataManager::destroyInstance();
  engine.drawFrame();
  EXPECT_EQ(late->calls, 0);
  EXPECT_EQ(late->getReferenceCount(), 1u);
  late->release();
  gx::PoolManager::getInstance()->getCurrentPool()->clear();
}

}  // namespace
