/*
 * Two modal dialogs for linetypes: one reads a linetype file into a list and loads the chosen rows
 * into a drawing, the other lists a drawing's linetypes, edits them through a model and previews
 * the selected one. The manager can open the loader and refills its list when something was
 * loaded. Both lists live in process-wide grids that outlast the dialogs, so each constructor sets
 * its grid up afresh and each destructor empties it and drops the callbacks. The manager runs
 * inside a session step that is recorded after the dialog object is gone, and linetypes marked
 * deleted are purged only on OK.
 */
#include "engine/dialogs/linetype_dialogs.h"

#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QIcon>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "engine/api/library_settings.h"
#include "engine/api/vextral64.h"
#include "engine/api/window/window_api.h"
#include "engine/core/object_registry.h"
#include "engine/database/block.h"
#include "engine/database/db_constants.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/layer_tables.h"
#include "engine/dialogs/ask_yes_no_all.h"
#include "engine/dialogs/dialog_frame.h"
#include "engine/dialogs/dialog_pictures.h"
#include "engine/dialogs/dialog_memory.h"
#include "engine/dialogs/engine_dialog.h"
#include "engine/dialogs/layer_manager_model.h"
#include "engine/dialogs/linetype_load_model.h"
#include "engine/dialogs/linetype_manager_model.h"
#include "engine/dialogs/table_session_step.h"
#include "engine/entities/line.h"
#include "engine/view/grid_list.h"
#include "engine/view/message_box.h"
#include "engine/view/prompt_services.h"
#include "engine/view/widget_application.h"
#include "engine/view/window.h"

namespace gx::dlg {

namespace {

// Where the next file pick starts: the program folder at first, then whatever folder the last
// accepted pick left in its request.
std::u16string& LinetypeFolder() {
  static std::u16string folder;
  return folder;
}

// Tells the first call of CurrentLinetypeFile() from later ones. The path itself cannot serve for
// that, since callers may assign any text to it.
bool g_linetypeFileSet = false;

// The current file and the folder change only on an accepted pick with a path; a cancelled one
// returns false and leaves both as they were.
bool PickLinetypeFile(QWidget* owner, std::u16string_view filter) {
  if (LinetypeFolder().empty()) LinetypeFolder() = Library().programFolder;
  GxFileRequest request;
  request.filter = std::u16string(filter);
  request.defaultExt = u"lin";
  request.folder = LinetypeFolder();
  request.owner = owner;
  if (!FileDialogService().OpenFile(request) || request.path.empty()) return false;
  CurrentLinetypeFile() = request.path.substr(0, 255);
  LinetypeFolder() = request.folder;
  return true;
}

// ---- Load linetypes ----------------------------------------------------------------------

// One linetype of the file: its texts, and its place in the file for the load order.
// Only the name orders the list.
class CLltRow : public CQvTRow {
 public:
  // The row keeps its own copy of the texts, so the grid does not depend on the dialog's vector
  // staying in place.
  CLltRow(const LinetypeFileRow& row, std::size_t fileIndex) : row_(row), fileIndex_(fileIndex) {}
  std::u16string GetText(CQvGridCtrl&, int columnId) const override {
    return columnId == 0 ? row_.name : columnId == 1 ? row_.description : row_.definition;
  }
  // The file's texts are read-only here, so an edit is dropped.
  void SetText(CQvGridCtrl&, int, const std::u16string&) override {}
  // Names compare by UTF-16 code unit, so case counts: "B" (66) comes before "a" (97). Descending
  // order flips the sign, -1 to 1. The cast holds because this grid is filled with CLltRow rows
  // only.
  int Compare(const CQvTRow& other, int columnId, bool ascending) const override {
    if (columnId != 0) return 0;
    const std::u16string& a = row_.name;
    const std::u16string& b = static_cast<const CLltRow&>(other).row_.name;
    const int c = a < b ? -1 : (b < a ? 1 : 0);
    return ascending ? c : -c;
  }
  std::size_t FileIndex() const { return fileIndex_; }

