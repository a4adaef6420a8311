/*
 * Rounds the corner between two lines, arcs, circles or open polylines with an arc of a given
 * radius. The pair is screened first, then Fillet::Run brings both entities to a common point
 * where they have one and collects candidate arcs. Finish drops the candidates that miss the
 * source arcs, chooses one by the two pick points, adds it to the block and trims the entities to
 * it. With radius zero and a common point the run ends in Corner, without an arc. A Fillet object
 * carries its working pieces from step to step and serves one pair only.
 */
#include "engine/modify/fillet_entities.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "engine/database/block.h"
#include "engine/database/db_constants.h"
#include "engine/database/drawing.h"
#include "engine/database/notify.h"
#include "engine/entities/arc.h"
#include "engine/entities/block_add.h"
#include "engine/entities/circle.h"
#include "engine/entities/line.h"
#include "engine/entities/polyline.h"
#include "engine/geometry/fillet_arcs.h"
#include "shared/geometry/ge_constants.h"
#include "shared/geometry/ge_context.h"

namespace {

// Slots for candidates: two segments give at most 4, the other pairs at most 8.
constexpr std::size_t kSegmentSlots = 5;
constexpr std::size_t kCurveSlots = 12;
// A candidate's end counts as on an arc this close to its radius.
constexpr double kOnArcTolerance = 1e-4;
// A polyline's end segment is lengthened by this many times its length before it
// is brought to the other entity.
constexpr double kEndSegmentReach = 10.0;
// A candidate must cost less than this to be chosen, so if all of them lie farther from the picks
// the fillet fails.
constexpr double kNoPickCost = 1e13;

// A polyline's end segment as working geometry: inner vertex to end vertex.
struct EndSegment {
  GxDbPolyline* pl = nullptr;
  // Tells which end of the polyline the segment belongs to: true for the last vertex, false for
  // the first. Trimming and moving the vertex both rely on it.
  bool lastEnd = true;
  CGeLine seg;  // lengthened; its end becomes the common point
};

// Distance from p to the segment a-b. The point is projected on the segment's direction; before or
// past the ends the nearer end counts, otherwise the perpendicular distance. For p (3, 4) and a
// segment from (0, 0) to (10, 0), t is 3 and the result is 4.
double PickDistance(const CGePoint& p, const CGePoint& a, const CGePoint& b) {
  const double len = a.DistanceTo(b);
  // A segment without length has no direction, and the division below would be by zero.
  if (len == 0.0) return p.DistanceTo(a);
  const double ux = (b.x - a.x) / len, uy = (b.y - a.y) / len;
  const double t = (p.x - a.x) * ux + (p.y - a.y) * uy;
  if (t < 0.0) return p.DistanceTo(a);
  if (t > len) return p.DistanceTo(b);
  return std::fabs((p.x - a.x) * uy - (p.y - a.y) * ux);
}

// Picks the end segment that lies nearer to either pick point; a tie goes to the last end. Gives
// nothing for a polyline of fewer than two vertices.
std::optional<EndSegment> ChooseEndSegment(GxDbPolyline& pl, const CGePoint& p1, const CGePoint& p2) {
  if (pl.Count() < 2) return std::nullopt;
  const GxVertex* first = pl.First();
  const GxVertex* last = pl.Last();
  // Both segments are taken from the inner vertex to the end vertex, so moving the segment's end
  // always means moving the polyline's free end.
  const CGePoint fa = first->NextVertex()->Point(), fb = first->Point();
  const CGePoint la = last->PrevVertex()->Point(), lb = last->Point();
  const double firstScore = std::min(PickDistance(p1, fa, fb), PickDistance(p2, fa, fb));
  const double lastScore = std::min(PickDistance(p1, la, lb), PickDistance(p2, la, lb));
  EndSegment s;
  s.pl = &pl;
  s.lastEnd = !(firstScore < lastScore);
  s.seg = s.lastEnd ? CGeLine(la, lb) : CGeLine(fa, fb);
  const double len = s.seg.Length();
  // Only the outer end is lengthened: a segment of length 2 gains 20 beyond its end vertex, while
  // the inner vertex stays in place.
  if (len != 0.0) s.seg.ExtendEnds(0.0, kEndSegmentReach * len);
  return s;
}

// Whatever is not a circle is read as an arc, so callers must pass one of these two kinds.
CGeCircle CircleOf(const GxDbEntity& e) {
  if (e.TypeCode() == gx::kTypeCircle) {
    const auto& c = static_cast<const GxDbCircle&>(e);
    return {c.radius, c.cx, c.cy};
  }
  const auto& a = static_cast<const GxDbArc&>(e);
  return {a.radius, a.cx, a.cy};
}

bool OnArc(const GxDbArc& arc, const CGePoint& p) {
  // The direction test alone would accept a point at any distance from the centre, so the radius
  // is compared as well.
  return arc.ContainsDirection(p) && std::fabs(arc.Centre().DistanceTo(p) - arc.radius) <= kOnArcTolerance;
}

bool StartOrEndOnArc(const GxDbArc& arc, const CGeArc& c) {
  return OnArc(arc, c.StartPoint()) || OnArc(arc, c.EndPoint());
}

// The line's end nearer to X (the start when strictly nearer) moves onto X.
void MoveLineEndTo(GxDbLine& line, const CGePoint& x) {
  if (x.DistanceTo(line.Start()) < x.DistanceTo(line.End())) line.SetStart(x);
  else line.SetEndPoint(x);
  line.UpdateExtents();
}

// One fillet between two entities, run step by step.
class Fillet {
 public:
  Fillet(GxDbBlock& block, const CGePoint& p1, const CGePoint& p2, double r)
      : block_(block), p1_(p1), p2_(p2), r_(r) {}

