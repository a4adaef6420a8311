// The dashes of a pattern hatch. For every family the boundary is turned so that
// the family's lines are horizontal, cut into pieces sorted from the top down, and
// swept by lines from the top: each line's crossings, taken in pairs by the
// even-odd rule, give the inside pieces, which the dash sequence cuts again.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/entities/hatch.h"
#include "shared/geometry/ge_context.h"
#include "shared/geometry/ge_point.h"

namespace {

// Long boundary segments are cut into pieces of at most this height, so that a
// line only looks at the pieces near it.
constexpr double kPieceHeight = 5.0;
// A boundary taller than this many pieces of that height (a damaged file, a huge
// radius) is cut into taller pieces instead, so the pieces stay within 32 MB.
constexpr double kMaxPieces = 1 << 20;
// Piece tests of one generation: an ordinary hatch stays far below, a boundary of
// countless tiny segments crowded in one band is cut off as lines are.
constexpr std::size_t kMaxPieceTests = 200000000;
constexpr double kLineMargin = 5000.0;
constexpr std::size_t kMaxLineCrossings = 4090;
constexpr int kMaxFamilyLines = 200000;
// A pattern so fine that a hatch would hold more dashes than this is cut off.
constexpr std::size_t kDashLimit = 5000000;

struct BoundaryPiece {
  CGePoint upper;
  CGePoint lower;
};

GxHatchDash MakeDash(const CGePoint& a, const CGePoint& b) {
  GxHatchDash d;
  d.point = a == b;
  d.a = a;
  d.b = b;
  d.box = {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  return d;
}

CGePoint Turned(const CGePoint& p, double c, double s) { return {p.x * c - p.y * s, p.x * s + p.y * c}; }

// The family's absolute angle in [0, 2π], snapped to 0 near a whole turn.
double FamilyAngle(double a) {
  if (a < -1e6 || a > 1e6 || !std::isfinite(a)) return 0.0;
  a = std::fmod(a, 2 * M_PI);
  if (a < 0.0) a += 2 * M_PI;
  if (a < 1e-6 || a > 2 * M_PI - 1e-6) return 0.0;
  return a;
}

// x of the piece at height y (the piece is not horizontal).
double CrossingX(const BoundaryPiece& p, double y) {
  return p.lower.x + (p.upper.x - p.lower.x) * (y - p.lower.y) / (p.upper.y - p.lower.y);
}

}  // namespace

bool GxDbHatch::GenerateDashes() {
  dashes_.clear();
  pieceTests_ = 0;
  if (points_.empty() || solid_) return false;
  // A pattern text holds at most 300 families; a damaged record may claim thousands,
  // each swept up to its line cap. They stay in the record but are not drawn.
  const std::size_t families = std::min(patLines_.size(), kMaxTextPatternLines);
  for (std::size_t i = 0; i < families; ++i) GenerateFamilyLines(patLines_[i]);
  return dashes_.size() > 2;
}

bool GxDbHatch::GenerateFamilyLines(const GxHatchPatLine& family) {
  const double s = scale_;
  const double theta = angle_;
  const int count = std::min<int>(family.dashCount, GxHatchPatLine::kMaxDashes);
  double dashes[GxHatchPatLine::kMaxDashes] = {};
  double period = 0.0;
  for (int i = 0; i < count; ++i) {
    dashes[i] = family.dashes[i] * s;
    period += std::fabs(dashes[i]);
  }
  if (period == 0.0) period = 1.0;

  double alpha = FamilyAngle(theta + family.angle);
  double spacing = family.spacing;
  bool reversed = false;
  if (alpha >= M_PI) {
    alpha -= M_PI;
    spacing = -spacing;
    reversed = true;
  }

  double ct = 1.0, st = 0.0;
  GeCosSin(theta, ct, st);
  CGePoint origin = Turned({family.originX * s, family.originY * s}, ct, st);
  if (!usePatternOrigin) {
    origin.x += extents.xMin;
    origin.y += extents.yMin;
  }

  const double t = std::fabs(s * spacing);
  // No spacing, no lines: the sweep would never move.
  if (!(t > 0.0) || !std::isfinite(t)) return true;
  const double a = s * family.shift;
  const double beta = s * spacing > 0.0 ? alpha - M_PI / 2 : alpha + M_PI / 2;
  const CGePoint n{std::cos(beta), std::sin(beta)};
  CGePoint corners[4];
  extents.GetCorners(corners);
  double m = 1e300, big = -1e300;
  for (const CGePoint& c : corners) {
    const double proj = (c.x - origin.x) * n.x + (c.y - origin.y) * n.y;
    m = std::min(m, proj);
    big = std::max(big, proj);
  }
  double u = std::trunc(m / t);
  if (m < 0.0) u -= 1.0;
  double v = t * u;
  // Only the offset within one period matters; kept reduced, a huge shift cannot
  // swallow the distance along the line in rounding.
  double phaseOffset = std::fmod(a * u, period);

  // The working frame: the family's lines horizontal.
  double ca = 1.0, sa = 0.0;
  if (alpha != 0.0) GeCosSin(-alpha, ca, sa);
  // The piece height: 5, or as tall as keeps the pieces of every segment within
  // the cap (segments whose height is not a finite number give none).
  // Every boundary segment of non-zero length, in the working frame.
  auto forEachSegment = [&](auto&& visit) {
    std::size_t at = 0;
    for (std::uint32_t l = 0; l < loopCount_ && l < loopSizes_.size(); ++l) {
      const std::size_t size = loopSizes_[l];
      if (at + size > points_.size()) break;
      for (std::size_t i = 0; i < size; ++i) {
        CGePoint p = points_[at + i];
        CGePoint q = points_[at + (i + 1) % size];
        if (p == q) continue;
        if (alpha != 0.0) {
          p = Turned(p, ca, sa);
          q = Turned(q, ca, sa);
        }
        visit(p, q);
      }
      at += size;
    }
  };
  double totalHeight = 0.0;
  std::size_t segments = 0;
  forEachSegment([&](const CGePoint& p, const CGePoint& q) {
    const double h = std::fabs(p.y - q.y);
    if (std::isfinite(h)) totalHeight += h;
    ++segments;
  });
  const double pieceHeight =
      std::isfinite(totalHeight) ? std::max(kPieceHeight, totalHeight / kMaxPieces) : std::numeric_limits<double>::max();
  std::vector<BoundaryPiece> pieces;
  pieces.reserve(std::min<std::size_t>(segments, static_cast<std::size_t>(kMaxPieces)));
  double minX = 1e6, maxX = -1e6, maxY = -1e6;
  auto track = [&](const CGePoint& p) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    maxY = std::max(maxY, p.y);
  };
  forEachSegment([&](CGePoint p, CGePoint q) {
    if (p.y < q.y) std::swap(p, q);  // upper to lower
    track(p);
    track(q);
    if (p.y == q.y || !std::isfinite(p.y - q.y)) return;
    // Cut from the lower end upwards; the top piece takes the rest.
    CGePoint low = q;
    while (p.y - low.y > pieceHeight) {
      const double y = low.y + pieceHeight;
      if (!(y > low.y)) break;  // beyond the resolution of the coordinates
      const CGePoint high{q.x + (p.x - q.x) * (y - q.y) / (p.y - q.y), y};
      pieces.push_back({high, low});
      low = high;
    }
    pieces.push_back({p, low});
  });
  if (pieces.empty()) return true;
  std::stable_sort(pieces.begin(), pieces.end(), [](const BoundaryPiece& x, const BoundaryPiece& y) {
    if (x.upper.y != y.upper.y) return x.upper.y > y.upper.y;
    return x.upper.x < y.upper.x;
  });

