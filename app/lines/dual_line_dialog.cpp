/*
 * Builds the platform parameter window in code and owns the CDualLine that runs behind it, so the
 * window is both the editor of the line's settings and its IDualLineView. Settings travel from the
 * parameter store and the line's working copies into the fields, and go back to the store only
 * when Save has parsed them. Commands reach the line from the buttons here and from the
 * production-mode handler installed by the constructor. Calls in the other direction may come from
 * worker threads and are passed to the window's own thread, some posted and some waited for.
 * Controls are found by their number, which is their Qt object name. The grid control must exist
 * before the line, and the line must end before the window does.
 */
#include "app/lines/dual_line_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <charconv>
#include <ctime>

#include "app/executor/cutter.h"
#include "app/motion/mcc.h"
#include "app/params/para_store.h"
#include "app/process/block_select_ctrl.h"
#include "app/process/process_control.h"
#include "app/process/production_modes.h"
#include "app/process/start_block_dialog.h"
#include "app/shell/core/logger.h"
#include "app/res/dialog_texts.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"

namespace dl = dual_line;

namespace {

// A fixed text of the window in the interface language.
QString DualLineText(const char* simplified) { return QString::fromUtf8(res::DialogText(simplified)); }

namespace ids {
// Positions: platform-1 load X/Y, unload X/Y; platform-2 load X/Y, unload X/Y; locate points.
constexpr int kLoad1X = 1476, kLoad1Y = 1475, kUnload1X = 1477, kUnload1Y = 1478;
// The numbers do not run in X, Y order throughout: load 2 has X 1479 and Y 1480, but unload 2 has
// Y 1481 and X 1482. Go by the constant's name, not by the next free number.
constexpr int kLoad2X = 1479, kLoad2Y = 1480, kUnload2X = 1482, kUnload2Y = 1481;
constexpr int kLoc1X = 1484, kLoc1Y = 1485, kLoc2X = 1487, kLoc2Y = 1486;
constexpr int kCur1Load = 1387, kCur1Unload = 1397, kCur2Load = 1404, kCur2Unload = 1412, kCur1Loc = 1417,
              kCur2Loc = 1422;
constexpr int kSave = 1483, kPassword = 1379, kClear = 1033, kExit = 2, kPlc = 1377, kArm = 2009, kClean = 2011,
              kDatabase = 1381;
constexpr int kMove1Load = 1631, kMove2Load = 1634, kMove1Unload = 1632, kMove2Unload = 1633, kMove1Loc = 1635,
              kMove2Loc = 1636;
constexpr int kGrid = 1444, kPitchX = 1448, kPitchY = 1451, kNumberX = 1454, kNumberY = 1456;
constexpr int kLegendToDo = 1465, kLegendLeftOut = 1467, kLegendDone = 1469;
constexpr int kCorner11 = 1728, kCornerX1 = 1729, kCorner1Y = 1731, kCornerXY = 1732;
constexpr int kCombo1 = 1962, kCombo2 = 1963, kOff1X = 1449, kOff1Y = 1452, kOff2X = 1450, kOff2Y = 1453;
constexpr int kSet1 = 1692, kSet2 = 1693, kReset1 = 1031, kReset2 = 1032;
constexpr int kFile1 = 2039, kFile2 = 2040, kOpen1 = 2041, kOpen2 = 2042, kTwoFiles = 2043;
constexpr int kArrayAuto = 1937, kTestMode = 1953, kUsePlc = 2111, kArrayLocator = 2112, kUseMarkFailed = 2114,
              kLocalBlock = 2506;
constexpr int kAramCount = 2121, kFailLimit = 2122, kCount1 = 2119, kCount2 = 2120, kTime = 1991, kFail1 = 2615,
              kFail2 = 2616;
// These two radios belong to the process panel, not to this window; Control() does not find them,
// so they are reached through the panelControl service.
constexpr int kPlatRadio1 = 1493, kPlatRadio2 = 1494;
}  // namespace ids

// Controls locked until the settings password is given.
constexpr int kParamControls[] = {
    ids::kLoad1X, ids::kLoad1Y, ids::kUnload1X, ids::kUnload1Y, ids::kLoad2X, ids::kLoad2Y, ids::kUnload2X,
    ids::kUnload2Y, ids::kLoc1X, ids::kLoc1Y, ids::kLoc2X, ids::kLoc2Y, ids::kCur1Load, ids::kCur1Unload,
    ids::kCur2Load, ids::kCur2Unload, ids::kCur1Loc, ids::kCur2Loc, ids::kMove1Load, ids::kMove2Load,
    ids::kMove1Unload, ids::kMove2Unload, ids::kMove1Loc, ids::kMove2Loc, ids::kCombo1, ids::kCombo2,
    ids::kOff1X, ids::kOff1Y, ids::kOff2X, ids::kOff2Y, ids::kSet1, ids::kSet2, ids::kReset1, ids::kReset2,
    ids::kPitchX, ids::kPitchY, ids::kNumberX, ids::kNumberY, ids::kOpen1, ids::kOpen2, ids::kCount1,
    ids::kCount2, ids::kTwoFiles, ids::kTestMode};

// Positions and pitch are shown with three decimals and Save parses the shown text, so a save also
// rounds the stored value: 12.34567 is shown as 12.346 and stored as 12.346.
QString Fixed3(double v) { return QString::fromStdString(platform::FormatC("%.3f", v)); }

// The whole trimmed text must be a number: "1.5mm" and "1,5" fail because parsing stops before the
// end, whatever the system's decimal sign. A failed parse can still have written the leading part
// to out (1.5 for "1.5mm"), so callers must not use the value when this returns false.
bool ParseDouble(const QString& text, double* out) {
  const std::string s = text.trimmed().toStdString();
  if (s.empty()) return false;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *out);
  return ec == std::errc() && end == s.data() + s.size();
}

// Same rule for whole numbers: "2.0" is refused because parsing stops at the point, and a number
// too large for int is refused through ec.
bool ParseInt(const QString& text, int* out) {
  const std::string s = text.trimmed().toStdString();
  if (s.empty()) return false;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *out);
  return ec == std::errc() && end == s.data() + s.size();
}

