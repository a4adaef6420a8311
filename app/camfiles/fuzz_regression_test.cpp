// Inputs that once crashed a reader under the fuzzer: each must now read (or fail)
// cleanly under the sanitizers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/camfiles/camfiles_test_util.h"
#include "app/camfiles/dxf_reader.h"
#include "app/camfiles/gerber_file.h"
#include "app/camfiles/job_file.h"
#include "app/camfiles/layered_drill.h"
#include "app/camfiles/nc3d_file.h"
#include "app/camfiles/prj_interface_fake.h"
#include "app/camfiles/stencil_file.h"

using camfiles_test::ArchiveRequest;
using camfiles_test::LogCapture;
using camfiles_test::TestData;

namespace {

// Every reader over the same bytes, as the fuzz targets drive them.
void ReadWithEveryReader(const std::string& bytes) {
  LogCapture log;
  CTestPrjSpec app;
  std::string input = bytes;
  // The Gerber readers get the input without its first byte, so "1G04*" is read as "G04*". The
  // empty check is needed because substr(1) throws std::out_of_range on an empty string; a
  // one-byte input simply becomes empty.
  std::string gerber = bytes.empty() ? bytes : bytes.substr(1);  // the fuzzer's option byte
  {
    DVJobData job;
    CGerberFile file(&app);
    TCamFileRequest r = ArchiveRequest(gerber, CAMFILE_GERBER);
    // The result is ignored on purpose: a failed read may leave the job partly filled, and the
    // write below must cope with that state too.
    file.Read(job, r);
    std::string out;
    TCamFileRequest w = ArchiveRequest(out, CAMFILE_GERBER);
    file.Write(job, w);
  }
  {
    DVJobData job;
    TJobReader reader{&app, 0};
    TCamFileRequest r = ArchiveRequest(input, CAMFILE_JOB);
    ReadJobFile(reader, job, r);
  }
  {
    DVJobData job;
    CCAMDxfReader reader(&app);
    TCamFileRequest r = ArchiveRequest(input, CAMFILE_DXF);
    reader.Read(job, r);
  }
  {
    DVJobData job;
    TLayeredDrillReader reader(&app);
    TCamFileRequest r = ArchiveRequest(input, CAMFILE_LAYERDRILL);
    ReadLayeredDrillFile(reader, job, r);
  }
  {
    DVJobData job;
    TNc3DReader reader{&app, 0};
    TCamFileRequest r = ArchiveRequest(input, CAMFILE_NC3D);
    ReadNc3DFile(reader, job, r);
    CCNCFileStencil stencil(&app);
    // A second job, so that the stencil reader does not start from whatever the NC3D reader left
    // behind.
    DVJobData job2;
    TCamFileRequest s = ArchiveRequest(input, CAMFILE_STENCIL);
    stencil.Load(job2, s);
  }
}

TEST(FuzzRegressionTest, EarlierCrashInputsReadCleanly) {
  const std::filesystem::path dir = TestData("regressions");
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    // Binary mode keeps the bytes exact, with no line-end translation that could hide a crash.
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    SCOPED_TRACE(entry.path().filename().string());
    ReadWithEveryReader(s.str());
    ++count;
  }
  // Without this, an empty directory would pass having tested nothing.
  EXPECT_GT(count, 0);
}

TEST(FuzzRegressionTest, ApertureRedefinedAfterAFlashKeepsTheOldRecord) {
  LogCapture log;
  CTestPrjSpec app;
  DVJobData job;
  // With four decimals X10000 is 1 mm. D10 is a circle at the first flash and a rectangle at the
  // second, so each contour must hold on to the record it was flashed with.
  std::string text = "%FSLAX24Y24*%\n%MOMM*%\n%ADD10C,1*%\nD10*\nX0Y0D03*\n%ADD10R,2X2*%\nX10000Y0D03*\nM02*\n";
  CGerberFile file(&app);
  TCamFileRequest r = ArchiveRequest(text, CAMFILE_GERBER);
  ASSERT_EQ(file.Read(job, r), 1);
  auto drills = camfiles_test::AllDrills(job);
  // Must stop the test here on a mismatch, as both elements are indexed below.
  ASSERT_EQ(drills.size(), 2u);
  EXPECT_EQ(drills[0]->m_pAperture->nType, ATYPE_CIRCLE);
  EXPECT_EQ(drills[1]->m_pAperture->nType, ATYPE_RECT);
  std::string out;
  TCamFileRequest w = ArchiveRequest(out, CAMFILE_GERBER);
  // Writing goes through both contours again, after D10 has stood for two shapes.
  EXPECT_EQ(file.Write(job, w), 1);
}

}  // namespace
