// The vision set-up windows as the operator reaches them: the focus search and the
// grid calibration from their ribbon commands, the camera tab of the device sheet,
// the locate-module selection window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTableWidget>
#include <QTest>
#include <filesystem>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <cmath>
#include <mutex>

#include "app/cam/block.h"
#include "app/cam/drill.h"
#include "app/cam/layer.h"
#include "app/camfiles/job_data.h"
#include "app/devices/laser.h"
#include "app/executor/compensation_tables.h"
#include "app/executor/cutter.h"
#include "app/factory/factory_services.h"
#include "app/motion/mcc.h"
#include "app/motion/vision_device.h"
#include "app/process/process_control.h"
#include "app/process/process_dialog.h"
#include "app/res/view_commands.h"
#include "app/settings/device_sheet.h"
#include "app/settings/sharpness_focus_dialog.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_doc.h"
#include "app/shell/corvane_program.h"
#include "app/shell/corvane_view.h"
#include "app/shell/dialog_registry.h"
#include "app/shell/frame_event_hub.h"
#include "app/shell/frame_ribbon.h"
#include "app/shell/main_frame.h"
#include "app/shell/program_test_fixture.h"
#include "app/motion/device_factory.h"
#include "app/vision/dialogs/vision_dialogs.h"
#include "app/vision/locator.h"
#include "platform/core/profile.h"
#include "platform/machine/machine.h"
#include "platform/serial/scripted_peer.h"
#include "platform/varnel/sim_controller.h"

namespace {

// Shared tools for tests that drive the whole program through its windows. A control is found by
// its number, which is its object name, and operated with mouse and key events, so the tests take
// the same way through signals and enabled states as an operator.
class VisionDialogsEndToEnd : public shell::test::ProgramTest {
 protected:
  // The simulated machine and controllers are shared by the whole process. Marks, offsets and
  // obstacles left by one test would show up in the next, so they are cleared here, also when a
  // test ended early on a failed assertion.
  void TearDown() override {
    platform::machine::Machine::Instance().ClearFiducials();
    platform::varnel::SimController::ResetAll();
    platform::machine::Machine::Instance().Reset();
    ProgramTest::TearDown();
  }
  template <class T = QWidget>
  static T* Find(QWidget* root, int id) {
    // Searches the whole tree below root. The result is null when no widget has that number or
    // when it is of another type than T, so the type asked for has to fit the control.
    return root->findChild<T*>(QString::number(id));
  }
  static void Type(QLineEdit* edit, const QString& text) {
    // Selecting the old text first makes the typed keys replace it. Keys rather than setText let
    // the field's validator and its edit signals take part.
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }
  static void Click(QWidget* root, int id) { QTest::mouseClick(Find<QPushButton>(root, id), Qt::LeftButton); }
  /// The settings sheet's camera tab, opened from the view and unlocked with the
  /// settings password, as the operator does.
  static void OpenUnlockedCameraTab(CCorvaneProgram& program, CCameraSettingDialog*& page) {
    program.View().Dispatch(ID_BTN_CAMERA_PARA);
    auto* sheet = dynamic_cast<CDeviceParameterDlg*>(program.View().Dialogs().Find("CDeviceParameterDlg"));
    ASSERT_NE(sheet, nullptr);
    page = dynamic_cast<CCameraSettingDialog*>(sheet->Page(CDeviceParameterDlg::kCamera));
    ASSERT_NE(page, nullptr);
    // The click below opens a modal prompt and returns only when that is closed, so the answer has
    // to be queued beforehand. The timer fires in the prompt's own event loop. If another modal
    // window is up, or none, it leaves things alone. The page is handed back through a parameter
    // because ASSERT needs a void function.
    QTimer::singleShot(0, [] {
      QWidget* prompt = QApplication::activeModalWidget();
      if (!prompt || prompt->objectName() != "476") return;
      Find<QLineEdit>(prompt, 1507)->setText("mop947");
      QTest::mouseClick(Find<QPushButton>(prompt, 1376), Qt::LeftButton);
    });
    Click(page, 1376);
  }
  // Looks through all prompts since the test began, not just the latest. A text that was already
  // shown once therefore proves nothing about a second click; tests that need this compare the
  // number of prompts.
  bool Asked(const std::string& text) const {
    for (const auto& p : prompts.Prompts())
      if (p.text == text) return true;
    return false;
  }
};

// Follows the line count through a good and a bad step. Step 3 gives three lines over the range
// the window opens with; step 0 would never reach the end, so the window refuses it and sets the
// count to -1, which in turn blocks the start button.
TEST_F(VisionDialogsEndToEnd, TheFocusSearchCountsItsLinesAndRefusesBadRanges) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program.Frame()));
  EXPECT_TRUE(CDialogRegistry::Instance().IsRegistered(IDD_AUTOFOCUS));
  program.View().Dispatch(ID_BTN_AUTOFOCUS);
  auto* dialog = dynamic_cast<CAutoFocusDialog*>(program.View().Dialogs().Find("CAutoFocusDialog"));
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(dialog->isVisible());
  Type(Find<QLineEdit>(dialog, 1104), "3");
  Click(dialog, 1128);
  EXPECT_EQ(Find<QLineEdit>(dialog, 1126)->text(), "3");
  Type(Find<QLineEdit>(dialog, 1104), "0");
  Click(dialog, 1128);
  EXPECT_EQ(dialog->Lines(), -1);
  EXPECT_TRUE(Asked("数据无效 确保 [END>START]"));
  Click(dialog, 1);
  EXPECT_TRUE(Asked("测试线数无效")) << "the run is refused until recalculated";
  EXPECT_FALSE(dialog->IsRunning());
  dialog->grab().save(QString::fromStdString((home / "auto_focus_dialog.png").string()));
}

// Runs the calibration from the measurement to its use. A known distortion is laid into the
// simulated plate, the window has to measure it, the written table has to load, and a block move
// has to differ by the distortion at its target.
TEST_F(VisionDialogsEndToEnd, TheGridCalibrationMeasuresTheSimulatedPlateAndWritesTheZoneTable) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  CCorvaneApp& app = program.App();
  auto* home_ = program.Frame().Panel()->Control(1038);
  ASSERT_NE(home_, nullptr);
  QTest::mouseClick(static_cast<QAbstractButton*>(home_), Qt::LeftButton);
  // Homing runs on its own after the click. Both conditions are needed: the run state has to be
  // idle and the panel's homing flag down before the platform may be given to the calibration.
  ASSERT_TRUE(shell::test::WaitUntil(
      [&] { return app.GetRunState().IsIdle() && !program.Frame().Control()->Buttons().homing; }, 120000));

  program.View().Dispatch(ID_BTN_DISTRICTCALI);
  auto* dialog = dynamic_cast<CPlatTwoDimensionCaliDlg*>(program.View().Dialogs().Find("CPlatTwoDimensionCaliDlg"));
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(dialog->isVisible());
  // Three rows and four columns, 5 mm apart in X and 4 mm in Y, from the base point (60, 80).
  Type(Find<QLineEdit>(dialog, 1311), "3");
  Type(Find<QLineEdit>(dialog, 1309), "4");
  Type(Find<QLineEdit>(dialog, 1303), "5");
  Type(Find<QLineEdit>(dialog, 1305), "4");
  Type(Find<QLineEdit>(dialog, 3327), "60");
  Type(Find<QLineEdit>(dialog, 3328), "80");
  // The plate's marks where a slightly distorted platform shows them.
  const auto field = [](double x, double y) { return TPoint2d{0.0004 * (x - 60), -0.0003 * (y - 80) + 0.002}; };
  platform::machine::Machine& machine = platform::machine::Machine::Instance();
  machine.ClearFiducials();
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) {
      // Columns run towards larger X and rows towards smaller Y. The last mark, row 2 and column
      // 3, has the nominal place (75, 72) and lies off it by 0.0004 * 15 = 0.006 in X and 0.0003 *
      // 8 + 0.002 = 0.0044 in Y.
      const double x = 60 + 5 * c, y = 80 - 4 * r;
      const TPoint2d d = field(x, y);
      machine.AddFiducial({x + d.x, y + d.y, "grid"});
    }
  Click(dialog, 1294);
  const bool ended = shell::test::WaitUntil([&] { return !dialog->IsRunning(); }, 60000);
  // A run that hangs is reported with the number of measured points and the window's log. It is
  // then stopped and waited for, so the worker has ended before the program is taken down.
  if (!ended) {
    int measured = 0;
    for (const TGridPoint& p : dialog->Grid().Points()) measured += p.measured ? 1 : 0;
    ADD_FAILURE() << "measured " << measured << "\n" << Find<QTextEdit>(dialog, 1288)->toPlainText().toStdString();
    Click(dialog, 1009);
    ASSERT_TRUE(shell::test::WaitUntil([&] { return !dialog->IsRunning(); }, 60000));
    return;
  }
  // The end of the run can leave updates queued for the window, which are delivered here before
  // the results are read.
  QCoreApplication::processEvents();
  ASSERT_TRUE(dialog->Grid().AllMeasured());
  for (const TGridPoint& p : dialog->Grid().Points()) {
    const TPoint2d d = field(p.nominalX, p.nominalY);
    EXPECT_NEAR(p.deviationX, d.x, 0.001) << p.row << "," << p.column;
    EXPECT_NEAR(p.deviationY, d.y, 0.001) << p.row << "," << p.column;
  }
  Click(dialog, 1314);
  // The file is read back through a separate table, which checks what was written rather than what
  // the window still holds in memory.
  CDistrictCaliTable table;
  ASSERT_TRUE(table.Load((home / "DistCaliPara.dat").string())) << table.LastError();
  EXPECT_EQ(table.Rows(), 3);
  EXPECT_EQ(table.Columns(), 4);
  dialog->grab().save(QString::fromStdString((home / "grid_calibration_dialog.png").string()));
  machine.ClearFiducials();

  // The next job: once the settings are read again with the grid correction on, a block's
  // platform target is moved by the deviation the calibration measured there.
  auto& dev = app.Params().DevicePara.Info;
  dev.UseTwoDimensionCali = 1;
  dev.DistCaliFile = std::string("DistCaliPara.dat");
  // LoadAll reads the settings from their files again, so a switch set in memory alone would be
  // lost. It has to be saved first.
  ASSERT_TRUE(app.Params().DevicePara.Save());
  app.Params().LoadAll();
  ASSERT_EQ(app.Params().DevicePara.Info.UseTwoDimensionCali.Get(), 1) << "the written table loads";
  ASSERT_EQ(app.Cutter().DistrictTable().Rows(), 3);
  app.Params().Settings.Info.BlockWidth = 1;
  app.Params().Settings.Info.BlockHeight = 1;
  double ox = 0, oy = 0;
  ASSERT_NE(app.Cutter().ServingMcc(), nullptr);
  app.Cutter().ServingMcc()->GetOrigin1(&ox, &oy);
  DVBlock block;
  // A block's centre is given relative to the origin. Taking the origin off puts the target at
  // machine position (74, 73), which lies inside the measured grid of X 60 to 75 and Y 72 to 80.
  block.m_fCenterX = 74 - ox;
  block.m_fCenterY = 73 - oy;
  // Sends the move and waits until two readings 150 ms apart agree within 1e-7. The last reading
  // starts at 1e9, so the first pass cannot pass for a standstill.
  const auto reach = [&] {
    app.Cutter().MoveToBlock(nullptr, block, 1);
    TPoint2d last{1e9, 1e9}, now{0, 0};
    shell::test::WaitUntil(
        [&] {
          QTest::qWait(150);
          app.Cutter().GetPlatformPosition(&now.x, &now.y);
          const bool still = std::fabs(now.x - last.x) < 1e-7 && std::fabs(now.y - last.y) < 1e-7;
          last = now;
          return still;
        },
        30000);
    return now;
  };
  // The same block is approached with and without the correction, so all other parts of the move
  // cancel out in the difference. At (74, 73) it should be 0.0004 * 14 = 0.0056 mm in X and 0.0003
  // * 7 + 0.002 = 0.0041 mm in Y.
  app.Params().DevicePara.Info.UseTwoDimensionCali = 0;
  const TPoint2d plain = reach();
  app.Params().DevicePara.Info.UseTwoDimensionCali = 1;
  const TPoint2d corrected = reach();
  const TPoint2d d = field(74, 73);
  EXPECT_NEAR(plain.x - corrected.x, d.x, 0.001);
  EXPECT_NEAR(plain.y - corrected.y, d.y, 0.001);
  EXPECT_GT(std::fabs(plain.x - corrected.x), 0.004) << "the correction is there at all";
}

