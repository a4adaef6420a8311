/*
 * Collects the points an entity is drawn with as flat runs, then answers geometric questions about
 * them or turns them into polyline lists. A run holds only a count and flags; its points are found
 * by adding up the counts before it, so points and runs must be appended together and in the same
 * order. Readers go through ForEachRun, which switches from the main record to the sub-buffers as
 * soon as one of those is in use. Reset makes the main record readable again.
 */
#include "engine/database/paint_buf.h"

#include <algorithm>

#include "shared/geometry/ge_constants.h"
#include "shared/geometry/ge_context.h"
#include "shared/geometry/insert_xform.h"
#include "shared/geometry/item_pline_list.h"

// Stores the limits only; no memory is reserved here.
GxPaintBuf::GxPaintBuf(std::int32_t pointCap, std::int32_t runCap)
    : pointCapacity(pointCap), runCapacity(runCap) {}

// The sub-buffers are emptied but stay in the vector, so UseSubBuf can take them again without
// building new ones. The capacities are left as constructed.
void GxPaintBuf::Reset() {
  pointCount = 0;
  runCount = 0;
  entityRunEnd = 0;
  ownOutline = 0;
  points.clear();
  runs.clear();
  for (GxPaintSubBuf& sub : subBufs) {
    sub.points.clear();
    sub.runs.clear();
    sub.pointCount = 0;
    sub.runCount = 0;
    sub.inUse = 0;
  }
  subBufsUsed = 0;
  inserts = nullptr;
  pixelSize = 0.0;
  curveRes = -1;
  coarse = 0;
  mode = 0;
  content = 0;
  charIndex = -1;
  detail = -1;
  levelMode = 0;
}

// All or nothing: every check comes before the first change, so a refused run leaves counts and
// vectors in step. `pts` must not point into `points`, as a vector cannot insert a range of
// itself.
bool GxPaintBuf::AddRun(const CGePoint* pts, std::int32_t count, std::uint8_t flags) {
  if (count <= 0 || pts == nullptr) return false;
  // Compares with the room left: with a capacity of 5 and 3 points held, 2 remain and a run of 3
  // is refused.
  if (count > pointCapacity - pointCount || runCount >= runCapacity) return false;
  points.insert(points.end(), pts, pts + count);
  runs.push_back({count, flags});
  pointCount += count;
  ++runCount;
  return true;
}

GxPaintSubBuf* GxPaintBuf::UseSubBuf() {
  if (subBufsUsed >= kSubBufCount) return nullptr;
  // Growing the vector can move its elements, so a pointer from an earlier call may no longer be
  // valid after this. Finish one sub-buffer before asking for the next.
  if (static_cast<int>(subBufs.size()) <= subBufsUsed) subBufs.emplace_back();
  GxPaintSubBuf& sub = subBufs[subBufsUsed++];
  sub.points.clear();
  sub.runs.clear();
  sub.pointCount = 0;
  sub.runCount = 0;
  sub.noLinetype = 0;
  sub.inUse = 1;
  return &sub;
}

bool GxPaintBuf::AddSubRun(GxPaintSubBuf& sub, const CGePoint* pts, std::int32_t count, std::uint8_t flags) {
  if (count <= 0 || !pts || count > kSubPoints - sub.pointCount || sub.runCount >= kSubRuns) return false;
  sub.points.insert(sub.points.end(), pts, pts + count);
  sub.runs.push_back({count, flags});
  sub.pointCount += count;
  ++sub.runCount;
  return true;
}

bool GxPaintBuf::AddSegment(const CGePoint& a, const CGePoint& b) {
  const CGePoint pts[2] = {a, b};
  return AddRun(pts, 2, 0);
}

bool GxPaintBuf::AddWideSegment(const CGePoint& a, const CGePoint& b, double width) {
  // Written as a negated comparison so that a NaN width is refused as well.
  if (!(width > 0.0)) return false;  // no area, no run
  // Across the segment to its left, through the shared sine/cosine cache; a
  // segment of no length goes up. The run starts at the corner right of a.
  double c = 0.0, s = 0.0;
  // For (0,0) to (10,0) with width 2 the angle is 90 degrees, so c = 0, s = 1 and h = 1; the
  // corners are (0,-1), (0,1), (10,1), (10,-1).
  GeCosSin(a.AngleTo(b) + ge::kHalfPi, c, s);
  const double h = width / 2;
  const CGePoint pts[4] = {{a.x - h * c, a.y - h * s}, {a.x + h * c, a.y + h * s}, {b.x + h * c, b.y + h * s},
                           {b.x - h * c, b.y - h * s}};
  // First and last together make the run a fill group of its own.
  return AddRun(pts, 4, kRunClosed | kRunFirst | kRunLast | kRunFilled);
}

bool GxPaintBuf::GetExtents(GxExtents& out) const {
  bool any = false;
  GxExtents e;
  ForEachRun([&](const CGePoint* p, std::int32_t n, std::uint8_t) {
    for (std::int32_t i = 0; i < n; ++i) {
      if (any) {
        e.Grow(p[i]);
      } else {
        // The first point seeds the box, so the result does not depend on what a default GxExtents
        // holds.
        e = {p[i].x, p[i].y, p[i].x, p[i].y};
        any = true;
      }
    }
  });
  if (any) out = e;
  return any;
}

