#pragma once
// Breaking contours by a drawn straight line: the line taken as the reference gives two
// regions, one on each side (800 beyond it), and every selected contour that crosses it
// is replaced by its open parts inside each region, ending on the line.

#include <string>
#include <vector>

#include "app/cam/drill.h"
#include "app/editing/job_tools.h"
#include "app/res/string_table.h"

/// The reference and its two regions (all empty until a reference is taken).
struct TBreakReference {
  bool taken = false;
  TBoundRect first{0, 0, 0, 0};   ///< below a horizontal line, left of a vertical one
  TBoundRect second{0, 0, 0, 0};  ///< above, right
  TBoundRect box{0, 0, 0, 0};     ///< the line's bounding rectangle
};

/// Outcome of taking a reference.
enum : int { BREAK_REF_TAKEN = 1, BREAK_REF_NONE = 0, BREAK_REF_NOT_A_LINE = -1, BREAK_REF_SLANTED = -2 };

/// The messages of the reference button, in the interface language.
inline std::string BreakRefFailedText() {
  return res::SelectLangText(res::InterfaceLanguage(), "获取拆分参照失败", "The split reference could not be taken",
                             "取得拆分參照失敗");
}
inline std::string BreakRefTakenText() {
  return res::SelectLangText(res::InterfaceLanguage(), "获取成功", "Reference taken", "取得成功");
}

/// Takes the first usable selected contour (not a block border) as the reference. A
/// contour of more than two vertices, or a line neither horizontal nor vertical, is
/// refused and the previous reference stays.
int TakeBreakReference(const TJobTools& tools, TBreakReference& reference);
/// The parts of the contour inside the rectangle (edges included), in path order; a
/// closed contour's part through its start is one part. New contours of the tools'
/// class, arcs kept.
std::vector<Handle(DVDrill)> ClipContourToRect(const TJobTools& tools, const DVDrill& drill, const TBoundRect& rect);
/// Replaces every selected usable contour that crosses the reference by its parts (one
/// undo step); without a reference nothing is done. The number of contours broken.
int BreakByReference(const TJobTools& tools, const TBreakReference& reference);
