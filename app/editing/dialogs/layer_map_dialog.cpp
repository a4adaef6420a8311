/*
 * Edits how outside layer names are matched to process layers, working on a rules object built
 * from the settings. The constructor makes the controls, fills the layer lists from the services
 * and only then selects the stored mode and defaults. Adding and deleting change the rules and
 * rebuild the table from them, and a double click brings an entry back into the input boxes. The
 * settings stay as they are until OnSave collects the mode and the default layers and lets the
 * rules write everything.
 */
#include "app/editing/dialogs/layer_map_dialog.h"

#include <QComboBox>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include "app/params/para_store.h"
#include "app/res/resource.h"
#include "app/res/string_table.h"

namespace {

constexpr int kTemplate = 220;
// The order matters: the index is the mode value held by the rules, 0 for automatic, 1 for manual
// and 2 for not in use.
constexpr int kModeIds[3] = {1171, 1175, 1178};
constexpr int kAutoDefault = 1195, kManualDefault = 1199, kName = 1185, kLayer = 1188;
constexpr int kSwatchWidth = 20, kSwatchHeight = 15;
constexpr int kAdd = 1048, kDelete = 1192, kList = 1182, kSaveButton = 1, kClose = 2;

QString MapId(int id) { return QString::number(id); }

// The label in the interface language: simplified Chinese, English, traditional Chinese.
QString Text(int language, const char* simplified, const char* english, const char* traditional) {
  return QString::fromUtf8(res::SelectLangText(language, simplified, english, traditional));
}
QString Text(int language, const char* const (&texts)[3]) { return Text(language, texts[0], texts[1], texts[2]); }

}  // namespace

// The parameter store is read at once, for the rules and for the language, so services.params must
// be set before the window is made.
CLayerMapDialog::CLayerMapDialog(const editing::TEditingServices& services, QWidget* parent)
    : QDialog(parent), m_services(services), m_rules(services.params->Settings) {
  setObjectName(MapId(kTemplate));
  setModal(false);
  const int language = services.params->Settings.Info.Language;
  setWindowTitle(Text(language, "层关联", "Layer Map", "層關聯"));
  auto* grid = new QGridLayout(this);
  const char* modes[3][3] = {{"自动", "Auto", "自動"}, {"手动", "Manual", "手動"}, {"不启用", "Un use", "不啟用"}};
  for (int i = 0; i < 3; ++i) {
    m_modes[i] = new QRadioButton(Text(language, modes[i]), this);
    m_modes[i]->setObjectName(MapId(kModeIds[i]));
    grid->addWidget(m_modes[i], i == 2 ? 2 : i, 0);
  }
  const QString defaultLabel = Text(language, "默认内部层类型：", "Default iner layer type:", "預設內部層類型：");
  grid->addWidget(new QLabel(defaultLabel, this), 0, 1);
  m_autoDefault = new QComboBox(this);
  m_autoDefault->setObjectName(MapId(kAutoDefault));
  grid->addWidget(m_autoDefault, 0, 2);
  grid->addWidget(new QLabel(defaultLabel, this), 1, 1);
  m_manualDefault = new QComboBox(this);
  m_manualDefault->setObjectName(MapId(kManualDefault));
  grid->addWidget(m_manualDefault, 1, 2);
  grid->addWidget(new QLabel(Text(language, "外部层名：", "Extern layer name:", "外部層名："), this), 3, 0);
  m_name = new QLineEdit(this);
  m_name->setObjectName(MapId(kName));
  grid->addWidget(m_name, 3, 1);
  grid->addWidget(new QLabel(Text(language, "内部层类型：", "Iner layer type:", "內部層類型："), this), 4, 0);
  m_layer = new QComboBox(this);
  m_layer->setObjectName(MapId(kLayer));
  grid->addWidget(m_layer, 4, 1);
  const auto button = [this, grid](int id, const QString& text, int row, int column, void (CLayerMapDialog::*handler)()) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(MapId(id));
    connect(b, &QPushButton::clicked, this, handler);
    grid->addWidget(b, row, column);
    return b;
  };
  button(kAdd, Text(language, "添加", "Add", "添加"), 3, 2, &CLayerMapDialog::OnAdd);
  button(kDelete, Text(language, "删除", "Del", "刪除"), 4, 2, &CLayerMapDialog::OnDelete);
  m_list = new QTableWidget(0, 3, this);
  m_list->setObjectName(MapId(kList));
  m_list->setHorizontalHeaderLabels({Text(language, "序号", "No.", "序號"), Text(language, "层名称", "Layer Name", "層名稱"),
                                     Text(language, "映射层类型", "Map LayerType", "映射層類型")});
  m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
  // The table only mirrors the rules. A cell edited in place would not reach them and would be
  // lost at the next FillList.
  m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_list->verticalHeader()->hide();
  m_list->setColumnWidth(0, 40);
  m_list->horizontalHeader()->setStretchLastSection(true);
  // The cell position is ignored because the handler works from the selection, which the first
  // press of the double click has already set.
  connect(m_list, &QTableWidget::cellDoubleClicked, this, [this](int, int) { OnEntryDblClk(); });
  grid->addWidget(m_list, 5, 0, 1, 3);
  auto* save = button(kSaveButton, Text(language, "保存", "Save", "儲存"), 6, 1, &CLayerMapDialog::OnSave);
  save->setDefault(true);
  auto* close = new QPushButton(Text(language, "关闭", "Close", "關閉"), this);
  close->setObjectName(MapId(kClose));
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  grid->addWidget(close, 6, 2);

  // The lists must be filled before SelectLayer runs, since it can only choose an entry that
  // exists.
  for (QComboBox* box : {m_autoDefault, m_manualDefault, m_layer}) FillLayers(box);
  // A stored mode outside 0 to 2, for example 5, is shown as 2, the choice that does not use the
  // map.
  const int mode = m_rules.mode >= 0 && m_rules.mode <= 2 ? m_rules.mode : 2;
  m_modes[mode]->setChecked(true);
  SelectLayer(m_autoDefault, m_rules.autoDefaultLayer);
  SelectLayer(m_manualDefault, m_rules.manualDefaultLayer);
  FillList();
}

