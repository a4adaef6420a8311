/*
 * Shifts, copies and turns the selected usable contours and holds the small calculations that go
 * with it. Each command first takes the usable part of the selection and shows a notice when
 * nothing is left. Shifts and copies then test every contour against the window of its block, so a
 * refusal leaves all of them where they were. When an editor is attached, the commands clear its
 * redo steps and give it what undo needs. Contours are drawn one by one, followed by a single
 * refresh.
 */
#include "app/editing/data_offset.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/cam/block.h"
#include "app/cam/block_data.h"
#include "app/camfiles/job_data.h"
#include "app/editing/editor.h"
#include "app/res/resource.h"
#include "app/res/string_table.h"
#include "platform/core/text.h"

namespace {

constexpr double kOffsetRad = 3.1415926535898 / 180;
constexpr int kNoSelectionNoticeMs = 1000;

std::vector<Handle(DVDrill)> UsableSelection(const TJobTools& tools) {
  std::vector<Handle(DVDrill)> drills;
  for (const Handle(DVDrill)& d : tools.Selected())
    if (!d.IsNull() && tools.IsUsable(*d)) drills.push_back(d);
  return drills;
}

// An offset of nothing is told as the view's other commands tell it.
std::vector<Handle(DVDrill)> SelectionOrNotice(const TJobTools& tools) {
  std::vector<Handle(DVDrill)> drills = UsableSelection(tools);
  if (drills.empty()) tools.Notice(res::LoadText(IDS_JOB_NO_SELECTION), kNoSelectionNoticeMs);
  return drills;
}

bool Refused(const TJobTools& tools, const std::vector<Handle(DVDrill)>& drills, double dx, double dy,
             const TBlockWindow& window) {
  const std::optional<std::string> fault = BlockWindowFault(drills, dx, dy, window);
  if (!fault) return false;
  tools.Notice(BlockWindowText(*fault), 0);
  return true;
}

}  // namespace

// Reads the number at the start of the text and ignores what follows: "12.5mm" gives 12.5. Text
// without a leading number, and values that are not finite such as "inf" or "1e999", give 0 and so
// no shift.
double OffsetValue(const std::string& text) {
  const char* s = text.c_str();
  char* end = nullptr;
  const double v = std::strtod(s, &end);
  return end == s || !std::isfinite(v) ? 0.0 : v;
}

// Four buttons move along one axis with a fixed sign; any other id uses both values as given. For
// (3, 2), button 1379 gives (-3, 0).
TPoint2d MoveButtonShift(int button, double x, double y) {
  switch (button) {
    case 1376: return {x, 0};
    case 1379: return {-x, 0};
    case 1377: return {0, y};
    case 1378: return {0, -y};
    default: return {x, y};
  }
}

// Names the axis on which the first failing contour would leave its block's window, X tested
// before Y. Contours without an owner block, or with an owner kind other than 0, are not limited.
std::optional<std::string> BlockWindowFault(const std::vector<Handle(DVDrill)>& drills, double dx, double dy,
                                            const TBlockWindow& window) {
  for (const Handle(DVDrill)& d : drills) {
    if (d.IsNull() || d->m_nOwnerKind != 0 || !d->m_pOwnerBlock) continue;
    const DVBlock& block = *d->m_pOwnerBlock;
    const TBoundRect r = d->GetOutsideRect(1);
    const double halfW = window.maxWidth / 2, halfH = window.maxHeight / 2;
    // The limits are strict, so touching the edge counts as leaving: with centre 0 and width 80, a
    // right edge at 35 moved by 5 reaches 40 and fails. Negating the whole test also makes a NaN
    // fail.
    if (!(r.fMinX + dx > block.m_fCenterX - halfW && r.fMaxX + dx < block.m_fCenterX + halfW)) return "X";
    if (!(r.fMaxY + dy < block.m_fCenterY + halfH && r.fMinY + dy > block.m_fCenterY - halfH)) return "Y";
  }
  return std::nullopt;
}

std::string BlockWindowText(const std::string& direction) {
  const int language = res::InterfaceLanguage();
  if (language == 1) return direction + "方向有数据偏移超过块的范围，请重新设置平移量";
  if (language == 2) return direction + "方向有資料偏移超過塊的範圍，請重新設定平移量";
  return "The data offset in " + direction +
         " direction exceeds the range of the block, please reset the translation amount";
}

std::vector<Handle(DVDrill)> MoveSelection(const TJobTools& tools, double dx, double dy, const TBlockWindow& window) {
  const std::vector<Handle(DVDrill)> drills = SelectionOrNotice(tools);
  // Nothing selected moves nothing: no undo step, and no shift in the log.
  if (drills.empty()) return {};
  // A new edit ends what redo could repeat: it would turn the moved data by a step
  // that was undone before the move.
  if (tools.pEditor) {
    tools.pEditor->ClearRedo();
    tools.pEditor->BackupContours(drills);
  }
  if (Refused(tools, drills, dx, dy, window)) return {};
  tools.Info(platform::FormatC(res::LoadText(IDS_JOB_DATA_OFFSET_MOVED).c_str(), dx, dy));
  // The window test has passed for the whole selection by now, so contours are never moved only in
  // part.
  for (const Handle(DVDrill)& d : drills) {
    ShiftDrill(*d, dx, dy);
    tools.Redraw(*d);
  }
  tools.Refresh();
  return drills;
}