  // The first line, in the working frame.
  CGePoint start, end;
  if (alpha != 0.0) {
    start = {minX - kLineMargin, maxY};
    end = {maxX + kLineMargin, maxY};
  } else {
    const double length = std::floor(std::fabs(extents.yMax) + 1 + std::fabs(extents.yMin) + std::fabs(extents.xMax) +
                                     std::fabs(extents.xMin)) *
                          period * 10000.0;
    start = {origin.x - length + v * n.x, origin.y + v * n.y};
    end = {origin.x + length + v * n.x, origin.y + v * n.y};
    if (reversed) std::swap(start.x, end.x);
  }

  double cb = 1.0, sb = 0.0;
  if (alpha != 0.0) GeCosSin(alpha, cb, sb);
  auto back = [&](const CGePoint& p) { return alpha != 0.0 ? Turned(p, cb, sb) : p; };

  std::vector<CGePoint> crossings;
  crossings.reserve(kMaxLineCrossings);
  std::size_t from = 0;
  int lines = 0;
  std::size_t& tests = pieceTests_;
  do {
    // Lines move down the working frame; along them nothing changes, so the ends
    // keep their x and the margin holds however tall the boundary is.
    start.y -= t;
    end.y -= t;
    v += t;
    phaseOffset = std::fmod(phaseOffset + std::fmod(a, period), period);
    ++lines;
    const double y = start.y;
    crossings.clear();
    std::size_t firstHit = from;
    bool hit = false;
    for (std::size_t k = from; k < pieces.size(); ++k) {
      const BoundaryPiece& p = pieces[k];
      // The pieces run down by their upper end: from here on all lie below the line.
      if (p.upper.y <= y) break;
      ++tests;
      // Half-open: a line through a vertex or a cut point meets one of the two
      // pieces there, so the crossings stay paired inside and outside.
      if (p.lower.y > y) continue;
      if (!hit) firstHit = k;
      hit = true;
      crossings.push_back({CrossingX(p, y), y});
      if (crossings.size() == kMaxLineCrossings) break;
    }
    if (hit) from = firstHit;
    if (crossings.size() < 2) continue;
    std::stable_sort(crossings.begin(), crossings.end(), [&](const CGePoint& p, const CGePoint& q) {
      if (std::fabs(p.y - q.y) > 0.001) return reversed ? p.y > q.y : p.y < q.y;
      return reversed ? p.x > q.x : p.x < q.x;
    });
    for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
      const CGePoint& p = crossings[i];
      const CGePoint& q = crossings[i + 1];
      if (p == q) continue;
      if (count <= 1) {
        dashes_.push_back(MakeDash(back(p), back(q)));
      } else {
        const double d = start.DistanceTo(p) + phaseOffset;
        double phase = std::fmod(d, period);
        if (phase < 0.0) phase += period;
        if (!(phase < period)) phase = 0.0;
        phase += period;
        AddLineDashes(back(p), back(q), dashes, count, phase);
      }
    }
  } while (big > v && lines < kMaxFamilyLines && dashes_.size() < kDashLimit && tests < kMaxPieceTests);
  return true;
}

