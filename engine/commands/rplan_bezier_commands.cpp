/*
 * Builds a road plan or a Bezier curve directly in the current block as a hidden temporary entity,
 * held in temp_, to which clicks and typed points append vertices. Moving the mouse adds a probe
 * vertex, draws the entity and takes the probe out again, so the preview uses the entity's own
 * drawing. Both commands commit through CommitChain, which unhides and announces the entity. After
 * that temp_ must be cleared or replaced before the base Finish runs, because what is left there
 * is treated as temporary.
 */
#include "engine/commands/rplan_bezier_commands.h"

#include <cmath>
#include <string>

#include "engine/commands/command_labels.h"
#include "engine/commands/command_menu.h"
#include "engine/commands/temp_entity.h"
#include "engine/database/block.h"
#include "engine/database/db_constants.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/notify.h"
#include "engine/entities/bezier.h"
#include "engine/entities/rplan.h"
#include "engine/geometry/rplan_rec.h"
#include "engine/view/message_box.h"
#include "engine/view/window.h"

namespace {

constexpr int kBezierMenuExit = 1;
constexpr int kBezierMenuEnter = 3;
constexpr int kBezierMenuClose = 4;
constexpr int kBezierMenuUndo = 5;
constexpr int kBezierMenuContinue = 6;

// "n: x, y [ L=..  A=.. ]" of the vertex about to be placed.
std::u16string VertexLabel(const GxDrawing* d, int number, const CGePoint& last, const CGePoint& c) {
  const std::string n = std::to_string(number);
  return std::u16string(n.begin(), n.end()) + u": " + SegmentLabel(d, last, c);
}

// Commit of a curve drawn vertex by vertex: the window's last point and
// direction follow its last segment.
void CommitChain(GxWindow& w, GxDbEntity* e, const CGePoint& prev, const CGePoint& last, bool hasPrev) {
  // The entity already sits in the block, so committing it means making it visible. Its own
  // extents are brought up to date before the block takes them in, and the add is announced only
  // after both.
  e->flags &= ~static_cast<std::uint32_t>(gx::kEntHidden);
  e->UpdateExtents();
  GxDbBlock* block = e->Block();
  block->UpdateExtents(e);
  block->Selection().BuildGrips(false);
  NotifyEntAdded(block->Drawing(), e, true);
  w.lastDrawnPoint = last;
  // The direction is that of the last segment: from (150, 50) to (150, 150) the differences are 0
  // and 100, giving pi/2. Without a previous vertex, or with two equal points, there is no
  // direction and 0 is stored.
  w.lastDirection = hasPrev && !(prev == last) ? DirectionAngle(last.x - prev.x, last.y - prev.y) : 0.0;
  w.Redraw();
  w.UpdateFromBlock();
}

}  // namespace

// ---- RPLAN -------------------------------------------------------------------------------

GxDbRPlan* CCmd_RPLAN::Plan() const { return static_cast<GxDbRPlan*>(temp_); }

bool CCmd_RPLAN::Start(int) {
  GxWindow* w = Owner();
  if (!CheckActiveLayer()) return false;
  GxDbBlock* block = w->CurrentBlock();
  if (!block || !EnsureTemporary(GxDbRPlan::New(block))) return false;
  step = 1;
  w->SetCmdPrompt(GetLangStr(u"CMD_RPLAN"));
  return true;
}

void CCmd_RPLAN::AddCurrent() {
  GxWindow* w = Owner();
  GxDbRPlan* plan = Plan();
  const GxRPlanRec* last = plan->Last();
  const GxRPlanRec* prev = last ? last->PrevRec() : nullptr;
  CommitChain(*w, plan, prev ? prev->pi : CGePoint{}, last ? last->pi : CGePoint{}, prev != nullptr);
  // One road plan per run, whatever the single-entity setting says.
  temp_ = nullptr;
  // With temp_ already null, Finish finds no plan, so it neither asks about the committed one nor
  // removes it.
  Exit();
}

