/*
 * Builds the platform page and turns its clicks into calls on m_rules, which parses, converts and
 * stores the values. Texts travel from m_rules.Load into the boxes and back through Save, so typed
 * or filled-in numbers reach the parameters only when Save is pressed. Widgets are not kept as
 * members but found again by object name, so Build has to run before any loading or locking. A
 * timer refreshes the run time every second, and the page goes back to its locked state whenever
 * it is shown or hidden.
 */
#include "app/settings/work_table_page.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <array>

#include "app/executor/cutter.h"
#include "app/params/para_store.h"
#include "app/res/dialog_texts.h"
#include "app/res/string_table.h"
#include "app/settings/settings_password.h"
#include "app/settings/settings_texts.h"
#include "app/shell/core/logger.h"

namespace {

namespace wtp = settings::work_table_ids;

constexpr int kTemplate = 285;
constexpr int kRunTimerMs = 1000;

// Makes the object name from an id. Building and lookup both go through it, so a control named in
// another way would not be found by Box or EnableEditing.
QString TableFieldId(int id) { return QString::number(id); }

// The controls the password unlocks.
constexpr int kEditing[] = {wtp::kLocX,        wtp::kLocY,       wtp::kUnloadX,    wtp::kUnloadY,       wtp::kLeft,      wtp::kTop,      wtp::kRight,
                            wtp::kBottom,      wtp::kLoadX,      wtp::kLoadY,      wtp::kDeviceName,    wtp::kCcdLeftTop, wtp::kCcdRightBottom,
                            wtp::kCcdLoc,      wtp::kCcdUnload,  wtp::kCurLeftTop, wtp::kCurRightBottom, wtp::kCurLoc,   wtp::kCurUnload, wtp::kMoveLoc,
                            wtp::kMoveLoad,    wtp::kMoveUnload, wtp::kCurLoad,    wtp::kCcdLoad,       wtp::kRunTime,   wtp::kReset};

// Texts by the interface language (1 simplified, 2 traditional Chinese, else English); the
// traditional text comes from the window-text table.
const char* Tr(int language, const char* zh, const char* en) {
  // The simplified text is also the key handed to the table lookup, so changing a zh literal
  // changes which traditional text is asked for.
  return res::SelectLangText(language, zh, en, res::DialogText(zh, 2));
}

}  // namespace

// m_rules keeps working with the raw machine pointer, so m_machine must stay declared before
// m_rules: it is then set first and destroyed last. services.params is dereferenced here and must
// not be null.
CWorkTableSettingDiaolg::CWorkTableSettingDiaolg(const settings::TSettingsServices& services,
                                                 std::unique_ptr<settings::IWorkTableMachine> machine, QWidget* parent)
    : QWidget(parent), m_services(services), m_machine(std::move(machine)), m_rules(*services.params, m_machine.get()) {
  setObjectName(TableFieldId(kTemplate));
  Build();
  LoadFromSettings();
  m_timer = new QTimer(this);
  connect(m_timer, &QTimer::timeout, this, [this] { ShowRunTime(); });
  m_timer->start(kRunTimerMs);
  // The first tick comes a full second later, so the box is filled once by hand.
  ShowRunTime();
  EnableEditing(false);
}

CWorkTableSettingDiaolg::~CWorkTableSettingDiaolg() = default;

// Searches through the group boxes as well, and gives null when no line edit has this id.
QLineEdit* CWorkTableSettingDiaolg::Box(int id) const { return findChild<QLineEdit*>(TableFieldId(id)); }

// Any platform number other than 2 counts as 1, so the rules see just these two values.
int CWorkTableSettingDiaolg::Platform() const {
  return m_services.cutter && m_services.cutter->CurrentPlatform() == 2 ? 2 : 1;
}

