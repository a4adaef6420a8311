/*
 * Builds a tangential connection between two edges as a chain of lines and arcs. Solve reduces
 * both edges to straight working lines, settles the straight case first, and otherwise places one
 * circle at P and one at Q and lets JoinCircles pick the common tangent that suits both turning
 * directions. The second circle is aimed at the centre of the first, so they have to be made in
 * that order. Pieces go into a list that the caller owns and the solver only refers to; it is
 * emptied at the start of each attempt and tidied after success.
 */
#include "engine/geometry/smooth_conn.h"

#include <cmath>

#include "shared/geometry/ge_constants.h"

namespace {

// Tolerances of the solver: a cross product below this counts as in line or as no
// turn; closer than kSamePoint in x and y is the same point; an end arc whose chord
// is shorter than kShortChord is folded into the line.
constexpr double kInLine = 0.001;
constexpr double kSamePoint = 0.001;
constexpr double kShortChord = 0.01;
constexpr double kTiny = 1e-9;
// A direction component at or below this does not decide the way a line points.
constexpr double kDecisive = 0.01;

CGePoint Minus(const CGePoint& a, const CGePoint& b) { return {a.x - b.x, a.y - b.y}; }
CGePoint Plus(const CGePoint& a, const CGePoint& b) { return {a.x + b.x, a.y + b.y}; }
CGePoint Times(const CGePoint& a, double f) { return {a.x * f, a.y * f}; }
// Positive when b points to the left of a, negative when to the right; the choices of side and
// turning direction below rest on this sign.
double CrossZ(const CGePoint& a, const CGePoint& b) { return a.x * b.y - a.y * b.x; }
CGePoint TurnedLeft(const CGePoint& v) { return {-v.y, v.x}; }
CGePoint TurnedRight(const CGePoint& v) { return {v.y, -v.x}; }
CGePoint OnCircle(const CGePoint& c, double r, double angle) {
  return {c.x + r * std::cos(angle), c.y + r * std::sin(angle)};
}

GxSmoothEdge LinePiece(const CGePoint& a, const CGePoint& b) {
  GxSmoothEdge e;
  e.kind = GxSmoothEdge::kLine;
  e.start = a;
  e.end = b;
  return e;
}

GxSmoothEdge ArcPiece(const CGePoint& a, const CGePoint& b, const CGePoint& centre, bool clockwise) {
  GxSmoothEdge e;
  e.kind = GxSmoothEdge::kArc;
  e.start = a;
  e.end = b;
  e.centre = centre;
  e.clockwise = clockwise ? 1 : 0;
  return e;
}

// The segment along which the connection leaves the first edge (ending at P) or
// enters the second (starting at Q).
GxSmoothEdge WorkingLine(const GxSmoothEdge& edge, bool atEnd) {
  if (!edge.IsArc()) return LinePiece(edge.start, edge.end);
  return GxSmoothConn::ArcTangentLine(edge, atEnd);
}

// The lines lie in line, point the same way, and the second does not lie behind P.
bool IsStraightCase(const GxSmoothEdge& w1, const GxSmoothEdge& w2, const CGePoint& p, const CGePoint& q) {
  const CGePoint d1 = Minus(w1.end, w1.start);
  const CGePoint d2 = Minus(w2.end, w2.start);
  if (!(std::fabs(CrossZ(d1, Minus(d2, Minus(q, w1.start)))) < kInLine)) return false;
  bool sameWay;
  // The x component decides unless it is nearly zero, then y does. A first line too short in both
  // gives no usable direction and goes on to the circle construction.
  if (std::fabs(d1.x) > kDecisive) sameWay = d1.x * d2.x > 0.0;
  else if (std::fabs(d1.y) > kDecisive) sameWay = d1.y * d2.y > 0.0;
  else sameWay = false;
  if (!sameWay) return false;
  return (w2.end.x - p.x) * d2.x >= 0.0 && (w2.end.y - p.y) * d2.y >= 0.0;
}

}  // namespace

// ---- Piece list -------------------------------------------------------------------

