/*
 * Plays a movie by splitting the work between a worker thread and the main thread. The worker
 * opens the source, demuxes and decodes it, scales pictures into a small ring of slots and feeds
 * sound to an OpenAL source. The main thread keeps the playback clock and, in each update, takes
 * the latest picture that is due at that time. Requests such as a seek, a new size or a stop are
 * left under the decoder's mutex for the worker to find. The worker reports opening, failure and
 * the end through a block posted to the main run loop, so the player's own state changes on the
 * main thread alone.
 */
#include "host/MoviePlayer.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>

#include <AL/al.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "host/AudioDevice.h"
#include "host/Clock.h"
#include "host/FfmpegSupport.h"
#include "host/Log.h"
#include "host/RunLoop.h"

namespace host {

namespace {

// While this is on, update blocks until the worker has opened the source and delivered the
// pictures due, so the result depends on the time passed in and not on thread timing, within
// kCatchUpLimit for each wait.
std::atomic<bool> gDecoderCatchUp{false};
// Picture revisions are unique across players, so a view that swaps players never mistakes
// a new player's picture for one it uploaded.
std::atomic<uint64_t> gPictureRevisions{0};

// Protocols a source may use: a file source reads files alone.
constexpr const char* kFileProtocols = "file";
constexpr const char* kStreamProtocols = "file,http,https,tcp,tls";
// A stalled stream gives up after this long (microseconds, libavformat's option).
constexpr const char* kStreamTimeout = "10000000";
// How long a test's catch-up waits for the worker at most.
constexpr auto kCatchUpLimit = std::chrono::seconds(5);

// Sound: buffers of about 0.1 s, four of them queued ahead, and at most half a second of
// converted samples waiting for a free buffer.
constexpr int kAudioBuffers = 4;
// At 44100 Hz in stereo one buffer holds 4410 frames, which are 8820 sample values; four of them
// keep about 0.4 s queued.
constexpr double kAudioBufferSeconds = 0.1;
constexpr double kAudioPendingSeconds = 0.5;

// The decoder of stream `index`, opened; null (logged) when it cannot be.
CodecPtr openCodec(AVFormatContext* format, int index, const std::string& url) {
  CodecPtr context = openStreamDecoder(format->streams[index]->codecpar);
  if (!context) log("MoviePlayer: %s: stream %d cannot be decoded", url.c_str(), index);
  return context;
}

}  // namespace

// ---------------------------------------------------------------------------
// The sound: one source of the shared OpenAL context fed by the worker
// ---------------------------------------------------------------------------

class MovieAudio {
 public:
  // The device reference is a member, so it is released only after close has deleted the source
  // and buffers that live in its context.
  ~MovieAudio() { close(); }

  // False when there is no device or the stream cannot be converted: the picture plays alone.
  bool open(AVCodecContext* codec) {
    device_ = AudioDevice::acquire();
    if (!device_) return false;
    device_->makeCurrentOnThisThread();
    // Mono stays mono and anything wider is mixed down to stereo by the resampler, because service
    // only knows the two 16-bit OpenAL formats.
    channels_ = std::min(codec->ch_layout.nb_channels, 2);
    rate_ = codec->sample_rate;
    if (channels_ <= 0 || rate_ <= 0 || rate_ > 384000) return false;
    AVChannelLayout out{};
    av_channel_layout_default(&out, channels_);
    // The rate is the same on both sides, so this converts only the sample format and the channel
    // layout, to interleaved 16-bit values.
    if (swr_alloc_set_opts2(&swr_, &out, AV_SAMPLE_FMT_S16, rate_, &codec->ch_layout, codec->sample_fmt, rate_, 0,
                            nullptr) < 0 ||
        swr_init(swr_) < 0) {
      return false;
    }
    alGenSources(1, &source_);
    alGenBuffers(kAudioBuffers, buffers_.data());
    if (alGetError() != AL_NO_ERROR) return false;
    free_.assign(buffers_.begin(), buffers_.end());
    const size_t bufferSamples = static_cast<size_t>(rate_ * kAudioBufferSeconds) * channels_;
    // Room is checked before a packet is read and its samples come on top, so the reserve goes
    // beyond the limit: at 48000 Hz in stereo, 48000 values plus two buffers of 9600. This spares
    // regular reallocation; push may still grow the vector.
    pending_.reserve(static_cast<size_t>(rate_ * kAudioPendingSeconds) * channels_ + bufferSamples * 2);
    converted_.reserve(bufferSamples * 4);
    // Set last, because service and flush return at once without it and so never touch a source or
    // converter that was not made.
    open_ = true;
    return true;
  }

  bool isOpen() const { return open_; }

  // Room for more samples waiting.
  bool hasRoom() const {
    // Counts single values, not frames: at 44100 Hz in stereo the limit is 44100 values, half a
    // second. When it is reached the worker stops reading packets altogether, pictures included.
    return pending_.size() < static_cast<size_t>(rate_ * kAudioPendingSeconds) * static_cast<size_t>(channels_);
  }

