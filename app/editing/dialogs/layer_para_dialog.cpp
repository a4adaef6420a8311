/*
 * Edits the cutting parameters of the layers, one tab per layer, beside a column of controls for
 * named parameter sets. The shared table in the services is the centre: pages load records from it
 * and commit their boxes back, while sets, import and export move values between it and files.
 * Edits stay in the boxes until a commit, so a page and the table can differ. The extended window,
 * template 654, shows a chosen set as a preview and changes the table on apply, where the plain
 * window loads it straight away. List changes made by the code run with signals blocked, so they
 * are not taken for the operator's choices.
 */
#include "app/editing/dialogs/layer_para_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QPixmap>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/params/para_store.h"
#include "app/res/dialog_texts.h"
#include "app/res/resource.h"
#include "app/res/string_ids.h"
#include "app/res/string_table.h"
#include "app/shell/core/layer_para_table.h"
#include "app/shell/core/logger.h"
#include "platform/core/text.h"

namespace {

namespace lp = editing::layer_page_ids;

// The right needed to change parameters. Editable also requires that no job is running, and
// EnableSetControls checks the right again on its own.
constexpr int kRightEditParameters = 101;
// The tabs' layer colour swatches.
constexpr int kParaSwatchWidth = 16, kParaSwatchHeight = 13;

// Dialog controls.
constexpr int kTabControl = 1770, kSave = 1772, kImport = 1376, kExport = 1771, kCopyLayer = 1106;
constexpr int kPasteLayer = 1244, kSetName = 1919, kSetList = 1920, kAddSet = 1048, kDeleteSet = 1192;
constexpr int kCopySet = 1109, kPasteSet = 1246, kApplySet = 2624, kAppliedLabel = 2625, kApplied = 1923;
constexpr int kSetNameLabel = 2626, kLayerSetNameLabel = 2627, kLayerSetName = 1921, kLayerSetList = 1922;
constexpr int kAddLayerSet = 1049, kDeleteLayerSet = 1193, kCopyLayerSet = 1110, kPasteLayerSet = 1247;
constexpr int kApplyLayerSet = 1025, kUpdateLayerSet = 1026, kSetPanel = 1728, kLayerSetPanel = 1729;

// The set controls the process panel switches off while a job runs.
constexpr int kSetControls[] = {kAddSet, kPasteLayer, kDeleteSet, kCopyLayer, kCopySet, kPasteSet,
                                kImport, kExport, kSetList, kSetName};
// These are switched only in the extended window. The set name label exists in the plain one too,
// but is hidden there.
constexpr int kExtendedSetControls[] = {kAppliedLabel, kSetNameLabel, kLayerSetNameLabel, kApplied,
                                        kApplySet, kUpdateLayerSet, kApplyLayerSet};

QString Id(int id) { return QString::number(id); }

// The global page belongs to the settings windows; the dialog reaches its enabling,
// NoAutoLocAsRepeatCut refresh and save by name. False when the page has no such
// operation (the note shown without a page).
bool CallGlobalPage(QWidget* page, const char* method, bool* result = nullptr) {
  // The meta-object finds a method only by its full signature, hence the added "()", and only if
  // it is a slot, a signal or invokable. When it is missing the result is left untouched, so the
  // caller's starting value counts.
  if (!page || page->metaObject()->indexOfMethod((std::string(method) + "()").c_str()) < 0) return false;
  // A direct connection runs the method before this returns, so the result is already filled in
  // for the caller.
  if (result) return QMetaObject::invokeMethod(page, method, Qt::DirectConnection, Q_RETURN_ARG(bool, *result));
  return QMetaObject::invokeMethod(page, method, Qt::DirectConnection);
}

// Describes one box of the page. With check set the label becomes the text of the check box itself
// and the unit is not used.
struct TBoxDef {
  int id;
  const char* label;
  const char* unit;
  bool check;
  const char* chinese;      // the label in the simplified-Chinese interface
  const char* traditional;  // and in the traditional-Chinese one
};

// The page's boxes in the order of the layer record.
constexpr TBoxDef kBoxes[] = {
    {lp::kPower, "Power:", "%", false, "功率因子：", "功率因子："},
    {lp::kFreq, "Freq:", "khz", false, "激光频率：", "雷射頻率："},
    {lp::kPower2, "Power2:", "%", false, "功率因子2：", "功率因子2："},
    {lp::kFreq2, "Freq2:", "khz", false, "激光频率2：", "雷射頻率2："},
    {lp::kMarkSpeed, "Mark speed:", "mm/s", false, "刻画速度：", "刻畫速度："},
    {lp::kHeadHeight, "Z offset:", "mm", false, "焦点高度补偿：", "焦點高度補償："},
    {lp::kRepeat, "Repeat count:", "Count", false, "重复切割次数：", "重複切割次數："},
    {lp::kTurn, "Turn count:", "Count", false, "轮流切割次数：", "輪流切割次數："},
    {lp::kMarkDelay, "Mark delay:", "us", false, "刻画延时：", "刻畫延時："},
    {lp::kJumpSpeed, "Jump speed:", "mm/s", false, "空跑速度：", "空跑速度："},
    {lp::kJumpDelay, "Jump delay:", "us", false, "空跑延时：", "空跑延時："},
    {lp::kPolygonDelay, "Polygon delay:", "us", false, "多边形延时：", "多邊形延時："},
    {lp::kLaserOnDelay, "Laser on delay:", "us", false, "开激光延时：", "開雷射延時："},
    {lp::kLaserOffDelay, "Laser off delay:", "us", false, "关激光延时：", "關雷射延時："},
    {lp::kEvery, "Every", "", true, "每", "每"},
    {lp::kEveryCount, "Count Plat up", "", false, "次平台上升/下降", "次平台上升/下降"},
    {lp::kEveryStep, "Step:", "mm", false, "步距：", "步距："},
    {lp::kPulseWidth, "Dutycyle:", "us", false, "脉冲宽度：", "脈衝寬度："},
    {lp::kPathOpt, "Path opt", "", true, "孔重复切割路径优化", "孔重複切割路徑優化"},
    {lp::kLayerDelay, "Cold cut delay", "ms", false, "冷加工延时", "冷加工延時"},
    {lp::kNoCut, "Not enable layer", "", true, "不切割此层", "不切割此層"},
    {lp::kOffOffset, "Laser off delay offset:", "us", false, "关光补偿：", "關光補償："},
    {lp::kOnOffset, "Laser on delay offset:", "us", false, "开光补偿：", "開光補償："},
    {lp::kUseOffsets, "Enable delay offset", "", true, "使用开关光补偿", "使用開關光補償"},
    {lp::kVarPoly, "Var poly delay", "", true, "可变多边形延时", "可變多邊形延時"},
    {lp::kEdgeLevel, "Var poly delay:", "us", false, "可变多边形延时：", "可變多邊形延時："},
    {lp::kAddTurnCheck, "Drill less add turn in block：", "", true, "块少孔加切割遍数：", "塊少孔加切割遍數："},
    {lp::kAddTurnCount, "Add turns:", "count", false, "加切割遍数：", "加切割遍數："},
    {lp::kFirstPulseInit, "Init pluse：", "%", false, "首脉冲抑制初始脉宽：", "首脈衝抑制初始脈寬："},
    {lp::kFirstPulseStep, "Pluse wide step：", "%", false, "首脉冲抑制脉宽步长：", "首脈衝抑制脈寬步長："},
    {lp::kColdCut, "Cold cut", "", true, "冷加工", "冷加工"},
};

// The boxes that follow the right and the run state.
constexpr int kRightBoxes[] = {lp::kPower,     lp::kPower2,    lp::kJumpSpeed,  lp::kJumpDelay,   lp::kMarkDelay,
                               lp::kPolygonDelay, lp::kLaserOnDelay, lp::kLaserOffDelay, lp::kHeadHeight, lp::kEvery,
                               lp::kRepeat,    lp::kLayerDelay, lp::kNoCut,     lp::kOffOffset,   lp::kOnOffset,
                               lp::kUseOffsets, lp::kAddTurnCount, lp::kAddTurnCheck, lp::kMarkSpeed, lp::kTurn,
                               lp::kFreq,      lp::kFreq2};

// A list choice: a click, also on the entry already chosen, or a change made without
// the mouse (keys, or the program). A click's own selection change waits for the click.
template <class F>
void ConnectChoice(QListWidget* list, F chosen) {
  // With the mouse the selection changes on the press and the click follows on the release. The
  // button test drops the first, so the choice runs once and not twice. The list is also the
  // context object, so the connections end with it.
  QObject::connect(list, &QListWidget::itemClicked, list, [chosen](QListWidgetItem*) { chosen(); });
  QObject::connect(list, &QListWidget::itemSelectionChanged, list, [chosen] {
    if (QApplication::mouseButtons() == Qt::NoButton) chosen();
  });
}

}  // namespace

