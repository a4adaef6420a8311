// The auto focus search window: a row of test figures, one per Z height of a range,
// engraved side by side; the operator picks the sharpest and saves its height.
#include <QComboBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QShowEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/devices/laser.h"
#include "app/devices/laser_inngu.h"
#include "app/executor/cutter.h"
#include "app/motion/mcc.h"
#include "app/motion/scanner.h"
#include "app/motion/vision_device.h"
#include "app/params/para_store.h"
#include "app/shell/core/logger.h"
#include "app/vision/dialogs/dialog_parts.h"
#include "app/vision/dialogs/vision_dialogs.h"
#include "app/vision/focus_search.h"
#include "app/vision/locator_texts.h"
#include "platform/core/clock.h"

using vision_dialogs::Button;
using vision_dialogs::Edit;
using vision_dialogs::Lang;

namespace {

// The axis that carries Z on this machine and head.
int FocusZAxis(const CParaStore& params, const DVCutter& cutter) {
  // In control mode 2 each head has its own Z motor, axis 5 for head 1 and axis 6 for the other;
  // in the remaining modes both heads share axis 3. OnTakeZ makes the same split when it reads a
  // height, so change the two together.
  if (params.DevicePara.Info.AxisCtrlMode == 2) return cutter.CurrentHead() == 1 ? 5 : 6;
  return 3;
}

// Direction 0 is the X+ radio button and 1 the Y+ one. Platform 2 has its own pair of axes, so X+
// gives axis 5 there and axis 1 elsewhere.
int FocusRowAxis(int direction, int platform) {
  if (direction == 0) return platform == 2 ? 5 : 1;
  return platform == 2 ? 4 : 2;
}

// The acknowledgement after each completed step of the run.
const char* const kFocusStepDone = "OK";

}  // namespace

