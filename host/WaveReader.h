// The reader of WAVE files for the effects engine's direct path: RIFF chunks in memory,
// through the bounds-checked cursor. It accepts what an OpenAL buffer takes as it is (PCM
// of 8 or 16 bits, little-endian, one or two channels) and refuses everything else with a
// logged message: other layouts, a data chunk that reaches past the file, a file larger
// than the limit. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace host {

class WaveReader {
 public:
  // The largest file read, so a sound can never ask for more memory than this (and its copy).
  static constexpr size_t kMaxFileBytes = 64u * 1024 * 1024;

  struct Format {
    int channels = 0;       // 1 or 2
    int bitsPerSample = 0;  // 8 or 16
    double sampleRate = 0;  // Hz
    size_t dataOffset = 0;  // where the samples start in the file
    size_t dataSize = 0;    // bytes of whole frames in the data chunk
  };

  // Parses a whole file held in memory; false (logged, `name` naming it) when it is not a
  // WAVE file the direct path takes.
  static bool parse(const unsigned char* bytes, size_t size, Format& format, const std::string& name = "");

  // Reads the file at `path` and copies its samples into `samples`; false (logged) when the
  // file cannot be read or is refused by `parse`.
  static bool load(const std::string& path, Format& format, std::vector<unsigned char>& samples);
};

// Reads a whole file into `bytes`, refusing (logged) files larger than `limit`. Any thread.
bool readWholeFile(const std::string& path, size_t limit, std::vector<unsigned char>& bytes);

}  // namespace host
