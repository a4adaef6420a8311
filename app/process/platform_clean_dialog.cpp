/*
 * Builds the cleaning settings window, fills it from the parameter store, and turns its buttons
 * into controller moves or worker starts. BuildControls creates each control with its number as
 * object name, and the other methods find the controls again by that name, so it has to run before
 * ShowValues. Edited values count only after OnBtnSave has checked and stored them: the move
 * buttons and the worker read the store, not the fields. The cleaning itself runs on the shared
 * worker, while the short moves are sent directly from the click handlers.
 */
#include "app/process/platform_clean_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <charconv>

#include "app/executor/cutter.h"
#include "app/motion/mcc.h"
#include "app/params/para_store.h"
#include "app/process/production_texts.h"
#include "app/res/dialog_texts.h"
#include "app/res/string_table.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"

namespace ptx = production_text;

namespace {

// A fixed text of the cleaning window in the interface language.
QString CleanText(const char* simplified) { return QString::fromUtf8(res::DialogText(simplified)); }

// Each number is a control's object name. BuildControls sets it and findChild looks it up, so a
// number used twice would make a lookup return the wrong control.
constexpr int kCount = 1455, kStart1 = 2587, kEnd1 = 1476, kStart2 = 2591, kEnd2 = 1477;
constexpr int kSpeed1 = 2614, kSpeed2 = 2615, kAuto = 2616, kComp1 = 2618, kComp2 = 2617;
constexpr int kHereStart1 = 2588, kHereEnd1 = 1388, kHereStart2 = 2592, kHereEnd2 = 1389;
constexpr int kToStart1 = 2589, kToEnd1 = 2590, kToStart2 = 2593, kToEnd2 = 2594;
constexpr int kCleanSave = 1483, kClean1 = 2595, kClean2 = 2597, kEndWorker = 2596;

// Takes the text only when the whole of it is one number. For "30 M39=0" the parse stops after
// "30", the end pointer is not at the end of the text, and the result is false. The decimal sign
// is a point whatever the system locale, because from_chars ignores the locale.
bool ParseCleanNumber(const QString& text, double* out) {
  const std::string s = text.trimmed().toStdString();
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *out);
  return !s.empty() && ec == std::errc() && end == s.data() + s.size();
}

// The same whole-text rule for integers: "1.5" leaves ".5" unread and is refused, and a value too
// large for int comes back as an error code instead of wrapping.
bool ParseCleanInteger(const QString& text, int* out) {
  const std::string s = text.trimmed().toStdString();
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *out);
  return !s.empty() && ec == std::errc() && end == s.data() + s.size();
}

}  // namespace

CPlatCleanDlg::CPlatCleanDlg(const TPlatCleanServices& services, std::shared_ptr<CPlatCleanRun> worker,
                             IPromptService* prompts, QWidget* parent)
    : QDialog(parent), m_s(services), m_worker(std::move(worker)), m_prompts(prompts) {
  setObjectName(QString::number(kTemplate));
  setWindowTitle(CleanText("平台清洁设置"));
  // A caller without a shared worker gets one owned by this window. It has to exist before any
  // button can be clicked, as the handlers use m_worker without a test.
  if (!m_worker) m_worker = std::make_shared<CPlatCleanRun>(m_s);
  BuildControls();
  ShowValues();
}

