/*
 * Implements the layers and linetypes of a drawing: saving, loading, copying and rebinding
 * records, adding and renaming them in their tables, and isolating a single layer. A layer points
 * directly to its linetype but is saved with the linetype's id, so the pointer has to be found
 * again after loading or after a copy into another drawing. Changes of the off state, layer
 * renames and purges go through one function that raises a host event and then calls the
 * registered listener. A linetype is saved as its definition text and parsed into elements again
 * on load.
 */
#include "engine/database/layer_tables.h"

#include "engine/database/drawing.h"
#include "engine/database/event.h"
#include "shared/util/qv_str.h"
#include "shared/util/qv_stream.h"

// ---- GxDbLayer --------------------------------------------------------------------------

bool GxDbLayer::Save(CQvStream& s) const {
  // Load reads the same fields in the same order, so the two must be changed together. A missing
  // linetype is written as id 0.
  if (!SaveRecordBase(s)) return false;
  s.WriteInt32(color);
  s.WriteInt32(fillColor);
  s.WriteHandle(linetype ? linetype->Id() : 0);
  s.WriteInt32(lineweight);
  s.WriteInt32(drawOrder);
  s.WriteByte(rememberedOn);
  return !s.HasError();
}

bool GxDbLayer::Load(CQvStream& s) {
  if (!LoadRecordBase(s)) return false;
  s.ReadInt32(color);
  s.ReadInt32(fillColor);
  s.ReadHandle(linetypeId_);
  s.ReadInt32(lineweight);
  s.ReadInt32(drawOrder);
  s.ReadByte(rememberedOn);
  // Checked once after all the reads: on failure some fields may already hold new values, but the
  // linetype is not rebound.
  if (s.HasError()) return false;
  // Linetypes are read before layers, so the reference binds at once.
  if (GxDrawing* d = Drawing()) linetype = static_cast<GxDbLinetype*>(d->Linetypes().FindById(linetypeId_));
  return true;
}

// The cast is unchecked, so the source must be a layer. The linetype pointer is taken as it is;
// after a copy from another drawing BindRefs has to replace it.
void GxDbLayer::CopyFrom(const GxDbTableRecord& other) {
  GxDbTableRecord::CopyFrom(other);
  const auto& o = static_cast<const GxDbLayer&>(other);
  color = o.color;
  fillColor = o.fillColor;
  linetype = o.linetype;
  lineweight = o.lineweight;
  drawOrder = o.drawOrder;
  rememberedOn = o.rememberedOn;
}

// With a source drawing the pointer still refers to that drawing's linetype, so its name is used
// to find the counterpart here. Without one, the id read by Load decides.
bool GxDbLayer::BindRefs(GxDrawing* source) {
  GxDrawing* d = Drawing();
  if (!d) return false;
  if (source && linetype) {
    linetype = d->Linetypes().Find(linetype->Name());
  } else if (!source) {
    linetype = static_cast<GxDbLinetype*>(d->Linetypes().FindById(linetypeId_));
  }
  return true;
}

// Notifies only when the flag really changes, so IsolateLayer can call this for every layer
// without announcing those already in the wanted state.
void GxDbLayer::SetOff(bool off) {
  const std::uint32_t old = flags;
  if (off) {
    flags |= gx::kLayerOff;
  } else {
    flags &= ~gx::kLayerOff;
  }
  if (old != flags) NotifyChanged(gx::kPropLayerState);
}

namespace {

// There is one slot: a new listener replaces the previous one, and null switches it off.
GxTableChangeListener g_tableChangeListener = nullptr;

// Host event 303 first, then the engine's own follower, which hears the change
// even when the host has no procedure or has switched its events off.
void RaiseTableChange(const GxTableChange& change) {
  if (GxEvent* ev = GetEventRec(gx::kEvLayerTable); ev && ev->Prepare(true)) {
    ev->drawing = change.drawing;
    ev->handle1 = change.layer;
    ev->ints[0] = change.propId;
    ev->Raise();
  }
  if (g_tableChangeListener) g_tableChangeListener(change);
}

}  // namespace

void SetTableChangeListener(GxTableChangeListener listener) { g_tableChangeListener = listener; }

