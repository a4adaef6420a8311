/*
 * Turns mouse and typed input into finished polylines and 3D faces. A freehand stroke gathers
 * points between button down and button up and becomes a polyline on release; a face is collected
 * corner by corner, with step as the number of the corner awaited, and goes to AddFace once the
 * last is in. Until then the input lives only in the command's members, so ending midway leaves
 * nothing in the block to take out. Both paths finish in AnnounceMade, which needs the entity to
 * hold its full geometry already.
 */
#include "engine/commands/sketch_face_commands.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/commands/command_labels.h"
#include "engine/commands/command_menu.h"
#include "engine/database/block.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/notify.h"
#include "engine/database/palette.h"
#include "engine/entities/face3d.h"
#include "engine/entities/polyline.h"
#include "engine/view/window.h"

namespace {

// The two corner choices are consecutive and in the order of the Mode enum, because OnRButtonDown
// subtracts kFaceMenuThree from the answer to get the mode: 4 - 3 = 1, kFourCorners.
constexpr int kFaceMenuThree = 3;
constexpr int kFaceMenuFour = 4;
constexpr int kFaceMenuExit = 1;

// The entity is done: extents, the block's extents, one report and undo step.
void AnnounceMade(GxWindow& w, GxDbEntity* e) {
  // The entity's own extents come first, since the block's are updated from the entity.
  e->UpdateExtents();
  GxDbBlock* block = e->Block();
  block->UpdateExtents(e);
  NotifyEntAdded(block->Drawing(), e, true);
  w.Redraw();
  w.UpdateFromBlock();
}

}  // namespace

// ---- SKETCH --------------------------------------------------------------------------------

bool CCmd_SKETCH::Start(int) {
  if (!CheckActiveLayer()) return false;
  step = 1;
  drawing_ = false;
  stroke_.clear();
  Owner()->SetCmdPrompt(GetLangStr(u"CMD_SKETCH"));
  return true;
}

void CCmd_SKETCH::Finish(int, int) {
  // A stroke still under the button is dropped.
  stroke_.clear();
  drawing_ = false;
}

// The stroke is not cleared here: typed points also arrive through this method, without a button
// up, and add to the points already held.
void CCmd_SKETCH::OnLButtonDown(const CGePoint& p, GxPixel, bool, bool) {
  drawing_ = true;
  stroke_.push_back(p);
}

void CCmd_SKETCH::OnMouseMove(GxPaintDevice& dc, const CGePoint& c, GxPixel pixel, bool, bool, GxRgb) {
  if (!drawing_ || stroke_.empty()) return;
  GxWindow* w = Owner();
  const GxPixel last = w->WorldToPixel(stroke_.back());
  // The gap is measured in pixels, so vertex density follows the screen and not the zoom. With the
  // last vertex at pixel (100, 100), a move to (101, 101) is skipped and one to (102, 100) is
  // kept. Comparing with the last kept vertex lets slow moves add up.
  if (std::abs(pixel.x - last.x) > 1 || std::abs(pixel.y - last.y) > 1) stroke_.push_back(c);
  // The stroke shows in the colour of the polyline it becomes.
  dc.SetPen({ColorToRgb(w->GetDrawing() ? w->GetDrawing()->curColor : gx::kColorByLayer, w->GetDrawing()), 1,
             GxPenStyle::kSolid});
  w->DrawPointList(dc, stroke_.data(), static_cast<int>(stroke_.size()));
}

void CCmd_SKETCH::OnLButtonUp(const CGePoint&, GxPixel, bool, bool) {
  GxWindow* w = Owner();
  drawing_ = false;
  GxDbBlock* block = w->CurrentBlock();
  // A click without a move leaves a single point, which makes no polyline.
  if (stroke_.size() > 1 && block) {
    if (auto* pl = static_cast<GxDbPolyline*>(block->AppendEntity(GxDbPolyline::New(block)))) {
      // Both guards cover just the vertex additions: the inner braces end UndoSuspend and the flag
      // is cleared before AnnounceMade makes its report and undo step.
      block->reportsSuspended = 1;
      {
        // The add's own undo step holds the stroke: vertex steps on top of it would
        // put the points in a second time at redo.
        UndoSuspend quiet(block->Drawing());
        pl->AppendPoints(stroke_.data(), static_cast<int>(stroke_.size()));
      }
      block->reportsSuspended = 0;
      AnnounceMade(*w, pl);
    }
  }
  // Cleared also when no polyline was made, so the next press starts from an empty stroke.
  stroke_.clear();
}

void CCmd_SKETCH::OnText(std::u16string_view text) {
  CGePoint p;
  if (Owner()->ParsePointInput(text, p, true, false)) OnLButtonDown(p, Owner()->WorldToPixel(p), false, false);
}

