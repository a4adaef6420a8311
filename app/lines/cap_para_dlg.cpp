/*
 * Builds and runs the reel operator's window, and two smaller dialogs: one for the platform zero
 * and knife distances, one for the choice between the two heads. The main window finds its widgets
 * by numeric control id; TakeControls copies them into the CoilAutoProc parameters, ShowMembers
 * copies stored values back, and SaveParameters checks, takes and writes them. The job queue sits
 * in m_queue behind m_queueLock: a handler changes it under the lock, lets go, and then calls
 * RefreshQueueTable, which takes the lock itself. Calls that may come from another thread reach
 * the widgets through OnUi. While the line manager runs, handlers either refuse or touch only rows
 * the line has not reached, using m_queueIdle and m_queueChanged to keep in step with it.
 */
#include "app/lines/cap_para_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QRadioButton>
#include <QHideEvent>
#include <QShowEvent>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <charconv>
#include <set>

#include "app/executor/cutter.h"
#include "app/lines/reel_controller_vars.h"
#include "app/lines/reel_sections.h"
#include "app/motion/device_factory.h"
#include "app/motion/mcc.h"
#include "app/motion/scanner.h"
#include "app/params/para_store.h"
#include "app/res/dialog_texts.h"
#include "app/res/resource.h"
#include "app/res/string_table.h"
#include "app/shell/core/logger.h"
#include "app/shell/prompt_service.h"
#include "platform/core/file_replace.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"

