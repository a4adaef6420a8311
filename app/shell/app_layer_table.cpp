#include "app/shell/app_layer_table.h"

#include "app/cam/worker_pool.h"

#include <algorithm>
#include <atomic>

#include "app/cam/arc.h"
#include "app/cam/drill.h"
#include "app/cam/worker_pool.h"
#include "app/res/string_table.h"
#include "app/shell/core/logger.h"
#include "app/shell/engine_texts.h"
#include "app/shell/gx_event_handler.h"
#include "app/shell/gx_props.h"
#include "engine/api/vextral64.h"
#include "platform/core/text.h"

namespace {

constexpr int kMarkerLayerId = 47;
// Arc ends closer than this are a tiny arc drawn as a line; closer than the full-circle
// limit they are one point and the arc is a whole circle.
constexpr double kArcChordMin = 5e-4;
constexpr double kFullCircleChord = 5e-6;
// Line-type ids the table gives out; far above the small ids of job files.
constexpr int kLineTypeIdBase = 0x40000000;

std::atomic<IGxEventHandler*> g_eventHandler{nullptr};

// The engine calls this for the canvas's mouse-move and right-button events.
void CanvasEventProc(GXHANDLE record) {
  IGxEventHandler* handler = g_eventHandler.load();
  if (!handler) return;
  const int id = gxPropGetInt(record, gxid::kEvId);
  GXHANDLE window = gxPropGetHandle(record, gxid::kEvWindow);
  GXHANDLE drawing = gxPropGetHandle(record, gxid::kEvDrawing);
  GXHANDLE block = gxPropGetHandle(record, gxid::kEvBlock);
  const double x = gxPropGetFloat(record, gxid::kEvX);
  const double y = gxPropGetFloat(record, gxid::kEvY);
  // The engine's mouse events carry the cursor's pixel in integers 2 and 3 and the Shift
  // and Ctrl states in 4 and 5.
  const int i1 = gxPropGetInt(record, gxid::kEvInt1);
  const int px = gxPropGetInt(record, gxid::kEvInt2);
  const int py = gxPropGetInt(record, gxid::kEvInt3);
  const int i2 = gxPropGetInt(record, gxid::kEvInt4);
  if (id == gxid::kEventMouseMove) {
    handler->OnMouseMove(window, drawing, block, x, y, i1, i2, px, py);
  } else if (id == gxid::kEventRButtonDown) {
    handler->OnRButtonDown(window, drawing, block, x, y, i1, i2, px, py);
  }
  gxEventReturnCode(id == gxid::kEventMouseMove || id == gxid::kEventRButtonDown ? 1 : 0);
}

}  // namespace

CAppLayerTable::~CAppLayerTable() {
  if (m_hDrawing) gxDeleteDrawing(m_hDrawing);
  if (m_hWindow) gxDeleteWindow(m_hWindow);
}

int CAppLayerTable::AddLayer(int id, const std::string& name, int color, int visible) {
  TProcessLayer layer;
  layer.nIndex = Count();
  layer.nId = id;
  layer.strName = name;
  layer.nColor = color;
  layer.bVisible = visible;
  m_layers.push_back(std::move(layer));
  return m_layers.back().nIndex;
}

const TProcessLayer* CAppLayerTable::FindProcessLayer(int id) const {
  for (const TProcessLayer& layer : m_layers) {
    if (layer.nId == id) return &layer;
  }
  return nullptr;
}

const TAppLayer* CAppLayerTable::LayerAt(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return &m_layers[static_cast<std::size_t>(index)];
}

const TProcessLayer* CAppLayerTable::ProcessLayerAt(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return &m_layers[static_cast<std::size_t>(index)];
}

int CAppLayerTable::CountVisibleLayers() const {
  int count = 0;
  for (const TProcessLayer& layer : m_layers) count += layer.bVisible != 0 ? 1 : 0;
  return count;
}

void CAppLayerTable::RedrawDrill(DVDrill& drill, int update) {
  drill.EraseEngineEntity(1);
  DrawDrillEntity(drill, update);
}

int CAppLayerTable::LineTypeId(GxEngineHandle lineType) {
  for (std::size_t i = 0; i < m_lineTypes.size(); ++i) {
    if (m_lineTypes[i] == lineType) return kLineTypeIdBase + static_cast<int>(i);
  }
  m_lineTypes.push_back(lineType);
  return kLineTypeIdBase + static_cast<int>(m_lineTypes.size() - 1);
}

