/*
 * Answers a user-right question; a missing rights object grants it.
 */
#include "app/process/rights_check.h"

#include "app/factory/core/user_rights.h"

bool UserHasRight(const CUserRights* rights, int right) { return !rights || rights->HasRight(right); }
