#include "app/res/string_table.h"

#include <gtest/gtest.h>

#include "app/res/resource.h"

namespace {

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
      {IDS_QR_CODE, 3, "33045"},  // no English text: the id
      {999999, 1, "999999"},      // unknown id
  };
  for (const Case& c : cases) {
    EXPECT_EQ(res::LoadText(c.id, c.language), c.text) << c.id << " in " << c.language;
  }
}

TEST(StringTableTest, InterfaceLanguageChoosesTheText) {
  const int saved = res::InterfaceLanguage();
  res::SetInterfaceLanguage(2);
  EXPECT_EQ(res::LoadText(IDS_OUTPUT_CAPTION), "輸出");
  res::SetInterfaceLanguage(saved);
  EXPECT_STREQ(res::SelectLangText(1, "a", "b", "c"), "a");
  EXPECT_STREQ(res::SelectLangText(5, "a", "b", "c"), "b");
  EXPECT_STREQ(res::SelectLangText(2, "a", "b", "c"), "c");
}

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

}  // namespace