GxEngineHandle CAppLayerTable::LineTypeHandle(int id) const {
  if (id < kLineTypeIdBase) return nullptr;
  const std::size_t i = static_cast<std::size_t>(id - kLineTypeIdBase);
  return i < m_lineTypes.size() ? m_lineTypes[i] : nullptr;
}

IGxEventHandler* CAppLayerTable::EventHandler() { return g_eventHandler.load(); }

int CAppLayerTable::CreateEngineWindow(void* parentWidget, int width, int height, IGxEventHandler* handler) {
  g_eventHandler.store(handler);
  if (!m_hDrawing) {
    gxPropPutBool(nullptr, gxid::kSelPickAdd, 1);
    gxInitialize();
    shell::ApplyEngineTexts(res::InterfaceLanguage());
    m_hDrawing = gxCreateDrawing();
    if (!m_hDrawing) return 0;
    gxPropPutInt(nullptr, gxid::kSelColorL1, 0xFF00FF);
    gxPropPutInt(nullptr, gxid::kSelColorL2, 0);
    gxEventSetProc(gxid::kEventMouseMove, CanvasEventProc, 0, nullptr);
    gxEventSetProc(gxid::kEventRButtonDown, CanvasEventProc, 0, nullptr);
    m_hWindow = gxCreateWindow(parentWidget, 0x207);
    if (!m_hWindow) return 0;
    gxWndResize(m_hWindow, 0, 0, width, height);
    FindModelSpace();
    gxPropPutInt(m_hDrawing, gxid::kDrwLineWidth, 2);
    gxPropPutBool(m_hWindow, gxid::kWndFlag321, 1);
    gxPropPutBool(nullptr, gxid::kSelPickByRect, 1);
    gxPropPutBool(nullptr, gxid::kSelEnableGrips, 0);
  }
  if (m_hWindow) gxWndSetFocus(m_hWindow);
  return 1;
}

void CAppLayerTable::ReleaseWindow() {
  g_eventHandler.store(nullptr);
  if (m_hWindow) gxDeleteWindow(m_hWindow);
  m_hWindow = nullptr;
}

void CAppLayerTable::NewDrawing() {
  if (!m_hDrawing) return;
  gxDrwNew(m_hDrawing, u"", m_hWindow);
  ++m_drawingEpoch;
  m_lineTypes.clear();
  for (TProcessLayer& layer : m_layers) {
    const std::u16string name = platform::Utf8ToUtf16Lossy(layer.strName);
    // The colour goes in with the layer too: an engine without the layer colour
    // property still shows the process layer's colour.
    const std::u16string colour = platform::Utf8ToUtf16Lossy(std::to_string(layer.nColor));
    layer.hEngineLayer = gxDrwAddLayer(m_hDrawing, name.c_str(), colour.c_str(), nullptr, -3);
    gxPropPutBool(layer.hEngineLayer, gxid::kLayerVisible, layer.bVisible ? 1 : 0);
    gxPropPutInt(layer.hEngineLayer, gxid::kLayerColor, layer.nColor);
  }
  m_hClearLineType = gxDrwAddLinetype(m_hDrawing, u"Gerber Clear Layer Line Type", u"0.005,-0.005,0.005,-0.005");
  m_hContourLineType = nullptr;
  // A new drawing brings a new model space; the window shows it.
  FindModelSpace();
}

void CAppLayerTable::FindModelSpace() {
  m_hModelSpace = gxPropGetHandle(m_hDrawing, gxid::kDrwModelSpace);
  if (!m_hWindow) return;
  // Without the drawing's model-space property the window tells which block it shows
  // for the drawing.
  gxWndSetBlock(m_hWindow, m_hModelSpace ? m_hModelSpace : m_hDrawing);
  if (!m_hModelSpace) m_hModelSpace = gxPropGetHandle(m_hWindow, gxid::kWndBlock);
}

GxEngineHandle CAppLayerTable::DrawDrillEntity(DVDrill& drill, int update) {
  TEngineShape shape;
  m_vertexScratch.clear();
  ShapeForEngine(drill, shape, m_vertexScratch);
  return DrawShape(drill, shape, m_vertexScratch.data(), update);
}

