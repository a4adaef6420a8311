/*
 * Runs two modal dialogs, one that manages a drawing's layouts and one that edits the page of a
 * single layout. LayoutsDialog copies the layouts' pages and views, runs the list dialog over a
 * model whose edits reach the drawing at once, and afterwards compares with the copies to build
 * one undo step. The list lives in a single static grid that each opening fills again and leaves
 * empty, so its rows and callbacks must be gone before the dialog and model are. A click on a
 * paper cell opens the page dialog from within the list, and that one changes the page only on OK.
 */
#include "engine/dialogs/layouts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QPainter>
#include <QIcon>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/api/library_settings.h"
#include "engine/database/block.h"
#include "engine/database/db_constants.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/undo.h"
#include "engine/dialogs/dialog_frame.h"
#include "engine/dialogs/dialog_pictures.h"
#include "engine/dialogs/engine_dialog.h"
#include "engine/dialogs/layouts_model.h"
#include "engine/dialogs/table_session_step.h"
#include "engine/view/grid_list.h"
#include "engine/view/message_box.h"
#include "engine/view/widget_application.h"
#include "engine/view/window.h"
#include "shared/util/qv_stream.h"

namespace gx::dlg {

namespace {

QString OneDecimal(double v) { return QString::number(v, 'f', 1); }

// One layout of the list: name and object count as text, the order of every column
// from the model; a rename goes through the block table.
class CLoRow : public CQvTRow {
 public:
  // Holds references only, so the rows must go before the model does. The dialog's destructor
  // empties the grid while the model in LayoutsDialog still exists.
  CLoRow(GxDbBlock& block, LayoutsModel& model) : block_(block), model_(model) {}
  std::u16string GetText(CQvGridCtrl&, int columnId) const override {
    // The status and paper columns give empty text here because PaintCell draws them.
    return columnId == kLoName || columnId == kLoObjects ? model_.CellText(block_, columnId) : std::u16string();
  }
  void SetText(CQvGridCtrl&, int columnId, const std::u16string& text) override {
    if (columnId == kLoName) model_.Rename(block_, text);
  }
  int Compare(const CQvTRow& other, int columnId, bool ascending) const override {
    // The cast relies on Fill, which puts nothing but CLoRow objects into the grid. Descending
    // order flips the sign, so -1 becomes 1 and equal rows stay 0.
    const int c = model_.Compare(block_, static_cast<const CLoRow&>(other).block_, columnId);
    return ascending ? c : -c;
  }
  GxDbBlock& Block() const { return block_; }

