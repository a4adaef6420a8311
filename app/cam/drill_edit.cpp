// Contour edits, backup and repair.
#include <cmath>

#include "app/cam/arc.h"
#include "app/cam/cam_services.h"
#include "app/cam/drill.h"
#include "app/cam/edge.h"


// Edits the vertex list of a drill contour in place, or a list passed in, and can put an earlier
// state back. An arc belongs to the vertex that ends its edge, so every edit must keep a vertex's
// point, arc centre and arc sense in agreement. Changes to the drill's own vertices also clear
// m_bRectValid where the shape moves, and Mirror and Redisplay erase the engine entity before
// drawing it again. The list helpers leave the drawing alone, so their callers must refresh it.
int DVDrill::Mirror(int aboutYAxis) {
  // A straight vertex's zero centre stays a plain zero: it is not kept.
  auto mirrored = [](double value, bool arc) { return arc || value != 0.0 ? -value : value; };
  m_seqVertex.ChangeEach([aboutYAxis, &mirrored](DVPolyVertex& v) {
    if (aboutYAxis) {
      v.pt.x = -v.pt.x;
      v.arc.fCx = mirrored(v.arc.fCx, v.IsArc());
    } else {
      v.pt.y = -v.pt.y;
      v.arc.fCy = mirrored(v.arc.fCy, v.IsArc());
    }
    // A mirrored arc turns the other way.
    if (v.IsArc()) v.arc.nSense = v.arc.nSense == SENSE_CW ? SENSE_CCW : SENSE_CW;
  });
  m_bRectValid = 0;
  EraseEngineEntity(1);
  CamServices::Layers().DrawDrill(*this, 0);
  return 1;
}

// Turns clockwise about the origin for a positive angle (y up): with pi/2, (1, 0) becomes (0, -1).
// Arc senses stay, since a rotation keeps orientation. Nothing is redrawn here.
int DVDrill::Rotate(double angle) {
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  auto turn = [c, s](double& x, double& y) {
    // Both results are computed from the old x and y before either is overwritten.
    const double nx = x * c + y * s;
    const double ny = y * c - x * s;
    x = nx;
    y = ny;
  };
  m_seqVertex.ChangeEach([&turn](DVPolyVertex& v) {
    turn(v.pt.x, v.pt.y);
    if (v.IsArc()) turn(v.arc.fCx, v.arc.fCy);
  });
  m_bRectValid = 0;
  return 1;
}

int DVDrill::TranslateVertices(DVVertexList& list, double dx, double dy) {
  list.ChangeEach([dx, dy](DVPolyVertex& v) {
    v.pt.x += dx;
    v.pt.y += dy;
    if (v.IsArc()) {
      v.arc.fCx += dx;
      v.arc.fCy += dy;
    }
  });
  return 1;
}

void DVDrill::Redisplay() {
  m_bRectValid = 0;
  EraseEngineEntity(1);
  CamServices::Layers().DrawDrill(*this, 0);
}

Handle(DVDrill) DVDrill::Clone() const {
  Handle(DVDrill) copy = NewInstance();
  copy->m_nLayerId = m_nLayerId;
  // With an unknown layer id the copy keeps the index NewInstance gave it.
  if (const TAppLayer* layer = CamServices::Layers().FindLayer(m_nLayerId)) copy->m_nLayerIndex = layer->nIndex;
  for (const DVPolyVertex& v : m_seqVertex) copy->AddOutlineVertex(v.pt, v.arc);
  return copy;
}

int DVDrill::Backup() {
  // An existing backup object is reused, so its second vertex list survives another Backup.
  if (!m_pBackup) m_pBackup = std::make_unique<TBackup>();
  m_pBackup->vertices = m_seqVertex;
  m_pBackup->nColor = m_nColor;
  m_pBackup->nLayerId = m_nLayerId;
  return 1;
}

int DVDrill::Restore() { return m_pBackup ? RestoreFrom(m_pBackup->vertices) : 0; }

int DVDrill::RestoreSecondBackup() { return m_pBackup ? RestoreFrom(m_pBackup->second) : 0; }

// Each backup list serves once: a repeated call finds it empty and returns 0 with the contour
// untouched. Colour and layer come from the last Backup, whichever list is restored.
int DVDrill::RestoreFrom(DVVertexList& backup) {
  if (backup.IsEmpty()) return 0;
  m_seqVertex.Clear();
  m_seqVertex.Append(backup);  // moves the backup's vertices, leaving it empty
  m_nColor = m_pBackup->nColor;
  SetLayer(m_pBackup->nLayerId);  // an unknown layer id is kept without moving the engine entity
  return 1;
}