// Follows one offset from the locked page to the stored parameter, then checks that moving a light
// slider reaches the controller without a save.
TEST_F(VisionDialogsEndToEnd, TheCameraTabIsLockedUntilThePasswordAndSavesTheOffsets) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program.Frame()));
  CCorvaneView& view = program.View();
  view.Dispatch(ID_BTN_CAMERA_PARA);
  auto* sheet = dynamic_cast<CDeviceParameterDlg*>(view.Dialogs().Find("CDeviceParameterDlg"));
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->CurrentPage(), CDeviceParameterDlg::kCamera);
  auto* page = dynamic_cast<CCameraSettingDialog*>(sheet->Page(CDeviceParameterDlg::kCamera));
  ASSERT_NE(page, nullptr) << "the camera page is installed in the sheet";
  ASSERT_TRUE(page->isVisible());
  EXPECT_FALSE(Find(page, 1179)->isEnabled());
  QTimer::singleShot(0, [] {
    QWidget* prompt = QApplication::activeModalWidget();
    if (!prompt || prompt->objectName() != "476") return;
    Find<QLineEdit>(prompt, 1507)->setText("mop947");
    QTest::mouseClick(Find<QPushButton>(prompt, 1376), Qt::LeftButton);
  });
  Click(page, 1376);
  ASSERT_TRUE(Find(page, 1179)->isEnabled());
  // The two states are compared with each other rather than with a fixed value, so the check holds
  // whichever way the settings have the switch.
  EXPECT_EQ(Find(page, 1587)->isEnabled(), Find<QCheckBox>(page, 1581)->isChecked())
      << "offsets 2 and 3 follow the dual-offset switch";
  Type(Find<QLineEdit>(page, 1179), "12.5");
  Click(page, 1773);
  EXPECT_DOUBLE_EQ(program.App().Params().DevicePara.Info.OBSC_X.Get(), 12.5);
  EXPECT_TRUE(Asked("保存成功"));
  // Light 1 at full level: the controller's PWM at 100 % (newer firmware only).
  if (program.App().Cutter().IsMccFirmwareAfter20200925()) {
    platform::varnel::SimController::Get(1).ClearLog();
    Find<QSlider>(page, 2095)->setValue(255);
    Find<QSlider>(page, 2095)->setValue(128);
    // The log is searched for the two commands instead of being compared as a whole, as other
    // commands may reach the controller meanwhile. Level 128 of 255 is sent as 50 percent.
    const std::vector<std::string> log = platform::varnel::SimController::Get(1).Log();
    EXPECT_NE(std::find(log.begin(), log.end(), "EPWM 50000,100"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "EPWM 50000,50"), log.end());
  } else {
    ADD_FAILURE() << "the simulated controller's firmware is older than the PWM lights";
  }
  page->grab().save(QString::fromStdString((home / "camera_page.png").string()));
}

// A machine with a light controller (HavePowerLight, on COM7): the camera tab's sliders
// set its channels PowerLightCh and PowerLightCh2, not the controller's PWM outputs.
TEST_F(VisionDialogsEndToEnd, TheCameraTabsLightSlidersDriveTheLightController) {
  // A serial device played by the test. It takes lines ending in CR LF and gives empty answers;
  // the variable set next leads the program's COM7 to it, which has to be in place before the
  // program starts and opens its ports.
  platform::serial::ScriptedPeer light([](const std::string&) { return std::string(); }, "\r\n");
  ::setenv("CORVANE_COM7", light.DevicePath().c_str(), 1);
  // These settings are read when the program starts, so they go into the file before the program
  // object is made.
  for (const auto& [key, value] : {std::pair{"HavePowerLight", "1"}, std::pair{"PowerLightPort", "7"},
                                   std::pair{"PowerLightCh", "3"}, std::pair{"PowerLightCh2", "4"}})
    ASSERT_TRUE(platform::profile::WriteString(home / "PrefDev.ini", "CCD", key, value));
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program.Frame()));
  CCorvaneView& view = program.View();
  view.Dispatch(ID_BTN_CAMERA_PARA);
  auto* sheet = dynamic_cast<CDeviceParameterDlg*>(view.Dialogs().Find("CDeviceParameterDlg"));
  ASSERT_NE(sheet, nullptr);
  auto* page = dynamic_cast<CCameraSettingDialog*>(sheet->Page(CDeviceParameterDlg::kCamera));
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(Find(page, 2095)->isVisible()) << "the light controls show with a light controller";
  // Starting the program and opening the page may already send light commands. Waiting for the
  // line to fall silent and then counting gives a clean mark from which the sliders' own requests
  // are taken.
  platform::serial::ScriptedPeer::WaitAllIdle(2000);
  const size_t before = light.Requests().size();
  platform::varnel::SimController::Get(1).ClearLog();
  Find<QSlider>(page, 2095)->setValue(200);
  Find<QSlider>(page, 2098)->setValue(60);
  platform::serial::ScriptedPeer::WaitAllIdle(2000);
  const std::vector<std::string> requests = light.Requests();
  ASSERT_GE(requests.size(), before);
  // The channel number becomes a letter: channel 3 is C and channel 4 is D. The level goes out as
  // it stands on the slider, 200 and 60, not as a percentage as it does on the controller's
  // outputs.
  EXPECT_EQ(std::vector<std::string>(requests.begin() + static_cast<std::ptrdiff_t>(before), requests.end()),
            (std::vector<std::string>{"SCHC=200\r\n", "SCHD=60\r\n"}));
  for (const std::string& line : platform::varnel::SimController::Get(1).Log())
    EXPECT_EQ(line.rfind("EPWM", 0), std::string::npos) << line;
  EXPECT_EQ(program.App().Params().DevicePara.Info.PowerLightValue.Get(), 200);
  EXPECT_EQ(program.App().Params().DevicePara.Info.PowerLightValue2.Get(), 60);
  ::unsetenv("CORVANE_COM7");
}

// Opens two windows that depend on the mode of the job: the selection opens in any case but
// refuses its command outside local locating, while the second needs block mode and the toggle
// first.
TEST_F(VisionDialogsEndToEnd, TheLocateModuleSelectionOpensFromItsCommand) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  program.View().Dispatch(ID_BTN_SELECT_CUT_DRILL);
  auto* dialog = dynamic_cast<CSelectLocatorModuleDlg*>(program.View().Dialogs().Find("CSelectLocatorModuleDlg"));
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  Click(dialog, 1400);
  EXPECT_TRUE(Asked("不是局部定位模式，此操作无效"));
  // In block mode the locate-module toggle offers "Add to module".
  program.Doc().m_jobData.m_nBlockMode = 2;
  // The toggle comes before the add command, because adding is offered once the view is in the
  // locate-module state.
  program.View().Dispatch(ID_BTN_ENTEREXITLOCATEMODULE);
  program.View().Dispatch(ID_ADDTOLOCATEMODULE);
  auto* add = dynamic_cast<CAddToLocateModuleDlg*>(program.View().Dialogs().Find("CAddToLocateModuleDlg"));
  ASSERT_NE(add, nullptr);
  EXPECT_TRUE(add->isVisible());
  EXPECT_EQ(Find<QLineEdit>(add, 1358)->text(), "2");
}

}  // namespace

namespace {

// The locator reaches the panel and the controller through function hooks that the program fills
// in at start. The test checks that the five are set, then calls two of them directly and looks
// for the effect at the far end.
TEST_F(VisionDialogsEndToEnd, TheRepeatWorkersPanelActionsReachThePanelAndTheController) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  CMarkLocator::TPanelHooks& hooks = program.App().Locator().Panel();
  for (bool installed : {static_cast<bool>(hooks.pressPause), static_cast<bool>(hooks.pressStop),
                         static_cast<bool>(hooks.processingStopped), static_cast<bool>(hooks.enableJogAndLocate),
                         static_cast<bool>(hooks.setOutputBit)})
    EXPECT_TRUE(installed);
  DVCutter& cutter = program.App().Cutter();
  ASSERT_NE(cutter.Factory(), nullptr);
  platform::varnel::SimController::Get(1).ClearLog();
  hooks.setOutputBit(2, true);
  const std::vector<std::string> log = platform::varnel::SimController::Get(1).Log();
  // The expected text comes from the factory in use, so the test does not fix the wording of the
  // output command but only that the one for output 2, switched on, was sent.
  EXPECT_NE(std::find(log.begin(), log.end(), cutter.Factory()->GetOutputCmd(2, 1)), log.end());
  hooks.enableJogAndLocate(false);
  // The hook may be called from a worker, so its effect on the panel can arrive as a queued event.
  // Events are run before the button is looked at, here and after switching it on again.
  QCoreApplication::processEvents();
  EXPECT_FALSE(program.Frame().Panel()->Control(1003)->isEnabled());
  hooks.enableJogAndLocate(true);
  QCoreApplication::processEvents();
  EXPECT_TRUE(program.Frame().Panel()->Control(1003)->isEnabled());
}

}  // namespace