// The colour holds red in its lowest byte, then green, then blue, so 0x0000FF gives rgb(255,0,0).
// Reading it as the usual web order would swap red and blue.
QLabel* Swatch(uint32_t colour, int id) {
  auto* swatch = new QLabel;
  swatch->setObjectName(QString::number(id));
  swatch->setFixedSize(16, 16);
  swatch->setStyleSheet(QString("background-color: rgb(%1,%2,%3);")
                            .arg(colour & 0xFF)
                            .arg((colour >> 8) & 0xFF)
                            .arg((colour >> 16) & 0xFF));
  return swatch;
}

}  // namespace

// The order of steps matters: the controls come first because the line takes a reference to the
// grid control's block grid, then the line, then its grid and offsets, and only then the calls
// that show them.
CDpaParaDlg::CDpaParaDlg(const TDpaDialogServices& services, QWidget* parent) : QDialog(parent), m_s(services) {
  setObjectName(QString::number(kTemplate));
  BuildControls();
  // The services are copied so that this window can be entered as the view; m_s.line itself keeps
  // the view it was given.
  TDualLineServices line = m_s.line;
  line.view = this;
  m_line = std::make_unique<CDualLine>(line, m_grid->Grid());
  setWindowTitle(QString::fromStdString(
      dl::SelectLangText(m_line->Language(), "平台参数", "Double Plats Parameter", "平臺引數")));
  m_line->LoadGrid();
  m_line->LoadOffsets();
  const CDualLine::TGrid& g = m_line->Grid();
  m_grid->SetGrid(g.numberX, g.numberY, g.pitchX, g.pitchY);
  StatusText(m_line->T(dl::kTextReady));
  if (CParaStore* p = m_s.line.params) {
    const TGlobalParaInfo& gl = p->GlobalPara.Info;
    if (gl.HaveCCDAxis) {
      // With a camera axis there is one job for both platforms. The flag is cleared in the store
      // before ShowPositions runs, so the box appears unticked and a later Save writes 0.
      for (int id : {ids::kTwoFiles, ids::kOpen1, ids::kOpen2}) Control(id)->setEnabled(false);
      p->DpaPara.Info.UseDoubleFiles = 0;
      // These controls were hidden explicitly in BuildControls, and Qt keeps such a widget hidden
      // when its parent is shown. Without the show() here they would never appear.
      Control(ids::kArrayLocator)->show();
      Control(ids::kLocalBlock)->hide();
    }
    if (gl.HaveMachanicalArm) {
      Control(ids::kArm)->show();
      Control(ids::kPlc)->hide();
      Control(ids::kUsePlc)->hide();
    }
    if (p->DevicePara.Info.TeldaVerson) {
      for (int id : {ids::kClean, ids::kFailLimit, ids::kUseMarkFailed}) Control(id)->show();
      // The English template has no failure counters.
      if (m_line->Language() == 1 || m_line->Language() == 2)
        for (int id : {ids::kFail1, ids::kFail2}) Control(id)->show();
    }
  }
  ShowPositions();
  FillCombos();
  // The window starts locked; this runs after the fields are filled, and only the password opens
  // them.
  EnableParamControls(false);
  if (m_s.modes) {
    CProductionModes::THandler handler;
    // The handler captures this window, so it must not outlive it; the destructor removes it
    // before anything else. The actions run on whatever thread the panel calls from, which the
    // line expects to be the user-interface thread.
    handler.act = [this](IProductionModes::EAction action) {
      switch (action) {
        case IProductionModes::Start: m_line->StartCycle(); break;
        case IProductionModes::Stop: m_line->StopCycle(); break;
        case IProductionModes::Pause: m_line->PauseCycle(); break;
        case IProductionModes::Continue: m_line->ContinueCycle(); break;
      }
      return true;
    };
    handler.isRunning = [this] { return m_line->IsRunning(); };
    m_s.modes->Install(IProductionModes::DualPlatform, handler);
  }
}

CDpaParaDlg::~CDpaParaDlg() {
  // Removed first, so that no start from the panel can reach the line while it is being stopped.
  if (m_s.modes) m_s.modes->Remove(IProductionModes::DualPlatform);
  // A worker may be blocked in a view call that waits for this thread. Waiting here without
  // handling events would leave both stuck, so the wait is cut into 10 ms slices with event
  // processing between them, for at most about 10 seconds.
  if (m_line->IsRunning()) {
    m_line->StopCycle();
    // The cycle's ending steps reach this window; let them run before it goes.
    QElapsedTimer waited;
    waited.start();
    while (!m_line->WaitFinished(10) && waited.elapsed() < 10000) QCoreApplication::processEvents();
  }
  // The line is destroyed explicitly while the grid control and the other child widgets still
  // exist, since it holds references to the block grid and to this view.
  m_line.reset();
}

// Searches all nested children by object name and gives null for an unknown number. Edit and Check
// also give null when the number belongs to a widget of another type, so an id must be used with
// the helper that fits it.
QWidget* CDpaParaDlg::Control(int id) const { return findChild<QWidget*>(QString::number(id)); }
QLineEdit* CDpaParaDlg::Edit(int id) const { return findChild<QLineEdit*>(QString::number(id)); }
QCheckBox* CDpaParaDlg::Check(int id) const { return findChild<QCheckBox*>(QString::number(id)); }

