// The scanner compensation grid and the district calibration table: their files, the
// repairs of a damaged scanner header, the refusal of a malformed district file and the
// bilinear interpolation both share.
#include "app/executor/compensation_tables.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/params/para_store.h"
#include "app/params/test_util.h"
#include "app/shell/core/logger.h"

namespace {

using params::test::ReadFile;
using params::test::TempDir;
using params::test::WriteFile;

// The lines the logger hands to the output pane.
class LogLines : public ICustomOutputDest {
public:
    // Texts are joined with no separator and lower levels are dropped, so the tests search this
    // string for a fragment instead of comparing it whole.
    void output(const std::string& text, int level) override {
        if (level >= CLogger::WARNING) warnings += text;
    }
    std::string warnings;
};

class CompensationTables : public ::testing::Test {
protected:
    // The home variable has to be set before a table is constructed, because the table
    // constructors already resolve their default file name against the program folder. Tables are
    // therefore locals of the test bodies, which run after this.
    void SetUp() override {
        CLogger::GetInstance()->SetOutputFlags(CLogger::OUT_OFF);
        CLogger::GetInstance()->SetSink(&log);
        ::setenv("CORVANE_HOME", home.Path().c_str(), 1);
    }
    // The logger is a process-wide singleton holding a pointer to this fixture's sink. Destroying
    // it here, while the member still exists, keeps the next test from logging into a dead object.
    void TearDown() override {
        ::unsetenv("CORVANE_HOME");
        CLogger::DestroyInstance();
    }
    TempDir home;
    LogLines log;
};

// ---- scanner compensation table ----

TEST_F(CompensationTables, MissingScannerFileGivesTheDefaultGridAndSavesIt) {
    CScanner2DCompTable table;
    EXPECT_EQ(table.filePath, (home / "SCANNER2DCOMP.TXT").string());
    // False here means that no measured table was read, not that the grid is empty: Load builds
    // 48/810/3 x 3 in memory first and then saves it.
    EXPECT_FALSE(table.Load("SCANNER2DCOMP.TXT"));
    EXPECT_EQ(table.rows, 3);
    EXPECT_EQ(table.columns, 3);
    EXPECT_DOUBLE_EQ(table.fieldSize, 48);
    EXPECT_DOUBLE_EQ(table.scale, 810);
    ASSERT_EQ(table.points.size(), 9u);
    // Top row first, left to right.
    EXPECT_DOUBLE_EQ(table.points[0].x, -24);
    // Rows are placed from the top: row 0 takes k = 2, so y = -24 + 2 * 48 / 2 = 24.
    EXPECT_DOUBLE_EQ(table.points[0].y, 24);
    EXPECT_DOUBLE_EQ(table.points[8].x, 24);
    EXPECT_DOUBLE_EQ(table.points[8].y, -24);
    // The index counts from 1, so row 1, column 1 of three columns gives 1 * 3 + 1 + 1 = 5 in slot
    // 4.
    EXPECT_EQ(table.points[4].index, 5);
    const std::string saved = ReadFile(home / "SCANNER2DCOMP.TXT");
    EXPECT_EQ(saved.substr(0, saved.find('\n') + 1), "48,810,3,3\r\n");
    EXPECT_NE(saved.find("1,-24.000,24.000,-24.000,24.000\r\n"), std::string::npos);
}

TEST_F(CompensationTables, DamagedScannerHeadersAreRepairedToAnIdealGrid) {
    struct Case {
        const char* header;
        int rows, columns;
        double size, scale;
        const char* savedHeader;
    };
    // A missing side is copied from the other one, and two missing sides become 3 x 3. A missing
    // size becomes 100 and a missing scale 65535 / size. The file keeps three significant digits,
    // so 65535 / 60 = 1092.25 is saved as 1.09e+03 while the table in memory keeps the full value.
    const Case cases[] = {
        {"50,860,4,0", 4, 4, 50, 860, "50,860,4,4\r\n"},
        {"60,0,3,3", 3, 3, 60, 65535.0 / 60, "60,1.09e+03,3,3\r\n"},
        {"0,0,0,0", 3, 3, 100, 655.35, "100,655,3,3\r\n"},
        {"50,860,0,5", 5, 5, 50, 860, "50,860,5,5\r\n"},
    };
    for (const Case& c : cases) {
        WriteFile(home / "grid.txt", std::string(c.header) + "\r\n1,9,9,9,9\r\n");
        CScanner2DCompTable table;
        EXPECT_TRUE(table.Load("grid.txt")) << c.header;
        EXPECT_EQ(table.rows, c.rows) << c.header;
        EXPECT_EQ(table.columns, c.columns) << c.header;
        EXPECT_DOUBLE_EQ(table.fieldSize, c.size) << c.header;
        EXPECT_DOUBLE_EQ(table.scale, c.scale) << c.header;
        // The file's point line would have set this to 9. A repair returns before the point loop,
        // since measured points cannot be matched to a grid whose shape was made up.
        EXPECT_DOUBLE_EQ(table.points[0].mappedX, -c.size / 2) << "point lines are not read: " << c.header;
        const std::string saved = ReadFile(home / "grid.txt");
        EXPECT_EQ(saved.substr(0, saved.find('\n') + 1), c.savedHeader);
    }
}

TEST_F(CompensationTables, HeadersThatDescribeNoGridAreRefusedAndTheFileIsKept) {
    // Each was built into a grid first: a side that is not a number took the third
    // field as the side of a square grid with no bound (50000: hundreds of GB), and
    // 1e10 overflowed the conversion to int.
    const char* headers[] = {
        "x,x,50000,1",   "x,x,1280,1",  "48,810,1e10,3", "48,810,3,1e10", "48,810,-5,3",
        "nan,810,3,3",   "48,inf,3,3",  "48,810,2000,2000", "0,0,101,0",
    };
    // The cases stop at different checks. A negative side, 1e10, nan and inf fail while the header
    // values are tested. 2000 x 2000 is well formed but its 4,000,000 points exceed the table
    // limit. The headers needing repair become square first: 1280,1 turns into 1280 x 1280 and
    // 101,0 into 101 x 101 = 10201 points, both over the repair limit of 10000.
    for (const char* header : headers) {
        const std::string text = std::string(header) + "\r\n1,9,9,9,9\r\n";
        WriteFile(home / "grid.txt", text);
        // Emptied for each header, so that a warning from an earlier case cannot satisfy the check
        // below.
        log.warnings.clear();
        CScanner2DCompTable table;
        EXPECT_FALSE(table.Load("grid.txt")) << header;
        EXPECT_TRUE(table.points.empty()) << header;
        EXPECT_EQ(ReadFile(home / "grid.txt"), text) << header;
        // The backup is made after the last refusal check, so a refused header leaves no trace in
        // the folder.
        EXPECT_FALSE(std::filesystem::exists(home / "grid.txt.bak")) << header;
        EXPECT_NE(log.warnings.find("grid.txt"), std::string::npos) << header;
    }
}

TEST_F(CompensationTables, ARepairedHeaderKeepsTheOperatorsTextAndTheLogSaysSo) {
    const std::string text = "50,860,4,0\r\n1,9,9,9,9\r\n";
    WriteFile(home / "grid.txt", text);
    CScanner2DCompTable table;
    EXPECT_TRUE(table.Load("grid.txt"));
    EXPECT_EQ(table.rows, 4);
    // The copy is taken before the new grid is saved; in the other order it would hold the
    // generated text.
    EXPECT_EQ(ReadFile(home / "grid.txt.bak"), text);
    EXPECT_EQ(ReadFile(home / "grid.txt").substr(0, 12), "50,860,4,4\r\n");
    EXPECT_NE(log.warnings.find("ideal 4 x 4 grid"), std::string::npos) << log.warnings;
    EXPECT_NE(log.warnings.find("grid.txt.bak"), std::string::npos) << log.warnings;

    // As large a grid as a calibration measures is still repaired; one more side is not.
    WriteFile(home / "large.txt", "x,x,100,1\r\n");
    // The 100 replaces the 1 as column count, giving 100 x 100 = 10000 points, exactly the limit,
    // which is inclusive.
    EXPECT_TRUE(table.Load("large.txt"));
    EXPECT_EQ(table.points.size(), 10000u);
    WriteFile(home / "larger.txt", "x,x,101,1\r\n");
    EXPECT_FALSE(table.Load("larger.txt"));
    EXPECT_EQ(ReadFile(home / "larger.txt"), "x,x,101,1\r\n");
}

TEST_F(CompensationTables, AFileFarLargerThanAnyTableIsNotRead) {
    // Sparse: no disk is used.
    {
        // The inner block closes the stream, so the header is on disk before the file is resized.
        std::ofstream out(home / "huge.txt", std::ios::binary);
        out << "48,810,3,3\r\n";
    }
    // One byte over, because the limit itself is still accepted. The header is a valid one, which
    // leaves the size as the reason for the refusal.
    std::filesystem::resize_file(home / "huge.txt", CScanner2DCompTable::kMaxFileBytes + 1);
    CScanner2DCompTable table;
    EXPECT_FALSE(table.Load("huge.txt"));
    EXPECT_TRUE(table.points.empty());
    EXPECT_NE(log.warnings.find("huge.txt"), std::string::npos);
}

TEST_F(CompensationTables, PointLinesWithIndexesThatAreNoNumberOfTheGridAreSkipped) {
    // The index is compared as a double before it is converted, since converting a value outside
    // the integer's range is undefined. The comparison is written so that NaN fails it too. Bad
    // indexes skip their line without failing the load, and index 5 still reaches slot 4.
    WriteFile(home / "grid.txt", "40,860,3,3\r\n1e300,1,1,1,1\r\nnan,2,2,2,2\r\n-1e300,3,3,3,3\r\n5,0,0,0.5,0.5\r\n");
    CScanner2DCompTable table;
    ASSERT_TRUE(table.Load("grid.txt"));
    EXPECT_DOUBLE_EQ(table.points[4].mappedX, 0.5);
    EXPECT_DOUBLE_EQ(table.points[0].mappedX, -20);
    EXPECT_DOUBLE_EQ(table.points[8].mappedX, 20);
}

TEST_F(CompensationTables, BuildMakesNoGridLargerThanATableHolds) {
    TScanner2DCompGrid grid;
    grid.Build(48, 810, 2000, 2000);
    EXPECT_TRUE(grid.points.empty());
    EXPECT_EQ(grid.rows, 0);
    // 1000 x 1000 is exactly the largest grid allowed.
    grid.Build(48, 810, 1000, 1000);
    EXPECT_EQ(grid.points.size(), 1000000u);
}

TEST_F(CompensationTables, ScannerTableSavesAndReadsItsMeasuredPoints) {
    CScanner2DCompTable table;
    table.Build(40, 860, 3, 3);
    // 0.125 and -0.25 survive the file's three decimals and are exact in binary, so the values
    // read back can be compared for equality.
    table.points[4].mappedX = 0.125;
    table.points[4].mappedY = -0.25;
    ASSERT_TRUE(table.Save("measured.txt"));
    CScanner2DCompTable back;
    ASSERT_TRUE(back.Load("measured.txt"));
    EXPECT_EQ(back.filePath, (home / "measured.txt").string());
    EXPECT_DOUBLE_EQ(back.points[4].mappedX, 0.125);
    EXPECT_DOUBLE_EQ(back.points[4].mappedY, -0.25);

    // Indices outside the grid are skipped; a short line ends the load and keeps what came before.
    WriteFile(home / "partial.txt", "40,860,3,3\r\n12,1,1,1,1\r\n5,0,0,0.5,0.5\r\n6,1,2\r\n7,9,9,9,9\r\n");
    CScanner2DCompTable partial;
    // Index 12 lies outside 1..9 and is skipped, 5 is stored, and the line for 6 has two commas
    // where four are needed. That return does not clear the grid, so a false result can leave a
    // partly filled table.
    EXPECT_FALSE(partial.Load("partial.txt"));
    EXPECT_DOUBLE_EQ(partial.points[4].mappedX, 0.5);
    EXPECT_DOUBLE_EQ(partial.points[6].mappedX, -20) << "the line after the short one is not read";

    WriteFile(home / "nohead.txt", "40,860\r\n");
    // The same object still holds the partial grid. Load clears it before looking at the header,
    // so a bad header leaves nothing of the previous table.
    EXPECT_FALSE(partial.Load("nohead.txt"));
    EXPECT_TRUE(partial.points.empty());
}

TEST_F(CompensationTables, InterpolationOnTheIdealGridIsTheIdentityAndClampsOutside) {
    TScanner2DCompGrid grid;
    // Unequal sides make a mix-up of rows and columns visible: the steps are 50 / 3 in x and 12.5
    // in y.
    grid.Build(50, 860, 5, 4);
    struct Case {
        double x, y, mx, my;
    };
    const Case cases[] = {
        {0, 0, 0, 0},       {-25, 25, -25, 25},    {25, -25, 25, -25},  {3.7, -11.2, 3.7, -11.2},
        {24.9, 0.1, 24.9, 0.1}, {40, 0, 25, 0} /* outside: the edge value */, {-3, -90, -3, -25},
    };
    for (const Case& c : cases) {
        // Starting far from any expected value shows up an output that was never written.
        double mx = 1e9, my = 1e9;
        ASSERT_TRUE(grid.Interpolate(c.x, c.y, &mx, &my));
        EXPECT_NEAR(mx, c.mx, 1e-12) << c.x << "," << c.y;
        EXPECT_NEAR(my, c.my, 1e-12) << c.x << "," << c.y;
    }
    double only = 0;
    EXPECT_TRUE(grid.Interpolate(1, 2, &only, nullptr));
    EXPECT_NEAR(only, 1, 1e-12);

    // One displaced point moves the values around it linearly.
    grid.Build(20, 860, 3, 3);
    grid.points[4].mappedX = 1;  // the centre
    double mx = 0;
    // The step is 10, so x = 5 lies halfway between the centre, now mapped to 1, and its right
    // neighbour at 10: 0.5 * 1 + 0.5 * 10 = 5.5.
    ASSERT_TRUE(grid.Interpolate(5, 0, &mx, nullptr));
    EXPECT_NEAR(mx, 5 + 0.5, 1e-12);
    // Halfway up as well: the top row gives 5 and the middle row 5.5, so the mean is 5.25 and a
    // quarter of the displacement remains.
    ASSERT_TRUE(grid.Interpolate(5, 5, &mx, nullptr));
    EXPECT_NEAR(mx, 5 + 0.25, 1e-12);

    grid.Build(20, 860, 1, 3);
    EXPECT_FALSE(grid.Interpolate(0, 0, &mx, nullptr)) << "one row has no geometry";
    grid.points.pop_back();
    // Three rows pass the minimum-side check, so the call gets as far as comparing 3 x 3 with the
    // two points left.
    grid.rows = 3;
    EXPECT_FALSE(grid.Interpolate(0, 0, &mx, nullptr)) << "points and rows x columns disagree";
}

// ---- district calibration ----

const char* kDistrict3x3 =
    "3,3\n"
    "1,1,-100.000,100.000,0.010,0.020\n1,2,0.000,100.000,0.010,0.020\n1,3,100.000,100.000,0.010,0.020\n"
    "2,1,-100.000,0.000,0.030,0.000\r\n2,2,0.000,0.000,0.030,0.000\r\n2,3,100.000,0.000,0.030,0.000\r\n"
    "\n"
    "3,1,-100.000,-100.000,0.050,-0.020\n3,2,0.000,-100.000,0.050,-0.020\n3,3,100.000,-100.000,0.050,-0.020\n";

TEST_F(CompensationTables, DistrictTableLoadsAndInterpolatesItsDeviations) {
    // The text mixes LF, CR LF and an empty line. CR and LF each end a line, so CR LF yields an
    // extra empty line, which the loader skips.
    WriteFile(home / "DistCaliPara.dat", kDistrict3x3);
    CDistrictCaliTable table;
    EXPECT_EQ(table.FilePath(), (home / "DistCaliPara.dat").string());
    ASSERT_TRUE(table.Load()) << table.LastError();
    EXPECT_EQ(table.Rows(), 3);
    EXPECT_EQ(table.Columns(), 3);
    ASSERT_EQ(table.Points().size(), 9u);
    EXPECT_EQ(table.Points()[5].row, 2);
    EXPECT_EQ(table.Points()[5].column, 3);
    double dx = 0, dy = 0;
    ASSERT_TRUE(table.Interpolate(0, 0, &dx, &dy));
    EXPECT_NEAR(dx, 0.03, 1e-12);
    EXPECT_NEAR(dy, 0, 1e-12);
    // y = 50 is halfway between the top row (0.010, 0.020) and the middle row (0.030, 0.000),
    // giving 0.02 and 0.01. The deviations are constant along a row, so x = 37 has no influence.
    ASSERT_TRUE(table.Interpolate(37, 50, &dx, &dy));
    EXPECT_NEAR(dx, 0.02, 1e-12);
    EXPECT_NEAR(dy, 0.01, 1e-12);
    ASSERT_TRUE(table.Interpolate(-500, -500, &dx, &dy));
    EXPECT_NEAR(dx, 0.05, 1e-12) << "outside the table: its edge";
}

TEST_F(CompensationTables, MalformedDistrictFilesAreRefusedAndLoseNothing) {
    WriteFile(home / "good.dat", kDistrict3x3);
    CDistrictCaliTable table;
    ASSERT_TRUE(table.Load("good.dat"));
    const std::pair<const char*, const char*> cases[] = {
        {"column beyond the grid", "3,3\n1,1,0,0,0,0\n1,5,0,0,0,0\n"},
        {"more columns than the header", "2,2\n1,1,0,0,0,0\n1,2,1,0,0,0\n1,3,2,0,0,0\n2,1,0,1,0,0\n2,2,1,1,0,0\n"},
        {"a row short", "3,3\n1,1,0,0,0,0\n1,2,1,0,0,0\n1,3,2,0,0,0\n2,1,0,1,0,0\n2,2,1,1,0,0\n2,3,2,1,0,0\n"},
        {"line without its six values", "1,2\n1,1,0,0,0,0\n1,2,1,0,0\n"},
        {"header without a comma", "3\n1,1,0,0,0,0\n"},
        {"no rows", "0,3\n"},
        {"a grid too large to hold", "100000,100000\n"},
        {"rows beyond any number of points", "1e10,1\n1,1,0,0,0,0\n"},
        {"columns not a number", "2,nan\n"},
        {"rows infinite", "inf,2\n"},
        {"row of a line beyond any grid", "2,2\n1e10,1,0,0,0,0\n"},
        {"column of a line not a number", "2,2\n1,nan,0,0,0,0\n"},
        {"empty file", ""},
    };
    // A wrong column is caught through the slot it lands on: 1,5 in a 3 x 3 grid computes place 5,
    // which belongs to row 2, column 2, and the mismatch fails the load.
    for (const auto& [name, text] : cases) {
        WriteFile(home / "bad.dat", text);
        EXPECT_FALSE(table.Load("bad.dat")) << name;
        EXPECT_FALSE(table.LastError().empty()) << name;
        // Load fills a local vector and moves it into the table after the last check, so a failure
        // at any earlier point leaves the old grid in use. The file path, in contrast, has already
        // changed to the bad file.
        EXPECT_EQ(table.Rows(), 3) << name << ": the loaded table stays";
        double dx = 0;
        EXPECT_TRUE(table.Interpolate(0, 0, &dx, nullptr)) << name;
        EXPECT_NEAR(dx, 0.03, 1e-12) << name;
    }
    EXPECT_FALSE(table.Load("missing.dat"));
    EXPECT_EQ(table.Rows(), 3);
}

TEST_F(CompensationTables, LoadAllReadsTheDistrictTableOrSwitchesItOff) {
    for (const auto& file : std::filesystem::directory_iterator(std::string(CV_TESTDATA) + "/simulated-machine"))
        std::filesystem::copy_file(file.path(), home / file.path().filename().string());
    std::string prefDev = ReadFile(home / "PrefDev.ini");
    prefDev += "[MISC]\nUseTwoDimensionCali=1\n";
    WriteFile(home / "PrefDev.ini", prefDev);

    {
        CParaStore store(home.Path());
        // The loader has to be installed before LoadAll, which calls it when the flag is set. It
        // answers 1 or 0 from the table's own Load.
        auto table = InstallDistrictCaliLoader(store);
        EXPECT_EQ(store.LoadAll(), 1) << "a missing table is no damaged file";
        EXPECT_EQ(store.DevicePara.Info.UseTwoDimensionCali.Get(), 0);
        EXPECT_EQ(table->Rows(), 0);
    }
    WriteFile(home / "DistCaliPara.dat", kDistrict3x3);
    {
        // A fresh store reads the flag from PrefDev.ini again and finds it set, so the switch-off
        // above did not reach the file.
        CParaStore store(home.Path());
        auto table = InstallDistrictCaliLoader(store);
        EXPECT_EQ(store.LoadAll(), 1);
        EXPECT_EQ(store.DevicePara.Info.UseTwoDimensionCali.Get(), 1);
        EXPECT_EQ(table->Rows(), 3);
    }
    // Column 4 of three computes place 4, which is row 2, column 1, so the table is refused.
    WriteFile(home / "DistCaliPara.dat", "3,3\n1,4,0,0,0,0\n");
    {
        CParaStore store(home.Path());
        auto table = InstallDistrictCaliLoader(store);
        EXPECT_EQ(store.LoadAll(), 1);
        EXPECT_EQ(store.DevicePara.Info.UseTwoDimensionCali.Get(), 0) << "a refused table switches it off";
    }
}

}  // namespace
