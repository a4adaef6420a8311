/*
 * Rotates a line or changes its length by one of its grips, from one click or one typed value.
 * Start takes the line and grip out of the popup record, OnMouseMove previews on the line itself
 * and puts it back, and Apply makes the lasting change and exits. The click and the preview get
 * their ends from NewEnds; OnText works out its own, because a typed value is an angle or a length
 * and not a point. Finish clears line_, which the input methods test first.
 */
#include "engine/commands/line_grip_command.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "engine/commands/command_labels.h"
#include "engine/commands/command_menu.h"
#include "engine/database/block.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/sel_set.h"
#include "engine/database/undo.h"
#include "engine/entities/line.h"
#include "engine/view/context_menu.h"
#include "engine/view/window.h"
#include "shared/geometry/ge_context.h"
#include "shared/util/qv_str.h"

namespace {

// Same point within the geometry tolerance in x and in y.
bool SameGripPoint(const CGePoint& a, const CGePoint& b) {
  // Tested on each axis by itself, so points up to 1e-7 apart in both x and y count as one.
  constexpr double kTol = 1e-7;
  return std::fabs(a.x - b.x) <= kTol && std::fabs(a.y - b.y) <= kTol;
}

CGePoint Along(const CGePoint& from, double angle, double length) {
  return {from.x + length * std::cos(angle), from.y + length * std::sin(angle)};
}

std::u16string Fixed3(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.3f", v);
  return std::u16string(buf, buf + std::char_traits<char>::length(buf));
}

}  // namespace

CCmd_AKAGRIP::CCmd_AKAGRIP(GxWindow* window) : CBaseCmd(kId, u"AKAGRIP", u"", window) {}

std::vector<GxMenuItem> CCmd_AKAGRIP::GripMenuItems(int grip) {
  std::vector<GxMenuItem> items = {{kRotate, GetLangStr(u"LMI_ROTATE"), false}};
  // The middle grip has no fixed end to extend from, and NewEnds would return the line unchanged
  // for it.
  if (grip != kMiddleGrip) items.push_back({kExtend, GetLangStr(u"LMI_EXTEND"), false});
  return items;
}

// Rotation keeps the length and turns the line about the opposite end, or about the midpoint for
// the middle grip. For (0, 0) to (10, 0) with the end grip and q at (0, 5), the angle is 90
// degrees and the new end (0, 10). A mode and grip that do not fit together return the old ends
// and angle 0.
void CCmd_AKAGRIP::NewEnds(int mode, int grip, const CGePoint& s, const CGePoint& e, const CGePoint& q, CGePoint& s2,
                           CGePoint& e2, double& angle) {
  s2 = s;
  e2 = e;
  angle = 0.0;
  const double length = s.DistanceTo(e);
  if (mode == kRotate) {
    if (grip == kStartGrip) {
      angle = q.AngleTo(e);
      // The angle runs from q to the fixed end, so stepping back by the length puts the start on
      // q's side.
      s2 = Along(e, angle, -length);
    } else if (grip == kMiddleGrip) {
      const CGePoint mid{(s.x + e.x) / 2, (s.y + e.y) / 2};
      angle = mid.AngleTo(q);
      s2 = Along(mid, angle, -length / 2);
      e2 = Along(mid, angle, length / 2);
    } else if (grip == kEndGrip) {
      angle = s.AngleTo(q);
      e2 = Along(s, angle, length);
    }
  } else if (mode == kExtend && (grip == kStartGrip || grip == kEndGrip)) {
    const double a = s.AngleTo(e);
    // The position of q along the line, measured from s for both grips. For (0, 0) to (10, 0) and
    // q at (14, 3), v is 14 and the end grip moves to (14, 0); behind s it is negative.
    const double v = (q.x - s.x) * std::cos(a) + (q.y - s.y) * std::sin(a);
    if (grip == kStartGrip) s2 = Along(s, a, v);
    else e2 = Along(s, a, v);
  }
}

bool CCmd_AKAGRIP::Start(int mode) {
  if (mode != kRotate && mode != kExtend) return false;
  GxWindow* w = Owner();
  if (!w->CurrentBlock()) return false;
  // Only the grip menu names the line and its grip; the command takes the record
  // once, so that a later start cannot edit that line again unasked.
  GxPopupTarget& target = PopupTarget();
  auto* line = dynamic_cast<GxDbLine*>(LivePopupEntity(*w));
  const int grip = target.grip;
  // A refusal here leaves the popup record as it was; the record is cleared only once the command
  // accepts the line.
  if (!line || grip < kStartGrip || grip > kEndGrip) return false;
  target.entity = nullptr;
  target.entityId = 0;
  target.grip = -1;
  mode_ = mode;
  grip_ = grip;
  line_ = line;
  step = 1;
  const CGePoint s = line->Start(), e = line->End();
  // The point that stays in place. OnText turns the line about it when an angle is typed for the
  // middle grip.
  if (grip == kStartGrip) pivot_ = e;
  else if (grip == kEndGrip) pivot_ = s;
  else pivot_ = {(s.x + e.x) / 2, (s.y + e.y) / 2};
  w->SetCmdPrompt(mode == kRotate ? u"LINE_ROTATE" : u"LINE_EXTEND");
  w->Redraw();
  return true;
}

