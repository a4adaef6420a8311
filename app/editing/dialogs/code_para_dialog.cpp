/*
 * Runs the dialog for the two-dimensional code settings and the marking loop started from it.
 * LoadControls copies the settings into the controls, and ReadControls checks the controls and
 * copies them back; saving, creating a code and starting all go through ReadControls first.
 * Marking runs in Run on the runner's thread, which works through the service hooks and posts
 * RunEnded back to the window's thread. Stopping uses both the m_stop event, which ends the wait
 * between rounds, and the runner's flags, which are handed to the block processing.
 */
#include "app/editing/dialogs/code_para_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <map>

#include "app/params/qr_code_para.h"
#include "app/res/dialog_texts.h"
#include "app/res/resource.h"
#include "app/res/string_table.h"
#include "platform/core/text.h"

namespace editing {

namespace {

// Controls are named by their number and found again with findChild, so the name has to be built
// the same way everywhere.
QString CodeId(int id) { return QString::number(id); }

// A fixed text of the window in the interface language.
QString CodeWindowText(const char* simplified) { return QString::fromUtf8(res::DialogText(simplified)); }

// The control numbers. They must stay distinct: findChild returns the first match, so two controls
// of one type with the same number would be mixed up.
enum : int {
  kCodeText = 1722, kCodeType = 1918, kErrorLevel = 1714, kCodeSize = 1720, kScanDist = 1721, kScanAngle = 1260,
  kInvert = 1845, kMarkMode = 1880, kTextPosition = 1887, kTextOffset = 1888, kTextSize = 1728, kTextWidth = 1886,
  kRotAngle = 1879, kFillText = 1846, kRowSpace = 1881, kSingleLine = 1937, kTextFont = 1818, kTextFillAngle = 1261,
  kMarkPosType = 2177, kMarkPosX = 2186, kMarkPosY = 2187, kPower = 1132, kFreq = 1142, kMarkSpeed = 1219,
  kHeadHeight = 1222, kRepeat = 1210, kJumpSpeed = 1008, kJumpDelay = 1011, kMarkDelay = 1006, kPolygonDelay = 1007,
  kLaserOn = 1005, kLaserOff = 1017,
  kSave = 1612, kCreate = 1725, kLog = 1885, kGet = 1376, kMove = 1379, kStart = 1723, kStop = 1724,
};

// A control's number and how it maps onto a setting (shown = stored × scale, or the
// delay rule for the 10 µs delays).
struct TNumberField {
  int id;
  const char* label;
  // The printf format for showing the value. It also limits what is kept, because ReadControls
  // reads the shown text back: with "%.3f" a stored 1.23456 shows as 1.235 and is stored as that.
  const char* format;
};

// Drives the creation of the fields, their display format and the check in ReadControls. A new
// entry also needs a value in LoadControls: its field would otherwise stay empty, and ReadControls
// refuses an empty field.
constexpr TNumberField kNumbers[] = {
    {kCodeSize, "码尺寸", "%g"},       {kScanDist, "扫描间距", "%g"},     {kScanAngle, "填充角度", "%g"},
    {kTextOffset, "文字偏移", "%g"},   {kTextSize, "文字高度", "%g"},     {kTextWidth, "文字宽度", "%g"},
    {kRotAngle, "旋转角度", "%g"},     {kRowSpace, "行间距", "%g"},       {kTextFillAngle, "文字填充角度", "%g"},
    {kMarkPosX, "X", "%.3f"},          {kMarkPosY, "Y", "%.3f"},          {kPower, "功率", "%g"},
    {kFreq, "频率", "%g"},             {kMarkSpeed, "刻画速度", "%g"},    {kHeadHeight, "Z偏移", "%.3f"},
    {kRepeat, "重复次数", "%g"},       {kJumpSpeed, "空跑速度", "%.1f"},  {kJumpDelay, "空跑延时", "%g"},
    {kMarkDelay, "刻画延时", "%g"},    {kPolygonDelay, "多边形延时", "%g"}, {kLaserOn, "开激光延时", "%g"},
    {kLaserOff, "关激光延时", "%g"},
};

}  // namespace

CCodeParaDlg::CCodeParaDlg(TCodeServices services, QWidget* parent) : QDialog(parent), m_services(std::move(services)) {
  setObjectName(CodeId(602));
  setWindowTitle(CodeWindowText("二维码"));
  m_runner.SetCallback(this);
  auto* top = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  top->addLayout(form);
  m_code = new QLineEdit(QStringLiteral("123456789"), this);
  m_code->setObjectName(CodeId(kCodeText));
  form->addRow(CodeWindowText("二维码内容"), m_code);
  auto combo = [&](int id, const char* label, std::initializer_list<const char*> items) {
    auto* c = new QComboBox(this);
    c->setObjectName(CodeId(id));
    for (const char* item : items) c->addItem(CodeWindowText(item));
    form->addRow(CodeWindowText(label), c);
    return c;
  };
  // The position of an item is the number stored in the settings, so reordering the items of these
  // lists changes what saved files mean.
  combo(kCodeType, "码类型", {"QRCODE", "DATA MATRIX"});
  combo(kErrorLevel, "纠错等级", {"L(7%)", "M(15%)", "Q(25%)", "H(30%)"});
  combo(kMarkMode, "标刻模式", {"QRCODE", "TEXT", "QRCODE TEXT"});
  combo(kTextPosition, "文字位置", {"UP", "DOWN", "LEFT", "RIGHT"});
  // Left empty here; LoadControls fills it from the fontNames service.
  combo(kTextFont, "文字字体", {});
  combo(kMarkPosType, "标刻位置", {"块位置", "指定位置"});
  for (const TNumberField& f : kNumbers) {
    auto* e = new QLineEdit(this);
    e->setObjectName(CodeId(f.id));
    form->addRow(CodeWindowText(f.label), e);
  }
  for (const auto& [id, text] :
       {std::pair{kInvert, "反色"}, std::pair{kFillText, "填充"}, std::pair{kSingleLine, "单线字体"}}) {
    auto* c = new QCheckBox(CodeWindowText(text), this);
    c->setObjectName(CodeId(id));
    form->addRow(c);
  }
  auto* grid = new QGridLayout;
  top->addLayout(grid);
  auto button = [&](int id, const char* text, int row, int column) {
    auto* b = new QPushButton(CodeWindowText(text), this);
    b->setObjectName(CodeId(id));
    // Push buttons in a QDialog are auto-default, so Enter in a text field would otherwise click
    // one of them.
    b->setAutoDefault(false);
    grid->addWidget(b, row, column);
    return b;
  };
  connect(button(kSave, "保存", 0, 0), &QPushButton::clicked, this, [this] { OnSave(); });
  m_create = button(kCreate, "生成二维码", 0, 1);
  connect(m_create, &QPushButton::clicked, this, [this] { OnCreateCode(); });
  connect(button(kLog, "日志", 0, 2), &QPushButton::clicked, this, [this] {
    if (m_services.showLog) m_services.showLog();
  });
  connect(button(kGet, "获取", 1, 0), &QPushButton::clicked, this, [this] { OnGet(); });
  connect(button(kMove, "移动", 1, 1), &QPushButton::clicked, this, [this] { OnMove(); });
  m_start = button(kStart, "开始", 2, 0);
  connect(m_start, &QPushButton::clicked, this, [this] { OnStart(); });
  connect(button(kStop, "停止", 2, 1), &QPushButton::clicked, this, [this] { OnStop(); });
  // Comes after all controls exist, since LoadControls finds them by name. Without a para service
  // the number fields stay empty.
  if (m_services.para) m_services.para->Load();
  LoadControls();
}

// The event and the abort flag are set before Terminate, so that a worker in its wait or in the
// block processing has been told to leave. The thread has to end before the members it uses are
// destroyed.
CCodeParaDlg::~CCodeParaDlg() {
  m_stop.Set();
  m_runner.abortFlag = 1;
  m_runner.Terminate();
}

void CCodeParaDlg::LoadControls() {
  if (!m_services.para) return;
  const TQRCodeParaInfo& p = m_services.para->Info;
  // Platform 2 has a mark position of its own. ReadControls makes the same choice, so the position
  // goes back to the pair it came from.
  const bool second = m_services.platform && m_services.platform() == 2;
  auto setNumber = [this](int id, double v, const char* format) {
    if (auto* e = findChild<QLineEdit*>(CodeId(id))) e->setText(QString::fromStdString(platform::FormatC(format, v)));
  };
  auto format = [](int id) {
    for (const TNumberField& f : kNumbers)
      if (f.id == id) return f.format;
    return "%g";
  };
  // Frequency and the jump, mark and polygon delays are converted for display; ReadControls
  // applies the matching FreqStored and DelayStored. The laser on and off delays are shown as
  // stored.
  const std::pair<int, double> values[] = {
      {kCodeSize, p.QRCodeSize.Get()},     {kScanDist, p.QRCodeScanDist.Get()},
      {kScanAngle, p.QRCodeScanAngle.Get()}, {kTextOffset, p.TextOffset.Get()},
      {kTextSize, p.TextSize.Get()},       {kTextWidth, p.TextWidth.Get()},
      {kRotAngle, p.RotAngle.Get()},       {kRowSpace, p.RowSpace.Get()},
      {kTextFillAngle, p.TextFillAngle.Get()},
      {kMarkPosX, second ? p.MarkCodePosX2.Get() : p.MarkCodePosX.Get()},
      {kMarkPosY, second ? p.MarkCodePosY2.Get() : p.MarkCodePosY.Get()},
      {kPower, double(p.Power.Get())},     {kFreq, double(FreqShown(p.Freq.Get()))},
      {kMarkSpeed, double(p.MarkSpeed.Get())}, {kHeadHeight, p.HeadHeight.Get()},
      {kRepeat, double(p.RepeatCnt.Get())}, {kJumpSpeed, p.JumpSpeed.Get()},
      {kJumpDelay, double(DelayShown(p.JumpDelay.Get()))}, {kMarkDelay, double(DelayShown(p.MarkDelay.Get()))},
      {kPolygonDelay, double(DelayShown(p.PolygonDelay.Get()))}, {kLaserOn, double(p.LaserOnDelay.Get())},
      {kLaserOff, double(p.LaserOffDelay.Get())},
  };
  for (const auto& [id, v] : values) setNumber(id, v, format(id));
  auto setIndex = [this](int id, int index) {
    // An index outside the list falls back to the first item: a stored 12 in a list of 5 shows
    // item 0, and the next ReadControls then stores 0.
    if (auto* c = findChild<QComboBox*>(CodeId(id))) c->setCurrentIndex(index >= 0 && index < c->count() ? index : 0);
  };
  // Filled only while empty, so loading again does not double the fonts. This must come before the
  // font index is set, which is checked against the item count.
  if (auto* fonts = findChild<QComboBox*>(CodeId(kTextFont)); fonts && fonts->count() == 0 && m_services.fontNames)
    for (const std::string& name : m_services.fontNames()) fonts->addItem(QString::fromStdString(name));
  // Two code types are offered; a stored mode other than 0 shows as the second.
  setIndex(kCodeType, p.CombCodeMode.Get() == 0 ? 0 : 1);
  setIndex(kErrorLevel, p.QRErrCorLevel.Get());
  setIndex(kMarkMode, p.MarkMode.Get());
  setIndex(kTextPosition, p.TextPosition.Get());
  setIndex(kTextFont, p.TextFont.Get());
  setIndex(kMarkPosType, p.MarkCodePosType.Get());
  auto setCheck = [this](int id, int v) {
    if (auto* c = findChild<QCheckBox*>(CodeId(id))) c->setChecked(v != 0);
  };
  setCheck(kInvert, p.Invert.Get());
  setCheck(kFillText, p.FillText.Get());
  setCheck(kSingleLine, p.SingleLine.Get());
  if (m_services.links) m_code->setText(QString::fromStdString(m_services.links->codeText));
}

// Works in two passes: all number fields are parsed into v before the first setting is written, so
// a refused entry leaves the settings as they were. False means no para service or a bad number,
// the latter after a notice and with the focus on that field.
bool CCodeParaDlg::ReadControls() {
  if (!m_services.para) return false;
  std::map<int, double> v;
  for (const TNumberField& f : kNumbers) {
    auto* e = findChild<QLineEdit*>(CodeId(f.id));
    bool ok = false;
    const double d = e->text().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d)) {
      TEditNotice notice;
      notice.text = res::DialogText("请输入一个数字。");
      m_services.base.Ask(notice);
      e->setFocus();
      return false;
    }
    v[f.id] = d;
  }
  TQRCodeParaInfo& p = m_services.para->Info;
  auto index = [this](int id) { return findChild<QComboBox*>(CodeId(id))->currentIndex(); };
  auto checked = [this](int id) { return findChild<QCheckBox*>(CodeId(id))->isChecked() ? 1 : 0; };
  // Rounds to the nearest whole number, halves away from zero: 2.5 gives 3 and -2.5 gives -3.
  auto whole = [&v](int id) { return static_cast<int>(std::lround(v[id])); };
  p.CombCodeMode = index(kCodeType);
  p.QRErrCorLevel = index(kErrorLevel);
  p.MarkMode = index(kMarkMode);
  p.TextPosition = index(kTextPosition);
  // A list without fonts has the current index -1, which is stored as 0.
  p.TextFont = std::max(0, index(kTextFont));
  p.MarkCodePosType = index(kMarkPosType);
  p.Invert = checked(kInvert);
  p.FillText = checked(kFillText);
  p.SingleLine = checked(kSingleLine);
  p.QRCodeSize = v[kCodeSize];
  p.QRCodeScanDist = v[kScanDist];
  p.QRCodeScanAngle = v[kScanAngle];
  p.TextOffset = v[kTextOffset];
  p.TextSize = v[kTextSize];
  p.TextWidth = v[kTextWidth];
  p.RotAngle = v[kRotAngle];
  p.RowSpace = v[kRowSpace];
  p.TextFillAngle = v[kTextFillAngle];
  const bool second = m_services.platform && m_services.platform() == 2;
  (second ? p.MarkCodePosX2 : p.MarkCodePosX) = v[kMarkPosX];
  (second ? p.MarkCodePosY2 : p.MarkCodePosY) = v[kMarkPosY];
  p.Power = whole(kPower);
  p.Freq = FreqStored(whole(kFreq));
  p.MarkSpeed = whole(kMarkSpeed);
  p.HeadHeight = v[kHeadHeight];
  p.RepeatCnt = whole(kRepeat);
  p.JumpSpeed = v[kJumpSpeed];
  p.JumpDelay = DelayStored(whole(kJumpDelay));
  p.MarkDelay = DelayStored(whole(kMarkDelay));
  p.PolygonDelay = DelayStored(whole(kPolygonDelay));
  p.LaserOnDelay = whole(kLaserOn);
  p.LaserOffDelay = whole(kLaserOff);
  // The code's content is kept in the links and not among the settings, so BuildCodeJob finds it
  // there.
  if (m_services.links) m_services.links->codeText = m_code->text().toStdString();
  return true;
}