// ---------------------------------------------------------------- page

CLayerParaPage::CLayerParaPage(const editing::TEditingServices& services, int index, QWidget* parent)
    : QWidget(parent),
      m_services(services),
      m_rules(services.machine ? services.machine() : editing::TLayerPageMachine{}),
      m_index(index),
      m_template(services.params->DevicePara.Info.UseDoubleLaser ? 520 : 270) {
  // The template is 520 with a double laser and 270 otherwise, and Build shows the Power2 and
  // Freq2 boxes only for 520. It must be set before Build runs.
  setObjectName(Id(m_template));
  Build();
}

// Searches by object name on each call and gives null when there is no such control. Ids must be
// unique within the page, because the first match is returned.
QWidget* CLayerParaPage::Control(int id) const { return findChild<QWidget*>(Id(id)); }

// Places the boxes two to a row, each using three grid columns for label, control and unit. The
// second box thus has its label in column 3 and its control in column 4, and the third starts row
// 1. Hidden boxes are created as well, so Show and Read still carry their values.
void CLayerParaPage::Build() {
  auto* grid = new QGridLayout(this);
  const editing::TLayerPageLayout layout = m_rules.Layout();
  const int language = res::InterfaceLanguage();
  int row = 0, column = 0;
  for (const TBoxDef& def : kBoxes) {
    const char* text = res::SelectLangText(language, def.chinese, def.label, def.traditional);
    QWidget* control = nullptr;
    QLabel* label = nullptr;
    QLabel* unit = nullptr;
    if (def.check) {
      auto* check = new QCheckBox(QString::fromUtf8(text), this);
      control = check;
      // The two boxes FollowEvery looks up are created later in this loop. That works because
      // nothing toggles the check box before Build has finished.
      if (def.id == lp::kEvery) connect(check, &QCheckBox::toggled, this, [this] { FollowEvery(); });
    } else {
      label = new QLabel(QString::fromUtf8(def.id == lp::kLayerDelay ? layout.coldCutLabel.c_str() : text), this);
      control = new QLineEdit(this);
      // The pointers for the power and pulse units lead into the local layout, which lives until
      // Build returns; the label copies the text.
      const char* unitText = def.id == lp::kPower ? layout.powerUnit.c_str()
                             : def.id == lp::kPulseWidth ? layout.pulseUnit.c_str()
                                                          : def.unit;
      // A box without a unit has no unit cell (the power and pulse units change).
      if (*unitText || def.id == lp::kPower || def.id == lp::kPulseWidth) unit = new QLabel(QString::fromUtf8(unitText), this);
      // The unit label exists for these two boxes even when the unit text is empty, because the
      // condition above names them, so no null test is needed.
      if (def.id == lp::kPower) unit->setObjectName(Id(lp::kPowerUnit));
      if (def.id == lp::kPulseWidth) unit->setObjectName(Id(lp::kPulseUnit));
    }
    control->setObjectName(Id(def.id));
    const int c = column * 3;
    if (label) grid->addWidget(label, row, c);
    grid->addWidget(control, row, c + 1);
    if (unit) grid->addWidget(unit, row, c + 2);
    bool shown = true;
    if (def.id == lp::kPower2 || def.id == lp::kFreq2) shown = m_template == 520;
    // These three are not shown on either template. Their values still pass through the hidden
    // boxes, so a commit hands them back with the rest.
    if (def.id == lp::kPathOpt || def.id == lp::kVarPoly || def.id == lp::kEdgeLevel) shown = false;
    if (def.id == lp::kAddTurnCheck || def.id == lp::kAddTurnCount) shown = layout.addTurnShown;
    if (def.id == lp::kFirstPulseInit || def.id == lp::kFirstPulseStep) shown = layout.firstPulseShown;
    for (QWidget* w : {static_cast<QWidget*>(label), control, static_cast<QWidget*>(unit)})
      if (w) w->setVisible(shown);
    // A row is full after two boxes, whether they are shown or not, so hiding a box leaves the
    // places of the others unchanged.
    if (++column == 2) {
      column = 0;
      ++row;
    }
  }
}

