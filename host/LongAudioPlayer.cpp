#include "host/LongAudioPlayer.h"

#include <chrono>
#include <deque>
#include <vector>

#include <AL/al.h>

#include "host/AudioSession.h"
#include "host/Log.h"
#include "host/NotificationCenter.h"
#include "host/RunLoop.h"

namespace host {
namespace {

constexpr int kBufferCount = 4;             // queued on the source at most
constexpr int64_t kFramesPerBuffer = 2048;  // about 46 ms at 44.1 kHz
// How often a playing stream refills its queue; the queue holds four times as much.
constexpr auto kServiceInterval = std::chrono::milliseconds(10);

}  // namespace

// A posted notice reaches the player only while this still points at it: the destructor
// clears it on the main thread, where the notices run.
struct LongAudioPlayer::Link {
  LongAudioPlayer* player;
};

// What the main thread asks of the decode thread and what it reports back, under the
// player's mutex; the decoder belongs to the decode thread once that has started.
struct LongAudioPlayer::Stream {
  std::unique_ptr<AudioDecoder> decoder;
  bool quit = false;
  bool wantPlaying = false;
  bool playing = false;  // what isPlaying answers
  int64_t seekTo = -1;   // a frame asked for by setCurrentTime, -1 for none
  float gain = 1.0f;
  int loops = 0;
  int64_t position = 0;   // the frame being heard
  uint64_t commands = 0;  // counts the main thread's requests
  uint64_t carriedOut = 0;  // the last request the decode thread carried out
};

std::unique_ptr<LongAudioPlayer> LongAudioPlayer::create(const std::string& path) {
  auto decoder = std::make_unique<AudioDecoder>();
  if (!decoder->open(path)) return nullptr;
  std::shared_ptr<AudioDevice> device = AudioDevice::acquire();
  if (!device) return nullptr;
  return std::unique_ptr<LongAudioPlayer>(new LongAudioPlayer(path, std::move(device), std::move(decoder)));
}

LongAudioPlayer::LongAudioPlayer(std::string path, std::shared_ptr<AudioDevice> device,
                                 std::unique_ptr<AudioDecoder> decoder)
    : path_(std::move(path)), device_(std::move(device)), link_(std::make_shared<Link>(Link{this})) {
  sampleRate_ = decoder->sampleRate();
  duration_ = static_cast<double>(decoder->frames()) / sampleRate_;
  stream_ = std::make_unique<Stream>();
  stream_->decoder = std::move(decoder);
  NotificationCenter& center = NotificationCenter::defaultCenter();
  center.addObserver(this, kAudioSessionInterruptionBeganNotification, [this] { interruptionBegan(); });
  center.addObserver(this, kAudioSessionInterruptionEndedNotification, [this] { interruptionEnded(); });
}

LongAudioPlayer::~LongAudioPlayer() {
  NotificationCenter::defaultCenter().removeObserver(this);
  link_->player = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stream_->quit = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void LongAudioPlayer::startThread() {
  if (!thread_.joinable()) thread_ = std::thread([this] { decodeLoop(); });
}

bool LongAudioPlayer::prepareToPlay() {
  startThread();
  return true;
}

void LongAudioPlayer::waitCarriedOut(uint64_t command) {
  if (!thread_.joinable()) return;  // nothing to carry out yet: the thread starts from the state
  wake_.notify_all();
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [&] { return stream_->carriedOut >= command; });
}

bool LongAudioPlayer::play() {
  uint64_t command = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stream_->wantPlaying = true;
    stream_->playing = true;
    command = ++stream_->commands;
  }
  startThread();
  waitCarriedOut(command);
  return true;
}

void LongAudioPlayer::pause() {
  uint64_t command = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stream_->wantPlaying = false;
    stream_->playing = false;
    command = ++stream_->commands;
  }
  waitCarriedOut(command);
}

void LongAudioPlayer::stop() {
  pause();
}

bool LongAudioPlayer::isPlaying() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return stream_->playing;
}

double LongAudioPlayer::currentTime() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<double>(stream_->position) / sampleRate_;
}

void LongAudioPlayer::setCurrentTime(double seconds) {
  const double clamped = seconds < 0 ? 0 : seconds > duration_ ? duration_ : seconds;
  uint64_t command = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stream_->seekTo = static_cast<int64_t>(clamped * sampleRate_);
    stream_->position = stream_->seekTo;
    command = ++stream_->commands;
  }
  waitCarriedOut(command);
}

double LongAudioPlayer::duration() const {
  return duration_;
}

void LongAudioPlayer::setVolume(float volume) {
  volume_ = volume;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stream_->gain = volume;
  }
  wake_.notify_all();
}

void LongAudioPlayer::setNumberOfLoops(int loops) {
  numberOfLoops_ = loops;
  std::lock_guard<std::mutex> lock(mutex_);
  stream_->loops = loops;
}

void LongAudioPlayer::finished(bool successfully) {
  if (delegate_ != nullptr) delegate_->audioPlayerDidFinishPlaying(*this, successfully);
}

void LongAudioPlayer::interruptionBegan() {
  if (isPlaying()) pause();
  if (delegate_ != nullptr) delegate_->audioPlayerBeginInterruption(*this);
}

