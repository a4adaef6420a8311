// The program's links to the plant, taken the way an operator takes them in the running
// program: the MES settings of the automated line's run dialog with its panel upload to
// a loopback MES, the code reader's connection and the AOI station's, each against a
// real peer on this machine, and the debug-log window's programme-log switch.

#include "app/factory/factory_services.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/executor/aoi_client.h"
#include "app/executor/cutter.h"
#include "app/factory/mcc_log_dialog.h"
#include "app/factory/mes/mes_test_peer.h"
#include "app/factory/mes_parameter_dialog.h"
#include "app/factory/output_wnd.h"
#include "app/motion/mcc.h"
#include "app/params/para_store.h"
#include "app/process/process_dialog.h"
#include "app/res/view_commands.h"
#include "app/shell/core/message_ids.h"
#include "app/shell/core/run_state.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_program.h"
#include "app/shell/corvane_view.h"
#include "app/shell/main_frame.h"
#include "app/shell/program_test_fixture.h"
#include "app/shell/frame_ribbon.h"
#include "platform/core/clock.h"
#include "platform/core/profile.h"
#include "platform/net/scripted_peer.h"

namespace {

using shell::test::WaitUntil;

// Upper limit for a single wait on a connection, a pane message or a platform move.
constexpr int kLinkTimeoutMs = 20000;

// Shared setup for tests that prepare the station's files, start the whole program and then work
// its windows. The order matters: SetDevice writes to disk, so it comes before
// StartAsAdministrator, and later changes go to the program's parameters in memory.
class FactoryLinksEndToEnd : public shell::test::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    options.showSplash = false;
    shell::test::WriteFile(home / "GlobalPara.ini",
                           "[SYSTEM]\r\nUseAutoStardardCut=1\r\nTimeOutChangeOperater=1000000\r\n");
  }
  void TearDown() override {
    // A test may fail or skip before the program exists, hence the null check. The flag is set
    // before destruction so that closing does not wait for an answer nobody gives.
    if (program) program->Frame().m_bExitWithoutAsking = 1;
    // The program goes before the base fixture's own teardown, while its surroundings are still in
    // place.
    program.reset();
    ProgramTest::TearDown();
  }
  void SetDevice(const char* key, const std::string& value) {
    ASSERT_TRUE(platform::profile::WriteString((home / "PrefDev.ini").string(), "MISC", key, value));
  }
  // A failed ASSERT leaves only this helper, not the test that called it, so the pointer may be
  // set even though a later step failed.
  void StartAsAdministrator() {
    program = std::make_unique<CCorvaneProgram>(options);
    ASSERT_TRUE(program->Start());
    auto* factory = program->Frame().findChild<CFactoryServices*>();
    ASSERT_NE(factory, nullptr);
    ASSERT_TRUE(shell::test::LogInAsAdministrator(program->Frame()));
    program->Frame().resize(1400, 900);
    program->Frame().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&program->Frame()));
  }
  /// The AOI window's "断线重连" button, the window opened with the panel's 1377.
  void OpenAoiReconnect(QAbstractButton** reconnect) {
    ASSERT_TRUE(program->Frame().PanelCommand(1377));
    QWidget* window = program->Frame().Panel()->findChild<QWidget*>("CAoiParaDlg");
    ASSERT_NE(window, nullptr);
    *reconnect = window->findChild<QAbstractButton*>(QString::number(2521));
    // ASSERT macros need a function returning void, so the button is handed out through the
    // pointer. Callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop when it fails.
    ASSERT_NE(*reconnect, nullptr);
  }
  // Everything the output pane shows, one line each.
  QString PaneText() const {
    QString text;
    for (COutputList* list : program->Frame().findChildren<COutputList*>())
      for (int i = 0; i < list->count(); ++i) text += list->item(i)->text() + QLatin1Char('\n');
    return text;
  }
  bool PaneShows(const char* utf8) {
    return WaitUntil([&] { return PaneText().contains(QString::fromUtf8(utf8)); }, kLinkTimeoutMs);
  }
  // Ribbon 1950 on the single-platform machine with the automated line: the run dialog.
  QWidget* OpenRunDialog() {
    program->App().Params().DevicePara.Info.AxisCtrlMode = 0;
    QToolButton* cap = program->Frame().Ribbon()->Button(1950);
    // The button is pressed as an operator would press it when it can be used. Otherwise the same
    // command number goes straight to the view, so the tests do not depend on the ribbon's state.
    if (cap && cap->isEnabled())
      QTest::mouseClick(cap, Qt::LeftButton);
    else
      program->View().Dispatch(1950);
    QCoreApplication::processEvents();
    return program->View().Dialogs().Find("CAutoStandardCutDlg");
  }

  // Null until StartAsAdministrator, and null again after TearDown.
  std::unique_ptr<CCorvaneProgram> program;
};

