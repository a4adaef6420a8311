#include "engine/database/record_undo.h"

#include <cstdint>
#include <unordered_set>
#include <utility>

#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/image_filling.h"
#include "engine/database/layer_tables.h"
#include "engine/database/undo.h"
#include "shared/util/qv_stream.h"

namespace {

// What an image record knows of its file, which a copy of its data leaves out.
constexpr std::uint32_t kImageFileState = GxDbImage::kFound | GxDbImage::kFailed;

GxDbSymbolTable* TableOfRecordKind(GxDrawing& d, int kind) {
  return kind == gx::kTableBlock ? &d.Blocks() : d.TableOfKind(kind);
}

// An entity (not erased) or another record still names the record (a use made
// while undo was not recording): it must stay, as a delete leaves a record in use.
bool RecordInUse(GxDrawing& d, const GxDbTableRecord& record) { return d.IsRecordNamed(record); }

// A record added (undo takes it out, redo puts it back) or deleted (the other way).
// While out of its table the record belongs to this undo record, and to the undo
// list once this goes.
class CUndoTableRecord final : public CUndoRecord {
 public:
  CUndoTableRecord(GxUndoList& list, const GxDbTableRecord& record, bool added)
      : CUndoRecord(kUndoTableRecord), list_(list), kind_(record.TableKind()), id_(record.Id()), added_(added) {}
  ~CUndoTableRecord() override {
    if (out_) list_.Keep(std::move(out_));
  }
  void Undo(GxDrawing& d) override {
    if (added_) TakeOut(d, true);
    else PutBack(d);
  }
  void Redo(GxDrawing& d) override {
    // A record named since the delete was undone stays, as a delete refuses it.
    if (added_) PutBack(d);
    else TakeOut(d, true);
  }
  void HeldRecords(std::vector<const GxDbTableRecord*>& out) const override {
    if (out_) out.push_back(out_.get());
  }
  // In its table, the record is the one undo or redo takes out again: freed, the
  // step after could not put it back.
  void HeldRecordIds(std::vector<std::int64_t>& out) const override {
    if (!out_) out.push_back(id_);
  }

  // Takes the record out of its table and keeps it; false when it stays.
  bool TakeOut(GxDrawing& d, bool unlessUsed) {
    GxDbSymbolTable* table = TableOfRecordKind(d, kind_);
    GxDbTableRecord* r = table && !out_ ? table->FindById(id_) : nullptr;
    if (!r || (unlessUsed && RecordInUse(d, *r))) return false;
    const CQvObject* prev = r->Prev();
    prevId_ = prev ? prev->key : 0;
    wasCurrent_ = table->Current() == r;
    if (kind_ == gx::kTableBlock && d.ActiveLayout() == r) d.SetActiveLayout(nullptr, false);
    out_ = table->TakeOut(r);
    if (wasCurrent_) table->SetCurrent(table->First());
    if (kind_ == gx::kTableLayer) d.Layers().NotifyChanged();
    return true;
  }

  // Puts the kept record back where it stood.
  void PutBack(GxDrawing& d) {
    GxDbSymbolTable* table = TableOfRecordKind(d, kind_);
    if (!table || !out_) return;
    CQvObject* prev = prevId_ ? table->FindById(prevId_) : nullptr;
    GxDbTableRecord* r = table->PutBack(out_, prev);
    if (!r) return;
    if (wasCurrent_ || !table->Current()) table->SetCurrent(r);
    if (kind_ == gx::kTableLayer) d.Layers().NotifyChanged();
  }

  // A record deleted: the taken one with its place.
  void Hold(std::unique_ptr<GxDbTableRecord> record, std::int64_t prevId, bool wasCurrent) {
    out_ = std::move(record);
    prevId_ = prevId;
    wasCurrent_ = wasCurrent;
  }

