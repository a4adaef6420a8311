/*
 * Builds the record writers on one program folder, prepares the log folder at start-up and passes
 * queued messages on to the daily file and OpLog.
 */
#include "app/factory/core/factory_records.h"

#include <system_error>

#include "app/factory/core/log_sink.h"

namespace {

// An empty dir stays empty, so that CDailyLogFile chooses its own default folder.
std::filesystem::path LogFolder(const std::filesystem::path& dir) { return dir.empty() ? dir : dir / "Log"; }

}  // namespace

CFactoryRecords::CFactoryRecords(const std::filesystem::path& dir)
    : OpLog(dir), QRLog(dir), DailyLog(LogFolder(dir)), Rights(dir), CapLog(dir) {}

void CFactoryRecords::StartUp() {
  std::error_code ec;
  std::filesystem::create_directories(DailyLog.Directory(), ec);
  DailyLog.SetDaysToKeep(90);
  DailyLog.PurgeOldFiles();
}

// The leading :: selects the free function; the bare name would find this member.
void CFactoryRecords::DrainLogQueue() { ::DrainLogQueue(LogQueue, DailyLog, OpLog); }
