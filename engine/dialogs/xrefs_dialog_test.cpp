// The external references dialog opened by its one-shot id: the list's order and
// the delete operation of its context menu.

#include "engine/dialogs/xrefs_dialog.h"

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QApplication>
#include <QImage>
#include <QTest>
#include <QTemporaryDir>
#include <vector>

#include "engine/commands/command_test_support.h"
#include "engine/dialogs/dialog_install.h"
#include "engine/dialogs/dialog_test_support.h"
#include "engine/entities/line.h"
#include "engine/raster/xref.h"
#include "engine/view/grid_list.h"

namespace gx::dlg {
namespace {

namespace dt = gx::dlg::test;
using dt::Child;
using dt::WhenModal;

class XrefsDialogTest : public CommandTest {
 protected:
  void SetUp() override {
    // The list of external files is the process's: files left there by earlier
    // drawings, no longer shown by any reference, go before this drawing lists its own.
    GxXrefDrw::PurgeUnused();
    CommandTest::SetUp();
    InstallEngineDialogs();
    Show();
  }
  void Refs(const char16_t* path, int n) {
    for (int i = 0; i < n; ++i) ASSERT_NE(AddXref(ms, path, {0, 0}, 1, 1, 0), nullptr);
  }
  // The list is the grid list: a header of 20 pixels, rows of 18.
  static CQvGridCtrl& G() { return XrefsGrid(); }
  static QString Cell(int row, int column) { return QString::fromStdU16String(G().GetRow(row)->GetText(G(), column)); }
  static QStringList Column(int column) {
    QStringList out;
    for (int r = 0; r < G().DisplayCount(); ++r) out << Cell(r, column);
    return out;
  }
  static int RowNamed(const QString& name) { return static_cast<int>(Column(0).indexOf(name)); }
  static QPoint RowPoint(int row) { return {10, 20 + row * 18 + 9}; }
};

TEST_F(XrefsDialogTest, CounterSortsNumericallyAndDeleteReportsTheErasedCount) {
  Refs(u"/missing/a_ten.vxl", 10);
  Refs(u"/missing/b_two.vxl", 2);
  Refs(u"/missing/c_three.vxl", 3);
  QStringList byCounter, byCounterDown, afterDelete;
  QString statusText;
  WhenModal([&](QWidget* d) {
    QWidget* grid = Child(d, 101);
    ASSERT_NE(grid, nullptr);
    statusText = Cell(0, 1);
    // The counter's header, clicked once and then again.
    const QPoint header(G().GetColumn(0)->width + G().GetColumn(1)->width + 10, 10);
    QTest::mouseClick(grid, Qt::LeftButton, {}, header);
    byCounter = Column(2);
    QTest::qWait(qApp->doubleClickInterval() + 50);  // a click of its own
    QTest::mouseClick(grid, Qt::LeftButton, {}, header);
    byCounterDown = Column(2);
    // Delete the reference of three entities through the row's menu.
    const int row = RowNamed(QStringLiteral("c_three.vxl"));
    ASSERT_GE(row, 0);
    menu.answers = {4};
    boxes.answers = {gx::kIdYes, gx::kIdOk};
    QTest::mouseClick(grid, Qt::RightButton, {}, RowPoint(row));
    afterDelete = Column(0);
    d->close();
  });
  win->ExecCommand(517, 0);
  EXPECT_EQ(statusText, QString::fromStdU16String(GetLangStr(u"DG_XREF_NOTFOUND")));
  EXPECT_EQ(byCounter, (QStringList{"2", "3", "10"}));
  EXPECT_EQ(byCounterDown, (QStringList{"10", "3", "2"}));
  EXPECT_EQ(afterDelete, (QStringList{"a_ten.vxl", "b_two.vxl"})) << "the row goes, in name order again";
  ASSERT_FALSE(boxes.asked.empty());
  EXPECT_EQ(boxes.asked.back().text, u"3 Xref entities have been deleted");
  int live = 0;
  for (GxDbEntity* e = ms->FirstEntity(); e; e = GxDbBlock::NextOf(e)) live += e->IsErased() ? 0 : 1;
  EXPECT_EQ(live, 12);
  // A menu over empty space offers only Exit.
  WhenModal([&](QWidget* d) {
    QWidget* grid = Child(d, 101);
    menu.answers = {5};
    QTest::mouseClick(grid, Qt::RightButton, {}, QPoint(5, grid->height() - 2));
  });
  menu.shown.clear();
  win->ExecCommand(517, 0);
  ASSERT_FALSE(menu.shown.empty());
  EXPECT_EQ(menu.shown.back().size(), 1u);
}

// Every column is left-aligned, the counter too: its digits start at the cell's
// left edge, not at its right.
TEST_F(XrefsDialogTest, TheCounterIsLeftAlignedLikeTheOtherColumns) {
  Refs(u"/missing/a_one.vxl", 1);
  Refs(u"/missing/b_two.vxl", 2);
  int left = -1, cell = 0;
  std::vector<int> kinds;
  WhenModal([&](QWidget* d) {
    QWidget* grid = Child(d, 101);
    ASSERT_NE(grid, nullptr);
    for (int c = 0; c < G().ColumnCount(); ++c) kinds.push_back(G().GetColumn(c)->kind);
    const QImage shown = grid->grab().toImage();
    const int x0 = G().GetColumn(0)->width + G().GetColumn(1)->width;
    cell = G().GetColumn(2)->width;
    const int y0 = 20 + 18;  // the second row, not highlighted
    const QRgb background = shown.pixel(x0 + cell / 2, y0 + 1);
    for (int x = x0 + 1; x < x0 + cell - 1 && left < 0; ++x)
      for (int y = y0 + 3; y < y0 + 15; ++y)
        if (shown.pixel(x, y) != background) {
          left = x - x0;
          break;
        }
    d->close();
  });
  win->ExecCommand(517, 0);
  EXPECT_EQ(kinds, (std::vector<int>{CQvGridColumn::kLeft, CQvGridColumn::kLeft, CQvGridColumn::kLeft,
                                     CQvGridColumn::kLeft}));
  ASSERT_GE(left, 0) << "the counter shows its number";
  EXPECT_LT(left, cell / 3);
}

// Reload File asks with the engine's open-drawing dialog (its preview beside the
// list); cancelling it leaves the reference as it was.
TEST_F(XrefsDialogTest, ReloadFileAsksWithTheOpenDrawingDialog) {
  Refs(u"/missing/a_one.vxl", 1);
  bool previewFrame = false;
  QStringList filters;
  QString statusAfter;
  WhenModal([&](QWidget* d) {
    QWidget* grid = Child(d, 101);
    WhenModal(
        [&](QWidget* ask) {
          auto* files = qobject_cast<QFileDialog*>(ask);
          ASSERT_NE(files, nullptr);
          previewFrame = ask->findChild<QWidget*>(QStringLiteral("previewFrame")) != nullptr;
          filters = files->nameFilters();
          files->reject();
        },
        d);
    menu.answers = {1};
    QTest::mouseClick(grid, Qt::RightButton, {}, RowPoint(0));
    statusAfter = Cell(0, 1);
    d->close();
  });
  win->ExecCommand(517, 0);
  EXPECT_TRUE(previewFrame);
  EXPECT_FALSE(filters.isEmpty());
  EXPECT_FALSE(filters.filter(QStringLiteral("*.vxl")).isEmpty());
  EXPECT_EQ(statusAfter, QString::fromStdU16String(GetLangStr(u"DG_XREF_NOTFOUND")));
}

// Deleting a reference from the list is one undo step, as every other delete:
// undo brings its entities back showing their file (loaded again), redo deletes
// them again and lets the record go.
TEST_F(XrefsDialogTest, DeleteIsOneUndoStep) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::u16string path = folder.filePath(QStringLiteral("shown.vxl")).toStdU16String();
  {
    GxDrawing shown;
    shown.InitNew();
    auto* line = static_cast<GxDbLine*>(shown.ModelSpace()->NewEntity(gx::kTypeLine));
    static_cast<CGeLine&>(*line) = CGeLine(CGePoint(0, 0), CGePoint(40, 20));
    line->UpdateExtents();
    shown.ModelSpace()->UpdateExtents(line);
    ASSERT_TRUE(shown.SaveFile(path, nullptr, 0));
  }
  Refs(path.c_str(), 2);
  Refs(u"/missing/kept.vxl", 1);
  std::vector<GxDbXref*> refs;
  for (GxDbEntity* e = ms->FirstEntity(); e; e = GxDbBlock::NextOf(e))
    if (auto* x = static_cast<GxDbXref*>(e); x->fileName == path) refs.push_back(x);
  ASSERT_EQ(refs.size(), 2u);
  ASSERT_TRUE(GxXrefDrw::Load(refs[0]->Record()));
  for (GxDbXref* x : refs) x->UpdateExtents();
  const GxExtents shownBox = refs[0]->extents;
  ASSERT_EQ(shownBox.xMax - shownBox.xMin, 40);

