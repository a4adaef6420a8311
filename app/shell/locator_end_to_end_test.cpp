// The program's one mark locator as the operator reaches it: installed in the executor
// and the panel, its marks taken from the Mark layer of a split board and shown in the
// panel's list 1034, the list's context menu, the vision window's operation mode and
// the loading dialog.

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <regex>
#include <sstream>
#include <functional>
#include <atomic>
#include <QTableWidget>
#include <QTest>

#include "app/cam/drill.h"
#include "app/executor/cutter.h"
#include "app/motion/vision_device.h"
#include "app/process/process_control.h"
#include "app/process/process_dialog.h"
#include "app/process/process_texts.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_doc.h"
#include "app/shell/corvane_view.h"
#include "app/shell/dialog_registry.h"
#include "app/shell/frame_event_hub.h"
#include "app/shell/frame_user_level.h"
#include "app/shell/main_frame.h"
#include "app/shell/program_test_fixture.h"
#include "app/res/view_commands.h"
#include "app/factory/factory_services.h"
#include "app/res/string_table.h"
#include "app/motion/mcc.h"
#include "app/shell/core/message_ids.h"
#include "app/vision/locator.h"
#include "app/vision/locator_texts.h"
#include "app/shell/core/logger.h"
#include <QKeyEvent>
#include <sqlite3.h>
#include <mutex>
#include "platform/core/profile.h"
#include "platform/core/sync.h"
#include "platform/machine/machine.h"
#include "platform/varnel/sim_controller.h"

namespace {

// The centre of a contour's outside box.
TPoint2d ContourCentre(const Handle(DVDrill)& d) {
  const TBoundRect b = d->GetOutsideRect(0);
  return TPoint2d{(b.fMinX + b.fMaxX) / 2, (b.fMinY + b.fMaxY) / 2};
}

// The drawn contours of the job's blocks, one for each distinct centre (a pad drawn
// twice counts once), in document order.
std::vector<Handle(DVDrill)> DistinctBlockContours(const CCorvaneDoc& doc) {
  std::vector<Handle(DVDrill)> distinct;
  for (const auto& block : doc.m_jobData.m_blockData.m_seqBlocks)
    for (const Handle(GxEntity)& e : block->m_seqDrill) {
      Handle(DVDrill) d = Handle(DVDrill)::DownCast(e);
      if (d.IsNull() || d->LinkId() == 0) continue;
      bool seen = false;
      for (const Handle(DVDrill)& o : distinct) {
        const TPoint2d a = ContourCentre(d), b = ContourCentre(o);
        seen = seen || std::hypot(a.x - b.x, a.y - b.y) < 1.0;
      }
      if (!seen) distinct.push_back(d);
    }
  return distinct;
}

class LocatorEndToEnd : public shell::test::ProgramTest {
 protected:
  void TearDown() override {
    // The simulated machine is process-wide: the next test starts unhomed, without marks.
    platform::machine::Machine::Instance().ClearFiducials();
    platform::varnel::SimController::ResetAll();
    platform::machine::Machine::Instance().Reset();
    ProgramTest::TearDown();
  }
  /// Opens the split Gerber board and takes four of its contours as the Mark layer's
  /// global marks into the locator's list.
  void OpenBoardWithFourMarks(CCorvaneProgram& program) {
    const std::string gerber =
        (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
    ASSERT_EQ(program.OpenDocumentFile(gerber), 1);
    QCoreApplication::processEvents();
    int marks = 0;
    for (const auto& block : program.Doc().m_jobData.m_blockData.m_seqBlocks)
      for (const Handle(GxEntity)& e : block->m_seqDrill) {
        Handle(DVDrill) d = Handle(DVDrill)::DownCast(e);
        if (!d.IsNull() && d->LinkId() != 0 && marks < 4) {
          d->m_nLayerId = 7;
          ++marks;
        }
      }
    ASSERT_EQ(marks, 4);
    CMarkLocator& locator = program.App().Locator();
    locator.RebuildMarkList();
    ASSERT_EQ(locator.BuildMarkList(1), 4);
  }
};

/// The program's log lines of one level and up while it lives.
struct TLoggedLines : ICustomOutputDest {
  explicit TLoggedLines(int lowest = CLogger::TEST) : lowest(lowest) { CLogger::GetInstance()->SetSink(this); }
  ~TLoggedLines() override { CLogger::GetInstance()->SetSink(nullptr); }
  void output(const std::string& text, int level) override {
    std::lock_guard<std::mutex> guard(lock);
    if (level >= lowest) all += text;
  }
  bool Has(const std::string& text) {
    CLogger::GetInstance()->Flush();
    std::lock_guard<std::mutex> guard(lock);
    return all.find(text) != std::string::npos;
  }
  void Clear() {
    std::lock_guard<std::mutex> guard(lock);
    all.clear();
  }
  const int lowest;
  std::mutex lock;
  std::string all;
};

TEST_F(LocatorEndToEnd, TheLocatorIsInstalledAndListsTheMarkLayerInThePanel) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  QCoreApplication::processEvents();
  CCorvaneApp& app = program.App();
  CMarkLocator& locator = app.Locator();
  EXPECT_EQ(&app.Cutter().Locator(), static_cast<IMarkLocator*>(&locator));
  EXPECT_TRUE(CDialogRegistry::Instance().IsRegistered(IDD_LOADING));
  ASSERT_NE(program.Frame().Hub(), nullptr);
  EXPECT_TRUE(static_cast<bool>(program.Frame().Hub()->Hooks().rebuildMarkList));
  ASSERT_NE(program.Frame().UserLevel(), nullptr);
  EXPECT_TRUE(static_cast<bool>(program.Frame().UserLevel()->visionOperationMode));
  EXPECT_TRUE(static_cast<bool>(locator.Panel().ask));

  // Four contours of the board become its fiducials on the Mark layer.
  ASSERT_NO_FATAL_FAILURE(OpenBoardWithFourMarks(program));
  auto* list = program.Frame().findChild<QTableWidget*>("1034");
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(shell::test::WaitUntil([&] { return list->rowCount() == 4; }, 5000));
  EXPECT_EQ(list->item(0, 3)->text().toStdString(), "1 [N]");
  EXPECT_EQ(app.Companion().Marks.Get().size(), 4u) << "the job stores its marks";

  // Selecting a row in the list selects it in the locator. An operator whom the
  // factory's database does not grant right 310 may neither delete a mark nor reset the
  // list: a notice that closes itself.
  list->selectRow(1);
  EXPECT_EQ(locator.List().Selected(), 1);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((home / "data").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "delete from uac where usrid=3 and uacid=310", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  ASSERT_TRUE(shell::test::LogIn(program.Frame(), kLevelOperator, "any"));
  for (int command : {32946, 1031}) {
    const size_t before = prompts.Prompts().size();
    program.Frame().Panel()->onCommand(command, false);
    QCoreApplication::processEvents();
    ASSERT_EQ(prompts.Prompts().size(), before + 1) << command;
    const IPromptService::TPrompt refusal = prompts.Prompts().back();
    EXPECT_EQ(refusal.text, locator_text::Text(locator_text::kNoPermission)) << command;
    EXPECT_EQ(refusal.icon, IPromptService::IconInformation) << command;
    EXPECT_EQ(refusal.timeoutMs, 1000) << command;
    EXPECT_EQ(refusal.caption, "Corvane") << command;
    EXPECT_EQ(list->rowCount(), 4) << command;
  }
  // The administrator has right 310: the context menu's delete removes the row.
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program.Frame()));
  program.Frame().Panel()->onCommand(32946, false);
  ASSERT_TRUE(shell::test::WaitUntil([&] { return list->rowCount() == 3; }, 5000));
  EXPECT_EQ(locator.m_GlobalMarks1.m_nMarkCount, 3);