void GxSmoothPieceList::FreeAll() {
  while (first_) {
    // The link has to be read before the node that holds it is deleted.
    GxSmoothEdge* next = first_->next;
    delete first_;
    first_ = next;
  }
}

void GxSmoothPieceList::Count(std::size_t& out) const {
  out = 0;
  for (const GxSmoothEdge* e = first_; e; e = e->next) ++out;
}

GxSmoothEdge* GxSmoothPieceList::Release() {
  GxSmoothEdge* chain = first_;
  // Forgetting the chain keeps the destructor from freeing pieces that now belong to the caller.
  first_ = nullptr;
  return chain;
}

GxSmoothEdge* GxSmoothPieceList::Append(const GxSmoothEdge& piece) {
  auto* made = new GxSmoothEdge(piece);
  // The copied link could point into another chain; the new piece must be the tail, because the
  // walks stop at null.
  made->next = nullptr;
  if (!first_) {
    first_ = made;
  } else {
    GxSmoothEdge* last = first_;
    while (last->next) last = last->next;
    last->next = made;
  }
  return made;
}

// ---- Record helpers ------------------------------------------------------------------

bool GxSmoothConn::CopyEdge(GxSmoothEdge* to, const GxSmoothEdge* from) {
  if (!to || !from) return false;
  // Copied field by field because a record handed in may end after `clockwise`: `next` is not
  // read, and the target keeps its own link.
  to->kind = from->kind;
  to->start = from->start;
  to->end = from->end;
  if (from->IsArc()) {
    to->centre = from->centre;
    to->clockwise = from->clockwise;
  }
  return true;
}

GxSmoothEdge GxSmoothConn::ArcTangentLine(const GxSmoothEdge& arc, bool atEnd) {
  const bool cw = arc.clockwise != 0;
  if (atEnd) {
    const CGePoint p = arc.end;
    const CGePoint radial = Minus(p, arc.centre);
    // Counter-clockwise travel is the radius turned left, so the segment has to start on the
    // opposite side of P. About (0, 0) with P = (0, 1) the radius turned right is (1, 0), which
    // gives (1, 1) to (0, 1), running in -x.
    return LinePiece(Plus(p, cw ? TurnedLeft(radial) : TurnedRight(radial)), p);
  }
  const CGePoint q = arc.start;
  const CGePoint radial = Minus(q, arc.centre);
  return LinePiece(q, Plus(q, cw ? TurnedRight(radial) : TurnedLeft(radial)));
}

bool GxSmoothConn::IsInLine(const GxSmoothEdge& working, const GxSmoothEdge& edge, double& cross) {
  // `cross` keeps the caller's value here.
  if (edge.IsArc()) return false;
  const CGePoint d1 = Minus(working.end, working.start);
  const CGePoint d2 = Minus(edge.end, edge.start);
  const double c = CrossZ(d1, Minus(d2, Minus(edge.start, working.start)));
  if (std::fabs(c) < kInLine) {
    cross = 0.0;
    return true;
  }
  cross = c;
  return false;
}

// ---- Solver ---------------------------------------------------------------------------

int GxSmoothConn::Solve() {
  result_.FreeAll();
  if (!second_) return -1;
  if (!first_) return 0;
  const CGePoint p = first_->end;
  const CGePoint q = second_->start;
  const GxSmoothEdge w1 = WorkingLine(*first_, true);
  const GxSmoothEdge w2 = WorkingLine(*second_, false);

  if (IsStraightCase(w1, w2, p, q)) {
    result_.Append(LinePiece(p, q));
    Tidy();
    return 1;
  }

  GxSmoothEdge c1, c2;
  // The first circle looks towards Q with a preference for clockwise; the second then prefers
  // whatever direction the first ended up with.
  if (!MakeTangentCircle(w1, true, q, true, c1)) return 0;
  if (!MakeTangentCircle(w2, false, c1.centre, c1.clockwise != 0, c2)) return 0;
  if (!JoinCircles(c1, c2)) {
    // The first circle on the other side of the first edge, turning the other way.
    c1.centre = Minus(Times(p, 2.0), c1.centre);
    // Centre and direction must change together to keep the direction of travel at P. For P = (10,
    // 0), a counter-clockwise circle about (10, 2) becomes a clockwise one about (10, -2).
    c1.clockwise = c1.clockwise ? 0 : 1;
    if (!JoinCircles(c1, c2)) {
      result_.FreeAll();
      return 0;
    }
  }
  Tidy();
  return 1;
}

