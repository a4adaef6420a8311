#pragma once
// The constructs of Gerber and drill files that the readers read over, and the one
// way they are noted: once per construct, with a warning naming it and its line.

#include <string>
#include <vector>

#include "app/camfiles/cam_file_request.h"

namespace camfiles {
/// Notes `code` ("KO", "IR", "RO", "AS", "IF", "SR" past its bound) at
/// `line` unless it is noted already; the first note logs one WARNING.
void NoteReadOverConstruct(std::vector<TCamFileConstruct>& constructs, const char* code, int line);
/// What the construct is and what the contours lack because of it, in the language (1
/// simplified Chinese, 2 traditional Chinese, else English); the log and
/// `strMeaning` carry the English.
std::string ReadOverMeaning(const std::string& code, int language);
}  // namespace camfiles
