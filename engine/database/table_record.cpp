/*
 * Keeps the named records of a drawing in owning tables and moves them between memory, stream and
 * other drawings. Loading and copying both build a record through NewRecord, fill it, and pass it
 * to Add, which takes ownership and sets the back pointer through which the record reaches its
 * drawing. A record is found by its saved id, by its name without regard to case, or by a serial
 * that the base save leaves out. The table also tracks one current record, which has to be moved
 * on whenever that record leaves the list.
 */
#include "engine/database/table_record.h"

#include <cstdint>
#include <vector>

#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/entity_support.h"
#include "engine/database/record_undo.h"
#include "engine/core/object_registry.h"
#include "shared/util/qv_str.h"
#include "shared/util/qv_stream.h"

GxDbTableRecord::GxDbTableRecord(std::int16_t tableKind) : CQvObject(tableKind, gx::kRecordMarker, 0) {
  serial = ++EngineCtx().recordSerial;
  gx::RegisterObject(gx::ObjectKind::kTableRecord, this);
}

GxDbTableRecord::~GxDbTableRecord() { gx::UnregisterObject(gx::ObjectKind::kTableRecord, this); }

// Null while the record is in no table, as before Add or after TakeOut, so callers have to test
// it.
GxDrawing* GxDbTableRecord::Drawing() const { return table_ ? table_->Drawing() : nullptr; }

// Cuts the name to the length LoadRecordBase has a buffer for. It does not look for duplicates;
// RenameRecord does that for a record in a table.
void GxDbTableRecord::SetName(std::u16string_view name) { name_ = std::u16string(name.substr(0, kMaxName)); }

void GxDbTableRecord::SetDescription(std::u16string_view text) {
  description_ = std::u16string(text.substr(0, kMaxDescription));
}

// Sets the id without the duplicate test and id reservation of SetProp 4001. Empty text gives 0,
// which Add replaces with a new id.
void GxDbTableRecord::SetIdFromText(std::u16string_view text) { key = text.empty() ? 0 : HexStrToHandle(text); }

std::u16string GxDbTableRecord::GetDisplayName() const {
  switch (kind) {
    case gx::kTableLinetype:
      // The low two flag bits mark the built-in linetypes. With 0 there the linetype shows its own
      // name.
      switch (flags & 3u) {
        case 1: return GetLangStr(u"PROP_CONTINUOUS");
        case 2: return GetLangStr(u"PROP_BYBLOCK");
        case 3: return GetLangStr(u"PROP_BYLAYER");
        default: break;
      }
      break;
    case gx::kTableTextStyle:
    case gx::kTableDimStyle:
    case gx::kTablePntStyle:
    case gx::kTableMlineStyle:
      if (flags & gx::kRecStandard) return GetLangStr(u"PROP_STANDARD");
      break;
    case gx::kTableBlock:
      if (static_cast<const GxDbBlock*>(this)->BlockKind() == gx::kBlockModel) return GetLangStr(u"BLK_MODEL");
      break;
    default: break;
  }
  return name_;
}

bool GxDbTableRecord::SaveRecordBase(CQvStream& s) const {
  s.WriteHandle(key);
  s.WriteString(name_);
  s.WriteString(description_);
  s.WriteUInt32(flags);
  s.WriteInt32(order);
  return !s.HasError();
}

// Reads in exactly the order SaveRecordBase writes. Id, name and description are taken over only
// once all reads succeeded, but flags and order are read straight into the record, so a record
// whose load failed should be dropped.
bool GxDbTableRecord::LoadRecordBase(CQvStream& s) {
  std::int64_t id = 0;
  char16_t name[kMaxName + 1];
  char16_t desc[kMaxDescription + 1];
  s.ReadHandle(id);
  s.ReadString(name, kMaxName + 1);
  s.ReadString(desc, kMaxDescription + 1);
  s.ReadUInt32(flags);
  s.ReadInt32(order);
  if (s.HasError()) return false;
  key = id;
  name_ = name;
  description_ = desc;
  return true;
}

bool GxDbTableRecord::Save(CQvStream& s) const { return SaveRecordBase(s); }
bool GxDbTableRecord::Load(CQvStream& s) { return LoadRecordBase(s); }

void GxDbTableRecord::SetXData(const GxXData* x) {
  // Data that is empty or too long is not cut: the record ends up with none, and what it had
  // before is lost.
  if (!x || x->bytes.empty() || x->bytes.size() > static_cast<std::size_t>(GxXData::kMaxLength)) {
    xdata_.reset();
    return;
  }
  xdata_ = std::make_unique<GxXData>(*x);
}