void CCmd_RPLAN::OnLButtonDown(const CGePoint& p, GxPixel, bool, bool) {
  GxDbRPlan* plan = Plan();
  if (!plan) return;
  plan->AddVertex(p, 0, 0, 0);
  Owner()->SetLastPoint(&p);
  Owner()->Redraw();
}

void CCmd_RPLAN::OnText(std::u16string_view text) {
  CGePoint p;
  if (Owner()->ParsePointInput(text, p, true, false)) ClickAt(p);
}

void CCmd_RPLAN::OnRButtonDown(const CGePoint&, GxPixel, bool, bool) {
  GxDbRPlan* plan = Plan();
  // Fewer than two vertices make no road: the command ends without one.
  if (!plan || plan->Count() < 2) {
    Exit();
    return;
  }
  AddCurrent();
}

void CCmd_RPLAN::Finish(int code, int mode) {
  GxDbRPlan* plan = Plan();
  // The question needs a plan still in temp_, finishing not set and more than two vertices, so a
  // plan of two goes unasked. Only the answer No commits.
  if (plan && !finishing && plan->Count() > 2 &&
      MsgBox(u"PLINE_ASKDEL", gx::kMbYesNo | gx::kMbIconQuestion) == gx::kIdNo) {
    AddCurrent();
  }
  GxEntityDrawingCommand::Finish(code, mode);
}

void CCmd_RPLAN::OnMouseMove(GxPaintDevice& dc, const CGePoint& c, GxPixel, bool, bool, GxRgb) {
  GxWindow* w = Owner();
  GxDbRPlan* plan = Plan();
  if (!plan) return;
  const GxDrawing* d = w->GetDrawing();
  if (plan->Count() == 0) {
    w->SetCursorText(u"1: " + PointLabel(d, c));
    return;
  }
  // The last point is copied before the probe goes in, since Last() would then be the probe
  // itself. Once the probe is deleted Count() is back to the placed vertices, so with two placed
  // the label starts with 3.
  const CGePoint last = plan->Last()->pi;
  if (GxRPlanRec* probe = plan->AddVertex(c, 0, 0, 0)) {
    DrawEntity(dc, plan);
    plan->DeleteVertex(probe);
  }
  w->SetCursorText(VertexLabel(d, plan->Count() + 1, last, c));
}

void CCmd_RPLAN::Paint(GxPaintDevice& dc, GxRgb) {
  if (GxDbRPlan* plan = Plan(); plan && plan->Count() > 1) DrawEntity(dc, plan);
}

// ---- BEZIER ------------------------------------------------------------------------------

GxDbBezier* CCmd_BEZIER::Curve() const { return static_cast<GxDbBezier*>(temp_); }

GxDbBezier* CCmd_BEZIER::FindOpenCurve() const {
  GxDbBlock* block = Owner()->CurrentBlock();
  if (!block) return nullptr;
  for (GxDbEntity* e = block->FirstEntity(); e; e = GxDbBlock::NextOf(e)) {
    // The hidden test keeps the curve being drawn out of the search, as it sits in the same block.
    if (e->IsErased() || (e->flags & gx::kEntHidden) || e->TypeCode() != gx::kTypeBezier) continue;
    auto* b = static_cast<GxDbBezier*>(e);
    if (!b->IsClosed() && b->Count() >= 2) return b;
  }
  return nullptr;
}

bool CCmd_BEZIER::Start(int mode) {
  GxWindow* w = Owner();
  if (!CheckActiveLayer()) return false;
  GxDbBlock* block = w->CurrentBlock();
  if (!block) return false;
  hasVertex_ = false;
  closeSnap_ = false;
  if (mode == 1 || mode == 2) {
    // No drawing here keeps a curve slot, so both modes look for an open curve.
    GxDbBezier* existing = toContinue_ ? toContinue_ : FindOpenCurve();
    if (!existing) return false;
    // Continuing puts the block's own curve into temp_ in place of the empty temporary. hasVertex_
    // is set at once, which stops the menu from offering Continue again, and first_ becomes the
    // curve's real start.
    continuing_ = true;
    RemoveTemporary(temp_);
    temp_ = existing;
    first_ = existing->First()->Point();
    w->SetLastPoint(&first_);
    hasVertex_ = true;
    step = 2;
    block->reportsSuspended = 1;
  } else {
    continuing_ = false;
    if (!EnsureTemporary(GxDbBezier::New(block))) return false;
    step = 1;
  }
  w->SetCmdPrompt(GetLangStr(u"CMD_BEZIER"));
  return true;
}

