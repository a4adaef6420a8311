/*
 * Implements the text, dimension, Pnt and mline style records and the creation of each in its
 * table. Save and Load mirror each other field by field, so a change to one needs the same change
 * at the same place in the other. References to other records are stored as ids, 0 for none, and
 * turned into pointers in Load or BindRefs. After CopyFrom from another drawing the pointers still
 * name that drawing's records, until BindRefs with a source replaces them with this drawing's own.
 */
#include "engine/database/style_tables.h"

#include <algorithm>

#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "shared/util/qv_stream.h"

// ---- GxDbTextStyle -------------------------------------------------------------------------

namespace {
// Holds the one registered meter in a function-local static, so registration does not depend on
// the order in which source files are initialized.
GxWinFontMeter& WinFontMeter() {
  static GxWinFontMeter meter = nullptr;
  return meter;
}
}  // namespace

void RegisterWinFontMeter(GxWinFontMeter meter) { WinFontMeter() = meter; }

// The result tells whether the scales changed, not whether measuring worked: false also covers a
// font that is not TrueType, no registered meter and a meter that fails, and in those cases the
// old scales stay. A capital of 0.7 with an average of 0 gives scale 0.7 and ratio 1.0.
bool GxDbTextStyle::MeasureWinFont() {
  if (!trueType || !WinFontMeter()) return false;
  double capital = 0.0, average = 0.0;
  if (!WinFontMeter()(*this, capital, average)) return false;
  // A face without a usable I or width table keeps the neutral value.
  const double scale = capital > 0.0 ? capital : 1.0;
  const double ratio = average > 0.0 ? average : 1.0;
  const bool changed = scale != ttScale || ratio != ttWidthRatio;
  ttScale = scale;
  ttWidthRatio = ratio;
  return changed;
}

void GxDbTextStyle::SetFont(std::u16string_view file, bool tt) {
  // Cut to the length that Load's buffer can take, which has one more place for the terminator.
  fontFile_ = std::u16string(file.substr(0, kMaxFontFile));
  const std::u16string ext = GetFileExt(fontFile_);
  // A known extension outranks the caller's tt, which decides only for other names: "a.shx" with
  // tt true still gives trueType 0.
  if (ext == u"ttf") {
    trueType = 1;
  } else if (ext == u"shx" || ext == u"vxg") {
    trueType = 0;
  } else {
    trueType = tt ? 1 : 0;
  }
}

bool GxDbTextStyle::Save(CQvStream& s) const {
  if (!SaveRecordBase(s)) return false;
  s.WriteString(fontFile_);
  s.WriteByte(trueType);
  s.WriteDouble(height);
  s.WriteDouble(widthFactor);
  s.WriteDouble(oblique);
  s.WriteDouble(rotation);
  s.WriteInt32(alignment);
  s.WriteDouble(lineSpacing);
  s.WriteDouble(charSpacing);
  s.WriteInt32(monoWidth);
  s.WriteByte(fillOption);
  // The measured ttScale and ttWidthRatio are not written, so a loaded style gets them from
  // MeasureWinFont. CopyFrom does carry them.
  return !s.HasError();
}

bool GxDbTextStyle::Load(CQvStream& s) {
  if (!LoadRecordBase(s)) return false;
  char16_t font[kMaxFontFile + 1];
  s.ReadString(font, kMaxFontFile + 1);
  s.ReadByte(trueType);
  s.ReadDouble(height);
  s.ReadDouble(widthFactor);
  s.ReadDouble(oblique);
  s.ReadDouble(rotation);
  s.ReadInt32(alignment);
  s.ReadDouble(lineSpacing);
  s.ReadDouble(charSpacing);
  s.ReadInt32(monoWidth);
  s.ReadByte(fillOption);
  // The reads above are checked once, here. The font buffer is used only after this check, so a
  // failed load keeps the old font name, though the numeric fields may already have changed.
  if (s.HasError()) return false;
  fontFile_ = font;
  return true;
}

void GxDbTextStyle::CopyFrom(const GxDbTableRecord& other) {
  GxDbTableRecord::CopyFrom(other);
  // The cast is unchecked: the caller must pass a record of this same type. The other CopyFrom
  // overrides rely on the same rule.
  const auto& o = static_cast<const GxDbTextStyle&>(other);
  fontFile_ = o.fontFile_;
  trueType = o.trueType;
  height = o.height;
  widthFactor = o.widthFactor;
  oblique = o.oblique;
  rotation = o.rotation;
  alignment = o.alignment;
  lineSpacing = o.lineSpacing;
  charSpacing = o.charSpacing;
  monoWidth = o.monoWidth;
  ttScale = o.ttScale;
  ttWidthRatio = o.ttWidthRatio;
  fillOption = o.fillOption;
  filledGlyphs = o.filledGlyphs;
}

