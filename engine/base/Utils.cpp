#include "base/Utils.h"

#include <chrono>
#include <cstdint>

#include "math/MathUtil.h"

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
  return MathUtil::parseDecimal(text);
}

double gettime() {
  using namespace std::chrono;
  auto sinceEpoch = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
  return static_cast<double>(sinceEpoch / 1000000) + static_cast<double>(sinceEpoch % 1000000) / 1000000.0;
}

}  // namespace utils
}  // namespace gx
