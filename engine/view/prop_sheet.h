#pragma once
// The model of the property window: the summary of the selected entity types,
// the type filter list, the rows with their value texts, the edits that go back
// to the view window, and the geometry of the grid (rows, scrolling, split
// line). The widget side paints and edits through it; it needs no Qt.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/view/prop_rows.h"

class GxDbEntity;
class GxWindow;

/// One entry of the selection summary.
struct CPropSelItem {
  std::int32_t typeCode = 0;
  std::u16string typeName;  // at most 31 characters
  std::int64_t count = 0;
  GxDbEntity* first = nullptr;  // its rows stand for the whole type
};

/// One row of the sheet.
struct CPropRow {
  std::u16string name;
  std::u16string tooltip;
  std::u16string valueText;
  std::int64_t id = 0;  // 0 for a group header
  std::int64_t kind = kPkEdit;
  std::int64_t value = 0;  // the value text read as a decimal integer
  std::int64_t group = 0;
  bool readOnly = false;
  bool blank = false;  // not applicable: shown as one blank
  bool rebuild = false;
  bool varies = false;
  std::vector<std::int64_t> values;
  std::array<std::u16string, 3> stateNames;
  int y = 0;  // top inside the grid before scrolling
  // Not shown: inside a collapsed group (set by the layout).
  bool hidden = false;
  // Index of the row in the filter's row list (what GetPropRow was asked).
  int source = 0;

  void Reset();
  /// The varies marker shows the PROP_VARIES text; any other text is shown as given.
  void SetValueText(std::u16string_view text);
  /// 0 -> 1 -> 2 (when a third state is named) -> 0.
  std::int64_t NextState() const;
  std::u16string GetStateName() const;
};

/// Scroll actions of the grid's scroll bar.
enum GxPropScroll : int {
  kPropLineUp = 0,
  kPropLineDown = 1,
  kPropPageUp = 2,
  kPropPageDown = 3,
  kPropThumbPosition = 4,
  kPropThumbTrack = 5,
};

class GxPropSheet {
 public:
  static constexpr int kMaxRows = 300;
  static constexpr int kMaxSelItems = 30;
  static constexpr int kFilterAll = 0x7FFF;
  static constexpr int kScrollBarWidth = 15;

  GxPropSheet() = default;
  virtual ~GxPropSheet();
  GxPropSheet(const GxPropSheet&) = delete;
  GxPropSheet& operator=(const GxPropSheet&) = delete;

  // ---- Owner -------------------------------------------------------------------------------
  /// Links to a view window both ways (none unlinks) and rebuilds when it shows a block.
  void SetOwner(GxWindow* window);
  GxWindow* Owner() const { return owner_; }
  /// The window is going away: forget it without touching it.
  void DetachOwner(const GxWindow* window);
  bool OwnerShowsBlock() const;
  /// The first entity of the type (kFilterAll: of any type) in the owner's selection.
  GxDbEntity* FirstSelected(int typeCode) const;

  // ---- Sheet ---------------------------------------------------------------------------------
  /// Nothing while hidden; rows and values with rebuild, else the values only.
  void Update(bool rebuild);
  void FillFilterList();
  void RebuildRows();
  void RefreshValues();
  void AddSelItem(std::int32_t typeCode, std::u16string_view typeName, GxDbEntity* entity);
  /// Appends a row (text none: "*") while fewer than 300 exist.
  void AddRow(const GxPropInfo& info, const std::u16string* text, int source = 0);
  void AddGroupRow(std::u16string_view title, int group, int source = 0);
  void ClearRows();

  const std::vector<CPropSelItem>& Summary() const { return summary_; }
  std::int64_t SelectedTotal() const { return selectedTotal_; }
  const std::vector<std::u16string>& FilterItems() const { return filterItems_; }
  int ChosenFilterItem() const { return chosenItem_; }
  /// Choosing another item builds the rows again.
  void ChooseFilterItem(int item);
  bool FilterEnabled() const { return filterEnabled_; }
  int Filter() const { return filter_; }
  const std::vector<CPropRow>& Rows() const { return rows_; }
  CPropRow* RowAt(int index) { return index >= 0 && index < RowCount() ? &rows_[index] : nullptr; }
  int RowCount() const { return static_cast<int>(rows_.size()); }
  int SelectedRow() const { return selectedRow_; }
  void SetSelectedRow(int row) { selectedRow_ = row >= 0 && row < RowCount() ? row : -1; }

