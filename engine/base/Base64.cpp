#include "base/Base64.h"

#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>

#include "base/Console.h"

namespace gx {

const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

namespace {

constexpr int kNotASymbol = -1;

// Symbol values by byte; every byte outside the alphabet maps to kNotASymbol.
const std::array<int, 256>& symbolValues() {
  static const std::array<int, 256> table = [] {
    std::array<int, 256> values;
    values.fill(kNotASymbol);
    for (int value = 0; value < 64; ++value) values[static_cast<unsigned char>(alphabet[value])] = value;
    return values;
  }();
  return table;
}

}  // namespace

int _base64Decode(const unsigned char* input, unsigned int inputLength, unsigned char* output,
                  unsigned int* outputLength) {
  const std::array<int, 256>& values = symbolValues();
  uint32_t accumulator = 0;
  int pending = 0;  // symbols in the accumulator, 0 to 3
  unsigned int written = 0;
  bool sawPadding = false;
  for (unsigned int i = 0; i < inputLength; ++i) {
    if (input[i] == '=') {
      sawPadding = true;
      break;
    }
    int value = values[input[i]];
    if (value == kNotASymbol) continue;
    accumulator = (accumulator << 6) | uint32_t(value);
    if (++pending == 4) {
      output[written++] = static_cast<unsigned char>(accumulator >> 16);
      output[written++] = static_cast<unsigned char>(accumulator >> 8);
      output[written++] = static_cast<unsigned char>(accumulator);
      accumulator = 0;
      pending = 0;
    }
  }
  int errors = 0;
  // Without "=" a partial group is dropped silently; with it, its whole bytes are kept.
  if (sawPadding) {
    if (pending == 3) {
      output[written++] = static_cast<unsigned char>(accumulator >> 10);
      output[written++] = static_cast<unsigned char>(accumulator >> 2);
    } else if (pending == 2) {
      output[written++] = static_cast<unsigned char>(accumulator >> 4);
    } else if (pending == 1) {
      gx::log("base64Decode: encoding incomplete: at least 2 bits missing");
      errors = 1;
    }
  }
  *outputLength = written;
  return errors;
}

int base64Decode(const unsigned char* in, unsigned int inLength, unsigned char** out) {
  *out = nullptr;
  // The result must fit the int this returns.
  const uint64_t capacity = uint64_t(inLength) * 3 / 4 + 1;
  if (in == nullptr || capacity > uint64_t(INT_MAX)) return 0;
  auto* buffer = static_cast<unsigned char*>(std::malloc(size_t(capacity)));
  if (buffer == nullptr) return 0;
  unsigned int decoded = 0;
  if (_base64Decode(in, inLength, buffer, &decoded) != 0) {
    gx::log("Base64Utils: error decoding");
    std::free(buffer);
    return 0;
  }
  // Nothing decoded: no buffer either, so a caller that tests the length leaks nothing.
  if (decoded == 0) {
    std::free(buffer);
    return 0;
  }
  *out = buffer;
  return static_cast<int>(decoded);
}

}  // namespace gx