// Takes one panel report from the device file through the window to a local MES and back to the
// output pane, then lets the same window connect the code reader.
TEST_F(FactoryLinksEndToEnd, TheRunDialogsMesWindowReportsThePanelToTheMesAndConnectsTheCodeReader) {
  // The percent sign has to reach the pane unchanged, which would fail if the reply were used as a
  // format string.
  const std::string reply = R"({"Result":"OK","Info":"panel 100% in"})";
  std::string escaped;
  // The JSON travels as text inside XML, so each quote becomes an entity: "OK" with its quotes is
  // sent as &quot;OK&quot;.
  for (char c : reply) escaped += c == '"' ? std::string("&quot;") : std::string(1, c);
  mes_test::MesPeer mes(mes_test::Soap12(mes_test::PanelResult(escaped)));
  platform::net::ScriptedPeer reader([](const std::string&) { return std::string(); });
  const std::string endpoint = mes.Endpoint();
  SetDevice("HaveMes", "1");
  // Cuts the host and port out of the endpoint. Position 7 is just past the scheme; with host:8080
  // after it the next slash is at 16, so 16 - 7 = 9 characters are taken.
  SetDevice("MesHost", endpoint.substr(7, endpoint.find('/', 7) - 7));
  SetDevice("StationID", "ST-7");
  // The angle brackets are there to be escaped: the request body below must carry FX&lt;2&gt;.
  SetDevice("ToolID", "FX<2>");
  SetDevice("CodeInfo", "");
  SetDevice("ToolBinding", "B1");
  SetDevice("OperatorNum", "E42");
  SetDevice("SocketIP", platform::net::ScriptedPeer::Host());
  SetDevice("SocketPort", std::to_string(reader.Port()));
  StartAsAdministrator();

  QWidget* run = OpenRunDialog();
  ASSERT_NE(run, nullptr) << "1950 opens the automated line's run dialog";
  ASSERT_EQ(run->objectName(), "505");
  // The run dialog made its MES window with itself, hidden.
  const QList<CMesParameterDlg*> made = run->findChildren<CMesParameterDlg*>();
  ASSERT_EQ(made.size(), 1) << "made with the run dialog";
  CMesParameterDlg* mesWindow = made.front();
  EXPECT_FALSE(mesWindow->isVisible());
  QPushButton* mesButton = nullptr;
  // Only direct children are searched, so a button with the same number inside the nested MES
  // window is not picked up.
  for (QPushButton* b : run->findChildren<QPushButton*>(QString::number(2103), Qt::FindDirectChildrenOnly))
    mesButton = b;
  ASSERT_NE(mesButton, nullptr);
  ASSERT_TRUE(mesButton->isVisible()) << "shown on a station with an MES";
  QTest::mouseClick(mesButton, Qt::LeftButton);
  EXPECT_TRUE(mesWindow->isVisible());
  auto* station = mesWindow->findChild<QLineEdit*>(QString::number(mes_ids::kStation));
  ASSERT_NE(station, nullptr);
  EXPECT_EQ(station->text(), QStringLiteral("ST-7")) << "the settings of PrefDev.ini";
  // Serves two checks: reopening must show this text again, and the upload must still send the
  // saved ST-7.
  station->setText(QStringLiteral("typed, not saved"));
  mesWindow->close();
  QTest::mouseClick(mesButton, Qt::LeftButton);
  EXPECT_EQ(run->findChildren<CMesParameterDlg*>().size(), 1) << "the same window again";
  EXPECT_TRUE(mesWindow->isVisible());
  EXPECT_EQ(station->text(), QStringLiteral("typed, not saved")) << "with what was typed into it";

  // "测试接口": the saved station data go to the MES as PanelCossStation.
  QTest::mouseClick(mesWindow->findChild<QPushButton*>(QString::number(mes_ids::kTestMes)), Qt::LeftButton);
  // Checked without waiting, so the request has to be complete by the time the click returns.
  ASSERT_EQ(mes.Requests(), 1);
  EXPECT_NE(mes.Head().find("SOAPAction: \"MES_WEBSERVICE/PanelCossStation\""), std::string::npos) << mes.Head();
  EXPECT_NE(mes.Head().find("POST /MESWebService/webservice.asmx "), std::string::npos) << mes.Head();
  const std::string body = mes.Body();
  EXPECT_NE(body.find("http://www.w3.org/2003/05/soap-envelope"), std::string::npos) << body;
  // The parameter is compared character for character, with its tabs, line ends and key order, so
  // a change in how the JSON is laid out fails here too.
  EXPECT_NE(body.find("<ns1:PanelCossStation><ns1:param>{\n\t\"EMPNO\" : \"E42\",\n\t\"PANEL_SN\" : \"\",\n"
                      "\t\"TOOLING\" : \"FX&lt;2&gt;\",\n\t\"TSID\" : \"ST-7\",\n\t\"TYPE\" : \"B1\"\n}\n"
                      "</ns1:param></ns1:PanelCossStation>"),
            std::string::npos)
      << body;
  EXPECT_TRUE(PaneShows("Result:OK")) << PaneText().toStdString();
  EXPECT_TRUE(PaneShows("Info:panel 100% in")) << PaneText().toStdString();
  EXPECT_TRUE(PaneText().contains(QStringLiteral("SOAP=0")));
  EXPECT_FALSE(PaneText().contains(QString::fromUtf8("MES传输的数据返回NG")));

  // The hidden "连接读码器" connects the code reader at SocketIP:SocketPort.
  QPushButton* connectReader = mesWindow->findChild<QPushButton*>(QString::number(mes_ids::kConnectReader));
  ASSERT_NE(connectReader, nullptr);
  EXPECT_FALSE(connectReader->isVisible());
  // The button is hidden, so click() is called on it directly rather than simulating the mouse.
  connectReader->click();
  EXPECT_TRUE(WaitUntil([&] { return reader.Connections() == 1; }, kLinkTimeoutMs));
  EXPECT_TRUE(PaneShows("连接服务器成功...")) << PaneText().toStdString();
}

