// The converting decoder over bytes in memory (libsndfile, or FFmpeg for AAC, as the bytes
// choose): whatever the input claims, the decoder refuses it or decodes it into a buffer of
// fixed size, a bounded number of frames.
#include <vector>

#include "FuzzSupport.h"
#include "host/AudioDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gxfuzz::quietLog();
  host::AudioDecoder decoder;
  if (!decoder.openMemory(data, size)) return 0;
  // A few reads of a small buffer cover the format's paths without decoding minutes of sound.
  constexpr int64_t kFramesPerRead = 1024;
  constexpr int kReads = 64;
  std::vector<int16_t> frames(static_cast<size_t>(kFramesPerRead * decoder.channels()));
  for (int read = 0; read < kReads && decoder.readFrames(frames.data(), kFramesPerRead) > 0; ++read) {
  }
  decoder.seek(0);
  return 0;
}
