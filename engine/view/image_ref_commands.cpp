/*
 * Two one-shot command bodies act on the image references selected in the window's block: one
 * hands a single reference to an installed dialog, the other flips the unscaled state of them all.
 * Both wrap the change in an undo group when the block has a drawing, then refresh extents and
 * redraw. They return false, changing nothing, when the selection does not suit.
 */
#include "engine/view/image_ref_commands.h"

#include <vector>

#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/raster/image_ref.h"
#include "engine/view/view_command.h"
#include "engine/view/window.h"

namespace {

GxImageRefDialog g_imageDialog = nullptr;

std::vector<GxDbImageRef*> SelectedImageRefs(GxDbBlock& block) {
  std::vector<GxDbImageRef*> refs;
  for (GxDbEntity* e : block.Selection().Entities())
    if (e->TypeCode() == gx::kTypeImageRef)
      if (auto* r = dynamic_cast<GxDbImageRef*>(e)) refs.push_back(r);
  return refs;
}

bool ImageDialogForSelection(GxWindow& w, int, int) {
  GxDbBlock* block = w.CurrentBlock();
  if (!block || block->Selection().count != 1) return false;
  const std::vector<GxDbImageRef*> refs = SelectedImageRefs(*block);
  // The one selected entity may be of another type, which leaves this list empty.
  if (refs.size() != 1) return false;
  // A running command would see the reference change under it.
  w.CancelCommand(0);
  GxDrawing* d = block->Drawing();
  if (d) d->Undo().BeginGroup();
  // Without the engine's dialog the question answers as cancelled.
  if (g_imageDialog) g_imageDialog(w, *refs[0]);
  if (d) d->Undo().EndGroup();
  refs[0]->UpdateExtents();
  block->UpdateExtents(refs[0]);
  w.Redraw();
  w.TakeFocus();
  return true;
}

bool ToggleUnscaledImages(GxWindow& w, int, int) {
  GxDbBlock* block = w.CurrentBlock();
  if (!block) return false;
  const std::vector<GxDbImageRef*> refs = SelectedImageRefs(*block);
  if (refs.empty()) return false;
  // Every reference flipped is one undo step.
  GxDrawing* d = block->Drawing();
  if (d) d->Undo().BeginGroup();
  for (GxDbImageRef* r : refs) {
    // Each reference flips its own state, so a mixed selection stays mixed.
    r->SetUnscaled(!r->unscaled);
    r->UpdateExtents();
  }
  if (d) d->Undo().EndGroup();
  block->UnselectAll();
  // The block's extents follow those of the references, which were renewed in the loop.
  block->UpdateExtents();
  w.UpdateFromBlock();
  w.Redraw();
  return true;
}

}  // namespace

// Passing null takes the dialog away again.
void SetImageRefDialog(GxImageRefDialog dialog) { g_imageDialog = dialog; }

void InstallImageRefCommands() {
  RegisterOneShotBody(331, &ImageDialogForSelection);
  RegisterOneShotBody(350, &ToggleUnscaledImages);
}
