#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPaintEngine>
#include <vector>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "engine/api/library_settings.h"
#include "engine/database/engine_context.h"
#include "engine/view/printer.h"
#include "engine/view/view_test_support.h"
#include "engine/view/window.h"

namespace {

class PrintTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    TestApp();
    ResetEngineContext();
    drawing.InitNew();
    TestPoly::Add(drawing.ModelSpace(), {{0, 0}, {100, 0}, {100, 100}, {0, 100}}, true);
    TestPoly::Add(drawing.ModelSpace(), {{0, 0}, {100, 100}});
    win.SetBlock(drawing.ModelSpace(), false);
    keep_ = gx::Library();
    gx::Library().rasterPrint = GetParam();
  }
  void TearDown() override {
    ThePrinter() = CPrinter{};
    gx::Library() = keep_;
  }
  gx::LibrarySettings keep_;
  QTemporaryDir dir;
  GxDrawing drawing;
  GxWindow win;
};

TEST_P(PrintTest, PrintsAPdfWhoseFirstPageRenders) {
  const QString pdf = dir.filePath("print.pdf");
  GxPrintRequest req;
  req.window = {0, 0, 100, 100};
  req.scale = 1.0;  // 1 mm per unit
  req.offsetX = 10;
  req.offsetY = 10;
  req.copies = 0;  // out of range: one copy
  const GxExtents view = win.VisibleRect();
  ASSERT_TRUE(win.PrintToPdf(pdf.toStdU16String(), req));
  EXPECT_EQ(win.VisibleRect(), view);  // the view is given back
  EXPECT_FALSE(win.printing);
  QFile f(pdf);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  EXPECT_TRUE(bytes.startsWith("%PDF"));
  EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page>") + bytes.count("/Type /Page "), 1);

  const QString pdftoppm = QStandardPaths::findExecutable("pdftoppm");
  if (pdftoppm.isEmpty()) {
    std::fprintf(stderr, "pdftoppm not installed: the page was checked by structure only\n");
    return;
  }
  const QString prefix = dir.filePath("page");
  ASSERT_EQ(QProcess::execute(pdftoppm, {"-png", "-f", "1", "-l", "1", "-r", "30", pdf, prefix}), 0);
  EXPECT_TRUE(QFile::exists(prefix + "-1.png") || QFile::exists(prefix + "-01.png"));
}

// A locked view keeps its rectangle for the raster picture too: with the view
// locked away from the drawing the saved picture is blank.
TEST(PrintRasterTest, ALockedViewKeepsItsRectangleForThePicture) {
  TestApp();
  ResetEngineContext();
  const gx::LibrarySettings keep = gx::Library();
  QTemporaryDir dir;
  GxDrawing drawing;
  drawing.InitNew();
  TestPoly::Add(drawing.ModelSpace(), {{0, 0}, {100, 0}, {100, 100}, {0, 100}}, true);
  TestPoly::Add(drawing.ModelSpace(), {{0, 0}, {100, 100}});
  for (const bool locked : {false, true}) {
    SCOPED_TRACE(locked);
    GxWindow win;
    win.SetPixelSize(200, 200, false);
    win.SetBlock(drawing.ModelSpace(), false);
    win.ZoomBox({1000, 1000, 1100, 1100});
    win.SetViewLock(locked);
    ThePrinter() = CPrinter{};
    gx::Library().rasterPrint = true;
    gx::Library().rasterToFile = true;
    const QString picture = dir.filePath(locked ? "locked.bmp" : "free.bmp");
    gx::Library().rasterFile = picture.toStdU16String();
    GxPrintRequest req;
    req.window = {0, 0, 100, 100};
    req.scale = 1.0;
    ASSERT_TRUE(win.PrintToPdf(dir.filePath("raster.pdf").toStdU16String(), req));
    const QImage img(picture);
    ASSERT_FALSE(img.isNull());
    int ink = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) ink += qGray(img.pixel(x, y)) < 200 ? 1 : 0;
    if (locked) {
      EXPECT_EQ(ink, 0);
    } else {
      EXPECT_GT(ink, 100);
    }
  }
  ThePrinter() = CPrinter{};
  gx::Library() = keep;
}