// Builds the whole window in code, naming each input by its template id. The handlers share state
// through members: TakeValues fills them from the edits, OnCalculate sets m_lines, and Run reads
// both from its worker thread.
CAutoFocusDialog::CAutoFocusDialog(TVisionDialogContext context, QWidget* parent)
    : QDialog(parent), m_context(std::move(context)) {
  setObjectName("CAutoFocusDialog");
  setWindowTitle(Lang("自动对焦", "Auto Fucus", "自動對焦"));
  const CParaStore& p = *m_context.services.params;
  m_focus = p.DevicePara.Info.ZFCC + p.DevicePara.Info.FocusOffset;
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  layout->addLayout(form);
  m_editStart = Edit(form, 1088, Lang("焦点范围：", "Focus range:", "焦點範圍："), "0");
  m_editEnd = Edit(form, 1095, Lang("到", "To", "到"), "10");
  m_editStep = Edit(form, 1104, Lang("步长：", "Step:", "步長："), "1");
  m_editLines = Edit(form, 1126, Lang("测试线数：", "Test shape count:", "測試線速："), "10");
  // The count is a result, not an input: OnCalculate works it out and FillTestPoints writes it
  // here, replacing the starting text already at the end of this constructor.
  m_editLines->setReadOnly(true);
  m_editXyStep = Edit(form, 1124, Lang("步长:", "Step:", "步長:"), "6.4");
  m_editLength = Edit(form, 1131, Lang("测试线长:", "TestLineLen:", "測試線長:"), "4.8");
  m_editFocus = Edit(form, 1162, Lang("焦点位置：", "ZFCC:", "焦點位置："), QString::number(m_focus, 'f', 4));
  auto* directions = new QHBoxLayout;
  for (const auto& [id, text] : {std::pair{1117, "X+"}, std::pair{1119, "Y+"}}) {
    auto* radio = new QRadioButton(text, this);
    radio->setObjectName(QString::number(id));
    // Checked before the signal is connected, so the initial choice does not reach the handler;
    // the starting value of m_direction has to agree with X+ by itself.
    radio->setChecked(id == 1117);
    connect(radio, &QRadioButton::toggled, this, [this, id = id](bool on) {
      // Both buttons emit toggled on a change, one going off and one going on; only the one going
      // on may write the direction.
      if (on) m_direction = id == 1117 ? 0 : 1;
    });
    directions->addWidget(radio);
  }
  layout->addLayout(directions);
  auto* shapes = new QHBoxLayout;
  const std::pair<int, QString> shapeButtons[] = {{1238, Lang("方形", "Square", "方形")},
                                                  {1241, Lang("十字架", "Cross", "十字架")},
                                                  {1242, Lang("线段", "Line", "線段")}};
  for (int i = 0; i < 3; ++i) {
    auto* radio = new QRadioButton(shapeButtons[i].second, this);
    radio->setObjectName(QString::number(shapeButtons[i].first));
    radio->setChecked(i == 0);
    connect(radio, &QRadioButton::toggled, this, [this, i](bool on) {
      if (on) m_shape = i;
    });
    shapes->addWidget(radio);
  }
  layout->addLayout(shapes);
  auto* modeRow = new QFormLayout;
  layout->addLayout(modeRow);
  m_mode_ = new QComboBox(this);
  m_mode_->setObjectName("1947");
  m_mode_->addItems({Lang("普通模式", "Normal mode", "普通模式"), Lang("高级模式", "Advanced mode", "進階模式")});
  m_mode_->setCurrentIndex(0);
  modeRow->addRow(Lang("工作模式：", "Mode:", "工作模式："), m_mode_);
  m_points = new QComboBox(this);
  m_points->setObjectName("2177");
  layout->addWidget(m_points);
  // The activated signal comes only from the operator's choice, not from setCurrentIndex, so
  // refilling the list leaves m_focus alone. The chosen height must also go into the edit, because
  // OnSyncAndSave reads the focus back from there.
  connect(m_points, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
    m_focus = FocusOfTestPoint(m_start, index, m_step);
    m_editFocus->setText(QString::number(m_focus, 'f', 4));
  });
  m_log = new QTextEdit(this);
  m_log->setObjectName("1110");
  m_log->setReadOnly(true);
  layout->addWidget(m_log);
  auto* buttons = new QHBoxLayout;
  layout->addLayout(buttons);
  const auto add = [&](int id, const QString& text, auto&& handler) {
    QPushButton* b = Button(this, id, text);
    // Inside a dialog push buttons are auto-default, and Enter typed in an edit would click one of
    // them, possibly starting a run.
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, handler);
    buttons->addWidget(b);
  };
  // The two buttons carry the same text: this one fills the start of the range, the next one its
  // end.
  add(1134, Lang("当前位置", "Cur Pos", "當前位置"), [this] { OnTakeZ(false); });
  add(1137, Lang("当前位置", "Cur Pos", "當前位置"), [this] { OnTakeZ(true); });
  add(1128, Lang("计   算", "Calculate", "計  算"), [this] { OnCalculate(); });
  add(1, Lang("执行", "Execute", "執行"), [this] { OnExecute(); });
  add(1158, Lang("停止", "Stop", "停止"), [this] { OnStop(); });
  add(1168, Lang("相   机", "CCD", "相  機"), [this] { OnCamera(); });
  add(1612, Lang("同步焦点并保存", "Sync save focus", "同步焦點並儲存"), [this] { OnSyncAndSave(); });
  FillTestPoints();
}

CAutoFocusDialog::~CAutoFocusDialog() {
  // Cleared before the runner is terminated, so the next running() check in Run already fails.
  m_running = 0;
  m_runner.Terminate();
}

void CAutoFocusDialog::showEvent(QShowEvent* event) {
  // The focus follows the settings each time the window comes up.
  const CParaStore& p = *m_context.services.params;
  m_focus = p.DevicePara.Info.ZFCC + p.DevicePara.Info.FocusOffset;
  // Updating the member alone would not do: TakeValues overwrites m_focus with whatever this edit
  // holds.
  m_editFocus->setText(QString::number(m_focus, 'f', 4));
  QDialog::showEvent(event);
}

