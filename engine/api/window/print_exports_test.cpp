#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "engine/api/library_settings.h"
#include "engine/api/window/window_test_support.h"
#include "engine/core/object_registry.h"
#include "engine/view/printer.h"

namespace {

using gx::test::WindowApiTest;

class PrintExportsTest : public WindowApiTest {
 protected:
  void SetUp() override {
    WindowApiTest::SetUp();
    ThePrinter() = CPrinter{};
    CPrinter::ReleaseDevice();
    AddPolyline({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, true);
    AddLine({0, 0}, {100, 100});
  }
  void TearDown() override {
    CPrinter::ReleaseDevice();
    ThePrinter() = CPrinter{};
    WindowApiTest::TearDown();
  }
  // The engine's printer becomes a PDF file printer writing to `file`.
  void PrintTo(const QString& file) {
    ThePrinter().UsePdfPrinter();
    static_cast<QPrinter*>(CPrinter::Device())->setOutputFileName(file);
  }
  // Every page of a PDF file as a picture at 100 dots per inch.
  std::vector<QImage> Pages(const QString& pdf) {
    const QString pdftoppm = QStandardPaths::findExecutable("pdftoppm");
    if (pdftoppm.isEmpty()) return {};
    const QString prefix = dir.filePath(QFileInfo(pdf).baseName());
    if (QProcess::execute(pdftoppm, {"-png", "-r", "100", pdf, prefix}) != 0) return {};
    std::vector<QImage> pages;
    for (int n = 1;; ++n) {
      QImage page(prefix + QString("-%1.png").arg(n));
      if (page.isNull()) page = QImage(prefix + QString("-%1.png").arg(n, 2, 10, QChar('0')));
      if (page.isNull()) break;
      pages.push_back(page);
    }
    return pages;
  }
  // How much red the page holds (a thin red line is drawn pale on paper) and how
  // much ink of any colour.
  static long Redness(const QImage& page) { return Sum(page, [](QRgb c) { return std::max(0, qRed(c) - qGreen(c)); }); }
  static long Ink(const QImage& page) { return Sum(page, [](QRgb c) { return 255 - qGray(c); }); }
  static long Sum(const QImage& page, int (*value)(QRgb)) {
    long n = 0;
    for (int y = 0; y < page.height(); ++y)
      for (int x = 0; x < page.width(); ++x) n += value(page.pixel(x, y));
    return n;
  }
  QTemporaryDir dir;
};

TEST_F(PrintExportsTest, BlockRectangleToAPdfPageThatRenders) {
  const QString pdf = dir.filePath("block.pdf");
  PrintTo(pdf);
  drawing->SetFileName(u"/jobs/panel7.vxl");
  model->page.layoutName = u"Model";
  const GxExtents savedView = model->savedView;
  ASSERT_EQ(gxPrintBlock(gx::HandleOf(model), 0, 0, 100, 100, 1.0, 10, 10, 0), 1);
  EXPECT_EQ(gxGetErrorCode(), 0);
  EXPECT_EQ(model->savedView, savedView);  // the block's view is given back
  EXPECT_EQ(ThePrinter().docName, u"panel7.vxl - Model");
  QFile f(pdf);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.readAll().startsWith("%PDF"));

  const QString pdftoppm = QStandardPaths::findExecutable("pdftoppm");
  ASSERT_FALSE(pdftoppm.isEmpty()) << "pdftoppm (poppler-utils) is one of the build's packages";
  const QString prefix = dir.filePath("page");
  ASSERT_EQ(QProcess::execute(pdftoppm, {"-png", "-f", "1", "-l", "1", "-r", "100", pdf, prefix}), 0);
  QImage page(prefix + "-1.png");
  if (page.isNull()) page = QImage(prefix + "-01.png");
  ASSERT_FALSE(page.isNull());
  // The square and its diagonal were printed on the white paper.
  int inked = 0;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) inked += qGray(page.pixel(x, y)) < 230 ? 1 : 0;
  EXPECT_GT(inked, 20);
}