void CPlatCleanDlg::BuildControls() {
  auto* top = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  auto edit = [this](int id) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::number(id));
    return e;
  };
  auto button = [this](int id, const char* text) {
    auto* b = new QPushButton(CleanText(text), this);
    b->setObjectName(QString::number(id));
    // Push buttons in a dialog are auto-default otherwise, and Enter in an edit field would then
    // click one of them.
    b->setAutoDefault(false);
    return b;
  };
  int row = 0;
  grid->addWidget(new QLabel(CleanText("清洁次数："), this), row, 0);
  grid->addWidget(edit(kCount), row++, 1);
  // One row per taught point: its label, the edit field, the button that takes over the current
  // position, and the button that moves there. The row number advances with the last widget of the
  // row.
  struct Point {
    const char* label;
    int edit, here, move;
  } points[4] = {{"平台1 清洁起点", kStart1, kHereStart1, kToStart1},
                 {"平台1 清洁终点", kEnd1, kHereEnd1, kToEnd1},
                 {"平台2 清洁起点", kStart2, kHereStart2, kToStart2},
                 {"平台2 清洁终点", kEnd2, kHereEnd2, kToEnd2}};
  for (const Point& p : points) {
    grid->addWidget(new QLabel(CleanText(p.label), this), row, 0);
    grid->addWidget(edit(p.edit), row, 1);
    grid->addWidget(button(p.here, "当前位置"), row, 2);
    grid->addWidget(button(p.move, "移到"), row++, 3);
  }
  const std::pair<int, const char*> more[] = {
      {kSpeed1, "平台1工作速度："}, {kSpeed2, "平台2工作速度："}, {kComp1, "平台1补偿量："}, {kComp2, "平台2补偿量："}};
  for (const auto& [id, label] : more) {
    grid->addWidget(new QLabel(CleanText(label), this), row, 0);
    grid->addWidget(edit(id), row++, 1);
  }
  auto* automatic = new QCheckBox(CleanText("自动清洁图纸范围"), this);
  automatic->setObjectName(QString::number(kAuto));
  // The check box spans two columns, as it carries its own label.
  grid->addWidget(automatic, row++, 0, 1, 2);
  top->addLayout(grid);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(button(kCleanSave, "保存"));
  buttons->addWidget(button(kClean1, "平台1清洁"));
  buttons->addWidget(button(kClean2, "平台2清洁"));
  buttons->addWidget(button(kEndWorker, "结束进程"));
  top->addLayout(buttons);

  // Looks the button up by name, so it may be called only after that button has been created with
  // this dialog as its parent.
  auto clicked = [this](int id, auto handler) {
    connect(findChild<QPushButton*>(QString::number(id)), &QPushButton::clicked, this, handler);
  };
  // The taught points are platform Y plus the platform's origin, both read from the
  // primary controller.
  auto here = [this](int platform, int editId) {
    // A position of 250.5 with an origin of 100 is shown as "350.500". This fills the edit field
    // only; the point is not stored until the values are saved.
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
    findChild<QLineEdit*>(QString::number(editId))->setText(QString::fromStdString(platform::FormatC("%.3f", py + oy)));
  };
  clicked(kHereStart1, [here] { here(1, kStart1); });
  clicked(kHereEnd1, [here] { here(1, kEnd1); });
  clicked(kHereStart2, [here] { here(2, kStart2); });
  clicked(kHereEnd2, [here] { here(2, kEnd2); });
  // Moves to a stored point, so a value that was typed but not saved has no effect here. The
  // origin that was added when teaching is taken off again: a stored 350.5 with origin 100 sends
  // 250.5. Y is axis 2 on platform 1 and axis 6 on platform 2.
  auto moveY = [this](int platform, double position) {
    XIMCC* mcc = m_s.cutter ? m_s.cutter->ServingMcc() : nullptr;
    if (!mcc) return;
    // The speeds go out ahead of the move, with a short pause between, so that the move runs at
    // the cleaning speed.
    SendSpeeds();
    platform::SleepMs(100);
    double ox = 0, oy = 0;
    if (platform == 1) mcc->GetOrigin1(&ox, &oy);
    else mcc->GetOrigin2(&ox, &oy);
    mcc->MoveAxis(platform == 1 ? 2 : 6, position - oy);
  };
  clicked(kToStart1, [this, moveY] { moveY(1, m_s.params->DpaPara.Info.CleanOriginPos1); });
  clicked(kToStart2, [this, moveY] { moveY(2, m_s.params->DpaPara.Info.CleanOriginPos2); });
  clicked(kToEnd2, [this, moveY] { moveY(2, m_s.params->DpaPara.Info.CleanEndPos2); });
  // This button differs from the other three: it uses the primary controller and moves X and Y
  // together, X to zero in coordinates that include the origin.
  clicked(kToEnd1, [this] {
    XIMCC* mcc = m_s.cutter ? m_s.cutter->Mcc() : nullptr;
    if (!mcc) return;
    SendSpeeds();
    platform::SleepMs(100);
    double ox = 0, oy = 0;
    mcc->GetOrigin1(&ox, &oy);
    mcc->MoveXY1(0 - ox, m_s.params->DpaPara.Info.CleanEndPos1 - oy);
  });
  clicked(kCleanSave, [this] { OnBtnSave(); });
  clicked(kClean1, [this] { StartCleaning(1); });
  clicked(kClean2, [this] { StartCleaning(2); });
  // Only raises the worker's stop flag and returns at once; the worker ends later by itself.
  clicked(kEndWorker, [this] { m_worker->Stop(); });
}

// Sends the stored speeds of both platforms, whichever one is about to move. Without a serving
// controller or a parameter store nothing is sent.
void CPlatCleanDlg::SendSpeeds() {
  XIMCC* mcc = m_s.cutter ? m_s.cutter->ServingMcc() : nullptr;
  if (!mcc || !m_s.params) return;
  const TDpaParaInfo& a = m_s.params->DpaPara.Info;
  mcc->Send(("I224=" + a.strMotorSpeedCleanWork1.Get()).c_str());
  mcc->Send(("I424=" + a.strMotorSpeedCleanWork2.Get()).c_str());
}

