#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/database/contour_chain.h"
#include "engine/database/entity.h"
#include "engine/database/paper_size.h"
#include "engine/database/sel_set.h"
#include "engine/database/table_record.h"
#include "shared/geometry/ge_extents.h"

class GxDbBlockTable;
class GxProgress;

/// Page setup of a paper layout.
struct GxPageSetup {
  static constexpr std::size_t kMaxLayoutName = 63;
  std::u16string layoutName;
  std::int32_t paperId = 100;  // 100 unlimited
  std::uint8_t landscape = 0;
  double paperWidth = 0.0;
  double paperHeight = 0.0;
  /// Whether the layout has a paper at all; model space and named blocks have none.
  std::uint8_t hasPaper = 1;
  std::int32_t tabOrder = 0;
  // What printing the block takes over: the print window (world box), the offsets of
  // the print from the paper edge in millimetres, the scale in paper millimetres per
  // drawing unit (0: full size in the layout's units, 25.4 for inches), the two
  // option flags (scale lineweights with the print, print in black) and the copies.
  GxExtents printWindow;
  double printOffsetX = 0.0;
  double printOffsetY = 0.0;
  double printScale = 0.0;
  std::uint8_t printScaleLineweights = 0;
  std::uint8_t printMonochrome = 0;
  std::int32_t printCopies = 1;

  /// The paper as a size record (unlimited while the id is 100).
  GxPaperSize Paper() const;
  void SetPaper(const GxPaperSize& paper);
  /// The paper rectangle from (0, 0): 100 x 100 when unlimited, the oriented size
  /// in millimetres, or in inches for the insertion-unit code 1.
  GxExtents GetPaperRect(int units = 4) const;
  /// Empty without paper; otherwise the paper's name (or "w x h mm" for a
  /// user-defined size with one decimal), then ", " and the orientation text; only
  /// the name for an unlimited paper.
  std::u16string GetPaperText() const;
};

/// Creator of an entity kind for the block's factory: constructs an empty entity of
/// the kind and appends it to the block (GxDbBlock::AppendEntity); null on failure.
using GxEntityCreator = GxDbEntity* (*)(GxDbBlock* block);
/// Registers the creator of a type code (the entity subsystems register theirs).
void RegisterEntityType(std::int16_t typeCode, GxEntityCreator creator);
/// Removes a registration (tests).
void UnregisterEntityType(std::int16_t typeCode);
GxEntityCreator FindEntityCreator(std::int16_t typeCode);
/// Called by the block reader after an entity of the type was read (the polyline
/// registers the split of old multi-path records here); false fails the load.
using GxEntityLoadedHook = bool (*)(GxDbBlock* block, GxDbEntity* entity);
void RegisterEntityLoadedHook(std::int16_t typeCode, GxEntityLoadedHook hook);
/// Split operation of an entity kind (line, polyline, circle, arc): appends the
/// pieces to the block and returns their number.
using GxSplitOperation = int (*)(GxDbEntity* entity, int parts, GxDbBlock* block);
void RegisterSplitOperation(std::int16_t typeCode, GxSplitOperation split);
/// Reverse operation of an entity kind (line, polyline, arc, circle, rectangle):
/// turns the entity's direction and marks it changed; false when it did nothing.
using GxReverseOperation = bool (*)(GxDbEntity* entity);
void RegisterReverseOperation(std::int16_t typeCode, GxReverseOperation reverse);
/// Maker of block references (registered by the references subsystem): appends a
/// reference to `referenced` in `into` with undo recording and host events held off.
using GxBlockRefMaker = GxDbEntity* (*)(GxDbBlock* into, GxDbBlock* referenced, const CGePoint& insertion,
                                        double xScale, double yScale, double angle);
void RegisterBlockRefMaker(GxBlockRefMaker maker);
/// Join operation of the polyline subsystem: makes one polyline (or the entities
/// that replace the selection) from the candidates, appended to the block, and
/// lists the candidates it used in `used`. Returns the new entities' number.
using GxJoinOperation = int (*)(GxDbBlock* block, const std::vector<GxDbEntity*>& candidates, double tolerance,
                                std::vector<GxDbEntity*>& used, GxDbEntity** polyline);
