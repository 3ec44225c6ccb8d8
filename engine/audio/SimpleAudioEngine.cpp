#include "audio/SimpleAudioEngine.h"

#include <string>

#include "audio/ios/SimpleAudioEngine_objc.h"
#include "base/AutoreleasePool.h"
#include "platform/FileUtils.h"

namespace SimpleAudio {

namespace {

SimpleAudioEngine* s_pEngine = nullptr;  // owned; deleted by end

ios::SimpleAudioEngine* platform() {
  return ios::SimpleAudioEngine::sharedEngine();
}

// Every file is keyed by its full path: one file named two ways shares one buffer. A name
// no search path holds gives the empty path, which the loads then refuse.
std::string fullPath(const char* file) {
  return gx::FileUtils::getInstance()->fullPathForFilename(file);
}

float clampedVolume(float volume) {
  if (volume > 1.0f) return 1.0f;
  if (volume < 0.0f) return 0.0f;
  return volume;
}

}  // namespace

SimpleAudioEngine* SimpleAudioEngine::getInstance() {
  if (s_pEngine == nullptr) s_pEngine = new SimpleAudioEngine();
  return s_pEngine;
}

void SimpleAudioEngine::end() {
  // The players, their threads and the sound device go now, not with the frame: a new engine
  // may open the device before the frame ends.
  const gx::PoolManager::ReleasingAtOnce atOnce;
  delete s_pEngine;
  s_pEngine = nullptr;
  ios::SimpleAudioEngine::end();
}

SimpleAudioEngine::~SimpleAudioEngine() = default;

void SimpleAudioEngine::preloadBackgroundMusic(const char* pszFilePath) {
  platform()->preloadBackgroundMusic(fullPath(pszFilePath));
}

void SimpleAudioEngine::playBackgroundMusic(const char* pszFilePath, bool bLoop) {
  platform()->playBackgroundMusic(fullPath(pszFilePath), bLoop);
}

void SimpleAudioEngine::stopBackgroundMusic(bool /*bReleaseData*/) {
  platform()->stopBackgroundMusic();
}
void SimpleAudioEngine::pauseBackgroundMusic() {
  platform()->pauseBackgroundMusic();
}
void SimpleAudioEngine::resumeBackgroundMusic() {
  platform()->resumeBackgroundMusic();
}
void SimpleAudioEngine::rewindBackgroundMusic() {
  platform()->rewindBackgroundMusic();
}
bool SimpleAudioEngine::willPlayBackgroundMusic() {
  return platform()->willPlayBackgroundMusic();
}
bool SimpleAudioEngine::isBackgroundMusicPlaying() {
  return platform()->isBackgroundMusicPlaying();
}
float SimpleAudioEngine::getBackgroundMusicVolume() {
  return platform()->backgroundMusicVolume();
}

void SimpleAudioEngine::setBackgroundMusicVolume(float volume) {
  platform()->setBackgroundMusicVolume(clampedVolume(volume));
}

float SimpleAudioEngine::getEffectsVolume() {
  return platform()->effectsVolume();
}
void SimpleAudioEngine::setEffectsVolume(float volume) {
  platform()->setEffectsVolume(clampedVolume(volume));
}

unsigned int SimpleAudioEngine::playEffect(const char* pszFilePath, bool bLoop, float pitch, float pan,
                                           float gain) {
  return platform()->playEffect(fullPath(pszFilePath), bLoop, pitch, pan, gain);
}

void SimpleAudioEngine::pauseEffect(unsigned int nSoundId) {
  platform()->pauseEffect(nSoundId);
}
void SimpleAudioEngine::pauseAllEffects() {
  platform()->pauseAllEffects();
}
void SimpleAudioEngine::resumeEffect(unsigned int nSoundId) {
  platform()->resumeEffect(nSoundId);
}
void SimpleAudioEngine::resumeAllEffects() {
  platform()->resumeAllEffects();
}
void SimpleAudioEngine::stopEffect(unsigned int nSoundId) {
  platform()->stopEffect(nSoundId);
}
void SimpleAudioEngine::stopAllEffects() {
  platform()->stopAllEffects();
}
void SimpleAudioEngine::preloadEffect(const char* pszFilePath) {
  platform()->preloadEffect(fullPath(pszFilePath));
}
void SimpleAudioEngine::unloadEffect(const char* pszFilePath) {
  platform()->unloadEffect(fullPath(pszFilePath));
}

}  // namespace SimpleAudio
