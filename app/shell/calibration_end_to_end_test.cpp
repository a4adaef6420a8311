// The galvo calibration on the simulated machine: Corvane as administrator opens it from
// the ribbon, marks a 3 x 3 grid with own tables, the camera sees each ring's centre
// with a known distortion, and Generate and Apply make the new table current in
// PrefDev.ini and send it to the controller.

#include "app/factory/factory_services.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "app/executor/compensation_tables.h"
#include "app/executor/cutter.h"
#include "app/motion/mcc.h"
#include "app/res/view_commands.h"
#include "app/settings/device_sheet.h"
#include "app/settings/displacement_sensor_dialog.h"
#include "app/settings/machine_test_dialogs.h"
#include "app/settings/machine_windows_dialogs.h"
#include "app/settings/power_check_dialog.h"
#include "platform/core/profile.h"
#include "platform/core/text.h"
#include "app/settings/scanner_cali_dialog.h"
#include "app/settings/settings_texts.h"
#include "app/settings/sharpness_focus_dialog.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_program.h"
#include "app/shell/corvane_view.h"
#include "app/shell/dialog_registry.h"
#include "app/shell/main_frame.h"
#include "app/shell/program_test_fixture.h"
#include "platform/machine/machine.h"
#include "platform/serial/scripted_peer.h"
#include "platform/varnel/sim_controller.h"

namespace {

class CalibrationEndToEnd : public shell::test::ProgramTest {
 protected:
  void TearDown() override {
    platform::machine::Machine::Instance().ClearFiducials();
    platform::varnel::SimController::ResetAll();
    platform::machine::Machine::Instance().Reset();
    ProgramTest::TearDown();
  }
};

// The centres of the rings marked so far: the mean of each ring's vector ends. With
// `sizes`, the number of vectors of each ring too.
std::vector<std::pair<double, double>> RingCentres(const std::vector<platform::machine::MarkedVector>& marked,
                                                   std::vector<size_t>* sizes = nullptr) {
  std::vector<std::pair<double, double>> centres;
  std::vector<std::pair<double, double>> ring;
  const auto flush = [&] {
    if (ring.empty()) return;
    double x = 0, y = 0;
    for (const auto& p : ring) x += p.first, y += p.second;
    centres.push_back({x / ring.size(), y / ring.size()});
    if (sizes) sizes->push_back(ring.size());
    ring.clear();
  };
  for (size_t i = 0; i < marked.size(); ++i) {
    if (i > 0 && std::hypot(marked[i].x0 - marked[i - 1].x1, marked[i].y0 - marked[i - 1].y1) > 1e-6) flush();
    ring.push_back({marked[i].x1, marked[i].y1});
  }
  flush();
  return centres;
}

TEST_F(CalibrationEndToEnd, TheRibbonCalibrationMeasuresTheDistortionAndAppliesTheNewOwnTable) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program.Frame()));
  CCorvaneApp& app = program.App();
  TDeviceParaInfo& d = app.Params().DevicePara.Info;
  d.ScanCaliType = 1;
  d.OwnCorFile = "StdCor.txt";
  d.OBSC_X = 0, d.OBSC_Y = 0, d.CaliValue = 0.005, d.TestShape = 0, d.TestShapeSize = 0.6;
  app.Params().GlobalPara.Info.NoUseAxisZ = 1;
  EXPECT_TRUE(CDialogRegistry::Instance().IsRegistered(206));

  program.View().Dispatch(ID_BTN_SCANNER_CALI);
  auto* dialog = dynamic_cast<CScannerCaliDialog*>(program.View().Dialogs().Find("CScannerCaliDialog"));
  ASSERT_NE(dialog, nullptr) << "1784 opens the calibration window";
  ASSERT_TRUE(dialog->isVisible());
  auto* grid = dialog->findChild<QComboBox*>("1302");
  EXPECT_EQ(grid->itemText(grid->count() - 1), "51X51") << "own tables offer up to 51 x 51";
  grid->setCurrentIndex(0);
  auto* region = static_cast<QLineEdit*>(dialog->Control(1296));
  region->selectAll();
  QTest::keyClicks(region, "20");

  // The camera sees each ring's centre shifted by the distortion once the marking ends.
  const auto distortion = [](double x, double y) { return std::pair{0.002 * x + 0.01, -0.0015 * y}; };
  platform::machine::Machine& machine = platform::machine::Machine::Instance();
  machine.ClearFiducials();
  machine.ClearMarked();
  double stageX = 0, stageY = 0;
  machine.StagePosition(stageX, stageY);
  auto* pause = static_cast<QPushButton*>(dialog->Control(1012));
  QTest::mouseClick(static_cast<QPushButton*>(dialog->Control(1294)), Qt::LeftButton);
  // The operator pauses the run while the grid is marked, so the camera is not asked
  // before the rings carry their fiducials, however slowly this thread is scheduled.
  ASSERT_TRUE(shell::test::WaitUntil([&] { return pause->isEnabled(); }, 20000));
  QTest::mouseClick(pause, Qt::LeftButton);
  std::vector<std::pair<double, double>> centres;
  std::vector<size_t> sizes;
  ASSERT_TRUE(shell::test::WaitUntil(
      [&] {
        sizes.clear();
        centres = RingCentres(machine.Marked(), &sizes);
        return (centres.size() >= 9 && sizes.back() == sizes.front()) || !dialog->Calibration().WorkerActive();
      },
      20000))
      << centres.size() << " rings, " << machine.Marked().size() << " vectors\n"
      << dialog->findChild<QTextEdit*>("1288")->toPlainText().toStdString();
  ASSERT_EQ(centres.size(), 9u) << dialog->findChild<QTextEdit*>("1288")->toPlainText().toStdString();
  for (const auto& [x, y] : centres) {
    const auto [dx, dy] = distortion(x - stageX, y - stageY);
    machine.AddFiducial({x + dx, y + dy, "ring"});
  }
  QTest::mouseClick(pause, Qt::LeftButton);
  ASSERT_TRUE(shell::test::WaitUntil([&] { return !dialog->Calibration().WorkerActive(); }, 120000))
      << dialog->findChild<QTextEdit*>("1288")->toPlainText().toStdString();
  QCoreApplication::processEvents();
  const std::string log = dialog->findChild<QTextEdit*>("1288")->toPlainText().toStdString();
  const std::vector<settings::TCaliPoint> points = dialog->Calibration().Points();
  ASSERT_EQ(points.size(), 9u) << log;
  for (const settings::TCaliPoint& p : points) {
    ASSERT_TRUE(p.measured) << p.x << "," << p.y << "\n" << log;
    const auto [dx, dy] = distortion(p.x, p.y);
    EXPECT_NEAR(p.mx - p.x, dx, 0.002) << p.x << "," << p.y;
    EXPECT_NEAR(p.my - p.y, dy, 0.002) << p.x << "," << p.y;
  }

  QTest::mouseClick(static_cast<QPushButton*>(dialog->Control(1314)), Qt::LeftButton);
  platform::varnel::SimController::Get(1).ClearLog();
  QTest::mouseClick(static_cast<QPushButton*>(dialog->Control(1024)), Qt::LeftButton);
  EXPECT_EQ(d.OwnCorFile.Get(), "Auto_MyCor.txt");
  EXPECT_NE(shell::test::ReadFile(home / "PrefDev.ini").find("OwnCorFile=Auto_MyCor.txt"), std::string::npos);
  CScanner2DCompTable table;
  ASSERT_TRUE(table.Load((home / "Auto_MyCor.txt").string()));
  EXPECT_EQ(table.points.size(), 9u);
  EXPECT_NEAR(table.points.front().mappedX, -10 + distortion(-10, 10).first, 0.003);
  dialog->grab().save(QString::fromStdString((home / "scanner_cali_dialog.png").string()));
}

