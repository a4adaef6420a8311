#include "app/editing/editor.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/shell/core/logger.h"

#include "app/cam/cam_services.h"
#include "app/cam/contour_factory.h"
#include "app/camfiles/job_data.h"
#include "app/editing/canvas_drills.h"
#include "engine/api/vextral64.h"

namespace {

constexpr int kZoomExtentsCommand = 403;

// Every contour the job holds, shown or not: the images' layers (the unsplit source
// contours of a block job among them), the blocks and the free layer.
void VisitEveryDrill(DVJobData& job, const std::function<void(DVDrill&)>& visit) {
  auto walk = [&visit](const DVContourList& list) {
    for (const Handle(GxEntity)& object : list) {
      Handle(DVDrill) drill = Handle(DVDrill)::DownCast(object);
      if (!drill.IsNull()) visit(*drill);
    }
  };
  for (const Handle(DVImage)& image : job.m_seqImages) {
    for (const Handle(DVLayer)& layer : image->m_seqLayers) walk(layer->m_seqDrill);
  }
  for (const shared_ptr_s<DVBlock>& block : job.m_blockData.m_seqBlocks) {
    if (block) walk(block->m_seqDrill);
  }
  if (!job.m_blockData.m_hFreeLayer.IsNull()) walk(job.m_blockData.m_hFreeLayer->m_seqDrill);
}

// Draws a contour again after its geometry changed; a contour hidden before (a source
// contour of a split) stays hidden.
void RedrawKeepingState(DVDrill& drill, IAppLayerTable& layers) {
  if (!drill.m_hEntity) return;
  const bool hidden = gxPropGetBool(drill.m_hEntity, GXP_ENT_HIDDEN) != 0;
  drill.EraseEngineEntity(1);
  layers.DrawDrill(drill, 0);
  if (hidden && drill.m_hEntity) gxPropPutBool(drill.m_hEntity, GXP_ENT_HIDDEN, 1);
}

// Puts a new contour into the list that owns the old one.
void AdoptLikeSibling(const Handle(DVDrill)& drill, const DVDrill& sibling) {
  if (sibling.m_nOwnerKind == 0 && sibling.m_pOwnerBlock) {
    AttachDrillToBlock(drill, *sibling.m_pOwnerBlock);
  } else if (sibling.m_pLayer) {
    AttachDrillToLayer(drill, *sibling.m_pLayer);
  }
}

// The same path travelled the other way: the arc of each segment moves to the
// segment's new end vertex with its sense swapped.
DVVertexList ReversedVertices(const DVVertexList& list) {
  DVVertexList out;
  const int n = list.Length();
  for (int i = n; i >= 1; --i) {
    TArcData arc;
    if (i < n) arc = ReverseArcSense(list.Arc(i + 1));
    out.Append(DVPolyVertex(list.Point(i), arc));
  }
  return out;
}

// The list that holds a contour: its layer's or its block's.
DVContourList* OwnerList(const DVDrill& drill) {
  if (drill.m_nOwnerKind == 1) return drill.m_pLayer ? &drill.m_pLayer->m_seqDrill : nullptr;
  return drill.m_pOwnerBlock ? &drill.m_pOwnerBlock->m_seqDrill : nullptr;
}

// 1-based place of a contour in its owner's list; 0 when it is not there.
int SlotInOwner(const DVDrill& drill) {
  const DVContourList* list = OwnerList(drill);
  if (!list) return 0;
  for (int i = 1; i <= list->Length(); ++i) {
    if (list->Value(i).get() == &drill) return i;
  }
  return 0;
}

// Puts a contour back where it was taken out; a contour still in its list stays.
void PutBack(const Handle(DVDrill)& drill, int slot) {
  DVContourList* list = OwnerList(*drill);
  if (!list || slot <= 0 || SlotInOwner(*drill) != 0) return;
  if (slot > list->Length()) {
    list->Append(drill);
  } else {
    list->InsertBefore(slot, drill);
  }
}

TContourShape ShapeOf(const DVDrill& drill) {
  TContourShape shape;
  shape.outline = drill.m_seqVertex;
  shape.centreLine = drill.m_seqCenterLine;
  shape.nLayerId = drill.m_nLayerId;
  shape.nLayerIndex = drill.m_nLayerIndex;
  shape.nColor = drill.m_nColor;
  shape.nOwnerKind = drill.m_nOwnerKind;
  shape.pLayer = drill.m_pLayer;
  shape.pOwnerBlock = drill.m_pOwnerBlock;
  shape.nPolarity = drill.m_nPolarity;
  shape.nSlot = SlotInOwner(drill);
  return shape;
}

// Back into the list the shape names, at its place, when the contour has moved to
// another list since.
void PutOwner(const Handle(DVDrill)& drill, const TContourShape& shape) {
  const bool same = drill->m_nOwnerKind == shape.nOwnerKind &&
                    (shape.nOwnerKind == 1 ? drill->m_pLayer == shape.pLayer : drill->m_pOwnerBlock == shape.pOwnerBlock);
  if (same) return;
  const bool listed = SlotInOwner(*drill) != 0;
  if (listed) RemoveDrillFromOwner(drill);
  drill->m_nOwnerKind = shape.nOwnerKind;
  drill->m_pLayer = shape.pLayer;
  drill->m_pOwnerBlock = shape.pOwnerBlock;
  drill->m_pOwnerList = shape.pOwnerBlock ? &shape.pOwnerBlock->m_seqDrill : nullptr;
  drill->m_nPolarity = shape.nPolarity;
  if (listed) PutBack(drill, shape.nSlot > 0 ? shape.nSlot : 1 << 30);
}

void PutShape(const Handle(DVDrill)& handle, const TContourShape& shape) {
  DVDrill& drill = *handle;
  PutOwner(handle, shape);
  drill.m_seqVertex = shape.outline;
  drill.m_seqCenterLine = shape.centreLine;
  drill.m_nColor = shape.nColor;
  // A layer the table does not know keeps the index the contour had: put it back too.
  drill.SetLayer(shape.nLayerId);
  drill.m_nLayerIndex = shape.nLayerIndex;
  drill.m_bRectValid = 0;
}

// The contour's mark is cleared and its entity, when shown, takes the layer colour.
void ResetMarkColour(DVDrill& drill) {
  drill.m_bMarked = 0;
  if (IsDrillVisible(drill)) {
    drill.m_nColor = 256;
    drill.ApplyEngineStyle();
  }
}


}  // namespace

