/*
 * Draws polylines of straight and arc segments, and splines, click by click on the polyline in
 * temp_. Begin supplies a temporary one; BeginContinue takes an open one from the block, marks it
 * with continue_ and keeps its old vertices in before_. Clicks append vertices and keep current_
 * on the last, Snap sets close_ near the first, and AddPolyline commits through CommitContinued or
 * CommitCurrent. Step is 1 before the first vertex, 2 while more follow and 5 while a spline waits
 * for its closing tangent. Finish settles a polyline still being drawn when the command ends.
 */
#include "engine/commands/pline_commands.h"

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
#include "engine/entities/polyline.h"
#include "engine/view/context_menu.h"
#include "engine/view/message_box.h"
#include "engine/view/window.h"
#include "shared/geometry/ge_arc.h"

namespace {

constexpr int kPlMenuExit = 1;
constexpr int kPlMenuEnter = 3;
constexpr int kPlMenuClose = 4;
constexpr int kPlMenuUndo = 5;
constexpr int kPlMenuArc = 6;
constexpr int kPlMenuLine = 7;
constexpr int kPlMenuContinue = 8;
constexpr int kPlMenuFile = 9;
// A polyline of more vertices than this is not dropped without asking.
constexpr std::uint32_t kAskAbove = 4;

// Angle from a to b in radians, moved from atan2's range to between 0 and a full turn: straight
// down gives -π/2 and comes out as 3π/2. Coinciding points give 0.
double SegmentDirection(const CGePoint& a, const CGePoint& b) {
  if (a == b) return 0;
  double d = std::atan2(b.y - a.y, b.x - a.x);
  if (d < 0) d += 2 * M_PI;
  return d;
}

// The direction in which the polyline's last segment ends (its end tangent for an
// arc), so that drawing on continues smoothly; 0 for a single vertex.
double EndDirection(const GxDbPolyline& p) {
  GxVertex* last = p.Last();
  GxVertex* prev = last ? last->PrevVertex() : nullptr;
  if (!prev) return 0;
  // The bulge is the tangent of a quarter of the arc's angle and sits on the vertex where the
  // segment starts, so the end tangent is turned from the chord by twice its arctangent. A bulge
  // of 1, a half circle, on a chord of direction 0 ends at π/2.
  double d = SegmentDirection(prev->Point(), last->Point()) + 2 * std::atan(prev->value);
  d = std::fmod(d, 2 * M_PI);
  if (d < 0) d += 2 * M_PI;
  return d;
}

}  // namespace

// ---- the shared vertex machine -----------------------------------------------------------

GxDbPolyline* GxVertexDrawingCommand::Polyline() const { return static_cast<GxDbPolyline*>(temp_); }

// A committed polyline can remain in temp_, so its vertices count only while it is temporary or
// being continued; otherwise the answer is 0.
int GxVertexDrawingCommand::VertexCount() const {
  return temp_ && (IsTemporary(temp_) || continue_) ? static_cast<int>(Polyline()->Count()) : 0;
}

std::unique_ptr<GxDbPolyline> GxVertexDrawingCommand::NewPolyline() const {
  return GxDbPolyline::New(Owner()->CurrentBlock());
}

bool GxVertexDrawingCommand::Begin() {
  current_ = nullptr;
  close_ = false;
  GxDbBlock* block = Owner()->CurrentBlock();
  if (!block || !EnsureTemporary(NewPolyline())) return false;
  step = 1;
  return true;
}

GxDbPolyline* GxVertexDrawingCommand::PopupPolyline() const {
  return dynamic_cast<GxDbPolyline*>(LivePopupEntity(*Owner()));
}

bool GxVertexDrawingCommand::BeginContinueForMode(int mode) {
  // 2: the polyline of the view's vertex menu; 1: the one the menu found, or the
  // newest open one.
  GxDbPolyline* target = PopupPolyline();
  if (mode == 1) {
    GxDbBlock* block = Owner()->CurrentBlock();
    target = continueTarget_ ? continueTarget_
                             : dynamic_cast<GxDbPolyline*>(block ? block->FindLastOpenPolyline() : nullptr);
  }
  continueTarget_ = nullptr;
  return BeginContinue(target);
}