// Takes the scan position from the controller, drives the platform away and has the window bring
// it back.
TEST_F(FactoryLinksEndToEnd, TheMesWindowsPositionsComeFromAndGoToTheServingController) {
  SetDevice("HaveMes", "1");
  StartAsAdministrator();
  QWidget* run = OpenRunDialog();
  ASSERT_NE(run, nullptr);
  auto* mesWindow = run->findChild<CMesParameterDlg*>();
  ASSERT_NE(mesWindow, nullptr);
  XIMCC* mcc = program->App().Cutter().ServingMcc();
  ASSERT_NE(mcc, nullptr);
  double px = 0, py = 0, third = 0, fourth = 0, ox = 0, oy = 0;
  mcc->GetPosition1(&px, &py, &third, &fourth);
  mcc->GetOrigin1(&ox, &oy);
  auto* boardX = mesWindow->findChild<QLineEdit*>(QString::number(mes_ids::kBoardX));
  auto* boardY = mesWindow->findChild<QLineEdit*>(QString::number(mes_ids::kBoardY));
  QTest::mouseClick(mesWindow->findChild<QPushButton*>(QString::number(mes_ids::kGetBoardPos)), Qt::LeftButton);
  // Kept as numbers now, because the X field is overwritten before the move back is checked.
  const double takenX = boardX->text().toDouble();
  const double takenY = boardY->text().toDouble();
  EXPECT_NEAR(takenX, px + ox, 1e-3);
  EXPECT_NEAR(takenY, py + oy, 1e-3);

  // The platform goes elsewhere; "移动" brings it back to the taken position, not to
  // what is typed since.
  ASSERT_TRUE(mcc->MoveXY1(px + 20, py + 10));
  // The platform must really have arrived elsewhere first. Otherwise the later check could succeed
  // with the platform still at its starting point.
  ASSERT_TRUE(WaitUntil([&] {
    double x = 0, y = 0, a = 0, b = 0;
    mcc->GetPosition1(&x, &y, &a, &b);
    return std::abs(x - (px + 20)) < 1e-3 && std::abs(y - (py + 10)) < 1e-3;
  }, kLinkTimeoutMs));
  boardX->setText(QStringLiteral("999"));
  QTest::mouseClick(mesWindow->findChild<QPushButton*>(QString::number(mes_ids::kMoveBoard)), Qt::LeftButton);
  EXPECT_TRUE(WaitUntil([&] {
    double x = 0, y = 0, a = 0, b = 0;
    mcc->GetPosition1(&x, &y, &a, &b);
    // The taken values include the origin while GetPosition1 does not, so it is added before
    // comparing: with a position of 100 and an origin of 5 the field held 105, and 100 + 5 - 105
    // is 0.
    return std::abs(x + ox - takenX) < 1e-3 && std::abs(y + oy - takenY) < 1e-3;
  }, kLinkTimeoutMs)) << "the platform stands at the taken scan position";
  EXPECT_EQ(program->App().Params().DevicePara.Info.RecogniseDirectionX.Get(), 0) << "nothing saved yet";
}

