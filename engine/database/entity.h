#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/database/db_constants.h"
#include "engine/database/entity_support.h"
#include "engine/database/prop_value.h"
#include "shared/geometry/ge_extents.h"
#include "shared/util/qv_object.h"

class CQvList;
class CQvStream;
class GxDbBlock;
class GxDbFilling;
class GxDbLayer;
class GxDbLinetype;
class GxDrawing;
class GxPaintBuf;

namespace gx {
class GxObjectHeap;
/// The heap entities are made from (and what is made with them by the hundred
/// thousand, such as polylines' vertex values).
GxObjectHeap& EntityHeap();
}  // namespace gx

/// Intersection points of two entities without extension (registered by the
/// geometry kernel).
using GxEntityIntersector = void (*)(const GxDbEntity& a, const GxDbEntity& b, std::vector<CGePoint>& out);
void RegisterEntityIntersector(GxEntityIntersector intersector);

/// Base of every engine entity. The CQvObject header carries the type code as its
/// kind, the marker 15349 as its signature and the entity id as its key.
///
/// The virtual operations keep the system's order: destructor, GetTypeName, SaveData,
/// LoadData, CloneTo, BindRefs, Tessellate, UpdateExtents, HitTest, GetSnapPoints,
/// GetGeomSize, GetGeom, SetGeom, GetGrip, PutGrip, Move, Scale, Rotate, Mirror,
/// Explode, Offset, MoveFast, GetPropCount, GetPropRow, PropToText, PropFromText,
/// GetProp, SetProp.
class GxDbEntity : public CQvObject {
 public:
  GxDbEntity(GxDbBlock* block, std::int64_t id, std::int16_t typeCode);
  ~GxDbEntity() override;
  GxDbEntity(const GxDbEntity&) = delete;
  GxDbEntity& operator=(const GxDbEntity&) = delete;
  // Entities come from a heap of their own: a large board makes them by the hundred
  // thousand, and their first touches of fresh memory cost more than the rest of
  // making them. The size passed to delete is the whole object's (the destructor is
  // virtual), which picks its size class.
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size);
  /// Frees the memory of n entities destroyed already, under one lock, as n calls of
  /// operator delete with the same sizes would (GxBulkDelete).
  static void FreeMany(void* const* memory, const std::size_t* sizes, std::size_t n);

  // ---- The virtual operations ---------------------------------------------------
  virtual const char16_t* GetTypeName() const;
  /// Writes the record: the common header (SaveBase), then the class's own fields.
  virtual bool SaveData(CQvStream& stream) const;
  /// Reads the record written by SaveData for the stream's file version.
  virtual bool LoadData(CQvStream& stream);
  /// A new, unattached entity of the same class with the class's own geometry
  /// fields; CopyTo places it and copies the common properties. Null when the class
  /// cannot be cloned.
  virtual GxDbEntity* CloneTo(GxDbBlock* target) const;
  /// Binds references to records and entities after a load or a copy from another
  /// drawing (source null after a load). False: the entity cannot stand and the
  /// pass after loading erases it.
  virtual bool BindRefs(GxDrawing* source);
  /// Fills the buffer with the entity's runs, under the buffer's request fields.
  virtual void Tessellate(GxPaintBuf& buf) const;
  /// Recomputes extents and their diagonal, clears the changed flag; returns the diagonal.
  virtual double UpdateExtents();
  /// True when the rectangle hits the entity (window: inside it; crossing: touching it).
  virtual bool HitTest(const GxExtents& rect, bool crossing, bool inside);
  virtual bool GetSnapPoints(GxOsnapQuery& query);
  virtual int GetGeomSize() const;
  virtual bool GetGeom(void* buffer) const;
  virtual bool SetGeom(const void* buffer);
  virtual bool GetGrip(int key, GxGrip& grip) const;
  /// Moves grip `key` to the point; true when the entity changed.
  virtual bool PutGrip(int key, const CGePoint& point, double angle, int flag);
  virtual void Move(const CGePoint& vector);
  virtual void Scale(const CGePoint& base, double sx, double sy);
  virtual void Rotate(const CGePoint& centre, double angle);
  virtual void Mirror(const CGePoint& p1, const CGePoint& p2);
  /// Appends the simpler entities it consists of to the target block; their number
  /// (0: cannot be exploded).
  virtual int Explode(GxDbBlock* target);
  /// Appends offset curves at the signed distance; their number.
  virtual int Offset(double distance, GxDbBlock* target);
  virtual void MoveFast(const CGePoint& vector);
  virtual int GetPropCount() const;
  virtual bool GetPropRow(int row, GxPropRow& out) const;
  virtual bool PropToText(int id, std::u16string& out) const;
  virtual bool PropFromText(int id, std::u16string_view text);
  /// 1 for a handled id (value filled), else 0. Common ids below 5100 go to GetBaseProp.
  virtual int GetProp(int id, GxPropValue& value) const;
  virtual int SetProp(int id, const GxPropValue& value);

  // ---- Common layer ---------------------------------------------------------------
  int GetBaseProp(int id, GxPropValue& value) const;
  int PutBaseProp(int id, const GxPropValue& value);
  /// Length of the entity's drawn runs (closing segments of closed runs included).
  double MeasureLength() const;
  /// The extents, recomputed first when they are stale.
  const GxExtents& CurrentExtents() const;

  /// Common entity header ahead of the class's own record; false on a stream error.
  /// With `box`, that box is written in place of the entity's extents.
  bool SaveBase(CQvStream& stream, const GxExtents* box = nullptr) const;
  bool LoadBase(CQvStream& stream);

  // ---- Common operations ---------------------------------------------------------------
  std::int16_t TypeCode() const { return kind; }
  std::int64_t Id() const { return key; }
  GxDbBlock* Block() const { return block_; }
  GxDrawing* Drawing() const;
  bool IsErased() const { return flags & gx::kEntErased; }
  /// Erased or not; refused (false) for an entity with flag 0x800 asked to erase.
  /// On a change fires the erase event (140) and reports property 5031.
  bool SetErased(bool erased);
  bool SetNotErasable(bool on);
  /// Edit lock of the drawing, the entity's lock flag, or its layer's lock bit.
  bool IsLocked() const;
  /// Shown: not erased, not hidden, layer on (viewports always count as shown).
  bool IsVisible() const;
  /// Selectable by picks and selection edits: visible and not locked.
  bool IsSelectable() const { return IsVisible() && !IsLocked(); }

  bool SetColor(std::int32_t code);
  /// By index: 1..255 palette, 256 ByLayer, 259 the special fill colour, other
  /// values ByBlock; otherwise the low 24 bits as RGB. False when unchanged.
  bool SetColorValue(bool byIndex, std::int32_t value);
  bool SetFillColorValue(bool byIndex, std::int32_t value);
  /// Parses a colour text (ColorFromStr); false when it does not parse or is the
  /// current colour.
  bool SetColorText(std::u16string_view text);
  /// The filling record of that name; false for an empty or unknown name or the
  /// record already set.
  bool SetFillingByName(std::u16string_view name);
  /// The filling record (nullptr for none), reported and recorded as a put of it;
  /// false when it is already set.
  bool SetFilling(GxDbFilling* filling);
  /// Among the intersection points with `other` strictly inside the box, the one
  /// nearest to the box centre (ties keep the first); false when there is none.
  bool GetInterPtInBox(const GxDbEntity& other, const GxExtents& box, CGePoint& out) const;
  /// False for an erased or hidden entity, one on a layer that is off (viewports
  /// excepted) and for types other than line, polyline, circle, arc and ellipse;
  /// otherwise whether its extents' diagonal is below the length.
  bool IsDegenerate(double length);
  bool SetFillColor(std::int32_t code);
  bool SetFillAlpha(std::uint32_t alpha);
  // `announce` false: recorded for undo, no event 135 (a host's put of 5020 or 5021).
  bool SetLayer(GxDbLayer* layer, bool announce = true);
  bool SetLinetype(GxDbLinetype* linetype, bool announce = true);
  bool SetZ(double z, bool announce = true);
  bool SetHidden(bool hidden, bool announce = true);
  bool SetLayerById(std::int64_t id, bool announce = true);
  bool SetLinetypeById(std::int64_t id, bool announce = true);
  bool SetLayerByName(std::u16string_view name);
  bool SetLinetypeByName(std::u16string_view name);

  /// Replaces the XData with a copy of `xdata` (none clears it).
  void SetXData(const GxXData* xdata);
  /// A zeroed XData block of 1..128000000 bytes; false when the length is outside.
  bool AllocXData(std::int16_t tag1, std::int16_t tag2, std::int32_t length);
  /// Stores the text (UTF-16 with terminator) as XData with tags 10001 and 0.
  bool SetTextXData(std::u16string_view text);
  const GxXData* XData() const { return xdata_.bytes.empty() ? nullptr : &xdata_; }

  /// Clones into the target block (own block when null) with the common properties;
  /// the copy list of the engine context takes the clone while it is set.
  GxDbEntity* CopyTo(GxDbBlock* target, const GxCopyXform* xform = nullptr) const;
  /// Copies layer, linetype, colours, lineweight, extents, fill and XData to `to`.
  void CopyCommonTo(GxDbEntity& to) const;

  /// Flags the extents as stale unless the block suppresses reports.
  void MarkChanged();
  /// True while the owning block suppresses reports (command preview).
  bool ReportsSuspended() const;

  // ---- Common fields ---------------------------------------------------------------------
  // The small fields are paired so that the record has no holes: a board holds
  // entities by the hundred thousand, each of them fresh memory. What a block's walk
  // for its extents reads (flags, layer, extents) comes first, next to the item
  // header, so that the walk over every entity touches two cache lines of each, not three.
  std::uint32_t flags = 0;
  std::int32_t color = gx::kColorByLayer;
  GxDbLayer* layer = nullptr;
  GxExtents extents;
  double extSize = 0.0;
  std::int32_t userKey = 0;
  std::int32_t fillColor = gx::kColorByBlock;
  GxDbLinetype* linetype = nullptr;
  float ltScale = 1.0f;
  std::int16_t lineweight = gx::kLweightByLayer;
  std::uint8_t fillAlpha = 255;
  double z = 0.0;  // elevation (thickness), property 5051
  void* refObject = nullptr;
  GxDbFilling* filling = nullptr;
  std::int64_t userValue = 0;
  /// Order key the host gives through the interface; 0 for a new entity.
  std::uint64_t sortKey = 0;

 protected:
  friend class GxDbBlock;
  GxDbBlock* block_;
  // In place (no bytes: none) rather than behind a pointer: nearly every entity a host
  // draws carries its link text, and a heap block for it cost more than the text.
  GxXData xdata_;
};

/// List item that points at an entity; its key is the entity's id.
class GxEntPtr : public CQvObject {
 public:
  explicit GxEntPtr(GxDbEntity* e) : CQvObject(0, 0, e ? e->Id() : 0), entity(e) {}
  GxDbEntity* entity;
};
