// The surface dialogs: the fill picture's limits, the isoline settings, the
// display properties and the point editors, by their rules and driven as an
// operator would through the view's surface commands.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QColorDialog>
#include <QLabel>
#include <QLocale>
#include <QTest>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <filesystem>
#include <fstream>

#include "engine/api/string_table.h"
#include "engine/commands/command_test_support.h"
#include "engine/commands/tin_window_ops.h"
#include "engine/dialogs/dialog_install.h"
#include "engine/dialogs/dialog_test_support.h"
#include "engine/dialogs/engine_dialog.h"
#include "engine/dialogs/tin_dialogs.h"
#include "engine/raster/bri_image.h"
#include "engine/tin/tin_model.h"
#include "engine/view/tin_fill_image.h"

namespace gx::dlg {
namespace {

using namespace gx::dlg::test;
namespace dt = gx::dlg::test;
using gx::tin::CTinModel;
using gx::tin::CTinPoint;
using gx::tin::TheTinModel;

// Extents run min x, min y, max x, max y, min z, max z, as the 100 x 40 picture below shows. The
// height range of 10 divided by the step must stay under 256: 10 / 0.04 gives 250 colours, while
// 10 / 0.039 is about 256.4 and is refused. A step equal to the whole range is refused too, and
// 9.99 just passes with its quotient cut down to 1.
TEST(TinFillRules, BandStepAndPixelSizeLimits) {
  // A surface 500 wide, 200 deep and 10 high.
  const double ext[6] = {0, 0, 500, 200, 0, 10};
  struct Case {
    const char16_t* dz;
    bool valid;
    int colours;
  } dzCases[] = {{u"0.04", true, 250}, {u"0.039", false, 0}, {u"10", false, 0},
                 {u"9.99", true, 1},   {u"0", false, 0},     {u"abc", false, 0}};
  // A fresh model per case starts with a valid pixel size (500 pixels wide), so CanCreate follows
  // the band step alone. A refused step also leaves the colour count at 0.
  for (const Case& c : dzCases) {
    TinFillModel m(ext, 1, 1);
    EXPECT_EQ(m.SetDz(c.dz), c.valid) << std::string(c.dz, c.dz + 3);
    EXPECT_EQ(m.Colours(), c.colours);
    EXPECT_EQ(m.CanCreate(), c.valid);
  }
  TinFillModel m(ext, 1, 1);
  // No setter has run yet, so the 10 colours (range 10, step 1) must come from the constructor's
  // own check of its arguments.
  EXPECT_EQ(m.ColoursText(), Text(u"DT_TINF_NCOLORS").toStdU16String() + u" = 10");
  EXPECT_TRUE(m.SetPixelSize(u"5"));
  EXPECT_EQ(m.WidthPx(), 100);
  EXPECT_EQ(m.HeightPx(), 40);
  EXPECT_EQ(m.DimensionsText(), Text(u"DT_TINF_DIMS").toStdU16String() + u" :  100 x 40");
  // 500 / 5.01 is about 99.8, just under the 100 pixel minimum, whereas exactly 100 passed above.
  // Both dimensions then show as unknown, although only the width broke the rule.
  EXPECT_FALSE(m.SetPixelSize(u"5.01"));
  EXPECT_EQ(m.DimensionsText(), Text(u"DT_TINF_DIMS").toStdU16String() + u" :  ? x ?");
  EXPECT_FALSE(m.CanCreate()) << "an invalid pixel size alone disables Create Image";
  EXPECT_FALSE(m.SetDz(u"0.039"));
  EXPECT_EQ(m.ColoursText(), Text(u"DT_TINF_NCOLORS").toStdU16String() + u" = ?");
}

// A usable step has to be above 0 and below the height range, and with equal lowest and highest z
// no number meets both.
TEST(TinFillRules, AFlatSurfaceCanNeverBeFilledAndAHugePictureIsTooLarge) {
  const double flat[6] = {0, 0, 500, 500, 7, 7};
  TinFillModel f(flat, 1, 1);
  for (const char16_t* dz : {u"0.001", u"1", u"100"}) EXPECT_FALSE(f.SetDz(dz));
  const double wide[6] = {0, 0, 100000, 100000, 0, 10};
  TinFillModel w(wide, 1, 1);
  ASSERT_TRUE(w.SetPixelSize(u"1"));
  EXPECT_TRUE(w.TooLarge()) << "10^10 pixels";
  // 10000 x 10000 is 10^8 pixels, under the limit of 2 x 10^8. SetPixelSize returns true for the
  // refused size as well, so a caller has to ask TooLarge separately.
  ASSERT_TRUE(w.SetPixelSize(u"10"));
  EXPECT_FALSE(w.TooLarge());
}

// Base and step treat bad text differently: an empty base is stored as 0, while an empty, zero,
// negative or unreadable step leaves 1.5 in place. The bold limits are inclusive, so 2 and 10 are
// stored but 1 and 11 keep the 5. "1234" is cut to 123, which is out of range and keeps the 5 as
// well.
TEST(TinIsolineRules, OutOfRangeValuesKeepTheModelsSettings) {
  struct Case {
    const char16_t *base, *step, *bold;
    double baseAfter, stepAfter;
    int boldAfter;
  } cases[] = {
      {u"3.5", u"2", u"4", 3.5, 2, 4},    {u"", u"", u"1", 0, 1.5, 5},   {u"1", u"0", u"11", 1, 1.5, 5},
      {u"1", u"-2", u"10", 1, 1.5, 10},   {u"1", u"x", u"2", 1, 1.5, 2},
      // The bold field takes three characters: "1234" reads 123.
      {u"1", u"1", u"1234", 1, 1, 5},
  };
  for (const Case& c : cases) {
    CTinModel m;
    m.isolineStep = 1.5;
    m.boldStep = 5;
    // None of the cases expects a base of 9, so a base that was not written would show up in each
    // of them.
    m.isolineBase = 9;
    ConfirmTinIsolines(m, c.base, c.step, c.bold, true);
    EXPECT_DOUBLE_EQ(m.isolineBase, c.baseAfter);
    EXPECT_DOUBLE_EQ(m.isolineStep, c.stepAfter);
    EXPECT_EQ(m.boldStep, c.boldAfter) << std::string(c.bold, c.bold + 1);
    EXPECT_TRUE(m.smooth);
  }
}

// With a 150 x 80 dialog in 800 x 600 bounds, a pick at x 790 would start at 760 and end at 910,
// so it is pulled back to 647. A pick at y 590 would end at 650 and is pulled back to 517. The
// left and top edges are not guarded: a pick at 10, 10 gives -20, -10.
TEST(TinPointRules, PlacementStaysThreePixelsInsideTheRightAndBottomEdges) {
  struct Case {
    int pickX, pickY, x, y;
  } cases[] = {{200, 200, 170, 180}, {790, 200, 800 - 150 - 3, 180}, {200, 590, 170, 600 - 80 - 3},
               {10, 10, -20, -10}};
  for (const Case& c : cases) {
    int x = 0, y = 0;
    TinPointPlace(c.pickX, c.pickY, 150, 80, 800, 600, x, y);
    EXPECT_EQ(x, c.x) << c.pickX;
    EXPECT_EQ(y, c.y) << c.pickY;
  }
}

// Ten lines are joined by nine line breaks, so text in the third line has two breaks before it and
// seven after. Data of eleven lines does not fit the ten fields and stays as it was, yet the image
// name and the folder are still stored. The folder belongs to the model, so the second call
// replaces it for both points.
TEST(TinPointRules, FieldsCutTheImageNameAndLeaveDataThatDoesNotSplit) {
  CTinModel m;
  CTinPoint* p = m.AddPointXYZ(1, 2, 3);
  std::u16string lines[10];
  lines[2] = u"third";
  ApplyTinPointFields(m, *p, lines, u"/images", std::u16string(40, u'a'));
  EXPECT_EQ(p->imageFile, std::u16string(31, u'a'));
  EXPECT_EQ(p->data, u"\n\nthird\n\n\n\n\n\n\n");
  EXPECT_EQ(m.imagesFolder, u"/images");

  CTinPoint* eleven = m.AddPointXYZ(4, 5, 6);
  eleven->data = u"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11";
  lines[0] = u"new";
  ApplyTinPointFields(m, *eleven, lines, u"/other", u"pic.jpg");
  EXPECT_EQ(eleven->data, u"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11");
  EXPECT_EQ(eleven->imageFile, u"pic.jpg");
  EXPECT_EQ(m.imagesFolder, u"/other");
}

// Runs the real dialogs against the process-wide surface and fill picture. SetUp puts both into a
// known state, and most tests then show the view, build a surface, queue the operator's actions
// with WhenModal and run the command that opens the dialog. Results are captured inside the
// callback and checked once the dialog has closed.
class TinDialogTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    InstallEngineDialogs();
    // The one surface outlives every test: back to its start settings.
    CTinModel& m = TheTinModel();
    m.Clear();
    m.DeleteAllIsolines();
    m.fileName.clear();
    m.fillStep = m.fillPixelSize = 1;
    m.isolineStep = 1;
    m.isolineBase = 0;
    m.boldStep = 5;
    // Flag numbers start at 1 while this array starts at 0: Flag(10), the isolines, reads the
    // tenth entry and starts on, and Flag(8), the fill, reads the eighth and starts off. The tests
    // rely on both starting values.
    const std::uint8_t display[16] = {1, 1, 0, 1, 1, 1, 1, 0, 0, 1, 0, 1, 1, 0, 0, 0};
    std::copy(std::begin(display), std::end(display), m.display);
    TinFillImage().Clear();
    gx::tinops::ResetRemembered();
    // The process id keeps test processes running at the same time out of each other's folder,
    // which TearDown deletes whole.
    dir = std::filesystem::temp_directory_path() / ("tin_dialogs_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    TheTinModel().Clear();
    TheTinModel().DeleteAllIsolines();
    TheTinModel().fileName.clear();
    TinFillImage().Clear();
    std::filesystem::remove_all(dir);
    CommandTest::TearDown();
  }
  // A triangulated 5 x 5 grid, 10 apart, heights rising 5 per column from 100.
  static void Surface() {
    // The extents come to 40 x 40 with heights from 100 to 120. The expected numbers in the tests
    // follow from that: a band step of 2 gives 10 colours, and a pixel size of 0.2 gives 200
    // pixels.
    CTinModel& m = TheTinModel();
    for (int i = 0; i < 5; ++i)
      for (int j = 0; j < 5; ++j) m.AddPointXYZ(100 + 10 * i, 100 + 10 * j, 100 + 5 * i);
    // The boundary is made from the points and has to exist before the triangulation. A failed
    // ASSERT leaves this helper but not the test that called it.
    ASSERT_TRUE(m.AutoBoundary(0));
    std::int64_t points = 0, triangles = 0;
    ASSERT_TRUE(m.Triangulate(&points, &triangles));
    m.UpdateExtents();
  }
  std::u16string Path(const char* name) const { return (dir / name).u16string(); }
  std::filesystem::path dir;
};

TEST_F(TinDialogTest, FillCommandFromSiteTinWritesSiteBriAndShowsTheFill) {
  Show();
  Surface();
  ASSERT_TRUE(TheTinModel().SaveFile(Path("site.tin"), 0));
  TheTinModel().Clear();
  // Loading through the view's file command ties the surface to site.tin, and the fill picture is
  // then written beside it as site.bri.
  ASSERT_TRUE(gx::tinops::FileLoad(*win, Path("site.tin").c_str()));
  bool disabledAt0039 = false;
  QString colours;
  // The callback is queued before ExecCommand because the command does not return until the dialog
  // closes. 20 / 0.039 is about 513 colours, so the confirm button has to be disabled until the
  // step of 2 is typed.
  WhenModal([&](QWidget* d) {
    dt::Type(d, 105, QStringLiteral("0.039"));
    disabledAt0039 = !Child<QPushButton>(d, 1)->isEnabled();
    dt::Type(d, 105, QStringLiteral("2"));
    colours = Child<QLabel>(d, 106)->text();
    dt::Type(d, 115, QStringLiteral("0.2"));
    dt::Click(d, 1);
  });
  win->ExecCommand(256, 0);
  EXPECT_TRUE(disabledAt0039);
  EXPECT_EQ(colours, Text(u"DT_TINF_NCOLORS") + QStringLiteral(" = 10"));
  EXPECT_DOUBLE_EQ(TheTinModel().fillStep, 2);
  EXPECT_DOUBLE_EQ(TheTinModel().fillPixelSize, 0.2);
  EXPECT_TRUE(TheTinModel().Flag(8)) << "the fill is shown";
  EXPECT_TRUE(std::filesystem::exists(dir / "site.bri"));
  EXPECT_EQ(TinFillImage().widthPx, 200u);

  // Loading the surface again reads the picture and its values back.
  TheTinModel().Clear();
  // The step goes back to 1 and the picture is emptied, so the 2 and the loaded picture checked
  // below can have come only from the load.
  TheTinModel().fillStep = 1;
  TinFillImage().Clear();
  ASSERT_TRUE(gx::tinops::FileLoad(*win, Path("site.tin").c_str()));
  EXPECT_TRUE(TinFillImage().loaded);
  EXPECT_DOUBLE_EQ(TheTinModel().fillStep, 2);
  EXPECT_DOUBLE_EQ(TheTinModel().fillPixelSize, 0.2);
  // A picture read from its file is not written again when the surface is saved.
  const auto written = std::filesystem::last_write_time(dir / "site.bri");
  // Moving the file time back an hour makes any rewrite visible. Without it, a rewrite within the
  // clock's resolution could leave the same time and pass unnoticed.
  std::filesystem::last_write_time(dir / "site.bri", written - std::chrono::hours(1));
  ASSERT_TRUE(gx::tinops::FileSave(*win, Path("site.tin").c_str(), false));
  EXPECT_EQ(std::filesystem::last_write_time(dir / "site.bri"), written - std::chrono::hours(1));
}

// The first run cancels and must leave step, flag and picture alone. The second confirms a pixel
// size of 0.4, which gives 40 / 0.4 = 100 pixels, the smallest width accepted. As the surface has
// no file name, the folder must stay empty.
TEST_F(TinDialogTest, FillWithoutAFileNameKeepsThePictureInMemoryAndCancelChangesNothing) {
  Show();
  Surface();
  WhenModal([](QWidget* d) {
    dt::Type(d, 105, QStringLiteral("3"));
    dt::Click(d, 2);
  });
  win->ExecCommand(256, 0);
  EXPECT_DOUBLE_EQ(TheTinModel().fillStep, 1);
  EXPECT_FALSE(TheTinModel().Flag(8));
  EXPECT_EQ(TinFillImage().widthPx, 0u);
  WhenModal([](QWidget* d) {
    dt::Type(d, 115, QStringLiteral("0.4"));
    dt::Click(d, 1);
  });
  win->ExecCommand(256, 0);
  EXPECT_EQ(TinFillImage().widthPx, 100u);
  EXPECT_TRUE(std::filesystem::is_empty(dir));
}

TEST_F(TinDialogTest, ATooLargePictureIsRefusedWithAMessageAndTheDialogStaysOpen) {
  Show();
  CTinModel& m = TheTinModel();
  // Four corner points are enough, as the check needs extents and not triangles. Heights of 0 to
  // 10 keep the band step of 1 valid, so the confirm button works and the refusal comes from the
  // size alone: 200000 x 200000 is 4 x 10^10 pixels.
  for (double x : {0.0, 200000.0})
    for (double y : {0.0, 200000.0}) m.AddPointXYZ(x, y, x / 20000);
  m.UpdateExtents();
  bool stillOpen = false;
  WhenModal([&](QWidget* d) {
    dt::Type(d, 115, QStringLiteral("1"));
    dt::Click(d, 1);
    // Visibility is read between the refused confirm and the Cancel, the one moment that shows the
    // refusal left the dialog open.
    stillOpen = d->isVisible();
    dt::Click(d, 2);
  });
  win->ExecCommand(256, 0);
  EXPECT_TRUE(stillOpen);
  ASSERT_FALSE(boxes.asked.empty());
  EXPECT_EQ(boxes.asked.back().text, u"The image would be too large: choose a bigger pixel size");
  EXPECT_DOUBLE_EQ(m.fillPixelSize, 1) << "nothing stored";
}

// The refusal's text comes from the string table, so a language file translates it.
TEST_F(TinDialogTest, TheTooLargeRefusalSpeaksTheLanguageFilesLanguage) {
  Show();
  CTinModel& m = TheTinModel();
  for (double x : {0.0, 200000.0})
    for (double y : {0.0, 200000.0}) m.AddPointXYZ(x, y, x / 20000);
  m.UpdateExtents();
  // This local folder hides the fixture's member of the same name, and TearDown does not delete
  // it, so the test removes it itself.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("tin-lang-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto language = [&](const char* name, const char* text) {
    const std::filesystem::path file = dir / (std::string(name) + ".lng");
    std::ofstream(file, std::ios::binary) << "GXLNG01\nNAME=" << name << "\nDG_TINF_TOOLARGE=" << text << "\n";
    return gx::LangFileLoad(file.u16string());
  };
  // The bytes are the UTF-8 form of the four characters expected at the end, so the check also
  // covers the conversion to UTF-16.
  ASSERT_TRUE(language("zh", "\xE5\x9B\xBE\xE5\x83\x8F\xE5\xA4\xAA\xE5\xA4\xA7"));
  WhenModal([&](QWidget* d) {
    dt::Type(d, 115, QStringLiteral("1"));
    dt::Click(d, 1);
    dt::Click(d, 2);
  });
  win->ExecCommand(256, 0);
  // The string table outlives the test, so the English text is loaded back for the tests that
  // compare it. This happens before the ASSERT, which could leave the test early, and before the
  // folder that holds the file is removed.
  language("en", "The image would be too large: choose a bigger pixel size");
  std::filesystem::remove_all(dir);
  ASSERT_FALSE(boxes.asked.empty());
  EXPECT_EQ(boxes.asked.back().text, u"\u56FE\u50CF\u592A\u5927");
}

