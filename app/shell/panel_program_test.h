#pragma once
// Program tests that run the machine: Corvane started on the simulated machine, whose
// moves a virtual clock lets pass at once, driven through the panel's run buttons as an
// operator presses them.

#include <QAbstractButton>
#include <QTest>
#include <memory>

#include "app/process/process_control.h"
#include "app/process/process_dialog.h"
#include "app/shell/core/layer_para_table.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_program.h"
#include "app/shell/main_frame.h"
#include "app/shell/program_test_fixture.h"
#include "platform/core/clock.h"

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

}  // namespace shell::test