// A machine whose laser sits on the separate interface (hardware 26, no XILaser): the
// run gives that laser its frequency and power before it marks, and the grid of rings
// lands in the serpentine order around the stage's start.
TEST_F(CalibrationEndToEnd, TheRunSetsTheSeparateInterfaceLaserAndMarksTheGridInPassOrder) {
  constexpr int kPort = 58;
  // A Modbus peer: a register write is answered by its echo.
  platform::serial::ScriptedPeer laser([](const std::string& request) { return request; }, "");
  ::setenv(("CORVANE_COM" + std::to_string(kPort)).c_str(), laser.DevicePath().c_str(), 1);
  shell::test::WriteFile(home / "HwConf.dat", "26\r\n");
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefDev.ini", "LASER", "LaserPort", std::to_string(kPort)));
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  ASSERT_NE(program.App().Cutter().InnguLaser(), nullptr);
  ASSERT_EQ(program.App().Cutter().Laser(), nullptr) << "the laser is on the separate interface only";
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program.Frame()));
  CCorvaneApp& app = program.App();
  TDeviceParaInfo& d = app.Params().DevicePara.Info;
  d.CaliFreq = 40, d.CaliPower = 60, d.TestShape = 0, d.TestShapeSize = 0.6;
  // The head's direction "2:": the run turns the points itself and marks with the card's
  // identity matrix.
  d.LinearTransM11 = 0, d.LinearTransM12 = 1, d.LinearTransM21 = -1, d.LinearTransM22 = 0;
  app.Params().GlobalPara.Info.NoUseAxisZ = 1;

  program.View().Dispatch(ID_BTN_SCANNER_CALI);
  auto* dialog = dynamic_cast<CScannerCaliDialog*>(program.View().Dialogs().Find("CScannerCaliDialog"));
  ASSERT_NE(dialog, nullptr);
  dialog->findChild<QComboBox*>("1302")->setCurrentIndex(0);
  auto* region = static_cast<QLineEdit*>(dialog->Control(1296));
  region->selectAll();
  QTest::keyClicks(region, "20");
  platform::machine::Machine& machine = platform::machine::Machine::Instance();
  machine.ClearFiducials();
  machine.ClearMarked();
  double stageX = 0, stageY = 0;
  machine.StagePosition(stageX, stageY);
  const size_t before = laser.Requests().size();
  platform::varnel::SimController& controller = platform::varnel::SimController::Get(1);
  controller.ClearLog();
  QTest::mouseClick(static_cast<QPushButton*>(dialog->Control(1294)), Qt::LeftButton);
  std::vector<std::pair<double, double>> centres;
  std::vector<size_t> sizes;
  // The camera sees no ring, so the run stops at the first point and waits for the operator.
  ASSERT_TRUE(shell::test::WaitUntil(
      [&] {
        sizes.clear();
        centres = RingCentres(machine.Marked(), &sizes);
        return (centres.size() >= 9 && sizes.back() == sizes.front()) || !dialog->Calibration().WorkerActive();
      },
      20000));
  QTest::mouseClick(static_cast<QPushButton*>(dialog->Control(1009)), Qt::LeftButton);
  ASSERT_TRUE(shell::test::WaitUntil([&] { return !dialog->Calibration().WorkerActive(); }, 20000));
  ::unsetenv(("CORVANE_COM" + std::to_string(kPort)).c_str());

  // The serpentine (u, v) order (-1, 1), (0, 1), (1, 1), (1, 0), ... turned by (0, 1, -1, 0)
  // at a pitch of 10.
  const std::vector<std::pair<double, double>> expected = {{10, 10}, {10, 0},  {10, -10}, {0, -10}, {0, 0},
                                                           {0, 10},  {-10, 10}, {-10, 0}, {-10, -10}};
  ASSERT_EQ(centres.size(), expected.size());
  for (size_t k = 0; k < expected.size(); ++k) {
    EXPECT_NEAR(centres[k].first - stageX, expected[k].first, 0.01) << k;
    EXPECT_NEAR(centres[k].second - stageY, expected[k].second, 0.01) << k;
  }
  // The laser's frames in the run: frequency register 9 with 40 kHz / 10, then the
  // pulse register 16 with the setting 60 % gives at that frequency.
  const std::vector<std::string> requests = laser.Requests();
  int frequencyAt = -1, powerAt = -1;
  for (size_t k = before; k < requests.size(); ++k) {
    const std::string& f = requests[k];
    if (f.size() < 6 || f[1] != 0x06) continue;
    const int reg = static_cast<uint8_t>(f[2]) << 8 | static_cast<uint8_t>(f[3]);
    const int value = static_cast<uint8_t>(f[4]) << 8 | static_cast<uint8_t>(f[5]);
    if (reg == 9 && value == 4000 && frequencyAt < 0) frequencyAt = static_cast<int>(k);
    if (reg == 16 && value == 10200 && powerAt < 0) powerAt = static_cast<int>(k);
  }
  EXPECT_GE(frequencyAt, 0) << "the run set the laser's frequency";
  EXPECT_GT(powerAt, frequencyAt) << "and then its power";
  // The board's field matrix: identity while marking, the head's own afterwards.
  std::vector<std::string> matrices;
  for (const std::string& line : controller.Log())
    if (line.rfind("CSLT 1,", 0) == 0) {
      const std::string matrix = line.substr(0, line.rfind(','));  // without the offsets
      matrices.push_back(matrix.substr(0, matrix.rfind(',')));
    }
  ASSERT_GE(matrices.size(), 2u);
  EXPECT_EQ(matrices.front(),
            "CSLT 1,1.0000000000000000,0.0000000000000000,0.0000000000000000,1.0000000000000000");
  EXPECT_EQ(matrices.back(),
            "CSLT 1,0.0000000000000000,1.0000000000000000,-1.0000000000000000,0.0000000000000000");
  // The list's own laser lines frame every ring: the card's laser output ("SPWM ...") and
  // its gate (output 3) are not switched, neither for the grid nor at the stop.
  std::vector<std::string> switched;
  for (const std::string& line : controller.Log())
    if (line.rfind("SPWM", 0) == 0 || line.rfind("M43=", 0) == 0) switched.push_back(line);
  EXPECT_EQ(switched, std::vector<std::string>{});
}

