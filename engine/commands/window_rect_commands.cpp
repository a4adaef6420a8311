/*
 * Collects a rectangle from two clicks and zooms to it, prints it or writes it as an image. The
 * shared base class moves step from 1 to 2, draws the rubber rectangle and passes both corners, in
 * the order clicked, to Act. ZOOM acts once and ends. PRINT and RASTER open a dialog in Start; its
 * pick answer goes back to step 1, and Act stores the sorted rectangle and calls Start again, so
 * dialog and picking alternate until another answer ends the command.
 */
#include "engine/commands/window_rect_commands.h"

#include <algorithm>

#include "engine/api/library_identity.h"
#include "engine/api/library_settings.h"
#include "engine/database/db_helpers.h"
#include "engine/view/message_box.h"
#include "engine/view/printer.h"
#include "engine/view/window.h"

namespace {

// Makes the result independent of the click order: (250,200) and (50,40) give 50, 40, 250, 200.
GxExtents SortedRect(const CGePoint& a, const CGePoint& b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// Replaces the first %s by hand, so percent signs inside the argument are not read as formatting.
// A text without %s comes back unchanged.
std::u16string WithArgument(std::u16string_view key, std::u16string_view argument) {
  std::u16string text = GetLangStr(key);
  const std::size_t at = text.find(u"%s");
  if (at != std::u16string::npos) text.replace(at, 2, argument);
  return text;
}

}  // namespace

// ---- Corner picking ------------------------------------------------------------------------------

void GxRectPickCommand::OnLButtonDown(const CGePoint& point, GxPixel, bool, bool) {
  if (step == 1) {
    first_ = point;
    step = 2;
    HideCrosshair();
    return;
  }
  if (step != 2) return;
  // Shown again before Act, which may open a dialog or end the command.
  ShowCrosshair();
  Act(first_, point);
}

void GxRectPickCommand::OnMouseMove(GxPaintDevice& dc, const CGePoint& point, GxPixel, bool, bool, GxRgb) {
  GxWindow* w = Owner();
  if (step == 1) {
    w->SetCursorText(u"CORNER_1");
  } else if (step == 2) {
    w->SetCursorText(u"CORNER_2");
    const GxExtents r = SortedRect(first_, point);
    w->DrawRect(dc, r.xMin, r.yMin, r.xMax, r.yMax);
  }
}

void GxRectPickCommand::Finish(int, int) {
  // A cancel between the clicks brings the cross-hair back too.
  ShowCrosshair();
}

void GxRectPickCommand::PickAgain() {
  GxWindow* w = Owner();
  w->Redraw();
  w->TakeFocus();
  // The next click overwrites first_, so resetting step is enough to start over.
  step = 1;
}

// ---- ZOOM -----------------------------------------------------------------------------------

CCmd_ZOOM::CCmd_ZOOM(GxWindow* window) : GxRectPickCommand(kId, u"ZOOM", u"", window) {}

bool CCmd_ZOOM::Start(int) {
  step = 1;
  Owner()->SetCmdPrompt(u"CMD_ZOOM");
  Owner()->Redraw();
  return true;
}

void CCmd_ZOOM::Act(const CGePoint& a, const CGePoint& b) {
  GxWindow* w = Owner();
  w->PushZoomHistory(0);
  // The corners go in unsorted. The history entry is made before this call changes the view.
  w->ZoomRect(a.x, a.y, b.x, b.y);
  w->UpdateScrollBars();
  w->Redraw();
  Exit();
}

// ---- PRINT ----------------------------------------------------------------------------------

CCmd_PRINT::CCmd_PRINT(GxWindow* window) : GxRectPickCommand(kId, u"PRINT", u"CMD_PRINT", window) {}

// Mode 1 skips the dialog and prints with the stored record. A false result means just that no
// pick follows, not that printing failed. The preview answer also takes the default branch;
// result_ keeps it for Finish.
bool CCmd_PRINT::Start(int mode) {
  GxWindow* w = Owner();
  w->SetCmdPrompt(u"CMD_PRINT");
  // A preview still showing from an earlier run is left before the dialog opens.
  if (w->PrintPreview()) w->SetPrintPreview(false);
  result_ = mode == 1 ? GxCommandDialogs::kPrint : CommandDialogs().Print(*w, w->printRecord);
  switch (result_) {
    case GxCommandDialogs::kPrint:
      // Without a printer nothing is printed, silently.
      if (void* printer = CPrinter::Device()) w->PrintToDevice(printer, w->printRecord);
      return false;
    case GxCommandDialogs::kPick:
      PickAgain();
      return true;
    default: return false;
  }
}

void CCmd_PRINT::Act(const CGePoint& a, const CGePoint& b) {
  // Stored before the dialog reopens, so that it shows the picked window.
  Owner()->printRecord.window = SortedRect(a, b);
  if (!Start(0)) Exit();
}

void CCmd_PRINT::Finish(int code, int mode) {
  GxRectPickCommand::Finish(code, mode);
  GxWindow* w = Owner();
  // The preview is switched on here, when the command ends, so it outlasts the command that asked
  // for it.
  if (result_ == GxCommandDialogs::kPreview) {
    // The zoom frames the window's paper, as the preview's paper frame shows it.
    const GxExtents page = PrintPaperFrame(w->WindowPaper(), ThePrinter(), w->printRecord);
    w->SetPrintPreview(true, &w->printRecord, &page);
  }
  w->Redraw();
  w->TakeFocus();
}

// ---- RASTER ---------------------------------------------------------------------------------

CCmd_RASTERIZE::CCmd_RASTERIZE(GxWindow* window) : GxRectPickCommand(kId, u"RASTER", u"CMD_RASTER", window) {
  // Proposed in the engine's own folder.
  settings_.file = gx::JoinPath(gx::Library().programFolder, u"Image001.bmp").substr(0, 255);
}

// The settings live in the command object, so file, rectangle and density carry over from one
// dialog to the next and from run to run.
bool CCmd_RASTERIZE::Start(int) {
  GxWindow* w = Owner();
  w->SetCmdPrompt(u"CMD_RASTER");
  // The first dialog offers one image pixel per screen pixel.
  if (settings_.density <= 0 && w->Scale() > 0) settings_.density = 1.0 / w->Scale();
  switch (CommandDialogs().Raster(*w, settings_)) {
    case GxCommandDialogs::kPrint: {
      // The density is checked first because the call divides by it. It is the inverse of the
      // scale: a window scale of 2 gives density 0.5, which is handed on as 2 again.
      const bool ok = settings_.density > 0 &&
                      w->RasterizeToFile(settings_.rect, 1.0 / settings_.density, settings_.file);
      if (ok) {
        MessageBoxService().Show(w->View(), WithArgument(u"RASTER_OK", settings_.file), GetTitle(false),
                                 gx::kMbOk | gx::kMbIconInformation);
      } else {
        MessageBoxService().Show(w->View(), GetLangStr(u"RASTER_ERROR"), GetTitle(false),
                                 gx::kMbOk | gx::kMbIconError);
      }
      return false;
    }
    case GxCommandDialogs::kPick:
      PickAgain();
      return true;
    default: return false;
  }
}

void CCmd_RASTERIZE::Act(const CGePoint& a, const CGePoint& b) {
  // Only the rectangle changes; file and density stay as the dialog left them.
  settings_.rect = SortedRect(a, b);
  if (!Start(0)) Exit();
}

void CCmd_RASTERIZE::Finish(int code, int mode) {
  GxRectPickCommand::Finish(code, mode);
  Owner()->Redraw();
  Owner()->TakeFocus();
}