namespace {

// Takes the AOI window through reading the position, switching its offset, saving, and saving when
// the file cannot be written.
TEST_F(VisionDialogsEndToEnd, ThePanelsAoiButtonOpensTheAoiWindowOnAnAoiMachine) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  CCorvaneApp& app = program.App();
  app.Params().DevicePara.Info.HaveAoiCheck = 1;
  ASSERT_TRUE(program.Frame().PanelCommand(1377));
  auto* dialog = program.Frame().Panel()->findChild<CAoiParaDlg*>("CAoiParaDlg");
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  double x = 0, y = 0;
  ASSERT_TRUE(app.Cutter().GetPlatformPosition(&x, &y));
  Click(dialog, 1584);
  // The fields show the platform position with its sign turned, to three decimals: a platform at
  // 12.5 would read -12.500.
  EXPECT_EQ(Find<QLineEdit>(dialog, 2217)->text(), QString::number(-x, 'f', 3));
  EXPECT_EQ(Find<QLineEdit>(dialog, 2218)->text(), QString::number(-y, 'f', 3));
  Find<QCheckBox>(dialog, 2222)->setChecked(true);
  EXPECT_EQ(app.Locator().m_bUseAoiOffset, 1) << "the camera moves read the flag at once";
  Type(Find<QLineEdit>(dialog, 2219), "10");
  Click(dialog, 1612);
  EXPECT_DOUBLE_EQ(app.Params().DevicePara.Info.AoiImageWidth.Get(), 10);
  EXPECT_TRUE(Asked("保存成功"));
  // A failed save shows nothing: a folder stands where the settings file was.
  std::filesystem::remove(home / "PrefDev.ini");
  // With a directory of the same name in its place, the settings file can be neither opened nor
  // created, which makes the save fail whatever rights the test runs with.
  std::filesystem::create_directory(home / "PrefDev.ini");
  // An earlier save has already shown its message, so the test compares the number of prompts
  // before and after instead of asking for the text.
  const std::size_t shown = prompts.Prompts().size();
  Click(dialog, 1612);
  EXPECT_EQ(prompts.Prompts().size(), shown) << "nothing shown after a failed save";
  EXPECT_FALSE(Asked("保存失败"));
  std::filesystem::remove(home / "PrefDev.ini");
  // The second press has to find the window that exists already. Counting the children shows that
  // no second one was made.
  ASSERT_TRUE(program.Frame().PanelCommand(1377));
  EXPECT_EQ(program.Frame().Panel()->findChildren<CAoiParaDlg*>().size(), 1) << "made once, shown again";
}

}  // namespace

namespace {

// Checks the place, angle and number of each label without drawing any: the hook that makes the
// text marks is replaced by one that writes down its inputs.
TEST_F(VisionDialogsEndToEnd, TheAoiWindowNumbersTheFramesOfABlockSplitJob) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  CCorvaneApp& app = program.App();
  app.Params().DevicePara.Info.HaveAoiCheck = 1;
  ASSERT_TRUE(program.Frame().PanelCommand(1377));
  auto* dialog = program.Frame().Panel()->findChild<CAoiParaDlg*>("CAoiParaDlg");
  ASSERT_NE(dialog, nullptr);
  // Every text-mark request records the inputs it was handed.
  std::vector<std::tuple<std::string, double, double, double>> asked;
  auto& code = app.Params().QRCodePara.Info;
  // The window passes each label through the shared code parameters and overwrites them for the
  // next one, so they have to be copied at the moment of the request.
  program.Frame().Hub()->Hooks().makeCodeMarks = [&](int kind) {
    if (kind == 2) asked.emplace_back(code.QRCodeSourceData.Get(), code.MarkCodePosX.Get(), code.MarkCodePosY.Get(), code.RotAngle.Get());
  };
  DVJobData& job = program.Doc().m_jobData;
  // Mode 1 is a job without blocks, for which the window refuses to number and must not send a
  // single request.
  job.m_nBlockMode = 1;
  Click(dialog, 2519);
  EXPECT_TRUE(Asked("未分块不能显示编号"));
  EXPECT_TRUE(asked.empty());

  // A 25 mm frame along X and a 60 mm frame along Y on the AOI layer, and a cut on
  // another layer that is no frame.
  Handle(DVLayer) layer = job.GetCurrentImage()->m_seqLayers.IsEmpty() ? nullptr : job.GetCurrentImage()->m_seqLayers.First();
  // A fresh job may have no layer yet. One is made and appended in that case, so the drills below
  // have a place to go.
  if (layer.IsNull()) {
    layer = new DVLayer;
    job.GetCurrentImage()->m_seqLayers.Append(layer);
  }
  // The layer number is set on the drill itself. All three drills sit in the same layer object, so
  // the window has to go by the drill's own number to tell frames from cuts.
  const auto addDrill = [&](int layerId, std::initializer_list<TPoint2d> points) {
    Handle(DVDrill) d = new DVDrill;
    for (const TPoint2d& p : points) d->AddOutlineLineVertex(p);
    d->m_nLayerId = layerId;
    layer->m_seqDrill.Append(d);
  };
  addDrill(19, {{125, 101}, {100, 101}});
  addDrill(3, {{0, 0}, {0, 80}});
  addDrill(19, {{151, 50}, {151, -10}});
  job.m_nBlockMode = 2;
  Type(Find<QLineEdit>(dialog, 2219), "10");
  Type(Find<QLineEdit>(dialog, 2220), "10");
  Click(dialog, 2519);
  // With pictures of 10 mm the 25 mm line takes three frames and the 60 mm line six, nine in all.
  // The 80 mm line on layer 3 adds none.
  ASSERT_EQ(asked.size(), 9u);
  EXPECT_EQ(asked[0], std::make_tuple(std::string("1-1"), 105.0, 101.0, 90.0));
  // The first line is drawn from right to left but numbered from its lower end: frames 100 to 110,
  // 110 to 120 and the rest, 120 to 125, whose centre is 122.5. A frame line along X gets its text
  // turned by 90 degrees.
  EXPECT_EQ(asked[2], std::make_tuple(std::string("1-3"), 122.5, 101.0, 90.0));
  // Numbering goes on across the lines: the second line, from Y -10 to 50, begins with 1-4 at -5.
  // The ninth label, at 45, is already 2-1.
  EXPECT_EQ(asked[3], std::make_tuple(std::string("1-4"), 151.0, -5.0, 0.0));
  EXPECT_EQ(asked[8], std::make_tuple(std::string("2-1"), 151.0, 45.0, 0.0));
}

// The counterpart of the test above with the real mark maker in place: the labels have to arrive
// in the job as contours on layer 7 and on the canvas.
TEST_F(VisionDialogsEndToEnd, TheAoiLabelsAreMarkedOnTheMarkLayer) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  CCorvaneApp& app = program.App();
  app.Params().DevicePara.Info.HaveAoiCheck = 1;
  ASSERT_TRUE(program.Frame().PanelCommand(1377));
  auto* dialog = program.Frame().Panel()->findChild<CAoiParaDlg*>("CAoiParaDlg");
  ASSERT_NE(dialog, nullptr);
  DVJobData& job = program.Doc().m_jobData;
  Handle(DVLayer) layer = job.GetCurrentImage()->GetCurrentLayer();
  Handle(DVDrill) frame = new DVDrill;
  for (const TPoint2d& p : {TPoint2d{100, 101}, TPoint2d{125, 101}}) frame->AddOutlineLineVertex(p);
  frame->m_nLayerId = 19;
  layer->m_seqDrill.Append(frame);
  job.m_nBlockMode = 2;
  Type(Find<QLineEdit>(dialog, 2219), "10");
  Type(Find<QLineEdit>(dialog, 2220), "10");
  Click(dialog, 2519);

  // Three labels (1-1, 1-2, 1-3 at x 105, 115, 122.5 on y 101), each a few contours.
  std::vector<Handle(DVDrill)> marks;
  // Goes through all images and layers of the job, so the labels are found wherever they were put.
  // The cast is null for entities that are not drills, and these are passed over.
  for (const Handle(DVImage)& image : job.m_seqImages)
    for (const Handle(DVLayer)& l : image->m_seqLayers)
      for (const Handle(GxEntity)& e : l->m_seqDrill)
        if (Handle(DVDrill) d = Handle(DVDrill)::DownCast(e); !d.IsNull() && d->m_nLayerId == 7) marks.push_back(d);
  ASSERT_GE(marks.size(), 9u) << "the label texts' contours on the Mark layer";
  for (const Handle(DVDrill)& d : marks) EXPECT_NE(d->m_hEntity, nullptr) << "drawn";
  for (const double x : {105.0, 115.0, 122.5}) {
    bool near = false;
    for (const Handle(DVDrill)& d : marks) {
      const TBoundRect r = d->GetOutsideRect(1);
      // A label consists of several contours, each with a centre of its own a little off the
      // middle of the text. One contour within 4 mm in both directions is taken as proof that the
      // label stands there.
      near = near || (std::fabs((r.fMinX + r.fMaxX) / 2 - x) < 4 && std::fabs((r.fMinY + r.fMaxY) / 2 - 101) < 4);
    }
    EXPECT_TRUE(near) << "a label at " << x;
  }
}

}  // namespace

namespace {

// A fibre source that records what the focus search sets on it.
class CFocusRecordingFibre : public XILaser {
 public:
  // Writes into a list owned by the test, which must therefore exist for as long as the laser is
  // being set. Each call succeeds, so the run goes through to its end.
  explicit CFocusRecordingFibre(std::vector<std::string>* calls) : m_calls(calls) {}
  int Init() override { return 1; }
  int Open() override { return 1; }
  int Close() override { return 1; }
  void Attach(const TRS232Para&) override {}
  XIRS232* GetLink() override { return nullptr; }
  const char* GetName() override { return "LASER_JPT_FIBER"; }
  int SetFrequency(int hz) override { return Note("F" + std::to_string(hz)); }
  // The power is cut down to a whole number for the record, so 40.0 is written as P40.
  int SetPower(double percent) override { return Note("P" + std::to_string(static_cast<int>(percent))); }
  int SetBurst(int count) override { return Note("B" + std::to_string(count)); }

 private:
  int Note(const std::string& call) {
    // The focus search sets the laser from its worker, so the entries are guarded. The test reads
    // the list without the lock, after the run has ended.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls->push_back(call);
    return 1;
  }
  std::mutex m_mutex;
  std::vector<std::string>* m_calls;
};

// Compares the complete sequence of laser calls. The parameters give 30 for the frequency and 40
// for the power; the laser is set in Hz, hence F30000. The pulse count 5 is sent once as the
// burst, ahead of the two lines.
TEST_F(VisionDialogsEndToEnd, TheFocusSearchSetsUpAFibreLaserForEveryLine) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program.Frame()));
  CCorvaneApp& app = program.App();
  auto& c = app.Params().ControlPara.Info;
  c.Freq = 30;
  c.Power = 40;
  c.PowerTurnOver = 0;
  c.Pulse = 5;
  app.Params().DevicePara.Info.UseDoubleLaser = 0;
  std::vector<std::string> calls;
  // The cutter takes over the recording laser before the window is opened, so the whole set-up of
  // the run goes to it.
  app.Cutter().SetLaser(std::make_unique<CFocusRecordingFibre>(&calls));
  program.View().Dispatch(ID_BTN_AUTOFOCUS);
  auto* dialog = dynamic_cast<CAutoFocusDialog*>(program.View().Dialogs().Find("CAutoFocusDialog"));
  ASSERT_NE(dialog, nullptr);
  Type(Find<QLineEdit>(dialog, 1095), "2");
  Click(dialog, 1128);
  // The count is checked before the run, because the expected list holds one pair of frequency and
  // power for each line.
  ASSERT_EQ(dialog->Lines(), 2);
  Click(dialog, 1);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog->IsRunning(); }, 60000));
  EXPECT_EQ(calls, (std::vector<std::string>{"B5", "F30000", "P40", "F30000", "P40"}))
      << "burst once, then frequency and power in each of the two lists";
}

}  // namespace

