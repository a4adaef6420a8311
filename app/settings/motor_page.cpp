/*
 * Builds the motor settings page in code and carries values between its controls and the rules
 * object, which holds the working copy of the motor parameters. Each control has its numeric id as
 * objectName, so ShowValues and ReadControls can loop over a map of ids and texts. Calculate and
 * Save read the controls into such a map, hand it to the rules, then show the result or focus the
 * refused field. Hardware is reached through the IMotorMachine the page owns, and the adapter for
 * the cutter is defined here too. The password lock enables and disables the guarded controls and
 * closes again whenever the page is shown or hidden.
 */
#include "app/settings/motor_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>
#include <vector>

#include "app/executor/cutter.h"
#include "app/executor/sm_device.h"
#include "app/motion/mcc.h"
#include "app/params/para_store.h"
#include "app/res/dialog_texts.h"
#include "app/res/string_table.h"
#include "app/settings/settings_password.h"
#include "app/settings/settings_texts.h"

namespace settings {
namespace {

// A fixed text of the page in the interface language.
QString MotorPageText(const char* simplified) { return QString::fromUtf8(res::DialogText(simplified)); }
// The buttons whose texts the page has of its own.
QString MotorPageText(const char* simplified, const char* english, const char* traditional) {
  return QString::fromUtf8(res::SelectLangText(res::InterfaceLanguage(), simplified, english, traditional));
}

// Adapter that looks up the controller and the drive afresh on each call rather than keeping
// pointers, so an absent device turns the call into a no-op or an empty reply.
class CCutterMotorMachine : public IMotorMachine {
 public:
  explicit CCutterMotorMachine(DVCutter& cutter) : m_cutter(cutter) {}
  std::string Query(const std::string& command) override {
    XIMCC* mcc = m_cutter.Mcc();
    if (!mcc) return {};
    // The buffer starts zeroed, so a query that succeeds without writing returns an empty string.
    // A failed query returns the same, so callers cannot tell the two apart.
    char reply[50] = {};
    if (!mcc->Query(reply, sizeof reply, command.c_str())) return {};
    return reply;
  }
  void ConfigureAxes(const TMCCPara& para) override {
    if (XIMCC* mcc = m_cutter.Mcc()) mcc->ConfigureAxes(para);
  }
  bool HasStepper() override { return m_cutter.SmDevice() != nullptr; }
  void StepperLine(const std::string& line) override {
    if (XISM* drive = m_cutter.SmDevice()) drive->SendLine(line);
  }

 private:
  // Not owned: the cutter must outlive this adapter and therefore the page that holds it.
  DVCutter& m_cutter;
};

}  // namespace

std::unique_ptr<IMotorMachine> MakeCutterMotorMachine(DVCutter& cutter) {
  return std::make_unique<CCutterMotorMachine>(cutter);
}

}  // namespace settings

namespace {

using namespace settings::motor_ids;

QString MotorId(int id) { return QString::number(id); }

// The fields the password guards.
std::vector<int> GuardedMotorIds() {
  // Ids left out here, such as those of the password and save buttons, keep their enabled state
  // when the page locks.
  std::vector<int> ids;
  for (const auto* row : {&kScales, &kRunSpeeds, &kLimitSpeeds, &kHomeSpeeds, &kManualSpeeds})
    ids.insert(ids.end(), row->begin(), row->end());
  ids.insert(ids.end(), kJogReverse.begin(), kJogReverse.end());
  ids.insert(ids.end(), kSoftLimits.begin(), kSoftLimits.end());
  ids.insert(ids.end(), kEnables.begin(), kEnables.end());
  ids.insert(ids.end(), {kMotorTheory, kMotorActual, kPullAxis, kMotorCalculate, kGantry, kMasterAxis2, kHomeNotFind, kHomeFind});
  return ids;
}

}  // namespace