// Ids without a control on this page are skipped, and only the text "1" ticks a check box.
void CLayerParaPage::Show(const editing::TLayerPageBoxes& boxes) {
  for (const auto& [id, text] : boxes) {
    if (auto* edit = qobject_cast<QLineEdit*>(Control(id))) edit->setText(QString::fromStdString(text));
    else if (auto* check = qobject_cast<QCheckBox*>(Control(id))) check->setChecked(text == "1");
  }
  // The toggled signal comes only when the tick really changes, so the dependent boxes are set
  // here for the case where it stayed the same.
  FollowEvery();
}

// Collects the boxes listed in kBoxes, hidden ones included, as text. Ticks become "1" or "0", the
// same form Show expects, so the result can be shown again directly.
editing::TLayerPageBoxes CLayerParaPage::Read() const {
  editing::TLayerPageBoxes boxes;
  for (const TBoxDef& def : kBoxes) {
    if (auto* edit = qobject_cast<QLineEdit*>(Control(def.id))) boxes[def.id] = edit->text().toStdString();
    else if (auto* check = qobject_cast<QCheckBox*>(Control(def.id))) boxes[def.id] = check->isChecked() ? "1" : "0";
  }
  return boxes;
}

// The count and step boxes can be used only while "Every" is ticked. The controls are used without
// a null test, so this may run only after Build.
void CLayerParaPage::FollowEvery() {
  const bool on = static_cast<QCheckBox*>(Control(lp::kEvery))->isChecked();
  Control(lp::kEveryCount)->setEnabled(on);
  Control(lp::kEveryStep)->setEnabled(on);
}

// The index is not checked and must name an existing record of the table. The record is copied
// into m_record after Load, so a change made to it by Load would be kept too.
void CLayerParaPage::LoadFromTable(int index) {
  m_index = index;
  TLayerCutPara& record = m_services.table->m_layers[static_cast<size_t>(index)];
  Show(m_rules.Load(record));
  m_record = record;
  RefreshEnabling();
}

// Shows a record the shared table does not hold, as a preview. The table keeps its old values
// until something commits the page, and that commit then writes the previewed values.
void CLayerParaPage::LoadFromRecord(int index, TLayerCutPara record) {
  m_index = index;
  Show(m_rules.Load(record));
  m_record = record;
  RefreshEnabling();
}

// Reads the boxes, lets the rules turn them into a record based on the last loaded one, and stores
// it in both the page and the table. The index is not checked.
void CLayerParaPage::CommitToTable(int index) {
  editing::TLayerPageBoxes boxes = Read();
  const auto commit = m_rules.Commit(boxes, m_record);
  m_record = commit.record;
  m_services.table->m_layers[static_cast<size_t>(index)] = commit.record;
  // The texts are shown again so that the boxes agree with what the rules left in them. The notice
  // about a corrected delay comes after the table has been written.
  Show(boxes);
  if (commit.offDelayCorrected) {
    editing::TEditNotice notice;
    notice.text = res::LoadText(IDS_LAYER_OFF_DELAY_NEGATIVE);
    m_services.Ask(notice);
  }
}

bool CLayerParaPage::Editable() const {
  return m_services.HasRight(kRightEditParameters) && !m_services.JobRunning();
}

// Sets what can be edited from the right and the run state. It must be called again when either
// changes, as nothing here watches them.
void CLayerParaPage::RefreshEnabling() {
  const bool on = Editable();
  for (int id : kRightBoxes)
    if (QWidget* w = Control(id)) w->setEnabled(on);
  // The pulse width needs the machine's permission as well as the operator's right, so it is
  // handled apart from the list.
  Control(lp::kPulseWidth)->setEnabled(on && m_rules.Layout().pulseWidthEditable);
  // Called after the loop because the count and step boxes are not in kRightBoxes and follow the
  // tick instead.
  FollowEvery();
  // The surrounding window is reached from the page, so its set controls follow the same state. In
  // any other host the cast gives null and only the page is updated.
  if (auto* dialog = qobject_cast<CLayerParaDlg*>(window())) {
    dialog->EnableSetControls(on);
    // The page also locks the single-layer list and name, which the process panel's
    // switch leaves alone.
    for (int id : {kLayerSetList, kLayerSetName})
      if (QWidget* w = dialog->Control(id)) w->setEnabled(on);
  }
}

// ---------------------------------------------------------------- dialog

CLayerParaDlg::CLayerParaDlg(const editing::TEditingServices& services, int templateId, QWidget* parent)
    : QDialog(parent),
      m_services(services),
      m_template(templateId == 654 ? 654 : 269),
      m_sets(*services.params, services.programDir) {
  // Any template number other than 654 has become 269, the plain window. The order below matters:
  // the controls must exist before the pages load, and the set list must be filled before its
  // first row can be chosen.
  setObjectName(Id(m_template));
  setModal(false);
  setWindowTitle(QString::fromStdString(platform::FormatC("%s", res::SelectLangText(
      m_services.params->Settings.Info.Language, "层参数", "Layer Parameter", "層引數"))));
  Build();
  LoadPagesFromTable();
  FillSetList();
  Report(m_sets.EnsureDefaultFile());
  // Choosing the row with signals on would run OnSetSelChange, which may ask about switching.
  // SelectSet(false) below does the loading once and without a question.
  m_setList->blockSignals(true);
  if (m_setList->count() > 0) m_setList->setCurrentRow(0);
  m_setList->blockSignals(false);
  if (Extended()) FillLayerSetList();
  SelectSet(false);
}

CLayerParaDlg::~CLayerParaDlg() = default;

QWidget* CLayerParaDlg::Control(int id) const { return findChild<QWidget*>(Id(id)); }

