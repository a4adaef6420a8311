/*
 * Builds and runs the page on which the laser's connection settings are viewed, unlocked, edited
 * and saved. The rules object m_rules holds the values as texts keyed by control id: ShowValues
 * copies them into the widgets, ReadControls collects them again, and the rules check and store
 * them. A widget is found through its object name, the decimal id, so both sides share only the
 * ids. With an active laser part the page also hosts the control panel, and more of the connection
 * fields then need the password. Showing or hiding the page locks it again.
 */
#include "app/settings/laser_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/devices/laser.h"
#include "app/executor/cutter.h"
#include "app/params/para_store.h"
#include "app/settings/laser_control_panel.h"
#include "app/settings/laser_operations.h"
#include "app/settings/settings_password.h"
#include "app/settings/settings_texts.h"
#include "app/shell/core/logger.h"
#include "app/res/dialog_texts.h"
#include "app/res/string_table.h"
#include "platform/core/text.h"

namespace {

// A fixed text of the window in the interface language.
QString LaserPageText(const char* simplified) { return QString::fromUtf8(res::DialogText(simplified)); }

// The output pane's line for a window this build of the program leaves out.
std::string MissingDialogLine(int dialog) {
  return platform::FormatC(res::SelectLangText(res::InterfaceLanguage(), "此程序没有提供对话框%d",
                                               "Dialog %d is not available in this program", "此程式沒有提供對話方塊%d"),
                           dialog);
}

using namespace settings::laser_page_ids;

QString LaserId(int id) { return QString::number(id); }

// These ids belong to buttons and a caption. They are not among the keys of m_rules.Texts(), so
// ShowValues and ReadControls pass them by.
constexpr int kUnlock = 1376;
constexpr int kSaveConnection = 1773;
constexpr int kPowerTest = 1377;
constexpr int kPowerMap = 1075;
constexpr int kDefaults = 1157;
constexpr int kCurrentLabel = 1728;

}  // namespace

