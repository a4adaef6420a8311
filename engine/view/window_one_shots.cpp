// The one-shot actions the window runs itself: undo and redo, the clean-up
// actions over the block shown (hidden entities, overlaps, joins, duplicate
// vertices, recomputing) and the small view actions. Dialog actions come from
// the bodies a later layer installs (RegisterOneShotBody).

#include <QCursor>
#include <QWidget>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/api/block_cleanup.h"
#include "engine/api/library_settings.h"
#include "engine/api/made_undo.h"
#include "engine/api/string_table.h"
#include "engine/database/engine_context.h"
#include "engine/database/block.h"
#include "engine/database/db_constants.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/entity.h"
#include "engine/database/undo.h"
#include "engine/entities/polyline.h"
#include "engine/view/message_box.h"
#include "engine/view/view_widget.h"
#include "engine/view/window.h"

namespace {

// Overlap and join searches take their distance limits from here, while the degenerate limit is
// compared with the diagonal of an entity's extents.
constexpr double kOverlapTolerance = 0.001;
constexpr double kJoinAllTolerance = 0.001;
constexpr double kDegenerateLength = 0.0005;
constexpr std::int16_t kTypePolyline = 102;

// The text with each "%d" replaced by the next number, in order.
std::u16string WithNumbers(std::u16string text, std::initializer_list<int> numbers) {
  std::size_t from = 0;
  for (int n : numbers) {
    const std::size_t at = text.find(u"%d", from);
    // A text with fewer placeholders than numbers drops the surplus numbers, and surplus
    // placeholders stay in the text as they are.
    if (at == std::u16string::npos) break;
    std::u16string digits;
    for (char c : std::to_string(n)) digits.push_back(static_cast<char16_t>(c));
    text.replace(at, 2, digits);
    // The search goes on behind the digits just put in, so "%d of %d" with 3 and 12 becomes "3 of
    // 12".
    from = at + digits.size();
  }
  return text;
}

// Looks at the entity's own flags alone; an entity on a layer that is switched off still counts as
// shown here.
bool Shown(const GxDbEntity* e) { return !e->IsErased() && !(e->flags & gx::kEntHidden); }

}  // namespace

// The return value says whether the id is handled here, and result says how the action went.
// result starts as false, so a case that returns true without setting it reports a handled command
// with no success, and false from the default case leaves the id to the caller.
bool GxWindow::RunWindowOneShot(int id, int mode, bool& result) {
  (void)mode;
  result = false;
  switch (id) {
    case 301: result = ClipboardCopy(true); return true;
    case 302: result = ClipboardCopy(false); return true;
    case 234: result = OpenEcwFile(); return true;
    case 236: result = LoadPointArrayFile(nullptr); return true;
    case 244: result = OpenBriFile(); return true;
    // The keys of these ids switch their aids themselves; the command only
    // tells the host through event 212.
    case 117: case 1011: case 1012: case 1015: return true;
    case 1016: result = ToggleDrawingAid(id); return true;
    case 348:
      // The extents boxes are an engine-wide switch; this window shows the change now.
      gx::Library().showExtents = !gx::Library().showExtents;
      // Painting tests the window's own copy of the switch, so it has to be updated before the
      // repaint is asked for.
      settings.extentsBoxes = gx::Library().showExtents;
      Redraw();
      return true;
    case 426: ZoomToVport(); return true;
    case 427: ToggleVport(true); return true;
    case 428: ToggleVport(false); return true;
    case 349:
      jumpsShown = !jumpsShown;
      Redraw();
      result = true;
      return true;
    case 425:
      // While a block is being edited nothing happens and result stays false, though the id still
      // counts as handled.
      if (GxDrawing* d = GetDrawing(); d && !IsEditingBlock()) result = SetBlock(d->ModelSpace(), true);
      return true;
    case 423: result = ShowNextLayout(); return true;
    case 424: result = ShowPrevLayout(); return true;
    case 304: result = UndoRedoStep(false); return true;
    case 305: result = UndoRedoStep(true); return true;
    case 119: result = DeleteDuplicateVertices(); return true;
    case 136: result = UnhideEntities(); return true;
    case 319: result = LeaveBlockEdit(); return true;
    case 345: result = JoinAllEntities(); return true;
    case 351:
      if (GxDrawing* d = GetDrawing()) d->Undo().Clear();
      return true;
    case 354: result = RecomputeEntities(); return true;
    case 355: result = DeleteOverlaps(); return true;
    case 422: result = ZoomToSelection(); return true;
    case 118: {
      // The built-in texts as a language file translators start from.
      const std::u16string path = gx::JoinPath(gx::Library().languageFolder, u"GX_original.lng");
      EngineCtx().langTable.SetName(u"English");
      result = gx::LangFileSave(path);
      std::u16string text = result ? u"Original strings have been saved into the file\n%s" : u"Can not write the file\n%s";
      // Both texts above contain "%s", so the search cannot fail; a text without it would make
      // replace throw.
      text.replace(text.find(u"%s"), 2, path);
      MsgBox(text, gx::kMbOk | (result ? gx::kMbIconInformation : gx::kMbIconError));
      return true;
    }
    case 142:
      if (widget_) {
        // setPos wants screen coordinates, so the middle of the view is mapped from the widget
        // first. A view 801 pixels wide gives x = 400, as the division is between integers.
        QCursor::setPos(widget_->mapToGlobal(
            QPoint(static_cast<int>(PixelWidth()) / 2, static_cast<int>(PixelHeight()) / 2)));
      }
      Redraw();
      result = widget_ != nullptr;
      return true;
    case 356:
      // Outside model space a comparison loads nothing and lets go of the last picture.
      if (GxDrawing* d = GetDrawing(); d && block_ && block_ != d->ModelSpace()) {
        SetComparisonPicture(nullptr);
        return true;
      }
      // In model space, or with no block at all, the id is passed back as not handled, so the
      // caller can go on with it.
      return false;
    case 429: case 430:
      CancelCommand(id == 429 ? 1 : 0);
      return true;
    default: return false;
  }
}

