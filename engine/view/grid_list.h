#pragma once
// The grid list under the lists of the engine's dialogs: typed columns, rows that
// format, parse and compare their own cells, a current cell, sorting by a header
// click, marking of several rows beside the single selection, and in-place
// editing. `CQvGridCtrl` holds the rules; `CreateWidget` shows it in a window.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QObject;
class QPainter;
class QRect;
class QWidget;

class CQvGridCtrl;

/// A row of a grid; the dialogs derive their rows from it.
class CQvTRow {
 public:
  virtual ~CQvTRow() = default;
  /// Text of a cell (at most 2047 characters are shown or edited).
  virtual std::u16string GetText(CQvGridCtrl& grid, int columnId) const = 0;
  /// Takes the edited text of a cell.
  virtual void SetText(CQvGridCtrl& grid, int columnId, const std::u16string& text) = 0;
  /// Negative, zero or positive; the row applies the direction itself.
  virtual int Compare(const CQvTRow& other, int columnId, bool ascending) const = 0;

  void SetMarked(bool on) {
    marked = on;
    if (on) wasMarked = true;
  }

  bool marked = false;
  bool wasMarked = false;
  std::int32_t background = -1;  // -1: white
  std::int32_t textColor = -1;  // -1: black
  bool readOnly = false;
};

struct CQvGridColumn {
  enum Kind { kLeft = 0, kRight = 1, kList = 2, kOwnerDrawn = 3 };
  /// A plain click in such a column keeps the marks of marked rows.
  static constexpr int kKeepMarks = 0x100;

  void SetTitle(std::u16string_view t) { title = t; }
  const std::u16string& GetTitle() const { return title; }
  void SetWidth(int w) { width = w; }
  /// Ignored when the low byte is above 3.
  void SetKind(int k) {
    if ((k & 0xFF) <= 3) kind = k;
  }
  void SetSortable(bool on) { sortable = on; }
  void SetId(int i) { id = i; }

  int id = 0;
  std::u16string title;
  int width = 1;
  int kind = 0;
  bool sortable = false;
};

class CQvGridCtrl {
 public:
  static constexpr int kMaxColumns = 100;
  static constexpr int kRowHeight = 18;
  static constexpr std::size_t kMaxCellText = 2047;

  CQvGridCtrl() = default;
  ~CQvGridCtrl();
  CQvGridCtrl(const CQvGridCtrl&) = delete;
  CQvGridCtrl& operator=(const CQvGridCtrl&) = delete;

  // ---- Columns ------------------------------------------------------------------------
  /// False when 100 columns exist or the kind's low byte is above 3.
  bool AddColumn(int id, std::u16string_view title, int width, int kind, bool sortable);
  CQvGridColumn* GetColumn(int index);
  int ColumnCount() const { return static_cast<int>(columns_.size()); }
  void RemoveAllColumns() { columns_.clear(); }

  // ---- Rows ---------------------------------------------------------------------------------
  /// The grid owns the row from then on (shown after the next Refill).
  void AddRow(std::unique_ptr<CQvTRow> row);
  /// Deletes every row; the selection callback runs with none when a row was current.
  void Clear();
  /// Shows the rows in data order, then sorted by the sort column when one is set.
  void Refill();
  int RowCount() const { return static_cast<int>(rows_.size()); }
  int DisplayCount() const { return static_cast<int>(display_.size()); }
  /// The row shown at a display index, none outside.
  CQvTRow* GetRow(int displayIndex) const;
  CQvTRow* GetFirstRow() const { return rows_.empty() ? nullptr : rows_.front().get(); }
  int DisplayIndexOf(const CQvTRow* row) const;
  /// Makes a shown row current; false when it is not shown.
  bool SelectRow(CQvTRow* row);
  CQvTRow* CurrentRow() const { return current_; }
  /// The row the list shows selected and focused: the current row, or the one that
  /// was current when Delete made the grid forget it.
  CQvTRow* FocusedRow() const { return focused_; }
  int CurrentIndex() const { return currentIndex_; }
  int CurrentColumn() const { return currentColumn_; }
  bool SetCurrentColumn(int index);

