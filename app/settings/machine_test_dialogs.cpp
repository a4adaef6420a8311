/*
 * Builds three test windows, for moves, platform interference and repeated cutting, and connects
 * their fields and buttons to test objects that do the work. Each control carries its number as
 * object name, and Control finds it again by that number. A start button copies the field texts
 * into the test object before starting it; results come back through callbacks that are queued to
 * the window's thread. The destructors wait until the run has ended, because it still uses objects
 * the window owns.
 */
#include "app/settings/machine_test_dialogs.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "app/executor/cutter.h"
#include "app/motion/mcc.h"
#include "app/motion/scanner.h"
#include "app/params/para_store.h"
#include "app/res/string_table.h"
#include "platform/core/text.h"

namespace settings {
namespace {

// Passes the stage calls of the tests on to the real cutter, turning its int results into bool.
// The cutter is held by reference and must outlive the stage.
class CCutterTestStage : public IMachineTestStage {
 public:
  CCutterTestStage(DVCutter& cutter, std::function<bool(int)> takeMotorAlarm)
      : m_cutter(cutter), m_takeMotorAlarm(std::move(takeMotorAlarm)) {}
  bool MovePlatformAndWait(CThreadRunner* runner, double x, double y, double tolerance, int timeoutMs) override {
    return m_cutter.MovePlatformAndWait(runner, x, y, tolerance, timeoutMs) != 0;
  }
  bool MoveAxisAndWait(CThreadRunner* runner, int axis, double mm, double tolerance, int timeoutMs) override {
    return m_cutter.MoveAxisAndWait(runner, axis, mm, tolerance, timeoutMs) != 0;
  }
  // Negative times become 0 first; cast directly, -1 would turn into a wait of 4294967295.
  void Wait(int ms) override { m_cutter.WaitWithMessages(static_cast<uint32_t>(std::max(ms, 0))); }
  void CardLaser(bool on) override {
    // Does nothing when the cutter has no scanner card.
    if (XIScanner* card = m_cutter.Scanner()) on ? card->LaserOn() : card->LaserOff();
  }
  // An empty callback means no alarm; calling it without this check would throw.
  bool TakeMotorAlarm(int axis) override { return m_takeMotorAlarm && m_takeMotorAlarm(axis); }

 private:
  DVCutter& m_cutter;
  std::function<bool(int)> m_takeMotorAlarm;
};

}  // namespace

std::unique_ptr<IMachineTestStage> MakeCutterTestStage(DVCutter& cutter, std::function<bool(int)> takeMotorAlarm) {
  return std::make_unique<CCutterTestStage>(cutter, std::move(takeMotorAlarm));
}

}  // namespace settings

namespace {

// A field takes two grid columns, label then edit: field column 2 fills grid columns 4 and 5.
// AddButton counts plain grid columns, which is why the buttons beside three fields use column 6.
QLineEdit* AddField(QWidget* parent, QGridLayout* grid, int row, int column, int id, const char* label,
                    const QString& value) {
  grid->addWidget(new QLabel(QString::fromUtf8(label), parent), row, column * 2);
  auto* e = new QLineEdit(value, parent);
  e->setObjectName(QString::number(id));
  grid->addWidget(e, row, column * 2 + 1);
  return e;
}

QPushButton* AddButton(QWidget* parent, QGridLayout* grid, int row, int column, int id, const char* text) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  b->setObjectName(QString::number(id));
  // Buttons in a dialog are auto-default otherwise, and Enter in a field would press one of them.
  b->setAutoDefault(false);
  grid->addWidget(b, row, column);
  return b;
}

// A caption in the window's language, in the argument order simplified Chinese,
// English, traditional Chinese.
const char* Pick(int language, const char* simplified, const char* english, const char* traditional) {
  return res::SelectLangText(language, simplified, english, traditional);
}

// The widget must be an existing line edit, since the cast is unchecked. The value starts at 0 for
// a text that gives no number.
double Number(QWidget* w) {
  double v = 0;
  platform::ParseReal(static_cast<QLineEdit*>(w)->text().trimmed().toStdString(), v);
  return v;
}

}  // namespace

// ---- move test