  // Reset 1031 empties the list and releases the contours.
  program.Frame().Panel()->onCommand(1031, false);
  QCoreApplication::processEvents();
  ASSERT_TRUE(shell::test::WaitUntil([&] { return list->rowCount() == 0; }, 5000));
}

// The panel's Add (1002): refused without blocks; on the split board it takes the Mark
// layer's global marks in document order, then the locate modules in number order (a
// module of three by nearest neighbour), lists them, ticks 1527 and stores them with
// the job; a second Add with nothing selected keeps what is there.
TEST_F(LocatorEndToEnd, ThePanelsAddTakesTheMarkLayersGlobalMarksThenItsModules) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  QCoreApplication::processEvents();
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program.Frame()));
  CCorvaneApp& app = program.App();
  CMarkLocator& locator = app.Locator();
  auto* add = qobject_cast<QAbstractButton*>(program.Frame().Panel()->Control(1002));
  ASSERT_NE(add, nullptr);
  auto* list = program.Frame().findChild<QTableWidget*>("1034");
  ASSERT_NE(list, nullptr);

  // No board, no blocks: the operator is told, nothing is listed.
  add->setEnabled(true);
  const size_t before = prompts.Prompts().size();
  QTest::mouseClick(add, Qt::LeftButton);
  ASSERT_GT(prompts.Prompts().size(), before);
  EXPECT_EQ(prompts.Prompts().back().text, process_text::Text(process_text::kNoBlocksNoMarks));
  EXPECT_EQ(list->rowCount(), 0);

  const std::string gerber = (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
  ASSERT_EQ(program.OpenDocumentFile(gerber), 1);
  QCoreApplication::processEvents();
  ASSERT_TRUE(program.View().JobContext().BlockMode()) << "the board is split into blocks";
  const auto centre = ContourCentre;
  // In document order.
  const std::vector<Handle(DVDrill)> distinct = DistinctBlockContours(program.Doc());
  ASSERT_GE(distinct.size(), 7u);
  // Document order: module 3, global, module 2, global, module 3, module 2, module 3.
  const int modules[7] = {3, 0, 2, 1, 3, 2, 3};
  for (size_t i = 0; i < 7; ++i) {
    distinct[i]->m_nLayerId = 7;
    distinct[i]->m_nLocateModule = modules[i];
  }
  // Module 3's three marks go in nearest-neighbour order from its first.
  std::vector<Handle(DVDrill)> module3 = {distinct[0]};
  std::vector<Handle(DVDrill)> rest = {distinct[4], distinct[6]};
  while (!rest.empty()) {
    size_t best = 0;
    for (size_t i = 1; i < rest.size(); ++i) {
      const TPoint2d a = centre(rest[i]), b = centre(rest[best]), from = centre(module3.back());
      if (std::hypot(a.x - from.x, a.y - from.y) < std::hypot(b.x - from.x, b.y - from.y)) best = i;
    }
    module3.push_back(rest[best]);
    rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(best));
  }
  const std::vector<std::pair<Handle(DVDrill), int>> expected = {
      {distinct[1], 1}, {distinct[3], 1}, {distinct[2], 2}, {distinct[5], 2},
      {module3[0], 3},  {module3[1], 3},  {module3[2], 3}};

  QTest::mouseClick(add, Qt::LeftButton);
  ASSERT_TRUE(shell::test::WaitUntil([&] { return list->rowCount() == 7; }, 5000)) << list->rowCount();
  EXPECT_EQ(locator.m_GlobalMarks1.m_nMarkCount, 2);
  ASSERT_EQ(locator.m_ModuleMarks.size(), 2u);
  EXPECT_EQ(locator.m_ModuleMarks[0].m_nModuleNum, 2);
  EXPECT_EQ(locator.m_ModuleMarks[1].m_nModuleNum, 3);
  const std::vector<TMark> stored = app.Companion().Marks.Get();
  ASSERT_EQ(stored.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const TPoint2d c = centre(expected[i].first);
    EXPECT_NEAR(stored[i].x, c.x, 1e-9) << i;
    EXPECT_NEAR(stored[i].y, c.y, 1e-9) << i;
    EXPECT_EQ(stored[i].n, expected[i].second) << i;
    EXPECT_EQ(list->item(static_cast<int>(i), 3)->text().toStdString(), std::to_string(expected[i].second) + " [N]")
        << i;
    EXPECT_EQ(expected[i].first->m_bMarked, 1) << i;
    EXPECT_EQ(expected[i].first->m_nColor, 6) << "a taken mark is drawn in its own style";
  }
  for (size_t k = 0; k < 2; ++k)
    for (int i = 0; i < locator.m_ModuleMarks[k].m_nMarkCount; ++i)
      EXPECT_EQ(locator.m_ModuleMarks[k].m_nMarkRow[i], 2 + (k == 0 ? 0 : 2) + i) << "rows follow the global marks";
  auto* localLocate = qobject_cast<QAbstractButton*>(program.Frame().Panel()->Control(1527));
  ASSERT_NE(localLocate, nullptr);
  EXPECT_TRUE(shell::test::WaitUntil([&] { return localLocate->isChecked(); }, 5000)) << "local locating is on";

  // Nothing selected and the list not empty: a second Add keeps the sets, their rows and
  // local locating.
  QTest::mouseClick(add, Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_EQ(list->rowCount(), 7);
  EXPECT_TRUE(localLocate->isChecked());
  EXPECT_EQ(app.Companion().Marks.Get().size(), 7u);
  EXPECT_EQ(locator.m_GlobalMarks1.m_nMarkCount, 2);
}

/// What a right click on the list's row shows: the popup's items (text, enabled), and
/// the command chosen from it by its text (none: the menu is closed unchosen).
struct TShownMenu {
  bool shown = false;
  std::vector<std::pair<std::string, bool>> items;
};
TShownMenu RightClickRow(QTableWidget& list, int row, const std::string& choose) {
  TShownMenu seen;
  QTimer picker;
  picker.setInterval(10);
  QObject::connect(&picker, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    picker.stop();
    seen.shown = menu->objectName() == "MARKLIST";
    QAction* pick = nullptr;
    for (QAction* a : menu->actions()) {
      seen.items.emplace_back(a->text().toStdString(), a->isEnabled());
      if (a->text().toStdString() == choose && a->isEnabled()) pick = a;
    }
    if (pick) {
      menu->setActiveAction(pick);
      QTest::keyClick(menu, Qt::Key_Return);
    } else {
      menu->close();
    }
  });
  picker.start();
  list.scrollToItem(list.item(row, 0));
  const QPoint at = list.visualItemRect(list.item(row, 0)).center();
  // A right click on the list's viewport, as the window system delivers it.
  QContextMenuEvent click(QContextMenuEvent::Mouse, at, list.viewport()->mapToGlobal(at));
  QApplication::sendEvent(list.viewport(), &click);
  QCoreApplication::processEvents();
  return seen;
}

