/*
 * Runs three interactive commands that add arrows, points and regular polygons to the window's
 * current block, and remembers per window where the last added end lies. The arrow and polygon
 * commands keep an unfinished entity in temp_, which mouse moves reshape and CommitCurrent makes
 * permanent while taking the next one; the point command has no preview and creates its entity on
 * the click. Start must succeed before the mouse handlers have anything to work on. The polygon
 * command alternates between its dialog and picks until the dialog is cancelled or single-entity
 * drawing ends the run.
 */
#include "engine/commands/simple_shape_commands.h"

#include <cmath>
#include <map>

#include "engine/commands/command_labels.h"
#include "engine/commands/command_menu.h"
#include "engine/commands/direction.h"
#include "engine/commands/temp_entity.h"
#include "engine/database/block.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/style_tables.h"
#include "engine/entities/arrow.h"
#include "engine/entities/point.h"
#include "engine/entities/polyline.h"
#include "engine/view/window.h"

namespace {

// The direction is in radians as DirectionOf gives it: an arrow from (0, 0) to (10, 10) stores pi
// / 4.
struct AddedEnd {
  CGePoint end;
  double direction = 0;
};
// The map is built on first use, so a call made during static initialisation still finds it
// constructed. Windows serve only as keys and are not dereferenced.
std::map<const GxWindow*, AddedEnd>& AddedEnds() {
  static std::map<const GxWindow*, AddedEnd> ends;
  return ends;
}

// Null until a dialog is installed; AskParams treats null as a cancelled dialog.
GxPolygonDialog g_polygonDialog = nullptr;


}  // namespace

// Uses find rather than operator[], which would insert an empty entry and make the next query
// succeed with an end nobody added. On false both outputs are left untouched.
bool LastAddedEnd(const GxWindow& window, CGePoint& end, double& direction) {
  const auto it = AddedEnds().find(&window);
  if (it == AddedEnds().end()) return false;
  end = it->second.end;
  direction = it->second.direction;
  return true;
}

void SetLastAddedEnd(const GxWindow& window, const CGePoint& end, double direction) {
  AddedEnds()[&window] = {end, direction};
}

void SetPolygonDialog(GxPolygonDialog dialog) { g_polygonDialog = dialog; }

// ---- ARROW --------------------------------------------------------------------------------

CCmd_ARROW::CCmd_ARROW(GxWindow* window) : GxEntityDrawingCommand(kId, u"ARROW", u"CMD_ARROW", window) {}

// The temporary arrow is made here, before the first click, because the click and move handlers
// only fill in temp_ and return when it is null.
bool CCmd_ARROW::Start(int) {
  if (!CheckActiveLayer()) return false;
  Owner()->SetMenuOpen(false);
  GxDbBlock* block = Owner()->CurrentBlock();
  if (!block || !EnsureTemporary(GxDbArrow::New(block))) return false;
  step = 1;
  Owner()->SetCmdPrompt(GetLangStr(u"CMD_ARROW"));
  return true;
}

// Takes the start on the first click and the end on the second, then goes back to step 1, so one
// run draws arrow after arrow.
void CCmd_ARROW::OnLButtonDown(const CGePoint& q, GxPixel, bool, bool) {
  auto* arrow = static_cast<GxDbArrow*>(temp_);
  if (!arrow) return;
  if (step == 1) {
    arrow->SetStartPoint(q);
    Owner()->SetLastPoint(&q);
    start_ = q;
    step = 2;
    return;
  }
  arrow->SetEndPoint(q);
  arrow->UpdateExtents();
  // Needs start_ from the first click: the direction kept for the window runs from there to q.
  SetLastAddedEnd(*Owner(), q, DirectionOf(start_, q));
  GxDbBlock* block = arrow->Block();
  CommitCurrent(GxDbArrow::New(block));
  step = 1;
  Owner()->Redraw();
}

void CCmd_ARROW::OnText(std::u16string_view text) {
  CGePoint p;
  // A typed point goes through the click path, so it advances the steps just as a mouse click
  // does; text that does not parse is ignored.
  if (Owner()->ParsePointInput(text, p, true, false)) ClickAt(p);
}

void CCmd_ARROW::OnRButtonDown(const CGePoint&, GxPixel, bool, bool) {
  Owner()->SetMenuOpen(false);
  Exit();
}

