/*
 * Runs the array-processing window: it turns typed parameters into the run's TArrayParams, passes
 * the operator's commands to CArrayRun and shows the run's progress. Data goes from settings to
 * run parameters to controls, and comes back through ReadControls on Apply, Save or Start. The run
 * reports back through view methods that may be called from a worker thread, so these pass their
 * work to the window's thread. Some of them make the worker wait, which is why the destructor goes
 * on handling events until the run has finished.
 */
#include "app/process/array_process_dialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <charconv>

#include "app/params/para_store.h"
#include "app/process/block_select_ctrl.h"
#include "app/process/process_control.h"
#include "app/process/production_modes.h"
#include "app/process/production_texts.h"
#include "app/res/dialog_texts.h"
#include "app/res/string_table.h"
#include "app/shell/core/logger.h"
#include "app/shell/prompt_service.h"
#include "platform/core/text.h"

namespace ptx = production_text;

namespace {

namespace ids {
// Each number, turned into text, is the object name of one control. The rest of the file finds
// controls with findChild on that name, so the numbers must be unique within the window, and many
// lookups use the result without a null check.
constexpr int kPitchX = 1448, kPitchY = 1451, kNumberX = 1454, kNumberY = 1456, kGrid = 1444;
constexpr int kCorner11 = 1728, kCornerX1 = 1729, kCorner1Y = 1731, kCornerXY = 1732;
constexpr int kStart = 1391, kPause = 1378, kStop = 1401, kContinue = 1409, kApply = 1, kUnlock = 1377;
constexpr int kClose = 2;
constexpr int kSave = 1612, kElement = 1962, kCompX = 1449, kCompY = 1452, kSetComp = 1692, kResetComp = 1031;
constexpr int kShiftX = 2062, kShiftY = 1453, kUseShift = 1937, kSecond = 1929, kSecondY = 1931;
constexpr int kUseSecond = 1953, kTransverse = 2111, kLocalLocate = 2506, kMeasurePitch = 2067, kTime = 1991;
}  // namespace ids

// The parameter controls that stay locked until the settings password is given.
constexpr int kLockedControls[] = {ids::kElement, ids::kSetComp,   ids::kResetComp, ids::kUseShift, ids::kShiftX,
                                   ids::kShiftY,  ids::kMeasurePitch, ids::kPitchX, ids::kPitchY,   ids::kNumberX,
                                   ids::kNumberY, ids::kApply,     ids::kSave,      ids::kCompX,    ids::kCompY,
                                   ids::kSecond,  ids::kSecondY,   ids::kUseSecond, ids::kTransverse};

QString Fixed3(double v) { return QString::fromStdString(platform::FormatC("%.3f", v)); }

// The whole trimmed text must be a number: "1.5" passes, "1.5mm" fails because parsing stops
// before the end. In that failing case *out has already been set to 1.5, so callers must not use
// it after false. from_chars ignores the locale, so the decimal sign is a point on every system.
bool ParseDouble(const QString& text, double* out) {
  const std::string s = text.trimmed().toStdString();
  if (s.empty()) return false;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *out);
  return ec == std::errc() && end == s.data() + s.size();
}

// Works like ParseDouble, for whole decimal numbers: "2.0" is refused, since parsing stops at the
// point.
bool ParseInt(const QString& text, int* out) {
  const std::string s = text.trimmed().toStdString();
  if (s.empty()) return false;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *out);
  return ec == std::errc() && end == s.data() + s.size();
}

}  // namespace