void GxDbSymbolTable::ClearXData() {
  for (GxDbTableRecord* r = First(); r; r = NextOf(r)) r->SetXData(nullptr);
}

// Leaves out name, id and serial, which identify the record itself; FindOrCopy sets the name
// separately. The deleted mark is masked off so that a copy of a marked record is not purged.
void GxDbTableRecord::CopyFrom(const GxDbTableRecord& other) {
  description_ = other.description_;
  SetXData(other.xdata_.get());
  flags = other.flags & ~gx::kRecDeleted;
  order = other.order;
}

bool GxDbTableRecord::BindRefs(GxDrawing*) { return true; }

int GxDbTableRecord::GetProp(int id, GxPropValue& v) const {
  switch (id) {
    case 4001:
      // The id as a number and as the lower-case hexadecimal text files carry.
      v.i64 = key;
      v.type = kPropTypeInt64;
      // Keeps only the low 32 bits: id 0x100000002 gives 2 here, while the 64-bit value stays
      // whole.
      v.i = static_cast<std::int32_t>(key);
      v.s = HandleToHexStr(key);
      v.also = GxPropValue::kAlsoInt | GxPropValue::kAlsoStr;
      return 1;
    case 4002:
      v.s = name_;
      v.type = kPropTypeStr;
      return 1;
    case 4003:
      v.s = description_;
      v.type = kPropTypeStr;
      return 1;
    case 4004:
      v.type = kPropTypeInt64;
      v.object = Drawing();
      return 1;
    case gx::kPropRecOrder:
      v.i = order;
      v.type = kPropTypeInt;
      return 1;
    default: return 0;
  }
}

int GxDbTableRecord::SetProp(int id, const GxPropValue& v) {
  switch (id) {
    case 4001: {
      // Stays 0 for a value of any other type, which is then refused below.
      std::int64_t id = 0;
      if (v.type == kPropTypeStr)
        id = HexStrToHandle(v.s);
      else if (v.type == kPropTypeInt64)
        id = v.i64;
      else if (v.type == kPropTypeInt)
        id = v.i;
      // Id 0 names no record, and two records of one table must not share an id:
      // references to them could not be stored.
      if (id == 0) return 0;
      if (table_ && table_->FindById(id) && table_->FindById(id) != this) return 0;
      key = id;
      // Ids taken from a file stay clear of the ids the drawing hands out next.
      if (GxDrawing* d = Drawing()) d->ReserveIdsUpTo(key);
      return 1;
    }
    case 4003:
      if (v.type != kPropTypeStr) return 0;
      SetDescription(v.s);
      return 1;
    case 4002:
      // In a table the rename can be refused for a standard record or a name already taken. A
      // record outside a table takes the name as given.
      if (table_) return table_->RenameRecord(this, v.s) ? 1 : 0;
      SetName(v.s);
      return 1;
    case gx::kPropRecOrder:
      order = v.i;
      return 1;
    default: return 0;
  }
}

// Sorts larger order values first and equal ones by name. The order is compared as unsigned, so -1
// counts as 4294967295 and comes before 5.
int CompareTableRecords(const GxDbTableRecord* a, const GxDbTableRecord* b) {
  const auto oa = static_cast<std::uint32_t>(a->order);
  const auto ob = static_cast<std::uint32_t>(b->order);
  if (oa != ob) return oa > ob ? -1 : 1;
  return CQvStr::CompareNoCase(a->Name(), b->Name());
}

// ---- GxDbSymbolTable ----------------------------------------------------------------

GxDbSymbolTable::GxDbSymbolTable(GxDrawing* drawing, std::int16_t kind) : drawing_(drawing), kind_(kind) {}

GxDbSymbolTable::~GxDbSymbolTable() = default;

// Takes ownership even when it fails: a record of the wrong kind is destroyed on return. The first
// record added to a table without a current one becomes current.
GxDbTableRecord* GxDbSymbolTable::Add(std::unique_ptr<GxDbTableRecord> record) {
  if (!record || record->kind != kind_) return nullptr;
  if (record->key == 0 && drawing_) record->key = drawing_->NewObjectId();
  record->table_ = this;
  GxDbTableRecord* r = records_.Append(std::move(record));
  if (r && !current_) current_ = r;
  if (r && loadIndex_) loadIndex_->emplace(r->key, r);
  if (r) gx::RecordTableAdd(*r);
  return r;
}

