/*
 * Turns stored glyph outlines into placed points, vertex lists and paint runs, and steps from one
 * character to the next. Outlines stay in font units; GetPoints flattens one polyline and sends
 * each result point through Place, which applies size, slant, mirroring and rotation. GetPolyline
 * and Paint both build on GetPoints and borrow the same static work array, so the points of one
 * call are overwritten by the next. An empty onCurve array means straight polylines and bypasses
 * the curve code altogether.
 */
#include "engine/text/font_char.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/database/paint_buf.h"
#include "shared/geometry/ge_polyline.h"

namespace {

// A run of curves gives at most this many samples; longer runs are drawn with
// fewer samples per span instead of being cut.
constexpr int kMaxRunSamples = 140;
// A contour that returns to its start within this distance does not repeat it.
constexpr double kSameEnd = 0.0001;

// Work arrays of the flattening: rendering allocates nothing per character.
struct FlatWork {
  // Holds Flatten's font-unit output while GetPoints places it. It is separate from `placed`,
  // which GetPolyline and Paint hand to GetPoints as the destination.
  std::array<CGePoint, kMaxFlatPoints> unplaced;
  std::array<CGePoint, kMaxFlatPoints> placed;
};

FlatWork& Work() {
  // One instance serves all glyphs, so nothing may keep a pointer into it across calls, and two
  // threads must not flatten or paint at once.
  static FlatWork work;
  return work;
}

// Collects output points up to the array's end.
struct PointSink {
  CGePoint* out;
  int count = 0;
  void Add(const CGePoint& p) {
    // Points past the limit are dropped silently, so count never exceeds the array that `out` must
    // provide.
    if (count < kMaxFlatPoints) out[count++] = p;
  }
};

CGePoint Mid(const CGePoint& a, const CGePoint& b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

// At t = 0 this gives a, at t = 1 it gives b. With a (0,0), c (0,1), b (0.5,1) and t = 0.5 the
// result is (0.125, 0.75).
CGePoint Bezier(const CGePoint& a, const CGePoint& c, const CGePoint& b, double t) {
  const double u = 1 - t;
  return {u * u * a.x + 2 * u * t * c.x + t * t * b.x, u * u * a.y + 2 * u * t * c.y + t * t * b.y};
}

// Outputs the curve from `start` through the control points to `end`, without the
// end point: chords through the implied on-curve points (detail 1) or `detail`
// samples of every quadratic span.
void OutputCurve(const CGePoint& start, const CGePoint* control, int m, const CGePoint& end, int detail,
                 PointSink& sink) {
  // With m control points this gives m points: the start and the m - 1 midpoints between
  // neighbouring controls.
  if (detail <= 1) {
    sink.Add(start);
    for (int j = 0; j + 1 < m; ++j) sink.Add(Mid(control[j], control[j + 1]));
    return;
  }
  // The division needs m >= 1, which Flatten ensures by calling only with pending controls. For 20
  // controls and detail 10 the cap is 140 / 20 = 7 samples per span; above 140 controls the
  // quotient is 0 and the outer max keeps one.
  const int steps = std::max(1, std::min(detail, kMaxRunSamples / m));
  CGePoint from = start;
  for (int j = 0; j < m; ++j) {
    const CGePoint to = j + 1 < m ? Mid(control[j], control[j + 1]) : end;
    // t stops short of 1, because the end of a span is output as the start of the next one, or by
    // Flatten for the last span.
    for (int k = 0; k < steps; ++k) sink.Add(Bezier(from, control[j], to, static_cast<double>(k) / steps));
    from = to;
  }
}

}  // namespace

void CQvGlyphPlace::Set(const CGePoint& at, double h, double w, double rot, double obl, bool upside, bool back,
                        double spacing) {
  // The second rotation and the offset are not touched here, so a reused place keeps its earlier
  // afterRotation, afterCentre, afterAngle and offset.
  origin = at;
  height = h;
  widthFactor = w;
  rotation = rot;
  oblique = obl;
  upsideDown = upside;
  backwards = back;
  charSpacing = spacing;
}

// ---- Records -------------------------------------------------------------------------------

std::unique_ptr<CQvFontChar> CQvFontChar::FromRecord(const std::int16_t* xy, const std::uint8_t* flags,
                                                     const std::vector<std::uint32_t>& counts, double width,
                                                     double advance, double divisor, std::u16string name) {
  auto c = std::make_unique<CQvFontChar>();
  // The counts alone decide how much is read: xy must hold twice their sum in values and flags,
  // when given, one byte per point. The divisor must not be zero.
  std::size_t total = 0;
  for (std::uint32_t n : counts) total += n;
  c->points.resize(total);
  for (std::size_t i = 0; i < total; ++i) c->points[i] = {xy[2 * i] / divisor, xy[2 * i + 1] / divisor};
  if (flags) c->onCurve.assign(flags, flags + total);
  c->counts = counts;
  c->width = width / divisor;
  c->advance = advance / divisor;
  c->name = std::move(name);
  return c;
}

std::unique_ptr<CQvFontChar> CQvFontChar::FromOutline(const std::vector<CGePoint>& pts,
                                                      const std::vector<std::uint8_t>& onCurve,
                                                      const std::vector<std::uint32_t>& contours, double emUnit,
                                                      double width, double advance) {
  // The contour counts must add up to the number of points, and onCurve must be empty or just as
  // long, since the other methods index by these sums.
  auto c = std::make_unique<CQvFontChar>();
  c->points.reserve(pts.size());
  for (const CGePoint& p : pts) c->points.push_back({p.x / emUnit, p.y / emUnit});
  c->onCurve = onCurve;
  c->counts = contours;
  c->width = width / emUnit;
  c->advance = advance / emUnit;
  return c;
}

void CQvFontChar::MakeBox(bool trueTypeStyle) {
  Clear();
  if (trueTypeStyle) {
    // One continuous stroke draws both rectangles: round the outside to (0.1, 0), up into the
    // inside, then round again 0.05 further in.
    points = {{0, 0}, {0, 1}, {0.8, 1}, {0.8, 0}, {0.1, 0}, {0.1, 0.05}, {0.75, 0.05}, {0.75, 0.95}, {0.05, 0.95},
              {0.05, 0}};
  } else {
    // The start is repeated because a glyph without flags is never marked closed by GetPolyline;
    // the fourth side has to be a real segment.
    points = {{0, 0}, {0, 1}, {0.8, 1}, {0.8, 0}, {0, 0}};
  }
  counts = {static_cast<std::uint32_t>(points.size())};
  width = 0.8;
  advance = 0.9;
}

void CQvFontChar::CopyFrom(const CQvFontChar& o) {
  points = o.points;
  onCurve = o.onCurve;
  counts = o.counts;
  width = o.width;
  advance = o.advance;
  name = o.name;
}

void CQvFontChar::Clear() {
  points.clear();
  onCurve.clear();
  counts.clear();
  width = 0.0;
  advance = 0.0;
  name.clear();
}

void CQvFontChar::FitMonoWidth() {
  if (points.empty()) return;
  double lo = points[0].x;
  double hi = points[0].x;
  for (const CGePoint& p : points) {
    lo = std::min(lo, p.x);
    hi = std::max(hi, p.x);
  }
  // Half the free space goes to the left of the glyph. With advance 1.0 and x from 0.1 to 0.5 the
  // shift is 0.3 - 0.1 = 0.2, so the glyph runs from 0.3 to 0.7 and width becomes 0.7.
  const double shift = (advance - (hi - lo)) * 0.5 - lo;
  if (shift == 0.0) return;
  for (CGePoint& p : points) p.x += shift;
  width = shift + hi;
}

bool CQvFontChar::SetAdvance(double value) {
  // A rejected value leaves the old advance in force.
  if (value < 0.1 || value > 3.0) return false;
  advance = value;
  return true;
}

std::uint32_t CQvFontChar::GetPolylinePointCount(std::uint32_t index) const {
  return index < counts.size() ? counts[index] : 0;
}

std::size_t CQvFontChar::FirstPointOf(std::uint32_t index) const {
  std::size_t first = 0;
  for (std::uint32_t i = 0; i < index && i < counts.size(); ++i) first += counts[i];
  return first;
}

// ---- Placement -------------------------------------------------------------------------------

CGePoint CQvFontChar::Place(const CQvGlyphPlace& g, double x, double y, double c, double s) const {
  // The slant grows with the scaled height only; the width factor does not affect it. The caller
  // passes cosine and sine so that they are computed once for a whole polyline.
  const double t = y * g.height;
  const double slant = t * std::tan(g.oblique);
  const double Y = g.upsideDown ? g.origin.y - t : g.origin.y + t;
  // Backwards mirrors the slant together with x. With origin x 10, height 2, width factor 0.5, x =
  // 0.5, y = 1 and a slant tangent of 0.25 this gives 10 - 0.5 - 0.5 = 9.
  const double X = g.backwards ? g.origin.x - g.height * g.widthFactor * x - slant
                               : g.origin.x + g.height * g.widthFactor * x + slant;
  if (g.rotation == 0.0) return {X, Y};
  const double dx = X - g.origin.x;
  const double dy = Y - g.origin.y;
  return {g.origin.x + dx * c - dy * s, g.origin.y + dx * s + dy * c};
}

bool CQvFontChar::TransformPoint(const CQvGlyphPlace& g, std::size_t index, CGePoint& out, int& flag) const {
  if (index >= points.size()) return false;
  const double c = std::cos(g.rotation);
  const double s = std::sin(g.rotation);
  out = Place(g, points[index].x, points[index].y, c, s);
  flag = onCurve.empty() ? 1 : onCurve[index];
  return true;
}

int CQvFontChar::BoxPoints(const CQvGlyphPlace& g, CGePoint* out) const {
  // A blank such as a space may have width 0; the small substitute keeps its box from collapsing
  // into a line.
  const double w = width == 0.0 ? 0.01 : width;
  const double c = std::cos(g.rotation);
  const double s = std::sin(g.rotation);
  out[0] = Place(g, 0, 0, c, s);
  out[1] = Place(g, 0, 1, c, s);
  out[2] = Place(g, w, 1, c, s);
  out[3] = Place(g, w, 0, c, s);
  return 4;
}

int CQvFontChar::Flatten(std::size_t first, std::uint32_t n, int detail, CGePoint* out) const {
  if (n < 2) return 0;
  PointSink sink{out};
  // The flags are read without a check, so this may run only when onCurve is filled; GetPoints
  // takes another path otherwise.
  const CGePoint* p = points.data() + first;
  const std::uint8_t* f = onCurve.data() + first;
  CGePoint start = p[0];
  std::array<CGePoint, kMaxFlatPoints> control;
  int pending = 0;
  for (std::uint32_t i = 1; i < n; ++i) {
    const bool last = i + 1 == n;
    // The last point ends the polyline whatever its flag says, so pending controls always get an
    // end point. The first point is likewise taken as the start without a look at its flag.
    if (f[i] == 0 && !last) {
      if (pending < kMaxFlatPoints) control[pending++] = p[i];
      continue;
    }
    if (pending > 0) {
      OutputCurve(start, control.data(), pending, p[i], detail, sink);
      pending = 0;
    } else {
      // `start` is always the one point not yet output: a straight segment adds just its start,
      // and its end waits for the next turn.
      sink.Add(start);
    }
    start = p[i];
  }
  // The final point is still waiting here. It is left out if both coordinates lie within the
  // tolerance of the first output point, since a closed contour would otherwise hold its start
  // twice.
  if (sink.count == 0 || std::abs(start.x - out[0].x) > kSameEnd || std::abs(start.y - out[0].y) > kSameEnd)
    sink.Add(start);
  return sink.count;
}

bool CQvFontChar::GetPoints(const CQvGlyphPlace& g, int index, CGePoint* out, int& count, int detail) const {
  count = 0;
  // The box does not depend on any polyline, so index 0 succeeds even for a glyph without points.
  if (detail <= 0) {
    if (index != 0) return false;
    count = BoxPoints(g, out);
    return true;
  }
  if (index < 0 || static_cast<std::uint32_t>(index) >= counts.size()) return false;
  const std::size_t first = FirstPointOf(static_cast<std::uint32_t>(index));
  const std::uint32_t n = counts[static_cast<std::size_t>(index)];
  const double c = std::cos(g.rotation);
  const double s = std::sin(g.rotation);
  // Without flags there is nothing to flatten, and every detail from 1 up gives the stored points,
  // cut at the array size.
  if (onCurve.empty()) {
    const int m = static_cast<int>(std::min<std::uint32_t>(n, kMaxFlatPoints));
    for (int i = 0; i < m; ++i) out[i] = Place(g, points[first + i].x, points[first + i].y, c, s);
    count = m;
    return true;
  }
  // Flattening comes before placement, so the closing tolerance is measured in font units and does
  // not vary with text height.
  CGePoint* flat = Work().unplaced.data();
  const int m = Flatten(first, n, detail, flat);
  for (int i = 0; i < m; ++i) out[i] = Place(g, flat[i].x, flat[i].y, c, s);
  count = m;
  return true;
}

bool CQvFontChar::GetPolyline(const CQvGlyphPlace& g, int index, CGePolyline& out, int detail) const {
  out.Clear();
  CGePoint* placed = Work().placed.data();
  int n = 0;
  if (!GetPoints(g, index, placed, n, detail)) return false;
  for (int i = 0; i < n; ++i) out.AddVertex(placed[i]);
  // The box has four corners; repeating the first makes five vertices of an open list.
  if (detail <= 0) {
    out.AddVertex(placed[0]);
    out.SetClosed(false);
  } else {
    out.SetClosed(!onCurve.empty() && out.Count() > 2);
  }
  return true;
}

bool CQvFontChar::GetContour(const CQvGlyphPlace& g, int index, CGePolyline& out) const {
  out.Clear();
  if (index < 0 || static_cast<std::uint32_t>(index) >= counts.size()) return false;
  const std::size_t first = FirstPointOf(static_cast<std::uint32_t>(index));
  const std::uint32_t n = counts[static_cast<std::size_t>(index)];
  const double c = std::cos(g.rotation);
  const double s = std::sin(g.rotation);
  for (std::uint32_t i = 0; i < n; ++i) {
    const CGePoint p = Place(g, points[first + i].x, points[first + i].y, c, s);
    out.AddVertex(p, onCurve.empty() ? 1 : onCurve[first + i]);
  }
  out.SetClosed(true);
  return true;
}

int CQvFontChar::Paint(const CQvGlyphPlace& g, GxPaintBuf& buf, GxPaintSubBuf* sub, int runFlags, int detail) const {
  // The same list that `add` appends to, needed again at the end to rewrite the flags of the last
  // run.
  std::vector<GxPaintRun>& runs = sub ? sub->runs : buf.runs;
  auto add = [&](CGePoint* pts, int n, std::uint8_t flags) {
    // The points are turned first and moved afterwards, in place. The offset has no effect unless
    // afterRotation is set.
    if (g.afterRotation) {
      RotatePointArray(pts, static_cast<std::size_t>(n), g.afterCentre, g.afterAngle);
      for (int i = 0; i < n; ++i) {
        pts[i].x += g.offset.x;
        pts[i].y += g.offset.y;
      }
    }
    return sub ? GxPaintBuf::AddSubRun(*sub, pts, n, flags) : buf.AddRun(pts, n, flags);
  };
  CGePoint* placed = Work().placed.data();
  if (detail <= 0) {
    const int n = BoxPoints(g, placed);
    return add(placed, n, kRunClosed) ? 1 : 0;
  }
  const bool fill = (runFlags & (kRunFirst | kRunLast)) || (runFlags & kRunFilled);
  const std::uint8_t firstFlag = fill ? (kRunClosed | kRunFirst) : static_cast<std::uint8_t>(runFlags & kRunClosed);
  // With kRunClosed requested, later runs carry only that flag, so the group start appears once.
  // Without it they repeat the first flag.
  const std::uint8_t laterFlag = (runFlags & kRunClosed) ? std::uint8_t{kRunClosed} : firstFlag;
  int added = 0;
  // The end is found by GetPoints refusing an index past the last polyline; an empty polyline is
  // skipped and does not end the loop.
  for (int i = 0;; ++i) {
    int n = 0;
    if (!GetPoints(g, i, placed, n, detail)) break;
    if (n == 0) continue;
    if (add(placed, n, added == 0 ? firstFlag : laterFlag)) ++added;
  }
  if (fill && added > 0) {
    // Which run is last is known only now, so its flags are replaced afterwards. For three
    // polylines and runFlags 17 the runs get 3, 1 and 5 | 16 = 21. A filled request drops the
    // outline flag.
    std::uint8_t last = added == 1 ? (kRunClosed | kRunFirst | kRunLast) : (kRunClosed | kRunLast);
    if (runFlags & kRunOutline) last |= kRunOutline;
    if (runFlags & kRunFilled) last = static_cast<std::uint8_t>((last & ~kRunOutline) | kRunFilled);
    runs.back().flags = last;
  }
  return added;
}

// ---- Advancing ------------------------------------------------------------------------------

void CQvFontChar::NextOrigin(const CQvGlyphPlace& g, CGePoint& next, CGePoint* glyphEnd) const {
  const double a = g.height * g.widthFactor;
  const double sign = g.backwards ? -1.0 : 1.0;
  const double c = std::cos(g.rotation);
  const double s = std::sin(g.rotation);
  // Spacing is added to the advance before scaling: height 2, width factor 1.5, advance 1 and
  // spacing 0.1 give 3 * 1.1 = 3.3. The glyph end uses the width and leaves spacing out.
  const double step = sign * a * (advance + g.charSpacing);
  next = {g.origin.x + step * c, g.origin.y + step * s};
  if (glyphEnd) *glyphEnd = {g.origin.x + sign * a * width * c, g.origin.y + sign * a * width * s};
}

namespace {
// A line along the base line from the point at `up` heights above the origin to
// the point one advance further, turned about the origin.
void LineAt(const CQvGlyphPlace& g, double advance, double up, CGePoint& start, CGePoint& end) {
  const double a = g.height * g.widthFactor * advance * (g.backwards ? -1.0 : 1.0);
  // Upside-down text mirrors the line too, so an underline then lies above the base line. The
  // length leaves out charSpacing.
  const double dy = (g.upsideDown ? -up : up) * g.height;
  start = {g.origin.x, g.origin.y + dy};
  end = {g.origin.x + a, g.origin.y + dy};
  if (g.rotation != 0.0) {
    RotatePoint(start, g.origin, g.rotation);
    RotatePoint(end, g.origin, g.rotation);
  }
}
}  // namespace

void CQvFontChar::GetUnderline(const CQvGlyphPlace& g, CGePoint& start, CGePoint& end) const {
  LineAt(g, advance, -0.2, start, end);
}

void CQvFontChar::GetOverline(const CQvGlyphPlace& g, CGePoint& start, CGePoint& end) const {
  // One fifth of the height above a capital's top, as the underline is one fifth below the base
  // line: at height 10 the two lie at +12 and -2.
  LineAt(g, advance, 1.2, start, end);
}
