/*
 * A grid control in two halves: CQvGridCtrl holds rows, columns, selection, sorting, cell editing,
 * list cells and dragging, and CQvGridWidget shows them and feeds mouse and key input back. Rows
 * are owned in data order, while a second list of plain pointers gives the order shown; display
 * indices refer to that one and go stale when it is sorted or refilled. State changes end in
 * Repaint, which makes the widget sync its scroll bars, edit box and list box to the grid. Rows
 * added with AddRow appear only after Refill.
 */
#include "engine/view/grid_list.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

// ---- Rules ----------------------------------------------------------------------------------

CQvGridCtrl::~CQvGridCtrl() {
  // The widget clears widget_ in its own destructor, so one already deleted by its Qt parent is
  // not deleted again here.
  if (widget_) delete widget_;
}

// The low byte of kind selects how cells are shown, 0 to 3, and the bits above it are free for
// flags. A grid that is full or a kind out of range adds nothing and gives false.
bool CQvGridCtrl::AddColumn(int id, std::u16string_view title, int width, int kind, bool sortable) {
  if (columns_.size() >= kMaxColumns || (kind & 0xFF) > 3) return false;
  CQvGridColumn c;
  c.id = id;
  c.title = title;
  c.width = width;
  c.kind = kind;
  c.sortable = sortable;
  columns_.push_back(std::move(c));
  return true;
}

// The pointer leads into columns_, so fetch it again after AddColumn instead of keeping it.
CQvGridColumn* CQvGridCtrl::GetColumn(int index) {
  return index >= 0 && index < ColumnCount() ? &columns_[index] : nullptr;
}

// An index outside the columns gives 0. The owner's callbacks get that 0 for a click to the right
// of the last column, so 0 should not serve as a real column id.
int CQvGridCtrl::ColumnId(int index) const { return index >= 0 && index < ColumnCount() ? columns_[index].id : 0; }

bool CQvGridCtrl::ColumnKeepsMarks(int index) const {
  return index >= 0 && index < ColumnCount() && (columns_[index].kind & CQvGridColumn::kKeepMarks);
}

// The grid takes ownership. Null is dropped, which lets the rest of the code use the entries of
// rows_ and display_ unchecked.
void CQvGridCtrl::AddRow(std::unique_ptr<CQvTRow> row) {
  if (row) rows_.push_back(std::move(row));
}

void CQvGridCtrl::Clear() {
  EndEdit(false);
  const bool hadCurrent = current_ != nullptr;
  // The shown list and the row pointers refer to rows that rows_ owns, so they are all reset
  // before the owner is told; its handler then finds an empty grid and no dangling row.
  display_.clear();
  rows_.clear();
  current_ = nullptr;
  focused_ = nullptr;
  currentIndex_ = 0;
  dragRow_ = nullptr;  // deleted with the others
  if (hadCurrent && onSelChange) onSelChange(*this, nullptr);
  Repaint();
}

// Rebuilds the shown order from the data order and sorts it if a sort column is set. Needed after
// AddRow.
void CQvGridCtrl::Refill() {
  EndEdit(false);
  display_.clear();
  for (const auto& r : rows_) display_.push_back(r.get());
  if (sortColumn_ >= 0) Sort();
  // The selected row keeps its row, wherever it is shown now.
  if (focused_) {
    const int i = DisplayIndexOf(focused_);
    // The focused row is no longer among the rows. Both pointers are dropped without a call to
    // onSelChange.
    if (i < 0) focused_ = current_ = nullptr;
    else currentIndex_ = i;
  }
  Repaint();
}

CQvTRow* CQvGridCtrl::GetRow(int displayIndex) const {
  return displayIndex >= 0 && displayIndex < DisplayCount() ? display_[displayIndex] : nullptr;
}

// Compares pointers only and never reads the row, so it can be asked about a row that may be gone.
// Null gives -1, as no null is ever shown.
int CQvGridCtrl::DisplayIndexOf(const CQvTRow* row) const {
  const auto it = std::find(display_.begin(), display_.end(), row);
  return it == display_.end() ? -1 : static_cast<int>(it - display_.begin());
}

// The state is complete before onSelChange runs, so the handler may query the grid. Making the
// current row current again tells the owner nothing, but after Delete has cleared current_ the
// same row is reported anew.
void CQvGridCtrl::MakeCurrent(int displayIndex) {
  CQvTRow* row = GetRow(displayIndex);
  if (!row) return;
  const bool changed = row != current_;
  current_ = row;
  focused_ = row;
  currentIndex_ = displayIndex;
  if (changed && onSelChange) onSelChange(*this, row);
}

bool CQvGridCtrl::SelectRow(CQvTRow* row) {
  const int i = DisplayIndexOf(row);
  if (i < 0) return false;
  // Made current as by a plain move of the focus, so the marks follow the row.
  FocusRow(i, currentColumn_, false, false);
  Repaint();
  return true;
}

