/*
 * Checks the scripted, default and Qt prompt services and the routing of device notices. Where
 * real windows open, a repeating timer plays the operator: it fires inside the window's own event
 * loop, looks for the visible window and clicks a button. Tests that ask from a worker thread must
 * keep processing events on the main thread until the worker is done, because the worker's call is
 * served there; joining earlier would block both. The application must exist before a Qt box is
 * asked for, since without one the service logs the text and answers OK.
 */
#include "app/shell/prompt_service.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "app/devices/device_notice.h"
#include "app/process/alarm_info_dialog.h"
#include "app/res/string_table.h"
#include "app/shell/core/logger.h"
#include "app/shell/shell_test_support.h"

namespace {

// Two answers for three prompts: the third gets the default kOk, although the box offers Yes and
// No. The default is not fitted to the buttons.
TEST(PromptService, ScriptedAnswersComeInOrderThenTheDefault) {
  CScriptedPrompts prompts;
  prompts.ScriptAnswer(IPromptService::kYes);
  prompts.ScriptAnswer(IPromptService::kNo);
  IPromptService::TPrompt ask;
  ask.text = "Go on?";
  ask.buttons = IPromptService::ButtonsYesNo;
  EXPECT_EQ(prompts.Ask(ask), IPromptService::kYes);
  EXPECT_EQ(prompts.Ask(ask), IPromptService::kNo);
  EXPECT_EQ(prompts.Ask(ask), IPromptService::kOk);
  ASSERT_EQ(prompts.Prompts().size(), 3u);
  EXPECT_EQ(prompts.Prompts()[0].text, "Go on?");
}

// Runs each case through CDefaultAnswers with a recording log sink. The Yes/No prompt appears
// twice, with time-outs of 0 and 100 ms, to show that a time-out outweighs the buttons: kYes
// becomes kTimedOut.
TEST(PromptService, DefaultAnswersComeAtOnceAndAreLogged) {
  struct RecordingSink : ICustomOutputDest {
    std::vector<std::string> texts;
    void output(const std::string& text, int) override { texts.push_back(text); }
  } sink;
  CLogger::GetInstance()->SetSink(&sink);
  struct Case {
    IPromptService::EButtons buttons;
    int timeoutMs;
    int answer;
  } cases[] = {{IPromptService::ButtonsOk, 0, IPromptService::kOk},
               {IPromptService::ButtonsOkCancel, 0, IPromptService::kOk},
               {IPromptService::ButtonsYesNo, 0, IPromptService::kYes},
               {IPromptService::ButtonsRetryCancel, 0, IPromptService::kCancel},
               {IPromptService::ButtonsAbortRetryIgnore, 0, IPromptService::kAbort},
               {IPromptService::ButtonsOk, 1500, IPromptService::kTimedOut},
               {IPromptService::ButtonsYesNo, 100, IPromptService::kTimedOut}};
  CDefaultAnswers defaults;
  for (const Case& c : cases) {
    IPromptService::TPrompt ask;
    ask.text = "Home the axes now?";
    ask.buttons = c.buttons;
    ask.timeoutMs = c.timeoutMs;
    // Emptied for each case; otherwise the text logged by an earlier case would satisfy the search
    // below.
    sink.texts.clear();
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(defaults.Ask(ask), c.answer);
    // No box waited for anyone: not even a self-closing box's time passed.
    EXPECT_LT(clock.elapsed(), 100);
    bool logged = false;
    for (const std::string& t : sink.texts) logged = logged || t.find("Home the axes now?") != std::string::npos;
    EXPECT_TRUE(logged);
  }
  EXPECT_FALSE(defaults.SaveFileName("job.cvn", "*.cvn").has_value());
  // The sink is a local object, so the logger must let go of it before the test returns.
  CLogger::GetInstance()->SetSink(nullptr);
}

// Covers the notice's way to the service: an empty caption becomes "Corvane", a given one is kept,
// and each icon maps to its counterpart. Five notices are sent but four prompts are expected,
// because the last one comes after the service was taken out.
TEST(PromptService, DeviceNoticesReachTheServiceAndGoBackToTheLogAfter) {
  CScriptedPrompts prompts;
  InstallDeviceNotices(&prompts);
  ShowDeviceMessage("Laser not ready", "", 2000);
  ShowDeviceMessage("Door open", "Safety", 0);
  ShowDeviceMessage("Library missing", "LOAD DLL ERROR", 0, EDeviceNoticeIcon::Warning);
  ShowDeviceMessage("Buffer failed", "", 0, EDeviceNoticeIcon::Error);
  // Also needed because the handler points at the local prompts object, which ends with this test.
  InstallDeviceNotices(nullptr);
  ShowDeviceMessage("only logged");
  const auto shown = prompts.Prompts();
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0].text, "Laser not ready");
  EXPECT_EQ(shown[0].caption, "Corvane");
  EXPECT_EQ(shown[0].timeoutMs, 2000);
  EXPECT_EQ(shown[0].icon, IPromptService::IconInformation);
  EXPECT_EQ(shown[1].caption, "Safety");
  EXPECT_EQ(shown[2].icon, IPromptService::IconWarning);
  EXPECT_EQ(shown[3].icon, IPromptService::IconError);
}

