#include "engine/dialogs/font_choice.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "engine/dialogs/dialog_frame.h"
#include "engine/dialogs/dialog_memory.h"
#include "engine/dialogs/engine_dialog.h"
#include "engine/text/font.h"
#include "engine/text/font_registry.h"
#include "engine/view/widget_application.h"

namespace gx::dlg {

namespace {

constexpr std::size_t kMostFontName = 159;
constexpr std::size_t kMostFontFile = 64;
constexpr int kFontHelpTopic = 35;

char16_t FoldAscii(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

int CompareNoCase(std::u16string_view a, std::u16string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t x = FoldAscii(a[i]), y = FoldAscii(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::u16string Cut(std::u16string_view text, std::size_t most) { return std::u16string(text.substr(0, most)); }

}  // namespace

FontChoiceModel::FontChoiceModel(std::vector<GxFontChoice> rows) : rows_(std::move(rows)) {
  if (rows_.size() > kMostRows) rows_.resize(kMostRows);
}

FontChoiceModel FontChoiceModel::FromRegistry(const GxFontReg& registry) {
  std::vector<GxFontChoice> rows;
  for (int i = 0; i < registry.BuiltInCount(); ++i) {
    const CQvFont* f = registry.BuiltIn(i);
    if (!f) continue;
    rows.push_back({true, f->trueType, Cut(f->name, kMostFontName), u"<embedded>", 0});
  }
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
  return ascending ? r : -r;
}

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
  ascending_ = column == sortColumn_ ? !ascending_ : true;
  sortColumn_ = column;
  Resort();
}

void FontChoiceModel::Resort() {
  if (sortColumn_ < 0) return;
  const bool separate = SeparateTypes();
  std::stable_sort(rows_.begin(), rows_.end(), [this, separate](const GxFontChoice& a, const GxFontChoice& b) {
    return Compare(a, b, sortColumn_, ascending_, separate) < 0;
  });
}

bool DlgSelectFont(QWidget* owner, std::u16string& name, bool& trueType) {
  if (!gx::WidgetsAvailableFor("font choice")) return false;
  FontChoiceModel model = FontChoiceModel::FromRegistry(GxFontReg::Get());
  const GxFontChoice* start = nullptr;
  if (!model.Rows().empty()) start = &model.Rows()[static_cast<std::size_t>(model.InitialRow(name, trueType))];
  const GxFontChoice startRow = start ? *start : GxFontChoice{};
  model.SortBy(FontChoiceModel::kColName);

  GxEngineDialog dialog(owner, 1928, kFontHelpTopic, &PlaceOf(1928));
  dialog.SetCloseCode(16);
  dialog.SetOkCode(kEndOk);
  dialog.setWindowTitle(Text(u"DG_SELFONT"));
  dialog.setSizeGripEnabled(true);
  dialog.resize(550, 500);
  dialog.setMinimumSize(300, 300);
  auto* grid = new QTableWidget(0, 3, &dialog);
  grid->setObjectName(QStringLiteral("101"));
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->verticalHeader()->hide();
  grid->setHorizontalHeaderLabels({Text(u"DG_SF_H_NAME"), Text(u"DG_SF_H_FILE"), Text(u"DG_SF_H_FSIZE")});
  grid->setColumnWidth(0, 200);
  grid->setColumnWidth(1, 160);
  grid->setColumnWidth(2, 85);
  RecallDialogSize(&dialog, grid, 1928);
  grid->horizontalHeader()->setSortIndicatorShown(true);

  auto fill = [&](const GxFontChoice* focus) {
    grid->setRowCount(0);
    int focusRow = -1;
    for (const GxFontChoice& row : model.Rows()) {
      const int r = grid->rowCount();
      grid->insertRow(r);
      auto* nameItem = new QTableWidgetItem(QString::fromStdU16String(row.name));
      nameItem->setData(Qt::UserRole, row.trueType);
      if (row.builtIn) nameItem->setBackground(QColor(230, 255, 230));
      grid->setItem(r, 0, nameItem);
      grid->setItem(r, 1, new QTableWidgetItem(QString::fromStdU16String(FontChoiceModel::CellText(row, 1))));
      auto* sizeItem = new QTableWidgetItem(QString::fromStdU16String(FontChoiceModel::CellText(row, 2)));
      sizeItem->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      grid->setItem(r, 2, sizeItem);
      if (focus && focusRow < 0 && row.name == focus->name && row.trueType == focus->trueType &&
          row.builtIn == focus->builtIn)
        focusRow = r;
    }
    grid->horizontalHeader()->setSortIndicator(model.SortColumn(),
                                               model.Ascending() ? Qt::AscendingOrder : Qt::DescendingOrder);
    if (focusRow >= 0) grid->selectRow(focusRow);
  };
  auto focused = [&]() -> const GxFontChoice* {
    const int r = grid->currentRow();
    return r >= 0 && r < static_cast<int>(model.Rows().size()) && grid->selectionModel()->hasSelection()
               ? &model.Rows()[static_cast<std::size_t>(r)]
               : nullptr;
  };
  fill(start ? &startRow : nullptr);
  QObject::connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, &dialog, [&](int column) {
    const GxFontChoice* f = focused();
    const GxFontChoice keep = f ? *f : GxFontChoice{};
    model.SortBy(column);
    fill(f ? &keep : nullptr);
  });
  auto* separate = new QCheckBox(Text(u"DG_SF_SEPARATE"), &dialog);
  separate->setObjectName(QStringLiteral("102"));
  separate->setChecked(FontChoiceModel::SeparateTypes());
  QObject::connect(separate, &QCheckBox::toggled, &dialog, [&](bool on) {
    const GxFontChoice* f = focused();
    const GxFontChoice keep = f ? *f : GxFontChoice{};
    FontChoiceModel::SeparateTypes() = on;
    model.Resort();
    fill(f ? &keep : nullptr);
    grid->setFocus();
  });
  GxFontChoice chosen;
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
  QObject::connect(grid, &QTableWidget::cellDoubleClicked, &dialog, [&] {
    if (take()) dialog.done(kEndOk);
  });
  QPushButton* cancel = dialog.AddButton(2, u"DG_CANCEL");
  QPushButton* help = dialog.AddButton(9, u"DG_HELP");
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(separate);
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addWidget(help);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(grid);
  layout->addLayout(buttons);
  grid->setFocus();
  const int code = dialog.Run();
  KeepDialogSize(&dialog, grid, 1928);
  if (code != kEndOk) return false;
  name = chosen.name;
  trueType = chosen.trueType;
  return true;
}

}  // namespace gx::dlg
