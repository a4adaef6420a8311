/*
 * Adds runs to a paint buffer and reads them back as measures, a containment answer or polylines.
 * A run stores just a point count and flags, so its points are found by adding up the counts
 * before it, and code that changes the points or the runs must keep the two in step. Both
 * wide-polyline functions get their corner points from OffsetCornerPoints and join them into
 * filled quadrilaterals. Area, length and containment go through the buffer's ForEachRun, while
 * reversal, buffer append and the end-point queries work on the main record.
 */
#include "engine/kernel/paint_ops.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "shared/geometry/ge_context.h"
#include "shared/geometry/ge_polyline.h"
#include "shared/geometry/item_pline_list.h"
#include "shared/geometry/item_point_list.h"

void ForEachRunRecord(const GxPaintBuf& buf, const std::function<void(const PaintRunRecord&)>& visit) {
  if (buf.subBufsUsed == 0) {
    visit({buf.points.data(), buf.runs.data(), buf.runCount});
    return;
  }
  for (int i = 0; i < buf.subBufsUsed; ++i) {
    const GxPaintSubBuf& sub = buf.subBufs[static_cast<std::size_t>(i)];
    visit({sub.points.data(), sub.runs.data(), sub.runCount});
  }
}

bool PaintAddPoint(GxPaintBuf& buf, const CGePoint& p) { return buf.AddRun(&p, 1, 0); }

void PaintAddPointList(GxPaintBuf& buf, const CItemPointList& list, std::uint8_t flags) {
  if (buf.runCount >= buf.runCapacity) return;
  std::vector<CGePoint> pts;
  // The points collected so far count towards the capacity, so a long list is cut rather than
  // refused as a whole.
  for (const CItemPoint* p = list.First(); p && buf.pointCount + static_cast<std::int32_t>(pts.size()) < buf.pointCapacity;
       p = p->NextPoint())
    pts.push_back(*p);
  if (!pts.empty()) buf.AddRun(pts.data(), static_cast<std::int32_t>(pts.size()), flags);
}

void PaintAddPlineList(GxPaintBuf& buf, const CItemPlineList& list, std::uint8_t f) {
  const bool solid = f & kRunFilled;
  // A filled list is closed whatever bit 0 says, and other incoming bits are dropped. With f = 16
  // the base is 17, so the first run gets 19, the last 21 and a lone run 23.
  const std::uint8_t base = solid ? (kRunClosed | kRunFilled) : (f & kRunClosed);
  std::vector<CGePoint> pts;
  for (const CItemPline* item = list.First(); item; item = item->NextPline()) {
    if (buf.runCount >= buf.runCapacity) continue;  // skipped, as every later item
    std::uint8_t flags = base;
    if (solid && item == list.First()) flags |= kRunFirst;
    if (solid && !item->NextPline()) flags |= kRunLast;
    pts.clear();
    const std::int32_t room = buf.pointCapacity - buf.pointCount;
    for (const CGeVertex* v = item->First(); v && static_cast<std::int32_t>(pts.size()) < room; v = v->NextVertex())
      pts.push_back(v->Point());
    if (pts.empty()) {
      // An item without points still gets a run of count 0, so a first or last mark it carries is
      // not lost.
      buf.runs.push_back({0, flags});
      ++buf.runCount;
      continue;
    }
    buf.AddRun(pts.data(), static_cast<std::int32_t>(pts.size()), flags);
  }
}

bool PaintAddBuffer(GxPaintBuf& buf, const GxPaintBuf& other) {
  // Both totals are tested before anything is copied, so a refusal leaves the buffer as it was. A
  // total equal to a capacity is refused too: 2 points plus 3 do not go into a capacity of 5.
  if (buf.pointCount + other.pointCount >= buf.pointCapacity || buf.runCount + other.runCount >= buf.runCapacity)
    return false;
  buf.points.insert(buf.points.end(), other.points.begin(), other.points.begin() + other.pointCount);
  buf.runs.insert(buf.runs.end(), other.runs.begin(), other.runs.begin() + other.runCount);
  buf.pointCount += other.pointCount;
  buf.runCount += other.runCount;
  return true;
}

