/*
 * Shows and edits the displacement sensor settings and connects their rules to the hardware. The
 * dialog's CDisplacementSensorSetup holds the working values: ReadControls moves typed text into
 * them, ShowValues writes them back to the widgets, and the buttons call the set-up in between.
 * The set-up reaches the sensor and the stage through a machine object, whose cutter version is
 * made here. Widgets are found by their numeric objectName, so the ids must agree between the
 * constructor, ShowValues and ReadControls.
 */
#include "app/settings/displacement_sensor_dialog.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/devices/displacement_sensor.h"
#include "app/executor/cutter.h"
#include "app/motion/mcc.h"
#include "app/params/para_store.h"
#include "app/settings/settings_texts.h"
#include "platform/core/text.h"

namespace settings {
namespace {

// Keeps references to the parameters and the cutter, so both must outlive it. The controller
// pointer is fetched again for each call and may be null, in which case positions read as 0 and
// moves do nothing.
class CCutterSensorMachine : public ISensorMachine {
 public:
  CCutterSensorMachine(CParaStore& params, DVCutter& cutter) : m_params(params), m_cutter(cutter) {}
  double ReadHeight() override {
    // The executor's sensor when the machine has one (UseDisplacementSensor).
    if (CDisplacementSensorBase* sensor = m_cutter.DisplacementSensor()) return sensor->ReadHeight();
    // One attempt only: once m_sensor exists, a failed Open is not repeated, and later readings
    // return 0 through m_open.
    if (!m_sensor) {
      // Opened on first use: a window that only teaches positions needs no sensor.
      // The kind the executor makes: type 0 the SD33, any other the "%01#RMD" sensor.
      if (m_params.GlobalPara.Info.DisplacementSensorType == 0) m_sensor = std::make_unique<CDisplacementSensorZhonghaoSD33>();
      else m_sensor = std::make_unique<CDisplacementSensor>();
      const TDeviceParaInfo& d = m_params.DevicePara.Info;
      m_open = m_sensor->Open(d.DisplaymentSensorPort, d.DisplaymentSensorSerial.Get(), 0) != 0;
    }
    return m_open ? m_sensor->ReadHeight() : 0.0;
  }
  void Origin(int platform, double* x, double* y) override {
    *x = *y = 0;
    if (XIMCC* mcc = m_cutter.Mcc()) platform == 2 ? mcc->GetOrigin2(x, y) : mcc->GetOrigin1(x, y);
  }
  void Position(int platform, double* x, double* y) override {
    *x = *y = 0;
    XIMCC* mcc = m_cutter.Mcc();
    if (!mcc) return;
    if (platform == 2) mcc->GetPosition2(x, y, nullptr, nullptr);
    else mcc->GetPosition1(x, y, nullptr, nullptr);
  }
  void MoveXY(int platform, double x, double y) override {
    if (XIMCC* mcc = m_cutter.Mcc()) platform == 2 ? mcc->MoveXY2(x, y) : mcc->MoveXY1(x, y);
  }

 private:
  CParaStore& m_params;
  DVCutter& m_cutter;
  std::unique_ptr<CDisplacementSensorBase> m_sensor;
  bool m_open = false;
};

}  // namespace

std::unique_ptr<ISensorMachine> MakeCutterSensorMachine(CParaStore& params, DVCutter& cutter) {
  return std::make_unique<CCutterSensorMachine>(params, cutter);
}

}  // namespace settings

namespace {

// Per platform and position: X field, Y field, "current" button, "move" button.
constexpr int kRows[8][4] = {{2028, 2029, 1387, 1631}, {2031, 2030, 1388, 1632}, {2033, 2032, 1389, 1633},
                             {2035, 2034, 1390, 1634}, {2037, 2036, 1391, 1635}, {2039, 2038, 1392, 1636},
                             {2041, 2040, 1393, 1637}, {2043, 2042, 1394, 1638}};

// Three decimals here also limit what ReadControls takes back: 1.23456 is shown as 1.235 and read
// as 1.235.
QString Fixed(double v) { return QString::fromStdString(platform::FormatC("%.3f", v)); }

}  // namespace

