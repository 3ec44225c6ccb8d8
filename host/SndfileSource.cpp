// libsndfile over an AudioInput: the converting decoder's road for every format but AAC, and
// the effects engine's direct WAVE path.
#include <algorithm>
#include <cstring>
#include <string>

#include <sndfile.h>

#include "host/AudioDecoder.h"
#include "host/AudioSource.h"
#include "host/Log.h"
#include "host/SndfileCalls.h"

namespace host {
namespace {

// libsndfile's virtual I/O over the input; writing is refused.
SF_VIRTUAL_IO kInputIo = {
    [](void* user) -> sf_count_t { return static_cast<AudioInput*>(user)->size(); },
    [](sf_count_t offset, int whence, void* user) -> sf_count_t {
      return static_cast<AudioInput*>(user)->seek(offset, whence);
    },
    [](void* out, sf_count_t count, void* user) -> sf_count_t {
      return static_cast<AudioInput*>(user)->read(out, count);
    },
    [](const void*, sf_count_t, void*) { return sf_count_t{0}; },
    [](void* user) -> sf_count_t { return static_cast<AudioInput*>(user)->position(); },
};

struct SndfileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndfileHandle = std::unique_ptr<SNDFILE, SndfileCloser>;

// Why libsndfile could not open an input, in words that fit it: bytes it cannot place are no
// sound at all to the game (its own text reads like a fault of the file's format).
std::string openFailure(const AudioInput& input) {
  if (input.size() == 0) return "the file is empty";
  const std::string reason = sf_strerror(nullptr);
  if (reason.find("not recognised") != std::string::npos) return "not a sound format the decoder reads";
  return reason;
}

// Opens the input for reading; null (logged) when libsndfile cannot read it.
SndfileHandle openInput(AudioInput& input, SF_INFO& info) {
  info = SF_INFO{};
  if (!sndfileLibrary().open()) return nullptr;  // the loader logged why
  SndfileHandle file(sf_open_virtual(&kInputIo, SFM_READ, &info, &input));
  if (!file) host::log("audio: cannot decode %s: %s", input.name().c_str(), openFailure(input).c_str());
  return file;
}

class SndfileSource : public AudioSource {
 public:
  SndfileSource(std::unique_ptr<AudioInput> input, SndfileHandle file, const SF_INFO& info)
      : input_(std::move(input)), file_(std::move(file)) {
    info_.channels = info.channels;
    info_.sampleRate = info.samplerate;
    info_.frames = info.frames;
  }

  int64_t read(int16_t* out, int64_t count) override {
    return std::max<sf_count_t>(0, sf_readf_short(file_.get(), out, count));
  }

  bool seek(int64_t frame) override { return sf_seek(file_.get(), frame, SEEK_SET) == frame; }

 private:
  std::unique_ptr<AudioInput> input_;  // read by file_: goes after it
  SndfileHandle file_;
};

bool refuseWave(const AudioInput& input, const char* why) {
  host::log("audio: %s is not a WAVE file this engine plays as it is: %s", input.name().c_str(), why);
  return false;
}

// The size the data chunk's header claims, or -1 when libsndfile has no record of it.
int64_t claimedDataBytes(SNDFILE* file) {
  SF_CHUNK_INFO wanted{};
  std::memcpy(wanted.id, "data", 4);
  wanted.id_size = 4;
  SF_CHUNK_ITERATOR* chunk = sf_get_chunk_iterator(file, &wanted);
  SF_CHUNK_INFO found{};
  if (chunk == nullptr || sf_get_chunk_size(chunk, &found) != SF_ERR_NO_ERROR) return -1;
  return found.datalen;
}

bool readWave(std::unique_ptr<AudioInput> input, WaveSamples& wave) {
  SF_INFO info{};
  SndfileHandle file = openInput(*input, info);
  if (!file) return false;
  const int container = info.format & SF_FORMAT_TYPEMASK;
  const int encoding = info.format & SF_FORMAT_SUBMASK;
  if (container != SF_FORMAT_WAV && container != SF_FORMAT_WAVEX) return refuseWave(*input, "no RIFF WAVE file");
  if ((info.format & SF_FORMAT_ENDMASK) == SF_ENDIAN_BIG) return refuseWave(*input, "big-endian samples");
  if (encoding != SF_FORMAT_PCM_U8 && encoding != SF_FORMAT_PCM_16) {
    return refuseWave(*input, "neither 8 nor 16 bits of integer PCM");
  }
  if (info.channels < 1 || info.channels > 2) return refuseWave(*input, "more than two channels (or none)");
  if (info.samplerate <= 0) return refuseWave(*input, "no sample rate");

  const int64_t frameBytes = info.channels * (encoding == SF_FORMAT_PCM_16 ? 2 : 1);
  // libsndfile plays a cut file up to the cut; the direct path refuses what it cannot play whole.
  if (claimedDataBytes(file.get()) / frameBytes > info.frames) {
    return refuseWave(*input, "the data chunk reaches past the end of the file");
  }
  if (info.frames > AudioDecoder::kMaxDecodedBytes / frameBytes) return refuseWave(*input, "more samples than the limit");

  const size_t size = static_cast<size_t>(info.frames * frameBytes);
  auto bytes = std::make_unique<unsigned char[]>(size);
  if (sf_read_raw(file.get(), bytes.get(), static_cast<sf_count_t>(size)) != static_cast<sf_count_t>(size)) {
    return refuseWave(*input, "its samples cannot be read");
  }
  wave.channels = info.channels;
  wave.bitsPerSample = encoding == SF_FORMAT_PCM_16 ? 16 : 8;
  wave.sampleRate = info.samplerate;
  wave.size = size;
  wave.bytes = std::move(bytes);
  return true;
}

}  // namespace

std::unique_ptr<AudioSource> openSndfileSource(std::unique_ptr<AudioInput> input) {
  SF_INFO info{};
  SndfileHandle file = openInput(*input, info);
  if (!file) return nullptr;
  return std::make_unique<SndfileSource>(std::move(input), std::move(file), info);
}

bool readWaveFile(const std::string& path, WaveSamples& wave) {
  std::unique_ptr<AudioInput> input = AudioInput::openFile(path);
  return input && readWave(std::move(input), wave);
}

bool readWaveMemory(const unsigned char* bytes, size_t size, WaveSamples& wave, const std::string& name) {
  return readWave(AudioInput::fromMemory(bytes, size, name), wave);
}

}  // namespace host