TEST_F(TinDialogTest, GenerateAlwaysRegeneratesAndBoldStepOutOfRangeIsKept) {
  Show();
  Surface();
  CTinModel& m = TheTinModel();
  m.isolineStep = 5;
  WhenModal([](QWidget* d) { dt::Click(d, 1); });
  win->ExecCommand(255, 0);
  const std::size_t isolines = m.IsolineCount();
  EXPECT_GT(isolines, 0u);
  // With the isolines deleted, an equal count after the second run proves they were made again.
  // The refused bold step of 11 leaves every setting as it was, so the count has to match.
  m.DeleteAllIsolines();
  WhenModal([](QWidget* d) {
    dt::Type(d, 157, QStringLiteral("11"));
    dt::Click(d, 1);
  });
  win->ExecCommand(255, 0);
  EXPECT_EQ(m.IsolineCount(), isolines) << "unchanged settings still regenerate";
  EXPECT_EQ(m.boldStep, 5);
}

// Points without triangles are enough for the isolines dialog: it opens, and its
// Generate makes no isoline and no message.
TEST_F(TinDialogTest, IsolinesOfPointsWithoutTrianglesOpenTheDialogAndMakeNone) {
  Show();
  CTinModel& m = TheTinModel();
  // The three points lie on one straight line, 10 across and 7 up each time, so no triangle could
  // be formed from them.
  for (int i = 0; i < 3; ++i) m.AddPointXYZ(100 + 10 * i, 100 + 7 * i, 100 + 5 * i);
  ASSERT_EQ(m.FirstTrian(), nullptr);
  bool opened = false;
  WhenModal([&](QWidget* d) {
    opened = dt::Child<QLineEdit>(d, 155) != nullptr;
    dt::Click(d, 1);
  });
  boxes.asked.clear();
  win->ExecCommand(255, 0);
  EXPECT_TRUE(opened) << "the isolines dialog opened";
  EXPECT_TRUE(boxes.asked.empty());
  EXPECT_EQ(m.IsolineCount(), 0u);
  EXPECT_EQ(m.PointCount(), 3u);
}