void RegisterJoinOperation(GxJoinOperation join);

/// The hatch's update for a changed boundary entity (registered by the hatch):
/// false when the hatch does not use the entity; otherwise it drops its
/// associativity when the entity is erased, recomputes itself and answers true.
using GxAssocHatchUpdate = bool (*)(GxDbEntity* hatch, GxDbEntity* boundary);
void RegisterAssocHatchUpdate(GxAssocHatchUpdate update);
/// The hatch's filling of a shape with lines (registered by the hatch): a new shape
/// of the block, or null.
using GxHatchShapeOperation = GxDbEntity* (*)(GxDbBlock* block, GxDbEntity* source, double spacing, double angle,
                                             int mode);
void RegisterHatchShapeOperation(GxHatchShapeOperation operation);

/// Parameters of the rectangular and polar arrays of the selection.
struct GxArrayParams {
  // Rectangular.
  int columns = 1;
  int rows = 1;
  double columnDistance = 0.0;
  double rowDistance = 0.0;
  double angle = 0.0;
  int order = 0;  // 0 rows alternating, 1 rows, 2 columns alternating, 3 columns
  // Polar.
  int method = 0;  // 0 items and angle to fill, 1 items and angle between, 2 fill and between
  int items = 0;
  double fillAngle = 0.0;
  double itemAngle = 0.0;
  bool clockwise = false;
  CGePoint centre;
  CGePoint objectPoint;
  // Each array kind keeps its own choice: rectangular copies stay upright at first,
  // circular ones turn with their place.
  bool rotateRectItems = false;
  bool rotatePolarItems = true;
};

/// Definition record of GxDbBlock::SelToBlock.
struct GxBlockDefParams {
  std::u16string name;
  CGePoint basePoint;
  int objects = 0;  // 0 retain, 1 convert to a reference, 2 delete
  std::u16string description;
  GxDbBlock* existing = nullptr;  // block to redefine, or none
};

/// A block of entities: model space (kind 1), a paper layout (2) or a named block (3).
class GxDbBlock : public GxDbTableRecord {
 public:
  // A block holds at most this many entities read from a file.
  static constexpr std::int64_t kMaxFileEntities = 50000000;

  GxDbBlock(GxDrawing* drawing, std::uint8_t blockKind);
  ~GxDbBlock() override;

  bool Save(CQvStream& stream) const override;
  bool Load(CQvStream& stream) override;
  void CopyFrom(const GxDbTableRecord& other) override;
  /// The record's properties, and 4801 and 4802, the base point's x and y.
  int GetProp(int id, GxPropValue& value) const override;
  int SetProp(int id, const GxPropValue& value) override;

  GxDrawing* Drawing() const { return drawing_; }
  std::uint8_t BlockKind() const { return blockKind_; }
  CQvList& Entities() { return entities_; }
  const CQvList& Entities() const { return entities_; }
  GxDbEntity* FirstEntity() const { return static_cast<GxDbEntity*>(entities_.Head()); }
  GxDbEntity* LastEntity() const { return static_cast<GxDbEntity*>(entities_.Tail()); }
  static GxDbEntity* NextOf(const GxDbEntity* e) { return static_cast<GxDbEntity*>(e->Next()); }
  static GxDbEntity* PrevOf(const GxDbEntity* e) { return static_cast<GxDbEntity*>(e->Prev()); }
  GxSelSet& Selection() { return sel_; }
  const GxSelSet& Selection() const { return sel_; }

  // ---- Adding entities ----------------------------------------------------------
  /// Appends a new entity with the drawing's next id and current layer, linetype,
  /// linetype scale (0.001..1000 only), colour, lineweight and fill colour; flags it
  /// changed. The engine context's copy list takes it while set. Raises no event.
  GxDbEntity* AppendEntity(std::unique_ptr<GxDbEntity> entity);
  /// Creates an empty entity of a type code through the registered creator; an
  /// unregistered code gives a custom entity of that kind.
  GxDbEntity* NewEntity(std::int16_t typeCode);
  /// A custom entity of a host kind.
  GxDbEntity* AddCustom(std::int32_t customKind);
  /// The ending of every add function: clears the one-shot skip mark and reports
  /// nothing when it was set, else NotifyEntAdded (no group of its own). True when
  /// the entity was announced.
  bool AnnounceAdded(GxDbEntity* entity);
  /// Deletes the last entity and gives its id back to the drawing's counter.
  std::int64_t DeleteLastEntity();

