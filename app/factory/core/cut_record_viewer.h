#pragma once
// The rules of the production record viewer (table CutRecord): a period, filters by
// file name and run time, one row per record or summed per job file, totals, the
// run-time unit, CSV export and reset.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/factory/core/db_list.h"
#include "app/factory/core/record_viewers.h"
#include "platform/core/clock.h"

class CCutRecordViewerRules {
 public:
  /// The units of the total run time, in the unit list's order.
  enum class EUnit { Hours, Minutes, Seconds, Clock };

  /// deleteAll: the production record's delete operation; dir: the database folder.
  CCutRecordViewerRules(int language, std::function<void()> deleteAll, const std::filesystem::path& dir = {});

  /// From seven days before now to now.
  void SetDefaultRange(const platform::LocalDateTime& now);
  void SetRange(const platform::LocalDateTime& from, const platform::LocalDateTime& to);
  const platform::LocalDateTime& From() const { return from_; }
  const platform::LocalDateTime& To() const { return to_; }

  void SetFileFilter(const std::string& text) { fileFilter_ = text; }
  void SetGroupByFile(bool group) { groupByFile_ = group; }
  void SetRuntimeRange(bool use, const std::string& min, const std::string& max);
  const std::string& RuntimeMin() const { return runtimeMin_; }
  const std::string& RuntimeMax() const { return runtimeMax_; }

  /// Runs the query and recomputes the totals from what the list holds afterwards.
  bool Query();
  const CDBList& List() const { return list_; }

  int RecordCount() const { return records_; }
  int TotalSeconds() const { return seconds_; }
  int TotalDrills() const { return drills_; }
  const std::string& FirstStart() const { return firstStart_; }
  const std::string& LastEnd() const { return lastEnd_; }

  /// The unit list's texts (the same in every language).
  static std::vector<std::string> UnitNames();
  void SetUnit(EUnit unit) { unit_ = unit; }
  EUnit Unit() const { return unit_; }
  /// The total run time in the selected unit.
  std::string TotalTimeText() const;
  static std::string FormatSeconds(int seconds, EUnit unit);

  /// The list's column titles of the current view.
  std::vector<std::string> Titles() const;
  EExportResult Export(const std::filesystem::path& path) const;
  /// Deletes every record, then queries again.
  void Reset();

 private:
  std::string Statement(std::vector<SqlValue>& values) const;

  int language_;
  std::function<void()> deleteAll_;
  CDBList list_;
  platform::LocalDateTime from_, to_;
  std::string fileFilter_;
  bool groupByFile_ = false;
  bool useRuntime_ = false;
  std::string runtimeMin_ = "0";
  std::string runtimeMax_ = "300";
  EUnit unit_ = EUnit::Minutes;
  int records_ = 0;
  int seconds_ = 0;
  int drills_ = 0;
  std::string firstStart_, lastEnd_;
};
