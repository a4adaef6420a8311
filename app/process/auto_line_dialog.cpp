/*
 * Shows the settings of an automated cutting line and runs that line on a worker thread, in a
 * standard and a conveyor form. The start button lowers the handshake outputs and starts the
 * worker, whose Run builds a CAutoLineMachine, hands it callbacks and steps it until a stop or the
 * line's end; RunArray cuts one panel by moving the origin from element to element. Pause, stop
 * and continue act on the worker through its stop flag and the two events. The worker reaches
 * window code through OnUi, which waits for the UI thread, so that thread must go on handling
 * events while a line runs.
 */
#include "app/process/auto_line_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QThread>
#include <QVBoxLayout>
#include <charconv>
#include <ctime>

#include "app/executor/cutter.h"
#include "app/executor/fly_scan_2d.h"
#include "app/motion/mcc.h"
#include "app/motion/scanner.h"
#include "app/params/para_store.h"
#include "app/process/block_select_ctrl.h"
#include "app/process/block_select_grid.h"
#include "app/process/mixed_fly_scan.h"
#include "app/process/process_control.h"
#include "app/process/production_modes.h"
#include "app/process/production_texts.h"
#include "app/res/dialog_texts.h"
#include "app/res/string_table.h"
#include "app/shell/core/logger.h"
#include "app/vision/mark_locator.h"
#include "platform/core/clock.h"
#include "platform/core/sync.h"
#include "platform/core/text.h"

namespace ptx = production_text;
namespace ls = line_signal;

namespace {

// These numbers double as object names: the widgets are found again by the decimal text of their
// id. 2067 and 2103 come back further down as ids of two conveyor buttons.
constexpr int kPitchX = 1448, kPitchY = 1451, kNumberX = 1454, kNumberY = 1456, kGridId = 1444, kSave = 1;
constexpr int kCheckLoad = 2111, kMixCut = 2506, kPlanData = 2158, kLocal = 2507, kFileSwitch = 1937;
constexpr int kClamp = 1953, kSampling = 2067, kMes = 2103;
// The pause gate is waited for in slices of this length, so a stop during a pause is noticed
// within about 50 ms.
constexpr uint32_t kLineGateSliceMs = 50;
constexpr int kArrayAborted = 32940;

// The whole trimmed text must be a number: "12.5" passes, while "", "12.5mm" and "1,5" fail. The
// decimal sign is a point whatever the locale. A failed call may still have written *v, since
// "12.5mm" stores 12.5 first, so callers pass copies.
bool ParseD(const QString& t, double* v) {
  const std::string s = t.trimmed().toStdString();
  const auto [e, ec] = std::from_chars(s.data(), s.data() + s.size(), *v);
  return !s.empty() && ec == std::errc() && e == s.data() + s.size();
}
// Same rule for whole numbers: "3.5" fails because ".5" is left over, and a value too large for an
// int fails as well.
bool ParseI(const QString& t, int* v) {
  const std::string s = t.trimmed().toStdString();
  const auto [e, ec] = std::from_chars(s.data(), s.data() + s.size(), *v);
  return !s.empty() && ec == std::errc() && e == s.data() + s.size();
}

}  // namespace