// Takes one step through the drawing's undo list. Running interaction, print preview and cursor
// text are ended first, because they belong to the state before the step. Returns true only when a
// step was really taken.
bool GxWindow::UndoRedoStep(bool redo) {
  GxDrawing* d = GetDrawing();
  if (!d || !block_) return false;
  ClearInteraction(false);
  SetPrintPreview(false);
  cursorText_.clear();
  const bool done = redo ? d->Undo().Redo() : d->Undo().Undo();
  if (done) {
    // Undone entities may still sit in the selection; picking starts afresh.
    block_->UnselectAll();
    UpdateFromBlock();
    Redraw();
    UpdatePropSheet(true);
    return true;
  }
  if (gx::Library().warnUndoEmpty)
    MsgBox(GetLangStr(redo ? u"REDO_EMPTY" : u"UNDO_EMPTY"), gx::kMbOk | gx::kMbIconWarning);
  return false;
}

// Works on every block of the drawing, not just the one shown, and does so in two walks: the first
// notes which entities are hidden, the second clears the flags. The order matters, because after
// the clearing nothing tells which entities had been hidden.
bool GxWindow::UnhideEntities() {
  GxDrawing* d = GetDrawing();
  if (!d || !block_) return false;
  // Inside an undo group each entity shown again is a step of its hidden flag.
  std::vector<std::int64_t> hidden;
  if (d->Undo().CanRecord())
    for (GxDbTableRecord* r = d->Blocks().First(); r; r = GxDbSymbolTable::NextOf(r))
      for (GxDbEntity* e = static_cast<GxDbBlock*>(r)->FirstEntity(); e; e = GxDbBlock::NextOf(e))
        if (e->flags & gx::kEntHidden) hidden.push_back(e->Id());
  int found = 0;
  for (GxDbTableRecord* r = d->Blocks().First(); r; r = GxDbSymbolTable::NextOf(r))
    found += static_cast<GxDbBlock*>(r)->ClearTemporaryFlags();
  // With nothing cleared the method leaves before any undo step is added or the view is redrawn.
  if (found == 0) return false;
  // The steps refer to entities by id, not by pointer, and hold the pair hidden = true, hidden =
  // false.
  for (std::int64_t id : hidden)
    d->Undo().Add(std::make_unique<CUndoEntPropVar>(id, gx::kPropEntHidden, GxPropValue::Bool(true),
                                                    GxPropValue::Bool(false), 0));
  UpdateFromBlock();
  Redraw();
  return true;
}