  void push(const AVFrame* frame) {
    // An upper bound for the output, used to size the buffer; swr_convert then tells how many
    // samples per channel it really made, and only those are appended.
    const int outCount = swr_get_out_samples(swr_, frame->nb_samples);
    if (outCount <= 0) return;
    converted_.resize(static_cast<size_t>(outCount) * channels_);
    auto* out = reinterpret_cast<uint8_t*>(converted_.data());
    const int made = swr_convert(swr_, &out, outCount, const_cast<const uint8_t**>(frame->extended_data),
                                 frame->nb_samples);
    if (made > 0) pending_.insert(pending_.end(), converted_.begin(), converted_.begin() + made * channels_);
  }

  // Recycles played buffers, queues waiting samples, and keeps the source in the asked state.
  void service(bool playing) {
    if (!open_) return;
    device_->makeCurrentOnThisThread();
    ALint processed = 0;
    alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
    // Only processed buffers can be unqueued while the source plays; each one goes back to free_
    // to be filled again below.
    for (; processed > 0; --processed) {
      ALuint buffer = 0;
      alSourceUnqueueBuffers(source_, 1, &buffer);
      free_.push_back(buffer);
    }
    const size_t chunkSamples = static_cast<size_t>(rate_ * kAudioBufferSeconds) * channels_;
    // Short chunks wait until they fill a whole buffer, so that the queue is not used up by tiny
    // buffers. Once the input has ended nothing more will come, and the remainder is queued as it
    // is.
    while (!free_.empty() && (pending_.size() >= chunkSamples || (ending_ && !pending_.empty()))) {
      const size_t take = std::min(chunkSamples, pending_.size());
      const ALuint buffer = free_.back();
      free_.pop_back();
      alBufferData(buffer, channels_ == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pending_.data(),
                   static_cast<ALsizei>(take * sizeof(int16_t)), rate_);
      alSourceQueueBuffers(source_, 1, &buffer);
      pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(take));
    }
    ALint state = 0;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    ALint queued = 0;
    alGetSourcei(source_, AL_BUFFERS_QUEUED, &queued);
    // OpenAL stops a source whose queue ran dry, so it has to be started again when new buffers
    // are there. The same call resumes a paused source and starts a fresh one.
    if (playing && state != AL_PLAYING && queued > 0) alSourcePlay(source_);
    if (!playing && state == AL_PLAYING) alSourcePause(source_);
  }

  // The input ended: the last short chunk may go too.
  void setEnding(bool ending) { ending_ = ending; }

  void flush() {
    if (!open_) return;
    device_->makeCurrentOnThisThread();
    alSourceStop(source_);
    // Setting buffer 0 on a stopped source detaches its whole queue, which is why all the buffers
    // can be listed as free on the next line without unqueuing them.
    alSourcei(source_, AL_BUFFER, 0);
    free_.assign(buffers_.begin(), buffers_.end());
    pending_.clear();
    swr_convert(swr_, nullptr, 0, nullptr, 0);
    ending_ = false;
  }

 private:
  void close() {
    if (device_ && open_) {
      device_->makeCurrentOnThisThread();
      alSourceStop(source_);
      // OpenAL refuses to delete a buffer that is still attached to a source, so the queue is
      // detached before anything is deleted.
      alSourcei(source_, AL_BUFFER, 0);
      alDeleteSources(1, &source_);
      alDeleteBuffers(kAudioBuffers, buffers_.data());
    }
    swr_free(&swr_);
    open_ = false;
  }

  std::shared_ptr<AudioDevice> device_;
  SwrContext* swr_ = nullptr;
  int channels_ = 0;
  int rate_ = 0;
  ALuint source_ = 0;
  std::array<ALuint, kAudioBuffers> buffers_{};
  std::vector<ALuint> free_;       // buffers not queued on the source
  std::vector<int16_t> pending_;   // converted samples waiting for a buffer (bounded)
  std::vector<int16_t> converted_; // one frame's conversion
  bool ending_ = false;
  bool open_ = false;
};

// ---------------------------------------------------------------------------
// The worker: demuxing, decoding, conversion, and the queue of pictures
// ---------------------------------------------------------------------------

class MovieDecoder {
 public:
  // One place in the ring of finished pictures. It records the size its pixels were made for,
  // since the target may change while the picture waits in the queue.
  struct Slot {
    std::vector<uint8_t> pixels;
    int width = 0;
    int height = 0;
    double time = 0;
  };

  MovieDecoder(std::string url, MovieSourceType type, std::function<void()> wake)
      : url_(std::move(url)), type_(type), wake_(std::move(wake)) {
    // Started in the body, when the members have their initial values, because run uses them
    // straight away.
    thread_ = std::thread([this] { run(); });
  }

  ~MovieDecoder() {
    // Two flags are needed: this one makes a blocking libavformat call give up, while stop_ ends
    // the waits on changed_. Without the first, the join could last as long as a stalled network
    // read.
    stopRequested_ = true;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    // The worker uses format_ and sws_ without a lock, so they may be freed only after it has
    // ended.
    thread_.join();
    avformat_close_input(&format_);
    sws_freeContext(sws_);
  }

