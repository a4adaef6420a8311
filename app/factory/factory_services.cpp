/*
 * Connects the logger, the records and the log windows to the main frame. A logged line goes from
 * CLogger to pane_, which works on the LogQueue of records_, and the timer drains that queue into
 * the records. The viewers are created on first use and then shown again, the production log
 * behind a login. The destructor first cuts the logger off and then drains once more.
 */
#include "app/factory/factory_services.h"

#include <QMainWindow>
#include <QMessageBox>
#include <QShortcut>
#include <QTimer>

#include "app/factory/cut_record_dialog.h"
#include "app/factory/log_viewer_dialogs.h"
#include "app/factory/login_dialog.h"
#include "app/factory/output_wnd.h"
#include "app/params/para_store.h"
#include "app/res/string_table.h"

namespace {

// The status timer's period: logged lines reach the file and OpLog this often.
constexpr int kDrainPeriodMs = 300;

}  // namespace

CFactoryServices::CFactoryServices(QMainWindow& frame, CParaStore& store, const std::filesystem::path& dir)
    : QObject(&frame), frame_(frame), store_(store), dir_(dir), records_(std::make_unique<CFactoryRecords>(dir)) {
  // Comes before the pane and the timer, which both work with the records.
  records_->StartUp();
  pane_ = new COutputWnd(
      records_->LogQueue, Language(), [&store] { return store.GlobalPara.Info.OuputWndRecordMax.Get(); }, &frame);
  // The closable feature is left out, so the operator can move or float the pane but not close it.
  pane_->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
  frame.addDockWidget(Qt::BottomDockWidgetArea, pane_);
  CLogger::GetInstance()->SetSink(pane_);

  // The main frame keeps one production record viewer; no command opens it.
  cutRecord_ = std::make_unique<CCutRecordDlg>(
      Language(), [&store] { store.CutRecord->ClearAll(); }, &frame, nullptr, dir);

  // Created last of the working parts, so that no tick can find them unfinished.
  drain_ = new QTimer(this);
  connect(drain_, &QTimer::timeout, this, &CFactoryServices::DrainLogQueue);
  drain_->start(kDrainPeriodMs);

  auto* opLogKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_F7), &frame);
  // Works from whichever window of the program is active, not just from the main frame.
  opLogKey->setContext(Qt::ApplicationShortcut);
  connect(opLogKey, &QShortcut::activated, this, &CFactoryServices::ShowOperationLog);
  auto* capLogKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_F5), &frame);
  capLogKey->setContext(Qt::ApplicationShortcut);
  connect(capLogKey, &QShortcut::activated, this, &CFactoryServices::ShowProductionLog);
}

CFactoryServices::~CFactoryServices() {
  // The order matters: the logger lets go of pane_ first, then the lines still queued are written
  // while records_ exists.
  CLogger::GetInstance()->SetSink(nullptr);
  DrainLogQueue();
}

// Read at each call, but a window keeps the language it was created with.
int CFactoryServices::Language() const { return store_.Settings.Info.Language.Get(); }

void CFactoryServices::DrainLogQueue() { records_->DrainLogQueue(); }

void CFactoryServices::ShowOperationLog() {
  // Created on the first call; while opLog_ is set, later calls bring the same window to the
  // front.
  if (!opLog_) opLog_ = new COpLogDialog(Language(), records_->OpLog, &store_.GlobalPara, &frame_, nullptr, dir_);
  opLog_->show();
  opLog_->raise();
}

void CFactoryServices::ShowProductionLog() {
  // exec() below runs its own event loop, so the shortcut can fire again while the login is open;
  // without this check a second login would appear.
  if (loginOpen_) return;
  if (!capLog_) {
    loginOpen_ = true;
    CCutRecPswDlg login(store_.Settings.Info.OperationMode.Get(), Language(), &store_.GlobalPara, &frame_, nullptr,
                        dir_);
    const bool accepted = login.exec() == QDialog::Accepted;
    loginOpen_ = false;
    // A refused or cancelled login creates nothing, so the next press asks again. After one
    // success the window is kept and shown without a login.
    if (!accepted) return;
    capLog_ = new CCapLogDialog(Language(), store_.GlobalPara.Info.ShowAllDrillsLength.Get() != 0, records_->CapLog,
                                &frame_, nullptr, dir_);
  }
  capLog_->show();
  capLog_->raise();
}

void InstallDatabaseMissingBox() {
  // Shown without waiting: the notice comes while the program starts up.
  SetDatabaseMissingNotice([](int stringId) {
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Corvane"),
                                QString::fromStdString(res::LoadText(stringId)));
    // No one keeps the pointer and the box has no parent, so it must delete itself when closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
  });
}
