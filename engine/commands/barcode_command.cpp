/*
 * Places a barcode between two clicked corners and, separately, steps the mask of a selected QR
 * code. The symbology lives in the drawing, so a start mode or menu choice changes it there and
 * the prompt, the preview and the final add read it back. Step 1 waits for the first corner and
 * step 2 for the second, with one shared box calculation for preview and result. Block reports are
 * suspended from Start to Finish, and the new entity is announced explicitly once its extents are
 * known. Mask changes bypass the command and record their own undo step.
 */
#include "engine/commands/barcode_command.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/barcode/barcode.h"
#include "engine/barcode/barcode_entity.h"
#include "engine/commands/command_labels.h"
#include "engine/commands/command_menu.h"
#include "engine/database/block.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/notify.h"
#include "engine/database/undo.h"
#include "engine/view/window.h"

namespace {

// The menu's order of the symbologies (ids 10 to 19); names come from the
// symbology table the property rows use too.
constexpr std::uint64_t kBarcodeMenuCodes[] = {0, 1, 6, 7, 9, 8, 21, 22, 23, 24};
// Start modes 1 to 9.
constexpr std::uint64_t kBarcodeModeCodes[] = {0, 1, 6, 7, 9, 8, 22, 21, 23};

// An unlisted code gives an empty name; long names are cut to 30 characters for the menu and
// prompt.
std::u16string SymbologyName(std::uint64_t code) {
  const int i = gx::BarcodeSymbologyIndex(code);
  return i < 0 ? std::u16string() : std::u16string(gx::BarcodeSymbologies()[i].name).substr(0, 30);
}

}  // namespace

CCmd_BARCODE::CCmd_BARCODE(GxWindow* window) : CBaseCmd(kId, u"BARCODE", u"CMD_BARCODE", window) {}

// Ids outside the list, such as the exit and size items or a negative menu result, give -1. Id 16
// is index 6 and so code 21.
int CCmd_BARCODE::SymbologyOfMenuId(int id) {
  const int i = id - kMenuFirstSymbology;
  return i >= 0 && i < static_cast<int>(std::size(kBarcodeMenuCodes)) ? static_cast<int>(kBarcodeMenuCodes[i]) : -1;
}

std::uint64_t CCmd_BARCODE::Current() const {
  const GxDrawing* d = Owner()->GetDrawing();
  // Without a drawing, code 0 stands in, so callers need no check of their own.
  return d ? static_cast<std::uint64_t>(d->barcodeSymbology) : 0;
}

void CCmd_BARCODE::SetCurrent(std::uint64_t code) {
  GxDrawing* d = Owner()->GetDrawing();
  // Only listed symbologies ever become current.
  if (d && gx::BarcodeSymbologyIndex(code) >= 0) d->barcodeSymbology = static_cast<std::int32_t>(code);
}

void CCmd_BARCODE::Prompt() {
  Owner()->SetCmdPrompt(GetLangStr(u"CMD_BARCODE") + u" (" + SymbologyName(Current()) + u")");
}

// far is the corner opposite a. For a two-dimensional code from (10,10) to (4,30) the larger
// extent is 20, so far is (-10,30), the side 20 and the centre (0,20). A linear code keeps the 6
// by 20 rectangle, centred on (7,20). With equal coordinates the square grows in the positive
// direction.
void CCmd_BARCODE::Box(std::uint64_t code, const CGePoint& a, const CGePoint& b, CGePoint& centre, double& width,
                       double& height, CGePoint& far) {
  const double dx = std::fabs(b.x - a.x), dy = std::fabs(b.y - a.y);
  if (!gx::IsBarcode2d(code)) {
    width = dx;
    height = dy;
    far = b;
  } else {
    const double s = std::max(dx, dy);
    far = {a.x > b.x ? a.x - s : a.x + s, a.y > b.y ? a.y - s : a.y + s};
    width = height = s;
  }
  centre = {(a.x + far.x) / 2, (a.y + far.y) / 2};
}

