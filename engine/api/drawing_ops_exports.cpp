// Further drawing exports: entities by id and key, limits, explode, undo control,
// and the layer, filling and multi-line-style exports (which leave the error code
// alone).

#include <algorithm>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "engine/api/entry_guard.h"
#include "engine/api/export_args.h"
#include "engine/api/export_failure.h"
#include "engine/api/handle_check.h"
#include "engine/api/made_undo.h"
#include "engine/api/vextral64.h"
#include "engine/core/error_state.h"
#include "engine/database/block.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/image_filling.h"
#include "engine/database/layer_tables.h"
#include "engine/database/record_undo.h"
#include "engine/database/style_tables.h"
#include "engine/raster/block_ref.h"

namespace gx {
int& CurrentFillingLine();
}

namespace {

using gx::View;

using gx::Handle;

// First entity of any block (blocks in table order) that passes the test.
template <class Test>
GxDbEntity* FindEntityWhere(GxDrawing* d, Test test) {
  for (GxDbTableRecord* r = d->Blocks().First(); r; r = GxDbSymbolTable::NextOf(r))
    for (GxDbEntity* e = static_cast<GxDbBlock*>(r)->FirstEntity(); e; e = GxDbBlock::NextOf(e))
      if (test(e)) return e;
  return nullptr;
}

GxDbEntity* EntityById(GxDrawing* d, std::int64_t id) {
  if (id == 0) return nullptr;
  // Erased entities are found too.
  return FindEntityWhere(d, [&](const GxDbEntity* e) { return e->key == id; });
}

// Whether an explode by `mode` keeps an entity of the type.
bool KeptByExplode(int mode, int type) {
  if (type == gx::kTypeLine || type == gx::kTypeImageRef) return true;
  switch (mode) {
    case 0: return type == gx::kTypePolyline;
    case 2: return type == gx::kTypeArc;
    case 3: return type == gx::kTypeArc || type == gx::kTypeCircle;
    default: return false;
  }
}

// The drawing's view limits and their switch, before and after a change: undo and
// redo put them back as they were.
struct DrawingLimits {
  double box[4] = {0.0, 0.0, 0.0, 0.0};
  std::uint8_t on = 0;
  static DrawingLimits Of(const GxDrawing& d) {
    DrawingLimits l;
    std::copy(std::begin(d.limits), std::end(d.limits), l.box);
    l.on = d.limitsOn;
    return l;
  }
  void ApplyTo(GxDrawing& d) const {
    std::copy(std::begin(box), std::end(box), d.limits);
    d.limitsOn = on;
  }
  bool operator==(const DrawingLimits& o) const { return std::equal(box, box + 4, o.box) && on == o.on; }
};

class CUndoLimits final : public CUndoRecord {
 public:
  CUndoLimits(DrawingLimits before, DrawingLimits after)
      : CUndoRecord(kUndoDrwProp), before_(before), after_(after) {}
  void Undo(GxDrawing& d) override { before_.ApplyTo(d); }
  void Redo(GxDrawing& d) override { after_.ApplyTo(d); }

 private:
  DrawingLimits before_, after_;
};

}  // namespace

