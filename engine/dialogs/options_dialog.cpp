/*
 * Runs the modal options dialog: a category tree beside a grid of option names and values, with a
 * row of buttons below. Choosing a category refills the grid with rows that build their text on
 * request from fixed numbers and the window's crosshair size; typed text is parsed and then
 * dropped. What lasts from one opening to the next is the layout in TheOptionsPlace, which the
 * window, the splitter and the end of OptionsDialog write to. The grid object is shared by all
 * openings too, so its rows and callbacks are released before the dialog is destroyed.
 */
#include "engine/view/grid_list.h"
#include "engine/dialogs/options_dialog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QPainter>
#include <QTreeWidget>
#include <memory>
#include <QVBoxLayout>

#include "engine/api/lang_format.h"
#include "engine/api/library_settings.h"
#include "engine/api/small_exports.h"
#include "engine/dialogs/dialog_frame.h"
#include "engine/dialogs/engine_dialog.h"
#include "engine/view/message_box.h"
#include "engine/view/prompt_services.h"
#include "engine/view/widget_application.h"
#include "engine/view/window.h"

namespace gx::dlg {

namespace {

constexpr int kOptHelpTopic = 66;
// The result that means OK here; OptionsDialog compares the value returned by Run with it, so the
// OK button must end the dialog with this same code.
constexpr int kOptOkCode = 901;
constexpr int kOptCategory = 1000;

// An id without its own case falls through to the last key, so a new option needs a case here or
// it appears under that name.
const char16_t* OptNameKey(int id) {
  switch (id) {
    case 1001: return u"DG_OPT_CUR_SHOWARROW";
    case 1002: return u"DG_OPT_CUR_SHOWCROSS";
    case 1003: return u"DG_OPT_CUR_SIZECROSS";
    case 1004: return u"DG_OPT_CUR_SHOWPROMPT";
    case 1005: return u"DG_OPT_WND_RULERS";
    case 1006: return u"DG_OPT_WND_ZOOMSTEP";
    case 1007: return u"DG_OPT_WND_PANHSTEP";
    case 1008: return u"DG_OPT_WND_PANVSTER";
    case 1009: return u"DG_OPT_WND_RTSCROLLB";
    case 1010: return u"DG_OPT_WND_PIXENT";
    case 1012: return u"DG_OPT_WND_RESDOTS";
    case 1013: return u"DG_OPT_WND_RESDOTCOL";
    default: return u"DG_OPT_WND_RESDOTFCOL";
  }
}

// Covers 1006, 1007 and 1008. The same test decides whether a value is drawn and whether a click
// or Enter starts the editor, so the two stay in step; 1003 has a value text but lies outside.
bool OptEditable(int id) { return id >= 1006 && id <= 1008; }

// F1 in the tree asks for the dialog's help like its Help button.
class OptHelpKey : public QObject {
 public:
  // The dialog is also the QObject parent, so the filter is freed with it and dialog_ cannot
  // dangle.
  explicit OptHelpKey(QWidget* dialog) : QObject(dialog), dialog_(dialog) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
      FireHelpEvent(dialog_, kOptHelpTopic);
      // Returning true consumes the key, so the tree does not handle F1 as well.
      return true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QWidget* dialog_;
};

// Keeps TheOptionsPlace in step with the window while it is open, so the last position and size
// are remembered whichever button ends the dialog.
class OptionsWindow : public GxEngineDialog {
 public:
  explicit OptionsWindow(QWidget* parent) : GxEngineDialog(parent, 1946, kOptHelpTopic, nullptr) {
    setSizeGripEnabled(true);
    setMinimumSize(520, 200);
  }

 protected:
  void showEvent(QShowEvent* event) override {
    QDialog::showEvent(event);
    OptionsPlace& p = TheOptionsPlace();
    // A negative coordinate means there is no usable position, and the window is centred: a place
    // 600 wide on a screen 1024 wide gets x = (1024 - 600) / 2 = 212.
    if (p.x < 0 || p.y < 0) {
      const QRect screen = this->screen() ? this->screen()->geometry() : QRect(0, 0, 1024, 768);
      p.x = (screen.width() - p.width) / 2;
      p.y = (screen.height() - p.height) / 2;
    }
    resize(p.width, p.height);
    move(p.x, p.y);
    // Set only after the stored place has been applied; move and resize events that arrive while
    // the window is being built and placed would otherwise overwrite the values read above.
    shown_ = true;
  }
  void moveEvent(QMoveEvent* event) override {
    QDialog::moveEvent(event);
    if (shown_) {
      TheOptionsPlace().x = frameGeometry().x();
      TheOptionsPlace().y = frameGeometry().y();
    }
  }
  void resizeEvent(QResizeEvent* event) override {
    QDialog::resizeEvent(event);
    if (shown_) {
      TheOptionsPlace().width = width();
      TheOptionsPlace().height = height();
    }
  }