  // --- main thread ---
  // The size and mode of the pictures; until the view gave a size, no picture is converted.
  void setTarget(int width, int height, MovieScalingMode mode) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // update passes the target each time it runs; leaving here when nothing changed avoids
      // waking the worker for nothing. Pictures already queued keep the size they were made in.
      if (targetWidth_ == width && targetHeight_ == height && targetMode_ == mode) return;
      targetWidth_ = width;
      targetHeight_ = height;
      targetMode_ = mode;
    }
    changed_.notify_all();
  }

  // Does not wake the worker: with sound it wakes every 10 ms anyway and reads the flag then, and
  // without sound nothing uses it.
  void setPlaying(bool playing) { playing_ = playing; }

  // Empties the queue at once, so that take cannot hand out a picture queued for the old position,
  // and leaves the actual seek to the worker, which alone touches the demuxer and decoders. Of
  // several seeks made before the worker looks, only the last is carried out.
  void seek(double seconds) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      seekTo_ = seconds;
      seekRequested_ = true;
      ++generation_;
      count_ = 0;
      ended_ = false;
    }
    changed_.notify_all();
  }

  // Swaps the latest queued picture whose time is at most `upTo` (with `any`, the first one
  // when none is due) into `out`; the older ones are dropped.
  bool take(double upTo, bool any, std::vector<uint8_t>& out, int& width, int& height, double& time) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Counts the queued pictures that are due, relying on their ascending times. With 1.00, 1.04
    // and 1.08 queued and upTo at 1.05, due is 2: the picture of 1.04 is handed out, 1.00 is
    // skipped and 1.08 stays.
    size_t due = 0;
    while (due < count_ && slots_[(head_ + due) % slots_.size()].time <= upTo + 1e-6) ++due;
    // After a seek the first picture is wanted even if it lies a little later than the asked time,
    // as nothing else could be shown for the new position.
    if (due == 0 && any && count_ > 0) due = 1;
    if (due == 0) return false;
    Slot& slot = slots_[(head_ + due - 1) % slots_.size()];
    // Swapping hands the caller's old pixel storage to the slot, where a later picture reuses it,
    // so no pixels are copied under the lock.
    out.swap(slot.pixels);
    width = slot.width;
    height = slot.height;
    time = slot.time;
    head_ = (head_ + due) % slots_.size();
    count_ -= due;
    lock.unlock();
    // The slots just freed may be what the worker is waiting for.
    changed_.notify_all();
    return true;
  }

  // Waits (real time, bounded) until the source opened or failed.
  void waitOpen() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, kCatchUpLimit, [this] { return opened_ || failed_; });
  }

  // Waits (real time, bounded) until a picture later than `time` is queued (any picture, with
  // `any`), the queue is full, or decoding ended or failed.
  void waitPast(double time, bool any) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, kCatchUpLimit, [&] {
      // A full queue ends the wait even if its pictures are all too early: the worker cannot add a
      // later one until the caller has taken some.
      if (failed_ || ended_ || count_ == slots_.size()) return true;
      if (count_ == 0 || seekRequested_) return false;
      return any || slots_[(head_ + count_ - 1) % slots_.size()].time > time;
    });
  }

  bool opened() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return opened_;
  }
  bool failed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return failed_;
  }
  // Every picture was decoded and taken.
  bool finished() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // A seek not yet carried out will bring new pictures, so until then the movie does not count
    // as finished.
    return ended_ && count_ == 0 && !seekRequested_;
  }
  double duration() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return duration_;
  }
  double frameDuration() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return frameDuration_;
  }

 private:
  void run() {
    const bool opened = open();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      (opened ? opened_ : failed_) = true;
    }
    changed_.notify_all();
    // Called after the result is stored and the lock released, so the block it posts finds opened_
    // or failed_ already set.
    wake_();
    if (opened) decodeLoop();
    // The thread's own audio context goes with the thread.
    if (audioIndex_ >= 0) AudioDevice::clearThreadContext();
  }

  // libavformat polls this during blocking work, and a nonzero answer aborts the call. It reads an
  // atomic, so it needs no lock.
  static int interrupted(void* opaque) {
    return static_cast<MovieDecoder*>(opaque)->stopRequested_.load() ? 1 : 0;
  }

  bool open() {
    if (!ffmpegLibrary().open()) return false;  // the loader logged why
    format_ = avformat_alloc_context();
    if (format_ == nullptr) return false;
    // Has to be in place before the source is opened, since connecting to a stream can already
    // block; that is why the context is allocated by hand.
    format_->interrupt_callback = {&MovieDecoder::interrupted, this};
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", type_ == MovieSourceType::Streaming ? kStreamProtocols : kFileProtocols,
                0);
    if (type_ == MovieSourceType::Streaming) av_dict_set(&options, "rw_timeout", kStreamTimeout, 0);
    // On failure libavformat frees the context and sets format_ to null, so the destructor's close
    // then has nothing to do.
    const int opened = avformat_open_input(&format_, url_.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) {
      log("MoviePlayer: %s cannot be opened (%s)", url_.c_str(), ffmpegErrorText(opened).c_str());
      return false;
    }
    if (avformat_find_stream_info(format_, nullptr) < 0) {
      log("MoviePlayer: %s: no stream information", url_.c_str());
      return false;
    }
    for (unsigned i = 0; i < format_->nb_streams; ++i) {
      const AVMediaType kind = format_->streams[i]->codecpar->codec_type;
      // The first stream of each kind is used; packets of other streams are ignored in
      // decodePacket.
      if (kind == AVMEDIA_TYPE_VIDEO && videoIndex_ < 0) videoIndex_ = static_cast<int>(i);
      if (kind == AVMEDIA_TYPE_AUDIO && audioIndex_ < 0) audioIndex_ = static_cast<int>(i);
    }
    if (videoIndex_ < 0) {
      log("MoviePlayer: %s has no video stream", url_.c_str());
      return false;
    }
    const AVCodecParameters* parameters = format_->streams[videoIndex_]->codecpar;
    // Checked before a decoder is opened, on the size the file states; queuePicture checks the
    // size of each decoded picture again.
    if (!sizeAccepted(parameters->width, parameters->height)) return false;
    video_ = openCodec(format_, videoIndex_, url_);
    if (!video_) return false;
    if (audioIndex_ >= 0) {
      audioCodec_ = openCodec(format_, audioIndex_, url_);
      // Trouble with the sound is not a failure: with the index back at -1 its packets are
      // ignored, audioRoom is always true and the loop no longer wakes every 10 ms.
      if (!audioCodec_ || !audio_.open(audioCodec_.get())) audioIndex_ = -1;
    }
    const AVStream* stream = format_->streams[videoIndex_];
    const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    std::lock_guard<std::mutex> lock(mutex_);
    // The length of one picture is the inverse of the rate: 30000/1001 pictures a second give
    // about 0.0334 s. Without a usable rate 25 pictures a second are assumed.
    frameDuration_ = rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 1.0 / 25;
    // The container's duration is in microseconds, so 10000000 becomes 10 s. An unknown one leaves
    // duration_ at 0, which drain and setCurrentPlaybackTime take as no limit.
    if (format_->duration > 0) duration_ = static_cast<double>(format_->duration) / AV_TIME_BASE;
    return true;
  }

  bool sizeAccepted(int width, int height) const {
    if (width > 0 && height > 0 && width <= MoviePlayer::kMaxPictureSide && height <= MoviePlayer::kMaxPictureSide) {
      return true;
    }
    log("MoviePlayer: %s: a picture of %d x %d is refused", url_.c_str(), width, height);
    return false;
  }

  void decodeLoop() {
    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    if (!packet || !frame) {
      fail("out of memory");
      return;
    }
    bool inputEnded = false;
    for (;;) {
      double seekTo = -1;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        // Sound needs service while it plays; pictures only while the queue has room.
        const auto ready = [&] {
          // Once the input has ended there is nothing to read, and only a stop or a seek makes the
          // worker ready. With sound the timed wait below still returns, so the last samples are
          // queued and played.
          return stop_ || seekRequested_ || (!inputEnded && count_ < slots_.size() && audioRoom());
        };
        if (audioIndex_ >= 0) {
          changed_.wait_for(lock, std::chrono::milliseconds(10), ready);
        } else {
          changed_.wait(lock, ready);
        }
        if (stop_) return;
        if (seekRequested_) {
          seekRequested_ = false;
          seekTo = seekTo_;
        }
      }
      // Carried out outside the lock, as seeking may read from a slow source while the main thread
      // goes on calling the getters. A seek also revives a worker that had reached the end.
      if (seekTo >= 0) {
        seekStreams(seekTo);
        inputEnded = false;
      }
      if (audioIndex_ >= 0) serviceAudio(inputEnded);
      // The timed wait can return with nothing ready, so the conditions for reading are tested
      // again here.
      if (inputEnded || !hasRoom() || !audioRoom()) continue;
      const int read = av_read_frame(format_, packet.get());
      if (read == AVERROR_EOF) {
        // After this the loop stays alive without reading, because the sound may still be playing
        // and a seek may send it back to work.
        inputEnded = true;
        if (!drain(frame.get())) return;
        continue;
      }
      if (read < 0) {
        fail("cannot be read (" + ffmpegErrorText(read) + ")");
        return;
      }
      const bool ok = decodePacket(packet.get(), frame.get());
      av_packet_unref(packet.get());
      if (!ok) return;
    }
  }

  bool hasRoom() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_ < slots_.size();
  }

  // Under the lock.
  bool audioRoom() const { return audioIndex_ < 0 || audio_.hasRoom(); }

  void serviceAudio(bool inputEnded) {
    audio_.setEnding(inputEnded);
    audio_.service(playing_.load());
  }

  void seekStreams(double seconds) {
    const AVStream* stream = format_->streams[videoIndex_];
    // Turns seconds into the stream's own ticks: 2 s at a time base of 1/90000 are 180000 ticks.
    // The stream's start time is added because timeOf subtracts it, so that times here count from
    // 0.
    int64_t target = static_cast<int64_t>(seconds / av_q2d(stream->time_base));
    if (stream->start_time != AV_NOPTS_VALUE) target += stream->start_time;
    // Searches backward so that decoding can begin at a key frame at or before the target; the
    // pictures in between are decoded and then skipped through dropBefore_. If the search fails,
    // the stream's start is tried.
    if (av_seek_frame(format_, videoIndex_, target, AVSEEK_FLAG_BACKWARD) < 0) {
      av_seek_frame(format_, videoIndex_, stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0,
                    AVSEEK_FLAG_BACKWARD);
    }
    // Discards what the decoder holds from the old position. It also ends the draining state that
    // the null packet in drain began; without it the decoder would take no packets after a seek
    // from the end.
    avcodec_flush_buffers(video_.get());
    if (audioCodec_) avcodec_flush_buffers(audioCodec_.get());
    audio_.flush();
    dropBefore_ = seconds;
    lastTime_ = -1;
  }

  bool decodePacket(AVPacket* packet, AVFrame* frame) {
    if (packet->stream_index == videoIndex_) {
      if (avcodec_send_packet(video_.get(), packet) < 0) return fail("has a picture that cannot be decoded");
      return receivePictures(frame);
    }
    if (packet->stream_index == audioIndex_) {
      // Broken sound is dropped; the picture goes on.
      if (avcodec_send_packet(audioCodec_.get(), packet) < 0) return true;
      while (avcodec_receive_frame(audioCodec_.get(), frame) == 0) {
        // After a seek, the sound before the asked time is skipped.
        if (dropBefore_ <= 0 || timeOf(frame, audioIndex_) + 1e-6 >= dropBefore_) audio_.push(frame);
        av_frame_unref(frame);
      }
    }
    return true;
  }

  // The end of the input: what the decoders hold comes out, then a stream that ends well
  // before its stated duration counts as broken.
  bool drain(AVFrame* frame) {
    // A null packet tells the decoder that no more input comes, so it gives out the pictures it
    // held back for reordering.
    avcodec_send_packet(video_.get(), nullptr);
    if (!receivePictures(frame)) return false;
    const double stated = duration();
    const double step = frameDuration();
    // Allows two pictures of slack, as stated durations are often not exact. At 25 pictures a
    // second and 10 s, the last picture has to end at 9.92 s or later. A seek into that last
    // stretch is exempt, since few or no pictures are left there.
    if (stated > 0 && lastTime_ + step < stated - 2 * step && dropBefore_ < stated - 2 * step) {
      return fail("breaks off");
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ended_ = true;
    }
    changed_.notify_all();
    wake_();
    return true;
  }

  bool receivePictures(AVFrame* frame) {
    for (;;) {
      const int received = avcodec_receive_frame(video_.get(), frame);
      // EAGAIN means the decoder wants another packet and EOF that it is drained; both are the
      // normal way out of this loop.
      if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return true;
      if (received < 0) return fail("has a picture that cannot be decoded");
      const bool ok = queuePicture(frame);
      av_frame_unref(frame);
      if (!ok) return false;
    }
  }

  double timeOf(const AVFrame* frame, int index) const {
    const AVStream* stream = format_->streams[index];
    int64_t stamp = frame->best_effort_timestamp;
    if (stamp == AV_NOPTS_VALUE) return lastTime_ + frameDuration();
    if (stream->start_time != AV_NOPTS_VALUE) stamp -= stream->start_time;
    return static_cast<double>(stamp) * av_q2d(stream->time_base);
  }

  bool queuePicture(const AVFrame* frame) {
    if (!sizeAccepted(frame->width, frame->height)) return fail("changes to a refused size");
    const double time = timeOf(frame, videoIndex_);
    // Recorded for skipped pictures too, because drain judges by it how far the input really went.
    lastTime_ = time;
    // Compares the picture's end, not its start. At 25 pictures a second and a seek to 2.01 s, the
    // picture of 1.96 ends at 2.00 and is skipped, while that of 2.00 lasts until 2.04 and is
    // kept.
    if (time + frameDuration() <= dropBefore_ + 1e-6) return true;  // before the asked time
    uint64_t generation = 0;
    int width = 0, height = 0;
    MovieScalingMode mode = MovieScalingMode::AspectFit;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // Without a size there is nothing to scale to, so the worker waits here, holding one decoded
      // picture, until update has called setTarget.
      changed_.wait(lock, [this] { return stop_ || (targetWidth_ > 0 && targetHeight_ > 0); });
      if (stop_) return true;
      // Taken together with the target under one lock, so that a seek made during the conversion,
      // which runs unlocked, can be recognised afterwards.
      generation = generation_;
      width = targetWidth_;
      height = targetHeight_;
      mode = targetMode_;
    }
    if (!convert(frame, width, height, mode)) return fail("cannot be converted");
    std::unique_lock<std::mutex> lock(mutex_);
    // One packet, or the drain at the end, can give several pictures, so room seen before reading
    // does not guarantee a free slot here. A seek ends the wait as well, because the picture is
    // then no longer wanted.
    changed_.wait(lock, [&] { return stop_ || generation_ != generation || count_ < slots_.size(); });
    // Returns true because a dropped picture is no failure; the loop goes on and finds the stop or
    // the seek.
    if (stop_ || generation_ != generation) return true;
    Slot& slot = slots_[(head_ + count_) % slots_.size()];
    // The slot gets the new pixels and scratch_ gets the slot's old storage, whose content is
    // stale and is overwritten by the next convert.
    slot.pixels.swap(scratch_);
    slot.width = width;
    slot.height = height;
    slot.time = time;
    ++count_;
    lock.unlock();
    changed_.notify_all();
    return true;
  }

  // Scales the frame into `scratch_` at width × height: fitted with clear bars, or filling
  // it with the overflow cropped away.
  bool convert(const AVFrame* frame, int width, int height, MovieScalingMode mode) {
    // For a 1920 x 1080 picture in a 1024 x 768 target, fit is 0.533 and gives 1024 x 576 with
    // bars of 96 rows above and below; fill is 0.711 and gives 1366 x 768, from which 171 columns
    // are cut on each side.
    const double fit = std::min(static_cast<double>(width) / frame->width, static_cast<double>(height) / frame->height);
    const double fill = std::max(static_cast<double>(width) / frame->width, static_cast<double>(height) / frame->height);
    bool cropped = mode != MovieScalingMode::AspectFit;
    // Rounded up so that the scaled picture covers the whole target and the row copies below stay
    // inside it. The tiny subtraction keeps floating-point noise from adding a column to an exact
    // fit.
    int scaledWidth = static_cast<int>(std::ceil(frame->width * fill - 1e-9));
    int scaledHeight = static_cast<int>(std::ceil(frame->height * fill - 1e-9));
    // Extreme shapes make filling very costly: a 10 x 1000 picture filling 1000 x 1000 would need
    // 1000 x 100000 pixels before the crop.
    if (cropped && (scaledWidth > MoviePlayer::kMaxPictureSide || scaledHeight > MoviePlayer::kMaxPictureSide)) {
      cropped = false;  // a crop that large is fitted instead
    }
    if (!cropped) {
      // A very flat or narrow picture could round to 0, which the scaler cannot take: 4000 x 2 in
      // 100 x 100 would be 0.05 rows high.
      scaledWidth = std::max(1, static_cast<int>(std::lround(frame->width * fit)));
      scaledHeight = std::max(1, static_cast<int>(std::lround(frame->height * fit)));
    }
    // Keeps the existing scaler while sizes and format stay the same and replaces it when one of
    // them changes.
    sws_ = sws_getCachedContext(sws_, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                scaledWidth, scaledHeight, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (sws_ == nullptr) return false;
    const size_t bytes = static_cast<size_t>(width) * height * 4;
    scratch_.resize(bytes);
    if (!cropped) {
      // The storage comes back from earlier pictures, so the bars have to be cleared each time.
      std::fill(scratch_.begin(), scratch_.end(), 0);
      const int left = (width - scaledWidth) / 2;
      const int top = (height - scaledHeight) / 2;
      // Starts writing at the picture's top left corner inside the target, while the stride stays
      // that of the full target row, so the bars on both sides are left untouched.
      uint8_t* planes[4] = {scratch_.data() + (static_cast<size_t>(top) * width + left) * 4, nullptr, nullptr, nullptr};
      const int strides[4] = {width * 4, 0, 0, 0};
      return sws_scale(sws_, frame->data, frame->linesize, 0, frame->height, planes, strides) > 0;
    }
    crop_.resize(static_cast<size_t>(scaledWidth) * scaledHeight * 4);
    uint8_t* planes[4] = {crop_.data(), nullptr, nullptr, nullptr};
    const int strides[4] = {scaledWidth * 4, 0, 0, 0};
    if (sws_scale(sws_, frame->data, frame->linesize, 0, frame->height, planes, strides) <= 0) return false;
    const int left = (scaledWidth - width) / 2;
    const int top = (scaledHeight - height) / 2;
    for (int row = 0; row < height; ++row) {
      std::memcpy(scratch_.data() + static_cast<size_t>(row) * width * 4,
                  crop_.data() + (static_cast<size_t>(row + top) * scaledWidth + left) * 4, static_cast<size_t>(width) * 4);
    }
    return true;
  }

  // Ends the movie for good: nothing clears failed_ again. The false it returns is passed up
  // through the decode methods until decodeLoop returns.
  bool fail(const std::string& why) {
    log("MoviePlayer: %s %s", url_.c_str(), why.c_str());
    {
      std::lock_guard<std::mutex> lock(mutex_);
      failed_ = true;
    }
    changed_.notify_all();
    wake_();
    return false;
  }

  const std::string url_;
  const MovieSourceType type_;
  const std::function<void()> wake_;  // tells the main thread that something happened

  // The worker's own.
  AVFormatContext* format_ = nullptr;
  int videoIndex_ = -1;
  int audioIndex_ = -1;
  CodecPtr video_;
  CodecPtr audioCodec_;
  MovieAudio audio_;
  SwsContext* sws_ = nullptr;
  std::vector<uint8_t> scratch_;  // the picture being converted
  std::vector<uint8_t> crop_;     // a filling picture before its crop
  double dropBefore_ = 0;         // pictures ending before this time are skipped (after a seek)
  double lastTime_ = -1;          // the time of the last picture decoded

  std::atomic<bool> stopRequested_{false};  // read by libavformat's interrupt callback
  std::atomic<bool> playing_{false};        // the sound plays

  mutable std::mutex mutex_;  // guards everything below
  // Both threads wait on this one condition for different things, so changes are signalled with
  // notify_all; waking a single waiter could pick the wrong one.
  std::condition_variable changed_;
  std::array<Slot, MoviePlayer::kQueuedPictures> slots_;
  size_t head_ = 0;
  size_t count_ = 0;
  bool opened_ = false;
  bool failed_ = false;
  bool ended_ = false;  // every picture of the input is queued or was taken
  bool stop_ = false;
  bool seekRequested_ = false;
  double seekTo_ = 0;
  uint64_t generation_ = 0;  // moves with each seek: pictures converted before it are dropped
  int targetWidth_ = 0;
  int targetHeight_ = 0;
  MovieScalingMode targetMode_ = MovieScalingMode::AspectFit;
  double duration_ = 0;
  double frameDuration_ = 1.0 / 25;
  std::thread thread_;

};

