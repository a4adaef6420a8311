#include "engine/modify/entity_intersect.h"

#include <memory>
#include <vector>

#include "engine/database/db_constants.h"
#include "engine/database/entity.h"
#include "engine/entities/arc.h"
#include "engine/entities/circle.h"
#include "engine/entities/ellipse.h"
#include "engine/entities/line.h"
#include "engine/entities/polyline.h"
#include "engine/entities/rect.h"
#include "engine/entities/xline.h"
#include "shared/geometry/ge_context.h"
#include "shared/geometry/ge_polyline.h"
#include "shared/geometry/seg_list_intersect.h"

namespace {

// A construction line stands for itself as a segment this far along each way.
constexpr double kXlineReach = 1e9;
// How far an unbounded end segment of a vertex list is prolonged.
constexpr double kListEndReach = 1e7;
// Points of an ellipse's vertex list, and the rectangle outline's resolution.
constexpr int kEllipsePoints = 256;
constexpr int kRectPerCircle = 128;
// Outline resolution below 2: each rounded corner of the rectangle is cut straight.
constexpr int kRectStraightCorners = -1;
// A segment meets a circle in at most two points.
constexpr int kSegCirclePoints = 2;

enum class Form { kSeg, kList, kCircle, kArc };

// One entity as the geometry the walks work on.
struct Operand {
  Form form = Form::kSeg;
  CGeLine seg;
  std::unique_ptr<CGePolyline> list;
  CGeCircle circle;
  CGeArc arc;
  bool unbounded = false;
};

// Place of each kind in a pair: the lower one is walked first, whichever entity
// the caller named first (two of one kind keep the caller's order).
int KindRank(std::int16_t type) {
  switch (type) {
    case gx::kTypeLine: return 0;
    case gx::kTypeXline: return 1;
    case gx::kTypePolyline: return 2;
    case gx::kTypeRect: return 3;
    case gx::kTypeEllipse: return 4;
    case gx::kTypeCircle: return 5;
    case gx::kTypeArc: return 6;
    default: return -1;
  }
}

bool MakeOperand(const GxDbEntity& e, int rectPerCircle, Operand& op) {
  switch (e.TypeCode()) {
    case gx::kTypeLine: {
      const auto& line = static_cast<const GxDbLine&>(e);
      op.form = Form::kSeg;
      op.seg = CGeLine(line.Start(), line.End());
      return true;
    }
    case gx::kTypeXline: {
      CGePoint ends[2];
      static_cast<const GxDbXline&>(e).GetSegment(kXlineReach, ends);
      op.form = Form::kSeg;
      op.seg = CGeLine(ends[0], ends[1]);
      return true;
    }
    case gx::kTypePolyline:
      op.form = Form::kList;
      op.list = std::make_unique<CGePolyline>();
      static_cast<const GxDbPolyline&>(e).BuildFitPoints(*op.list, true, true);
      return true;
    case gx::kTypeRect:
      op.form = Form::kList;
      op.list = std::make_unique<CGePolyline>();
      static_cast<const GxDbRect&>(e).GetOutline(*op.list, rectPerCircle);
      return true;
    case gx::kTypeEllipse:
      op.form = Form::kList;
      op.list = std::make_unique<CGePolyline>();
      static_cast<const CGeEllipse&>(static_cast<const GxDbEllipse&>(e)).ToPolyline(*op.list, kEllipsePoints);
      return true;
    case gx::kTypeCircle: {
      const auto& c = static_cast<const GxDbCircle&>(e);
      op.form = Form::kCircle;
      op.circle = {c.radius, c.cx, c.cy};
      return true;
    }
    case gx::kTypeArc:
      op.form = Form::kArc;
      op.arc = static_cast<const CGeArc&>(static_cast<const GxDbArc&>(e));
      op.circle = {op.arc.radius, op.arc.cx, op.arc.cy};
      return true;
    default: return false;
  }
}

// Whether the entity's extension bit takes effect against the other kind.
bool BitApplies(std::int16_t type, std::int16_t other) {
  switch (type) {
    case gx::kTypeXline: return false;  // its long segment stands for it
    case gx::kTypeCircle: return false;
    // An ellipse is unbounded only against straight edges.
    case gx::kTypeEllipse: return other == gx::kTypeLine || other == gx::kTypeXline;
    default: return true;
  }
}

// Collects points into the intersection buffer up to its capacity.
class BufferWriter {
 public:
  BufferWriter() : buf_(GeInterBuffer()) { buf_.count = 0; }
  bool Full() const { return buf_.count >= GxInterBuffer::kCapacity; }
  void Add(const CGePoint& p) {
    if (!Full()) buf_.points[buf_.count++] = p;
  }
  std::uint64_t Count() const { return buf_.count; }