// Creates the tabs, the pages, the side buttons and the set panels. The single-layer panel and the
// apply controls exist only in the extended window, so code shared by both windows looks controls
// up and tests for null.
void CLayerParaDlg::Build() {
  auto* layout = new QHBoxLayout(this);
  m_tabs = new QTabWidget(this);
  m_tabs->setObjectName(Id(kTabControl));
  m_tabs->setIconSize(QSize(kParaSwatchWidth, kParaSwatchHeight));
  m_tabs->setStyleSheet(QStringLiteral("QTabBar::tab { background: rgb(240,240,240); color: black; }"
                                       "QTabBar::tab:selected { background: rgb(151,151,255); }"));
  layout->addWidget(m_tabs, 1);
  m_global = m_services.makeGlobalPage ? m_services.makeGlobalPage(m_tabs) : nullptr;
  if (!m_global) {
    m_global = new QWidget(m_tabs);
    m_global->setObjectName("101");
    auto* note = new QVBoxLayout(m_global);
    note->addWidget(new QLabel(QStringLiteral("Not available in this program."), m_global));
  }
  // There are 13 pages, 0 to 12. Page 0 is loaded and committed like the others, but LayerOfTab
  // does not report it as a current layer.
  for (int i = 0; i < 13; ++i) m_pages[static_cast<size_t>(i)] = new CLayerParaPage(m_services, i, m_tabs);
  // Until a page is added as a tab it is a plain child of the tab control and would be drawn on
  // top of it.
  for (CLayerParaPage* page : m_pages) page->hide();
  // The right or the run state may have changed since the page was last in front, so enabling is
  // refreshed on each switch. RebuildTabs blocks this signal and does the refresh itself.
  connect(m_tabs, &QTabWidget::currentChanged, this, [this](int) {
    const int layer = CurrentLayer();
    if (layer > 0) m_pages[static_cast<size_t>(layer)]->RefreshEnabling();
    if (m_tabs->currentWidget() == m_global) {
      CallGlobalPage(m_global, "TakeNoAutoLocate");
      CallGlobalPage(m_global, "EnablePage");
    }
    ShowSetControls(layer > 0);
  });

  auto* side = new QVBoxLayout;
  layout->addLayout(side);
  // Both windows speak the interface language; the extended one has Chinese captions of
  // its own.
  const int language = m_services.params->Settings.Info.Language;
  // Takes the English text first, whereas SelectLangText wants simplified Chinese first. Mind the
  // order when adding a caption.
  const auto text = [this, language](const char* english, const char* simplified, const char* traditional) {
    return res::SelectLangText(language, simplified, english, traditional);
  };
  const auto button = [this](int id, const char* text, QLayout* into, void (CLayerParaDlg::*handler)()) {
    auto* b = new QPushButton(QString::fromUtf8(text), this);
    b->setObjectName(Id(id));
    connect(b, &QPushButton::clicked, this, handler);
    into->addWidget(b);
    return b;
  };
  auto* save = button(kSave, Extended() ? text("Save", "保   存", "儲   存") : text("Save", "保存", "儲存"), side,
                      &CLayerParaDlg::OnSave);
  // As the default button, Save is also triggered by Enter in one of the line edits.
  save->setDefault(true);
  button(kImport, text("From...", "文件读取", "檔案讀取"), side, &CLayerParaDlg::OnImport);
  button(kExport, text("Save...", "保存文件", "儲存檔案"), side, &CLayerParaDlg::OnExport);
  button(kCopyLayer, text("Copy layer", "复制层", "複製層"), side, &CLayerParaDlg::OnCopyLayer);
  button(kPasteLayer, text("Paste layer", "粘贴层", "貼上層"), side, &CLayerParaDlg::OnPasteLayer);

  auto* panel = new QGroupBox(QString::fromUtf8(text("Para", "全图层配置参数", "全圖層配置參數")), this);
  panel->setObjectName(Id(kSetPanel));
  auto* pv = new QVBoxLayout(panel);
  auto* nameLabel = new QLabel(QString::fromUtf8(text("Set name:", "配置名称:", "配置名稱:")), panel);
  nameLabel->setObjectName(Id(kSetNameLabel));
  nameLabel->setVisible(Extended());
  pv->addWidget(nameLabel);
  m_setName = new QLineEdit(panel);
  m_setName->setObjectName(Id(kSetName));
  // The limit is the one the set rules define, so the box cannot take a longer name by typing.
  m_setName->setMaxLength(static_cast<int>(editing::CLayerParaSets::kMaxNameLength));
  pv->addWidget(m_setName);
  m_setList = new QListWidget(panel);
  m_setList->setObjectName(Id(kSetList));
  ConnectChoice(m_setList, [this] { OnSetSelChange(); });
  pv->addWidget(m_setList);
  button(kAddSet, text("ADD", "添加", "添加"), pv, &CLayerParaDlg::OnAddSet);
  button(kDeleteSet, text("Del", "删除", "刪除"), pv, &CLayerParaDlg::OnDeleteSet);
  button(kCopySet, text("Copy para", "复制", "複製"), pv, &CLayerParaDlg::OnCopySet);
  button(kPasteSet, text("Paste para", "粘贴", "貼上"), pv, &CLayerParaDlg::OnPasteSet);
  side->addWidget(panel);

  if (Extended()) {
    button(kApplySet, text("Apply", "应用", "應用"), pv, &CLayerParaDlg::OnApplySet);
    auto* appliedLabel = new QLabel(QString::fromUtf8(text("Applied:", "当前应用:", "當前應用:")), panel);
    appliedLabel->setObjectName(Id(kAppliedLabel));
    pv->addWidget(appliedLabel);
    m_applied = new QLineEdit(panel);
    m_applied->setObjectName(Id(kApplied));
    // Shows the name of the set last applied or saved; OnApplySet and OnSave write it, not the
    // operator.
    m_applied->setReadOnly(true);
    pv->addWidget(m_applied);

    auto* single = new QGroupBox(QString::fromUtf8(text("Layer para", "单图层配置参数", "單圖層配置參數")), this);
    single->setObjectName(Id(kLayerSetPanel));
    auto* sv = new QVBoxLayout(single);
    auto* label = new QLabel(QString::fromUtf8(text("Set name:", "配置名称:", "配置名稱:")), single);
    label->setObjectName(Id(kLayerSetNameLabel));
    sv->addWidget(label);
    m_layerSetName = new QLineEdit(single);
    m_layerSetName->setObjectName(Id(kLayerSetName));
    m_layerSetName->setMaxLength(static_cast<int>(editing::CLayerParaSets::kMaxNameLength));
    sv->addWidget(m_layerSetName);
    m_layerSetList = new QListWidget(single);
    m_layerSetList->setObjectName(Id(kLayerSetList));
    ConnectChoice(m_layerSetList, [this] { OnLayerSetSelChange(); });
    sv->addWidget(m_layerSetList);
    button(kAddLayerSet, text("ADD", "添加", "添加"), sv, &CLayerParaDlg::OnAddLayerSet);
    button(kDeleteLayerSet, text("Del", "删除", "刪除"), sv, &CLayerParaDlg::OnDeleteLayerSet);
    button(kCopyLayerSet, text("Copy set", "复制配置", "複製配置"), sv, &CLayerParaDlg::OnCopyLayerSet);
    button(kPasteLayerSet, text("Paste set", "粘贴配置", "貼上配置"), sv, &CLayerParaDlg::OnPasteLayerSet);
    button(kApplyLayerSet, text("Apply", "应用", "應用"), sv, &CLayerParaDlg::OnApplyLayerSet);
    button(kUpdateLayerSet, text("Update", "更新", "更新"), sv, &CLayerParaDlg::OnUpdateLayerSet);
    side->addWidget(single);
  }
  side->addStretch();
  // This comes last because it refreshes enabling and visibility through lookups by id, which find
  // only controls that already exist.
  RebuildTabs(true);
}

