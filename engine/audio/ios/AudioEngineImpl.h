// The OpenAL side of the id-based audio engine: 32 sources on the process's shared context,
// the decoded files by path (AudioCache), one player per live instance (AudioPlayer), and the
// workers that decode. Starting an instance never waits for a decode: the file is read on a
// worker and the instance starts when its cache is ready. A start that the worker reaches is
// handed to the main thread through the frame queue, so the player and instance tables are
// only ever touched there. A periodic update (20 Hz of frame time while instances live, polled by the frame) ends the instances
// whose sources stopped by themselves and runs their finish callbacks.
#pragma once

#include <AL/al.h>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "base/Ref.h"

namespace host {
class AudioDevice;
}

namespace gx::experimental {

class AudioCache;
class AudioPlayer;

// Workers that each run the task of their own slot. A task that finds every slot busy gets a
// new slot and a new worker (the pool never shrinks), so a slow decode never delays another.
class AudioEngineThreadPool {
 public:
  static constexpr int kInitialWorkers = 6;

  AudioEngineThreadPool();
  ~AudioEngineThreadPool();
  AudioEngineThreadPool(const AudioEngineThreadPool&) = delete;
  AudioEngineThreadPool& operator=(const AudioEngineThreadPool&) = delete;

  void addTask(std::function<void()> task);
  // Stops the workers; each finishes the task it runs first. Tasks not yet taken are dropped.
  void destroy();
  int workerCount();

 private:
  void threadFunc(size_t index);

  bool _running = true;                             // under _queueMutex
  std::vector<std::thread> _workers;                // one per slot; joined by destroy
  std::vector<std::function<void()>> _taskQueue;    // slot i: worker i's task, empty when free
  std::vector<bool> _busy;                          // slot i's worker runs a task
  std::mutex _queueMutex;                           // guards the slots, the flags and the wake-ups
  std::condition_variable _sleepCondition;
};

class AudioEngineImpl : public Ref {
 public:
  static constexpr int kMaxSources = 32;

  AudioEngineImpl();
  ~AudioEngineImpl() override;

  bool init();
  // An id, or -1 with no device or no free source.
  int play2d(const std::string& filePath, bool loop, float volume);
  void setVolume(int audioID, float volume);
  void setLoop(int audioID, bool loop);
  bool pause(int audioID);
  bool resume(int audioID);
  bool stop(int audioID);
  void stopAll();
  float getDuration(int audioID);
  float getCurrentTime(int audioID);
  bool setCurrentTime(int audioID, float time);
  void setFinishCallback(int audioID, const std::function<void(int, const std::string&)>& callback);
  void uncache(const std::string& filePath);
  void uncacheAll();

  // Every 0.05 s while instances live, on the main thread.
  void update(float dt);

  // For tests and tools: what the engine holds.
  bool isUpdateScheduled() const { return !_lazyInitLoop; }
  size_t cacheCount() const { return _audioCaches.size(); }
  int workerCount() { return _threadPool ? _threadPool->workerCount() : 0; }
  int sourcesInUse() const;

 private:
  // The start of an instance on the main thread, once its cache's decode ended.
  void _play2d(const std::shared_ptr<AudioCache>& cache, int audioID);
  // A start callback for the cache: at once when the caller is the one adding it, else
  // posted to the main thread's next frame.
  std::function<void()> startCallback(const std::shared_ptr<AudioCache>& cache, int audioID);
  void scheduleUpdate();
  void unscheduleUpdate();
  // Ends an instance: its finish callback runs, its player goes (releasing its source), then
  // the engine forgets it. False when the callback ended the whole engine (this is gone).
  bool endInstance(int audioID);
  AudioPlayer* player(int audioID);

  std::unique_ptr<AudioEngineThreadPool> _threadPool;
  std::shared_ptr<host::AudioDevice> _device;  // the process's OpenAL device and context
  std::array<ALuint, kMaxSources> _alSources{};
  bool _sourcesGenerated = false;
  std::unordered_map<ALuint, bool> _alSourceUsed;  // true while an instance holds the source
  std::unordered_map<std::string, std::shared_ptr<AudioCache>> _audioCaches;  // by path as given
  std::unordered_map<int, std::unique_ptr<AudioPlayer>> _audioPlayers;        // by id
  // Filled by the starts (main thread, from the frame queue), emptied by the next update. No
  // lock: nothing else touches them.
  std::vector<std::shared_ptr<AudioCache>> _toRemoveCaches;  // caches whose decode failed
  std::vector<int> _toRemoveAudioIDs;                        // instances that could not start
  bool _lazyInitLoop = true;  // true while update is not polled
  uint64_t _updatePoll = 0;   // the update's frame poll while instances live
  float _sinceUpdate = 0;     // frame time since the last update
  int _currentAudioID = 0;    // the id the next play2d hands out
  // Outlived by nothing the main thread's queue holds: a start posted for a destroyed engine
  // finds it expired.
  std::shared_ptr<AudioEngineImpl*> _lifeToken;
};

}  // namespace gx::experimental
