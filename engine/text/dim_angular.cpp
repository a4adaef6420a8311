/*
 * Computes and draws an angular dimension, set either by a centre with two points or by two lines
 * whose crossing is the centre. Setters, grips and transforms change the defining points and set
 * the changed flag; Recompute then derives the arc, measurement, text place and arrow tails.
 * UpdateExtents runs Recompute, formats the text and measures the strokes that Tessellate produces
 * from those derived fields. Drawing and SetTextPoint therefore rely on the last successful
 * Recompute. File and geometry records carry the defining points, and arcs run counter-clockwise
 * from arcStart to arcEnd throughout.
 */
#include "engine/text/dim_angular.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/notify.h"
#include "engine/database/paint_buf.h"
#include "engine/database/style_tables.h"
#include "engine/entities/entity_common.h"
#include "shared/util/qv_stream.h"

namespace {

constexpr double kAngTwoPi = 2 * M_PI;
// In radians. Three-point dimensions whose legs open by no more than this are invalid.
constexpr double kAngMinSweep = 0.0001;
// In drawing units, per axis: two frame crossings closer than this count as one.
constexpr double kAngPointTolerance = 1e-7;
constexpr std::size_t kAngMaxCuts = 1000;
constexpr int kAngMaxArcPoints = 120;

CGePoint AngPolar(const CGePoint& o, double r, double a) { return {o.x + r * std::cos(a), o.y + r * std::sin(a)}; }

// Counter-clockwise turn from a to b in [0, 2pi).
double AngTurn(double a, double b) {
  // fmod keeps the sign of its first argument, so a negative turn needs one full circle added.
  // From 3 to 1 the difference is -2, which becomes about 4.28.
  double t = std::fmod(b - a, kAngTwoPi);
  if (t < 0.0) t += kAngTwoPi;
  return t;
}

// The sweep from `from` to `to` holds the direction; its start counts as inside,
// its end as outside.
bool AngSweepHolds(double from, double to, double dir) { return AngTurn(from, dir) < AngTurn(from, to); }

// The crossing of the unbounded lines a-b and c-d; false when they are parallel
// or a line has no direction.
bool AngCrossLines(const CGePoint& a, const CGePoint& b, const CGePoint& c, const CGePoint& d, CGePoint& out) {
  const double rx = b.x - a.x, ry = b.y - a.y, sx = d.x - c.x, sy = d.y - c.y;
  const double den = rx * sy - ry * sx;
  const double scale = std::hypot(rx, ry) * std::hypot(sx, sy);
  // den divided by scale is the sine of the angle between the lines, so the parallel test does not
  // depend on their lengths. The negated comparisons also make NaN coordinates fail.
  if (!(scale > 0.0) || !(std::fabs(den) > scale * 1e-12)) return false;
  const double t = ((c.x - a.x) * sy - (c.y - a.y) * sx) / den;
  out = {a.x + t * rx, a.y + t * ry};
  return std::isfinite(out.x) && std::isfinite(out.y);
}

// Finds where two bounded segments cross. The end points count as part of each segment, so a line
// through a frame corner meets both edges there. Parallel segments give false, and `out` is
// written only on success.
bool AngSegmentCut(const CGePoint& a, const CGePoint& b, const CGePoint& c, const CGePoint& d, CGePoint& out) {
  const double rx = b.x - a.x, ry = b.y - a.y, sx = d.x - c.x, sy = d.y - c.y;
  const double den = rx * sy - ry * sx;
  if (std::fabs(den) < 1e-300) return false;
  const double t = ((c.x - a.x) * sy - (c.y - a.y) * sx) / den;
  const double u = ((c.x - a.x) * ry - (c.y - a.y) * rx) / den;
  if (t < 0.0 || t > 1.0 || u < 0.0 || u > 1.0) return false;
  out = {a.x + t * rx, a.y + t * ry};
  return true;
}

// Property ids of the change report, with the index of each value in the geometry
// record.
struct AngReported {
  int id;
  int slot;
};
// The slots follow the order of the values in GetGeom, so both must change together. Slots 10 to
// 13 and 16 to 18 hold derived values (arc ends, text point, radius) and are not reported.
constexpr AngReported kAngReported[] = {{6013, 0},  {6014, 1},  {6015, 2},  {6016, 3},  {6017, 4},
                                         {6018, 5},  {6023, 6},  {6024, 7},  {6027, 8},  {6028, 9},
                                         {6029, 14}, {6030, 15}, {6034, 19}};

}  // namespace

