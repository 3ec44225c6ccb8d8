/*
 * Copies the six 2D elements by fixed index, dropping the other ten when reading a matrix and
 * writing all sixteen when building one.
 */
#include "math/TransformUtils.h"

namespace gx {

void GLToCGAffine(const float* m, AffineTransform* t) {
  t->a = m[0];
  t->b = m[1];
  t->c = m[4];
  t->d = m[5];
  t->tx = m[12];
  t->ty = m[13];
}

void CGAffineToGL(const AffineTransform& t, float* m) {
  m[2] = m[3] = m[6] = m[7] = m[8] = m[9] = m[11] = m[14] = 0.0f;
  m[10] = m[15] = 1.0f;
  m[0] = t.a;
  m[1] = t.b;
  m[4] = t.c;
  m[5] = t.d;
  m[12] = t.tx;
  m[13] = t.ty;
}

}  // namespace gx
