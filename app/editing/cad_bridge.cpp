#include "app/editing/cad_bridge.h"

#include <cmath>
#include <cstdint>

#include "app/cam/arc.h"
#include "app/cam/cam_services.h"
#include "app/cam/contour_factory.h"
#include "app/camfiles/job_data.h"
#include "app/editing/canvas_drills.h"
#include "app/editing/editor.h"
#include "app/res/string_ids.h"
#include "app/res/string_table.h"
#include "app/shell/core/logger.h"
#include "engine/api/vextral64.h"
#include "platform/core/text.h"

namespace {

// Host events the bridge follows.
constexpr int kEventEntityAdded = 132;
constexpr int kEventSelectionMoved = 136;
constexpr int kEventSelectionMirrored = 139;
constexpr int kEventGripEditDone = 163;
// Entity added is followed in draw mode only: an open adds hundreds of thousands of
// entities, and each event would cost a call into the bridge.
constexpr int kBridgeEvents[] = {136, 137, 138, 139, 163};
// The canvas inputs and the one-shot commands whose handling in the engine ends an
// edit they made: their end procedures run once the engine is done with them.
constexpr int kEditEndingEvents[] = {106, 107, 108, 109, 110, 111, 212};
// Event record fields.
constexpr int kEventId = 12001;
constexpr int kEventEntity = 12007;

// Entity kinds and their properties.
constexpr int kEntType = 5030;
constexpr int kTypeLine = 101;
constexpr int kTypePolyline = 102;
constexpr int kTypeCircle = 103;
constexpr int kTypeArc = 104;
constexpr int kTypePoint = 107;
constexpr int kTypeRectangle = 118;
constexpr int kTypeHatch = 124;
constexpr int kPointX = 5102, kPointY = 5103;
constexpr int kLineStartX = 5131, kLineStartY = 5132, kLineEndX = 5134, kLineEndY = 5135;
constexpr int kPlineFitType = 5301, kPlineClosed = 5302;
constexpr int kVertexX = 10001, kVertexY = 10002, kVertexBulge = 10021;
constexpr int kCircleX = 5201, kCircleY = 5202, kCircleRadius = 5204, kCircleStartAngle = 5208;
constexpr int kArcCentreX = 5231, kArcCentreY = 5232, kArcSweep = 5236;
constexpr int kArcStartX = 5238, kArcStartY = 5239, kArcEndX = 5243, kArcEndY = 5244;

// Drawing, layer and window properties.
constexpr int kDrwCurrentLayer = 3051;
constexpr int kDrwCurrentColour = 3084;
// A layer the DXF export leaves out; a layer switched on.
constexpr int kLayerNoExport = 4120;
constexpr int kLayerVisible = 4115;
constexpr int kWndRunningCommand = 358;
constexpr int kTableLayers = 1;

constexpr int kRecordName = 4002;
constexpr int kLayerIsJobLayer = 4118;
constexpr int kEntLayer = 5020;
constexpr int kTableBlocks = 10;
constexpr int kTypeBlockReference = 105;
constexpr int kTypeShape = 160;
constexpr int kTypeAttdef = 120;
constexpr int kEntLocked = 5026;
constexpr int kEntVisible = 5027;
constexpr int kEntHidden = 5028;
constexpr int kEntErased = 5031;
constexpr int kAttdefInvisible = 5526;
// Explode mode of the overlap removal: everything but lines, arcs, circles and
// image references is broken into its parts first.
constexpr int kExplodeKeepLinesArcsCircles = 3;
// The check compares the two blocks drawn at this pixel size.
constexpr double kComparePixelSize = 0.04;

// Layer1: where drawn contours go.
constexpr int kDrawLayerId = 8;
// A polyline vertex this close to the last one in both axes repeats it.
constexpr double kRepeatTolerance = 0.001;
constexpr double kNoBulge = 1e-6;

void EngineEventProc(GXHANDLE event) { CCadBridge::Instance().OnEngineEvent(event); }
void EditEndProc(GXHANDLE) { CCadBridge::Instance().EndCanvasEdit(); }

std::string Utf8(const char16_t* text) { return text ? platform::Utf16ToUtf8Lossy(text) : std::string(); }

// Explodes every entity of the type in the block, starting over after each one: an
// explosion changes the block's list.
void ExplodeAll(GxEngineHandle block, int type) {
  bool found = true;
  while (found) {
    found = false;
    for (GxEngineHandle e = gxBlockGetFirstEnt(block); e; e = gxBlockGetNextEnt(block, e)) {
      if (gxPropGetBool(e, 5031) || gxPropGetInt(e, kEntType) != type) continue;
      if (gxEntExplode(e, 0, 1) == 0) gxEntErase(e, 1);  // an entity that will not explode goes too
      found = true;
      break;
    }
  }
}

// What the drawing does not show is not cut: a hidden entity, and an attribute
// definition marked invisible (the exploded references leave their definitions behind).
bool Shown(GxEngineHandle e) {
  if (gxPropGetBool(e, kEntHidden)) return false;
  return gxPropGetInt(e, kEntType) != kTypeAttdef || !gxPropGetBool(e, kAttdefInvisible);
}

TPoint2d PointOf(GxEngineHandle object, int xId, int yId) {
  return {gxPropGetFloat(object, xId), gxPropGetFloat(object, yId)};
}

}  // namespace

