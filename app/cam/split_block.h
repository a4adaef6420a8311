#pragma once
// Block splitting: a galvo scanner marks only inside its field, so a job's contours are
// divided into blocks no larger than the field, each processed with the stage at its
// centre. The splitter fills a job's block data with the blocks, the contours or pieces
// of contours each block processes, and one border rectangle per block on layer 20.
// It never changes the contours it is given: everything placed is a new contour from
// the application's contour factory. Contours on layer 7 (fiducial marks) never go into
// a block.

#include <vector>

#include <NCollection_Sequence.hxx>

#include "app/cam/block_data.h"
#include "app/cam/drill.h"

class IPrjSpec;
struct CInterPoint;

/// The contours handed to a split, in order; the caller keeps them.
using TSplitDrills = NCollection_Sequence<Handle(DVDrill)>;
/// A working list of contours.
using TDrillVector = std::vector<Handle(DVDrill)>;

/// Layer ids the splitter relies on.
enum : int { SPLIT_MARK_LAYER = 7, SPLIT_BORDER_LAYER = 20 };
/// Colours the splitter gives: 256 by layer, 220 whole contours kept on a block.
enum : int { SPLIT_COLOR_BY_LAYER = 256, SPLIT_COLOR_WHOLE = 220 };

/// The abstract splitter.
class CSplitBlock {
 public:
  virtual ~CSplitBlock() = default;
  /// A grid of overlapping blocks, contours cut with polygon booleans.
  virtual int Split(DVBlockData& data, const TSplitDrills& drills) = 0;
};

class CFPCSplitBlock : public CSplitBlock {
 public:
  ~CFPCSplitBlock() override = default;

  /// One block per contour, centred on it. Returns 1.
  int SplitOneBlockPerDrill(DVBlockData& data, const TSplitDrills& drills);
  /// A regular grid over the contours' extent; contours that fit no block are broken on
  /// the block borders. Returns 1; 0 (data untouched, logged) for a block size not above
  /// 1e-6 or a grid of more than a million blocks.
  int SplitByGrid(DVBlockData& data, const TSplitDrills& drills, double chordTolerance, double tolerance);
  /// Blocks between the given dividing lines; 0 (data untouched) when a list has fewer
  /// than two lines or the contours reach outside the outer lines.
  int SplitByLines(DVBlockData& data, const TSplitDrills& drills, std::vector<double> xLines,
                   std::vector<double> yLines, double chordTolerance, double tolerance);
  /// Large contours split on a grid, small ones kept whole; 0 for an empty list.
  int SplitAuto(DVBlockData& data, const TSplitDrills& drills, double chordTolerance, double tolerance);
  int Split(DVBlockData& data, const TSplitDrills& drills) override;

  // Shared steps.
  void AddBlockBorder(DVBlockData& data, const shared_ptr_s<DVBlock>& block);
  void AssignWholeDrills(const shared_ptr_s<DVBlock>& block, TDrillVector& working);
  /// Whole contours only, packed into strips of blocks sized around what they hold;
  /// 0 for a contour larger than a block with its offsets.
  int PackIntoStrips(DVBlockData& data, const TSplitDrills& drills);

  // Polygon-boolean breaking.
  int SplitBreakingBorders(DVBlockData& data, TDrillVector& working);
  int SplitAvoidingSplices(DVBlockData& data, TDrillVector& working);
  void BreakOverlapSegments(TDrillVector& working);
  bool BreakDrill(TDrillVector& pieces, const Handle(DVDrill)& drill, const TBoundRect& rect);

  // Breaking and rejoining on the block grid (straight segments only).
  void FlattenArcs(const TDrillVector& drills, TDrillVector& out, double chordTolerance);
  void BreakPolylinesOnBlocks(const std::vector<DVBlock*>& blocks, TDrillVector& drills, double tolerance);
  /// FlattenArcs and BreakPolylinesOnBlocks in one step, with the same blocks, contours
  /// and ids: each contour is flattened and followed over the blocks on the workers
  /// (what happens to it and what is broken from it depends on no other contour), and
  /// the calling thread then makes and attaches the contours in the serial steps' order.
  void FlattenAndBreak(const std::vector<DVBlock*>& blocks, const TDrillVector& working, double chordTolerance,
                       double tolerance);
  void BreakPolylineOnBlock(TDrillVector& inside, TDrillVector& outside, const Handle(DVDrill)& drill,
                            const TBoundRect& rect, double tolerance);
  void JoinOpenDrills(TDrillVector& drills, double tolerance);
  void MergeSmallPieces(const std::vector<DVBlock*>& blocks, int columns, int rows, double widthLimit,
                        double heightLimit, double tolerance);
  void JoinDrillsByLayer(const std::vector<DVBlock*>& blocks, double tolerance);
  void ExtendBrokenEnds(DVBlockData& data, double tolerance);
  /// Whether the end `end` of a contour touches an open contour of its layer in the
  /// neighbour block (-1 when not, or when that contour cannot lengthen it: closed,
  /// empty); then 1 with the points the end gains in `added`, in the order they are
  /// added (none when the neighbour has fewer than 2 vertices), or 0 when it starts with
  /// an arc. Reads the two contours only.
  static int EndExtensionFrom(const DVDrill& drill, const TPoint2d& end, const Handle(DVDrill)& target,
                              double length, double tolerance, std::vector<TPoint2d>& added);
  /// Joins the piece to one contour of a neighbour block: true when it was joined.
  static bool MergePieceIntoDrill(const Handle(DVDrill)& piece, const Handle(DVDrill)& target, double tolerance);
  static void SegmentAngleAndLength(double x1, double y1, double x2, double y2, double& angle, double& length);

