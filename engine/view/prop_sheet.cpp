/*
 * Turns the selection of a view window's block into rows of text and sends edited texts back to
 * that window. Update counts the selected entities by type, and from that summary come the filter
 * list, then the rows, then their positions in the grid. The window supplies row descriptions and
 * values through GetPropRow and GetPropText and takes edits through ApplyPropText, with the
 * current filter passed along. After an edit the values are read again, so the rows show what the
 * window really holds. Scrolling and hit tests depend on the positions left by the last
 * LayoutRows.
 */
#include "engine/view/prop_sheet.h"

#include <algorithm>

#include "engine/database/block.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/entity.h"
#include "engine/entities/entity_common.h"
#include "engine/view/window.h"
#include "shared/util/qv_str.h"

// ---- CPropRow ---------------------------------------------------------------------------------

void CPropRow::Reset() { *this = CPropRow{}; }

// A differing value reads as 0, so NextState moves such a row to state 1 first.
void CPropRow::SetValueText(std::u16string_view text) {
  varies = text == kVariesMarker;
  valueText = varies ? GetLangStr(u"PROP_VARIES") : std::u16string(text);
  value = varies ? 0 : LeadingInteger(valueText);
}

// Any value other than 0 or 1 goes back to 0, so an unexpected 7 also re-enters the cycle.
std::int64_t CPropRow::NextState() const {
  if (value == 0) return 1;
  if (value == 1) return stateNames[2].empty() ? 0 : 2;
  return 0;
}

std::u16string CPropRow::GetStateName() const {
  return value >= 0 && value <= 2 ? stateNames[static_cast<std::size_t>(value)] : std::u16string();
}

// ---- Owner --------------------------------------------------------------------------------------

GxPropSheet::~GxPropSheet() {
  // The window may have been given another sheet since; only a link that still points here is cut.
  if (owner_ && owner_->PropSheet() == this) owner_->AttachPropSheet(nullptr);
}

// The old window is released before the new one is linked, so two windows never both point here
// through this call. With no window, Update finds no block and empties a shown sheet.
void GxPropSheet::SetOwner(GxWindow* window) {
  if (owner_ && owner_ != window && owner_->PropSheet() == this) owner_->AttachPropSheet(nullptr);
  owner_ = window;
  if (!window) {
    Update(true);
    return;
  }
  window->AttachPropSheet(this);
  Update(OwnerShowsBlock());
}

// Clears directly instead of calling Update, which would do nothing while the sheet is hidden and
// leave entity pointers in the summary. The owner is forgotten first, so the hooks called below
// can't reach the dying window. A call from a window that isn't the owner is ignored.
void GxPropSheet::DetachOwner(const GxWindow* window) {
  if (owner_ != window) return;
  owner_ = nullptr;
  CloseEditor();
  ClearSummary();
  ClearRows();
  filterItems_.clear();
  chosenItem_ = -1;
  filterEnabled_ = false;
  FilterListChanged();
  Repaint();
}

bool GxPropSheet::OwnerShowsBlock() const { return owner_ && owner_->CurrentBlock(); }

GxDbEntity* GxPropSheet::FirstSelected(int typeCode) const {
  GxDbBlock* block = owner_ ? owner_->CurrentBlock() : nullptr;
  if (!block) return nullptr;
  // The live selection, not the summary: an entity may have gone since the summary was made.
  for (GxDbEntity* e : block->Selection().Entities())
    if (typeCode == kFilterAll || e->TypeCode() == typeCode) return e;
  return nullptr;
}

// ---- Sheet ----------------------------------------------------------------------------------------

void GxPropSheet::ClearSummary() {
  summary_.clear();
  selectedTotal_ = 0;
}

// Without a block the sheet is emptied whatever the argument. With one, false keeps the rows and
// reads only their values, which suffices as long as the selection and the set of rows are the
// same.
void GxPropSheet::Update(bool rebuild) {
  if (!shown_) return;
  if (!OwnerShowsBlock()) {
    CloseEditor();
    ClearSummary();
    ClearRows();
    filterItems_.clear();
    chosenItem_ = -1;
    filterEnabled_ = false;
    FilterListChanged();
    Repaint();
    return;
  }
  filterEnabled_ = true;
  if (!rebuild) {
    RefreshValues();
    return;
  }
  ClearSummary();
  for (GxDbEntity* e : owner_->CurrentBlock()->Selection().Entities())
    AddSelItem(e->TypeCode(), e->GetTypeName() ? e->GetTypeName() : u"", e);
  FillFilterList();
  LayoutRows();
  Repaint();
}

