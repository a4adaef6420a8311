#pragma once
// The general hatch-line generator: equally spaced parallel lines clipped to the
// inside of boundary segments, kept clear of the boundary by a width, trimmed at
// both ends and ordered back and forth.

#include <cstddef>

#include "engine/kernel/paint_ops.h"

class CItemLineList;
class CItemPlineList;

/// Parameters of the hatch-line generator (shared with the scan-line fill paths).
struct FillWork {
  double spacing = 0.0;
  double angle = 0.0;  // radians; direction of the lines
  double width = 0.0;  // clearance from the boundary, 0 none
  double leftTrim = 0.0;
  double rightTrim = 0.0;
  double firstOffset = 0.0;  // height of the first line above the lowest point; <= 0 see GenerateLines
  double topMargin = 0.0;

  static constexpr std::size_t kMaxPieces = 50000;
  static constexpr std::size_t kMaxCrossings = 1000;

  void SetParams(double s, double a, double w);
  void ClearParams();

  /// Hatches boundary segments already turned by minus the angle; the output list
  /// is emptied first and, with `turnBack` and a non-zero angle, turned back by the
  /// angle. Returns the number of pieces (a spacing of 0 or less gives none).
  std::size_t GenerateLines(const CItemLineList& boundary, CItemLineList& out, bool turnBack) const;
};

/// Hatches the closed runs of one run record.
std::size_t HatchBufferOutlines(const FillWork& work, const PaintRunRecord& record, CItemLineList& out);
/// Hatches the polylines of a list (closed ones with their closing segment).
std::size_t HatchPlineListOutlines(const FillWork& work, const CItemPlineList& list, CItemLineList& out);
/// The smaller of |a - b| and 2π - |a - b| for angles in [0, 2π).
double AngleDistance(double a, double b);