// Reads the edits in order and stops at the first bad one. Members read before it already have
// their new values and the later ones keep the old: a bad step leaves a new m_start and m_end
// beside the old m_step. Direction and shape are not read here, as their radio buttons write them
// directly.
bool CAutoFocusDialog::TakeValues() {
  using vision_dialogs::Number;
  if (!Number(m_editStart, m_start) || !Number(m_editEnd, m_end) || !Number(m_editStep, m_step) ||
      !Number(m_editXyStep, m_xyStep) || !Number(m_editLength, m_length) || !Number(m_editFocus, m_focus)) {
    vision_dialogs::Notice(m_context.services,
                           res::SelectLangText(res::InterfaceLanguage(), "输入的不是有效数字",
                                               "The entry is not a valid number", "輸入的不是有效數字"));
    return false;
  }
  m_mode = m_mode_->currentIndex();
  return true;
}

// Callable from the window thread and from Run's worker. The text and colour are captured by value
// because a queued append runs after the caller has gone on; queued appends keep their order.
void CAutoFocusDialog::Log(const QString& text, const QColor& colour, bool replaceLast) {
  const auto append = [this, text, colour, replaceLast] {
    QTextCursor cursor(m_log->document());
    cursor.movePosition(QTextCursor::End);
    if (replaceLast && !m_log->document()->isEmpty()) {
      // For any block but the first, this selection also takes the separator in front of it, so
      // removing it leaves no empty line and the insertBlock below opens the replacement.
      cursor.select(QTextCursor::BlockUnderCursor);
      cursor.removeSelectedText();
    }
    QTextCharFormat format;
    format.setForeground(colour);
    format.setFontWeight(QFont::Bold);
    if (!m_log->document()->isEmpty()) cursor.insertBlock();
    cursor.insertText(text, format);
    m_log->setTextCursor(cursor);
  };
  if (QThread::currentThread() == thread()) append();
  else QMetaObject::invokeMethod(this, append, Qt::QueuedConnection);
}

void CAutoFocusDialog::FillTestPoints() {
  m_points->clear();
  for (int i = 1; i <= std::max(0, m_lines); ++i)
    m_points->addItem(Lang("第%1个测试点", "%1 test point", "第%1個測試點").arg(i));
  m_editLines->setText(QString::number(m_lines));
}

// Copies the current height into one end of the range. If the position cannot be read, the edit
// keeps its text.
void CAutoFocusDialog::OnTakeZ(bool end) {
  DVCutter* cutter = m_context.services.cutter;
  if (!cutter) return;
  const CParaStore& p = *m_context.services.params;
  double z = 0;
  // A second head's Z is its own motor.
  if (p.DevicePara.Info.AxisCtrlMode == 2 && cutter->CurrentHead() != 1) {
    if (!cutter->GetAxisPosition(6, &z)) return;
  } else {
    double x = 0, y = 0;
    if (!cutter->GetPlatformPosition(&x, &y, &z)) return;
  }
  (end ? m_editEnd : m_editStart)->setText(QString::number(z, 'f', 4));
}

void CAutoFocusDialog::OnCamera() {
  DVCutter* cutter = m_context.services.cutter;
  // Without a cutter the pointer is null too, so both cases end in the same notice.
  XIIR* vision = cutter ? cutter->Vision() : nullptr;
  if (!vision) {
    vision_dialogs::Notice(m_context.services,
                           Lang("相机没有打开，无法显示相机画面", "The camera is not open: no picture to show",
                                "相機沒有開啟，無法顯示相機畫面")
                               .toStdString());
    return;
  }
  vision->Show(1, 2);
  vision->StartInspect();
}