// The order matters: BuildControls creates the grid widget, whose grid the run is built on, and
// only then are there parameters to load and show. The mode handlers go in last, when everything
// they call exists.
CArrayProcess::CArrayProcess(const TArrayDialogServices& services, QWidget* parent)
    : QDialog(parent), m_s(services) {
  setObjectName(QString::number(219));
  setWindowTitle(
      QString::fromUtf8(res::SelectLangText(res::InterfaceLanguage(), "阵列加工", "Array Processing", "陣列加工")));
  BuildControls();
  // The services are copied so that this window can be set as the view without changing m_s.
  TArrayRunServices run = m_s.run;
  run.view = this;
  m_run = std::make_unique<CArrayRun>(run, m_grid->Grid());
  if (m_s.run.params) m_run->Params().Load(*m_s.run.params);
  const TArrayParams& p = m_run->Params();
  // Stored counts may be out of range. They are brought to the nearest end, so 0 becomes 1 and 55
  // becomes 40. p refers to the run's own parameters, so the lines below already see the corrected
  // counts.
  if (!TArrayParams::ValidCount(p.numberX) || !TArrayParams::ValidCount(p.numberY)) {
    m_run->Params().numberX = std::clamp(p.numberX, 1, 40);
    m_run->Params().numberY = std::clamp(p.numberY, 1, 40);
  }
  m_grid->SetGrid(p.numberX, p.numberY, p.pitchX, p.pitchY);
  ShowParams();
  FillElementCombos();
  UpdateCornerLabels();
  m_run->ReadSavedOrigin();
  m_status->showMessage(QString::fromStdString(ptx::Text(ptx::kReady)));
  if (m_s.modes) {
    QPointer<CArrayProcess> self(this);
    CProductionModes::THandler handler;
    // The panel's commands come on the UI thread; its cycle worker's pause does not.
    handler.act = [this](IProductionModes::EAction action) {
      switch (action) {
        case IProductionModes::Start: OnBtnStart(); break;
        case IProductionModes::Stop: OnBtnStop(); break;
        case IProductionModes::Pause: PauseFromPanel(); break;
        case IProductionModes::Continue: OnBtnContinue(); break;
      }
      return true;
    };
    // The handlers hold a plain pointer to this window and use m_run, so they must be removed
    // before either goes away. The destructor does that first.
    handler.isRunning = [this] { return m_run->IsRunning(); };
    handler.skipRequested = [this] { return m_run->m_bSkipBlock.load() != 0; };
    m_s.modes->Install(IProductionModes::ArrayRun, handler);
  }
}

// Takes the window down in a fixed order: no more commands from the mode handlers, then stop the
// run, then wait for it, then destroy it. The child widgets are still alive throughout, because Qt
// deletes them after this body.
CArrayProcess::~CArrayProcess() {
  if (m_s.modes) m_s.modes->Remove(IProductionModes::ArrayRun);
  if (m_run->IsRunning()) {
    m_run->RequestStop();
    // Short waits alternate with event handling for up to ten seconds. A plain wait would
    // deadlock: the worker may itself be blocked in StatusText or OnWindowThread until this thread
    // handles its call.
    QElapsedTimer waited;
    waited.start();
    while (!m_run->WaitFinished(10) && waited.elapsed() < 10000) QCoreApplication::processEvents();
  }
  m_run.reset();
  // Done after the run is destroyed, so that it does not change the grid underneath a run.
  if (m_grid) m_grid->Grid().FillToProcess();
}

