// The MES settings window driven as the operator drives it: saving into PrefDev.ini,
// the refusal of empty fields, the positions and the interface test against a
// loopback MES.

#include "app/factory/mes_parameter_dialog.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "app/factory/core/factory_test_util.h"
#include "app/factory/mes/mes_test_peer.h"
#include "app/factory/widget_test_support.h"
#include "app/params/device_para.h"
#include "app/shell/core/logger.h"
#include "platform/core/profile.h"

namespace {

using factory::test::Control;
using factory::test::ScriptedPrompt;
using factory::test::TempDir;

// Captures the logger's text until it is destroyed. It takes over the single process-wide sink and
// leaves it null, so one must be gone before the next is made.
class MesLog : public ICustomOutputDest {
 public:
  MesLog() {
    flags_ = CLogger::GetInstance()->OutputFlags();
    CLogger::GetInstance()->SetSink(this);
    CLogger::GetInstance()->SetOutputFlags(CLogger::OUT_SINK);
  }
  ~MesLog() override {
    // Detaches first, so nothing can be written into the string once it is destroyed.
    CLogger::GetInstance()->SetSink(nullptr);
    CLogger::GetInstance()->SetOutputFlags(flags_);
  }
  void output(const std::string& text, int) override { text_ += text; }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
  uint32_t flags_ = 0;
};

// Each test works on its own PrefDev.ini in a temporary folder. The record, the file and the
// dialog can thus be compared separately, which shows how far a value has travelled.
class MesDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    // The application object must exist before any widget is created.
    factory::test::TestApp();
    device.Load();
    // Writes the defaults out, so the tests start with an existing file and can tell an unchanged
    // "0" from a missing key.
    ASSERT_TRUE(device.Save());
  }
  // Key clicks insert into the text already there, so the field is cleared first. An empty text
  // just leaves it empty.
  void Type(CMesParameterDlg& dialog, int id, const QString& text) {
    QLineEdit* edit = Control<QLineEdit>(dialog, id);
    edit->clear();
    QTest::keyClicks(edit, text);
  }
  void Click(CMesParameterDlg& dialog, int id) {
    QTest::mouseClick(Control<QPushButton>(dialog, id), Qt::LeftButton);
  }
  std::string Stored(const char* key) {
    return platform::profile::GetString((dir / "PrefDev.ini").string(), "MISC", key, "<none>");
  }

  // The order of these members matters: the device is built from the folder's path, and being
  // declared later it is destroyed before the folder.
  TempDir dir;
  CDevicePara device{dir.Path()};
  ScriptedPrompt prompt;
};

TEST_F(MesDialog, SaveStoresTheStationDataAndAnEmptyBoardCodeIsAllowed) {
  CMesParameterDlg dialog(device, {}, prompt);
  Type(dialog, mes_ids::kOperator, "E42");
  // The board code is the one text field a save accepts empty; it must arrive in the file as an
  // empty value, not as a missing key.
  Type(dialog, mes_ids::kCodeInfo, "");
  Type(dialog, mes_ids::kBoardX, "12.5");
  QTest::mouseClick(Control<QRadioButton>(dialog, mes_ids::kToolDm), Qt::LeftButton);
  Click(dialog, mes_ids::kSave);
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_EQ(prompt.messages[0].first, "保存成功");
  EXPECT_EQ(Stored("OperatorNum"), "E42");
  EXPECT_EQ(Stored("CodeInfo"), "");
  // The dialog hands over the number 12.5; the file holds it with three decimals.
  EXPECT_EQ(Stored("RecogniseDirectionX"), "12.500");
  EXPECT_EQ(Stored("ToolCodeType"), "1");
  dialog.grab().save(QString::fromStdString((dir / "mes_dialog.png").string()));
}

// A valid change to the fixture code accompanies each empty field. It must reach neither the file
// nor the record, which shows that a refusal stops the whole save and not just the empty field.
// The empty fixture Y must give this message too, not the one for a bad number.
TEST_F(MesDialog, EmptyRequiredFieldRefusesTheSaveAndLeavesTheFile) {
  const struct {
    int field;
    const char* name;
  } cases[] = {{mes_ids::kOperator, "job number"}, {mes_ids::kStation, "station"}, {mes_ids::kToolY, "fixture Y"}};
  for (const auto& c : cases) {
    // A fresh prompt for each case keeps the expected message count at one.
    ScriptedPrompt refusals;
    CMesParameterDlg dialog(device, {}, refusals);
    Type(dialog, mes_ids::kTool, "T9");
    Type(dialog, c.field, "");
    Click(dialog, mes_ids::kSave);
    ASSERT_EQ(refusals.messages.size(), 1u) << c.name;
    EXPECT_EQ(refusals.messages[0].first, "保存失败，数据不能为空") << c.name;
    EXPECT_EQ(refusals.timeouts[0], 2000) << c.name;
    EXPECT_EQ(Stored("ToolID"), "0") << c.name << ": nothing stored";
    EXPECT_EQ(device.Info.ToolID.Get(), "0") << c.name;
  }
}

