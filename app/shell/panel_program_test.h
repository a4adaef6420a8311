#pragma once
// Program tests that run the machine: Corvane started on the simulated machine, whose
// moves a virtual clock lets pass at once, driven through the panel's run buttons as an
// operator presses them.

#include <QAbstractButton>
#include <QTest>
#include <atomic>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "app/factory/factory_services.h"
#include "app/process/process_control.h"
#include "app/process/process_dialog.h"
#include "app/shell/core/layer_para_table.h"
#include "app/shell/core/message_ids.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_program.h"
#include "app/shell/main_frame.h"
#include "app/shell/program_test_fixture.h"
#include "platform/core/clock.h"

// While set, no new thread of the program tests starts (the array program test's
// thread hook).
extern std::atomic<bool> g_programTestRefusesThreads;

namespace shell::test {

class PanelProgramTest : public ProgramTest {
 protected:
  void TearDown() override {
    if (program) program->Frame().m_bExitWithoutAsking = 1;
    program.reset();
    ProgramTest::TearDown();
  }
  QAbstractButton* PanelButton(int id) {
    return qobject_cast<QAbstractButton*>(program->Frame().Panel()->Control(id));
  }
  /// Clicks a button the operator can press (there and enabled).
  void Click(QAbstractButton* button) {
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled()) << button->objectName().toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
  }
  /// Start offered again, the run state idle and no cycle running.
  bool PanelAtRest() {
    return PanelButton(kStart)->isEnabled() && program->App().GetRunState().IsIdle() &&
           !program->Frame().Control()->IsCycleRunning();
  }
  /// Which of the panel's run buttons are on, as "start 1 pause 0 stop 0 continue 0".
  std::string RunButtons() {
    std::string on;
    for (const auto& [name, id] : {std::pair{"start", kStart}, std::pair{"pause", kPause}, std::pair{"stop", kStop},
                                   std::pair{"continue", kContinue}})
      on += std::string(on.empty() ? "" : " ") + name + (PanelButton(id)->isEnabled() ? " 1" : " 0");
    return on;
  }
  /// Presses Start while no new thread can start, as on a system out of threads; the
  /// texts of the prompts that shows.
  std::vector<std::string> StartWithoutThreads() {
    const size_t before = prompts.Prompts().size();
    g_programTestRefusesThreads = true;
    Click(PanelButton(kStart));
    g_programTestRefusesThreads = false;
    std::vector<std::string> texts;
    for (size_t i = before; i < prompts.Prompts().size(); ++i) texts.push_back(prompts.Prompts()[i].text);
    return texts;
  }
  /// Starts the program as administrator and switches the frame to operator mode.
  void StartAsAdministratorInOperatorMode() {
    program = std::make_unique<CCorvaneProgram>(options);
    ASSERT_TRUE(program->Start());
    auto* factory = program->Frame().findChild<CFactoryServices*>();
    ASSERT_NE(factory, nullptr);
    ASSERT_TRUE(shell::test::LogInAsAdministrator(program->Frame()));
    EXPECT_EQ(program->Frame().HandleMessage({WM_OPERATOR_MODE, 0, 0}), 1);
  }
  /// The same, with the KiCad board open.
  void StartAsAdministratorWithBoard() {
    ASSERT_NO_FATAL_FAILURE(StartAsAdministratorInOperatorMode());
    const std::string gerber =
        (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
    ASSERT_EQ(program->OpenDocumentFile(gerber), 1);
  }
  /// Layer 1 at the modest cutting settings the program tests cut with.
  void UseTestLayer() {
    TLayerCutPara& layer = program->App().LayerParaTable().m_layers[1];
    layer.Power = 35;
    layer.Freq = 40000;
    layer.MarkSpeed = 250;
    layer.JumpSpeed = 2000;
    layer.RepeatCnt = 1;
    layer.TurnCnt = 1;
  }

  platform::VirtualClock clock{1000};
  platform::ScopedClock installedClock{clock};
  std::unique_ptr<CCorvaneProgram> program;
};

/// A job run that meets a limit switch: blocks split on opening, and X's positive limit
/// switch 5 mm from zero, inside the work range the program allows, short of the
/// board's blocks.
inline void PutXLimitShortOfTheBoard(const std::filesystem::path& home) {
  WriteFile(home / "GlobalPara.ini",
            "[SYSTEM]\r\nAutoSplitBlock=1\r\nNoAllProcess=0\r\nTimeOutChangeOperater=1000000\r\n"
            "CheckProcessFinishHome=0\r\n");
  std::string machine = ReadFile(home / "SimMachine.ini");
  machine = std::regex_replace(machine, std::regex("\\[Motor1\\]\r?\nNegativeLimit=-420000\r?\nPositiveLimit=420000"),
                               "[Motor1]\nNegativeLimit=-420000\nPositiveLimit=5000");
  ASSERT_NE(machine.find("PositiveLimit=5000"), std::string::npos);
  WriteFile(home / "SimMachine.ini", machine);
}

}  // namespace shell::test
