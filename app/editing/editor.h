#pragma once
// The edit engine of the job data: origin, mirror and rotation of the whole job,
// erase, break, join, the selection's box and vertex marks, with an undo stack and a
// redo stack of edit records.
//
// The job data is what the machine cuts, and the engine drawing only shows it: so the
// history of a job edit lives here, not in the engine's undo list. Every change this
// editor makes to the drawing (an edit, an undo, a redo) empties the engine drawing's
// undo list (gxDrwUndoRecord with 2), so an engine undo can never take back an entity
// that a contour now owns. Whatever the engine's list holds is therefore newer than the
// newest record here, and the view's undo asks the engine first (gxDrwUndo) and this
// editor when the engine has nothing: one undo step is one edit of either.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/cam/cam_types.h"
#include "app/cam/drill.h"
#include "app/cam/engine_link.h"
#include "app/editing/affine_map.h"
#include "app/editing/block_data_state.h"
#include "app/editing/block_grid_state.h"
#include "app/editing/locate_module_state.h"

class DVJobData;
class IAppLayerTable;
class IPrjSpec;

/// Corner codes of SetOriginAtSelection.
enum : int { ORIGIN_CENTRE = 0, ORIGIN_TOP_LEFT = 1, ORIGIN_TOP_RIGHT = 2, ORIGIN_BOTTOM_LEFT = 3, ORIGIN_BOTTOM_RIGHT = 4 };
/// Axis codes of Mirror: 0 negates y (mirror about the X axis), 1 negates x.
enum : int { MIRROR_NEGATE_Y = 0, MIRROR_NEGATE_X = 1 };

/// Op types of an edit record; the value decides what Undo and Redo do.
enum : int {
  EDIT_OP_ERASE = 0,
  EDIT_OP_MODIFY = 1,
  EDIT_OP_REPLACE = 2,
  EDIT_OP_MIRROR = 4,
  EDIT_OP_ROTATE = 5,
  EDIT_OP_MOVE_ORIGIN = 6,
  EDIT_OP_BLOCK_SWITCH = 7,
  EDIT_OP_BLOCK_TRANSFORM = 8,
  EDIT_OP_GROUP = 9,
  EDIT_OP_BLOCK_ORDER = 10,
  EDIT_OP_BLOCK_DATA = 11,
  EDIT_OP_LOCATE_MODULES = 12,
};

/// A contour's geometry, layer, colour and owner as a modify edit found it or left it.
struct TContourShape {
  DVVertexList outline;
  DVVertexList centreLine;
  int nLayerId = 0;
  int nLayerIndex = 0;
  int nColor = 256;
  /// The list that held the contour (a layer change can hand a Mark contour of a block
  /// job to the free layer), and where in it.
  int nOwnerKind = 1;
  DVLayer* pLayer = nullptr;
  DVBlock* pOwnerBlock = nullptr;
  int nPolarity = 0;
  int nSlot = 0;
};

/// One edit record. The records keep their contours alive: a contour taken out of the
/// job by an edit must still be there when the edit is undone.
struct DVEditorOP {
  int nType = 0;
  /// Which record this is, unique in the editor's life: a window that keeps state of
  /// its own steps finds by it where undo and redo have left the job.
  std::uint64_t nSerial = 0;
  double fShiftX = 0;
  double fShiftY = 0;
  int nMirrorAxis = 0;
  double fAngle = 0;
  /// The contours the edit erased, backed up, removed or hid.
  std::vector<Handle(DVDrill)> seqDrills;
  /// For erased and removed contours: where each sat in its owner's list when it was
  /// taken out (1-based, 0 not in a list), so undo puts it back in its place.
  std::vector<int> seqSlots;
  /// The contours the edit created.
  std::vector<Handle(DVDrill)> seqAdded;
  /// A modify: each backed-up contour's shape before the edit, in the order of
  /// seqDrills, and the shape the edit left, taken by its undo for the redo. The
  /// record keeps them itself: a contour edited twice has one shape per record.
  std::vector<TContourShape> seqBefore;
  std::vector<TContourShape> seqAfter;
  /// A replace: whether the edit erased each removed contour (a fill leaves its
  /// sources shown), and where undo took each added contour out of its owner's list.
  std::vector<char> seqErased;
  std::vector<int> seqAddedSlots;
  /// An erase or a replace: each removed contour's colour and to-be-cut mark as the
  /// edit found them, given back by its undo.
  std::vector<int> seqColours;
  std::vector<char> seqMarks;
  /// A block-mode transform: the map its contours took, and the block grid before and
  /// after it.
  TAffineMap map;
  std::unique_ptr<TBlockGridState> pGridBefore;
  std::unique_ptr<TBlockGridState> pGridAfter;
  /// A change of the manual blocks: the block side of the job before and after it.
  std::unique_ptr<TBlockDataState> pDataBefore;
  std::unique_ptr<TBlockDataState> pDataAfter;
  /// A module command: the job's locate modules before and after it.
  std::unique_ptr<TLocateModuleState> pModulesBefore;
  std::unique_ptr<TLocateModuleState> pModulesAfter;
  /// A group: the records of one command that made several kinds of edit (a line fill
  /// turns its sources round and adds rings), undone newest first and redone in order.
  std::vector<std::unique_ptr<DVEditorOP>> seqParts;
};