void CQvGridCtrl::FocusRow(int displayIndex, int column, bool ctrl, bool shift) {
  CQvTRow* row = GetRow(displayIndex);
  if (!row) return;
  // Only a change of the focused row touches the marks: a click on the current row
  // keeps the rows the operator marked with Ctrl. A row still shown selected after
  // Delete made the grid forget it is current again when it is clicked.
  if (row == focused_) {
    if (!current_) MakeCurrent(displayIndex);
    currentIndex_ = displayIndex;
    return;
  }
  EndEdit(false);
  if (shift) {
    // The range starts at the row focused before, and that start moves along with the focus. With
    // the focus on 2, Shift to 5 marks 2 to 5; Shift to 3 next covers 5 to 3 and unmarks nothing.
    // With Ctrl alone no branch here applies and the marks stay as they are.
    const int from = focused_ ? currentIndex_ : displayIndex;
    const int a = std::min(displayIndex, from);
    const int b = std::max(displayIndex, from);
    for (int i = a; i <= b; ++i)
      if (CQvTRow* r = GetRow(i)) r->SetMarked(true);
  } else if (!ctrl) {
    // In a column that keeps marks, moving to a row already marked leaves the whole marked group
    // alone; otherwise this row ends up as the only one marked.
    if (!(ColumnKeepsMarks(column) && row->marked)) UnmarkAll();
    row->SetMarked(true);
  }
  MakeCurrent(displayIndex);
}

bool CQvGridCtrl::SetCurrentColumn(int index) {
  if (index < 0 || index >= ColumnCount()) return false;
  currentColumn_ = index;
  Repaint();
  return true;
}

// Only records the choice and makes the column clickable for sorting; the rows move at the next
// Sort or Refill.
void CQvGridCtrl::SetSortColumn(int index) {
  if (index < 0 || index >= ColumnCount()) return;
  columns_[index].sortable = true;
  sortColumn_ = index;
  ascending_ = true;
}

int CQvGridCtrl::GetSortColumnId() const { return sortColumn_ >= 0 ? ColumnId(sortColumn_) : 0; }

// The direction is handed to the row's Compare, which has to apply it; here a negative result
// simply means that a comes first.
void CQvGridCtrl::Sort() {
  if (sortColumn_ < 0 || sortColumn_ >= ColumnCount()) return;
  const int id = columns_[sortColumn_].id;
  const bool asc = ascending_;
  // Stable, so rows that compare equal keep the order they were shown in.
  std::stable_sort(display_.begin(), display_.end(),
                   [id, asc](const CQvTRow* a, const CQvTRow* b) { return a->Compare(*b, id, asc) < 0; });
  // The focus belongs to the row, not to the place, so its index is looked up again after the rows
  // have moved.
  if (focused_) currentIndex_ = DisplayIndexOf(focused_);
}

// A click on the column already sorted by turns the direction round, and a click on another starts
// ascending. False means nothing was sorted.
bool CQvGridCtrl::OnHeaderClick(int index) {
  if (index < 0 || index >= ColumnCount() || !columns_[index].sortable) return false;
  // The editor is tied to a display index, which would point at another row after the sort.
  EndEdit(false);
  if (index == sortColumn_) {
    ascending_ = !ascending_;
  } else {
    sortColumn_ = index;
    ascending_ = true;
  }
  Sort();
  Repaint();
  return true;
}

// Goes through the owned rows, so rows added since the last Refill are covered too.
void CQvGridCtrl::MarkAll(bool on) {
  for (const auto& r : rows_) {
    if (on) r->SetMarked(true);
    else r->marked = false;
  }
  Repaint();
}

void CQvGridCtrl::UnmarkAll() { MarkAll(false); }

// Ends any open editor or list first, dropping typed text, then settles column, marks and current
// row, and only then calls the owner, whose handlers thus see the selection this click made. A
// display index of -1 stands for a click below the rows.
void CQvGridCtrl::OnClick(int displayIndex, int column, bool right, bool ctrl, bool shift) {
  EndEdit(false);
  CloseList();
  CQvTRow* row = GetRow(displayIndex);
  if (!row) {
    // Below the rows: the current row stays selected.
    if (right && onRightClick) onRightClick(*this, nullptr, 0);
    Repaint();
    return;
  }
  // A click to the right of the columns keeps the current column.
  if (column >= 0 && column < ColumnCount()) currentColumn_ = column;
  if (ctrl && !shift && !ColumnKeepsMarks(column)) {
    // Ctrl+click marks without moving the current row.
    row->SetMarked(!row->marked);
  } else {
    FocusRow(displayIndex, column, ctrl, shift);
  }
  if (right) {
    if (onRightClick) onRightClick(*this, row, ColumnId(column));
  } else if (!row->readOnly && column >= 0 && column < ColumnCount() &&
             (columns_[column].kind & 0xFF) == CQvGridColumn::kList) {
    // Shown closed after a click; Enter opens the same list already dropped down.
    BeginList(false);
  } else if (!row->readOnly && column >= 0 && column < ColumnCount()) {
    bool start = false;
    // The owner decides through start whether the cell is edited. Without a handler it stays false
    // and no editor opens.
    if (onClick) onClick(*this, row, ColumnId(column), start);
    if (start) BeginEdit(displayIndex, column);
  }
  Repaint();
}

// Opens the editor only when the owner's handler sets start. Read-only rows and clicks below the
// rows are ignored.
void CQvGridCtrl::OnDoubleClick(int displayIndex, int column) {
  CQvTRow* row = GetRow(displayIndex);
  if (!row || row->readOnly) return;
  bool start = false;
  if (onDblClick) onDblClick(*this, row, ColumnId(column), start);
  if (start) EditCurrentCell();
}

