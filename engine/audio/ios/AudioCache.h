// One decoded sound file of the id-based audio engine. A pool worker decodes it to 16-bit PCM
// (`readDataTask`): a file of at most 1 MiB of PCM whole, into one OpenAL buffer that every
// instance of the file shares; a larger one only as three starting blocks of 0.1 s, which each
// streaming player queues before its own thread reads on from the file. Instances waiting for
// the data register a start callback; the cache runs them once it is ready, or once the decode
// failed (then it never becomes ready).
//
// The engine and the read task share the cache (std::shared_ptr): dropping it from the engine
// while its task still waits for a worker neither frees what the task reads nor leaks it, and
// `cancel` makes that task skip the decode.
#pragma once

#include <AL/al.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace host {
class AudioDecoder;
}

namespace gx::experimental {

class AudioCache {
 public:
  // Files with more PCM than this stream.
  static constexpr int64_t kStreamingThreshold = 0x100000;
  static constexpr int kQueueBufferCount = 3;
  static constexpr float kQueueBufferSeconds = 0.1f;

  AudioCache();
  ~AudioCache();
  AudioCache(const AudioCache&) = delete;
  AudioCache& operator=(const AudioCache&) = delete;

  // Decodes the file at `_fileFullPath`; on a pool worker. Runs the waiting callbacks at the end.
  void readDataTask();
  // Runs `callback` at once (on the calling thread) when the decode has ended (the cache is
  // ready, or never will be), else keeps it for the end of the decode.
  void addCallbacks(const std::function<void()>& callback);
  // Makes a decode that has not started skip its work and one in progress stop between chunks.
  void cancel() { _exitReadThread = true; }

  bool isReady() const;
  bool isStreaming() const { return _queBufferFrames != 0; }

  // Test hooks. The threshold above which files stream (tests lower it, so that streams of a
  // fraction of a second can be heard), and a function every read task calls first with the
  // file's full path (tests hold workers there). Set them while no decode runs.
  static void setStreamingThresholdForTesting(int64_t bytes);
  static void setDecodeHookForTesting(std::function<void(const std::string&)> hook);

  // Filled by the decode, read-only once the cache is ready.
  int64_t _dataSize = 0;          // bytes of the whole file as 16-bit PCM
  ALenum _format = 0;             // AL_FORMAT_MONO16 or AL_FORMAT_STEREO16
  int _sampleRate = 0;            // Hz
  float _duration = 0.0f;         // seconds
  int _bytesPerFrame = 0;         // 2 × channels
  int _channels = 0;
  ALuint _alBufferId = 0;         // the shared buffer of a static file
  bool _alBufferReady = false;    // the buffer holds the data (deleted by the destructor)
  std::vector<int16_t> _pcmData;  // the whole file (static files), while it is decoded
  int64_t _bytesOfRead = 0;       // how much of the file is decoded
  // The three starting blocks of a streamed file, and their sizes in bytes.
  std::array<std::vector<int16_t>, kQueueBufferCount> _queBuffers;
  std::array<int, kQueueBufferCount> _queBufferSize{};
  uint32_t _queBufferFrames = 0;  // frames per block; 0 for a static file
  uint32_t _queBufferBytes = 0;   // bytes per block
  std::string _fileFullPath;      // the resolved path, set before the task is queued

 private:
  bool decode();
  bool decodeStatic(host::AudioDecoder& decoder);
  bool decodeStreamStart(host::AudioDecoder& decoder);
  void invokingCallbacks();

  std::atomic<bool> _ready{false};
  mutable std::mutex _callbackMutex;             // guards _callbacks
  std::vector<std::function<void()>> _callbacks;  // start callbacks waiting for the data
  bool _decodeEnded = false;                      // the callbacks ran; later ones run at once
  std::mutex _readDataTaskMutex;                  // held while the file is decoded
  std::atomic<bool> _exitReadThread{false};       // cuts a decode short
};

}  // namespace gx::experimental