TEST_F(LocatorEndToEnd, TheListsRightClickMenuIsTheLocatorsAndDeleteKeepsThePlatform2Set) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  // The mark list is the administrator's while no job runs.
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program.Frame()));
  QCoreApplication::processEvents();
  CCorvaneApp& app = program.App();
  CMarkLocator& locator = app.Locator();
  const std::string gerber = (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
  ASSERT_EQ(program.OpenDocumentFile(gerber), 1);
  QCoreApplication::processEvents();
  std::vector<Handle(DVDrill)> marks;
  for (const auto& block : program.Doc().m_jobData.m_blockData.m_seqBlocks)
    for (const Handle(GxEntity)& e : block->m_seqDrill) {
      Handle(DVDrill) d = Handle(DVDrill)::DownCast(e);
      if (!d.IsNull() && d->LinkId() != 0 && marks.size() < 4) {
        d->m_nLayerId = 7;
        marks.push_back(d);
      }
    }
  ASSERT_EQ(marks.size(), 4u);
  program.Frame().Panel()->onCommand(1031, false);
  ASSERT_EQ(locator.BuildMarkList(1), 4);
  auto* list = program.Frame().findChild<QTableWidget*>("1034");
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(shell::test::WaitUntil([&] { return list->rowCount() == 4; }, 5000));
  program.Frame().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&program.Frame()));
  // Platform 2's set holds what its camera measured (machine type 4's second camera).
  for (int i = 0; i < 4; ++i) locator.m_GlobalMarks2.SetMeasured(i, 100 + i, 200 + i);
  const TMarkData platform2 = locator.m_GlobalMarks2;
  const double deletedX = locator.m_GlobalMarks1.DesignX(1);

  const int language = res::InterfaceLanguage();
  const std::string remove = res::SelectLangText(language, "删除", "Delete", "刪除");
  const std::string view = res::SelectLangText(language, "查看变形量", "Result", "檢視變形量");
  const std::string reset = res::SelectLangText(language, "重置识别结果", "Reset result", "重置識別結果");

  // While a pass runs the menu offers no delete; an unlocated one-digit module no view.
  locator.m_bLocating = 1;
  TShownMenu menu = RightClickRow(*list, 1, remove);
  locator.m_bLocating = 0;
  ASSERT_TRUE(menu.shown);
  const std::vector<std::pair<std::string, bool>> whileLocating = {{remove, false}, {view, false}, {reset, true}};
  EXPECT_EQ(menu.items, whileLocating);
  EXPECT_EQ(list->rowCount(), 4) << "nothing deleted while a pass runs";

  // Delete on row 1: the row, its global mark and its stored mark go, its contour is
  // released; platform 2's set keeps its four marks and measurements.
  menu = RightClickRow(*list, 1, remove);
  ASSERT_TRUE(menu.shown);
  const std::vector<std::pair<std::string, bool>> idle = {{remove, true}, {view, false}, {reset, true}};
  EXPECT_EQ(menu.items, idle);
  ASSERT_TRUE(shell::test::WaitUntil([&] { return list->rowCount() == 3; }, 5000));
  EXPECT_EQ(locator.m_GlobalMarks1.m_nMarkCount, 3);
  for (int i = 0; i < 3; ++i) EXPECT_NE(locator.m_GlobalMarks1.DesignX(i), deletedX) << i;
  EXPECT_EQ(app.Companion().Marks.Get().size(), 3u);
  EXPECT_EQ(marks[1]->m_bMarked, 0) << "the deleted mark's contour is free again";
  EXPECT_EQ(marks[0]->m_bMarked, 1);
  ASSERT_EQ(locator.m_GlobalMarks2.m_nMarkCount, 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(locator.m_GlobalMarks2.MeasuredX(i), platform2.MeasuredX(i)) << i;
    EXPECT_EQ(locator.m_GlobalMarks2.DesignX(i), platform2.DesignX(i)) << i;
  }
  EXPECT_EQ(list->item(1, 0)->text().toStdString(), "2") << "the rows after it are numbered again";

  // A click on no row (the list emptied by Reset 1031) opens no menu.
  program.Frame().Panel()->onCommand(1031, false);
  ASSERT_TRUE(shell::test::WaitUntil([&] { return list->rowCount() == 0; }, 5000));
  bool popped = false;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&popped] {
    if (QWidget* popup = QApplication::activePopupWidget()) {
      popped = true;
      popup->close();
    }
  });
  closer.start(10);
  const QPoint below(5, 5);
  QContextMenuEvent empty(QContextMenuEvent::Mouse, below, list->viewport()->mapToGlobal(below));
  QApplication::sendEvent(list->viewport(), &empty);
  QCoreApplication::processEvents();
  EXPECT_FALSE(popped);
}

// The board as it lies on the machine: shifted, turned 0.05 degrees and stretched 0.02 %.
TPoint2d Displaced(double x, double y) {
  const double r = 0.05 * 3.14159265358979323846 / 180, k = 1.0002;
  return {k * (x * std::cos(r) - y * std::sin(r)) + 0.30, k * (x * std::sin(r) + y * std::cos(r)) - 0.20};
}

// The locator's questions reach the operator with their own buttons: the scale
// question of operation mode 1 offers Abort, Retry and Ignore (Ignore cuts on), the
// one of mode 3 Retry and Cancel.
TEST_F(LocatorEndToEnd, TheLocatorsQuestionsOfferRetryAndIgnore) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  CMarkLocator::TPanelHooks& hooks = program.App().Locator().Panel();
  ASSERT_TRUE(static_cast<bool>(hooks.ask));
  struct Case {
    CMarkLocator::EButtons buttons;
    IPromptService::EButtons offered;
    int pressed;
    int answer;
  } cases[] = {
      {CMarkLocator::kButtonsAbortRetryIgnore, IPromptService::ButtonsAbortRetryIgnore, IPromptService::kIgnore,
       CMarkLocator::kAnswerIgnore},
      {CMarkLocator::kButtonsAbortRetryIgnore, IPromptService::ButtonsAbortRetryIgnore, IPromptService::kRetry,
       CMarkLocator::kAnswerRetry},
      {CMarkLocator::kButtonsAbortRetryIgnore, IPromptService::ButtonsAbortRetryIgnore, IPromptService::kAbort,
       CMarkLocator::kAnswerAbort},
      {CMarkLocator::kButtonsRetryCancel, IPromptService::ButtonsRetryCancel, IPromptService::kRetry,
       CMarkLocator::kAnswerRetry},
      {CMarkLocator::kButtonsRetryCancel, IPromptService::ButtonsRetryCancel, IPromptService::kCancel,
       CMarkLocator::kAnswerCancel},
  };
  for (const Case& c : cases) {
    prompts.ScriptAnswer(c.pressed);
    EXPECT_EQ(hooks.ask("涨缩量过大", CMarkLocator::kIconWarning, c.buttons, 0, "Corvane"), c.answer) << c.pressed;
    ASSERT_FALSE(prompts.Prompts().empty());
    EXPECT_EQ(prompts.Prompts().back().buttons, c.offered);
  }
}