// With a selection only the selected entities are measured again; with none, each entity of the
// block that is not erased. A missing block is the one case that returns false.
bool GxWindow::RecomputeEntities() {
  if (!block_) return false;
  const std::vector<GxDbEntity*> selected = block_->Selection().Entities();
  if (selected.empty()) {
    for (GxDbEntity* e = block_->FirstEntity(); e; e = GxDbBlock::NextOf(e))
      if (!e->IsErased()) e->UpdateExtents();
  } else {
    for (GxDbEntity* e : selected) e->UpdateExtents();
  }
  // The block's extents come after those of its entities, since they would otherwise be built from
  // outdated boxes.
  block_->UpdateExtents();
  Redraw();
  return true;
}

bool GxWindow::DeleteOverlaps() {
  GxDrawing* d = GetDrawing();
  if (!d || !block_) return false;
  // The selection is emptied before anything is erased, so that it holds no entity that is about
  // to go.
  block_->UnselectAll();
  int count = 0;
  // Both the erasing of tiny entities and the overlap search run between BeginGroup and EndGroup,
  // which makes them one step for undo.
  d->Undo().BeginGroup();
  for (GxDbEntity* e = block_->FirstEntity(); e; e = GxDbBlock::NextOf(e)) {
    if (!Shown(e)) continue;
    GxExtents box = e->extents;
    const double diagonal = std::hypot(box.xMax - box.xMin, box.yMax - box.yMin);
    if (diagonal < kDegenerateLength) e->SetErased(true);
  }
  count = gx::DeleteOverlappingLines(block_, kOverlapTolerance);
  d->Undo().EndGroup();
  if (count > 0) {
    MsgBox(WithNumbers(GetLangStr(u"DELOVER_FOUND"), {0, count}), gx::kMbOk | gx::kMbIconInformation);
  } else {
    MsgBox(GetLangStr(u"DELOVER_NOTFOUND"), gx::kMbOk | gx::kMbIconInformation);
  }
  UpdateFromBlock();
  Redraw();
  return count > 0;
}

// Joins entities layer by layer inside one undo group. The selection is dropped first because
// joined entities may be replaced. The message gives the number created, then the number used, and
// success means at least one was created.
bool GxWindow::JoinAllEntities() {
  GxDrawing* d = GetDrawing();
  if (!d || !block_) return false;
  block_->UnselectAll();
  d->Undo().BeginGroup();
  const gx::JoinCounts counts = gx::JoinAllByLayers(block_, kJoinAllTolerance);
  d->Undo().EndGroup();
  if (counts.created > 0) {
    MsgBox(WithNumbers(GetLangStr(u"JOINALL_RESULT"), {counts.created, counts.used}),
           gx::kMbOk | gx::kMbIconInformation);
  } else {
    MsgBox(GetLangStr(u"JOINALL_NONE"), gx::kMbOk | gx::kMbIconInformation);
  }
  UpdateFromBlock();
  Redraw();
  return counts.created > 0;
}

// Needs a selection and shows an error without one. Selected entities of other types are passed
// over, and the message appears even when no vertex was removed, in which case the result is
// false.
bool GxWindow::DeleteDuplicateVertices() {
  if (!block_) return false;
  const std::vector<GxDbEntity*> selected = block_->Selection().Entities();
  if (selected.empty()) {
    MsgBox(GetLangStr(u"PROP_NOSEL"), gx::kMbOk | gx::kMbIconError);
    return false;
  }
  int removed = 0;
  int polylines = 0;
  // Inside an undo group the polylines' change is one step.
  std::vector<GxDbEntity*> plines;
  for (GxDbEntity* e : selected)
    if (e->TypeCode() == kTypePolyline) plines.push_back(e);
  // The step is built before the loop below changes the polylines and recorded after it, so it
  // spans the state before and after.
  gx::EntitiesStateStep step(plines);
  for (GxDbEntity* e : selected) {
    if (e->TypeCode() != kTypePolyline) continue;
    auto* pl = static_cast<GxDbPolyline*>(e);
    const GxExtents& box = pl->extents;
    // The tolerance grows with the polyline: extents with a diagonal of 5000 give 0.005, a
    // diagonal of 1 gives 0.000001.
    const double tolerance = std::hypot(box.xMax - box.xMin, box.yMax - box.yMin) / 1e6;
    removed += pl->RemoveDuplicateVertices(tolerance);
    // Removing vertices can change the box, so it is measured again straight away.
    pl->UpdateExtents();
    ++polylines;
  }
  step.Record();
  MsgBox(WithNumbers(GetLangStr(u"DELVERS_MSG"), {removed, polylines}), gx::kMbOk | gx::kMbIconInformation);
  Redraw();
  return removed > 0;
}
