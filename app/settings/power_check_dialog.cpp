/*
 * Builds the power check window and adapts the cutter to the machine interface that the set-up
 * logic works on. A button click first copies the edits into the set-up's fields, then calls one
 * set-up method and, where that method changes fields, copies them back. Controls are looked up by
 * their number, stored as object name, so the constructor has to create each id that the two copy
 * methods use. The one-key measurement runs on a worker thread, and its results reach the widgets
 * through queued calls.
 */
#include "app/settings/power_check_dialog.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/devices/laser.h"
#include "app/devices/laser_inngu.h"
#include "app/devices/power_check.h"
#include "app/executor/cutter.h"
#include "app/motion/io_device.h"
#include "app/motion/mcc.h"
#include "app/motion/scanner.h"
#include "app/params/para_store.h"
#include "app/res/dialog_texts.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"

namespace {
// A fixed text of the window in the interface language.
QString PowerCheckText(const char* simplified) { return QString::fromUtf8(res::DialogText(simplified)); }
}  // namespace

namespace settings {
namespace {

// Holds references to the parameters and the cutter, so both must outlive it. Controller, scanner,
// IO and lasers are fetched from the cutter at each call and tested for null: without the device a
// command does nothing and a reading gives zero or an empty text.
class CCutterPowerCheckMachine : public IPowerCheckMachine {
 public:
  CCutterPowerCheckMachine(CParaStore& params, DVCutter& cutter, std::function<double()> meter1,
                           std::function<double()> meter2)
      : m_params(params), m_cutter(cutter), m_meter1(std::move(meter1)), m_meter2(std::move(meter2)) {}
  // The zeros are written first, so the caller can calculate with the result even when there is no
  // controller to fill it in.
  void Origin1(double* x, double* y) override {
    *x = *y = 0;
    if (XIMCC* mcc = m_cutter.Mcc()) mcc->GetOrigin1(x, y);
  }
  void Position1(double* x, double* y, double* z) override {
    *x = *y = *z = 0;
    if (XIMCC* mcc = m_cutter.Mcc()) mcc->GetPosition1(x, y, z, nullptr);
  }
  void MoveXY1(double x, double y) override {
    if (XIMCC* mcc = m_cutter.Mcc()) mcc->MoveXY1(x, y);
  }
  void MoveAxis(int axis, double mm) override {
    if (XIMCC* mcc = m_cutter.Mcc()) mcc->MoveAxis(axis, mm);
  }
  bool MovePlatformAndWait(CThreadRunner* runner, double x, double y, double tolerance, int timeoutMs) override {
    return m_cutter.MovePlatformAndWait(runner, x, y, tolerance, timeoutMs) != 0;
  }
  void SetOutputBit(int bit, bool on) override { m_cutter.SetOutputBit(bit, on); }
  // The set-up reads this word, changes single bits and writes it back; without an IO device it
  // starts from 0 and the write is dropped.
  uint32_t ReadExOutputs() override { return m_cutter.IO() ? m_cutter.IO()->ReadOutputs() : 0; }
  void WriteExOutputs(uint32_t word) override {
    if (XIIO* io = m_cutter.IO()) io->WriteOutputs(word);
  }
  std::string LaserName() override { return m_cutter.Laser() ? m_cutter.Laser()->GetName() : ""; }
  // Picks the interface by hardware number, then sets frequency and power. The second laser is
  // touched only when UseDoubleLaser is on, and it gets its channel before the values.
  void SetUpLaser(double power, int hz) override {
    const int hardware = m_params.DeviceFactoryPara.HardwareNumber;
    const bool two = m_params.DevicePara.Info.UseDoubleLaser != 0;
    if (hardware == 26 || hardware == 36) {
      // These machines have no XILaser: their lasers sit on the separate interface.
      if (auto* inngu = dynamic_cast<XILaserInngu*>(m_cutter.InnguLaser())) {
        inngu->SetFrequency(hz);
        inngu->SetPower(power);
      }
      // dynamic_cast gives null both for a missing laser and for one of another type, so either
      // case skips the block.
      if (auto* inngu2 = two ? dynamic_cast<XILaserInngu*>(m_cutter.InnguLaser2()) : nullptr) {
        inngu2->SetChannel(1);
        inngu2->SetFrequency(hz);
        inngu2->SetPower(power);
      }
      return;
    }
    XILaser* first = m_cutter.Laser();
    XILaser* second = two ? m_cutter.Laser2() : nullptr;
    if (first) {
      // Hardware 39 takes the power before the frequency; the other machines here take them the
      // other way round. Keep the two branches apart.
      if (hardware == 39) {
        first->SetPower(power);
        first->SetFrequency(hz);
      } else {
        first->SetFrequency(hz);
        first->SetPower(power);
      }
      // This one laser also needs a pulse width, which comes from DutyCycle as a whole number.
      if (std::string(first->GetName()) == "LASER_EDGEWAVE_SN0910")
        first->SetPulseWidth(static_cast<int>(m_params.ControlPara.Info.DutyCycle));
    }
    if (second) {
      second->SetChannel(1);
      second->SetFrequency(hz);
      second->SetPower(power);
    }
  }
  void SetAnalogPower(double percent) override { m_cutter.SetAnalogPower(percent); }
  void SetCardHead(int head) override {
    if (XIScanner* card = m_cutter.Scanner()) card->SelectHead(head);
  }
  void CardLaser(bool on) override {
    if (XIScanner* card = m_cutter.Scanner()) on ? card->LaserOn() : card->LaserOff();
  }
  // A negative time becomes 0. Cast directly to unsigned, -1 would turn into 4294967295 ms, a wait
  // of about 49 days.
  void Wait(int ms) override { platform::SleepMs(static_cast<uint32_t>(std::max(ms, 0))); }
  double ReadMeter(bool second) override {
    // Asking for the second meter falls back to the first when no second one was supplied; with no
    // meter at all the reading is 0.
    const std::function<double()>& meter = second && m_meter2 ? m_meter2 : m_meter1;
    return meter ? meter() : 0.0;
  }
  // The serial meters that keep the factor themselves take it as their calibration A.
  void SetMeterCaliFactor(double factor) override {
    if (CPowerCheckBase* meter = m_cutter.PowerMeter(1)) meter->SetCalibrationA(factor);
  }
  std::string Query(const std::string& command) override {
    XIMCC* mcc = m_cutter.Mcc();
    if (!mcc) return {};
    // The buffer is zero-filled and one byte longer than the length passed on, which leaves room
    // for the terminator of a 255-character reply.
    char reply[256] = {};
    mcc->Query(reply, 255, command.c_str());
    return reply;
  }