bool GxSmoothConn::MakeTangentCircle(const GxSmoothEdge& line, bool first, const CGePoint& target,
                                     bool preferClockwise, GxSmoothEdge& circle) const {
  const double r = radius_;
  const CGePoint b = first ? line.end : line.start;
  const CGePoint d = Minus(line.end, line.start);
  const double len = std::hypot(d.x, d.y);
  if (!(len > 0.0)) return false;
  const CGePoint n = Times(TurnedLeft(d), 1.0 / len);
  const double w = CrossZ(d, Minus(target, b));
  // w is positive when the target lies left of the line, which calls for a counter-clockwise
  // circle. A target nearly in line makes the first circle clockwise and the second
  // counter-clockwise.
  bool clockwise = first ? !(w >= kInLine) : (w <= -kInLine);
  CGePoint centre = clockwise ? Minus(b, Times(n, r)) : Plus(b, Times(n, r));
  const CGePoint other = Minus(Times(b, 2.0), centre);
  const double j = centre.DistanceTo(target);
  const double jOther = other.DistanceTo(target);
  bool takeOther;
  // With the preferred direction already chosen, the nearer centre wins. Otherwise the side
  // changes only if the target is within 2r of this centre and the other centre is more than 2r
  // away or, for the first circle, merely farther.
  if (preferClockwise == clockwise) takeOther = j > jOther;
  else takeOther = 2 * r > j && (jOther > 2 * r || (jOther > j && first));
  if (takeOther) {
    centre = other;
    clockwise = !clockwise;
  }
  // Start and end both hold the tangent point: JoinCircles measures the radius from it and uses it
  // as P or Q.
  circle = ArcPiece(b, b, centre, clockwise);
  return true;
}

int GxSmoothConn::CircleTangents(const GxSmoothEdge& a, const GxSmoothEdge& b, double ra, double rb,
                                 double distance, CGePoint onA[4], CGePoint onB[4]) {
  if (!b.IsArc()) return -1;
  const bool aIsBig = ra >= rb;
  const CGePoint cBig = aIsBig ? a.centre : b.centre;
  const CGePoint cSmall = aIsBig ? b.centre : a.centre;
  const double rBig = aIsBig ? ra : rb;
  const double rSmall = aIsBig ? rb : ra;
  // The outputs are swapped along with the circles, so pair i still has its point on a in onA and
  // its point on b in onB.
  CGePoint* onBig = aIsBig ? onA : onB;
  CGePoint* onSmall = aIsBig ? onB : onA;
  const double phi = std::atan2(cSmall.y - cBig.y, cSmall.x - cBig.x);
  const double e = distance - (rBig - rSmall);
  if (e < 0.0 && std::fabs(e) >= kTiny) return -1;  // one circle inside the other
  // Identical circles also give e = 0, so this must come before the touching case.
  if (std::fabs(distance) < kTiny && std::fabs(rBig - rSmall) < kTiny) return -1;  // the same circle
  if (std::fabs(e) < kTiny) {
    onBig[0] = OnCircle(cBig, rBig, phi);
    onSmall[0] = OnCircle(cSmall, rSmall, phi);
    return 1;
  }
  // Outer tangents meet both circles at the same angle. For radii 2 about (10, 2) and (18, 10),
  // phi is 45 and alpha 90 degrees; phi - alpha = -45 gives (11.41421, 0.58579) on the first.
  const double alpha = std::acos((rBig - rSmall) / distance);
  for (int i = 0; i < 2; ++i) {
    const double angle = i == 0 ? phi + alpha : phi - alpha;
    onBig[i] = OnCircle(cBig, rBig, angle);
    onSmall[i] = OnCircle(cSmall, rSmall, angle);
  }
  const double m = distance - (rBig + rSmall);
  if (std::fabs(m) < kTiny) {
    onBig[2] = OnCircle(cBig, rBig, phi);
    onSmall[2] = OnCircle(cSmall, rSmall, phi + ge::kPi);
    return 3;
  }
  if (m < 0.0) return 2;
  const double beta = std::acos((rBig + rSmall) / distance);
  for (int i = 0; i < 2; ++i) {
    const double angle = i == 0 ? phi + beta : phi - beta;
    onBig[2 + i] = OnCircle(cBig, rBig, angle);
    // Inner tangents cross between the circles, so the radius on the small one points the opposite
    // way.
    onSmall[2 + i] = OnCircle(cSmall, rSmall, angle + ge::kPi);
  }
  return 4;
}

