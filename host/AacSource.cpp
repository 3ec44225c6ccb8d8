// AAC through FFmpeg over an AudioInput: the converting decoder's road for MPEG-4 files and
// CAF files of AAC packets. Only the container the decoder recognised is demuxed and only an
// AAC stream is decoded, and the container never opens another file, so a sound file cannot
// lead FFmpeg anywhere else. The frames delivered are those the file claims, from its first
// sound frame (the encoder's delay dropped) to its last; a damaged file is refused at open
// when its packet table reaches past its end or its first packets do not decode, and a
// damaged packet later on is skipped.
#include <algorithm>
#include <cstring>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include "host/AudioSource.h"
#include "host/ByteReader.h"
#include "host/FfmpegSupport.h"
#include "host/Log.h"

namespace host {
namespace {

constexpr int kIoBufferBytes = 16 * 1024;
// Frames decoded and dropped before a seek's target: AAC needs the packet before a frame to
// rebuild it.
constexpr int64_t kPreRollFrames = 2048;
// At most this many chunks are looked at for a CAF file's packet table.
constexpr int kMaxCafChunks = 64;

// What a CAF file's packet table says beside the packets: how many frames at the start are
// the encoder's delay, and how many after it are sound. FFmpeg's CAF reader keeps the delay.
struct CafFrames {
  int64_t valid = -1;
  int64_t priming = 0;
};

CafFrames readCafPacketTable(AudioInput& input) {
  CafFrames frames;
  input.seek(8, SEEK_SET);  // past "caff", the version and the flags
  for (int chunk = 0; chunk < kMaxCafChunks; ++chunk) {
    unsigned char header[12];
    if (input.read(header, sizeof header) != sizeof header) break;
    ByteReader reader(header, sizeof header);
    const unsigned char* type = reader.take(4);
    const auto size = static_cast<int64_t>(reader.readUBE(8));
    if (std::memcmp(type, "pakt", 4) == 0) {
      unsigned char table[24];
      if (size < 24 || input.read(table, sizeof table) != sizeof table) break;
      ByteReader fields(table, sizeof table);
      fields.skip(8);  // the number of packets: FFmpeg's index has them
      frames.valid = static_cast<int64_t>(fields.readUBE(8));
      frames.priming = static_cast<int32_t>(fields.readU32BE());
      break;
    }
    // A size of -1 is the data chunk running to the end of the file.
    if (size < 0 || size > input.size() - input.position()) break;
    input.seek(size, SEEK_CUR);
  }
  input.seek(0, SEEK_SET);
  return frames;
}

int readInput(void* opaque, uint8_t* buffer, int size) {
  const int64_t read = static_cast<AudioInput*>(opaque)->read(buffer, size);
  return read > 0 ? static_cast<int>(read) : AVERROR_EOF;
}

int64_t seekInput(void* opaque, int64_t offset, int whence) {
  auto* input = static_cast<AudioInput*>(opaque);
  if (whence & AVSEEK_SIZE) return input->size();
  return input->seek(offset, whence & ~AVSEEK_FORCE);
}

// A container that names other files (an MPEG-4 data reference) does not get them.
int refuseOtherFiles(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
  return AVERROR(EPERM);
}

class AacSource : public AudioSource {
 public:
  explicit AacSource(std::unique_ptr<AudioInput> input) : input_(std::move(input)) {}

  ~AacSource() override {
    codec_.reset();
    swr_free(&swr_);
    av_channel_layout_uninit(&resampledLayout_);
    avformat_close_input(&format_);
    if (io_ != nullptr) av_freep(&io_->buffer);
    avio_context_free(&io_);
  }

  // False (logged) when the file cannot be played.
  bool open(AacContainer container) {
    const CafFrames caf = container == AacContainer::Caf ? readCafPacketTable(*input_) : CafFrames{};
    if (!openContainer(container == AacContainer::Mpeg4 ? "mp4" : "caf")) return false;
    stream_ = format_->streams[streamIndex_];
    const AVCodecParameters* parameters = stream_->codecpar;
    info_.channels = parameters->ch_layout.nb_channels;
    info_.sampleRate = parameters->sample_rate;
    if (info_.sampleRate > 0 && stream_->duration != AV_NOPTS_VALUE && stream_->duration >= 0)
      info_.frames = toFrames(stream_->duration);
    if (caf.valid >= 0 && caf.priming >= 0 && (info_.frames < 0 || caf.valid <= info_.frames - caf.priming)) {
      info_.frames = caf.valid;
      leadingFrames_ = caf.priming;
    }
    // The decoder refuses these itself; nothing needs decoding for that.
    if (info_.channels < 1 || info_.channels > 2 || info_.sampleRate <= 0 || info_.frames < 0) return true;
    if (!packetsInsideTheFile()) return refuse("its packets reach past the end of the file");
    // The delay at the start is dropped here by the frames' timestamps, the same way after
    // every seek and in both containers, rather than by the decoder from the demuxer's note.
    codec_ = openStreamDecoder(parameters, AV_CODEC_FLAG2_SKIP_MANUAL);
    packet_.reset(av_packet_alloc());
    frame_.reset(av_frame_alloc());
    if (!codec_ || !packet_ || !frame_) return refuse("the AAC decoder cannot be opened");
    codec_->pkt_timebase = stream_->time_base;
    // The first frame shows whether the packets are AAC at all; it is kept for the first read.
    if (!decodeNextFrame()) return refuse("its first packets do not decode");
    return true;
  }

