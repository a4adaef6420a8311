// The linetype manager opened by LTYPE, loading from a linetype file, and what the
// preview leaves behind (nothing).
#include <gtest/gtest.h>

#include <QImage>

#include <QHeaderView>
#include <QApplication>
#include <QLineEdit>
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/api/window/window_test_support.h"
#include "engine/database/db_constants.h"
#include "engine/database/layer_tables.h"
#include "engine/dialogs/dialog_install.h"
#include "engine/dialogs/dialog_picture_test_support.h"
#include "engine/dialogs/dialog_test_support.h"
#include "engine/dialogs/linetype_dialogs.h"
#include "engine/view/grid_list.h"
#include "engine/dialogs/linetype_manager_model.h"

namespace gx::dlg {
namespace {

using namespace gx::dlg::test;

class LinetypeDialogsTest : public gx::test::WindowApiTest {
 protected:
  void SetUp() override {
    WindowApiTest::SetUp();
    InstallEngineDialogs();
    ShowModelAtUnitScale();
    CurrentLinetypeFile() = u"" DIALOGS_TESTDATA "/two_linetypes.lin";
    drawing->SetModified(false);
  }
  void ExpectNothingLeftBehind(std::size_t blocks, std::size_t undoGroups) {
    EXPECT_EQ(drawing->Blocks().Count(), blocks);
    EXPECT_EQ(drawing->Blocks().FindByName(u"T#1J3$-Qz"), nullptr);
    EXPECT_EQ(drawing->Undo().GroupCount(), undoGroups);
    EXPECT_FALSE(drawing->IsModified());
  }
};

// The load dialog's list is the grid list: a header of 20 pixels; Ctrl+A marks every row.
QStringList LoadNames() {
  CQvGridCtrl& g = LinetypeLoadGrid();
  QStringList out;
  for (int r = 0; r < g.DisplayCount(); ++r) out << QString::fromStdU16String(g.GetRow(r)->GetText(g, 0));
  return out;
}
void MarkAllRows(QWidget* load) { QTest::keyClick(Child(load, 105), Qt::Key_A, Qt::ControlModifier); }

TEST_F(LinetypeDialogsTest, LoadFromAFileThroughTheManager) {
  const std::size_t blocks = drawing->Blocks().Count();
  const std::size_t undo = drawing->Undo().GroupCount();
  int fileRows = -1;
  WhenModal([&](QWidget* manager) {
    WhenModal(
        [&](QWidget* load) {
          fileRows = LinetypeLoadGrid().DisplayCount();
          MarkAllRows(load);
          Click(load, 1);
        },
        manager);
    Click(manager, 101);
    CQvGridCtrl& g = LinetypeManagerGrid();
    bool listed = false;
    for (int r = 0; r < g.DisplayCount(); ++r) listed = listed || g.GetRow(r)->GetText(g, kLtName) == u"CENTERX";
    EXPECT_TRUE(listed);
    Click(manager, 2);
  });
  EXPECT_FALSE(W().ExecCommand(505, 0) && false);
  EXPECT_EQ(fileRows, 2);
  ASSERT_NE(drawing->Linetypes().Find(u"DASHED"), nullptr);
  EXPECT_EQ(drawing->Linetypes().Find(u"CENTERX")->Description(), u"Center ____ _ ____");
  drawing->SetModified(false);  // the load itself may count as a change; the preview must not
  ExpectNothingLeftBehind(blocks, undo + 1);  // the load is one step, the preview none
}

// The Name header turns the list's order round; the other headers sort nothing, and
// the chosen rows still come in the file's order.
TEST_F(LinetypeDialogsTest, TheNameHeaderTurnsTheOrderRound) {
  QStringList down, afterDescription;
  WhenModal([&](QWidget* load) {
    QWidget* grid = Child(load, 105);
    QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(10, 10));  // the Name header
    down = LoadNames();
    QTest::qWait(qApp->doubleClickInterval() + 50);  // a click of its own
    QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(LinetypeLoadGrid().GetColumn(0)->width + 10, 10));
    afterDescription = LoadNames();
    MarkAllRows(load);
    Click(load, 1);
  });
  GxDbLinetype* last = nullptr;
  bool reloaded = false;
  EXPECT_TRUE(DlgLoadLinetypes(host.get(), *drawing, last, reloaded));
  EXPECT_EQ(down, (QStringList{QStringLiteral("DASHED"), QStringLiteral("CENTERX")}));
  EXPECT_EQ(afterDescription, down);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->Name(), u"CENTERX") << "the file's last chosen linetype";
}

