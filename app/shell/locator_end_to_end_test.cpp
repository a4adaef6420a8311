// The program's one mark locator as the operator reaches it: installed in the executor
// and the panel, its marks taken from the Mark layer of a split board and shown in the
// panel's list 1034, the list's context menu, the vision window's operation mode and
// the loading dialog.

#include <QAbstractButton>
#include <QTableWidget>
#include <QTest>

#include "app/cam/drill.h"
#include "app/executor/cutter.h"
#include "app/process/process_control.h"
#include "app/process/process_dialog.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_doc.h"
#include "app/shell/corvane_view.h"
#include "app/shell/dialog_registry.h"
#include "app/shell/frame_event_hub.h"
#include "app/shell/frame_user_level.h"
#include "app/shell/main_frame.h"
#include "app/shell/program_test_fixture.h"
#include "app/res/view_commands.h"
#include "app/vision/locator.h"

namespace {

using LocatorEndToEnd = shell::test::ProgramTest;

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

  const std::string gerber = (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
  ASSERT_EQ(program.OpenDocumentFile(gerber), 1);
  QCoreApplication::processEvents();
  // Four contours of the board become its fiducials on the Mark layer.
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
  locator.RebuildMarkList();
  EXPECT_EQ(locator.BuildMarkList(1), 4);
  auto* list = program.Frame().findChild<QTableWidget*>("1034");
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(shell::test::WaitUntil([&] { return list->rowCount() == 4; }, 5000));
  EXPECT_EQ(list->item(0, 3)->text().toStdString(), "1 [N]");
  EXPECT_EQ(app.Companion().Marks.Get().size(), 4u) << "the job stores its marks";

  // Selecting a row in the list selects it in the locator; the context menu's delete
  // removes it (the program's administrator has right 310).
  list->selectRow(1);
  EXPECT_EQ(locator.List().Selected(), 1);
  program.Frame().Panel()->onCommand(32946, false);
  ASSERT_TRUE(shell::test::WaitUntil([&] { return list->rowCount() == 3; }, 5000));
  EXPECT_EQ(locator.m_GlobalMarks1.m_nMarkCount, 3);

  // Reset 1031 empties the list and releases the contours.
  program.Frame().Panel()->onCommand(1031, false);
  QCoreApplication::processEvents();
  ASSERT_TRUE(shell::test::WaitUntil([&] { return list->rowCount() == 0; }, 5000));
}

}  // namespace