TEST_F(LocatorEndToEnd, HomeThenAutoLocateFindsTheDisplacedBoard) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  CMainFrame& frame = program.Frame();
  CCorvaneApp& app = program.App();
  auto* factory = frame.findChild<CFactoryServices*>();
  ASSERT_NE(factory, nullptr);
  ASSERT_TRUE(shell::test::LogInAsAdministrator(frame));
  EXPECT_EQ(frame.HandleMessage({WM_OPERATOR_MODE, 0, 0}), 1);
  const std::string gerber = (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
  ASSERT_EQ(program.OpenDocumentFile(gerber), 1);
  QCoreApplication::processEvents();

  // The four outermost contours are the board's fiducials.
  std::vector<Handle(DVDrill)> drills;
  for (const auto& block : program.Doc().m_jobData.m_blockData.m_seqBlocks)
    for (const Handle(GxEntity)& e : block->m_seqDrill) {
      Handle(DVDrill) d = Handle(DVDrill)::DownCast(e);
      if (!d.IsNull() && d->LinkId() != 0) drills.push_back(d);
    }
  ASSERT_GE(drills.size(), 4u);
  auto centre = [](const Handle(DVDrill)& d) {
    const TBoundRect b = d->GetOutsideRect(0);
    return TPoint2d{(b.fMinX + b.fMaxX) / 2, (b.fMinY + b.fMaxY) / 2};
  };
  // Four contours with distinct centres, spread over the board.
  std::vector<Handle(DVDrill)> distinct;
  for (const Handle(DVDrill)& d : drills) {
    bool seen = false;
    for (const Handle(DVDrill)& e : distinct)
      seen = seen || std::hypot(centre(d).x - centre(e).x, centre(d).y - centre(e).y) < 1.0;
    if (!seen) distinct.push_back(d);
  }
  ASSERT_GE(distinct.size(), 4u);
  const size_t n = distinct.size();
  std::vector<Handle(DVDrill)> corners = {distinct[0], distinct[n / 3], distinct[2 * n / 3], distinct[n - 1]};
  for (const Handle(DVDrill)& d : corners) d->m_nLayerId = 7;

  auto* home = frame.Panel()->Control(1038);
  ASSERT_NE(home, nullptr);
  QTest::mouseClick(static_cast<QAbstractButton*>(home), Qt::LeftButton);
  ASSERT_TRUE(shell::test::WaitUntil(
      [&] { return app.GetRunState().IsIdle() && !frame.Control()->Buttons().homing; }, 120000));

  // The panel's Reset and Add take the four marks from the Mark layer.
  CMarkLocator& locator = app.Locator();
  QTest::mouseClick(static_cast<QAbstractButton*>(frame.Panel()->Control(1031)), Qt::LeftButton);
  QTest::mouseClick(static_cast<QAbstractButton*>(frame.Panel()->Control(1002)), Qt::LeftButton);
  ASSERT_EQ(locator.m_GlobalMarks1.m_nMarkCount, 4);
  ASSERT_EQ(app.Companion().Marks.Get().size(), 4u);
  double ox = 0, oy = 0;
  app.Cutter().Mcc()->GetOrigin1(&ox, &oy);
  platform::machine::Machine& machine = platform::machine::Machine::Instance();
  machine.ClearFiducials();
  for (const Handle(DVDrill)& d : corners) {
    const TPoint2d p = Displaced(centre(d).x, centre(d).y);
    machine.AddFiducial({ox + p.x, oy + p.y, "mark"});
  }

  auto* locate = frame.Panel()->Control(1003);
  ASSERT_NE(locate, nullptr);
  QTest::mouseClick(static_cast<QAbstractButton*>(locate), Qt::LeftButton);
  ASSERT_TRUE(shell::test::WaitUntil([&] { return !locator.IsLocating() && locator.m_bStopCaption == 0; }, 120000));
  EXPECT_TRUE(locator.IsLocated(1));
  auto* list = frame.findChild<QTableWidget*>("1034");
  ASSERT_TRUE(shell::test::WaitUntil([&] { return list->rowCount() == 4 && list->item(0, 3)->text() == "1 [Y]"; }, 5000))
      << list->item(0, 3)->text().toStdString();
  double nx = 0, ny = 0;
  app.Cutter().Mcc()->GetOrigin1(&nx, &ny);
  // The origin moved by the located offset (the image of the design origin, far from
  // the marks here), so a refit from the shifted measurements finds no offset left.
  EXPECT_GT(std::hypot(nx - ox, ny - oy), 0.01);
  EXPECT_NEAR(locator.m_GlobalMarks1.m_dOffsetX, 0, 0.01);
  EXPECT_NEAR(locator.m_GlobalMarks1.m_dOffsetY, 0, 0.01);
  for (size_t i = 0; i < 5 && i < drills.size(); ++i) {
    const TPoint2d p = centre(drills[i]);
    double x = 0, y = 0;
    ASSERT_TRUE(locator.MapPoint(p.x, p.y, x, y, nullptr));
    const TPoint2d truth = Displaced(p.x, p.y);
    EXPECT_NEAR(x + nx, truth.x + ox, 0.005);
    EXPECT_NEAR(y + ny, truth.y + oy, 0.005);
  }
  // A picture of the panel's mark list for the record.
  list->grab().save("locator_panel_mark_list.png");

  // The fits fed the one deformation window (232) of the panel; the list's "view
  // deformation" shows it with the selected row's set: the board's 0.05 degrees.
  ASSERT_TRUE(shell::test::WaitUntil([&] { return frame.Panel()->findChild<QDialog*>("232") != nullptr; }, 5000));
  auto* deformation = frame.Panel()->findChild<QDialog*>("232");
  list->selectRow(0);
  frame.Panel()->onCommand(32947, false);
  QCoreApplication::processEvents();
  EXPECT_TRUE(deformation->isVisible());
  EXPECT_EQ(frame.Panel()->findChildren<QDialog*>("232").size(), 1u) << "one window, shown again";
  auto* rotation = deformation->findChild<QLineEdit*>("1534");
  ASSERT_NE(rotation, nullptr);
  EXPECT_NEAR(rotation->text().toDouble(), 0.05 * 3.14159265358979323846 / 180, 1e-4) << rotation->text().toStdString();

  // The model column's picker (combo 2021): a double click on row 0's model cell offers
  // the default model and the VisionData models; the choice goes to the row.
  shell::test::WriteFile(this->home / "VisionData" / "Pad.ini", "[HexSight]\r\n");
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  list->scrollToItem(list->item(0, 4));
  const QRect cell = list->visualItemRect(list->item(0, 4));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
  auto* picker = frame.Panel()->findChild<QComboBox*>("2021");
  ASSERT_NE(picker, nullptr);
  ASSERT_TRUE(picker->isVisible());
  ASSERT_EQ(picker->count(), 2);
  EXPECT_EQ(picker->itemText(0).toStdString(), "默认");
  EXPECT_EQ(picker->itemText(1).toStdString(), "Pad");
  EXPECT_EQ(picker->currentIndex(), 0) << "on the cell's model";
  QTest::keyClick(picker, Qt::Key_Down);
  QCoreApplication::processEvents();
  EXPECT_FALSE(picker->isVisible());
  ASSERT_TRUE(shell::test::WaitUntil([&] { return list->item(0, 4)->text() == "Pad"; }, 5000));
  EXPECT_EQ(locator.m_GlobalMarks1.Model(0), "Pad");
  EXPECT_EQ(app.Companion().Marks.Get()[0].m, "Pad");
  machine.ClearFiducials();
}


// The panel's Recognise (1021) waits a second for the picture to settle and then polls
// for the vision result; all the while the window handles its events, so a timer of
// the window runs in both waits, and a second press while it waits adds nothing: one
// failure box for the mark the camera does not see.
TEST_F(LocatorEndToEnd, RecogniseAtTheButtonKeepsThePanelAnsweringWhileItWaits) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  CMainFrame& frame = program.Frame();
  ASSERT_TRUE(shell::test::LogInAsAdministrator(frame));
  ASSERT_NO_FATAL_FAILURE(OpenBoardWithFourMarks(program));
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  auto* recognise = qobject_cast<QAbstractButton*>(frame.Panel()->Control(1021));
  ASSERT_NE(recognise, nullptr);
  ASSERT_TRUE(recognise->isEnabled());
  platform::Clock& clock = platform::Clock::Current();
  bool pressing = false;
  int handled = 0;
  uint64_t pressedAt = 0, lastHandledAfter = 0;
  std::function<void()> watch = [&] {
    if (!pressing) return;
    ++handled;
    lastHandledAfter = clock.TickMs() - pressedAt;
    if (handled == 1) QTest::mouseClick(recognise, Qt::LeftButton);
    QTimer::singleShot(0, &frame, watch);
  };
  const size_t before = prompts.Prompts().size();
  QTimer::singleShot(0, &frame, watch);
  pressing = true;
  pressedAt = clock.TickMs();
  QTest::mouseClick(recognise, Qt::LeftButton);
  pressing = false;
  EXPECT_GT(handled, 1) << "the window handled no event while Recognise waited";
  // The settle is 1000 ms, the poll RecognizeDelay (500 ms) after it.
  EXPECT_GT(lastHandledAfter, 1100u) << "the window handled no event while the result was polled";
  const std::vector<IPromptService::TPrompt> asked = prompts.Prompts();
  ASSERT_EQ(asked.size(), before + 1) << "one recognition, one failure";
  EXPECT_EQ(asked.back().text, locator_text::Text(locator_text::kRecognitionFailed));
  EXPECT_EQ(asked.back().icon, IPromptService::IconWarning);
}