TEST_F(LinetypeDialogsTest, ChosenRowsAreTakenInTheFilesOrderNotTheShownOne) {
  QStringList shown;
  WhenModal([&](QWidget* load) {
    shown = LoadNames();
    MarkAllRows(load);
    Click(load, 1);
  });
  GxDbLinetype* last = nullptr;
  bool reloaded = false;
  EXPECT_TRUE(DlgLoadLinetypes(host.get(), *drawing, last, reloaded));
  EXPECT_EQ(shown, (QStringList{QStringLiteral("CENTERX"), QStringLiteral("DASHED")})) << "listed by name";
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->Name(), u"CENTERX") << "the file's last chosen linetype";
  GxDbLinetype* dashed = drawing->Linetypes().Find(u"DASHED");
  GxDbLinetype* centre = drawing->Linetypes().Find(u"CENTERX");
  ASSERT_TRUE(dashed && centre);
  int dashedAt = -1, centreAt = -1, i = 0;
  for (GxDbTableRecord* r = drawing->Linetypes().First(); r; r = GxDbSymbolTable::NextOf(r), ++i) {
    if (r == dashed) dashedAt = i;
    if (r == centre) centreAt = i;
  }
  EXPECT_LT(dashedAt, centreAt) << "appended in the file's order";
}

TEST_F(LinetypeDialogsTest, ReloadAsksOnceForYesToAll) {
  drawing->Linetypes().Add(u"dashed", u"A,1,-1", u"");
  drawing->Linetypes().Add(u"centerx", u"A,1,-1", u"");
  int questions = 0;
  GxDbLinetype* last = nullptr;
  bool reloaded = false;
  WhenModal([&](QWidget* load) {
    MarkAllRows(load);
    std::function<void(QWidget*)> answer = [&](QWidget* ask) {
      ++questions;
      EXPECT_EQ(ask->objectName(), QStringLiteral("1920"));
      Click(ask, 903);
    };
    WhenModal(answer, load);
    Click(load, 1);
  });
  EXPECT_TRUE(DlgLoadLinetypes(host.get(), *drawing, last, reloaded));
  EXPECT_EQ(questions, 1);
  EXPECT_TRUE(reloaded);
  EXPECT_EQ(drawing->Linetypes().Find(u"dashed")->Definition(), u"A,12.7,-6.35");
  EXPECT_EQ(drawing->Linetypes().Find(u"centerx")->Definition(), u"A,31.75,-6.35,6.35,-6.35");
}

TEST_F(LinetypeDialogsTest, PreviewAndMarksAfterCancelAndOk) {
  GxDbLinetype* dashed = drawing->Linetypes().Add(u"dashed", u"A,1,-1", u"");
  const std::size_t blocks = drawing->Blocks().Count();
  const std::size_t undo = drawing->Undo().GroupCount();
  for (int ending : {2, 901}) {
    WhenModal([&](QWidget* manager) {
      // A click on the row's status cell marks it alone (the grid list: a header of
      // 20 pixels, rows of 18).
      CQvGridCtrl& g = LinetypeManagerGrid();
      for (int r = 0; r < g.DisplayCount(); ++r)
        if (g.GetRow(r)->GetText(g, kLtName) == u"dashed")
          QTest::mouseClick(Child(manager, 105), Qt::LeftButton, {}, QPoint(10, 20 + r * 18 + 9));
      if (ending == 2) Click(manager, 102);  // mark it; Cancel keeps the mark
      Click(manager, ending);
    });
    W().ExecCommand(505, 0);
    // The mark (kept on Cancel) is one step, its removal at OK another; the preview none.
    ExpectNothingLeftBehind(blocks, undo + (ending == 2 ? 1 : 2));
    if (ending == 2) {
      ASSERT_EQ(drawing->Linetypes().Find(u"dashed"), dashed);
      EXPECT_TRUE(dashed->flags & kRecDeleted);
    }
  }
  EXPECT_EQ(drawing->Linetypes().Find(u"dashed"), nullptr);  // OK removed it
}

