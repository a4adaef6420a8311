#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/object_registry.h"
#include "engine/database/entity.h"
#include "engine/database/entity_sources.h"
#include "shared/geometry/insert_xform.h"
#include "shared/util/qv_list.h"

struct GxPropRowInfo;

class GxDbAttdef;
class GxDbBlock;

/// The value one block reference gives to an attribute definition of its block.
/// Tags are kept upper case with blanks turned into "_".
class GxAttrib : public CQvObject {
 public:
  /// The longest string an attribute record holds.
  static constexpr std::size_t kMaxString = 2045;

  GxAttrib(std::u16string_view tag, std::u16string_view value);
  ~GxAttrib() override;

  void SetTag(std::u16string_view tag);
  void SetValue(std::u16string_view value);
  const std::u16string& Tag() const { return tag; }
  const std::u16string& Value() const { return value; }

  /// The bound definition while it still exists (a definition deleted from its
  /// block, not only erased, leaves the link dangling until the next synchronisation).
  GxDbAttdef* LiveDefinition() const;

  bool Save(CQvStream& stream) const;
  /// Reads the record of the stream's version (whole old definitions before 154).
  bool Load(CQvStream& stream, GxDbBlock* scratchOwner);

  std::u16string tag;
  std::u16string value;
  GxDbAttdef* definition = nullptr;  // not owned; refreshed by every synchronisation
  double offsetX = 0.0;
  double offsetY = 0.0;
  GxExtents extents;

 private:
  gx::RegistryEntry registered_{gx::ObjectKind::kAttribute, this};
};

/// A named block placed into another block, optionally repeated as a rotated grid
/// of rows and columns. Type code 105.
class GxDbBlockRef : public GxDbEntity, public GxBlockRefSource {
 public:
  static constexpr int kGeomSize = 80;
  static constexpr int kMaxArray = 1000;
  static constexpr double kMinScale = 1e-7;
  static constexpr double kMaxScale = 1e9;
  /// Nesting deeper than this is cut off (a block that reaches itself from a file).
  static constexpr int kMaxNesting = 64;

  explicit GxDbBlockRef(GxDbBlock* owner);
  ~GxDbBlockRef() override;

  // ---- Virtual operations ----------------------------------------------------------
  const char16_t* GetTypeName() const override { return u"Block Reference"; }
  bool SaveData(CQvStream& stream) const override;
  bool LoadData(CQvStream& stream) override;
  GxDbEntity* CloneTo(GxDbBlock* target) const override;
  bool BindRefs(GxDrawing* source) override;
  void Tessellate(GxPaintBuf& buf) const override;
  double UpdateExtents() override;
  bool HitTest(const GxExtents& rect, bool crossing, bool inside) override;
  bool GetSnapPoints(GxOsnapQuery& query) override;
  int GetGeomSize() const override { return kGeomSize; }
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
  void MoveFast(const CGePoint& vector) override { Move(vector); }
  int GetPropCount() const override;
  bool GetPropRow(int row, GxPropRow& out) const override;
  /// The property window's rows: the block as a list of the drawing's named blocks
  /// (not the one holding this reference), Scale Y read-only for a block scaled
  /// uniformly, the block's unit and unit factor read-only.
  bool GetRowInfo(int row, GxPropRowInfo& out) const;
  bool PropToText(int id, std::u16string& out) const override;
  bool PropFromText(int id, std::u16string_view text) override;
  int GetProp(int id, GxPropValue& value) const override;
  int SetProp(int id, const GxPropValue& value) override;

  bool GetBlockRefInfo(GxBlockRefInfo& out) const override;

  // ---- Setters (reports unless the owning block pauses them) -----------------------
  /// Binds the block and rebuilds the attributes from its definitions; false when
  /// the block would reach the reference's own block (directly or through others).
  bool SetBlock(GxDbBlock* block);
  bool SetBlockByName(std::u16string_view name);
  bool SetBlockByNumber(std::int64_t number);
  bool SetInsertPoint(const CGePoint& p, bool force = false);
  void SetPosX(double x);
  void SetPosY(double y);
  bool SetScale(double x, double y);
  bool SetUniformScale(double s);
  bool SetScaleX(double x);
  bool SetScaleY(double y);
  void SetRotation(double angle);
  bool SetColumns(int n);
  bool SetRows(int n);
  bool SetColumnSpacing(double d);
  bool SetRowSpacing(double d);
  bool SetArrayAngle(double angle);

