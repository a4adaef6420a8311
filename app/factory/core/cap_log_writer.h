#pragma once
// The production log (table CapLog): what was processed, when, how many pieces, on
// what area and with which laser parameters. One shared record, begun by the reel
// line or the process panel and filled by the job executor; fields keep their last
// value until a producer or the next Begin overwrites them.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "app/factory/core/sqlite_table.h"

/// The record's text fields, 511 characters each at most.
struct TCapLogFields {
  std::string happenTime;
  std::string fileName;
  std::string processCount;
  std::string size;
  std::string area;
  std::string power;
  std::string speed;
  std::string cutCount;
  std::string freq;
  std::string useTime;
};

class CCapLogWriter {
 public:
  /// dir: the database folder (empty: the program directory).
  explicit CCapLogWriter(const std::filesystem::path& dir = {});

  /// Starts a record: file name, process count and size replaced, start and happen
  /// time set to now; the other fields keep their values.
  void Begin(const std::string& fileName, const std::string& count, const std::string& size);
  /// Changes fields in one step under the record's lock (producers on different
  /// threads); texts are cut to 511 characters afterwards.
  void Update(const std::function<void(TCapLogFields&)>& change);
  /// A copy of the fields.
  TCapLogFields Fields() const;

  /// Sets the use time and stores the row; nonzero on success and when no row was
  /// due (a process count reading 0).
  int Insert();
  /// Deletes every row of CapLog; 1 whatever happened.
  int DeleteAll();
  bool HasTable() const { return table_ != nullptr; }

  /// "%02d:%02d:%02d" of an elapsed time; the hours wrap at 24.
  static std::string UseTimeText(int64_t elapsedSeconds);

 private:
  mutable std::mutex lock_;
  TCapLogFields fields_;
  int64_t startTime_ = 0;
  std::unique_ptr<CSqliteTable> table_;
};