GxDbDimAng::GxDbDimAng(GxDbBlock* block) : GxDbDim(block, 0, gx::kTypeDimLast) {
  // Dimensions draw in solid lines whatever their linetype.
  flags |= gx::kEntNoLinetype;
}

// Switches between the two ways of defining the angle. The points stay as they are; the next
// Recompute reads them under the new mode.
void GxDbDimAng::SetFourPoint(bool on) {
  if (on) dimFlags_ |= kFourPoint;
  else dimFlags_ &= ~kFourPoint;
  flags |= gx::kEntChanged;
}

// ---- Setters ------------------------------------------------------------------------------------

void GxDbDimAng::ReportChanges(const double* old) {
  // `old` must be a GetGeom snapshot of 20 doubles taken before the edit. The changed flag is set
  // before the suspension test, so a silent edit still asks for a recompute.
  flags |= gx::kEntChanged;
  if (ReportsSuspended()) return;
  double now[20];
  GetGeom(now);
  for (const AngReported& r : kAngReported)
    if (old[r.slot] != now[r.slot] || std::isnan(now[r.slot]))
      NotifyEntPropDouble(Drawing(), this, r.id, old[r.slot], now[r.slot]);
}

// The snapshot has to come before the assignment, otherwise ReportChanges would find no
// difference. `field` must be a member of this object.
void GxDbDimAng::StorePoint(CGePoint& field, const CGePoint& p) {
  double old[20];
  GetGeom(old);
  field = p;
  ReportChanges(old);
}

// Ignored for a four-point dimension, where Recompute overwrites the centre with the crossing of
// the two lines.
void GxDbDimAng::SetCenter(const CGePoint& p) {
  if (!IsFourPoint()) StorePoint(centre, p);
}
void GxDbDimAng::SetPoint1(const CGePoint& p) { StorePoint(p1, p); }
void GxDbDimAng::SetPoint2(const CGePoint& p) { StorePoint(p2, p); }
void GxDbDimAng::SetLine1End(const CGePoint& p) { StorePoint(line1End, p); }
void GxDbDimAng::SetLine2End(const CGePoint& p) { StorePoint(line2End, p); }
void GxDbDimAng::SetArcPoint(const CGePoint& p) { StorePoint(arcPoint, p); }

// The position counts in arc lengths from the arc's start: 0.5 is the middle, -0.5 is half an arc
// length before the start, 1.5 the same beyond the end. Values outside the open range -10 to 10,
// and NaN, are dropped without a change.
void GxDbDimAng::SetTextPos(double t) {
  if (!(t > -10.0 && t < 10.0)) return;
  double old[20];
  GetGeom(old);
  textPos = t;
  ReportChanges(old);
}

// The flag bit stores the hidden state, hence the inversions. Setting the state it already has
// neither marks the entity changed nor sends a notification.
void GxDbDimAng::SetShowExtLine1(bool shown) {
  const bool was = !(dimFlags_ & kNoExtLine1);
  if (was == shown) return;
  if (shown) dimFlags_ &= ~kNoExtLine1;
  else dimFlags_ |= kNoExtLine1;
  flags |= gx::kEntChanged;
  if (!ReportsSuspended()) NotifyEntPropBool(Drawing(), this, 6031, was, shown);
}

void GxDbDimAng::SetShowExtLine2(bool shown) {
  const bool was = !(dimFlags_ & kNoExtLine2);
  if (was == shown) return;
  if (shown) dimFlags_ &= ~kNoExtLine2;
  else dimFlags_ |= kNoExtLine2;
  flags |= gx::kEntChanged;
  if (!ReportsSuspended()) NotifyEntPropBool(Drawing(), this, 6032, was, shown);
}

