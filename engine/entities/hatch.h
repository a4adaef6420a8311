#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/database/entity.h"
#include "engine/database/entity_sources.h"
#include "engine/kernel/hatch_pattern.h"
#include "shared/util/qv_list.h"

class CGePolyline;
class CItemPlineList;
struct GxPropRowInfo;

/// Parameters of a new hatch as the hatch dialog and command give them.
struct GxHatchParams {
  std::u16string patternFile;  // empty: none
  std::u16string patternName;
  double angle = 0.0;
  double scale = 1.0;
};

/// An area bounded by closed loops of points, filled solid or with the lines of a
/// pattern. The loops are given point by point (and from simple entities), or the
/// hatch is associative: it keeps references to boundary entities of its block
/// and rebuilds its loops from them on every update. Pattern hatches are drawn,
/// picked, exported and exploded through their generated dashes. Type code 124.
class GxDbHatch : public GxDbEntity, public GxHatchDashSource {
 public:
  // Boundary building has room for this many points and loops.
  static constexpr std::uint32_t kMaxBuildPoints = 32000;
  static constexpr std::uint32_t kMaxBuildLoops = 1000;
  // Families a pattern built through the interface may hold.
  static constexpr std::uint32_t kMaxBuiltPatternLines = 100;
  static constexpr std::size_t kMaxNameLength = 63;
  // Records of older files: the pattern-line count is one byte from version 100
  // to 117, the colour follows the fill colour before 124, ids are 4 bytes before 49.
  static constexpr int kVersionWideLineCount = 118;
  static constexpr int kVersionOwnColour = 124;
  // Pending boundary parts end to end within this distance form one loop.
  static constexpr double kChainTolerance = 1e-4;

  /// One boundary entity of an associative hatch, known by id and address.
  struct BoundaryRef {
    std::int64_t id = 0;
    GxDbEntity* entity = nullptr;
  };

  explicit GxDbHatch(GxDbBlock* block);
  ~GxDbHatch() override;
  static std::unique_ptr<GxDbHatch> New(GxDbBlock* block) { return std::make_unique<GxDbHatch>(block); }

  // ---- Virtual operations ----------------------------------------------------------------
  const char16_t* GetTypeName() const override { return u"Hatch"; }
  bool SaveData(CQvStream& stream) const override;
  bool LoadData(CQvStream& stream) override;
  GxDbEntity* CloneTo(GxDbBlock* target) const override;
  /// After a load (no source drawing) binds the loaded boundary ids; false erases
  /// the hatch in the drawing's pass after loading.
  bool BindRefs(GxDrawing* source) override;
  void Tessellate(GxPaintBuf& buf) const override;
  double UpdateExtents() override;
  bool HitTest(const GxExtents& rect, bool crossing, bool inside) override;
  bool GetSnapPoints(GxOsnapQuery&) override { return false; }
  int GetGeomSize() const override;
  bool GetGeom(void* buffer) const override;
  bool SetGeom(const void* buffer) override;
  bool GetGrip(int key, GxGrip& grip) const override;
  bool PutGrip(int key, const CGePoint& point, double angle, int flag) override;
  void Move(const CGePoint& vector) override;
  void Scale(const CGePoint& base, double sx, double sy) override;
  void Rotate(const CGePoint& centre, double angle) override;
  void Mirror(const CGePoint& p1, const CGePoint& p2) override;
  int Explode(GxDbBlock* target) override;
  int Offset(double, GxDbBlock*) override { return 0; }
  void MoveFast(const CGePoint& vector) override;
  int GetPropCount() const override;
  bool GetPropRow(int row, GxPropRow& out) const override;
  bool PropToText(int id, std::u16string& out) const override;
  bool PropFromText(int id, std::u16string_view text) override;
  int GetProp(int id, GxPropValue& value) const override;
  int SetProp(int id, const GxPropValue& value) override;

  bool GetRowInfo(int row, GxPropRowInfo& out) const;

  // ---- Dashes (GxHatchDashSource) -----------------------------------------------------------
  const std::vector<GxHatchDash>& HatchDashes() const override { return dashes_; }
  /// Regenerates every dash; true when there are more than 2.
  bool GenerateDashes();
  /// Appends the dashes of one pattern family.
  bool GenerateFamilyLines(const GxHatchPatLine& family);
  /// Appends the dashes of one inside piece A-B, the dash walk starting at `phase`.
  void AddLineDashes(const CGePoint& a, const CGePoint& b, const double* dashes, int count, double phase);
  /// Every dash as a two-vertex polyline (user value 0), in list order.
  void ExportDashes(CItemPlineList& out) const;

  // ---- Pattern ------------------------------------------------------------------------------------
  /// Replaces the families by those of pattern-line text; a null or short text
  /// (at most 2 characters) makes the hatch solid and gives false.
  bool SetPatternDef(const char16_t* text);
  bool SetPatternDef(std::u16string_view text) { return SetPatternDef(std::u16string(text).c_str()); }
  /// Empty or "SOLID" (any case) makes the hatch solid; else at most 63 characters.
  void SetPatternName(std::u16string_view name);
  /// The name; "CUSTOM" for a custom pattern.
  std::u16string GetPatternName() const;
  bool IsCustomPattern() const;
  void SetSolid();
  bool IsSolid() const { return solid_; }
  /// The definition named in a pattern file; an empty name makes the hatch solid.
  bool LoadPattern(std::u16string_view file, std::u16string_view name, bool makeSolidOnFailure);
  /// The families as text; false when the text would reach 8000 characters.
  bool PatternToText(std::u16string& out) const;
  /// Copies family `index` into the process-wide pattern-line register.
  bool SelectPatternLine(int index) const;
  void BeginPatternLines();
  /// The next family of a pattern under construction; false without room (100
  /// families, 8 dashes) or without BeginPatternLines.
  bool AddPatternLine(double angle, double originX, double originY, double shift, double spacing, int dashCount,
                      const double* dashes);
  void EndPatternLines();
  /// File, name or pattern-line text, scale and angle, then the update.
  bool SetPattern(std::u16string_view file, std::u16string_view nameOrText, double scale, double angle);
  const std::vector<GxHatchPatLine>& PatternLines() const { return patLines_; }
  double LargestPatternDimension() const { return largestDim_; }