// Runs while m_line is still null. The button functions may use it because they run only on a
// click, but signals that can fire from setChecked have to test it.
void CDpaParaDlg::BuildControls() {
  auto name = [](QWidget* w, int id) {
    w->setObjectName(QString::number(id));
    return w;
  };
  // The function is copied into the connection, so it stays valid after the local tables of this
  // method are gone; anything it captures by reference must live as long as the window.
  auto button = [&](int id, const char* text, std::function<void()> fn) {
    auto* b = new QPushButton(DualLineText(text));
    name(b, id);
    connect(b, &QPushButton::clicked, this, [fn] { fn(); });
    return b;
  };
  auto edit = [&](int id) {
    auto* e = new QLineEdit;
    name(e, id);
    e->setMinimumWidth(72);
    e->setMaximumWidth(90);
    return e;
  };
  auto check = [&](int id, const char* text) {
    auto* c = new QCheckBox(DualLineText(text));
    name(c, id);
    return c;
  };
  auto* top = new QVBoxLayout(this);
  auto* body = new QHBoxLayout;
  top->addLayout(body);

  // Platform positions.
  auto* positions = new QGroupBox(DualLineText("平台位置"));
  auto* pg = new QGridLayout(positions);
  struct Row {
    const char* label;
    int x, y, cur, move;
    std::function<void()> moveFn;
  };
  const Row rows[] = {
      {"平台1上料", ids::kLoad1X, ids::kLoad1Y, ids::kCur1Load, ids::kMove1Load, [this] { m_line->MovePlat1ToLoad(); }},
      {"平台1下料", ids::kUnload1X, ids::kUnload1Y, ids::kCur1Unload, ids::kMove1Unload,
       [this] { m_line->MovePlat1ToUnload(); }},
      {"平台1定位点", ids::kLoc1X, ids::kLoc1Y, ids::kCur1Loc, ids::kMove1Loc, [this] { m_line->MovePlat1ToLocate(); }},
      {"平台2上料", ids::kLoad2X, ids::kLoad2Y, ids::kCur2Load, ids::kMove2Load, [this] { m_line->MovePlat2ToLoad(); }},
      {"平台2下料", ids::kUnload2X, ids::kUnload2Y, ids::kCur2Unload, ids::kMove2Unload,
       [this] { m_line->MovePlat2ToUnload(); }},
      {"平台2定位点", ids::kLoc2X, ids::kLoc2Y, ids::kCur2Loc, ids::kMove2Loc, [this] { m_line->MovePlat2ToLocate(); }},
  };
  int r = 0;
  for (const Row& row : rows) {
    pg->addWidget(new QLabel(DualLineText(row.label)), r, 0);
    pg->addWidget(edit(row.x), r, 1);
    pg->addWidget(edit(row.y), r, 2);
    // Copied to a local so that the click function captures the number itself, not the table row,
    // which ends with this method.
    const int cur = row.cur;
    pg->addWidget(button(row.cur, "当前位置", [this, cur] { TakeCurrentPosition(cur); }), r, 3);
    pg->addWidget(button(row.move, "移动", row.moveFn), r, 4);
    ++r;
  }
  pg->addWidget(new QLabel(DualLineText("文件1")), r, 0);
  auto* file1 = edit(ids::kFile1);
  file1->setReadOnly(true);
  // Lifts the 90 pixel limit that edit() sets, because a file path needs the three columns it
  // spans.
  file1->setMaximumWidth(QWIDGETSIZE_MAX);
  pg->addWidget(file1, r, 1, 1, 3);
  // The post-increment places the button in the current row and moves on to the row of the second
  // file.
  pg->addWidget(button(ids::kOpen1, "打开文件1", [this] { OpenFile(1); }), r++, 4);
  pg->addWidget(new QLabel(DualLineText("文件2")), r, 0);
  auto* file2 = edit(ids::kFile2);
  file2->setReadOnly(true);
  file2->setMaximumWidth(QWIDGETSIZE_MAX);
  pg->addWidget(file2, r, 1, 1, 3);
  pg->addWidget(button(ids::kOpen2, "打开文件2", [this] { OpenFile(2); }), r++, 4);
  body->addWidget(positions);

  // The block grid with pitch, counts and offsets.
  auto* array = new QGroupBox(DualLineText("阵列"));
  auto* ag = new QGridLayout(array);
  m_grid = new CBlockSelectCtrl;
  m_grid->setObjectName(QString::number(ids::kGrid));
  m_grid->setMinimumSize(240, 160);
  auto* corners = new QGridLayout;
  // Block (1 , 1) is at the bottom left, so rows count upwards and columns to the right. The other
  // three corners stay empty until FillCombos writes the labels for the current counts.
  corners->addWidget(name(new QLabel(QString()), ids::kCorner1Y), 0, 0);
  corners->addWidget(name(new QLabel(QString()), ids::kCornerXY), 0, 2);
  corners->addWidget(m_grid, 1, 0, 1, 3);
  corners->addWidget(name(new QLabel("(1 , 1)"), ids::kCorner11), 2, 0);
  corners->addWidget(name(new QLabel(QString()), ids::kCornerX1), 2, 2);
  ag->addLayout(corners, 0, 0, 1, 4);
  auto* legend = new QHBoxLayout;
  legend->addWidget(Swatch(grid_colour::kToProcess, ids::kLegendToDo));
  legend->addWidget(new QLabel(DualLineText("阵列块")));
  legend->addWidget(Swatch(grid_colour::kLeftOut, ids::kLegendLeftOut));
  legend->addWidget(new QLabel(DualLineText("非阵列块")));
  legend->addWidget(Swatch(grid_colour::kFinished, ids::kLegendDone));
  legend->addWidget(new QLabel(DualLineText("已加工")));
  ag->addLayout(legend, 1, 0, 1, 4);
  ag->addWidget(new QLabel(DualLineText("间距X/Y")), 2, 0);
  ag->addWidget(edit(ids::kPitchX), 2, 1);
  ag->addWidget(edit(ids::kPitchY), 2, 2);
  ag->addWidget(new QLabel(DualLineText("列/行")), 3, 0);
  ag->addWidget(edit(ids::kNumberX), 3, 1);
  ag->addWidget(edit(ids::kNumberY), 3, 2);
  for (int platform = 1; platform <= 2; ++platform) {
    // Gives rows 4 and 5, directly below pitch in row 2 and counts in row 3.
    const int row = 3 + platform;
    auto* combo = new QComboBox;
    name(combo, platform == 1 ? ids::kCombo1 : ids::kCombo2);
    // Choosing a block replaces both offset fields with the stored pair, so numbers typed but not
    // confirmed with the set button are lost.
    connect(combo, &QComboBox::currentIndexChanged, this, [this, platform] { ShowBlockOffset(platform); });
    ag->addWidget(new QLabel(DualLineText(platform == 1 ? "平台1偏移" : "平台2偏移")), row, 0);
    ag->addWidget(combo, row, 1);
    ag->addWidget(edit(platform == 1 ? ids::kOff1X : ids::kOff2X), row, 2);
    ag->addWidget(edit(platform == 1 ? ids::kOff1Y : ids::kOff2Y), row, 3);
    ag->addWidget(button(platform == 1 ? ids::kSet1 : ids::kSet2, "确  定", [this, platform] { SetBlockOffset(platform); }),
                  row, 4);
    ag->addWidget(
        button(platform == 1 ? ids::kReset1 : ids::kReset2, "重  置", [this, platform] { ResetBlockOffsets(platform); }),
        row, 5);
  }
  body->addWidget(array);

  // Switches, counters and commands.
  auto* side = new QVBoxLayout;
  // Although hidden, this box carries ArrayAuto: ShowPositions loads it and Save writes it back.
  // Removing it would break the round trip of that setting.
  auto* arrayAuto = check(ids::kArrayAuto, "启用自动化");
  arrayAuto->hide();
  side->addWidget(arrayAuto);
  side->addWidget(check(ids::kTwoFiles, "使用双文件"));
  // The line reads both boxes while it runs: test mode at every pass, the local-block
  // locating at every block.
  auto* testMode = check(ids::kTestMode, "测试模式");
  // toggled also fires when the state is set by code, which is why the line is tested before use.
  connect(testMode, &QCheckBox::toggled, this, [this](bool on) {
    if (m_line) m_line->testMode = on ? 1 : 0;
  });
  side->addWidget(testMode);
  side->addWidget(check(ids::kUsePlc, "PLC"));
  auto* locator = check(ids::kArrayLocator, "阵列先定位");
  locator->hide();
  side->addWidget(locator);
  auto* markFailed = check(ids::kUseMarkFailed, "定位失败计数");
  markFailed->hide();
  side->addWidget(markFailed);
  auto* localBlock = check(ids::kLocalBlock, "局部块独立定位加工");
  connect(localBlock, &QCheckBox::toggled, this, [this](bool on) {
    if (m_line) m_line->localBlockLocate = on ? 1 : 0;
  });
  side->addWidget(localBlock);
  auto* counters = new QFormLayout;
  auto* count1 = edit(ids::kCount1);
  count1->setReadOnly(true);
  auto* count2 = edit(ids::kCount2);
  count2->setReadOnly(true);
  counters->addRow(DualLineText("平台1数量"), count1);
  counters->addRow(DualLineText("平台2数量"), count2);
  auto* time = new QLabel("00:00:00");
  name(time, ids::kTime);
  counters->addRow(DualLineText("加工时间"), time);
  // Hidden too, but Save parses its text: it must always hold a whole number, or every save is
  // refused. ShowPositions fills it from AramCount.
  auto* aram = edit(ids::kAramCount);
  aram->hide();
  side->addWidget(aram);
  // One field serves both platforms: it shows the first platform's limit and Save writes the
  // number to both. It is parsed on every save, even where it stays hidden.
  auto* limit = edit(ids::kFailLimit);
  limit->hide();
  side->addWidget(limit);
  for (int id : {ids::kFail1, ids::kFail2}) {
    auto* label = new QLabel(id == ids::kFail1 ? DualLineText("平台1：0") : DualLineText("平台2：0"));
    name(label, id);
    label->hide();
    side->addWidget(label);
  }
  side->addLayout(counters);
  side->addWidget(button(ids::kClear, "数量清零", [this] { m_line->ClearCounts(); }));
  side->addWidget(button(ids::kPassword, "密  码", [this] { OnBtnPassword(); }));
  side->addWidget(button(ids::kSave, "保存", [this] { OnBtnSave(); }));
  side->addWidget(button(ids::kPlc, "PLC", [this] {
    if (m_s.startPlcTool) m_s.startPlcTool();
  }));
  auto* arm = button(ids::kArm, "机 械 手", [] {});
  arm->hide();
  side->addWidget(arm);
  auto* clean = button(ids::kClean, "清洁", [this] {
    if (m_s.openCleaning) m_s.openCleaning(this);
  });
  clean->hide();
  side->addWidget(clean);
  side->addWidget(button(1380, "盖板控制", [this] {
    if (m_s.openCoverPlate) m_s.openCoverPlate(this);
  }));
  side->addWidget(button(1376, "扩展IO", [this] {
    if (m_s.openExIo) m_s.openExIo(this);
  }));
  // The line database's connection window; hidden, reached only on purpose.
  auto* database = button(ids::kDatabase, "数据库", [this] {
    if (m_s.openDatabase) m_s.openDatabase(this);
  });
  database->hide();
  side->addWidget(database);
  // Only hides the window. The line and a running cycle carry on, and hideEvent locks the controls
  // again.
  side->addWidget(button(ids::kExit, "退出", [this] { hide(); }));
  side->addStretch();
  body->addLayout(side);

  m_status = new QStatusBar;
  m_status->setSizeGripEnabled(false);
  m_status->setFixedHeight(20);
  top->addWidget(m_status);
  m_timer = new QTimer(this);
  // Named by its number, as the line's timer 101.
  m_timer->setObjectName("101");
  // Twice a second, so that the displayed seconds follow the clock closely. The timer is not
  // started here; PassTimer does that for the length of a pass.
  m_timer->setInterval(500);
  connect(m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
}

// Overwrites everything typed with the stored values, which is how a refused save restores the
// fields. Pitch and counts come from the line's working grid, not from the store, so the line must
// exist by now.
void CDpaParaDlg::ShowPositions() {
  CParaStore* p = m_s.line.params;
  if (!p) return;
  const TDpaParaInfo& d = p->DpaPara.Info;
  const std::pair<int, double> values[] = {
      {ids::kLoad1X, d.Platform1LoadPosAbsX}, {ids::kLoad1Y, d.Platform1LoadPosAbsY},
      {ids::kUnload1X, d.Platform1UnloadPosAbsX}, {ids::kUnload1Y, d.Platform1UnloadPosAbsY},
      {ids::kLoad2X, d.Platform2LoadPosAbsX}, {ids::kLoad2Y, d.Platform2LoadPosAbsY},
      {ids::kUnload2X, d.Platform2UnloadPosAbsX}, {ids::kUnload2Y, d.Platform2UnloadPosAbsY},
      {ids::kLoc1X, d.Platform1LocNearPosAbsX}, {ids::kLoc1Y, d.Platform1LocNearPosAbsY},
      {ids::kLoc2X, d.Platform2LocNearPosAbsX}, {ids::kLoc2Y, d.Platform2LocNearPosAbsY}};
  for (const auto& [id, v] : values) Edit(id)->setText(Fixed3(v));
  Check(ids::kArrayAuto)->setChecked(d.ArrayAuto != 0);
  Check(ids::kTwoFiles)->setChecked(d.UseDoubleFiles != 0);
  Check(ids::kUsePlc)->setChecked(d.UsePlcAuto != 0);
  Check(ids::kArrayLocator)->setChecked(d.UseArrayLocator != 0);
  Check(ids::kUseMarkFailed)->setChecked(d.bUseMarkFailed != 0);
  Edit(ids::kFile1)->setText(QString::fromStdString(d.FileName1.Get()));
  Edit(ids::kFile2)->setText(QString::fromStdString(d.FileName2.Get()));
  Edit(ids::kAramCount)->setText(QString::number(d.AramCount.Get()));
  Edit(ids::kFailLimit)->setText(QString::number(d.nAramMarkCount1.Get()));
  const CDualLine::TGrid& g = m_line->Grid();
  Edit(ids::kPitchX)->setText(Fixed3(g.pitchX));
  Edit(ids::kPitchY)->setText(Fixed3(g.pitchY));
  Edit(ids::kNumberX)->setText(QString::number(g.numberX));
  Edit(ids::kNumberY)->setText(QString::number(g.numberY));
  Edit(ids::kCount1)->setText(QString::number(m_line->Count(1)));
  Edit(ids::kCount2)->setText(QString::number(m_line->Count(2)));
}

// Rebuilds everything that depends on the grid's counts: the block lists, the corner labels and
// the offsets shown. Both lists go back to their first block.
void CDpaParaDlg::FillCombos() {
  const CDualLine::TGrid& g = m_line->Grid();
  for (int id : {ids::kCombo1, ids::kCombo2}) {
    auto* combo = findChild<QComboBox*>(QString::number(id));
    // Clearing and refilling would fire currentIndexChanged and show offsets in the middle of the
    // rebuild. The signals are blocked, and the two ShowBlockOffset calls at the end do that work
    // once.
    combo->blockSignals(true);
    combo->clear();
    for (const std::string& entry : dl::BlockComboEntries(g.numberX, g.numberY))
      combo->addItem(QString::fromStdString(entry));
    combo->setCurrentIndex(0);
    combo->blockSignals(false);
  }
  const dl::TCornerLabels labels = dl::CornerLabels(g.numberX, g.numberY);
  findChild<QLabel*>(QString::number(ids::kCornerX1))->setText(QString::fromStdString(labels.right));
  findChild<QLabel*>(QString::number(ids::kCorner1Y))->setText(QString::fromStdString(labels.top));
  findChild<QLabel*>(QString::number(ids::kCornerXY))->setText(QString::fromStdString(labels.corner));
  ShowBlockOffset(1);
  ShowBlockOffset(2);
}

void CDpaParaDlg::ShowBlockOffset(int platform) {
  auto* combo = findChild<QComboBox*>(QString::number(platform == 1 ? ids::kCombo1 : ids::kCombo2));
  // An empty list has index -1, which becomes block 0; a block beyond the tables shows their last
  // entry. The clamp keeps the lookup inside the arrays and changes nothing stored.
  const int block = std::clamp(combo->currentIndex(), 0, dl::kOffsetBlocks - 1);
  Edit(platform == 1 ? ids::kOff1X : ids::kOff2X)->setText(Fixed3(m_line->OffsetX(platform)[static_cast<size_t>(block)]));
  Edit(platform == 1 ? ids::kOff1Y : ids::kOff2Y)->setText(Fixed3(m_line->OffsetY(platform)[static_cast<size_t>(block)]));
}

void CDpaParaDlg::SetBlockOffset(int platform) {
  auto* combo = findChild<QComboBox*>(QString::number(platform == 1 ? ids::kCombo1 : ids::kCombo2));
  const int block = combo->currentIndex();
  // Blocks past the first 64 have no keys in PrefCtrl.ini: their offsets act until the
  // program ends, and Save stores only the first 64.
  if (block < 0 || block >= dl::kOffsetBlocks) return;
  double x = 0, y = 0;
  // Both numbers must parse before either is stored. With a good X and a bad Y the old pair is
  // shown again and the tables stay as they were.
  if (!ParseDouble(Edit(platform == 1 ? ids::kOff1X : ids::kOff2X)->text(), &x) ||
      !ParseDouble(Edit(platform == 1 ? ids::kOff1Y : ids::kOff2Y)->text(), &y)) {
    ShowBlockOffset(platform);
    return;
  }
  // Written straight into the line's working tables, so the offset counts without a save; Save
  // copies it to the store.
  m_line->OffsetX(platform)[static_cast<size_t>(block)] = x;
  m_line->OffsetY(platform)[static_cast<size_t>(block)] = y;
  Notice(m_line->T(dl::kTextOffsetSet), 800);
}

// Clears the offsets of every block of the platform, not only of the one selected. The stored
// values stay until the next Save.
void CDpaParaDlg::ResetBlockOffsets(int platform) {
  m_line->OffsetX(platform).fill(0);
  m_line->OffsetY(platform).fill(0);
  ShowBlockOffset(platform);
  Notice(m_line->T(dl::kTextOffsetReset), 800);
}

// Puts the platform's present place into the two fields that belong to the pressed button. Nothing
// is stored until Save. Without a cutter or a motion controller the fields keep their text.
void CDpaParaDlg::TakeCurrentPosition(int buttonId) {
  DVCutter* cutter = m_s.line.cutter;
  XIMCC* mcc = cutter ? cutter->ServingMcc() : nullptr;
  if (!mcc) return;
  // Decides which platform's axes are read; it must list each platform 1 button, since any other
  // number reads platform 2.
  const bool one = buttonId == ids::kCur1Load || buttonId == ids::kCur1Unload || buttonId == ids::kCur1Loc;
  double x = 0, y = 0, third = 0, fourth = 0, ox = 0, oy = 0;
  if (one) {
    mcc->GetPosition1(&x, &y, &third, &fourth);
    mcc->GetOrigin1(&ox, &oy);
  } else {
    mcc->GetPosition2(&x, &y, &third, &fourth);
    mcc->GetOrigin2(&ox, &oy);
  }
  int ex = 0, ey = 0;
  switch (buttonId) {
    case ids::kCur1Load: ex = ids::kLoad1X, ey = ids::kLoad1Y; break;
    case ids::kCur1Unload: ex = ids::kUnload1X, ey = ids::kUnload1Y; break;
    case ids::kCur1Loc: ex = ids::kLoc1X, ey = ids::kLoc1Y; break;
    case ids::kCur2Load: ex = ids::kLoad2X, ey = ids::kLoad2Y; break;
    case ids::kCur2Unload: ex = ids::kUnload2X, ey = ids::kUnload2Y; break;
    default: ex = ids::kLoc2X, ey = ids::kLoc2Y; break;
  }
  // The controller reports the position relative to its origin while the settings are absolute, so
  // the origin is added: position 120.5 with origin 30 gives 150.500.
  Edit(ex)->setText(Fixed3(x + ox));
  Edit(ey)->setText(Fixed3(y + oy));
}

void CDpaParaDlg::OpenFile(int platform) {
  const QString file = QFileDialog::getOpenFileName(this, QString(), QString(),
                                                    "Corvane Files (*.cvn);;All Files(*.*)");
  // A cancelled file dialog returns an empty name and changes nothing.
  if (file.isEmpty()) return;
  if (m_s.openJob) m_s.openJob(file.toStdString());
  // Only the field changes here. LoadPlatformFile reads the name from the parameter store, so the
  // cycle uses the new file only after Save.
  Edit(platform == 1 ? ids::kFile1 : ids::kFile2)->setText(file);
}

void CDpaParaDlg::Notice(const std::string& text, int timeoutMs, IPromptService::EIcon icon) {
  if (!m_s.line.prompts) return;
  IPromptService::TPrompt prompt;
  prompt.text = text;
  prompt.icon = icon;
  prompt.timeoutMs = timeoutMs;
  m_s.line.prompts->Ask(prompt);
}

// Locks or frees the controls in kParamControls; a new setting that needs the password has to be
// added to that list. The camera-axis step must come after the loop, because the loop has just
// enabled the file controls along with the rest.
void CDpaParaDlg::EnableParamControls(bool enable) {
  m_unlocked = enable;
  for (int id : kParamControls)
    if (QWidget* w = Control(id)) w->setEnabled(enable);
  // The camera axis keeps the file controls off.
  if (m_s.line.params && m_s.line.params->GlobalPara.Info.HaveCCDAxis)
    for (int id : {ids::kTwoFiles, ids::kOpen1, ids::kOpen2}) Control(id)->setEnabled(false);
}

void CDpaParaDlg::OnBtnPassword() {
  if (!m_s.askPassword) return;
  const std::optional<std::string> typed = m_s.askPassword(this);
  // No value means the question was cancelled, which leaves the lock as it is and shows no
  // message.
  if (!typed) return;
  // With no settings password configured nothing typed can unlock the controls. A wrong entry does
  // not lock controls that are already open.
  if (!m_s.settingsPassword.empty() && *typed == m_s.settingsPassword) {
    EnableParamControls(true);
    return;
  }
  Notice(m_line->T(dl::kTextWrongPassword), 500, IPromptService::IconInformation);
}

// Works in two stages: first every field is parsed into locals, then the store, the line and the
// grid are changed. A bad field therefore returns before anything is half written.
void CDpaParaDlg::OnBtnSave() {
  // A running cycle uses the same grid and parameters, so they must not change under it.
  if (m_line->IsRunning()) return;
  CParaStore* p = m_s.line.params;
  if (!p) return;
  int numberX = 0, numberY = 0;
  double pitchX = 0, pitchY = 0;
  if (!ParseInt(Edit(ids::kNumberX)->text(), &numberX) || !ParseInt(Edit(ids::kNumberY)->text(), &numberY) ||
      !dl::ValidCount(numberX) || !dl::ValidCount(numberY)) {
    Notice(m_line->T(dl::kTextCountRange), 2000);
    ShowPositions();
    return;
  }
  double positions[12] = {};
  // Same order as the assignments from positions[] below; the two must be changed together, or a
  // value ends up in another position's setting.
  const int positionIds[12] = {ids::kLoad1X, ids::kLoad1Y, ids::kUnload1X, ids::kUnload1Y, ids::kLoad2X, ids::kLoad2Y,
                               ids::kUnload2X, ids::kUnload2Y, ids::kLoc1X, ids::kLoc1Y, ids::kLoc2X, ids::kLoc2Y};
  bool ok = ParseDouble(Edit(ids::kPitchX)->text(), &pitchX) && ParseDouble(Edit(ids::kPitchY)->text(), &pitchY);
  // The loop stops at the first field that fails, and the remaining entries keep their 0; ok is
  // false then, so they are never used.
  for (int i = 0; i < 12 && ok; ++i) ok = ParseDouble(Edit(positionIds[i])->text(), &positions[i]);
  int aram = 0, limit = 0;
  ok = ok && ParseInt(Edit(ids::kAramCount)->text(), &aram) && ParseInt(Edit(ids::kFailLimit)->text(), &limit);
  if (!ok) {
    Notice(m_line->T(dl::kTextCountRange), 2000);
    ShowPositions();
    return;
  }
  TDpaParaInfo& d = p->DpaPara.Info;
  d.Platform1LoadPosAbsX = positions[0];
  d.Platform1LoadPosAbsY = positions[1];
  d.Platform1UnloadPosAbsX = positions[2];
  d.Platform1UnloadPosAbsY = positions[3];
  d.Platform2LoadPosAbsX = positions[4];
  d.Platform2LoadPosAbsY = positions[5];
  d.Platform2UnloadPosAbsX = positions[6];
  d.Platform2UnloadPosAbsY = positions[7];
  d.Platform1LocNearPosAbsX = positions[8];
  d.Platform1LocNearPosAbsY = positions[9];
  d.Platform2LocNearPosAbsX = positions[10];
  d.Platform2LocNearPosAbsY = positions[11];
  d.ArrayAuto = Check(ids::kArrayAuto)->isChecked() ? 1 : 0;
  d.UseDoubleFiles = Check(ids::kTwoFiles)->isChecked() ? 1 : 0;
  d.FileName1 = Edit(ids::kFile1)->text().toStdString();
  d.FileName2 = Edit(ids::kFile2)->text().toStdString();
  d.UsePlcAuto = Check(ids::kUsePlc)->isChecked() ? 1 : 0;
  d.AramCount = aram;
  d.nAramMarkCount1 = limit;
  d.nAramMarkCount2 = limit;
  d.bUseMarkFailed = Check(ids::kUseMarkFailed)->isChecked() ? 1 : 0;
  d.UseArrayLocator = Check(ids::kArrayLocator)->isChecked() ? 1 : 0;
  CDualLine::TGrid& g = m_line->Grid();
  // The line's working grid is updated together with the store, so the next pass and the fields
  // use the new counts without a reload.
  g = {numberX, numberY, pitchX, pitchY};
  TControlParaInfo& c = p->ControlPara.Info;
  c.ArrayOffsetX = pitchX;
  c.ArrayOffsetY = pitchY;
  c.NumberX = numberX;
  c.NumberY = numberY;
  // Copies only as many blocks as the store has room for; the line's tables are longer.
  for (int i = 0; i < dl::kStoredOffsets; ++i) {
    c.ArrayBlockOffsetX[i] = m_line->OffsetX(1)[static_cast<size_t>(i)];
    c.ArrayBlockOffsetY[i] = m_line->OffsetY(1)[static_cast<size_t>(i)];
    c.ArrayBlockOffsetX2[i] = m_line->OffsetX(2)[static_cast<size_t>(i)];
    c.ArrayBlockOffsetY2[i] = m_line->OffsetY(2)[static_cast<size_t>(i)];
  }
  // The two saves are run separately and both results kept, so a failure of the first does not
  // prevent the second. Success is reported only when both worked.
  const bool ctrlSaved = p->ControlPara.Save() != 0;
  m_grid->SetGrid(numberX, numberY, pitchX, pitchY);
  const bool dpaSaved = p->DpaPara.Save() != 0;
  // A failed save is said so; the success message alone would hide it.
  if (dpaSaved && ctrlSaved)
    Notice(m_line->T(dl::kTextSaveOk), 500);
  else
    Notice(m_line->T(dl::kTextSaveFailed), 0);
  m_grid->Grid().ResetColours();
  m_grid->update();
  // The counts may have changed, so the lists and corner labels are rebuilt; ShowPositions then
  // shows the values as stored, rounded to three decimals.
  FillCombos();
  ShowPositions();
}

// Takes over array settings that changed outside this window. The line's grid has to be reloaded
// first, because the grid control and the block lists are both built from it.
void CDpaParaDlg::ReloadArraySettings() {
  m_line->LoadGrid();
  const CDualLine::TGrid& g = m_line->Grid();
  m_grid->SetGrid(g.numberX, g.numberY, g.pitchX, g.pitchY);
  m_grid->Grid().ResetColours();
  m_grid->update();
  // The job brought its block offsets too, and the combos list the blocks of the new
  // grid; a Save after this keeps the job's offsets instead of the ones shown before.
  m_line->LoadOffsets();
  FillCombos();
  ShowBlockOffset(1);
  ShowBlockOffset(2);
  ShowPositions();
}

void CDpaParaDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Locked on every showing, so an unlock lasts only while the window stays open.
  EnableParamControls(false);
  m_line->LoadOffsets();
  // Only the pitch is taken from the store here; the counts remain those of the line's working
  // grid. Unsaved text in the fields is replaced by the calls below.
  if (m_s.line.params) {
    CDualLine::TGrid& g = m_line->Grid();
    g.pitchX = m_s.line.params->ControlPara.Info.ArrayOffsetX;
    g.pitchY = m_s.line.params->ControlPara.Info.ArrayOffsetY;
  }
  FillCombos();
  ShowPositions();
}