class DVEditor {
 public:
  /// window: gives the main engine window at the time of the call (the canvas is
  /// made after the editor). contourMaker: makes new contours (break into segments); null
  /// makes plain contours.
  DVEditor(DVJobData& job, IAppLayerTable& layers, std::function<GxEngineHandle()> window, IPrjSpec* contourMaker = nullptr);

  ~DVEditor();

  // ---- history
  /// Deletes every redo record. A new record does it too: a redo after a new edit
  /// would repeat an edit of a job that has since changed.
  void ClearRedo();
  /// Deletes every undo record, then every redo record (a new or rebuilt job).
  void ClearHistory();
  bool CanUndo() const { return !m_undo.empty(); }
  bool CanRedo() const { return !m_redo.empty(); }
  /// Reverses the newest record: 1 done, 0 with an empty stack or an unknown type.
  int Undo();
  /// Repeats the newest undone record: 1 done, 0 with an empty stack or a type that
  /// cannot be repeated.
  int Redo();
  /// Calls `follow` after every Undo and Redo, whoever asked for it, for as long as the
  /// token returned is kept: a window that shows the job's history follows at once.
  [[nodiscard]] std::shared_ptr<void> FollowHistory(std::function<void()> follow);
  const std::vector<std::unique_ptr<DVEditorOP>>& UndoStack() const { return m_undo; }
  const std::vector<std::unique_ptr<DVEditorOP>>& RedoStack() const { return m_redo; }
  /// The serial of the newest record on the undo stack; 0 when it is empty.
  std::uint64_t TopSerial() const { return m_undo.empty() ? 0 : m_undo.back()->nSerial; }
  /// Set by the undo of a block switch; the split dialogs undo back to the last split
  /// by calling Undo until they find it set, and clear it.
  int m_nBlockSwitchFlag = 0;

  // ---- records of edits the caller makes
  /// The records pushed between BeginGroup and EndGroup become one undo step (one
  /// command); a group of one record stays that record, an empty group leaves none.
  void BeginGroup();
  void EndGroup();
  /// Backs up the outline, layer and colour of each given contour before the caller
  /// changes it (undone by restoring the backups, redone by putting back what the edit
  /// left); with joinLast they join the newest record when that is a backup too (one
  /// canvas edit of many entities).
  int BackupContours(const std::vector<Handle(DVDrill)>& drills, bool joinLast = false);
  /// Records a replace the caller has carried out. Removed contours still in an
  /// owner's list are left there; their entities are erased already, or stay shown
  /// when the edit kept them (redo keeps them so too).
  void RecordReplace(const std::vector<Handle(DVDrill)>& added, const std::vector<Handle(DVDrill)>& removed);
  /// An engine command is changing the drawing for a job edit recorded here, and
  /// will record its own undo step after this call: that step is dropped at the
  /// next SettleEngineUndo.
  void ForgetEngineUndoLater() { m_bEngineStepTakenOver = true; }
  /// Drops the engine's undo list when a job edit took its newest step over; the
  /// view calls it before it asks the engine to undo.
  void SettleEngineUndo();
  /// Records a block split the caller has carried out: the contours it hid.
  void RecordBlockSwitch(const std::vector<Handle(DVDrill)>& hidden);
  /// The same, taking the list over rather than copying it (a board hides hundreds of
  /// thousands of contours).
  void RecordBlockSwitch(std::vector<Handle(DVDrill)>&& hidden);