 private:
  GxInterBuffer& buf_;
};

// Visits the segments of a vertex list in walk order (the closing segment last
// when closed), each with whether it is an unbounded end segment.
template <class Visit>
void WalkSegments(const CGePolyline& list, bool endsUnbounded, Visit visit) {
  if (list.Count() < 2) return;
  const bool extend = endsUnbounded && !list.IsClosed();
  const CGeVertex* last = list.Last();
  for (const CGeVertex* a = list.First(); a != last; a = a->NextVertex()) {
    const bool isFirst = a == list.First();
    const bool isLast = a->NextVertex() == last;
    CGeLine piece(a->Point(), a->NextVertex()->Point());
    const bool open = extend && (isFirst || isLast);
    if (open) piece.ExtendEnds(isFirst ? kListEndReach : 0.0, isLast && !isFirst ? kListEndReach : 0.0);
    if (!visit(piece, open)) return;
  }
  if (list.IsClosed()) visit(CGeLine(last->Point(), list.First()->Point()), false);
}

int SegCircle(const CGeLine& seg, const CGeCircle& circle, bool segUnbounded, CGePoint out[2]) {
  return IntersectSegCircle(seg, circle, segUnbounded, out);
}

int SegArc(const CGeLine& seg, const CGeArc& arc, bool segUnbounded, bool arcUnbounded, CGePoint out[2]) {
  CGePoint pts[kSegCirclePoints];
  const int k = IntersectSegCircle(seg, CGeCircle{arc.radius, arc.cx, arc.cy}, segUnbounded, pts);
  int n = 0;
  for (int i = 0; i < k; ++i)
    if (arcUnbounded || arc.ContainsDirection(pts[i])) out[n++] = pts[i];
  return n;
}

std::uint64_t ListList(const Operand& a, const Operand& b) {
  BufferWriter w;
  WalkSegments(*a.list, a.unbounded, [&](const CGeLine& sa, bool openA) {
    WalkSegments(*b.list, b.unbounded, [&](const CGeLine& sb, bool openB) {
      CGePoint p;
      if (sa.Intersect(sb, p, (openA ? 1 : 0) | (openB ? 2 : 0))) w.Add(p);
      return !w.Full();
    });
    return !w.Full();
  });
  return w.Count();
}

std::uint64_t ListCurve(const Operand& list, const Operand& curve) {
  BufferWriter w;
  WalkSegments(*list.list, list.unbounded, [&](const CGeLine& s, bool open) {
    CGePoint pts[kSegCirclePoints];
    const int k = curve.form == Form::kArc ? SegArc(s, curve.arc, open, curve.unbounded, pts)
                                           : SegCircle(s, curve.circle, open, pts);
    for (int i = 0; i < k; ++i) w.Add(pts[i]);
    return !w.Full();
  });
  return w.Count();
}

std::uint64_t CopyToBuffer(const CGePoint* pts, int n) {
  BufferWriter w;
  for (int i = 0; i < n; ++i) w.Add(pts[i]);
  return w.Count();
}

// Both circles' points into the buffer, then the on-arc filters.
std::uint64_t CurveCurve(const Operand& a, const Operand& b) {
  const int k = IntersectCircleCircle(a.circle, b.circle);
  GxInterBuffer& buf = GeInterBuffer();
  CGePoint kept[2];
  int n = 0;
  for (int i = 0; i < k; ++i) {
    const CGePoint p = buf.points[i];
    if (a.form == Form::kArc && !a.unbounded && !a.arc.ContainsDirection(p)) continue;
    if (b.form == Form::kArc && !b.unbounded && !b.arc.ContainsDirection(p)) continue;
    kept[n++] = p;
  }
  return CopyToBuffer(kept, n);
}

// `a` is walked first; the forms come in rank order (segment, list, circle, arc).
std::uint64_t IntersectOperands(const Operand& a, const Operand& b, bool secondIsEllipse) {
  switch (a.form) {
    case Form::kSeg:
      switch (b.form) {
        case Form::kSeg: {
          BufferWriter w;
          CGePoint p;
          if (a.seg.Intersect(b.seg, p, (a.unbounded ? 1 : 0) | (b.unbounded ? 2 : 0))) w.Add(p);
          return w.Count();
        }
        case Form::kList: {
          if (secondIsEllipse) {
            // A straight edge meets an ellipse at most twice, whatever its chords give.
            CGePoint pts[2];
            const std::size_t n = IntersectSegList(a.seg, *b.list, a.unbounded, b.unbounded, pts, 2);
            return CopyToBuffer(pts, static_cast<int>(n));
          }
          return IntersectSegList(a.seg, *b.list, a.unbounded, b.unbounded);
        }
        case Form::kCircle: {
          CGePoint pts[kSegCirclePoints];
          return CopyToBuffer(pts, SegCircle(a.seg, b.circle, a.unbounded, pts));
        }
        case Form::kArc: {
          CGePoint pts[kSegCirclePoints];
          return CopyToBuffer(pts, SegArc(a.seg, b.arc, a.unbounded, b.unbounded, pts));
        }
      }
      break;
    case Form::kList:
      if (b.form == Form::kList) return ListList(a, b);
      return ListCurve(a, b);
    case Form::kCircle:
    case Form::kArc: return CurveCurve(a, b);
  }
  return 0;
}

void CollectIntersections(const GxDbEntity& a, const GxDbEntity& b, std::vector<CGePoint>& out) {
  const std::uint64_t n = IntersectEntities(a, b, 0);
  const GxInterBuffer& buf = GeInterBuffer();
  out.assign(buf.points, buf.points + n);
}

}  // namespace

