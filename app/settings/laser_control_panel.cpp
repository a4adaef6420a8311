/*
 * Builds the laser controls and passes what the operator does on to settings::CLaserOperations,
 * which runs it on the ILaserMachine the panel owns. Widgets carry their number as object name and
 * are looked up through Control(), so an id has to match wherever it is used. ShowValues() copies
 * the texts of m_ops into the fields; ReadFields() takes them back and must succeed before they
 * are applied or saved. Progress, status and hiding return through callbacks set in the
 * constructor. AdjustToLaserClass() is a separate step for the caller, since it needs the finished
 * controls.
 */
#include "app/settings/laser_control_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>

#include "app/params/para_store.h"
#include "app/res/dialog_texts.h"

namespace {

// A fixed text of the window in the interface language.
QString LaserPanelText(const char* simplified) { return QString::fromUtf8(res::DialogText(simplified)); }

using namespace settings::laser_ids;

struct TPanelButton {
  int id;
  const char* caption;
};

// The order here is the order on screen, four to a row from grid row 4: the fifth entry, 1078,
// starts row 5. The caption is also the key by which LaserPanelText() finds the translation.
constexpr TPanelButton kPanelButtons[] = {
    {1074, "应用参数"}, {1080, "打开光闸"}, {1082, "关闭光闸"}, {1068, "打开Q开关"}, {1078, "关闭Q开关"},
    {1089, "外部触发"}, {1091, "内部触发"}, {1066, "增加电流"}, {1073, "关闭电流"}, {1515, "开激光"},
    {1517, "关激光"},   {1076, "点射"},     {1249, "开AOM"},    {1250, "关AOM"},    {1516, "一键设置"},
    {1248, "查  询"},   {1, "保    存"},     {2057, "中止"},
};

QString PanelId(int id) { return QString::number(id); }

}  // namespace