CTestDialog::CTestDialog(const settings::TSettingsServices& services,
                         std::unique_ptr<settings::IMachineTestStage> stage, QWidget* parent)
    : QDialog(parent), m_services(services), m_stage(std::move(stage)) {
  // The test object works on the stage by reference, so the stage must stay alive as long as it
  // does.
  m_test = std::make_unique<settings::CMoveTest>(*services.params, *m_stage);
  setObjectName("231");
  const int lang = services.params->Settings.Info.Language;
  setWindowTitle(QString::fromUtf8(Pick(lang, "移动测试", "Move Test", "移動測試")));
  auto* grid = new QGridLayout(this);
  const QString zero = "0.000";
  const char* current = Pick(lang, "当前位置", "Cur pos", "當前位置");
  AddField(this, grid, 0, 0, 1528, "X1:", zero), AddField(this, grid, 0, 1, 1529, "Y1:", zero);
  AddField(this, grid, 0, 2, 1213, "Z1:", zero), AddButton(this, grid, 0, 6, 1134, current);
  AddField(this, grid, 1, 0, 1530, "X2:", zero), AddField(this, grid, 1, 1, 1531, "Y2:", zero);
  AddField(this, grid, 1, 2, 1042, "Z2:", zero), AddButton(this, grid, 1, 6, 1137, current);
  AddField(this, grid, 2, 0, 1233, Pick(lang, "移动次数：", "Count:", "移動次數："), "30");
  AddField(this, grid, 2, 1, 1235, Pick(lang, "延时：", "Delay:", "延時："), "50");
  for (int i = 0; i < 3; ++i) {
    const char* label = i == 0 ? Pick(lang, "报警 X:", "Alarm X:", "報警 X:") : i == 1 ? "Y:" : "Z:";
    QLineEdit* alarm = AddField(this, grid, 3, i, 1590 + i, label, "0");
    alarm->setReadOnly(true);
  }
  auto* status = new QLabel("1/20", this);
  status->setObjectName("1532");
  grid->addWidget(status, 4, 0, 1, 4);
  AddButton(this, grid, 5, 0, 1001, Pick(lang, "运行", "Run", "運行"));
  AddButton(this, grid, 5, 1, 1009, Pick(lang, "停止", "Stop", "停止"));
  AddButton(this, grid, 5, 2, 1381, Pick(lang, "移动切割", "Move cut", "移動切割"));
  AddButton(this, grid, 5, 3, 1593, Pick(lang, "清除报警次数", "Clear alarm", "清除報警次數"));
  AddButton(this, grid, 5, 5, 2, Pick(lang, "退出", "Exit", "退出"));
  m_test->status = [this, status](const std::string& text) {
    // The text is captured by value because the queued call runs later, when the callback's
    // argument is gone. With the window as context, a call still waiting is dropped if the window
    // is destroyed.
    QMetaObject::invokeMethod(this, [status, text] { status->setText(QString::fromStdString(text)); },
                              Qt::QueuedConnection);
  };
  m_test->finished = [this] {
    QMetaObject::invokeMethod(this, [this] {
      // Copies the alarm counts of the finished run into the three read-only fields 1590 to 1592.
      for (int i = 0; i < 3; ++i)
        static_cast<QLineEdit*>(Control(1590 + i))->setText(QString::number(m_test->alarms[static_cast<size_t>(i)]));
    }, Qt::QueuedConnection);
  };
  const auto on = [this](int id, auto f) {
    connect(static_cast<QPushButton*>(Control(id)), &QPushButton::clicked, this, f);
  };
  on(1134, [this] { CurrentPosition(1); });
  on(1137, [this] { CurrentPosition(2); });
  on(1001, [this] {
    // The comma keeps both calls under the condition: during a run the fields are neither read
    // into the test nor is it started again.
    if (!m_test->Running()) ReadControls(), m_test->Start(false);
  });
  on(1381, [this] {
    if (!m_test->Running()) ReadControls(), m_test->Start(true);
  });
  on(1009, [this] { m_test->Stop(); });
  on(1593, [this] {
    // Only the fields are set to zero here; the next start reads them back into the test's counts
    // through ReadControls.
    for (int i = 0; i < 3; ++i) static_cast<QLineEdit*>(Control(1590 + i))->setText("0");
  });
  on(2, [this] { close(); });
}

// Events are handled between the short waits, so the window's thread stays responsive until the
// run ends. Leaving earlier would destroy the stage under a running test.
CTestDialog::~CTestDialog() {
  m_test->Stop();
  while (m_test->Running()) {
    QCoreApplication::processEvents();
    m_test->WaitFinished(10);
  }
}

