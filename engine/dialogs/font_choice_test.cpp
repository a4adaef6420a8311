// The font choice: row texts, sort rules and the opening row, then the dialog.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QHeaderView>
#include <QTableWidget>

#include "engine/api/window/window_test_support.h"
#include "engine/dialogs/dialog_test_support.h"
#include "engine/dialogs/font_choice.h"
#include "engine/text/font_registry.h"

namespace gx::dlg {
namespace {

using namespace gx::dlg::test;

std::vector<GxFontChoice> SampleFonts() {
  return {
      {false, true, u"Arial", u"arial.ttf", 1536},   {false, false, u"arial", u"arial.vxg", 1535},
      {true, false, u"Simplex", u"<embedded>", 0},   {false, false, u"Gothic", u"gothic.vxg", 90000},
      {false, true, u"Bahnschrift", u"bahn.ttf", 5}, {true, false, u"Complex", u"<embedded>", 0},
  };
}

std::vector<std::u16string> Names(const FontChoiceModel& m) {
  std::vector<std::u16string> out;
  for (const GxFontChoice& r : m.Rows()) out.push_back(r.name + (r.trueType ? u"*" : u""));
  return out;
}

TEST(FontChoiceRules, SizesShowRoundedKilobytes) {
  const std::pair<std::uint32_t, const char16_t*> cases[] = {
      {1536, u"2K"}, {1535, u"1K"}, {0, u"0K"}, {511, u"0K"}, {512, u"1K"}};
  for (auto [size, text] : cases) {
    GxFontChoice row{false, false, u"F", u"f.vxg", size};
    EXPECT_EQ(FontChoiceModel::CellText(row, FontChoiceModel::kColSize), text) << size;
  }
  GxFontChoice row{false, false, u"F", u"f.vxg", 1};
  EXPECT_EQ(FontChoiceModel::CellText(row, FontChoiceModel::kColFile), u"f.vxg");
  EXPECT_EQ(FontChoiceModel::CellText(row, FontChoiceModel::kColName), u"");
}

TEST(FontChoiceRules, BuiltInThenVectorThenTrueTypeWhenSeparatedAndTheSecondClickReversesAll) {
  FontChoiceModel::SeparateTypes() = true;
  FontChoiceModel m(SampleFonts());
  m.SortBy(FontChoiceModel::kColName);
  EXPECT_EQ(Names(m), (std::vector<std::u16string>{u"Complex", u"Simplex", u"arial", u"Gothic", u"Arial*",
                                                   u"Bahnschrift*"}));
  m.SortBy(FontChoiceModel::kColName);
  EXPECT_FALSE(m.Ascending());
  EXPECT_EQ(Names(m), (std::vector<std::u16string>{u"Bahnschrift*", u"Arial*", u"Gothic", u"arial", u"Simplex",
                                                   u"Complex"}));
  FontChoiceModel::SeparateTypes() = false;
  FontChoiceModel mixed(SampleFonts());
  mixed.SortBy(FontChoiceModel::kColSize);
  EXPECT_EQ(Names(mixed), (std::vector<std::u16string>{u"Complex", u"Simplex", u"Bahnschrift*", u"arial",
                                                       u"Arial*", u"Gothic"}));
  FontChoiceModel::SeparateTypes() = true;
}

TEST(FontChoiceRules, OpeningRowPrefersTheTrueTypeRowOfTheName) {
  FontChoiceModel m({{false, false, u"Arial", u"a.vxg", 1}, {false, true, u"ARIAL", u"a.ttf", 1}});
  EXPECT_EQ(m.InitialRow(u"arial", true), 1);
  EXPECT_EQ(m.InitialRow(u"arial", false), 0);
  EXPECT_EQ(m.InitialRow(u"Nothing", true), 0);
}

class FontChoiceDialogTest : public gx::test::WindowApiTest {};

// The dialog reopens with the size and column widths it was left with.
TEST_F(FontChoiceDialogTest, TheDialogReopensWithItsSizeAndColumnWidths) {
  std::u16string name = u"Arial";
  bool trueType = true;
  WhenModal([](QWidget* d) {
    d->resize(610, 520);
    Child<QTableWidget>(d, 101)->setColumnWidth(1, 177);
    Click(d, 2);
  });
  DlgSelectFont(host.get(), name, trueType);
  QSize size;
  int fileWidth = 0;
  WhenModal([&](QWidget* d) {
    size = d->size();
    fileWidth = Child<QTableWidget>(d, 101)->columnWidth(1);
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
    auto* grid = Child<QTableWidget>(d, 101);
    fileShown = grid->item(grid->currentRow(), 1)->text();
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

}  // namespace
}  // namespace gx::dlg