DVEditor::DVEditor(DVJobData& job, IAppLayerTable& layers, std::function<GxEngineHandle()> window, IPrjSpec* contourMaker)
    : m_job(job), m_layers(layers), m_window(std::move(window)), m_pContourMaker(contourMaker) {}

DVEditor::~DVEditor() = default;

GxEngineHandle DVEditor::Block() const { return ShownBlock(Window()); }

// ---- history

DVEditorOP& DVEditor::Push(int type) {
  ClearRedo();
  m_undo.push_back(std::make_unique<DVEditorOP>());
  m_undo.back()->nType = type;
  m_undo.back()->nSerial = ++m_nLastSerial;
  ForgetEngineUndo();
  return *m_undo.back();
}

void DVEditor::ClearRedo() { m_redo.clear(); }

void DVEditor::ClearHistory() {
  m_undo.clear();
  m_redo.clear();
  ForgetEngineUndo();
}

void DVEditor::ForgetEngineUndo() {
  GxEngineHandle window = Window();
  GxEngineHandle drawing = window ? gxPropGetHandle(window, GXP_WND_DRAWING) : nullptr;
  if (drawing && gxDrwUndoRecord(drawing, 2)) m_bEngineStepTakenOver = false;
}

void DVEditor::SettleEngineUndo() {
  if (!m_bEngineStepTakenOver) return;
  m_bEngineStepTakenOver = false;
  ForgetEngineUndo();
}

void DVEditor::Refresh() {
  UnselectAndRedraw(Window(), Block(), 1);
  ForgetEngineUndo();
}

int DVEditor::Undo() {
  if (m_undo.empty()) return 0;
  m_redo.push_back(std::move(m_undo.back()));
  m_undo.pop_back();
  const int done = UndoRecord(*m_redo.back());
  HistoryMoved();
  return done;
}

int DVEditor::Redo() {
  if (m_redo.empty()) return 0;
  m_undo.push_back(std::move(m_redo.back()));
  m_redo.pop_back();
  const int done = RedoRecord(*m_undo.back());
  HistoryMoved();
  return done;
}

std::shared_ptr<void> DVEditor::FollowHistory(std::function<void()> follow) {
  auto token = std::make_shared<std::function<void()>>(std::move(follow));
  m_followers.push_back(token);
  return token;
}

void DVEditor::HistoryMoved() {
  // Taken first: a follower may start or stop following while it is told.
  std::vector<std::shared_ptr<std::function<void()>>> live;
  for (const std::weak_ptr<std::function<void()>>& f : m_followers) {
    if (auto follower = f.lock()) live.push_back(std::move(follower));
  }
  m_followers.erase(std::remove_if(m_followers.begin(), m_followers.end(),
                                   [](const std::weak_ptr<std::function<void()>>& f) { return f.expired(); }),
                    m_followers.end());
  for (const auto& follower : live) (*follower)();
}

