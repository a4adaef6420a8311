/*
 * Tests the main window at three depths. Two tests use a bare frame without Create, for plain
 * closing and for the drop callback. The CreatedFrameTest cases build the whole frame over a
 * temporary folder with scripted prompts, then drive it by clicks, commands and window messages
 * and read back the ribbon, status bar, panel and stored settings. The remaining tests call the
 * planning functions directly, with no window: panel template, initial status texts and ribbon
 * plan.
 */
#include "app/shell/main_frame.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QTest>
#include <gtest/gtest.h>

#include "app/process/process_control.h"
#include "app/shell/shell_test_support.h"

// Create is not called, so the frame has no prompt service here; close() must still succeed
// without a question.
TEST(MainFrame, OpensAndClosesCleanly) {
  shell::test::App();
  CMainFrame frame;
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  EXPECT_EQ(frame.windowTitle(), "Corvane");
  EXPECT_TRUE(frame.close());
  EXPECT_FALSE(frame.isVisible());
}

// The drop handler itself; delivering a drop needs a drag in progress.
struct TDropFrame : CMainFrame {
  using CMainFrame::dropEvent;
};

// The file name contains a space on purpose: the callback must get the plain local path, not the
// URL form with %20.
TEST(MainFrame, DroppedFileIsOpened) {
  shell::test::App();
  TDropFrame frame;
  std::string opened;
  frame.setAcceptDrops(true);
  frame.m_openDroppedFile = [&opened](const std::string& path) { opened = path; };
  // QDropEvent does not take ownership of its mime data, so the test deletes it, and only after
  // the handler has returned.
  auto* data = new QMimeData;
  data->setUrls({QUrl::fromLocalFile("/tmp/board one.gbr")});
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  frame.dropEvent(&drop);
  EXPECT_EQ(opened, "/tmp/board one.gbr");
  delete data;
}

// ---- the created frame: ribbon, status bar, panel, messages, levels and closing ----

#include <QLabel>
#include <QTabWidget>
#include <QToolButton>
#include <thread>

#include "app/params/para_store.h"
#include "app/process/process_dialog.h"
#include "app/shell/core/message_ids.h"
#include "app/shell/core/run_state.h"
#include "app/shell/frame_event_hub.h"
#include "app/shell/frame_panes.h"
#include "app/shell/frame_ribbon.h"
#include "app/shell/frame_status_bar.h"
#include "app/shell/frame_user_level.h"
#include "app/shell/prompt_service.h"
#include "platform/core/profile.h"

namespace {

// Owns everything the frame is given by raw pointer. Members are destroyed in reverse order, so
// dir must stay first, because params is built on its path, and frame last, so that it goes before
// the services it points to.
class CreatedFrameTest : public ::testing::Test {
 protected:
  CreatedFrameTest() : params(dir.Path()) {
    shell::test::App();
    // Written before Load() so that the settings come up in language 1, Simplified Chinese, which
    // the expected button and status texts rely on.
    platform::profile::WriteString(dir.Path() / "PrefSys.ini", "SYSTEM", "Language", "1");
    params.Settings.Load();
    // Level 3 is the operator's. It is set after Load(), which could otherwise replace it, and
    // before Create(), so the frame starts at that level.
    params.Settings.Info.OperationMode = 3;
  }
  void Create() {
    TFrameServices services;
    services.params = &params;
    services.runState = &runState;
    services.prompts = &prompts;
    services.programDir = dir.Path();
    services.profile = dir.Path() / "profile.ini";
    services.dispatch = [this](int id) { dispatched.push_back(id); };
    // The answer is read when the login is asked for, not when the frame is created, so a test can
    // set loginAnswer after Create(). Left at nullopt, it stands for a login that was not
    // confirmed.
    services.login = [this](int) { return loginAnswer; };
    frame = std::make_unique<CMainFrame>();
    ASSERT_TRUE(frame->Create(services));
  }
  // The exit flag must be set before close(), or closing would ask a question for which the test
  // has scripted no answer. A test that has already reset the frame skips this part.
  void TearDown() override {
    if (frame) {
      frame->m_bExitWithoutAsking = 1;
      frame->close();
    }
    frame.reset();
  }

