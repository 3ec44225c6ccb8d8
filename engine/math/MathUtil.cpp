#include "math/MathUtil.h"

#include <cstdlib>
#include <cstring>

namespace gx {

void MathUtil::multiplyMatrix(const float* m, float scalar, float* dst) {
  for (int i = 0; i < 16; ++i) dst[i] = m[i] * scalar;
}

void MathUtil::multiplyMatrix(const float* m1, const float* m2, float* dst) {
  // Column c of the product is m1 applied to column c of m2. Built in a local array so
  // that dst may alias either input.
  float product[16];
  for (int column = 0; column < 4; ++column) {
    const float* source = m2 + 4 * column;
    for (int row = 0; row < 4; ++row) {
      product[4 * column + row] =
          m1[row] * source[0] + m1[4 + row] * source[1] + m1[8 + row] * source[2] + m1[12 + row] * source[3];
    }
  }
  std::memcpy(dst, product, sizeof(product));
}

void MathUtil::transposeMatrix(const float* m, float* dst) {
  float transposed[16];
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) transposed[4 * column + row] = m[4 * row + column];
  }
  std::memcpy(dst, transposed, sizeof(transposed));
}

void MathUtil::crossVec3(const float* u, const float* v, float* dst) {
  const float x = u[1] * v[2] - u[2] * v[1];
  const float y = u[2] * v[0] - u[0] * v[2];
  const float z = u[0] * v[1] - u[1] * v[0];
  dst[0] = x;
  dst[1] = y;
  dst[2] = z;
}

double MathUtil::parseDecimal(const char* text) {
  if (text == nullptr) return 0.0;

  // The longest text read, and how many characters may follow the decimal point.
  constexpr size_t bufferSize = 256;
  constexpr size_t fractionDigits = 7;

  // Copy only the text, not a padded buffer: readers call this once per value.
  char buffer[bufferSize];
  const size_t length = strnlen(text, bufferSize - 1);
  std::memcpy(buffer, text, length);
  buffer[length] = '\0';

  if (char* point = std::strchr(buffer, '.')) {
    size_t end = static_cast<size_t>(point - buffer) + fractionDigits + 1;
    if (end < bufferSize) buffer[end] = '\0';
  }
  // strtod, not atof: text beyond the double range gives plus or minus infinity (or zero)
  // instead of an undefined result.
  return std::strtod(buffer, nullptr);
}

}  // namespace gx
