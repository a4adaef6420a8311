/*
 * Holds the linetype manager's list and applies its edits directly to the records of the drawing's
 * linetype table. Refill collects pointers to the records and sorts them through Compare; the
 * other methods read or change the records behind those pointers. Deletion has two stages: Delete
 * only sets or clears a mark, and PurgeMarked later removes the marked records and rebuilds the
 * list. The methods that change the table first test the drawing's edit lock.
 */
#include "engine/dialogs/linetype_manager_model.h"

#include <algorithm>

#include "engine/database/db_constants.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/layer_tables.h"
#include "engine/dialogs/dialog_frame.h"
#include "engine/dialogs/layer_manager_model.h"
#include "engine/dialogs/table_session_step.h"

namespace gx::dlg {

namespace {

// The same two bits are passed to DeleteMarkedRecords in PurgeMarked, so marking and purging must
// agree on them.
bool BuiltInLinetype(const GxDbLinetype& l) { return (l.flags & 3u) != 0; }

// Needs only operator<, so one helper serves the strings, counts and doubles that Compare handles.
template <class T>
int LtOrder(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

LinetypeManagerModel::LinetypeManagerModel(GxDrawing& drawing) : drawing_(drawing) { Refill(); }

bool LinetypeManagerModel::Locked() const { return drawing_.IsLocked(); }

// The rows are bare pointers to table records, so the list has to be rebuilt after records are
// added or removed.
void LinetypeManagerModel::Refill() {
  rows_.clear();
  GxDbLinetypeTable& table = drawing_.Linetypes();
  for (GxDbTableRecord* r = table.First(); r; r = GxDbSymbolTable::NextOf(r))
    rows_.push_back(static_cast<GxDbLinetype*>(r));
  std::stable_sort(rows_.begin(), rows_.end(), [this](const GxDbLinetype* a, const GxDbLinetype* b) {
    const int c = Compare(*a, *b, sortColumn_);
    // Descending order flips the test instead of reversing the list, so rows that compare equal
    // keep their table order in both directions.
    return ascending_ ? c < 0 : c > 0;
  });
}

int LinetypeManagerModel::RowOf(const GxDbLinetype* linetype) const {
  const auto it = std::find(rows_.begin(), rows_.end(), linetype);
  return it == rows_.end() ? -1 : static_cast<int>(it - rows_.begin());
}

void LinetypeManagerModel::SetSort(int column, bool ascending) {
  sortColumn_ = column;
  ascending_ = ascending;
  Refill();
}

int LinetypeManagerModel::Compare(const GxDbLinetype& a, const GxDbLinetype& b, int column) const {
  const GxDbTableRecord* current = drawing_.Linetypes().Current();
  switch (column) {
    // The current linetype ranks above the others, so it comes last in ascending order; the rest
    // are ordered by use count.
    case kLtStatus: {
      const int ca = &a == current, cb = &b == current;
      if (ca != cb) return ca - cb;
      return LtOrder(a.useCount, b.useCount);
    }
    case kLtName: return LtOrder(a.GetDisplayName().substr(0, 255), b.GetDisplayName().substr(0, 255));
    case kLtLength: return LtOrder(a.scale * a.patternLength, b.scale * b.patternLength);
    case kLtScale: return LtOrder(a.scale, b.scale);
    case kLtRefs: return LtOrder(a.useCount, b.useCount);
    case kLtDescription: return LtOrder(a.Description(), b.Description());
    case kLtFormat: return LtOrder(a.Definition(), b.Definition());
    default: return 0;
  }
}

bool LinetypeManagerModel::CellText(const GxDbLinetype& l, int column, std::u16string& text) const {
  switch (column) {
    case kLtName: text = l.GetDisplayName(); return true;
    case kLtLength: text = FormatDouble(l.scale * l.patternLength, 3, false); return true;
    case kLtScale: text = FormatDouble(l.scale, 3, true, true); return true;
    case kLtRefs: text = IntText(l.useCount); return true;
    case kLtDescription: text = l.Description(); return true;
    case kLtFormat: text = l.Definition(); return true;
    default: return false;
  }
}

bool LinetypeManagerModel::SetCellText(GxDbLinetype& l, int column, std::u16string_view text) {
  if (Locked()) return false;
  switch (column) {
    case kLtName: return drawing_.Linetypes().Rename(&l, text);
    case kLtScale: {
      double v = 0.0;
      ReadDouble(text, v);
      if (v == 0.0) {
        l.scale = 1.0;
        return true;
      }
      // Written as a negated range so that a NaN is refused too; the old scale then stays.
      if (!(v > 0.0 && v <= 1000000.0)) return false;
      l.scale = v;
      return true;
    }
    case kLtDescription: l.SetDescription(text.substr(0, 1023)); return true;
    default: return false;
  }
}

std::u16string LinetypeManagerModel::CurrentLine() const {
  std::u16string line = GetLangStr(u"DG_LT_CURRENT");
  const GxDbTableRecord* current = drawing_.Linetypes().Current();
  if (!current) return line;
  line += u" : " + current->GetDisplayName();
  if (!current->Description().empty()) line += u" : " + current->Description();
  return line;
}

std::u16string LinetypeManagerModel::Title() const {
  return GetLangStr(u"DG_LINETYPES") + u"  (" + IntText(static_cast<long long>(rows_.size())) + u")";
}

// Walks the rows rather than the selection, so a pointer given twice counts once and one that is
// not in the list is ignored.
LinetypeManagerModel::DeleteResult LinetypeManagerModel::Delete(const std::vector<GxDbLinetype*>& selected) {
  DeleteResult result;
  if (Locked()) return result;
  const GxDbTableRecord* current = drawing_.Linetypes().Current();
  for (GxDbLinetype* l : rows_) {
    if (std::find(selected.begin(), selected.end(), l) == selected.end()) continue;
    ++result.selected;
    // Deleting a marked linetype takes the mark off again. It counts as selected but not as
    // refused.
    if (l->flags & kRecDeleted) {
      l->flags &= ~static_cast<std::uint32_t>(kRecDeleted);
      l->order = 0;
      continue;
    }
    if (BuiltInLinetype(*l) || l == current || (l->flags & kRecProtected) || l->useCount > 0) {
      ++result.refused;
      continue;
    }
    l->flags |= kRecDeleted;
    l->order = 0;
  }
  return result;
}

// With 3 selected and 2 refused the text carries both numbers; with a single selection it has
// none. An empty result means there is nothing to warn about.
std::u16string LinetypeManagerModel::DeleteWarning(const DeleteResult& r) {
  if (r.refused <= 0) return {};
  const std::u16string head =
      r.selected < 2 ? GetLangStr(u"DG_LT_NODEL")
                     : FormatText(GetLangStr(u"DG_LT_NODEL2"), {IntText(r.refused), IntText(r.selected)});
  return head + GetLangStr(u"DG_LT_NODEL3");
}

int LinetypeManagerModel::PurgeMarked() {
  if (Locked()) return 0;
  // ByLayer, ByBlock and Continuous are never removed.
  const int n = DeleteMarkedRecords(drawing_, drawing_.Linetypes(), 3u);
  // Without this, rows_ would still point at the records just removed.
  Refill();
  return n;
}

// Delete refuses the current linetype and this refuses a marked one, so neither method can leave a
// linetype both current and marked.
bool LinetypeManagerModel::CanBeCurrent(const GxDbLinetype& l) { return !(l.flags & (kRecDeleted | kRecProtected)); }

bool LinetypeManagerModel::MakeCurrent(GxDbLinetype& l) {
  if (Locked() || !CanBeCurrent(l)) return false;
  return drawing_.Linetypes().SetCurrent(&l);
}

double LinetypeManagerModel::PreviewLength(const GxDbLinetype& l) {
  const double x = 8.0 * l.scale * l.patternLength;
  // A scale of 2.5 and a pattern length of 2 give 8 * 2.5 * 2 = 40.
  return x == 0.0 ? 1.0 : x;
}

}  // namespace gx::dlg
