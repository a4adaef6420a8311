/*
 * Builds the cover-plate window and ties its controls to the parameters, the IO board and one
 * CPlateUnloadRun per platform. Controls are found again by object name, the decimal form of their
 * id, so BuildControls must run before anything that reads or fills a field. Positions travel from
 * the controller or the keyboard into the edit fields and reach the parameters only through
 * OnBtnSave. A timer compares the IO words with the bits last shown, and the output buttons decide
 * from those shown bits. The sequences run on their own threads and report back through a call
 * queued to the window.
 */
#include "app/process/cover_plate_dialog.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <charconv>

#include "app/executor/cutter.h"
#include "app/motion/io_device.h"
#include "app/motion/mcc.h"
#include "app/params/para_store.h"
#include "app/process/production_texts.h"
#include "app/res/dialog_texts.h"
#include "app/res/string_table.h"
#include "platform/core/text.h"

namespace ptx = production_text;

namespace {

// A fixed text of the cover-plate window in the interface language.
QString CoverText(const char* simplified) { return QString::fromUtf8(res::DialogText(simplified)); }

constexpr int kX1 = 2568, kY1 = 2569, kX2 = 2574, kY2 = 2573, kBreakDelay = 2614;
constexpr int kHere1 = 2570, kHere2 = 2575, kMove1 = 2571, kMove2 = 2576, kManual1 = 2572, kManual2 = 2577;
constexpr int kCoverSave = 2578;
constexpr int kInputLamps[6] = {2579, 2580, 2581, 2582, 2583, 2584};
// Both output arrays are indexed by bit, and their ids are not consecutive, so an id cannot be
// computed from the bit.
constexpr int kOutputButtons[6] = {2590, 2591, 2592, 2593, 2594, 1398};
constexpr int kOutputLamps[6] = {2585, 2586, 2587, 2588, 1447, 2589};
const char* const kInputLabels[6] = {"左气缸伸出完成", "右气缸伸出完成", "左气缸缩回完成",
                                     "右气缸缩回完成", "左治具盖板吸附", "右治具盖板吸附"};
// The last two labels run right before left, unlike the pairs above them. This matches kStations,
// where platform 1 breaks the vacuum with bit 5 and platform 2 with bit 4.
const char* const kOutputLabels[6] = {"左压料气缸伸出", "右压料气缸伸出", "左压料吸附",
                                      "右压料吸附",     "右破真空",       "左破真空"};

bool ParseNumber(const QString& text, double* out) {
  const std::string s = text.trimmed().toStdString();
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *out);
  // The number must fill the whole trimmed text: "88.5" passes, while "88.5mm" stops early and is
  // refused, as is an empty field. The decimal separator is a point whatever the system locale,
  // because from_chars ignores it.
  return !s.empty() && ec == std::errc() && end == s.data() + s.size();
}

bool ParseInteger(const QString& text, int* out) {
  const std::string s = text.trimmed().toStdString();
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *out);
  // "450.5" is refused because parsing stops at the point, and a value too large for int comes
  // back as an error in ec. A negative delay passes here; the sequence treats it as 0.
  return !s.empty() && ec == std::errc() && end == s.data() + s.size();
}

// A lamp as the machine panel's lamps show a bit: a filled circle, red when the bit is
// set, green when clear.
QPixmap LampPixmap(bool on) {
  QPixmap pixmap(16, 16);
  // A new pixmap has undefined content, so it is cleared before the circle is drawn.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::darkGray);
  painter.setBrush(on ? QColor(255, 0, 0) : QColor(0, 200, 0));
  painter.drawEllipse(1, 1, 14, 14);
  return pixmap;
}

}  // namespace

