#pragma once
// The daily log files: one plain-text file per calendar day, "Log/YYYYMMDD.txt" in
// the program folder, written in the program's 8-bit code page (GBK) with "\r\n"
// line ends. Each line is appended with its own open and close, so the file can be
// read or copied while the program runs.

#include <cstdint>
#include <filesystem>
#include <string>

class CDailyLogFile {
 public:
  /// dir: the log folder; empty: "Log" in the program folder. Creates nothing.
  explicit CDailyLogFile(std::filesystem::path dir = {});

  /// Appends "[YYYY-MM-DD hh:mm:ss.mmm]text\r\n" (the text unaltered) to the file of
  /// today; the first line of a new day switches to the new day's file. A line that
  /// cannot be written is dropped silently.
  void WriteLine(const std::string& text);

  /// The most one day's file holds: a line that would take it past the limit first
  /// moves the file aside as the day's next part "YYYYMMDD.txt.N" (1 the earliest), so
  /// every line of the day is kept.
  void SetSizeLimit(std::uintmax_t bytes) { sizeLimit_ = bytes; }

  /// Deletes the daily files (named YYYYMMDD.txt or YYYYMMDD.txt.N) of the log folder and its
  /// subfolders whose date lies days-to-keep or more days before today. Other files
  /// are kept. deleted receives the number deleted; true when every attempt succeeded.
  bool PurgeOldFiles(int* deleted = nullptr);

  void SetDaysToKeep(int days) { daysToKeep_ = days; }
  int DaysToKeep() const { return daysToKeep_; }
  const std::filesystem::path& Directory() const { return dir_; }
  /// The file name in use, "YYYYMMDD.txt".
  const std::string& CurrentName() const { return currentName_; }

 private:
  std::filesystem::path dir_;
  std::string currentName_;
  int daysToKeep_ = 90;
  std::uintmax_t sizeLimit_ = std::uintmax_t{64} << 20;
};