void CCmd_ARROW::OnMouseMove(GxPaintDevice& dc, const CGePoint& c, GxPixel, bool, bool, GxRgb) {
  GxWindow* w = Owner();
  const GxDrawing* d = w->GetDrawing();
  auto* arrow = static_cast<GxDbArrow*>(temp_);
  if (!arrow) return;
  if (step == 1) {
    w->SetCursorText(PointLabel(d, c));
    return;
  }
  // Moves only the preview's end. The second click sets the end again from its own point, so the
  // last mouse position does not decide the result.
  arrow->SetEndPoint(c);
  w->DrawPointGlyph(dc, start_, 2);
  w->SetCursorText(SegmentLabel(d, start_, c));
  DrawEntity(dc, arrow);
}

// ---- POINT --------------------------------------------------------------------------------

CCmd_POINT::CCmd_POINT(GxWindow* window) : CBaseCmd(kId, u"POINT", u"CMD_POINT", window) {}

bool CCmd_POINT::Start(int) {
  if (!CheckActiveLayer()) return false;
  step = 1;
  Owner()->SetCmdPrompt(GetLangStr(u"CMD_POINT"));
  return true;
}

void CCmd_POINT::OnLButtonDown(const CGePoint& q, GxPixel, bool, bool) {
  GxWindow* w = Owner();
  GxDbBlock* block = w->CurrentBlock();
  if (!block) return;
  auto* point = static_cast<GxDbPoint*>(AppendTemporary(block, GxDbPoint::New(block)));
  if (!point) return;
  // Suspends the block's reports while the new point gets its style and position, so that these do
  // not count as edits of their own. The early returns come before this line, so none of them
  // leaves reports suspended.
  block->reportsSuspended = 1;
  if (GxDrawing* d = block->Drawing()) point->SetPntStyle(static_cast<GxDbPntStyle*>(d->PntStyles().Current()));
  point->SetPosition(q);
  point->UpdateExtents();
  block->reportsSuspended = 0;
  CommitTemporary(*w, point);
  w->Redraw();
  w->SetLastPoint(&q);
  if (w->SingleEntityDrawing()) {
    w->SetMenuOpen(false);
    Exit();
  }
}

void CCmd_POINT::OnText(std::u16string_view text) {
  CGePoint p;
  if (Owner()->ParsePointInput(text, p, true, false)) ClickAt(p);
}

void CCmd_POINT::OnRButtonDown(const CGePoint&, GxPixel, bool, bool) {
  GxWindow* w = Owner();
  if (w->SingleEntityDrawing()) Exit();
  const int chosen =
      ShowCommandMenu(*w, {{2, GetLangStr(u"CMD_MENU_RESUME"), false}, {0, {}, false}, {1, GetLangStr(u"CMD_MENU_EXIT"), false}});
  if (chosen == 1) Exit();
  // Both Resume (2) and Exit (1) mark the menu as closed; a result of 0 or less leaves the mark
  // alone.
  if (chosen > 0) w->SetMenuOpen(false);
}

void CCmd_POINT::OnMouseMove(GxPaintDevice&, const CGePoint& c, GxPixel, bool, bool, GxRgb) {
  Owner()->SetCursorText(PointLabel(Owner()->GetDrawing(), c));
}

// ---- RPOLYGON -----------------------------------------------------------------------------

CCmd_RPOLYGON::CCmd_RPOLYGON(GxWindow* window)
    : GxEntityDrawingCommand(kId, u"RPOLYGON", u"CMD_RPOLYGON", window) {}

// The cast holds because this command puts nothing but polylines into temp_. The result is null
// when there is no temporary.
GxDbPolyline* CCmd_RPOLYGON::Polygon() const { return static_cast<GxDbPolyline*>(temp_); }

// Recomputes the whole outline from params_, so a pick or move changes params_ first and calls
// this afterwards.
void CCmd_RPOLYGON::Rebuild() {
  if (GxDbPolyline* p = Polygon())
    p->MakeRegularPolygon(params_.centre, params_.sides, params_.radius, params_.rotation, params_.inscribed);
}

bool CCmd_RPOLYGON::Start(int) {
  if (!CheckActiveLayer()) return false;
  GxDbBlock* block = Owner()->CurrentBlock();
  // AskParams dereferences temp_, so the temporary has to exist before the dialog is shown.
  if (!block || !EnsureTemporary(GxDbPolyline::New(block))) return false;
  Owner()->SetCmdPrompt(GetLangStr(u"CMD_RPOLYGON"));
  return AskParams();
}

