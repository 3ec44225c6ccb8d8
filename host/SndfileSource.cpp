// libsndfile over an AudioInput: the converting decoder's road for every format but AAC.
#include <algorithm>
#include <cstring>

#include <sndfile.h>

#include "host/AudioSource.h"
#include "host/Log.h"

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

// Opens the input for reading; null (logged) when libsndfile cannot read it.
SndfileHandle openInput(AudioInput& input, SF_INFO& info) {
  info = SF_INFO{};
  SndfileHandle file(sf_open_virtual(&kInputIo, SFM_READ, &info, &input));
  if (!file) host::log("audio: cannot decode %s: %s", input.name().c_str(), sf_strerror(nullptr));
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

}  // namespace

std::unique_ptr<AudioSource> openSndfileSource(std::unique_ptr<AudioInput> input) {
  SF_INFO info{};
  SndfileHandle file = openInput(*input, info);
  if (!file) return nullptr;
  return std::make_unique<SndfileSource>(std::move(input), std::move(file), info);
}

}  // namespace host
