/*
 * HasRight asks the database anew on each call with the level of that moment, and a failed query
 * refuses like a missing row.
 */
#include "app/factory/core/user_rights.h"

CUserRights::CUserRights(const std::filesystem::path& dir) { db_.Acquire(dir); }

bool CUserRights::HasRight(int rightId) const {
  const SqlValue values[] = {static_cast<long long>(Level()), static_cast<long long>(rightId)};
  int count = 0;
  return CountRows(db_, "select usrid,uacid from uac where usrid=? and uacid=?", values, count) && count > 0;
}
