// The platform grid calibration window: the camera visits every point of a grid
// plate, the deviations go to the zone calibration file the executor applies.
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTableWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>
#include <cmath>

#include "app/executor/compensation_tables.h"
#include "app/executor/cutter.h"
#include "app/motion/mcc.h"
#include "app/motion/vision_device.h"
#include "app/params/para_store.h"
#include "app/res/dialog_texts.h"
#include "app/vision/dialogs/dialog_parts.h"
#include "app/vision/dialogs/vision_dialogs.h"
#include "app/vision/locator_texts.h"
#include "platform/core/clock.h"

using vision_dialogs::Button;
using vision_dialogs::Edit;
using vision_dialogs::Lang;

namespace {

// The grid run on the executor's platform, camera and vision device.
class CCutterGridMachine : public IGridMachine {
 public:
  // The run passes its own runner and the configured timeout. The button handlers pass null and 0,
  // because they use the object only for the origin, for clearing results or for taking a reading,
  // and start their moves through the cutter itself.
  CCutterGridMachine(DVCutter& cutter, CThreadRunner* runner, int timeoutMs)
      : m_cutter(cutter), m_runner(runner), m_timeoutMs(timeoutMs) {}
  bool MoveAndWait(double x, double y) override {
    return m_cutter.MovePlatformAndWait(m_runner, x, y, 0.02, m_timeoutMs) != 0;
  }
  bool Position(double& x, double& y) override { return m_cutter.GetPlatformPosition(&x, &y); }
  // The origin is what separates a platform position from the coordinates of the grid points: it
  // is added to a position that was read and subtracted from a point before a move. Without a
  // serving motion card it stays (0,0), so callers can use the values without a check. Platform 2
  // has its own origin; any other platform number takes the first one.
  void Origin(double& x, double& y) override {
    x = y = 0;
    if (XIMCC* mcc = m_cutter.ServingMcc()) {
      if (m_cutter.CurrentPlatform() == 2) mcc->GetOrigin2(&x, &y);
      else mcc->GetOrigin1(&x, &y);
    }
  }
  // Drops what the vision device has collected, so that a mean taken later holds only pictures of
  // the present point. Without a vision device it does nothing, and MeanResult then returns false.
  void ClearResults() override {
    XIIR* vision = m_cutter.Vision();
    if (!vision) return;
    vision->ResetResults();
    // Result pictures on: the vision device reports what it sees from now on.
    vision->SetRecoPictureData(1);
  }
  // The mean angle is read because the call delivers it, but the grid needs only the pixel
  // position. False means no vision device or no mean result, and the caller must then not use px
  // and py.
  bool MeanResult(double& px, double& py) override {
    double angle = 0;
    return m_cutter.Vision() && m_cutter.Vision()->GetAverageResult(&px, &py, &angle) != 0;
  }
  // The clamp to 0 comes before the cast: -1 turned into an unsigned 32-bit number would be a wait
  // of 4294967295 ms.
  void SleepMs(int ms) override { platform::Clock::Current().SleepMs(static_cast<uint32_t>(std::max(0, ms))); }

 private:
  DVCutter& m_cutter;
  CThreadRunner* m_runner;
  int m_timeoutMs;
};

QString PointText(double x, double y) { return QString::asprintf("(%.3f,%.3f)", x, y); }

}  // namespace