// The text goes through "%s" so that a percent sign in it is not read as a format.
void CLayerParaDlg::Log(const char* text) { CLogger::GetInstance()->WriteLine(CLogger::INFO, "%s", text); }

void CLayerParaDlg::Notice(const std::string& text, int timeoutMs, bool warning) {
  editing::TEditNotice notice;
  notice.text = text;
  notice.timeoutMs = timeoutMs;
  notice.warning = warning;
  m_services.Ask(notice);
}

// Turns a set result into a yes or no for the caller and shows the matching message. A duplicate
// uses a timeout of 1000 ms, other failures 0. A result without text returns false silently.
bool CLayerParaDlg::Report(editing::ESetResult result) {
  if (result == editing::ESetResult::kOk) return true;
  const std::string text = editing::SetResultText(result);
  if (!text.empty()) Notice(text, result == editing::ESetResult::kDuplicate ? 1000 : 0);
  return false;
}

// Clearing the list drops the selection as well, so the caller has to choose a row afterwards.
void CLayerParaDlg::FillSetList() {
  m_setList->blockSignals(true);
  m_setList->clear();
  for (const std::string& name : m_sets.ShownNames()) m_setList->addItem(QString::fromStdString(name));
  m_setList->blockSignals(false);
}

void CLayerParaDlg::FillLayerSetList() {
  m_layerSetList->blockSignals(true);
  m_layerSetList->clear();
  for (const std::string& name : m_sets.SingleNames()) m_layerSetList->addItem(QString::fromStdString(name));
  m_layerSetList->blockSignals(false);
}

// A list can keep a current item that is no longer selected, so both are tested. An empty string
// means that no set is chosen.
std::string CLayerParaDlg::SelectedSetName() const {
  QListWidgetItem* item = m_setList->currentItem();
  return item && item->isSelected() ? item->text().toStdString() : std::string();
}

// The plain window has no single-layer list, and the result there is an empty name.
std::string CLayerParaDlg::SelectedLayerSetName() const {
  QListWidgetItem* item = m_layerSetList ? m_layerSetList->currentItem() : nullptr;
  return item && item->isSelected() ? item->text().toStdString() : std::string();
}

void CLayerParaDlg::LoadPagesFromTable() {
  for (int i = 0; i < 13; ++i) m_pages[static_cast<size_t>(i)]->LoadFromTable(i);
}

// A tab's position is not its layer number, since the tabs may hold only the layers in use. With
// tabs for global, layer 3 and layer 7, tab 2 is layer 7. The page widgets are therefore compared,
// and 0 stands for the global tab or none.
int CLayerParaDlg::LayerOfTab(int tab) const {
  if (tab <= 0 || tab >= m_tabs->count()) return 0;
  for (int i = 1; i < 13; ++i)
    if (m_tabs->widget(tab) == m_pages[static_cast<size_t>(i)]) return i;
  return 0;
}

int CLayerParaDlg::CurrentLayer() const { return LayerOfTab(m_tabs->currentIndex()); }

// Rebuilds the tabs for all 12 layers or only for those UsedLayers names. Removing a tab does not
// delete its page, so the boxes keep their contents, including edits not yet committed.
void CLayerParaDlg::RebuildTabs(bool allLayers) {
  m_tabs->blockSignals(true);
  while (m_tabs->count() > 0) m_tabs->removeTab(0);
  m_tabs->addTab(m_global, QString::fromStdString(res::LoadText(IDS_LAYER_PARA_GLOBAL_TAB)));
  std::vector<int> layers;
  if (allLayers) {
    for (int i = 1; i <= 12; ++i) layers.push_back(i);
  } else {
    std::array<int, 13> counts{};
    // Without a counter, or when counting fails, zeros are passed on, so a half-filled count
    // cannot choose the tabs.
    if (!m_services.countDrills || !m_services.countDrills(counts)) counts.fill(0);
    layers = editing::CLayerParaSets::UsedLayers(counts, *m_services.params);
  }
  const std::string format = res::LoadText(IDS_LAYER_PARA_LAYER_TAB);
  // Each layer tab carries its layer's colour, as the canvas draws the layer.
  const std::vector<QImage> swatches =
      m_services.layerSwatches ? m_services.layerSwatches(kParaSwatchWidth, kParaSwatchHeight) : std::vector<QImage>{};
  for (int i : layers) {
    const int tab = m_tabs->addTab(m_pages[static_cast<size_t>(i)],
                                   QString::fromStdString(platform::FormatC(format.c_str(), i)));
    // The colour samples are indexed by layer number, not by tab. A list that is too short leaves
    // the tab without an icon.
    if (static_cast<size_t>(i) < swatches.size())
      m_tabs->setTabIcon(tab, QIcon(QPixmap::fromImage(swatches[static_cast<size_t>(i)])));
  }
  // Tab 0 is the global page, so this puts the first layer tab in front. With no layer tab the
  // index is out of range and Qt ignores it.
  m_tabs->setCurrentIndex(1);
  m_tabs->blockSignals(false);
  // The handler for tab changes was blocked above, so the refresh it would have done for the front
  // layer is done here.
  if (!layers.empty()) m_pages[static_cast<size_t>(layers.front())]->RefreshEnabling();
  ShowSetControls(true);
}

// Hides what belongs to layers while the global tab is in front. The single-layer panel is missing
// in the plain window, hence the null test.
void CLayerParaDlg::ShowSetControls(bool on) {
  for (int id : {kSetPanel, kLayerSetPanel, kCopyLayer, kPasteLayer, kImport, kExport})
    if (QWidget* w = Control(id)) w->setVisible(on);
}

