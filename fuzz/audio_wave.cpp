// The WAVE reader of the effects engine's direct path: a header it accepts must describe
// samples that lie inside the input, which the copy below reads to the last byte.
#include <vector>

#include "FuzzSupport.h"
#include "host/WaveReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gxfuzz::quietLog();
  host::WaveReader::Format format;
  if (!host::WaveReader::parse(data, size, format)) return 0;
  const std::vector<unsigned char> samples(data + format.dataOffset,
                                           data + format.dataOffset + format.dataSize);
  return samples.size() % static_cast<size_t>(format.channels * format.bitsPerSample / 8) == 0 ? 0 : -1;
}
