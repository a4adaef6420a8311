/*
 * Carries out the operator's origin, mirror and rotation commands on the job. Outside block mode,
 * and for origin moves and turns by a typed angle, the work goes to the editor under the drawing
 * lock. Block-mode mirrors and quarter turns instead build an affine map from the span of the
 * contours, pass it to the editor, and bring the block grid to the same place. Grid work needs the
 * list in grid order, so it runs between ApplyBlockOrder(0) and ApplyBlockOrder(1). Grid snapshots
 * from before and after are recorded together with the map, which makes the command a single
 * history step.
 */
#include "app/shell/job_transform.h"

#include <limits>
#include <vector>

#include "app/camfiles/job_data.h"
#include "app/editing/canvas_drills.h"
#include "app/editing/affine_map.h"
#include "app/editing/block_grid_state.h"
#include "app/editing/editor.h"
#include "app/res/resource.h"
#include "app/res/string_table.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_doc.h"

namespace {

// Milliseconds given to Notice when a block-mode mirror or turn is refused; the tests check this
// value.
constexpr int kRefusalMs = 1300;

std::string TransformLangText(const char* simplified, const char* english, const char* traditional) {
  return res::SelectLangText(res::InterfaceLanguage(), simplified, english, traditional);
}

bool FlyCuttingOn(TJobContext& context) { return context.app.Params().FlyCutPara.Info.UseOnTheFly.Get() != 0; }

void UnselectTurnedModelSpace(TJobContext& context) {
  CJobLock lock(context);
  UnselectAndRedraw(context.Window(), context.ModelSpace());
}

// The running extremes of the contours' boxes before a block-mode change.
struct TBoxSpan {
  // The extremes start inverted, so the first box added replaces them: after a box from x 2 to 5,
  // minX is 2 and maxX is 5. The maxima start at lowest(), because min() of a double is the
  // smallest positive number and would hide negative coordinates.
  double minX = std::numeric_limits<double>::max();
  double minY = std::numeric_limits<double>::max();
  double maxX = std::numeric_limits<double>::lowest();
  double maxY = std::numeric_limits<double>::lowest();
  // Comparing X is enough, since Add updates both axes together.
  bool Empty() const { return minX > maxX; }
  void Add(const TBoundRect& r) {
    if (r.IsEmpty()) return;
    minX = std::min(minX, r.fMinX);
    minY = std::min(minY, r.fMinY);
    maxX = std::max(maxX, r.fMaxX);
    maxY = std::max(maxY, r.fMaxY);
  }
};

// The box of the contours a block-mode transform keeps in place: the blocks' and the
// free ones (the split's hidden sources lie within them).
TBoxSpan JobSpan(DVJobData& job) {
  TBoxSpan span;
  auto add = [&span](const Handle(DVDrill)& drill) { span.Add(drill->GetOutsideRect(0)); };
  ForEachBlockDrill(job, add);
  ForEachFreeDrill(job, add);
  return span;
}

bool GridHolds(const NCollection_Sequence<shared_ptr_s<DVBlock>>& blocks, int rows, int columns) {
  // The sign checks are needed besides the product: an empty list would pass as 0 x 5, and six
  // blocks as -2 x -3.
  if (rows <= 0 || columns <= 0 || blocks.Length() != rows * columns) return false;
  for (const shared_ptr_s<DVBlock>& b : blocks) {
    // The grid functions use the blocks without testing them, so one null entry refuses the whole
    // grid.
    if (!b) return false;
  }
  return true;
}

}  // namespace

void SetOriginAtCursor(TJobContext& context) {
  if (!context.pEditor) return;
  CJobLock lock(context);
  context.pEditor->ClearRedo();
  context.pEditor->MoveOrigin(context.state.fLastX, context.state.fLastY, true);
  if (context.BlockMode()) context.ResetLocatedMarks();
  context.Hooks().ShowWorkRange();
}

int CornerOfCommand(int commandId) {
  switch (commandId) {
    case 1797:
    case 32916: return ORIGIN_TOP_LEFT;
    case 32914:
    case 32917: return ORIGIN_TOP_RIGHT;
    case 1799:
    case 32918: return ORIGIN_BOTTOM_LEFT;
    case 1800:
    case 32920: return ORIGIN_BOTTOM_RIGHT;
    case 1801:
    case 32921: return ORIGIN_CENTRE;
    default: return -1;
  }
}

