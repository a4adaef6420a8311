/*
 * Builds the calibration window and passes data both ways between its widgets and the
 * CScannerCalibration object it owns, which does the work with the machine. A click on run copies
 * the controls into that object's values and starts the run; results come back through the
 * ICalibrationView methods. Those methods may be called from the worker's thread, so each widget
 * change is sent to the window's thread and may happen after the call has returned, whereas
 * applying a new file makes the worker wait. Widgets are found by object name, the decimal form of
 * their control number, so they must be built before anything asks for them.
 */
#include "app/settings/scanner_cali_dialog.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/params/para_store.h"
#include "app/res/dialog_texts.h"
#include "app/settings/correction_tool.h"
#include "app/settings/settings_texts.h"
#include "platform/core/text.h"

namespace {

namespace ids {
// The numbers double as object names: Control() turns one into text and searches the window's
// children for it. Callers cast the result without a check, so a number must stay with the same
// kind of widget.
constexpr int kGrid = 1302, kRegion = 1296, kShapeSize = 1892, kCircle = 1239, kCross = 1241, kFilled = 1242;
constexpr int kLimit = 1890, kSpeed = 1022, kFreq = 1037, kPower = 1039;
constexpr int kAutomatic = 1891, kZeroReference = 1937, kSkipMarking = 1300;
constexpr int kFile1 = 1304, kFile2 = 1305, kFile3 = 1306, kChoose1 = 1308, kChoose2 = 1309, kChoose3 = 1310;
constexpr int kList = 1298, kLog = 1288;
constexpr int kRun = 1294, kStop = 1009, kPause = 1012, kToPoint = 1323, kRecognise = 1322, kCamera = 1168;
constexpr int kGenerate = 1314, kApply = 1024, kExit = 2;
}  // namespace ids

QString Q(const std::string& s) { return QString::fromStdString(s); }
// A fixed text of the window in the interface language.
QString CaliWindowText(const char* simplified) { return QString::fromUtf8(res::DialogText(simplified)); }

// A null pointer or a widget other than a line edit gives 0. Surrounding blanks are removed before
// the text is parsed.
double CaliNumber(QWidget* w) {
  double v = 0;
  if (auto* edit = qobject_cast<QLineEdit*>(w)) platform::ParseReal(edit->text().trimmed().toStdString(), v);
  return v;
}

}  // namespace

// Callers capture their arguments by value, because a queued function runs after the caller's
// strings may have gone. Pointers to list items are looked up inside the function for the same
// reason: the list may change before it runs.
template <class F>
void CScannerCaliDialog::OnUi(F f) {
  // The worker reports from its own thread; the widgets change on theirs.
  if (QThread::currentThread() == thread()) {
    f();
  } else {
    // Queued calls from one thread run in the order they were made, so a row appended by the
    // worker exists before the worker's later SetRow for it is handled.
    QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection);
  }
}

CScannerCaliDialog::CScannerCaliDialog(const settings::TSettingsServices& services,
                                       std::unique_ptr<settings::ICalibrationMachine> machine,
                                       std::filesystem::path programDir, QWidget* parent)
    : QDialog(parent), m_services(services), m_machine(std::move(machine)) {
  setObjectName("206");
  setWindowTitle(CaliWindowText("振镜校正"));
  setModal(false);
  // The widgets come first because the calibration object below receives this window as its view.
  // The click handlers made here use m_cali only when clicked, by which time it is set.
  Build();
  m_cali = std::make_unique<settings::CScannerCalibration>(m_services, *m_machine, *this, std::move(programDir));
  m_cali->runTool = settings::RunProgram;
  chooseFile = [this](const std::string&, const std::string& name, const std::string& filter) {
    // Qt wants only the descriptive part of the filter, so the text is cut at the first '|'.
    // Without a '|', find gives npos and the whole text is kept.
    const QString file = QFileDialog::getOpenFileName(this, QString(), Q(name), Q(filter.substr(0, filter.find('|'))));
    // An empty name means the operator cancelled; it becomes an empty optional, which ChooseFile
    // passes on as a null pointer.
    if (file.isEmpty()) return std::optional<std::string>();
    return std::optional<std::string>(file.toStdString());
  };
  // The entry's text is for display, while the size itself is stored as item data, where
  // ReadControls picks it up.
  for (int n : m_cali->GridSizes()) m_grid->addItem(Q(settings::GridSizeText(n)), n);
  m_grid->setCurrentIndex(1);
  Control(ids::kPause)->setEnabled(false);
  // Outside axis control mode 2 only the first file row can be used.
  if (m_services.params->DevicePara.Info.AxisCtrlMode != 2) {
    for (int id : {ids::kFile2, ids::kChoose2, ids::kFile3, ids::kChoose3}) Control(id)->setEnabled(false);
  }
  ShowValues();
}