// The calibration window's own controls on a card-table machine: the right it needs, its
// grid list, a measuring pass over marks the camera already sees, the camera sent over a
// chosen row through the inverse of the head's matrix, a row measured again after its
// mark moved, and a head-1 table chosen as the current one.
TEST_F(CalibrationEndToEnd, TheCalibrationWindowMeasuresMovesToARowMeasuresItAgainAndChoosesTheTable) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  CCorvaneApp& app = program.App();
  TDeviceParaInfo& d = app.Params().DevicePara.Info;
  d.ScanCaliType = 0;
  d.CorFile = "StdCor.ctb";
  d.OBSC_X = 0, d.OBSC_Y = 0, d.CaliValue = 0.02;
  d.LinearTransM11 = 0, d.LinearTransM12 = 1, d.LinearTransM21 = -1, d.LinearTransM22 = 0;
  app.Params().GlobalPara.Info.NoUseAxisZ = 1;

  // Right 101 guards the window.
  ASSERT_TRUE(shell::test::LogIn(program.Frame(), kLevelOperator, "any"));
  const size_t boxesBefore = prompts.Prompts().size();
  program.View().Dispatch(ID_BTN_SCANNER_CALI);
  EXPECT_EQ(program.View().Dialogs().Find("CScannerCaliDialog"), nullptr) << "an operator does not get it";
  EXPECT_GT(prompts.Prompts().size(), boxesBefore) << "and is told so";
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program.Frame()));
  program.View().Dispatch(ID_BTN_SCANNER_CALI);
  auto* dialog = dynamic_cast<CScannerCaliDialog*>(program.View().Dialogs().Find("CScannerCaliDialog"));
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(dialog->isVisible());
  auto* grid = dialog->findChild<QComboBox*>("1302");
  EXPECT_EQ(grid->count(), 8);
  EXPECT_EQ(grid->itemText(grid->count() - 1), "17X17") << "card tables offer up to 17 x 17";
  EXPECT_EQ(grid->currentText(), "5X5");
  EXPECT_FALSE(dialog->Control(1012)->isEnabled()) << "pause only while a run is active";
  for (int id : {1305, 1309, 1306, 1310}) EXPECT_FALSE(dialog->Control(id)->isEnabled()) << id;
  EXPECT_EQ(static_cast<QLineEdit*>(dialog->Control(1304))->text(), "StdCor.ctb");
  auto* list = dialog->findChild<QTreeWidget*>("1298");
  EXPECT_EQ(list->columnWidth(0), 40);
  for (int c = 1; c < 4; ++c) EXPECT_EQ(list->columnWidth(c), (list->width() - 45) / 3) << "column " << c;

  // Marks already on the material: the run only measures ("跳过扫描"), from the zero.
  grid->setCurrentIndex(0);
  auto* region = static_cast<QLineEdit*>(dialog->Control(1296));
  region->selectAll();
  QTest::keyClicks(region, "20");
  static_cast<QCheckBox*>(dialog->Control(1300))->setChecked(true);
  static_cast<QCheckBox*>(dialog->Control(1937))->setChecked(true);
  double ox = 0, oy = 0;
  ASSERT_NE(app.Cutter().Mcc(), nullptr);
  app.Cutter().Mcc()->GetOrigin1(&ox, &oy);
  const auto distortion = [](double x, double y) { return std::pair{0.002 * x + 0.01, -0.0015 * y}; };
  platform::machine::Machine& machine = platform::machine::Machine::Instance();
  // The marks in data coordinates (the grid before the head's matrix), pitch 10.
  std::vector<std::pair<double, double>> marks;
  for (int u = -1; u <= 1; ++u)
    for (int v = -1; v <= 1; ++v) marks.push_back({10.0 * u, 10.0 * v});
  const auto placeMarks = [&](std::pair<double, double> moved, double shift) {
    machine.ClearFiducials();
    for (const auto& [x, y] : marks) {
      const auto [dx, dy] = distortion(x, y);
      const double extra = std::hypot(x - moved.first, y - moved.second) < 1e-9 ? shift : 0.0;
      machine.AddFiducial({ox + x + dx + extra, oy + y + dy, "ring"});
    }
  };
  placeMarks({1e9, 1e9}, 0);
  machine.ClearMarked();
  QTest::mouseClick(static_cast<QPushButton*>(dialog->Control(1294)), Qt::LeftButton);
  auto* log = dialog->findChild<QTextEdit*>("1288");
  ASSERT_TRUE(shell::test::WaitUntil([&] { return !dialog->Calibration().WorkerActive(); }, 120000))
      << log->toPlainText().toStdString();
  QCoreApplication::processEvents();
  EXPECT_TRUE(machine.Marked().empty()) << "nothing marked when the marking is skipped";
  // The run's values were stored before it started.
  const std::string prefDev = shell::test::ReadFile(home / "PrefDev.ini");
  for (const char* key : {"FieldSize=20", "MaxBlockWidth=20", "MaxBlockHeight=20", "CaliValue=0.02"})
    EXPECT_NE(prefDev.find(std::string("\n") + key), std::string::npos) << key;
  ASSERT_EQ(list->topLevelItemCount(), 9) << log->toPlainText().toStdString();
  const std::vector<settings::TCaliPoint> points = dialog->Calibration().Points();
  ASSERT_EQ(points.size(), 9u);
  for (int row = 0; row < 9; ++row) {
    const settings::TCaliPoint& p = points[static_cast<size_t>(row)];
    ASSERT_TRUE(p.measured) << row << "\n" << log->toPlainText().toStdString();
    // Data (a, b) = pitch (u, v) + distortion; measured = M (a, b) with M = (0 1; -1 0).
    const auto [dx, dy] = distortion(10 * p.u, 10 * p.v);
    EXPECT_NEAR(p.mx, 10 * p.v + dy, 0.002) << row;
    EXPECT_NEAR(p.my, -(10 * p.u + dx), 0.002) << row;
    QTreeWidgetItem* item = list->topLevelItem(row);
    EXPECT_EQ(item->text(2).toStdString(), platform::FormatC("(%.3f,%.3f)", p.mx, p.my)) << row;
    const bool over = std::fabs(p.mx - p.x) > 0.02 || std::fabs(p.my - p.y) > 0.02;
    EXPECT_EQ(item->data(0, Qt::UserRole).toInt(), over ? 1 : 0) << row;
  }

  // 1323 on row 2: the camera over the row's data point, (M^-1 (x, y)), not over (x, y).
  const auto moveToRow = [&](int row) {
    list->setCurrentItem(list->topLevelItem(row));
    list->topLevelItem(row)->setSelected(true);
    QTest::mouseClick(static_cast<QPushButton*>(dialog->Control(1323)), Qt::LeftButton);
    const settings::TCaliPoint& p = points[static_cast<size_t>(row)];
    double x = 0, y = 0;
    EXPECT_TRUE(shell::test::WaitUntil(
        [&] {
          return app.Cutter().GetPlatformPosition(&x, &y) && std::hypot(x - 10 * p.u, y - 10 * p.v) < 0.005;
        },
        20000))
        << "row " << row << ": the stage is at " << x << ", " << y << ", the data point " << 10 * p.u << ", "
        << 10 * p.v;
  };
  moveToRow(2);
  // The mark under the camera moved 0.05 mm in X: 1322 measures it afresh.
  const settings::TCaliPoint p2 = points[2];
  placeMarks({10 * p2.u, 10 * p2.v}, 0.05);
  log->clear();
  QTest::mouseClick(static_cast<QPushButton*>(dialog->Control(1322)), Qt::LeftButton);
  QCoreApplication::processEvents();
  const settings::TCaliPoint again = dialog->Calibration().Points()[2];
  const auto [dx2, dy2] = distortion(10 * p2.u, 10 * p2.v);
  EXPECT_NEAR(again.mx, 10 * p2.v + dy2, 0.002);
  EXPECT_NEAR(again.my, -(10 * p2.u + dx2 + 0.05), 0.002) << "the moved mark, not the old picture";
  EXPECT_EQ(list->topLevelItem(2)->text(2).toStdString(), platform::FormatC("(%.3f,%.3f)", again.mx, again.my));
  const settings::TOffsetSummary summary = dialog->Calibration().LastSummary();
  EXPECT_NE(log->toPlainText().toStdString().find(platform::FormatC("Y(%d)=%.3f", summary.yPoint, summary.y)),
            std::string::npos)
      << log->toPlainText().toStdString();
  EXPECT_EQ(list->indexOfTopLevelItem(list->currentItem()), 3) << "the next row is selected";
  // The last row measured again selects the first.
  moveToRow(8);
  QTest::mouseClick(static_cast<QPushButton*>(dialog->Control(1322)), Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_EQ(list->indexOfTopLevelItem(list->currentItem()), 0);

  // 1314 writes the tool's measured-points file beside the current table, runs the tool
  // and shows what it printed; 1024 makes its table head 1's card table.
  std::filesystem::copy_file(CV_QORCTB, home / "QORCTB.exe");
  QTest::mouseClick(static_cast<QPushButton*>(dialog->Control(1314)), Qt::LeftButton);
  QCoreApplication::processEvents();
  const std::string logText = log->toPlainText().toStdString();
  const std::string command = "Execute Command:\n>" + (home / "QORCTB.exe").string() + " " +
                              (home / "Auto_Point.dat").string() + " >" + (home / "cmdout").string() + "\n";
  EXPECT_NE(logText.find(command), std::string::npos) << logText;
  EXPECT_NE(log->toHtml().indexOf("#fb79eb"), -1) << "the tool's own words in their colour";
  EXPECT_FALSE(std::filesystem::exists(home / "cmdout")) << "the tool's output file is deleted once shown";
  ASSERT_TRUE(std::filesystem::exists(home / "Auto_MyCor.ctb")) << logText;
  std::string input = "Data points (x,y) for a better new correction file\r\n"
                      "StdCor.ctb Inputfile  (*.ctb)\r\n"
                      "Auto_MyCor.ctb Outputfile (*.ctb)\r\n" +
                      platform::FormatC("%d Calibration [bit/mm]\r\n", d.CaliFactor.Get()) +
                      "9 Number of Points\r\n10.000 Gridspacing [mm]\r\n";
  const std::vector<settings::TCaliPoint> measured = dialog->Calibration().Points();
  for (int v = 1; v >= -1; --v)
    for (int u = -1; u <= 1; ++u)
      for (const settings::TCaliPoint& p : measured)
        if (p.u == u && p.v == v) input += platform::FormatC("%.3f %.3f\r\n", p.mx, p.my);
  EXPECT_EQ(shell::test::ReadFile(home / "Auto_Point.dat"), input);
  platform::varnel::SimController::Get(1).ClearLog();
  QTest::mouseClick(static_cast<QPushButton*>(dialog->Control(1024)), Qt::LeftButton);
  const auto endsWith = [](const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
  };
  EXPECT_TRUE(endsWith(d.CorFile.Get(), "Auto_MyCor.ctb")) << d.CorFile.Get();
  EXPECT_NE(shell::test::ReadFile(home / "PrefDev.ini").find("Auto_MyCor.ctb"), std::string::npos);
  EXPECT_TRUE(endsWith(static_cast<QLineEdit*>(dialog->Control(1304))->text().toStdString(), "Auto_MyCor.ctb"));
  std::vector<std::string> reopened = platform::varnel::SimController::Get(1).Log();
  EXPECT_NE(std::find(reopened.begin(), reopened.end(), "I902=4"), reopened.end()) << "the card took the new table";
  // One table per measurement: a second Generate is refused.
  QTest::mouseClick(static_cast<QPushButton*>(dialog->Control(1314)), Qt::LeftButton);
  ASSERT_FALSE(prompts.Prompts().empty());
  EXPECT_EQ(prompts.Prompts().back().text, "已经生成过新的校正文件，不能重复生成");

  // 1308 chooses head 1's card table: stored, shown, and the card opened again with it.
  const std::string chosen = (home / "Chosen.ctb").string();
  std::filesystem::copy_file(home / "StdCor.ctb", chosen);
  std::string asked;
  dialog->chooseFile = [&](const std::string& ext, const std::string& name, const std::string& filter) {
    asked = ext + "|" + name + "|" + filter;
    return std::optional<std::string>(chosen);
  };
  platform::varnel::SimController::Get(1).ClearLog();
  QTest::mouseClick(static_cast<QPushButton*>(dialog->Control(1308)), Qt::LeftButton);
  EXPECT_EQ(asked, ".ctb|StdCor.ctb|Correction Files(*.ctb;*.CTB)|*.ctb;*.CTB");
  EXPECT_EQ(d.CorFile.Get(), chosen);
  EXPECT_NE(shell::test::ReadFile(home / "PrefDev.ini").find("\nCorFile=" + chosen), std::string::npos);
  EXPECT_EQ(static_cast<QLineEdit*>(dialog->Control(1304))->text().toStdString(), chosen);
  const std::vector<std::string> sent = platform::varnel::SimController::Get(1).Log();
  EXPECT_NE(std::find(sent.begin(), sent.end(), "I902=4"), sent.end()) << "the scanner card was opened again";

  // Exit hides the window; the command shows the same one again.
  QTest::mouseClick(static_cast<QPushButton*>(dialog->Control(2)), Qt::LeftButton);
  EXPECT_FALSE(dialog->isVisible());
  program.View().Dispatch(ID_BTN_SCANNER_CALI);
  EXPECT_EQ(program.View().Dialogs().Find("CScannerCaliDialog"), dialog);
  EXPECT_TRUE(dialog->isVisible());
  machine.ClearFiducials();
}

