// Dialogs opened by template id: made once, shown again, unknown templates logged once.

#include "app/shell/dialog_registry.h"

#include <gtest/gtest.h>

#include <QDialog>

#include "app/params/para_store.h"
#include "app/shell/core/logger.h"
#include "app/shell/shell_test_support.h"
#include "app/shell/view_dialog_rules.h"

namespace {

// Redirects the program-wide logger into a list of lines for as long as the object lives, so a
// test can count what was logged.
class CRegistryLogCapture : public ICustomOutputDest {
 public:
  CRegistryLogCapture() {
    // Read before the flags are replaced, so that the destructor can put them back.
    m_flags = CLogger::GetInstance()->OutputFlags();
    CLogger::GetInstance()->SetSink(this);
    CLogger::GetInstance()->SetOutputFlags(CLogger::OUT_SINK);
  }
  ~CRegistryLogCapture() override {
    // The logger holds a plain pointer to this object and must let go of it before the object is
    // destroyed.
    CLogger::GetInstance()->SetSink(nullptr);
    CLogger::GetInstance()->SetOutputFlags(m_flags);
  }
  void output(const std::string& text, int) override { lines.push_back(text); }
  std::vector<std::string> lines;

 private:
  uint32_t m_flags = 0;
};

TEST(DialogRegistry, DialogIsMadeOnceAndShownAgain) {
  // Qt needs an application object before the first widget is made.
  shell::test::App();
  // A local registry keeps the test's factories out of the program's shared one.
  CDialogRegistry registry;
  int made = 0;
  registry.Register(561, [&made](QWidget* parent) {
    ++made;
    return new QDialog(parent);
  });
  QWidget owner;
  // Declared after the owner and therefore destroyed first, so the dialogs go before the widget
  // that is their parent.
  COwnedDialogs dialogs(&owner, registry);
  QWidget* first = dialogs.Launch("CDeviceParameterDlg", 561, true);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->isVisible());
  first->hide();
  // The hidden dialog comes back as the same object; the factory's counter below confirms that no
  // second one was made.
  EXPECT_EQ(dialogs.Launch("CDeviceParameterDlg", 561, false), first);
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(made, 1);
  EXPECT_EQ(first->objectName(), "561");
  // A run dialog made fresh every time.
  QWidget* again = dialogs.Recreate("CDeviceParameterDlg", 561, false);
  // Not compared with first, which is deleted by now: the new dialog could be given the same
  // address. The counter proves that it is new.
  EXPECT_NE(again, nullptr);
  EXPECT_EQ(made, 2);
}

TEST(DialogRegistry, UnregisteredTemplateLogsOnceAndShowsNothing) {
  shell::test::App();
  CRegistryLogCapture log;
  CDialogRegistry registry;
  QWidget owner;
  COwnedDialogs dialogs(&owner, registry);
  EXPECT_EQ(dialogs.Launch("CFillDialog", 402, true), nullptr);
  EXPECT_EQ(dialogs.Launch("CFillDialog", 402, true), nullptr);
  int said = 0;
  // Counts the lines that mention the id, so unrelated log output does not disturb the result.
  for (const std::string& line : log.lines) said += line.find("402") != std::string::npos ? 1 : 0;
  EXPECT_EQ(said, 1);
  // Registered later: the next command opens it.
  registry.Register(402, [](QWidget* parent) { return new QDialog(parent); });
  // Works because the failed launches stored nothing under the name.
  EXPECT_NE(dialogs.Launch("CFillDialog", 402, true), nullptr);
}

TEST(DialogRegistry, DialogThatDeletedItselfIsMadeAgain) {
  shell::test::App();
  CDialogRegistry registry;
  registry.Register(1, [](QWidget* parent) { return new QDialog(parent); });
  QWidget owner;
  COwnedDialogs dialogs(&owner, registry);
  // Deletes the dialog behind the owner's back. The map entry remains, but its guarded pointer
  // turns null, so Find gives null and the next Launch calls the factory again.
  delete dialogs.Launch("x", 1, false);
  EXPECT_EQ(dialogs.Find("x"), nullptr);
  EXPECT_NE(dialogs.Launch("x", 1, false), nullptr);
}

TEST(DialogTemplates, ChosenFromTheMachine) {
  shell::test::TempDir dir;
  CParaStore params(dir.Path());
  TDeviceParaInfo& device = params.DevicePara.Info;
  struct TCase {
    int type, doubleAdg, arm, telda, io;
  };
  // Each row sets four inputs and the template expected for them. Type 2 depends on doubleAdg (565
  // or 652); type 1 gives 437 without the arm, and with it 3340 or 474 depending on telda. Types 0
  // and 7 share 385.
  const TCase cases[] = {{2, 0, 0, 0, 565}, {2, 1, 0, 0, 652}, {1, 0, 0, 0, 437}, {1, 0, 1, 1, 3340},
                         {1, 0, 1, 0, 474}, {3, 0, 0, 0, 447}, {5, 0, 0, 0, 460}, {0, 0, 0, 0, 385},
                         {7, 0, 0, 0, 385}};
  for (const TCase& c : cases) {
    // The same parameter store serves all the cases, so every input is written on each pass and
    // nothing carries over from the row before.
    device.AxisCtrlMode = c.type;
    device.DoubleAdgMode = c.doubleAdg;
    params.GlobalPara.Info.HaveMachanicalArm = c.arm;
    device.TeldaVerson = c.telda;
    EXPECT_EQ(IoStatusTemplate(params), c.io) << c.type;
  }
  device.AxisCtrlMode = 3;
  EXPECT_EQ(OffsetTemplate(params), 583);
  device.AxisCtrlMode = 0;
  EXPECT_EQ(OffsetTemplate(params), 228);
  // Checked before ShowOnlyLayerPara is set, so this covers the default, and the check after it
  // covers the switched case.
  EXPECT_EQ(LayerParaTemplate(params), 269);
  device.ShowOnlyLayerPara = 1;
  EXPECT_EQ(LayerParaTemplate(params), 654);

  // The same laser name leads to different dialogs for 26 and 9, so the number matters too; with
  // 9, a name that matches no special dialog falls back to the device sheet.
  EXPECT_EQ(LaserControlDialog(26, "LASER_FIBER"), ELaserDialog::DeviceSheet);
  EXPECT_EQ(LaserControlDialog(9, "LASER_FIBER"), ELaserDialog::Fiber);
  EXPECT_EQ(LaserControlDialog(9, "LASER_JPT_FIBER"), ELaserDialog::JptFiber);
  EXPECT_EQ(LaserControlDialog(9, "LASER_PHONY"), ELaserDialog::DeviceSheet);
}

}  // namespace