// ---------------------------------------------------------------------------
// MoviePlayer
// ---------------------------------------------------------------------------

MoviePlayer::MoviePlayer(const std::string& url, MovieSourceType sourceType) : url_(url), sourceType_(sourceType) {
  std::weak_ptr<bool> alive = alive_;
  // The worker may call this before the constructor has returned. It therefore only posts a block,
  // which runs on the main thread in a frame and checks there that the player still exists.
  decoder_ = std::make_unique<MovieDecoder>(url, sourceType, [this, alive] {
    RunLoop::main().postToFrame([this, alive] {
      if (!alive.expired()) serviceWorker(clock().nowMicros());
    });
  });
}

MoviePlayer::~MoviePlayer() {
  decoder_.reset();  // joins the worker before anything it may call back is gone
}

void MoviePlayer::setDecoderCatchUp(bool on) {
  gDecoderCatchUp = on;
}

void MoviePlayer::post(const Observer& observer, MoviePlaybackState state) {
  if (!observer) return;
  std::weak_ptr<bool> alive = alive_;
  // The observer is captured by reference and read when the block runs, so one that was replaced
  // or removed meanwhile is respected. It has to be a member of this player, because alive is what
  // guards the reference.
  RunLoop::main().postToFrame([alive, state, &observer] {
    if (alive.expired() || !observer) return;
    // The observer may drop this player: it runs from a copy.
    const Observer call = observer;
    call(state);
  });
}