// Covers three connections in turn: the one made at start, a second made by the button, and an
// attempt at a port where none succeeds.
TEST_F(FactoryLinksEndToEnd, TheMachineConnectsTheAoiStationAtStartAndTheAoiWindowReconnectsIt) {
  platform::net::ScriptedPeer station([](const std::string&) { return std::string("OK"); }, "");
  SetDevice("HaveAoiCheck", "1");
  SetDevice("SocketIP", platform::net::ScriptedPeer::Host());
  SetDevice("SocketPort", std::to_string(station.Port()));
  StartAsAdministrator();
  EXPECT_TRUE(WaitUntil([&] { return station.Connections() == 1; }, kLinkTimeoutMs))
      << "opening the devices connects the station";
  CAoiClient* aoi = program->App().Cutter().Aoi();
  ASSERT_NE(aoi, nullptr);
  EXPECT_TRUE(aoi->IsConnected());

  // The panel's 1377 opens the AOI window on an AOI machine; "断线重连" connects again.
  QAbstractButton* reconnect = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenAoiReconnect(&reconnect));
  QTest::mouseClick(reconnect, Qt::LeftButton);
  // The peer's count includes the connection made at start, so a successful reconnect brings it to
  // 2.
  EXPECT_TRUE(WaitUntil([&] { return station.Connections() == 2; }, kLinkTimeoutMs));
  EXPECT_TRUE(aoi->IsConnected());

  // Nothing listens at the address: a reconnect leaves the client not connected.
  program->App().Params().DevicePara.Info.SocketPort = 1;
  // The press must use the port just changed in memory, since PrefDev.ini still holds the old one.
  QTest::mouseClick(reconnect, Qt::LeftButton);
  EXPECT_FALSE(aoi->IsConnected());
}

