/*
 * Runs the two modal style managers, one for point styles and one for text styles, on top of
 * models that hold the editing rules. A shared base dialog wraps the table records in grid rows,
 * passes clicks, edits and buttons to the model, and then refreshes the list, the current-style
 * line and the preview. Each derived dialog says what its columns do and draws its sample in a
 * private scratch drawing. The grids live for the whole process, and size, position, column widths
 * and sample text are written straight into the library settings. The entry functions count usage
 * first, run the dialog, destroy it, and only then remove marked records within the undo step.
 */
#include "engine/dialogs/style_managers.h"

#include <QCursor>
#include <QGroupBox>
#include <QIcon>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMoveEvent>
#include <QPushButton>
#include <QScreen>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <span>

#include "engine/api/library_settings.h"
#include "engine/api/vextral64.h"
#include "engine/api/window/window_api.h"
#include "engine/database/block.h"
#include "engine/database/db_constants.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/style_tables.h"
#include "engine/dialogs/dialog_frame.h"
#include "engine/dialogs/dialog_pictures.h"
#include "engine/dialogs/engine_dialog.h"
#include "engine/dialogs/font_choice.h"
#include "engine/dialogs/input_prompts.h"
#include "engine/dialogs/point_type_choice.h"
#include "engine/dialogs/preview_frame.h"
#include "engine/dialogs/record_choice.h"
#include "engine/dialogs/style_list_model.h"
#include "engine/dialogs/table_session_step.h"
#include "engine/entities/entity_common.h"
#include "engine/entities/point.h"
#include "engine/text/font.h"
#include "engine/text/style_font.h"
#include "engine/text/text.h"
#include "engine/view/grid_list.h"
#include "engine/view/message_box.h"
#include "engine/view/widget_application.h"
#include "engine/view/window.h"

namespace gx::dlg {

namespace {

// The entry functions return true for this end code alone; any other way out of the dialog counts
// as Cancel.
constexpr int kStylesOk = 901;
constexpr int kMinWidth = 400;
constexpr int kMinHeight = 300;

// The persisted geometry of one list dialog (its settings values).
struct ListPlace {
  // These are references into the library settings, so writing through a ListPlace changes the
  // settings at once and the settings object must outlive the dialog.
  std::int32_t& x;
  std::int32_t& y;
  std::int32_t& w;
  std::int32_t& h;
  std::span<std::int32_t> columns;
  std::u16string& sample;
};

// N is deduced from the settings value, so each dialog can keep its own number of columns behind
// the same span.
template <std::size_t N>
ListPlace PlaceOfList(gx::DialogPlace<N>& p, std::u16string& sample) {
  return {p.x, p.y, p.w, p.h, std::span<std::int32_t>(p.columns), sample};
}

QColor Dark() { return QColor(192, 0, 0); }

// One style of a manager's list: texts and edits through the manager's model, the
// order by the model's comparison of a column.
class CStyleRow : public CQvTRow {
 public:
  CStyleRow(GxDbTableRecord& record, StyleListModel& model, std::function<std::u16string(const GxDbTableRecord&, int)> text,
            std::function<void(GxDbTableRecord&)> edited)
      : record_(record), model_(model), text_(std::move(text)), edited_(std::move(edited)) {}
  std::u16string GetText(CQvGridCtrl&, int columnId) const override { return text_(record_, columnId); }
  // The model's answer is not looked at. A refused text still runs `edited_`, which then merely
  // shows the unchanged record again.
  void SetText(CQvGridCtrl&, int columnId, const std::u16string& text) override {
    model_.SetCellText(record_, columnId, text);
    edited_(record_);
  }
  // The cast relies on each row of these grids being a CStyleRow. The model compares ascending and
  // the sign is turned here for descending, so equal rows give 0 in both directions.
  int Compare(const CQvTRow& other, int columnId, bool ascending) const override {
    const int c = model_.Compare(record_, static_cast<const CStyleRow&>(other).record_, columnId);
    return ascending ? c : -c;
  }
  GxDbTableRecord& Record() const { return record_; }

