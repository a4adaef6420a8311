// The linetype choice: candidates and sort rules, then the dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "engine/api/window/window_test_support.h"
#include "engine/database/layer_tables.h"
#include "engine/dialogs/dialog_test_support.h"
#include "engine/dialogs/linetype_choice.h"
#include "engine/dialogs/preview_frame.h"
#include "engine/entities/line.h"
#include "engine/database/block.h"
#include "engine/view/grid_list.h"

namespace gx::dlg {
namespace {

using namespace gx::dlg::test;

// Adds three linetypes to the fixture's drawing, one of them marked deleted. Border and dashed are
// chosen so that their names and descriptions sort in opposite ways: "Border" before "dashed", but
// "B dash" before "C border".
class LinetypeChoiceTest : public gx::test::WindowApiTest {
 protected:
  void SetUp() override {
    gx::test::WindowApiTest::SetUp();
    ShowModelAtUnitScale();
    dashed = drawing->Linetypes().Add(u"dashed", u"1,-1", u"B dash");
    gone = drawing->Linetypes().Add(u"Gone", u"1,-2", u"A gone");
    // Only the flag is set, so the linetype is still in the table and has to be filtered out by
    // the candidates.
    gone->flags |= kRecDeleted;
    border = drawing->Linetypes().Add(u"Border", u"2,-1", u"C border");
  }
  // The list is the grid list: a header of 20 pixels, rows of 18.
  static CQvGridCtrl& G() { return LinetypeChoiceGrid(); }
  // Texts of one column in the order displayed, so it also shows the effect of sorting.
  static QStringList Column(int c) {
    QStringList out;
    for (int r = 0; r < G().DisplayCount(); ++r) out << QString::fromStdU16String(G().GetRow(r)->GetText(G(), c));
    return out;
  }
  // A point inside a cell: 10 pixels into the column, in the middle of the row. Row 2 of column 1
  // with a first column of 150 gives (160, 65).
  static QPoint CellAt(int row, int column) {
    const int x = column == 0 ? 10 : G().GetColumn(0)->width + 10;
    return {x, 20 + row * 18 + 9};
  }
  GxDbLinetype* dashed = nullptr;
  GxDbLinetype* gone = nullptr;
  GxDbLinetype* border = nullptr;
};

// Checks the candidates and the comparison directly, without opening a dialog.
TEST_F(LinetypeChoiceTest, ByBlockByLayerAndDeletedAreNotCandidates) {
  const std::vector<GxDbLinetype*> c = LinetypeCandidates(*drawing);
  for (GxDbLinetype* lt : c) {
    EXPECT_LT(lt->LinetypeKind(), 2) << std::string(lt->Name().begin(), lt->Name().end());
    EXPECT_NE(lt, gone);
  }
  EXPECT_NE(std::find(c.begin(), c.end(), dashed), c.end());
  EXPECT_LT(CompareLinetypeRows(*border, *dashed, 0, true), 0);  // 'B' before 'd': code units
  // The same pair turns round in the description column, which shows that the column argument is
  // used; the next line turns it back by descending order.
  EXPECT_GT(CompareLinetypeRows(*border, *dashed, 1, true), 0);
  EXPECT_LT(CompareLinetypeRows(*border, *dashed, 1, false), 0);
}

// Opens the dialog three times with the same variable: OK without a click, OK after a click, and
// closing after a click.
TEST_F(LinetypeChoiceTest, ByLayerShowsNoRowOkReturnsItAndAClickChooses) {
  // ByLayer is not listed, so it shows that a given linetype comes back from OK without having a
  // row.
  GxDbLinetype* byLayer = drawing->Linetypes().FirstOfKind(3);
  ASSERT_NE(byLayer, nullptr);
  GxDbLinetype* lt = byLayer;
  bool helpHidden = false;
  WhenModal([&](QWidget* d) {
    ASSERT_NE(Child(d, 102), nullptr);
    EXPECT_EQ(G().CurrentRow(), nullptr);
    // Noted inside the dialog and checked later, because the button no longer exists after the
    // call.
    helpHidden = !Child(d, 9)->isVisible();
    Click(d, 901);
  });
  ASSERT_TRUE(DlgSelectLinetype(host.get(), &W(), lt));
  EXPECT_EQ(lt, byLayer);
  EXPECT_TRUE(helpHidden);

  QStringList names, descending;
  WhenModal([&](QWidget* d) {
    QWidget* grid = Child(d, 102);
    names = Column(0);
    // The y of 10 lies in the 20 pixel header. The list opens sorted by name ascending, so one
    // click there turns it to descending.
    QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(10, 10));  // the name header
    descending = Column(0);
    // The row is searched in the new order, as the click on the header has moved it.
    const int row = static_cast<int>(descending.indexOf(QStringLiteral("Border")));
    // Clicks the description cell on purpose: a click in either column chooses the row.
    QTest::mouseClick(grid, Qt::LeftButton, {}, CellAt(row, 1));
    Click(d, 901);
  });
  ASSERT_TRUE(DlgSelectLinetype(host.get(), &W(), lt));
  EXPECT_EQ(lt, border);
  EXPECT_FALSE(names.contains(QStringLiteral("Gone")));
  EXPECT_LT(names.indexOf(QStringLiteral("Border")), names.indexOf(QStringLiteral("dashed")));
  QStringList reversed = names;
  std::reverse(reversed.begin(), reversed.end());
  EXPECT_EQ(descending, reversed);