// True on layer 1 whatever the list holds; elsewhere when the path leads from point 1 to a
// distinct point 2 and its loop ends on point 2.
int DVDrill::HasStartCutLine(const DVVertexList& list) const {
  if (m_nLayerId == 1) return 1;
  if (list.Length() < 3) return 0;
  const TPoint2d& p1 = list.Point(1);
  const TPoint2d& p2 = list.Point(2);
  return (!IsSamePoint(p1, p2) && IsSamePoint(list.Last().pt, p2)) ? 1 : 0;
}

int DVDrill::CloseContour(DVVertexList& list, double tolerance) const {
  if (list.Length() <= 2) return 0;
  const TPoint2d first = list.First().pt;
  const double gap = Distance(first, list.Last().pt);
  // A tolerance of kCoincide or less switches the gap limit off, so any gap gets closed.
  if (tolerance > kCoincide && gap > tolerance) return 0;
  if (gap <= kCoincide) return 1;
  if (HasStartCutLine(list)) {
    // The last vertex already closes the loop on point 2; moving it would open that loop, so a
    // vertex is added.
    list.Append(DVPolyVertex(first));
  } else {
    list.SetPoint(list.Length(), first);
  }
  return 1;
}

int DVDrill::AutoRepairCenterPoint(DVVertexList& list) {
  // Starts at 2 because an arc needs the preceding vertex as its start.
  for (int n = 2; n <= list.Length(); ++n) {
    if (!list.IsArc(n)) continue;
    TArcData arc = list.Arc(n);
    TPoint2d c;
    if (!RepairedArcCentre(list.Point(n - 1), list.Point(n), arc.Centre(), c)) continue;
    arc.fCx = c.x;
    arc.fCy = c.y;
    list.SetArc(n, arc);
  }
  return 1;
}

void DVDrill::GetOutlineVertices(DVVertexList& out) const {
  out.Clear();
  TPoint2d c;
  double r = 0.0;
  // A circle comes out as two clockwise half arcs between opposite points, whatever its stored
  // sense.
  if (GetContourCircle(m_seqVertex, c, r)) {
    const double s = std::sin(kPi / 4);
    const double k = std::cos(kPi / 4);
    const TPoint2d p1{c.x - r * k, c.y + r * s};
    const TPoint2d p2{c.x + r * k, c.y - r * s};
    const TArcData cw{SENSE_CW, c.x, c.y};
    out.Append(DVPolyVertex(p1));
    out.Append(DVPolyVertex(p2, cw));
    out.Append(DVPolyVertex(p1, cw));
    return;
  }
  for (const DVPolyVertex& v : m_seqVertex) out.Append(v);
}

double DVDrill::GetPathLength(const DVVertexList& list, int from, int to, int chordOnly) {
  const int count = list.Length();
  if (to > count) to = count;
  auto edges = [&list, chordOnly](int a, int b) {
    double sum = 0.0;
    for (int n = a; n < b; ++n) {
      const TPoint2d& p = list.Point(n);
      const DVPolyVertex& q = list.Value(n + 1);
      const double chord = Distance(p, q.pt);
      if (chord <= kCoincide) {
        sum += chord;
        continue;
      }
      TArcData arc = q.arc;
      if (chordOnly) arc.nSense = SENSE_LINE;
      sum += CEdge::FromVertexArc(p, q.pt, arc).Length();
    }
    return sum;
  };
  if (from < 1) from = 1;
  if (from < to) return edges(from, to);
  if (from == to) return 0.0;
  // Wraps past the end, relying on the last vertex repeating the first: in a five-vertex closed
  // square, 4 to 2 adds edges 4-5 and 1-2.
  return edges(from, count) + edges(1, to);
}

int DVDrill::Simplify(DVVertexList& list, double tolerance) {
  if (list.Length() <= 4) return 0;
  DVVertexList work;
  for (const DVPolyVertex& v : list) {
    // The first of coincident neighbours stays, with its own arc data.
    if (!work.IsEmpty() && IsSamePoint(work.Last().pt, v.pt)) continue;
    work.Append(DVPolyVertex(v.pt, v.arc));
  }
  const bool removed = work.Length() != list.Length();
  const int merged = MergeShortEdges(work, tolerance);
  if (!removed && !merged) return 0;
  AutoRepairCenterPoint(work);
  list = work;
  return 1;
}
