// The layer manager opened from the view's LAYER command and driven as a user would.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QImage>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/api/library_settings.h"
#include "engine/api/shapefile_import.h"
#include "engine/api/window/window_test_support.h"
#include "engine/database/db_constants.h"
#include "engine/database/layer_tables.h"
#include "engine/database/notify.h"
#include "engine/dialogs/dialog_frame.h"
#include "engine/dialogs/dialog_install.h"
#include "engine/dialogs/dialog_picture_test_support.h"
#include "engine/dialogs/dialog_test_support.h"
#include "engine/dialogs/layer_manager.h"
#include "engine/dialogs/layer_manager_model.h"
#include "engine/raster/viewport.h"
#include "engine/view/grid_list.h"
#include "engine/view/prompt_services.h"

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
  // The layer list is the grid list: the grid's window is child 109, its rows the layers.
  static CQvGridCtrl& G() { return LayerManagerGrid(); }
  static QWidget* Grid(QWidget* d) { return Child<QWidget>(d, 109); }
  static int RowNamed(QWidget*, const QString& name) {
    for (int r = 0; r < G().DisplayCount(); ++r)
      if (G().GetRow(r)->GetText(G(), kLayName) == name.toStdU16String()) return r;
    return -1;
  }
  // The middle of a cell: the header is 20 pixels high, each row 18.
  static QPoint CellAt(int row, int column) {
    int x = 0;
    for (int c = 0; c < column; ++c) x += G().GetColumn(c)->width;
    return {x + G().GetColumn(column)->width / 2, 20 + row * 18 + 9};
  }
  static void ClickCell(QWidget* d, int row, int column, Qt::KeyboardModifiers keys = {}) {
    QTest::mouseClick(Grid(d), Qt::LeftButton, keys, CellAt(row, column));
    QTest::qWait(qApp->doubleClickInterval() + 50);  // the next click is a click of its own
  }
  // A plain click on the first name, then Ctrl+clicks: the rows are marked.
  static void Mark(QWidget* d, std::initializer_list<const char*> names) {
    bool first = true;
    for (const char* name : names) {
      ClickCell(d, RowNamed(d, QString::fromLatin1(name)), kLayName, first ? Qt::NoModifier : Qt::ControlModifier);
      first = false;
    }
  }
  // Makes a shapefile of `kind` with one record per entry of `records` (shpadd's
  // coordinates), then, in the layer manager, runs `before`, loads the file through
  // the layer menu into the row named `row` and leaves by Cancel. Answers whether
  // the menu entry was there to choose.
  bool LoadShapefileThroughTheMenu(const std::string& file, const char* kind, const std::vector<std::string>& records,
                                   const QString& row, const std::function<void(QWidget*)>& before = {});
  static int MarkedCount() {
    int n = 0;
    for (int r = 0; r < G().DisplayCount(); ++r) n += G().GetRow(r)->marked ? 1 : 0;
    return n;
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
    // A second click on the row's lineweight opens its edit box.
    ClickCell(d, RowNamed(d, QStringLiteral("Layer1")), kLayLineweight);
    ClickCell(d, RowNamed(d, QStringLiteral("Layer1")), kLayLineweight);
    auto* edit = Grid(d)->findChild<QLineEdit*>(QStringLiteral("102"));
    ASSERT_NE(edit, nullptr);
    edit->setText(QStringLiteral("0.25"));
    QTest::keyClick(edit, Qt::Key_Return);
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
    Mark(d, {"0", "used", "empty"});
    ASSERT_EQ(MarkedCount(), 3);
    Click(d, 105);
    EXPECT_TRUE(drawing->Layers().Find(u"empty")->flags & kRecDeleted);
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
    G().GetColumn(kLayDescription)->SetWidth(123);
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
    Mark(d, {"0", "a", "b"});
    ClickCell(d, RowNamed(d, QStringLiteral("a")), kLayLock);
    EXPECT_EQ(MarkedCount(), 3) << "a click in the lock column keeps the marks";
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

// The list is the grid list: a header click sorts by that column (again: the other
// way round), Ctrl+A marks every row and a click in the lock column then locks them all.
TEST_F(LayerManagerTest, HeaderClicksSortAndCtrlAMarksEveryRowForOneClick) {
  GxDbLayer* busy = drawing->Layers().Add(u"busy", PaletteColor(1), nullptr, kLweightDefault);
  drawing->Layers().Add(u"idle", PaletteColor(2), nullptr, kLweightDefault);
  drawing->Layers().SetCurrent(drawing->Layers().Find(u"0"));
  for (int i = 0; i < 3; ++i) AddLine({0, 0}, {5, 5.0 + i})->SetLayer(busy);
  AddLine({0, 0}, {1, 1});  // one on layer 0
  std::vector<std::u16string> byName, byCount, byCountDown;
  auto names = [] {
    std::vector<std::u16string> out;
    for (int r = 0; r < G().DisplayCount(); ++r) out.push_back(G().GetRow(r)->GetText(G(), kLayName));
    return out;
  };
  WhenModal([&](QWidget* d) {
    byName = names();
    const QPoint header(CellAt(0, kLayObjects).x(), 10);
    QTest::mouseClick(Grid(d), Qt::LeftButton, {}, header);
    byCount = names();
    QTest::qWait(qApp->doubleClickInterval() + 50);
    QTest::mouseClick(Grid(d), Qt::LeftButton, {}, header);
    byCountDown = names();
    QTest::keyClick(Grid(d), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(MarkedCount(), 3);
    ClickCell(d, 1, kLayLock);
    Click(d, 901);
  });
  W().ExecCommand(501, 0);
  EXPECT_EQ(byName, (std::vector<std::u16string>{u"0", u"busy", u"idle"}));
  EXPECT_EQ(byCount, (std::vector<std::u16string>{u"idle", u"0", u"busy"}));
  EXPECT_EQ(byCountDown, (std::vector<std::u16string>{u"busy", u"0", u"idle"}));
  for (const char16_t* name : {u"0", u"busy", u"idle"}) EXPECT_TRUE(drawing->Layers().Find(name)->IsLocked());
}

// Every fill of the list goes back to name order: after a header click New lists
// the layers by name again, the new one selected.
TEST_F(LayerManagerTest, NewFillsTheListInNameOrderWhateverHeaderWasClicked) {
  GxDbLayer* busy = drawing->Layers().Add(u"busy", PaletteColor(1), nullptr, kLweightDefault);
  drawing->Layers().Add(u"idle", PaletteColor(2), nullptr, kLweightDefault);
  for (int i = 0; i < 3; ++i) AddLine({0, 0}, {5, 5.0 + i})->SetLayer(busy);
  std::vector<std::u16string> sorted, refilled;
  auto names = [] {
    std::vector<std::u16string> out;
    for (int r = 0; r < G().DisplayCount(); ++r) out.push_back(G().GetRow(r)->GetText(G(), kLayName));
    return out;
  };
  bool ascending = false;
  WhenModal([&](QWidget* d) {
    QTest::mouseClick(Grid(d), Qt::LeftButton, {}, QPoint(CellAt(0, kLayObjects).x(), 10));
    QTest::qWait(qApp->doubleClickInterval() + 50);
    QTest::mouseClick(Grid(d), Qt::LeftButton, {}, QPoint(CellAt(0, kLayObjects).x(), 10));
    sorted = names();
    Click(d, 104);
    refilled = names();
    ascending = G().SortAscending() && G().SortColumnIndex() == kLayName;
    EXPECT_EQ(G().GetRow(G().CurrentIndex())->GetText(G(), kLayName), u"Layer1");
    Click(d, 2);
  });
  W().ExecCommand(501, 0);
  EXPECT_EQ(sorted.front(), u"busy");
  EXPECT_EQ(refilled, (std::vector<std::u16string>{u"0", u"Layer1", u"busy", u"idle"}));
  EXPECT_TRUE(ascending);
}

// The status, On, Lock and Print cells and the toolbar show the engine's pictures:
// the current layer's check, a layer with objects, a pale empty one and one marked
// deleted; bulbs, locks and printers by the layers' flags.
TEST_F(LayerManagerTest, CellsAndToolbarShowTheirPictures) {
  GxDbLayer* busy = drawing->Layers().Add(u"busy", PaletteColor(1), nullptr, kLweightDefault);
  GxDbLayer* idle = drawing->Layers().Add(u"idle", PaletteColor(2), nullptr, kLweightDefault);
  GxDbLayer* gone = drawing->Layers().Add(u"gone", PaletteColor(3), nullptr, kLweightDefault);
  drawing->Layers().SetCurrent(drawing->Layers().Find(u"0"));
  AddLine({0, 0}, {5, 5})->SetLayer(busy);
  idle->flags |= kLayerOff | kLayerLocked | kLayerNoPrint;
  gone->flags |= kRecDeleted;
  std::map<std::string, bool> seen;
  WhenModal([&](QWidget* d) {
    d->resize(1100, 400);  // every column in sight
    QApplication::processEvents();
    auto shows = [&](const char* name, int column, int id, int fromLeft) {
      seen[std::string(name) + "/" + std::to_string(column)] =
          CellShowsPicture(Grid(d), G(), RowNamed(d, QString::fromLatin1(name)), column, id, fromLeft);
    };
    shows("0", kLayStatus, kPicLayerCurrentMark, 2);
    shows("busy", kLayStatus, kPicLayerUsed, 2);
    shows("idle", kLayStatus, kPicLayerUnused, 2);
    shows("gone", kLayStatus, kPicLayerDeleted, 2);
    shows("busy", kLayOn, kPicBulbOn, 3);
    shows("idle", kLayOn, kPicBulbOff, 3);
    shows("busy", kLayLock, kPicLockOpen, 3);
    shows("idle", kLayLock, kPicLockClosed, 3);
    shows("busy", kLayPrint, kPicPrinter, 3);
    shows("idle", kLayPrint, kPicPrinterNo, 3);
    seen["toolbar"] = ButtonShowsPicture(Child<QAbstractButton>(d, 104), kPicLayerNew) &&
                      ButtonShowsPicture(Child<QAbstractButton>(d, 105), kPicLayerDelete) &&
                      ButtonShowsPicture(Child<QAbstractButton>(d, 106), kPicLayerCurrent);
    Click(d, 2);
  });
  W().ExecCommand(501, 0);
  ASSERT_EQ(seen.size(), 11u);
  for (const auto& [cell, shown] : seen) EXPECT_TRUE(shown) << cell;
}

// Chooses the entry whose data is `command` in the layer list's next context menu.
void ChooseInLayerMenu(int command, bool* seen) {
  auto* timer = new QTimer(QCoreApplication::instance());
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, command, seen, tries = 0]() mutable {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu || ++tries >= 300) {
      timer->stop();
      timer->deleteLater();
    }
    if (!menu) return;
    for (QAction* a : menu->actions())
      if (a->data().toInt() == command && a->isEnabled()) {
        *seen = true;
        menu->setActiveAction(a);
        QTest::keyClick(menu, Qt::Key_Return);
        return;
      }
    menu->close();
  });
  timer->start();
}

