/*
 * Builds the energy check window in the interface language and carries values between its widgets
 * and CEnergyCheckSettings, which does the stage moves and the saving. The constructor creates the
 * controls, fills the template list, locks the fields and shows the stored values. Unlock opens
 * the fields after a right and a password check, and showing or hiding the window locks them
 * again. Get and Move ask for the current platform at the click, while OnSave passes raw texts on
 * and reports the result.
 */
#include "app/settings/energy_check_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/params/para_store.h"
#include "app/res/resource.h"
#include "app/res/string_table.h"
#include "app/settings/global_para_page_rules.h"
#include "app/settings/settings_password.h"
#include "app/settings/settings_texts.h"
#include "platform/core/text.h"

namespace {

namespace ec = settings::energy_check_ids;

QString EnergyId(int id) { return QString::number(id); }

// Simplified, traditional and English caption by the interface language.
QString Caption(int language, const char* simplified, const char* traditional, const char* english) {
  return QString::fromUtf8(language == 1 ? simplified : language == 2 ? traditional : english);
}

}  // namespace

// m_settings takes the raw pointer from m_machine, so the machine member must stay declared before
// it. A null machine is allowed; position requests then fail.
CRcogniseCheckLaserPower::CRcogniseCheckLaserPower(const settings::TSettingsServices& services,
                                                   std::function<bool(int)> hasRight,
                                                   std::unique_ptr<settings::IWorkTableMachine> machine,
                                                   std::function<int()> currentPlatform,
                                                   const std::filesystem::path& programDir, QWidget* parent)
    : QDialog(parent),
      m_services(services),
      m_hasRight(std::move(hasRight)),
      m_machine(std::move(machine)),
      m_currentPlatform(std::move(currentPlatform)),
      m_settings(*services.params, m_machine.get(), programDir) {
  // Read once: a language change shows only in a window built later.
  const int lang = services.params->Settings.Info.Language;
  setObjectName(EnergyId(ec::kDialog));
  setWindowTitle(Caption(lang, "识别检查激光器能量", "識別檢查技鐳射器能量", "Recognise check laser power"));
  auto* grid = new QGridLayout(this);
  const auto edit = [this](int id) {
    auto* e = new QLineEdit(this);
    e->setObjectName(EnergyId(id));
    return e;
  };
  const auto button = [this](int id, const QString& text) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(EnergyId(id));
    b->setAutoDefault(false);
    return b;
  };
  auto* position = new QGroupBox(Caption(lang, "打标位置", "打標位置", "Mark pos"), this);
  auto* pg = new QGridLayout(position);
  pg->addWidget(new QLabel(QStringLiteral("X："), position), 0, 0);
  pg->addWidget(edit(ec::kX), 0, 1);
  pg->addWidget(new QLabel(QStringLiteral("Y："), position), 1, 0);
  pg->addWidget(edit(ec::kY), 1, 1);
  auto* get = button(ec::kGet, Caption(lang, "获取", "獲取", "Get"));
  auto* move = button(ec::kMove, Caption(lang, "移动", "移動", "Move"));
  pg->addWidget(get, 0, 2);
  pg->addWidget(move, 1, 2);
  grid->addWidget(position, 0, 0, 1, 3);

  grid->addWidget(new QLabel(Caption(lang, "识别模板：", "識別模板：", "Recognise mode："), this), 1, 0);
  m_templates = new QComboBox(this);
  m_templates->setObjectName(EnergyId(ec::kTemplate));
  grid->addWidget(m_templates, 1, 1);
  auto* refresh = button(ec::kRefresh, Caption(lang, "刷新模板", "重新整理模板", "Update mode"));
  grid->addWidget(refresh, 1, 2);
  grid->addWidget(new QLabel(Caption(lang, "检测频次：", "檢測頻次：", "Detection frequency："), this), 2, 0);
  grid->addWidget(edit(ec::kFrequency), 2, 1);
  grid->addWidget(new QLabel(Caption(lang, "刻画尺寸：", "刻畫尺寸：", "Mark size："), this), 3, 0);
  grid->addWidget(edit(ec::kSize), 3, 1);
  for (const auto& [id, text] :
       {std::pair{ec::kUse, Caption(lang, "使用打标点检查能量", "使用打標點檢查能量", "Check laser power")},
        std::pair{ec::kFill, Caption(lang, "打标使用填充", "打標使用填充", "Mark use fill")}}) {
    auto* box = new QCheckBox(text, this);
    box->setObjectName(EnergyId(id));
    grid->addWidget(box, id == ec::kUse ? 4 : 5, 0, 1, 2);
  }
  auto* password = button(ec::kPassword, Caption(lang, "密  码", "密  碼", "Password"));
  auto* save = button(ec::kSave, Caption(lang, "保存", "儲存", "Save"));
  grid->addWidget(password, 6, 1);
  grid->addWidget(save, 6, 2);

  connect(get, &QPushButton::clicked, this, [this] {
    // On failure both fields keep their text, since no complete position was obtained.
    if (!m_settings.TakeCurrentPosition(Platform())) return;
    // Only the position changes: what is typed in the other fields stays.
    static_cast<QLineEdit*>(Control(ec::kX))->setText(QString::fromStdString(platform::FormatC("%.3f", m_settings.values.x)));
    static_cast<QLineEdit*>(Control(ec::kY))->setText(QString::fromStdString(platform::FormatC("%.3f", m_settings.values.y)));
  });
  connect(move, &QPushButton::clicked, this, [this] {
    // Takes the typed coordinates first, so Move follows the fields without a save.
    ReadPosition();
    m_settings.MoveToMarkPosition(Platform());
  });
  connect(refresh, &QPushButton::clicked, this, &CRcogniseCheckLaserPower::FillTemplates);
  connect(password, &QPushButton::clicked, this, &CRcogniseCheckLaserPower::Unlock);
  connect(save, &QPushButton::clicked, this, &CRcogniseCheckLaserPower::OnSave);

  // These come last because they look up controls that must already exist. Locked fields can still
  // be filled by code.
  FillTemplates();
  Lock();
  ShowValues();
}

