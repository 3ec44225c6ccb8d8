#include "base/Utils.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace gx {

int ccNextPOT(int x) {
  // Spread the highest set bit of x - 1 into every lower bit, then step past it. Done in
  // unsigned arithmetic: the result 2^31 would overflow an int.
  constexpr int largestPowerOfTwo = 1 << 30;
  if (x <= 0 || x > largestPowerOfTwo) return 0;
  uint32_t value = static_cast<uint32_t>(x) - 1;
  value |= value >> 1;
  value |= value >> 2;
  value |= value >> 4;
  value |= value >> 8;
  value |= value >> 16;
  return static_cast<int>(value + 1);
}

namespace utils {

double atof(const char* text) {
  if (text == nullptr) return 0.0;

  // The longest text read, and how many characters may follow the decimal point.
  constexpr size_t bufferSize = 256;
  constexpr size_t fractionDigits = 7;

  char buffer[bufferSize];
  std::strncpy(buffer, text, bufferSize - 1);
  buffer[bufferSize - 1] = '\0';

  if (char* point = std::strchr(buffer, '.')) {
    size_t end = static_cast<size_t>(point - buffer) + fractionDigits + 1;
    if (end < bufferSize) buffer[end] = '\0';
  }
  return std::atof(buffer);
}

double gettime() {
  using namespace std::chrono;
  auto sinceEpoch = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
  return static_cast<double>(sinceEpoch / 1000000) + static_cast<double>(sinceEpoch % 1000000) / 1000000.0;
}

}  // namespace utils
}  // namespace gx