void CCmd_SKETCH::OnRButtonDown(const CGePoint&, GxPixel, bool, bool) { Exit(); }

void CCmd_SKETCH::Paint(GxPaintDevice& dc, GxRgb) {
  if (drawing_ && stroke_.size() > 1) Owner()->DrawPointList(dc, stroke_.data(), static_cast<int>(stroke_.size()));
}

// ---- FACE ---------------------------------------------------------------------------------

bool CCmd_FACE::Start(int mode) {
  GxWindow* w = Owner();
  if (!CheckActiveLayer()) return false;
  // Mode 1 asks for three corners and 2 for four. Another value, such as the 0 passed by
  // OnRButtonDown, leaves mode_ as it is.
  if (mode == 1 || mode == 2) mode_ = mode - 1;
  w->SetMenuOpen(false);
  w->SetCmdPrompt(GetLangStr(u"CMD_FACE") + u" (" + GetLangStr(mode_ == kThreeCorners ? u"FACE_3P" : u"FACE_4P") +
                  u")");
  step = 1;
  w->SetLastPoint(nullptr);
  return true;
}

void CCmd_FACE::AddFace(int count) {
  GxWindow* w = Owner();
  GxDbBlock* block = w->CurrentBlock();
  if (!block) return;
  GxDbFace::Corner c[4];
  for (int i = 0; i < 4; ++i) {
    // The face has four corner slots, so with three corners the last is repeated: for i = 3 and
    // count = 3 the index is 2, and (0,0), (10,0), (0,10) get (0,10) as their fourth.
    const CGePoint& p = corners_[i == 3 && count == 3 ? 2 : i];
    c[i] = {p.x, p.y, 0.0};
  }
  GxDbFace* face = BlockAddFace(block, 0, c, count);
  // step is left alone when no face was made, so the last corner can be picked again.
  if (!face) return;
  AnnounceMade(*w, face);
  if (w->SingleEntityDrawing()) Exit();
  else step = 1;
  w->Redraw();
}

void CCmd_FACE::OnLButtonDown(const CGePoint& p, GxPixel, bool, bool) {
  GxWindow* w = Owner();
  switch (step) {
    case 1: case 2:
      corners_[step - 1] = p;
      w->SetLastPoint(&p);
      ++step;
      break;
    case 3:
      corners_[2] = p;
      if (mode_ == kThreeCorners) {
        AddFace(3);
      } else {
        // A typed relative fourth corner is taken from the second, as the face's
        // outline runs first, second, third, fourth.
        w->SetLastPoint(&corners_[1]);
        step = 4;
      }
      break;
    case 4:
      corners_[3] = p;
      AddFace(4);
      break;
    default: break;
  }
}

void CCmd_FACE::OnText(std::u16string_view text) {
  CGePoint p;
  if (Owner()->ParsePointInput(text, p, true, false)) ClickAt(p);
}

void CCmd_FACE::OnRButtonDown(const CGePoint&, GxPixel, bool, bool) {
  GxWindow* w = Owner();
  const int chosen = ShowCommandMenu(*w, {{kFaceMenuThree, GetLangStr(u"FACE_3P"), mode_ == kThreeCorners},
                                          {kFaceMenuFour, GetLangStr(u"FACE_4P"), mode_ == kFourCorners},
                                          {0, {}, false},
                                          {kFaceMenuExit, GetLangStr(u"CMD_MENU_EXIT"), false}});
  if (chosen < 0) w->SetMenuOpen(false);
  if (chosen == kFaceMenuExit) {
    Exit();
  } else if ((chosen == kFaceMenuThree || chosen == kFaceMenuFour) && chosen - kFaceMenuThree != mode_) {
    // Reached only when the other mode was chosen, so choosing the current one keeps the corners
    // already picked. Start(0) then goes back to the first corner and renews the prompt for the
    // mode set here.
    mode_ = chosen - kFaceMenuThree;
    Start(0);
  }
}

void CCmd_FACE::OnMouseMove(GxPaintDevice& dc, const CGePoint& c, GxPixel, bool, bool, GxRgb) {
  GxWindow* w = Owner();
  const std::string n = std::to_string(step);
  w->SetCursorText(std::u16string(n.begin(), n.end()) + u": " + PointLabel(w->GetDrawing(), c));
  if (step < 2 || step > 4) return;
  // The cursor goes into the slot of the corner awaited, so the preview can draw straight from
  // corners_; the click later overwrites that slot. At step 3, slots 0 and 1 hold picks and slot 2
  // the cursor.
  corners_[step - 1] = c;
  const bool closed = step == 4 || (step == 3 && mode_ == kThreeCorners);
  w->DrawPolylinePts(dc, corners_, step, closed);
  // Only picked corners get a glyph, not the one under the cursor.
  for (int i = 0; i < step - 1; ++i) w->DrawPointGlyph(dc, corners_[i], 2);
}