// A host whose locale writes decimal commas (a German desktop) still sees and
// types the isoline numbers with '.', and what it confirms is what it saw.
TEST_F(TinDialogTest, IsolineNumbersUseADecimalPointUnderADecimalCommaLocale) {
  // The name is copied into a string because later setlocale calls may overwrite the buffer the
  // returned pointer refers to.
  const std::string savedNumeric = std::setlocale(LC_NUMERIC, nullptr);
  const QLocale savedLocale;
  bool comma = false;
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"})
    if (std::setlocale(LC_NUMERIC, name) && std::localeconv()->decimal_point[0] == ',') {
      comma = true;
      break;
    }
  if (!comma) GTEST_SKIP() << "no locale with a decimal comma on this system";
  // The C library and Qt keep separate locales, and number handling may go through either, so both
  // are switched. Reading "1.500" by decimal-comma rules with strtod would stop at the point and
  // give 1, which the base check at the end would catch.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  Show();
  Surface();
  CTinModel& m = TheTinModel();
  m.isolineBase = 1.5;
  m.isolineStep = 2.25;
  QString base, step;
  WhenModal([&](QWidget* d) {
    base = dt::Child<QLineEdit>(d, 153)->text();
    step = dt::Child<QLineEdit>(d, 155)->text();
    dt::Type(d, 155, QStringLiteral("2.5"));
    dt::Click(d, 1);
  });
  win->ExecCommand(255, 0);
  // Both locales are process-wide and are put back before the checks, so later tests do not run
  // under them.
  std::setlocale(LC_NUMERIC, savedNumeric.c_str());
  QLocale::setDefault(savedLocale);
  EXPECT_EQ(base, QStringLiteral("1.500"));
  EXPECT_EQ(step, QStringLiteral("2.250"));
  EXPECT_DOUBLE_EQ(m.isolineBase, 1.5) << "the base confirmed unchanged stays";
  EXPECT_DOUBLE_EQ(m.isolineStep, 2.5);
  EXPECT_GT(m.IsolineCount(), 0u);
}