// Positions and compensations are shown with three decimals, so saving an untouched field stores
// the rounded number: 12.34567 is shown and saved as 12.346.
void CPlatCleanDlg::ShowValues() {
  if (!m_s.params) return;
  const TDpaParaInfo& a = m_s.params->DpaPara.Info;
  auto set = [this](int id, const std::string& text) {
    findChild<QLineEdit*>(QString::number(id))->setText(QString::fromStdString(text));
  };
  set(kCount, std::to_string(a.CleanCount.Get()));
  set(kStart1, platform::FormatC("%.3f", a.CleanOriginPos1.Get()));
  set(kEnd1, platform::FormatC("%.3f", a.CleanEndPos1.Get()));
  set(kStart2, platform::FormatC("%.3f", a.CleanOriginPos2.Get()));
  set(kEnd2, platform::FormatC("%.3f", a.CleanEndPos2.Get()));
  set(kSpeed1, a.strMotorSpeedCleanWork1.Get());
  set(kSpeed2, a.strMotorSpeedCleanWork2.Get());
  set(kComp1, platform::FormatC("%.3f", a.fComAmount1.Get()));
  set(kComp2, platform::FormatC("%.3f", a.fComAmount2.Get()));
  findChild<QCheckBox*>(QString::number(kAuto))->setChecked(a.bAutoGetDrawlength != 0);
}

// All fields are parsed into locals before the first one is stored, so a single bad field leaves
// every parameter as it was. A count of 0 is allowed and means no pass; a negative one is refused.
bool CPlatCleanDlg::OnBtnSave() {
  if (!m_s.params) return false;
  auto text = [this](int id) { return findChild<QLineEdit*>(QString::number(id))->text(); };
  int count = 0;
  double start1 = 0, end1 = 0, start2 = 0, end2 = 0, comp1 = 0, comp2 = 0, speed = 0;
  // The speeds are sent to the controller as typed: only plain numbers are taken, so
  // no other command can ride along.
  const QString speed1 = text(kSpeed1).trimmed(), speed2 = text(kSpeed2).trimmed();
  if (!ParseCleanInteger(text(kCount), &count) || count < 0 || !ParseCleanNumber(text(kStart1), &start1) ||
      !ParseCleanNumber(text(kEnd1), &end1) || !ParseCleanNumber(text(kStart2), &start2) || !ParseCleanNumber(text(kEnd2), &end2) ||
      !ParseCleanNumber(text(kComp1), &comp1) || !ParseCleanNumber(text(kComp2), &comp2) || !ParseCleanNumber(speed1, &speed) ||
      !ParseCleanNumber(speed2, &speed)) {
    ptx::ShowBox(
        m_prompts,
        res::SelectLangText(res::InterfaceLanguage(), "请输入一个数字。", "Please enter a number.", "請輸入一個數字。"),
        IPromptService::IconWarning, 2000);
    return false;
  }
  TDpaParaInfo& a = m_s.params->DpaPara.Info;
  // The store in memory changes here, before the file is written. When the write fails, the
  // function returns false but the new values are already in use.
  a.CleanCount = count;
  a.CleanOriginPos1 = start1;
  a.CleanEndPos1 = end1;
  a.CleanOriginPos2 = start2;
  a.CleanEndPos2 = end2;
  // The speeds are kept as the trimmed text and not as the parsed number, because that text is
  // appended to the controller command.
  a.strMotorSpeedCleanWork1.Set(speed1.toStdString());
  a.strMotorSpeedCleanWork2.Set(speed2.toStdString());
  a.bAutoGetDrawlength = findChild<QCheckBox*>(QString::number(kAuto))->isChecked() ? 1 : 0;
  a.fComAmount1 = comp1;
  a.fComAmount2 = comp2;
  const bool saved = m_s.params->DpaPara.Save() != 0;
  if (saved) ptx::ShowBox(m_prompts, ptx::Text(ptx::kSaveOk), IPromptService::IconInformation, 1000);
  return saved;
}

bool StartCleaningWorker(CPlatCleanRun& worker, IPromptService* prompts, int platform) {
  if (worker.StartCleaning(platform)) return true;
  ptx::ShowBox(prompts, res::DialogText("线程开启失败！"), IPromptService::IconWarning);
  return false;
}

bool CPlatCleanDlg::StartCleaning(int platform) { return StartCleaningWorker(*m_worker, m_prompts, platform); }
