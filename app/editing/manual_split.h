#pragma once
// The manual block split: blocks made by hand around the selected contours, or a whole
// serpentine grid of equal blocks at once, and taken back one by one or all together.
// The blocks form one row; each shows by its border contour on layer 20.

#include <functional>
#include <string>

#include "app/cam/engine_link.h"

class DVBlock;
class DVDrill;
class DVEditor;
class IProgressInfo;
struct TBoundRect;
class DVJobData;
class IAppLayerTable;
class IPrjSpec;

/// The dialog's fields (mm).
struct TManualSplitFields {
  double fMaxWidth = 50;
  double fMaxHeight = 50;
  double fMargin = 0.5;
  double fBaseX = 0;
  double fBaseY = 0;
  int nRows = 0;
  int nColumns = 0;
  double fStepX = 0;
  double fStepY = 0;
};

/// What the manual split works on.
struct TManualSplitContext {
  DVJobData* pJob = nullptr;
  IAppLayerTable* pLayers = nullptr;
  IPrjSpec* pContourMaker = nullptr;
  DVEditor* pEditor = nullptr;  ///< the selection's box
  GxEngineHandle hWindow = nullptr;
  /// The device's block limits (PrefDev [SPLITBLOCK]) and fly-cut type ([MCC]).
  double fDeviceMaxWidth = 50;
  double fDeviceMaxHeight = 50;
  int nFlyCutType = 0;
  /// The application's manual block mode flag.
  int* pManualMode = nullptr;
  /// PrefSys [SYSTEM] PathOpt: the new blocks' contours are ordered by layer and path.
  int bPathOpt = 1;
  /// Process layers in use (their flag set in the layer table): the layer groups kept;
  /// 0 orders nothing.
  int nProcessLayerCount = 0;
  /// Where the path ordering reports its progress (null: nowhere).
  IProgressInfo* pProgress = nullptr;
  /// Saves the unsplit drawing before the first block (empty: not saved).
  std::function<void()> saveDrawing;
  std::function<void(const std::string& text)> tell;
};

/// Makes one block around the selected usable contours; 1 when made.
int AddSelectionAsBlock(TManualSplitContext& context, const TManualSplitFields& fields);
/// Makes the rows x columns grid of blocks, odd rows left to right, even rows right to
/// left; contours join the first block they lie in or overlap. 1 when made.
int OneKeySplit(TManualSplitContext& context, const TManualSplitFields& fields);
/// Takes the newest manual block back; 1 when one was.
int UndoLastBlock(TManualSplitContext& context);
/// Takes every manual block back; 1 when any was.
int UndoAllBlocks(TManualSplitContext& context);

/// Get data: the selection's box becomes the block size and the base centre.
void FieldsFromSelection(TManualSplitFields& fields, const TBoundRect& selection);
/// Get step: two neighbouring repeat units selected give the pitch beyond one block.
void StepFromSelection(TManualSplitFields& fields, const TBoundRect& selection);

/// Regroups the usable contours of every block by layer index, groups 0 to
/// layerCount - 1 in that order, each group of more than two contours in
/// nearest-neighbour order; contours not usable or of a later group leave the block's
/// list. Everything runs on the calling thread (the operator's commands wait for it);
/// each group's ordering reports its own text and steps through `progress`.
void OrderBlockContours(DVJobData& job, int layerCount, IProgressInfo* progress);
/// The same with the usable test given (a job without canvas has none).
void OrderBlockContours(DVJobData& job, int layerCount, IProgressInfo* progress,
                        const std::function<bool(const DVDrill&)>& usable);
