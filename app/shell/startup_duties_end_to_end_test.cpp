// What the program does for the machine and the operator each time it starts: the
// scanner's correction grid, the controller's version, the login, the zone calibration
// and the clean-up of old files, through the program's own start-up.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <filesystem>
#include <regex>
#include <utility>
#include <string>
#include <vector>

#include "app/executor/compensation_tables.h"
#include "app/executor/cut_trace.h"
#include "app/executor/cutter.h"
#include "app/factory/output_wnd.h"
#include "app/factory/login_dialog.h"
#include "app/params/para_store.h"
#include "app/shell/core/message_ids.h"
#include "app/shell/core/message_port.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_program.h"
#include "app/shell/corvane_view.h"
#include "app/shell/main_frame.h"
#include "app/shell/frame_ribbon.h"
#include "app/shell/frame_user_level.h"
#include "app/process/dv_visitor.h"
#include "app/process/process_dialog.h"
#include "app/res/resource.h"
#include "app/res/string_table.h"
#include "app/res/view_commands.h"
#include "app/shell/program_test_fixture.h"
#include "app/vision/locator.h"
#include "platform/core/clock.h"
#include "platform/core/profile.h"
#include "platform/serial/scripted_peer.h"

namespace {

using shell::test::QuietProgramTest;
using shell::test::WriteFile;
namespace profile = platform::profile;

class StartupDuties : public QuietProgramTest {
 protected:
  void Start() {
    program = std::make_unique<CCorvaneProgram>(options);
    ASSERT_TRUE(program->Start());
  }
  std::vector<std::string> ControllerLines(const std::string& head) {
    std::vector<std::string> lines;
    for (const std::string& line : platform::varnel::SimController::Get(1).Log())
      if (line.rfind(head, 0) == 0) lines.push_back(line);
    return lines;
  }
};

TEST_F(StartupDuties, ClearsOutTwoDayOldDumpsAndWeekOldProgrammeLogs) {
  // Friday 20 March 2026: the dumps named "Wed" go, and the logs more than 7 date
  // numbers old.
  platform::LocalDateTime friday;
  friday.year = 2026;
  friday.month = 3;
  friday.day = 20;
  friday.hour = 9;
  clock.SetLocalTime(friday);
  ASSERT_EQ(platform::LocalNow().dayOfWeek, 5);
  std::filesystem::create_directories(home / "ExceptionInfo");
  std::filesystem::create_directories(home / "Cnclog");
  WriteFile(home / "ExceptionInfo" / "Wed.dmp", "two days old");
  WriteFile(home / "ExceptionInfo" / "Thu.dmp", "a day old");
  WriteFile(home / "Cnclog" / "20260312.lds", "eight days old");
  WriteFile(home / "Cnclog" / "20260313.lds", "seven days old");
  // Names are matched without case, as on the file system the files came from.
  WriteFile(home / "ExceptionInfo" / "Wed2.DMP", "two days old");
  WriteFile(home / "ExceptionInfo" / "Thu2.DMP", "a day old");
  WriteFile(home / "Cnclog" / "20260311.LDS", "nine days old");
  WriteFile(home / "Cnclog" / "20260314.LDS", "six days old");

  Start();
  EXPECT_FALSE(std::filesystem::exists(home / "ExceptionInfo" / "Wed.dmp"));
  EXPECT_TRUE(std::filesystem::exists(home / "ExceptionInfo" / "Thu.dmp"));
  EXPECT_FALSE(std::filesystem::exists(home / "Cnclog" / "20260312.lds"));
  EXPECT_TRUE(std::filesystem::exists(home / "Cnclog" / "20260313.lds"));
  EXPECT_FALSE(std::filesystem::exists(home / "ExceptionInfo" / "Wed2.DMP"));
  EXPECT_TRUE(std::filesystem::exists(home / "ExceptionInfo" / "Thu2.DMP"));
  EXPECT_FALSE(std::filesystem::exists(home / "Cnclog" / "20260311.LDS"));
  EXPECT_TRUE(std::filesystem::exists(home / "Cnclog" / "20260314.LDS"));
}

TEST_F(StartupDuties, GivesTheScannerItsOwnCorrectionGridAndGeometry) {
  profile::WriteString(home / "PrefDev.ini", "SCANNER", "ScanCaliType", "1");
  profile::WriteString(home / "PrefDev.ini", "SCANNER", "SGCP", "1");
  profile::WriteString(home / "PrefDev.ini", "SCANNER", "Knx0", "1.25");
  profile::WriteString(home / "PrefDev.ini", "SCANNER", "OwnCorFile", "StdCor.txt");
  profile::WriteString(home / "PrefDev.ini", "SCANNER", "OwnCorFile2", "stdcor.txt");
  std::filesystem::remove(home / "StdCor.txt");

  Start();
  // The bare standard name names the program's own file in the settings from now on;
  // any other name stays as it was.
  const auto& scanner = program->App().Params().DevicePara.Info;
  EXPECT_EQ(scanner.OwnCorFile.Get(), (home / "StdCor.txt").string());
  EXPECT_EQ(scanner.OwnCorFile2.Get(), "stdcor.txt");
  EXPECT_EQ(profile::GetString(home / "PrefDev.ini", "SCANNER", "OwnCorFile", ""), "StdCor.txt") << "memory only";
  // The standard grid is written, the correction table downloaded and removed again.
  EXPECT_TRUE(std::filesystem::exists(home / "StdCor.txt"));
  EXPECT_FALSE(std::filesystem::exists(home / "CorTable.txt"));
  for (const auto& prompt : prompts.Prompts())
    EXPECT_EQ(prompt.text.find("Load cali file"), std::string::npos) << "the download failed";
  // One geometry line per head, both with the current head's parameters.
  const std::vector<std::string> sgcp = ControllerLines("SGCP ");
  ASSERT_EQ(sgcp.size(), 2u);
  EXPECT_EQ(sgcp[0].rfind("SGCP 1 ", 0), 0u) << sgcp[0];
  EXPECT_EQ(sgcp[1].rfind("SGCP 2 ", 0), 0u) << sgcp[1];
  EXPECT_NE(sgcp[0].find("KNX1.250"), std::string::npos) << sgcp[0];
  EXPECT_NE(sgcp[1].find("KNX1.250"), std::string::npos) << sgcp[1];
}

TEST_F(StartupDuties, MachinesWithoutTheirOwnCompensationGetNoUpload) {
  std::filesystem::remove(home / "StdCor.txt");
  Start();
  EXPECT_FALSE(std::filesystem::exists(home / "StdCor.txt"));
  EXPECT_TRUE(ControllerLines("SGCP ").empty());
}

TEST_F(StartupDuties, ReadsTheControllerVersionForTheLocator) {
  platform::varnel::SimController::Get(1).SetFirmwareDate("20231012");
  Start();
  CCorvaneApp& app = program->App();
  EXPECT_EQ(app.m_nControllerFirmware, 20231012);
  EXPECT_EQ(app.m_nControllerFeature, 1);
  EXPECT_EQ(app.m_strControllerSerial, "SN:SIM0001");
  // The locator's camera moves check for falsely triggered limit switches on such firmware.
  EXPECT_EQ(app.Locator().m_nMccFirmwareDate.load(), 20231012);
}

TEST_F(StartupDuties, LogInBeforeTheSoftwareOpensAsksForTheLogin) {
  profile::WriteString(home / "GlobalPara.ini", "SYSTEM", "LoginFront", "1");
  profile::WriteString(home / "PrefSys.ini", "SYSTEM", "OperationMode", "1");
  std::vector<std::string> asked;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (auto* login = qobject_cast<CCutRecPswDlg*>(QApplication::activeModalWidget())) {
      asked.push_back(login->objectName().toStdString());
      login->reject();
    }
  });
  closer.start(20);
  Start();
  closer.stop();
  ASSERT_EQ(asked.size(), 1u) << "the login window at start";
  // Without a login the program opens at the operator level.
  EXPECT_EQ(program->App().Params().Settings.Info.OperationMode.Get(), 3);
}