namespace {

// A fixed text of the window in the interface language.
QString ReelDlgText(const char* simplified) { return QString::fromUtf8(res::DialogText(simplified)); }

using platform::FormatC;

// The number handed to hasRight before the settings password is asked for and before the combined
// beam is switched. Without a hasRight callback the test is skipped.
constexpr int kRightOperate = 310;
// The reel window's refusals, in the interface language.
std::string BusyText() { return res::LoadText(IDS_PROCESSING_BUSY); }
std::string NoRightText() { return res::LoadText(IDS_NO_PERMISSION); }
std::string WrongPasswordText() { return res::LoadText(IDS_WRONG_PASSWORD); }
// How long the closing window waits for the stopped run of the line to end.
constexpr uint32_t kRunEndWaitMs = 10000;

// One parameter control of the window and its key.
struct TCapField {
  int id;
  const char* label;
  // Exactly one of the two member pointers is set in each row. The code tests intKey and falls
  // back to doubleKey when it is null; check box rows use intKey, with 0 as clear and any other
  // value as set.
  ParaValue<int> TCoilAutoProcInfo::*intKey;
  ParaValue<double> TCoilAutoProcInfo::*doubleKey;
  bool check;
  bool validated;  // an invalid text stops the save
  // Writes the stored value into the edit. TakeControls reads that text back, so the format also
  // limits the precision that survives a save. Check box rows leave it empty.
  const char* format;
};

// The macros keep the two pointers and the flags consistent: an INT row never has a doubleKey, a
// DBL row never has an intKey, and the names ending in V mark the fields whose text can stop a
// save.
#define CAP_INT(id, label, key) {id, label, &TCoilAutoProcInfo::key, nullptr, false, false, "%d"}
#define CAP_INTV(id, label, key) {id, label, &TCoilAutoProcInfo::key, nullptr, false, true, "%d"}
#define CAP_DBL(id, label, key) {id, label, nullptr, &TCoilAutoProcInfo::key, false, false, "%.3f"}
#define CAP_DBLV(id, label, key) {id, label, nullptr, &TCoilAutoProcInfo::key, false, true, "%.3f"}
// Scale factors get four decimals instead of three: 1.00256 appears as 1.0026 here, where a
// CAP_DBL row would show 1.003 and the next save would store that.
#define CAP_SCALE(id, label, key) {id, label, nullptr, &TCoilAutoProcInfo::key, false, false, "%.4f"}
#define CAP_CHECK(id, label, key) {id, label, &TCoilAutoProcInfo::key, nullptr, true, false, ""}

// The order of the rows is the order in the grid, and the id is the key of m_controls, so it must
// be unique within the window. TakeControls and ShowMembers walk this table without testing for a
// missing widget, relying on the constructor to make one of the matching kind for each row, the
// hidden ones included.
const TCapField kCapFields[] = {
    CAP_INT(1504, "吸气关闭延时：", CylinderOffDelay),
    CAP_INT(1506, "裁刀落下延时：", KinfeDownDelay),
    CAP_INT(1508, "裁刀抬起延时：", KnifeUpDelay),
    CAP_INT(1507, "吸气打开延时：", CylinderOnDelay),
    CAP_INT(1510, "吹气延时：", BeatMaterialDelay),
    CAP_DBL(1927, "卷轴材料宽度：", CoilWidth),
    CAP_DBL(1695, "单张材料前余量：", FrontMargin),
    CAP_DBL(1696, "单张材料后余量：", BackMargin),
    CAP_CHECK(2068, "启用缩放", ReduceEpand),
    CAP_SCALE(2069, "X:", ReduceExpandX),
    CAP_SCALE(2070, "Y:", ReduceExpandY),
    CAP_SCALE(2305, "X2:", ReduceExpandX2),
    CAP_SCALE(2306, "Y2:", ReduceExpandY2),
    CAP_CHECK(1938, "裁切尾料", KnifeLast),
    CAP_CHECK(2044, "居中切割", UseOffset),
    CAP_CHECK(1945, "使用层参数", UseLayerPara),
    CAP_CHECK(2058, "功率检测", CapPowerCheck),
    CAP_CHECK(2019, "没料检测", PullOutMatrial),
    CAP_CHECK(1953, "启用卷对卷", CoilToCoil),
    CAP_CHECK(1944, "启用裁料检测", DetectKnife),
    CAP_CHECK(2045, "合/分光检测", UseSplitCompositionLaserCheck),
    CAP_INT(1219, "刻画速度：", MarkSpeed),
    CAP_INT(1214, "切割遍数：", TurnCnt),
    CAP_INT(1210, "重复次数：", RepeatCnt),
    CAP_INT(1216, "减次数：", SmallDrillRepeatCountPlus),
    CAP_DBLV(2572, "尺寸:", SmallDrillSize),
    CAP_INTV(1218, "方减次数：", SmallRectDrillRepeatCountPlus),
    CAP_DBLV(2573, "方形周长:", SmallRectLength),
    CAP_CHECK(2111, "加工指定数量暂停", UseFinishCountPause),
    CAP_INT(2119, "数量：", FinishCountPause),
    CAP_CHECK(2118, "加工完成一个文件暂停", FinishFilePause),
    CAP_CHECK(1954, "纵向切割", LengthAways),
    CAP_CHECK(2120, "裁切尾料模式", KnifeLastMatrialMode),
    CAP_CHECK(2121, "合光模式", ComposionLight),
    CAP_CHECK(2506, "混合切割", MixProcess),
    CAP_DBL(2130, "分段长度：", SectionLen1),
    CAP_DBL(2131, "定位点上/左偏移：", MarkWidthOffset),
    CAP_DBL(2132, "定位点下/右偏移：", MarkWidthOffset2),
    CAP_DBL(2165, "定位点直径：", MarkCircleDistance),
    CAP_DBL(2166, "定位点间距：", MarkThreeOffset),
    CAP_CHECK(2164, "使用填充和间距：", MarkUseFill),
    CAP_DBLV(1234, "填充间距：", FillDistance),
    CAP_INTV(2616, "生成重复次数：", CreateRepeatCount),
    // Kept for machines that use them; the window does not show them.
    CAP_INT(1505, "", CoilDelay),
    CAP_INT(1509, "推料延时：", DishargeDelay),
    CAP_INT(1511, "破真空延时：", VacuumBreakDelay),
    CAP_CHECK(2071, "块少孔加切割遍数：", BlockDrillLessAddTurn),
    CAP_INT(1217, "", AddTurnCount),
    CAP_CHECK(2531, "外部拉料", ExternPullMatrial),
    CAP_CHECK(2501, "网络交互模式", NetCommunication),
    CAP_INTV(2122, "机器编号", MachineNumber),
};

// What the password unlocks; the margins and width (while no run is on) and the
// lengthwise box (axis mode 3 only) follow their own rules.
const int kPasswordControls[] = {1504, 1506, 1508, 1507, 1937, 2019, 1938, 1953, 2044, 1944, 2058, 2067,
                                 2069, 2305, 2068, 2070, 2306, 1945, 1510, 1511, 1509, 1216, 1218, 2071,
                                 1217, 2072, 2121, 2130, 2142, 2045, 2131, 2164, 2165, 2166, 2177, 2195,
                                 2506, 2132, 2518, 2529, 2531, 1234, 2572, 2199, 1733, 2616, 2573};

// Controls that stay hidden (2123 is the current section, not a key).
const int kHiddenControls[] = {1505, 1509, 1511, 2071, 1217, 2531, 2501, 2122, 2123, 2563};
// The current-section edit: a checked number like the other validated fields.
constexpr int kCurrentSectionEdit = 2123;
// The count edit placed over a queue cell.
constexpr int kCountEdit = 1702;
// The position in this list is the WorkMode value, the offset from control 1949 for the radios and
// the index in combo 1820, so the order cannot change on its own.
const char* const kWorkModeLabels[] = {"单头切割-1", "单头切割-2", "双头同步切割"};
constexpr const char* kReelJobFolder = "D:\\cvn文件\\";
constexpr const char* kReelDxfTemplateFile = "C:\\Program Files\\Corvanedxf\\Verarirovo.vod";

// A validated number: the whole text is one number.
bool IsNumberText(const std::string& text, double* value) {
  // Blanks at both ends are dropped by hand, because from_chars skips no leading space. Only the
  // space character counts: a tab still makes the text invalid.
  std::string t = text;
  while (!t.empty() && t.back() == ' ') t.pop_back();
  while (!t.empty() && t.front() == ' ') t.erase(t.begin());
  // A text of nothing but blanks is refused here, as is an empty one.
  if (t.empty()) return false;
  const char* end = t.data() + t.size();
  auto [p, ec] = std::from_chars(t.data(), end, *value);
  // Both tests are needed: ec tells that a number was read and fits a double, p == end that
  // nothing follows it. "12.5" passes, while "12.5mm" reads 12.5 but stops at the m and fails.
  // from_chars takes no leading plus sign, so "+5" fails too.
  return ec == std::errc() && p == end;
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

// One box through the prompt service; its answer (0 without one).
int CapBox(IPromptService* prompts, const std::string& text, IPromptService::EIcon icon, int timeoutMs,
           IPromptService::EButtons buttons = IPromptService::ButtonsOk) {
  if (!prompts) return 0;
  IPromptService::TPrompt p;
  p.text = text;
  p.icon = icon;
  p.timeoutMs = timeoutMs;
  p.buttons = buttons;
  return prompts->Ask(p);
}

}  // namespace

// Needs params and cutter set, as both are dereferenced at once; the manager, the prompt service
// and the callbacks may be absent and are tested where they are used. The order matters:
// parameters are corrected first, then the widgets are built from them, then the queue is loaded
// and shown, then locking and visibility are applied, and the manager learns of the window last.
CCapParaDlg::CCapParaDlg(const TCapParaServices& services, QWidget* parent) : QDialog(parent), m_s(services) {
  setObjectName(QString::number(kTemplate));
  setWindowTitle(res::DialogText("卷料自动化"));
  CParaStore& p = *m_s.params;
  TCoilAutoProcInfo& c = p.CoilAutoProc.Info;
  m_currentSection = p.CoilAutoProc.m_nCurrentSection;
  // A lengthwise cutter has one head and no combined beam; the other machines are
  // never lengthwise.
  if (p.DevicePara.Info.AxisCtrlMode == 3) {
    // These corrections come before the widgets are built, so the boxes and radios already show
    // them. They change the parameters in memory only and reach the file with the next save of
    // CoilAutoProc.
    c.WorkMode = 0;
    c.ComposionLight = 0;
  } else {
    c.LengthAways = 0;
  }
  // The helper gets its way of waiting as a callback, here the cutter's WaitWithMessages.
  // CDoubleCutParaDlg builds the same helper with a callback that returns at once.
  m_buttons = std::make_unique<CReelMachineButtons>(p, *m_s.cutter,
                                                    [this](uint32_t ms) { m_s.cutter->WaitWithMessages(ms); });
  auto* top = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  auto* grid = new QGridLayout;
  int row = 0;
  // Two fields share a grid row, each taking two columns. Field 5 lands in row 5 / 2 = 2 at column
  // (5 % 2) * 2 = 2, with its edit in column 3; a check box spans both columns because its label
  // is part of it.
  for (const TCapField& f : kCapFields) {
    QWidget* w = nullptr;
    if (f.check) {
      auto* box = new QCheckBox(ReelDlgText(f.label), this);
      box->setChecked((c.*f.intKey).Get() != 0);
      grid->addWidget(box, row / 2, (row % 2) * 2, 1, 2);
      w = box;
    } else {
      auto* edit = new QLineEdit(this);
      edit->setText(Q(f.intKey ? FormatC(f.format, (c.*f.intKey).Get()) : FormatC(f.format, (c.*f.doubleKey).Get())));
      auto* label = new QLabel(ReelDlgText(f.label), this);
      // Kept by id so that a label can be hidden together with its edit further down.
      m_labels[f.id] = label;
      grid->addWidget(label, row / 2, (row % 2) * 2);
      grid->addWidget(edit, row / 2, (row % 2) * 2 + 1);
      w = edit;
    }
    w->setObjectName(QString::number(f.id));
    m_controls[f.id] = w;
    m_parameterIds.push_back(f.id);
    ++row;
  }
  {
    // The current section lives beside the Info block, not in it, so it has no row in kCapFields
    // and gets its edit by hand. It continues the same row counter and so takes the next place in
    // the grid.
    auto* edit = new QLineEdit(Q(FormatC("%d", m_currentSection)), this);
    edit->setObjectName(QString::number(kCurrentSectionEdit));
    auto* label = new QLabel(res::DialogText("当前段："), this);
    m_labels[kCurrentSectionEdit] = label;
    grid->addWidget(label, row / 2, (row % 2) * 2);
    grid->addWidget(edit, row / 2, (row % 2) * 2 + 1);
    m_controls[kCurrentSectionEdit] = edit;
    ++row;
  }
  // Work mode radios and the section and fill combos.
  auto* modes = new QHBoxLayout;
  for (int i = 0; i < 3; ++i) {
    auto* radio = new QRadioButton(ReelDlgText(kWorkModeLabels[i]), this);
    radio->setObjectName(QString::number(1949 + i));
    radio->setChecked(c.WorkMode == i);
    radio->setEnabled(p.DevicePara.Info.AxisCtrlMode != 3);
    // clicked comes only from the operator, not from setChecked. OnWorkModeCombo can therefore set
    // a radio without the mode being sent to the controller and saved a second time.
    connect(radio, &QRadioButton::clicked, this, [this, i] { OnWorkMode(i); });
    m_controls[1949 + i] = radio;
    modes->addWidget(radio);
  }
  auto* sections = new QComboBox(this);
  sections->setObjectName("2199");
  for (int i = 1; i <= 11; ++i) sections->addItem(Q(FormatC(res::DialogText("%02d_段式加工"), i)));
  // The stored value is the index, while the labels count from one: 3 selects the item that begins
  // with 04. Values outside the list are clamped, so 15 shows the last item and -1 the first.
  sections->setCurrentIndex(std::max(0, std::min(10, static_cast<int>(c.ManySectionCut))));
  m_controls[2199] = sections;
  auto* markCount = new QComboBox(this);
  markCount->setObjectName("2177");
  // English with the English interface (Language 0), Chinese otherwise.
  if (res::InterfaceLanguage() == 0) markCount->addItems({"two", "three", "four"});
  else markCount->addItems({res::DialogText("二个定位点"), res::DialogText("三个定位点"), res::DialogText("四个定位点")});
  // Clamped to the three items, so an out-of-range value from the file still selects something.
  markCount->setCurrentIndex(std::max(0, std::min(2, static_cast<int>(c.MarkCountType))));
  m_controls[2177] = markCount;
  auto* fill = new QComboBox(this);
  fill->setObjectName("1733");
  fill->addItems({"交叉填充", "单向填充", "圆填充"});
  fill->setCurrentIndex(std::max(0, std::min(2, static_cast<int>(c.FillTypeLength))));
  m_controls[1733] = fill;
  auto* rotate = new QCheckBox(res::DialogText("旋转90度"), this);
  rotate->setObjectName("1937");
  rotate->setChecked(c.Rotate != 0);
  // Tied to clicked because OnChkRotate90 puts the box back with setChecked when the operator
  // declines; with toggled that would call the handler again.
  connect(rotate, &QCheckBox::clicked, this, [this] { OnChkRotate90(); });
  m_controls[1937] = rotate;
  modes->addWidget(rotate);
  auto* sheetPause = new QCheckBox(res::DialogText("切完一张暂停"), this);
  sheetPause->setObjectName("2060");
  // Tied to toggled, so that a change made by code is followed as well, such as the one in
  // ClearSheetPause. The state is kept in m_sheetPause alone and is not one of the saved
  // parameters.
  connect(sheetPause, &QCheckBox::toggled, this, [this](bool on) { m_sheetPause = on ? 1 : 0; });
  m_controls[2060] = sheetPause;
  auto* modeCombo = new QComboBox(this);
  modeCombo->setObjectName("1820");
  for (const char* label : kWorkModeLabels) modeCombo->addItem(ReelDlgText(label));
  modeCombo->setCurrentIndex(std::max(0, std::min(2, static_cast<int>(c.WorkMode))));
  // A second, hidden view of the work mode, kept in step with the radios by OnWorkMode.
  modeCombo->setVisible(false);
  // activated is sent for the operator's choice only, so the setCurrentIndex in OnWorkMode does
  // not come back here.
  connect(modeCombo, &QComboBox::activated, this, [this](int index) { OnWorkModeCombo(index); });
  m_controls[1820] = modeCombo;
  auto* lengths = new QComboBox(this);
  lengths->setObjectName("2628");
  m_controls[2628] = lengths;
  modes->addWidget(sections);
  modes->addWidget(lengths);
  modes->addWidget(modeCombo);
  modes->addWidget(markCount);
  modes->addWidget(fill);
  modes->addWidget(sheetPause);
  left->addLayout(grid);
  left->addLayout(modes);

  // Buttons.
  auto* buttons = new QGridLayout;
  struct TButton {
    int id;
    const char* label;
    std::function<void()> act;
  };
  const std::vector<TButton> list = {
      {1692, "保    存", [this] { SaveParameters(true); }},
      {1377, "密  码", [this] { OnBtnPassword(); }},
      {1697, "添加", [this] { OnBtnAddFiles(); }},
      {1701, "删除", [this] { OnBtnDeleteFiles(); }},
      {1376, "删除已加工文件", [this] { OnBtnDeleteFinished(); }},
      {1031, "重置", [this] { OnBtnReset(); }},
      {1698, "上移", [this] { OnBtnMove(0); }},
      {1699, "下移", [this] { OnBtnMove(1); }},
      {1700, "置顶", [this] { OnBtnMove(2); }},
      {2142, "一键生成分段数据", [this] { OnBtnGenerateSections(); }},
      {1939, "卷料参数设置", [this] { OnBtnPlatform(); }},
      {2106, "裁切裁刀距", [this] { OnBtnKnifeDistance(); }},
      {2112, "裁刀1", [this] { OnBtnOutput(2112); }},
      {2113, "裁刀2", [this] { OnBtnOutput(2113); }},
      {2114, "吸盘1", [this] { OnBtnOutput(2114); }},
      {2115, "吸盘2", [this] { OnBtnOutput(2115); }},
      {2116, "压棍1", [this] { OnBtnOutput(2116); }},
      {2117, "压棍2", [this] { OnBtnOutput(2117); }},
      {2529, "识别测能量", [this] { OnBtnEnergyCheck(); }},
      {2195, "一键导入cvn文件", [this] { OnBtnImportJob(); }},
      {2067, "生产记录", [this] { OnBtnCapLog(); }},
      {2072, "数据优化", [this] { OnBtnViewDialog(2072); }},
      {2518, "标记设置", [this] { OnBtnViewDialog(2518); }},
      {2532, "飞行参数", [this] { OnBtnViewDialog(2532); }},
      {2563, "退出", [this] { OnBtnExitWithoutAsking(); }},
  };
  // Six buttons to a row: button 7 goes to row 1, column 1. The count runs on into the pull jogs
  // below, which follow directly after the last button of the list.
  int b = 0;
  for (const TButton& t : list) {
    auto* button = new QPushButton(ReelDlgText(t.label), this);
    button->setObjectName(QString::number(t.id));
    // The list ends with the constructor, but connect keeps its own copy of each function. Giving
    // this as the context ends the connection with the window, so the captured pointer is not used
    // after it.
    connect(button, &QPushButton::clicked, this, t.act);
    m_controls[t.id] = button;
    buttons->addWidget(button, b / 6, b % 6);
    ++b;
  }
  // The pull jogs act on press and release.
  for (int id : {reel_buttons::kPull1, reel_buttons::kPull2}) {
    auto* button = new QPushButton(id == reel_buttons::kPull1 ? res::DialogText("拉料1") : res::DialogText("拉料2"), this);
    button->setObjectName(QString::number(id));
    // Nothing while the line runs, and without a message: the line moves these axes.
    connect(button, &QPushButton::pressed, this, [this, id] {
      if (m_s.manager && m_s.manager->IsRunning()) return;
      // Asked afresh at each press, so a changed jog setting works without reopening the window.
      // Without the callbacks the jog is a stepped one with a step of 1.0.
      const bool continuous = m_s.continuousJog && m_s.continuousJog();
      m_buttons->PullPressed(id, continuous, m_s.jogStep ? m_s.jogStep() : 1.0);
      // The jog let go of that cup's suction.
      if (QWidget* cup = Control(id == reel_buttons::kPull1 ? 2114 : 2115))
        cup->setStyleSheet("background-color: rgb(0,200,0)");
    });
    connect(button, &QPushButton::released, this, [this, id] {
      if (m_s.manager && m_s.manager->IsRunning()) return;
      m_buttons->PullReleased(id, m_s.continuousJog && m_s.continuousJog());
    });
    m_controls[id] = button;
    buttons->addWidget(button, b / 6, b % 6);
    ++b;
  }
  left->addLayout(buttons);
  top->addLayout(left, 3);

  auto* right = new QVBoxLayout;
  m_list = new QTableWidget(0, 6, this);
  m_list->setObjectName("1503");
  m_list->setHorizontalHeaderLabels({res::DialogText("序号"), res::DialogText("文件"), res::DialogText("总数"), res::DialogText("剩余"), res::DialogText("尺寸(mm)"), res::DialogText("材料面积(m2)")});
  m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_list->horizontalHeader()->setStretchLastSection(true);
  // Filling the table also sends cellChanged. m_updatingTable holds that back, otherwise
  // RefreshQueueTable would lead to OnCountEdited, which calls RefreshQueueTable again. Column 2
  // is the total count, the one cell an operator may change.
  connect(m_list, &QTableWidget::cellChanged, this, [this](int r, int col) {
    if (m_updatingTable || col != 2) return;
    OnCountEdited(r, m_list->item(r, col)->text().toStdString());
  });
  connect(m_list, &QTableWidget::cellDoubleClicked, this, [this](int r, int col) { OnQueueDblClk(r, col); });
  // Items are not edited in place by the table: the count edit 1702 does that.
  m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // A child of the viewport, not of the table, because visualItemRect gives its rectangle in
  // viewport coordinates. With the table as parent the edit would be shifted by the headers.
  m_countEdit = new QLineEdit(m_list->viewport());
  m_countEdit->setObjectName(QString::number(kCountEdit));
  m_countEdit->hide();
  // The filter catches the loss of focus, so clicking elsewhere ends the edit just as Enter does.
  m_countEdit->installEventFilter(this);
  connect(m_countEdit, &QLineEdit::returnPressed, this, [this] { OnCountEditDone(); });
  right->addWidget(m_list);
  m_totalArea = new QLabel(this);
  m_totalArea->setObjectName("1928");
  right->addWidget(m_totalArea);
  top->addLayout(right, 4);
  CreatePreview(top);

  std::string error;
  // A list that cannot be loaded does not stop the window: the reason is logged and shown, and
  // construction goes on with whatever m_queue holds.
  if (!m_queue.Load(m_s.queueFile, &error)) {
    CLogger::GetInstance()->WriteLine(CLogger::ERROR, "%s", error.c_str());
    Message(res::DialogText("卷料文件列表格式错误，已另存：") + error, 0);
  }
  RefreshQueueTable();
  PreviewFirstRow();
  // The window starts locked, which is possible only now that the controls exist. The password
  // handler is what opens them.
  EnableParameters(false);
  if (p.DevicePara.Info.AxisCtrlMode != 3)
    if (QWidget* w = Control(1954)) w->setEnabled(false);

  // What this machine has decides what the window shows.
  for (int id : kHiddenControls) {
    if (QWidget* w = Control(id)) w->setVisible(false);
    if (QLabel* l = m_labels.count(id) ? m_labels[id] : nullptr) l->setVisible(false);
  }
  if (QWidget* w = Control(2058)) w->setVisible(p.GlobalPara.Info.UseDetector != 0);
  if (p.DevicePara.Info.AxisCtrlMode == 3)
    if (QWidget* w = Control(2121)) w->setVisible(false);
  // These three edits are not in kPasswordControls, so their state depends on the layer option
  // alone; OnChkUseLayerPara keeps it up to date later.
  if (c.UseLayerPara)
    for (int id : {1219, 1214, 1210})
      if (QWidget* w = Control(id)) w->setEnabled(false);
  if (QWidget* w = Control(2506)) w->setVisible(c.EnableMixCut != 0);
  if (QWidget* w = Control(2518)) w->setVisible(p.DevicePara.Info.HaveQRCode != 0);
  // With a LengCutType other than 0 the section lengths come from markers and are listed in combo
  // 2628. With 0 there is a single length, typed in edit 2130. Just one of the two is shown.
  const bool markerSections = c.LengCutType != 0;
  Control(2628)->setVisible(markerSections);
  Control(2130)->setVisible(!markerSections);
  if (QLabel* l = m_labels[2130]) l->setVisible(!markerSections);
  if (auto* box = qobject_cast<QCheckBox*>(Control(2121)))
    connect(box, &QCheckBox::clicked, this, [this] { OnChkCombinedBeam(); });
  if (auto* box = qobject_cast<QCheckBox*>(Control(1945)))
    connect(box, &QCheckBox::clicked, this, [this] { OnChkUseLayerPara(); });
  // Run after the parameters are in place, so m_switches starts with the same values as
  // GlobalPara.
  TakeSharedSwitches();
  // Last on purpose: from here on the manager can call into the window, and those calls expect the
  // controls, the labels and the queue to exist.
  if (m_s.manager) m_s.manager->SetWindow(this);
}

// A line thread that called OnUi with wait stays blocked until this thread handles its queued
// call. If the window simply waited for the run to end, the two would wait for each other; hence
// the functions passed to CloseWindow, which deliver queued calls in the meantime.
CCapParaDlg::~CCapParaDlg() {
  CCapTaskMgr* m = m_s.manager;
  if (!m) return;
  // The window goes with the program, the view around it half gone: only queued calls
  // are served meanwhile — this window's while a line thread's call to it is under way,
  // then any, while the stopped run ends (its boxes and the panel's commands).
  m->CloseWindow(
      this, [this] { QCoreApplication::sendPostedEvents(this, QEvent::MetaCall); },
      [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall); }, kRunEndWaitMs);
}

