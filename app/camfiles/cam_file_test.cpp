/*
 * Drives the dispatcher with in-memory archives and with a path that cannot be opened, then checks
 * naming, polarity and drill removal on the job data directly. The log capture replaces the global
 * logger, so each dispatcher test declares it first: it is then destroyed last, after the objects
 * that may still log.
 */
#include "app/camfiles/cam_file.h"

#include <gtest/gtest.h>

#include "app/camfiles/camfiles_test_util.h"
#include "app/camfiles/job_data.h"
#include "app/camfiles/prj_interface_fake.h"

using camfiles_test::ArchiveRequest;
using camfiles_test::LogCapture;

namespace {

TEST(CamFileTest, KindsWithoutReaderOrWriter) {
  LogCapture log;
  CTestPrjSpec app;
  CCAMFile cam(&app);
  DVJobData job;
  std::string buffer = "G00X0Y0\nG01X1Y1\n";
  for (int kind : {CAMFILE_NONE, CAMFILE_KMS, CAMFILE_MTL}) {
    TCamFileRequest r = ArchiveRequest(buffer, kind);
    EXPECT_EQ(cam.Read(job, r), 0) << kind;
  }
  // DXF and layered drill have a reader but no writer, so they belong in this list and not in the
  // one above.
  for (int kind : {CAMFILE_NONE, CAMFILE_MTL, CAMFILE_DXF, CAMFILE_LAYERDRILL}) {
    std::string out;
    TCamFileRequest r = ArchiveRequest(out, kind);
    EXPECT_EQ(cam.Write(job, r), 0) << kind;
    EXPECT_TRUE(out.empty());
  }
  EXPECT_TRUE(job.m_seqImages.IsEmpty());
}

TEST(CamFileTest, KmsWriteGoesOnlyThroughTheArchive) {
  LogCapture log;
  CTestPrjSpec app;
  CCAMFile cam(&app);
  DVJobData job;
  std::string out;
  TCamFileRequest r = ArchiveRequest(out, CAMFILE_KMS);
  EXPECT_EQ(cam.Write(job, r), 1);
  EXPECT_EQ(out, "This is a KMS format file which is not supported yet!\n");
  // With the archive off, the unopenable path still gives 1, because the KMS branch never touches
  // the named file.
  r.bArchive = 0;
  r.strFileName = "/no/such/dir/x.kms";
  EXPECT_EQ(cam.Write(job, r), 1);
}

TEST(CamFileTest, EachKindReachesItsReader) {
  struct Case {
    int kind;
    std::string text;
    int blockMode;
  } cases[] = {
      {CAMFILE_JOB, "H10X1Y1V1W1\nG00X0Y0\nG01X1Y1\n", 2},
      {CAMFILE_STENCIL, "G00X0Y0\nG01X1Y1\n", 1},
      {CAMFILE_GERBER, "%FSLAX24Y24*%\n%MOMM*%\n%ADD10C,0*%\nD10*\nX0Y0D02*\nX10000Y0D01*\nM02*\n", 1},
      {CAMFILE_GERBERX, "%FSLAX24Y24*%\n%MOMM*%\n%ADD10C,0*%\nD10*\nX0Y0D02*\nX10000Y0D01*\nM02*\n", 1},
      {CAMFILE_DXF, "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n0\n20\n0\n11\n1\n21\n1\n0\nENDSEC\n", 1},
      {CAMFILE_NC3D, "G00 X0\nG01 X1\n", 1},
      {CAMFILE_LAYERDRILL, "METRIC\nT1C1.0\nT1\nX1000Y1000\n", 1},
  };
  for (auto& c : cases) {
    LogCapture log;
    CTestPrjSpec app;
    CCAMFile cam(&app);
    DVJobData job;
    TCamFileRequest r = ArchiveRequest(c.text, c.kind);
    EXPECT_EQ(cam.Read(job, r), 1) << c.kind;
    // A job that read nothing also has block mode 1, so for those kinds the result and the created
    // count carry the check.
    EXPECT_EQ(job.m_nBlockMode, c.blockMode) << c.kind;
    EXPECT_GE(app.m_nCreated.load(), 1) << c.kind;
  }
}

TEST(CamFileTest, MissingFileLeavesTheJobForEveryReader) {
  // The second Gerber kind is left out, as it shares its case with the first.
  for (int kind : {CAMFILE_STENCIL, CAMFILE_JOB, CAMFILE_GERBER, CAMFILE_DXF, CAMFILE_NC3D, CAMFILE_LAYERDRILL}) {
    LogCapture log;
    CTestPrjSpec app;
    CCAMFile cam(&app);
    DVJobData job;
    TCamFileRequest r;
    r.strFileName = "/no/such/dir/file";
    r.nFileKind = kind;
    EXPECT_EQ(cam.Read(job, r), 0) << kind;
    EXPECT_TRUE(job.m_seqImages.IsEmpty()) << kind;
    EXPECT_EQ(job.m_nBlockMode, 1) << kind;
    // DXF and layered drill get this 0 from the default case, without trying the path.
    EXPECT_EQ(cam.Write(job, r), 0) << kind;
  }
}

TEST(JobDataTest, NamingCountersAndPolarity) {
  DVJobData job;
  Handle(DVImage) image = job.GetCurrentImage();
  EXPECT_EQ(image->m_strName, "Image1");
  Handle(DVLayer) first = image->GetCurrentLayer();
  EXPECT_EQ(first->m_strName, "Layer1");
  EXPECT_EQ(first->m_nLayerType, 1);
  EXPECT_EQ(first->m_nPolarity, 0);
  first->m_nPolarity = 1;
  // A new layer takes over the polarity of the layer before it, here the 1 just set.
  EXPECT_EQ(image->AddLayer()->m_nPolarity, 1);
  job.AddImage();
  job.Reset();
  EXPECT_TRUE(job.m_seqImages.IsEmpty());
  // Reset drops the images but not the name counter: Image1 and the one added before the reset
  // used up two numbers, so the next is Image3.
  EXPECT_EQ(job.AddImage()->m_strName, "Image3");
  EXPECT_EQ(job.m_hDefaultMarker->m_nPointMode, 2);
}

TEST(JobDataTest, RemoveDrillTakesOnlyTheFirstOccurrence) {
  Handle(DVLayer) layer = new DVLayer();
  Handle(DVDrill) d = new DVDrillDUZ();
  layer->m_seqDrill.Append(d);
  layer->m_seqDrill.Append(d);
  layer->RemoveDrill(d);
  EXPECT_EQ(layer->m_seqDrill.Length(), 1);
}

}  // namespace