TEST_F(StartupDuties, AValidZoneCalibrationStaysOnThroughStartAndSave) {
  profile::WriteString(home / "PrefDev.ini", "MISC", "UseTwoDimensionCali", "1");
  WriteFile(home / "DistCaliPara.dat",
            "3,3\n"
            "1,1,-100.000,100.000,0.010,0.020\n1,2,0.000,100.000,0.010,0.020\n1,3,100.000,100.000,0.010,0.020\n"
            "2,1,-100.000,0.000,0.030,0.000\n2,2,0.000,0.000,0.030,0.000\n2,3,100.000,0.000,0.030,0.000\n"
            "3,1,-100.000,-100.000,0.050,-0.020\n3,2,0.000,-100.000,0.050,-0.020\n3,3,100.000,-100.000,0.050,-0.020\n");
  Start();
  CParaStore& params = program->App().Params();
  EXPECT_EQ(params.DevicePara.Info.UseTwoDimensionCali.Get(), 1);
  EXPECT_EQ(program->App().Cutter().DistrictTable().Rows(), 3) << "the executor cuts with the table read at start";
  ASSERT_EQ(params.DevicePara.Save(), 1);
  EXPECT_EQ(profile::GetInt(home / "PrefDev.ini", "MISC", "UseTwoDimensionCali", -1), 1);
}

}  // namespace