void LongAudioPlayer::interruptionEnded() {
  if (delegate_ != nullptr) delegate_->audioPlayerEndInterruption(*this);
}

// ---------------------------------------------------------------------------------------------
// The decode thread
// ---------------------------------------------------------------------------------------------

void LongAudioPlayer::decodeLoop() {
  // A context of its own for this thread, so that taking the process's context away in an
  // interruption of the effects does not cut the music's calls off.
  const bool threadContext = device_->makeCurrentOnThisThread();
  std::unique_lock<std::mutex> lock(mutex_);
  AudioDecoder& decoder = *stream_->decoder;
  lock.unlock();

  struct Queued {
    ALuint buffer;
    int64_t firstFrame;  // where in the file the buffer's samples start
  };
  ALuint source = 0;
  ALuint buffers[kBufferCount] = {};
  alGenSources(1, &source);
  alGenBuffers(kBufferCount, buffers);
  std::vector<ALuint> freeBuffers(buffers, buffers + kBufferCount);
  std::deque<Queued> queued;
  std::vector<int16_t> pcm(static_cast<size_t>(kFramesPerBuffer * decoder.channels()));
  const ALenum format = decoder.channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
  int64_t decodeFrame = 0;  // the next frame the decoder gives
  int loopsPlayed = 0;      // rewinds of the current play
  bool ended = false;       // the decoder gave its last frame of the last loop

  const auto unqueueAll = [&] {
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, 0);
    freeBuffers.assign(buffers, buffers + kBufferCount);
    queued.clear();
  };
  // Decodes into every free buffer and queues it; at the end of the file, rewinds while
  // loops are left.
  const auto fill = [&](int loops) {
    while (!freeBuffers.empty() && !ended) {
      const int64_t got = decoder.readFrames(pcm.data(), kFramesPerBuffer);
      if (got == 0) {
        const bool loopAgain = (loops < 0 || loopsPlayed < loops) && decodeFrame > 0;
        if (loopAgain && decoder.seek(0)) {
          decodeFrame = 0;
          ++loopsPlayed;
          continue;
        }
        ended = true;
        break;
      }
      const ALuint buffer = freeBuffers.back();
      freeBuffers.pop_back();
      alBufferData(buffer, format, pcm.data(), static_cast<ALsizei>(got * decoder.bytesPerFrame()),
                   sampleRate_);
      alSourceQueueBuffers(source, 1, &buffer);
      queued.push_back(Queued{buffer, decodeFrame});
      decodeFrame += got;
    }
  };

  lock.lock();
  while (!stream_->quit) {
    const auto asked = [&] { return stream_->quit || stream_->commands != stream_->carriedOut; };
    if (stream_->wantPlaying) {
      wake_.wait_for(lock, kServiceInterval, asked);
    } else {
      wake_.wait(lock, asked);
    }
    if (stream_->quit) break;
    const bool wantPlaying = stream_->wantPlaying;
    const int64_t seekTo = stream_->seekTo;
    const float gain = stream_->gain;
    const int loops = stream_->loops;
    const uint64_t commands = stream_->commands;
    stream_->seekTo = -1;
    lock.unlock();

    if (seekTo >= 0) {
      unqueueAll();
      decoder.seek(seekTo);
      decodeFrame = seekTo;
      ended = false;
    }
    alSourcef(source, AL_GAIN, gain);
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    bool reachedEnd = false;
    if (wantPlaying) {
      ALint processed = 0;
      alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
      for (; processed > 0 && !queued.empty(); --processed) {
        ALuint buffer = queued.front().buffer;
        alSourceUnqueueBuffers(source, 1, &buffer);
        freeBuffers.push_back(buffer);
        queued.pop_front();
      }
      fill(loops);
      // Starts the source, or restarts it after the queue ran dry.
      if (state != AL_PLAYING && !queued.empty()) alSourcePlay(source);
      reachedEnd = queued.empty() && ended;
    } else if (state == AL_PLAYING) {
      alSourcePause(source);
    }
    ALint offset = 0;
    alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
    const int64_t position = queued.empty() ? decodeFrame : queued.front().firstFrame + offset;

    lock.lock();
    // A request that came in meanwhile (a play, a seek) wins over the end just reached.
    if (reachedEnd && stream_->commands == commands) {
      unqueueAll();
      decoder.seek(0);
      decodeFrame = 0;
      loopsPlayed = 0;
      ended = false;
      stream_->wantPlaying = false;
      stream_->playing = false;
      stream_->position = 0;
      RunLoop::main().postToFrame([link = link_] {
        if (link->player != nullptr) link->player->finished(true);
      });
    } else if (stream_->seekTo < 0) {
      stream_->position = position;
    }
    stream_->carriedOut = commands;
    done_.notify_all();
  }
  lock.unlock();

  alSourceStop(source);
  alSourcei(source, AL_BUFFER, 0);
  alDeleteSources(1, &source);
  alDeleteBuffers(kBufferCount, buffers);
  if (threadContext) AudioDevice::clearThreadContext();
}

}  // namespace host