// Any template id other than kConveyorLine gives the standard line. Both forms create the same
// fields and boxes and hide what they do not show, because ShowValues and OnOK look them up by
// number and use the result without a null check.
CAutoStandardCutDlg::CAutoStandardCutDlg(const TAutoLineServices& services, QWidget* parent, int templateId)
    : QDialog(parent),
      m_s(services),
      m_template(templateId == kConveyorLine ? kConveyorLine : kStandardLine),
      m_namedGate(platform::NamedEvent("ProgramPauseEvent", true, true)),
      m_recogEvent(platform::NamedEvent("MarkRecgProcessEvent", true, true)),
      m_runner(this, "automated line") {
  setObjectName(QString::number(m_template));
  // The conveyor line's window exists in simplified Chinese only; the standard line's
  // follows the interface language.
  const auto text = [this](const char* simplified) {
    return QString::fromUtf8(Conveyor() ? simplified : res::DialogText(simplified));
  };
  setWindowTitle(text("自动化参数"));
  auto* top = new QVBoxLayout(this);
  auto* body = new QGridLayout;
  top->addLayout(body);
  m_grid = new CBlockSelectCtrl(this);
  m_grid->setObjectName(QString::number(kGridId));
  body->addWidget(m_grid, 0, 0, 6, 1);
  auto edit = [this](int id) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::number(id));
    return e;
  };
  auto check = [this, &text](int id, const char* caption) {
    auto* c = new QCheckBox(text(caption), this);
    c->setObjectName(QString::number(id));
    return c;
  };
  body->addWidget(new QLabel(text("距离(mm) X / Y")), 0, 1);
  body->addWidget(edit(kPitchX), 0, 2);
  body->addWidget(edit(kPitchY), 0, 3);
  body->addWidget(new QLabel(text("数量 X / Y")), 1, 1);
  body->addWidget(edit(kNumberX), 1, 2);
  body->addWidget(edit(kNumberY), 1, 3);
  body->addWidget(check(kCheckLoad, "检测上下料"), 2, 1, 1, 3);
  body->addWidget(check(kMixCut, "混合切割"), 3, 1, 1, 3);
  body->addWidget(check(kLocal, "局部块独立定位加工"), 4, 1, 1, 3);
  // The template keeps these hidden; they still carry their settings.
  QCheckBox* fileSwitch = check(kFileSwitch, "使用自动切换文件模式");
  fileSwitch->hide();
  QCheckBox* clamp = check(kClamp, "夹紧到位检测");
  clamp->hide();
  // The conveyor line's width and direction, shown in its window only, so in simplified
  // Chinese only.
  const auto conveyorText = [](const char* simplified) { return QString::fromUtf8(simplified); };
  auto* width = edit(2143);
  auto* base = edit(2144);
  auto* direction = new QComboBox(this);
  direction->setObjectName("1820");
  direction->addItem(conveyorText("左进右出"));
  direction->addItem(conveyorText("右进左出"));
  auto* moveWidth = new QPushButton(conveyorText("移动"), this);
  moveWidth->setObjectName("1379");
  auto* widthLabel = new QLabel(conveyorText("板子宽度："), this);
  auto* baseLabel = new QLabel(conveyorText("板子基准宽度："), this);
  auto* directionLabel = new QLabel(conveyorText("工作模式："), this);
  body->addWidget(widthLabel, 6, 1);
  body->addWidget(width, 6, 2);
  body->addWidget(baseLabel, 7, 1);
  body->addWidget(base, 7, 2);
  body->addWidget(moveWidth, 7, 3);
  body->addWidget(directionLabel, 8, 1);
  body->addWidget(direction, 8, 2);
  // The standard line has no conveyor: its window shows none of these.
  for (QWidget* w : std::initializer_list<QWidget*>{widthLabel, width, baseLabel, base, directionLabel, direction, moveWidth})
    w->setVisible(Conveyor());
  // Sends axis 4 to base width minus board width, as typed and not as saved: base 300 and width
  // 250 give 50. Run uses the same formula when the conveyor line starts. Text that is not a
  // number moves nothing.
  connect(moveWidth, &QPushButton::clicked, this, [this] {
    double w = 0, b = 0;
    if (!ParseD(findChild<QLineEdit*>("2143")->text(), &w) || !ParseD(findChild<QLineEdit*>("2144")->text(), &b))
      return;
    if (XIMCC* mcc = m_s.run.cutter ? m_s.run.cutter->Mcc() : nullptr) mcc->MoveAxis(4, b - w);
  });
  auto* buttons = new QHBoxLayout;
  auto* save = new QPushButton(text("保 存 参 数"), this);
  save->setObjectName(QString::number(kSave));
  // Without this, Enter pressed in one of the fields could press the save button.
  save->setAutoDefault(false);
  buttons->addWidget(save);
  auto* plan = new QPushButton(text("数据规划"), this);
  plan->setObjectName(QString::number(kPlanData));
  buttons->addWidget(plan);
  m_sampling = new QPushButton(text("抽  检"), this);
  m_sampling->setObjectName(QString::number(kSampling));
  m_sampling->hide();
  auto* mes = new QPushButton(text("Mes设置"), this);
  mes->setObjectName(QString::number(kMes));
  mes->setVisible(!Conveyor() && m_s.run.params && m_s.run.params->DevicePara.Info.HaveMes);
  if (Conveyor()) {
    save->setText(text("应 用 参 数"));
    // The hidden boxes keep the values ShowValues gives them, and OnOK still reads them back.
    for (QWidget* w : findChildren<QCheckBox*>()) w->hide();
    plan->hide();
  }
  buttons->addWidget(mes);
  if (Conveyor()) {
    // The conveyor's template uses these ids for its clamp and manual-load buttons.
    m_sampling->setObjectName(QString());
    mes->setObjectName(QString());
    // The two names were cleared first because PaintConveyorButton searches by number and would
    // otherwise find the hidden sampling or MES button instead of the new one.
    BuildConveyorButtons(buttons);
  }
  top->addLayout(buttons);
  m_status = new QStatusBar(this);
  m_status->setObjectName("status");
  m_status->setSizeGripEnabled(false);
  m_status->showMessage(QString::fromStdString(ptx::Text(ptx::kReady, Conveyor() ? 1 : res::InterfaceLanguage())));
  top->addWidget(m_status);
  connect(save, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(plan, &QPushButton::clicked, this, [this] { OnBtnPlanData(); });
  connect(mes, &QPushButton::clicked, this, [this] {
    if (m_s.showMes) m_s.showMes(this);
  });
  // Local-block locating is the window's own choice, not a setting.
  connect(findChild<QCheckBox*>(QString::number(kLocal)), &QCheckBox::toggled, this,
          [this](bool on) { m_params.localLocate = on ? 1 : 0; });
  // The clamp, load check and mixed cut boxes wait for OnOK, but this one is stored and saved as
  // soon as it is toggled.
  connect(fileSwitch, &QCheckBox::toggled, this, [this](bool on) {
    m_useFileSwitching = on ? 1 : 0;
    if (!m_s.run.params) return;
    m_s.run.params->ControlPara.Info.UseArrayCut = m_useFileSwitching;
    m_s.run.params->ControlPara.Save();
  });
  // Run copies this flag when the line starts, so a click during a run does not turn that run into
  // a sampling check. The flag is cleared again once the sampled panel has left.
  connect(m_sampling, &QPushButton::clicked, this, [this] {
    m_samplingOn = m_samplingOn ? 0 : 1;
    if (m_samplingOn)
      CLogger::GetInstance()->WriteLine(
          CLogger::INFO, "%s",
          res::SelectLangText(res::InterfaceLanguage(), "本次加工用做抽检，NG下料",
                              "This run is a sampling check, NG panels are unloaded", "本次加工用做抽檢，NG下料"));
  });

  if (CParaStore* p = m_s.run.params) {
    if (!Conveyor() && !p->CoilAutoProc.Info.EnableMixCut) {
      for (int id : {kMixCut, kPlanData, kCheckLoad}) findChild<QWidget*>(QString::number(id))->hide();
      // Without mixed cutting the operator cannot see these two settings, so they are forced to
      // the values the plain line needs. This has to happen before the members are read from the
      // store below, so that m_checkLoadUnload becomes 1 and m_mixProcess 0.
      p->ControlPara.Info.CheckLoadUnloadMatrial = 1;
      p->CoilAutoProc.Info.MixProcess = 0;
    }
    m_params.Load(*p);
    // Stored counts may lie outside what this window accepts: 0 becomes 1, and 55 becomes 40 on
    // the standard line or 10 on the conveyor. The clamping comes before SetGrid and ShowValues,
    // so the grid and the fields agree.
    const int most = Conveyor() ? 10 : 40;
    m_params.numberX = std::clamp<int>(m_params.numberX, 1, most);
    m_params.numberY = std::clamp<int>(m_params.numberY, 1, most);
    m_direction = std::clamp<int>(p->ControlPara.Info.StandardAutoWorkMode, 0, 1);
    m_boardWidth = p->ControlPara.Info.BoardWidth;
    m_boardBaseWidth = p->ControlPara.Info.BoardBaseWidth;
    m_useFileSwitching = p->ControlPara.Info.UseArrayCut;
    m_clampCheck = p->ControlPara.Info.UseClampPlace;
    m_checkLoadUnload = p->ControlPara.Info.CheckLoadUnloadMatrial;
    m_mixProcess = p->CoilAutoProc.Info.MixProcess;
  }
  m_grid->SetGrid(m_params.numberX, m_params.numberY, m_params.pitchX, m_params.pitchY);
  ShowValues();
  if (m_s.modes) {
    CProductionModes::THandler handler;
    // The handlers capture this, so the destructor has to remove them before anything else goes.
    handler.act = [this](IProductionModes::EAction action) {
      switch (action) {
        case IProductionModes::Start: OnBtnStart(); break;
        case IProductionModes::Stop: OnBtnStop(); break;
        case IProductionModes::Pause: OnBtnPause(); break;
        case IProductionModes::Continue: OnBtnContinue(); break;
      }
      return true;
    };
    handler.isRunning = [this] { return m_runner.IsRunning(); };
    // Tells the asker which answer the operator last gave in OnBtnContinue; a new start sets it
    // back to 1.
    handler.skipRequested = [this] { return m_bSkipBlock.load() != 0; };
    m_s.modes->Install(Conveyor() ? IProductionModes::AutoLine2 : IProductionModes::AutoLine, handler);
  }
}

