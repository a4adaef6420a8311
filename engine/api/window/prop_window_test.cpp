/*
 * Exercises the property window through the exported gx functions and through simulated clicks and
 * keys, then checks the sheet's rows, the entities, the undo list and the child widgets. The
 * fixture creates one property window inside the host widget; ShowSelection attaches it to the
 * view window, selects entities and has the rows built. A test finds a row by its property id,
 * clicks its value cell and works on the editor which that click opened in the grid. Edits and
 * updates can build the rows again, so rows are looked up afresh by id after each step. Dialogs
 * and message boxes are answered by callbacks and prepared answers, so no test waits for a user.
 */
#include "engine/api/window/prop_window.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/api/window/window_test_support.h"
#include "engine/barcode/barcode_entity.h"
#include "engine/database/image_filling.h"
#include "engine/raster/big_raster.h"
#include "engine/raster/block_ref.h"
#include "engine/raster/ecw_image.h"
#include "engine/raster/image_ref.h"
#include "engine/raster/picture_ops.h"
#include "engine/text/attdef.h"
#include "engine/text/text.h"
#include "engine/text/text_services.h"
#include "engine/text/text_win.h"
#include "engine/database/layer_tables.h"
#include "engine/view/prop_sheet.h"

namespace {

using gx::test::WindowApiTest;

// Owns one property window per test. It is created after the base set-up, which supplies the host
// widget, and deleted before the base tear-down takes that away.
class PropWindowTest : public WindowApiTest {
 protected:
  void SetUp() override {
    WindowApiTest::SetUp();
    props = gxCreateProps(host.get());
    ASSERT_NE(props, nullptr);
    // The layout test and the hidden-window test compare against this starting rectangle.
    ASSERT_EQ(gxPropsResize(props, 0, 0, 300, 400), 1);
  }
  void TearDown() override {
    gxDeleteProps(props);
    // The dialog callbacks are global to the process, so without this reset the next test would
    // still run those of the last one. An empty struct has only null entries, which bring back the
    // Qt dialogs.
    gx::SetPropDialogs({});
    WindowApiTest::TearDown();
  }

  // The fields are written directly, so the circle has to compute its own extents before the block
  // takes them into its own.
  GxDbCircle* AddCircle(CGePoint c, double r) {
    auto* circle = static_cast<GxDbCircle*>(model->NewEntity(gx::kTypeCircle));
    circle->cx = c.x;
    circle->cy = c.y;
    circle->radius = r;
    circle->UpdateExtents();
    model->UpdateExtents(circle);
    return circle;
  }
  // Resolves the handle on each call and does not check the result, so it may be used only while
  // props names a living window. It also works without an owner, when the sheet has no rows.
  GxPropSheet& Sheet() const { return *static_cast<CPropWnd*>(gx::ResolveAnyHandle(props))->sheet; }
  // The widgets are found by object name below the host, so a destroyed frame gives null here
  // instead of a dangling pointer.
  QWidget* Frame() const { return host->findChild<QWidget*>(QStringLiteral("GxPropWnd")); }
  QWidget* Grid() const { return host->findChild<QWidget*>(QStringLiteral("GxPropGridWnd")); }
  /// The open edit field (closed ones are deleted once events run).
  QLineEdit* EditField() const {
    // A closed editor stays a child of the grid until its deferred deletion runs. Without this
    // flush findChild could return the old field instead of the one just opened.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return Grid()->findChild<QLineEdit*>(QStringLiteral("PropEditField"));
  }
  QComboBox* Filter() const { return host->findChild<QComboBox*>(QStringLiteral("701")); }

  // Gives -1 for a row that is not there. The callers turn the result into an unsigned index, so a
  // test asserts that the row exists before it reads one that may be missing.
  int RowOf(std::int64_t id) const {
    for (int i = 0; i < Sheet().RowCount(); ++i)
      if (Sheet().Rows()[static_cast<std::size_t>(i)].id == id) return i;
    return -1;
  }
  /// A point inside the value cell of a row, in grid coordinates.
  QPoint ValueCell(std::int64_t id) const {
    const CPropRow& row = Sheet().Rows()[static_cast<std::size_t>(RowOf(id))];
    // Row positions count from the top of the whole list, so the scroll position is taken off to
    // get a point in the widget. With y 60, scroll position 20 and row height 18 the click lands
    // at 60 - 20 + 9 = 49, the middle of the row.
    return {Sheet().ValueColumnX() + 10, row.y - Sheet().ScrollPos() + Sheet().RowHeight() / 2};
  }
  // A failed ASSERT leaves only this helper and not the test that called it; the test goes on and
  // fails at its next check.
  void ClickValue(std::int64_t id, Qt::MouseButton button = Qt::LeftButton) {
    ASSERT_GE(RowOf(id), 0) << "no row " << id;
    QTest::mouseClick(Grid(), button, Qt::NoModifier, ValueCell(id));
  }
  /// Shows model space with the entities selected and the property window attached.
  void ShowSelection(std::initializer_list<GxDbEntity*> entities) {
    // The block is shown and the sheet attached before anything is selected. The entities are then
    // selected in the block directly, not by a pick in the window, so the explicit update at the
    // end is what brings the rows in line.
    ASSERT_EQ(gxWndSetBlock(window, gx::HandleOf(model)), 1);
    ASSERT_EQ(gxWndSetProps(window, props), 1);
    for (GxDbEntity* e : entities) model->SelectEntity(e, true);
    ASSERT_EQ(gxPropsUpdate(props, 1), 1);
  }