void GxPropSheet::AddSelItem(std::int32_t typeCode, std::u16string_view typeName, GxDbEntity* entity) {
  for (CPropSelItem& item : summary_) {
    if (item.typeCode != typeCode) continue;
    ++item.count;
    ++selectedTotal_;
    return;
  }
  // Types beyond the thirtieth are neither listed nor counted.
  if (static_cast<int>(summary_.size()) >= kMaxSelItems) return;
  summary_.push_back({typeCode, std::u16string(typeName.substr(0, 31)), 1, entity});
  ++selectedTotal_;
}

// With two or more types, "All" takes index 0 and summary entry i lands at index i + 1;
// RebuildRows relies on that shift. The choice falls back to index 0 each time, since the old
// index may now mean another type.
void GxPropSheet::FillFilterList() {
  CloseEditor();
  filterItems_.clear();
  if (summary_.empty()) {
    filterItems_.push_back(GetLangStr(u"PROP_NOSEL"));
  } else if (summary_.size() == 1) {
    const CPropSelItem& only = summary_.front();
    filterItems_.push_back(only.count == 1 ? only.typeName
                                           : only.typeName + CQvStr::Format(" (%lld)", static_cast<long long>(only.count)));
  } else {
    filterItems_.push_back(GetLangStr(u"PROP_ALL") + CQvStr::Format(" (%lld)", static_cast<long long>(selectedTotal_)));
    for (const CPropSelItem& item : summary_)
      filterItems_.push_back(item.typeName + CQvStr::Format(" (%lld)", static_cast<long long>(item.count)));
  }
  chosenItem_ = 0;
  FilterListChanged();
  RebuildRows();
}

void GxPropSheet::ChooseFilterItem(int item) {
  if (item < 0 || item >= static_cast<int>(filterItems_.size())) return;
  CloseEditor();
  chosenItem_ = item;
  RebuildRows();
}

// Picks the filter and the number of rows to ask for: the window's own 36 rows under filter 0, one
// type's common and class rows, or for "All" just the common rows. Needs a filter list, since a
// chosen item of -1 means there is none.
void GxPropSheet::RebuildRows() {
  if (chosenItem_ < 0 || !owner_) return;
  ClearRows();
  int count = 0;
  if (summary_.empty()) {
    filter_ = 0;
    count = 36;
  } else if (summary_.size() == 1 || chosenItem_ > 0) {
    // A single type has one list entry at index 0; with several, index 2 means summary entry 1
    // because "All" comes first.
    const CPropSelItem& item = summary_[summary_.size() == 1 ? 0 : static_cast<std::size_t>(chosenItem_ - 1)];
    filter_ = item.typeCode;
    const GxDbEntity* first = FirstSelected(filter_);
    count = first ? gx::EntityPropCountAll(*first) : 0;
  } else {
    filter_ = kFilterAll;
    // The first type's entity decides the count: 15 with a point in front, 16 with a circle.
    const GxDbEntity* first = FirstSelected(summary_.front().typeCode);
    count = first ? gx::EntityBasePropCount(*first) : 0;
  }
  GxPropInfo info;
  std::u16string text;
  for (int i = 0; i < count && RowCount() < kMaxRows; ++i) {
    // A refused row is left out, so the position in rows_ can fall behind i. That is why i is
    // stored as the row's source.
    if (!owner_->GetPropRow(filter_, i, info)) continue;
    if (info.id != 0) {
      owner_->GetPropText(filter_, info.id, text);
      AddRow(info, &text, i);
    } else {
      AddGroupRow(info.name, info.group, i);
    }
  }
  LayoutRows();
  Repaint();
}