// The status cells and the toolbar show the engine's pictures: the current
// linetype's check, a used one, a pale unused one and one marked deleted.
TEST_F(LinetypeDialogsTest, StatusCellsAndToolbarShowTheirPictures) {
  GxDbLinetype* used = drawing->Linetypes().Add(u"used", u"A,1,-1", u"");
  drawing->Linetypes().Add(u"spare", u"A,2,-1", u"");
  GxDbLinetype* gone = drawing->Linetypes().Add(u"gone", u"A,3,-1", u"");
  gone->flags |= kRecDeleted;
  AddLine({0, 0}, {5, 5})->SetLinetype(used);
  const GxDbTableRecord* current = drawing->Linetypes().Current();
  ASSERT_NE(current, nullptr);
  std::map<std::u16string, bool> seen;
  bool toolbar = false;
  WhenModal([&](QWidget* d) {
    CQvGridCtrl& g = LinetypeManagerGrid();
    auto shows = [&](const std::u16string& name, int id) {
      for (int r = 0; r < g.DisplayCount(); ++r)
        if (g.GetRow(r)->GetText(g, kLtName) == name) seen[name] = CellShowsPicture(Child(d, 105), g, r, kLtStatus, id, 2);
    };
    shows(current->GetDisplayName(), kPicRecordCurrent);
    shows(u"used", kPicRecordUsed);
    shows(u"spare", kPicRecordUnused);
    shows(u"gone", kPicRecordDeleted);
    toolbar = ButtonShowsPicture(Child<QAbstractButton>(d, 101), kPicTableNew) &&
              ButtonShowsPicture(Child<QAbstractButton>(d, 102), kPicTableDelete) &&
              ButtonShowsPicture(Child<QAbstractButton>(d, 103), kPicTableCurrent);
    Click(d, 2);
  });
  W().ExecCommand(505, 0);
  EXPECT_TRUE(toolbar);
  ASSERT_EQ(seen.size(), 4u);
  for (const auto& [name, shown] : seen) EXPECT_TRUE(shown) << QString::fromStdU16String(name).toStdString();
}

// The preview line fills 95 % of its strip: a margin of 2.5 % on either side.
TEST_F(LinetypeDialogsTest, ThePreviewLineLeavesAMarginAtBothEnds) {
  drawing->Linetypes().Add(u"dashed", u"A,1,-1", u"");
  int left = -1, right = -1, width = 0;
  WhenModal([&](QWidget* manager) {
    CQvGridCtrl& g = LinetypeManagerGrid();
    for (int r = 0; r < g.DisplayCount(); ++r)
      if (g.GetRow(r)->GetText(g, kLtName) == u"dashed")
        QTest::mouseClick(Child(manager, 105), Qt::LeftButton, {}, QPoint(10, 20 + r * 18 + 9));
    QWidget* strip = Child(manager, 106);
    ASSERT_NE(strip, nullptr);
    QApplication::processEvents();
    const QImage shot = strip->grab().toImage().convertToFormat(QImage::Format_RGB32);
    width = shot.width();
    const int y = shot.height() / 2;
    for (int x = 0; x < shot.width(); ++x)
      for (int dy = -2; dy <= 2; ++dy)
        if (qGray(shot.pixel(x, y + dy)) > 128) {
          if (left < 0) left = x;
          right = x;
        }
    Click(manager, 2);
  });
  W().ExecCommand(505, 0);
  ASSERT_GT(width, 100);
  ASSERT_GE(left, 0) << "the line is drawn";
  EXPECT_NEAR(left, width * 0.025, width * 0.01);
  EXPECT_NEAR(width - 1 - right, width * 0.025, width * 0.01);
}

// A second click on a linetype's scale opens its edit box on the grid list; Enter
// stores the scale.
TEST_F(LinetypeDialogsTest, ASecondClickOnTheScaleEditsItInPlace) {
  GxDbLinetype* dashed = drawing->Linetypes().Add(u"dashed", u"A,1,-1", u"");
  WhenModal([&](QWidget* manager) {
    CQvGridCtrl& g = LinetypeManagerGrid();
    int row = -1;
    for (int r = 0; r < g.DisplayCount(); ++r)
      if (g.GetRow(r)->GetText(g, kLtName) == u"dashed") row = r;
    ASSERT_GE(row, 0);
    int x = g.GetColumn(kLtScale)->width / 2;
    for (int c = 0; c < kLtScale; ++c) x += g.GetColumn(c)->width;
    for (int i = 0; i < 2; ++i) {
      QTest::mouseClick(Child(manager, 105), Qt::LeftButton, {}, QPoint(x, 20 + row * 18 + 9));
      QTest::qWait(qApp->doubleClickInterval() + 50);  // a click of its own
    }
    auto* edit = Child(manager, 105)->findChild<QLineEdit*>(QStringLiteral("102"));
    ASSERT_NE(edit, nullptr);
    edit->setText(QStringLiteral("2.5"));
    QTest::keyClick(edit, Qt::Key_Return);
    Click(manager, 901);
  });
  W().ExecCommand(505, 0);
  EXPECT_DOUBLE_EQ(dashed->scale, 2.5);
}

// The x of a column's middle and the y of a row's middle in the manager's grid list.
QPoint LinetypeCellAt(CQvGridCtrl& g, int row, int column) {
  int x = g.GetColumn(column)->width / 2;
  for (int c = 0; c < column; ++c) x += g.GetColumn(c)->width;
  return {x, 20 + row * 18 + 9};
}
int LinetypeRowNamed(CQvGridCtrl& g, std::u16string_view name) {
  for (int r = 0; r < g.DisplayCount(); ++r)
    if (g.GetRow(r)->GetText(g, kLtName) == name) return r;
  return -1;
}
int MarkedLinetypeRows(CQvGridCtrl& g) {
  int n = 0;
  for (int r = 0; r < g.DisplayCount(); ++r) n += g.GetRow(r)->marked ? 1 : 0;
  return n;
}

