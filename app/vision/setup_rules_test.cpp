/*
 * Checks the numeric rules behind the set-up dialogs: module colours, grid calibration, the camera
 * page, focus search and AOI labels. Free functions are compared with worked values, often from a
 * table of cases. The grid tests instead run a CGridCalibration against FieldMachine, an in-memory
 * platform and camera that displaces each mark by a known field, and expect the run to recover
 * that field as deviations. Tests that touch the disk put the process id in the path so that
 * parallel runs stay apart.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/executor/compensation_tables.h"
#include "app/res/string_table.h"
#include "app/vision/aoi_frames.h"
#include "app/vision/camera_setup.h"
#include "app/vision/focus_search.h"
#include "app/vision/grid_calibration.h"
#include "app/vision/module_colours.h"

namespace {

// ---- locate-module colours

TEST(ModuleColours, NumbersTakeTheirTablePositions) {
  // The pairs sit on the edges of each run of numbers: 20, 39, 58, 77 and 97 reach the last
  // position, and 21, 40, 59, 79 and 99 start again at 2.
  const std::pair<int, int> cases[] = {{20, 20}, {21, 2}, {39, 20}, {40, 2}, {58, 20}, {59, 2}, {77, 20},
                                       {1, 1},   {0, 1},  {-1, 0},  {79, 2}, {97, 20}, {99, 2}, {78, -1}, {-2, -1}};
  for (const auto& [number, position] : cases) EXPECT_EQ(ModuleColourPosition(number), position) << number;
  // 26 takes position 26 - 20 + 1 = 7, and the table holds 33 there.
  EXPECT_EQ(ModuleColourOf(26), 33);
}

TEST(ModuleColours, TheDialogProposesTheNextNumberAndRefusesReservedColours) {
  std::vector<DVLocateModule> modules;
  EXPECT_EQ(ProposeModule(modules).number, 2);
  EXPECT_EQ(ProposeModule(modules).colour, 2);
  // Lists 24 modules with 25 the largest, so the next proposal is 26, past the range that takes
  // its colour from the table.
  for (int n = 2; n <= 25; ++n) modules.push_back({n, ModuleColourOf(n)});
  const TModuleProposal p = ProposeModule(modules);
  EXPECT_EQ(p.number, 26);
  EXPECT_EQ(p.colour, 225);
  // Number 30 is not listed yet, so the check reaches the colour. RegisterModule takes the colour
  // by reference, hence the copy.
  for (int colour : {256, 0, 7}) {
    int c = colour;
    EXPECT_FALSE(RegisterModule(modules, 30, c, true)) << colour;
  }
  EXPECT_EQ(modules.size(), 24u);
  // Module 5 is listed in colour 8, so 99 raises the question about joining.
  int colour = 99;
  EXPECT_EQ(ClassifyModule(modules, 5, colour), EModuleRegistration::kAskJoinExisting);
  EXPECT_FALSE(RegisterModule(modules, 5, colour, false)) << "No to joining changes nothing";
  EXPECT_EQ(colour, 99);
  EXPECT_TRUE(RegisterModule(modules, 5, colour, true));
  EXPECT_EQ(colour, ModuleColourOf(5)) << "joining takes the listed colour";
  // 7 is refused to a new module, but the search finds module 5 first, so the colour check is not
  // reached.
  colour = 7;
  EXPECT_TRUE(RegisterModule(modules, 5, colour, true)) << "an existing module's colour wins whatever is shown";
  EXPECT_EQ(ClassifyModule(modules, 1, 44), EModuleRegistration::kRefusedNumber);
  colour = 44;
  EXPECT_TRUE(RegisterModule(modules, 30, colour, false));
  EXPECT_EQ(modules.back().nNumber, 30);
  // Differences of 0.0009 pass the limit of 0.001 and 0.0011 does not.
  EXPECT_TRUE(SameMarkCentre(1.0, 2.0, 1.0009, 1.9991));
  EXPECT_FALSE(SameMarkCentre(1.0, 2.0, 1.0011, 2.0));
}

TEST(ModuleColours, MarkPointsAreKeptOncePerCentreAndDeletedInOrder) {
  std::vector<TMark> marks;
  EXPECT_EQ(AddModuleMarkPoints(marks, {{10, 10}, {30, 5}}, 3), 2);
  // The first centre is 0.0005 off the stored (10, 10) in both axes and is skipped, so only (50,
  // 5) counts.
  EXPECT_EQ(AddModuleMarkPoints(marks, {{10.0005, 9.9995}, {50, 5}}, 3), 1) << "a centre within 0.001 is the same mark";
  ASSERT_EQ(marks.size(), 3u);
  EXPECT_EQ(marks[2].n, 3);
  EXPECT_DOUBLE_EQ(marks[0].x, 10) << "the first stays as it was";
  // The first centre removes the mark at (30, 5); (70, 70) matches none and leaves the count at 1.
  EXPECT_EQ(DeleteModuleMarkPoints(marks, {{30.0009, 5}, {70, 70}}), 1);
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_DOUBLE_EQ(marks[0].x, 10);
  EXPECT_DOUBLE_EQ(marks[1].x, 50) << "the rest keep their order";
  EXPECT_EQ(DeleteModuleMarkPoints(marks, {{10.002, 10}}), 0);
}

// ---- grid calibration

// A platform whose camera sees each grid mark displaced by a known field.
class FieldMachine : public IGridMachine {
 public:
  // The displacement depends on both coordinates, so swapped axes or a wrong nominal point would
  // show. At (100, 50) it is 0.15 in X and 0.025 in Y.
  std::function<TPoint2d(double, double)> field = [](double x, double y) {
    return TPoint2d{0.002 * x - 0.001 * y, 0.0005 * x * y / 100};
  };
  TGridCamera camera;
  // x and y are relative to the origin (ox, oy); adding the two gives the absolute position.
  double x = 0, y = 0, ox = 3, oy = -2;
  std::vector<TPoint2d> visits;
  // Visit numbers, counted from 0, at which recognition fails or the move runs out of time. With
  // -1 neither happens once a move was made.
  int failAt = -1, timeoutAt = -1;
  // A move that runs out of time leaves the platform 20 um short of its target.
  bool MoveAndWait(double tx, double ty) override {
    // Recorded before the comparison, so that the first move has number 0.
    visits.push_back({tx, ty});
    const bool late = static_cast<int>(visits.size()) - 1 == timeoutAt;
    x = late ? tx - 0.02 : tx;
    y = late ? ty + 0.02 : ty;
    return !late;
  }
  bool Position(double& px, double& py) override {
    px = x;
    py = y;
    return true;
  }
  void Origin(double& px, double& py) override {
    px = ox;
    py = oy;
  }
  void ClearResults() override {}
  bool MeanResult(double& px, double& py) override {
    // Leaves px and py untouched, as a reading without a result.
    if (static_cast<int>(visits.size()) - 1 == failAt) return false;
    // The nominal mark the move aimed the first camera at, where the distorted platform
    // really shows it, seen by the camera the reading names.
    const TPoint2d target = visits.back();
    // Undoes the aiming to get the nominal point back: a target of 105.5 with origin 3 and move
    // offset 1.5 gives 110.
    const double nx = target.x + ox + camera.moveOffsetX, ny = target.y + oy + camera.moveOffsetY;
    const TPoint2d d = field(nx, ny);
    // The camera's place comes from where the platform really stands, not from the target, and
    // from the reading camera's own offset. A late stop therefore shifts the picture.
    const double cx = x + ox + camera.offsetX, cy = y + oy + camera.offsetY;
    // A mark exactly under the camera reads as the image centre; any distance from it is scaled to
    // pixels.
    px = camera.imageWidth * 0.5 + (nx + d.x - cx) * camera.pixelsPerMm;
    py = camera.imageHeight * 0.5 + (ny + d.y - cy) * camera.pixelsPerMm;
    return true;
  }
  void SleepMs(int) override {}
};

TEST(GridCalibration, AThreeByFourGridIsScannedInASerpentineAndWrittenRowByRow) {
  CGridCalibration grid;
  // Three rows of four columns, the columns 10 apart from X 100.
  ASSERT_TRUE(grid.Build(3, 4, 10, 5, 100, 50, nullptr));
  FieldMachine machine;
  // Equal offsets mean the same camera aims and reads.
  machine.camera.offsetX = machine.camera.moveOffsetX = 1.5;
  machine.camera.offsetY = machine.camera.moveOffsetY = -0.5;
  grid.Run(machine, machine.camera);
  ASSERT_EQ(machine.visits.size(), 12u);
  // Even rows run backwards, so the column stays the same when the scan steps to the next row: 4
  // is followed by 4, then 1 by 1.
  const int expectedColumns[12] = {1, 2, 3, 4, 4, 3, 2, 1, 1, 2, 3, 4};
  for (int k = 0; k < 12; ++k) {
    EXPECT_EQ(grid.Points()[static_cast<size_t>(k)].column, expectedColumns[k]) << k;
    // The target is the nominal X less the origin 3 and the camera offset 1.5: column 2 gives 110
    // - 4.5 = 105.5.
    EXPECT_NEAR(machine.visits[static_cast<size_t>(k)].x, 100 + 10 * (expectedColumns[k] - 1) - 3 - 1.5, 1e-9);
  }
  for (const TGridPoint& p : grid.Points()) {
    // The nominal point (110, 50), for example, must yield 0.17 in X and 0.0275 in Y.
    const TPoint2d d = machine.field(p.nominalX, p.nominalY);
    EXPECT_NEAR(p.deviationX, d.x, 1e-3);
    EXPECT_NEAR(p.deviationY, d.y, 1e-3);
  }
  const std::string dir = ::testing::TempDir() + "gridcal_" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/DistCaliPara.dat";
  ASSERT_TRUE(grid.Write(path, nullptr));
  std::ifstream in(path, std::ios::binary);
  std::stringstream first;
  first << in.rdbuf();
  const std::string text = first.str();
  EXPECT_EQ(text.substr(0, 4), "3,4\n");
  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);
  int count = 0;
  while (std::getline(lines, line)) {
    const int row = count / 4 + 1, column = count % 4 + 1;
    EXPECT_EQ(line.rfind(std::to_string(row) + "," + std::to_string(column) + ",", 0), 0u) << line;
    ++count;
  }
  EXPECT_EQ(count, 12);
  // Writing to the same path must replace the content; appending would double the text compared
  // below.
  ASSERT_TRUE(grid.Write(path, nullptr));
  std::ifstream again(path, std::ios::binary);
  std::stringstream second;
  second << again.rdbuf();
  EXPECT_EQ(second.str(), text) << "two writes give identical files";
  // Reads the file back through the compensation table's own loader, so that writer and reader
  // agree on the format.
  CDistrictCaliTable table;
  ASSERT_TRUE(table.Load(path)) << table.LastError();
  EXPECT_EQ(table.Rows(), 3);
  EXPECT_EQ(table.Columns(), 4);
  std::filesystem::remove_all(dir);
}

// With the second camera serving, the moves still aim the first camera's place at each
// point; the reading alone takes the second camera's offset.
TEST(GridCalibration, TheMovesTakeTheFirstCamerasOffsetAndTheReadingTheSecond) {
  CGridCalibration grid;
  ASSERT_TRUE(grid.Build(1, 2, 10, 10, 100, 50, nullptr));
  FieldMachine machine;
  machine.camera.moveOffsetX = 1.5;
  machine.camera.moveOffsetY = -0.5;
  // The reading offset differs from the move offset in both axes, so using one for the other would
  // spoil the positions or the deviations.
  machine.camera.offsetX = 0.75;
  machine.camera.offsetY = 0.25;
  grid.Run(machine, machine.camera);
  ASSERT_EQ(machine.visits.size(), 2u);
  EXPECT_NEAR(machine.visits[1].x, 110 - 3 - 1.5, 1e-9);
  // Origin -2 and move offset -0.5 are subtracted, which raises 50 to 52.5.
  EXPECT_NEAR(machine.visits[1].y, 50 + 2 + 0.5, 1e-9);
  // At the second point the reading camera stands at 105.5 + 3 + 0.75 = 109.25, so the mark
  // appears 0.75 off centre. The deviation must not contain that distance.
  for (const TGridPoint& p : grid.Points()) {
    const TPoint2d d = machine.field(p.nominalX, p.nominalY);
    EXPECT_NEAR(p.deviationX, d.x, 1e-6);
    EXPECT_NEAR(p.deviationY, d.y, 1e-6);
  }
}

TEST(GridCalibration, UnmeasuredPointsBlockTheFileAndAFailurePausesTheRun) {
  CGridCalibration grid;
  std::string error;
  // 10100 points exceed the limit of 10000; 100 by 100 below meets it exactly and passes.
  EXPECT_FALSE(grid.Build(101, 100, 1, 1, 0, 0, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(grid.Build(100, 100, 1, 1, 0, 0, nullptr));
  ASSERT_TRUE(grid.Build(2, 2, 10, 10, 0, 0, nullptr));
  FieldMachine machine;
  // The second point fails to be recognised and the fourth move stops late, so one run covers both
  // cases.
  machine.failAt = 1;
  machine.timeoutAt = 3;
  int pauses = 0;
  // Run reports with paused already set. Clearing it here plays the operator and lets the run go
  // on.
  grid.onProgress = [&](int, const std::string&) {
    if (grid.paused) {
      ++pauses;
      grid.paused = 0;  // the operator continues
    }
  };
  grid.Run(machine, machine.camera);
  EXPECT_EQ(pauses, 1) << "only the failed recognition pauses";
  EXPECT_FALSE(grid.Points()[1].measured);
  EXPECT_EQ(grid.Points()[1].deviationX, 0);
  ASSERT_TRUE(grid.Points()[3].measured) << "a move that ran out of time is read where the platform stopped";
  const TPoint2d late = machine.field(grid.Points()[3].nominalX, grid.Points()[3].nominalY);
  // The platform stood 0.02 off its target in both axes. A tolerance of 1e-6 holds only if the
  // deviation is worked out from the position read back.
  EXPECT_NEAR(grid.Points()[3].deviationX, late.x, 1e-6);
  EXPECT_NEAR(grid.Points()[3].deviationY, late.y, 1e-6);
  const std::string path = ::testing::TempDir() + "gridcal_refused_" + std::to_string(::getpid()) + ".dat";
  // One unmeasured point is enough to refuse the file, and nothing may be left on the disk.
  EXPECT_FALSE(grid.Write(path, &error));
  EXPECT_FALSE(std::filesystem::exists(path));
}

// The run's log lines speak the language the worker runs in.
TEST(GridCalibration, TheRunsLogSpeaksTheInterfaceLanguage) {
  struct TCase {
    int language;
    std::vector<std::string> lines;
  };
  // Four points and one failure make five lines; the late move at point 3 adds none of its own.
  const TCase cases[] = {
      {1, {"正在识别第0个点", "正在识别第1个点", "识别失败，第1个点", "正在识别第2个点", "正在识别第3个点"}},
      {2, {"正在識別第0個點", "正在識別第1個點", "識別失敗，第1個點", "正在識別第2個點", "正在識別第3個點"}},
      {0, {"Recognising point 0", "Recognising point 1", "Recognition failed at point 1", "Recognising point 2",
           "Recognising point 3"}},
  };
  for (const TCase& c : cases) {
    // The case numbered 0 sets language 3 and expects the English texts; 0 itself is what each
    // pass sets at its end.
    res::SetThreadInterfaceLanguage(c.language == 0 ? 3 : c.language);
    CGridCalibration grid;
    ASSERT_TRUE(grid.Build(2, 2, 10, 10, 0, 0, nullptr));
    FieldMachine machine;
    machine.failAt = 1;
    machine.timeoutAt = 3;
    std::vector<std::string> lines;
    grid.onProgress = [&](int, const std::string& text) {
      // Reports without text are left out of the comparison. Clearing paused on every call keeps
      // the failure at point 1 from holding the run.
      if (!text.empty()) lines.push_back(text);
      grid.paused = 0;
    };
    grid.Run(machine, machine.camera);
    std::string error;
    // Zero rows give a product below 1. The message is fetched before the language is set back, so
    // it must be in the language of the case.
    EXPECT_FALSE(grid.Build(0, 5, 1, 1, 0, 0, &error));
    res::SetThreadInterfaceLanguage(0);
    EXPECT_EQ(lines, c.lines) << "language " << c.language;
    EXPECT_EQ(error, c.language == 1   ? "行数与列数之积须在1到10000之间"
                     : c.language == 2 ? "行數與列數之積須在1到10000之間"
                                       : "Rows times columns must be from 1 to 10000");
  }
}

// ---- camera page

TEST(CameraSetup, LightLevelsBecomePwmDutiesAndThePasswordNeverOpensEmpty) {
  // A level from 0 to 255 becomes a percentage: 128 × 100 / 255 is 50.2, sent as 50.
  EXPECT_EQ(LightPwmCommand(1, 255), "EPWM 50000,100");
  EXPECT_EQ(LightPwmCommand(1, 128), "EPWM 50000,50");
  EXPECT_EQ(LightPwmCommand(2, 0), "EPWM2 50000,0");
  EXPECT_TRUE(PasswordUnlocks("mop947", "mop947"));
  // The comparison minds upper and lower case, and an empty entry is refused even when the stored
  // password is empty too.
  EXPECT_FALSE(PasswordUnlocks("MOP947", "mop947"));
  EXPECT_FALSE(PasswordUnlocks("", ""));
  // The first argument is the unlocked state; while it is false the other two switches enable
  // nothing.
  const TCameraPageEnables locked = CameraPageEnables(false, true, true);
  EXPECT_FALSE(locked.inputs || locked.safeZ || locked.secondOffsets);
  const TCameraPageEnables open = CameraPageEnables(true, false, false);
  EXPECT_TRUE(open.inputs);
  EXPECT_FALSE(open.secondOffsets) << "dual offsets off keeps offsets 2 and 3 disabled";
  EXPECT_FALSE(open.safeZ);
}

TEST(CameraSetup, ScalesAndOffsetsFromTheImage) {
  // 1280 / 6.4 = 200, with the sign dropped; position 0 returns 0 instead of dividing.
  EXPECT_DOUBLE_EQ(ScaleFromPosition(1280, -6.4), 200);
  EXPECT_EQ(ScaleFromPosition(1280, 0), 0);
  // Automatic scale: the mean of the readings L either side.
  const double s1 = ScaleReading(640 + 402, 1280, 2), s2 = ScaleReading(640 - 398, 1280, -2);
  EXPECT_DOUBLE_EQ((s1 + s2) / 2, 200);
  double ox = 0, oy = 0;
  // Position difference less the pixel distance over the scale: 10 - 4 - 100 / 200 = 5.5, and 20 -
  // 6 + 50 / 200 = 14.25.
  OffsetByRecognition(10, 20, 4, 6, 640 + 100, 480 - 50, 1280, 960, 200, ox, oy);
  EXPECT_DOUBLE_EQ(ox, 5.5);
  EXPECT_DOUBLE_EQ(oy, 14.25);
}

TEST(CameraSetup, TestFiguresAsTheScannerDrawsThem) {
  using S = TScanStep;
  // Size 2 around the origin puts the corners at ±1. Step 5 is back on the starting corner, and
  // two passes of 7 steps make 14.
  const std::vector<TScanStep> square = EngraveFigure(kShapeSquare, 2, false, 0, 2);
  ASSERT_EQ(square.size(), 14u) << "repeated twice";
  EXPECT_EQ(square[0], (S{S::kJump, -1, 1}));
  EXPECT_EQ(square[5], (S{S::kMark, -1, 1}));
  const std::vector<TScanStep> circle = EngraveFigure(kShapeCircle, 2, true, 0.4, 1);
  // Fill circles of radius 0.4 and 0.8, then the outline of radius 1.
  ASSERT_EQ(circle.size(), 12u);
  // Each circle takes four steps and starts at its leftmost point, so the outline begins at step
  // 8.
  EXPECT_EQ(circle[0], (S{S::kJump, -0.4, 0}));
  EXPECT_EQ(circle[8], (S{S::kJump, -1, 0}));
  EXPECT_EQ(EngraveFigure(kShapeCross, 2, false, 0, 5).size(), 8u) << "the cross once";
}

// ---- auto focus

TEST(FocusSearch, LineCountsChecksAndTestPoints) {
  // The count is the range over the step, rounded to nearest: 10 / 3 gives 3 and 10 / 4 = 2.5
  // gives 3. A zero step, or an end not above the start, gives -1.
  struct TCase {
    double start, end, step;
    int lines;
  } cases[] = {{0, 10, 1, 10}, {0, 10, 3, 3}, {0, 10, 0, -1}, {5, 5, 1, -1}, {5, 4, 1, -1}, {0, 10, 4, 3}};
  for (const TCase& c : cases) EXPECT_EQ(FocusLineCount(c.start, c.end, c.step), c.lines) << c.start << " " << c.end << " " << c.step;
  EXPECT_EQ(FocusRunRefusal(-1, 6.4), 33198);
  EXPECT_EQ(FocusRunRefusal(10, -1), 33199);
  // 50 is the last accepted value of the first argument, and 51 is refused.
  EXPECT_EQ(FocusRunRefusal(51, 6.4), 33200);
  EXPECT_EQ(FocusRunRefusal(50, 6.4), 0);
  // Start plus index times step: 2 + 3 × 0.5 = 3.5.
  EXPECT_DOUBLE_EQ(FocusOfTestPoint(2, 3, 0.5), 3.5);
}

TEST(FocusSearch, EachLineDrawsItsFigure) {
  using S = TScanStep;
  const std::vector<TScanStep> square = FocusFigure(kFocusSquare, 6, 0, false, 0);
  // One jump and four marks; step 2 lies on the corner opposite the start.
  ASSERT_EQ(square.size(), 5u);
  EXPECT_EQ(square[0], (S{S::kJump, -2, 2}));
  EXPECT_EQ(square[2], (S{S::kMark, 2, -2}));
  // The third argument turns the line: 0 runs it along Y, 1 along X.
  EXPECT_EQ(FocusFigure(kFocusLine, 6, 0, false, 0), (std::vector<S>{{S::kJump, 0, 2}, {S::kMark, 0, -2}}));
  EXPECT_EQ(FocusFigure(kFocusLine, 6, 1, false, 0), (std::vector<S>{{S::kJump, -2, 0}, {S::kMark, 2, 0}}));
  const std::vector<TScanStep> grid = FocusFigure(kFocusSquare, 4.8, 0, true, 3);
  ASSERT_EQ(grid.size(), 36u);
  EXPECT_EQ(grid[0], (S{S::kJump, -2.5, 2}));
  // The jump to X -2.5 and the full turn about (-2, 2) make a circle of radius 0.5.
  EXPECT_EQ(grid[2], (S{S::kArc, -2, 2, 360}));
  EXPECT_DOUBLE_EQ(FocusLineOffset(3, 6.4, false, 3), 19.2);
  EXPECT_DOUBLE_EQ(FocusLineOffset(3, 6.4, true, 3), 30);
}

TEST(FocusSearch, TheLaserSetUpFollowsTheLaserKind) {
  using C = TFocusLaserCall;
  struct TCase {
    const char* what;
    TFocusLaserInputs in;
    std::vector<C> calls;
    bool analog;
    double line;
    std::vector<C> perLine;
  };
  // The frequency 30 goes out as 30000. The two-laser rows repeat frequency and power for laser 2,
  // and only the fibre row has calls left for each line.
  const TCase cases[] = {
      {"two-laser interface, both lasers", {26, "", 40, 30, 5, 7, true},
       {{C::kFrequency, 1, 30000}, {C::kPower, 1, 40}, {C::kFrequency, 2, 30000}, {C::kPower, 2, 40}}, true, 0, {}},
      {"fibre: burst, then frequency and power in every list", {7, "LASER_JPT_FIBER", 40, 30, 5, 7, false},
       {{C::kBurst, 1, 5}}, false, 0, {{C::kFrequency, 1, 30000}, {C::kPower, 1, 40}}},
      {"number 39 sets the power first", {39, "LASER_X", 40, 30, 5, 7, false},
       {{C::kPower, 1, 40}, {C::kFrequency, 1, 30000}}, true, 40, {}},
      {"others: frequency, power, then the pulse width", {7, "LASER_EDGEWAVE_SN0910", 60, 20, 5, 9, true},
       {{C::kFrequency, 1, 20000}, {C::kPower, 1, 60}, {C::kFrequency, 2, 20000}, {C::kPower, 2, 60}, {C::kPulseWidth, 1, 9}},
       true, 60, {}},
  };
  for (const TCase& c : cases) {
    const TFocusLaserPlan plan = FocusLaserPlan(c.in);
    // Vector equality also checks the order of the calls, which is what sets number 39 apart from
    // the others.
    EXPECT_EQ(plan.calls, c.calls) << c.what;
    EXPECT_EQ(plan.setAnalogPower, c.analog) << c.what;
    EXPECT_DOUBLE_EQ(plan.analogLine, c.line) << c.what;
    EXPECT_EQ(plan.perLine, c.perLine) << c.what;
  }
}

TEST(CameraPage, EachZValueTakesAndMovesItsMotor) {
  // In these rows the sharp-image height takes motor 7 when axis6 is set. The other heights take
  // motor 3 in mode 0, and in mode 2 motor 5 or 6 by head.
  struct TCase {
    ECameraZ which;
    int mode, head;
    bool axis6;
    int motor;
    bool readsMotor;
  } const cases[] = {
      {kSharpImageZ, 0, 1, true, 7, true},  {kFocusZ, 0, 1, true, 3, false}, {kSafeZ, 0, 2, false, 3, false},
      {kFocusZ, 2, 1, false, 5, false},     {kFocusZ, 2, 2, false, 6, true}, {kSharpImageZ, 2, 2, true, 7, true},
  };
  for (const TCase& c : cases) {
    const int motor = CameraZMotor(c.which, c.mode, c.head, c.axis6);
    EXPECT_EQ(motor, c.motor) << c.which << " mode " << c.mode << " head " << c.head;
    EXPECT_EQ(CameraZReadsMotor(motor, c.head), c.readsMotor) << c.which << " mode " << c.mode << " head " << c.head;
  }
  // Only the plain platform Z of machine types 6 and 8 goes to the platform's controller.
  const struct {
    ECameraZ which;
    int mode, head;
    bool axis6, platformController;
  } controllers[] = {
      {kFocusZ, 6, 1, false, true}, {kSafeZ, 8, 2, false, true},  {kSharpImageZ, 8, 1, true, false},
      {kFocusZ, 0, 1, false, false}, {kFocusZ, 2, 2, false, false}, {kFocusZ, 7, 1, false, false},
  };
  for (const auto& c : controllers)
    EXPECT_EQ(CameraZOnPlatformController(CameraZMotor(c.which, c.mode, c.head, c.axis6), c.mode), c.platformController)
        << c.which << " mode " << c.mode;
  // Movement needs the first argument true and the second false.
  EXPECT_TRUE(CameraZMoves(true, false));
  EXPECT_FALSE(CameraZMoves(true, true));
  EXPECT_FALSE(CameraZMoves(false, false));
}

TEST(CameraPage, TheCameraGoesOverTheEngravingByItsOffset) {
  TCameraOffsets o;
  // The values differ in every slot, so a wrong index shows in the result.
  o.x[0] = 10, o.y[0] = -4, o.x[1] = 20, o.y[1] = 5, o.x[2] = 1, o.y[2] = 2;
  const struct {
    // The camera's offset is subtracted: camera 1 gives 50 - 10 = 40 and 30 + 4 = 34. Combined, it
    // uses the third pair instead, 50 - 1 = 49. With the camera axis, the last argument 100 is
    // added to X, giving 140.
    int camera;
    bool combined, axis;
    TCameraMove move;
  } cases[] = {
      {1, false, false, {false, 40, 34, 0}},  {2, false, false, {false, 30, 25, 0}},
      {1, true, false, {false, 49, 28, 0}},   {2, true, false, {false, 30, 25, 0}},  // only camera 1 has the light
      {1, false, true, {true, 140, 34, 2}},   {2, false, true, {true, 130, 25, 6}},
  };
  for (const auto& c : cases) {
    const TCameraMove m = CameraOverEngraving(c.camera, 50, 30, o, c.combined, c.axis, 100);
    EXPECT_EQ(m.cameraAxis, c.move.cameraAxis) << c.camera << c.combined << c.axis;
    EXPECT_DOUBLE_EQ(m.x, c.move.x) << c.camera << c.combined << c.axis;
    EXPECT_DOUBLE_EQ(m.y, c.move.y) << c.camera << c.combined << c.axis;
    EXPECT_EQ(m.yAxis, c.move.yAxis) << c.camera << c.combined << c.axis;
  }
}

TEST(CameraPage, RecognitionScaleFollowsTheCameraInUse) {
  // One record is changed step by step, so each expectation rests on all the settings made before
  // it.
  TScaleChoice c;
  c.kcr = 100;
  c.kcr2 = 80;
  EXPECT_EQ(RecognitionScale(1, c), 100);
  c.highLowMirror = true;
  EXPECT_EQ(RecognitionScale(3, c), 80) << "the left camera is not the one in use";
  c.leftIsInUse = true;
  EXPECT_EQ(RecognitionScale(3, c), 100);
  c.doubleFactor = true;
  c.head1 = false;
  EXPECT_EQ(RecognitionScale(2, c), 80) << "offsets 1 and 2 follow the head with two factors";
  // Offset 3 still follows the left camera, set in use above, although head 2 is now chosen.
  EXPECT_EQ(RecognitionScale(3, c), 100);
}

TEST(CameraPage, TheZAndScaleKeysFollowTheHeadAndTheCameraInUse) {
  struct Case {
    bool head1, mirror, leftInUse, doubleFactor;
    bool second;
    int scale;
    bool forceDual;
  };
  // In these rows second is true for head 2, or when the mirror is set and the left camera is not
  // in use; forceDual needs head 1 together with the mirror.
  for (const Case c : {Case{true, false, false, false, false, 1, false},
                       Case{true, false, false, true, false, 1, false},
                       Case{true, true, true, false, false, 1, true},
                       Case{true, true, false, false, true, 2, true},
                       Case{false, false, true, false, true, 0, false},
                       Case{false, true, true, true, true, 2, false}}) {
    const TCameraPageKeys k = CameraPageKeys(c.head1, c.mirror, c.leftInUse, c.doubleFactor);
    EXPECT_EQ(k.second, c.second) << c.head1 << c.mirror << c.leftInUse << c.doubleFactor;
    EXPECT_EQ(k.scale, c.scale) << c.head1 << c.mirror << c.leftInUse << c.doubleFactor;
    EXPECT_EQ(k.forceDual, c.forceDual) << c.head1 << c.mirror << c.leftInUse << c.doubleFactor;
  }
}

// ---- AOI labels

TEST(AoiFrames, LabelsAlongTheFrameWithRunningNumbers) {
  // Full steps of 10 are labelled at their middles, 5 and 15. The remaining 5 gets a label at its
  // own middle, 20 + 2.5; a length of 20 leaves no rest and no extra label.
  EXPECT_EQ(AoiRunPositions(25, 10), (std::vector<double>{5, 15, 22.5}));
  EXPECT_EQ(AoiRunPositions(20, 10), (std::vector<double>{5, 15}));
  EXPECT_TRUE(AoiRunPositions(20, 0).empty());
  const std::vector<TAoiLabel> alongX = AoiFrameLabels(0, 0, 25, 2, {25, 1}, {0, 1}, 10, 10);
  ASSERT_EQ(alongX.size(), 3u);
  // The vertices are given from X 25 down to 0, yet the first label lies at the low end.
  EXPECT_DOUBLE_EQ(alongX[0].x, 5);
  EXPECT_DOUBLE_EQ(alongX[0].angle, 90);
  const std::vector<TAoiLabel> square = AoiFrameLabels(0, 0, 10, 10, {0, 10}, {0, 0}, 4, 5);
  // Along Y the step is 5, which gives two labels; along X a step of 4 would have given three.
  ASSERT_EQ(square.size(), 2u) << "a square frame runs along Y";
  EXPECT_DOUBLE_EQ(square[0].y, 2.5);
  EXPECT_DOUBLE_EQ(square[0].angle, 0);
  // Eight labels form a group: index 8 gives 8 / 8 + 1 = 2 and 8 % 8 + 1 = 1.
  EXPECT_EQ(AoiLabelText(8), "2-1");
  EXPECT_EQ(AoiLabelText(0), "1-1");
  const TPoint2d offset = AoiOffsetFromPosition(120, -35);
  EXPECT_EQ(offset.x, -120);
  EXPECT_EQ(offset.y, 35);
}

TEST(AoiFrames, OneRunningNumberAcrossTheFramesOfTheJob) {
  // Two frames: 25 mm along X (three labels) and 60 mm along Y starting at its lower end
  // (six labels); the ninth label of the job carries 2-1.
  const std::vector<TAoiFrame> frames = {{0, 0, 25, 2, {25, 1}, {0, 1}}, {50, -10, 52, 50, {51, 50}, {51, -10}}};
  const std::vector<TAoiNumberedLabel> labels = AoiNumberFrames(frames, 10, 10);
  ASSERT_EQ(labels.size(), 9u);
  EXPECT_EQ(labels[0].text, "1-1");
  EXPECT_DOUBLE_EQ(labels[2].at.x, 22.5);
  EXPECT_DOUBLE_EQ(labels[2].at.y, 1);
  EXPECT_EQ(labels[3].text, "1-4") << "the index runs on into the next frame";
  EXPECT_DOUBLE_EQ(labels[3].at.x, 51);
  EXPECT_DOUBLE_EQ(labels[3].at.y, -5) << "the run starts at the end vertex with the smaller Y";
  EXPECT_DOUBLE_EQ(labels[3].at.angle, 0);
  EXPECT_EQ(labels[8].text, "2-1");
  // Index 8 is the second frame's sixth label: -10 + 5.5 × 10 = 45.
  EXPECT_DOUBLE_EQ(labels[8].at.y, 45);
  EXPECT_TRUE(AoiNumberFrames(frames, 0, 10).size() == 6u) << "a zero image width labels no X frame";
}

}  // namespace