void CAutoFocusDialog::OnCalculate() {
  if (!TakeValues()) return;
  // m_lines changes here and not in OnExecute, so a run uses the count of the last calculation.
  // The list is refilled after a refusal as well, which clears the old points.
  m_lines = FocusLineCount(m_start, m_end, m_step);
  if (m_lines < 0)
    vision_dialogs::Notice(m_context.services, locator_text::Text(33195));
  FillTestPoints();
  if (m_points->count() > 0) m_points->setCurrentIndex(0);
}

void CAutoFocusDialog::OnExecute() {
  if (!TakeValues()) return;
  m_log->clear();
  int refusal = FocusRunRefusal(m_lines, m_xyStep);
  // Asked second, so a refusal of the values is reported ahead of the one for a run already going.
  if (!refusal && m_running) refusal = 33201;
  if (refusal) {
    const std::string text = locator_text::Text(refusal);
    vision_dialogs::Notice(m_context.services, text);
    Log(QString::fromStdString(text), Qt::red);
    Log(QString(), Qt::red);
    return;
  }
  // Raised before the thread starts, so a second click is refused even if Run has not begun yet;
  // lowered again when the start fails.
  m_running = 1;
  if (!m_runner.Start()) m_running = 0;
}

// Only lowers the flag and logs it. Run notices at its next running() check, and its end guard
// then switches the analog power off.
void CAutoFocusDialog::OnStop() {
  if (!m_running) return;
  m_running = 0;
  Log(QString(), Qt::red);
  Log(QString::fromStdString(locator_text::Text(33202)), Qt::red);
  Log(QString(), Qt::red);
}

void CAutoFocusDialog::OnSyncAndSave() {
  // All the number edits must be valid, not just the focus, or nothing is saved.
  if (!TakeValues()) return;
  CParaStore& p = *m_context.services.params;
  const bool camera = vision_dialogs::Question(
      m_context.services,
      res::SelectLangText(p.Settings.Info.Language, "更新激光焦点时“是否”同步更新相机清晰度",
                          "Is the camera clarity updated synchronously when updating the laser focus",
                          "更新雷射焦點時“是否”同步更新相機清晰度"));
  if (camera)
    CLogger::GetInstance()->WriteLine(
        CLogger::INFO, "%s",
        res::SelectLangText(p.Settings.Info.Language, "同步更新激光焦点和相机清晰度",
                            "Synchronize updating of laser focus and camera clarity", "同步更新雷射焦點和相機清晰度"));
  DVCutter* cutter = m_context.services.cutter;
  // Platform 1 with head 1 uses the first set of heights, and so does a program without a cutter;
  // every other combination writes HeadHeight2 and, on a yes, ZFCC2.
  const bool first = !cutter || (cutter->CurrentPlatform() == 1 && cutter->CurrentHead() == 1);
  auto& dev = p.DevicePara.Info;
  (first ? dev.HeadHeight : dev.HeadHeight2) = m_focus;
  if (camera) (first ? dev.ZFCC : dev.ZFCC2) = m_focus;
  // The heights are already changed in memory at this point; the save decides whether the platform
  // is selected again and success is reported.
  if (!p.DevicePara.Save()) {
    vision_dialogs::Notice(m_context.services,
                           res::SelectLangText(res::InterfaceLanguage(), "保存失败", "Save failed", "儲存失敗"));
    return;
  }
  // Selecting the platform again brings the pages that show these heights up to date.
  if (cutter) cutter->SelectPlatform(cutter->CurrentPlatform());
  vision_dialogs::Notice(m_context.services, locator_text::Text(32803), false, 800);
}