  // ---- Finding and marking ------------------------------------------------------------
  /// Marker result of GetEntAtPoint when the pick filter refused an entity.
  static GxDbEntity* RefusedPick() { return reinterpret_cast<GxDbEntity*>(std::uintptr_t{1}); }
  /// The topmost entity the pick square hits within the tolerance; null when none.
  GxDbEntity* GetEntAtPoint(const GxExtents& pick, double tolerance);
  /// Sets flag 0x200 on every entity the rectangle selects; their number.
  int MarkEntsInRect(const GxExtents& rect, bool crossing, bool inside = false);
  /// Selects or toggles the marked entities and clears the marks.
  void ApplyMarkedSelection(bool shift, bool addMode);
  /// True when the picking filters let the entity through (shared by picks).
  bool PassesPickFilters(const GxDbEntity* e) const;
  GxDbEntity* FindEntity(std::int64_t id) const;
  int CountEntities() const;

  // ---- Selection -------------------------------------------------------------------------
  void SelectAll();
  bool SelectEntity(GxDbEntity* entity, bool select);
  void UnselectAll();
  bool GetSelectionBox(GxExtents& out) const;
  /// The same box; false when all four values are 0.
  bool GetSelExtents(GxExtents& out) const { return GetSelectionBox(out); }

  // ---- Selection edits (each records one undo record) ------------------------------------
  int SelErase();
  int SelMove(const CGePoint& vector, bool copy, bool selectCopies);
  int SelScale(const CGePoint& base, double factor, bool copy, bool selectCopies);
  int SelRotate(const CGePoint& base, double angle, bool copy, bool selectCopies);
  int SelMirror(const CGePoint& p1, const CGePoint& p2, bool copy, bool selectCopies);
  int SelExplode();
  /// Splits the selected lines, polylines, circles and arcs into 2..1000 parts
  /// through the registered split operation.
  int SelSplit(int parts);
  int SelAlign(int mode, const CGePoint& point);
  void SelToFront();
  void SelToBack();
  /// Offers a changed boundary entity (flag 0x40000) to every hatch of the block;
  /// true when at least one hatch was updated.
  bool UpdateAssocHatches(GxDbEntity* entity);
  /// Fills the source's closed outlines with lines `spacing` apart at `angle` into
  /// a new shape of this block: mode 1 line parts, 2 polylines through the
  /// scan-line paths, 3 one polyline per span. Null when nothing fills.
  GxDbEntity* HatchShape(GxDbEntity* source, double spacing, double angle, int mode);
  /// Rectangular array of the selected entities: copies at every offset but the
  /// first, each announced; with rotate-items and an angle the selection turns too.
  /// Returns the number of copies.
  int ArrayRect(const GxArrayParams& p);
  /// Polar array of the selected entities about the centre; the number of copies.
  int ArrayPolar(const GxArrayParams& p);
  /// Union of the extents of the selected polylines, circles, arcs, ellipses and
  /// rectangles; false (box all zero) when there is none.
  bool GetHatchBoundsBox(GxExtents& out) const;
  /// Size of the block's unit over the drawing's insertion unit (1 when equal or 0).
  double GetUnitFactor() const;
  /// Makes (or redefines) a named block from copies of the selected entities;
  /// objects 1 adds a reference at the base point and erases the entities,
  /// 2 erases them. Null on failure.
  /// Joins the selected pieces through the registered join operation; erases the
  /// pieces it used (not those protected), records one CUndoJoin, empties the
  /// selection. False when nothing was joined.
  bool SelJoin(double tolerance, GxDbEntity** polyline);
  /// The same over the given entities of this block (the whole-block join).
  bool JoinEntities(const std::vector<GxDbEntity*>& candidates, double tolerance, GxDbEntity** polyline);
  /// Chains line and arc edges (a list of GxEntPtr) end to end into paths, arcs as
  /// their points for 64 segments per full circle (ChainEntityContours).
  static bool ChainEdges(const CQvList& edges, std::vector<GxContour>& paths, bool& closed,
                         double tolerance = 1e-4);
  GxDbBlock* SelToBlock(const GxBlockDefParams& def, GxDbEntity** reference, bool unselect);
  /// Moves the current grip of the selection to the point: a box grip moves,
  /// rotates or scales the selection; an entity grip goes through PutGrip.
  bool DragGrip(const CGePoint& point, bool keepProportions, bool copy = false);
  /// Appends copies of the source block's entities (only those flagged 0x400 with
  /// `onlyMarked`, which are then selected), binding layers and linetypes by name.
  int CopyFromBlock(const GxDbBlock& source, bool clearFirst, bool onlyMarked);
  /// A block reference through the registered maker, announced as add functions do.
  GxDbEntity* AddBlockRef(GxDbBlock* referenced, const CGePoint& insertion, double xScale, double yScale,
                          double angle);
  int SetSelectionColor(std::int32_t color);