// Turns a picked point into textPos, the reverse of the placement in Recompute. It measures
// against the arc of the last Recompute, so pending edits of the defining points are not yet taken
// into account.
void GxDbDimAng::SetTextPoint(const CGePoint& p, double tolerance) {
  flags |= gx::kEntChanged;
  const double m = measurement_, R = drawnRadius_, L = arcLength;
  // Without an arc there is nothing to measure the point against.
  if (!(m > 0.0) || !(R > 0.0) || !(L > 0.0)) return;
  const CGePoint& O = drawnCentre_;
  const double a0 = O.AngleTo(arcStart);
  double a = O.AngleTo(p) - a0;
  if (a < 0.0) a += kAngTwoPi;
  const CGePoint middle = AngPolar(O, R, a0 + m / 2);
  double t;
  if (a <= m) {
    // Only the direction from the centre matters here: with a sweep of 1.2 rad, a point 0.3 rad
    // past the start gives 0.25, whatever its distance.
    t = a / m;
    // A negative tolerance asks for the default, half the scaled text height; zero turns off the
    // snap to the middle. With height 3 and scale 1, a point less than 1.5 from the arc's middle
    // on both axes gives exactly 0.5.
    if (tolerance < 0.0) tolerance = style_ ? style_->textHeight * style_->overallScale * 0.5 : 0.0;
    if (tolerance != 0.0 && std::fabs(p.x - middle.x) < tolerance && std::fabs(p.y - middle.y) < tolerance) t = 0.5;
  } else {
    // Right of the line from the centre through the arc's middle: beyond the start.
    const double side = (middle.x - O.x) * (p.y - O.y) - (middle.y - O.y) * (p.x - O.x);
    // The distance is taken from the nearer arc end by side, in arc lengths: with L = 10, a point
    // 5 away gives -0.5 before the start or 1.5 beyond the end.
    t = side < 0.0 ? -(arcStart.DistanceTo(p) / L) : arcEnd.DistanceTo(p) / L + 1.0;
  }
  textPos = t;
}

// ---- Recompute ------------------------------------------------------------------------------------