bool CCmd_BARCODE::Start(int mode) {
  GxWindow* w = Owner();
  // Checked first, so that a refused start changes neither the symbology nor the report state.
  if (!CheckActiveLayer()) return false;
  // Start modes have their own order, different from the menu's: mode 7 picks code 22, while the
  // seventh menu row picks 21. Any mode outside 1 to 9 keeps the drawing's current symbology.
  if (mode >= 1 && mode <= static_cast<int>(std::size(kBarcodeModeCodes))) SetCurrent(kBarcodeModeCodes[mode - 1]);
  step = 1;
  Prompt();
  // Stays set while the command runs; Finish sets it back to 0.
  if (GxDbBlock* block = w->CurrentBlock()) block->reportsSuspended = 1;
  return true;
}

void CCmd_BARCODE::Finish(int, int) {
  GxWindow* w = Owner();
  w->Redraw();
  w->TakeFocus();
  if (GxDbBlock* block = w->CurrentBlock()) block->reportsSuspended = 0;
}

void CCmd_BARCODE::OnText(std::u16string_view text) {
  CGePoint p;
  // A typed point is passed on as a click; text that does not parse leaves the step as it was.
  if (Owner()->ParsePointInput(text, p, true, false)) ClickAt(p);
}

void CCmd_BARCODE::OnLButtonDown(const CGePoint& p, GxPixel, bool, bool) {
  GxWindow* w = Owner();
  if (step == 1) {
    first_ = p;
    // Records the first corner as the window's last point as well, not just in first_.
    w->SetLastPoint(&p);
    step = 2;
    w->BlitBackBuffer();
    return;
  }
  if (step != 2) return;
  GxDbBlock* block = w->CurrentBlock();
  // Without a block nothing is added and the command stays in step 2.
  if (!block) return;
  const std::uint64_t code = Current();
  CGePoint centre, far;
  double width = 0, height = 0;
  // The same calculation as in OnMouseMove, so the barcode fills the rectangle last previewed.
  Box(code, first_, p, centre, width, height, far);
  // The add stays silent; the command announces the barcode in its own undo step.
  block->skipAddReport = 1;
  GxDbBarcode* barcode = BlockAddBarcode(block, code, centre, width, height, 0.0, kSampleText);
  // Reset before the null check, so a failed add does not leave later adds silent. The command
  // then stays in step 2 and another corner can be tried.
  block->skipAddReport = 0;
  if (!barcode) return;
  // The barcode's own extents come first, since the block's update and the announcement that
  // follow are given this entity.
  barcode->UpdateExtents();
  block->UpdateExtents(barcode);
  NotifyEntAdded(block->Drawing(), barcode, true);
  w->UpdateFromBlock();
  Exit();
}

void CCmd_BARCODE::OnRButtonDown(const CGePoint&, GxPixel, bool, bool) {
  GxWindow* w = Owner();
  const std::uint64_t current = Current();
  std::vector<GxMenuItem> items;
  // The size row appears once a first corner exists, named for a square or a rectangle according
  // to the symbology.
  if (step == 2) {
    const bool twoD = gx::IsBarcode2d(current);
    items.push_back({twoD ? kMenuSize : kMenuDims, twoD ? u"BARC_MENU_SIZE" : u"BARC_MENU_DIMS", false});
  }
  items.push_back({0, {}, false});
  // The row index becomes the id, so this loop and SymbologyOfMenuId must go on using the same
  // table. The current symbology is ticked.
  for (std::size_t i = 0; i < std::size(kBarcodeMenuCodes); ++i)
    items.push_back({kMenuFirstSymbology + static_cast<int>(i), SymbologyName(kBarcodeMenuCodes[i]),
                     kBarcodeMenuCodes[i] == current});
  items.push_back({0, {}, false});
  items.push_back({kMenuExit, GetLangStr(u"CMD_MENU_EXIT"), false});
  GxPixel at;
  CGePoint world;
  w->GetCursorPos(at, world);
  const int chosen = CommandMenuService().Show(*w, items, at);
  w->Redraw();
  if (chosen == kMenuExit) {
    Exit();
    return;
  }
  const int code = SymbologyOfMenuId(chosen);
  if (code < 0) return;  // the size items have no action here
  SetCurrent(static_cast<std::uint64_t>(code));
  if (!CheckActiveLayer()) return;
  // A new symbology starts the placement over: a first corner already clicked is dropped, because
  // the next click in step 1 overwrites it.
  step = 1;
  Prompt();
  if (GxDbBlock* block = w->CurrentBlock()) block->reportsSuspended = 1;
}