 private:
  GxDbBlock& block_;
  LayoutsModel& model_;
};

// Name and object count are drawn by the grid from GetText; the other columns are owner drawn and
// come to the dialog through onDrawCell.
int LayoutColumnKind(int column) {
  return column == kLoName ? CQvGridColumn::kLeft
         : column == kLoObjects ? CQvGridColumn::kRight
                                : CQvGridColumn::kOwnerDrawn;
}

// Buttons and grid callbacks lead to the model, and the view is then brought up to date in one of
// two ways: Fill rebuilds the rows when a layout was added, while Repaint is enough when the rows
// stay and only their state changed.
class LayoutsWidget : public GxEngineDialog {
 public:
  LayoutsWidget(GxWindow& window, LayoutsModel& model, bool syncZoom)
      : GxEngineDialog(static_cast<QWidget*>(window.View()), 1941, 21, &PlaceOf(1941)), model_(model) {
    SetCloseCode(16);
    setSizeGripEnabled(true);
    setMinimumSize(400, 200);
    const auto& memory = Library().layoutsDialog;
    // A remembered size below the minimum is raised side by side: 0 x 0 opens as 400 x 200, and
    // 600 x 150 as 600 x 200.
    resize(std::max(memory.w, 400), std::max(memory.h, 200));
    auto tool = [this](int id, std::u16string_view tip, int picture) {
      auto* b = new QToolButton(this);
      b->setObjectName(QString::number(id));
      b->setIcon(QIcon(DialogPicture(picture)));
      b->setIconSize(QSize(16, 15));
      b->setToolTip(Text(tip).left(62));
      b->setFixedSize(22, 22);
      return b;
    };
    auto* add = tool(102, u"DG_LO_TT_NEWPAP", kPicTableNew);
    auto* del = tool(103, u"DG_LO_TT_DELETE", kPicTableDelete);
    auto* cur = tool(104, u"DG_LO_TT_CURRENT", kPicTableCurrent);
    currentLine_ = new QLabel(this);
    currentLine_->setObjectName(QStringLiteral("105"));
    CQvGridCtrl& grid = LayoutsGrid();
    grid.Clear();
    // The grid still has the columns of an earlier opening, and adding to them would give each
    // column twice.
    grid.RemoveAllColumns();
    constexpr std::u16string_view kTitles[kLoColumnCount] = {u"DG_LO_H_STATUS", u"DG_LO_H_NAME", u"DG_LO_H_PAGE",
                                                             u"DG_LO_H_ENTS"};
    for (int c = 0; c < kLoColumnCount; ++c) {
      const int stored = memory.columns[std::size_t(c)];
      // A stored width of 0 means that none was remembered, so the column takes its default width.
      grid.AddColumn(c, Text(kTitles[c]).toStdU16String(), stored > 0 ? stored : kLayoutColumnWidths[c],
                     LayoutColumnKind(c), true);
    }
    grid.onDrawCell = [this](QPainter& p, const QRect& inner, CQvGridCtrl&, CQvTRow* row, int column) {
      PaintCell(p, inner, static_cast<CLoRow*>(row)->Block(), column);
    };
    grid.onClick = [this](CQvGridCtrl&, CQvTRow* row, int column, bool& startEdit) {
      startEdit = Clicked(static_cast<CLoRow*>(row)->Block(), column);
    };
    grid.onDblClick = [this](CQvGridCtrl&, CQvTRow* row, int column, bool&) {
      // The paper column is left out because a click there already opens the page dialog.
      if (column != kLoPaper) MakeCurrent(static_cast<CLoRow*>(row)->Block());
    };
    grid_ = grid.CreateWidget(this);
    grid_->setObjectName(QStringLiteral("106"));
    sync_ = new QCheckBox(Text(u"DG_LO_SYNCZOOM"), this);
    sync_->setObjectName(QStringLiteral("107"));
    sync_->setChecked(syncZoom);
    QPushButton* ok = AddButton(901, u"DG_OK");
    QPushButton* cancel = AddButton(2, u"DG_CANCEL");
    QPushButton* help = AddButton(9, u"DG_HELP");
    connect(ok, &QPushButton::clicked, this, [this] { done(kEndOk); });
    auto* bar = new QHBoxLayout;
    bar->addWidget(add);
    bar->addWidget(del);
    bar->addWidget(cur);
    bar->addWidget(currentLine_, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(sync_);
    bottom->addStretch();
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    bottom->addWidget(help);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(grid_, 1);
    layout->addLayout(bottom);

    connect(add, &QToolButton::clicked, this, [this] {
      if (GxDbBlock* b = model_.NewLayout()) Fill(b);
    });
    connect(del, &QToolButton::clicked, this, [this] { Delete(); });
    connect(cur, &QToolButton::clicked, this, [this] {
      if (auto* row = static_cast<CLoRow*>(LayoutsGrid().CurrentRow())) MakeCurrent(row->Block());
    });
    // The shown block is not known yet, so this fill selects no row; SetShown fills again once it
    // can be asked.
    Fill(nullptr);
    HideHelpWithoutHost({901, 2});
  }

  ~LayoutsWidget() override {
    // The grid outlives the dialog: it lets go of the rows and of this dialog.
    CQvGridCtrl& grid = LayoutsGrid();
    grid.Clear();
    // The grid's child widget is destroyed later, by the Qt base class. With the callbacks
    // cleared, nothing it does by then can call into this dialog.
    grid.onDrawCell = nullptr;
    grid.onClick = nullptr;
    grid.onDblClick = nullptr;
  }

  bool SyncZoom() const { return sync_->isChecked(); }
  // Size and column widths for the next opening, while the library stays loaded.
  void Remember() const {
    auto& memory = Library().layoutsDialog;
    memory.w = width();
    memory.h = height();
    CQvGridCtrl& grid = LayoutsGrid();
    // The second limit keeps the index inside the grid as well as inside the stored array. The
    // widths are read from the grid, so they include what the user dragged.
    for (int c = 0; c < kLoColumnCount && c < grid.ColumnCount(); ++c)
      memory.columns[std::size_t(c)] = grid.GetColumn(c)->width;
  }

 private:
  // The layouts in tab order, without a sort column until a header is clicked.
  void Fill(const GxDbBlock* select) {
    CQvGridCtrl& grid = LayoutsGrid();
    grid.Clear();
    model_.Refill();
    // A given block wins over the one the window shows. With neither, no row is selected.
    const GxDbBlock* wanted = select ? select : (shown_ ? shown_() : nullptr);
    CLoRow* target = nullptr;
    for (GxDbBlock* b : model_.Rows()) {
      auto row = std::make_unique<CLoRow>(*b, model_);
      if (b == wanted) target = row.get();
      // The move hands over ownership without moving the row itself, so the target pointer stays
      // valid after this line.
      grid.AddRow(std::move(row));
    }
    grid.SetCurrentColumn(kLoName);
    grid.ClearSortColumn();
    grid.Refill();
    if (target) {
      grid.SelectRow(target);
      // Marked as well as made current, because Delete looks at marked rows before it falls back
      // to the current one.
      target->SetMarked(true);
    }
    Repaint();
  }
  // The block the view window shows, asked afresh (a make-current changes it).
  std::function<const GxDbBlock*()> shown_;

 public:
  // To be called before Run: until then no row can show the current picture, and none is selected
  // on opening.
  void SetShown(std::function<const GxDbBlock*()> shown) {
    shown_ = std::move(shown);
    Fill(nullptr);
  }

 private:
  void Repaint() {
    currentLine_->setText(QString::fromStdU16String(model_.CurrentLine()));
    setWindowTitle(QString::fromStdU16String(model_.Title()));
    LayoutsGrid().Repaint();
  }

  // The status picture 2 pixels from the cell's left edge and 1 below its top; the
  // paper cell shows its text.
  void PaintCell(QPainter& p, const QRect& inner, const GxDbBlock& b, int column) {
    if (column == kLoStatus) {
      const GxDbBlock* shown = shown_ ? shown_() : nullptr;
      // The first match wins. A current layout with five objects gets the current picture, and a
      // deleted one with objects gets the deleted picture, not the used one.
      p.drawPixmap(inner.left() + 1, inner.top(),
                   DialogPicture(&b == shown                         ? kPicRecordCurrent
                                 : (b.flags & kRecDeleted)           ? kPicRecordDeleted
                                 : LayoutsModel::ObjectCount(b) > 0 ? kPicRecordUsed
                                                                     : kPicRecordUnused));
    } else if (column == kLoPaper) {
      p.drawText(inner.adjusted(1, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                 QString::fromStdU16String(model_.CellText(b, kLoPaper)));
    }
  }

  void Delete() {
    // Only the first marked row in list order (else the current one).
    CQvGridCtrl& grid = LayoutsGrid();
    GxDbBlock* b = nullptr;
    // The test of b ends the loop at the first hit: with rows 2 and 4 marked, only row 2 is
    // deleted.
    for (int i = 0; i < grid.DisplayCount() && !b; ++i)
      if (grid.GetRow(i)->marked) b = &static_cast<CLoRow*>(grid.GetRow(i))->Block();
    if (!b && grid.CurrentRow()) b = &static_cast<CLoRow*>(grid.CurrentRow())->Block();
    if (!b) return;
    const std::u16string warning = model_.Delete(*b);
    if (!warning.empty()) MessageBoxService().Show(this, warning, EngineCaption(), kMbOk | kMbIconWarning);
    // The list is not filled again, so the row stays in place and its status picture can show the
    // deletion mark.
    Repaint();
    // Clicking the tool button may have taken the focus, so it goes back to the list for the
    // keyboard.
    grid_->setFocus();
  }

  void MakeCurrent(GxDbBlock& b) {
    std::u16string refusal;
    // A failure without a text is passed over silently, and the repaint follows in either case.
    if (!model_.MakeCurrent(b, refusal) && !refusal.empty())
      MessageBoxService().Show(this, refusal, EngineCaption(), kMbOk | kMbIconWarning);
    Repaint();
  }

  // True when the name's editor is to open: a second click on a paper layout's name.
  bool Clicked(GxDbBlock& clicked, int column) {
    GxDbBlock* b = &clicked;
    if (column == kLoName) {
      // Clicks on the names A, A, B give false, true, false: the editor opens only when the same
      // block was also the last name clicked. Blocks of any other kind never open it, even on a
      // second click.
      const bool edit = lastNameClick_ == b && b->BlockKind() == kBlockLayout;
      lastNameClick_ = b;
      return edit;
    }
    // A click in these columns breaks the pair, so the next click on the name counts as a first
    // one again. The paper column leaves the memory as it is.
    if (column == kLoStatus || column == kLoObjects) lastNameClick_ = nullptr;
    if (column == kLoPaper && b->BlockKind() == kBlockLayout && !model_.Locked()) {
      // Works on the block's own page, so an accepted change is in force at once and is not taken
      // back by Cancel in the list dialog.
      DlgPageSetup(grid_, b->page);
      Repaint();
    }
    return false;
  }

  LayoutsModel& model_;
  QLabel* currentLine_;
  QWidget* grid_;
  QCheckBox* sync_;
  // Only compared with other addresses, never read through.
  const GxDbBlock* lastNameClick_ = nullptr;
};

class PageSetupWidget : public GxEngineDialog {
 public:
  PageSetupWidget(QWidget* owner, PageSetupModel& model)
      : GxEngineDialog(owner, 1942, 34, &PlaceOf(1942)), model_(model) {
    SetCloseCode(kEndCancel);
    setWindowTitle(Text(u"DG_PAGEPROP"));
    auto* name = new QLabel(Text(u"DG_PG_NAME"), this);
    name->setObjectName(QStringLiteral("101"));
    auto* sizeBox = new QGroupBox(Text(u"DG_PG_SIZE"), this);
    sizeBox->setObjectName(QStringLiteral("103"));
    list_ = new QComboBox(sizeBox);
    list_->setObjectName(QStringLiteral("104"));
    // The position in the list is the model's entry number: 0 is custom, the paper table follows
    // from 1, and unlimited comes last. Any change to this order must be made in the model too.
    list_->addItem(Text(u"PAPER_CUSTOM"));
    for (const GxPaperRow& row : PaperTable()) list_->addItem(Text(row.key));
    list_->addItem(Text(u"PAPER_UNLIMITED"));
    auto* wl = new QLabel(Text(u"DG_PG_WIDTH"), sizeBox);
    wl->setObjectName(QStringLiteral("105"));
    width_ = new QLineEdit(OneDecimal(model.Width()), sizeBox);
    width_->setObjectName(QStringLiteral("106"));
    auto* hl = new QLabel(Text(u"DG_PG_HEIGHT"), sizeBox);
    hl->setObjectName(QStringLiteral("107"));
    height_ = new QLineEdit(OneDecimal(model.Height()), sizeBox);
    height_->setObjectName(QStringLiteral("108"));
    orient_ = new QGroupBox(Text(u"DG_PG_ORIENT"), this);
    orient_->setObjectName(QStringLiteral("109"));
    book_ = new QRadioButton(Text(u"DG_PG_BOOK"), orient_);
    book_->setObjectName(QStringLiteral("110"));
    album_ = new QRadioButton(Text(u"DG_PG_ALBUM"), orient_);
    album_->setObjectName(QStringLiteral("111"));
    (model.Album() ? album_ : book_)->setChecked(true);
    QPushButton* ok = AddButton(1, u"DG_OK");
    ok->setDefault(true);
    QPushButton* cancel = AddButton(2, u"DG_CANCEL");
    QPushButton* help = AddButton(9, u"DG_HELP");
    auto* grid = new QGridLayout(sizeBox);
    grid->addWidget(list_, 0, 0, 1, 2);
    grid->addWidget(wl, 1, 0);
    grid->addWidget(width_, 1, 1);
    grid->addWidget(hl, 2, 0);
    grid->addWidget(height_, 2, 1);
    auto* ol = new QVBoxLayout(orient_);
    ol->addWidget(book_);
    ol->addWidget(album_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(name);
    layout->addWidget(sizeBox);
    layout->addWidget(orient_);
    layout->addLayout(buttons);
    // Set before the signal is connected, so showing the stored paper does not count as a choice
    // by the user.
    list_->setCurrentIndex(model.Entry());
    connect(list_, &QComboBox::currentIndexChanged, this, [this](int entry) {
      // Asked before Choose, which can change the answer.
      const bool wasCustom = model_.SizeEditable();
      model_.Choose(entry);
      // Only a move to custom from an entry with locked fields fills them from the model; in other
      // cases the text in the fields stays.
      if (entry == 0 && !wasCustom) {
        width_->setText(OneDecimal(model_.Width()));
        height_->setText(OneDecimal(model_.Height()));
      }
      Enable();
    });
    // One change of orientation sends toggled from both buttons, off from one and on from the
    // other. Acting on "on" alone sets the model once.
    connect(book_, &QRadioButton::toggled, this, [this](bool on) {
      if (on) model_.SetAlbum(false);
    });
    connect(album_, &QRadioButton::toggled, this, [this](bool on) {
      if (on) model_.SetAlbum(true);
    });
    Enable();
  }
  double TypedWidth() const { return Typed(width_); }
  double TypedHeight() const { return Typed(height_); }

 private:
  static double Typed(const QLineEdit* e) {
    // The typed text is read only when the caller asks for it after OK. The value starts at 0.0,
    // so it is defined even if nothing gets stored.
    double v = 0.0;
    ReadDouble(e->text().toStdU16String(), v, 7);
    return v;
  }
  void Enable() {
    // The numbers are the object names given above: both size fields and their labels, so a label
    // is greyed together with its field.
    for (int id : {105, 106, 107, 108}) Control(id)->setEnabled(model_.SizeEditable());
    orient_->setEnabled(model_.OrientationEditable());
  }

  PageSetupModel& model_;
  QComboBox* list_;
  QLineEdit* width_;
  QLineEdit* height_;
  QGroupBox* orient_;
  QRadioButton* book_;
  QRadioButton* album_;
};

}  // namespace

CQvGridCtrl& LayoutsGrid() {
  // Created on the first call and never deleted, so columns and widths outlast each dialog.
  static auto* grid = new CQvGridCtrl;
  return *grid;
}

bool DlgPageSetup(QWidget* owner, GxPageSetup& page) {
  if (!gx::WidgetsAvailableFor("page setup")) return false;
  PageSetupModel model(page);
  PageSetupWidget dialog(owner, model);
  if (dialog.Run() != kEndOk) return false;
  // The sizes are read from the widgets while the dialog still exists. On any other ending the
  // page is not touched.
  model.Apply(page, dialog.TypedWidth(), dialog.TypedHeight());
  return true;
}

namespace {

// What a layout keeps beside its record data: the page (name, paper, tab order)
// and the saved view. A record's state copy has no block kind and so no page.
struct LayoutPage {
  // The id stands in for a pointer: undo looks the block up again and can tell when it is no
  // longer there.
  std::int64_t id;
  GxPageSetup page;
  GxExtents view;
};

// Puts page and view into one byte string, so that two states can be compared with ==. A field not
// written here would go unnoticed: a change to it alone would make no undo record.
std::vector<std::uint8_t> PageBytes(const GxPageSetup& p, const GxExtents& view) {
  CQvStream s;
  s.OpenMemoryWrite();
  s.WriteString(p.layoutName);
  s.WriteInt32(p.paperId);
  s.WriteByte(p.landscape);
  s.WriteByte(p.hasPaper);
  s.WriteDouble(p.paperWidth);
  s.WriteDouble(p.paperHeight);
  s.WriteInt32(p.tabOrder);
  view.WriteTo(s);
  return s.TakeMemory();
}

std::vector<LayoutPage> LayoutPages(GxDrawing& d) {
  std::vector<LayoutPage> pages;
  for (GxDbTableRecord* r = d.Blocks().First(); r; r = GxDbSymbolTable::NextOf(r)) {
    auto* b = static_cast<GxDbBlock*>(r);
    if (b->BlockKind() == kBlockLayout) pages.push_back({b->Id(), b->page, b->savedView});
  }
  return pages;
}

// The pages and views of the layouts a session changed, set back and again.
class CUndoLayoutPages final : public CUndoRecord {
 public:
  CUndoLayoutPages(std::vector<LayoutPage> before, std::vector<LayoutPage> after)
      : CUndoRecord(kUndoTableRecord), before_(std::move(before)), after_(std::move(after)) {}
  void Undo(GxDrawing& d) override { Apply(d, before_); }
  void Redo(GxDrawing& d) override { Apply(d, after_); }
  // The ids of the first list are enough, since ChangedPages fills both lists with the same blocks
  // in the same order.
  void HeldRecordIds(std::vector<std::int64_t>& out) const override {
    for (const LayoutPage& p : before_) out.push_back(p.id);
  }

 private:
  static void Apply(GxDrawing& d, const std::vector<LayoutPage>& pages) {
    for (const LayoutPage& p : pages) {
      auto* b = static_cast<GxDbBlock*>(d.Blocks().FindById(p.id));
      // A block that is gone marks the step as failed, but the remaining layouts are still set.
      if (!b) {
        d.Undo().NoteStepFailed();
        continue;
      }
      b->page = p.page;
      b->savedView = p.view;
    }
  }
  std::vector<LayoutPage> before_, after_;
};

// The changed pages among those taken before: empty lists when none changed.
std::pair<std::vector<LayoutPage>, std::vector<LayoutPage>> ChangedPages(GxDrawing& d,
                                                                         const std::vector<LayoutPage>& before) {
  std::pair<std::vector<LayoutPage>, std::vector<LayoutPage>> out;
  for (const LayoutPage& old : before) {
    auto* b = static_cast<GxDbBlock*>(d.Blocks().FindById(old.id));
    // Layouts created during the session are not in the earlier list and so are not compared. With
    // three layouts and a new paper size on the second, each result list holds one entry.
    if (!b || PageBytes(b->page, b->savedView) == PageBytes(old.page, old.view)) continue;
    out.first.push_back(old);
    out.second.push_back({old.id, b->page, b->savedView});
  }
  return out;
}

}  // namespace

bool LayoutsDialog(GxWindow& window) {
  GxDrawing* drawing = window.GetDrawing();
  // Returns before the usage count and before anything is copied.
  if (!drawing || !gx::WidgetsAvailableFor("layouts manager")) return false;
  drawing->CountUsage();
  LayoutsModel model(*drawing, window);
  // New layouts, delete marks, renames and paper sizes take effect at once and stay
  // on Cancel; with the views OK copies they are one undo step.
  TableSessionStep step(*drawing, {&drawing->Blocks()}, [](const GxDbTableRecord& r) {
    const std::uint8_t kind = static_cast<const GxDbBlock&>(r).BlockKind();
    return kind == 1 || kind == 2;
  });
  // Taken before the dialog runs, because its edits go straight into the blocks.
  const std::vector<LayoutPage> pages = LayoutPages(*drawing);
  int code = 0;
  bool sync = drawing->syncZoom != 0;
  {
    // The inner scope ends the dialog, and with it the grid's rows, before the undo step is
    // recorded. Everything needed later is copied out first.
    LayoutsWidget dialog(window, model, sync);
    dialog.SetShown([&window] { return window.CurrentBlock(); });
    code = dialog.Run();
    sync = dialog.SyncZoom();
    dialog.Remember();
  }
  if (code == kEndOk) {
    drawing->syncZoom = sync ? 1 : 0;
    // Done before the pages are compared, so the views it changes fall into the same undo step. On
    // Cancel neither the setting nor the views change.
    if (sync) model.SynchronizeZoom();
  }
  auto changed = ChangedPages(*drawing, pages);
  // Read before the lists are moved into the undo record, which leaves them empty.
  const bool pagesChanged = !changed.first.empty();
  step.Record(
      [&] {
        if (pagesChanged)
          drawing->Undo().Add(std::make_unique<CUndoLayoutPages>(std::move(changed.first), std::move(changed.second)));
      },
      pagesChanged);
  // Refreshes the window from its block only after OK, whereas the focus returns to it after
  // Cancel too.
  if (code == kEndOk) window.UpdateFromBlock();
  window.TakeFocus();
  return code == kEndOk;
}

}  // namespace gx::dlg
