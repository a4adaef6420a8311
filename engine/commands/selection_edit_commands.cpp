/*
 * Edits entities that are already selected or are picked on screen. The one-step commands do all
 * their work in Start and return false, success or not, so they do not stay running; their edit
 * sits inside an undo group that closes before the window is refreshed. BREAK and FILLET stay
 * running and use step to tell what a click means. BeginPicking switches the grips off for them
 * and Finish puts them back, so the two calls belong together. They share block_, set when picking
 * begins and null after Finish.
 */
#include "engine/commands/selection_edit_commands.h"

#include <cmath>
#include <cwchar>

#include "engine/commands/command_labels.h"
#include "engine/commands/command_menu.h"
#include "engine/database/block.h"
#include "engine/database/db_constants.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/entity.h"
#include "engine/database/undo.h"
#include "engine/entities/arc.h"
#include "engine/entities/polyline.h"
#include "engine/entities/rect.h"
#include "engine/modify/break_entity.h"
#include "engine/modify/fillet_entities.h"
#include "engine/modify/smooth_connect.h"
#include "engine/view/message_box.h"
#include "engine/view/prompt_services.h"
#include "engine/view/window.h"
#include "shared/util/qv_str.h"

namespace {

// While this is null, CONN runs with the radii it already holds.
GxConnectDialog g_connectDialog = nullptr;

// One undo group around a selection edit.
class UndoGroup {
 public:
  explicit UndoGroup(GxDrawing* d) : d_(d) {
    if (d_) d_->Undo().BeginGroup();
  }
  // Ending the group in the destructor covers every way out of the scope. A copy would end it
  // twice, which is why copying is deleted.
  ~UndoGroup() {
    if (d_) d_->Undo().EndGroup();
  }
  UndoGroup(const UndoGroup&) = delete;
  UndoGroup& operator=(const UndoGroup&) = delete;

 private:
  GxDrawing* d_;
};

std::u16string RadiusText(double r) { return TrimmedDecimals(r, 5); }

// In radians, about 0.57 degrees either side of a right angle.
constexpr double kRightAngleTolerance = 0.01;

// The rectangle a closed straight polyline of four right-angled corners outlines:
// centre, side lengths and the direction of its first side. False for any other.
bool RectOfOutline(const GxDbPolyline& pl, CGePoint& centre, double& w, double& h, double& angle) {
  if (!pl.IsClosed() || pl.Count() != 4) return false;
  std::vector<CGePoint> p;
  for (GxVertex* v = pl.First(); v; v = v->NextVertex()) {
    if (v->value != 0) return false;
    p.push_back(v->Point());
  }
  for (int i = 0; i < 4; ++i) {
    // Adding 3 instead of subtracting 1 keeps the index from going negative: corner 0 looks back
    // to corner 3.
    const CGePoint& a = p[(i + 3) % 4];
    const CGePoint& b = p[i];
    const CGePoint& c = p[(i + 1) % 4];
    const double ab = std::atan2(a.y - b.y, a.x - b.x), cb = std::atan2(c.y - b.y, c.x - b.x);
    // remainder folds the difference into the range -pi to pi. With one side at pi and the other
    // at -pi/2 the raw difference is 3pi/2, which folds to -pi/2 and so still counts as a right
    // angle.
    double turn = std::fabs(std::remainder(ab - cb, 2 * M_PI));
    if (std::fabs(turn - M_PI / 2) > kRightAngleTolerance) return false;
  }
  w = p[0].DistanceTo(p[1]);
  h = p[1].DistanceTo(p[2]);
  if (!(w > 0) || !(h > 0)) return false;
  angle = std::atan2(p[1].y - p[0].y, p[1].x - p[0].x);
  // Corners 0 and 2 are opposite, so their midpoint is the centre: (0, 0), (40, 0), (40, 30), (0,
  // 30) gives (20, 15) with sides 40 and 30.
  centre = {(p[0].x + p[2].x) / 2, (p[0].y + p[2].y) / 2};
  return true;
}

// Every selected closed right-angled four-vertex polyline becomes a rectangle
// entity in its place; the number turned.
int OutlinesToRects(GxDbBlock& block, const std::vector<GxDbEntity*>& selected) {
  int turned = 0;
  for (GxDbEntity* e : selected) {
    if (e->TypeCode() != gx::kTypePolyline || e->IsErased()) continue;
    CGePoint centre;
    double w = 0, h = 0, angle = 0;
    if (!RectOfOutline(*static_cast<GxDbPolyline*>(e), centre, w, h, angle)) continue;
    auto* r = static_cast<GxDbRect*>(block.AppendEntity(GxDbRect::New(&block)));
    // The outline is erased only after its rectangle is in place, so a failed append leaves it as
    // it was.
    if (!r) continue;
    r->SetParams(centre, w, h, 0, angle, 0, false);
    r->UpdateExtents();
    block.AnnounceAdded(r);
    e->SetErased(true);
    ++turned;
  }
  // The selection was made of the outlines, and those turned are now erased.
  if (turned) block.UnselectAll();
  return turned;
}

}  // namespace