bool GxDbDimAng::Recompute() {
  // Failing input sets kInvalid and returns false before the arc, measurement and text fields are
  // written, so those keep the values of the last success. Centre and radius may already have
  // changed by then.
  flags &= ~gx::kEntChanged;
  dimFlags_ &= ~kInvalid;
  auto invalid = [this] {
    dimFlags_ |= kInvalid;
    return false;
  };
  CGePoint O, start, end, o1, o2;
  double R = 0.0;
  if (IsFourPoint()) {
    if (!AngCrossLines(p1, line1End, p2, line2End, O)) {
      centre = {0.0, 0.0};
      return invalid();
    }
    centre = O;
    // The arc point supplies two things: its distance is the radius, and its direction picks which
    // of the four sectors is measured.
    R = O.DistanceTo(arcPoint);
    radius = R;
    if (!(R > 0.0)) return invalid();
    // A line starting at the crossing takes its direction from its end.
    const double d1 = O.IsEqualTo(p1) ? O.AngleTo(line1End) : O.AngleTo(p1);
    const double d2 = O.IsEqualTo(p2) ? O.AngleTo(line2End) : O.AngleTo(p2);
    struct Ray {
      double angle;
      int line;  // 0 first, 1 second
      bool minus;
    };
    const Ray r1{d1, 0, false}, r2{d2, 1, false}, m1{d1 + M_PI, 0, true}, m2{d2 + M_PI, 1, true};
    const bool narrow = AngTurn(d1, d2) < M_PI;
    const Ray order[4][2] = {{narrow ? r1 : r2, narrow ? r2 : r1},
                             {narrow ? r2 : r1, narrow ? m1 : m2},
                             {narrow ? m1 : m2, narrow ? m2 : m1},
                             {narrow ? m2 : m1, narrow ? r1 : r2}};
    const double toArc = O.AngleTo(arcPoint);
    // The sectors fill the whole circle, so the last one needs no test; an arc point that rounding
    // keeps out of the first three still gets a sector.
    int chosen = 3;
    for (int i = 0; i < 3; ++i)
      if (AngSweepHolds(order[i][0].angle, order[i][1].angle, toArc)) {
        chosen = i;
        break;
      }
    const Ray& first = order[chosen][0];
    const Ray& second = order[chosen][1];
    start = AngPolar(O, R, first.angle);
    end = AngPolar(O, R, second.angle);
    // The line point farther out along the ray starts its extension line.
    auto origin = [&](const Ray& ray) {
      const CGePoint& a = ray.line == 0 ? p1 : p2;
      const CGePoint& b = ray.line == 0 ? line1End : line2End;
      const double base = ray.line == 0 ? d1 : d2;
      const double c = std::cos(base), s = std::sin(base);
      // Signed distances from the crossing along the line's own direction. With the points at 2
      // and 5, the forward ray takes 5 and the backward ray takes 2, the point nearest to that
      // side.
      const double da = (a.x - O.x) * c + (a.y - O.y) * s, db = (b.x - O.x) * c + (b.y - O.y) * s;
      return (ray.minus ? da <= db : da >= db) ? a : b;
    };
    o1 = origin(first);
    o2 = origin(second);
  } else {
    O = centre;
    const double u = O.AngleTo(p1), v = O.AngleTo(p2);
    R = O.DistanceTo(arcPoint);
    radius = R;
    // Without a radius or two distinct directions there is no angle; the negated comparisons also
    // reject NaN.
    if (u == v || !(R > 0.0) || O.IsEqualTo(p1) || O.IsEqualTo(p2) || !(AngleAtVertex(p1, O, p2) > kAngMinSweep))
      return invalid();
    // The arc point decides which side is measured. With p1 at 0 and p2 at 90 degrees, an arc
    // point at 45 runs the arc from p1 to p2, while one at 200 runs it from p2 round to p1.
    if (AngSweepHolds(u, v, O.AngleTo(arcPoint))) {
      o1 = p1;
      o2 = p2;
      start = AngPolar(O, R, u);
      end = AngPolar(O, R, v);
    } else {
      o1 = p2;
      o2 = p1;
      start = AngPolar(O, R, v);
      end = AngPolar(O, R, u);
    }
  }
  const double a0 = O.AngleTo(start), a1 = O.AngleTo(end);
  const double m = AngleAtVertex(start, O, end);
  if (!(m > 0.0)) return invalid();
  ext1 = o1;
  ext2 = o2;
  arcStart = start;
  arcEnd = end;
  drawnCentre_ = O;
  drawnRadius_ = R;
  measurement_ = m;
  const double L = m * R;
  arcLength = L;
  // Puts the arc point back on the arc at a quarter of the sweep. Radius and sector stay the same,
  // so the next Recompute picks the same arc. The point a caller set is therefore not the one read
  // back later.
  arcPoint = AngPolar(O, R, a0 + m / 4);

  double w;
  const double t = textPos;
  // Within 0 to 1 the text sits on the arc. Outside that range it slides along the tangent at the
  // nearer end: t = -0.5 with L = 10 puts it 5 behind the start. w keeps the polar angle the text
  // is perpendicular to.
  if (t >= 0.0 && t <= 1.0) {
    textPoint = AngPolar(O, R, a0 + t * m);
    dimFlags_ |= kTextOnArc;
    w = a0 + t * m;
  } else if (t < 0.0) {
    textPoint = AngPolar(start, -t * L, a0 - M_PI / 2);
    dimFlags_ &= ~kTextOnArc;
    w = a0;
  } else {
    textPoint = AngPolar(end, (t - 1.0) * L, a1 + M_PI / 2);
    dimFlags_ &= ~kTextOnArc;
    w = a1;
  }
  textAngle = NormalizeAngle(w + M_PI / 2);
  // Probes half a radius from the text point to find which side the text faces. At w = 0 the text
  // angle is pi/2 and the probe lands at R/2, so kTextInner is set. On top of the arc the text
  // angle is pi, w2 turns round, the probe lands at 1.5 R and the flag is cleared.
  double w2 = w;
  if (w != 0.0 && !(textAngle > 0.0 && textAngle < M_PI / 2 + 0.001) &&
      !(textAngle > 3 * M_PI / 2 + 0.001 && textAngle < kAngTwoPi - 0.001))
    w2 = w + M_PI;
  if (R > O.DistanceTo(AngPolar(textPoint, -R / 2, w2))) dimFlags_ |= kTextInner;
  else dimFlags_ &= ~kTextInner;

  double setback = 0.0, l1 = 0.0, l2 = 0.0;
  if (style_) {
    style_->GetArrowExtents(0, setback, l1);
    style_->GetArrowExtents(1, setback, l2);
  }
  // Two arrows of length 3 need an arc of at least 15 to stay inside. Without a style both lengths
  // are 0 and the arrows count as inside.
  arrowsOutside = L < (l1 + l2) * 2.5;
  if (arrowsOutside) {
    // Outside tails lie on the tangents, pointing away from the arc. Inside tails lie on the arc
    // itself, where a length l covers l / R radians: 3 on a radius of 30 is 0.1 rad.
    tail1 = AngPolar(start, l1, a0 - M_PI / 2);
    tail2 = AngPolar(end, l2, a1 + M_PI / 2);
  } else {
    tail1 = AngPolar(O, R, a0 + l1 / R);
    tail2 = AngPolar(O, R, a0 + (L - l2) / R);
  }
  return true;
}