namespace {
bool InsideRect(const GxExtents& r, const CGePoint& p) {
  return p.x >= r.xMin && p.x <= r.xMax && p.y >= r.yMin && p.y <= r.yMax;
}

// Segment against an axis-parallel box: an end inside, or a crossing of an edge.
bool SegmentTouchesRect(const GxExtents& r, const CGePoint& a, const CGePoint& b) {
  if (InsideRect(r, a) || InsideRect(r, b)) return true;
  // Liang-Barsky clipping.
  double t0 = 0.0;
  // t0 to t1 is the part of the segment still inside, as fractions of its length. For (0,0) to
  // (10,0) and a box with x 4 to 6 and y -1 to 1, the left side raises t0 to 0.4 and the right
  // side lowers t1 to 0.6, so it touches.
  double t1 = 1.0;
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x - r.xMin, r.xMax - a.x, a.y - r.yMin, r.yMax - a.y};
  for (int i = 0; i < 4; ++i) {
    // Parallel to this side: the segment is either wholly outside it or not limited by it, and
    // dividing would fail.
    if (p[i] == 0.0) {
      if (q[i] < 0.0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0.0) {
      if (t > t1) return false;
      t0 = std::max(t0, t);
    } else {
      if (t < t0) return false;
      t1 = std::min(t1, t);
    }
  }
  return t0 <= t1;
}
}  // namespace

bool GxPaintBuf::CrossesRect(const GxExtents& rect) const {
  bool hit = false;
  ForEachRun([&](const CGePoint* p, std::int32_t n, std::uint8_t flags) {
    // ForEachRun cannot be stopped early, so later runs are passed over here.
    if (hit) return;
    if (n == 1) {
      hit = InsideRect(rect, p[0]);
      return;
    }
    for (std::int32_t i = 0; i + 1 < n && !hit; ++i) hit = SegmentTouchesRect(rect, p[i], p[i + 1]);
    // The closing edge is needed from three points on; with two it would test the same segment
    // again.
    if (!hit && (flags & kRunClosed) && n > 2) hit = SegmentTouchesRect(rect, p[n - 1], p[0]);
  });
  return hit;
}

// One parity is kept across all runs, so a run inside another cuts a hole. Each run is treated as
// closed whatever its flags, because j starts at the last point.
int GxPaintBuf::ContainsPoint(const CGePoint& q) const {
  bool inside = false;
  bool onEdge = false;
  ForEachRun([&](const CGePoint* p, std::int32_t n, std::uint8_t) {
    if (onEdge || n < 2) return;
    for (std::int32_t i = 0, j = n - 1; i < n; j = i++) {
      const CGePoint& a = p[j];
      const CGePoint& b = p[i];
      const double cross = (b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x);
      if (cross == 0.0 && q.x >= std::min(a.x, b.x) && q.x <= std::max(a.x, b.x) && q.y >= std::min(a.y, b.y) &&
          q.y <= std::max(a.y, b.y)) {
        onEdge = true;
        return;
      }
      // A vertex level with q counts as below it, so an edge pair meeting there is not counted
      // twice. Horizontal edges never pass, which keeps the division below from dividing by zero.
      if ((a.y > q.y) != (b.y > q.y)) {
        const double x = a.x + (q.y - a.y) * (b.x - a.x) / (b.y - a.y);
        if (q.x < x) inside = !inside;
      }
    }
  });
  if (onEdge) return 2;
  return inside ? 1 : 0;
}

// Overwrites the coordinates in place, so a second call applies the chain a second time. Only the
// records ForEachRun reads are moved.
void GxPaintBuf::TransformByInserts(const GxInsertXform* chain) {
  if (!chain) return;
  if (subBufsUsed == 0) {
    for (CGePoint& p : points) p.TransformByInserts(chain);
  } else {
    for (int i = 0; i < subBufsUsed; ++i)
      for (CGePoint& p : subBufs[i].points) p.TransformByInserts(chain);
  }
}

int GxPaintBuf::AddPlineList(const CItemPlineList& list, std::uint8_t flags) {
  const bool filled = flags & kRunFilled;
  std::vector<CGePoint> pts;
  std::vector<const CItemPline*> items;
  // Empty polylines are dropped beforehand so that the first and last marks fall on polylines that
  // have points.
  for (const CItemPline* p = list.First(); p; p = p->NextPline())
    if (p->Count() > 0) items.push_back(p);
  int added = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    pts.clear();
    for (const CGeVertex* v = items[i]->First(); v; v = v->NextVertex()) pts.push_back(v->Point());
    std::uint8_t f = flags & kRunClosed;
    if (filled) {
      f = kRunFilled | kRunClosed;
      if (i == 0) f |= kRunFirst;
      if (i + 1 == items.size()) f |= kRunLast;
    }
    if (AddRun(pts.data(), static_cast<std::int32_t>(pts.size()), f)) ++added;
  }
  return added;
}

int GxPaintBuf::ToPlineList(CItemPlineList& list) const {
  constexpr std::uint8_t kExportClass = 128;
  int n = 0;
  ForEachRun([&](const CGePoint* pts, std::int32_t count, std::uint8_t flags) {
    CItemPline* item = list.AddNew((flags & kExportClass) ? 1 : 0);
    for (std::int32_t i = 0; i < count; ++i) item->AddVertex(pts[i]);
    item->SetClosed((flags & kRunClosed) != 0);
    ++n;
  });
  return n;
}

int GxPaintBuf::ToViewPlineList(CItemPlineList& list) const {
  // Item values the view's drawing tells apart.
  constexpr std::uint64_t kFilledItem = 278;
  constexpr std::uint64_t kPreviewItem = 279;
  int n = 0;
  ForEachRun([&](const CGePoint* pts, std::int32_t count, std::uint8_t flags) {
    if (count < 2) return;
    // The fill is tested first, so a filled run in a preview still gets 278.
    CItemPline* item = list.AddNew((flags & kRunFilled) ? kFilledItem : (preview ? kPreviewItem : 0));
    item->SetFromPoints(pts, static_cast<std::size_t>(count), (flags & kRunClosed) != 0);
    ++n;
  });
  return n;
}