  // A test that deletes the window itself sets this to null, so that TearDown does not pass on a
  // handle already freed.
  GXHANDLE props = nullptr;
};

TEST_F(PropWindowTest, FrameLaysOutTheFilterListTheGridAndTheScrollBar) {
  QWidget* frame = Frame();
  ASSERT_TRUE(frame && Grid() && Filter());
  EXPECT_EQ(frame->parentWidget(), host.get());
  EXPECT_EQ(frame->geometry(), QRect(0, 0, 300, 400));
  // The expected positions are derived from the list's size hint because that depends on the style
  // and font in use. With a hint of 24, a is 25: the grid starts at 25 + 12 = 37 and is 400 - 25 -
  // 18 = 357 high.
  const int a = Filter()->sizeHint().height() + 1;
  EXPECT_EQ(Filter()->geometry().topLeft(), QPoint(5, 6));
  EXPECT_EQ(Filter()->width(), 300 - 95);
  EXPECT_EQ(Grid()->geometry(), QRect(0, a + 12, 300 - 6, 400 - a - 18));

  ASSERT_EQ(gxPropsResize(props, 10, 20, 250, 150), 1);
  EXPECT_EQ(frame->geometry(), QRect(10, 20, 250, 150));
  // Without an owner there are no rows, and the grid is drawn empty.
  EXPECT_EQ(Sheet().RowCount(), 0);
  // The filter list has nothing to choose from until the sheet has an owner.
  EXPECT_FALSE(Filter()->isEnabled());
}

TEST_F(PropWindowTest, AttachingLinksBothWaysAndShowsTheSelection) {
  GxDbLine* line = AddLine({0, 0}, {10, 0});
  GxDbCircle* circle = AddCircle({20, 20}, 5);
  ASSERT_EQ(gxWndSetBlock(window, gx::HandleOf(model)), 1);
  ASSERT_EQ(gxWndSetProps(window, props), 1);
  EXPECT_EQ(W().PropSheet(), &Sheet());
  EXPECT_EQ(Sheet().Owner(), &W());
  // With nothing selected the sheet still has rows: those of the drawing and the view window.
  EXPECT_EQ(Sheet().RowCount(), 36);
  EXPECT_EQ(Filter()->itemText(0), QStringLiteral("No selection"));

  // A pick in the view window rebuilds the sheet by itself.
  ShowModelAtUnitScale();
  // The box from (4, -1) to (6, 1) crosses the line on the x axis and stays clear of the circle,
  // which reaches no further than 5 from (20, 20). One hit is therefore expected.
  ASSERT_EQ(W().SelectAtPoint({4, -1, 6, 1}, false, false), 1);
  EXPECT_EQ(Filter()->count(), 1);
  EXPECT_EQ(Filter()->itemText(0), QStringLiteral("Line"));
  // This selection bypasses the window, unlike the pick before it, so the sheet has to be told by
  // an update.
  model->SelectEntity(circle, true);
  ASSERT_EQ(gxPropsUpdate(props, 1), 1);
  // Two types make three entries: the total first, then one for each type. A single type, as
  // above, gets one entry and no total.
  ASSERT_EQ(Filter()->count(), 3);
  EXPECT_EQ(Filter()->itemText(0), QStringLiteral("All (2)"));
  Filter()->setCurrentIndex(2);  // the circle's rows
  EXPECT_EQ(Sheet().Filter(), gx::kTypeCircle);
  EXPECT_GT(RowOf(5201), 0);
  (void)line;

  // The picture shows the rows: the grid is not one plain colour.
  const QImage picture = Grid()->grab().toImage();
  // One pixel with a grey value below 100 is enough to prove that text or lines were drawn, so
  // both loops stop at the first.
  bool dark = false;
  for (int y = 0; y < picture.height() && !dark; ++y)
    for (int x = 0; x < picture.width() && !dark; ++x) dark = qGray(picture.pixel(x, y)) < 100;
  EXPECT_TRUE(dark);

  ASSERT_EQ(gxWndSetProps(window, nullptr), 1);
  EXPECT_EQ(W().PropSheet(), nullptr);
  EXPECT_EQ(Sheet().Owner(), nullptr);
  EXPECT_EQ(gxWndSetProps(window, window), 0);  // a view window is no property window
}

TEST_F(PropWindowTest, EditFieldAppliesOnEnterAndKeepsTheOldTextOnEscape) {
  GxDbLine* line = AddLine({0, 0}, {10, 0});
  line->userKey = 4;
  ShowSelection({line});
  // One click both selects an edit row and opens its field, unlike a choice row, which needs a
  // second click.
  ClickValue(5002);
  EXPECT_EQ(Sheet().SelectedRow(), RowOf(5002));
  auto* edit = EditField();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->text(), QStringLiteral("4"));
  edit->setText(QStringLiteral("12"));
  // Escape drops the typed 12: neither the entity nor the text of the row may take it.
  QTest::keyClick(edit, Qt::Key_Escape);
  EXPECT_EQ(line->userKey, 4);
  EXPECT_EQ(Sheet().Rows()[static_cast<std::size_t>(RowOf(5002))].valueText, u"4");

  ClickValue(5002);
  edit = EditField();
  ASSERT_TRUE(edit && !edit->isHidden());
  edit->setText(QStringLiteral("12"));
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(line->userKey, 12);
  // A single undo step must bring back the 4, which also shows that the cancelled edit left no
  // step of its own.
  ASSERT_TRUE(drawing->Undo().Undo());
  EXPECT_EQ(line->userKey, 4);

  // Down closes with accept and moves to the next editable row.
  ClickValue(5131);
  edit = EditField();
  ASSERT_NE(edit, nullptr);
  edit->setText(QStringLiteral("-3"));
  // Read after the click, so it is the row being edited. The later check asks only for a greater
  // index, because rows that cannot be edited may lie between the two.
  const int before = Sheet().SelectedRow();
  QTest::keyClick(edit, Qt::Key_Down);
  EXPECT_DOUBLE_EQ(line->x1, -3.0);
  EXPECT_GT(Sheet().SelectedRow(), before);
}