GxDbTextStyle* GxDbTextStyleTable::Add(std::u16string_view name, std::u16string_view font, bool trueType) {
  std::u16string n(name);
  // An empty name asks for a generated one, and creation fails when FreeName has none to give; a
  // given name must not be taken yet.
  if (n.empty()) {
    n = FreeName("Style%d", 1, 99);
    if (n.empty()) return nullptr;
  } else if (FindByName(n)) {
    return nullptr;
  }
  auto st = std::make_unique<GxDbTextStyle>();
  st->SetName(n);
  // With an empty font the style keeps its constructed font settings and the trueType argument has
  // no effect.
  if (!font.empty()) st->SetFont(font, trueType);
  return static_cast<GxDbTextStyle*>(GxDbSymbolTable::Add(std::move(st)));
}

// ---- GxDbDimStyle --------------------------------------------------------------------------

bool GxDbDimStyle::Save(CQvStream& s) const {
  if (!SaveRecordBase(s)) return false;
  for (double v : {extBeyond, extOffset, arrowSize, centreMark}) s.WriteDouble(v);
  s.WriteInt32(arrow1);
  s.WriteInt32(arrow2);
  s.WriteInt64(arrowLeader);
  s.WriteHandle(textStyle ? textStyle->Id() : 0);
  s.WriteDouble(textHeight);
  s.WriteDouble(textGap);
  s.WriteInt32(textVertical);
  s.WriteInt32(textHorizontal);
  s.WriteInt32(linearUnit);
  s.WriteInt32(linearPrec);
  s.WriteInt32(decimalSep);
  s.WriteDouble(roundOff);
  // Written within the reader's limit, whatever the field holds.
  s.WriteString(std::u16string_view(affix).substr(0, kMaxAffix));
  s.WriteDouble(measureScale);
  s.WriteInt32(linearFlags);
  s.WriteInt32(angularUnit);
  s.WriteInt32(angularPrec);
  s.WriteInt32(angularFlags);
  s.WriteDouble(overallScale);
  return !s.HasError();
}

bool GxDbDimStyle::Load(CQvStream& s) {
  if (!LoadRecordBase(s)) return false;
  for (double* v : {&extBeyond, &extOffset, &arrowSize, &centreMark}) s.ReadDouble(*v);
  s.ReadInt32(arrow1);
  s.ReadInt32(arrow2);
  s.ReadInt64(arrowLeader);
  // The id is kept in the record, so BindRefs can still find the text style if the record has no
  // drawing during Load.
  s.ReadHandle(textStyleId_);
  s.ReadDouble(textHeight);
  s.ReadDouble(textGap);
  s.ReadInt32(textVertical);
  s.ReadInt32(textHorizontal);
  s.ReadInt32(linearUnit);
  s.ReadInt32(linearPrec);
  s.ReadInt32(decimalSep);
  s.ReadDouble(roundOff);
  char16_t affixBuf[kMaxAffix + 1];
  s.ReadString(affixBuf, kMaxAffix + 1);
  s.ReadDouble(measureScale);
  s.ReadInt32(linearFlags);
  s.ReadInt32(angularUnit);
  s.ReadInt32(angularPrec);
  s.ReadInt32(angularFlags);
  s.ReadDouble(overallScale);
  if (s.HasError()) return false;
  affix = affixBuf;
  // Text styles are read before dimension styles.
  if (GxDrawing* d = Drawing()) textStyle = d->TextStyles().FindById(textStyleId_);
  return true;
}

