/*
 * Implements what all entities share: memory and registration, default operations, property
 * setters, extended data, copying and the common part of the saved record. A setter that reports
 * returns false for an unchanged value, and otherwise stores the new one and sends old and new
 * unless the owning block suspends reports. The kEntChanged flag marks the extents as stale:
 * loading and copying set it, UpdateExtents clears it. Type-specific work is left to overrides, so
 * CopyTo first asks CloneTo for the object and then fills in the common fields itself.
 */
#include "engine/database/entity.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/database/block.h"
#include "engine/database/bulk_delete.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/image_filling.h"
#include "engine/database/layer_tables.h"
#include "engine/database/notify.h"
#include "engine/core/bulk_memory.h"
#include "engine/core/object_registry.h"
#include "shared/util/qv_list.h"
#include "shared/util/qv_stream.h"

GxDbEntity::GxDbEntity(GxDbBlock* block, std::int64_t id, std::int16_t typeCode)
    : CQvObject(typeCode, gx::kEntityMarker, id), block_(block) {
  if (typeCode == gx::kTypeText || typeCode == gx::kTypeMText || typeCode == gx::kTypeArcText)
    flags |= gx::kEntTextKind;
  // Pairs with the unregister in the destructor; the registry holds the bare address, so an entity
  // must not go away without one of the two paths there.
  gx::RegisterItem(gx::ObjectKind::kEntity, this);
}

GxDbEntity::~GxDbEntity() {
  // A bulk delete forgot this one together with its batch.
  GxBulkDelete* bulk = GxBulkDelete::Active();
  if (bulk != nullptr && bulk->IsForgotten(this)) return;
  // An entity outside the forgotten batch is reported to the running bulk delete and then
  // unregistered singly.
  if (bulk != nullptr) bulk->Passed(this);
  gx::UnregisterObject(gx::ObjectKind::kEntity, this);
}

// Never destroyed: entities owned by static holders may go while the process exits.
gx::GxObjectHeap& gx::EntityHeap() {
  static auto* heap = new gx::GxObjectHeap();
  return *heap;
}

using gx::EntityHeap;

void* GxDbEntity::operator new(std::size_t size) { return EntityHeap().Allocate(size); }

// A running bulk delete may claim the memory; it is then not freed here, because freeing it again
// later would be a double free.
void GxDbEntity::operator delete(void* p, std::size_t size) {
  GxBulkDelete* bulk = GxBulkDelete::Active();
  if (bulk != nullptr && bulk->KeepMemory(p, size)) return;
  EntityHeap().Free(p, size);
}

// The arrays run in parallel: sizes[i] belongs to memory[i]. No destructor runs here, so the
// objects must already be destroyed.
void GxDbEntity::FreeMany(void* const* memory, const std::size_t* sizes, std::size_t n) {
  EntityHeap().FreeMany(memory, sizes, n);
}

// Null for an entity without a block, for example one that is still being built, so callers check
// the result.
GxDrawing* GxDbEntity::Drawing() const { return block_ ? block_->Drawing() : nullptr; }

bool GxDbEntity::ReportsSuspended() const { return block_ && block_->reportsSuspended; }

// While the block suspends reports, the flag keeps its state and the extents are not marked stale
// by the change.
void GxDbEntity::MarkChanged() {
  if (!ReportsSuspended()) flags |= gx::kEntChanged;
}

namespace {
// First tag of the extended data that holds a text (property 5045).
constexpr std::int16_t kTextXDataTag = 10001;

// A static inside the function exists from the first call on, so a registration made during static
// initialisation of another unit works too.
GxEntityIntersector& Intersector() {
  static GxEntityIntersector intersector = nullptr;
  return intersector;
}
}  // namespace

void RegisterEntityIntersector(GxEntityIntersector intersector) { Intersector() = intersector; }