// Handlers go first, so no command arrives while the window is being taken down. Then the stop
// flags are raised before the events are set: a worker woken from a pause finds the stop already
// there and does not carry on.
CAutoStandardCutDlg::~CAutoStandardCutDlg() {
  if (m_s.modes) m_s.modes->Remove(Conveyor() ? IProductionModes::AutoLine2 : IProductionModes::AutoLine);
  if (m_runner.IsRunning()) {
    m_runner.stopFlag = 1;
    if (m_s.run.panel && m_s.run.panel->RepeatRunner().IsRunning()) m_s.run.panel->RepeatRunner().stopFlag = 1;
    m_recogEvent->Set();
    (m_s.run.pauseGate ? *m_s.run.pauseGate : *m_namedGate).Set();
    // The worker may be inside OnUi, waiting for this very thread. Handling events during the wait
    // lets that call finish; a plain blocking wait would leave both threads waiting for each
    // other. The wait lasts up to 10 s.
    QElapsedTimer waited;
    waited.start();
    while (!m_runner.WaitFinished(10) && waited.elapsed() < 10000) QCoreApplication::processEvents();
  }
}

void CAutoStandardCutDlg::ShowValues() {
  auto set = [this](int id, const QString& t) { findChild<QLineEdit*>(QString::number(id))->setText(t); };
  set(kPitchX, QString::fromStdString(platform::FormatC("%.3f", m_params.pitchX)));
  set(kPitchY, QString::fromStdString(platform::FormatC("%.3f", m_params.pitchY)));
  set(kNumberX, QString::number(m_params.numberX));
  set(kNumberY, QString::number(m_params.numberY));
  findChild<QCheckBox*>(QString::number(kCheckLoad))->setChecked(m_checkLoadUnload != 0);
  findChild<QCheckBox*>(QString::number(kMixCut))->setChecked(m_mixProcess != 0);
  // Signals are blocked because the toggled handler of this box would save the parameters just for
  // showing them.
  findChild<QCheckBox*>(QString::number(kFileSwitch))->blockSignals(true);
  findChild<QCheckBox*>(QString::number(kFileSwitch))->setChecked(m_useFileSwitching != 0);
  findChild<QCheckBox*>(QString::number(kFileSwitch))->blockSignals(false);
  findChild<QCheckBox*>(QString::number(kClamp))->setChecked(m_clampCheck != 0);
  findChild<QCheckBox*>(QString::number(kLocal))->setChecked(m_params.localLocate != 0);
  set(2143, QString::fromStdString(platform::FormatC("%.3f", m_boardWidth)));
  set(2144, QString::fromStdString(platform::FormatC("%.3f", m_boardBaseWidth)));
  findChild<QComboBox*>("1820")->setCurrentIndex(m_direction);
}

// Takes the array settings from the store again and drops unsaved edits in the fields. A count
// that ValidCount refuses leaves the window's present count in place, while the pitches are taken
// as they are.
void CAutoStandardCutDlg::ReloadArrayParameters() {
  if (!m_s.run.params) return;
  const TControlParaInfo& c = m_s.run.params->ControlPara.Info;
  m_params.pitchX = c.ArrayOffsetX;
  m_params.pitchY = c.ArrayOffsetY;
  if (ValidCount(c.NumberX)) m_params.numberX = c.NumberX;
  if (ValidCount(c.NumberY)) m_params.numberY = c.NumberY;
  if (Conveyor()) m_boardWidth = c.BoardWidth;
  ShowValues();
  m_grid->SetGrid(m_params.numberX, m_params.numberY, m_params.pitchX, m_params.pitchY);
  m_grid->Grid().ResetColours();
  m_grid->update();
}