void GxDbDimStyle::CopyFrom(const GxDbTableRecord& other) {
  GxDbTableRecord::CopyFrom(other);
  const auto& o = static_cast<const GxDbDimStyle&>(other);
  // Every field is a plain value but the text style, bound by name in BindRefs.
  extBeyond = o.extBeyond, extOffset = o.extOffset, arrowSize = o.arrowSize, centreMark = o.centreMark;
  arrow1 = o.arrow1, arrow2 = o.arrow2, arrowLeader = o.arrowLeader;
  // The pointer is copied but textStyleId_ is not, so a copy from another drawing must be bound
  // with that source; binding without one would look up this record's own id.
  textStyle = o.textStyle;
  textHeight = o.textHeight, textGap = o.textGap, textVertical = o.textVertical, textHorizontal = o.textHorizontal;
  linearUnit = o.linearUnit, linearPrec = o.linearPrec, decimalSep = o.decimalSep, roundOff = o.roundOff;
  affix = o.affix, measureScale = o.measureScale, linearFlags = o.linearFlags;
  angularUnit = o.angularUnit, angularPrec = o.angularPrec, angularFlags = o.angularFlags;
  overallScale = o.overallScale;
}

bool GxDbDimStyle::BindRefs(GxDrawing* source) {
  GxDrawing* d = Drawing();
  if (!d) return false;
  if (source) {
    // A copied style brings its text style along: FindOrCopy answers with a record of this
    // drawing. A null text style stays null.
    if (textStyle) textStyle = d->TextStyles().FindOrCopy(*textStyle);
  } else {
    textStyle = d->TextStyles().FindById(textStyleId_);
  }
  return true;
}

GxDbDimStyle* GxDbDimStyleTable::Add(std::u16string_view name) {
  std::u16string n(name);
  if (n.empty()) {
    n = FreeName("Style%d", 1, 99);
    if (n.empty()) return nullptr;
  } else if (FindByName(n)) {
    return nullptr;
  }
  auto st = std::make_unique<GxDbDimStyle>();
  st->SetName(n);
  // Starts on the drawing's first text style; a table without a drawing leaves the pointer as
  // constructed.
  if (drawing_) st->textStyle = drawing_->TextStyles().First();
  return static_cast<GxDbDimStyle*>(GxDbSymbolTable::Add(std::move(st)));
}

// ---- GxDbPntStyle ------------------------------------------------------------------------

void GxDbPntStyle::SetBlock(GxDbBlock* b) {
  block = b;
  if (b) {
    flags |= kHasBlock;
  } else {
    flags &= ~static_cast<std::uint32_t>(kHasBlock);
  }
}

void GxDbPntStyle::SetTextStyle(GxDbTableRecord* style) {
  textStyle = style;
  if (style) {
    flags |= kHasTextStyle;
  } else {
    flags &= ~static_cast<std::uint32_t>(kHasTextStyle);
  }
}

bool GxDbPntStyle::Save(CQvStream& s) const {
  if (!SaveRecordBase(s)) return false;
  s.WriteHandle(block ? block->Id() : 0);
  s.WriteDouble(blockScale);
  s.WriteHandle(textStyle ? textStyle->Id() : 0);
  s.WriteDouble(textHeight);
  s.WriteDouble(textWidth);
  s.WriteInt32(mode);
  s.WriteDouble(size);
  return !s.HasError();
}

bool GxDbPntStyle::Load(CQvStream& s) {
  if (!LoadRecordBase(s)) return false;
  // Only the id is taken here; the block pointer is not set until BindRefs.
  s.ReadHandle(blockId_);
  s.ReadDouble(blockScale);
  s.ReadHandle(textStyleId_);
  s.ReadDouble(textHeight);
  s.ReadDouble(textWidth);
  s.ReadInt32(mode);
  s.ReadDouble(size);
  if (s.HasError()) return false;
  if (GxDrawing* d = Drawing()) textStyle = d->TextStyles().FindById(textStyleId_);
  return true;  // the block binds in BindRefs, after the blocks are read
}

void GxDbPntStyle::CopyFrom(const GxDbTableRecord& other) {
  GxDbTableRecord::CopyFrom(other);
  const auto& o = static_cast<const GxDbPntStyle&>(other);
  block = o.block;
  blockScale = o.blockScale;
  textStyle = o.textStyle;
  textHeight = o.textHeight;
  textWidth = o.textWidth;
  mode = o.mode;
  size = o.size;
}

bool GxDbPntStyle::BindRefs(GxDrawing* source) {
  GxDrawing* d = Drawing();
  if (!d) return false;
  if (source) {
    // The block is only looked up by name and never copied over, so one that this drawing lacks
    // becomes null and loses its flag below. The text style is copied when needed.
    block = block ? d->Blocks().FindBlock(block->Name()) : nullptr;
    textStyle = textStyle ? d->TextStyles().FindOrCopy(*textStyle) : nullptr;
  } else {
    block = static_cast<GxDbBlock*>(d->Blocks().FindById(blockId_));
  }
  if (!block) flags &= ~static_cast<std::uint32_t>(kHasBlock);
  return true;
}