  WhenModal([&](QWidget* d) {
    // The click alone changes only the dialog's own choice; closing must drop it, so lt remains
    // Border.
    QTest::mouseClick(Child(d, 102), Qt::LeftButton, {}, CellAt(0, 0));
    d->close();
  });
  EXPECT_FALSE(DlgSelectLinetype(host.get(), &W(), lt));
  EXPECT_EQ(lt, border);
}

// The preview draws one line eight patterns long in the linetype under the
// selection, also while the keyboard moves it without choosing.
TEST_F(LinetypeChoiceTest, ThePreviewShowsTheLinetypeUnderTheSelection) {
  GxDbLinetype* lt = dashed;
  std::vector<std::pair<double, std::u16string>> seen;
  // Notes the length and the pattern of the preview line as they are at that moment, since the
  // same line is reshaped for the next selection.
  auto look = [&](QWidget* d) {
    auto* frame = dynamic_cast<PreviewFrame*>(Child(d, 103));
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->Shown(), nullptr);
    EXPECT_NE(frame->Shown()->Drawing(), drawing.get()) << "a drawing of its own";
    auto* line = dynamic_cast<GxDbLine*>(frame->Shown()->FirstEntity());
    ASSERT_NE(line, nullptr);
    const GxDbLinetype* shown = line->linetype;
    seen.emplace_back(line->x2 - line->x1, shown ? shown->Definition() : u"");
  };
  WhenModal([&](QWidget* d) {
    look(d);
    QWidget* grid = Child(d, 102);
    // The key events are meant for the list, so it takes the focus first.
    grid->setFocus();
    // From "dashed" the keys go up to "Border" (names by code units: "Border" first).
    const int from = static_cast<int>(Column(0).indexOf(QStringLiteral("dashed")));
    const int to = static_cast<int>(Column(0).indexOf(QStringLiteral("Border")));
    ASSERT_LT(to, from);
    // One key press for each row between the two, so the test holds with other linetypes in
    // between.
    for (int i = to; i < from; ++i) QTest::keyClick(grid, Qt::Key_Up);
    EXPECT_EQ(G().CurrentRow(), G().GetRow(to));
    look(d);
    Click(d, 901);
  });
  ASSERT_TRUE(DlgSelectLinetype(host.get(), &W(), lt));
  // The selection has moved to Border, yet only a click would have replaced the given linetype.
  EXPECT_EQ(lt, dashed) << "moving the selection chooses nothing";
  ASSERT_EQ(seen.size(), 2u);
  // The pattern 1,-1 is 2 long and gives 16; Border's 2,-1 is 3 long and gives 24.
  EXPECT_DOUBLE_EQ(seen[0].first, 8 * 2.0);
  EXPECT_EQ(seen[0].second, dashed->Definition());
  EXPECT_DOUBLE_EQ(seen[1].first, 8 * 3.0);
  EXPECT_EQ(seen[1].second, border->Definition());
}

// The grid's column widths are kept for the next opening.
TEST_F(LinetypeChoiceTest, TheColumnWidthsAreKeptForTheNextOpening) {
  GxDbLinetype* lt = dashed;
  WhenModal([](QWidget* d) {
    G().GetColumn(1)->SetWidth(123);
    Click(d, 2);
  });
  DlgSelectLinetype(host.get(), &W(), lt);
  int width = 0;
  WhenModal([&](QWidget* d) {
    // The second opening removes and adds the columns again, so 123 can only come from the
    // remembered widths and not from the column changed before.
    width = G().GetColumn(1)->width;
    Click(d, 2);
  });
  DlgSelectLinetype(host.get(), &W(), lt);
  EXPECT_EQ(width, 123);
}

}  // namespace
}  // namespace gx::dlg