// Picks the intersection nearest to the centre of the box. For a box from 0 to 10 both ways, with
// points (5,9) and (6,5), the distances to (5,5) are 4 and 1, so the second wins. The first point
// stays on a tie, and out is untouched when false is returned.
bool GxDbEntity::GetInterPtInBox(const GxDbEntity& other, const GxExtents& box, CGePoint& out) const {
  if (!Intersector()) return false;
  std::vector<CGePoint> points;
  Intersector()(*this, other, points);
  const CGePoint c = box.Centre();
  bool found = false;
  double best = 0.0;
  for (const CGePoint& p : points) {
    // Points on the edge are left out, such as (10,5) in that box. Written as a negated test, it
    // also drops a point with a NaN coordinate.
    if (!(p.x > box.xMin && p.x < box.xMax && p.y > box.yMin && p.y < box.yMax)) continue;
    const double dist = p.DistanceTo(c);
    if (!found || dist < best) {
      best = dist;
      out = p;
      found = true;
    }
  }
  return found;
}

// ---- Default virtual operations --------------------------------------------------------

const char16_t* GxDbEntity::GetTypeName() const { return u"Entity"; }
bool GxDbEntity::SaveData(CQvStream& stream) const { return SaveBase(stream); }
bool GxDbEntity::LoadData(CQvStream& stream) { return LoadBase(stream); }
// A type that does not override this cannot be copied: CopyTo gives up when it gets null.
GxDbEntity* GxDbEntity::CloneTo(GxDbBlock*) const { return nullptr; }
bool GxDbEntity::BindRefs(GxDrawing*) { return true; }
void GxDbEntity::Tessellate(GxPaintBuf&) const {}

// Takes the stored box as right and derives only its diagonal: 3 wide and 4 high gives an extSize
// of 5. A type whose box depends on its geometry has to set extents itself.
double GxDbEntity::UpdateExtents() {
  flags &= ~static_cast<std::uint32_t>(gx::kEntChanged);
  extSize = std::hypot(extents.xMax - extents.xMin, extents.yMax - extents.yMin);
  return extSize;
}

// Works on the box alone. A window must hold the whole box, while a crossing one needs only to
// overlap it, even where the geometry itself lies elsewhere in the box.
bool GxDbEntity::HitTest(const GxExtents& r, bool crossing, bool) {
  if (r.Contains(extents)) return true;
  return crossing && r.Overlaps(extents);
}

bool GxDbEntity::GetSnapPoints(GxOsnapQuery&) { return false; }
int GxDbEntity::GetGeomSize() const { return 0; }
bool GxDbEntity::GetGeom(void*) const { return false; }
bool GxDbEntity::SetGeom(const void*) { return false; }
bool GxDbEntity::GetGrip(int, GxGrip&) const { return false; }
bool GxDbEntity::PutGrip(int, const CGePoint&, double, int) { return false; }
void GxDbEntity::Move(const CGePoint&) {}
void GxDbEntity::Scale(const CGePoint&, double, double) {}
void GxDbEntity::Rotate(const CGePoint&, double) {}
void GxDbEntity::Mirror(const CGePoint&, const CGePoint&) {}
int GxDbEntity::Explode(GxDbBlock*) { return 0; }
int GxDbEntity::Offset(double, GxDbBlock*) { return 0; }
// Goes through the virtual Move, so a type that overrides only Move gets the right result here
// too.
void GxDbEntity::MoveFast(const CGePoint& v) { Move(v); }
int GxDbEntity::GetPropCount() const { return 0; }
bool GxDbEntity::GetPropRow(int, GxPropRow&) const { return false; }
bool GxDbEntity::PropToText(int, std::u16string&) const { return false; }
bool GxDbEntity::PropFromText(int, std::u16string_view) { return false; }
// Ids below 5100 belong to the common properties; from 5100 on the base answers 0, and a derived
// type has to handle them.
int GxDbEntity::GetProp(int id, GxPropValue& v) const { return id < 5100 ? GetBaseProp(id, v) : 0; }
int GxDbEntity::SetProp(int id, const GxPropValue& v) { return id < 5100 ? PutBaseProp(id, v) : 0; }

// ---- Setters -----------------------------------------------------------------------------