QWidget* CTestDialog::Control(int id) const { return findChild<QWidget*>(QString::number(id)); }

// Closing asks the run to stop but does not wait for it; the destructor does the waiting.
void CTestDialog::closeEvent(QCloseEvent* event) {
  m_test->Stop();
  QDialog::closeEvent(event);
}

// Must not be called during a run, as it overwrites the values the test works with. The counts and
// the delay lose their decimals: 2.9 becomes 2.
void CTestDialog::ReadControls() {
  settings::CMoveTest& t = *m_test;
  t.x1 = Number(Control(1528)), t.y1 = Number(Control(1529)), t.z1 = Number(Control(1213));
  t.x2 = Number(Control(1530)), t.y2 = Number(Control(1531)), t.z2 = Number(Control(1042));
  t.count = static_cast<int>(Number(Control(1233)));
  t.delayMs = static_cast<int>(Number(Control(1235)));
  // The alarm counts go in as well, so they carry on from what the fields show.
  for (int i = 0; i < 3; ++i) t.alarms[static_cast<size_t>(i)] = static_cast<int>(Number(Control(1590 + i)));
}

// Fills the X, Y and Z fields of point 1 or 2 from the machine; another number would index outside
// the table. Without a cutter the fields keep their texts.
void CTestDialog::CurrentPosition(int point) {
  DVCutter* cutter = m_services.cutter;
  if (!cutter) return;
  double x = 0, y = 0, z = 0;
  cutter->GetPlatformPosition(&x, &y, &z);
  const int mode = m_services.params->DevicePara.Info.AxisCtrlMode;
  // In these two modes, while platform 1 is current, the Z value is taken from axis 3 of the
  // motion card and replaces the one just read.
  if ((mode == 6 || mode == 8) && cutter->CurrentPlatform() == 1 && cutter->Mcc()) cutter->Mcc()->GetAxisPosition(3, &z);
  const int ids[2][3] = {{1528, 1529, 1213}, {1530, 1531, 1042}};
  const double values[3] = {x, y, z};
  for (int i = 0; i < 3; ++i)
    static_cast<QLineEdit*>(Control(ids[point - 1][i]))->setText(QString::fromStdString(platform::FormatC("%.3f", values[i])));
}

// ---- interference test

CInterfereMoveTest::CInterfereMoveTest(std::unique_ptr<settings::IMachineTestStage> stage, QWidget* parent)
    : QDialog(parent), m_stage(std::move(stage)) {
  m_test = std::make_unique<settings::CInterferenceTest>(*m_stage);
  setObjectName("238");
  setWindowTitle(QString::fromUtf8("平台干涉运动测试"));
  auto* grid = new QGridLayout(this);
  AddField(this, grid, 0, 0, 1594, "初始位置：", "0");
  AddField(this, grid, 1, 0, 1595, "目标位置：", "600");
  AddField(this, grid, 2, 0, 1373, "步长：", "20");
  AddField(this, grid, 3, 0, 1235, "单步延时：", "3500");
  auto* x = new QRadioButton(QString::fromUtf8("X轴"), this);
  x->setObjectName("1596");
  // Set before the toggled handlers are connected, so this does not touch axisChoice; only later
  // clicks do.
  x->setChecked(true);
  auto* y = new QRadioButton(QString::fromUtf8("Y轴"), this);
  y->setObjectName("1597");
  grid->addWidget(x, 4, 0);
  grid->addWidget(y, 4, 1);
  auto* start = AddButton(this, grid, 5, 0, 1001, "开始");
  AddButton(this, grid, 5, 1, 1009, "停止");
  // Start is enabled again from the window's thread once the test reports its end.
  m_test->done = [this, start] { QMetaObject::invokeMethod(this, [start] { start->setEnabled(true); }, Qt::QueuedConnection); };
  // Switching radio buttons fires toggled on both, so each handler reacts only to being switched
  // on.
  connect(x, &QRadioButton::toggled, this, [this](bool on) {
    if (on) m_test->axisChoice = 0;
  });
  connect(y, &QRadioButton::toggled, this, [this](bool on) {
    if (on) m_test->axisChoice = 1;
  });
  connect(start, &QPushButton::clicked, this, [this, start] {
    m_test->start = Number(Control(1594));
    m_test->target = Number(Control(1595));
    m_test->step = Number(Control(1373));
    m_test->delayMs = static_cast<int>(Number(Control(1235)));
    // The button goes grey only when Start reports success; after a refusal it can be pressed
    // again.
    if (!m_test->Running() && m_test->Start()) start->setEnabled(false);
  });
  connect(static_cast<QPushButton*>(Control(1009)), &QPushButton::clicked, this, [this, start] {
    if (m_test->Running()) {
      m_test->Stop();
      start->setEnabled(true);
    }
  });
}