void CDpaParaDlg::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  EnableParamControls(false);
}

void CDpaParaDlg::OnTimer() {
  const long long start = m_line->PassStart();
  // Outside a pass the start is 0, and the label keeps the time it last showed.
  if (start <= 0) return;
  const platform::LocalDateTime now = platform::LocalNow();
  std::tm t{};
  // std::tm counts years from 1900 and months from 0, so March 2024 becomes 124 and 2.
  t.tm_year = now.year - 1900;
  t.tm_mon = now.month - 1;
  t.tm_mday = now.day;
  t.tm_hour = now.hour;
  t.tm_min = now.minute;
  t.tm_sec = now.second;
  // -1 lets mktime work out whether summer time applies. A fixed 0 would put the elapsed time one
  // hour off in summer, because the start is in seconds since 1970.
  t.tm_isdst = -1;
  const long long seconds = static_cast<long long>(std::mktime(&t)) - start;
  findChild<QLabel*>(QString::number(ids::kTime))->setText(QString::fromStdString(dl::ElapsedText(seconds)));
}

// ---- what the line shows ----

void CDpaParaDlg::OnUiThread(const std::function<void()>& fn, bool wait) {
  // On the window's own thread the function runs at once. This is needed for waiting calls, since
  // a blocking queued call to the same thread would never return.
  if (QThread::currentThread() == thread()) {
    fn();
    return;
  }
  QPointer<CDpaParaDlg> self(this);
  // With wait the caller is held until fn has run, so fn may capture the caller's locals by
  // reference. Without wait the caller goes on at once, and fn must capture its values by copy.
  QMetaObject::invokeMethod(
      this, [self, fn] {
        if (self) fn();
      },
      wait ? Qt::BlockingQueuedConnection : Qt::QueuedConnection);
}

