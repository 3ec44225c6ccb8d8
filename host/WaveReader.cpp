/*
 * Finds the PCM samples in a RIFF file and hands out their layout and bytes. load() reads the file
 * into memory, parse() walks its chunks until the sample data, and load() then copies that range
 * out. The format chunk has to come before the data chunk, because the frame size it gives is
 * needed to trim the data. A Format may be partly filled when parse() fails, so its fields count
 * only after a true result.
 */
#include "host/WaveReader.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "host/ByteReader.h"
#include "host/Log.h"

namespace host {
namespace {

constexpr uint16_t kFormatPCM = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// The first bytes of the PCM sub-format GUID of an extensible header (the rest is fixed).
constexpr uint16_t kSubFormatPCM = 1;

// Returns false in every case, so a caller can log and fail in one return statement.
bool refuse(const std::string& name, const char* why) {
  host::log("audio: %s is not a WAVE file this engine plays as it is: %s", name.c_str(), why);
  return false;
}

// A null pointer counts as no match, so a header cut short is refused and not read.
bool fourCC(const unsigned char* bytes, const char* code) {
  return bytes && std::memcmp(bytes, code, 4) == 0;
}

// The format chunk's fields; the cursor stands at its start.
bool readFormatChunk(ByteReader& chunk, WaveReader::Format& format, const std::string& name) {
  // The fields must be read in file order, as each read moves the cursor. A plain header uses 16
  // bytes, an extensible one 26.
  const uint16_t tag = chunk.readU16LE();
  const uint16_t channels = chunk.readU16LE();
  const uint32_t rate = chunk.readU32LE();
  chunk.readU32LE();  // bytes per second: derived, not trusted
  const uint16_t blockAlign = chunk.readU16LE();
  const uint16_t bits = chunk.readU16LE();
  if (!chunk.ok()) return refuse(name, "short format chunk");
  uint16_t layout = tag;
  if (tag == kFormatExtensible) {
    chunk.readU16LE();  // extension size
    chunk.readU16LE();  // valid bits
    chunk.readU32LE();  // channel mask
    layout = chunk.readU16LE();
    if (!chunk.ok()) return refuse(name, "short extensible format chunk");
    // Zero stands for "not PCM" here, so the check below refuses other sub-formats with the same
    // message.
    if (layout != kSubFormatPCM) layout = 0;
  }
  if (layout != kFormatPCM) return refuse(name, "not integer PCM");
  if (channels < 1 || channels > 2) return refuse(name, "more than two channels (or none)");
  if (bits != 8 && bits != 16) return refuse(name, "neither 8 nor 16 bits per sample");
  if (rate == 0) return refuse(name, "no sample rate");
  // For 16-bit stereo the frame must be 2 * 16 / 8 = 4 bytes; a header that says otherwise would
  // put the frame boundaries in the wrong place.
  if (blockAlign != channels * bits / 8) return refuse(name, "frame size does not match the layout");
  format.channels = channels;
  format.bitsPerSample = bits;
  format.sampleRate = rate;
  return true;
}

}  // namespace

bool WaveReader::parse(const unsigned char* bytes, size_t size, Format& format, const std::string& name) {
  ByteReader reader(bytes, size);
  const unsigned char* riff = reader.take(4);
  reader.readU32LE();  // the RIFF size, often wrong: the chunks are checked one by one
  const unsigned char* wave = reader.take(4);
  // Tested first only to give a more precise message than the general header check.
  if (fourCC(riff, "RIFX")) return refuse(name, "big-endian samples");
  if (!fourCC(riff, "RIFF") || !fourCC(wave, "WAVE")) return refuse(name, "no RIFF WAVE header");

  bool haveFormat = false;
  // A chunk header takes 8 bytes; a shorter tail ends the walk.
  while (reader.remaining() >= 8) {
    const unsigned char* id = reader.take(4);
    const uint32_t chunkSize = reader.readU32LE();
    // Everything below relies on this bound: the format chunk's own cursor, the data range and the
    // copy in load().
    if (chunkSize > reader.remaining()) {
      if (fourCC(id, "data")) return refuse(name, "the data chunk reaches past the end of the file");
      return refuse(name, "a chunk reaches past the end of the file");
    }
    const size_t start = reader.position();
    if (fourCC(id, "fmt ")) {
      ByteReader chunk(bytes + start, chunkSize);
      if (!readFormatChunk(chunk, format, name)) return false;
      haveFormat = true;
    } else if (fourCC(id, "data")) {
      if (!haveFormat) return refuse(name, "data before the format chunk");
      // Never zero, since readFormatChunk() has accepted at least one channel of 8 bits; the
      // remainder below depends on that.
      const size_t frameBytes = static_cast<size_t>(format.channels * format.bitsPerSample / 8);
      format.dataOffset = start;
      // Drops an incomplete last frame: 10 bytes of 16-bit stereo become 10 - 10 % 4 = 8. Chunks
      // after the data are not looked at.
      format.dataSize = chunkSize - chunkSize % frameBytes;
      return true;
    }
    // Chunks are padded to an even size; the pad byte may be missing after the last one.
    const size_t padded = static_cast<size_t>(chunkSize) + (chunkSize & 1u);
    // A 5-byte chunk is skipped as 6, or as 5 when the file ends there.
    if (!reader.skip(padded > reader.remaining() ? reader.remaining() : padded)) break;
  }
  return refuse(name, haveFormat ? "no data chunk" : "no format chunk");
}

bool WaveReader::load(const std::string& path, Format& format, std::vector<unsigned char>& samples) {
  std::vector<unsigned char> file;
  if (!readWholeFile(path, kMaxFileBytes, file)) return false;
  if (!parse(file.data(), file.size(), format, path)) return false;
  // parse() has checked that offset plus size stays within the file. `samples` is left untouched
  // when an earlier step fails.
  samples.assign(file.begin() + static_cast<std::ptrdiff_t>(format.dataOffset),
                 file.begin() + static_cast<std::ptrdiff_t>(format.dataOffset + format.dataSize));
  return true;
}

bool readWholeFile(const std::string& path, size_t limit, std::vector<unsigned char>& bytes) {
  // Closes the file on every return path; for a null pointer the deleter is not called.
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) {
    host::log("audio: cannot open %s", path.c_str());
    return false;
  }
  if (std::fseek(file.get(), 0, SEEK_END) != 0) return false;
  const long length = std::ftell(file.get());
  // The sign is tested first: a negative result cast to unsigned would look like a huge size. The
  // limit is checked before memory is reserved.
  if (length < 0 || static_cast<unsigned long>(length) > limit) {
    host::log("audio: %s is larger than %zu bytes (or unreadable)", path.c_str(), limit);
    return false;
  }
  std::rewind(file.get());
  bytes.resize(static_cast<size_t>(length));
  // An empty file succeeds with no bytes. One that shrank after it was measured gives a short read
  // and fails, with `bytes` already resized.
  if (length > 0 && std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
    host::log("audio: cannot read %s", path.c_str());
    return false;
  }
  return true;
}

}  // namespace host
