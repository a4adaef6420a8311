#include "engine/database/block.h"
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
}  // namespace

void RegisterCoreEntities() {
  RegisterEntityType(gx::kTypeLine, &Create<GxDbLine>);
  RegisterEntityType(gx::kTypeCircle, &Create<GxDbCircle>);
  RegisterEntityType(gx::kTypeArc, &Create<GxDbArc>);
  RegisterEntityType(kTypePoint, &Create<GxDbPoint>);
  RegisterEntityType(gx::kTypeXline, &Create<GxDbXline>);
  RegisterEntityType(gx::kTypeEllipse, &Create<GxDbEllipse>);
  RegisterSplitOperation(gx::kTypeLine, &SplitInto<GxDbLine>);
  RegisterSplitOperation(gx::kTypeCircle, &SplitInto<GxDbCircle>);
  RegisterSplitOperation(gx::kTypeArc, &SplitInto<GxDbArc>);
}