namespace {
// Whether the entity names a record that is in no table (a delete undo holds took
// it out): shown, it would name a record the drawing no longer has.
bool NamesRecordOutOfTable(const GxDbEntity& e) {
  // A null reference is no obstacle; what counts is a record that exists but has no table.
  const auto out = [](const GxDbTableRecord* r) { return r && !r->Table(); };
  if (out(e.layer) || out(e.linetype) || out(e.filling)) return true;
  // The direct references are tested first, so the list of further used records is built only if
  // those are in order.
  std::vector<GxDbTableRecord*> used;
  AddRecordUses(e, used);
  return std::any_of(used.begin(), used.end(), out);
}
}  // namespace

// False means either that nothing had to change or that the change was refused; callers that need
// to know which must look at IsErased.
bool GxDbEntity::SetErased(bool erased) {
  if (erased == IsErased()) return false;
  if (erased && (flags & gx::kEntNotErasable)) return false;
  // It comes back once its records are back (undo of their delete puts them back first).
  if (!erased && block_ && NamesRecordOutOfTable(*this)) return false;
  // Done before the flag flips, so the selection does not keep an entity that is already erased.
  if (erased && (flags & gx::kEntSelected) && block_) block_->Selection().Remove(this);
  // Toggling is right only because the first test made sure that the old state differs from the
  // wanted one.
  flags ^= gx::kEntErased;
  GxDrawing* d = Drawing();
  // Sent even while reports are suspended; only the property event below is held back.
  NotifyEntErased(d, this, erased);
  if (!ReportsSuspended()) NotifyEntPropBool(d, this, gx::kPropEntErased, !erased, erased);
  // An erased boundary lets its associative hatches go; a restored one updates them.
  if ((flags & gx::kEntHatchBoundary) && block_) block_->UpdateAssocHatches(this);
  return true;
}

bool GxDbEntity::SetNotErasable(bool on) {
  const bool old = flags & gx::kEntNotErasable;
  if (old == on) return false;
  // An erased entity has to come back before it can be protected. If it cannot, for instance
  // because its layer is in no table, the protection fails as well and nothing changes.
  if (on && IsErased() && !SetErased(false)) return false;
  flags ^= gx::kEntNotErasable;
  if (!ReportsSuspended()) NotifyEntPropBool(Drawing(), this, gx::kPropEntNotErasable, old, on);
  return true;
}

// One lock is enough, be it the drawing's, the entity's own or the layer's. A missing drawing or
// layer does not lock.
bool GxDbEntity::IsLocked() const {
  const GxDrawing* d = Drawing();
  return (d && d->IsLocked()) || (flags & gx::kEntLocked) || (layer && layer->IsLocked());
}

bool GxDbEntity::IsVisible() const {
  if (IsErased()) return false;
  // Neither its own hidden flag nor a layer that is off hides a viewport; only erasing does.
  if (kind == gx::kTypeViewport) return true;
  return !(flags & gx::kEntHidden) && !(layer && layer->IsOff());
}

bool GxDbEntity::SetColor(std::int32_t code) {
  if (code == color) return false;
  const std::int32_t old = color;
  color = code;
  // A hatch keeps both colours equal. The field is written directly instead of through
  // SetFillColor, so one change gives one report; SetFillColor mirrors it the same way.
  if (kind == gx::kTypeHatch) fillColor = code;
  if (!ReportsSuspended()) NotifyEntPropInt(Drawing(), this, gx::kPropEntColor, old, code);
  return true;
}

namespace {
// A direct value keeps its low 24 bits, so 0x01FF8040 becomes 0xFF8040. An index of 1 to 256, or
// 259, goes through the palette; any other, such as 0, 257 or -1, becomes ByBlock.
std::int32_t ColorCode(bool byIndex, std::int32_t v) {
  if (!byIndex) return v & 0xFFFFFF;
  if (v >= 1 && v <= 256) return gx::PaletteColor(v);
  if (v == 259) return gx::PaletteColor(259);
  return gx::kColorByBlock;
}
}  // namespace

bool GxDbEntity::SetColorValue(bool byIndex, std::int32_t value) { return SetColor(ColorCode(byIndex, value)); }

