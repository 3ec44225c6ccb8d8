// Conversions between the 4x4 GL matrix and the 2D affine transform. Only the 2D part
// survives the trip to an affine transform: a, b, c, d, tx, ty are the matrix elements
// m0, m1, m4, m5, m12, m13 of the column-major layout.
#pragma once

#include "math/Geometry.h"

namespace gx {

// The affine part of a column-major 4x4 matrix.
void GLToCGAffine(const float* m, AffineTransform* t);
// A column-major 4x4 matrix with the transform in its 2D part, 1 on the rest of the
// diagonal and 0 elsewhere.
void CGAffineToGL(const AffineTransform& t, float* m);

}  // namespace gx