// The panel's mark list holds one selected row at most and shows its columns at their
// widths: number 40, the two positions sharing the list's width less 165, module 50,
// model 70.
TEST_F(LocatorEndToEnd, TheMarkListSelectsOneRowAndSizesItsColumns) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  CMainFrame& frame = program.Frame();
  // The mark list is the administrator's while no job runs.
  ASSERT_TRUE(shell::test::LogInAsAdministrator(frame));
  ASSERT_NO_FATAL_FAILURE(OpenBoardWithFourMarks(program));
  auto* list = frame.findChild<QTableWidget*>("1034");
  ASSERT_NE(list, nullptr);
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  ASSERT_TRUE(shell::test::WaitUntil([&] { return list->rowCount() == 4; }, 5000));
  const int shared = (list->width() - 165) / 2;
  EXPECT_GT(shared, 0);
  const std::vector<int> widths = {list->columnWidth(0), list->columnWidth(1), list->columnWidth(2),
                                   list->columnWidth(3), list->columnWidth(4)};
  EXPECT_EQ(widths, (std::vector<int>{40, shared, shared, 50, 70}));
  auto clickRow = [&](int row, Qt::KeyboardModifiers keys) {
    list->scrollToItem(list->item(row, 1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, keys, list->visualItemRect(list->item(row, 1)).center());
  };
  clickRow(0, Qt::NoModifier);
  clickRow(2, Qt::ControlModifier);
  clickRow(3, Qt::ShiftModifier);
  const QModelIndexList selected = list->selectionModel()->selectedRows();
  ASSERT_EQ(selected.size(), 1);
  EXPECT_EQ(selected.front().row(), 3);
  EXPECT_EQ(program.App().Locator().List().Selected(), 3);
}

// What the camera moves and Apply tell the operator, in the language setting's words: a
// limit switch on the way to a mark raises the limit alarm with the axis texts as they
// are, a controller that stops answering a plain box with one button, and Apply in
// one-mark mode a log line instead of a fit.
TEST_F(LocatorEndToEnd, CameraMoveAlarmsAndTheOneMarkApplySpeakTheLanguageSetting) {
  const struct {
    const char* language;
    const char* limitHeading;
    const char* limitDetail;
    const char* commError;
    const char* oneMark;
  } cases[] = {
      {"2", "軸極限報警", "移動定位點時X軸碰到正極限", "同步移到定位點位置查詢通訊錯誤", "處於單點定位模式下，不需要應用"},
      {"3", "Axle limit alarm", "When moving to locatorX axis hits positive limit",
       "Synchronously move to the fixed position to query the communication error", "One location mode,not apply"},
  };
  // X's positive limit switch 5 mm from zero, short of the board's marks; a move that
  // hears nothing gives up after 300 ms.
  std::string machine = shell::test::ReadFile(home / "SimMachine.ini");
  machine = std::regex_replace(machine, std::regex("\\[Motor1\\]\r?\nNegativeLimit=-420000\r?\nPositiveLimit=420000"),
                               "[Motor1]\nNegativeLimit=-420000\nPositiveLimit=5000");
  ASSERT_NE(machine.find("PositiveLimit=5000"), std::string::npos);
  shell::test::WriteFile(home / "SimMachine.ini", machine);
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefDev.ini", "MCC", "MoveToSxySyncTimeout", "300"));
  ASSERT_TRUE(platform::profile::WriteString(home / "GlobalPara.ini", "SYSTEM", "UseOneMarkLocator", "1"));
  // The camera stays at its height: a pass goes straight for the marks.
  ASSERT_TRUE(platform::profile::WriteString(home / "GlobalPara.ini", "SYSTEM", "NoUseAxisZ", "1"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    platform::varnel::SimController::ResetAll();
    platform::machine::Machine::Instance().Reset();
    ASSERT_TRUE(platform::profile::WriteString(home / "PrefSys.ini", "SYSTEM", "Language", c.language));
    CCorvaneProgram program(options);
    ASSERT_TRUE(program.Start());
    CMainFrame& frame = program.Frame();
    ASSERT_TRUE(shell::test::LogInAsAdministrator(frame));
    ASSERT_NO_FATAL_FAILURE(OpenBoardWithFourMarks(program));
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    auto* list = frame.findChild<QTableWidget*>("1034");
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(shell::test::WaitUntil([&] { return list->rowCount() == 4; }, 5000));
    CMarkLocator& locator = program.App().Locator();
    ASSERT_GT(locator.m_GlobalMarks1.DesignX(0) - locator.m_dCamOffsetX, 10) << "the mark lies beyond the switch";
    auto* locate = qobject_cast<QAbstractButton*>(frame.Panel()->Control(1003));
    ASSERT_NE(locate, nullptr);
    // An auto-location pass (1003), to its end: what it showed.
    auto locatePass = [&] {
      const size_t before = prompts.Prompts().size();
      QTest::mouseClick(locate, Qt::LeftButton);
      EXPECT_TRUE(shell::test::WaitUntil([&] { return !locator.IsLocating() && locator.m_bStopCaption == 0; }, 60000));
      const std::vector<IPromptService::TPrompt> all = prompts.Prompts();
      return std::vector<IPromptService::TPrompt>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    };
    const std::string notFound = locator_text::Text(locator_text::kRecognitionFailed);

    auto find = [](const std::vector<IPromptService::TPrompt>& shown, const std::string& text) {
      const auto at = std::find_if(shown.begin(), shown.end(), [&](const auto& p) { return p.text == text; });
      return at == shown.end() ? std::optional<IPromptService::TPrompt>() : std::optional(*at);
    };

    // The camera goes for mark 1 and X runs onto its switch (the machine's own limit
    // notice comes too); no mark is seen there.
    std::vector<IPromptService::TPrompt> shown = locatePass();
    ASSERT_FALSE(shown.empty());
    EXPECT_TRUE(find(shown, std::string(c.limitHeading) + "\n" + c.limitDetail)) << shown.front().text;
    EXPECT_EQ(shown.back().text, notFound);

    // The controller stops answering: the wait for the mark gives up with a plain box.
    platform::varnel::SimController::Get(1).Close();
    shown = locatePass();
    platform::varnel::SimController::Get(1).Open();
    const std::optional<IPromptService::TPrompt> lost = find(shown, c.commError);
    ASSERT_TRUE(lost) << (shown.empty() ? "no box" : shown.front().text);
    EXPECT_EQ(lost->icon, IPromptService::IconNone);
    EXPECT_EQ(lost->buttons, IPromptService::ButtonsOk);
    EXPECT_EQ(lost->caption, "Corvane");

    // Apply (1024) in one-mark mode only says why it fits nothing.
    TLoggedLines lines;
    auto* apply = qobject_cast<QAbstractButton*>(frame.Panel()->Control(1024));
    ASSERT_NE(apply, nullptr);
    ASSERT_TRUE(apply->isEnabled());
    QTest::mouseClick(apply, Qt::LeftButton);
    EXPECT_TRUE(lines.Has(c.oneMark)) << lines.all;
    EXPECT_FALSE(lines.Has(locator_text::Text(locator_text::kCalcDeformation)));
    frame.m_bExitWithoutAsking = 1;
  }
}

// A job's stored marks name their vision models as another machine spelt them: in bind
// mode a name whose file differs only in case stays the mark's, and the file is the one
// loaded; a name without a file falls back to the default model.
TEST_F(LocatorEndToEnd, StoredModelNamesFindTheirFilesWhateverTheCase) {
  ASSERT_TRUE(platform::profile::WriteString(home / "GlobalPara.ini", "SYSTEM", "UseMarkPointBindMode", "1"));
  std::filesystem::create_directories(home / "VisionData");
  shell::test::WriteFile(home / "VisionData" / "mark1.ini", "[MODEL]\r\n");
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  CMainFrame& frame = program.Frame();
  ASSERT_TRUE(shell::test::LogInAsAdministrator(frame));
  ASSERT_NO_FATAL_FAILURE(OpenBoardWithFourMarks(program));
  const std::string job = (home / "board.cvn").string();
  prompts.ScriptFileName(job);
  program.Doc().OnSaveJobAs();
  ASSERT_TRUE(std::filesystem::exists(home / "board.dat")) << "the job and its marks saved";
  // The stored marks as the other machine wrote them: mark 1 on "MARK1", mark 2 on a
  // model this machine does not have.
  const std::filesystem::path dat = home / "board.dat";
  std::string text = shell::test::ReadFile(dat);
  int markLine = 0;
  std::string rewritten;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("x=", 0) == 0 && markLine < 2)
      line = std::regex_replace(line, std::regex("m=[^,]*"), markLine++ == 0 ? "m=MARK1" : "m=Gone");
    rewritten += line + "\n";
  }
  ASSERT_EQ(markLine, 2) << text;
  shell::test::WriteFile(dat, rewritten);

  ASSERT_EQ(program.OpenDocumentFile(job), 1);
  QCoreApplication::processEvents();
  auto* list = frame.findChild<QTableWidget*>("1034");
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(shell::test::WaitUntil([&] { return list->rowCount() == 4; }, 5000)) << list->rowCount();
  EXPECT_EQ(list->item(0, 4)->text().toStdString(), "MARK1");
  EXPECT_EQ(list->item(1, 4)->text().toStdString(), "默认");
  CMarkLocator& locator = program.App().Locator();
  EXPECT_EQ(locator.m_GlobalMarks1.Model(0), "MARK1");

  // The first mark (1026) loads its model: the file of that name.
  TLoggedLines lines;
  list->selectRow(0);
  auto* first = qobject_cast<QAbstractButton*>(frame.Panel()->Control(1026));
  ASSERT_NE(first, nullptr);
  QTest::mouseClick(first, Qt::LeftButton);
  EXPECT_EQ(locator.m_strVisionModel, (home / "VisionData" / "mark1.ini").string());
  EXPECT_TRUE(lines.Has("Model：" + (home / "VisionData" / "mark1.ini").string())) << lines.all;
}