// Creates, names and connects the controls. It runs before m_run exists, so nothing here may use
// the run directly; the handlers use it later, when they fire.
void CArrayProcess::BuildControls() {
  auto* top = new QVBoxLayout(this);
  auto* body = new QHBoxLayout;
  top->addLayout(body);
  auto edit = [this](int id) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::number(id));
    return e;
  };
  auto button = [this](int id, const char* text) {
    auto* b = new QPushButton(QString::fromUtf8(res::DialogText(text)), this);
    b->setObjectName(QString::number(id));
    // Without this, Enter in an edit field would press one of the dialog's buttons.
    b->setAutoDefault(false);
    return b;
  };
  auto check = [this](int id, const char* text) {
    auto* c = new QCheckBox(QString::fromUtf8(res::DialogText(text)), this);
    c->setObjectName(QString::number(id));
    return c;
  };

  // Grid with its corner labels and legend.
  auto* gridBox = new QVBoxLayout;
  body->addLayout(gridBox, 2);
  auto* corners = new QGridLayout;
  auto label = [this](int id, const char* text) {
    auto* l = new QLabel(QString::fromUtf8(text), this);
    l->setObjectName(QString::number(id));
    return l;
  };
  // Layout row 0 is the top, and it holds the labels for the highest array row. Element (1,1) is
  // at the bottom left, so rows count upwards.
  corners->addWidget(label(ids::kCorner1Y, ""), 0, 0);
  corners->addWidget(label(ids::kCornerXY, ""), 0, 2, Qt::AlignRight);
  m_grid = new CBlockSelectCtrl(this);
  m_grid->setObjectName(QString::number(ids::kGrid));
  corners->addWidget(m_grid, 1, 0, 1, 3);
  corners->addWidget(label(ids::kCorner11, "(1 , 1)"), 2, 0);
  corners->addWidget(label(ids::kCornerX1, ""), 2, 2, Qt::AlignRight);
  gridBox->addLayout(corners);
  gridBox->addLayout(MakeBlockGridLegend());

  // Parameters.
  auto* side = new QVBoxLayout;
  body->addLayout(side, 1);
  auto* pitch = new QGroupBox(QString::fromUtf8(res::DialogText("距离(mm)")), this);
  auto* pitchRows = new QGridLayout(pitch);
  pitchRows->addWidget(new QLabel("X"), 0, 0);
  pitchRows->addWidget(edit(ids::kPitchX), 0, 1);
  pitchRows->addWidget(new QLabel("Y"), 1, 0);
  pitchRows->addWidget(edit(ids::kPitchY), 1, 1);
  side->addWidget(pitch);
  auto* count = new QGroupBox(QString::fromUtf8(res::DialogText("数量")), this);
  auto* countRows = new QGridLayout(count);
  countRows->addWidget(new QLabel("X"), 0, 0);
  countRows->addWidget(edit(ids::kNumberX), 0, 1);
  countRows->addWidget(new QLabel("Y"), 1, 0);
  countRows->addWidget(edit(ids::kNumberY), 1, 1);
  side->addWidget(count);
  auto* comp = new QGroupBox(QString::fromUtf8(res::DialogText("单个补偿(mm)")), this);
  auto* compRows = new QGridLayout(comp);
  auto* element = new QComboBox(this);
  element->setObjectName(QString::number(ids::kElement));
  compRows->addWidget(new QLabel(QString::fromUtf8(res::DialogText("块："))), 0, 0);
  compRows->addWidget(element, 0, 1);
  compRows->addWidget(new QLabel("X"), 1, 0);
  compRows->addWidget(edit(ids::kCompX), 1, 1);
  compRows->addWidget(new QLabel("Y"), 2, 0);
  compRows->addWidget(edit(ids::kCompY), 2, 1);
  compRows->addWidget(button(ids::kSetComp, "确定"), 3, 0);
  compRows->addWidget(button(ids::kResetComp, "补偿值重置"), 3, 1);
  side->addWidget(comp);
  auto* shift = new QGroupBox(QString::fromUtf8(res::DialogText("定位点偏移")), this);
  auto* shiftRows = new QGridLayout(shift);
  shiftRows->addWidget(new QLabel("X"), 0, 0);
  shiftRows->addWidget(edit(ids::kShiftX), 0, 1);
  shiftRows->addWidget(new QLabel("Y"), 1, 0);
  shiftRows->addWidget(edit(ids::kShiftY), 1, 1);
  shiftRows->addWidget(check(ids::kUseShift, "使用偏移"), 2, 0, 1, 2);
  side->addWidget(shift);
  auto* second = new QGridLayout;
  second->addWidget(new QLabel(QString::fromUtf8(res::DialogText("偏移："))), 0, 0);
  second->addWidget(edit(ids::kSecond), 0, 1);
  // The field is hidden but still in use: ShowParams fills it and ReadControls parses it, so it
  // must exist and hold a number or every read would fail.
  QLineEdit* secondY = edit(ids::kSecondY);
  secondY->hide();
  second->addWidget(secondY, 0, 2);
  second->addWidget(check(ids::kUseSecond, "使用第二偏移"), 1, 0, 1, 2);
  second->addWidget(check(ids::kTransverse, "横向切割"), 2, 0, 1, 2);
  second->addWidget(check(ids::kLocalLocate, "局部块独立定位加工"), 3, 0, 1, 2);
  side->addLayout(second);
  auto* timeRow = new QHBoxLayout;
  timeRow->addWidget(new QLabel(QString::fromUtf8(res::DialogText("加工时间："))));
  QLineEdit* time = edit(ids::kTime);
  time->setReadOnly(true);
  time->setText("00:00:00");
  timeRow->addWidget(time);
  side->addLayout(timeRow);

  auto* buttons = new QGridLayout;
  top->addLayout(buttons);
  buttons->addWidget(button(ids::kStart, "开 始"), 0, 0);
  buttons->addWidget(button(ids::kPause, "暂 停"), 0, 1);
  buttons->addWidget(button(ids::kStop, "中止"), 0, 2);
  buttons->addWidget(button(ids::kContinue, "继续"), 0, 3);
  buttons->addWidget(button(ids::kApply, "应 用 参 数"), 1, 0);
  buttons->addWidget(button(ids::kUnlock, "密码"), 1, 1);
  buttons->addWidget(button(ids::kSave, "保   存"), 1, 2);
  buttons->addWidget(button(ids::kMeasurePitch, "偏移测量"), 1, 3);
  buttons->addWidget(button(ids::kClose, "关 闭"), 2, 3);
  m_status = new QStatusBar(this);
  m_status->setSizeGripEnabled(false);
  top->addWidget(m_status);

  // Nothing is running yet. SetRunningControls turns on Pause and Stop when a run begins, and
  // Continue waits for a pause.
  for (int id : {ids::kPause, ids::kStop, ids::kContinue})
    findChild<QWidget*>(QString::number(id))->setEnabled(false);

  // Looks the button up by number, so it can be used only after the button has been created above.
  auto on = [this](int id, auto handler) {
    connect(findChild<QPushButton*>(QString::number(id)), &QPushButton::clicked, this, handler);
  };
  on(ids::kStart, [this] { OnBtnStart(); });
  on(ids::kPause, [this] { OnBtnPause(); });
  on(ids::kStop, [this] { OnBtnStop(); });
  on(ids::kContinue, [this] { OnBtnContinue(); });
  on(ids::kApply, [this] { OnOK(); });
  on(ids::kUnlock, [this] { OnBtnUnlock(); });
  on(ids::kSave, [this] { OnBtnSave(); });
  // Goes through closeEvent, which refuses while a run is going.
  on(ids::kClose, [this] { close(); });
  on(ids::kMeasurePitch, [this] {
    if (m_s.openPitchDialog) m_s.openPitchDialog(this);
  });
  // Writes the compensation of the chosen element straight into the run's parameters, without
  // Apply. The combo index is the array index, in the order set by FillElementCombos. Both numbers
  // must parse before either is stored, so a bad Y does not leave a new X behind.
  on(ids::kSetComp, [this] {
    const int index = findChild<QComboBox*>(QString::number(ids::kElement))->currentIndex();
    double x = 0, y = 0;
    if (index < 0 || index >= TArrayParams::kMaxElements ||
        !ParseDouble(findChild<QLineEdit*>(QString::number(ids::kCompX))->text(), &x) ||
        !ParseDouble(findChild<QLineEdit*>(QString::number(ids::kCompY))->text(), &y)) {
      Notice(res::SelectLangText(res::InterfaceLanguage(), "无效的补偿值", "Invalid offset", "無效的補償值"), 2000,
             "Corvane");
      return;
    }
    m_run->Params().compX[index] = x;
    m_run->Params().compY[index] = y;
    // Only the first 64 compensations are kept in the settings file.
    Notice(index < TArrayParams::kStoredCompensations
               ? res::SelectLangText(res::InterfaceLanguage(), "已设置补偿", "Set offset", "已設定補償")
               : res::SelectLangText(res::InterfaceLanguage(), "已设置补偿（未保存：超出第63项）",
                                     "Set offset (not saved: beyond entry 63)", "已設定補償（未儲存：超出第63項）"),
           800, "Corvane");
  });
  // Clears the compensation of every element, not just the chosen one. The two fields are set by
  // hand because setCurrentIndex(0) sends no signal when the first element is already chosen.
  on(ids::kResetComp, [this] {
    m_run->Params().compX.fill(0);
    m_run->Params().compY.fill(0);
    findChild<QComboBox*>(QString::number(ids::kElement))->setCurrentIndex(0);
    findChild<QLineEdit*>(QString::number(ids::kCompX))->setText(Fixed3(0));
    findChild<QLineEdit*>(QString::number(ids::kCompY))->setText(Fixed3(0));
    Notice(res::SelectLangText(res::InterfaceLanguage(), "补偿已清零", "Offset reset", "補償已歸零"), 800, "Corvane");
  });
  // Shows the compensation of the newly chosen element; text typed for the previous one and not
  // set is lost. m_run is null while the controls are built and once the destructor has reset it,
  // and the index is -1 when the combo is empty.
  connect(element, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (!m_run || index < 0 || index >= TArrayParams::kMaxElements) return;
    findChild<QLineEdit*>(QString::number(ids::kCompX))->setText(Fixed3(m_run->Params().compX[index]));
    findChild<QLineEdit*>(QString::number(ids::kCompY))->setText(Fixed3(m_run->Params().compY[index]));
  });
  // Ticks twice a second, so the shown time trails a change of second by about half a second at
  // most. OnBtnStart starts it and SetRunningControls stops it.
  m_timer = new QTimer(this);
  m_timer->setInterval(500);
  connect(m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
}

