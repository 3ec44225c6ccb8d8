// Armature JSON files played: the input is decoded as the calling thread's road does, every
// armature it defines is created (nested displays, key frames in any order, any easing), and
// each of its movements plays for 200 frames of 1/60 s. A headless view makes the skins real.
#include <string>
#include <vector>

#include "ArmatureFuzz.h"
#include "base/Director.h"
#include "editor-support/studio/armature/Armature.h"
#include "editor-support/studio/armature/ArmatureAnimation.h"
#include "platform/ios/GLViewImpl.h"

namespace {

constexpr int kFramesPerMovement = 200;
constexpr float kFrame = 1.0f / 60.0f;

bool setUp() {
  gxfuzz::quietLog();
  gxfuzz::emptyBundle();
  gx::GLViewImpl* view = gx::GLViewImpl::createWithRect("armature_play", gx::Rect(0, 0, 64, 64));
  gx::Director::getInstance()->setOpenGLView(view);
  return true;
}

void playEverything() {
  studio::ArmatureDataManager* manager = studio::ArmatureDataManager::getInstance();
  std::vector<std::string> names;
  for (const auto& entry : manager->getArmatureDatas()) names.push_back(entry.first);
  for (const std::string& name : names) {
    studio::Armature* armature = studio::Armature::create(name);
    if (armature == nullptr) continue;
    armature->retain();
    studio::AnimationData* animation = armature->getAnimation()->getAnimationData();
    const std::vector<std::string> movements =
        animation != nullptr ? animation->movementNames : std::vector<std::string>();
    for (const std::string& movement : movements) {
      armature->getAnimation()->play(movement);
      for (int frame = 0; frame < kFramesPerMovement; ++frame) armature->update(kFrame);
    }
    armature->getBoundingBox();
    armature->release();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = setUp();
  (void)ready;
  if (size > (1u << 18)) return -1;
  return gxfuzz::decodeArmatureData([&](studio::DataReaderHelper::_DataInfo* dataInfo) {
    studio::DataReaderHelper::addDataFromJsonCache(std::string(reinterpret_cast<const char*>(data), size), dataInfo);
    playEverything();
  });
}