void CDpaParaDlg::EnableDialog(bool enable) {
  // Posted, so the caller goes on before the window has changed; the same holds for the other
  // calls here that pass false.
  OnUiThread([this, enable] { setEnabled(enable); }, false);
}

void CDpaParaDlg::ShowCount(int platform, int count) {
  OnUiThread([this, platform, count] { Edit(platform == 1 ? ids::kCount1 : ids::kCount2)->setText(QString::number(count)); },
             false);
}

void CDpaParaDlg::LoadPlatformFile(int platform) {
  // The name is read on the caller's thread, and then the call waits, so the caller goes on only
  // after openJob has returned. An empty name loads nothing, and the current job stays.
  const std::string file = m_s.line.params ? (platform == 1 ? m_s.line.params->DpaPara.Info.FileName1.Get()
                                                            : m_s.line.params->DpaPara.Info.FileName2.Get())
                                           : std::string();
  OnUiThread([this, file] {
    if (m_s.openJob && !file.empty()) m_s.openJob(file);
  }, true);
}

void CDpaParaDlg::PlatformBackAtLoad(int platform) {
  // Posted: the handler waits for the motor while the window keeps working.
  QPointer<CDpaParaDlg> self(this);
  // Always queued, even when called on the window's own thread, where OnUiThread would run the
  // handler inside the caller.
  QMetaObject::invokeMethod(this, [self, platform] {
    if (self) self->m_line->OnBackAtLoad(platform);
  }, Qt::QueuedConnection);
}

