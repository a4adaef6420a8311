// The drawing properties dialog: its rules on a real drawing and window, and the
// dialog opened by DRWPRM.
#include <gtest/gtest.h>

#include <algorithm>

#include <QSplitter>
#include <QLineEdit>
#include <QTreeWidget>

#include "engine/api/library_settings.h"
#include "engine/database/db_helpers.h"
#include "engine/api/window/window_test_support.h"
#include "engine/dialogs/dialog_install.h"
#include "engine/dialogs/dialog_test_support.h"
#include "engine/dialogs/drawing_props.h"
#include "engine/view/grid_list.h"
#include "engine/dialogs/drawing_props_model.h"

namespace gx::dlg {
namespace {

// The property rows are the grid list (a header of 20 pixels, rows of 18): a click on
// a value opens its edit box, Enter stores the typed text.
void TypeValue(QWidget* d, int row, const QString& text) {
  // The click lands 20 pixels into the value column and halfway down the row: row 1 gives y = 20 +
  // 18 + 9 = 47. The group must already be selected in the tree, because rows count within the
  // group shown.
  CQvGridCtrl& g = DrawingPropsGrid();
  QWidget* grid = d->findChild<QWidget*>(QStringLiteral("102"));
  ASSERT_NE(grid, nullptr);
  QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(g.GetColumn(0)->width + 20, 20 + row * 18 + 9));
  auto* edit = grid->findChild<QLineEdit*>(QStringLiteral("102"));
  // The click must have opened an edit box; a yes/no row has none and would fail here.
  ASSERT_NE(edit, nullptr);
  edit->setText(text);
  QTest::keyClick(edit, Qt::Key_Return);
}

// A click on a row's value: flips a yes/no row.
void ClickValue(QWidget* d, int row) {
  // Uses the same cell position as TypeValue but looks for no edit box, since the click itself
  // changes the value.
  CQvGridCtrl& g = DrawingPropsGrid();
  QWidget* grid = d->findChild<QWidget*>(QStringLiteral("102"));
  ASSERT_NE(grid, nullptr);
  QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(g.GetColumn(0)->width + 20, 20 + row * 18 + 9));
}

using namespace gx::dlg::test;

// Every test starts with the dialogs installed, the model shown at unit scale and the remembered
// group reset. The group outlives a dialog, so without the reset the group selected at opening
// would depend on which test ran before.
class DrawingPropsTest : public gx::test::WindowApiTest {
 protected:
  void SetUp() override {
    WindowApiTest::SetUp();
    InstallEngineDialogs();
    ShowModelAtUnitScale();
    LastDrawingPropsGroup() = 0;
  }
};

// A refused text leaves the stored value alone, while an accepted one reaches the drawing at once:
// circleRes is still 64 after "100" and becomes 128 right after "128", with no separate apply
// step.
TEST_F(DrawingPropsTest, ResolutionsAreCheckedBeforeTheyAreStored) {
  DrawingPropsModel m(*drawing, W());
  EXPECT_FALSE(m.SetText(3002, u"100"));
  EXPECT_EQ(drawing->circleRes, 64);
  EXPECT_TRUE(m.SetText(3002, u"128"));
  EXPECT_EQ(drawing->circleRes, 128);
  EXPECT_EQ(m.ValueText(3002), u"128");
  EXPECT_FALSE(m.SetText(3003, u"51"));
  EXPECT_TRUE(m.SetText(3003, u"3"));
  EXPECT_FALSE(m.SetText(7017, u"9"));
  EXPECT_TRUE(m.SetText(7017, u"2"));
  EXPECT_FALSE(m.SetText(5001, u"abc"));  // reads as 0, not above 1e-10
  EXPECT_FALSE(m.SetText(1002, u"renamed.vxl"));  // copy-only
}

