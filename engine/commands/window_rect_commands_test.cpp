/*
 * Runs ZOOM, PRINT and RASTER by their command numbers, with scripted dialogs in place of real
 * ones. The dialogs take their answers from a list and record what they were shown, so a test can
 * follow the loop from dialog to clicks and back. The tests also check what a command leaves
 * behind: the cross-hair, the print preview, the message boxes and the kept settings.
 */
#include <filesystem>

#include "engine/commands/command_test_support.h"
#include "engine/commands/window_rect_commands.h"
#include "engine/view/printer.h"

namespace {

class WindowRectTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    SetCommandDialogs(&dialogs);
  }
  // The installed pointer refers to a member of this fixture, so it is cleared before the fixture
  // is destroyed.
  void TearDown() override {
    SetCommandDialogs(nullptr);
    CommandTest::TearDown();
  }
  GxScriptedCommandDialogs dialogs;
};

TEST_F(WindowRectTest, ZoomGivesTheSameViewForCornersInEitherOrder) {
  Show();
  GxExtents views[2];
  const CGePoint corners[2][2] = {{{100, 50}, {300, 200}}, {{300, 200}, {100, 50}}};
  for (int i = 0; i < 2; ++i) {
    // Both runs must start from the same view, or the final views could not be compared.
    win->ZoomBox({0, 0, 400, 300});
    ASSERT_TRUE(win->ExecCommand(421, 0));
    EXPECT_EQ(win->CmdPrompt(), u" " + GetLangStr(u"CMD_ZOOM") + u" ");
    // Read while the first corner is awaited, to compare with the state after the second click.
    const bool crosshair = win->CrosshairShown();
    Click(corners[i][0]);
    EXPECT_FALSE(win->CrosshairShown()) << "hidden between the clicks";
    Click(corners[i][1]);
    EXPECT_EQ(win->CrosshairShown(), crosshair);
    EXPECT_EQ(win->RunningCommand(), nullptr);
    views[i] = win->VisibleRect();
  }
  EXPECT_EQ(views[0], views[1]);
  // The view may show more than the picked rectangle but must contain its width.
  EXPECT_LE(views[0].xMin, 100.0 + 1e-9);
  EXPECT_GE(views[0].xMax, 300.0 - 1e-9);
  EXPECT_EQ(win->GetRecentCommand(0), 0) << "ZOOM is never recorded";
}

TEST_F(WindowRectTest, EscapeBetweenTheClicksBringsTheCrosshairBack) {
  Show();
  ASSERT_TRUE(win->ExecCommand(421, 0));
  Click({100, 100});
  // No second corner arrives, so the cross-hair can come back only through Finish.
  Escape();
  EXPECT_TRUE(win->CrosshairShown());
}

TEST_F(WindowRectTest, PrintWithModeOneAsksNoDialog) {
  Show();
  EXPECT_TRUE(win->ExecCommand(3, 1));
  EXPECT_TRUE(dialogs.printWindowsSeen.empty());
  EXPECT_EQ(win->RunningCommand(), nullptr);
}

TEST_F(WindowRectTest, PrintPickThenCancelKeepsThePickedWindow) {
  Show();
  // The first dialog asks for a pick; the 0 cancels the one that reopens after it.
  dialogs.printAnswers = {GxCommandDialogs::kPick, 0};
  ASSERT_TRUE(win->ExecCommand(3, 0));
  ASSERT_NE(win->RunningCommand(), nullptr);
  // The upper right corner comes first, so the stored window also proves the sorting.
  Click({250, 200});
  Click({50, 40});
  EXPECT_EQ(win->RunningCommand(), nullptr);
  ASSERT_EQ(dialogs.printWindowsSeen.size(), 2u);
  EXPECT_EQ(dialogs.printWindowsSeen[1], (GxExtents{50, 40, 250, 200})) << "the reopened dialog shows the pick";
  EXPECT_EQ(win->printRecord.window, (GxExtents{50, 40, 250, 200}));
  EXPECT_FALSE(win->PrintPreview());
}

TEST_F(WindowRectTest, PrintPreviewStaysUntilCancelled) {
  Show();
  dialogs.printAnswers = {GxCommandDialogs::kPreview};
  win->printRecord.window = {0, 0, 100, 100};
  EXPECT_TRUE(win->ExecCommand(3, 0));
  // The command has ended by now, yet the preview it switched on stays.
  EXPECT_TRUE(win->PrintPreview());
  EXPECT_FALSE(win->ExecCommand(202, 0)) << "only print and cancel pass in preview";
  ASSERT_EQ(boxes.asked.size(), 1u);
  EXPECT_TRUE(win->ExecCommand(1003, 0));
  EXPECT_FALSE(win->PrintPreview());
}