  // ---- Order and content ----------------------------------------------------------------
  /// The most recently added polyline (walking from the tail) that is not erased,
  /// not closed and has at least two vertices (its properties 5302 and 5303); null
  /// when there is none.
  GxDbEntity* FindLastOpenPolyline() const;
  /// The same for multi-lines (their properties 5355 closed and 5354 vertex count).
  GxDbEntity* FindLastOpenMline() const;
  /// Turns the entity's direction through its kind's registered reverse
  /// operation; false for kinds without one. The block itself is not consulted.
  bool ReverseEntity(GxDbEntity* entity);
  /// Among the shown entities (IsVisible) other than the segment that touch the
  /// box, the crossing point with the segment strictly inside the box that lies
  /// nearest to the box centre; false when there is none.
  bool IntersectRayWithEnts(const GxDbEntity& segment, const GxExtents& box, CGePoint& out) const;
  void EntToTop(GxDbEntity* e);
  void EntToBottom(GxDbEntity* e);
  /// Regroups the entities by the layer table's order, keeping their order per
  /// layer. A progress box, when given, opens once 10000 entities have been handled.
  void SortByLayers(GxProgress* progress = nullptr);
  /// Empties the selection and deletes the entities (on the layer, or all).
  void Clear(const GxDbLayer* layer = nullptr);
  /// Scales every entity that is not erased about the point; nothing unless both
  /// factors are above 0.
  void ScaleEntities(const CGePoint& base, double sx, double sy);
  /// Clears the temporary flag (0x80) of every entity carrying it, recomputes it
  /// and grows the extents; their number.
  int ClearTemporaryFlags();

  // ---- Extents -------------------------------------------------------------------------------
  /// Grows the extents by the entity, or recomputes them from all shown entities.
  void UpdateExtents(const GxDbEntity* entity = nullptr);
  /// Runs UpdateExtents of every changed entity, then the block's; true when
  /// nothing stays stale.
  bool UpdateChangedEntities();
  void RecalcExtents() { UpdateChangedEntities(); }
  /// The extents, (0, 0)-(100, 100) when empty.
  GxExtents GetExtents() const;
  std::int32_t GetInsUnits() const;

  // ---- Fields --------------------------------------------------------------------------------
  CGePoint basePoint;
  GxExtents extents;
  GxExtents savedView;
  std::int32_t insUnits = 0;
  std::uint8_t insertOnlyGrip = 0;
  std::uint8_t extentsValid = 0;
  /// Command preview / creation in progress: setters store values without reports.
  std::uint8_t reportsSuspended = 0;
  /// One-shot: the next add function skips its entity-added announcement.
  std::uint8_t skipAddReport = 0;
  std::uint8_t inCallback = 0;
  std::uint8_t usesFillAlpha = 0;
  GxPageSetup page;
  void* shape = nullptr;  // shape whose temporary block this is
  CQvList activeViewports;