TEST_P(PrintTest, EachCopyIsAPage) {
  const QString pdf = dir.filePath("copies.pdf");
  GxPrintRequest req;
  req.window = {0, 0, 100, 100};
  req.copies = 3;
  ASSERT_TRUE(win.PrintToPdf(pdf.toStdU16String(), req));
  QFile f(pdf);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  EXPECT_NE(bytes.indexOf("/Count 3"), -1);
  EXPECT_FALSE(win.PrintToPdf(u"", req));
  const QString unwritable = dir.filePath("no/such/dir/x.pdf");
  EXPECT_FALSE(win.PrintToPdf(unwritable.toStdU16String(), req));
  EXPECT_FALSE(win.HasSavedState());
  req.scale = 0;
  EXPECT_FALSE(win.PrintToPdf(pdf.toStdU16String(), req));
}

// A disk that fills during the PDF (a file-size limit in a child process, so that the
// test's own files stay writable): the print fails, the old document stays whole and
// no temporary file is left.
TEST_P(PrintTest, APdfCutShortByAFullDiskKeepsTheOldDocument) {
  const QString pdf = dir.filePath("old.pdf");
  {
    QFile old(pdf);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("the old document");
  }
  GxPrintRequest req;
  req.window = {0, 0, 100, 100};
  req.copies = 3;
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit rl{512, 512};
    ::setrlimit(RLIMIT_FSIZE, &rl);
    ::_exit(win.PrintToPdf(pdf.toStdU16String(), req) ? 1 : 0);
  }
  int status = -1;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the cut print reported success";
  QFile f(pdf);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("the old document"));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"old.pdf"});
  // Without the limit the same print replaces it.
  ASSERT_TRUE(win.PrintToPdf(pdf.toStdU16String(), req));
  f.close();
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.readAll().startsWith("%PDF"));
}

// A printer that takes its first page and refuses the next one.
class FirstPageOnlyPrinter : public QPrinter {
 public:
  FirstPageOnlyPrinter() : QPrinter(QPrinter::HighResolution) {}
  bool newPage() override {
    ++refused;
    return false;
  }
  int refused = 0;
};

// A copy that cannot be started is not printed: the print reports failure rather
// than success for pages it did not print.
TEST_P(PrintTest, ACopyThatCannotStartMakesThePrintFail) {
  FirstPageOnlyPrinter printer;
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir.filePath("refused.pdf"));
  GxPrintRequest req;
  req.window = {0, 0, 100, 100};
  req.copies = 2;
  EXPECT_FALSE(win.PrintToDevice(&printer, req));
  EXPECT_EQ(printer.refused, 1);
  EXPECT_FALSE(win.HasSavedState());
  req.copies = 1;
  EXPECT_TRUE(win.PrintToDevice(&printer, req)) << "one copy needs no second page";
}