std::vector<Handle(DVDrill)> CopyAndMoveSelection(const TJobTools& tools, double dx, double dy,
                                                  const TBlockWindow& window, int newLayerId) {
  const std::vector<Handle(DVDrill)> drills = SelectionOrNotice(tools);
  std::vector<Handle(DVDrill)> copies;
  if (drills.empty() || Refused(tools, drills, dx, dy, window)) return copies;
  if (tools.pEditor) tools.pEditor->ClearRedo();
  for (const Handle(DVDrill)& source : drills) {
    Handle(DVDrill) copy = tools.NewDrill();
    copy->m_seqVertex.Clear();
    for (const DVPolyVertex& v : source->m_seqVertex) {
      // Drops a straight vertex at the same point as the last one kept, so A, A, B becomes A, B.
      // Arc vertices are always kept, since they carry their arc data.
      if (!v.IsArc() && !copy->m_seqVertex.IsEmpty() && IsSamePoint(copy->m_seqVertex.Last().pt, v.pt)) continue;
      copy->m_seqVertex.Append(v);
    }
    // A layer id of zero or less keeps the source's layer. The colour is set after this call so
    // that 256 (by layer) holds for the copy.
    tools.SetProcessLayer(*copy, newLayerId > 0 ? newLayerId : source->m_nLayerId);
    copy->m_nColor = 256;
    DVDrill::TranslateVertices(copy->m_seqVertex, dx, dy);
    if (source->m_nOwnerKind == 0 && source->m_pOwnerBlock)
      AttachDrillToBlock(copy, *source->m_pOwnerBlock);
    else
      tools.AddToImageLayer(copy);
    tools.Draw(*copy);
    copies.push_back(copy);
  }
  // The copies can be taken back as one step.
  if (tools.pEditor && !copies.empty()) tools.pEditor->RecordReplace(copies, {});
  tools.Refresh();
  return copies;
}

// Turns about the origin: at 90 degrees (1, 0) goes to (0, -1). The angle is in radians.
TPoint2d TurnClockwise(const TPoint2d& p, double a) {
  const double c = std::cos(a), s = std::sin(a);
  return {p.x * c + p.y * s, p.y * c - p.x * s};
}

// Positive degrees turn clockwise about the coordinate origin, not about the middle of the
// selection, so contours away from the origin also change place. No block window is tested here.
// Returns the number turned.
int RotateSelection(const TJobTools& tools, double degrees) {
  const double a = degrees * kOffsetRad;
  const std::vector<Handle(DVDrill)> drills = SelectionOrNotice(tools);
  if (drills.empty()) return 0;
  if (tools.pEditor) {
    tools.pEditor->ClearRedo();
    tools.pEditor->BackupContours(drills);
  }
  const bool blockMode = tools.pJob && tools.pJob->m_nBlockMode == 2;
  for (const Handle(DVDrill)& d : drills) {
    d->m_seqVertex.ChangeEach([a](DVPolyVertex& v) {
      v.pt = TurnClockwise(v.pt, a);
      if (v.IsArc()) {
        // An arc's centre must turn by the same angle as its end point, or the arc would no longer
        // fit its vertices.
        const TPoint2d c = TurnClockwise(v.arc.Centre(), a);
        v.arc.fCx = c.x;
        v.arc.fCy = c.y;
      }
    });
    if (blockMode) DVDrill::AutoRepairCenterPoint(d->m_seqVertex);
    tools.Redraw(*d);
  }
  tools.Refresh();
  return static_cast<int>(drills.size());
}

// Absolute distances, so the order of the two points does not matter: (5, 1) and (2, 3) give (3,
// 2).
TPoint2d ArrayOffset(const TPoint2d& p1, const TPoint2d& p2) { return {std::fabs(p2.x - p1.x), std::fabs(p2.y - p1.y)}; }

// Takes the pixel distance from the image centre, divides it by kcr (pixels per stage unit, not
// zero) and adds the stage position. Pixel 600 in a 1000 wide image with kcr 50 and stage 10 gives
// 100 / 50 + 10 = 12. Dividing by 2.0 keeps the half pixel of an odd size.
TPoint2d MarkPosition(double imageX, double imageY, double stageX, double stageY, int imageWidth, int imageHeight,
                      double kcr) {
  return {(imageX - imageWidth / 2.0) / kcr + stageX, (imageY - imageHeight / 2.0) / kcr + stageY};
}