bool CCmd_BEZIER::Snap(const CGePoint& in, CGePoint& out, bool) {
  closeSnap_ = false;
  GxDbBezier* curve = Curve();
  if (!curve || curve->Count() < 2) return false;
  GxWindow* w = Owner();
  // The tolerance works out as the pick box plus one scale unit: a box of 10 at scale 0.5 gives
  // (20 + 1) * 0.5 = 10.5.
  const double t = (w->PickBoxSize() / w->Scale() + 1) * w->Scale();
  const CGePoint f = curve->First()->Point();
  if (std::fabs(in.x - f.x) < t && std::fabs(in.y - f.y) < t) {
    out = f;
    closeSnap_ = true;
    return true;
  }
  return false;
}

void CCmd_BEZIER::AddCurrent() {
  GxWindow* w = Owner();
  GxDbBezier* curve = Curve();
  if (!curve) return;
  // Whether the curve ends closed depends on closeSnap_ alone, so callers set it first and it is
  // reset only after this line.
  curve->SetClosed(closeSnap_);
  const GxBezVertex* last = curve->Last();
  const GxBezVertex* prev = last ? last->PrevVertex() : nullptr;
  CommitChain(*w, curve, prev ? prev->Point() : CGePoint{}, last ? last->Point() : CGePoint{}, prev != nullptr);
  continuing_ = false;
  hasVertex_ = false;
  closeSnap_ = false;
  toContinue_ = nullptr;
  GxDbBlock* block = curve->Block();
  // With single-entity drawing the command ends here; otherwise a new empty temporary takes over
  // and the next pick starts another curve.
  if (w->SingleEntityDrawing()) {
    temp_ = nullptr;
    Exit();
    return;
  }
  temp_ = AppendTemporary(block, GxDbBezier::New(block));
}

void CCmd_BEZIER::AskKeep() {
  GxDbBezier* curve = Curve();
  // Four vertices are dropped silently, five bring up the question. An answer other than No leaves
  // the curve in temp_ for the base Finish.
  if (!curve || curve->Count() <= 4) return;
  if (MsgBox(u"PLINE_ASKDEL", gx::kMbYesNo | gx::kMbIconQuestion) == gx::kIdNo) AddCurrent();
  Owner()->TakeFocus();
}

void CCmd_BEZIER::OnLButtonDown(const CGePoint& p, GxPixel, bool, bool) {
  GxWindow* w = Owner();
  GxDbBezier* curve = Curve();
  if (!curve) return;
  // Tested before AddVertex, so the closing pick adds no vertex of its own: three vertices stay
  // three.
  if (closeSnap_) {
    AddCurrent();
    return;
  }
  const double a = w->PickBoxSize();
  if (hasVertex_ && curve->Count() > 1 && std::fabs(p.x - first_.x) <= a && std::fabs(p.y - first_.y) <= a) {
    AddCurrent();
    return;
  }
  curve->AddVertex(p);
  if (!hasVertex_ && !continuing_) first_ = p;
  hasVertex_ = true;
  w->SetLastPoint(&p);
  w->Redraw();
}

void CCmd_BEZIER::OnText(std::u16string_view text) {
  CGePoint p;
  if (Owner()->ParsePointInput(text, p, true, false)) ClickAt(p);
}