// True means the key was used up; on false the widget passes it on to QWidget.
bool CQvGridCtrl::OnKey(int key, bool ctrl, bool shift) {
  switch (key) {
    case Qt::Key_A:
      if (!ctrl) return false;
      MarkAll(true);
      return true;
    case Qt::Key_Tab:
      return onNavKey && onNavKey(*this, current_, ColumnId(currentColumn_), key);
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Down:
      // The owner may take Page Up, Page Down and Down for itself. Up, Home and End enter below
      // this line and are not offered to it.
      if (onNavKey && onNavKey(*this, current_, ColumnId(currentColumn_), key)) return true;
      [[fallthrough]];
    case Qt::Key_Up:
    case Qt::Key_Home:
    case Qt::Key_End: {
      // Not taken by the owner: the list moves its focus, and the marks follow the
      // move as they follow a click with the same keys held.
      if (DisplayCount() == 0) return true;
      // A page is one row less than fits, so a row of the old view stays in sight: with 10 rows
      // shown it moves 9.
      const int page = std::max(1, pageRows_ - 1);
      // From the row shown selected, which Delete leaves where it is.
      const int from = focused_ ? currentIndex_ : -1;
      int to = from;
      switch (key) {
        case Qt::Key_Up: to = from - 1; break;
        case Qt::Key_Down: to = from + 1; break;
        case Qt::Key_PageUp: to = from - page; break;
        case Qt::Key_PageDown: to = from + page; break;
        case Qt::Key_Home: to = 0; break;
        default: to = DisplayCount() - 1; break;
      }
      // Moves past either end stop there. With no focused row from is -1, so Down gives 0, and Up
      // gives -2, which is clamped to 0 as well.
      to = std::clamp(to, 0, DisplayCount() - 1);
      FocusRow(to, currentColumn_, ctrl, shift);
      Repaint();
      return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      if (!current_ || current_->readOnly) return true;
      // With an onEnter handler set, a list column drops its list down at once and the handler is
      // not asked.
      if (onEnter && currentColumn_ < ColumnCount() && (columns_[currentColumn_].kind & 0xFF) == CQvGridColumn::kList) {
        BeginList(true);
        return true;
      }
      if (onEnter) {
        bool start = false;
        onEnter(*this, current_, ColumnId(currentColumn_), start);
        // The owner handled Enter itself. With no handler at all the cell goes straight into
        // editing.
        if (!start) return true;
      }
      EditCurrentCell();
      return true;
    }
    case Qt::Key_Left:
      if (currentColumn_ > 0) --currentColumn_;
      Repaint();
      return true;
    case Qt::Key_Right:
      if (currentColumn_ < ColumnCount() - 1) ++currentColumn_;
      Repaint();
      return true;
    case Qt::Key_Insert:
      if (onInsert) onInsert(*this, current_);
      return true;
    case Qt::Key_Delete: {
      // The grid forgets the row first: the owner may delete it. The row stays
      // shown selected and the list's focus stays on it.
      CQvTRow* row = current_;
      current_ = nullptr;
      // The row is null when there was no current one, for example on a second Delete before the
      // focus has been set again, so the handler must allow for that.
      if (onDelete) onDelete(*this, row);
      return true;
    }
    default: return false;
  }
}

// Closes an editor still open without committing, copies the cell's text into editText, cut to
// kMaxCellText, and records the cell. The edit box itself is made by the widget when Repaint syncs
// it.
bool CQvGridCtrl::BeginEdit(int displayIndex, int column) {
  CQvTRow* row = GetRow(displayIndex);
  if (!row || row->readOnly || column < 0 || column >= ColumnCount()) return false;
  EndEdit(false);
  editText = row->GetText(*this, columns_[column].id).substr(0, kMaxCellText);
  editRow_ = displayIndex;
  editColumn_ = column;
  Repaint();
  return true;
}

void CQvGridCtrl::EndEdit(bool commit) {
  if (editRow_ < 0) return;
  const int rowIndex = editRow_;
  const int column = editColumn_;
  // Marked closed before SetText runs, so a row whose SetText leads back here finds nothing to end
  // and the text is not stored twice.
  editRow_ = editColumn_ = -1;
  if (commit)
    if (CQvTRow* row = GetRow(rowIndex)) row->SetText(*this, ColumnId(column), editText.substr(0, kMaxCellText));
  Repaint();
}

// Asks the owner for the number of entries and then for each entry's value, for the current row
// and column. It does not look at readOnly; its callers here do that first. Without the callbacks
// the list opens empty or with zeros.
bool CQvGridCtrl::BeginList(bool dropDown) {
  if (listOpen_ || currentIndex_ < 0 || currentColumn_ < 0 || currentColumn_ >= ColumnCount()) return false;
  CQvTRow* row = GetRow(currentIndex_);
  if (!row) return false;
  const int id = ColumnId(currentColumn_);
  int count = 0;
  if (onListCount) onListCount(*this, id, count);
  listValues_.clear();
  listCurrent_ = 0;
  for (int i = 0; i < count; ++i) {
    std::int64_t value = 0;
    bool current = false;
    if (onListItem) onListItem(*this, row, id, i, value, current);
    // If the owner flags several entries the last one wins, and with none flagged the first is
    // preselected.
    if (current) listCurrent_ = i;
    listValues_.push_back(value);
  }
  listOpen_ = true;
  listDropped_ = dropDown;
  Repaint();
  return true;
}

void CQvGridCtrl::ChooseListEntry(int index) {
  if (!listOpen_) return;
  const bool valid = index >= 0 && index < static_cast<int>(listValues_.size());
  // Copied out now because CloseList empties listValues_. The list is closed before the owner
  // hears of the choice, so its handler can change rows or open another cell.
  const std::int64_t value = valid ? listValues_[index] : 0;
  CloseList();
  if (valid && onListChosen) onListChosen(*this, GetRow(currentIndex_), ColumnId(currentColumn_), value);
  Repaint();
}

// Returns early when no list is open, so it may be called on any click without causing a repaint.
void CQvGridCtrl::CloseList() {
  if (!listOpen_) return;
  listOpen_ = false;
  listDropped_ = false;
  listValues_.clear();
  Repaint();
}