CLaserControlPanel::CLaserControlPanel(const settings::TSettingsServices& services,
                                       std::unique_ptr<settings::ILaserMachine> machine, bool fixedTexts,
                                       int oneKeyStopId, QWidget* parent)
    : QWidget(parent), m_services(services), m_machine(std::move(machine)) {
  // m_ops works on the machine owned by this panel, so m_machine has to be set first and must not
  // be replaced while m_ops exists.
  m_ops = std::make_unique<settings::CLaserOperations>(*services.params, *m_machine, services, fixedTexts);
  auto* grid = new QGridLayout(this);
  auto edit = [this, grid](int id, const char* label, int row) {
    auto* e = new QLineEdit(this);
    e->setObjectName(PanelId(id));
    grid->addWidget(new QLabel(LaserPanelText(label), this), row, 0);
    grid->addWidget(e, row, 1);
    return e;
  };
  edit(kFrequency, "频率(kHz)：", 0);
  auto* powerLabel = new QLabel(LaserPanelText("功率(%)："), this);
  powerLabel->setObjectName(PanelId(1749));
  auto* power = new QLineEdit(this);
  power->setObjectName(PanelId(kPower));
  grid->addWidget(powerLabel, 1, 0);
  // The power's unit sits right beside the field, shown for the AIO's power factor: the
  // other classes' power label carries the unit itself.
  auto* powerRow = new QHBoxLayout;
  powerRow->setContentsMargins(0, 0, 0, 0);
  powerRow->addWidget(power);
  grid->addLayout(powerRow, 1, 1);
  // Never placed in the grid and never shown, but it has an object name, so Control() finds it and
  // its text can be carried along like that of a visible field.
  auto* base = new QLineEdit(this);
  base->setObjectName(PanelId(kBaseFrequency));
  base->setVisible(false);
  auto* reverse = new QCheckBox(LaserPanelText("功率取反"), this);
  reverse->setObjectName(PanelId(kReverse));
  grid->addWidget(reverse, 1, 2);
  auto* powerUnit = new QLabel(QStringLiteral("%"), this);
  powerUnit->setObjectName(PanelId(1750));
  powerUnit->setVisible(false);
  powerRow->addWidget(powerUnit);
  auto* watts = edit(kWatts, "功率(W)：", 2);
  watts->setReadOnly(true);
  auto* unit = new QLabel(QStringLiteral("w"), this);
  unit->setObjectName(PanelId(1959));
  grid->addWidget(unit, 2, 2);
  // The watts row starts hidden; AdjustToLaserClass() shows the field and unit for the one class
  // that uses them. The label made by edit() has no object name and is therefore reached by its
  // grid position.
  for (QWidget* w : {static_cast<QWidget*>(watts), static_cast<QWidget*>(unit)}) w->setVisible(false);
  grid->itemAtPosition(2, 0)->widget()->setVisible(false);

  auto* mode = new QComboBox(this);
  mode->setObjectName(PanelId(1632));
  for (const char* m : {"Seed", "Amp1", "Amp2"}) mode->addItem(m);
  // The index is set before the signal is connected below, so filling the list doesn't send a mode
  // back to m_ops.
  mode->setCurrentIndex(m_ops->CurrentMode());
  mode->setEnabled(false);
  grid->addWidget(new QLabel(LaserPanelText("电流模式："), this), 3, 0);
  grid->addWidget(mode, 3, 1);
  connect(mode, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
    if (index >= 0) m_ops->SetCurrentMode(index);
  });

  int row = 4, column = 0;
  auto add = [&](int id, const char* caption) {
    auto* b = new QPushButton(LaserPanelText(caption), this);
    b->setObjectName(PanelId(id));
    grid->addWidget(b, row, column);
    if (++column == 4) column = 0, ++row;
    return b;
  };
  for (const TPanelButton& b : kPanelButtons) add(b.id, b.caption);
  add(oneKeyStopId, "一键关闭");
  // The 19 buttons end in row 8, column 3. This step and the ++row below put the status text in
  // row 10, with row 9 left empty.
  ++row;
  // The AOM buttons stay disabled until AdjustToLaserClass() finds the AIO laser. The one-key
  // actions pass on the enabled state of 1250 to tell m_ops whether AOM is in use, so disabling
  // that button for another reason changes what they do.
  for (int id : {1249, 1250}) Control(id)->setEnabled(false);

  auto* status = new QTextEdit(this);
  status->setObjectName(PanelId(1247));
  status->setReadOnly(true);
  grid->addWidget(status, ++row, 0, 1, 4);
  auto* progressText = new QLabel(this);
  progressText->setObjectName(PanelId(1152));
  grid->addWidget(progressText, ++row, 0, 1, 4);
  m_bar = new QProgressBar(this);
  m_bar->setObjectName(PanelId(2056));
  m_bar->setRange(0, 100);
  auto* percent = new QLabel(QStringLiteral("%"), this);
  percent->setObjectName(PanelId(1151));
  grid->addWidget(m_bar, ++row, 0, 1, 3);
  grid->addWidget(percent, row, 3);

  // The cast is unchecked: each id must belong to a button that has already been added, so the
  // connections have to come after the loop that makes them.
  auto on = [this](int id, auto handler) {
    connect(static_cast<QPushButton*>(Control(id)), &QPushButton::clicked, this, handler);
  };
  on(1074, [this] {
    if (ReadFields()) m_ops->Apply();
    ShowValues();
  });
  on(1080, [this] { m_ops->Shutter(true); });
  on(1082, [this] { m_ops->Shutter(false); });
  on(1068, [this] { m_ops->Emission(true); });
  on(1078, [this] { m_ops->Emission(false); });
  on(1089, [this] { m_ops->Trigger(true); });
  on(1091, [this] { m_ops->Trigger(false); });
  on(1066, [this] { m_ops->RampUp(); });
  on(1073, [this] { m_ops->RampDown(); });
  // The output fires at the power last applied or saved, not at a text still being typed.
  on(1515, [this] { m_ops->LaserOutput(true); });
  on(1517, [this] { m_ops->LaserOutput(false); });
  on(1249, [this] { m_ops->Aom(true); });
  on(1250, [this] { m_ops->Aom(false); });
  on(1516, [this] { m_ops->OneKeyStart(Control(1250)->isEnabled()); });
  on(oneKeyStopId, [this] { m_ops->OneKeyStop(Control(1250)->isEnabled()); });
  on(1248, [this] { m_ops->Query(); });
  on(1, [this] {
    if (ReadFields()) m_ops->SaveControl();
    ShowValues();
  });
  on(2057, [this] { m_ops->Abort(); });
  auto* fire = static_cast<QPushButton*>(Control(1076));
  // Pressed and released are used instead of clicked, so that m_ops hears of both ends of the
  // press and firing can follow how long the button is held.
  connect(fire, &QPushButton::pressed, this, [this] { m_ops->FirePressed(true); });
  connect(fire, &QPushButton::released, this, [this] { m_ops->FirePressed(false); });

  // The callbacks look up widgets without a null check, so they are set only after every control
  // exists.
  m_ops->onProgress = [this](const settings::TLaserProgress& p) { OnProgress(p); };
  m_ops->onStatus = [this](const std::string& text) {
    static_cast<QTextEdit*>(Control(1247))->setPlainText(QString::fromStdString(text));
  };
  // The window that carries the operations hides: the laser page, or the laser control
  // dialog; never the device sheet around the page.
  m_ops->onHide = [this] {
    if (QWidget* carrier = parentWidget()) carrier->hide();
  };
  ShowValues();
}