// Gives null for an id that has no widget, so the id lists in this class can be walked with a
// plain test for each entry.
QWidget* CCapParaDlg::Control(int id) const {
  auto it = m_controls.find(id);
  return it == m_controls.end() ? nullptr : it->second;
}

// Guard for handlers that must not act during a run: it tells the operator and returns true.
// Without a manager there is no run. Handlers that must stay silent, such as the pull jogs, ask
// IsRunning themselves.
bool CCapParaDlg::Busy() {
  if (!(m_s.manager && m_s.manager->IsRunning())) return false;
  Message(BusyText(), 1000);
  return true;
}

void CCapParaDlg::Message(const std::string& text, int timeoutMs) {
  if (!m_s.prompts) return;
  CapBox(m_s.prompts, text, IPromptService::IconInformation, timeoutMs);
}

// Runs f directly when already on the window's thread, since a blocking queued call to one's own
// thread would never return. With wait the caller stands still until f has run, so f may refer to
// the caller's locals; without it f may run after the caller has returned and must capture by
// value. A caller that waits must not hold m_queueLock, because f may need it.
void CCapParaDlg::OnUi(const std::function<void()>& f, bool wait) {
  if (QThread::currentThread() == thread()) f();
  else QMetaObject::invokeMethod(this, f, wait ? Qt::BlockingQueuedConnection : Qt::QueuedConnection);
}

// Returns a copy made under the lock, so the caller can walk it at leisure. The queue may change
// right after, so an index taken from the copy has to be tested again before it is used on
// m_queue.
std::vector<TReelQueueRow> CCapParaDlg::Rows() {
  std::lock_guard<std::mutex> lock(m_queueLock);
  return m_queue.rows;
}

// Runs one job step on the window's thread, chosen by number: 0 loads the current file, 1 reloads
// it, 2 applies the mark offset of the section, 3 moves the job origin by one section, 4 undoes
// that move. Only step 0 can give 0, when the load fails; the others, an unknown number and a
// window without manager give 1. The result is written through a reference, so this call needs the
// waiting form of OnUi.
int CCapParaDlg::JobCommand(int what) {
  int result = 1;
  OnUi([this, what, &result] {
    CCapTaskMgr* m = m_s.manager;
    if (!m) return;
    if (what == 0) {
      result = m->LoadCurrentFile() ? 1 : 0;
    } else if (what == 1) {
      m->ReloadCurrentFile();
    } else if (what == 2) {
      m->ApplySectionMarkOffset();
    } else if (what == 3 && m_s.moveJobOrigin) {
      const double move = m->SectionMove();
      // The move goes along the feed: a SectionMove of 300 is passed as (300, 0), or as (0, 300)
      // when the reel is cut lengthwise.
      if (m_s.params->CoilAutoProc.Info.LengthAways) m_s.moveJobOrigin(0, move);
      else m_s.moveJobOrigin(move, 0);
    } else if (what == 4 && m_s.undoJobMove) {
      m_s.undoJobMove();
    }
  });
  return result;
}

// The values are captured by copy, so this also works with wait false, where the call can run
// after the caller has gone on.
void CCapParaDlg::LaserSetup(int force, int apply, bool wait) {
  OnUi([this, force, apply] {
    if (m_s.manager) m_s.manager->PrepareLaser(force, apply);
  }, wait);
}

void CCapParaDlg::SetRemaining(int row, const std::string& text) {
  OnUi([this, row, text] {
    {
      std::lock_guard<std::mutex> lock(m_queueLock);
      // Tested under the lock and on the window's thread, because rows may have been removed
      // between the request and this moment. A row that is gone is ignored, without a refresh or a
      // save.
      if (row < 0 || row >= static_cast<int>(m_queue.rows.size())) return;
      m_queue.rows[row].remaining = text;
    }
    // The inner block has released the lock by now. Both calls take it again, and std::mutex
    // cannot be locked twice by the same thread. Saving at each change keeps the remaining counts
    // in the file in step with the run.
    RefreshQueueTable();
    SaveQueueFile();
  });
}