// A block's first translucent fill, given in the fill alpha row, is drawn
// translucent at once: the window takes the block's transparency flag after the edit.
TEST_F(PropWindowTest, AFillAlphaGivenInTheSheetSwitchesTheWindowToTranslucentFills) {
  GxDbCircle* circle = AddCircle({50, 50}, 20);
  // The circle starts closed and filled but opaque, and the block has no translucent fill yet, so
  // the flag seen later can only come from the edit.
  circle->flags |= gx::kEntClosed | gx::kEntFilled;
  circle->fillAlpha = 0;
  ASSERT_EQ(model->usesFillAlpha, 0);
  ShowSelection({circle});
  ASSERT_EQ(gxPropGetBool(window, 350), 0);
  ClickValue(5017);
  QLineEdit* edit = EditField();
  ASSERT_NE(edit, nullptr);
  edit->setText(QStringLiteral("128"));
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(circle->fillAlpha, 128);
  EXPECT_EQ(gxPropGetBool(window, 350), 1) << "translucent fills are drawn as such";
  // Another row's edit leaves the window's copy alone.
  ASSERT_EQ(gxPropPutBool(window, 350, 0), 1);
  // The window's flag was just cleared by hand while the circle keeps its alpha of 128. If the
  // window took over the block's flag after this edit too, the final check would read 1.
  ClickValue(5002);
  edit = EditField();
  ASSERT_NE(edit, nullptr);
  edit->setText(QStringLiteral("3"));
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(circle->userKey, 3);
  EXPECT_EQ(gxPropGetBool(window, 350), 0);
}

TEST_F(PropWindowTest, ChoiceRowsSwitchOnTheSecondClickOnly) {
  ASSERT_EQ(gxWndSetBlock(window, gx::HandleOf(model)), 1);
  ASSERT_EQ(gxWndSetProps(window, props), 1);
  // The starting state is read and not assumed, so the test holds whichever way the window's
  // defaults are set.
  const bool rulers = (W().flags_ & GxWindow::kRulers) != 0;
  ClickValue(320);
  EXPECT_EQ(Sheet().SelectedRow(), RowOf(320));
  EXPECT_EQ((W().flags_ & GxWindow::kRulers) != 0, rulers);
  ClickValue(320);
  EXPECT_NE((W().flags_ & GxWindow::kRulers) != 0, rulers);
}

TEST_F(PropWindowTest, ListRowChoosesARecord) {
  GxDbLayer* cut = drawing->Layers().Add(u"Cut", gx::PaletteColor(1), nullptr, -3);
  ASSERT_NE(cut, nullptr);
  GxDbLine* line = AddLine({0, 0}, {10, 0});
  ShowSelection({line});
  ClickValue(5020);
  // List editors carry the object name 702, while the filter list above the grid is 701; searching
  // below the grid finds the editor.
  auto* list = Grid()->findChild<QComboBox*>(QStringLiteral("702"));
  ASSERT_NE(list, nullptr);
  // The drawing's own layer 0 and the added one.
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->itemText(0), QStringLiteral("0"));  // sorted by name
  EXPECT_EQ(list->itemText(1), QStringLiteral("Cut"));
  EXPECT_EQ(list->currentIndex(), 0);
  // Changing the index is enough to apply the choice; no key and no closing of the list is needed.
  list->setCurrentIndex(1);
  EXPECT_EQ(line->layer, cut);
  // The row holds the layer's id as its value; the name appears only in the list.
  EXPECT_EQ(Sheet().Rows()[static_cast<std::size_t>(RowOf(5020))].value, cut->Id());
}

// Global because the event procedure is a plain function pointer and has no other way to hand its
// findings to the test. It has to be cleared before use.
std::vector<int> g_propEvents;
void OnEntityPropChanged(GXHANDLE record) { g_propEvents.push_back(gxPropGetInt(record, 12021)); }

// Layer, linetype, elevation, linetype scale and lineweight chosen or typed in the
// sheet reach the undo list as one step each, but the host's change event stays
// silent for them, as for a put.
TEST_F(PropWindowTest, LayerLinetypeElevationScaleAndWeightRowsChangeUnannouncedButUndoable) {
  GxDbLayer* cut = drawing->Layers().Add(u"Cut", gx::PaletteColor(1), nullptr, -3);
  ASSERT_NE(drawing->Linetypes().Add(u"Dash", u"A,1,-1", u""), nullptr);
  GxDbLine* line = AddLine({0, 0}, {10, 0});
  ShowSelection({line});
  GxDbLayer* const layerBefore = line->layer;
  GxDbLinetype* const linetypeBefore = line->linetype;
  // Events are switched on only after the selection is shown, and the list is cleared last, so
  // whatever it holds later was caused by the edits below.
  gxEventsEnable(1);
  ASSERT_NE(gxEventSetProc(135, &OnEntityPropChanged, 0, nullptr), nullptr);
  g_propEvents.clear();

  ClickValue(5020);
  auto* list = Grid()->findChild<QComboBox*>(QStringLiteral("702"));
  ASSERT_NE(list, nullptr);
  list->setCurrentIndex(list->findText(QStringLiteral("Cut")));
  EXPECT_EQ(line->layer, cut);

  ClickValue(5021);
  // The list of the layer row has the same object name and may still be waiting for its deletion.
  // The flush makes sure that the search finds the linetype list.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  list = Grid()->findChild<QComboBox*>(QStringLiteral("702"));
  ASSERT_NE(list, nullptr);
  // Looked up by name, because the position depends on which linetypes the drawing has from the
  // start.
  const int dash = list->findText(QStringLiteral("Dash"));
  ASSERT_GE(dash, 0);
  list->setCurrentIndex(dash);
  ASSERT_NE(line->linetype, linetypeBefore);

  ClickValue(5051);
  QLineEdit* edit = EditField();
  ASSERT_NE(edit, nullptr);
  edit->setText(QStringLiteral("2.5"));
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_DOUBLE_EQ(line->z, 2.5);

  const float scaleBefore = line->ltScale;
  ClickValue(5022);
  edit = EditField();
  ASSERT_NE(edit, nullptr);
  edit->setText(QStringLiteral("3"));
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_FLOAT_EQ(line->ltScale, 3.0f);
  const std::int16_t weightBefore = line->lineweight;
  ClickValue(5023);
  edit = EditField();
  ASSERT_NE(edit, nullptr);
  edit->setText(QStringLiteral("0.5"));
  QTest::keyClick(edit, Qt::Key_Return);
  // The row takes the weight in units a thousand times larger than the stored integer: 0.5 typed
  // becomes 500.
  EXPECT_EQ(line->lineweight, 500);

  EXPECT_TRUE(g_propEvents.empty()) << "first id heard: " << (g_propEvents.empty() ? 0 : g_propEvents.front());
  // Taken off before the undo steps, so that the procedure is not left registered for later tests.
  gxEventSetProc(135, nullptr, 0, nullptr);
  // The five edits come back in reverse order: weight, scale, elevation, linetype, layer. After a
  // step the older edits are checked to be still in place, which proves that no two edits share a
  // step and that none left an extra one.
  ASSERT_TRUE(drawing->Undo().Undo());
  EXPECT_EQ(line->lineweight, weightBefore);
  EXPECT_FLOAT_EQ(line->ltScale, 3.0f);
  ASSERT_TRUE(drawing->Undo().Undo());
  EXPECT_FLOAT_EQ(line->ltScale, scaleBefore);
  EXPECT_DOUBLE_EQ(line->z, 2.5);
  ASSERT_TRUE(drawing->Undo().Undo());
  EXPECT_DOUBLE_EQ(line->z, 0.0);
  EXPECT_NE(line->linetype, linetypeBefore);
  ASSERT_TRUE(drawing->Undo().Undo());
  EXPECT_EQ(line->linetype, linetypeBefore);
  EXPECT_EQ(line->layer, cut);
  ASSERT_TRUE(drawing->Undo().Undo());
  EXPECT_EQ(line->layer, layerBefore);
  ASSERT_TRUE(drawing->Undo().Redo());
  EXPECT_EQ(line->layer, cut);
}