// services.params must be non-null and outlive the page, because m_rules keeps a reference to it.
// The controls are created first and filled at the end, since ShowValues finds them by objectName.
CMotorSettingDialog::CMotorSettingDialog(const settings::TSettingsServices& services,
                                         std::unique_ptr<settings::IMotorMachine> machine, QWidget* parent)
    : QWidget(parent), m_services(services), m_machine(std::move(machine)), m_rules(*services.params) {
  const TDeviceParaInfo& d = services.params->DevicePara.Info;
  const bool roll = d.AxisCtrlMode == 2;
  m_template = roll ? 522 : 277;
  setObjectName(MotorId(m_template));
  auto* top = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  top->addLayout(grid);
  const char* axes[6] = {"X", "Y", "Z", "W", "X2", "Y2"};
  // The pull axes are named as the pull-axis list names them.
  const std::vector<std::string> pulls = m_rules.PullAxisItems();
  // axes keeps raw pointers into pulls, so pulls must stay alive until the labels below have
  // copied the text. The renamed third and fourth columns are the scale indexes 2 and 3 that
  // Calculate adjusts.
  if (roll && pulls.size() == 2) axes[2] = pulls[0].c_str(), axes[3] = pulls[1].c_str(), axes[4] = "Z1", axes[5] = "Z2";
  const char* rows[5] = {"坐标轴细分(Count/mm)", "运行速度", "手动速度", "回零速度", "往负极限速度"};
  // Row r pairs rows[r] with ids[r], so the two arrays must be reordered together.
  const std::array<int, 6>* ids[5] = {&kScales, &kRunSpeeds, &kManualSpeeds, &kHomeSpeeds, &kLimitSpeeds};
  for (int a = 0; a < 6; ++a) grid->addWidget(new QLabel(axes[a], this), 0, a + 1);
  for (int r = 0; r < 5; ++r) {
    grid->addWidget(new QLabel(settings::MotorPageText(rows[r]), this), r + 1, 0);
    for (int a = 0; a < 6; ++a) {
      // All six columns are created in both layouts: a hidden field still takes part in ShowValues
      // and ReadControls, so its value is carried through a save.
      auto* e = new QLineEdit(this);
      e->setObjectName(MotorId((*ids[r])[a]));
      grid->addWidget(e, r + 1, a + 1);
      // Template 277 hides the X2 and Y2 columns.
      if (!roll && a >= 4) e->setVisible(false);
    }
  }
  auto* ccd = new QLineEdit(this);
  ccd->setObjectName(MotorId(kCcdSpeed));
  auto* ccdLabel = new QLabel(settings::MotorPageText("相机轴速度："), this);
  grid->addWidget(ccdLabel, 6, 0);
  grid->addWidget(ccd, 6, 1);
  // Only visibility depends on HaveCCDAxis; the field exists either way, so its speed is still
  // read and checked on a save.
  const bool ccdAxis = services.params->GlobalPara.Info.HaveCCDAxis != 0;
  ccd->setVisible(ccdAxis);
  ccdLabel->setVisible(ccdAxis);

  auto* limits = new QGridLayout;
  top->addLayout(limits);
  const char* sides[8] = {"X+", "X-", "Y+", "Y-", "Z+", "Z-", "W+", "W-"};
  for (int i = 0; i < 8; ++i) {
    // Two limits share a grid row, four cells each: i = 5 (Z-) gives r = 2 and c = 4, so its
    // label, field, button and check box take columns 4 to 7.
    const int r = i / 2, c = (i % 2) * 4;
    limits->addWidget(new QLabel(sides[i], this), r, c);
    auto* e = new QLineEdit(this);
    e->setObjectName(MotorId(kSoftLimits[i]));
    limits->addWidget(e, r, c + 1);
    auto* get = new QPushButton(settings::MotorPageText("获取"), this);
    get->setObjectName(MotorId(kGetButtons[i]));
    limits->addWidget(get, r, c + 2);
    auto* enable = new QCheckBox(settings::MotorPageText("启用"), this);
    enable->setObjectName(MotorId(kEnables[i]));
    limits->addWidget(enable, r, c + 3);
    // GetLimit changes only the working copy in m_rules, so the position appears through
    // ShowValues and is not stored until a save.
    connect(get, &QPushButton::clicked, this, [this, i] {
      m_rules.GetLimit(i, *m_machine);
      ShowValues();
    });
  }
  auto* checks = new QHBoxLayout;
  top->addLayout(checks);
  const char* jog[3] = {"X反方向", "Y反方向", "Z反方向"};
  for (int i = 0; i < 3; ++i) {
    auto* c = new QCheckBox(settings::MotorPageText(jog[i]), this);
    c->setObjectName(MotorId(kJogReverse[i]));
    checks->addWidget(c);
  }
  auto* gantry = new QCheckBox(settings::MotorPageText("使用龙门双驱"), this);
  gantry->setObjectName(MotorId(kGantry));
  checks->addWidget(gantry);
  auto* master = new QCheckBox(settings::MotorPageText("二轴主轴"), this);
  master->setObjectName(MotorId(kMasterAxis2));
  // Hidden and in no layout, but still a child of the page, so Control finds it and its state is
  // written back on a save.
  master->setVisible(false);
  // Both radio buttons have the page as parent, so Qt makes them mutually exclusive; Read relies
  // on that and looks at kHomeFind alone.
  auto* notFind = new QRadioButton(settings::MotorPageText("不寻相刚性回零"), this);
  notFind->setObjectName(MotorId(kHomeNotFind));
  auto* find = new QRadioButton(settings::MotorPageText("寻相刚性回零"), this);
  find->setObjectName(MotorId(kHomeFind));
  checks->addWidget(notFind);
  checks->addWidget(find);

  auto* calc = new QHBoxLayout;
  top->addLayout(calc);
  QWidget* calcWidgets[5];
  calcWidgets[0] = new QLabel(settings::MotorPageText("理论值："), this);
  auto* theory = new QLineEdit(this);
  theory->setObjectName(MotorId(kMotorTheory));
  calcWidgets[1] = theory;
  auto* actual = new QLineEdit(this);
  actual->setObjectName(MotorId(kMotorActual));
  calcWidgets[2] = actual;
  auto* pull = new QComboBox(this);
  pull->setObjectName(MotorId(kPullAxis));
  // The position of an item is what ReadControls reports and Calculate maps to an axis, so the
  // order must stay that of PullAxisItems.
  for (const std::string& item : m_rules.PullAxisItems()) pull->addItem(QString::fromStdString(item));
  calcWidgets[3] = pull;
  auto* calculate = new QPushButton(settings::MotorPageText("计算", "Cal", "計算"), this);
  calculate->setObjectName(MotorId(kMotorCalculate));
  calcWidgets[4] = calculate;
  for (QWidget* w : calcWidgets) {
    calc->addWidget(w);
    // An empty list, as for an AxisCtrlMode other than 2 or 3, hides the whole calculator row.
    w->setVisible(pull->count() > 0);
  }
  connect(calculate, &QPushButton::clicked, this, [this] {
    const settings::TMotorOutcome out = m_rules.Calculate(ReadControls(), m_services);
    // Calculate leaves a refusal notice for the page to show, whereas Save shows its own and
    // clears it, hence no Ask in the save handler.
    if (out.notice) m_services.Ask(*out.notice);
    ShowValues();
    // Focus comes after ShowValues because setText clears a selection. After a refusal the field
    // holds the last accepted value again.
    Focus(out);
  });

  auto* buttons = new QHBoxLayout;
  top->addLayout(buttons);
  buttons->addStretch();
  auto* password = new QPushButton(settings::MotorPageText("密   码"), this);
  password->setObjectName(MotorId(kMotorPassword));
  auto* save = new QPushButton(settings::MotorPageText("保  存", "Save", "儲   存"), this);
  save->setObjectName(MotorId(kMotorSave));
  buttons->addWidget(password);
  buttons->addWidget(save);
  connect(password, &QPushButton::clicked, this, [this] { Unlock(); });
  connect(save, &QPushButton::clicked, this, [this] {
    const settings::TMotorOutcome out = m_rules.Save(ReadControls(), *m_machine, m_services);
    // Showing the values again puts the normalised text in place: a speed typed as 10.50 returns
    // as 10.5. A refused save skips this, so the typed text stays for correction.
    if (out.ok) ShowValues();
    Focus(out);
  });
  ShowValues();
  SetLocked(true);
}

