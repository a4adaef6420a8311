#include "app/editing/editor.h"

#include <cmath>
#include <utility>

#include "app/cam/cam_services.h"
#include "app/cam/prj_spec.h"
#include "app/camfiles/job_data.h"
#include "app/editing/canvas_drills.h"
#include "engine/api/vextral64.h"

namespace {

constexpr int kZoomExtentsCommand = 403;

// Every contour the job holds, shown or not: the images' layers (the unsplit source
// contours of a block job among them), the blocks and the free layer.
void VisitEveryDrill(DVJobData& job, const std::function<void(DVDrill&)>& visit) {
  auto walk = [&visit](const DVContourList& list) {
    for (const Handle(GxEntity)& object : list) {
      Handle(DVDrill) drill = Handle(DVDrill)::DownCast(object);
      if (!drill.IsNull()) visit(*drill);
    }
  };
  for (const Handle(DVImage)& image : job.m_seqImages) {
    for (const Handle(DVLayer)& layer : image->m_seqLayers) walk(layer->m_seqDrill);
  }
  for (const shared_ptr_s<DVBlock>& block : job.m_blockData.m_seqBlocks) {
    if (block) walk(block->m_seqDrill);
  }
  if (!job.m_blockData.m_hFreeLayer.IsNull()) walk(job.m_blockData.m_hFreeLayer->m_seqDrill);
}

// Draws a contour again after its geometry changed; a contour hidden before (a source
// contour of a split) stays hidden.
void RedrawKeepingState(DVDrill& drill, IAppLayerTable& layers) {
  if (!drill.m_hEntity) return;
  const bool hidden = gxPropGetBool(drill.m_hEntity, GXP_ENT_HIDDEN) != 0;
  drill.EraseEngineEntity(1);
  layers.DrawDrill(drill, 0);
  if (hidden && drill.m_hEntity) gxPropPutBool(drill.m_hEntity, GXP_ENT_HIDDEN, 1);
}

// Puts a new contour into the list that owns the old one.
void AdoptLikeSibling(const Handle(DVDrill)& drill, const DVDrill& sibling) {
  if (sibling.m_nOwnerKind == 0 && sibling.m_pOwnerBlock) {
    AttachDrillToBlock(drill, *sibling.m_pOwnerBlock);
  } else if (sibling.m_pLayer) {
    AttachDrillToLayer(drill, *sibling.m_pLayer);
  }
}

// The same path travelled the other way: the arc of each segment moves to the
// segment's new end vertex with its sense swapped.
DVVertexList ReversedVertices(const DVVertexList& list) {
  DVVertexList out;
  const int n = list.Length();
  for (int i = n; i >= 1; --i) {
    TArcData arc;
    if (i < n) arc = ReverseArcSense(list.Arc(i + 1));
    out.Append(DVPolyVertex(list.Point(i), arc));
  }
  return out;
}

TPoint2d FirstPoint(const DVDrill& d) { return d.m_seqVertex.First().pt; }
TPoint2d LastPoint(const DVDrill& d) { return d.m_seqVertex.Last().pt; }

}  // namespace

DVEditor::DVEditor(DVJobData& job, IAppLayerTable& layers, std::function<GxEngineHandle()> window, IPrjSpec* contourMaker)
    : m_job(job), m_layers(layers), m_window(std::move(window)), m_pContourMaker(contourMaker) {}

GxEngineHandle DVEditor::Block() const { return ShownBlock(Window()); }

Handle(DVDrill) DVEditor::NewDrill() const {
  if (m_pContourMaker) return m_pContourMaker->CreateDrill2(0, 0);
  return new DVDrill(1, 1, 4);
}