GX_API GXHANDLE gxDrwGetEntByID(GXHANDLE drawing, int id) try {
  GX_ENTRY_GUARD();
  GxDrawing* d = gx::CheckDrawing(drawing, gx::Report::kYes);
  return d ? Handle(EntityById(d, id)) : nullptr;
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxDrwGetEntByIDH(GXHANDLE drawing, const char16_t* hexId) try {
  GX_ENTRY_GUARD();
  GxDrawing* d = gx::CheckDrawing(drawing, gx::Report::kYes);
  if (d == nullptr || View(hexId).empty()) return nullptr;
  return Handle(EntityById(d, HexStrToHandle(View(hexId))));
} GX_EXPORT_CATCH()

GX_API GXHANDLE gxDrwGetEntByKey(GXHANDLE drawing, int key) try {
  GX_ENTRY_GUARD();
  GxDrawing* d = gx::CheckDrawing(drawing, gx::Report::kYes);
  if (d == nullptr) return nullptr;
  return Handle(FindEntityWhere(d, [&](const GxDbEntity* e) { return !e->IsErased() && e->userKey == key; }));
} GX_EXPORT_CATCH()

GX_API int gxDrwSetLimits(GXHANDLE drawing, double x1, double y1, double x2, double y2) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x1, y1, x2, y2);
  GxDrawing* d = gx::CheckDrawing(drawing, gx::Report::kYes);
  if (d == nullptr) return 0;
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const DrawingLimits before = DrawingLimits::Of(*d);
  if (x2 - x1 > 0 && y2 - y1 > 0) {
    d->limits[0] = x1, d->limits[1] = y1, d->limits[2] = x2, d->limits[3] = y2;
    d->limitsOn = 1;
  } else {
    std::fill(std::begin(d->limits), std::end(d->limits), 0.0);
    d->limitsOn = 0;
  }
  // Inside an undo group the change is one step; setting the same limits again is none.
  const DrawingLimits after = DrawingLimits::Of(*d);
  if (!(after == before) && d->Undo().CanRecord())
    d->Undo().Add(std::make_unique<CUndoLimits>(before, after));
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxDrwExplode(GXHANDLE drawing, int mode) try {
  GX_ENTRY_GUARD();
  GxDrawing* d = gx::CheckDrawing(drawing, gx::Report::kYes);
  if (d == nullptr) return 0;
  GxDbBlock* model = d->ModelSpace();
  // The explode keeps no undo: its sources go for good below, so what its parts
  // record in an open group (the sources' erase, puts on the pieces) could only undo
  // it in part; the group keeps what it held before.
  const std::size_t recorded = d->Undo().PendingSize();
  // Pieces appended during the walk are visited too.
  for (GxDbEntity* e = model->FirstEntity(); e; e = GxDbBlock::NextOf(e)) {
    if (e->IsErased() || KeptByExplode(mode, e->TypeCode())) continue;
    if (e->Explode(model) > 0) e->SetErased(true);
  }
  model->Selection().Clear();
  // Every erased entity goes for good, also those erased before, and with them the
  // steps that name only them (they would do nothing and still count as steps).
  std::vector<std::int64_t> gone;
  for (GxDbEntity* e = model->FirstEntity(); e; e = GxDbBlock::NextOf(e))
    if (e->IsErased()) {
      gone.push_back(e->Id());
      e->key = 0;
    }
  model->Entities().DeleteKeyZero();
  d->Undo().DropPendingFrom(recorded);
  d->Undo().ForgetEntities(gone);
  model->RecalcExtents();
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxDrwPurge(GXHANDLE drawing) try {
  GX_ENTRY_GUARD();
  return gx::CheckDrawing(drawing, gx::Report::kYes) ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API int gxDrwUpdateBlkRefs(GXHANDLE drawing, GXHANDLE block) try {
  GX_ENTRY_GUARD();
  GxDrawing* d = gx::CheckDrawing(drawing, gx::Report::kYes);
  if (d == nullptr) return 0;
  GxDbBlock* b = gx::CheckBlock(block, gx::Report::kYes);
  if (b == nullptr || b->Drawing() != d || b->BlockKind() != gx::kBlockNamed) return 0;
  // The references' attributes follow the block's definitions.
  std::vector<GxDbEntity*> refs;
  for (GxDbTableRecord* r = d->Blocks().First(); r; r = GxDbBlockTable::NextOf(r))
    for (GxDbEntity* e = static_cast<GxDbBlock*>(r)->FirstEntity(); e; e = GxDbBlock::NextOf(e))
      if (e->TypeCode() == gx::kTypeBlockRef) refs.push_back(e);
  gx::EntitiesStateStep step(std::move(refs));
  UpdateBlockRefs(d, b);
  step.Record();
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxDrwUpdateWinFonts(GXHANDLE drawing, GXHANDLE textStyle) try {
  GX_ENTRY_GUARD();
  GxDrawing* d = gx::CheckDrawing(drawing, gx::Report::kYes);
  if (d == nullptr) return 0;
  if (textStyle == nullptr) {
    d->UpdateWinFonts();
    return 1;
  }
  auto* style = static_cast<GxDbTextStyle*>(gx::CheckRecord(textStyle, gx::kRecTextStyle, gx::Report::kYes));
  if (style == nullptr) return 0;
  d->UpdateWinFonts(style);
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxDrwUndoRecord(GXHANDLE drawing, int operation) try {
  GX_ENTRY_GUARD();
  // A passed check leaves the code alone (these two never report success); a bad
  // drawing is still told.
  GxDrawing* d = gx::CheckDrawing(drawing, gx::Report::kNo);
  if (d == nullptr) {
    gx::SetErrorCode(gx::kErrWrongObject);
    return 0;
  }
  GxUndoList& undo = d->Undo();
  const bool groupActive = undo.IsGroupOpen() && undo.IsRecording();
  switch (operation) {
    case 0:
      if (groupActive) return 0;
      undo.BeginGroup();
      return 1;
    case 1:
      if (!groupActive) return 0;
      undo.EndGroup();
      return 1;
    case 2:
      if (undo.IsGroupOpen()) return 0;
      undo.Clear();
      return 1;
    default: return 0;
  }
} GX_EXPORT_CATCH()

GX_API int gxDrwUndo(GXHANDLE drawing, int redo) try {
  GX_ENTRY_GUARD();
  // A passed check leaves the code alone (these two never report success); a bad
  // drawing is still told.
  GxDrawing* d = gx::CheckDrawing(drawing, gx::Report::kNo);
  if (d == nullptr) {
    gx::SetErrorCode(gx::kErrWrongObject);
    return 0;
  }
  GxUndoList& undo = d->Undo();
  if (undo.IsGroupOpen() && undo.IsRecording()) return 0;
  return (redo == 0 ? undo.Undo() : undo.Redo()) ? 1 : 0;
} GX_EXPORT_CATCH()

// ---- Layers, fillings, multi-line styles ---------------------------------------------------

GX_API int gxLayerCopyProps(GXHANDLE destinationLayer, GXHANDLE sourceLayer) try {
  GX_ENTRY_GUARD();
  auto* to = static_cast<GxDbLayer*>(gx::CheckRecord(destinationLayer, gx::kRecLayer, gx::Report::kNo));
  auto* from = static_cast<GxDbLayer*>(gx::CheckRecord(sourceLayer, gx::kRecLayer, gx::Report::kNo));
  if (to == nullptr || from == nullptr || to == from) return 0;
  gx::RecordStateStep step(*to);
  to->color = from->color;
  to->fillColor = from->fillColor;
  // A linetype of another drawing is bound by name to the destination's.
  GxDbLinetype* lt = from->linetype;
  if (lt && to->Drawing() && lt->Drawing() != to->Drawing()) lt = to->Drawing()->Linetypes().Find(lt->Name());
  if (lt) to->linetype = lt;
  to->lineweight = from->lineweight;
  to->drawOrder = from->drawOrder;
  to->rememberedOn = from->rememberedOn;
  step.Record();
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxLayerClear(GXHANDLE layer, GXHANDLE block) try {
  GX_ENTRY_GUARD();
  auto* l = static_cast<GxDbLayer*>(gx::CheckRecord(layer, gx::kRecLayer, gx::Report::kNo));
  if (l == nullptr || l->Drawing() == nullptr) return 0;
  GxDbBlock* b = gx::CheckBlock(block, gx::Report::kNo);
  // The entities leave their lists at once: no undo record, no host event.
  if (b && b->Drawing() == l->Drawing()) {
    b->Clear(l);
    return 1;
  }
  for (GxDbTableRecord* r = l->Drawing()->Blocks().First(); r; r = GxDbSymbolTable::NextOf(r))
    static_cast<GxDbBlock*>(r)->Clear(l);
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxFillSetLine(GXHANDLE filling, int line, double spacing, double angle, double offset) try {
  GX_ENTRY_GUARD();
  GX_FINITE(spacing, angle, offset);
  auto* f = static_cast<GxDbFilling*>(gx::CheckRecord(filling, gx::kRecFilling, gx::Report::kNo));
  if (f == nullptr || line < 0 || line > 1) return 0;
  gx::CurrentFillingLine() = line;
  gx::RecordStateStep step(*f);
  GxDbFilling::Line& l = f->lines[line];
  if (spacing > 0) {
    l.on = 1;
    l.spacing = spacing;
    l.angle = angle;
    l.offset = offset;
    l.startOffset = 0.0;
    l.endOffset = 0.0;
  } else {
    l.on = 0;
  }
  step.Record();
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxFillGetLine(GXHANDLE filling, int line, double* spacing, double* angle, double* offset) try {
  GX_ENTRY_GUARD();
  auto* f = static_cast<GxDbFilling*>(gx::CheckRecord(filling, gx::kRecFilling, gx::Report::kNo));
  if (f == nullptr) return 0;
  // A number above 1, negative ones taken as unsigned, reads the current line.
  const unsigned index = static_cast<unsigned>(line) > 1 ? static_cast<unsigned>(gx::CurrentFillingLine())
                                                         : static_cast<unsigned>(line);
  const GxDbFilling::Line& l = f->lines[index];
  if (spacing) *spacing = l.spacing;
  if (angle) *angle = l.angle;
  if (offset) *offset = l.offset;
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxMLStyleAddLine(GXHANDLE style, double offset, const char16_t* color, GXHANDLE linetype) try {
  GX_ENTRY_GUARD();
  GX_FINITE(offset);
  auto* s = static_cast<GxDbMlineStyle*>(gx::CheckRecord(style, gx::kRecMlineStyle, gx::Report::kNo));
  if (s == nullptr || s->count >= GxDbMlineStyle::kMaxElements) return 0;
  std::int32_t code = gx::kColorByLayer;
  if (!View(color).empty() && !ColorFromStr(code, View(color), true)) code = gx::kColorByLayer;
  auto* lt = static_cast<GxDbLinetype*>(gx::CheckRecord(linetype, gx::kRecLinetype, gx::Report::kNo));
  GxDrawing* d = s->Drawing();
  if (lt && d && lt->Drawing() != d) lt = nullptr;
  if (lt == nullptr && d) lt = d->Linetypes().FirstOfKind(1);  // the built-in Continuous
  // Inside an undo group the change is one step: the style before and after.
  gx::RecordStateStep step(*s);
  GxDbMlineStyle::Element& e = s->elements[static_cast<std::size_t>(s->count)];
  e = GxDbMlineStyle::Element{};
  e.offset = offset;
  e.color = code;
  e.linetype = lt;
  e.linetypeId = lt ? lt->Id() : 0;
  ++s->count;
  s->SortElements();
  step.Record();
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxMLStyleDelLine(GXHANDLE style, int index) try {
  GX_ENTRY_GUARD();
  auto* s = static_cast<GxDbMlineStyle*>(gx::CheckRecord(style, gx::kRecMlineStyle, gx::Report::kNo));
  if (s == nullptr || index < 0) return 0;
  gx::RecordStateStep step(*s);
  if (!s->DeleteElement(index)) return 0;
  step.Record();
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxMLStyleSortLines(GXHANDLE style) try {
  GX_ENTRY_GUARD();
  auto* s = static_cast<GxDbMlineStyle*>(gx::CheckRecord(style, gx::kRecMlineStyle, gx::Report::kNo));
  if (s == nullptr) return 0;
  s->SortElements();
  return 1;
} GX_EXPORT_CATCH()

// The clip-rectangle family does nothing.
#define GX_NO_OPERATION(name) \
  GX_API int name(void) {     \
    GX_ENTRY_GUARD();         \
    return 0;                 \
  }
GX_NO_OPERATION(gxCRectsAdd)
GX_NO_OPERATION(gxCRectsBitmap)
GX_NO_OPERATION(gxCRectsSave)
GX_NO_OPERATION(gxCRectsDelete)
GX_NO_OPERATION(gxCRectsActive)
GX_NO_OPERATION(gxCRectsGetActive)
GX_NO_OPERATION(gxCRectsGetWithID)
GX_NO_OPERATION(gxCRectsGetNext)
GX_NO_OPERATION(gxCRectsGetFirst)
GX_NO_OPERATION(gxCRectsDivide)
GX_NO_OPERATION(gxCRectsClear)
#undef GX_NO_OPERATION