void MoviePlayer::play() {
  if (decoder_->failed()) {
    log("MoviePlayer: %s cannot be played", url_.c_str());
    post(stateObserver_, MoviePlaybackState::Stopped);
    return;
  }
  if (state_ == MoviePlaybackState::Playing) return;
  // After a natural end the decoder still stands at the end of the file, so playing again has to
  // seek back first. Here the sound is also halted, which had been left to play out.
  if (restartPending_) {
    restartPending_ = false;
    decoder_->setPlaying(false);
    requestSeek(0);
    seekPending_ = true;
  }
  if (!decoder_->opened()) {
    // The source is still opening; serviceWorker starts playback when the worker has reported it
    // open.
    playWanted_ = true;
    return;
  }
  startPlaying(clock().nowMicros());
}

void MoviePlayer::startPlaying(int64_t nowMicros) {
  playWanted_ = false;
  // The anchor is the clock time at which position 0 would have been. Starting at 2.5 s when the
  // clock shows 10000000 gives 7500000, so at 11000000 positionAt answers 3.5 s.
  anchorMicros_ = nowMicros - static_cast<int64_t>(position_ * 1e6);
  state_ = MoviePlaybackState::Playing;
  decoder_->setPlaying(true);
  postStateChange();
}

void MoviePlayer::pause() {
  playWanted_ = false;
  if (state_ != MoviePlaybackState::Playing) return;
  // Must come before the state changes: outside Playing, positionAt returns the stored position_
  // and the time played since the anchor would be lost.
  position_ = positionAt(clock().nowMicros());
  state_ = MoviePlaybackState::Paused;
  decoder_->setPlaying(false);
  postStateChange();
}