void CCapParaDlg::SelectRow(int row) {
  OnUi([this, row] { m_list->selectRow(row); }, false);
}

void CCapParaDlg::DeselectRow(int row) {
  OnUi([this, row] {
    // The call is queued, so the table may have become shorter since it was made.
    if (row < 0 || row >= m_list->rowCount()) return;
    // One index in column 0 is enough: the Rows flag extends the deselection to the whole row.
    // Other selected rows stay selected.
    m_list->selectionModel()->select(m_list->model()->index(row, 0),
                                     QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
  }, false);
}

// Called with false to lock the window for a run and with true to open it again. The first group
// is locked in both cases: after a run the margins, the width and the section and mark fields stay
// closed until the password is given again.
void CCapParaDlg::LockForRun(bool enable) {
  OnUi([this, enable] {
    for (int id : {1695, 1696, 1927, 2130, 2142, 2045, 2131, 2132, 2164, 2165})
      if (QWidget* w = Control(id)) w->setEnabled(false);
    const bool modeThree = m_s.params->DevicePara.Info.AxisCtrlMode == 3;
    // In axis mode 3 the head choice and the combined beam stay off even after the run, matching
    // the constructor, which fixes both to 0 for such a machine.
    for (int id : {1949, 1950, 1951, 2121})
      if (QWidget* w = Control(id)) w->setEnabled(modeThree ? false : enable);
    if (!modeThree)
      if (QWidget* w = Control(1954)) w->setEnabled(false);
    for (int id : {1697, 1701, 2120, 1376, 1031, 1698, 1699, 1700, 2103, 2104, 2112, 2113, 2114, 2115, 2116, 2117,
                   2106, 1939, 1377, 2529, 2195, 2518})
      if (QWidget* w = Control(id)) w->setEnabled(enable);
  });
}

void CCapParaDlg::RefreshOutputButtons() {
  OnUi([this] {
    // The colour comes from the state of the output, not from the last click: red is on, green is
    // off. It therefore also corrects buttons whose output was switched by something else.
    for (int id : reel_buttons::kOutputButtons)
      if (QWidget* w = Control(id))
        w->setStyleSheet(m_buttons->IsOutputOn(id) ? "background-color: rgb(255,0,0)" : "background-color: rgb(0,200,0)");
  }, false);
}

void CCapParaDlg::PlatformChanged() {
  OnUi([this] {
    if (m_s.platformChanged) m_s.platformChanged();
  }, false);
}

// Switches just the add and delete buttons, apart from LockForRun, which closes them with the
// rest. Their handlers accept work during a run under conditions of their own.
void CCapParaDlg::EnableQueueEdits(bool enable) {
  OnUi([this, enable] {
    for (int id : {1697, 1701})
      if (QWidget* w = Control(id)) w->setEnabled(enable);
  }, false);
}

// The flag is cleared at once on the calling thread, while the box follows through the event
// queue. A caller that reads m_sheetPause next already finds 0.
void CCapParaDlg::ClearSheetPause() {
  m_sheetPause = 0;
  OnUi([this] {
    if (auto* box = qobject_cast<QCheckBox*>(Control(2060))) box->setChecked(false);
  }, false);
}

// Rebuilds the whole table from a copy of the queue. It must run on the window's thread and
// without m_queueLock held, since both Rows and the total below take that lock.
void CCapParaDlg::RefreshQueueTable() {
  std::vector<TReelQueueRow> rows = Rows();
  // Covers the whole fill, because setItem sends cellChanged for each cell, column 2 included.
  m_updatingTable = true;
  m_list->setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    const TReelQueueRow& q = rows[r];
    const std::string cells[] = {FormatC("%d", r + 1), q.path, q.total, q.remaining, q.size, q.areaText};
    for (int col = 0; col < 6; ++col) {
      auto* item = new QTableWidgetItem(Q(cells[col]));
      // Only the count in column 2 keeps its editable flag.
      if (col != 2) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
      m_list->setItem(r, col, item);
    }
  }
  m_updatingTable = false;
  double total = 0;
  {
    std::lock_guard<std::mutex> lock(m_queueLock);
    total = m_queue.TotalArea();
  }
  m_totalArea->setText(Q(FormatC("%.3f", total)));
}

// Opens or locks what the password guards. The three layer-dependent edits 1219, 1214 and 1210 are
// left alone, as is the lengthwise box on machines outside axis mode 3.
void CCapParaDlg::EnableParameters(bool enable) {
  const bool running = m_s.manager && m_s.manager->IsRunning();
  for (int id : kPasswordControls)
    if (QWidget* w = Control(id)) w->setEnabled(enable);
  // During a run the margins and the width are skipped in both directions, so a password given in
  // mid-run does not open them.
  if (!running)
    for (int id : {1695, 1696, 1927})
      if (QWidget* w = Control(id)) w->setEnabled(enable);
  if (m_s.params->DevicePara.Info.AxisCtrlMode == 3)
    if (QWidget* w = Control(1954)) w->setEnabled(enable);
}

void CCapParaDlg::OnBtnPassword() {
  // The operator's right is tested before the password is asked for, so someone without it never
  // sees the question.
  if (m_s.hasRight && !m_s.hasRight(kRightOperate)) {
    Message(NoRightText(), 1000);
    return;
  }
  if (!m_s.askPassword) return;
  const std::optional<std::string> typed = m_s.askPassword();
  if (!typed) return;
  // An empty configured password unlocks nothing, whatever is typed. A cancelled question has
  // already returned above without a message.
  if (!m_s.settingsPassword.empty() && *typed == m_s.settingsPassword) EnableParameters(true);
  else Message(WrongPasswordText(), 500);
}

// Copies the widgets into the parameters in memory; writing the file is left to SaveParameters.
// Texts are not checked here, so callers that need valid numbers check them first. WorkMode is not
// taken, because its radios and combo store it themselves.
void CCapParaDlg::TakeControls() {
  TCoilAutoProcInfo& c = m_s.params->CoilAutoProc.Info;
  for (const TCapField& f : kCapFields) {
    QWidget* w = Control(f.id);
    if (f.check) {
      (c.*f.intKey) = qobject_cast<QCheckBox*>(w)->isChecked() ? 1 : 0;
      continue;
    }
    const std::string text = qobject_cast<QLineEdit*>(w)->text().toStdString();
    if (f.intKey) (c.*f.intKey) = platform::ParseIntPrefix(text);
    else (c.*f.doubleKey) = platform::ParseRealPrefix(text);
  }
  c.Rotate = qobject_cast<QCheckBox*>(Control(1937))->isChecked() ? 1 : 0;
  c.ManySectionCut = qobject_cast<QComboBox*>(Control(2199))->currentIndex();
  c.MarkCountType = qobject_cast<QComboBox*>(Control(2177))->currentIndex();
  c.FillTypeLength = qobject_cast<QComboBox*>(Control(1733))->currentIndex();
  m_currentSection = platform::ParseIntPrefix(qobject_cast<QLineEdit*>(Control(kCurrentSectionEdit))->text().toStdString());
  // Kept in two places: the member feeds the edit in ShowMembers, the store's copy is what goes on
  // with CoilAutoProc.
  m_s.params->CoilAutoProc.m_nCurrentSection = m_currentSection;
}

// Copies the stored values back into the table's controls, the section combo and the current
// section. Text typed but not yet taken is overwritten, so TakeControls must come first where it
// is to be kept. The rotation box and the mark and fill combos are not refreshed here.
void CCapParaDlg::ShowMembers() {
  const TCoilAutoProcInfo& c = m_s.params->CoilAutoProc.Info;
  for (const TCapField& f : kCapFields) {
    QWidget* w = Control(f.id);
    if (f.check) qobject_cast<QCheckBox*>(w)->setChecked((c.*f.intKey).Get() != 0);
    else
      qobject_cast<QLineEdit*>(w)->setText(
          Q(f.intKey ? FormatC(f.format, (c.*f.intKey).Get()) : FormatC(f.format, (c.*f.doubleKey).Get())));
  }
  const int sections = c.ManySectionCut;
  qobject_cast<QComboBox*>(Control(2199))->setCurrentIndex(std::max(0, std::min(10, sections)));
  qobject_cast<QLineEdit*>(Control(kCurrentSectionEdit))->setText(Q(FormatC("%d", m_currentSection)));
}

// Works in two passes: the validated fields are all tested before anything is taken, so one bad
// number leaves the parameters and both files as they were. The result tells only whether the
// parameters were written; a failure of the queue file is reported by SaveQueueFile itself.
bool CCapParaDlg::SaveParameters(bool showMessage) {
  for (const TCapField& f : kCapFields) {
    if (!f.validated) continue;
    double value = 0;
    auto* edit = qobject_cast<QLineEdit*>(Control(f.id));
    if (!IsNumberText(edit->text().toStdString(), &value)) {
      Message(res::DialogText("请输入一个数字。"), 0);
      // Puts the cursor into the field that stopped the save, as the message does not name it.
      edit->setFocus();
      return false;
    }
  }
  {
    double value = 0;
    auto* edit = qobject_cast<QLineEdit*>(Control(kCurrentSectionEdit));
    if (!IsNumberText(edit->text().toStdString(), &value)) {
      Message(res::DialogText("请输入一个数字。"), 0);
      return false;
    }
  }
  TakeControls();
  const bool saved = m_s.params->CoilAutoProc.Save() != 0;
  if (showMessage) Message(saved ? res::DialogText("保存成功") : res::DialogText("保存失败"), 500);
  if (!saved) CLogger::GetInstance()->WriteLine(CLogger::ERROR, "CoilAutoProc.ini could not be saved");
  // The queue is written even when the parameters could not be, so the failure of one file does
  // not cost the other.
  SaveQueueFile();
  return saved;
}

bool CCapParaDlg::SaveQueueFile() {
  std::string error;
  bool ok = false;
  {
    // The lock covers the writing alone. The message comes after it is released, so an open box
    // does not keep another thread waiting for the queue.
    std::lock_guard<std::mutex> lock(m_queueLock);
    ok = m_queue.Save(m_s.queueFile, &error);
  }
  if (!ok) {
    CLogger::GetInstance()->WriteLine(CLogger::ERROR, "%s", error.c_str());
    Message(res::DialogText("保存失败：") + error, 3000);
  }
  return ok;
}