namespace {

// A job the executor reports as finished shows the notice with the job's name and its
// cutting time when the settings ask for it.
TEST_F(StartupDuties, AFinishedJobShowsTheCuttingDoneNotice) {
  profile::WriteString(home / "GlobalPara.ini", "SYSTEM", "ShowMsgOnCutFinished", "1");
  Start();
  const std::string gerber =
      (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
  ASSERT_EQ(program->OpenDocumentFile(gerber), 1);
  std::vector<std::pair<std::string, std::string>> shown;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal->objectName() != "235") return;
    auto* file = modal->findChild<QPlainTextEdit*>("1573");
    auto* time = modal->findChild<QLabel*>("1574");
    shown.emplace_back(file ? file->toPlainText().toStdString() : "", time ? time->text().toStdString() : "");
    if (auto* ok = modal->findChild<QPushButton*>("1")) ok->click();
  });
  closer.start(20);
  SendToWindow(MessageWindow::ProcessPanel, WM_JOB_DONE, 0, 1);
  closer.stop();
  ASSERT_EQ(shown.size(), 1u) << "the cutting-done notice";
  EXPECT_EQ(shown[0].first, "kicad_style_top.gbr");
  EXPECT_TRUE(std::regex_match(shown[0].second, std::regex("\\d+:\\d\\d:\\d\\d"))) << shown[0].second;
}

TEST_F(StartupDuties, WithoutTheSettingAFinishedJobShowsNoNotice) {
  Start();
  bool noticed = false;
  QTimer watcher;
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->objectName() == "235") {
      noticed = true;
      modal->close();
    }
  });
  watcher.start(20);
  SendToWindow(MessageWindow::ProcessPanel, WM_JOB_DONE, 0, 1);
  watcher.stop();
  EXPECT_FALSE(noticed);
}

}  // namespace

