// One instance of the id-based audio engine on one OpenAL source. A static file plays from
// its cache's shared buffer (OpenAL loops it); a streamed one queues the cache's three
// starting blocks and a thread of its own refills them from the file, 0.1 s a buffer, until
// the file ends (or loops from its first frame). The engine owns the player on the main
// thread; the streaming thread touches only its file, its buffers, its source and the
// position and flags below, which share its mutex.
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

namespace gx::experimental {

class AudioCache;

class AudioPlayer {
 public:
  // The streaming thread waits this long between looks at its source.
  static constexpr int kStreamWaitMilliseconds = 75;

  AudioPlayer();
  ~AudioPlayer();
  AudioPlayer(const AudioPlayer&) = delete;
  AudioPlayer& operator=(const AudioPlayer&) = delete;

  // Starts the source on a ready cache; false (written) when OpenAL refuses.
  bool play2d(const std::shared_ptr<AudioCache>& cache);
  // A stream's loop flag and position; false once its file ended (without loop) or its thread. `setTime` refuses
  // times outside [0, duration).
  bool setLoop(bool loop);
  bool setTime(float time);
  // Where a stream's refills have got to, in seconds.
  float getCurrentTime();

  std::shared_ptr<AudioCache> _audioCache;  // the decoded file, set by play2d
  float _volume = 1.0f;
  bool _loop = false;  // a static player's flag; a stream's is `_streamLoop`
  std::function<void(int, const std::string&)> _finishCallback;
  bool _ready = false;  // play2d started the source
  ALuint _alSource = 0;  // given by the engine, which owns it
  bool _streamingSource = false;
  std::array<ALuint, 3> _bufferIds{};  // a stream's queue buffers

 private:
  void rotateBufferThread(int64_t offsetFrame);
  bool streamEnded();

  std::thread _rotateBufferThread;
  std::mutex _sleepMutex;  // guards the fields below it and carries the wake-ups
  std::condition_variable _sleepCondition;
  bool _exitThread = false;  // ends the streaming thread (it sets it itself when it cannot read)
  bool _fileEnded = false;   // a stream without loop read its last frame; the queue plays out
  bool _streamLoop = false;
  bool _timeDirty = false;    // `_currentTime` waits to be applied by the next refill
  float _currentTime = 0.0f;  // seconds
};

}  // namespace gx::experimental
