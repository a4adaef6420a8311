/*
 * Keeps a list of the constructs a reader passed over, one entry for each code, with its first
 * line and its meaning in English. The meaning comes from a table searched by code, with a general
 * text for codes outside it. A warning is logged only when an entry is added.
 */
#include "app/camfiles/read_over_constructs.h"

#include "app/shell/core/logger.h"

namespace {

struct TMeaning {
  const char* code;
  const char* simplified;
  const char* english;
  const char* traditional;
};

// What each construct does in the file, and what the contours lack because of it.
constexpr TMeaning kMeanings[] = {
    {"KO", "挖空：挖空区域未被清除", "knockout: the knocked-out area is not cleared", "挖空：挖空區域未被清除"},
    {"IR", "图像旋转：图像未被旋转", "image rotation: the image is not rotated", "影像旋轉：影像未被旋轉"},
    {"RO", "旋转：图像未被旋转", "rotation: the image is not rotated", "旋轉：影像未被旋轉"},
    {"AS", "轴选择：两轴未被交换", "axis select: the axes are not exchanged", "軸選擇：兩軸未被交換"},
    {"IF", "包含文件：包含的文件未被读取", "include file: the included file is not read", "包含檔案：包含的檔案未被讀取"},
    {"SR", "步进重复：副本过多，该段只读取一次", "step and repeat: too many copies, the block is read once",
     "步進重複：副本過多，該段只讀取一次"},
};

// Stands outside the table, so its empty code is not compared with anything.
constexpr TMeaning kUnsupported = {"", "不支持", "not supported", "不支援"};

}  // namespace

namespace camfiles {

std::string ReadOverMeaning(const std::string& code, int language) {
  const TMeaning* meaning = &kUnsupported;
  for (const TMeaning& m : kMeanings) {
    // A std::string operand makes this compare the text, not the pointers.
    if (code == m.code) meaning = &m;
  }
  return language == 1 ? meaning->simplified : language == 2 ? meaning->traditional : meaning->english;
}

void NoteReadOverConstruct(std::vector<TCamFileConstruct>& constructs, const char* code, int line) {
  for (const TCamFileConstruct& c : constructs) {
    if (c.strCode == code) return;
  }
  TCamFileConstruct c;
  c.strCode = code;
  c.strMeaning = ReadOverMeaning(code, 3);
  c.nFirstLine = line;
  CLogger::GetInstance()->WriteLine(CLogger::WARNING,
                                    "Line %d: %s is not supported (%s); the contours may differ from the file's image.",
                                    line, code, c.strMeaning.c_str());
  // Moved from only now, since the log call above still reads `strMeaning`.
  constructs.push_back(std::move(c));
}

}  // namespace camfiles
