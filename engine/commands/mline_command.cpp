/*
 * Draws a multi-line vertex by vertex, either as a temporary preview that is committed when done
 * or by adding straight to an existing open one. Both sit in temp_, and continue_ tells them
 * apart. Clicks and typed points add vertices, and a click at the first vertex or a menu choice
 * leads to AddMline, which commits and sets up the next preview. For a continued multi-line,
 * before_ keeps the vertices from the start, and either the undo record or the way back is made
 * from it. Finish decides whether unfinished work is kept, asked about or dropped, then hands over
 * to the base class.
 */
#include "engine/commands/mline_command.h"

#include <cmath>

#include "engine/commands/command_labels.h"
#include "engine/commands/command_menu.h"
#include "engine/commands/simple_shape_commands.h"
#include "engine/commands/temp_entity.h"
#include "engine/database/block.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/notify.h"
#include "engine/database/undo.h"
#include "engine/entities/mline.h"
#include "engine/view/message_box.h"
#include "engine/view/popup_menu.h"
#include "engine/view/window.h"

namespace mline_command {

constexpr int kMenuEnter = 1;
constexpr int kMenuClose = 2;
constexpr int kMenuUndo = 15;
constexpr int kMenuExit = 21;
// A multi-line of more vertices than this is not dropped without asking.
constexpr std::int32_t kAskAbove = 4;
// Entity property of the multi-line's closed flag.
constexpr int kClosedProp = 5355;

// Angle of the straight line from a to b in radians: (250, 100) to (250, 200) gives pi / 2. Equal
// points have no direction and give 0.
double ChordDirection(const CGePoint& a, const CGePoint& b) {
  return a == b ? 0.0 : FullTurn(std::atan2(b.y - a.y, b.x - a.x));
}

// The direction in which the last segment ends (its end tangent for a bulge arc),
// so that Shift goes on from where the multi-line ends; 0 for a single vertex.
double EndDirection(const GxDbMline& m) {
  GxVertex* last = m.Last();
  GxVertex* prev = last ? last->PrevVertex() : nullptr;
  if (!prev) return 0;
  // A segment's bulge sits on the vertex it starts from and is the tangent of a quarter of the
  // arc's angle, so the end tangent is turned from the chord by half that angle, 2 * atan(bulge).
  // A half circle has bulge 1 and adds pi / 2; a straight segment adds 0.
  return FullTurn(ChordDirection(prev->Point(), last->Point()) + 2 * std::atan(prev->value));
}

/// Undo and redo put the multi-line's vertex list back as it was before and after.
class CUndoMlineVertices : public CUndoRecord {
 public:
  // A kind of its own: the polyline vertex records' handler must never see it.
  static constexpr std::int16_t kKind = 2052;
  CUndoMlineVertices(std::int64_t id, std::vector<GxMlineVertexCopy> before, std::vector<GxMlineVertexCopy> after)
      : CUndoRecord(kKind), entityId(id), before(std::move(before)), after(std::move(after)) {}
  void Undo(GxDrawing& d) override { Apply(d, before); }
  void Redo(GxDrawing& d) override { Apply(d, after); }
  void HeldEntityIds(std::vector<std::int64_t>& out) const override { out.push_back(entityId); }

 private:
  void Apply(GxDrawing& d, const std::vector<GxMlineVertexCopy>& vs) const {
    // The record keeps the id, not a pointer, and looks the entity up each time. If it is not
    // found or is no multi-line, the step does nothing.
    auto* m = dynamic_cast<GxDbMline*>(d.FindEntity(entityId));
    if (!m) return;
    // Held to the end of the scope so that rebuilding the list is not recorded as a change of its
    // own during undo or redo.
    UndoSuspend quiet(&d);
    SetMlineVertices(*m, vs);
  }
  std::int64_t entityId;
  std::vector<GxMlineVertexCopy> before;
  std::vector<GxMlineVertexCopy> after;
};

}  // namespace mline_command

// The copies hold plain numbers and no vertex pointers, so they stay valid when the list they came
// from is deleted.
std::vector<GxMlineVertexCopy> CopyMlineVertices(const GxDbMline& m) {
  std::vector<GxMlineVertexCopy> out;
  out.reserve(static_cast<std::size_t>(m.Count()));
  for (GxVertex* v = m.First(); v; v = v->NextVertex()) out.push_back({v->x, v->y, v->value});
  return out;
}

// The whole list is deleted and built anew, so vertex pointers taken earlier, such as the
// command's current_, must not be used afterwards.
void SetMlineVertices(GxDbMline& m, const std::vector<GxMlineVertexCopy>& vs) {
  const bool closed = m.IsClosed();
  m.DeleteAllVertices();
  for (const GxMlineVertexCopy& v : vs) m.AddVertex({v.x, v.y}, v.bulge);
  // Emptying the list may have opened it; the closed flag has its own undo.
  if (vs.size() > 1) m.SetClosed(closed);
  m.flags |= gx::kEntChanged;
  m.UpdateExtents();
  if (GxDbBlock* b = m.Block()) b->UpdateExtents(&m);
}