  // ---- Sorting ------------------------------------------------------------------------------
  /// The column becomes sortable and the sort column, ascending.
  void SetSortColumn(int index);
  /// No sort column: the rows show in data order until a header is clicked.
  void ClearSortColumn() {
    sortColumn_ = -1;
    ascending_ = true;
  }
  int SortColumnIndex() const { return sortColumn_; }
  bool SortAscending() const { return ascending_; }
  /// The id of the sort column, 0 without one.
  int GetSortColumnId() const;
  /// A click on a header: the same sortable column flips the direction, another
  /// one sorts ascending. False for a column that does not sort.
  bool OnHeaderClick(int index);

  // ---- Marking -------------------------------------------------------------------------------
  void MarkAll(bool on);
  void UnmarkAll();

  // ---- Mouse and keys (display index, column index) ----------------------------------------
  /// A left or right click on a cell (-1 row: below the rows), with the keys held.
  void OnClick(int displayIndex, int column, bool right, bool ctrl, bool shift);
  void OnDoubleClick(int displayIndex, int column);
  /// Keys of the list: Enter, Left, Right, Tab, Page Up/Down, Down, Insert, Delete,
  /// Up, Home, End, Ctrl+A (as Qt key codes). True when the key was used.
  bool OnKey(int qtKey, bool ctrl, bool shift = false);
  /// Rows a page key moves by (the widget sets the rows it shows).
  void SetPageRows(int rows) { pageRows_ = std::max(1, rows); }

  // ---- Editing -----------------------------------------------------------------------------------
  /// Opens the editor on a cell of an editable row; false otherwise.
  bool BeginEdit(int displayIndex, int column);
  bool EditCurrentCell() { return currentColumn_ >= 0 && BeginEdit(currentIndex_, currentColumn_); }
  /// Closes the editor; with `commit` the row takes the text.
  void EndEdit(bool commit);
  bool IsEditOpen() const { return editRow_ >= 0; }
  int EditRow() const { return editRow_; }
  int EditColumn() const { return editColumn_; }
  /// The editor's text (the widget keeps it in step with its edit box).
  std::u16string editText;
  /// Keys inside the editor: Enter commits, Esc cancels, Up and Down commit and
  /// select the row before or after the current one in data order.
  void OnEditKey(int qtKey);

  // ---- Drop-down list of a list column ------------------------------------------------------------
  /// Opens the list on the current cell (entries from the list callbacks); false
  /// when one is open or there is no current cell.
  bool BeginList(bool dropDown);
  bool IsListOpen() const { return listOpen_; }
  bool ListDroppedDown() const { return listDropped_; }
  const std::vector<std::int64_t>& ListValues() const { return listValues_; }
  int ListCurrent() const { return listCurrent_; }
  /// An entry chosen: the list chosen callback runs and the list closes.
  void ChooseListEntry(int index);
  void CloseList();