CCadBridge& CCadBridge::Instance() {
  static CCadBridge bridge;
  return bridge;
}

bool CCadBridge::Attach(const TCadBridgeLinks& links) {
  if (m_bAttached) return true;
  if (!links.hDrawing || !links.hWindow || !links.pJob || !links.pLayers) return false;
  m_links = links;
  // Every object snap, snapping on, polar tracking on: drawing a contour is precise work.
  gxPropPutInt(m_links.hWindow, 360, 1023);
  gxPropPutBool(m_links.hWindow, 360, 1);
  gxPropPutBool(m_links.hWindow, 363, 1);
  for (int id : kBridgeEvents) gxEventSetProc(id, EngineEventProc, 0, nullptr);
  for (int id : kEditEndingEvents) gxEventEndProc(id, EditEndProc);
  m_bAttached = true;
  return true;
}

void CCadBridge::Detach() {
  if (!m_bAttached) return;
  EndDrawMode();
  for (int id : kBridgeEvents) gxEventSetProc(id, nullptr, 0, nullptr);
  for (int id : kEditEndingEvents) gxEventEndProc(id, nullptr);
  m_links = TCadBridgeLinks{};
  m_bAttached = false;
  EndCanvasEdit();
}

void CCadBridge::EndCanvasEdit() {
  m_nEditEvents = 0;
  m_nEditTotal = 0;
  m_bEditRecorded = false;
}

void CCadBridge::BeginDrawMode() {
  if (!m_bAttached) return;
  if (m_links.startDrawing) m_links.startDrawing();
  if (const TAppLayer* layer = m_links.pLayers->FindLayer(kDrawLayerId)) {
    gxPropPutHandle(m_links.hDrawing, kDrwCurrentLayer, layer->hEngineLayer);
  }
  gxPropPutInt(m_links.hDrawing, kDrwCurrentColour, 3);
  gxWndSetFocus(m_links.hWindow);
  m_bDrawMode = true;
  m_hDrawCommand = nullptr;
  gxEventSetProc(kEventEntityAdded, EngineEventProc, 0, nullptr);
}

void CCadBridge::TieDrawModeToCommand() {
  if (!m_bDrawMode) return;
  m_hDrawCommand = gxPropGetHandle(m_links.hWindow, kWndRunningCommand);
  // The canvas ran the command to its end already (in a loop of its own) and nothing
  // was drawn: nothing more comes of it.
  if (!m_hDrawCommand) EndDrawMode();
}

void CCadBridge::EndDrawMode() {
  if (m_bDrawMode && m_bAttached) gxEventSetProc(kEventEntityAdded, nullptr, 0, nullptr);
  m_bDrawMode = false;
  m_hDrawCommand = nullptr;
}

void CCadBridge::OnEngineEvent(GxEngineHandle event) {
  if (!event) return;
  const int id = gxPropGetInt(event, kEventId);
  GxEngineHandle entity = gxPropGetHandle(event, kEventEntity);
  if (id == kEventEntityAdded) {
    OnEntityAdded(entity);
  } else if ((id >= kEventSelectionMoved && id <= kEventSelectionMirrored) || id == kEventGripEditDone) {
    OnEntityEdited(entity);
  }
}