// ReadControls has returned false if para is missing, so it can be used below. When writing the
// file fails, the values read stay in force in memory. Success shows a non-warning notice with a
// 500 ms timeout.
void CCodeParaDlg::OnSave() {
  if (!ReadControls()) return;
  TEditNotice notice;
  if (m_services.para->Save()) {
    notice.text = res::LoadText(IDS_SAVE_SUCCESS);
    notice.warning = false;
    notice.timeoutMs = 500;
  } else {
    notice.text = res::DialogText("无法保存QRCodePara.ini");
  }
  m_services.base.Ask(notice);
}

void CCodeParaDlg::OnCreateCode() {
  if (!m_services.links || !ReadControls()) return;
  BuildCodeJob(*m_services.links);
  // Shows the text as the links hold it after the build, so the field and the links agree.
  m_code->setText(QString::fromStdString(m_services.links->codeText));
}

// Only fills the two position fields; the settings take the position at the next ReadControls.
void CCodeParaDlg::OnGet() {
  if (!m_services.platformPosition) return;
  const TPoint2d p = m_services.platformPosition();
  ShowMarkPosition(p.x, p.y);
}

void CCodeParaDlg::ShowMarkPosition(double x, double y) {
  findChild<QLineEdit*>(CodeId(kMarkPosX))->setText(QString::fromStdString(platform::FormatC("%.3f", x)));
  findChild<QLineEdit*>(CodeId(kMarkPosY))->setText(QString::fromStdString(platform::FormatC("%.3f", y)));
}