CMotorSettingDialog::~CMotorSettingDialog() = default;

// Gives null for an id without a control; qobject_cast passes null on, so the loops over the text
// map skip such an id.
QWidget* CMotorSettingDialog::Control(int id) const { return findChild<QWidget*>(MotorId(id)); }

void CMotorSettingDialog::ShowValues() {
  // Any text but "0" checks a check box, while a radio button needs exactly "1". A stored flag of
  // 2 thus shows as checked and comes back from ReadControls as 1.
  for (const auto& [id, text] : m_rules.Texts()) {
    QWidget* w = Control(id);
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(QString::fromStdString(text));
    else if (auto* c = qobject_cast<QCheckBox*>(w)) c->setChecked(text != "0");
    else if (auto* r = qobject_cast<QRadioButton*>(w)) r->setChecked(text == "1");
    else if (auto* b = qobject_cast<QComboBox*>(w)) b->setCurrentIndex(std::stoi(text));
  }
}

std::map<int, std::string> CMotorSettingDialog::ReadControls() const {
  std::map<int, std::string> texts;
  // Only the ids of Texts matter here. A new field needs an entry there, otherwise it is neither
  // shown nor read.
  for (const auto& [id, shown] : m_rules.Texts()) {
    QWidget* w = Control(id);
    if (auto* e = qobject_cast<QLineEdit*>(w)) texts[id] = e->text().toStdString();
    else if (auto* c = qobject_cast<QCheckBox*>(w)) texts[id] = std::to_string((c)->isChecked() ? 1 : 0);
    else if (auto* r = qobject_cast<QRadioButton*>(w)) texts[id] = std::to_string((r)->isChecked() ? 1 : 0);
    else if (auto* b = qobject_cast<QComboBox*>(w)) texts[id] = std::to_string(b->currentIndex());
  }
  return texts;
}

