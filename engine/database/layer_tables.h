#pragma once

#include <vector>

#include "engine/database/table_record.h"

class GxDbLinetype;

/// A layer. Its state flags share the record's flags word: 0x2 locked, 0x4 not
/// printed, 0x8 off, 0x10 not listed, 0x80 the built-in layer "0", 0x800 no snap.
class GxDbLayer : public GxDbTableRecord {
 public:
  GxDbLayer() : GxDbTableRecord(gx::kTableLayer) {}
  bool Save(CQvStream& stream) const override;
  bool Load(CQvStream& stream) override;
  void CopyFrom(const GxDbTableRecord& other) override;
  bool BindRefs(GxDrawing* source) override;
  int GetProp(int id, GxPropValue& value) const override;
  int SetProp(int id, const GxPropValue& value) override;

  bool IsLocked() const { return flags & gx::kLayerLocked; }
  bool IsOff() const { return flags & gx::kLayerOff; }
  /// Switches the layer on or off and tells the host (event 303, property 4115).
  void SetOff(bool off);
  /// Raises host event 303 for the property and tells the table-change listener.
  void NotifyChanged(int propId);

  std::int32_t color = gx::PaletteColor(7);
  std::int32_t fillColor = gx::PaletteColor(7);
  GxDbLinetype* linetype = nullptr;
  std::int32_t lineweight = gx::kLweightDefault;
  std::int32_t drawOrder = 0;
  std::uint8_t rememberedOn = 1;

 private:
  std::int64_t linetypeId_ = 0;  // between Load and BindRefs
};

/// A change of the layer table as the engine's own follower sees it: the drawing,
/// the layer (none when the table as a whole changed) and the property id (4115
/// for the on/off state, 0 for the table).
struct GxTableChange {
  GxDrawing* drawing = nullptr;
  GxDbLayer* layer = nullptr;
  int propId = 0;
};
/// The engine's follower of table changes (the windows and the layer window): it
/// hears every change after the host's procedure for event 303, whether or not
/// the host has one. None by default.
using GxTableChangeListener = void (*)(const GxTableChange& change);
void SetTableChangeListener(GxTableChangeListener listener);

/// List order of layers by draw order, ascending (for CQvList::Sort of the layer
/// table).
int CompareLayerDrawOrder(const CQvObject* a, const CQvObject* b);

class GxDbLayerTable : public GxDbSymbolTable {
 public:
  explicit GxDbLayerTable(GxDrawing* d) : GxDbSymbolTable(d, gx::kTableLayer) {}
  std::unique_ptr<GxDbTableRecord> NewRecord() const override { return std::make_unique<GxDbLayer>(); }
  /// A new layer at the end; null when the name exists; an empty name takes the
  /// first free "Layer%d" (1..299); no linetype gives the first continuous one.
  GxDbLayer* Add(std::u16string_view name, std::int32_t color, GxDbLinetype* linetype, std::int32_t lineweight);
  GxDbLayer* Find(std::u16string_view name) const { return static_cast<GxDbLayer*>(FindByName(name)); }
  GxDbLayer* CurrentLayer() const { return static_cast<GxDbLayer*>(Current()); }
  /// Raises the layer-table host event 303 and tells the table-change listener.
  void NotifyChanged();
  /// False for the layer "0", an empty name or a name another layer has.
  bool Rename(GxDbLayer* layer, std::u16string_view name);
  /// Isolates the layer (all others off, each remembering its state), or ends the
  /// isolation when it is the isolated one.
  void IsolateLayer(GxDbLayer* layer);
  /// Deletes every layer marked deleted and tells the host once.
  int PurgeDeleted();
  /// Null while the isolated layer is out of the table (deleted, purged, freed).
  GxDbLayer* Isolated() const;
  /// The id of the isolated layer, also while that layer is out of the table (a
  /// delete on the undo list brings it back isolated); 0 when none is.
  std::int64_t IsolatedId() const { return isolatedId_; }
  /// What undo and redo of an isolation give back.
  void SetIsolatedId(std::int64_t id) { isolatedId_ = id; }

 private:
  // Held by id, not by pointer: a layer deleted outside a group is freed at once and
  // one held by an undo step is freed with it, and neither path tells the table.
  // Undo of a delete brings the same id back, and with it the isolation.
  std::int64_t isolatedId_ = 0;
};

/// A linetype: kind in the low two flag bits (0 pattern, 1 continuous, 2 ByBlock,
/// 3 ByLayer), a definition text of comma-separated elements.
class GxDbLinetype : public GxDbTableRecord {
 public:
  static constexpr std::size_t kMaxDefinition = 1023;
  GxDbLinetype() : GxDbTableRecord(gx::kTableLinetype) {}
  bool Save(CQvStream& stream) const override;
  bool Load(CQvStream& stream) override;
  void CopyFrom(const GxDbTableRecord& other) override;

  int LinetypeKind() const { return static_cast<int>(flags & 3u); }
  /// Parses the elements of the text (cut to 1023 characters); false for an empty text.
  bool SetDefinition(std::u16string_view text);
  const std::u16string& Definition() const { return definition_; }

  struct Element {
    double length = 0.0;  // signed: dash > 0, gap < 0, dot 0
    std::u16string text;  // text or shape element "[...]", kept as written
  };
  std::vector<Element> elements;
  double scale = 1.0;
  double patternLength = 0.0;

 private:
  std::u16string definition_;
};

class GxDbLinetypeTable : public GxDbSymbolTable {
 public:
  explicit GxDbLinetypeTable(GxDrawing* d) : GxDbSymbolTable(d, gx::kTableLinetype) {}
  std::unique_ptr<GxDbTableRecord> NewRecord() const override { return std::make_unique<GxDbLinetype>(); }
  /// Null when the name exists.
  GxDbLinetype* Add(std::u16string_view name, std::u16string_view definition, std::u16string_view description);
  GxDbLinetype* Find(std::u16string_view name) const { return static_cast<GxDbLinetype*>(FindByName(name)); }
  /// False for the built-in linetypes, an empty name or a name another one has.
  bool Rename(GxDbLinetype* linetype, std::u16string_view name);
  /// The first linetype of the given kind (1 continuous, 2 ByBlock, 3 ByLayer).
  GxDbLinetype* FirstOfKind(int kind) const;
};