  // ---- whole-job transforms
  /// Shifts all job data (contours, blocks, marks) by (-x, -y): (x, y) becomes the origin.
  void MoveOrigin(double x, double y, bool recordUndo);
  /// ClearRedo, then MoveOrigin.
  void ShiftData(double x, double y, bool recordUndo);
  /// Moves the origin to a corner (ORIGIN_*) of the selected contours' box, then zooms
  /// the window to the drawing; false when nothing usable is selected.
  bool SetOriginAtSelection(int corner);
  /// Mirrors all job data about a coordinate axis (MIRROR_*); the data is not moved back.
  void Mirror(int axis, bool recordUndo);
  /// Turns all job data clockwise about the origin by whole degrees.
  void Rotate(double degrees, bool recordUndo);
  /// Block mode: applies the map to every contour of the job (the blocks', the free
  /// ones and the split's sources) and redraws them; the caller rebuilds the grid.
  void TransformContours(const TAffineMap& map);
  /// Records a block-mode transform the caller has carried out: undo maps the contours
  /// back and puts the grid back as before, redo maps them again and puts the grid as after.
  void RecordBlockTransform(const TAffineMap& map, TBlockGridState before, TBlockGridState after);
  /// Records a new order of the blocks the caller has made (the manual block sort):
  /// undo puts the list back as before, redo as after. Nothing when they are the same.
  void RecordBlockOrder(TBlockGridState before, TBlockGridState after);
  /// Records a change of the manual blocks the caller has made: undo gives the block
  /// side of the job back as before, redo as after.
  void RecordBlockData(TBlockDataState before, TBlockDataState after);
  /// Records a module command the caller has carried out (given, taken or deleted
  /// modules): undo gives the modules and the contours' modules back as before, redo
  /// as after. Nothing when the command changed nothing.
  void RecordLocateModules(TLocateModuleState before, TLocateModuleState after);

  // ---- selection edits
  /// The box of the valid selected contours; false when none is selected.
  bool GetSelectionRect(TBoundRect& rect) const;
  /// Every selected valid contour loses its to-be-cut mark, takes the layer colour, has
  /// its engine entity erased and leaves its owner; the selection is cleared.
  int EraseSelection();
  /// Replaces every selected usable contour that is not a full circle by one contour
  /// per segment (one replace record, pushed even when nothing breaks); the number of
  /// contours replaced.
  int BreakIntoSegments();
  /// Joins open contours whose ends meet within the tolerance, in list order: each
  /// chain becomes one new contour in the place of the first, and the chain's contours
  /// leave the job (one replace record when anything joined). The list is left with
  /// the new contours and the ones that did not join; the number of joins made.
  int JoinContours(std::vector<Handle(DVDrill)>& drills, double tolerance);
  /// A temporary mark at every vertex but the closing one of each selected usable
  /// contour; the number of marks added.
  int ShowVertexMarks();

  /// Draws a temporary mark on the canvas (the process-layer table's DrawMarker); the
  /// owner sets it. Without it the marks are kept in the job but not drawn.
  std::function<void(DVMarker&)> m_drawMarker;

 private:
  std::uint64_t m_nLastSerial = 0;
  GxEngineHandle Window() const { return m_window ? m_window() : nullptr; }
  GxEngineHandle Block() const;
  /// Applies a point map to every contour (vertices and arc centres), every block
  /// centre and every mark, and redraws what is shown.
  void TransformAll(const std::function<TPoint2d(const TPoint2d&)>& map, bool swapArcSense, bool swapBlockSize,
                    bool moveBlocks = true);
  Handle(DVDrill) NewDrill() const;
  DVEditorOP& Push(int type);
  /// Takes a contour out of its owner's list, erasing its entity; its slot is recorded.
  void TakeOut(const Handle(DVDrill)& drill, DVEditorOP& op);
  void UndoErase(DVEditorOP& op);
  void RedoErase(DVEditorOP& op);
  /// Puts back the colour and mark of removed contour i of the record.
  void GiveBackLook(const DVEditorOP& op, std::size_t i);
  void UndoModify(DVEditorOP& op);
  void RedoModify(DVEditorOP& op);
  void UndoReplace(DVEditorOP& op);
  void RedoReplace(DVEditorOP& op);
  void UndoBlockSwitch(DVEditorOP& op);
  void RedoBlockSwitch(DVEditorOP& op);
  void Refresh();
  /// Empties the engine drawing's undo list: see the note at the top.
  void ForgetEngineUndo();

  std::vector<std::unique_ptr<DVEditorOP>> m_undo;
  std::vector<std::unique_ptr<DVEditorOP>> m_redo;
  bool m_bEngineStepTakenOver = false;
  /// The undo stack's size at BeginGroup; negative outside a group.
  std::ptrdiff_t m_nGroupStart = -1;
  /// Undo and Redo of one record; Undo and Redo take it from one stack to the other.
  int UndoRecord(DVEditorOP& op);
  int RedoRecord(DVEditorOP& op);
  /// Tells every follower whose token is still kept that the history moved.
  void HistoryMoved();
  // Weak: a window may close before the editor goes, and the editor before a window.
  std::vector<std::weak_ptr<std::function<void()>>> m_followers;

  DVJobData& m_job;
  IAppLayerTable& m_layers;
  std::function<GxEngineHandle()> m_window;
  IPrjSpec* m_pContourMaker;
};