namespace {

// The executor's temperature thread reads the laser every 15 s while no job runs and
// reports through the program's host: the panel shows the reading in the interface
// language.
TEST_F(StartupDuties, TheLaserTemperatureReachesThePanel) {
  const struct {
    const char* language;
    const char* text;
  } cases[] = {{"1", "激光器温度：(\\d+\\.\\d|N/A)"},
               {"2", "雷射器溫度：(\\d+\\.\\d|N/A)"},
               {"3", "Laser temperature: (\\d+\\.\\d|N/A)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    profile::WriteString(home / "PrefSys.ini", "SYSTEM", "Language", c.language);
    Start();
    ASSERT_NE(program->App().Cutter().Laser(), nullptr);
    auto* label = program->Frame().Panel()->findChild<QLabel*>("1487");
    ASSERT_NE(label, nullptr);
    const QString caption = label->text();
    ASSERT_TRUE(shell::test::WaitUntil([&] { return label->text() != caption; }, 60000))
        << "no reading shown: " << caption.toStdString();
    EXPECT_TRUE(std::regex_match(label->text().toStdString(), std::regex(c.text))) << label->text().toStdString();
    program->Frame().m_bExitWithoutAsking = 1;
    program.reset();
  }
}

}  // namespace

namespace {

// The ribbon marks the language chosen and the visual style in use, from the start on.
TEST_F(StartupDuties, TheRibbonMarksTheChosenLanguageAndStyle) {
  profile::WriteString(home / "PrefSys.ini", "SYSTEM", "Language", "1");
  Start();
  CFrameRibbon& ribbon = *program->Frame().Ribbon();
  const auto checked = [&](int id) {
    QToolButton* button = ribbon.Button(id);
    return button && button->isCheckable() && button->isChecked();
  };
  EXPECT_TRUE(checked(ID_LANGUAGE_SIMPLIFIED));
  EXPECT_FALSE(checked(ID_LANGUAGE_ENGLISH));
  int styles = 0;
  for (int id = ID_STYLE_FIRST; id <= ID_STYLE_WINDOWS7; ++id) styles += checked(id) ? 1 : 0;
  EXPECT_EQ(styles, 1) << "the style in use";

  QTest::mouseClick(ribbon.Button(ID_LANGUAGE_ENGLISH), Qt::LeftButton);
  EXPECT_TRUE(checked(ID_LANGUAGE_ENGLISH));
  EXPECT_FALSE(checked(ID_LANGUAGE_SIMPLIFIED));
  EXPECT_FALSE(checked(ID_LANGUAGE_TRADITIONAL));
}

}  // namespace

namespace {

// A laser with crystal spots is asked for its spot and the spot's remaining hours as the
// program starts (the crystal-spot check). The laser's serial peer answers in real time,
// so the program runs on the tests' own clock here.
using CrystalSpotStart = shell::test::QuietProgramOnRealClockTest;

TEST_F(CrystalSpotStart, TheCrystalSpotLaserIsCheckedAtStart) {
  constexpr int kPort = 57;
  platform::serial::ScriptedPeer laser([](const std::string&) { return std::string("3\r\n"); }, "\r");
  ::setenv(("CORVANE_COM" + std::to_string(kPort)).c_str(), laser.DevicePath().c_str(), 1);
  WriteFile(home / "HwConf.dat", "9\r\n");
  ASSERT_TRUE(profile::WriteString(home / "PrefDev.ini", "LASER", "LaserPort", std::to_string(kPort)));
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  ASSERT_NE(program->App().Cutter().Laser(), nullptr);
  const std::vector<std::string> asked = laser.Requests();
  const auto askedFor = [&asked](const std::string& query) {
    return std::any_of(asked.begin(), asked.end(),
                       [&query](const std::string& request) { return request.find(query) != std::string::npos; });
  };
  EXPECT_TRUE(askedFor("?MTR:TSPOT"));
  EXPECT_TRUE(askedFor("?MTR:THR"));
  program.reset();
  ::unsetenv(("CORVANE_COM" + std::to_string(kPort)).c_str());
}

}  // namespace

namespace {

// Every start opens at the operator's level, whatever an earlier login left in the
// settings file: the device set-up (right 101) and erasing (right 200) are refused until
// someone logs in.
class StartLevel : public StartupDuties {
 protected:
  // The texts of the boxes a command shows.
  std::vector<std::string> BoxesOf(int command) {
    const size_t before = prompts.Prompts().size();
    program->Frame().OnCommand(command);
    QCoreApplication::processEvents();
    std::vector<std::string> texts;
    for (size_t i = before; i < prompts.Prompts().size(); ++i) texts.push_back(prompts.Prompts()[i].text);
    return texts;
  }
  void CloseWindows() {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top != &program->Frame() && top->isVisible() && !top->inherits("QMenu")) top->hide();
  }
};

TEST_F(StartLevel, AStartOpensAtTheOperatorsLevelUntilALogin) {
  for (const char* left : {"1", "2", "3"}) {
    SCOPED_TRACE(std::string("OperationMode left at ") + left);
    ASSERT_TRUE(profile::WriteString(home / "PrefSys.ini", "SYSTEM", "OperationMode", left));
    Start();
    CMainFrame& frame = program->Frame();
    EXPECT_EQ(program->App().Params().Settings.Info.OperationMode.Get(), kLevelOperator);
    EXPECT_EQ(profile::GetInt(home / "PrefSys.ini", "SYSTEM", "OperationMode", -1), kLevelOperator)
        << "the settings file says so too";
    const std::string refusal = res::LoadText(IDS_NO_PERMISSION);
    for (int command : {ID_BTN_MOTOR_PARA, ID_BTN_ERASE}) {
      const std::vector<std::string> boxes = BoxesOf(command);
      EXPECT_EQ(std::count(boxes.begin(), boxes.end(), refusal), 1) << command;
    }
    EXPECT_EQ(program->View().Dialogs().Find("CDeviceParameterDlg"), nullptr);

    // The operator's login raises the level: the same commands run.
    ASSERT_TRUE(shell::test::LogInAsAdministrator(frame));
    EXPECT_EQ(profile::GetInt(home / "PrefSys.ini", "SYSTEM", "OperationMode", -1), kLevelAdministrator);
    for (int command : {ID_BTN_MOTOR_PARA, ID_BTN_ERASE}) {
      const std::vector<std::string> boxes = BoxesOf(command);
      EXPECT_EQ(std::count(boxes.begin(), boxes.end(), refusal), 0) << command;
      CloseWindows();
    }
    EXPECT_NE(program->View().Dialogs().Find("CDeviceParameterDlg"), nullptr) << "the device set-up opened";
    // Logging in again as the operator lowers it.
    ASSERT_TRUE(shell::test::LogIn(frame, kLevelOperator, "any"));
    const std::vector<std::string> boxes = BoxesOf(ID_BTN_MOTOR_PARA);
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), refusal), 1);
    frame.m_bExitWithoutAsking = 1;
    program.reset();
  }
}