CCmd_MLINE::CCmd_MLINE(GxWindow* window) : GxEntityDrawingCommand(kId, u"MLINE", u"CMD_MLINE", window) {}

// The unchecked cast relies on temp_ being null or a multi-line.
GxDbMline* CCmd_MLINE::Mline() const { return static_cast<GxDbMline*>(temp_); }

// After a commit temp_ may still point at the added multi-line. It is then neither temporary nor
// continued and counts as 0, so the menu and Snap do not act on finished work.
int CCmd_MLINE::VertexCount() const {
  return temp_ && (IsTemporary(temp_) || continue_) ? static_cast<int>(Mline()->Count()) : 0;
}

bool CCmd_MLINE::Begin() {
  current_ = nullptr;
  close_ = false;
  direction_ = 0;
  GxDbBlock* block = Owner()->CurrentBlock();
  if (!block || !EnsureTemporary(NewMlineOfDrawing(block))) return false;
  step = 1;
  return true;
}

// All refusals come before the first change of state. The check for a first vertex also guarantees
// that current_ is not null when its point is read below.
bool CCmd_MLINE::BeginContinue(GxDbMline* target) {
  GxDbBlock* block = Owner()->CurrentBlock();
  if (!block || !target || target->Block() != block || target->IsErased() || IsTemporary(target) ||
      target->IsClosed() || !target->First())
    return false;
  // A preview still held has to go before temp_ is overwritten, or the command would lose its
  // pointer to it.
  if (IsTemporary(temp_)) RemoveTemporary(temp_);
  temp_ = target;
  continue_ = true;
  wasClosed_ = false;
  // Copied before the first click, because new vertices go directly into the existing entity and
  // the old list could not be told from them later.
  before_ = CopyMlineVertices(*target);
  first_ = target->First()->Point();
  current_ = target->Last();
  close_ = false;
  direction_ = mline_command::EndDirection(*target);
  // Typed relative points go on from where the drawing goes on.
  const CGePoint end = current_->Point();
  Owner()->SetLastPoint(&end);
  block->reportsSuspended = 1;
  step = 2;
  return true;
}

// Mode 1 draws on from the last open multi-line and fails when there is none; other modes begin a
// new one.
bool CCmd_MLINE::Start(int mode) {
  if (!CheckActiveLayer()) return false;
  Owner()->SetMenuOpen(false);
  if (mode == 1) {
    GxDbBlock* block = Owner()->CurrentBlock();
    if (!BeginContinue(dynamic_cast<GxDbMline*>(block ? block->FindLastOpenMline() : nullptr))) return false;
  } else if (!Begin()) {
    return false;
  }
  Owner()->SetCmdPrompt(GetLangStr(u"CMD_MLINE"));
  return true;
}

// The square includes its edge and is smaller than the one in Snap by one Scale(). The number of
// vertices is left to the caller to check.
bool CCmd_MLINE::NearFirst(const CGePoint& p) const {
  const double half = Owner()->PickBoxSize();
  return std::fabs(p.x - first_.x) <= half && std::fabs(p.y - first_.y) <= half;
}

bool CCmd_MLINE::Snap(const CGePoint& in, CGePoint& out, bool) {
  // Cleared on each call, so moving away from the first vertex withdraws the closing.
  // OnLButtonDown reads the flag that the latest call left.
  close_ = false;
  if (VertexCount() < 2) return false;
  // Strictly within one pixel more than the pick box.
  const double reach = Owner()->PickBoxSize() + Owner()->Scale();
  if (std::fabs(in.x - first_.x) < reach && std::fabs(in.y - first_.y) < reach) {
    out = first_;
    close_ = true;
    return true;
  }
  return false;
}

void CCmd_MLINE::OnText(std::u16string_view text) {
  CGePoint p;
  if (Owner()->ParsePointInput(text, p, true, false)) ClickAt(p);
}

void CCmd_MLINE::Paint(GxPaintDevice& dc, GxRgb) {
  if (VertexCount() > 1) DrawEntity(dc, temp_);
}

// Keeps the distance and drops the sideways part: from (200, 100) with direction 0, a point at
// (230, 140) is 50 away and becomes (250, 100).
CGePoint CCmd_MLINE::AlongDirection(const CGePoint& from, const CGePoint& p) const {
  const double d = from.DistanceTo(p);
  return {from.x + d * std::cos(direction_), from.y + d * std::sin(direction_)};
}