// Copies the run's parameters into the controls and overwrites whatever was typed there. Lengths
// are shown with three decimals, and ReadControls later reads that text, so 12.34567 is shown as
// 12.346 and comes back as 12.346.
void CArrayProcess::ShowParams() {
  const TArrayParams& p = m_run->Params();
  auto set = [this](int id, const QString& text) { findChild<QLineEdit*>(QString::number(id))->setText(text); };
  set(ids::kPitchX, Fixed3(p.pitchX));
  set(ids::kPitchY, Fixed3(p.pitchY));
  set(ids::kNumberX, QString::number(p.numberX));
  set(ids::kNumberY, QString::number(p.numberY));
  set(ids::kShiftX, Fixed3(p.markShiftX));
  set(ids::kShiftY, Fixed3(p.markShiftY));
  set(ids::kSecond, Fixed3(p.secondOffset));
  set(ids::kSecondY, Fixed3(p.secondOffsetY));
  auto tick = [this](int id, int on) { findChild<QCheckBox*>(QString::number(id))->setChecked(on != 0); };
  tick(ids::kUseShift, p.useMarkShift);
  tick(ids::kUseSecond, p.useSecondOffset);
  tick(ids::kTransverse, p.transverse);
  tick(ids::kLocalLocate, p.localLocate);
}