void CAppLayerTable::ShapeForEngine(const DVDrill& drill, TEngineShape& shape, std::vector<double>& coords) const {
  const DVVertexList& list = drill.m_seqVertex;
  const int n = list.Length();
  shape.drawable = n > 0 && m_hDrawing && m_hModelSpace;
  if (!shape.drawable) return;
  shape.circle = GetContourCircle(list, shape.centre, shape.radius) != 0;
  if (shape.circle) return;
  shape.from = coords.size();
  auto add = [&coords](const TPoint2d& p, double bulge) { coords.insert(coords.end(), {p.x, p.y, bulge}); };
  for (int i = 1; i < n; ++i) {
    const TPoint2d p = list.Point(i);
    const DVPolyVertex next = list.Value(i + 1);
    const TPoint2d q = next.pt;
    const double chord = Distance(p, q);
    if (!next.IsArc()) {
      add(p, 0.0);
    } else if (chord > kArcChordMin) {
      const CArc arc(p, q, next.arc);
      add(p, arc.GetBulge());
    } else if (chord <= kFullCircleChord) {
      // Both ends on one point: the whole circle, as two half circles.
      const double bulge = next.arc.nSense == SENSE_CW ? -1.0 : 1.0;
      const TPoint2d m = next.arc.Centre();
      add(p, bulge);
      add({2 * m.x - p.x, 2 * m.y - p.y}, bulge);
    } else {
      // Too short to be drawn as an arc: it becomes a line, in the contour too.
      shape.straighten.push_back(i + 1);
      add(p, 0.0);
    }
  }
  add(list.Point(n), 0.0);
  shape.count = (coords.size() - shape.from) / 3;
}

GxEngineHandle CAppLayerTable::DrawShape(DVDrill& drill, const TEngineShape& shape, const double* coords,
                                         int update, TDrawRun* run) {
  if (!shape.drawable) {
    if (drill.m_seqVertex.Length() == 0)
      CLogger::GetInstance()->WriteLine(CLogger::WARNING, "Drill have no vertex, can't display!");
    return nullptr;
  }
  // The engine makes an entity on the drawing's current layer: when this put took, the
  // entity stands on that layer from birth.
  GxEngineHandle standsOn = nullptr;
  if (const TProcessLayer* layer = FindProcessLayer(drill.m_nLayerId); layer && layer->hEngineLayer) {
    if (run && run->made && run->layer == layer->hEngineLayer) {
      standsOn = run->standsOn;
    } else {
      if (gxPropPutHandle(m_hDrawing, gxid::kDrwCurLayer, layer->hEngineLayer)) standsOn = layer->hEngineLayer;
      if (run) {
        run->made = true;
        run->layer = layer->hEngineLayer;
        run->standsOn = standsOn;
      }
    }
  }
  const bool bornStyled = run && PutBirthStyle(drill, *run);

  GxEngineHandle entity = nullptr;
  if (shape.circle) {
    entity = gxBlockAddCircle(m_hModelSpace, shape.centre.x, shape.centre.y, shape.radius, 0);
    if (!entity) return nullptr;
  } else {
    entity = gxBlockAddPolyline(m_hModelSpace, 0, 0, 0);
    if (!entity) return nullptr;
    for (const int i : shape.straighten) {
      TArcData straight = drill.m_seqVertex.Arc(i);
      straight.nSense = SENSE_LINE;
      drill.m_seqVertex.SetArc(i, straight);
    }
    // The vertices go over in one call: a board has millions of them, and a call
    // each cost more than making them.
    const int count = static_cast<int>(shape.count);
    if (gxPlineAddVers(entity, count, coords + shape.from) != count) return nullptr;
    if (!gxPlineEnd(entity)) return nullptr;
  }

  // A new circle or polyline stands at Z 0 already, unfilled: no put for either (a put
  // each of the hundreds of thousands of contours a board opens with). Until it is
  // linked below, no contour reaches the entity, so nothing has moved it off the layer
  // it was made on.
  drill.AttachNewEngineEntity(entity, standsOn);
  NoteLineType(drill);
  if (!bornStyled) drill.ApplyNewEntityStyle();
  if (update) gxEntUpdate(entity);
  return entity;
}