// A board located by one module's marks alone: before the module is fitted the pass
// moves the work origin by the first module's offset, and tells of it once it has moved.
TEST_F(LocatorEndToEnd, TheFirstModulesRecentringIsLoggedAfterTheOriginMoved) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  CMainFrame& frame = program.Frame();
  CCorvaneApp& app = program.App();
  ASSERT_TRUE(shell::test::LogInAsAdministrator(frame));
  EXPECT_EQ(frame.HandleMessage({WM_OPERATOR_MODE, 0, 0}), 1);
  const std::string gerber = (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
  ASSERT_EQ(program.OpenDocumentFile(gerber), 1);
  QCoreApplication::processEvents();
  const std::vector<Handle(DVDrill)> distinct = DistinctBlockContours(program.Doc());
  ASSERT_GE(distinct.size(), 4u);
  const size_t n = distinct.size();
  for (const Handle(DVDrill)& d : {distinct[0], distinct[n / 3], distinct[2 * n / 3], distinct[n - 1]}) {
    d->m_nLayerId = 7;
    d->m_nLocateModule = 2;
  }
  QTest::mouseClick(static_cast<QAbstractButton*>(frame.Panel()->Control(1038)), Qt::LeftButton);
  ASSERT_TRUE(shell::test::WaitUntil(
      [&] { return app.GetRunState().IsIdle() && !frame.Control()->Buttons().homing; }, 120000));
  CMarkLocator& locator = app.Locator();
  QTest::mouseClick(static_cast<QAbstractButton*>(frame.Panel()->Control(1031)), Qt::LeftButton);
  QTest::mouseClick(static_cast<QAbstractButton*>(frame.Panel()->Control(1002)), Qt::LeftButton);
  ASSERT_EQ(locator.m_GlobalMarks1.m_nMarkCount, 0);
  ASSERT_EQ(locator.m_ModuleMarks.size(), 1u);
  ASSERT_EQ(locator.m_ModuleMarks[0].m_nMarkCount, 4);
  double ox = 0, oy = 0;
  app.Cutter().Mcc()->GetOrigin1(&ox, &oy);
  platform::machine::Machine& machine = platform::machine::Machine::Instance();
  machine.ClearFiducials();
  for (int i = 0; i < 4; ++i) {
    const TPoint2d p = Displaced(locator.m_ModuleMarks[0].DesignX(i), locator.m_ModuleMarks[0].DesignY(i));
    machine.AddFiducial({ox + p.x, oy + p.y, "mark"});
  }

  // The work origin as it stands when the re-centring is told.
  struct TRecentringSeen : ICustomOutputDest {
    explicit TRecentringSeen(XIMCC& mcc) : mcc(mcc) { CLogger::GetInstance()->SetSink(this); }
    ~TRecentringSeen() override { CLogger::GetInstance()->SetSink(nullptr); }
    void output(const std::string& text, int) override {
      if (seen || text.find(locator_text::Text(locator_text::kRecentreOrigin)) == std::string::npos) return;
      mcc.GetOrigin1(&x, &y);
      seen = true;
    }
    XIMCC& mcc;
    std::atomic<bool> seen{false};
    double x = 0, y = 0;
  } told(*app.Cutter().Mcc());
  QTest::mouseClick(static_cast<QAbstractButton*>(frame.Panel()->Control(1003)), Qt::LeftButton);
  ASSERT_TRUE(shell::test::WaitUntil([&] { return !locator.IsLocating() && locator.m_bStopCaption == 0; }, 120000));
  EXPECT_TRUE(locator.IsModuleLocated(1));
  ASSERT_TRUE(told.seen.load()) << "the re-centring was not told";
  double nx = 0, ny = 0;
  app.Cutter().Mcc()->GetOrigin1(&nx, &ny);
  EXPECT_GT(std::hypot(nx - ox, ny - oy), 0.01) << "the origin moved";
  EXPECT_NEAR(told.x, nx, 1e-9) << "told before the origin moved";
  EXPECT_NEAR(told.y, ny, 1e-9);
  machine.ClearFiducials();
}