// Builds the window and ties the grid's progress callback to it. Only the base point and the check
// box come from the stored device parameters.
CPlatTwoDimensionCaliDlg::CPlatTwoDimensionCaliDlg(TVisionDialogContext context, QWidget* parent)
    : QDialog(parent), m_context(std::move(context)) {
  setObjectName("CPlatTwoDimensionCaliDlg");
  setWindowTitle(Lang("平台二维校正", "District Cali", "平臺二維校正"));
  const auto& dev = m_context.services.params->DevicePara.Info;
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  layout->addLayout(form);
  m_baseX = Edit(form, 3327, Lang("基准坐标X：", "Refer coordX：", "基準座標X："),
                 QString::number(dev.TwoDemensionCaliBasePosX.Get(), 'f', 3));
  m_baseY = Edit(form, 3328, Lang("基准坐标Y：", "Refer coordY：", "基準座標Y："),
                 QString::number(dev.TwoDemensionCaliBasePosY.Get(), 'f', 3));
  // Counts and pitches are not among the values SaveSettings keeps, so each new window begins with
  // 5 by 5 points at a pitch of 10.
  m_columns = Edit(form, 1309, Lang("列数：", "Columns：", "列數："), "5");
  m_rows = Edit(form, 1311, Lang("行数：", "Rows：", "行數："), "5");
  m_columnPitch = Edit(form, 1303, Lang("列间距：", "Col Spacing：", "列間距："), "10");
  m_rowPitch = Edit(form, 1305, Lang("行间距：", "Row Spacing：", "行間距："), "10");
  auto* use = new QCheckBox(Lang("使用二维校正", "Apply Two Dimension Cali", "使用二維校正"), this);
  use->setObjectName("3329");
  use->setChecked(dev.UseTwoDimensionCali != 0);
  // Connected after setChecked, so filling in the stored state does not write the parameters
  // again; only a later change does.
  connect(use, &QCheckBox::toggled, this, [this](bool) { SaveSettings(); });
  layout->addWidget(use);
  auto* buttons = new QHBoxLayout;
  layout->addLayout(buttons);
  const auto add = [&](int id, const QString& text, auto&& handler) {
    QPushButton* b = Button(this, id, text);
    // In a QDialog push buttons are auto-default, so Enter in an edit would press one of them.
    // Here that could start a move or a run, so it is switched off.
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, handler);
    buttons->addWidget(b);
    return b;
  };
  // Takes the place now under the first camera as the base point: platform position plus origin
  // plus camera offset. With position 100, origin 5 and offset 20 the base becomes 125.
  // OnMoveToBase does the same sum backwards.
  add(2067, Lang("获取", "Cur Pos", "獲取"), [this] {
    DVCutter* cutter = m_context.services.cutter;
    if (!cutter) return;
    double x = 0, y = 0;
    cutter->GetPlatformPosition(&x, &y);
    CCutterGridMachine machine(*cutter, nullptr, 0);
    double ox = 0, oy = 0;
    machine.Origin(ox, oy);
    const auto& d = m_context.services.params->DevicePara.Info;
    m_baseX->setText(QString::number(x + ox + d.OBSC_X, 'f', 3));
    m_baseY->setText(QString::number(y + oy + d.OBSC_Y, 'f', 3));
  });
  add(3330, Lang("移动", "Cur Pos", "獲取"), [this] { OnMoveToBase(); });
  add(1294, Lang("执行", "Start", "執行"), [this] { OnStart(); });
  m_pause = add(1012, Lang("暂停", "Pause", "暫停"), [this] { OnPause(); });
  m_pause->setEnabled(false);
  add(1009, Lang("停止", "Stop", "停止"), [this] { OnStop(); });
  auto* pointButtons = new QHBoxLayout;
  layout->addLayout(pointButtons);
  // The entries must all have the same tuple type, which holds as long as every handler is a
  // member function of this class without parameters and with the same return type.
  for (const auto& [id, text, handler] :
       {std::tuple{1323, Lang("移动到项", "Move", "移動到項"), &CPlatTwoDimensionCaliDlg::OnMoveToItem},
        std::tuple{1322, Lang("识别", "Recog", "識別"), &CPlatTwoDimensionCaliDlg::OnRecogniseItem},
        std::tuple{1314, Lang("生成校正表", "Generate File", "生成校正表"), &CPlatTwoDimensionCaliDlg::OnWriteFile},
        std::tuple{1024, Lang("应用校正文件", "Apply New File", "應用校正檔案"), &CPlatTwoDimensionCaliDlg::OnLoadFile}}) {
    QPushButton* b = Button(this, id, text);
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, handler);
    pointButtons->addWidget(b);
  }
  m_list = new QTableWidget(0, 4, this);
  m_list->setObjectName("1298");
  QStringList columns;
  for (const char* column : {"序号", "理论值", "实际值", "偏移值"}) columns << QString::fromUtf8(res::DialogText(column));
  m_list->setHorizontalHeaderLabels(columns);
  m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_list->setSelectionMode(QAbstractItemView::SingleSelection);
  m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_list->setShowGrid(true);
  m_list->setWordWrap(false);
  m_list->verticalHeader()->hide();
  // The number column keeps its 40 pixels while the three coordinate columns share the remaining
  // width.
  m_list->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
  m_list->setColumnWidth(0, 40);
  for (int column = 1; column < 4; ++column) m_list->horizontalHeader()->setSectionResizeMode(column, QHeaderView::Stretch);
  layout->addWidget(m_list);
  m_log = new QTextEdit(this);
  m_log->setObjectName("1288");
  m_log->setReadOnly(true);
  layout->addWidget(m_log);
  // The grid calls this during a run, outside the window's thread. Widgets may only be touched in
  // their own thread, so the work is handed over with invokeMethod. k and text are captured by
  // value because the call may be carried out after the callback has returned.
  m_grid.onProgress = [this](int k, const std::string& text) {
    QMetaObject::invokeMethod(this, [this, k, text] {
      if (!text.empty()) Log(QString::fromStdString(text));
      ShowPoint(k);
      // OnPause decides from the caption whether to pause or resume, so the caption has to follow
      // the paused flag.
      if (m_grid.paused) m_pause->setText("继续");
    });
  };
}