  auto recordOf = [&]() -> GxXrefDrw* {
    for (CQvObject* o = GxXrefDrw::List().Head(); o; o = o->Next())
      if (static_cast<GxXrefDrw*>(o)->path == path) return static_cast<GxXrefDrw*>(o);
    return nullptr;
  };
  auto expectShown = [&] {
    for (GxDbXref* x : refs) {
      EXPECT_FALSE(x->IsErased());
      ASSERT_NE(x->Record(), nullptr);
      EXPECT_EQ(x->Record(), recordOf());
      EXPECT_NE(x->LoadedDrawing(), nullptr) << "the file is loaded again";
      EXPECT_EQ(x->extents.xMax - x->extents.xMin, 40);
    }
    ASSERT_NE(recordOf(), nullptr);
    EXPECT_EQ(recordOf()->refCount, 2);
  };
  auto expectDeleted = [&] {
    for (GxDbXref* x : refs) {
      EXPECT_TRUE(x->IsErased());
      EXPECT_EQ(x->Record(), nullptr);
    }
    EXPECT_EQ(recordOf(), nullptr);
  };

  const std::size_t steps = drawing.Undo().GroupCount();
  WhenModal([&](QWidget* d) {
    const int row = RowNamed(QStringLiteral("shown.vxl"));
    ASSERT_GE(row, 0);
    menu.answers = {4};
    boxes.answers = {gx::kIdYes, gx::kIdOk};
    QTest::mouseClick(Child(d, 101), Qt::RightButton, {}, RowPoint(row));
    d->close();
  });
  win->ExecCommand(517, 0);
  ASSERT_FALSE(boxes.asked.empty());
  EXPECT_EQ(boxes.asked.back().text, u"2 Xref entities have been deleted");
  EXPECT_EQ(drawing.Undo().GroupCount(), steps + 1) << "one step";
  expectDeleted();

  win->ExecCommand(304, 0);  // undo
  expectShown();
  win->ExecCommand(305, 0);  // redo
  expectDeleted();
  win->ExecCommand(304, 0);
  expectShown();
  // The other reference was never touched.
  int kept = 0;
  for (GxDbEntity* e = ms->FirstEntity(); e; e = GxDbBlock::NextOf(e))
    kept += !e->IsErased() && static_cast<GxDbXref*>(e)->fileName == u"/missing/kept.vxl" ? 1 : 0;
  EXPECT_EQ(kept, 1);
}

}  // namespace
}  // namespace gx::dlg