bool GxSmoothConn::JoinCircles(const GxSmoothEdge& c1, const GxSmoothEdge& c2) {
  if (!c1.IsArc() || !c2.IsArc()) return false;
  const double r1 = c1.start.DistanceTo(c1.centre);
  const double r2 = c2.start.DistanceTo(c2.centre);
  result_.FreeAll();
  CGePoint on1[4], on2[4];
  const int k = CircleTangents(c1, c2, r1, r2, c1.centre.DistanceTo(c2.centre), on1, on2);
  // Neither a failure nor a single inside touching point offers a line to travel along.
  if (k <= 1) return false;
  int chosen = -1;
  for (int i = 0; i < k && chosen < 0; ++i) {
    if (k == 3 && i == 2) {
      // The touching point of circles that touch from outside: only circles turning
      // opposite ways pass through it smoothly.
      if (c1.clockwise == c2.clockwise) return false;
      chosen = i;
      break;
    }
    // A negative cross product means that going from on1 to on2 passes the centre clockwise.
    const bool turn1 = CrossZ(Minus(on1[i], c1.centre), Minus(on2[i], c1.centre)) < 0.0;
    const bool turn2 = CrossZ(Minus(on1[i], c2.centre), Minus(on2[i], c2.centre)) < 0.0;
    if (turn1 == (c1.clockwise != 0) && turn2 == (c2.clockwise != 0)) chosen = i;
  }
  if (chosen < 0) return false;
  const CGePoint t1 = on1[chosen], t2 = on2[chosen];
  result_.Append(ArcPiece(c1.start, t1, c1.centre, c1.clockwise != 0));
  result_.Append(LinePiece(t1, t2));
  const CGePoint q = c2.start;
  // When the line already ends at Q no last arc is added, and Tidy leaves the two pieces alone.
  if (!(std::fabs(t2.x - q.x) < kSamePoint && std::fabs(t2.y - q.y) < kSamePoint))
    result_.Append(ArcPiece(t2, q, c2.centre, c2.clockwise != 0));
  return true;
}

void GxSmoothConn::Tidy() {
  std::size_t n = 0;
  result_.Count(n);
  if (n != 3) return;
  GxSmoothEdge* a = result_.first_;
  GxSmoothEdge* line = a->next;
  GxSmoothEdge* b = line->next;
  // Anything but arc, line, arc stays as it is.
  if (!a->IsArc() || line->IsArc() || !b->IsArc()) return;
  const bool firstShort = a->start.DistanceTo(a->end) < kShortChord;
  const bool lastShort = b->start.DistanceTo(b->end) < kShortChord;
  if (!firstShort) return;  // a short last arc alone stays
  // The line takes over P before the arc is deleted, so the chain still starts there.
  line->start = a->start;
  result_.first_ = line;
  delete a;
  if (lastShort) {
    line->end = b->end;
    line->next = nullptr;
    delete b;
  }
}

bool SolveSmoothConnection(const GxSmoothEdge& first, const GxSmoothEdge& second, double optimal, double minimum,
                           GxSmoothPieceList& result) {
  // The solver keeps references to the radius and the list, and both outlive this temporary. The
  // optimal radius is tried first, so the minimum is used only when it fails.
  if (GxSmoothConn(&first, &second, optimal, result).Solve() == 1 && result.First()) return true;
  result.FreeAll();
  if (GxSmoothConn(&first, &second, minimum, result).Solve() == 1 && result.First()) return true;
  result.FreeAll();
  return false;
}