CScannerCaliDialog::~CScannerCaliDialog() {
  // The worker may wait for this window (the apply message): it is served until it ends.
  m_cali->StopRun();
  // Each turn serves the window's events and then waits at most 10 ms for the worker. One long
  // wait would lock up if the worker were inside RequestApply, since each thread would then wait
  // for the other.
  while (m_cali->WorkerActive()) {
    QCoreApplication::processEvents();
    m_cali->WaitFinished(10);
  }
}

QWidget* CScannerCaliDialog::Control(int id) const { return findChild<QWidget*>(QString::number(id)); }

void CScannerCaliDialog::Build() {
  auto* top = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  auto* right = new QVBoxLayout;
  top->addLayout(left, 1);
  top->addLayout(right, 2);

  auto* grid = new QGridLayout;
  left->addLayout(grid);
  int row = 0;
  // Writes into the current grid row without advancing it; whoever adds the field beside the label
  // moves on to the next row.
  const auto label = [&](const char* text) { grid->addWidget(new QLabel(CaliWindowText(text), this), row, 0); };
  const auto edit = [&](int id, const char* text) {
    label(text);
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::number(id));
    grid->addWidget(e, row++, 1, 1, 2);
    return e;
  };
  label("阵列：");
  m_grid = new QComboBox(this);
  m_grid->setObjectName(QString::number(ids::kGrid));
  grid->addWidget(m_grid, row++, 1, 1, 2);
  edit(ids::kRegion, "区域大小：");
  edit(ids::kShapeSize, "刻画尺寸：");
  auto* shapes = new QHBoxLayout;
  // The three buttons share the window as parent, so Qt keeps them exclusive: checking one clears
  // the others.
  for (auto [id, text] : {std::pair{ids::kCircle, "圆"}, std::pair{ids::kCross, "十字架"}, std::pair{ids::kFilled, "填充圆"}}) {
    auto* r = new QRadioButton(CaliWindowText(text), this);
    r->setObjectName(QString::number(id));
    shapes->addWidget(r);
  }
  grid->addLayout(shapes, row++, 0, 1, 3);
  edit(ids::kLimit, "最大偏差：");
  edit(ids::kSpeed, "刻画速度：");
  edit(ids::kFreq, "激光频率：");
  edit(ids::kPower, "功率因子：");
  for (auto [id, text] : {std::pair{ids::kAutomatic, "自动校正"}, std::pair{ids::kZeroReference, "以零点作参考点"},
                          std::pair{ids::kSkipMarking, "跳过扫描"}}) {
    auto* c = new QCheckBox(CaliWindowText(text), this);
    c->setObjectName(QString::number(id));
    grid->addWidget(c, row++, 0, 1, 3);
  }
  const int files[3][2] = {{ids::kFile1, ids::kChoose1}, {ids::kFile2, ids::kChoose2}, {ids::kFile3, ids::kChoose3}};
  const char* fileLabels[] = {"振镜1：", "振镜2：", "合光："};
  for (int i = 0; i < 3; ++i) {
    label(fileLabels[i]);
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::number(files[i][0]));
    // The path cannot be typed; it changes through the choose button beside it or when the values
    // are shown again.
    e->setReadOnly(true);
    grid->addWidget(e, row, 1);
    auto* b = new QPushButton("...", this);
    b->setObjectName(QString::number(files[i][1]));
    grid->addWidget(b, row++, 2);
    // The index is captured by value because the loop variable is gone when the button is clicked.
    // It is the same 0, 1 or 2 that the calibration's file functions take.
    connect(b, &QPushButton::clicked, this, [this, i] { ChooseFile(i); });
  }

  auto* buttons = new QGridLayout;
  left->addLayout(buttons);
  left->addStretch();
  const std::pair<int, const char*> captions[] = {
      {ids::kRun, "执行"},          {ids::kStop, "停 止"},       {ids::kPause, "暂 停"},
      {ids::kToPoint, "移到选择项"}, {ids::kRecognise, "识 别"},  {ids::kCamera, "显示相机"},
      {ids::kGenerate, "生成校正文件"}, {ids::kApply, "应用新生成校正文件"}, {ids::kExit, "退 出"}};
  int at = 0;
  for (auto [id, text] : captions) {
    auto* b = new QPushButton(CaliWindowText(text), this);
    b->setObjectName(QString::number(id));
    // Fills rows of three from the left: the sixth caption has at = 5 and lands in row 1, column
    // 2.
    buttons->addWidget(b, at / 3, at % 3);
    ++at;
  }

  m_list = new QTreeWidget(this);
  m_list->setObjectName(QString::number(ids::kList));
  m_list->setRootIsDecorated(false);
  m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_list->setColumnCount(4);
  m_list->setHeaderLabels({Q(settings::Text(settings::kTextColumnNumber)), Q(settings::Text(settings::kTextColumnTheory)),
                           Q(settings::Text(settings::kTextColumnActual)), Q(settings::Text(settings::kTextColumnOffset))});
  m_list->setMinimumWidth(520);
  // Lets eventFilter see the list's size changes, from which the column widths are calculated.
  m_list->installEventFilter(this);
  // Otherwise the header would widen the offset column itself and override the equal widths set in
  // SizeListColumns.
  m_list->header()->setStretchLastSection(false);
  right->addWidget(m_list, 3);
  m_log = new QTextEdit(this);
  m_log->setObjectName(QString::number(ids::kLog));
  m_log->setReadOnly(true);
  m_log->setLineWrapMode(QTextEdit::WidgetWidth);
  right->addWidget(m_log, 2);

  const auto click = [this](int id, auto f) {
    connect(static_cast<QPushButton*>(Control(id)), &QPushButton::clicked, this, f);
  };
  click(ids::kRun, [this] {
    // StartRun works from the stored values, so what the operator typed has to be copied there
    // first.
    ReadControls();
    m_cali->StartRun();
  });
  click(ids::kStop, [this] { m_cali->StopRun(); });
  click(ids::kPause, [this] { m_cali->TogglePause(); });
  click(ids::kToPoint, [this] { m_cali->MoveCameraToRow(SelectedRow()); });
  connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { m_cali->MoveCameraToRow(SelectedRow()); });
  click(ids::kRecognise, [this] { m_cali->RecogniseRow(SelectedRow()); });
  click(ids::kCamera, [this] { m_machine->ShowCamera(); });
  click(ids::kGenerate, [this] { m_cali->GenerateCorrectionFile(); });
  click(ids::kApply, [this] { m_cali->ApplyNewCorrectionFile(); });
  // Only hides the window: the object and its log stay, and a run in progress is not stopped by
  // this button.
  click(ids::kExit, [this] { hide(); });
}

