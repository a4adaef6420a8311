// The layer manager opened on a viewport: the toolbar is refused and a double click
// in the first column adds or removes the viewport's record of the layer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include "engine/api/window/window_test_support.h"
#include "engine/database/block.h"
#include "engine/database/db_constants.h"
#include "engine/database/layer_tables.h"
#include "engine/database/undo.h"
#include "engine/dialogs/dialog_install.h"
#include "engine/dialogs/dialog_picture_test_support.h"
#include "engine/dialogs/dialog_test_support.h"
#include "engine/dialogs/layer_manager.h"
#include "engine/dialogs/layer_manager_model.h"
#include "engine/raster/viewport.h"
#include "engine/view/grid_list.h"
#include "engine/view/message_box.h"
#include "engine/view/popup_menu.h"

namespace gx::dlg {
namespace {

using namespace gx::dlg::test;

class ViewportLayersDialogTest : public gx::test::WindowApiTest {
 protected:
  void SetUp() override {
    WindowApiTest::SetUp();
    InstallEngineDialogs();
    ShowModelAtUnitScale();
    RegisterViewportEntity();
    GxDbBlock* layout = drawing->Blocks().AddPaperBlock(u"");
    ASSERT_NE(layout, nullptr);
    vp = AddViewport(layout, 0, 0, 20, 20, {0, 0}, 1, 0);
    ASSERT_NE(vp, nullptr);
    walls = drawing->Layers().Add(u"Walls", PaletteColor(1), nullptr, kLweightDefault);
    ASSERT_NE(walls, nullptr);
  }
  static CQvGridCtrl& G() { return LayerManagerGrid(); }
  static int WallsRow() {
    for (int r = 0; r < G().DisplayCount(); ++r)
      if (G().GetRow(r)->GetText(G(), kLayName) == u"Walls") return r;
    return -1;
  }
  static QString Header() { return QString::fromStdU16String(G().GetColumn(kLayStatus)->GetTitle()); }
  GxDbViewport* vp = nullptr;
  GxDbLayer* walls = nullptr;
};

TEST_F(ViewportLayersDialogTest, ToolbarIsRefusedAndTheStatusCellTogglesTheRecord) {
  QString header;
  std::vector<bool> records, pictured;
  bool toolbar = false;
  WhenModal([&](QWidget* d) {
    QWidget* g = Child<QWidget>(d, 109);
    ASSERT_NE(g, nullptr);
    header = Header();
    for (int id : {104, 105, 106}) Click(d, id);
    const int row = WallsRow();
    ASSERT_GE(row, 0);
    // The status cell: the first column, below the 20-pixel header, rows of 18.
    const QPoint at(G().GetColumn(kLayStatus)->width / 2, 20 + row * 18 + 9);
    QTest::mouseClick(g, Qt::LeftButton, {}, at);
    QTest::qWait(qApp->doubleClickInterval() + 50);
    for (int i = 0; i < 2; ++i) {
      records.push_back(vp->FindLayer(walls) != nullptr);
      pictured.push_back(CellShowsPicture(g, G(), row, kLayStatus, records.back() ? kPicVpOverride : kPicVpNoOverride, 2));
      QTest::mouseDClick(g, Qt::LeftButton, {}, at);
      QTest::qWait(qApp->doubleClickInterval() + 50);
    }
    toolbar = ButtonShowsPicture(Child<QAbstractButton>(d, 104), kPicVpNew) &&
              ButtonShowsPicture(Child<QAbstractButton>(d, 105), kPicVpDelete) &&
              ButtonShowsPicture(Child<QAbstractButton>(d, 106), kPicVpCurrent);
    records.push_back(vp->FindLayer(walls) != nullptr);
    Click(d, 901);
  });
  const std::size_t layers = drawing->Layers().Count();
  EXPECT_TRUE(LayersDialog(W(), vp));
  EXPECT_EQ(header, QStringLiteral("Vp"));
  ASSERT_EQ(boxes.asked.size(), 3u);
  for (const auto& box : boxes.asked) {
    EXPECT_EQ(box.text, u"Not available at viewport mode");
    EXPECT_EQ(box.type & 0xF0u, static_cast<unsigned>(kMbIconError));
  }
  EXPECT_EQ(drawing->Layers().Count(), layers) << "New added nothing";
  EXPECT_EQ(records, (std::vector<bool>{false, true, false})) << "each double click adds or removes the record";
  EXPECT_EQ(vp->FindLayer(walls), nullptr);
  // The status cell shows the black minus without a record and the red plus with
  // one; the toolbar shows the viewport mode's pictures.
  EXPECT_EQ(pictured, (std::vector<bool>{true, true}));
  EXPECT_TRUE(toolbar);
}

// What the session changes in the viewport's records of the layers is one undo
// step: undo takes the added record back, redo gives it again with its switch.
TEST_F(ViewportLayersDialogTest, TheViewportsRecordsChangedInASessionAreOneUndoStep) {
  bool added = false;
  WhenModal([&](QWidget* d) {
    QWidget* g = Child<QWidget>(d, 109);
    ASSERT_NE(g, nullptr);
    const int row = WallsRow();
    ASSERT_GE(row, 0);
    const QPoint status(G().GetColumn(kLayStatus)->width / 2, 20 + row * 18 + 9);
    QTest::mouseClick(g, Qt::LeftButton, {}, status);
    QTest::qWait(qApp->doubleClickInterval() + 50);
    QTest::mouseDClick(g, Qt::LeftButton, {}, status);
    QTest::qWait(qApp->doubleClickInterval() + 50);
    added = vp->FindLayer(walls) != nullptr;
    // The On cell switches the record, not the layer.
    int x = 0;
    for (int c = 0; c < kLayOn; ++c) x += G().GetColumn(c)->width;
    QTest::mouseClick(g, Qt::LeftButton, {}, QPoint(x + G().GetColumn(kLayOn)->width / 2, status.y()));
    QTest::qWait(qApp->doubleClickInterval() + 50);
    Click(d, 2);
  });
  EXPECT_FALSE(LayersDialog(W(), vp));
  ASSERT_TRUE(added);
  ASSERT_FALSE(vp->LayerVisible(walls));
  EXPECT_FALSE(walls->IsOff());
  ASSERT_TRUE(drawing->Undo().Undo());
  EXPECT_EQ(vp->FindLayer(walls), nullptr);
  EXPECT_TRUE(vp->LayerVisible(walls));
  ASSERT_TRUE(drawing->Undo().Redo());
  ASSERT_NE(vp->FindLayer(walls), nullptr);
  EXPECT_FALSE(vp->LayerVisible(walls));
}

// "Layers" from a viewport's context menu shows that viewport's layer states;
// LAYER typed afterwards shows the drawing's own again.
TEST_F(ViewportLayersDialogTest, LayersFromTheViewportsMenuShowTheViewportsStates) {
  GxScriptedCommandMenu menu;
  SetCommandMenuService(&menu);
  ASSERT_TRUE(W().SetBlock(vp->Block(), false));
  W().SetView({-10, -10, 30, 30}, true);
  const GxPixel at = W().WorldToPixel({10, 10});
  QWidget* view = static_cast<QWidget*>(W().View());
  QStringList headers;
  auto readHeader = [&](QWidget* d) {
    headers << Header();
    Click(d, 2);
  };
  menu.answers.push_back(501);
  WhenModal(readHeader);
  // The right button acts at the last cursor pixel, so the pointer first moves there.
  // Sent to the view itself: QTest::mouseMove only moves the screen cursor, which
  // reaches this never-shown view or not depending on the windows earlier tests left.
  QMouseEvent move(QEvent::MouseMove, QPointF(at.x, at.y), view->mapToGlobal(QPointF(at.x, at.y)), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(view, &move);
  QTest::mouseClick(view, Qt::RightButton, {}, QPoint(at.x, at.y));
  ASSERT_EQ(menu.shown.size(), 1u);
  WhenModal(readHeader);
  W().ExecCommand(501, 0);
  SetCommandMenuService(nullptr);
  EXPECT_EQ(headers, (QStringList{QStringLiteral("Vp"), QStringLiteral("Status")}));
}

}  // namespace
}  // namespace gx::dlg
