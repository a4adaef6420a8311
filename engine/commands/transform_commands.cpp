/*
 * Runs four interactive commands that rotate, scale or align the selection, or place one image by
 * two pairs of points. Each command is a small state machine on step: Start checks the selection,
 * sets step 1 and the prompt, clicks store points or apply the change, and mouse moves show where
 * the command stands. Rotate and scale also take a typed angle or factor, which skips the clicks
 * still due. Each change to the drawing is wrapped in one undo group, and the window is updated
 * from the block afterwards.
 */
#include "engine/commands/transform_commands.h"

#include <cmath>

#include "engine/commands/command_labels.h"
#include "engine/commands/command_menu.h"
#include "engine/commands/direction.h"
#include "engine/database/block.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/entity.h"
#include "engine/database/undo.h"
#include "engine/view/message_box.h"
#include "engine/view/window.h"
#include "shared/util/qv_str.h"

namespace {

// Null until SetImgPosDialog installs one. While it is null, the dialog entry of the image
// command's menu ends the command and moves nothing.
GxImgPosDialog g_imgPosDialog = nullptr;


// The counter-clockwise angle at the vertex from the first point to the second, in [0, 2pi).
double AngleAtVertexOf(const CGePoint& from, const CGePoint& vertex, const CGePoint& to) {
  // The difference turns negative when the sweep crosses the zero direction: from 350 to 10
  // degrees gives -340, and adding a full turn gives the real sweep of 20.
  double a = DirectionOf(vertex, to) - DirectionOf(vertex, from);
  if (a < 0) a += 2 * M_PI;
  return a;
}

// The selection's block, or the "no selection" box under the command's title.
GxDbBlock* SelectionOf(CBaseCmd& cmd) {
  GxDbBlock* block = cmd.Owner()->CurrentBlock();
  if (block && block->Selection().count > 0) return block;
  cmd.MsgBox(u"NOSELENTS", gx::kMbOk | gx::kMbIconError);
  cmd.Owner()->TakeFocus();
  return nullptr;
}

const char16_t* AlignKey(int mode) {
  static const char16_t* const keys[] = {u"ALIGN_LEFT",   u"ALIGN_RIGHT", u"ALIGN_TOP", u"ALIGN_BOTTOM",
                                         u"ALIGN_CENTER", u"ALIGN_CENX",  u"ALIGN_CENY"};
  // Modes count from 1 and the table from 0, so mode 4 reads keys[3], ALIGN_BOTTOM. A mode outside
  // 1 to 7 falls back to ALIGN_LEFT instead of reading past the table.
  return mode >= 1 && mode <= 7 ? keys[mode - 1] : keys[0];
}

}  // namespace

// ---- ROTATE -------------------------------------------------------------------------------

CCmd_ROTATE::CCmd_ROTATE(GxWindow* window) : CBaseCmd(kId, u"ROTATE", u"CMD_ROTATE", window) { notRecorded = true; }

// Modes 1 and 2 choose the way of working; any other value keeps the current one, which is what
// the right-click menu relies on when it restarts with 0. The selection is tested first, so a
// refused start leaves the mode as it was.
bool CCmd_ROTATE::Start(int mode) {
  if (!SelectionOf(*this)) return false;
  if (mode == 1) mode_ = kCentreAngle;
  if (mode == 2) mode_ = kCentreTwoPoints;
  step = 1;
  Owner()->SetCmdPrompt(GetLangStr(u"CMD_ROTATE") + u" (" +
                        GetLangStr(mode_ == kCentreAngle ? u"ROTATE_MODE_CA" : u"ROTATE_MODE_CPP") + u")");
  return true;
}

// Turns the selection about centre_ as a single undo step. With copy the command stays at its
// present step, so further clicks make more copies about the same centre; without it the command
// ends.
void CCmd_ROTATE::Apply(double angle, bool copy) {
  GxWindow* w = Owner();
  GxDbBlock* block = w->CurrentBlock();
  if (!block) return;
  GxDrawing* d = block->Drawing();
  if (d) d->Undo().BeginGroup();
  block->SelRotate(centre_, angle, copy, false);
  block->Selection().BuildGrips(false);
  if (d) d->Undo().EndGroup();
  w->UpdateFromBlock();
  if (copy) w->Redraw();
  else Exit();
}

