// Hand-written boards in the styles of common PCB tools read without errors.
#include <gtest/gtest.h>

#include "app/camfiles/camfiles_test_util.h"
#include "app/camfiles/gerber_file.h"
#include "app/camfiles/prj_interface_fake.h"

using camfiles_test::AllDrills;
using camfiles_test::LogCapture;
using camfiles_test::TestData;

namespace {

struct Sample {
  const char* file;
  size_t minContours;
};

TEST(GerberSamplesTest, ToolStyleBoardsReadWithoutErrors) {
  const Sample samples[] = {
      {"gerber/kicad_style_top.gbr", 7},
      {"gerber/eagle_style_bottom.gbr", 8},
      {"gerber/altium_style_top.gbr", 8},
      // A flash of clear polarity: read, no longer reported as not cuttable.
      {"gerber/ucamco_style_sample.gbr", 8},
      {"gerber/eagle_old_format.gbr", 5},
      {"gerber/pcb_bare_operation_style.gbr", 4},
  };
  for (const Sample& s : samples) {
    LogCapture log;
    CTestPrjSpec app;
    DVJobData job;
    CGerberFile file(&app);
    TCamFileRequest request;
    request.strFileName = TestData(s.file);
    request.nFileKind = CAMFILE_GERBER;
    int ok = file.Read(job, request);
    if (!ok) {
      for (const auto& [text, level] : log.lines)
        if (level >= CLogger::WARNING) ADD_FAILURE() << text;
    }
    ASSERT_EQ(ok, 1) << s.file;
    for (const auto& [text, level] : log.lines) EXPECT_LT(level, CLogger::ERROR) << s.file << ": " << text;
    auto drills = AllDrills(job);
    EXPECT_GE(drills.size(), s.minContours) << s.file;
    for (const auto& d : drills) EXPECT_GE(d->m_seqVertex.Length(), 2) << s.file;
    // Every flash got an outline: no aperture of these boards lacks one.
    for (const auto& [number, aperture] : job.GetCurrentImage()->m_mapApertures) {
      EXPECT_FALSE(aperture->seqFlashPolygons.IsEmpty()) << s.file << " D" << number;
    }
  }
}

}  // namespace
