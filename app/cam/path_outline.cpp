// Outlines of Gerber strokes and flashes: the area an aperture covers along its centre
// line, built into the drill's outline.
#include <vector>

#include <GCE2d_MakeSegment.hxx>
#include <Geom2dAPI_InterCurveCurve.hxx>
#include <Geom2d_OffsetCurve.hxx>
#include <Standard_Failure.hxx>

#include "app/cam/aperture_para.h"
#include "app/cam/cam_services.h"
#include "app/cam/drill.h"
#include "app/cam/edge.h"
#include "app/shell/core/logger.h"

namespace {

constexpr double kCrossTolerance = 1e-6;

// A centre-line segment moved sideways: its ends for the outline and the curve itself
// for the corner intersections.
struct TOffsetSegment {
  TPoint2d start;
  TPoint2d end;
  Handle(Geom2d_Curve) curve;
};

Handle(Geom2d_Curve) SegmentCurve(const TPoint2d& p, const TPoint2d& q) {
  try {
    GCE2d_MakeSegment segment(gp_Pnt2d(p.x, p.y), gp_Pnt2d(q.x, q.y));
    if (segment.IsDone()) return Handle(Geom2d_Curve)(segment.Value());
  } catch (const Standard_Failure&) {
  }
  return {};
}

// The segment p→q moved by the signed distance (positive to the right of p→q).
TOffsetSegment OffsetSegment(const TPoint2d& p, const TPoint2d& q, double offset) {
  const Handle(Geom2d_Curve) segment = SegmentCurve(p, q);
  if (segment.IsNull()) return {p, q, {}};
  try {
    Handle(Geom2d_OffsetCurve) curve = new Geom2d_OffsetCurve(segment, offset);
    const gp_Pnt2d a = curve->Value(curve->FirstParameter());
    const gp_Pnt2d b = curve->Value(curve->LastParameter());
    return {{a.X(), a.Y()}, {b.X(), b.Y()}, curve};
  } catch (const Standard_Failure&) {
  }
  return {p, q, {}};
}

// The first crossing point of two curves, if any; warns when there are more.
bool CrossPoint(const Handle(Geom2d_Curve)& c1, const Handle(Geom2d_Curve)& c2, TPoint2d& out, bool warnMany) {
  if (c1.IsNull() || c2.IsNull()) return false;
  try {
    Geom2dAPI_InterCurveCurve crossing(c1, c2, kCrossTolerance);
    const int count = crossing.NbPoints();
    if (count < 1) return false;
    if (warnMany && count > 1) {
      CLogger::GetInstance()->WriteLine(CLogger::WARNING, "More than one NbPoints found,this is not a good phenomena!");
    }
    const gp_Pnt2d p = crossing.Point(1);
    out = {p.X(), p.Y()};
    return true;
  } catch (const Standard_Failure&) {
    // A failed intersection leaves the corner to the no-crossing rule.
    return false;
  }
}

Handle(DVPolyVertex) CopyOf(const Handle(DVPolyVertex)& v) { return new DVPolyVertex(v->pt, v->arc); }

}  // namespace

// The right side of a stroke, collected while the left side is written and emptied into
// an outline last-pushed-first.
class CVertexStack {
 public:
  void Push(const TPoint2d& p, const TArcData& arc = {}) { m_items.push_back({p, arc}); }
  void EmptyInto(DVDrill& drill) {
    while (!m_items.empty()) {
      drill.AddOutlineVertex(m_items.back().first, m_items.back().second);
      m_items.pop_back();
    }
  }

 private:
  std::vector<std::pair<TPoint2d, TArcData>> m_items;
};

void DVDrill::AdoptSibling(const Handle(DVDrill)& sibling) const {
  // The sibling shows on the same process layer as this drill.
  sibling->m_nLayerId = m_nLayerId;
  sibling->m_nLayerIndex = m_nLayerIndex;
  if (m_pLayer) {
    sibling->m_pLayer = m_pLayer;
    sibling->m_nOwnerKind = 1;
    sibling->m_nPolarity = m_pLayer->m_nPolarity;
    m_pLayer->m_seqDrill.Append(sibling);
  }
  sibling->m_nPolarity = m_nPolarity;
}