void CScannerCaliDialog::ReadControls() {
  settings::TCaliValues& v = m_cali->Values();
  v.n = m_grid->currentData().toInt();
  v.region = CaliNumber(Control(ids::kRegion));
  v.shapeSize = CaliNumber(Control(ids::kShapeSize));
  // With neither the cross nor the filled circle checked the shape is 0, the plain circle.
  v.shape = static_cast<QRadioButton*>(Control(ids::kCross))->isChecked()    ? 1
            : static_cast<QRadioButton*>(Control(ids::kFilled))->isChecked() ? 2
                                                                            : 0;
  v.limit = CaliNumber(Control(ids::kLimit));
  v.markSpeed = CaliNumber(Control(ids::kSpeed));
  // Fractions are cut off, not rounded: 20.9 becomes 20.
  v.freqKHz = static_cast<int>(CaliNumber(Control(ids::kFreq)));
  v.power = CaliNumber(Control(ids::kPower));
  v.automatic = static_cast<QCheckBox*>(Control(ids::kAutomatic))->isChecked();
  v.zeroReference = static_cast<QCheckBox*>(Control(ids::kZeroReference))->isChecked();
  v.skipMarking = static_cast<QCheckBox*>(Control(ids::kSkipMarking))->isChecked();
}

// The values are read when the function runs on the window's thread, so a queued call shows them
// as they are then. Numbers appear with three decimals and the next run reads that text back:
// 0.12345 is shown as 0.123 and is then used as 0.123.
void CScannerCaliDialog::ShowValues() {
  OnUi([this] {
    const settings::TCaliValues& v = m_cali->Values();
    const auto set = [this](int id, const std::string& text) {
      static_cast<QLineEdit*>(Control(id))->setText(Q(text));
    };
    set(ids::kRegion, platform::FormatC("%.3f", v.region));
    set(ids::kShapeSize, platform::FormatC("%.3f", v.shapeSize));
    set(ids::kLimit, platform::FormatC("%.3f", v.limit));
    set(ids::kSpeed, platform::FormatC("%.3f", v.markSpeed));
    set(ids::kFreq, platform::FormatC("%d", v.freqKHz));
    set(ids::kPower, platform::FormatC("%.3f", v.power));
    const int shape = v.shape == 1 ? ids::kCross : v.shape == 2 ? ids::kFilled : ids::kCircle;
    static_cast<QRadioButton*>(Control(shape))->setChecked(true);
    set(ids::kFile1, v.files[0]);
    set(ids::kFile2, v.files[1]);
    set(ids::kFile3, v.files[2]);
  });
}