namespace {

// Closes the circle of the automatic offset: the simulated camera is put at a known place beside
// the scanner, the page has to find that place by engraving and looking, and a move by the found
// offset has to bring the camera over the engraving.
TEST_F(VisionDialogsEndToEnd, TheCameraTabEngravesACircleAndFindsTheCameraOffset) {
  using platform::machine::Machine;
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program.Frame()));
  CCorvaneApp& app = program.App();
  auto* homeButton = program.Frame().Panel()->Control(1038);
  ASSERT_NE(homeButton, nullptr);
  QTest::mouseClick(static_cast<QAbstractButton*>(homeButton), Qt::LeftButton);
  ASSERT_TRUE(shell::test::WaitUntil(
      [&] { return app.GetRunState().IsIdle() && !program.Frame().Control()->Buttons().homing; }, 120000));
  // The camera sits 3 mm right of and 2 mm below the scanner field's centre.
  Machine::Instance().SetCameraOffset(3, -2);
  // Strokes are collected for the whole life of the machine. Clearing them leaves just those of
  // this engraving for the size and centre below.
  Machine::Instance().ClearMarked();

  CCameraSettingDialog* page = nullptr;
  // An ASSERT inside the helper ends the helper alone. This wrapper ends the test as well, so page
  // is not used when it was not found.
  ASSERT_NO_FATAL_FAILURE(OpenUnlockedCameraTab(program, page));
  ASSERT_TRUE(Find(page, 2509)->isEnabled());
  // The scale is 100 pixels per mm, the figure 1 mm in size and engraved once. Both offsets start
  // at 0, so that a found value cannot be one that was there before.
  Type(Find<QLineEdit>(page, 1165), "100");
  Type(Find<QLineEdit>(page, 1206), "1");
  Type(Find<QLineEdit>(page, 1233), "1");
  Type(Find<QLineEdit>(page, 1179), "0");
  Type(Find<QLineEdit>(page, 1186), "0");
  // The square is chosen on purpose, to show that the automatic offset changes it to a circle.
  Find<QRadioButton>(page, 1238)->setChecked(true);

  // Automatic offset: a circle is engraved where the platform stands (the square is
  // turned into one) off the window thread, the camera goes over it and recognises it.
  // The simulated camera's mark goes there before the run: added once the engraving
  // was seen to end, it raced the page's own wait before the picture.
  double fx = 0, fy = 0;
  Machine::Instance().StagePosition(fx, fy);
  Machine::Instance().AddFiducial({fx, fy, "engraving"});
  Click(page, 2509);
  EXPECT_TRUE(page->IsWorking()) << "the engraving runs on the page's worker";
  ASSERT_TRUE(QTest::qWaitFor([&] { return !page->IsWorking(); }, 60000)) << "the worker ends";
  const std::vector<platform::machine::MarkedVector> marked = Machine::Instance().Marked();
  ASSERT_GT(marked.size(), 10u) << "the machine marks";
  // The box around all strokes gives the size and centre of the figure without regard to how many
  // short strokes make up the circle. It starts inside out, so the first stroke sets all four
  // sides.
  double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
  for (const auto& v : marked) {
    x0 = std::min({x0, v.x0, v.x1});
    y0 = std::min({y0, v.y0, v.y1});
    x1 = std::max({x1, v.x0, v.x1});
    y1 = std::max({y1, v.y0, v.y1});
  }
  EXPECT_NEAR(x1 - x0, 1, 0.05) << "a circle of 1 mm";
  EXPECT_NEAR(y1 - y0, 1, 0.05);
  // The mark for the camera was laid down before the engraving. The two have to coincide within 2
  // micrometres, or the offset found would belong to another place; ASSERT ends the test in that
  // case.
  ASSERT_NEAR((x0 + x1) / 2, fx, 2e-3) << "the circle is engraved where the camera finds the mark";
  ASSERT_NEAR((y0 + y1) / 2, fy, 2e-3);
  QCoreApplication::processEvents();
  EXPECT_TRUE(Find<QRadioButton>(page, 1239)->isChecked()) << "the shape stays a circle";
  EXPECT_TRUE(Find(page, 2509)->isEnabled()) << "the buttons come back";
  double ox = 0, oy = 0;
  app.Cutter().ServingMcc()->GetOrigin1(&ox, &oy);
  // The page keeps the engraving place relative to the origin, so the origin is added to get the
  // machine position. The expected offset is the camera's true one plus the small difference
  // between that place and the mark; with none it would be exactly 3 and -2.
  const double sx = page->EngraveX() + ox, sy = page->EngraveY() + oy;
  EXPECT_NEAR(Find<QLineEdit>(page, 1179)->text().toDouble(), 3 + sx - fx, 2e-3);
  EXPECT_NEAR(Find<QLineEdit>(page, 1186)->text().toDouble(), -2 + sy - fy, 2e-3);

  // Camera 1 over the engraving with the found offset: the camera's axis on the mark.
  Click(page, 1201);
  double cx = 0, cy = 0;
  // The camera looks at the stage position plus its offset, so the stage has to stop at the mark
  // less (3, -2). The move goes on after the click, hence the wait.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        Machine::Instance().StagePosition(cx, cy);
        return std::fabs(cx + 3 - fx) < 2e-3 && std::fabs(cy - 2 - fy) < 2e-3;
      },
      30000))
      << "the camera stands at " << cx + 3 << ", " << cy - 2 << " for a mark at " << fx << ", " << fy;
}

// First recognition with an empty picture, which must leave the offset alone, then the scale
// measured on an existing mark with the laser unused.
TEST_F(VisionDialogsEndToEnd, AutomaticScaleWithoutEngravingMeasuresTheMarkUnderTheCamera) {
  using platform::machine::Machine;
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program.Frame()));
  CCorvaneApp& app = program.App();
  auto* homeButton = program.Frame().Panel()->Control(1038);
  ASSERT_NE(homeButton, nullptr);
  QTest::mouseClick(static_cast<QAbstractButton*>(homeButton), Qt::LeftButton);
  ASSERT_TRUE(shell::test::WaitUntil(
      [&] { return app.GetRunState().IsIdle() && !program.Frame().Control()->Buttons().homing; }, 120000));
  CCameraSettingDialog* page = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenUnlockedCameraTab(program, page));

  // Nothing under the camera: recognition gives no offset and says so.
  Type(Find<QLineEdit>(page, 1179), "1.5");
  Click(page, 1143);
  EXPECT_TRUE(Asked("识别失败，不能够获取偏移量"));
  EXPECT_EQ(Find<QLineEdit>(page, 1179)->text(), "1.5") << "the offset stays";

  // A mark right under the camera; the scale is measured 2 mm to each side of it.
  double sx = 0, sy = 0;
  Machine::Instance().StagePosition(sx, sy);
  Machine::Instance().AddFiducial({sx, sy, "mark"});
  Machine::Instance().ClearMarked();
  // Starting at 0 shows that the scale is measured: an unchanged field could not read 100 at the
  // end. The distance of 2 mm is the way to each side.
  Type(Find<QLineEdit>(page, 1165), "0");
  Type(Find<QLineEdit>(page, 2104), "2");
  Find<QCheckBox>(page, 1954)->setChecked(true);
  Click(page, 2103);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !page->IsWorking(); }, 60000));
  QCoreApplication::processEvents();
  // Between the two side positions the mark travels 4 mm, which the simulated camera shows as 400
  // pixels, hence 100 per mm.
  EXPECT_EQ(Find<QLineEdit>(page, 1165)->text(), "100.000") << "the simulated camera's 100 pixels per mm";
  EXPECT_TRUE(Machine::Instance().Marked().empty()) << "no laser without engraving";
}

// Three parts on one page: a refused repeat count, an engraving stopped while it runs, and the
// check of the centre with a cross. Homing is done just before the last part, the one that
// compares positions.
TEST_F(VisionDialogsEndToEnd, TheEngraveTestRunsOffTheWindowThreadStopsAndVerifiesTheCentre) {
  using platform::machine::Machine;
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program.Frame()));
  CCameraSettingDialog* page = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenUnlockedCameraTab(program, page));
  Type(Find<QLineEdit>(page, 1233), "0");
  Click(page, 1196);
  EXPECT_TRUE(Asked("重复次数要大于等于1"));
  EXPECT_FALSE(page->IsWorking());

  // A filled square engraved again and again: Start returns at once, Stop ends it early.
  Machine::Instance().ClearMarked();
  // Twenty repeats of a filled square of 4 mm make a run long enough to be stopped in the middle.
  Type(Find<QLineEdit>(page, 1233), "20");
  Type(Find<QLineEdit>(page, 1206), "4");
  Type(Find<QLineEdit>(page, 1234), "0.05");
  Find<QCheckBox>(page, 1937)->setChecked(true);
  Find<QRadioButton>(page, 1238)->setChecked(true);
  platform::varnel::SimController::Get(1).ClearLog();
  Click(page, 1196);
  ASSERT_TRUE(page->IsWorking());
  // Stop is pressed only once strokes have appeared. Pressed earlier it could end the run before
  // the laser was in use, and the test would show nothing about stopping it.
  ASSERT_TRUE(QTest::qWaitFor([] { return !Machine::Instance().Marked().empty(); }, 60000));
  Click(page, 1010);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !page->IsWorking(); }, 60000)) << "Stop ends the engraving";
  // The number of strokes is taken when the worker has ended and again 300 ms later. Lines still
  // waiting in the controller would show as a difference.
  const size_t stopped = Machine::Instance().Marked().size();
  QTest::qWait(300);
  EXPECT_EQ(Machine::Instance().Marked().size(), stopped) << "nothing marks after the stop";
  EXPECT_FALSE(Machine::Instance().Head(1).pwmOpen) << "the laser is off";
  EXPECT_EQ(shell::test::LaserOutputOpenings(), std::vector<std::string>{}) << "the list's laser lines engrave";

  // Verify centre: a cross whatever the shape, then camera 1 over it by offset 1.
  auto* homeButton = program.Frame().Panel()->Control(1038);
  QTest::mouseClick(static_cast<QAbstractButton*>(homeButton), Qt::LeftButton);
  CCorvaneApp& app = program.App();
  ASSERT_TRUE(shell::test::WaitUntil(
      [&] { return app.GetRunState().IsIdle() && !program.Frame().Control()->Buttons().homing; }, 120000));
  Machine::Instance().SetCameraOffset(3, -2);
  Machine::Instance().ClearMarked();
  // The offsets typed here agree with the simulated camera, so the camera has to come to stand
  // over the cross exactly.
  Type(Find<QLineEdit>(page, 1179), "3");
  Type(Find<QLineEdit>(page, 1186), "-2");
  Type(Find<QLineEdit>(page, 1206), "2");
  Click(page, 2067);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !page->IsWorking(); }, 120000));
  const auto cross = Machine::Instance().Marked();
  ASSERT_EQ(cross.size(), 2u) << "two strokes";
  // The first stroke runs along X and the second along Y. The middle of each along its own
  // direction gives one coordinate of the centre.
  const double fx = (cross[0].x0 + cross[0].x1) / 2, fy = (cross[1].y0 + cross[1].y1) / 2;
  EXPECT_NEAR(std::fabs(cross[0].x1 - cross[0].x0), 2, 1e-3);
  EXPECT_NEAR(std::fabs(cross[1].y1 - cross[1].y0), 2, 1e-3);
  double cx = 0, cy = 0;
  // The comparison adds the camera's offset to the stage position, so what is tested is where the
  // camera looks and not where the stage stands.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        Machine::Instance().StagePosition(cx, cy);
        return std::fabs(cx + 3 - fx) < 2e-3 && std::fabs(cy - 2 - fy) < 2e-3;
      },
      30000))
      << "the camera stands at " << cx + 3 << ", " << cy - 2 << " for a cross at " << fx << ", " << fy;
}