// Computes one offset (dx, dy) and applies it with opposite signs to get the two sides. With
// neither neighbour the offset stays zero and both results are V itself.
void OffsetCornerPoints(const CGePoint* p, const CGePoint& v, const CGePoint* n, double h, CGePoint& left,
                        CGePoint& right) {
  double dx = 0.0, dy = 0.0;
  auto perpendicular = [&](double dir) {
    double c, s;
    GeCosSin(dir + M_PI / 2, c, s);
    dx = h * c;
    dy = h * s;
  };
  if (p && n) {
    const double theta = v.AngleTo(*n);
    const double beta = ReverseAngleAtVertex(*p, v, *n);
    // The miter factor is 1 / cos of half the turn: 1 on a straight run, about 1.41 at a right
    // angle and about 11.5 at 170 degrees, which the cap below brings to 10.
    const double c = std::cos(std::fabs(beta / 2 - M_PI / 2));
    double m = c != 0.0 ? 1.0 / c : 0.0;
    if (c == 0.0 || m > 100.0) {
      // Nearly turning back: the miter would shoot off, so take the incoming side's normal.
      perpendicular(p->AngleTo(v));
    } else {
      if (m > 10.0) m = 10.0;
      double cs, sn;
      GeCosSin(theta + beta / 2, cs, sn);
      dx = m * h * cs;
      dy = m * h * sn;
    }
  } else if (n) {
    perpendicular(v.AngleTo(*n));
  } else if (p) {
    perpendicular(p->AngleTo(v));
  }
  left = {v.x + dx, v.y + dy};
  right = {v.x - dx, v.y - dy};
}

namespace {
bool Narrow(double half, const GxInsertXform* chain, double pixelSize) {
  // A pixel size of 0 or less switches the test off, so wide lines are then built as
  // quadrilaterals however thin they are.
  return pixelSize > 0.0 && LengthToPixelCount(half, chain, pixelSize) < 2;
}

const CGePoint* PrevOf(const CGePoint* pts, std::size_t n, std::size_t i, bool closed) {
  if (i > 0) return &pts[i - 1];
  return closed ? &pts[n - 1] : nullptr;
}
const CGePoint* NextOf(const CGePoint* pts, std::size_t n, std::size_t i, bool closed) {
  if (i + 1 < n) return &pts[i + 1];
  return closed ? &pts[0] : nullptr;
}

bool AddQuad(GxPaintBuf& buf, const CGePoint& a, const CGePoint& b, const CGePoint& c, const CGePoint& d) {
  const CGePoint q[4] = {a, b, c, d};
  return buf.AddRun(q, 4, kRunSolidQuad);
}
}  // namespace

void PaintAddConstWidthPolyline(GxPaintBuf& buf, const CGePoint* pts, std::size_t n, bool closed, double width,
                                const GxInsertXform* chain, double pixelSize) {
  if (n == 0) return;
  if (Narrow(width / 2, chain, pixelSize)) {
    buf.AddRun(pts, static_cast<std::int32_t>(n), closed ? kRunClosed : 0);
    return;
  }
  std::vector<CGePoint> left(n), right(n);
  for (std::size_t i = 0; i < n; ++i)
    OffsetCornerPoints(PrevOf(pts, n, i, closed), pts[i], NextOf(pts, n, i, closed), width / 2, left[i], right[i]);
  // A full buffer ends the outline: the remaining segments are dropped.
  for (std::size_t i = 1; i < n; ++i)
    if (!AddQuad(buf, right[i - 1], left[i - 1], left[i], right[i])) return;
  if (closed) AddQuad(buf, right[n - 1], left[n - 1], left[0], right[0]);
}

void PaintAddVarWidthPolyline(GxPaintBuf& buf, const CGePoint* pts, std::size_t n, bool closed,
                              const GxWidthPair* widths, const GxInsertXform* chain, double pixelSize) {
  if (n == 0) return;
  struct Sides {
    CGePoint al, ar, bl, br;  // arriving and leaving left/right points
  };
  std::vector<Sides> sides(n);
  for (std::size_t i = 0; i < n; ++i) {
    const CGePoint& v = pts[i];
    const double hin = widths[i].in / 2, hout = widths[i].out / 2;
    Sides& s = sides[i];
    // All four points start on the vertex itself, and a side without width stays there. The
    // segment step relies on this to recognise a missing width by exact comparison.
    s = {v, v, v, v};
    if (Narrow(hin, chain, pixelSize) && Narrow(hout, chain, pixelSize)) continue;
    const CGePoint* p = PrevOf(pts, n, i, closed);
    const CGePoint* nx = NextOf(pts, n, i, closed);
    if (hin > 0.0) OffsetCornerPoints(p, v, nx, hin, s.al, s.ar);
    if (hout == hin) {
      s.bl = s.al;
      s.br = s.ar;
    } else if (hout > 0.0) {
      OffsetCornerPoints(p, v, nx, hout, s.bl, s.br);
    }
  }
  auto segment = [&](const Sides& from, const Sides& to) {
    // A segment takes the leaving pair of its start and the arriving pair of its end. When both
    // pairs have collapsed it is a plain two-point line; when one has, the quadrilateral tapers to
    // a point.
    if (from.bl == from.br && to.al == to.ar) {
      const CGePoint line[2] = {from.bl, to.al};
      return buf.AddRun(line, 2, 0);
    }
    return AddQuad(buf, from.br, from.bl, to.al, to.ar);
  };
  for (std::size_t i = 1; i < n; ++i)
    if (!segment(sides[i - 1], sides[i])) return;
  if (closed) segment(sides[n - 1], sides[0]);
}