  shell::test::TempDir dir;
  CParaStore params;
  CRunState runState;
  CScriptedPrompts prompts;
  std::vector<int> dispatched;
  std::optional<int> loginAnswer;
  std::unique_ptr<CMainFrame> frame;
};

TEST_F(CreatedFrameTest, RibbonButtonsSendTheirIdsToTheView) {
  Create();
  auto* layer2 = frame->Ribbon()->Button(1934);
  ASSERT_NE(layer2, nullptr);
  EXPECT_EQ(layer2->text(), "图层2");
  frame->Ribbon()->setCurrentIndex(0);
  QTest::mouseClick(layer2, Qt::LeftButton);
  EXPECT_EQ(dispatched, std::vector<int>{1934});
}

TEST_F(CreatedFrameTest, StartsInTheOperatorCategoryAndKeepsTheOperatorThere) {
  Create();
  CFrameRibbon* ribbon = frame->Ribbon();
  EXPECT_TRUE(ribbon->OperatorCategoryActive());
  EXPECT_EQ(ribbon->tabText(ribbon->OperatorCategoryIndex()), "操作员");
  ribbon->setCurrentIndex(0);  // the operator clicks "开始"
  EXPECT_TRUE(ribbon->OperatorCategoryActive());
  // An administrator may leave it.
  loginAnswer = 1;
  // The login answers 1, which hides the operator tab and leaves the ribbon on index 0. From then
  // on a tab change holds, where at level 3 the same call was turned back to the operator
  // category.
  frame->OnCommand(ID_LOGIN_DURING_WORK);
  EXPECT_FALSE(ribbon->isTabVisible(ribbon->OperatorCategoryIndex()));
  EXPECT_EQ(ribbon->currentIndex(), 0);
  ribbon->setCurrentIndex(1);
  EXPECT_EQ(ribbon->currentIndex(), 1);
  // The panel's setting commands follow the level.
  EXPECT_TRUE(frame->Panel()->Control(1038)->isEnabled());
}

TEST_F(CreatedFrameTest, StatusTextsArriveFromAWorkerThread) {
  Create();
  EXPECT_EQ(frame->StatusBarEx()->ElementText(0), QString("就绪") + QString(30, ' ') + ".");
  std::atomic<bool> done{false};
  std::thread worker([&] {
    const std::string text = "切割完成";
    // The message carries only the address of the characters, so the string has to outlive its
    // handling; it lives until the end of the worker's function.
    SendToWindow(MessageWindow::MainFrame, WM_SET_STATUS_TEXT, 0, reinterpret_cast<int64_t>(text.c_str()));
    SendToWindow(MessageWindow::MainFrame, WM_SET_PROGRESS, 5, 10);
    done = true;
  });
  // The window's thread has to keep processing events while the worker sends, since the messages
  // are handled on this thread. The wait is bounded at 500 rounds of 5 ms, about 2.5 seconds, and
  // join() comes after it.
  for (int i = 0; i < 500 && !done; ++i) QTest::qWait(5);
  worker.join();
  EXPECT_EQ(frame->StatusBarEx()->ElementText(0), "切割完成");
  EXPECT_EQ(frame->StatusBarEx()->ProgressText(), "50%");
  // A position of -1, cast to the unsigned parameter, marks the end of the work: the bar shows the
  // finished text instead of a percentage. Above, position 5 of 10 gave 50%.
  frame->HandleMessage({WM_SET_PROGRESS, static_cast<uint64_t>(-1), 0});
  EXPECT_EQ(frame->StatusBarEx()->ProgressText(), "完成");
  frame->HandleMessage({WM_SET_STATUS_TEXT, 42, reinterpret_cast<int64_t>("ignored")});  // no such element
}

// The process panel's run buttons follow the newest state, whatever order the changes
// of two threads reach the window in: a worker turned Stop off and, before that change
// was shown, the window's own thread turned it on.
TEST_F(CreatedFrameTest, RunButtonsShowTheNewestStateWhicheverThreadChangedThemFirst) {
  Create();
  CProcessControl* control = frame->Control();
  ASSERT_NE(control, nullptr);
  QWidget* stop = frame->Panel()->Control(1941);
  ASSERT_NE(stop, nullptr);
  std::thread worker([control] { control->SetRunButtons(true, false, false, false); });
  // Joining without processing events keeps the worker's change waiting while this thread makes
  // the newer one, which produces the order under test.
  worker.join();
  control->SetRunButtons(false, true, true, false);
  EXPECT_TRUE(stop->isEnabled());
  // Delivers the worker's late update. It must show the controller's current state, not the values
  // it was sent with, or Stop would go dark again.
  QCoreApplication::processEvents();
  ASSERT_TRUE(control->Buttons().stop);
  EXPECT_TRUE(stop->isEnabled()) << "the worker's older state came in last";
  EXPECT_FALSE(frame->Panel()->Control(1940)->isEnabled());
}

TEST_F(CreatedFrameTest, MachineMessagesReachTheHub) {
  Create();
  // The limit message ends in a prompt, which the scripted service records instead of showing, so
  // its 2000 ms timeout can be checked.
  frame->HandleMessage({WM_AXIS_LIMIT, 0, 2});
  ASSERT_EQ(prompts.Prompts().size(), 1u);
  EXPECT_EQ(prompts.Prompts()[0].timeoutMs, 2000);
  // The operator-mode message answers 1 and lowers the level.
  params.Settings.Info.OperationMode = 1;
  EXPECT_EQ(frame->HandleMessage({WM_OPERATOR_MODE, 0, 1}), 1);
  EXPECT_EQ(params.Settings.Info.OperationMode.Get(), 3);
  EXPECT_TRUE(frame->Ribbon()->OperatorCategoryActive());
}

TEST_F(CreatedFrameTest, ClosingAsksAndStoresTheLanguageChoice) {
  Create();
  frame->show();
  // Answering No must cancel the close and leave the window usable, because the same frame goes on
  // to take a command and a second close.
  prompts.ScriptAnswer(IPromptService::kNo);
  EXPECT_FALSE(frame->close());
  EXPECT_TRUE(frame->isVisible());
  frame->OnCommand(ID_LANGUAGE_ENGLISH);
  prompts.ScriptAnswer(IPromptService::kYes);
  EXPECT_TRUE(frame->close());
  // The fixture wrote 1, so 0 proves that the choice of English was stored. The default of -1
  // keeps a missing key from passing as 0.
  EXPECT_EQ(platform::profile::GetInt(dir.Path() / "PrefSys.ini", "SYSTEM", "Language", -1), 0);
  frame.reset();
}

TEST_F(CreatedFrameTest, TheWindowShowsRibbonPanelAndStatusBar) {
  Create();
  frame->resize(1200, 800);
  frame->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
  const QImage shot = frame->grab().toImage();
  // Cuts a widget's rectangle out of the window's picture. Counting its distinct colours tells a
  // painted widget from a blank area without comparing exact pixels.
  const auto region = [&](QWidget* w) { return shot.copy(QRect(w->mapTo(frame.get(), QPoint(0, 0)), w->size())); };
  EXPECT_GT(shell::test::DistinctColours(region(frame->Ribbon())), 2);
  EXPECT_GT(shell::test::DistinctColours(region(frame->MainPane())), 2);
  EXPECT_GT(shell::test::DistinctColours(region(frame->StatusBarEx())), 1);
}

// The first flag wins over the second, and the screen size counts only when both are false. Then
// 1280 by 1024 (ratio 1.25) gives 438 and 1600 by 900 (about 1.78) gives 450.
TEST(FramePanes, TemplateChoice) {
  EXPECT_EQ(ChoosePanelTemplate(true, true, 1920, 1080), 596);
  EXPECT_EQ(ChoosePanelTemplate(false, true, 1920, 1080), 454);
  EXPECT_EQ(ChoosePanelTemplate(false, false, 1920, 1200), 438);  // exactly 1920 wins over 1.6
  EXPECT_EQ(ChoosePanelTemplate(false, false, 1280, 1024), 438);
  EXPECT_EQ(ChoosePanelTemplate(false, false, 1600, 900), 450);
}

// The arguments are element, language and a flag. Language 3 gives English here, 2 Traditional and
// 1 Simplified Chinese. For element 1 only the length is pinned.
TEST(FrameStatusBar, InitialTextsByLanguage) {
  EXPECT_EQ(StatusElementInitialText(2, 3, false), "No data:. . . . . . . . . . .");
  EXPECT_EQ(StatusElementInitialText(4, 2, false), "| 總用時: 00 : 00 : 00");
  EXPECT_EQ(StatusElementInitialText(7, 1, true), "|涨缩:X: 1.0000 Y: 1.0000 X2: 1.0000 Y2: 1.0000");
  EXPECT_EQ(StatusElementInitialText(8, 1, false), "|S-PLAT:      1 ");
  EXPECT_EQ(StatusElementInitialText(1, 1, false).size(), 74u);
}

TEST(FrameRibbon, PlanFollowsTheMachine) {
  shell::test::TempDir dir;
  CParaStore params(dir.Path());
  params.Settings.Info.Language = 1;
  struct TCase {
    int mode;
    int autoCut;
    int flyCut;
    bool capRemoved;
    bool flyRemoved;
    size_t operatorButtons;
  } cases[] = {
      {0, 0, 0, true, true, 3}, {0, 1, 1, false, false, 4}, {1, 0, 0, false, true, 4},
      {2, 0, 1, false, false, 4}, {4, 0, 1, true, false, 3}, {5, 0, 0, false, true, 3},
  };
  // Button 1952 goes exactly when flyCut is 0. Button 1950 depends on the mode: mode 0 drops it
  // unless autoCut is 1, and mode 4 drops it. Keeping it does not always add a fourth operator
  // button: mode 5 keeps 1950 but has three.
  for (const auto& c : cases) {
    params.DevicePara.Info.AxisCtrlMode = c.mode;
    params.GlobalPara.Info.UseAutoStardardCut = c.autoCut;
    params.DevicePara.Info.SupportFlyCut = c.flyCut;
    const TRibbonPlan plan = PlanRibbon(params);
    const auto removed = [&](int id) { return std::count(plan.removed.begin(), plan.removed.end(), id) > 0; };
    EXPECT_EQ(removed(1950), c.capRemoved) << c.mode;
    EXPECT_EQ(removed(1952), c.flyRemoved) << c.mode;
    EXPECT_EQ(plan.operatorButtons.size(), c.operatorButtons) << c.mode;
  }
  // The loop leaves the mode at 5, which has no fourth button, so mode 1 is set again before the
  // last button is read.
  params.DevicePara.Info.AxisCtrlMode = 1;
  EXPECT_EQ(PlanRibbon(params).operatorButtons.back().english, "双平台参数");
  EXPECT_TRUE(PlanRibbon(params).qrCodeOff);  // no code marks configured
}

// The reel machines' fourth operator button, in each interface language.
TEST(FrameRibbon, TheReelParameterButtonSpeaksTheInterfaceLanguage) {
  shell::test::TempDir dir;
  CParaStore params(dir.Path());
  params.DevicePara.Info.AxisCtrlMode = 2;
  struct TCase {
    int language;
    int twoHeads;
    const char* text;
  } cases[] = {
      {1, 0, "卷料参数"}, {1, 1, "双头切割参数"}, {2, 0, "卷料參數"},
      {2, 1, "雙頭切割參數"}, {0, 0, "Cap parameter"}, {0, 1, "Double cut parameter"},
  };
  for (const auto& c : cases) {
    params.Settings.Info.Language = c.language;
    params.DevicePara.Info.DoubleAdgMode = c.twoHeads;
    const TRibbonPlan plan = PlanRibbon(params);
    // Stops the test on a wrong count, since back() on an empty list is undefined.
    ASSERT_EQ(plan.operatorButtons.size(), 4u) << c.language;
    EXPECT_EQ(plan.operatorButtons.back().id, 1950);
    // Despite its name, the field english holds the text in the current interface language.
    EXPECT_EQ(plan.operatorButtons.back().english, c.text) << c.language << " " << c.twoHeads;
    // The start category's button takes the two-head text too.
    const auto retitled = std::find_if(plan.retitled.begin(), plan.retitled.end(),
                                       [](const auto& r) { return r.first == 1950; });
    // Only a two-head machine renames the start category's button; with one head the plan must
    // hold no entry for 1950, so that button keeps its own text.
    if (c.twoHeads) {
      ASSERT_NE(retitled, plan.retitled.end()) << c.language;
      EXPECT_EQ(retitled->second, c.text) << c.language;
    } else {
      EXPECT_EQ(retitled, plan.retitled.end()) << c.language;
    }
  }
}

}  // namespace
