#include "audio/ios/AudioCache.h"

#include <utility>

#include "base/ConsoleLog.h"
#include "host/AudioDecoder.h"

namespace gx::experimental {
namespace {

// The test hooks: set while no decode runs, read by the workers under the lock.
std::mutex& hookMutex() {
  static std::mutex mutex;
  return mutex;
}
int64_t& streamingThreshold() {
  static int64_t threshold = AudioCache::kStreamingThreshold;
  return threshold;
}
std::function<void(const std::string&)>& decodeHook() {
  static std::function<void(const std::string&)> hook;
  return hook;
}

const char* const kReadSignature = "void gx::experimental::AudioCache::readDataTask()";

// What a refused file writes after the signature, by the decoder's reason.
const char* refusalMessage(host::AudioDecoder::Refusal refusal) {
  switch (refusal) {
    case host::AudioDecoder::Refusal::Channels:
      return "Unsupported Format, channel count is greater than stereo";
    case host::AudioDecoder::Refusal::SampleRate:
      return "ExtAudioFileGetProperty(kExtAudioFileProperty_FileDataFormat) FAILED, Error = -1";
    case host::AudioDecoder::Refusal::Length:
      return "ExtAudioFileGetProperty(kExtAudioFileProperty_FileLengthFrames) FAILED, Error = -1";
    default:
      return "ExtAudioFileOpenURL FAILED, Error = -1";
  }
}

// The static file is decoded in chunks of 0.3 s, so that a cancel ends a long decode soon.
constexpr float kChunkSeconds = 0.3f;

}  // namespace

AudioCache::AudioCache() = default;

AudioCache::~AudioCache() {
  _exitReadThread = true;
  // A decode in progress ends before its buffers go.
  { std::lock_guard<std::mutex> waitForRead(_readDataTaskMutex); }
  if (_alBufferReady) alDeleteBuffers(1, &_alBufferId);
}

void AudioCache::setStreamingThresholdForTesting(int64_t bytes) {
  std::lock_guard<std::mutex> lock(hookMutex());
  streamingThreshold() = bytes;
}

void AudioCache::setDecodeHookForTesting(std::function<void(const std::string&)> hook) {
  std::lock_guard<std::mutex> lock(hookMutex());
  decodeHook() = std::move(hook);
}

bool AudioCache::isReady() const {
  return _ready;
}

void AudioCache::readDataTask() {
  std::function<void(const std::string&)> hook;
  {
    std::lock_guard<std::mutex> lock(hookMutex());
    hook = decodeHook();
  }
  if (hook) hook(_fileFullPath);
  {
    std::lock_guard<std::mutex> lock(_readDataTaskMutex);
    if (!_exitReadThread && decode()) _ready = true;
  }
  // A failed decode reaches its waiting instances here too, with the cache not ready.
  invokingCallbacks();
}

bool AudioCache::decode() {
  host::AudioDecoder decoder;
  if (!decoder.open(_fileFullPath)) {
    log("%s: %s", kReadSignature, refusalMessage(decoder.refusal()));
    return false;
  }
  _channels = decoder.channels();
  _bytesPerFrame = 2 * _channels;
  _format = _channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
  _sampleRate = decoder.sampleRate();
  // The decoder has checked the claimed length against its limit; the size is 64-bit.
  const int64_t frames = decoder.frames() > 0 ? decoder.frames() : 0;
  _dataSize = frames * _bytesPerFrame;
  _duration = static_cast<float>(static_cast<double>(frames) / _sampleRate);

  int64_t threshold = kStreamingThreshold;
  {
    std::lock_guard<std::mutex> lock(hookMutex());
    threshold = streamingThreshold();
  }
  return _dataSize > threshold ? decodeStreamStart(decoder) : decodeStatic(decoder);
}

bool AudioCache::decodeStreamStart(host::AudioDecoder& decoder) {
  _queBufferFrames = static_cast<uint32_t>(_sampleRate * kQueueBufferSeconds);
  _queBufferBytes = _queBufferFrames * static_cast<uint32_t>(_bytesPerFrame);
  for (int index = 0; index < kQueueBufferCount; ++index) {
    std::vector<int16_t>& block = _queBuffers[static_cast<size_t>(index)];
    block.assign(static_cast<size_t>(_queBufferFrames) * static_cast<size_t>(_channels), 0);
    const int64_t read = decoder.readFrames(block.data(), _queBufferFrames);
    _queBufferSize[static_cast<size_t>(index)] = static_cast<int>(read * _bytesPerFrame);
  }
  return _queBufferFrames != 0;
}

bool AudioCache::decodeStatic(host::AudioDecoder& decoder) {
  const int64_t totalFrames = _dataSize / _bytesPerFrame;
  _pcmData.assign(static_cast<size_t>(totalFrames) * static_cast<size_t>(_channels), 0);
  int64_t chunkFrames = static_cast<int64_t>(_sampleRate * kQueueBufferSeconds) * 3;
  if (chunkFrames <= 0 || chunkFrames > totalFrames) chunkFrames = totalFrames;
  // A header may claim more frames than the file holds: what is there is read, and the sound
  // is as long as that.
  int64_t framesRead = 0;
  while (framesRead < totalFrames && !_exitReadThread) {
    const int64_t want = std::min(chunkFrames, totalFrames - framesRead);
    const int64_t got = decoder.readFrames(_pcmData.data() + framesRead * _channels, want);
    framesRead += got;
    _bytesOfRead = framesRead * _bytesPerFrame;
    if (got < want) break;
  }
  if (_exitReadThread) return false;
  if (framesRead < totalFrames) {
    _dataSize = framesRead * _bytesPerFrame;
    _duration = static_cast<float>(static_cast<double>(framesRead) / _sampleRate);
  }

  alGetError();
  alGenBuffers(1, &_alBufferId);
  ALenum error = alGetError();
  if (error != AL_NO_ERROR) {
    log("%s: attaching audio to buffer fail: %x", kReadSignature, error);
    return false;
  }
  // OpenAL copies the samples: the decoded block is not kept.
  alBufferData(_alBufferId, _format, _pcmData.data(), static_cast<ALsizei>(_dataSize), _sampleRate);
  error = alGetError();
  std::vector<int16_t>().swap(_pcmData);
  if (error != AL_NO_ERROR) {
    log("%s: attaching audio to buffer fail: %x", kReadSignature, error);
    alDeleteBuffers(1, &_alBufferId);
    return false;
  }
  _alBufferReady = true;
  _bytesOfRead = _dataSize;
  return true;
}

void AudioCache::addCallbacks(const std::function<void()>& callback) {
  std::lock_guard<std::mutex> lock(_callbackMutex);
  // After the decode ended, a failed one too: nobody would run it later.
  if (_decodeEnded) {
    callback();
  } else {
    _callbacks.push_back(callback);
  }
}

void AudioCache::invokingCallbacks() {
  std::lock_guard<std::mutex> lock(_callbackMutex);
  _decodeEnded = true;
  for (const std::function<void()>& callback : _callbacks) callback();
  _callbacks.clear();
}

}  // namespace gx::experimental