// The boxes a start shows before it knows the parameters speak the language setting too,
// and the start-up notice carries the exclamation icon.
TEST_F(StartLevel, TheSecondStartIsToldInTheInterfaceLanguage) {
  const std::vector<std::pair<int, std::string>> languages = {
      {1, "应用程序已启动！"}, {2, res::LoadText(IDS_ALREADY_RUNNING, 2)}, {3, "Program has started!"}};
  for (const auto& [language, text] : languages) {
    SCOPED_TRACE(language);
    ASSERT_TRUE(profile::WriteString(home / "PrefSys.ini", "SYSTEM", "Language", std::to_string(language)));
    const size_t before = prompts.Prompts().size();
    Start();
    ASSERT_GT(prompts.Prompts().size(), before);
    EXPECT_EQ(prompts.Prompts()[before].icon, IPromptService::IconWarning) << "the start-up notice";
    CScriptedPrompts secondPrompts;
    TStartOptions second = options;
    second.prompts = &secondPrompts;
    CCorvaneProgram another(second);
    EXPECT_FALSE(another.Start());
    ASSERT_FALSE(secondPrompts.Prompts().empty());
    EXPECT_EQ(secondPrompts.Prompts().back().text, text);
    program->Frame().m_bExitWithoutAsking = 1;
    program.reset();
  }
}