void MoviePlayer::stop() {
  playWanted_ = false;
  if (state_ == MoviePlaybackState::Stopped) return;
  restartPending_ = false;
  state_ = MoviePlaybackState::Stopped;
  decoder_->setPlaying(false);
  requestSeek(0);
  picture_.clear();
  // A new revision although there is no picture, so that a view comparing revisions notices that
  // the old one is gone.
  pictureRevision_ = ++gPictureRevisions;
  postStateChange();
  // The finish observer gets Stopped here but Playing when the movie ran to its end, which lets it
  // tell the two apart.
  post(finishObserver_, MoviePlaybackState::Stopped);
}

void MoviePlayer::setCurrentPlaybackTime(double seconds) {
  // NaN or infinity would pass through the clamping in part and cannot be converted to the integer
  // times used further on.
  if (!std::isfinite(seconds)) return;
  seconds = std::max(0.0, seconds);
  const double length = duration();
  if (length > 0) seconds = std::min(seconds, length);
  requestSeek(seconds);
  seekPending_ = true;
  // Playback goes on from the new position, so the anchor moves with it; otherwise positionAt
  // would still count from the old one.
  if (state_ == MoviePlaybackState::Playing) anchorMicros_ = clock().nowMicros() - static_cast<int64_t>(seconds * 1e6);
}