int DVEditor::UndoRecord(DVEditorOP& op) {
  switch (op.nType) {
    case EDIT_OP_ERASE: UndoErase(op); return 1;
    case EDIT_OP_MODIFY: UndoModify(op); return 1;
    case EDIT_OP_REPLACE: UndoReplace(op); return 1;
    case EDIT_OP_MIRROR: Mirror(op.nMirrorAxis, false); return 1;
    case EDIT_OP_ROTATE: Rotate(-op.fAngle, false); return 1;
    case EDIT_OP_MOVE_ORIGIN: MoveOrigin(-op.fShiftX, -op.fShiftY, false); return 1;
    case EDIT_OP_BLOCK_SWITCH:
      m_nBlockSwitchFlag = 1;
      UndoBlockSwitch(op);
      return 1;
    case EDIT_OP_BLOCK_TRANSFORM:
      TransformContours(op.map.Inverse());
      if (op.pGridBefore) op.pGridBefore->ApplyTo(m_job.m_blockData);
      return 1;
    case EDIT_OP_GROUP:
      for (std::size_t i = op.seqParts.size(); i-- > 0;) UndoRecord(*op.seqParts[i]);
      return 1;
    case EDIT_OP_BLOCK_ORDER:
      if (op.pGridBefore) op.pGridBefore->ApplyTo(m_job.m_blockData);
      return 1;
    case EDIT_OP_BLOCK_DATA:
      if (op.pDataBefore && op.pDataAfter) op.pDataBefore->ApplyTo(m_job, *op.pDataAfter);
      Refresh();
      return 1;
    case EDIT_OP_LOCATE_MODULES:
      if (op.pModulesBefore && op.pModulesAfter) op.pModulesBefore->ApplyTo(m_job, *op.pModulesAfter);
      Refresh();
      return 1;
    default:
      CLogger::GetInstance()->WriteLine(CLogger::ERROR, "[DVEditor::Undo]Invalid op type:%d", op.nType);
      return 0;
  }
}

int DVEditor::RedoRecord(DVEditorOP& op) {
  switch (op.nType) {
    case EDIT_OP_ERASE: RedoErase(op); return 1;
    case EDIT_OP_MODIFY: RedoModify(op); return 1;
    case EDIT_OP_REPLACE: RedoReplace(op); return 1;
    case EDIT_OP_MIRROR: Mirror(op.nMirrorAxis, false); return 1;
    case EDIT_OP_ROTATE: Rotate(op.fAngle, false); return 1;
    case EDIT_OP_MOVE_ORIGIN: MoveOrigin(op.fShiftX, op.fShiftY, false); return 1;
    case EDIT_OP_BLOCK_SWITCH: RedoBlockSwitch(op); return 1;
    case EDIT_OP_BLOCK_TRANSFORM:
      TransformContours(op.map);
      if (op.pGridAfter) op.pGridAfter->ApplyTo(m_job.m_blockData);
      return 1;
    case EDIT_OP_GROUP:
      for (const std::unique_ptr<DVEditorOP>& part : op.seqParts) RedoRecord(*part);
      return 1;
    case EDIT_OP_BLOCK_ORDER:
      if (op.pGridAfter) op.pGridAfter->ApplyTo(m_job.m_blockData);
      return 1;
    case EDIT_OP_BLOCK_DATA:
      if (op.pDataBefore && op.pDataAfter) op.pDataAfter->ApplyTo(m_job, *op.pDataBefore);
      Refresh();
      return 1;
    case EDIT_OP_LOCATE_MODULES:
      if (op.pModulesBefore && op.pModulesAfter) op.pModulesAfter->ApplyTo(m_job, *op.pModulesBefore);
      Refresh();
      return 1;
    default:
      CLogger::GetInstance()->WriteLine(CLogger::ERROR, "[DVEditor::Redo]invalid op type:%d", op.nType);
      return 0;
  }
}

void DVEditor::BeginGroup() {
  if (m_nGroupStart < 0) m_nGroupStart = static_cast<std::ptrdiff_t>(m_undo.size());
}

void DVEditor::EndGroup() {
  const std::ptrdiff_t start = m_nGroupStart;
  m_nGroupStart = -1;
  if (start < 0 || static_cast<std::ptrdiff_t>(m_undo.size()) - start < 2) return;
  auto group = std::make_unique<DVEditorOP>();
  group->nType = EDIT_OP_GROUP;
  group->nSerial = ++m_nLastSerial;
  for (auto it = m_undo.begin() + start; it != m_undo.end(); ++it) group->seqParts.push_back(std::move(*it));
  m_undo.erase(m_undo.begin() + start, m_undo.end());
  m_undo.push_back(std::move(group));
}