// Own tables: a mark the camera does not find pauses the run at its row; the table is
// not built while a point is missing, and is built once the operator has measured the
// row by hand.
TEST_F(CalibrationEndToEnd, AnOwnTableWaitsForTheMissingPointTheOperatorMeasuresByHand) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program.Frame()));
  CCorvaneApp& app = program.App();
  TDeviceParaInfo& d = app.Params().DevicePara.Info;
  d.ScanCaliType = 1;
  d.OwnCorFile = "StdCor.txt";
  d.OBSC_X = 0, d.OBSC_Y = 0, d.CaliValue = 0.02;
  app.Params().GlobalPara.Info.NoUseAxisZ = 1;
  program.View().Dispatch(ID_BTN_SCANNER_CALI);
  auto* dialog = dynamic_cast<CScannerCaliDialog*>(program.View().Dialogs().Find("CScannerCaliDialog"));
  ASSERT_NE(dialog, nullptr);
  dialog->findChild<QComboBox*>("1302")->setCurrentIndex(0);
  auto* region = static_cast<QLineEdit*>(dialog->Control(1296));
  region->selectAll();
  QTest::keyClicks(region, "20");
  static_cast<QCheckBox*>(dialog->Control(1300))->setChecked(true);
  static_cast<QCheckBox*>(dialog->Control(1937))->setChecked(true);
  double ox = 0, oy = 0;
  app.Cutter().Mcc()->GetOrigin1(&ox, &oy);
  const auto offset = [](double x, double y) { return std::pair{0.004 + 0.001 * x, -0.003 + 0.0005 * y}; };
  platform::machine::Machine& machine = platform::machine::Machine::Instance();
  machine.ClearFiducials();
  const auto addMark = [&](int u, int v) {
    const auto [dx, dy] = offset(10.0 * u, 10.0 * v);
    machine.AddFiducial({ox + 10.0 * u + dx, oy + 10.0 * v + dy, "ring"});
  };
  // Every mark but the one at (10, 0), the fourth of the serpentine.
  for (int u = -1; u <= 1; ++u)
    for (int v = -1; v <= 1; ++v)
      if (!(u == 1 && v == 0)) addMark(u, v);
  auto* pause = static_cast<QPushButton*>(dialog->Control(1012));
  auto* log = dialog->findChild<QTextEdit*>("1288");
  QTest::mouseClick(static_cast<QPushButton*>(dialog->Control(1294)), Qt::LeftButton);
  const QString continueText = QString::fromStdString(settings::Text(settings::kTextContinue));
  ASSERT_TRUE(shell::test::WaitUntil([&] { return pause->text() == continueText; }, 60000))
      << "the run waits after the mark it did not find\n" << log->toPlainText().toStdString();
  EXPECT_EQ(dialog->Calibration().Points().size(), 9u);
  EXPECT_FALSE(dialog->Calibration().Points()[3].measured);
  QTest::mouseClick(pause, Qt::LeftButton);
  ASSERT_TRUE(shell::test::WaitUntil([&] { return !dialog->Calibration().WorkerActive(); }, 60000));
  QCoreApplication::processEvents();
  auto* list = dialog->findChild<QTreeWidget*>("1298");
  ASSERT_EQ(list->topLevelItemCount(), 9);
  EXPECT_EQ(list->topLevelItem(3)->text(2), "EMPTY");
  // The missed point is held at (0, 0): it counts over the limit, but its distance from
  // (10, 0) is no largest offset; those come from the eight marks the camera saw.
  {
    const std::string text = log->toPlainText().toStdString();
    const auto trimmed = [](std::string t) {
      t.erase(0, t.find_first_not_of('\n'));
      t.erase(t.find_last_not_of('\n') + 1);
      return t;
    };
    const std::string maxFormat = trimmed(settings::Text(settings::kTextCaliMaxOffset));
    const std::string head = maxFormat.substr(0, maxFormat.find("%d"));
    const size_t at = text.rfind(head);
    ASSERT_NE(at, std::string::npos) << text;
    int xPoint = 0, yPoint = 0;
    double xMax = 0, yMax = 0;
    ASSERT_EQ(std::sscanf(text.c_str() + at + head.size(), "%d)=%lf, Y(%d)=%lf", &xPoint, &xMax, &yPoint, &yMax), 4)
        << text.substr(at);
    EXPECT_NE(xPoint, 4) << text.substr(at);
    EXPECT_LT(xMax, 0.02) << text.substr(at);
    EXPECT_LT(yMax, 0.02) << text.substr(at);
    const std::string overLimit = trimmed(platform::FormatC(settings::Text(settings::kTextCaliOverLimit).c_str(), 1));
    EXPECT_NE(text.find(overLimit), std::string::npos) << "the missed point\n" << text;
  }

  // Generate: the missing point stops it, nothing is written.
  QTest::mouseClick(static_cast<QPushButton*>(dialog->Control(1314)), Qt::LeftButton);
  ASSERT_FALSE(prompts.Prompts().empty());
  EXPECT_EQ(prompts.Prompts().back().text, "数据不存在，不能生成数据");
  EXPECT_FALSE(std::filesystem::exists(home / "Auto_MyCor.txt"));
  EXPECT_TRUE(dialog->Control(1314)->isEnabled());

  // The operator puts the camera over the row and measures it again; Generate builds the
  // table from all nine points and Apply makes it head 1's own table.
  addMark(1, 0);
  list->setCurrentItem(list->topLevelItem(3));
  list->topLevelItem(3)->setSelected(true);
  QTest::mouseClick(static_cast<QPushButton*>(dialog->Control(1323)), Qt::LeftButton);
  double x = 0, y = 0;
  ASSERT_TRUE(shell::test::WaitUntil(
      [&] { return app.Cutter().GetPlatformPosition(&x, &y) && std::hypot(x - 10, y) < 0.005; }, 20000));
  // In a traditional-Chinese interface the measured row's largest offsets are logged in
  // English: only the simplified-Chinese interface has them in Chinese.
  const int language = app.Params().Settings.Info.Language;
  app.Params().Settings.Info.Language = 2;
  log->clear();
  QTest::mouseClick(static_cast<QPushButton*>(dialog->Control(1322)), Qt::LeftButton);
  app.Params().Settings.Info.Language = language;
  ASSERT_TRUE(dialog->Calibration().Points()[3].measured);
  QCoreApplication::processEvents();
  EXPECT_NE(log->toPlainText().toStdString().find("Max offset:X("), std::string::npos)
      << log->toPlainText().toStdString();
  EXPECT_EQ(log->toPlainText().toStdString().find("最大偏差"), std::string::npos) << log->toPlainText().toStdString();
  QTest::mouseClick(static_cast<QPushButton*>(dialog->Control(1314)), Qt::LeftButton);
  EXPECT_NE(log->toPlainText().toStdString().find("生成新校正文件：Auto_MyCor.txt"), std::string::npos)
      << log->toPlainText().toStdString();
  QTest::mouseClick(static_cast<QPushButton*>(dialog->Control(1024)), Qt::LeftButton);
  EXPECT_EQ(d.OwnCorFile.Get(), "Auto_MyCor.txt");
  EXPECT_NE(shell::test::ReadFile(home / "PrefDev.ini").find("\nOwnCorFile=Auto_MyCor.txt"), std::string::npos);
  CScanner2DCompTable table;
  ASSERT_TRUE(table.Load((home / "Auto_MyCor.txt").string()));
  ASSERT_EQ(table.points.size(), 9u);
  EXPECT_EQ(table.rows, 3);
  EXPECT_EQ(table.columns, 3);
  EXPECT_DOUBLE_EQ(table.fieldSize, 20);
  for (const auto& r : table.points) {
    // The first table of the standard one: the measured positions themselves.
    const auto [dx, dy] = offset(r.x, r.y);
    EXPECT_NEAR(r.mappedX, r.x + dx, 0.002) << r.x << "," << r.y;
    EXPECT_NEAR(r.mappedY, r.y + dy, 0.002) << r.x << "," << r.y;
  }
  machine.ClearFiducials();
}

