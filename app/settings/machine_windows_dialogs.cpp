/*
 * Builds the technician's windows from Qt widgets and ties them to rule objects that decide what
 * happens. In the motion and IO windows a click calls the rule object, which acts through an
 * adapter on the cutter's controllers and IO device. Lamp states travel back on a 500 ms timer:
 * Refresh answers what changed and Paint colours it. Widgets are looked up by their numeric object
 * names, so a control must exist before code asks for it. The rule objects refer to the machine
 * that the dialog owns, so it must outlive them.
 */
#include "app/settings/machine_windows_dialogs.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>
#include <vector>

#include "app/executor/cutter.h"
#include "app/executor/sm_device.h"
#include "app/motion/device_factory.h"
#include "app/motion/io_device.h"
#include "app/motion/mcc.h"
#include "app/params/para_store.h"
#include "app/res/string_table.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"

namespace settings {
namespace {

// Asks the cutter for its controller, factory or IO device on each call and keeps no pointer to
// them, so a device that appears or goes away while a window is open is noticed at the next call.
// Without the device, commands do nothing and reads give an empty text, 0 or false.
class CCutterMotionWindowMachine : public IMotionWindowMachine {
 public:
  CCutterMotionWindowMachine(CParaStore& params, DVCutter& cutter) : m_params(params), m_cutter(cutter) {}
  std::string Query(const std::string& command, int capacity) override {
    XIMCC* mcc = m_cutter.Mcc();
    if (!mcc) return {};
    // One zero byte more than the capacity: with capacity 260 the buffer has 261 bytes, so a reply
    // that fills all 260 is still terminated when it is turned into a string. The zero fill also
    // makes an unanswered query an empty reply.
    std::vector<char> reply(static_cast<size_t>(capacity) + 1, '\0');
    mcc->Query(reply.data(), capacity, command.c_str());
    return reply.data();
  }
  void Send(const std::string& command) override {
    if (XIMCC* mcc = m_cutter.Mcc()) mcc->Send(command.c_str());
  }
  void MoveAxis(int axis, double mm) override {
    if (XIMCC* mcc = m_cutter.Mcc()) mcc->MoveAxis(axis, mm);
  }
  void StopAxis(int axis) override {
    if (XIMCC* mcc = m_cutter.Mcc()) mcc->StopAxis(axis);
  }
  void AbortAll() override {
    if (XIMCC* mcc = m_cutter.Mcc()) mcc->AbortAll();
  }
  void KillMotor(int motor, bool second) override {
    // The flag selects the controller before the null test, so a missing second controller means
    // no kill at all, not a kill of the same motor number on the primary one.
    if (XIMCC* mcc = second ? m_cutter.Mcc2() : m_cutter.Mcc()) mcc->KillMotor(motor);
  }
  std::string OutputCommand(int output, bool on) override {
    CBaseDeviceFactory* factory = m_cutter.Factory();
    return factory ? factory->GetOutputCmd(output, on ? 1 : 0) : std::string();
  }
  std::string SignalName(int signal, int* level) override {
    CBaseDeviceFactory* factory = m_cutter.Factory();
    // Without a factory *level is not written, so the caller's own value stays in force.
    return factory ? factory->GetSignalName(signal, level) : std::string();
  }
  // The servo sequences hold the window for their waits: no button of it acts, and
  // Servo on cannot start again, while the motors are switched.
  void Wait(int ms) override { platform::SleepMs(static_cast<uint32_t>(ms)); }
  uint32_t MotorStatus(int motor) override { return m_cutter.GetMotorStatus(motor); }
  bool StepperHome() override {
    XISM* sm = m_cutter.SmDevice();
    // The mask 2u picks bit 1: a status word of 2 or 3 counts as home, 1 or 4 does not.
    return sm && (sm->StatusWord(0) & 2u) != 0;
  }
  std::string ControllerName() override {
    XIMCC* mcc = m_cutter.Mcc();
    return mcc ? mcc->GetName() : "";
  }
  // A missing IO device reads as 0, which the windows show as dark lamps.
  uint32_t ReadIoInputs() override { return m_cutter.IO() ? m_cutter.IO()->ReadInputs() : 0; }
  uint32_t ReadIoOutputs() override { return m_cutter.IO() ? m_cutter.IO()->ReadOutputs() : 0; }
  void WriteIoOutputs(uint32_t word) override {
    if (XIIO* io = m_cutter.IO()) io->WriteOutputs(word);
  }

