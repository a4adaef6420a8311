// The linetype choice: candidates and sort rules, then the dialog.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTableWidget>

#include "engine/api/window/window_test_support.h"
#include "engine/database/layer_tables.h"
#include "engine/dialogs/dialog_test_support.h"
#include "engine/dialogs/linetype_choice.h"
#include "engine/dialogs/preview_frame.h"
#include "engine/entities/line.h"
#include "engine/database/block.h"

namespace gx::dlg {
namespace {

using namespace gx::dlg::test;

class LinetypeChoiceTest : public gx::test::WindowApiTest {
 protected:
  void SetUp() override {
    gx::test::WindowApiTest::SetUp();
    ShowModelAtUnitScale();
    dashed = drawing->Linetypes().Add(u"dashed", u"1,-1", u"B dash");
    gone = drawing->Linetypes().Add(u"Gone", u"1,-2", u"A gone");
    gone->flags |= kRecDeleted;
    border = drawing->Linetypes().Add(u"Border", u"2,-1", u"C border");
  }
  QStringList Column(QTableWidget* g, int c) {
    QStringList out;
    for (int r = 0; r < g->rowCount(); ++r) out << g->item(r, c)->text();
    return out;
  }
  GxDbLinetype* dashed = nullptr;
  GxDbLinetype* gone = nullptr;
  GxDbLinetype* border = nullptr;
};

TEST_F(LinetypeChoiceTest, ByBlockByLayerAndDeletedAreNotCandidates) {
  const std::vector<GxDbLinetype*> c = LinetypeCandidates(*drawing);
  for (GxDbLinetype* lt : c) {
    EXPECT_LT(lt->LinetypeKind(), 2) << std::string(lt->Name().begin(), lt->Name().end());
    EXPECT_NE(lt, gone);
  }
  EXPECT_NE(std::find(c.begin(), c.end(), dashed), c.end());
  EXPECT_LT(CompareLinetypeRows(*border, *dashed, 0, true), 0);  // 'B' before 'd': code units
  EXPECT_GT(CompareLinetypeRows(*border, *dashed, 1, true), 0);
  EXPECT_LT(CompareLinetypeRows(*border, *dashed, 1, false), 0);
}

TEST_F(LinetypeChoiceTest, ByLayerShowsNoRowOkReturnsItAndAClickChooses) {
  GxDbLinetype* byLayer = drawing->Linetypes().FirstOfKind(3);
  ASSERT_NE(byLayer, nullptr);
  GxDbLinetype* lt = byLayer;
  bool helpHidden = false;
  WhenModal([&](QWidget* d) {
    auto* grid = Child<QTableWidget>(d, 102);
    EXPECT_FALSE(grid->selectionModel()->hasSelection());
    helpHidden = !Child(d, 9)->isVisible();
    Click(d, 901);
  });
  ASSERT_TRUE(DlgSelectLinetype(host.get(), &W(), lt));
  EXPECT_EQ(lt, byLayer);
  EXPECT_TRUE(helpHidden);

  QStringList names, descending;
  WhenModal([&](QWidget* d) {
    auto* grid = Child<QTableWidget>(d, 102);
    names = Column(grid, 0);
    grid->horizontalHeader()->sectionClicked(0);
    descending = Column(grid, 0);
    const int row = static_cast<int>(descending.indexOf(QStringLiteral("Border")));
    grid->cellClicked(row, 1);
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
    Child<QTableWidget>(d, 102)->cellClicked(0, 0);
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
    auto* grid = Child<QTableWidget>(d, 102);
    grid->setFocus();
    const int row = static_cast<int>(Column(grid, 0).indexOf(QStringLiteral("Border")));
    grid->setCurrentCell(row, 0);
    look(d);
    Click(d, 901);
  });
  ASSERT_TRUE(DlgSelectLinetype(host.get(), &W(), lt));
  EXPECT_EQ(lt, dashed) << "moving the selection chooses nothing";
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_DOUBLE_EQ(seen[0].first, 8 * 2.0);
  EXPECT_EQ(seen[0].second, dashed->Definition());
  EXPECT_DOUBLE_EQ(seen[1].first, 8 * 3.0);
  EXPECT_EQ(seen[1].second, border->Definition());
}

// The grid's column widths are kept for the next opening.
TEST_F(LinetypeChoiceTest, TheColumnWidthsAreKeptForTheNextOpening) {
  GxDbLinetype* lt = dashed;
  WhenModal([](QWidget* d) {
    Child<QTableWidget>(d, 102)->setColumnWidth(1, 123);
    Click(d, 2);
  });
  DlgSelectLinetype(host.get(), &W(), lt);
  int width = 0;
  WhenModal([&](QWidget* d) {
    width = Child<QTableWidget>(d, 102)->columnWidth(1);
    Click(d, 2);
  });
  DlgSelectLinetype(host.get(), &W(), lt);
  EXPECT_EQ(width, 123);
}

}  // namespace
}  // namespace gx::dlg