// The argument can only restrict: without the right the controls stay off even when enable is
// true.
void CLayerParaDlg::EnableSetControls(bool enable) {
  const bool on = enable && m_services.HasRight(kRightEditParameters);
  for (int id : kSetControls)
    if (QWidget* w = Control(id)) w->setEnabled(on);
  if (Extended())
    for (int id : kExtendedSetControls)
      if (QWidget* w = Control(id)) w->setEnabled(on);
}

// The order counts. Taking over job parameters selects a set, which rebuilds the tabs for all 12
// layers, so the reduction to the layers in use has to follow it.
void CLayerParaDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  TakeOverJobParameters();
  RebuildTabs(false);
  CallGlobalPage(m_global, "EnablePage");
}

void CLayerParaDlg::ShowNoAutoLocate() { CallGlobalPage(m_global, "TakeNoAutoLocate"); }

void CLayerParaDlg::ShowProcessAll() { CallGlobalPage(m_global, "TakeProcessAll"); }

// Commits all 13 pages, not just the visible tabs. A page whose delay is corrected shows its own
// notice, so several can appear in a row.
void CLayerParaDlg::CommitPages() {
  for (int i = 0; i < 13; ++i) m_pages[static_cast<size_t>(i)]->CommitToTable(i);
}

// Brings the parameters that came with a job into the table and into the first set. Without the
// service or a waiting file nothing changes.
void CLayerParaDlg::TakeOverJobParameters() {
  if (!m_services.takePendingJobParameters) return;
  const std::optional<std::string> file = m_services.takePendingJobParameters();
  if (!file) return;
  CLayerParaTable& table = *m_services.table;
  // Loading into a copy keeps the shared table intact when the file cannot be read.
  CLayerParaTable loaded = table;
  if (!loaded.LoadFile(*file)) {
    Notice(res::DialogText("无法读取作业的图层参数：") + *file, 0);
    return;
  }
  table = loaded;
  const std::vector<std::string> names = m_sets.ShownNames();
  // The first set must be saved before it is selected below. In the plain window SelectSet loads
  // that set into the table, and an older stored version would overwrite the job's values.
  if (!names.empty()) Report(m_sets.SaveSet(names.front(), table));
  m_setList->blockSignals(true);
  if (m_setList->count() > 0) m_setList->setCurrentRow(0);
  m_setList->blockSignals(false);
  SelectSet(false);
}

// Makes the list's current set the active one. The plain window loads it into the shared table,
// replacing what is there, and so may ask first; the extended window only previews it and does not
// ask.
void CLayerParaDlg::SelectSet(bool ask) {
  const std::string chosen = SelectedSetName();
  if (!Extended() && ask && m_askBeforeSwitch) {
    editing::TEditNotice question;
    question.text = res::LoadText(IDS_LAYER_SET_SWITCH_ASK);
    question.yesNo = true;
    if (m_services.Ask(question) != editing::kEditAnswerYes) {
      m_setList->blockSignals(true);
      // On any answer but yes the list goes back to m_setNameText, the last accepted set, with
      // signals blocked so that the question is not raised again.
      const auto found = m_setList->findItems(QString::fromStdString(m_setNameText), Qt::MatchExactly);
      if (!found.isEmpty()) m_setList->setCurrentItem(found.front());
      m_setList->blockSignals(false);
      return;
    }
  }
  m_setNameText = chosen;
  m_setName->setText(QString::fromStdString(chosen));
  if (!chosen.empty()) {
    if (Extended()) {
      // The preview starts as a copy of the table, so values the set does not supply stay as they
      // are now. The pages show it while the shared table keeps its contents until apply or a
      // commit.
      CLayerParaTable preview = *m_services.table;
      if (Report(m_sets.LoadSet(chosen, preview)))
        for (int i = 0; i < 13; ++i) m_pages[static_cast<size_t>(i)]->LoadFromRecord(i, preview.m_layers[size_t(i)]);
    } else {
      const editing::ESetResult read = m_sets.LoadSet(chosen, *m_services.table);
      // A default set without a file yet keeps the table as it is.
      if (read != editing::ESetResult::kNotFound || chosen != m_sets.ShownNames().front()) Report(read);
      // The pages are loaded again even after a failed read, so they show what the table really
      // holds.
      LoadPagesFromTable();
    }
  }
  // Puts the first layer tab in front and refreshes its enabling, even when no set is chosen.
  RebuildTabs(true);
}

void CLayerParaDlg::OnSetSelChange() { SelectSet(true); }

// Loads the chosen set into the shared table, which the preview did not do. When that fails the
// name shown as applied stays the same.
void CLayerParaDlg::OnApplySet() {
  const std::string chosen = SelectedSetName();
  if (chosen.empty()) return;
  if (!Report(m_sets.LoadSet(chosen, *m_services.table))) return;
  m_applied->setText(QString::fromStdString(chosen));
  LoadPagesFromTable();
  RebuildTabs(true);
}

// Saves in a fixed order: global page, boxes into the table, the table's own file, the job's
// companion file and last the chosen set. After a failed table or companion save the set is not
// written.
void CLayerParaDlg::OnSave() {
  Control(kSave)->setEnabled(false);
  // The global page reports its own refusals and failures; the layers are saved anyway.
  bool globalSaved = true;
  // When the page has no such method the flag stays true, so a missing global page does not hold
  // back the success message.
  CallGlobalPage(m_global, "SavePage", &globalSaved);
  CommitPages();
  bool ok = m_services.table->Save() != 0;
  if (!ok) Notice(res::DialogText("无法保存LayerPara.ini"), 0);
  const int row = m_setList->currentRow();
  // Only the first set in the list is written to the job's companion file, and only after the
  // table's own save has worked.
  if (ok && row == 0 && m_services.jobCompanionIni) {
    if (const std::optional<std::string> companion = m_services.jobCompanionIni()) {
      // A copy is pointed at the companion file, because changing the path on the shared table
      // would send later saves there.
      CLayerParaTable copy = *m_services.table;
      copy.SetFilePath(*companion);
      if (!copy.Save()) {
        ok = false;
        Notice(res::DialogText("无法保存作业的图层参数文件：") + *companion, 0);
      }
    }
  }
  const std::string chosen = SelectedSetName();
  if (ok && !chosen.empty()) {
    m_setNameText = chosen;
    if (Extended()) m_applied->setText(QString::fromStdString(chosen));
    // The result of saving the set replaces ok, which is true at this point, so a failure here
    // also suppresses the success message.
    ok = Report(m_sets.SaveSet(chosen, *m_services.table));
  }
  Control(kSave)->setEnabled(true);
  Log(res::LoadText(IDS_LAYER_PARA_SAVED_LOG).c_str());
  if (ok && globalSaved) Notice(res::LoadText(IDS_SAVE_SUCCESS), 500);
}

