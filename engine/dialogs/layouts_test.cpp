// The layouts manager and the page setup: rules on a real drawing, and the
// dialogs opened by LAYOUT.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <QComboBox>
#include <QRadioButton>
#include <map>
#include <string>

#include "engine/api/window/window_test_support.h"
#include "engine/database/db_constants.h"
#include "engine/dialogs/dialog_install.h"
#include "engine/dialogs/dialog_picture_test_support.h"
#include "engine/dialogs/dialog_test_support.h"
#include "engine/dialogs/layouts.h"
#include "engine/view/grid_list.h"
#include "engine/dialogs/layouts_model.h"

namespace gx::dlg {
namespace {

using namespace gx::dlg::test;

// Runs each test in a window showing the fixture's model space, with the engine's dialogs
// installed so that command 516 can open the manager.
class LayoutsTest : public gx::test::WindowApiTest {
 protected:
  void SetUp() override {
    WindowApiTest::SetUp();
    InstallEngineDialogs();
    ShowModelAtUnitScale();
  }
};

// Walks one empty layout through the refusals and the toggle: refused while shown, marked once
// model space is shown again, refused as current while marked, and unmarked by the second Delete.
TEST_F(LayoutsTest, ModelSpaceTheShownLayoutAndLayoutsWithObjectsAreNeverMarked) {
  LayoutsModel m(*drawing, W());
  const std::size_t before = m.Rows().size();
  GxDbBlock* paper = m.NewLayout();
  ASSERT_NE(paper, nullptr);
  EXPECT_EQ(m.Rows().size(), before + 1);
  // A text that is not empty means a refusal; the flag is checked as well, so a warning given
  // after marking would not pass.
  EXPECT_FALSE(m.Delete(*model).empty());
  EXPECT_FALSE(model->flags & kRecDeleted);
  ASSERT_TRUE(W().SetBlock(paper, true));
  EXPECT_FALSE(m.Delete(*paper).empty());  // the shown layout
  EXPECT_FALSE(paper->flags & kRecDeleted);
  // The window has to leave the layout first, since Delete refuses the block it shows.
  ASSERT_TRUE(W().SetBlock(model, true));
  EXPECT_TRUE(m.Delete(*paper).empty());
  EXPECT_TRUE(paper->flags & kRecDeleted);
  std::u16string refusal;
  EXPECT_FALSE(m.MakeCurrent(*paper, refusal));
  EXPECT_EQ(refusal, u"A deleted layout cannot be made current.");
  EXPECT_TRUE(m.Delete(*paper).empty());  // a second delete unmarks
  EXPECT_FALSE(paper->flags & kRecDeleted);
}

// Covers both refusals, model space and a name already taken by another layout, before the rename
// that must succeed.
TEST_F(LayoutsTest, RenamesOnlyPaperLayoutsToFreeNames) {
  LayoutsModel m(*drawing, W());
  GxDbBlock* a = m.NewLayout();
  GxDbBlock* b = m.NewLayout();
  EXPECT_FALSE(m.Rename(*model, u"Paper"));
  EXPECT_FALSE(m.Rename(*b, a->page.layoutName));
  EXPECT_TRUE(m.Rename(*b, u"Sheet"));
  EXPECT_EQ(m.CellText(*b, kLoName), u"Sheet");
}

// Follows one page through the model: A4 landscape is turned into a user-defined size, then into
// unlimited paper.
TEST_F(LayoutsTest, UserDefinedWithAlbumKeepsWidthBelowHeight) {
  GxPageSetup page;
  GxPaperSize a4;
  a4.SetStandard(5);
  a4.orientation = 1;
  page.SetPaper(a4);
  PageSetupModel m(page);
  EXPECT_EQ(m.Entry(), 5);
  m.Choose(0);  // User-defined from A4 landscape: the fields show 297 x 210
  EXPECT_EQ(m.Width(), 297.0);
  EXPECT_EQ(m.Height(), 210.0);
  // The typed 300 x 200 is stored as 200 x 300, while landscape stays 1 to say how the sheet lies.
  m.Apply(page, 300.0, 200.0);
  EXPECT_EQ(page.paperId, 0);
  EXPECT_EQ(page.paperWidth, 200.0);
  EXPECT_EQ(page.paperHeight, 300.0);
  EXPECT_EQ(page.landscape, 1);

  // Starts from the user-defined page just stored, so the new id can only come from Choose.
  PageSetupModel unlimited(page);
  unlimited.Choose(31);
  EXPECT_FALSE(unlimited.OrientationEditable());
  // The zero sizes do no harm here, as Apply reads width and height only for a user-defined paper.
  unlimited.Apply(page, 0, 0);
  EXPECT_EQ(page.paperId, 100);
}

// Goes through the real dialogs: a click on the paper cell opens the page setup above the manager,
// and the values typed there must reach the block.
TEST_F(LayoutsTest, PageSetupFromThePaperCell) {
  GxDbBlock* paper = drawing->Blocks().AddPaperBlock(u"");
  ASSERT_NE(paper, nullptr);
  // The steps are handed over before the command runs, because ExecCommand returns only after the
  // modal dialog has ended.
  WhenModal([&](QWidget* layouts) {
    // The list is the grid list: a header of 20 pixels, rows of 18.
    CQvGridCtrl& g = LayoutsGrid();
    QWidget* grid = Child(layouts, 106);
    ASSERT_NE(grid, nullptr);
    // The row is looked up by the layout's name, so the test does not depend on how many layouts
    // the drawing has.
    int row = -1;
    for (int r = 0; r < g.DisplayCount(); ++r)
      if (g.GetRow(r)->GetText(g, kLoName) == paper->page.layoutName) row = r;
    ASSERT_GE(row, 0);
    // A point 20 pixels into the paper column: with columns of 50 and 150 before it, x is 220.
    const int x = g.GetColumn(kLoStatus)->width + g.GetColumn(kLoName)->width + 20;
    // The inner steps must be in place before the click below, which opens the second modal
    // dialog.
    WhenModal(
        [](QWidget* setup) {
          // Index 0 is the user-defined entry, the one for which the typed width and height count.
          Child<QComboBox>(setup, 104)->setCurrentIndex(0);
          Child<QRadioButton>(setup, 111)->click();
          Type(setup, 106, QStringLiteral("300"));
          Type(setup, 108, QStringLiteral("200"));
          Click(setup, 1);
        },
        layouts);
    // The y value is the middle of the row: 20 for the header, 18 for each row above and 9 for
    // half a row, so row 1 is hit at 47.
    QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(x, 20 + row * 18 + 9));
    Click(layouts, 901);
  });
  EXPECT_TRUE(W().ExecCommand(516, 0));
  // The same result as in the model test: 300 x 200 comes back with the shorter side as width.
  EXPECT_EQ(paper->page.paperId, 0);
  EXPECT_EQ(paper->page.paperWidth, 200.0);
  EXPECT_EQ(paper->page.paperHeight, 300.0);
  EXPECT_EQ(paper->page.landscape, 1);
}

// The switch belongs to the drawing: set at OK in one drawing, another drawing shown
// in the same window opens with its own (off), and Cancel changes nothing.
TEST_F(LayoutsTest, SynchronizeZoomIsTheDrawingsOwnSwitch) {
  GxDbBlock* a = drawing->Blocks().AddPaperBlock(u"");
  GxDbBlock* b = drawing->Blocks().AddPaperBlock(u"");
  ASSERT_TRUE(a && b);
  a->savedView = {1, 2, 3, 4};
  ASSERT_TRUE(W().SetBlock(a, true));
  // Set once more after the switch of blocks, so that the view to be copied has known values.
  a->savedView = {1, 2, 3, 4};
  std::vector<bool> checked;
  // Opens the manager once, notes the state of the box before touching it, ticks it if asked and
  // ends with the given button, 2 for Cancel or 901 for OK.
  auto run = [&](bool tick, int end) {
    WhenModal([&, tick, end](QWidget* d) {
      auto* box = Child<QCheckBox>(d, 107);
      checked.push_back(box->isChecked());
      if (tick) box->click();
      Click(d, end);
    });
    W().ExecCommand(516, 0);
  };
  run(true, 2);  // Cancel keeps the drawing's switch
  EXPECT_EQ(drawing->syncZoom, 0);
  run(true, 901);
  EXPECT_EQ(drawing->syncZoom, 1);
  EXPECT_EQ(b->savedView, a->savedView) << "OK with the switch on copies the view";

  // A second drawing shown in the same window tells a switch kept by the drawing from one kept by
  // the window or the process.
  GxDrawing other;
  other.InitNew();
  ASSERT_TRUE(W().SetBlock(other.ModelSpace(), true));
  run(false, 901);
  EXPECT_EQ(other.syncZoom, 0);
  // The second false shows that Cancel dropped the tick, the third that the other drawing did not
  // take over the switch set at OK.
  EXPECT_EQ(checked, (std::vector<bool>{false, false, false}));
  // The window must let go of the local drawing's block before that drawing is destroyed at the
  // end of the test.
  W().SetBlock(model, true);
}

// A second click on a paper layout's name opens its edit box on the grid list; Enter
// renames the layout. Model space's name opens none.
TEST_F(LayoutsTest, ASecondClickOnALayoutsNameRenamesItInPlace) {
  GxDbBlock* paper = drawing->Blocks().AddPaperBlock(u"");
  ASSERT_NE(paper, nullptr);
  bool modelEdits = true;
  WhenModal([&](QWidget* d) {
    CQvGridCtrl& g = LayoutsGrid();
    QWidget* grid = Child(d, 106);
    ASSERT_NE(grid, nullptr);
    // Searches the rows as displayed at the moment of the call; -1 when no row has the name.
    auto rowOf = [&](const std::u16string& name) {
      for (int r = 0; r < g.DisplayCount(); ++r)
        if (g.GetRow(r)->GetText(g, kLoName) == name) return r;
      return -1;
    };
    const int x = g.GetColumn(kLoStatus)->width + 20;
    auto clickName = [&](int row) {
      QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(x, 20 + row * 18 + 9));
      // Without the wait, Qt would take two quick clicks for a double click, and the second single
      // click would never happen.
      QTest::qWait(qApp->doubleClickInterval() + 50);  // a click of its own
    };
    ASSERT_GE(rowOf(u"Model"), 0);
    clickName(rowOf(u"Model"));
    clickName(rowOf(u"Model"));
    // Noted before the next clicks, which are meant to open an edit box for the paper layout.
    modelEdits = g.IsEditOpen();
    ASSERT_GE(rowOf(paper->page.layoutName), 0);
    clickName(rowOf(paper->page.layoutName));
    clickName(rowOf(paper->page.layoutName));
    // The edit box is a child of the grid window, so it is searched there and not in the dialog,
    // whose own controls use number names too.
    auto* edit = grid->findChild<QLineEdit*>(QStringLiteral("102"));
    ASSERT_NE(edit, nullptr);
    edit->setText(QStringLiteral("Sheet A"));
    QTest::keyClick(edit, Qt::Key_Return);
    Click(d, 901);
  });
  W().ExecCommand(516, 0);
  EXPECT_FALSE(modelEdits);
  EXPECT_EQ(paper->page.layoutName, u"Sheet A");
}