bool CCadBridge::OnEntityAdded(GxEngineHandle entity) {
  if (!m_bDrawMode || !entity) return false;
  // A tool left before it drew anything leaves draw mode behind: whatever is added
  // after its command ended (a board opened, another command's entities) is no drawing.
  const GxEngineHandle running = gxPropGetHandle(m_links.hWindow, kWndRunningCommand);
  const bool drawn = running && (!m_hDrawCommand || running == m_hDrawCommand);
  EndDrawMode();  // one drawn entity per draw mode
  if (!drawn) return false;
  std::vector<Handle(DVDrill)> drills = EntityToContours(entity);
  gxEntErase(entity, 1);
  const TAppLayer* layer = m_links.pLayers->FindLayer(kDrawLayerId);
  for (const Handle(DVDrill)& drill : drills) {
    drill->m_nLayerId = kDrawLayerId;
    if (layer) drill->m_nLayerIndex = layer->nIndex;
    AddToCurrentLayer(drill);
    m_links.pLayers->DrawDrill(*drill, 0);
  }
  if (!drills.empty()) {
    // The drawn contours are one job edit: undo takes them out again.
    // The engine records its own step for the drawn entity once this event returns:
    // that step is dropped, or the first Undo would take back an entity already gone.
    if (m_links.pEditor) {
      m_links.pEditor->RecordReplace(drills, {});
      m_links.pEditor->ForgetEngineUndoLater();
    }
    UnselectAndRedraw(m_links.hWindow, ShownBlock(m_links.hWindow), 1);
  }
  if (m_links.markModified) m_links.markModified();
  if (GxEngineHandle command = gxPropGetHandle(m_links.hWindow, kWndRunningCommand)) gxCmdExit(command);
  gxEventReturnCode(1);
  return !drills.empty();
}

int CCadBridge::EditableSelectionCount() const {
  GxEngineHandle block = ShownBlock(m_links.hWindow);
  int count = 0;
  if (!block) return 0;
  for (GxEngineHandle e = gxBlockGetFirstSel(block); e; e = gxBlockGetNextSel(block)) {
    if (gxPropGetBool(e, kEntVisible) && !gxPropGetBool(e, kEntLocked) && !gxPropGetBool(e, kEntErased)) ++count;
  }
  return count;
}

bool CCadBridge::OnEntityEdited(GxEngineHandle entity) {
  // An edit ends when the engine is done with the input that made it (EndCanvasEdit).
  // An edit the program makes through the engine has no such input: it raises one
  // event per selected entity it can edit (shown, on a layer that is on and not
  // locked; a mark on its hidden layer raises none), so those are counted at its
  // first event, and the last one closes it too.
  if (m_nEditEvents == 0) {
    m_nEditTotal = EditableSelectionCount();
    m_bEditRecorded = false;
  }
  bool changed = false;
  Handle(DVDrill) drill = DrillOfEntity(entity);
  if (!drill.IsNull() && drill->m_hEntity == entity) {
    std::vector<Handle(DVDrill)> shapes = EntityToContours(entity);
    if (!shapes.empty() && shapes.front()->m_seqVertex.Length() >= 2) {
      // The contours of one canvas edit make one record; an edit whose first entities
      // are no contours starts its own, and never joins an older edit's.
      if (m_links.pEditor) m_links.pEditor->BackupContours({drill}, m_bEditRecorded);
      m_bEditRecorded = m_links.pEditor != nullptr;
      drill->m_seqVertex = shapes.front()->m_seqVertex;
      drill->m_bRectValid = 0;
      changed = true;
    }
  }
  ++m_nEditEvents;
  if (m_nEditEvents >= m_nEditTotal) m_nEditEvents = 0;
  if (changed && m_links.pEditor) m_links.pEditor->ForgetEngineUndoLater();
  if (changed && m_links.markModified) m_links.markModified();
  gxEventReturnCode(1);
  return changed;
}