// Turns the open drawing into a sectioned job and queues it. It needs a document with entities
// that is not a job already. The section count comes from the extents and the typed length when
// LengCutType is 0, otherwise from markers; then the sections are prepared, locating points added,
// the job built and the result queued. Each step that fails ends the handler, so nothing is queued
// from a half-made job.
void CCapParaDlg::OnBtnGenerateSections() {
  if (m_s.entityCount && m_s.entityCount() == 0) {
    Message(res::DialogText("没有导入文件不能生成数据，请导入dxf或者geber图"), 0);
    return;
  }
  if (m_s.documentIsJob && m_s.documentIsJob()) {
    Message(res::DialogText("已经是cvn文件不能生成数据,请导入dxf或者geber图"), 0);
    return;
  }
  CParaStore& p = *m_s.params;
  // Index 2 is the circle fill, the last item of combo 1733. The combo is read directly because
  // the controls have not been taken yet.
  if (p.FlyCutPara.Info.UseOnTheFly && qobject_cast<QComboBox*>(Control(1733))->currentIndex() == 2) {
    Message(res::DialogText("飞行模式下不能使用圆填充"), 0);
    return;
  }
  // Taken before the calculation, so the section length and offsets used are the ones on the
  // screen, even if they were not saved.
  TakeControls();
  TCoilAutoProcInfo& c = p.CoilAutoProc.Info;
  if (c.LengCutType == 0) {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    if (m_s.jobExtents) m_s.jobExtents(&minX, &minY, &maxX, &maxY);
    // Works on the size of the job, not its position: extents from 100 to 700 in X count as a
    // width of 600.
    const int n = reel_sections::SectionCount(maxX - minX, maxY - minY, c.SectionLen1);
    c.ManySectionCut = n;
    if (!reel_sections::IsUsableSectionCount(n)) {
      // An unusable count is put back to 0 and shown, so the combo does not keep a value the job
      // cannot use.
      c.ManySectionCut = 0;
      ShowMembers();
      Message(res::DialogText("计算分段不符合要求，重新设置段长"), 0);
      return;
    }
    ShowMembers();
    SaveParameters(true);
  } else if (!SectionsFromMarkers()) {
    return;
  }
  // A missing callback counts as success; only an answer of 0 ends the work.
  if (m_s.prepareSections && m_s.prepareSections() == 0) return;
  if (c.LengCutType == 0 && m_s.addLocatePoint) {
    // With DataZeroPos 5 the sections run the other way, so the mark spacing and the section
    // length change sign: 20 and 300 become -20 and -300. The up and down offsets keep theirs.
    const bool reverse = p.GlobalPara.Info.DataZeroPos == 5;
    reel_sections::TLocateLayout layout;
    layout.markCountType = c.MarkCountType;
    layout.coilWidth = c.CoilWidth;
    layout.offsetUp = c.MarkWidthOffset;
    layout.offsetDown = c.MarkWidthOffset2;
    layout.lengthAways = c.LengthAways != 0;
    const double a = reverse ? -c.MarkThreeOffset.Get() : c.MarkThreeOffset.Get();
    const double len = reverse ? -c.SectionLen1.Get() : c.SectionLen1.Get();
    // Each section passes its own number, i + 8, both to the calculation and to each point added:
    // three sections use 8, 9 and 10.
    for (int i = 0; i < c.ManySectionCut; ++i)
      for (const TReelPoint& pt : reel_sections::LocatePoints(layout, a, len, i + 8)) m_s.addLocatePoint(pt.x, pt.y, i + 8);
  }
  if (m_s.buildSectionJob && !m_s.buildSectionJob()) return;
  const std::string title = m_s.documentTitle ? m_s.documentTitle() : std::string();
  // Cuts the three letters of the extension and leaves the dot, so "part.dxf" gives "part." and
  // the job is named "part.cvn". When nothing is left the name becomes "A.cvn".
  const std::string stem = title.size() >= 3 ? title.substr(0, title.size() - 3) : title;
  QueueGeneratedJob(std::string("D:\\cvn文件\\") + (stem.empty() ? "A." : stem) + "cvn");
}

// Queues the job just written, after measuring it. Used by both the section generator and the
// one-key import, which have saved the file under this path before.
void CCapParaDlg::QueueGeneratedJob(const std::string& path) {
  CLogger::GetInstance()->WriteLine(CLogger::INFO, "%s", res::DialogText("开始统计文件尺寸"));
  if (m_s.markPendingRotation) m_s.markPendingRotation();
  double dx = 0, dy = 0;
  const bool measured = MeasurePiece(path, &dx, &dy);
  const TCoilAutoProcInfo& c = m_s.params->CoilAutoProc.Info;
  std::string size;
  double along = 0;
  // The row is added only if the piece could be measured and its size put into text. Otherwise the
  // queue stays as it is, and the table is still refreshed.
  if (measured &&
      reel_sections::SizeText(dx, dy, m_s.params->DevicePara.Info.AxisCtrlMode, c.LengthAways != 0, &size, &along)) {
    std::lock_guard<std::mutex> lock(m_queueLock);
    // The length along the feed, the two margins and the width give the material area stored with
    // the row. TurnSizes is given the same margins and width when the rotation changes.
    m_queue.Append(path, size, CReelQueue::PieceArea(along, c.FrontMargin, c.BackMargin, c.CoilWidth));
  }
  CLogger::GetInstance()->WriteLine(CLogger::INFO, "%s", res::DialogText("完成统计文件尺寸"));
  CLogger::GetInstance()->WriteLine(CLogger::INFO, res::DialogText("新添加文件数%d"), 1);
  RefreshQueueTable();
  // During a run the selection belongs to the line, which moves it through SelectRow and
  // DeselectRow.
  if (!(m_s.manager && m_s.manager->IsRunning())) m_list->selectRow(0);
  if (m_s.selectNone) m_s.selectNone();
  CLogger::GetInstance()->WriteLine(CLogger::INFO, "%s", res::DialogText("添加资料完成"));
}

void CCapParaDlg::OnBtnAddFiles() {
  CLogger::GetInstance()->WriteLine(CLogger::INFO, res::DialogText("现有文件数%d"), static_cast<int>(Rows().size()));
  if (!m_s.chooseFiles) return;
  const std::vector<std::string> paths = m_s.chooseFiles();
  if (paths.empty()) return;
  CCapTaskMgr* m = m_s.manager;
  const bool running = m && m->IsRunning();
  // Held at 0 while this handler works on the queue. From here on each way out must set it back to
  // 1, the early returns included; a new return without that would leave it at 0.
  if (m) m->m_queueIdle = 0;
  if (running) {
    // Rows are added behind the knife only while it is cutting.
    if (!(m_s.isProcessing && m_s.isProcessing())) {
      CLogger::GetInstance()->WriteLine(CLogger::INFO, "%s", res::DialogText("不在切割中不能加载文件"));
      m->m_queueIdle = 1;
      return;
    }
    m->m_queueChanged = 1;
    CLogger::GetInstance()->WriteLine(CLogger::INFO, "%s", res::DialogText("添加新文件，加工文件参数被改"));
    // A Gerber file would replace the job the laser is cutting: nothing is added.
    for (const std::string& path : paths) {
      // One Gerber file refuses the whole selection, the other files too. The test runs over all
      // paths before the first one is opened.
      if (CReelQueue::Kind(path) != EReelFileKind::Gerber) continue;
      CLogger::GetInstance()->WriteLine(CLogger::INFO, "%s", res::DialogText("自动化正在进行，存在gbr文件，不能添加新文件"));
      m->m_queueIdle = 1;
      return;
    }
  }
  // No automatic block split while the files are opened for measuring.
  TGlobalParaInfo& g = m_s.params->GlobalPara.Info;
  g.AutoSplitBlock = 0;
  // m_switches is a copy of the global values, so both are changed together here and again at the
  // end.
  m_switches.autoSplitBlock = 0;
  int added = 0;
  bool openedAsDocument = false;
  EReelFileKind lastKind = EReelFileKind::Dxf;
  TCoilAutoProcInfo& c = m_s.params->CoilAutoProc.Info;
  CLogger::GetInstance()->WriteLine(CLogger::INFO, "%s", res::DialogText("开始统计文件尺寸"));
  for (const std::string& path : paths) {
    std::string why;
    // A path the queue file cannot hold is reported and skipped; the remaining files are still
    // handled.
    if (!CReelQueue::IsStorablePath(path, &why)) {
      CLogger::GetInstance()->WriteLine(CLogger::WARNING, "%s: %s", path.c_str(), why.c_str());
      Message(path + "\n" + why, 0);
      continue;
    }
    double dx = 0, dy = 0;
    // Ends up as the kind of the last storable path, even if that file could not be measured. It
    // decides below whether the section count is kept.
    lastKind = CReelQueue::Kind(path);
    if (lastKind != EReelFileKind::Dxf) {
      openedAsDocument = true;
      if (m_s.markPendingRotation) m_s.markPendingRotation();
    }
    // Measured without the lock, which is taken only for the append. Another thread that needs the
    // queue is not held up while a file is being opened.
    if (!MeasurePiece(path, &dx, &dy)) continue;
    std::string size;
    double along = 0;
    if (!reel_sections::SizeText(dx, dy, m_s.params->DevicePara.Info.AxisCtrlMode, c.LengthAways != 0, &size, &along))
      continue;
    std::lock_guard<std::mutex> lock(m_queueLock);
    m_queue.Append(path, size, CReelQueue::PieceArea(along, c.FrontMargin, c.BackMargin, c.CoilWidth));
    ++added;
  }
  CLogger::GetInstance()->WriteLine(CLogger::INFO, "%s", res::DialogText("完成统计文件尺寸"));
  CLogger::GetInstance()->WriteLine(CLogger::INFO, res::DialogText("新添加文件数%d"), added);
  RefreshQueueTable();
  if (!running) m_list->selectRow(0);
  // Not the earlier value but one derived from the machine: FlyCutType 1 gives 0, any other gives
  // 1. It is then written to the global parameters.
  g.AutoSplitBlock = m_s.params->DevicePara.Info.FlyCutType == 1 ? 0 : 1;
  m_switches.autoSplitBlock = g.AutoSplitBlock;
  if (!m_s.params->GlobalPara.Save())
    CLogger::GetInstance()->WriteLine(CLogger::ERROR, "GlobalPara.ini could not be saved");
  // The files opened to be measured are not the operator's document.
  if (openedAsDocument && m_s.clearDocument) m_s.clearDocument();
  if (m) m->m_queueIdle = 1;
  CLogger::GetInstance()->WriteLine(CLogger::INFO, "%s", res::DialogText("添加资料完成"));
  // A job file brings its own sections; any other file has none.
  if (lastKind != EReelFileKind::Job) c.ManySectionCut = 0;
  ShowMembers();
}

