#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/database/prop_value.h"
#include "shared/util/qv_object.h"
#include "shared/geometry/ge_point.h"

class GxDrawing;
class GxDbEntity;
class GxDbTableRecord;

/// Kinds of undo records.
enum UndoKind : std::int16_t {
  kUndoEntProp = 11,
  kUndoAddEntity = 12,
  kUndoPlineVer = 13,
  kUndoPlineReduce = 14,
  kUndoSelEdit = 15,
  kUndoSelCopy = 16,
  kUndoJoin = 17,
  kUndoExplode = 18,
  kUndoResizeImage = 21,
  kUndoConn = 22,
  // Drawing property change (a record of our own: restores through SetProp).
  kUndoDrwProp = 30,
  // External references let go of their file by a delete (a record of our own).
  kUndoXrefLinks = 31,
  // The draw order of a block's entities (a record of our own, kept by the interface).
  kUndoOrder = 32,
  // A table record added, deleted or changed (a record of our own).
  kUndoTableRecord = 33,
  // An entity's whole stored state before and after an edit (a record of our own,
  // kept by the interface).
  kUndoEntState = 40,
};

/// One change that can be undone and redone. Records name entities by id, so a
/// record never holds a pointer that could dangle.
class CUndoRecord {
 public:
  explicit CUndoRecord(std::int16_t k) : kind(k) {}
  virtual ~CUndoRecord() = default;
  virtual void Undo(GxDrawing& drawing) = 0;
  virtual void Redo(GxDrawing& drawing) = 0;
  /// Records this one holds outside their tables, which undo or redo can put back,
  /// and the record states it can give a record back (they name records too).
  virtual void HeldRecords(std::vector<const GxDbTableRecord*>& /*out*/) const {}
  /// Ids of table records this one gives an entity back by undo or redo: the
  /// records must stay in their tables while it can.
  virtual void HeldRecordIds(std::vector<std::int64_t>& /*out*/) const {}
  /// Ids of table records this one only orders among others: they may go for good,
  /// and the step then lets go of them (LetGoOfRecords) instead of keeping them.
  virtual void OrderedRecordIds(std::vector<std::int64_t>& /*out*/) const {}
  /// Ids of the entities this one edits, erases or gives back: the block that holds
  /// them must stay while it can.
  virtual void HeldEntityIds(std::vector<std::int64_t>& /*out*/) const {}
  /// Records about to go for good on purpose: a step that can do without them
  /// (it only orders them among others) drops them and answers true; false leaves
  /// the step as it is, for the caller to take out.
  virtual bool LetGoOfRecords(const std::unordered_set<std::int64_t>& /*gone*/) { return false; }
  /// These entities went for good: whether this one can still do anything without
  /// them. `done` tells that undo applies it next (redo otherwise). By default a
  /// record lasts while it names no entity or one that stays; a record may let go
  /// of what it kept of the gone ones and last for the rest of its work.
  virtual bool OutlivesEntities(const std::unordered_set<std::int64_t>& gone, bool done);
  std::int16_t kind;
};

/// Property change: undo and redo call the entity's setter for the id.
class CUndoEntPropVar : public CUndoRecord {
 public:
  CUndoEntPropVar(std::int64_t ent, int prop, GxPropValue o, GxPropValue n, int vtx)
      : CUndoRecord(kUndoEntProp), entityId(ent), propId(prop), oldValue(std::move(o)), newValue(std::move(n)),
        vertex(vtx) {}
  void Undo(GxDrawing& d) override;
  void Redo(GxDrawing& d) override;
  /// The records a record-valued put names, before and after.
  void HeldRecordIds(std::vector<std::int64_t>& out) const override;
  void HeldEntityIds(std::vector<std::int64_t>& out) const override { out.push_back(entityId); }
  std::int64_t entityId;
  int propId;
  GxPropValue oldValue;
  GxPropValue newValue;
  int vertex;
};

/// Drawing property change: undo and redo call the drawing's setter for the id.
class CUndoDrwProp : public CUndoRecord {
 public:
  CUndoDrwProp(int prop, GxPropValue o, GxPropValue n)
      : CUndoRecord(kUndoDrwProp), propId(prop), oldValue(std::move(o)), newValue(std::move(n)) {}
  void Undo(GxDrawing& d) override;
  void Redo(GxDrawing& d) override;
  /// The current records a put of one names, before and after.
  void HeldRecordIds(std::vector<std::int64_t>& out) const override;
  int propId;
  GxPropValue oldValue;
  GxPropValue newValue;
};

/// Entity added: undo erases it, redo un-erases it.
class CUndoAddEntity : public CUndoRecord {
 public:
  explicit CUndoAddEntity(std::int64_t id) : CUndoRecord(kUndoAddEntity), entityId(id) {}
  void Undo(GxDrawing& d) override;
  void Redo(GxDrawing& d) override;
  void HeldEntityIds(std::vector<std::int64_t>& out) const override { out.push_back(entityId); }
  std::int64_t entityId;
};