// The box offers exactly the buttons asked for, and each one gives its own answer.
TEST(PromptService, RetryAndIgnoreBoxesOfferTheirOwnButtons) {
  shell::test::App();
  struct Case {
    IPromptService::EButtons buttons;
    QMessageBox::StandardButtons offered;
    QMessageBox::StandardButton pressed;
    int answer;
  } cases[] = {
      {IPromptService::ButtonsAbortRetryIgnore, QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore,
       QMessageBox::Ignore, IPromptService::kIgnore},
      {IPromptService::ButtonsAbortRetryIgnore, QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore,
       QMessageBox::Retry, IPromptService::kRetry},
      {IPromptService::ButtonsAbortRetryIgnore, QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore,
       QMessageBox::Abort, IPromptService::kAbort},
      {IPromptService::ButtonsRetryCancel, QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Retry,
       IPromptService::kRetry},
      {IPromptService::ButtonsRetryCancel, QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Cancel,
       IPromptService::kCancel},
  };
  for (const Case& c : cases) {
    // Filled by the timer while Ask is still waiting, and compared once it has returned.
    QMessageBox::StandardButtons seen;
    QTimer presser;
    QObject::connect(&presser, &QTimer::timeout, [&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
          // Read before the click, which closes the box.
          seen = box->standardButtons();
          box->button(c.pressed)->click();
        }
      }
    });
    // Repeats every 20 ms, since the first ticks may come before the box is visible.
    presser.start(20);
    IPromptService::TPrompt ask;
    ask.text = "Scale beyond the limit";
    ask.buttons = c.buttons;
    EXPECT_EQ(QtPromptService().Ask(ask), c.answer) << c.pressed;
    EXPECT_EQ(seen, c.offered) << c.pressed;
  }
}

// The boxes' buttons speak the interface language whether Qt's translation is loaded or
// not: the start-up notice and the second-start box come before it.
TEST(PromptService, ButtonsSpeakTheInterfaceLanguage) {
  shell::test::App();
  // The language is a setting of the whole process, so it is put back at the end for the tests
  // that follow.
  const int kept = res::InterfaceLanguage();
  struct Case {
    int language;
    IPromptService::EButtons buttons;
    // The expected captions show the numbering: 1 is simplified Chinese, 2 traditional Chinese and
    // 3 English. The order differs from the columns of the service's caption table, where English
    // stands in the middle.
    std::vector<std::string> texts;
  } cases[] = {
      {1, IPromptService::ButtonsNone, {"确定"}},        {2, IPromptService::ButtonsOk, {"確定"}},
      {3, IPromptService::ButtonsOk, {"OK"}},           {1, IPromptService::ButtonsYesNo, {"是", "否"}},
      {2, IPromptService::ButtonsRetryCancel, {"重試", "取消"}},
  };
  for (const Case& c : cases) {
    res::SetInterfaceLanguage(c.language);
    std::vector<std::string> seen;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
          // Collected once per box: the click that follows hides it, so later ticks find nothing
          // to add.
          for (QAbstractButton* b : box->buttons()) seen.push_back(b->text().toStdString());
          box->buttons().front()->click();
        }
      }
    });
    closer.start(20);
    IPromptService::TPrompt ask;
    ask.text = "软件正在启动...";
    ask.buttons = c.buttons;
    // A notice without buttons gets a minute, far longer than the timer needs, so the box is still
    // open when its OK button is read and pressed.
    ask.timeoutMs = c.buttons == IPromptService::ButtonsNone ? 60000 : 0;
    QtPromptService().Ask(ask);
    // Both lists are sorted because the order of the buttons in a box depends on the platform's
    // style.
    std::sort(seen.begin(), seen.end());
    std::vector<std::string> expected = c.texts;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(seen, expected) << c.language << " " << c.buttons;
  }
  res::SetInterfaceLanguage(kept);
}

// The worker blocks in Ask while this thread processes events, shows the box and lets the timer
// press Yes; the answer then travels back to the worker.
TEST(PromptService, BoxAskedFromAWorkerRunsOnTheUiThreadAndAnswers) {
  QApplication& app = shell::test::App();
  // Press Yes on whatever box opens, from the UI thread.
  QTimer presser;
  std::atomic<bool> boxOnUiThread{false};
  QObject::connect(&presser, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
        // A widget belongs to the thread that created it, so this tells where the service built
        // the box.
        boxOnUiThread = box->thread() == app.thread();
        box->button(QMessageBox::Yes)->click();
      }
    }
  });
  presser.start(20);

  // Starts at 0, which is none of the service's answers, so the check cannot pass unless Ask
  // really returned kYes.
  std::atomic<int> answer{0};
  std::atomic<bool> done{false};
  std::thread worker([&] {
    IPromptService::TPrompt ask;
    ask.text = "Continue?";
    ask.buttons = IPromptService::ButtonsYesNo;
    answer = QtPromptService().Ask(ask);
    done = true;
  });
  // Limits the event processing below to ten seconds should the answer not come.
  QElapsedTimer clock;
  clock.start();
  while (!done && clock.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  worker.join();
  EXPECT_EQ(answer.load(), IPromptService::kYes);
  EXPECT_TRUE(boxOnUiThread.load());
}

