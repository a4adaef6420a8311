// Block references: the record, the setters with their reports, and the attributes
// that carry one value per attribute definition of the referenced block.
#include "engine/raster/block_ref.h"

#include <cmath>

#include "engine/core/object_markers.h"
#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/notify.h"
#include "engine/text/attdef.h"
#include "shared/util/qv_str.h"
#include "shared/util/qv_stream.h"

namespace {
// Before this version an attribute was stored as a whole attribute definition.
constexpr int kVersionAttribRecord = 154;
// Older streams hold no array fields, and LoadData gives such references a 1 by 1 grid with unit
// spacing.
constexpr int kVersionArrays = 73;
constexpr int kVersionAttribs = 37;

// Folds only the letters a to z, so accented letters must match exactly. Block names are compared
// with it too, not just tags.
bool SameTagText(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'a' && x <= u'z') x = static_cast<char16_t>(x - 32);
    if (y >= u'a' && y <= u'z') y = static_cast<char16_t>(y - 32);
    if (x != y) return false;
  }
  return true;
}

// The sign is ignored, so a mirroring scale of -1 passes. Zero, infinity and NaN fail, and both
// limits are themselves excluded.
bool ScaleInRange(double s) {
  const double a = std::fabs(s);
  return a > GxDbBlockRef::kMinScale && a < GxDbBlockRef::kMaxScale;
}

// Reads a string of at most the attribute limit; a longer one fails the stream.
bool ReadAttribString(CQvStream& s, std::u16string& out) {
  std::u16string text;
  if (!s.ReadString(text)) return false;
  if (text.size() > GxAttrib::kMaxString) {
    s.SetError();
    return false;
  }
  // Reached only for an accepted string, so on failure the caller's text keeps its former content.
  out = std::move(text);
  return true;
}
}  // namespace

// ---- Attributes -------------------------------------------------------------------------------

GxAttrib::GxAttrib(std::u16string_view t, std::u16string_view v) : CQvObject(0, gx::kSigAttribute, 0), value(v) {
  SetTag(t);
}

GxAttrib::~GxAttrib() = default;

// Stores "part no" as "PART_NO". The constructor and Load go through here as well, which keeps
// tags in one form wherever they come from.
void GxAttrib::SetTag(std::u16string_view t) {
  tag.assign(t);
  for (char16_t& c : tag) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    if (c == u' ') c = u'_';
  }
}

void GxAttrib::SetValue(std::u16string_view v) { value.assign(v); }

// Asks the object registry about the address before anyone follows it. Unlike RefBlock it leaves a
// dead link in place and just answers null.
GxDbAttdef* GxAttrib::LiveDefinition() const {
  if (!definition) return nullptr;
  const auto* entity = static_cast<const GxDbEntity*>(definition);
  return gx::IsValidHandle(gx::ObjectKind::kEntity, entity, gx::kTypeAttdef) ? definition : nullptr;
}

bool GxAttrib::Save(CQvStream& s) const {
  s.WriteString(tag);
  s.WriteString(value);
  s.WriteDouble(offsetX);
  s.WriteDouble(offsetY);
  // Fills the slot that Load reads as reserved; dropping it would shift everything stored after
  // this attribute.
  s.WriteDouble(0.0);
  return !s.HasError();
}

// Tag and value are read into locals and taken over only once the stream is known to be good, so a
// broken record leaves the old ones standing.
bool GxAttrib::Load(CQvStream& s, GxDbBlock* scratchOwner) {
  std::u16string t, v;
  if (s.Version() >= kVersionAttribRecord) {
    ReadAttribString(s, t);
    ReadAttribString(s, v);
    double reserved = 0.0;
    s.ReadDouble(offsetX);
    s.ReadDouble(offsetY);
    s.ReadDouble(reserved);
  } else {
    // The old record is a whole definition of which only the tag and value count.
    GxDbEntity scratch(scratchOwner, 0, gx::kTypeAttdef);
    // The temporary entity exists only to step over the common entity fields that open the old
    // record.
    if (!scratch.LoadBase(s)) return false;
    std::int16_t word = 0;
    std::int64_t id = 0;
    double skip[4];
    s.ReadInt16(word);
    s.ReadHandle(id);
    if (s.Version() < 41) s.ReadDoubles(skip, 3);
    s.ReadDoubles(skip, 2);
    if (s.Version() < gx::kVersionElevation) s.ReadDoubles(skip, 1);
    s.ReadDoubles(skip, 4);
    std::uint8_t align = 0, flag = 0;
    s.ReadByte(align);
    // Only these two alignment values are followed by two more numbers. Each skip here must match
    // the stored layout exactly, or the strings below would be read from the wrong place.
    if (align == 11 || align == 12) s.ReadDoubles(skip, 2);
    s.ReadByte(flag);
    std::u16string prompt;
    ReadAttribString(s, t);
    // The prompt lies between tag and value and is discarded, yet an overlong one still fails the
    // whole record.
    ReadAttribString(s, prompt);
    ReadAttribString(s, v);
  }
  if (s.HasError()) return false;
  SetTag(t);
  value = std::move(v);
  return true;
}