 private:
  bool shown_ = false;
};

}  // namespace

OptionsPlace& TheOptionsPlace() {
  static OptionsPlace place;
  return place;
}

// The crosshair size is the one value taken from the window; the three steps show constants, and
// other ids give an empty text. Widening the digits char by char works because they are plain
// ASCII.
std::u16string OptionValueText(int id, int crosshairSize) {
  if (id == 1003) {
    const std::string s = std::to_string(crosshairSize);
    return std::u16string(s.begin(), s.end());
  }
  if (id == 1006) return LengthText(1.3, 5);
  if (id == 1007 || id == 1008) return LengthText(0.333, 5);
  return {};
}

// The result tells whether the option takes text at all, not whether the text was a valid number:
// 1003 and the three steps return true for whatever was typed.
bool OptionParse(int id, std::u16string_view text) {
  if (id == 1003) {
    int n = 0;
    ReadInt(text, n);
    return true;
  }
  if (OptEditable(id)) {
    double v = 0;
    ReadDouble(text, v);
    return true;
  }
  return false;
}

// Both limits are exclusive and leave the grid about 200 pixels: at the minimum dialog width of
// 520 the tree may be 31 to 319 wide.
bool TreeWidthAccepted(int width, int dialogWidth) { return width > 30 && width < dialogWidth - 200; }

namespace {
// One option of the grid: its name, the value text the editor starts from, and a
// parse that reads and drops what was typed. The options keep the order they are
// added in.
class COptRow : public CQvTRow {
 public:
  COptRow(int id, const GxWindow& window) : id_(id), window_(window) {}
  std::u16string GetText(CQvGridCtrl&, int columnId) const override {
    if (columnId == 0) return Text(OptNameKey(id_)).toStdU16String();
    return OptionValueText(id_, window_.CrosshairSize());
  }
  void SetText(CQvGridCtrl&, int columnId, const std::u16string& text) override {
    if (columnId == 1) OptionParse(id_, text);
  }
  int Compare(const CQvTRow&, int, bool) const override { return 0; }
  int Id() const { return id_; }

