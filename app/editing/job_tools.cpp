/*
 * Gives the geometry tools shared access to the job, layer table, engine window and log, plus the
 * vertex-list maths they need. The wrappers prefer a hook or pointer set in the struct; without
 * one they use a canvas or logger default, or do nothing, which lets the tools run without a
 * canvas. NewDrill hands out a loose contour that belongs to no layer until AddToImageLayer
 * attaches it. SignedArea, fed by ArcSweep, settles the direction of a path, and ReverseVertexList
 * turns it round.
 */
#include "app/editing/job_tools.h"

#include <cmath>

#include "app/cam/block_data.h"
#include "app/cam/cam_services.h"
#include "app/cam/contour_factory.h"
#include "app/camfiles/job_data.h"
#include "app/editing/canvas_drills.h"
#include "app/editing/editor.h"
#include "app/shell/core/logger.h"

Handle(DVDrill) TJobTools::NewDrill() const {
  if (pContourMaker) return pContourMaker->CreateDrill(0, 0);
  return new DVDrill(1, 1, 4);
}

std::vector<Handle(DVDrill)> TJobTools::Selected() const {
  if (selection) return selection();
  return SelectedCanvasDrills(ShownBlock(hWindow));
}

bool TJobTools::IsUsable(const DVDrill& drill) const {
  if (usable) return usable(drill);
  return IsDrillUsable(drill);
}

void TJobTools::SetProcessLayer(DVDrill& drill, int layerId) const {
  // Stored even when the table does not know the id; the layer index and the engine layer then
  // stay as they were.
  drill.m_nLayerId = layerId;
  if (pLayers) {
    if (const TAppLayer* layer = pLayers->FindLayer(layerId)) {
      drill.m_nLayerIndex = layer->nIndex;
      // A contour not drawn yet has no entity to move, so only its own fields change.
      if (drill.m_hEntity && layer->hEngineLayer)
        CamServices::Engine().PropPutHandle(drill.m_hEntity, GXP_ENT_LAYER, layer->hEngineLayer);
    }
  }
  drill.m_nColor = ResetColour(drill);
}

void TJobTools::AddToImageLayer(const Handle(DVDrill)& drill) const {
  if (!pJob) return;
  AttachDrillToLayer(drill, *pJob->GetCurrentImage()->GetCurrentLayer());
}

void TJobTools::Draw(DVDrill& drill) const {
  // The outline is tested even for kinds whose WorkList is the centre line, so it has to be built
  // before drawing.
  if (drill.m_seqVertex.IsEmpty()) {
    Warning("Drill have no vertex, can't display!");
    return;
  }
  if (pLayers) pLayers->DrawDrill(drill, 0);
}

void TJobTools::Redraw(DVDrill& drill) const {
  // Marked stale before the redraw, so that the old extents do not pass as valid while it runs.
  drill.m_bRectValid = 0;
  if (pLayers) pLayers->RedrawDrill(drill, 0);
}

void TJobTools::Refresh() const {
  if (hWindow) UnselectAndRedraw(hWindow, ShownBlock(hWindow));
}

void TJobTools::Info(const std::string& text) const {
  if (logInfo)
    logInfo(text);
  else
    CLogger::GetInstance()->WriteLine(CLogger::INFO, "%s", text.c_str());
}

void TJobTools::Warning(const std::string& text) const {
  if (logWarning)
    logWarning(text);
  else
    CLogger::GetInstance()->WriteLine(CLogger::WARNING, "%s", text.c_str());
}

void TJobTools::Notice(const std::string& text, int timeoutMs) const {
  if (notice)
    notice(text, timeoutMs);
  else
    Warning(text);
}

// The caller must keep the returned holder in a variable: a discarded one gives the lock back at
// once. Null means no lock is in use, not a failure.
std::shared_ptr<void> TJobTools::HoldDrawing() const { return holdDrawing ? holdDrawing() : nullptr; }