void GxDbLayer::NotifyChanged(int propId) { RaiseTableChange({Drawing(), this, propId}); }

// An empty name asks for a generated one. The result is null when no free name is found or the
// given name is taken.
GxDbLayer* GxDbLayerTable::Add(std::u16string_view name, std::int32_t color, GxDbLinetype* linetype,
                               std::int32_t lineweight) {
  std::u16string n(name);
  if (n.empty()) {
    n = FreeName("Layer%d", 1, 299);
    if (n.empty()) return nullptr;
  } else if (FindByName(n)) {
    return nullptr;
  }
  auto layer = std::make_unique<GxDbLayer>();
  layer->SetName(n);
  // The standard flag makes Rename refuse layer 0.
  if (layer->Name() == u"0") layer->flags |= gx::kRecStandard;
  layer->color = color;
  layer->lineweight = lineweight;
  // Without a given linetype the layer gets the first one of kind 1, or none if the table has no
  // drawing or no such linetype.
  layer->linetype = linetype ? linetype : (drawing_ ? drawing_->Linetypes().FirstOfKind(1) : nullptr);
  return static_cast<GxDbLayer*>(GxDbSymbolTable::Add(std::move(layer)));
}

// A null layer with property 0 tells listeners that the table as a whole changed.
void GxDbLayerTable::NotifyChanged() { RaiseTableChange({drawing_, nullptr, 0}); }

bool GxDbLayerTable::Rename(GxDbLayer* layer, std::u16string_view name) {
  if (!layer || (layer->flags & gx::kRecStandard) || name.empty()) return false;
  if (!RenameRecord(layer, name)) return false;
  layer->NotifyChanged(4002);
  return true;
}

// Null can also mean that the isolated layer is no longer in the table while its id is still
// remembered.
GxDbLayer* GxDbLayerTable::Isolated() const {
  return isolatedId_ ? static_cast<GxDbLayer*>(FindById(isolatedId_)) : nullptr;
}

// Passing the isolated layer again, or null, ends the isolation. Example with A on, B off and C
// on: isolating A remembers 1, 0, 1 and leaves only A on; isolating C next first restores those
// states, remembers them anew and leaves only C on.
void GxDbLayerTable::IsolateLayer(GxDbLayer* layer) {
  // An isolation stays in effect when its layer left the table: the other layers
  // are off by it, and get their own states back before another is isolated.
  if (isolatedId_ != 0) {
    for (GxDbTableRecord* r = First(); r; r = NextOf(r)) {
      auto* l = static_cast<GxDbLayer*>(r);
      l->SetOff(!l->rememberedOn);
    }
    // Compared before the id is cleared, because Isolated() looks the layer up by that id.
    const bool ends = Isolated() == layer;
    isolatedId_ = 0;
    if (ends || !layer) return;
  }
  if (!layer) return;
  for (GxDbTableRecord* r = First(); r; r = NextOf(r)) {
    auto* l = static_cast<GxDbLayer*>(r);
    // The state has to be noted before SetOff overwrites it on the next line.
    l->rememberedOn = l->IsOff() ? 0 : 1;
    l->SetOff(l != layer);
  }
  isolatedId_ = layer->Id();
}

int GxDbLayerTable::PurgeDeleted() {
  // The isolation is not forgotten here: a purged layer is out of the table, so
  // Isolated() is null, and undo of a recorded purge gives it back with the layer.
  const int n = PurgeMarked();
  // Sent even when nothing was purged.
  NotifyChanged();
  return n;
}

// ---- GxDbLinetype ------------------------------------------------------------------------

bool GxDbLinetype::Save(CQvStream& s) const {
  if (!SaveRecordBase(s)) return false;
  s.WriteString(definition_);
  s.WriteDouble(scale);
  return !s.HasError();
}

bool GxDbLinetype::Load(CQvStream& s) {
  if (!LoadRecordBase(s)) return false;
  // Leaves room for the terminating zero. SetDefinition cuts text to the same maximum, so a
  // definition stored by it fits when read back.
  char16_t def[kMaxDefinition + 1];
  s.ReadString(def, kMaxDefinition + 1);
  s.ReadDouble(scale);
  if (s.HasError()) return false;
  // SetDefinition refuses empty text and would leave old elements standing, so an empty definition
  // is cleared by hand.
  if (def[0] != 0) {
    SetDefinition(def);
  } else {
    definition_.clear();
    elements.clear();
    patternLength = 0.0;
  }
  return true;
}