// ---- Construction and record ---------------------------------------------------------------

GxDbBlockRef::GxDbBlockRef(GxDbBlock* owner) : GxDbEntity(owner, 0, gx::kTypeBlockRef) {}

GxDbBlockRef::~GxDbBlockRef() { ClearAttribs(); }

// Methods call this first and then read the block field directly, which is why the field is
// mutable and can be reset from const code.
GxDbBlock* GxDbBlockRef::RefBlock() const {
  if (block && !gx::IsValidHandle(gx::ObjectKind::kTableRecord, static_cast<const CQvObject*>(block), gx::kRecBlock))
    block = nullptr;
  return block;
}

bool GxDbBlockRef::HasAttdefs(const GxDbBlock* b) {
  if (!b) return false;
  for (GxDbEntity* e = b->FirstEntity(); e; e = GxDbBlock::NextOf(e))
    if (!e->IsErased() && e->TypeCode() == gx::kTypeAttdef) return true;
  return false;
}

// Walks depth first through bound references, skipping erased ones. If A holds a reference to B
// and B one to C, asking whether A reaches C compares A, B and C in turn and answers true. Callers
// pass the block to be inserted as the start and the reference's own block as the target, so a
// true answer means the insertion must be refused.
bool GxDbBlockRef::Reaches(const GxDbBlock* from, const GxDbBlock* target, int depth) {
  if (!from || !target) return false;
  if (from == target) return true;
  if (depth > kMaxNesting) return true;  // deeper than any drawing needs: treat as a loop
  for (GxDbEntity* e = from->FirstEntity(); e; e = GxDbBlock::NextOf(e)) {
    if (e->IsErased() || e->TypeCode() != gx::kTypeBlockRef) continue;
    const auto* r = dynamic_cast<const GxDbBlockRef*>(e);
    if (r && r->RefBlock() && Reaches(r->block, target, depth + 1)) return true;
  }
  return false;
}

bool GxDbBlockRef::SaveData(CQvStream& s) const {
  // Unbinds a deleted block before the block pointer is used below; the id is still written.
  RefBlock();
  if (!SaveBase(s)) return false;
  s.WriteHandle(blockId);
  s.WriteDouble(insertion.x);
  s.WriteDouble(insertion.y);
  s.WriteDouble(rotation);
  s.WriteDouble(xScale);
  s.WriteDouble(yScale);
  s.WriteInt32(rows);
  s.WriteInt32(columns);
  s.WriteDouble(rowSpacing);
  s.WriteDouble(columnSpacing);
  s.WriteDouble(arrayAngle);
  // Attributes are stored only while the bound block has definitions. Otherwise the count is 0, so
  // LoadData expects no records, even if the list still holds some.
  const bool withAttribs = block && HasAttdefs(block);
  s.WriteInt16(withAttribs ? static_cast<std::int16_t>(attribs.Count()) : std::int16_t{0});
  if (withAttribs)
    for (GxAttrib* a = FirstAttrib(); a; a = NextAttrib(a)) a->Save(s);
  return !s.HasError();
}

// The reads must follow the order of SaveData, with the version tests adding or leaving out what
// older streams stored differently. Only the block's id is known here; the pointer stays null
// until BindRefs runs.
bool GxDbBlockRef::LoadData(CQvStream& s) {
  if (!LoadBase(s)) return false;
  const int version = s.Version();
  s.ReadHandle(blockId);
  block = nullptr;  // bound after the whole drawing is read
  double skip[3];
  if (version < 41) s.ReadDoubles(skip, 3);
  s.ReadDouble(insertion.x);
  s.ReadDouble(insertion.y);
  double insZ = 0.0;
  if (version <= 53) s.ReadDouble(insZ);
  s.ReadDouble(rotation);
  s.ReadDouble(xScale);
  s.ReadDouble(yScale);
  if (version < gx::kVersionElevation) s.ReadDoubles(skip, 1);
  if (version >= kVersionArrays) {
    s.ReadInt32(rows);
    s.ReadInt32(columns);
    s.ReadDouble(rowSpacing);
    s.ReadDouble(columnSpacing);
    s.ReadDouble(arrayAngle);
  } else {
    rows = columns = 1;
    rowSpacing = columnSpacing = 1.0;
    arrayAngle = 0.0;
  }
  if (version >= kVersionAttribs) {
    // Loading into a reference that already has attributes must replace them, not append to them.
    ClearAttribs();
    std::int16_t n = 0;
    s.ReadInt16(n);
    for (int i = 0; i < n && !s.HasError(); ++i) {
      // The placeholder texts are overwritten by Load. The attribute joins the list first, so it
      // has an owner even when its record turns out to be broken.
      GxAttrib* a = attribs.Append(std::make_unique<GxAttrib>(u"TAG", u"VALUE"));
      if (!a->Load(s, Block())) break;
    }
  }
  z = version < gx::kVersionElevation ? insZ : 0.0;
  // A file may hold values the setters would refuse; they stay as stored, but an
  // array size outside the range would make every walk over the instances endless.
  if (rows < 1 || rows > kMaxArray || columns < 1 || columns > kMaxArray) s.SetError();
  flags |= gx::kEntChanged;
  return !s.HasError();
}

