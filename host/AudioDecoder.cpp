/*
 * Opens a sound from a file or from memory, picks a decoding library by its leading bytes, and
 * hands out 16-bit frames. Both kinds of input share one bounded read and seek, so the libraries
 * need not know where the bytes come from. The chosen source then passes through one set of checks
 * on channels, rate and length before the decoder keeps it. A refused sound leaves the decoder
 * closed, with the reason stored.
 */
#include "host/AudioDecoder.h"

#include <algorithm>
#include <cstring>

#include "host/AudioSource.h"
#include "host/Log.h"

namespace host {

// =============================================================================================
// The bytes of a sound
// =============================================================================================

std::unique_ptr<AudioInput> AudioInput::openFile(const std::string& path) {
  std::unique_ptr<AudioInput> input(new AudioInput());
  input->name_ = path;
  input->file_.reset(std::fopen(path.c_str(), "rb"));
  // The size is found by seeking to the end, and the last seek puts the file back at its start,
  // where position_ begins. A failure at any step refuses the file.
  if (!input->file_ || fseeko(input->file_.get(), 0, SEEK_END) != 0 || (input->size_ = ftello(input->file_.get())) < 0 ||
      fseeko(input->file_.get(), 0, SEEK_SET) != 0) {
    host::log("audio: cannot open %s", path.c_str());
    return nullptr;
  }
  return input;
}

std::unique_ptr<AudioInput> AudioInput::fromMemory(const unsigned char* bytes, size_t size, std::string name) {
  std::unique_ptr<AudioInput> input(new AudioInput());
  input->name_ = std::move(name);
  // The bytes are borrowed, not copied, so the caller must keep them in place for as long as the
  // sound is read. A null pointer counts as an empty input whatever size was given.
  input->bytes_ = bytes;
  input->size_ = bytes != nullptr ? static_cast<int64_t>(size) : 0;
  return input;
}

int64_t AudioInput::read(void* out, int64_t count) {
  // Relies on position_ never passing size_, which read and seek both maintain. A negative count
  // becomes 0.
  const int64_t available = std::clamp<int64_t>(count, 0, size_ - position_);
  if (available == 0) return 0;
  int64_t read = available;
  if (file_) {
    read = static_cast<int64_t>(std::fread(out, 1, static_cast<size_t>(available), file_.get()));
  } else {
    std::memcpy(out, bytes_ + position_, static_cast<size_t>(available));
  }
  // Advances by what was really read, so a short fread leaves position_ in step with the file.
  position_ += read;
  return read;
}

int64_t AudioInput::seek(int64_t offset, int whence) {
  // Any whence other than SEEK_SET and SEEK_CUR counts from the end. With size 100 and position
  // 40, SEEK_CUR by 80 is limited to 60 and lands on 100.
  const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? position_ : size_;
  // Kept inside the bytes: an offset beyond them cannot overflow the sum.
  const int64_t target = std::clamp<int64_t>(offset, -base, size_ - base) + base;
  // When the file refuses to move, the old position is kept and returned, so the caller learns
  // where it still stands.
  if (file_ && fseeko(file_.get(), target, SEEK_SET) != 0) return position_;
  position_ = target;
  return position_;
}

// =============================================================================================
// Choosing the library by the file's first bytes
// =============================================================================================

namespace {

// Enough for the longest signature below: a CAF file's format id, in its first chunk.
constexpr size_t kHeaderBytes = 32;

bool bytesAre(const unsigned char* header, size_t size, size_t offset, const char* code) {
  // The length test comes first, so a file shorter than the signature's end simply does not match.
  return offset + 4 <= size && std::memcmp(header + offset, code, 4) == 0;
}

// An MPEG-4 file opens with its file-type box.
bool isMpeg4(const unsigned char* header, size_t size) {
  return bytesAre(header, size, 4, "ftyp");
}

// A CAF file's first chunk describes its format: AAC packets have the id "aac ". Every
// other CAF file (PCM) is libsndfile's.
bool isCafOfAac(const unsigned char* header, size_t size) {
  // The format id is at 28: 8 bytes of file header, 12 of chunk header, then the 8-byte sample
  // rate.
  return bytesAre(header, size, 0, "caff") && bytesAre(header, size, 8, "desc") && bytesAre(header, size, 28, "aac ");
}

// Matches whatever the earlier entries left, so the search in openSource always finds a road. It
// must stay last in the table, or the entries after it would never be reached.
bool anything(const unsigned char*, size_t) {
  return true;
}

struct DecodingRoad {
  bool (*recognises)(const unsigned char* header, size_t size);
  std::unique_ptr<AudioSource> (*open)(std::unique_ptr<AudioInput> input);
};

// The first road that recognises the file decodes it.
const DecodingRoad kRoads[] = {
    {isMpeg4, [](std::unique_ptr<AudioInput> input) { return openAacSource(std::move(input), AacContainer::Mpeg4); }},
    {isCafOfAac, [](std::unique_ptr<AudioInput> input) { return openAacSource(std::move(input), AacContainer::Caf); }},
    {anything, openSndfileSource},
};

std::unique_ptr<AudioSource> openSource(std::unique_ptr<AudioInput> input) {
  unsigned char header[kHeaderBytes] = {};
  const size_t size = static_cast<size_t>(input->read(header, kHeaderBytes));
  // The library must see the sound from its first byte, so the bytes taken for recognition are
  // given back.
  input->seek(0, SEEK_SET);
  const auto road = std::find_if(std::begin(kRoads), std::end(kRoads),
                                 [&](const DecodingRoad& entry) { return entry.recognises(header, size); });
  return road->open(std::move(input));
}

}  // namespace

// =============================================================================================
// The decoder
// =============================================================================================

AudioDecoder::AudioDecoder() = default;
AudioDecoder::~AudioDecoder() = default;

// Leaves refusal_ alone; start sets it anew on every attempt to open.
void AudioDecoder::close() {
  source_.reset();
  channels_ = 0;
  sampleRate_ = 0;
  frames_ = 0;
}

bool AudioDecoder::open(const std::string& path) {
  close();
  std::unique_ptr<AudioInput> input = AudioInput::openFile(path);
  // A file that could not be opened goes on as a null source, so start records the refusal for
  // that case too.
  return start(input ? openSource(std::move(input)) : nullptr, path);
}

bool AudioDecoder::openMemory(const unsigned char* bytes, size_t size, const std::string& name) {
  close();
  return start(openSource(AudioInput::fromMemory(bytes, size, name)), name);
}

bool AudioDecoder::start(std::unique_ptr<AudioSource> source, const std::string& name) {
  if (!source) {
    refusal_ = Refusal::Unreadable;
    return false;
  }
  const AudioStreamInfo& info = source->info();
  const char* why = nullptr;
  refusal_ = Refusal::None;
  // Tested first because the length limit below divides by the channel count.
  if (info.channels < 1 || info.channels > 2) {
    why = "more than two channels (or none)";
    refusal_ = Refusal::Channels;
  } else if (info.sampleRate <= 0) {
    why = "no sample rate";
    refusal_ = Refusal::SampleRate;
  } else if (info.frames < 0 || info.frames > kMaxDecodedBytes / (2 * info.channels)) {
    why = "its length is unknown or beyond the limit";
    refusal_ = Refusal::Length;
  }
  if (why != nullptr) {
    host::log("audio: refusing %s: %s", name.c_str(), why);
    return false;
  }
  channels_ = info.channels;
  sampleRate_ = info.sampleRate;
  frames_ = info.frames;
  // Kept only after every check has passed; on a refusal the source is destroyed when start
  // returns.
  source_ = std::move(source);
  return true;
}

int64_t AudioDecoder::readFrames(int16_t* out, int64_t count) {
  if (!source_ || count <= 0) return 0;
  // A negative result from the source counts as 0 frames, which also keeps the fill below from
  // starting before the buffer.
  const int64_t read = std::clamp<int64_t>(source_->read(out, count), 0, count);
  const size_t channels = static_cast<size_t>(channels_);
  // The rest of the request becomes silence, so out must have room for count times channels
  // samples. For 512 stereo frames with 200 read, samples 400 to 1023 are zeroed.
  std::fill(out + static_cast<size_t>(read) * channels, out + static_cast<size_t>(count) * channels, int16_t{0});
  return read;
}

bool AudioDecoder::seek(int64_t frame) {
  return source_ && source_->seek(frame);
}

}  // namespace host
