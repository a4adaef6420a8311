/*
 * Runs the radius and diameter dimension commands as one two-click sequence that differs in a
 * single flag. Start adopts a new dimension and hides the crosshair; a click on a circle or arc
 * sets the centre and radius point and moves step from 1 to 2, and the next click places the text
 * and commits. Mouse moves follow the same step, showing the pick square first and then the
 * dimension itself.
 */
#include "engine/commands/radial_dim_commands.h"

#include <cmath>

#include "engine/database/block.h"
#include "engine/database/db_constants.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/entities/arc.h"
#include "engine/entities/circle.h"
#include "engine/text/dim_radial.h"
#include "engine/view/window.h"

GxRadialDimCommand::GxRadialDimCommand(int id, std::u16string keyword, std::u16string titleKey, GxWindow* owner,
                                       bool diametric)
    : GxTempDimCommand(id, std::move(keyword), std::move(titleKey), owner), diametric_(diametric) {}

CCmd_DIMRAD::CCmd_DIMRAD(GxWindow* window) : GxRadialDimCommand(kId, u"DIMRAD", u"CMD_DIMRAD", window, false) {}
CCmd_DIMDIA::CCmd_DIMDIA(GxWindow* window) : GxRadialDimCommand(kId, u"DIMDIA", u"CMD_DIMDIA", window, true) {}

GxDbDimRadial* GxRadialDimCommand::Dimension() const { return static_cast<GxDbDimRadial*>(entity_); }

bool GxRadialDimCommand::Start(int) {
  GxWindow* w = Owner();
  // Checked before the dimension is created, so a refusal here leaves nothing behind in the block.
  if (!CheckActiveLayer()) return false;
  GxDbBlock* block = w->CurrentBlock();
  if (!block || !Adopt(BlockNewDimRadial(block, diametric_))) return false;
  step = 1;
  // The pick square is the cursor while a curve is chosen.
  if (!CrosshairHidden()) HideCrosshair();
  w->SetCmdPrompt(TitleKey());
  block->reportsSuspended = 1;
  return true;
}

void GxRadialDimCommand::Finish(int code, int mode) {
  // The command can end while a curve is still being chosen, with the crosshair hidden.
  if (CrosshairHidden()) ShowCrosshair();
  GxTempDimCommand::Finish(code, mode);
}

void GxRadialDimCommand::OnLButtonDown(const CGePoint& p, GxPixel, bool, bool) {
  GxWindow* w = Owner();
  GxDbDimRadial* dim = Dimension();
  GxDbBlock* block = w->CurrentBlock();
  if (!dim || !block) return;
  if (step == 1) {
    first_ = p;
    const double half = EngineCtx().selOptions.pickBoxSize * w->Scale();
    GxDbEntity* e = block->GetEntAtPoint({p.x - half, p.y - half, p.x + half, p.y + half}, half);
    CGePoint c;
    double r = 0.0;
    if (auto* circle = dynamic_cast<GxDbCircle*>(e)) {
      c = {circle->cx, circle->cy};
      r = circle->radius;
    } else if (auto* arc = dynamic_cast<GxDbArc*>(e)) {
      c = {arc->cx, arc->cy};
      r = arc->radius;
    } else {
      // Empty space or another kind of entity leaves step at 1, so the user can simply click
      // again.
      return;
    }
    // The dimension line runs from the centre through the side that was picked.
    const double a = std::atan2(p.y - c.y, p.x - c.x);
    dim->SetCenter(c);
    // Moves the pick onto the curve: with centre (0,0), radius 10 and a click at (3,4), the point
    // becomes (6,8).
    dim->SetRadiusPoint({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    step = 2;
    if (CrosshairHidden()) ShowCrosshair();
    w->Redraw();
    return;
  }
  // A second click on the spot of the first, as in a double click, does not place the text.
  if (step != 2 || Near(p, first_)) return;
  dim->SetTextPoint(p, 0.0);
  Commit();
  w->Redraw();
}

void GxRadialDimCommand::OnRButtonDown(const CGePoint&, GxPixel, bool, bool) { ResumeExitMenu(); }

void GxRadialDimCommand::OnMouseMove(GxPaintDevice& dc, const CGePoint& p, GxPixel, bool, bool, GxRgb) {
  GxWindow* w = Owner();
  GxDbDimRadial* dim = Dimension();
  if (!dim) return;
  if (step == 1) {
    w->DrawPickBoxAt(dc, p, 0);
    w->SetCursorText(u"DIM_SELARC");
    return;
  }
  if (step != 2) return;
  dim->SetTextPoint(p, 0.0);
  dim->UpdateExtents();
  w->SetCursorText(u"DIM_TEXTPOS");
  DrawEntity(dc, dim);
}