CLaserControlPanel::~CLaserControlPanel() = default;

// Searches the children at any depth by object name; null when none bears the number.
QWidget* CLaserControlPanel::Control(int id) const { return findChild<QWidget*>(PanelId(id)); }

// Which fields are filled is decided by the ids in Texts(); an id without a line edit or check box
// here is skipped. A box is unticked only for "0".
void CLaserControlPanel::ShowValues() {
  for (const auto& [id, text] : m_ops->Texts()) {
    QWidget* w = Control(id);
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(QString::fromStdString(text));
    else if (auto* c = qobject_cast<QCheckBox*>(w)) c->setChecked(text != "0");
  }
}

// Collects the texts under the same ids that ShowValues() fills, boxes as "0" or "1", and lets
// m_ops check them. On a refusal it tells the operator, selects the field and returns false, so
// the caller neither applies nor saves.
bool CLaserControlPanel::ReadFields() {
  std::map<int, std::string> texts;
  for (const auto& [id, shown] : m_ops->Texts()) {
    QWidget* w = Control(id);
    if (auto* e = qobject_cast<QLineEdit*>(w)) texts[id] = e->text().toStdString();
    else if (auto* c = qobject_cast<QCheckBox*>(w)) texts[id] = std::to_string((c)->isChecked() ? 1 : 0);
  }
  // The watts field is read-only and shows a result, so it is not handed back as input.
  texts.erase(kWatts);
  int bad = 0;
  if (m_ops->Read(texts, &bad)) return true;
  settings::TSettingsNotice notice;
  notice.text = res::DialogText("请输入一个数字!");
  m_services.Ask(notice);
  if (auto* e = qobject_cast<QLineEdit*>(Control(bad))) {
    e->setFocus();
    e->selectAll();
  }
  return false;
}

void CLaserControlPanel::OnProgress(const settings::TLaserProgress& progress) {
  static_cast<QLabel*>(Control(1152))->setText(QString::fromStdString(progress.text));
  static_cast<QLabel*>(Control(1151))->setText(QString::fromStdString(progress.percent));
  // Scaled to the bar's range of 0 to 100: position 30 of 120 gives 3000 / 120 = 25. A maximum of
  // 0 or less shows an empty bar instead of dividing by it.
  m_bar->setValue(progress.maximum > 0 ? progress.position * 100 / progress.maximum : 0);
}

// Fits the controls to the class name of the first laser. Without a laser the name is empty and no
// branch applies. Nothing here restores the default look, so it suits a freshly built panel, not a
// switch from one class to another.
void CLaserControlPanel::AdjustToLaserClass() {
  if (m_machine->Inngu()) return;
  settings::ILaserUnit* first = m_machine->First();
  const std::string name = first ? first->Name() : "";
  // The class's own captions are fixed texts, the same in every language.
  auto caption = [this](int id, const char* text) {
    if (auto* b = qobject_cast<QAbstractButton*>(Control(id))) b->setText(QString::fromUtf8(text));
  };
  if (name == "LASER_AIO_DSH355") {
    static_cast<QLabel*>(Control(1749))->setText(QString::fromUtf8("功率因子:"));
    // Only the captions change here and in the last branch; the buttons 1068 and 1078 still call
    // Emission().
    Control(1750)->setVisible(true);
    caption(1068, "开PC");
    caption(1078, "关PC");
    for (int id : {1249, 1250, 1632}) Control(id)->setEnabled(true);
  } else if (name == "LASERUV_OPTOWAVE_UV12" && m_services.params->GlobalPara.Info.UsePowerUnitW) {
    Control(kWatts)->setVisible(true);
    Control(1959)->setVisible(true);
    // The watts have to be worked out before ShowValues(), which copies what m_ops holds at that
    // moment.
    m_ops->UpdateWatts();
    ShowValues();
  } else if (name == "LASER_EDGEWAVE_BX") {
    caption(1068, "开激光使能");
    caption(1078, "关激光使能");
    // Shutter, current ramp and trigger buttons are disabled for this class; its enable signal is
    // switched by the two renamed buttons.
    for (int id : {1080, 1082, 1066, 1073, 1089, 1091}) Control(id)->setEnabled(false);
  }
}
