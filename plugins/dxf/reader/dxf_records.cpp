/*
 * Implements how table records take their names and copy values from one another. Each SetName
 * cuts the text to the common limit and derives a marker from the result, such as the kind of
 * space or whether the layer is "0". Each Assign settles the handle first, then the name, then the
 * remaining values, so that markers copied from the source replace the derived ones. Blocks also
 * report changes of name or handle to their document, after the change and with the old values.
 */
#include "plugins/dxf/reader/dxf_records.h"

#include "plugins/dxf/reader/dxf_doc.h"
#include "plugins/dxf/reader/dxf_entities.h"
#include "shared/util/qv_str.h"

namespace {

// The handle rule of every Assign: the source's handle, else the record's own, else a new one.
uint64_t AssignedHandle(uint64_t source, uint64_t own, CDxfDoc* doc) {
  if (source != 0) return source;
  if (own != 0) return own;
  // A new handle is drawn only when both are 0, so copying onto a record that has one uses up
  // none. Without a document the result stays 0.
  return doc ? doc->TakeNextHandle() : 0;
}

}  // namespace

std::u16string DxfCutText(std::u16string_view text, std::size_t max) {
  if (text.size() <= max) return std::u16string(text);
  std::size_t n = max;
  // Lengths count UTF-16 units. If unit 255 of a longer text is the first half of a pair, a cut to
  // 255 keeps 254 units.
  if (n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
  return std::u16string(text.substr(0, n));
}

// ---- CDxfBlock ----------------------------------------------------------------

CDxfBlock::CDxfBlock(CDxfDoc* owner) : CQvObject(kDxfKindBlock, kDxfMarkerTable), doc(owner) {}

CDxfBlock::~CDxfBlock() = default;

void CDxfBlock::SetName(std::u16string_view text) {
  // Copied before the change because the document is handed the old name; the handle does not
  // change here, so the current one serves as the old one.
  const std::u16string old = name;
  SetNameOnly(text);
  if (doc) doc->OnBlockChanged(this, old, handle);
}

// Does not notify the document, which lets Assign change name and handle together and report once.
// Model space needs the whole name, paper space only its first 12 characters: "*Paper_Space3"
// gives 2, "*Model_Space3" gives 0.
void CDxfBlock::SetNameOnly(std::u16string_view text) {
  name = DxfCutText(text, kDxfNameMax);
  if (CQvStr::EqualsNoCase(name, u"*Model_Space"))
    spaceKind = 1;
  else if (name.size() >= 12 && CQvStr::EqualsNoCase(std::u16string_view(name).substr(0, 12), u"*Paper_Space"))
    spaceKind = 2;
  else
    spaceKind = 0;
}

void CDxfBlock::Assign(const CDxfBlock& other) {
  // The source's entities are not copied, so this block is empty afterwards.
  entities.DeleteAll();
  const uint64_t oldHandle = handle;
  const std::u16string oldName = name;
  handle = AssignedHandle(other.handle, handle, doc);
  SetNameOnly(other.name);
  description = other.description;
  xrefPath = other.xrefPath;
  basePoint = other.basePoint;
  insertUnits = other.insertUnits;
  explodable = other.explodable;
  scalable = other.scalable;
  blockFlags = other.blockFlags;
  spaceKind = other.spaceKind;
  if (doc) doc->OnBlockChanged(this, oldName, oldHandle);
}

CDxfEntity* CDxfBlock::AddEntity(std::unique_ptr<CDxfEntity> entity) {
  // A null entity is refused with null. Otherwise the list takes ownership and the caller gets a
  // plain pointer that it must not delete.
  if (!entity) return nullptr;
  entity->ownerBlock = this;
  return entities.Append(std::move(entity));
}

// ---- CDxfLayer ----------------------------------------------------------------

CDxfLayer::CDxfLayer(CDxfDoc* owner) : CQvObject(kDxfKindLayer, kDxfMarkerTable), doc(owner) {}

void CDxfLayer::SetName(std::u16string_view text) {
  name = DxfCutText(text, kDxfNameMax);
  isZero = name == u"0";
}

void CDxfLayer::Assign(const CDxfLayer& other) {
  handle = AssignedHandle(other.handle, handle, doc);
  SetName(other.name);
  ltypeName = other.ltypeName;
  isZero = other.isZero;
  color = other.color;
  trueColor = other.trueColor;
  off = other.off;
  frozen = other.frozen;
  frozenNewVp = other.frozenNewVp;
  locked = other.locked;
  plot = other.plot;
  lineWeight = other.lineWeight;
  description = other.description;
  // Copies the pointer, not the linetype: both layers then refer to the same record.
  ltype = other.ltype;
}

// ---- CDxfLtype ----------------------------------------------------------------

CDxfLtype::CDxfLtype(CDxfDoc* owner) : CQvObject(kDxfKindLtype, kDxfMarkerTable), doc(owner) {}

void CDxfLtype::SetName(std::u16string_view text) {
  name = DxfCutText(text, kDxfNameMax);
  if (CQvStr::EqualsNoCase(name, u"Continuous"))
    special = 1;
  else if (CQvStr::EqualsNoCase(name, u"ByLayer"))
    special = 2;
  else if (CQvStr::EqualsNoCase(name, u"ByBlock"))
    special = 3;
}

void CDxfLtype::Assign(const CDxfLtype& other) {
  handle = AssignedHandle(other.handle, handle, doc);
  SetName(other.name);
  description = other.description;
  // Needed after SetName, which sets special for the three reserved names but leaves it alone for
  // others.
  special = other.special;
  elements = other.elements;
  elementCount = other.elementCount;
  flags = other.flags;
  patternLength = other.patternLength;
}

// The caller must bound n, as ReadLtypeTable does, since it sizes the allocation directly. Old
// elements are gone before the new ones are made, so no value carries over.
void CDxfLtype::SetElementCount(int32_t n) {
  elements.clear();
  elements.shrink_to_fit();
  if (n > 0) elements.resize(static_cast<std::size_t>(n));
}

// ---- CDxfStyle ----------------------------------------------------------------

CDxfStyle::CDxfStyle(CDxfDoc* owner) : CQvObject(kDxfKindStyle, kDxfMarkerTable), doc(owner) {}

void CDxfStyle::SetName(std::u16string_view text) {
  name = DxfCutText(text, kDxfNameMax);
  isStandard = CQvStr::EqualsNoCase(name, u"Standard");
}

void CDxfStyle::Assign(const CDxfStyle& other) {
  handle = AssignedHandle(other.handle, handle, doc);
  SetName(other.name);
  fontFile = other.fontFile;
  bigFontFile = other.bigFontFile;
  height = other.height;
  lastHeight = other.lastHeight;
  widthFactor = other.widthFactor;
  oblique = other.oblique;
  backward = other.backward;
  upsideDown = other.upsideDown;
  fontFlags = other.fontFlags;
  isShape = other.isShape;
  vertical = other.vertical;
  isStandard = other.isStandard;
}

void DxfCopyVertices(const CQvList& from, CQvList& to) {
  // The cast is unchecked, so `from` must hold nothing but CVertex items.
  for (CQvObject* p : from) to.Append(std::make_unique<CVertex>(*static_cast<const CVertex*>(p)));
}
