#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/style_tables.h"
#include "engine/entities/arc.h"
#include "engine/entities/circle.h"
#include "engine/entities/ellipse.h"
#include "engine/entities/entity_common.h"
#include "engine/entities/line.h"
#include "engine/entities/point.h"
#include "engine/entities/xline.h"

namespace {
template <class T>
GxDbEntity* Create(GxDbBlock* block) {
  return block->AppendEntity(std::make_unique<T>(block));
}

template <class T>
int SplitInto(GxDbEntity* e, int parts, GxDbBlock*) {
  return static_cast<T*>(e)->Split(parts);
}

// Reversal changes the direction of travel, which the operator program cuts along.
bool ReverseLine(GxDbEntity* e) {
  auto* line = static_cast<GxDbLine*>(e);
  line->SetPoints({line->x2, line->y2}, {line->x1, line->y1});
  return true;
}

bool ReverseArc(GxDbEntity* e) {
  auto* arc = static_cast<GxDbArc*>(e);
  const CGeArc old = *arc;
  arc->CGeArc::Reverse();
  arc->ReportChanges(old);
  return true;
}

// A point uses its point style: counted, it cannot be deleted from under the point.
void PointUses(const GxDbEntity& e, std::vector<GxDbTableRecord*>& used) {
  if (GxDbPntStyle* s = static_cast<const GxDbPoint&>(e).pntStyle) used.push_back(s);
}

bool ReverseCircle(GxDbEntity* e) {
  static_cast<GxDbCircle*>(e)->ToggleDirection();
  return true;
}
}  // namespace

void RegisterCoreEntities() {
  RegisterEntityType(gx::kTypeLine, &Create<GxDbLine>);
  RegisterEntityType(gx::kTypeCircle, &Create<GxDbCircle>);
  RegisterEntityType(gx::kTypeArc, &Create<GxDbArc>);
  RegisterEntityType(kTypePoint, &Create<GxDbPoint>);
  RegisterRecordUses(kTypePoint, &PointUses);
  RegisterEntityType(gx::kTypeXline, &Create<GxDbXline>);
  RegisterEntityType(gx::kTypeEllipse, &Create<GxDbEllipse>);
  RegisterSplitOperation(gx::kTypeLine, &SplitInto<GxDbLine>);
  RegisterSplitOperation(gx::kTypeCircle, &SplitInto<GxDbCircle>);
  RegisterSplitOperation(gx::kTypeArc, &SplitInto<GxDbArc>);
  RegisterReverseOperation(gx::kTypeLine, &ReverseLine);
  RegisterReverseOperation(gx::kTypeArc, &ReverseArc);
  RegisterReverseOperation(gx::kTypeCircle, &ReverseCircle);
}
