/*
 * Checks the id table and the windows' tables of fixed texts, first by single lookups against
 * expected wording, then by sweeps over whole tables. The sweeps fetch each text in three
 * languages and pass it to Placeholders and FormattingFault, which list its printf conversions and
 * judge a sample rendering; one test feeds these helpers known good and bad texts.
 * ExpectThreeTexts does this work for one window text and serves both window tables. Tests that
 * change the interface language or the environment put the old state back before they end.
 */
#include "app/res/string_table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "app/res/dialog_texts.h"
#include "app/res/resource.h"
#include "app/res/string_ids.h"
#include "app/res/text_format_checks.h"

namespace {

// The rows cover each column, the numbers 0 and 3 that both mean English, and an id without a row.
TEST(StringTableTest, TextsByLanguageWithFallbacks) {
  struct Case {
    int id;
    int language;
    const char* text;
  } cases[] = {
      {IDS_NO_PERMISSION, 1, "当前用户没有操作权限"},
      {IDS_NO_PERMISSION, 2, "當前使用者沒有操作許可權"},
      {IDS_NO_PERMISSION, 3, "The current user has no operation permission"},
      {IDS_NO_PERMISSION, 0, "The current user has no operation permission"},
      {IDS_QR_CODE, 1, "二维码"},
      {IDS_QR_CODE, 3, "QR code"},
      {999999, 1, "999999"},      // unknown id
  };
  for (const Case& c : cases) {
    EXPECT_EQ(res::LoadText(c.id, c.language), c.text) << c.id << " in " << c.language;
  }
}

// The system's language comes from the locale variables in POSIX order, not from the
// language setting.
TEST(StringTableTest, TheSystemLanguageIsTheLocalesForMessages) {
  // A null field removes the variable for that case, while an empty string leaves it set but
  // empty; SystemLanguage must pass over both.
  struct Case {
    const char* all;
    const char* messages;
    const char* lang;
    int language;
  } cases[] = {
      {nullptr, nullptr, nullptr, 3},          {nullptr, nullptr, "zh_CN.UTF-8", 1},
      {nullptr, nullptr, "zh_TW.UTF-8", 2},    {nullptr, nullptr, "zh_HK", 2},
      {nullptr, nullptr, "zh_MO.UTF-8", 2},    {nullptr, nullptr, "zh_SG.UTF-8", 1},
      {nullptr, nullptr, "en_US.UTF-8", 3},    {nullptr, nullptr, "C.UTF-8", 3},
      {nullptr, "zh_TW.UTF-8", "zh_CN.UTF-8", 2}, {"en_GB.UTF-8", "zh_TW.UTF-8", "zh_CN.UTF-8", 3},
      {"", "", "zh_CN.UTF-8", 1},              {nullptr, nullptr, "", 3},
  };
  const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  // Copies are needed because setenv may overwrite or move the text getenv points to. The flags
  // beside them tell an unset variable from an empty one, so that each is put back as it was.
  std::string saved[3];
  bool had[3];
  for (int i = 0; i < 3; ++i) {
    const char* v = std::getenv(names[i]);
    had[i] = v != nullptr;
    if (v) saved[i] = v;
  }
  const int setting = res::InterfaceLanguage();
  // With the setting at 1, a SystemLanguage that read it would answer 1 and fail the cases that
  // expect 2 or 3.
  res::SetInterfaceLanguage(1);
  for (const Case& c : cases) {
    const char* values[] = {c.all, c.messages, c.lang};
    for (int i = 0; i < 3; ++i) {
      if (values[i]) ::setenv(names[i], values[i], 1);
      else ::unsetenv(names[i]);
    }
    // EXPECT lets the loop run on after a mismatch; an ASSERT would leave the test before the
    // environment is restored.
    EXPECT_EQ(res::SystemLanguage(), c.language) << (c.all ? c.all : "-") << " " << (c.messages ? c.messages : "-")
                                                 << " " << (c.lang ? c.lang : "-");
  }
  res::SetInterfaceLanguage(setting);
  for (int i = 0; i < 3; ++i) {
    if (had[i]) ::setenv(names[i], saved[i].c_str(), 1);
    else ::unsetenv(names[i]);
  }
}

TEST(StringTableTest, InterfaceLanguageChoosesTheText) {
  const int saved = res::InterfaceLanguage();
  res::SetInterfaceLanguage(2);
  EXPECT_EQ(res::LoadText(IDS_OUTPUT_CAPTION), "輸出");
  // The checks after this take the language as an argument, so the old setting can return before
  // them.
  res::SetInterfaceLanguage(saved);
  EXPECT_STREQ(res::SelectLangText(1, "a", "b", "c"), "a");
  EXPECT_STREQ(res::SelectLangText(5, "a", "b", "c"), "b");
  EXPECT_STREQ(res::SelectLangText(2, "a", "b", "c"), "c");
}

// Among the ids are the first and the last row of the table, where the binary search meets its
// ends.
TEST(StringTableTest, ShellTexts) {
  struct Case {
    int id;
    int language;
    const char* text;
  } cases[] = {
      {IDS_FILE_NOT_SPLIT, 1, "此文件可能未分块！"},
      {IDS_FILE_NOT_SPLIT, 2, "此檔案可能未分塊！"},
      {IDS_UNKNOWN_ERROR_EXIT, 3, "Program has unknown error,and will exit! "},
      {IDS_SYMBOLS_INIT_FAILED, 1, "初始化符号库失败！"},
      {IDS_CUT_ORDER_LEFT_UP_RIGHT, 3, "left up to right"},
      {IDS_CUT_ORDER_RIGHT_UP_LEFT, 1, "右上到左"},
      {IDS_CUT_ORDER_DEFAULT, 3, "Default"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(res::LoadText(c.id, c.language), c.text) << c.id << " in " << c.language;
  }
}

using res::test::FormatSample;
using res::test::FormattingFault;
using res::test::Placeholders;

TEST(StringTableTest, FormattingTheSamplesFindsFaults) {
  EXPECT_EQ(FormatSample("Current from %.1f A"), "Current from 12.5 A");
  EXPECT_EQ(FormatSample("%s: %d%%"), "abc: 42%");
  // The conversion here reads as a space flag, the length L and the letter F; FormatSample has no
  // sample for the length L and marks it as bad.
  EXPECT_NE(FormattingFault("Current from% LF drops"), "");
  EXPECT_NE(FormattingFault("value NAN here"), "");
  // The first letters of Information spell inf, but the pattern wants a non-letter after it, so
  // this text passes.
  EXPECT_EQ(FormattingFault("Information: %.3f mm"), "");
  // One text has the letter l after the point, the other the digit 1; they look alike, and only
  // the comparison as strings tells them apart.
  EXPECT_NE(Placeholders("电流从 %.lf 降到"), Placeholders("Current from %.1f A"));
}

// Every id has its three texts, with the same placeholders, and formats cleanly.
TEST(StringTableTest, EveryIdHasThreeTextsWithTheSamePlaceholders) {
  const std::vector<int> ids = res::StringTableIds();
  // An empty list would let the loop below pass without checking a single text.
  ASSERT_GT(ids.size(), 100u);
  for (int id : ids) {
    const std::string simplified = res::LoadText(id, 1);
    const std::string traditional = res::LoadText(id, 2);
    const std::string english = res::LoadText(id, 0);
    for (const std::string* text : {&simplified, &traditional, &english}) {
      EXPECT_FALSE(text->empty()) << id;
      EXPECT_NE(*text, std::to_string(id)) << id << " lacks a text";
      const std::string fault = FormattingFault(*text);
      EXPECT_EQ(fault, "") << id;
    }
    // The lists are compared in order, since printf takes its arguments by position: %s before %d
    // in one language and after it in another would fail.
    EXPECT_EQ(Placeholders(traditional), Placeholders(simplified)) << id << ": " << traditional;
    EXPECT_EQ(Placeholders(english), Placeholders(simplified)) << id << ": " << english;
  }
}

// A window text: three non-empty texts with the same placeholders, each found in its
// language.
void ExpectThreeTexts(const res::TDialogText& t) {
  for (const char* text : {t.simplified, t.traditional, t.english}) {
    // A failed ASSERT leaves only this function, so the calling sweep goes on with its next entry.
    // It has to precede the next line, which builds a std::string and needs a non-null pointer.
    ASSERT_NE(text, nullptr) << t.simplified;
    EXPECT_NE(std::string(text), "") << t.simplified;
    EXPECT_EQ(FormattingFault(text), "") << t.simplified;
  }
  EXPECT_EQ(Placeholders(t.traditional), Placeholders(t.simplified)) << t.traditional;
  EXPECT_EQ(Placeholders(t.english), Placeholders(t.simplified)) << t.english;
  // The simplified text is the key of the lookup and also its answer for language 1.
  EXPECT_STREQ(res::DialogText(t.simplified, 1), t.simplified);
  EXPECT_STREQ(res::DialogText(t.simplified, 2), t.traditional);
  EXPECT_STREQ(res::DialogText(t.simplified, 0), t.english);
}

// The windows' fixed texts: unique keys, three texts each with the same
// placeholders, found in every language.
TEST(StringTableTest, EveryDialogTextHasThreeTextsWithTheSamePlaceholders) {
  std::size_t count = 0;
  const res::TDialogText* texts = res::DialogTexts(&count);
  ASSERT_GT(count, 100u);
  std::set<std::string> keys;
  for (std::size_t i = 0; i < count; ++i) {
    const res::TDialogText& t = texts[i];
    // insert gives false in second when the set already holds the key.
    EXPECT_TRUE(keys.insert(t.simplified).second) << t.simplified << " twice in the table";
    ExpectThreeTexts(t);
  }
  // A key without an entry comes back unchanged, even when English is asked for.
  EXPECT_STREQ(res::DialogText("no such text", 0), "no such text");
}

// The further windows' texts: each key once, three texts with the same placeholders,
// found in every language; a key the sorted table has too carries the same texts there.
TEST(StringTableTest, EveryWindowTextHasThreeTextsAndOneKey) {
  std::size_t count = 0, sortedCount = 0;
  const res::TDialogText* texts = res::WindowTexts(&count);
  const res::TDialogText* sorted = res::DialogTexts(&sortedCount);
  ASSERT_GT(count, 0u);
  std::set<std::string> keys;
  for (std::size_t i = 0; i < count; ++i) {
    const res::TDialogText& t = texts[i];
    EXPECT_TRUE(keys.insert(t.simplified).second) << t.simplified << " twice";
    ExpectThreeTexts(t);
    for (std::size_t j = 0; j < sortedCount; ++j)
      if (std::string(sorted[j].simplified) == t.simplified) {
        EXPECT_STREQ(sorted[j].traditional, t.traditional);
        EXPECT_STREQ(sorted[j].english, t.english);
      }
  }
}

// The reel platform's Y zero point is labelled Y in English, and the rotate question
// asks in traditional Chinese for the area (面積), not for noodles (麵).
TEST(StringTableTest, TheReelTextsNameWhatTheyAskFor) {
  EXPECT_STREQ(res::DialogText("平台零点坐标Y：", 0), "Plat zero Y:");
  EXPECT_STREQ(res::DialogText("平台零点坐标X：", 0), "Plat zero X:");
  const std::string rotate = res::DialogText("点是(Y)则旋转并重算尺寸和面积，点否(N)退出", 2);
  // The traditional text joins the two words with 與 where the key has 和, so the whole phrase is
  // matched.
  EXPECT_NE(rotate.find("尺寸與面積"), std::string::npos) << rotate;
  EXPECT_EQ(rotate.find("麵"), std::string::npos) << rotate;
}

// The manual split's refusals in English.
TEST(StringTableTest, TheManualSplitRefusalsReadInEnglish) {
  EXPECT_EQ(res::LoadText(IDS_MANUAL_SPLIT_ALREADY_IN_BLOCK, 0), "Some of the selected drills have been blocked");
  EXPECT_EQ(res::LoadText(IDS_MANUAL_SPLIT_TOO_LARGE, 0),
            "The selected drill range is larger than the block range and cannot be divided into blocks");
}

// Traditional texts of the laser windows write Taiwan's word for the laser.
TEST(StringTableTest, TheLaserSwitchesAndDelaysWriteTaiwansLaser) {
  // The forms with and without the full-width colon are separate keys, so both are listed.
  for (const char* key : {"开激光使能", "关激光使能", "激光开关", "开激光延时：", "关激光延时：", "开激光延时", "关激光延时"}) {
    const std::string text = res::DialogText(key, 2);
    EXPECT_NE(text.find("雷射"), std::string::npos) << key << " " << text;
  }
}

}  // namespace