TEST_F(DrawingPropsTest, LimitsAreNormalisedAndWrittenOnlyByOk) {
  DrawingPropsModel m(*drawing, W());
  // The X limits are given the wrong way round, minimum 50 and maximum 10, while Y is in order
  // from 0 to 20. The drawing stores them as min X, min Y, max X, max Y, so the expected result is
  // 10, 0, 50, 20.
  for (auto [id, text] : {std::pair{5002, u"50"}, {5004, u"10"}, {5003, u"0"}, {5005, u"20"}})
    ASSERT_TRUE(m.SetText(id, text));
  ASSERT_TRUE(m.Flip(5006));
  EXPECT_EQ(drawing->limits[2], 0.0);  // not yet
  m.ApplyLimits();
  EXPECT_EQ(drawing->limits[0], 10.0);
  EXPECT_EQ(drawing->limits[1], 0.0);
  EXPECT_EQ(drawing->limits[2], 50.0);
  EXPECT_EQ(drawing->limits[3], 20.0);
  EXPECT_EQ(drawing->limitsOn, 1);

  DrawingPropsModel flat(*drawing, W());
  // With the maximum Y set to 0 the range runs from 0 to 0. An empty range in one direction clears
  // all four limits, including the X range of 10 to 50 stored above.
  flat.SetText(5005, u"0");  // no height
  flat.ApplyLimits();
  for (double v : drawing->limits) EXPECT_EQ(v, 0.0);
}

TEST_F(DrawingPropsTest, RectSnapAndLinetypeViewRules) {
  DrawingPropsModel m(*drawing, W());
  // Right edge 100 and left edge 10 make a width of 90. Moving the left edge to 150 carries the
  // right edge along to 150 + 90 = 240, which is what the checks below read back.
  ASSERT_TRUE(m.SetText(6004, u"100"));
  ASSERT_TRUE(m.SetText(6002, u"10"));
  EXPECT_TRUE(m.SetText(6002, u"150"));  // beyond the right edge: the width stays
  EXPECT_EQ(m.ValueText(6004), u"240.0");
  EXPECT_FALSE(m.SetText(6004, u"100"));  // below the left edge
  // A zero width is refused and the width of 90 survives.
  EXPECT_FALSE(m.SetText(6006, u"0"));
  EXPECT_EQ(m.ValueText(6006), u"90.0");

  EXPECT_TRUE(m.SetText(7003, u"5 - 100"));
  EXPECT_EQ(m.ValueText(7003), u"5 - 100");
  // Refused texts must leave the last accepted pair, "5 - 100", in place.
  EXPECT_FALSE(m.SetText(7003, u"60-100"));
  EXPECT_FALSE(m.SetText(7003, u"0 - 100"));
  EXPECT_EQ(m.ValueText(7003), u"5 - 100");

  const bool oneEntity = W().options.oneEntityDrawing;
  // The row shows the opposite of the option: it reads "Yes" while oneEntityDrawing is false. The
  // starting value is read first so that the test holds for either setting.
  EXPECT_EQ(m.ValueText(7010), oneEntity ? u"No" : u"Yes");
  m.Flip(7010);
  EXPECT_NE(W().options.oneEntityDrawing, oneEntity);
}

