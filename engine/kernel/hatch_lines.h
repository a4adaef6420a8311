#pragma once
// The general hatch-line generator: equally spaced parallel lines clipped to the
// inside of boundary segments, kept clear of the boundary by a width, trimmed at
// both ends and ordered back and forth.

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/kernel/paint_ops.h"

class CItemLineList;
class CItemPlineList;
class GxPaintBuf;

struct FillLink;

/// A node of the scan-line fill graph: an outline vertex or a crossing of the
/// outline with a scan line (in the frame where the scan lines are horizontal).
struct FillNode {
  double x = 0.0;
  double y = 0.0;
  bool vertex = true;
  bool visited = false;
  FillLink* linkA = nullptr;  // outline piece arriving along the outline order
  FillLink* linkB = nullptr;  // outline piece leaving it
  FillLink* span = nullptr;  // horizontal span of a scan-line node
};

/// A piece of the outline or a span; the second node of an unpaired span is none.
struct FillLink {
  FillNode* first = nullptr;
  FillNode* second = nullptr;
};

/// Parameters of the hatch-line generator, and the graph and paths of the
/// scan-line fill paths, which it owns.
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
  // A spacing from a damaged file may be far finer than any fill: the lines of one
  // call, and their segment tests, stop here. The test budget is set well above what
  // an ordinary fill needs (10,000 lines with a clearance over 100,000 segments), so
  // only such a spacing meets it; ordinary fills end at their top or the piece cap.
  static constexpr std::size_t kMaxLines = 1000000;
  static constexpr std::size_t kMaxSegmentTests = 3000000000;

  std::vector<std::vector<FillLink*>> paths;  // links in walking order
  std::vector<std::unique_ptr<FillLink>> links;
  std::vector<std::unique_ptr<FillNode>> nodes;

  void SetParams(double s, double a, double w);
  /// Zeroes the seven parameters; the graph stays.
  void ClearParams();
  /// Frees the graph and empties the three vectors; the parameters stay.
  void Free();
  /// Deletes every link and node.
  void FreeGraph();

  /// Builds the scan-line graph of the buffer's closed runs (already turned by
  /// minus the angle) and traces its paths into `paths`. False, with no paths,
  /// for a spacing below 0.001, which the scan-line arithmetic cannot place.
  bool TraceFillPaths(const GxPaintBuf& buf);
  /// The steps of TraceFillPaths.
  void BuildScanGraph(const GxPaintBuf& buf);
  std::vector<FillLink*> AddRing(const CGePoint* pts, std::int32_t count);
  void NudgeOffScanline(FillNode& node) const;
  void SplitEdgeAtScanlines(FillLink* link, std::vector<FillLink*>& collected);
  void PairSpans(const std::vector<FillNode*>& sorted);
  void TracePaths(const std::vector<FillNode*>& sorted);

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