 private:
  /// Erased, hidden, clip rectangles, construction lines and (unless the drawing
  /// includes them) entities on layers that are off leave the extents alone.
  bool CountsForExtents(const GxDbEntity* e) const;
  // The box of the entities of the walk's array, summed on several threads; false
  // (and nothing summed) when one of them is changed and must be brought up to date,
  // or has a box that is not all numbers.
  bool SumUnchangedOnThreads(GxExtents& box, bool& any) const;
  // Common part of the selection transforms.
  template <class Edit>
  int SelTransform(bool copy, bool selectCopies, int undoKind, const double* params, int eventId, Edit edit);

  friend class GxDrawing;  // rebinds blocks when a read drawing replaces its content
  GxDrawing* drawing_;
  std::uint8_t blockKind_;
  CQvList entities_;
  GxSelSet sel_;
  // The entities of the block in list order, as the last walk of
  // UpdateChangedEntities found them, and the list's change number then: while the
  // number is the same the list holds exactly these, in this order, and the next walk
  // goes through them here, asking for each entity a few steps ahead instead of
  // waiting for every link in turn.
  std::vector<GxDbEntity*> walkOrder_;
  std::uint64_t walkChanges_ = 0;
  bool walkOrderValid_ = false;
};

/// Blocks of a drawing: model space first, layouts and named blocks, in table order.
class GxDbBlockTable : public GxDbSymbolTable {
 public:
  explicit GxDbBlockTable(GxDrawing* d) : GxDbSymbolTable(d, gx::kTableBlock) {}
  std::unique_ptr<GxDbTableRecord> NewRecord() const override;

  /// While set, a block an import refills is handed to it instead of being cleared
  /// (an undo step keeps the old entities, erased, to give them back).
  std::function<void(GxDbBlock&)> refillWatch;

  GxDbBlock* ModelSpace() const { return static_cast<GxDbBlock*>(First()); }
  GxDbBlock* FindBlock(std::u16string_view name) const { return static_cast<GxDbBlock*>(FindByName(name)); }
  /// A named block (kind 3) with the next id; null when the name exists.
  GxDbBlock* AddNamed(std::u16string_view name);
  /// A paper layout with a unique layout name ("Layout%d" when none given).
  GxDbBlock* AddPaperBlock(std::u16string_view name);
  /// False when a non-empty name is used; an empty name takes "Block %d" (1..999).
  bool NameBlock(GxDbBlock* block, std::u16string_view name);
  bool RenameLayout(GxDbBlock* block, std::u16string_view name);
  bool Delete(GxDbTableRecord* record) override;
  /// A named block holding copies of the source's entities; null when the name exists.
  GxDbBlock* AddCopy(std::u16string_view name, const GxDbBlock& source);
  /// The block of this drawing for a block of another drawing: found or added by
  /// name; an existing one is refilled with reload mode 1 (mode 2 asks the
  /// registered question, other modes keep it); one already handled in this
  /// operation (flag 0x2) is returned as it is.
  GxDbBlock* ImportBlock(const GxDbBlock& source, int reloadMode);
  /// A block made of another drawing's model space, named as given or after the
  /// drawing's file name; its description becomes that file path.
  GxDbBlock* ImportDrawing(std::u16string_view name, GxDrawing& other, int reloadMode);
  /// The model space of a native file (read into a drawing of its own) as one
  /// named block (ImportDrawing); null with the reader's message when the file
  /// cannot be read.
  GxDbBlock* AddFromFile(std::u16string_view name, std::u16string_view path, int reloadMode,
                         std::u16string* message);
  /// The named block of that name from a native file, or with an empty name every
  /// named block of the file (the last one imported is returned), each through
  /// ImportBlock with the reload mode; null when the file cannot be read (with the
  /// reader's message) or holds no such block.
  GxDbBlock* ImportFromFile(std::u16string_view name, std::u16string_view path, int reloadMode,
                            std::u16string* message);
};

/// Question asked before an existing block is redefined by an import (reload mode
/// 2); the dialogs subsystem registers it. Without one the block is kept.
using GxAskBlockReload = bool (*)(const GxDbBlock& existing);
void RegisterAskBlockReload(GxAskBlockReload ask);