/// Entities replaced by others (explode, split, join, trim): undo erases the new
/// ones and restores the old ones; redo the other way.
class CUndoExplode : public CUndoRecord {
 public:
  CUndoExplode(std::vector<std::int64_t> oldIds, std::vector<std::int64_t> newIds, std::int16_t k = kUndoExplode)
      : CUndoRecord(k), oldIds(std::move(oldIds)), newIds(std::move(newIds)) {}
  void Undo(GxDrawing& d) override;
  void Redo(GxDrawing& d) override;
  void HeldEntityIds(std::vector<std::int64_t>& out) const override {
    out.insert(out.end(), oldIds.begin(), oldIds.end());
    out.insert(out.end(), newIds.begin(), newIds.end());
  }
  /// Gone for good, the side the next apply gives back leaves it only destroying
  /// the other side: it lasts no longer.
  bool OutlivesEntities(const std::unordered_set<std::int64_t>& gone, bool done) override;
  std::vector<std::int64_t> oldIds;
  std::vector<std::int64_t> newIds;
};

/// Entities made by a copy or connection: undo erases them, redo un-erases them.
class CUndoSelCopy : public CUndoRecord {
 public:
  CUndoSelCopy(std::vector<std::int64_t> ids, std::int16_t k = kUndoSelCopy) : CUndoRecord(k), ids(std::move(ids)) {}
  void Undo(GxDrawing& d) override;
  void Redo(GxDrawing& d) override;
  void HeldEntityIds(std::vector<std::int64_t>& out) const override { out.insert(out.end(), ids.begin(), ids.end()); }
  std::vector<std::int64_t> ids;
};

/// A selection edit: the edited ids and the edit's values.
class CUndoSelEdit : public CUndoRecord {
 public:
  enum Edit : int { kMove = 1, kScale = 2, kRotate = 3, kMirror = 4, kErase = 5, kAlign = 6 };
  CUndoSelEdit(int edit, std::vector<std::int64_t> ids, const double values[4])
      : CUndoRecord(kUndoSelEdit), edit(edit), ids(std::move(ids)) {
    for (int i = 0; i < 4; ++i) this->values[i] = values[i];
  }
  void Undo(GxDrawing& d) override;
  void Redo(GxDrawing& d) override;
  void HeldEntityIds(std::vector<std::int64_t>& out) const override { out.insert(out.end(), ids.begin(), ids.end()); }
  int edit;
  std::vector<std::int64_t> ids;
  double values[4];
  // Align moves each entity by its own vector (dx, dy per id).
  std::vector<double> moves;
};

/// Polyline vertex change (operation 0 deleted, 1 added, 2 reversed, 3 new start)
/// and vertex reduction; the polyline subsystem registers how they are applied.
class CUndoPlineVer : public CUndoRecord {
 public:
  CUndoPlineVer(std::int16_t k, std::int64_t ent, int op, int index, CGePoint p, CGePoint oldFirst)
      : CUndoRecord(k), entityId(ent), operation(op), index(index), point(p), oldFirst(oldFirst) {}
  void Undo(GxDrawing& d) override;
  void Redo(GxDrawing& d) override;
  void HeldEntityIds(std::vector<std::int64_t>& out) const override { out.push_back(entityId); }
  std::int64_t entityId;
  int operation;
  int index;
  CGePoint point;
  CGePoint oldFirst;
  std::vector<std::uint8_t> payload;  // CUndoPlineReduce: the removed vertices
};
/// Applies a polyline vertex record to its entity (redo true) or undoes it.
/// The handler may keep in the record's payload what redo needs (a vertex's values).
using GxPlineUndoHandler = void (*)(GxDbEntity* polyline, CUndoPlineVer& record, bool redo);
void RegisterPlineUndoHandler(GxPlineUndoHandler handler);

/// The undo list of a drawing: groups of records, a redo position, a group-open
/// flag and a recording flag (records are made only when both are set).
class GxUndoList {
 public:
  explicit GxUndoList(GxDrawing* drawing) : drawing_(drawing) {}
  ~GxUndoList() { Clear(); }
  GxUndoList(const GxUndoList&) = delete;
  GxUndoList& operator=(const GxUndoList&) = delete;

  bool IsGroupOpen() const { return depth_ > 0; }
  bool IsRecording() const { return recording_; }
  void SetRecording(bool on) { recording_ = on; }
  /// Group open and recording on.
  bool CanRecord() const;
  /// A number of the open outermost group that no other group of this list shares
  /// (0 while none is open): lets an edit tell whether it lies in the group that
  /// recorded an entity's add.
  std::uint64_t OpenGroupSerial() const { return depth_ > 0 ? openedGroups_ : 0; }

  /// Opens a group (nested calls count); the first drops the redo groups.
  void BeginGroup();
  /// Opens a group as BeginGroup does, but the redo groups go only when it ends
  /// holding records: for an edit that cannot tell beforehand whether it changes
  /// anything.
  void BeginGroupKeepingRedo();
  /// Closes the group; a group holding records becomes one undo step.
  void EndGroup();
  /// Appends a record to the open group when recording; false (record dropped) otherwise.
  bool Add(std::unique_ptr<CUndoRecord> record);
  /// Appends a record to the open group, or as a step of its own when none is
  /// open, without testing the recording flag.
  void AddAlways(std::unique_ptr<CUndoRecord> record);

