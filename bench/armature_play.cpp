// Armatures at run time: 100 armatures of 30 bones, all playing a looping movement, every bone
// showing a skin of one sprite sheet. Two figures: the animation and bone update of all 100 per
// frame (the armatures stepped by hand, nothing drawn), with the heap allocations of the
// steady state (expected: 0, no listener is set); and whole frames of the real frame loop
// (visit and render of the 3,000 skins), with the draw calls the renderer counted.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "2d/Scene.h"
#include "2d/SpriteFrameCache.h"
#include "AllocationCounter.h"
#include "HeadlessFrame.h"
#include "base/Director.h"
#include "editor-support/studio/armature/Armature.h"
#include "editor-support/studio/armature/ArmatureAnimation.h"
#include "editor-support/studio/armature/ArmatureDataManager.h"
#include "renderer/Renderer.h"

namespace {

constexpr int kArmatures = 100;
constexpr int kBones = 30;
constexpr int kMovementFrames = 30;
constexpr int kWarmUpFrames = 5;
const char* const kName = "Bench30";

// A tree of 30 bones (each under the bone five places before it), one sprite display each,
// and one looping movement with three key frames per bone.
void registerBenchArmature() {
  auto* armature = studio::ArmatureData::create();
  armature->name = kName;
  armature->dataVersion = 1.0f;
  auto* animation = studio::AnimationData::create();
  animation->name = kName;
  auto* movement = studio::MovementData::create();
  movement->name = "run";
  movement->duration = kMovementFrames;
  movement->loop = true;
  for (int i = 0; i < kBones; ++i) {
    auto* bone = studio::BoneData::create();
    bone->name = "b" + std::to_string(i);
    bone->parentName = i >= 5 ? "b" + std::to_string(i - 5) : "";
    bone->x = static_cast<float>(i % 5) * 12.0f;
    bone->y = 10.0f;
    auto* display = studio::SpriteDisplayData::create();
    display->displayName = "hero_" + std::to_string(i % 8) + ".png";
    bone->addDisplayData(display);
    armature->addBoneData(bone);
    auto* track = studio::MovementBoneData::create();
    track->name = bone->name;
    for (int key = 0; key < 3; ++key) {
      auto* frame = studio::FrameData::create();
      frame->frameIndex = key * kMovementFrames / 2;
      frame->skewX = frame->skewY = 0.2f * static_cast<float>(key % 2);
      frame->x = static_cast<float>(key);
      track->addFrameData(frame);
    }
    movement->addMovementBoneData(track);
  }
  animation->addMovement(movement);
  studio::ArmatureDataManager::getInstance()->addArmatureData(kName, armature);
  studio::ArmatureDataManager::getInstance()->addAnimationData(kName, animation);
}

struct BenchScene {
  gxbench::DirectorSession session;
  std::vector<studio::Armature*> armatures;

  bool setUp(bool onStage) {
    if (!session.start(960, 640)) return false;
    gx::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(GX_SOURCE_DIR "/tests/data/sprite/sheet.plist");
    registerBenchArmature();
    gx::Scene* scene = gx::Scene::create();
    session.director()->runWithScene(scene);
    for (int i = 0; i < kArmatures; ++i) {
      studio::Armature* armature = studio::Armature::create(kName);
      armature->setPosition(static_cast<float>(40 + (i % 10) * 90), static_cast<float>(40 + (i / 10) * 60));
      armature->getAnimation()->play("run");
      armature->getAnimation()->gotoAndPlay(i % kMovementFrames);
      armature->retain();
      if (onStage) scene->addChild(armature);
      armatures.push_back(armature);
    }
    for (int i = 0; i < kWarmUpFrames; ++i) session.frame();
    return true;
  }
  ~BenchScene() {
    for (studio::Armature* armature : armatures) armature->release();
    studio::ArmatureDataManager::destroyInstance();
    gx::SpriteFrameCache::destroyInstance();
  }
};

void BM_ArmatureUpdate(benchmark::State& state) {
  BenchScene bench;
  if (!bench.setUp(false)) {
    state.SkipWithError("no GL surface");
    return;
  }
  for (int i = 0; i < kWarmUpFrames; ++i) {
    for (studio::Armature* armature : bench.armatures) armature->update(1.0f / 60.0f);
  }
  const long allocationsBefore = gxbench::allocations();
  for (auto _ : state) {
    for (studio::Armature* armature : bench.armatures) armature->update(1.0f / 60.0f);
  }
  const long allocations = gxbench::allocations() - allocationsBefore;
  state.SetItemsProcessed(state.iterations() * kArmatures * kBones);
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ArmatureUpdate)->Unit(benchmark::kMillisecond);

void BM_ArmatureFrame(benchmark::State& state) {
  BenchScene bench;
  if (!bench.setUp(true)) {
    state.SkipWithError("no GL surface");
    return;
  }
  const long allocationsBefore = gxbench::allocations();
  for (auto _ : state) bench.session.frame();
  const long allocations = gxbench::allocations() - allocationsBefore;
  gx::Renderer* renderer = bench.session.director()->getRenderer();
  state.SetItemsProcessed(state.iterations() * kArmatures * kBones);
  state.counters["draw_calls"] = static_cast<double>(renderer->getDrawnBatches());
  state.counters["vertices"] = static_cast<double>(renderer->getDrawnVertices());
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ArmatureFrame)->Unit(benchmark::kMillisecond);

}  // namespace