void GxDbLinetype::CopyFrom(const GxDbTableRecord& other) {
  GxDbTableRecord::CopyFrom(other);
  const auto& o = static_cast<const GxDbLinetype&>(other);
  definition_ = o.definition_;
  elements = o.elements;
  scale = o.scale;
  patternLength = o.patternLength;
}

// Example: 0.5,-0.2,["GAS",STANDARD],-0.25 gives the three elements 0.5, -0.2 and -0.25, the
// second carrying the bracketed text, and a pattern length of 0.95. Empty text is refused and
// keeps the old definition; longer text is cut to kMaxDefinition before it is parsed.
bool GxDbLinetype::SetDefinition(std::u16string_view text) {
  if (text.empty()) return false;
  definition_ = std::u16string(text.substr(0, kMaxDefinition));
  elements.clear();
  patternLength = 0.0;
  // Elements are separated by commas; a bracketed text or shape element keeps its
  // own commas and belongs to the dash before it.
  std::size_t i = 0;
  const std::u16string& d = definition_;
  while (i < d.size()) {
    std::size_t end = i;
    if (d[i] == u'[') {
      end = d.find(u']', i);
      // A bracket that is not closed takes in the rest of the text. One that comes before any dash
      // has no element to belong to and is dropped.
      end = end == std::u16string::npos ? d.size() : end + 1;
      if (!elements.empty()) elements.back().text = d.substr(i, end - i);
      i = d.find(u',', end);
      i = i == std::u16string::npos ? d.size() : i + 1;
      continue;
    }
    end = d.find(u',', i);
    if (end == std::u16string::npos) end = d.size();
    const std::u16string_view part = CQvStr::Trim(std::u16string_view(d).substr(i, end - i));
    // Blank parts and a lone letter A carry no length and make no element.
    if (!part.empty() && part != u"A" && part != u"a") {
      Element e;
      e.length = CQvStr::ToDouble(part);
      // Negative lengths count by their absolute value, so the sum is the full length of one
      // repeat.
      patternLength += e.length < 0 ? -e.length : e.length;
      elements.push_back(std::move(e));
    }
    i = end + 1;
  }
  return true;
}

GxDbLinetype* GxDbLinetypeTable::Add(std::u16string_view name, std::u16string_view definition,
                                     std::u16string_view description) {
  if (name.empty() || FindByName(name)) return nullptr;
  auto lt = std::make_unique<GxDbLinetype>();
  lt->SetName(name);
  lt->SetDescription(description);
  if (!definition.empty()) lt->SetDefinition(definition);
  return static_cast<GxDbLinetype*>(GxDbSymbolTable::Add(std::move(lt)));
}

// Only linetypes of kind 0 can be renamed, so the kind 1 linetype that new layers fall back to
// keeps its name.
bool GxDbLinetypeTable::Rename(GxDbLinetype* lt, std::u16string_view name) {
  if (!lt || lt->LinetypeKind() != 0 || name.empty()) return false;
  return RenameRecord(lt, name);
}

// The first match in table order wins; null means there is no linetype of that kind.
GxDbLinetype* GxDbLinetypeTable::FirstOfKind(int k) const {
  for (CQvObject* o : records_) {
    auto* lt = static_cast<GxDbLinetype*>(o);
    if (lt->LinetypeKind() == k) return lt;
  }
  return nullptr;
}

// Compares instead of subtracting, since the difference of two distant 32-bit values could
// overflow. Both objects must be layers, and equal orders give 0.
int CompareLayerDrawOrder(const CQvObject* a, const CQvObject* b) {
  const std::int32_t x = static_cast<const GxDbLayer*>(a)->drawOrder;
  const std::int32_t y = static_cast<const GxDbLayer*>(b)->drawOrder;
  return x < y ? -1 : (x > y ? 1 : 0);
}
