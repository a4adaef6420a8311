/*
 * Fills selected contours with hatch lines or with rings of offset contours, and records the
 * outcome with the editor for undo. Fill checks block mode and scan distance, then either hatches
 * each contour on its own, replacing it with a copy, or hatches the whole selection as one shape
 * through HatchContours. LineFill works apart from these and adds rings around or inside each
 * contour. New contours take the same steps throughout: process layer, owner, drawing, then the
 * result list, from which the undo record is made.
 */
#include "app/editing/area_fill.h"

#include <algorithm>
#include <cmath>

#include "app/cam/block.h"
#include "app/cam/block_data.h"
#include "app/cam/hatch.h"
#include "app/cam/polyline_offset.h"
#include "app/camfiles/job_data.h"
#include "app/editing/cad_bridge.h"
#include "app/editing/editor.h"
#include "app/res/string_table.h"

namespace {

constexpr double kFillDegree = 3.1415926535898 / 180;

bool InBlockMode(const TJobTools& tools) { return tools.pJob && tools.pJob->m_nBlockMode == 2; }

// The hatching takes angles in [0, π): a line at θ + π is the same line.
double HatchAngle(double degrees) {
  double a = std::fmod(degrees * kFillDegree, kPi);
  // fmod keeps the sign of its input: -45 degrees leaves -π/4, which becomes 3π/4, the same line
  // at 135 degrees.
  if (a < 0) a += kPi;
  // A remainder a hair below 0 lands just under π after the addition; it is the horizontal
  // direction and is taken as 0.
  if (a >= kPi - 1e-12) a = 0;
  return a;
}

bool ScanDistanceUsable(const TJobTools& tools, double distance) {
  // NaN fails the first comparison; infinity passes it and is caught by isfinite.
  if (distance > 0 && std::isfinite(distance)) return true;
  tools.Warning(res::SelectLangText(res::InterfaceLanguage(), "填充扫描间距必须大于0：未填充",
                                    "Fill scan distance must be above 0: nothing is filled",
                                    "填充掃描間距必須大於0：未填充"));
  return false;
}

int FillLayer(const TJobTools& tools, const TFillFields& fields) {
  // The mark layer takes no hatch in block mode: Layer1 does.
  if (InBlockMode(tools) && fields.layerId == kToolMarkLayer) return kToolLayer1;
  return fields.layerId;
}

// Joins the contour list that owns `owner` (a block) or else the current image layer.
void JoinOwnerOf(const TJobTools& tools, const Handle(DVDrill)& drill, const DVDrill& owner) {
  if (owner.m_nOwnerKind == 0 && owner.m_pOwnerBlock) {
    AttachDrillToBlock(drill, *owner.m_pOwnerBlock);
    return;
  }
  tools.AddToImageLayer(drill);
}

Handle(DVDrill) SegmentDrill(const TJobTools& tools, const THatchSegment& s, int layerId) {
  Handle(DVDrill) d = tools.NewDrill();
  d->m_seqVertex.Clear();
  d->AddOutlineLineVertex(s.start);
  d->AddOutlineLineVertex(s.end);
  d->m_nPolarity = 0;
  tools.SetProcessLayer(*d, layerId);
  return d;
}

void CommonFill(const TJobTools& tools, const TFillFields& fields, TFillResult& result) {
  const bool blockMode = InBlockMode(tools);
  const int layerId = FillLayer(tools, fields);
  for (const Handle(DVDrill)& source : tools.Selected()) {
    if (source.IsNull() || !IsFillable(tools, *source)) continue;
    Handle(DVDrill) copy = tools.NewDrill();
    copy->m_seqVertex.Clear();
    // Only the vertices and, below, the process layer pass from the source to the copy. The source
    // is noted as removed, and the hatch lines belong with the copy.
    for (const DVPolyVertex& v : source->m_seqVertex) copy->AddOutlineVertex(v.pt, v.arc);
    tools.SetProcessLayer(*copy, source->m_nLayerId);
    if (blockMode)
      JoinOwnerOf(tools, copy, *source);
    else
      tools.AddToImageLayer(copy);
    tools.Draw(*copy);
    source->EraseEngineEntity(1);
    result.removed.push_back(source);
    result.added.push_back(copy);
    // A cross fill runs a second pass at angle2Deg over the same copy, so the contour itself is
    // added only once.
    for (int pass = 0; pass < (fields.cross == 1 ? 2 : 1); ++pass) {
      DVDrillList lines;
      HatchDrill(lines, *copy, fields.scanDistance, HatchAngle(pass == 0 ? fields.angleDeg : fields.angle2Deg));
      for (const Handle(DVDrill)& line : lines) {
        line->m_nPolarity = 0;
        tools.SetProcessLayer(*line, layerId);
        // HatchDrill files the lines beside the copy already; they belong to its owner.
        RemoveDrillFromOwner(line);
        JoinOwnerOf(tools, line, *copy);
        tools.Draw(*line);
        result.added.push_back(line);
      }
    }
  }
}

// Arch and external fill hatch the whole selection as one shape, so a contour inside
// another leaves an island: every shown selected contour takes part, a fiducial of the
// Mark layer too, and an open one is closed for it. Only the fillable ones are noted.
void ShapeFill(const TJobTools& tools, const TFillFields& fields, bool serpentine, TFillResult& result) {
  std::vector<const DVVertexList*> outlines;
  std::vector<Handle(DVDrill)> sources;
  for (const Handle(DVDrill)& source : tools.Selected()) {
    if (source.IsNull() || !tools.IsUsable(*source)) continue;
    // These are pointers into the selected contours, so no vertex list may change until the last
    // pass has been hatched.
    outlines.push_back(&source->m_seqVertex);
    if (IsFillable(tools, *source)) sources.push_back(source);
  }
  result.removed = sources;
  const int layerId = FillLayer(tools, fields);
  for (int pass = 0; pass < (fields.cross == 1 ? 2 : 1); ++pass) {
    const double angle = HatchAngle(pass == 0 ? fields.angleDeg : fields.angle2Deg);
    std::vector<THatchSegment> segments = HatchContours(outlines, fields.scanDistance, angle);
    // The ordering needs the angle the segments were hatched with, because it recognises a hatch
    // line by its y after turning back by that angle.
    if (serpentine) segments = OrderHatchSegments(segments, angle);
    for (const THatchSegment& s : segments) {
      Handle(DVDrill) d = SegmentDrill(tools, s, layerId);
      tools.AddToImageLayer(d);
      tools.Draw(*d);
      result.added.push_back(d);
    }
  }
  // The selected contours stay where they are; the replace record still names them as
  // the contours the hatch came from.
  if (tools.pEditor) tools.pEditor->RecordReplace(result.added, result.removed);
}

TPoint2d Turn(const TPoint2d& p, double angle) {
  // Keeps the coordinates of horizontal hatching exactly as they are.
  if (angle == 0) return p;
  const double c = std::cos(angle), s = std::sin(angle);
  return {p.x * c - p.y * s, p.x * s + p.y * c};
}

// A list's points with arcs as fine chords.
std::vector<TPoint2d> Flatten(const DVVertexList& list) {
  std::vector<TPoint2d> points;
  for (int i = 1; i <= list.Length(); ++i) {
    const TPoint2d b = list.Point(i);
    const TArcData arc = list.Arc(i);
    // The arc stored with a point describes the edge that arrives at it, so the arc of the first
    // point has no edge and is passed over.
    if (i > 1 && arc.nSense != SENSE_LINE) {
      const TPoint2d a = list.Point(i - 1);
      const TPoint2d c = arc.Centre();
      const double r = Distance(a, c);
      const double a0 = std::atan2(a.y - c.y, a.x - c.x);
      double sweep = std::atan2(b.y - c.y, b.x - c.x) - a0;
      // Brings the sweep to the sign of the arc's sense. When start and end coincide the sweep is
      // 0 and becomes a full turn, which is how a circle stored as two equal points comes out
      // whole.
      if (arc.nSense == SENSE_CCW)
        while (sweep <= 1e-12) sweep += kTwoPi;
      else
        while (sweep >= -1e-12) sweep -= kTwoPi;
      // A chord spans about π/64, so a quarter circle gets about 32 of them, and a short arc still
      // gets 8.
      const int steps = std::max(8, static_cast<int>(std::fabs(sweep) / (kPi / 64)));
      for (int k = 1; k < steps; ++k) {
        const double t = a0 + sweep * k / steps;
        points.push_back({c.x + r * std::cos(t), c.y + r * std::sin(t)});
      }
    }
    // The end point is added as stored and not computed from the angle, so neighbouring edges meet
    // exactly.
    points.push_back(b);
  }
  return points;
}

}  // namespace

