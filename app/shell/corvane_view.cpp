#include "app/shell/corvane_view.h"

#include <QMainWindow>
#include <QStatusBar>

#include "app/cam/drill.h"
#include "app/shell/corvane_app.h"
#include "app/shell/gx_props.h"
#include "engine/api/vextral64.h"
#include "platform/core/text.h"

namespace {

// Engine calls from the UI thread still take the drawing lock: the job thread and
// the status monitor call the engine under it.
class CDrawingLockScope {
 public:
  explicit CDrawingLockScope(platform::Semaphore& lock) : m_lock(lock) { m_lock.Wait(); }
  ~CDrawingLockScope() { m_lock.Release(); }
  CDrawingLockScope(const CDrawingLockScope&) = delete;
  CDrawingLockScope& operator=(const CDrawingLockScope&) = delete;

 private:
  platform::Semaphore& m_lock;
};

// Length of a contour along its segments, arcs included.
double ContourLength(const DVVertexList& list) { return DVDrill::GetPathLength(list, 1, list.Length(), 0); }

}  // namespace

CCorvaneView::CCorvaneView(CCorvaneApp& app, CCorvaneDoc& doc, QWidget* parent)
    : QWidget(parent), m_app(app), m_doc(doc) {
  setObjectName("CorvaneView");
  setMinimumSize(200, 150);
  setFocusPolicy(Qt::StrongFocus);
  m_doc.SetView(this);
}

CCorvaneView::~CCorvaneView() {
  m_doc.SetView(nullptr);
  CAppLayerTable& table = m_app.LayerTable();
  if (CAppLayerTable::EventHandler() == this) table.ReleaseWindow();
}

void CCorvaneView::OnInitialUpdate() {
  CAppLayerTable& table = m_app.LayerTable();
  table.CreateEngineWindow(this, width(), height(), this);
  if (m_bFirstUpdate) {
    m_bFirstUpdate = false;
    // Devices are opened by the cutting executor, which this program does not own yet.
    m_doc.m_bJobLoaded = 1;
    m_bCanvasReady = true;
    table.NewDrawing();
  }
  m_bSkipNextRedraw = true;
  RefreshJobDisplay();
  if (m_doc.m_bJobLoaded && table.Window()) gxWndExeCommand(table.Window(), gxid::kCmdZoomExtents, 0);
}

int CCorvaneView::DrawContour(const Handle(GxEntity)& object, bool countLength) {
  Handle(DVDrill) drill = Handle(DVDrill)::DownCast(object);
  if (drill.IsNull()) return 0;
  if (!drill->m_hEntity) {
    if (drill->m_nDCode > 3 && !drill->m_bOutlineBuilt) drill->BuildPathOutline();
    DVDrill::AutoRepairCenterPoint(drill->m_seqVertex);
    drill->m_nColor = drill->m_bMarked ? 6 : 256;
    m_app.LayerTable().DrawDrill(*drill, 0);
  }
  if (countLength) m_fTotalLength += ContourLength(drill->m_seqVertex);
  return 1;
}

int CCorvaneView::RedisplayImageDrills(DVJobData& job) {
  m_fTotalLength = 0.0;
  int count = 0;
  for (const Handle(DVImage)& image : job.m_seqImages) {
    for (const Handle(DVLayer)& layer : image->m_seqLayers) {
      for (const Handle(GxEntity)& object : layer->m_seqDrill) count += DrawContour(object, true);
    }
  }
  return count;
}

int CCorvaneView::RedisplayAllDrills(DVJobData& job) {
  m_fTotalLength = 0.0;
  int count = 0;
  const Handle(DVLayer)& free = job.m_blockData.m_hFreeLayer;
  if (!free.IsNull()) {
    for (const Handle(GxEntity)& object : free->m_seqDrill) count += DrawContour(object, false);
  }
  for (const shared_ptr_s<DVBlock>& block : job.m_blockData.m_seqBlocks) {
    if (!block) continue;
    for (const Handle(GxEntity)& object : block->m_seqDrill) count += DrawContour(object, true);
  }
  return count;
}

void CCorvaneView::RefreshJobDisplay() {
  if (!m_doc.m_bJobLoaded) return;
  CAppLayerTable& table = m_app.LayerTable();
  CDrawingLockScope lock(m_app.DrawingLock());
  m_bCanvasReady = false;
  if (m_doc.m_jobData.m_nBlockMode == 2) {
    RedisplayAllDrills(m_doc.m_jobData);
  } else {
    RedisplayImageDrills(m_doc.m_jobData);
  }
  if (GxEngineHandle model = table.ModelSpace()) {
    gxBlockUnselect(model);
    gxBlockUpdate(model, 1, nullptr);
  }
  if (table.Window()) gxWndRedraw(table.Window());
  m_bCanvasReady = true;
}

void CCorvaneView::OnJobCleared() {
  CAppLayerTable& table = m_app.LayerTable();
  if (GxEngineHandle model = table.ModelSpace()) {
    gxBlockUnselect(model);
    gxBlockUpdate(model, 0, nullptr);
  }
  if (table.Window()) gxWndRedraw(table.Window());
}

void CCorvaneView::OnMouseMove(GxEventHandle, GxEventHandle, GxEventHandle, double x, double y, int, int, int, int) {
  if (!m_bCanvasReady) return;
  m_fLastX = x;
  m_fLastY = y;
  if (auto* frame = qobject_cast<QMainWindow*>(window())) {
    frame->statusBar()->showMessage(QString::fromStdString(platform::FormatC("DX:%2.3f DY:%2.3f", x, y)));
  }
}

void CCorvaneView::OnRButtonDown(GxEventHandle, GxEventHandle, GxEventHandle, double, double, int, int, int, int) {}

void CCorvaneView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  GxEngineHandle window = m_app.LayerTable().Window();
  if (!window) return;
  CDrawingLockScope lock(m_app.DrawingLock());
  gxWndResize(window, 0, 0, width(), height());
}

void CCorvaneView::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  if (!m_doc.m_bJobLoaded || !m_bCanvasReady) return;
  if (m_bSkipNextRedraw) {
    m_bSkipNextRedraw = false;
    return;
  }
  GxEngineHandle window = m_app.LayerTable().Window();
  if (!window) return;
  // A paint can arrive while this thread itself holds the lock (a redraw that paints
  // at once) or a worker holds it; the engine window paints itself then anyway.
  platform::Semaphore& lock = m_app.DrawingLock();
  if (!lock.Wait(0)) return;
  gxWndRedraw(window);
  lock.Release();
}
