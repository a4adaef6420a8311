#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/database/block.h"
#include "engine/database/file_sections.h"
#include "engine/database/image_filling.h"
#include "engine/database/layer_tables.h"
#include "engine/database/prop_value.h"
#include "engine/database/style_tables.h"
#include "engine/database/undo.h"
#include "engine/database/view_settings.h"
#include "shared/geometry/ge_extents.h"

class CQvStream;
class GxProgress;
class GxVertex;

/// Angle units of a drawing.
enum GxAngleUnit : int { kAngleDegrees = 0, kAngleDms = 1, kAngleGrads = 2, kAngleRadians = 3, kAngleSurveyor = 4 };

/// The first base of a drawing: the marker the interface checks sits right after the
/// virtual-table pointer.
class GxDrawingHead {
 public:
  virtual ~GxDrawingHead() = default;
  std::int32_t marker = gx::kDrawingMarker;
};

/// The plain settings of a drawing (saved in the file header unless noted).
struct GxDrawingSettings {
  std::int32_t linearPrec = 4;
  std::int32_t angleUnit = kAngleDegrees;
  std::int32_t anglePrec = 0;
  double baseAngle = 0.0;
  std::int32_t clockwise = 0;
  char16_t degreeChar = u'\u00B0';
  char16_t minuteChar = u'\'';
  char16_t secondChar = u'"';
  static constexpr std::int32_t kDefaultCircleRes = 64;
  static constexpr std::int32_t kDefaultSplineRes = 15;
  static constexpr std::int32_t kDefaultTextDetail = 5;
  std::int32_t circleRes = kDefaultCircleRes;    // 3171: 16, 32, 64, 128, 256 or 512
  std::int32_t splineRes = kDefaultSplineRes;    // 3172: 3..50
  std::int32_t textDetail = kDefaultTextDetail;  // 3173: 1..10
  std::int32_t ttCurveRes = 8;
  std::uint8_t explodeCurves = 0;  // 3131
  std::uint8_t explodeBulgePline = 0;  // 3132
  std::uint8_t explodeSimplePline = 0;  // 3133
  std::uint8_t explodeTtText = 0;  // 3134
  std::int32_t curColor = gx::kColorByLayer;
  std::int32_t curFillColor = gx::kColorByLayer;
  std::int16_t curLineweight = gx::kLweightByLayer;
  double curLtScale = 1.0;
  double ltScale = 1.0;
  std::int16_t defaultLineweight = 25;
  double lwScale = 1.0;
  std::int32_t insUnits = 4;
  std::int32_t pointMode = 0;
  double pointSize = 0.0;
  double spiralRadius = 1.0;
  std::uint8_t spiralRadiusOnScreen = 1;
  double spiralTurns = 3.0;
  std::uint8_t spiralClockwise = 0;
  std::uint8_t spiralOuterCircle = 1;
  double mlineScale = 1.0;
  std::int32_t mlineJust = 0;
  std::int32_t barcodeSymbology = 0;
  std::uint8_t barcodesFilled = 1;
  std::int32_t blockRefGripMode = 0;
  std::uint8_t pickUnlocked = 0;  // 3109: picks may take locked entities
  std::uint8_t gripsEnabled = 1;
  std::uint8_t keepThumbnail = 1;
  std::uint8_t extentsInvisible = 1;
  /// The layouts manager's synchronize-zoom switch (not kept in the file).
  std::uint8_t syncZoom = 0;
  double minPixelSize = 0.0001;
  std::int32_t color7 = 0xFFFFFF;  // 3033
  std::int32_t clipRectColor = 0xFF;
  /// Drawing limits (xmin, ymin, xmax, ymax) and their switch; set by the
  /// interface, not kept in the file.
  double limits[4] = {0.0, 0.0, 0.0, 0.0};
  std::uint8_t limitsOn = 0;
};

/// What the view windows take from a drawing, kept in memory only: the file header
/// has no place for these, so loading a file keeps them and a new drawing resets
/// them. Colours are RGB values with red in the low byte; the model-space
/// foreground is `color7`.
struct GxDrawingViewSettings {
  std::int32_t modelBackground = 0x646464;  // 3031
  std::int32_t layoutBackground = 0x646464;  // 3032
  std::int32_t layoutForeground = 0xFFFFFF;  // 3034
  std::int32_t modelCursor = 0x9BE1CD;  // 3035
  std::int32_t layoutCursor = 0x9BE1CD;  // 3036
  std::int32_t paperColor = 0xFFFFFF;  // 3037
  std::int32_t lwDisplayMode = 2;  // 3063: 0 thin, 1 real size, 2 pixel size (`lwScale`)
  /// Largest view scale; 0 = no limit.
  double scaleLimit = 0.0;
  /// Model space is kept on `fixedExtents` while the flag is set.
  bool fixedExtentsOn = false;
  GxExtents fixedExtents;
};