bool IsFillable(const TJobTools& tools, const DVDrill& drill) {
  return tools.IsUsable(drill) && drill.m_nLayerId != kToolMarkLayer && drill.IsClosed();
}

std::vector<THatchSegment> HatchContours(const std::vector<const DVVertexList*>& contours, double spacing,
                                         double angle) {
  std::vector<THatchSegment> segments;
  if (!(spacing > 0) || !std::isfinite(spacing)) return segments;
  // Work with horizontal lines: turn the contours by -angle.
  std::vector<std::vector<TPoint2d>> rings;
  double minY = 1e300, maxY = -1e300;
  for (const DVVertexList* list : contours) {
    std::vector<TPoint2d> ring = Flatten(*list);
    for (TPoint2d& p : ring) {
      p = Turn(p, -angle);
      minY = std::min(minY, p.y);
      maxY = std::max(maxY, p.y);
    }
    if (ring.size() >= 3) rings.push_back(std::move(ring));
  }
  if (rings.empty()) return segments;
  // Lines lie on whole multiples of the spacing counted from the origin, not from the contour, so
  // separate contours hatched alike line up. With y from 0.25 to 1.05 and spacing 0.2, k runs from
  // 2 to 5, giving y = 0.4, 0.6, 0.8 and 1.0. The 1e-9 keeps a line that rounding has pushed just
  // past the edge.
  const double first = std::ceil(minY / spacing - 1e-9);
  const double last = std::floor(maxY / spacing + 1e-9);
  std::vector<double> xs;
  for (double k = first; k <= last; k += 1) {
    const double y = k * spacing;
    xs.clear();
    for (const std::vector<TPoint2d>& ring : rings) {
      for (std::size_t i = 0; i < ring.size(); ++i) {
        const TPoint2d& a = ring[i];
        // The modulo joins the last point to the first, which closes an open contour. If the first
        // point is already repeated at the end, this edge has no height and adds no crossing.
        const TPoint2d& b = ring[(i + 1) % ring.size()];
        // Half-open in y, so a line through a vertex counts it once.
        if ((a.y <= y && y < b.y) || (b.y <= y && y < a.y)) xs.push_back(a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y));
      }
    }
    std::sort(xs.begin(), xs.end());
    // Sorted crossings are taken in pairs, entering and leaving the shape. Crossings at 0, 2, 3
    // and 5 give segments 0 to 2 and 3 to 5, and the gap between them is the island.
    for (std::size_t i = 0; i + 1 < xs.size(); i += 2) {
      if (xs[i + 1] - xs[i] < 1e-9) continue;
      segments.push_back({Turn({xs[i], y}, angle), Turn({xs[i + 1], y}, angle)});
    }
  }
  return segments;
}