void SetConnectDialog(GxConnectDialog dialog) { g_connectDialog = dialog; }

// ---- one-step selection edits -----------------------------------------------------------

GxSelectionCommand::GxSelectionCommand(int id, std::u16string keyword, std::u16string titleKey, GxWindow* window)
    : CBaseCmd(id, std::move(keyword), std::move(titleKey), window) {
  notRecorded = true;
}

// Callers need no message of their own: null means the user has already been told.
GxDbBlock* GxSelectionCommand::SelectedBlock() {
  GxDbBlock* block = Owner()->CurrentBlock();
  if (block && block->Selection().count > 0) return block;
  MsgBox(u"NOSELENTS", gx::kMbOk | gx::kMbIconError);
  Owner()->TakeFocus();
  return nullptr;
}

CCmd_ERASE::CCmd_ERASE(GxWindow* window) : GxSelectionCommand(kId, u"ERASE", u"CMD_ERASE", window) {}

bool CCmd_ERASE::Start(int) {
  GxDbBlock* block = SelectedBlock();
  if (!block) return false;
  {
    UndoGroup group(block->Drawing());
    block->SelErase();
  }
  Owner()->UpdateFromBlock();
  return false;
}

CCmd_EXPLODE::CCmd_EXPLODE(GxWindow* window) : GxSelectionCommand(kId, u"EXPLODE", u"CMD_EXPLODE", window) {}

bool CCmd_EXPLODE::Start(int) {
  GxDbBlock* block = SelectedBlock();
  if (!block) return false;
  {
    UndoGroup group(block->Drawing());
    block->SelExplode();
  }
  Owner()->UpdateFromBlock();
  return false;
}

CCmd_JOIN::CCmd_JOIN(GxWindow* window) : GxSelectionCommand(kId, u"JOIN", u"CMD_JOIN", window) {}

bool CCmd_JOIN::Start(int) {
  GxDbBlock* block = SelectedBlock();
  if (!block) return false;
  {
    UndoGroup group(block->Drawing());
    GxExtents box;
    block->GetSelExtents(box);
    // The tolerance grows with the selection: 300 by 400 has a diagonal of 500 and gives 0.5.
    const double tolerance = std::hypot(box.Width(), box.Height()) / 1000;
    // Copied before the join, so the fallback works on what was selected at the start, whatever
    // SelJoin does to the selection.
    const std::vector<GxDbEntity*> selected = block->Selection().Entities();
    // Rectangles are tried only when the join fails, and the warning appears only if neither did
    // anything.
    if (!block->SelJoin(tolerance, nullptr) && OutlinesToRects(*block, selected) == 0)
      MessageBoxService().Show(Owner()->View(), GetLangStr(u"JOIN_FAIL"), GetTitle(false),
                               gx::kMbOk | gx::kMbIconWarning);
  }
  Owner()->UpdateFromBlock();
  return false;
}

CCmd_CONN::CCmd_CONN(GxWindow* window) : GxSelectionCommand(kId, u"CONN", u"CMD_CONN", window) {}

bool CCmd_CONN::Start(int) {
  GxWindow* w = Owner();
  w->SetCmdPrompt(GetLangStr(u"CMD_CONN"));
  // The dialog comes first, whatever is selected; closing it keeps both radii.
  if (g_connectDialog) g_connectDialog(*w, optimal_, minimal_);
  GxDbBlock* block = SelectedBlock();
  if (!block) return false;
  {
    UndoGroup group(block->Drawing());
    BlockSmoothConnectOrWarn(*block, optimal_, minimal_);
  }
  w->UpdateFromBlock();
  return false;
}

// ---- picking edits -----------------------------------------------------------------------

void GxPickEditCommand::BeginPicking() {
  GxWindow* w = Owner();
  block_ = w->CurrentBlock();
  if (!CrosshairHidden()) HideCrosshair();
  GxSelOptions& so = EngineCtx().selOptions;
  // Saved before it is cleared, in options reached through EngineCtx. A second call without Finish
  // in between would save the cleared value and lose the user's setting.
  savedGrips_ = so.enableGrips != 0;
  so.enableGrips = 0;
  picking_ = true;
}