// Takes over all fields or none, then writes them to the store. Returns true when ControlPara was
// saved, or when there is no store and the values just apply to this window. During a run it
// changes no parameters, since the worker reads m_params for each panel.
bool CAutoStandardCutDlg::OnOK() {
  if (m_runner.IsRunning()) {
    findChild<QWidget*>(QString::number(kSave))->setEnabled(false);
    return false;
  }
  auto text = [this](int id) { return findChild<QLineEdit*>(QString::number(id))->text(); };
  // Parsing goes into copies, so a bad field leaves the members as they were. With counts 3 and
  // "x", for example, numberX does not become 3 either, and ShowValues puts the old texts back.
  TArrayParams p = m_params;
  double width = m_boardWidth, base = m_boardBaseWidth;
  if (!ParseI(text(kNumberX), &p.numberX) || !ValidCount(p.numberX) || !ParseI(text(kNumberY), &p.numberY) ||
      !ValidCount(p.numberY) || !ParseD(text(kPitchX), &p.pitchX) || !ParseD(text(kPitchY), &p.pitchY) ||
      (Conveyor() && (!ParseD(text(2143), &width) || !ParseD(text(2144), &base)))) {
    ptx::ShowBox(m_s.run.prompts,
                 Conveyor()
                     ? res::SelectLangText(res::InterfaceLanguage(), "请输入1到10之间的整数。",
                                           "Please enter an integer between 1 and 10.", "請輸入1到10之間的整數。")
                     : res::SelectLangText(res::InterfaceLanguage(), "请输入1到40之间的整数。",
                                           "Please enter an integer between 1 and 40.", "請輸入1到40之間的整數。"),
                 IPromptService::IconWarning, 2000);
    ShowValues();
    return false;
  }
  m_params = p;
  m_boardWidth = width;
  m_boardBaseWidth = base;
  // An empty selection has index -1, which becomes direction 0.
  m_direction = std::max(0, findChild<QComboBox*>("1820")->currentIndex());
  m_clampCheck = findChild<QCheckBox*>(QString::number(kClamp))->isChecked() ? 1 : 0;
  m_checkLoadUnload = findChild<QCheckBox*>(QString::number(kCheckLoad))->isChecked() ? 1 : 0;
  m_mixProcess = findChild<QCheckBox*>(QString::number(kMixCut))->isChecked() ? 1 : 0;
  m_grid->SetGrid(p.numberX, p.numberY, p.pitchX, p.pitchY);
  m_grid->Grid().ResetColours();
  m_grid->update();
  if (!m_s.run.params) return true;
  TControlParaInfo& c = m_s.run.params->ControlPara.Info;
  c.ArrayOffsetX = p.pitchX;
  c.ArrayOffsetY = p.pitchY;
  c.NumberX = p.numberX;
  c.NumberY = p.numberY;
  c.UseArrayCut = m_useFileSwitching;
  c.UseClampPlace = m_clampCheck;
  if (Conveyor()) {
    c.BoardWidth = m_boardWidth;
    c.BoardBaseWidth = m_boardBaseWidth;
    c.StandardAutoWorkMode = m_direction;
  } else {
    c.UseClampPlace = m_clampCheck;
    c.CheckLoadUnloadMatrial = m_checkLoadUnload;
    // MixProcess lives in a different parameter group from the rest, so that group needs a save of
    // its own.
    m_s.run.params->CoilAutoProc.Info.MixProcess = m_mixProcess;
    m_s.run.params->CoilAutoProc.Save();
  }
  const bool saved = m_s.run.params->ControlPara.Save() != 0;
  if (saved) ptx::ShowBox(m_s.run.prompts, ptx::Text(ptx::kSaveOk), IPromptService::IconWarning, 1000);
  return saved;
}

// Brings outputs, buttons and run state to their starting values and then starts the worker. Does
// nothing without a cutter or panel, or while a line is already running.
void CAutoStandardCutDlg::OnBtnStart() {
  if (!m_s.run.cutter || !m_s.run.panel || m_runner.IsRunning()) return;
  DVCutter& cutter = *m_s.run.cutter;
  m_bSkipBlock = 1;
  if (!Conveyor()) cutter.SetOutputBit(ls::kSampling, false);
  m_step = kLineRequestLoad;
  // A request or held-panel bit left on by an earlier run would be seen by the loader or unloader
  // before the new line has asked for anything.
  for (int bit : {ls::kLoadRequest, ls::kUnloadRequest, ls::kPanelHeld}) cutter.SetOutputBit(bit, false);
  cutter.SetOutputBit(ls::kLineRuns, true);
  CProcessControl& panel = *m_s.run.panel;
  panel.ResetCycles();
  // While the line runs the panel offers pause and stop only.
  panel.SetRunButtons(false, true, true, false);
  // Running before the worker starts: a line that ends at once sets both back itself.
  panel.SetLineRunState(true);
  // The worker plans each panel from this grid's cells, so the operator must not edit them until
  // the line has ended.
  m_grid->setEnabled(false);
  // A failed start is tried once more after the stop flag is raised and half a second has passed.
  // The wait takes place on the UI thread, so the window stands still meanwhile.
  if (!m_runner.Start()) {
    m_runner.stopFlag = 1;
    platform::SleepMs(500);
    if (!m_runner.Start()) {
      // No run: the panel is not running, but its buttons stay as the start set them.
      panel.SetLineRunState(false);
      m_grid->setEnabled(true);
      ptx::ShowBox(m_s.run.prompts, ptx::Text(33142), IPromptService::IconWarning);
      return;
    }
  }
}