  bool Run(GxDbEntity& first, GxDbEntity& second, GxDbArc** out);

 private:
  using ArcFilter = bool (*)(const Fillet&, const CGeArc&);

  // Trims the entities to a chosen candidate.
  void TrimTo(const CGeArc& c);
  bool Finish(GxDbEntity& source, GxDbArc** out);
  GxDbArc* AddArc(const CGeArc& c, GxDbEntity& source);
  bool Corner();

  GxDbBlock& block_;
  CGePoint p1_, p2_;
  double r_;
  // Working pieces, in the order of the pair operation.
  GxDbLine* line_ = nullptr;
  GxDbLine* line2_ = nullptr;
  std::optional<EndSegment> end1_, end2_;
  // Set only for arcs. A circle leaves these null, which is why it shapes the candidates but is
  // never trimmed.
  GxDbArc* arc_ = nullptr;
  GxDbArc* arc2_ = nullptr;
  bool arcsBothWays_ = false;  // the arc-and-arc filter
  // Set once the two entities have been brought to a shared point; a zero radius then needs no
  // arc.
  bool foundCommon_ = false;
  std::vector<CGeArc> candidates_;
};

GxDbArc* Fillet::AddArc(const CGeArc& c, GxDbEntity& source) {
  // Announced once, when it has its properties.
  const std::uint8_t skip = block_.skipAddReport;
  block_.skipAddReport = 1;
  CGeArc rec = c;
  // Accepted takes only arcs whose sector is zero, so the new arc can itself be filleted later.
  rec.sector = 0;
  GxDbArc* arc = BlockAddArcRec(&block_, rec);
  // The earlier value is put back, not simply cleared, since a caller may have set it. This
  // happens before the null check so that a failed add restores it too.
  block_.skipAddReport = skip;
  if (!arc) return nullptr;
  arc->layer = source.layer;
  arc->linetype = source.linetype;
  arc->ltScale = source.ltScale;
  arc->lineweight = source.lineweight;
  arc->color = source.color;
  arc->refObject = source.refObject;
  arc->fillColor = source.fillColor;
  arc->fillAlpha = source.fillAlpha;
  arc->z = source.z;
  // The arc inherits the source's flags except those that describe the source's own state, such as
  // being selected or closed. The extra data is handed over separately below.
  arc->flags = (source.flags & ~static_cast<std::uint32_t>(gx::kEntSelected | gx::kEntMarked | gx::kEntClosed |
                                                          gx::kEntHasXData | gx::kEntHatchBoundary)) |
               gx::kEntChanged;
  arc->SetXData((source.flags & gx::kEntHasXData) ? source.XData() : nullptr);
  arc->userKey = 0;
  arc->UpdateExtents();
  return arc;
}

// Trims the pieces that this pair has to the chosen arc's two ends. Pieces the pair lacks are null
// or empty and are skipped, so one routine serves all pairs.
void Fillet::TrimTo(const CGeArc& c) {
  const CGePoint s = c.StartPoint(), e = c.EndPoint();
  // The direction at the arc's start, pointing away from the arc. A counterclockwise arc starting
  // at angle 0 sets off towards pi/2, so ds is -pi/2, which the next step turns into 3 pi/2.
  double ds = c.sweep >= 0.0 ? c.start - ge::kHalfPi : c.start + ge::kHalfPi;
  if (ds < 0.0) ds += ge::k2Pi;
  else if (ds > ge::k2Pi) ds -= ge::k2Pi;
  const double de = c.GetEndTangent();
  for (GxDbLine* line : {line_, line2_})
    if (line) line->TrimToFilletEnd(s, ds, e, de);
  for (GxDbArc* arc : {arc_, arc2_})
    if (arc) arc->TrimToFilletEnd(s, e);
  for (const std::optional<EndSegment>* end : {&end1_, &end2_})
    if (*end) (*end)->pl->TrimToFilletEnd((*end)->lastEnd, s, e);
}

// Ends a zero-radius fillet. Run has already moved lines and arcs to the common point, but a
// polyline was changed only in its working segment, so its real end vertex is moved here.
bool Fillet::Corner() {
  for (const std::optional<EndSegment>* end : {&end1_, &end2_})
    if (*end) (*end)->pl->MoveEndVertex((*end)->lastEnd, (*end)->seg.End());
  block_.UpdateExtents();
  return true;
}

// Filters the candidates, chooses one, adds it and trims to it. Returns false if no candidate
// survives the filter, none is near enough to the picks or the arc cannot be added.
bool Fillet::Finish(GxDbEntity& source, GxDbArc** out) {
  // Arc filter.
  std::vector<CGeArc> kept;
  for (const CGeArc& c : candidates_) {
    bool ok = true;
    // Between two arcs, one end of the candidate must fall within the range of each, either way
    // round. With a single arc, one end must lie on it. Pairs without an arc keep all candidates.
    if (arcsBothWays_) {
      ok = (arc_->ContainsDirection(c.StartPoint()) && arc2_->ContainsDirection(c.EndPoint())) ||
           (arc_->ContainsDirection(c.EndPoint()) && arc2_->ContainsDirection(c.StartPoint()));
    } else if (arc_) {
      ok = StartOrEndOnArc(*arc_, c);
    }
    if (ok) kept.push_back(c);
  }
  if (kept.empty()) return false;

  const CGeArc* chosen = nullptr;
  // Two equal pick points mean that no pick was made, which is how BlockAddFillet calls.
  if (!(p1_ == p2_)) {
    double best = kNoPickCost;
    for (const CGeArc& c : kept) {
      const CGePoint s = c.StartPoint(), e = c.EndPoint();
      // Each pick is measured to the candidate's nearer end. With picks (5, 0) and (0, 5), an arc
      // ending at (1, 0) and (0, 1) costs 4 + 4 = 8, while its opposite ending at (-1, 0) and (0,
      // -1) costs about 10.2 and loses.
      const double cost = std::min(p1_.DistanceTo(s), p1_.DistanceTo(e)) + std::min(p2_.DistanceTo(s), p2_.DistanceTo(e));
      if (cost < best) {
        best = cost;
        chosen = &c;
      }
    }
    if (!chosen) return false;
  } else if (kept.size() == 1) {
    chosen = &kept.front();
  } else {
    // No pick to choose by: every candidate becomes an arc and nothing is trimmed.
    for (const CGeArc& c : kept)
      if (GxDbArc* arc = AddArc(c, source)) NotifyEntAdded(block_.Drawing(), arc, true);
    // With several arcs there is no single one to hand back, so the caller's pointer keeps its
    // null.
    block_.UpdateExtents();
    return true;
  }
  // The arc is added before anything is trimmed to it, so a failed add does not shorten the
  // entities for an arc that is not there.
  GxDbArc* arc = AddArc(*chosen, source);
  if (!arc) return false;
  TrimTo(*chosen);
  block_.UpdateExtents();
  NotifyEntAdded(block_.Drawing(), arc, true);
  if (out) *out = arc;
  return true;
}

// Recognises the pair in either order. The branches share one pattern: set the working pieces,
// bring them to a common point, stop at Corner for radius zero, otherwise collect candidates and
// name the entity whose properties the arc takes.
bool Fillet::Run(GxDbEntity& a, GxDbEntity& b, GxDbArc** out) {
  const std::int16_t ta = a.TypeCode(), tb = b.TypeCode();
  // The prepare step's edits are real edits through the setters, recorded in the
  // caller's undo group: they stay when no arc can be made.
  auto fail = [] { return false; };
  // The routine passed in fills the buffer and returns how many arcs it wrote; that count must not
  // exceed the slots.
  auto candidates = [&](std::size_t slots, auto compute) {
    std::vector<CGeArc> buf(slots);
    const std::size_t n = compute(buf.data(), slots);
    candidates_.assign(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(n));
  };
  auto isLine = [](std::int16_t t) { return t == gx::kTypeLine; };
  auto isPline = [](std::int16_t t) { return t == gx::kTypePolyline; };
  auto isArc = [](std::int16_t t) { return t == gx::kTypeArc; };
  auto isCurve = [](std::int16_t t) { return t == gx::kTypeCircle || t == gx::kTypeArc; };
  GxDbEntity* source = nullptr;

  if (isLine(ta) && isLine(tb)) {
    line_ = static_cast<GxDbLine*>(&a);
    line2_ = static_cast<GxDbLine*>(&b);
    CGePoint x;
    // Both lines count as endless here. For (0,0)-(8,0) and (10,2)-(10,10) the common point is
    // (10, 0), and the end at (8, 0) and the start at (10, 2) both move onto it.
    if (line_->Intersect(*line2_, x, 3)) {
      foundCommon_ = true;
      MoveLineEndTo(*line_, x);
      MoveLineEndTo(*line2_, x);
    }
    // Parallel lines have no common point, so even a zero radius goes on to the candidate search.
    if (r_ == 0.0 && foundCommon_) return Corner();
    candidates(kSegmentSlots, [&](CGeArc* o, std::size_t n) { return GetFilletArcs(*line_, *line2_, r_, o, n); });
    source = line_;
  } else if ((isLine(ta) && isPline(tb)) || (isPline(ta) && isLine(tb))) {
    line_ = static_cast<GxDbLine*>(isLine(ta) ? &a : &b);
    end1_ = ChooseEndSegment(static_cast<GxDbPolyline&>(isPline(ta) ? a : b), p1_, p2_);
    if (!end1_) return fail();
    CGePoint x;
    // Only the line is unbounded, because the polyline's segment has already been lengthened.
    if (line_->Intersect(end1_->seg, x, 1)) {
      foundCommon_ = true;
      MoveLineEndTo(*line_, x);
      // Only the working segment changes; the polyline's own vertex waits for Corner or TrimTo.
      end1_->seg.x2 = x.x;
      end1_->seg.y2 = x.y;
    }
    if (r_ == 0.0 && foundCommon_) return Corner();
    candidates(kSegmentSlots, [&](CGeArc* o, std::size_t n) { return GetFilletArcs(*line_, end1_->seg, r_, o, n); });
    source = end1_->pl;
  } else if ((isLine(ta) && isCurve(tb)) || (isCurve(ta) && isLine(tb))) {
    line_ = static_cast<GxDbLine*>(isLine(ta) ? &a : &b);
    GxDbEntity& curve = isLine(ta) ? b : a;
    const CGeCircle circle = CircleOf(curve);
    if (isArc(curve.TypeCode())) arc_ = static_cast<GxDbArc*>(&curve);
    CGePoint pts[2];
    const int k = IntersectSegCircle(*line_, circle, true, pts);
    std::optional<CGePoint> at;
    if (k == 1) {
      line_->MoveNearerEnd(pts[0]);
      at = pts[0];
    } else if (k == 2) {
      int index = 0;
      // The index tells which crossing the line's end was moved to, so that an arc is trimmed to
      // the same point.
      line_->MoveEndToNearest(pts[0], pts[1], index);
      at = pts[index];
    }
    if (at) {
      foundCommon_ = true;
      if (arc_) arc_->TrimToPoint(*at);
    }
    if (r_ == 0.0 && foundCommon_) return Corner();
    // Candidates are computed against the full circle even for an arc. Finish then removes those
    // that do not touch the arc itself.
    candidates(kCurveSlots, [&](CGeArc* o, std::size_t n) { return GetFilletArcsToCircle(*line_, circle, r_, o, n); });
    source = line_;
  } else if (isPline(ta) && isPline(tb)) {
    end1_ = ChooseEndSegment(static_cast<GxDbPolyline&>(a), p1_, p2_);
    end2_ = ChooseEndSegment(static_cast<GxDbPolyline&>(b), p1_, p2_);
    if (!end1_ || !end2_) return fail();
    CGePoint x;
    // Both segments are already lengthened, so they are intersected as bounded ones and cannot
    // meet behind their inner vertices.
    if (end1_->seg.Intersect(end2_->seg, x, 0)) {
      foundCommon_ = true;
      end1_->seg.x2 = end2_->seg.x2 = x.x;
      end1_->seg.y2 = end2_->seg.y2 = x.y;
    }
    if (r_ == 0.0 && foundCommon_) return Corner();
    candidates(kSegmentSlots, [&](CGeArc* o, std::size_t n) { return GetFilletArcs(end1_->seg, end2_->seg, r_, o, n); });
    source = end1_->pl;
  } else if ((isPline(ta) && isCurve(tb)) || (isCurve(ta) && isPline(tb))) {
    end1_ = ChooseEndSegment(static_cast<GxDbPolyline&>(isPline(ta) ? a : b), p1_, p2_);
    if (!end1_) return fail();
    GxDbEntity& curve = isPline(ta) ? b : a;
    const CGeCircle circle = CircleOf(curve);
    if (isArc(curve.TypeCode())) arc_ = static_cast<GxDbArc*>(&curve);
    CGePoint pts[2];
    const int k = IntersectSegCircle(end1_->seg, circle, false, pts);
    if (k > 0) {
      // The crossing nearest the inner vertex (the first on a tie).
      const CGePoint inner = end1_->seg.Start();
      const CGePoint x = k == 2 && inner.DistanceTo(pts[1]) < inner.DistanceTo(pts[0]) ? pts[1] : pts[0];
      foundCommon_ = true;
      end1_->seg.x2 = x.x;
      end1_->seg.y2 = x.y;
      if (arc_) arc_->TrimToPoint(x);
    }
    if (r_ == 0.0 && foundCommon_) return Corner();
    candidates(kCurveSlots, [&](CGeArc* o, std::size_t n) { return GetFilletArcsToCircle(end1_->seg, circle, r_, o, n); });
    source = end1_->pl;
  } else if (isCurve(ta) && isCurve(tb)) {
    GxDbEntity* c1 = &a;
    GxDbEntity* c2 = &b;
    // An arc goes first against a circle.
    if (!isArc(ta) && isArc(tb)) std::swap(c1, c2);
    const CGeCircle k1 = CircleOf(*c1), k2 = CircleOf(*c2);
    if (isArc(c1->TypeCode())) arc_ = static_cast<GxDbArc*>(c1);
    if (isArc(c2->TypeCode())) arc2_ = static_cast<GxDbArc*>(c2);
    // Two full circles have no end to bring to a crossing, so they go straight to the candidates
    // whatever the radius.
    if (arc_) {
      const int k = IntersectCircleCircle(k1, k2);
      const GxInterBuffer& buf = GeInterBuffer();
      std::optional<CGePoint> x;
      if (k == 1) {
        x = buf.points[0];
      } else if (k == 2) {
        // Of two crossings, the one with the smaller summed distance to both picks is used; a tie
        // takes the second.
        const double s0 = buf.points[0].DistanceTo(p1_) + buf.points[0].DistanceTo(p2_);
        const double s1 = buf.points[1].DistanceTo(p1_) + buf.points[1].DistanceTo(p2_);
        x = s0 < s1 ? buf.points[0] : buf.points[1];
      }
      if (x) {
        foundCommon_ = true;
        arc_->TrimToPoint(*x);
        if (arc2_) arc2_->TrimToPoint(*x);
      }
      if (r_ == 0.0 && foundCommon_) return Corner();
    }
    arcsBothWays_ = arc_ && arc2_;
    candidates(kCurveSlots, [&](CGeArc* o, std::size_t n) { return GetFilletArcs(k1, k2, r_, o, n); });
    source = c1;
  } else {
    return fail();
  }
  if (candidates_.empty() || !Finish(*source, out)) return fail();
  return true;
}

// A closed polyline is refused because it has no free end to trim, and so is an arc with a nonzero
// sector.
bool Accepted(const GxDbEntity& e) {
  switch (e.TypeCode()) {
    case gx::kTypeLine:
    case gx::kTypeCircle: return true;
    case gx::kTypePolyline: return !static_cast<const GxDbPolyline&>(e).IsClosed();
    case gx::kTypeArc: return static_cast<const GxDbArc&>(e).sector == 0;
    default: return false;
  }
}

}  // namespace

// The caller's arc pointer is cleared first, so it is null after a failure and after a zero-radius
// corner. An entity cannot be filleted with itself.
bool BlockFilletEntities(GxDbBlock& block, GxDbEntity& first, GxDbEntity& second, const CGePoint& p1,
                         const CGePoint& p2, double r, GxDbArc** arc) {
  if (arc) *arc = nullptr;
  if (&first == &second || !Accepted(first) || !Accepted(second)) return false;
  Fillet fillet(block, p1, p2, r);
  return fillet.Run(first, second, arc);
}

// Fillets without pick points. The result is true only when exactly one arc was made and handed
// back; a zero-radius corner joins the entities but returns false.
bool BlockAddFillet(GxDbBlock& block, GxDbEntity& first, GxDbEntity& second, double r, GxDbArc** arc) {
  GxDbArc* made = nullptr;
  const CGePoint noPick;
  const bool done = BlockFilletEntities(block, first, second, noPick, noPick, r, &made);
  if (arc) *arc = made;
  return done && made != nullptr;
}