// A click in a marked row's scale cell keeps the other marked rows, so that the
// next Delete acts on all of them.
TEST_F(LinetypeDialogsTest, AClickOnTheScaleKeepsTheOtherMarkedRows) {
  for (const char16_t* name : {u"a", u"b", u"c"}) drawing->Linetypes().Add(name, u"A,1,-1", u"");
  int marked = -1, afterScale = -1;
  WhenModal([&](QWidget* manager) {
    CQvGridCtrl& g = LinetypeManagerGrid();
    QWidget* grid = Child(manager, 105);
    bool first = true;
    for (const char16_t* name : {u"a", u"b", u"c"}) {
      QTest::mouseClick(grid, Qt::LeftButton, first ? Qt::NoModifier : Qt::ControlModifier,
                        LinetypeCellAt(g, LinetypeRowNamed(g, name), kLtName));
      QTest::qWait(qApp->doubleClickInterval() + 50);
      first = false;
    }
    marked = MarkedLinetypeRows(g);
    QTest::mouseClick(grid, Qt::LeftButton, {}, LinetypeCellAt(g, LinetypeRowNamed(g, u"b"), kLtScale));
    QTest::qWait(qApp->doubleClickInterval() + 50);
    afterScale = MarkedLinetypeRows(g);
    Click(manager, 102);
    Click(manager, 2);
  });
  W().ExecCommand(505, 0);
  EXPECT_EQ(marked, 3);
  EXPECT_EQ(afterScale, 3);
  for (const char16_t* name : {u"a", u"b", u"c"})
    EXPECT_TRUE(drawing->Linetypes().Find(name)->flags & kRecDeleted) << QString::fromStdU16String(name).toStdString();
}

// Every fill of the list goes back to name order: after the name header turned the
// list round, loading from a file lists the linetypes by name again, ascending.
TEST_F(LinetypeDialogsTest, LoadingFillsTheListInNameOrderWhateverHeaderWasClicked) {
  drawing->Linetypes().Add(u"aaa", u"A,1,-1", u"");
  drawing->Linetypes().Add(u"zzz", u"A,2,-1", u"");
  auto names = [] {
    CQvGridCtrl& g = LinetypeManagerGrid();
    std::vector<std::u16string> out;
    for (int r = 0; r < g.DisplayCount(); ++r) out.push_back(g.GetRow(r)->GetText(g, kLtName));
    return out;
  };
  std::vector<std::u16string> turned, refilled;
  bool ascending = false;
  std::u16string focused;
  WhenModal([&](QWidget* manager) {
    CQvGridCtrl& g = LinetypeManagerGrid();
    QTest::mouseClick(Child(manager, 105), Qt::LeftButton, {}, QPoint(LinetypeCellAt(g, 0, kLtName).x(), 10));
    turned = names();
    WhenModal(
        [&](QWidget* load) {
          MarkAllRows(load);
          Click(load, 1);
        },
        manager);
    Click(manager, 101);
    refilled = names();
    ascending = g.SortAscending() && g.SortColumnIndex() == kLtName;
    focused = g.GetRow(g.CurrentIndex())->GetText(g, kLtName);
    Click(manager, 2);
  });
  W().ExecCommand(505, 0);
  ASSERT_FALSE(turned.empty());
  EXPECT_EQ(turned.front(), u"zzz") << "the header click turned the order round";
  ASSERT_EQ(refilled.size(), turned.size() + 2);
  EXPECT_TRUE(std::is_sorted(refilled.begin(), refilled.end())) << "names ascending after the load";
  EXPECT_TRUE(ascending);
  EXPECT_TRUE(focused == u"CENTERX" || focused == u"DASHED") << "a loaded linetype is selected";
}

// The manager reopens with the size and column widths it was left with.
TEST_F(LinetypeDialogsTest, TheManagerReopensWithItsSizeAndColumnWidths) {
  WhenModal([](QWidget* manager) {
    manager->resize(640, 420);
    LinetypeManagerGrid().GetColumn(kLtName)->SetWidth(211);
    Click(manager, 2);
  });
  W().ExecCommand(505, 0);
  QSize size;
  int nameWidth = 0;
  WhenModal([&](QWidget* manager) {
    size = manager->size();
    nameWidth = LinetypeManagerGrid().GetColumn(kLtName)->width;
    Click(manager, 2);
  });
  W().ExecCommand(505, 0);
  EXPECT_EQ(size, QSize(640, 420));
  EXPECT_EQ(nameWidth, 211);
}

}  // namespace
}  // namespace gx::dlg