// The layer id is kept as the entry's data, and SelectLayer, OnAdd and OnSave work with that id
// instead of the shown name. Without a layer service the box stays empty, and OnSave then keeps
// the stored default.
void CLayerMapDialog::FillLayers(QComboBox* box) {
  box->clear();
  if (!m_services.layers) return;
  // Each layer in use with its colour, as the canvas draws it. The layers the canvas
  // does not show stay offered: the stored default layer (20) must remain selectable,
  // or a Save would quietly make the mark layer the default.
  box->setIconSize(QSize(kSwatchWidth, kSwatchHeight));
  for (const auto& [id, name] : m_services.layers()) {
    // The colour sample is optional; with no service or a null image the entry is added without an
    // icon.
    const QImage swatch = m_services.layerSwatchOf ? m_services.layerSwatchOf(id, kSwatchWidth, kSwatchHeight) : QImage();
    box->addItem(swatch.isNull() ? QIcon() : QIcon(QPixmap::fromImage(swatch)), QString::fromStdString(name), id);
  }
  if (box->count() > 0) box->setCurrentIndex(0);
}

// An id that is not in the box leaves the current entry chosen, which right after FillLayers is
// the first one.
void CLayerMapDialog::SelectLayer(QComboBox* box, int id) {
  const int index = box->findData(id);
  if (index >= 0) box->setCurrentIndex(index);
}

// Rebuilds the whole table from the rules, so order and numbering come from Rows. The table owns
// its items and deletes the old one when a cell is set again.
void CLayerMapDialog::FillList() {
  const auto rows = m_rules.Rows(m_services.layerName);
  m_list->setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    const auto& row = rows[static_cast<size_t>(r)];
    const std::string cells[3] = {row.number, row.name, row.layer};
    for (int c = 0; c < 3; ++c) m_list->setItem(r, c, new QTableWidgetItem(QString::fromStdString(cells[c])));
  }
}

void CLayerMapDialog::Notice(const std::string& text, int timeoutMs) {
  editing::TEditNotice notice;
  notice.text = text;
  notice.timeoutMs = timeoutMs;
  m_services.Ask(notice);
}

// An entry that is already mapped counts as success, so it gives no message. With an empty layer
// box the id passed on is 0, and the rules decide what to do with it.
void CLayerMapDialog::OnAdd() {
  const std::string name = m_name->text().toStdString();
  const int layer = m_layer->currentData().isValid() ? m_layer->currentData().toInt() : 0;
  const auto result = m_rules.Add(name, layer);
  if (result == editing::CLayerMapRules::EAdd::kAdded || result == editing::CLayerMapRules::EAdd::kAlreadyMapped) {
    FillList();
    return;
  }
  // Another name does not help when the map is full, so that message gets a timeout of 0 and the
  // focus stays. The other refusals use 1000 ms and put the cursor back into the name box.
  const bool full = result == editing::CLayerMapRules::EAdd::kFull;
  Notice(editing::CLayerMapRules::AddMessage(result, m_rules.Map().size()), full ? 0 : 1000);
  if (!full) m_name->setFocus();
}

// A selected row yields one item per column, so only column 1 is read; otherwise the number and
// the layer text would be taken for names too.
void CLayerMapDialog::OnDelete() {
  std::vector<std::string> names;
  for (QTableWidgetItem* item : m_list->selectedItems())
    if (item->column() == 1) names.push_back(item->text().toStdString());
  if (names.empty()) return;
  m_rules.Remove(names);
  FillList();
}

void CLayerMapDialog::OnEntryDblClk() {
  const auto selected = m_list->selectedItems();
  if (selected.isEmpty()) return;
  QTableWidgetItem* name = m_list->item(selected.front()->row(), 1);
  if (!name) return;
  m_name->setText(name->text());
  // The layer id comes from the rules and not from the third column, which holds display text. An
  // unknown or unlisted layer leaves the layer box as it was.
  if (const std::optional<int> layer = m_rules.LayerOf(name->text().toStdString())) SelectLayer(m_layer, *layer);
}

// The working copy takes over the mode and both defaults only here. A box without a current entry
// has no valid data and leaves its stored default unchanged.
void CLayerMapDialog::OnSave() {
  for (int i = 0; i < 3; ++i)
    if (m_modes[i]->isChecked()) m_rules.mode = i;
  if (m_autoDefault->currentData().isValid()) m_rules.autoDefaultLayer = m_autoDefault->currentData().toInt();
  if (m_manualDefault->currentData().isValid()) m_rules.manualDefaultLayer = m_manualDefault->currentData().toInt();
  if (m_rules.Save(m_services.params->Settings)) Notice(res::LoadText(IDS_SAVE_SUCCESS), 500);
  else
    Notice(res::SelectLangText(res::InterfaceLanguage(), "无法保存PrefSys.ini", "PrefSys.ini cannot be saved",
                               "無法儲存PrefSys.ini"),
           0);
}