int CCadBridge::SaveDrawing(const std::u16string& path) {
  if (!m_bAttached) return 0;
  // The drawing is saved whole: split sources left undrawn go in hidden, as drawn ones.
  if (m_links.pJob && m_links.pLayers) DrawUndrawnSources(*m_links.pJob, *m_links.pLayers);
  // The hidden process layers (block borders, the work range, the head marks, and any
  // layer switched off now) stay out of the file: reopened, they would become contours.
  for (GxEngineHandle layer = gxDrwGetFirstObject(m_links.hDrawing, kTableLayers); layer;
       layer = gxDrwGetNextObject(m_links.hDrawing, layer)) {
    gxPropPutBool(layer, kLayerNoExport, gxPropGetBool(layer, kLayerVisible) ? 0 : 1);
  }
  return gxDrwSave(m_links.hDrawing, path.c_str(), 0, nullptr);
}

Handle(DVDrill) CCadBridge::NewDrill(IPrjSpec* maker) const {
  if (maker) return maker->CreateDrill2(0, 0);
  return new DVDrill(1, 1, 4);
}

void CCadBridge::Finish(const Handle(DVDrill)& drill, bool simplify, double tolerance) const {
  if (simplify) SimplifyContour(*drill, tolerance);
}

std::vector<Handle(DVDrill)> CCadBridge::EntityToContours(GxEngineHandle entity) {
  const bool simplify = m_links.vertexOptimize && m_links.vertexOptimize();
  const double tolerance = m_links.vertexOptimizeOffset ? m_links.vertexOptimizeOffset() : 0.00001;
  return ConvertEntity(entity, m_links.pContourMaker, simplify, tolerance);
}

std::vector<Handle(DVDrill)> CCadBridge::ConvertEntity(GxEngineHandle entity, IPrjSpec* maker, bool simplify,
                                                       double tolerance) {
  std::vector<Handle(DVDrill)> out;
  if (!entity) return out;
  const int type = gxPropGetInt(entity, kEntType);
  Handle(DVDrill) drill;
  switch (type) {
    case kTypeLine:
      drill = NewDrill(maker);
      drill->AddLineVertex(PointOf(entity, kLineStartX, kLineStartY));
      drill->AddOutlineVertex(PointOf(entity, kLineEndX, kLineEndY), TArcData{});
      break;
    case kTypePoint:
      // The engine exports no outline of a point: it is a contour of one vertex, which
      // the loading counts as a single point and drops.
      drill = NewDrill(maker);
      drill->AddLineVertex(PointOf(entity, kPointX, kPointY));
      break;
    case kTypeCircle: {
      const TPoint2d c = PointOf(entity, kCircleX, kCircleY);
      const double r = gxPropGetFloat(entity, kCircleRadius);
      const double a = gxPropGetFloat(entity, kCircleStartAngle);
      const TPoint2d start{c.x + r * std::cos(a), c.y + r * std::sin(a)};
      drill = NewDrill(maker);
      drill->AddLineVertex(start);
      // The full turn ends where it starts: AddOutlineVertex keeps a repeated point.
      drill->AddOutlineVertex(start, TArcData{SENSE_CW, c.x, c.y});
      break;
    }
    case kTypeArc: {
      const TPoint2d c = PointOf(entity, kArcCentreX, kArcCentreY);
      drill = NewDrill(maker);
      drill->AddLineVertex(PointOf(entity, kArcStartX, kArcStartY));
      const int sense = gxPropGetFloat(entity, kArcSweep) > 0 ? SENSE_CCW : SENSE_CW;
      drill->AddOutlineVertex(PointOf(entity, kArcEndX, kArcEndY), TArcData{sense, c.x, c.y});
      break;
    }
    case kTypeRectangle: {
      double xs[8] = {};
      double ys[8] = {};
      double bulges[8] = {};
      const int n = gxRectGetPolyline(entity, xs, ys, bulges);
      if (n <= 0) break;
      drill = NewDrill(maker);
      drill->AddLineVertex({xs[0], ys[0]});
      for (int j = 1; j < n; ++j) {
        const TPoint2d end{xs[j], ys[j]};
        if (std::fabs(bulges[j - 1]) > kNoBulge) {
          AddBulgeVertex(*drill, {xs[j - 1], ys[j - 1]}, bulges[j - 1], end);
        } else {
          drill->AddOutlineVertex(end, TArcData{});
        }
      }
      if (n < 9) drill->AddOutlineVertex({xs[0], ys[0]}, TArcData{});
      break;
    }
    case kTypePolyline:
      if (gxPropGetInt(entity, kPlineFitType) == 0) {
        GxEngineHandle v = gxPlineGetFirstVer(entity);
        if (!v) break;
        drill = NewDrill(maker);
        const TPoint2d first = PointOf(v, kVertexX, kVertexY);
        TPoint2d last = first;
        double bulge = gxPropGetFloat(v, kVertexBulge);
        drill->AddLineVertex(first);
        auto add = [&](const TPoint2d& p) {
          if (std::fabs(bulge) <= kNoBulge) {
            drill->AddOutlineVertex(p, TArcData{});
          } else {
            AddBulgeVertex(*drill, last, bulge, p);
          }
        };
        for (v = gxPlineGetNextVer(entity, v); v; v = gxPlineGetNextVer(entity, v)) {
          const TPoint2d p = PointOf(v, kVertexX, kVertexY);
          if (std::fabs(p.x - last.x) >= kRepeatTolerance || std::fabs(p.y - last.y) >= kRepeatTolerance) {
            add(p);
            last = p;
          }
          bulge = gxPropGetFloat(v, kVertexBulge);
        }
        if (gxPropGetBool(entity, kPlineClosed)) add(first);
        break;
      }
      [[fallthrough]];
    default: {
      gxExpEntity(entity, type == kTypeHatch ? 2 : 1);
      while (gxExpGetPline(0) > 0) {
        Handle(DVDrill) piece;
        double x = 0;
        double y = 0;
        while (gxExpGetVertex(&x, &y)) {
          if (piece.IsNull()) {
            piece = NewDrill(maker);
            piece->AddLineVertex({x, y});
          } else {
            piece->AddOutlineVertex({x, y}, TArcData{});
          }
        }
        if (!piece.IsNull()) {
          Finish(piece, simplify, tolerance);
          out.push_back(piece);
        }
      }
      return out;
    }
  }
  if (!drill.IsNull()) {
    Finish(drill, simplify, tolerance);
    out.push_back(drill);
  }
  return out;
}