void MoviePlayer::requestSeek(double seconds) {
  position_ = seconds;
  decoder_->seek(seconds);
}

double MoviePlayer::currentPlaybackTime() {
  return positionAt(clock().nowMicros());
}

double MoviePlayer::positionAt(int64_t nowMicros) const {
  if (state_ != MoviePlaybackState::Playing) return position_;
  return std::max(0.0, static_cast<double>(nowMicros - anchorMicros_) / 1e6);
}

double MoviePlayer::duration() const {
  return decoder_->duration();
}

bool MoviePlayer::isOpen() const {
  return decoder_->opened();
}

bool MoviePlayer::hasFailed() const {
  return decoder_->failed();
}

void MoviePlayer::setScalingMode(MovieScalingMode mode) {
  scalingMode_ = mode;
}

MovieViewFrame MoviePlayer::displayFrame(float viewWidthPoints, float viewHeightPoints) const {
  if (fullscreen_) return {0, 0, viewWidthPoints, viewHeightPoints};
  return frame_;
}

// Open, failure and the end, as the worker reported them.
void MoviePlayer::serviceWorker(int64_t nowMicros) {
  if (decoder_->failed()) {
    // failed_ stays set and this method runs with each update, so the failure is handled and
    // reported once only.
    if (failureSeen_) return;
    failureSeen_ = true;
    const bool wasActive = state_ != MoviePlaybackState::Stopped || playWanted_;
    playWanted_ = false;
    state_ = MoviePlaybackState::Stopped;
    decoder_->setPlaying(false);
    picture_.clear();
    pictureRevision_ = ++gPictureRevisions;
    if (wasActive) postStateChange();
    return;
  }
  if (playWanted_ && decoder_->opened()) startPlaying(nowMicros);
  // Having taken the last picture is not enough; it also has to stay for its own length. At 25
  // pictures a second a last picture at 9.96 s ends the movie at 10.00 s.
  if (state_ == MoviePlaybackState::Playing && decoder_->finished() &&
      positionAt(nowMicros) >= pictureTime_ + decoder_->frameDuration() - 1e-6) {
    // The sound plays out what it holds; the next play starts over.
    post(finishObserver_, MoviePlaybackState::Playing);
    state_ = MoviePlaybackState::Stopped;
    position_ = 0;
    // The rewind is put off until the next play, because seeking now would flush the sound that is
    // still queued.
    restartPending_ = true;
  }
}

