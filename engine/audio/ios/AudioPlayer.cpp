/*
 * Plays one instance on an OpenAL source, either straight from the cache's shared buffer or
 * through a three-buffer queue. For a stream, play2d queues the cache's first blocks and hands the
 * rest of the file to a thread. That thread holds the mutex while it refills and gives it up only
 * while it waits. The setters therefore leave their wishes in fields that the next refill reads,
 * and a call may wait for a refill to finish. The destructor ends the thread before it takes the
 * queue apart.
 */
#include "audio/ios/AudioPlayer.h"

#include <chrono>
#include <vector>

#include "audio/ios/AudioCache.h"
#include "base/ConsoleLog.h"
#include "host/AudioDecoder.h"

namespace gx::experimental {

AudioPlayer::AudioPlayer() = default;

AudioPlayer::~AudioPlayer() {
  {
    std::lock_guard<std::mutex> lock(_sleepMutex);
    // Set under the mutex, so the thread cannot test the flag, miss the notification and then
    // sleep its full wait.
    _exitThread = true;
  }
  // A static player has no thread, and its buffer belongs to the cache, so nothing here is its own
  // to delete.
  if (!_streamingSource) return;
  _sleepCondition.notify_all();
  // The join comes before any change to the queue, since the thread may be in the middle of a
  // refill.
  if (_rotateBufferThread.joinable()) _rotateBufferThread.join();
  // Queued buffers cannot be deleted: the source lets them go first (it is still ours).
  alSourceStop(_alSource);
  alSourcei(_alSource, AL_BUFFER, 0);
  alDeleteBuffers(static_cast<ALsizei>(_bufferIds.size()), _bufferIds.data());
}

bool AudioPlayer::play2d(const std::shared_ptr<AudioCache>& cache) {
  static const char* const kSignature =
      "bool gx::experimental::AudioPlayer::play2d(gx::experimental::AudioCache *)";
  if (!cache || !cache->isReady()) return false;
  _audioCache = cache;
  // Detaching the old buffer lets the source take either a static buffer or a queue; OpenAL
  // refuses to queue on a source that holds a static one.
  alSourcei(_alSource, AL_BUFFER, 0);
  alSourcef(_alSource, AL_PITCH, 1.0f);
  alSourcef(_alSource, AL_GAIN, _volume);

  if (cache->isStreaming()) {
    _streamingSource = true;
    // Clears any older error, so the check below speaks only for alGenBuffers.
    alGetError();
    alGenBuffers(static_cast<ALsizei>(_bufferIds.size()), _bufferIds.data());
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
      log("%s:alGenBuffers error code:%x", kSignature, error);
      // Keeps the destructor from deleting buffers that were never made.
      _streamingSource = false;
      return false;
    }
    {
      std::lock_guard<std::mutex> lock(_sleepMutex);
      _streamLoop = _loop;
    }
    // The queue loops through the thread, never through OpenAL.
    alSourcei(_alSource, AL_LOOPING, AL_FALSE);
    for (size_t index = 0; index < _bufferIds.size(); ++index) {
      alBufferData(_bufferIds[index], cache->_format, cache->_queBuffers[index].data(),
                   cache->_queBufferSize[index], cache->_sampleRate);
    }
    alSourceQueueBuffers(_alSource, static_cast<ALsizei>(_bufferIds.size()), _bufferIds.data());
    // The file goes on exactly after the three blocks.
    const int64_t offsetFrame = static_cast<int64_t>(cache->_queBufferFrames) * AudioCache::kQueueBufferCount;
    // With blocks of 4410 frames the thread begins at frame 13230. If it looks before alSourcePlay
    // below, the source is neither playing nor stopped, so it just waits.
    _rotateBufferThread = std::thread(&AudioPlayer::rotateBufferThread, this, offsetFrame);
  } else {
    alSourcei(_alSource, AL_LOOPING, _loop ? AL_TRUE : AL_FALSE);
    alSourcei(_alSource, AL_BUFFER, static_cast<ALint>(cache->_alBufferId));
  }

  alGetError();
  alSourcePlay(_alSource);
  _ready = true;
  const ALenum error = alGetError();
  if (error != AL_NO_ERROR) {
    log("%s:alSourcePlay error code:%x", kSignature, error);
    return false;
  }
  return true;
}