double GxDbDimAng::UpdateExtents() {
  flags &= ~gx::kEntChanged;
  // An invalid dimension keeps its previous extents and answers their diagonal. Otherwise the
  // order matters: formatting needs the new measurement, and the stroke extents need the new
  // display text.
  if (!Recompute()) return std::hypot(extents.xMax - extents.xMin, extents.yMax - extents.yMin);
  FormatAngleMeasurement();
  return StoreStrokeExtents(centre);
}

bool GxDbDimAng::HitTest(const GxExtents& rect, bool crossing, bool) {
  return HitStrokes(rect, crossing);
}

// ---- Drawing ----------------------------------------------------------------------------------------

void GxDbDimAng::Tessellate(GxPaintBuf& buf) const {
  const bool horizontal = style_ && style_->textHorizontal == 1;
  GxDimTextBlock text;
  BuildTextBlock(displayText_, textPoint, horizontal ? 0.0 : textAngle, buf, text);
  const double m = measurement_, R = drawnRadius_;
  if (m > 0.0 && R > 0.0) {
    const CGePoint& O = drawnCentre_;
    double from = O.AngleTo(arcStart), sweep = m;
    if (arrowsOutside) {
      // A stub as long as the arrow continues beyond its tail: with the tip at 0 and the tail at
      // 3, it runs from 3 to 6. The arc itself is then drawn over the full sweep.
      const CGePoint a[2] = {tail1, {2 * tail1.x - arcStart.x, 2 * tail1.y - arcStart.y}};
      const CGePoint b[2] = {tail2, {2 * tail2.x - arcEnd.x, 2 * tail2.y - arcEnd.y}};
      buf.AddRun(a, 2, 0);
      buf.AddRun(b, 2, 0);
    } else {
      // With the arrows inside, the arc runs only from tail to tail and leaves the arrowheads
      // free.
      from = O.AngleTo(tail1);
      sweep = AngleAtVertex(tail1, O, tail2);
    }
    // One point for every 3 degrees, between 5 and 120: 90 degrees gives 30 points and 29
    // segments.
    const int n = std::clamp(static_cast<int>(m * 57.29577951308232 / 3), 5, kAngMaxArcPoints);
    std::vector<CGePoint> arc(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) arc[static_cast<std::size_t>(i)] = AngPolar(O, R, from + sweep * i / (n - 1));

    // The arc stops at the text frame and goes on beyond it.
    const double inset = style_ ? std::fabs(style_->overallScale * style_->textGap) * 0.003 : 0.0;
    CGePoint corner[4];
    text.Corners(corner, inset);
    std::vector<CGePoint> run;
    auto flush = [&] {
      if (run.size() >= 2) buf.AddRun(run.data(), static_cast<std::int32_t>(run.size()), 0);
      run.clear();
    };
    for (int i = 0; i + 1 < n; ++i) {
      const CGePoint& P = arc[static_cast<std::size_t>(i)];
      const CGePoint& Q = arc[static_cast<std::size_t>(i) + 1];
      const bool pIn = !text.Outside(P), qIn = !text.Outside(Q);
      // The frame is a rectangle, so a segment with both ends in it lies wholly under the text.
      if (pIn && qIn) continue;
      std::vector<CGePoint> cuts;
      for (int k = 0; k < 4 && cuts.size() < kAngMaxCuts; ++k) {
        CGePoint x;
        if (!AngSegmentCut(P, Q, corner[k], corner[(k + 1) % 4], x)) continue;
        // A segment through a corner meets two edges at the same place; counting it twice would
        // look like an entry and an exit.
        if (!cuts.empty() && std::fabs(x.x - cuts.back().x) <= kAngPointTolerance &&
            std::fabs(x.y - cuts.back().y) <= kAngPointTolerance)
          continue;
        cuts.push_back(x);
      }
      // A segment that only touches the frame with both ends outside is kept whole.
      if (cuts.empty() || (cuts.size() == 1 && !pIn && !qIn)) {
        // Only P is stored. Q follows as the next segment's P, or as arc.back() after the loop, so
        // shared points are not doubled.
        run.push_back(P);
        continue;
      }
      // Nearest crossing to P first.
      if (cuts.size() >= 2 && P.DistanceTo(cuts[1]) < P.DistanceTo(cuts[0])) std::swap(cuts[0], cuts[1]);
      if (pIn) {
        // Leaving the text: a new run starts where the segment leaves it.
        run.clear();
        run.push_back(cuts.back());
        continue;
      }
      // Entering (or passing through) the text: the run ends at the frame.
      run.push_back(P);
      run.push_back(cuts[0]);
      flush();
      // With a second crossing the segment comes out again, and a new run starts there.
      if (cuts.size() >= 2) run.push_back(cuts[1]);
    }
    // When the arc ends under the text, this point stands alone in its run and flush drops it,
    // since a run needs two points.
    run.push_back(arc.back());
    flush();
  }
  // An extension line is left out when hidden, or when its origin already lies on the arc end and
  // the line would have no length.
  const bool ext1Shown = !(dimFlags_ & kNoExtLine1) && !ext1.IsEqualTo(arcStart, 0.0001);
  const bool ext2Shown = !(dimFlags_ & kNoExtLine2) && !ext2.IsEqualTo(arcEnd, 0.0001);
  if (m > 0.0) {
    if (ext1Shown) {
      AddDefPoint(buf, ext1);
      AddExtensionLine(buf, ext1, arcStart);
    }
    if (ext2Shown) {
      AddDefPoint(buf, ext2);
      AddExtensionLine(buf, ext2, arcEnd);
    }
    // Aiming at the tails serves both layouts, because Recompute has already put them on the
    // proper side of the tips.
    AddArrowhead(buf, 0, arcStart, arcStart.AngleTo(tail1));
    AddArrowhead(buf, 1, arcEnd, arcEnd.AngleTo(tail2));
  }
  AddTextFrame(buf, text);
  AddGlyphs(buf, text);
  // The insert transform comes after every stroke has been added, and the entity's run end is
  // recorded last.
  if (buf.inserts) buf.TransformByInserts(buf.inserts);
  buf.entityRunEnd = buf.runCount;
}