void CDpaParaDlg::PlatformChanged(int /*platform*/) {
  QPointer<CDpaParaDlg> self(this);
  // Queued in every case, like PlatformBackAtLoad. The platform number is not passed on, so the
  // receiver has to find out the current platform itself.
  QMetaObject::invokeMethod(this, [self] {
    if (self && self->m_s.platformChanged) self->m_s.platformChanged();
  }, Qt::QueuedConnection);
}

void CDpaParaDlg::PassTimer(bool on) {
  // A QTimer may be started and stopped only on the thread it lives in, so a worker's request has
  // to be handed over.
  OnUiThread([this, on] {
    if (on) m_timer->start();
    else m_timer->stop();
  }, false);
}

void CDpaParaDlg::StatusText(const std::string& text) {
  OnUiThread([this, text] { m_status->showMessage(QString::fromStdString(text)); }, false);
}

void CDpaParaDlg::GridChanged() {
  OnUiThread([this] { m_grid->update(); }, false);
}

void CDpaParaDlg::RearmDrills() {
  // Waits, because the caller relies on the contours being processable again when this returns.
  // Without the service it returns at once and nothing changes.
  if (m_s.remarkDrills) OnUiThread(m_s.remarkDrills, true);
}

bool CDpaParaDlg::ModuleLocateMode() {
  bool on = false;
  // Capturing the local by reference is sound only because this call waits. Without the service
  // the answer is false.
  if (m_s.moduleLocateMode) OnUiThread([&] { on = m_s.moduleLocateMode(); }, true);
  return on;
}

