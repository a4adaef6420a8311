#pragma once
// The factory records of one program run: the log queue and the daily log file, the
// operation, QR-code and production log writers, and the user rights. The
// application builds one at start and keeps it until it ends; each member holds its
// own reference on the production database, so the connection stays open meanwhile.

#include <filesystem>

#include "app/factory/core/cap_log_writer.h"
#include "app/factory/core/daily_log_file.h"
#include "app/factory/core/log_queue.h"
#include "app/factory/core/record_writers.h"
#include "app/factory/core/user_rights.h"

class CFactoryRecords {
 public:
  /// dir: the program folder holding the database "data" and the folder "Log";
  /// empty: the program directory.
  explicit CFactoryRecords(const std::filesystem::path& dir = {});
  CFactoryRecords(const CFactoryRecords&) = delete;
  CFactoryRecords& operator=(const CFactoryRecords&) = delete;

  /// Start-up: creates the log folder when missing, keeps 90 days of daily files
  /// and deletes the older ones.
  void StartUp();
  /// The status timer's step: moves every queued message into the daily file and OpLog.
  void DrainLogQueue();

  COpLogWriter OpLog;
  CQRLogWriter QRLog;
  CDailyLogFile DailyLog;
  CLogQueue LogQueue;
  CUserRights Rights;
  CCapLogWriter CapLog;
};
