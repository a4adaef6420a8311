/*
 * Feeds short program texts through the parser and mostly on through the job builder, then
 * compares records, blocks, contours and points with values worked out by hand. Both modes are
 * covered: coordinates relative to the block centre, and absolute ones with on-the-fly cutting.
 * The later tests cover skipped lines, loading from disk and the splitting that the parser rests
 * on.
 */
#include "app/shell/core/scan_program.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/shell/core/logger.h"

namespace {

using Strings = std::vector<std::string>;

class ScanProgramTest : public ::testing::Test {
 protected:
  // Some tests feed bad lines on purpose, and the parser and builder log a warning for each.
  void SetUp() override { CLogger::GetInstance()->SetOutputFlags(CLogger::OUT_OFF); }
  void TearDown() override { CLogger::DestroyInstance(); }
};

const char kOneBlock[] =
    "Block 10,20,40,40\r\n"
    "  2opengmbuf\r\n"
    "$|M2D|G01X0Y0|M1D|G01X5Y0|G01X5Y5\r\n"
    "\r\n"
    "Finish\r\n";

TEST_F(ScanProgramTest, OneBlockGivesItsRecordsBlockAndContour) {
  const TScanProgram program = ParseScanProgram(kOneBlock, false);
  ASSERT_EQ(program.drawing.size(), 1u);
  ASSERT_EQ(program.processing.size(), 1u);
  const TScanProgBlock& d = program.drawing[0];
  EXPECT_EQ(d.fCenterX, 10);
  EXPECT_EQ(d.fCenterY, 20);
  EXPECT_EQ(d.fWidth, 40);
  EXPECT_EQ(d.fHeight, 40);
  // The leading "$" is a piece of its own here and holds no motion code, so it is missing from the
  // list.
  EXPECT_EQ(d.buffers[2], (Strings{"M2D", "G01X0Y0", "M1D", "G01X5Y0", "G01X5Y5"}));
  EXPECT_TRUE(d.buffers[0].empty());
  // The processing record has the line unsplit in buffer 0, although buffer 2 was open.
  EXPECT_EQ(program.processing[0].buffers[0], (Strings{"$|M2D|G01X0Y0|M1D|G01X5Y0|G01X5Y5"}));

  const TScanProgJob job = BuildScanProgramJob(program.drawing, false);
  ASSERT_EQ(job.blocks.size(), 1u);
  EXPECT_EQ(job.blocks[0].fCenterX, 10);
  EXPECT_EQ(job.blocks[0].fCenterY, 20);
  EXPECT_EQ(job.blocks[0].fWidth, 40);
  EXPECT_EQ(job.blocks[0].nNumber, 1);
  ASSERT_EQ(job.contours.size(), 2u);

  const TScanProgJob::Contour& border = job.contours[0];
  EXPECT_EQ(border.nLayerId, 20);
  EXPECT_TRUE(border.bBorder);
  EXPECT_EQ(border.nOwner, TScanProgJob::kFreeLayer);
  // Half of 40 on each side of (10, 20), starting at the top left and ending there again.
  const double corners[5][2] = {{-10, 40}, {30, 40}, {30, 0}, {-10, 0}, {-10, 40}};
  ASSERT_EQ(border.vertices.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(border.vertices[size_t(i)].pt.x, corners[i][0]) << i;
    EXPECT_EQ(border.vertices[size_t(i)].pt.y, corners[i][1]) << i;
  }

  const TScanProgJob::Contour& c = job.contours[1];
  // Buffer 2 belongs to layer 8 + 2.
  EXPECT_EQ(c.nLayerId, 10);
  EXPECT_FALSE(c.bBorder);
  EXPECT_EQ(c.nOwner, TScanProgJob::kInBlock);
  EXPECT_EQ(c.nBlock, 0);
  // "G01X0Y0" follows M2D and only moves to the block centre (10, 20), where M1D starts the
  // contour; the two later moves add X5 and then Y5 to that centre.
  const double points[3][2] = {{10, 20}, {15, 20}, {15, 25}};
  ASSERT_EQ(c.vertices.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(c.vertices[size_t(i)].pt.x, points[i][0]) << i;
    EXPECT_EQ(c.vertices[size_t(i)].pt.y, points[i][1]) << i;
    EXPECT_EQ(c.vertices[size_t(i)].arc.nSense, SENSE_LINE);
  }
}

TEST_F(ScanProgramTest, ControllerLinesAndDrillCycles) {
  const TScanProgram program = ParseScanProgram(
      "Block 0,0,30,30\nMTBUF FG1|G95|M42=1||\n3opengmbuf\n$G81X1Y1|G00X9|M3D\nFinish\n", false);
  ASSERT_EQ(program.processing.size(), 1u);
  EXPECT_EQ(program.processing[0].fgCommands, (Strings{"FG1"}));
  // G95 is replaced by two commands, and the empty pieces after the last bars leave nothing
  // behind.
  EXPECT_EQ(program.processing[0].controllerCommands, (Strings{"G85D1", "G86", "M42=1"}));
  // The drill cycle becomes M2D, and "G00X9" is dropped because it is none of the drawn codes.
  EXPECT_EQ(program.drawing[0].buffers[3], (Strings{"M2D", "M3D"}));
  EXPECT_TRUE(program.drawing[0].fgCommands.empty());  // controller lines go to processing only
}

TEST_F(ScanProgramTest, EveryBlockStartsEmptyAndFortyByForty) {
  // The second block line has only two numbers, so neither is used: its 50 must not turn up as the
  // centre.
  const TScanProgram program = ParseScanProgram(
      "Block 0,0,30,20\nMTBUF M42=1\n$M1D|G01X1Y0\nFinish\nBlock 50,0\n$G01X2Y0\nFinish\n", false);
  ASSERT_EQ(program.drawing.size(), 2u);
  ASSERT_EQ(program.processing.size(), 2u);
  EXPECT_EQ(program.drawing[0].fWidth, 30);
  EXPECT_EQ(program.drawing[0].fHeight, 20);
  EXPECT_EQ(program.drawing[1].fWidth, 40);  // short block line: size from the reset
  EXPECT_EQ(program.drawing[1].fHeight, 40);
  EXPECT_EQ(program.drawing[1].fCenterX, 0);  // and the centre of the block before
  EXPECT_EQ(program.drawing[1].buffers[0], (Strings{"$G01X2Y0"}));  // a piece is kept whole
  EXPECT_TRUE(program.processing[1].controllerCommands.empty());
  EXPECT_EQ(program.processing[1].buffers[0], (Strings{"$G01X2Y0"}));
}

TEST_F(ScanProgramTest, ArcsAndTheCurrentPointAcrossBuffers) {
  // Contours carry the current point from buffer to buffer; the first arc has its
  // centre given, the second has none and turns about the current point.
  const TScanProgram program = ParseScanProgram(
      "Block 100,0,40,40\n"
      "$M2D|G01X-5Y0|M1D|G02X0Y5I5J0\n"
      "1opengmbuf\n"
      "$G03X5Y0|M1D|G01X5Y-5\n"
      "Finish\n",
      false);
  const TScanProgJob job = BuildScanProgramJob(program.drawing, false);
  // The border comes first, then one contour for each of the two M1D items. The first motion line
  // needs no opengmbuf line, as buffer 0 is open from the start.
  ASSERT_EQ(job.contours.size(), 3u);
  const TScanProgJob::Contour& first = job.contours[1];
  EXPECT_EQ(first.nLayerId, 8);
  ASSERT_EQ(first.vertices.size(), 3u);  // start, arc, and the buffer-1 arc that has no M1 of its own
  // The jump goes to X-5 from the block centre at 100.
  EXPECT_EQ(first.vertices[0].pt.x, 95);
  EXPECT_EQ(first.vertices[1].arc.nSense, SENSE_CW);
  // The start point 95 plus I5.
  EXPECT_EQ(first.vertices[1].arc.fCx, 100);
  EXPECT_EQ(first.vertices[1].arc.fCy, 0);
  EXPECT_EQ(first.vertices[2].arc.nSense, SENSE_CCW);
  EXPECT_EQ(first.vertices[2].arc.fCx, 100);  // no I: the current point (100, 5)
  EXPECT_EQ(first.vertices[2].arc.fCy, 5);
  const TScanProgJob::Contour& second = job.contours[2];
  EXPECT_EQ(second.nLayerId, 9);
  // The second contour starts where the G03 arc ended, at 100 + 5.
  EXPECT_EQ(second.vertices[0].pt.x, 105);
  EXPECT_EQ(second.vertices[0].pt.y, 0);
}

TEST_F(ScanProgramTest, OnTheFlyUsesTheFlyFieldsAndAbsoluteCoordinates) {
  const TScanProgram program = ParseScanProgram(
      "Block 0,0,40,40|0,0,20,20|30,0,20,20|bad\n$M1D|G01X7Y8\nFinish\n"
      "Block 0,0,40,40|60,0,10,10\nFinish\n",
      true);
  ASSERT_EQ(program.drawing.size(), 2u);
  // The parser keeps "bad" as it is; the builder is the one that checks for four numbers and skips
  // it.
  EXPECT_EQ(program.drawing[0].flyFields, (Strings{"0,0,20,20", "30,0,20,20", "bad"}));
  EXPECT_EQ(program.drawing[1].flyFields, (Strings{"60,0,10,10"}));  // not the fields of block 1 again
  const TScanProgJob job = BuildScanProgramJob(program.drawing, true);
  // Two blocks from the usable fields of the first record and one from the second; the leading
  // "0,0,40,40" makes no block in this mode.
  ASSERT_EQ(job.blocks.size(), 3u);
  EXPECT_EQ(job.blocks[1].fCenterX, 30);
  EXPECT_EQ(job.blocks[2].nNumber, 3);
  ASSERT_EQ(job.contours.size(), 4u);  // two borders, the contour, the third border
  const TScanProgJob::Contour& c = job.contours[2];
  EXPECT_EQ(c.nOwner, TScanProgJob::kFreeLayer);
  // The coordinates are taken as written, with no block centre added.
  EXPECT_EQ(c.vertices.back().pt.x, 7);
  EXPECT_EQ(c.vertices.back().pt.y, 8);
  // Without on-the-fly cutting the fields are not even read.
  EXPECT_TRUE(ParseScanProgram("Block 0,0,40,40|0,0,20,20\nFinish\n", false).drawing[0].flyFields.empty());
}

TEST_F(ScanProgramTest, BadLinesAreSkippedAndAZeroByteEndsTheFile) {
  // The zero is added as a single char because a string literal converted without a length would
  // stop at it. Buffers 13 and -1 lie just outside the range on either side.
  const std::string bytes = std::string("13opengmbuf\n$M1D|G01X1Y1\n-1opengmbuf\nFinish\n") + '\0' +
                            "Block 1,1,1,1\nFinish\n";
  const TScanProgram program = ParseScanProgram(bytes, false);
  // The second block stands behind the zero byte and must not be counted.
  ASSERT_EQ(program.drawing.size(), 1u);
  EXPECT_EQ(program.drawing[0].buffers[0], (Strings{"$M1D", "G01X1Y1"}));  // buffer 0 stayed open
}

TEST_F(ScanProgramTest, LoadingAFile) {
  const auto dir = std::filesystem::temp_directory_path() / ("scan_program_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // Binary mode keeps the line ends as written, and the temporary stream closes at the end of this
  // statement, so the file is complete before it is loaded.
  std::ofstream(dir / "p.lds", std::ios::binary) << kOneBlock;
  TScanProgram program;
  ASSERT_TRUE(LoadScanProgram((dir / "p.lds").string(), false, program));
  EXPECT_EQ(program.drawing.size(), 1u);
  EXPECT_FALSE(LoadScanProgram((dir / "missing.lds").string(), false, program));
  // The load before had filled the program, so this shows that a failed load empties it.
  EXPECT_TRUE(program.drawing.empty());
  // A directory exists but has no bytes to read, which must count as a failure too.
  EXPECT_FALSE(LoadScanProgram(dir.string(), false, program));
  std::filesystem::remove_all(dir);
}

TEST_F(ScanProgramTest, SplitDropsEmptyPieces) {
  // Delimiters at the start, doubled or at the end produce no empty strings.
  EXPECT_EQ(SplitAnyOf("|a||b,c|", "|,"), (Strings{"a", "b", "c"}));
  EXPECT_TRUE(SplitAnyOf("", "|").empty());
  EXPECT_EQ(SplitAnyOf("abc", "|"), (Strings{"abc"}));
}

}  // namespace