// Gets only the keys the widget filters out of the edit box, after the box's text has been copied
// into editText.
void CQvGridCtrl::OnEditKey(int key) {
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: EndEdit(true); break;
    case Qt::Key_Escape: EndEdit(false); break;
    case Qt::Key_Up:
    case Qt::Key_Down: {
      EndEdit(true);
      // Data order, not display order.
      const auto it = std::find_if(rows_.begin(), rows_.end(), [this](const auto& r) { return r.get() == current_; });
      // After Delete there may be no current row to move from; the text is committed all the same.
      if (it == rows_.end()) break;
      // With data order A, C, B shown sorted as A, B, C, Down on A goes to C. At the first or last
      // data row the selection stays put.
      if (key == Qt::Key_Up && it != rows_.begin()) SelectRow(std::prev(it)->get());
      if (key == Qt::Key_Down && std::next(it) != rows_.end()) SelectRow(std::next(it)->get());
      break;
    }
    default: break;
  }
}

// ---- Dragging -------------------------------------------------------------------------------

void CQvGridCtrl::SetDragTarget(QWidget* dropTarget, DragNotify notify, std::uint64_t param, std::int64_t queryCode) {
  // Dropping the old guard also cuts its connection, so the destruction of a former target can no
  // longer clear the new one.
  dropGuard_.reset();
  dropTarget_ = dropTarget;
  dragNotify_ = std::move(notify);
  dragParam_ = param;
  dragQuery_ = queryCode;
  dragRow_ = nullptr;
  if (dropTarget_) {
    dropGuard_ = std::make_unique<QObject>();
    // The guard is the context of the connection and belongs to the grid. If the grid goes before
    // the target, Qt disconnects the lambda and it is not called with a dead this.
    QObject::connect(dropTarget_, &QObject::destroyed, dropGuard_.get(), [this] {
      dropTarget_ = nullptr;
      dragRow_ = nullptr;
    });
  }
}

// Needs a drop target and a row under the pointer. An open editor is closed because the drag takes
// over the mouse.
bool CQvGridCtrl::BeginDrag(int displayIndex) {
  CQvTRow* row = GetRow(displayIndex);
  if (!dropTarget_ || !row) return false;
  EndEdit(false);
  dragRow_ = row;
  return true;
}

bool CQvGridCtrl::DragOver(bool overTarget) {
  if (!dragRow_ || !overTarget || !dropTarget_ || !dragNotify_) return false;
  // The owner is called with the query code in value and refuses the drop by setting it to 0.
  std::int64_t value = dragQuery_;
  dragNotify_(*this, dragParam_, value);
  return value != 0;
}

void CQvGridCtrl::EndDrag(bool overTarget) {
  if (dragRow_ && overTarget && dropTarget_ && dragNotify_) {
    // One above the query code means the drop itself: with a code of 500, hovering calls with 500
    // and releasing with 501.
    std::int64_t value = dragQuery_ + 1;
    dragNotify_(*this, dragParam_, value);
  }
  // Cleared only after the call, so the dragged row is still held while the owner handles the
  // drop.
  dragRow_ = nullptr;
}

// ---- Window -------------------------------------------------------------------------------

// Paints the drop-down list's entries through the owner's callback.
class CQvListEntryDelegate : public QStyledItemDelegate {
 public:
  CQvListEntryDelegate(CQvGridCtrl& grid, int columnId, QObject* parent)
      : QStyledItemDelegate(parent), grid_(grid), columnId_(columnId) {}

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool selected = option.state & QStyle::State_Selected;
    const std::vector<std::int64_t>& values = grid_.ListValues();
    // Closing the list empties the values before the box is taken away, so a late paint may ask
    // for an entry that no longer exists.
    if (index.row() < 0 || index.row() >= static_cast<int>(values.size())) return;
    // The owner's callback may change pen, brush or font; save and restore keep that, and the
    // clip, from reaching the next entry.
    p->save();
    p->setClipRect(option.rect);
    p->fillRect(option.rect, selected ? QColor(0x0A, 0x24, 0x6A) : QColor(Qt::white));
    p->setPen(selected ? Qt::white : Qt::black);
    // Called without a check, because SyncList installs this delegate only when the callback is
    // set.
    grid_.onListItemDraw(grid_, grid_.CurrentRow(), columnId_, values[static_cast<size_t>(index.row())], *p,
                         option.rect, selected);
    p->restore();
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), 15};
  }

 private:
  CQvGridCtrl& grid_;
  int columnId_;
};

// Keeps no rows of its own: it turns mouse positions into display indices and columns for the grid
// and paints from the grid's state. What it does own is the scroll position, the two pop-in boxes
// and the progress of a column or row drag.
class CQvGridWidget : public QWidget {
 public:
  static constexpr int kHeaderHeight = 20;