CPlateContrlDlg::CPlateContrlDlg(const TCoverPlateServices& services, QWidget* parent)
    : QDialog(parent), m_s(services) {
  setObjectName(QString::number(kTemplate));
  setWindowTitle(CoverText("盖板控制"));
  BuildControls();
  // The runs get a copy of the services whose buttonEnabled is replaced by this window's own; m_s
  // keeps what the caller passed.
  TCoverPlateServices run = m_s;
  QPointer<CPlateContrlDlg> self(this);
  run.buttonEnabled = [self](int platform, bool enabled) {
    // The callback arrives on the worker's thread, and widgets may be touched only on the GUI
    // thread, so the change is queued there. The window may be gone by the time it is delivered,
    // hence the second look at self.
    QMetaObject::invokeMethod(self, [self, platform, enabled] {
      if (!self) return;
      if (QWidget* b = self->findChild<QWidget*>(QString::number(platform == 2 ? kManual2 : kManual1)))
        b->setEnabled(enabled);
    });
  };
  m_sequences[0] = std::make_unique<CPlateUnloadRun>(run, 1);
  m_sequences[1] = std::make_unique<CPlateUnloadRun>(run, 2);
  m_timer = new QTimer(this);
  m_timer->setInterval(kLampPeriodMs);
  connect(m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
  ShowValues();
}

CPlateContrlDlg::~CPlateContrlDlg() {
  m_timer->stop();
  // Destroying a sequence ends its worker. This happens here because the child widgets are deleted
  // later, by the base class destructor.
  for (auto& sequence : m_sequences) sequence.reset();
}

bool CPlateContrlDlg::LampTimerActive() const { return m_timer->isActive(); }

void CPlateContrlDlg::BuildControls() {
  auto* top = new QVBoxLayout(this);
  auto edit = [this](int id) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::number(id));
    return e;
  };
  auto button = [this](int id, const char* text) {
    auto* b = new QPushButton(CoverText(text), this);
    b->setObjectName(QString::number(id));
    // In a dialog a push button is an auto-default button, so Enter in an edit field could press
    // one and start a move.
    b->setAutoDefault(false);
    return b;
  };
  auto* positions = new QGridLayout;
  struct Row {
    const char* label;
    int x, y, here, move, manual;
  } rows[2] = {{"盖板1位置", kX1, kY1, kHere1, kMove1, kManual1}, {"盖板2位置", kX2, kY2, kHere2, kMove2, kManual2}};
  for (int r = 0; r < 2; ++r) {
    positions->addWidget(new QLabel(CoverText(rows[r].label), this), r, 0);
    positions->addWidget(edit(rows[r].x), r, 1);
    positions->addWidget(edit(rows[r].y), r, 2);
    positions->addWidget(button(rows[r].here, "当前位置"), r, 3);
    positions->addWidget(button(rows[r].move, "移到盖板位"), r, 4);
    positions->addWidget(button(rows[r].manual, "手动取盖板"), r, 5);
  }
  positions->addWidget(new QLabel(CoverText("破真空延时："), this), 2, 0);
  positions->addWidget(edit(kBreakDelay), 2, 1);
  top->addLayout(positions);
  auto* io = new QGridLayout;
  for (int bit = 0; bit < 6; ++bit) {
    m_inputLamps[bit] = new QLabel(this);
    m_inputLamps[bit]->setObjectName(QString::number(kInputLamps[bit]));
    m_outputLamps[bit] = new QLabel(this);
    m_outputLamps[bit]->setObjectName(QString::number(kOutputLamps[bit]));
    // The lamps start out green while the shown values are still -1, so the first refresh repaints
    // each lamp whatever its bit.
    PaintLamp(m_inputLamps[bit], false);
    PaintLamp(m_outputLamps[bit], false);
    io->addWidget(m_inputLamps[bit], bit, 0);
    io->addWidget(new QLabel(CoverText(kInputLabels[bit]), this), bit, 1);
    io->addWidget(button(kOutputButtons[bit], platform::FormatC("EXOUT%d", bit).c_str()), bit, 2);
    io->addWidget(m_outputLamps[bit], bit, 3);
    io->addWidget(new QLabel(CoverText(kOutputLabels[bit]), this), bit, 4);
  }
  top->addLayout(io);
  auto* save = button(kCoverSave, "保存");
  top->addWidget(save);

  connect(findChild<QPushButton*>(QString::number(kHere1)), &QPushButton::clicked, this, [this] { ShowCurrentPosition(1); });
  connect(findChild<QPushButton*>(QString::number(kHere2)), &QPushButton::clicked, this, [this] { ShowCurrentPosition(2); });
  connect(findChild<QPushButton*>(QString::number(kMove1)), &QPushButton::clicked, this,
          [this] { MoveToCoverPosition(m_s, 1); });
  connect(findChild<QPushButton*>(QString::number(kMove2)), &QPushButton::clicked, this,
          [this] { MoveToCoverPosition(m_s, 2); });
  // The button goes off at the click, not only when the worker says so: a click that
  // comes before the worker's notice must not start a second run.
  for (int platform : {1, 2}) {
    QPushButton* manual = findChild<QPushButton*>(QString::number(platform == 2 ? kManual2 : kManual1));
    connect(manual, &QPushButton::clicked, this, [this, manual, platform] {
      manual->setEnabled(false);
      // When Start fails, Run is not entered for this click and sends no notice to re-enable the
      // button, so that is done here.
      if (!m_sequences[platform - 1]->Start()) manual->setEnabled(true);
    });
  }
  for (int bit = 0; bit < 6; ++bit)
    connect(findChild<QPushButton*>(QString::number(kOutputButtons[bit])), &QPushButton::clicked, this, [this, bit] {
      // Before the first refresh the shown value is -1, which counts as not set, so a click then
      // sets the bit.
      if (m_s.cutter) ToggleExtendedOutput(*m_s.cutter, bit, m_outputShown[bit] == 1);
    });
  connect(save, &QPushButton::clicked, this, [this] { OnBtnSave(); });
}

void CPlateContrlDlg::PaintLamp(QLabel* lamp, bool on) {
  lamp->setPixmap(LampPixmap(on));
  // The property keeps the lamp's state readable without looking at its pixels.
  lamp->setProperty("lit", on);
}