void CCmd_BARCODE::OnMouseMove(GxPaintDevice& dc, const CGePoint& p, GxPixel, bool, bool, GxRgb) {
  GxWindow* w = Owner();
  const GxDrawing* d = w->GetDrawing();
  if (step == 1) {
    w->SetCursorText(PointLabel(d, p));
    return;
  }
  if (step != 2) return;
  CGePoint centre, far;
  double width = 0, height = 0;
  Box(Current(), first_, p, centre, width, height, far);
  w->DrawPointGlyph(dc, first_, 2);
  // The line runs to the cursor itself while the rectangle ends at far, so for a two-dimensional
  // code the two can end at different points.
  w->DrawLine(dc, first_, p);
  w->DrawRect(dc, first_.x, first_.y, far.x, far.y);
  // Shows the size the barcode will get, not the cursor's offset; for a square both numbers are
  // the same.
  w->SetCursorText(u"@ " + LengthText(d, width) + u", " + LengthText(d, height));
}

// ---- Space on a selected QR code -------------------------------------------------------------

namespace {

// The forced mask of one barcode before and after a Space; names the entity by id.
class CUndoBarcodeMask : public CUndoRecord {
 public:
  // Stores an id and two mask values instead of a pointer, so the record does not depend on the
  // entity object staying at one address.
  CUndoBarcodeMask(std::int64_t id, std::int64_t before, std::int64_t after)
      : CUndoRecord(kUndoBarcodeMask), id_(id), before_(before), after_(after) {}
  void Undo(GxDrawing& d) override { Apply(d, before_); }
  void Redo(GxDrawing& d) override { Apply(d, after_); }
  // Reports the barcode's id as one this record still refers to.
  void HeldEntityIds(std::vector<std::int64_t>& out) const override { out.push_back(id_); }

 private:
  // A kind of the command subsystem's own, outside the database's numbers.
  static constexpr std::int16_t kUndoBarcodeMask = 217;
  void Apply(GxDrawing& d, std::int64_t mask) const {
    // The entity is looked up on every undo and redo; if it is not found or is no barcode, the
    // step does nothing.
    auto* b = dynamic_cast<GxDbBarcode*>(d.FindEntity(id_));
    if (!b) return;
    b->forcedMask = mask;
    b->UpdateExtents();  // regenerates the modules
  }
  std::int64_t id_, before_, after_;
};

}  // namespace

bool StepSelectedBarcodeMask(GxWindow&, GxDbEntity* entity, bool ctrl) {
  auto* barcode = dynamic_cast<GxDbBarcode*>(entity);
  // A null entity is allowed: the cast yields null and the function returns false.
  GxDrawing* d = entity ? entity->Drawing() : nullptr;
  if (!barcode || !d || barcode->type != gx::kBarcodeQr) return false;
  // Must be read before CycleMask changes it, as undo restores this value.
  const std::int64_t before = barcode->forcedMask;
  // Space steps to the next mask, Ctrl+Space returns to the automatic choice (an
  // automatic code stays as it is and nothing is recorded); other symbologies have
  // no mask.
  if (!barcode->CycleMask(!ctrl)) return true;
  barcode->UpdateExtents();
  d->Undo().BeginGroup();
  // forcedMask now holds the new value, so the record carries both sides of the change. It is
  // added after the change, inside a group of its own, so one undo reverts one key press.
  d->Undo().AddAlways(std::make_unique<CUndoBarcodeMask>(barcode->key, before, barcode->forcedMask));
  d->Undo().EndGroup();
  d->SetModified(true);
  return true;
}