// The services are copied into m_services, so a callback changed in the caller's struct afterwards
// does not reach this page. Whether the laser part is active is settled here once and fixes which
// controls exist for the page's whole life.
CLaserSettingDialog::CLaserSettingDialog(const settings::TSettingsServices& services, QWidget* parent)
    : QWidget(parent),
      m_services(services),
      m_rules(*services.params, settings::LaserPartActive(services.cutter)),
      m_active(settings::LaserPartActive(services.cutter)) {
  setObjectName(LaserId(TemplateId()));
  auto* top = new QVBoxLayout(this);
  auto* box = new QGroupBox(this);
  auto* grid = new QGridLayout(box);
  top->addWidget(box);
  // The edit lambda below captures row by reference and places its widgets on the current row, so
  // row may only advance after both halves of a line are filled.
  int row = 0;
  auto label = [&](const char* text, int r, int c) { grid->addWidget(new QLabel(LaserPageText(text), box), r, c); };

  auto* type = new QComboBox(box);
  type->setObjectName(LaserId(kLaserType));
  for (const std::string& t : settings::CLaserSettings::LaserTypeTexts(services.params->Settings.Info.Language))
    type->addItem(QString::fromStdString(t));
  label("激光器类型：", row, 0);
  grid->addWidget(type, row++, 1, 1, 3);
  // Each half of a line takes two grid columns: column 0 puts the caption in 0 and the field in 1,
  // column 1 puts them in 2 and 3.
  auto edit = [&](int id, const char* text, int column) {
    auto* e = new QLineEdit(box);
    e->setObjectName(LaserId(id));
    label(text, row, column * 2);
    grid->addWidget(e, row, column * 2 + 1);
    return e;
  };
  edit(kCommPara, "串口波特率：", 0);
  edit(kPort, "通讯端口：", 1);
  ++row;
  // Without the laser part this field is not created and the left half of the row stays empty; the
  // interface mode fills the right half either way.
  if (m_active) edit(kPort2, "通讯端口2：", 0);
  auto* mode = new QComboBox(box);
  mode->setObjectName(LaserId(kInterfaceMode));
  mode->addItem(LaserPageText("0-硬件接口（外部触发）"));
  mode->addItem(LaserPageText("1-软件接口（内部触发）"));
  label("接口模式：", row, 2);
  grid->addWidget(mode, row++, 3);
  edit(kCurrent, "激光器电流(A)：", 0);
  // The edit lambda does not return its caption, so the label is fetched back from the grid and
  // named, which lets the text be replaced further down.
  QWidget* currentLabel = grid->itemAtPosition(row, 0)->widget();
  currentLabel->setObjectName(LaserId(kCurrentLabel));
  edit(kTemperature, m_active ? "二极管温度(℃)：" : "二极管工作温度(℃)：", 1);
  ++row;
  edit(kAmp1, "Amp1：", 0);
  edit(kAmp2, "Amp2：", 1);
  ++row;
  if (m_active) {
    auto* twin = new QCheckBox(LaserPageText("使用双激光器"), box);
    twin->setObjectName(LaserId(kDoubleLaser));
    grid->addWidget(twin, row++, 0, 1, 2);
  }
  grid->addWidget(new QLabel(LaserPageText("注：修改后需要重启软件才生效。"), box), row++, 0, 1, 4);
  auto button = [&](int id, const char* text) {
    auto* b = new QPushButton(LaserPageText(text), box);
    b->setObjectName(LaserId(id));
    return b;
  };
  auto* unlock = button(kUnlock, "密码");
  auto* save = button(kSaveConnection, "保存");
  auto* defaults = button(kDefaults, "默认");
  defaults->setVisible(false);
  grid->addWidget(unlock, row, 2);
  grid->addWidget(save, row, 3);
  connect(unlock, &QPushButton::clicked, this, [this] { Unlock(); });
  connect(save, &QPushButton::clicked, this, [this] { Save(); });
  connect(defaults, &QPushButton::clicked, this, [this] {
    m_rules.Read(ReadControls());
    m_rules.Defaults();
    ShowValues();
  });
  // Connected only after the list is filled, because adding the first item to an empty combo box
  // already changes its current index and would call OnTypeChanged before the other controls
  // exist.
  connect(type, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int) { OnTypeChanged(); });

  const bool aio = services.params->DeviceFactoryPara.HardwareNumber == 27 && services.cutter &&
                   services.cutter->Laser() && std::string(services.cutter->Laser()->GetName()) == "LASER_AIO_DSH355";
  Control(kAmp1)->setEnabled(aio);
  Control(kAmp2)->setEnabled(aio);
  // The AIO laser's current is its seed stage's; Amp1 and Amp2 are the amplifiers'.
  if (aio) static_cast<QLabel*>(Control(kCurrentLabel))->setText(QStringLiteral("Seed"));

  // This branch dereferences services.cutter, so an active laser part must imply that a cutter is
  // present.
  if (m_active) {
    m_panel = new CLaserControlPanel(services, settings::MakeCutterLaserMachine(*services.params, *services.cutter),
                                     false, 1519, this);
    top->addWidget(m_panel);
    m_panel->AdjustToLaserClass();
    auto* row2 = new QHBoxLayout;
    top->addLayout(row2);
    auto* test = new QPushButton(LaserPageText("功率测试"), this);
    test->setObjectName(LaserId(kPowerTest));
    test->setVisible(services.params->GlobalPara.Info.UseDetector != 0);
    connect(test, &QPushButton::clicked, this, [this] {
      // On the two-head and roll machines the in-process power check stays off while the
      // technician measures by hand (in memory only; the files keep the switch).
      CParaStore& params = *m_services.params;
      const TDeviceParaInfo& d = params.DevicePara.Info;
      // Which switch is cleared depends on the machine: mode 2 with DoubleAdgMode set clears
      // CapPowerCheck in CoilAutoProc, while mode 2 with neither double flag set clears
      // ProcessPowerCheck in DevicePara.
      if (d.AxisCtrlMode == 2 || d.AxisCtrlMode == 3) {
        if (d.DoubleAdgMode || d.DoubleCutContourNewWindow) params.CoilAutoProc.Info.CapPowerCheck = 0;
        else params.DevicePara.Info.ProcessPowerCheck = 0;
      }
      if (m_services.openPowerCheck) m_services.openPowerCheck(this);
      else CLogger::GetInstance()->WriteLine(CLogger::WARNING, "%s", MissingDialogLine(531).c_str());
    });
    auto* map = new QPushButton(LaserPageText("功率映射表"), this);
    map->setObjectName(LaserId(kPowerMap));
    map->setVisible(false);
    connect(map, &QPushButton::clicked, this, [this] {
      if (m_services.openPowerMap) m_services.openPowerMap(this);
      else CLogger::GetInstance()->WriteLine(CLogger::WARNING, "%s", MissingDialogLine(634).c_str());
    });
    row2->addWidget(test);
    row2->addWidget(map);
    row2->addStretch();
  }
  // ShowValues looks the widgets up by name, so it has to run after they have been built. Lock
  // follows so that the page starts out locked.
  ShowValues();
  Lock();
}

