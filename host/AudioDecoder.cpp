#include "host/AudioDecoder.h"

#include <algorithm>
#include <cstring>

#include <sys/stat.h>

#include "host/Log.h"

namespace host {
namespace {

// Why libsndfile could not open a path, in words that fit the file: for bytes it cannot place
// its own text may claim that the file does not exist.
std::string openFailure(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return "no such file";
  if (!S_ISREG(status.st_mode)) return "not a regular file";
  if (status.st_size == 0) return "the file is empty";
  const std::string reason = sf_strerror(nullptr);
  if (reason.find("does not exist") != std::string::npos) return "not a sound format the decoder reads";
  return reason;
}

}  // namespace

AudioDecoder::~AudioDecoder() {
  close();
}

void AudioDecoder::close() {
  if (file_ != nullptr) sf_close(file_);
  file_ = nullptr;
  info_ = SF_INFO{};
  memory_.reset();
}

bool AudioDecoder::open(const std::string& path) {
  close();
  file_ = sf_open(path.c_str(), SFM_READ, &info_);
  if (file_ == nullptr) {
    host::log("audio: cannot decode %s: %s", path.c_str(), openFailure(path).c_str());
    refusal_ = Refusal::Unreadable;
    return false;
  }
  return accept(path);
}

bool AudioDecoder::openMemory(const unsigned char* bytes, size_t size, const std::string& name) {
  close();
  memory_ = std::make_unique<MemoryFile>();
  memory_->bytes = bytes;
  memory_->size = static_cast<sf_count_t>(size);
  // libsndfile's virtual I/O over the byte range; writing is refused.
  static SF_VIRTUAL_IO io = {
      [](void* user) { return static_cast<MemoryFile*>(user)->size; },
      [](sf_count_t offset, int whence, void* user) {
        auto* memory = static_cast<MemoryFile*>(user);
        const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? memory->position : memory->size;
        memory->position = std::clamp<sf_count_t>(base + offset, 0, memory->size);
        return memory->position;
      },
      [](void* out, sf_count_t count, void* user) {
        auto* memory = static_cast<MemoryFile*>(user);
        const sf_count_t available = std::clamp<sf_count_t>(count, 0, memory->size - memory->position);
        if (available > 0) std::memcpy(out, memory->bytes + memory->position, static_cast<size_t>(available));
        memory->position += available;
        return available;
      },
      [](const void*, sf_count_t, void*) { return sf_count_t{0}; },
      [](void* user) { return static_cast<MemoryFile*>(user)->position; },
  };
  file_ = sf_open_virtual(&io, SFM_READ, &info_, memory_.get());
  if (file_ == nullptr) {
    host::log("audio: cannot decode %s: %s", name.c_str(), sf_strerror(nullptr));
    memory_.reset();
    refusal_ = Refusal::Unreadable;
    return false;
  }
  return accept(name);
}

bool AudioDecoder::accept(const std::string& name) {
  const char* why = nullptr;
  refusal_ = Refusal::None;
  if (info_.channels < 1 || info_.channels > 2) {
    why = "more than two channels (or none)";
    refusal_ = Refusal::Channels;
  } else if (info_.samplerate <= 0) {
    why = "no sample rate";
    refusal_ = Refusal::SampleRate;
  } else if (info_.frames < 0 || info_.frames > kMaxDecodedBytes / bytesPerFrame()) {
    why = "its length is unknown or beyond the limit";
    refusal_ = Refusal::Length;
  }
  if (why == nullptr) return true;
  host::log("audio: refusing %s: %s", name.c_str(), why);
  close();
  return false;
}

int64_t AudioDecoder::readFrames(int16_t* out, int64_t count) {
  if (file_ == nullptr || count <= 0) return 0;
  const sf_count_t read = std::max<sf_count_t>(0, sf_readf_short(file_, out, count));
  const size_t channels = static_cast<size_t>(info_.channels);
  std::fill(out + static_cast<size_t>(read) * channels, out + static_cast<size_t>(count) * channels,
            int16_t{0});
  return read;
}

bool AudioDecoder::seek(int64_t frame) {
  return file_ != nullptr && sf_seek(file_, frame, SEEK_SET) == frame;
}

}  // namespace host