  CQvGridWidget(CQvGridCtrl& grid, QWidget* parent) : QWidget(parent), grid_(grid) {
    setObjectName(QStringLiteral("QvGridWnd"));
    setFocusPolicy(Qt::StrongFocus);
    bar_ = new QScrollBar(Qt::Vertical, this);
    // Using a scroll bar must not take the keyboard away from the grid.
    bar_->setFocusPolicy(Qt::NoFocus);
    bar_->hide();
    connect(bar_, &QScrollBar::valueChanged, this, [this](int v) {
      top_ = v;
      update();
    });
    hbar_ = new QScrollBar(Qt::Horizontal, this);
    hbar_->setObjectName(QStringLiteral("hscroll"));
    hbar_->setFocusPolicy(Qt::NoFocus);
    hbar_->hide();
    connect(hbar_, &QScrollBar::valueChanged, this, [this](int v) {
      left_ = v;
      update();
    });
    // Moves are wanted with no button held too, so that the cursor can change over a column
    // divider.
    setMouseTracking(true);
    // Timer 102 of the edit box: an editor whose box lost the focus or whose cell
    // moved closes without committing.
    editTimer_.setInterval(100);
    connect(&editTimer_, &QTimer::timeout, this, [this] {
      if (!edit_) {
        editTimer_.stop();
        return;
      }
      // Worked out afresh at each tick and compared with the place the box was opened at.
      // Scrolling, or resizing a column to the left, shifts the cell, and the box does not follow
      // it.
      const QRect cell = CellRect(grid_.EditRow(), grid_.EditColumn());
      if (editLostFocus_ || cell.left() != editCell_.left() || cell.top() != editCell_.top() ||
          cell.right() != editCell_.right())
        grid_.EndEdit(false);
    });
  }
  ~CQvGridWidget() override {
    // The grid's pointer must not outlive the widget, whichever of the two goes first.
    if (grid_.widget_ == this) grid_.widget_ = nullptr;
  }

  // Brings the child widgets in line with the grid: a box is made when the grid says open and none
  // exists, and removed in the opposite case, so repeated calls do no harm. Scrolling comes first,
  // because CellRect depends on top_ and left_.
  void Sync() {
    SyncScroll();
    // The header titles, readable by a host that knows the grid only as a widget.
    QStringList titles;
    for (int c = 0; c < grid_.ColumnCount(); ++c) titles << QString::fromStdU16String(grid_.GetColumn(c)->title);
    setProperty("columns", titles);
    const bool open = grid_.IsEditOpen();
    if (open && !edit_) {
      edit_ = new QLineEdit(this);
      edit_->setObjectName(QStringLiteral("102"));
      edit_->setText(QString::fromStdU16String(grid_.editText));
      edit_->selectAll();
      edit_->installEventFilter(this);
      const QRect cell = CellRect(grid_.EditRow(), grid_.EditColumn());
      edit_->setGeometry(cell.left() + 2, cell.top() + 2, std::max(10, cell.width() - 4), 15);
      edit_->show();
      edit_->setFocus();
      editCell_ = cell;
      editLostFocus_ = false;
      editTimer_.start();
    } else if (!open && edit_) {
      editTimer_.stop();
      QLineEdit* e = edit_;
      // Forgotten before it is hidden and loses the focus, so the event filter no longer takes its
      // events for those of a live editor.
      edit_ = nullptr;
      // Closed from inside its own key event: it goes later, nameless meanwhile.
      e->setObjectName(QString());
      e->removeEventFilter(this);
      e->hide();
      e->deleteLater();
      setFocus();
    }
    SyncList();
    update();
  }

  QLineEdit* Editor() const { return edit_; }

  // Follows the same pattern as the editor in Sync: the box is created from the grid's values when
  // the list opens, and is let go first and deleted later when it closes.
  void SyncList() {
    if (grid_.IsListOpen() && !list_) {
      auto* box = new QComboBox(this);
      box->setObjectName(QStringLiteral("103"));
      const int id = grid_.GetColumn(grid_.CurrentColumn())->id;
      for (std::int64_t v : grid_.ListValues())
        box->addItem(grid_.onListItemText ? QString::fromStdU16String(grid_.onListItemText(grid_, id, v))
                                          : QString::number(v));
      box->setCurrentIndex(grid_.ListCurrent());
      if (grid_.onListItemDraw) box->setItemDelegate(new CQvListEntryDelegate(grid_, id, box));
      const QRect cell = CellRect(grid_.CurrentIndex(), grid_.CurrentColumn());
      box->setGeometry(cell.left(), cell.top(), cell.width(), box->sizeHint().height());
      // Chosen by the user (the mouse or Enter), not by filling the list.
      connect(box, QOverload<int>::of(&QComboBox::activated), this, [this](int i) { grid_.ChooseListEntry(i); });
      list_ = box;
      box->installEventFilter(this);
      box->show();
      box->setFocus();
      // The popup is placed by the box, so the box has to be positioned and shown before this.
      if (grid_.ListDroppedDown()) box->showPopup();
    } else if (!grid_.IsListOpen() && list_) {
      QComboBox* box = list_;
      list_ = nullptr;
      box->setObjectName(QString());
      box->removeEventFilter(this);
      // The popup is a window of its own and is closed before its box.
      box->hidePopup();
      box->hide();
      box->deleteLater();
      setFocus();
    }
  }