// Reversing points and runs together keeps each run with its own points, now in backward order:
// runs of 4 and 2 points become runs of 2 and 4, and the flags move with their run.
void PaintReverse(GxPaintBuf& buf) {
  std::reverse(buf.points.begin(), buf.points.begin() + buf.pointCount);
  if (buf.runCount >= 2) std::reverse(buf.runs.begin(), buf.runs.begin() + buf.runCount);
}

bool PaintGetFirstPoint(const GxPaintBuf& buf, CGePoint& out) {
  if (buf.pointCount == 0) return false;
  out = buf.points[0];
  return true;
}

bool PaintGetLastPoint(const GxPaintBuf& buf, CGePoint& out) {
  if (buf.pointCount == 0) return false;
  out = buf.points[static_cast<std::size_t>(buf.pointCount - 1)];
  return true;
}

// Signed sums of the runs are added up and the sign is dropped at the end, so runs wound in
// opposite directions subtract. A 10 by 10 square with a 2 by 2 hole gives 96 if the hole is wound
// the other way, 104 if not. Open runs are measured as if closed.
double PaintGetArea(const GxPaintBuf& buf) {
  double total = 0.0;
  buf.ForEachRun([&](const CGePoint* p, std::int32_t n, std::uint8_t) {
    if (n <= 2) return;
    for (std::int32_t i = 0; i < n; ++i) {
      const CGePoint& prev = p[(i + n - 1) % n];
      const CGePoint& next = p[(i + 1) % n];
      total += p[i].x * (prev.y - next.y);
    }
  });
  return std::fabs(total / 2);
}

double PaintGetLength(const GxPaintBuf& buf) {
  double total = 0.0;
  buf.ForEachRun([&](const CGePoint* p, std::int32_t n, std::uint8_t flags) {
    if (n < 2) return;
    for (std::int32_t i = 1; i < n; ++i) total += p[i - 1].DistanceTo(p[i]);
    if (flags & kRunClosed) total += p[n - 1].DistanceTo(p[0]);
  });
  return total;
}

int PaintContainsPoint(const GxPaintBuf& buf, const CGePoint& q, bool allRuns, bool boundary) {
  const double t = GePointTolerance();
  int result = -1;  // decided early
  bool parity = false;
  buf.ForEachRun([&](const CGePoint* p, std::int32_t n, std::uint8_t) {
    // Returning from the callback does not end the visit, so later runs are passed over here once
    // the answer is known.
    if (result >= 0 || n <= 2) return;
    bool odd = false;
    bool onRun = false;
    // Starting j at the last point includes the closing edge, whether or not the run is flagged
    // closed.
    for (std::int32_t i = 0, j = n - 1; i < n; j = i++) {
      const CGePoint& a = p[j];
      const CGePoint& b = p[i];
      // A horizontal edge through the point is crossed by no ray, so test it here.
      if (std::fabs(a.y - q.y) <= t && std::fabs(b.y - q.y) <= t && q.x >= std::min(a.x, b.x) - t &&
          q.x <= std::max(a.x, b.x) + t) {
        onRun = true;
        break;
      }
      // The strict comparison on both ends counts a vertex at the height of q as below it, so a
      // ray through a shared vertex is not counted once too often. It also rules out equal
      // heights, which keeps the division below from dividing by zero.
      if ((a.y > q.y) != (b.y > q.y)) {
        const double x = a.x + (q.y - a.y) * (b.x - a.x) / (b.y - a.y);
        if (x > q.x - t && x < q.x + t) {
          onRun = true;
          break;
        }
        if (x > q.x) odd = !odd;
      }
    }
    if (onRun) {
      if (boundary) result = 2;
      return;  // without the boundary answer the run counts neither way
    }
    if (!odd) return;
    // Without allRuns the first run around the point settles the answer, even if a later run
    // passes through it. With allRuns two enclosing runs cancel out, as for a point in a hole.
    if (!allRuns) result = 1;
    else parity = !parity;
  });
  if (result >= 0) return result;
  return allRuns && parity ? 1 : 0;
}

std::size_t PaintToPlineList(const PaintRunRecord& record, CItemPlineList& out) {
  std::int32_t at = 0;
  for (std::int32_t i = 0; i < record.runCount; ++i) {
    const GxPaintRun& run = record.runs[i];
    CItemPline* item = out.AddNew((run.flags & kRunExportClass) ? 1 : 0);
    for (std::int32_t k = 0; k < run.count; ++k) item->AddVertex(record.points[at + k]);
    item->SetClosed(run.flags & kRunClosed);
    // Steps to the next run's first point: after a run of 4 points the next one starts at index 4.
    at += run.count;
  }
  return static_cast<std::size_t>(record.runCount);
}