 private:
  GxUndoList& list_;
  int kind_;
  std::int64_t id_;
  bool added_;
  std::int64_t prevId_ = 0;
  bool wasCurrent_ = false;
  std::unique_ptr<GxDbTableRecord> out_;
};

// Records added together that may name one another: undo takes them out in rounds
// (a record named only by others of the set goes once they are out), redo puts
// them back in the reverse order, each into the place it left.
class CUndoTableRecordSet final : public CUndoRecord {
 public:
  explicit CUndoTableRecordSet(std::vector<std::unique_ptr<CUndoTableRecord>> steps)
      : CUndoRecord(kUndoTableRecord), steps_(std::move(steps)) {}
  void Undo(GxDrawing& d) override {
    out_.clear();
    std::vector<CUndoTableRecord*> left;
    for (auto it = steps_.rbegin(); it != steps_.rend(); ++it) left.push_back(it->get());
    for (bool progress = true; progress && !left.empty();) {
      progress = false;
      for (auto it = left.begin(); it != left.end();) {
        if ((*it)->TakeOut(d, true)) {
          out_.push_back(*it);
          it = left.erase(it);
          progress = true;
        } else {
          ++it;
        }
      }
    }
  }
  void Redo(GxDrawing& d) override {
    for (auto it = out_.rbegin(); it != out_.rend(); ++it) (*it)->PutBack(d);
    out_.clear();
  }
  void HeldRecords(std::vector<const GxDbTableRecord*>& out) const override {
    for (const auto& step : steps_) step->HeldRecords(out);
  }
  void HeldRecordIds(std::vector<std::int64_t>& out) const override {
    for (const auto& step : steps_) step->HeldRecordIds(out);
  }

 private:
  std::vector<std::unique_ptr<CUndoTableRecord>> steps_;
  std::vector<CUndoTableRecord*> out_;  // in the order undo took them out
};

// A record's data before and after an edit, as copies outside every table.
class CUndoRecordState final : public CUndoRecord {
 public:
  CUndoRecordState(std::int64_t id, int propId, std::unique_ptr<GxDbTableRecord> before,
                   std::unique_ptr<GxDbTableRecord> after)
      : CUndoRecord(kUndoTableRecord), id_(id), propId_(propId), before_(std::move(before)), after_(std::move(after)) {}
  void Undo(GxDrawing& d) override { Apply(d, *before_); }
  void Redo(GxDrawing& d) override { Apply(d, *after_); }
  // The states name records of their own (a layer's line type, a style's lines):
  // those must outlive them.
  void HeldRecords(std::vector<const GxDbTableRecord*>& out) const override {
    out.push_back(before_.get());
    out.push_back(after_.get());
  }
  // The record the states are given back to.
  void HeldRecordIds(std::vector<std::int64_t>& out) const override { out.push_back(id_); }

 private:
  void Apply(GxDrawing& d, const GxDbTableRecord& state) const {
    GxDbTableRecord* r = d.FindRecord(id_);
    if (!r) return d.Undo().NoteStepFailed();
    r->CopyFrom(state);
    r->SetName(state.Name());
    r->flags = state.flags;
    if (r->TableKind() == gx::kTableImage) {
      // A copy keeps only what is saved: whether the file was found comes back from
      // the state, and the picture counts as changed so its references fit it again.
      auto& image = static_cast<GxDbImage&>(*r);
      image.state |= (static_cast<const GxDbImage&>(state).state & kImageFileState) | GxDbImage::kChanged;
      return;
    }
    if (r->TableKind() != gx::kTableLayer) return;
    // The followers of a layer switch (the windows' extents) listen for the
    // property the edit changed, so its undo and redo name it too.
    if (propId_ != 0)
      static_cast<GxDbLayer*>(r)->NotifyChanged(propId_);
    else
      d.Layers().NotifyChanged();
  }
  std::int64_t id_;
  int propId_;
  std::unique_ptr<GxDbTableRecord> before_, after_;
};

std::vector<std::int64_t> RecordOrder(const GxDbSymbolTable& table) {
  std::vector<std::int64_t> ids;
  for (const GxDbTableRecord* r = table.First(); r; r = GxDbSymbolTable::NextOf(r)) ids.push_back(r->Id());
  return ids;
}

// A table's records in another order: undo gives the old order back, redo the new.
class CUndoTableOrder final : public CUndoRecord {
 public:
  CUndoTableOrder(int kind, std::vector<std::int64_t> before, std::vector<std::int64_t> after)
      : CUndoRecord(kUndoTableRecord), kind_(kind), before_(std::move(before)), after_(std::move(after)) {}
  void Undo(GxDrawing& d) override { Apply(d, before_); }
  void Redo(GxDrawing& d) override { Apply(d, after_); }
  // An order keeps no record in use: a record deleted for good leaves the order
  // (LetGoOfRecords), and undo and redo order the ones that are left.
  void OrderedRecordIds(std::vector<std::int64_t>& out) const override {
    out.insert(out.end(), before_.begin(), before_.end());
    out.insert(out.end(), after_.begin(), after_.end());
  }
  // A record that goes for good (deleted outside a group, purged, a temporary
  // block) leaves the order; the others keep theirs. Left with one order on both
  // sides, the step goes: it would do nothing and answer success.
  bool LetGoOfRecords(const std::unordered_set<std::int64_t>& gone) override {
    for (auto* ids : {&before_, &after_})
      std::erase_if(*ids, [&](std::int64_t id) { return gone.count(id) != 0; });
    return before_ != after_;
  }