  int64_t read(int16_t* out, int64_t count) override {
    int64_t done = 0;
    while (done < count && position_ < info_.frames) {
      if (pendingFrames() == 0 && !decodeNextFrame()) break;
      const int64_t take = std::min({count - done, pendingFrames(), info_.frames - position_});
      const auto channels = static_cast<size_t>(info_.channels);
      std::copy_n(pending_.begin() + static_cast<std::ptrdiff_t>(pendingStart_ * channels), take * info_.channels,
                  out + static_cast<size_t>(done) * channels);
      pendingStart_ += static_cast<size_t>(take);
      position_ += take;
      done += take;
    }
    return done;
  }

  bool seek(int64_t frame) override {
    if (codec_ == nullptr || frame < 0 || frame > info_.frames) return false;
    int64_t timestamp =
        av_rescale_q(frame + leadingFrames_ - kPreRollFrames, AVRational{1, info_.sampleRate}, stream_->time_base);
    // Not before the first packet: an MPEG-4 file's delay starts below zero, and a CAF
    // reader's seek has no packet to land on before its first.
    const AVIndexEntry* first = avformat_index_get_entry(stream_, 0);
    timestamp = std::max(timestamp, first != nullptr                         ? first->timestamp
                                    : stream_->start_time != AV_NOPTS_VALUE ? stream_->start_time
                                                                            : 0);
    if (av_seek_frame(format_, streamIndex_, timestamp, AVSEEK_FLAG_BACKWARD) < 0) return false;
    avcodec_flush_buffers(codec_.get());
    if (packetWaiting_) dropPacket();
    pending_.clear();
    pendingStart_ = 0;
    position_ = frame;
    nextStart_ = frame;
    atTimestamp_ = true;
    flushed_ = false;
    return true;
  }

 private:
  bool refuse(const char* why) {
    host::log("audio: refusing %s: %s", input_->name().c_str(), why);
    return false;
  }

  int64_t toFrames(int64_t timestamp) const {
    return av_rescale_q(timestamp, stream_->time_base, AVRational{1, info_.sampleRate});
  }

  bool openContainer(const char* demuxer) {
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
    io_ = buffer ? avio_alloc_context(buffer, kIoBufferBytes, 0, input_.get(), readInput, nullptr, seekInput) : nullptr;
    format_ = avformat_alloc_context();
    if (io_ == nullptr || format_ == nullptr) {
      if (io_ == nullptr) av_free(buffer);
      return refuse("out of memory");
    }
    format_->pb = io_;
    format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    format_->io_open = refuseOtherFiles;
    const int opened = avformat_open_input(&format_, "", av_find_input_format(demuxer), nullptr);
    if (opened < 0) {
      host::log("audio: cannot decode %s: %s", input_->name().c_str(), ffmpegErrorText(opened).c_str());
      return false;
    }
    streamIndex_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (streamIndex_ < 0 || format_->streams[streamIndex_]->codecpar->codec_id != AV_CODEC_ID_AAC)
      return refuse("it holds no AAC sound");
    for (unsigned i = 0; i < format_->nb_streams; ++i)
      if (static_cast<int>(i) != streamIndex_) format_->streams[i]->discard = AVDISCARD_ALL;
    return true;
  }

  // The packet table of a cut file still lists the packets that were cut off.
  bool packetsInsideTheFile() const {
    const int count = avformat_index_get_entries_count(stream_);
    const AVIndexEntry* last = count > 0 ? avformat_index_get_entry(stream_, count - 1) : nullptr;
    return last == nullptr || last->pos + last->size <= input_->size();
  }

  int64_t pendingFrames() const {
    return static_cast<int64_t>(pending_.size() / static_cast<size_t>(info_.channels)) -
           static_cast<int64_t>(pendingStart_);
  }

  // Decodes the next frame of sound into `pending_`, dropping what lies before `position_`;
  // false at the end of the packets.
  bool decodeNextFrame() {
    while (true) {
      const int received = avcodec_receive_frame(codec_.get(), frame_.get());
      if (received == 0) {
        const bool converted = convert(*frame_);
        av_frame_unref(frame_.get());
        if (!converted) return false;
        if (pendingFrames() > 0) return true;
        continue;
      }
      if (received == AVERROR_INVALIDDATA) {
        noteDamage();
      } else if (received != AVERROR(EAGAIN)) {
        return false;
      }
      if (!sendNextPacket()) return false;
    }
  }

