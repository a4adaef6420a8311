/*
 * Builds the two fibre laser windows in code and connects their buttons to rule objects that hold
 * the values and form the commands. A press in the controller window normally runs ReadFields,
 * then one rule, then ShowValues, so the fields end up with what the rules accepted or corrected.
 * Controls are found again by the id in their objectName, and the rules' Texts() map decides which
 * of them are read and filled. Commands leave through an IFiberLink, implemented here on the
 * cutter and the controller library. The JPT window has a single button that checks, stores and
 * applies its values together.
 */
#include "app/settings/fiber_dialogs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <tuple>

#include "app/executor/cutter.h"
#include "app/motion/mcc.h"
#include "app/motion/varnel_binding.h"
#include "app/params/para_store.h"
#include "app/res/dialog_texts.h"
#include "app/res/string_table.h"
#include "platform/core/clock.h"

namespace {
// A fixed text of the window in the interface language.
QString FiberDlgText(const char* simplified) { return QString::fromUtf8(res::DialogText(simplified)); }
}  // namespace

namespace settings {
namespace {

// Keeps a reference to the cutter, which must outlive the link and therefore the dialog owning it.
class CCutterFiberLink : public IFiberLink {
 public:
  explicit CCutterFiberLink(DVCutter& cutter) : m_cutter(cutter) {}
  void Library(const std::string& command) override {
    // The entry point is a pointer that can be empty; the command is then dropped without a
    // message.
    if (!Varnel().mcc_get_response) return;
    // Zero-filled and passed as 255 bytes, so the last byte stays a terminator. The reply itself
    // is not used.
    char reply[256] = {};
    Varnel().mcc_get_response(1, command.c_str(), reply, 255);
  }
  void Controller(const std::string& command) override {
    // The controller is looked up for each command rather than cached, and without one the command
    // is dropped.
    if (XIMCC* mcc = m_cutter.Mcc()) mcc->Send(command.c_str());
  }
  int CurrentHead() override { return m_cutter.CurrentHead(); }
  // Runs inside a button's click handler, so the window does not respond meanwhile. The cast would
  // turn a negative time into a very long one; the rules pass 8 and 20.
  void Wait(int ms) override { platform::SleepMs(static_cast<uint32_t>(ms)); }

 private:
  DVCutter& m_cutter;
};

}  // namespace

std::unique_ptr<IFiberLink> MakeCutterFiberLink(DVCutter& cutter) { return std::make_unique<CCutterFiberLink>(cutter); }

}  // namespace settings

namespace {

QString FiberId(int id) { return QString::number(id); }

// 1 selects simplified and 2 traditional Chinese; any other value gives English.
const char* FiberTitle(int language, const char* simplified, const char* traditional, const char* english) {
  return language == 1 ? simplified : language == 2 ? traditional : english;
}

}  // namespace

