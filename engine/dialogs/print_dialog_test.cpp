// The print dialog and the raster export dialog: their rules, and PRINT and
// RASTER typed in the command line as an operator would, down to the PDF page
// and the image file.

#include "engine/dialogs/print_dialog.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <sys/wait.h>

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QPrinter>
#include <QRadioButton>
#include <filesystem>

#include "engine/api/library_settings.h"
#include "engine/api/string_table.h"
#include "engine/commands/command_dialogs.h"
#include "engine/commands/command_test_support.h"
#include "engine/dialogs/dialog_install.h"
#include "engine/dialogs/dialog_test_support.h"
#include "engine/dialogs/engine_dialog.h"
#include "engine/view/printer.h"

namespace gx::dlg {
namespace {

namespace dt = gx::dlg::test;
using dt::Child;
using dt::WhenModal;

// Upright and without margins, so the expected scales and offsets can be worked out from 210 and
// 297 alone.
CPrinter A4() {
  CPrinter p;
  p.paperWidth = 210;
  p.paperHeight = 297;
  p.landscape = false;
  p.marginLeft = p.marginRight = p.marginTop = p.marginBottom = 0;
  return p;
}

// Each case gives paper display, stored kind and expected kind. {false, 4, 2} is the one where a
// stored Paper has to give way, because paper display is off.
TEST(PrintRules, AreaKindAtOpeningAndWindowAsksForAPick) {
  const CPrinter printer = A4();
  struct Case {
    bool paperShown;
    int kind;
    int initial;
  } cases[] = {{false, 0, 2}, {false, 4, 2}, {true, 0, 4}, {false, 1, 1}, {true, 3, 3}};
  for (const Case& c : cases) {
    GxPrintRequest r;
    r.areaKind = c.kind;
    PrintDialogModel::Areas areas;
    areas.paperShown = c.paperShown;
    EXPECT_EQ(PrintDialogModel(r, printer, areas).InitialKind(), c.initial) << c.kind;
  }
  GxPrintRequest r;
  // Starts from Extents, so the first ApplyKind(3) is a real change to Window and the second finds
  // Window already stored.
  r.areaKind = 2;
  PrintDialogModel m(r, printer, {});
  EXPECT_TRUE(m.ApplyKind(3)) << "Window chosen: pick";
  EXPECT_FALSE(m.ApplyKind(3)) << "Window again after the pick: kept";
}

// Upright, the scale is min(297 / 100, 210 / 105) = 2. The area then prints 210 x 200, which fills
// the width and leaves 97 over in height.
TEST(PrintRules, FitScaleTwoShowsOneToHalfAndCentringFollowsTheOrientation) {
  CPrinter printer = A4();
  GxPrintRequest r;
  PrintDialogModel::Areas areas;
  areas.extents = {0, 0, 105, 100};
  PrintDialogModel m(r, printer, areas);
  m.ApplyKind(2);
  EXPECT_DOUBLE_EQ(r.scale, 2);
  EXPECT_EQ(PrintDialogModel::ScaleText(r.paperValue), u"1");
  EXPECT_EQ(PrintDialogModel::ScaleText(r.drawingValue), u"0.5");
  EXPECT_DOUBLE_EQ(r.offsetX, 0);
  EXPECT_DOUBLE_EQ(r.offsetY, (297 - 200) / 2.0);
  printer.landscape = true;
  PrintDialogModel l(r, printer, areas);
  l.ApplyKind(2);
  // The drawing's x runs along the long side: min(297 / 105, 210 / 100).
  EXPECT_DOUBLE_EQ(r.scale, 2.1);
  // Turned, the 105 units along x print 220.5 long on the 297 side, so that rest goes to offsetY;
  // the 100 units fill the 210 side exactly.
  EXPECT_NEAR(r.offsetY, (297 - 105 * 2.1) / 2, 1e-9);
  EXPECT_NEAR(r.offsetX, 0, 1e-9);
}

TEST(PrintRules, FieldsCopiesAndTexts) {
  const CPrinter printer = A4();
  GxPrintRequest r;
  PrintDialogModel m(r, printer, {});
  m.ReadCopies(u"123");
  EXPECT_EQ(r.copies, 12);
  m.ReadCopies(u"x");
  EXPECT_EQ(r.copies, 0);
  // Relies on a fresh request having Fit on and scale 1. After SetFit(false) the same "5" counts,
  // and the refused "-2" leaves the drawing value at 1.
  m.ReadScale(u"5", u"2");
  EXPECT_DOUBLE_EQ(r.scale, 1) << "with Fit on the scale fields are not read";
  m.SetFit(false);
  m.ReadScale(u"5", u"-2");
  EXPECT_DOUBLE_EQ(r.scale, 5) << "a value that is not positive keeps its side";
  EXPECT_EQ(PrintDialogModel::ScaleText(2.5), u"2.5");
  EXPECT_EQ(PrintDialogModel::ScaleText(12), u"12");
  // The cut to zero below 0.7 works only with Fit on, so Fit is switched back before the offset
  // texts are checked.
  m.SetFit(true);
  EXPECT_EQ(m.OffsetText(0.69), u"0.00");
  EXPECT_EQ(m.OffsetText(-1.234), u"-1.23");
}

TEST(RasterRules, ProposedResolutionSizeLineAndRefusedZero) {
  // SizeText takes its pattern from the string table, so the default strings must be there first.
  gx::InitDefaultStrings();
  GxRasterSettings s;
  s.density = 2;  // a view at 0.5 units per pixel
  RasterExportModel m(s, {0, 0, 100, 50}, {0, 0, 10, 10});
  EXPECT_EQ(m.ResolutionText(), u"50.8");
  // At 25.4 dpi one drawing unit is one pixel, so the size line shows the grown rectangle
  // directly.
  m.SetResolution(u"25.4");
  EXPECT_EQ(m.SizeText(), u"Size = 102 x 52 pixels") << "the extents grow by 1 on every side";
  m.SetKind(1);
  EXPECT_EQ(m.Width(), 10);
  for (const char16_t* bad : {u"0", u"-3", u"abc", u""}) {
    m.SetResolution(bad);
    EXPECT_FALSE(m.CanConfirm()) << std::string(bad, bad + std::char_traits<char16_t>::length(bad));
  }
  m.SetResolution(u"300");
  EXPECT_TRUE(m.CanConfirm());
}

// Gives every command test one line from 10,10 to 200,150 as the drawing's whole content; the
// picture sizes expected below follow from these extents.
class PrintCommandTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    InstallEngineDialogs();
    Show();
    auto* line = static_cast<GxDbLine*>(ms->AppendEntity(GxDbLine::New(ms)));
    line->SetPoints({10, 10}, {200, 150});
    line->UpdateExtents();
    win->SetExtents({10, 10, 200, 150});
    // The process number keeps test runs going on side by side out of each other's files.
    dir = std::filesystem::temp_directory_path() / ("print_dialog_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    // The printer device is shared by the whole process, so the PDF device of one test must not
    // reach the next.
    CPrinter::ReleaseDevice();
    CommandTest::TearDown();
  }
  std::filesystem::path dir;
};

TEST_F(PrintCommandTest, WindowEndsForAPickAndTheDialogReopensWithPickEnabled) {
  win->printRecord = GxPrintRequest{};
  bool firstPickEnabled = true, secondPickEnabled = false, helpHidden = false, okWhereHelpWas = false;
  int shownKind = 0;
  // Set up before the command is typed, because Enter does not return until the modal dialog has
  // closed.
  WhenModal([&](QWidget* d) {
    firstPickEnabled = Child(d, 125)->isEnabled();
    shownKind = Child<QComboBox>(d, 121)->currentData().toInt();
    auto* help = Child(d, 9);
    helpHidden = help->isHidden();
    // Help's place is the right end of the button row.
    const int right = d->contentsRect().right() - d->layout()->contentsMargins().right();
    okWhereHelpWas = Child(d, 2)->geometry().right() == right && Child(d, 1)->geometry().right() < right;
    auto* kinds = Child<QComboBox>(d, 121);
    // Selecting Window is enough to end the dialog for a pick; no button is pressed.
    kinds->setCurrentIndex(kinds->findData(3));
  });
  Type("PRINT");
  Enter();
  EXPECT_EQ(shownKind, 2) << "no paper display and no kind: Extents";
  EXPECT_FALSE(firstPickEnabled);
  EXPECT_TRUE(helpHidden);
  EXPECT_TRUE(okWhereHelpWas);
  ASSERT_NE(win->RunningCommand(), nullptr) << "picking the window";
  // Has to be in place before the clicks: the second corner ends the pick and opens the dialog
  // again at once.
  WhenModal([&](QWidget* d) {
    secondPickEnabled = Child(d, 125)->isEnabled();
    shownKind = Child<QComboBox>(d, 121)->currentData().toInt();
    dt::Click(d, 2);
  });
  Click({20, 20});
  Click({120, 70});
  EXPECT_TRUE(secondPickEnabled);
  EXPECT_EQ(shownKind, 3);
  // The second dialog was cancelled, yet the picked rectangle stays in the window's print record.
  EXPECT_DOUBLE_EQ(win->printRecord.window.xMax, 120);
  EXPECT_EQ(win->RunningCommand(), nullptr);
}

TEST_F(PrintCommandTest, RasterModeOpensFromPrintWhenTheHostShowsItsButton) {
  gx::LibrarySettings& settings = gx::Library();
  settings.rasterPrint = true;
  settings.rasterToFile = false;
  settings.rasterFile = u"/tmp/raster-picture.bmp";
  gx::Library().rasterOption27 = false;
  bool hiddenWithout27 = false, fileHiddenWithout28 = false, fileEnabledAfter = false, shownOn = false;
  QString shownFile;
  WhenModal([&](QWidget* d) {
    hiddenWithout27 = Child(d, 173)->isHidden();
    dt::Click(d, 2);
  });
  Type("PRINT");
  Enter();
  gx::Library().rasterOption27 = true;
  WhenModal([&](QWidget* d) {
    // Prepared before button 173 is clicked, as that click returns only after the raster dialog
    // has closed.
    WhenModal(
        [&](QWidget* r) {
          fileHiddenWithout28 = Child(r, 104)->isHidden();
          shownOn = static_cast<QCheckBox*>(Child(r, 101))->isChecked();
          shownFile = static_cast<QLineEdit*>(Child(r, 104))->text();
          // Saving to a file is switched on while raster mode is still on, because the file field
          // needs both. Raster mode goes off afterwards, and the file tick has to survive that.
          dt::Click(r, 102);
          fileEnabledAfter = Child(r, 104)->isEnabled();
          dt::Click(r, 101);  // raster mode off
          dt::Click(r, 1);
        },
        d);
    dt::Click(d, 173);
    dt::Click(d, 2);
  });
  Type("PRINT");
  Enter();
  // The library settings are global, so the option is put back for the tests that follow.
  gx::Library().rasterOption27 = false;
  EXPECT_TRUE(hiddenWithout27);
  EXPECT_TRUE(fileHiddenWithout28);
  EXPECT_TRUE(fileEnabledAfter) << "raster mode and file both on";
  EXPECT_TRUE(shownOn) << "the library's raster switch";
  EXPECT_EQ(shownFile, QStringLiteral("/tmp/raster-picture.bmp"));
  EXPECT_FALSE(settings.rasterPrint);
  EXPECT_TRUE(settings.rasterToFile);
  settings.rasterFile.clear();
}

// Renders page 1 of a PDF with pdftoppm into a PNG and answers it.
QImage FirstPage(const std::filesystem::path& pdf, const std::filesystem::path& stem) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::execlp("pdftoppm", "pdftoppm", "-png", "-r", "72", "-f", "1", "-l", "1", "-singlefile", pdf.c_str(),
             stem.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // Covers a pdftoppm that could not be started (127) as well as one that failed; the null image
  // makes the caller's assertion fail.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  return QImage(QString::fromStdString(stem.string() + ".png"));
}

TEST_F(PrintCommandTest, PrintThroughTheDialogWritesAPdfWhosePageIsNotBlank) {
  CPrinter& printer = ThePrinter();
  printer.paperWidth = 210;
  printer.paperHeight = 297;
  printer.landscape = false;
  // Comes before Device(), since the output file is set on the QPrinter this call provides.
  printer.UsePdfPrinter();
  auto* device = static_cast<QPrinter*>(CPrinter::Device());
  ASSERT_NE(device, nullptr);
  const std::filesystem::path pdf = dir / "page.pdf";
  device->setOutputFileName(QString::fromStdString(pdf.string()));
  // A fresh record opens with Extents and Fit on, so the line is scaled to the sheet wherever
  // earlier tests left the view.
  win->printRecord = GxPrintRequest{};
  WhenModal([](QWidget* d) {
    dt::Click(d, 163);  // every colour black on the white page
    dt::Click(d, 1);
  });
  Type("PRINT");
  Enter();
  ASSERT_TRUE(std::filesystem::exists(pdf));
  const QImage page = FirstPage(pdf, dir / "page");
  ASSERT_FALSE(page.isNull()) << "pdftoppm rendered page 1";
  int dark = 0;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) dark += qGray(page.pixel(x, y)) < 250 ? 1 : 0;  // a thin line is grey
  EXPECT_GT(dark, 20) << "the line is on the page";
}