// ---- File record ------------------------------------------------------------------------------------

bool GxDbDimAng::SaveData(CQvStream& s) const {
  if (!SaveBase(s)) return false;
  s.WriteHandle(style_ ? style_->Id() : 0);
  // The flags go before the points because the four-point bit tells LoadData which set follows.
  // The order of each set must match the lists there. A four-point record has no centre, as
  // Recompute derives it.
  s.WriteInt32(dimFlags_);
  if (IsFourPoint()) {
    for (const CGePoint* p : {&p1, &p2, &line1End, &line2End, &arcPoint}) {
      s.WriteDouble(p->x);
      s.WriteDouble(p->y);
    }
  } else {
    for (const CGePoint* p : {&centre, &p1, &p2, &arcPoint}) {
      s.WriteDouble(p->x);
      s.WriteDouble(p->y);
    }
  }
  s.WriteDouble(textPos);
  s.WriteString(userText_);
  return !s.HasError();
}

// Reads the defining data only; the arc and measurement come from the next Recompute, which the
// changed flag asks for.
bool GxDbDimAng::LoadData(CQvStream& s) {
  if (!LoadBase(s)) return false;
  if (!LoadDimStyle(s)) return false;
  s.ReadInt32(dimFlags_);
  const bool four = IsFourPoint();
  if (s.Version() >= 53) {
    const std::initializer_list<CGePoint*> threePoints = {&centre, &p1, &p2, &arcPoint};
    const std::initializer_list<CGePoint*> fourPoints = {&p1, &p2, &line1End, &line2End, &arcPoint};
    for (CGePoint* p : four ? fourPoints : threePoints) {
      s.ReadDouble(p->x);
      s.ReadDouble(p->y);
    }
  } else {
    // The old record: four points, a side byte and a radius.
    double old[8] = {};
    std::uint8_t side = 0;
    double oldRadius = 0.0, reserved[2] = {};
    s.ReadDoubles(old, 8);
    s.ReadByte(side);
    s.ReadDouble(oldRadius);
    s.ReadDoubles(reserved, 2);
    if (s.HasError()) return false;
    const CGePoint P0{old[0], old[1]}, P1{old[2], old[3]}, P2{old[4], old[5]}, P3{old[6], old[7]};
    // The old four-point record holds the lines P0-P1 and P2-P3. It gives only a radius, so the
    // arc point is placed at that distance from the crossing in direction 0, which then selects
    // the sector.
    if (four) {
      p1 = P1;
      p2 = P3;
      line1End = P0;
      line2End = P2;
      CGePoint O;
      if (!AngCrossLines(P0, P1, P2, P3, O)) O = {0.0, 0.0};
      centre = O;
      arcPoint = {O.x + oldRadius, O.y};
    } else {
      centre = P0;
      p1 = P1;
      p2 = P3;
      // The side byte tells which way the arc runs, and the arc point goes to the middle of that
      // sweep. With P1 at 0, P3 at 90 degrees, side 0 and radius 10, it lies 10 from the centre at
      // 45 degrees.
      const CGePoint& from = side == 0 ? P1 : P3;
      const CGePoint& to = side == 0 ? P3 : P1;
      const double a = P0.AngleTo(from);
      arcPoint = AngPolar(P0, oldRadius, a + AngleAtVertex(from, P0, to) / 2);
    }
  }
  s.ReadDouble(textPos);
  if (s.Version() < gx::kVersionElevation) s.ReadDouble(z);
  if (s.HasError() || !LoadUserText(s)) return false;
  flags |= gx::kEntNoLinetype | gx::kEntChanged;
  return !s.HasError();
}

