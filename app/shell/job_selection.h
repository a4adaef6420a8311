#pragma once
// Selecting contours on the canvas: all, inverted, by cut state, by process layer,
// similar ones, hiding and showing, moving the selection to a process layer, and
// the locate-module mode with its remove command.

#include <memory>

#include "app/editing/locate_module_state.h"
#include "app/shell/job_context.h"

class DVDrill;

/// Adds every usable contour of the shown block but the block borders to the
/// selection (Mark contours included) and redraws; the number selected. Takes the
/// drawing lock.
int SelectAllDrills(TJobContext& context);
/// Inverts the selection of every usable contour but the block borders (needs a
/// canvas); takes the drawing lock.
void ReverseSelection(TJobContext& context);
/// "Select Cuted": every usable contour of the shown block not on the Mark or border
/// layer, not marked and in the cut colour (5) is marked to be cut (colour 6); then
/// the selection is cleared. The number marked.
int SelectCutDrills(TJobContext& context);
/// "Select not cut": with a job loaded, every contour of every block is marked to be
/// cut unless it was cut (colour 5, which becomes the layer colour); a hidden
/// contour is unmarked. Free contours stay as they are. The number marked.
int SelectNotCut(TJobContext& context);
/// Ctrl+Q: selects every shown entity of the view's current process layer.
int SelectCurrentLayerEntities(TJobContext& context);

/// The layer-table position of a "To layer" command (1768 Mark, 1769..1778 Layer1..10,
/// 1860 Layer11, 1780 Layer12); -1 for any other id.
int LayerPositionOfCommand(int commandId);
/// Runs a "To layer" command: logs it and moves the selection to the layer
/// (SelectCurrentLayer). False for an id that is not one.
bool MoveSelectionToLayerCommand(TJobContext& context, int commandId);
/// The table record at position becomes the view's current process layer and every
/// selected usable contour moves to it; the selection is cleared. Takes the lock.
void SelectCurrentLayer(TJobContext& context, int position);

/// Toggles locate-module mode (block mode only): recolours every contour by its
/// module (on) or by its cut mark (off) and renames the ribbon button.
void ToggleLocateModuleMode(TJobContext& context);
/// Takes the selected contours out of their modules (locate-module mode) and drops
/// modules left without contours, as one undo step unless `record` is false (a command
/// that does it as part of its own step). With nothing selected tells so.
void RemoveFromLocateModule(TJobContext& context, bool record = true);
/// The job's locate modules and the locator's module list as they stand, taken before
/// a module command for its undo step.
TLocateModuleState LocateModuleStateOf(TJobContext& context);
/// Records the module command that led from `before` to the job as it is now as one
/// undo step (none when it changed nothing).
void RecordLocateModuleStep(TJobContext& context, TLocateModuleState before);
/// The same for a command of another window: the step is recorded when the last copy
/// of the token returned goes.
std::shared_ptr<void> BeginLocateModuleStep(TJobContext& context);

/// Hide/show toggle: hides the selected usable contours, or shows every contour of
/// the shown block again.
void ToggleHideSelection(TJobContext& context);
/// Adds to the selection every contour whose box area and length match a selected
/// one within 0.01; the number of contours matched.
int SelectSimilarDrills(TJobContext& context);

/// Box area (mm²) and length (mm) of a contour, as select-similar compares them.
struct TDrillMeasure {
  double area = 0.0;
  double length = 0.0;
};
TDrillMeasure GetDrillLengthAndArea(DVDrill& drill);