// The preview zooms to the window's paper (here A3 lying, while the printer holds
// upright A4) so that the paper frame it draws is in sight.
TEST_F(WindowRectTest, PrintPreviewZoomsToTheWindowsPaper) {
  Show();
  // The printer is shared by the whole process, so a copy is kept and put back at the end.
  const CPrinter kept = ThePrinter();
  ThePrinter() = CPrinter{};
  ASSERT_TRUE(win->SetPaperSize(420, 297));
  dialogs.printAnswers = {GxCommandDialogs::kPreview};
  win->printRecord.window = {0, 0, 100, 100};
  // At scale 1 the paper frame measures the same in drawing units as the sheet, 420 x 297.
  win->printRecord.scale = 1;
  EXPECT_TRUE(win->ExecCommand(3, 0));
  ASSERT_TRUE(win->PrintPreview());
  const GxExtents seen = win->VisibleRect();
  // The paper frame runs from (0, 0) to (420, 297).
  EXPECT_LE(seen.xMin, 0);
  EXPECT_LE(seen.yMin, 0);
  EXPECT_GE(seen.xMax, 420);
  EXPECT_GE(seen.yMax, 297);
  // Half of 420. The printer's upright A4, 210 wide, would put the centre at 105 instead.
  EXPECT_NEAR((seen.xMin + seen.xMax) / 2, 210, 1e-6);
  EXPECT_NEAR((seen.yMin + seen.yMax) / 2, 148.5, 1e-6);
  EXPECT_TRUE(win->ExecCommand(1003, 0));
  ThePrinter() = kept;
}

// The proposed file lies in the engine's own folder (where the library is), not
// in the last folder a file dialog used.
TEST_F(WindowRectTest, RasterProposesItsFileInTheEnginesFolder) {
  const std::u16string savedProgram = gx::Library().programFolder;
  const std::u16string savedLast = gx::Library().lastFolder;
  // The two folders differ so that the path shown to the dialog tells which one was used. They are
  // set before the command is run, because its constructor builds the proposed path.
  gx::Library().programFolder = u"/opt/engine";
  gx::Library().lastFolder = u"/data/last-drawings";
  Show();
  dialogs.rasterAnswers = {0};  // cancelled
  win->ExecCommand(4, 0);
  // Put back before the assertions, as a failed ASSERT leaves the test at once.
  gx::Library().programFolder = savedProgram;
  gx::Library().lastFolder = savedLast;
  ASSERT_EQ(dialogs.rasterSeen.size(), 1u);
  EXPECT_EQ(dialogs.rasterSeen[0].file, u"/opt/engine/Image001.bmp");
}

TEST_F(WindowRectTest, RasterOffersScreenDensityThenThePickedRegionAndWritesTheFile) {
  Show();
  win->ZoomBox({0, 0, 800, 600});  // two units per pixel
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "cmd_raster_test.bmp";
  // A file left by an earlier run would satisfy the exists check below.
  std::filesystem::remove(file);
  // The window hands out the object it will run, so settings changed through this pointer are the
  // ones the dialog gets.
  CCmd_RASTERIZE* raster = dynamic_cast<CCmd_RASTERIZE*>(win->FindCommandById(4));
  ASSERT_NE(raster, nullptr);
  raster->Settings().file = file.u16string();
  dialogs.rasterAnswers = {GxCommandDialogs::kPick, GxCommandDialogs::kPrint};
  ASSERT_TRUE(win->ExecCommand(4, 0));
  ASSERT_EQ(dialogs.rasterSeen.size(), 1u);
  // At two units per pixel this is 0.5.
  EXPECT_DOUBLE_EQ(dialogs.rasterSeen[0].density, 1.0 / win->Scale());
  Click({100, 100});
  Click({300, 200});
  EXPECT_EQ(win->RunningCommand(), nullptr);
  ASSERT_EQ(dialogs.rasterSeen.size(), 2u);
  EXPECT_EQ(dialogs.rasterSeen[1].rect.xMin, 100.0);
  EXPECT_TRUE(std::filesystem::exists(file));
  ASSERT_EQ(boxes.asked.size(), 1u);
  // The success message must name the written file.
  EXPECT_NE(boxes.asked[0].text.find(file.u16string()), std::u16string::npos);
  std::filesystem::remove(file);

  // A file that cannot be written is reported; the settings stay.
  raster->Settings().file = u"/nonexistent-folder/x.bmp";
  // One answer is enough: the rectangle and density are still those of the first run.
  dialogs.rasterAnswers = {GxCommandDialogs::kPrint};
  // A failed write shows up in the message box, not in this result.
  EXPECT_TRUE(win->ExecCommand(4, 0));
  ASSERT_EQ(boxes.asked.size(), 2u);
  EXPECT_EQ(boxes.asked[1].text, GetLangStr(u"RASTER_ERROR"));
  EXPECT_EQ(raster->Settings().rect.xMax, 300.0);
}

}  // namespace