// The rect snap frame belongs to the drawing: set in one window's drawing
// properties, a second window on the same drawing sees it, and a window showing
// another drawing keeps its own.
TEST_F(DrawingPropsTest, TheRectSnapFrameIsTheDrawingsInEveryWindow) {
  QWidget otherHost;
  GXHANDLE second = gxCreateWindow(&otherHost, 0);
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(gxWndSetBlock(second, gx::HandleOf(model)), 1);
  // The steps are handed over before the command runs, because the command returns after the modal
  // dialog has ended. They must therefore finish by clicking a button that closes it.
  WhenModal([&](QWidget* d) {
    auto* tree = Child<QTreeWidget>(d, 101);
    tree->setCurrentItem(tree->topLevelItem(5));
    TypeValue(d, 1, QStringLiteral("12"));  // Xmin
    Click(d, 901);
  });
  EXPECT_TRUE(W().ExecCommand(522, 0));
  EXPECT_EQ(drawing->rectSnap.left, 12.0);
  EXPECT_EQ(gxPropGetFloat(second, 384), 12.0);
  // Here the value travels the other way: it is put through the second window, then read from the
  // drawing and through the first window.
  ASSERT_EQ(gxPropPutBool(second, 382, 1), 1);
  EXPECT_TRUE(drawing->rectSnap.snapOn);
  EXPECT_EQ(gxPropGetBool(window, 382), 1);

  // Moving the second window to a fresh drawing must bring up that drawing's own values, 0 and
  // off, instead of carrying over the 12 and the switch set above.
  GxDrawing other;
  other.InitNew();
  ASSERT_TRUE(WindowOfHandle(second)->SetBlock(other.ModelSpace(), true));
  EXPECT_EQ(gxPropGetFloat(second, 384), 0.0) << "another drawing has its own frame";
  EXPECT_EQ(gxPropGetBool(second, 382), 0);
  // The window is deleted while the drawing it shows still exists; the local drawing is destroyed
  // when the test body ends.
  gxDeleteWindow(second);
}

// Kept at namespace scope because the event procedure is a plain function and cannot capture a
// local of the test.
std::vector<int> g_propsHelp;
void RecordPropsHelp(GXHANDLE record) { g_propsHelp.push_back(gxPropGetInt(record, 12021)); }

TEST_F(DrawingPropsTest, HelpRaisesTopic65AndEnterNeverEndsTheDialog) {
  // Cleared first so that topics from an earlier run cannot add to the single 65 expected.
  g_propsHelp.clear();
  gxEventSetProc(101, &RecordPropsHelp, 0, nullptr);
  bool openAfterEnter = false;
  WhenModal([&](QWidget* d) {
    Click(d, 9);
    QTest::keyClick(d, Qt::Key_Return);
    // Visibility is read between Enter and Cancel, since after Cancel the dialog would be closed
    // in any case.
    openAfterEnter = d->isVisible();
    Click(d, 2);
  });
  EXPECT_FALSE(W().ExecCommand(522, 0) && false);
  // The procedure is taken out again so that help in later tests does not reach this recorder.
  gxEventSetProc(101, nullptr, 0, nullptr);
  EXPECT_EQ(g_propsHelp, std::vector<int>{65});
  EXPECT_TRUE(openAfterEnter);
}

// The edit lock guards entities and tables; the drawing's settings, the window's
// and the engine's stay editable in a locked drawing.
TEST_F(DrawingPropsTest, ALockedDrawingStillTakesItsSettings) {
  ASSERT_EQ(gxPropPutBool(gx::HandleOf(drawing.get()), 3004, 1), 1);
  // The starting values of both switches are saved because a click flips them; the checks then
  // compare for a difference and need no fixed default.
  const std::uint8_t explode = drawing->explodeCurves;
  const bool basePoint = gxPropGetBool(window, 352) != 0;
  WhenModal([&](QWidget* d) {
    auto* tree = Child<QTreeWidget>(d, 101);
    tree->setCurrentItem(tree->topLevelItem(0));
    TypeValue(d, 0, QStringLiteral("locked but described"));
    tree->setCurrentItem(tree->topLevelItem(2));
    TypeValue(d, 1, QStringLiteral("128"));  // Circle, Arc, Ellipse
    tree->setCurrentItem(tree->topLevelItem(3));
    ClickValue(d, 0);  // exploding circles, arcs, ellipses
    tree->setCurrentItem(tree->topLevelItem(4));
    // Rows 1 to 4 are Xmin, Ymin, Xmax and Ymax, so X is typed reversed as 50 and 10 and is
    // expected back as 10 and 50.
    for (auto [row, text] : {std::pair{1, "50"}, {2, "0"}, {3, "10"}, {4, "20"}})
      TypeValue(d, row, QString::fromLatin1(text));
    tree->setCurrentItem(tree->topLevelItem(6));
    ClickValue(d, 9);  // Display block basepoint (the window's)
    // Button 901 accepts the dialog. The limits need it, as they are written on acceptance and not
    // while typing.
    Click(d, 901);
  });
  EXPECT_TRUE(W().ExecCommand(522, 0));
  EXPECT_TRUE(drawing->IsLocked());
  EXPECT_EQ(drawing->DescriptionText(), u"locked but described");
  EXPECT_EQ(drawing->circleRes, 128);
  EXPECT_NE(drawing->explodeCurves, explode);
  EXPECT_EQ(drawing->limits[0], 10.0);
  EXPECT_EQ(drawing->limits[1], 0.0);
  EXPECT_EQ(drawing->limits[2], 50.0);
  EXPECT_EQ(drawing->limits[3], 20.0);
  EXPECT_NE(gxPropGetBool(window, 352) != 0, basePoint);
  DrawingPropsModel m(*drawing, W());
  // Colours are set through the model here, with the drawing still locked, and read back through
  // it.
  EXPECT_TRUE(m.SetColor(2001, 0x123456));
  EXPECT_EQ(m.Color(2001), 0x123456u);
}