void CCmd_ROTATE::OnLButtonDown(const CGePoint& p, GxPixel, bool shift, bool ctrl) {
  GxWindow* w = Owner();
  switch (step) {
    case 1:
      centre_ = p;
      w->SetLastPoint(&p);
      w->BlitBackBuffer();
      // The two modes use separate steps: centre and angle goes 1, 2, while centre and two points
      // goes 1, 3, 4. OnMouseMove switches on the same numbers, so both must change together.
      step = mode_ == kCentreAngle ? 2 : 3;
      break;
    case 2: Apply(DirectionOf(centre_, p), shift || ctrl); break;
    case 3:
      reference_ = p;
      w->BlitBackBuffer();
      step = 4;
      break;
    // Only the sweep from the reference point to this click counts, not the distance of either
    // from the centre.
    case 4: Apply(AngleAtVertexOf(reference_, centre_, p), shift || ctrl); break;
    default: break;
  }
}

// Text is an angle only at step 2; at the other steps it is read as a point and passed to ClickAt.
// A typed angle never copies, so it also ends the command.
void CCmd_ROTATE::OnText(std::u16string_view text) {
  if (step == 2) {
    const GxDrawing* d = Owner()->GetDrawing();
    double angle = 0;
    if (d) d->ParseAngle(text, angle);  // text that is no number reads as 0
    Apply(angle, false);
    return;
  }
  CGePoint p;
  if (Owner()->ParsePointInput(text, p, true, false)) ClickAt(p);
}

void CCmd_ROTATE::OnRButtonDown(const CGePoint&, GxPixel, bool, bool) {
  GxWindow* w = Owner();
  const int chosen = ShowCommandMenu(*w, {{6, GetLangStr(u"ROTATE_MODE_CA"), mode_ == kCentreAngle},
                                          {7, GetLangStr(u"ROTATE_MODE_CPP"), mode_ == kCentreTwoPoints},
                                          {0, {}, false},
                                          {1, GetLangStr(u"CMD_MENU_EXIT"), false}});
  w->SetMenuOpen(false);
  if (chosen == 1) Exit();
  else if ((chosen == 6 || chosen == 7) && chosen - 6 != mode_) {
    // The menu ids are the mode plus 6, so this works only while kCentreAngle is 0 and
    // kCentreTwoPoints is 1.
    mode_ = chosen - 6;
    // Goes back to step 1 and renews the prompt with the new mode's name; a centre already picked
    // must be picked again.
    Start(0);
  }
}

std::u16string CCmd_ROTATE::AngleLabel(double a) const {
  const GxDrawing* d = Owner()->GetDrawing();
  // Shows the shorter way round: three quarters of a turn, 270 degrees, is labelled as -90.
  if (a > M_PI) a -= 2 * M_PI;
  // FormatAngle takes the base angle and sense away itself; no normalising.
  return d ? d->FormatAngle(a, -1, false) : TrimmedDecimals(a * 180 / M_PI, 4);
}

void CCmd_ROTATE::OnMouseMove(GxPaintDevice& dc, const CGePoint& c, GxPixel, bool, bool, GxRgb) {
  GxWindow* w = Owner();
  const GxDrawing* d = w->GetDrawing();
  switch (step) {
    case 1: w->SetCursorText(u"C: " + PointLabel(d, c)); break;
    case 2: {
      const double a = c == centre_ ? 0 : DirectionOf(centre_, c);
      // An angle of exactly 0 turns nothing, so lines, preview and label are all skipped. The
      // cursor resting on the centre, where no direction exists, is mapped to 0 to end here too.
      if (a == 0) break;
      w->DrawLine(dc, centre_, c);
      w->DrawPointGlyph(dc, centre_, 2);
      DrawSelTransformed(dc, SelTransform::kRotate, centre_, c, a);
      w->SetCursorText(u"A=" + AngleLabel(a));
      break;
    }
    case 3:
      w->DrawLine(dc, centre_, c);
      w->DrawPointGlyph(dc, centre_, 2);
      w->SetCursorText(u"1: " + PointLabel(d, c));
      break;
    case 4: {
      const double a = c == centre_ ? 0 : AngleAtVertexOf(reference_, centre_, c);
      if (a == 0) break;
      w->DrawLine(dc, centre_, reference_);
      w->DrawLine(dc, centre_, c);
      w->DrawPointGlyph(dc, centre_, 2);
      DrawSelTransformed(dc, SelTransform::kRotate, centre_, c, a);
      w->SetCursorText(u"2: " + PointLabel(d, c) + u" [ A=" + AngleLabel(a) + u" ]");
      break;
    }
    default: break;
  }
}

