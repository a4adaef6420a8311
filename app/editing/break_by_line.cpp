/*
 * Breaks contours along an axis-parallel line. TakeBreakReference turns a selected line into two
 * rectangles that share the line's box; BreakByReference then clips the selected contours crossing
 * that box against both and records the swap. ClipContourToRect walks a path segment by segment:
 * ClipLine and ClipArc return the pieces inside the rectangle, and pieces that follow on from one
 * another form a run, which becomes one open part. The caller's TBreakReference carries the state
 * between the two calls, so the reference has to be taken first.
 */
#include "app/editing/break_by_line.h"

#include <algorithm>
#include <cmath>

#include "app/camfiles/job_data.h"
#include "app/editing/editor.h"
#include "app/res/string_table.h"

namespace {

constexpr double kRegionReach = 800;
constexpr double kLineThickness = 0.01;
constexpr double kStraddle = 5e-4;
constexpr double kEps = 1e-9;

bool Usable(const TJobTools& tools, const DVDrill& d) { return tools.IsUsable(d) && d.m_nLayerId != kToolBorderLayer; }

bool Inside(const TBoundRect& r, const TPoint2d& p) {
  return p.x >= r.fMinX - kEps && p.x <= r.fMaxX + kEps && p.y >= r.fMinY - kEps && p.y <= r.fMaxY + kEps;
}

// A piece of one segment inside the rectangle: its start and end, and the arc data of
// the segment (kept for arc pieces).
struct TPiece {
  TPoint2d from;
  TPoint2d to;
  TArcData arc;
  bool fromIsStart;  // starts at the segment's start
  bool toIsEnd;      // ends at the segment's end
};

// Narrows the range t0 to t1 of the segment against the four edges in turn. From (8,3) to (8,-3)
// with a rectangle topping out at y = 0, the top edge raises t0 to 3/6 = 0.5 and the piece runs
// from (8,0) to (8,-3).
void ClipLine(const TPoint2d& a, const TPoint2d& b, const TBoundRect& r, std::vector<TPiece>& out) {
  double t0 = 0, t1 = 1;
  const double dx = b.x - a.x, dy = b.y - a.y;
  auto clip = [&](double p, double q) {
    if (std::fabs(p) < 1e-15) return q >= -kEps;
    const double t = q / p;
    if (p < 0) {
      if (t > t1) return false;
      t0 = std::max(t0, t);
    } else {
      if (t < t0) return false;
      t1 = std::min(t1, t);
    }
    return true;
  };
  if (!clip(-dx, a.x - r.fMinX) || !clip(dx, r.fMaxX - a.x) || !clip(-dy, a.y - r.fMinY) ||
      !clip(dy, r.fMaxY - a.y))
    return;
  if (t1 - t0 < 1e-12 && !(dx == 0 && dy == 0)) return;
  out.push_back({{a.x + t0 * dx, a.y + t0 * dy}, {a.x + t1 * dx, a.y + t1 * dy}, TArcData{}, t0 <= 0, t1 >= 1});
}

// Cuts the sweep where the circle crosses the rectangle's edge lines, then keeps the stretches
// whose midpoint lies inside.
void ClipArc(const TPoint2d& a, const TPoint2d& b, const TArcData& arc, const TBoundRect& r, std::vector<TPiece>& out) {
  const TPoint2d c = arc.Centre();
  const double radius = Distance(a, c);
  const double a0 = std::atan2(a.y - c.y, a.x - c.x);
  double sweep = std::atan2(b.y - c.y, b.x - c.x) - a0;
  // The sense fixes the sign of the sweep, and equal end points become a full turn: +90 degrees
  // taken clockwise is -270.
  if (arc.nSense == SENSE_CCW)
    while (sweep <= 1e-12) sweep += kTwoPi;
  else
    while (sweep >= -1e-12) sweep -= kTwoPi;
  auto at = [&](double t) {
    const double ang = a0 + sweep * t;
    return TPoint2d{c.x + radius * std::cos(ang), c.y + radius * std::sin(ang)};
  };
  // Where the arc's circle meets the rectangle's four lines, as fractions of the sweep.
  std::vector<double> ts{0, 1};
  // Turns a crossing angle into a fraction of the sweep, measured in the sweep's own direction.
  // With a0 = 0 and a sweep of -pi, the angle -0.25 gives 0.08, while pi + 0.25 first becomes
  // -2.89 and gives 0.92.
  auto addAngle = [&](double ang) {
    double d = ang - a0;
    if (sweep > 0) {
      d = std::fmod(d, kTwoPi);
      if (d < 0) d += kTwoPi;
    } else {
      d = std::fmod(d, kTwoPi);
      if (d > 0) d -= kTwoPi;
    }
    const double t = d / sweep;
    if (t > 0 && t < 1) ts.push_back(t);
  };
  for (double x : {r.fMinX, r.fMaxX}) {
    const double q = (x - c.x) / radius;
    if (std::fabs(q) <= 1) {
      addAngle(std::acos(q));
      addAngle(-std::acos(q));
    }
  }
  for (double y : {r.fMinY, r.fMaxY}) {
    const double q = (y - c.y) / radius;
    if (std::fabs(q) <= 1) {
      addAngle(std::asin(q));
      addAngle(kPi - std::asin(q));
    }
  }
  std::sort(ts.begin(), ts.end());
  for (std::size_t i = 0; i + 1 < ts.size(); ++i) {
    // A tangent line or a rectangle corner gives the same fraction twice; the empty stretch
    // between is skipped.
    if (ts[i + 1] - ts[i] < 1e-12) continue;
    // No edge is crossed between two neighbouring fractions, so one midpoint speaks for the whole
    // stretch.
    if (!Inside(r, at((ts[i] + ts[i + 1]) / 2))) continue;
    const TPoint2d from = ts[i] <= 0 ? a : at(ts[i]);
    const TPoint2d to = ts[i + 1] >= 1 ? b : at(ts[i + 1]);
    // Pieces meeting at a crossing that only touches the rectangle join again.
    if (!out.empty() && out.back().toIsEnd == false && IsSamePoint(out.back().to, from, 1e-9) &&
        out.back().arc.nSense == arc.nSense && out.back().arc.fCx == arc.fCx && out.back().arc.fCy == arc.fCy) {
      out.back().to = to;
      out.back().toIsEnd = ts[i + 1] >= 1;
      continue;
    }
    out.push_back({from, to, arc, ts[i] <= 0, ts[i + 1] >= 1});
  }
}

bool Straddles(const TBoundRect& contour, const TBoundRect& box) {
  return contour.fMinX < box.fMaxX - kStraddle && contour.fMaxX > box.fMinX + kStraddle &&
         contour.fMinY < box.fMaxY - kStraddle && contour.fMaxY > box.fMinY + kStraddle;
}

}  // namespace