// Covers both directions between the Z axis and its fields, the switch that takes Z out of use,
// and the list that binds a camera to an offset.
TEST_F(VisionDialogsEndToEnd, TheCameraTabTakesAndMovesTheZValues) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program.Frame()));
  CCorvaneApp& app = program.App();
  // These four settings together give a machine whose Z moves on its ordinary axis. They are set
  // before the page is opened.
  app.Params().DevicePara.Info.HaveAxisZ = 1;
  app.Params().DevicePara.Info.AxisCtrlMode = 0;
  app.Params().GlobalPara.Info.NoUseAxisZ = 0;
  app.Params().GlobalPara.Info.IsCCDUseAxis6 = 0;
  program.View().Dispatch(ID_BTN_CAMERA_PARA);
  auto* sheet = dynamic_cast<CDeviceParameterDlg*>(program.View().Dialogs().Find("CDeviceParameterDlg"));
  ASSERT_NE(sheet, nullptr);
  auto* page = dynamic_cast<CCameraSettingDialog*>(sheet->Page(CDeviceParameterDlg::kCamera));
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(Find(page, 1395)->isEnabled()) << "locked until the password";
  QTimer::singleShot(0, [] {
    QWidget* prompt = QApplication::activeModalWidget();
    if (!prompt || prompt->objectName() != "476") return;
    Find<QLineEdit>(prompt, 1507)->setText("mop947");
    QTest::mouseClick(Find<QPushButton>(prompt, 1376), Qt::LeftButton);
  });
  Click(page, 1376);
  ASSERT_TRUE(Find(page, 1395)->isEnabled());
  EXPECT_EQ(Find(page, 1138)->isEnabled(), Find<QCheckBox>(page, 2506)->isChecked()) << "safe Z follows its check";

  Type(Find<QLineEdit>(page, 1222), "2.5");
  Click(page, 1395);
  DVCutter& cutter = app.Cutter();
  // Reads the height through the cutter at each call, so the wait below follows the axis while it
  // moves.
  const auto zNow = [&] {
    double x = 0, y = 0, z = 0;
    cutter.GetPlatformPosition(&x, &y, &z);
    return z;
  };
  EXPECT_TRUE(QTest::qWaitFor([&] { return std::fabs(zNow() - 2.5) < 1e-3; }, 20000)) << "Z now " << zNow();
  // The field is set to 0 first, so the 2.500 found afterwards must have come from the axis.
  Type(Find<QLineEdit>(page, 1162), "0");
  Click(page, 1134);
  EXPECT_EQ(Find<QLineEdit>(page, 1162)->text(), QString::number(zNow(), 'f', 3));
  EXPECT_EQ(Find<QLineEdit>(page, 1162)->text(), "2.500");

  // With the Z axis out of use the move does nothing.
  app.Params().GlobalPara.Info.NoUseAxisZ = 1;
  Type(Find<QLineEdit>(page, 1222), "4");
  Click(page, 1395);
  // Nothing reports that a move was left out, so the test gives one time to begin and then finds Z
  // at its old height.
  QTest::qWait(300);
  EXPECT_NEAR(zNow(), 2.5, 1e-3);

  // The camera types in the program's language, and the cameras bound to the offsets.
  auto* types = Find<QComboBox>(page, 1591);
  // The list counts its types from 0: ten entries, with number 9 in the last place.
  ASSERT_EQ(types->count(), 10);
  EXPECT_EQ(types->itemText(9), "9、Basler相机");
  auto* bound2 = Find<QComboBox>(page, 1583);
  ASSERT_EQ(bound2->count(), app.Cutter().Vision()->GetCameraCount());
  ASSERT_GE(bound2->count(), 2);
  // The camera in use is set to 0 beforehand, so that the change to 1 through the button can be
  // seen.
  app.Params().DevicePara.Info.UsingCCDID = 0;
  bound2->setCurrentIndex(1);
  Click(page, 1393);
  EXPECT_EQ(app.Params().DevicePara.Info.UsingCCDID.Get(), 1) << "the bound camera is the one in use";
  app.Params().GlobalPara.Info.NoUseAxisZ = 0;
  Click(page, 1773);
  // Choosing the camera and pressing the first button changes the camera in use; the binding to
  // the second offset is checked after the save.
  EXPECT_EQ(app.Params().DevicePara.Info.RightCCDID.Get(), 1);
}

}  // namespace

namespace {

// Checks that the sensor window is shown for the setting, locked like the other controls, and made
// a single time for two presses.
TEST_F(VisionDialogsEndToEnd, TheCameraTabOpensTheDisplacementSensorWindowOnce) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program.Frame()));
  program.App().Params().GlobalPara.Info.UseDisplacementSensor = 1;
  int made = 0;
  // Puts a plain widget in the place of the real window and counts how often it is made. The
  // function refers to a local variable, so it is unregistered before the test ends; otherwise a
  // later opening would write to a variable that is gone.
  CDialogRegistry::Instance().Register(487, [&made](QWidget* parent) {
    ++made;
    auto* w = new QWidget(parent);
    w->setObjectName("487");
    return w;
  });
  program.View().Dispatch(ID_BTN_CAMERA_PARA);
  auto* sheet = dynamic_cast<CDeviceParameterDlg*>(program.View().Dialogs().Find("CDeviceParameterDlg"));
  ASSERT_NE(sheet, nullptr);
  auto* page = dynamic_cast<CCameraSettingDialog*>(sheet->Page(CDeviceParameterDlg::kCamera));
  ASSERT_NE(page, nullptr);
  // Visible and enabled are separate questions here: the setting decides the first and the
  // password the second.
  ASSERT_TRUE(Find(page, 2051)->isVisible()) << "shown on a machine with the sensor";
  EXPECT_FALSE(Find(page, 2051)->isEnabled()) << "locked with the other inputs";
  QTimer::singleShot(0, [] {
    QWidget* prompt = QApplication::activeModalWidget();
    if (!prompt || prompt->objectName() != "476") return;
    Find<QLineEdit>(prompt, 1507)->setText("mop947");
    QTest::mouseClick(Find<QPushButton>(prompt, 1376), Qt::LeftButton);
  });
  Click(page, 1376);
  Click(page, 2051);
  Click(page, 2051);
  CDialogRegistry::Instance().Unregister(487);
  EXPECT_EQ(made, 1) << "made on first use, shown again later";
  auto* sensor = page->findChild<QWidget*>("487");
  ASSERT_NE(sensor, nullptr);
  EXPECT_TRUE(sensor->isVisible());
}

}  // namespace