std::uint64_t IntersectEntities(const GxDbEntity& a, const GxDbEntity& b, int flags) {
  const std::int16_t ta = a.TypeCode(), tb = b.TypeCode();
  const int ra = KindRank(ta), rb = KindRank(tb);
  if (ra < 0 || rb < 0) return 0;
  flags &= kInterThisUnbounded | kInterOtherUnbounded;
  // A rectangle named first keeps both operands bounded.
  if (ta == gx::kTypeRect) flags = 0;
  const bool swap = rb < ra;
  const GxDbEntity& first = swap ? b : a;
  const GxDbEntity& second = swap ? a : b;
  const bool firstBit = (flags & (swap ? kInterOtherUnbounded : kInterThisUnbounded)) != 0;
  const bool secondBit = (flags & (swap ? kInterThisUnbounded : kInterOtherUnbounded)) != 0;

  // A rounded rectangle after a circle or an arc in the call is cut straight at
  // its corners when it is the one being extended.
  const bool curveFirst = ta == gx::kTypeCircle || ta == gx::kTypeArc;
  const int rectRes = curveFirst && tb == gx::kTypeRect ? kRectStraightCorners : kRectPerCircle;

  Operand opA, opB;
  if (!MakeOperand(first, rectRes, opA) || !MakeOperand(second, rectRes, opB)) return 0;
  opA.unbounded = firstBit && BitApplies(first.TypeCode(), second.TypeCode());
  opB.unbounded = secondBit && BitApplies(second.TypeCode(), first.TypeCode());
  return IntersectOperands(opA, opB, second.TypeCode() == gx::kTypeEllipse);
}

void RegisterEntityIntersection() { RegisterEntityIntersector(&CollectIntersections); }
