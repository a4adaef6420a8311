#include "engine/api/prop_bridge.h"

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/api/handle_check.h"
#include "engine/api/made_undo.h"
#include "engine/api/prop_register.h"
#include "engine/raster/viewport.h"
#include "engine/database/layer_tables.h"
#include "engine/database/drawing.h"
#include "engine/database/entity.h"
#include "engine/database/prop_value.h"
#include "engine/database/record_undo.h"
#include "engine/database/undo.h"
#include "engine/database/table_record.h"
#include "engine/entities/pline_vertex.h"

namespace gx {
namespace {

// The database value for a put, into a value just made: only the fields that follow
// from the put's type are set, so a handler that reads another field sees 0 rather
// than a value an earlier call left in the register. False when a handle value is
// not an engine record or entity (the database stores references as object ids).
// A decimal whole number, with spaces around it, that fits 32 bits.
bool WholeNumber(std::u16string_view text, std::int32_t& out) {
  std::size_t at = 0, end = text.size();
  while (at < end && text[at] == u' ') ++at;
  while (end > at && text[end - 1] == u' ') --end;
  const bool negative = at < end && text[at] == u'-';
  if (negative || (at < end && text[at] == u'+')) ++at;
  if (at == end) return false;
  std::int64_t n = 0;
  for (; at < end; ++at) {
    if (text[at] < u'0' || text[at] > u'9') return false;
    n = n * 10 + (text[at] - u'0');
    if (n > 2147483648LL) return false;
  }
  if (negative) n = -n;
  if (n > 2147483647LL) return false;
  out = static_cast<std::int32_t>(n);
  return true;
}

bool ToDatabaseValue(int type, GxPropValue& out) {
  const GxPropRegister& reg = PropRegister();
  switch (type) {
    case kPropBool:
      out.type = kPropTypeBool;
      out.b = reg.boolValue != 0;
      out.i = reg.boolValue;
      return true;
    case kPropInt:
      out.type = kPropTypeInt;
      out.i = reg.intValue;
      out.i64 = reg.wideValue;
      out.b = reg.intValue != 0;
      return true;
    case kPropWide:
      out.type = kPropTypeInt64;
      out.i64 = reg.wideValue;
      return true;
    case kPropHandle: {
      out.type = kPropTypeInt64;
      void* h = reg.handleValue;
      if (h == nullptr) return true;  // no reference
      if (h == reg.checkedRecord || (IsValidHandle(ObjectKind::kTableRecord, h) && LiveRecord(h)) ||
          IsValidHandle(ObjectKind::kEntity, h)) {
        out.i64 = static_cast<const CQvObject*>(h)->key;
        out.object = h;
        return true;
      }
      return false;
    }
    case kPropDouble:
      out.type = kPropTypeDouble;
      out.d = reg.doubleValue;
      return true;
    case kPropString:
      out.type = kPropTypeStr;
      out.s.assign(reg.Text());
      return true;
    default: return false;
  }
}

// The answer's own slot, when it has the type asked for; a bool answer also gives
// the int 0 or 1.
int FromPrimarySlot(const GxDrawing* drawing, const GxPropValue& value, int type) {
  GxPropRegister& reg = PropRegister();
  switch (value.type) {
    case kPropTypeBool:
      reg.boolValue = value.b ? 1 : 0;
      reg.intValue = reg.boolValue;
      return type == kPropBool || type == kPropInt;
    case kPropTypeInt:
      reg.intValue = value.i;
      reg.wideValue = value.i;
      return type == kPropInt || type == kPropWide;
    case kPropTypeInt64:
      reg.wideValue = value.i64;
      // A reference answers a string read with the referenced record's name.
      if (type == kPropString && !value.s.empty()) {
        reg.SetText(value.s);
        return 1;
      }
      if (type == kPropHandle && value.object != nullptr) {
        reg.handleValue = const_cast<void*>(value.object);
        return 1;
      }
      if (type == kPropHandle && drawing != nullptr && value.i64 != 0) {
        void* object = drawing->FindRecord(value.i64);
        if (object == nullptr) object = drawing->FindEntity(value.i64);
        reg.handleValue = object;
        return object != nullptr;
      }
      return type == kPropWide || type == kPropHandle;
    case kPropTypeDouble:
      reg.doubleValue = value.d;
      return type == kPropDouble;
    case kPropTypeStr:
      reg.SetText(value.s);
      return type == kPropString;
    default: return 0;
  }
}

// The further slots an answer fills (a colour as RGB and as text, an id as a
// number and as hexadecimal text).
int FromOtherSlots(const GxPropValue& value, int type) {
  GxPropRegister& reg = PropRegister();
  switch (type) {
    case kPropInt:
      if (!(value.also & GxPropValue::kAlsoInt)) return 0;
      reg.intValue = value.i;
      return 1;
    case kPropBool:
      if (!(value.also & GxPropValue::kAlsoBool)) return 0;
      reg.boolValue = value.b ? 1 : 0;
      return 1;
    case kPropDouble:
      if (!(value.also & GxPropValue::kAlsoDouble)) return 0;
      reg.doubleValue = value.d;
      return 1;
    case kPropWide:
      if (!(value.also & GxPropValue::kAlsoInt64)) return 0;
      reg.wideValue = value.i64;
      return 1;
    case kPropString:
      if (!(value.also & GxPropValue::kAlsoStr)) return 0;
      reg.SetText(value.s);
      return 1;
    default: return 0;
  }
}

// Fills the register field asked for from the database's answer.
int FromDatabaseValue(const GxDrawing* drawing, const GxPropValue& value, int type) {
  if (FromPrimarySlot(drawing, value, type)) return 1;
  return FromOtherSlots(value, type);
}

}  // namespace

int PutDrawingProp(GxDrawing* drawing, int id, int type) {
  GxPropValue value;
  if (!ToDatabaseValue(type, value)) return 0;
  // Hosts may write a whole-number property as decimal text; anything but a whole
  // number is refused rather than stored as 0. The current colours read their own
  // text (an index, a name or r, g, b).
  GxPropValue current;
  if (type == kPropString && id != kPropDrwCurColor && id != kPropDrwCurFillColor &&
      drawing->GetProp(id, current) != 0 && current.type == kPropTypeInt) {
    if (!WholeNumber(value.s, value.i)) return 0;
    value.type = kPropTypeInt;
    value.i64 = value.i;
    value.b = value.i != 0;
  }
  // Inside an undo group a put is one undo step, as an entity's is (see
  // EntityPutStep below), unless the drawing's setter recorded it itself.
  GxUndoList& undo = drawing->Undo();
  GxPropValue old;
  const bool recording = undo.CanRecord() && drawing->GetProp(id, old) != 0;
  const std::size_t pending = undo.Pending().size();
  const int result = drawing->SetProp(id, value);
  GxPropValue now;
  if (result && recording && undo.Pending().size() == pending && drawing->GetProp(id, now) != 0 &&
      !SamePropValue(now, old))
    undo.Add(std::make_unique<CUndoDrwProp>(id, old, now));
  return result;
}

int GetDrawingProp(GxDrawing* drawing, int id, int type) {
  GxPropValue value;
  if (drawing->GetProp(id, value) == 0) return 0;
  return FromDatabaseValue(drawing, value, type);
}

int PutRecordProp(GxDbTableRecord* record, int id, int type) {
  GxPropValue value;
  if (!ToDatabaseValue(type, value)) return 0;
  // While a viewport overrides the layers, their properties are that viewport's.
  // A put there is one undo step on that viewport, whose saved data the records are.
  if (record->TableKind() == kTableLayer) {
    if (GxDbViewport* vp = LayerOverride()) {
      gx::EntityStateStep step(*vp);
      const int through = OverrideLayerPut(*static_cast<GxDbLayer*>(record), id, value);
      if (through > 0) step.Record();
      if (through >= 0) return through;
    }
  }
  // Inside an undo group a put is one undo step: the record's data before and after.
  gx::RecordStateStep step(*record, id);
  const int result = record->SetProp(id, value);
  if (result) step.Record();
  return result;
}

int GetRecordProp(GxDbTableRecord* record, int id, int type) {
  GxPropValue value;
  int answered = -1;
  if (record->TableKind() == kTableLayer) answered = OverrideLayerGet(*static_cast<GxDbLayer*>(record), id, value);
  if (answered < 0) answered = record->GetProp(id, value);
  if (answered == 0) return 0;
  return FromDatabaseValue(record->Drawing(), value, type);
}

namespace {

// A put inside an undo group is one undo step even where the entity's setter makes
// none of its own: the value the property had, put back by undo, and the value it
// has now, put again by redo. Puts whose setter records (colours, layers, the
// properties that report their change) are left as they record.
class EntityPutStep {
 public:
  EntityPutStep(GxDbEntity& entity, int id) : entity_(entity), id_(id) {
    GxDrawing* d = entity.Drawing();
    if (!d || !d->Undo().CanRecord() || entity.GetProp(id, old_) == 0) return;
    drawing_ = d;
    pending_ = d->Undo().Pending().size();
  }
  void Record() const {
    if (!drawing_ || drawing_->Undo().Pending().size() != pending_) return;
    GxPropValue now;
    if (entity_.GetProp(id_, now) == 0 || SamePropValue(now, old_)) return;
    drawing_->Undo().Add(std::make_unique<CUndoEntPropVar>(entity_.Id(), id_, old_, now, -1));
  }