void DVEditor::TakeOut(const Handle(DVDrill)& drill, DVEditorOP& op) {
  op.seqDrills.push_back(drill);
  op.seqSlots.push_back(SlotInOwner(*drill));
  op.seqErased.push_back(1);
  op.seqColours.push_back(drill->m_nColor);
  op.seqMarks.push_back(drill->m_bMarked);
  ResetMarkColour(*drill);
  drill->EraseEngineEntity(1);
  RemoveDrillFromOwner(drill);
}

void DVEditor::UndoErase(DVEditorOP& op) {
  // Put back in the reverse order of taking out, so every slot is the one it had.
  for (std::size_t i = op.seqDrills.size(); i-- > 0;) {
    PutBack(op.seqDrills[i], i < op.seqSlots.size() ? op.seqSlots[i] : 0);
    op.seqDrills[i]->EraseEngineEntity(0);
    GiveBackLook(op, i);
  }
  Refresh();
}

void DVEditor::GiveBackLook(const DVEditorOP& op, std::size_t i) {
  // The erase cleared the mark and the colour (a block's warning colour among them):
  // the contour comes back marked and coloured as it was.
  DVDrill& drill = *op.seqDrills[i];
  if (i >= op.seqColours.size() || i >= op.seqMarks.size()) return;
  drill.m_nColor = op.seqColours[i];
  drill.m_bMarked = op.seqMarks[i];
  if (IsDrillVisible(drill)) drill.ApplyEngineStyle();
}

void DVEditor::RedoErase(DVEditorOP& op) {
  for (const Handle(DVDrill)& drill : op.seqDrills) {
    ResetMarkColour(*drill);
    drill->EraseEngineEntity(1);
    RemoveDrillFromOwner(drill);
  }
  Refresh();
}

int DVEditor::BackupContours(const std::vector<Handle(DVDrill)>& drills, bool joinLast) {
  const bool join = joinLast && !m_undo.empty() && m_undo.back()->nType == EDIT_OP_MODIFY;
  if (join) ClearRedo();
  DVEditorOP& op = join ? *m_undo.back() : Push(EDIT_OP_MODIFY);
  for (const Handle(DVDrill)& drill : drills) {
    if (drill.IsNull()) continue;
    op.seqDrills.push_back(drill);
    op.seqBefore.push_back(ShapeOf(*drill));
  }
  return 1;
}

void DVEditor::UndoModify(DVEditorOP& op) {
  op.seqAfter.clear();
  for (const Handle(DVDrill)& drill : op.seqDrills) op.seqAfter.push_back(ShapeOf(*drill));
  // Backwards: a contour backed up twice in one record (a canvas edit of many
  // entities) gets its first backup, the shape from before the edit. The colour
  // comes back as it was, a block's warning colour for a contour beyond its field too.
  for (std::size_t i = std::min(op.seqDrills.size(), op.seqBefore.size()); i-- > 0;) {
    PutShape(op.seqDrills[i], op.seqBefore[i]);
    RedrawKeepingState(*op.seqDrills[i], m_layers);
  }
  Refresh();
}

void DVEditor::RedoModify(DVEditorOP& op) {
  for (std::size_t i = 0; i < std::min(op.seqDrills.size(), op.seqAfter.size()); ++i) {
    PutShape(op.seqDrills[i], op.seqAfter[i]);
    RedrawKeepingState(*op.seqDrills[i], m_layers);
  }
  Refresh();
}

void DVEditor::RecordReplace(const std::vector<Handle(DVDrill)>& added, const std::vector<Handle(DVDrill)>& removed) {
  DVEditorOP& op = Push(EDIT_OP_REPLACE);
  for (const Handle(DVDrill)& drill : added) {
    if (!drill.IsNull()) op.seqAdded.push_back(drill);
  }
  for (const Handle(DVDrill)& drill : removed) {
    if (drill.IsNull()) continue;
    op.seqDrills.push_back(drill);
    op.seqSlots.push_back(0);
    op.seqErased.push_back(drill->m_hEntity && gxPropGetBool(drill->m_hEntity, GXP_ENT_ERASED) ? 1 : 0);
    op.seqColours.push_back(drill->m_nColor);
    op.seqMarks.push_back(drill->m_bMarked);
  }
}

