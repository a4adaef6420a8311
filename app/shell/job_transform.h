#pragma once
// Origin, mirror and rotation of the job data. Normally the edit engine applies
// them; in block mode the block grid is mirrored or turned with the contours, and the
// data is shifted back so that it covers its old box, as one step of the edit history.

#include <vector>

#include "app/cam/cam_types.h"
#include "app/cam/shared_ptr_s.h"
#include "app/editing/affine_map.h"
#include "app/shell/job_context.h"

#include <NCollection_Sequence.hxx>

class DVBlock;

/// Origin at the last cursor point (32873).
void SetOriginAtCursor(TJobContext& context);
/// The corner (ORIGIN_* of the editor) of a corner command (1797/32916 top left,
/// 32914/32917 top right, 1799/32918 bottom left, 1800/32920 bottom right, 1801/32921
/// centre); -1 for any other id.
int CornerOfCommand(int commandId);
/// A corner command: with nothing selected tells so (33246, 1000 ms); else logs and
/// moves the origin to that corner of the selection. False for an id that is not one.
bool SetOriginAtSelectionCommand(TJobContext& context, int commandId);
/// Moves the origin to the corner of the selection without log or message.
void SetOriginAtSelection(TJobContext& context, int corner);

/// X mirror (1804/32928, y negated) or Y mirror (1805/32929, x negated).
void MirrorJobCommand(TJobContext& context, bool xMirror);
/// A quarter-turn command: 90 (1808/32930), 180 (1806/32931) or 270 (1807/32932) degrees.
void RotateJobCommand(TJobContext& context, int degrees);
/// "Rotate..." (32877): asks the angle; 0 and 360 only log, 1..359 turn the data,
/// anything else tells the 0-360 rule (33254, 2000 ms).
void RotateJobByAngleCommand(TJobContext& context);
/// The same with the angle given (the dialog's answer).
void RotateJobByAngle(TJobContext& context, int degrees);

/// Block mode: mirrors every contour and the block grid and shifts the data back.
/// axis 0 negates x, 1 negates y (as DVDrill::Mirror).
void MirrorBlockJob(TJobContext& context, int axis);
/// Block mode: turns the data and the grid clockwise by quarter turns.
void RotateBlockJob(TJobContext& context, int quarterTurns);
/// One block-mode quarter turn of every contour (the blocks', the free ones and the
/// split's sources): clockwise about the origin, then shifted so that the data covers
/// its old X range in Y; gives the smallest min X and largest max X of the boxes
/// before, and the map applied. The caller holds the drawing lock.
TAffineMap TurnJobContours(TJobContext& context, double& minX, double& maxX);

/// Exchanges the blocks of a row-by-row grid about its middle (blocks keep their row
/// and column numbers). axis 1 (y negated): in each column the first row with the
/// last, and every centre y negated; axis 0 (x negated): in each row the first column
/// with the last, and every centre x negated. A list that does not hold rows x
/// columns blocks is left alone (false).
bool MirrorBlockGrid(NCollection_Sequence<shared_ptr_s<DVBlock>>& blocks, int rows, int columns, int axis);
/// One clockwise quarter turn of a grid in grid order (row 1 first): centres turn
/// (x, y) -> (y, -x), width and height change places, blocks get their new row and
/// column, and the list is rebuilt row by row of the turned grid; rows and columns
/// change places. False (nothing changed) for a list that does not hold the grid.
bool TurnBlockGridOrder(NCollection_Sequence<shared_ptr_s<DVBlock>>& blocks, int& rows, int& columns);
/// The document's grid turned: into grid order, TurnBlockGridOrder, back into the
/// configured block order. The caller holds the drawing lock.
void TurnBlockGrid(TJobContext& context);
