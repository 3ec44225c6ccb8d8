/*
 * Keeps the books for every started sound and hands the actual playing to one AudioEngineImpl,
 * which the first play2d creates. A successful play2d enters the new id in _audioIDInfoMap, in the
 * list of its file and, when a profile applies, in that helper's list; remove, stopAll and uncache
 * must take it out of all of them. The other calls look the id up first. Since end empties the
 * maps before it drops the implementation, a known id also means that _audioEngineImpl is not
 * null.
 */
#include "audio/AudioEngine.h"

#include <algorithm>

#include "audio/ios/AudioEngineImpl.h"
#include "base/AutoreleasePool.h"
#include "base/ConsoleLog.h"
#include "host/Clock.h"
#include "platform/FileUtils.h"

namespace gx::experimental {
namespace {

constexpr int kMaxInstancesLimit = 32;
constexpr double kTimeDelayPrecision = 0.0001;

// Seconds as a double: 2,500,000 µs gives 2.5.
double now() {
  return static_cast<double>(host::clock().nowMicros()) / 1e6;
}

}  // namespace

std::unordered_map<int, AudioEngine::AudioInfo> AudioEngine::_audioIDInfoMap;
// Keyed by the path as passed to play2d, not the resolved one. AudioInfo::filePath points at these
// keys, which an unordered_map does not move when it grows.
std::unordered_map<std::string, std::list<int>> AudioEngine::_audioPathIDMap;
// AudioInfo::profileHelper points into these entries, so erasing one while an instance uses it
// would leave a dangling pointer.
std::unordered_map<std::string, AudioEngine::ProfileHelper> AudioEngine::_audioPathProfileHelperMap;
int AudioEngine::_maxInstances = kMaxInstancesLimit;
AudioEngine::ProfileHelper* AudioEngine::_defaultProfileHelper = nullptr;
AudioEngineImpl* AudioEngine::_audioEngineImpl = nullptr;

bool AudioEngine::lazyInit() {
  if (_audioEngineImpl != nullptr) return true;
  _audioEngineImpl = new AudioEngineImpl();
  // After a failed init the pointer goes back to null, so the next play2d tries again from the
  // start.
  if (!_audioEngineImpl->init()) {
    _audioEngineImpl->release();
    _audioEngineImpl = nullptr;
    return false;
  }
  return true;
}

void AudioEngine::end() {
  if (_audioEngineImpl != nullptr) {
    stopAll();
    // The players, their threads and the sound device go now, not with the frame: the next
    // play makes a new engine, which opens the device again.
    const PoolManager::ReleasingAtOnce atOnce;
    _audioEngineImpl->release();
    _audioEngineImpl = nullptr;
  }
  // Instances may point at this helper, so it goes only after stopAll has forgotten them.
  delete _defaultProfileHelper;
  _defaultProfileHelper = nullptr;
}

int AudioEngine::play2d(const std::string& filePath, bool loop, float volume, const AudioProfile* profile) {
  if (!lazyInit()) return INVALID_AUDIO_ID;
  if (!FileUtils::getInstance()->isFileExist(filePath)) return INVALID_AUDIO_ID;

  ProfileHelper* helper = _defaultProfileHelper;
  // Without a profile the default helper applies, if getDefaultProfile ever made one. Passing the
  // default profile itself also stays with that helper; any other profile is looked up by name,
  // and its values overwrite those stored under that name even if the start is then refused.
  if (profile != nullptr && (helper == nullptr || profile != &helper->profile)) {
    helper = &_audioPathProfileHelperMap[profile->name];
    // Copied field by field: the profile may be the helper's own record.
    helper->profile.name = profile->name;
    helper->profile.maxInstances = profile->maxInstances;
    helper->profile.minDelay = profile->minDelay;
  }

  // The limits are tested before the implementation is asked, so a start refused here takes no
  // source and no id. Instances still loading count too.
  if (static_cast<int>(_audioIDInfoMap.size()) >= _maxInstances) {
    log("Fail to play %s cause by limited max instance of AudioEngine", filePath.c_str());
    return INVALID_AUDIO_ID;
  }
  if (helper != nullptr) {
    if (helper->profile.maxInstances != 0 && helper->audioIDs.size() >= helper->profile.maxInstances) {
      log("Fail to play %s cause by limited max instance of AudioProfile", filePath.c_str());
      return INVALID_AUDIO_ID;
    }
    // A lastPlayTime of 0 means nothing has started yet, so the first start passes. With minDelay
    // 0.5 and a last start at 10.0, a start at 10.3 is refused (0.3 <= 0.5) and one at 10.6 goes
    // through.
    if (helper->profile.minDelay > kTimeDelayPrecision && helper->lastPlayTime > kTimeDelayPrecision &&
        now() - helper->lastPlayTime <= helper->profile.minDelay) {
      log("Fail to play %s cause by limited minimum delay", filePath.c_str());
      return INVALID_AUDIO_ID;
    }
  }

  volume = std::clamp(volume, 0.0f, 1.0f);
  const int audioID = _audioEngineImpl->play2d(filePath, loop, volume);
  if (audioID == INVALID_AUDIO_ID) return INVALID_AUDIO_ID;

  auto path = _audioPathIDMap.try_emplace(filePath).first;
  path->second.push_back(audioID);
  // A start that ran inside the call has already marked the instance playing.
  AudioInfo& info = _audioIDInfoMap[audioID];
  info.filePath = &path->first;
  info.volume = volume;
  info.loop = loop;
  if (helper != nullptr) {
    // Set only after a successful start, so refused attempts do not prolong the delay.
    helper->lastPlayTime = now();
    helper->audioIDs.push_back(audioID);
  }
  info.profileHelper = helper;
  return audioID;
}

void AudioEngine::setLoop(int audioID, bool loop) {
  auto found = _audioIDInfoMap.find(audioID);
  if (found == _audioIDInfoMap.end() || found->second.loop == loop) return;
  _audioEngineImpl->setLoop(audioID, loop);
  found->second.loop = loop;
}

bool AudioEngine::isLoop(int audioID) {
  auto found = _audioIDInfoMap.find(audioID);
  if (found != _audioIDInfoMap.end()) return found->second.loop;
  log("AudioEngine::isLoop-->The audio instance %d is non-existent", audioID);
  return false;
}

void AudioEngine::setVolume(int audioID, float volume) {
  auto found = _audioIDInfoMap.find(audioID);
  if (found == _audioIDInfoMap.end()) return;
  // Clamped before the comparison: 1.5 on an instance already at 1.0 changes nothing.
  volume = std::clamp(volume, 0.0f, 1.0f);
  if (found->second.volume == volume) return;
  _audioEngineImpl->setVolume(audioID, volume);
  found->second.volume = volume;
}

float AudioEngine::getVolume(int audioID) {
  auto found = _audioIDInfoMap.find(audioID);
  if (found != _audioIDInfoMap.end()) return found->second.volume;
  log("AudioEngine::getVolume-->The audio instance %d is non-existent", audioID);
  return 0.0f;
}

// Pause and resume: an instance in state `from` goes to `to` when the implementation agrees.
bool AudioEngine::switchState(int audioID, AudioState from, AudioState to) {
  auto found = _audioIDInfoMap.find(audioID);
  // An instance still INITIALIZING matches neither pause nor resume, so pausing it before its
  // start has no effect.
  if (found == _audioIDInfoMap.end() || found->second.state != from) return false;
  const bool switched = to == AudioState::PAUSED ? _audioEngineImpl->pause(audioID) : _audioEngineImpl->resume(audioID);
  if (switched) found->second.state = to;
  return switched;
}

void AudioEngine::switchAll(AudioState from, AudioState to) {
  // switchState changes states but adds or erases no entry, which keeps this walk valid.
  for (auto& entry : _audioIDInfoMap) switchState(entry.first, from, to);
}

void AudioEngine::pause(int audioID) {
  switchState(audioID, AudioState::PLAYING, AudioState::PAUSED);
}

void AudioEngine::pauseAll() {
  switchAll(AudioState::PLAYING, AudioState::PAUSED);
}

void AudioEngine::resume(int audioID) {
  switchState(audioID, AudioState::PAUSED, AudioState::PLAYING);
}

void AudioEngine::resumeAll() {
  // Also resumes instances that were paused one by one.
  switchAll(AudioState::PAUSED, AudioState::PLAYING);
}

// The finish callback does not run for a stopped instance.
void AudioEngine::stop(int audioID) {
  if (_audioIDInfoMap.count(audioID) == 0) return;
  _audioEngineImpl->stop(audioID);
  remove(audioID);
}

void AudioEngine::remove(int audioID) {
  auto found = _audioIDInfoMap.find(audioID);
  // A finish callback may already have stopped the id before the implementation calls this.
  if (found == _audioIDInfoMap.end()) return;
  if (found->second.profileHelper != nullptr) found->second.profileHelper->audioIDs.remove(audioID);
  if (found->second.filePath != nullptr) _audioPathIDMap[*found->second.filePath].remove(audioID);
  // Last, because the lines above read the record. The file's list stays, even when empty.
  _audioIDInfoMap.erase(found);
}

void AudioEngine::stopAll() {
  if (_audioEngineImpl == nullptr) return;
  _audioEngineImpl->stopAll();
  for (auto& entry : _audioIDInfoMap) {
    // Named helpers outlive their instances; an id left behind would keep counting against
    // maxInstances.
    if (entry.second.profileHelper != nullptr) entry.second.profileHelper->audioIDs.remove(entry.first);
  }
  _audioPathIDMap.clear();
  _audioIDInfoMap.clear();
}

void AudioEngine::uncache(const std::string& filePath) {
  auto path = _audioPathIDMap.find(filePath);
  if (path != _audioPathIDMap.end()) {
    // Does its own removal, since remove would change the list being walked.
    for (int audioID : path->second) {
      _audioEngineImpl->stop(audioID);
      auto info = _audioIDInfoMap.find(audioID);
      if (info == _audioIDInfoMap.end()) continue;
      if (info->second.profileHelper != nullptr) info->second.profileHelper->audioIDs.remove(audioID);
      _audioIDInfoMap.erase(info);
    }
    _audioPathIDMap.erase(path);
  }
  if (_audioEngineImpl != nullptr) _audioEngineImpl->uncache(filePath);
}

void AudioEngine::uncacheAll() {
  if (_audioEngineImpl == nullptr) return;
  // Stopping takes the buffers off their sources first; OpenAL refuses to delete a buffer still
  // attached to one.
  stopAll();
  _audioEngineImpl->uncacheAll();
}

float AudioEngine::getDuration(int audioID) {
  auto found = _audioIDInfoMap.find(audioID);
  if (found == _audioIDInfoMap.end() || found->second.state == AudioState::INITIALIZING) return TIME_UNKNOWN;
  // Asked once and then kept; an unknown answer is asked for again next time.
  if (found->second.duration == TIME_UNKNOWN) found->second.duration = _audioEngineImpl->getDuration(audioID);
  return found->second.duration;
}

bool AudioEngine::setCurrentTime(int audioID, float time) {
  auto found = _audioIDInfoMap.find(audioID);
  if (found == _audioIDInfoMap.end() || found->second.state == AudioState::INITIALIZING) return false;
  return _audioEngineImpl->setCurrentTime(audioID, time);
}

float AudioEngine::getCurrentTime(int audioID) {
  auto found = _audioIDInfoMap.find(audioID);
  if (found == _audioIDInfoMap.end() || found->second.state == AudioState::INITIALIZING) return 0.0f;
  return _audioEngineImpl->getCurrentTime(audioID);
}

AudioEngine::AudioState AudioEngine::getState(int audioID) {
  auto found = _audioIDInfoMap.find(audioID);
  // ERROR also covers instances that have finished or been stopped, as their records are gone.
  return found == _audioIDInfoMap.end() ? AudioState::ERROR : found->second.state;
}

void AudioEngine::setFinishCallback(int audioID, const std::function<void(int, const std::string&)>& callback) {
  if (_audioIDInfoMap.count(audioID) == 0) return;
  // A second call replaces the first callback. It runs when the sound ends by itself or its decode
  // fails.
  _audioEngineImpl->setFinishCallback(audioID, callback);
}

bool AudioEngine::setMaxAudioInstance(int maxInstances) {
  if (maxInstances <= 0 || maxInstances > kMaxInstancesLimit) return false;
  // Lowering the limit below the number now live stops none of them; it only refuses new starts.
  _maxInstances = maxInstances;
  return true;
}

AudioProfile* AudioEngine::getProfile(int audioID) {
  auto found = _audioIDInfoMap.find(audioID);
  if (found == _audioIDInfoMap.end() || found->second.profileHelper == nullptr) return nullptr;
  // The live record, not a copy: changes to its limits apply to later starts.
  return &found->second.profileHelper->profile;
}

AudioProfile* AudioEngine::getProfile(const std::string& profileName) {
  // Finds a name only once play2d has been called with that profile.
  auto found = _audioPathProfileHelperMap.find(profileName);
  return found == _audioPathProfileHelperMap.end() ? nullptr : &found->second.profile;
}

AudioProfile* AudioEngine::getDefaultProfile() {
  if (_defaultProfileHelper == nullptr) _defaultProfileHelper = new ProfileHelper();
  return &_defaultProfileHelper->profile;
}

}  // namespace gx::experimental