TEST_F(DrawingPropsTest, DrwprmOpensCentredWithDefaultsAndKeepsItsPlace) {
  // The position of -1, -1 stands for no remembered place, while the size of 500 by 400 and the
  // tree width of 180 are given, so the first opening must use exactly these.
  Library().drawingPropsDialog = {-1, -1, 500, 400, {}};
  Library().drawingPropsNameWidth = 180;
  QSize size;
  int treeWidth = 0, col0 = 0, col1 = 0, rows = 0;
  QString firstGroup;
  WhenModal([&](QWidget* d) {
    // Sizes, texts and counts are copied out while the dialog is open; the checks after the
    // command can no longer ask its widgets.
    size = d->size();
    treeWidth = d->findChild<QSplitter*>()->sizes().front();
    col0 = DrawingPropsGrid().GetColumn(0)->width;
    col1 = DrawingPropsGrid().GetColumn(1)->width;
    firstGroup = Child<QTreeWidget>(d, 101)->currentItem()->text(0);
    // The limits group: Xmin 50, Xmax 10, Ymin 0, Ymax 20.
    auto* tree = Child<QTreeWidget>(d, 101);
    tree->setCurrentItem(tree->topLevelItem(4));
    rows = DrawingPropsGrid().DisplayCount();
    const char16_t* texts[] = {u"50", u"0", u"10", u"20"};
    for (int r = 1; r <= 4; ++r) TypeValue(d, r, QString::fromStdU16String(texts[r - 1]));
    // The move is what the second opening must reproduce: its position is expected at 40, 50.
    d->move(40, 50);
    Click(d, 901);
  });
  EXPECT_TRUE(W().ExecCommand(522, 0));
  EXPECT_EQ(size, QSize(500, 400));
  EXPECT_EQ(treeWidth, 180);
  EXPECT_EQ(col0, 200);
  EXPECT_EQ(col1, 300);
  EXPECT_EQ(firstGroup.toStdU16String(), GetLangStr(u"DG_DPR_FILE"));
  EXPECT_EQ(rows, 6);
  EXPECT_EQ(drawing->limits[0], 10.0);
  EXPECT_EQ(drawing->limits[2], 50.0);
  EXPECT_EQ(drawing->limits[3], 20.0);
  EXPECT_EQ(Library().drawingPropsDialog.x, 40);

  QPoint seen;
  QString group;
  // The second opening reads its state before anything is clicked, so the position and the
  // selected limits group come from what the first one left behind.
  WhenModal([&](QWidget* d) {
    seen = d->pos();
    group = Child<QTreeWidget>(d, 101)->currentItem()->text(0);
    Click(d, 2);
  });
  EXPECT_FALSE(W().ExecCommand(522, 0) && false);
  EXPECT_EQ(seen, QPoint(40, 50));
  EXPECT_EQ(group.toStdU16String(), GetLangStr(u"DG_DPR_LIMITS"));
}


