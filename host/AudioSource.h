// What the audio decoder (AudioDecoder.h) is built from, and nothing outside host/ includes:
// the bytes of one sound behind a read/seek cursor (a file or a range of memory, so that
// every decoding library reads both the same way), and one source per decoding library that
// turns those bytes into 16-bit interleaved frames. The decoder picks the source by the
// file's first bytes and checks what the source reports before anyone allocates from it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace host {

// The bytes of one sound. One thread at a time.
class AudioInput {
 public:
  // Null (logged) when the file cannot be opened.
  static std::unique_ptr<AudioInput> openFile(const std::string& path);
  // Over bytes that must outlive the input (not copied).
  static std::unique_ptr<AudioInput> fromMemory(const unsigned char* bytes, size_t size, std::string name);

  // The path or the name given, for messages.
  const std::string& name() const { return name_; }
  int64_t size() const { return size_; }
  int64_t position() const { return position_; }
  // Reads up to `count` bytes at the position; the bytes read (0 at the end or on an error).
  int64_t read(void* out, int64_t count);
  // Moves to `offset` from SEEK_SET, SEEK_CUR or SEEK_END, kept inside the bytes; the new
  // position.
  int64_t seek(int64_t offset, int whence);

 private:
  AudioInput() = default;

  std::string name_;
  std::unique_ptr<FILE, int (*)(FILE*)> file_{nullptr, &std::fclose};  // a file's, owned
  const unsigned char* bytes_ = nullptr;  // memory's, not owned
  int64_t size_ = 0;
  int64_t position_ = 0;
};

// What a source says of its sound once it is open; the decoder refuses what it cannot play.
struct AudioStreamInfo {
  int channels = 0;
  int sampleRate = 0;   // Hz
  int64_t frames = -1;  // the file's claim; negative when unknown
};

// One sound being decoded to 16-bit interleaved frames of `info().channels` samples. One
// thread at a time.
class AudioSource {
 public:
  virtual ~AudioSource() = default;
  const AudioStreamInfo& info() const { return info_; }
  // Decodes up to `count` frames into `out`; the frames decoded, fewer only at the end or on
  // an error.
  virtual int64_t read(int16_t* out, int64_t count) = 0;
  // Moves to a frame; false when the source cannot go there.
  virtual bool seek(int64_t frame) = 0;

 protected:
  AudioStreamInfo info_;
};

// libsndfile: WAVE, AIFF, CAF (PCM), FLAC, Ogg Vorbis, MP3. Null (logged) when it cannot read
// the bytes.
std::unique_ptr<AudioSource> openSndfileSource(std::unique_ptr<AudioInput> input);

// AAC through FFmpeg, in the container the decoder recognised. Null (logged) when the file
// is damaged, holds no AAC stream, or its first packets do not decode.
enum class AacContainer { Mpeg4, Caf };
std::unique_ptr<AudioSource> openAacSource(std::unique_ptr<AudioInput> input, AacContainer container);

}  // namespace host