  int m_nType = 1;
  double m_fBlockWidth = 0.0;
  double m_fBlockHeight = 0.0;
  double m_fOverlap = 0.0;
  double m_fTopMargin = 0.0;
  double m_fBottomMargin = 0.0;
  double m_fLeftMargin = 0.0;
  double m_fRightMargin = 0.0;
  int m_nCenter = 0;
  int m_nAvoidSplice = 0;
  double m_fTBOffset = 0.0;
  double m_fLROffset = 0.0;
  IPrjSpec* m_pPrjSpec = nullptr;
  int m_nBreakOverlap = 0;
  /// Threads for the steps that work block by block (copying whole contours, joining a
  /// block's pieces, lengthening broken ends): 1 keeps them on the calling thread, 0
  /// lets the work and the machine choose. The blocks come out the same whatever the
  /// count; contours are always made on the calling thread, in the same order. With
  /// more than one thread no contour may sit on two blocks (the split lists each once).
  int m_nThreads = 1;

 private:
  struct TGrid {
    double originX = 0, originY = 0;
    int columns = 0, rows = 0;
  };
  /// Grid over the extent with margins, widening of flat extents and centring; -1
  /// columns for a grid too large to make.
  TGrid LayOutGrid(TBoundRect extent, double tolerance) const;
  /// Logs why a grid cannot be made; 0.
  int RefuseGrid() const;
  /// The remaining contours broken on the blocks, then the tidy-up steps.
  void BreakRemaining(DVBlockData& data, TDrillVector& working, double chordTolerance, double tolerance);
  /// The colour a contour with rectangle d gets when block rectangle b takes it whole
  /// (the inside and near rules of AssignWholeDrills), 0 when b does not take it.
  int WholeDrillColour(const TBoundRect& b, TBoundRect d) const;
  /// The contours a block takes whole, with the colours they get there.
  struct TWholeDrills {
    TDrillVector drills;
    std::vector<int> colours;
  };
  /// The contours of the working list each block takes whole, as AssignWholeDrills run
  /// on the blocks in order would place them; the rest stay on the working list.
  std::vector<TWholeDrills> PlanWholeDrills(const std::vector<shared_ptr_s<DVBlock>>& blocks,
                                            TDrillVector& working) const;
  /// Copies the planned contours into their blocks, block after block. With `data`
  /// given, each block gets its border before its contours and is appended after them.
  void PlaceWholeDrills(const std::vector<shared_ptr_s<DVBlock>>& blocks, std::vector<TWholeDrills> plan,
                        DVBlockData* data);
  /// The threads for a step over `blocks` blocks holding `contours` contours.
  int ThreadsFor(std::size_t blocks, std::size_t contours) const;
  /// The rectangle around the contours with two outline vertices or more; each one's
  /// outside rectangle is worked out (and kept) on the workers.
  TBoundRect ExtentOf(const TSplitDrills& drills) const;
  /// Appends the blocks with their borders and the whole contours they take.
  void AddBlocksWithWholeDrills(DVBlockData& data, const std::vector<shared_ptr_s<DVBlock>>& blocks,
                                TDrillVector& working);
  Handle(DVDrill) NewDrill(int layerId) const;
  /// A list's open contours joined where their ends meet, as JoinOpenDrills joins them
  /// but without making a contour: it reads the list's contours only, so lists that
  /// share none may be joined on several threads at once.
  struct TJoinResult;
  static TJoinResult JoinOpenEnds(const TDrillVector& list, double tolerance);
  /// A contour of a list JoinOpenEnds joins, as it reads it.
  struct TJoinItem {
    const DVVertexList* vertices = nullptr;
    int layer = 0;
    int locate = 0;
    bool open = false;  // an open contour, which may be joined
  };
  static TJoinResult JoinOpenEnds(const std::vector<TJoinItem>& list, double tolerance);
  /// A contour and the fragments broken from it, followed over the blocks.
  struct TBrokenContour;
  /// Follows one flattened contour over the blocks as BreakPolylinesOnBlocks would.
  void FollowOverBlocks(TBrokenContour& contour, const std::vector<TBoundRect>& blocks, double chordTolerance,
                        double tolerance) const;
  /// Makes and attaches the fragments of the followed contours in the order
  /// BreakPolylinesOnBlocks makes them.
  void MakeBrokenFragments(const std::vector<DVBlock*>& blocks, std::vector<TBrokenContour>& contours);
  /// Makes the contours of a join in the order the join made them, and puts the list in
  /// its joined order.
  void MakeJoined(TDrillVector& list, TJoinResult& joined) const;
  /// A copy of the contour's outline on its layer, attached to the block.
  Handle(DVDrill) CopyIntoBlock(const Handle(DVDrill)& drill, DVBlock& block) const;
  Handle(DVDrill) MakePiece(const DVVertexList& vertices, const Handle(DVDrill)& from) const;
  shared_ptr_s<DVBlock> MakeBlock(double cx, double cy, double w, double h, int row, int column) const;
  static void SetBorderVertices(DVDrill& border, const TBoundRect& r);
};

/// The rectangle of a contour's outline (a contour below two vertices has none).
TBoundRect DrillRect(const Handle(DVDrill)& drill);
/// The rectangle of a block as the splitter tests against it.
TBoundRect BlockRect(const DVBlock& block);
/// The blocks of the block data as a plain list, in order.
std::vector<DVBlock*> BlockList(const DVBlockData& data);