// The copy points at the same block as the source, even when the target lies in another drawing.
// BindRefs relies on that, as it takes the name to look up from this pointer.
GxDbEntity* GxDbBlockRef::CloneTo(GxDbBlock* target) const {
  RefBlock();
  auto* c = new GxDbBlockRef(target);
  c->blockId = blockId;
  c->block = block;
  c->insertion = insertion;
  c->xScale = xScale;
  c->yScale = yScale;
  c->rotation = rotation;
  c->rows = rows;
  c->columns = columns;
  c->rowSpacing = rowSpacing;
  c->columnSpacing = columnSpacing;
  c->arrayAngle = arrayAngle;
  if (block && HasAttdefs(block)) {
    for (GxAttrib* a = FirstAttrib(); a; a = NextAttrib(a)) {
      GxAttrib* copy = c->attribs.Append(std::make_unique<GxAttrib>(a->tag, a->value));
      copy->definition = a->definition;
    }
  }
  return c;
}

// Works in two ways. With another drawing as source it rebinds by name, and a name not found, or
// one that would form a loop, leaves the reference unbound but still returns true. Otherwise it
// binds by the stored id, where false tells the caller that the reference cannot stay.
bool GxDbBlockRef::BindRefs(GxDrawing* source) {
  GxDrawing* d = Drawing();
  if (!d) return false;
  GxDbBlock* owner = Block();
  if (source && source != d) {
    // Copied from another drawing: the block of the same name here.
    GxDbBlock* from = block;
    block = nullptr;
    if (!from) return true;
    GxDbBlock* here = d->Blocks().FindBlock(from->Name());
    if (here && !Reaches(here, owner)) {
      block = here;
      blockId = here->Id();
    }
    return true;
  }
  // After a load: by the stored id; a missing or empty block, or one that would
  // reach this reference's own block, leaves the reference to be erased.
  block = nullptr;
  auto* b = static_cast<GxDbBlock*>(d->Blocks().FindById(blockId));
  // References not yet bound have no block and are not followed by Reaches, so a loop stored in a
  // file is refused at the reference that would close it.
  if (!b || !b->FirstEntity() || Reaches(b, owner)) return false;
  block = b;
  // Without reset, the values just read from the file survive and are only linked to their
  // definitions.
  if (HasAttdefs(b)) SyncAttribs(false);
  else ClearAttribs();
  flags |= gx::kEntChanged;
  return true;
}

// ---- Reports ------------------------------------------------------------------------------------

void GxDbBlockRef::ReportDouble(int id, double oldValue, double newValue) {
  if (ReportsSuspended()) return;
  // Callers store the new value before reporting, so a listener that reads the reference already
  // sees it and gets the old one as an argument.
  NotifyEntPropDouble(Drawing(), this, id, oldValue, newValue);
  MarkChanged();
}

// Compares a snapshot taken before the change with the present state and sends one event per value
// that differs. Going from (1, 2) to (6, 2) sends only 5532, with 1 and 6. The reference is marked
// changed even if nothing differs.
void GxDbBlockRef::ReportGeomChanges(const Geom& old) {
  if (ReportsSuspended()) return;
  GxDrawing* d = Drawing();
  const Geom now = CurrentGeom();
  if (now.x != old.x) NotifyEntPropDouble(d, this, 5532, old.x, now.x);
  if (now.y != old.y) NotifyEntPropDouble(d, this, 5533, old.y, now.y);
  if (now.sx != old.sx) NotifyEntPropDouble(d, this, 5535, old.sx, now.sx);
  if (now.sy != old.sy) NotifyEntPropDouble(d, this, 5536, old.sy, now.sy);
  if (now.rot != old.rot) NotifyEntPropDouble(d, this, 5538, old.rot, now.rot);
  MarkChanged();
}