 private:
  CParaStore& m_params;
  DVCutter& m_cutter;
};

}  // namespace

// The result holds references to both arguments, so the parameters and the cutter must outlive the
// window that takes ownership of it.
std::unique_ptr<IMotionWindowMachine> MakeCutterMotionWindowMachine(CParaStore& params, DVCutter& cutter) {
  return std::make_unique<CCutterMotionWindowMachine>(params, cutter);
}

}  // namespace settings

namespace {

// A caption in the interface language, in the argument order simplified Chinese,
// English, traditional Chinese.
QString Caption(const char* simplified, const char* english, const char* traditional) {
  // The literals are UTF-8 and need an explicit conversion.
  return QString::fromUtf8(res::SelectLangText(res::InterfaceLanguage(), simplified, english, traditional));
}

// The id becomes the object name, the key by which Control finds the button later. Two widgets
// with one id in a dialog would make that lookup ambiguous.
QPushButton* MakeButton(QWidget* parent, int id, const QString& text) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::number(id));
  return b;
}

double FieldNumber(QLineEdit* edit) {
  // The start value keeps the result defined when the parser stores nothing.
  double v = 0;
  platform::ParseReal(edit->text().trimmed().toStdString(), v);
  return v;
}

}  // namespace

// ---- motion control

CMotorControlDialog::CMotorControlDialog(const settings::TSettingsServices& services,
                                         std::unique_ptr<settings::IMotionWindowMachine> machine, QWidget* parent)
    : QDialog(parent), m_services(services), m_machine(std::move(machine)), m_rules(*services.params, *m_machine) {
  // m_rules is built on *m_machine, not on the constructor argument, which is already empty after
  // the move. This works because the class declares m_machine before m_rules; swapping the two
  // members would bind the rules to a null pointer.
  setObjectName("189");
  setWindowTitle(Caption("运动控制", "Motion Control", "運動控制"));
  auto* grid = new QGridLayout(this);
  // One row per axis: the ids of the field, the Go button and the Stop button, then the start
  // value the rules loaded. The same ids are used again in the connections below and in
  // ReadFields, so a change here must be made there too.
  const struct {
    const char* label;
    int field, move, stop;
    double value;
  } axes[] = {{"X:", 1045, 1053, 1009, m_rules.x}, {"Y:", 1047, 1055, 1057, m_rules.y}, {"Z:", 1049, 1058, 1061, m_rules.z}};
  int row = 0;
  for (const auto& a : axes) {
    grid->addWidget(new QLabel(a.label, this), row, 0);
    // Shown with three decimals, so a start value of 30 appears as 30.000.
    auto* edit = new QLineEdit(QString::fromStdString(platform::FormatC("%.3f", a.value)), this);
    edit->setObjectName(QString::number(a.field));
    grid->addWidget(edit, row, 1);
    grid->addWidget(MakeButton(this, a.move, Caption("移动", "Go", "移動")), row, 2);
    grid->addWidget(MakeButton(this, a.stop, Caption("停止", "Stop", "停止")), row, 3);
    ++row;
  }
  grid->addWidget(MakeButton(this, 1479, Caption("急停", "Abort", "急停")), row, 0);
  grid->addWidget(MakeButton(this, 1234, Caption("关闭电机使能", "Kill all", "關閉電機使能")), row, 1);
  grid->addWidget(MakeButton(this, 1236, Caption("打开伺服电源", "Servo on", "開啟伺服電源")), row, 2);
  grid->addWidget(MakeButton(this, 1237, Caption("关闭伺服电源", "Servo off", "關閉伺服電源")), row, 3);
  ++row;
  grid->addWidget(new QLabel(Caption("提示：", "Tip:", "提示："), this), row, 0);
  auto* tip = new QLabel(this);
  tip->setObjectName("1598");
  grid->addWidget(tip, row, 1, 1, 2);
  grid->addWidget(MakeButton(this, 1, Caption("保存", "Save", "儲存")), row, 3);

  m_rules.status = [tip](const std::string& text) {
    tip->setText(QString::fromStdString(text));
    // setText alone only schedules a paint. A servo sequence blocks the event loop in its waits,
    // so without the immediate repaint its intermediate lines would not be seen.
    tip->repaint();
  };
  // The first flag governs Abort and Kill all together, while the two servo buttons have flags of
  // their own. The move, stop and Save buttons are not touched.
  m_rules.enableButtons = [this](bool others, bool servoOn, bool servoOff) {
    for (int id : {1479, 1234}) Control(id)->setEnabled(others);
    Control(1236)->setEnabled(servoOn);
    Control(1237)->setEnabled(servoOff);
  };
  // The cast is unchecked and the lookup is done once, here, so the id must belong to a push
  // button created above.
  const auto on = [this](int id, auto f) {
    connect(static_cast<QPushButton*>(Control(id)), &QPushButton::clicked, this, f);
  };
  // The typed text reaches the rules only through ReadFields, so it has to run before the move, or
  // the axis would go to the position read earlier. The stop buttons need no position and skip it.
  on(1053, [this] { ReadFields(), m_rules.MoveX(); });
  on(1055, [this] { ReadFields(), m_rules.MoveY(); });
  on(1058, [this] { ReadFields(), m_rules.MoveZ(); });
  on(1009, [this] { m_rules.StopX(); });
  on(1057, [this] { m_rules.StopY(); });
  on(1061, [this] { m_rules.StopZ(); });
  on(1479, [this] { m_rules.Abort(); });
  on(1234, [this] { m_rules.KillAll(); });
  on(1236, [this] { m_rules.ServoOn(); });
  on(1237, [this] { m_rules.ServoOff(); });
  on(1, [this] {
    ReadFields();
    // SaveReference does the writing and answers a notice for success or failure alike; the
    // service then presents it.
    m_services.Ask(m_rules.SaveReference());
  });
  // Buttons in a QDialog are auto-default, which lets Enter press them. Save is taken out of that,
  // so Enter in a field does not store the positions.
  static_cast<QPushButton*>(Control(1))->setAutoDefault(false);
}