bool CCmd_RPOLYGON::AskParams() {
  GxWindow* w = Owner();
  for (;;) {
    // The dialog edits params_ itself, so the values of one polygon come up again for the next.
    const bool confirmed = g_polygonDialog && g_polygonDialog(*w, params_);
    w->TakeFocus();
    if (!confirmed) return false;
    Rebuild();
    if (params_.centreOnScreen || params_.radiusOnScreen || params_.rotationOnScreen) {
      // The picks clear these copies, while params_ keeps the choices for the next time the dialog
      // opens.
      pendingCentre_ = params_.centreOnScreen;
      pendingRadius_ = params_.radiusOnScreen;
      pendingRotation_ = params_.rotationOnScreen;
      step = 1;
      // A centre given in the dialog becomes the last point, just as a clicked centre does in
      // OnLButtonDown.
      if (!pendingCentre_) w->SetLastPoint(&params_.centre);
      w->Redraw();
      return true;
    }
    // Nothing to pick: the polygon is complete as the dialog gave it.
    GxDbBlock* block = temp_->Block();
    temp_->UpdateExtents();
    // False means that the run is over, so the dialog must not come up again; on true a fresh
    // polyline is in temp_ for the next Rebuild.
    if (!CommitCurrent(GxDbPolyline::New(block))) return false;
    w->Redraw();
  }
}

void CCmd_RPOLYGON::AddPolygon() {
  // Needed when the centre was the only pick: the click has changed params_.centre since the last
  // rebuild.
  Rebuild();
  GxDbBlock* block = temp_->Block();
  temp_->UpdateExtents();
  const bool goesOn = CommitCurrent(GxDbPolyline::New(block));
  Owner()->Redraw();
  if (goesOn && !AskParams()) {
    Owner()->SetMenuOpen(false);
    Exit();
  }
}

// The centre is picked first, if it is pending. One further click then settles radius and rotation
// together, with the values the last mouse move left in params_ and not with q.
void CCmd_RPOLYGON::OnLButtonDown(const CGePoint& q, GxPixel, bool, bool) {
  if (!Polygon()) return;
  if (pendingCentre_) {
    pendingCentre_ = false;
    params_.centre = q;
    if (!pendingRadius_ && !pendingRotation_) {
      AddPolygon();
    } else {
      Owner()->SetLastPoint(&q);
      Owner()->BlitBackBuffer();
    }
  } else if (pendingRadius_ || pendingRotation_) {
    pendingRadius_ = pendingRotation_ = false;
    AddPolygon();
  } else {
    Owner()->BlitBackBuffer();
  }
}

void CCmd_RPOLYGON::OnRButtonDown(const CGePoint&, GxPixel, bool, bool) {
  // Goes back to the dialog with all chosen picks open again; params_ still holds whatever the
  // moves and clicks have set so far.
  pendingCentre_ = params_.centreOnScreen;
  pendingRadius_ = params_.radiusOnScreen;
  pendingRotation_ = params_.rotationOnScreen;
  if (!AskParams()) {
    Owner()->SetMenuOpen(false);
    Exit();
  }
}

void CCmd_RPOLYGON::OnMouseMove(GxPaintDevice& dc, const CGePoint& c, GxPixel, bool, bool, GxRgb color) {
  GxWindow* w = Owner();
  const GxDrawing* d = w->GetDrawing();
  if (!Polygon() || step != 1) return;
  if (pendingCentre_) {
    params_.centre = c;
    Rebuild();
    w->SetCursorText(u"C: " + PointLabel(d, c));
    return;
  }
  if (!pendingRadius_ && !pendingRotation_) return;
  w->DrawLine(dc, params_.centre, c);
  // With the centre at (200, 150) and the cursor at (230, 150) the radius becomes 30 and the
  // rotation 0; when both are pending, one move sets both.
  if (pendingRadius_) params_.radius = params_.centre.DistanceTo(c);
  if (pendingRotation_) params_.rotation = DirectionOf(params_.centre, c);
  // The rotation shows in radians, written like a length.
  std::u16string label;
  if (pendingRadius_) label = u"R=" + LengthText(d, params_.radius);
  if (pendingRotation_) label += (label.empty() ? u"A=" : u"  A=") + LengthText(d, params_.rotation);
  w->SetCursorText(label);
  Rebuild();
  DrawEntity(dc, Polygon());
  // The construction circle of the radius, dotted in the cursor colour.
  if (params_.radius > 0) {
    // The device's pen is put back after the circle, so that later drawing does not come out
    // dotted.
    const GxPen keep = dc.Pen();
    dc.SetPen({color, 1, GxPenStyle::kDot});
    w->DrawCircle(dc, params_.centre, params_.radius, 64);
    dc.SetPen(keep);
  }
}
