/*
 * Builds the global parameter page from the rules' field table, and the separate cleaning pass
 * window. Controls are named by numeric id and looked up by it whenever they are shown, read or
 * enabled. CGlobalPageValues holds the values: ShowValues copies them into the controls,
 * ReadControls collects the controls as texts by id, and SavePage passes those to the rules, which
 * parse and store them. What comes back is reported here through notices. The data zero list is
 * the exception, as a choice there is stored and written at once.
 */
#include "app/settings/global_para_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/params/para_store.h"
#include "app/res/dialog_texts.h"
#include "app/settings/settings_texts.h"
#include "platform/core/text.h"

namespace {

namespace gp = settings::global_page_ids;

QString GlobalPageId(int id) { return QString::number(id); }

// Numbers that sit beside the check box they belong to, with their unit after them.
bool BesideItsBox(int id) { return id == 2092 || id == 1854 || id == 2150 || id == 1337; }

// A text in the interface language: the Chinese wording in the interface's script, or
// the English one.
const char* GlobalPageText(int language, const char* zh, const char* en) {
  return language == 1 || language == 2 ? res::DialogText(zh, language) : en;
}

// The unit shown after a number that has a caption of its own.
const char* UnitOf(int id, int language) {
  switch (id) {
    case 1224:
    case 1756: return "ms";
    case 1543: return GlobalPageText(language, "%（建议设置在0.12%以内）", "%  0.12%");
    case 2184: return "mm";
    // Empty rather than null, because Build tests the first character to decide whether a unit
    // label is needed.
    default: return "";
  }
}

}  // namespace

// The order of steps matters. The language is read before Build, which picks its captions by it;
// Build creates the controls that Control then finds; and Initialise may clear a value, so it runs
// before ShowValues.
CGlobalParaPage::CGlobalParaPage(const settings::TSettingsServices& services, settings::TGlobalPageHooks hooks,
                                 QWidget* parent)
    : QWidget(parent), m_services(services), m_hooks(std::move(hooks)), m_values(*services.params) {
  setObjectName(GlobalPageId(gp::kPage));
  m_language = services.params->Settings.Info.Language;
  Build();
  // The page's first showing: the list on the stored item, the optional controls hidden.
  m_values.Initialise();
  Control(gp::kSpiral)->setVisible(m_values.SpiralShown());
  Control(gp::kQrCode)->setVisible(m_values.QrCodeShown());
  Control(gp::kClean)->hide();
  ShowValues();
}

// Null for an id without a control. Ids 1217 and 1937 also occur in the cleaning window, which is
// a child of this page; Qt prefers the most direct child, and the page's own controls are direct
// children, so they are the ones found.
QWidget* CGlobalParaPage::Control(int id) const { return findChild<QWidget*>(GlobalPageId(id)); }

