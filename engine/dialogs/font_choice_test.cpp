// The font choice: row texts, sort rules and the opening row, then the dialog.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QApplication>

#include "engine/api/window/window_test_support.h"
#include "engine/dialogs/dialog_test_support.h"
#include "engine/dialogs/font_choice.h"
#include "engine/text/font_registry.h"
#include "engine/view/grid_list.h"

namespace gx::dlg {
namespace {

using namespace gx::dlg::test;

// Two entries differ only in letter case and kind, "Arial" and "arial", and their sizes 1536 and
// 1535 fall on either side of the rounding step. The first flag marks built-in rows, the second
// TrueType rows.
std::vector<GxFontChoice> SampleFonts() {
  return {
      {false, true, u"Arial", u"arial.ttf", 1536},   {false, false, u"arial", u"arial.vxg", 1535},
      {true, false, u"Simplex", u"<embedded>", 0},   {false, false, u"Gothic", u"gothic.vxg", 90000},
      {false, true, u"Bahnschrift", u"bahn.ttf", 5}, {true, false, u"Complex", u"<embedded>", 0},
  };
}

// The star keeps the TrueType "Arial" apart from a vector font of the same name, so a wrong group
// order shows in the list.
std::vector<std::u16string> Names(const FontChoiceModel& m) {
  std::vector<std::u16string> out;
  for (const GxFontChoice& r : m.Rows()) out.push_back(r.name + (r.trueType ? u"*" : u""));
  return out;
}

// Sizes are rounded to the nearest 1024 bytes with halves going up: 1535 is just under 1.5 and
// shows 1K, 1536 is exactly 1.5 and shows 2K.
TEST(FontChoiceRules, SizesShowRoundedKilobytes) {
  const std::pair<std::uint32_t, const char16_t*> cases[] = {
      {1536, u"2K"}, {1535, u"1K"}, {0, u"0K"}, {511, u"0K"}, {512, u"1K"}};
  for (auto [size, text] : cases) {
    GxFontChoice row{false, false, u"F", u"f.vxg", size};
    EXPECT_EQ(FontChoiceModel::CellText(row, FontChoiceModel::kColSize), text) << size;
  }
  GxFontChoice row{false, false, u"F", u"f.vxg", 1};
  EXPECT_EQ(FontChoiceModel::CellText(row, FontChoiceModel::kColFile), u"f.vxg");
  // CellText leaves the name column empty although the row has a name.
  EXPECT_EQ(FontChoiceModel::CellText(row, FontChoiceModel::kColName), u"");
}

TEST(FontChoiceRules, BuiltInThenVectorThenTrueTypeWhenSeparatedAndTheSecondClickReversesAll) {
  // SeparateTypes() hands out a reference to a setting shared by all models, so it is set before
  // sorting and put back to true at the end for the tests that follow.
  FontChoiceModel::SeparateTypes() = true;
  FontChoiceModel m(SampleFonts());
  m.SortBy(FontChoiceModel::kColName);
  EXPECT_EQ(Names(m), (std::vector<std::u16string>{u"Complex", u"Simplex", u"arial", u"Gothic", u"Arial*",
                                                   u"Bahnschrift*"}));
  // A second sort by the same column flips the direction, and the type groups turn round with the
  // names inside them.
  m.SortBy(FontChoiceModel::kColName);
  EXPECT_FALSE(m.Ascending());
  EXPECT_EQ(Names(m), (std::vector<std::u16string>{u"Bahnschrift*", u"Arial*", u"Gothic", u"arial", u"Simplex",
                                                   u"Complex"}));
  FontChoiceModel::SeparateTypes() = false;
  FontChoiceModel mixed(SampleFonts());
  // With the types mixed only the size counts: 0, 0, 5, 1535, 1536, 90000. The two rows of size 0
  // come out by name, not in sample order.
  mixed.SortBy(FontChoiceModel::kColSize);
  EXPECT_EQ(Names(mixed), (std::vector<std::u16string>{u"Complex", u"Simplex", u"Bahnschrift*", u"arial",
                                                       u"Arial*", u"Gothic"}));
  FontChoiceModel::SeparateTypes() = true;
}

TEST(FontChoiceRules, OpeningRowPrefersTheTrueTypeRowOfTheName) {
  // Both rows match "arial" without regard to case, so only the wanted type decides between row 1
  // and row 0. An unknown name opens on row 0.
  FontChoiceModel m({{false, false, u"Arial", u"a.vxg", 1}, {false, true, u"ARIAL", u"a.ttf", 1}});
  EXPECT_EQ(m.InitialRow(u"arial", true), 1);
  EXPECT_EQ(m.InitialRow(u"arial", false), 0);
  EXPECT_EQ(m.InitialRow(u"Nothing", true), 0);
}

class FontChoiceDialogTest : public gx::test::WindowApiTest {
 protected:
  // The list is the grid list: a header of 20 pixels, rows of 18.
  static CQvGridCtrl& G() { return FontChoiceGrid(); }
  static QString Cell(int row, int column) { return QString::fromStdU16String(G().GetRow(row)->GetText(G(), column)); }
  // Reads the rows in display order, so comparing two results shows what a sort did.
  static QStringList Column(int column) {
    QStringList out;
    for (int r = 0; r < G().DisplayCount(); ++r) out << Cell(r, column);
    return out;
  }
  // The x is the middle of the column, after the widths of those before it. The y counts from the
  // first row, so row 2 gives 20 + 36 + 9 = 65; this holds for a list that is not scrolled.
  static QPoint CellPoint(int row, int column) {
    int x = G().GetColumn(column)->width / 2;
    for (int c = 0; c < column; ++c) x += G().GetColumn(c)->width;
    return {x, 20 + row * 18 + 9};
  }
};

// The dialog reopens with the size and column widths it was left with.
TEST_F(FontChoiceDialogTest, TheDialogReopensWithItsSizeAndColumnWidths) {
  std::u16string name = u"Arial";
  bool trueType = true;
  // The handler is set before the call, because DlgSelectFont does not return until the dialog is
  // closed. Button 2 cancels, so the layout has to be kept without OK.
  WhenModal([](QWidget* d) {
    d->resize(610, 520);
    G().GetColumn(1)->SetWidth(177);
    Click(d, 2);
  });
  DlgSelectFont(host.get(), name, trueType);
  QSize size;
  int fileWidth = 0;
  WhenModal([&](QWidget* d) {
    size = d->size();
    fileWidth = G().GetColumn(1)->width;
    Click(d, 2);
  });
  DlgSelectFont(host.get(), name, trueType);
  EXPECT_EQ(size, QSize(610, 520));
  EXPECT_EQ(fileWidth, 177);
}

TEST_F(FontChoiceDialogTest, ArialOpensOnItsTrueTypeRowAndOkReturnsIt) {
  GxFontReg& reg = GxFontReg::Get();
  reg.AddTrueTypeFamily(u"Arial", u"arial.ttf", 1536);
  std::u16string name = u"Arial";
  bool trueType = true;
  QString fileShown;
  WhenModal([&](QWidget* d) {
    // Read while the dialog is open and before any click, so this is the row the dialog chose by
    // itself.
    fileShown = Cell(G().CurrentIndex(), 1);
    Click(d, 901);
  });
  ASSERT_TRUE(DlgSelectFont(host.get(), name, trueType));
  EXPECT_EQ(fileShown, QStringLiteral("arial.ttf"));
  EXPECT_EQ(name, u"Arial");
  EXPECT_TRUE(trueType);
  // Cancel keeps what was given.
  WhenModal([](QWidget* d) { Click(d, 2); });
  name = u"kept";
  EXPECT_FALSE(DlgSelectFont(host.get(), name, trueType));
  EXPECT_EQ(name, u"kept");
}

// The font list is the grid list: a click on the Size header sorts by size, a click
// on a row focuses it, and Enter ends the dialog with it.
TEST_F(FontChoiceDialogTest, TheSizeHeaderSortsAndEnterTakesTheClickedRow) {
  GxFontReg& reg = GxFontReg::Get();
  // The two fonts are ordered one way by name and the other way by size, so the header click must
  // swap them.
  reg.AddTrueTypeFamily(u"Bigface", u"bigface.ttf", 900000);
  reg.AddTrueTypeFamily(u"Smallface", u"smallface.ttf", 1000);
  std::u16string name = u"Bigface";
  bool trueType = true;
  QStringList byName, bySize;
  WhenModal([&](QWidget* d) {
    QWidget* grid = Child(d, 101);
    ASSERT_NE(grid, nullptr);
    byName = Column(1);
    // The y of 10 is the middle of the 20 pixel header; only the x is taken from the cell helper.
    QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(CellPoint(0, 2).x(), 10));
    bySize = Column(1);
    // The row is looked up after the sort, since its position has just changed.
    const int small = static_cast<int>(bySize.indexOf(QStringLiteral("smallface.ttf")));
    ASSERT_GE(small, 0);
    QTest::mouseClick(grid, Qt::LeftButton, {}, CellPoint(small, 1));
    QTest::keyClick(grid, Qt::Key_Return);
  });
  ASSERT_TRUE(DlgSelectFont(host.get(), name, trueType));
  EXPECT_EQ(name, u"Smallface");
  EXPECT_TRUE(trueType);
  // Only the relative order is compared, so other fonts in the registry do not matter.
  EXPECT_LT(byName.indexOf(QStringLiteral("bigface.ttf")), byName.indexOf(QStringLiteral("smallface.ttf")));
  EXPECT_GT(bySize.indexOf(QStringLiteral("bigface.ttf")), bySize.indexOf(QStringLiteral("smallface.ttf")));
}

}  // namespace
}  // namespace gx::dlg