// A point the camera missed and the operator then measured by hand while the run
// waited still failed the pass: the closing line counts the failure, in red, and the
// run does not say it is done.
TEST_F(CalibrationEndToEnd, APointMeasuredByHandDuringThePauseStillCountsAsAnError) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program.Frame()));
  CCorvaneApp& app = program.App();
  TDeviceParaInfo& d = app.Params().DevicePara.Info;
  d.OBSC_X = 0, d.OBSC_Y = 0, d.CaliValue = 0.02;
  app.Params().GlobalPara.Info.NoUseAxisZ = 1;
  program.View().Dispatch(ID_BTN_SCANNER_CALI);
  auto* dialog = dynamic_cast<CScannerCaliDialog*>(program.View().Dialogs().Find("CScannerCaliDialog"));
  ASSERT_NE(dialog, nullptr);
  dialog->findChild<QComboBox*>("1302")->setCurrentIndex(0);
  auto* region = static_cast<QLineEdit*>(dialog->Control(1296));
  region->selectAll();
  QTest::keyClicks(region, "20");
  static_cast<QCheckBox*>(dialog->Control(1300))->setChecked(true);
  double ox = 0, oy = 0;
  app.Cutter().Mcc()->GetOrigin1(&ox, &oy);
  platform::machine::Machine& machine = platform::machine::Machine::Instance();
  machine.ClearFiducials();
  const auto addMark = [&](int u, int v) { machine.AddFiducial({ox + 10.0 * u, oy + 10.0 * v, "ring"}); };
  for (int u = -1; u <= 1; ++u)
    for (int v = -1; v <= 1; ++v)
      if (!(u == 1 && v == 0)) addMark(u, v);
  auto* pause = static_cast<QPushButton*>(dialog->Control(1012));
  auto* log = dialog->findChild<QTextEdit*>("1288");
  auto* list = dialog->findChild<QTreeWidget*>("1298");
  QTest::mouseClick(static_cast<QPushButton*>(dialog->Control(1294)), Qt::LeftButton);
  const QString continueText = QString::fromStdString(settings::Text(settings::kTextContinue));
  ASSERT_TRUE(shell::test::WaitUntil([&] { return pause->text() == continueText; }, 60000))
      << log->toPlainText().toStdString();
  ASSERT_FALSE(dialog->Calibration().Points()[3].measured);

  // While the run waits: the mark is there now; Move to the row, Recognise.
  addMark(1, 0);
  list->setCurrentItem(list->topLevelItem(3));
  list->topLevelItem(3)->setSelected(true);
  QTest::mouseClick(static_cast<QPushButton*>(dialog->Control(1323)), Qt::LeftButton);
  double x = 0, y = 0;
  ASSERT_TRUE(shell::test::WaitUntil(
      [&] { return app.Cutter().GetPlatformPosition(&x, &y) && std::hypot(x - 10, y) < 0.005; }, 20000));
  QTest::mouseClick(static_cast<QPushButton*>(dialog->Control(1322)), Qt::LeftButton);
  ASSERT_TRUE(dialog->Calibration().Points()[3].measured);

  QTest::mouseClick(pause, Qt::LeftButton);
  ASSERT_TRUE(shell::test::WaitUntil([&] { return !dialog->Calibration().WorkerActive(); }, 60000));
  QCoreApplication::processEvents();
  machine.ClearFiducials();
  const std::string text = log->toPlainText().toStdString();
  const std::string failed = platform::FormatC(settings::Text(settings::kTextCaliFailed).c_str(), 1);
  EXPECT_EQ(failed, "\n振镜扫描失败, 出错个数:1\n");
  EXPECT_NE(text.find(failed.substr(1, failed.size() - 2)), std::string::npos) << text;
  std::string done = settings::Text(settings::kTextCaliDone);
  done.erase(0, done.find_first_not_of('\n'));
  done.erase(done.find_last_not_of('\n') + 1);
  EXPECT_EQ(text.find(done), std::string::npos) << "a failed pass is not done\n" << text;
}