GxDbTableRecord* GxDbSymbolTable::FindByName(std::u16string_view name) const {
  for (CQvObject* o : records_) {
    auto* r = static_cast<GxDbTableRecord*>(o);
    if (CQvStr::EqualsNoCase(r->Name(), name)) return r;
  }
  return nullptr;
}

GxDbTableRecord* GxDbSymbolTable::FindById(std::int64_t id) const {
  if (id == 0) return nullptr;
  // While the index exists its answer is final and the list is not scanned, which spares Load a
  // full scan for each record it reads.
  if (loadIndex_) {
    auto it = loadIndex_->find(id);
    return it == loadIndex_->end() ? nullptr : it->second;
  }
  for (CQvObject* o : records_)
    if (o->key == id) return static_cast<GxDbTableRecord*>(o);
  return nullptr;
}

GxDbTableRecord* GxDbSymbolTable::FindBySerial(std::uint64_t serial) const {
  for (CQvObject* o : records_) {
    auto* r = static_cast<GxDbTableRecord*>(o);
    if (r->serial == serial) return r;
  }
  return nullptr;
}

// Tries both ends of the range and returns an empty string when every name is taken. With
// "Style%d" from 1, and "STYLE1" present, the result is "Style2", since case does not count.
std::u16string GxDbSymbolTable::FreeName(const char* format, int first, int last) const {
  for (int n = first; n <= last; ++n) {
    std::u16string name = CQvStr::Format(format, n);
    if (!FindByName(name)) return name;
  }
  return {};
}

// An existing record of that name wins, even if its values differ from those of the source.
GxDbTableRecord* GxDbSymbolTable::FindOrCopy(const GxDbTableRecord& other) {
  if (GxDbTableRecord* r = FindByName(other.Name())) return r;
  std::unique_ptr<GxDbTableRecord> copy = NewRecord();
  if (!copy || copy->kind != other.kind) return nullptr;
  copy->SetName(other.Name());
  copy->CopyFrom(other);
  GxDbTableRecord* added = Add(std::move(copy));
  // References are bound only after Add, because before that the copy has no table and cannot
  // reach its new drawing. The source drawing is passed along for looking up what the copy refers
  // to.
  if (added) added->BindRefs(other.Drawing());
  return added;
}

// Null is accepted and leaves the table without a current record; a record of another table is
// refused.
bool GxDbSymbolTable::SetCurrent(GxDbTableRecord* record) {
  if (record && !records_.Contains(record)) return false;
  current_ = record;
  return true;
}

bool GxDbSymbolTable::SetCurrentById(std::int64_t id) {
  GxDbTableRecord* r = FindById(id);
  if (!r) return false;
  current_ = r;
  return true;
}

bool GxDbSymbolTable::Delete(GxDbTableRecord* record) {
  if (!record || !records_.Contains(record)) return false;
  if ((record->flags & gx::kRecStandard) || record->useCount > 0) return false;
  // The count is only as fresh as its last tally: ask the drawing itself. A delete
  // undo keeps holds the record, so only what is shown keeps it then; a delete that
  // frees it waits for everything undo or redo can bring back.
  if (drawing_ && drawing_->RecordDeleteRefused(*record)) return false;
  // Noted before the drop, since afterwards the record may be freed or current_ already cleared by
  // TakeOut.
  const bool wasCurrent = current_ == record;
  gx::DropTableRecord(*this, record);
  if (wasCurrent) current_ = First();
  return true;
}

bool GxDbSymbolTable::RenameRecord(GxDbTableRecord* record, std::u16string_view name) {
  if (!record || !records_.Contains(record)) return false;
  if (record->flags & gx::kRecStandard) return false;
  // An empty name counts as success and changes nothing.
  if (name.empty()) return true;
  GxDbTableRecord* other = FindByName(name);
  // Finding the record itself is no conflict, so "walls" can become "Walls".
  if (other && other != record) return false;
  record->SetName(name);
  return true;
}

