// The checks of the view's commands and the order they are made in.

#include "app/shell/view_dispatch.h"

#include <gtest/gtest.h>

#include <set>

#include "app/res/string_table.h"
#include "app/res/view_commands.h"
#include "app/shell/core/run_state.h"
#include "app/shell/prompt_service.h"

namespace {

// These must match the string table's text for the language chosen in SetUp, character by
// character.
const std::string kDispatchBusyText = "加工正在运行中不可操作";
const std::string kDispatchNoRightText = "当前用户没有操作权限";

// Gives the tests a run state, rights, document and block mode to set freely, and records the
// prompts that the guards show.
class ViewDispatch : public ::testing::Test {
 protected:
  // The language is set outside the fixture object, so it is chosen anew before each test instead
  // of relying on what ran earlier.
  void SetUp() override { res::SetInterfaceLanguage(1); }

  // The lambdas read the fixture's members when a check is made, so a test may change rights or
  // modes after the guards exist. They hold this, so the guards must not outlive the fixture.
  CViewGuards MakeGuards() {
    TViewGuardSources sources;
    sources.runState = &runState;
    sources.hasRight = [this](int right) { return rights.count(right) != 0; };
    sources.hasDocument = [this] { return hasDocument; };
    sources.inBlockMode = [this] { return blockMode; };
    return CViewGuards(prompts, sources);
  }
  // The texts shown by one command, and whether its handler ran.
  std::pair<std::vector<std::string>, bool> Run(int id) {
    CViewGuards guards = MakeGuards();
    CViewDispatch dispatch(guards);
    bool ran = false;
    dispatch.Bind(id, [&ran] { ran = true; });
    // The prompts pile up over a whole test, so the count taken here separates this command's
    // messages from those of earlier runs.
    const std::size_t before = prompts.Prompts().size();
    // True is expected even for a refused command; whether the handler ran is told by the flag
    // alone.
    EXPECT_TRUE(dispatch.Dispatch(id));
    std::vector<std::string> shown;
    const auto all = prompts.Prompts();
    for (std::size_t i = before; i < all.size(); ++i) shown.push_back(all[i].text);
    return {shown, ran};
  }

