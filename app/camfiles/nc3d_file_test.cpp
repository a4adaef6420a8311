#include "app/camfiles/nc3d_file.h"

#include <gtest/gtest.h>

#include "app/cam/drill.h"
#include "app/camfiles/camfiles_test_util.h"
#include "app/camfiles/prj_interface_fake.h"

using camfiles_test::ArchiveRequest;
using camfiles_test::LogCapture;

namespace {

// Contours come out by image, then layer, then order of attachment, which is not file order once
// rotary angles switch layers.
std::vector<Handle(DVDrill3D)> Drills3D(const DVJobData& job) {
  std::vector<Handle(DVDrill3D)> out;
  for (const auto& image : job.m_seqImages)
    for (const auto& layer : image->m_seqLayers)
      for (const auto& e : layer->m_seqDrill) out.push_back(Handle(DVDrill3D)::DownCast(e));
  return out;
}

int Read(DVJobData& job, std::string text, bool make = true) {
  CTestPrjSpec app;
  app.m_bMake3D = make;
  TNc3DReader reader{&app, 0};
  TCamFileRequest request = ArchiveRequest(text, CAMFILE_NC3D);
  return ReadNc3DFile(reader, job, request);
}

TEST(Nc3DFileTest, ModalMotionDecidesWhatALoneCoordinateDoes) {
  LogCapture log;
  DVJobData job;
  ASSERT_EQ(Read(job, "G00 X1 Y2 Z3\nX4\nG01 X5\nX6\n"), 1);
  auto d = Drills3D(job);
  // X4 after G00 starts another contour; it and the first (one vertex) are cleaned
  // by the vertex count only when below two.
  ASSERT_EQ(d.size(), 1u);
  ASSERT_EQ(d[0]->m_seqVertex.Length(), 3);
  EXPECT_EQ(d[0]->m_seqVertex.Value(1)->fX, 4);
  EXPECT_EQ(d[0]->m_seqVertex.Value(1)->fY, 2);
  EXPECT_EQ(d[0]->m_seqVertex.Value(3)->fX, 6);
}

TEST(Nc3DFileTest, RotaryAnglesChooseLayers) {
  LogCapture log;
  DVJobData job;
  // Angle 0 uses the starting layer, A90 adds a second, A0 goes back to the first, and the last
  // A90 finds the second again: two layers with two contours each.
  ASSERT_EQ(Read(job, "G00 X0 Y0\nG01 X1\nG00 X0 A90\nG01 X2\nG00 X0 A0\nG01 X3\nG00 A90\nG01 X4\n"), 1);
  auto layers = job.GetCurrentImage()->m_seqLayers;
  ASSERT_EQ(layers.Length(), 2);
  EXPECT_EQ(layers.Value(1)->m_seqDrill.Length(), 2);
  EXPECT_EQ(layers.Value(2)->m_fRotationA, -90);
  EXPECT_EQ(layers.Value(2)->m_seqDrill.Length(), 2);
}

TEST(Nc3DFileTest, LongRunsAreSplitAtAThousandVertices) {
  LogCapture log;
  DVJobData job;
  std::string text = "G00 X0 Y0\n";
  // The start and 2500 moves make 2501 points; each of the two splits repeats one, giving 1000 +
  // 1000 + 503 = 2503 vertices.
  for (int i = 1; i <= 2500; ++i) text += "G01 X" + std::to_string(i) + "\n";
  ASSERT_EQ(Read(job, text), 1);
  auto d = Drills3D(job);
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[0]->m_seqVertex.Length(), 1000);
  EXPECT_EQ(d[1]->m_seqVertex.Length(), 1000);
  EXPECT_EQ(d[2]->m_seqVertex.Length(), 503);
  EXPECT_EQ(d[1]->m_seqVertex.First()->fX, d[0]->m_seqVertex.Last()->fX);
}