// The copies come from the block's page setup; option bit 1 prints every colour
// black, bit 0 lets the lineweights follow the print scale.
TEST_F(PrintExportsTest, ABlockPrintTakesItsCopiesFromThePageSetupAndItsOptionBits) {
  GxDbLine* wide = AddLine({10, 50}, {90, 50});
  wide->color = static_cast<std::int32_t>(0x80000001u);  // palette colour 1, red
  wide->lineweight = 200;  // 2 mm
  model->page.printCopies = 3;
  // Printed in raster mode (the library's raster switch), the mode this was measured in.
  const bool rasterWas = gx::Library().rasterPrint;
  gx::Library().rasterPrint = true;
  // Half a millimetre of paper per unit: lineweights that follow the scale differ.
  const struct {
    const char* file;
    int options;
  } cases[] = {{"plain.pdf", 0}, {"black.pdf", 2}, {"scaled.pdf", 1}};
  long red[3] = {}, ink[3] = {};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(cases[i].file);
    const QString pdf = dir.filePath(cases[i].file);
    PrintTo(pdf);
    ASSERT_EQ(gxPrintBlock(gx::HandleOf(model), 0, 0, 100, 100, 0.5, 10, 10, cases[i].options), 1);
    const std::vector<QImage> pages = Pages(pdf);
    ASSERT_EQ(pages.size(), 3u);
    red[i] = Redness(pages[0]);
    ink[i] = Ink(pages[0]);
    CPrinter::ReleaseDevice();
  }
  EXPECT_GT(red[0], 1000);
  EXPECT_EQ(red[1], 0) << "printed in black";
  EXPECT_GT(ink[1], ink[0]) << "the red line is black now";
  EXPECT_GT(red[2], red[0] * 3 / 2) << "the wide line grows with the print";
  gx::Library().rasterPrint = rasterWas;
}

// A page setup asking for no copies, or for more than a print takes, prints one.
TEST_F(PrintExportsTest, CopiesOutsideOneToAHundredPrintOne) {
  const struct {
    int asked, pages;
  } cases[] = {{150, 1}, {101, 1}, {0, 1}, {-3, 1}, {2, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    model->page.printCopies = c.asked;
    const QString pdf = dir.filePath(QString("copies%1.pdf").arg(c.asked + 10));
    PrintTo(pdf);
    ASSERT_EQ(gxPrintBlock(gx::HandleOf(model), 0, 0, 100, 100, 1.0, 10, 10, 0), 1);
    CPrinter::ReleaseDevice();
    EXPECT_EQ(Pages(pdf).size(), static_cast<std::size_t>(c.pages));
  }
}

TEST_F(PrintExportsTest, LayoutsOnlyAndNothingWithoutAPrinter) {
  EXPECT_EQ(gxPrintBlock(gx::HandleOf(model), 0, 0, 100, 100, 1, 0, 0, 0), 0);  // no printer at all
  PrintTo(dir.filePath("layout.pdf"));
  EXPECT_EQ(gxPrintLayout(gx::HandleOf(model)), 0);  // model space is no layout
  EXPECT_EQ(gxPrintLayout(gx::HandleOf(drawing.get())), 0);
  EXPECT_EQ(gxGetErrorCode(), 1);
  GxDbBlock* layout = nullptr;
  for (auto* r = drawing->Blocks().First(); r; r = GxDbSymbolTable::NextOf(r))
    if (static_cast<GxDbBlock*>(r)->BlockKind() == gx::kBlockLayout) layout = static_cast<GxDbBlock*>(r);
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(gxPrintLayout(gx::HandleOf(layout)), 1);
  EXPECT_EQ(gxGetErrorCode(), 0);
  EXPECT_TRUE(QFile::exists(dir.filePath("layout.pdf")));
  EXPECT_EQ(Pages(dir.filePath("layout.pdf")).size(), 1u);
  // The layout prints with its own page setup: here two copies.
  CPrinter::ReleaseDevice();
  PrintTo(dir.filePath("layout2.pdf"));
  layout->page.printCopies = 2;
  EXPECT_EQ(gxPrintLayout(gx::HandleOf(layout)), 1);
  EXPECT_EQ(Pages(dir.filePath("layout2.pdf")).size(), 2u);
}

TEST_F(PrintExportsTest, ASetupWithoutPrinterOrOwnerDoesNothing) {
  EXPECT_EQ(gxPrintSetup(window), 0);  // no printer
  int notAWidget = 0;
  EXPECT_EQ(gxPrintSetup(&notAWidget), 0);
  EXPECT_EQ(gxGetErrorCode(), 1);
}

}  // namespace