bool SetOriginAtSelectionCommand(TJobContext& context, int commandId) {
  const int corner = CornerOfCommand(commandId);
  // False tells the caller that the id belongs to some other command.
  if (corner < 0) return false;
  if (SelectionCount(context.ModelSpace()) == 0) {
    context.Notice(res::LoadText(IDS_JOB_NO_SELECTION), 1000);
    // The command was recognised and answered with a notice, so it counts as handled although
    // nothing moved.
    return true;
  }
  // Indexed directly by the corner, so the texts must stand in the order of the ORIGIN_* values,
  // and a new corner needs its text here too.
  static constexpr int kLogText[] = {IDS_JOB_ORIGIN_CENTRE, IDS_JOB_ORIGIN_TOP_LEFT, IDS_JOB_ORIGIN_TOP_RIGHT,
                                     IDS_JOB_ORIGIN_BOTTOM_LEFT, IDS_JOB_ORIGIN_BOTTOM_RIGHT};
  TJobContext::LogInfo(res::LoadText(kLogText[corner]));
  SetOriginAtSelection(context, corner);
  return true;
}

void SetOriginAtSelection(TJobContext& context, int corner) {
  if (!context.pEditor) return;
  CJobLock lock(context);
  context.pEditor->SetOriginAtSelection(corner);
  if (context.BlockMode()) context.ResetLocatedMarks();
  context.Hooks().ShowWorkRange();
}

void MirrorJobCommand(TJobContext& context, bool xMirror) {
  // Logged before the checks, so a refused mirror also appears in the log.
  TJobContext::LogInfo(xMirror ? res::LoadText(IDS_JOB_MIRROR_X)
                               : TransformLangText("数据Y方向镜像", "Mirror the data in Y", "資料Y方向鏡像"));
  if (context.BlockMode()) {
    if (FlyCuttingOn(context)) {
      context.Notice(TransformLangText("在飞行模式下分块的孔不能镜像", "Blocks cannot be mirrored in fly cutting",
                              "在飛行模式下分塊的孔不能鏡像"),
                     kRefusalMs);
      return;
    }
    // An X mirror negates y, which is axis 1 here and MIRROR_NEGATE_Y in the editor call below.
    MirrorBlockJob(context, xMirror ? 1 : 0);
    return;
  }
  if (!context.pEditor) return;
  CJobLock lock(context);
  context.pEditor->ClearRedo();
  context.pEditor->Mirror(xMirror ? MIRROR_NEGATE_Y : MIRROR_NEGATE_X, true);
}

void RotateJobCommand(TJobContext& context, int degrees) {
  TJobContext::LogInfo(FillNumber(res::LoadText(IDS_JOB_ROTATION), degrees));
  if (context.BlockMode()) {
    if (FlyCuttingOn(context)) {
      context.Notice(TransformLangText("在飞行模式下分块的孔不能旋转", "Blocks cannot be turned in fly cutting",
                              "在飛行模式下分塊的孔不能旋轉"),
                     kRefusalMs);
      return;
    }
    // 90, 180 and 270 become 1, 2 and 3 turns. The division drops any remainder: 45 would give 0,
    // and RotateBlockJob would do nothing.
    RotateBlockJob(context, degrees / 90);
    UnselectTurnedModelSpace(context);
    return;
  }
  if (!context.pEditor) return;
  CJobLock lock(context);
  context.pEditor->ClearRedo();
  context.pEditor->Rotate(degrees, true);
}

void RotateJobByAngleCommand(TJobContext& context) {
  if (!context.pEditor) return;
  // Checked before the dialog, so that the operator is not asked for an angle that would then be
  // refused.
  if (context.BlockMode() && FlyCuttingOn(context)) {
    context.Notice(TransformLangText("在飞行模式下分块的孔不能旋转", "Blocks cannot be turned in fly cutting",
                            "在飛行模式下分塊的孔不能旋轉"),
                   kRefusalMs);
    return;
  }
  RotateJobByAngle(context, context.Hooks().AskRotationAngle());
}

void RotateJobByAngle(TJobContext& context, int degrees) {
  TJobContext::LogInfo(FillNumber(res::LoadText(IDS_JOB_ROTATION), degrees));
  if (degrees == 0 || degrees == 360) return;
  if (degrees < 1 || degrees > 359) {
    context.Notice(res::LoadText(IDS_JOB_INVALID_ANGLE), 2000);
    return;
  }
  if (!context.pEditor) return;
  CJobLock lock(context);
  context.pEditor->ClearRedo();
  context.pEditor->Rotate(degrees, true);
}