bool MoviePlayer::update(int64_t nowMicros, int viewWidth, int viewHeight, float scale) {
  // The view's size comes in pixels and frames are in points: with a scale of 2, a frame 320
  // points wide gets pictures of 640 pixels. A scale of 0 or less counts as 1, which avoids a
  // division by zero.
  const float pointScale = scale > 0 ? scale : 1;
  const MovieViewFrame shown = displayFrame(static_cast<float>(viewWidth) / pointScale,
                                            static_cast<float>(viewHeight) / pointScale);
  const auto pixels = [&](float points) {
    return std::clamp(static_cast<int>(std::lround(points * pointScale)), 0, kMaxPictureSide);
  };
  // An empty frame still takes pictures of one pixel, so that playback and its end go on.
  decoder_->setTarget(std::max(1, pixels(shown.width)), std::max(1, pixels(shown.height)), scalingMode_);
  const bool catchUp = gDecoderCatchUp.load();
  if (catchUp) decoder_->waitOpen();
  serviceWorker(nowMicros);
  if (state_ == MoviePlaybackState::Stopped) return false;
  // A paused movie needs no new picture, except the one a seek has asked for.
  if (state_ != MoviePlaybackState::Playing && !seekPending_) return false;
  const double time = positionAt(nowMicros);
  bool changed = false;
  // One take is normally enough, since it already skips to the latest due picture. In catch-up the
  // queue may hold only part of what is due, so waiting and taking repeat until nothing due is
  // left.
  for (;;) {
    if (catchUp) decoder_->waitPast(time, seekPending_);
    if (!decoder_->take(time, seekPending_, picture_, pictureWidth_, pictureHeight_, pictureTime_)) break;
    changed = true;
    seekPending_ = false;
    if (!catchUp) break;
  }
  if (changed) pictureRevision_ = ++gPictureRevisions;
  // The takes above may have emptied the queue, so the end is looked for again and noticed in this
  // same update.
  if (catchUp) serviceWorker(nowMicros);
  return changed;
}

}  // namespace host