TEST_F(PrintCommandTest, RasterWritesAnImageOfTheSizeShown) {
  const std::filesystem::path png = dir / "view.png";
  QString sizeLine, sizeAfter300;
  bool pickForRectangle = false, pickForExtents = true, stayedOpenAtZero = false;
  WhenModal([&](QWidget* d) {
    dt::Type(d, 102, QString::fromStdString(png.string()));
    pickForExtents = Child(d, 115)->isEnabled();
    // Goes to the picked rectangle just to see the pick button come on, then back to the extents,
    // from which the sizes below are reckoned.
    Child<QRadioButton>(d, 112)->click();
    pickForRectangle = Child(d, 115)->isEnabled();
    Child<QRadioButton>(d, 110)->click();
    dt::Type(d, 125, QStringLiteral("0"));
    // Clicking OK at resolution 0 must leave the dialog open; the later steps need it still
    // running.
    dt::Click(d, 1);
    stayedOpenAtZero = d->isVisible();
    dt::Type(d, 125, QStringLiteral("300"));
    sizeAfter300 = Child<QLabel>(d, 127)->text();
    dt::Type(d, 125, QStringLiteral("25.4"));
    sizeLine = Child<QLabel>(d, 127)->text();
    dt::Click(d, 1);
  });
  Type("RASTER");
  Enter();
  EXPECT_FALSE(pickForExtents);
  EXPECT_TRUE(pickForRectangle);
  EXPECT_TRUE(stayedOpenAtZero) << "a resolution of 0 is refused";
  // The extents of 190 x 140 grow to 192 x 142. At 300 dpi that is 2267.7 x 1677.2, rounded to
  // 2268 x 1677; at 25.4 dpi it stays 192 x 142.
  EXPECT_EQ(sizeAfter300, QStringLiteral("Size = 2268 x 1677 pixels"));
  EXPECT_EQ(sizeLine, QStringLiteral("Size = 192 x 142 pixels"));
  const QImage image(QString::fromStdString(png.string()));
  ASSERT_FALSE(image.isNull());
  // The file must have the size of the last resolution typed, 25.4, and not that of the 300 tried
  // before it.
  EXPECT_EQ(image.width(), 192);
  EXPECT_EQ(image.height(), 142);
}

}  // namespace
}  // namespace gx::dlg
