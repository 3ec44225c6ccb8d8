// The game's interface for background music and sound effects, as scripts, the editor's
// audio component and the shell reach it. It resolves every file name through the file
// utilities, clamps volumes to 0..1 and forwards to the platform side (audio/ios), which
// plays music through the audio manager and effects through OpenAL. An effect id is the
// OpenAL source the effect started on; 0x0FEEDBAB and 0x0FEEDFAC report effects that did not
// start. `end` takes the whole stack down; the next call builds it again. Main thread.
#pragma once

#include "base/ScriptHeldObject.h"

namespace SimpleAudio {

// Scripts hold the front as plain userdata, emptied by `end`.
class SimpleAudioEngine : public gx::ScriptHeldObject {
 public:
  // The process's front, created on the first call.
  static SimpleAudioEngine* getInstance();
  // Deletes the front (when there is one) and takes the platform side down.
  static void end();

  virtual ~SimpleAudioEngine();

  virtual void preloadBackgroundMusic(const char* pszFilePath);
  virtual void playBackgroundMusic(const char* pszFilePath, bool bLoop = false);
  // The flag is not used: the music's data stays loaded either way.
  virtual void stopBackgroundMusic(bool bReleaseData = false);
  virtual void pauseBackgroundMusic();
  virtual void resumeBackgroundMusic();
  virtual void rewindBackgroundMusic();
  virtual bool willPlayBackgroundMusic();
  virtual bool isBackgroundMusicPlaying();
  virtual float getBackgroundMusicVolume();
  virtual void setBackgroundMusicVolume(float volume);
  virtual float getEffectsVolume();
  virtual void setEffectsVolume(float volume);
  virtual unsigned int playEffect(const char* pszFilePath, bool bLoop = false, float pitch = 1.0f,
                                  float pan = 0.0f, float gain = 1.0f);
  virtual void pauseEffect(unsigned int nSoundId);
  virtual void pauseAllEffects();
  virtual void resumeEffect(unsigned int nSoundId);
  virtual void resumeAllEffects();
  virtual void stopEffect(unsigned int nSoundId);
  virtual void stopAllEffects();
  virtual void preloadEffect(const char* pszFilePath);
  virtual void unloadEffect(const char* pszFilePath);

 protected:
  SimpleAudioEngine() = default;
};

}  // namespace SimpleAudio