// ---- SCALE --------------------------------------------------------------------------------

CCmd_SCALE::CCmd_SCALE(GxWindow* window) : CBaseCmd(kId, u"SCALE", u"CMD_SCALE", window) { notRecorded = true; }

bool CCmd_SCALE::Start(int) {
  if (!SelectionOf(*this)) return false;
  step = 1;
  Owner()->SetCmdPrompt(GetLangStr(u"CMD_SCALE"));
  return true;
}

void CCmd_SCALE::Apply(double factor, bool copy) {
  GxWindow* w = Owner();
  GxDbBlock* block = w->CurrentBlock();
  // Written as !(factor > 0) so that NaN is refused as well. A refused factor returns before Exit,
  // so the command keeps waiting; a third click on the base point, which gives 0, ends up here.
  if (!block || !(factor > 0) || !std::isfinite(factor)) return;
  GxDrawing* d = block->Drawing();
  if (d) d->Undo().BeginGroup();
  block->SelScale(base_, factor, copy, false);
  block->Selection().BuildGrips(false);
  if (d) d->Undo().EndGroup();
  w->UpdateFromBlock();
  if (copy) w->Redraw();
  else Exit();
}

void CCmd_SCALE::OnLButtonDown(const CGePoint& p, GxPixel, bool shift, bool ctrl) {
  GxWindow* w = Owner();
  switch (step) {
    case 1:
      base_ = p;
      w->SetLastPoint(&p);
      w->BlitBackBuffer();
      step = 2;
      break;
    case 2:
      // A reference on the base point gives no length to scale by: keep waiting.
      if (base_.DistanceTo(p) <= 0) break;
      reference_ = p;
      referenceLength_ = base_.DistanceTo(p);
      step = 3;
      break;
    // With a reference 4 units from the base, a click 10 units away scales by 2.5. The length
    // cannot be zero, because step 2 does not advance on such a point.
    case 3: Apply(base_.DistanceTo(p) / referenceLength_, shift || ctrl); break;
    default: break;
  }
}

// Once the base point is set, text is taken as the factor itself, at step 2 as well as step 3, so
// no reference is needed. Text that gives no positive finite number is ignored.
void CCmd_SCALE::OnText(std::u16string_view text) {
  if (step == 1) {
    CGePoint p;
    if (Owner()->ParsePointInput(text, p, true, false)) ClickAt(p);
    return;
  }
  const double factor = CQvStr::ToDouble(text);
  if (factor > 0 && std::isfinite(factor)) Apply(factor, false);
}

void CCmd_SCALE::OnRButtonDown(const CGePoint&, GxPixel, bool, bool) {
  Owner()->SetMenuOpen(false);
  Exit();
}

void CCmd_SCALE::OnMouseMove(GxPaintDevice& dc, const CGePoint& c, GxPixel, bool, bool, GxRgb) {
  GxWindow* w = Owner();
  const GxDrawing* d = w->GetDrawing();
  switch (step) {
    case 1: w->SetCursorText(u"B: " + PointLabel(d, c)); break;
    case 2:
      w->DrawLine(dc, base_, c);
      w->DrawPointGlyph(dc, base_, 2);
      w->SetCursorText(u"1: " + PointLabel(d, c));
      break;
    case 3: {
      w->DrawLine(dc, base_, reference_);
      w->DrawPointGlyph(dc, base_, 2);
      w->DrawPointGlyph(dc, reference_, 2);
      const double dist = base_.DistanceTo(c);
      // On the base point the factor would be 0, which Apply refuses, so no scaled preview is
      // drawn.
      if (dist == 0) break;
      const double f = dist / referenceLength_;
      DrawSelTransformed(dc, SelTransform::kScale, base_, c, f);
      w->DrawLine(dc, base_, c);
      w->SetCursorText(u"2: " + PointLabel(d, c) + u" [ S=" + LengthText(d, f) + u" ]");
      break;
    }
    default: break;
  }
}

