// What the armature-data fuzz targets share: a reading context as the calling thread's road
// makes it, then what a game does next: every armature the input defines is created (nested
// displays, key frames in any order, any easing) and each of its movements plays for 200
// frames of 1/60 s, under a headless view that makes the skins real. The manager (with
// everything the input added) is gone after each input. Its sprite-sheet flag is off, so no
// sheet is looked up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "base/Director.h"
#include "editor-support/studio/armature/Armature.h"
#include "editor-support/studio/armature/ArmatureAnimation.h"
#include "editor-support/studio/armature/ArmatureDataManager.h"
#include "editor-support/studio/armature/DataReaderHelper.h"
#include "platform/ios/GLViewImpl.h"

namespace gxfuzz {

inline void playArmatures() {
  constexpr int kFramesPerMovement = 200;
  constexpr float kFrame = 1.0f / 60.0f;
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

// Inputs above 256 KiB are left out: playing every movement of a larger one takes too long.
template <class Decode>
int decodeArmatureData(size_t size, Decode decode) {
  static const bool viewMade = [] {
    quietLog();
    emptyBundle();
    gx::GLViewImpl* view = gx::GLViewImpl::createWithRect("armature", gx::Rect(0, 0, 64, 64));
    gx::Director::getInstance()->setOpenGLView(view);
    return true;
  }();
  (void)viewMade;
  if (size > (1u << 18)) return -1;
  studio::DataReaderHelper::_DataInfo dataInfo;
  dataInfo.configPath = "fuzz/armature";
  dataInfo.basePath = "fuzz/";
  decode(&dataInfo);
  playArmatures();
  studio::ArmatureDataManager::destroyInstance();
  endFrame();
  return 0;
}

}  // namespace gxfuzz
