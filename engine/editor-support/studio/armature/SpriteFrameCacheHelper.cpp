#include "editor-support/studio/armature/SpriteFrameCacheHelper.h"

#include "2d/SpriteFrame.h"
#include "2d/SpriteFrameCache.h"
#include "platform/FileUtils.h"

namespace studio {

SpriteFrameCacheHelper* SpriteFrameCacheHelper::_spriteFrameCacheHelper = nullptr;

SpriteFrameCacheHelper* SpriteFrameCacheHelper::getInstance() {
  if (_spriteFrameCacheHelper == nullptr) _spriteFrameCacheHelper = new SpriteFrameCacheHelper();
  return _spriteFrameCacheHelper;
}

void SpriteFrameCacheHelper::purge() {
  delete _spriteFrameCacheHelper;
  _spriteFrameCacheHelper = nullptr;
}

SpriteFrameCacheHelper::~SpriteFrameCacheHelper() {
  // The frames it retained go back, or they would outlive every sheet.
  for (auto& entry : _usedFrames) {
    for (gx::SpriteFrame* frame : entry.second) {
      if (frame != nullptr) frame->release();
    }
  }
}

void SpriteFrameCacheHelper::addSpriteFrameFromFile(const std::string& plistPath, const std::string& imagePath) {
  gx::SpriteFrameCache* cache = gx::SpriteFrameCache::getInstance();
  // A sheet the cache let go of since (a director reset drops the cache) is read into new frames: the
  // ones held for it are the old ones, so the new ones are held instead.
  if (!cache->isPlistLoaded(plistPath)) releaseSpriteFrames(plistPath);
  cache->addSpriteFramesWithFile(plistPath, imagePath);
  retainSpriteFrames(plistPath);
}

void SpriteFrameCacheHelper::removeSpriteFrameFromFile(const std::string& plistPath) {
  gx::SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(plistPath);
  releaseSpriteFrames(plistPath);
}

void SpriteFrameCacheHelper::retainSpriteFrames(const std::string& plistPath) {
  if (_usedFrames.count(plistPath) != 0) return;
  gx::FileUtils* files = gx::FileUtils::getInstance();
  const gx::ValueMap sheet = files->getValueMapFromFile(files->fullPathForFilename(plistPath));
  std::vector<gx::SpriteFrame*> frames;
  auto found = sheet.find("frames");
  if (found != sheet.end() && found->second.getType() == gx::Value::Type::MAP) {
    gx::SpriteFrameCache* cache = gx::SpriteFrameCache::getInstance();
    for (const auto& entry : found->second.asValueMap()) {
      gx::SpriteFrame* frame = cache->getSpriteFrameByName(entry.first);
      if (frame != nullptr) frame->retain();
      frames.push_back(frame);
    }
  }
  _usedFrames.emplace(plistPath, std::move(frames));
}

void SpriteFrameCacheHelper::releaseSpriteFrames(const std::string& plistPath) {
  auto found = _usedFrames.find(plistPath);
  if (found == _usedFrames.end()) return;
  std::vector<gx::SpriteFrame*> frames = std::move(found->second);
  _usedFrames.erase(found);
  for (gx::SpriteFrame* frame : frames) {
    if (frame != nullptr) frame->release();
  }
}

}  // namespace studio