// Each message goes at the end of the log, in bold blue.
void CPlatTwoDimensionCaliDlg::Log(const QString& text) {
  // A cursor of its own is used for writing, so text goes to the end even when the operator has
  // clicked or selected something further up.
  QTextCursor cursor(m_log->document());
  cursor.movePosition(QTextCursor::End);
  QTextCharFormat format;
  format.setForeground(QColor(Qt::blue));
  format.setFontWeight(QFont::Bold);
  // The first message goes into the empty block a new document already has; a new block there
  // would leave a blank line on top.
  if (!m_log->document()->isEmpty()) cursor.insertBlock();
  cursor.insertText(text, format);
  // Handing the cursor to the widget scrolls the log to the newest message.
  m_log->setTextCursor(cursor);
}

// The run works on m_grid and reports to this window, so it is ended here, while both still exist.
// The flags are cleared first, so that the run is told to stop and is not held in a pause when
// Terminate is called.
CPlatTwoDimensionCaliDlg::~CPlatTwoDimensionCaliDlg() {
  m_grid.running = 0;
  m_grid.paused = 0;
  m_runner.Terminate();
}

// Only checks the six entries and shows one notice if any of them is not a number. The parsed
// values are dropped; OnStart reads the edits again after this has returned true.
bool CPlatTwoDimensionCaliDlg::TakeValues() {
  using vision_dialogs::Integer;
  using vision_dialogs::Number;
  int rows = 0, columns = 0;
  double cp = 0, rp = 0, bx = 0, by = 0;
  if (!Integer(m_rows, rows) || !Integer(m_columns, columns) || !Number(m_columnPitch, cp) ||
      !Number(m_rowPitch, rp) || !Number(m_baseX, bx) || !Number(m_baseY, by)) {
    vision_dialogs::Notice(m_context.services,
                           res::SelectLangText(res::InterfaceLanguage(), "输入的不是有效数字",
                                               "The entry is not a valid number", "輸入的不是有效數字"));
    return false;
  }
  return true;
}

// Called when the check box changes and at every start. If a base coordinate is not a number
// nothing is stored, not even the check box state, and no notice appears; OnStart has already run
// TakeValues by then.
void CPlatTwoDimensionCaliDlg::SaveSettings() {
  double bx = 0, by = 0;
  if (!vision_dialogs::Number(m_baseX, bx) || !vision_dialogs::Number(m_baseY, by)) return;
  CParaStore& p = *m_context.services.params;
  p.DevicePara.Info.UseTwoDimensionCali = findChild<QCheckBox*>("3329")->isChecked() ? 1 : 0;
  p.DevicePara.Info.TwoDemensionCaliBasePosX = bx;
  p.DevicePara.Info.TwoDemensionCaliBasePosY = by;
  if (!p.DevicePara.Save())
    vision_dialogs::Notice(m_context.services,
                           res::SelectLangText(res::InterfaceLanguage(), "保存失败", "Save failed", "儲存失敗"));
}

