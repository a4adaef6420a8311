// Printing through the interface: a paper-space layout or any rectangle of a block
// printed on the engine's printer by a hidden window of the printer's page size,
// and the printer set-up dialog.

#include <QApplication>
#include <QPrinter>
#include <QWidget>
#include <algorithm>
#include <string>

#include "engine/api/entry_guard.h"
#include "engine/api/export_failure.h"
#include "engine/api/vextral64.h"
#include "engine/api/window/window_api.h"
#include "engine/core/error_state.h"
#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/view/printer.h"
#include "engine/view/window.h"

namespace {

// The document name of a print job: the drawing's file name without its folder,
// " - " and the page setup's name; the name alone for a drawing never saved.
std::u16string JobName(const GxDbBlock& block) {
  std::u16string name = block.page.layoutName;
  if (const GxDrawing* d = block.Drawing(); d && !d->FileName().empty()) {
    const std::u16string& path = d->FileName();
    const std::size_t slash = path.find_last_of(u"/\\");
    name = path.substr(slash == std::u16string::npos ? 0 : slash + 1) + u" - " + name;
  }
  return name.substr(0, 95);
}

// The print settings of a job: a copy of the block's page setup.
GxPrintRequest PageSetupRequest(const GxDbBlock& block) {
  const GxPageSetup& page = block.page;
  GxPrintRequest request;
  request.window = page.printWindow;
  request.offsetX = page.printOffsetX;
  request.offsetY = page.printOffsetY;
  // No scale of its own: full size in the block's units (an inch is 25.4 mm).
  request.scale = page.printScale > 0 ? page.printScale : (block.GetInsUnits() == 1 ? 25.4 : 1.0);
  request.scaleLineweights = page.printScaleLineweights != 0;
  request.monochrome = page.printMonochrome != 0;
  // A count outside 1..100 prints one copy; the device print sees to that.
  request.copies = page.printCopies;
  return request;
}

int PrintRequest(GxDbBlock& block, GxPrintRequest request) {
  CPrinter& printer = ThePrinter();
  void* device = CPrinter::Device();
  if (printer.noPrinter || device == nullptr) return 0;
  const GxExtents savedView = block.savedView;
  int result = 0;
  {
    GxWindow window;
    if (printer.caps.horzRes >= 10 && printer.caps.vertRes >= 10)
      window.SetPixelSize(static_cast<unsigned>(printer.caps.horzRes), static_cast<unsigned>(printer.caps.vertRes),
                          false);
    window.SetBlock(&block, false);
    printer.SetDocName(JobName(block));
    request.landscape = printer.IsLandscape();
    result = window.PrintToDevice(device, request) ? 1 : 0;
    window.SetBlock(nullptr, false);
  }
  block.savedView = savedView;
  return result;
}

}  // namespace

GX_API int gxPrintSetup(GXHANDLE window) try {
  GX_ENTRY_GUARD();
  void* owner = nullptr;
  if (GxWindow* w = gx::CheckViewWindow(window, gx::Report::kYes)) owner = w->View();
  // Anything else must be one of the host's own widgets.
  else if (gx::IsHostWidget(window)) owner = window;
  if (owner == nullptr) return 0;
  QWidget* focus = QApplication::focusWidget();
  const int rc = ThePrinter().Setup(owner);
  if (focus) focus->setFocus();
  return rc;
} GX_EXPORT_CATCH()

GX_API int gxPrintLayout(GXHANDLE block) try {
  GX_ENTRY_GUARD();
  GxDbBlock* b = gx::CheckBlock(block, gx::Report::kYes);
  if (!b || b->BlockKind() != gx::kBlockLayout) return 0;
  // The layout's own page setup over the printable part of its paper.
  GxPrintRequest request = PageSetupRequest(*b);
  const bool inches = b->GetInsUnits() == 1;
  request.window = ThePrinter().GetPrintRect(b->page.GetPaperRect(b->GetInsUnits()), !inches);
  return PrintRequest(*b, request);
} GX_EXPORT_CATCH()

GX_API int gxPrintBlock(GXHANDLE block, double x, double y, double width, double height, double scale,
                        double offsetX, double offsetY, int options) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y, width, height, scale, offsetX, offsetY);
  GxDbBlock* b = gx::CheckBlock(block, gx::Report::kYes);
  if (!b) return 0;
  // The block's page setup (its copies among them) with the rectangle, scale,
  // offsets and the two option bits of the call.
  GxPrintRequest request = PageSetupRequest(*b);
  request.window = {std::min(x, x + width), std::min(y, y + height), std::max(x, x + width), std::max(y, y + height)};
  request.scale = scale;
  request.offsetX = offsetX;
  request.offsetY = offsetY;
  request.scaleLineweights = (options & 1) != 0;
  request.monochrome = (options & 2) != 0;
  return PrintRequest(*b, request);
} GX_EXPORT_CATCH()