CLaserSettingDialog::~CLaserSettingDialog() = default;

// The search covers all descendants, the control panel's widgets included, so an id must be unique
// across both. The result is null for a control this template does not have, and callers that
// dereference it may only pass ids that were built.
QWidget* CLaserSettingDialog::Control(int id) const { return findChild<QWidget*>(LaserId(id)); }

// Setting the combo box index emits its change signal at once. m_filling makes OnTypeChanged
// ignore it; otherwise the rules would read back a half-filled page. A type text of "-1" clears
// the selection, and ids without a widget fall through the casts.
void CLaserSettingDialog::ShowValues() {
  m_filling = true;
  for (const auto& [id, text] : m_rules.Texts()) {
    QWidget* w = Control(id);
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(QString::fromStdString(text));
    else if (auto* c = qobject_cast<QCheckBox*>(w)) c->setChecked(text != "0");
    else if (auto* b = qobject_cast<QComboBox*>(w)) b->setCurrentIndex(std::stoi(text));
  }
  m_filling = false;
}

// Only the keys of Texts() are used, as the list of ids to collect. An id without a widget, such
// as the second port when the laser part is inactive, is left out of the map, and the rules then
// keep the value they hold.
std::map<int, std::string> CLaserSettingDialog::ReadControls() const {
  std::map<int, std::string> texts;
  for (const auto& [id, shown] : m_rules.Texts()) {
    QWidget* w = Control(id);
    if (auto* e = qobject_cast<QLineEdit*>(w)) texts[id] = e->text().toStdString();
    else if (auto* c = qobject_cast<QCheckBox*>(w)) texts[id] = std::to_string((c)->isChecked() ? 1 : 0);
    else if (auto* b = qobject_cast<QComboBox*>(w)) texts[id] = std::to_string(b->currentIndex());
  }
  return texts;
}

// Without the laser part the laser type and the serial text stay editable, so those two can be
// changed and saved with no password. The second list holds ids that may be missing from the other
// template. Unlock must name the same ids.
void CLaserSettingDialog::Lock() {
  for (int id : {kInterfaceMode, kPort, kCurrent, kTemperature, kAmp1, kAmp2}) Control(id)->setEnabled(false);
  if (m_active)
    for (int id : {kLaserType, kCommPara, kPort2, kDoubleLaser}) Control(id)->setEnabled(false);
}

void CLaserSettingDialog::Unlock() {
  if (!m_services.askPassword) return;
  const std::optional<std::string> typed = m_services.askPassword();
  // An empty result ends the attempt without a message, unlike a wrong password.
  if (!typed) return;
  if (!settings::PasswordUnlocks(*typed, m_services.password)) {
    settings::TSettingsNotice notice;
    notice.text = settings::Text(settings::kTextPasswordError);
    notice.icon = settings::TSettingsNotice::Information;
    notice.timeoutMs = 500;
    m_services.Ask(notice);
    return;
  }
  for (int id : {kInterfaceMode, kPort, kCurrent, kTemperature, kAmp1, kAmp2}) Control(id)->setEnabled(true);
  if (m_active)
    for (int id : {kLaserType, kCommPara, kPort2, kDoubleLaser}) Control(id)->setEnabled(true);
}

// The rules show their own refusal message, so only the focus is handled here. After a refusal the
// page is not refilled: a temperature of 120 stays in its field, selected, ready to be overtyped.
// After a successful check the fields are redrawn from the accepted values.
void CLaserSettingDialog::Save() {
  const settings::TLaserOutcome out = m_rules.Save(ReadControls(), m_services);
  if (!out.ok && out.focus) {
    if (auto* e = qobject_cast<QLineEdit*>(Control(out.focus))) {
      e->setFocus();
      e->selectAll();
    }
    return;
  }
  ShowValues();
}

void CLaserSettingDialog::OnTypeChanged() {
  if (m_filling) return;
  // SelectType hands its notice back instead of showing it, so it is shown here. A refusal leaves
  // the rules unchanged, and ShowValues then returns the list and the fields to the values held
  // before.
  const settings::TLaserOutcome out = m_rules.SelectType(ReadControls());
  if (!out.ok && out.notice) m_services.Ask(*out.notice);
  ShowValues();
}

void CLaserSettingDialog::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  Lock();
}

// Locking on hide as well as on show means an unlock lasts only while the page stays visible;
// switching to another tab ends it.
void CLaserSettingDialog::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  Lock();
}