// Stops the line from running or paused. The order matters: both events are closed first to hold
// the worker, then the stop is put in place, and the events open last so that the worker wakes up
// to a stop that is complete.
void CAutoStandardCutDlg::OnBtnStop() {
  if (!m_s.run.panel || !m_s.run.cutter) return;
  CProcessControl& panel = *m_s.run.panel;
  platform::Event& gate = m_s.run.pauseGate ? *m_s.run.pauseGate : *m_namedGate;
  if (m_runner.IsRunning()) {
    m_recogEvent->Reset();
    gate.Reset();
    m_runner.stopFlag = 1;
  } else {
    // A start that failed left pause and stop on with nothing running: Stop hands the
    // operator an idle window again.
    panel.SetRunButtons(true, false, false, false);
  }
  panel.StopLocatingAndCutting();
  // Without these two calls a paused worker, or one held by the resets above, could not move on.
  // They also run when no line is active, which leaves both events open for the next start.
  m_recogEvent->Set();
  gate.Set();
}

// Closes the events but interrupts no move by itself: the worker halts when it next reaches
// PassGate, between two steps of the line or two elements of the array.
void CAutoStandardCutDlg::OnBtnPause() {
  if (!m_runner.IsRunning()) return;
  m_recogEvent->Reset();
  (m_s.run.pauseGate ? *m_s.run.pauseGate : *m_namedGate).Reset();
  if (m_s.run.panel) m_s.run.panel->SetRunButtons(false, true, false, true);
}

void CAutoStandardCutDlg::OnBtnContinue() {
  if (!m_runner.IsRunning()) return;
  // The gate stays closed while the box is open, so the worker waits for the answer. Yes stores 0,
  // and other results store 1.
  const int answer = ptx::ShowBox(m_s.run.prompts, ptx::Text(ptx::kSkipOrRecognise), IPromptService::IconWarning, 0,
                                  "Corvane", IPromptService::ButtonsYesNo);
  m_bSkipBlock = answer == IPromptService::kYes ? 0 : 1;
  // The events are set after m_bSkipBlock is stored, so whoever wakes up reads the new answer.
  m_recogEvent->Set();
  (m_s.run.pauseGate ? *m_s.run.pauseGate : *m_namedGate).Set();
  if (m_s.run.panel) m_s.run.panel->SetRunButtons(false, true, true, false);
}

// May be called from the worker. The text is copied into the call because the worker goes on
// without waiting for it to be shown.
void CAutoStandardCutDlg::StatusText(const std::string& text) {
  QMetaObject::invokeMethod(m_status, [status = QPointer<QStatusBar>(m_status), text] {
    if (status) status->showMessage(QString::fromStdString(text));
  });
}

QString CAutoStandardCutDlg::Status() const { return m_status->currentMessage(); }

// Runs f on the window's thread and returns when it is done, so callers can let f write to their
// local variables. On the window's own thread f is called directly, as a blocking queued call to
// oneself would wait forever.
void CAutoStandardCutDlg::OnUi(const std::function<void()>& f) {
  if (!f) return;
  if (QThread::currentThread() == thread()) f();
  else QMetaObject::invokeMethod(this, f, Qt::BlockingQueuedConnection);
}

// Holds the worker while the line is paused and returns false when it has to end. The stop flag is
// looked at even when the gate is open, so a stop without a pause is caught here too.
bool CAutoStandardCutDlg::PassGate(CThreadRunner* runner) {
  platform::Event& gate = m_s.run.pauseGate ? *m_s.run.pauseGate : *m_namedGate;
  while (!gate.Wait(kLineGateSliceMs))
    if (runner->IsStopRequested()) break;
  return !runner->IsStopRequested();
}

// Turns a machine position into one relative to origin 1, which is read afresh for each move:
// position 500 with origin 120 becomes a move to 380. With no motion card the origin counts as 0.
void CAutoStandardCutDlg::MoveTo(double absX, double absY, CThreadRunner* runner) {
  DVCutter& cutter = *m_s.run.cutter;
  double ox = 0, oy = 0;
  if (XIMCC* mcc = cutter.Mcc()) mcc->GetOrigin1(&ox, &oy);
  cutter.MovePlatformAndWait(runner, absX - ox, absY - oy, 0.02, 100000);
}

// Raises Z where the device settings ask for it, and otherwise does nothing. In control mode 2
// there are two axes, 5 and 6, moved one after the other; in other modes it is axis 3.
void CAutoStandardCutDlg::ZToSafe(CThreadRunner* runner) {
  const TDeviceParaInfo& d = m_s.run.params->DevicePara.Info;
  if (!d.UseZSafePos) return;
  DVCutter& cutter = *m_s.run.cutter;
  if (d.AxisCtrlMode == 2) {
    cutter.MoveAxisAndWait(runner, 5, d.ZSafePos, 0.02, 100000);
    cutter.MoveAxisAndWait(runner, 6, d.ZSafePos, 0.02, 100000);
  } else {
    cutter.MoveAxisAndWait(runner, 3, d.ZSafePos, 0.02, 100000);
  }
}

