/*
 * Builds contour objects, measures them and passes their style to the drawing engine. Vertices
 * arrive one at a time, each carrying the arc data of the edge that ends at it, so the edge shape
 * is read from the later vertex and the start point from the one before. The bounding rectangle is
 * worked out from that list on demand and then cached. The DUZ variant maps layer types to layer
 * ids, and the 3D contour keeps a separate vertex list.
 */
#include "app/cam/drill.h"

#include <cmath>

#include "app/cam/cam_services.h"
#include "app/cam/segment.h"
#include "app/shell/core/logger.h"

// DVDrillDUZ registers no type record of its own, so its handles report DVDrill and AsDrill
// accepts them.
IMPLEMENT_STANDARD_RTTIEXT(DVDrill, GxEntity)
IMPLEMENT_STANDARD_RTTIEXT(DVDrill3D, GxEntity)

// A 168-byte object takes a 176-byte heap block, one more int a 192-byte one: a
// board's contour objects grow by a tenth.
static_assert(sizeof(void*) != 8 || sizeof(DVDrill) <= 168, "DVDrill outgrew its heap block");

DVDrill::DVDrill(int lineTypeId, int second, int color)
    : m_nLineTypeId(lineTypeId), m_nColor(color), m_nSecond(static_cast<std::int16_t>(second)) {}

DVDrill::~DVDrill() = default;

Handle(DVDrill) DVDrill::NewInstance() const { return new DVDrill(1, 1, 4); }

void DVDrill::AddVertex(const TPoint2d& p, const TArcData& arc) {
  // The list is picked from m_nDCode on every call, so the code must be set before the first
  // vertex or the points end up split between outline and centre line.
  DVVertexList& list = InputList();
  // Only straight vertices are dropped here: an arc ending on the last point is a full circle and
  // must stay.
  if (arc.nSense == SENSE_LINE && !list.IsEmpty() && IsSamePoint(list.Last().pt, p)) return;
  // A flash holds one point: its list is made at that size instead of grown and trimmed.
  if (m_bFlash && list.IsEmpty()) list.Reserve(1);
  list.Append(DVPolyVertex(p, arc));
}

void DVDrill::AddOutlineVertex(const TPoint2d& p, const TArcData& arc) {
  if (arc.nSense == SENSE_LINE && !m_seqVertex.IsEmpty() && IsSamePoint(m_seqVertex.Last().pt, p)) return;
  m_seqVertex.Append(DVPolyVertex(p, arc));
}

TBoundRect DVDrill::GetOutsideRect(int force) {
  // Adding vertices does not reset m_bRectValid, so after a change to the outline a caller passes
  // a nonzero force to get a fresh rectangle.
  if (force || !m_bRectValid) {
    CalcOutsideRect(m_rcOutside, m_seqVertex);
    m_bRectValid = 1;
  }
  return m_rcOutside;
}

void DVDrill::CalcOutsideRect(TBoundRect& rect, const DVVertexList& list) {
  rect = TBoundRect{};
  if (list.Length() < 2) {
    CLogger::GetInstance()->WriteLine(CLogger::WARNING, "Invalid drill found as calculating outside rectangle!");
    return;
  }
  const TPoint2d& first = list.First().pt;
  rect = {first.y, first.x, first.y, first.x};
  for (int n = 2; n <= list.Length(); ++n) {
    const TPoint2d& prev = list.Point(n - 1);
    const DVPolyVertex& v = list.Value(n);
    rect.Widen(v.pt.x, v.pt.y);
    if (!v.IsArc()) continue;
    const double cx = v.arc.fCx;
    const double cy = v.arc.fCy;
    const double r = Distance(prev, v.arc.Centre());
    // Start and end coincide, so the edge is a full circle. Its two angles would be equal and the
    // sweep test below would find no extreme point.
    if (IsSamePoint(prev, v.pt, kVertexSnap)) {
      rect.Widen(cx + r, cy + r);
      rect.Widen(cx - r, cy - r);
      continue;
    }
    const double aPrev = DirectionAngle(prev.x - cx, prev.y - cy);
    const double aCur = DirectionAngle(v.pt.x - cx, v.pt.y - cy);
    // Clockwise arcs swap their ends, so the sweep always runs counter-clockwise from `from` to
    // `to`. With from 5.8 and to 0.5, to becomes about 6.78; 2π (6.28) lies between, so the
    // rightmost point is added.
    const double from = v.arc.nSense == SENSE_CCW ? aPrev : aCur;
    double to = v.arc.nSense == SENSE_CCW ? aCur : aPrev;
    if (from > to) to += kTwoPi;
    auto passes = [from, to](double a) { return from < a && a < to; };
    // Each direction is also tested one turn later, because `to` may have been raised past 2π. The
    // strict bounds lose nothing, as both end points are already in the rectangle.
    if (passes(kPi / 2) || passes(5 * kPi / 2)) rect.Widen(cx, cy + r);
    if (passes(kPi) || passes(3 * kPi)) rect.Widen(cx - r, cy);
    if (passes(3 * kPi / 2) || passes(7 * kPi / 2)) rect.Widen(cx, cy - r);
    if (passes(kTwoPi)) rect.Widen(cx + r, cy);
  }
}

