// The message boxes of the running program speak the interface language of PrefSys.ini:
// a refusal reached through the ribbon reads Chinese in the Chinese interfaces and
// English in the English one.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "app/factory/factory_services.h"
#include "app/res/view_commands.h"
#include "app/shell/corvane_program.h"
#include "app/shell/corvane_view.h"
#include "app/shell/main_frame.h"
#include "app/shell/program_test_fixture.h"
#include "app/vision/dialogs/vision_dialogs.h"

namespace {

// True when the text holds a CJK ideograph (U+4000..U+9FFF).
bool HoldsChinese(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 0xE4 && b <= 0xE9;
  });
}

class BoxLanguage : public shell::test::QuietProgramTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    QuietProgramTest::SetUp();
    std::string sys = shell::test::ReadFile(home / "PrefSys.ini");
    sys = std::regex_replace(sys, std::regex("Language=\\d"), "Language=" + std::to_string(GetParam()));
    shell::test::WriteFile(home / "PrefSys.ini", sys);
  }
  // The texts of the boxes asked for since the first one skipped.
  std::vector<std::string> Texts(size_t from = 0) const {
    std::vector<std::string> texts;
    const std::vector<IPromptService::TPrompt> asked = prompts.Prompts();
    for (size_t i = from; i < asked.size(); ++i) texts.push_back(asked[i].text);
    return texts;
  }
};

TEST_P(BoxLanguage, TheFocusSearchRefusesAWrongEntryInTheInterfaceLanguage) {
  const int language = GetParam();
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  ASSERT_EQ(program->App().Params().Settings.Info.Language.Get(), language);
  program->Frame().findChild<CFactoryServices*>()->Records().Rights.SetLevel(USER_ADMIN);
  const size_t started = prompts.Prompts().size();  // the start-up notice
  program->View().Dispatch(ID_BTN_AUTOFOCUS);
  auto* dialog = dynamic_cast<CAutoFocusDialog*>(program->View().Dialogs().Find("CAutoFocusDialog"));
  ASSERT_NE(dialog, nullptr);
  auto* start = dialog->findChild<QLineEdit*>("1104");
  ASSERT_NE(start, nullptr);
  start->selectAll();
  QTest::keyClicks(start, "3x");
  QTest::mouseClick(dialog->findChild<QPushButton*>("1128"), Qt::LeftButton);
  const char* expected = language == 1   ? "输入的不是有效数字"
                         : language == 2 ? "輸入的不是有效數字"
                                         : "The entry is not a valid number";
  EXPECT_EQ(Texts(started), std::vector<std::string>{expected});
  if (language != 1 && language != 2) {
    for (const std::string& text : Texts()) EXPECT_FALSE(HoldsChinese(text)) << text;
  }
  dialog->close();
}

INSTANTIATE_TEST_SUITE_P(Languages, BoxLanguage, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == 1 ? "Simplified" : info.param == 2 ? "Traditional" : "English";
                         });

}  // namespace