// ---- ALIGN --------------------------------------------------------------------------------

CCmd_ALIGN::CCmd_ALIGN(GxWindow* window) : CBaseCmd(kId, u"ALIGN", u"CMD_ALIGN", window) { notRecorded = true; }

bool CCmd_ALIGN::Start(int mode) {
  // Unlike rotate, a valid mode is stored before the selection is tested, so it is kept even when
  // the start is refused. The menu passes 0 to keep the mode it has just set.
  if (mode >= 1 && mode <= 7) mode_ = mode;
  if (!SelectionOf(*this)) return false;
  step = 1;
  Owner()->SetCmdPrompt(GetLangStr(u"CMD_ALIGN") + u" (" + GetLangStr(AlignKey(mode_)) + u")");
  return true;
}

void CCmd_ALIGN::OnLButtonDown(const CGePoint& p, GxPixel, bool, bool) {
  GxWindow* w = Owner();
  GxDbBlock* block = w->CurrentBlock();
  if (!block) return;
  GxDrawing* d = block->Drawing();
  if (d) d->Undo().BeginGroup();
  block->SelAlign(mode_, p);
  block->Selection().BuildGrips(false);
  if (d) d->Undo().EndGroup();
  w->UpdateFromBlock();
  // The selection may be dropped only now, since SelAlign and BuildGrips above work on it.
  block->UnselectAll();
  Exit();
}

void CCmd_ALIGN::OnText(std::u16string_view text) {
  CGePoint p;
  if (Owner()->ParsePointInput(text, p, true, false)) ClickAt(p);
}

void CCmd_ALIGN::OnRButtonDown(const CGePoint&, GxPixel, bool, bool) {
  GxWindow* w = Owner();
  std::vector<GxMenuItem> items;
  // Ids are the mode plus 2, giving 3 to 9 and leaving 1 free for the exit entry. Choosing id 5
  // therefore sets mode 3, ALIGN_TOP.
  for (int m = 1; m <= 7; ++m) items.push_back({m + 2, GetLangStr(AlignKey(m)), m == mode_});
  items.push_back({0, {}, false});
  items.push_back({1, GetLangStr(u"CMD_MENU_EXIT"), false});
  const int chosen = ShowCommandMenu(*w, items);
  w->SetMenuOpen(false);
  if (chosen == 1) Exit();
  else if (chosen >= 3 && chosen <= 9 && chosen - 2 != mode_) {
    mode_ = chosen - 2;
    Start(0);
  }
}

void CCmd_ALIGN::OnMouseMove(GxPaintDevice&, const CGePoint& c, GxPixel, bool, bool, GxRgb) {
  Owner()->SetCursorText(PointLabel(Owner()->GetDrawing(), c));
}

// ---- IMGPOS -------------------------------------------------------------------------------

bool PlacementOf(const CGePoint& s1, const CGePoint& s2, const CGePoint& d1, const CGePoint& d2, GxPlacement& out) {
  // Works out the move, scale and turn that carry the source pair onto the destination pair. For
  // (0,0), (10,0) onto (5,5), (5,25) the move is (5,5), the factor 20 / 10 = 2 and the angle a
  // quarter turn counter-clockwise.
  const double source = s1.DistanceTo(s2);
  if (!(source > 0)) return false;
  out.move = {d1.x - s1.x, d1.y - s1.y};
  out.factor = d1.DistanceTo(d2) / source;
  out.angle = DirectionOf(d1, d2) - DirectionOf(s1, s2);
  // Equal destination points give factor 0 and so false. By then out is already filled, so callers
  // must use it only when the result is true.
  return out.factor > 0 && std::isfinite(out.factor);
}

void SetImgPosDialog(GxImgPosDialog dialog) { g_imgPosDialog = dialog; }

CCmd_IMGPOS::CCmd_IMGPOS(GxWindow* window) : CBaseCmd(kId, u"IMGPOS", u"CMD_IMGPOS", window) { notRecorded = true; }