// Goes to the position shown in the fields, saved or not, and leaves the settings unchanged.
void CCodeParaDlg::OnMove() {
  if (!m_services.movePlatform) return;
  const double x = findChild<QLineEdit*>(CodeId(kMarkPosX))->text().toDouble();
  const double y = findChild<QLineEdit*>(CodeId(kMarkPosY))->text().toDouble();
  m_services.movePlatform(x, y);
}

void CCodeParaDlg::OnStart() {
  if (m_runner.IsRunning() || !ReadControls()) return;
  // 0 ends the start quietly, 2 asks the user first, and other values go on. Without the
  // prepareBlocks service the result is 0, so nothing starts.
  const int prepared = m_services.prepareBlocks ? m_services.prepareBlocks() : 0;
  if (prepared == 0) return;
  if (prepared == 2) {
    TEditNotice notice;
    notice.text = m_services.noContourQuestion;
    notice.okCancel = true;
    if (m_services.base.Ask(notice) != kEditAnswerYes) return;
  }
  // The event may still be set from an earlier stop; Run's first wait would then end the loop
  // before any block was processed.
  m_stop.Reset();
  m_start->setEnabled(false);
  m_create->setEnabled(false);
  if (m_services.markingRunning) m_services.markingRunning(true);
  // If the thread does not start, Run never posts RunEnded. It is called here instead, to enable
  // the buttons again and take back markingRunning(true).
  if (!m_runner.Start()) RunEnded();
}