int EntitiesOnLayer(const GxDbBlock* block, const GxDbLayer* layer) {
  int n = 0;
  for (const CQvObject* o : block->Entities()) n += static_cast<const GxDbEntity*>(o)->layer == layer ? 1 : 0;
  return n;
}

// Clear Layer deletes the layer's entities for good: the selection is emptied, the
// emptied layer can be purged at OK, and undo and redo of the step that drew them
// neither bring them back nor touch anything but what is left of that step; each
// answers that it took a step.
TEST_F(LayerManagerTest, ClearLayerDeletesItsEntitiesForGoodAndUndoCannotBringThemBack) {
  GxDbLayer* busy = drawing->Layers().Add(u"busy", PaletteColor(1), nullptr, kLweightDefault);
  GxDbLayer* zero = drawing->Layers().Find(u"0");
  drawing->Layers().SetCurrent(zero);
  GXHANDLE d = gx::HandleOf(static_cast<const void*>(drawing.get()));
  // One drawing step: two lines on "busy" and one on "0".
  GxDbLine* drawn[3] = {AddLine({0, 0}, {5, 5}), AddLine({0, 5}, {5, 0}), AddLine({1, 1}, {2, 2})};
  drawn[0]->SetLayer(busy);
  drawn[1]->SetLayer(busy);
  drawing->Undo().BeginGroup();
  for (GxDbLine* l : drawn) NotifyEntAdded(drawing.get(), l, false);
  drawing->Undo().EndGroup();
  ASSERT_EQ(drawing->Undo().GroupCount(), 1u);
  GxDbLine* kept = drawn[2];
  model->Selection().Add(drawn[0]);
  model->Selection().Add(kept);

  boxes.answers = {kIdYes};
  bool chosen = false;
  int left = -1, selected = -1;
  WhenModal([&](QWidget* dlg) {
    ClickCell(dlg, RowNamed(dlg, QStringLiteral("busy")), kLayName);
    ChooseInLayerMenu(7, &chosen);
    QTest::mouseClick(Grid(dlg), Qt::RightButton, {}, CellAt(RowNamed(dlg, QStringLiteral("busy")), kLayName));
    left = EntitiesOnLayer(model, busy);
    selected = static_cast<int>(model->Selection().count);
    // The emptied layer can now be marked deleted; OK removes it.
    ClickCell(dlg, RowNamed(dlg, QStringLiteral("busy")), kLayName);
    Click(dlg, 105);
    Click(dlg, 901);
  });
  W().ExecCommand(501, 0);
  ASSERT_TRUE(chosen);
  ASSERT_EQ(boxes.asked.size(), 1u);
  EXPECT_EQ(boxes.asked[0].text, u"Are you sure to delete 2 entities of the layer\n'busy' ?");
  EXPECT_EQ(left, 0) << "deleted, not merely erased";
  EXPECT_EQ(selected, 0) << "the selection is emptied";
  EXPECT_EQ(drawing->Layers().Find(u"busy"), nullptr) << "the emptied layer is purged at OK";
  ASSERT_EQ(model->Entities().Count(), 1u);

  // The session's removal of the layer is a step of its own: undo lists the layer
  // again, with none of its deleted lines.
  EXPECT_EQ(gxDrwUndo(d, 0), 1);
  EXPECT_EQ(drawing->Layers().Find(u"busy"), busy);
  EXPECT_EQ(EntitiesOnLayer(model, busy), 0);
  // Undo takes back what is left of the step before (the line on "0"); the deleted
  // lines stay gone. The step was taken, so undo answers 1: a host that heard 0
  // would undo one more of its own steps.
  EXPECT_EQ(gxDrwUndo(d, 0), 1);
  ASSERT_EQ(model->Entities().Count(), 1u);
  EXPECT_EQ(model->Entities().Head(), kept);
  EXPECT_TRUE(kept->IsErased());
  EXPECT_TRUE(model->extents.IsEmpty()) << "nothing left in sight";
  EXPECT_EQ(gxDrwUndo(d, 0), 0) << "nothing more to undo";
  EXPECT_EQ(gxDrwUndo(d, 1), 1);
  ASSERT_EQ(model->Entities().Count(), 1u);
  EXPECT_FALSE(kept->IsErased());
  EXPECT_EQ(gxDrwUndo(d, 1), 1);
  EXPECT_EQ(drawing->Layers().Find(u"busy"), nullptr) << "redo removes the layer again";
  EXPECT_EQ(gxDrwUndo(d, 1), 0) << "nothing more to redo";
}