TEST_F(PropWindowTest, BarcodeTypeListShowsTheSymbologyNames) {
  GxDbBarcode* code = BlockAddBarcode(model, gx::kBarcodeCode128, {0, 0}, 40, 10, 0, u"CVN-0001");
  ASSERT_NE(code, nullptr);
  ShowSelection({code});
  ClickValue(5756);
  auto* list = Grid()->findChild<QComboBox*>(QStringLiteral("702"));
  ASSERT_NE(list, nullptr);
  const auto& table = gx::BarcodeSymbologies();
  // The list has as many entries as the symbology table and in the same order, so an entry's
  // position is also its table index.
  ASSERT_EQ(list->count(), static_cast<int>(table.size()));
  int ean8 = -1;
  for (int i = 0; i < list->count(); ++i) {
    EXPECT_EQ(list->itemText(i), QString::fromStdU16String(table[static_cast<std::size_t>(i)].name));
    if (list->itemText(i) == QStringLiteral("EAN 8")) ean8 = i;
  }
  EXPECT_EQ(list->currentText(), QStringLiteral("Code 128"));
  ASSERT_GE(ean8, 0);
  list->setCurrentIndex(ean8);
  // The row deals in table indices, but the check is on the type the entity stores, so it covers
  // the way back from index to type.
  EXPECT_EQ(code->type, gx::kBarcodeEan8);
}

TEST_F(PropWindowTest, ImageReferenceRowsSwitchTransparencyAndFreeTheColourRow) {
  gx::raster::InstallPictureOps();  // the library's start-up does this
  // Four pixels of 24 bits make a row of 12 bytes, and four rows make 48 in all.
  const std::vector<std::uint8_t> pixels(std::size_t(12) * 4, 0x80);
  GxDbImage* image = drawing->Images().AddFromPixels(u"photo", 4, 4, 24, pixels.data(), pixels.size());
  ASSERT_NE(image, nullptr);
  GxDbImageRef* ref = AddImageRef(model, image, {0, 0}, 8, 8, true);
  ASSERT_NE(ref, nullptr);
  ShowSelection({ref});
  for (std::int64_t id : {5551, 5573, 1, 5565, 5566, 5567, 5568, 5552, 5553, 5554, 5555, 5562, 5560, 5561, 5564, 5569,
                          5570, 5571})
    EXPECT_GE(RowOf(id), 0) << id;
  // Finds the row anew on each use. A reference kept across a click would dangle, because the
  // sheet builds its rows again after an edit.
  const auto row = [&](std::int64_t id) -> const CPropRow& { return Sheet().Rows()[static_cast<std::size_t>(RowOf(id))]; };
  EXPECT_EQ(row(5551).valueText, u"photo");
  EXPECT_EQ(row(1).valueText, u"4 x 4 x 24");
  EXPECT_TRUE(row(5567).readOnly);
  // A choice row switches on the second click; the sheet is built again, so the
  // colour row of the one-colour mode becomes editable.
  ClickValue(5566);
  ClickValue(5566);
  EXPECT_EQ(ref->transparency, 1);
  // Mode 1 frees only 5567; 5568 stays locked, so the two rows are not switched together.
  EXPECT_FALSE(row(5567).readOnly);
  EXPECT_TRUE(row(5568).readOnly);
}