void DVEditor::UndoReplace(DVEditorOP& op) {
  // The removed contours' slots were taken with the new ones in the lists: they go
  // back first, and the new ones leave after.
  for (std::size_t i = op.seqDrills.size(); i-- > 0;) {
    PutBack(op.seqDrills[i], i < op.seqSlots.size() ? op.seqSlots[i] : 0);
    op.seqDrills[i]->EraseEngineEntity(0);
    GiveBackLook(op, i);
  }
  op.seqAddedSlots.assign(op.seqAdded.size(), 0);
  for (std::size_t i = op.seqAdded.size(); i-- > 0;) {
    op.seqAddedSlots[i] = SlotInOwner(*op.seqAdded[i]);
    op.seqAdded[i]->EraseEngineEntity(1);
    RemoveDrillFromOwner(op.seqAdded[i]);
  }
  Refresh();
}

void DVEditor::RedoReplace(DVEditorOP& op) {
  // The mirror of the undo: the new contours come back into the slots they left, with
  // the removed contours still in their lists as undo found them; then the removed
  // ones go again in the order the edit took them out.
  for (std::size_t i = 0; i < op.seqAdded.size(); ++i) {
    PutBack(op.seqAdded[i], i < op.seqAddedSlots.size() ? op.seqAddedSlots[i] : 0);
    op.seqAdded[i]->EraseEngineEntity(0);
  }
  for (std::size_t i = 0; i < op.seqDrills.size(); ++i) {
    if (i < op.seqErased.size() && !op.seqErased[i]) continue;
    const Handle(DVDrill)& drill = op.seqDrills[i];
    const bool takenOut = i < op.seqSlots.size() && op.seqSlots[i] > 0;
    if (takenOut) {
      op.seqSlots[i] = SlotInOwner(*drill);
      ResetMarkColour(*drill);
    } else {
      // The caller erased it with the look it then had (what the record holds).
      GiveBackLook(op, i);
    }
    drill->EraseEngineEntity(1);
    if (takenOut) RemoveDrillFromOwner(drill);
  }
  Refresh();
}

void DVEditor::RecordBlockSwitch(const std::vector<Handle(DVDrill)>& hidden) {
  DVEditorOP& op = Push(EDIT_OP_BLOCK_SWITCH);
  for (const Handle(DVDrill)& drill : hidden) {
    if (!drill.IsNull()) op.seqDrills.push_back(drill);
  }
}

void DVEditor::RecordBlockSwitch(std::vector<Handle(DVDrill)>&& hidden) {
  DVEditorOP& op = Push(EDIT_OP_BLOCK_SWITCH);
  hidden.erase(std::remove_if(hidden.begin(), hidden.end(), [](const Handle(DVDrill)& d) { return d.IsNull(); }),
               hidden.end());
  op.seqDrills = std::move(hidden);
}

void DVEditor::UndoBlockSwitch(DVEditorOP& op) {
  auto erase = [](const Handle(DVDrill)& drill) { drill->EraseEngineEntity(1); };
  ForEachFreeDrill(m_job, erase);
  ForEachBlockDrill(m_job, erase);
  m_job.m_nBlockMode = 1;
  // Sources the opening split never drew are drawn here, shown, in their image order.
  DrawUndrawnSources(m_job, m_layers);
  for (const Handle(DVDrill)& drill : op.seqDrills) {
    if (drill->m_hEntity) gxPropPutBool(drill->m_hEntity, GXP_ENT_HIDDEN, 0);
  }
  Refresh();
}

void DVEditor::RedoBlockSwitch(DVEditorOP& op) {
  for (const Handle(DVDrill)& drill : op.seqDrills) {
    if (drill->m_hEntity) gxPropPutBool(drill->m_hEntity, GXP_ENT_HIDDEN, 1);
  }
  m_job.m_nBlockMode = 2;
  auto restore = [](const Handle(DVDrill)& drill) { drill->EraseEngineEntity(0); };
  ForEachFreeDrill(m_job, restore);
  ForEachBlockDrill(m_job, restore);
  Refresh();
}

Handle(DVDrill) DVEditor::NewDrill() const {
  if (m_pContourMaker) return m_pContourMaker->CreateDrill2(0, 0);
  return new DVDrill(1, 1, 4);
}