TEST_F(CalibrationEndToEnd, TheMachineWindowsOpenFromTheRibbonAndDriveTheController) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program.Frame()));
  CCorvaneView& view = program.View();
  platform::varnel::SimController& controller = platform::varnel::SimController::Get(1);
  const auto sent = [&controller](const std::string& line) {
    const std::vector<std::string> log = controller.Log();
    return std::find(log.begin(), log.end(), line) != log.end();
  };

  // The console: a command typed and sent with Enter, the reply shown.
  view.Dispatch(ID_BTN_COMMAND);
  auto* console = dynamic_cast<CCommandDialog*>(view.Dialogs().Find("CCommandDialog"));
  ASSERT_NE(console, nullptr) << "1810 opens the console";
  ASSERT_TRUE(console->isVisible());
  auto* command = console->findChild<QLineEdit*>("1200");
  EXPECT_EQ(command->maxLength(), 255);
  controller.ClearLog();
  QTest::keyClicks(command, "M40=1");
  QTest::keyClick(command, Qt::Key_Return);
  EXPECT_TRUE(console->isVisible()) << "Enter sends, it does not close";
  EXPECT_TRUE(sent("M40=1"));
  command->clear();
  QTest::keyClicks(command, "M40");
  QTest::mouseClick(static_cast<QPushButton*>(console->findChild<QPushButton*>("1138")), Qt::LeftButton);
  EXPECT_EQ(console->findChild<QTextEdit*>("1189")->toPlainText().trimmed(), "1")
      << "the controller's answer: the output the first command switched on";

  // The IO window: the first click on OUT0 switches M40 off.
  view.Dispatch(ID_BTN_IOSTATE);
  auto* io = dynamic_cast<CIOStatusDialog*>(view.Dialogs().Find("CIOStatusDialog"));
  ASSERT_NE(io, nullptr) << "1803 opens the IO window";
  ASSERT_TRUE(io->isVisible());
  EXPECT_TRUE(io->TimerRunning());
  controller.ClearLog();
  QTest::mouseClick(static_cast<QPushButton*>(io->Control(1376)), Qt::LeftButton);
  EXPECT_TRUE(sent("M40=0"));
  io->OnTimer();
  EXPECT_FALSE(io->Lit(1434)) << "the refresh shows the output the click switched off";
  // Shown dark, the next click switches the output on, and the lamp follows the controller.
  QTest::mouseClick(static_cast<QPushButton*>(io->Control(1376)), Qt::LeftButton);
  EXPECT_TRUE(sent("M40=1"));
  io->OnTimer();
  EXPECT_TRUE(io->Lit(1434));
  io->close();
  EXPECT_FALSE(io->TimerRunning()) << "closing stops the refresh";

  // Motion control: X typed and moved, Z stopped on the axis it moves.
  view.Dispatch(ID_BTN_CONTROL);
  auto* motion = dynamic_cast<CMotorControlDialog*>(view.Dialogs().Find("CMotorControlDialog"));
  ASSERT_NE(motion, nullptr) << "1817 opens motion control";
  ASSERT_TRUE(motion->isVisible());
  auto* x = static_cast<QLineEdit*>(motion->Control(1045));
  x->selectAll();
  QTest::keyClicks(x, "12.5");
  controller.ClearLog();
  QTest::mouseClick(static_cast<QPushButton*>(motion->Control(1053)), Qt::LeftButton);
  EXPECT_FALSE(controller.Log().empty()) << "the X move reached the controller";
  double stageX = 0, stageY = 0;
  EXPECT_TRUE(shell::test::WaitUntil(
      [&] { return program.App().Cutter().GetPlatformPosition(&stageX, &stageY) && std::fabs(stageX - 12.5) < 0.01; },
      20000))
      << "the stage's X went to the typed position; it is at " << stageX;
  QTest::mouseClick(static_cast<QPushButton*>(motion->Control(1)), Qt::LeftButton);
  EXPECT_TRUE(motion->isVisible()) << "saving keeps the window open";
  EXPECT_NE(shell::test::ReadFile(home / "PrefCtrl.ini").find("XPos=12.5"), std::string::npos);

  // Servo on holds the window for its waits: nothing queued for the window runs before
  // the servo power is on.
  controller.ClearLog();
  bool servoOnBeforeTheQueue = false, queueRan = false;
  QTimer::singleShot(0, motion, [&] {
    queueRan = true;
    const std::vector<std::string> log = controller.Log();
    servoOnBeforeTheQueue = std::find(log.begin(), log.end(), "M45=1") != log.end();
  });
  QTest::mouseClick(static_cast<QPushButton*>(motion->Control(1236)), Qt::LeftButton);
  QCoreApplication::processEvents();
  ASSERT_TRUE(queueRan);
  EXPECT_TRUE(servoOnBeforeTheQueue) << "the sequence ran through without letting other work in";
}

// The laser page's power-test button opens the power check over the configured meter
// (the controller's analog input here); One key measures at the detector.
TEST_F(CalibrationEndToEnd, ThePowerTestButtonOpensThePowerCheckThatMeasuresAtTheDetector) {
  ASSERT_TRUE(platform::profile::WriteString(home / "GlobalPara.ini", "SYSTEM", "NewPowerCheckMode", "1"));
  ASSERT_TRUE(platform::profile::WriteString(home / "GlobalPara.ini", "SYSTEM", "UseDetector", "1"));
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefDev.ini", "MISC", "PowerCaliFactor", "1"));
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefDev.ini", "MISC", "LaserStabyTime", "10"));
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program.Frame()));
  CCorvaneView& view = program.View();
  view.Dispatch(ID_BTN_LASER_PARA);
  auto* sheet = dynamic_cast<CDeviceParameterDlg*>(view.Dialogs().Find("CDeviceParameterDlg"));
  ASSERT_NE(sheet, nullptr);
  QWidget* page = sheet->Page(CDeviceParameterDlg::kLaser);
  auto* button = page->findChild<QPushButton*>("1377");
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(button->isVisible());
  QTest::mouseClick(button, Qt::LeftButton);
  auto* check = page->findChild<CPowerCheckNewDlg*>();
  ASSERT_NE(check, nullptr) << "the power check is made as the page's child";
  EXPECT_TRUE(check->isVisible());
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(page->findChildren<CPowerCheckNewDlg*>().size(), 1) << "shown again, not made twice";

  auto* oneKey = static_cast<QPushButton*>(check->Control(2067));
  QTest::mouseClick(oneKey, Qt::LeftButton);
  ASSERT_TRUE(shell::test::WaitUntil([&] { return !check->Setup().Running(); }, 60000));
  QCoreApplication::processEvents();
  EXPECT_EQ(oneKey->text(), QString::fromUtf8("一键获取"));
  EXPECT_FALSE(static_cast<QLineEdit*>(check->Control(2034))->text().isEmpty());
  check->grab().save(QString::fromStdString((home / "power_check_dialog.png").string()));
}

// On a two-programme machine measuring both platforms, a platform that cannot reach
// detector 1 fires no laser there, and the measurement still goes on to detector 2.
TEST_F(CalibrationEndToEnd, ThePowerCheckGoesOnToTheSecondDetectorWhenTheFirstIsNotReached) {
  std::string dev = shell::test::ReadFile(home / "PrefDev.ini");
  const size_t at = dev.find("AxisCtrlMode=0");
  ASSERT_NE(at, std::string::npos);
  dev.replace(at, 14, "AxisCtrlMode=2");
  shell::test::WriteFile(home / "PrefDev.ini", dev);
  ASSERT_TRUE(platform::profile::WriteString(home / "GlobalPara.ini", "SYSTEM", "NewPowerCheckMode", "1"));
  ASSERT_TRUE(platform::profile::WriteString(home / "GlobalPara.ini", "SYSTEM", "UseDetector", "1"));
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefDev.ini", "MISC", "PowerCaliFactor", "1"));
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefDev.ini", "MISC", "LaserStabyTime", "10"));
  ASSERT_TRUE(platform::profile::WriteString(home / "CoilAutoProc.ini", "COILAUTOPROC", "WorkMode", "2"));
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  ASSERT_EQ(program.App().Params().DevicePara.Info.AxisCtrlMode.Get(), 2);
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program.Frame()));
  program.View().Dispatch(ID_BTN_LASER_PARA);
  auto* sheet = dynamic_cast<CDeviceParameterDlg*>(program.View().Dialogs().Find("CDeviceParameterDlg"));
  ASSERT_NE(sheet, nullptr);
  QWidget* page = sheet->Page(CDeviceParameterDlg::kLaser);
  auto* test = page->findChild<QPushButton*>("1377");
  ASSERT_NE(test, nullptr);
  QTest::mouseClick(test, Qt::LeftButton);
  auto* check = page->findChild<CPowerCheckNewDlg*>();
  ASSERT_NE(check, nullptr);
  // Both detectors where the platform stands; then detector 1 moved 20 mm along X, past
  // something in the way of the X motor 5 mm ahead.
  QTest::mouseClick(static_cast<QPushButton*>(check->Control(1387)), Qt::LeftButton);
  QTest::mouseClick(static_cast<QPushButton*>(check->Control(1397)), Qt::LeftButton);
  auto* x1 = static_cast<QLineEdit*>(check->Control(2028));
  const double detector1 = x1->text().toDouble() + 20;
  x1->setText(QString::number(detector1, 'f', 3));
  QTest::mouseClick(static_cast<QPushButton*>(check->Control(2026)), Qt::LeftButton);
  ASSERT_NEAR(program.App().Params().DevicePara.Info.Platform1DetectorX.Get(), detector1, 1e-3);
  platform::machine::Machine& machine = platform::machine::Machine::Instance();
  const platform::machine::MotorState x = machine.Motor(1);
  ASSERT_GT(x.scale, 0);
  machine.PlaceObstacle(1, x.position + 5 * x.scale, +1);
  auto* first = static_cast<QLineEdit*>(check->Control(2034));
  auto* second = static_cast<QLineEdit*>(check->Control(1490));
  ASSERT_TRUE(first->text().isEmpty());
  ASSERT_TRUE(second->text().isEmpty());

  QTest::mouseClick(static_cast<QPushButton*>(check->Control(2067)), Qt::LeftButton);
  ASSERT_TRUE(shell::test::WaitUntil([&] { return !check->Setup().Running(); }, 120000));
  QCoreApplication::processEvents();
  EXPECT_TRUE(first->text().isEmpty()) << "no measurement where the platform did not arrive";
  EXPECT_FALSE(second->text().isEmpty()) << "detector 2 was measured";
  machine.ClearObstacle(1);
}