// Reads the controls into a copy and hands it over only when everything is valid, so on false
// *into is unchanged and the operator has been told why. Starting from *into matters: the
// compensations are not read here and must keep their present values.
bool CArrayProcess::ReadControls(TArrayParams* into) {
  TArrayParams p = *into;
  auto text = [this](int id) { return findChild<QLineEdit*>(QString::number(id))->text(); };
  auto ticked = [this](int id) { return findChild<QCheckBox*>(QString::number(id))->isChecked() ? 1 : 0; };
  // Stops at the first field that does not parse, and one message covers them all.
  bool ok = ParseDouble(text(ids::kPitchX), &p.pitchX) && ParseDouble(text(ids::kPitchY), &p.pitchY) &&
            ParseDouble(text(ids::kShiftX), &p.markShiftX) && ParseDouble(text(ids::kShiftY), &p.markShiftY) &&
            ParseDouble(text(ids::kSecond), &p.secondOffset) && ParseDouble(text(ids::kSecondY), &p.secondOffsetY);
  if (!ok) {
    Notice(
        res::SelectLangText(res::InterfaceLanguage(), "请输入一个数字。", "Please enter a number.", "請輸入一個數字。"),
        2000, "Corvane");
    return false;
  }
  // Counts are checked apart from the other fields because they must be whole numbers in range:
  // "2.5" and "41" both end here.
  if (!ParseInt(text(ids::kNumberX), &p.numberX) || !TArrayParams::ValidCount(p.numberX) ||
      !ParseInt(text(ids::kNumberY), &p.numberY) || !TArrayParams::ValidCount(p.numberY)) {
    Notice(res::SelectLangText(res::InterfaceLanguage(), "请输入1到40之间的整数。",
                               "Please enter an integer between 1 and 40.", "請輸入1到40之間的整數。"),
           2000, "Corvane");
    return false;
  }
  p.useMarkShift = ticked(ids::kUseShift);
  p.useSecondOffset = ticked(ids::kUseSecond);
  p.transverse = ticked(ids::kTransverse);
  p.localLocate = ticked(ids::kLocalLocate);
  *into = p;
  return true;
}

// Rebuilds the element list for the present counts and must follow any change of them made through
// Apply. Signals are blocked because clear() and the first addItem() change the current index and
// would call the handler on a half-filled list.
void CArrayProcess::FillElementCombos() {
  auto* combo = findChild<QComboBox*>(QString::number(ids::kElement));
  combo->blockSignals(true);
  combo->clear();
  const TArrayParams& p = m_run->Params();
  // Columns run fastest, and the label is "column,row". The index is therefore (row - 1) * numberX
  // + (column - 1): with three columns, "2,2" is index 4, which is also its place in compX and
  // compY.
  for (int r = 1; r <= p.numberY; ++r)
    for (int c = 1; c <= p.numberX; ++c) combo->addItem(QString("%1,%2").arg(c).arg(r));
  combo->blockSignals(false);
  combo->setCurrentIndex(0);
  // The first item became current while signals were blocked, so setCurrentIndex(0) reports no
  // change and the fields are filled here.
  findChild<QLineEdit*>(QString::number(ids::kCompX))->setText(Fixed3(p.compX[0]));
  findChild<QLineEdit*>(QString::number(ids::kCompY))->setText(Fixed3(p.compY[0]));
}

