/*
 * Shows a reel piece in a Qt frame that owns an engine drawing and an engine window. Create has to
 * succeed before Load can do anything; after that the piece can be turned, measured, counted or
 * cleared, and these act on the block from Block(). Loading and clearing point the window at the
 * model space again, and changes to the drawing are followed by a redraw.
 */
#include "app/lines/reel_preview_canvas.h"

#include <QResizeEvent>

#include "app/lines/reel_outline_size.h"
#include "platform/core/text.h"

namespace {

constexpr int kPreviewGripsProperty = 63;
constexpr int kPreviewWindowBlock = 323;
constexpr int kPreviewKindBlocks = 10;
// Scroll bars, no border, no rulers: the frame is small.
constexpr int kPreviewWindowStyle = 3;

}  // namespace

CReelPreviewCanvas::CReelPreviewCanvas(QWidget* parent) : QFrame(parent) {
  setObjectName(QString::number(kFrameId));
  setFrameShape(QFrame::Box);
  setMinimumSize(240, 180);
}

// The window goes first because it shows a block of the drawing.
CReelPreviewCanvas::~CReelPreviewCanvas() {
  if (m_window) gxDeleteWindow(m_window);
  if (m_drawing) gxDeleteDrawing(m_drawing);
}

// Can be called again: a complete canvas returns at once, and after a failed window the drawing is
// kept and the window tried anew.
bool CReelPreviewCanvas::Create() {
  if (m_drawing && m_window) return true;
  gxInitialize();
  if (!m_drawing) m_drawing = gxCreateDrawing();
  if (!m_drawing) return false;
  gxPropPutBool(nullptr, kPreviewGripsProperty, 0);
  m_window = gxCreateWindow(static_cast<QWidget*>(this), kPreviewWindowStyle);
  if (!m_window) return false;
  gxWndResize(m_window, 0, 0, width(), height());
  ShowModelSpace();
  return true;
}

void CReelPreviewCanvas::ShowModelSpace() {
  if (!m_window || !m_drawing) return;
  if (GXHANDLE model = gxDrwGetFirstObject(m_drawing, kPreviewKindBlocks)) gxWndSetBlock(m_window, model);
}

bool CReelPreviewCanvas::Load(const std::string& path) {
  if (!m_drawing) return false;
  const std::u16string wide = platform::Utf8ToUtf16Lossy(path);
  if (!gxDrwLoad(m_drawing, wide.c_str(), m_window)) return false;
  // A load brings a new model space; the window shows that one.
  ShowModelSpace();
  if (m_window) gxWndRedraw(m_window);
  return true;
}

// Prefers the block the window shows, so measuring and turning act on what the user sees.
GXHANDLE CReelPreviewCanvas::Block() const {
  if (m_window) {
    if (GXHANDLE shown = gxPropGetHandle(m_window, kPreviewWindowBlock)) return shown;
  }
  return m_drawing ? gxDrwGetFirstObject(m_drawing, kPreviewKindBlocks) : nullptr;
}

int CReelPreviewCanvas::EntityCount() const {
  GXHANDLE block = Block();
  int n = 0;
  for (GXHANDLE e = block ? gxBlockGetFirstEnt(block) : nullptr; e; e = gxBlockGetNextEnt(block, e)) ++n;
  return n;
}

void CReelPreviewCanvas::Turn(bool rotate) {
  reel_measure::TurnBlock(Block(), m_window, rotate);
  if (rotate && m_window) gxWndRedraw(m_window);
}

// Redraws even without rotate, since measuring explodes references in the shown drawing.
TBoundRect CReelPreviewCanvas::Measure(bool rotate, IPrjSpec* factory) {
  const TBoundRect bounds = reel_measure::MeasureBlock(Block(), m_window, rotate, factory);
  if (m_window) gxWndRedraw(m_window);
  return bounds;
}

void CReelPreviewCanvas::Clear() {
  if (!m_drawing) return;
  gxDrwNew(m_drawing, nullptr, m_window);
  ShowModelSpace();
  if (m_window) gxWndRedraw(m_window);
}

void CReelPreviewCanvas::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  // Resizes before Create are passed over; Create takes the frame's size at that moment.
  if (m_window) gxWndResize(m_window, 0, 0, event->size().width(), event->size().height());
}