// Asks for each row again by its source index and takes over the read-only and blank flags and the
// value. Names, kinds and value lists stay as the last rebuild left them.
void GxPropSheet::RefreshValues() {
  if (!owner_) return;
  GxPropInfo info;
  std::u16string text;
  for (CPropRow& row : rows_) {
    if (row.id == 0) continue;
    if (!owner_->GetPropRow(filter_, row.source, info)) continue;
    row.readOnly = info.readOnly;
    row.blank = info.notApplicable;
    owner_->GetPropText(filter_, row.id, text);
    row.SetValueText(text);
  }
  Repaint();
}

void GxPropSheet::AddRow(const GxPropInfo& info, const std::u16string* text, int source) {
  if (RowCount() >= kMaxRows) return;
  CPropRow row;
  row.id = info.id;
  row.name = info.name;
  row.tooltip = info.tooltip;
  row.readOnly = info.readOnly;
  row.rebuild = info.rebuild;
  row.blank = info.notApplicable;
  row.kind = info.kind;
  row.values = info.values;
  // Numbers of 500 and above would not fit the table of collapsed groups; such a row stays in
  // group 0.
  if (info.group < 500) row.group = info.group;
  for (std::size_t i = 0; i < 3; ++i) row.stateNames[i] = info.choiceNames[i].substr(0, 15);
  row.source = source;
  row.SetValueText(text ? std::u16string_view(*text) : std::u16string_view(u"*"));
  rows_.push_back(std::move(row));
}

void GxPropSheet::AddGroupRow(std::u16string_view title, int group, int source) {
  GxPropInfo info;
  info.SetGroup(title, group);
  AddRow(info, nullptr, source);
}

// The selected index would point at a different row after a rebuild, so it goes with the rows.
void GxPropSheet::ClearRows() {
  rows_.clear();
  selectedRow_ = -1;
}

// ---- Edits ---------------------------------------------------------------------------------------

bool GxPropSheet::ApplyText(std::int64_t id, std::u16string_view text) {
  if (!owner_ || !owner_->GetDrawing()) return false;
  // The window's answer is not passed on: true means the text was handed over, not accepted. A
  // refused edit shows when the old value returns with the next RefreshValues.
  owner_->ApplyPropText(filter_, id, text);
  return true;
}

// Rebuilding comes first so that the refresh and the redraw work on the new set of rows.
void GxPropSheet::AfterApply(bool rebuild, bool focusOwner) {
  if (!owner_) return;
  if (rebuild) RebuildRows();
  RefreshValues();
  owner_->Redraw();
  if (focusOwner) owner_->TakeFocus();
}

bool GxPropSheet::CommitEditText(int index, std::u16string_view text) {
  CPropRow* row = RowAt(index);
  if (!row || row->id == 0) return false;
  const std::u16string_view edited = text.substr(0, 500);
  // On a row with differing values the shown text is the PROP_VARIES string, so leaving the field
  // untouched does not write that string into the entities.
  if (edited == row->valueText) return false;
  row->SetValueText(edited);
  // Copied because the row pointer would dangle if applying the text led back to a rebuild of the
  // rows.
  const std::int64_t id = row->id;
  if (!ApplyText(id, edited)) return false;
  AfterApply(false, false);
  return true;
}

bool GxPropSheet::ApplyRowValue(int index, std::int64_t value) {
  CPropRow* row = RowAt(index);
  if (!row || row->id == 0) return false;
  // All three are read before the edit, for the row may no longer exist once it has been applied.
  const bool rebuild = row->rebuild;
  const bool list = row->kind == kPkList;
  const std::int64_t id = row->id;
  if (!ApplyText(id, CQvStr::Format("%lld", static_cast<long long>(value)))) return false;
  AfterApply(rebuild, list);
  return true;
}

bool GxPropSheet::ApplyRowText(std::int64_t id, std::u16string_view text) {
  if (!ApplyText(id, text)) return false;
  AfterApply(false, false);
  return true;
}

