// The calibration run on a model head with a known field distortion: what it marks,
// what it measures and logs, the tables it generates and applies, and how a failed
// recognition, a stage time-out and a failing correction tool are handled.

#include "app/settings/scanner_cali.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/res/string_table.h"
#include "app/settings/correction_tool.h"
#include "app/settings/scanner_cali_test_support.h"
#include "platform/core/clock.h"
#include "platform/core/profile.h"

namespace {

using settings_test::CModelCaliMachine;
using settings_test::CRecordingCaliView;

// Polls from the test thread while the calibration's worker runs. The deadline uses the real
// steady clock, not the fixture's virtual one, so a hung worker still ends the wait. The predicate
// is tried before the first sleep, so a condition that already holds returns at once; false means
// the time ran out.
template <class P>
bool WaitUntil(P predicate, int ms = 20000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!predicate()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Binary mode keeps the "\r\n" that the tool input is compared with. A missing file reads as an
// empty string.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Gives each test a calibration on a model machine and a recording view. Members are destroyed in
// reverse order of declaration, so cali, declared last, goes before the machine, view and store it
// was built with; keep it last.
class CaliRun : public ::testing::Test {
 protected:
  // Parameters and the standard table are put in place before the calibration is constructed from
  // them. The run's values are set afterwards, directly on the object.
  void SetUp() override {
    TDeviceParaInfo& d = store.store.DevicePara.Info;
    d.ScanCaliType = 1;
    d.OwnCorFile = "StdCor.txt";
    d.Kcr = 200, d.Kcr2 = 200, d.ImageWidth = 1280, d.ImageHeight = 960;
    d.OBSC_X = 0, d.OBSC_Y = 0, d.HighAndLowPowerMirror = 0, d.DoubleAdgMode = 0, d.DoubleCameraFactor = 0;
    d.MultiCCDLocation = 0, d.MoveToBlockPosTol = 0.01, d.MoveToSxySyncTimeout = 5000, d.AxisCtrlMode = 0;
    d.LinearTransM11 = 1, d.LinearTransM12 = 0, d.LinearTransM21 = 0, d.LinearTransM22 = 1;
    d.CaliFactor = 860, d.MaxAnalogVolt = 5, d.Distance = 0.1;
    store.store.GlobalPara.Info.NoUseAxisZ = 1;
    store.store.GlobalPara.Info.HaveCCDAxis = 0;
    store.store.GlobalPara.Info.RecognizeDelay = 500;
    store.store.GlobalPara.Info.RecognizeCount = 1;
    store.store.CoilAutoProc.Info.ComposionLight = 0;
    store.store.Settings.Info.Language = 3;
    CScanner2DCompTable standard;
    // Spans 40, the region the fixture's runs use, and is saved under the name that OwnCorFile
    // holds.
    standard.Build(40, 860, 3, 3);
    ASSERT_TRUE(standard.Save((store.dir.Path() / "StdCor.txt").string()));
    machine.dir = store.dir.Path();
    services = boxes.Services(store.store);
    cali = std::make_unique<settings::CScannerCalibration>(services, machine, view, store.dir.Path());
    // Plays the window's part when the run asks for a new table to be applied. The lambda reaches
    // cali through the fixture at the time of the call, so it also serves a calibration that a
    // test puts in place of this one.
    view.onApply = [this] { cali->ApplyNewCorrectionFile(); };
    // Five points over a region of 40 lie 10 apart, from -20 to 20 on each axis. Tests that need a
    // smaller grid take 3 points over 20, which gives -10, 0 and 10.
    settings::TCaliValues& v = cali->Values();
    v.n = 5, v.region = 40, v.limit = 0.002, v.shape = 0, v.shapeSize = 0.6, v.power = 50, v.freqKHz = 40;
    v.markSpeed = 300;
  }

  // Runs once to its end.
  void RunPass() {
    // StartRun returns while the worker is still going, so the end has to be waited for. A failed
    // ASSERT leaves this helper only: the calling test goes on after it.
    ASSERT_TRUE(cali->StartRun());
    ASSERT_TRUE(WaitUntil([this] { return !cali->WorkerActive(); })) << "the run ends";
  }
  std::string DevFile() { return ReadAll(store.dir.Path() / "PrefDev.ini"); }

  settings_test::TStoreFixture store;
  settings_test::TBoxRecorder boxes;
  settings::TSettingsServices services;
  platform::VirtualClock clock;
  // Built from clock, so it must stay declared after it.
  platform::ScopedClock scoped{clock};
  CModelCaliMachine machine;
  CRecordingCaliView view;
  std::unique_ptr<settings::CScannerCalibration> cali;
};

// Measuring a row again logs the largest offsets in the interface language; both Chinese
// interfaces read the words their scripts share.
TEST_F(CaliRun, ARowMeasuredAgainLogsTheLargestOffsetsInTheInterfaceLanguage) {
  cali->Values().n = 3;
  cali->Values().region = 20;
  RunPass();
  // The leading newline is part of the expected text: the message has to open a new line in the
  // log.
  const std::pair<int, const char*> expected[] = {{1, "\n最大偏差:X("}, {2, "\nMax offset:X("}, {3, "\nMax offset:X("}};
  for (const auto& [language, start] : expected) {
    store.store.Settings.Info.Language = language;
    // Remembers where the log ends, so that only the text added by this one recognition is
    // examined. Row 4, counted from 0, is the centre of the 3 x 3 grid.
    const size_t before = view.AllLog().size();
    ASSERT_TRUE(cali->RecogniseRow(4));
    const std::string added = view.AllLog().substr(before);
    EXPECT_EQ(added.find(start), 0u) << language << ": " << added;
  }
}

TEST_F(CaliRun, LoggedLargestOffsetsMatchTheInjectedDistortion) {
  // Points run left to right from the top row. dx is 0.020 in size at x = -10 and 10, and dy is 0,
  // 0.010 and 0.020 at y = 10, 0 and -10. With the limit 0.015 the six points of the outer columns
  // are over in X and the bottom middle one in Y: 7 in all. The largest Y offset first appears at
  // point 7, (-10,-10).
  machine.distortion.at = [](double x, double y, double& dx, double& dy) {
    dx = 0.002 * x;
    dy = 0.01 - 0.001 * y;
  };
  cali->Values().n = 3;
  cali->Values().region = 20;
  cali->Values().limit = 0.015;
  RunPass();
  ASSERT_EQ(view.rows.size(), 9u);
  EXPECT_EQ(view.rows[0].theory, "(-10.000,10.000)");
  EXPECT_EQ(view.rows[0].measured, "(-10.020,10.000)");
  EXPECT_EQ(view.rows[0].offset, "(-0.020,0.000)");
  EXPECT_TRUE(view.rows[0].over);
  EXPECT_FALSE(view.rows[4].over) << "the centre has no X offset and 0.010 in Y";
  EXPECT_EQ(machine.marks.size(), 9u);
  EXPECT_EQ(machine.card.listLaserOnCount, 9) << "each ring framed by the list's own laser";
  EXPECT_EQ(machine.card.laserOnCount, 0) << "the card's laser output is not switched";
  const std::string log = view.AllLog();
  EXPECT_NE(log.find("Max offset:X(1)=0.020, Y(7)=0.020"), std::string::npos) << log;
  EXPECT_NE(log.find("7 number of deviations exceeding"), std::string::npos) << log;
  EXPECT_TRUE(cali->Measured());
  EXPECT_FALSE(view.pauseEnabled);
  // The frequency is set in kHz and reaches the laser in Hz: 40 becomes 40000.
  EXPECT_EQ(machine.laser.front(), "laser 50.00 40000");
  EXPECT_EQ(machine.laser.back(), "analog 0.0") << "the end switches the analog power off";
  EXPECT_EQ(machine.card.lines, (std::vector<std::string>{"M13D2.5000", "M14D2.5000"}));
  // The run's values went to the parameters.
  EXPECT_NE(DevFile().find("MaxBlockWidth=20"), std::string::npos);
}

TEST_F(CaliRun, AnAppliedOwnTableBringsTheSecondPassBelowTheLimit) {
  machine.distortion.at = [](double x, double y, double& dx, double& dy) {
    // The x * y and y * y terms bend the field, so scaling alone could not correct it. At (20,20)
    // dx = 0.016 + 0.012 = 0.028, which is why the first pass must exceed 0.02.
    dx = 0.0008 * x + 0.00003 * x * y;
    dy = 0.012 - 0.00002 * y * y;
  };
  RunPass();
  const settings::TOffsetSummary first = cali->LastSummary();
  EXPECT_GT(first.x, 0.02);
  ASSERT_TRUE(cali->GenerateCorrectionFile());
  EXPECT_EQ(cali->OutputFile(), "Auto_MyCor.txt");
  CScanner2DCompTable written;
  ASSERT_TRUE(written.Load((store.dir.Path() / "Auto_MyCor.txt").string()));
  EXPECT_EQ(written.points.size(), 25u);
  // A successful generation uses up the measurement, so a second one is refused until a run has
  // measured again.
  EXPECT_FALSE(cali->GenerateCorrectionFile()) << "one table per measurement";
  EXPECT_EQ(boxes.Texts().back(), "A new correction file has already been generated; it cannot be generated again");

  // Applying has three effects, checked in turn: the parameter file names the new table, the card
  // loads it, and the values shown for the first head follow.
  ASSERT_TRUE(cali->ApplyNewCorrectionFile());
  EXPECT_NE(DevFile().find("OwnCorFile=Auto_MyCor.txt"), std::string::npos);
  EXPECT_EQ(machine.loaded.back(), "1 Auto_MyCor.txt");
  EXPECT_EQ(cali->Values().files[0], "Auto_MyCor.txt");

  // Further than the region of 40, so the second grid does not fall on the first one's marks.
  machine.stageX += 60;  // fresh material
  RunPass();
  const settings::TOffsetSummary second = cali->LastSummary();
  EXPECT_LT(second.x, 0.002);
  EXPECT_LT(second.y, 0.002);
  EXPECT_EQ(second.overLimit, 0);
  ASSERT_TRUE(cali->GenerateCorrectionFile());
  // Auto_MyCor.txt is now the table in use, so the next one gets a numbered name.
  EXPECT_EQ(cali->OutputFile(), "Auto_MyCor2.txt") << "the table in use is not overwritten";
}

TEST_F(CaliRun, AutomaticCalibrationRepeatsOnFreshMaterialUntilWithinTheLimit) {
  // The first pass is over the limit of 0.002 with 0.010 in X and 0.015 in Y. Its table is applied
  // and the second pass comes out within the limit, which ends the run.
  machine.distortion.at = [](double x, double, double& dx, double& dy) {
    dx = 0.001 * x;
    dy = 0.015;
  };
  cali->Values().n = 3;
  cali->Values().region = 20;
  cali->Values().automatic = true;
  RunPass();
  EXPECT_EQ(cali->Passes(), 2);
  EXPECT_EQ(view.applyRequests, 2);
  EXPECT_LT(cali->LastSummary().x, 0.002);
  // Two passes need one move between them. The step of 30 is wider than the region of 20, so the
  // grids stay apart.
  ASSERT_EQ(machine.origins.size(), 1u);
  EXPECT_DOUBLE_EQ(machine.origins[0].x, 100 + 30);
  // Each pass loads the identity before its list (the points already carry the head's
  // matrix) and the head's own matrix after it.
  std::vector<std::string> sequence;
  // Keeps the matrix calls and the list's begin and end in the order they reached the card, and
  // drops the rest. rfind with position 0 tests for a prefix.
  for (const std::string& call : machine.card.Calls())
    if (call.rfind("matrix ", 0) == 0 || call == "begin" || call == "end") sequence.push_back(call);
  const std::vector<std::string> pass = {"matrix 1 0 0 1", "begin", "end", "matrix 1 0 0 1"};
  std::vector<std::string> expected = pass;
  expected.insert(expected.end(), pass.begin(), pass.end());
  EXPECT_EQ(sequence, expected);
}

TEST_F(CaliRun, EachPassMovesOnFromTheOriginThePreviousPassSet) {
  // The error left after each correction is small but not zero, and the limit of 0 below makes
  // even that too much. The run therefore goes on until its own cap on passes ends it.
  machine.distortion.at = [](double x, double, double& dx, double& dy) {
    dx = 0.00123 * x;  // the table's 0.001 mm steps always leave a rest
    dy = 0.015;
  };
  cali->Values().n = 3;
  cali->Values().region = 20;
  cali->Values().automatic = true;
  cali->Values().limit = 0;  // never within: all nine passes
  RunPass();
  EXPECT_EQ(cali->Passes(), 9);
  // The first pass stays where the stage stands, so nine passes set eight origins, and origins[k]
  // belongs to pass k + 2. X goes 100, 130, 160, then Y goes from 50 to 80, then X returns to 130.
  ASSERT_EQ(machine.origins.size(), 8u);
  EXPECT_DOUBLE_EQ(machine.origins[0].x, 130);
  EXPECT_DOUBLE_EQ(machine.origins[1].x, 100 + 2 * 30) << "the third pass";
  EXPECT_DOUBLE_EQ(machine.origins[2].y, 50 + 30) << "the fourth pass goes in +Y";
  EXPECT_DOUBLE_EQ(machine.origins[3].x, 130) << "the fifth pass goes in -X";
}

TEST_F(CaliRun, AFailedRecognitionPausesAndBlocksGenerationUntilMeasured) {
  cali->Values().n = 3;
  cali->Values().region = 20;
  // Recognitions count from 1 here, so the fifth one fails, which is the point with index 4.
  machine.blind = [](int recognition) { return recognition == 5; };
  ASSERT_TRUE(cali->StartRun());
  // The worker stops at the failure and waits for the operator, so the test waits for the pause
  // and not for the end of the run.
  ASSERT_TRUE(WaitUntil([this] { return cali->IsPaused(); }));
  {
    // The worker writes to the view from its own thread, so the caption is read under the view's
    // mutex. The braces release it before the run is resumed.
    std::lock_guard<std::mutex> lock(view.m);
    EXPECT_EQ(view.pauseCaption, "Continue");
  }
  const std::vector<settings::TCaliPoint> points = cali->Points();
  // A failed point keeps measured false and its position at 0. That 0 is no reading, so the flag
  // has to be asked before mx is used.
  EXPECT_FALSE(points[4].measured);
  EXPECT_EQ(points[4].mx, 0);
  cali->TogglePause();
  ASSERT_TRUE(WaitUntil([this] { return !cali->WorkerActive(); }));
  EXPECT_NE(view.AllLog().find("Galvanometer scanning failed, number of errors:1"), std::string::npos);

  // One unmeasured point out of nine is enough to refuse. The refusal comes before any file is
  // written and, unlike a successful generation, leaves the measurement usable.
  EXPECT_FALSE(cali->GenerateCorrectionFile());
  EXPECT_EQ(boxes.Texts().back(), "The data does not exist; no data can be generated");
  EXPECT_FALSE(std::filesystem::exists(store.dir.Path() / "Auto_MyCor.txt"));
  EXPECT_TRUE(cali->Measured()) << "the operator may measure by hand and generate again";

  // Measured by hand: the camera over the point, recognised, the next row selected.
  machine.blind = nullptr;
  // The camera has to stand over the point before it is recognised. Filling in this one row
  // completes the nine points, and the generation that was refused above now succeeds.
  ASSERT_TRUE(cali->MoveCameraToRow(4));
  ASSERT_TRUE(cali->RecogniseRow(4));
  EXPECT_EQ(view.selected, 5);
  EXPECT_TRUE(cali->GenerateCorrectionFile());
}

TEST_F(CaliRun, APausePressedAsTheRunStartsHoldsItBeforeTheFirstRecognition) {
  cali->Values().n = 3;
  cali->Values().region = 20;
  // The card stays busy with the marks until the pause is in: on a loaded machine the
  // worker could otherwise reach the first recognition before this thread presses it.
  machine.card.holdBusy = true;
  ASSERT_TRUE(cali->StartRun());
  // TogglePause returns the new state: true when the run is now held, false when it goes on.
  ASSERT_TRUE(cali->TogglePause()) << "pressed as the worker gets going";
  // All nine marks are on the card's list before the card is let go, so what follows tests the
  // step from marking to measuring.
  ASSERT_TRUE(WaitUntil([this] { return machine.marks.size() == 9u; }));
  machine.card.holdBusy = false;
  // That nothing happens cannot be polled for. The worker gets 200 ms of real time in which it
  // could wrongly start recognising.
  for (int i = 0; i < 20; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(cali->IsPaused());
  EXPECT_TRUE(cali->WorkerActive());
  EXPECT_EQ(machine.recognitions.load(), 0) << "held before the first point";
  {
    std::lock_guard<std::mutex> lock(view.m);
    EXPECT_EQ(view.pauseCaption, "Continue");
  }
  EXPECT_FALSE(cali->TogglePause());
  ASSERT_TRUE(WaitUntil([this] { return !cali->WorkerActive(); }));
  // The pause delayed the measurement but lost no point.
  for (const settings::TCaliPoint& p : cali->Points()) EXPECT_TRUE(p.measured);
}

TEST_F(CaliRun, RecognisingTheLastRowSelectsTheFirst) {
  cali->Values().n = 3;
  cali->Values().region = 20;
  RunPass();
  // Rows run from 0 to 8, so the row after 8 wraps round to 0. Row -1 stands for no selection and
  // is refused with a message.
  ASSERT_TRUE(cali->MoveCameraToRow(8));
  ASSERT_TRUE(cali->RecogniseRow(8));
  EXPECT_EQ(view.selected, 0);
  EXPECT_FALSE(cali->RecogniseRow(-1));
  EXPECT_EQ(boxes.Texts().back(), "Not item selected");
}

TEST_F(CaliRun, AStageTimeOutBeforeMarkingFiresNoLaser) {
  // Makes the first stage move fail. StartRun still succeeds, because the move belongs to the
  // worker: the failure shows in the log and in Measured, not in a return value.
  machine.failMoveAt = 0;
  RunPass();
  EXPECT_EQ(machine.card.listLaserOnCount, 0);
  EXPECT_TRUE(machine.marks.empty());
  EXPECT_FALSE(cali->Measured());
  EXPECT_NE(view.AllLog().find("Stage move to the start position failed"), std::string::npos);
}

// A stop while the card marks ends the list and the laser, and gives the card back the
// head's own matrix and field offset: the next job must not be marked with the run's
// identity.
TEST_F(CaliRun, StopWhileMarkingStopsTheCardAndRestoresTheHeadsMatrix) {
  TDeviceParaInfo& d = store.store.DevicePara.Info;
  // A quarter turn and a non-zero offset differ from the identity and the zero offset used while
  // marking. With the defaults the test could not tell whether anything was restored.
  d.LinearTransM11 = 0, d.LinearTransM12 = 1, d.LinearTransM21 = -1, d.LinearTransM22 = 0;
  d.ScannerOffsetX = 0.5;
  d.ScannerOffsetY = -0.25;
  machine.card.holdBusy = true;
  ASSERT_TRUE(cali->StartRun());
  // The fixture's 5 x 5 grid has 25 marks. With the card held busy the worker cannot get past
  // marking, so the stop is sure to arrive in that phase.
  ASSERT_TRUE(WaitUntil([this] { return machine.marks.size() == 25; }));
  cali->StopRun();
  ASSERT_TRUE(WaitUntil([this] { return !cali->WorkerActive(); }));
  const auto calls = machine.card.Calls();
  // Splits the record at the stop. Searches that begin at stop see what followed it, while those
  // that end at stop return stop itself when the call was not made before it.
  const auto stop = std::find(calls.begin(), calls.end(), "stop");
  ASSERT_NE(stop, calls.end());
  EXPECT_NE(std::find(stop, calls.end(), "list laser off 0"), calls.end()) << "the list's laser off at once";
  EXPECT_EQ(std::find(calls.begin(), calls.end(), "laser off"), calls.end()) << "the card's laser output left alone";
  EXPECT_NE(std::find(calls.begin(), stop, "matrix 1 0 0 1"), stop) << "marked with the identity";
  EXPECT_NE(std::find(calls.begin(), stop, "offset 0 0"), stop) << "marked without the field offset";
  // The matrix is restored first and the offset last, so these are the final two calls.
  EXPECT_EQ(calls.back(), "offset 0.5 -0.25");
  EXPECT_EQ(calls[calls.size() - 2], "matrix 0 1 -1 0");
  EXPECT_EQ(machine.recognitions, 0);
  EXPECT_FALSE(cali->Measured());
}

// The same run with ScanCaliType 0, where an outside program makes the card's table from a point
// file. Each test starts with a finished 3 x 3 measurement, so it can generate straight away.
class CaliTool : public CaliRun {
 protected:
  void SetUp() override {
    CaliRun::SetUp();
    store.store.DevicePara.Info.ScanCaliType = 0;
    store.store.DevicePara.Info.CorFile = "Correct.ctb";
    // The base fixture has already built the calibration, so the changed type and file name have
    // to be loaded again. Grid, region and limit are set after that.
    cali->LoadFromParameters();
    settings::TCaliValues& v = cali->Values();
    v.n = 3, v.region = 20, v.limit = 0.002;
    // The point (-10,10) is measured at (-10.01,9.98); the generated table is checked against
    // these numbers.
    machine.distortion.at = [](double x, double, double& dx, double& dy) {
      dx = 0.001 * x;
      dy = -0.02;
    };
    RunPass();
  }
};

TEST_F(CaliTool, AFailingToolAppliesNothing) {
  std::vector<std::string> args;
  // Stands in for the outside program: it records its arguments, leaves a message in the output
  // file and returns 1 without writing a table.
  cali->runTool = [&args](const std::vector<std::string>& argv, const std::filesystem::path& out,
                          const std::filesystem::path&) {
    args = argv;
    // Mixes both kinds of line ending and has an empty line between. The log is expected to show
    // two tool lines, so the empty one is dropped.
    std::ofstream(out, std::ios::binary) << "reading\r\n\r\nbad grid\n";
    return 1;
  };
  EXPECT_FALSE(cali->GenerateCorrectionFile());
  ASSERT_EQ(args.size(), 2u);
  EXPECT_EQ(args[0], (store.dir.Path() / "QORCTB.exe").string());
  EXPECT_EQ(args[1], (store.dir.Path() / "Auto_Point.dat").string());
  EXPECT_FALSE(std::filesystem::exists(store.dir.Path() / "cmdout")) << "the output file is deleted";
  int toolLines = 0;
  for (const auto& line : view.log) toolLines += line.colour == settings::ICalibrationView::Tool ? 1 : 0;
  EXPECT_EQ(toolLines, 2);
  // With nothing generated there is nothing to apply. The old file name stays in the parameters,
  // the card is not touched, and the measurement remains for another try.
  EXPECT_FALSE(cali->ApplyNewCorrectionFile());
  EXPECT_EQ(store.store.DevicePara.Info.CorFile.Get(), "Correct.ctb");
  EXPECT_TRUE(machine.loaded.empty()) << "the card keeps its table";
  EXPECT_TRUE(cali->Measured());
}

// A program folder of its own (CORVANE_HOME) holds no tool: the one delivered beside the
// running executable is started.
TEST_F(CaliTool, AToolMissingFromTheProgramFolderIsTakenFromBesideTheExecutable) {
  // On Linux this link points to the running test program, whose folder is the second place
  // searched for the tool.
  const std::filesystem::path exeDir = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  // The process id keeps test processes running at the same time from using, or deleting, each
  // other's copy.
  cali->toolName = "cv_cali_tool_" + std::to_string(::getpid()) + ".exe";
  const std::filesystem::path beside = exeDir / cali->toolName;
  std::filesystem::copy_file(CV_QORCTB, beside, std::filesystem::copy_options::overwrite_existing);
  std::vector<std::string> args;
  cali->runTool = [&args](const std::vector<std::string>& argv, const std::filesystem::path& out,
                          const std::filesystem::path& dir) {
    args = argv;
    // Runs the real program and only notes which path was chosen.
    return settings::RunProgram(argv, out, dir);
  };
  const bool generated = cali->GenerateCorrectionFile();
  // Removed before the first ASSERT, because a failing one would leave the test and the copy would
  // stay beside the executable.
  std::filesystem::remove(beside);
  ASSERT_TRUE(generated) << view.AllLog();
  ASSERT_FALSE(args.empty());
  EXPECT_EQ(args[0], beside.string());
  EXPECT_TRUE(std::filesystem::exists(store.dir.Path() / "Auto_MyCor.ctb")) << "the table is written in the program folder";
}

TEST_F(CaliTool, AToolThatWritesNoOutputFileIsReported) {
  // Returns -1 and writes nothing, as when the program could not be started. The missing output
  // file is what gets reported, and the measurement is kept.
  cali->runTool = [](const std::vector<std::string>&, const std::filesystem::path&, const std::filesystem::path&) {
    return -1;
  };
  EXPECT_FALSE(cali->GenerateCorrectionFile());
  EXPECT_EQ(boxes.Texts().back(), "Open cmdout file failed");
  EXPECT_TRUE(cali->Measured());
}

// The generation's refusals come in the interface language.
TEST_F(CaliTool, TheGenerationRefusalsSpeakTheInterfaceLanguage) {
  // The interface language is shared by the whole process, so it is put back at the end. The loop
  // uses EXPECT only, so a failure cannot skip that step.
  const int saved = res::InterfaceLanguage();
  cali->runTool = [](const std::vector<std::string>&, const std::filesystem::path&, const std::filesystem::path&) {
    return -1;
  };
  const struct {
    int language;
    const char* noOutput;
    const char* missing;
    const char* again;
  } cases[] = {
      {1, "打开cmdout文件失败", "数据不存在，不能生成数据", "已经生成过新的校正文件，不能重复生成"},
      {2, "開啟cmdout檔案失敗", "資料不存在，不能生成資料", "已經生成過新的校正檔案，不能重複生成"},
      {3, "Open cmdout file failed", "The data does not exist; no data can be generated",
       "A new correction file has already been generated; it cannot be generated again"},
  };
  for (const auto& c : cases) {
    res::SetInterfaceLanguage(c.language);
    // The previous round ended with the flag cleared, so each round sets it again to reach the
    // tool.
    cali->SetMeasured(true);
    EXPECT_FALSE(cali->GenerateCorrectionFile());
    EXPECT_EQ(boxes.Texts().back(), c.noOutput);
    // A grid larger than the one measured lacks points.
    cali->Values().n = 5;
    // A 5 x 5 grid needs 25 points and only 9 were measured. The missing data is reported rather
    // than the missing output file, so the points are checked before the tool is started.
    EXPECT_FALSE(cali->GenerateCorrectionFile());
    EXPECT_EQ(boxes.Texts().back(), c.missing);
    cali->Values().n = 3;
    // A cleared flag reads as a measurement already used up, hence the message that a file was
    // generated before.
    cali->SetMeasured(false);
    EXPECT_FALSE(cali->GenerateCorrectionFile());
    EXPECT_EQ(boxes.Texts().back(), c.again);
  }
  res::SetInterfaceLanguage(saved);
}

// A program folder with a Chinese name is the likely cause of a missing tool output: the
// box says so, in the interface language.
TEST_F(CaliTool, AChineseProgramFolderIsNamedAsTheCauseInTheInterfaceLanguage) {
  const int saved = res::InterfaceLanguage();
  const std::filesystem::path folder = store.dir.Path() / "软件";
  std::filesystem::create_directories(folder);
  // The folder is fixed at construction, so a new calibration takes the place of the fixture's. It
  // has none of the values or measurements made so far: the values are set again and the pass
  // repeated.
  cali = std::make_unique<settings::CScannerCalibration>(services, machine, view, folder);
  settings::TCaliValues& v = cali->Values();
  v.n = 3, v.region = 20, v.limit = 0.002, v.shape = 0, v.shapeSize = 0.6, v.power = 50, v.freqKHz = 40;
  v.markSpeed = 300;
  RunPass();
  cali->runTool = [](const std::vector<std::string>&, const std::filesystem::path&, const std::filesystem::path&) {
    return -1;
  };
  const struct {
    int language;
    const char* text;
  } cases[] = {
      {1, "打开cmdout文件失败,软件路径为中文目录,应该改为英文目录"},
      {2, "開啟cmdout檔案失敗,軟體路徑為中文目錄,應該改為英文目錄"},
      {3, "Open cmdout file failed, the program folder has a Chinese name; it should have an English name"},
  };
  // One measurement serves all three rounds, because a failed generation does not use it up.
  for (const auto& c : cases) {
    res::SetInterfaceLanguage(c.language);
    EXPECT_FALSE(cali->GenerateCorrectionFile());
    EXPECT_EQ(boxes.Texts().back(), c.text);
  }
  res::SetInterfaceLanguage(saved);
}

TEST_F(CaliTool, TheGeneratorWritesTheTableTheInputNames) {
  // Puts the real program under the name the calibration looks for in the program folder, so the
  // whole path runs: point file, program, table, log.
  std::filesystem::copy_file(CV_QORCTB, store.dir.Path() / "QORCTB.exe");
  cali->runTool = settings::RunProgram;
  ASSERT_TRUE(cali->GenerateCorrectionFile()) << view.AllLog();
  const std::string input = ReadAll(store.dir.Path() / "Auto_Point.dat");
  // Found at position 0, so the file has to open with this heading, a CRLF and the name of the
  // table now in use.
  EXPECT_EQ(input.rfind("Data points (x,y) for a better new correction file\r\nCorrect.ctb Inputfile", 0), 0u);
  CScanner2DCompTable table;
  ASSERT_TRUE(table.Load((store.dir.Path() / "Auto_MyCor.ctb").string()));
  ASSERT_EQ(table.points.size(), 9u);
  // The first point is (-10,10), shifted by 0.001 * -10 = -0.01 in X and by -0.02 in Y.
  EXPECT_NEAR(table.points[0].mappedX, -10.01, 1e-9);
  EXPECT_NEAR(table.points[0].mappedY, 9.98, 1e-9);
  EXPECT_NE(view.AllLog().find("Output table: Auto_MyCor.ctb"), std::string::npos) << view.AllLog();
  ASSERT_TRUE(cali->ApplyNewCorrectionFile());
  EXPECT_NE(DevFile().find("CorFile=Auto_MyCor.ctb"), std::string::npos);
  // A card table is brought in by reopening the card, where an own table is loaded by name.
  EXPECT_EQ(machine.loaded.back(), "reopen");
}

TEST(CaliToolInput, TheGeneratorRefusesWhatIsNoInputFile) {
  settings::TToolInput input;
  std::string error;
  EXPECT_FALSE(settings::ParseToolInput("hello\r\n", input, &error));
  EXPECT_FALSE(error.empty());
  // The heading lines are in order and announce 9 points, but one row follows. The error has to
  // give both numbers.
  EXPECT_FALSE(settings::ParseToolInput(
      "Data points (x,y) for a better new correction file\r\na Inputfile  (*.ctb)\r\nb Outputfile (*.ctb)\r\n860 C\r\n"
      "9 Number of Points\r\n10.000 G\r\n1 2\r\n",
      input, &error));
  EXPECT_NE(error.find("1 of 9"), std::string::npos) << error;
  std::ifstream job(std::filesystem::path(CV_TESTDATA) / "settings" / "rtc5_job_5x5.Ext", std::ios::binary);
  std::stringstream text;
  text << job.rdbuf();
  // The same function reads this bracketed job format and the plain point list above, telling them
  // apart by the text. With 5 points 10 apart the first lies at -2 * 10 = -20.
  ASSERT_TRUE(settings::ParseToolInput(text.str(), input, &error)) << error;
  EXPECT_EQ(input.n, 5);
  EXPECT_DOUBLE_EQ(input.pitch, 10);
  EXPECT_EQ(input.outputTable, "D:\\cali\\Auto_MyCor.ct5");
  EXPECT_NEAR(input.points[0].x, -20, 1e-12);
  EXPECT_NEAR(input.points[0].mx, -19.99, 1e-12);
}

TEST(CaliToolInput, GridCountsBeyondAnyGridAreRefused) {
  // Counts a plain multiplication would overflow, one of them wrapping round to 3 x 3.
  for (const char* half : {"2000000000", "-2147483647", "-1", "51"}) {
    std::string text = std::string("[INPUT]=a\r\n[OUTPUT]=b\r\n[CALIBRATION]=8000\r\n[GRIDNUMBERS]=") + half +
                       "\r\n[GRIDVALUES_X]=-10 0 10 0\r\nXn     Yn         X mm           Y mm\r\n";
    // Indices run from (-1,1) at k = 0 to (1,-1) at k = 8. The rows form a proper 3 x 3 grid, so
    // the count is what has to be refused.
    for (int k = 0; k < 9; ++k) text += std::to_string(k % 3 - 1) + " " + std::to_string(1 - k / 3) + " 1 2\r\n";
    settings::TToolInput input;
    std::string error;
    EXPECT_FALSE(settings::ParseToolInput(text, input, &error)) << half;
    EXPECT_NE(error.find("names no grid"), std::string::npos) << half << ": " << error;
  }
  // The point count must be the square of a permitted side. 3 is no square; 10201 is 101 * 101, a
  // true square but too large a grid.
  for (const char* count : {"2147483647", "-2147483647", "10201", "3"}) {
    settings::TToolInput input;
    std::string error;
    EXPECT_FALSE(settings::ParseToolInput(std::string("Data points (x,y) for a better new correction file\r\n"
                                                      "a Inputfile  (*.ctb)\r\nb Outputfile (*.ctb)\r\n860 C\r\n") +
                                              count + " Number of Points\r\n10.000 G\r\n1 2\r\n",
                                          input, &error))
        << count;
    EXPECT_NE(error.find("make no square grid"), std::string::npos) << count << ": " << error;
  }
}

TEST(CaliToolInput, AJobFilePointOutsideItsGridIsRefused) {
  // A 3 x 3 grid has the indices -1, 0 and 1; the ninth point's X index varies.
  auto job = [](const std::string& lastIndex) {
    std::string text =
        "[INPUT]=a\r\n[OUTPUT]=b\r\n[CALIBRATION]=8000\r\n[GRIDNUMBERS]=1 1;grid\r\n"
        "[GRIDVALUES_X]=-10.000000 0.000000 10.000000 0.000000\r\nXn     Yn         X mm           Y mm\r\n";
    for (int k = 0; k < 9; ++k) {
      const std::string xn = k == 8 ? lastIndex : std::to_string(k % 3 - 1);
      text += xn + " " + std::to_string(1 - k / 3) + "   1.000000    2.000000\r\n";
    }
    return text;
  };
  settings::TToolInput input;
  std::string error;
  // The check with a proper index comes first: it shows that the refusals below are due to the
  // index alone.
  ASSERT_TRUE(settings::ParseToolInput(job("1"), input, &error)) << error;
  EXPECT_EQ(input.points[8].xn, 1);
  EXPECT_EQ(input.points[8].yn, -1);
  // 2 and -2 lie one step outside. 0.5 and -1.000001 would become valid indices if the fraction
  // were simply cut off, and 30000000000 does not fit a 32-bit integer.
  for (const char* index : {"2", "-2", "0.5", "-1.000001", "30000000000"}) {
    error.clear();
    EXPECT_FALSE(settings::ParseToolInput(job(index), input, &error)) << index;
    EXPECT_NE(error.find("point 9 lies outside the 3 x 3 grid"), std::string::npos) << index << ": " << error;
  }
}

TEST_F(CaliRun, TheChooseButtonsActOnlyInTheirHeadSituation) {
  // The first argument selects the button: 0 for the first head's table, 1 for the second head's,
  // 2 for merged light. With head 2 active, the first head's button is refused as well.
  machine.head = 2;
  const std::string other = "Other.txt";
  EXPECT_FALSE(cali->ChooseFile(2, &other)) << "merged light with head 2";
  EXPECT_FALSE(cali->ChooseFile(0, &other));
  machine.head = 1;
  EXPECT_FALSE(cali->ChooseFile(2, &other)) << "merged light off";
  CScanner2DCompTable t;
  // An own table is loaded from its file when it is chosen, so a real one is written first.
  t.Build(40, 860, 3, 3);
  t.Save((store.dir.Path() / "Other.txt").string());
  EXPECT_TRUE(cali->ChooseFile(0, &other));
  EXPECT_NE(DevFile().find("OwnCorFile=Other.txt"), std::string::npos);
  EXPECT_EQ(machine.loaded.back(), "1 Other.txt");
  // Own tables are text files, so the file dialog offers only those.
  EXPECT_EQ(cali->FileChoiceOf(0).filter, "Correction Files(*.txt;*.TXT)|*.txt;*.TXT");
}

// Card tables: the first head's card is reopened at once, the second head's card only
// after a pause between closing and opening.
TEST_F(CaliRun, ChoosingACardTableReopensTheCardAndPausesForTheSecondHead) {
  // Type 0 means tables kept by the card. The choice is accepted although no Other.ctb was written
  // here: the name goes into the parameters and the card is reopened.
  store.store.DevicePara.Info.ScanCaliType = 0;
  const std::string table = "Other.ctb";
  machine.head = 1;
  ASSERT_TRUE(cali->ChooseFile(0, &table));
  EXPECT_NE(DevFile().find("CorFile=Other.ctb"), std::string::npos);
  EXPECT_EQ(machine.loaded.back(), "reopen");
  machine.head = 2;
  ASSERT_TRUE(cali->ChooseFile(1, &table));
  EXPECT_NE(DevFile().find("CorFile2=Other.ctb"), std::string::npos);
  EXPECT_EQ(machine.loaded.back(), "reopen after 500 ms");
}

TEST(CaliToolFile, AnOldToolFileTakesTheToolsName) {
  cv_testing::TempDir dir;
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // calibration is built.
  std::ofstream(dir / "ZUKA.exe") << "tool";
  settings_test::TStoreFixture store;
  settings_test::TBoxRecorder boxes;
  CModelCaliMachine machine;
  CRecordingCaliView view;
  // The constructor itself does the renaming; no further call is needed.
  settings::CScannerCalibration cali(boxes.Services(store.store), machine, view, dir.Path());
  EXPECT_TRUE(std::filesystem::exists(dir / "QORCTB.exe"));
  EXPECT_FALSE(std::filesystem::exists(dir / "ZUKA.exe"));
}

}  // namespace
