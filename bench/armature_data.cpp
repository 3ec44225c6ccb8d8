// Armature data: a 60-bone, 20-movement armature decoded from its JSON and its binary form on
// the calling thread (the binary form should be no slower), and one delivery of a file the
// loader thread decoded, without sprite sheets, as the main thread pays for it in a frame
// (budget 0.1 ms).
#include <benchmark/benchmark.h>

#include <string>
#include <thread>

#include "bench/EditorFixtures.h"
#include "editor-support/studio/armature/ArmatureData.h"
#include "editor-support/studio/armature/ArmatureDataManager.h"
#include "editor-support/studio/armature/DataReaderHelper.h"

namespace {

// Decodes the file's bytes as `form` each iteration; the records replace those of the last.
void decodeBenchArmature(benchmark::State& state, const std::string& file, bool binary) {
  const std::string content = gxbench::readFile(gxbench::fixture("studio/armature/bench/" + file));
  studio::ArmatureDataManager::destroyInstance();
  for (auto _ : state) {
    studio::DataReaderHelper::_DataInfo dataInfo;
    dataInfo.configPath = file;
    if (binary) {
      studio::DataReaderHelper::addDataFromBinaryCache(content.data(), content.size(), &dataInfo);
    } else {
      studio::DataReaderHelper::addDataFromJsonCache(content, &dataInfo);
    }
  }
  studio::AnimationData* animation = studio::ArmatureDataManager::getInstance()->getAnimationData("Bench");
  if (animation == nullptr || animation->getMovementCount() != 20) state.SkipWithError("the armature did not decode");
  studio::ArmatureDataManager::destroyInstance();
}

void BM_ArmatureDecodeJson60Bones20Movements(benchmark::State& state) {
  decodeBenchArmature(state, "bench_60x20.json", false);
}
BENCHMARK(BM_ArmatureDecodeJson60Bones20Movements)->Unit(benchmark::kMillisecond);

void BM_ArmatureDecodeBinary60Bones20Movements(benchmark::State& state) {
  decodeBenchArmature(state, "bench_60x20.csb", true);
}
BENCHMARK(BM_ArmatureDecodeBinary60Bones20Movements)->Unit(benchmark::kMillisecond);

// Only the delivery is timed: the request and its decoding on the loader thread are not.
void BM_ArmatureAsyncDeliveryWithoutSheets(benchmark::State& state) {
  gxbench::DirectorSession session;
  if (!gxbench::startWithFixtures(state, session, "studio/armature/", 64, 64)) return;
  studio::ArmatureDataManager::destroyInstance();
  studio::ArmatureDataManager::getInstance();  // the sprite-sheet flag stays off
  studio::DataReaderHelper* helper = studio::DataReaderHelper::getInstance();
  const std::string path = gxbench::fixture("studio/armature/hero.json");
  for (auto _ : state) {
    state.PauseTiming();
    helper->removeConfigFile(path);
    helper->addDataFromFileAsync("", "", path, nullptr, nullptr);
    while (!helper->hasFinishedFile()) std::this_thread::yield();
    state.ResumeTiming();
    helper->addDataAsyncCallBack(0);
  }
  studio::ArmatureDataManager::destroyInstance();
}
BENCHMARK(BM_ArmatureAsyncDeliveryWithoutSheets)->Unit(benchmark::kMicrosecond);

}  // namespace
