// What the program does to its surroundings as it starts and closes: the desktop
// launcher is renewed at start, and closing waits for a fly that is still flying.

#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <string>

#include "app/executor/cutter.h"
#include "app/executor/fly_scan_2d.h"
#include "app/params/para_store.h"
#include "app/shell/core/desktop_shortcut.h"
#include "app/shell/core/message_ids.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_program.h"
#include "app/shell/main_frame.h"
#include "app/shell/program_test_fixture.h"

namespace {

using shell::test::ReadFile;
using shell::test::WriteFile;

class StartAndCloseEndToEnd : public shell::test::QuietProgramOnRealClockTest {
 protected:
  void SetUp() override {
    QuietProgramOnRealClockTest::SetUp();
    desktop = home / "desk top";
    ::setenv("XDG_DESKTOP_DIR", desktop.c_str(), 1);
  }
  void TearDown() override {
    QuietProgramOnRealClockTest::TearDown();
    shell::test::KeepOffTheDesktop();
  }
  std::filesystem::path Launcher() const { return desktop / "Corvane.desktop"; }
  void StartAndEnd() {
    program = std::make_unique<CCorvaneProgram>(options);
    ASSERT_TRUE(program->Start());
    program->Frame().m_bExitWithoutAsking = 1;
    program.reset();
  }
  std::filesystem::path desktop;
};

// A start writes the launcher of the running program; a later start renews its own.
TEST_F(StartAndCloseEndToEnd, EveryStartRenewsTheDesktopLauncher) {
  std::filesystem::create_directories(desktop);
  WriteFile(home / "Corvane.ico", "icon");
  StartAndEnd();
  ASSERT_TRUE(std::filesystem::is_regular_file(Launcher()));
  const std::string text = ReadFile(Launcher());
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  EXPECT_NE(text.find("Exec=\"" + self + "\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Path=" + home.Path().string() + "\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Icon=" + (home / "Corvane.ico").string() + "\n"), std::string::npos) << text;

  // An old launcher of the program's own points elsewhere: the next start renews it.
  std::string old = text;
  old.replace(old.find("Exec="), 5, "Exec=/opt/old/Corvane ");
  WriteFile(Launcher(), old);
  StartAndEnd();
  EXPECT_EQ(ReadFile(Launcher()), text);
}

// A file of the launcher's name that the program did not write, or a link, is left as
// it is; a desktop folder that is not there is not made.
TEST_F(StartAndCloseEndToEnd, TheLauncherNeverReplacesWhatIsNotItsOwn) {
  StartAndEnd();
  EXPECT_FALSE(std::filesystem::exists(desktop)) << "no desktop folder is made";

  std::filesystem::create_directories(desktop);
  const std::string users = "[Desktop Entry]\nType=Application\nName=Corvane\nExec=/usr/local/bin/my-corvane\n";
  WriteFile(Launcher(), users);
  StartAndEnd();
  EXPECT_EQ(ReadFile(Launcher()), users);

  std::filesystem::remove(Launcher());
  const std::filesystem::path target = home / "elsewhere.txt";
  WriteFile(target, "kept");
  std::filesystem::create_symlink(target, Launcher());
  StartAndEnd();
  EXPECT_TRUE(std::filesystem::is_symlink(Launcher()));
  EXPECT_EQ(ReadFile(target), "kept");
}

// Closing while a two-dimensional fly still flies stops it and waits for it before the
// controller and scanner are closed under it.
TEST_F(StartAndCloseEndToEnd, ClosingWaitsForARunningFly) {
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  CCorvaneApp& app = program->App();
  CParaStore& params = app.Params();
  params.DevicePara.Info.SupportFlyCut = 1;
  params.DevicePara.Info.FlyCutType = 1;
  params.FlyCutPara.Info.UseOnTheFly = 1;
  params.FlyCutPara.Info.ScannerSizeX = 500;
  params.FlyCutPara.Info.ScannerSizeY = 500;
  const std::string gerber =
      (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
  ASSERT_EQ(program->OpenDocumentFile(gerber), 1);
  DVCutter& cutter = app.Cutter();
  // One pass of layer 1, handed to the executor as a run hands it.
  TLayerCutTable layers = cutter.CutParameters();
  layers[1].RepeatCnt = 1;
  layers[1].MarkSpeed = 100;
  layers[1].JumpSpeed = 1000;
  cutter.SetCutParameters(layers);
  // Every contour marked to cut, as the panel's "全选" marks them.
  ASSERT_TRUE(program->Frame().PanelCommand(1046));
  // A fly that the job which started it has left behind.
  ASSERT_EQ(cutter.OpenFly2D(), 1);
  cutter.CollectFly2DDrills(0);
  ASSERT_EQ(cutter.AddDrillsToFly2D(), 1);
  CFlyScan2DMgr& fly = cutter.FlyScan2D();
  ASSERT_EQ(fly.Prepare(), 1) << fly.Errors().GetErrString();
  ASSERT_EQ(fly.StartFly(), 1);
  ASSERT_TRUE(cutter.IsFlyRunning());
  program->Frame().m_bExitWithoutAsking = 1;
  program->Frame().close();
  EXPECT_FALSE(cutter.IsFlyRunning()) << "the devices were closed under a running fly";
}

}  // namespace
