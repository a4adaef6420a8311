/*
 * Walks the segments of a vertex list, intersects each with one segment and collects the points in
 * walk order. Results go either to the caller's array or to the shared intersection buffer, whose
 * count is written only in the second case.
 */
#include "shared/geometry/seg_list_intersect.h"

#include "shared/geometry/ge_context.h"
#include "shared/geometry/ge_line.h"
#include "shared/geometry/ge_polyline.h"

namespace {
// How far an unbounded end segment of a list is prolonged before intersecting.
constexpr double kEndExtension = 1e7;
}  // namespace

std::size_t IntersectSegList(const CGeLine& seg, const CGePolyline& list, bool segUnbounded, bool listEndsUnbounded,
                             CGePoint* out, std::size_t capacity) {
  GxInterBuffer& buf = GeInterBuffer();
  CGePoint* dest = out != nullptr ? out : buf.points;
  const std::size_t limit = out != nullptr ? capacity : static_cast<std::size_t>(GxInterBuffer::kCapacity);
  if (out == nullptr) buf.count = 0;
  std::size_t n = 0;
  auto finish = [&] {
    if (out == nullptr) buf.count = n;
    return n;
  };
  // The visitor stores a point before it tests the limit, so a zero limit has to leave here.
  if (list.Count() < 2 || limit == 0) return finish();

  const bool extendEnds = listEndsUnbounded && !list.IsClosed();
  const CGeVertex* last = list.Last();
  auto visit = [&](const CGeVertex* a, const CGeVertex* b, bool isFirst, bool isLast) {
    CGeLine piece(a->Point(), b->Point());
    // Bit 1 makes seg unbounded, bit 2 the list piece.
    int mode = segUnbounded ? 1 : 0;
    if (extendEnds && (isFirst || isLast)) {
      mode |= 2;
      piece.ExtendEnds(isFirst ? kEndExtension : 0.0, isLast && !isFirst ? kEndExtension : 0.0);
    }
    CGePoint p;
    if (!seg.Intersect(piece, p, mode)) return true;
    // Only the latest stored point is compared, so an equal point found earlier in the walk stays.
    if (n > 0 && p.IsEqualTo(dest[n - 1])) return true;
    dest[n++] = p;
    return n < limit;
  };
  for (const CGeVertex* a = list.First(); a != last; a = a->NextVertex()) {
    bool isFirst = a == list.First();
    bool isLast = a->NextVertex() == last;
    if (!visit(a, a->NextVertex(), isFirst, isLast)) return finish();
  }
  if (list.IsClosed()) visit(last, list.First(), false, false);
  return finish();
}
