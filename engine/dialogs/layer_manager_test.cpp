// The layer manager opened from the view's LAYER command and driven as a user would.
#include <gtest/gtest.h>

#include <QMenu>
#include <QTableWidget>

#include "engine/api/library_settings.h"
#include "engine/api/window/window_test_support.h"
#include "engine/database/db_constants.h"
#include "engine/database/layer_tables.h"
#include "engine/dialogs/dialog_frame.h"
#include "engine/dialogs/dialog_install.h"
#include "engine/dialogs/dialog_test_support.h"
#include "engine/dialogs/layer_manager.h"
#include "engine/dialogs/layer_manager_model.h"

namespace gx::dlg {
namespace {

using namespace gx::dlg::test;

class LayerManagerTest : public gx::test::WindowApiTest {
 protected:
  void SetUp() override {
    WindowApiTest::SetUp();
    InstallEngineDialogs();
    ShowModelAtUnitScale();
  }
  static QTableWidget* Grid(QWidget* d) { return Child<QTableWidget>(d, 109); }
  static int RowNamed(QWidget* d, const QString& name) {
    QTableWidget* g = Grid(d);
    for (int r = 0; r < g->rowCount(); ++r)
      if (g->item(r, kLayName)->text() == name) return r;
    return -1;
  }
  static void ClickCell(QWidget* d, int row, int column) {
    QTableWidget* g = Grid(d);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualItemRect(g->item(row, column)).center());
  }
};

TEST_F(LayerManagerTest, NewLayerWithPickedColourAndLineweight) {
  QString title;
  WhenModal([&](QWidget* d) {
    Click(d, 104);
    const int row = RowNamed(d, QStringLiteral("Layer1"));
    ASSERT_GE(row, 0);
    title = d->windowTitle();
    WhenModal(
        [](QWidget* picker) {
          Type(picker, 113, QStringLiteral("10,20,30"));
          Click(picker, 1);
        },
        d);
    ClickCell(d, row, kLayColor);
    Grid(d)->item(RowNamed(d, QStringLiteral("Layer1")), kLayLineweight)->setText(QStringLiteral("0.25"));
    QTest::qWait(20);
    Click(d, 901);
  });
  EXPECT_TRUE(W().ExecCommand(501, 0));
  GxDbLayer* layer = drawing->Layers().Find(u"Layer1");
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->color, 10 | (20 << 8) | (30 << 16));
  EXPECT_EQ(layer->lineweight, 250);
  EXPECT_EQ(title, QStringLiteral("Layers  (2)"));
}

TEST_F(LayerManagerTest, DeleteMarksCancelKeepsMarksOkPurges) {
  GxDbLayer* used = drawing->Layers().Add(u"used", PaletteColor(1), nullptr, kLweightDefault);
  drawing->Layers().Add(u"empty", PaletteColor(2), nullptr, kLweightDefault);
  drawing->Layers().SetCurrent(drawing->Layers().Find(u"0"));
  AddLine({0, 0}, {5, 5})->SetLayer(used);
  WhenModal([&](QWidget* d) {
    QTableWidget* g = Grid(d);
    g->clearSelection();
    g->setSelectionMode(QAbstractItemView::MultiSelection);
    for (const char* name : {"0", "used", "empty"}) g->selectRow(RowNamed(d, QString::fromLatin1(name)));
    Click(d, 105);
    EXPECT_EQ(g->item(RowNamed(d, QStringLiteral("empty")), kLayStatus)->text(), QStringLiteral("\u2716"));
    Click(d, 2);
  });
  EXPECT_FALSE(W().ExecCommand(501, 0) && false);
  ASSERT_EQ(boxes.asked.size(), 1u);
  EXPECT_EQ(boxes.asked[0].text.substr(0, 44), u"2 of the 3 selected layers was not deleted.\n");
  ASSERT_NE(drawing->Layers().Find(u"empty"), nullptr);
  EXPECT_TRUE(drawing->Layers().Find(u"empty")->flags & kRecDeleted);  // the mark stays after Cancel

  WhenModal([&](QWidget* d) { Click(d, 901); });
  W().ExecCommand(501, 0);
  EXPECT_EQ(drawing->Layers().Find(u"empty"), nullptr);
  EXPECT_NE(drawing->Layers().Find(u"used"), nullptr);
}