void CWorkTableSettingDiaolg::Build() {
  const int language = m_services.params->Settings.Info.Language;
  auto* layout = new QVBoxLayout(this);
  // Adds one group: each row takes two box ids, two labels and one pair of position buttons. The
  // label and button lists are walked without a bounds check, so they must hold two labels and one
  // button pair per row; the cutting range has 2 rows, 4 labels and 2 pairs. A move id of 0 leaves
  // out the move button.
  const auto pairGroup = [&](const char* title, std::initializer_list<std::array<int, 2>> rows,
                             std::initializer_list<const char*> labels, std::initializer_list<std::array<int, 2>> buttons,
                             int move, const char* moveText) {
    auto* group = new QGroupBox(QString::fromUtf8(title), this);
    auto* grid = new QGridLayout(group);
    auto label = labels.begin();
    auto button = buttons.begin();
    int row = 0;
    for (const auto& ids : rows) {
      for (int c = 0; c < 2; ++c) {
        // For c = 0 the label goes to column 0 and the box to column 1, for c = 1 to columns 2 and
        // 3. Columns 4 and 5 are left for the two position buttons.
        grid->addWidget(new QLabel(QString::fromUtf8(*label++), group), row, c * 2);
        auto* edit = new QLineEdit(group);
        edit->setObjectName(TableFieldId(ids[size_t(c)]));
        grid->addWidget(edit, row, c * 2 + 1);
      }
      const std::array<int, 2> b = *button++;
      auto* ccd = new QPushButton(QString::fromUtf8(Tr(language, "相机位置", "CCD pos")), group);
      ccd->setObjectName(TableFieldId(b[0]));
      auto* cur = new QPushButton(QString::fromUtf8(Tr(language, "当前位置", "Cur pos")), group);
      cur->setObjectName(TableFieldId(b[1]));
      // ids is captured by value because the row list is gone by the time the button is clicked.
      connect(ccd, &QPushButton::clicked, this, [this, ids] { FillFromPosition(ids[0], ids[1], true); });
      connect(cur, &QPushButton::clicked, this, [this, ids] { FillFromPosition(ids[0], ids[1], false); });
      grid->addWidget(ccd, row, 4);
      grid->addWidget(cur, row, 5);
      ++row;
    }
    // row has already passed the last box row, so the move button gets a row of its own below
    // them. It drives to the pair in the first row.
    if (move) {
      auto* go = new QPushButton(QString::fromUtf8(moveText), group);
      go->setObjectName(TableFieldId(move));
      const std::array<int, 2> ids = *rows.begin();
      connect(go, &QPushButton::clicked, this, [this, ids] { Move(ids[0], ids[1]); });
      grid->addWidget(go, row, 5);
    }
    layout->addWidget(group);
  };
  // The range describes two corners rather than a place to drive to, so it passes 0 and gets no
  // move button.
  pairGroup(Tr(language, "加工范围(基于机械零位的绝对坐标)", "Cut range(Absolute coordinate based on home zero)"),
            {{wtp::kLeft, wtp::kTop}, {wtp::kRight, wtp::kBottom}},
            {Tr(language, "左位置：", "Left:"), Tr(language, "上位置：", "Top:"), Tr(language, "右位置：", "Right:"),
             Tr(language, "下位置：", "Bottom:")},
            {{wtp::kCcdLeftTop, wtp::kCurLeftTop}, {wtp::kCcdRightBottom, wtp::kCurRightBottom}}, 0, "");
  pairGroup(Tr(language, "工件定位点(基于机械零位的绝对坐标)", "Location position(Absolute position)"), {{wtp::kLocX, wtp::kLocY}},
            {"X:", "Y:"}, {{wtp::kCcdLoc, wtp::kCurLoc}}, wtp::kMoveLoc, Tr(language, "移到定位点", "Move"));
  pairGroup(Tr(language, "上料位置(基于机械零位的绝对坐标)", "Load position(Absolute position)"), {{wtp::kLoadX, wtp::kLoadY}},
            {"X:", "Y:"}, {{wtp::kCcdLoad, wtp::kCurLoad}}, wtp::kMoveLoad, Tr(language, "移到上料位", "Move"));
  pairGroup(Tr(language, "下料位置(基于机械零位的绝对坐标)", "UnLoad position(Absolute position)"), {{wtp::kUnloadX, wtp::kUnloadY}},
            {"X:", "Y:"}, {{wtp::kCcdUnload, wtp::kCurUnload}}, wtp::kMoveUnload, Tr(language, "移动下料位", "Move"));

  auto* bottom = new QGridLayout;
  bottom->addWidget(new QLabel(QString::fromUtf8(Tr(language, "设备名称：", "Device name:")), this), 0, 0);
  auto* name = new QLineEdit(this);
  name->setObjectName(TableFieldId(wtp::kDeviceName));
  bottom->addWidget(name, 0, 1);
  bottom->addWidget(new QLabel(QString::fromUtf8(Tr(language, "软件运行时间：", "Run time：")), this), 1, 0);
  auto* run = new QLineEdit(this);
  run->setObjectName(TableFieldId(wtp::kRunTime));
  run->setReadOnly(true);
  bottom->addWidget(run, 1, 1);
  auto* reset = new QPushButton(QString::fromUtf8(Tr(language, "清零", "Reset")), this);
  reset->setObjectName(TableFieldId(wtp::kReset));
  // Shows the new time in the same click instead of waiting for the next tick.
  connect(reset, &QPushButton::clicked, this, [this] {
    settings::CWorkTableSettings::ResetRunTime();
    ShowRunTime();
  });
  bottom->addWidget(reset, 1, 2);
  auto* password = new QPushButton(QString::fromUtf8(Tr(language, "密   码", "Password")), this);
  password->setObjectName(TableFieldId(wtp::kPassword));
  connect(password, &QPushButton::clicked, this, [this] { Unlock(); });
  auto* save = new QPushButton(QString::fromUtf8(Tr(language, "保    存", "Save")), this);
  save->setObjectName(TableFieldId(wtp::kSave));
  save->setDefault(true);
  connect(save, &QPushButton::clicked, this, [this] { Save(); });
  bottom->addWidget(password, 2, 1);
  bottom->addWidget(save, 2, 2);
  layout->addLayout(bottom);
  // Takes up the spare height, so the groups stay at the top.
  layout->addStretch();
}