// Reads a file into a copy and hands it over only when the load worked, so a bad file leaves table
// and boxes as they were. Nothing is saved here.
void CLayerParaDlg::OnImport() {
  if (!m_services.chooseFile) return;
  const std::optional<std::string> file = m_services.chooseFile(false);
  if (!file) return;
  Log(res::LoadText(IDS_LAYER_SET_LOADED_LOG).c_str());
  CLayerParaTable loaded = *m_services.table;
  const std::string kept = loaded.FilePath();
  loaded.SetFilePath(*file);
  if (!loaded.Load()) {
    Notice(res::DialogText("无法读取文件：") + *file, 0);
    return;
  }
  // The former path is put back before the copy replaces the table. Otherwise the next save would
  // write into the imported file.
  loaded.SetFilePath(kept);
  *m_services.table = loaded;
  LoadPagesFromTable();
}

void CLayerParaDlg::OnExport() {
  CommitPages();
  if (!m_services.chooseFile) return;
  const std::optional<std::string> file = m_services.chooseFile(true);
  if (!file) return;
  Log(res::LoadText(IDS_LAYER_SET_EXPORTED_LOG).c_str());
  // The second commit picks up whatever was changed in the boxes while the file was being chosen.
  // The first one takes effect even when the choice is cancelled.
  CommitPages();
  // Only the copy gets the export path, so the table goes on saving to its own file.
  CLayerParaTable copy = *m_services.table;
  copy.SetFilePath(*file);
  if (!copy.Save()) Notice(res::DialogText("无法写入文件：") + *file, 0);
}

// The page is committed first so that the copy holds what the boxes show. The copy is a value, and
// later edits to the layer do not alter it.
void CLayerParaDlg::OnCopyLayer() {
  const int layer = CurrentLayer();
  if (layer <= 0) return;
  m_pages[static_cast<size_t>(layer)]->CommitToTable(layer);
  m_layerClip = m_services.table->m_layers[static_cast<size_t>(layer)];
  m_hasLayer = true;
}

// The copied record goes into the table and the boxes of the layer in front, which may be another
// one than it came from. No file is written until a save.
void CLayerParaDlg::OnPasteLayer() {
  const int layer = CurrentLayer();
  if (layer <= 0 || !m_hasLayer) return;
  m_services.table->m_layers[static_cast<size_t>(layer)] = m_layerClip;
  m_pages[static_cast<size_t>(layer)]->LoadFromTable(layer);
}

// Stores the shared table under the typed name. The button is off during the call, so it cannot be
// pressed a second time meanwhile.
void CLayerParaDlg::OnAddSet() {
  Control(kAddSet)->setEnabled(false);
  const std::string name = m_setName->text().toStdString();
  const editing::ESetResult added = m_sets.AddSet(name, *m_services.table);
  Control(kAddSet)->setEnabled(true);
  if (added == editing::ESetResult::kOk) {
    m_setList->blockSignals(true);
    m_setList->addItem(QString::fromStdString(name));
    // The new entry becomes current with signals blocked, so nothing is asked or loaded.
    // m_setNameText is set by hand because SelectSet, which normally does it, does not run.
    m_setList->setCurrentRow(m_setList->count() - 1);
    m_setList->blockSignals(false);
    m_setNameText = name;
    Log(res::LoadText(IDS_LAYER_SET_ADDED_LOG).c_str());
    return;
  }
  // These two results depend on the typed name, so the box gets the focus with its text selected,
  // ready to be typed over.
  if (added == editing::ESetResult::kDuplicate || added == editing::ESetResult::kBadName) {
    Report(added);
    m_setName->setFocus();
    m_setName->selectAll();
    return;
  }
  Report(added);
}

// Works on the last accepted name and not on the list's selection. Row 0, the default set, is
// refused without a message.
void CLayerParaDlg::OnDeleteSet() {
  const auto found = m_setList->findItems(QString::fromStdString(m_setNameText), Qt::MatchExactly);
  if (found.isEmpty() || m_setList->row(found.front()) == 0) return;
  editing::TEditNotice question;
  question.text = res::LoadText(IDS_LAYER_SET_DELETE_ASK);
  question.yesNo = true;
  if (m_services.Ask(question) != editing::kEditAnswerYes) return;
  const int row = m_setList->row(found.front());
  if (!Report(m_sets.DeleteSet(m_setNameText))) return;
  m_setList->blockSignals(true);
  // Taking an item out hands its ownership to the caller, so it has to be deleted here.
  delete m_setList->takeItem(row);
  // The row below moves up and becomes current. After removing row 3 of four, the count is 3 and
  // the smaller value picks row 2. Row 0 cannot be deleted, so at least one row is left.
  m_setList->setCurrentRow(std::min(row, m_setList->count() - 1));
  m_setList->blockSignals(false);
  m_askBeforeSwitch = false;
  // With signals blocked above, the neighbouring set has to be loaded explicitly.
  SelectSet(false);
  m_askBeforeSwitch = true;
  Log(res::LoadText(IDS_LAYER_SET_DELETED_LOG).c_str());
}

// Copying also saves: the boxes go into the table and then into the chosen set's file. If that
// save fails, m_hasSet becomes false and OnPasteSet refuses, although the records were copied.
void CLayerParaDlg::OnCopySet() {
  const std::string chosen = SelectedSetName();
  if (chosen.empty()) return;
  CommitPages();
  for (int i = 0; i < 13; ++i) m_setClip[static_cast<size_t>(i)] = m_services.table->m_layers[static_cast<size_t>(i)];
  m_setNameText = chosen;
  m_hasSet = Report(m_sets.SaveSet(chosen, *m_services.table));
}