// m_setup is given a reference to *m_machine, so m_machine has to stay declared before it: it is
// then built first and destroyed last. The machine must not be null.
CDisplacementSensorDlg::CDisplacementSensorDlg(const settings::TSettingsServices& services,
                                               std::unique_ptr<settings::ISensorMachine> machine, QWidget* parent)
    : QDialog(parent), m_machine(std::move(machine)), m_setup(*services.params, *m_machine) {
  setObjectName("487");
  setWindowTitle(QString::fromUtf8("位移传感器测高"));
  auto* grid = new QGridLayout(this);
  const auto edit = [this, grid](int id, int row, int column) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::number(id));
    grid->addWidget(e, row, column);
    return e;
  };
  const auto button = [this, grid](int id, const char* text, int row, int column) {
    auto* b = new QPushButton(QString::fromUtf8(text), this);
    b->setObjectName(QString::number(id));
    // Without this, Enter in a line edit could press one of the buttons, as push buttons in a
    // QDialog are auto-default.
    b->setAutoDefault(false);
    grid->addWidget(b, row, column);
    return b;
  };
  grid->addWidget(new QLabel(QString::fromUtf8("基准高度："), this), 0, 0);
  edit(2052, 0, 1);
  button(1376, "获取", 0, 2);
  grid->addWidget(new QLabel(QString::fromUtf8("基准高度："), this), 1, 0);
  edit(2053, 1, 1);
  button(1377, "获取", 1, 2);
  grid->addWidget(new QLabel(QString::fromUtf8("检测公差："), this), 2, 0);
  edit(2057, 2, 1);
  auto* use = new QCheckBox(QString::fromUtf8("使用测高检测"), this);
  use->setObjectName("1937");
  grid->addWidget(use, 2, 2);
  grid->addWidget(new QLabel(QString::fromUtf8("检测位置选择："), this), 3, 0);
  auto* list = new QComboBox(this);
  list->setObjectName("2620");
  for (const char* t : {"1个位置检测", "2个位置检测", "3个位置检测", "4个位置检测"}) list->addItem(QString::fromUtf8(t));
  grid->addWidget(list, 3, 1);
  for (int r = 0; r < 8; ++r) {
    // Row 5 gives platform 2, position 2; both are 1-based, as the set-up expects.
    const int platform = r / 4 + 1, position = r % 4 + 1;
    grid->addWidget(new QLabel(QString("%1-%2").arg(platform).arg(position), this), 4 + r, 0);
    // The X id is not always the lower one (2028 and 2029, but then 2031 and 2030), so take ids
    // from the table and don't compute them.
    edit(kRows[r][0], 4 + r, 1);
    edit(kRows[r][1], 4 + r, 2);
    connect(button(kRows[r][2], "当前位置", 4 + r, 3), &QPushButton::clicked, this, [this, platform, position] {
      // ShowValues redraws the whole window from the set-up, so text typed elsewhere and not yet
      // read gives way to the stored values.
      m_setup.TakeCurrentPosition(platform, position);
      ShowValues();
    });
    // Goes to the position held in the set-up; text typed since the last ReadControls has no
    // effect on the move.
    connect(button(kRows[r][3], "移动位置", 4 + r, 4), &QPushButton::clicked, this,
            [this, platform, position] { m_setup.MoveToPosition(platform, position); });
  }
  connect(static_cast<QPushButton*>(Control(1376)), &QPushButton::clicked, this, [this] {
    // ReadControls comes first so that typed values survive the ShowValues that follows the
    // measurement.
    ReadControls(), m_setup.GetBase(1), ShowValues();
  });
  connect(static_cast<QPushButton*>(Control(1377)), &QPushButton::clicked, this, [this] {
    ReadControls(), m_setup.GetBase(2), ShowValues();
  });
  connect(button(1612, "保存", 12, 4), &QPushButton::clicked, this, [this] {
    ReadControls();
    // The save is neither confirmed nor checked.
    m_setup.Save();
  });
  ShowValues();
}

// Gives null for an id without a widget, so each id used in this class needs its control made in
// the constructor.
QWidget* CDisplacementSensorDlg::Control(int id) const { return findChild<QWidget*>(QString::number(id)); }

void CDisplacementSensorDlg::ShowValues() {
  const settings::TSensorValues& v = m_setup.values;
  static_cast<QLineEdit*>(Control(2052))->setText(Fixed(v.base1));
  static_cast<QLineEdit*>(Control(2053))->setText(Fixed(v.base2));
  static_cast<QLineEdit*>(Control(2057))->setText(Fixed(v.tolerance));
  static_cast<QCheckBox*>(Control(1937))->setChecked(v.use != 0);
  // A stored index outside the list still selects an entry: 7 shows the fourth, and the next
  // ReadControls takes 3 into the values.
  static_cast<QComboBox*>(Control(2620))->setCurrentIndex(std::clamp(v.positions, 0, 3));
  for (int r = 0; r < 8; ++r) {
    const auto& p = v.points[static_cast<size_t>(r / 4)][static_cast<size_t>(r % 4)];
    static_cast<QLineEdit*>(Control(kRows[r][0]))->setText(Fixed(p[0]));
    static_cast<QLineEdit*>(Control(kRows[r][1]))->setText(Fixed(p[1]));
  }
}

void CDisplacementSensorDlg::ReadControls() {
  settings::TSensorValues& v = m_setup.values;
  const auto get = [this](int id) {
    double value = 0;
    platform::ParseReal(static_cast<QLineEdit*>(Control(id))->text().trimmed().toStdString(), value);
    return value;
  };
  v.base1 = get(2052), v.base2 = get(2053), v.tolerance = get(2057);
  v.use = static_cast<QCheckBox*>(Control(1937))->isChecked() ? 1 : 0;
  v.positions = static_cast<QComboBox*>(Control(2620))->currentIndex();
  for (int r = 0; r < 8; ++r) {
    auto& p = v.points[static_cast<size_t>(r / 4)][static_cast<size_t>(r % 4)];
    p = {get(kRows[r][0]), get(kRows[r][1])};
  }
}