 private:
  void Apply(GxDrawing& d, const std::vector<std::int64_t>& ids) const {
    GxDbSymbolTable* table = TableOfRecordKind(d, kind_);
    if (!table) return d.Undo().NoteStepFailed();
    CQvList& list = table->Records();
    // Each record named moves to the end in turn: those named end in that order.
    bool missing = false;
    for (std::int64_t id : ids) {
      if (GxDbTableRecord* r = table->FindById(id)) list.Append(list.Detach(r));
      else missing = true;
    }
    if (kind_ == gx::kTableLayer) d.Layers().NotifyChanged();
    if (missing) d.Undo().NoteStepFailed();
  }
  int kind_;
  std::vector<std::int64_t> before_, after_;
};

struct LayerDrawOrder {
  std::int64_t id;
  std::int32_t before, after;
};

// Layers' draw orders set by an edit: undo gives the old ones back, redo the new.
// Only an order: a layer freed for good leaves the step (LetGoOfRecords).
class CUndoLayerDrawOrder final : public CUndoRecord {
 public:
  explicit CUndoLayerDrawOrder(std::vector<LayerDrawOrder> orders)
      : CUndoRecord(kUndoTableRecord), orders_(std::move(orders)) {}
  void Undo(GxDrawing& d) override { Apply(d, false); }
  void Redo(GxDrawing& d) override { Apply(d, true); }
  void OrderedRecordIds(std::vector<std::int64_t>& out) const override {
    for (const LayerDrawOrder& o : orders_) out.push_back(o.id);
  }
  bool LetGoOfRecords(const std::unordered_set<std::int64_t>& gone) override {
    std::erase_if(orders_, [&](const LayerDrawOrder& o) { return gone.count(o.id) != 0; });
    return !orders_.empty();
  }

 private:
  void Apply(GxDrawing& d, bool redo) const {
    bool missing = false;
    for (const LayerDrawOrder& o : orders_) {
      GxDbTableRecord* r = d.Layers().FindById(o.id);
      if (!r) {
        missing = true;
        continue;
      }
      static_cast<GxDbLayer*>(r)->drawOrder = redo ? o.after : o.before;
    }
    d.Layers().NotifyChanged();
    if (missing) d.Undo().NoteStepFailed();
  }
  std::vector<LayerDrawOrder> orders_;
};

bool Recording(const GxDbTableRecord& record) {
  GxDrawing* d = record.Drawing();
  return d && d->Undo().CanRecord();
}

std::vector<std::uint8_t> SavedBytes(const GxDbTableRecord& record) {
  CQvStream s;
  s.OpenMemoryWrite();
  record.Save(s);
  return s.TakeMemory();
}

// A copy of the record's data outside every table. A block's copy holds its own
// data (name, description, base point, units, page) but none of its entities,
// which have undo steps of their own.
std::unique_ptr<GxDbTableRecord> StateOf(const GxDbTableRecord& record) {
  if (!record.Table()) return nullptr;
  std::unique_ptr<GxDbTableRecord> copy = record.Table()->NewRecord();
  if (!copy) return nullptr;
  copy->CopyFrom(record);
  copy->SetName(record.Name());
  copy->flags = record.flags;
  if (record.TableKind() == gx::kTableImage)
    static_cast<GxDbImage&>(*copy).state |= static_cast<const GxDbImage&>(record).state & kImageFileState;
  return copy;
}

// What a change of the record is judged by: its saved data (a block's without its
// entities, so that a put into a large block does not write them all twice).
std::vector<std::uint8_t> StateBytes(const GxDbTableRecord& record, const GxDbTableRecord* state) {
  if (record.TableKind() == gx::kTableBlock) return state ? SavedBytes(*state) : std::vector<std::uint8_t>{};
  std::vector<std::uint8_t> bytes = SavedBytes(record);
  // A picture read from a file saves only its name: its pixels are compared too.
  if (record.TableKind() == gx::kTableImage) {
    const std::vector<std::uint8_t> pixels = static_cast<const GxDbImage&>(record).PictureBytes();
    bytes.insert(bytes.end(), pixels.begin(), pixels.end());
  }
  return bytes;
}

}  // namespace