 private:
  CParaStore& m_params;
  DVCutter& m_cutter;
  std::function<double()> m_meter1, m_meter2;
};

}  // namespace

std::unique_ptr<IPowerCheckMachine> MakeCutterPowerCheckMachine(CParaStore& params, DVCutter& cutter,
                                                                std::function<double()> meter1,
                                                                std::function<double()> meter2) {
  return std::make_unique<CCutterPowerCheckMachine>(params, cutter, std::move(meter1), std::move(meter2));
}

}  // namespace settings

namespace {

const char* const kOneKey = "一键获取";

// Three decimals are also what gets stored: the next click reads the edits back into the fields. A
// factor of 5 / 3 is shown as 1.667, and a save then writes 1.667.
QString Number(double v) { return QString::fromStdString(platform::FormatC("%.3f", v)); }

}  // namespace

CPowerCheckNewDlg::CPowerCheckNewDlg(const settings::TSettingsServices& services,
                                     std::unique_ptr<settings::IPowerCheckMachine> machine, QWidget* parent)
    : QDialog(parent), m_services(services), m_machine(std::move(machine)) {
  // Uses the members, since the machine parameter has been moved from. The set-up keeps a
  // reference to *m_machine; it is declared after it in the class and therefore destroyed before
  // it.
  m_setup = std::make_unique<settings::CPowerCheckSetup>(m_services, *m_machine);
  setObjectName(QString::number(m_setup->Template()));
  setWindowTitle(PowerCheckText("功率检测"));
  auto* grid = new QGridLayout(this);
  int row = 0;
  // Places a label and an edit in the current row. A logical column takes two grid columns: column
  // 1 puts the label in cell 2 and the edit in cell 3. row is captured by reference, so the ++row
  // between the calls moves the following controls down. The returned label is null when the text
  // is empty.
  const auto field = [&](int id, const char* label, int column = 0, const char* unit = "") {
    // A field without a label (the known power) has no label cell.
    auto* l = *label ? new QLabel(PowerCheckText(label), this) : nullptr;
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::number(id));
    if (l) grid->addWidget(l, row, column * 2);
    if (*unit) {
      // The unit follows the field in the field's own cell.
      auto* cell = new QHBoxLayout;
      cell->addWidget(e);
      cell->addWidget(new QLabel(PowerCheckText(unit), this));
      grid->addLayout(cell, row, column * 2 + 1);
    } else {
      grid->addWidget(e, row, column * 2 + 1);
    }
    return std::pair{l, e};
  };
  const auto button = [&](int id, const char* text, int column) {
    auto* b = new QPushButton(PowerCheckText(text), this);
    b->setObjectName(QString::number(id));
    grid->addWidget(b, row, column);
    return b;
  };
  const bool two = m_setup->TwoDetectors();
  field(2028, "X：");
  field(2029, "Y：", 1);
  button(1387, "当前位置", 4);
  button(1631, two ? "平台1探头" : "平台探头", 5);
  ++row;
  // The second detector's controls are created on single-detector machines too and merely hidden,
  // because ShowFields and ReadFields access them without a test. Note the numbering: X is 2031
  // and Y is 2030.
  auto row2 = {field(2031, "X："), field(2030, "Y：", 1)};
  auto* cur2 = button(1397, "当前位置", 4);
  auto* move2 = button(1634, "平台2探头", 5);
  for (auto [l, e] : row2) l->setVisible(two), e->setVisible(two);
  cur2->setVisible(two);
  move2->setVisible(two);
  ++row;
  auto [zLabel, zEdit] = field(2035, "Z：");
  zLabel->setObjectName("2167");
  // The reel machines (2 and 3) keep their detector height elsewhere.
  {
    // Wider than TwoDetectors(), which holds for mode 2 alone: mode 3 has the single-detector
    // window, but without the height.
    const int axisMode = services.params->DevicePara.Info.AxisCtrlMode;
    const bool hideZ = axisMode == 2 || axisMode == 3;
    zLabel->setVisible(!hideZ), zEdit->setVisible(!hideZ);
  }
  ++row;
  field(2032, "参考功率：", 0, !two ? "w" : "");
  button(1376, "获取", 2);
  ++row;
  field(2033, "");
  field(2115, "校正系数：", 1);
  auto* calculate = button(1377, "计算", 4);
  // In modes 2 and 3 Save hands the factor to the meter itself, and the calculation from a known
  // power is not offered.
  const int mode = services.params->GlobalPara.Info.NewPowerCheckMode;
  if (mode == 2 || mode == 3) {
    calculate->setVisible(false);
    Control(2033)->setVisible(false);
  }
  ++row;
  field(2025, "检测频次：", 0, !two ? "次" : "");
  field(2037, "功率最大差值：", 1);
  ++row;
  field(2024, "激光稳定时间：", 0, "ms");
  field(2038, "自动补偿公差：", 1);
  ++row;
  field(2039, "功率因子补偿步长：", 0, !two ? "%" : "");
  ++row;
  // Each check box takes a row of its own across three columns; row++ moves on inside the loop.
  for (auto [id, text] : {std::pair{1953, "使用功率自动补偿"}, std::pair{1937, "使用功率检测"}}) {
    auto* c = new QCheckBox(PowerCheckText(text), this);
    c->setObjectName(QString::number(id));
    grid->addWidget(c, row++, 0, 1, 3);
  }
  // On the reel machines the check box for the in-process check appears only with DoubleAdgMode 1
  // or the new contour window. While hidden it still carries the stored value, so a save leaves
  // that setting unchanged.
  const TDeviceParaInfo& d = services.params->DevicePara.Info;
  if (d.AxisCtrlMode == 2 || d.AxisCtrlMode == 3)
    Control(1937)->setVisible(d.DoubleAdgMode == 1 || d.DoubleCutContourNewWindow != 0);
  field(2034, "");
  field(1490, "", 1);
  // The two measured powers, 2034 for the first detector and 1490 for the second, are filled in by
  // showResult and cannot be typed.
  static_cast<QLineEdit*>(Control(2034))->setReadOnly(true);
  static_cast<QLineEdit*>(Control(1490))->setReadOnly(true);
  ++row;
  auto* oneKey = button(2067, kOneKey, 4);
  button(2026, "保存", 5);

  // Called on the worker thread, where widgets must not be touched. The queued call runs in the
  // window's thread, and it captures id and text by value because the worker's string is gone by
  // then.
  m_setup->showResult = [this](int id, const std::string& text) {
    QMetaObject::invokeMethod(this, [this, id, text] {
      static_cast<QLineEdit*>(Control(id))->setText(QString::fromStdString(text));
    }, Qt::QueuedConnection);
  };
  m_setup->ended = [this, oneKey] {
    // The captions of the running and ended measurement are fixed texts, the same in every
    // language.
    QMetaObject::invokeMethod(this, [oneKey] { oneKey->setText(QString::fromUtf8(kOneKey)); }, Qt::QueuedConnection);
  };
  const auto on = [this](int id, auto f) {
    connect(static_cast<QPushButton*>(Control(id)), &QPushButton::clicked, this, f);
  };
  // ReadFields comes first so that typed but unsaved values are not overwritten by the ShowFields
  // at the end. The detector moves and the save change no field and need no ShowFields.
  on(1387, [this] { ReadFields(), m_setup->TakeCurrentPosition(1), ShowFields(); });
  on(1397, [this] { ReadFields(), m_setup->TakeCurrentPosition(2), ShowFields(); });
  on(1631, [this] { ReadFields(), m_setup->MoveToDetector(1); });
  on(1634, [this] { ReadFields(), m_setup->MoveToDetector(2); });
  on(1376, [this] { ReadFields(), m_setup->GetReference(), ShowFields(); });
  on(1377, [this] { ReadFields(), m_setup->Calculate(), ShowFields(); });
  on(2026, [this] { ReadFields(), m_setup->Save(); });
  // OneKey returns true only for a successful start, and only then does the caption change to
  // stop. After a stop the caption goes back through ended, once the worker has finished its end
  // sequence.
  on(2067, [this, oneKey] {
    ReadFields();
    if (m_setup->OneKey()) oneKey->setText(QString::fromUtf8("停止"));
  });
  ShowFields();
}

