#include "audio/ios/AudioEngineImpl.h"

#include <utility>

#include "audio/AudioEngine.h"
#include "audio/ios/AudioCache.h"
#include "audio/ios/AudioPlayer.h"
#include "base/ConsoleLog.h"
#include "host/AudioDecoder.h"
#include "host/AudioDevice.h"
#include "host/RunLoop.h"
#include "platform/FileUtils.h"

namespace gx::experimental {
namespace {

constexpr float kUpdateInterval = 0.05f;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Worker pool
// ---------------------------------------------------------------------------------------------

AudioEngineThreadPool::AudioEngineThreadPool() {
  std::lock_guard<std::mutex> lock(_queueMutex);
  for (size_t index = 0; index < kInitialWorkers; ++index) {
    _taskQueue.emplace_back();
    _workers.emplace_back(&AudioEngineThreadPool::threadFunc, this, index);
  }
}

AudioEngineThreadPool::~AudioEngineThreadPool() {
  destroy();
}

void AudioEngineThreadPool::addTask(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> lock(_queueMutex);
    if (!_running) return;
    size_t slot = 0;
    while (slot < _taskQueue.size() && _taskQueue[slot]) ++slot;
    if (slot == _taskQueue.size()) {
      // Every worker is busy: one more, for this task.
      _taskQueue.push_back(std::move(task));
      _workers.emplace_back(&AudioEngineThreadPool::threadFunc, this, slot);
    } else {
      _taskQueue[slot] = std::move(task);
    }
  }
  _sleepCondition.notify_all();
}

void AudioEngineThreadPool::threadFunc(size_t index) {
  std::unique_lock<std::mutex> lock(_queueMutex);
  while (_running) {
    if (!_taskQueue[index]) {
      // The slot is tested and the wait begun under the mutex that addTask fills it under.
      _sleepCondition.wait(lock);
      continue;
    }
    // The slot stays filled (busy) while the task runs; the task runs from a copy, since a
    // new slot may move the others.
    std::function<void()> task = _taskQueue[index];
    lock.unlock();
    task();
    task = nullptr;
    lock.lock();
    _taskQueue[index] = nullptr;
  }
}

void AudioEngineThreadPool::destroy() {
  std::vector<std::thread> workers;
  {
    std::lock_guard<std::mutex> lock(_queueMutex);
    _running = false;
    workers.swap(_workers);
  }
  _sleepCondition.notify_all();
  for (std::thread& worker : workers) worker.join();
  std::lock_guard<std::mutex> lock(_queueMutex);
  _taskQueue.clear();
}

int AudioEngineThreadPool::workerCount() {
  std::lock_guard<std::mutex> lock(_queueMutex);
  return static_cast<int>(_workers.size());
}

// ---------------------------------------------------------------------------------------------
// Engine
// ---------------------------------------------------------------------------------------------

AudioEngineImpl::AudioEngineImpl() : _lifeToken(std::make_shared<AudioEngineImpl*>(this)) {}

AudioEngineImpl::~AudioEngineImpl() {
  unscheduleUpdate();
  // Players first (their threads end and let their buffers go), then the sources, then the
  // caches (cancelled: a read in progress stops at its next chunk), the workers, the device.
  _audioPlayers.clear();
  if (_sourcesGenerated) {
    for (ALuint source : _alSources) {
      alSourceStop(source);
      alSourcei(source, AL_BUFFER, 0);
    }
    alDeleteSources(kMaxSources, _alSources.data());
  }
  for (auto& entry : _audioCaches) entry.second->cancel();
  _audioCaches.clear();
  _toRemoveCaches.clear();
  // The workers end before the device may close: a cancelled decode still lets its buffer go.
  if (_threadPool) _threadPool->destroy();
  _threadPool.reset();
  _device.reset();
}

bool AudioEngineImpl::init() {
  _device = host::AudioDevice::acquire();
  if (!_device) return false;
  alGetError();
  alGenSources(kMaxSources, _alSources.data());
  const ALenum error = alGetError();
  if (error != AL_NO_ERROR) {
    log("%s:generating sources fail! error = %x", "bool gx::experimental::AudioEngineImpl::init()", error);
    return false;
  }
  _sourcesGenerated = true;
  for (ALuint source : _alSources) _alSourceUsed[source] = false;
  _threadPool = std::make_unique<AudioEngineThreadPool>();
  return true;
}

int AudioEngineImpl::play2d(const std::string& filePath, bool loop, float volume) {
  if (!_device || !_sourcesGenerated) return AudioEngine::INVALID_AUDIO_ID;
  ALuint alSource = 0;
  bool sourceFound = false;
  for (ALuint source : _alSources) {
    if (!_alSourceUsed[source]) {
      alSource = source;
      sourceFound = true;
      break;
    }
  }
  if (!sourceFound) return AudioEngine::INVALID_AUDIO_ID;

  auto cached = _audioCaches.find(filePath);
  if (cached == _audioCaches.end()) {
    // A file the decoder cannot open is refused here, as a missing one is, rather than
    // handed an id that would only end as if it had played. Opening reads the header only.
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(filePath);
    host::AudioDecoder probe;
    if (!probe.open(fullPath)) {
      log("AudioEngine: cannot play %s: the decoder refused it", filePath.c_str());
      return AudioEngine::INVALID_AUDIO_ID;
    }
  }
  std::shared_ptr<AudioCache> cache = _audioCaches[filePath];
  const bool firstPlay = !cache;
  if (firstPlay) {
    cache = std::make_shared<AudioCache>();
    cache->_fileFullPath = FileUtils::getInstance()->fullPathForFilename(filePath);
    _audioCaches[filePath] = cache;
  }

  const int audioID = _currentAudioID;
  auto player = std::make_unique<AudioPlayer>();
  player->_alSource = alSource;
  player->_loop = loop;
  player->_volume = volume;
  _audioPlayers[audioID] = std::move(player);
  _alSourceUsed[alSource] = true;
  ++_currentAudioID;

  // A file read before starts now; a new one's read is queued only after its start is
  // waiting, so that start always comes from the read on a later frame, however fast the read
  // (a short file on an idle worker, a silent device) beats this call.
  cache->addCallbacks(startCallback(cache, audioID));
  if (firstPlay) {
    // The task shares the cache: an uncache while it waits for a worker frees nothing it reads.
    _threadPool->addTask([cache]() { cache->readDataTask(); });
  }
  scheduleUpdate();
  return audioID;
}

std::function<void()> AudioEngineImpl::startCallback(const std::shared_ptr<AudioCache>& cache, int audioID) {
  // Weak: the cache keeps its callbacks, which must not keep the cache.
  std::weak_ptr<AudioCache> weakCache = cache;
  std::weak_ptr<AudioEngineImpl*> engine = _lifeToken;
  const std::thread::id adder = std::this_thread::get_id();
  return [weakCache, engine, audioID, adder]() {
    std::shared_ptr<AudioCache> started = weakCache.lock();
    if (!started) return;
    if (std::this_thread::get_id() == adder) {
      // The cache was ready when play2d added this: the main thread, inside play2d.
      (*engine.lock())->_play2d(started, audioID);
      return;
    }
    host::RunLoop::main().postToFrame([started, engine, audioID]() {
      if (std::shared_ptr<AudioEngineImpl*> alive = engine.lock()) (*alive)->_play2d(started, audioID);
    });
  };
}

void AudioEngineImpl::_play2d(const std::shared_ptr<AudioCache>& cache, int audioID) {
  if (!cache->isReady()) {
    _toRemoveCaches.push_back(cache);
    _toRemoveAudioIDs.push_back(audioID);
    return;
  }
  AudioPlayer* started = player(audioID);
  // Stopped while the file was read: nothing to start.
  if (started == nullptr) return;
  if (started->play2d(cache)) {
    AudioEngine::_audioIDInfoMap[audioID].state = AudioEngine::AudioState::PLAYING;
  } else {
    _toRemoveAudioIDs.push_back(audioID);
  }
}

// The update is polled by the frame, on the frame's clock, not put on a scheduler: a script
// may swap or clear the director's scheduler while instances play, and their ends must still
// be noticed.
void AudioEngineImpl::scheduleUpdate() {
  if (!_lazyInitLoop) return;
  _lazyInitLoop = false;
  _sinceUpdate = 0;
  _updatePoll = host::RunLoop::main().addFramePoll([this](float frameDelta) {
    _sinceUpdate += frameDelta;
    if (_sinceUpdate < kUpdateInterval) return;
    const float elapsed = _sinceUpdate;
    _sinceUpdate = 0;
    update(elapsed);
  });
}

void AudioEngineImpl::unscheduleUpdate() {
  if (_lazyInitLoop) return;
  _lazyInitLoop = true;
  host::RunLoop::main().removeFramePoll(_updatePoll);
  _updatePoll = 0;
}

void AudioEngineImpl::update(float) {
  std::vector<int> ended;
  std::vector<std::shared_ptr<AudioCache>> failedCaches;
  ended.swap(_toRemoveAudioIDs);
  failedCaches.swap(_toRemoveCaches);
  // A failed decode is dropped, so a later play2d of the path reads it again.
  for (const std::shared_ptr<AudioCache>& failed : failedCaches) {
    for (auto it = _audioCaches.begin(); it != _audioCaches.end(); ++it) {
      if (it->second == failed) {
        _audioCaches.erase(it);
        break;
      }
    }
  }
  for (const auto& entry : _audioPlayers) {
    if (!entry.second->_ready) continue;
    ALint state = 0;
    alGetSourcei(entry.second->_alSource, AL_SOURCE_STATE, &state);
    if (state == AL_STOPPED) ended.push_back(entry.first);
  }
  // The callbacks run after the walk: one may play, stop or uncache other instances, or end
  // the whole engine (then nothing of it may be touched any more).
  for (int audioID : ended) {
    if (!endInstance(audioID)) return;
  }
  if (_audioPlayers.empty()) unscheduleUpdate();
}

bool AudioEngineImpl::endInstance(int audioID) {
  auto found = _audioPlayers.find(audioID);
  // An earlier callback of this update stopped it.
  if (found == _audioPlayers.end()) return true;
  auto info = AudioEngine::_audioIDInfoMap.find(audioID);
  const std::string filePath = info != AudioEngine::_audioIDInfoMap.end() && info->second.filePath
                                   ? *info->second.filePath
                                   : std::string();
  // The instance is still known while its callback runs; the callback is moved out, so a stop
  // of this id from inside it does not destroy the function that runs.
  std::function<void(int, const std::string&)> finished = std::move(found->second->_finishCallback);
  if (finished) {
    std::weak_ptr<AudioEngineImpl*> alive = _lifeToken;
    finished(audioID, filePath);
    if (alive.expired()) return false;
  }
  found = _audioPlayers.find(audioID);
  if (found != _audioPlayers.end()) {
    const ALuint source = found->second->_alSource;
    _audioPlayers.erase(found);
    // A buffer left on the source could not be deleted with its cache.
    alSourcei(source, AL_BUFFER, 0);
    _alSourceUsed[source] = false;
  }
  AudioEngine::remove(audioID);
  return true;
}

AudioPlayer* AudioEngineImpl::player(int audioID) {
  auto found = _audioPlayers.find(audioID);
  return found == _audioPlayers.end() ? nullptr : found->second.get();
}

int AudioEngineImpl::sourcesInUse() const {
  int used = 0;
  for (const auto& entry : _alSourceUsed) used += entry.second ? 1 : 0;
  return used;
}

// ---------------------------------------------------------------------------------------------
// Per-id operations
// ---------------------------------------------------------------------------------------------

void AudioEngineImpl::setVolume(int audioID, float volume) {
  AudioPlayer* target = player(audioID);
  if (target == nullptr) return;
  target->_volume = volume;
  if (!target->_ready) return;
  alGetError();
  alSourcef(target->_alSource, AL_GAIN, volume);
  const ALenum error = alGetError();
  if (error != AL_NO_ERROR)
    log("%s: audio id = %d, error = %x", "void gx::experimental::AudioEngineImpl::setVolume(int, float)",
           audioID, error);
}

void AudioEngineImpl::setLoop(int audioID, bool loop) {
  AudioPlayer* target = player(audioID);
  if (target == nullptr) return;
  if (!target->_ready) {
    target->_loop = loop;
    return;
  }
  if (target->_streamingSource) {
    target->setLoop(loop);
    return;
  }
  target->_loop = loop;
  alGetError();
  alSourcei(target->_alSource, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
  const ALenum error = alGetError();
  if (error != AL_NO_ERROR)
    log("%s: audio id = %d, error = %x", "void gx::experimental::AudioEngineImpl::setLoop(int, bool)",
           audioID, error);
}

bool AudioEngineImpl::pause(int audioID) {
  AudioPlayer* target = player(audioID);
  if (target == nullptr) return false;
  alGetError();
  alSourcePause(target->_alSource);
  const ALenum error = alGetError();
  if (error == AL_NO_ERROR) return true;
  log("%s: audio id = %d, error = %x", "bool gx::experimental::AudioEngineImpl::pause(int)", audioID, error);
  return false;
}

bool AudioEngineImpl::resume(int audioID) {
  AudioPlayer* target = player(audioID);
  if (target == nullptr) return false;
  alGetError();
  alSourcePlay(target->_alSource);
  const ALenum error = alGetError();
  if (error == AL_NO_ERROR) return true;
  log("%s: audio id = %d, error = %x", "bool gx::experimental::AudioEngineImpl::resume(int)", audioID, error);
  return false;
}

bool AudioEngineImpl::stop(int audioID) {
  auto found = _audioPlayers.find(audioID);
  if (found == _audioPlayers.end()) return false;
  bool stopped = true;
  const ALuint source = found->second->_alSource;
  if (found->second->_ready) {
    alGetError();
    alSourceStop(source);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
      log("%s: audio id = %d, error = %x", "bool gx::experimental::AudioEngineImpl::stop(int)", audioID, error);
      stopped = false;
    }
  }
  // The player goes first: a stream's thread ends and its buffers leave the source.
  _audioPlayers.erase(found);
  alSourcei(source, AL_BUFFER, 0);
  _alSourceUsed[source] = false;
  return stopped;
}

void AudioEngineImpl::stopAll() {
  _audioPlayers.clear();
  for (ALuint source : _alSources) {
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, 0);
    _alSourceUsed[source] = false;
  }
}