void CDpaParaDlg::ClearCutMarks() {
  if (m_s.clearCutMarks) OnUiThread(m_s.clearCutMarks, true);
}

void CDpaParaDlg::ResetMarkList() {
  if (m_s.resetMarkList) OnUiThread(m_s.resetMarkList, true);
}

void CDpaParaDlg::SelectModuleDrills(int module) {
  // Waits as well, so the module's drills are selected before the caller starts its run.
  if (m_s.selectModuleDrills) OnUiThread([this, module] { m_s.selectModuleDrills(module); }, true);
}

int CDpaParaDlg::LocateModuleCount() {
  int count = 0;
  // 0 stands both for no modules and for no service, so callers cannot tell the two apart.
  if (m_s.moduleCount) OnUiThread([&] { count = m_s.moduleCount(); }, true);
  return count;
}

// Holds the calling thread until the operator has closed the dialog. Needs the parameter store,
// since the numbers are kept there.
bool CDpaParaDlg::AskStartBlocks(int* block1, int* block2) {
  bool valid = false;
  OnUiThread([&] {
    // The start-block dialog (591) presets both numbers to 1, keeps what the operator
    // typed however it is closed, and refuses numbers off the grid with its own box.
    CDpaPara& dpa = m_s.line.params->DpaPara;
    const CDualLine::TGrid& grid = m_line->Grid();
    // The highest block number is the size of the grid, 12 for 3 by 4. Both numbers are handed
    // back even when the answer is false, so the caller must look at the result before using them.
    valid = CDpaHaveCcdAxisStartCutDlg::AskStartBlocks(dpa, grid.numberX * grid.numberY, m_s.line.prompts, this);
    *block1 = dpa.Info.Plat1StartBlock;
    *block2 = dpa.Info.Plat2StartBlock;
  }, true);
  return valid;
}