// Selects the row of point k and fills in its measured values. Both the point list and the table
// are checked against k, because OnStart rebuilds the points first and adds the rows afterwards,
// and progress calls arrive through the event queue.
void CPlatTwoDimensionCaliDlg::ShowPoint(int k) {
  if (k < 0 || static_cast<size_t>(k) >= m_grid.Points().size() || k >= m_list->rowCount()) return;
  const TGridPoint& p = m_grid.Points()[static_cast<size_t>(k)];
  m_list->selectRow(k);
  // A point without a reading is still selected, so the operator sees where the run stands, but
  // its cell keeps the text EMPTY.
  if (!p.measured) return;
  // setItem gives the item to the table, which deletes the one it replaces, so a point can be
  // shown again without a leak.
  m_list->setItem(k, 2, new QTableWidgetItem(PointText(p.measuredX, p.measuredY)));
  m_list->setItem(k, 3, new QTableWidgetItem(PointText(p.deviationX, p.deviationY)));
}

void CPlatTwoDimensionCaliDlg::OnStart() {
  if (!TakeValues()) return;
  SaveSettings();
  // This must come before Build: the running thread works on the same point list that Build would
  // replace.
  if (m_grid.running) {
    vision_dialogs::Notice(m_context.services, res::SelectLangText(res::InterfaceLanguage(), "任务已经在执行!",
                                                                   "The task is running already!", "任務已經在執行!"));
    return;
  }
  int rows = 0, columns = 0;
  double cp = 0, rp = 0, bx = 0, by = 0;
  vision_dialogs::Integer(m_rows, rows);
  vision_dialogs::Integer(m_columns, columns);
  vision_dialogs::Number(m_columnPitch, cp);
  vision_dialogs::Number(m_rowPitch, rp);
  vision_dialogs::Number(m_baseX, bx);
  vision_dialogs::Number(m_baseY, by);
  std::string error;
  // Build checks the entries as a grid and makes the nominal points. When it refuses, its own text
  // is shown and the old table rows stay.
  if (!m_grid.Build(rows, columns, cp, rp, bx, by, &error)) {
    vision_dialogs::Notice(m_context.services, error);
    return;
  }
  m_list->setRowCount(0);
  Log(Lang("添加理论数据", "Adding the nominal points", "新增理論資料"));
  for (size_t k = 0; k < m_grid.Points().size(); ++k) {
    // Rows are added in the order of the points, so row k belongs to point k. ShowPoint,
    // OnMoveToItem and OnRecogniseItem rely on this.
    const TGridPoint& p = m_grid.Points()[k];
    const int row = m_list->rowCount();
    m_list->insertRow(row);
    m_list->setItem(row, 0, new QTableWidgetItem(QString::number(row + 1)));
    m_list->setItem(row, 1, new QTableWidgetItem(PointText(p.nominalX, p.nominalY)));
    m_list->setItem(row, 2, new QTableWidgetItem("EMPTY"));
  }
  Log(Lang("识别数据", "Recognising the points", "識別資料"));
  // The flags are set before the thread starts, since it may read them at once.
  m_grid.paused = 0;
  m_grid.running = 1;
  m_pause->setText("暂停");
  if (m_runner.Start()) {
    m_pause->setEnabled(true);
  } else {
    // Without this a failed start would leave the flag set, and every later start would be refused
    // as already running.
    m_grid.running = 0;
  }
}

// The button is a toggle whose state is its caption. The thread is not touched here; only the
// paused flag changes, which the run shares with this window.
void CPlatTwoDimensionCaliDlg::OnPause() {
  const bool resume = m_pause->text() == "继续";
  m_pause->setText(resume ? "暂停" : "继续");
  m_grid.paused = resume ? 0 : 1;
}

// Asks the run to end and returns without waiting for it. The paused flag is cleared too, so the
// request also reaches a run that is held in a pause.
void CPlatTwoDimensionCaliDlg::OnStop() {
  if (!m_grid.running) return;
  m_grid.running = 0;
  m_grid.paused = 0;
  m_pause->setText("暂停");
  m_pause->setEnabled(false);
}