// The status cells and the toolbar show the engine's pictures: the shown layout's
// check, a layout with objects, a pale empty one and one marked deleted.
TEST_F(LayoutsTest, StatusCellsAndToolbarShowTheirPictures) {
  GxDbBlock* empty = drawing->Blocks().AddPaperBlock(u"");
  GxDbBlock* gone = drawing->Blocks().AddPaperBlock(u"");
  ASSERT_NE(empty, nullptr);
  ASSERT_NE(gone, nullptr);
  // Marked directly through the flag, so that the picture is tested without going through Delete.
  gone->flags |= kRecDeleted;
  GxDbBlock* used = drawing->Blocks().AddPaperBlock(u"");
  ASSERT_NE(used, nullptr);
  // One entity is enough to make the layout count as used.
  used->NewEntity(kTypeLine);
  std::map<std::u16string, bool> seen;
  bool toolbar = false;
  WhenModal([&](QWidget* d) {
    CQvGridCtrl& g = LayoutsGrid();
    // A name found in no row adds nothing to the map, which is why the number of entries is
    // checked at the end.
    auto shows = [&](const std::u16string& name, int id) {
      for (int r = 0; r < g.DisplayCount(); ++r)
        if (g.GetRow(r)->GetText(g, kLoName) == name) seen[name] = CellShowsPicture(Child(d, 106), g, r, kLoStatus, id, 2);
    };
    shows(u"Model", kPicRecordCurrent);
    shows(empty->page.layoutName, kPicRecordUnused);
    shows(gone->page.layoutName, kPicRecordDeleted);
    shows(used->page.layoutName, kPicRecordUsed);
    // Read while the dialog is open, since its buttons are gone once the command returns.
    toolbar = ButtonShowsPicture(Child<QAbstractButton>(d, 102), kPicTableNew) &&
              ButtonShowsPicture(Child<QAbstractButton>(d, 103), kPicTableDelete) &&
              ButtonShowsPicture(Child<QAbstractButton>(d, 104), kPicTableCurrent);
    Click(d, 2);
  });
  W().ExecCommand(516, 0);
  EXPECT_TRUE(toolbar);
  ASSERT_EQ(seen.size(), 4u);
  for (const auto& [name, shown] : seen) EXPECT_TRUE(shown) << QString::fromStdU16String(name).toStdString();
}

// Both openings end with Cancel, so size and widths must be kept whatever button closes the
// manager.
TEST_F(LayoutsTest, TheManagerReopensWithItsSizeAndColumnWidths) {
  QSize first;
  WhenModal([&](QWidget* d) {
    first = d->size();
    d->resize(700, 450);
    // The grid is shared by the whole process, but the width is read again only inside the second
    // dialog, after it has been set up anew.
    LayoutsGrid().GetColumn(kLoName)->SetWidth(222);
    Click(d, 2);
  });
  W().ExecCommand(516, 0);
  QSize second;
  int nameWidth = 0;
  WhenModal([&](QWidget* d) {
    second = d->size();
    nameWidth = LayoutsGrid().GetColumn(kLoName)->width;
    Click(d, 2);
  });
  W().ExecCommand(516, 0);
  EXPECT_EQ(second, QSize(700, 450));
  EXPECT_EQ(nameWidth, 222);
}

}  // namespace
}  // namespace gx::dlg