void GxPickEditCommand::Finish(int, int) {
  if (picking_) EngineCtx().selOptions.enableGrips = savedGrips_ ? 1 : 0;
  picking_ = false;
  if (block_) block_->UnselectAll();
  if (CrosshairHidden()) ShowCrosshair();
  block_ = nullptr;
  Owner()->Redraw();
}

double GxPickEditCommand::PickHalf() const { return EngineCtx().selOptions.pickBoxSize * Owner()->Scale(); }

GxExtents GxPickEditCommand::PickSquare(const CGePoint& p) const {
  // With a pick box of 10 at scale 0.5 the half side is 5, so (100, 50) gives the square from (95,
  // 45) to (105, 55).
  const double h = PickHalf();
  return {p.x - h, p.y - h, p.x + h, p.y + h};
}

// ---- BREAK --------------------------------------------------------------------------------

CCmd_BREAK::CCmd_BREAK(GxWindow* window) : GxPickEditCommand(kId, u"BREAK", u"CMD_BREAK", window) {}

bool CCmd_BREAK::Start(int) {
  points_.clear();
  Owner()->SetCmdPrompt(GetLangStr(u"CMD_BREAK"));
  BeginPicking();
  step = 1;
  Owner()->Redraw();
  return block_ != nullptr;
}

void CCmd_BREAK::OnLButtonDown(const CGePoint& p, GxPixel, bool, bool) {
  if (!block_) return;
  const GxExtents square = PickSquare(p);
  if (step == 1) {
    GxDbEntity* e = block_->GetEntAtPoint(square, PickHalf());
    // RefusedPick is a marker that is not null, so it has to be ruled out before the entity is
    // read.
    if (!e || e == GxDbBlock::RefusedPick()) return;
    switch (e->TypeCode()) {
      case 101: case 102: case 103: case 104: case 109: case 118:
        block_->SelectEntity(e, true);
        Owner()->Redraw();
        break;
      default: break;
    }
    return;
  }
  if (points_.size() >= kMaxPoints) return;
  for (GxDbEntity* e : block_->Selection().Entities()) {
    // One hit is enough: the whole point list is passed for each selected entity when breaking, so
    // a second entry would only be a duplicate.
    if (e->HitTest(square, true, false)) {
      points_.push_back(p);
      Owner()->Redraw();
      return;
    }
  }
}

void CCmd_BREAK::OnRButtonDown(const CGePoint&, GxPixel, bool, bool) {
  if (!block_) return;
  // The first right click ends the selecting and needs at least one entity to go on; the next one
  // breaks and exits.
  if (step == 1) {
    if (block_->Selection().count > 0) {
      step = 2;
      points_.clear();
      Owner()->Redraw();
    } else {
      Exit();
    }
    return;
  }
  bool broken = false;
  if (!points_.empty()) {
    // Each broken entity is one undo step of its own.
    for (GxDbEntity* e : block_->Selection().Entities())
      broken |= BlockBreakEntity(*block_, *e, points_.data(), points_.size(), PickHalf());
  }
  if (broken) {
    Owner()->UpdateFromBlock();
    Owner()->Redraw();
  }
  Exit();
}

void CCmd_BREAK::OnMouseMove(GxPaintDevice& dc, const CGePoint& p, GxPixel, bool, bool, GxRgb) {
  GxWindow* w = Owner();
  if (step == 1) {
    w->SetCursorText(u"BREAK_SEL_ENTS");
    w->DrawPickBoxAt(dc, p, 0);
    return;
  }
  w->SetCursorText(u"BREAK_POINT");
  const GxExtents& view = w->VisibleRect();
  w->DrawLine(dc, {p.x - 2 * view.Width(), p.y}, {p.x + 2 * view.Width(), p.y});
  w->DrawLine(dc, {p.x, p.y - 2 * view.Width()}, {p.x, p.y + 2 * view.Width()});
  for (const CGePoint& q : points_) w->DrawPoint(dc, q, 35, 10);
}

// ---- FILLET -------------------------------------------------------------------------------

CCmd_FILLET::CCmd_FILLET(GxWindow* window) : GxPickEditCommand(kId, u"FILLET", u"CMD_FILLET", window) {}

bool CCmd_FILLET::Start(int) {
  step = 1;
  Owner()->SetCmdPrompt(GetLangStr(u"CMD_FILLET"));
  first_ = second_ = nullptr;
  BeginPicking();
  if (block_) block_->UnselectAll();
  Owner()->Redraw();
  return block_ != nullptr;
}

