// The converting decoder: any file libsndfile reads (WAV, AIFF, CAF, FLAC, Ogg Vorbis, MP3)
// as frames of signed 16-bit native-endian samples. Frame counts of compressed files are
// what the file claims (for MP3 an estimate): a read that comes up short zeroes the rest, so
// a caller that sized its buffer from `frames()` never sees garbage. Refuses (logged) files
// of more than two channels and files whose decoded size passes the limit. One thread at a
// time per decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <sndfile.h>

namespace host {

class AudioDecoder {
 public:
  // The largest decoded size accepted, in bytes of 16-bit PCM (about 6 minutes of stereo at
  // 44.1 kHz): the frame count is the file's claim, so it is checked before anything is
  // allocated from it.
  static constexpr int64_t kMaxDecodedBytes = 64ll * 1024 * 1024;

  AudioDecoder() = default;
  ~AudioDecoder();
  AudioDecoder(const AudioDecoder&) = delete;
  AudioDecoder& operator=(const AudioDecoder&) = delete;

  // Opens a file; false (logged) when libsndfile cannot read it or it is refused.
  bool open(const std::string& path);
  // Opens bytes held in memory (not copied: they must outlive the decoder).
  bool openMemory(const unsigned char* bytes, size_t size, const std::string& name = "memory");
  void close();
  bool isOpen() const { return file_ != nullptr; }

  // Why the last open failed, for callers whose messages tell the causes apart.
  enum class Refusal { None, Unreadable, Channels, SampleRate, Length };
  Refusal refusal() const { return refusal_; }

  int channels() const { return info_.channels; }
  int sampleRate() const { return info_.samplerate; }
  int64_t frames() const { return info_.frames; }
  int bytesPerFrame() const { return 2 * info_.channels; }

  // Reads up to `count` frames into `out` (count × channels samples). Returns the frames
  // decoded; the rest of `out` up to `count` frames is zeroed. 0 at the end or on an error.
  int64_t readFrames(int16_t* out, int64_t count);
  // Moves to a frame; false when the file cannot seek there.
  bool seek(int64_t frame);

 private:
  struct MemoryFile {
    const unsigned char* bytes = nullptr;
    sf_count_t size = 0;
    sf_count_t position = 0;
  };

  bool accept(const std::string& name);

  SNDFILE* file_ = nullptr;             // owned: sf_close
  SF_INFO info_{};                      // what the file said when it opened
  std::unique_ptr<MemoryFile> memory_;  // the cursor over a memory file
  Refusal refusal_ = Refusal::None;     // why the last open failed
};

}  // namespace host