// Walks the field table once and fills two grids side by side, then adds the bottom row with the
// data zero list and the buttons. Table order is therefore layout order. With 39 shown fields the
// left grid takes 39 / 2 = 19 of them, ending at 1758, and 1569 starts the right one. The split
// must not fall between a check box and the number beside it, or the number would land next to a
// control of the other grid.
void CGlobalParaPage::Build() {
  const int language = m_language;
  auto* outer = new QVBoxLayout(this);
  auto* columns = new QHBoxLayout;
  outer->addLayout(columns);
  QGridLayout* grids[2] = {new QGridLayout, new QGridLayout};
  for (QGridLayout* g : grids) {
    columns->addLayout(g);
    // A row beyond those in use takes the spare height, which keeps the fields packed at the top.
    g->setRowStretch(60, 1);
  }
  int rows[2] = {0, 0};
  int shown = 0;
  const std::vector<settings::TGlobalField>& fields = settings::GlobalPageFields();
  for (const settings::TGlobalField& f : fields) shown += f.hidden ? 0 : 1;
  int index = 0;
  for (const settings::TGlobalField& f : fields) {
    const QString caption = QString::fromUtf8(GlobalPageText(language, f.chinese, f.english));
    // The first half of the shown fields on the left, the rest and the hidden ones right.
    const int side = (!f.hidden && index < shown / 2) ? 0 : 1;
    QGridLayout* grid = grids[side];
    int& row = rows[side];
    if (!f.hidden) ++index;
    if (f.kind == settings::EGlobalFieldKind::kCheck) {
      auto* box = new QCheckBox(caption, this);
      box->setObjectName(GlobalPageId(f.id));
      grid->addWidget(box, row++, 0);
      box->setVisible(!f.hidden);
      continue;
    }
    auto* edit = new QLineEdit(this);
    edit->setObjectName(GlobalPageId(f.id));
    edit->setMinimumWidth(80);
    edit->setVisible(!f.hidden);
    // The check box before it has already advanced row, so row - 1 is the box's own line; row
    // stays as it is because no new line is used. For example 2092 lands beside 2091. The caption
    // serves as the unit here, and the table must list the number directly after its box.
    if (BesideItsBox(f.id) && row > 0) {
      grid->addWidget(edit, row - 1, 1);
      auto* unit = new QLabel(caption, this);
      unit->setVisible(!f.hidden);
      grid->addWidget(unit, row - 1, 2);
      continue;
    }
    auto* label = new QLabel(caption, this);
    label->setVisible(!f.hidden && !caption.isEmpty());
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1);
    if (*UnitOf(f.id, language)) grid->addWidget(new QLabel(QString::fromUtf8(UnitOf(f.id, language)), this), row, 2);
    ++row;
  }

  auto* bottom = new QHBoxLayout;
  outer->addLayout(bottom);
  bottom->addWidget(new QLabel(QString::fromUtf8(GlobalPageText(language, "数据零点：", "Data zero：")), this));
  m_dataZero = new QComboBox(this);
  m_dataZero->setObjectName(GlobalPageId(gp::kDataZero));
  for (const std::string& item : settings::DataZeroItems(m_language)) m_dataZero->addItem(QString::fromStdString(item));
  bottom->addWidget(m_dataZero);
  const auto button = [this, bottom](int id, const char* text) {
    auto* b = new QPushButton(QString::fromUtf8(text), this);
    b->setObjectName(GlobalPageId(id));
    // Keeps Enter in a surrounding dialog from pressing one of these buttons.
    b->setAutoDefault(false);
    bottom->addWidget(b);
    return b;
  };
  connect(button(gp::kSkyMark, GlobalPageText(language, "空飞参数", "Sky Mark")), &QPushButton::clicked, this, [this] {
    if (m_hooks.openSkyWriting) m_hooks.openSkyWriting(this);
  });
  connect(button(gp::kSpiral, GlobalPageText(language, "螺旋线", "Spiral")), &QPushButton::clicked, this, [this] {
    if (m_hooks.openSpiral) m_hooks.openSpiral(this);
  });
  connect(button(gp::kClean, GlobalPageText(language, "清洁参数", "Clean")), &QPushButton::clicked, this,
          &CGlobalParaPage::OpenClean);
  bottom->addStretch(1);
  // Connected only after the items are in: adding the first item to an empty combo box selects it
  // and emits this signal, which would store position 0 and write the file while the page is still
  // being built.
  connect(m_dataZero, &QComboBox::currentIndexChanged, this, &CGlobalParaPage::OnDataZeroChanged);
}

void CGlobalParaPage::ShowValues() {
  for (const settings::TGlobalField& f : settings::GlobalPageFields()) {
    QWidget* w = Control(f.id);
    if (auto* box = qobject_cast<QCheckBox*>(w)) box->setChecked(m_values.Value(f.id) != 0);
    else if (auto* edit = qobject_cast<QLineEdit*>(w)) edit->setText(QString::fromStdString(m_values.Text(f.id)));
  }
  // Without the blocker, merely showing the stored position would run OnDataZeroChanged and write
  // the file.
  const QSignalBlocker quiet(m_dataZero);
  const int zero = m_values.DataZero();
  // A stored position outside the list shows as no selection; with six items, 0 to 5 are valid and
  // 6 gives -1.
  m_dataZero->setCurrentIndex(zero >= 0 && zero < m_dataZero->count() ? zero : -1);
}

// Hidden fields are read as well, so their values pass through a save. Check boxes become "1" or
// "0", which the rules parse like any other integer.
std::map<int, std::string> CGlobalParaPage::ReadControls() const {
  std::map<int, std::string> texts;
  for (const settings::TGlobalField& f : settings::GlobalPageFields()) {
    QWidget* w = Control(f.id);
    if (auto* box = qobject_cast<QCheckBox*>(w)) texts[f.id] = box->isChecked() ? "1" : "0";
    else if (auto* edit = qobject_cast<QLineEdit*>(w)) texts[f.id] = edit->text().toStdString();
  }
  return texts;
}