bool GxDbEntity::SetFillColorValue(bool byIndex, std::int32_t value) {
  return SetFillColor(ColorCode(byIndex, value));
}

// Unreadable text leaves the colour alone. The result is also false when the text names the colour
// already set.
bool GxDbEntity::SetColorText(std::u16string_view text) {
  std::int32_t code = 0;
  if (!ColorFromStr(code, text, true)) return false;
  return SetColor(code);
}

bool GxDbEntity::SetFillingByName(std::u16string_view name) {
  GxDrawing* d = Drawing();
  if (name.empty() || !d) return false;
  auto* f = static_cast<GxDbFilling*>(d->Fillings().FindByName(name));
  // An unknown name does not clear the filling, and naming the present one is no change. Unlike
  // SetFilling, this way sends no property report.
  if (!f || f == filling) return false;
  filling = f;
  MarkChanged();
  return true;
}

// Tells whether a visible line, polyline, circle, arc or ellipse has a box diagonal shorter than
// the given length. A line spanning 3 by 4 measures 5, so it is degenerate for 6 but not for 5.
bool GxDbEntity::IsDegenerate(double length) {
  if (IsErased() || (flags & gx::kEntHidden)) return false;
  if (kind != gx::kTypeViewport && layer && layer->IsOff()) return false;
  switch (kind) {
    case gx::kTypeLine:
    case gx::kTypePolyline:
    case gx::kTypeCircle:
    case gx::kTypeArc:
    case gx::kTypeEllipse: break;
    default: return false;
  }
  // Stale extents are refreshed first, so the question may change the entity's stored extents and
  // clear its changed flag.
  if (flags & gx::kEntChanged) UpdateExtents();
  return extSize < length;
}

bool GxDbEntity::SetFillColor(std::int32_t code) {
  if (code == fillColor) return false;
  const std::int32_t old = fillColor;
  fillColor = code;
  if (kind == gx::kTypeHatch) color = code;
  if (!ReportsSuspended()) NotifyEntPropInt(Drawing(), this, gx::kPropEntFillColor, old, code);
  return true;
}

bool GxDbEntity::SetFillAlpha(std::uint32_t alpha) {
  // Limited before the comparison: 300 becomes 255, and on a fill alpha that is already 255 it
  // counts as no change.
  const auto a = static_cast<std::uint8_t>(alpha >= 256 ? 255 : alpha);
  if (a == fillAlpha) return false;
  const std::int32_t old = fillAlpha;
  fillAlpha = a;
  // The block's flag is only raised here; setting an alpha back to 0 does not lower it, as other
  // entities may still need it.
  if (a != 0 && block_) block_->usesFillAlpha = 1;
  if (!ReportsSuspended()) NotifyEntPropInt(Drawing(), this, gx::kPropEntFillAlpha, old, a);
  return true;
}

// announce picks which of two report functions is called, and suspended reports skip both. Ids are
// reported rather than pointers, with 0 for no layer, and the old id has to be taken before the
// field is overwritten.
bool GxDbEntity::SetLayer(GxDbLayer* l, bool announce) {
  if (l == layer) return false;
  const std::int64_t old = layer ? layer->Id() : 0;
  layer = l;
  if (!ReportsSuspended())
    (announce ? NotifyEntPropRef : RecordEntPropRef)(Drawing(), this, gx::kPropEntLayer, old, l ? l->Id() : 0);
  return true;
}

bool GxDbEntity::SetFilling(GxDbFilling* f) {
  if (f == filling) return false;
  const std::int64_t old = filling ? filling->Id() : 0;
  filling = f;
  // A filling can alter what the entity covers, so the extents are marked stale, which the layer
  // and linetype setters do not do.
  MarkChanged();
  if (!ReportsSuspended()) NotifyEntPropRef(Drawing(), this, gx::kPropEntFilling, old, f ? f->Id() : 0);
  return true;
}

bool GxDbEntity::SetLinetype(GxDbLinetype* lt, bool announce) {
  if (lt == linetype) return false;
  const std::int64_t old = linetype ? linetype->Id() : 0;
  linetype = lt;
  if (!ReportsSuspended())
    (announce ? NotifyEntPropRef : RecordEntPropRef)(Drawing(), this, gx::kPropEntLinetype, old, lt ? lt->Id() : 0);
  return true;
}

