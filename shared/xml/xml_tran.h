#pragma once
// Affine transform records and the stack of them that maps points of an SVG file.
// The SVG plug-in builds the stack and the engine reads it, so this is the one
// declaration of the record both share.

#include <cstdint>

#include "shared/util/qv_list.h"

/// One affine transform: (x, y) -> (a·x + c·y + e, b·x + d·y + f). The kind tells
/// which function made it (1 translate, 2 rotate, 3 scale, 4 skewX, 5 skewY,
/// 6 matrix; 0 none given).
class CXmlTran : public CQvObject {
 public:
  CXmlTran(double a_, double b_, double c_, double d_, double e_, double f_, std::int32_t kind = 0)
      : xformKind(kind), a(a_), b(b_), c(c_), d(d_), e(e_), f(f_) {}
  std::int32_t xformKind = 0;
  double a, b, c, d, e, f;
};

/// An owning list of transforms; the head is the outermost one, so a point goes
/// through the tail first and the head last.
class GxXformStack {
 public:
  CXmlTran* Push(double a, double b, double c, double d, double e, double f, std::int32_t kind = 0);
  /// Drops the innermost (tail) transform; false when the stack is empty.
  bool Pop() { return list.DeleteLast(); }
  bool IsEmpty() const { return list.IsEmpty(); }
  /// Maps the point through every transform, the last item first; an empty stack
  /// leaves it unchanged.
  void Apply(double& x, double& y) const;
  /// The whole stack as one matrix (a, b, c, d, e, f); the identity when empty.
  void Compose(double m[6]) const;

  CQvList list;
};