TEST_F(PropWindowTest, EcwImageRowsShowTheFileAndOnlyTheBorderChanges) {
  // An 8 x 4 JPEG 2000 picture made by the reference encoder.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("prop-ecw-" + std::to_string(::getpid()));
  // The process id in the folder name keeps test runs at the same time from overwriting each
  // other's pictures.
  std::filesystem::create_directories(dir);
  {
    // The inner scope closes the stream, so the file is complete on disk before the encoder reads
    // it.
    std::ofstream ppm(dir / "in.ppm", std::ios::binary);
    // A binary PPM: the header gives width 8, height 4 and the highest sample value 255, followed
    // by three bytes per pixel, 96 in all.
    ppm << "P6\n8 4\n255\n" << std::string(8 * 4 * 3, '\x60');
  }
  const std::string cmd =
      "opj_compress -n 2 -i '" + (dir / "in.ppm").string() + "' -o '" + (dir / "site.jp2").string() + "' >/dev/null 2>&1";
  // Needs the opj_compress tool on the search path. Without it the shell returns a non-zero status
  // and the test fails here; it is not skipped.
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  // The entity type is registered and the library loaded before the block is asked for such an
  // entity.
  RegisterEcwEntity();
  ASSERT_TRUE(EcwLoadLibrary());
  GxDbECW* ecw = BlockAddEcw(model, (dir / "site.jp2").u16string());
  ASSERT_NE(ecw, nullptr);
  ecw->UpdateExtents();
  ShowSelection({ecw});
  const auto row = [&](std::int64_t id) -> const CPropRow& { return Sheet().Rows()[static_cast<std::size_t>(RowOf(id))]; };
  for (std::int64_t id : {1, 5581, 2, 5590, 5591, 5592, 5593, 5594}) {
    ASSERT_GE(RowOf(id), 0) << id;
    // The comparison is the expected flag itself: true for the other ids, false for 5594, the
    // border row.
    EXPECT_EQ(row(id).readOnly, id != 5594) << id;
  }
  // Row indices are compared to fix the order of the rows, not their exact places, so rows may be
  // added between them.
  EXPECT_LT(RowOf(1), RowOf(5581));
  EXPECT_LT(RowOf(5593), RowOf(5594));
  EXPECT_EQ(row(1).valueText, u"site.jp2");
  EXPECT_EQ(row(5581).valueText, (dir / "site.jp2").u16string());
  // Width and height in pixels, then the three colour channels of the source picture.
  EXPECT_EQ(row(2).valueText, u"8 x 4 x 3");
  EXPECT_EQ(row(5590).valueText, drawing->FormatLength(8));
  EXPECT_EQ(row(5593).valueText, drawing->FormatLength(1));
  // The border is a yes/no choice: it switches on the second click.
  ASSERT_TRUE(ecw->border);
  ClickValue(5594);
  ClickValue(5594);
  EXPECT_FALSE(ecw->border);
  // A read-only row takes no edit: the frame stays.
  ClickValue(5590);
  ClickValue(5590);
  // Two clicks rule out both ways a row can open its editor, on the first click or on the second.
  EXPECT_EQ(EditField(), nullptr);
  EXPECT_DOUBLE_EQ(ecw->width, 8);
  std::filesystem::remove_all(dir);
}

TEST_F(PropWindowTest, BigRasterRowsShowTheFileAndOnlyTheBorderChanges) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("prop-bri-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  {
    // 2000 x 1000 pixels of 0.5 units from (100, 1000).
    CBriImage image;
    // 2000 pixels of 0.5 units are 1000 units across, the length expected in row 5609 below; row
    // 5611 shows the pixel size.
    ASSERT_TRUE(image.Create(100, 1000, 0.5, 2000, 1000));
    ASSERT_TRUE(image.SaveFile((dir / "site.bri").u16string()));
  }
  RegisterBigRasterEntity();
  // The block takes over the entity; bri only points to it and must not be used after the block is
  // cleared.
  auto* bri = static_cast<GxDbBRI*>(model->AppendEntity(std::make_unique<GxDbBRI>(model)));
  ASSERT_TRUE(bri->LoadFile((dir / "site.bri").u16string()));
  bri->UpdateExtents();
  ShowSelection({bri});
  const auto row = [&](std::int64_t id) -> const CPropRow& { return Sheet().Rows()[static_cast<std::size_t>(RowOf(id))]; };
  for (std::int64_t id : {1, 5601, 2, 5609, 5610, 5611, 5612}) ASSERT_GE(RowOf(id), 0) << id;
  for (std::int64_t id : {2, 5609, 5610, 5611}) EXPECT_TRUE(row(id).readOnly) << id;
  EXPECT_FALSE(row(5612).readOnly);
  EXPECT_LT(RowOf(1), RowOf(5601));
  EXPECT_LT(RowOf(5611), RowOf(5612));
  // The name row drops the extension here, while the ECW row above keeps it.
  EXPECT_EQ(row(1).valueText, u"site");
  EXPECT_EQ(row(5601).valueText, (dir / "site.bri").u16string());
  EXPECT_EQ(row(2).valueText, u"2000 x 1000");
  EXPECT_EQ(row(5609).valueText, drawing->FormatLength(1000));
  EXPECT_EQ(row(5611).valueText, drawing->FormatLength(0.5));
  // The border is a yes/no choice: it switches on the second click.
  ASSERT_FALSE(bri->border);
  ClickValue(5612);
  ClickValue(5612);
  EXPECT_TRUE(bri->border);
  std::filesystem::remove_all(dir);
}

TEST_F(PropWindowTest, BlockReferenceRowsListTheNamedBlocksAndLockWhatCannotChange) {
  RegisterBlockRefEntity();
  GxDbBlock* bolt = drawing->Blocks().AddNamed(u"Bolt");
  GxDbBlock* nut = drawing->Blocks().AddNamed(u"Nut");
  ASSERT_TRUE(bolt && nut);
  // Set before the rows are built, since it is what locks the scale row 5536; 5535 stays editable.
  bolt->flags |= gx::kBlockUniformScale;
  GxDbEntity* ref = model->AddBlockRef(bolt, {10, 10}, 1, 1, 0);
  ASSERT_NE(ref, nullptr);
  ref->UpdateExtents();
  ShowSelection({ref});
  const auto row = [&](std::int64_t id) -> const CPropRow& { return Sheet().Rows()[static_cast<std::size_t>(RowOf(id))]; };
  for (std::int64_t id : {5531, 5536, 2, 3}) ASSERT_GE(RowOf(id), 0) << id;
  EXPECT_EQ(row(5531).kind, kPkList);
  // Block rows list the library-wide serials and not record ids, which is the case for which
  // FindRecord has its second lookup.
  EXPECT_EQ(row(5531).values, (std::vector<std::int64_t>{static_cast<std::int64_t>(bolt->serial),
                                                        static_cast<std::int64_t>(nut->serial)}));
  EXPECT_TRUE(row(5536).readOnly) << "a block scaled uniformly";
  EXPECT_TRUE(row(2).readOnly);
  EXPECT_TRUE(row(3).readOnly);
  EXPECT_FALSE(row(5535).readOnly);
  // A search from position 0 backwards can match only at the very start, so npos means that the
  // text does not begin with the key prefix. An untranslated key would fail here.
  EXPECT_EQ(row(2).valueText.rfind(u"IU_", 0), std::u16string::npos) << "the unit's text, not its key";
}