bool GxDbEntity::SetZ(double value, bool announce) {
  // Compared exactly, without the engine's tolerance, so even a tiny difference is stored and
  // reported.
  if (value == z) return false;
  const double old = z;
  z = value;
  if (!ReportsSuspended())
    (announce ? NotifyEntPropDouble : RecordEntPropDouble)(Drawing(), this, gx::kPropEntZ, old, value, 0);
  return true;
}

bool GxDbEntity::SetHidden(bool hidden, bool announce) {
  const bool old = flags & gx::kEntHidden;
  if (old == hidden) return false;
  flags ^= gx::kEntHidden;
  if (!ReportsSuspended())
    (announce ? NotifyEntPropBool : RecordEntPropBool)(Drawing(), this, gx::kPropEntHidden, old, hidden);
  return true;
}

bool GxDbEntity::SetLayerById(std::int64_t id, bool announce) {
  GxDrawing* d = Drawing();
  auto* l = d ? static_cast<GxDbLayer*>(d->Layers().FindById(id)) : nullptr;
  if (!l) return false;
  // The result is ignored on purpose of the return value: true means that the id names a layer,
  // even if the entity was on it already. An unknown id changes nothing.
  SetLayer(l, announce);
  return true;
}

bool GxDbEntity::SetLinetypeById(std::int64_t id, bool announce) {
  GxDrawing* d = Drawing();
  auto* lt = d ? static_cast<GxDbLinetype*>(d->Linetypes().FindById(id)) : nullptr;
  if (!lt) return false;
  // As with the layer, true means that the id was found, not that the linetype changed.
  SetLinetype(lt, announce);
  return true;
}

bool GxDbEntity::SetLayerByName(std::u16string_view name) {
  GxDrawing* d = Drawing();
  GxDbLayer* l = d ? d->Layers().Find(name) : nullptr;
  if (!l) return false;
  layer = l;  // no report by name
  return true;
}

bool GxDbEntity::SetLinetypeByName(std::u16string_view name) {
  GxDrawing* d = Drawing();
  GxDbLinetype* lt = d ? d->Linetypes().Find(name) : nullptr;
  if (!lt) return false;
  // Stored directly, so a change by name is not reported here either, and true is returned even
  // for the same linetype.
  linetype = lt;
  return true;
}

// ---- XData -----------------------------------------------------------------------------------

void GxDbEntity::SetXData(const GxXData* x) {
  // Null, empty and over-long data all end alike: the old data goes and the flag is cleared, so
  // flag and content agree.
  if (!x || x->bytes.empty() || x->bytes.size() > static_cast<std::size_t>(GxXData::kMaxLength)) {
    xdata_ = GxXData{};
    flags &= ~static_cast<std::uint32_t>(gx::kEntHasXData);
    return;
  }
  xdata_ = *x;  // its own XData handed back is kept as it is
  flags |= gx::kEntHasXData;
}

// The bytes start as zeros, which SetTextXData relies on. A length outside 1 to kMaxLength is
// refused and leaves the present data as it was.
bool GxDbEntity::AllocXData(std::int16_t tag1, std::int16_t tag2, std::int32_t length) {
  if (length < 1 || length > GxXData::kMaxLength) return false;
  GxXDataBytes bytes;  // made first, so running out of memory leaves the old block
  bytes.assign(static_cast<std::size_t>(length), 0);
  xdata_.bytes = std::move(bytes);
  xdata_.tag1 = tag1;
  xdata_.tag2 = tag2;
  flags |= gx::kEntHasXData;
  return true;
}

