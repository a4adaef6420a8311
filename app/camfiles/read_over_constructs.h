#pragma once
// The constructs of Gerber and drill files that the readers read over, and the one
// way they are noted: once per construct, with a warning naming it and its line.

#include <vector>

#include "app/camfiles/cam_file_request.h"

namespace camfiles {
/// Notes `code` ("KO", "IR", "RO", "AS", "IF") at
/// `line` unless it is noted already; the first note logs one WARNING.
void NoteReadOverConstruct(std::vector<TCamFileConstruct>& constructs, const char* code, int line);
}  // namespace camfiles