namespace {

// The squares the focus search engraved, one per group of four strokes: centre and edge.
struct TFocusSquare {
  double cx = 0, cy = 0, edge = 0;
};
// Depends on the strokes being in the order of engraving, four to a square. An incomplete group at
// the end is dropped, so a run broken off inside a square counts its finished squares. The edge is
// measured along X alone.
std::vector<TFocusSquare> FocusSquares(const std::vector<platform::machine::MarkedVector>& marked) {
  std::vector<TFocusSquare> squares;
  for (size_t k = 0; k + 4 <= marked.size(); k += 4) {
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (size_t i = k; i < k + 4; ++i) {
      x0 = std::min({x0, marked[i].x0, marked[i].x1});
      y0 = std::min({y0, marked[i].y0, marked[i].y1});
      x1 = std::max({x1, marked[i].x0, marked[i].x1});
      y1 = std::max({y1, marked[i].y0, marked[i].y1});
    }
    squares.push_back({(x0 + x1) / 2, (y0 + y1) / 2, x1 - x0});
  }
  return squares;
}

// Adds the opening of the focus search and a reading of Z to the shared tools.
class FocusSearchEndToEnd : public VisionDialogsEndToEnd {
 protected:
  // Gives null both when the login fails and when the window is not found, so one check in the
  // test covers the two.
  CAutoFocusDialog* Open(CCorvaneProgram& program) {
    if (!shell::test::LogInAsAdministrator(program.Frame())) return nullptr;
    program.View().Dispatch(ID_BTN_AUTOFOCUS);
    return dynamic_cast<CAutoFocusDialog*>(program.View().Dialogs().Find("CAutoFocusDialog"));
  }
  static double ZNow(CCorvaneApp& app) {
    double z = 0;
    app.Cutter().GetAxisPosition(3, &z);
    return z;
  }
};

// One square per Z height, side by side along X at the XY step, engraved with the scanner's
// mark parameters of the settings; Z ends at the last height.
TEST_F(FocusSearchEndToEnd, EngravesOneSquarePerHeightSideBySideOnTheSimulatedMachine) {
  using platform::machine::Machine;
  // From 1 to 4 by 1 gives the heights 1, 2 and 3: the end of the range is not engraved, so there
  // are three lines and Z ends at 3.
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  CCorvaneApp& app = program.App();
  // An uncommon speed, so that strokes made at 321 must have taken it from the settings.
  app.Params().DevicePara.Info.MarkSpeed = 321;
  CAutoFocusDialog* dialog = Open(program);
  ASSERT_NE(dialog, nullptr);
  Type(Find<QLineEdit>(dialog, 1088), "1");
  Type(Find<QLineEdit>(dialog, 1095), "4");
  Type(Find<QLineEdit>(dialog, 1104), "1");
  Click(dialog, 1128);
  ASSERT_EQ(dialog->Lines(), 3);
  // The first field is the step along X and the second the line length: 4.8 * 2 / 3 gives the edge
  // of 3.2. The squares' centres lie at 0, 6.4 and 12.8 mm from the place where the stage stood at
  // the start.
  Type(Find<QLineEdit>(dialog, 1124), "6.4");
  Type(Find<QLineEdit>(dialog, 1131), "4.8");
  double sx = 0, sy = 0;
  Machine::Instance().StagePosition(sx, sy);
  Machine::Instance().ClearMarked();
  platform::varnel::SimController::Get(1).ClearLog();
  Click(dialog, 1);
  ASSERT_TRUE(dialog->IsRunning()) << "the engraving runs on the window's worker";
  ASSERT_TRUE(shell::test::WaitUntil([&] { return !dialog->IsRunning(); }, 120000));

  const std::vector<platform::machine::MarkedVector> marked = Machine::Instance().Marked();
  ASSERT_EQ(marked.size(), 12u) << "three squares of four strokes";
  const std::vector<TFocusSquare> squares = FocusSquares(marked);
  for (size_t l = 0; l < squares.size(); ++l) {
    EXPECT_NEAR(squares[l].edge, 3.2, 1e-3) << "an edge of two thirds of the line length";
    EXPECT_NEAR(squares[l].cx, sx + 6.4 * static_cast<double>(l), 2e-3) << "line " << l;
    EXPECT_NEAR(squares[l].cy, sy, 2e-3) << "line " << l;
  }
  for (const auto& v : marked) EXPECT_NEAR(v.speed, 321, 1) << "the mark speed of the settings";
  EXPECT_NEAR(ZNow(app), 3, 1e-3) << "Z at the last height";
  EXPECT_FALSE(Machine::Instance().Head(1).pwmOpen) << "the laser is off after the run";
  // The list of openings has to be empty: the laser is switched by the lines within the lists and
  // not by separate output commands.
  EXPECT_EQ(shell::test::LaserOutputOpenings(), std::vector<std::string>{}) << "the lists' laser lines engrave";
  EXPECT_EQ(Machine::Instance().AnalogOutput(1), 0) << "the analog power back to 0";
  const QString log = Find<QTextEdit>(dialog, 1110)->toPlainText();
  EXPECT_TRUE(log.contains("移动Z轴到Home点...")) << log.toStdString();
  EXPECT_TRUE(log.contains("写入振镜参数...")) << log.toStdString();
  // One entry for three lines shows that each progress message took the place of the one before,
  // and the last one is left standing.
  EXPECT_EQ(log.count("刻画进度"), 1) << "progress lines replace each other";
  EXPECT_TRUE(log.contains("刻画进度 3/3 测试线...")) << log.toStdString();
}

// Z runs onto its limit switch at 50 mm on its way to the third height (52 mm), short of
// it: the search ends there, unless the controller holds the axis's limit flag (M313),
// which lets it go on.
TEST_F(FocusSearchEndToEnd, TheZLimitEndsTheSearchUnlessTheLimitFlagIsHeld) {
  using platform::machine::Machine;
  // What a case expects: the state of M313, the number of finished squares and whether the
  // operator is told.
  struct TLimitCase {
    bool flagHeld;
    size_t squares;
    bool told;
  };
  for (const TLimitCase c : {TLimitCase{false, 2, true}, TLimitCase{true, 3, false}}) {
    SCOPED_TRACE(c.flagHeld ? "limit flag held" : "limit flag clear");
    // Both cases run in one test, so machine and controllers are reset by hand. Otherwise the
    // second program would start with Z on its limit switch.
    platform::varnel::SimController::ResetAll();
    Machine::Instance().Reset();
    // Prompts of the first case stay in the list. The number taken here marks where those of this
    // case begin, and the search below starts there.
    const size_t promptsBefore = prompts.Prompts().size();
    CCorvaneProgram program(options);
    ASSERT_TRUE(program.Start());
    platform::varnel::SimController::Get(1).SetVariable('M', 313, c.flagHeld ? 1 : 0);
    CAutoFocusDialog* dialog = Open(program);
    ASSERT_NE(dialog, nullptr);
    // From 40 to 55 by 6 gives the heights 40, 46 and 52. The first two lie below the switch at
    // 50, which explains the two squares of the case that stops.
    Type(Find<QLineEdit>(dialog, 1088), "40");
    Type(Find<QLineEdit>(dialog, 1095), "55");
    Type(Find<QLineEdit>(dialog, 1104), "6");
    Click(dialog, 1128);
    ASSERT_EQ(dialog->Lines(), 3);
    Machine::Instance().ClearMarked();
    Click(dialog, 1);
    ASSERT_TRUE(shell::test::WaitUntil([&] { return !dialog->IsRunning(); }, 120000));
    EXPECT_EQ(FocusSquares(Machine::Instance().Marked()).size(), c.squares);
    bool told = false;
    const auto asked = prompts.Prompts();
    for (size_t k = promptsBefore; k < asked.size(); ++k) told = told || asked[k].text == "轴碰到极限，寻找焦点结束";
    EXPECT_EQ(told, c.told);
    // Both cases end on the switch, also the one that engraves its third square: there Z stops at
    // 50 on the way to 52 and the run goes on from that height.
    EXPECT_NE(Machine::Instance().MotorStatus(3) & platform::machine::kStatusPositiveLimit, 0u)
        << "Z stands on its switch";
    EXPECT_FALSE(Machine::Instance().Head(1).pwmOpen) << "the laser is off at every end";
    program.Frame().m_bExitWithoutAsking = 1;
  }
}

// Sync and save: the chosen test point's height becomes the focus Z of the current head and,
// answered Yes, the camera's sharp-image Z too, in PrefDev.ini.
TEST_F(FocusSearchEndToEnd, SyncAndSaveStoresTheChosenHeight) {
  // From 2 to 5 by 0.5 gives six test points, of which index 3 stands for 2 + 3 * 0.5 = 3.5.
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  CAutoFocusDialog* dialog = Open(program);
  ASSERT_NE(dialog, nullptr);
  Type(Find<QLineEdit>(dialog, 1088), "2");
  Type(Find<QLineEdit>(dialog, 1095), "5");
  Type(Find<QLineEdit>(dialog, 1104), "0.5");
  Click(dialog, 1128);
  auto* points = Find<QComboBox>(dialog, 2177);
  ASSERT_EQ(points->count(), 6);
  points->setCurrentIndex(3);
  // Setting the index in code does not send activated, which Qt keeps for a choice made by the
  // user. The window listens for that signal, so the test sends it.
  emit points->activated(3);
  EXPECT_EQ(Find<QLineEdit>(dialog, 1162)->text(), "3.5000") << "test point 4 of 2 by 0.5";
  // No comes first: after a Yes the camera's height would already be 3.5 in the file, and the case
  // without it could not be told apart.
  for (const bool camera : {false, true}) {
    auto& dev = program.App().Params().DevicePara.Info;
    dev.ZFCC = 1.25;
    // The answer is laid ready before the click, because the question is asked and answered while
    // the click is being handled.
    prompts.ScriptAnswer(camera ? IPromptService::kYes : IPromptService::kNo);
    Click(dialog, 1612);
    const std::string saved = shell::test::ReadFile(home / "PrefDev.ini");
    EXPECT_NE(saved.find("HeadHeight=3.5"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("ZFCC=3.5") != std::string::npos, camera) << saved;
    EXPECT_TRUE(Asked("保存成功"));
  }
}

}  // namespace

namespace {

// The grid window's single-point commands: the camera over the base point and over a chosen
// point, that point measured again where the camera stands, and the written table applied to
// the executor's zone correction.
TEST_F(VisionDialogsEndToEnd, TheGridCalibrationMeasuresAPointAgainAndAppliesTheTable) {
  using platform::machine::Machine;
  // One session in the order an operator would work: choose a base point, measure, repeat a single
  // point, fail to find one, write, apply, and finally apply a damaged file.
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  CCorvaneApp& app = program.App();
  QTest::mouseClick(static_cast<QAbstractButton*>(program.Frame().Panel()->Control(1038)), Qt::LeftButton);
  ASSERT_TRUE(shell::test::WaitUntil(
      [&] { return app.GetRunState().IsIdle() && !program.Frame().Control()->Buttons().homing; }, 120000));
  // The camera 2 mm right of and 1 mm below the scanner's centre, as the settings know it.
  auto& dev = app.Params().DevicePara.Info;
  // The same offset goes into the settings and into the simulated machine. If the two differed,
  // the camera would come to stand beside the points by the difference.
  dev.OBSC_X = 2;
  dev.OBSC_Y = -1;
  Machine::Instance().SetCameraOffset(2, -1);
  // Asks the simulated machine where the camera looks, independently of the program's own offset
  // and origin, and gives the move up to 30 s.
  const auto cameraAt = [](double x, double y) {
    return shell::test::WaitUntil(
        [&] {
          double cx = 0, cy = 0;
          Machine::Instance().CameraPosition(cx, cy);
          return std::fabs(cx - x) < 2e-3 && std::fabs(cy - y) < 2e-3;
        },
        30000);
  };

  program.View().Dispatch(ID_BTN_DISTRICTCALI);
  auto* dialog = dynamic_cast<CPlatTwoDimensionCaliDlg*>(program.View().Dialogs().Find("CPlatTwoDimensionCaliDlg"));
  ASSERT_NE(dialog, nullptr);
  Click(dialog, 1323);
  EXPECT_TRUE(Asked("没有选中的项目")) << "no point chosen yet";
  Type(Find<QLineEdit>(dialog, 3327), "60");
  Type(Find<QLineEdit>(dialog, 3328), "80");
  Click(dialog, 3330);
  EXPECT_TRUE(cameraAt(60, 80)) << "the camera over the base point";

  // A row of two points, measured on the plate.
  Type(Find<QLineEdit>(dialog, 1311), "1");
  Type(Find<QLineEdit>(dialog, 1309), "2");
  Type(Find<QLineEdit>(dialog, 1303), "5");
  Machine::Instance().ClearFiducials();
  // Against the nominal places (60, 80) and (65, 80) the marks are off by (0.004, 0.002) and
  // (0.003, -0.001).
  Machine::Instance().AddFiducial({60.004, 80.002, "grid"});
  Machine::Instance().AddFiducial({65.003, 79.999, "grid"});
  Click(dialog, 1294);
  ASSERT_TRUE(shell::test::WaitUntil([&] { return !dialog->IsRunning(); }, 60000));
  QCoreApplication::processEvents();
  ASSERT_TRUE(dialog->Grid().AllMeasured());
  EXPECT_NEAR(dialog->Grid().Points()[1].deviationX, 0.003, 1e-3);

  // The second point again: the plate was knocked, its mark now lies elsewhere.
  Machine::Instance().ClearFiducials();
  Machine::Instance().AddFiducial({65.012, 79.978, "grid"});
  auto* list = Find<QTableWidget>(dialog, 1298);
  // Rows count from 0, so this is the second point. The camera goes to its nominal place, not to
  // the mark; the reading is then the new distance between the two, 0.012 and -0.022.
  list->selectRow(1);
  Click(dialog, 1323);
  ASSERT_TRUE(cameraAt(65, 80)) << "the camera over the chosen point";
  Click(dialog, 1322);
  EXPECT_NEAR(dialog->Grid().Points()[1].deviationX, 0.012, 1e-3);
  EXPECT_NEAR(dialog->Grid().Points()[1].deviationY, -0.022, 1e-3);
  EXPECT_EQ(list->item(1, 3)->text(), "(0.012,-0.022)");
  // Measuring a point moves the selection on to the next, and after the last one it starts again
  // at the top. The row therefore has to be selected again for the next reading.
  EXPECT_EQ(list->currentRow(), 0) << "the selection wraps to the first point";
  // Nothing under the camera: the point stays as it was, and the operator is told.
  Machine::Instance().ClearFiducials();
  list->selectRow(1);
  Click(dialog, 1322);
  // The message counts points from 1, so row 1 appears as number 2. The deviation keeps the value
  // of the last good reading.
  EXPECT_TRUE(Asked("手动识别失败:No.[2]\n"));
  EXPECT_NEAR(dialog->Grid().Points()[1].deviationX, 0.012, 1e-3);

  // Written and applied: the executor's zone correction holds the new deviations at once.
  Click(dialog, 1314);
  // Writing touches the file alone. The executor keeps its empty table until the second button
  // loads the file into it.
  EXPECT_EQ(app.Cutter().DistrictTable().Rows(), 0) << "not before it is applied";
  Click(dialog, 1024);
  ASSERT_EQ(app.Cutter().DistrictTable().Rows(), 1);
  ASSERT_EQ(app.Cutter().DistrictTable().Columns(), 2);
  const std::vector<TDistrictCaliRecord> points = app.Cutter().DistrictTable().Points();
  ASSERT_EQ(points.size(), 2u);
  EXPECT_NEAR(points[1].dx, 0.012, 1e-3);
  EXPECT_NEAR(points[1].dy, -0.022, 1e-3);

  // A damaged file: refused, the correction switched off for this session, the table kept.
  shell::test::WriteFile(home / "DistCaliPara.dat", "2,2\n1,9,0,0,0,0\n");
  dev.UseTwoDimensionCali = 1;
  // The file just written announces two by two points but has a single record, with a column
  // outside that size. The settings are read before the click, so that it can be shown afterwards
  // that they were not saved.
  const std::string settingsBefore = shell::test::ReadFile(home / "PrefDev.ini");
  Click(dialog, 1024);
  EXPECT_TRUE(Asked("区域校正文件加载失败，禁用区域校正功能!"));
  EXPECT_EQ(dev.UseTwoDimensionCali.Get(), 0);
  // A failed load must leave the earlier table whole, with its single row, though the correction
  // itself is switched off.
  EXPECT_EQ(app.Cutter().DistrictTable().Rows(), 1) << "the table applied before stays";
  EXPECT_EQ(shell::test::ReadFile(home / "PrefDev.ini"), settingsBefore) << "switched off in memory only";
}

}  // namespace

namespace {

// 显示相机 on the ribbon: the camera's window comes up with the picture of what lies under
// the camera (the plate, a pad and the crosshair), and follows the stage.
TEST_F(VisionDialogsEndToEnd, TheCameraCommandShowsThePictureUnderTheCamera) {
  using platform::machine::Machine;
  // Follows the picture from the ribbon button to the label on the screen, then moves the stage to
  // show that the picture is live.
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  double cx = 0, cy = 0;
  // The pad is placed relative to where the camera looks now, so the pixel positions below do not
  // depend on the machine's start position.
  Machine::Instance().CameraPosition(cx, cy);
  // A pad 1 mm right of the camera axis: 100 pixels right of the centre in the picture.
  Machine::Instance().AddFiducial({cx + 1, cy, "pad"});
  QToolButton* camera = program.Frame().Ribbon()->Button(ID_CAMERA);
  ASSERT_NE(camera, nullptr) << "显示相机 on the ribbon";
  EXPECT_EQ(camera->text(), "显示相机");
  camera->click();
  CCameraWindow* window = nullptr;
  ASSERT_TRUE(shell::test::WaitUntil(
      [&] {
        // The window is made by the command and its first picture comes later, so the wait asks
        // for three things: that it exists, is visible and holds a picture.
        window = program.Frame().findChild<CCameraWindow*>("CCameraWindow");
        return window && window->isVisible() && !window->Picture().isNull();
      },
      10000))
      << "the camera's window shows a picture";
  const QImage picture = window->Picture();
  ASSERT_EQ(picture.size(), QSize(1280, 960)) << "the camera's image size";
  // The middle of a picture of 1280 by 960 pixels is (640, 480), where the two red lines cross.
  const QColor centre = picture.pixelColor(640, 480);
  EXPECT_GT(centre.red(), 200) << "the crosshair";
  EXPECT_LT(centre.green(), 80);
  // At 100 pixels per mm the pad's centre is at column 740. Row 470 is 10 pixels off the
  // horizontal line, so the dark pad is sampled and not the crosshair.
  EXPECT_LT(QColor(picture.pixel(740, 470)).lightness(), 80) << "the pad";
  // A place left of and above the centre, away from the pad and from both lines, so the bright
  // plate shows there.
  EXPECT_GT(QColor(picture.pixel(560, 400)).lightness(), 150) << "the plate";
  EXPECT_GT(shell::test::DistinctColours(picture), 3);
  const QPixmap shown = window->findChild<QLabel*>("CameraPicture")->pixmap();
  EXPECT_FALSE(shown.isNull()) << "the picture is on the screen";
  EXPECT_GT(shown.width(), 100);

  // The stage moves 1 mm right: the pad comes to the centre of the next picture.
  ASSERT_NE(program.App().Cutter().Mcc(), nullptr);
  double px = 0, py = 0;
  program.App().Cutter().GetPlatformPosition(&px, &py);
  // The move is relative to the position read just before. The place sampled afterwards, (630,
  // 470), is 10 pixels off both lines of the crosshair and was plate before the move.
  program.App().Cutter().MovePlatform(px + 1, py);
  EXPECT_TRUE(shell::test::WaitUntil(
      [&] { return QColor(window->Picture().pixel(630, 470)).lightness() < 80; }, 20000))
      << "the pad under the crosshair";
}

}  // namespace

namespace {

// On platform 2 the camera tab shows and saves the second camera's heights; its scale is the
// first one's unless the machine keeps two factors.
TEST_F(VisionDialogsEndToEnd, TheCameraTabEditsTheSecondPlatformsHeights) {
  // All eight values are different, so a field filled from the wrong platform shows at once.
  // Platform 2 is selected before the page opens.
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program.Frame()));
  CCorvaneApp& app = program.App();
  auto& dev = app.Params().DevicePara.Info;
  dev.ZFCC = 1.5;
  dev.ZFCC2 = 2.5;
  dev.HeadHeight = 3;
  dev.HeadHeight2 = 4;
  dev.Kcr = 100;
  dev.Kcr2 = 80;
  dev.DoubleAdgMode = 0;
  // With this switch at 0 both platforms share one scale. The 90 typed further down must reach
  // neither Kcr nor Kcr2.
  dev.DoubleCameraFactor = 0;
  dev.HighAndLowPowerMirror = 0;
  app.Cutter().SelectPlatform(2);
  program.View().Dispatch(ID_BTN_CAMERA_PARA);
  auto* sheet = dynamic_cast<CDeviceParameterDlg*>(program.View().Dialogs().Find("CDeviceParameterDlg"));
  ASSERT_NE(sheet, nullptr);
  auto* page = dynamic_cast<CCameraSettingDialog*>(sheet->Page(CDeviceParameterDlg::kCamera));
  ASSERT_NE(page, nullptr);
  // Fills the fields again for the platform now selected, so the values compared next are those of
  // the second one.
  page->Reload();
  EXPECT_EQ(Find<QLineEdit>(page, 1162)->text(), "2.500");
  EXPECT_EQ(Find<QLineEdit>(page, 1222)->text(), "4.000");
  QTimer::singleShot(0, [] {
    QWidget* prompt = QApplication::activeModalWidget();
    if (!prompt || prompt->objectName() != "476") return;
    Find<QLineEdit>(prompt, 1507)->setText("mop947");
    QTest::mouseClick(Find<QPushButton>(prompt, 1376), Qt::LeftButton);
  });
  Click(page, 1376);
  Type(Find<QLineEdit>(page, 1162), "2.75");
  Type(Find<QLineEdit>(page, 1222), "4.25");
  Type(Find<QLineEdit>(page, 1165), "90");
  Click(page, 1773);
  // The check runs both ways: the two heights of platform 2 are changed, and those of platform 1
  // are still what was set at the start.
  EXPECT_DOUBLE_EQ(dev.ZFCC2.Get(), 2.75);
  EXPECT_DOUBLE_EQ(dev.HeadHeight2.Get(), 4.25);
  EXPECT_DOUBLE_EQ(dev.ZFCC.Get(), 1.5) << "platform 1's heights stay";
  EXPECT_DOUBLE_EQ(dev.HeadHeight.Get(), 3);
  EXPECT_DOUBLE_EQ(dev.Kcr.Get(), 100) << "one scale factor: not saved from platform 2";
  EXPECT_DOUBLE_EQ(dev.Kcr2.Get(), 80);
  const std::string saved = shell::test::ReadFile(home / "PrefDev.ini");
  EXPECT_NE(saved.find("ZFCC2=2.75"), std::string::npos) << saved;
  // Goes back to the first platform, so the program closes in the state it started in.
  app.Cutter().SelectPlatform(1);
}

}  // namespace

