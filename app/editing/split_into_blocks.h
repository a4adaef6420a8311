#pragma once
// The automatic block split of a job: the job's contours are cut into scanner-field
// blocks on a regular grid by the contour model's grid splitter, with the sizes of the
// split settings, and the job turns into a block job. The unsplit contours stay in
// their images, hidden; no undo record is made.

#include <functional>
#include <string>

#include "app/cam/engine_link.h"

class CParaStore;
class DVEditor;
class DVJobData;
class IAppLayerTable;
class IPrjSpec;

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
};

/// Result codes of SplitIntoBlocks.
enum : int { SPLIT_DONE = 1, SPLIT_NOTHING_TO_SPLIT = 0, SPLIT_FAILED = -1 };

/// Splits the job into blocks. SPLIT_DONE: the job is in block mode with its blocks,
/// block borders and Mark copies drawn (a job in block mode already is left as it
/// is); otherwise the job stays as it was (its contours shown again) and the operator
/// was told why.
int SplitIntoBlocks(TSplitContext& context);

/// The DataZeroPos setting as a corner code of SetOriginAtSelection; -1 for a value
/// that moves nothing.
int CornerOfDataZeroPos(int dataZeroPos);
