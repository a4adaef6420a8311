#pragma once
// The automatic block split of a job: the job's contours are cut into scanner-field
// blocks on a regular grid by the contour model's grid splitter, with the sizes of the
// split settings, and the job turns into a block job. The unsplit contours stay in
// their images, hidden; the edit engine records the split as one block switch, whose
// undo shows them again.

#include <functional>
#include <string>
#include <vector>

#include "app/cam/engine_link.h"

class CParaStore;
class DVEditor;
class DVJobData;
class IAppLayerTable;
class IPrjSpec;
class IProgressInfo;
struct GxCompareResult;

/// What a split works on. The callbacks are the view's and the document's parts of
/// the split; an empty one does the plain thing noted beside it.
struct TSplitContext {
  DVJobData* pJob = nullptr;
  CParaStore* pParams = nullptr;
  IPrjSpec* pContourMaker = nullptr;         ///< makes the new contours (null: plain contours)
  IAppLayerTable* pLayers = nullptr; ///< draws the blocks' contours
  GxEngineHandle hWindow = nullptr;  ///< the main engine window
  DVEditor* pEditor = nullptr;       ///< moves the origin before the split (null: no move)

  /// True when no job is being processed (empty: true).
  std::function<bool()> notProcessing;
  /// Moves the origin to a corner of the selection as the view's set-zero commands do
  /// (empty: DVEditor::SetOriginAtSelection).
  std::function<void(int corner)> setOrigin;
  /// Puts the new blocks into the configured cut order (empty: grid order stays).
  std::function<void()> reorderBlocks;
  /// Tells the operator why the split stopped (empty: logged only).
  std::function<void(const std::string& text)> tell;

  /// Process layers in use: the layer groups the path ordering keeps (PathOpt); 0
  /// orders nothing.
  int nProcessLayerCount = 0;
  /// Where the path ordering reports its progress (null: nowhere).
  IProgressInfo* pProgress = nullptr;
  /// The split is checked against the unsplit drawing (DataCompare with a drawing job).
  bool bDataCheck = false;
  /// Takes the check's outcome (1 passed) and its difference record, which the callee
  /// frees; empty: the record is freed at once.
  std::function<void(int passed, GxCompareResult* result)> checkResult;
  /// The image contours were made ready to draw but not drawn (the view's open when
  /// nothing but this split reads them from the engine): a source without an entity
  /// counts as shown. The split leaves them undrawn, or draws them shown on every way
  /// out that keeps the job unsplit. Needs no corner move and no data check.
  bool bSourcesUndrawn = false;
  /// Keeps the unsplit drawing on disk before the split (empty: nothing is kept); the
  /// sources are drawn for it first.
  std::function<void()> saveDrawing;
};

/// Result codes of SplitIntoBlocks.
enum : int { SPLIT_DONE = 1, SPLIT_NOTHING_TO_SPLIT = 0, SPLIT_FAILED = -1 };

/// Splits the job into blocks. SPLIT_DONE: the job is in block mode with its blocks,
/// block borders and Mark copies drawn (a split job is split again after its last
/// split is undone; a job with blocks but no split to undo is left as it is);
/// otherwise the job stays as it was (its contours shown again) and the operator was
/// told why.
int SplitIntoBlocks(TSplitContext& context);

/// 1 when the smart split may be used: not in fly cutting, and no usable contour off
/// the Mark layer wider or higher than 2 x top/bottom allowance + block height + 2 x
/// overlap; otherwise 0 and a log line says why. With sourcesUndrawn a contour
/// without an entity counts as shown (TSplitContext::bSourcesUndrawn).
int CheckSmartSplit(DVJobData& job, const CParaStore& params, double topBottomAllowance, double blockHeight,
                    double overlap, bool sourcesUndrawn = false);

/// 1 when the canvas shows a usable contour on Layer1 to Layer12, else 0.
int HasSplittableContours(GxEngineHandle window);
/// Undoes edits back to and including the newest split; 1 when a split was taken back
/// (with no split in the history nothing is undone).
int UndoToLastSplit(DVEditor& editor);

/// The DataZeroPos setting as a corner code of SetOriginAtSelection; -1 for a value
/// that moves nothing.
int CornerOfDataZeroPos(int dataZeroPos);

/// What the free split is asked for: the size of every block, and the grid the
/// contours form (rows x columns) with the cut order to walk it in.
struct TFreeSplitRequest {
  double fBlockWidth = 0;
  double fBlockHeight = 0;
  int nRows = 1;
  int nColumns = 1;
  int nCutOrder = 0;
};

/// Gives every selected contour a block of its own centred on it (blocks sharing a
/// centre merged). SPLIT_DONE with the job in block mode, the split recorded as one
/// block switch; otherwise the operator was told why (a selected contour larger than
/// the block off the process layers is only shown in colour 7) and the block data is
/// empty.
int FreeSplitIntoBlocks(TSplitContext& context, const TFreeSplitRequest& request);

/// The pre-split grid over a box: the X positions of the vertical lines and the Y
/// positions of the horizontal ones, 0.5 outside the box's lower-left corner and one
/// block size apart, the last 0.5 beyond the last whole block.
void PreSplitLines(double minX, double minY, double maxX, double maxY, double blockWidth, double blockHeight,
                   std::vector<double>& xLines, std::vector<double>& yLines);

/// The allowances a custom split computed (mm), for the dialog to show.
struct TSplitAllowances {
  double fLeftRight = 0;
  double fTopBottom = 0;
};

/// Splits the usable selected contours between the given dividing lines (custom
/// split); the allowances follow from the widest gap and the overlap and are handed
/// back through allowances (when given) as soon as they are known. SPLIT_DONE with
/// the job in block mode, one block-switch record and, with PathOpt, each block's
/// contours in cutting order; otherwise told why.
int CustomSplitIntoBlocks(TSplitContext& context, const std::vector<double>& xLines,
                          const std::vector<double>& yLines, double overlap,
                          TSplitAllowances* allowances = nullptr);