// Replaces whatever is in the boxes, including edits not yet saved. An id without a box is
// skipped.
void CWorkTableSettingDiaolg::LoadFromSettings() {
  for (const auto& [id, text] : m_rules.Load(Platform()))
    if (QLineEdit* box = Box(id)) box->setText(QString::fromStdString(text));
}

// Looks for plain QWidget because kEditing mixes line edits and buttons. A disabled button takes
// no clicks, so the lock also covers the position, move and reset buttons.
void CWorkTableSettingDiaolg::EnableEditing(bool on) {
  for (int id : kEditing)
    if (auto* w = findChild<QWidget*>(TableFieldId(id))) w->setEnabled(on);
}

void CWorkTableSettingDiaolg::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  EnableEditing(false);
}

// Switching to another tab hides the page, so an unlock does not outlast the visit in which the
// password was typed.
void CWorkTableSettingDiaolg::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  EnableEditing(false);
}

// Without a password callback, or when the question is cancelled, the page stays as it was and no
// message appears. A wrong password brings up a notice with a 500 ms timeout.
void CWorkTableSettingDiaolg::Unlock() {
  if (!m_services.askPassword) return;
  const std::optional<std::string> typed = m_services.askPassword();
  if (!typed) return;
  if (settings::PasswordUnlocks(*typed, m_services.password)) {
    EnableEditing(true);
    return;
  }
  settings::TSettingsNotice notice;
  notice.text = settings::Text(settings::kTextPasswordError);
  notice.icon = settings::TSettingsNotice::Information;
  notice.timeoutMs = 500;
  m_services.Ask(notice);
}

// Hands the raw box texts to m_rules.Save, which checks the numbers before storing any. There are
// three outcomes: a refused box, a failed write and success.
void CWorkTableSettingDiaolg::Save() {
  CLogger::GetInstance()->WriteLine(CLogger::INFO, "%s", settings::Text(settings::kTextSavePlatLog).c_str());
  std::map<int, std::string> boxes;
  for (int id : {wtp::kLeft, wtp::kTop, wtp::kRight, wtp::kBottom, wtp::kLocX, wtp::kLocY, wtp::kLoadX, wtp::kLoadY, wtp::kUnloadX, wtp::kUnloadY, wtp::kDeviceName})
    if (QLineEdit* box = Box(id)) boxes[id] = box->text().toStdString();
  const auto result = m_rules.Save(boxes, Platform());
  settings::TSettingsNotice notice;
  notice.icon = settings::TSettingsNotice::Warning;
  // A nonzero refusedBox is the id of the box whose text is not a number. Nothing has been stored
  // then, so the work range callback is skipped, and the text is selected ready to be retyped.
  if (result.refusedBox) {
    notice.text =
        res::SelectLangText(res::InterfaceLanguage(), "请输入一个数字", "Please enter a number", "請輸入一個數字");
    m_services.Ask(notice);
    if (QLineEdit* box = Box(result.refusedBox)) {
      box->setFocus();
      box->selectAll();
    }
    return;
  }
  if (!result.saved) {
    notice.text = settings::SaveFailedText("PrefDev.ini");
    m_services.Ask(notice);
  } else {
    notice.text = settings::Text(settings::kTextSaveSuccess);
    notice.timeoutMs = 500;
    m_services.Ask(notice);
  }
  // Reached after a failed write too: the parameters in memory already hold the new values by
  // then.
  if (m_services.showWorkRange) m_services.showWorkRange();
}

// Puts the stage position into a pair of boxes, with the camera offset added when camera is true.
// Without a readable position both boxes keep their text.
void CWorkTableSettingDiaolg::FillFromPosition(int xBox, int yBox, bool camera) {
  const auto texts = m_rules.PositionTexts(Platform(), camera);
  if (!texts) return;
  Box(xBox)->setText(QString::fromStdString(texts->first));
  Box(yBox)->setText(QString::fromStdString(texts->second));
}

// Drives to the numbers typed in the boxes, saved or not. A bad number brings up a notice, while a
// refused move is only logged.
void CWorkTableSettingDiaolg::Move(int xBox, int yBox) {
  const std::string x = Box(xBox)->text().toStdString(), y = Box(yBox)->text().toStdString();
  switch (m_rules.Move(Platform(), x, y)) {
    case settings::CWorkTableSettings::kMoved: return;
    case settings::CWorkTableSettings::kNotANumber: {
      settings::TSettingsNotice notice;
      notice.text =
          res::SelectLangText(res::InterfaceLanguage(), "请输入一个数字", "Please enter a number", "請輸入一個數字");
      notice.timeoutMs = 1000;
      m_services.Ask(notice);
      return;
    }
    case settings::CWorkTableSettings::kNotMoved:
      // The controller refused the move (soft limits, no controller): the stage stays,
      // and the typed numbers were good ones.
      CLogger::GetInstance()->WriteLine(CLogger::WARNING, "Platform %d not moved to %s, %s", Platform(), x.c_str(),
                                        y.c_str());
      return;
  }
}

void CWorkTableSettingDiaolg::ShowRunTime() {
  if (QLineEdit* box = Box(wtp::kRunTime))
    box->setText(QString::fromStdString(settings::CWorkTableSettings::RunTimeText(settings::CWorkTableSettings::RunSeconds())));
}