TEST_F(TinDialogTest, PropertiesSwitchDetailsAndWriteBackOnlyOnOk) {
  Show();
  Surface();
  CTinModel& m = TheTinModel();
  m.display[1] = 1;  // point names on
  const std::uint32_t outline = m.colors[0];
  bool namesDisabled = false, namesKept = false, namesEnabledAgain = false;
  QString count;
  // Switching off the parent box 102 greys out 103 but keeps its tick, so switching it on again
  // brings back the earlier choice.
  WhenModal([&](QWidget* d) {
    count = Child<QLabel>(d, 171)->text();
    dt::Click(d, 102);
    namesDisabled = !Child<QCheckBox>(d, 103)->isEnabled();
    namesKept = Child<QCheckBox>(d, 103)->isChecked();
    dt::Click(d, 102);
    namesEnabledAgain = Child<QCheckBox>(d, 103)->isEnabled();
    dt::Click(d, 112);  // isolines off
    // The inner callback has to be queued before the swatch is clicked, since that click returns
    // only after the colour chooser has closed. Passing d marks the properties dialog as already
    // open, so the callback receives the chooser.
    WhenModal(
        [](QWidget* chooser) {
          static_cast<QColorDialog*>(chooser)->setCurrentColor(QColor(1, 2, 3));
          static_cast<QDialog*>(chooser)->accept();
        },
        d);
    dt::Click(d, 126);
    dt::Click(d, 2);
  });
  win->ExecCommand(254, 0);
  EXPECT_EQ(count, QStringLiteral("25"));
  EXPECT_TRUE(namesDisabled);
  EXPECT_TRUE(namesKept);
  EXPECT_TRUE(namesEnabledAgain);
  EXPECT_EQ(m.colors[0], outline) << "Cancel keeps the colours";
  EXPECT_TRUE(m.Flag(10)) << "Cancel keeps the flags";

  // The same edits are made again but confirmed this time, so the different outcome is due to the
  // closing button alone.
  WhenModal([&](QWidget* d) {
    dt::Click(d, 112);
    WhenModal(
        [](QWidget* chooser) {
          static_cast<QColorDialog*>(chooser)->setCurrentColor(QColor(1, 2, 3));
          static_cast<QDialog*>(chooser)->accept();
        },
        d);
    dt::Click(d, 126);
    dt::Click(d, 1);
  });
  win->ExecCommand(254, 0);
  EXPECT_FALSE(m.Flag(10));
  // Red sits in the lowest byte and blue in the third, so QColor(1, 2, 3) becomes 0x030201.
  EXPECT_EQ(m.colors[0], 0x030201u) << "stored as a Windows colour value";
}

