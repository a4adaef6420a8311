/*
 * Keeps the sorted rows of a drawing's point styles or text styles and edits the records behind
 * them. The shared base holds the rows, the sort order and the lock rule, while the two derived
 * models supply the columns by comparing, showing and parsing cells. Edits go straight into the
 * table's records and do not sort the rows again; Refill does that. Deletion has two stages:
 * Delete only marks records, and PurgeMarked removes them and rebuilds the rows, which are plain
 * pointers into the table.
 */
#include "engine/dialogs/style_list_model.h"

#include <algorithm>
#include <cmath>

#include "engine/database/block.h"
#include "engine/database/db_constants.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/style_tables.h"
#include "engine/dialogs/dialog_frame.h"
#include "engine/dialogs/layer_manager_model.h"
#include "engine/dialogs/table_session_step.h"
#include "engine/text/font.h"
#include "engine/text/style_font.h"
#include "shared/util/qv_str.h"

namespace gx::dlg {

namespace {

constexpr double kStyleRadToDeg = 57.29577951308232;
constexpr double kStyleDegToRad = 0.017453292519943295;
constexpr double kMostOblique = 1.3962634015954636;  // 80 degrees

// Three-way comparison built on < alone. It also serves for bool, where false comes before true.
template <class T>
int Cmp(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// Names code unit by code unit, the shorter prefix first.
int CmpText(std::u16string_view a, std::u16string_view b) {
  // compare may return any negative or positive number, so the result is brought to -1, 0 or 1.
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// A missing referenced record sorts before any present one.
int CmpRecordName(const GxDbTableRecord* a, const GxDbTableRecord* b) {
  // If both are missing they are equal; if one is, false against true puts it first.
  if (!a || !b) return Cmp(a != nullptr, b != nullptr);
  return CmpText(a->Name(), b->Name());
}

// Reduces a path to the bare file name, so "fonts.old/txt.shx" gives "txt". The folder goes first;
// otherwise, in a path like "fonts.old/txt", the dot of the folder would be taken for the start of
// an extension.
std::u16string StemOf(std::u16string_view file) {
  std::u16string s(file);
  const std::size_t slash = s.find_last_of(u"/\\");
  if (slash != std::u16string::npos) s.erase(0, slash + 1);
  const std::size_t dot = s.find_last_of(u'.');
  if (dot != std::u16string::npos) s.erase(dot);
  return s;
}

// These casts check nothing: the record must come from the point style table, and for the Ts pair
// below from the text style table.
const GxDbPntStyle& Ps(const GxDbTableRecord& r) { return static_cast<const GxDbPntStyle&>(r); }
GxDbPntStyle& Ps(GxDbTableRecord& r) { return static_cast<GxDbPntStyle&>(r); }
const GxDbTextStyle& Ts(const GxDbTableRecord& r) { return static_cast<const GxDbTextStyle&>(r); }
GxDbTextStyle& Ts(GxDbTableRecord& r) { return static_cast<GxDbTextStyle&>(r); }

}  // namespace

std::u16string StyleNumber(double value, int decimals) { return FormatDouble(value, decimals, true, true, u'.'); }

double StyleNumberFromText(std::u16string_view text) {
  double v = 0.0;
  // Unreadable, infinite and NaN input all become 0, so callers cannot tell them from a typed 0
  // and have to decide what 0 means for their column.
  if (!ReadDouble(text, v, 63) || !std::isfinite(v)) return 0.0;
  return v;
}

// ---- StyleListModel ------------------------------------------------------------------------

StyleListModel::StyleListModel(GxDrawing& drawing, GxDbSymbolTable& table, std::u16string_view keyPrefix,
                               bool honoursLock)
    : drawing_(drawing), table_(table), prefix_(keyPrefix), honoursLock_(honoursLock) {}

// A model built with honoursLock false, as the point styles are, is never locked, so the checks in
// its methods let every edit through.
bool StyleListModel::Locked() const { return honoursLock_ && drawing_.IsLocked(); }

// The constructors do not call this, so the rows are empty until a first Refill, directly or
// through SetSort. Records marked as deleted are still listed.
void StyleListModel::Refill() {
  rows_.clear();
  for (GxDbTableRecord* r = table_.First(); r; r = GxDbSymbolTable::NextOf(r)) rows_.push_back(r);
  // Rows that compare equal keep the order of the table.
  std::stable_sort(rows_.begin(), rows_.end(), [this](const GxDbTableRecord* a, const GxDbTableRecord* b) {
    const int c = Compare(*a, *b, sortColumn_);
    // Descending tests c > 0 instead of negating the ascending test, since the sort needs false
    // for equal rows in both directions.
    return ascending_ ? c < 0 : c > 0;
  });
}

int StyleListModel::RowOf(const GxDbTableRecord* record) const {
  const auto it = std::find(rows_.begin(), rows_.end(), record);
  return it == rows_.end() ? -1 : static_cast<int>(it - rows_.begin());
}

// A click on the sorted column turns the direction round; another column starts ascending.
void StyleListModel::ClickHeader(int column) {
  if (column < 0 || column >= ColumnCount()) return;
  SetSort(column, column == sortColumn_ ? !ascending_ : true);
}

// The column is not checked here. One that Compare does not know makes all rows equal and so
// leaves them in table order.
void StyleListModel::SetSort(int column, bool ascending) {
  sortColumn_ = column;
  ascending_ = ascending;
  Refill();
}

int StyleListModel::CompareStatus(const GxDbTableRecord& a, const GxDbTableRecord& b) const {
  const GxDbTableRecord* current = table_.Current();
  // True when exactly one of the two is the current record. That one counts as greater, so it
  // comes last in ascending order and first in descending order; the others follow their use
  // count.
  if ((&a == current) != (&b == current)) return &a == current ? 1 : -1;
  return Cmp(a.useCount, b.useCount);
}

// A name already in the table is refused, and that includes the record's own present name. A
// longer name is cut to kMaxName.
bool StyleListModel::Rename(GxDbTableRecord& record, std::u16string_view name) {
  if (Locked() || (record.flags & kRecStandard) || table_.FindByName(name)) return false;
  return table_.RenameRecord(&record, name.substr(0, GxDbTableRecord::kMaxName));
}

// Text that is too long is cut, not refused. The lock is not looked at here; SetCellText tests it
// before calling.
void StyleListModel::SetDescription(GxDbTableRecord& record, std::u16string_view text) {
  record.SetDescription(text.substr(0, GxDbTableRecord::kMaxDescription));
}

// Works as a toggle: marked records are restored and the others are marked if nothing holds them.
// With three selected, of which one is marked already and one is in use, the result is selected 3
// and refused 1. The rows stay as they are, because no record leaves the table here.
StyleListModel::DeleteResult StyleListModel::Delete(const std::vector<GxDbTableRecord*>& selected) {
  DeleteResult result;
  if (Locked()) return result;
  for (GxDbTableRecord* r : selected) {
    ++result.selected;
    // Tested before the refusals, so taking a mark back is never refused.
    if (r->flags & kRecDeleted) {
      r->flags &= ~static_cast<std::uint32_t>(kRecDeleted);
      r->order = 0;
      continue;
    }
    // Standard, protected and not erasable records stay, as do the current one and any that is
    // still referenced.
    if ((r->flags & (kRecStandard | kRecProtected | kRecNotErasable)) || r == table_.Current() || r->useCount > 0) {
      ++result.refused;
      continue;
    }
    r->flags |= kRecDeleted;
    r->order = 0;
  }
  return result;
}

std::u16string StyleListModel::DeleteWarning(const DeleteResult& r) const {
  if (r.refused <= 0) return {};
  // A single selected record needs no numbers; from two on, the text names both counts, for
  // example 1 of 3. The closing sentence is the same for both.
  const std::u16string head = r.selected < 2 ? GetLangStr(Key(u"NODEL"))
                                             : FormatText(GetLangStr(Key(u"NODEL2")),
                                                          {IntText(r.refused), IntText(r.selected)});
  return head + GetLangStr(Key(u"NODEL3"));
}

int StyleListModel::PurgeMarked() {
  if (Locked()) return 0;
  const int n = DeleteMarkedRecords(drawing_, table_, kRecStandard | kRecNotErasable);
  // The old rows may still point to records that were just removed, so they are rebuilt before
  // anyone reads them.
  Refill();
  return n;
}

// A record marked as deleted cannot become current, and Delete refuses the current one, so these
// two methods never leave the current record marked.
bool StyleListModel::CanBeCurrent(const GxDbTableRecord& r) {
  return !(r.flags & (kRecDeleted | kRecProtected | kRecNotErasable));
}

bool StyleListModel::MakeCurrent(GxDbTableRecord& record) {
  if (Locked() || !CanBeCurrent(record)) return false;
  return table_.SetCurrent(&record);
}

GxDbTableRecord* StyleListModel::Current() const { return table_.Current(); }

// Builds "label : name : description", leaving out the description when it is empty and everything
// after the label when no record is current.
std::u16string StyleListModel::CurrentLine() const {
  std::u16string line = GetLangStr(Key(u"CURRENT"));
  const GxDbTableRecord* current = table_.Current();
  if (!current) return line;
  line += u" : " + current->GetDisplayName();
  if (!current->Description().empty()) line += u" : " + current->Description();
  return line;
}

std::u16string StyleListModel::Title() const {
  // Every prefix other than DG_PS_ gets the text style title, so a further kind of list would need
  // a case of its own here.
  const std::u16string key = prefix_ == u"DG_PS_" ? u"DG_PNTSTYLES" : u"DG_TEXTSTYLES";
  return GetLangStr(key) + u"  (" + IntText(static_cast<long long>(table_.Count())) + u")";
}

// ---- Point styles --------------------------------------------------------------------------

// The point styles manager edits the styles whether or not the drawing is locked.
PointStylesModel::PointStylesModel(GxDrawing& drawing)
    : StyleListModel(drawing, drawing.PntStyles(), u"DG_PS_", false) {}

// False means the column has no text, as for status, snap and fixed; text is then left untouched.
bool PointStylesModel::CellText(const GxDbTableRecord& record, int column, std::u16string& text) const {
  const GxDbPntStyle& s = Ps(record);
  switch (column) {
    case kPsName: text = s.Name(); return true;
    case kPsBlock: text = s.block ? s.block->Name() : GetLangStr(u"DG_PS_NOTUSED"); return true;
    case kPsScale: text = StyleNumber(s.blockScale); return true;
    case kPsTextStyle: text = s.textStyle ? s.textStyle->Name() : GetLangStr(u"DG_PS_NOTUSED"); return true;
    case kPsHeight: text = StyleNumber(s.textHeight); return true;
    case kPsRefs: text = IntText(s.useCount); return true;
    case kPsDescr: text = s.Description(); return true;
    default: return false;
  }
}

// Block, text style and reference count cannot be typed in, so they fall through to false like
// unknown columns.
bool PointStylesModel::SetCellText(GxDbTableRecord& record, int column, std::u16string_view text) {
  if (Locked()) return false;
  GxDbPntStyle& s = Ps(record);
  switch (column) {
    case kPsName: return Rename(record, text);
    case kPsScale:
    case kPsHeight: {
      const double v = StyleNumberFromText(text);
      // Only negative numbers are refused. Text that is no number arrives as 0 and is stored as 0.
      if (v < 0.0) return false;
      (column == kPsScale ? s.blockScale : s.textHeight) = v;
      return true;
    }
    case kPsDescr: SetDescription(record, text); return true;
    default: return false;
  }
}

int PointStylesModel::Compare(const GxDbTableRecord& ra, const GxDbTableRecord& rb, int column) const {
  const GxDbPntStyle& a = Ps(ra);
  const GxDbPntStyle& b = Ps(rb);
  switch (column) {
    case kPsStatus: return CompareStatus(a, b);
    case kPsName: return CmpText(a.Name(), b.Name());
    case kPsBlock: return CmpRecordName(a.block, b.block);
    case kPsScale: return Cmp(a.blockScale, b.blockScale);
    case kPsTextStyle: return CmpRecordName(a.textStyle, b.textStyle);
    case kPsHeight: return Cmp(a.textHeight, b.textHeight);
    // Only the one bit is compared, so styles without it come before those with it.
    case kPsSnap: return Cmp(a.flags & 1u, b.flags & 1u);
    case kPsFixed: return Cmp(a.flags & 2u, b.flags & 2u);
    case kPsRefs: return Cmp(a.useCount, b.useCount);
    case kPsDescr: return CmpText(a.Description(), b.Description());
    default: return 0;
  }
}

GxDbTableRecord* PointStylesModel::New() {
  if (Locked()) return nullptr;
  GxDbPntStyle* s = Drawing().PntStyles().AddNew(u"", 3, -3.0);
  if (!s) return nullptr;
  // These defaults are set before Refill because scale and height may be the column the rows are
  // sorted by.
  s->SetBlock(nullptr);
  s->blockScale = 1.0;
  s->textHeight = 2.5;
  s->textWidth = 1.0;
  Refill();
  return s;
}

// Flips the bit, so a second call brings the old state back. Compare reads 1 as the snap column
// and 2 as the fixed column.
void PointStylesModel::ToggleFlag(GxDbPntStyle& style, std::uint32_t bit) {
  if (!Locked()) style.flags ^= bit;
}

void PointStylesModel::SetPointType(GxDbPntStyle& style, std::int32_t type, double size) {
  if (Locked()) return;
  style.mode = type;
  style.SetSize(size);
}

// ---- Text styles ---------------------------------------------------------------------------

TextStylesModel::TextStylesModel(GxDrawing& drawing)
    : StyleListModel(drawing, drawing.TextStyles(), u"DG_TS_", true) {}

// A style for which no font can be had counts as not fillable.
bool TextStylesModel::Fillable(const GxDbTextStyle& style) {
  const CQvFont* font = gx::text::StyleFont(style);
  return font && font->outline;
}

bool TextStylesModel::Solid(const GxDbTextStyle& style) {
  gx::text::StyleFont(style);  // loading the font settles whether it can be filled
  return style.fillOption && style.filledGlyphs;
}

bool TextStylesModel::CellText(const GxDbTableRecord& record, int column, std::u16string& text) const {
  const GxDbTextStyle& s = Ts(record);
  switch (column) {
    case kTsName: text = s.GetDisplayName(); return true;
    case kTsHeight: text = StyleNumber(s.height); return true;
    case kTsWidth: text = StyleNumber(s.widthFactor); return true;
    // The angle is kept in radians and shown in degrees: 0.261799 times 57.29578 is 15.
    case kTsOblique: text = StyleNumber(s.oblique * kStyleRadToDeg, 2); return true;
    case kTsRefs: text = IntText(s.useCount); return true;
    case kTsDescr: text = s.Description(); return true;
    default: return false;
  }
}

bool TextStylesModel::SetCellText(GxDbTableRecord& record, int column, std::u16string_view text) {
  if (Locked()) return false;
  GxDbTextStyle& s = Ts(record);
  switch (column) {
    case kTsName: return Rename(record, text);
    case kTsHeight: {
      const double v = StyleNumberFromText(text);
      if (v < 0.0) return false;
      s.height = v;
      return true;
    }
    case kTsWidth: {
      const double v = StyleNumberFromText(text);
      // Zero, and with it any unreadable text, resets the width to 1. Other values must lie within
      // 0.05 to 20, so "0.01" is refused and the old width stays.
      if (v == 0.0) {
        s.widthFactor = 1.0;
        return true;
      }
      if (v < 0.05 || v > 20.0) return false;
      s.widthFactor = v;
      return true;
    }
    case kTsOblique: {
      // Typed in degrees, checked and stored in radians: 15 becomes 0.2618 and is taken, 85
      // becomes 1.4835 and is refused for exceeding 1.3963 either way.
      const double r = StyleNumberFromText(text) * kStyleDegToRad;
      if (r < -kMostOblique || r > kMostOblique) return false;
      s.oblique = r;
      return true;
    }
    case kTsDescr: SetDescription(record, text); return true;
    default: return false;
  }
}

int TextStylesModel::Compare(const GxDbTableRecord& ra, const GxDbTableRecord& rb, int column) const {
  const GxDbTextStyle& a = Ts(ra);
  const GxDbTextStyle& b = Ts(rb);
  switch (column) {
    case kTsStatus: return CompareStatus(a, b);
    case kTsName: return CmpText(a.GetDisplayName().substr(0, 255), b.GetDisplayName().substr(0, 255));
    case kTsFont: {
      // Sorting by this column can load fonts, as StyleFont is asked for both styles in each
      // comparison. A style without a font compares as an empty name and so comes first.
      const CQvFont* fa = gx::text::StyleFont(a);
      const CQvFont* fb = gx::text::StyleFont(b);
      return CmpText(fa ? fa->name : u"", fb ? fb->name : u"");
    }
    case kTsSolid: return Cmp(Solid(a), Solid(b));
    case kTsHeight: return Cmp(a.height, b.height);
    case kTsWidth: return Cmp(a.widthFactor, b.widthFactor);
    case kTsOblique: return Cmp(a.oblique, b.oblique);
    case kTsRefs: return Cmp(a.useCount, b.useCount);
    case kTsDescr: return CmpText(a.Description(), b.Description());
    default: return 0;
  }
}

GxDbTableRecord* TextStylesModel::New() {
  if (Locked()) return nullptr;
  GxDbTextStyle* s = Drawing().TextStyles().Add(u"", u"simplex", false);
  if (!s) return nullptr;
  // Called for its effect on the style, not for its result: loading the font settles whether it
  // can be filled, before Refill may sort by that.
  gx::text::StyleFont(*s);
  Refill();
  return s;
}

void TextStylesModel::ToggleSolid(GxDbTextStyle& style) {
  if (Locked()) return;
  // Looked up afresh, so the switch below works from the present font. With an outline font
  // fillOption flips between 1 and 0; with any other font both fields end at 0.
  style.filledGlyphs = Fillable(style) ? 1 : 0;
  style.fillOption = (style.filledGlyphs && !style.fillOption) ? 1 : 0;
}

void TextStylesModel::SetFont(GxDbTextStyle& style, std::u16string_view name, bool trueType) {
  if (Locked()) return;
  style.SetFont(name, trueType);
  // Must follow SetFont, as Fillable judges the font the style now names. A new outline font
  // starts out filled, whatever the setting was before.
  style.filledGlyphs = Fillable(style) ? 1 : 0;
  style.fillOption = style.filledGlyphs;
}

std::u16string TextStylesModel::FontCell(const GxDbTextStyle& style, bool& substituted) {
  const CQvFont* font = gx::text::StyleFont(style);
  std::u16string text = style.FontFile();
  substituted = false;
  if (!font || font->name.empty()) {
    // Nothing could be loaded in its place either.
    substituted = font != nullptr;
    return text;
  }
  // An embedded font is known by its own name; a file by its name without folder
  // and extension.
  const std::u16string loaded = font->fileName.empty() ? font->name : StemOf(font->fileName);
  // A match with either the loaded file or the font's own name will do, and case is ignored, so a
  // style that names the font rather than its file is not taken for substituted.
  if (!CQvStr::EqualsNoCase(StemOf(style.FontFile()), loaded) && !CQvStr::EqualsNoCase(StemOf(style.FontFile()), font->name)) {
    substituted = true;
    text += u" (" + font->name + u")";
  }
  return text;
}

bool TextStylesModel::SetMonoWidth(GxDbTextStyle& style, std::u16string_view text) {
  if (Locked()) return false;
  CQvFont* font = gx::text::StyleFont(style);
  double v = 0.0;
  ReadDouble(text, v, 29);
  // Both limits are allowed. Written as a negated range, the test also refuses NaN, for which
  // every comparison is false.
  if (!font || !(v >= 0.0 && v <= 3.0)) return false;
  // The width is kept on the font object that StyleFont returned, not on the style.
  font->monoWidth = v;
  return true;
}

// Marked styles are purged first, so the fonts and texts are brought up to date against the styles
// that remain. In a locked drawing nothing is purged and the answer is 0, but both updates still
// run.
int TextStylesModel::Confirm() {
  const int n = PurgeMarked();
  Drawing().UpdateWinFonts();
  Drawing().RefreshTexts();
  return n;
}

}  // namespace gx::dlg