void TJobTools::MarkModified() const {
  if (markModified) markModified();
}

DVVertexList& WorkList(DVDrill& drill) { return drill.m_nDCode >= 4 ? drill.m_seqCenterLine : drill.m_seqVertex; }

namespace {

// The sweep of the arc ending at `to`, signed counter-clockwise; a closed arc is a
// full turn.
double ArcSweep(const TPoint2d& from, const TPoint2d& to, const TArcData& arc) {
  const TPoint2d c = arc.Centre();
  const double a0 = std::atan2(from.y - c.y, from.x - c.x);
  const double a1 = std::atan2(to.y - c.y, to.x - c.x);
  double sweep = a1 - a0;
  // The angle difference can have the wrong sign where atan2 wraps: counter-clockwise from 170° to
  // -170° gives -340°, and one added turn makes it 20°. Equal ends give 0, which the tolerance
  // turns into a full turn.
  if (arc.nSense == SENSE_CCW) {
    while (sweep <= 1e-12) sweep += kTwoPi;
  } else {
    while (sweep >= -1e-12) sweep -= kTwoPi;
  }
  return sweep;
}

}  // namespace

double SignedArea(const DVVertexList& list) {
  double twice = 0;
  auto add = [&twice](const TPoint2d& a, const TPoint2d& b) { twice += a.x * b.y - b.x * a.y; };
  for (int i = 2; i <= list.Length(); ++i) {
    const TPoint2d a = list.Point(i - 1);
    const TPoint2d b = list.Point(i);
    // Arc data sits on the vertex that ends the segment, so point i carries the arc from i - 1 to
    // i.
    const TArcData arc = list.Arc(i);
    if (arc.nSense == SENSE_LINE) {
      add(a, b);
      continue;
    }
    // Arcs are summed as fine chords: enough for a sense test.
    const TPoint2d c = arc.Centre();
    const double r = Distance(a, c);
    const double a0 = std::atan2(a.y - c.y, a.x - c.x);
    const double sweep = ArcSweep(a, b, arc);
    constexpr int kSteps = 32;
    TPoint2d prev = a;
    for (int k = 1; k <= kSteps; ++k) {
      const double t = a0 + sweep * k / kSteps;
      // The last chord ends on the stored vertex itself, so rounding leaves no gap before the next
      // segment.
      const TPoint2d p = k == kSteps ? b : TPoint2d{c.x + r * std::cos(t), c.y + r * std::sin(t)};
      add(prev, p);
      prev = p;
    }
  }
  // Closes an open list; when the last point repeats the first, this adds nothing. The unit square
  // taken counter-clockwise sums to 2, hence area 1.
  if (list.Length() >= 2) add(list.Point(list.Length()), list.Point(1));
  return twice / 2;
}

// Two points are enough because one closed arc makes a full circle; two straight points enclose no
// area and give false.
bool IsListClockwise(const DVVertexList& list) { return list.Length() >= 2 && SignedArea(list) < 0; }

void ReverseVertexList(DVVertexList& list) {
  const int n = list.Length();
  if (n < 2) return;
  DVVertexList reversed;
  reversed.Reserve(n);
  // The new first vertex needs no arc, as no segment ends there. Points 1, 2, 3 become 3, 2, 1,
  // where 2 takes the arc formerly on 3 and 1 the one formerly on 2.
  reversed.Append(DVPolyVertex(list.Point(n)));
  for (int i = n - 1; i >= 1; --i) reversed.Append(DVPolyVertex(list.Point(i), ReverseArcSense(list.Arc(i + 1))));
  list = std::move(reversed);
}

void ShiftDrill(DVDrill& drill, double dx, double dy) {
  DVDrill::TranslateVertices(drill.m_seqVertex, dx, dy);
  DVDrill::TranslateVertices(drill.m_seqCenterLine, dx, dy);
  drill.m_bRectValid = 0;
}
