// The colour picker's rules, and the dialog driven as a user would.
#include <gtest/gtest.h>

#include <QLabel>
#include <QRadioButton>
#include <cstdio>
#include <fstream>

#include "engine/api/window/window_test_support.h"
#include "engine/database/db_constants.h"
#include "engine/database/palette.h"
#include "engine/dialogs/color_picker.h"
#include "engine/dialogs/color_picker_model.h"
#include "engine/dialogs/dialog_frame.h"
#include "engine/dialogs/dialog_test_support.h"

namespace gx::dlg {
namespace {

using namespace gx::dlg::test;

// Runs typed text through Accept, with index 3 as the starting colour. The same "0" and "256"
// appear with both settings of allow, since only that flag decides whether they are taken.
TEST(ColorPickerRules, TypedColours) {
  struct Case {
    const char16_t* text;
    bool allow;
    bool ok;
    std::int32_t color;
  } cases[] = {
      {u"red", false, true, PaletteColor(1)},
      {u"ltgray", false, true, PaletteColor(9)},
      {u"10,20,30", false, true, 10 | (20 << 8) | (30 << 16)},
      {u"0", true, true, kColorByBlock},
      {u"256", true, true, kColorByLayer},
      {u"0", false, false, 0},
      {u"256", false, false, 0},
      {u"ByLayer", false, false, 0},
      {u"blurple", true, false, 0},
  };
  for (const Case& c : cases) {
    ColorPickerModel m(PaletteColor(3), c.allow, 0xFFFFFF);
    // The text is narrowed character by character for the failure message, which works because the
    // table holds only ASCII.
    EXPECT_EQ(m.Accept(c.text), c.ok) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    // The colour column of a refused row is a filler and is not compared.
    if (c.ok) {
      EXPECT_EQ(m.Color(), c.color);
    }
  }
}

// Checks both directions of the switch, and that the remembered index follows the colour that was
// active when ToTrueColor ran.
TEST(ColorPickerRules, IndexToTrueColourAndBack) {
  ColorPickerModel m(PaletteColor(1), false, 0xFFFFFF);
  m.ToTrueColor();
  EXPECT_EQ(static_cast<std::uint32_t>(m.Color()), PaletteEntry(1));
  // A true colour has no index to explain, so the label is the single space.
  EXPECT_EQ(m.RgbLabel(), u" ");
  m.ToIndexColor();
  EXPECT_EQ(m.Color(), PaletteColor(1));
  EXPECT_EQ(m.FieldText(), u"1");

  // 0x302010 is non-negative and therefore a true colour from the start, so no index has been
  // remembered yet.
  ColorPickerModel t(0x302010, true, 0xFFFFFF);
  t.ToIndexColor();
  EXPECT_EQ(t.Color(), PaletteColor(7));  // the last index starts at 7
  // SetColor does not touch the remembered index, which is still 7 here. The following ToTrueColor
  // replaces it with 256, and that is what brings ByLayer back below.
  t.SetColor(kColorByLayer);
  t.ToTrueColor();
  EXPECT_EQ(t.Color(), 0xFFFFFF);  // ByLayer shows the foreground
  t.ToIndexColor();
  EXPECT_EQ(t.Color(), kColorByLayer);
  EXPECT_EQ(t.FieldText(), u"ByLayer");
}

TEST(ColorPickerRules, RgbLabelOfIndexColours) {
  // Index 7 takes the foreground, read from the low byte up: 0x40 is 64, 0x80 is 128 and 0xFF is
  // 255.
  ColorPickerModel m(PaletteColor(7), false, 0x00FF8040);
  EXPECT_EQ(m.RgbLabel(), u"RGB: 64, 128, 255");
  SetPaletteEntry(1, 0x030201);
  m.SetColor(PaletteColor(1));
  EXPECT_EQ(m.RgbLabel(), u"RGB: 1, 2, 3");
  // The palette entry was changed through a free function and not in the model, so it would
  // outlive this test without the reset.
  ResetPalette();
}

// Checks the cell arithmetic at sizes that divide evenly: (363 - 3) / 24 = 15 and (143 - 3) / 10 =
// 14. The points are written as 2 + column * 15 + 7 and 2 + row * 14 + 7, near the middle of a
// cell.
TEST(ColorPickerRules, CellsAndClicksOnBorders) {
  const auto cells = MainGridCells(363, 143);  // steps 15 x 14
  ASSERT_EQ(cells.size(), 240u);
  // Column 0 from the top: 18, 16, 14, 12, 10, 11, 13, 15, 17, 19.
  EXPECT_EQ(CellAt(cells, 2 + 7, 2 + 7), 18);
  // Row 4 has offset 0, so column 0 shows its base index 10 there.
  EXPECT_EQ(CellAt(cells, 2 + 7, 2 + 4 * 14 + 7), 10);
  // Column 1 starts at 20 and the last row adds 9.
  EXPECT_EQ(CellAt(cells, 2 + 15 + 7, 2 + 9 * 14 + 7), 29);
  // Column 23 starts at 240 and the top row adds 8.
  EXPECT_EQ(CellAt(cells, 2 + 23 * 15 + 7, 2 + 7), 248);
  // The edge between two cells, and a cell's own edge, select nothing.
  EXPECT_EQ(CellAt(cells, 2 + 14, 2 + 7), 0);
  // Column 0 ends at x = 16 and column 1 begins at x = 17. Both comparisons are strict, so neither
  // pixel belongs to a cell.
  EXPECT_EQ(CellAt(cells, 2 + 15, 2 + 7), 0);
  EXPECT_EQ(CellAt(cells, 2 + 7, 2), 0);
  // The steps are (192 - 3) / 9 = 21 across and 18 down, so the lower band spans y = 25 to 42 and
  // the click at y = 40 falls into it.
  const auto small = SmallGridCells(192, 45);
  ASSERT_EQ(small.size(), 15u);
  EXPECT_EQ(CellAt(small, 2 + 5, 5), 1);
  EXPECT_EQ(CellAt(small, 2 + 21 * 8 + 5, 5), 9);
  EXPECT_EQ(CellAt(small, 2 + 5, 45 - 5), 250);
}

// Runs the real dialog over a test window. Remembered dialog places live in a static map, so they
// are cleared to keep one test from moving the dialog of the next.
class ColorPickerDialogTest : public gx::test::WindowApiTest {
 protected:
  void SetUp() override {
    WindowApiTest::SetUp();
    ForgetPlaces();
    ASSERT_EQ(gxWndSetBlock(window, gx::HandleOf(model)), 1);
  }
};

// The steps are handed to WhenModal before DlgSelectColor is called, because that call returns
// only once the dialog has been closed. Control 113 is the text field and button 1 is OK.
TEST_F(ColorPickerDialogTest, TypedTrueColourIsTakenOnOk) {
  WhenModal([&](QWidget* d) {
    Type(d, 113, QStringLiteral("10,20,30"));
    Click(d, 1);
  });
  std::int32_t color = PaletteColor(5);
  EXPECT_TRUE(DlgSelectColor(host.get(), &W(), color, false));
  EXPECT_EQ(color, 10 | (20 << 8) | (30 << 16));
}

// With the last argument false, ByLayer is refused: OK shows a message and leaves the dialog up.
// The state is copied to outer flags because the dialog is gone by the time they are checked.
TEST_F(ColorPickerDialogTest, RefusedTextKeepsTheDialogOpen) {
  bool stillOpen = false;
  bool buttonsOff = false;
  WhenModal([&](QWidget* d) {
    buttonsOff = !Child<QPushButton>(d, 108)->isEnabled() && !Child<QPushButton>(d, 109)->isEnabled();
    Type(d, 113, QStringLiteral("ByLayer"));
    Click(d, 1);
    stillOpen = d->isVisible();
    // The refused OK did not end the dialog, so it has to be cancelled here or DlgSelectColor
    // would not return.
    Click(d, 2);
  });
  std::int32_t color = PaletteColor(5);
  EXPECT_FALSE(DlgSelectColor(host.get(), &W(), color, false));
  EXPECT_TRUE(stillOpen);
  EXPECT_TRUE(buttonsOff);
  EXPECT_EQ(color, PaletteColor(5));
  ASSERT_EQ(boxes.asked.size(), 1u);
  EXPECT_EQ(boxes.asked[0].text, u"Invalid color value");
}

// Starts from the true colour 0x123456, so the click must also turn the result into an index
// colour.
TEST_F(ColorPickerDialogTest, ClickInACellPicksItsIndex) {
  WhenModal([&](QWidget* d) {
    QWidget* grid = Child(d, 105);
    // The cells are computed from the grid's real size, so the test does not depend on how the
    // layout sizes it.
    const auto cells = MainGridCells(grid->width(), grid->height());
    const PaletteCell& c = cells[15];  // column 1, row 5: index 21
    // The middle of the cell keeps clear of the edges, where a click selects nothing.
    QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint((c.left + c.right) / 2, (c.top + c.bottom) / 2));
    EXPECT_EQ(Child<QLineEdit>(d, 113)->text(), QStringLiteral("21"));
    Click(d, 1);
  });
  std::int32_t color = 0x123456;
  EXPECT_TRUE(DlgSelectColor(host.get(), &W(), color, true));
  EXPECT_EQ(color, PaletteColor(21));
}

// With the drawing locked, OK still answers true but the caller's colour stays index 5, although
// "red" is index 1. A true result is therefore no proof that the colour changed.
TEST_F(ColorPickerDialogTest, EditLockAnswersTrueButKeepsTheColour) {
  drawing->SetLocked(true);
  WhenModal([&](QWidget* d) {
    Type(d, 113, QStringLiteral("red"));
    Click(d, 1);
  });
  std::int32_t color = PaletteColor(5);
  EXPECT_TRUE(DlgSelectColor(host.get(), &W(), color, false));
  EXPECT_EQ(color, PaletteColor(5));
}

// Global because the event procedure is a plain function pointer and cannot capture a local.
std::vector<int> g_helpTopics;
void RecordHelp(GXHANDLE record) { g_helpTopics.push_back(gxPropGetInt(record, 12021)); }

// Opens the dialog three times in an order that matters: first with a help procedure, moving the
// dialog before cancelling, then to read the new position, and last without the procedure.
TEST_F(ColorPickerDialogTest, HelpRaisesOneEventAndStaysOpenAndThePlaceIsRemembered) {
  g_helpTopics.clear();
  gxEventSetProc(101, &RecordHelp, 0, nullptr);
  bool helpShown = false, openAfterHelp = false;
  QPoint firstPlace;
  WhenModal([&](QWidget* d) {
    // isVisibleTo asks about the button relative to the dialog, so the answer does not depend on
    // the dialog itself being on screen.
    helpShown = Child(d, 9)->isVisibleTo(d);
    firstPlace = d->pos();
    Click(d, 9);
    openAfterHelp = d->isVisible();
    // The move is followed by Cancel, which shows that the place is kept without OK.
    d->move(33, 44);
    Click(d, 2);
  });
  std::int32_t color = PaletteColor(5);
  EXPECT_FALSE(DlgSelectColor(host.get(), &W(), color, false));
  EXPECT_TRUE(helpShown);
  EXPECT_TRUE(openAfterHelp);
  EXPECT_EQ(g_helpTopics, std::vector<int>{10});
  QPoint secondPlace;
  WhenModal([&](QWidget* d) {
    secondPlace = d->pos();
    QTest::keyClick(d, Qt::Key_Escape);
  });
  EXPECT_FALSE(DlgSelectColor(host.get(), &W(), color, false));
  EXPECT_EQ(secondPlace, QPoint(33, 44));
  // Removes the procedure for the check below and also keeps it from staying registered for later
  // tests.
  gxEventSetProc(101, nullptr, 0, nullptr);

  // Without a host procedure the Help button is hidden.
  bool hidden = false;
  WhenModal([&](QWidget* d) {
    hidden = !Child(d, 9)->isVisibleTo(d);
    Click(d, 2);
  });
  DlgSelectColor(host.get(), &W(), color, false);
  EXPECT_TRUE(hidden);
}

// With nothing selected, command 3081 sets the drawing's current colour. With a line selected,
// command 3086 colours the line, empties the selection and leaves the current fill colour alone.
TEST_F(ColorPickerDialogTest, ColourCommandsColourTheSelectionOrTheDrawing) {
  ShowModelAtUnitScale();
  GxDbLine* line = AddLine({0, 0}, {10, 10});
  WhenModal([&](QWidget* d) {
    Type(d, 113, QStringLiteral("blue"));
    Click(d, 1);
  });
  EXPECT_TRUE(WindowColorDialog(W(), 3081));
  EXPECT_EQ(drawing->curColor, PaletteColor(5));
  model->SelectEntity(line, true);
  WhenModal([&](QWidget* d) {
    Type(d, 113, QStringLiteral("1,2,3"));
    Click(d, 1);
  });
  EXPECT_TRUE(WindowColorDialog(W(), 3086));
  EXPECT_EQ(line->color, 1 | (2 << 8) | (3 << 16));
  EXPECT_TRUE(model->Selection().Entities().empty());
  EXPECT_EQ(drawing->curFillColor, kColorByLayer);
  // No steps are queued for a dialog here: an unknown command must return false without opening
  // one.
  EXPECT_FALSE(WindowColorDialog(W(), 3000));
}

}  // namespace
}  // namespace gx::dlg

#include "engine/view/prompt_services.h"

namespace gx::dlg {
namespace {

// Replaces the file dialog with a scripted one that hands out queued answers and records what it
// was asked.
TEST_F(ColorPickerDialogTest, SavingThePaletteWithoutANameAsksWhereToSave) {
  GxScriptedFileDialog files;
  SetFileDialogService(&files);
  const std::string path = ::testing::TempDir() + "picker_saved.vxp";
  // A file left by an earlier run would let the existence check pass without a save.
  std::remove(path.c_str());
  files.answers.push_back(std::u16string(path.begin(), path.end()));
  EXPECT_EQ(gxColorSavePalette(nullptr, window), 1);
  ASSERT_EQ(files.asked.size(), 1u);
  EXPECT_EQ(files.asked[0].defaultExt, u"vxp");
  EXPECT_TRUE(std::ifstream(path).good());
  files.answers.push_back(std::nullopt);  // cancelled: nothing saved
  EXPECT_EQ(gxColorSavePalette(nullptr, window), 0);
  // The service points at a local object, so it must be unset before that object goes out of
  // scope.
  SetFileDialogService(nullptr);
}

}  // namespace
}  // namespace gx::dlg