// On a reel machine of type 3 the power check hides its detector height, and a save
// is not confirmed by a box.
TEST_F(CalibrationEndToEnd, ThePowerCheckOfAReelMachineHidesItsHeightAndSavesQuietly) {
  std::string dev = shell::test::ReadFile(home / "PrefDev.ini");
  const size_t at = dev.find("AxisCtrlMode=0");
  ASSERT_NE(at, std::string::npos);
  dev.replace(at, 14, "AxisCtrlMode=3");
  shell::test::WriteFile(home / "PrefDev.ini", dev);
  ASSERT_TRUE(platform::profile::WriteString(home / "GlobalPara.ini", "SYSTEM", "NewPowerCheckMode", "1"));
  ASSERT_TRUE(platform::profile::WriteString(home / "GlobalPara.ini", "SYSTEM", "UseDetector", "1"));
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  ASSERT_EQ(program.App().Params().DevicePara.Info.AxisCtrlMode.Get(), 3);
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program.Frame()));
  program.View().Dispatch(ID_BTN_LASER_PARA);
  auto* sheet = dynamic_cast<CDeviceParameterDlg*>(program.View().Dialogs().Find("CDeviceParameterDlg"));
  ASSERT_NE(sheet, nullptr);
  QWidget* page = sheet->Page(CDeviceParameterDlg::kLaser);
  auto* button = page->findChild<QPushButton*>("1377");
  ASSERT_NE(button, nullptr);
  QTest::mouseClick(button, Qt::LeftButton);
  auto* check = page->findChild<CPowerCheckNewDlg*>();
  ASSERT_NE(check, nullptr);
  ASSERT_TRUE(check->isVisible());
  EXPECT_FALSE(check->Control(2035)->isVisible()) << "no detector height on machine type 3";
  EXPECT_FALSE(check->findChild<QWidget*>("2167")->isVisible());
  auto* x = static_cast<QLineEdit*>(check->Control(2028));
  x->setText("12.5");
  const size_t before = prompts.Prompts().size();
  QTest::mouseClick(static_cast<QPushButton*>(check->Control(2026)), Qt::LeftButton);
  EXPECT_DOUBLE_EQ(program.App().Params().DevicePara.Info.Platform1DetectorX.Get(), 12.5);
  EXPECT_EQ(prompts.Prompts().size(), before) << "no box after a save";
  // Nor after a save that could not write PrefDev.ini: its result is not looked at.
  std::filesystem::remove(home / "PrefDev.ini");
  std::filesystem::create_directory(home / "PrefDev.ini");
  x->setText("13.5");
  QTest::mouseClick(static_cast<QPushButton*>(check->Control(2026)), Qt::LeftButton);
  EXPECT_DOUBLE_EQ(program.App().Params().DevicePara.Info.Platform1DetectorX.Get(), 13.5);
  EXPECT_EQ(prompts.Prompts().size(), before);
  std::filesystem::remove(home / "PrefDev.ini");
}

// On a machine with the separate-interface laser (hardware 26) the power check's One key
// gives that laser the control parameters' frequency and power before it fires at the
// detector.
TEST_F(CalibrationEndToEnd, ThePowerCheckSetsTheSeparateInterfaceLaserBeforeItMeasures) {
  constexpr int kPort = 59;
  platform::serial::ScriptedPeer laser([](const std::string& request) { return request; }, "");
  ::setenv(("CORVANE_COM" + std::to_string(kPort)).c_str(), laser.DevicePath().c_str(), 1);
  shell::test::WriteFile(home / "HwConf.dat", "26\r\n");
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefDev.ini", "LASER", "LaserPort", std::to_string(kPort)));
  ASSERT_TRUE(platform::profile::WriteString(home / "GlobalPara.ini", "SYSTEM", "NewPowerCheckMode", "1"));
  ASSERT_TRUE(platform::profile::WriteString(home / "GlobalPara.ini", "SYSTEM", "UseDetector", "1"));
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefDev.ini", "MISC", "LaserStabyTime", "10"));
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefCtrl.ini", "CONTROLPARA", "Freq", "50"));
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefCtrl.ini", "CONTROLPARA", "Power", "80"));
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefCtrl.ini", "CONTROLPARA", "PowerTurnOver", "0"));
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  ASSERT_NE(program.App().Cutter().InnguLaser(), nullptr);
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program.Frame()));
  program.View().Dispatch(ID_BTN_LASER_PARA);
  auto* sheet = dynamic_cast<CDeviceParameterDlg*>(program.View().Dialogs().Find("CDeviceParameterDlg"));
  ASSERT_NE(sheet, nullptr);
  auto* button = sheet->Page(CDeviceParameterDlg::kLaser)->findChild<QPushButton*>("1377");
  ASSERT_NE(button, nullptr) << "the laser page of a separate-interface laser has the power test";
  QTest::mouseClick(button, Qt::LeftButton);
  auto* check = sheet->Page(CDeviceParameterDlg::kLaser)->findChild<CPowerCheckNewDlg*>();
  ASSERT_NE(check, nullptr);
  const size_t before = laser.Requests().size();
  QTest::mouseClick(static_cast<QPushButton*>(check->Control(2067)), Qt::LeftButton);
  ASSERT_TRUE(shell::test::WaitUntil([&] { return !check->Setup().Running(); }, 60000));
  ::unsetenv(("CORVANE_COM" + std::to_string(kPort)).c_str());
  // Frequency register 9 takes 50 kHz / 10, the pulse register 16 the setting of 80 %.
  const std::vector<std::string> requests = laser.Requests();
  int frequencyAt = -1, powerAt = -1;
  for (size_t k = before; k < requests.size(); ++k) {
    const std::string& f = requests[k];
    if (f.size() < 6 || f[1] != 0x06) continue;
    const int reg = static_cast<uint8_t>(f[2]) << 8 | static_cast<uint8_t>(f[3]);
    const int value = static_cast<uint8_t>(f[4]) << 8 | static_cast<uint8_t>(f[5]);
    if (reg == 9 && value == 5000 && frequencyAt < 0) frequencyAt = static_cast<int>(k);
    if (reg == 16 && powerAt < 0 && frequencyAt >= 0) powerAt = static_cast<int>(k);
  }
  EXPECT_GE(frequencyAt, 0) << "the check set the laser's frequency";
  EXPECT_GT(powerAt, frequencyAt) << "and then its power";
}

// The machine tests open from their commands and run on the simulated stage.
TEST_F(CalibrationEndToEnd, TheMachineTestsOpenFromTheirCommandsAndMoveTheStage) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program.Frame()));
  CCorvaneView& view = program.View();

  view.Dispatch(ID_INTERFERE_MOVE_TEST);
  auto* interference = dynamic_cast<CInterfereMoveTest*>(view.Dialogs().Find("CInterfereMoveTest"));
  ASSERT_NE(interference, nullptr);
  ASSERT_TRUE(interference->isVisible());
  // Each step dwells long enough for the polling below to see the stage there.
  for (auto [id, text] : {std::pair{1594, "0"}, std::pair{1595, "2"}, std::pair{1373, "1"}, std::pair{1235, "400"}}) {
    auto* edit = static_cast<QLineEdit*>(interference->Control(id));
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }
  DVCutter& cutter = program.App().Cutter();
  double x = 0, y = 0, farthest = -1e9;
  QTest::mouseClick(static_cast<QPushButton*>(interference->Control(1001)), Qt::LeftButton);
  EXPECT_FALSE(interference->Control(1001)->isEnabled()) << "Start is off while the test runs";
  ASSERT_TRUE(shell::test::WaitUntil(
      [&] {
        if (cutter.GetPlatformPosition(&x, &y)) farthest = std::max(farthest, x);
        return !interference->Test().Running();
      },
      60000));
  QCoreApplication::processEvents();
  EXPECT_TRUE(interference->Control(1001)->isEnabled());
  ASSERT_TRUE(cutter.GetPlatformPosition(&x, &y));
  EXPECT_NEAR(farthest, 2, 0.01) << "X stepped out to the target";
  EXPECT_NEAR(x, 0, 0.01) << "and back to the start";

  view.Dispatch(ID_CTRL_TEST);
  auto* move = dynamic_cast<CTestDialog*>(view.Dialogs().Find("CTestDialog"));
  ASSERT_NE(move, nullptr);
  ASSERT_TRUE(move->isVisible());
  QTest::mouseClick(static_cast<QPushButton*>(move->Control(1134)), Qt::LeftButton);
  auto* x2 = static_cast<QLineEdit*>(move->Control(1530));
  x2->selectAll();
  QTest::keyClicks(x2, "1");
  auto* count = static_cast<QLineEdit*>(move->Control(1233));
  count->selectAll();
  QTest::keyClicks(count, "2");
  QTest::mouseClick(static_cast<QPushButton*>(move->Control(1001)), Qt::LeftButton);
  ASSERT_TRUE(shell::test::WaitUntil([&] { return !move->Test().Running(); }, 60000));
  QCoreApplication::processEvents();
  EXPECT_EQ(static_cast<QLabel*>(move->Control(1532))->text(), QString::fromUtf8("测试完成！"));
  ASSERT_TRUE(cutter.GetPlatformPosition(&x, &y));
  EXPECT_NEAR(x, 1, 0.01) << "the last pass ends at point 2";
}

