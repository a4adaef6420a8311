#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/database/db_constants.h"
#include "engine/database/prop_value.h"
#include "shared/util/qv_list.h"

class CQvStream;
class GxDbSymbolTable;
struct GxXData;
class GxDrawing;

/// A named record of a drawing's symbol table. The CQvObject header carries the
/// table kind, the marker 2009 and the object id (key).
///
/// Virtual operations in order: destructor, Save, Load, CopyFrom, BindRefs,
/// GetProp, SetProp.
class GxDbTableRecord : public CQvObject {
 public:
  static constexpr std::size_t kMaxName = 255;
  static constexpr std::size_t kMaxDescription = 1023;

  explicit GxDbTableRecord(std::int16_t tableKind);
  ~GxDbTableRecord() override;
  GxDbTableRecord(const GxDbTableRecord&) = delete;
  GxDbTableRecord& operator=(const GxDbTableRecord&) = delete;

  /// Writes the common record part (id, name, description, flags, order) and then
  /// the record's own fields.
  virtual bool Save(CQvStream& stream) const;
  /// Reads what Save wrote, for the stream's file version.
  virtual bool Load(CQvStream& stream);
  /// Takes the record data (not the id, name or table) of a record of the same kind.
  virtual void CopyFrom(const GxDbTableRecord& other);
  /// Binds references by id after a load, or by name to this drawing after a copy
  /// from `source`.
  virtual bool BindRefs(GxDrawing* source);
  virtual int GetProp(int id, GxPropValue& value) const;
  virtual int SetProp(int id, const GxPropValue& value);

  std::int16_t TableKind() const { return kind; }
  std::int64_t Id() const { return key; }
  const std::u16string& Name() const { return name_; }
  /// Sets the name, cut to 255 characters (the reader's limit).
  void SetName(std::u16string_view name);
  const std::u16string& Description() const { return description_; }
  /// Sets the description, cut to 1023 characters (the reader's limit).
  void SetDescription(std::u16string_view text);
  /// The record's name, or the language text of a special record.
  std::u16string GetDisplayName() const;
  /// Record id from the hexadecimal text (0 when empty).
  void SetIdFromText(std::u16string_view text);

  GxDbSymbolTable* Table() const { return table_; }
  GxDrawing* Drawing() const;

  std::uint32_t flags = 0;
  std::int32_t order = 0;  // list order, larger first
  std::int32_t useCount = 0;
  std::uint64_t serial = 0;  // library-wide running number, not saved

  /// The record's extended data (none when null); kept in memory only.
  const GxXData* XData() const { return xdata_.get(); }
  /// Replaces it with a copy of `xdata` (none, or an empty or oversized block, clears it).
  void SetXData(const GxXData* xdata);

 protected:
  friend class GxDbSymbolTable;
  bool SaveRecordBase(CQvStream& stream) const;
  bool LoadRecordBase(CQvStream& stream);

  GxDbSymbolTable* table_ = nullptr;
  std::u16string name_;
  std::u16string description_;
  std::unique_ptr<GxXData> xdata_;
};

/// Sort order of records in lists: higher order value first (unsigned), then
/// names ignoring case.
int CompareTableRecords(const GxDbTableRecord* a, const GxDbTableRecord* b);

/// The records of one kind of a drawing, in table order, with a current record.
class GxDbSymbolTable {
 public:
  GxDbSymbolTable(GxDrawing* drawing, std::int16_t kind);
  virtual ~GxDbSymbolTable();
  GxDbSymbolTable(const GxDbSymbolTable&) = delete;
  GxDbSymbolTable& operator=(const GxDbSymbolTable&) = delete;

  /// A new empty record of the table's kind, not yet in the table.
  virtual std::unique_ptr<GxDbTableRecord> NewRecord() const = 0;

  std::int16_t Kind() const { return kind_; }
  GxDrawing* Drawing() const { return drawing_; }
  CQvList& Records() { return records_; }
  const CQvList& Records() const { return records_; }
  GxDbTableRecord* First() const { return static_cast<GxDbTableRecord*>(records_.Head()); }
  static GxDbTableRecord* NextOf(const GxDbTableRecord* r) { return static_cast<GxDbTableRecord*>(r->Next()); }
  std::size_t Count() const { return records_.Count(); }

  /// Appends a record: gives it the drawing's next object id when it has none and
  /// the next serial number; returns it.
  GxDbTableRecord* Add(std::unique_ptr<GxDbTableRecord> record);
  /// Case-insensitive lookup; null when none.
  GxDbTableRecord* FindByName(std::u16string_view name) const;
  GxDbTableRecord* FindById(std::int64_t id) const;
  GxDbTableRecord* FindBySerial(std::uint64_t serial) const;
  /// The first of format % n (n = first..last) that no record uses, or empty.
  std::u16string FreeName(const char* format, int first, int last) const;
  /// The record of the same name, or a copy of `other` added under that name.
  GxDbTableRecord* FindOrCopy(const GxDbTableRecord& other);

  GxDbTableRecord* Current() const { return current_; }
  bool SetCurrent(GxDbTableRecord* record);
  bool SetCurrentById(std::int64_t id);

  /// Deletes a record; refused for a built-in (0x80) record or one in use. The first
  /// record becomes current when the current one goes.
  virtual bool Delete(GxDbTableRecord* record);
  /// False for a built-in record or a name another record has (case ignored); an
  /// empty name leaves the name and answers true.
  bool RenameRecord(GxDbTableRecord* record, std::u16string_view name);
  /// Frees the extended data of every record.
  void ClearXData();
  /// Deletes every record marked deleted (bit 31).
  int PurgeMarked();
  /// Takes a record out of the list (undo keeps it): it then belongs to no table,
  /// so that its handle is refused until it is put back. Null when not one of ours.
  std::unique_ptr<GxDbTableRecord> TakeOut(GxDbTableRecord* record);
  /// Puts a record taken out back after `prev` (first when null); null when refused.
  GxDbTableRecord* PutBack(std::unique_ptr<GxDbTableRecord>& record, CQvObject* prev);
  /// Kept for callers that rebuild after adding; lookups walk the list.
  void RebuildIndex() {}

  /// Writes the records and the current record's id.
  bool Save(CQvStream& stream) const;
  /// Reads the records (into an empty table); checks counts against the stream.
  /// The table keeps an id index until EndLoad, so that reading entities that
  /// name records stays linear however many records a file holds.
  bool Load(CQvStream& stream);
  void EndLoad() { loadIndex_.reset(); }

 protected:
  friend class GxDrawing;
  GxDrawing* drawing_;
  std::int16_t kind_;
  CQvList records_;
  GxDbTableRecord* current_ = nullptr;
  std::unique_ptr<std::unordered_map<std::int64_t, GxDbTableRecord*>> loadIndex_;
};