bool CCmd_FILLET::Accepted(const GxDbEntity* e) {
  if (!e || e == GxDbBlock::RefusedPick()) return false;
  switch (e->TypeCode()) {
    case 101:
    case 103: return true;
    // A polyline must be open and an arc must have a zero sector; the same test serves both picks.
    case 102: return !static_cast<const GxDbPolyline*>(e)->IsClosed();
    case 104: return static_cast<const GxDbArc*>(e)->sector == 0;
    default: return false;
  }
}

void CCmd_FILLET::OnLButtonDown(const CGePoint& p, GxPixel, bool, bool) {
  if (!block_) return;
  const GxExtents square = PickSquare(p);
  // A square holding exactly two entities counts as both picks at once, in either step, so a first
  // curve chosen earlier is replaced.
  if (block_->MarkEntsInRect(square, true) == 2) {
    // Two curves under the click: both are picked at their crossing.
    std::vector<GxDbEntity*> marked;
    for (GxDbEntity* e = block_->FirstEntity(); e; e = GxDbBlock::NextOf(e))
      if (e->flags & gx::kEntMarked) {
        e->flags &= ~gx::kEntMarked;
        marked.push_back(e);
      }
    firstPick_ = secondPick_ = p;
    first_ = nullptr;
    if (marked.size() != 2 || !Accepted(marked[0])) return;
    first_ = marked[0];
    block_->SelectEntity(first_, true);
    SecondPick(marked[1], p);
    return;
  }
  // With another count the marks may still be set, and they are cleared here so that they do not
  // outlast this click.
  for (GxDbEntity* e = block_->FirstEntity(); e; e = GxDbBlock::NextOf(e)) e->flags &= ~gx::kEntMarked;
  GxDbEntity* e = block_->GetEntAtPoint(square, PickHalf());
  if (!e || e == GxDbBlock::RefusedPick()) return;
  if (step == 1) {
    if (!Accepted(e)) return;
    block_->SelectEntity(e, true);
    first_ = e;
    firstPick_ = p;
    step = 2;
    Owner()->Redraw();
    return;
  }
  SecondPick(e, p);
}

void CCmd_FILLET::SecondPick(GxDbEntity* e, const CGePoint& p) {
  secondPick_ = p;
  if (!Accepted(e)) return;
  block_->SelectEntity(e, true);
  second_ = e;
  step = 2;
  Owner()->Redraw();
  // A cancelled or refused radius returns with first_ and step 2 kept, so the second curve can be
  // picked again.
  if (!AskRadius()) return;
  bool ok = false;
  // Without a first curve, or with the same one twice, there is no fillet.
  if (first_ && first_ != second_) {
    GxDrawing* d = block_->Drawing();
    if (d) d->Undo().BeginGroup();
    ok = BlockFilletEntities(*block_, *first_, *second_, firstPick_, secondPick_, radius_);
    if (d) d->Undo().EndGroup();
  }
  EndAttempt(ok);
}

bool CCmd_FILLET::AskRadius() {
  GxWindow* w = Owner();
  GxValueRequest r;
  r.title = GetTitle(false);
  r.prompt = GetLangStr(u"RADIUS_VAL");
  r.text = RadiusText(radius_);
  r.maxLength = 30;
  r.owner = w->View();
  bool go = false;
  if (ValueInputService().Ask(r)) {
    const double v = CQvStr::ToDouble(r.text);
    // Zero is allowed. NaN fails the comparison and infinity the second test, and radius_ then
    // keeps its old value.
    if (v >= 0 && std::isfinite(v)) {
      radius_ = v;
      go = true;
    }
  }
  w->Redraw();
  w->TakeFocus();
  return go;
}

void CCmd_FILLET::EndAttempt(bool ok) {
  GxWindow* w = Owner();
  block_->UnselectAll();
  first_ = second_ = nullptr;
  if (!ok) {
    std::u16string text = GetLangStr(u"FILLET_ERR");
    // The radius replaces the two characters of the placeholder; a text without one is shown
    // unchanged.
    const std::size_t at = text.find(u"%s");
    if (at != std::u16string::npos) text.replace(at, 2, RadiusText(radius_));
    w->MsgBox(text, gx::kMbOk | gx::kMbIconError);
    w->TakeFocus();
  } else {
    w->UpdateFromBlock();
  }
  // Back to step 1 after success or failure, so another pair can be filleted in the same run.
  step = 1;
  w->Redraw();
}

void CCmd_FILLET::OnMouseMove(GxPaintDevice& dc, const CGePoint& p, GxPixel, bool, bool, GxRgb) {
  Owner()->SetCursorText(step == 1 ? u"FILLET_ENT1" : u"FILLET_ENT2");
  Owner()->DrawPickBoxAt(dc, p, 0);
}
