#include "engine/dialogs/preview_frame.h"

#include "engine/api/vextral64.h"
#include "engine/api/window/window_api.h"
#include "engine/core/object_registry.h"
#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/view/window.h"

namespace gx::dlg {

PreviewFrame::PreviewFrame(QWidget* parent, double factor) : QFrame(parent), factor_(factor) {
  setFrameShape(QFrame::StyledPanel);
  setMinimumSize(100, 50);
  // "Nothing" is an empty drawing of the preview's own, so the window never
  // shows a block that may go while it is open.
  empty_ = new GxDrawing();
  empty_->InitNew();
  window_ = gxCreateWindow(this, 0);
  if (window_) {
    gxPropPutBool(window_, 356, 1);
    // A preview shows a block's base point while the switch is on: the samples of
    // the dialogs sit at the origin, so it starts off (the block manager's check box
    // turns it on).
    gxPropPutBool(window_, 352, 0);
    gxWndSetBlock(window_, HandleOf(empty_->ModelSpace()));
  }
}

PreviewFrame::~PreviewFrame() {
  if (window_) gxDeleteWindow(window_);
  delete empty_;
}

void PreviewFrame::Show(GxDbBlock* block) {
  shown_ = block;
  if (!window_) return;
  gxWndSetBlock(window_, HandleOf(block ? block : empty_->ModelSpace()));
  Refit();
}

void PreviewFrame::ShowBasePoint(bool on) {
  if (window_) gxPropPutBool(window_, 352, on ? 1 : 0);
}

void PreviewFrame::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  Refit();
}

void PreviewFrame::Refit() {
  GxWindow* w = window_ ? WindowOfHandle(window_) : nullptr;
  if (!w) return;
  gxWndResize(window_, 0, 0, width(), height());
  if (GxDbBlock* b = w->CurrentBlock()) b->UpdateChangedEntities();
  w->UpdateFromBlock();
  if (fixedView_) {
    w->SetView(*fixedView_, true);
  } else {
    w->ZoomExtents();
    w->ZoomBy(factor_);
  }
  w->Redraw();
}

}  // namespace gx::dlg