// A station listening on the IPv6 loopback ::1 only: the machine reaches the AOI station
// over IPv4, so neither the start nor the AOI window's reconnect connects to it; the
// same window then reaches a station on 127.0.0.1.
TEST_F(FactoryLinksEndToEnd, TheAoiStationIsReachedOverIPv4Only) {
  // Non-blocking, so the accept in the check below returns at once when nobody is waiting.
  const int listener = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listener < 0) GTEST_SKIP() << "this machine has no IPv6: " << std::strerror(errno);
  // The zeroed structure leaves the port at 0, which lets the system choose a free one.
  // getsockname reads the chosen port back further down.
  sockaddr_in6 address{};
  address.sin6_family = AF_INET6;
  address.sin6_addr = in6addr_loopback;
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    // Saved first, since close may change errno before the message is built.
    const int error = errno;
    ::close(listener);
    GTEST_SKIP() << "this machine has no IPv6 loopback: " << std::strerror(error);
  }
  ASSERT_EQ(::listen(listener, 4), 0);
  socklen_t length = sizeof address;
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const int port = ntohs(address.sin6_port);
  // Whether a connection waits at ::1, taken off the queue.
  auto connectedAtIPv6 = [listener] {
    // With an empty queue accept gives -1. A waiting connection is removed and closed, so each
    // call reports a given connection once.
    const int accepted = ::accept(listener, nullptr, nullptr);
    if (accepted >= 0) ::close(accepted);
    return accepted >= 0;
  };
  {
    // The check itself: an IPv6 client gets through to the listener.
    const int probe = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
    ::close(probe);
    // Also takes the probe off the queue. Left there, it would be mistaken for the machine's
    // connection in the check after the reconnect.
    ASSERT_TRUE(WaitUntil(connectedAtIPv6, kLinkTimeoutMs));
  }

  SetDevice("HaveAoiCheck", "1");
  SetDevice("SocketIP", "::1");
  SetDevice("SocketPort", std::to_string(port));
  StartAsAdministrator();
  CAoiClient* aoi = program->App().Cutter().Aoi();
  ASSERT_NE(aoi, nullptr);
  QAbstractButton* reconnect = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenAoiReconnect(&reconnect));
  QTest::mouseClick(reconnect, Qt::LeftButton);
  EXPECT_FALSE(aoi->IsConnected());
  // Checked once, without polling, since the reconnect has already finished as not connected.
  EXPECT_FALSE(connectedAtIPv6()) << "nothing reached the station at ::1";

  platform::net::ScriptedPeer station([](const std::string&) { return std::string("OK"); }, "");
  // Changes the running program's parameters, so the same window and client go on to the IPv4 peer
  // without a restart.
  program->App().Params().DevicePara.Info.SocketIP = platform::net::ScriptedPeer::Host();
  program->App().Params().DevicePara.Info.SocketPort = station.Port();
  QTest::mouseClick(reconnect, Qt::LeftButton);
  EXPECT_TRUE(aoi->IsConnected());
  EXPECT_TRUE(WaitUntil([&] { return station.Connections() == 1; }, kLinkTimeoutMs));
  ::close(listener);
}

// The machine's time runs on a virtual clock for the cut.
class FactoryLinksJobEndToEnd : public FactoryLinksEndToEnd {
 protected:
  // Writes GlobalPara.ini after the base setup has written its own, so the job's settings are the
  // ones the program starts with.
  void SetUp() override {
    FactoryLinksEndToEnd::SetUp();
    shell::test::WriteFile(home / "GlobalPara.ini",
                           "[SYSTEM]\r\nAutoSplitBlock=1\r\nNoAllProcess=0\r\nTimeOutChangeOperater=1000000\r\n"
                           "CheckProcessFinishHome=0\r\n");
  }
  // Declared before the object that installs it, so it is destroyed after it. Both exist before
  // SetUp and outlast TearDown, so the program runs on this clock from start to end.
  platform::VirtualClock clock{1000};
  platform::ScopedClock installedClock{clock};
};