// Disabled controls still take part in ReadControls, so the map given to the rules is complete
// whether or not the page is locked.
void CMotorSettingDialog::SetLocked(bool locked) {
  for (int id : GuardedMotorIds())
    if (QWidget* w = Control(id)) w->setEnabled(!locked);
}

void CMotorSettingDialog::Unlock() {
  if (!m_services.askPassword) return;
  const std::optional<std::string> typed = m_services.askPassword();
  // No value means the prompt returned no password, so the page stays as it was without an error
  // notice.
  if (!typed) return;
  if (settings::PasswordUnlocks(*typed, m_services.password)) {
    SetLocked(false);
    return;
  }
  settings::TSettingsNotice notice;
  notice.text = settings::Text(settings::kTextPasswordError);
  notice.icon = settings::TSettingsNotice::Information;
  notice.timeoutMs = 500;
  m_services.Ask(notice);
}

void CMotorSettingDialog::Focus(const settings::TMotorOutcome& out) {
  if (out.ok || !out.focus) return;
  // Only line edits can take the focus; a refused id of another control type ends without effect.
  if (auto* e = qobject_cast<QLineEdit*>(Control(out.focus))) {
    e->setFocus();
    e->selectAll();
  }
}

void CMotorSettingDialog::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Locking on both show and hide makes an unlock last for one showing of the page only.
  SetLocked(true);
}

void CMotorSettingDialog::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  SetLocked(true);
}