 private:
  int id_;
  // Held by reference, so a row must not outlive the window; OptGridRelease clears the rows when
  // OptionsDialog returns.
  const GxWindow& window_;
};

// Declared after the dialog in OptionsDialog, so it is destroyed first and empties the grid while
// the dialog's widgets still exist.
struct OptGridRelease {
  CQvGridCtrl& grid;
  ~OptGridRelease() {
    grid.Clear();
    grid.onClick = nullptr;
    grid.onDrawCell = nullptr;
    grid.onEnter = nullptr;
  }
};
}  // namespace

// Created on first use and not deleted, so no destructor runs for it at program exit, when Qt may
// already be shut down.
CQvGridCtrl& OptionsGrid() {
  static auto* grid = new CQvGridCtrl;
  return *grid;
}

void OptionsDialog(GxWindow& window) {
  if (!gx::WidgetsAvailableFor("options")) return;
  OptionsPlace& place = TheOptionsPlace();
  // Zero stands for a width not set yet; later openings reuse the widths stored after Run.
  if (place.columns[0] == 0) place.columns[0] = 150;
  if (place.columns[1] == 0) place.columns[1] = 120;
  OptionsWindow dialog(static_cast<QWidget*>(window.View()));
  dialog.setWindowTitle(Text(u"DG_OPTIONS"));
  auto* splitter = new QSplitter(Qt::Horizontal, &dialog);
  splitter->setChildrenCollapsible(false);
  auto* tree = new QTreeWidget(splitter);
  tree->setObjectName(QStringLiteral("101"));
  tree->setHeaderHidden(true);
  CQvGridCtrl& grid = OptionsGrid();
  OptGridRelease release{grid};
  grid.Clear();
  // The columns of the previous opening are still there, since the release clears just rows and
  // callbacks; without this the two below would be added to them.
  grid.RemoveAllColumns();
  grid.AddColumn(0, Text(u"DG_OPT_H_NAME").toStdU16String(), place.columns[0], CQvGridColumn::kLeft, false);
  grid.AddColumn(1, Text(u"DG_OPT_H_VALUE").toStdU16String(), place.columns[1], CQvGridColumn::kOwnerDrawn, false);
  // Only the steps show their numbers; the crosshair size's text is for its editor
  // alone, the cell stays empty.
  grid.onDrawCell = [](QPainter& p, const QRect& inner, CQvGridCtrl& g, CQvTRow* row, int column) {
    const int id = static_cast<COptRow*>(row)->Id();
    if (column == 1 && OptEditable(id))
      p.drawText(inner.adjusted(1, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                 QString::fromStdU16String(row->GetText(g, 1)));
  };
  grid.onClick = [](CQvGridCtrl&, CQvTRow* row, int column, bool& startEdit) {
    startEdit = column == 1 && OptEditable(static_cast<COptRow*>(row)->Id());
  };
  grid.onEnter = [](CQvGridCtrl& g, CQvTRow* row, int column, bool& startEdit) {
    startEdit = column == 1 && OptEditable(static_cast<COptRow*>(row)->Id());
    (void)g;
  };
  QWidget* gridWindow = grid.CreateWidget(splitter);
  gridWindow->setObjectName(QStringLiteral("102"));
  splitter->setSizes({place.treeWidth, place.width - place.treeWidth});
  tree->installEventFilter(new OptHelpKey(&dialog));

  // Replaces the rows with those of the category; one other than kOptCategory leaves the grid
  // empty, so the first row is selected only after the row count is checked.
  auto fillGrid = [&](int category) {
    grid.Clear();
    if (category == kOptCategory) {
      for (int id : kOptionIds) grid.AddRow(std::make_unique<COptRow>(id, window));
    }
    place.lastCategory = category;
    if (grid.RowCount() > 0) {
      grid.SetSortColumn(0);
      grid.Refill();
      grid.SelectRow(grid.GetRow(0));
    } else {
      grid.Refill();
    }
  };
  auto fillTree = [&] {
    tree->clear();
    auto* item = new QTreeWidgetItem(tree, {Text(u"DG_OPT_CURSOR")});
    // Must precede setCurrentItem: the change signal reads this value, and without it the handler
    // would get 0 and empty the grid.
    item->setData(0, Qt::UserRole, kOptCategory);
    tree->setCurrentItem(item);
    fillGrid(kOptCategory);
  };
  QObject::connect(tree, &QTreeWidget::currentItemChanged, &dialog, [&](QTreeWidgetItem* item) {
    // The signal can carry a null item when nothing is current.
    if (item) fillGrid(item->data(0, Qt::UserRole).toInt());
  });
  QObject::connect(splitter, &QSplitter::splitterMoved, &dialog, [&](int pos, int) {
    // The position equals the tree's width. A refused drag snaps back to the last accepted width:
    // in a dialog 700 wide the limit is 500, so 520 is undone.
    if (TreeWidthAccepted(pos, dialog.width())) place.treeWidth = pos;
    else splitter->setSizes({place.treeWidth, splitter->width() - place.treeWidth});
  });

  QPushButton* ok = dialog.AddButton(kOptOkCode, u"DG_OK");
  ok->setDefault(true);
  QObject::connect(ok, &QPushButton::clicked, &dialog, [&] { dialog.done(kOptOkCode); });
  QPushButton* cancel = dialog.AddButton(2, u"DG_CANCEL");
  QPushButton* load = dialog.AddButton(907, u"DG_OPT_LOAD");
  QPushButton* save = dialog.AddButton(908, u"DG_OPT_SAVE");
  QPushButton* reset = dialog.AddButton(909, u"DG_OPT_DEFAULT");
  QPushButton* help = dialog.AddButton(9, u"DG_HELP");
  // The profile dialogs start in the configuration folder but work on a copy: a
  // choice elsewhere never moves where the engine writes its configuration.
  // The options shown are fixed, so a profile has nothing to carry: a chosen file
  // is neither read nor written, and the operator is told so rather than left to
  // think it was.
  auto profile = [&](bool saving) {
    GxFileRequest r;
    r.filter = u"Vextral profile  (*.vxr)|*.vxr|";
    r.defaultExt = u"vxr";
    r.folder = gx::Library().configFolder;
    r.owner = &dialog;
    const bool chosen = saving ? FileDialogService().SaveFile(r) : FileDialogService().OpenFile(r);
    // Leaving the file dialog without a choice ends quietly, with no message.
    if (!chosen) return;
    const std::string path = QString::fromStdU16String(r.path).toStdString();
    MessageBoxService().Show(&dialog, gx::FormatLangText(saving ? u"DG_OPT_ERR_SAVE" : u"DG_OPT_ERR_LOAD", path.c_str()),
                             Text(u"DG_OPTIONS").toStdU16String(), gx::kMbOk | gx::kMbIconWarning);
  };
  QObject::connect(load, &QPushButton::clicked, &dialog, [&] { profile(false); });
  QObject::connect(save, &QPushButton::clicked, &dialog, [&] { profile(true); });
  QObject::connect(reset, &QPushButton::clicked, &dialog, [&] {
    if (MessageBoxService().Show(&dialog, Text(u"DG_OPT_ASKDEFAULT").toStdU16String(),
                                 Text(u"DG_OPTIONS").toStdU16String(),
                                 gx::kMbYesNo | gx::kMbIconQuestion) == gx::kIdYes)
      fillTree();
  });
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {ok, cancel, load, save, reset, help}) buttons->addWidget(b);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(splitter);
  layout->addLayout(buttons);
  // Runs after the signals are connected, the grid has its columns and the layout is in place, so
  // the dialog opens with its category selected and filled.
  fillTree();
  const int result = dialog.Run();
  // Stored for any result, so column widths changed before a Cancel are kept as well.
  place.columns[0] = grid.GetColumn(0)->width;
  place.columns[1] = grid.GetColumn(1)->width;
  // Only OK updates the view; the redraw and the return of focus follow either way.
  if (result == kOptOkCode) window.UpdateView();
  window.Redraw();
  window.TakeFocus();
}

}  // namespace gx::dlg
