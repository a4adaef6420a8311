#pragma once

#include <cstdint>

#include "shared/util/qv_list.h"

/// One affine transform of a GxXformStack: (x, y) -> (a·x + c·y + e, b·x + d·y + f).
class GxXformItem : public CQvObject {
 public:
  GxXformItem(double a_, double b_, double c_, double d_, double e_, double f_)
      : a(a_), b(b_), c(c_), d(d_), e(e_), f(f_) {}
  std::int32_t xformKind = 0;
  double a, b, c, d, e, f;
};

/// An owning list of affine transforms; the head is the outermost one, so a point
/// goes through the tail first and the head last.
class GxXformStack {
 public:
  GxXformItem* Push(double a, double b, double c, double d, double e, double f);
  /// Drops the innermost (tail) transform; false when the stack is empty.
  bool Pop() { return list.DeleteLast(); }
  bool IsEmpty() const { return list.IsEmpty(); }
  /// Maps the point through every transform, the last item first; an empty stack
  /// leaves it unchanged.
  void Apply(double& x, double& y) const;

  CQvList list;
};
