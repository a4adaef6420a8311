// The commands of the grip and vertex menus (each one edit of the entity the menu
// picked, a dialog, or a drawing command continuing from it) and the keyboard
// nudge of the selection.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/notify.h"
#include "engine/database/undo.h"
#include "engine/entities/arc.h"
#include "engine/entities/line.h"
#include "engine/entities/mline.h"
#include "engine/entities/polyline.h"
#include "engine/entities/rplan.h"
#include "engine/view/context_menu.h"
#include "engine/view/file_entities.h"
#include "engine/view/input_events.h"
#include "engine/view/key_map.h"
#include "engine/view/polyline_file.h"
#include "engine/view/window.h"

namespace {

constexpr double kPi = std::numbers::pi;

// Groups the edit into one undo step of the drawing.
class UndoStep {
 public:
  // The group opens here and closes in the destructor, so a break or return in the middle of an
  // edit still ends it. Without a drawing both ends do nothing.
  explicit UndoStep(GxDrawing* d) : d_(d) {
    if (d_) d_->Undo().BeginGroup();
  }
  ~UndoStep() {
    if (d_) d_->Undo().EndGroup();
  }
  UndoStep(const UndoStep&) = delete;
  UndoStep& operator=(const UndoStep&) = delete;

 private:
  GxDrawing* d_;
};

// The entity is measured first, because the block then updates its own extents from that entity.
void UpdateEntityExtents(GxDbEntity* e) {
  e->UpdateExtents();
  if (GxDbBlock* b = e->Block()) b->UpdateExtents(e);
}

// The largest fillet radius at a corner between two straight segments: the
// tangent points must stay on both segments.
double MaxFilletRadius(const GxDbPolyline& pl, const GxVertex* v) {
  // On a closed polyline the first and last vertices are neighbours, so the corner there can be
  // filleted too. On an open one an end vertex lacks a neighbour and gets 0.
  const bool closed = pl.IsClosed();
  const GxVertex* prev = v->PrevVertex() ? v->PrevVertex() : (closed ? pl.Last() : nullptr);
  const GxVertex* next = v->NextVertex() ? v->NextVertex() : (closed ? pl.First() : nullptr);
  if (!prev || !next || prev == v || next == v) return 0.0;
  const double ax = prev->x - v->x, ay = prev->y - v->y;
  const double bx = next->x - v->x, by = next->y - v->y;
  const double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
  if (la <= 0 || lb <= 0) return 0.0;
  // Rounding can push the quotient just past 1 or -1, where acos would give NaN.
  const double cosA = std::clamp((ax * bx + ay * by) / (la * lb), -1.0, 1.0);
  const double angle = std::acos(cosA);  // corner angle between the segments
  // A folded-back or straight corner has no usable fillet, and near a straight angle the tangent
  // below would grow without bound.
  if (angle <= 1e-9 || angle >= kPi - 1e-9) return 0.0;
  // A fillet of radius r touches each segment at r / tan(angle / 2) from the corner, and the
  // shorter segment sets the limit. For a right angle with sides 10 and 4 that is 4 * tan(45°) =
  // 4.
  return std::min(la, lb) * std::tan(angle / 2);
}

// Records the line's end points as property changes, so the edit can be undone.
void ReportLineMove(GxDbLine* line, const CGeLine& before) {
  GxDrawing* d = line->Drawing();
  const double was[4] = {before.x1, before.y1, before.x2, before.y2};
  const double now[4] = {line->x1, line->y1, line->x2, line->y2};
  // The ids run in the order of the arrays above: x1, y1, x2, y2. Changing one order without the
  // others would record values under the wrong property.
  const int ids[4] = {5131, 5132, 5134, 5135};
  for (int i = 0; i < 4; ++i)
    if (was[i] != now[i]) NotifyEntPropDouble(d, line, ids[i], was[i], now[i]);
}

// Call this after the edit: the arguments are the old values, and the new ones are read from the
// arc itself. A value that did not change is not reported.
void ReportArcChange(GxDbArc* arc, double start, double sweep) {
  GxDrawing* d = arc->Drawing();
  if (start != arc->start) NotifyEntPropDouble(d, arc, 5235, start, arc->start);
  if (sweep != arc->sweep) NotifyEntPropDouble(d, arc, 5236, sweep, arc->sweep);
}

std::u16string IntText(int n) {
  std::u16string out;
  for (char c : std::to_string(n)) out.push_back(static_cast<char16_t>(c));
  return out;
}

// fmod keeps the sign of its argument, so a negative remainder needs one more turn: -π/2 becomes
// 3π/2.
double Normalised(double a) {
  a = std::fmod(a, 2 * kPi);
  return a < 0 ? a + 2 * kPi : a;
}

}  // namespace

