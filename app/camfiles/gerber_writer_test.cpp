/*
 * Builds small jobs in memory, writes them with CGerberFile and checks the text that comes out.
 * Most expectations compare literal Gerber text, so a change in rounding, line endings or aperture
 * numbering shows up at once. One test instead reads a board, writes it and reads the result back
 * to compare the geometry. The helpers Path and Write build a contour on a layer and return the
 * written file as a string.
 */
#include <gtest/gtest.h>

#include "app/cam/drill.h"
#include "app/camfiles/aperture.h"
#include "app/camfiles/camfiles_test_util.h"
#include "app/camfiles/gerber_file.h"
#include "app/camfiles/prj_interface_fake.h"

using camfiles_test::AllDrills;
using camfiles_test::ArchiveRequest;
using camfiles_test::LogCapture;

namespace {

// Returns the drill after attaching it, so that a test can still append arc vertices to it.
Handle(DVDrill) Path(DVLayer& layer, std::initializer_list<TPoint2d> points) {
  Handle(DVDrill) d = new DVDrillDUZ();
  for (const TPoint2d& p : points) d->AddLineVertex(p);
  AttachDrillToLayer(d, layer);
  return d;
}

// The request is tied to the string out, so the written file arrives there without touching the
// disk.
std::string Write(DVJobData& job) {
  CTestPrjSpec app;
  CGerberFile file(&app);
  std::string out;
  TCamFileRequest request = ArchiveRequest(out, CAMFILE_GERBER);
  EXPECT_EQ(file.Write(job, request), 1);
  return out;
}

const char* kWriterHeader = "G04 Generate by Drelvo, Mirtel Laser*\r\n%FSLAX34Y34*%\r\n%MOMM*%\r\n";

TEST(GerberWriterTest, FlashAndPathWithRounding) {
  LogCapture log;
  DVJobData job;
  Handle(DVImage) image = job.GetCurrentImage();
  Handle(DVLayer) layer = image->GetCurrentLayer();
  auto aperture = std::make_unique<S_APERTURE_PARA>();
  aperture->nDCode = 10;
  aperture->nType = ATYPE_CIRCLE;
  aperture->seqModifiers.Append(0.5);
  Handle(DVDrill) flash = new DVDrillDUZ();
  flash->m_nDCode = 10;
  flash->m_bFlash = 1;
  // The drill holds a plain pointer, so the aperture has to live until the job is written; moving
  // the unique_ptr into the image's map below keeps the object at the same address.
  flash->m_pAperture = aperture.get();
  flash->AddLineVertex({1, 2});
  AttachDrillToLayer(flash, *layer);
  image->m_mapApertures[10] = std::move(aperture);
  Path(*layer, {{0, 0}, {-0.00005, 0}, {-0.00004, 0.00005}});
  EXPECT_EQ(Write(job), std::string(kWriterHeader) +
                            "%ADD10C,0.500000*%\r\n%ADD11C,0.0*%\r\n%LNSolderPasteTop_Ready*%\r\n%LPD*%\r\n"
                            "G54D10*\r\nX10000Y20000D03*\r\n"
                            "G54D11*\r\nG01X0Y0D02*\r\nG01X-1Y0D01*\r\nG01X0Y1D01*\r\nM02*");
}

// With no flash in the job the zero-size circle takes the first user number, D10.
TEST(GerberWriterTest, NoFlashesUseD10AndCirclesAreTwoHalves) {
  LogCapture log;
  DVJobData job;
  Handle(DVLayer) layer = job.GetCurrentImage()->GetCurrentLayer();
  Handle(DVDrill) circle = Path(*layer, {{1, 0}});
  TArcData cw;
  cw.nSense = SENSE_CW;
  // Start and end coincide, which makes the two vertices a full circle; the expected I-10000 puts
  // its centre at the origin.
  circle->AddVertex({1, 0}, cw);
  Handle(DVDrill) tiny = Path(*layer, {{0, 0}, {1, 0}});
  TArcData small;
  small.nSense = SENSE_CCW;
  // The centre lies 0.00001 from the arc's start at (1,0), which is 0.1 of a unit and rounds to 0,
  // so a G01 is expected in place of the G03.
  small.fCx = 1.00001;
  tiny->AddVertex({1.00002, 0}, small);
  EXPECT_EQ(Write(job), std::string(kWriterHeader) +
                            "%ADD10C,0.0*%\r\n%LNSolderPasteTop_Ready*%\r\n%LPD*%\r\n"
                            "G54D10*\r\nG01X10000Y0D02*\r\nG02X-10000Y0I-10000J0D01*\r\nG02X10000Y0I10000J0D01*\r\n"
                            "G01X0Y0D02*\r\nG01X10000Y0D01*\r\nG01X10000Y0D01*\r\nM02*");
}

TEST(GerberWriterTest, ApertureOrderIsByNumberWhateverTheContourOrder) {
  LogCapture log;
  DVJobData job;
  Handle(DVImage) image = job.GetCurrentImage();
  Handle(DVLayer) layer = image->GetCurrentLayer();
  // Added out of order on purpose; the definitions must still come out as 10, 11, 12. D11 is a
  // rectangle of 1.1 x 0.2, and no circle is small enough to draw contours with, so D13 is added.
  for (int number : {12, 10, 11}) {
    auto aperture = std::make_unique<S_APERTURE_PARA>();
    aperture->nDCode = number;
    aperture->nType = number == 11 ? ATYPE_RECT : ATYPE_CIRCLE;
    aperture->seqModifiers.Append(0.1 * number);
    aperture->seqModifiers.Append(0.2);
    Handle(DVDrill) flash = new DVDrillDUZ();
    flash->m_nDCode = number;
    flash->m_bFlash = 1;
    flash->m_pAperture = aperture.get();
    flash->AddLineVertex({0, 0});
    AttachDrillToLayer(flash, *layer);
    image->m_mapApertures[number] = std::move(aperture);
  }
  std::string out = Write(job);
  size_t d10 = out.find("%ADD10C"), d11 = out.find("%ADD11R,1.100000X0.200000"), d12 = out.find("%ADD12C");
  ASSERT_NE(d11, std::string::npos);
  EXPECT_LT(d10, d11);
  EXPECT_LT(d11, d12);
  EXPECT_NE(out.find("%ADD13C,0.0*%"), std::string::npos);
}

TEST(GerberWriterTest, WrittenFileReadsBackToTheSameGeometry) {
  LogCapture log;
  CTestPrjSpec app;
  DVJobData job;
  // Read with four decimals: a flash at (1,1), then a line to (2,0) and a half circle about (2,1)
  // to (2,2). D11 has size 0, so the writer can use it for contours if a flash needs it, or add
  // its own.
  std::string text =
      "%FSLAX24Y24*%\n%MOMM*%\n%ADD10C,0.5*%\n%ADD11C,0*%\nD10*\nX10000Y10000D03*\nD11*\nX0Y0D02*\n"
      "X20000Y0D01*\nG03X20000Y20000I0J10000D01*\nM02*\n";
  CGerberFile reader(&app);
  TCamFileRequest in = ArchiveRequest(text, CAMFILE_GERBER);
  ASSERT_EQ(reader.Read(job, in), 1);
  std::string written = Write(job);
  DVJobData back;
  CGerberFile again(&app);
  TCamFileRequest request = ArchiveRequest(written, CAMFILE_GERBER);
  ASSERT_EQ(again.Read(back, request), 1);
  auto a = AllDrills(job);
  auto b = AllDrills(back);
  // Stops here on a different count, since the loop indexes both lists with the same k.
  ASSERT_EQ(a.size(), b.size());
  for (size_t k = 0; k < a.size(); ++k) {
    ASSERT_EQ(a[k]->m_seqVertex.Length(), b[k]->m_seqVertex.Length()) << k;
    for (int i = 1; i <= a[k]->m_seqVertex.Length(); ++i) {
      // The tolerance is one unit of the written format, 0.0001 mm; rounding to it moves a
      // coordinate by at most half of that.
      EXPECT_NEAR(a[k]->m_seqVertex.Point(i).x, b[k]->m_seqVertex.Point(i).x, 1e-4);
      EXPECT_NEAR(a[k]->m_seqVertex.Point(i).y, b[k]->m_seqVertex.Point(i).y, 1e-4);
      EXPECT_EQ(a[k]->m_seqVertex.Arc(i).nSense, b[k]->m_seqVertex.Arc(i).nSense);
    }
  }
}

TEST(GerberWriterTest, HugeCoordinatesAreWrittenWithoutOverflow) {
  LogCapture log;
  DVJobData job;
  Handle(DVLayer) layer = job.GetCurrentImage()->GetCurrentLayer();
  // 1e12 scales to 1e16 and still fits, while -1e30 is far outside the integer range and has to
  // come out as the clamp value.
  Path(*layer, {{0, 0}, {1e12, -1e30}});
  std::string out = Write(job);
  EXPECT_NE(out.find("G01X10000000000000000Y-9000000000000000000D01*"), std::string::npos) << out;
}

TEST(GerberWriterTest, UnwritablePathFails) {
  LogCapture log;
  CTestPrjSpec app;
  DVJobData job;
  CGerberFile file(&app);
  TCamFileRequest request;
  // The directory is meant not to exist, so opening fails and Write returns 0 before it looks at
  // the job.
  request.strFileName = "/no/such/dir/out.gbr";
  request.nFileKind = CAMFILE_GERBER;
  EXPECT_EQ(file.Write(job, request), 0);
}

}  // namespace