void DVDrill::BuildPathOutline() {
  if (!m_pAperture) return;
  m_seqVertex.Clear();
  CLogger* log = CLogger::GetInstance();
  const S_APERTURE_PARA& aperture = *m_pAperture;

  if (m_bFlash == 1) {
    if (m_seqCenterLine.IsEmpty() || aperture.seqFlashPolygons.IsEmpty()) return;
    const TPoint2d f = m_seqCenterLine.First()->pt;
    for (int k = 1; k <= aperture.seqFlashPolygons.Length(); ++k) {
      DVVertexList copy = CopyVertexList(aperture.seqFlashPolygons.Value(k));
      TranslateVertices(copy, f.x, f.y);
      if (k == 1) {
        m_seqVertex = copy;
        continue;
      }
      Handle(DVDrill) extra = NewInstance();
      AdoptSibling(extra);
      extra->m_seqVertex = copy;
    }
    m_bOutlineBuilt = 1;
    return;
  }

  // A centre line with repeated points would give zero-length segments: drop repeats.
  DVVertexList& line = m_seqCenterLine;
  for (int i = 2; i <= line.Length();) {
    if (IsSamePoint(line.Value(i - 1)->pt, line.Value(i)->pt)) line.Remove(i);
    else ++i;
  }
  if (line.IsEmpty()) {
    log->WriteLine(CLogger::ERROR, "No vertexs exists in path aperture mode!");
    return;
  }
  if (line.Length() == 1) {
    log->WriteLine(CLogger::TEST, "Only one vertexs exists in path aperture mode,Maybe D02 command.");
    return;
  }
  while (line.Length() > 2) {
    const CSegment first(line.Value(1)->pt, line.Value(2)->pt);
    const int side = first.PointPosition(line.Value(3)->pt);
    if (side == 0) line.Remove(3);
    else if (side == 3) line.Remove(2);
    else if (side == 4) line.Remove(1);
    else break;
  }
  const bool closed = line.Length() >= 2 && IsSamePoint(line.First()->pt, line.Last()->pt);
  if (aperture.nType == ATYPE_CIRCLE) {
    BuildRoundPathOutline(closed);
  } else if (aperture.nType == ATYPE_RECT) {
    BuildRectPathOutline(closed);
  } else {
    log->WriteLine(CLogger::ERROR, "Not supported path aperture type:[%d]", aperture.nType);
  }
}

void DVDrill::BuildRoundPathOutline(bool closed) {
  const double r = m_pAperture->Modifier(1) / 2;
  const DVVertexList& line = m_seqCenterLine;
  const int n = line.Length();
  auto p = [&line](int i) { return line.Value(i)->pt; };
  auto cwAbout = [](const TPoint2d& c) { return TArcData{SENSE_CW, c.x, c.y}; };
  CVertexStack right;

  const TOffsetSegment l1 = OffsetSegment(p(1), p(2), -r);
  const TOffsetSegment r1 = OffsetSegment(p(1), p(2), r);
  AddOutlineVertex(l1.start, cwAbout(p(1)));
  right.Push(r1.start);
  const int lastMiddle = closed ? n : n - 1;
  for (int i = 2; i <= lastMiddle; ++i) {
    const TPoint2d next = (closed && i == n) ? p(2) : p(i + 1);
    const TOffsetSegment left1 = OffsetSegment(p(i - 1), p(i), -r);
    const TOffsetSegment left2 = OffsetSegment(p(i), next, -r);
    TPoint2d x;
    if (CrossPoint(left1.curve, left2.curve, x, false)) {
      AddOutlineLineVertex(x);
    } else {
      AddOutlineLineVertex(left1.end);
      if (Distance(left1.end, left2.start) <= kVertexSnap) AddOutlineLineVertex(left2.start);
      else AddOutlineVertex(left2.start, cwAbout(p(i)));
    }
    const TOffsetSegment right1 = OffsetSegment(p(i - 1), p(i), r);
    const TOffsetSegment right2 = OffsetSegment(p(i), next, r);
    if (CrossPoint(right1.curve, right2.curve, x, false)) {
      right.Push(x);
    } else {
      right.Push(right1.end, Distance(right1.end, right2.start) <= kVertexSnap ? TArcData{} : cwAbout(p(i)));
      right.Push(right2.start);
    }
  }
  if (closed) {
    FinishClosedPathOutline(right, "[C]");
    return;
  }
  const TOffsetSegment lastLeft = OffsetSegment(p(n - 1), p(n), -r);
  const TOffsetSegment lastRight = OffsetSegment(p(n - 1), p(n), r);
  AddOutlineLineVertex(lastLeft.end);
  right.Push(lastRight.end, cwAbout(p(n)));
  right.EmptyInto(*this);
  m_seqVertex.Append(CopyOf(m_seqVertex.First()));
  m_bOutlineBuilt = 1;
}