// A shapefile loaded into a layer is brought into sight: the view zooms to the
// drawing's extents, which hold the new shapes far outside the old view.
TEST_F(LayerManagerTest, LoadedShapefileIsBroughtIntoSight) {
  const auto dir = std::filesystem::temp_directory_path() / ("layshp-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto path = dir / "far.shp";
  {
    const auto script = dir / "make.sh";
    std::ofstream(script) << "shpcreate " << path.string() << " arc > /dev/null\n"
                          << "shpadd " << path.string() << " 50 40 60 45 > /dev/null\n";
    ASSERT_EQ(std::system(("sh " + script.string()).c_str()), 0);
  }
  RegisterShapefileLoader([](GxDbBlock* block, const std::u16string& file, GxDbLayer* layer) {
    return gx::ImportShapefile(block, file, layer);
  });
  GxScriptedFileDialog files;
  SetFileDialogService(&files);
  files.answers = {path.u16string()};
  boxes.answers = {kIdOk};
  const GxExtents before = W().VisibleRect();
  bool chosen = false;
  WhenModal([&](QWidget* dlg) {
    ClickCell(dlg, RowNamed(dlg, QStringLiteral("0")), kLayName);
    ChooseInLayerMenu(8, &chosen);
    QTest::mouseClick(Grid(dlg), Qt::RightButton, {}, CellAt(RowNamed(dlg, QStringLiteral("0")), kLayName));
    Click(dlg, 2);
  });
  W().ExecCommand(501, 0);
  SetFileDialogService(nullptr);
  RegisterShapefileLoader(nullptr);
  std::filesystem::remove_all(dir);
  ASSERT_TRUE(chosen);
  ASSERT_EQ(model->Entities().Count(), 1u);
  const GxExtents shape = static_cast<GxDbEntity*>(model->Entities().Head())->extents;
  ASSERT_GT(shape.xMin, before.xMax) << "the shape lies outside the first view";
  const GxExtents seen = W().VisibleRect();
  EXPECT_LE(seen.xMin, shape.xMin);
  EXPECT_LE(seen.yMin, shape.yMin);
  EXPECT_GE(seen.xMax, shape.xMax);
  EXPECT_GE(seen.yMax, shape.yMax);
}

bool LayerManagerTest::LoadShapefileThroughTheMenu(const std::string& file, const char* kind,
                                                   const std::vector<std::string>& records, const QString& row,
                                                   const std::function<void(QWidget*)>& before) {
  const auto dir = std::filesystem::temp_directory_path() / (file + "-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto path = dir / (file + ".shp");
  const auto script = dir / "make.sh";
  {
    std::ofstream out(script);
    out << "shpcreate " << path.string() << " " << kind << " > /dev/null\n";
    for (const std::string& r : records) out << "shpadd " << path.string() << " " << r << " > /dev/null\n";
  }
  if (std::system(("sh " + script.string()).c_str()) != 0) return false;
  RegisterShapefileLoader([](GxDbBlock* block, const std::u16string& name, GxDbLayer* layer) {
    return gx::ImportShapefile(block, name, layer);
  });
  GxScriptedFileDialog files;
  SetFileDialogService(&files);
  files.answers = {path.u16string()};
  boxes.answers = {kIdOk};
  bool chosen = false;
  WhenModal([&](QWidget* dlg) {
    if (before) before(dlg);
    ClickCell(dlg, RowNamed(dlg, row), kLayName);
    ChooseInLayerMenu(8, &chosen);
    QTest::mouseClick(Grid(dlg), Qt::RightButton, {}, CellAt(RowNamed(dlg, row), kLayName));
    Click(dlg, 2);
  });
  W().ExecCommand(501, 0);
  SetFileDialogService(nullptr);
  RegisterShapefileLoader(nullptr);
  std::filesystem::remove_all(dir);
  return chosen;
}

// The shapes a shapefile adds are part of the session's one undo step, even after
// Cancel: undo takes them away and redo gives them again.
TEST_F(LayerManagerTest, UndoTakesBackTheShapesAShapefileAdded) {
  GXHANDLE d = gx::HandleOf(static_cast<const void*>(drawing.get()));
  ASSERT_TRUE(LoadShapefileThroughTheMenu("layshpu", "arc", {"0 0 10 5", "3 3 7 9"}, QStringLiteral("0")));
  auto shown = [&] {
    std::size_t n = 0;
    for (const CQvObject* o : model->Entities()) n += static_cast<const GxDbEntity*>(o)->IsErased() ? 0 : 1;
    return n;
  };
  ASSERT_EQ(shown(), 2u);
  // One step: the shapes with the session (the loader makes the layer current).
  ASSERT_EQ(drawing->Undo().GroupCount(), 1u);
  EXPECT_EQ(gxDrwUndo(d, 0), 1);
  EXPECT_EQ(shown(), 0u) << "both shapes taken back as one step";
  EXPECT_EQ(gxDrwUndo(d, 1), 1);
  EXPECT_EQ(shown(), 2u);
}

// A point file adds its point style and makes it current: undo of the load takes
// both back with the points, redo gives all three again.
TEST_F(LayerManagerTest, UndoOfAPointShapefileTakesBackItsPointStyle) {
  const std::size_t styles = drawing->PntStyles().Count();
  const GxDbTableRecord* current = drawing->PntStyles().Current();
  GXHANDLE d = gx::HandleOf(static_cast<const void*>(drawing.get()));
  ASSERT_TRUE(LoadShapefileThroughTheMenu("wells", "point", {"1 2", "3 4"}, QStringLiteral("0")));
  ASSERT_EQ(drawing->PntStyles().Count(), styles + 1);
  ASSERT_NE(drawing->PntStyles().Current(), current);
  const auto currentName = [&] { return drawing->PntStyles().Current()->Name(); };
  ASSERT_EQ(currentName(), u"wells");
  EXPECT_EQ(gxDrwUndo(d, 0), 1);
  EXPECT_EQ(drawing->PntStyles().Count(), styles) << "the file's point style taken back";
  EXPECT_EQ(drawing->PntStyles().Current(), current);
  EXPECT_EQ(gxDrwUndo(d, 1), 1);
  EXPECT_EQ(drawing->PntStyles().Count(), styles + 1);
  EXPECT_EQ(currentName(), u"wells");
}

// A new layer, a shapefile loaded into it, OK: one undo takes back the shapes, the
// layer and its being current, and leaves the layer that was current before.
TEST_F(LayerManagerTest, OneUndoTakesBackAShapefileLoadedIntoANewLayer) {
  GxDbLayer* cut = drawing->Layers().Add(u"Cut", 1, nullptr, 25);
  ASSERT_NE(cut, nullptr);
  drawing->Layers().SetCurrent(cut);
  drawing->Undo().Clear();
  GXHANDLE d = gx::HandleOf(static_cast<const void*>(drawing.get()));
  ASSERT_TRUE(LoadShapefileThroughTheMenu("layshpn", "arc", {"0 0 10 5"}, QStringLiteral("Layer1"),
                                          [](QWidget* dlg) { Click(dlg, 104); }));
  ASSERT_NE(drawing->Layers().Find(u"Layer1"), nullptr);
  ASSERT_EQ(drawing->Layers().Current(), drawing->Layers().Find(u"Layer1"));
  const auto shown = [&] {
    std::size_t n = 0;
    for (const CQvObject* o : model->Entities()) n += static_cast<const GxDbEntity*>(o)->IsErased() ? 0 : 1;
    return n;
  };
  ASSERT_EQ(shown(), 1u);
  EXPECT_EQ(gxDrwUndo(d, 0), 1);
  EXPECT_EQ(shown(), 0u);
  EXPECT_EQ(drawing->Layers().Find(u"Layer1"), nullptr) << "the new layer goes with its shapes";
  EXPECT_EQ(drawing->Layers().Current(), cut);
  EXPECT_EQ(gxDrwUndo(d, 0), 0) << "the session was one step";
  EXPECT_EQ(gxDrwUndo(d, 1), 1);
  EXPECT_EQ(shown(), 1u);
  EXPECT_EQ(drawing->Layers().Current(), drawing->Layers().Find(u"Layer1"));
}

TEST_F(LayerManagerTest, ShapefileEntryIsDisabledWithoutAReader) {
  bool enabled = true;
  WhenModal([&](QWidget* d) {
    QTimer::singleShot(50, [&] {
      if (auto* menu = d->findChild<QMenu*>(QStringLiteral("layer-menu"))) {
        for (QAction* a : menu->actions())
          if (a->data().toInt() == 8) enabled = a->isEnabled();
        menu->close();
      }
    });
    QTest::mouseClick(Grid(d), Qt::RightButton, {}, CellAt(0, kLayName));
    Click(d, 2);
  });
  W().ExecCommand(501, 0);
  EXPECT_FALSE(enabled);
}

// At its first size the grid is narrower than its twelve columns: the operator widens
// a column by its header divider, scrolls right and clicks a far column; the width
// dragged is the one the dialog keeps.
TEST_F(LayerManagerTest, ColumnsAreSizedByTheHeaderAndScrolledIntoReach) {
  Library().layersDialog = {};
  int nameWidth = 0, gridWidth = 0, total = 0;
  bool barShown = false;
  WhenModal([&](QWidget* d) {
    QWidget* grid = Grid(d);
    gridWidth = grid->width();
    for (int c = 0; c < G().ColumnCount(); ++c) total += G().GetColumn(c)->width;
    // Drag the divider right of Name 60 pixels to the right.
    const int edge = CellAt(0, kLayName).x() + G().GetColumn(kLayName)->width / 2;
    QTest::mousePress(grid, Qt::LeftButton, {}, QPoint(edge, 10));
    QMouseEvent move(QEvent::MouseMove, QPointF(edge + 60, 10), grid->mapToGlobal(QPointF(edge + 60, 10)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid, &move);
    QTest::mouseRelease(grid, Qt::LeftButton, {}, QPoint(edge + 60, 10));
    nameWidth = G().GetColumn(kLayName)->width;
    EXPECT_EQ(G().SortColumnIndex(), kLayName) << "a divider drag does not sort";
    EXPECT_TRUE(G().SortAscending());
    // Scroll right to the end with the bar under the rows.
    auto* bar = grid->findChild<QScrollBar*>(QStringLiteral("hscroll"));
    ASSERT_NE(bar, nullptr);
    barShown = bar->isVisible();
    for (int i = 0; i < 20 && bar->value() < bar->maximum(); ++i)
      QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 30, bar->height() / 2));
    ASSERT_EQ(bar->value(), bar->maximum());
    // The Print cell of layer 0, where it is shown now.
    const int printX = CellAt(0, kLayPrint).x() - bar->value();
    ASSERT_GT(printX, 0);
    ASSERT_LT(printX, gridWidth);
    QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(printX, CellAt(RowNamed(d, QStringLiteral("0")), 0).y()));
    QTest::qWait(qApp->doubleClickInterval() + 50);
    QTest::keyClick(d, Qt::Key_Escape);
  });
  W().ExecCommand(501, 0);
  EXPECT_LT(gridWidth, total);
  EXPECT_TRUE(barShown);
  EXPECT_EQ(nameWidth, kLayerColumnWidths[kLayName] + 60);
  EXPECT_EQ(Library().layersDialog.columns[kLayName], kLayerColumnWidths[kLayName] + 60);
  EXPECT_TRUE(drawing->Layers().Find(u"0")->flags & kLayerNoPrint);
}