// The search is recursive and goes by object name; an unknown id gives null.
QWidget* CMotorControlDialog::Control(int id) const { return findChild<QWidget*>(QString::number(id)); }

// Takes over all three positions, even when just one axis is about to move. The fields must exist,
// as the casts are not checked.
void CMotorControlDialog::ReadFields() {
  m_rules.x = FieldNumber(static_cast<QLineEdit*>(Control(1045)));
  m_rules.y = FieldNumber(static_cast<QLineEdit*>(Control(1047)));
  m_rules.z = FieldNumber(static_cast<QLineEdit*>(Control(1049)));
}

// ---- IO status

CIOStatusDialog::CIOStatusDialog(int templateId, const settings::TSettingsServices& services,
                                 std::unique_ptr<settings::IMotionWindowMachine> machine, bool extended,
                                 QWidget* parent)
    : QDialog(parent), m_services(services), m_machine(std::move(machine)), m_extended(extended) {
  setObjectName(QString::number(templateId));
  // The extended window's caption is Chinese in every language.
  setWindowTitle(extended ? QString::fromUtf8("扩展IO") : Caption("IO状态", "IO Status", "IO狀態"));
  // Exactly one of m_exIo and m_io is set for the life of the window. The click handlers and
  // OnTimer rely on this to pick the right rules.
  if (extended) m_exIo = std::make_unique<settings::CExIoStatus>(*m_machine);
  else m_io = std::make_unique<settings::CIoStatus>(*services.params, *m_machine);
  auto* top = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  top->addLayout(grid);
  const auto lamp = [this](int id) {
    auto* l = new QLabel(this);
    l->setObjectName(QString::number(id));
    l->setFixedSize(18, 18);
    // The property holds the lamp's state for Lit, and the colour is what the user sees. Both
    // start dark here and Paint changes them together.
    l->setProperty("lit", false);
    l->setStyleSheet("background: #404040; border-radius: 9px;");
    return l;
  };
  grid->addWidget(new QLabel("IN", this), 0, 0);
  grid->addWidget(new QLabel("OUT", this), 2, 0);
  // The signal of each input and output bit, named over its input lamp and under its
  // output button (the extended IO's bits carry no fixed signals).
  struct TIoSignal {
    const char* simplified;
    const char* english;
    const char* traditional;
  };
  // The index is the bit number. An empty text marks a bit without a named signal, such as input 0
  // or output 5, and gets no caption.
  static const TIoSignal kInputSignals[16] = {
      {"", "", ""},           {"开始", "Start", "開始"},      {"停止", "Stop", "停止"},
      {"光栅", "Curtain", "光柵"}, {"上料完成", "Loaded", "上料完成"}, {"复位", "Reset", "復位"},
      {"安全门", "Safety door", "安全門"}, {"急停", "E-stop", "急停"}, {"真空", "Vacuum", "真空"},
      {"下料完成", "Unloaded", "下料完成"}, {"照   明", "Light", "照   明"}, {"吸附电机", "Suction motor", "吸附電機"},
      {"激光器报警", "Laser alarm", "雷射器報警"}, {"夹紧到位", "Clamped", "夾緊到位"}, {"有料信号", "Material", "有料訊號"},
      {"", "", ""}};
  static const TIoSignal kOutputSignals[16] = {
      {"上料", "Load", "上料"},       {"下料", "Unload", "下料"},   {"红灯", "Red lamp", "紅燈"},
      {"黄灯", "Yellow lamp", "黃燈"}, {"绿灯", "Green lamp", "綠燈"}, {"", "", ""},
      {"光  闸", "Shutter", "光  閘"}, {"蜂鸣", "Buzzer", "蜂鳴"},   {"吸附", "Suction", "吸附"},
      {"照  明", "Light", "照  明"},   {"功率计弹出", "Power meter out", "功率計彈出"},
      {"吸附电机", "Suction motor", "吸附電機"}, {"吹    气", "Blow", "吹    氣"}, {"夹紧治具", "Clamp fixture", "夾緊治具"},
      {"自动化", "Automation", "自動化"}, {"NG", "NG", "NG"}};
  for (int i = 0; i < 16; ++i) {
    const size_t bit = static_cast<size_t>(i);
    QString number = QString::number(i);
    if (!extended && *kInputSignals[bit].simplified)
      number += "\n" + Caption(kInputSignals[bit].simplified, kInputSignals[bit].english, kInputSignals[bit].traditional);
    grid->addWidget(new QLabel(number, this), 0, i + 1, Qt::AlignCenter);
    // Output names go to row 7 because rows 4 to 6 are kept for the second row of lamps and
    // buttons.
    if (!extended && *kOutputSignals[bit].simplified)
      grid->addWidget(new QLabel(Caption(kOutputSignals[bit].simplified, kOutputSignals[bit].english,
                                         kOutputSignals[bit].traditional),
                                 this),
                      7, i + 1, Qt::AlignCenter);
    grid->addWidget(lamp(settings::CIoStatus::kInputLamps[static_cast<size_t>(i)]), 1, i + 1, Qt::AlignCenter);
    grid->addWidget(lamp(settings::CIoStatus::kOutputLamps[static_cast<size_t>(i)]), 2, i + 1, Qt::AlignCenter);
    // The extended window counts its outputs from 1 and the controller's from 0, so bit 0 reads
    // OUT1 in one and OUT0 in the other. Just the caption differs: the click passes the bit i in
    // both.
    auto* b = MakeButton(this, settings::CIoStatus::kOutputButtons[static_cast<size_t>(i)],
                         QString("OUT%1").arg(extended ? i + 1 : i));
    grid->addWidget(b, 3, i + 1);
    connect(b, &QPushButton::clicked, this, [this, i] {
      if (m_io) m_io->ClickOutput(i);
      if (m_exIo) m_exIo->ClickOutput(i);
    });
  }
  // Arm machines of the TeldaVerson kind also show the IO device's word as a second row.
  if (m_io && templateId == 3340) {
    // Set before the first refresh, so that the rules also read the IO device's word and report
    // lamps for the widgets created below.
    m_io->secondRow = true;
    grid->addWidget(new QLabel("IN", this), 4, 0);
    grid->addWidget(new QLabel("OUT", this), 5, 0);
    for (int i = 0; i < 16; ++i) {
      const size_t k = static_cast<size_t>(i);
      grid->addWidget(lamp(settings::CIoStatus::kSecondInputLamps[k]), 4, i + 1, Qt::AlignCenter);
      grid->addWidget(lamp(settings::CIoStatus::kSecondOutputLamps[k]), 5, i + 1, Qt::AlignCenter);
      // The captions run from OUT16 to OUT31, but the click passes the bit within the IO device's
      // word: OUT31 switches bit 15.
      auto* b = MakeButton(this, settings::CIoStatus::kSecondOutputButtons[k], QString("OUT%1").arg(i + 16));
      grid->addWidget(b, 6, i + 1);
      connect(b, &QPushButton::clicked, this, [this, i] { m_io->ClickSecondOutput(i); });
    }
  }
  // The roll-material machines' windows name the two knives' in-place inputs.
  if (m_io && (templateId == 565 || templateId == 652)) {
    auto* knives = new QHBoxLayout;
    top->addLayout(knives);
    for (int k = 0; k < 2; ++k) {
      auto* knife = new QLabel(k == 0 ? Caption("裁刀1抬起到位", "Knife 1 up in place", "裁刀1抬起到位")
                                      : Caption("裁刀2抬起到位", "Knife 2 up in place", "裁刀2抬起到位"),
                               this);
      // The names 2524 and 2525 let showEvent find these labels again and change their text.
      knife->setObjectName(QString::number(2524 + k));
      knives->addWidget(knife);
    }
  }
  if (!extended) {
    auto* motors = new QGroupBox(Caption("电机状态", "Moto Status", "電機狀態"), this);
    auto* g = new QGridLayout(motors);
    const QString columns[] = {Caption("正极限", "Pos limit", "正極限"), Caption("负极限", "Neg limit", "負極限"),
                               Caption("原点", "Zero", "原點"), Caption("报警", "Alarm", "報警")};
    for (int c = 0; c < 4; ++c) g->addWidget(new QLabel(columns[c], motors), 0, c + 1);
    const char* names[] = {"X", "Y", "Z"};
    for (int n = 0; n < 3; ++n) {
      g->addWidget(new QLabel(names[n], motors), n + 1, 0);
      for (int c = 0; c < 4; ++c) {
        // The column order must match the lamp table: positive limit, negative limit, home, alarm.
        QLabel* l = lamp(settings::CIoStatus::kMotorLamps[static_cast<size_t>(n)][static_cast<size_t>(c)]);
        // The lamp helper creates its label on the dialog; moving it into the group keeps it with
        // its layout. Control still finds it, since the search goes through nested children.
        l->setParent(motors);
        g->addWidget(l, n + 1, c + 1);
      }
    }
    top->addWidget(motors);
  }
  // The timer is only prepared here. It starts when the window is shown, so a window that was
  // built but not shown does not query the machine.
  m_timer.setInterval(500);
  connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
}