// Arranges segments in a serpentine path: every second hatch line is run backwards, so the end of
// one line is near the start of the next. The input must come line by line, as HatchContours
// delivers it, since only neighbours in the list are compared.
std::vector<THatchSegment> OrderHatchSegments(const std::vector<THatchSegment>& segments, double angle) {
  if (segments.size() < 2) return segments;
  std::vector<THatchSegment> turned;
  for (const THatchSegment& s : segments) turned.push_back({Turn(s.start, -angle), Turn(s.end, -angle)});
  std::vector<THatchSegment> ordered;
  std::vector<THatchSegment> line;
  int lineNumber = 0;
  auto flush = [&] {
    if (line.empty()) return;
    // Both the order of the segments and the direction of each are turned. If the first line holds
    // A, B and the second C, D, the path is A, B, then D and C, each from end to start.
    if (lineNumber % 2 == 1) {
      std::reverse(line.begin(), line.end());
      for (THatchSegment& s : line) std::swap(s.start, s.end);
    }
    ordered.insert(ordered.end(), line.begin(), line.end());
    line.clear();
    ++lineNumber;
  };
  for (std::size_t i = 0; i < turned.size(); ++i) {
    // Segments whose y differs by no more than 0.001 count as one line, which absorbs the rounding
    // from turning them there and back.
    if (i > 0 && std::fabs(turned[i].start.y - turned[i - 1].start.y) > 0.001) flush();
    line.push_back(turned[i]);
  }
  // The loop flushes a line only when the next one begins, so the last line is still waiting here.
  flush();
  for (THatchSegment& s : ordered) s = {Turn(s.start, angle), Turn(s.end, angle)};
  return ordered;
}

TFillResult Fill(const TJobTools& tools, const TFillFields& fields) {
  TFillResult result;
  if (InBlockMode(tools) && fields.type != FILL_COMMON) {
    tools.Info(kFillBlockModeText);
    result.refused = true;
    return result;
  }
  if (!ScanDistanceUsable(tools, fields.scanDistance)) {
    result.refused = true;
    return result;
  }
  if (fields.type == FILL_ARCH || fields.type == FILL_EXTERNAL) {
    // Only the external fill asks for the serpentine order; the arch fill keeps the order in which
    // HatchContours produced the lines.
    ShapeFill(tools, fields, fields.type == FILL_EXTERNAL, result);
  } else {
    // The common fill changes contours and engine entities under the drawing lock, so a
    // job thread or a redraw of the status monitor does not meet them half made.
    const std::shared_ptr<void> held = tools.HoldDrawing();
    CommonFill(tools, fields, result);
    if (tools.pEditor) tools.pEditor->RecordReplace(result.added, result.removed);
  }
  // The drawing lock of the common fill has gone out of scope by now, so the refresh runs without
  // it.
  tools.Refresh();
  return result;
}

