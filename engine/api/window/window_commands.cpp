// Window commands through the interface: the drawing file commands and the layer
// window that the export handles itself, the view and magnifier commands, cancel,
// and the commands of the window's list; and the host's question before it closes
// a view.

#include <algorithm>
#include <string>
#include <vector>

#include "engine/api/entry_guard.h"
#include "engine/api/export_failure.h"
#include "engine/api/vextral64.h"
#include "engine/api/window/window_api.h"
#include "engine/core/error_state.h"
#include "engine/database/block.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/view/layer_order.h"
#include "engine/view/message_box.h"
#include "engine/view/window.h"

namespace gx {
namespace {

// Emptying a drawing needs no dialog: it works before the drawing exports
// register their operations.
int ClearDrawing(GxDrawing* d) {
  d->InitNew();
  return 1;
}

WindowFileOps& FileOps() {
  static WindowFileOps ops{nullptr, nullptr, nullptr, ClearDrawing};
  return ops;
}

// "Save changes?" before a drawing is replaced: true to go on.
bool AskSaveChanges(GxWindow& w, GxDrawing& d) {
  if (!d.IsModified()) return true;
  std::u16string name = d.FileName();
  if (name.empty()) name = GetLangStr(u"APP_NONAME");
  std::u16string question = GetLangStr(u"APP_SAVECHANGES");
  const std::size_t at = question.find(u"%s");
  if (at != std::u16string::npos) question.replace(at, 2, name);
  const int answer = w.MsgBox(question, kMbIconQuestion | kMbYesNoCancel);
  w.TakeFocus();
  if (answer == kIdCancel) return false;
  if (answer == kIdYes) {
    const WindowFileOps& ops = FileOps();
    return ops.save && ops.save(&d, u"<Origin>", 1, HandleOfWindow(&w)) != 0;
  }
  return true;
}

// A failed load says why, unless the user cancelled it.
void ReportLoadFailure(GxWindow& w) {
  if (ErrorCode() == kErrCancelled) return;
  std::u16string text = BuildErrorText();
  if (!text.empty()) text += u"\n";
  text += u"Could not load the file.";
  w.MsgBox(text, kMbIconError);
}

int RunFileCommand(GxWindow& w, int id) {
  // A running command ends first, as if cancelled.
  w.CancelCommand(w.SelectionAllowed());
  w.options.basePointSet = false;
  w.options.previousBaseSet = false;
  GxDrawing* d = w.GetDrawing();
  if (!d) return 0;
  const WindowFileOps& ops = FileOps();
  void* handle = HandleOfWindow(&w);
  switch (id) {
    case 1: return ops.save ? ops.save(d, u"<Origin>", 1, handle) : 0;
    case 2: return ops.save ? ops.save(d, u"<Dialog>", 1, handle) : 0;
    case 5: {
      if (!ops.clear || !AskSaveChanges(w, *d)) return 0;
      w.SetBlock(nullptr, true);
      ops.clear(d);
      w.SetBlock(static_cast<GxDbBlock*>(d->Blocks().First()), true);
      w.TakeFocus();
      return 1;
    }
    case 6:
    case 7:
    case 8: {
      const auto op = id == 8 ? ops.insert : ops.load;
      if (!op) return 0;
      if (id != 8 && !AskSaveChanges(w, *d)) return 0;
      const int result = op(d, id == 7 ? u"<Recent>" : u"<Dialog>", 0, handle);
      if (!result) ReportLoadFailure(w);
      w.TakeFocus();
      return result;
    }
    default: return 0;
  }
}

}  // namespace

void RegisterWindowFileOps(const WindowFileOps& ops) { FileOps() = ops; }

bool UpdateRecentEntry(GxWindow& w, bool forced) {
  GxDrawing* d = w.GetDrawing();
  if (!d || d->FileName().empty()) return false;
  const char16_t* file = d->FileName().c_str();
  // A kept thumbnail stays, and with it the view remembered beside it.
  if (!forced && d->keepThumbnail && gxMru_HasImage(file)) return false;
  // The thumbnail is rendered off-screen: the drawing's saved view stays.
  GxDbBlock* block = w.CurrentBlock();
  const GxExtents saved = block->savedView;
  std::vector<std::uint8_t> bmp;
  if (w.RenderPreviewBitmap(246, 190, bmp, true) > 0)
    gxMru_SetImage(file, bmp.data(), static_cast<int>(bmp.size()));
  block->savedView = saved;
  const GxExtents& v = w.VisibleRect();
  gxMru_SetViewRect(file, v.xMin, v.yMin, v.xMax, v.yMax);
  return true;
}

const WindowFileOps& WindowFileOpsInUse() { return FileOps(); }

bool RunWindowCommand(GxWindow& w, int id, int argument) {
  // A view-only window (property 356) runs none.
  if (w.previewMode != 0) return false;
  return w.ExecCommand(id, argument);
}

}  // namespace gx

GX_API int gxWndExeCommand(GXHANDLE window, int id, int argument) try {
  GX_ENTRY_GUARD();
  GxWindow* w = gx::CheckViewWindow(window, gx::Report::kYes);
  if (!w) return 0;
  // Only the ids kWindowOwnCommands lists are taken here, so the list the undo
  // check reads cannot miss one.
  if (std::find(std::begin(gx::kWindowOwnCommands), std::end(gx::kWindowOwnCommands), id) !=
      std::end(gx::kWindowOwnCommands)) {
    if (id != 502) return gx::RunFileCommand(*w, id);
    // Opens or closes the layer order window; answers 0 either way.
    w->CancelCommand(w->SelectionAllowed());
    ToggleLayerWindow(*w);
    return 0;
  }
  if (id == 403 || id == 404) w->UpdateFromBlock();
  return gx::RunWindowCommand(*w, id, argument) ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API int gxWndOnClose(GXHANDLE window) try {
  GX_ENTRY_GUARD();
  GxWindow* w = gx::CheckViewWindow(window, gx::Report::kYes);
  if (!w) return 1;
  gx::UpdateRecentEntry(*w, false);
  if (w->RunningCommand()) {
    gx::RunWindowCommand(*w, 1003, 0);
    return 0;
  }
  if (w->IsEditingBlock()) {
    w->LeaveBlockEdit();
    return 0;
  }
  return 1;
} GX_EXPORT_CATCH()