// The worker's body: sets up the laser, brings Z to zero and then to the start height, sets up the
// scanner, then engraves one figure per line. It returns 1 on every path, so the result does not
// tell a finished run from a stopped one.
int CAutoFocusDialog::Run(CThreadRunner* runner) {
  CParaStore& p = *m_context.services.params;
  const locator_text::CThreadLanguage language(p.Settings.Info.Language);
  m_running = 1;
  DVCutter* cutter = m_context.services.cutter;
  XIScanner* scanner = cutter ? cutter->Scanner() : nullptr;
  // Every end of the run: not running, the analog power off.
  struct TFocusRunEnd {
    CAutoFocusDialog* dialog;
    DVCutter* cutter;
    ~TFocusRunEnd() {
      if (cutter) cutter->SetAnalogPower(0);
      dialog->m_running = 0;
    }
  } end{this, cutter};
  // Comes after the guard is declared, so this early return also lowers m_running.
  if (!cutter || !scanner) return 1;
  // Two ways to stop: m_running is lowered by the window, stopFlag belongs to the runner. Either
  // one ends the run.
  const auto running = [&] { return m_running != 0 && runner->stopFlag == 0; };
  const auto sleep = [](int ms) { platform::Clock::Current().SleepMs(static_cast<uint32_t>(ms)); };
  const int zAxis = FocusZAxis(p, *cutter);
  const int rowAxis = FocusRowAxis(m_direction, cutter->CurrentPlatform());
  // The row starts where the platform stands; its axis moves in its own coordinates.
  double rowStart = 0;
  cutter->GetAxisPosition(rowAxis, &rowStart);

  // The general calls go out once here; the plan is kept because its analogLine and perLine parts
  // are needed again for the figures.
  const TFocusLaserPlan laser = vision_dialogs::SetUpTestLaser(*cutter, p);

  Log(Lang("移动Z轴到Home点...", "Move the Z axis to zero", "移動Z軸到Home點..."), Qt::blue);
  if (XIMCC* mcc = cutter->Mcc()) mcc->MoveAxis(zAxis, 0);
  // A fixed wait, and the flags are looked at only after it, so a stop during this step takes
  // effect up to 2 seconds later.
  sleep(2000);
  if (!running()) return 1;
  Log(kFocusStepDone, Qt::darkGreen);
  // The translated text is the format itself, so each language must keep exactly one %d. The
  // temporary byte array lives until the end of this statement, long enough for asprintf to read
  // it.
  Log(QString::asprintf(Lang("移动%d轴到起始位置...", "Move %d axis to start position", "移動%d軸到起始位置...")
                            .toUtf8()
                            .constData(),
                        zAxis),
      Qt::blue);
  if (XIMCC* mcc = cutter->Mcc()) mcc->MoveAxis(zAxis, m_start);
  sleep(1500);
  if (!running()) return 1;
  Log(kFocusStepDone, Qt::darkGreen);
  Log(Lang("写入振镜参数...", "Write galvanometer parameters", "寫入振鏡引數..."), Qt::blue);
  // Zero means there is no scanner or it did not accept the parameters; engraving with other
  // speeds and delays would spoil the comparison.
  if (!vision_dialogs::SetUpTestScanner(*cutter, p)) return 1;
  Log(kFocusStepDone, Qt::darkGreen);
  Log(" ", Qt::blue);

  const bool advanced = m_mode == 1;
  const int arrayCount = p.DevicePara.Info.ArrryCount;
  // analogLine is a percentage, held within 0 to 100 and scaled to the full voltage: with a
  // maximum of 10, 50 gives 5 and 130 gives 10.
  const double volts = std::min(std::max(laser.analogLine, 0.0), 100.0) / 100 * p.DevicePara.Info.MaxAnalogVolt;
  // Built once and repeated for each line. The figures land side by side because the row axis
  // moves, not because their coordinates differ.
  const std::vector<TScanStep> figure = FocusFigure(m_shape, m_length, m_direction, advanced, arrayCount);
  // A limit ends the search, unless the controller holds the axis's limit flag.
  const auto atLimit = [&](int axis) {
    if (!cutter->IsAxisOnLimit(axis) || cutter->IsAxisLimitFlagSet(axis)) return false;
    const std::string text = locator_text::Text(33364);
    CLogger::GetInstance()->WriteLine(CLogger::WARNING, "%s", text.c_str());
    Log(QString::fromStdString(text), Qt::red);
    vision_dialogs::Notice(m_context.services, text, true, 2000);
    return true;
  };
  // Each figure is fired by its list's own laser enable and disable: the card's
  // continuous output stays off, so nothing burns over the Z and XY moves or the jumps.
  for (int line = 0; line < m_lines; ++line) {
    // From the second line on, the progress text replaces the previous one, so the log keeps a
    // single counting entry.
    Log(QString::fromStdString(locator_text::Format(locator_text::Text(33206).c_str(), line + 1, m_lines)), Qt::blue,
        line > 0);
    cutter->MoveAxisAndWait(runner, zAxis, m_start + line * m_step, 0.03, 1500);
    if (atLimit(zAxis)) return 1;
    cutter->MoveAxisAndWait(runner, rowAxis, rowStart + FocusLineOffset(line, m_xyStep, advanced, arrayCount), 0.03,
                            1500);
    if (atLimit(rowAxis)) return 1;
    if (!running()) return 1;
    if (!scanner->BeginList(1)) return 1;
    // Both outputs get the same voltage with four decimals, so 5 is sent as M13D5.0000 and
    // M14D5.0000. These lines go in before the gate opens, so the figure starts at its power.
    scanner->SendLine(locator_text::Format("M13D%.4f", volts));
    scanner->SendLine(locator_text::Format("M14D%.4f", volts));
    vision_dialogs::ApplyLaserCalls(*cutter, laser.twoLaserInterface, laser.perLine);
    scanner->LaserGateOn(1);
    for (const TScanStep& s : figure) {
      switch (s.kind) {
        case TScanStep::kJump: scanner->JumpTo(s.x, s.y); break;
        case TScanStep::kMark: scanner->MarkTo(s.x, s.y); break;
        case TScanStep::kArc: scanner->ArcTo(s.x, s.y, s.angle); break;
        case TScanStep::kLaserOn: scanner->LaserGateOn(1); break;
        case TScanStep::kLaserOff: scanner->LaserGateOff(1); break;
      }
    }
    scanner->LaserGateOff(1);
    scanner->EndList();
    scanner->Execute();
    // The list runs on the card after Execute returns. Waiting here keeps the next pass from
    // moving the axes while a figure is still being marked.
    while (scanner->GetBusy(nullptr, nullptr, nullptr)) {
      if (runner->stopFlag) {
        scanner->Stop();
        return 1;
      }
      platform::Clock::Current().SleepMs(10);
    }
  }
  Log(kFocusStepDone, Qt::darkGreen);
  return 1;
}

