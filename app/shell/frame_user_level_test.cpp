/*
 * Checks the level, language and style rules against real settings files in a temporary folder,
 * with a fake ribbon, scripted prompts and recording callbacks. Each test sets the mode in memory,
 * drives CFrameUserLevel and compares what the ribbon, panel and vision window were told with what
 * PrefSys.ini holds afterwards. Memory and file are checked separately because some paths change
 * only one of them.
 */
#include "app/shell/frame_user_level.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/params/para_store.h"
#include "app/shell/core/run_state.h"
#include "app/shell/prompt_service.h"
#include "platform/core/profile.h"
#include "platform/testing/temp_dir.h"

namespace {

// Records the calls by name and in order, so a test can check the sequence as well as the final
// state. It starts with the operator category shown and active, the state LoginAtStart relies on
// when a login is cancelled.
class CFakeRibbon : public IRibbonCategories {
 public:
  void ShowOperatorCategory(bool show) override {
    operatorShown = show;
    calls.push_back(show ? "show" : "hide");
  }
  void RecalcLayout() override { calls.push_back("layout"); }
  void ActivateOperatorCategory() override {
    operatorActive = true;
    calls.push_back("operator");
  }
  void ActivateFirstCategory() override {
    operatorActive = false;
    calls.push_back("first");
  }
  bool OperatorCategoryActive() const override { return operatorActive; }

  bool operatorShown = true;
  bool operatorActive = true;
  std::vector<std::string> calls;
};

// The members are declared in dependency order: dir exists before params is built on its path, and
// levels, which holds references to the others, is destroyed before them.
class FrameUserLevelTest : public ::testing::Test {
 protected:
  FrameUserLevelTest() : params(dir.Path()) {
    // A PrefSys.ini to save into.
    platform::profile::WriteString(dir.Path() / "PrefSys.ini", "SYSTEM", "OperationMode", "3");
    // The file has to be written before this load; the tests then start from operator mode 3.
    params.Settings.Load();
    levels = std::make_unique<CFrameUserLevel>(params, runState, ribbon, prompts, dir.Path() / "profile.ini");
    levels->login = [this](int current) {
      loginAskedFor.push_back(current);
      return loginAnswer;
    };
    levels->panelSetRunState = [this](bool running) { panelStates.push_back(running); };
    levels->visionOperationMode = [this](int level) { visionLevels.push_back(level); };
  }
  // Reads the file itself, not the settings in memory, so it proves that a save took place; -1
  // means that the key is missing.
  int SavedMode() { return platform::profile::GetInt(dir.Path() / "PrefSys.ini", "SYSTEM", "OperationMode", -1); }