void CScannerCaliDialog::Reload() {
  if (m_cali->IsRunning()) return;  // a run keeps the values it started with
  m_cali->LoadFromParameters();
  ShowValues();
}

// Starts each showing from the stored parameters, unless a run is active.
void CScannerCaliDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Reload();
}

bool CScannerCaliDialog::eventFilter(QObject* watched, QEvent* event) {
  // The base class result is returned even for the resize, so the list still handles the event
  // itself.
  if (watched == m_list && event->type() == QEvent::Resize) SizeListColumns();
  return QDialog::eventFilter(watched, event);
}

void CScannerCaliDialog::SizeListColumns() {
  // The number column is narrow; the three coordinate columns share the rest.
  m_list->setColumnWidth(0, 40);
  // The 45 covers the 40-pixel number column and 5 spare pixels. At the minimum width of 520 each
  // coordinate column gets 475 / 3 = 158 pixels. Below 45 the width is held at 0 instead of going
  // negative.
  const int third = std::max(0, (m_list->width() - 45) / 3);
  for (int c = 1; c < 4; ++c) m_list->setColumnWidth(c, third);
}

// Edits that were never used by a run are replaced by the parameters here, so they do not survive
// closing the window.
void CScannerCaliDialog::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  Reload();
}

void CScannerCaliDialog::RefreshFilesFromParameters() {
  m_cali->RefreshFilesFromParameters();
  ShowValues();
}

// Qt can keep a current item that is no longer selected, so both are checked. Answers -1 when no
// row is selected; otherwise the index matches the order in which rows were appended since the
// list was last cleared.
int CScannerCaliDialog::SelectedRow() const {
  QTreeWidgetItem* item = m_list->currentItem();
  if (!item || !item->isSelected()) return -1;
  return m_list->indexOfTopLevelItem(item);
}

void CScannerCaliDialog::ChooseFile(int which) {
  // Asked first so that no file dialog opens for a button that has no effect in the present head
  // situation.
  if (!m_cali->ChooseButtonActs(which)) return;
  const auto choice = m_cali->FileChoiceOf(which);
  const std::optional<std::string> file = chooseFile ? chooseFile(choice.ext, choice.name, choice.filter) : std::nullopt;
  // A null pointer reports a cancelled choice, also when no chooseFile function is set. The
  // pointer refers to the local optional and is valid only during this call.
  m_cali->ChooseFile(which, file ? &*file : nullptr);
}

// ---- ICalibrationView

