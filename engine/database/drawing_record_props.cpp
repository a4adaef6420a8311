// Drawing properties that name records: the current record of each style table
// and the built-in records a host or a plug-in starts from.

#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/layer_tables.h"
#include "engine/database/style_tables.h"

namespace {
// Ids 3051 to 3056 can be read and put; the 315x ids have a case only in GetRecordProp.
constexpr int kPropCurLayer = 3051;
constexpr int kPropCurLinetype = 3052;
constexpr int kPropCurTextStyle = 3054;
constexpr int kPropCurDimStyle = 3055;
constexpr int kPropCurPntStyle = 3056;
constexpr int kPropModelSpace = 3151;
constexpr int kPropLayerZero = 3152;
constexpr int kPropContinuous = 3153;
constexpr int kPropByLayerLinetype = 3154;
constexpr int kPropByBlockLinetype = 3155;
constexpr int kPropStandardTextStyle = 3156;

// A null record is still an answer: id 0, no object and an empty name. The type names the integer
// id as the main value, and kAlsoStr marks the name as filled in beside it.
void AnswerRecord(GxPropValue& v, const GxDbTableRecord* record) {
  v.type = kPropTypeInt64;
  v.i64 = record ? record->Id() : 0;
  v.object = record;
  v.s = record ? record->Name() : std::u16string();
  v.also = GxPropValue::kAlsoStr;
}

// The record of the table that a put names: by name (case-insensitive) or by
// handle, which must be a record of this very table.
GxDbTableRecord* NamedRecord(const GxDbSymbolTable& table, const GxPropValue& v) {
  // A put of string type is looked up by name alone; its id and object are not read.
  if (v.type == kPropTypeStr) return table.FindByName(v.s);
  if (v.type != kPropTypeInt64 || v.i64 == 0) return nullptr;
  GxDbTableRecord* r = table.FindById(v.i64);
  // An id may come with a record pointer, and then both must mean the same record. A pointer to
  // another drawing's record is refused even if its id also exists in this table.
  if (r && v.object && v.object != r) return nullptr;
  return r;
}

// Takes the first record flagged as standard, or else the table's first record, so the result is
// null only for an empty table.
const GxDbTableRecord* StandardRecord(const GxDbSymbolTable& table) {
  for (const GxDbTableRecord* r = table.First(); r; r = GxDbSymbolTable::NextOf(r))
    if (r->flags & gx::kRecStandard) return r;
  return table.First();
}
}  // namespace

int GxDrawing::GetRecordProp(int id, GxPropValue& v) const {
  auto* self = const_cast<GxDrawing*>(this);
  switch (id) {
    case kPropCurLayer: AnswerRecord(v, layers_->Current()); return 1;
    case kPropCurLinetype: AnswerRecord(v, linetypes_->Current()); return 1;
    case kPropCurTextStyle: AnswerRecord(v, textStyles_->Current()); return 1;
    case kPropCurDimStyle: AnswerRecord(v, dimStyles_->Current()); return 1;
    case kPropCurPntStyle: AnswerRecord(v, pntStyles_->Current()); return 1;
    case kPropModelSpace: AnswerRecord(v, ModelSpace()); return 1;
    // Returns 1 even if no such layer is found: the return value says that the id is known, not
    // that a record exists.
    case kPropLayerZero: AnswerRecord(v, layers_->Find(u"0")); return 1;
    case kPropContinuous: AnswerRecord(v, self->Linetypes().FirstOfKind(1)); return 1;
    case kPropByLayerLinetype: AnswerRecord(v, self->Linetypes().FirstOfKind(3)); return 1;
    case kPropByBlockLinetype: AnswerRecord(v, self->Linetypes().FirstOfKind(2)); return 1;
    case kPropStandardTextStyle: AnswerRecord(v, StandardRecord(*textStyles_)); return 1;
    default: return 0;
  }
}

// Returns 0 for an id it does not handle as well as for a record that is not found or that
// SetCurrent refuses.
int GxDrawing::SetRecordProp(int id, const GxPropValue& v) {
  GxDbSymbolTable* table = nullptr;
  switch (id) {
    case kPropCurLayer: table = layers_.get(); break;
    case kPropCurLinetype: table = linetypes_.get(); break;
    case kPropCurTextStyle: table = textStyles_.get(); break;
    case kPropCurDimStyle: table = dimStyles_.get(); break;
    case kPropCurPntStyle: table = pntStyles_.get(); break;
    default: return 0;
  }
  GxDbTableRecord* record = NamedRecord(*table, v);
  return record && table->SetCurrent(record) ? 1 : 0;
}