void CAppLayerTable::DrawDrills(const std::vector<DVDrill*>& drills,
                                const std::function<void(std::size_t drawn)>& drawn) {
  // Shapes are worked out a chunk of contours at a time on the workers; the engine
  // calls stay on this thread, in the contours' order.
  constexpr std::size_t kChunk = 256;
  struct TChunk {
    std::vector<TEngineShape> shapes;
    std::vector<double> coords;
  };
  std::vector<TChunk> chunks((drills.size() + kChunk - 1) / kChunk);
  TWorkItems items;
  items.count = chunks.size();
  items.run = [&](std::size_t c) {
    const std::size_t from = c * kChunk, end = std::min(drills.size(), from + kChunk);
    TChunk& chunk = chunks[c];
    chunk.shapes.resize(end - from);
    for (std::size_t i = from; i < end; ++i) ShapeForEngine(*drills[i], chunk.shapes[i - from], chunk.coords);
  };
  TDrawRun run;
  TDrawingStyle before;
  if (m_hDrawing) {
    before.colour = gxPropGetInt(m_hDrawing, gxid::kDrwCurColor);
    before.linetype = gxPropGetHandle(m_hDrawing, gxid::kDrwCurLinetype);
    before.lineweight = gxPropGetInt(m_hDrawing, gxid::kDrwLineWidth);
    // A style read from a file may be one the engine would not take again: then the
    // contours take theirs in puts of their own, and the drawing's stays untouched.
    run.styleAllowed = before.linetype && gxPropPutHandle(m_hDrawing, gxid::kDrwCurLinetype, before.linetype) &&
                       gxPropPutInt(m_hDrawing, gxid::kDrwLineWidth, before.lineweight);
  }
  // The drawing's tools draw in the style the operator chose: it comes back however the
  // run ends.
  struct TPutBack {
    CAppLayerTable& table;
    const TDrawRun& run;
    const TDrawingStyle& style;
    ~TPutBack() {
      if (!run.styleChanged) return;
      gxPropPutInt(table.m_hDrawing, gxid::kDrwCurColor, style.colour);
      gxPropPutHandle(table.m_hDrawing, gxid::kDrwCurLinetype, style.linetype);
      gxPropPutInt(table.m_hDrawing, gxid::kDrwLineWidth, style.lineweight);
    }
  } putBack{*this, run, before};
  items.apply = [&](std::size_t c) {
    const std::size_t from = c * kChunk, end = std::min(drills.size(), from + kChunk);
    TChunk& chunk = chunks[c];
    for (std::size_t i = from; i < end; ++i)
      DrawShape(*drills[i], chunk.shapes[i - from], chunk.coords.data(), 0, &run);
    // Given back at once: the next chunks' shapes reuse the memory.
    chunk = TChunk{};
    if (drawn) drawn(end);
  };
  // The shapes are needed only as fast as this thread makes the entities, and three
  // helpers work them out well ahead of it; more took cores from the helpers that
  // bring in the fresh pages this thread's entities are about to use.
  constexpr int kShapeThreads = 4;
  RunOnWorkers(items, std::min(kShapeThreads, WorkerThreadCount(items.count, drills.size())));
}

bool CAppLayerTable::SettleUndrawnShape(DVDrill& drill) const {
  DVVertexList& list = drill.m_seqVertex;
  const int n = list.Length();
  if (n == 0 || !m_hDrawing || !m_hModelSpace) return false;
  TPoint2d centre;
  double radius = 0.0;
  if (!GetContourCircle(list, centre, radius)) {
    for (int i = 1; i < n; ++i) {
      const DVPolyVertex next = list.Value(i + 1);
      if (!next.IsArc()) continue;
      const double chord = Distance(list.Point(i), next.pt);
      if (chord > kArcChordMin || chord <= kFullCircleChord) continue;
      TArcData straight = next.arc;
      straight.nSense = SENSE_LINE;
      list.SetArc(i + 1, straight);
    }
  }
  return true;
}

GxEngineHandle CAppLayerTable::LineTypeFor(const DVDrill& drill) {
  if (!drill.m_nPolarity && !m_hContourLineType) {
    m_hContourLineType = gxPropGetHandle(m_hDrawing, gxid::kDrwContourLinetype);
  }
  return drill.m_nPolarity ? m_hClearLineType : m_hContourLineType;
}

void CAppLayerTable::NoteLineType(DVDrill& drill) {
  if (GxEngineHandle lineType = LineTypeFor(drill)) drill.m_nLineTypeId = LineTypeId(lineType);
}

