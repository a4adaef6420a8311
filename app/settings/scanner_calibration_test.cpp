// The calibration's rules: the grid and its pass order, the names of new tables, the
// tool's input files and the own correction table.

#include "app/settings/scanner_calibration.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/executor/compensation_tables.h"

namespace {

using settings::TCaliPoint;

std::string FixtureText(const char* name) {
  // Binary mode keeps the CR LF line ends, which the comparison needs. A file that can't be opened
  // gives an empty text, so the test fails at the comparison.
  std::ifstream in(std::filesystem::path(CV_TESTDATA) / "settings" / name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every point measured where the distortion puts it.
std::vector<TCaliPoint> Measured(int n, double pitch, double dx, double dy) {
  // The identity matrix keeps x, y on the plain grid, so tests can index points by marking order.
  std::vector<TCaliPoint> points = settings::CalibrationPassPoints(n, pitch, {1, 0, 0, 1});
  for (TCaliPoint& p : points) {
    p.mx = p.x + dx;
    p.my = p.y + dy;
    p.measured = true;
  }
  return points;
}

TEST(CaliGrid, ThreeByThreeRunsInASerpentineFromTheTopLeft) {
  const std::vector<TCaliPoint> points = settings::CalibrationPassPoints(3, 10, {1, 0, 0, 1});
  // The second row starts at (10, 0), directly below the end of the first, and the third starts at
  // (-10, -10).
  const std::pair<double, double> expected[] = {{-10, 10}, {0, 10},   {10, 10},  {10, 0},  {0, 0},
                                                {-10, 0},  {-10, -10}, {0, -10}, {10, -10}};
  ASSERT_EQ(points.size(), 9u);
  for (size_t k = 0; k < 9; ++k) {
    EXPECT_DOUBLE_EQ(points[k].x, expected[k].first) << k;
    EXPECT_DOUBLE_EQ(points[k].y, expected[k].second) << k;
  }
}

TEST(CaliGrid, TheHeadMatrixTurnsPointsAndIndices) {
  // Picker entry "2:".
  const std::vector<TCaliPoint> points = settings::CalibrationPassPoints(3, 10, {0, 1, -1, 0});
  const TCaliPoint* right = nullptr;
  // The point is sought by u, v because these keep the place before the matrix. They are whole
  // numbers here, so an exact comparison is enough.
  for (const TCaliPoint& p : points)
    if (p.u == 1 && p.v == 0) right = &p;
  ASSERT_NE(right, nullptr);
  EXPECT_DOUBLE_EQ(right->x, 0);
  // x = 10 * (0 * 1 + 1 * 0) = 0 and y = 10 * (-1 * 1 + 0 * 0) = -10, so the point right of the
  // centre lands below it.
  EXPECT_DOUBLE_EQ(right->y, -10);
  EXPECT_EQ(right->xn, 0);
  EXPECT_EQ(right->yn, -1);
}

TEST(CaliGrid, SizesAndPitch) {
  // Any scanCaliType other than 0 allows grids up to 51, while 0 stops at 17.
  EXPECT_EQ(settings::CalibrationGridSizes(1).back(), 51);
  EXPECT_EQ(settings::CalibrationGridSizes(0).back(), 17);
  EXPECT_EQ(settings::CalibrationGridSizes(0).front(), 3);
  EXPECT_EQ(settings::GridSizeText(5), "5X5");
  EXPECT_DOUBLE_EQ(settings::CalibrationPitch(40, 5), 10);
}

TEST(CaliNames, TheNewTableNeverOverwritesTheCurrentOne) {
  struct Case {
    settings::TCaliSituation situation;
    const char* current;
    const char* table;
    const char* input;
  };
  // The situation's values are head, composionLight, ownTables and scanerType. The first three
  // cases show the switch to the second name and back; the others cover both separators, bare
  // names and the remaining name sets.
  const Case cases[] = {
      {{1, false, false, 0}, "D:\\cali\\StdCor.ctb", "D:\\cali\\Auto_MyCor.ctb", "D:\\cali\\Auto_Point.dat"},
      {{1, false, false, 0}, "D:\\cali\\Auto_MyCor.ctb", "D:\\cali\\Auto_MyCor2.ctb", "D:\\cali\\Auto_Point2.dat"},
      {{1, false, false, 0}, "D:\\cali\\Auto_MyCor2.ctb", "D:\\cali\\Auto_MyCor.ctb", "D:\\cali\\Auto_Point.dat"},
      {{2, false, false, 0}, "Auto_MyCor3.ctb", "Auto_MyCor4.ctb", "Auto_Point4.dat"},
      {{1, true, false, 0}, "x/Auto_MyCor6.ctb", "x/Auto_MyCor5.ctb", "x/Auto_Point5.dat"},
      {{1, false, false, 1}, "Auto_MyCor.ct5", "Auto_MyCor2.ct5", "RTC5Data2.Ext"},
      {{1, false, true, 0}, "StdCor.txt", "Auto_MyCor.txt", "Auto_Point.dat"},
      {{2, false, true, 0}, "/data/Auto_MyCor3.txt", "/data/Auto_MyCor4.txt", "/data/Auto_Point4.dat"},
  };
  for (const Case& c : cases) {
    const settings::TCorrectionNames names = settings::ChooseCorrectionNames(c.situation, c.current);
    EXPECT_EQ(names.table, c.table) << c.current;
    EXPECT_EQ(names.input, c.input) << c.current;
  }
}

TEST(CaliFiles, TheJobFileOfA5x5GridEqualsTheFixture) {
  // The two offsets differ in size and sign, so swapped axes or a lost sign would change the text.
  const std::vector<TCaliPoint> points = Measured(5, 10, 0.01, -0.02);
  const std::string text = settings::Rtc5JobFileText("D:\\cali\\StdCor.ct5", "D:\\cali\\Auto_MyCor.ct5", 860, 5, 10,
                                                     40, points);
  EXPECT_EQ(text, FixtureText("rtc5_job_5x5.Ext"));
}

TEST(CaliFiles, TheMeasuredPointsFileListsRowsFromTheTop) {
  std::vector<TCaliPoint> points = Measured(3, 10, 0, 0);
  // Index 4 is the centre in marking order and in file order alike. Its neighbours in the middle
  // row swap places: index 3 is (10, 0), which the file lists after the centre.
  points[4].mx = 0.123;  // (0, 0), the centre of the serpentine
  const std::string text = settings::MeasuredPointsFileText("StdCor.ctb", "Auto_MyCor.ctb", 860, 3, 10, points);
  const std::string expected =
      "Data points (x,y) for a better new correction file\r\n"
      "StdCor.ctb Inputfile  (*.ctb)\r\n"
      "Auto_MyCor.ctb Outputfile (*.ctb)\r\n"
      "860 Calibration [bit/mm]\r\n"
      "9 Number of Points\r\n"
      "10.000 Gridspacing [mm]\r\n"
      "-10.000 10.000\r\n0.000 10.000\r\n10.000 10.000\r\n"
      "-10.000 0.000\r\n0.123 0.000\r\n10.000 0.000\r\n"
      "-10.000 -10.000\r\n0.000 -10.000\r\n10.000 -10.000\r\n";
  EXPECT_EQ(text, expected);
}

TEST(CaliOwnTable, AFirstCalibrationOfTheStandardTableWritesTheMeasuredGrid) {
  TScanner2DCompGrid current;
  current.Build(40, 860, 3, 3);
  for (auto& r : current.points) r.mappedX += 0.1;  // the head already corrects by 0.1 in X
  TScanner2DCompGrid result;
  // The 25 measured points outnumber the 9 of the current table, so the measured grid is written
  // and the old table only supplies its deviation.
  const auto outcome = settings::BuildOwnCorrectionTable(current, Measured(5, 10, 0.02, -0.03), 5, 10, 40, 860, result);
  ASSERT_TRUE(outcome.ok);
  EXPECT_TRUE(outcome.measuredDenser);
  ASSERT_EQ(result.points.size(), 25u);
  EXPECT_EQ(result.rows, 5);
  EXPECT_DOUBLE_EQ(result.fieldSize, 40);
  EXPECT_DOUBLE_EQ(result.scale, 860);
  for (const auto& r : result.points) {
    // Both corrections must add up: 0.1 from the table in use and 0.02 from the new measurement.
    // Losing the first would undo the correction that was active while marking.
    EXPECT_NEAR(r.mappedX, r.x + 0.1 + 0.02, 1e-9) << r.index;
    EXPECT_NEAR(r.mappedY, r.y - 0.03, 1e-9) << r.index;
  }
  EXPECT_DOUBLE_EQ(result.points.front().x, -20);
  // The first record is the top left corner, as rows run from the top.
  EXPECT_DOUBLE_EQ(result.points.front().y, 20);
}

TEST(CaliOwnTable, ADenserTableIsCorrectedByTheInterpolatedDeviation) {
  TScanner2DCompGrid current;
  // With 81 points against 25 the current table is kept as the base, and the measurement is
  // interpolated at its points.
  current.Build(40, 860, 9, 9);
  std::vector<TCaliPoint> points = Measured(5, 10, 0, 0);
  for (TCaliPoint& p : points) p.mx = p.x + 0.001 * p.x;  // a scale error of 0.1 %
  TScanner2DCompGrid result;
  const auto outcome = settings::BuildOwnCorrectionTable(current, points, 5, 10, 40, 860, result);
  ASSERT_TRUE(outcome.ok);
  EXPECT_FALSE(outcome.measuredDenser);
  ASSERT_EQ(result.points.size(), 81u);
  // The deviation grows evenly with x, so values between measured points are known: at x = 5,
  // between deviations of 0 and 0.01, it is 0.005.
  for (const auto& r : result.points) EXPECT_NEAR(r.mappedX, r.x * 1.001, 1e-9) << r.index;
}

TEST(CaliOwnTable, ANegativeZeroFindsTheCentrePoint) {
  EXPECT_EQ(settings::MeasurementKey(-0.00000001, 0), settings::MeasurementKey(0, 0));
  // Checks the text itself, since two keys could be equal and still both carry a minus sign.
  EXPECT_EQ(settings::MeasurementKey(-0.00000001, -0.0), "0.0000,0.0000");
  std::vector<TCaliPoint> points = Measured(3, 10, 0, 0);
  // Stands for the rounding remainder a matrix product can leave at the centre. The table builder
  // looks up exactly zero and must still find this point.
  points[4].x = -0.00000001;
  TScanner2DCompGrid current, result;
  current.Build(20, 860, 3, 3);
  EXPECT_TRUE(settings::BuildOwnCorrectionTable(current, points, 3, 10, 20, 860, result).ok);
}

TEST(CaliOwnTable, AFailedRecognitionNeverReachesATable) {
  std::vector<TCaliPoint> points = Measured(3, 10, 0, 0);
  // Index 2 is the corner (10, 10). The zeros look like a valid position, so only the measured
  // flag tells that the mark was missed.
  points[2].mx = points[2].my = 0;
  points[2].measured = false;
  TScanner2DCompGrid current, result;
  current.Build(20, 860, 3, 3);
  const auto outcome = settings::BuildOwnCorrectionTable(current, points, 3, 10, 20, 860, result);
  EXPECT_FALSE(outcome.ok);
  EXPECT_TRUE(outcome.missingPoint);
  points.pop_back();  // a pass that ended early
  // The corner counts as measured again, so only the removed last point, (10, -10), can cause the
  // failure.
  points[2].measured = true;
  EXPECT_TRUE(settings::BuildOwnCorrectionTable(current, points, 3, 10, 20, 860, result).missingPoint);
}

TEST(CaliSummary, LargestOffsetsAndPointsOverTheLimit) {
  std::vector<TCaliPoint> points = Measured(3, 10, 0, 0);
  points[1].mx += 0.05;
  points[6].my -= 0.08;
  // 0.02 stays below the limit of 0.03, so this point is not counted, and it must not replace the
  // larger 0.08 in Y.
  points[7].my += 0.02;
  const settings::TOffsetSummary s = settings::SummarizeOffsets(points, -0.03);  // the limit counts as |limit|
  // Index 1 is reported as point 2 and index 6 as point 7, since numbers start at 1. The -0.08 is
  // compared by its size.
  EXPECT_EQ(s.xPoint, 2);
  EXPECT_NEAR(s.x, 0.05, 1e-12);
  EXPECT_EQ(s.yPoint, 7);
  EXPECT_NEAR(s.y, 0.08, 1e-12);
  EXPECT_EQ(s.overLimit, 2);
}

// A point the camera missed is held at (0, 0): it counts over the limit, but its whole
// distance from the centre is not an offset of the field.
TEST(CaliSummary, AMissedPointCountsOverTheLimitButIsNoLargestOffset) {
  std::vector<TCaliPoint> points = Measured(3, 10, 0, 0);
  points[1].mx += 0.05;
  // Taken as an offset, the corner would give 10 in both axes and hide the real 0.05.
  points[2].mx = points[2].my = 0;  // the corner (10, 10)
  points[2].measured = false;
  const settings::TOffsetSummary s = settings::SummarizeOffsets(points, 0.03);
  EXPECT_EQ(s.xPoint, 2);
  EXPECT_NEAR(s.x, 0.05, 1e-12);
  // No measured point is off in Y, so the number stays 0, meaning none.
  EXPECT_EQ(s.yPoint, 0);
  EXPECT_EQ(s.y, 0);
  // Counts the point that is off by 0.05 and the missed corner.
  EXPECT_EQ(s.overLimit, 2);
}

TEST(CaliToolOutput, LinesEndAtCrOrLfAndTheTextAtZeroOrFf) {
  EXPECT_EQ(settings::ToolOutputLines("one\r\n\r\ntwo\nthree"), (std::vector<std::string>{"one", "two", "three"}));
  // The length of 7 is given because a plain literal would end at the embedded zero byte. The text
  // after that byte must not appear.
  EXPECT_EQ(settings::ToolOutputLines(std::string("a\r\nb\0c\n", 7)), (std::vector<std::string>{"a", "b"}));
  // The literal is split so that the b is not read as a further digit of the hex escape.
  EXPECT_EQ(settings::ToolOutputLines("a\xff" "b"), (std::vector<std::string>{"a"}));
}

TEST(CaliProgress, ElapsedAndTotalTimes) {
  // 3725 s is 1 h 2 min 5 s. A quarter done means 14900 s in total, which is 4 h 8 min 20 s.
  EXPECT_EQ(settings::ProgressTimes(3725, 1, 4), "Elapsed:01:02:05,Total:04:08:20");
}

}  // namespace