CPowerCheckNewDlg::~CPowerCheckNewDlg() {
  // On a running measurement this is the stop request, which also switches the laser off.
  if (m_setup->Running()) m_setup->OneKey();
  // The worker uses the machine and the callbacks into this window, so the members must stay until
  // it has finished. Waiting in steps of 10 ms lets the queued calls and other events be handled
  // meanwhile.
  while (m_setup->Running()) {
    QCoreApplication::processEvents();
    m_setup->WaitFinished(10);
  }
}

// Gives null for an unknown id. The callers cast the result without testing it, so a new id must
// be created in the constructor before it is used.
QWidget* CPowerCheckNewDlg::Control(int id) const { return findChild<QWidget*>(QString::number(id)); }

void CPowerCheckNewDlg::ShowFields() {
  const settings::TPowerCheckFields& f = m_setup->fields;
  const auto set = [this](int id, const QString& text) { static_cast<QLineEdit*>(Control(id))->setText(text); };
  set(2028, Number(f.p1x)), set(2029, Number(f.p1y)), set(2031, Number(f.p2x)), set(2030, Number(f.p2y));
  set(2035, Number(f.z)), set(2032, Number(f.refPower)), set(2115, Number(f.caliFactor));
  set(2025, QString::number(f.checkFreq)), set(2037, Number(f.maxOffset)), set(2024, QString::number(f.stabyTime));
  set(2038, Number(f.autoOffset)), set(2039, Number(f.autoOffsetStep)), set(2033, Number(f.knownPower));
  static_cast<QCheckBox*>(Control(1953))->setChecked(f.useAutoOffset != 0);
  static_cast<QCheckBox*>(Control(1937))->setChecked(f.processPowerCheck != 0);
}

void CPowerCheckNewDlg::ReadFields() {
  settings::TPowerCheckFields& f = m_setup->fields;
  const auto get = [this](int id) {
    // The result of ParseReal is not used; the 0 is what a text yields if no number is written to
    // v.
    double v = 0;
    platform::ParseReal(static_cast<QLineEdit*>(Control(id))->text().trimmed().toStdString(), v);
    return v;
  };
  f.p1x = get(2028), f.p1y = get(2029), f.p2x = get(2031), f.p2y = get(2030), f.z = get(2035);
  // The count and the stabilising time are whole numbers: the cast cuts the decimals off, so 2.9
  // becomes 2.
  f.refPower = get(2032), f.caliFactor = get(2115), f.checkFreq = static_cast<int>(get(2025));
  f.maxOffset = get(2037), f.stabyTime = static_cast<int>(get(2024)), f.autoOffset = get(2038);
  f.autoOffsetStep = get(2039), f.knownPower = get(2033);
  f.useAutoOffset = static_cast<QCheckBox*>(Control(1953))->isChecked() ? 1 : 0;
  f.processPowerCheck = static_cast<QCheckBox*>(Control(1937))->isChecked() ? 1 : 0;
}