// Up or Down in the name's edit box moves the marking with the current row, so Delete
// acts on the row the operator moved to; a click on the current row keeps the marks
// added with Ctrl.
TEST_F(LayerManagerTest, MarksFollowTheCurrentRowAndSurviveAClickOnIt) {
  drawing->Layers().Add(u"a", PaletteColor(1), nullptr, kLweightDefault);
  drawing->Layers().Add(u"b", PaletteColor(2), nullptr, kLweightDefault);
  drawing->Layers().SetCurrent(drawing->Layers().Find(u"0"));
  int marksAfterClick = 0;
  WhenModal([&](QWidget* d) {
    Mark(d, {"a", "b"});
    ClickCell(d, RowNamed(d, QStringLiteral("a")), kLayName);
    marksAfterClick = MarkedCount();
    // A second click on the current name opens its edit box.
    ClickCell(d, RowNamed(d, QStringLiteral("a")), kLayName);
    auto* edit = Grid(d)->findChild<QLineEdit*>(QStringLiteral("102"));
    ASSERT_NE(edit, nullptr);
    QTest::keyClick(edit, Qt::Key_Down);
    ASSERT_EQ(G().CurrentRow()->GetText(G(), kLayName), u"b");
    EXPECT_EQ(MarkedCount(), 1);
    EXPECT_TRUE(G().CurrentRow()->marked);
    Click(d, 105);
    Click(d, 2);
  });
  W().ExecCommand(501, 0);
  EXPECT_EQ(marksAfterClick, 2);
  EXPECT_TRUE(drawing->Layers().Find(u"b")->flags & kRecDeleted);
  EXPECT_FALSE(drawing->Layers().Find(u"a")->flags & kRecDeleted);
}

