/*
 * Fills a closed outline with parallel strokes, each emitted as a two-vertex drill. HatchDrill
 * closes the outline, sets up a generator from its bounding box and then repeats one cycle per
 * line: step the generator, gather the points where the line meets the contour, sort them along
 * the line and keep the pieces that lie inside. The generator carries the position from line to
 * line, and its starting position is not hatched, so NextLine must run before Line is used. Vertex
 * and point lists count from 1.
 */
#include "app/cam/hatch.h"

#include <cmath>

#include "app/cam/inter_curve.h"

void CHatchLineGenerator::Init(const TBoundRect& box, double s, double a) {
  const double t = box.fMaxY, r = box.fMaxX, b = box.fMinY, l = box.fMinX;
  m_fAngle = a;
  if (std::fabs(a - kPi / 2) < 1e-6) {
    m_kind = VERTICAL;
    m_fStepX = s, m_fStepY = 0;
    // One spacing left of the box, so the first NextLine puts the line on the left side itself.
    m_p0 = {l - s, t}, m_p1 = {l - s, b};
    m_fLimit = r;
  } else if (std::fabs(a) <= 1e-6) {
    m_kind = HORIZONTAL;
    m_fStepX = 0, m_fStepY = s;
    m_p0 = {l, t}, m_p1 = {r, t};
    m_fLimit = b;
  } else if (a < kPi / 2) {
    m_kind = RISING;
    m_fStepX = s / std::sin(a), m_fStepY = s / std::cos(a);
    // Both ends start together. Each step lowers m_p0 along the left side by s / cos(a) and moves
    // m_p1 right by s / sin(a), so the slope stays tan(a) and the lines stay s apart.
    m_p0 = m_p1 = {l, t + s / std::cos(a)};
    // Height at which the line through the bottom right corner meets the left side; lower lines
    // miss the box. At 45 degrees over a box from (0, 0) to (10, 10) this is -10.
    m_fLimit = b - std::fabs(std::tan(a)) * (r - l);
  } else {
    m_kind = FALLING;
    m_fStepX = s / std::sin(a), m_fStepY = std::fabs(s / std::cos(a));
    m_p0 = m_p1 = {r, t};
    m_fLimit = b - std::fabs(std::tan(a)) * (r - l);
  }
  m_line.reset(new CEdge(CEdge::FromBulge(m_p0, m_p1, 0)));
}

void CHatchLineGenerator::NextLine() {
  switch (m_kind) {
    case VERTICAL: m_p0.x += m_fStepX, m_p1.x += m_fStepX; break;
    case HORIZONTAL: m_p0.y -= m_fStepY, m_p1.y -= m_fStepY; break;
    case RISING: m_p0.y -= m_fStepY, m_p1.x += m_fStepX; break;
    case FALLING: m_p0.x -= m_fStepX, m_p1.y -= m_fStepY; break;
  }
  m_line.reset(new CEdge(CEdge::FromBulge(m_p0, m_p1, 0)));
}

// Horizontal and sloped lines stop when the next step would reach the limit: with the bottom at 0
// and spacing 1, y = 1 gives 1 - 0 - 1 = 0, so y = 1 is the last line. A vertical line stops only
// once it is itself past the right side.
bool CHatchLineGenerator::IsPastLimit() const {
  if (m_kind == VERTICAL) return m_p1.x - m_fLimit >= 1e-6;
  const double y = m_fAngle - kPi / 2 < 1e-6 ? m_p0.y : m_p1.y;
  return y - m_fLimit - m_fStepY <= 1e-6;
}

// An edge takes its arc from its end vertex. The result points into the iterator, so the following
// call overwrites it.
const CEdge* CContourEdgeIterator::Next(const DVVertexList& vertices) {
  if (m_nLast + 1 >= vertices.Length()) return nullptr;
  ++m_nLast;
  const DVPolyVertex& b = vertices.Value(m_nLast + 1);
  m_edge = CEdge::FromVertexArc(vertices.Point(m_nLast), b.pt, b.arc);
  return &m_edge;
}