void CCmd_MLINE::OnLButtonDown(const CGePoint& p, GxPixel, bool shift, bool) {
  GxWindow* w = Owner();
  GxDbMline* m = Mline();
  if (!m) return;
  // Such a click finishes the multi-line and adds no vertex of its own; close_ alone decides
  // whether the result is closed.
  if (close_ || (current_ && m->Count() > 1 && NearFirst(p))) {
    AddMline(close_);
    return;
  }
  const CGePoint at = current_ && shift ? AlongDirection(current_->Point(), p) : p;
  GxVertex* v = m->AddVertex(at);
  if (!v) return;
  if (current_) {
    // The bulge of the segment that now begins at the old last vertex is stored there. Clearing it
    // makes the new segment straight, also when a continued multi-line brought a value along.
    current_->value = 0;
    direction_ = mline_command::ChordDirection(current_->Point(), at);
  } else {
    direction_ = 0;
    first_ = at;
    step = 2;
  }
  current_ = v;
  w->SetLastPoint(&at);
  w->Redraw();
}

void CCmd_MLINE::AddMline(bool closed) {
  GxDbMline* m = Mline();
  if (!m) return;
  // Read before the commit, since temp_ may point to the next preview afterwards. One vertex alone
  // has no direction and is not noted.
  if (GxVertex* last = m->Last(); last && last->PrevVertex())
    SetLastAddedEnd(*Owner(), last->Point(), mline_command::ChordDirection(last->PrevVertex()->Point(), last->Point()));
  bool goesOn = false;
  if (continue_) {
    CommitContinued(closed, true);
    // CommitContinued calls Exit itself in single-entity drawing; then no next multi-line is
    // prepared here.
    goesOn = !ExitRequested();
  } else {
    // The multi-line's own flag: no property report for a temporary entity.
    m->mlFlags = closed ? (m->mlFlags | GxDbMline::kMlClosed) : (m->mlFlags & ~GxDbMline::kMlClosed);
    m->flags |= gx::kEntChanged;
    goesOn = CommitCurrent(NewMlineOfDrawing(m->Block()));
  }
  // The pointer belongs to the finished multi-line. Left set, the next click would be taken as a
  // further vertex instead of a first one.
  current_ = nullptr;
  close_ = false;
  if (goesOn) {
    step = 1;
    direction_ = 0;
  }
  Owner()->Redraw();
}

// With goOn false, as Finish calls it, the work is only committed: no Exit and no next preview.
void CCmd_MLINE::CommitContinued(bool closed, bool goOn) {
  GxDbMline* m = Mline();
  GxDbBlock* block = m->Block();
  GxDrawing* d = m->Drawing();
  // Cleared first, because Finish commits or reverts as long as this is set and would otherwise
  // treat the same multi-line twice.
  continue_ = false;
  if (block) block->reportsSuspended = 0;
  // The vertex record does not hold the closed flag, so both changes share one group and a single
  // undo takes them back together.
  if (d) d->Undo().BeginGroup();
  std::vector<GxMlineVertexCopy> after = CopyMlineVertices(*m);
  // Without a change in the vertices no record is made, for instance when Enter is chosen right
  // after the start.
  if (d && after != before_)
    d->Undo().AddAlways(std::make_unique<mline_command::CUndoMlineVertices>(m->Id(), std::move(before_), std::move(after)));
  m->SetClosed(closed);
  if (wasClosed_ != closed) NotifyEntPropBool(d, m, mline_command::kClosedProp, wasClosed_, closed);
  if (d) d->Undo().EndGroup();
  before_.clear();
  m->flags |= gx::kEntChanged;
  m->UpdateExtents();
  if (block) block->UpdateExtents(m);
  Owner()->Redraw();
  Owner()->UpdateFromBlock();
  if (!goOn) return;
  if (Owner()->SingleEntityDrawing()) {
    Exit();  // the continued multi-line stays the command's pointer, as an added one does
    return;
  }
  // Only the pointer is let go; the continued multi-line stays in the drawing while a new preview
  // takes its place.
  temp_ = nullptr;
  if (block && EnsureTemporary(NewMlineOfDrawing(block))) step = 1;
}

void CCmd_MLINE::RevertContinued() {
  GxDbMline* m = Mline();
  continue_ = false;
  if (!m) return;
  UndoSuspend quiet(m->Drawing());
  // This leaves current_ pointing at a deleted vertex; Finish sets it to null right after.
  SetMlineVertices(*m, before_);
  m->SetClosed(wasClosed_);
  before_.clear();
  Owner()->Redraw();
}

void CCmd_MLINE::UndoVertex() {
  GxDbMline* m = Mline();
  // The first vertex cannot be removed this way. In a continued multi-line the step may go back
  // past the vertices added in this run; before_ still holds those for a revert or an undo.
  if (!m || !current_ || !current_->PrevVertex()) return;
  m->DeleteVertex(current_);
  current_ = m->Last();
  if (current_) {
    const CGePoint at = current_->Point();
    Owner()->SetLastPoint(&at);
    const GxVertex* prev = current_->PrevVertex();
    direction_ = prev ? mline_command::ChordDirection(prev->Point(), at) : 0;
  }
  Owner()->Redraw();
}