// The worker's whole life: go to the load side, step the line until a stop or kLineEnd, then put
// panel, grid and outputs back. All ways out of the loop pass through that last part, so additions
// to the loop should leave it with break and not with return.
int CAutoStandardCutDlg::Run(CThreadRunner* runner) {
  DVCutter& cutter = *m_s.run.cutter;
  const TDeviceParaInfo& d = m_s.run.params->DevicePara.Info;
  cutter.SetOutputBit(ls::kWorkerRuns, true);
  // The conveyor line's load side follows its direction; the standard line loads at
  // the load position.
  const bool reverse = Conveyor() && m_direction == 1;
  const double loadX = reverse ? d.FetchPosAbsX : d.LoadPosAbsX, loadY = reverse ? d.FetchPosAbsY : d.LoadPosAbsY;
  // With direction 1 both ends change places: panels arrive at the fetch position and leave from
  // the load position.
  const double unloadX = reverse ? d.LoadPosAbsX : d.FetchPosAbsX;
  const double unloadY = reverse ? d.LoadPosAbsY : d.FetchPosAbsY;
  if (Conveyor()) {
    // On the conveyor this output carries the direction from here on: on for direction 1, off for
    // 0. It replaces the value set by OnBtnStart.
    cutter.SetOutputBit(ls::kLineRuns, reverse);
    cutter.MoveAxisAndWait(runner, 4, m_boardBaseWidth - m_boardWidth, 0.2, 15000);
  } else {
    // Z goes up before the platform travels to the load side.
    ZToSafe(runner);
  }
  MoveTo(loadX, loadY, runner);
  // The status monitor shows the line's run time from here.
  cutter.Progress().startTime = static_cast<int64_t>(std::time(nullptr));
  cutter.Progress().startTick = platform::TickMs();
  cutter.Progress().running = 1;
  m_s.run.panel->ResetCycles();
  m_panels = 0;
  TLineActions a;
  // With file switching off this reports success, so the job that is already open is cut on each
  // panel.
  a.openNextJob = [this] {
    if (!m_useFileSwitching) return static_cast<int>(kExchangeOpened);
    std::filesystem::path job;
    const EExchangeResult result = ReadExchangeFile(m_s.exchangeFile, m_s.jobFolder, &job);
    // The job is opened on the UI thread and the worker waits for it, so cutting cannot begin with
    // the previous job still loaded.
    if (result == kExchangeOpened && m_s.openJob) OnUi([this, job] { m_s.openJob(job); });
    return static_cast<int>(result);
  };
  a.runArray = [this, runner] {
    RunArray(runner);
    ++m_panels;
  };
  a.moveToLoad = [this, runner, loadX, loadY] { MoveTo(loadX, loadY, runner); };
  a.moveToFetch = [this, runner, unloadX, unloadY] { MoveTo(unloadX, unloadY, runner); };
  a.zToSafe = [this, runner] { ZToSafe(runner); };
  a.message = [this](const std::string& text) { ptx::ShowBox(m_s.run.prompts, text, IPromptService::IconNone); };
  // Raises the flag and nothing more; the loop below sees it as soon as the current step returns.
  a.stopLine = [this] { m_runner.stopFlag = 1; };
  a.sleepMs = [](uint32_t ms) { platform::SleepMs(ms); };
  a.stateText = [&cutter](const std::string& text) { cutter.SetMachineStatus(text); };
  a.curtainBypass = m_s.curtainBypass;
  CAutoLineMachine line(cutter, a);
  line.m_nStep = m_step;
  line.m_bConveyor = Conveyor();
  // These settings are copied once, so changes made in the window reach the line at its next
  // start.
  line.m_bClampCheck = m_clampCheck != 0;
  line.m_bSampling = m_samplingOn != 0;
  QPointer<QPushButton> sampling(m_sampling);
  line.samplingDone = [this] { m_samplingOn = 0; };
  line.m_bCheckLoadUnload = m_checkLoadUnload != 0;
  const bool mixed = !Conveyor() && m_s.run.params->CoilAutoProc.Info.EnableMixCut != 0;
  // The first load waits with the curtain bypassed.
  if (m_s.curtainBypass) m_s.curtainBypass(true);
  cutter.SetMachineStatus(Conveyor() ? "等待上料" : "Wait load");
  while (true) {
    // Asked before each step, so a pause takes hold between steps and a stop prevents the next one
    // from beginning.
    if (!PassGate(runner)) break;
    if (mixed) {
      // Worked out anew on each turn, because the list of drills or the setting can change while
      // the line waits. StepMixed ends the line as soon as it is true.
      line.m_bMixNoFlyData = m_s.run.params->CoilAutoProc.Info.MixProcess && cutter.FlyScan2D().Drills().empty();
      m_step = line.StepMixed();
    } else {
      m_step = line.Step();
    }
    if (runner->IsStopRequested() || m_step == kLineEnd) break;
    // This pause sets how often the waiting steps read their input bits.
    platform::SleepMs(Conveyor() ? 120 : 100);
  }
  cutter.Progress().running = 0;
  cutter.Progress().endTime = static_cast<int64_t>(std::time(nullptr));
  CProcessControl& panel = *m_s.run.panel;
  panel.SetRunButtons(true, false, false, false);
  panel.SetLineRunState(false);
  if (m_s.curtainBypass) m_s.curtainBypass(false);
  m_grid->Grid().ResetColours();
  // The conveyor line leaves its grid locked; the standard line frees it.
  QMetaObject::invokeMethod(m_grid, [grid = QPointer<CBlockSelectCtrl>(m_grid), free = !Conveyor()] {
    if (grid) {
      if (free) grid->setEnabled(true);
      grid->update();
    }
  });
  for (int bit : {ls::kLineRuns, ls::kWorkerRuns, ls::kSampling}) cutter.SetOutputBit(bit, false);
  if (Conveyor()) {
    cutter.SetOutputBit(ls::kLoadRequest, false);
    cutter.SetOutputBit(ls::kUnloadRequest, false);
  } else {
    ZToSafe(runner);
  }
  return 1;
}