 protected:
  // Sees the keys of the edit and list boxes before they do. True swallows a key; the others reach
  // the box as usual.
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o == list_ && e->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(e)->key();
      if (key == Qt::Key_Tab || key == Qt::Key_Escape) {
        // Tab and Escape leave the list without a choice, so onListChosen is not called.
        grid_.CloseList();
        return true;
      }
      // Enter chooses the entry shown even when the list is not dropped down
      // (the box itself ignores it then).
      if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !list_->view()->isVisible()) {
        grid_.ChooseListEntry(list_->currentIndex());
        return true;
      }
    }
    // A popup, such as the edit box's context menu, takes the focus only for a while and must not
    // end the edit. Other losses are just noted here and acted on by the timer.
    if (o == edit_ && e->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason)
      editLostFocus_ = true;
    if (o == edit_ && e->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(e)->key();
      // Tab stays with the grid: the editor keeps its text instead of losing the
      // focus to the next field.
      if (key == Qt::Key_Tab || key == Qt::Key_Backtab) return true;
      if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape || key == Qt::Key_Up ||
          key == Qt::Key_Down) {
        // Copied before the key is handled, since a commit reads editText and not the box, which
        // may be gone when OnEditKey returns.
        grid_.editText = edit_->text().left(CQvGridCtrl::kMaxCellText).toStdU16String();
        grid_.OnEditKey(key);
        return true;
      }
    }
    return QWidget::eventFilter(o, e);
  }

  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    int x = -left_;
    for (int c = 0; c < grid_.ColumnCount(); ++c) {
      const CQvGridColumn& col = *grid_.GetColumn(c);
      const QRect h(x, 0, col.width, kHeaderHeight);
      x += col.width;
      // Columns scrolled out on either side are skipped, after x has already moved on for the next
      // one.
      if (h.right() < 0 || h.left() >= width()) continue;
      p.save();
      p.setClipRect(h);
      p.fillRect(h, palette().button());
      p.setPen(Qt::black);
      const QString title = QString::fromStdU16String(col.title);
      const QRect text = h.adjusted(3, 0, -3, 0);
      p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, title);
      if (c == grid_.SortColumnIndex()) {
        // The 8 x 8 arrow to the right of the title.
        const int ax = text.left() + p.fontMetrics().horizontalAdvance(title) + 6;
        DrawSortArrow(p, ax, (kHeaderHeight - 8) / 2, grid_.SortAscending());
      }
      p.setPen(QColor(0x80, 0x80, 0x80));
      p.drawLine(h.right(), 0, h.right(), kHeaderHeight);
      p.restore();
    }
    // One row more than fits, for the part of a row at the bottom edge: with top_ 5 and 10 whole
    // rows visible, rows 5 to 15 are painted.
    const int last = std::min(grid_.DisplayCount(), top_ + VisibleRows() + 1);
    for (int i = top_; i < last; ++i) PaintRow(p, i);
  }

  void resizeEvent(QResizeEvent*) override { SyncScroll(); }

  // Black and grey pixels of the arrows, top row first: '#' black, 'g' grey.
  static void DrawSortArrow(QPainter& p, int x, int y, bool up) {
    static const char* const kUp[8] = {"...g....", "...#....", "..g#g...", "..###...",
                                       ".g###g..", ".#####..", "g#####g.", "#######."};
    for (int r = 0; r < 8; ++r) {
      // The descending arrow is the same picture read from the bottom row up.
      const char* line = kUp[up ? r : 7 - r];
      for (int c = 0; c < 8; ++c) {
        if (line[c] == '.') continue;
        p.setPen(line[c] == '#' ? QColor(Qt::black) : QColor(0x80, 0x80, 0x80));
        p.drawPoint(x + c, y + r);
      }
    }
  }

  void wheelEvent(QWheelEvent* e) override {
    if (e->angleDelta().x() != 0 && hbar_->isVisible())
      hbar_->setValue(hbar_->value() - e->angleDelta().x() / 120 * hbar_->singleStep());
    if (!bar_->isVisible()) return;
    // A wheel notch is 120 units and moves 3 rows: a delta of 240 is 2 steps, which scrolls 6 rows
    // up.
    const int steps = e->angleDelta().y() / 120;
    bar_->setValue(bar_->value() - 3 * steps);
  }

  void PaintRow(QPainter& p, int i) {
    CQvTRow* row = grid_.GetRow(i);
    row->wasMarked = row->marked;
    // Goes by the focused row and not the current one, so the row stays highlighted after Delete
    // has made the grid forget it is current.
    const bool selected = row == grid_.FocusedRow();
    // Red sits in the low byte: 0x6A240A gives red 0x0A, green 0x24, blue 0x6A, the selection
    // colour the list entries use as well. Negative row colours mean the default.
    auto rgb = [](std::int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); };
    QColor back = row->background < 0 ? QColor(Qt::white) : rgb(row->background);
    QColor text = row->textColor < 0 ? QColor(Qt::black) : rgb(row->textColor);
    if (selected) {
      back = rgb(0x6A240A);
      text = Qt::white;
    } else if (row->marked) {
      back = rgb(0x742E14);
      text = Qt::white;
    }
    const int top = kHeaderHeight + (i - top_) * CQvGridCtrl::kRowHeight;
    p.fillRect(0, top, width(), CQvGridCtrl::kRowHeight, back);
    int x = -left_;
    for (int c = 0; c < grid_.ColumnCount(); ++c) {
      const CQvGridColumn& col = *grid_.GetColumn(c);
      const QRect cell(x, top, col.width, CQvGridCtrl::kRowHeight);
      if (selected && c == grid_.CurrentColumn()) {
        p.setPen(text);
        p.drawRect(cell.left() + 1, cell.top() + 1, cell.width() - 3, cell.height() - 3);
      } else {
        p.setPen(rgb(0xC1C0BF));
        p.drawLine(cell.right(), cell.top() - 1, cell.right(), cell.bottom() + 1);
      }
      // The cell being edited is left blank, as the edit box lies over it and is smaller than the
      // cell.
      if (!(grid_.EditRow() == i && grid_.EditColumn() == c)) {
        const int kind = col.kind & 0xFF;
        if (kind == CQvGridColumn::kOwnerDrawn) {
          if (grid_.onDrawCell) {
            const QRect inner = cell.adjusted(1, 1, -1, -1);
            p.save();
            // The owner's drawing is held inside its cell, and the painter is restored before the
            // next cell is drawn.
            p.setClipRect(inner);
            p.setPen(text);
            grid_.onDrawCell(p, inner, grid_, row, col.id);
            p.restore();
          }
        } else if (kind <= CQvGridColumn::kList) {
          p.setPen(text);
          const QRect inner = cell.adjusted(1, 1, -1, -1);
          const QString s = QString::fromStdU16String(row->GetText(grid_, col.id).substr(0, CQvGridCtrl::kMaxCellText));
          p.save();
          p.setClipRect(inner);
          p.drawText(inner.adjusted(kind == CQvGridColumn::kRight ? 0 : 1, 1, kind == CQvGridColumn::kRight ? -3 : 0, 0),
                     (kind == CQvGridColumn::kRight ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop, s);
          p.restore();
        }
      }
      x += col.width;
    }
  }

  // A press in the header either starts sizing a column or sorts. Below it the press goes to
  // OnClick, and a left press on a row is also remembered as the possible start of a drag.
  void mousePressEvent(QMouseEvent* e) override {
    setFocus();
    const QPoint at = e->position().toPoint();
    const int column = ColumnAt(at.x());
    if (at.y() < kHeaderHeight) {
      if (e->button() != Qt::LeftButton) return;
      // A press on a divider widens or narrows the column left of it.
      sizing_ = DividerAt(at.x());
      if (sizing_ >= 0) {
        grid_.EndEdit(false);
        sizingFrom_ = at.x();
        sizingWidth_ = grid_.GetColumn(sizing_)->width;
        return;
      }
      grid_.OnHeaderClick(column);
      return;
    }
    const int row = top_ + (at.y() - kHeaderHeight) / CQvGridCtrl::kRowHeight;
    const bool below = row >= grid_.DisplayCount();
    // Rows past the end are passed as -1, which OnClick treats as a click on empty space.
    grid_.OnClick(below ? -1 : row, column, e->button() == Qt::RightButton, e->modifiers() & Qt::ControlModifier,
                  e->modifiers() & Qt::ShiftModifier);
    if (below) {
      // Below the rows the current row is brought back into view.
      shownCurrent_ = -1;
      SyncScroll();
      update();
    }
    pressRow_ = e->button() == Qt::LeftButton && row < grid_.DisplayCount() ? row : -1;
    pressAt_ = at;
  }

  void mouseMoveEvent(QMouseEvent* e) override {
    const QPoint at = e->position().toPoint();
    if (sizing_ >= 0) {
      // Measured from the width and position at the press, so no error builds up. A column 80 wide
      // pressed at 100 becomes 110 with the pointer at 130, and 0, not -10, with it at 10.
      if (CQvGridColumn* col = grid_.GetColumn(sizing_)) col->SetWidth(std::max(0, sizingWidth_ + at.x() - sizingFrom_));
      SyncScroll();
      update();
      return;
    }
    if (!(e->buttons() & Qt::LeftButton)) {
      if (at.y() < kHeaderHeight && DividerAt(at.x()) >= 0) setCursor(Qt::SplitHCursor);
      else if (!grid_.IsDragging()) unsetCursor();
    }
    // The drag begins only once the pointer has gone the platform's drag distance from the press,
    // so a slightly shaky click stays a click.
    if (!grid_.IsDragging()) {
      if (pressRow_ < 0 || !(e->buttons() & Qt::LeftButton) || !grid_.DropTarget() ||
          (at - pressAt_).manhattanLength() < QApplication::startDragDistance())
        return;
      if (!grid_.BeginDrag(pressRow_)) return;
      pressRow_ = -1;
      // Keeps the moves and the release coming to this widget while the pointer is over the drop
      // target or elsewhere.
      grabMouse();
    }
    // Each move asks the owner again, and the cursor shows whether a drop here would be taken.
    setCursor(grid_.DragOver(OverDropTarget(e->globalPosition().toPoint())) ? Qt::PointingHandCursor
                                                                             : Qt::ForbiddenCursor);
  }

  void mouseReleaseEvent(QMouseEvent* e) override {
    pressRow_ = -1;
    if (sizing_ >= 0) {
      sizing_ = -1;
      return;
    }
    if (!grid_.IsDragging()) return;
    // The mouse is released before EndDrag, so the owner's drop handler does not run with it still
    // grabbed.
    releaseMouse();
    unsetCursor();
    grid_.EndDrag(OverDropTarget(e->globalPosition().toPoint()));
  }

  void mouseDoubleClickEvent(QMouseEvent* e) override {
    const QPoint at = e->position().toPoint();
    if (at.y() < kHeaderHeight || e->button() != Qt::LeftButton) return;
    const int row = top_ + (at.y() - kHeaderHeight) / CQvGridCtrl::kRowHeight;
    // The row may lie past the last one; OnDoubleClick then finds no row and returns.
    grid_.OnDoubleClick(row, ColumnAt(at.x()));
  }

  void keyPressEvent(QKeyEvent* e) override {
    if (!grid_.OnKey(e->key(), e->modifiers() & Qt::ControlModifier, e->modifiers() & Qt::ShiftModifier))
      QWidget::keyPressEvent(e);
  }

 private:
  // Gives -1 to the right of the last column. A column of width 0 cannot be hit: with widths 50,
  // 0, 30, x = 60 is column 2.
  int ColumnAt(int x) const {
    int left = -left_;
    for (int c = 0; c < grid_.ColumnCount(); ++c) {
      left += grid_.GetColumn(c)->width;
      if (x < left) return c;
    }
    return -1;
  }
  // The column whose right edge lies within 3 pixels of x (the last such one, so a
  // column narrowed to nothing can be widened again), -1 for none.
  int DividerAt(int x) const {
    int edge = -left_;
    int found = -1;
    for (int c = 0; c < grid_.ColumnCount(); ++c) {
      edge += grid_.GetColumn(c)->width;
      // The edges never decrease, so the search stops once one is past reach. With widths 50 and 0
      // both edges are at 50, and x = 51 finds column 1, the narrowed one.
      if (std::abs(x - edge) <= 3) found = c;
      else if (edge > x + 3) break;
    }
    return found;
  }
  // In widget coordinates at the current scroll position, so a cell scrolled out gives a rectangle
  // outside the view.
  QRect CellRect(int row, int column) {
    int x = -left_;
    for (int c = 0; c < column; ++c) x += grid_.GetColumn(c)->width;
    const int w = column < grid_.ColumnCount() ? grid_.GetColumn(column)->width : 0;
    return {x, kHeaderHeight + (row - top_) * CQvGridCtrl::kRowHeight, w, CQvGridCtrl::kRowHeight};
  }

  int TotalWidth() const {
    int w = 0;
    for (int c = 0; c < grid_.ColumnCount(); ++c) w += grid_.GetColumn(c)->width;
    return w;
  }
  int RowsBottom() const { return height() - (hbar_->isVisible() ? kBarSize : 0); }
  // At least 1 even in a tiny widget, so paging and the scroll range keep working.
  int VisibleRows() const { return std::max(1, (RowsBottom() - kHeaderHeight) / CQvGridCtrl::kRowHeight); }

  // A scroll bar appears for rows or columns that do not fit; a new current row is
  // scrolled into view.
  void SyncScroll() {
    const int total = TotalWidth();
    const int rowsHeight = grid_.DisplayCount() * CQvGridCtrl::kRowHeight;
    bool needV = rowsHeight > height() - kHeaderHeight;
    bool needH = total > width() - (needV ? kBarSize : 0);
    // Each bar takes room from the other. In a 200 by 120 widget, rows 90 high fit the 100 below
    // the header, but columns 210 wide need the lower bar, which leaves 84, and so the side bar is
    // needed too.
    if (needH && !needV) needV = rowsHeight > height() - kHeaderHeight - kBarSize;
    if (needV && !needH) needH = total > width() - kBarSize;
    const int viewWidth = std::max(0, width() - (needV ? kBarSize : 0));
    hbar_->setGeometry(0, height() - kBarSize, viewWidth, kBarSize);
    // Set before VisibleRows is asked, which subtracts the bar's height only while the bar is
    // visible.
    hbar_->setVisible(needH);
    const int hiddenWidth = needH ? std::max(0, total - viewWidth) : 0;
    hbar_->setRange(0, hiddenWidth);
    hbar_->setPageStep(std::max(1, viewWidth));
    hbar_->setSingleStep(20);
    // The columns may have become narrower or the widget wider since the last call, so the old
    // offset is brought back into range.
    left_ = std::clamp(left_, 0, hiddenWidth);
    hbar_->setValue(left_);

    grid_.SetPageRows(VisibleRows());
    // The largest value top_ can have: 30 rows with 10 visible leave 20.
    const int hidden = std::max(0, grid_.DisplayCount() - VisibleRows());
    bar_->setGeometry(width() - kBarSize, kHeaderHeight, kBarSize, std::max(0, RowsBottom() - kHeaderHeight));
    bar_->setRange(0, hidden);
    bar_->setPageStep(VisibleRows());
    bar_->setVisible(hidden > 0);
    top_ = std::clamp(top_, 0, hidden);
    const int current = grid_.CurrentRow() ? grid_.CurrentIndex() : -1;
    // Only a change of the current index scrolls, otherwise each repaint would undo the user's own
    // scrolling. With 10 rows visible from 0, a new current row 25 sets top_ to 16, so that it
    // becomes the last one shown.
    if (current >= 0 && current != shownCurrent_) {
      if (current < top_) top_ = current;
      else if (current >= top_ + VisibleRows()) top_ = current - VisibleRows() + 1;
    }
    shownCurrent_ = current;
    bar_->setValue(top_);
  }

  // The pointer is given in screen coordinates, because the target may be in another part of the
  // window. A hidden target takes no drop.
  bool OverDropTarget(const QPoint& global) const {
    QWidget* target = grid_.DropTarget();
    return target && target->isVisible() && target->rect().contains(target->mapFromGlobal(global));
  }

  CQvGridCtrl& grid_;
  int pressRow_ = -1;
  QPoint pressAt_;
  // Guarded pointers: they turn null by themselves if Qt deletes a box together with its parent.
  QPointer<QLineEdit> edit_;
  QPointer<QComboBox> list_;
  static constexpr int kBarSize = 16;
  QScrollBar* bar_ = nullptr;
  QScrollBar* hbar_ = nullptr;
  int top_ = 0;  // the first row shown
  int left_ = 0;  // pixels of the columns scrolled out on the left
  int sizing_ = -1;  // the column whose width a header drag changes
  int sizingFrom_ = 0;
  int sizingWidth_ = 0;
  // The current index last seen by SyncScroll, -1 for none.
  int shownCurrent_ = -1;
  QTimer editTimer_;
  QRect editCell_;
  bool editLostFocus_ = false;
};

// One widget per grid: later calls return the existing one and ignore their parent argument. After
// that widget has been destroyed a new one can be made.
QWidget* CQvGridCtrl::CreateWidget(QWidget* parent) {
  if (widget_) return widget_;
  widget_ = new CQvGridWidget(*this, parent);
  return widget_;
}

// Does nothing until a widget exists, so the grid can be filled, sorted and driven without one.
void CQvGridCtrl::Repaint() {
  if (auto* w = static_cast<CQvGridWidget*>(widget_)) w->Sync();
}