TFillResult LineFill(const TJobTools& tools, const TFillFields& fields) {
  TFillResult result;
  const double d = fields.lineDistance;
  if (fields.lineCount < 1 || !std::isfinite(d)) {
    tools.Warning(res::SelectLangText(res::InterfaceLanguage(), "线填充的条数须不小于1且须有间距：未填充",
                                      "Line fill needs a count of 1 or more and a distance: nothing is filled",
                                      "線填充的條數須不小於1且須有間距：未填充"));
    result.refused = true;
    return result;
  }
  std::vector<Handle(DVDrill)> kept;
  std::vector<Handle(DVDrill)> turned;
  for (const Handle(DVDrill)& drill : tools.Selected()) {
    if (drill.IsNull() || !tools.IsUsable(*drill)) continue;
    // Closed contours are brought to one direction so that the sign of the offset means the same
    // side for each of them. Open contours keep their direction, which decides their right side.
    if (drill->m_seqVertex.Length() > 2 && drill->IsClosed() && !IsListClockwise(drill->m_seqVertex)) {
      turned.push_back(drill);
    }
    kept.push_back(drill);
  }
  // The sources it turns round and the rings it adds are one undo step: undo takes
  // back this fill, not the edit before it.
  if (tools.pEditor) {
    // The group stays open until EndGroup below. The breaks in between leave only the inner loop;
    // a return added there would leave the group open.
    tools.pEditor->BeginGroup();
    // The backup has to come before the reversal, or undo would bring back the contours already
    // turned.
    if (!turned.empty()) tools.pEditor->BackupContours(turned);
  }
  for (const Handle(DVDrill)& drill : turned) {
    ReverseVertexList(drill->m_seqVertex);
    tools.Redraw(*drill);
  }
  const bool inwards = (fields.rightOrOut && d < 0) || (!fields.rightOrOut && d > 0);
  for (const Handle(DVDrill)& source : kept) {
    const double halfHeight = [&] {
      const TBoundRect r = source->GetOutsideRect(1);
      return (r.fMaxY - r.fMinY) / 2;
    }();
    TPoint2d centre;
    double radius = 0;
    const bool circle = GetContourCircle(source->m_seqVertex, centre, radius) != 0;
    const bool closed = source->IsClosed() != 0;
    for (int i = 1; i <= fields.lineCount; ++i) {
      // Each ring is measured from the source and not from the ring before it, so offset errors do
      // not add up.
      const double amount = i * d;
      // An inward ring deeper than half the height has no room left. For a contour 10 high and a
      // distance of 2, rings come at 2 and 4, and 6 exceeds 5 and ends the loop. An open contour
      // has no inside, so this limit does not apply to it.
      if (inwards && std::fabs(amount) > halfHeight && (circle || closed)) break;
      Handle(DVDrill) ring;
      if (circle) {
        // A circle's ring is the circle of the shifted radius, exactly.
        const double r = fields.rightOrOut ? radius + amount : radius - amount;
        // A shrinking radius only gets smaller with further rings, so the loop ends here instead
        // of skipping one.
        if (!(r > 0)) break;
        ring = tools.NewDrill();
        ring->m_seqVertex.Clear();
        const DVPolyVertex last = source->m_seqVertex.Last();
        // Start and end are the same point, and the arc between them is the full circle, running
        // in the same sense as the source's last arc.
        ring->AddOutlineLineVertex({centre.x + r, centre.y});
        ring->AddOutlineVertex({centre.x + r, centre.y}, TArcData{last.arc.nSense, centre.x, centre.y});
      } else {
        bool isClosed = false;
        std::vector<TBulgeVertex> poly = DrillToBulgeVertices(*source, isClosed);
        std::vector<TBulgeVertex> offset = OffsetPolyline(poly, isClosed, fields.rightOrOut ? amount : -amount);
        // Fewer than two vertices make no edge, so this contour gets no further rings.
        if (offset.size() < 2) break;
        ring = source->Clone();
        ring->m_seqVertex.Clear();
        ring->AddOutlineLineVertex(offset[0].Pos());
        // A bulge belongs to the vertex where its edge starts, so the edge to vertex k takes the
        // bulge of k - 1.
        for (std::size_t k = 1; k < offset.size(); ++k)
          CCadBridge::AddBulgeVertex(*ring, offset[k - 1].Pos(), offset[k - 1].bulge, offset[k].Pos());
      }
      tools.SetProcessLayer(*ring, source->m_nLayerId);
      JoinOwnerOf(tools, ring, *source);
      tools.Draw(*ring);
      result.added.push_back(ring);
    }
  }
  if (tools.pEditor) {
    // The removed list is empty because the sources stay in the job; undo takes away only the
    // rings and restores the turned contours from the backup.
    if (!result.added.empty()) tools.pEditor->RecordReplace(result.added, {});
    tools.pEditor->EndGroup();
  }
  tools.Refresh();
  return result;
}
