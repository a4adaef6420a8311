#pragma once
// The factory records of the running program, wired into the main window: the
// records themselves (database, rights, log queue, daily files), the output pane as
// the logger's sink, the 300 ms drain of the log queue, and the hot keys of the
// operation log (Ctrl+Alt+Shift+F7) and the production log (Ctrl+Alt+Shift+F5,
// after a login).

#include <QObject>
#include <filesystem>
#include <memory>

#include "app/factory/core/factory_records.h"

class QMainWindow;
class QTimer;
class CCapLogDialog;
class CCutRecordDlg;
class COpLogDialog;
class COutputWnd;
class CParaStore;

class CFactoryServices : public QObject {
  Q_OBJECT

 public:
  /// Builds the records (dir empty: the program directory), purges old daily
  /// files, docks the output pane at the bottom of the window and attaches it to
  /// the logger.
  CFactoryServices(QMainWindow& frame, CParaStore& store, const std::filesystem::path& dir = {});
  /// Detaches the pane from the logger before anything is destroyed.
  ~CFactoryServices() override;

  CFactoryRecords& Records() { return *records_; }
  COutputWnd* OutputPane() const { return pane_; }
  /// Runs the status timer's step now (tests).
  void DrainLogQueue();
  /// The hot keys' actions.
  void ShowOperationLog();
  void ShowProductionLog();

 private:
  int Language() const;

  QMainWindow& frame_;
  CParaStore& store_;
  std::filesystem::path dir_;
  std::unique_ptr<CFactoryRecords> records_;
  COutputWnd* pane_;
  QTimer* drain_;
  std::unique_ptr<CCutRecordDlg> cutRecord_;
  COpLogDialog* opLog_ = nullptr;
  CCapLogDialog* capLog_ = nullptr;
  bool loginOpen_ = false;
};

/// Shows the once-per-run "database file is missing" notice in a warning box.
void InstallDatabaseMissingBox();