int TakeBreakReference(const TJobTools& tools, TBreakReference& reference) {
  Handle(DVDrill) line;
  for (const Handle(DVDrill)& d : tools.Selected()) {
    if (!d.IsNull() && Usable(tools, *d)) {
      line = d;
      break;
    }
  }
  if (line.IsNull()) {
    tools.Refresh();
    return BREAK_REF_NONE;
  }
  if (WorkList(*line).Length() > 2) {
    tools.Notice(BreakRefFailedText(), 0);
    return BREAK_REF_NOT_A_LINE;
  }
  const TBoundRect box = line->GetOutsideRect(1);
  TBreakReference r;
  r.taken = true;
  // Both regions keep the line's own extent along its direction: a line from x = 0 to 10 clips
  // away what lies beyond x = 10.
  r.first = r.second = r.box = box;
  if (box.fMaxY - box.fMinY < kLineThickness) {
    r.first.fMinY -= kRegionReach;
    r.second.fMaxY += kRegionReach;
  } else if (box.fMaxX - box.fMinX < kLineThickness) {
    r.first.fMinX -= kRegionReach;
    r.second.fMaxX += kRegionReach;
  } else {
    // Both regions would be the line's box: every contour would give its parts twice.
    tools.Notice(BreakRefFailedText(), 0);
    return BREAK_REF_SLANTED;
  }
  // The result is built aside and copied over on success, so the refusals above leave the caller's
  // reference as it was.
  reference = r;
  tools.Notice(BreakRefTakenText(), 1000);
  tools.Refresh();
  return BREAK_REF_TAKEN;
}