void CGlobalParaPage::EnablePage() {
  // A missing hasRight hook disables the page, while a missing jobRunning hook counts as no job
  // running.
  const bool on = m_hooks.hasRight && m_hooks.hasRight(gp::kRightEditParameters) &&
                  !(m_hooks.jobRunning && m_hooks.jobRunning());
  for (const settings::TGlobalField& f : settings::GlobalPageFields())
    if (f.id != gp::kSyncLocatorFailePause) Control(f.id)->setEnabled(on);
  for (int id : {gp::kSkyMark, gp::kSpiral, gp::kDataZero}) Control(id)->setEnabled(on);
}

// On a refusal nothing has been stored and the typed texts stay in the controls, with the
// offending one focused and selected for correction. Otherwise the parameters already hold the new
// values, even when a file could not be written.
bool CGlobalParaPage::SavePage() {
  const settings::TGlobalSaveResult result = m_values.Save(ReadControls(), m_dataZero->currentIndex());
  if (result.refusedField) {
    Notice(result.message, 0);
    if (auto* edit = qobject_cast<QLineEdit*>(Control(result.refusedField))) {
      edit->setFocus();
      edit->selectAll();
    }
    return false;
  }
  // Shows the accepted values in their own format, so "5" typed in field 1224 becomes "5.000".
  ShowValues();
  // Called before the file check because the parameters in memory have changed either way.
  if (m_hooks.panelSwitchesChanged) m_hooks.panelSwitchesChanged();
  if (!result.failedFile.empty()) {
    Notice(settings::SaveFailedText(result.failedFile), 0);
    return false;
  }
  return true;
}

// Refreshes this one box only, so unsaved edits in the other controls survive. The cast relies on
// the field being a check box in the table.
void CGlobalParaPage::TakeNoAutoLocate() {
  m_values.TakeNoAutoLocate();
  static_cast<QCheckBox*>(Control(gp::kNoAutoLocate))->setChecked(m_values.Value(gp::kNoAutoLocate) != 0);
}

void CGlobalParaPage::TakeProcessAll() {
  m_values.TakeProcessAll();
  static_cast<QCheckBox*>(Control(gp::kNoAllProcess))->setChecked(m_values.Value(gp::kNoAllProcess) != 0);
}

void CGlobalParaPage::OnDataZeroChanged(int index) {
  // No selection is not a position to store.
  if (index < 0) return;
  if (!m_values.SetDataZero(index))
    Notice(settings::SaveFailedText(m_services.params->GlobalPara.Path().filename().string()), 0);
}

void CGlobalParaPage::OpenClean() {
  // At most one cleaning window exists per page. Closing it only hides it, so a later press finds
  // it again and shows it with its controls as they were left, not reloaded from the parameters.
  if (auto* open = findChild<CCleanCutDlg*>(QString(), Qt::FindDirectChildrenOnly)) {
    open->show();
    open->raise();
    return;
  }
  auto* dialog = new CCleanCutDlg(m_services, this);
  dialog->setModal(false);
  dialog->show();
}

void CGlobalParaPage::Notice(const std::string& text, int timeoutMs) {
  settings::TSettingsNotice notice;
  notice.text = text;
  notice.timeoutMs = timeoutMs;
  m_services.Ask(notice);
}

// Line edits pass Enter on to their parent. Accepting the keys here stops them before a
// surrounding dialog can take them as its default button or as cancel.
void CGlobalParaPage::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape: event->accept(); return;
    default: QWidget::keyPressEvent(event);
  }
}

// ---- the cleaning pass ----

namespace {
constexpr int kCleanPico = 2573, kCleanNano = 2574, kCleanPower = 1217, kCleanCount = 1218, kCleanSpeed = 1220;
constexpr int kCleanUse = 1937, kCleanSave = 1612;
}  // namespace