// Only signals and returns at once. The start and create buttons come back when the worker has
// left Run and RunEnded is carried out.
void CCodeParaDlg::OnStop() {
  m_stop.Set();
  m_runner.stopFlag = 1;
  m_runner.abortFlag = 1;
}

// Undoes what OnStart set. It touches widgets, so it belongs on the window's thread.
void CCodeParaDlg::RunEnded() {
  m_start->setEnabled(true);
  m_create->setEnabled(true);
  if (m_services.markingRunning) m_services.markingRunning(false);
}

// Repeats rounds until a stop, until anyMarked reports nothing more, or until prepareRun fails. A
// missing anyMarked service ends the loop in the first round, while a missing prepareRun or
// processBlocks is passed over.
int CCodeParaDlg::Run(CThreadRunner* runner) {
  // Serves as both the pause between rounds and the stop check: a set event ends the wait at once,
  // otherwise a round begins after 100 ms.
  while (!m_stop.Wait(100)) {
    if (!m_services.anyMarked || !m_services.anyMarked()) break;
    if (m_services.prepareRun && !m_services.prepareRun()) break;
    if (m_services.processBlocks) m_services.processBlocks(runner);
    // A stop during processBlocks ends the run here, without another wait and preparation.
    if (runner->stopFlag || runner->abortFlag) break;
  }
  // Called on the worker thread however the loop ended, a stop by the user included.
  if (m_services.runFinished) m_services.runFinished("Cut finished");
  // Widgets may be used only on the window's thread, so the call is queued there. With the dialog
  // as its context, Qt drops the call if the dialog is destroyed first.
  QMetaObject::invokeMethod(this, [this] { RunEnded(); }, Qt::QueuedConnection);
  return 1;
}

}  // namespace editing
