#include "app/settings/sharpness_focus_dialog.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "app/executor/cutter.h"
#include "app/motion/mcc.h"
#include "app/motion/vision_device.h"
#include "app/params/para_store.h"
#include "app/res/dialog_texts.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"

namespace {
// A fixed text of the window in the interface language.
QString SharpnessText(const char* simplified) { return QString::fromUtf8(res::DialogText(simplified)); }
}  // namespace

namespace settings {
namespace {

class CCutterSharpnessMachine : public ISharpnessMachine {
 public:
  CCutterSharpnessMachine(CParaStore& params, DVCutter& cutter, std::function<void(double)> showBoardThickness)
      : m_params(params), m_cutter(cutter), m_showBoardThickness(std::move(showBoardThickness)) {}
  int Axis() const {
    if (m_params.DevicePara.Info.AxisCtrlMode == 2) return m_cutter.CurrentHead() == 2 ? 6 : 5;
    return 3;
  }
  void ShowCamera() override {
    if (XIIR* vision = m_cutter.Vision()) vision->Show(1, 3);
  }
  bool MoveZAndWait(CThreadRunner* runner, double z, double tolerance, int timeoutMs) override {
    return m_cutter.MoveAxisAndWait(runner, Axis(), z, tolerance, timeoutMs) != 0;
  }
  void MoveZ(double z) override {
    const int mode = m_params.DevicePara.Info.AxisCtrlMode;
    XIMCC* mcc = (mode == 6 || mode == 8) ? m_cutter.Mcc2() : m_cutter.Mcc();
    if (mcc) mcc->MoveAxis(Axis(), z);
  }
  bool ZOnLimit() override { return m_cutter.IsAxisOnLimit(Axis()); }
  double Sharpness() override {
    double value = 0;
    if (XIIR* vision = m_cutter.Vision()) vision->GetImageSharpnessValue(&value);
    return value;
  }
  double CurrentZ() override {
    double x = 0, y = 0, z = 0;
    m_cutter.GetPlatformPosition(&x, &y, &z);
    return z;
  }
  void Wait(int ms) override { platform::SleepMs(static_cast<uint32_t>(std::max(ms, 0))); }
  int CurrentHead() override { return m_cutter.CurrentHead(); }
  int CurrentPlatform() override { return m_cutter.CurrentPlatform(); }
  void ReselectPlatform() override { m_cutter.SelectPlatform(m_cutter.CurrentPlatform()); }
  void SetPanelThickness(double mm) override {
    if (m_showBoardThickness) m_showBoardThickness(mm);
  }

 private:
  CParaStore& m_params;
  DVCutter& m_cutter;
  std::function<void(double)> m_showBoardThickness;
};

}  // namespace

std::unique_ptr<ISharpnessMachine> MakeCutterSharpnessMachine(CParaStore& params, DVCutter& cutter,
                                                              std::function<void(double mm)> showBoardThickness) {
  return std::make_unique<CCutterSharpnessMachine>(params, cutter, std::move(showBoardThickness));
}

}  // namespace settings

namespace {
QString Fixed4(double v) { return QString::fromStdString(platform::FormatC("%.4f", v)); }
}  // namespace