// Switches the log on in the window, runs a complete job, and expects exactly one log file with a
// beginning and an end.
TEST_F(FactoryLinksJobEndToEnd, TheDebugLogWindowsCncBoxSwitchesTheProgrammeLogOfTheNextJob) {
  StartAsAdministrator();
  CControlPara& control = program->App().Params().ControlPara;
  // Forces a known starting state before the window opens, so the box begins unchecked whatever
  // the stored setting says.
  control.Info.CNCWriteFile = 0;
  program->View().Dispatch(ID_BTN_MCC_LOG);
  QCoreApplication::processEvents();
  auto* dialog = program->Frame().findChild<CMccLogDlg*>(QString::number(mcc_log_ids::kDialog));
  ASSERT_NE(dialog, nullptr);
  auto* box = dialog->findChild<QCheckBox*>(QString::number(mcc_log_ids::kCncWriteFile));
  ASSERT_NE(box, nullptr);
  EXPECT_FALSE(box->isChecked());
  // The whole file is kept, so the comparison after the click notices any write to it, not just
  // one to this flag.
  const std::string storedBefore = shell::test::ReadFile(home / "PrefCtrl.ini");
  QTest::mouseClick(box, Qt::LeftButton);
  EXPECT_EQ(control.Info.CNCWriteFile.Get(), 1) << "machine execution reads this flag at each job";
  EXPECT_EQ(shell::test::ReadFile(home / "PrefCtrl.ini"), storedBefore) << "not stored";

  // The next job writes its programme log into the program's Cnclog folder.
  const std::filesystem::path logs = home / "Cnclog";
  const auto programmeLogs = [&logs] {
    std::vector<std::filesystem::path> found;
    std::error_code ec;
    // With an error code the iterator does not throw on a missing folder but equals the end, so
    // the result is an empty list before the first log is written.
    for (const auto& entry : std::filesystem::directory_iterator(logs, ec))
      if (entry.path().extension() == ".lds") found.push_back(entry.path());
    return found;
  };
  ASSERT_TRUE(programmeLogs().empty());
  const std::string gerber =
      (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
  ASSERT_EQ(program->OpenDocumentFile(gerber), 1);
  CMainFrame& frame = program->Frame();
  ASSERT_TRUE(shell::test::LogInAsAdministrator(frame));
  QTest::mouseClick(frame.Ribbon()->Button(1795), Qt::LeftButton);  // select all
  QCoreApplication::processEvents();
  auto* start = qobject_cast<QAbstractButton*>(frame.Panel()->Control(1940));
  ASSERT_NE(start, nullptr);
  ASSERT_TRUE(start->isEnabled());
  QTest::mouseClick(start, Qt::LeftButton);
  // Start is disabled while a job runs. Waiting for that first matters, because the next condition
  // already holds before the job begins and would pass at once.
  ASSERT_TRUE(WaitUntil([&] { return !start->isEnabled(); }, kLinkTimeoutMs)) << "the job started";
  // Both conditions are needed: the button is available again and the run state is idle. The limit
  // is four minutes, as a whole job is cut in between.
  ASSERT_TRUE(WaitUntil([&] { return start->isEnabled() && program->App().GetRunState().IsIdle(); }, 240000))
      << "the job ended";
  const std::vector<std::filesystem::path> written = programmeLogs();
  ASSERT_EQ(written.size(), 1u) << "one programme log for the job";
  const std::string text = shell::test::ReadFile(written.front());
  EXPECT_NE(text.find("Block,"), std::string::npos) << text.substr(0, 400);
  EXPECT_NE(text.find("Finish"), std::string::npos);

  // A second click clears the box, and the flag in memory has to follow it back to 0.
  QTest::mouseClick(box, Qt::LeftButton);
  EXPECT_EQ(control.Info.CNCWriteFile.Get(), 0);
}

}  // namespace
