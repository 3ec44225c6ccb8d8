// The sound of a 1.x scene's game object: the scene's background music, started as soon as
// the scene is read, or an effect preloaded for game code to play. Everything else is a thin
// layer over the simple audio front, plus a remembered file and loop flag that the forms
// without arguments use. The component holds no audio resource: the front does.
#pragma once

#include <string>

#include "2d/Component.h"
#include "base/Macros.h"
#include "base/ObjectFactory.h"

namespace studio {

class ComAudio : public gx::Component {
 public:
  GX_CREATE_FUNC(ComAudio)
  static gx::Ref* createInstance();
  static gx::ObjectFactory::TInfo __Type;

  bool init() override;
  void onEnter() override;
  // Stops the background music (its data released) and every effect, whoever started them.
  void onExit() override;
  bool isEnabled() const override;
  void setEnabled(bool enabled) override;
  // Reads a "CCBackgroundAudio" or "CCComAudio" record (a ComponentSerializeData).
  bool serialize(void* r) override;

  void end();
  void preloadBackgroundMusic(const char* pszFilePath);
  void playBackgroundMusic(const char* pszFilePath, bool bLoop);
  void playBackgroundMusic(const char* pszFilePath);
  void playBackgroundMusic();
  void stopBackgroundMusic(bool bReleaseData);
  void stopBackgroundMusic();
  void pauseBackgroundMusic();
  void resumeBackgroundMusic();
  void rewindBackgroundMusic();
  bool willPlayBackgroundMusic();
  bool isBackgroundMusicPlaying();
  float getBackgroundMusicVolume();
  void setBackgroundMusicVolume(float volume);
  float getEffectsVolume();
  void setEffectsVolume(float volume);
  unsigned int playEffect(const char* pszFilePath, bool bLoop);
  unsigned int playEffect(const char* pszFilePath);
  unsigned int playEffect();
  void pauseEffect(unsigned int nSoundId);
  void pauseAllEffects();
  void resumeEffect(unsigned int nSoundId);
  void resumeAllEffects();
  void stopEffect(unsigned int nSoundId);
  void stopAllEffects();
  void preloadEffect(const char* pszFilePath);
  void unloadEffect(const char* pszFilePath);
  void setFile(const char* pszFilePath);
  const char* getFile();
  void setLoop(bool bLoop);
  bool isLoop();

 protected:
  ComAudio();
  ~ComAudio() override = default;

 private:
  std::string _filePath;  // the remembered sound: a full path when set by reading a record
  bool _loop = false;     // the remembered loop flag
};

}  // namespace studio