// Cuts one panel: for each planned element it moves the origin, runs the cycle or the module
// cycles, and colours the cell. Failures and stops leave the loop with break, because the code
// after it must put the origin back.
void CAutoStandardCutDlg::RunArray(CThreadRunner* runner) {
  CProcessControl& panel = *m_s.run.panel;
  DVCutter& cutter = *m_s.run.cutter;
  XIMCC* mcc = cutter.ServingMcc();
  // The origin is read from and written to the slot of the platform now in use. Mixing up the two
  // would shift the other platform's work.
  const bool one = cutter.CurrentPlatform() == 1;
  double ox = 0, oy = 0;
  if (mcc) {
    if (one) mcc->GetOrigin1(&ox, &oy);
    else mcc->GetOrigin2(&ox, &oy);
  }
  auto setOrigin = [&](double x, double y) {
    if (!mcc) return;
    if (one) mcc->SetOrigin1(x, y);
    else mcc->SetOrigin2(x, y);
  };
  TArrayParams plan = m_params;
  // Works on a copy with the second offset switched off, so on this line the pitch alone sets
  // where the elements lie.
  plan.useSecondOffset = 0;
  int done = 0;
  bool moduleMode = false;
  if (m_params.localLocate && m_s.moduleLocateMode) OnUi([&] { moduleMode = m_s.moduleLocateMode(); });
  if (moduleMode) panel.Locator().PrepareModuleTables(0);
  // Positions are counted from the origin read above, not from the previous element, so no error
  // adds up: origin 100 and pitch 5 give 100, 105 and 110. Cells marked as left out do not appear
  // in the plan.
  for (const TArrayElement& e : PlanArrayElements(plan, m_grid->Grid(), ox, oy)) {
    if (!PassGate(runner)) {
      ptx::ShowBox(m_s.run.prompts, ptx::Text(kArrayAborted), IPromptService::IconInformation);
      break;
    }
    setOrigin(e.originX, e.originY);
    // Asked again after the origin has moved, so a stop or pause in between is met before the
    // cycle starts.
    if (!PassGate(runner)) {
      ptx::ShowBox(m_s.run.prompts, ptx::Text(ptx::kArrayStopped), IPromptService::IconWarning, 1000,
                   ptx::Text(ptx::kPromptCaption));
      break;
    }
    // The contours the previous element cut are to be cut again here.
    if (done++ > 0) OnUi(m_s.remarkDrills);
    bool stopped = false;
    if (moduleMode) {
      // Each locate module of the element by its own marks: its drills alone are cut.
      int modules = 1;
      // A count of zero or less still gives one pass.
      if (m_s.moduleCount) OnUi([&] { modules = std::max(1, m_s.moduleCount()); });
      for (int k = 0; k < modules && !stopped; ++k) {
        // Old marks have to be gone before this module's marks are added, or the cycle would
        // locate by both. Module numbers start at 2, so two modules are handled as 2 and 3.
        OnUi(m_s.clearCutMarks);
        OnUi(m_s.resetMarkList);
        panel.Locator().AddModuleMarks(k + 2);
        if (m_s.selectModuleDrills) OnUi([&] { m_s.selectModuleDrills(k + 2); });
        panel.RunCycleFor(*runner);
        stopped = runner->IsStopRequested();
      }
    } else {
      // A Stop while the element was being prepared kept its cycle from starting.
      stopped = !panel.RunCycleFor(*runner);
    }
    StatusText(platform::FormatC(ptx::Text(ptx::kArrayProgress).c_str(), m_params.numberX, m_params.numberY,
                                 e.column + 1, e.row + 1));
    if (stopped) {
      ptx::ShowBox(m_s.run.prompts, ptx::Text(ptx::kArrayStopped), IPromptService::IconWarning, 1000,
                   ptx::Text(ptx::kPromptCaption));
      break;
    }
    // A failed cut ends the panel. It is logged as an error unless the operator stopped it, and
    // the sampling output goes on for the unloader; the line's Step lowers it after unloading.
    if (!panel.m_bCutOk) {
      if (!panel.m_bStoppedByUser)
        CLogger::GetInstance()->WriteLine(CLogger::ERROR, "%s", ptx::Text(ptx::kArrayFailed).c_str());
      cutter.SetOutputBit(ls::kSampling, true);
      break;
    }
    m_grid->Grid().SetCellColour(e.column, e.row, grid_colour::kFinished);
    // The fly scan follows the element's own cut while the origin still points at that element, so
    // it has to stay ahead of the next setOrigin.
    if (!Conveyor() && m_s.run.params->CoilAutoProc.Info.EnableMixCut && m_s.run.params->CoilAutoProc.Info.MixProcess) {
      TMixedFlyServices fly;
      fly.params = m_s.run.params;
      fly.cutter = &cutter;
      fly.prompts = m_s.run.prompts;
      fly.pauseGate = m_s.run.pauseGate;
      fly.hardwareNumber = m_s.hardwareNumber;
      FlyScanElement(fly, runner);
    }
  }
  if (!Conveyor())
    StatusText(res::SelectLangText(res::InterfaceLanguage(), "阵列加工结束", "Array process finish", "陣列加工結束"));
  // Reached after a full array as well as after a break. Otherwise the next panel would be planned
  // from the last element's position, 110 instead of 100 in a row of three with pitch 5.
  setOrigin(ox, oy);
  // The next panel cuts the same contours again.
  OnUi(m_s.remarkDrills);
  m_grid->Grid().ResetColours();
  CLogger::GetInstance()->WriteLine(CLogger::INFO, "%s", ptx::Text(ptx::kArrayDone).c_str());
}

// ---- the conveyor's own buttons

namespace {

constexpr int kClampButton = 2067, kManualLoadButton = 2103, kJogPlus = 2002, kJogMinus = 2003, kPlc = 1376;
// The axis that the move button and Run set for the board width; the jog commands below name it as
// #4.
constexpr int kWidthMotor = 4;

}  // namespace