TEST_F(TinDialogTest, IsolinesButtonUpdatesTheCountAtOnce) {
  Show();
  Surface();
  QString before, after;
  WhenModal([&](QWidget* d) {
    before = Child<QLabel>(d, 177)->text();
    WhenModal(
        [](QWidget* iso) {
          dt::Type(iso, 155, QStringLiteral("5"));
          dt::Click(iso, 1);
        },
        d);
    dt::Click(d, 502);
    // The count is read while the properties dialog is still open, which shows that the label is
    // refreshed when the inner dialog closes and not on the next opening.
    after = Child<QLabel>(d, 177)->text();
    dt::Click(d, 2);
  });
  win->ExecCommand(254, 0);
  EXPECT_EQ(before, QStringLiteral("0"));
  EXPECT_NE(after, QStringLiteral("0"));
  EXPECT_EQ(after.toULongLong(), TheTinModel().IsolineCount()) << "kept although the properties were cancelled";
}

// The fields dialog writes to the point on its own confirmation, so cancelling the outer dialog
// afterwards discards the typed 7 but not the image name, cut from 40 characters to 31.
TEST_F(TinDialogTest, PointDialogEditsCoordinatesAndItsFieldsDialogStoresAtOnce) {
  Show();
  CTinPoint* p = TheTinModel().AddPointXYZ(1.5, 2.5, 3.5);
  QString shown;
  WhenModal([&](QWidget* d) {
    shown = Child<QLineEdit>(d, 101)->text();
    WhenModal(
        [](QWidget* fields) {
          dt::Type(fields, 122, QString(40, QChar('b')));
          dt::Click(fields, 1);
        },
        d);
    dt::Click(d, 201);
    dt::Type(d, 101, QStringLiteral("7"));
    dt::Type(d, 103, QString());
    dt::Click(d, 2);
  });
  EXPECT_FALSE(TinPointDialog(*win, 100, 100, *p));
  EXPECT_EQ(shown, QStringLiteral("1.5"));
  EXPECT_DOUBLE_EQ(p->x, 1.5) << "Cancel keeps the coordinates";
  EXPECT_EQ(p->imageFile, std::u16string(31, u'b')) << "the fields were stored on their own OK";
  WhenModal([&](QWidget* d) {
    dt::Type(d, 101, QStringLiteral("7"));
    dt::Type(d, 103, QString());
    dt::Click(d, 1);
  });
  EXPECT_TRUE(TinPointDialog(*win, 100, 100, *p));
  EXPECT_DOUBLE_EQ(p->x, 7);
  EXPECT_DOUBLE_EQ(p->y, 2.5);
  EXPECT_DOUBLE_EQ(p->z, 0) << "an empty field reads 0";
}

