/*
 * Feeds stencil text held in strings to the reader and checks the contours, layer types and
 * warnings that come out. The writing side is checked through exact text, through reading the
 * output back and through files in the temporary folder. Contours come from the fake factory, and
 * each test holds a LogCapture, which some of them search for messages.
 */
#include "app/camfiles/stencil_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include "app/camfiles/camfiles_test_util.h"
#include "app/camfiles/prj_interface_fake.h"

using camfiles_test::AllDrills;
using camfiles_test::ArchiveRequest;
using camfiles_test::LogCapture;

namespace {

// `text` is taken by value because the request works on a string that must last until the load is
// done. The contours outlive the local factory, as the job holds them by handle.
int Load(DVJobData& job, std::string text) {
  CTestPrjSpec app;
  CCNCFileStencil file(&app);
  TCamFileRequest request = ArchiveRequest(text, CAMFILE_STENCIL);
  return file.Load(job, request);
}

TEST(StencilFileTest, ReadsOneClosedContourOnANewImageLayer) {
  LogCapture log;
  DVJobData job;
  ASSERT_EQ(Load(job, "G05T3\nG00X0Y0\nG01X10Y0\nG01X10Y10\nG01X0Y0\nM2\n"), 1);
  ASSERT_EQ(job.m_seqImages.Length(), 1);
  auto drills = AllDrills(job);
  ASSERT_EQ(drills.size(), 1u);
  // One vertex from the G00 and three from the G01 lines; M2 adds none.
  EXPECT_EQ(drills[0]->m_seqVertex.Length(), 4);
  EXPECT_EQ(drills[0]->GetLayerType(), 3);
  EXPECT_EQ(job.GetCurrentImage()->GetCurrentLayer()->m_nLayerType, 3);
}

TEST(StencilFileTest, BlanksBetweenALetterAndItsNumberArePassedOver) {
  LogCapture log;
  DVJobData job;
  ASSERT_EQ(Load(job, "G05T 3\nG00X 5Y1\nG01 X 10Y\t1\nG03X 10 Y 5 I 0 J 2\n"), 1);
  auto drills = AllDrills(job);
  ASSERT_EQ(drills.size(), 1u);
  const auto& v = drills[0]->m_seqVertex;
  ASSERT_EQ(v.Length(), 3);
  EXPECT_EQ(v.Point(1).x, 5);
  EXPECT_EQ(v.Point(1).y, 1);
  EXPECT_EQ(v.Point(2).x, 10);
  EXPECT_EQ(v.Point(3).y, 5);
  EXPECT_EQ(v.Value(3).arc.nSense, SENSE_CCW);
  // The arc starts at (10,1), so J2 puts the centre at y 3; measured from the arc's end it would
  // be 7.
  EXPECT_EQ(v.Value(3).arc.fCy, 3);
  EXPECT_EQ(drills[0]->GetLayerType(), 3);
}

TEST(StencilFileTest, MotionBeforeG00IsReportedOnStandardOutput) {
  LogCapture log;
  DVJobData job;
  // The warning goes out through printf and not the logger, so standard output has to be captured
  // before the load begins.
  testing::internal::CaptureStdout();
  // A refused vertex is no failure: the load still gives 1.
  ASSERT_EQ(Load(job, "G01X1Y2\n"), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "[WARNING] Invalid vertex: Point(1,2),at line 1, no G00 found before.\n");
  EXPECT_TRUE(AllDrills(job).empty());
}

TEST(StencilFileTest, CleanUpDropsShortStartCutContoursAndArcRepeats) {
  LogCapture log;
  DVJobData job;
  // A start-cut contour of four vertices stays; a straight vertex 3e-4 on stays, an
  // arc vertex 3e-4 on goes.
  ASSERT_EQ(Load(job, "G00X0Y0\nG01X1Y0\nG01X1Y0.0003\nG01X1Y0\n"
                      "G00X5Y5\nG01X6Y5\nG01X6.0003Y5\nG01X7Y6\n"
                      "G00X10Y10\nG01X11Y10\nG02X11.0003Y10I1J0\nG01X12Y11\n"),
            1);
  auto drills = AllDrills(job);
  ASSERT_EQ(drills.size(), 3u);
  // The last vertex returns to the second one, (1,0), which makes the start cut; four vertices are
  // just enough for it.
  EXPECT_EQ(drills[0]->m_seqVertex.Length(), 4);
  EXPECT_EQ(drills[1]->m_seqVertex.Length(), 4);
  // The arc's end lies 3e-4 from (11,10) and goes; (12,11) is then compared with (11,10) and
  // stays.
  EXPECT_EQ(drills[2]->m_seqVertex.Length(), 3);
}

TEST(StencilFileTest, SaveThenLoadGivesTheSameOutlines) {
  LogCapture log;
  DVJobData job;
  ASSERT_EQ(Load(job, "G00X0Y0\nG01X10Y0\nG02X10Y10I0J5\nG01X0Y0\n"), 1);
  CTestPrjSpec app;
  CCNCFileStencil file(&app);
  std::string out;
  TCamFileRequest request = ArchiveRequest(out, CAMFILE_STENCIL);
  ASSERT_EQ(file.Save(job, request), 1);
  // Coordinates equal to the previous point's are left out: the first line has no Y and the arc no
  // X, while its offsets are written in full. No G05 was read, so T01 is the type a new layer
  // starts with.
  EXPECT_EQ(out,
            "G05 T01\r\nM2\r\nG00X0.0000Y0.0000\r\nG04D1\r\nM1\r\nG01X10.0000\r\nG04D01\r\n"
            "G02Y10.0000I0.0000J5.0000\r\nG04D01\r\nG01X0.0000Y0.0000\r\nG04D01\r\nM2\r\n");
  DVJobData back;
  ASSERT_EQ(Load(back, out), 1);
  auto a = AllDrills(job), b = AllDrills(back);
  ASSERT_EQ(b.size(), 1u);
  ASSERT_EQ(b[0]->m_seqVertex.Length(), a[0]->m_seqVertex.Length());
  // The centre was written as an offset of 5 from the arc's start at y 0 and is absolute again
  // after reading.
  EXPECT_EQ(b[0]->m_seqVertex.Arc(3).fCy, 5);
}

TEST(StencilFileTest, SplitWritesFilesOfTwoTwoAndOne) {
  LogCapture log;
  DVJobData job;
  ASSERT_EQ(Load(job, "G00X0Y0\nG01X1Y0\nG00X2Y0\nG01X3Y0\nG00X4Y0\nG01X5Y0\nG00X6Y0\nG01X7Y0\nG00X8Y0\nG01X9Y0\n"),
            1);
  auto dir = std::filesystem::temp_directory_path() / "camfiles.stencil_split";  // a dot in the folder
  // Files left by an earlier run could otherwise satisfy the counts below.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  CTestPrjSpec app;
  CCNCFileStencil file(&app);
  TCamFileRequest request;
  request.strFileName = (dir / "job").string();  // no extension: ".stc" for the further files
  request.nFileKind = CAMFILE_STENCIL;
  request.nSplitCount = 2;
  ASSERT_EQ(file.Save(job, request), 1);
  auto count = [](const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::string text = s.str();
    int n = 0;
    // Each contour is written with one G00, its start, so counting them counts contours.
    for (size_t at = text.find("G00"); at != std::string::npos; at = text.find("G00", at + 1)) ++n;
    return n;
  };
  // The first file keeps the requested name as it is; number and extension are added from the
  // second file on.
  EXPECT_EQ(count(dir / "job"), 2);
  EXPECT_EQ(count(dir / "job_2.stc"), 2);
  EXPECT_EQ(count(dir / "job_3.stc"), 1);
}

TEST(StencilFileTest, TranslateGivesTheLinesOfOneContour) {
  LogCapture log;
  CTestPrjSpec app;
  CCNCFileStencil file(&app);
  Handle(DVDrill) empty = new DVDrillDUZ();
  // The old entry shows that the list is emptied even when the contour is refused.
  std::vector<std::string> lines{"old"};
  EXPECT_EQ(file.Translate(empty, lines), 0);
  EXPECT_TRUE(lines.empty());
  EXPECT_TRUE(log.Has("[CCNCFileStencil::Translate]invalid drill found!", CLogger::ERROR));
  Handle(DVDrill) d = new DVDrillDUZ();
  d->AddLineVertex({0, 0});
  d->AddLineVertex({0, 2});
  ASSERT_EQ(file.Translate(d, lines), 1);
  // Both points have x 0, so the G01 line carries only Y.
  EXPECT_EQ(lines, (std::vector<std::string>{"G00X0.0000Y0.0000\r\n", "G04D1\r\nM1\r\n", "G01Y2.0000\r\nG04D01\r\n",
                                             "M2\r\n"}));
}

// Points repeated in place are written commented out, each one said in the log, whether
// the contours go to one file, to split files or to lines.
TEST(StencilFileTest, EveryRepeatedPointIsSaidInTheLog) {
  LogCapture log;
  DVJobData job;
  ASSERT_EQ(Load(job, "G00X0Y0\nG01X1Y0\nG00X5Y0\nG01X6Y0\n"), 1);
  auto drills = AllDrills(job);
  ASSERT_EQ(drills.size(), 2u);
  // The repeats are added after the load, because its clean-up would have removed them from the
  // text. The contours end at (1,0) and (6,0); three more copies each make 6 messages for both
  // contours and 3 for the single one given to Translate.
  for (const auto& d : drills)
    for (int n = 0; n < 3; ++n) d->m_seqVertex.Append(DVPolyVertex(d->m_seqVertex.Last().pt.x, 0.0));
  const auto dir = std::filesystem::temp_directory_path() / "camfiles.stencil_repeats";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  CTestPrjSpec app;
  CCNCFileStencil file(&app);
  std::string out;
  TCamFileRequest split;
  split.strFileName = (dir / "job.stc").string();
  split.nFileKind = CAMFILE_STENCIL;
  // One contour to a file, so the two contours also take the writer through a change of file.
  split.nSplitCount = 1;
  std::vector<std::string> lines;
  const std::string repeat = "[CCNCFileStencil::Save]P1 is the same as P2,omit this line!";
  const struct {
    const char* name;
    std::function<int()> write;
    size_t said;
  } cases[] = {
      {"one file", [&] { return file.Save(job, ArchiveRequest(out, CAMFILE_STENCIL)); }, 6},
      {"split files", [&] { return file.Save(job, split); }, 6},
      {"lines", [&] { return file.Translate(drills[0], lines); }, 3},
  };
  for (const auto& c : cases) {
    // Cleared for each way of writing, so that the counts do not add up across the cases.
    log.lines.clear();
    ASSERT_EQ(c.write(), 1) << c.name;
    size_t said = 0;
    for (const auto& [text, level] : log.lines)
      if (text.find("P1 is the same as P2") != std::string::npos) {
        EXPECT_EQ(level, CLogger::ERROR) << c.name;
        // Translate hands the segment writer the same "Save" tag, so one text fits all three
        // cases.
        EXPECT_NE(text.find(repeat), std::string::npos) << text;
        ++said;
      }
    EXPECT_EQ(said, c.said) << c.name;
  }
  // `out` still holds the text of the "one file" case, as the other two write elsewhere.
  EXPECT_NE(out.find("G04 G01X1.0000Y0.0000\r\nG04D01\r\n"), std::string::npos) << "written commented out";
}

}  // namespace
