/*
 * Checks the printer record against a PDF printer and a scripted page-setup dialog, then the
 * raster file settings and the blinking frames of print preview. The fixture resets the
 * process-wide record, the device slot and the installed dialogs around its tests, so they do not
 * depend on the machine's printers unless they ask for the default one. The test of the very first
 * ThePrinter() call stands outside the fixture, because the fixture's set-up would already have
 * made that call. Library settings are not reset by the fixture; a test that changes them puts
 * them back itself.
 */
#include <gtest/gtest.h>

#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include "engine/api/library_settings.h"
#include "engine/database/engine_context.h"
#include "engine/view/printer.h"
#include "engine/view/view_test_support.h"
#include "engine/view/view_widget.h"
#include "engine/view/window.h"

namespace {

// Stands in for the modal dialog: returns the preset answer and counts its runs, so a test can
// also prove that no dialog was opened.
class ScriptedPageSetup : public GxPrinterDialogs {
 public:
  // Turns the printer to landscape whatever the answer is, so after 2 or 0 a portrait page proves
  // that Setup restored it.
  int PageSetup(void*, void* printer) override {
    ++runs;
    auto* p = static_cast<QPrinter*>(printer);
    // The user turns the page before answering.
    p->setPageOrientation(QPageLayout::Landscape);
    return answer;
  }
  int answer = 1;
  int runs = 0;
};

class PrinterSetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    // This call may itself load the system's default printer, being the first one with an
    // application. The device is therefore released after it, not before.
    ThePrinter() = CPrinter{};
    CPrinter::ReleaseDevice();  // start without the system's default printer
    SetPrinterDialogs(&dialogs);
  }
  void TearDown() override {
    // The global pointer must go before the dialogs member dies with the fixture.
    SetPrinterDialogs(nullptr);
    CPrinter::ReleaseDevice();
    ThePrinter() = CPrinter{};
  }
  ScriptedPageSetup dialogs;
};

TEST_F(PrinterSetupTest, CapabilitiesGiveThePaperAndSortedMargins) {
  struct Case {
    int widthPx, heightPx, offX, offY, horz, vert;
    int paperId;
    bool landscape;
    double left, right, bottom, top;
  };
  // 300 dpi: 118.11 pixels per 10 mm.
  const Case cases[] = {
      // A4 portrait, 10 mm left and top, 5 mm right and bottom: the smaller ones come first.
      {2480, 3508, 118, 118, 2480 - 118 - 59, 3508 - 118 - 59, 5, false, 5.0, 10.0, 5.0, 10.0},
      // A4 lying: same paper, landscape.
      {3508, 2480, 59, 59, 3508 - 118, 2480 - 118, 5, true, 5.0, 5.0, 5.0, 5.0},
  };
  for (const Case& c : cases) {
    CPrinter cp;
    GxPrinterCaps caps;
    caps.dpiX = caps.dpiY = 300;
    caps.physWidthPx = c.widthPx;
    caps.physHeightPx = c.heightPx;
    caps.offsetX = c.offX;
    caps.offsetY = c.offY;
    caps.horzRes = c.horz;
    caps.vertRes = c.vert;
    // In the first case 118 pixels at the left are 9.99 mm and the 59 left over at the right are
    // 5.0 mm. Sorting then puts 5 into marginLeft and 10 into marginRight, although the wider
    // margin is physically at the left.
    cp.ApplyCaps(caps);
    EXPECT_EQ(cp.paperId, c.paperId);
    EXPECT_EQ(cp.landscape, c.landscape);
    // Holds for the lying sheet as well, whose physical width is 297 mm: the paper is recorded
    // upright.
    EXPECT_DOUBLE_EQ(cp.paperWidth, 210.0);
    // A pixel at 300 dpi is about 0.085 mm, so rounding to whole pixels is off by up to 0.042 mm,
    // just inside the tolerance.
    EXPECT_NEAR(cp.marginLeft, c.left, 0.05);
    EXPECT_NEAR(cp.marginRight, c.right, 0.05);
    EXPECT_NEAR(cp.marginBottom, c.bottom, 0.05);
    EXPECT_NEAR(cp.marginTop, c.top, 0.05);
    EXPECT_LE(cp.marginLeft, cp.marginRight);
  }
}

