#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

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
}

TEST_F(PrintExportsTest, ASetupWithoutPrinterOrOwnerDoesNothing) {
  EXPECT_EQ(gxPrintSetup(window), 0);  // no printer
  int notAWidget = 0;
  EXPECT_EQ(gxPrintSetup(&notAWidget), 0);
  EXPECT_EQ(gxGetErrorCode(), 1);
}

}  // namespace
