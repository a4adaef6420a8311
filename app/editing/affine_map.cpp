/*
 * Composes and inverts plane maps; the order in After matters, and Inverse needs a nonzero
 * determinant.
 */
#include "app/editing/affine_map.h"

TAffineMap TAffineMap::After(const TAffineMap& first) const {
  TAffineMap m;
  m.a = a * first.a + b * first.c;
  m.b = a * first.b + b * first.d;
  m.c = c * first.a + d * first.c;
  m.d = c * first.b + d * first.d;
  m.e = a * first.e + b * first.f + e;
  m.f = c * first.e + d * first.f + f;
  return m;
}

TAffineMap TAffineMap::Inverse() const {
  const double det = a * d - b * c;
  TAffineMap m;
  m.a = d / det;
  m.b = -b / det;
  m.c = -c / det;
  m.d = a / det;
  // The shift goes through the inverted linear part, so m.a to m.d are set first.
  m.e = -(m.a * e + m.b * f);
  m.f = -(m.c * e + m.d * f);
  return m;
}