void CollectHatchPoints(DVVertexList& points, CHatchLineGenerator& generator, const DVVertexList& vertices) {
  DVVertexList circle;
  const DVVertexList* contour = &vertices;
  if (vertices.Length() == 2) {
    // A full circle as two half circles, so the line meets two separate edges.
    const DVPolyVertex& start = vertices.Value(1);
    const DVPolyVertex& end = vertices.Value(2);
    const TPoint2d c = end.arc.Centre();
    circle.Append(DVPolyVertex(start.pt));
    circle.Append(DVPolyVertex(TPoint2d{2 * c.x - start.pt.x, 2 * c.y - start.pt.y}, end.arc));
    circle.Append(DVPolyVertex(start.pt, end.arc));
    contour = &circle;
  }
  generator.NextLine();
  CContourEdgeIterator edges;
  while (const CEdge* edge = edges.Next(*contour)) {
    CInterCurve ic;
    if (!ic.Perform(generator.Line(), *edge, 0, 1e-6)) continue;
    for (int i = 0; i < ic.myNbInnerPoints; ++i) {
      const TPoint2d p = ic.myInnerPoints[i].Point();
      bool known = false;
      // A line through a corner meets both edges there; keeping the point twice would upset the
      // pairing of neighbours.
      for (const DVPolyVertex& q : points) known = known || Distance(q.pt, p) <= 1e-4;
      if (!known) points.Append(DVPolyVertex(p));
    }
  }
}

void SortHatchPoints(DVVertexList& points, double angle) {
  const bool byX = std::fabs(angle - kPi / 2) > 1e-5;
  const int n = points.Length();
  for (int pass = 0; pass < n; ++pass) {
    for (int i = 1; i < n; ++i) {
      const TPoint2d& a = points.Point(i);
      const TPoint2d& b = points.Point(i + 1);
      const bool swap = byX ? a.x > b.x + 1e-6 : a.y < b.y + 1e-6;
      if (swap) points.Exchange(i, i + 1);
    }
  }
}

void BuildHatchSegments(const DVVertexList& points, DVDrill& drill, DVDrillList& out) {
  const DVVertexList& outline = drill.m_seqVertex;
  TPoint2d centre;
  double radius = 0.0;
  const bool isCircle = GetContourCircle(outline, centre, radius) != 0;
  auto insideBetween = [&](const TPoint2d& a, const TPoint2d& b) {
    // A chord between two points of a circle is inside it, so no midpoint test is needed.
    if (isCircle) return true;
    int onBoundary = 0;
    return DVDrill::IsPointInContour(outline, {(a.x + b.x) / 2, (a.y + b.y) / 2}, onBoundary, kVertexSnap) != 0;
  };
  auto addSegment = [&](const TPoint2d& a, const TPoint2d& b) {
    Handle(DVDrill) segment = drill.NewInstance();
    segment->m_seqVertex.Append(DVPolyVertex(a));
    segment->m_seqVertex.Append(DVPolyVertex(b));
    out.Append(segment);
  };
  const int n = points.Length();
  if (n == 3) {
    // A line through a vertex it only touches: one segment across, but only when both
    // halves lie inside; otherwise the pairs are judged one by one below.
    const TPoint2d& a = points.Point(1);
    const TPoint2d& m = points.Point(2);
    const TPoint2d& b = points.Point(3);
    if (insideBetween(a, m) && insideBetween(m, b)) {
      addSegment(a, b);
      return;
    }
  }
  for (int i = 1; i < n; ++i) {
    const TPoint2d& a = points.Point(i);
    const TPoint2d& b = points.Point(i + 1);
    if (Distance(a, b) > 0.001 && insideBetween(a, b)) addSegment(a, b);
  }
}

int HatchDrill(DVDrillList& out, DVDrill& drill, double spacing, double angle) {
  // A spacing of 0 or less never moves the lines; an angle outside [0, π) has none.
  if (!(spacing > 0.0) || !(angle >= 0.0 && angle < kPi)) return 1;
  drill.CloseContour(drill.m_seqVertex, 0.0);
  if (drill.m_seqVertex.Length() < 2) return 1;
  CHatchLineGenerator generator;
  generator.Init(drill.GetOutsideRect(1), spacing, angle);
  int counter = 0;
  DVVertexList points;
  while (!generator.IsPastLimit()) {
    points.Clear();
    CollectHatchPoints(points, generator, drill.m_seqVertex);
    SortHatchPoints(points, angle);
    if (counter == 0) {
      counter = 1;
    } else {
      // Every second line runs backwards. Lines that give no segment count too, so a first line
      // that only touches the outline makes the first drawn one reversed.
      if (counter % 2 == 1) points.Reverse();
      ++counter;
    }
    BuildHatchSegments(points, drill, out);
  }
  return 1;
}
