/*
 * Lets the user pick a font from a grid of built-in and registered fonts. The model collects the
 * rows from the registry and holds the comparison rules; DlgSelectFont wraps each row in a
 * CFontRow, whose Compare calls back into those rules when the grid sorts. The grid is shared by
 * the whole process while the dialog is local, so rows and callbacks are removed from the grid on
 * the way out. The separate-types switch is also shared, and both sorting paths read it.
 */
#include "engine/dialogs/font_choice.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "engine/dialogs/dialog_frame.h"
#include "engine/dialogs/dialog_memory.h"
#include "engine/dialogs/dialog_pictures.h"
#include "engine/dialogs/engine_dialog.h"
#include "engine/text/font.h"
#include "engine/text/font_registry.h"
#include "engine/view/grid_list.h"
#include "engine/view/widget_application.h"

namespace gx::dlg {

namespace {

constexpr std::size_t kMostFontName = 159;
constexpr std::size_t kMostFontFile = 64;
constexpr int kFontHelpTopic = 35;

// Folds to upper case, which places "_" (95) after the letters; folding to lower case would place
// it before them. Characters outside a to z are left as they are.
char16_t FoldAscii(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

int CompareNoCase(std::u16string_view a, std::u16string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t x = FoldAscii(a[i]), y = FoldAscii(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  // When one text is the start of the other, the shorter comes first: "Arial" before "ARIAL
  // Narrow".
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::u16string Cut(std::u16string_view text, std::size_t most) { return std::u16string(text.substr(0, most)); }

// One font of the list; the name cell is drawn (marker and name).
class CFontRow : public CQvTRow {
 public:
  explicit CFontRow(const GxFontChoice& font) : font_(font) {
    if (font.builtIn) background = 0xE6FFE6;
  }
  std::u16string GetText(CQvGridCtrl&, int columnId) const override {
    // The name is returned here although its cell is drawn, because CellText gives an empty text
    // for that column.
    return columnId == FontChoiceModel::kColName ? font_.name : FontChoiceModel::CellText(font_, columnId);
  }
  void SetText(CQvGridCtrl&, int, const std::u16string&) override {}
  int Compare(const CQvTRow& other, int columnId, bool ascending) const override {
    // The cast relies on the grid holding nothing but CFontRow rows. The switch is read at each
    // comparison, so a changed setting takes effect at the next sort.
    return FontChoiceModel::Compare(font_, static_cast<const CFontRow&>(other).font_, columnId, ascending,
                                    FontChoiceModel::SeparateTypes());
  }
  const GxFontChoice& Font() const { return font_; }

 private:
  GxFontChoice font_;
};

// The grid lets go of the rows and of the dialog's callbacks when the dialog ends.
struct FontGridRelease {
  CQvGridCtrl& grid;
  // Runs on every way out of the dialog function. The selection callback is dropped before the
  // rows, so clearing them cannot call it. The other callbacks capture locals of that function and
  // must not outlive it.
  ~FontGridRelease() {
    grid.onSelChange = nullptr;
    grid.Clear();
    grid.onDrawCell = nullptr;
    grid.onDblClick = nullptr;
    grid.onEnter = nullptr;
  }
};

}  // namespace

FontChoiceModel::FontChoiceModel(std::vector<GxFontChoice> rows) : rows_(std::move(rows)) {
  // Surplus rows are cut from the end, so with a registry list the built-in fonts at the front are
  // kept first.
  if (rows_.size() > kMostRows) rows_.resize(kMostRows);
}

FontChoiceModel FontChoiceModel::FromRegistry(const GxFontReg& registry) {
  std::vector<GxFontChoice> rows;
  for (int i = 0; i < registry.BuiltInCount(); ++i) {
    const CQvFont* f = registry.BuiltIn(i);
    if (!f) continue;
    rows.push_back({true, f->trueType, Cut(f->name, kMostFontName), u"<embedded>", 0});
  }
  // The row limit is tested before each append, counting the built-in rows already added. A
  // negative file size is stored as 0, since the cast to unsigned would turn it into a huge one.
  for (const GxAvaFont* f = registry.First(); f && rows.size() < kMostRows; f = registry.Next(f))
    rows.push_back({false, f->trueType, Cut(f->name, kMostFontName), Cut(f->file, kMostFontFile),
                    static_cast<std::uint32_t>(std::max(f->fileSize, 0))});
  return FontChoiceModel(std::move(rows));
}

bool& FontChoiceModel::SeparateTypes() {
  static bool separate = true;
  return separate;
}

std::u16string FontChoiceModel::CellText(const GxFontChoice& row, int column) {
  if (column == kColFile) return row.file;
  if (column != kColSize) return {};
  // Widened to 64 bits so that adding 512 cannot wrap for sizes near 4 GB. 1535 bytes give 2047 /
  // 1024 = 1, and 1536 give 2048 / 1024 = 2.
  const std::uint64_t kilobytes = (static_cast<std::uint64_t>(row.fileSize) + 512) / 1024;
  std::u16string out;
  for (char c : std::to_string(kilobytes)) out.push_back(static_cast<char16_t>(c));
  out.push_back(u'K');
  return out;
}

int FontChoiceModel::Compare(const GxFontChoice& a, const GxFontChoice& b, int column, bool ascending,
                             bool separate) {
  int r = 0;
  if (a.builtIn != b.builtIn)
    r = a.builtIn ? -1 : 1;
  else if (separate && a.trueType != b.trueType)
    r = a.trueType ? 1 : -1;
  else if (column == kColFile)
    r = CompareNoCase(a.file, b.file);
  else if (column == kColSize)
    r = a.fileSize != b.fileSize ? (a.fileSize < b.fileSize ? -1 : 1) : CompareNoCase(a.name, b.name);
  else
    r = CompareNoCase(a.name, b.name);
  // The whole result is negated, grouping included: descending order puts the built-in fonts last
  // and, when types are separated, TrueType ahead of vector fonts.
  return ascending ? r : -r;
}

// The index refers to the current row order, so it is stale after a sort. An empty list also gives
// 0, and the caller must check for that before indexing.
int FontChoiceModel::InitialRow(std::u16string_view name, bool trueType) const {
  int firstOfName = -1;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (CompareNoCase(rows_[i].name, name) != 0) continue;
    if (trueType && rows_[i].trueType) return static_cast<int>(i);
    if (firstOfName < 0) firstOfName = static_cast<int>(i);
  }
  return firstOfName >= 0 ? firstOfName : 0;
}

void FontChoiceModel::SortBy(int column) {
  // The column starts at -1, so the first sort by any real column is ascending; a second call with
  // the same column flips it.
  ascending_ = column == sortColumn_ ? !ascending_ : true;
  sortColumn_ = column;
  Resort();
}

void FontChoiceModel::Resort() {
  if (sortColumn_ < 0) return;
  // Read once so that the whole sort uses one setting.
  const bool separate = SeparateTypes();
  std::stable_sort(rows_.begin(), rows_.end(), [this, separate](const GxFontChoice& a, const GxFontChoice& b) {
    return Compare(a, b, sortColumn_, ascending_, separate) < 0;
  });
}

CQvGridCtrl& FontChoiceGrid() {
  // Created on first use and never deleted, so references to it stay valid until the process ends.
  static auto* grid = new CQvGridCtrl;
  return *grid;
}

bool DlgSelectFont(QWidget* owner, std::u16string& name, bool& trueType) {
  if (!gx::WidgetsAvailableFor("font choice")) return false;
  FontChoiceModel model = FontChoiceModel::FromRegistry(GxFontReg::Get());
  const GxFontChoice* start = nullptr;
  if (!model.Rows().empty()) start = &model.Rows()[static_cast<std::size_t>(model.InitialRow(name, trueType))];
  // Copied before sorting, because start points into the model's rows and would refer to a
  // different font once they are reordered.
  const GxFontChoice startRow = start ? *start : GxFontChoice{};
  model.SortBy(FontChoiceModel::kColName);

  GxEngineDialog dialog(owner, 1928, kFontHelpTopic, &PlaceOf(1928));
  dialog.SetCloseCode(16);
  dialog.SetOkCode(kEndOk);
  dialog.setWindowTitle(Text(u"DG_SELFONT"));
  dialog.setSizeGripEnabled(true);
  dialog.resize(550, 500);
  dialog.setMinimumSize(300, 300);
  CQvGridCtrl& grid = FontChoiceGrid();
  // Declared after the dialog, so it is destroyed first and the grid is emptied while the dialog
  // still exists.
  FontGridRelease release{grid};
  grid.Clear();
  grid.RemoveAllColumns();
  {
    const DialogSizeMemory& memory = SizeMemoryOf(1928);
    constexpr int kWidths[3] = {200, 160, 85};
    constexpr std::u16string_view kTitles[3] = {u"DG_SF_H_NAME", u"DG_SF_H_FILE", u"DG_SF_H_FSIZE"};
    constexpr int kKinds[3] = {CQvGridColumn::kOwnerDrawn, CQvGridColumn::kLeft, CQvGridColumn::kRight};
    for (int c = 0; c < 3; ++c) {
      // A column without a remembered width, or with one of 0, falls back to its default, such as
      // 200 for the name.
      const int kept = c < static_cast<int>(memory.columns.size()) ? memory.columns[static_cast<std::size_t>(c)] : 0;
      grid.AddColumn(c, Text(kTitles[c]).toStdU16String(), kept > 0 ? kept : kWidths[c], kKinds[c], true);
    }
  }
  RecallDialogSize(&dialog, nullptr, 1928);
  const QPixmap& trueTypePicture = DialogPicture(kPicFontTrueType);
  const QPixmap& vectorPicture = DialogPicture(kPicFontVector);
  grid.onDrawCell = [&](QPainter& p, const QRect& inner, CQvGridCtrl&, CQvTRow* row, int) {
    const GxFontChoice& f = static_cast<CFontRow*>(row)->Font();
    // Centres a picture 15 high: in a cell 21 high it starts (21 - 15) / 2 = 3 below the top. The
    // name starts 17 to the right to clear it.
    p.drawPixmap(inner.left() + 1, inner.top() + (inner.height() - 15) / 2, f.trueType ? trueTypePicture : vectorPicture);
    p.drawText(inner.adjusted(17, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdU16String(f.name));
  };
  // Fills the grid from the model's rows, focusing the row like `focus`; the grid
  // sorts them by its sort column (the name, ascending, at first).
  auto fill = [&](const GxFontChoice* focus) {
    // Clearing destroys the old rows, so focus must not point into one of them.
    grid.Clear();
    CQvTRow* target = nullptr;
    for (const GxFontChoice& row : model.Rows()) {
      auto r = std::make_unique<CFontRow>(row);
      // The file is not compared, so among fonts alike in name and kind the first in model order
      // gets the focus. The plain pointer stays good after the move below, which hands over
      // ownership without relocating the row.
      if (focus && !target && row.name == focus->name && row.trueType == focus->trueType && row.builtIn == focus->builtIn)
        target = r.get();
      grid.AddRow(std::move(r));
    }
    grid.Refill();
    // Selected only after Refill has put the rows in place.
    if (target) grid.SelectRow(target);
  };
  auto focused = [&]() -> const GxFontChoice* {
    return grid.CurrentRow() ? &static_cast<CFontRow*>(grid.CurrentRow())->Font() : nullptr;
  };
  grid.SetSortColumn(FontChoiceModel::kColName);
  fill(start ? &startRow : nullptr);
  QWidget* gridWindow = grid.CreateWidget(&dialog);
  gridWindow->setObjectName(QStringLiteral("101"));
  gridWindow->setMinimumSize(200, 150);
  auto* separate = new QCheckBox(Text(u"DG_SF_SEPARATE"), &dialog);
  separate->setObjectName(QStringLiteral("102"));
  separate->setChecked(FontChoiceModel::SeparateTypes());
  QObject::connect(separate, &QCheckBox::toggled, &dialog, [&](bool on) {
    const GxFontChoice* f = focused();
    // The focused font is copied because fill destroys the row it lives in. The switch is set
    // before filling, so the new sort already follows it.
    const GxFontChoice keep = f ? *f : GxFontChoice{};
    FontChoiceModel::SeparateTypes() = on;
    fill(f ? &keep : nullptr);
    gridWindow->setFocus();
  });
  GxFontChoice chosen;
  // Copies the focused row into chosen. With no row focused it returns false, and OK, double click
  // and Enter then leave the dialog open.
  auto take = [&]() {
    const GxFontChoice* f = focused();
    if (!f) return false;
    chosen = *f;
    return true;
  };
  QPushButton* ok = dialog.AddButton(901, u"DG_OK");
  ok->setDefault(true);
  QObject::connect(ok, &QPushButton::clicked, &dialog, [&] {
    if (take()) dialog.done(kEndOk);
  });
  grid.onDblClick = [&](CQvGridCtrl&, CQvTRow*, int, bool&) {
    if (take()) dialog.done(kEndOk);
  };
  // Enter on a row ends with it, as OK does; no cell is edited.
  grid.onEnter = [&](CQvGridCtrl&, CQvTRow*, int, bool&) {
    if (take()) dialog.done(kEndOk);
  };
  QPushButton* cancel = dialog.AddButton(2, u"DG_CANCEL");
  QPushButton* help = dialog.AddButton(9, u"DG_HELP");
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(separate);
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addWidget(help);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(gridWindow, 1);
  layout->addLayout(buttons);
  gridWindow->setFocus();
  const int code = dialog.Run();
  KeepDialogSize(&dialog, nullptr, 1928);
  {
    DialogSizeMemory& memory = SizeMemoryOf(1928);
    // Widths are saved whichever way the dialog ended, so resized columns are remembered after a
    // cancel too.
    memory.columns.assign(static_cast<std::size_t>(grid.ColumnCount()), 0);
    for (int c = 0; c < grid.ColumnCount(); ++c) memory.columns[static_cast<std::size_t>(c)] = grid.GetColumn(c)->width;
  }
  // The caller's name and flag are written only after OK and keep their values otherwise.
  if (code != kEndOk) return false;
  name = chosen.name;
  trueType = chosen.trueType;
  return true;
}

}  // namespace gx::dlg