std::vector<Handle(DVDrill)> ClipContourToRect(const TJobTools& tools, const DVDrill& drill, const TBoundRect& rect) {
  const DVVertexList& list = drill.m_seqVertex;
  std::vector<Handle(DVDrill)> parts;
  if (list.Length() < 2) return parts;
  // A full circle of two vertices is walked as two half arcs.
  DVVertexList path = list;
  TPoint2d centre;
  double radius = 0;
  if (list.Length() == 2 && GetContourCircle(list, centre, radius)) {
    const DVPolyVertex last = list.Last();
    const TPoint2d s = list.Point(1);
    path.Clear();
    path.Append(DVPolyVertex(s));
    // The middle vertex is the start mirrored through the centre: start (7, 0.5) and centre (5,
    // 0.5) give (3, 0.5).
    path.Append(DVPolyVertex({2 * centre.x - s.x, 2 * centre.y - s.y}, last.arc));
    path.Append(DVPolyVertex(s, last.arc));
  }
  std::vector<std::vector<TPiece>> runs;
  bool open = false;
  for (int i = 2; i <= path.Length(); ++i) {
    std::vector<TPiece> pieces;
    const TArcData arc = path.Arc(i);
    if (arc.nSense == SENSE_LINE)
      ClipLine(path.Point(i - 1), path.Point(i), rect, pieces);
    else
      ClipArc(path.Point(i - 1), path.Point(i), arc, rect, pieces);
    for (const TPiece& p : pieces) {
      // A piece continues the run when the previous one reached its segment's end and this one
      // begins at its segment's start; otherwise the path left the rectangle in between.
      if (!open || !p.fromIsStart) runs.emplace_back();
      runs.back().push_back(p);
      open = p.toIsEnd;
    }
    // A segment wholly outside breaks the chain, even if the one before it ended exactly on the
    // edge.
    if (pieces.empty()) open = false;
  }
  if (runs.empty()) return parts;
  const bool closed = IsSamePoint(path.Point(1), path.Last().pt);
  // A closed contour whose start lies inside: the last run goes on into the first.
  if (closed && runs.size() > 1 && runs.front().front().fromIsStart && runs.back().back().toIsEnd &&
      IsSamePoint(runs.back().back().to, runs.front().front().from)) {
    // The first run is appended before it is erased. For a square starting at (2,3) above the line
    // y = 0, the runs (2,3) (8,3) (8,0) and (2,0) (2,3) become (2,0) (2,3) (8,3) (8,0).
    runs.back().insert(runs.back().end(), runs.front().begin(), runs.front().end());
    runs.erase(runs.begin());
  }
  for (const std::vector<TPiece>& run : runs) {
    Handle(DVDrill) part = tools.NewDrill();
    part->m_seqVertex.Clear();
    part->AddOutlineLineVertex(run.front().from);
    for (const TPiece& p : run) part->AddOutlineVertex(p.to, p.arc);
    if (part->m_seqVertex.Length() >= 2) parts.push_back(part);
  }
  return parts;
}

int BreakByReference(const TJobTools& tools, const TBreakReference& reference) {
  if (!reference.taken) {
    tools.Warning(res::SelectLangText(res::InterfaceLanguage(), "未获取拆分参照：未拆分",
                                      "No break reference has been taken: nothing is broken", "未獲取拆分參照：未拆分"));
    return 0;
  }
  std::vector<Handle(DVDrill)> selected;
  for (const Handle(DVDrill)& d : tools.Selected())
    if (!d.IsNull() && Usable(tools, *d)) selected.push_back(d);
  std::vector<Handle(DVDrill)> added, removed;
  for (const Handle(DVDrill)& source : selected) {
    const TBoundRect r = source->GetOutsideRect(1);
    // The reference line may be selected too: its flat box does not reach kStraddle past itself,
    // so it is not broken.
    if (!Straddles(r, reference.box) || !Straddles(r, reference.first)) continue;
    for (const TBoundRect* region : {&reference.first, &reference.second}) {
      for (const Handle(DVDrill)& part : ClipContourToRect(tools, *source, *region)) {
        tools.SetProcessLayer(*part, source->m_nLayerId);
        tools.AddToImageLayer(part);
        tools.Draw(*part);
        added.push_back(part);
      }
    }
    source->m_bMarked = 0;
    source->m_nColor = 256;
    // The source loses its drawn entity but is not taken out of its layer's list here.
    source->EraseEngineEntity(1);
    removed.push_back(source);
  }
  // One record covers the whole call, and a call that broke nothing leaves no undo step.
  if (tools.pEditor && !removed.empty()) tools.pEditor->RecordReplace(added, removed);
  tools.Refresh();
  return static_cast<int>(removed.size());
}
