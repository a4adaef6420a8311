// Vertex lists taken as chains of straight segments: cutting into equal pieces and
// probing across a closed outline.
#include <cmath>

#include "shared/geometry/ge_constants.h"
#include "shared/geometry/ge_context.h"
#include "shared/geometry/ge_line.h"
#include "shared/geometry/ge_polyline.h"
#include "shared/geometry/item_pline_list.h"
#include "shared/geometry/seg_list_intersect.h"

using namespace ge;

int CGePolyline::DivideIntoParts(int n, CItemPlineList& out) const {
  if (n < 2 || n > 1000 || Count() == 0) return 0;
  const double h = GetLength() / n;
  CGePolyline piece;
  piece.AddVertex(First()->Point());
  double used = 0.0;
  int pieces = 0;
  auto flush = [&] {
    if (piece.Count() >= 2) {
      out.AddPline(piece, 0);
      ++pieces;
    }
  };
  for (const CGeVertex* a = First(); a->NextVertex() != nullptr; a = a->NextVertex()) {
    CGePoint p = a->Point();
    const CGePoint q = a->NextVertex()->Point();
    double len = p.DistanceTo(q);
    double reach = used + len;
    while (used <= h && h <= reach) {
      double f = len > 0.0 ? (h - used) / len : 0.0;
      CGePoint cut(p.x + f * (q.x - p.x), p.y + f * (q.y - p.y));
      piece.AddVertex(cut);
      flush();
      piece.Clear();
      piece.AddVertex(cut);
      p = cut;
      len = p.DistanceTo(q);
      reach = len;
      used = 0.0;
      // A zero piece length would cut at the same point for ever.
      if (h <= 0.0) break;
    }
    piece.AddVertex(q);
    used = reach;
  }
  if (!IsClosed()) {
    piece.AddVertex(Last()->Point());
    flush();
  }
  return pieces;
}

bool CGePolyline::GetPointOpposite(double s, double probe, CGePoint& opposite, CGePoint* onOutline) const {
  if (!IsClosed()) return false;
  const CGeVertex* seg = nullptr;
  for (const CGeVertex* a = First(); a != nullptr && a->NextVertex() != nullptr; a = a->NextVertex()) {
    if (a->distance <= s && s <= a->NextVertex()->distance) {
      seg = a;
      break;
    }
  }
  if (seg == nullptr) return false;
  const CGeVertex* q = seg->NextVertex();
  double dir = seg->Point().AngleTo(q->Point()) + (IsClockwise() ? -kHalfPi : kHalfPi);
  if (probe <= 0.0) probe = 2 * GetExtents().GetDiagonal();
  double span = q->distance - seg->distance;
  double f = span != 0.0 ? (s - seg->distance) / span : 0.0;
  CGePoint from(seg->x + f * (q->x - seg->x), seg->y + f * (q->y - seg->y));
  if (onOutline != nullptr) *onOutline = from;
  CGePoint to;
  from.GetPolarPoint(to, dir, probe);
  std::size_t found = IntersectSegList(CGeLine(from, to), *this, false, false);
  if (found == 0) return false;
  const GxInterBuffer& buf = GeInterBuffer();
  double best = 2 * probe;
  CGePoint kept;
  for (std::size_t i = 0; i < found; ++i) {
    // The probe starts on the outline, so its own segment reports F again, often a
    // rounding hair away; such a point is F, not the opposite side.
    if (from.IsEqualTo(buf.points[i])) continue;
    double d = from.DistanceTo(buf.points[i]);
    if (d < best) {
      best = d;
      kept = buf.points[i];
    }
  }
  if (!(best < probe)) return false;
  opposite = kept;
  return true;
}
