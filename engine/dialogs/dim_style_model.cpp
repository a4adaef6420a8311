/*
 * Translates between the stored values of a dimension style and what its pages display, and keeps
 * the manager's selection. Several functions form pairs that must change together: SplitAffix with
 * JoinAffix, CentreMarkSize with CentreMarkKind, SeparatorOf with SeparatorEntry. DimStylesModel
 * works directly on the drawing's table and holds a pointer to the selected record, which New and
 * Delete move. Callers therefore read Rows again after either of them.
 */
#include "engine/dialogs/dim_style_model.h"

#include <algorithm>
#include <cmath>

#include "engine/database/db_constants.h"
#include "engine/database/drawing.h"
#include "engine/database/style_tables.h"
#include "engine/dialogs/dialog_frame.h"
#include "shared/util/qv_str.h"

namespace gx::dlg {

// Walks the text once with a small state: "R<>mm" gives prefix "R" and suffix "mm", and anything
// between the brackets is dropped. Text without brackets is all prefix. The outputs are cleared
// first, so the affix must not be a view into either of them.
void SplitAffix(std::u16string_view affix, std::u16string& prefix, std::u16string& suffix) {
  prefix.clear();
  suffix.clear();
  int mode = 0;  // 0 prefix, 1 skip, 2 suffix
  for (char16_t c : affix) {
    if (c == u'<') {
      mode = 1;
    } else if (c == u'>') {
      mode = 2;
    } else if (mode == 0) {
      prefix.push_back(c);
    } else if (mode == 2) {
      suffix.push_back(c);
    }
  }
}

// The final cut comes off the suffix: a prefix of 11 characters plus the brackets makes 13, which
// leaves room for 2 characters of suffix.
std::u16string JoinAffix(std::u16string_view prefix, std::u16string_view suffix) {
  std::u16string out(prefix.substr(0, 11));
  out += u"<>";
  out += suffix.substr(0, 11);
  return out.substr(0, 15);
}

namespace {

std::vector<std::u16string> Samples(std::initializer_list<const char16_t*> texts) {
  std::vector<std::u16string> out;
  for (const char16_t* t : texts) out.emplace_back(t);
  return out;
}

}  // namespace

// The position in the list is the stored precision. In the decimal list entry 3 is "0.000"; in the
// architectural and fractional lists entry n stands for 1/2^n, so entry 4 shows 1/16. The lists
// are built once and live until the program ends, so the returned reference stays valid.
const std::vector<std::u16string>& LinearPrecisionSamples(int format) {
  static const std::vector<std::u16string> scientific =
      Samples({u"0E+01", u"0.0E+01", u"0.00E+01", u"0.000E+01", u"0.0000E+01", u"0.00000E+01", u"0.000000E+01",
               u"0.0000000E+01", u"0.00000000E+01"});
  static const std::vector<std::u16string> decimal =
      Samples({u"0", u"0.0", u"0.00", u"0.000", u"0.0000", u"0.00000", u"0.000000", u"0.0000000", u"0.00000000"});
  static const std::vector<std::u16string> engineering =
      Samples({u"0'-0\" ", u"0'-0.0\" ", u"0'-0.00\" ", u"0'-0.000\" ", u"0'-0.0000\" ", u"0'-0.00000\" ",
               u"0'-0.000000\" ", u"0'-0.0000000\" ", u"0'-0.00000000\" "});
  static const std::vector<std::u16string> architectural =
      Samples({u"0'-0\" ", u"0'-0 1/2\"  ", u"0'-0 1/4\"  ", u"0'-0 1/8\"  ", u"0'-0 1/16\" ", u"0'-0 1/32\" ",
               u"0'-0 1/64\" ", u"0'-0 1/128\"", u"0'-0 1/256\""});
  static const std::vector<std::u16string> fractional = Samples(
      {u"0", u"0 1/2  ", u"0 1/4  ", u"0 1/8  ", u"0 1/16 ", u"0 1/32 ", u"0 1/64 ", u"0 1/128", u"0 1/256"});
  switch (format) {
    case 1: return scientific;
    case 3: return engineering;
    case 4: return architectural;
    case 5: return fractional;
    default: return decimal;
  }
}

// Formats count from 0 here, unlike the linear ones. In the degree-minute-second list entry 1 adds
// minutes, entry 2 seconds, and later entries decimals of a second, so entry 5 has three.
const std::vector<std::u16string>& AngularPrecisionSamples(int format) {
  static const std::vector<std::u16string> degrees =
      Samples({u"0", u"0.0", u"0.00", u"0.000", u"0.0000", u"0.00000", u"0.000000", u"0.0000000", u"0.00000000"});
  static const std::vector<std::u16string> dms =
      Samples({u"0d", u"0d00'", u"0d00'00\" ", u"0d00'00.0\" ", u"0d00'00.00\" ", u"0d00'00.000\" ",
               u"0d00'00.0000\" ", u"0d00'00.00000\" ", u"0d00'00.000000\" "});
  static const std::vector<std::u16string> grads = Samples({u"0g", u"0.0g", u"0.00g", u"0.000g", u"0.0000g",
                                                            u"0.00000g", u"0.000000g", u"0.0000000g", u"0.00000000g"});
  static const std::vector<std::u16string> radians = Samples({u"0r", u"0.0r", u"0.00r", u"0.000r", u"0.0000r",
                                                              u"0.00000r", u"0.000000r", u"0.0000000r", u"0.00000000r"});
  switch (format) {
    case 1: return dms;
    case 2: return grads;
    case 3: return radians;
    default: return degrees;
  }
}

double CentreMarkSize(int kind, std::u16string_view sizeText) {
  double v = 0.0;
  ReadDouble(sizeText, v, 11);
  const double s = std::fabs(v);
  switch (kind) {
    case 0: return 0.0;
    case 2: return -s;
    default: return s;
  }
}

int CentreMarkKind(double size) { return size > 0 ? 1 : (size < 0 ? 2 : 0); }

void SetFirstArrow(GxDbDimStyle& style, int index) {
  // The comparison has to come before arrow1 is overwritten. From 0 and 0, choosing 3 gives 3 and
  // 3; from 0 and 5 it gives 3 and 5.
  if (style.arrow2 == style.arrow1) style.arrow2 = index;
  style.arrow1 = index;
}

std::int32_t SeparatorOf(int entry) { return entry == 1 ? u',' : entry == 2 ? u' ' : u'.'; }
// Any stored character other than a period or comma shows as the space entry.
int SeparatorEntry(std::int32_t separator) { return separator == u'.' ? 0 : separator == u',' ? 1 : 2; }

// Starts on the current style, or on the first record without one; the selection is null when the
// table has neither.
DimStylesModel::DimStylesModel(GxDrawing& drawing) : drawing_(drawing) {
  selected_ = static_cast<GxDbDimStyle*>(drawing.DimStyles().Current());
  if (!selected_) selected_ = static_cast<GxDbDimStyle*>(drawing.DimStyles().First());
}

bool DimStylesModel::Locked() const { return drawing_.IsLocked(); }

std::vector<GxDbDimStyle*> DimStylesModel::Rows() const {
  std::vector<GxDbDimStyle*> rows;
  for (GxDbTableRecord* r = drawing_.DimStyles().First(); r; r = GxDbSymbolTable::NextOf(r))
    if (!(r->flags & kRecDeleted)) rows.push_back(static_cast<GxDbDimStyle*>(r));
  std::stable_sort(rows.begin(), rows.end(), [](const GxDbDimStyle* a, const GxDbDimStyle* b) {
    // Orders are compared as unsigned numbers, so -1 counts as 4294967295 and sorts first, while 0
    // sorts last.
    if (a->order != b->order) return static_cast<std::uint32_t>(a->order) > static_cast<std::uint32_t>(b->order);
    std::u16string x = a->Name(), y = b->Name();
    // Only the letters A to Z are folded, on copies of the names. Names that still compare equal
    // keep their table order, since the sort is stable.
    for (auto* s : {&x, &y})
      for (char16_t& c : *s)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    return x < y;
  });
  return rows;
}

std::u16string DimStylesModel::CurrentName() const {
  const GxDbTableRecord* c = drawing_.DimStyles().Current();
  return c ? c->GetDisplayName() : std::u16string();
}

GxDbDimStyle* DimStylesModel::New() {
  if (Locked()) return nullptr;
  GxDbDimStyle* added = drawing_.DimStyles().Add(u"");
  // When the table adds nothing, the old selection stays.
  if (added) selected_ = added;
  return added;
}

bool DimStylesModel::Delete() {
  if (!selected_ || Locked()) return false;
  // The use count is whatever was last stored in the record, so it has to be brought up to date
  // before the manager opens.
  if ((selected_->flags & (kRecStandard | kRecNotErasable)) || selected_ == drawing_.DimStyles().Current() ||
      selected_->useCount > 0)
    return false;
  // The record is only flagged and remains in the table, so pointers to it stay valid and Rows
  // skips it from now on. The selection moves to the current style, which the test above keeps
  // from being erased.
  selected_->flags |= kRecDeleted;
  selected_->order = 0;
  selected_ = static_cast<GxDbDimStyle*>(drawing_.DimStyles().Current());
  return true;
}

bool DimStylesModel::MakeCurrent() { return selected_ && !Locked() && drawing_.DimStyles().SetCurrent(selected_); }

DimStylesModel::RenameResult DimStylesModel::Rename(std::u16string_view name) {
  if (!selected_ || Locked()) return RenameResult::kRefused;
  // Every record is compared, including the selected one and erased ones, so the style's own name
  // in other letter case also counts as a duplicate. A duplicate is reported apart from a refusal
  // so that the caller can ask again.
  for (GxDbTableRecord* r = drawing_.DimStyles().First(); r; r = GxDbSymbolTable::NextOf(r))
    if (CQvStr::EqualsNoCase(r->Name(), name)) return RenameResult::kDuplicate;
  if (name.empty() || !drawing_.DimStyles().RenameRecord(selected_, name)) return RenameResult::kRefused;
  return RenameResult::kDone;
}

}  // namespace gx::dlg