bool GxDbEntity::SetTextXData(std::u16string_view text) {
  // Two bytes for each UTF-16 unit and two for a closing zero: "AB" needs 6. Counting in 64 bits
  // keeps a huge text from wrapping round to a small size that would pass the test.
  const std::uint64_t bytes = 2 * static_cast<std::uint64_t>(text.size()) + 2;
  if (bytes > static_cast<std::uint64_t>(GxXData::kMaxLength) ||
      !AllocXData(kTextXDataTag, 0, static_cast<std::int32_t>(bytes))) {
    // A text that does not fit also removes the former data, so an old text is not left standing
    // as if it were the new one.
    SetXData(nullptr);
    return false;
  }
  // The low byte goes first whatever the machine's own order, so "A" is stored as 41 00 in hex.
  // The closing zero needs no write because the block was zeroed.
  for (std::size_t i = 0; i < text.size(); ++i) {
    xdata_.bytes[2 * i] = static_cast<std::uint8_t>(text[i] & 0xFF);
    xdata_.bytes[2 * i + 1] = static_cast<std::uint8_t>(text[i] >> 8);
  }
  return true;
}

// ---- Copies ------------------------------------------------------------------------------------

void GxDbEntity::CopyCommonTo(GxDbEntity& to) const {
  // The records are shared, not cloned: the copy points to the same layer, linetype and filling.
  // Its key is left alone, since an id belongs to one entity.
  to.layer = layer;
  to.linetype = linetype;
  to.ltScale = ltScale;
  to.lineweight = lineweight;
  to.color = color;
  to.fillColor = fillColor;
  to.fillAlpha = fillAlpha;
  to.filling = filling;
  to.z = z;
  to.userKey = userKey;
  to.extents = extents;
  to.extSize = extSize;
  // Replaces all flags of the target. Selection, mark and hatch boundary belong to the source's
  // own situation and are dropped, while others such as erased or not erasable carry over.
  to.flags = (flags & ~static_cast<std::uint32_t>(gx::kEntSelected | gx::kEntMarked | gx::kEntHatchBoundary |
                                                   gx::kEntHasXData)) |
             gx::kEntChanged;
  // Has to follow the flags assignment, which would otherwise wipe out the data flag that SetXData
  // sets.
  to.SetXData(XData());
}

GxDbEntity* GxDbEntity::CopyTo(GxDbBlock* target, const GxCopyXform* xform) const {
  if (!target) target = block_;
  EngineContext& ctx = EngineCtx();
  // An active copy list overrides the target: the clone then belongs to copyBlock, or to the
  // target if there is none. Without a list the target owns it.
  GxDbBlock* owner = ctx.copyList ? (ctx.copyBlock ? ctx.copyBlock : target) : target;
  std::unique_ptr<GxDbEntity> clone(CloneTo(owner));
  if (!clone) return nullptr;
  GxDbEntity* e = nullptr;
  if (ctx.copyList) {
    clone->block_ = owner;
    // A clone in the copy list enters no block, so it carries no id of its own yet.
    clone->key = 0;
    e = ctx.copyList->Append(std::move(clone));
  } else {
    if (!owner) return nullptr;
    e = owner->AppendEntity(std::move(clone));
  }
  if (!e) return nullptr;
  // Done after the append, so the source's properties replace whatever the clone was given on its
  // way in.
  CopyCommonTo(*e);
  // Scaling and turning use the base point, so the move comes last. With base (1,1), scale 2, a
  // quarter turn counter-clockwise and insertion (10,10), the point (2,1) goes to (3,1), (1,3) and
  // then (10,12).
  if (xform) {
    e->Scale(xform->base, xform->xScale, xform->yScale);
    e->Rotate(xform->base, xform->rotation);
    e->Move({xform->insertion.x - xform->base.x, xform->insertion.y - xform->base.y});
  }
  return e;
}

// ---- Common record -------------------------------------------------------------------------

namespace {
// Flags that describe the moment, not the entity: never written.
constexpr std::uint32_t kUnsavedFlags = gx::kEntSelected | gx::kEntMarked | gx::kEntChanged;
}  // namespace