  bool AddEntity(const GxDbEntity* entity);
  void AddExplode(std::vector<std::int64_t> oldIds, std::vector<std::int64_t> newIds);
  bool AddConn(std::vector<std::int64_t> ids);
  bool AddSelCopy(std::vector<std::int64_t> ids);
  bool AddPlineVer(const GxDbEntity* pline, int index, const CGePoint& p);
  /// `vertex`: the deleted vertex's values, which undo puts back (see the handler).
  bool AddPlineDelete(const GxDbEntity* pline, int index, const CGePoint& p, std::vector<std::uint8_t> vertex = {});
  bool AddPlineReverse(const GxDbEntity* pline);
  bool AddPlineStart(const GxDbEntity* pline, int index, const CGePoint& p, const CGePoint& oldFirst);
  /// Vertex reduction (kind 14): the removed vertices as the polyline encodes them.
  bool AddPlineReduce(const GxDbEntity* pline, std::vector<std::uint8_t> removed);

  bool CanUndo() const { return position_ > 0; }
  bool CanRedo() const { return position_ < groups_.size(); }
  /// Undoes one group; false when there is nothing to undo.
  bool Undo();
  bool Redo();
  void Clear();
  /// Keeps an object undo took out of the drawing (a table record) for the undo
  /// list's life: entities that undo erased may still name it.
  void Keep(std::unique_ptr<CQvObject> object) {
    if (object) kept_.push_back(std::move(object));
  }
  /// Records held outside their tables that an undo or redo can still put back
  /// (not those kept only for the list's life).
  std::vector<const GxDbTableRecord*> HeldRecords() const;
  /// The record ids the steps of this list can give an entity back.
  std::vector<std::int64_t> HeldRecordIds() const;
  /// The ids of the entities the steps of this list edit or give back.
  std::vector<std::int64_t> HeldEntityIds() const;
  /// Takes out every record that edits or gives back one of these entities (they
  /// are about to go for good, their edit kept by a step of its own), and the steps
  /// left empty; the redo position keeps to the steps that stay. Answers how many
  /// records went.
  /// Records that give back or order one of the `records` (a block, by id) go too,
  /// unless they can let go of them (LetGoOfRecords).
  std::size_t DropRecordsNaming(const std::vector<std::int64_t>& entities, const std::vector<std::int64_t>& records = {});
  /// Table records freed for good: the steps that only order them forget them (and
  /// go when that leaves them nothing to do); no step is left to reach them.
  void ForgetRecords(const std::vector<std::int64_t>& ids) {
    if (!ids.empty()) DropRecordsNaming({}, ids);
  }
  /// Entities gone for good (purged, cleared): the records that name only them
  /// could do nothing any more, so they leave the list, and so does a step left
  /// empty; undo and redo then go on with the steps that still do something.
  void ForgetEntities(const std::vector<std::int64_t>& ids);
  /// Called by a step that could not do what it records (the record or entity it
  /// names is gone): the undo or redo running answers false.
  void NoteStepFailed() { stepFailed_ = true; }
  /// Frees what was kept for the list's life: after a load nothing names it.
  void DropKept() { kept_.clear(); }
  std::size_t PendingSize() const { return pending_.size(); }
  /// Drops the open group's records from `size` on (an edit that keeps no undo
  /// takes back what its parts recorded).
  void DropPendingFrom(std::size_t size) {
    if (size < pending_.size()) pending_.resize(size);
  }
  /// Moves the open group's last record to `index`, so that it is undone after
  /// the records from there on (records that name what it holds).
  void MoveLastTo(std::size_t index);
  std::size_t GroupCount() const { return groups_.size(); }
  /// Records of the open group (tests and callers that inspect it).
  const std::vector<std::unique_ptr<CUndoRecord>>& Pending() const { return pending_; }
  const std::vector<std::unique_ptr<CUndoRecord>>* Group(std::size_t i) const {
    return i < groups_.size() ? &groups_[i] : nullptr;
  }

 private:
  // Takes out the records `drop` picks (told whether undo applies the record next)
  // and the steps left empty, keeping the redo position to the steps that stay;
  // answers how many records went.
  std::size_t RemoveRecordsIf(const std::function<bool(const std::unique_ptr<CUndoRecord>&, bool done)>& drop);

  GxDrawing* drawing_;
  std::vector<std::unique_ptr<CQvObject>> kept_;
  bool recording_ = true;
  int depth_ = 0;
  std::uint64_t openedGroups_ = 0;
  std::vector<std::unique_ptr<CUndoRecord>> pending_;
  std::vector<std::vector<std::unique_ptr<CUndoRecord>>> groups_;
  std::size_t position_ = 0;
  bool stepFailed_ = false;
};