  // Hands the decoder its next packet; false when there is nothing more to give.
  bool sendNextPacket() {
    while (!flushed_) {
      if (!packetWaiting_) {
        if (av_read_frame(format_, packet_.get()) < 0) {
          flushed_ = true;
          return avcodec_send_packet(codec_.get(), nullptr) == 0;
        }
        packetWaiting_ = true;
        if (packet_->stream_index != streamIndex_) {
          dropPacket();
          continue;
        }
      }
      const int sent = avcodec_send_packet(codec_.get(), packet_.get());
      // The decoder's output must be taken first: the packet waits for the next turn.
      if (sent == AVERROR(EAGAIN)) return true;
      dropPacket();
      if (sent == 0) return true;
      if (sent != AVERROR_INVALIDDATA) return false;
      noteDamage();
    }
    return false;
  }

  void dropPacket() {
    av_packet_unref(packet_.get());
    packetWaiting_ = false;
  }

  void noteDamage() {
    if (!warnedDamage_) host::log("audio: %s: damaged AAC packets are skipped", input_->name().c_str());
    warnedDamage_ = true;
  }

  // Converts a decoded frame to 16-bit interleaved samples of the file's channel count and
  // rate into `pending_`; false when it cannot be converted.
  bool convert(AVFrame& frame) {
    if (!resamplerFits(frame)) return false;
    const int capacity = swr_get_out_samples(swr_, frame.nb_samples);
    if (capacity <= 0) return true;
    pending_.resize(static_cast<size_t>(capacity) * static_cast<size_t>(info_.channels));
    pendingStart_ = 0;
    auto* out = reinterpret_cast<uint8_t*>(pending_.data());
    const int made = swr_convert(swr_, &out, capacity, const_cast<const uint8_t**>(frame.extended_data), frame.nb_samples);
    pending_.resize(static_cast<size_t>(std::max(made, 0)) * static_cast<size_t>(info_.channels));
    // Where the frame starts in the sound: after open or a seek from its timestamp, then
    // where the one before ended. A gap in the timestamps of a damaged file is closed rather
    // than skipped.
    int64_t start = nextStart_;
    const int64_t timestamp = frame.best_effort_timestamp;
    if (atTimestamp_ && timestamp != AV_NOPTS_VALUE) start = std::min(toFrames(timestamp) - leadingFrames_, position_);
    atTimestamp_ = false;
    nextStart_ = start + pendingFrames();
    // Frames before the position (the encoder's delay, a seek's run-up) are dropped.
    pendingStart_ = static_cast<size_t>(std::clamp<int64_t>(position_ - start, 0, pendingFrames()));
    return true;
  }

  bool resamplerFits(AVFrame& frame) {
    if (swr_ != nullptr && frame.sample_rate == resampledRate_ && frame.format == resampledFormat_ &&
        av_channel_layout_compare(&frame.ch_layout, &resampledLayout_) == 0) {
      return true;
    }
    swr_free(&swr_);
    AVChannelLayout out{};
    av_channel_layout_default(&out, info_.channels);
    if (swr_alloc_set_opts2(&swr_, &out, AV_SAMPLE_FMT_S16, info_.sampleRate, &frame.ch_layout,
                            static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr) < 0 ||
        swr_init(swr_) < 0) {
      swr_free(&swr_);
      return refuse("its samples cannot be converted");
    }
    av_channel_layout_uninit(&resampledLayout_);
    av_channel_layout_copy(&resampledLayout_, &frame.ch_layout);
    resampledRate_ = frame.sample_rate;
    resampledFormat_ = frame.format;
    return true;
  }

  std::unique_ptr<AudioInput> input_;  // read through io_: goes after the FFmpeg objects
  AVIOContext* io_ = nullptr;          // owned, with its buffer
  AVFormatContext* format_ = nullptr;  // owned
  AVStream* stream_ = nullptr;         // format_'s
  int streamIndex_ = -1;
  CodecPtr codec_;
  PacketPtr packet_;
  FramePtr frame_;
  SwrContext* swr_ = nullptr;  // owned; made for the layout, format and rate of the frames
  AVChannelLayout resampledLayout_{};
  int resampledRate_ = 0;
  int resampledFormat_ = -1;

  int64_t leadingFrames_ = 0;       // frames of the stream before the sound's first
  int64_t position_ = 0;            // the frame of the sound the next read gives
  int64_t nextStart_ = 0;           // the frame of the sound the next decoded frame starts at
  std::vector<int16_t> pending_;    // the converted frame being read
  size_t pendingStart_ = 0;         // its frames already read or dropped
  bool atTimestamp_ = true;         // the next frame places itself by its timestamp
  bool flushed_ = false;            // the packets ran out and the decoder was told
  bool packetWaiting_ = false;      // packet_ holds one the decoder has not taken yet
  bool warnedDamage_ = false;
};

}  // namespace

std::unique_ptr<AudioSource> openAacSource(std::unique_ptr<AudioInput> input, AacContainer container) {
  if (!ffmpegLibrary().open()) return nullptr;  // the loader logged why
  auto source = std::make_unique<AacSource>(std::move(input));
  if (!source->open(container)) return nullptr;
  return source;
}

}  // namespace host