void CCmd_BEZIER::OnRButtonDown(const CGePoint&, GxPixel, bool, bool) {
  GxWindow* w = Owner();
  GxDbBezier* curve = Curve();
  std::vector<GxMenuItem> items;
  // The search runs only before the first vertex, and its result stays in toContinue_ for Start(1)
  // to pick up.
  if (!hasVertex_ && (toContinue_ = FindOpenCurve())) {
    items.push_back({kBezierMenuContinue, GetLangStr(u"PLINE_MENU_CONT"), false});
    items.push_back({0, {}, false});
  }
  const bool hasSegment = curve && curve->Last() && curve->Last()->PrevVertex();
  if (hasSegment) {
    items.push_back({kBezierMenuEnter, GetLangStr(u"PLINE_MENU_ENTER"), false});
    items.push_back({kBezierMenuClose, GetLangStr(u"PLINE_MENU_CLOSE"), false});
    items.push_back({0, {}, false});
    items.push_back({kBezierMenuUndo, GetLangStr(u"PLINE_MENU_UNDO"), false});
    items.push_back({0, {}, false});
  }
  items.push_back({kBezierMenuExit, GetLangStr(u"CMD_MENU_EXIT"), false});
  w->Redraw();
  const int chosen = ShowCommandMenu(*w, items);
  if (chosen != 0) w->SetMenuOpen(false);
  switch (chosen) {
    case kBezierMenuExit: Exit(); return;
    case kBezierMenuEnter:
      // A snap at the last pointer position may have left the flag set, and Enter must give an
      // open curve.
      closeSnap_ = false;
      AddCurrent();
      return;
    case kBezierMenuClose:
      closeSnap_ = true;
      AddCurrent();
      return;
    case kBezierMenuUndo:
      // hasSegment means at least two vertices, so after the removal Last() still finds one to
      // become the last point.
      if (hasSegment) {
        curve->RemoveVertex(curve->Last());
        const CGePoint p = curve->Last()->Point();
        w->SetLastPoint(&p);
      }
      return;
    case kBezierMenuContinue: Start(1); return;
    default: return;
  }
}

void CCmd_BEZIER::Finish(int code, int mode) {
  GxDbBezier* curve = Curve();
  if (curve) {
    if (!finishing) {
      // AddCurrent also clears continuing_, so a fresh temporary it leaves in temp_ is not spared
      // by the test below and goes to the base Finish.
      if (continuing_) AddCurrent();
      else AskKeep();
    } else if (finishCode != 0) {
      AskKeep();
    }
  }
  // A continued curve is the block's own: it keeps what was added, never removed.
  if (continuing_) temp_ = nullptr;
  continuing_ = false;
  toContinue_ = nullptr;
  GxEntityDrawingCommand::Finish(code, mode);
}

void CCmd_BEZIER::OnMouseMove(GxPaintDevice& dc, const CGePoint& c, GxPixel, bool, bool, GxRgb) {
  GxWindow* w = Owner();
  GxDbBezier* curve = Curve();
  if (!curve) return;
  const GxDrawing* d = w->GetDrawing();
  if (curve->Count() == 0) {
    w->SetCursorText(u"1: " + PointLabel(d, c));
    return;
  }
  const double a = w->PickBoxSize();
  const CGePoint f = curve->First()->Point();
  w->DrawPolylinePts(dc, std::vector<CGePoint>{{f.x - a, f.y - a}, {f.x + a, f.y - a}, {f.x + a, f.y + a},
                                               {f.x - a, f.y + a}}.data(), 4, true);
  const CGePoint last = curve->Last()->Point();
  // On a continued curve the probe goes into the block's own entity, so it must come out again
  // before this returns.
  if (GxBezVertex* probe = curve->AddVertex(c)) {
    DrawEntity(dc, curve);
    curve->RemoveVertex(probe);
  }
  w->SetCursorText(VertexLabel(d, curve->Count() + 1, last, c));
}

void CCmd_BEZIER::Paint(GxPaintDevice& dc, GxRgb) {
  if (GxDbBezier* curve = Curve(); curve && curve->Count() > 1) DrawEntity(dc, curve);
}