  CScriptedPrompts prompts;
  CRunState runState;
  // The rights the table's checks ask for, so by default no command is refused for a missing
  // right.
  std::set<int> rights{101, 200, 310};
  bool hasDocument = true;
  bool blockMode = false;
};

TEST_F(ViewDispatch, ChecksAreMadeInTheTableOrder) {
  struct TCase {
    int id;
    bool processing;
    std::set<int> rights;
    std::string shown;  // empty: nothing shown and the command runs
  };
  const TCase cases[] = {
      // Focus dialog: right 310, busy, right 101.
      {ID_BTN_AUTOFOCUS, true, {101}, kDispatchNoRightText},
      {ID_BTN_AUTOFOCUS, true, {310}, kDispatchBusyText},
      {ID_BTN_AUTOFOCUS, false, {310}, kDispatchNoRightText},
      {ID_BTN_AUTOFOCUS, false, {101, 310}, ""},
      // Busy before right 101 for the device sheet.
      {ID_BTN_MOTOR_PARA, true, {}, kDispatchBusyText},
      {ID_BTN_MOTOR_PARA, false, {310}, kDispatchNoRightText},
      // Moving the selection to a layer asks the right first.
      {ID_TO_LAYER_MARK, true, {}, kDispatchNoRightText},
      {1773, true, {310}, kDispatchBusyText},
      {ID_TO_LAYER_12, false, {310}, ""},
      // Erase: busy, then right 200.
      {ID_POPUP_ERASE, false, {310}, kDispatchNoRightText},
      {ID_BTN_ERASE, true, {}, kDispatchBusyText},
      // Available while processing runs.
      {ID_LAYER_PARA, true, {}, ""},
      {ID_BTN_IOSTATE, true, {}, ""},
      {ID_CAMERA, true, {}, ""},
      {ID_PAN_DYNAMIC, true, {}, ""},
      {ID_CAP_PARA, true, {}, ""},
      {ID_BTN_ONE_KEY_ADD_LACATE_MODULE, true, {}, ""},
      // Not available while processing runs although no right is asked.
      {IDD_LAYER_MAP, true, {}, kDispatchBusyText},
      {ID_QRCODE, true, {}, kDispatchBusyText},
      {ID_BTN_SEL_LAYER1 + 3, true, {}, kDispatchBusyText},
      // Select layer: right 310 first.
      {ID_BTN_SEL_LAYER, true, {}, kDispatchNoRightText},
      {ID_BTN_MCC_LOG, true, {}, kDispatchBusyText},
  };
  for (const TCase& c : cases) {
    // Run state and rights are both set for each case, so no case depends on the one before it.
    runState.Set(c.processing ? RunState::kRunning : RunState::kIdle);
    rights = c.rights;
    const auto [shown, ran] = Run(c.id);
    if (c.shown.empty()) {
      // The streamed text is evaluated only when the expectation fails, and then the list has a
      // first element; front() is not reached on an empty list.
      EXPECT_TRUE(shown.empty()) << c.id << ": " << shown.front();
      EXPECT_TRUE(ran) << c.id;
    } else {
      // ASSERT rather than EXPECT, because the next line reads element 0. A failure here ends the
      // test and leaves the later cases unrun.
      ASSERT_EQ(shown.size(), 1u) << c.id;
      EXPECT_EQ(shown[0], c.shown) << c.id;
      EXPECT_FALSE(ran) << c.id;
    }
  }
}

TEST_F(ViewDispatch, RefusalsCloseThemselvesAfterOneSecond) {
  runState.Set(RunState::kPaused);
  Run(ID_BTN_ALLSEL);
  // The second refusal is of the other kind: idle again but without rights, so right 310, the
  // command's first check, fails. Both kinds must share timeout, caption and icon.
  rights.clear();
  runState.Set(RunState::kIdle);
  Run(ID_BTN_REVERSE_SEL);
  const auto said = prompts.Prompts();
  ASSERT_EQ(said.size(), 2u);
  for (const auto& p : said) {
    EXPECT_EQ(p.timeoutMs, 1000);
    EXPECT_EQ(p.caption, "Corvane");
    EXPECT_EQ(p.icon, IPromptService::IconInformation);
  }
  EXPECT_EQ(said[0].text, kDispatchBusyText) << "paused counts as processing";
}

// At first both checks would fail, and only the right's message may appear. Giving back right 310
// brings out the block mode refusal, and leaving block mode lets the tool run.
TEST_F(ViewDispatch, DrawingToolsRefuseWithoutTheRightThenInBlockMode) {
  blockMode = true;
  rights.clear();
  auto [shown, ran] = Run(ID_DRAW_CIRCLE);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], kDispatchNoRightText);
  rights = {310};
  std::tie(shown, ran) = Run(ID_DRAW_LINE);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "处在块模式下不能画孔");
  // This refusal carries its own 1500 ms from the table's check, unlike the 1000 ms of the busy
  // and right messages.
  EXPECT_EQ(prompts.Prompts().back().timeoutMs, 1500);
  EXPECT_FALSE(ran);
  blockMode = false;
  std::tie(shown, ran) = Run(ID_DRAW_OFFSET);
  EXPECT_TRUE(shown.empty());
  EXPECT_TRUE(ran);
}

TEST_F(ViewDispatch, DocumentCheckRefusesSilently) {
  hasDocument = false;
  // This command's row holds the document check alone, so nothing else can have stopped it. As no
  // prompt appears, the unset flag is the only sign of the refusal.
  const auto [shown, ran] = Run(ID_REVERSE_VERTICES);
  EXPECT_TRUE(shown.empty());
  EXPECT_FALSE(ran);
}

// Nothing is bound to this dispatcher, so the results come from the table alone: 4242 is not in it
// and gives false.
TEST_F(ViewDispatch, UnknownIdsAreNotTheViewsAndUnboundIdsOnlyCheck) {
  CViewGuards guards = MakeGuards();
  CViewDispatch dispatch(guards);
  EXPECT_FALSE(dispatch.Dispatch(4242));
  // Processing makes the busy check fail, and the one prompt counted below proves that the check
  // is made without a handler.
  runState.Set(RunState::kRunning);
  EXPECT_TRUE(dispatch.Dispatch(ID_BTN_SUB)) << "bound in the table, nothing answers yet";
  EXPECT_EQ(prompts.Prompts().size(), 1u);
}

// A duplicate id would not show in use, because the index quietly keeps the first row; the failed
// insert into the set reveals it.
TEST_F(ViewDispatch, EveryIdHasOneRow) {
  std::set<int> seen;
  for (const TViewCommandRow& row : ViewCommandTable()) {
    for (int id : row.ids) EXPECT_TRUE(seen.insert(id).second) << "id " << id << " twice";
  }
  for (int id = 1769; id <= 1778; ++id) EXPECT_NE(ViewCommandChecks(id), nullptr) << id;
  for (int id = ID_BTN_SEL_LAYER1; id <= ID_BTN_SEL_LAYER12; ++id) EXPECT_NE(ViewCommandChecks(id), nullptr) << id;
}

}  // namespace
