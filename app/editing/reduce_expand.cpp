/*
 * Grows or shrinks the selected contours by a total change in width and height, so each side moves
 * by half the amount. A run is built from the pressed button and its fields, then each usable
 * contour is sorted into one of three treatments: scaling about its centre, pushing its points
 * away from the centre, or a parallel offset. The job is marked and the contours are backed up
 * before any of them changes. Vertex indices start at 1, and an arc is stored in the vertex where
 * it ends.
 */
#include "app/editing/reduce_expand.h"

#include <cmath>
#include <vector>

#include "app/cam/polyline_offset.h"
#include "app/editing/cad_bridge.h"
#include "app/editing/editor.h"
#include "app/res/string_table.h"
#include "platform/core/text.h"

namespace {

constexpr double kEllipseStep = 0.1963495408493625;  // π/16
constexpr int kEllipsePoints = 33;

// Vertex 1 has no segment leading to it, so the search starts at vertex 2.
bool HasArcFromSecond(const DVVertexList& list) {
  for (int i = 2; i <= list.Length(); ++i)
    if (list.IsArc(i)) return true;
  return false;
}

// The bulge of the arc from a to b (tan of a quarter of its signed sweep).
double BulgeOf(const TPoint2d& a, const TPoint2d& b, const TArcData& arc) {
  const TPoint2d c = arc.Centre();
  const double a0 = std::atan2(a.y - c.y, a.x - c.x);
  double sweep = std::atan2(b.y - c.y, b.x - c.x) - a0;
  // The angle difference is brought to the sign of the arc's sense. Coinciding ends become a full
  // turn instead of zero, and a clockwise half circle gives -π and so a bulge of -1.
  if (arc.nSense == SENSE_CCW)
    while (sweep <= 1e-12) sweep += kTwoPi;
  else
    while (sweep >= -1e-12) sweep -= kTwoPi;
  return std::tan(sweep / 4);
}

bool ScaleContour(const TJobTools& tools, DVDrill& drill, double dx, double dy) {
  TBoundRect r = drill.GetOutsideRect(0);
  const double width = r.fMaxX - r.fMinX, height = r.fMaxY - r.fMinY;
  // The factor turns an absolute change into a relative one: width 2 with dx -0.2 gives -0.1 and a
  // new width of 1.8. A flat extent keeps factor 0, which avoids dividing by almost nothing.
  const double sx = width < 1e-5 ? 0 : dx / width;
  const double sy = height < 1e-5 ? 0 : dy / height;
  if (height < 1e-6 && width < 1e-6) {
    // A single point: no transform can be fitted to it.
    tools.Notice(kScaleRefusedText, 0);
    return false;
  }
  const TPoint2d c{(r.fMaxX + r.fMinX) / 2, (r.fMaxY + r.fMinY) / 2};
  auto map = [&](const TPoint2d& p) { return TPoint2d{c.x + (1 + sx) * (p.x - c.x), c.y + (1 + sy) * (p.y - c.y)}; };
  drill.m_seqVertex.ChangeEach([&](DVPolyVertex& v) {
    v.pt = map(v.pt);
    if (v.IsArc()) {
      const TPoint2d m = map(v.arc.Centre());
      v.arc.fCx = m.x;
      v.arc.fCy = m.y;
    }
  });
  // Unequal factors can leave a mapped centre at different distances from the two arc ends, so the
  // repair has to follow the mapping.
  DVDrill::AutoRepairCenterPoint(drill.m_seqVertex);
  tools.Redraw(drill);
  return true;
}

void PushContour(const TJobTools& tools, DVDrill& drill, const TReduceExpandRun& run) {
  DVVertexList& list = WorkList(drill);
  const int n = list.Length();
  if (n < 2) return;
  const double dx = run.dx, dy = run.dy;
  TBoundRect r;
  DVDrill::CalcOutsideRect(r, list);
  const double cx = (r.fMaxX + r.fMinX) / 2, cy = (r.fMaxY + r.fMinY) / 2;
  TPoint2d centre;
  double radius = 0;
  DVVertexList rebuilt;
  if (GetContourCircle(list, centre, radius)) {
    const TArcData last = list.Last().arc;
    const TPoint2d c = last.Centre();
    const double rr = Distance(list.Last().pt, c);
    const double a = rr + dx / 2, b = rr + dy / 2;
    // The points follow the sense of the old arc, so the contour keeps its direction. 32 steps of
    // π/16 make the full turn, and the last point reuses angle 0 to close exactly on the first.
    const double step = last.nSense == SENSE_CW ? -kEllipseStep : kEllipseStep;
    for (int k = 0; k < kEllipsePoints; ++k) {
      const double t = k == kEllipsePoints - 1 ? 0 : k * step;
      rebuilt.Append(DVPolyVertex(TPoint2d{c.x + a * std::cos(t), c.y + b * std::sin(t)}));
    }
  } else {
    std::vector<TPoint2d> moved(n + 1);
    auto push = [&](const TPoint2d& p) {
      return TPoint2d{p.x > cx ? p.x + dx / 2 : p.x - dx / 2, p.y > cy ? p.y + dy / 2 : p.y - dy / 2};
    };
    for (int i = 1; i <= n; ++i) moved[i] = push(list.Point(i));
    const bool dxZero = std::fabs(dx) < 0.001, dyZero = std::fabs(dy) < 0.001;
    std::vector<double> bulges(n + 1, 0.0);
    for (int i = 2; i <= n; ++i) {
      if (!list.IsArc(i)) continue;
      const TPoint2d a = list.Point(i - 1), b = list.Point(i);
      bulges[i] = BulgeOf(a, b, list.Arc(i));
      // End caps keep their outer extent: the cap's ends move towards the centre.
      if (std::fabs(a.x - b.x) < 0.001 && dxZero && !dyZero) {
        // With dy = 1, a cap from (3, 2) to (3, -2) gets ends at (2.5, 2.5) and (2.5, -2.5). Its
        // unchanged bulge then gives radius 2.5, and the tip stays at x = 5.
        moved[i - 1].x = a.x > cx ? a.x - dy / 2 : a.x + dy / 2;
        moved[i].x = b.x > cx ? b.x - dy / 2 : b.x + dy / 2;
      } else if (std::fabs(a.y - b.y) < 0.001 && !dxZero && dyZero) {
        moved[i - 1].y = a.y > cy ? a.y - dx / 2 : a.y + dx / 2;
        moved[i].y = b.y > cy ? b.y - dx / 2 : b.y + dx / 2;
      }
    }
    // First and last point are the same corner, but the cap correction may have moved just one of
    // them. The end touched by a closing arc wins; otherwise the first point does.
    if (list.IsArc(n))
      moved[1] = moved[n];
    else
      moved[n] = moved[1];
    DVDrill tmp;
    tmp.AddOutlineLineVertex(moved[1]);
    for (int i = 2; i <= n; ++i) {
      if (bulges[i] != 0)
        CCadBridge::AddBulgeVertex(tmp, moved[i - 1], bulges[i], moved[i]);
      else
        tmp.AddOutlineLineVertex(moved[i]);
    }
    rebuilt = tmp.m_seqVertex;
  }
  list = std::move(rebuilt);
  DVDrill::AutoRepairCenterPoint(drill.m_seqVertex);
  tools.Redraw(drill);
}

void OffsetContour(const TJobTools& tools, DVDrill& drill, double dx) {
  DVVertexList& list = WorkList(drill);
  const int n = list.Length();
  if (n < 2) return;
  const bool closed = drill.m_seqVertex.Length() > 1 && IsSamePoint(list.Point(1), list.Last().pt);
  std::vector<TBulgeVertex> poly;
  // A closed contour drops its repeated last point here. Each bulge moves from the arc's end
  // vertex to the start point of its segment, the form the offset works with.
  const int last = closed ? n - 1 : n;
  for (int i = 1; i <= last; ++i) {
    const TPoint2d p = list.Point(i);
    double bulge = 0;
    if (i < n && list.IsArc(i + 1)) bulge = BulgeOf(p, list.Point(i + 1), list.Arc(i + 1));
    poly.push_back({p.x, p.y, bulge});
  }
  const std::vector<TBulgeVertex> result = OffsetPolyline(poly, closed, dx / 2);
  // A failed offset leaves the vertices alone and does not stop the run; the remaining contours
  // are still handled.
  if (result.size() < 2) {
    tools.Warning(platform::FormatC(res::SelectLangText(res::InterfaceLanguage(), "有轮廓无法偏移%s，保持原样",
                                                        "A contour could not be offset by %s; it is kept as it was",
                                                        "有輪廓無法偏移%s，保持原樣"),
                                    std::to_string(dx / 2).c_str()));
    return;
  }
  DVDrill tmp;
  tmp.AddOutlineLineVertex(result[0].Pos());
  for (std::size_t k = 1; k < result.size(); ++k)
    CCadBridge::AddBulgeVertex(tmp, result[k - 1].Pos(), result[k - 1].bulge, result[k].Pos());
  list = tmp.m_seqVertex;
  DVDrill::AutoRepairCenterPoint(drill.m_seqVertex);
  tools.Redraw(drill);
}

}  // namespace