void CArrayProcess::UpdateCornerLabels() {
  const TArrayParams& p = m_run->Params();
  findChild<QLabel*>(QString::number(ids::kCornerX1))->setText(QString("(%1 ,1)").arg(p.numberX));
  findChild<QLabel*>(QString::number(ids::kCorner1Y))->setText(QString("(1 ,%1)").arg(p.numberY));
  findChild<QLabel*>(QString::number(ids::kCornerXY))->setText(QString("(%1 ,%2)").arg(p.numberX).arg(p.numberY));
}

void CArrayProcess::LockParameters(bool locked) {
  for (int id : kLockedControls)
    if (auto* w = findChild<QWidget*>(QString::number(id))) w->setEnabled(!locked);
}

// Locks again each time the window is shown, so an unlock does not outlast hiding it.
void CArrayProcess::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  LockParameters(true);
}

// Does nothing without a prompt service. The answer to the prompt is ignored, so this suits
// messages only, not questions.
void CArrayProcess::Notice(const std::string& text, int timeoutMs, const std::string& caption) {
  IPromptService* prompts = m_s.run.prompts;
  if (!prompts) return;
  IPromptService::TPrompt prompt;
  prompt.text = text;
  prompt.caption = caption;
  prompt.icon = IPromptService::IconWarning;
  prompt.timeoutMs = timeoutMs;
  prompts->Ask(prompt);
}

// No answer leaves the lock as it is, without a message. If no settings password is configured, no
// input matches and the controls stay locked.
void CArrayProcess::OnBtnUnlock() {
  if (!m_s.askPassword) return;
  const std::optional<std::string> typed = m_s.askPassword(this);
  if (!typed) return;
  if (!m_s.settingsPassword.empty() && *typed == m_s.settingsPassword) {
    LockParameters(false);
    // Unlocking turns on all the locked controls, Apply among them, but Apply must stay off during
    // a run.
    if (m_run->IsRunning()) findChild<QWidget*>(QString::number(ids::kApply))->setEnabled(false);
    return;
  }
  ptx::ShowBox(m_s.run.prompts, ptx::Text(ptx::kWrongPassword), IPromptService::IconInformation, 500);
}

// Takes the typed parameters into use. It is refused during a run, because it resizes the grid the
// run works on. If a field is invalid, the last good values are put back into the controls.
void CArrayProcess::OnOK() {
  if (m_run->IsRunning()) {
    findChild<QWidget*>(QString::number(ids::kApply))->setEnabled(false);
    return;
  }
  TArrayParams& p = m_run->Params();
  if (!ReadControls(&p)) {
    ShowParams();
    return;
  }
  // The grid gets its new size before its elements are marked for processing, so that the marking
  // covers the new elements.
  m_grid->SetGrid(p.numberX, p.numberY, p.pitchX, p.pitchY);
  FillElementCombos();
  m_grid->Grid().FillToProcess();
  m_grid->update();
  UpdateCornerLabels();
  CLogger::GetInstance()->WriteLine(CLogger::INFO, "%s", ptx::Text(ptx::kApplyParameters).c_str());
  // Shows the accepted values in their standard form: a typed "5" becomes "5.000".
  ShowParams();
}

// Takes the typed values into the run's parameters as well as into the settings. The grid is not
// resized here; OnOK does that.
void CArrayProcess::OnBtnSave() {
  TArrayParams& p = m_run->Params();
  if (!ReadControls(&p) || !m_s.run.params) return;
  p.Store(*m_s.run.params);
  if (m_s.run.params->ControlPara.Save()) Notice(ptx::Text(ptx::kSaveOk), 1000, "Corvane");
}