void DVEditor::TransformAll(const std::function<TPoint2d(const TPoint2d&)>& map, bool swapArcSense,
                            bool swapBlockSize, bool moveBlocks) {
  VisitEveryDrill(m_job, [&](DVDrill& drill) {
    for (DVVertexList* list : {&drill.m_seqVertex, &drill.m_seqCenterLine}) {
      list->ChangeEach([&](DVPolyVertex& v) {
        v.pt = map(v.pt);
        if (v.IsArc()) {
          const TPoint2d c = map(v.arc.Centre());
          v.arc.fCx = c.x;
          v.arc.fCy = c.y;
          if (swapArcSense) v.arc = ReverseArcSense(v.arc);
        }
      });
    }
    drill.m_bRectValid = 0;
    RedrawKeepingState(drill, m_layers);
  });
  for (const shared_ptr_s<DVBlock>& block : m_job.m_blockData.m_seqBlocks) {
    if (!block || !moveBlocks) continue;
    const TPoint2d c = map({block->m_fCenterX, block->m_fCenterY});
    block->m_fCenterX = c.x;
    block->m_fCenterY = c.y;
    if (swapBlockSize) std::swap(block->m_fWidth, block->m_fHeight);
  }
  if (GxEngineHandle block = Block()) gxBlockUpdate(block, 1, nullptr);
  if (GxEngineHandle window = Window()) gxWndRedraw(window);
  ForgetEngineUndo();
}

void DVEditor::MoveOrigin(double x, double y, bool recordUndo) {
  if (recordUndo) {
    DVEditorOP& op = Push(EDIT_OP_MOVE_ORIGIN);
    op.fShiftX = x;
    op.fShiftY = y;
  }
  TransformAll([x, y](const TPoint2d& p) { return TPoint2d{p.x - x, p.y - y}; }, false, false);
}

void DVEditor::ShiftData(double x, double y, bool recordUndo) {
  ClearRedo();
  MoveOrigin(x, y, recordUndo);
}

bool DVEditor::SetOriginAtSelection(int corner) {
  TBoundRect r;
  if (!GetSelectionRect(r)) return false;
  TPoint2d origin;
  switch (corner) {
    case ORIGIN_CENTRE: origin = {(r.fMinX + r.fMaxX) / 2, (r.fMinY + r.fMaxY) / 2}; break;
    case ORIGIN_TOP_LEFT: origin = {r.fMinX, r.fMaxY}; break;
    case ORIGIN_TOP_RIGHT: origin = {r.fMaxX, r.fMaxY}; break;
    case ORIGIN_BOTTOM_LEFT: origin = {r.fMinX, r.fMinY}; break;
    default: origin = {r.fMaxX, r.fMinY}; break;
  }
  ClearRedo();
  MoveOrigin(origin.x, origin.y, true);
  if (GxEngineHandle window = Window()) gxWndExeCommand(window, kZoomExtentsCommand, 0);
  return true;
}

void DVEditor::Mirror(int axis, bool recordUndo) {
  if (recordUndo) Push(EDIT_OP_MIRROR).nMirrorAxis = axis;
  if (axis == MIRROR_NEGATE_X) {
    TransformAll([](const TPoint2d& p) { return TPoint2d{-p.x, p.y}; }, true, false);
  } else {
    TransformAll([](const TPoint2d& p) { return TPoint2d{p.x, -p.y}; }, true, false);
  }
}

void DVEditor::Rotate(double degrees, bool recordUndo) {
  if (recordUndo) Push(EDIT_OP_ROTATE).fAngle = degrees;
  const double a = degrees * kDegree;
  // Whole quarter turns use exact sines, so a turned grid stays on its coordinates.
  double c = std::cos(a);
  double s = std::sin(a);
  bool swap = false;
  const double quarters = degrees / 90.0;
  if (std::fabs(quarters - std::round(quarters)) < 1e-12) {
    const int q = ((static_cast<int>(std::lround(quarters)) % 4) + 4) % 4;
    const double cs[4] = {1, 0, -1, 0};
    const double sn[4] = {0, 1, 0, -1};
    c = cs[q];
    s = sn[q];
    // A block turned by an odd number of quarter turns lies the other way round.
    swap = q % 2 == 1;
  }
  TransformAll([c, s](const TPoint2d& p) { return TPoint2d{p.x * c + p.y * s, p.y * c - p.x * s}; }, false, swap);
}

void DVEditor::TransformContours(const TAffineMap& map) {
  TransformAll(map, map.Flips(), false, false);
}

void DVEditor::RecordBlockTransform(const TAffineMap& map, TBlockGridState before, TBlockGridState after) {
  DVEditorOP& op = Push(EDIT_OP_BLOCK_TRANSFORM);
  op.map = map;
  op.pGridBefore = std::make_unique<TBlockGridState>(std::move(before));
  op.pGridAfter = std::make_unique<TBlockGridState>(std::move(after));
}

void DVEditor::RecordBlockOrder(TBlockGridState before, TBlockGridState after) {
  if (before.SameOrder(after)) return;
  DVEditorOP& op = Push(EDIT_OP_BLOCK_ORDER);
  op.pGridBefore = std::make_unique<TBlockGridState>(std::move(before));
  op.pGridAfter = std::make_unique<TBlockGridState>(std::move(after));
}