void CCadBridge::AddToCurrentLayer(const Handle(DVDrill)& drill) {
  if (!m_links.pJob) return;
  Handle(DVImage) image = m_links.pJob->GetCurrentImage();
  AttachDrillToLayer(drill, *image->GetCurrentLayer());
  drill->m_nColor = ResetColour(*drill);
}

void CCadBridge::AddBulgeVertex(DVDrill& drill, const TPoint2d& start, double bulge, const TPoint2d& end) {
  CArc arc;
  if (!arc.SetFromBulge(start, end, bulge)) {
    drill.AddOutlineVertex(end, TArcData{});
    return;
  }
  drill.AddOutlineVertex(end, arc.GetCenterAndSense());
}

void CCadBridge::SimplifyContour(DVDrill& drill, double tolerance) {
  DVVertexList& list = drill.m_nDCode >= 4 ? drill.m_seqCenterLine : drill.m_seqVertex;
  const int n = list.Length();
  if (n <= 2) return;
  DVVertexList kept;
  kept.Append(DVPolyVertex(list.Point(1), list.Arc(1)));
  TPoint2d k = list.Point(1);
  for (int i = 2; i < n; ++i) {
    const DVPolyVertex& v = list.Value(i);
    const DVPolyVertex& next = list.Value(i + 1);
    if (!v.IsArc()) {
      if (std::hypot(v.pt.x - k.x, v.pt.y - k.y) <= tolerance) continue;
      const double cross = (v.pt.x - next.pt.x) * (k.y - next.pt.y) - (v.pt.y - next.pt.y) * (k.x - next.pt.x);
      if (!next.IsArc() && std::fabs(cross) < tolerance) continue;
    }
    kept.Append(DVPolyVertex(v.pt, v.arc));
    k = v.pt;
  }
  kept.Append(DVPolyVertex(list.Point(n), list.Arc(n)));
  list = kept;
  drill.m_bRectValid = 0;
}