void GxDbHatch::AddLineDashes(const CGePoint& a, const CGePoint& b, const double* dashes, int count, double phase) {
  if (count <= 0) return;
  double period = 0.0;
  for (int i = 0; i < count; ++i) period += std::fabs(dashes[i]);
  // Dots only, or a piece without direction: the walk would never move on.
  if (period == 0.0) return;
  if (std::fabs(b.x - a.x) < 1e-6 && std::fabs(b.y - a.y) < 1e-6) return;
  if (!(phase > 0.0) || !std::isfinite(phase)) phase = period;
  // Gaps only: nothing to draw, and the walk would take a step per gap however long
  // the piece.
  if (std::none_of(dashes, dashes + count, [](double d) { return d >= 0.0; })) return;

  // The phase lies within two periods; a larger one is brought back so the walk to
  // it stays short.
  if (phase > 2.0 * period) {
    phase = std::fmod(phase, period) + period;
    if (!std::isfinite(phase)) phase = period;
  }
  int i = 0;
  double acc = 0.0;
  for (int walked = 0;; ++walked) {
    const double before = acc;
    acc += std::fabs(dashes[i]);
    if (acc > phase) break;
    // Should rounding still keep it short, stop rather than walk on.
    if (acc == before || walked > 4 * count + 4) {
      phase = acc;
      acc += std::fabs(dashes[(i + 1) % count]);
      i = (i + 1) % count;
      break;
    }
    i = (i + 1) % count;
  }
  double length = acc - phase;

  const double len = a.DistanceTo(b);
  double ux = (b.x - a.x) / len, uy = (b.y - a.y) / len;
  if (std::fabs(ux) < 1e-6) ux = 0.0;
  if (std::fabs(uy) < 1e-6) uy = 0.0;
  CGePoint cur = a;
  // Each period advances by its length; steps beyond that mean the coordinates
  // can no longer resolve the dashes.
  const double steps = static_cast<double>(count) * (len / period + 2.0) + 16.0;
  for (double step = 0; step < steps; ++step) {
    bool last = false;
    CGePoint next = cur;
    if (length > 0.0) {
      next = {cur.x + ux * length, cur.y + uy * length};
      const bool pastX = (ux > 0 && next.x > b.x) || (ux < 0 && next.x < b.x);
      const bool pastY = (uy > 0 && next.y > b.y) || (uy < 0 && next.y < b.y);
      if (pastX || pastY) {
        next = b;
        last = true;
      }
    }
    if (dashes[i] >= 0.0) dashes_.push_back(MakeDash(cur, next));
    if (last || dashes_.size() >= kDashLimit) return;
    cur = next;
    i = (i + 1) % count;
    length = std::fabs(dashes[i]);
  }
}