GxDbPntStyle* GxDbPntStyleTable::AddNew(std::u16string_view name, std::int32_t mode, double size) {
  std::u16string n(name);
  if (n.empty()) {
    // A generated name is given only once the table holds a record; the first style must come with
    // its own.
    if (records_.IsEmpty()) return nullptr;
    n = FreeName("Style%d", 1, 99);
    if (n.empty()) return nullptr;
  } else if (FindByName(n)) {
    return nullptr;
  }
  auto st = std::make_unique<GxDbPntStyle>();
  st->SetName(n);
  st->mode = mode;
  st->SetSize(size);
  if (drawing_) {
    for (GxDbTableRecord* t = drawing_->TextStyles().First(); t; t = GxDbSymbolTable::NextOf(t)) {
      // Takes the first text style marked as standard. Going through SetTextStyle sets
      // kHasTextStyle as well; when none is marked, the new style is added without this step.
      if (t->flags & gx::kRecStandard) {
        st->SetTextStyle(t);
        break;
      }
    }
  }
  return static_cast<GxDbPntStyle*>(GxDbSymbolTable::Add(std::move(st)));
}

// ---- GxDbMlineStyle --------------------------------------------------------------------

GxDbMlineStyle::GxDbMlineStyle() : GxDbTableRecord(gx::kTableMlineStyle) {
  // The two starting offsets lie symmetrically about zero, in the descending order that
  // SortElements produces.
  elements[0].offset = 0.5;
  elements[1].offset = -0.5;
}

bool GxDbMlineStyle::Save(CQvStream& s) const {
  if (!SaveRecordBase(s)) return false;
  s.WriteInt32(count);
  for (int i = 0; i < count; ++i) {
    s.WriteDouble(elements[i].offset);
    s.WriteInt32(elements[i].color);
    s.WriteHandle(elements[i].linetype ? elements[i].linetype->Id() : 0);
  }
  return !s.HasError();
}

bool GxDbMlineStyle::Load(CQvStream& s) {
  if (!LoadRecordBase(s)) return false;
  std::int32_t n = 0;
  if (!s.ReadInt32(n)) return false;
  // Checked before count is assigned, because count bounds the loops that index elements here and
  // in the other methods. A bad number also marks the stream as failed.
  if (n < 0 || n > kMaxElements) {
    s.SetError();
    return false;
  }
  count = n;
  GxDrawing* d = Drawing();
  for (int i = 0; i < count; ++i) {
    s.ReadDouble(elements[i].offset);
    s.ReadInt32(elements[i].color);
    s.ReadHandle(elements[i].linetypeId);
    // The id stays in the element beside the pointer, so BindRefs can repeat the lookup without a
    // source.
    if (d) elements[i].linetype = static_cast<GxDbLinetype*>(d->Linetypes().FindById(elements[i].linetypeId));
  }
  if (s.HasError()) return false;
  // The stored order stays (a style may hold unsorted elements until it is sorted).
  for (int i = 0; i < count; ++i) {
    // The first element seeds both limits and the others widen them: offsets 0, 0.5, -0.5 end as
    // -0.5 and 0.5. Reading just the two ends, as SortElements does, would be wrong for unsorted
    // elements.
    minOffset = i == 0 ? elements[i].offset : std::min(minOffset, elements[i].offset);
    maxOffset = i == 0 ? elements[i].offset : std::max(maxOffset, elements[i].offset);
  }
  return true;
}

void GxDbMlineStyle::CopyFrom(const GxDbTableRecord& other) {
  GxDbTableRecord::CopyFrom(other);
  const auto& o = static_cast<const GxDbMlineStyle&>(other);
  // The linetype pointers come along inside the elements. The changed mark is not copied, which is
  // why SaveState and RestoreState carry it themselves.
  elements = o.elements;
  count = o.count;
  minOffset = o.minOffset;
  maxOffset = o.maxOffset;
}