QWidget* CIOStatusDialog::Control(int id) const { return findChild<QWidget*>(QString::number(id)); }

// An unknown id, or a control that is no lamp, counts as dark: a missing property converts to
// false.
bool CIOStatusDialog::Lit(int control) const {
  QWidget* w = Control(control);
  return w && w->property("lit").toBool();
}

void CIOStatusDialog::Paint(const std::vector<std::pair<int, bool>>& changed) {
  for (const auto& [id, lit] : changed) {
    // An id without a widget in this template is skipped.
    if (QWidget* w = Control(id)) {
      w->setProperty("lit", lit);
      w->setStyleSheet(lit ? "background: #20e020; border-radius: 9px;" : "background: #404040; border-radius: 9px;");
    }
  }
}

void CIOStatusDialog::OnTimer() { Paint(m_io ? m_io->Refresh() : m_exIo->Refresh()); }

void CIOStatusDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A show event can come again while the window is open, for example after it was minimised;
  // restarting a running timer would delay the next refresh.
  if (!m_timer.isActive()) m_timer.start();
  const TDeviceParaInfo& d = m_services.params->DevicePara.Info;
  // Read at each show and not in the constructor, so the parameters in force at that moment
  // decide. Templates without knife labels pass through: the lookup gives null and qobject_cast
  // accepts it.
  if (!m_extended && d.AxisCtrlMode == 2 && m_services.params->CoilAutoProc.Info.CheckKnifeDownUpInplace) {
    if (auto* l = qobject_cast<QLabel*>(Control(2524)))
      l->setText(Caption("裁刀1下降到位", "Knife 1 down in place", "裁刀1下降到位"));
    if (auto* l = qobject_cast<QLabel*>(Control(2525)))
      l->setText(Caption("裁刀2下降到位", "Knife 2 down in place", "裁刀2下降到位"));
  }
}