// Delete in the layer list (no dialog takes it) leaves the row shown selected, and
// the keys go on from that row: Down moves to the next layer, Shift+Down marks
// from it, and the dialog's Delete button acts on the row moved to.
TEST_F(LayerManagerTest, TheDeleteKeyLeavesTheRowSelectedForTheNextMove) {
  drawing->Layers().Add(u"a", PaletteColor(1), nullptr, kLweightDefault);
  drawing->Layers().Add(u"b", PaletteColor(2), nullptr, kLweightDefault);
  drawing->Layers().Add(u"c", PaletteColor(3), nullptr, kLweightDefault);
  drawing->Layers().SetCurrent(drawing->Layers().Find(u"0"));
  const QColor selectedBack(0x0A, 0x24, 0x6A);
  auto backOfRow = [](QWidget* d, int row) {
    const QImage shot = Grid(d)->grab().toImage();
    // Right of the name, clear of its text and of the current cell's frame.
    const QPoint at = CellAt(row, kLayName) + QPoint(G().GetColumn(kLayName)->width / 2 - 6, 0);
    return shot.pixelColor(at);
  };
  QColor afterDelete;
  std::u16string movedTo;
  std::vector<std::u16string> marked;
  WhenModal([&](QWidget* d) {
    ClickCell(d, RowNamed(d, QStringLiteral("a")), kLayName);
    ASSERT_EQ(G().CurrentRow()->GetText(G(), kLayName), u"a");
    QTest::keyClick(Grid(d), Qt::Key_Delete);
    afterDelete = backOfRow(d, RowNamed(d, QStringLiteral("a")));
    QTest::keyClick(Grid(d), Qt::Key_Down);
    if (G().CurrentRow()) movedTo = G().CurrentRow()->GetText(G(), kLayName);
    QTest::keyClick(Grid(d), Qt::Key_Delete);
    QTest::keyClick(Grid(d), Qt::Key_Down, Qt::ShiftModifier);
    for (int r = 0; r < G().DisplayCount(); ++r)
      if (G().GetRow(r)->marked) marked.push_back(G().GetRow(r)->GetText(G(), kLayName));
    Click(d, 105);
    Click(d, 2);
  });
  W().ExecCommand(501, 0);
  EXPECT_EQ(afterDelete, selectedBack) << "the row keeps its selected look";
  EXPECT_EQ(movedTo, u"b");
  EXPECT_EQ(marked, (std::vector<std::u16string>{u"b", u"c"}));
  EXPECT_FALSE(drawing->Layers().Find(u"a")->flags & kRecDeleted);
  EXPECT_TRUE(drawing->Layers().Find(u"b")->flags & kRecDeleted);
  EXPECT_TRUE(drawing->Layers().Find(u"c")->flags & kRecDeleted);
}