void CCmd_AKAGRIP::Finish(int, int) {
  mode_ = 0;
  grip_ = 0;
  line_ = nullptr;
}

void CCmd_AKAGRIP::OnMouseMove(GxPaintDevice& dc, const CGePoint& q, GxPixel, bool, bool, GxRgb color) {
  GxWindow* w = Owner();
  if (!line_) return;
  GxDbBlock* block = line_->Block();
  // At least one byte, so the buffer is not empty even when the reported size is 0.
  std::vector<std::uint8_t> geometry(static_cast<std::size_t>(std::max(line_->GetGeomSize(), 1)));
  // The preview changes the line silently and puts it back afterwards.
  const std::uint8_t savedPause = block ? block->reportsSuspended : 0;
  if (block) block->reportsSuspended = 1;
  // Saved apart from the geometry, because UpdateExtents overwrites it during the preview.
  const GxExtents savedExtents = line_->extents;
  const bool haveGeometry = line_->GetGeom(geometry.data());
  const CGePoint s = line_->Start(), e = line_->End();
  CGePoint s2, e2;
  double angle = 0.0;
  // Each move starts from the restored line, so turns and lengths do not add up from one preview
  // to the next.
  NewEnds(mode_, grip_, s, e, q, s2, e2, angle);
  bool drawn = false;
  if (mode_ == kRotate) {
    line_->SetPoints(s2, e2);
    line_->UpdateExtents();
    DrawEntity(dc, line_);
    drawn = true;
    w->SetCursorText(u"A = " + Fixed3(NormalizeAngle(angle) * 57.29577951308232));
  } else {
    // Joins the cursor to its projection on the line, which is where the moved end will be.
    w->DrawDottedLine(dc, q, grip_ == kStartGrip ? s2 : e2, color);
    if (!SameGripPoint(s2, e2)) {
      line_->SetPoints(s2, e2);
      line_->UpdateExtents();
      DrawEntity(dc, line_);
      drawn = true;
      w->SetCursorText(u"L = " + Fixed3(s2.DistanceTo(e2)));
    }
  }
  if (drawn && haveGeometry) line_->SetGeom(geometry.data());
  line_->extents = savedExtents;
  // Puts back the earlier value instead of 0, so a pause that was set before the preview stays in
  // force.
  if (block) block->reportsSuspended = savedPause;
}

void CCmd_AKAGRIP::Apply(const CGePoint& s2, const CGePoint& e2) {
  // Block and drawing are fetched before Exit, because Finish clears line_ and the undo group
  // still has to be closed after it.
  GxDbBlock* block = line_->Block();
  GxDrawing* d = block ? block->Drawing() : nullptr;
  if (d) d->Undo().BeginGroup();
  line_->SetPoints(s2, e2);  // reports each changed coordinate
  line_->UpdateExtents();
  if (block) {
    block->UpdateExtents(line_);
    block->Selection().BuildGrips(false);
  }
  Exit();
  if (d) d->Undo().EndGroup();
  Owner()->Redraw();
}

void CCmd_AKAGRIP::OnLButtonDown(const CGePoint& q, GxPixel, bool, bool) {
  if (!line_) return;
  CGePoint s2, e2;
  double angle = 0.0;
  NewEnds(mode_, grip_, line_->Start(), line_->End(), q, s2, e2, angle);
  // A zero length (the new end on the fixed one) is no line: wait for another.
  if (mode_ == kExtend && SameGripPoint(s2, e2)) return;
  Apply(s2, e2);
}

// Typed values are absolute: an angle is the direction from start to end, a length is the whole
// new length measured from the fixed end. For (0, 0) to (10, 0), 90 at the end grip gives the end
// (0, 10), and length 4 at the start grip gives the start (6, 0).
void CCmd_AKAGRIP::OnText(std::u16string_view text) {
  if (!line_) return;
  GxDrawing* d = line_->Block() ? line_->Block()->Drawing() : nullptr;
  const CGePoint s = line_->Start(), e = line_->End();
  const double length = s.DistanceTo(e);
  CGePoint s2 = s, e2 = e;
  if (mode_ == kRotate) {
    double a = 0.0;
    // The drawing reads the angle its own way; without one the number is taken as degrees.
    if (d) d->ParseAngle(text.substr(0, 62), a);
    else a = CQvStr::ToDouble(text) * std::numbers::pi / 180.0;
    if (grip_ == kStartGrip) s2 = Along(e, a, -length);
    else if (grip_ == kEndGrip) e2 = Along(s, a, length);
    else {
      s2 = Along(pivot_, a, -length / 2);
      e2 = Along(pivot_, a, length / 2);
    }
  } else {
    const double a = s.AngleTo(e);
    const double v = CQvStr::ToDouble(text);
    if (!std::isfinite(v)) return;
    // Measured back from the end, unlike NewEnds, which measures from the start. A negative length
    // puts the start beyond the fixed end.
    if (grip_ == kStartGrip) s2 = Along(e, a, -v);
    else if (grip_ == kEndGrip) e2 = Along(s, a, v);
    if (SameGripPoint(s2, e2)) return;  // 0, or nothing typed that is a length
  }
  Apply(s2, e2);
}
