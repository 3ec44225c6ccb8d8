// The raw-array routines under Mat4 and Vec3: 4×4 products, transposes and vector
// transforms on floats in the column-major layout that GL takes (row r, column c at
// index 4c + r). Every routine reads all of its inputs before writing, so a destination
// may be one of the sources.
#pragma once

namespace gx {

class MathUtil {
 public:
  // dst = m · scalar, element by element.
  static void multiplyMatrix(const float* m, float scalar, float* dst);
  // dst = m1 · m2 (m2 applied first).
  static void multiplyMatrix(const float* m1, const float* m2, float* dst);
  static void transposeMatrix(const float* m, float* dst);
  // Writes three floats: the first three components of m · (x, y, z, w). Inline: the
  // renderer transforms every quad corner through it.
  static void transformVec4(const float* m, float x, float y, float z, float w, float* dst) {
    const float rx = x * m[0] + y * m[4] + z * m[8] + w * m[12];
    const float ry = x * m[1] + y * m[5] + z * m[9] + w * m[13];
    const float rz = x * m[2] + y * m[6] + z * m[10] + w * m[14];
    dst[0] = rx;
    dst[1] = ry;
    dst[2] = rz;
  }
  // Writes four floats: m · v.
  static void transformVec4(const float* m, const float* v, float* dst) {
    const float x = v[0], y = v[1], z = v[2], w = v[3];
    for (int row = 0; row < 4; ++row)
      dst[row] = x * m[row] + y * m[4 + row] + z * m[8 + row] + w * m[12 + row];
  }
  // dst = u × v, three floats each.
  static void crossVec3(const float* u, const float* v, float* dst);

  // Decimal text to a number, reading at most seven digits after the point (0 for null);
  // beyond the double range, plus or minus infinity.
  // utils::atof is this; it lives here so that the geometry readers need nothing above math/.
  static double parseDecimal(const char* text);
};

}  // namespace gx