CCleanCutDlg::CCleanCutDlg(const settings::TSettingsServices& services, QWidget* parent)
    : QDialog(parent), m_services(services) {
  setObjectName("644");
  setWindowTitle(QString::fromUtf8("清洁参数"));
  setWindowFlag(Qt::Window);
  auto* grid = new QGridLayout(this);
  // Radio buttons with the same parent exclude each other, so the two laser types form one choice
  // without a button group.
  const auto radio = [this, grid](int id, const char* text, int column) {
    auto* r = new QRadioButton(QString::fromUtf8(text), this);
    r->setObjectName(GlobalPageId(id));
    grid->addWidget(r, 0, column);
  };
  radio(kCleanPico, "皮秒激光器", 0);
  radio(kCleanNano, "纳秒激光器", 1);
  const auto field = [this, grid](int id, const char* label, const char* unit, int row) {
    grid->addWidget(new QLabel(QString::fromUtf8(label), this), row, 0);
    auto* e = new QLineEdit(this);
    e->setObjectName(GlobalPageId(id));
    grid->addWidget(e, row, 1);
    grid->addWidget(new QLabel(QString::fromUtf8(unit), this), row, 2);
  };
  field(kCleanPower, "清洁功率：", "w/%", 1);
  field(kCleanCount, "清洁次数：", "Count", 2);
  field(kCleanSpeed, "清洁速度：", "mm/s", 3);
  auto* use = new QCheckBox(QString::fromUtf8("启用清洁功能"), this);
  use->setObjectName(GlobalPageId(kCleanUse));
  grid->addWidget(use, 4, 0, 1, 2);
  auto* save = new QPushButton(QString::fromUtf8("保存"), this);
  save->setObjectName(GlobalPageId(kCleanSave));
  save->setAutoDefault(false);
  grid->addWidget(save, 5, 2);
  connect(save, &QPushButton::clicked, this, &CCleanCutDlg::OnSave);
  // Must come last, since ShowValues uses the looked-up controls without a null check.
  ShowValues(settings::TCleanCutValues::Load(*services.params));
}

QWidget* CCleanCutDlg::Control(int id) const { return findChild<QWidget*>(GlobalPageId(id)); }

void CCleanCutDlg::ShowValues(const settings::TCleanCutValues& v) {
  // Only 1 selects the nanosecond laser; any other stored value shows as picosecond and is saved
  // back as 0.
  static_cast<QRadioButton*>(Control(v.laserType == 1 ? kCleanNano : kCleanPico))->setChecked(true);
  static_cast<QLineEdit*>(Control(kCleanPower))->setText(QString::number(v.power));
  static_cast<QLineEdit*>(Control(kCleanCount))->setText(QString::number(v.repeatCount));
  static_cast<QLineEdit*>(Control(kCleanSpeed))->setText(QString::number(v.markSpeed));
  static_cast<QCheckBox*>(Control(kCleanUse))->setChecked(v.use != 0);
}

// Collects everything in a local copy first. The first text that is not an integer ends the method
// before Save, so the parameters keep all their old values.
void CCleanCutDlg::OnSave() {
  settings::TCleanCutValues v;
  v.laserType = static_cast<QRadioButton*>(Control(kCleanNano))->isChecked() ? 1 : 0;
  v.use = static_cast<QCheckBox*>(Control(kCleanUse))->isChecked() ? 1 : 0;
  // Each id is paired with the member its number goes to, and the order decides which bad field is
  // reported first.
  for (const auto& [id, target] : {std::pair{kCleanPower, &v.power}, std::pair{kCleanCount, &v.repeatCount},
                                   std::pair{kCleanSpeed, &v.markSpeed}}) {
    auto* edit = static_cast<QLineEdit*>(Control(id));
    if (!settings::ParseFieldInteger(edit->text().toStdString(), target)) {
      settings::TSettingsNotice refused;
      refused.text = res::SelectLangText(res::InterfaceLanguage(), "请输入一个整数。", "Please enter an integer.",
                                         "請輸入一個整數。");
      m_services.Ask(refused);
      edit->setFocus();
      edit->selectAll();
      return;
    }
  }
  settings::TSettingsNotice notice;
  notice.icon = settings::TSettingsNotice::Information;
  if (v.Save(*m_services.params)) {
    notice.text = settings::Text(settings::kTextSaveSuccess);
    notice.timeoutMs = 500;
  } else {
    notice.text = settings::SaveFailedText(m_services.params->GlobalPara.Path().filename().string());
    notice.icon = settings::TSettingsNotice::Warning;
  }
  m_services.Ask(notice);
}