namespace {

// The sharpness search on the simulated camera, sharp at Z 3 mm: the Z axis steps through
// the range, the sharp zone's middle is found within a step, and saving it makes it the
// camera's and the focus height of head 1 and the range the stored one.
TEST_F(VisionDialogsEndToEnd, TheSharpnessSearchFindsTheSimulatedCamerasFocus) {
  using platform::machine::Machine;
  // Three uses of one search: the found height itself, its storage as camera and focus height, and
  // the thickness of a plate worked out from it.
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program.Frame()));
  // Tells the simulated camera to be sharpest when motor 3, the Z axis, stands at 3.0 mm.
  Machine::Instance().SetCameraFocus(3, 3.0);
  program.View().Dispatch(ID_BTN_QUICKFOCUS);
  auto* focus = dynamic_cast<CSharpessAutoFocusDlg*>(program.View().Dialogs().Find("CSharpessAutoFocusDlg"));
  ASSERT_NE(focus, nullptr);
  // Start 1, end 5 and two steps of 0.2 mm. The result is therefore allowed to be one step away
  // from the true height.
  for (auto [id, text] : {std::pair{1088, "1"}, std::pair{1095, "5"}, std::pair{1104, "0.2"}, std::pair{1106, "0.2"}})
    Type(static_cast<QLineEdit*>(focus->Control(id)), text);
  QTest::mouseClick(static_cast<QPushButton*>(focus->Control(2100)), Qt::LeftButton);
  ASSERT_TRUE(shell::test::WaitUntil([&] { return !focus->Focus().Running(); }, 120000));
  QCoreApplication::processEvents();
  const double found = static_cast<QLineEdit*>(focus->Control(1162))->text().toDouble();
  EXPECT_NEAR(found, 3.0, 0.2) << "the middle of the sharp zone";
  EXPECT_TRUE(Asked("寻找焦点结束"));
  double z = 0;
  program.App().Cutter().GetAxisPosition(3, &z);
  // The axis does not run the range to its end at 5: it stops at 1 + 14 * 0.2 = 3.8, where the
  // picture has become blurred again. The focus is the middle of the zone passed through, not the
  // place where Z stands.
  EXPECT_NEAR(z, 3.8, 1e-3) << "Z stopped at the falling edge";
  prompts.ScriptAnswer(IPromptService::kYes);
  QTest::mouseClick(static_cast<QPushButton*>(focus->Control(1612)), Qt::LeftButton);
  const std::string device = shell::test::ReadFile(home / "PrefDev.ini");
  // The number is written with up to six significant digits, in the way the settings file is
  // expected to show it, so that a plain text search finds it.
  const std::string text = QString::number(found, 'g', 6).toStdString();
  EXPECT_NE(device.find("ZFCC=" + text), std::string::npos) << device;
  EXPECT_NE(device.find("HeadHeight=" + text), std::string::npos) << device;
  const std::string control = shell::test::ReadFile(home / "PrefCtrl.ini");
  EXPECT_NE(control.find("StartZ=1"), std::string::npos);
  EXPECT_NE(control.find("EndZ=5"), std::string::npos);

  // The plate's thickness: the sharp height above the focus height, into the panel too.
  auto& dev = program.App().Params().DevicePara.Info;
  // With the focus height at 2.5 and the sharp height near 3.0 the plate is about 0.5 mm thick.
  // The value is compared in the settings, in the controller object and in the panel's field,
  // since a missing step would leave one of them behind.
  dev.HeadHeight = 2.5;
  prompts.ScriptAnswer(IPromptService::kYes);
  QTest::mouseClick(static_cast<QPushButton*>(focus->Control(1613)), Qt::LeftButton);
  EXPECT_NEAR(dev.FocusOffset.Get(), found - 2.5, 1e-9);
  ASSERT_NE(program.Frame().Control(), nullptr);
  EXPECT_NEAR(program.Frame().Control()->BoardThickness(), found - 2.5, 1e-9);
  auto* thickness = program.Frame().Panel()->findChild<QLineEdit*>("2060");
  ASSERT_NE(thickness, nullptr);
  EXPECT_EQ(thickness->text(), QString::asprintf("%.3f", found - 2.5));
}

}  // namespace