void DVEditor::TransformAll(const std::function<TPoint2d(const TPoint2d&)>& map, bool swapArcSense,
                            bool swapBlockSize) {
  VisitEveryDrill(m_job, [&](DVDrill& drill) {
    for (DVVertexList* list : {&drill.m_seqVertex, &drill.m_seqCenterLine}) {
      list->ChangeEach([&](DVPolyVertex& v) {
        v.pt = map(v.pt);
        if (v.IsArc()) {
          const TPoint2d c = map(v.arc.Centre());
          v.arc.fCx = c.x;
          v.arc.fCy = c.y;
          if (swapArcSense) v.arc = ReverseArcSense(v.arc);
        }
      });
    }
    drill.m_bRectValid = 0;
    RedrawKeepingState(drill, m_layers);
  });
  for (const shared_ptr_s<DVBlock>& block : m_job.m_blockData.m_seqBlocks) {
    if (!block) continue;
    const TPoint2d c = map({block->m_fCenterX, block->m_fCenterY});
    block->m_fCenterX = c.x;
    block->m_fCenterY = c.y;
    if (swapBlockSize) std::swap(block->m_fWidth, block->m_fHeight);
  }
  if (GxEngineHandle block = Block()) gxBlockUpdate(block, 1, nullptr);
  if (GxEngineHandle window = Window()) gxWndRedraw(window);
}

void DVEditor::MoveOrigin(double x, double y, bool /*recordUndo*/) {
  TransformAll([x, y](const TPoint2d& p) { return TPoint2d{p.x - x, p.y - y}; }, false, false);
}

bool DVEditor::SetOriginAtSelection(int corner) {
  TBoundRect r;
  if (!GetSelectionRect(r)) return false;
  TPoint2d origin;
  switch (corner) {
    case ORIGIN_CENTRE: origin = {(r.fMinX + r.fMaxX) / 2, (r.fMinY + r.fMaxY) / 2}; break;
    case ORIGIN_TOP_LEFT: origin = {r.fMinX, r.fMaxY}; break;
    case ORIGIN_TOP_RIGHT: origin = {r.fMaxX, r.fMaxY}; break;
    case ORIGIN_BOTTOM_LEFT: origin = {r.fMinX, r.fMinY}; break;
    default: origin = {r.fMaxX, r.fMinY}; break;
  }
  MoveOrigin(origin.x, origin.y, true);
  if (GxEngineHandle window = Window()) gxWndExeCommand(window, kZoomExtentsCommand, 0);
  return true;
}

void DVEditor::Mirror(int axis, bool /*recordUndo*/) {
  if (axis == MIRROR_NEGATE_X) {
    TransformAll([](const TPoint2d& p) { return TPoint2d{-p.x, p.y}; }, true, false);
  } else {
    TransformAll([](const TPoint2d& p) { return TPoint2d{p.x, -p.y}; }, true, false);
  }
}

void DVEditor::Rotate(double degrees, bool /*recordUndo*/) {
  const double a = degrees * kDegree;
  // Whole quarter turns use exact sines, so a turned grid stays on its coordinates.
  double c = std::cos(a);
  double s = std::sin(a);
  bool swap = false;
  const double quarters = degrees / 90.0;
  if (std::fabs(quarters - std::round(quarters)) < 1e-12) {
    const int q = ((static_cast<int>(std::lround(quarters)) % 4) + 4) % 4;
    const double cs[4] = {1, 0, -1, 0};
    const double sn[4] = {0, 1, 0, -1};
    c = cs[q];
    s = sn[q];
    // A block turned by an odd number of quarter turns lies the other way round.
    swap = q % 2 == 1;
  }
  TransformAll([c, s](const TPoint2d& p) { return TPoint2d{p.x * c + p.y * s, p.y * c - p.x * s}; }, false, swap);
}

bool DVEditor::GetSelectionRect(TBoundRect& rect) const {
  rect = TBoundRect{};
  bool any = false;
  for (const Handle(DVDrill)& drill : SelectedCanvasDrills(Block())) {
    if (!IsDrillValid(*drill)) continue;
    const TBoundRect r = drill->GetOutsideRect(0);
    rect.Widen(r.fMinX, r.fMinY);
    rect.Widen(r.fMaxX, r.fMaxY);
    any = true;
  }
  return any;
}

int DVEditor::EraseSelection() {
  GxEngineHandle block = Block();
  int count = 0;
  for (const Handle(DVDrill)& drill : SelectedCanvasDrills(block)) {
    if (!IsDrillValid(*drill)) continue;
    drill->m_bMarked = 0;
    if (IsDrillVisible(*drill)) {
      drill->m_nColor = 256;
      drill->ApplyEngineStyle();
    }
    drill->EraseEngineEntity(1);
    RemoveDrillFromOwner(drill);
    ++count;
  }
  UnselectAndRedraw(Window(), block);
  return count;
}