void CAutoStandardCutDlg::BuildConveyorButtons(QBoxLayout* row) {
  auto button = [this, row](int id, const char* text) {
    auto* b = new QPushButton(QString::fromUtf8(text), this);
    b->setObjectName(QString::number(id));
    b->setAutoDefault(false);
    row->addWidget(b);
    return b;
  };
  connect(button(kClampButton, "夹紧"), &QPushButton::clicked, this, [this] { ToggleConveyorOutput(kClampButton); });
  connect(button(kManualLoadButton, "手动上料"), &QPushButton::clicked, this,
          [this] { ToggleConveyorOutput(kManualLoadButton); });
  // Green is a starting colour, set before the machine has been asked. showEvent repaints both
  // buttons from the real outputs.
  PaintConveyorButton(kClampButton, false);
  PaintConveyorButton(kManualLoadButton, false);
  // The jog buttons act on their own presses and releases, not on clicks.
  button(kJogPlus, "<<-")->installEventFilter(this);
  button(kJogMinus, "+>>")->installEventFilter(this);
  connect(button(kPlc, "PLC"), &QPushButton::clicked, this, [this] {
    const std::filesystem::path program = m_s.programDir / "PLC" / "OmronPlcIO.exe";
    // The panel keeps what it started, to end it when it goes.
    const bool started = m_s.startProgram ? m_s.startProgram(program)
                                          : m_s.run.panel && m_s.run.panel->OutsidePrograms().Start(program) > 0;
    if (!started)
      production_text::ShowBox(
          m_s.run.prompts,
          res::SelectLangText(res::InterfaceLanguage(), "无法启动 ", "Cannot start ", "無法啟動 ") + program.string(),
          IPromptService::IconWarning);
  });
}

// Red stands for an output that is on, green for one that is off. The "red" property holds the
// same state for code that needs to read it.
void CAutoStandardCutDlg::PaintConveyorButton(int buttonId, bool red) {
  auto* b = findChild<QPushButton*>(QString::number(buttonId));
  if (!b) return;
  QPalette palette = b->palette();
  palette.setColor(QPalette::Button, red ? QColor(255, 0, 0) : QColor(0, 200, 0));
  b->setPalette(palette);
  b->setAutoFillBackground(true);
  b->setProperty("red", red);
}

// The output's present state decides, not the button's colour, so a bit changed elsewhere is still
// toggled the right way. The clamp is output 12 and manual loading output 13; input 13 is a
// different signal.
void CAutoStandardCutDlg::ToggleConveyorOutput(int buttonId) {
  DVCutter* cutter = m_s.run.cutter;
  if (!cutter) return;
  const int bit = buttonId == kClampButton ? 12 : 13;
  const bool wasSet = cutter->ReadIOBit(bit, false);
  PaintConveyorButton(buttonId, !wasSet);
  cutter->SetOutputBit(bit, !wasSet);
}

// The outputs may have changed while the window was hidden, so the colours are read again at each
// showing.
void CAutoStandardCutDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!Conveyor() || !m_s.run.cutter) return;
  PaintConveyorButton(kClampButton, m_s.run.cutter->ReadIOBit(12, false));
  PaintConveyorButton(kManualLoadButton, m_s.run.cutter->ReadIOBit(13, false));
}

void CAutoStandardCutDlg::keyPressEvent(QKeyEvent* event) {
  // QDialog would close the window on Escape, so the conveyor line takes the key and does nothing
  // with it.
  if (Conveyor() && event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

bool CAutoStandardCutDlg::eventFilter(QObject* watched, QEvent* event) {
  const int id = watched->objectName().toInt();
  if ((id != kJogPlus && id != kJogMinus) || !m_s.run.cutter) return QDialog::eventFilter(watched, event);
  auto* mouse = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease
                    ? static_cast<QMouseEvent*>(event)
                    : nullptr;
  // Other events and other mouse buttons go on to normal handling, so painting and hovering still
  // work.
  if (!mouse || mouse->button() != Qt::LeftButton) return QDialog::eventFilter(watched, event);
  XIMCC* mcc = m_s.run.cutter->Mcc();
  if (!mcc) return true;
  const bool continuous = m_s.continuousJog && m_s.continuousJog();
  const bool plus = id == kJogPlus;
  if (event->type() == QEvent::MouseButtonPress) {
    // In continuous mode the press starts a motion that lasts until the release. In step mode the
    // press makes one relative move: a step of 0.5 gives +0.5 or -0.5, and without a step callback
    // the distance is 0.
    if (continuous) mcc->Send(plus ? "#4j+" : "#4j-");
    else mcc->MoveAxisRelative(kWidthMotor, (plus ? 1.0 : -1.0) * (m_s.jogStepMm ? m_s.jogStepMm() : 0.0));
  } else if (continuous) {
    // Ends the continuous motion. A release in step mode needs no command, as that move has its
    // own end.
    mcc->Send("#4J/");
  }
  // The event is used up here, so the button gets neither press nor release and emits no click.
  return true;
}

// Prepares the fly-scan data for the mixed line and returns PlanFlyData's result, or 0 without a
// cutter or parameters. All contours are selected and the old blocks cleared before the drills are
// collected, so that the plan rests on the present job.
int CAutoStandardCutDlg::OnBtnPlanData() {
  if (!m_s.run.cutter || !m_s.run.params) return 0;
  if (m_s.selectAllForCut) m_s.selectAllForCut();
  DVCutter& cutter = *m_s.run.cutter;
  cutter.ClearBlocks();
  cutter.CollectFly2DDrills(8);
  // Before the first job the executor holds no layer parameters, and after one it holds
  // that job's: the planning takes them as the operator has them now.
  if (m_s.applyLayerParameters) m_s.applyLayerParameters();
  TMixedFlyServices fly;
  fly.params = m_s.run.params;
  fly.cutter = &cutter;
  fly.prompts = m_s.run.prompts;
  fly.hardwareNumber = m_s.hardwareNumber;
  return PlanFlyData(fly);
}