  // ---- Boundary building ----------------------------------------------------------------------------
  void BeginBoundary();
  bool AddBoundaryPoint(const CGePoint& p);
  /// A line or arc is queued for the loop's end (false); a circle or rectangle
  /// becomes a loop of its own.
  bool AddBoundaryPart(GxDbEntity* entity);
  bool EndLoop();
  void EndBoundary();
  /// A loop of the list's points (at least 3); no limit applies.
  bool AddLoop(const CGePolyline& list);
  /// Replaces the loops by the list's points as one loop (at least 3).
  bool SetBoundaryFromPoints(const CGePolyline& list);
  void ClearBoundary();

  // ---- Associative boundary ------------------------------------------------------------------------
  /// Takes a line, circle, rectangle, closed polyline, sector arc or full or sector
  /// ellipse as a boundary entity; false for anything else.
  bool AddBoundaryEntity(GxDbEntity* entity);
  /// The loops become plain points and the boundary entities are let go.
  void DropAssociativity();
  bool IsAssociative() const { return associative_; }
  /// Rebuilds the loops from the boundary entities.
  void RebuildBoundary();
  bool BindBoundaryIds();
  /// Index of the boundary entity in the list, or -1.
  int FindBoundaryEntity(const GxDbEntity* entity) const;
  /// The live boundary entity at the index, or null.
  GxDbEntity* BoundaryEntity(std::size_t index) const;
  std::size_t BoundaryEntityCount() const { return boundary_.size(); }

  // ---- Geometry ----------------------------------------------------------------------------------------
  bool SetAngle(double a);
  bool SetScale(double s);
  double Angle() const { return angle_; }
  double ScaleFactor() const { return scale_; }
  std::uint32_t PointCount() const { return static_cast<std::uint32_t>(points_.size()); }
  std::uint32_t LoopCount() const { return loopCount_; }
  /// The sizes of the loops, empty ones included (a file keeps none: undo, which
  /// gives a hatch back through its file record, puts them back with these).
  std::vector<std::uint32_t> LoopSizes() const;
  /// Gives the loops these sizes when they cover the same points; false otherwise.
  bool SetLoopSizes(const std::vector<std::uint32_t>& sizes);
  bool GetPoint(std::uint32_t index, CGePoint& out) const;
  std::uint32_t GetLoopSize(std::uint32_t index) const;
  CGePoint Centroid() const { return centroid_; }
  double Area() const { return area_; }
  void UpdateBounds();
  void UpdateCentroid();
  void UpdateBoundsAndCentroid();
  double CalcArea() const;
  void Clear();

  bool usePatternOrigin = false;
  std::int32_t reserved1 = 0;
  std::int32_t reserved2 = 1;

 private:
  void Init();
  // Centroid, bounds and dashes after the points moved, unless a command previews.
  void AfterTransform();
  // Points of the loops that are complete (what is drawn and tested).
  std::uint32_t LoopPointTotal() const;
  void TessellateLoops(GxPaintBuf& buf) const;

  // Pattern.
  std::u16string name_;
  bool solid_ = true;
  double largestDim_ = 0.0;
  std::vector<GxHatchPatLine> patLines_;
  bool buildingPattern_ = false;

  bool associative_ = false;
  double angle_ = 0.0;
  double scale_ = 1.0;

  // Loops: points loop after loop; while building, loopSizes_ has room for every
  // loop and loopCount_ is the index of the loop under construction.
  std::vector<CGePoint> points_;
  std::vector<std::uint32_t> loopSizes_;
  std::uint32_t loopCount_ = 0;
  bool building_ = false;
  CGePoint centroid_;
  double area_ = 0.0;

  std::vector<GxHatchDash> dashes_;
  std::size_t pieceTests_ = 0;  // piece tests of the running generation, all families
  std::vector<BoundaryRef> boundary_;
  std::vector<std::int64_t> loadedIds_;
  CQvList pending_;  // GxEntPtr of queued lines and arcs
  mutable std::unique_ptr<std::vector<CGePoint>> geomSnapshot_;
};

/// The pattern-line register that the pattern-line properties read.
const GxHatchPatLine& SelectedPatternLine();

/// Creates a hatch in the block with its pattern (from a file, or pattern-line
/// text), scale and angle; the selected polylines, circles, arcs, ellipses and
/// rectangles become its boundary. Recorded as added in the open undo group; no
/// host event.
GxDbHatch* BlockAddHatch(GxDbBlock* block, std::u16string_view file, std::u16string_view nameOrText, double scale,
                         double angle);
GxDbHatch* BlockAddHatchFromParams(GxDbBlock* block, const GxHatchParams& params);

/// Fills a shape (or any entity with closed outlines) with lines `spacing` apart
/// at `angle` and returns a new shape of the block holding them: mode 1 line
/// parts, 2 polylines through the scan-line paths, 3 one polyline per span. Null
/// for another mode, a spacing below 0.001 or when nothing fills.
GxDbEntity* HatchShapeFill(GxDbBlock* block, GxDbEntity* source, double spacing, double angle, int mode);

/// Registers the hatch with the block's factory, the associative-hatch hooks, the
/// dash export and the block's shape filling. The engine's start-up calls it once.
void RegisterHatchEntity();