TEST_F(PropWindowTest, SingleLineTextRowsKeepTheirEditKindsListsAndAlignmentRules) {
  // The types must be registered first, as NewEntity is asked for them right after.
  gx::text::RegisterTextEntities();
  auto* text = static_cast<GxDbText*>(model->NewEntity(gx::kTypeText));
  ASSERT_NE(text, nullptr);
  text->SetText(u"Label");
  text->UpdateExtents();
  auto* win = BlockNewTextWin(model);
  auto* att = static_cast<GxDbAttdef*>(model->NewEntity(gx::kTypeAttdef));
  ASSERT_TRUE(win && att);
  const auto row = [&](std::int64_t id) -> const CPropRow& { return Sheet().Rows()[static_cast<std::size_t>(RowOf(id))]; };
  // Taken from the drawing, so the expected list length follows whatever styles it starts with.
  const std::size_t styles = drawing->TextStyles().Count();

  ShowSelection({text});
  for (std::int64_t id : {5402, 5401, 5405, 5419, 5406, 5413, 5422}) ASSERT_GE(RowOf(id), 0) << id;
  EXPECT_EQ(row(5402).kind, kPkTextDlg) << "the text goes through the text dialog";
  EXPECT_EQ(row(5401).kind, kPkList);
  EXPECT_EQ(row(5401).values.size(), styles);
  EXPECT_EQ(row(5405).kind, kPkList);
  // Nine positions from 0 to 8, then a jump to 11 and 12, the two alignments that use a second
  // point. The same gap is found in the texts of prop_window_items.cpp.
  EXPECT_EQ(row(5405).values, (std::vector<std::int64_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 12}));
  EXPECT_TRUE(row(5419).readOnly) << "no second point for alignment 0";
  EXPECT_TRUE(row(5419).blank) << "a row that does not apply shows no value";
  EXPECT_FALSE(row(5422).blank);
  EXPECT_FALSE(row(5406).readOnly);
  EXPECT_FALSE(row(5413).readOnly);
  // The alignment is set on the entity behind the sheet's back, so the locked and blank flags
  // change only with the update that follows.
  ASSERT_TRUE(text->SetAlign(11));
  ASSERT_EQ(gxPropsUpdate(props, 1), 1);
  EXPECT_FALSE(row(5419).readOnly);
  EXPECT_TRUE(row(5406).readOnly) << "an aligned text takes its height from the two points";
  EXPECT_TRUE(row(5413).readOnly);
  EXPECT_FALSE(row(5413).blank) << "read-only, the rotation still shows";
  EXPECT_TRUE(row(5422).readOnly);
  EXPECT_TRUE(row(5422).blank) << "backward does not apply to an aligned text";
  EXPECT_FALSE(row(5419).blank);
  // Without this the next ShowSelection would add to the selection, and the sheet would cover two
  // types instead of one.
  model->UnselectAll();

  ShowSelection({win});
  ASSERT_GE(RowOf(5432), 0);
  EXPECT_EQ(row(5432).kind, kPkTextDlg);
  EXPECT_EQ(row(5431).kind, kPkList);
  // Nine values, two fewer than the other two text types offer.
  EXPECT_EQ(row(5435).values.size(), 9u);
  model->UnselectAll();

  ShowSelection({att});
  ASSERT_GE(RowOf(5502), 0);
  EXPECT_EQ(row(5502).kind, kPkList);
  EXPECT_EQ(row(5502).values.size(), styles);
  EXPECT_EQ(row(5506).values.size(), 11u);
  EXPECT_TRUE(row(5516).readOnly);
  EXPECT_TRUE(row(5516).blank);
  EXPECT_FALSE(row(5510).blank);
  EXPECT_EQ(row(5526).kind, kPkChoice);
}