// Resolves the menu's target once, and each case then checks the pointers it needs, so a command
// that does not fit the picked entity changes nothing in it. The cases choose in finish how much
// is refreshed at the end. The result is false for every id.
bool GxWindow::OnVertexMenuCommand(int id) {
  GxPopupTarget& t = PopupTarget();
  GxDrawing* d = GetDrawing();
  // A target the host erased or purged while the menu was open does nothing.
  GxDbEntity* e = LivePopupEntity(*this);
  auto* pl = dynamic_cast<GxDbPolyline*>(e);
  auto* ml = dynamic_cast<GxDbMline*>(e);
  auto* rp = dynamic_cast<GxDbRPlan*>(e);
  auto* line = dynamic_cast<GxDbLine*>(e);
  auto* arc = dynamic_cast<GxDbArc*>(e);
  GxVertex* v = LivePopupVertex(*this);
  GxRPlanRec* rv = LivePopupRPlanVertex(*this);
  // The steps build up: kFlag leaves the focus alone, kFocus takes it, kRefresh also updates the
  // property sheet, and kGrips rebuilds the grips on top of that. The redraw at the end happens
  // for all four.
  enum Finish { kFlag, kFocus, kRefresh, kGrips };
  Finish finish = kFlag;
  auto plineVertex = [&] { return pl && v; };

  switch (id) {
    case 32121:
      finish = kRefresh;
      if (plineVertex()) pl->SetCurrentVertex(v);
      break;
    case 32122:
    case 32123:
      finish = kFocus;
      if (plineVertex()) {
        UndoStep step(d);
        if (pl->InsertVertexNear(v, Scale(), id == 32123)) finish = kGrips;
      }
      break;
    case 32124:
      if (plineVertex()) {
        {
          // The inner block closes the undo group before ExecCommand starts the drawing command,
          // so that command does not start inside this step.
          UndoStep step(d);
          // Reversing turns a picked first vertex into the last one, so the command started below
          // finds it at the end of the polyline.
          if (v == pl->First()) pl->Reverse();
          UpdateEntityExtents(pl);
        }
        ExecCommand(pl->fitType == 99 ? 206 : 205, 2);
      }
      break;
    case 32125:
      finish = kGrips;
      if (plineVertex()) {
        UndoStep step(d);
        pl->SetStartVertex(v);
        UpdateEntityExtents(pl);
      }
      break;
    case 32126:
      finish = kFocus;
      // Three vertices are the minimum, so that at least two remain after the deletion.
      if (plineVertex() && pl->Count() >= 3) {
        UndoStep step(d);
        if (pl->DeleteVertex(v)) finish = kGrips;
        UpdateEntityExtents(pl);
      }
      break;
    case 32127:
      finish = kFocus;
      if (plineVertex()) {
        // This is a reference into the stored prompt values, so the radius entered stays there
        // after the command.
        double& r = PromptValues().filletRadius;
        if (AskRadius(r, true, MaxFilletRadius(*pl, v))) {
          // The undo step opens only once the dialog has been accepted; a cancelled dialog leaves
          // no empty group behind.
          UndoStep step(d);
          if (pl->FilletVertex(v, r)) finish = kGrips;
          UpdateEntityExtents(pl);
        }
      }
      break;
    case 32128:
      finish = kFocus;
      if (plineVertex()) {
        // The prompt starts from the vertex's own value, and the vertex is written only after the
        // dialog is accepted.
        PromptValues().bulge = v->value;
        if (AskBulge()) {
          v->value = PromptValues().bulge;
          pl->flags |= gx::kEntChanged;
          UpdateEntityExtents(pl);
          finish = kGrips;
        }
      }
      break;
    case 32129:
      finish = kGrips;
      if (pl) {
        UndoStep step(d);
        pl->Reverse();
        UpdateEntityExtents(pl);
      }
      break;
    case 32131:
    case 32132:
      finish = kRefresh;
      if (plineVertex()) v->value = id == 32131 ? 0.0 : 1.0;
      break;
    case 32133:
      finish = kFocus;
      if (plineVertex()) {
        double& r = PromptValues().vertexRadius;
        r = v->value;
        if (AskRadius(r, false, 0.0)) {
          v->value = r;
          pl->flags |= gx::kEntChanged;
          UpdateEntityExtents(pl);
          finish = kRefresh;
        }
      }
      break;
    case 32134:
      finish = kFocus;
      if (pl) {
        // Unlike the vertex radius above, this prompt starts from the last radius entered here,
        // not from a value of the polyline.
        double& r = PromptValues().totalRadius;
        if (AskRadius(r, false, 0.0)) {
          pl->SetRoundRadius(r);
          UpdateEntityExtents(pl);
          finish = kRefresh;
        }
      }
      break;
    case 32135:
    case 32136:
      finish = kGrips;
      if (pl) {
        UndoStep step(d);
        // Both ids toggle: the polyline's present state decides the direction, not the id. The
        // state is read before SetClosed, so that the notification can carry the old and the new
        // value.
        const bool was = pl->IsClosed();
        pl->SetClosed(!was);
        NotifyEntPropBool(d, pl, 5302, was, !was);
        UpdateEntityExtents(pl);
      }
      break;
    case 32137:
      if (pl && LoadPolylineFromFile(*this, pl, true)) StopInteraction(false, true);
      break;
    case 32141:
      finish = kRefresh;
      if (rp && rv) rp->SetCurrentVertex(rp->IndexOfVertex(rv));
      break;
    case 32143:
      finish = kFocus;
      if (rp && rv && t.rpSegment) {
        // The hit point must be in the engine context before InsertVertex runs, as the call itself
        // passes only the following record and zeros.
        EngineCtx().pickedPoint = t.hitPoint;
        if (rp->InsertVertex(rv->NextRec(), 0.0, 0.0, 0.0)) {
          UpdateEntityExtents(rp);
          // Sheet and grips are refreshed here and only on success, since kFocus makes the common
          // ending skip both.
          UpdatePropSheet(false);
          if (block_) block_->Selection().BuildGrips(false);
        }
      }
      break;
    case 32144:
      finish = kFocus;
      if (rp && rv && rp->Count() >= 3) {
        rp->DeleteVertex(rv);
        UpdateEntityExtents(rp);
        UpdatePropSheet(false);
        if (block_) block_->Selection().BuildGrips(false);
      }
      break;
    case 32146:
      finish = kFocus;
      if (rp && rv) {
        // The vertex becomes current before the dialog opens and stays so when the dialog is
        // cancelled, hence the redraw in both cases.
        rp->SetCurrentVertex(rp->IndexOfVertex(rv));
        if (RPlanVertexDialog(*this, rp, rv)) {
          UpdateEntityExtents(rp);
          UpdatePropSheet(false);
          if (block_) block_->Selection().BuildGrips(false);
        }
        Redraw();
      }
      break;
    case 32147:
      finish = kRefresh;
      if (ml && v) ml->PropFromText(1, IntText(ml->IndexOfVertex(v)));
      break;
    case 32148:
      finish = kFocus;
      if (ml && v && ml->Count() >= 3) {
        UndoStep step(d);
        if (ml->DeleteVertex(v)) finish = kGrips;
        UpdateEntityExtents(ml);
      }
      break;
    case 32149:
    case 32150:
      finish = kFocus;
      if (ml && v) {
        UndoStep step(d);
        // The multiline's InsertVertexNear takes no vertex argument, so the picked vertex is set
        // in the context first.
        EngineCtx().pickedVertex = v;
        if (ml->InsertVertexNear(Scale(), id == 32150)) finish = kGrips;
        UpdateEntityExtents(ml);
      }
      break;
    case 32151:
    case 32152:
      if (line) ExecCommand(29999, id);
      break;
    case 32153:
    case 32154:
    case 32155:
      if (line) {
        const double angle = id == 32153 ? kPi : id == 32154 ? kPi / 2 : kPi / 4;
        // Copies just the geometry part of the entity, so the old end points are still there for
        // ReportLineMove after the rotation.
        const CGeLine before = *line;
        // Grips run start, middle, end; the segment names them start, middle, end as 0, 1, 2 too.
        const CGePoint centre = t.grip == 0   ? line->Start()
                                : t.grip == 1 ? CGePoint{(line->x1 + line->x2) / 2, (line->y1 + line->y2) / 2}
                                              : line->End();
        UndoStep step(d);
        // The qualified name calls the plain geometry rotation of the base class. The property
        // changes are therefore reported separately, right after it and inside the same undo step.
        line->CGeLine::Rotate(centre, angle);
        ReportLineMove(line, before);
        UpdateEntityExtents(line);
        UpdatePropSheet(false);
        if (block_) block_->Selection().BuildGrips(false);
      }
      break;
    case 32156:
    case 32157:
      if (line) {
        // The direction points out of the line at the chosen end. For a line from (0,0) to (10,0)
        // the start gives π and the end gives 0. Any grip other than 0, the middle one included,
        // continues from the end.
        if (t.grip == 0) {
          continuationPoint = line->Start();
          continuationDirection = std::atan2(line->y1 - line->y2, line->x1 - line->x2);
        } else {
          continuationPoint = line->End();
          continuationDirection = std::atan2(line->y2 - line->y1, line->x2 - line->x1);
        }
        // A quarter turn counterclockwise makes the continuation perpendicular to the line; the
        // sum can pass a full turn, so it is normalised afterwards.
        if (id == 32157) continuationDirection += kPi / 2;
        continuationDirection = Normalised(continuationDirection);
        ExecCommand(210, 6);
      }
      break;
    case 32160:
    case 32161:
      if (arc) {
        const double start = arc->start, sweep = arc->sweep;
        UndoStep step(d);
        if (id == 32160) {
          arc->CGeArc::Reverse();
        } else {
          // The rest of the circle, run in the same sense.
          const double rest = (sweep > 0 ? 2 * kPi : -2 * kPi) - sweep;
          // The new arc begins where the old one ended. With start 0 and sweep π/2 it gets start
          // π/2 and sweep 3π/2; with sweep -π/2 it gets start 3π/2 and sweep -3π/2.
          arc->start = Normalised(start + sweep);
          arc->sweep = rest;
        }
        arc->flags |= gx::kEntChanged;
        ReportArcChange(arc, start, sweep);
        UpdateEntityExtents(arc);
        UpdatePropSheet(false);
        if (block_) block_->Selection().BuildGrips(false);
      }
      break;
    case 32162:
    case 32163:
      if (arc) {
        // The tangent is a quarter turn from the radius, on the side given by the sense of the
        // arc. With start 0 and sweep π/2 the start continues at 3π/2 and the end at π, both
        // leading away from the arc.
        const double turn = arc->sweep >= 0 ? kPi / 2 : -kPi / 2;
        if (t.grip == 0) {
          continuationPoint = arc->StartPoint();
          continuationDirection = Normalised(arc->start - turn);
        } else {
          continuationPoint = arc->EndPoint();
          continuationDirection = Normalised(arc->start + arc->sweep + turn);
        }
        ExecCommand(id == 32162 ? 210 : 202, id == 32162 ? 6 : 3);
      }
      break;
    case 32164:
      finish = kFocus;
      if (arc) {
        ArcRadiusDialog(*this, arc);
        UpdateEntityExtents(arc);
        UpdatePropSheet(false);
        if (block_) block_->Selection().BuildGrips(false);
      }
      Redraw();
      break;
    case 32180:
    case 32181:
    case 32182:
    case 32183:
    case 32184:
      if (TinMenuOps().run) TinMenuOps().run(*this, id);
      break;
    case 32185: ExecCommand(267, 0); break;
    case 32191:
      // The block must belong to this window's menu and still be among the drawing's records,
      // since it may have been removed while the menu was open.
      if (t.window == this && t.blockToEdit && d && d->Blocks().Records().Contains(t.blockToEdit))
        EnterBlockEdit(t.blockToEdit);
      break;
    case 32193:
      if (e) EnterShapeEdit(e);
      break;
    default: break;
  }
  if (finish == kRefresh || finish == kGrips) {
    UpdatePropSheet(false);
    if (finish == kGrips && block_) block_->Selection().BuildGrips(false);
  }
  if (finish != kFlag) TakeFocus();
  menuJustClosed_ = false;
  Redraw();
  return false;
}