int DVEditor::BreakIntoSegments() {
  GxEngineHandle block = Block();
  int count = 0;
  for (const Handle(DVDrill)& drill : SelectedCanvasDrills(block)) {
    if (!IsDrillUsable(*drill)) continue;
    TPoint2d centre;
    double radius = 0;
    if (GetContourCircle(drill->m_seqVertex, centre, radius)) continue;
    const DVVertexList& list = drill->m_seqVertex;
    if (list.Length() < 3) continue;
    for (int i = 2; i <= list.Length(); ++i) {
      Handle(DVDrill) piece = NewDrill();
      piece->SetLayer(drill->m_nLayerId);
      piece->m_nLineTypeId = drill->m_nLineTypeId;
      piece->m_bMarked = drill->m_bMarked;
      piece->m_nColor = ResetColour(*piece);
      piece->AddOutlineVertex(list.Point(i - 1), TArcData{});
      piece->AddOutlineVertex(list.Point(i), list.Arc(i));
      AdoptLikeSibling(piece, *drill);
      m_layers.DrawDrill(*piece, 0);
    }
    drill->EraseEngineEntity(1);
    RemoveDrillFromOwner(drill);
    ++count;
  }
  UnselectAndRedraw(Window(), block, 1);
  return count;
}

int DVEditor::JoinContours(std::vector<Handle(DVDrill)>& drills, double tolerance) {
  int joins = 0;
  auto open = [](const Handle(DVDrill)& d) {
    return !d.IsNull() && d->m_seqVertex.Length() >= 2 && !IsListClosed(d->m_seqVertex);
  };
  bool changed = true;
  while (changed) {
    changed = false;
    for (std::size_t i = 0; i < drills.size() && !changed; ++i) {
      if (!open(drills[i])) continue;
      for (std::size_t j = 0; j < drills.size() && !changed; ++j) {
        if (i == j || !open(drills[j])) continue;
        DVDrill& a = *drills[i];
        DVDrill& b = *drills[j];
        DVVertexList tail;
        bool prepend = false;
        if (IsSamePoint(LastPoint(a), FirstPoint(b), tolerance)) {
          tail = b.m_seqVertex;
        } else if (IsSamePoint(LastPoint(a), LastPoint(b), tolerance)) {
          tail = ReversedVertices(b.m_seqVertex);
        } else if (IsSamePoint(FirstPoint(a), LastPoint(b), tolerance)) {
          tail = b.m_seqVertex;
          prepend = true;
        } else if (IsSamePoint(FirstPoint(a), FirstPoint(b), tolerance)) {
          tail = ReversedVertices(b.m_seqVertex);
          prepend = true;
        } else {
          continue;
        }
        DVVertexList joined;
        const DVVertexList& first = prepend ? tail : a.m_seqVertex;
        const DVVertexList& second = prepend ? a.m_seqVertex : tail;
        for (const DVPolyVertex& v : first) joined.Append(DVPolyVertex(v.pt, v.arc));
        for (int k = 2; k <= second.Length(); ++k) {
          joined.Append(DVPolyVertex(second.Point(k), second.Arc(k)));
        }
        a.m_seqVertex = joined;
        a.m_bRectValid = 0;
        drills[j]->EraseEngineEntity(1);
        RemoveDrillFromOwner(drills[j]);
        drills.erase(drills.begin() + static_cast<std::ptrdiff_t>(j));
        ++joins;
        changed = true;
      }
    }
  }
  if (joins) {
    for (const Handle(DVDrill)& d : drills) {
      if (!d.IsNull() && d->m_hEntity) RedrawKeepingState(*d, m_layers);
    }
    UnselectAndRedraw(Window(), Block(), 1);
  }
  return joins;
}

int DVEditor::ShowVertexMarks() {
  int count = 0;
  for (const Handle(DVDrill)& drill : SelectedCanvasDrills(Block())) {
    if (!IsDrillUsable(*drill)) continue;
    const DVVertexList& list = drill->m_seqVertex;
    const int last = IsListClosed(list) ? list.Length() - 1 : list.Length();
    for (int i = 1; i <= last; ++i) {
      Handle(DVMarker) mark = new DVMarker(list.Point(i).x, list.Point(i).y);
      m_job.AddMarker(mark);
      if (m_drawMarker) m_drawMarker(*mark);
      ++count;
    }
  }
  return count;
}