  // ---- Attributes ------------------------------------------------------------------------
  GxAttrib* FindAttrib(std::u16string_view tag) const;
  GxAttrib* AddAttrib(std::u16string_view tag, std::u16string_view value);
  /// One attribute per definition of the block: with reset every value goes back to
  /// its default, without it values are kept and attributes without a definition go.
  void SyncAttribs(bool reset);
  void ClearAttribs() { attribs.DeleteAll(); }
  GxAttrib* FirstAttrib() const { return static_cast<GxAttrib*>(attribs.Head()); }
  static GxAttrib* NextAttrib(const GxAttrib* a) { return a ? static_cast<GxAttrib*>(a->Next()) : nullptr; }

  // ---- Queries ----------------------------------------------------------------------------
  /// The bound block, or none; a block deleted from its table since unbinds the
  /// reference here (its id stays), so no operation reads a block that is gone.
  GxDbBlock* RefBlock() const;
  CGePoint Insertion() const { return insertion; }
  /// Position of array instance (row, column).
  CGePoint InstancePosition(int row, int column) const;
  /// The insertion transform of the instance at `position`.
  GxInsertXform InstanceXform(const CGePoint& position) const;
  /// Whether the block holds an attribute definition that is not erased.
  static bool HasAttdefs(const GxDbBlock* b);
  /// Whether `from`, or a block its references reach, is `target`.
  static bool Reaches(const GxDbBlock* from, const GxDbBlock* target, int depth = 0);

  // ---- Fields ---------------------------------------------------------------------------------
  std::int64_t blockId = 0;
  mutable GxDbBlock* block = nullptr;
  CGePoint insertion;
  double xScale = 1.0;
  double yScale = 1.0;
  double rotation = 0.0;
  CQvList attribs;
  std::int32_t rows = 1;
  std::int32_t columns = 1;
  double rowSpacing = 1.0;
  double columnSpacing = 1.0;
  double arrayAngle = 0.0;
  GxExtents instanceExtents;

 private:
  struct Geom {
    double x, y, sx, sy, rot;
  };
  Geom CurrentGeom() const { return {insertion.x, insertion.y, xScale, yScale, rotation}; }
  void ReportGeomChanges(const Geom& old);
  void ReportDouble(int id, double oldValue, double newValue);
  bool BlockUsable() const;
  int BoxGripCount() const;
  bool ChildSkipped(const GxDbEntity* child) const;
  // For an attribute definition: false when this reference shows no attribute for it;
  // else its value is taken into `def` until ReleaseAttValue. True for anything else.
  bool TakeChildAttribute(GxDbEntity* child, GxDbAttdef*& def) const;
  bool ChildExtents(GxDbEntity* child, const GxInsertXform& xf, GxExtents& out) const;
  bool HitChild(GxDbEntity* child, const GxExtents& box, const GxInsertXform& xf) const;
  bool PickInside(const CGePoint& centre) const;
  bool PickInsideBlock(const GxDbBlock& b, const CGePoint& centre, const GxInsertXform& xf) const;
};

/// Appends a reference to `referenced` in `into` bound, scaled and turned, with
/// undo recording and events held off by the caller; null when refused.
GxDbBlockRef* MakeBlockRef(GxDbBlock* into, GxDbBlock* referenced, const CGePoint& insertion, double xScale,
                           double yScale, double angle);
/// A reference holding only a block id, bound by the pass after loading; announced.
GxDbBlockRef* AddBlockRefById(GxDbBlock* into, std::int64_t blockId, const CGePoint& insertion, double scale,
                              double angle);
/// Recomputes the references of a named block (extents, and attributes without
/// reset when it has definitions), over every block of the drawing.
void UpdateBlockRefs(GxDrawing* drawing, GxDbBlock* block);
/// Moves every reference of the block by (dx, dy) (the block's base point moved).
void ShiftBlockRefs(GxDrawing* drawing, GxDbBlock* block, double dx, double dy);
/// The first unerased reference of `in` (to `filter` when given) whose attribute
/// `tag` holds `value` (any value when empty); with `select` all of them are selected.
GxDbBlockRef* FindBlockRefByAttrib(GxDbBlock* in, const GxDbBlock* filter, std::u16string_view tag,
                                   std::u16string_view value, bool select);

/// Joins block references to the block factory, the reference maker, the record
/// uses, the attribute properties and the block-edit hooks; the start-up calls it.
void RegisterBlockRefEntity();