CRcogniseCheckLaserPower::~CRcogniseCheckLaserPower() = default;

QWidget* CRcogniseCheckLaserPower::Control(int id) const {
  // Null for an unknown id. Lock and Unlock use the result directly, so each id in kLocked needs a
  // control made in the constructor.
  return findChild<QWidget*>(EnergyId(id));
}

// Anything but 2 counts as platform 1, and so does a missing callback.
int CRcogniseCheckLaserPower::Platform() const { return m_currentPlatform && m_currentPlatform() == 2 ? 2 : 1; }

void CRcogniseCheckLaserPower::Lock() {
  for (int id : ec::kLocked) Control(id)->setEnabled(false);
}

void CRcogniseCheckLaserPower::Unlock() {
  // The right is checked before the password is asked for, and a missing callback counts as no
  // right. Leaving at any step keeps the fields as they are.
  if (!m_hasRight || !m_hasRight(ec::kRight)) {
    Notice(res::LoadText(IDS_NO_PERMISSION), 1000, true);
    return;
  }
  if (!m_services.askPassword) return;
  const std::optional<std::string> typed = m_services.askPassword();
  // No value means that no password was given; this ends quietly, unlike a wrong one.
  if (!typed) return;
  if (!settings::PasswordUnlocks(*typed, m_services.password)) {
    Notice(settings::Text(settings::kTextPasswordError), 500, true);
    return;
  }
  for (int id : ec::kLocked) Control(id)->setEnabled(true);
}

void CRcogniseCheckLaserPower::FillTemplates() {
  const std::vector<std::string> names = m_settings.TemplateNames();
  // Silences the box while it is emptied and refilled, so listeners don't see passing selections.
  const QSignalBlocker quiet(m_templates);
  m_templates->clear();
  for (const std::string& name : names) m_templates->addItem(QString::fromStdString(name));
  // Selects the stored template, not the one last picked in the box; a stored name missing from
  // the list selects the first entry.
  m_templates->setCurrentIndex(settings::CEnergyCheckSettings::TemplateIndex(names, m_settings.values.recogniseMode));
}

// Leaves the template box to FillTemplates. Only the constructor calls this, so showing the window
// again keeps typed text.
void CRcogniseCheckLaserPower::ShowValues() {
  const settings::TEnergyCheckValues& v = m_settings.values;
  const auto text = [this](int id, const std::string& t) {
    static_cast<QLineEdit*>(Control(id))->setText(QString::fromStdString(t));
  };
  text(ec::kX, platform::FormatC("%.3f", v.x));
  text(ec::kY, platform::FormatC("%.3f", v.y));
  text(ec::kFrequency, platform::FormatC("%d", v.frequency));
  text(ec::kSize, platform::FormatC("%.3f", v.markSize));
  static_cast<QCheckBox*>(Control(ec::kUse))->setChecked(v.use != 0);
  static_cast<QCheckBox*>(Control(ec::kFill))->setChecked(v.fill != 0);
}

// All or nothing: if X parses and Y does not, neither is taken and the previous pair stays in
// force.
void CRcogniseCheckLaserPower::ReadPosition() {
  double x = 0, y = 0;
  if (settings::ParseFieldReal(static_cast<QLineEdit*>(Control(ec::kX))->text().toStdString(), &x) &&
      settings::ParseFieldReal(static_cast<QLineEdit*>(Control(ec::kY))->text().toStdString(), &y)) {
    m_settings.values.x = x;
    m_settings.values.y = y;
  }
}

void CRcogniseCheckLaserPower::OnSave() {
  std::map<int, std::string> texts;
  for (int id : {ec::kX, ec::kY, ec::kFrequency, ec::kSize})
    texts[id] = static_cast<QLineEdit*>(Control(id))->text().toStdString();
  // Save takes every field as text, so the boxes become "1" and "0".
  for (int id : {ec::kUse, ec::kFill}) texts[id] = static_cast<QCheckBox*>(Control(id))->isChecked() ? "1" : "0";
  const settings::CEnergyCheckSettings::TSaveResult result =
      m_settings.Save(texts, m_templates->currentText().toStdString());
  // An id other than 0 names the field at which Save stopped; nothing was stored then.
  if (result.refusedField) {
    Notice(result.message, 0, false);
    // The refused field can be the template box; the cast then gives null and only the message
    // appears.
    if (auto* e = qobject_cast<QLineEdit*>(Control(result.refusedField))) {
      e->setFocus();
      e->selectAll();
    }
    return;
  }
  if (result.saved) Notice(settings::Text(settings::kTextSaveSuccess), 500, true);
  else Notice(settings::SaveFailedText(result.message), 0, false);
}

void CRcogniseCheckLaserPower::Notice(const std::string& text, int timeoutMs, bool information) {
  settings::TSettingsNotice notice;
  notice.text = text;
  notice.timeoutMs = timeoutMs;
  notice.icon = information ? settings::TSettingsNotice::Information : settings::TSettingsNotice::Warning;
  m_services.Ask(notice);
}

// Qt also sends show and hide events when the user minimises and restores the window, so that
// locks the fields too.
void CRcogniseCheckLaserPower::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Lock();
}

void CRcogniseCheckLaserPower::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  Lock();
}