// The text row of several selected texts: a text that is empty takes no part in
// the merge until a text with something in it came first.
TEST_F(PropWindowTest, SelectedTextsMergeTheirTextPastEmptyOnes) {
  gx::text::RegisterTextEntities();
  // The texts stand in the order in which they are created and selected, which matters because the
  // merge goes through them in turn.
  struct Case {
    std::vector<std::u16string> texts;
    std::u16string shown;
    bool varies;
  };
  // In the fifth case the first empty text is passed over, Label sets the shown text, and the
  // empty one after it differs from Label, so the row varies. In the second case both empty texts
  // come before Label and do not count.
  const Case cases[] = {
      {{u"", u"Label"}, u"Label", false},
      {{u"", u"", u"Label"}, u"Label", false},
      {{u"", u""}, u"", false},
      {{u"Label", u""}, u"*VARIES*", true},
      {{u"", u"Label", u""}, u"*VARIES*", true},
      {{u"", u"Label", u"Other"}, u"*VARIES*", true},
  };
  const auto row = [&]() -> const CPropRow& { return Sheet().Rows()[static_cast<std::size_t>(RowOf(5402))]; };
  for (std::size_t c = 0; c < std::size(cases); ++c) {
    const Case& k = cases[c];
    // Adds the index of the case to any failure message, since the checks are shared by all of
    // them.
    SCOPED_TRACE(c);
    // Unselected first, because Clear frees the entities and the selection must not keep pointers
    // to them.
    model->UnselectAll();
    model->Clear();
    std::vector<GxDbEntity*> texts;
    for (const std::u16string& t : k.texts) {
      auto* text = static_cast<GxDbText*>(model->NewEntity(gx::kTypeText));
      ASSERT_NE(text, nullptr);
      text->SetText(t);
      text->UpdateExtents();
      texts.push_back(text);
    }
    ASSERT_EQ(gxWndSetBlock(window, gx::HandleOf(model)), 1);
    ASSERT_EQ(gxWndSetProps(window, props), 1);
    for (GxDbEntity* e : texts) model->SelectEntity(e, true);
    ASSERT_EQ(gxPropsUpdate(props, 1), 1);
    ASSERT_EQ(Sheet().Filter(), gx::kTypeText);
    ASSERT_GE(RowOf(5402), 0);
    EXPECT_EQ(row().valueText, k.shown);
    EXPECT_EQ(row().varies, k.varies);
  }

  // The text dialog of the row starts from the text shown, and what it gives
  // reaches every selected text in one undo step.
  model->UnselectAll();
  model->Clear();
  // Gets no text and is selected first, so the row has to pass over it to show Label.
  auto* blank = static_cast<GxDbText*>(model->NewEntity(gx::kTypeText));
  auto* label = static_cast<GxDbText*>(model->NewEntity(gx::kTypeText));
  ASSERT_TRUE(blank && label);
  label->SetText(u"Label");
  blank->UpdateExtents();
  label->UpdateExtents();
  ShowSelection({blank, label});
  // Static, because a lambda that is to become a plain function pointer cannot capture locals. It
  // keeps its value between runs of the test and is therefore cleared.
  static std::u16string offered;
  offered.clear();
  gx::SetPropDialogs({[](void*, const std::u16string&, std::u16string& value, bool) {
                        offered = value;
                        value = u"Both";
                        return true;
                      },
                      nullptr, nullptr});
  ClickValue(5402);
  ClickValue(5402);  // the second click on the row opens its dialog
  EXPECT_EQ(offered, u"Label");
  EXPECT_EQ(blank->Text(), u"Both");
  EXPECT_EQ(label->Text(), u"Both");
  EXPECT_EQ(row().valueText, u"Both");
  // One step must bring both texts back, including the one that was empty.
  ASSERT_TRUE(drawing->Undo().Undo());
  EXPECT_EQ(blank->Text(), u"");
  EXPECT_EQ(label->Text(), u"Label");
}

TEST_F(PropWindowTest, ColourRowsGoThroughTheColourDialog) {
  ASSERT_EQ(gxWndSetBlock(window, gx::HandleOf(model)), 1);
  ASSERT_EQ(gxWndSetProps(window, props), 1);
  // A colour row of the window's own: none of the 36 rows is one, so one is made
  // through a row of that kind in the sheet.
  GxPropInfo info;
  // The row is made by hand with the id of the drawing's current colour, so that an accepted
  // choice is applied as for a built row.
  info.Set(3081, kPkColor, u"Colour", 0);
  const std::u16string text = u"255";
  Sheet().ClearRows();
  Sheet().AddRow(info, &text, 2);
  // A click is aimed by the row's y, so the rows must be laid out after the last one is added and
  // before the first click.
  Sheet().LayoutRows();
  static std::uint32_t offered = 0;
  gx::SetPropDialogs({nullptr, nullptr, [](void*, int, int, std::uint32_t& rgb) {
                        offered = rgb;
                        rgb = 0;  // the first entry of the used-colour list as a decimal text
                        return true;
                      }});
  drawing->AddUsedColor(gx::PaletteColor(3));
  drawing->curColor = gx::PaletteColor(5);
  ClickValue(3081);
  // The row's text 255 is read as a number and handed to the dialog as 0x00BBGGRR, which is pure
  // red.
  EXPECT_EQ(offered, 255u);
  // The 0 returned by the dialog is then taken as an index into the used colours, so the current
  // colour becomes the first entry of that list.
  EXPECT_EQ(drawing->curColor, drawing->UsedColors()[0]);
}

TEST_F(PropWindowTest, ConfirmRowsAskAtOnceAndNoChangesNothing) {
  ASSERT_EQ(gxWndSetBlock(window, gx::HandleOf(model)), 1);
  ASSERT_EQ(gxWndSetProps(window, props), 1);
  GxPropInfo info;
  info.Set(3063, kPkConfirm, u"Mode", 0);
  info.SetChoiceNames(u"Thin", u"Real", u"Pixel");
  const std::u16string text = u"2";
  Sheet().ClearRows();
  Sheet().AddRow(info, &text, 8);
  Sheet().LayoutRows();
  // Brings the drawing to the state the hand-made row shows, so that the step to the next state
  // starts from 2.
  drawing->lwDisplayMode = 2;
  // The answers are used up in order: No for the first click and Yes for the second.
  boxes.answers = {gx::kIdNo, gx::kIdYes};
  ClickValue(3063);  // the first click asks already
  ASSERT_EQ(boxes.asked.size(), 1u);
  EXPECT_EQ(boxes.asked[0].text, u"Are you sure to reset associative mode?");
  EXPECT_EQ(drawing->lwDisplayMode, 2);
  ClickValue(3063);
  EXPECT_EQ(drawing->lwDisplayMode, 0);  // state 2 goes round to 0
}