void CIOStatusDialog::closeEvent(QCloseEvent* event) {
  // Stops the polling, so a closed window that still exists sends no more queries.
  m_timer.stop();
  QDialog::closeEvent(event);
}

// ---- console

CCommandDialog::CCommandDialog(std::function<std::string(const std::string&, int)> query, QWidget* parent)
    : QDialog(parent), m_console(std::move(query)) {
  setObjectName("275");
  setWindowTitle(Caption("运动控制指令", "Motion Command", "運動控制指令"));
  auto* top = new QVBoxLayout(this);
  auto* box = new QGroupBox(Caption("命令窗口", "Command", "命令視窗"), this);
  auto* g = new QGridLayout(box);
  m_command = new QLineEdit(box);
  m_command->setObjectName("1200");
  // The field takes no more than the 255 characters that the console sends, so a typed command is
  // not cut without notice.
  m_command->setMaxLength(static_cast<int>(settings::CControllerConsole::kMaxCommand));
  // The filter sees key presses before the line edit does, which is how Enter is caught ahead of
  // the dialog's own handling.
  m_command->installEventFilter(this);
  g->addWidget(m_command, 0, 0);
  // The traditional resource reads "发送" as well.
  auto* send = MakeButton(box, 1138, Caption("发送", "Execut", "发送"));
  // Without this, Enter elsewhere in the dialog could press the button and send the command again.
  send->setAutoDefault(false);
  g->addWidget(send, 0, 1);
  m_reply = new QTextEdit(box);
  m_reply->setObjectName("1189");
  m_reply->setReadOnly(true);
  g->addWidget(m_reply, 1, 0, 1, 2);
  top->addWidget(box);
  connect(send, &QPushButton::clicked, this, [this] { Send(); });
}

// Each reply replaces the one before. Plain text keeps characters such as < in a reply from being
// taken as markup.
void CCommandDialog::Send() { m_reply->setPlainText(QString::fromStdString(m_console.Send(m_command->text().toStdString()))); }

bool CCommandDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_command && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Return is the main key and Enter the one on the number pad; Qt reports them as different
    // keys.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      Send();
      return true;  // Enter sends and never closes the window
    }
  }
  return QDialog::eventFilter(watched, event);
}