bool GxDbMlineStyle::BindRefs(GxDrawing* source) {
  GxDrawing* d = Drawing();
  if (!d) return false;
  for (int i = 0; i < count; ++i) {
    Element& e = elements[i];
    if (source) {
      // Linetypes are matched by name and not copied over; an element whose linetype is not found
      // ends with null.
      e.linetype = e.linetype ? d->Linetypes().Find(e.linetype->Name()) : nullptr;
    } else {
      e.linetype = static_cast<GxDbLinetype*>(d->Linetypes().FindById(e.linetypeId));
    }
  }
  return true;
}

bool GxDbMlineStyle::AddElement() {
  if (count <= 0 || count >= kMaxElements) return false;
  // The new element takes its colour and linetype from the last one, so at least one must exist.
  // It goes to the end with offset 0, which turns 0.5, -0.5 into 0.5, -0.5, 0; changed marks that
  // the order and the limits wait for SortElements.
  Element e = elements[count - 1];
  e.offset = 0.0;
  elements[count++] = e;
  changed = 1;
  return true;
}

bool GxDbMlineStyle::DeleteElement(int index) {
  // A style never drops below two elements this way.
  if (count <= 2 || index < 0 || index >= count) return false;
  for (int i = index; i + 1 < count; ++i) elements[i] = elements[i + 1];
  --count;
  // Sorting also refreshes the limits, which move when the outermost element was the one removed.
  SortElements();
  return true;
}

void GxDbMlineStyle::SortElements() {
  // Descending order puts the largest offset first and the smallest last, so the limits are read
  // from the two ends. The stable sort keeps elements of equal offset in their present order.
  std::stable_sort(elements.begin(), elements.begin() + count,
                   [](const Element& a, const Element& b) { return a.offset > b.offset; });
  if (count > 0) {
    maxOffset = elements[0].offset;
    minOffset = elements[count - 1].offset;
  }
  changed = 0;
}

bool GxDbMlineStyleTable::Rename(GxDbMlineStyle* style, std::u16string_view name) {
  // The style must belong to this table and must not carry flag 0x1000, and the new name must be
  // neither empty nor found in the table.
  if (!style || !records_.Contains(style) || (style->flags & 0x1000) || name.empty() || FindByName(name))
    return false;
  style->SetName(name);
  return true;
}

void GxDbMlineStyleTable::SortAllElements() {
  for (GxDbTableRecord* r = First(); r; r = NextOf(r)) static_cast<GxDbMlineStyle*>(r)->SortElements();
}

// Takes a copy of each style, keyed by the address of the live record, for RestoreState to put
// back. Calling it with keep false just drops the copies, which accepts the edits made since.
// There is one level only: a new call replaces the earlier copies.
void GxDbMlineStyleTable::SaveState(bool keep) {
  saved_.clear();
  if (!keep) return;
  for (GxDbTableRecord* r = First(); r; r = NextOf(r)) {
    auto copy = std::make_unique<GxDbMlineStyle>();
    copy->SetName(r->Name());
    copy->CopyFrom(*r);
    copy->changed = static_cast<GxDbMlineStyle*>(r)->changed;
    // Set after CopyFrom, so the copy ends with exactly the live record's flags.
    copy->flags = r->flags;  // the deleted mark too
    saved_[static_cast<GxDbMlineStyle*>(r)] = std::move(copy);
  }
}

// Writes the kept data back into the live records, so pointers to them stay valid. Styles added
// since SaveState have no copy and are left alone, and styles no longer in the table are not
// brought back. The copies are used up, so a second call changes nothing.
void GxDbMlineStyleTable::RestoreState() {
  for (GxDbTableRecord* r = First(); r; r = NextOf(r)) {
    auto* style = static_cast<GxDbMlineStyle*>(r);
    auto it = saved_.find(style);
    if (it == saved_.end()) continue;
    style->SetName(it->second->Name());
    style->CopyFrom(*it->second);
    style->changed = it->second->changed;
    style->flags = it->second->flags;
  }
  saved_.clear();
}

GxDbMlineStyle* GxDbMlineStyleTable::Add(std::u16string_view name) {
  std::u16string n(name);
  if (n.empty()) {
    n = FreeName("Style%d", 1, 99);
    if (n.empty()) return nullptr;
  } else if (FindByName(n)) {
    return nullptr;
  }
  // The constructor supplies the starting offsets, so the caller gets a style it can edit at once.
  // The table takes ownership; the pointer returned is not the caller's to free.
  auto st = std::make_unique<GxDbMlineStyle>();
  st->SetName(n);
  return static_cast<GxDbMlineStyle*>(GxDbSymbolTable::Add(std::move(st)));
}