void DVEditor::RecordBlockData(TBlockDataState before, TBlockDataState after) {
  TBlockDataState::KeepWhatChanged(before, after);
  DVEditorOP& op = Push(EDIT_OP_BLOCK_DATA);
  op.pDataBefore = std::make_unique<TBlockDataState>(std::move(before));
  op.pDataAfter = std::make_unique<TBlockDataState>(std::move(after));
}

void DVEditor::RecordLocateModules(TLocateModuleState before, TLocateModuleState after) {
  if (!TLocateModuleState::KeepWhatChanged(before, after)) return;
  DVEditorOP& op = Push(EDIT_OP_LOCATE_MODULES);
  op.pModulesBefore = std::make_unique<TLocateModuleState>(std::move(before));
  op.pModulesAfter = std::make_unique<TLocateModuleState>(std::move(after));
}

bool DVEditor::GetSelectionRect(TBoundRect& rect) const {
  rect = TBoundRect{};
  bool any = false;
  // A one-vertex contour counts with its point; only an empty one has no box.
  for (const Handle(DVDrill)& drill : SelectedCanvasDrills(Block())) {
    if (drill->m_seqVertex.IsEmpty()) continue;
    if (drill->m_seqVertex.Length() == 1) {
      const TPoint2d& p = drill->m_seqVertex.First().pt;
      rect.Widen(p.x, p.y);
    } else {
      const TBoundRect r = drill->GetOutsideRect(0);
      rect.Widen(r.fMinX, r.fMinY);
      rect.Widen(r.fMaxX, r.fMaxY);
    }
    any = true;
  }
  return any;
}

int DVEditor::EraseSelection() {
  GxEngineHandle block = Block();
  DVEditorOP& op = Push(EDIT_OP_ERASE);
  int count = 0;
  // Every selected contour goes, a one-vertex one too (a polyline whose clicks fell on
  // one point): nothing else would take it off the canvas.
  for (const Handle(DVDrill)& drill : SelectedCanvasDrills(block)) {
    TakeOut(drill, op);
    ++count;
  }
  UnselectAndRedraw(Window(), block);
  ForgetEngineUndo();
  return count;
}

int DVEditor::BreakIntoSegments() {
  GxEngineHandle block = Block();
  DVEditorOP& op = Push(EDIT_OP_REPLACE);
  int count = 0;
  for (const Handle(DVDrill)& drill : SelectedCanvasDrills(block)) {
    if (!IsDrillUsable(*drill)) continue;
    TPoint2d centre;
    double radius = 0;
    if (GetContourCircle(drill->m_seqVertex, centre, radius)) continue;
    const DVVertexList& list = drill->m_seqVertex;
    if (list.Length() < 2) continue;
    for (int i = 2; i <= list.Length(); ++i) {
      Handle(DVDrill) piece = NewDrill();
      piece->SetLayer(drill->m_nLayerId);
      piece->m_nLineTypeId = drill->m_nLineTypeId;
      // The pieces are new contours in the layer colour; a cut mark goes with the
      // source, whose own mark the break clears.
      piece->m_nColor = 256;
      piece->AddOutlineVertex(list.Point(i - 1), TArcData{});
      piece->AddOutlineVertex(list.Point(i), list.Arc(i));
      if (drill->m_pLayer) {
        AttachDrillToLayer(piece, *drill->m_pLayer);
      } else {
        AdoptLikeSibling(piece, *drill);
      }
      m_layers.DrawDrill(*piece, 0);
      op.seqAdded.push_back(piece);
    }
    TakeOut(drill, op);
    ++count;
  }
  Refresh();
  return count;
}

namespace {

// One chain of the join: the joined vertices and the contours they came from, the
// first of which gives the new contour its kind, layer and owner.
struct TJoinChain {
  DVVertexList vertices;
  std::vector<Handle(DVDrill)> members;
};

bool IsOpenChain(const TJoinChain& chain) {
  return chain.vertices.Length() >= 2 && !IsListClosed(chain.vertices);
}

// Joins b onto a when an end of each meets within the tolerance.
bool JoinChains(TJoinChain& a, const TJoinChain& b, double tolerance) {
  const TPoint2d aFirst = a.vertices.First().pt;
  const TPoint2d aLast = a.vertices.Last().pt;
  const TPoint2d bFirst = b.vertices.First().pt;
  const TPoint2d bLast = b.vertices.Last().pt;
  // The ends are tried in this order: start to start, start to end, end to start, end
  // to end; the first that meets is taken.
  DVVertexList tail;
  bool prepend = false;
  if (IsSamePoint(aFirst, bFirst, tolerance)) {
    tail = ReversedVertices(b.vertices);
    prepend = true;
  } else if (IsSamePoint(aFirst, bLast, tolerance)) {
    tail = b.vertices;
    prepend = true;
  } else if (IsSamePoint(aLast, bFirst, tolerance)) {
    tail = b.vertices;
  } else if (IsSamePoint(aLast, bLast, tolerance)) {
    tail = ReversedVertices(b.vertices);
  } else {
    return false;
  }
  DVVertexList joined;
  const DVVertexList& first = prepend ? tail : a.vertices;
  const DVVertexList& second = prepend ? a.vertices : tail;
  for (const DVPolyVertex& v : first) joined.Append(DVPolyVertex(v.pt, v.arc));
  for (int k = 2; k <= second.Length(); ++k) joined.Append(DVPolyVertex(second.Point(k), second.Arc(k)));
  a.vertices = joined;
  a.members.insert(a.members.end(), b.members.begin(), b.members.end());
  return true;
}

}  // namespace