void DVDrill::ApplyEngineStyle() { PutEngineStyle(true); }

void DVDrill::ApplyNewEntityStyle() { PutEngineStyle(false); }

void DVDrill::PutEngineStyle(bool putUnfilled) {
  if (!m_hEntity) return;
  IEngineLink& engine = CamServices::Engine();
  engine.PropPutInt(m_hEntity, GXP_ENT_COLOR, m_nColor);
  engine.PropPutHandle(m_hEntity, GXP_ENT_LINETYPE, engine.FindLineType(m_nLineTypeId));
  engine.PropPutInt(m_hEntity, GXP_ENT_LINEWEIGHT, kContourLineweight);
  if (putUnfilled) engine.PropPutBool(m_hEntity, GXP_ENT_FLAG5008, false);
}

int GetContourCircle(const DVVertexList& list, TPoint2d& centre, double& radius) {
  int a = 0;
  if (list.Length() == 2) a = 1;
  else if (list.Length() == 3) a = 2;
  else return 0;
  // With three vertices the first is the start-cut point, so the circle is the edge from vertex 2
  // to 3. On a 0 result centre and radius are left untouched.
  const DVPolyVertex& v1 = list.Value(a);
  const DVPolyVertex& v2 = list.Value(a + 1);
  if (!v2.IsArc() || !IsSamePoint(v1.pt, v2.pt, kVertexSnap)) return 0;
  centre = v2.arc.Centre();
  radius = Distance(centre, v2.pt);
  return 1;
}

// --- DUZ contour

DVDrillDUZ::DVDrillDUZ() : DVDrill(1, 1, 4) {
  m_bDUZ = 1;
  m_nLocateModule = 0;
  m_nLayerId = 8;
  if (const TAppLayer* layer = CamServices::Layers().FindLayer(8)) {
    m_nLayerIndex = layer->nIndex;
    MoveEngineEntityToLayer(8);
  }
}

void DVDrillDUZ::SetLayerType(int layerType) {
  if (layerType >= 0 && layerType <= 13) {
    SetLayer(layerType + 7);
    return;
  }
  // Type 13 gives layer 20, while type 14 or -1 lands here. GetLayerType cannot turn 43 back into
  // a type and returns -1 for it.
  m_nLayerId = 43;
  if (const TAppLayer* layer = CamServices::Layers().FindLayer(43)) {
    m_nLayerIndex = layer->nIndex;
    MoveEngineEntityToLayer(43);
  }
}

int DVDrillDUZ::GetLayerType() const {
  if (m_nLayerId >= 7 && m_nLayerId <= 20) return m_nLayerId - 7;
  CLogger::GetInstance()->WriteLine(CLogger::ERROR, "Invalid LayerType For DUZ,LayerType=[%d]", m_nLayerId);
  return -1;
}

// --- 3D contour

DVDrill3D::DVDrill3D(int lineTypeId, int second, int color)
    : m_nLineTypeId(lineTypeId), m_nSecond(second), m_nColor(color) {}

DVDrill3D::~DVDrill3D() { m_seqVertex.Clear(); }

Handle(DVDrill3D) DVDrill3D::NewInstance() const { return new DVDrill3D(1, 1, 4); }

void DVDrill3D::AddVertex(double x, double y, double z, int sense, double cx, double cy, double cz) {
  if (sense == SENSE_LINE && !m_seqVertex.IsEmpty()) {
    const DVPolyVertex3D& last = *m_seqVertex.Last();
    // Height counts too, so a vertical move at the same x and y is kept.
    const double d = std::sqrt((last.fX - x) * (last.fX - x) + (last.fY - y) * (last.fY - y) + (last.fZ - z) * (last.fZ - z));
    if (d <= kCoincide) return;
  }
  m_seqVertex.Append(new DVPolyVertex3D(x, y, z, sense, cx, cy, cz));
}
