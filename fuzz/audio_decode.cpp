// Sound files as a game plays them (AudioFuzz.h): the converting decoder over bytes in memory
// (libsndfile, or FFmpeg for AAC, as the bytes choose) refuses the input or decodes it into a
// buffer of fixed size, a bounded number of frames; then a file of the input, of a name that
// is no WAVE file's, goes through both engines' caches and players.
#include <vector>

#include "AudioFuzz.h"
#include "host/AudioDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gxfuzz::quietLog();
  {
    host::AudioDecoder decoder;
    if (!decoder.openMemory(data, size)) return 0;
    // A few reads of a small buffer cover the format's paths without decoding minutes of sound.
    constexpr int64_t kFramesPerRead = 1024;
    constexpr int kReads = 64;
    std::vector<int16_t> frames(static_cast<size_t>(kFramesPerRead * decoder.channels()));
    for (int read = 0; read < kReads && decoder.readFrames(frames.data(), kFramesPerRead) > 0; ++read) {
    }
    decoder.seek(0);
  }
  gxfuzz::playSound(data, size, ".caf");
  return 0;
}