// The target block takes ownership; the returned pointer is only a reference to the new entity, or
// null if it was not added. The style object is shared, not copied. Measurement, text place and
// tails come from the clone's own Recompute.
GxDbEntity* GxDbDimAng::CloneTo(GxDbBlock* target) const {
  auto* c = static_cast<GxDbDimAng*>(target->AppendEntity(std::make_unique<GxDbDimAng>(target)));
  if (!c) return nullptr;
  c->dimFlags_ = dimFlags_;
  c->style_ = style_;
  c->p1 = p1;
  c->p2 = p2;
  c->line1End = line1End;
  c->line2End = line2End;
  c->arcPoint = arcPoint;
  c->centre = centre;
  c->arcStart = arcStart;
  c->arcEnd = arcEnd;
  c->textPos = textPos;
  c->userText_ = userText_;
  c->flags |= gx::kEntChanged;
  return c;
}

// ---- Geometry record ------------------------------------------------------------------------------------

bool GxDbDimAng::GetGeom(void* buffer) const {
  // Fills 20 doubles, so the buffer must hold that many. This order is shared with SetGeom and the
  // slots in kAngReported.
  PutGeomDoubles(buffer, {centre.x, centre.y, p1.x, p1.y, p2.x, p2.y, line1End.x, line1End.y, line2End.x, line2End.y,
                          arcStart.x, arcStart.y, arcEnd.x, arcEnd.y, arcPoint.x, arcPoint.y, textPoint.x,
                          textPoint.y, radius, textPos});
  return true;
}

// Takes the same 20 values without sending notifications. Arc ends, text point and radius are
// overwritten by the next successful Recompute, so only the defining points and textPos have a
// lasting effect.
bool GxDbDimAng::SetGeom(const void* buffer) {
  TakeGeomDoubles(buffer, {&centre.x, &centre.y, &p1.x, &p1.y, &p2.x, &p2.y, &line1End.x, &line1End.y, &line2End.x,
                           &line2End.y, &arcStart.x, &arcStart.y, &arcEnd.x, &arcEnd.y, &arcPoint.x, &arcPoint.y,
                           &textPoint.x, &textPoint.y, &radius, &textPos});
  flags |= gx::kEntChanged;
  return true;
}

// ---- Grips and transforms ----------------------------------------------------------------------------------