TEST(Nc3DFileTest, ToolChangeAndMissingFactory) {
  LogCapture log;
  DVJobData job;
  // T5 comes before any M6 and T7 after one, so the reader passes over the first and takes the
  // second as a tool change; neither opens a contour.
  ASSERT_EQ(Read(job, "T5\nG00 X0\nG01 X1\nM6 T3\nT7\nG00 X0\nG01 X1\n"), 1);
  auto d = Drills3D(job);
  ASSERT_EQ(d.size(), 2u);
  DVJobData none;
  // With the factory off, G00 logs the error and leaves no contour, so the G01 after it logs the
  // warning.
  ASSERT_EQ(Read(none, "G00 X0\nG01 X1\n", false), 1);
  EXPECT_TRUE(log.Has("[ERROR] Create drill fail.", CLogger::ERROR));
  EXPECT_TRUE(log.Has("no G00 found before", CLogger::WARNING));
  EXPECT_TRUE(Drills3D(none).empty());
}

TEST(Nc3DFileTest, WriteAndReadBack) {
  LogCapture log;
  DVJobData job;
  // The arc starts at (1,1), so its centre is (1.5,0.5), and the writer has to get back I0.5 and
  // J-0.5 from it. Z does not change on the arc and is left out.
  ASSERT_EQ(Read(job, "G00 X0 Y0 Z0\nG01 X1 Y1 Z1\nG02 X2 Y0 I0.5 J-0.5 K0\n"), 1);
  std::string out;
  TCamFileRequest request = ArchiveRequest(out, CAMFILE_NC3D);
  ASSERT_EQ(WriteNc3DFile(job, request), 1);
  // A plain 3D contour has layer type -1, the start value: no tool line.
  EXPECT_EQ(out, "G00 X0 Y0 Z0\r\nG01 X1 Y1 Z1 \r\nG02 X2 Y0 I0.5 J-0.5 K0 \r\nM02 \r\n");
  DVJobData back;
  ASSERT_EQ(Read(back, out), 1);
  auto d = Drills3D(back);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0]->m_seqVertex.Length(), 3);
  EXPECT_EQ(d[0]->m_seqVertex.Value(3)->nSense, SENSE_CW);
}

}  // namespace

TEST(Nc3DFileTest, BlanksBetweenALetterAndItsNumberArePassedOver) {
  LogCapture log;
  DVJobData job;
  // The arc line gives no Y or Z, and its centre is 5 + 2 = 7 in X.
  ASSERT_EQ(Read(job, "G 00 X 1 Y 2 Z 3\nG 01 X 5 Y 0 Z\t0\nG 03 X 9 I 2 J 0 K 0\n"), 1);
  auto d = Drills3D(job);
  ASSERT_EQ(d.size(), 1u);
  ASSERT_EQ(d[0]->m_seqVertex.Length(), 3);
  const DVPolyVertex3D& start = *d[0]->m_seqVertex.Value(1);
  EXPECT_EQ(start.fX, 1);
  EXPECT_EQ(start.fY, 2);
  EXPECT_EQ(start.fZ, 3);
  const DVPolyVertex3D& line = *d[0]->m_seqVertex.Value(2);
  EXPECT_EQ(line.nSense, SENSE_LINE);
  EXPECT_EQ(line.fX, 5);
  EXPECT_EQ(line.fZ, 0);
  const DVPolyVertex3D& arc = *d[0]->m_seqVertex.Value(3);
  EXPECT_EQ(arc.nSense, SENSE_CCW);
  EXPECT_EQ(arc.fX, 9);
  EXPECT_EQ(arc.fCx, 7);
}

// Straight vertices within 1e-6 in space are one; 0.9e-6 on each of the three axes is
// farther than that.
TEST(Nc3DFileTest, RepeatedVerticesAreThoseWithinANanometreInSpace) {
  LogCapture log;
  DVJobData job;
  // The third point lies about 1.56e-6 from the second and stays; the fourth differs from the
  // third only by 0.8e-6 in Z and goes.
  ASSERT_EQ(Read(job, "G00 X0 Y0 Z0\nG01 X1\nG01 X1.0000009 Y0.0000009 Z0.0000009\nG01 Z0.0000001\n"),
            1);
  auto d = Drills3D(job);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0]->m_seqVertex.Length(), 3) << "only the last vertex, 0.8e-6 from the one before, is a repeat";
}