CFiberLaserCtrlDlg::CFiberLaserCtrlDlg(const settings::TSettingsServices& services,
                                       std::unique_ptr<settings::IFiberLink> link, QWidget* parent)
    : QDialog(parent), m_services(services), m_link(std::move(link)) {
  using namespace settings::fiber_ids;
  setObjectName(FiberId(393));
  setWindowTitle(FiberDlgText(
      FiberTitle(services.params->Settings.Info.Language, "光纤激光控制", "光纖鐳射控制", "Fiber Laser Control")));
  // The rules hold a reference to *m_link. m_link is declared before m_rules in the class, so it
  // is destroyed after them.
  m_rules = std::make_unique<settings::CFiberLaserControl>(*services.params, *m_link, services);
  auto* grid = new QGridLayout(this);
  int row = 0;
  for (auto [id, label, unit] : {std::tuple{kFrequency, "频率：", "khz"}, std::tuple{kDutyCycle, "占空比：", "%"},
                                 std::tuple{kPower, "功率：", "%"}, std::tuple{kPulse, "脉宽：", "ns"}}) {
    auto* e = new QLineEdit(this);
    e->setObjectName(FiberId(id));
    grid->addWidget(new QLabel(FiberDlgText(label), this), row, 0);
    grid->addWidget(e, row, 1);
    grid->addWidget(new QLabel(unit, this), row++, 2);
  }
  // The laser page's box says "Use double laser"; this window's English is shorter.
  auto* twin = new QCheckBox(
      QString::fromUtf8(res::SelectLangText(res::InterfaceLanguage(), "使用双激光器", "Double laser", "使用雙鐳射器")),
      this);
  twin->setObjectName(FiberId(kDoubleLaser));
  grid->addWidget(twin, row++, 0, 1, 2);
  int column = 0;
  // Fills the grid three to a row and wraps. The hidden confirm button still uses up its cell, so
  // the order of these calls fixes the layout.
  auto button = [&](int id, const QString& caption) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(FiberId(id));
    grid->addWidget(b, row, column);
    if (++column == 3) column = 0, ++row;
    return b;
  };
  auto* apply = button(kApply, FiberDlgText("应  用"));
  auto* confirm = button(kPowerSet, FiberDlgText("确  定"));
  confirm->setVisible(false);
  auto* init = button(kInitialise, FiberDlgText("初始化"));
  QPushButton* toggles[3];
  // Needs the three toggle ids to be consecutive and in the order of the rules' indices 0 to 2.
  for (int which = 0; which < 3; ++which)
    toggles[which] = button(kEmergencyStop + which, FiberDlgText(m_rules->ToggleCaption(which).c_str()));
  auto* oneKey = button(kOneKey, FiberDlgText("一键设置"));
  auto* save = button(kSaveFiber, FiberDlgText("保  存"));
  // The window opens with the template's captions; a press turns them to fixed simplified
  // Chinese, the same in every language.
  auto refreshCaptions = [this, toggles] {
    // The lambda holds a copy of the pointer array, because the local one is gone when a button is
    // clicked. The buttons belong to the dialog, so the pointers stay valid.
    for (int which = 0; which < 3; ++which) toggles[which]->setText(QString::fromStdString(m_rules->ToggleCaption(which)));
  };
  connect(apply, &QPushButton::clicked, this, [this] {
    // After a refused field the rule is skipped, but ShowValues still runs and replaces the typed
    // texts with the last accepted values. After a successful read it shows what the rule clamped,
    // for example 2000 for a typed frequency of 2500.
    if (ReadFields()) m_rules->Apply();
    ShowValues();
  });
  connect(confirm, &QPushButton::clicked, this, [this] {
    if (ReadFields()) m_rules->PowerSetting();
    ShowValues();
  });
  connect(init, &QPushButton::clicked, this, [this, refreshCaptions] {
    // Initialise clears the three switch states and the power, so both the captions and the fields
    // need refreshing.
    if (ReadFields()) m_rules->Initialise();
    refreshCaptions();
    ShowValues();
  });
  for (int which = 0; which < 3; ++which)
    connect(toggles[which], &QPushButton::clicked, this, [this, which, refreshCaptions] {
      // Sends no field value, so the fields are not read and a half-typed number does no harm.
      m_rules->Toggle(which);
      refreshCaptions();
    });
  connect(oneKey, &QPushButton::clicked, this, [this, refreshCaptions] {
    if (ReadFields()) m_rules->OneKey();
    refreshCaptions();
    ShowValues();
  });
  connect(save, &QPushButton::clicked, this, [this] {
    // No ShowValues here: a refused text stays in its field for correction.
    if (ReadFields()) m_rules->Save();
  });
  ShowValues();
}

CFiberLaserCtrlDlg::~CFiberLaserCtrlDlg() = default;

// Null when no control has this id. Callers pass the result to qobject_cast, which accepts null.
QWidget* CFiberLaserCtrlDlg::Control(int id) const { return findChild<QWidget*>(FiberId(id)); }