  cv_testing::TempDir dir;
  CParaStore params;
  CRunState runState;
  CFakeRibbon ribbon;
  CScriptedPrompts prompts;
  std::unique_ptr<CFrameUserLevel> levels;
  // Empty by default, which acts as a cancelled login.
  std::optional<int> loginAnswer;
  std::vector<int> loginAskedFor;
  std::vector<bool> panelStates;
  std::vector<int> visionLevels;
};

// One login: the mode before it, the level the dialog reports (empty when cancelled), the mode
// after it, and the exact ribbon and panel calls expected.
struct TLoginCase {
  const char* name;
  int before;
  std::optional<int> reported;
  int after;
  std::vector<std::string> ribbonCalls;
  std::vector<bool> panel;  // SetRunState(running) while idle
};

TEST_F(FrameUserLevelTest, LoginDuringWorkTable) {
  const TLoginCase cases[] = {
      {"administrator again keeps the ribbon", 1, 1, 1, {}, {false}},
      {"operator to technician gets the first category", 3, 2, 2, {"hide", "layout", "first"}, {false}},
      {"technician reported as operator", 2, 3, 3, {"show", "layout", "operator"}, {true}},
      {"an unknown level counts as operator", 1, 7, 3, {"show", "layout", "operator"}, {true}},
      {"cancelled login changes nothing", 2, std::nullopt, 2, {}, {}},
  };
  for (const auto& c : cases) {
    params.Settings.Info.OperationMode = c.before;
    ribbon.calls.clear();
    panelStates.clear();
    loginAnswer = c.reported;
    levels->LoginDuringWork();
    EXPECT_EQ(levels->OperationMode(), c.after) << c.name;
    EXPECT_EQ(ribbon.calls, c.ribbonCalls) << c.name;
    EXPECT_EQ(panelStates, c.panel) << c.name;
    // A cancelled login saves nothing, so the file still holds the previous case's level and is
    // not compared with the mode set in memory.
    if (c.reported) {
      EXPECT_EQ(SavedMode(), c.after) << c.name;
    }
    // loginAskedFor is not cleared between cases, so only its last entry belongs to this one.
    EXPECT_EQ(loginAskedFor.back(), c.before) << c.name;
  }
}

TEST_F(FrameUserLevelTest, ApplyingALevelEnablesThePanelOnlyAboveOperatorAndOnlyWhenIdle) {
  params.Settings.Info.OperationMode = 2;
  levels->ApplyUserLevel(2);
  levels->ApplyUserLevel(5);  // any other level is the operator's, and saved
  // Level 2 gives false and level 5 gives true, because 5 has been stored as operator by the time
  // the panel rule reads the mode.
  EXPECT_EQ(panelStates, (std::vector<bool>{false, true}));
  EXPECT_EQ(SavedMode(), 3);
  // The vision window receives the level as passed, 5 and not 3.
  EXPECT_EQ(visionLevels, (std::vector<int>{2, 5}));
  runState.Set(RunState::kRunning);
  levels->ApplyUserLevel(1);
  EXPECT_EQ(panelStates.size(), 2u);  // a running panel keeps its state
}

// The first call is cancelled and must leave the ribbon untouched, so the three calls checked at
// the end come from the second login alone. Both logins ask from level 3.
TEST_F(FrameUserLevelTest, LoginAtStart) {
  loginAnswer = std::nullopt;
  levels->LoginAtStart();
  EXPECT_EQ(levels->OperationMode(), 3);
  EXPECT_TRUE(ribbon.calls.empty());
  loginAnswer = 1;
  levels->LoginAtStart();
  EXPECT_EQ(levels->OperationMode(), 1);
  EXPECT_EQ(SavedMode(), 1);
  EXPECT_EQ(ribbon.calls, (std::vector<std::string>{"hide", "layout", "first"}));
  EXPECT_EQ(loginAskedFor, (std::vector<int>{3, 3}));
}

TEST_F(FrameUserLevelTest, OperatorModeMessageNeedsNoPasswordAndIsNotSaved) {
  params.Settings.Info.OperationMode = 3;
  EXPECT_EQ(levels->OnOperatorModeMessage(0), 1);
  EXPECT_EQ(levels->OperationMode(), 1);
  EXPECT_TRUE(loginAskedFor.empty());
  // The 3 is the fixture's own value: the message raised the mode in memory without writing the
  // file.
  EXPECT_EQ(SavedMode(), 3);
  EXPECT_FALSE(ribbon.operatorShown);
  levels->OnOperatorModeMessage(1);
  EXPECT_EQ(levels->OperationMode(), 3);
  EXPECT_TRUE(ribbon.operatorShown);
  EXPECT_TRUE(ribbon.operatorActive);
}

TEST_F(FrameUserLevelTest, AnOperatorStaysInTheOperatorCategory) {
  params.Settings.Info.OperationMode = 3;
  ribbon.operatorActive = false;  // the operator clicked "开始"
  levels->OnCategoryChanged();
  EXPECT_TRUE(ribbon.operatorActive);
  // A technician may leave the operator category, so the same event must not bring it back.
  params.Settings.Info.OperationMode = 2;
  ribbon.operatorActive = false;
  levels->OnCategoryChanged();
  EXPECT_FALSE(ribbon.operatorActive);
}

TEST_F(FrameUserLevelTest, LanguageChoiceIsStoredAtClose) {
  params.Settings.Info.Language = 1;
  // The choice is taken from the settings in the constructor, so the fixture's object, built
  // earlier, would not be sure to hold the 1 set above.
  levels = std::make_unique<CFrameUserLevel>(params, runState, ribbon, prompts, dir.Path() / "profile.ini");
  EXPECT_TRUE(levels->LanguageChecked(ID_LANGUAGE_SIMPLIFIED));
  levels->ChooseLanguage(ID_LANGUAGE_ENGLISH);
  EXPECT_TRUE(levels->LanguageChecked(ID_LANGUAGE_ENGLISH));
  EXPECT_FALSE(levels->LanguageChecked(ID_LANGUAGE_SIMPLIFIED));
  EXPECT_EQ(params.Settings.Info.Language.Get(), 1);  // nothing changes before the close
  ASSERT_EQ(prompts.Prompts().size(), 1u);
  EXPECT_EQ(prompts.Prompts()[0].icon, IPromptService::IconWarning);
  levels->StoreLanguage();
  // English is stored as 0, so the default of -1 tells a stored choice from a missing key.
  EXPECT_EQ(platform::profile::GetInt(dir.Path() / "PrefSys.ini", "SYSTEM", "Language", -1), 0);
}

TEST_F(FrameUserLevelTest, StyleIsAppliedAndRemembered) {
  // No profile.ini has been written yet, so this is the default style.
  EXPECT_EQ(levels->CurrentStyle(), ID_STYLE_BLUE);
  int applied = 0;
  levels->applyStyle = [&](int style) { applied = style; };
  levels->ChooseStyle(ID_STYLE_WINDOWS7);
  EXPECT_EQ(applied, ID_STYLE_WINDOWS7);
  EXPECT_TRUE(levels->StyleChecked(ID_STYLE_WINDOWS7));
  // A second object on the same profile stands for the next start and must find the stored style.
  CFrameUserLevel again(params, runState, ribbon, prompts, dir.Path() / "profile.ini");
  EXPECT_EQ(again.CurrentStyle(), ID_STYLE_WINDOWS7);
}

}  // namespace