namespace gx {

void RecordTableAdd(GxDbTableRecord& record) {
  if (!Recording(record)) return;
  GxUndoList& list = record.Drawing()->Undo();
  list.Add(std::make_unique<CUndoTableRecord>(list, record, true));
}

void RecordTableAdds(const std::vector<GxDbTableRecord*>& records) {
  if (records.empty() || !Recording(*records.front())) return;
  GxUndoList& list = records.front()->Drawing()->Undo();
  std::vector<std::unique_ptr<CUndoTableRecord>> steps;
  for (GxDbTableRecord* r : records)
    if (r) steps.push_back(std::make_unique<CUndoTableRecord>(list, *r, true));
  list.Add(std::make_unique<CUndoTableRecordSet>(std::move(steps)));
}

void DropTableRecord(GxDbSymbolTable& table, GxDbTableRecord* record) {
  if (!record || !table.Records().Contains(record)) return;
  if (!Recording(*record)) {
    // Freed for good: the erased entities that point at it go with it, and the
    // steps that order it forget it.
    GxDrawing* d = record->Drawing();
    const std::int64_t id = record->Id();
    if (d) d->DeleteErasedUsersOf(record);
    table.Records().Delete(record);
    if (d) d->Undo().ForgetRecords({id});
    return;
  }
  GxUndoList& list = record->Drawing()->Undo();
  auto step = std::make_unique<CUndoTableRecord>(list, *record, false);
  const CQvObject* prev = record->Prev();
  const std::int64_t prevId = prev ? prev->key : 0;
  const bool wasCurrent = table.Current() == record;
  step->Hold(table.TakeOut(record), prevId, wasCurrent);
  list.Add(std::move(step));
}

TableOrderStep::TableOrderStep(GxDbSymbolTable& table)
    : table_(table), recording_(table.Drawing() && table.Drawing()->Undo().CanRecord()) {
  if (recording_) before_ = RecordOrder(table);
}

void TableOrderStep::Record() {
  GxDrawing* d = table_.Drawing();
  if (!recording_ || !d || !d->Undo().CanRecord()) return;
  std::vector<std::int64_t> after = RecordOrder(table_);
  if (after == before_) return;
  d->Undo().Add(std::make_unique<CUndoTableOrder>(table_.Kind(), std::move(before_), std::move(after)));
}

LayerDrawOrderStep::LayerDrawOrderStep(GxDbSymbolTable& layers)
    : table_(layers), recording_(layers.Drawing() && layers.Drawing()->Undo().CanRecord()) {
  if (!recording_ || layers.Kind() != kTableLayer) return;
  for (GxDbTableRecord* r = layers.First(); r; r = GxDbSymbolTable::NextOf(r))
    before_.emplace_back(r->Id(), static_cast<const GxDbLayer*>(r)->drawOrder);
}

void LayerDrawOrderStep::Record() {
  GxDrawing* d = table_.Drawing();
  if (!recording_ || !d || !d->Undo().CanRecord()) return;
  std::vector<LayerDrawOrder> changed;
  for (const auto& [id, before] : before_) {
    const GxDbTableRecord* r = table_.FindById(id);
    if (!r) continue;
    const std::int32_t after = static_cast<const GxDbLayer*>(r)->drawOrder;
    if (after != before) changed.push_back({id, before, after});
  }
  if (!changed.empty()) d->Undo().Add(std::make_unique<CUndoLayerDrawOrder>(std::move(changed)));
}

RecordStateStep::RecordStateStep(GxDbTableRecord& record, int propId) : record_(record), propId_(propId) {
  if (!Recording(record)) return;
  before_ = StateOf(record);
  if (before_) bytes_ = StateBytes(record, before_.get());
}

RecordStateStep::RecordStateStep(GxDbTableRecord& record, int propId, bool beforeAnyGroup)
    : record_(record), propId_(propId) {
  GxDrawing* d = record.Drawing();
  if (!d || !(beforeAnyGroup ? d->Undo().IsRecording() : d->Undo().CanRecord())) return;
  before_ = StateOf(record);
  if (before_) bytes_ = StateBytes(record, before_.get());
}

RecordStateStep::~RecordStateStep() = default;

bool RecordStateStep::Changed() const {
  if (!before_) return false;
  std::unique_ptr<GxDbTableRecord> now = StateOf(record_);
  return now && StateBytes(record_, now.get()) != bytes_;
}

void RecordStateStep::Record() {
  if (!before_ || !Recording(record_)) return;
  std::unique_ptr<GxDbTableRecord> after = StateOf(record_);
  if (!after || StateBytes(record_, after.get()) == bytes_) return;
  record_.Drawing()->Undo().Add(std::make_unique<CUndoRecordState>(record_.Id(), propId_, std::move(before_), std::move(after)));
}

}  // namespace gx