namespace {

// The view command behind the value of a row, 0 for none.
int ActionCommandOf(std::int64_t id) {
  // Rows of the drawing and of an entity can share a command: the current colour (3081) and an
  // entity's colour (5003) both give 503.
  switch (id) {
    case 323: return 516;
    case 3051:
    case 5020: return 501;
    case 3052:
    case 5021: return 505;
    case 3054:
    case 5401:
    case 5431:
    case 5451:
    case 5481:
    case 5502:
    case 5767: return 507;
    case 3055:
    case 6001:
    case 6202: return 512;
    case 3056:
    case 5101: return 511;
    case 3057:
    case 5351: return 513;
    case 3081:
    case 5003: return 503;
    case 3086:
    case 5012: return 504;
    case 5531: return 509;
    case 4402:
    case 5551:
    case 5573: return 510;
    default: return 0;
  }
}

}  // namespace

void GxPropSheet::RowAction(int index) {
  const CPropRow* row = RowAt(index);
  if (!row || !owner_ || row->id == 0) return;
  const std::int64_t id = row->id;
  // The row's value is taken as a block's id, and that block becomes current before command 509
  // runs further down. An id that finds no block leaves the current one as it is.
  if (id == 5531) {
    if (GxDrawing* d = owner_->GetDrawing()) {
      if (auto* block = dynamic_cast<GxDbBlock*>(d->Blocks().FindById(row->value))) d->SetCurBlock(block);
    }
  }
  if (id == 5112 || id == 5113 || id == 5115) {
    GxDbEntity* array = summary_.empty() ? nullptr : FirstSelected(summary_.front().typeCode);
    // The file is loaded only when the first type in the summary has exactly one entity; otherwise
    // these rows do nothing.
    if (array && summary_.front().count == 1) {
      owner_->LoadPointArrayFile(array);
      Update(true);
    }
    return;
  }
  const int command = ActionCommandOf(id);
  if (command == 0) return;
  owner_->ExecCommand(command, 0);
  // The colour dialogs change values only; the other commands may change the tables.
  if (command == 503 || command == 504) {
    RefreshValues();
  } else {
    Update(true);
  }
}

// ---- Shown flag and split ratio ---------------------------------------------------------------------

void GxPropSheet::SetShown(bool shown) {
  // Rows are not brought up to date here. Updates are ignored while hidden, so after showing the
  // sheet a caller needs Update(true).
  if (shown == shown_) return;
  CloseEditor();
  shown_ = shown;
  FrameMoved();
}

bool GxPropSheet::SetSplitRatio(double ratio) {
  // Written as a negated range so that NaN is refused as well.
  if (!(ratio > 0.2 && ratio < 0.8)) return false;
  splitRatio_ = ratio;
  return true;
}

// ---- Grid geometry -----------------------------------------------------------------------------------

void GxPropSheet::Layout(int x, int y, int width, int height, int filterHeight) {
  if (!shown_) return;
  CloseEditor();
  // Also serves as the side of the tool buttons. A filter height of 20 gives 21, so in a frame
  // 1000 high the grid starts at 33 and is 961 high.
  const int a = filterHeight + 1;
  frame_ = {x, y, width, height};
  grid_.x = 0;
  grid_.y = a + 12;
  grid_.height = height - a - 18;
  toolButtonSize_ = a;
  LayoutRows();
  FrameMoved();
}

// Walks the rows once with a running height; a header's collapsed state holds until the next
// header. Hidden rows get a position but add no height. Must run after any change of rows,
// collapsed groups or frame size.
void GxPropSheet::LayoutRows() {
  int total = 0;
  bool collapsed = false;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    CPropRow& row = rows_[i];
    row.y = total;
    if (row.id == 0) {
      row.hidden = false;
      total += rowHeight_;
      collapsed = IsCollapsed(row.group);
      continue;
    }
    row.hidden = collapsed;
    if (!collapsed) total += rowHeight_;
    // A gap before the next group band, also after a collapsed group.
    if (i + 1 < rows_.size() && rows_[i + 1].id == 0) total += 8;
  }
  rowsHeight_ = total;
  scrollNeeded_ = grid_.height < total;
  // The grid width depends on the scroll bar: a frame 200 wide leaves 180 with it and 194 without.
  if (scrollNeeded_) {
    grid_.width = frame_.width - kScrollBarWidth - 5;
  } else {
    scrollPos_ = 0;
    grid_.width = frame_.width - 6;
  }
  ScrollBarChanged();
}

