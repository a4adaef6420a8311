#pragma once
// The user-right question of the panel's protected commands. Kept in a file of its own
// because the rights' database header does not mix with the CAM model's headers.

class CUserRights;

/// True when no rights object is given or it grants the right.
bool UserHasRight(const CUserRights* rights, int right);