// Replaces all 13 records with the copied ones, shows them and overwrites the chosen set on disk
// at once, without a question.
void CLayerParaDlg::OnPasteSet() {
  const std::string chosen = SelectedSetName();
  if (!m_hasSet || chosen.empty()) return;
  for (int i = 0; i < 13; ++i) m_services.table->m_layers[static_cast<size_t>(i)] = m_setClip[static_cast<size_t>(i)];
  LoadPagesFromTable();
  m_setNameText = chosen;
  Report(m_sets.SaveSet(chosen, *m_services.table));
}

// Previews the chosen single-layer set on the layer in front only. The name box is filled even
// with the global tab in front, but then nothing is loaded.
void CLayerParaDlg::OnLayerSetSelChange() {
  const std::string name = SelectedLayerSetName();
  m_layerSetName->setText(QString::fromStdString(name));
  const int layer = CurrentLayer();
  if (name.empty() || layer <= 0) return;
  CLayerParaTable preview = *m_services.table;
  // Only this layer's record is taken from the preview copy, so the shared table and the other
  // pages stay untouched.
  if (Report(m_sets.LoadLayerSet(name, preview, layer)))
    m_pages[static_cast<size_t>(layer)]->LoadFromRecord(layer, preview.m_layers[static_cast<size_t>(layer)]);
}

// Unlike the preview, this loads the set into the shared table and shows the layer from there. On
// failure the page keeps what it shows.
void CLayerParaDlg::OnApplyLayerSet() {
  const std::string name = SelectedLayerSetName();
  const int layer = CurrentLayer();
  if (name.empty() || layer <= 0) return;
  if (Report(m_sets.LoadLayerSet(name, *m_services.table, layer))) m_pages[static_cast<size_t>(layer)]->LoadFromTable(layer);
}

// The reverse of applying: the boxes are committed and then written over the chosen set.
void CLayerParaDlg::OnUpdateLayerSet() {
  const std::string name = SelectedLayerSetName();
  const int layer = CurrentLayer();
  if (name.empty() || layer <= 0) return;
  m_pages[static_cast<size_t>(layer)]->CommitToTable(layer);
  Report(m_sets.SaveLayerSet(name, *m_services.table, layer));
}

void CLayerParaDlg::OnAddLayerSet() {
  const int layer = CurrentLayer();
  if (layer <= 0) return;
  const std::string name = m_layerSetName->text().toStdString();
  // Committed before the set is added, so that it receives the values now in the boxes. The commit
  // stands even when the name is then refused.
  m_pages[static_cast<size_t>(layer)]->CommitToTable(layer);
  const editing::ESetResult added = m_sets.AddLayerSet(name, *m_services.table, layer);
  if (added == editing::ESetResult::kOk) {
    m_layerSetList->blockSignals(true);
    m_layerSetList->addItem(QString::fromStdString(name));
    m_layerSetList->setCurrentRow(m_layerSetList->count() - 1);
    m_layerSetList->blockSignals(false);
    Log(res::LoadText(IDS_LAYER_SET_ADDED_LOG).c_str());
    return;
  }
  Report(added);
  if (added == editing::ESetResult::kDuplicate || added == editing::ESetResult::kBadName) {
    m_layerSetName->setFocus();
    m_layerSetName->selectAll();
  }
}

// Asks first, and touches the list only after the file has been deleted, so a failure leaves the
// entry in place.
void CLayerParaDlg::OnDeleteLayerSet() {
  const std::string name = SelectedLayerSetName();
  if (name.empty()) return;
  editing::TEditNotice question;
  question.text = res::LoadText(IDS_LAYER_SET_DELETE_ASK);
  question.yesNo = true;
  if (m_services.Ask(question) != editing::kEditAnswerYes) return;
  const int row = m_layerSetList->currentRow();
  if (!Report(m_sets.DeleteLayerSet(name))) return;
  m_layerSetList->blockSignals(true);
  delete m_layerSetList->takeItem(row);
  // This list has no fixed first entry and can become empty, so a row is chosen only if one is
  // left.
  if (m_layerSetList->count() > 0) m_layerSetList->setCurrentRow(std::min(row, m_layerSetList->count() - 1));
  m_layerSetList->blockSignals(false);
  // The blocked signals kept this from running. It fills the name box again and previews the
  // neighbour, or clears the name when the list is empty.
  OnLayerSetSelChange();
  Log(res::LoadText(IDS_LAYER_SET_DELETED_LOG).c_str());
}

// Keeps only the set's name. The values are looked up when pasting, so a change to that set in
// between is pasted too.
void CLayerParaDlg::OnCopyLayerSet() {
  const std::string name = SelectedLayerSetName();
  if (name.empty()) return;
  m_layerFileClip = name;
  m_hasLayerFile = true;
}

// Overwrites the chosen set with the remembered one. Table and boxes are not reloaded, so the new
// values appear once the set is chosen again.
void CLayerParaDlg::OnPasteLayerSet() {
  const std::string name = SelectedLayerSetName();
  if (!m_hasLayerFile || name.empty()) return;
  Report(m_sets.CopyLayerSet(m_layerFileClip, name));
}

// Writes the value into both the table and the box. The box matters because the next commit reads
// it and would otherwise put the old power back. A value of 45 is shown as "45.00", and no file is
// saved.
void CLayerParaDlg::SetLayer1Power(int percent) {
  m_services.table->m_layers[1].Power = percent;
  if (auto* box = qobject_cast<QLineEdit*>(m_pages[1]->Control(lp::kPower)))
    box->setText(QString::fromStdString(platform::FormatC("%.2f", m_services.table->m_layers[1].Power)));
}

// With which equal to 1 the Power boxes are refreshed, with any other value the Power2 boxes. Page
// 0 is left out.
bool CLayerParaDlg::SetAllLayerPower(int percent, int which) {
  const bool saved = editing::CLayerParaSets::SetAllLayerPower(*m_services.table, percent, which);
  // The boxes are rewritten from the table even when the save failed, so a later commit does not
  // bring back older values.
  for (int i = 1; i <= 12; ++i) {
    const TLayerCutPara& r = m_services.table->m_layers[static_cast<size_t>(i)];
    if (auto* box = qobject_cast<QLineEdit*>(m_pages[static_cast<size_t>(i)]->Control(which == 1 ? lp::kPower : lp::kPower2)))
      box->setText(QString::fromStdString(platform::FormatC("%.2f", which == 1 ? r.Power : r.Power2)));
  }
  if (!saved) Notice(res::DialogText("无法保存LayerPara.ini"), 0);
  return saved;
}