TEST_F(PrinterSetupTest, NoCapabilitiesKeepThePaper) {
  CPrinter cp;
  cp.paperId = 8;
  // A resolution of zero ends ApplyCaps after the capabilities are stored, so paper 8 survives
  // while caps.dpiX reads 0.
  cp.ApplyCaps({});
  EXPECT_EQ(cp.paperId, 8);
  EXPECT_DOUBLE_EQ(cp.caps.dpiX, 0.0);
}

TEST_F(PrinterSetupTest, PdfPrinterReportsItsPageAndNames) {
  CPrinter& cp = ThePrinter();
  cp.SetMargins(7, 7, 7, 7);
  cp.UsePdfPrinter();
  ASSERT_NE(CPrinter::Device(), nullptr);
  EXPECT_FALSE(cp.noPrinter);
  EXPECT_DOUBLE_EQ(cp.caps.dpiX, 300.0);
  EXPECT_EQ(cp.paperId, 5);
  EXPECT_FALSE(cp.IsLandscape());
  // 7 mm is 82.7 pixels, reported as 83, which reads back as 7.03 mm; the opposite side gets the
  // remaining 82 pixels, 6.94 mm. Hence the wider tolerance of 0.1.
  EXPECT_NEAR(cp.marginLeft, 7.0, 0.1);
  EXPECT_NEAR(cp.marginTop, 7.0, 0.1);
  EXPECT_GT(cp.caps.horzRes, 2000);
  EXPECT_EQ(cp.GetDriverName(), u"PDF");
  EXPECT_EQ(cp.GetDeviceName(32), u"PDF");
  EXPECT_EQ(cp.GetDeviceName(31), u"");  // too small a buffer gets nothing
}

TEST_F(PrinterSetupTest, SetupKeepsAConfirmedChangeAndRestoresACancelledOne) {
  CPrinter& cp = ThePrinter();
  cp.UsePdfPrinter();
  QWidget owner;
  // The refused answers come first, while the page is still portrait; the confirmed one leaves it
  // in landscape and would hide a failed restore.
  dialogs.answer = 2;
  EXPECT_EQ(cp.Setup(&owner), 2);
  EXPECT_FALSE(cp.IsLandscape());
  EXPECT_FALSE(cp.landscape);
  dialogs.answer = 0;  // a dialog error is no change either
  EXPECT_EQ(cp.Setup(&owner), 0);
  EXPECT_FALSE(cp.IsLandscape());
  dialogs.answer = 1;
  EXPECT_EQ(cp.Setup(&owner), 1);
  EXPECT_TRUE(cp.IsLandscape());
  EXPECT_TRUE(cp.landscape);  // capabilities read again
  // Turning the sheet changes the orientation, not the paper number.
  EXPECT_EQ(cp.paperId, 5);
  EXPECT_EQ(dialogs.runs, 3);
}

TEST_F(PrinterSetupTest, SetupNeedsAPrinterAndAnOwner) {
  CPrinter& cp = ThePrinter();
  QWidget owner;
  // The noPrinter flag is false after the reset, so it is the empty device slot that refuses here.
  EXPECT_EQ(cp.Setup(&owner), 0);  // no printer yet
  cp.UsePdfPrinter();
  EXPECT_EQ(cp.Setup(nullptr), 0);
  // Both refusals happen before the dialog is reached.
  EXPECT_EQ(dialogs.runs, 0);
}

TEST_F(PrinterSetupTest, DefaultPrinterOrTheNoPrinterFlag) {
  CPrinter& cp = ThePrinter();
  // The expected result comes from the machine, so the test holds with or without a default
  // printer.
  const bool systemHasOne = !QPrinterInfo::defaultPrinter().isNull();
  EXPECT_EQ(cp.InitDefault(), systemHasOne);
  EXPECT_EQ(cp.noPrinter, !systemHasOne);
  if (!systemHasOne) {
    QWidget owner;
    EXPECT_EQ(cp.Setup(&owner), 0);
  }
}