 private:
  LinetypeFileRow row_;
  std::size_t fileIndex_;
};

// Only gathers the choice. DlgLoadLinetypes() reads Chosen() after Run() has ended, so the dialog
// object has to live until the load is done.
class LoadLinetypesDialog : public GxEngineDialog {
 public:
  explicit LoadLinetypesDialog(QWidget* owner) : GxEngineDialog(owner, 1925, 14, &PlaceOf(1925)) {
    SetCloseCode(16);
    setSizeGripEnabled(true);
    setMinimumSize(400, 200);
    resize(600, 400);
    setWindowTitle(Text(u"DG_LOADLTYPES"));
    QPushButton* file = AddButton(111, u"DG_LLT_FILE");
    path_ = new QLineEdit(this);
    path_->setObjectName(QStringLiteral("112"));
    path_->setReadOnly(true);
    auto* available = new QLabel(Text(u"DG_LLT_AVAILABLE"), this);
    available->setObjectName(QStringLiteral("113"));
    static const int widths[] = {100, 150, 150};
    static constexpr std::u16string_view kTitles[] = {u"DG_LLT_H_NAME", u"DG_LLT_H_DESCR", u"DG_LLT_H_FORMAT"};
    CQvGridCtrl& grid = LinetypeLoadGrid();
    // The grid still has the columns of an earlier opening; without removing them the three below
    // would be added on top.
    grid.Clear();
    grid.RemoveAllColumns();
    const DialogSizeMemory& memory = SizeMemoryOf(1925);
    for (int c = 0; c < 3; ++c) {
      // A kept width of 0, or none kept for this column, falls back to the default: kept widths
      // {120, 0} give 120, 150 and 150.
      const int kept = c < static_cast<int>(memory.columns.size()) ? memory.columns[static_cast<std::size_t>(c)] : 0;
      // Only the Name column sorts; each click on its header turns the order round.
      grid.AddColumn(c, Text(kTitles[c]).toStdU16String(), kept > 0 ? kept : widths[c], CQvGridColumn::kLeft, c == 0);
    }
    // Ends like OK. The callback captures this dialog, which is why the destructor has to drop it.
    grid.onDblClick = [this](CQvGridCtrl&, CQvTRow*, int, bool&) { done(kEndOk); };
    grid.onEnter = [](CQvGridCtrl&, CQvTRow*, int, bool&) {};  // no cell is edited
    grid_ = grid.CreateWidget(this);
    grid_->setObjectName(QStringLiteral("105"));
    // Stands after resize(600, 400), which would otherwise overwrite a size recalled from the last
    // opening.
    RecallDialogSize(this, nullptr, 1925);
    QPushButton* ok = AddButton(1, u"DG_OK");
    ok->setDefault(true);
    QPushButton* cancel = AddButton(2, u"DG_CANCEL");
    QPushButton* help = AddButton(9, u"DG_HELP");
    auto* top = new QHBoxLayout;
    top->addWidget(file);
    top->addWidget(path_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(available);
    layout->addWidget(grid_, 1);
    layout->addLayout(buttons);
    connect(file, &QPushButton::clicked, this, [this] {
      if (PickLinetypeFile(this, u"Linetype  (*.lin)|*.lin|")) Read();
    });
    // Needs path_ and the grid's columns, so it runs once both are in place.
    Read();
  }
  // The grid lives on after this object, so the rows go and so does the callback that points to
  // this dialog.
  ~LoadLinetypesDialog() override {
    CQvGridCtrl& grid = LinetypeLoadGrid();
    grid.Clear();
    grid.onDblClick = nullptr;
    grid.onEnter = nullptr;
  }

  /// The chosen rows (the marked ones, else the current one) in the file's order.
  std::vector<LinetypeFileRow> Chosen() const {
    // The walk follows the shown order and the sort restores the file's. With DASHED at 0 and
    // CENTERX at 1 in the file, the list shows CENTERX first, picked becomes {1, 0}, and sorting
    // gives {0, 1}: DASHED loads first and CENTERX last. An empty list gives an empty result.
    CQvGridCtrl& grid = LinetypeLoadGrid();
    std::vector<std::size_t> picked;
    for (int i = 0; i < grid.DisplayCount(); ++i)
      if (grid.GetRow(i)->marked) picked.push_back(static_cast<CLltRow*>(grid.GetRow(i))->FileIndex());
    if (picked.empty() && grid.CurrentRow()) picked.push_back(static_cast<CLltRow*>(grid.CurrentRow())->FileIndex());
    std::sort(picked.begin(), picked.end());
    std::vector<LinetypeFileRow> out;
    // The indices fit rows_ because Show() rebuilds the grid's rows each time Read() replaces the
    // vector.
    for (std::size_t i : picked) out.push_back(rows_[i]);
    return out;
  }

 private:
  // Reads into a local vector first, so a failed read leaves rows_, the list and the path field on
  // the last file that could be read.
  void Read() {
    std::vector<LinetypeFileRow> rows;
    if (!ReadLinetypeFile(CurrentLinetypeFile(), rows)) return;  // the list keeps its rows
    rows_ = std::move(rows);
    Show();
    path_->setText(QString::fromStdU16String(CurrentLinetypeFile()));
  }

  // Shown sorted by name; the rows keep their place in the file for Chosen().
  void Show() {
    CQvGridCtrl& grid = LinetypeLoadGrid();
    grid.Clear();
    for (std::size_t i = 0; i < rows_.size(); ++i) grid.AddRow(std::make_unique<CLltRow>(rows_[i], i));
    grid.SetSortColumn(0);
    grid.Refill();
  }

  QLineEdit* path_;
  QWidget* grid_;
  std::vector<LinetypeFileRow> rows_;  // in the file's order
};

}  // namespace

// Created on the first call and not deleted at exit, so no grid destructor runs after the widget
// application is gone. Callers must not delete it.
CQvGridCtrl& LinetypeLoadGrid() {
  static auto* grid = new CQvGridCtrl;
  return *grid;
}

// The first call copies the library's default, and later changes of that setting are not picked
// up. Since the caller gets a reference, it may assign a path even in its very first call: the
// default is written first, the assignment then replaces it and stays.
std::u16string& CurrentLinetypeFile() {
  static std::u16string file;
  if (!g_linetypeFileSet) {
    g_linetypeFileSet = true;
    file = Library().defaultLinetypeFile;
  }
  return file;
}

// On a false return `last` keeps the value the caller gave it; `reloaded` is cleared at once,
// before anything can fail.
bool DlgLoadLinetypes(QWidget* owner, GxDrawing& drawing, GxDbLinetype*& last, bool& reloaded) {
  reloaded = false;
  if (!gx::WidgetsAvailableFor("load linetypes")) return false;
  // With the current file missing, the user must first pick another one; cancelling that ends the
  // call before the dialog is built.
  if (!QFileInfo::exists(QString::fromStdU16String(CurrentLinetypeFile())) &&
      !PickLinetypeFile(owner, u"Linetype pattern file  (*.lin)|*.lin|"))
    return false;
  LoadLinetypesDialog dialog(owner);
  const int code = dialog.Run();
  // Size and widths are kept before the end code is looked at, so a cancelled dialog is remembered
  // too.
  KeepDialogSize(&dialog, nullptr, 1925);
  {
    CQvGridCtrl& grid = LinetypeLoadGrid();
    DialogSizeMemory& memory = SizeMemoryOf(1925);
    memory.columns.assign(static_cast<std::size_t>(grid.ColumnCount()), 0);
    for (int c = 0; c < grid.ColumnCount(); ++c) memory.columns[static_cast<std::size_t>(c)] = grid.GetColumn(c)->width;
  }
  if (code != kEndOk) return false;
  // The dialog has ended but the object still exists: it supplies the chosen rows and is the owner
  // of the reload question.
  const LinetypeLoadResult result =
      LoadLinetypes(drawing, dialog.Chosen(), [&dialog](const std::u16string& name) {
        return DlgAskYesNoAll(&dialog, GetLangStr(u"DG_LLT_RELOAD"),
                              FormatText(GetLangStr(u"DG_LLT_LOADED"), {u"\"" + name + u"\""}));
      });
  // When the load names no linetype, the caller's value stands. The manager passes null, so its
  // refill then selects the drawing's current linetype.
  if (result.last) last = result.last;
  reloaded = result.reloaded;
  return result.count > 0;
}

// ---- Linetype manager --------------------------------------------------------------------

namespace {

// The preview: a line in a drawing of its own, shown in a view-only engine window,
// so the edited drawing gets no block, no undo step and no modified mark.
class LinetypePreview {
 public:
  explicit LinetypePreview(QWidget* frame) : frame_(frame) {
    scratch_.InitNew();
    // Color 7, which the line gets below, is made white and the background black, so the line
    // stands out whatever the edited drawing uses.
    scratch_.color7 = 0xFFFFFF;
    scratch_.modelBackground = 0;
    line_ = static_cast<GxDbLine*>(scratch_.ModelSpace()->NewEntity(kTypeLine));
    if (line_) {
      // Assigning through the CGeLine base sets the geometry and leaves the entity's other data
      // alone.
      static_cast<CGeLine&>(*line_) = CGeLine(CGePoint(0, 0), CGePoint(100, 0));
      line_->color = PaletteColor(7);
      line_->UpdateExtents();
    }
    // The window may fail to open. The handle then stays null, and the destructor and Fit() skip
    // their work.
    window_ = gxCreateWindow(frame, 0);
    if (window_) {
      gxPropPutInt(window_, 301, 7);
      gxPropPutBool(window_, 356, 1);
      gxPropPutBool(window_, 352, 0);
      gxWndSetBlock(window_, HandleOf(scratch_.ModelSpace()));
    }
  }
  // This body runs before the members are destroyed, so the window is gone before scratch_, the
  // drawing it shows.
  ~LinetypePreview() {
    if (window_) gxDeleteWindow(window_);
  }
  // A copy would hold the same window handle and delete it a second time.
  LinetypePreview(const LinetypePreview&) = delete;
  LinetypePreview& operator=(const LinetypePreview&) = delete;