 private:
  GxDbEntity& entity_;
  int id_;
  GxDrawing* drawing_ = nullptr;
  std::size_t pending_ = 0;
  GxPropValue old_;
};

}  // namespace

int PutEntityProp(GxDbEntity* entity, int id, int type) {
  GxPropValue value;
  constexpr int kXDataBytes = 5044;
  if (id == kXDataBytes) {
    // The XData bytes come from the host's own memory, whatever the put's type: the
    // handle slot holds their address, which names no engine object. The bytes are
    // no value a put step could hold, so undo gives back the entity's stored state.
    value.type = kPropTypeInt64;
    value.object = PropRegister().handleValue;
    return gx::EditState(*entity, [&] { return entity->SetProp(id, value); });
  }
  if (!ToDatabaseValue(type, value)) return 0;
  // A polyline's fit type reshapes its vertices (a spline fit drops the bulges):
  // undo puts the whole polyline back, not the type alone.
  constexpr int kPlineFitType = 5301;
  if (id == kPlineFitType && entity->TypeCode() == gx::kTypePolyline)
    return gx::EditState(*entity, [&] { return entity->SetProp(id, value); });
  // The special fill colour replaces whatever fill colour was there, which its own
  // on/off value cannot give back.
  constexpr int kFillSpecial = 5011;
  if (id == kFillSpecial) return gx::EditState(*entity, [&] { return entity->SetProp(id, value); });
  const EntityPutStep step(*entity, id);
  const int result = entity->SetProp(id, value);
  if (result) step.Record();
  return result;
}

int GetEntityProp(GxDbEntity* entity, int id, int type) {
  GxPropValue value;
  if (entity->GetProp(id, value) == 0) return 0;
  return FromDatabaseValue(entity->Drawing(), value, type);
}

namespace {

// The value type a vertex property takes: the fixed mark is a bool, everything
// that can be put otherwise a double. A put of another type is refused rather
// than read from a register field the host did not fill.
bool VertexPutTypeFits(int id, int type) {
  if (id == 10006) return type == kPropBool || type == kPropInt;
  return type == kPropDouble;
}

}  // namespace

int PutVertexProp(void* handle, int id, int type) {
  handle = ResolveHandle(ObjectKind::kVertex, handle);
  if (!handle || !VertexPutTypeFits(id, type)) return 0;
  GxPropValue value;
  if (!ToDatabaseValue(type, value)) return 0;
  auto* vertex = static_cast<GxVertex*>(static_cast<CQvObject*>(handle));
  return vertex->PutProp(id, value) ? 1 : 0;
}

int GetVertexProp(void* handle, int id, int type) {
  handle = ResolveHandle(ObjectKind::kVertex, handle);
  if (!handle) return 0;
  const auto* vertex = static_cast<const GxVertex*>(static_cast<const CQvObject*>(handle));
  GxPropValue value;
  if (!vertex->GetProp(id, value)) return 0;
  return FromDatabaseValue(nullptr, value, type);
}

}  // namespace gx