// The first use takes the system's default printer, but only once a GUI
// application exists. Needs a fresh process (ctest runs each test alone).
TEST(PrinterDefaultTest, FirstUseWithAnApplicationTakesTheDefaultPrinter) {
  if (QCoreApplication::instance() != nullptr) GTEST_SKIP() << "an application exists already";
  CPrinter& early = ThePrinter();  // as during library load: nothing asked yet
  EXPECT_FALSE(early.noPrinter);
  EXPECT_EQ(CPrinter::Device(), nullptr);
  TestApp();
  const bool systemHasOne = !QPrinterInfo::defaultPrinter().isNull();
  CPrinter& cp = ThePrinter();
  EXPECT_EQ(&cp, &early);
  EXPECT_EQ(cp.noPrinter, !systemHasOne);
  EXPECT_EQ(CPrinter::Device() != nullptr, systemHasOne);
  // Only once: a later reset is not undone by the next use.
  cp = CPrinter{};
  CPrinter::ReleaseDevice();
  // A second lookup would show on any machine: as a device where there is a default printer, as
  // the flag where there is none.
  EXPECT_FALSE(ThePrinter().noPrinter);
  EXPECT_EQ(CPrinter::Device(), nullptr);
}

TEST_F(PrinterSetupTest, RasterFileNameIsKeptAgainstAnEmptyOne) {
  // The settings are shared by the whole process. The checks in between do not abort the test, so
  // the line that puts the copy back is reached.
  const gx::LibrarySettings keep = gx::Library();
  CPrinter::SetRasterFile(u"/tmp/Printer.bmp");
  CPrinter::SetRasterFile(u"");
  EXPECT_EQ(gx::Library().rasterFile, u"/tmp/Printer.bmp");
  CPrinter::SetRasterFile(std::u16string(300, u'a'));
  EXPECT_EQ(gx::Library().rasterFile.size(), 255u);
  gx::Library().rasterPrint = true;
  EXPECT_TRUE(CPrinter::RasterToFile());
  gx::Library().rasterPrint = false;
  EXPECT_FALSE(CPrinter::RasterToFile());
  gx::Library() = keep;
}

// Printing starts in vector mode, as the library's raster switch does, with the
// picture file "Printer.bmp" in the configuration folder.
TEST_F(PrinterSetupTest, RasterPrintingStartsOffWithThePictureInTheConfigurationFolder) {
  const gx::LibrarySettings s = gx::DefaultLibrarySettings(u"/opt/vextral");
  EXPECT_FALSE(s.rasterPrint);
  EXPECT_FALSE(s.rasterToFile);
  EXPECT_EQ(s.rasterFile, gx::JoinPath(s.configFolder, u"Printer.bmp"));
}

TEST_F(PrinterSetupTest, PreviewFramesBlinkWithoutRepaintingTheBlock) {
  GxDrawing drawing;
  drawing.InitNew();
  TestPoly::Add(drawing.ModelSpace(), {{0, 0}, {100, 100}});
  QWidget host;
  host.resize(400, 300);
  GxWindow win(&host, 0, 0, 400, 300, 0);
  win.SetBlock(drawing.ModelSpace(), false);
  host.show();
  // A window not yet on the screen ignores repaint(), and the pictures compared below would mean
  // nothing.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  auto* view = static_cast<GxViewWidget*>(win.View());
  GxPrintRequest req;
  req.window = {0, 0, 100, 100};
  const GxExtents box{0, 0, 100, 100};
  win.SetPrintPreview(true, &req, &box);
  EXPECT_TRUE(view->Blinking());
  view->repaint();
  const QImage plain = view->ScreenImage();
  // Taken after the first full paint; the two later repaints invert the frames and bring them
  // back, and must leave this count alone.
  const int paints = view->PaintCount();
  view->Blink();
  view->repaint();
  const QImage inverted = view->ScreenImage();
  EXPECT_NE(inverted, plain);
  view->Blink();
  view->repaint();
  EXPECT_EQ(view->ScreenImage(), plain);
  EXPECT_EQ(view->PaintCount(), paints);  // blinking never drew the block again
  win.CancelCommand(1);
  EXPECT_FALSE(view->Blinking());
  EXPECT_FALSE(win.PrintPreview());

  // Printing ends the preview too.
  win.SetPrintPreview(true, &req, &box);
  // Blinking has to be on again here, or the check after printing would pass without printing
  // having stopped it.
  ASSERT_TRUE(view->Blinking());
  QTemporaryDir dir;
  req.scale = 1.0;
  ASSERT_TRUE(win.PrintToPdf(dir.filePath("p.pdf").toStdU16String(), req));
  EXPECT_FALSE(view->Blinking());
  EXPECT_FALSE(win.PrintPreview());
}

}  // namespace