// The work of the run thread. It copies what it needs from the parameters into a camera
// description, lets the grid visit its points and returns when that has finished or been stopped.
int CPlatTwoDimensionCaliDlg::Run(CThreadRunner* runner) {
  CParaStore& p = *m_context.services.params;
  // A named object, so the language holds for this thread until Run returns and covers the texts
  // made along the way.
  const locator_text::CThreadLanguage language(p.Settings.Info.Language);
  DVCutter* cutter = m_context.services.cutter;
  if (!cutter) {
    // Nothing can be run without a cutter; the flag is cleared so that a later start is not
    // refused.
    m_grid.running = 0;
    return 1;
  }
  const auto& dev = p.DevicePara.Info;
  TGridCamera camera;
  // Two pairs are set: moveOffset for driving to a point and offset for turning a reading into a
  // position. With OBSC_X 30 and OBSC_X2 50, the second camera's case below gives moveOffsetX 30
  // and offsetX 50.
  camera.offsetX = camera.moveOffsetX = dev.OBSC_X;
  camera.offsetY = camera.moveOffsetY = dev.OBSC_Y;
  // The moves put the first camera's place over the point; the second camera's offset
  // only turns its reading into a platform position.
  if (dev.MultiCCDLocation && (cutter->CurrentHead() == 2 || cutter->CurrentPlatform() == 2)) {
    camera.offsetX = dev.OBSC_X2;
    camera.offsetY = dev.OBSC_Y2;
  }
  camera.pixelsPerMm = dev.Kcr;
  camera.imageWidth = dev.ImageWidth;
  camera.imageHeight = dev.ImageHeight;
  // Rounded up, so a fractional delay is never cut short: 12.3 becomes 13 ms.
  camera.recognizeDelayMs = static_cast<int>(std::ceil(p.GlobalPara.Info.RecognizeDelay.Get()));
  CCutterGridMachine machine(*cutter, runner, static_cast<int>(dev.MoveToSxySyncTimeout.Get()));
  m_grid.Run(machine, camera);
  // The end of the run is reported through the window's thread, as in onProgress. The button goes
  // back to its idle state here, also after a stop.
  QMetaObject::invokeMethod(this, [this] {
    Log(Lang("识别完成", "Recognition done", "識別完成"));
    m_pause->setText("暂停");
    m_pause->setEnabled(false);
  });
  return 1;
}

// Writes the deviations to a file in the program folder. Writing alone changes no move; OnLoadFile
// has to read the same file into the cutter's table.
void CPlatTwoDimensionCaliDlg::OnWriteFile() {
  Log(Lang("生成二维补偿表", "Writing the grid correction table", "生成二維補償表"));
  std::string error;
  // The points are still being filled in during a run, so a table written now would mix measured
  // and unmeasured ones.
  if (m_grid.running) {
    vision_dialogs::Notice(m_context.services, res::SelectLangText(res::InterfaceLanguage(), "任务已经在执行!",
                                                                   "The task is running already!", "任務已經在執行!"));
    return;
  }
  if (!m_grid.Write((m_context.programDir / "DistCaliPara.dat").string(), &error)) {
    vision_dialogs::Notice(m_context.services, error);
    return;
  }
}

void CPlatTwoDimensionCaliDlg::OnLoadFile() {
  // The executor's own table takes the file: the next block move applies it.
  DVCutter* cutter = m_context.services.cutter;
  const std::string path = (m_context.programDir / "DistCaliPara.dat").string();
  if (!cutter || !cutter->DistrictTable().Load(path)) {
    vision_dialogs::Notice(m_context.services, locator_text::Text(33226));
    // With no table loaded there is nothing to apply, so the correction is switched off in the
    // parameters in memory.
    m_context.services.params->DevicePara.Info.UseTwoDimensionCali = 0;
    return;
  }
  Log(QString::fromStdString(locator_text::Format(res::SelectLangText(res::InterfaceLanguage(), "已加载 %s：%d 行 %d 列", "Loaded %s: %d rows, %d columns", "已載入 %s：%d 行 %d 列"), path.c_str(),
                                                             cutter->DistrictTable().Rows(),
                                                             cutter->DistrictTable().Columns())));
}

// The offset of the camera that sees the point. The second pair counts only when MultiCCDLocation
// is set and the head or the platform in use is number 2; without a cutter it is the first pair.
void CPlatTwoDimensionCaliDlg::PointCameraOffset(double& x, double& y) const {
  const auto& dev = m_context.services.params->DevicePara.Info;
  const DVCutter* cutter = m_context.services.cutter;
  const bool second = dev.MultiCCDLocation && cutter && (cutter->CurrentHead() == 2 || cutter->CurrentPlatform() == 2);
  x = second ? dev.OBSC_X2 : dev.OBSC_X;
  y = second ? dev.OBSC_Y2 : dev.OBSC_Y;
}