// Takes only the pitch and the counts from the settings; the compensations, shifts and options
// keep their present values. A stored count out of range, such as 0, is skipped and the present
// one stays.
void CArrayProcess::ReloadArrayParameters() {
  if (!m_s.run.params) return;
  const TControlParaInfo& c = m_s.run.params->ControlPara.Info;
  TArrayParams& p = m_run->Params();
  p.pitchX = c.ArrayOffsetX;
  p.pitchY = c.ArrayOffsetY;
  if (TArrayParams::ValidCount(c.NumberX)) p.numberX = c.NumberX;
  if (TArrayParams::ValidCount(c.NumberY)) p.numberY = c.NumberY;
  ShowParams();
  m_grid->SetGrid(p.numberX, p.numberY, p.pitchX, p.pitchY);
  m_grid->Grid().ResetColours();
  m_grid->update();
}

void CArrayProcess::OnBtnStart() {
  // The run takes what the window shows, counts and pitch typed but not applied too.
  m_run->Start([this] {
    // Reads into a copy, so a field that does not parse leaves the run's parameters as they were.
    TArrayParams read = m_run->Params();
    if (ReadControls(&read)) m_run->Params() = read;
  });
  // A refused start must not reset the start time or set the clock going.
  if (m_run->StartRefused()) return;
  m_startSeconds = QDateTime::currentSecsSinceEpoch();
  m_timer->start();
}

// Asks the run to stop and turns Pause off at once. The other buttons follow in
// SetRunningControls, when the run reports its change of state.
void CArrayProcess::OnBtnStop() {
  m_run->Stop();
  findChild<QWidget*>(QString::number(ids::kPause))->setEnabled(false);
}

void CArrayProcess::OnBtnPause() {
  if (!m_run->IsRunning()) return;
  m_run->Pause();
  findChild<QWidget*>(QString::number(ids::kPause))->setEnabled(false);
  findChild<QWidget*>(QString::number(ids::kContinue))->setEnabled(true);
}

void CArrayProcess::PauseFromPanel() {
  if (QThread::currentThread() == thread()) {
    OnBtnPause();
    return;
  }
  // The panel's cycle worker pauses (a failed recognition, the dust-cleaning time): the
  // gates close at once, and the buttons follow on the window's thread, so that the
  // operator goes on with this window's Continue.
  if (!m_run->IsRunning()) return;
  // The pause itself is made on the calling thread and does not wait for the window. Only the
  // buttons are queued, and by the time that call is handled the run may have ended or the window
  // may be gone, so both are checked again.
  m_run->Pause();
  QPointer<CArrayProcess> self(this);
  QMetaObject::invokeMethod(this, [self] {
    if (!self || !self->m_run->IsRunning()) return;
    self->findChild<QWidget*>(QString::number(ids::kPause))->setEnabled(false);
    self->findChild<QWidget*>(QString::number(ids::kContinue))->setEnabled(true);
  }, Qt::QueuedConnection);
}

// The command is passed on even when nothing is running, but the buttons change only if a run was
// going when it was given.
void CArrayProcess::OnBtnContinue() {
  const bool running = m_run->IsRunning();
  m_run->Continue();
  if (running) {
    findChild<QWidget*>(QString::number(ids::kPause))->setEnabled(true);
    findChild<QWidget*>(QString::number(ids::kContinue))->setEnabled(false);
  }
}

// Shows the time since the start by the system clock, pauses included. Setting the clock back
// gives 00:00:00 rather than a negative time. Hours wrap after a day: 90061 seconds is 25 h 1 min
// 1 s and shows as 01:01:01.
void CArrayProcess::OnTimer() {
  const int64_t s = std::max<int64_t>(0, QDateTime::currentSecsSinceEpoch() - m_startSeconds);
  findChild<QLineEdit*>(QString::number(ids::kTime))
      ->setText(QString::fromStdString(platform::FormatC("%02d:%02d:%02d", static_cast<int>((s / 3600) % 24),
                                               static_cast<int>((s / 60) % 60), static_cast<int>(s % 60))));
}

// Touches widgets, so it must run on the window's thread; RunStateChanged sees to that. Continue
// is never turned on here, because it makes sense only after a pause. Stopping the timer leaves
// the last time on show.
void CArrayProcess::SetRunningControls(bool running) {
  for (int id : {ids::kStart, ids::kApply, ids::kGrid, ids::kSetComp, ids::kResetComp, ids::kElement})
    if (auto* w = findChild<QWidget*>(QString::number(id))) w->setEnabled(!running);
  findChild<QWidget*>(QString::number(ids::kStop))->setEnabled(running);
  findChild<QWidget*>(QString::number(ids::kPause))->setEnabled(running);
  if (!running) {
    findChild<QWidget*>(QString::number(ids::kContinue))->setEnabled(false);
    m_timer->stop();
  }
}