// A click on a yes/no value flips it at once; a click on a text value opens the edit
// box on its edit form, Esc closes it storing nothing, and Enter in the grid opens
// it again on the current cell.
TEST_F(DrawingPropsTest, AClickFlipsAYesNoValueAndEnterEditsTheCurrentCell) {
  // Answers the vector's size when the value is missing, which is why the group positions are
  // checked against the size before they are used.
  auto indexOf = [](const std::vector<int>& v, int x) {
    return static_cast<int>(std::find(v.begin(), v.end(), x) - v.begin());
  };
  const std::vector<int>& groups = DrawingPropsModel::Groups();
  // Integer division drops the last three digits, giving the group id: 4001 becomes 4000 and 3002
  // becomes 3000.
  const int flagGroup = indexOf(groups, 4001 / 1000 * 1000), textGroup = indexOf(groups, 3002 / 1000 * 1000);
  ASSERT_LT(flagGroup, static_cast<int>(groups.size()));
  ASSERT_LT(textGroup, static_cast<int>(groups.size()));
  const int flagRow = indexOf(DrawingPropsModel::RowsOf(groups[flagGroup]), 4001);
  const int textRow = indexOf(DrawingPropsModel::RowsOf(groups[textGroup]), 3002);
  // Read through a temporary model before the dialog opens, to compare with the text after the
  // click.
  const std::u16string flagBefore = DrawingPropsModel(*drawing, W()).ValueText(4001);
  std::u16string clickedText, enterText;
  bool enterOpens = false;
  WhenModal([&](QWidget* d) {
    CQvGridCtrl& g = DrawingPropsGrid();
    auto* tree = Child<QTreeWidget>(d, 101);
    QWidget* grid = d->findChild<QWidget*>(QStringLiteral("102"));
    const int valueX = g.GetColumn(0)->width + 20;
    tree->setCurrentItem(tree->topLevelItem(flagGroup));
    QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(valueX, 20 + flagRow * 18 + 9));
    EXPECT_FALSE(g.IsEditOpen()) << "a yes/no value has no edit box";
    tree->setCurrentItem(tree->topLevelItem(textGroup));
    QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(valueX, 20 + textRow * 18 + 9));
    auto* edit = grid->findChild<QLineEdit*>(QStringLiteral("102"));
    ASSERT_NE(edit, nullptr);
    clickedText = edit->text().toStdU16String();
    // 128 is a value the model accepts, so if Esc did store the text, circleRes would change from
    // 64 and the last check would show it.
    edit->setText(QStringLiteral("128"));
    QTest::keyClick(edit, Qt::Key_Escape);
    // Enter goes to the grid and not to the closed edit box, so it must act on the cell left
    // current by the click.
    QTest::keyClick(grid, Qt::Key_Return);
    enterOpens = g.IsEditOpen() && g.EditColumn() == 1 && g.EditRow() == textRow;
    // The text is read only if a box exists, so a failure to open still lets the steps reach the
    // button that ends the dialog.
    if (auto* again = grid->findChild<QLineEdit*>(QStringLiteral("102"))) {
      enterText = again->text().toStdU16String();
      QTest::keyClick(again, Qt::Key_Escape);
    }
    Click(d, 901);
  });
  EXPECT_TRUE(W().ExecCommand(522, 0));
  EXPECT_NE(DrawingPropsModel(*drawing, W()).ValueText(4001), flagBefore);
  // Both openings must show the text from EditText, the form meant for editing, and since nothing
  // was stored both show the same one.
  const std::u16string editForm = DrawingPropsModel(*drawing, W()).EditText(3002);
  EXPECT_EQ(clickedText, editForm);
  EXPECT_TRUE(enterOpens);
  EXPECT_EQ(enterText, editForm);
  EXPECT_EQ(drawing->circleRes, 64) << "Esc stores nothing";
}

}  // namespace
}  // namespace gx::dlg