float AudioEngineImpl::getDuration(int audioID) {
  AudioPlayer* target = player(audioID);
  if (target == nullptr || !target->_ready) return AudioEngine::TIME_UNKNOWN;
  return target->_audioCache->_duration;
}

float AudioEngineImpl::getCurrentTime(int audioID) {
  AudioPlayer* target = player(audioID);
  if (target == nullptr || !target->_ready) return 0.0f;
  if (target->_streamingSource) return target->getCurrentTime();
  float seconds = 0.0f;
  alGetError();
  alGetSourcef(target->_alSource, AL_SEC_OFFSET, &seconds);
  const ALenum error = alGetError();
  if (error != AL_NO_ERROR)
    log("%s, audio id:%d,error code:%x", "float gx::experimental::AudioEngineImpl::getCurrentTime(int)", audioID,
           error);
  return seconds;
}

bool AudioEngineImpl::setCurrentTime(int audioID, float time) {
  static const char* const kSignature = "bool gx::experimental::AudioEngineImpl::setCurrentTime(int, float)";
  AudioPlayer* target = player(audioID);
  if (target == nullptr || !target->_ready) return false;
  if (target->_streamingSource) return target->setTime(time);
  const AudioCache& cache = *target->_audioCache;
  if (cache._bytesOfRead != cache._dataSize &&
      static_cast<double>(time) * cache._sampleRate * cache._bytesPerFrame > static_cast<double>(cache._bytesOfRead)) {
    log("%s: audio id = %d", kSignature, audioID);
    return false;
  }
  alGetError();
  alSourcef(target->_alSource, AL_SEC_OFFSET, time);
  const ALenum error = alGetError();
  if (error != AL_NO_ERROR) {
    log("%s: audio id = %d, error = %x", kSignature, audioID, error);
    return false;
  }
  return true;
}

void AudioEngineImpl::setFinishCallback(int audioID, const std::function<void(int, const std::string&)>& callback) {
  if (AudioPlayer* target = player(audioID)) target->_finishCallback = callback;
}

void AudioEngineImpl::uncache(const std::string& filePath) {
  auto found = _audioCaches.find(filePath);
  if (found == _audioCaches.end()) return;
  found->second->cancel();
  _audioCaches.erase(found);
}

void AudioEngineImpl::uncacheAll() {
  for (auto& entry : _audioCaches) entry.second->cancel();
  _audioCaches.clear();
}

}  // namespace gx::experimental