void GxVertexDrawingCommand::ContinueFound(GxDbPolyline* found) {
  // Held only for this call: the entity may be gone by the next one.
  continueTarget_ = found;
  // Mode 1 leads through the command's Start to BeginContinueForMode, which takes the entity from
  // continueTarget_.
  if (found) Start(1);
  continueTarget_ = nullptr;
  Owner()->Redraw();
}

// Takes over an open, non-empty polyline of the current block. Other targets are refused before
// the present drawing is touched, so a false return leaves the state as it was.
bool GxVertexDrawingCommand::BeginContinue(GxDbPolyline* target) {
  GxDbBlock* block = Owner()->CurrentBlock();
  if (!block || !target || target->Block() != block || target->IsErased() || IsTemporary(target) ||
      target->IsClosed() || !target->First())
    return false;
  // Removed while temp_ still points to it; after the next line the temporary one would be out of
  // reach.
  if (IsTemporary(temp_)) RemoveTemporary(temp_);
  temp_ = target;
  continue_ = true;
  wasClosed_ = target->IsClosed();
  // Copied before any vertex is added, since both the undo record and RevertContinued work from
  // this list.
  before_ = CopyPlineVertices(*target);
  first_ = target->First()->Point();
  current_ = target->Last();
  close_ = false;
  // Typed relative points go on from where the drawing goes on.
  const CGePoint end = current_->Point();
  Owner()->SetLastPoint(&end);
  block->reportsSuspended = 1;
  step = 2;
  return true;
}

void GxVertexDrawingCommand::CommitContinued(bool closed, bool goOn) {
  GxDbPolyline* pl = Polyline();
  GxDbBlock* block = pl->Block();
  GxDrawing* d = pl->Drawing();
  // With this false, Finish no longer takes the polyline for an unfinished one and does not record
  // or revert it a second time.
  continue_ = false;
  pl->SetClosed(closed);
  pl->flags |= gx::kEntChanged;
  pl->UpdateExtents();
  if (block) block->UpdateExtents(pl);
  if (block) block->reportsSuspended = 0;
  // The vertices and the closed flag are recorded in one group, so a single undo takes back both.
  if (d) d->Undo().BeginGroup();
  RecordPlineVertices(*pl, std::move(before_));
  if (wasClosed_ != closed) NotifyEntPropBool(d, pl, 5302, wasClosed_, closed);
  if (d) d->Undo().EndGroup();
  before_.clear();
  Owner()->Redraw();
  Owner()->UpdateFromBlock();
  if (!goOn) return;
  if (Owner()->SingleEntityDrawing()) {
    Exit();  // the continued polyline stays the command's pointer, as an added one does
    return;
  }
  // The finished polyline stays in the block; with temp_ empty the command can go on with a new
  // temporary one.
  temp_ = nullptr;
  if (block && EnsureTemporary(NewPolyline())) step = 1;
}

void GxVertexDrawingCommand::RevertContinued() {
  GxDbPolyline* pl = Polyline();
  continue_ = false;
  if (!pl) return;
  // Putting the old vertices back is not an edit of its own, so undo is suspended meanwhile.
  UndoSuspend quiet(pl->Drawing());
  SetPlineVertices(*pl, before_);
  pl->SetClosed(wasClosed_);
  before_.clear();
  Owner()->Redraw();
}

// Tests a square, edges included: with a half size of 5, an offset of (5, 5) still counts.
// DrawFirstSquare shows the same square.
bool GxVertexDrawingCommand::NearFirst(const CGePoint& p) const {
  const double half = Owner()->PickBoxSize();
  return std::fabs(p.x - first_.x) <= half && std::fabs(p.y - first_.y) <= half;
}