// The program-wide keys, pressed in a text box of the main window. While Start (1940)
// is enabled F2, F3 and F5 to F9 and the list keys with Ctrl go to the locator and no
// further; the list keys without Ctrl reach the box. While processing runs (Start
// disabled) those keys are swallowed and reach neither; F4 and the arrows always reach
// the box.
TEST_F(LocatorEndToEnd, TheApplicationKeysGoToTheLocatorOnlyWhileStartIsEnabled) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  CMainFrame& frame = program.Frame();
  CMarkLocator& locator = program.App().Locator();
  ASSERT_NO_FATAL_FAILURE(OpenBoardWithFourMarks(program));
  locator.List().Select(1);
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  auto* start = frame.findChild<QAbstractButton*>(QString::number(shell::test::kStart));
  ASSERT_NE(start, nullptr);

  auto* box = new QLineEdit("abcdef", &frame);
  box->show();
  struct TReached : QObject {
    std::vector<int> keys;
    bool eventFilter(QObject*, QEvent* event) override {
      // Ctrl's own press comes before each Ctrl chord: only the chords' keys count.
      if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() != Qt::Key_Control)
        keys.push_back(static_cast<QKeyEvent*>(event)->key());
      return false;
    }
  } reached;
  box->installEventFilter(&reached);
  TLoggedLines lines;
  const std::string applying = locator_text::Text(locator_text::kCalcDeformation);

  // Start enabled.
  start->setEnabled(true);
  box->setCursorPosition(0);
  QTest::keyClick(box, Qt::Key_End);
  EXPECT_EQ(box->cursorPosition(), 6) << "End without Ctrl is the box's";
  QTest::keyClick(box, Qt::Key_F4);
  EXPECT_EQ(reached.keys, (std::vector<int>{Qt::Key_End, Qt::Key_F4}));
  QTest::keyClick(box, Qt::Key_F8);
  EXPECT_TRUE(lines.Has(applying)) << "F8 applies the deformation";
  EXPECT_EQ(reached.keys.size(), 2u) << "a routed key goes no further";
  ASSERT_TRUE(start->isEnabled());

  // Processing runs: Start disabled.
  reached.keys.clear();
  lines.Clear();
  const size_t boxesBefore = prompts.Prompts().size();
  start->setEnabled(false);
  box->setCursorPosition(0);
  for (Qt::Key key : {Qt::Key_End, Qt::Key_Home, Qt::Key_PageUp, Qt::Key_PageDown}) {
    QTest::keyClick(box, key);
    QTest::keyClick(box, key, Qt::ControlModifier);
  }
  for (Qt::Key key : {Qt::Key_F1, Qt::Key_F2, Qt::Key_F3, Qt::Key_F5, Qt::Key_F6, Qt::Key_F7, Qt::Key_F8, Qt::Key_F9})
    QTest::keyClick(box, key);
  EXPECT_TRUE(reached.keys.empty()) << reached.keys.size() << " swallowed keys reached the box";
  EXPECT_EQ(box->cursorPosition(), 0);
  EXPECT_EQ(locator.List().Selected(), 1) << "the list keys do not move through the marks";
  EXPECT_FALSE(lines.Has(applying)) << "F8 does not reach the locator";
  QTest::keyClick(box, Qt::Key_F4);
  QTest::keyClick(box, Qt::Key_Right);
  EXPECT_EQ(reached.keys, (std::vector<int>{Qt::Key_F4, Qt::Key_Right}));
  EXPECT_EQ(box->cursorPosition(), 1);
  ASSERT_FALSE(start->isEnabled());
  for (size_t i = boxesBefore; i < prompts.Prompts().size(); ++i)
    ADD_FAILURE() << "unexpected box: " << prompts.Prompts()[i].text;
  start->setEnabled(true);
}

// The repeat worker of a repeated run needs the vision window: with the vision device
// closed it logs the failure as an error and ends without asking for a pass, so the
// panel is not located and no box is shown.
TEST_F(LocatorEndToEnd, TheRepeatWorkerEndsWithAnErrorWithoutTheVisionWindow) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  CCorvaneApp& app = program.App();
  CMarkLocator& locator = app.Locator();
  ASSERT_NO_FATAL_FAILURE(OpenBoardWithFourMarks(program));
  ASSERT_NE(app.Cutter().Vision(), nullptr);
  app.Cutter().Vision()->Close();
  TLoggedLines errors(CLogger::ERROR);
  const size_t boxes = prompts.Prompts().size();
  ASSERT_EQ(locator.StartLocateThread(), 1);
  ASSERT_TRUE(shell::test::WaitUntil([&] { return !locator.IsLocateThreadRunning(); }, 20000));
  EXPECT_TRUE(errors.Has("GET CLARVUE[FAILED]"));
  EXPECT_FALSE(locator.IsLocated(1));
  EXPECT_EQ(locator.m_bRepeatLocatePending, 0) << "no pass was asked for";
  EXPECT_EQ(prompts.Prompts().size(), boxes);
}

// A repeated run whose passes find no mark (none is on the machine): the worker logs the
// failure in the language setting's words, and asks the operator in the system's
// language (the locale's, here traditional Chinese) until the run is stopped.
TEST_F(LocatorEndToEnd, TheRepeatWorkersFailureBoxSpeaksTheSystemsLanguage) {
  // The locale goes back when the test ends, however it ends.
  struct TLocale {
    std::optional<std::string> saved;
    TLocale() {
      if (const char* v = std::getenv("LC_ALL")) saved = v;
      ::setenv("LC_ALL", "zh_TW.UTF-8", 1);
    }
    ~TLocale() {
      if (saved) ::setenv("LC_ALL", saved->c_str(), 1);
      else ::unsetenv("LC_ALL");
    }
  } locale;
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefSys.ini", "SYSTEM", "Language", "1"));
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  CMarkLocator& locator = program.App().Locator();
  ASSERT_NO_FATAL_FAILURE(OpenBoardWithFourMarks(program));
  TLoggedLines errors(CLogger::ERROR);
  const size_t before = prompts.Prompts().size();
  const std::string asked = "MARK點識別失敗";
  auto failureBox = [&]() -> std::optional<IPromptService::TPrompt> {
    const auto all = prompts.Prompts();
    for (size_t i = before; i < all.size(); ++i)
      if (all[i].text.find("MARK") == 0) return all[i];
    return std::nullopt;
  };
  ASSERT_EQ(locator.StartLocateThread(), 1);
  ASSERT_TRUE(shell::test::WaitUntil([&] { return failureBox().has_value(); }, 60000));
  const IPromptService::TPrompt box = *failureBox();
  EXPECT_EQ(box.text, asked);
  EXPECT_EQ(box.caption, "提示");
  EXPECT_EQ(box.timeoutMs, 0);
  EXPECT_TRUE(errors.Has("MARK点识别失败")) << "the log keeps the language setting";
  locator.m_RepeatRunner.stopFlag = 1;
  platform::NamedEvent("ProgramPauseEvent", true, true)->Set();
  EXPECT_TRUE(shell::test::WaitUntil([&] { return !locator.IsLocateThreadRunning(); }, 20000));
}