  // With no linetype the preview keeps showing the last one.
  void Show(const GxDbLinetype* linetype) {
    if (!line_ || !linetype) return;
    GxDbTableRecord* copy = scratch_.Linetypes().FindOrCopy(*linetype);
    if (auto* own = static_cast<GxDbLinetype*>(copy)) {
      // FindOrCopy() may return a record that an earlier Show() brought in. Copying again takes
      // over edits made since, such as a new scale.
      own->CopyFrom(*linetype);
      line_->linetype = own;
    }
    // The line starts at x = 0, so x2 is its length. The line's extents and then the block's must
    // be renewed before Fit(), which zooms to them.
    line_->x2 = LinetypeManagerModel::PreviewLength(*linetype);
    line_->UpdateExtents();
    scratch_.ModelSpace()->RecalcExtents();
    Fit();
  }
  // Runs after each change of the line and each resize of the dialog, since the engine window does
  // not take its size from the frame by itself here.
  void Fit() {
    if (!window_) return;
    gxWndResize(window_, 0, 0, frame_->width(), frame_->height());
    // The extents, then a margin: the line fills 95 % of the strip.
    if (GxWindow* w = gx::WindowOfHandle(window_)) {
      w->ZoomExtents();
      // On a strip 400 pixels wide the line then spans 380 and leaves 10 at either end.
      w->ZoomBy(0.95);
    }
    gxWndRedraw(window_);
  }
  double LineLength() const { return line_ ? line_->x2 : 0.0; }

