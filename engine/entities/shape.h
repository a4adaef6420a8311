#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/database/entity.h"
#include "engine/database/entity_sources.h"
#include "shared/util/qv_list.h"

class GxXformStack;
struct GxPropRowInfo;

/// A group of curve entities (lines, polylines, circles, arcs, ellipses and
/// rectangles) handled as one object about its own base point. Its parts live in
/// the shape's own list, not in a block; open parts that meet end to end are drawn
/// as one path, and a shape whose paths are all closed can be filled. Type code 160.
class GxDbShape : public GxDbEntity, public GxShapeEditSource {
 public:
  // Ends of open parts this close (in x and in y) are joined into one path.
  static constexpr double kJoinTolerance = 0.001;
  // The direction point lies this far from the base point.
  static constexpr double kDirectionLength = 100.0;
  // Records before this version carry no base and direction point.
  static constexpr int kVersionBasePoint = 128;
  // Each part's geometry record is followed by its extents.
  static constexpr int kPartExtentsBytes = 4 * static_cast<int>(sizeof(double));
  // Base and direction point close the geometry record.
  static constexpr int kBaseBytes = 4 * static_cast<int>(sizeof(double));

  explicit GxDbShape(GxDbBlock* block);
  ~GxDbShape() override;
  static std::unique_ptr<GxDbShape> New(GxDbBlock* block) { return std::make_unique<GxDbShape>(block); }
  /// The kinds a shape takes as parts.
  static bool IsPartType(int typeCode);

  // ---- Virtual operations ------------------------------------------------------------
  const char16_t* GetTypeName() const override { return u"Shape"; }
  bool SaveData(CQvStream& stream) const override;
  bool LoadData(CQvStream& stream) override;
  GxDbEntity* CloneTo(GxDbBlock* target) const override;
  bool BindRefs(GxDrawing* source) override;
  void Tessellate(GxPaintBuf& buf) const override;
  double UpdateExtents() override;
  bool HitTest(const GxExtents& rect, bool crossing, bool inside) override;
  bool GetSnapPoints(GxOsnapQuery&) override { return false; }
  /// The whole record's size, so that a caller who asks first never gets more
  /// than its buffer holds.
  int GetGeomSize() const override;
  bool GetGeom(void* buffer) const override;
  bool SetGeom(const void* buffer) override;
  bool GetGrip(int key, GxGrip& grip) const override;
  bool PutGrip(int key, const CGePoint& point, double value, int flag) override;
  void Move(const CGePoint& vector) override;
  void Scale(const CGePoint& base, double sx, double sy) override;
  void Rotate(const CGePoint& centre, double angle) override;
  void Mirror(const CGePoint& p1, const CGePoint& p2) override;
  int Explode(GxDbBlock* target) override;
  int Offset(double, GxDbBlock*) override { return 0; }
  void MoveFast(const CGePoint&) override {}
  int GetPropCount() const override;
  bool GetPropRow(int row, GxPropRow& out) const override;
  bool PropToText(int id, std::u16string& out) const override;
  bool PropFromText(int, std::u16string_view) override { return false; }
  int GetProp(int id, GxPropValue& value) const override;
  int SetProp(int id, const GxPropValue& value) override;

  bool GetRowInfo(int row, GxPropRowInfo& out) const;

  // ---- Shape editing in the view (GxShapeEditSource) ------------------------------------
  /// Copies of the parts into the block, whose base point becomes the shape's.
  void FillBlock(GxDbBlock& block) const override;
  /// Rebuilds the parts from the block's entities of the accepted kinds; the base
  /// point becomes the block's.
  void SetFromBlock(const GxDbBlock& block) override;

  // ---- Parts ------------------------------------------------------------------------------
  /// A copy of an entity of an accepted kind as the last part (records of another
  /// drawing are taken over by name); null for other kinds.
  GxDbEntity* AddEntity(const GxDbEntity& source);
  /// Number of parts that are not erased.
  int CountParts() const;
  /// Number of parts, erased ones included.
  int PartCount() const;
  GxDbEntity* FirstPart() const { return static_cast<GxDbEntity*>(parts_.Head()); }
  GxDbEntity* LastPart() const { return static_cast<GxDbEntity*>(parts_.Tail()); }
  /// True when the entity is one of this shape's parts.
  bool HoldsPart(const GxDbEntity* e) const;
  CQvList& Parts() { return parts_; }
  const CQvList& Parts() const { return parts_; }
  /// Deletes every part.
  void ClearParts();

  // ---- Base point ---------------------------------------------------------------------------
  /// Base point at the centre of the extents, direction along +x.
  void ResetBasePoint();
  void SetBase(const CGePoint& point, double angle);
  /// The base point and the angle from it to the direction point.
  void GetBase(CGePoint* point, double* angle) const;
  CGePoint GetExtentsCenter() const;

  /// Applies the transform list to the line, polyline and arc parts and to the base
  /// and direction points; circles, ellipses and rectangles keep their place.
  void Transform(const GxXformStack& stack);

  /// The geometry record into a buffer of `capacity` bytes: whole part records
  /// (each followed by the part's extents) as long as they and the closing base
  /// points fit, then base and direction point. False when not even those fit.
  bool GetGeomSized(void* buffer, std::size_t capacity) const;

  /// Paths found by the last UpdateExtents, and whether all of them were closed.
  std::int32_t pathCount = 0;
  std::uint8_t allClosed = 0;
  CGePoint basePoint;
  CGePoint directionPoint;

 private:
  // Runs the paths pass into the buffer; the path count and all-closed result.
  void BuildPaths(GxPaintBuf& out, int& paths, bool& closed) const;
  // The parts a transform touches: all of them, or only those the last GetGeom
  // saved while its record is pending.
  template <class F>
  void ForTransformedParts(F&& apply);

  CQvList parts_;
  // Parts in the last GetGeom's record; 0 once SetGeom read it back.
  mutable std::int32_t geomCount_ = 0;
};

/// Registers the shape with the block's factory, the usage count of the records its
/// parts use, and the split of old multi-path polyline records into shapes. The
/// engine's start-up calls it once.
void RegisterShapeEntity();

/// The split of an old multi-path polyline that the block reader just loaded: when
/// its record marked more than one path, the polyline is replaced in the block by a
/// shape with one polyline per path. False only when the shape cannot be made.
bool SplitMultiPathPolyline(GxDbBlock* block, GxDbEntity* polyline);