bool CAppLayerTable::PutBirthStyle(DVDrill& drill, TDrawRun& run) {
  // A contour's colour is a palette index, which its entity would take as 0x80000000 +
  // index; other values are left to the put on the entity.
  if (!run.styleAllowed || drill.m_nColor < 1 || drill.m_nColor > 256) return false;
  const int colour = static_cast<int>(0x80000000u | static_cast<unsigned>(drill.m_nColor));
  GxEngineHandle linetype = LineTypeFor(drill);
  if (!linetype) return false;
  // A failed put leaves that part of the drawing's style unknown; the entity takes the
  // contour's style in puts of its own.
  if (!run.lineweightKnown) {
    run.styleChanged = true;
    run.lineweightKnown = gxPropPutInt(m_hDrawing, gxid::kDrwLineWidth, kContourLineweight) != 0;
    if (!run.lineweightKnown) return false;
  }
  if (!run.colourKnown || run.colour != colour) {
    run.styleChanged = true;
    run.colourKnown = gxPropPutInt(m_hDrawing, gxid::kDrwCurColor, colour) != 0;
    run.colour = colour;
    if (!run.colourKnown) return false;
  }
  if (run.linetype != linetype) {
    run.styleChanged = true;
    run.linetype = gxPropPutHandle(m_hDrawing, gxid::kDrwCurLinetype, linetype) ? linetype : nullptr;
    if (!run.linetype) return false;
  }
  return true;
}

void CAppLayerTable::DrawMarker(DVMarker& marker, int update) {
  if (!m_hDrawing || !m_hModelSpace) return;
  const TProcessLayer* markerLayer = FindProcessLayer(kMarkerLayerId);
  if (markerLayer && markerLayer->hEngineLayer) {
    gxPropPutHandle(m_hDrawing, gxid::kDrwCurLayer, markerLayer->hEngineLayer);
  }
  GxEngineHandle point = gxBlockAddPoint2(m_hModelSpace, marker.m_fX, marker.m_fY, marker.m_nPointMode, marker.m_fSize);
  if (!point) return;
  gxPropPutFloat(point, gxid::kEntZ, 0.0);
  gxPropPutInt(point, gxid::kEntColorIndex, 7);
  marker.AttachEngineEntity(point, false);
  marker.m_nLayerId = kMarkerLayerId;
  if (markerLayer) {
    marker.m_nLayerIndex = markerLayer->nIndex;
    gxPropPutHandle(point, gxid::kEntLayer, markerLayer->hEngineLayer);
  }
  if (update) {
    gxEntUpdate(point);
    RedrawWindow();
  }
}

void CAppLayerTable::MoveMarkerEntity(DVMarker& marker, double x, double y) {
  if (!marker.m_hEntity) return;
  gxEntMove(marker.m_hEntity, x - marker.m_fX, y - marker.m_fY);
  marker.m_fX = x;
  marker.m_fY = y;
  gxBlockUpdate(m_hModelSpace, 0, marker.m_hEntity);
  RedrawWindow();
}

void CAppLayerTable::RedrawWindow() {
  if (!m_hWindow) return;
  if (m_nRedrawHolds > 0) {
    m_bRedrawOwed = true;
    return;
  }
  gxWndRedraw(m_hWindow);
  ++m_nRedraws;
}

CAppLayerTable::CRedrawHold::~CRedrawHold() {
  if (--m_table.m_nRedrawHolds > 0 || !m_table.m_bRedrawOwed) return;
  m_table.m_bRedrawOwed = false;
  m_table.RedrawWindow();
}

int CAppLayerTable::SelectLayerEntities(int id) {
  const TProcessLayer* layer = FindProcessLayer(id);
  if (!layer || !layer->hEngineLayer) return 0;
  // Every engine layer of the table belongs to the table's drawing.
  GxEngineHandle block = m_hModelSpace;
  if (!block) return 0;
  int count = 0;
  for (GxEngineHandle e = gxBlockGetFirstEnt(block); e; e = gxBlockGetNextEnt(block, e)) {
    if (gxPropGetHandle(e, gxid::kEntLayer) != layer->hEngineLayer) continue;
    if (gxPropGetBool(e, gxid::kEntErased) || gxPropGetBool(e, gxid::kEntHidden)) continue;
    gxBlockSelectEnt(block, e, 1);
    ++count;
  }
  return count;
}