// A given box is written in place of the entity's own extents, which stay unchanged.
bool GxDbEntity::SaveBase(CQvStream& s, const GxExtents* box) const {
  const GxXData* x = XData();
  if (x && (x->bytes.empty() || x->bytes.size() > static_cast<std::size_t>(GxXData::kMaxLength))) {
    s.SetError();  // a block the reader would refuse is not written
    return false;
  }
  std::uint32_t f = flags & ~kUnsavedFlags;
  // LoadBase decides by this flag alone whether a data block follows; set without data, it would
  // make the reader take the next bytes for a tag and a length.
  if (!x) f &= ~static_cast<std::uint32_t>(gx::kEntHasXData);
  // The fixed part in one go: a drawing holds this header once per entity.
  const GxExtents& e = box ? *box : extents;
  // Order and widths must match the reads in LoadBase. References go out as ids, with 0 for none,
  // and the braces make the compiler refuse a narrowing conversion.
  s.WriteFields(std::int64_t{key}, std::int64_t{layer ? layer->Id() : 0}, std::int64_t{linetype ? linetype->Id() : 0},
                std::int32_t{color}, float{ltScale}, std::uint32_t{f}, std::int16_t{lineweight}, double{z},
                std::int32_t{fillColor}, std::uint8_t{fillAlpha}, std::int64_t{filling ? filling->Id() : 0},
                std::int32_t{userKey}, e.xMin, e.yMin, e.xMax, e.yMax);
  if (x) {
    s.WriteInt16(x->tag1);
    s.WriteInt16(x->tag2);
    s.WriteInt32(static_cast<std::int32_t>(x->bytes.size()));
    s.Write(x->bytes.data(), x->bytes.size(), 1);
  }
  return !s.HasError();
}

// Fields are overwritten as they are read, so after a false return the entity is partly loaded and
// not fit for use. The key, the flags and the record pointers are set only once everything has
// been read.
bool GxDbEntity::LoadBase(CQvStream& s) {
  if (s.HasError()) return false;
  std::int64_t id = 0, layerId = 0, ltId = 0, fillingId = 0;
  std::uint32_t f = 0;
  s.ReadHandle(id);
  s.ReadHandle(layerId);
  s.ReadHandle(ltId);
  s.ReadInt32(color);
  s.ReadFloat(ltScale);
  s.ReadUInt32(f);
  s.ReadInt16(lineweight);
  z = 0.0;
  // Files before version 54 keep the elevation in the entity's own record.
  if (s.Version() >= gx::kVersionElevation) s.ReadDouble(z);
  s.ReadInt32(fillColor);
  s.ReadByte(fillAlpha);
  s.ReadHandle(fillingId);
  s.ReadInt32(userKey);
  extents.ReadFrom(s);
  if (s.HasError()) return false;
  xdata_ = GxXData{};
  if (f & gx::kEntHasXData) {
    GxXData x;
    std::int32_t len = 0;
    s.ReadInt16(x.tag1);
    s.ReadInt16(x.tag2);
    s.ReadInt32(len);
    if (s.HasError()) return false;
    // Tested before the resize, so a damaged length cannot cause a needless allocation: 200 with
    // only 50 bytes left is an error. Negative lengths fail the first test, before the cast would
    // turn them into huge numbers.
    if (len < 1 || len > GxXData::kMaxLength || static_cast<std::uint64_t>(len) > s.Remaining()) {
      s.SetError();
      return false;
    }
    x.bytes.resize(static_cast<std::size_t>(len));
    if (!s.Read(x.bytes.data(), x.bytes.size())) return false;
    xdata_ = std::move(x);
  }
  key = id;
  // The momentary flags are stripped even if the file has them. The changed flag is set, so the
  // stored box serves only until the extents are next recomputed.
  flags = (f & ~kUnsavedFlags) | gx::kEntChanged;
  GxDrawing* d = Drawing();
  if (d) {
    // The tables must be filled before the entities are loaded, or the ids find nothing. An
    // unknown layer id falls back to the first layer, while an unknown linetype or filling becomes
    // null.
    layer = static_cast<GxDbLayer*>(d->Layers().FindById(layerId));
    if (!layer) layer = static_cast<GxDbLayer*>(d->Layers().First());
    linetype = static_cast<GxDbLinetype*>(d->Linetypes().FindById(ltId));
    filling = static_cast<GxDbFilling*>(d->Fillings().FindById(fillingId));
  }
  return true;
}