TEST_F(MesDialog, PositionsAreTakenFromTheMachineAndMovesUseTheSavedOnes) {
  // Starts at a value no move here uses, so the later checks prove that the callback ran.
  double movedX = -1;
  double movedY = -1;
  TMesDialogServices services;
  services.absolutePosition = [](double& x, double& y) {
    x = 101.25;
    y = 7;
    return true;
  };
  services.moveToAbsolute = [&](double x, double y) {
    movedX = x;
    movedY = y;
  };
  // Must be set before the dialog is made, because the constructor copies the record once.
  device.Info.RecogniseDirectionX2 = 3;
  device.Info.RecogniseDirectionY2 = 4;
  CMesParameterDlg dialog(device, services, prompt);
  Click(dialog, mes_ids::kGetBoardPos);
  EXPECT_EQ(Control<QLineEdit>(dialog, mes_ids::kBoardX)->text(), "101.250");
  EXPECT_EQ(Control<QLineEdit>(dialog, mes_ids::kBoardY)->text(), "7.000");
  // The typed 55 is never saved, so the move still goes to the 3 and 4 copied from the record.
  Type(dialog, mes_ids::kToolX, "55");
  Click(dialog, mes_ids::kMoveTool);
  EXPECT_EQ(movedX, 3);
  EXPECT_EQ(movedY, 4);
  // A taken position is the dialog's own until saved: the move goes there, not to the
  // record's value nor to what was typed since.
  Type(dialog, mes_ids::kBoardX, "77");
  Click(dialog, mes_ids::kMoveBoard);
  EXPECT_EQ(movedX, 101.25);
  EXPECT_EQ(movedY, 7);
  EXPECT_EQ(device.Info.RecogniseDirectionX, 0) << "nothing saved";
  // Taking a position shows every member again: unsaved typing gives way.
  Type(dialog, mes_ids::kOperator, "typed");
  // Taking the fixture position redraws the board fields as well: the typed "77" gives way to the
  // 101.250 taken earlier.
  Click(dialog, mes_ids::kGetToolPos);
  EXPECT_EQ(Control<QLineEdit>(dialog, mes_ids::kOperator)->text(), "0");
  EXPECT_EQ(Control<QLineEdit>(dialog, mes_ids::kToolX)->text(), "101.250");
  EXPECT_EQ(Control<QLineEdit>(dialog, mes_ids::kBoardX)->text(), "101.250");
}

TEST_F(MesDialog, InterfaceTestUploadsTheSavedDataAndLogsTheVerdict) {
  mes_test::MesPeer mes(mes_test::Soap12(mes_test::PanelResult("{&quot;Result&quot;:&quot;OK&quot;,"
                                                               "&quot;Info&quot;:&quot;welcome&quot;}")));
  // Set in the record only, not in the file: the upload reads the record.
  device.Info.OperatorNum = "E7";
  TMesDialogServices services;
  // With an address given here, the host setting in the file is not consulted.
  services.endpoint = mes.Endpoint();
  CMesParameterDlg dialog(device, services, prompt);
  MesLog log;
  Click(dialog, mes_ids::kTestMes);
  EXPECT_EQ(mes.Requests(), 1);
  EXPECT_NE(mes.Body().find("\"EMPNO\" : \"E7\""), std::string::npos) << mes.Body();
  EXPECT_NE(log.Text().find("Result:OK"), std::string::npos) << log.Text();
  EXPECT_NE(log.Text().find("Info:welcome"), std::string::npos) << log.Text();
  EXPECT_TRUE(prompt.messages.empty()) << "the verdict is not shown";
}

TEST_F(MesDialog, InterfaceTestGoesToTheHostOfTheSettingAndRefusesAnythingElse) {
  mes_test::MesPeer mes(mes_test::Soap12(mes_test::PanelResult("{&quot;Result&quot;:&quot;OK&quot;}")));
  const std::string endpoint = mes.Endpoint();
  const std::string host = endpoint.substr(7, endpoint.find('/', 7) - 7);  // 127.0.0.1:port
  const std::string ini = (dir / "PrefDev.ini").string();
  {
    ASSERT_TRUE(platform::profile::WriteString(ini, "MISC", "MesHost", host));
    // The default services carry no address, which makes the interface test read the host from the
    // file.
    CMesParameterDlg dialog(device, TMesDialogServices{}, prompt);
    MesLog log;
    Click(dialog, mes_ids::kTestMes);
    EXPECT_EQ(mes.Requests(), 1) << log.Text();
    EXPECT_NE(log.Text().find("Result:OK"), std::string::npos) << log.Text();
  }
  // The same reachable host with a path added, so only the refusal can keep the request from
  // arriving.
  ASSERT_TRUE(platform::profile::WriteString(ini, "MISC", "MesHost", host + "/elsewhere"));
  CMesParameterDlg dialog(device, TMesDialogServices{}, prompt);
  MesLog log;
  Click(dialog, mes_ids::kTestMes);
  // The count is still the one from the accepted host above.
  EXPECT_EQ(mes.Requests(), 1) << "nothing is sent to a refused host";
  EXPECT_NE(log.Text().find("MesHost"), std::string::npos) << log.Text();
  EXPECT_NE(log.Text().find("MES传输数据失败"), std::string::npos) << log.Text();
}

}  // namespace