bool CCmd_IMGPOS::Start(int) {
  image_ = nullptr;
  GxDbBlock* block = Owner()->CurrentBlock();
  // Exactly one selected entity is required, which also makes front() valid below. A refusal here
  // shows no message box, unlike the other commands.
  if (!block || block->Selection().count != 1) return false;
  GxDbEntity* e = block->Selection().Entities().front();
  if (e->TypeCode() != kTypeImage) return false;
  image_ = e;
  dest1_ = dest2_ = {};
  // From here the command works through image_ alone, so the selection is no longer needed.
  block->UnselectAll();
  step = 1;
  Owner()->Redraw();
  Owner()->SetCmdPrompt(GetLangStr(u"CMD_IMGPOS"));
  return true;
}

void CCmd_IMGPOS::Finish(int, int) {
  // Lets go of the borrowed pointer; Place does nothing once it is null.
  image_ = nullptr;
  Owner()->Redraw();
  Owner()->TakeFocus();
}

void CCmd_IMGPOS::Place() {
  GxWindow* w = Owner();
  GxDbBlock* block = w->CurrentBlock();
  GxPlacement at;
  // Equal source or destination points give no size to scale to: nothing moves.
  if (!image_ || !block || !PlacementOf(source1_, source2_, dest1_, dest2_, at)) return;
  GxDrawing* d = block->Drawing();
  if (d) d->Undo().BeginGroup();
  // The move must come first: it puts the first source point on dest1_, and scaling and turning
  // about dest1_ then leave it there. In the example of PlacementOf, the second point goes from
  // (10,0) to (15,5), then (25,5), then (5,25), its destination.
  image_->Move(at.move);
  image_->Scale(dest1_, at.factor, at.factor);
  image_->Rotate(dest1_, at.angle);
  if (d) d->Undo().EndGroup();
  image_->UpdateExtents();
  block->UpdateExtents();
  w->UpdateFromBlock();
}

void CCmd_IMGPOS::OnLButtonDown(const CGePoint& p, GxPixel, bool, bool) {
  switch (step) {
    case 1: source1_ = p; break;
    case 2: source2_ = p; break;
    case 3: dest1_ = p; break;
    case 4:
      dest2_ = p;
      Place();
      Owner()->ResetLastClick();
      Exit();
      return;
    default: return;
  }
  // Reached only from steps 1 to 3. The picks run in a fixed order: two points on the image, then
  // where each of them should go.
  ++step;
}

void CCmd_IMGPOS::OnRButtonDown(const CGePoint&, GxPixel, bool, bool) {
  GxWindow* w = Owner();
  std::vector<GxMenuItem> items;
  // The dialog supplies destinations only, so it is offered once both source points have been
  // picked.
  if (step >= 3) items.push_back({1, GetLangStr(u"IMGPOS_MENU"), false});
  items.push_back({2, GetLangStr(u"CMD_MENU_RESUME"), false});
  items.push_back({0, {}, false});
  items.push_back({3, GetLangStr(u"CMD_MENU_EXIT"), false});
  const int chosen = ShowCommandMenu(*w, items);
  if (chosen <= 0) return;
  w->SetMenuOpen(false);
  if (chosen == 1) {
    // At step 3 no destination has been clicked yet, so the dialog starts from a zero point; at
    // step 4 it receives the first destination already picked.
    if (step == 3) dest1_ = {};
    // The image moves only if the dialog returns true, but the command ends either way.
    if (g_imgPosDialog && g_imgPosDialog(*w, dest1_, dest2_)) Place();
    w->ResetLastClick();
    Exit();
  } else if (chosen == 3) {
    Exit();
  }
}

void CCmd_IMGPOS::OnMouseMove(GxPaintDevice& dc, const CGePoint& c, GxPixel, bool, bool, GxRgb) {
  GxWindow* w = Owner();
  const std::string n = std::to_string(step);
  // Steps 2 and 4 pick the second point of a pair, so a line is drawn from the first one to the
  // cursor.
  if (step == 2 || step == 4) {
    const CGePoint& from = step == 2 ? source1_ : dest1_;
    w->DrawPointGlyph(dc, from, 2);
    w->DrawLine(dc, from, c);
  }
  // Copying the digits one by one into a wide string is enough here, since std::to_string of a
  // step gives plain ASCII.
  w->SetCursorText(std::u16string(n.begin(), n.end()) + u": " + PointLabel(w->GetDrawing(), c));
}
