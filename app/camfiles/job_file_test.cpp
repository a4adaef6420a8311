/*
 * Drives the job file reader and writer with text held in memory, a golden file and paths that
 * fail. A hand-built job is written and compared with the golden file byte for byte, and that file
 * is also read and written again, so the two directions hold each other in place. Table tests feed
 * short texts through the reader and then look at the job or the log. Since a read ends with the
 * clean-up, the expected counts are those left after short contours have gone.
 */
#include "app/camfiles/job_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/cam/block.h"
#include "app/cam/drill.h"
#include "app/camfiles/camfiles_test_util.h"
#include "app/camfiles/gerber_file.h"
#include "app/camfiles/prj_interface_fake.h"

using camfiles_test::ArchiveRequest;
using camfiles_test::LogCapture;
using camfiles_test::TestData;

namespace {

// Binary mode keeps the CR LF pairs that the byte comparison needs. A file that cannot be opened
// gives an empty string.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The contour has no owner yet; the caller attaches it to a layer or a block, where the writer
// finds it.
Handle(DVDrill) Contour(std::initializer_list<TPoint2d> points, int layerType, int module) {
  Handle(DVDrill) d = new DVDrillDUZ();
  d->SetLayerType(layerType);
  d->m_nLocateModule = module;
  for (const TPoint2d& p : points) d->AddLineVertex(p);
  return d;
}

// The job of the golden file: grid, two modules, a border contour and two blocks.
void BuildGoldenJob(DVJobData& job) {
  DVBlockData& data = job.m_blockData;
  data.m_fBlockWidth = 45;
  data.m_fBlockHeight = 45;
  data.m_nColumns = 2;
  data.m_nRows = 1;
  data.m_seqLocateModules.Append(shared_ptr_s<DVLocateModule>(new DVLocateModule{1, 7}));
  data.m_seqLocateModules.Append(shared_ptr_s<DVLocateModule>(new DVLocateModule{3, 5}));
  // The closing point repeats the first, but the two are not neighbours in the list, so the
  // clean-up after a read does not fold them.
  AttachDrillToLayer(Contour({{0, 0}, {90, 0}, {90, 45}, {0, 45}, {0, 0}}, 13, 0), *data.m_hFreeLayer);
  for (int column = 1; column <= 2; ++column) {
    shared_ptr_s<DVBlock> block(new DVBlock());
    // Blocks 45 wide centred on 22.5 and 67.5 lie side by side and cover x from 0 to 90, the width
    // of the border.
    block->m_fCenterX = column == 1 ? 22.5 : 67.5;
    block->m_fCenterY = 22.5;
    block->m_fWidth = 45;
    block->m_fHeight = 45;
    block->m_nRow = 1;
    block->m_nColumn = column;
    data.m_seqBlocks.Append(block);
  }
  AttachDrillToBlock(Contour({{10, 10}, {20, 15}}, 1, 1), *data.m_seqBlocks.Value(1));
  // A clockwise half circle of radius 5 about (65,20), from (60,20) to (70,20). Reading it back
  // adds the offset 5 to the start x of 60 to get the centre again.
  Handle(DVDrill) arc = Contour({{60, 20}}, 1, 3);
  TArcData cw;
  cw.nSense = SENSE_CW;
  cw.fCx = 65;
  cw.fCy = 20;
  arc->AddVertex({70, 20}, cw);
  AttachDrillToBlock(arc, *data.m_seqBlocks.Value(2));
}

TEST(JobFileTest, WritesTheGoldenFileByteForByte) {
  LogCapture log;
  DVJobData job;
  BuildGoldenJob(job);
  std::string written;
  // The request refers to the string, which is filled during the write, so the string has to
  // outlive the request.
  TCamFileRequest request = ArchiveRequest(written, CAMFILE_JOB);
  ASSERT_EQ(WriteJobFile(job, request), 1);
  EXPECT_EQ(written, Slurp(TestData("job_golden.cvn")));
}

TEST(JobFileTest, ReadingTheGoldenFileGivesTheSameJob) {
  LogCapture log;
  CTestPrjSpec app;
  DVJobData job;
  TJobReader reader{&app, 0};
  TCamFileRequest request;
  request.strFileName = TestData("job_golden.cvn");
  request.nFileKind = CAMFILE_JOB;
  ASSERT_EQ(ReadJobFile(reader, job, request), 1);
  EXPECT_EQ(job.m_nBlockMode, 2);
  const DVBlockData& data = job.m_blockData;
  EXPECT_EQ(data.m_fBlockWidth, 45);
  EXPECT_EQ(data.m_nColumns, 2);
  EXPECT_EQ(data.m_nRows, 1);
  ASSERT_EQ(data.m_seqLocateModules.Length(), 2);
  EXPECT_EQ(data.m_seqLocateModules.Value(2)->nNumber, 3);
  EXPECT_EQ(data.m_seqLocateModules.Value(2)->nColor, 5);
  EXPECT_EQ(data.m_bLocalModule, 1);
  ASSERT_EQ(data.m_hFreeLayer->m_seqDrill.Length(), 1);
  Handle(DVDrill) border = Handle(DVDrill)::DownCast(data.m_hFreeLayer->m_seqDrill.First());
  EXPECT_EQ(border->m_seqVertex.Length(), 5);
  EXPECT_EQ(border->GetLayerType(), 13);
  ASSERT_EQ(data.m_seqBlocks.Length(), 2);
  const DVBlock& second = *data.m_seqBlocks.Value(2);
  EXPECT_EQ(second.m_fCenterX, 67.5);
  EXPECT_EQ(second.m_nColumn, 2);
  ASSERT_EQ(second.m_seqDrill.Length(), 1);
  Handle(DVDrill) arc = Handle(DVDrill)::DownCast(second.m_seqDrill.First());
  EXPECT_EQ(arc->m_nLocateModule, 3);
  // 0 is the block side: RemoveDrillFromOwner then looks in the owner block instead of a layer.
  EXPECT_EQ(arc->m_nOwnerKind, 0);
  ASSERT_EQ(arc->m_seqVertex.Length(), 2);
  EXPECT_EQ(arc->m_seqVertex.Arc(2).nSense, SENSE_CW);
  EXPECT_EQ(arc->m_seqVertex.Arc(2).fCx, 65);
  EXPECT_EQ(arc->m_seqVertex.Point(2).y, 20);

  // Written again, it is the same file.
  std::string again;
  TCamFileRequest out = ArchiveRequest(again, CAMFILE_JOB);
  ASSERT_EQ(WriteJobFile(job, out), 1);
  EXPECT_EQ(again, Slurp(TestData("job_golden.cvn")));
}

struct ReadCase {
  const char* text;
  void (*check)(const DVJobData&);
};

TEST(JobFileTest, LineRulesTable) {
  const ReadCase cases[] = {
      {"G00X1Y2\nG01X5\n",
       [](const DVJobData& job) {
         auto d = Handle(DVDrill)::DownCast(job.m_blockData.m_hFreeLayer->m_seqDrill.First());
         ASSERT_EQ(d->m_seqVertex.Length(), 2);
         EXPECT_EQ(d->m_seqVertex.Point(2).x, 5);
         // Y is missing on the G01 line and comes from the G00 line.
         EXPECT_EQ(d->m_seqVertex.Point(2).y, 2);
       }},
      {"G00X0Y0\nG02X2Y0I1J0\n",
       [](const DVJobData& job) {
         auto d = Handle(DVDrill)::DownCast(job.m_blockData.m_hFreeLayer->m_seqDrill.First());
         EXPECT_EQ(d->m_seqVertex.Arc(2).fCx, 1);
       }},
      {"H11N3\n",
       [](const DVJobData& job) {
         ASSERT_EQ(job.m_blockData.m_seqLocateModules.Length(), 1);
         EXPECT_EQ(job.m_blockData.m_seqLocateModules.First()->nNumber, 3);
         // Without a C word the colour reads as 7.
         EXPECT_EQ(job.m_blockData.m_seqLocateModules.First()->nColor, 7);
         EXPECT_EQ(job.m_blockData.m_bLocalModule, 1);
       }},
      {"H11N1C2\nH11N01\n", [](const DVJobData& job) { EXPECT_EQ(job.m_blockData.m_bLocalModule, 0); }},
      {"G05\nG00X0Y0\nG01X1Y0\n",
       [](const DVJobData& job) {
         auto d = Handle(DVDrill)::DownCast(job.m_blockData.m_hFreeLayer->m_seqDrill.First());
         // A G05 without a T word reads as layer type 2.
         EXPECT_EQ(d->GetLayerType(), 2);
       }},
      {"G00X0Y0\nG04 G01X0Y0\nG01X1Y0\nG00X5Y5\nG00X1Y1\nG01X1Y1\n",
       [](const DVJobData& job) {
         // The zero-length line folds away; the one-vertex and all-equal contours go.
         ASSERT_EQ(job.m_blockData.m_hFreeLayer->m_seqDrill.Length(), 1);
         auto d = Handle(DVDrill)::DownCast(job.m_blockData.m_hFreeLayer->m_seqDrill.First());
         EXPECT_EQ(d->m_seqVertex.Length(), 2);
       }},
      {"G00X0Y0\nB10X5Y5V1W1\nG00X1Y1\nG01X2Y2\nB11X7Y8\n",
       [](const DVJobData& job) {
         ASSERT_EQ(job.m_blockData.m_seqBlocks.Length(), 1);
         // The contour after B10 belongs to the block. The one-vertex contour before it was free
         // and went in the clean-up, which leaves 0 on the free layer.
         EXPECT_EQ(job.m_blockData.m_seqBlocks.First()->m_seqDrill.Length(), 1);
         EXPECT_EQ(job.m_blockData.m_seqBlocks.First()->m_fWidth, 7);
         EXPECT_EQ(job.m_blockData.m_hFreeLayer->m_seqDrill.Length(), 0);
       }},
  };
  for (const auto& c : cases) {
    LogCapture log;
    CTestPrjSpec app;
    DVJobData job;
    TJobReader reader{&app, 0};
    std::string text = c.text;
    TCamFileRequest request = ArchiveRequest(text, CAMFILE_JOB);
    ASSERT_EQ(ReadJobFile(reader, job, request), 1) << c.text;
    // Names the row when an expectation inside the check fails; a fatal assertion there leaves
    // just the lambda, and the loop goes on.
    SCOPED_TRACE(c.text);
    c.check(job);
  }
}

TEST(JobFileTest, WarningsNameTheRightLine) {
  LogCapture log;
  CTestPrjSpec app;
  DVJobData job;
  TJobReader reader{&app, 0};
  std::string text = ";comment\n%\nG01X1Y2\nH12\nB12\nB11X1Y1\n";
  TCamFileRequest request = ArchiveRequest(text, CAMFILE_JOB);
  ASSERT_EQ(ReadJobFile(reader, job, request), 1);
  EXPECT_TRUE(log.Has("Invalid vertex: Point(1,2),at line 3, no G00 found before.", CLogger::WARNING));
  EXPECT_TRUE(log.Has("Unrecognized header command:H12", CLogger::WARNING));
  EXPECT_TRUE(log.Has("Unrecognized Block command:B12", CLogger::WARNING));
}

// A grid beyond a million blocks (or of a negative size) reads as no grid, says so with
// its line, and keeps the blocks; a grid of a million reads as it stands.
TEST(JobFileTest, AGridBeyondWhatAJobHoldsReadsAsNoGrid) {
  struct Case {
    const char* header;
    int columns, rows;
    bool warned;
  };
  // The first product, 4e18, needs 64 bits. 1001 x 1000 = 1001000 is just over the limit, -1 x 5 =
  // -5 is under it and fails on its sign, and 1000 x 1000 equals the limit and is kept.
  const Case cases[] = {{"H10X1Y1V2000000000W2000000000", 0, 0, true},
                        {"H10X1Y1V1001W1000", 0, 0, true},
                        {"H10X1Y1V-1W5", 0, 0, true},
                        {"H10X1Y1V1000W1000", 1000, 1000, false},
                        {"H10X1Y1V2W1", 2, 1, false}};
  for (const Case& c : cases) {
    LogCapture log;
    CTestPrjSpec app;
    DVJobData job;
    TJobReader reader{&app, 0};
    std::string text = std::string(c.header) + "\nB10X1Y1V1W1\nG00X0Y0\nG01X1Y0\n";
    TCamFileRequest request = ArchiveRequest(text, CAMFILE_JOB);
    ASSERT_EQ(ReadJobFile(reader, job, request), 1) << c.header;
    EXPECT_EQ(job.m_blockData.m_nColumns, c.columns) << c.header;
    EXPECT_EQ(job.m_blockData.m_nRows, c.rows) << c.header;
    EXPECT_EQ(log.Has("Line 1: a grid of", CLogger::WARNING), c.warned) << c.header;
    ASSERT_EQ(job.m_blockData.m_seqBlocks.Length(), 1) << c.header;
  }
}

TEST(JobFileTest, ZeroLengthSegmentIsWrittenCommentedAndLogged) {
  LogCapture log;
  DVJobData job;
  // Two contours, with three repeated points between them: one line for each.
  for (int c = 0; c < 2; ++c) {
    Handle(DVDrill) d = Contour({{0, 0}, {1, 0}}, 1, 0);
    // Appended straight to the list, so the repeat is there for certain. The first contour gets
    // one zero-length segment and the second two, which makes the 3 messages counted below.
    d->m_seqVertex.Append(DVPolyVertex(1.0, 0.0));
    if (c == 1) d->m_seqVertex.Append(DVPolyVertex(1.0, 0.0));
    AttachDrillToLayer(d, *job.m_blockData.m_hFreeLayer);
  }
  std::string written;
  TCamFileRequest request = ArchiveRequest(written, CAMFILE_JOB);
  ASSERT_EQ(WriteJobFile(job, request), 1);
  EXPECT_NE(written.find("G04 G01X1.0000Y0.0000\r\nG04D01\r\n"), std::string::npos);
  int said = 0;
  for (const auto& [line, level] : log.lines) said += line.find("P1 is the same as P2") != std::string::npos ? 1 : 0;
  EXPECT_EQ(said, 3);
  EXPECT_TRUE(log.Has("[CCNCFileDUZ::Save]P1 is the same as P2,omit this line!", CLogger::ERROR));
}

TEST(JobFileTest, FailuresToOpenOrWrite) {
  LogCapture log;
  CTestPrjSpec app;
  DVJobData job;
  TJobReader reader{&app, 0};
  TCamFileRequest request;
  request.strFileName = "/no/such/dir/job.cvn";
  request.nFileKind = CAMFILE_JOB;
  EXPECT_EQ(ReadJobFile(reader, job, request), 0);
  // Still the initial mode, because the open failed before the reader changed anything.
  EXPECT_EQ(job.m_nBlockMode, 1);
  EXPECT_EQ(WriteJobFile(job, request), 0);
  // On Linux this device opens but refuses writes for lack of space; where it is absent, the check
  // is skipped.
  if (std::ifstream("/dev/full").good()) {
    BuildGoldenJob(job);
    request.strFileName = "/dev/full";
    EXPECT_EQ(WriteJobFile(job, request), 0);
  }
}

TEST(JobFileTest, SavingAnOpenedGerberJobWritesItsContours) {
  LogCapture log;
  CTestPrjSpec app;
  DVJobData job;
  // Four decimals in millimetres: X100000 is 10 mm and Y50000 is 5 mm. D02 moves and D01 draws, so
  // this is one open contour of three points.
  std::string gerber =
      "%FSLAX24Y24*%\n%MOMM*%\n%ADD10C,0*%\nD10*\nX0Y0D02*\nX100000Y0D01*\nX100000Y50000D01*\nM02*\n";
  CGerberFile reader(&app);
  TCamFileRequest in = ArchiveRequest(gerber, CAMFILE_GERBER);
  ASSERT_EQ(reader.Read(job, in), 1);
  std::string written;
  TCamFileRequest out = ArchiveRequest(written, CAMFILE_JOB);
  // The Gerber contour lies in an image layer, which the writer includes as long as the block mode
  // is not 2.
  ASSERT_EQ(WriteJobFile(job, out), 1);
  // A coordinate equal to that of the previous point is left out, hence G01X10.0000 with no Y.
  EXPECT_NE(written.find("G00X0.0000Y0.0000\r\nG01X10.0000\r\nG04D01\r\nG01Y5.0000\r\nG04D01\r\n"), std::string::npos)
      << written;

  DVJobData back;
  TJobReader jobReader{&app, 0};
  TCamFileRequest again = ArchiveRequest(written, CAMFILE_JOB);
  ASSERT_EQ(ReadJobFile(jobReader, back, again), 1);
  // Read back, the image contour has become a free contour of the job.
  ASSERT_EQ(back.m_blockData.m_hFreeLayer->m_seqDrill.Length(), 1);
}

}  // namespace