TEST_F(PropWindowTest, RightClickOnAnAttributeOpensTheTextDialog) {
  ASSERT_EQ(gxWndSetBlock(window, gx::HandleOf(model)), 1);
  ASSERT_EQ(gxWndSetProps(window, props), 1);
  GxPropInfo info;
  // The attribute's tag is the row's name, and the dialog title below is built from it.
  info.Set(30101, kPkEdit, u"PARTNO", 0);
  const std::u16string text = u"A-17";
  Sheet().ClearRows();
  Sheet().AddRow(info, &text, 0);
  Sheet().LayoutRows();
  static std::u16string title;
  static std::u16string offered;
  gx::SetPropDialogs({[](void*, const std::u16string& t, std::u16string& value, bool) {
                        title = t;
                        offered = value;
                        // Answers as if cancelled, so the test covers only that the dialog opens
                        // and what it is offered.
                        return false;
                      },
                      nullptr, nullptr});
  // One right click is enough, while the text dialog row in the merge test takes two left clicks.
  ClickValue(30101, Qt::RightButton);
  EXPECT_EQ(title, u"Edit attribute \"PARTNO\"");
  EXPECT_EQ(offered, u"A-17");
}

TEST_F(PropWindowTest, ShownFlagAndSplitRatioProperties) {
  QWidget* frame = Frame();
  EXPECT_EQ(gxPropGetBool(props, 11002), 1);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(props, 11003), 0.5);
  // 0.3 is taken and 0.8 is not, yet both calls answer 1, so a caller has to read the ratio back
  // to learn whether it was accepted.
  ASSERT_EQ(gxPropPutFloat(props, 11003, 0.3), 1);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(props, 11003), 0.3);
  EXPECT_EQ(gxPropPutFloat(props, 11003, 0.8), 1) << "an ignored ratio still answers 1";
  EXPECT_DOUBLE_EQ(Sheet().SplitRatio(), 0.3);

  ASSERT_EQ(gxPropPutBool(props, 11002, 0), 1);
  EXPECT_TRUE(frame->isHidden());
  EXPECT_EQ(gxPropsResize(props, 5, 5, 100, 100), 1);  // a hidden window moves nothing
  // Still the rectangle from SetUp, although the resize of the hidden window answered 1.
  EXPECT_EQ(frame->geometry(), QRect(0, 0, 300, 400));
  ASSERT_EQ(gxPropPutBool(props, 11002, 1), 1);
  EXPECT_FALSE(frame->isHidden());
  EXPECT_EQ(gxPropGetBool(window, 11002), 0);  // a view window has no such property
}

TEST_F(PropWindowTest, DeletingDestroysTheWindowsAndUnlinksTheViewWindow) {
  GxDbLine* line = AddLine({0, 0}, {10, 0});
  ShowSelection({line});
  // The open field is a child of the grid, so deleting the window has to take it down as well.
  ClickValue(5002);  // with an editor open
  ASSERT_NE(EditField(), nullptr);
  ASSERT_EQ(gxDeleteProps(props), 1);
  EXPECT_EQ(Frame(), nullptr);
  EXPECT_EQ(W().PropSheet(), nullptr);
  // Nothing the view window does reaches the freed object.
  W().Pan(5, 5);
  // Setting the block would make an attached sheet build its rows again; the link was cleared by
  // the deletion, so nothing is called.
  ASSERT_EQ(gxWndSetBlock(window, gx::HandleOf(model)), 1);
  // Each export must notice that the handle no longer names an object and answer 0, a second
  // deletion included.
  EXPECT_EQ(gxPropsUpdate(props, 1), 0);
  EXPECT_EQ(gxPropsResize(props, 0, 0, 10, 10), 0);
  EXPECT_EQ(gxPropPutBool(props, 11002, 0), 0);
  EXPECT_EQ(gxWndSetProps(window, props), 0);
  EXPECT_EQ(gxDeleteProps(props), 0);
  props = nullptr;
}

TEST_F(PropWindowTest, HandlesAndLostFramesAreChecked) {
  EXPECT_EQ(gxPropsUpdate(nullptr, 1), 0);
  // A view window's handle is valid but of another kind, and has to be refused like a null one.
  EXPECT_EQ(gxPropsResize(window, 0, 0, 10, 10), 0);
  EXPECT_EQ(gxDeleteProps(window), 0);

  // Without a parent the object has no windows: the exports refuse it, deleting frees it.
  GXHANDLE orphan = gxCreateProps(nullptr);
  ASSERT_NE(orphan, nullptr);
  EXPECT_EQ(gxPropsUpdate(orphan, 1), 0);
  EXPECT_EQ(gxDeleteProps(orphan), 1);

  // The host destroys the parent: the frame goes and the exports refuse the handle.
  auto parent = std::make_unique<QWidget>();
  GXHANDLE other = gxCreateProps(parent.get());
  ASSERT_EQ(gxWndSetProps(window, other), 1);
  // Qt destroys the frame together with its parent, but the property window object lives on with a
  // null frame pointer. Its handle therefore still resolves, and the exports have to check for the
  // frame as well.
  parent.reset();
  EXPECT_EQ(gxPropsUpdate(other, 1), 0);
  EXPECT_EQ(gxPropsResize(other, 0, 0, 10, 10), 0);
  ASSERT_EQ(gxWndSetBlock(window, gx::HandleOf(model)), 1);  // the sheet still follows, without widgets
  // Deleting works without the widgets and still unlinks the view window.
  EXPECT_EQ(gxDeleteProps(other), 1);
  EXPECT_EQ(W().PropSheet(), nullptr);
}

TEST_F(PropWindowTest, AnEntityDeletedUnderTheSheetIsNotReached) {
  GxDbLine* line = AddLine({0, 0}, {10, 0});
  ShowSelection({line});
  // Makes sure that the sheet really shows rows of the line before the line is taken away.
  ASSERT_EQ(Sheet().Filter(), gx::kTypeLine);
  model->UnselectAll();
  model->Clear();  // the line is freed without the sheet being told
  (void)Grid()->grab();
  // Painting, a change of the filter and both kinds of update are the ways back into the sheet;
  // none of them may follow the remembered pointer.
  Filter()->setCurrentIndex(0);
  ASSERT_EQ(gxPropsUpdate(props, 0), 1);
  ASSERT_EQ(gxPropsUpdate(props, 1), 1);
  // With nothing left to select, the full update falls back to filter 0, the rows of the drawing.
  EXPECT_EQ(Sheet().Filter(), 0);
}

}  // namespace