DVVertexList CCadBridge::SmoothCorner(const DVPolyVertex& start1, const DVPolyVertex& end1,
                                      const DVPolyVertex& start2, const DVPolyVertex& end2, double radius) {
  DVVertexList out;
  if (radius == 0) return out;
  out.Append(DVPolyVertex(end1.pt, end1.arc));
  auto edge = [](const DVPolyVertex& from, const DVPolyVertex& to) {
    // The engine's kinds: 1 a straight segment, 0 an arc.
    GxConnEdge e{};
    e.kind = to.IsArc() ? 0 : 1;
    e.x1 = from.pt.x;
    e.y1 = from.pt.y;
    e.x2 = to.pt.x;
    e.y2 = to.pt.y;
    e.cx = to.arc.fCx;
    e.cy = to.arc.fCy;
    e.clockwise = to.arc.nSense == SENSE_CW ? 1 : 0;
    return e;
  };
  const GxConnEdge e1 = edge(start1, end1);
  const GxConnEdge e2 = edge(start2, end2);
  GxConnEdge* chain = gxEdgeSmoothConn(&e1, &e2, radius, radius);
  for (const GxConnEdge* piece = chain; piece; piece = piece->next) {
    TArcData arc;
    if (piece->kind == 0) arc = TArcData{piece->clockwise ? SENSE_CW : SENSE_CCW, piece->cx, piece->cy};
    out.Append(DVPolyVertex({piece->x2, piece->y2}, arc));
  }
  if (chain) gxEdgeSmoothConnRelease(chain);
  return out;
}

void CCadBridge::SetPendingFile(const std::u16string& path) {
  m_strPendingFile = path;
  m_bFilePending = !path.empty();
}

TOptimizeOptions CCadBridge::CurrentOptions() const {
  TOptimizeOptions options = m_links.optimizeOptions ? m_links.optimizeOptions() : TOptimizeOptions{};
  options.vertexOptimize = m_links.vertexOptimize && m_links.vertexOptimize();
  if (m_links.vertexOptimizeOffset) options.vertexOffset = m_links.vertexOptimizeOffset();
  return options;
}

void CCadBridge::MarkJobLayers() const {
  // Only the process layers count as job layers of the canvas.
  if (!m_links.hDrawing) return;
  for (GxEngineHandle layer = gxDrwGetFirstObject(m_links.hDrawing, kTableLayers); layer;
       layer = gxDrwGetNextObject(m_links.hDrawing, layer)) {
    const std::string name = Utf8(gxPropGetStr(layer, kRecordName));
    gxPropPutBool(layer, kLayerIsJobLayer, name.rfind("Layer", 0) == 0 ? 1 : 0);
  }
}

int CCadBridge::OptimizeFile() {
  if (!m_links.pJob) return 0;
  MarkJobLayers();
  if (m_bFilePending) {
    const TDrawingContours loaded = LoadDrawingContours(m_strPendingFile, CurrentOptions(), m_links.pContourMaker);
    return TakeOverContours(*m_links.pJob, loaded);
  }
  // The layer's own contours: the single points among them go.
  int singlePoints = 0;
  int kept = 0;
  DVContourList& list = m_links.pJob->GetCurrentImage()->GetCurrentLayer()->m_seqDrill;
  DVContourList keptList;
  for (const Handle(GxEntity)& object : list) {
    Handle(DVDrill) drill = Handle(DVDrill)::DownCast(object);
    if (!drill.IsNull() && drill->m_seqVertex.Length() <= 1) {
      ++singlePoints;
      continue;
    }
    keptList.Append(object);
    if (!drill.IsNull()) ++kept;
  }
  list = keptList;
  if (singlePoints) CLogger::GetInstance()->WriteLine(CLogger::WARNING, "Removed %d singlePointCnt ", singlePoints);
  return kept;
}