void CFiberLaserCtrlDlg::ShowValues() {
  // A control that is neither a line edit nor a check box, or that does not exist, is skipped.
  for (const auto& [id, text] : m_rules->Texts()) {
    QWidget* w = Control(id);
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(QString::fromStdString(text));
    else if (auto* c = qobject_cast<QCheckBox*>(w)) c->setChecked(text != "0");
  }
}

bool CFiberLaserCtrlDlg::ReadFields() {
  std::map<int, std::string> texts;
  // The map supplies the ids; its texts are ignored. Check boxes become "1" or "0", so Read can
  // parse them like numbers.
  for (const auto& [id, shown] : m_rules->Texts()) {
    QWidget* w = Control(id);
    if (auto* e = qobject_cast<QLineEdit*>(w)) texts[id] = e->text().toStdString();
    else if (auto* c = qobject_cast<QCheckBox*>(w)) texts[id] = std::to_string((c)->isChecked() ? 1 : 0);
  }
  int bad = 0;
  // Read takes over either the whole set or nothing, so after the notice the rules still hold
  // their earlier values.
  if (m_rules->Read(texts, &bad)) return true;
  settings::TSettingsNotice n;
  n.text = res::DialogText("请输入一个数字!");
  m_services.Ask(n);
  return false;
}

CLaserJptFiberDlg::CLaserJptFiberDlg(const settings::TSettingsServices& services, XILaser* laser, QWidget* parent)
    : QDialog(parent), m_services(services), m_laser(laser), m_rules(*services.params) {
  using namespace settings::jpt_ids;
  setObjectName(FiberId(465));
  setWindowTitle(FiberDlgText(
      FiberTitle(services.params->Settings.Info.Language, "激光控制", "鐳射控制", "Laser Control")));
  auto* grid = new QGridLayout(this);
  int row = 0;
  // Read once for the whole window. at() throws for an unknown id, so a control added below also
  // needs an entry in Texts().
  const auto texts = m_rules.Texts();
  for (auto [id, label, unit] : {std::tuple{kPower, "功率因子：", "%"}, std::tuple{kFrequency, "激光频率：", "khz"},
                                 std::tuple{kPulse, "脉冲宽度：", "ns"}}) {
    auto* e = new QLineEdit(QString::fromStdString(texts.at(id)), this);
    e->setObjectName(FiberId(id));
    grid->addWidget(new QLabel(FiberDlgText(label), this), row, 0);
    grid->addWidget(e, row, 1);
    grid->addWidget(new QLabel(unit, this), row++, 2);
  }
  for (auto [id, label] : {std::pair{kControlPower, "控制功率"}, std::pair{kControlPulse, "控制脉宽"},
                           std::pair{kControlFreq, "控制频率"}, std::pair{kControlOn, "控制开关"}}) {
    auto* c = new QCheckBox(FiberDlgText(label), this);
    c->setObjectName(FiberId(id));
    c->setChecked(texts.at(id) != "0");
    grid->addWidget(c, row++, 0, 1, 2);
  }
  auto* ok = new QPushButton(FiberDlgText("确   定"), this);
  ok->setObjectName(FiberId(1));
  grid->addWidget(ok, row, 2);
  connect(ok, &QPushButton::clicked, this, [this] {
    std::map<int, std::string> typed;
    for (const auto& [id, shown] : m_rules.Texts()) {
      QWidget* w = findChild<QWidget*>(FiberId(id));
      if (auto* e = qobject_cast<QLineEdit*>(w)) typed[id] = e->text().toStdString();
      else if (auto* c = qobject_cast<QCheckBox*>(w)) typed[id] = std::to_string((c)->isChecked() ? 1 : 0);
    }
    // A number that cannot be read keeps the window open with the typed texts. A failed file save
    // does not: Confirm reports it and still returns true.
    if (m_rules.Confirm(typed, m_laser, m_services)) accept();
  });
}