void MirrorBlockJob(TJobContext& context, int axis) {
  if (context.state.bManualSplit) {
    context.Notice(TransformLangText("手动分块的块数据不能镜像", "Manually split blocks cannot be mirrored",
                            "手動分塊的塊資料不能鏡像"),
                   kRefusalMs);
    return;
  }
  if (!context.pEditor) return;
  // The contours change under the drawing lock like every other engine call: the busy
  // check keeps the job thread out, but the status monitor redraws meanwhile.
  CJobLock lock(context);
  DVJobData& job = context.doc.m_jobData;
  // The span must be read before the contours are transformed, because the shift is derived from
  // the old box.
  const TBoxSpan span = JobSpan(job);
  // Mirrored, the data is shifted back over its old box: one map for every contour,
  // the split's hidden sources among them, so that an undone split finds them in step.
  TAffineMap map;
  if (axis == 1) {
    map.d = -1;
    // With y from 2 to 10 the shift is 12: y = 2 goes to -2 + 12 = 10 and y = 10 goes to 2, so the
    // box stays the same.
    map.f = span.Empty() ? 0 : span.minY + span.maxY;
  } else {
    map.a = -1;
    map.e = span.Empty() ? 0 : span.minX + span.maxX;
  }
  DVBlockData& data = job.m_blockData;
  // Copied before anything changes, as this is the grid an undo goes back to.
  TBlockGridState before = TBlockGridState::Of(data);
  context.pEditor->ClearRedo();
  context.pEditor->TransformContours(map);
  // The grid is mirrored in grid order: a processing order that runs alternate rows
  // the other way would pair the wrong blocks.
  if (!data.m_seqBlocks.IsEmpty()) {
    context.doc.ApplyBlockOrder(0);
    MirrorBlockGrid(data.m_seqBlocks, data.m_nRows, data.m_nColumns, axis);
    for (const shared_ptr_s<DVBlock>& block : data.m_seqBlocks) {
      // A list that MirrorBlockGrid refused may still hold null entries.
      if (!block) continue;
      // The centres were negated about the origin; the shift of the map completes their move. With
      // f = 12 a centre at y = 4 went to -4 and now ends at 8, together with its contours.
      block->m_fCenterX += map.e;
      block->m_fCenterY += map.f;
    }
    context.doc.ApplyBlockOrder(1);
  }
  // The second snapshot is taken after the configured order is back, so that order is what gets
  // recorded.
  context.pEditor->RecordBlockTransform(map, std::move(before), TBlockGridState::Of(data));
  context.ResetLocatedMarks();
  context.Hooks().ShowWorkRange();
  UnselectAndRedraw(context.Window(), context.ModelSpace());
}

bool MirrorBlockGrid(NCollection_Sequence<shared_ptr_s<DVBlock>>& blocks, int rows, int columns, int axis) {
  if (!GridHolds(blocks, rows, columns)) return false;
  // The sequence counts from 1, and so do row and column: in a 3 x 4 grid, row 3 column 1 is item
  // 9.
  auto at = [columns](int row, int column) { return (row - 1) * columns + column; };
  if (axis == 1) {
    for (int c = 1; c <= columns; ++c) {
      // Halving leaves the middle row of an odd count in place: with 3 rows only rows 1 and 3
      // change places.
      for (int r = 1; r <= rows / 2; ++r) blocks.Exchange(at(r, c), at(rows - r + 1, c));
      // A loop of its own, so that the middle row, which the exchange passes over, is negated too,
      // and exactly once.
      for (int r = 1; r <= rows; ++r) blocks.ChangeValue(at(r, c))->m_fCenterY *= -1;
    }
  } else {
    for (int r = 1; r <= rows; ++r) {
      for (int c = 1; c <= columns / 2; ++c) blocks.Exchange(at(r, c), at(r, columns - c + 1));
      for (int c = 1; c <= columns; ++c) blocks.ChangeValue(at(r, c))->m_fCenterX *= -1;
    }
  }
  return true;
}