namespace vision_dialogs {

// Sends planned calls to the lasers, in order. A laser number of 1 means the first unit and
// anything else the second; calls for a unit that is absent are skipped.
void ApplyLaserCalls(DVCutter& cutter, bool twoLaserInterface, const std::vector<TFocusLaserCall>& calls) {
  for (const TFocusLaserCall& call : calls) {
    if (twoLaserInterface) {
      // A dynamic_cast of a null pointer, or of a laser of another type, gives null, so one test
      // covers both.
      auto* unit = dynamic_cast<XILaserInngu*>(call.laser == 1 ? cutter.InnguLaser() : cutter.InnguLaser2());
      if (!unit) continue;
      // Only frequency and power are sent over this interface; burst and pulse width calls are
      // passed over. The cast drops decimals, so 30.7 becomes 30.
      if (call.kind == TFocusLaserCall::kFrequency) unit->SetFrequency(static_cast<int>(call.value));
      else if (call.kind == TFocusLaserCall::kPower) unit->SetPower(call.value);
      continue;
    }
    XILaser* unit = call.laser == 1 ? cutter.Laser() : cutter.Laser2();
    if (!unit) continue;
    switch (call.kind) {
      case TFocusLaserCall::kFrequency: unit->SetFrequency(static_cast<int>(call.value)); break;
      case TFocusLaserCall::kPower: unit->SetPower(call.value); break;
      case TFocusLaserCall::kBurst: unit->SetBurst(static_cast<int>(call.value)); break;
      case TFocusLaserCall::kPulseWidth: unit->SetPulseWidth(static_cast<int>(call.value)); break;
    }
  }
}

double TestEngravingPower(const CParaStore& params) {
  const auto& c = params.ControlPara.Info;
  // With PowerTurnOver set the scale is reversed: a setting of 30 gives 70.
  return c.PowerTurnOver ? 100 - c.Power.Get() : c.Power.Get();
}

// Gathers the settings into plain inputs, lets FocusLaserPlan choose the calls, and sends the
// general ones. The caller must send perLine itself and switch the analog power off afterwards, as
// Run's end guard does.
TFocusLaserPlan SetUpTestLaser(DVCutter& cutter, const CParaStore& params) {
  const auto& c = params.ControlPara.Info;
  TFocusLaserInputs in;
  in.hardwareNumber = params.DeviceFactoryPara.HardwareNumber;
  // The name may be missing when there is no first laser, so an empty one is passed on.
  in.laserName = cutter.Laser() ? cutter.Laser()->GetName() : "";
  in.power = TestEngravingPower(params);
  in.freqKhz = c.Freq;
  in.pulse = c.Pulse;
  in.dutyCycle = static_cast<int>(c.DutyCycle.Get());
  in.doubleLaser = params.DevicePara.Info.UseDoubleLaser != 0;
  TFocusLaserPlan plan = FocusLaserPlan(in);
  ApplyLaserCalls(cutter, plan.twoLaserInterface, plan.calls);
  // Uses the power after any reversal, the same figure the plan was made from.
  if (plan.setAnalogPower) cutter.SetAnalogPower(in.power);
  return plan;
}

int SetUpTestScanner(DVCutter& cutter, const CParaStore& params) {
  XIScanner* scanner = cutter.Scanner();
  if (!scanner) return 0;
  const TDeviceParaInfo& d = params.DevicePara.Info;
  TScanMarkPara mark;
  mark.jumpSpeed = d.JumpSpeed;
  // For the card named below this is multiplied by CaliFactor / 1000: a factor of 1200 turns 1000
  // into 1200. The jump speed is not scaled.
  mark.markSpeed = d.MarkSpeed;
  // The RTC4 card takes its mark speed in its own calibrated units.
  if (std::strcmp(scanner->GetName(), "MCC_SCANLAB_HURRYSCAN") == 0) mark.markSpeed *= d.CaliFactor / 1000.0;
  mark.laserOnDelay = d.LaserOnDelay;
  mark.laserOffDelay = d.LaserOffDelay;
  mark.markDelay = d.MarkDelay;
  mark.jumpDelay = d.JumpDelay;
  mark.polygonDelay = d.PolygonDelay;
  // Negative settings become 0 first, since converting -1 to an unsigned value would give
  // 4294967295.
  mark.varPolygonDelay = static_cast<uint32_t>(std::max(0, d.UseVarPolyDelay.Get()));
  // Kept until the head is selected and then returned, so the caller learns whether the scanner
  // took the parameters.
  const int accepted = scanner->SetMarkPara(mark);
  if (d.DoubleAdgMode == 1) scanner->SelectHead(cutter.CurrentHead());
  return accepted;
}

}  // namespace vision_dialogs

// The parent deletes the dialog; with a null parent that falls to the caller.
QWidget* CreateAutoFocusDialog(const TVisionDialogContext& context, QWidget* parent) {
  return new CAutoFocusDialog(context, parent);
}