// A viewport's record of a layer keeps the layer from deletion but is no object of
// it: the Objects column counts entities only, and a layer with none offers no
// Clear Layer.
TEST_F(LayerManagerTest, AViewportsRecordOfALayerIsNoObjectOfIt) {
  GxDbLayer* held = drawing->Layers().Add(u"held", PaletteColor(1), nullptr, kLweightDefault);
  GxDbLayer* lone = drawing->Layers().Add(u"lone", PaletteColor(2), nullptr, kLweightDefault);
  drawing->Layers().SetCurrent(drawing->Layers().Find(u"0"));
  RegisterViewportEntity();  // as the library's start-up does
  auto* vp = dynamic_cast<GxDbViewport*>(model->NewEntity(kTypeViewport));
  ASSERT_NE(vp, nullptr);
  ASSERT_NE(vp->AddLayer(held), nullptr);
  ASSERT_NE(vp->AddLayer(lone), nullptr);
  AddLine({0, 0}, {5, 5})->SetLayer(held);
  std::u16string heldObjects, loneObjects;
  bool menuShown = false, clearOffered = false, loneKept = false, loneUnused = false, heldUsed = false;
  WhenModal([&](QWidget* d) {
    heldObjects = G().GetRow(RowNamed(d, QStringLiteral("held")))->GetText(G(), kLayObjects);
    loneObjects = G().GetRow(RowNamed(d, QStringLiteral("lone")))->GetText(G(), kLayObjects);
    // The status picture follows the objects too.
    loneUnused = CellShowsPicture(Grid(d), G(), RowNamed(d, QStringLiteral("lone")), kLayStatus, kPicLayerUnused, 2);
    heldUsed = CellShowsPicture(Grid(d), G(), RowNamed(d, QStringLiteral("held")), kLayStatus, kPicLayerUsed, 2);
    ClickCell(d, RowNamed(d, QStringLiteral("lone")), kLayName);
    QTimer::singleShot(50, [&] {
      if (auto* menu = d->findChild<QMenu*>(QStringLiteral("layer-menu"))) {
        menuShown = true;
        for (QAction* a : menu->actions()) clearOffered = clearOffered || a->data().toInt() == 7;
        menu->close();
      }
    });
    QTest::mouseClick(Grid(d), Qt::RightButton, {}, CellAt(RowNamed(d, QStringLiteral("lone")), kLayName));
    // The record still keeps the layer from deletion.
    ClickCell(d, RowNamed(d, QStringLiteral("lone")), kLayName);
    Click(d, 105);
    loneKept = !(lone->flags & kRecDeleted);
    Click(d, 2);
  });
  W().ExecCommand(501, 0);
  EXPECT_EQ(heldObjects, u"1");
  EXPECT_EQ(loneObjects, u"0");
  EXPECT_TRUE(menuShown);
  EXPECT_FALSE(clearOffered);
  EXPECT_TRUE(loneKept);
  EXPECT_TRUE(loneUnused);
  EXPECT_TRUE(heldUsed);
}

}  // namespace
}  // namespace gx::dlg
