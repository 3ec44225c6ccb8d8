// The platform side of the simple audio front: music through the audio manager's channel 0,
// effects through its effects engine, and `CDBufferManager` mapping file paths to the
// effects engine's buffer ids. One shared instance, built with the manager under it and
// taken down with it by `end`. Main thread.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "audio/ios/CDSoundEngine.h"

namespace SimpleAudio {
namespace ios {

class CDAudioManager;

// The buffer id of every loaded file, by full path; ids of released files and failed loads
// are reused last-in first-out.
class CDBufferManager {
 public:
  explicit CDBufferManager(CDSoundEngine* soundEngine);

  // The file's buffer id, loading it when `create` is true; -1 when it is not loaded (and
  // could not be).
  int bufferForFile(const std::string& filePath, bool create);
  void releaseBufferForFile(const std::string& filePath);

 private:
  std::unordered_map<std::string, int> loadedBuffers_;
  std::vector<int> freedBuffers_;
  CDSoundEngine* soundEngine_;  // not retained: the manager's engine outlives this
  int nextBufferId_ = 0;
};

class SimpleAudioEngine : public CDAudioInterruptProtocol {
 public:
  // The shared instance, created (with the audio manager under it) on first use.
  static SimpleAudioEngine* sharedEngine();
  // Takes the shared instance, the audio manager and the buffer manager down.
  static void end();

  void preloadBackgroundMusic(const std::string& filePath);
  void playBackgroundMusic(const std::string& filePath);
  void playBackgroundMusic(const std::string& filePath, bool loop);
  void stopBackgroundMusic();
  void pauseBackgroundMusic();
  void resumeBackgroundMusic();
  void rewindBackgroundMusic();
  bool isBackgroundMusicPlaying() const;
  bool willPlayBackgroundMusic() const;
  float backgroundMusicVolume() const;
  void setBackgroundMusicVolume(float volume);
  float effectsVolume() const;
  void setEffectsVolume(float volume);

  ALuint playEffect(const std::string& filePath, bool loop);
  ALuint playEffect(const std::string& filePath, bool loop, float pitch, float pan, float gain);
  void stopEffect(ALuint soundId);
  void pauseEffect(ALuint soundId);
  void resumeEffect(ALuint soundId);
  void stopAllEffects();
  void pauseAllEffects();
  void resumeAllEffects();
  void preloadEffect(const std::string& filePath);
  void unloadEffect(const std::string& filePath);
  // A source of group 0 on the file's buffer, locked for the caller; null when none.
  CDSoundSource* soundSourceForFile(const std::string& filePath);

  bool mute() const override { return mute_; }
  void setMute(bool mute) override;
  bool enabled() const override { return enabled_; }
  void setEnabled(bool enabled) override;

  CDBufferManager& bufferManager() { return bufferManager_; }

 private:
  SimpleAudioEngine();
  ~SimpleAudioEngine() override;

  CDAudioManager* audioManager_;  // the shared manager, released by end
  CDSoundEngine* soundEngine_;    // the manager's engine
  CDBufferManager bufferManager_;
  bool mute_ = false;
  bool enabled_ = true;
};

}  // namespace ios
}  // namespace SimpleAudio
