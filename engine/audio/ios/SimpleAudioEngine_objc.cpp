/*
 * Forwards music calls to the shared audio manager and effect calls to that manager's sound
 * engine, turning file paths into buffer ids on the way. An effect path goes through the buffer
 * manager, which loads the file on first use and then answers from its map; the id it gives goes
 * on to the sound engine. Creation and teardown share one mutex-guarded pointer, while the other
 * calls take no lock. Pointers got from sharedEngine are dead once end has run.
 */
#include "audio/ios/SimpleAudioEngine_objc.h"

#include <mutex>

#include "audio/ios/CDAudioManager.h"

namespace SimpleAudio {
namespace ios {

namespace {

std::mutex sharedEngineMutex;
SimpleAudioEngine* sharedInstance = nullptr;  // owned; deleted by end

}  // namespace

// =============================================================================================
// CDBufferManager
// =============================================================================================

CDBufferManager::CDBufferManager(CDSoundEngine* soundEngine) : soundEngine_(soundEngine) {
  loadedBuffers_.reserve(64);
}

// An unknown path takes the most recently freed id before a new number. With files a and b loaded
// as 0 and 1, releasing a frees 0, and loading c then gets 0 while nextBufferId_ stays 2.
int CDBufferManager::bufferForFile(const std::string& filePath, bool create) {
  auto found = loadedBuffers_.find(filePath);
  if (found != loadedBuffers_.end()) return found->second;
  if (!create) return -1;
  int soundId = nextBufferId_;
  if (!freedBuffers_.empty()) {
    soundId = freedBuffers_.back();
    freedBuffers_.pop_back();
  } else {
    ++nextBufferId_;
  }
  if (soundEngine_->loadBuffer(soundId, filePath)) {
    loadedBuffers_[filePath] = soundId;
    return soundId;
  }
  // The id goes back for reuse and the path stays out of the map, so a later request with create
  // set tries the load again.
  freedBuffers_.push_back(soundId);
  return -1;
}

void CDBufferManager::releaseBufferForFile(const std::string& filePath) {
  // Looks up without loading, so releasing an unknown path does nothing.
  const int soundId = bufferForFile(filePath, false);
  if (soundId == -1) return;
  soundEngine_->unloadBuffer(soundId);
  loadedBuffers_.erase(filePath);
  freedBuffers_.push_back(soundId);
}

// =============================================================================================
// SimpleAudioEngine
// =============================================================================================

SimpleAudioEngine* SimpleAudioEngine::sharedEngine() {
  std::lock_guard<std::mutex> lock(sharedEngineMutex);
  // Built under the lock, so two first callers cannot create two engines.
  if (sharedInstance == nullptr) sharedInstance = new SimpleAudioEngine();
  return sharedInstance;
}

void SimpleAudioEngine::end() {
  SimpleAudioEngine* engine = nullptr;
  {
    std::lock_guard<std::mutex> lock(sharedEngineMutex);
    engine = sharedInstance;
    // Cleared before the delete, so a later sharedEngine call builds a new engine instead of
    // handing out the dying one.
    sharedInstance = nullptr;
  }
  // The buffer manager goes with the engine, before the manager's effects engine under it.
  delete engine;
  CDAudioManager::end();
}

// Each initializer uses the member before it, so the declaration order in the class must stay
// manager, sound engine, buffer manager.
SimpleAudioEngine::SimpleAudioEngine()
    : audioManager_(CDAudioManager::sharedManager()),
      soundEngine_(audioManager_->soundEngine()),
      bufferManager_(soundEngine_) {}

SimpleAudioEngine::~SimpleAudioEngine() = default;

void SimpleAudioEngine::preloadBackgroundMusic(const std::string& filePath) {
  audioManager_->preloadBackgroundMusic(filePath);
}

void SimpleAudioEngine::playBackgroundMusic(const std::string& filePath) {
  playBackgroundMusic(filePath, true);
}

void SimpleAudioEngine::playBackgroundMusic(const std::string& filePath, bool loop) {
  audioManager_->playBackgroundMusic(filePath, loop);
}

void SimpleAudioEngine::stopBackgroundMusic() {
  audioManager_->stopBackgroundMusic();
}
void SimpleAudioEngine::pauseBackgroundMusic() {
  audioManager_->pauseBackgroundMusic();
}
void SimpleAudioEngine::resumeBackgroundMusic() {
  audioManager_->resumeBackgroundMusic();
}
void SimpleAudioEngine::rewindBackgroundMusic() {
  audioManager_->rewindBackgroundMusic();
}
bool SimpleAudioEngine::isBackgroundMusicPlaying() const {
  return audioManager_->isBackgroundMusicPlaying();
}
bool SimpleAudioEngine::willPlayBackgroundMusic() const {
  return audioManager_->willPlayBackgroundMusic();
}
float SimpleAudioEngine::backgroundMusicVolume() const {
  return audioManager_->backgroundMusic()->volume();
}

void SimpleAudioEngine::setBackgroundMusicVolume(float volume) {
  audioManager_->backgroundMusic()->setVolume(volume);
}

float SimpleAudioEngine::effectsVolume() const {
  return soundEngine_->masterGain();
}
void SimpleAudioEngine::setEffectsVolume(float volume) {
  soundEngine_->setMasterGain(volume);
}

ALuint SimpleAudioEngine::playEffect(const std::string& filePath, bool loop) {
  return playEffect(filePath, loop, 1.0f, 0.0f, 1.0f);
}

// Loads the file if needed, so the first play of a path without preloadEffect pays for the load.
// The result is playSound's value, not the buffer id, or CD_PLAY_REFUSED when the load fails.
ALuint SimpleAudioEngine::playEffect(const std::string& filePath, bool loop, float pitch, float pan,
                                     float gain) {
  const int soundId = bufferManager_.bufferForFile(filePath, true);
  if (soundId == -1) return CD_PLAY_REFUSED;
  return soundEngine_->playSound(soundId, 0, pitch, pan, gain, loop);
}

void SimpleAudioEngine::stopEffect(ALuint soundId) {
  soundEngine_->stopSound(soundId);
}
void SimpleAudioEngine::pauseEffect(ALuint soundId) {
  soundEngine_->pauseSound(soundId);
}
void SimpleAudioEngine::resumeEffect(ALuint soundId) {
  soundEngine_->resumeSound(soundId);
}
void SimpleAudioEngine::stopAllEffects() {
  soundEngine_->stopAllSounds();
}
void SimpleAudioEngine::pauseAllEffects() {
  soundEngine_->pauseAllSounds();
}
void SimpleAudioEngine::resumeAllEffects() {
  soundEngine_->resumeAllSounds();
}

void SimpleAudioEngine::preloadEffect(const std::string& filePath) {
  bufferManager_.bufferForFile(filePath, true);
}

void SimpleAudioEngine::unloadEffect(const std::string& filePath) {
  bufferManager_.releaseBufferForFile(filePath);
}

CDSoundSource* SimpleAudioEngine::soundSourceForFile(const std::string& filePath) {
  const int soundId = bufferManager_.bufferForFile(filePath, true);
  if (soundId == -1) return nullptr;
  return soundEngine_->soundSourceForSound(soundId, 0);
}

// Only a change is forwarded: mute_ starts false, so a first setMute(false) does not reach the
// manager.
void SimpleAudioEngine::setMute(bool mute) {
  if (mute == mute_) return;
  mute_ = mute;
  audioManager_->setMute(mute);
}

// enabled_ starts true, so the first call that reaches the manager is setEnabled(false).
void SimpleAudioEngine::setEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  audioManager_->setEnabled(enabled);
}

}  // namespace ios
}  // namespace SimpleAudio