void CCapParaDlg::OnBtnDeleteFiles() {
  if (CapBox(m_s.prompts, res::DialogText("点'是(Y)'则删除文件，点‘否(N)’取消操作"), IPromptService::IconWarning, 0,
             IPromptService::ButtonsYesNo) != IPromptService::kYes)
    return;
  // A set gives each row once and in ascending order, however the operator selected them.
  std::set<int> rows;
  for (const QModelIndex& index : m_list->selectionModel()->selectedRows()) rows.insert(index.row());
  if (rows.empty()) return;
  CCapTaskMgr* m = m_s.manager;
  const bool running = m && m->IsRunning();
  // As when adding files: each way out after this must set it to 1 again. The question and the
  // empty selection come before it and may simply return.
  if (m) m->m_queueIdle = 0;
  if (running) {
    // Rows are removed behind the knife only while it is cutting.
    if (!(m_s.isProcessing && m_s.isProcessing())) {
      m->m_queueIdle = 1;
      return;
    }
    std::set<int> behind;
    // The row in work is protected along with those before it: with row 2 current and 1, 2 and 4
    // selected, only 4 is removed.
    for (int r : rows)
      if (r > m->m_currentRow) behind.insert(r);
    rows = behind;
    m->m_queueChanged = 1;
  }
  {
    std::lock_guard<std::mutex> lock(m_queueLock);
    m_queue.Erase(rows);
  }
  if (Rows().empty()) {
    // The section count describes the queued job, so it goes back to 0 with the last row.
    m_s.params->CoilAutoProc.Info.ManySectionCut = 0;
    ShowMembers();
  }
  RefreshQueueTable();
  if (m) m->m_queueIdle = 1;
}

void CCapParaDlg::OnBtnDeleteFinished() {
  if (CapBox(m_s.prompts, res::DialogText("点'是(Y)'则删除加工完的文件，点‘否(N)’取消操作"), IPromptService::IconWarning, 0,
             IPromptService::ButtonsYesNo) != IPromptService::kYes)
    return;
  // Asked after the answer, not before the question, so a run that began while the box was open is
  // noticed as well.
  if (Busy()) return;
  {
    std::lock_guard<std::mutex> lock(m_queueLock);
    m_queue.EraseFinished();
  }
  if (Rows().empty()) {
    m_s.params->CoilAutoProc.Info.ManySectionCut = 0;
    ShowMembers();
  }
  RefreshQueueTable();
  m_list->selectRow(0);
}

void CCapParaDlg::OnBtnReset() {
  if (CapBox(m_s.prompts, res::DialogText("点'是(Y)'则重置，点‘否(N)’取消操作"), IPromptService::IconWarning, 0,
             IPromptService::ButtonsYesNo) != IPromptService::kYes)
    return;
  if (Busy()) return;
  {
    std::lock_guard<std::mutex> lock(m_queueLock);
    // Clears the list in memory; the file keeps its rows until SaveQueueFile runs next.
    m_queue.rows.clear();
  }
  m_s.params->CoilAutoProc.Info.ManySectionCut = 0;
  ShowMembers();
  RefreshQueueTable();
}

// The number chooses the way: 0 is up, 1 down, 2 to the top. Only the first selected row moves.
void CCapParaDlg::OnBtnMove(int how) {
  const QList<QModelIndex> selected = m_list->selectionModel()->selectedRows();
  if (selected.isEmpty() || m_list->rowCount() == 1) return;
  if (Busy()) return;
  const int r = selected.first().row();
  // Follows the row, so the same job stays selected after the refresh. At an edge nothing moves:
  // with five rows, row 4 moved down fails 4 + 1 < 5 and stays selected where it is.
  int now = r;
  {
    std::lock_guard<std::mutex> lock(m_queueLock);
    if (how == 0 && r > 0) m_queue.MoveUp(r), now = r - 1;
    else if (how == 1 && r + 1 < static_cast<int>(m_queue.rows.size())) m_queue.MoveDown(r), now = r + 1;
    else if (how == 2) m_queue.MoveTop(r), now = 0;
  }
  RefreshQueueTable();
  m_list->selectRow(now);
}

void CCapParaDlg::OnCountEdited(int row, const std::string& text) {
  CCapTaskMgr* m = m_s.manager;
  if (m && m->IsRunning()) {
    m->m_queueChanged = 1;
    CLogger::GetInstance()->WriteLine(CLogger::INFO, "%s", res::DialogText("加工数量被改"));
  }
  {
    std::lock_guard<std::mutex> lock(m_queueLock);
    m_queue.SetCount(row, text, m_s.params->CoilAutoProc.Info.WorkMode);
  }
  RefreshQueueTable();
}

// Takes effect at once, without the save button: the command goes to the controller if there is
// one, and the mode is stored in the file. Mode 0 sends M34=1, the other two send M34=0.
void CCapParaDlg::OnWorkMode(int mode) {
  CParaStore& p = *m_s.params;
  if (XIMCC* mcc = m_s.cutter->Mcc()) mcc->Send(mode != 0 ? "M34=0" : "M34=1");
  if (m_s.manager) m_s.manager->m_tailValid = 0;
  p.CoilAutoProc.Info.WorkMode = mode;
  p.CoilAutoProc.Save();
  // Keeps the hidden combo in step. setCurrentIndex does not send activated, so OnWorkModeCombo is
  // not called in return.
  if (auto* combo = qobject_cast<QComboBox*>(Control(1820))) combo->setCurrentIndex(mode);
}

void CCapParaDlg::OnChkRotate90() {
  auto* box = qobject_cast<QCheckBox*>(Control(1937));
  TCoilAutoProcInfo& c = m_s.params->CoilAutoProc.Info;
  if (Rows().empty()) {
    // With an empty queue there is nothing to recalculate, so the choice is only noted in memory
    // and written with the next save.
    c.Rotate = box->isChecked() ? 1 : 0;
    return;
  }
  if (CapBox(m_s.prompts, res::DialogText("点是(Y)则旋转并重算尺寸和面积，点否(N)退出"), IPromptService::IconWarning, 0,
             IPromptService::ButtonsYesNo) != IPromptService::kYes) {
    // The box has already changed when the handler runs, so declining puts it back from the stored
    // value.
    box->setChecked(c.Rotate != 0);
    return;
  }
  // Stored only after the operator agreed, and before the sizes are turned and the preview is
  // drawn again.
  c.Rotate = box->isChecked() ? 1 : 0;
  {
    std::lock_guard<std::mutex> lock(m_queueLock);
    m_queue.TurnSizes(c.FrontMargin, c.BackMargin, c.CoilWidth);
  }
  RefreshQueueTable();
  SaveParameters(false);
  // Back to the first row, so the preview shows a job in its new position.
  m_previewRow = 0;
  OnPreviewFile();
}

void CCapParaDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  ScheduleRelock();
}

void CCapParaDlg::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  ScheduleRelock();
}

void CCapParaDlg::ScheduleRelock() {
  // Parameters unlocked at a show or hide lock again shortly after it, unless they were
  // locked meanwhile; a password given just after the show is not taken back.
  QWidget* unlocked = Control(1504);
  // Control 1504 stands for the whole password group, since EnableParameters switches them
  // together. If it is locked now no timer is started, which is why a password given after the
  // show holds.
  if (!unlocked || !unlocked->isEnabled()) return;
  // The window as context drops the timer if the window is destroyed first. The state is tested
  // again when it fires, as 300 ms leave time for another lock.
  QTimer::singleShot(300, this, [this] {
    QWidget* first = Control(1504);
    if (!first || !first->isEnabled()) return;
    EnableParameters(false);
    RefreshOutputButtons();
  });
}