// With the view in a pane of a larger window, a pick near the pane's right and
// bottom edges keeps the dialog inside the pane.
TEST_F(TinDialogTest, PointDialogStaysInsideThePaneThatHoldsTheView) {
  Show();
  QWidget outer;
  outer.resize(kWidth + 400, kHeight + 300);
  // Placing the host in a larger window makes the view's parent differ from its top-level window.
  // The check that they differ matters, because otherwise bounds taken from the wrong widget would
  // still pass.
  host->setParent(&outer);
  host->move(0, 0);
  // Changing a widget's parent hides it in Qt, so it has to be shown again.
  host->show();
  outer.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&outer));
  QWidget* pane = view()->parentWidget();
  ASSERT_NE(pane, nullptr);
  ASSERT_NE(pane, view()->window());
  CTinPoint* p = TheTinModel().AddPointXYZ(1, 2, 3);
  const QRect bounds(pane->mapToGlobal(QPoint(0, 0)), pane->size());
  QRect shown;
  WhenModal([&](QWidget* d) {
    shown = d->frameGeometry();
    dt::Click(d, 2);
  });
  TinPointDialog(*win, bounds.right() - 5, bounds.bottom() - 5, *p);
  // A QWidget deletes its children when destroyed, so the host is taken out before outer goes out
  // of scope. It comes ahead of the ASSERT, which could return early.
  host->setParent(nullptr);
  ASSERT_FALSE(shown.isEmpty());
  // QRect::right() is left + width - 1, so adding 1 gives the true edge on both sides of the
  // comparison. The frame is measured with its border, and its edge must lie 3 pixels inside the
  // pane's.
  EXPECT_EQ(shown.right() + 1, bounds.right() + 1 - 3);
  EXPECT_EQ(shown.bottom() + 1, bounds.bottom() + 1 - 3);
}

}  // namespace
}  // namespace gx::dlg