// Same wait as in the move test: the stage must outlast the run.
CInterfereMoveTest::~CInterfereMoveTest() {
  m_test->Stop();
  while (m_test->Running()) {
    QCoreApplication::processEvents();
    m_test->WaitFinished(10);
  }
}

QWidget* CInterfereMoveTest::Control(int id) const { return findChild<QWidget*>(QString::number(id)); }

// ---- cut test

CCutTestDlg::CCutTestDlg(const settings::TSettingsServices& services, std::unique_ptr<settings::ICutTestPanel> panel,
                         QWidget* parent)
    : QDialog(parent), m_services(services), m_panel(std::move(panel)) {
  m_test = std::make_unique<settings::CCutTest>(*services.params, *m_panel);
  const int lang = services.params->Settings.Info.Language;
  setObjectName("260");
  setWindowTitle(QString::fromUtf8(Pick(lang, "循环切割", "Cut Test", "迴圈切割")));
  auto* grid = new QGridLayout(this);
  auto* count = AddField(this, grid, 0, 0, 1759, Pick(lang, "切割次数：", "Count:", "切割次數："), "10000");
  AddField(this, grid, 1, 0, 1760, Pick(lang, "间隔时间：", "Spacing interval:", "間隔時間："), "1000");
  auto* start = AddButton(this, grid, 2, 0, 1001, Pick(lang, "开始", "Start", "開始"));
  auto* stop = AddButton(this, grid, 2, 1, 1009, Pick(lang, "停止", "Stop", "停止"));
  // The worker's progress is shown in the count field, on the window's thread.
  m_test->progress = [this, count](const std::string& text) {
    QMetaObject::invokeMethod(this, [count, text] { count->setText(QString::fromStdString(text)); },
                              Qt::QueuedConnection);
  };
  connect(start, &QPushButton::clicked, this, [this, count] {
    if (!m_test->Running()) {
      int typed = 0;
      // The count field also shows progress, so it may hold text that is no number. The typed
      // value goes through a local, and a failed parse leaves the previous count in force.
      if (platform::ParseInt(count->text().trimmed().toStdString(), typed)) m_test->count = typed;
      m_test->intervalMs = static_cast<int>(Number(Control(1760)));
    }
    // Called during a run too, so that the test itself can answer with a refusal text; an empty
    // one means there is nothing to tell.
    const std::string refusal = m_test->Start();
    if (!refusal.empty()) Tell(refusal, 0);
  });
  connect(stop, &QPushButton::clicked, this, [this] {
    const std::string refusal = m_test->Stop();
    if (!refusal.empty()) Tell(refusal, 0);
  });
}

CCutTestDlg::~CCutTestDlg() {
  // Stop is asked for once and its refusal text ignored, since the loop waits for the end in
  // either case.
  if (m_test->Running()) m_test->Stop();
  while (m_test->Running()) {
    QCoreApplication::processEvents();
    m_test->WaitFinished(10);
  }
}

QWidget* CCutTestDlg::Control(int id) const { return findChild<QWidget*>(QString::number(id)); }

// Unlike the move test, a running cut test keeps its window open: the event is ignored and the
// base class is not reached, so the operator has to stop the test first.
void CCutTestDlg::closeEvent(QCloseEvent* event) {
  if (m_test->Running()) {
    Tell("当前正处于加工状态,不能关闭窗口", 2000);
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

// Shows a warning through the window's services and ignores the answer. Refusals pass a timeout of
// 0, the blocked close 2000 milliseconds.
void CCutTestDlg::Tell(const std::string& text, int timeoutMs) {
  settings::TSettingsNotice notice;
  notice.text = text;
  notice.timeoutMs = timeoutMs;
  notice.icon = settings::TSettingsNotice::Warning;
  m_services.Ask(notice);
}