/// Reads or writes a drawing file of another format (the plug-in host registers it);
/// false with a message on failure.
using GxForeignFileHandler = bool (*)(GxDrawing* drawing, std::u16string_view path, bool save,
                                      std::u16string* message);
void RegisterForeignFileHandler(GxForeignFileHandler handler);

/// Reads the points of a point array (type 304) again from its stored file, with
/// the load's progress box (registered by the point-array entity).
using GxPointArrayReload = bool (*)(GxDbEntity* array, GxProgress* progress);
void RegisterPointArrayReload(GxPointArrayReload reload);

/// Table records that an entity uses besides its layer and linetype (a block
/// reference its block, a text its style, an image reference its image), for the
/// usage recount. The subsystem of each entity kind registers its reader.
using GxRecordUses = void (*)(const GxDbEntity& entity, std::vector<GxDbTableRecord*>& used);
/// Registers the reader of a type code (null removes it).
void RegisterRecordUses(std::int16_t typeCode, GxRecordUses uses);
/// Adds what the registered reader of the entity's type names (nothing when its
/// type has none); for entities that hold entities of their own.
void AddRecordUses(const GxDbEntity& entity, std::vector<GxDbTableRecord*>& used);

/// The engine's drawing: its symbol tables, blocks, undo list, settings and file.
class GxDrawing : public GxDrawingHead, public GxDrawingSettings, public GxDrawingViewSettings {
 public:
  GxDrawing();
  ~GxDrawing() override;
  GxDrawing(const GxDrawing&) = delete;
  GxDrawing& operator=(const GxDrawing&) = delete;

  /// Resets to an empty new drawing with default settings and the default records
  /// (layer "0", linetypes ByBlock/ByLayer/Continuous, "Standard" styles, model
  /// space and one layout).
  void InitNew();
  /// Deletes every table, block and entity, the undo steps and the file name.
  void ClearAll();

  // ---- Tables ------------------------------------------------------------------------
  GxDbLayerTable& Layers() { return *layers_; }
  const GxDbLayerTable& Layers() const { return *layers_; }
  GxDbLinetypeTable& Linetypes() { return *linetypes_; }
  GxDbTextStyleTable& TextStyles() { return *textStyles_; }
  GxDbDimStyleTable& DimStyles() { return *dimStyles_; }
  GxDbPntStyleTable& PntStyles() { return *pntStyles_; }
  GxDbImageTable& Images() { return *images_; }
  GxDbFillingTable& Fillings() { return *fillings_; }
  GxDbMlineStyleTable& MlineStyles() { return *mlineStyles_; }
  GxDbBlockTable& Blocks() { return *blocks_; }
  const GxDbBlockTable& Blocks() const { return *blocks_; }
  /// The table of a record kind, null for an unknown kind.
  GxDbSymbolTable* TableOfKind(int kind);
  GxDbBlock* ModelSpace() const { return blocks_->ModelSpace(); }
  GxUndoList& Undo() { return undo_; }
  const GxUndoList& Undo() const { return undo_; }

  /// Raises the 64-bit object-id counter and returns the new id.
  std::int64_t NewObjectId() { return ++nextId_; }
  std::int64_t NextId() const { return nextId_; }
  /// Ids up to `id` are taken (given from outside, as a file's handles): new ids
  /// come after it.
  void ReserveIdsUpTo(std::int64_t id) {
    if (id > nextId_) nextId_ = id;
  }
  /// Gives the last id back (a dropped preview entity); never below 0.
  void ReturnObjectId() {
    if (nextId_ > 0) --nextId_;
  }
  GxDbEntity* FindEntity(std::int64_t id) const;
  GxDbTableRecord* FindRecord(std::int64_t id) const;

  // ---- State ------------------------------------------------------------------------
  bool IsModified() const { return modified_; }
  void SetModified(bool on) { modified_ = on; }
  bool IsLocked() const { return locked_; }
  void SetLocked(bool on) { locked_ = on; }
  const std::u16string& FileName() const { return fileName_; }
  void SetFileName(std::u16string_view path) { fileName_ = std::u16string(path.substr(0, 259)); }
  const std::u16string& DescriptionText() const { return description_; }
  /// Replaces the description (cut to the reader's 1023 characters).
  void SetDescription(std::u16string_view text);
  std::int64_t Identity() const { return identity_; }
  void NewIdentity();
  bool SetCurBlock(GxDbBlock* block);
  bool SetActiveLayout(GxDbBlock* block, bool check);
  GxDbBlock* ActiveLayout() const { return activeLayout_; }
  void AddUsedColor(std::int32_t code);
  /// Records the entity whose vertex was picked and the vertex in the engine's
  /// picked-vertex register (the vertex commands work on it).
  void SetPickedVertex(GxDbEntity* entity, GxVertex* vertex);
  /// Puts a point into the engine's picked-point register.
  void SetPickedPoint(const CGePoint& point);
  const std::vector<std::int32_t>& UsedColors() const { return usedColors_; }