int GxDbSymbolTable::PurgeMarked() {
  int n = 0;
  std::vector<std::int64_t> freed;
  for (CQvObject* o = records_.Head(); o;) {
    // The successor is fetched first because deleting the record frees its link. Its id is noted
    // before the deletion for the same reason.
    CQvObject* next = o->Next();
    if (static_cast<GxDbTableRecord*>(o)->flags & gx::kRecDeleted) {
      if (current_ == o) current_ = nullptr;
      freed.push_back(static_cast<GxDbTableRecord*>(o)->Id());
      records_.Delete(o);
      ++n;
    }
    o = next;
  }
  if (!current_) current_ = First();
  // Freed for good: a sort on the undo list orders the records that are left.
  if (drawing_) drawing_->Undo().ForgetRecords(freed);
  return n;
}

// Hands the record to the caller without destroying it. If it was current, the table is left with
// no current record and the caller has to choose another, as Delete does.
std::unique_ptr<GxDbTableRecord> GxDbSymbolTable::TakeOut(GxDbTableRecord* record) {
  if (!record || !records_.Contains(record)) return nullptr;
  std::unique_ptr<CQvObject> taken = records_.Detach(record);
  auto* r = static_cast<GxDbTableRecord*>(taken.release());
  r->table_ = nullptr;
  if (current_ == r) current_ = nullptr;
  return std::unique_ptr<GxDbTableRecord>(r);
}

// Inserts after prev, or at the head when prev is null: with A and B in the list, null gives R, A,
// B and prev A gives A, R, B. Unlike Add it records no undo step and assigns no id, and it leaves
// the current record alone.
GxDbTableRecord* GxDbSymbolTable::PutBack(std::unique_ptr<GxDbTableRecord>& record, CQvObject* prev) {
  if (!record || record->kind != kind_) return nullptr;
  GxDbTableRecord* r = record.get();
  CQvObject* placed = prev ? records_.InsertAfter(prev, r)
                           : records_.Head() ? records_.InsertBefore(records_.Head(), r) : records_.Append(r);
  if (!placed) return nullptr;
  // Ownership passes only after the insertion worked, so on failure the caller still holds the
  // record.
  record.release();
  r->table_ = this;
  return r;
}

bool GxDbSymbolTable::Save(CQvStream& s) const {
  s.WriteInt32(static_cast<std::int32_t>(records_.Count()));
  for (CQvObject* o : records_) {
    auto* r = static_cast<GxDbTableRecord*>(o);
    s.WriteInt16(r->kind);
    if (!r->Save(s)) return false;
  }
  // Id 0 stands for no current record; Load then falls back to the first one.
  s.WriteHandle(current_ ? current_->key : 0);
  return !s.HasError();
}

namespace {
// Smallest record a table can hold in a file: kind, id, two empty strings, flags,
// order. A count that cannot fit in what is left is refused before any allocation.
constexpr std::uint64_t kMinRecordBytes = 2 + 4 + 2 + 2 + 4 + 4;
constexpr std::int32_t kMaxRecordsPerTable = 1000000;
}  // namespace

bool GxDbSymbolTable::Load(CQvStream& s) {
  std::int32_t count = 0;
  if (!s.ReadInt32(count)) return false;
  // The smallest record takes 18 bytes, so with 100 bytes left a count of 5 (90 bytes) passes and
  // 6 (108 bytes) is refused. The product is formed in 64 bits and cannot overflow.
  if (count < 0 || count > kMaxRecordsPerTable || static_cast<std::uint64_t>(count) * kMinRecordBytes > s.Remaining()) {
    s.SetError();
    return false;
  }
  // Starts empty and is filled by Add, so it knows only the records added from here on.
  loadIndex_ = std::make_unique<std::unordered_map<std::int64_t, GxDbTableRecord*>>();
  for (std::int32_t i = 0; i < count; ++i) {
    std::int16_t recordKind = 0;
    if (!s.ReadInt16(recordKind)) return false;
    if (recordKind != kind_) {
      s.SetError();
      return false;
    }
    std::unique_ptr<GxDbTableRecord> r = NewRecord();
    r->table_ = this;  // records reach their drawing while they load
    if (!r->Load(s)) {
      s.SetError();
      return false;
    }
    // Tested before Add, which would quietly give a record with id 0 a new one. Records added
    // before a failure stay in the table.
    if (r->key == 0 || FindById(r->key)) {
      s.SetError();  // every record needs an id of its own
      return false;
    }
    r->table_ = nullptr;
    Add(std::move(r));
  }
  std::int64_t currentId = 0;
  if (!s.ReadHandle(currentId)) return false;
  current_ = FindById(currentId);
  if (!current_) current_ = First();
  return true;
}