void RotateBlockJob(TJobContext& context, int quarterTurns) {
  if (context.state.bManualSplit) {
    context.Notice(TransformLangText("手动分块的块数据不能旋转", "Manually split blocks cannot be turned",
                            "手動分塊的塊資料不能旋轉"),
                   kRefusalMs);
    return;
  }
  // Whole circles drop out: 4 gives 0 and 5 gives 1. A negative count keeps its sign in C++, so -1
  // stays -1 and the next line returns.
  const int turns = quarterTurns % 4;
  if (turns <= 0 || !context.pEditor) return;
  CJobLock lock(context);
  DVBlockData& data = context.doc.m_jobData.m_blockData;
  TBlockGridState before = TBlockGridState::Of(data);
  TAffineMap total;
  context.pEditor->ClearRedo();
  for (int t = 0; t < turns; ++t) {
    double minX = 0;
    double maxX = 0;
    // The span is measured anew for each turn, because the previous turn has exchanged the extents
    // of the data.
    const TAffineMap turn = TurnJobContours(context, minX, maxX);
    TurnBlockGrid(context);
    for (const shared_ptr_s<DVBlock>& block : data.m_seqBlocks) {
      // TurnBlockGrid turns the centres about the origin without a shift; this adds the one the
      // contours received.
      if (block) block->m_fCenterY += turn.f;
    }
    // The new turn is applied after those so far. For a box of x 0..10 and y 0..4 the shifts are
    // 10 and then 4, so two turns take (x, y) to (10 - x, 4 - y), a half turn within the same box.
    total = turn.After(total);
    context.ResetLocatedMarks();
    context.Hooks().ShowWorkRange();
  }
  // The turns are one step of the history, as the operator gave one command.
  context.pEditor->RecordBlockTransform(total, std::move(before), TBlockGridState::Of(data));
}

TAffineMap TurnJobContours(TJobContext& context, double& minX, double& maxX) {
  const TBoxSpan span = JobSpan(context.doc.m_jobData);
  // Without contours the outputs are the inverted starting extremes, not zeros.
  minX = span.minX;
  maxX = span.maxX;
  // Clockwise about the origin, (x, y) -> (y, -x), then shifted so that the turned data
  // covers the old X range in Y.
  TAffineMap turn;
  turn.a = 0;
  turn.b = 1;
  turn.c = -1;
  turn.d = 0;
  // With x from 2 to 6 the shift is 8: x = 2 lands at y = 6 and x = 6 at y = 2. X gets no shift,
  // so it takes over the old Y range.
  turn.f = span.Empty() ? 0 : minX + maxX;
  if (context.pEditor) context.pEditor->TransformContours(turn);
  return turn;
}

bool TurnBlockGridOrder(NCollection_Sequence<shared_ptr_s<DVBlock>>& blocks, int& rows, int& columns) {
  if (!GridHolds(blocks, rows, columns)) return false;
  // Copies, because rows and columns are references that are overwritten one after the other at
  // the end.
  const int R = rows;
  const int K = columns;
  auto at = [K](int row, int column) { return (row - 1) * K + column; };
  // Tells whether row 1 is the lowest or the highest row, so that the turned grid numbers its rows
  // the same way. A single row has equal centres and takes the second branch.
  const bool firstBelowLast = blocks.First()->m_fCenterY < blocks.Last()->m_fCenterY;
  NCollection_Sequence<shared_ptr_s<DVBlock>> turned;
  auto place = [&turned](const shared_ptr_s<DVBlock>& block, int row, int column) {
    // Both coordinates are read first, since the new X overwrites the old one before the new Y is
    // formed from it.
    const double x = block->m_fCenterX;
    const double y = block->m_fCenterY;
    block->m_fCenterX = y;
    block->m_fCenterY = -x;
    std::swap(block->m_fWidth, block->m_fHeight);
    block->m_nRow = row;
    block->m_nColumn = column;
    turned.Append(block);
  };
  if (firstBelowLast) {
    // The new y is -x, so the last column becomes the lowest row and comes first. In a 2 x 3 grid
    // the block of row 1 column 3 goes to row 1 column 1, and that of row 2 column 1 to row 3
    // column 2.
    for (int c = K; c >= 1; --c) {
      for (int r = 1; r <= R; ++r) place(blocks.Value(at(r, c)), K - c + 1, r);
    }
  } else {
    // Row 1 is the highest here, so the first column, with the largest -x, becomes row 1, and the
    // old last row supplies its first block.
    for (int c = 1; c <= K; ++c) {
      for (int r = R; r >= 1; --r) place(blocks.Value(at(r, c)), c, R - r + 1);
    }
  }
  blocks = turned;
  rows = K;
  columns = R;
  return true;
}

void TurnBlockGrid(TJobContext& context) {
  DVBlockData& data = context.doc.m_jobData.m_blockData;
  // An empty list has no grid; the document would tell that the job is not split.
  if (data.m_seqBlocks.IsEmpty()) return;
  context.doc.ApplyBlockOrder(0);
  int rows = data.m_nRows;
  int columns = data.m_nColumns;
  // On a refusal the counts and the block size stay as they were, and only the order is applied
  // again below.
  if (TurnBlockGridOrder(data.m_seqBlocks, rows, columns)) {
    data.m_nRows = rows;
    data.m_nColumns = columns;
    std::swap(data.m_fBlockWidth, data.m_fBlockHeight);
  }
  context.doc.ApplyBlockOrder(1);
}