void CPlateContrlDlg::OnTimer() {
  XIIO* io = m_s.cutter ? m_s.cutter->IO() : nullptr;
  // Without an IO board the lamps keep what they last showed.
  if (!io) return;
  for (int bit = 0; bit < 6; ++bit) {
    // Bit 2 of an input word 0x2C gives (0x2C >> 2) & 1 = 1, a red lamp.
    const int in = (io->ReadInputs() >> bit) & 1u;
    if (in != m_inputShown[bit]) {
      PaintLamp(m_inputLamps[bit], in != 0);
      m_inputShown[bit] = in;
    }
    const int out = (io->ReadOutputs() >> bit) & 1u;
    if (out != m_outputShown[bit]) {
      PaintLamp(m_outputLamps[bit], out != 0);
      m_outputShown[bit] = out;
    }
  }
}

// Fills the fields from the parameters with three decimals. As OnBtnSave reads the fields back, a
// stored 12.34567 is shown as 12.346 and saved as that, even if the operator did not touch it.
void CPlateContrlDlg::ShowValues() {
  if (!m_s.params) return;
  const TDpaParaInfo& a = m_s.params->DpaPara.Info;
  auto set = [this](int id, const std::string& text) {
    findChild<QLineEdit*>(QString::number(id))->setText(QString::fromStdString(text));
  };
  set(kX1, platform::FormatC("%.3f", a.PlatePosAbsX1.Get()));
  set(kY1, platform::FormatC("%.3f", a.PlatePosAbsY1.Get()));
  set(kX2, platform::FormatC("%.3f", a.PlatePosAbsX2.Get()));
  set(kY2, platform::FormatC("%.3f", a.PlatePosAbsY2.Get()));
  set(kBreakDelay, std::to_string(a.VacuumBreakDelayTime.Get()));
}

// Puts the platform's present position into the edit fields without storing it. The origin is
// added because stored positions include it: position 100 with origin 20 shows 120.000, and
// MovePlatformY subtracts the origin again.
void CPlateContrlDlg::ShowCurrentPosition(int platform) {
  XIMCC* mcc = m_s.cutter ? m_s.cutter->Mcc() : nullptr;
  if (!mcc) return;
  double px = 0, py = 0, pz = 0, pw = 0, ox = 0, oy = 0;
  if (platform == 1) {
    mcc->GetPosition1(&px, &py, &pz, &pw);
    mcc->GetOrigin1(&ox, &oy);
  } else {
    mcc->GetPosition2(&px, &py, &pz, &pw);
    mcc->GetOrigin2(&ox, &oy);
  }
  findChild<QLineEdit*>(QString::number(platform == 1 ? kX1 : kX2))
      ->setText(QString::fromStdString(platform::FormatC("%.3f", px + ox)));
  findChild<QLineEdit*>(QString::number(platform == 1 ? kY1 : kY2))
      ->setText(QString::fromStdString(platform::FormatC("%.3f", py + oy)));
}

bool CPlateContrlDlg::OnBtnSave() {
  if (!m_s.params) return false;
  auto text = [this](int id) { return findChild<QLineEdit*>(QString::number(id))->text(); };
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int delay = 0;
  // All five fields are parsed into locals before a parameter is assigned, so one bad text leaves
  // every stored value as it was.
  if (!ParseNumber(text(kX1), &x1) || !ParseNumber(text(kY1), &y1) || !ParseNumber(text(kX2), &x2) ||
      !ParseNumber(text(kY2), &y2) || !ParseInteger(text(kBreakDelay), &delay)) {
    ptx::ShowBox(
        m_s.prompts,
        res::SelectLangText(res::InterfaceLanguage(), "请输入一个数字。", "Please enter a number.", "請輸入一個數字。"),
        IPromptService::IconWarning, 2000);
    return false;
  }
  TDpaParaInfo& a = m_s.params->DpaPara.Info;
  a.PlatePosAbsX1 = x1;
  a.PlatePosAbsY1 = y1;
  a.PlatePosAbsX2 = x2;
  a.PlatePosAbsY2 = y2;
  a.VacuumBreakDelayTime = delay;
  // The parameters in memory already hold the new values at this point, so they keep them even
  // when writing the file fails.
  const bool saved = m_s.params->DpaPara.Save() != 0;
  if (saved) ptx::ShowBox(m_s.prompts, ptx::Text(ptx::kSaveOk), IPromptService::IconInformation, 500);
  // Shows the values in their stored format, so a typed 88.5 becomes 88.500.
  ShowValues();
  return saved;
}

void CPlateContrlDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  m_timer->start();
}

void CPlateContrlDlg::closeEvent(QCloseEvent* event) {
  // Closing stops only the lamp refresh; a sequence under way is not ended here but when its
  // CPlateUnloadRun is destroyed.
  m_timer->stop();
  QDialog::closeEvent(event);
}