void CCmd_MLINE::OnRButtonDown(const CGePoint&, GxPixel, bool, bool) {
  GxWindow* w = Owner();
  std::vector<GxMenuItem> items;
  if (VertexCount() >= 2) {
    items.push_back({mline_command::kMenuEnter, GetLangStr(u"PLINE_MENU_ENTER"), false});
    items.push_back({mline_command::kMenuClose, GetLangStr(u"PLINE_MENU_CLOSE"), false});
    items.push_back({0, {}, false});
    items.push_back({mline_command::kMenuUndo, GetLangStr(u"PLINE_MENU_UNDO"), false});
    items.push_back({0, {}, false});
  }
  items.push_back({mline_command::kMenuExit, GetLangStr(u"CMD_MENU_EXIT"), false});
  const int chosen = ShowCommandMenu(*w, items);
  if (chosen <= 0) return;
  w->SetMenuOpen(false);
  switch (chosen) {
    case mline_command::kMenuExit: Exit(); break;
    case mline_command::kMenuEnter:
    case mline_command::kMenuClose:
      // The choice overrides what Snap left behind, so Enter gives an open multi-line even if the
      // cursor last rested on the first vertex.
      close_ = chosen == mline_command::kMenuClose;
      if (VertexCount() >= 2) AddMline(close_);
      break;
    case mline_command::kMenuUndo: UndoVertex(); break;
    default: break;
  }
}

void CCmd_MLINE::OnMouseMove(GxPaintDevice& dc, const CGePoint& p, GxPixel, bool shift, bool, GxRgb) {
  GxWindow* w = Owner();
  GxDbMline* m = Mline();
  if (!m) return;
  const GxDrawing* d = w->GetDrawing();
  if (!current_) {
    w->SetCursorText(u"1: " + PointLabel(d, p));
    return;
  }
  const double half = w->PickBoxSize();
  w->DrawRect(dc, first_.x - half, first_.y - half, first_.x + half, first_.y + half);
  const CGePoint from = current_->Point();
  // With the cursor on the last vertex the distance is 0, so there is nothing to project.
  const CGePoint at = shift && !(p == from) ? AlongDirection(from, p) : p;
  // The rubber band is a real vertex, added for the drawing call and deleted at once. An early
  // return in between would leave it in the multi-line.
  GxVertex* rubber = m->AddVertex(at);
  DrawEntity(dc, m);
  m->DeleteVertex(rubber);
  // Counted after the rubber vertex is gone, so the number is that of the vertex about to be
  // placed: with two placed it reads 3.
  const std::string n = std::to_string(VertexCount() + 1);
  w->SetCursorText(std::u16string(n.begin(), n.end()) + u": " + SegmentLabel(d, from, p));
}

void CCmd_MLINE::Finish(int code, int mode) {
  GxDbMline* m = Mline();
  // Escape or the command's own end asks before a long multi-line goes; another
  // command starting does not.
  const bool asks = !finishing || finishCode != 0;
  if (m && continue_) {
    // The multi-line existed before: its own end keeps what was drawn on, Escape
    // asks when a long one gained vertices, another command starting drops them.
    bool keep = !finishing;
    // Both limits must be passed: three old vertices plus one make 4 and are dropped silently,
    // plus two make 5 and are asked about.
    if (finishing && finishCode != 0 && m->Count() > static_cast<std::int32_t>(before_.size()) &&
        m->Count() > mline_command::kAskAbove) {
      // The question is whether to delete, so No means keep.
      keep = MsgBox(u"PLINE_ASKDEL", gx::kMbYesNo | gx::kMbIconQuestion) == gx::kIdNo;
      Owner()->TakeFocus();
    }
    if (keep) {
      CommitContinued(close_ && m->Count() > 1, false);
    } else {
      RevertContinued();
    }
  }
  // A continued multi-line is not temporary and never gets here, even though temp_ still points to
  // it after the branch above.
  if (m && IsTemporary(temp_) && asks && m->Count() > mline_command::kAskAbove) {
    const int answer = MsgBox(u"PLINE_ASKDEL", gx::kMbYesNo | gx::kMbIconQuestion);
    Owner()->TakeFocus();
    if (answer == gx::kIdNo) {
      m->mlFlags = close_ ? (m->mlFlags | GxDbMline::kMlClosed) : (m->mlFlags & ~GxDbMline::kMlClosed);
      m->flags |= gx::kEntChanged;
      CommitTemporary(*Owner(), m);
    }
  }
  current_ = nullptr;
  close_ = false;
  continue_ = false;
  GxEntityDrawingCommand::Finish(code, mode);
}
