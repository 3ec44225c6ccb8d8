// The direct WAVE path of the effects engine (libsndfile over bytes in memory): samples it
// accepts must be whole frames of a layout an OpenAL buffer takes, read from inside the input.
// An accepted input is then played as a ".wav" file through both engines (AudioFuzz.h): the
// effects engine takes the same direct path, the music and id-based players the decoder.
#include <cstdlib>

#include "AudioFuzz.h"
#include "host/AudioDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gxfuzz::quietLog();
  {
    host::WaveSamples wave;
    if (!host::readWaveMemory(data, size, wave)) return 0;
    const bool layout =
        (wave.channels == 1 || wave.channels == 2) && (wave.bitsPerSample == 8 || wave.bitsPerSample == 16);
    const size_t frameBytes = static_cast<size_t>(wave.channels * wave.bitsPerSample / 8);
    if (!layout || wave.size % frameBytes != 0 || wave.size > size) std::abort();
  }
  gxfuzz::playSound(data, size, ".wav");
  return 0;
}