// Quick focus opens the sharpness search; the simulated camera is sharp around Z 0, where it
// stands, so the search ends at its first step with the operator told to widen the range.
TEST_F(CalibrationEndToEnd, QuickFocusSearchesTheSharpnessOnTheSimulatedCamera) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program.Frame()));
  program.View().Dispatch(ID_BTN_QUICKFOCUS);
  auto* focus = dynamic_cast<CSharpessAutoFocusDlg*>(program.View().Dialogs().Find("CSharpessAutoFocusDlg"));
  ASSERT_NE(focus, nullptr) << "1956 opens the sharpness focus";
  ASSERT_TRUE(focus->isVisible());
  for (auto [id, text] : {std::pair{1088, "0"}, std::pair{1095, "1"}, std::pair{1104, "0.2"}}) {
    auto* edit = static_cast<QLineEdit*>(focus->Control(id));
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }
  QTest::mouseClick(static_cast<QPushButton*>(focus->Control(2100)), Qt::LeftButton);
  ASSERT_TRUE(shell::test::WaitUntil([&] { return !focus->Focus().Running(); }, 60000));
  QCoreApplication::processEvents();
  EXPECT_TRUE(focus->Control(2100)->isEnabled()) << "Run is back after the search ended";
  EXPECT_EQ(focus->Focus().measured.size(), 1u);
  bool told = false;
  for (const auto& p : prompts.Prompts()) told = told || p.text.find("初始清晰度") != std::string::npos ||
                                                 p.text.find("initial sharpness") != std::string::npos;
  EXPECT_TRUE(told);
}

// A search that finds no sharp zone leaves Run off and Stop on until the operator
// presses Stop.
TEST_F(CalibrationEndToEnd, AFailedSharpnessSearchKeepsRunOffUntilStop) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program.Frame()));
  program.View().Dispatch(ID_BTN_QUICKFOCUS);
  auto* focus = dynamic_cast<CSharpessAutoFocusDlg*>(program.View().Dialogs().Find("CSharpessAutoFocusDlg"));
  ASSERT_NE(focus, nullptr);
  // Sharp around Z 0 only: nothing sharp between 5 and 6.
  for (auto [id, text] : {std::pair{1088, "5"}, std::pair{1095, "6"}, std::pair{1104, "0.2"}}) {
    auto* edit = static_cast<QLineEdit*>(focus->Control(id));
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }
  QTest::mouseClick(static_cast<QPushButton*>(focus->Control(2100)), Qt::LeftButton);
  ASSERT_TRUE(shell::test::WaitUntil([&] { return !focus->Focus().Running(); }, 60000));
  QCoreApplication::processEvents();
  bool told = false;
  for (const auto& p : prompts.Prompts())
    told = told || p.text.find("两端是零") != std::string::npos || p.text.find("no zero at both ends") != std::string::npos;
  ASSERT_TRUE(told);
  EXPECT_FALSE(focus->Control(2100)->isEnabled()) << "Run waits for Stop";
  EXPECT_TRUE(focus->Control(1158)->isEnabled());
  QTest::mouseClick(static_cast<QPushButton*>(focus->Control(1158)), Qt::LeftButton);
  EXPECT_TRUE(focus->Control(2100)->isEnabled());
  EXPECT_FALSE(focus->Control(1158)->isEnabled());
}

// The camera page's sensor button opens the displacement sensor window once.
TEST_F(CalibrationEndToEnd, TheCameraPageOpensTheDisplacementSensorWindow) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program.Frame()));
  program.App().Params().GlobalPara.Info.UseDisplacementSensor = 1;  // a machine with the sensor
  program.View().Dispatch(ID_BTN_CAMERA_PARA);
  auto* sheet = dynamic_cast<CDeviceParameterDlg*>(program.View().Dialogs().Find("CDeviceParameterDlg"));
  ASSERT_NE(sheet, nullptr);
  QWidget* page = sheet->Page(CDeviceParameterDlg::kCamera);
  ASSERT_NE(page, nullptr);
  auto* button = page->findChild<QPushButton*>("2051");
  ASSERT_EQ(page->findChildren<QPushButton*>("2051").size(), 1) << "one sensor button";
  ASSERT_NE(button, nullptr);
  EXPECT_FALSE(button->isEnabled()) << "locked with the page's other settings";
  QTimer::singleShot(0, [] {
    QWidget* prompt = QApplication::activeModalWidget();
    if (!prompt || prompt->objectName() != "476") return;
    prompt->findChild<QLineEdit*>("1507")->setText("mop947");
    QTest::mouseClick(prompt->findChild<QPushButton*>("1376"), Qt::LeftButton);
  });
  QTest::mouseClick(page->findChild<QPushButton*>("1376"), Qt::LeftButton);
  ASSERT_TRUE(button->isEnabled());
  QTest::mouseClick(button, Qt::LeftButton);
  auto* sensor = page->findChild<CDisplacementSensorDlg*>();
  ASSERT_NE(sensor, nullptr);
  EXPECT_TRUE(sensor->isVisible());
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(page->findChildren<CDisplacementSensorDlg*>().size(), 1);
  // Teach the first position where the stage stands, save it, move away and back.
  DVCutter& cutter = program.App().Cutter();
  ASSERT_TRUE(cutter.MovePlatformAndWait(nullptr, 7, 3, 0.01, 20000));
  double ox = 0, oy = 0;
  ASSERT_NE(cutter.Mcc(), nullptr);
  cutter.Mcc()->GetOrigin1(&ox, &oy);
  QTest::mouseClick(static_cast<QPushButton*>(sensor->Control(1387)), Qt::LeftButton);
  const size_t boxesBefore = prompts.Prompts().size();
  QTest::mouseClick(static_cast<QPushButton*>(sensor->Control(1612)), Qt::LeftButton);
  EXPECT_EQ(prompts.Prompts().size(), boxesBefore) << "a save is not confirmed by a box";
  const auto stored = [&](const char* key) {
    return std::stod(platform::profile::GetString(home / "PrefDev.ini", "MISC", key, "nan"));
  };
  EXPECT_NEAR(stored("DisplacementSensorPlatform1DetectorX"), 7 + ox, 0.01) << "machine coordinates";
  EXPECT_NEAR(stored("DisplacementSensorPlatform1DetectorY"), 3 + oy, 0.01);
  ASSERT_TRUE(cutter.MovePlatformAndWait(nullptr, 0, 0, 0.01, 20000));
  QTest::mouseClick(static_cast<QPushButton*>(sensor->Control(1631)), Qt::LeftButton);
  double x = 0, y = 0;
  EXPECT_TRUE(shell::test::WaitUntil(
      [&] { return cutter.GetPlatformPosition(&x, &y) && std::hypot(x - 7, y - 3) < 0.01; }, 20000))
      << "the stage went back to the taught position; it is at " << x << ", " << y;
  // A save that cannot write PrefDev.ini is not reported either.
  std::filesystem::remove(home / "PrefDev.ini");
  std::filesystem::create_directory(home / "PrefDev.ini");
  QTest::mouseClick(static_cast<QPushButton*>(sensor->Control(1612)), Qt::LeftButton);
  EXPECT_EQ(prompts.Prompts().size(), boxesBefore);
  std::filesystem::remove(home / "PrefDev.ini");
}

}  // namespace