// Returns true for a nudge key even when nothing in the selection changed, and false for other
// keys or without a block. When both modifiers are down, shift wins.
bool GxWindow::NudgeSelection(int vk, bool shift, bool control) {
  double m = options.nudgeDistance;
  double r = options.nudgeRotation;
  double k = options.nudgeScale;
  if (shift) {
    m *= 10;
    r *= 10;
    // A scale factor is stepped by its distance from 1, not as a whole: 1.01 becomes 1.1 with
    // shift and 1.001 with control.
    k = (k - 1) * 10 + 1;
  } else if (control) {
    m /= 10;
    r /= 10;
    k = (k - 1) / 10 + 1;
  }
  if (!block_) return false;
  const CGePoint z = selectionCentre;
  int changed = 0;
  switch (vk) {
    case gx::kVkPrior: changed = block_->SelRotate(z, r, false, false); break;
    case gx::kVkNext: changed = block_->SelRotate(z, -r, false, false); break;
    case gx::kVkHome: changed = block_->SelScale(z, k, false, false); break;
    // The reciprocal makes End cancel one press of Home: a factor of 1.25 is followed by 0.8.
    case gx::kVkEnd: changed = block_->SelScale(z, 1.0 / k, false, false); break;
    case gx::kVkLeft:
    case gx::kVkUp:
    case gx::kVkRight:
    case gx::kVkDown: {
      const CGePoint move = vk == gx::kVkLeft ? CGePoint{-m, 0}
                            : vk == gx::kVkRight ? CGePoint{m, 0}
                            : vk == gx::kVkUp    ? CGePoint{0, m}
                                                 : CGePoint{0, -m};
      changed = block_->SelMove(move, false, false);
      // The centre moves along with the selection, so a later rotation or scaling still turns
      // about the selection's own centre.
      selectionCentre.x += move.x;
      selectionCentre.y += move.y;
      break;
    }
    default: return false;
  }
  if (changed) {
    block_->Selection().BuildGrips(false);
    UpdatePropSheet(false);
    Redraw();
  }
  return true;
}