// A printer of the print system, which takes each copy as a job of its own: it
// counts the jobs begun and ended and refuses to begin job number `refuseJob`.
class JobCountingEngine : public QPaintEngine {
 public:
  bool begin(QPaintDevice* device) override {
    jobNames.push_back(static_cast<QPrinter*>(device)->docName());
    return ++begun != refuseJob;
  }
  bool end() override {
    ++ended;
    return true;
  }
  // Nothing is drawn: only the jobs count.
  void updateState(const QPaintEngineState&) override {}
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawImage(const QRectF& target, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {
    imageTargets.push_back(target);
  }
  void drawPath(const QPainterPath&) override {}
  void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
  void drawLines(const QLineF*, int) override {}
  void drawRects(const QRectF*, int) override {}
  void drawPoints(const QPointF*, int) override {}
  void drawEllipse(const QRectF&) override {}
  void drawTextItem(const QPointF&, const QTextItem&) override {}
  Type type() const override { return QPaintEngine::User; }
  int begun = 0;
  int ended = 0;
  int refuseJob = 0;
  QStringList jobNames;  // the document name each job began with
  std::vector<QRectF> imageTargets;
};

class SystemPrinter : public QPrinter {
 public:
  SystemPrinter() : QPrinter(QPrinter::HighResolution) { setResolution(150); }
  QPaintEngine* paintEngine() const override { return &engine; }
  mutable JobCountingEngine engine;
};

TEST_P(PrintTest, EachCopyOnThePrintSystemIsAJobOfItsOwn) {
  GxPrintRequest req;
  req.window = {0, 0, 100, 100};
  req.copies = 3;
  const GxExtents view = win.VisibleRect();
  {
    SystemPrinter printer;
    ASSERT_TRUE(printer.outputFileName().isEmpty());
    EXPECT_TRUE(win.PrintToDevice(&printer, req));
    EXPECT_EQ(printer.engine.begun, 3);
    EXPECT_EQ(printer.engine.ended, 3);
  }
  // The second job cannot begin: the print fails, the third copy is not tried, and
  // the window has its view back.
  SystemPrinter printer;
  printer.engine.refuseJob = 2;
  EXPECT_FALSE(win.PrintToDevice(&printer, req));
  EXPECT_EQ(printer.engine.begun, 2);
  EXPECT_EQ(printer.engine.ended, 1);
  EXPECT_FALSE(win.HasSavedState());
  EXPECT_EQ(win.VisibleRect(), view);
  EXPECT_FALSE(win.printing);
}

// The print queue names each job by the document name; a raster page's picture
// ends on the print window's lower-left corner.
TEST_P(PrintTest, SystemPrintJobsCarryTheDocumentNameAndTheRasterSitsOnTheWindowCorner) {
  ThePrinter().docName = u"part.vxl - Layout1";
  GxPrintRequest req;
  req.window = {0, 0, 100, 100};
  req.scale = 0.2;
  req.copies = 2;
  SystemPrinter printer;
  ASSERT_TRUE(win.PrintToDevice(&printer, req));
  EXPECT_EQ(printer.engine.jobNames, (QStringList{"part.vxl - Layout1", "part.vxl - Layout1"}));
  if (!GetParam()) return;
  ASSERT_EQ(printer.engine.imageTargets.size(), 2u);
  // 100 units at 0.2 mm each and 150 dpi: 118 pixels, the picture 2 more, drawn
  // 2 more again; the page starts at the window's left and top (what reaches above
  // the page is cut off on the way to the printer).
  const QRectF t = printer.engine.imageTargets[0];
  EXPECT_EQ(t.left(), 0);
  EXPECT_EQ(t.width(), 122);
  EXPECT_EQ(t.top() + t.height(), 118) << "lower edge on py(y0)";
}

TEST_P(PrintTest, RasterFileIsWrittenOnlyWithTheSaveSwitch) {
  const QString bmp = dir.filePath("raster.BMP");
  gx::Library().rasterFile = bmp.toStdU16String();
  gx::Library().rasterToFile = false;
  GxPrintRequest req;
  req.window = {0, 0, 100, 100};
  req.scale = 0.2;
  ASSERT_TRUE(win.PrintToPdf(dir.filePath("a.pdf").toStdU16String(), req));
  EXPECT_FALSE(QFile::exists(bmp));
  gx::Library().rasterToFile = true;
  ASSERT_TRUE(win.PrintToPdf(dir.filePath("b.pdf").toStdU16String(), req));
  // Only raster printing makes a picture to save.
  EXPECT_EQ(QFile::exists(bmp), GetParam());
}

INSTANTIATE_TEST_SUITE_P(VectorAndRaster, PrintTest, ::testing::Bool());

TEST(PrinterTest, MarginsAreSortedSmallerFirst) {
  CPrinter p;
  p.SetMargins(8, 3, 2, 6);
  EXPECT_EQ(p.marginLeft, 3);
  EXPECT_EQ(p.marginRight, 8);
  EXPECT_EQ(p.marginBottom, 2);
  EXPECT_EQ(p.marginTop, 6);
  const GxExtents mm = p.GetPrintRect({0, 0, 210, 297}, true);
  EXPECT_EQ(mm, (GxExtents{3, 2, 202, 291}));
  const GxExtents in = p.GetPrintRect({0, 0, 10, 10}, false);
  EXPECT_NEAR(in.xMin, 3 / 25.4, 1e-12);
  // Margins larger than the paper still give a sorted box.
  const GxExtents tiny = p.GetPrintRect({0, 0, 5, 5}, true);
  EXPECT_LE(tiny.xMin, tiny.xMax);
}

}  // namespace