void CCapParaDlg::keyPressEvent(QKeyEvent* event) {
  // QDialog would take Escape as reject and hide the window, so outside a run the key is
  // swallowed.
  if (event->key() == Qt::Key_Escape && !(m_s.manager && m_s.manager->IsRunning())) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void CCapParaDlg::OnBtnEnergyCheck() {
  // Made at the first press and kept, so later presses bring the same dialog back with its state.
  // If it is already open behind another window, raise and activateWindow fetch it to the front.
  if (!m_energyCheck && m_s.makeEnergyCheck) m_energyCheck = m_s.makeEnergyCheck(this);
  if (!m_energyCheck) return;
  m_energyCheck->show();
  m_energyCheck->raise();
  m_energyCheck->activateWindow();
}

void CCapParaDlg::OnBtnPlatform() {
  if (Busy()) return;
  if (m_s.showPlatformDialog) m_s.showPlatformDialog();
}

void CCapParaDlg::OnBtnOutput(int button) {
  if (Busy()) return;
  // The colour follows the state ToggleOutput returns, in the same red and green as
  // RefreshOutputButtons.
  const bool on = m_buttons->ToggleOutput(button);
  if (QWidget* w = Control(button))
    w->setStyleSheet(on ? "background-color: rgb(255,0,0)" : "background-color: rgb(0,200,0)");
}

void CCapParaDlg::OnBtnKnifeDistance() {
  if (Busy()) return;
  QWidget* button = Control(reel_buttons::kKnifeDistance);
  // Off for as long as the test lasts: it waits through the callback from the constructor, and a
  // click handled meanwhile must not start a second test.
  if (button) button->setEnabled(false);
  m_buttons->KnifeDistanceTest();
  if (button) button->setEnabled(true);
}

// ---- the rarely used controls ----

void CCapParaDlg::OnQueueDblClk(int row, int column) {
  if (row < 0 || row >= m_list->rowCount()) return;
  CCapTaskMgr* m = m_s.manager;
  const bool running = m && m->IsRunning();
  // Column 2 opens the count edit; a double click on any other column moves the row to the top.
  // The move is refused during a run, while a count may still be changed under the condition
  // below.
  if (column == 2) {
    // During a run only the rows still ahead of the knife, and only while cutting.
    if (running) {
      // The current row itself passes, unlike in OnBtnDeleteFiles: with row 2 in work, counts from
      // row 2 on can be changed, but only rows from 3 on can be deleted.
      if (row < m->m_currentRow || !(m_s.isProcessing && m_s.isProcessing())) return;
      m->m_queueChanged = 1;
      CLogger::GetInstance()->WriteLine(CLogger::INFO, "%s", res::DialogText("加工数量被改"));
    }
    QTableWidgetItem* item = m_list->item(row, column);
    if (!item) return;
    // Marks the edit as open and remembers its row. A negative value means that no edit is under
    // way.
    m_countRow = row;
    m_countEdit->setGeometry(m_list->visualItemRect(item));
    m_countEdit->setText(item->text());
    m_countEdit->show();
    m_countEdit->raise();
    m_countEdit->setFocus();
    m_countEdit->setCursorPosition(static_cast<int>(m_countEdit->text().size()));
    return;
  }
  if (m_list->rowCount() == 1 || running) return;
  {
    std::lock_guard<std::mutex> lock(m_queueLock);
    m_queue.MoveTop(row);
  }
  RefreshQueueTable();
  m_list->selectRow(0);
}

bool CCapParaDlg::eventFilter(QObject* watched, QEvent* event) {
  // Ends the edit but does not swallow the event, so the line edit still handles its own loss of
  // focus.
  if (watched == m_countEdit && event->type() == QEvent::FocusOut) OnCountEditDone();
  return QDialog::eventFilter(watched, event);
}

void CCapParaDlg::OnCountEditDone() {
  if (m_countRow < 0) return;
  const int row = m_countRow;
  // Must come before hide: hiding the focused edit sends FocusOut, and the filter calls this
  // method again. The negative row makes that second call return at once, so a count is not set or
  // refused twice.
  m_countRow = -1;
  const std::string text = m_countEdit->text().trimmed().toStdString();
  m_countEdit->hide();
  // A count that is not a whole number would be written into the queue file as it
  // stands (a comma even splits its line): the row keeps its count.
  const bool whole = !text.empty() && text.size() <= 9 &&
                     std::all_of(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
  // Digits only, so "3.5", "-2", "+5" and an empty text are refused, while 0 passes. At most nine
  // digits keep the number within a 32-bit int: 999999999 lies below 2147483647.
  if (!whole) {
    CLogger::GetInstance()->WriteLine(CLogger::WARNING, res::DialogText("加工数量无效：%s"), text.c_str());
    Message(res::DialogText("加工数量必须是整数：") + text, 1000);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(m_queueLock);
    // The text goes in together with the work mode. The table then shows what the queue made of
    // it, not what was typed.
    m_queue.SetCount(row, text, m_s.params->CoilAutoProc.Info.WorkMode);
  }
  RefreshQueueTable();
}

void CCapParaDlg::OnWorkModeCombo(int index) {
  // Guards both the stored mode and the control id 1949 + index, which must be one of the three
  // radios.
  if (index < 0 || index > 2) return;
  CParaStore& p = *m_s.params;
  if (XIMCC* mcc = m_s.cutter->Mcc()) mcc->Send(index != 0 ? "M34=0" : "M34=1");
  p.CoilAutoProc.Info.WorkMode = index;
  p.CoilAutoProc.Save();
  // Setting one radio clears its neighbours, as they share a parent. It does not send clicked, so
  // OnWorkMode is not run on top of this.
  if (auto* radio = qobject_cast<QRadioButton*>(Control(1949 + index))) radio->setChecked(true);
}

void CCapParaDlg::OnChkCombinedBeam() {
  auto* box = qobject_cast<QCheckBox*>(Control(2121));
  if (!box) return;
  TCoilAutoProcInfo& c = m_s.params->CoilAutoProc.Info;
  const bool on = box->isChecked();
  XIScanner* scanner = m_s.cutter->Scanner();
  // The laser goes off before anything else, even before the right is tested, so it is off however
  // the handler ends.
  if (scanner) scanner->LaserOff();
  if (m_s.hasRight && !m_s.hasRight(kRightOperate)) {
    // The click has already changed the box, so a refusal puts it back to the stored state.
    box->setChecked(c.ComposionLight != 0);
    Message(NoRightText(), 1000);
    return;
  }
  c.ComposionLight = on ? 1 : 0;
  if (!m_s.params->CoilAutoProc.Save())
    CLogger::GetInstance()->WriteLine(CLogger::ERROR, "CoilAutoProc.ini could not be saved");
  // The same output command the work mode handlers use: here M34=1 selects the combined beam and
  // M34=0 ends it. It goes out even when there is no scanner to set up.
  if (XIMCC* mcc = m_s.cutter->Mcc()) mcc->Send(on ? "M34=1" : "M34=0");
  // The beam path changed: the card takes its parameters again and is opened anew.
  if (!scanner) return;
  if (CBaseDeviceFactory* factory = m_s.cutter->Factory()) factory->ConfigureScanner(scanner);
  scanner->CloseIfOpen();
  (void)scanner->InitAndOpen();
}

void CCapParaDlg::OnChkUseLayerPara() {
  auto* box = qobject_cast<QCheckBox*>(Control(1945));
  if (!box) return;
  // Changed in memory only; the next SaveParameters writes it. The speed, pass and repeat edits
  // are closed at once while the layers supply these values.
  m_s.params->CoilAutoProc.Info.UseLayerPara = box->isChecked() ? 1 : 0;
  for (int id : {1219, 1214, 1210})
    if (QWidget* w = Control(id)) w->setEnabled(!box->isChecked());
}

void CCapParaDlg::OnBtnCapLog() {
  if (m_s.showCapLog) m_s.showCapLog(this);
}

void CCapParaDlg::OnBtnViewDialog(int button) {
  if (m_s.openViewDialog) m_s.openViewDialog(button);
}

void CCapParaDlg::OnBtnExitWithoutAsking() {
  if (m_s.exitWithoutAsking) m_s.exitWithoutAsking();
}

void CCapParaDlg::OnSuctionPushCycle() { m_buttons->SuctionPushPulse(); }

int64_t CCapParaDlg::HandleMessage(uint32_t id, uint64_t, int64_t) {
  // Only this one message is acted on. The answer is 0 in either case, so the sender cannot tell a
  // handled message from an ignored one.
  if (id == kReelSuctionPushMessage) OnSuctionPushCycle();
  return 0;
}

void CCapParaDlg::ShowSectionLengths(const std::vector<double>& lengths) {
  auto* combo = qobject_cast<QComboBox*>(Control(2628));
  combo->clear();
  for (double length : lengths) combo->addItem(Q(FormatC("%.3f", length)));
  if (combo->count() > 0) combo->setCurrentIndex(0);
}

// Shows the sections a loaded job brings along and makes them the current parameters in memory.
void CCapParaDlg::ShowJobSections(double length, int count, const std::vector<double>& table) {
  TCoilAutoProcInfo& c = m_s.params->CoilAutoProc.Info;
  c.SectionLen1 = length;
  c.ManySectionCut = count;
  // One entry more than the count is shown: a count of 3 with a table of 12 lists the first 4. A
  // shorter table limits it, so a table of 2 lists both, and a negative count lists none instead
  // of turning into a huge unsigned number.
  const size_t shown = count < 0 ? 0 : std::min(table.size(), static_cast<size_t>(count) + 1);
  ShowSectionLengths(std::vector<double>(table.begin(), table.begin() + static_cast<std::ptrdiff_t>(shown)));
  ShowMembers();
}

bool CCapParaDlg::SectionsFromMarkers() {
  double minX = 0, maxX = 0;
  const std::vector<double> centres = m_s.takeMarkerCentres ? m_s.takeMarkerCentres(&minX, &maxX) : std::vector<double>{};
  std::vector<double> table;
  std::string why;
  // A table that cannot be formed ends here with a message, before the combo, the section count or
  // the manager's table has been touched.
  if (!reel_sections::TableFromMarkers(centres, minX, maxX, &table, &why)) {
    CLogger::GetInstance()->WriteLine(CLogger::WARNING, "%s", why.c_str());
    Message(why, 0);
    return false;
  }
  ShowSectionLengths(table);
  // No marker: no sections (not the -1 of an empty combo).
  m_s.params->CoilAutoProc.Info.ManySectionCut = reel_sections::SectionCountOfTable(table);
  // The combo, the manager and the stored copy all get the same table, so the run cuts the
  // sections the window shows.
  if (m_s.manager) m_s.manager->m_sectionTable = table;
  if (m_s.storeSectionTable) m_s.storeSectionTable(table);
  ShowMembers();
  return true;
}

void CCapParaDlg::TakeSharedSwitches() {
  const TGlobalParaInfo& g = m_s.params->GlobalPara.Info;
  // Plain copies, which do not follow later changes by themselves. Whoever changes one of these
  // global values has to change the copy too, as OnBtnAddFiles does.
  m_switches.noAutoLocAsRepeatCut = g.NoAutoLocAsRepeatCut;
  m_switches.noAllProcess = g.NoAllProcess;
  m_switches.autoSplitBlock = g.AutoSplitBlock;
}

void CCapParaDlg::OnBtnImportJob() {
  if (m_s.entityCount && m_s.entityCount() == 0) {
    Message(res::DialogText("没有导入文件不能导入cvn文件"), 0);
    return;
  }
  // A missing callback counts as a refusal here, unlike the entity count above, where it lets the
  // import go on.
  if (!m_s.documentBlockMode || m_s.documentBlockMode() != 2) {
    Message(res::DialogText("不是块模式不能一键导入"), 0);
    return;
  }
  const std::string title = m_s.documentTitle ? m_s.documentTitle() : std::string();
  // Keeps the dot of the title: "part.dxf" gives "part." and then "part.cvn". A title too short to
  // have an extension ends up as "A.cvn".
  std::string stem = title.size() >= 3 ? title.substr(0, title.size() - 3) : std::string();
  if (stem.empty()) stem = "A.";
  const std::string path = std::string(kReelJobFolder) + stem + "cvn";
  // The queue is replaced only by a job that is really on disk.
  if (!m_s.saveJobAs || !m_s.saveJobAs(path)) {
    CLogger::GetInstance()->WriteLine(CLogger::ERROR, "The job %s could not be saved; the queue is kept", path.c_str());
    Message(res::DialogText("保存失败：") + path, 0);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(m_queueLock);
    // The import replaces the list instead of adding to it: after this the queue holds at most the
    // one row that QueueGeneratedJob appends.
    m_queue.rows.clear();
  }
  RefreshQueueTable();
  std::error_code ec;
  const std::filesystem::path source = platform::MapPath(kReelDxfTemplateFile);
  // The template is optional. Without it, or when copying fails, the job is queued all the same
  // and only a warning is logged. The error code keeps the file system calls from throwing.
  if (std::filesystem::exists(source, ec)) {
    // Same folder and stem as the job with the last three letters exchanged, so "part.cvn" gets
    // "part.dxf" beside it.
    const std::filesystem::path target = platform::MapPath(path.substr(0, path.size() - 3) + "dxf");
    std::filesystem::create_directories(target.parent_path(), ec);
    platform::TReplaceError error;
    if (!platform::ReplaceFileByCopy(source, target, &error))
      CLogger::GetInstance()->WriteLine(CLogger::WARNING, "The DXF template was not copied to %s: %s",
                                        target.string().c_str(), platform::ReplaceErrorText(error).c_str());
  }
  QueueGeneratedJob(path);
}

// ---- the reel platform dialog ----

CPlatformDialog::CPlatformDialog(CParaStore& params, DVCutter& cutter, CCapTaskMgr* manager, IPromptService* prompts,
                                 std::function<bool(int)> hasRight,
                                 std::function<std::optional<std::string>()> askPassword, std::string password,
                                 QWidget* parent)
    : QDialog(parent),
      m_params(params),
      m_cutter(cutter),
      m_manager(manager),
      m_prompts(prompts),
      m_hasRight(std::move(hasRight)),
      m_askPassword(std::move(askPassword)),
      m_password(std::move(password)) {
  // Ids are unique within one dialog only: 1938 is a knife distance here but the tail-cut box in
  // the main window, and 1376 reads the position here but deletes finished rows there. Each dialog
  // looks up its own children.
  setObjectName(QString::number(kTemplate));
  setWindowTitle(res::DialogText("卷料平台参数"));
  const TCoilAutoProcInfo& c = params.CoilAutoProc.Info;
  auto* top = new QVBoxLayout(this);
  auto* zero = new QGroupBox(ReelDlgText("零点数据"), this);
  top->addWidget(zero);
  auto* grid = new QGridLayout(zero);
  struct TEdit {
    int id;
    const char* label;
    double value;
  } edits[] = {{1934, "平台零点坐标X：", c.FirstZeroX},
               {1935, "平台零点坐标Y：", c.FirstZeroY},
               {1933, "裁刀1到零点距离：", c.Distance},
               {1938, "裁刀2到零点距离：", c.Distance2}};
  int row = 0;
  for (const TEdit& e : edits) {
    auto* edit = new QLineEdit(Q(FormatC("%.3f", e.value)), this);
    edit->setObjectName(QString::number(e.id));
    m_edits[e.id] = edit;
    grid->addWidget(new QLabel(ReelDlgText(e.label), this), row, 0);
    grid->addWidget(edit, row++, 1);
  }
  struct TButton {
    int id;
    const char* label;
    void (CPlatformDialog::*act)();
  } buttons[] = {{1612, "保    存", &CPlatformDialog::OnBtnSave},
                 {1376, "当前位置", &CPlatformDialog::OnBtnCurrentPos},
                 {1377, "密  码", &CPlatformDialog::OnBtnPassword},
                 {1379, "移   动", &CPlatformDialog::OnBtnMove}};
  auto* row2 = new QHBoxLayout;
  top->addLayout(row2);
  for (const TButton& b : buttons) {
    auto* button = new QPushButton(ReelDlgText(b.label), this);
    button->setObjectName(QString::number(b.id));
    // The member pointer is copied into the lambda, because the button table is gone once the
    // constructor ends.
    connect(button, &QPushButton::clicked, this, [this, act = b.act] { (this->*act)(); });
    row2->addWidget(button);
  }
  EnableParameters(false);
}

void CPlatformDialog::showEvent(QShowEvent* event) {
  // Locks before the dialog appears, so a password lasts for one showing only.
  EnableParameters(false);
  QDialog::showEvent(event);
}

bool CPlatformDialog::Busy() {
  if (!(m_manager && m_manager->IsRunning())) return false;
  CapBox(m_prompts, BusyText(), IPromptService::IconInformation, 1000);
  return true;
}

void CPlatformDialog::EnableParameters(bool enable) {
  for (auto& [id, edit] : m_edits) edit->setEnabled(enable);
  // Reading the current position overwrites the zero edits, so that button is locked with them.
  // Save, move and password stay usable.
  if (QWidget* w = findChild<QWidget*>("1376")) w->setEnabled(enable);
}

void CPlatformDialog::OnBtnSave() {
  if (Busy()) return;
  TCoilAutoProcInfo& c = m_params.CoilAutoProc.Info;
  auto value = [this](int id) { return platform::ParseRealPrefix(m_edits[id]->text().toStdString()); };
  // The values enter the parameters before the file is written, so they hold for this session even
  // if the save fails.
  c.FirstZeroX = value(1934);
  c.FirstZeroY = value(1935);
  c.Distance = value(1933);
  c.Distance2 = value(1938);
  // Cleared whenever the zero or the knife distances are stored, just as OnWorkMode clears it when
  // the head changes.
  if (m_manager) m_manager->m_tailValid = 0;
  if (m_params.CoilAutoProc.Save()) {
    CapBox(m_prompts, res::DialogText("保存成功"), IPromptService::IconWarning, 1000);
  } else {
    // The operator must know the values did not reach the file.
    CLogger::GetInstance()->WriteLine(CLogger::ERROR, "CoilAutoProc.ini could not be saved");
    CapBox(m_prompts, res::DialogText("保存失败"), IPromptService::IconWarning, 1000);
  }
}

void CPlatformDialog::OnBtnCurrentPos() {
  if (Busy()) return;
  XIMCC* mcc = m_cutter.Mcc();
  if (!mcc) return;
  double x = 0, y = 0, third = 0, fourth = 0, ox = 0, oy = 0;
  // Only X and Y are used; the other two variables are there because the call fills four axes.
  mcc->GetPosition1(&x, &y, &third, &fourth);
  mcc->GetOrigin1(&ox, &oy);
  double zx = 0, zy = 0;
  reel_buttons::ZeroFromPosition(x, y, ox, oy, &zx, &zy);
  // Only the two texts change. The new zero is stored when the operator presses save.
  m_edits[1934]->setText(Q(FormatC("%.3f", zx)));
  m_edits[1935]->setText(Q(FormatC("%.3f", zy)));
}

void CPlatformDialog::OnBtnMove() {
  if (Busy()) return;
  XIMCC* mcc = m_cutter.Mcc();
  if (!mcc) return;
  double ox = 0, oy = 0, x = 0, y = 0;
  mcc->GetOrigin1(&ox, &oy);
  // Works from the numbers in the edits, saved or not, so a zero can be tried out by moving there
  // before it is stored.
  reel_buttons::WorkPositionOfZero(platform::ParseRealPrefix(m_edits[1934]->text().toStdString()),
                                   platform::ParseRealPrefix(m_edits[1935]->text().toStdString()), ox, oy, &x, &y);
  m_cutter.MovePlatform(x, y);
}

void CPlatformDialog::OnBtnPassword() {
  if (m_hasRight && !m_hasRight(kRightOperate)) {
    CapBox(m_prompts, NoRightText(), IPromptService::IconInformation, 1000);
    return;
  }
  if (!m_askPassword) return;
  const std::optional<std::string> typed = m_askPassword();
  if (!typed) return;
  // Same rule as in the main window: an empty configured password never matches. What it opens
  // stays open until the dialog is shown again.
  if (!m_password.empty() && *typed == m_password) EnableParameters(true);
  else CapBox(m_prompts, WrongPasswordText(), IPromptService::IconInformation, 500);
}

// ---- the double-head dialog ----

CDoubleCutParaDlg::CDoubleCutParaDlg(CParaStore& params, DVCutter& cutter, QWidget* parent)
    : QDialog(parent), m_params(params), m_cutter(cutter) {
  setObjectName(QString::number(kTemplate));
  setWindowTitle(res::DialogText("双头切割参数"));
  // Read once and used both for the commands below and for the radio that starts checked, so the
  // screen and the machine begin with the same head.
  const int mode = params.CoilAutoProc.Info.WorkMode;
  // Opening re-sends the head choice the machine was saved with.
  if (XIMCC* mcc = cutter.Mcc())
    for (const std::string& command : reel_buttons::HeadSelection(mode)) mcc->Send(command.c_str());
  auto* layout = new QHBoxLayout(this);
  const char* labels[] = {"单头切割-1", "单头切割-2", "双头同步切割"};
  for (int i = 0; i < 3; ++i) {
    auto* radio = new QRadioButton(ReelDlgText(labels[i]), this);
    radio->setObjectName(QString::number(1949 + i));
    radio->setChecked(mode == i);
    connect(radio, &QRadioButton::clicked, this, [this, i] { OnWorkMode(i); });
    layout->addWidget(radio);
  }
  auto* rotate = new QCheckBox(res::DialogText("旋转90度"), this);
  rotate->setObjectName("1937");
  rotate->setChecked(params.CoilAutoProc.Info.Rotate != 0);
  // Stores the flag and writes it straight away. Unlike the main window's rotation box, it neither
  // asks nor recalculates queued sizes.
  connect(rotate, &QCheckBox::clicked, this, [this](bool on) {
    m_params.CoilAutoProc.Info.Rotate = on ? 1 : 0;
    m_params.CoilAutoProc.Save();
  });
  layout->addWidget(rotate);
  // Hidden on the window, as on the machines that have it; it starts clear whatever is
  // saved, and a click stores its state.
  auto* keepSuction = new QCheckBox(res::DialogText("切割完成吸附不关闭"), this);
  keepSuction->setObjectName("1953");
  keepSuction->hide();
  connect(keepSuction, &QCheckBox::clicked, this, [this](bool on) {
    m_params.CoilAutoProc.Info.CutFinishAdsorpOpen = on ? 1 : 0;
    m_params.CoilAutoProc.Save();
  });
  layout->addWidget(keepSuction);
  for (int id : {2114, 2115}) {
    auto* button = new QPushButton(id == 2114 ? res::DialogText("吸盘1") : res::DialogText("吸盘2"), this);
    button->setObjectName(QString::number(id));
    button->setStyleSheet("background-color: rgb(0,200,0)");
    connect(button, &QPushButton::clicked, this, [this, id] { OnSuction(id); });
    layout->addWidget(button);
  }
}

void CDoubleCutParaDlg::OnWorkMode(int mode) {
  m_params.CoilAutoProc.Info.WorkMode = mode;
  m_params.CoilAutoProc.Save();
  // The helper is made for this single call. Its wait callback does nothing, so any pause it asks
  // for passes at once.
  CReelMachineButtons(m_params, m_cutter, [](uint32_t) {}).SelectHeads(mode);
}

void CDoubleCutParaDlg::OnSuction(int button) {
  const int bit = button == 2114 ? reel_bits::kOutSuction1 : reel_bits::kOutSuction2;
  // The state is read from the output at each click rather than from the button's colour, so the
  // click inverts what the bit reads even if something else switched it.
  const bool wasOn = m_cutter.ReadIOBit(bit, false);
  m_cutter.SetOutputBit(bit, !wasOn);
  if (QWidget* w = findChild<QWidget*>(QString::number(button)))
    w->setStyleSheet(wasOn ? "background-color: rgb(0,200,0)" : "background-color: rgb(255,0,0)");
}
