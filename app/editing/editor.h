#pragma once
// The edit engine of the job data: origin, mirror and rotation of the whole job,
// erase, break, join, the selection's box and vertex marks. This implementation
// applies every edit at once and keeps no undo history: the undo and redo stacks stay
// empty, and Undo and Redo answer 0.

#include <functional>
#include <vector>

#include "app/cam/cam_types.h"
#include "app/cam/drill.h"
#include "app/cam/engine_link.h"

class DVJobData;
class IAppLayerTable;
class IPrjSpec;

/// Corner codes of SetOriginAtSelection.
enum : int { ORIGIN_CENTRE = 0, ORIGIN_TOP_LEFT = 1, ORIGIN_TOP_RIGHT = 2, ORIGIN_BOTTOM_LEFT = 3, ORIGIN_BOTTOM_RIGHT = 4 };
/// Axis codes of Mirror: 0 negates y (mirror about the X axis), 1 negates x.
enum : int { MIRROR_NEGATE_Y = 0, MIRROR_NEGATE_X = 1 };

class DVEditor {
 public:
  /// window: gives the main engine window at the time of the call (the canvas is
  /// made after the editor). contourMaker: makes new contours (break into segments); null
  /// makes plain contours.
  DVEditor(DVJobData& job, IAppLayerTable& layers, std::function<GxEngineHandle()> window, IPrjSpec* contourMaker = nullptr);

  // ---- history (none is kept)
  void ClearRedo() {}
  void ClearHistory() {}
  bool CanUndo() const { return false; }
  bool CanRedo() const { return false; }
  /// 0: nothing to undo.
  int Undo() { return 0; }
  int Redo() { return 0; }

  // ---- whole-job transforms
  /// Shifts all job data (contours, blocks, marks) by (-x, -y): (x, y) becomes the origin.
  void MoveOrigin(double x, double y, bool recordUndo);
  /// Moves the origin to a corner (ORIGIN_*) of the selected contours' box, then zooms
  /// the window to the drawing; false when nothing usable is selected.
  bool SetOriginAtSelection(int corner);
  /// Mirrors all job data about a coordinate axis (MIRROR_*); the data is not moved back.
  void Mirror(int axis, bool recordUndo);
  /// Turns all job data clockwise about the origin by whole degrees.
  void Rotate(double degrees, bool recordUndo);

  // ---- selection edits
  /// The box of the valid selected contours; false when none is selected.
  bool GetSelectionRect(TBoundRect& rect) const;
  /// Every selected valid contour loses its to-be-cut mark, takes the layer colour, has
  /// its engine entity erased and leaves its owner; the selection is cleared.
  int EraseSelection();
  /// Replaces every selected usable contour that is not a full circle by one contour
  /// per segment; the number of contours replaced.
  int BreakIntoSegments();
  /// Joins open contours whose ends meet within the tolerance, in list order; the
  /// number of joins made.
  int JoinContours(std::vector<Handle(DVDrill)>& drills, double tolerance);
  /// A temporary mark at every vertex but the closing one of each selected usable
  /// contour; the number of marks added.
  int ShowVertexMarks();

  /// Draws a temporary mark on the canvas (the process-layer table's DrawMarker); the
  /// owner sets it. Without it the marks are kept in the job but not drawn.
  std::function<void(DVMarker&)> m_drawMarker;

 private:
  GxEngineHandle Window() const { return m_window ? m_window() : nullptr; }
  GxEngineHandle Block() const;
  /// Applies a point map to every contour (vertices and arc centres), every block
  /// centre and every mark, and redraws what is shown.
  void TransformAll(const std::function<TPoint2d(const TPoint2d&)>& map, bool swapArcSense, bool swapBlockSize);
  Handle(DVDrill) NewDrill() const;

  DVJobData& m_job;
  IAppLayerTable& m_layers;
  std::function<GxEngineHandle()> m_window;
  IPrjSpec* m_pContourMaker;
};