void CDpaParaDlg::EnablePlatformRadios(bool enable) {
  OnUiThread([this, enable] {
    if (!m_s.panelControl) return;
    // The panel may lack one of the radios, so each lookup is tested by itself.
    for (int id : {ids::kPlatRadio1, ids::kPlatRadio2})
      if (QWidget* w = m_s.panelControl(id)) w->setEnabled(enable);
  }, false);
}

double CDpaParaDlg::DrawingHeight() {
  double height = 0;
  // Reads the drawing on the window's thread and waits for the result; 0 is also the answer when
  // no service is set.
  if (m_s.drawingHeight) OnUiThread([&] { height = m_s.drawingHeight(); }, true);
  return height;
}

void CDpaParaDlg::ShowLocateFailures(int platform, int count) {
  OnUiThread([this, platform, count] {
    auto* label = findChild<QLabel*>(QString::number(platform == 1 ? ids::kFail1 : ids::kFail2));
    // The whole label text is replaced, not only the number: a count of 3 on platform 1 gives
    // "平台1：3" in the Chinese interface. Each translation of these texts must keep its %d. The
    // labels exist even where they are hidden, so the update needs no test of the variant.
    label->setText(QString::fromStdString(platform::FormatC(res::DialogText(platform == 1 ? "平台1：%d" : "平台2：%d"), count)));
  }, false);
}