bool GxVertexDrawingCommand::Snap(const CGePoint& in, CGePoint& out, bool) {
  // Reset on each call, so close_ describes the latest point and does not outlast a move away from
  // the first vertex.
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

void GxVertexDrawingCommand::OnText(std::u16string_view text) {
  CGePoint p;
  if (Owner()->ParsePointInput(text, p, true, false)) ClickAt(p);
}

void GxVertexDrawingCommand::Paint(GxPaintDevice& dc, GxRgb) {
  if (VertexCount() > 1) DrawEntity(dc, temp_);
}

void GxVertexDrawingCommand::AddPolyline(bool closed) {
  GxDbPolyline* pl = Polyline();
  if (!pl) return;
  pl->SetClosed(closed);
  pl->UpdateExtents();
  // Noted before the commit, after which temp_ may hold another polyline. A single vertex has no
  // direction to note.
  if (GxVertex* last = pl->Last(); last && last->PrevVertex())
    SetLastAddedEnd(*Owner(), last->Point(), SegmentDirection(last->PrevVertex()->Point(), last->Point()));
  bool goesOn = false;
  if (continue_) {
    CommitContinued(closed, true);
    goesOn = !ExitRequested();
  } else {
    goesOn = CommitCurrent(NewPolyline());
  }
  current_ = nullptr;
  close_ = false;
  if (goesOn) step = 1;
  Owner()->Redraw();
}

void GxVertexDrawingCommand::UndoVertex() {
  GxDbPolyline* pl = Polyline();
  // The first vertex is never removed. In a continued polyline the undo can go back past the point
  // where drawing was taken up, as before_ still holds the whole old list.
  if (!pl || !current_ || !current_->PrevVertex()) return;
  pl->DeleteVertex(current_);
  current_ = pl->Last();
  if (current_) {
    const CGePoint at = current_->Point();
    // This bulge shaped the segment just deleted, so it is cleared for the next one.
    current_->value = 0;
    Owner()->SetLastPoint(&at);
  }
  Owner()->Redraw();
}

void GxVertexDrawingCommand::DrawFirstSquare(GxPaintDevice& dc) {
  const double half = Owner()->PickBoxSize();
  Owner()->DrawRect(dc, first_.x - half, first_.y - half, first_.x + half, first_.y + half);
}

std::u16string GxVertexDrawingCommand::VertexLabel(const CGePoint& p) const {
  const GxDrawing* d = Owner()->GetDrawing();
  // The number of the vertex being placed: with two vertices set, the label starts with 3.
  const std::string n = std::to_string(VertexCount() + 1);
  const CGePoint from = current_ ? current_->Point() : p;
  return std::u16string(n.begin(), n.end()) + u": " + SegmentLabel(d, from, p);
}

void GxVertexDrawingCommand::Finish(int code, int mode) {
  GxDbPolyline* pl = Polyline();
  // Escape or the command's own end asks before a long polyline goes; another
  // command starting does not.
  const bool asks = !finishing || finishCode != 0;
  if (pl && continue_) {
    // The polyline existed before: its own end keeps what was drawn on, Escape
    // asks when a long one gained vertices, another command starting drops them.
    bool keep = !finishing;
    // With 3 old vertices, one more gives 4 and is reverted without a question; two more give 5,
    // above kAskAbove, and the user is asked.
    if (finishing && finishCode != 0 && pl->Count() > before_.size() && pl->Count() > kAskAbove) {
      keep = MsgBox(u"PLINE_ASKDEL", gx::kMbYesNo | gx::kMbIconQuestion) == gx::kIdNo;
      Owner()->TakeFocus();
    }
    if (keep) {
      CommitContinued(close_, false);
    } else {
      RevertContinued();
    }
  }
  // Five vertices bring up the question, four do not. A continued polyline is not handled here,
  // since BeginContinue refuses temporary ones.
  if (pl && IsTemporary(temp_) && asks && pl->Count() > kAskAbove) {
    const int answer = MsgBox(u"PLINE_ASKDEL", gx::kMbYesNo | gx::kMbIconQuestion);
    Owner()->TakeFocus();
    if (answer == gx::kIdNo) {
      pl->SetClosed(close_);
      pl->UpdateExtents();
      CommitTemporary(*Owner(), pl);
    }
  }
  current_ = nullptr;
  close_ = false;
  GxEntityDrawingCommand::Finish(code, mode);
}

// ---- PLINE ----------------------------------------------------------------------------------

CCmd_PLINE::CCmd_PLINE(GxWindow* window) : GxVertexDrawingCommand(kId, u"PLINE", u"CMD_PLINE", window) {}

bool CCmd_PLINE::Start(int mode) {
  if (!CheckActiveLayer()) return false;
  Owner()->SetMenuOpen(false);
  if (mode == 1 || mode == 2) {
    if (!BeginContinueForMode(mode)) return false;
    // Lets the first new arc or Shift segment follow the old end tangent; a fresh polyline starts
    // with direction 0, along the x axis.
    direction_ = EndDirection(*Polyline());
  } else {
    if (!Begin()) return false;
    direction_ = 0;
  }
  Owner()->SetCmdPrompt(GetLangStr(u"CMD_PLINE"));
  return true;
}

// Keeps the distance to p but replaces its direction: from (0, 0) with direction_ 0, the point (3,
// 4) becomes (5, 0).
CGePoint CCmd_PLINE::AlongDirection(const CGePoint& from, const CGePoint& p) const {
  const double d = from.DistanceTo(p);
  return {from.x + d * std::cos(direction_), from.y + d * std::sin(direction_)};
}

void CCmd_PLINE::OnLButtonDown(const CGePoint& p, GxPixel, bool shift, bool) {
  GxWindow* w = Owner();
  GxDbPolyline* pl = Polyline();
  if (!pl) return;
  // Either the snap or a click in the pick box of the first vertex ends the drawing, and no vertex
  // is added for it. Whether the result is closed depends on close_ alone.
  if (close_ || (current_ && pl->Count() > 1 && NearFirst(p))) {
    AddPolyline(close_);
    return;
  }
  CGePoint at = p;
  if (current_ && !arcMode_ && shift) at = AlongDirection(current_->Point(), p);
  GxVertex* v = pl->AddVertex(at);
  if (!v) return;
  if (current_) {
    const CGePoint from = current_->Point();
    if (arcMode_) {
      CGeArc arc;
      // The arc leaves along direction_, and its bulge goes on current_, the vertex where the
      // segment starts. Its end tangent becomes the new direction_, so the next arc joins without
      // a corner.
      if (arc.SetByStartDirection(from, direction_, at)) {
        current_->value = arc.GetBulge();
        direction_ = arc.GetEndTangent();
      }
    } else {
      direction_ = SegmentDirection(from, at);
    }
  } else {
    direction_ = 0;
    first_ = at;
    step = 2;
  }
  current_ = v;
  w->SetLastPoint(&at);
  w->Redraw();
}

bool CCmd_PLINE::OnEnter() {
  if (VertexCount() > 1) AddPolyline(false);
  return true;
}

void CCmd_PLINE::OnRButtonDown(const CGePoint&, GxPixel, bool, bool) {
  GxWindow* w = Owner();
  std::vector<GxMenuItem> items;
  const bool empty = VertexCount() == 0;
  GxDbPolyline* found = nullptr;
  if (empty) {
    GxDbBlock* block = w->CurrentBlock();
    found = dynamic_cast<GxDbPolyline*>(block ? block->FindLastOpenPolyline() : nullptr);
    if (found) {
      items.push_back({kPlMenuContinue, GetLangStr(u"PLINE_MENU_CONT"), false});
      items.push_back({0, {}, false});
    }
  }
  if (VertexCount() >= 2) {
    items.push_back({kPlMenuEnter, GetLangStr(u"PLINE_MENU_ENTER"), false});
    items.push_back({kPlMenuClose, GetLangStr(u"PLINE_MENU_CLOSE"), false});
    items.push_back({0, {}, false});
    items.push_back({kPlMenuUndo, GetLangStr(u"PLINE_MENU_UNDO"), false});
    items.push_back({0, {}, false});
  }
  items.push_back({kPlMenuLine, GetLangStr(u"PLINE_MENU_LINE"), !arcMode_});
  items.push_back({kPlMenuArc, GetLangStr(u"PLINE_MENU_ARC"), arcMode_});
  if (empty) {
    items.push_back({kPlMenuFile, GetLangStr(u"PLINE_MENU_FILE"), false});
    items.push_back({0, {}, false});
  }
  items.push_back({kPlMenuExit, GetLangStr(u"CMD_MENU_EXIT"), false});
  const int chosen = ShowCommandMenu(*w, items);
  if (chosen <= 0) return;
  w->SetMenuOpen(false);
  switch (chosen) {
    case kPlMenuExit: Exit(); break;
    case kPlMenuEnter:
    case kPlMenuClose:
      close_ = chosen == kPlMenuClose;
      AddPolyline(close_);
      break;
    case kPlMenuUndo: UndoVertex(); break;
    case kPlMenuArc: arcMode_ = true; break;
    case kPlMenuLine: arcMode_ = false; break;
    case kPlMenuContinue: ContinueFound(found); break;
    case kPlMenuFile:
      // The file is loaded into the polyline being drawn, which is then committed open before the
      // command ends; a failed load leaves the command running.
      if (Polyline() && LoadPolylineFromFile(*w, Polyline(), false)) {
        AddPolyline(false);
        Exit();
      }
      break;
    default: break;
  }
}

void CCmd_PLINE::OnMouseMove(GxPaintDevice& dc, const CGePoint& p, GxPixel, bool shift, bool, GxRgb) {
  GxWindow* w = Owner();
  GxDbPolyline* pl = Polyline();
  if (!pl) return;
  if (!current_) {
    w->SetCursorText(u"1: " + PointLabel(w->GetDrawing(), p));
    return;
  }
  DrawFirstSquare(dc);
  const CGePoint from = current_->Point();
  CGePoint at = p;
  if (!(p == from)) {
    if (arcMode_) {
      CGeArc arc;
      // Previews the bulge that a click here would set; without a valid arc the segment is drawn
      // straight.
      current_->value = arc.SetByStartDirection(from, direction_, p) ? arc.GetBulge() : 0;
      w->DrawLine(dc, from, p);
    } else {
      current_->value = 0;
      if (shift) at = AlongDirection(from, p);
    }
  }
  // The pointer's position is a vertex only for this drawing. It must be gone before VertexLabel
  // counts, or the number would be one too high.
  GxVertex* rubber = pl->AddVertex(at);
  DrawEntity(dc, pl);
  pl->DeleteVertex(rubber);
  w->SetCursorText(VertexLabel(p));
}

// ---- SPLINE ---------------------------------------------------------------------------------

CCmd_SPLINE::CCmd_SPLINE(GxWindow* window) : GxVertexDrawingCommand(kId, u"SPLINE", u"CMD_SPLINE", window) {}

std::unique_ptr<GxDbPolyline> CCmd_SPLINE::NewPolyline() const {
  auto pl = GxDbPolyline::New(Owner()->CurrentBlock());
  pl->SetFitType(kFitSpline);
  return pl;
}

bool CCmd_SPLINE::Start(int mode) {
  if (!CheckActiveLayer()) return false;
  Owner()->SetMenuOpen(false);
  if (mode == 1 || mode == 2) {
    // A continued polyline keeps its own fit type.
    if (!BeginContinueForMode(mode)) return false;
  } else if (!Begin()) {
    return false;
  }
  Owner()->SetCmdPrompt(GetLangStr(u"CMD_SPLINE"));
  return true;
}

void CCmd_SPLINE::SetClosingTangent(const CGePoint& p) {
  GxDbPolyline* pl = Polyline();
  // Both ends get the direction from p towards first_, so the closed curve passes through its
  // first vertex without a corner.
  const double angle = SegmentDirection(p, first_);
  pl->SetHasStartVector(true);
  pl->SetHasEndVector(true);
  pl->SetStartVectorAngle(angle);
  pl->SetEndVectorAngle(angle);
  pl->flags |= gx::kEntChanged;
}

void CCmd_SPLINE::OnLButtonDown(const CGePoint& p, GxPixel, bool, bool) {
  GxWindow* w = Owner();
  GxDbPolyline* pl = Polyline();
  if (!pl) return;
  // Tested before close_, which the snap may have set: the other way round, a click near the first
  // vertex would begin step 5 again instead of finishing.
  if (step == 5) {
    SetClosingTangent(p);
    AddPolyline(true);
    return;
  }
  // Closing adds no vertex; the curve is closed and the next click gives its tangent.
  if (close_ && current_) {
    step = 5;
    pl->SetClosed(true);
    current_ = pl->Last();
    w->Redraw();
    return;
  }
  GxVertex* v = pl->AddVertex(p);
  if (!v) return;
  if (!current_) {
    first_ = p;
    step = 2;
  }
  current_ = v;
  w->SetLastPoint(&p);
  w->Redraw();
}

void CCmd_SPLINE::OnText(std::u16string_view text) {
  if (step != 5) {
    GxVertexDrawingCommand::OnText(text);
    return;
  }
  const GxDrawing* d = Owner()->GetDrawing();
  double direction = 0;  // the typed angle as a direction (base angle and sense applied)
  if (!d || text.empty() || !d->ParseAngle(text, direction)) return;
  // A click against the direction, so the tangent runs along it.
  const double reach = 100 * Owner()->Scale();
  // The direction from this point to first_ is the typed one: with direction 0, scale 1 and first_
  // at the origin, the click falls at (-100, 0) and the tangent angle is 0.
  ClickAt({first_.x - reach * std::cos(direction), first_.y - reach * std::sin(direction)});
}

void CCmd_SPLINE::OnRButtonDown(const CGePoint&, GxPixel, bool, bool) {
  GxWindow* w = Owner();
  GxDbPolyline* pl = Polyline();
  std::vector<GxMenuItem> items;
  GxDbPolyline* found = nullptr;
  if (VertexCount() == 0) {
    GxDbBlock* block = w->CurrentBlock();
    found = dynamic_cast<GxDbPolyline*>(block ? block->FindLastOpenPolyline() : nullptr);
    if (found) items.push_back({kPlMenuContinue, GetLangStr(u"PLINE_MENU_CONT"), false});
  }
  if (VertexCount() >= 2) {
    items.push_back({kPlMenuEnter, GetLangStr(u"PLINE_MENU_ENTER"), false});
    items.push_back({kPlMenuClose, GetLangStr(u"PLINE_MENU_CLOSE"), false});
    items.push_back({0, {}, false});
    items.push_back({kPlMenuUndo, GetLangStr(u"PLINE_MENU_UNDO"), false});
  }
  items.push_back({0, {}, false});
  items.push_back({kPlMenuExit, GetLangStr(u"CMD_MENU_EXIT"), false});
  const int chosen = ShowCommandMenu(*w, items);
  if (chosen <= 0 || !pl) return;
  w->SetMenuOpen(false);
  switch (chosen) {
    case kPlMenuExit: Exit(); break;
    case kPlMenuContinue: ContinueFound(found); break;
    case kPlMenuEnter:
      if (pl->Count() < 3) {
        Exit();  // two points make no curve
        break;
      }
      w->SetLastPoint(&first_);
      // The preview in step 5 may have set tangents on the polyline, so they are cleared for a
      // curve that ends without them.
      pl->SetHasStartVector(false);
      pl->SetHasEndVector(false);
      AddPolyline(false);
      break;
    case kPlMenuClose:
      close_ = true;
      pl->SetClosed(true);
      current_ = pl->Last();
      pl->SetHasStartVector(false);
      pl->SetHasEndVector(false);
      AddPolyline(true);
      break;
    case kPlMenuUndo: UndoVertex(); break;
    default: break;
  }
}

void CCmd_SPLINE::OnMouseMove(GxPaintDevice& dc, const CGePoint& p, GxPixel, bool, bool, GxRgb) {
  GxWindow* w = Owner();
  GxDbPolyline* pl = Polyline();
  if (!pl) return;
  if (step == 1 || !current_) {
    w->SetCursorText(u"1: " + PointLabel(w->GetDrawing(), p));
    return;
  }
  if (step == 5) {
    // Sets the tangent on the polyline itself, so the preview shows the curve a click here would
    // commit.
    SetClosingTangent(p);
    w->DrawLine(dc, first_, p);
    const GxDrawing* d = w->GetDrawing();
    w->SetCursorText(u"A=" + (d ? d->FormatAngle(SegmentDirection(p, first_)) : std::u16string()));
    DrawEntity(dc, pl);
    return;
  }
  DrawFirstSquare(dc);
  w->DrawLine(dc, current_->Point(), p);
  // Two vertices and the pointer make the three points a curve needs; with one vertex only the
  // straight line is shown.
  if (pl->Count() >= 2) {
    GxVertex* rubber = pl->AddVertex(p);
    DrawEntity(dc, pl);
    pl->DeleteVertex(rubber);
  }
  w->SetCursorText(VertexLabel(p));
}

void CCmd_SPLINE::Paint(GxPaintDevice& dc, GxRgb color) {
  // Only the vertices are marked; the fitted curve follows the pointer.
  GxDbPolyline* pl = Polyline();
  if (!pl || VertexCount() == 0) return;
  dc.SetPen({color, 1, GxPenStyle::kSolid});
  const GxExtents& view = Owner()->VisibleRect();
  for (GxVertex* v = pl->First(); v; v = v->NextVertex()) {
    const CGePoint at = v->Point();
    if (at.x > view.xMin && at.x < view.xMax && at.y > view.yMin && at.y < view.yMax)
      Owner()->DrawPointGlyph(dc, at, 3);  // from 3 pixels before to 4 past the vertex
  }
}