  /// Progress box of the load or save in progress (set by the caller around it;
  /// plug-ins drive it through PlugProgress), none otherwise.
  GxProgress* progress = nullptr;

  /// Grid, object-snap, polar-tracking and ortho records that the windows showing
  /// this drawing point at (not saved in the file).
  GxGridPrm grid;
  GxRectSnap rectSnap;
  GxOsnapPrm osnap;
  GxPolarPrm polar;
  GxOrthoPrm ortho;

  /// Circle resolution setter: 16, 32, 64, 128, 256 or 512; false otherwise.
  bool SetCircleRes(std::int32_t v);
  /// 3..50.
  bool SetSplineRes(std::int32_t v);
  /// 1..10.
  bool SetTextDetail(std::int32_t v);
  /// -3..-1 or 0..300; other values leave it.
  bool SetCurLineweight(std::int32_t v);
  /// Stores the solid-barcodes switch (3062) when it changes and recomputes the
  /// extents of every barcode entity (type 150) in every block.
  void SetSolidBarcodes(bool on);
  /// Drawing property access (3001..3299): 1 when the id is known.
  int GetProp(int id, GxPropValue& value) const;
  int SetProp(int id, const GxPropValue& value);
  /// The record properties of the drawing: current layer, linetype, text style,
  /// dimension style and point style (3051-3056), and its built-in records
  /// (3151-3156: model space, layer "0", Continuous, ByLayer, ByBlock, the
  /// standard text style).
  int GetRecordProp(int id, GxPropValue& value) const;
  int SetRecordProp(int id, const GxPropValue& value);

  // ---- Formats ---------------------------------------------------------------------------
  /// A length with the linear precision ('.' separator, trailing zeros trimmed).
  std::u16string FormatLength(double value) const;
  std::u16string FormatScale(double value) const { return FormatLength(value); }
  /// The current-lineweight text: -1 "ByLayer (default)", "ByLayer (?)" or
  /// "ByLayer (<mm>)" by the current layer's lineweight, -2 "ByBlock", -3
  /// "Default (<mm>)" with the default lineweight, other values in millimetres.
  std::u16string FormatCurLineweight(int value) const;
  /// The angle relative to the base angle in a unit (-1: the drawing's), optionally
  /// reduced to [0, 2π).
  std::u16string FormatAngle(double angle, int unit = -1, bool normalise = true) const;
  /// The inverse of FormatAngle; reads at most 62 characters; always true.
  bool ParseAngle(std::u16string_view text, double& angle, int unit = -1) const;

  // ---- Native file ------------------------------------------------------------------------
  /// Writes the drawing (version 157) with an optional preview picture; false with
  /// a message on failure.
  bool SaveFile(std::u16string_view path, const std::uint8_t* preview, std::size_t previewSize,
                std::u16string* message = nullptr);
  /// Reads a native file. The file is read into a fresh drawing that replaces this
  /// one's content only when the whole file was read: a bad file changes nothing.
  /// With `withSections` the records the file carries beside the drawing (a TIN
  /// surface, file_sections.h) are read too and applied once the drawing is in
  /// place; without, they are skipped. A path with another extension goes to the
  /// registered foreign-file handler (after the drawing is reset) when there is one.
  bool LoadFile(std::u16string_view path, std::u16string* message = nullptr, bool withSections = false);
  /// With a null buffer the size of the native image; otherwise writes it and
  /// returns its size (0 when it does not fit). Without `withSections` the image
  /// holds the drawing alone.
  std::int64_t SaveToMem(std::uint8_t* buffer, std::int64_t capacity, bool withSections = true);
  /// Replaces the drawing by a native image; false (drawing unchanged) on a bad
  /// image. `withSections` as for LoadFile.
  bool LoadFromMem(const std::uint8_t* data, std::size_t size, std::u16string* message = nullptr,
                   bool withSections = false);
  /// Writes the whole drawing to an open stream, with the records of the
  /// registered kinds that have something to keep unless `withSections` is false.
  bool WriteTo(CQvStream& stream, const std::uint8_t* preview, std::size_t previewSize,
               bool withSections = true) const;
  /// Reads a whole drawing into this empty drawing; false with a message. The
  /// records of known kinds go to `sections` when given, else are skipped.
  bool ReadFrom(CQvStream& stream, std::u16string* message, GxLoadedSections* sections = nullptr);
  /// The pass after loading: binds references in every block (erasing entities
  /// that cannot stand), then reads every point array's points again from its file
  /// with the progress box (results ignored), measures the TrueType faces of the
  /// text styles, then brings the extents up to date.
  void AfterLoad(GxProgress* progressBox);
  /// After the image dialog: every image reference whose image record is flagged
  /// changed is fitted to its picture's pixel proportions (when the picture is
  /// loaded) and recomputed, then its block's extents; finally every image
  /// record's changed flag is cleared.
  void RefreshChangedImages();