bool GxDbDimAng::GetGrip(int key, GxGrip& grip) const {
  // Both modes end with the arc point and the text point; PutGrip depends on that when it counts
  // from the end.
  const CGePoint three[5] = {centre, p1, p2, arcPoint, textPoint};
  const CGePoint four[6] = {p1, line1End, p2, line2End, arcPoint, textPoint};
  const int count = IsFourPoint() ? 6 : 5;
  if (key < 0 || key >= count) return false;
  SetPointGrip(*this, key, IsFourPoint() ? four[key] : three[key], grip);
  return true;
}

bool GxDbDimAng::PutGrip(int key, const CGePoint& p, double, int) {
  const int count = IsFourPoint() ? 6 : 5;
  if (key < 0 || key >= count) return false;
  if (key == count - 1) {
    // The negative tolerance selects the default snap to the arc's middle.
    SetTextPoint(p, -1.0);
  } else if (key == count - 2) {
    SetArcPoint(p);
  } else if (IsFourPoint()) {
    if (key == 0) SetPoint1(p);
    else if (key == 1) SetLine1End(p);
    else if (key == 2) SetPoint2(p);
    else SetLine2End(p);
  } else {
    if (key == 0) SetCenter(p);
    else if (key == 1) SetPoint1(p);
    else SetPoint2(p);
  }
  // Recomputes at once, so the grips read next already show the new arc, with the arc point moved
  // to its quarter position.
  UpdateExtents();
  return true;
}

void GxDbDimAng::Move(const CGePoint& v) {
  double old[20];
  GetGeom(old);
  // Arc ends and tails are not moved here; Recompute rebuilds them from the defining points. One
  // report at the end covers all the points together.
  for (CGePoint* q : {&p1, &p2, &line1End, &line2End, &centre, &arcPoint, &textPoint}) *q = {q->x + v.x, q->y + v.y};
  ReportChanges(old);
}

void GxDbDimAng::Scale(const CGePoint& base, double sx, double sy) {
  double old[20];
  GetGeom(old);
  // With unequal factors the arc stays circular, since Recompute takes its radius from the scaled
  // arc point.
  for (CGePoint* q : {&p1, &p2, &line1End, &line2End, &centre, &arcPoint, &textPoint})
    *q = {base.x + (q->x - base.x) * sx, base.y + (q->y - base.y) * sy};
  ReportChanges(old);
}

void GxDbDimAng::Rotate(const CGePoint& about, double angle) {
  double old[20];
  GetGeom(old);
  for (CGePoint* q : {&p1, &p2, &line1End, &line2End, &centre, &arcPoint, &textPoint}) RotatePoint(*q, about, angle);
  ReportChanges(old);
}

void GxDbDimAng::Mirror(const CGePoint& a, const CGePoint& b) {
  double old[20];
  GetGeom(old);
  const bool shown1 = !(dimFlags_ & kNoExtLine1), shown2 = !(dimFlags_ & kNoExtLine2);
  // The mirrored arc runs the other way round: the extension lines change ends.
  SetShowExtLine1(shown2);
  SetShowExtLine2(shown1);
  for (CGePoint* q : {&p1, &p2, &line1End, &line2End, &centre, &arcPoint, &textPoint}) MirrorPointAboutLine(*q, a, b);
  ReportChanges(old);
}

// Creates a dimension owned by the block, with the drawing's current dimension style or else the
// first one. Returns null without a block or when the entity is not added. The defining points are
// left for the caller to set.
GxDbDimAng* BlockNewDimAng(GxDbBlock* block, bool fourPoint) {
  if (!block) return nullptr;
  auto* dim = static_cast<GxDbDimAng*>(block->AppendEntity(std::make_unique<GxDbDimAng>(block)));
  if (!dim) return nullptr;
  dim->SetFourPoint(fourPoint);
  if (GxDrawing* d = block->Drawing()) {
    GxDbTableRecord* s = d->DimStyles().Current();
    if (!s) s = d->DimStyles().First();
    // Both guards last until the end of this block, so they cover just the assignment of the
    // initial style.
    UndoSuspend quiet(d);
    EventsOff off;
    dim->SetDimStyle(dynamic_cast<GxDbDimStyle*>(s));
  }
  return dim;
}
