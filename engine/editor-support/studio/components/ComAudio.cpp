/*
 * Passes music and effect calls to one shared audio engine, so several of these components act on
 * the same music, effects and volumes. The state kept here is a file and a loop flag, set by the
 * preload methods and read by the play forms without arguments. serialize uses those same methods:
 * it resolves the record's path, preloads the sound and, for background music, sets the loop flag
 * and starts playing. onExit is the counterpart that silences the engine.
 */
#include "editor-support/studio/components/ComAudio.h"

#include <new>

#include "audio/SimpleAudioEngine.h"
#include "editor-support/studio/components/ComponentSerializeData.h"
#include "platform/FileUtils.h"

namespace studio {

namespace {

SimpleAudio::SimpleAudioEngine* audio() { return SimpleAudio::SimpleAudioEngine::getInstance(); }

}  // namespace

gx::ObjectFactory::TInfo ComAudio::__Type("ComAudio", &ComAudio::createInstance);

ComAudio::ComAudio() { _name = "CCComAudio"; }

gx::Ref* ComAudio::createInstance() { return create(); }

bool ComAudio::init() { return true; }

// Music named by a record has been playing since serialize, so nothing starts here; entering again
// after onExit does not restart it.
void ComAudio::onEnter() {}

void ComAudio::onExit() {
  stopBackgroundMusic(true);
  stopAllEffects();
}

bool ComAudio::isEnabled() const { return _enabled; }

// Only the flag changes: disabling the component neither pauses nor stops a sound.
void ComAudio::setEnabled(bool enabled) { _enabled = enabled; }

bool ComAudio::serialize(void* r) {
  ComponentRecord record;
  if (!readFileComponentRecord(*this, r, ComponentPosition::kFileData, ComponentExtras::kLoop, record)) return false;
  // A binary record may name no sound: the component then stays silent.
  if (record.path.empty()) return record.binary;
  const std::string fullPath = gx::FileUtils::getInstance()->fullPathForFilename(record.path);
  if (record.className == "CCBackgroundAudio") {
    preloadBackgroundMusic(fullPath.c_str());
    // The preload has just cleared _loop, so the record's flag must be set after it and before the
    // play call reads it. In the other order a record with loop 1 would play only once.
    setLoop(record.loop != 0);
    playBackgroundMusic(fullPath.c_str(), _loop);
    return true;
  }
  if (record.className == "CCComAudio") {
    // The record's loop flag is not used for an effect: playEffect() plays it once unless
    // setLoop(true) is called first.
    preloadEffect(fullPath.c_str());
    return true;
  }
  // A class name matching neither case is accepted from a binary record and refused from any
  // other.
  return record.binary;
}

void ComAudio::end() { SimpleAudio::SimpleAudioEngine::end(); }

// Also makes this the file that playBackgroundMusic() plays, unlooped until setLoop says
// otherwise.
void ComAudio::preloadBackgroundMusic(const char* pszFilePath) {
  audio()->preloadBackgroundMusic(pszFilePath);
  setFile(pszFilePath);
  setLoop(false);
}

// Leaves _filePath and _loop alone, so a later call without arguments still plays the remembered
// file.
void ComAudio::playBackgroundMusic(const char* pszFilePath, bool bLoop) {
  audio()->playBackgroundMusic(pszFilePath, bLoop);
}

void ComAudio::playBackgroundMusic(const char* pszFilePath) { audio()->playBackgroundMusic(pszFilePath, false); }

void ComAudio::playBackgroundMusic() { audio()->playBackgroundMusic(_filePath.c_str(), _loop); }

void ComAudio::stopBackgroundMusic(bool bReleaseData) { audio()->stopBackgroundMusic(bReleaseData); }

void ComAudio::stopBackgroundMusic() { audio()->stopBackgroundMusic(false); }

void ComAudio::pauseBackgroundMusic() { audio()->pauseBackgroundMusic(); }

void ComAudio::resumeBackgroundMusic() { audio()->resumeBackgroundMusic(); }

void ComAudio::rewindBackgroundMusic() { audio()->rewindBackgroundMusic(); }

bool ComAudio::willPlayBackgroundMusic() { return audio()->willPlayBackgroundMusic(); }

bool ComAudio::isBackgroundMusicPlaying() { return audio()->isBackgroundMusicPlaying(); }

float ComAudio::getBackgroundMusicVolume() { return audio()->getBackgroundMusicVolume(); }

void ComAudio::setBackgroundMusicVolume(float volume) { audio()->setBackgroundMusicVolume(volume); }

float ComAudio::getEffectsVolume() { return audio()->getEffectsVolume(); }

void ComAudio::setEffectsVolume(float volume) { audio()->setEffectsVolume(volume); }

unsigned int ComAudio::playEffect(const char* pszFilePath, bool bLoop) {
  return audio()->playEffect(pszFilePath, bLoop, 1.0f, 0.0f, 1.0f);
}

unsigned int ComAudio::playEffect(const char* pszFilePath) {
  return audio()->playEffect(pszFilePath, false, 1.0f, 0.0f, 1.0f);
}

// Music and effects share the one remembered file, so this plays whichever was preloaded or set
// last. The returned id is what pauseEffect, resumeEffect and stopEffect take.
unsigned int ComAudio::playEffect() { return audio()->playEffect(_filePath.c_str(), _loop, 1.0f, 0.0f, 1.0f); }

void ComAudio::pauseEffect(unsigned int nSoundId) { audio()->pauseEffect(nSoundId); }

void ComAudio::pauseAllEffects() { audio()->pauseAllEffects(); }

void ComAudio::resumeEffect(unsigned int nSoundId) { audio()->resumeEffect(nSoundId); }

void ComAudio::resumeAllEffects() { audio()->resumeAllEffects(); }

void ComAudio::stopEffect(unsigned int nSoundId) { audio()->stopEffect(nSoundId); }

void ComAudio::stopAllEffects() { audio()->stopAllEffects(); }

void ComAudio::preloadEffect(const char* pszFilePath) {
  audio()->preloadEffect(pszFilePath);
  setFile(pszFilePath);
  setLoop(false);
}

void ComAudio::unloadEffect(const char* pszFilePath) { audio()->unloadEffect(pszFilePath); }

// Null is stored as empty text, because a std::string must not be assigned from a null pointer.
void ComAudio::setFile(const char* pszFilePath) { _filePath = pszFilePath != nullptr ? pszFilePath : ""; }

// The pointer is into _filePath and goes stale at the next setFile or preload.
const char* ComAudio::getFile() { return _filePath.c_str(); }

void ComAudio::setLoop(bool bLoop) { _loop = bLoop; }

bool ComAudio::isLoop() { return _loop; }

}  // namespace studio
