#include "app/camfiles/read_over_constructs.h"

#include <cstring>

#include "app/shell/core/logger.h"

namespace {

struct TMeaning {
  const char* code;
  const char* meaning;
};

// What each construct does in the file, and what the contours lack because of it.
constexpr TMeaning kMeanings[] = {
    {"KO", "knockout: the knocked-out area is not cleared"},
    {"IR", "image rotation: the image is not rotated"},
    {"RO", "rotation: the image is not rotated"},
    {"AS", "axis select: the axes are not exchanged"},
    {"IF", "include file: the included file is not read"},
};

}  // namespace

namespace camfiles {

void NoteReadOverConstruct(std::vector<TCamFileConstruct>& constructs, const char* code, int line) {
  for (const TCamFileConstruct& c : constructs) {
    if (c.strCode == code) return;
  }
  TCamFileConstruct c;
  c.strCode = code;
  c.strMeaning = "not supported";
  for (const TMeaning& m : kMeanings) {
    if (std::strcmp(m.code, code) == 0) c.strMeaning = m.meaning;
  }
  c.nFirstLine = line;
  CLogger::GetInstance()->WriteLine(CLogger::WARNING,
                                    "Line %d: %s is not supported (%s); the contours may differ from the file's image.",
                                    line, code, c.strMeaning.c_str());
  constructs.push_back(std::move(c));
}

}  // namespace camfiles