 private:
  // Not owned; it belongs to the dialog and must outlive this preview.
  QWidget* frame_;
  GxDrawing scratch_;
  GxDbLine* line_ = nullptr;
  GXHANDLE window_ = nullptr;
};

// One linetype of the manager's list: its texts, edits and order from the model.
class CLtRow : public CQvTRow {
 public:
  CLtRow(GxDbLinetype& linetype, LinetypeManagerModel& model) : linetype_(linetype), model_(model) {}
  std::u16string GetText(CQvGridCtrl&, int columnId) const override {
    std::u16string text;
    model_.CellText(linetype_, columnId, text);
    return text;
  }
  void SetText(CQvGridCtrl&, int columnId, const std::u16string& text) override {
    model_.SetCellText(linetype_, columnId, text);
  }
  // The model compares in ascending sense and the sign gives the direction. The grid must hold
  // CLtRow rows only.
  int Compare(const CQvTRow& other, int columnId, bool ascending) const override {
    const int c = model_.Compare(linetype_, static_cast<const CLtRow&>(other).linetype_, columnId);
    return ascending ? c : -c;
  }
  GxDbLinetype& Linetype() const { return linetype_; }

 private:
  // References, not copies: the linetype and the model must outlive the row. Linetypes marked
  // deleted are therefore purged only after the dialog has emptied the grid.
  GxDbLinetype& linetype_;
  LinetypeManagerModel& model_;
};

// A click in the scale cell keeps the other marked rows (0x100), as the layer
// manager's state cells do.
int LinetypeColumnKind(int column) {
  // The status cell has no text to show; the dialog's onDrawCell callback paints its picture.
  if (column == kLtStatus) return CQvGridColumn::kOwnerDrawn;
  if (column == kLtScale) return CQvGridColumn::kRight | CQvGridColumn::kKeepMarks;
  return column == kLtLength || column == kLtRefs ? CQvGridColumn::kRight : CQvGridColumn::kLeft;
}

class LinetypesDialogWidget : public GxEngineDialog {
 public:
  LinetypesDialogWidget(GxWindow& window, LinetypeManagerModel& model)
      : GxEngineDialog(static_cast<QWidget*>(window.View()), 1924, 13, &PlaceOf(1924)), window_(window), model_(model) {
    SetCloseCode(16);
    setSizeGripEnabled(true);
    setMinimumSize(400, 200);
    resize(600, 400);
    auto tool = [this](int id, std::u16string_view tip, int picture) {
      auto* b = new QToolButton(this);
      b->setObjectName(QString::number(id));
      b->setIcon(QIcon(DialogPicture(picture)));
      b->setIconSize(QSize(16, 15));
      b->setToolTip(Text(tip).left(62));
      b->setFixedSize(22, 22);
      return b;
    };
    auto* load = tool(101, u"DG_LT_TT_NEW", kPicTableNew);
    auto* del = tool(102, u"DG_LT_TT_DELETE", kPicTableDelete);
    auto* cur = tool(103, u"DG_LT_TT_CURRENT", kPicTableCurrent);
    currentLine_ = new QLabel(this);
    currentLine_->setObjectName(QStringLiteral("104"));
    CQvGridCtrl& grid = LinetypeManagerGrid();
    grid.Clear();
    grid.RemoveAllColumns();
    constexpr std::u16string_view kTitles[kLtColumnCount] = {u"DG_LT_H_STATUS", u"DG_LT_H_NAME",  u"DG_LT_H_PATLEN",
                                                             u"DG_LT_H_SCALE",  u"DG_LT_H_REFS",  u"DG_LT_H_DESCR",
                                                             u"DG_LT_H_FORMAT"};
    const DialogSizeMemory& memory = SizeMemoryOf(1924);
    for (int c = 0; c < kLtColumnCount; ++c) {
      const int kept = c < static_cast<int>(memory.columns.size()) ? memory.columns[static_cast<std::size_t>(c)] : 0;
      // Unlike in the load dialog, every column here sorts.
      grid.AddColumn(c, Text(kTitles[c]).toStdU16String(), kept > 0 ? kept : kLinetypeColumnWidths[c],
                     LinetypeColumnKind(c), true);
    }
    // The first match wins. The current linetype shows its check even when marked deleted, and a
    // marked one with a use count of 3 shows the deleted picture, not the used one.
    grid.onDrawCell = [this](QPainter& p, const QRect& inner, CQvGridCtrl&, CQvTRow* row, int) {
      const GxDbLinetype& l = static_cast<CLtRow*>(row)->Linetype();
      const GxDbTableRecord* current = model_.Drawing().Linetypes().Current();
      // The status picture 2 pixels from the cell's left edge and 1 below its top.
      p.drawPixmap(inner.left() + 1, inner.top(),
                   DialogPicture(&l == current             ? kPicRecordCurrent
                                 : (l.flags & kRecDeleted) ? kPicRecordDeleted
                                 : l.useCount > 0          ? kPicRecordUsed
                                                           : kPicRecordUnused));
    };
    grid.onClick = [this](CQvGridCtrl&, CQvTRow* row, int column, bool& startEdit) {
      startEdit = Clicked(static_cast<CLtRow*>(row)->Linetype(), column);
    };
    // Acts in the columns up to and including the scale; a double click further right changes
    // nothing.
    grid.onDblClick = [this](CQvGridCtrl&, CQvTRow* row, int column, bool&) {
      if (column <= kLtScale && !model_.Locked()) MakeCurrent(static_cast<CLtRow*>(row)->Linetype());
    };
    grid.onSelChange = [this](CQvGridCtrl&, CQvTRow* row) {
      // The callback is set before preview_ exists, hence the test.
      if (preview_) preview_->Show(row ? &static_cast<CLtRow*>(row)->Linetype() : nullptr);
    };
    grid_ = grid.CreateWidget(this);
    grid_->setObjectName(QStringLiteral("105"));
    RecallDialogSize(this, nullptr, 1924);
    previewFrame_ = new QWidget(this);
    previewFrame_->setObjectName(QStringLiteral("106"));
    previewFrame_->setFixedHeight(38);
    QPushButton* ok = AddButton(901, u"DG_OK");
    ok->setDefault(true);
    QPushButton* cancel = AddButton(2, u"DG_CANCEL");
    QPushButton* help = AddButton(9, u"DG_HELP");
    auto* bar = new QHBoxLayout;
    bar->addWidget(load);
    bar->addWidget(del);
    bar->addWidget(cur);
    bar->addWidget(currentLine_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(grid_, 1);
    layout->addWidget(previewFrame_);
    layout->addLayout(buttons);
    // Needs previewFrame_ and must come before Fill(), which uses preview_ without a test.
    preview_ = std::make_unique<LinetypePreview>(previewFrame_);

    connect(ok, &QPushButton::clicked, this, [this] { done(kEndOk); });
    connect(load, &QToolButton::clicked, this, [this] { Load(); });
    connect(del, &QToolButton::clicked, this, [this] { Delete(); });
    connect(cur, &QToolButton::clicked, this, [this] {
      if (auto* row = static_cast<CLtRow*>(LinetypeManagerGrid().CurrentRow())) MakeCurrent(row->Linetype());
    });
    // Null selects the drawing's current linetype.
    Fill(nullptr);
    HideHelpWithoutHost({901, 2});
  }

  ~LinetypesDialogWidget() override {
    // The grid outlives the dialog: it lets go of the rows and of this dialog.
    CQvGridCtrl& grid = LinetypeManagerGrid();
    // Dropped before Clear(), so that emptying the grid cannot call back into a dialog being taken
    // down.
    grid.onSelChange = nullptr;
    grid.Clear();
    grid.onDrawCell = nullptr;
    grid.onClick = nullptr;
    grid.onDblClick = nullptr;
  }
  const LinetypePreview& Preview() const { return *preview_; }
  /// The column widths for the next opening.
  void KeepWidths() const {
    CQvGridCtrl& grid = LinetypeManagerGrid();
    DialogSizeMemory& memory = SizeMemoryOf(1924);
    memory.columns.assign(static_cast<std::size_t>(grid.ColumnCount()), 0);
    for (int c = 0; c < grid.ColumnCount(); ++c) memory.columns[static_cast<std::size_t>(c)] = grid.GetColumn(c)->width;
  }

  // Rebuilds the whole list and selects the given linetype, or the current one for null. If the
  // wanted linetype is not among the model's rows, nothing is selected and the preview stays as it
  // is.
  void Fill(const GxDbLinetype* select) {
    CQvGridCtrl& grid = LinetypeManagerGrid();
    // The old rows refer to linetypes of the previous fill, so they go before the model gathers
    // its rows anew.
    grid.Clear();
    model_.Refill();
    const GxDbLinetype* wanted =
        select ? select : static_cast<const GxDbLinetype*>(model_.Drawing().Linetypes().Current());
    CLtRow* target = nullptr;
    for (GxDbLinetype* l : model_.Rows()) {
      auto row = std::make_unique<CLtRow>(*l, model_);
      // The plain pointer stays good after the move below: ownership passes to the grid, but the
      // row object stays where it is.
      if (l == wanted) target = row.get();
      grid.AddRow(std::move(row));
    }
    grid.SetCurrentColumn(kLtName);
    // Goes back to ascending name order on each fill, whatever header was clicked before.
    grid.SetSortColumn(kLtName);
    grid.Refill();
    if (target) {
      grid.SelectRow(target);
      target->SetMarked(true);
    }
    currentLine_->setText(QString::fromStdU16String(model_.CurrentLine()));
    setWindowTitle(QString::fromStdU16String(model_.Title()));
    preview_->Show(target ? &target->Linetype() : nullptr);
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QDialog::resizeEvent(event);
    // preview_ is empty until late in the constructor, and a resize may arrive before that.
    if (preview_) preview_->Fit();
  }

 private:
  // Renews the texts and pictures without rebuilding the rows, so marks and selection survive,
  // unlike with Fill().
  void Repaint() {
    currentLine_->setText(QString::fromStdU16String(model_.CurrentLine()));
    LinetypeManagerGrid().Repaint();
  }

  /// The marked rows, else the current one.
  std::vector<GxDbLinetype*> Selected() const {
    CQvGridCtrl& grid = LinetypeManagerGrid();
    std::vector<GxDbLinetype*> out;
    for (int i = 0; i < grid.DisplayCount(); ++i)
      if (grid.GetRow(i)->marked) out.push_back(&static_cast<CLtRow*>(grid.GetRow(i))->Linetype());
    if (out.empty() && grid.CurrentRow()) out.push_back(&static_cast<CLtRow*>(grid.CurrentRow())->Linetype());
    return out;
  }

  // The list is rebuilt only if something was loaded; otherwise the rows and their marks stay. The
  // last loaded linetype becomes the selected one.
  void Load() {
    if (model_.Locked()) return;
    GxDbLinetype* last = nullptr;
    bool reloaded = false;
    if (DlgLoadLinetypes(this, model_.Drawing(), last, reloaded)) Fill(last);
  }

  // The linetypes are only marked here, and the list still shows them. Ending with OK removes
  // them; Cancel leaves the marks in the drawing.
  void Delete() {
    if (model_.Locked()) return;
    const std::u16string warning = LinetypeManagerModel::DeleteWarning(model_.Delete(Selected()));
    if (!warning.empty()) MessageBoxService().Show(this, warning, EngineCaption(), kMbOk | kMbIconWarning);
    Repaint();
    grid_->setFocus();
  }

  // A linetype that may not be current brings a message, and the current one stays.
  void MakeCurrent(GxDbLinetype& l) {
    if (model_.Locked()) return;
    if (!LinetypeManagerModel::CanBeCurrent(l)) {
      MessageBoxService().Show(this, GetLangStr(u"DG_LT_NOCUR"), EngineCaption(), kMbOk | kMbIconWarning);
      return;
    }
    model_.MakeCurrent(l);
    Repaint();
  }

  // True when the cell's editor is to open: a second click on the same row in the
  // name, scale or description column.
  bool Clicked(GxDbLinetype& clicked, int column) {
    // Each of the three columns remembers its own last row. Clicking A's name, A's scale and A's
    // name again gives false, false, true; a click on B's name then gives false and puts B in that
    // slot.
    if (model_.Locked()) return false;
    const int slot = column == kLtName ? 0 : column == kLtScale ? 1 : column == kLtDescription ? 2 : -1;
    if (slot < 0) {
      // A click in any other column forgets all three, so the next click on a name, scale or
      // description only selects again.
      for (const GxDbLinetype*& m : lastClick_) m = nullptr;
      return false;
    }
    const bool edit = lastClick_[slot] == &clicked;
    // The slot keeps the row after an edit too, so a third click in the same cell opens the editor
    // again.
    lastClick_[slot] = &clicked;
    return edit;
  }

  GxWindow& window_;
  LinetypeManagerModel& model_;
  QLabel* currentLine_;
  QWidget* grid_;
  QWidget* previewFrame_;
  // Destroyed before the QWidget base deletes the child widgets, so the preview's window goes
  // before the frame it sits in.
  std::unique_ptr<LinetypePreview> preview_;
  // Indexed by the slots of Clicked(): name, scale, description. The pointers are only compared,
  // not followed.
  const GxDbLinetype* lastClick_[3] = {nullptr, nullptr, nullptr};
};

}  // namespace

// Separate from the load dialog's grid because both are in use at once when loading from the
// manager.
CQvGridCtrl& LinetypeManagerGrid() {
  static auto* grid = new CQvGridCtrl;
  return *grid;
}

bool LinetypesDialog(GxWindow& window) {
  GxDrawing* drawing = window.GetDrawing();
  if (!window.CurrentBlock() || !drawing || !gx::WidgetsAvailableFor("linetype manager")) return false;
  // The preview's drawing must raise no host events.
  const int events = gxEventsEnable(0);
  // Comes before the dialog opens, because the status pictures depend on the use counts.
  drawing->CountUsage();
  // Declared outside the dialog's block: the dialog and its rows hold references to it, and the
  // purge still needs it afterwards.
  LinetypeManagerModel model(*drawing);
  // Loads, renames, scales, descriptions and the current line type take effect at
  // once and stay on Cancel; with the removal at OK they are one undo step.
  TableSessionStep step(*drawing, {&drawing->Linetypes()});
  int code = 0;
  {
    // The inner block destroys the dialog, and with it the grid's rows, before PurgeMarked()
    // removes linetypes those rows refer to.
    LinetypesDialogWidget dialog(window, model);
    code = dialog.Run();
    KeepDialogSize(&dialog, nullptr, 1924);
    dialog.KeepWidths();
  }
  // Hands back the value from the first call instead of a fixed 1, so a caller that had events off
  // keeps them off.
  gxEventsEnable(events);
  // The purge runs inside Record(), so it joins the same undo step as the edits. Cancel and a
  // locked model record too, because changes already made are not taken back.
  if (code == kEndOk && !model.Locked()) step.Record([&model] { model.PurgeMarked(); });
  else step.Record();
  window.Redraw();
  window.TakeFocus();
  // False does not mean an unchanged drawing: edits made before Cancel remain.
  return code == kEndOk;
}

}  // namespace gx::dlg
