/*
 * Maps a point through the product of a list of 2D affine matrices. Push appends at the tail, so
 * the matrix pushed last acts on the point first: after a shift by 10, then a scale by 2, x = 3
 * becomes 16.
 */
#include "engine/database/xform_stack.h"

#include <memory>

GxXformItem* GxXformStack::Push(double a, double b, double c, double d, double e, double f) {
  return list.Append(std::make_unique<GxXformItem>(a, b, c, d, e, f));
}

void GxXformStack::Apply(double& x, double& y) const {
  // Compose head to tail, each next matrix multiplied on the right.
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  for (CQvObject* o : list) {
    const auto* t = static_cast<const GxXformItem*>(o);
    const double na = a * t->a + c * t->b;
    const double nb = b * t->a + d * t->b;
    const double nc = a * t->c + c * t->d;
    const double nd = b * t->c + d * t->d;
    const double ne = a * t->e + c * t->f + e;
    const double nf = b * t->e + d * t->f + f;
    a = na, b = nb, c = nc, d = nd, e = ne, f = nf;
  }
  // Both results need the old x, so neither is stored yet.
  const double nx = a * x + c * y + e;
  const double ny = b * x + d * y + f;
  x = nx;
  y = ny;
}