// ---- Setters ----------------------------------------------------------------------------------

bool GxDbBlockRef::SetBlock(GxDbBlock* b) {
  RefBlock();
  // Null is refused, while the block already bound counts as success without a report and without
  // resetting attribute values.
  if (!b || b == block) return b != nullptr;
  if (Reaches(b, Block())) return false;
  const std::int64_t oldId = blockId;
  block = b;
  blockId = b->Id();
  if (!ReportsSuspended()) {
    NotifyEntPropRef(Drawing(), this, 5531, oldId, blockId);
    MarkChanged();
  }
  // Runs after the report, so a listener to 5531 still finds the attributes of the previous block.
  if (HasAttdefs(b)) SyncAttribs(true);
  return true;
}

// The first record whose name matches decides the result; if SetBlock refuses it, the search does
// not go on.
bool GxDbBlockRef::SetBlockByName(std::u16string_view name) {
  GxDrawing* d = Drawing();
  if (!d) return false;
  for (GxDbTableRecord* r = d->Blocks().First(); r; r = GxDbSymbolTable::NextOf(r))
    if (SameTagText(r->Name(), name)) return SetBlock(static_cast<GxDbBlock*>(r));
  return false;
}

// Matches the record's serial, not the id that blockId stores.
bool GxDbBlockRef::SetBlockByNumber(std::int64_t number) {
  GxDrawing* d = Drawing();
  if (!d) return false;
  for (GxDbTableRecord* r = d->Blocks().First(); r; r = GxDbSymbolTable::NextOf(r))
    if (static_cast<std::int64_t>(r->serial) == number) return SetBlock(static_cast<GxDbBlock*>(r));
  return false;
}

// False does not prove that the point stayed: while reports are paused the new point is stored and
// false is returned. With force, an unchanged point still marks the reference changed and returns
// true, but sends no property event.
bool GxDbBlockRef::SetInsertPoint(const CGePoint& p, bool force) {
  if (p.x == insertion.x && p.y == insertion.y && !force) return false;
  const CGePoint old = insertion;
  insertion = p;
  if (ReportsSuspended()) return false;
  if (p.x != old.x) NotifyEntPropDouble(Drawing(), this, 5532, old.x, p.x);
  if (p.y != old.y) NotifyEntPropDouble(Drawing(), this, 5533, old.y, p.y);
  MarkChanged();
  return true;
}

void GxDbBlockRef::SetPosX(double x) {
  if (x == insertion.x) return;
  const double old = insertion.x;
  insertion.x = x;
  ReportDouble(5532, old, x);
}

void GxDbBlockRef::SetPosY(double y) {
  if (y == insertion.y) return;
  const double old = insertion.y;
  insertion.y = y;
  ReportDouble(5533, old, y);
}

// Both factors are checked before either is stored, so (2, 0) changes nothing. Both are then
// stored before the first event, so no listener sees a half-changed pair.
bool GxDbBlockRef::SetScale(double x, double y) {
  if (!ScaleInRange(x) || !ScaleInRange(y)) return false;
  const double ox = xScale, oy = yScale;
  xScale = x;
  yScale = y;
  if (x != ox) ReportDouble(5535, ox, x);
  if (y != oy) ReportDouble(5536, oy, y);
  return true;
}

bool GxDbBlockRef::SetUniformScale(double s) { return SetScale(s, s); }

bool GxDbBlockRef::SetScaleX(double x) {
  if (!ScaleInRange(x)) return false;
  if (x == xScale) return true;
  const double old = xScale;
  xScale = x;
  ReportDouble(5535, old, x);
  return true;
}

bool GxDbBlockRef::SetScaleY(double y) {
  if (!ScaleInRange(y)) return false;
  if (y == yScale) return true;
  const double old = yScale;
  yScale = y;
  ReportDouble(5536, old, y);
  return true;
}

// Comparison, storage and report all use the normalised angle, so the event may carry another
// number than the caller passed.
void GxDbBlockRef::SetRotation(double angle) {
  angle = NormalizeAngle(angle);
  if (angle == rotation) return;
  const double old = rotation;
  rotation = angle;
  ReportDouble(5538, old, angle);
}

// False covers both a count outside 1 to 1000 and one already set, whereas SetScaleX answers true
// for an unchanged value.
bool GxDbBlockRef::SetColumns(int n) {
  if (n == columns || n < 1 || n > kMaxArray) return false;
  const int old = columns;
  columns = n;
  if (!ReportsSuspended()) {
    NotifyEntPropInt(Drawing(), this, 5539, old, n);
    MarkChanged();
  }
  return true;
}

