#pragma once
// The current user level and its rights. The rights are data: the table uac of the
// production database grants a right id to a level; without the database every right
// is refused.

#include <atomic>
#include <filesystem>

#include "app/factory/core/shared_database.h"

/// User levels, also the row of the level in the user table.
enum EUserLevel { USER_ADMIN = 1, USER_TECHNICIAN = 2, USER_OPERATOR = 3 };

/// The right ids that protected commands ask for.
enum EUserRight { UAC_DEVICE_SETUP = 101, UAC_ERASE_DATA = 200, UAC_OPERATE = 310 };

class CUserRights {
 public:
  /// Takes a connection reference on dir's database (empty: the program directory)
  /// for the object's life; the level starts at 1.
  explicit CUserRights(const std::filesystem::path& dir = {});
  CUserRights(const CUserRights&) = delete;
  CUserRights& operator=(const CUserRights&) = delete;

  /// True when uac grants the right id to the current level.
  bool HasRight(int rightId) const;
  int Level() const { return level_.load(); }
  void SetLevel(int level) { level_.store(level); }
  bool HasDatabase() const { return db_.IsOpen(); }

 private:
  CDatabaseRef db_;
  std::atomic<int> level_{USER_ADMIN};
};