  // ---- Edits ---------------------------------------------------------------------------------
  /// An edit field's text: shown, then applied, values refreshed, view redrawn.
  /// False when nothing changed (same text, or no drawing to apply it to).
  bool CommitEditText(int row, std::u16string_view text);
  /// A value chosen in a list, a colour or a switched state goes back as decimal
  /// text; the rows are rebuilt when the row asks for it. False when no drawing.
  bool ApplyRowValue(int row, std::int64_t value);
  /// A text from a dialog goes back under an id (the row's, or the one the dialog edits).
  bool ApplyRowText(std::int64_t id, std::u16string_view text);
  /// Right-click action of a row: the view command its value belongs to.
  void RowAction(int row);

  // ---- Shown flag and split ratio ----------------------------------------------------------------
  bool Shown() const { return shown_; }
  /// Closes the editor without applying when the value changes.
  void SetShown(bool shown);
  double SplitRatio() const { return splitRatio_; }
  /// Kept only strictly between 0.2 and 0.8.
  bool SetSplitRatio(double ratio);

  // ---- Grid geometry ---------------------------------------------------------------------------
  struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
  };
  /// Lays the frame out at the rectangle; `filterHeight` is the filter list's
  /// height. Nothing while hidden.
  void Layout(int x, int y, int width, int height, int filterHeight);
  /// Positions of the rows, the grid width and the scroll bar.
  void LayoutRows();
  const Rect& FrameRect() const { return frame_; }
  const Rect& GridRect() const { return grid_; }
  int RowHeight() const { return rowHeight_; }
  void SetRowHeight(int height) { rowHeight_ = height > 0 ? height : 1; }
  int RowsHeight() const { return rowsHeight_; }
  bool ScrollBarNeeded() const { return scrollNeeded_; }
  int ScrollPos() const { return scrollPos_; }
  /// Scroll-bar action; the editor closes without applying first.
  void Scroll(int code, int position);
  /// The first pixel column of the values (split x + 1) and the split x.
  int SplitX() const { return static_cast<int>(grid_.width * splitRatio_); }
  int ValueColumnX() const { return SplitX() + 1; }
  int ToolButtonSize() const { return toolButtonSize_; }
  int ToolButtonsX() const { return frame_.width - 85; }
  /// Tool button 0..2 under a frame position, -1 for none.
  int HitToolButton(int x, int y) const;
  /// The shown property row whose cell holds the grid position (x in the cell
  /// range, y strictly inside the row), -1 for none.
  int PropertyRowAt(int x, int y) const;
  /// The group row whose glyph area holds the grid position, -1 for none.
  int GroupGlyphAt(int x, int y) const;
  /// True when x is within 2 pixels of the split line on a shown property row.
  bool OnSplitLine(int x, int y) const;
  bool IsCollapsed(std::int64_t group) const { return group > 0 && group < 500 && collapsed_[group]; }
  /// Flips a group's collapsed state (group 0 never collapses); lays out again.
  void ToggleGroup(int row);
  /// The nearest editable row after / before the selected one; false when none.
  bool SelectNextRow();
  bool SelectPrevRow();

 protected:
  // The widget side's part; the model calls these when something changed.
  virtual void Repaint() {}
  virtual void CloseEditor() {}
  virtual void FilterListChanged() {}
  virtual void ScrollBarChanged() {}
  virtual void FrameMoved() {}

 private:
  void ClearSummary();
  bool ApplyText(std::int64_t id, std::u16string_view text);
  void AfterApply(bool rebuild, bool focusOwner);

  GxWindow* owner_ = nullptr;
  bool shown_ = true;
  std::vector<CPropSelItem> summary_;
  std::int64_t selectedTotal_ = 0;
  std::vector<std::u16string> filterItems_;
  int chosenItem_ = -1;
  bool filterEnabled_ = false;
  int filter_ = 0;
  std::vector<CPropRow> rows_;
  int selectedRow_ = -1;
  double splitRatio_ = 0.5;
  Rect frame_{0, 0, 200, 300};
  Rect grid_;
  int rowHeight_ = 17;
  int rowsHeight_ = 0;
  bool scrollNeeded_ = false;
  int scrollPos_ = 0;
  int toolButtonSize_ = 0;
  std::array<bool, 500> collapsed_{};
};