// Called on the window's thread this acts at once; from another thread it is queued and the caller
// does not wait. The guarded pointer covers a window deleted in the meantime.
void CArrayProcess::RunStateChanged(bool running) {
  QPointer<CArrayProcess> self(this);
  QMetaObject::invokeMethod(this, [self, running] {
    if (self) self->SetRunningControls(running);
  });
}

// Queued from a worker, without waiting. Several updates before the next paint are merged into one
// repaint.
void CArrayProcess::GridChanged() {
  QMetaObject::invokeMethod(m_grid, [grid = QPointer<CBlockSelectCtrl>(m_grid)] {
    if (grid) grid->update();
  });
}

void CArrayProcess::StatusText(const std::string& text) {
  auto show = [status = QPointer<QStatusBar>(m_status), text] {
    if (status) status->showMessage(QString::fromStdString(text));
  };
  // A blocking queued call to one's own thread would never return, so on the window's thread the
  // text is shown directly.
  if (QThread::currentThread() == thread()) {
    show();
    return;
  }
  // The run waits until the text is on show, so an element is named before its cut
  // starts however busy the window is. As with the re-marking, the destructor keeps
  // handling events while it waits for the worker.
  QMetaObject::invokeMethod(this, show, Qt::BlockingQueuedConnection);
}

void CArrayProcess::RemarkProcessedDrills() {
  if (!m_s.remarkDrills) return;
  if (QThread::currentThread() == thread()) {
    m_s.remarkDrills();
    return;
  }
  // The drawing is the UI thread's; the worker waits for it there. The destructor keeps
  // handling events while it waits for the worker, so this cannot hang it.
  QMetaObject::invokeMethod(this, [fn = m_s.remarkDrills] { fn(); }, Qt::BlockingQueuedConnection);
}

// Runs fn on the window's thread and returns only when it is done, whichever thread calls. Callers
// may therefore capture local variables by reference, as ModuleLocateMode does for its result. fn
// must not wait for the run's worker, which may be the very thread blocked here.
void CArrayProcess::OnWindowThread(const std::function<void()>& fn) {
  if (QThread::currentThread() == thread()) {
    fn();
    return;
  }
  QMetaObject::invokeMethod(this, fn, Qt::BlockingQueuedConnection);
}

// Without the service the answer is false, so the mode counts as off.
bool CArrayProcess::ModuleLocateMode() {
  bool on = false;
  if (m_s.moduleLocateMode) OnWindowThread([&] { on = m_s.moduleLocateMode(); });
  return on;
}

void CArrayProcess::ClearCutMarks() {
  if (m_s.clearCutMarks) OnWindowThread(m_s.clearCutMarks);
}

void CArrayProcess::ResetMarkList() {
  if (m_s.resetMarkList) OnWindowThread(m_s.resetMarkList);
}

void CArrayProcess::SelectModuleDrills(int module) {
  if (m_s.selectModuleDrills) OnWindowThread([this, module] { m_s.selectModuleDrills(module); });
}

// Without the service there are no modules, and the answer is 0.
int CArrayProcess::LocateModuleCount() {
  int count = 0;
  if (m_s.moduleCount) OnWindowThread([&] { count = m_s.moduleCount(); });
  return count;
}

// The settings are saved first, even when the close is then refused because a run is going.
// Otherwise array mode is left and the window deletes itself, so it must be created with new and
// not used by its owner afterwards. deleteLater is needed because this handler is still running on
// the object.
void CArrayProcess::closeEvent(QCloseEvent* event) {
  if (m_s.run.params) m_s.run.params->ControlPara.Save();
  if (m_run->IsRunning()) {
    Notice(ptx::Text(ptx::kCloseWhileRunning), 2000, ptx::Text(ptx::kPromptCaption));
    event->ignore();
    return;
  }
  if (m_s.leaveArrayMode) m_s.leaveArrayMode();
  event->accept();
  deleteLater();
}

// QDialog's own reject() would just hide the window, skipping the running check and
// leaveArrayMode. closeEvent does not call the QDialog version, which would call reject() again.
void CArrayProcess::reject() { close(); }

void CArrayProcess::keyPressEvent(QKeyEvent* event) {
  // Escape does nothing: the window closes only by its close button or close box, so a
  // stray key never leaves array mode.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}
