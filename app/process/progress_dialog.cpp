/*
 * Shows and interrupts long operations with three dialogs and one waiting function. The
 * optimisation dialog polls a shared progress object from a timer that runs while it is visible,
 * and CDataOptProgress turns the reported stages into a bar position. The stop-homing dialog runs
 * modally and closes on the button, on HomingDone or when its watch timer finds the worker gone.
 * The general window is driven from outside through its setters.
 */
#include "app/process/progress_dialog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "app/res/string_table.h"

namespace {
// How often the stop-homing dialog looks whether the homing worker is still there.
constexpr int kWorkerWatchMs = 100;
}  // namespace

// At position 1 a stage of 30 lifts the bar to 30 and the creep makes it 31; at 74 a stage of 60
// changes nothing and the result is 75. Both are zeroed so that they act once, while a stage of
// 100 is left standing.
int CDataOptProgress::Tick() {
  const int stage = m_progress.stage.load();
  if (stage == 30 || stage == 60 || stage == 90) {
    m_nPosition = std::max(m_nPosition, stage);
    m_progress.stage = 0;
  }
  // The bar only creeps on its own: it waits at 99 until the work hides the dialog.
  m_nPosition = std::min(m_nPosition + 1, 99);
  return m_nPosition;
}

// Dialog and rule keep references to the same progress object, so it must outlive the dialog. The
// timer is only prepared here; showEvent starts it.
CProgressDataOptDlg::CProgressDataOptDlg(TOptimisationProgress& progress, QWidget* parent)
    : QDialog(parent), m_progress(progress), m_rule(progress) {
  setObjectName("535");
  auto* column = new QVBoxLayout(this);
  m_text = new QLabel;
  m_text->setObjectName("-1");
  m_bar = new QProgressBar;
  m_bar->setObjectName("2116");
  m_bar->setRange(0, 100);
  auto* cancel = new QPushButton(QString::fromUtf8(res::SelectLangText(res::InterfaceLanguage(), "取消", "Cancel", "取消")));
  cancel->setObjectName("2");
  connect(cancel, &QPushButton::clicked, this, &CProgressDataOptDlg::reject);
  column->addWidget(m_text);
  column->addWidget(m_bar);
  column->addWidget(cancel);
  m_timer = new QTimer(this);
  m_timer->setInterval(kTimerMs);
  connect(m_timer, &QTimer::timeout, this, &CProgressDataOptDlg::OnTimer);
}

bool CProgressDataOptDlg::TimerActive() const { return m_timer->isActive(); }

void CProgressDataOptDlg::OnTimer() {
  const int position = m_rule.Tick();
  m_text->setText(QString::fromStdString(m_progress.Text()));
  m_bar->setValue(position);
}

void CProgressDataOptDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  m_timer->start();
}

void CProgressDataOptDlg::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  m_timer->stop();
  // Reset returns the position to 0 for the next showing and leaves the shared stage as it is.
  m_rule.Reset();
  m_bar->setValue(0);
}

void CProgressDataOptDlg::reject() {
  QDialog::reject();
  // Hiding a visible dialog already does this through hideEvent; repeating it covers a reject
  // while the dialog is not shown.
  m_timer->stop();
  m_rule.Reset();
  m_bar->setValue(0);
}

StopReturnHomeDlg::StopReturnHomeDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("660");
  setWindowTitle("Corvane");
  auto* column = new QVBoxLayout(this);
  auto* stop = new QPushButton(
      QString::fromUtf8(res::SelectLangText(res::InterfaceLanguage(), "停 止 回 零", "Stop homing", "停 止 回 零")));
  stop->setObjectName("1");
  stop->setDefault(true);
  stop->setMinimumSize(200, 80);
  connect(stop, &QPushButton::clicked, this, &StopReturnHomeDlg::OnStop);
  column->addWidget(stop);
}

int StopReturnHomeDlg::RunForHoming(std::function<bool()> workerRuns) {
  m_bStopRequested = false;
  if (workerRuns && !workerRuns()) return QDialog::Accepted;
  QTimer watch;
  if (workerRuns) {
    // The lambda may hold the parameter by reference because exec() blocks until the dialog
    // closes, and the local timer is destroyed on return.
    connect(&watch, &QTimer::timeout, this, [this, &workerRuns] {
      if (!workerRuns() && isVisible()) done(QDialog::Accepted);
    });
    watch.start(kWorkerWatchMs);
  }
  return exec();
}

void StopReturnHomeDlg::HomingDone() {
  if (!m_bStopRequested && isVisible()) done(QDialog::Accepted);
  m_bStopRequested = false;
}

// The flag is set before done(), so it is valid when RunForHoming returns. The result code is
// Accepted for a normal end too, so only StopRequested() tells the two apart.
void StopReturnHomeDlg::OnStop() {
  if (onStopHoming) onStopHoming();
  m_bStopRequested = true;
  done(QDialog::Accepted);
}

// Event handlers run inside this wait, so callers can be re-entered. A slow handler can push the
// result past 250.
int WaitWithMessages250() {
  QElapsedTimer elapsed;
  elapsed.start();
  while (elapsed.elapsed() < 250) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return static_cast<int>(elapsed.elapsed());
}

CProgressDialog::CProgressDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("441");
  const int language = res::InterfaceLanguage();
  setWindowTitle(QString::fromUtf8(language == 1 ? "进度条" : language == 2 ? "進度條" : "Progress"));
  auto* column = new QVBoxLayout(this);
  m_text = new QLabel(this);
  m_text->setObjectName("1152");
  column->addWidget(m_text);
  auto* row = new QHBoxLayout;
  m_bar = new QProgressBar(this);
  m_bar->setObjectName("1154");
  m_bar->setRange(0, 100);
  m_bar->setTextVisible(false);
  row->addWidget(m_bar, 1);
  m_percent = new QLabel("%", this);
  m_percent->setObjectName("1151");
  row->addWidget(m_percent);
  column->addLayout(row);
  auto* cancel = new QPushButton(QString::fromUtf8(res::SelectLangText(res::InterfaceLanguage(), "取消", "Cancel", "取消")), this);
  cancel->setObjectName("2");
  // Keeps Enter from pressing Cancel.
  cancel->setAutoDefault(false);
  connect(cancel, &QPushButton::clicked, this, &CProgressDialog::reject);
  column->addWidget(cancel, 0, Qt::AlignRight);
}

void CProgressDialog::SetPosition(int percent) {
  percent = std::clamp(percent, 0, 100);
  m_bar->setValue(percent);
  m_percent->setText(QString("%1%").arg(percent));
}

void CProgressDialog::SetText(const std::string& text) { m_text->setText(QString::fromStdString(text)); }

// Cancel only clears the state word: whoever shows the window reads it and ends.
void CProgressDialog::reject() { m_nState = 0; }