namespace {

// Cali test (1136): the image width over the platform's X, or with the vertical test checked
// the image height over its Y.
TEST_F(VisionDialogsEndToEnd, TheCameraTabsScaleFromThePositionTakesTheTestsDirection) {
  // The scale is the size of the picture in pixels divided by the distance the platform stands
  // from zero, so the platform is first sent to places that give round numbers.
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program.Frame()));
  CCorvaneApp& app = program.App();
  // Without a camera axis the X distance is that of the platform.
  app.Params().GlobalPara.Info.HaveCCDAxis = 0;
  double x0 = 0, y0 = 0;
  ASSERT_TRUE(app.Cutter().GetPlatformPosition(&x0, &y0));
  // Y is negative on purpose: the scale still has to come out positive, from 960 / 4.8. The two
  // directions give different results, 100 and 200, so the wrong one would be noticed.
  app.Cutter().MovePlatform(12.8, -4.8);
  ASSERT_TRUE(shell::test::WaitUntil(
      [&] {
        double x = 0, y = 0;
        app.Cutter().GetPlatformPosition(&x, &y);
        return std::fabs(x - 12.8) < 1e-3 && std::fabs(y + 4.8) < 1e-3;
      },
      30000));
  CCameraSettingDialog* page = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenUnlockedCameraTab(program, page));
  Click(page, 1136);
  EXPECT_EQ(Find<QLineEdit>(page, 1165)->text(), "100.000") << "1280 pixels over 12.8 mm";
  Find<QCheckBox>(page, 1953)->setChecked(true);
  Click(page, 1136);
  EXPECT_EQ(Find<QLineEdit>(page, 1165)->text(), "200.000") << "960 pixels over 4.8 mm";
}

}  // namespace

namespace {

// Something in the platform's way just short of the second point: its move runs out of
// time, and the grid run reads the mark where the platform stopped; the log reads in
// bold blue.
TEST_F(VisionDialogsEndToEnd, TheGridCalibrationReadsAPointWhoseMoveRanOutOfTime) {
  using platform::machine::Machine;
  // One second for a synchronous move, written before the start because the setting is read then.
  // It keeps the wait at the blocked point short.
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefDev.ini", "MCC", "MoveToSxySyncTimeout", "1000"));
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  CCorvaneApp& app = program.App();
  ASSERT_EQ(app.Params().DevicePara.Info.MoveToSxySyncTimeout.Get(), 1000);
  QTest::mouseClick(static_cast<QAbstractButton*>(program.Frame().Panel()->Control(1038)), Qt::LeftButton);
  ASSERT_TRUE(shell::test::WaitUntil(
      [&] { return app.GetRunState().IsIdle() && !program.Frame().Control()->Buttons().homing; }, 120000));
  program.View().Dispatch(ID_BTN_DISTRICTCALI);
  auto* dialog = dynamic_cast<CPlatTwoDimensionCaliDlg*>(program.View().Dialogs().Find("CPlatTwoDimensionCaliDlg"));
  ASSERT_NE(dialog, nullptr);
  // The base point where the camera stands; two marks 15 mm apart, one in each picture.
  Click(dialog, 2067);
  // The base point is read back from the fields, rounded as the window shows it. The marks are
  // placed from these numbers, so the rounding does not enter the deviations.
  const double bx = Find<QLineEdit>(dialog, 3327)->text().toDouble();
  const double by = Find<QLineEdit>(dialog, 3328)->text().toDouble();
  Type(Find<QLineEdit>(dialog, 1311), "1");
  Type(Find<QLineEdit>(dialog, 1309), "2");
  Type(Find<QLineEdit>(dialog, 1303), "15");
  Machine::Instance().ClearFiducials();
  Machine::Instance().AddFiducial({bx + 0.004, by - 0.002, "grid"});
  Machine::Instance().AddFiducial({bx + 15.003, by + 0.001, "grid"});
  // X stops 0.3 mm before the second point (1000 counts per mm).
  Machine::Instance().PlaceObstacle(1, Machine::Instance().Motor(1).position + 14700, 1);
  // The obstacle stands 14700 counts, or 14.7 mm, from the start, while the second point lies at
  // 15 mm. The mark is still inside the picture from there.
  Click(dialog, 1294);
  ASSERT_TRUE(shell::test::WaitUntil([&] { return !dialog->IsRunning(); }, 60000));
  QCoreApplication::processEvents();
  ASSERT_TRUE(dialog->Grid().AllMeasured()) << Find<QTextEdit>(dialog, 1288)->toPlainText().toStdString();
  EXPECT_NEAR(dialog->Grid().Points()[0].deviationX, 0.004, 1e-3);
  // The deviation is 0.003 and not 0.3 off: the reading is worked out from where the platform
  // really stopped, so the missing 0.3 mm does not pass into it.
  EXPECT_NEAR(dialog->Grid().Points()[1].deviationX, 0.003, 1e-3);
  EXPECT_NEAR(dialog->Grid().Points()[1].deviationY, 0.001, 1e-3);
  // Every message of the log in bold blue.
  QTextDocument* log = Find<QTextEdit>(dialog, 1288)->document();
  int fragments = 0;
  // Goes through the text piece by piece, as Qt splits a line wherever the format changes. A
  // message with one differing word would therefore show as a piece of its own. Empty pieces have
  // no visible format and are skipped.
  for (QTextBlock block = log->begin(); block.isValid(); block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      if (!f.isValid() || f.text().trimmed().isEmpty()) continue;
      ++fragments;
      EXPECT_EQ(f.charFormat().fontWeight(), QFont::Bold) << f.text().toStdString();
      EXPECT_EQ(f.charFormat().foreground().color(), QColor(Qt::blue)) << f.text().toStdString();
    }
  // The lower limit makes sure that the loop had something to check; an empty log would pass it
  // without a failure.
  EXPECT_GE(fragments, 4) << "the nominal points, the recognition, each point, the end";
  Machine::Instance().ClearObstacle(1);
  Machine::Instance().ClearFiducials();
}

}  // namespace

namespace {

// On platform 2 the automatic scale waits for the gantry's X as well as the table's Y:
// X held up on its way to the first side, the picture waits until it got there.
TEST_F(VisionDialogsEndToEnd, AutomaticScaleOnPlatformTwoWaitsForTheXAxis) {
  using platform::machine::Machine;
  // Lays out the settings of a machine with two platforms, which must be done before the program
  // reads them.
  ASSERT_NO_FATAL_FAILURE(shell::test::LayDualPlatformMachine(home.Path(), 250));
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program.Frame()));
  CCorvaneApp& app = program.App();
  // The platform is chosen before the page opens, so the page works on the second one from the
  // start.
  app.Cutter().SelectPlatform(2);
  CCameraSettingDialog* page = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenUnlockedCameraTab(program, page));
  // A mark right under the camera, measured 2 mm to each side of it without engraving.
  double cx = 0, cy = 0;
  // The mark goes where the camera looks, read from the simulated machine, so this start position
  // is the middle between the two sides.
  Machine::Instance().CameraPosition(cx, cy);
  Machine::Instance().AddFiducial({cx, cy, "mark"});
  Type(Find<QLineEdit>(page, 1165), "0");
  Type(Find<QLineEdit>(page, 2104), "2");
  Find<QCheckBox>(page, 1954)->setChecked(true);
  // X stopped 1 mm on its way (1000 counts per mm) for 3 s of the program's clock,
  // longer than the settle before the picture, shorter than the move's time-out.
  Machine::Instance().PlaceObstacle(1, Machine::Instance().Motor(1).position + 1000, 1);
  // Time is taken from the program's own clock, by which its waits and time-outs run. Measured by
  // another clock, the 3 s could fall outside the span between settling and time-out.
  const uint64_t start = platform::Clock::Current().TickMs();
  Click(page, 2103);
  ASSERT_TRUE(shell::test::WaitUntil([&] { return platform::Clock::Current().TickMs() - start > 3000; }, 60000));
  Machine::Instance().ClearObstacle(1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !page->IsWorking(); }, 60000));
  QCoreApplication::processEvents();
  // A picture taken while X was held would show the mark 1 mm off instead of 2, and the scale
  // would not come out at 100.
  EXPECT_EQ(Find<QLineEdit>(page, 1165)->text(), "100.000") << "both pictures taken with the mark 2 mm off";
  Machine::Instance().ClearFiducials();
  app.Cutter().SelectPlatform(1);
}

}  // namespace

namespace {

// With two cameras on platform 2 the grid run still aims the first camera's place at
// each point; only its reading takes the second camera's offset.
TEST_F(VisionDialogsEndToEnd, TheGridRunOnPlatformTwoMovesByTheFirstCamerasOffset) {
  // The two cameras get clearly different offsets, (2, -1) and (5, 3), so that the position of the
  // platform tells which one was used.
  ASSERT_NO_FATAL_FAILURE(shell::test::LayDualPlatformMachine(home.Path(), 250));
  for (const auto& [key, value] : {std::pair{"MultiCCDLocation", "1"}, {"OBSC_X", "2"}, {"OBSC_Y", "-1"},
                                   {"OBSC_X2", "5"}, {"OBSC_Y2", "3"}})
    ASSERT_TRUE(platform::profile::WriteString(home / "PrefDev.ini", "CCD", key, value));
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  CCorvaneApp& app = program.App();
  // Makes sure the written setting was really taken over. With a single camera the test would pass
  // without showing anything.
  ASSERT_EQ(app.Params().DevicePara.Info.MultiCCDLocation.Get(), 1);
  app.Cutter().SelectPlatform(2);
  program.View().Dispatch(ID_BTN_DISTRICTCALI);
  auto* dialog = dynamic_cast<CPlatTwoDimensionCaliDlg*>(program.View().Dialogs().Find("CPlatTwoDimensionCaliDlg"));
  ASSERT_NE(dialog, nullptr);
  double x = 0, y = 0;
  // The position before the run is the reference: the first point is the place where the first
  // camera stands already, so a correct run does not move the platform away from it.
  ASSERT_TRUE(app.Cutter().GetPlatformPosition(&x, &y));
  // The base point where the first camera stands, the first of two points; no mark is
  // seen there, and the run waits before the second.
  Click(dialog, 2067);
  Type(Find<QLineEdit>(dialog, 1311), "1");
  Type(Find<QLineEdit>(dialog, 1309), "2");
  // No marks on purpose: the failed recognition pauses the run at the first point, which leaves
  // the platform standing there to be measured.
  platform::machine::Machine::Instance().ClearFiducials();
  Click(dialog, 1294);
  ASSERT_TRUE(shell::test::WaitUntil([&] { return Find<QPushButton>(dialog, 1012)->text() == "继续"; }, 60000))
      << "the failed recognition pauses the run; running " << dialog->IsRunning() << "\n"
      << Find<QTextEdit>(dialog, 1288)->toPlainText().toStdString();
  double px = 0, py = 0;
  ASSERT_TRUE(app.Cutter().GetPlatformPosition(&px, &py));
  // Aimed with the second camera's offset instead, the platform would stand 3 mm away in X and 4
  // mm in Y, far beyond the tolerance.
  EXPECT_NEAR(px, x, 2e-3) << "the first camera over the point, not the second";
  EXPECT_NEAR(py, y, 2e-3);
  // A paused run is still a running one, so it is stopped and waited for before the platform is
  // changed back and the program closes.
  Click(dialog, 1009);
  ASSERT_TRUE(shell::test::WaitUntil([&] { return !dialog->IsRunning(); }, 60000));
  app.Cutter().SelectPlatform(1);
}

}  // namespace
