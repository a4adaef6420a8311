/*
 * Keeps a list of 2D affine matrices and multiplies them into one, which Apply uses to map a
 * point; an empty list leaves the point unchanged.
 */
#include "shared/xml/xml_tran.h"

#include <memory>

CXmlTran* GxXformStack::Push(double a, double b, double c, double d, double e, double f, std::int32_t kind) {
  return list.Append(std::make_unique<CXmlTran>(a, b, c, d, e, f, kind));
}

void GxXformStack::Compose(double m[6]) const {
  // Head to tail, each next matrix multiplied on the right.
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  for (CQvObject* o : list) {
    const auto* t = static_cast<const CXmlTran*>(o);
    const double na = a * t->a + c * t->b;
    const double nb = b * t->a + d * t->b;
    const double nc = a * t->c + c * t->d;
    const double nd = b * t->c + d * t->d;
    const double ne = a * t->e + c * t->f + e;
    const double nf = b * t->e + d * t->f + f;
    a = na, b = nb, c = nc, d = nd, e = ne, f = nf;
  }
  m[0] = a, m[1] = b, m[2] = c, m[3] = d, m[4] = e, m[5] = f;
}

// The matrix pushed last acts first: after a move by 10 and then a scale by 2 were pushed, x = 3
// becomes 3 * 2 + 10 = 16.
void GxXformStack::Apply(double& x, double& y) const {
  double m[6];
  Compose(m);
  const double nx = m[0] * x + m[2] * y + m[4];
  const double ny = m[1] * x + m[3] * y + m[5];
  x = nx;
  y = ny;
}