// A machine whose devices could not be initialised has nothing to watch: the status
// monitor does not run, at start nor after a board was opened.
TEST_F(StartLevel, WithoutInitialisedDevicesTheStatusMonitorStaysOff) {
  WriteFile(home / "HwConf.dat", "999\r\n");
  Start();
  EXPECT_FALSE(program->App().Cutter().IsInitialised());
  ASSERT_NE(program->StatusMonitor(), nullptr);
  EXPECT_FALSE(program->StatusMonitor()->IsThreadRunning());
  const std::string gerber =
      (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
  ASSERT_EQ(program->OpenDocumentFile(gerber), 1);
  EXPECT_FALSE(program->StatusMonitor()->IsThreadRunning());
}

// A machine started with its safety door open: the button poll sees only the door's
// changes, so the start reads the door and the operator reads in the output pane that it
// is open; a door that the reverse setting reads as closed says nothing.
TEST_F(StartLevel, ADoorOpenAtStartIsToldInTheOutputPane) {
  struct TCase {
    const char* reverse;
    bool bit;
    bool told;
  };
  const std::string told = "启动时安全门是打开的";
  for (const TCase& c : {TCase{"0", true, true}, TCase{"1", true, false}, TCase{"1", false, true}}) {
    SCOPED_TRACE(std::string("reverse ") + c.reverse + ", input bit 6 " + (c.bit ? "set" : "clear"));
    ASSERT_TRUE(profile::WriteString(home / "GlobalPara.ini", "SYSTEM", "SafetyDoorCheck", "1"));
    ASSERT_TRUE(profile::WriteString(home / "GlobalPara.ini", "SYSTEM", "SafetyDoorReverse", c.reverse));
    platform::machine::Machine::Instance().SetInputBit(platform::machine::kBankGeneral, 6, c.bit);
    Start();
    auto* output = program->Frame().findChild<COutputWnd*>();
    ASSERT_NE(output, nullptr);
    const auto shown = [output, &told] {
      for (int i = 0; i < output->List()->count(); ++i)
        if (output->List()->item(i)->text().toStdString().find(told) != std::string::npos) return true;
      return false;
    };
    // The messages posted during the start are handled with the window's next events.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(shown(), c.told);
    program->Frame().m_bExitWithoutAsking = 1;
    program.reset();
  }
  platform::machine::Machine::Instance().SetInputBit(platform::machine::kBankGeneral, 6, false);
}

TEST_F(StartLevel, WithInitialisedDevicesTheStatusMonitorRuns) {
  Start();
  ASSERT_TRUE(program->App().Cutter().IsInitialised());
  EXPECT_TRUE(program->StatusMonitor()->IsThreadRunning());
}

}  // namespace

namespace {

// A run that ended while a panel was under the laser left its trace: the next start
// tells the operator which panel was cut only in part, in the interface language, once.
TEST_F(StartLevel, APanelLeftCutInPartIsToldAtTheNextStart) {
  const std::vector<std::pair<int, std::string>> languages = {{1, "只切了一部分"}, {2, "只切了一部分"}, {3, "cut only in part"}};
  for (const auto& [language, words] : languages) {
    SCOPED_TRACE(language);
    ASSERT_TRUE(profile::WriteString(home / "PrefSys.ini", "SYSTEM", "Language", std::to_string(language)));
    ASSERT_TRUE(cut_trace::Begin(home.Path(), {"D:\\cvn文件\\板1.cvn", "2026-12-18 12:33:14"}));
    const size_t before = prompts.Prompts().size();
    Start();
    std::vector<IPromptService::TPrompt> told;
    for (size_t i = before; i < prompts.Prompts().size(); ++i)
      if (prompts.Prompts()[i].text.find(words) != std::string::npos) told.push_back(prompts.Prompts()[i]);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].text.find("D:\\cvn文件\\板1.cvn"), std::string::npos) << told[0].text;
    EXPECT_NE(told[0].text.find("2026-12-18 12:33:14"), std::string::npos) << told[0].text;
    EXPECT_EQ(told[0].icon, IPromptService::IconWarning);
    EXPECT_FALSE(cut_trace::Find(home.Path()).has_value()) << "told once";
    program->Frame().m_bExitWithoutAsking = 1;
    program.reset();
  }
  // A start after a run that ended its jobs says nothing of the kind.
  const size_t before = prompts.Prompts().size();
  Start();
  for (size_t i = before; i < prompts.Prompts().size(); ++i)
    EXPECT_EQ(prompts.Prompts()[i].text.find("cut only in part"), std::string::npos);
}

}  // namespace