void DVDrill::BuildRectPathOutline(bool closed) {
  const double a = m_pAperture->Modifier(1) / 2;
  const double b = m_pAperture->Modifier(2) / 2;
  const DVVertexList& line = m_seqCenterLine;
  const int n = line.Length();
  auto p = [&line](int i) { return line.Value(i)->pt; };
  CVertexStack right;

  TSweptCorners c1;
  SweptRectCorners(a, b, p(1), p(2), c1);
  if (c1.oblique) AddOutlineLineVertex(c1.back);
  AddOutlineLineVertex(c1.startLeft);
  right.Push(c1.startRight);
  const int lastMiddle = closed ? n : n - 1;
  for (int i = 2; i <= lastMiddle; ++i) {
    const TPoint2d next = (closed && i == n) ? p(2) : p(i + 1);
    TSweptCorners s1, s2;
    SweptRectCorners(a, b, p(i - 1), p(i), s1);
    SweptRectCorners(a, b, p(i), next, s2);
    TPoint2d x;
    if (CrossPoint(SegmentCurve(s1.startLeft, s1.endLeft), SegmentCurve(s2.startLeft, s2.endLeft), x, true)) {
      AddOutlineLineVertex(x);
    } else {
      AddOutlineLineVertex(s1.endLeft);
      AddOutlineLineVertex(s2.startLeft);
    }
    if (CrossPoint(SegmentCurve(s1.startRight, s1.endRight), SegmentCurve(s2.startRight, s2.endRight), x, true)) {
      right.Push(x);
    } else {
      right.Push(s1.endRight);
      right.Push(s2.startRight);
    }
  }
  if (closed) {
    FinishClosedPathOutline(right, "[R]");
    return;
  }
  TSweptCorners cn;
  SweptRectCorners(a, b, p(n - 1), p(n), cn);
  AddOutlineLineVertex(cn.endLeft);
  if (cn.oblique) AddOutlineLineVertex(cn.front);
  right.Push(cn.endRight);
  right.EmptyInto(*this);
  m_seqVertex.Append(CopyOf(m_seqVertex.First()));
  m_bOutlineBuilt = 1;
}

void DVDrill::FinishClosedPathOutline(CVertexStack& rightStack, const char* tag) {
  CLogger* log = CLogger::GetInstance();
  if (!m_seqVertex.IsEmpty()) m_seqVertex.First()->pt = m_seqVertex.Last()->pt;
  if (HasSelfIntersection(m_seqVertex)) {
    log->Write(CLogger::INFO, "The drill of start direction has self inter point%s.", tag);
    ProcessSelfIntersections(m_seqVertex);
  }
  Handle(DVDrill) other = NewInstance();
  AdoptSibling(other);
  rightStack.EmptyInto(*other);
  DVVertexList& inner = other->m_seqVertex;
  if (!inner.IsEmpty()) inner.Last()->pt = inner.First()->pt;
  if (HasSelfIntersection(inner)) {
    log->Write(CLogger::INFO, "The drill of end direction has self inter point%s.", tag);
    ProcessSelfIntersections(inner);
  }
  m_bOutlineBuilt = 1;
}