// The operator's mark work from the keyboard on the homed machine: Ctrl+Home and
// Ctrl+Page Down put the camera over each mark, F2 recognises it there, F8 applies:
// the fit finds the displaced board and the work origin moves by its offset.
TEST_F(LocatorEndToEnd, MarkKeysStepRecogniseAndApplyOnTheMachine) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  CMainFrame& frame = program.Frame();
  CCorvaneApp& app = program.App();
  const std::string gerber = (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
  ASSERT_EQ(program.OpenDocumentFile(gerber), 1);
  QCoreApplication::processEvents();
  const std::vector<Handle(DVDrill)> distinct = DistinctBlockContours(program.Doc());
  ASSERT_GE(distinct.size(), 4u);
  const size_t n = distinct.size();
  for (const Handle(DVDrill)& d : {distinct[0], distinct[n / 3], distinct[2 * n / 3], distinct[n - 1]})
    d->m_nLayerId = 7;

  auto* home = frame.Panel()->Control(1038);
  ASSERT_NE(home, nullptr);
  QTest::mouseClick(static_cast<QAbstractButton*>(home), Qt::LeftButton);
  ASSERT_TRUE(shell::test::WaitUntil(
      [&] { return app.GetRunState().IsIdle() && !frame.Control()->Buttons().homing; }, 120000));

  CMarkLocator& locator = app.Locator();
  locator.RebuildMarkList();
  ASSERT_EQ(locator.BuildMarkList(1), 4);
  double ox = 0, oy = 0;
  app.Cutter().Mcc()->GetOrigin1(&ox, &oy);
  platform::machine::Machine& machine = platform::machine::Machine::Instance();
  machine.ClearFiducials();
  for (int i = 0; i < 4; ++i) {
    const TPoint2d p = Displaced(locator.m_GlobalMarks1.DesignX(i), locator.m_GlobalMarks1.DesignY(i));
    machine.AddFiducial({ox + p.x, oy + p.y, "mark"});
  }
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  auto* list = frame.findChild<QTableWidget*>("1034");
  ASSERT_NE(list, nullptr);
  const size_t promptsBefore = prompts.Prompts().size();

  for (int row = 0; row < 4; ++row) {
    if (row == 0) {
      QTest::keyClick(&frame, Qt::Key_Home, Qt::ControlModifier);
    } else {
      QTest::keyClick(&frame, Qt::Key_PageDown, Qt::ControlModifier);
    }
    EXPECT_EQ(locator.List().Selected(), row);
    // The camera goes over the design point (not located yet: plus the last mark's
    // deviation): the stage stops at that point less the camera offset.
    const double tx = locator.m_GlobalMarks1.DesignX(row) - locator.m_dCamOffsetX + locator.m_dLastDevX;
    const double ty = locator.m_GlobalMarks1.DesignY(row) - locator.m_dCamOffsetY + locator.m_dLastDevY;
    double x = 0, y = 0;
    ASSERT_TRUE(shell::test::WaitUntil(
        [&] {
          double third = 0, fourth = 0;
          app.Cutter().Mcc()->GetPosition1(&x, &y, &third, &fourth);
          return std::fabs(x - tx) <= 0.01 && std::fabs(y - ty) <= 0.01;
        },
        30000))
        << "row " << row << " at (" << x << ", " << y << "), target (" << tx << ", " << ty << ")";
    QTest::keyClick(&frame, Qt::Key_F2);
    ASSERT_EQ(locator.m_GlobalMarks1.m_bRecognised[row], 1) << row;
    const TPoint2d truth = Displaced(locator.m_GlobalMarks1.DesignX(row), locator.m_GlobalMarks1.DesignY(row));
    EXPECT_NEAR(locator.m_GlobalMarks1.MeasuredX(row), truth.x, 0.005) << row;
    EXPECT_NEAR(locator.m_GlobalMarks1.MeasuredY(row), truth.y, 0.005) << row;
  }
  EXPECT_FALSE(locator.IsLocated(1));

  QTest::keyClick(&frame, Qt::Key_F8);
  EXPECT_TRUE(locator.IsLocated(1));
  ASSERT_TRUE(shell::test::WaitUntil([&] { return list->item(0, 3) && list->item(0, 3)->text() == "1 [Y]"; }, 5000));
  double nx = 0, ny = 0;
  app.Cutter().Mcc()->GetOrigin1(&nx, &ny);
  // The origin moved by the located offset (the fit's image of the design origin), so
  // the refit from the shifted measurements finds none left.
  EXPECT_GT(std::hypot(nx - ox, ny - oy), 0.01);
  EXPECT_NEAR(locator.m_GlobalMarks1.m_dOffsetX, 0, 0.01);
  EXPECT_NEAR(locator.m_GlobalMarks1.m_dOffsetY, 0, 0.01);
  for (int i = 0; i < 4; ++i) {
    double x = 0, y = 0;
    ASSERT_TRUE(locator.MapPoint(locator.m_GlobalMarks1.DesignX(i), locator.m_GlobalMarks1.DesignY(i), x, y, nullptr));
    const TPoint2d truth = Displaced(locator.m_GlobalMarks1.DesignX(i), locator.m_GlobalMarks1.DesignY(i));
    EXPECT_NEAR(x + nx, truth.x + ox, 0.005) << i;
    EXPECT_NEAR(y + ny, truth.y + oy, 0.005) << i;
  }
  const std::vector<IPromptService::TPrompt> asked = prompts.Prompts();
  for (size_t i = promptsBefore; i < asked.size(); ++i) ADD_FAILURE() << "unexpected box: " << asked[i].text;
  machine.ClearFiducials();
}

// A double click on a mark's number in the panel's list sends the camera over that
// mark; the "bind template" box (1542) is stored in GlobalPara.ini at once.
TEST_F(LocatorEndToEnd, ADoubleClickOnAMarkNumberMovesTheCameraAndTheBindBoxIsStored) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  CMainFrame& frame = program.Frame();
  // The bind box is a setting: an operator's panel keeps it locked.
  ASSERT_TRUE(shell::test::LogInAsAdministrator(frame));
  CCorvaneApp& app = program.App();
  const std::string gerber = (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
  ASSERT_EQ(program.OpenDocumentFile(gerber), 1);
  QCoreApplication::processEvents();
  std::vector<Handle(DVDrill)> drills;
  for (const auto& block : program.Doc().m_jobData.m_blockData.m_seqBlocks)
    for (const Handle(GxEntity)& e : block->m_seqDrill) {
      Handle(DVDrill) d = Handle(DVDrill)::DownCast(e);
      if (!d.IsNull() && d->LinkId() != 0) drills.push_back(d);
    }
  ASSERT_GE(drills.size(), 4u);
  const size_t n = drills.size();
  for (const Handle(DVDrill)& d : {drills[0], drills[n / 3], drills[2 * n / 3], drills[n - 1]}) d->m_nLayerId = 7;
  auto* homeButton = frame.Panel()->Control(1038);
  ASSERT_NE(homeButton, nullptr);
  QTest::mouseClick(static_cast<QAbstractButton*>(homeButton), Qt::LeftButton);
  ASSERT_TRUE(shell::test::WaitUntil(
      [&] { return app.GetRunState().IsIdle() && !frame.Control()->Buttons().homing; }, 120000));
  CMarkLocator& locator = app.Locator();
  locator.RebuildMarkList();
  ASSERT_GE(locator.BuildMarkList(1), 3);
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  auto* list = frame.findChild<QTableWidget*>("1034");
  ASSERT_NE(list, nullptr);
  locator.RefreshMarkList();
  ASSERT_TRUE(shell::test::WaitUntil([&] { return list->rowCount() >= 3; }, 5000)) << list->rowCount();
  // The list's double click on row 3's number cell, as the table reports it.
  emit list->cellDoubleClicked(2, 0);
  const double tx = locator.m_GlobalMarks1.DesignX(2) - locator.m_dCamOffsetX + locator.m_dLastDevX;
  const double ty = locator.m_GlobalMarks1.DesignY(2) - locator.m_dCamOffsetY + locator.m_dLastDevY;
  double x = 0, y = 0;
  EXPECT_TRUE(shell::test::WaitUntil(
      [&] {
        double third = 0, fourth = 0;
        app.Cutter().Mcc()->GetPosition1(&x, &y, &third, &fourth);
        return std::fabs(x - tx) <= 0.01 && std::fabs(y - ty) <= 0.01;
      },
      30000))
      << "the camera stands at (" << x << ", " << y << "), not over mark 3 (" << tx << ", " << ty << ")";

  auto* bind = qobject_cast<QAbstractButton*>(frame.Panel()->Control(1542));
  ASSERT_NE(bind, nullptr);
  const bool before = bind->isChecked();
  QTest::mouseClick(bind, Qt::LeftButton, {}, QPoint(5, bind->height() / 2));
  ASSERT_NE(bind->isChecked(), before);
  EXPECT_EQ(app.Params().GlobalPara.Info.UseMarkPointBindMode.Get(), before ? 0 : 1);
  EXPECT_EQ(platform::profile::GetInt(home.Path() / "GlobalPara.ini", "SYSTEM", "UseMarkPointBindMode", -1),
            before ? 0 : 1);
}

}  // namespace