  // ---- Extended data -------------------------------------------------------------------------
  /// The drawing's own extended data (none when null); kept in memory only.
  const GxXData* XData() const { return xdata_.get(); }
  /// Replaces it with a copy (none, or an empty or oversized block, clears it).
  void SetXData(const GxXData* xdata);
  /// The host's user data buffer of the drawing.
  std::vector<std::uint8_t> userData;
  /// Frees the drawing's extended data and user data.
  void ClearXData();
  /// Recounts how many entities use each layer, linetype, text style, dimension
  /// style, point style, image and block (through the registered record readers);
  /// fillings keep their own counts.
  void CountUsage();
  /// Whether an entity that is not erased (its layer, line type, filling or a
  /// record its type's reader names) or another record (a layer's line type, a
  /// style's text style, block or element line types) names the record.
  /// `withHeld`: what undo, redo or an unerase can bring back counts too: the
  /// erased entities (unless `withErased` is false: a delete that takes them along),
  /// the entities of blocks undo or redo can put back and the records and record
  /// states the undo list holds (a delete that frees the record must wait for them;
  /// undo and redo, which keep it, go in an order that puts it back before them).
  bool IsRecordNamed(const GxDbTableRecord& record, bool withHeld = false, bool withErased = true);
  /// Whether a delete of the record is refused for its users: one undo keeps (inside
  /// an undo group) for what is shown only; one that frees it also for everything
  /// undo or redo can bring back, erased entities included while the undo list
  /// holds a step (with none, they go with it).
  bool RecordDeleteRefused(const GxDbTableRecord& record);
  /// Recounts usage, then marks every named block that nothing references as
  /// deleted (record flag bit 31) with order 0; the number marked. The block table's
  /// PurgeMarked then removes them.
  int PurgeUnusedBlocks();
  /// Erases (SetErased) every entity of every block that uses the record by the
  /// registered record readers; not-erasable entities stay. The number erased.
  int EraseUsersOf(const GxDbTableRecord* record);
  /// Whether an entity not erased that uses the record by the registered record
  /// readers is marked not erasable (EraseUsersOf would leave it naming the record).
  bool HasUnerasableUserOf(const GxDbTableRecord* record);
  /// Deletes for good every erased entity of every block that names the record (its
  /// layer, line type or filling, or by the registered record readers): the record is
  /// about to be freed, and restoring such an entity would name freed memory. The
  /// number deleted.
  int DeleteErasedUsersOf(const GxDbTableRecord* record);
  /// Resets every block's extents, flags every entity changed and recomputes them.
  void RegenAll();
  /// Measures the TrueType face of every text style that has one (or of `only`);
  /// when a measurement changed, the Windows-font texts lay out their boxes again.
  void UpdateWinFonts(GxDbTextStyle* only = nullptr);
  /// Lays out again every text-bearing entity of every block (texts, arc texts,
  /// multi-line texts, attribute definitions, dimensions, leaders) after their
  /// styles changed; their number.
  int RefreshTexts();

 private:
  friend class GxDbSymbolTable;
  bool WriteHeader(CQvStream& s) const;
  bool ReadHeader(CQvStream& s);
  bool WriteSections(CQvStream& s) const;
  static bool ReadSections(CQvStream& s, GxLoadedSections* sections, std::u16string* message);
  /// Moves the content of a freshly read drawing into this one.
  void TakeContent(GxDrawing& other);
  void MakeTables();
  /// The view-colour field of a drawing property id, null for other ids.
  std::int32_t* ViewColorOf(int id);

  std::unique_ptr<GxDbLinetypeTable> linetypes_;
  std::unique_ptr<GxDbLayerTable> layers_;
  std::unique_ptr<GxDbTextStyleTable> textStyles_;
  std::unique_ptr<GxDbDimStyleTable> dimStyles_;
  std::unique_ptr<GxDbPntStyleTable> pntStyles_;
  std::unique_ptr<GxDbImageTable> images_;
  std::unique_ptr<GxDbFillingTable> fillings_;
  std::unique_ptr<GxDbMlineStyleTable> mlineStyles_;
  std::unique_ptr<GxDbBlockTable> blocks_;
  GxUndoList undo_;
  std::int64_t nextId_ = 0;
  std::int64_t identity_ = 0;
  bool modified_ = false;
  bool locked_ = false;
  std::u16string fileName_;
  std::u16string description_;
  GxDbBlock* activeLayout_ = nullptr;
  std::vector<std::int32_t> usedColors_;
  std::unique_ptr<GxXData> xdata_;
};