 private:
  GxDbTableRecord& record_;
  StyleListModel& model_;
  std::function<std::u16string(const GxDbTableRecord&, int)> text_;
  std::function<void(GxDbTableRecord&)> edited_;
};

// Null passes through, so "no current row" becomes "no record" for the callers that allow it.
GxDbTableRecord* RecordOfRow(CQvTRow* row) { return row ? &static_cast<CStyleRow*>(row)->Record() : nullptr; }

// What the two managers share: the tool buttons, the current-style line, the grid
// with its typed rows, the preview group and the persisted geometry.
class StyleListWidget : public GxEngineDialog {
 public:
  // The base constructor builds the widgets but fills nothing. Fill calls virtual methods such as
  // ShowTitle and Preview, whose overrides do not exist yet at this stage, so each derived
  // constructor calls it at its end. `titleKeys` and `defaultWidths` are indexed without a check
  // and need an entry for each column of the model.
  StyleListWidget(GxWindow& window, StyleListModel& model, CQvGridCtrl& grid, int resourceId, int helpTopic,
                  std::span<const std::u16string_view> titleKeys, std::span<const int> defaultWidths,
                  ListPlace place, double previewFactor)
      : GxEngineDialog(static_cast<QWidget*>(window.View()), resourceId, helpTopic, nullptr), window_(window),
        model_(model), place_(place), grid_(grid), defaults_(defaultWidths.begin(), defaultWidths.end()) {
    SetCloseCode(kEndCancel);  // the title bar's close acts as Cancel
    SetOkCode(kStylesOk);
    setSizeGripEnabled(true);
    setMinimumSize(kMinWidth, kMinHeight);
    auto* add = Tool(101, model_.Key(u"TT_NEW"), kPicStyleNew);
    auto* del = Tool(102, model_.Key(u"TT_DELETE"), kPicStyleDelete);
    auto* cur = Tool(103, model_.Key(u"TT_CURRENT"), kPicStyleCurrent);
    currentLine_ = new QLabel(this);
    currentLine_->setObjectName(QStringLiteral("104"));
    // The grid was possibly used by an earlier dialog, so rows and columns are built from nothing
    // each time.
    grid_.Clear();
    grid_.RemoveAllColumns();
    for (int c = 0; c < model_.ColumnCount(); ++c) {
      // A width of 0 or less, or a column past the end of the stored array, means nothing is
      // stored and the default applies: a stored 0 for the point styles' Name column gives 120, a
      // stored 80 stays 80.
      const std::int32_t stored = c < static_cast<int>(place_.columns.size()) ? place_.columns[c] : 0;
      grid_.AddColumn(c, Text(titleKeys[static_cast<std::size_t>(c)]).toStdU16String(),
                      stored > 0 ? stored : defaults_[static_cast<std::size_t>(c)], CQvGridColumn::kLeft, true);
    }
    grid_.onClick = [this](CQvGridCtrl&, CQvTRow* row, int column, bool& startEdit) {
      startEdit = Clicked(*RecordOfRow(row), column);
    };
    grid_.onDblClick = [this](CQvGridCtrl&, CQvTRow* row, int column, bool&) {
      if (!model_.Locked() && DoubleClickMakesCurrent(column)) MakeCurrent(*RecordOfRow(row));
    };
    // While Fill empties and refills the grid the selection may change several times. The flag
    // holds those previews back, and Fill makes a single one at its end.
    grid_.onSelChange = [this](CQvGridCtrl&, CQvTRow* row) {
      if (!filling_) Preview(RecordOfRow(row));
    };
    // No cell opens its editor from the keyboard: edits start with a second click.
    grid_.onEnter = [](CQvGridCtrl&, CQvTRow*, int, bool&) {};
    grid_.onDrawCell = [this](QPainter& p, const QRect& inner, CQvGridCtrl&, CQvTRow* row, int column) {
      DrawCell(p, inner, *row, column);
    };
    // The grid object outlasts the dialog, but its window is created anew for each one.
    gridWindow_ = grid_.CreateWidget(this);
    gridWindow_->setObjectName(QStringLiteral("105"));

    group_ = new QGroupBox(Text(u"DG_TS_PREVIEW"), this);
    group_->setObjectName(QStringLiteral("106"));
    preview_ = new PreviewFrame(group_, previewFactor);
    preview_->setObjectName(QStringLiteral("107"));
    sampleEdit_ = new QLineEdit(group_);
    sampleEdit_->setObjectName(QStringLiteral("108"));
    // The same limit of 63 is applied when the sample is loaded from the settings and when it is
    // read back from this field.
    sampleEdit_->setMaxLength(63);
    update_ = new QPushButton(group_);
    update_->setObjectName(QStringLiteral("109"));
    // Enter in the sample field presses this button instead of closing the dialog. For the same
    // reason OK, Cancel and Help have autoDefault switched off below; otherwise the one with the
    // focus would become the default.
    update_->setDefault(true);
    update_->setAutoDefault(true);
    auto* groupLayout = new QHBoxLayout(group_);
    auto* left = new QVBoxLayout;
    left->addWidget(sampleEdit_);
    left->addWidget(update_);
    left->addStretch();
    groupLayout->addLayout(left);
    groupLayout->addWidget(preview_, 1);

    ok_ = AddButton(901, u"DG_OK");
    ok_->setAutoDefault(false);
    QPushButton* cancel = AddButton(2, u"DG_CANCEL");
    cancel->setAutoDefault(false);
    QPushButton* help = AddButton(9, u"DG_HELP");
    help->setAutoDefault(false);
    // Kept as a member because the point styles dialog inserts one more button at index 0, above
    // the stretch.
    buttons_ = new QVBoxLayout;
    buttons_->addStretch();
    buttons_->addWidget(ok_);
    buttons_->addWidget(cancel);
    buttons_->addWidget(help);

    auto* bar = new QHBoxLayout;
    bar->addWidget(add);
    bar->addWidget(del);
    bar->addWidget(cur);
    bar->addSpacing(8);
    bar->addWidget(currentLine_, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(group_, 1);
    bottom->addLayout(buttons_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(gridWindow_, 1);
    layout->addLayout(bottom);

    connect(ok_, &QPushButton::clicked, this, [this] { done(kStylesOk); });
    connect(add, &QToolButton::clicked, this, [this] { New(); });
    connect(del, &QToolButton::clicked, this, [this] { Delete(); });
    // Without a current row the button does nothing.
    connect(cur, &QToolButton::clicked, this, [this] {
      if (GxDbTableRecord* r = CurrentRecord()) MakeCurrent(*r);
    });
    connect(update_, &QPushButton::clicked, this, [this] { PreviewSample(); });

    // A stored size below the minimum is raised, so a stored 0 by 0 opens as 400 by 300 and a
    // stored 640 by 200 as 640 by 300.
    resize(std::max(kMinWidth, static_cast<int>(place_.w)), std::max(kMinHeight, static_cast<int>(place_.h)));
    if (place_.sample.size() > 63) place_.sample.resize(63);
  }

  ~StyleListWidget() override {
    // The grid outlives the dialog: it lets go of the rows and of this dialog.
    grid_.onSelChange = nullptr;
    // The selection handler is cleared before this call. Removing rows could otherwise report a
    // selection change and reach Preview, whose override has already gone with the derived part of
    // the object.
    grid_.Clear();
    grid_.onClick = nullptr;
    grid_.onDblClick = nullptr;
    grid_.onEnter = nullptr;
    grid_.onRightClick = nullptr;
    grid_.onDrawCell = nullptr;
  }

  /// The grid's current column widths go back into the settings values.
  void StoreWidths() const {
    // The shorter of the two counts limits the loop. It works only while the dialog's columns are
    // still in the grid, so the entry functions call it right after Run, whether the dialog ended
    // with OK or not.
    for (int c = 0; c < grid_.ColumnCount() && c < static_cast<int>(place_.columns.size()); ++c)
      place_.columns[c] = grid_.GetColumn(c)->width;
  }

  GxDbTableRecord* CurrentRecord() const { return RecordOfRow(grid_.CurrentRow()); }

  /// The marked rows, else the current one.
  std::vector<GxDbTableRecord*> Selected() const {
    // Marked rows come out in display order. With no marks the current row stands in, and with
    // neither the result is empty.
    std::vector<GxDbTableRecord*> out;
    for (int i = 0; i < grid_.DisplayCount(); ++i)
      if (grid_.GetRow(i)->marked) out.push_back(RecordOfRow(grid_.GetRow(i)));
    if (out.empty() && grid_.CurrentRow()) out.push_back(CurrentRecord());
    return out;
  }

  /// Fills the list again, selecting `select` (or the current record); `resort` goes
  /// back to Name ascending as a fresh fill does, else the grid keeps its order.
  void Fill(const GxDbTableRecord* select, bool resort) {
    // Set before Clear and reset just before the last Preview, so handlers triggered in between do
    // not draw records of a half-filled list.
    filling_ = true;
    grid_.Clear();
    model_.Refill();
    // With neither a given nor a current record, `target` stays null, no row is selected and the
    // preview is called with null.
    const GxDbTableRecord* wanted = select ? select : model_.Current();
    CQvTRow* target = nullptr;
    for (GxDbTableRecord* r : model_.Rows()) {
      auto row = std::make_unique<CStyleRow>(
          *r, model_, [this](const GxDbTableRecord& rec, int column) { return CellShown(rec, column); },
          [this](GxDbTableRecord& rec) { AfterEdit(rec); });
      // The raw pointer is taken before the row is moved into the grid; the move hands over
      // ownership but leaves the row where it is in memory.
      if (r == wanted) target = row.get();
      grid_.AddRow(std::move(row));
    }
    // Column 1 is Name in both managers. The second test covers a grid that has no sort column
    // yet, even if the caller asked to keep the order.
    if (resort || grid_.SortColumnIndex() < 0) grid_.SetSortColumn(1);
    grid_.Refill();
    if (target) {
      grid_.SetCurrentColumn(1);
      grid_.SelectRow(target);
      // Selecting makes the row current, marking puts it into Selected. Delete prefers marked
      // rows, so a Delete right after New acts on the new style.
      target->SetMarked(true);
    }
    currentLine_->setText(QString::fromStdU16String(model_.CurrentLine()));
    ShowTitle();
    filling_ = false;
    Preview(RecordOfRow(target));
  }

  /// Applies a context-menu command to the clicked record (tests use it too).
  virtual void RunMenuCommand(int, GxDbTableRecord*) {}

 protected:
  // Placement happens at the first show only; showing the dialog again leaves it where the user
  // put it.
  void showEvent(QShowEvent* event) override {
    QDialog::showEvent(event);
    if (placed_) return;
    placed_ = true;
    DialogPlace at{place_.x, place_.y};
    // One negative coordinate is enough to centre the dialog, so a stored -1, 200 is centred too.
    // Without a primary screen a size of 1024 by 768 is assumed.
    if (place_.x < 0 || place_.y < 0) {
      const QScreen* screen = QGuiApplication::primaryScreen();
      const QSize s = screen ? screen->geometry().size() : QSize(1024, 768);
      at = CentredPlace(s.width(), s.height(), frameGeometry().width(), frameGeometry().height());
    }
    move(at.x, at.y);
    // The position is read back after the move, so a centred dialog has real coordinates in the
    // settings even if the user never drags it.
    place_.x = x();
    place_.y = y();
  }
  // Moves before the first placement are ignored; they would overwrite the stored position before
  // showEvent has read it.
  void moveEvent(QMoveEvent* event) override {
    QDialog::moveEvent(event);
    if (!placed_) return;
    place_.x = x();
    place_.y = y();
  }
  void resizeEvent(QResizeEvent* event) override {
    QDialog::resizeEvent(event);
    place_.w = width();
    place_.h = height();
  }

  // ---- What each manager adds ----------------------------------------------------------------
  virtual void ShowTitle() = 0;
  /// The text of a cell: the model's, or the manager's own for its symbol and flag cells.
  virtual std::u16string CellShown(const GxDbTableRecord& record, int column) const {
    std::u16string text;
    return model_.CellText(record, column, text) ? text : std::u16string();
  }
  /// Paints a cell of a drawn column (kind 3): the status picture 2 pixels from the
  /// cell's left edge and 1 below its top, else the cell's text at the left.
  virtual void DrawCell(QPainter& p, const QRect& inner, CQvTRow& row, int column) {
    const GxDbTableRecord& r = *RecordOfRow(&row);
    if (column == 0) {  // Status, in both managers
      // The first true condition wins: a current style shows the current mark whatever its use
      // count, and a marked style shows as deleted even when it is in use. `inner` starts one
      // pixel inside the cell, so left + 1 lies 2 pixels from the cell's edge.
      p.drawPixmap(inner.left() + 1, inner.top(),
                   DialogPicture(&r == model_.Current()        ? kPicStyleCurrentMark
                                 : (r.flags & kRecDeleted)     ? kPicStyleDeleted
                                 : r.useCount > 0              ? kPicStyleUsed
                                                               : kPicStyleUnused));
      return;
    }
    p.drawText(inner.adjusted(1, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromStdU16String(CellShown(*RecordOfRow(&row), column)));
  }
  /// The columns' kinds: text left or right, or drawn, with the bit that keeps the
  /// marks of marked rows on a plain click (the columns whose click acts on a style).
  void SetKinds(std::span<const int> kinds) {
    for (int c = 0; c < grid_.ColumnCount() && c < static_cast<int>(kinds.size()); ++c)
      grid_.GetColumn(c)->SetKind(kinds[static_cast<std::size_t>(c)]);
  }
  /// Which last-click memory a column uses for its second-click edit; -1 none.
  virtual int MemoryOf(int column) const = 0;
  /// Columns whose click does not forget the other columns' memories.
  virtual bool KeepsOtherMemories(int column) const = 0;
  /// Columns that forget every memory.
  virtual bool ForgetsAll(int column) const = 0;
  /// The click of a cell that opens a sub-dialog or toggles; true when handled.
  virtual bool ActOnCell(GxDbTableRecord& record, int column) = 0;
  virtual bool DoubleClickMakesCurrent(int column) const = 0;
  // Also remembers the record for PreviewSample. Overrides must accept null, which Fill passes
  // when no row was selected.
  virtual void Preview(GxDbTableRecord* record) = 0;
  /// Button 109: the typed text becomes the sample, the style stays.
  virtual void PreviewSample() = 0;

  void Warn(std::u16string_view text) {
    MessageBoxService().Show(this, text, EngineCaption(), kMbOk | kMbIconWarning);
  }

  /// Whether New fills the list afresh (Name ascending) or keeps the present order.
  virtual bool NewResorts() const = 0;

  // A null from the model, because of the lock or because all names are taken, leaves the list,
  // its order and the selection as they are.
  void New() {
    if (GxDbTableRecord* r = model_.New()) {
      Fill(r, NewResorts());
      gridWindow_->setFocus();
    }
  }

  void Delete() {
    if (model_.Locked()) return;
    // The model only toggles marks here and the records stay in the table, so the rows remain
    // valid and a repaint is enough; no refill is needed.
    const auto result = model_.Delete(Selected());
    const std::u16string warning = model_.DeleteWarning(result);
    if (!warning.empty()) Warn(warning);
    Repaint();
    gridWindow_->setFocus();
  }

  void MakeCurrent(GxDbTableRecord& record) {
    // The lock is tested before the record, so a locked drawing gives no warning about a style
    // that cannot be current.
    if (model_.Locked()) return;
    if (!StyleListModel::CanBeCurrent(record)) {
      Warn(GetLangStr(model_.Key(u"NOCUR")));
      return;
    }
    model_.MakeCurrent(record);
    Repaint();
  }

  // Every row again without changing the order or the selection.
  void Repaint() {
    grid_.Repaint();
    currentLine_->setText(QString::fromStdU16String(model_.CurrentLine()));
  }

  // Clears the click memories, so the next click in a cell counts as a first click and opens no
  // editor.
  void ForgetMemories() { lastClick_.fill(nullptr); }

  GxWindow& window_;
  StyleListModel& model_;
  // The struct is copied, but its members are references and a span, so this copy still writes to
  // the settings.
  ListPlace place_;
  CQvGridCtrl& grid_;
  QLabel* currentLine_;
  QWidget* gridWindow_;
  PreviewFrame* preview_;
  QLineEdit* sampleEdit_;
  QPushButton* update_;
  QPushButton* ok_;
  QVBoxLayout* buttons_;
  QGroupBox* group_;

 private:
  // `id` becomes the object name by which the button can be found, and tooltips are cut at 62
  // characters.
  QToolButton* Tool(int id, const std::u16string& tip, int picture) {
    auto* b = new QToolButton(this);
    b->setObjectName(QString::number(id));
    b->setIcon(QIcon(DialogPicture(picture)));
    b->setIconSize(QSize(16, 15));
    b->setToolTip(Text(tip).left(62));
    b->setFixedSize(22, 22);
    return b;
  }

  // True when the cell's editor is to open: a second click on the same row in a
  // column with a click memory.
  bool Clicked(GxDbTableRecord& record, int column) {
    // The preview follows the click even under the lock; only what comes after it can change
    // something or open an editor.
    Preview(&record);
    if (model_.Locked()) return false;
    if (ForgetsAll(column)) ForgetMemories();
    const int memory = MemoryOf(column);
    // In the text styles, a click on Name and then on Height of the same row clears the Name slot,
    // so the next click on Name is again a first one. The Height, Width and Oblique slots are not
    // cleared here and survive clicks on other columns until ForgetsAll applies.
    if (!KeepsOtherMemories(column)) {
      // A click elsewhere forgets the name and description memories.
      for (int m = 0; m < static_cast<int>(lastClick_.size()); ++m)
        if (m != memory && KeepsOtherMemoriesSlot(m)) lastClick_[static_cast<std::size_t>(m)] = nullptr;
    }
    // First click on style A: the slot holds something else, so no edit, and A is stored. Second
    // click in that column on A: the slot matches and the editor opens. A click on style B in
    // between stores B, and A needs two clicks again.
    if (memory >= 0) {
      const GxDbTableRecord*& last = lastClick_[static_cast<std::size_t>(memory)];
      const bool edit = last == &record;
      last = &record;
      return edit;
    }
    // Reached only by columns without a memory. True means the cell's action ran, so all rows are
    // repainted and the style is previewed with its new values.
    if (ActOnCell(record, column)) {
      Repaint();
      Preview(&record);
    }
    return false;
  }

  // The name and description memories sit in the first and last slots.
  bool KeepsOtherMemoriesSlot(int slot) const { return slot == 0 || slot == kDescriptionSlot; }

  // An edited cell was taken by the model.
  void AfterEdit(GxDbTableRecord& record) {
    // A rename or a new description can change the current-style line, so it is set again after an
    // edit in any row.
    currentLine_->setText(QString::fromStdU16String(model_.CurrentLine()));
    ShowTitle();
    Preview(&record);
  }

 protected:
  // Must stay the last index of `lastClick_`, which has five slots. The slots between 0 and this
  // one hold the number columns.
  static constexpr int kDescriptionSlot = 4;

 private:
  std::vector<int> defaults_;
  // These pointers are compared with the clicked record and never dereferenced.
  std::array<const GxDbTableRecord*, 5> lastClick_{};
  // True only during Fill; it mutes the grid's selection handler.
  bool filling_ = false;
  bool placed_ = false;
};

// ---- Point styles -------------------------------------------------------------------------------

// The preview: one point at the origin in a drawing of its own, labelled with the
// sample text and drawn with a copy of the previewed style (and of its block).
class PointStylePreview {
 public:
  // If the entity cannot be created as a point, `point_` is null and Show returns at once, leaving
  // the preview without a point.
  PointStylePreview(PreviewFrame* frame, GxDrawing& source) : frame_(frame), source_(source) {
    scratch_.InitNew();
    point_ = dynamic_cast<GxDbPoint*>(scratch_.ModelSpace()->NewEntity(kTypePoint));
    frame_->Show(scratch_.ModelSpace());
  }
  // The frame must let go of the block first, because `scratch_` and its model space are destroyed
  // right after this body.
  ~PointStylePreview() { frame_->Show(nullptr); }

  void Show(const GxDbPntStyle* style, const std::u16string& text) {
    if (!point_) return;
    point_->SetText(text);
    if (style) {
      GxDbPntStyle* copy = scratch_.PntStyles().Bind(*style);
      if (copy) {
        copy->CopyFrom(*style);
        // A block is copied into the scratch drawing the first time its name is met; later
        // previews find it by name and do not copy it again.
        if (style->block && !scratch_.Blocks().FindBlock(style->block->Name())) {
          if (GxDbBlock* b = scratch_.Blocks().AddNamed(style->block->Name())) b->CopyFromBlock(*style->block, true, false);
        }
        copy->block = style->block;
        copy->textStyle = style->textStyle;
        copy->BindRefs(&source_);
        point_->SetPntStyle(copy);
      }
      // The label is placed relative to the text height: for a height of 2.0 the offset is 3.0 to
      // the right and 1.0 down.
      point_->SetTextOffset({1.5 * style->textHeight, -0.5 * style->textHeight});
    } else {
      // Without a style the point keeps the one it was last given; only the label text and its
      // offset change.
      point_->SetTextOffset({0.0, 0.0});
    }
    // The order matters: the point is marked, the scratch block regenerates what is marked, and
    // Refit then fits the view to the finished result.
    point_->MarkChanged();
    scratch_.ModelSpace()->UpdateChangedEntities();
    frame_->Refit();
  }
  const GxDbPoint* Point() const { return point_; }

 private:
  PreviewFrame* frame_;
  GxDrawing& source_;
  GxDrawing scratch_;
  GxDbPoint* point_ = nullptr;
};

// Indexed by column number, so the order must follow PointStyleColumn.
constexpr std::u16string_view kPsTitleKeys[kPsColumnCount] = {
    u"DG_PS_H_STATUS", u"DG_PS_H_NAME", u"DG_PS_H_BLOCK", u"DG_PS_H_SCALE", u"DG_PS_H_TSTYLE",
    u"DG_PS_H_HEIGHT", u"DG_PS_H_SNAP", u"DG_PS_H_FIXED", u"DG_PS_H_REFS",  u"DG_PS_H_DESCR"};

class PointStylesWidget : public StyleListWidget {
 public:
  PointStylesWidget(GxWindow& window, PointStylesModel& model)
      : StyleListWidget(window, model, PointStylesGrid(), 1931, 16, kPsTitleKeys, kPointStyleWidths,
                        PlaceOfList(Library().pointStylesDialog, Library().pointStylesSample), 0.85),
        ps_(model) {
    // The point styles dialog has fixed texts here, not string-table keys.
    group_->setTitle(QStringLiteral("Preview"));
    update_->setText(QStringLiteral("Preview"));
    auto* type = new QPushButton(QStringLiteral("Point Type"), this);
    type->setObjectName(QStringLiteral("110"));
    type->setAutoDefault(false);
    buttons_->insertWidget(0, type);
    connect(type, &QPushButton::clicked, this, [this] { PointType(); });
    constexpr int kKeep = CQvGridColumn::kKeepMarks, kDrawn = CQvGridColumn::kOwnerDrawn;
    // Name, References and Description lack the keep bit, so a plain click there does not preserve
    // the marks of other rows. Block to Fixed carry it, so several styles can stay marked while
    // one of them is changed.
    constexpr int kKinds[kPsColumnCount] = {kDrawn, 0, kKeep, kKeep, kKeep, kKeep, kDrawn | kKeep, kDrawn | kKeep, 0, 0};
    SetKinds(kKinds);
    if (place_.sample.empty()) place_.sample = u"pt07";
    // The field must hold the sample before Fill runs. Preview reads the text back from this
    // field, so an empty one would overwrite the stored sample with an empty string.
    sampleEdit_->setText(QString::fromStdU16String(place_.sample));
    // Created before Fill as well, since Preview skips drawing while this pointer is null.
    preview = std::make_unique<PointStylePreview>(preview_, model.Drawing());
    // Relative point sizes in the small preview are measured against the main view.
    if (GxWindow* shown = preview_->Window() ? WindowOfHandle(preview_->Window()) : nullptr)
      shown->settings.pointRefHeight = static_cast<int>(window.PixelHeight());
    Fill(nullptr, true);
    HideHelpWithoutHost({});
  }

  // Being a member of the derived class, it is destroyed before the base class and its child
  // widgets, so its destructor can still reach the preview frame.
  std::unique_ptr<PointStylePreview> preview;

 protected:
  void ShowTitle() override { setWindowTitle(Text(u"DG_PNTSTYLES")); }
  bool NewResorts() const override { return false; }  // the new row joins the present order
  std::u16string CellShown(const GxDbTableRecord& r, int column) const override {
    const auto& s = static_cast<const GxDbPntStyle&>(r);
    switch (column) {
      case kPsSnap: return GetLangStr((s.flags & 1u) ? u"PROP_YES" : u"PROP_NO");
      case kPsFixed: return GetLangStr((s.flags & 2u) ? u"PROP_YES" : u"PROP_NO");
      default: return StyleListWidget::CellShown(r, column);
    }
  }
  // Slot 3 is not used by this manager; the description keeps the shared last slot.
  int MemoryOf(int column) const override {
    switch (column) {
      case kPsName: return 0;
      case kPsScale: return 1;
      case kPsHeight: return 2;
      case kPsDescr: return kDescriptionSlot;
      default: return -1;
    }
  }
  // No click here clears single slots. The memories are dropped only by a click on Status or
  // References, through ForgetsAll.
  bool KeepsOtherMemories(int) const override { return true; }
  bool ForgetsAll(int column) const override { return column == kPsStatus || column == kPsRefs; }
  bool DoubleClickMakesCurrent(int column) const override {
    return column == kPsStatus || column == kPsName || column == kPsDescr;
  }
  bool ActOnCell(GxDbTableRecord& r, int column) override {
    auto& s = static_cast<GxDbPntStyle&>(r);
    switch (column) {
      case kPsBlock: {
        GxDbBlock* block = s.block;
        // The choice starts from the style's present block. False after a cancelled choice tells
        // Clicked that nothing has to be repainted.
        if (!DlgSelectBlock(this, ps_.Drawing(), block)) return false;
        if (!ps_.Locked()) s.SetBlock(block);
        return true;
      }
      case kPsTextStyle: {
        // The choice works on a general table record, so the present text style is passed in and
        // taken back as one.
        GxDbTableRecord* style = s.textStyle;
        if (!DlgSelectTextStyle(this, ps_.Drawing(), style)) return false;
        if (!ps_.Locked()) s.SetTextStyle(style);
        return true;
      }
      case kPsSnap: ps_.ToggleFlag(s, 1u); return true;
      case kPsFixed: ps_.ToggleFlag(s, 2u); return true;
      default: return false;
    }
  }
  void Preview(GxDbTableRecord* record) override {
    previewed_ = static_cast<GxDbPntStyle*>(record);
    // Selecting or clicking a row also takes over what has been typed so far, without the Preview
    // button. The text styles dialog differs: there the typed text waits for the button.
    ReadSample();
    if (preview) preview->Show(previewed_, place_.sample);
  }
  void PreviewSample() override {
    ReadSample();
    if (preview) preview->Show(previewed_, place_.sample);
  }

 private:
  void ReadSample() { place_.sample = sampleEdit_->text().left(63).toStdU16String(); }

  void PointType() {
    // Acts on the current row alone, even when several rows are marked.
    auto* s = static_cast<GxDbPntStyle*>(CurrentRecord());
    if (!s || ps_.Locked()) return;
    std::int32_t type = s->mode;
    double size = s->size;
    if (!DlgSetPointType(this, type, size)) return;
    ps_.SetPointType(*s, type, size);
    Preview(s);
  }

  PointStylesModel& ps_;
  GxDbPntStyle* previewed_ = nullptr;
};

// ---- Text styles --------------------------------------------------------------------------------

// The preview: one text of height 1 in a drawing of its own, drawn with a copy of
// the previewed style.
class TextStylesPreview {
 public:
  explicit TextStylesPreview(PreviewFrame* frame) : frame_(frame) {
    scratch_.InitNew();
    text_ = dynamic_cast<GxDbText*>(scratch_.ModelSpace()->NewEntity(kTypeText));
    // The height is fixed at 1 and the view is refitted after each change, so the sample fills the
    // frame in the same way whatever height the style has.
    if (text_) text_->SetHeight(1.0);
    if (frame_->Window()) {
      gxPropPutInt(frame_->Window(), 301, 7);
      gxPropPutBool(frame_->Window(), 352, 0);
    }
    frame_->Show(scratch_.ModelSpace());
  }
  // As with the point preview, the frame drops the block before the scratch drawing is destroyed.
  ~TextStylesPreview() { frame_->Show(nullptr); }

  void Show(const GxDbTextStyle* style, const std::u16string& sample) {
    if (!text_) return;
    text_->SetText(sample);
    if (style) {
      // One scratch record named "Preview" is reused for all styles. It is added at the first call
      // and overwritten by CopyFrom at each later one.
      GxDbTextStyle* copy = static_cast<GxDbTextStyle*>(scratch_.TextStyles().FindByName(u"Preview"));
      if (!copy) copy = scratch_.TextStyles().Add(u"Preview", style->FontFile(), style->trueType != 0);
      if (copy) {
        copy->CopyFrom(*style);
        copy->SetFont(style->FontFile(), style->trueType != 0);
        // The copy draws with the style's own font object and fill state, so a
        // new monospace width and the Solid toggle show here.
        gx::text::StyleFont(*style);
        gx::text::StyleFont(*copy);
        copy->filledGlyphs = style->filledGlyphs;
        text_->SetTextStyle(copy);
        // Slant, width factor and the two direction flags are set on the text itself as well, so
        // the existing entity takes on the values of each newly shown style.
        text_->SetOblique(style->oblique);
        text_->SetWidthFactor(style->widthFactor);
        text_->SetBackward(style->flags & GxDbTextStyle::kBackward);
        text_->SetUpsideDown(style->flags & GxDbTextStyle::kUpsideDown);
      }
    }
    // With a null style the new sample is still drawn, in the style the text had before.
    text_->MarkChanged();
    scratch_.ModelSpace()->UpdateChangedEntities();
    frame_->Refit();
  }
  const GxDbText* Text() const { return text_; }

 private:
  PreviewFrame* frame_;
  GxDrawing scratch_;
  GxDbText* text_ = nullptr;
};

// Indexed by column number, so the order must follow TextStyleColumn.
constexpr std::u16string_view kTsTitleKeys[kTsColumnCount] = {
    u"DG_TS_H_STATUS", u"DG_TS_H_NAME", u"DG_TS_H_FONT", u"DG_TS_H_SOLID", u"DG_TS_H_HEIGHT",
    u"DG_TS_H_WIDTH",  u"DG_TS_H_OBLIQ", u"DG_TS_H_REFS", u"DG_TS_H_DESCR"};

class TextStylesWidget : public StyleListWidget {
 public:
  TextStylesWidget(GxWindow& window, TextStylesModel& model)
      : StyleListWidget(window, model, TextStylesGrid(), 1927, 15, kTsTitleKeys, kTextStyleWidths,
                        PlaceOfList(Library().textStylesDialog, Library().textStylesSample), 0.95),
        ts_(model) {
    update_->setText(Text(u"DG_TS_BTNPREVIEW"));
    constexpr int kKeep = CQvGridColumn::kKeepMarks, kDrawn = CQvGridColumn::kOwnerDrawn,
                  kRight = CQvGridColumn::kRight;
    // Solid is drawn but lacks the keep bit, unlike Font and the three number columns, so a plain
    // click on it does not preserve the marks of other rows.
    constexpr int kKinds[kTsColumnCount] = {kDrawn, 0, kDrawn | kKeep, kDrawn, kRight | kKeep, kRight | kKeep,
                                            kRight | kKeep, kRight, 0};
    SetKinds(kKinds);
    grid_.onRightClick = [this](CQvGridCtrl&, CQvTRow* row, int) {
      if (row) ContextMenu(*RecordOfRow(row));
    };
    // The stored sample has to be filled in before Fill, because Preview here draws this value and
    // does not read the edit field.
    if (place_.sample.empty()) place_.sample = u"ABCDefgh1234567890";
    sampleEdit_->setText(QString::fromStdU16String(place_.sample));
    preview = std::make_unique<TextStylesPreview>(preview_);
    Fill(nullptr, true);
    HideHelpWithoutHost({});
  }

  std::unique_ptr<TextStylesPreview> preview;

  void RunMenuCommand(int command, GxDbTableRecord* record) override {
    // This guard also covers direct calls; the handlers below are then reached with a record and
    // an unlocked list.
    if (!record || ts_.Locked()) return;
    switch (command) {
      case 2: MakeCurrent(*record); return;
      case 3: New(); return;
      // Takes its rows from Selected, that is the marked rows or else the current one, and not
      // from `record`. Command 2 and command 8 do act on `record`.
      case 4: Delete(); return;
      case 8: MonoWidth(static_cast<GxDbTextStyle&>(*record)); return;
      default: return;
    }
  }

 protected:
  void ShowTitle() override { setWindowTitle(QString::fromStdU16String(ts_.Title())); }
  bool NewResorts() const override { return true; }  // a fresh fill: Name ascending again
  void DrawCell(QPainter& p, const QRect& inner, CQvTRow& row, int column) override {
    const auto& s = static_cast<const GxDbTextStyle&>(*RecordOfRow(&row));
    // Solid is owner-drawn yet plain text, so it needs its own right alignment, 3 pixels from the
    // inner edge; the base class would put it at the left.
    if (column == kTsSolid) {
      p.drawText(inner.adjusted(0, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter,
                 QString::fromStdU16String(CellShown(s, column)));
      return;
    }
    if (column == kTsFont) {
      // The font's kind at the cell's left + 1, top + 1, its name at left + 18.
      const CQvFont* font = gx::text::StyleFont(s);
      // A style without a loaded font gets the vector font picture. `inner` starts one pixel
      // inside the cell, which makes 17 below the 18 pixels from the cell's edge.
      p.drawPixmap(inner.left(), inner.top(), DialogPicture(font && font->trueType ? kPicFontTrueType : kPicFontVector));
      bool substituted = false;
      const QString name = QString::fromStdU16String(TextStylesModel::FontCell(s, substituted));
      // A substituted font shows in red, unless the row is painted highlighted.
      if (substituted && &row != grid_.CurrentRow() && !row.marked) p.setPen(Dark());
      p.drawText(inner.adjusted(17, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, name);
      return;
    }
    StyleListWidget::DrawCell(p, inner, row, column);
  }
  std::u16string CellShown(const GxDbTableRecord& r, int column) const override {
    const auto& s = static_cast<const GxDbTextStyle&>(r);
    switch (column) {
      case kTsFont: {
        bool substituted = false;
        return TextStylesModel::FontCell(s, substituted);
      }
      case kTsSolid: return GetLangStr(TextStylesModel::Solid(s) ? u"PROP_YES" : u"PROP_NO");
      default: return StyleListWidget::CellShown(r, column);
    }
  }
  // All five slots are in use here: Name first, the three number columns in the middle and the
  // description last.
  int MemoryOf(int column) const override {
    switch (column) {
      case kTsName: return 0;
      case kTsHeight: return 1;
      case kTsWidth: return 2;
      case kTsOblique: return 3;
      case kTsDescr: return kDescriptionSlot;
      default: return -1;
    }
  }
  // Moving between Name and Description keeps both memories. A click on another column clears
  // these two slots, so a later click there does not open the editor by surprise.
  bool KeepsOtherMemories(int column) const override { return column == kTsName || column == kTsDescr; }
  bool ForgetsAll(int column) const override { return column == kTsStatus || column == kTsRefs; }
  bool DoubleClickMakesCurrent(int column) const override {
    return column == kTsStatus || column == kTsName || column == kTsDescr;
  }
  bool ActOnCell(GxDbTableRecord& r, int column) override {
    auto& s = static_cast<GxDbTextStyle&>(r);
    switch (column) {
      case kTsFont: {
        const CQvFont* font = gx::text::StyleFont(s);
        // The list starts at the name of the font actually loaded, which differs from the style's
        // file name when a substitute is in use. The name is cut at 255 characters, and without a
        // loaded font the file name serves.
        std::u16string name = font ? font->name.substr(0, 255) : s.FontFile();
        bool trueType = font && font->trueType;
        if (DlgSelectFont(this, name, trueType)) ts_.SetFont(s, name, trueType);
        // True even after a cancelled choice; Clicked then repaints and previews an unchanged
        // style.
        return true;
      }
      case kTsSolid: ts_.ToggleSolid(s); return true;
      default: return false;
    }
  }
  void Preview(GxDbTableRecord* record) override {
    previewed_ = static_cast<GxDbTextStyle*>(record);
    if (preview) preview->Show(previewed_, place_.sample);
  }
  void PreviewSample() override {
    place_.sample = sampleEdit_->text().left(63).toStdU16String();
    if (preview) preview->Show(previewed_, place_.sample);
  }

 private:
  void ContextMenu(GxDbTableRecord& clicked) {
    GxDbTableRecord* record = &clicked;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("text-style-menu"));
    // The command number travels as the action's data, so the captions can be translated without
    // affecting the dispatch.
    auto add = [&](int id, std::u16string_view key) { menu.addAction(Text(key))->setData(id); };
    add(2, u"DG_TS_M2_CURRENT");
    add(3, u"DG_TS_M2_NEW");
    // The caption follows the clicked record's mark, since the same command sets a mark or removes
    // it.
    add(4, (record->flags & kRecDeleted) ? u"DG_TS_M2_UNDELETE" : u"DG_TS_M2_DELETE");
    menu.addSeparator();
    add(8, u"DG_TS_M2_MONOWIDTH");
    QAction* chosen = menu.exec(QCursor::pos());
    // A menu closed without a choice gives a null action and command 0, which falls into the
    // default case and does nothing.
    RunMenuCommand(chosen ? chosen->data().toInt() : 0, record);
  }

  void MonoWidth(GxDbTextStyle& style) {
    const CQvFont* font = gx::text::StyleFont(style);
    // Five decimals instead of the usual three, with trailing zeros dropped: 0.61250 is offered as
    // "0.6125", and a style without a loaded font starts at "0.0".
    std::u16string value = StyleNumber(font ? font->monoWidth : 0.0, 5);
    // At the cursor when it lies inside the dialog, else centred on it.
    const QPoint cursor = QCursor::pos();
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    const bool atCursor = cursor.x() >= origin.x() && cursor.y() >= origin.y();
    if (!DlgInputText(this, atCursor ? cursor.x() : -1, atCursor ? cursor.y() : -1, GetLangStr(u"DG_TS_MONOW_TITLE"),
                      GetLangStr(u"DG_TS_MONOW_PROMPT"), value, 30))
      return;
    // The result is not tested. A width outside 0 to 3, such as 4, is refused by the model, and
    // the preview then shows the style as it was.
    ts_.SetMonoWidth(style, value);
    Preview(&style);
  }

  TextStylesModel& ts_;
  GxDbTextStyle* previewed_ = nullptr;
};

// Host events stay off while a style manager edits the tables.
class EventsSwitchedOff {
 public:
  // The earlier state is kept and put back, so events that were already off before the dialog stay
  // off afterwards.
  EventsSwitchedOff() : saved_(gxEventsEnable(0)) {}
  ~EventsSwitchedOff() { gxEventsEnable(saved_); }
  // A copy would restore the state a second time, possibly while the original still needs the
  // events off.
  EventsSwitchedOff(const EventsSwitchedOff&) = delete;
  EventsSwitchedOff& operator=(const EventsSwitchedOff&) = delete;

 private:
  int saved_;
};

}  // namespace

// Created on first use and never deleted. The dialog's constructor clears the grid and takes over
// its handlers, so only one point styles dialog may use it at a time.
CQvGridCtrl& PointStylesGrid() {
  static auto* grid = new CQvGridCtrl;
  return *grid;
}

CQvGridCtrl& TextStylesGrid() {
  static auto* grid = new CQvGridCtrl;
  return *grid;
}

bool PointStylesDialog(GxWindow& window) {
  GxDrawing* drawing = window.GetDrawing();
  // Nothing has been touched at this point. The caller gets false here just as for Cancel and
  // cannot tell the two apart.
  if (!window.CurrentBlock() || !drawing || !gx::WidgetsAvailableFor("point styles")) return false;
  EventsSwitchedOff quiet;
  // Use counts must be fresh before the dialog opens: the Status picture reads them, and used
  // styles are refused for deletion.
  drawing->CountUsage();
  PointStylesModel model(*drawing);
  // The edits take effect at once and stay on Cancel; with the removal at OK they
  // are one undo step.
  TableSessionStep step(*drawing, {&drawing->PntStyles()});
  int code = 0;
  {
    // The inner scope destroys the dialog before any record is removed. Its rows hold references
    // to the records, which would dangle if PurgeMarked ran while they still existed.
    PointStylesWidget dialog(window, model);
    code = dialog.Run();
    dialog.StoreWidths();
  }
  // The removal runs inside Record so that it falls into the same undo step as the edits. On
  // Cancel nothing is removed, but the edits are recorded all the same.
  if (code == kStylesOk) step.Record([&model] { model.PurgeMarked(); });
  else step.Record();
  window.Redraw();
  window.TakeFocus();
  return code == kStylesOk;
}

bool TextStylesDialog(GxWindow& window) {
  GxDrawing* drawing = window.GetDrawing();
  if (!window.CurrentBlock() || !drawing || !gx::WidgetsAvailableFor("text styles")) return false;
  EventsSwitchedOff quiet;
  // As in the point styles, this precedes the model and the dialog, which rely on the use counts.
  drawing->CountUsage();
  TextStylesModel model(*drawing);
  TableSessionStep step(*drawing, {&drawing->TextStyles()});
  step.LayOutTextsOnUndo();
  int code = 0;
  {
    // The rows and the preview have to be gone before Confirm removes marked styles, hence the
    // separate scope.
    TextStylesWidget dialog(window, model);
    code = dialog.Run();
    dialog.StoreWidths();
  }
  if (code != kStylesOk) {
    // The edits stay on Cancel, so the texts that use the styles take them too.
    const bool changed = step.Changed();
    // `changed` is read before the step is recorded. If nothing was edited, the fonts and texts of
    // the drawing are left alone, which spares laying out all its texts again.
    step.Record();
    if (changed) {
      drawing->UpdateWinFonts();
      drawing->RefreshTexts();
    }
  } else if (!model.Locked()) {
    // Confirm runs inside Record, so the removed styles belong to the same undo step as the cell
    // edits.
    step.Record([&model] { model.Confirm(); });
    window.UpdateFromBlock();
  } else {
    step.Record();
    model.Confirm();
    window.UpdateFromBlock();
  }
  window.Redraw();
  window.TakeFocus();
  return code == kStylesOk;
}

}  // namespace gx::dlg