TReduceExpandRun RunOfButton(int button, const TReduceExpandFields& f) {
  switch (button) {
    case RE_BUTTON_X: return {f.x, 0, true, false};
    case RE_BUTTON_Y: return {0, f.y, true, false};
    // The amount is the change of the whole size, so reducing by 0.3 moves each side inwards by
    // 0.15.
    case RE_BUTTON_XY: return {f.x, f.y, true, true};
    case RE_BUTTON_REDUCE: return {-f.reduce, -f.reduce, false, true};
    default: return {f.expand, f.expand, false, true};
  }
}

bool ExpandShrink(const TJobTools& tools, const TReduceExpandRun& run) {
  std::vector<Handle(DVDrill)> scale, push, offset, all;
  for (const Handle(DVDrill)& d : tools.Selected()) {
    if (d.IsNull() || !tools.IsUsable(*d)) continue;
    if (d->m_nLayerId == kToolMarkLayer || d->m_nLayerId == kToolBorderLayer) continue;
    all.push_back(d);
  }
  // Zero amounts still give an undo step and a changed job: the operator pressed the button.
  tools.MarkModified();
  if (tools.pEditor) tools.pEditor->BackupContours(all);
  for (const Handle(DVDrill)& d : all) {
    TPoint2d c;
    double r = 0;
    const bool circle = GetContourCircle(d->m_seqVertex, c, r) != 0;
    // Equal amounts scale a circle into a circle. By direction, a two-vertex circle falls through
    // to the push, which makes it an ellipse.
    if (!d->IsClosed() || (circle && !run.byDirection)) {
      scale.push_back(d);
    } else if (d->m_seqVertex.Length() > 2 && HasArcFromSecond(d->m_seqVertex)) {
      // The sign of the offset distance means outwards or inwards only for a known direction, so
      // contours with arcs are turned clockwise first.
      if (!IsListClockwise(WorkList(*d))) ReverseVertexList(WorkList(*d));
      (run.arcOffset ? offset : push).push_back(d);
    } else {
      push.push_back(d);
    }
  }
  // A refusal here ends the run before any push or offset, while contours scaled earlier keep
  // their change.
  for (const Handle(DVDrill)& d : scale)
    if (!ScaleContour(tools, *d, run.dx, run.dy)) return false;
  for (const Handle(DVDrill)& d : push) PushContour(tools, *d, run);
  for (const Handle(DVDrill)& d : offset) OffsetContour(tools, *d, run.dx);
  tools.Refresh();
  return true;
}