int DVEditor::JoinContours(std::vector<Handle(DVDrill)>& drills, double tolerance) {
  // Closed contours take no part. Each open contour in turn takes the later ones whose
  // ends meet its growing ends, in one pass: a later contour that did not meet is not
  // tried again against ends that grew after it was passed.
  std::vector<TJoinChain> chains;
  std::vector<std::size_t> open;
  for (const Handle(DVDrill)& d : drills) {
    if (d.IsNull()) continue;
    chains.push_back({d->m_seqVertex, {d}});
    if (IsOpenChain(chains.back())) open.push_back(chains.size() - 1);
  }
  int joins = 0;
  for (std::size_t j = 0; j + 1 < open.size();) {
    TJoinChain& chain = chains[open[j]];
    for (std::size_t l = j + 1; l < open.size();) {
      if (JoinChains(chain, chains[open[l]], tolerance)) {
        chains[open[l]].members.clear();
        open.erase(open.begin() + static_cast<std::ptrdiff_t>(l));
        ++joins;
      } else {
        ++l;
      }
    }
    if (chain.members.size() > 1) {
      open.erase(open.begin() + static_cast<std::ptrdiff_t>(j));
    } else {
      ++j;
    }
  }
  chains.erase(std::remove_if(chains.begin(), chains.end(), [](const TJoinChain& c) { return c.members.empty(); }),
               chains.end());
  if (joins == 0) return 0;

  std::vector<Handle(DVDrill)> added;
  std::vector<Handle(DVDrill)> result;
  DVEditorOP& op = Push(EDIT_OP_REPLACE);
  for (TJoinChain& chain : chains) {
    if (chain.members.size() < 2) {
      result.push_back(chain.members.front());
      continue;
    }
    const Handle(DVDrill)& first = chain.members.front();
    Handle(DVDrill) joined = first->Clone();
    joined->m_seqVertex = chain.vertices;
    joined->m_nLineTypeId = first->m_nLineTypeId;
    joined->m_bMarked = first->m_bMarked;
    joined->m_nColor = ResetColour(*joined);
    joined->m_bRectValid = 0;
    // The joined contour is new data: it goes to the end of the current layer, wherever
    // its pieces were kept.
    AttachDrillToLayer(joined, *m_job.GetCurrentImage()->GetCurrentLayer());
    m_layers.DrawDrill(*joined, 0);
    op.seqAdded.push_back(joined);
    result.push_back(joined);
  }
  // Each chain's absorbed contours leave first, in the order they joined, then the
  // contour they joined onto.
  for (TJoinChain& chain : chains) {
    if (chain.members.size() < 2) continue;
    for (std::size_t i = 1; i < chain.members.size(); ++i) TakeOut(chain.members[i], op);
    TakeOut(chain.members.front(), op);
  }
  drills = result;
  Refresh();
  return joins;
}

int DVEditor::ShowVertexMarks() {
  int count = 0;
  for (const Handle(DVDrill)& drill : SelectedCanvasDrills(Block())) {
    if (!IsDrillUsable(*drill)) continue;
    const DVVertexList& list = drill->m_seqVertex;
    // The first vertex and the second (the direction) get marks of their own; the last
    // vertex, the repeat of the first on a closed contour, gets none.
    for (int i = 1; i < list.Length(); ++i) {
      const int pointMode = i == 1 ? 96 : i == 2 ? 32 : 64;
      Handle(DVMarker) mark = new DVMarker(list.Point(i).x, list.Point(i).y, pointMode);
      m_job.AddMarker(mark);
      if (m_drawMarker) m_drawMarker(*mark);
      ++count;
    }
  }
  // The marks stand for the contours: the selection goes, as after the other edits.
  Refresh();
  return count;
}