void CScannerCaliDialog::Log(const std::string& text, uint32_t colour, bool replaceLast) {
  OnUi([this, text, colour, replaceLast] {
    QTextCursor cursor(m_log->document());
    cursor.movePosition(QTextCursor::End);
    if (replaceLast) {
      // Selects from the end back to the start of the last block, so only the final line is
      // replaced and earlier ones stay. No line break is added here; a new line starts only where
      // the text contains one.
      cursor.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
      cursor.removeSelectedText();
    }
    QTextCharFormat format;
    format.setFontWeight(QFont::Bold);
    // Colours are kept as 0x00BBGGRR.
    format.setForeground(QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
    cursor.insertText(Q(text), format);
    // The text went in through a separate cursor. Giving it to the widget moves the visible
    // position to the end, so that the next call scrolls to the new text.
    m_log->setTextCursor(cursor);
    m_log->ensureCursorVisible();
  });
}

void CScannerCaliDialog::ClearLog() {
  OnUi([this] { m_log->clear(); });
}

void CScannerCaliDialog::ClearList() {
  OnUi([this] { m_list->clear(); });
}

void CScannerCaliDialog::AppendRow(const std::string& number, const std::string& theory) {
  OnUi([this, number, theory] {
    // The measured column reads EMPTY until SetRow fills it, so points not yet measured can be
    // told apart.
    auto* item = new QTreeWidgetItem({Q(number), Q(theory), "EMPTY", ""});
    item->setData(0, Qt::UserRole, 0);
    m_list->addTopLevelItem(item);
  });
}

void CScannerCaliDialog::SetRow(int row, const std::string& measured, const std::string& offset, bool over) {
  OnUi([this, row, measured, offset, over] {
    QTreeWidgetItem* item = m_list->topLevelItem(row);
    // A row outside the list gives null and the update is dropped.
    if (!item) return;
    item->setText(2, Q(measured));
    item->setText(3, Q(offset));
    item->setData(0, Qt::UserRole, over ? 1 : 0);
    // The normal colours are set explicitly too, so a row that was over the limit loses its red
    // when a repeated measurement is within it.
    for (int c = 0; c < 4; ++c) {
      item->setForeground(c, over ? QColor(Qt::white) : QColor(Qt::black));
      item->setBackground(c, over ? QColor(Qt::red) : QColor(Qt::white));
    }
  });
}

void CScannerCaliDialog::SelectRow(int row) {
  OnUi([this, row] {
    QTreeWidgetItem* item = m_list->topLevelItem(row);
    if (!item) return;
    m_list->setCurrentItem(item);
    // SelectedRow needs the item to be both current and selected, so both are set before the row
    // is scrolled into view.
    item->setSelected(true);
    m_list->scrollToItem(item);
  });
}

void CScannerCaliDialog::SetPauseEnabled(bool enabled) {
  OnUi([this, enabled] { Control(ids::kPause)->setEnabled(enabled); });
}

void CScannerCaliDialog::SetPauseCaption(const std::string& caption) {
  OnUi([this, caption] { static_cast<QPushButton*>(Control(ids::kPause))->setText(Q(caption)); });
}

void CScannerCaliDialog::SetGenerateEnabled(bool enabled) {
  OnUi([this, enabled] { Control(ids::kGenerate)->setEnabled(enabled); });
}

void CScannerCaliDialog::SetApplyEnabled(bool enabled) {
  OnUi([this, enabled] { Control(ids::kApply)->setEnabled(enabled); });
}

void CScannerCaliDialog::ShowPower(const std::string& text) {
  // Changes the field only; the stored value follows when the next click on run reads the
  // controls.
  OnUi([this, text] { static_cast<QLineEdit*>(Control(ids::kPower))->setText(Q(text)); });
}

void CScannerCaliDialog::RequestApply() {
  // A blocking queued call to the caller's own thread would never return, so on the window's
  // thread the file is applied directly.
  if (QThread::currentThread() == thread()) {
    m_cali->ApplyNewCorrectionFile();
    return;
  }
  // The worker waits until the window has applied the file.
  QMetaObject::invokeMethod(this, [this] { m_cali->ApplyNewCorrectionFile(); }, Qt::BlockingQueuedConnection);
}