// Whole rows are selected one at a time, so any selected item gives the row. It returns -1 for no
// selection and for a row without a point, so callers can use the result as an index after testing
// for a negative value.
int CPlatTwoDimensionCaliDlg::SelectedRow() const {
  const QList<QTableWidgetItem*> items = m_list->selectedItems();
  if (items.isEmpty()) return -1;
  const int row = items.first()->row();
  return row >= 0 && static_cast<size_t>(row) < m_grid.Points().size() ? row : -1;
}

// Brings the base point under the first camera: a base of 125 with origin 5 and offset 20 moves
// the platform to 100. The move is started without waiting for its end, so the window stays
// usable.
void CPlatTwoDimensionCaliDlg::OnMoveToBase() {
  DVCutter* cutter = m_context.services.cutter;
  double bx = 0, by = 0;
  if (!cutter || !vision_dialogs::Number(m_baseX, bx) || !vision_dialogs::Number(m_baseY, by)) return;
  CCutterGridMachine machine(*cutter, nullptr, 0);
  double ox = 0, oy = 0;
  machine.Origin(ox, oy);
  const auto& d = m_context.services.params->DevicePara.Info;
  cutter->MovePlatform(bx - ox - d.OBSC_X, by - oy - d.OBSC_Y);
}

void CPlatTwoDimensionCaliDlg::OnMoveToItem() {
  const int row = SelectedRow();
  if (row < 0) {
    vision_dialogs::Notice(m_context.services, locator_text::Text(locator_text::kNotSelected));
    return;
  }
  DVCutter* cutter = m_context.services.cutter;
  if (!cutter) return;
  CCutterGridMachine machine(*cutter, nullptr, 0);
  double ox = 0, oy = 0, cx = 0, cy = 0;
  machine.Origin(ox, oy);
  PointCameraOffset(cx, cy);
  const TGridPoint& p = m_grid.Points()[static_cast<size_t>(row)];
  // The nominal place is used, not the measured one, so the picture shows the deviation itself.
  cutter->MovePlatform(p.nominalX - ox - cx, p.nominalY - oy - cy);
}

// Measures the selected point by hand where the platform stands now; it does not move there.
// OnMoveToItem is the step that comes before it.
void CPlatTwoDimensionCaliDlg::OnRecogniseItem() {
  const int row = SelectedRow();
  if (row < 0) {
    vision_dialogs::Notice(m_context.services, locator_text::Text(locator_text::kNotSelected));
    return;
  }
  DVCutter* cutter = m_context.services.cutter;
  if (!cutter) return;
  const auto& dev = m_context.services.params->DevicePara.Info;
  TGridCamera camera;
  // Only the reading offset is filled in. The move offsets play no part, because the platform is
  // not moved here.
  PointCameraOffset(camera.offsetX, camera.offsetY);
  camera.pixelsPerMm = dev.Kcr;
  camera.imageWidth = dev.ImageWidth;
  camera.imageHeight = dev.ImageHeight;
  CCutterGridMachine machine(*cutter, nullptr, 0);
  // A fresh picture: results of an earlier point must not enter this one's mean.
  machine.ClearResults();
  double x = 0, y = 0, ox = 0, oy = 0;
  if (!CGridCalibration::Reading(machine, camera, x, y)) {
    vision_dialogs::Notice(
        m_context.services,
        locator_text::Format(res::SelectLangText(res::InterfaceLanguage(), "手动识别失败:No.[%d]\n",
                                                 "Manual recognition failed: No.[%d]\n", "手動識別失敗:No.[%d]\n"),
                             row + 1));
    return;
  }
  machine.Origin(ox, oy);
  // The reading is a platform position; with the origin added it is in the same coordinates as the
  // nominal point, which the deviation needs.
  m_grid.SetMeasured(row, x + ox, y + oy);
  ShowPoint(row);
  // Goes on to the next row so that points can be worked through one after another. After the last
  // row it returns to the first: with 25 rows, row 24 gives (24 + 1) % 25 = 0. The row count
  // cannot be 0 here, since a row was selected.
  m_list->selectRow((row + 1) % m_list->rowCount());
}

// The window belongs to the given parent, which deletes it; with a null parent the caller has to.
QWidget* CreateGridCalibrationDialog(const TVisionDialogContext& context, QWidget* parent) {
  return new CPlatTwoDimensionCaliDlg(context, parent);
}