TDrawingContours CCadBridge::LoadDrawingContours(const std::u16string& path, const TOptimizeOptions& options,
                                                 IPrjSpec* maker, const std::function<bool()>& stop) {
  TDrawingContours out;
  if (!maker) maker = m_links.pContourMaker;
  CLogger& log = *CLogger::GetInstance();
  auto progress = [this](int percent) {
    if (m_links.progress) m_links.progress(percent);
  };
  auto stopped = [&stop, &out] {
    if (!out.cancelled && stop && stop()) out.cancelled = true;
    return out.cancelled;
  };
  if (m_strPendingFile == path) m_bFilePending = false;
  MarkJobLayers();
  GxEngineHandle temp = gxCreateDrawing();
  if (!temp) return out;
  if (m_links.status) m_links.status("Load file ...");
  out.loaded = gxDrwLoad(temp, path.c_str(), nullptr) != 0;
  if (!out.loaded) {
    const char16_t* reason = gxGetErrorStr();
    out.error = reason ? platform::Utf16ToUtf8Lossy(reason) : std::string();
  }
  if (out.loaded && options.eraseRepeatLine && !stopped()) {
    gxPropPutBool(temp, 3132, 1);
    gxPropPutBool(temp, 3133, 1);
    gxPropPutBool(temp, 3134, 0);
    gxDrwExplode(temp, kExplodeKeepLinesArcsCircles);
  }
  GxEngineHandle model = out.loaded ? gxDrwGetFirstObject(temp, kTableBlocks) : nullptr;
  GxEngineHandle copy = model ? gxDrwAddBlockCopy(temp, u"TempBlock", model) : nullptr;
  if (copy) gxBlockUpdate(copy, 1, nullptr);
  if (model && options.eraseRepeatLine && !stopped()) {
    log.WriteLine(CLogger::INFO, "%s", res::LoadText(IDS_OPTIMIZE_REMOVING_REPEAT_LINE).c_str());
    gxBlockDelOverLines(model, options.joinOffset);
    progress(30);
  }
  if (model && options.joinSegments && !stopped()) {
    log.WriteLine(CLogger::INFO, "%s", res::LoadText(IDS_OPTIMIZE_COMBINING_DATA).c_str());
    gxBlockJoinAllEx(model, options.joinOffset);
    progress(60);
  }
  if (model && copy && options.dataCompare && !stopped()) {
    log.WriteLine(CLogger::INFO, "%s", res::LoadText(IDS_OPTIMIZE_CHECKING_DATA).c_str());
    GxCompareResult* result = nullptr;
    const int same = gxBlockCompare(copy, model, &result, kComparePixelSize);
    m_nCheckResult = same ? 1 : 0;
    if (!same) {
      const std::string error = Utf8(gxGetErrorStr());
      if (!error.empty()) log.WriteLine(CLogger::INFO, "%s", error.c_str());
    }
    // The result record is named by its handle, the value the compare window is given.
    log.WriteLine(CLogger::INFO, "%s    Datahandle：%llu", same ? "Result:OK" : "Result:NG",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(result)));
    if (result && !same && m_links.compareResult) {
      m_links.compareResult(result);
    } else {
      gxBlockCompareResultRelease(result);
    }
    progress(90);
  }
  if (copy) gxDrwDeleteObject(temp, copy);
  if (model && !stopped()) {
    ExplodeAll(model, kTypeBlockReference);
    ExplodeAll(model, kTypeShape);
    if (maker) {
      GxEngineHandle current = gxPropGetHandle(temp, kDrwCurrentLayer);
      maker->SelectLayerByName(Utf8(current ? gxPropGetStr(current, kRecordName) : nullptr));
    }
    for (GxEngineHandle e = gxBlockGetFirstEnt(model); e && !stopped(); e = gxBlockGetNextEnt(model, e)) {
      if (gxPropGetBool(e, 5031) || !Shown(e)) continue;
      if (maker) {
        GxEngineHandle layer = gxPropGetHandle(e, kEntLayer);
        maker->SelectLayerByName(Utf8(layer ? gxPropGetStr(layer, kRecordName) : nullptr));
      }
      for (const Handle(DVDrill)& drill : ConvertEntity(e, maker, options.vertexOptimize, options.vertexOffset)) {
        if (drill->m_seqVertex.Length() <= 1) {
          ++out.singlePoints;
        } else {
          out.contours.push_back(drill);
        }
      }
    }
  }
  gxDeleteDrawing(temp);
  if (out.cancelled) {
    // A stopped run keeps nothing: its contours never reach a job.
    out.contours.clear();
    out.singlePoints = 0;
  }
  return out;
}

int CCadBridge::TakeOverContours(DVJobData& job, const TDrawingContours& loaded) {
  if (loaded.cancelled) return 0;
  Handle(DVImage) image = job.GetCurrentImage();
  for (const Handle(DVDrill)& drill : loaded.contours) {
    AttachDrillToLayer(drill, *image->GetCurrentLayer());
    drill->m_nColor = ResetColour(*drill);
  }
  if (loaded.singlePoints) {
    CLogger::GetInstance()->WriteLine(CLogger::WARNING, "Removed %d singlePointCnt ", loaded.singlePoints);
  }
  return static_cast<int>(loaded.contours.size());
}