void GxPropSheet::Scroll(int code, int position) {
  CloseEditor();
  int pos = scrollPos_;
  switch (code) {
    case kPropLineUp: pos -= 10; break;
    case kPropLineDown: pos += 10; break;
    case kPropPageUp: pos -= 50; break;
    case kPropPageDown: pos += 50; break;
    case kPropThumbPosition:
    case kPropThumbTrack: pos = position; break;
    default: return;
  }
  const bool upward = code == kPropLineUp || code == kPropPageUp;
  if (upward) {
    // With 628 pixels of rows in a grid of 161, a position above 467 is set to 470.
    pos = std::max(0, pos);
  } else if (rowsHeight_ - pos < grid_.height) {
    // The last row stays in sight with 3 pixels to spare.
    pos = rowsHeight_ - grid_.height + 3;
  }
  scrollPos_ = std::max(0, pos);
  ScrollBarChanged();
  Repaint();
}

int GxPropSheet::HitToolButton(int x, int y) const {
  const int b = toolButtonSize_;
  if (!(y > 6 && y < b + 5)) return -1;
  const int X = ToolButtonsX();
  // Buttons stand 4 pixels apart and their edges don't count: with b = 21, button 0 covers X + 2
  // to X + 21 and button 1 starts at X + 27.
  for (int k = 0; k < 3; ++k) {
    const int left = X + 1 + k * (b + 4);
    if (x > left && x < left + b) return k;
  }
  return -1;
}

int GxPropSheet::PropertyRowAt(int x, int y) const {
  if (!(x > grid_.x + 1 && x < grid_.x + grid_.width - 2)) return -1;
  for (int i = 0; i < RowCount(); ++i) {
    const CPropRow& row = rows_[static_cast<std::size_t>(i)];
    if (row.id == 0 || row.hidden) continue;
    // Row positions are unscrolled, so the scroll position is taken off before comparing with the
    // mouse.
    const int top = row.y - scrollPos_;
    if (y > top + 1 && y < top + rowHeight_) return i;
  }
  return -1;
}

int GxPropSheet::GroupGlyphAt(int x, int y) const {
  const int right = grid_.x + grid_.width;
  if (!(x > right - 20 && x < right - 3)) return -1;
  for (int i = 0; i < RowCount(); ++i) {
    const CPropRow& row = rows_[static_cast<std::size_t>(i)];
    if (row.id != 0) continue;
    const int top = row.y - scrollPos_;
    if (y >= top && y < top + rowHeight_) return i;
  }
  return -1;
}

bool GxPropSheet::OnSplitLine(int x, int y) const {
  const int split = grid_.x + SplitX();
  if (x < split - 2 || x > split + 2) return false;
  for (const CPropRow& row : rows_) {
    if (row.id == 0 || row.hidden) continue;
    const int top = row.y - scrollPos_;
    if (y >= top && y < top + rowHeight_) return true;
  }
  return false;
}

void GxPropSheet::ToggleGroup(int index) {
  const CPropRow* row = RowAt(index);
  // The argument is a row index, not a group number; property rows and headers of group 0 are
  // ignored.
  if (!row || row->id != 0 || row->group <= 0 || row->group >= 500) return;
  collapsed_[static_cast<std::size_t>(row->group)] = !collapsed_[static_cast<std::size_t>(row->group)];
  LayoutRows();
  Repaint();
}

namespace {
bool Editable(const CPropRow& row) { return row.id != 0 && !row.readOnly; }
}  // namespace

// With nothing selected the search starts at row 0. Hidden rows are not skipped.
bool GxPropSheet::SelectNextRow() {
  for (int i = selectedRow_ + 1; i < RowCount(); ++i) {
    if (!Editable(rows_[static_cast<std::size_t>(i)])) continue;
    selectedRow_ = i;
    ScrollBarChanged();
    Repaint();
    return true;
  }
  return false;
}

bool GxPropSheet::SelectPrevRow() {
  // With nothing selected the search starts at the last row.
  for (int i = (selectedRow_ < 0 ? RowCount() : selectedRow_) - 1; i >= 0; --i) {
    if (!Editable(rows_[static_cast<std::size_t>(i)])) continue;
    selectedRow_ = i;
    ScrollBarChanged();
    Repaint();
    return true;
  }
  return false;
}