// Same arrangement as for the box above, but for the separate alarm window, whose texts must
// arrive unchanged, the line break in the detail included.
TEST(PromptService, AlarmFromAWorkerRunsTheAlarmWindowOnTheUiThreadUntilConfirmed) {
  QApplication& app = shell::test::App();
  QTimer presser;
  std::atomic<bool> onUiThread{false};
  // Plain strings suffice: the timer callback writes them on the main thread, and the checks at
  // the end read them there too.
  std::string headline, detail;
  QObject::connect(&presser, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* alarm = dynamic_cast<CAlarmInfoDlg*>(w);
      if (!alarm || !alarm->isVisible()) continue;
      onUiThread = alarm->thread() == app.thread();
      // Both texts are read before the click, as it closes the window.
      headline = alarm->Headline()->text().toStdString();
      detail = alarm->Detail()->text().toStdString();
      // The confirming button is looked up by its object name, "1".
      if (auto* ok = alarm->findChild<QAbstractButton*>("1")) ok->click();
    }
  });
  presser.start(20);
  std::atomic<bool> done{false};
  std::thread worker([&] {
    QtPromptService().ShowAlarm("X轴正限位", "移动到块位置时碰到限位\n请检查");
    done = true;
  });
  QElapsedTimer clock;
  clock.start();
  while (!done && clock.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  worker.join();
  EXPECT_TRUE(done.load()) << "the worker waits until the operator confirms";
  EXPECT_TRUE(onUiThread.load());
  EXPECT_EQ(headline, "X轴正限位");
  EXPECT_EQ(detail, "移动到块位置时碰到限位\n请检查");
}

// The scripted service has no alarm window, so the interface's own ShowAlarm turns the alarm into
// a prompt, with headline and detail joined by a line break.
TEST(PromptService, ScriptedServicesSeeAnAlarmAsAnErrorBox) {
  CScriptedPrompts prompts;
  prompts.ShowAlarm("激光器报警", "温度过高");
  ASSERT_EQ(prompts.Prompts().size(), 1u);
  EXPECT_EQ(prompts.Prompts()[0].text, "激光器报警\n温度过高");
  EXPECT_EQ(prompts.Prompts()[0].icon, IPromptService::IconError);
}

// Nobody presses a button here, so only the box's own 100 ms timer can end it. The wide limit of
// 5000 ms leaves room for a slow computer.
TEST(PromptService, SelfClosingBoxAnswersTimedOut) {
  shell::test::App();
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(QtPromptService().Message("closing by itself", IPromptService::IconInformation, 100),
            IPromptService::kTimedOut);
  EXPECT_LT(clock.elapsed(), 5000);
}

// A box asked for while another is open (the homing question arriving while the
// operator reads why a file did not open) waits until the first is answered: the two
// never lie over each other.
TEST(PromptService, ASecondBoxWaitsUntilTheFirstIsAnswered) {
  shell::test::App();
  // The largest number of boxes seen in one tick; 1 at the end means that they did not overlap at
  // any look.
  int mostAtOnce = 0;
  bool secondAsked = false;
  std::vector<std::string> answeredTexts;
  QTimer operatorHand;
  QObject::connect(&operatorHand, &QTimer::timeout, [&] {
    std::vector<QMessageBox*> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) shown.push_back(box);
    mostAtOnce = std::max(mostAtOnce, static_cast<int>(shown.size()));
    // Boxes over each other: all are answered, so the test ends and tells.
    if (shown.size() > 1) {
      // Without this, a failure of the rule would leave both boxes open and the test would hang
      // instead of reporting it.
      for (QMessageBox* box : shown) box->button(QMessageBox::Ok)->click();
      return;
    }
    // The operator reads the first box until the second has been asked for.
    if (shown.empty() || (!secondAsked && shown[0]->text() == "first")) return;
    answeredTexts.push_back(shown[0]->text().toStdString());
    shown[0]->button(QMessageBox::Ok)->click();
  });
  operatorHand.start(20);
  // Fires inside the first box's event loop, so the second request really arrives while the first
  // box is open.
  QTimer::singleShot(50, [&] {
    // Set before the call, because Message does not return until the second box is answered, and
    // the timer needs the flag to answer the first one.
    secondAsked = true;
    QtPromptService().Message("second", IPromptService::IconWarning);
  });
  // Returns after both boxes are answered when the second request is nested in it, as intended;
  // the loop below then has nothing left to wait for.
  QtPromptService().Message("first", IPromptService::IconWarning);
  QElapsedTimer clock;
  clock.start();
  while (answeredTexts.size() < 2 && clock.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(mostAtOnce, 1);
  // Also fixes the order: the box that was open first is answered first.
  EXPECT_EQ(answeredTexts, (std::vector<std::string>{"first", "second"}));
}

}  // namespace