bool GxDbBlockRef::SetRows(int n) {
  if (n == rows || n < 1 || n > kMaxArray) return false;
  const int old = rows;
  rows = n;
  if (!ReportsSuspended()) {
    NotifyEntPropInt(Drawing(), this, 5541, old, n);
    MarkChanged();
  }
  return true;
}

// Negative spacing is allowed and runs the grid the other way. Zero would put all columns on one
// spot, and NaN or infinity would spoil every position worked out from it.
bool GxDbBlockRef::SetColumnSpacing(double v) {
  if (v == columnSpacing || v == 0.0 || !std::isfinite(v)) return false;
  const double old = columnSpacing;
  columnSpacing = v;
  ReportDouble(5540, old, v);
  return true;
}

bool GxDbBlockRef::SetRowSpacing(double v) {
  if (v == rowSpacing || v == 0.0 || !std::isfinite(v)) return false;
  const double old = rowSpacing;
  rowSpacing = v;
  ReportDouble(5542, old, v);
  return true;
}

bool GxDbBlockRef::SetArrayAngle(double angle) {
  angle = NormalizeAngle(angle);
  if (angle == arrayAngle) return false;
  const double old = arrayAngle;
  arrayAngle = angle;
  ReportDouble(5543, old, angle);
  return true;
}

// ---- Attributes ------------------------------------------------------------------------------------

GxAttrib* GxDbBlockRef::FindAttrib(std::u16string_view tag) const {
  for (GxAttrib* a = FirstAttrib(); a; a = NextAttrib(a))
    if (SameTagText(a->tag, tag)) return a;
  return nullptr;
}

// Makes no check for an existing tag; SyncAttribs searches first and adds only when nothing is
// found.
GxAttrib* GxDbBlockRef::AddAttrib(std::u16string_view tag, std::u16string_view value) {
  return attribs.Append(std::make_unique<GxAttrib>(tag, value));
}

// Clears all links, links again what the block defines, then deletes what stayed unlinked. Without
// reset, attributes A=1 and B=2 against definitions B and C, where C has the default 9, end as B=2
// and C=9. With no block bound, every attribute goes.
void GxDbBlockRef::SyncAttribs(bool reset) {
  RefBlock();
  if (reset) {
    ClearAttribs();
  } else {
    for (GxAttrib* a = FirstAttrib(); a; a = NextAttrib(a)) a->definition = nullptr;
  }
  if (block) {
    for (GxDbEntity* e = block->FirstEntity(); e; e = GxDbBlock::NextOf(e)) {
      if (e->IsErased() || e->TypeCode() != gx::kTypeAttdef) continue;
      auto* def = dynamic_cast<GxDbAttdef*>(e);
      if (!def) continue;
      // Two definitions with the same tag share one attribute, which ends up linked to the later
      // one.
      GxAttrib* a = FindAttrib(def->Tag());
      if (!a) a = AddAttrib(def->Tag(), def->Value());
      a->definition = def;
      a->SetTag(def->Tag());
    }
  }
  for (GxAttrib* a = FirstAttrib(); a;) {
    // The successor is fetched first, because the current attribute may be deleted.
    GxAttrib* next = NextAttrib(a);
    if (!a->definition) attribs.Delete(a);
    a = next;
  }
}

GxDbBlockRef* FindBlockRefByAttrib(GxDbBlock* in, const GxDbBlock* filter, std::u16string_view tag,
                                   std::u16string_view value, bool select) {
  if (!in) return nullptr;
  GxDbBlockRef* first = nullptr;
  for (GxDbEntity* e = in->FirstEntity(); e; e = GxDbBlock::NextOf(e)) {
    if (e->IsErased() || e->TypeCode() != gx::kTypeBlockRef) continue;
    auto* r = dynamic_cast<GxDbBlockRef*>(e);
    // RefBlock must come before the uses of the block field in this condition, since it clears a
    // pointer to a deleted block.
    if (!r || !r->RefBlock() || !GxDbBlockRef::HasAttdefs(r->block) || (filter && r->block != filter)) continue;
    const GxAttrib* a = r->FindAttrib(tag);
    // The tag must exist even when no value is asked for. Values are compared exactly, including
    // case.
    if (!a || (!value.empty() && a->value != value)) continue;
    if (!first) first = r;
    // Without selection the first match settles the answer; with it the walk goes on to select the
    // rest, and the first is still what is returned.
    if (!select) break;
    in->SelectEntity(r, true);
  }
  return first;
}
