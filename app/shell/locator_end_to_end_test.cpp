// The program's one mark locator as the operator reaches it: installed in the executor
// and the panel, its marks taken from the Mark layer of a split board and shown in the
// panel's list 1034, the list's context menu, the vision window's operation mode and
// the loading dialog.

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <algorithm>
#include <cmath>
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
#include "app/factory/factory_services.h"
#include "app/motion/mcc.h"
#include "app/shell/core/message_ids.h"
#include "app/vision/locator.h"
#include "platform/machine/machine.h"
#include "platform/varnel/sim_controller.h"

namespace {

class LocatorEndToEnd : public shell::test::ProgramTest {
 protected:
  void TearDown() override {
    // The simulated machine is process-wide: the next test starts unhomed, without marks.
    platform::machine::Machine::Instance().ClearFiducials();
    platform::varnel::SimController::ResetAll();
    platform::machine::Machine::Instance().Reset();
    ProgramTest::TearDown();
  }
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

// The board as it lies on the machine: shifted, turned 0.05 degrees and stretched 0.02 %.
TPoint2d Displaced(double x, double y) {
  const double r = 0.05 * 3.14159265358979323846 / 180, k = 1.0002;
  return {k * (x * std::cos(r) - y * std::sin(r)) + 0.30, k * (x * std::sin(r) + y * std::cos(r)) - 0.20};
}

TEST_F(LocatorEndToEnd, HomeThenAutoLocateFindsTheDisplacedBoard) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  CMainFrame& frame = program.Frame();
  CCorvaneApp& app = program.App();
  auto* factory = frame.findChild<CFactoryServices*>();
  ASSERT_NE(factory, nullptr);
  factory->Records().Rights.SetLevel(USER_ADMIN);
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

  CMarkLocator& locator = app.Locator();
  locator.RebuildMarkList();
  ASSERT_EQ(locator.BuildMarkList(1), 4);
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

}  // namespace