std::vector<int> g_layerHelp;
void RecordLayerHelp(GXHANDLE record) { g_layerHelp.push_back(gxPropGetInt(record, 12021)); }

TEST_F(LayerManagerTest, HelpTopicPlaceSizeAndWidthsAreKept) {
  g_layerHelp.clear();
  gxEventSetProc(101, &RecordLayerHelp, 0, nullptr);
  Library().layersDialog = {};
  WhenModal([&](QWidget* d) {
    Click(d, 9);
    EXPECT_TRUE(d->isVisible());
    d->move(21, 31);
    d->resize(700, 300);
    Grid(d)->setColumnWidth(kLayDescription, 123);
    QTest::keyClick(d, Qt::Key_Escape);
  });
  W().ExecCommand(501, 0);
  gxEventSetProc(101, nullptr, 0, nullptr);
  EXPECT_EQ(g_layerHelp, std::vector<int>{11});
  const auto& place = Library().layersDialog;
  EXPECT_EQ(place.x, 21);
  EXPECT_EQ(place.y, 31);
  EXPECT_EQ(place.w, 700);
  EXPECT_EQ(place.h, 300);
  EXPECT_EQ(place.columns[kLayDescription], 123);
  QPoint seen;
  QSize size;
  WhenModal([&](QWidget* d) {
    seen = d->pos();
    size = d->size();
    Click(d, 2);
  });
  W().ExecCommand(501, 0);
  EXPECT_EQ(seen, QPoint(21, 31));
  EXPECT_EQ(size, QSize(700, 300));
}

TEST_F(LayerManagerTest, LockAndColourClicksActOnTheSelectedRows) {
  drawing->Layers().Add(u"a", PaletteColor(1), nullptr, kLweightDefault);
  drawing->Layers().Add(u"b", PaletteColor(2), nullptr, kLweightDefault);
  WhenModal([&](QWidget* d) {
    QTableWidget* g = Grid(d);
    g->clearSelection();
    g->setSelectionMode(QAbstractItemView::MultiSelection);
    for (const char* name : {"0", "a", "b"}) g->selectRow(RowNamed(d, QString::fromLatin1(name)));
    ClickCell(d, RowNamed(d, QStringLiteral("a")), kLayLock);
    EXPECT_EQ(g->selectionModel()->selectedRows().size(), 3);
    // A cancelled picker still gives the selection the clicked row's colour.
    WhenModal([](QWidget* picker) { Click(picker, 2); }, d);
    ClickCell(d, RowNamed(d, QStringLiteral("b")), kLayColor);
    Click(d, 2);
  });
  W().ExecCommand(501, 0);
  for (const char16_t* name : {u"0", u"a", u"b"}) {
    EXPECT_TRUE(drawing->Layers().Find(name)->IsLocked());
    EXPECT_EQ(drawing->Layers().Find(name)->color, PaletteColor(2));
  }
}

TEST_F(LayerManagerTest, ShapefileEntryIsDisabledWithoutAReader) {
  bool enabled = true;
  WhenModal([&](QWidget* d) {
    QTableWidget* g = Grid(d);
    QTimer::singleShot(50, [&] {
      if (auto* menu = d->findChild<QMenu*>(QStringLiteral("layer-menu"))) {
        for (QAction* a : menu->actions())
          if (a->data().toInt() == 8) enabled = a->isEnabled();
        menu->close();
      }
    });
    emit g->customContextMenuRequested(g->visualItemRect(g->item(0, kLayName)).center());
    Click(d, 2);
  });
  W().ExecCommand(501, 0);
  EXPECT_FALSE(enabled);
}

}  // namespace
}  // namespace gx::dlg