CSharpessAutoFocusDlg::CSharpessAutoFocusDlg(const settings::TSettingsServices& services,
                                             std::unique_ptr<settings::ISharpnessMachine> machine, QWidget* parent)
    : QDialog(parent), m_machine(std::move(machine)) {
  m_focus = std::make_unique<settings::CSharpnessFocus>(services, *m_machine);
  setObjectName("507");
  setWindowTitle(SharpnessText("自动寻找焦点"));
  auto* grid = new QGridLayout(this);
  const auto edit = [this, grid](int id, int row, int column) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::number(id));
    grid->addWidget(e, row, column);
    return e;
  };
  const auto button = [this, grid](int id, const char* text, int row, int column) {
    auto* b = new QPushButton(SharpnessText(text), this);
    b->setObjectName(QString::number(id));
    b->setAutoDefault(false);
    grid->addWidget(b, row, column);
    return b;
  };
  grid->addWidget(new QLabel(SharpnessText("焦点范围："), this), 0, 0);
  edit(1088, 0, 1);
  button(1134, "当前位置", 0, 2);
  grid->addWidget(new QLabel(SharpnessText("到："), this), 1, 0);
  edit(1095, 1, 1);
  button(1137, "当前位置", 1, 2);
  grid->addWidget(new QLabel(SharpnessText("步长："), this), 2, 0);
  edit(1104, 2, 1);
  grid->addWidget(new QLabel(SharpnessText("识别公差："), this), 3, 0);
  edit(1106, 3, 1);
  grid->addWidget(new QLabel(SharpnessText("相机清晰位置："), this), 4, 0);
  edit(1162, 4, 1);
  button(1376, "移动", 4, 2);
  auto* bar = new QProgressBar(this);
  bar->setObjectName("2056");
  bar->setRange(0, 100);
  grid->addWidget(bar, 5, 0, 1, 2);
  auto* percent = new QLabel("0%", this);
  percent->setObjectName("1151");
  grid->addWidget(percent, 5, 2);
  auto* run = button(2100, "执行", 6, 0);
  auto* stop = button(1158, "停止", 6, 1);
  stop->setEnabled(false);
  button(1612, "同步焦点并保存", 7, 0);
  button(1613, "同步板子厚度", 7, 1);

  m_focus->progress = [this, bar, percent](int p) {
    QMetaObject::invokeMethod(this, [bar, percent, p] {
      bar->setValue(p);
      percent->setText(QString("%1%").arg(p));
    }, Qt::QueuedConnection);
  };
  // A found focus or a start already sharp gives Run back; after the limit or a search
  // without both edges Run stays off until the operator presses Stop.
  m_focus->ended = [this, run, stop](std::optional<double> sharp, bool runAgain) {
    QMetaObject::invokeMethod(this, [this, run, stop, sharp, runAgain] {
      if (sharp) static_cast<QLineEdit*>(Control(1162))->setText(Fixed4(*sharp));
      if (!runAgain) return;
      run->setEnabled(true);
      stop->setEnabled(false);
    }, Qt::QueuedConnection);
  };
  connect(run, &QPushButton::clicked, this, [this, run, stop] {
    ReadControls();
    if (m_focus->Start()) {
      run->setEnabled(false);
      stop->setEnabled(true);
    }
  });
  connect(stop, &QPushButton::clicked, this, [this, run, stop] {
    m_focus->Stop();
    run->setEnabled(true);
    stop->setEnabled(false);
  });
  connect(static_cast<QPushButton*>(Control(1134)), &QPushButton::clicked, this, [this] {
    static_cast<QLineEdit*>(Control(1088))->setText(Fixed4(m_machine->CurrentZ()));
  });
  connect(static_cast<QPushButton*>(Control(1137)), &QPushButton::clicked, this, [this] {
    static_cast<QLineEdit*>(Control(1095))->setText(Fixed4(m_machine->CurrentZ()));
  });
  connect(static_cast<QPushButton*>(Control(1376)), &QPushButton::clicked, this, [this] {
    double z = 0;
    platform::ParseReal(static_cast<QLineEdit*>(Control(1162))->text().trimmed().toStdString(), z);
    m_machine->MoveZ(z);
  });
  connect(static_cast<QPushButton*>(Control(1612)), &QPushButton::clicked, this, [this] {
    ReadControls();
    m_focus->SynchronizeFocus();
  });
  connect(static_cast<QPushButton*>(Control(1613)), &QPushButton::clicked, this, [this] {
    ReadControls();
    m_focus->SynchronizeThickness();
  });
  ShowValues();
}

CSharpessAutoFocusDlg::~CSharpessAutoFocusDlg() {
  m_focus->Stop();
  while (m_focus->Running()) {
    QCoreApplication::processEvents();
    m_focus->WaitFinished(10);
  }
}

QWidget* CSharpessAutoFocusDlg::Control(int id) const { return findChild<QWidget*>(QString::number(id)); }

void CSharpessAutoFocusDlg::ShowValues() {
  static_cast<QLineEdit*>(Control(1088))->setText(Fixed4(m_focus->start));
  static_cast<QLineEdit*>(Control(1095))->setText(Fixed4(m_focus->end));
  static_cast<QLineEdit*>(Control(1104))->setText(Fixed4(m_focus->step));
  static_cast<QLineEdit*>(Control(1106))->setText(Fixed4(m_focus->tolerance));
  static_cast<QLineEdit*>(Control(1162))->setText(Fixed4(m_focus->sharp));
}

void CSharpessAutoFocusDlg::ReadControls() {
  const auto get = [this](int id) {
    double v = 0;
    platform::ParseReal(static_cast<QLineEdit*>(Control(id))->text().trimmed().toStdString(), v);
    return v;
  };
  m_focus->start = get(1088), m_focus->end = get(1095), m_focus->step = get(1104);
  m_focus->tolerance = get(1106), m_focus->sharp = get(1162);
}
