// The converting decoder: any sound file the engine plays (WAV, AIFF, CAF, FLAC, Ogg Vorbis
// and MP3 through libsndfile; AAC in MPEG-4 and CAF files through FFmpeg) as frames of signed
// 16-bit native-endian samples. The file's first bytes choose the library, whatever its name.
// Frame counts of compressed files are what the file claims (for MP3 an estimate): a read
// that comes up short zeroes the rest, so a caller that sized its buffer from `frames()`
// never sees garbage. Refuses (logged) files of more than
// two channels and files whose decoded size passes the limit. One thread at a time per
// decoder.
//
// Beside it, the direct WAVE path of the effects engine: the samples of a WAVE file that an
// OpenAL buffer takes as they are, read through libsndfile too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace host {

class AudioSource;

class AudioDecoder {
 public:
  // The largest decoded size accepted, in bytes of 16-bit PCM (about 6 minutes of stereo at
  // 44.1 kHz): the frame count is the file's claim, so it is checked before anything is
  // allocated from it.
  static constexpr int64_t kMaxDecodedBytes = 64ll * 1024 * 1024;

  AudioDecoder();
  ~AudioDecoder();
  AudioDecoder(const AudioDecoder&) = delete;
  AudioDecoder& operator=(const AudioDecoder&) = delete;

  // Opens a file; false (logged) when no library here can read it or it is refused.
  bool open(const std::string& path);
  // Opens bytes held in memory (not copied: they must outlive the decoder).
  bool openMemory(const unsigned char* bytes, size_t size, const std::string& name = "memory");
  void close();
  bool isOpen() const { return source_ != nullptr; }

  // Why the last open failed, for callers whose messages tell the causes apart.
  enum class Refusal { None, Unreadable, Channels, SampleRate, Length };
  Refusal refusal() const { return refusal_; }

  int channels() const { return channels_; }
  int sampleRate() const { return sampleRate_; }
  int64_t frames() const { return frames_; }
  int bytesPerFrame() const { return 2 * channels_; }

  // Reads up to `count` frames into `out` (count × channels samples). Returns the frames
  // decoded; the rest of `out` up to `count` frames is zeroed. 0 at the end or on an error.
  int64_t readFrames(int16_t* out, int64_t count);
  // Moves to a frame; false when the file cannot seek there.
  bool seek(int64_t frame);

 private:
  bool start(std::unique_ptr<AudioSource> source, const std::string& name);

  std::unique_ptr<AudioSource> source_;  // the library's decoder over the file's bytes
  int channels_ = 0;                     // what the file said when it opened
  int sampleRate_ = 0;
  int64_t frames_ = 0;
  Refusal refusal_ = Refusal::None;  // why the last open failed
};

// The samples of a WAVE file that an OpenAL buffer takes as they are: PCM of 8 or 16 bits,
// little-endian, one or two channels.
struct WaveSamples {
  int channels = 0;
  int bitsPerSample = 0;
  int sampleRate = 0;                      // Hz
  size_t size = 0;                         // bytes of whole frames
  std::unique_ptr<unsigned char[]> bytes;  // as the file holds them
};

// Reads a WAVE file's samples; false (logged) for any other layout or format, a data chunk
// that reaches past the end of the file, or more samples than the decoder's limit.
bool readWaveFile(const std::string& path, WaveSamples& wave);
// The same over bytes in memory.
bool readWaveMemory(const unsigned char* bytes, size_t size, WaveSamples& wave, const std::string& name = "memory");

}  // namespace host