  // ---- Callbacks (unset ones are skipped) ------------------------------------------------------
  std::function<void(CQvGridCtrl&, CQvTRow*, int columnId, bool& startEdit)> onClick;
  std::function<void(CQvGridCtrl&, CQvTRow*, int columnId)> onRightClick;
  std::function<void(CQvGridCtrl&, CQvTRow*, int columnId, bool& startEdit)> onDblClick;
  std::function<void(CQvGridCtrl&, CQvTRow*, int columnId, bool& startEdit)> onEnter;
  std::function<bool(CQvGridCtrl&, CQvTRow*, int columnId, int key)> onNavKey;
  std::function<void(CQvGridCtrl&, CQvTRow*)> onInsert;
  std::function<void(CQvGridCtrl&, CQvTRow*)> onDelete;
  std::function<void(CQvGridCtrl&, CQvTRow*)> onSelChange;
  std::function<void(CQvGridCtrl&, int columnId, int& count)> onListCount;
  std::function<void(CQvGridCtrl&, CQvTRow*, int columnId, int index, std::int64_t& value, bool& current)> onListItem;
  std::function<void(CQvGridCtrl&, CQvTRow*, int columnId, std::int64_t value)> onListChosen;
  /// Text of a list entry (unset: the value as a number).
  std::function<std::u16string(CQvGridCtrl&, int columnId, std::int64_t value)> onListItemText;
  /// Paints the content of an owner-drawn cell into its inner rectangle (the grid has
  /// painted the background, the frame or grid line, and sets the text colour as pen).
  std::function<void(QPainter&, const QRect& inner, CQvGridCtrl&, CQvTRow*, int columnId)> onDrawCell;
  /// Paints a drop-down list entry; when set the grid fills the entry (selected or not)
  /// and the callback draws the content.
  std::function<void(CQvGridCtrl&, CQvTRow* current, int columnId, std::int64_t value, QPainter&, const QRect&,
                     bool selected)>
      onListItemDraw;

  // ---- Dragging a row onto another window ---------------------------------------------------------
  /// value: the query code while the row is over the target (the owner writes a
  /// non-zero answer to accept it), the query code + 1 for the drop.
  using DragNotify = std::function<void(CQvGridCtrl&, std::uint64_t param, std::int64_t& value)>;
  /// Rows can be dragged only while a drop target is set (none: no dragging).
  void SetDragTarget(QWidget* dropTarget, DragNotify notify, std::uint64_t param, std::int64_t queryCode);
  QWidget* DropTarget() const { return dropTarget_; }
  /// Starts dragging the row shown at displayIndex; false without a drop target or row.
  bool BeginDrag(int displayIndex);
  bool IsDragging() const { return dragRow_ != nullptr; }
  CQvTRow* DraggedRow() const { return dragRow_; }
  /// The dragged row moved; true when it is over the target and the owner accepts it.
  bool DragOver(bool overTarget);
  /// The button was released: over the target the owner gets the drop. The drag ends.
  void EndDrag(bool overTarget);

  /// A widget showing the grid (class "QvGridWnd"); the grid must outlive it.
  QWidget* CreateWidget(QWidget* parent);
  /// Repaints the widget after a change made outside it.
  void Repaint();

 private:
  void Sort();
  void MakeCurrent(int displayIndex);
  // The focus moves to a row: the editor closes and the marks follow the keys held.
  void FocusRow(int displayIndex, int column, bool ctrl, bool shift);
  int ColumnId(int index) const;
  bool ColumnKeepsMarks(int index) const;

  std::vector<CQvGridColumn> columns_;
  std::vector<std::unique_ptr<CQvTRow>> rows_;
  std::vector<CQvTRow*> display_;
  CQvTRow* current_ = nullptr;
  CQvTRow* focused_ = nullptr;  // current_ or, after Delete, the row it was
  int currentIndex_ = 0;
  int currentColumn_ = 0;
  int sortColumn_ = -1;
  bool ascending_ = true;
  int editRow_ = -1;
  int editColumn_ = -1;
  bool listOpen_ = false;
  bool listDropped_ = false;
  std::vector<std::int64_t> listValues_;
  int listCurrent_ = 0;
  int pageRows_ = 10;
  QWidget* dropTarget_ = nullptr;
  DragNotify dragNotify_;
  std::uint64_t dragParam_ = 0;
  std::int64_t dragQuery_ = 0;
  CQvTRow* dragRow_ = nullptr;
  QWidget* widget_ = nullptr;
  // Forgets a drop target that is destroyed first; last, so nothing after it can throw.
  std::unique_ptr<QObject> dropGuard_;
  friend class CQvGridWidget;
};