void AudioPlayer::rotateBufferThread(int64_t offsetFrame) {
  static const char* const kSignature = "void gx::experimental::AudioPlayer::rotateBufferThread(int)";
  const AudioCache& cache = *_audioCache;
  host::AudioDecoder decoder;
  if (!decoder.open(cache._fileFullPath) || decoder.channels() != cache._channels) {
    log("%s: ExtAudioFileOpenURL FAILED, Error = %ld", kSignature, -1l);
    std::lock_guard<std::mutex> lock(_sleepMutex);
    // From here on streamEnded is true, so setLoop and setTime refuse.
    _exitThread = true;
    return;
  }
  std::vector<int16_t> block(static_cast<size_t>(cache._queBufferFrames) * static_cast<size_t>(cache._channels));
  if (offsetFrame != 0) decoder.seek(offsetFrame);

  std::unique_lock<std::mutex> lock(_sleepMutex);
  while (!_exitThread) {
    ALint state = 0;
    alGetSourcei(_alSource, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) {
      ALint processed = 0;
      alGetSourcei(_alSource, AL_BUFFERS_PROCESSED, &processed);
      // Each pass takes exactly one buffer off the queue, whichever branch it follows, so it never
      // asks for more than were processed.
      while (processed-- > 0) {
        if (_fileEnded) {
          // Past the file's end: a played buffer only leaves the queue.
          ALuint buffer = 0;
          alSourceUnqueueBuffers(_alSource, 1, &buffer);
          continue;
        }
        if (_timeDirty) {
          _timeDirty = false;
          // After a seek the position stays as setTime left it: 2.5 s at 44100 Hz goes to frame
          // 110250.
          decoder.seek(static_cast<int64_t>(static_cast<double>(_currentTime) * cache._sampleRate));
        } else {
          _currentTime += AudioCache::kQueueBufferSeconds;
          if (_currentTime > cache._duration) _currentTime = _streamLoop ? 0.0f : cache._duration;
        }
        int64_t frames = decoder.readFrames(block.data(), cache._queBufferFrames);
        if (frames <= 0) {
          if (!_streamLoop) {
            // What is queued plays out; the source then stops by itself. Until it does, the
            // buffers it played leave its queue as before, so the queue holds only what is
            // still to be heard.
            _fileEnded = true;
            ALuint buffer = 0;
            alSourceUnqueueBuffers(_alSource, 1, &buffer);
            continue;
          }
          decoder.seek(0);
          frames = decoder.readFrames(block.data(), cache._queBufferFrames);
        }
        ALuint buffer = 0;
        alSourceUnqueueBuffers(_alSource, 1, &buffer);
        // A short last block is uploaded at its true size: 1000 frames of 4 bytes give 4000 bytes.
        alBufferData(buffer, cache._format, block.data(), static_cast<ALsizei>(frames * cache._bytesPerFrame),
                     cache._sampleRate);
        alSourceQueueBuffers(_alSource, 1, &buffer);
      }
    } else if (_fileEnded && state == AL_STOPPED) {
      break;  // played out
    }
    // The 75 ms wait is shorter than a 0.1 s block, so there is normally a look before the queue
    // runs dry.
    if (!_exitThread) _sleepCondition.wait_for(lock, std::chrono::milliseconds(kStreamWaitMilliseconds));
  }
}

// The caller must hold `_sleepMutex`.
bool AudioPlayer::streamEnded() {
  return _exitThread || _fileEnded;
}

bool AudioPlayer::setLoop(bool loop) {
  std::lock_guard<std::mutex> lock(_sleepMutex);
  if (streamEnded()) return false;
  _streamLoop = loop;
  _loop = loop;
  return true;
}

bool AudioPlayer::setTime(float time) {
  std::lock_guard<std::mutex> lock(_sleepMutex);
  // Without a cache the duration is 0, so every time is refused.
  const float duration = _audioCache ? _audioCache->_duration : 0.0f;
  if (streamEnded() || time < 0.0f || time >= duration) return false;
  _currentTime = time;
  _timeDirty = true;
  return true;
}

float AudioPlayer::getCurrentTime() {
  std::lock_guard<std::mutex> lock(_sleepMutex);
  // Moves in steps of one block as buffers are refilled, but shows a time from setTime at once.
  return _currentTime;
}

}  // namespace gx::experimental
