// The operator's path through the main view, on the real widgets: Corvane starts on the
// simulated machine's data with a Gerber board, the board is split into blocks, turned
// from the canvas menu, a contour is clicked and moved to Layer2 from the selection
// menu, and Ctrl+A selects every contour but the block borders.

#include "app/factory/factory_services.h"

#include <functional>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QDialog>
#include <QLabel>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "app/cam/block.h"
#include "app/cam/cam_object_registry.h"
#include "app/cam/drill.h"
#include "app/cam/worker_pool.h"
#include "app/editing/canvas_drills.h"
#include "app/res/view_commands.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_doc.h"
#include "app/shell/corvane_program.h"
#include "app/shell/corvane_view.h"
#include "app/process/progress_dialog.h"
#include "app/shell/data_compare_result_dialog.h"
#include "app/shell/frame_status_bar.h"
#include "app/shell/gx_props.h"
#include "app/shell/main_frame.h"
#include "app/shell/prompt_service.h"
#include "app/shell/program_test_fixture.h"
#include "app/shell/shell_test_support.h"
#include "app/vision/locator.h"
#include "engine/api/vextral64.h"

namespace {

using shell::test::TempDir;

constexpr int kBorderLayer = 20;

using shell::test::EngineWidget;

struct TBlockPlace {
  int row;
  int column;
  double x;
  double y;
};

std::vector<TBlockPlace> Places(DVJobData& job) {
  std::vector<TBlockPlace> out;
  for (const auto& b : job.m_blockData.m_seqBlocks) out.push_back({b->m_nRow, b->m_nColumn, b->m_fCenterX, b->m_fCenterY});
  return out;
}

class ViewEndToEnd : public shell::test::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // The demo data root splits an opened board into scanner-field blocks.
    shell::test::WriteFile(home / "GlobalPara.ini", "[SYSTEM]\r\nAutoSplitBlock=1\r\n");
  }
};

// A right click on the canvas opens its menu at the cursor (50 pixels to its right), in
// whatever language and wherever on the canvas the click falls.
TEST_F(ViewEndToEnd, TheCanvasMenuOpensAtTheCursor) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  program.Frame().resize(1000, 760);
  program.Frame().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&program.Frame()));
  const std::string gerber = (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
  ASSERT_EQ(program.OpenDocumentFile(gerber), 1);
  QWidget* canvas = EngineWidget(program.View());
  ASSERT_NE(canvas, nullptr);
  for (const QPoint click : {QPoint(150, 60), QPoint(40, 200), QPoint(300, 120)}) {
    SCOPED_TRACE(click.x());
    QTest::mouseMove(canvas, click);
    QTest::mouseClick(canvas, Qt::RightButton, Qt::NoModifier, click);
    QMenu* menu = program.View().ContextMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 5000));
    const QPoint expected = canvas->mapToGlobal(click + QPoint(50, 0));
    EXPECT_LE((menu->pos() - expected).manhattanLength(), 2)
        << "at " << menu->pos().x() << "," << menu->pos().y() << ", not " << expected.x() << "," << expected.y();
    menu->hide();
  }
}

TEST_F(ViewEndToEnd, SplitTurnMoveToLayerAndSelectAllOnTheCanvas) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  CCorvaneApp& app = program.App();
  CCorvaneDoc& doc = program.Doc();
  CCorvaneView& view = program.View();
  CAppLayerTable& table = app.LayerTable();
  // Logged in as administrator.
  auto* factory = program.Frame().findChild<CFactoryServices*>();
  ASSERT_NE(factory, nullptr);
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program.Frame()));
  program.Frame().resize(1000, 760);
  program.Frame().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&program.Frame()));

  // 1-2: the board opens and is split into blocks; the engine holds their borders.
  const std::string gerber = (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
  ASSERT_EQ(program.OpenDocumentFile(gerber), 1);
  DVJobData& job = doc.m_jobData;
  ASSERT_EQ(job.m_nBlockMode, 2) << "split after opening";
  ASSERT_GT(job.m_blockData.m_seqBlocks.Length(), 0);
  int borders = 0;
  const GxEngineHandle borderLayer = table.FindProcessLayer(kBorderLayer)->hEngineLayer;
  for (GXHANDLE e = gxBlockGetFirstEnt(table.ModelSpace()); e; e = gxBlockGetNextEnt(table.ModelSpace(), e)) {
    if (!gxPropGetBool(e, gxid::kEntErased) && gxPropGetHandle(e, gxid::kEntLayer) == borderLayer) ++borders;
  }
  EXPECT_GT(borders, job.m_blockData.m_seqBlocks.Length()) << "one border per block besides the work range";

  // 3: "Rotate 90°" from the canvas menu turns the grid: rows and columns change places,
  // every centre turns clockwise and the data shifts back over its old X range in Y.
  const int rows = job.m_blockData.m_nRows;
  const int columns = job.m_blockData.m_nColumns;
  const std::vector<TBlockPlace> before = Places(job);
  double minX = 1e300;
  double maxX = -1e300;
  // Over every contour the turn visits (block borders included).
  ForEachJobDrill(job, [&](const Handle(DVDrill)& d) {
    const TBoundRect box = d->GetOutsideRect(1);
    minX = std::min(minX, box.fMinX);
    maxX = std::max(maxX, box.fMaxX);
  });
  QWidget* canvas = EngineWidget(view);
  ASSERT_NE(canvas, nullptr);
  const QPoint empty(5, 5);
  QTest::mouseMove(canvas, empty);
  QTest::mouseClick(canvas, Qt::RightButton, Qt::NoModifier, empty);
  QMenu* menu = view.ContextMenu();
  ASSERT_NE(menu, nullptr) << "right click opens the canvas menu";
  ASSERT_EQ(view.ContextMenuId(), IDR_POPUP_2D);
  QAction* rotate = menu->findChild<QAction*>(QString::number(ID_POPUP_ROTATE_90));
  ASSERT_NE(rotate, nullptr);
  rotate->trigger();
  menu->close();
  QCoreApplication::processEvents();
  EXPECT_EQ(job.m_blockData.m_nRows, columns);
  EXPECT_EQ(job.m_blockData.m_nColumns, rows);
  std::vector<TBlockPlace> expected;
  for (const TBlockPlace& b : before) expected.push_back({0, 0, b.y, minX + maxX - b.x});
  std::vector<TBlockPlace> after = Places(job);
  ASSERT_EQ(after.size(), expected.size());
  auto byPlace = [](const TBlockPlace& a, const TBlockPlace& b) {
    return std::tie(a.x, a.y) < std::tie(b.x, b.y);
  };
  std::sort(expected.begin(), expected.end(), byPlace);
  std::sort(after.begin(), after.end(), byPlace);
  for (std::size_t i = 0; i < after.size(); ++i) {
    EXPECT_NEAR(after[i].x, expected[i].x, 1e-6);
    EXPECT_NEAR(after[i].y, expected[i].y, 1e-6);
  }

  // 4: a click selects a contour; "To layer" -> Layer2 moves it with its engine layer.
  Handle(DVDrill) target;
  ForEachBlockDrill(job, [&](const Handle(DVDrill)& d) {
    if (target.IsNull() && d->m_nLayerId != kBorderLayer && d->m_nLayerId != 7 && IsDrillUsable(*d)) target = d;
  });
  ASSERT_FALSE(target.IsNull());
  gxWndExeCommand(table.Window(), gxid::kCmdZoomExtents, 0);
  QCoreApplication::processEvents();
  const DVPolyVertex& first = target->m_seqVertex.First();
  int px = 0;
  int py = 0;
  ASSERT_TRUE(gxWndCoordFromDrw(table.Window(), first.pt.x, first.pt.y, &px, &py));
  QTest::mouseMove(canvas, QPoint(px, py));
  QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(px, py));
  QCoreApplication::processEvents();
  const std::vector<Handle(DVDrill)> picked = SelectedCanvasDrills(ShownBlock(table.Window()));
  ASSERT_FALSE(picked.empty()) << "the click selects the contour under it";
  QTest::mouseClick(canvas, Qt::RightButton, Qt::NoModifier, QPoint(px, py));
  menu = view.ContextMenu();
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(view.ContextMenuId(), IDR_POPUP_2D2);
  QMenu* toLayer = menu->findChild<QMenu*>("To layer");
  ASSERT_NE(toLayer, nullptr);
  QAction* layer2 = toLayer->findChild<QAction*>(QString::number(1770));
  ASSERT_NE(layer2, nullptr);
  EXPECT_EQ(layer2->text(), QString::fromStdString(table.FindProcessLayer(9)->strName));
  layer2->trigger();
  menu->close();
  QCoreApplication::processEvents();
  for (const Handle(DVDrill)& d : picked) {
    EXPECT_EQ(d->m_nLayerId, 9);
    EXPECT_EQ(gxPropGetHandle(d->m_hEntity, gxid::kEntLayer), table.FindProcessLayer(9)->hEngineLayer);
  }

  // The canvas shows the board (Layer1's colour) and the block borders (their layer's);
  // nothing is selected now (a selection is drawn in the selection colour).
  QCoreApplication::processEvents();
  const QImage shot = canvas->grab().toImage();
  auto colourOf = [](int index) {
    int r = 0, g = 0, b = 0;
    gxColorGetPalette(index, &r, &g, &b);
    return qRgb(r, g, b);
  };
  std::map<QRgb, int> seen;
  for (int y = 0; y < shot.height(); ++y) {
    for (int x = 0; x < shot.width(); ++x) ++seen[shot.pixel(x, y) | 0xff000000u];
  }
  // Each contour is drawn in its own colour: its layer's when it is ByLayer (256), else
  // its mark colour (6 marked, 220 kept whole beyond its block's field).
  std::set<int> contourColours;
  ForEachBlockDrill(job, [&](const Handle(DVDrill)& d) {
    if (d->m_nLayerId == kBorderLayer || d->m_nLayerId == 7) return;
    contourColours.insert(d->m_nColor == 256 ? table.FindProcessLayer(d->m_nLayerId)->nColor : d->m_nColor);
  });
  ASSERT_FALSE(contourColours.empty());
  for (int index : contourColours) EXPECT_GT(seen[colourOf(index)], 0) << "contours in colour " << index;
  EXPECT_GT(seen[colourOf(table.FindProcessLayer(kBorderLayer)->nColor)], 0) << "block borders";

  // 5: Ctrl+A selects every contour but the block borders.
  program.Frame().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&program.Frame()));
  canvas->setFocus();
  QCoreApplication::processEvents();
  ASSERT_TRUE(view.isAncestorOf(QApplication::focusWidget())) << "the canvas has the keyboard";
  QTest::keyClick(canvas, Qt::Key_A, Qt::ControlModifier);
  QCoreApplication::processEvents();
  int usable = 0;
  int selected = 0;
  int bordersSelected = 0;
  for (const Handle(DVDrill)& d : CanvasDrills(ShownBlock(table.Window()))) {
    if (!IsDrillUsable(*d)) continue;
    if (d->m_nLayerId == kBorderLayer) {
      bordersSelected += IsDrillSelected(*d) ? 1 : 0;
      continue;
    }
    ++usable;
    selected += IsDrillSelected(*d) ? 1 : 0;
  }
  EXPECT_GT(usable, 0);
  EXPECT_EQ(selected, usable);
  EXPECT_EQ(bordersSelected, 0);

}

}  // namespace

namespace {

// Points of every image contour, in job order (the unsplit data).
std::vector<TPoint2d> ImagePoints(DVJobData& job) {
  std::vector<TPoint2d> out;
  for (const Handle(DVImage)& image : job.m_seqImages) {
    for (const Handle(DVLayer)& layer : image->m_seqLayers) {
      for (const Handle(GxEntity)& object : layer->m_seqDrill) {
        Handle(DVDrill) d = Handle(DVDrill)::DownCast(object);
        if (d.IsNull()) continue;
        for (const DVPolyVertex& v : d->m_seqVertex) out.push_back(v.pt);
      }
    }
  }
  return out;
}

int VisibleImageContours(DVJobData& job, int* all) {
  int visible = 0;
  *all = 0;
  for (const Handle(DVImage)& image : job.m_seqImages) {
    for (const Handle(DVLayer)& layer : image->m_seqLayers) {
      for (const Handle(GxEntity)& object : layer->m_seqDrill) {
        Handle(DVDrill) d = Handle(DVDrill)::DownCast(object);
        if (d.IsNull()) continue;
        ++*all;
        if (IsDrillVisible(*d)) ++visible;
      }
    }
  }
  return visible;
}

// Counts the paints a widget receives.
class CPaintCounter : public QObject {
 public:
  // Counts the widget's paints, those while `counted` answers true when it is given.
  explicit CPaintCounter(QWidget* widget, std::function<bool()> counted = {})
      : m_widget(widget), m_counted(std::move(counted)) {
    widget->installEventFilter(this);
  }
  ~CPaintCounter() override { m_widget->removeEventFilter(this); }
  int paints = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == m_widget && event->type() == QEvent::Paint && (!m_counted || m_counted())) ++paints;
    return QObject::eventFilter(watched, event);
  }

 private:
  QWidget* m_widget;
  std::function<bool()> m_counted;
};

TEST_F(ViewEndToEnd, TheContourCountOfAnOpenedBoardIsPaintedWithTheCanvasNotBefore) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  CCorvaneView& view = program.View();
  program.Frame().resize(1000, 760);
  program.Frame().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&program.Frame()));
  QCoreApplication::processEvents();
  QWidget* canvas = EngineWidget(view);
  ASSERT_NE(canvas, nullptr);
  auto* countPane = program.Frame().findChild<QLabel*>(QString::number(kFirstStatusElementId + 2));
  ASSERT_NE(countPane, nullptr);
  // The open repaints the emptied view at once when it clears the last job; after that the
  // board is shown and split inside the open, and nothing there paints the canvas (a paint
  // of the whole job costs as much as a tenth of opening it).
  const auto jobHasContours = [&program] {
    for (const Handle(DVImage)& image : program.Doc().m_jobData.m_seqImages)
      for (const Handle(DVLayer)& layer : image->m_seqLayers)
        if (layer->m_seqDrill.Length() > 0) return true;
    return false;
  };
  CPaintCounter canvasPaints(canvas, jobHasContours);
  CPaintCounter panePaints(countPane);

  const std::string gerber = (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
  const std::size_t warmedBefore = WorkerHeapBytesWarmed();
  ASSERT_EQ(program.OpenDocumentFile(gerber), 1);
  DVJobData& job = program.Doc().m_jobData;
  ASSERT_EQ(job.m_nBlockMode, 2) << "split after opening";
  int contours = 0;
  for (const Handle(DVImage)& image : job.m_seqImages) {
    for (const Handle(DVLayer)& layer : image->m_seqLayers) {
      for (const Handle(GxEntity)& object : layer->m_seqDrill) {
        if (!Handle(DVDrill)::DownCast(object).IsNull()) ++contours;
      }
    }
  }
  ASSERT_GT(contours, 0);
  const QString countText = QString("孔数:%1").arg(contours);
  EXPECT_EQ(countPane->text(), countText) << "the count is set by the open";
  // (The label itself may be painted by a message pump inside the open; painting it at
  // once is what painted the canvas with it.)
  EXPECT_EQ(canvasPaints.paints, 0) << "the open painted the canvas";

  // The next paint shows both.
  QTest::qWait(50);
  QCoreApplication::processEvents();
  EXPECT_GE(canvasPaints.paints, 1);
  EXPECT_GE(panePaints.paints, 1);
  EXPECT_EQ(countPane->text(), countText);

  // The open had each parked worker bring in room in its heap, at least a megabyte
  // (all of it but the pages at its two ends).
  const std::size_t parked = static_cast<std::size_t>(WorkerThreadCount(100, std::size_t{1} << 30)) - 1;
  const std::size_t leastWarmed = parked * ((std::size_t{1} << 20) - 2 * 4096);
  for (int i = 0; i < 1000 && WorkerHeapBytesWarmed() - warmedBefore < leastWarmed; ++i) QTest::qWait(10);
  EXPECT_GE(WorkerHeapBytesWarmed() - warmedBefore, leastWarmed);
}

TEST_F(ViewEndToEnd, AnOpenedDrawingSplitsAndUndoRedoAndRotateComeBack) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  CCorvaneDoc& doc = program.Doc();
  CCorvaneView& view = program.View();
  program.Frame().resize(1000, 760);
  program.Frame().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&program.Frame()));
  const size_t promptsAtStart = prompts.Prompts().size();

  const std::string dxf = (std::filesystem::path(CV_TESTDATA) / "camfiles" / "sample_mixed.dxf").string();
  ASSERT_EQ(program.OpenDocumentFile(dxf), 1);
  // The drawing is converted on the loading worker, then shown and split here.
  EXPECT_FALSE(doc.m_strPendingDrawing.empty()) << "handed to the worker";
  ASSERT_TRUE(shell::test::WaitUntil([&doc] { return doc.m_strPendingDrawing.empty(); }, 20000));
  QCoreApplication::processEvents();
  DVJobData& job = doc.m_jobData;
  ASSERT_EQ(job.m_nBlockMode, 2) << "split after opening";
  const int blocks = job.m_blockData.m_seqBlocks.Length();
  ASSERT_GT(blocks, 0);
  EXPECT_EQ(prompts.Prompts().size(), promptsAtStart) << "no box on the way";
  // The progress window said what it was doing through the split, and closed after it.
  {
    auto* progress = qobject_cast<QDialog*>(view.Dialogs().Find("CProgressDataOptDlg"));
    ASSERT_NE(progress, nullptr);
    EXPECT_FALSE(progress->isVisible());
    QStringList texts;
    for (QLabel* label : progress->findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains(QString::fromUtf8("自动分块..."))) << texts.join("|").toStdString();
    EXPECT_EQ(DataOptimisationProgress().stage.load(), 100);
  }
  CAppLayerTable& table = program.App().LayerTable();
  auto shownBorders = [&table] {
    const GxEngineHandle borderLayer = table.FindProcessLayer(kBorderLayer)->hEngineLayer;
    int borders = 0;
    for (GXHANDLE e = gxBlockGetFirstEnt(table.ModelSpace()); e; e = gxBlockGetNextEnt(table.ModelSpace(), e)) {
      if (!gxPropGetBool(e, gxid::kEntErased) && !gxPropGetBool(e, 5028) &&
          gxPropGetHandle(e, gxid::kEntLayer) == borderLayer)
        ++borders;
    }
    return borders;
  };
  const int bordersSplit = shownBorders();
  EXPECT_GE(bordersSplit, blocks) << "the canvas shows the block borders";
  // The split canvas, for the eye.
  QWidget* canvas = EngineWidget(view);
  ASSERT_NE(canvas, nullptr);
  // Zoomed to the blocks (the machine's work range would make the board a dot).
  double x1 = 1e300, y1 = 1e300, x2 = -1e300, y2 = -1e300;
  for (const auto& b : job.m_blockData.m_seqBlocks) {
    const TBoundRect r = b->GetBoundRect();
    x1 = std::min(x1, r.fMinX);
    y1 = std::min(y1, r.fMinY);
    x2 = std::max(x2, r.fMaxX);
    y2 = std::max(y2, r.fMaxY);
  }
  GxEngineHandle window = program.App().LayerTable().Window();
  gxWndSetExtents(window, x1 - 2, y1 - 2, x2 + 2, y2 + 2);
  gxWndRedraw(window);
  QCoreApplication::processEvents();
  const std::filesystem::path png = std::filesystem::current_path() / "split_canvas.png";
  EXPECT_EQ(gxBlockRasterize(program.App().LayerTable().ModelSpace(), png.u16string().c_str(), x1 - 2, y1 - 2, x2 + 2,
                             y2 + 2, 1200, 0),
            1);

  // Ctrl+Z: image mode with every contour shown; redo splits again.
  int all = 0;
  view.setFocus();
  QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(job.m_nBlockMode, 1);
  EXPECT_EQ(VisibleImageContours(job, &all), all);
  EXPECT_GT(all, 0);
  EXPECT_EQ(shownBorders(), bordersSplit - blocks) << "no block border left";
  view.Dispatch(ID_EDIT_REDO);
  EXPECT_EQ(job.m_nBlockMode, 2);
  EXPECT_EQ(job.m_blockData.m_seqBlocks.Length(), blocks);
  EXPECT_EQ(VisibleImageContours(job, &all), 0) << "the sources hidden again";

  // Back in image mode, a quarter turn and its undo give the vectors back.
  view.Dispatch(ID_EDIT_UNDO);
  ASSERT_EQ(job.m_nBlockMode, 1);
  const std::vector<TPoint2d> before = ImagePoints(job);
  view.Dispatch(ID_BTN_ROTATE_90);
  const std::vector<TPoint2d> turned = ImagePoints(job);
  ASSERT_EQ(turned.size(), before.size());
  bool moved = false;
  for (std::size_t i = 0; i < turned.size(); ++i) moved = moved || std::fabs(turned[i].x - before[i].x) > 1e-6;
  EXPECT_TRUE(moved) << "the turn moved the data";
  view.Dispatch(ID_EDIT_UNDO);
  const std::vector<TPoint2d> back = ImagePoints(job);
  ASSERT_EQ(back.size(), before.size());
  for (std::size_t i = 0; i < back.size(); ++i) {
    EXPECT_NEAR(back[i].x, before[i].x, 1e-9) << i;
    EXPECT_NEAR(back[i].y, before[i].y, 1e-9) << i;
  }
  EXPECT_EQ(VisibleImageContours(job, &all), all);

  // The free split command (an administrator's) gives each selected contour a block.
  auto* factory = program.Frame().findChild<CFactoryServices*>();
  ASSERT_NE(factory, nullptr);
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program.Frame()));
  view.Dispatch(ID_BTN_ALLSEL);
  view.Dispatch(ID_BTN_REESPLITBLOCK);
  auto* free = view.findChild<QDialog*>("245");
  ASSERT_NE(free, nullptr);
  EXPECT_TRUE(free->isVisible());
  QTest::mouseClick(free->findChild<QPushButton*>("1"), Qt::LeftButton);
  EXPECT_EQ(job.m_nBlockMode, 2);
  EXPECT_FALSE(free->isVisible());
  EXPECT_GT(job.m_blockData.m_seqBlocks.Length(), 0);

  // Undone, the job goes to the manual split: a one-key grid, then all taken back.
  view.Dispatch(ID_EDIT_UNDO);
  ASSERT_EQ(job.m_nBlockMode, 1);
  view.Dispatch(ID_BTN_MANUAL_BLOCK);
  auto* manual = view.findChild<QDialog*>("541");
  ASSERT_NE(manual, nullptr);
  EXPECT_TRUE(manual->isVisible());
  manual->findChild<QLineEdit*>("1403")->setText("1");
  manual->findChild<QLineEdit*>("1412")->setText("2");
  manual->findChild<QLineEdit*>("1404")->setText("50");
  QTest::mouseClick(manual->findChild<QPushButton*>("2067"), Qt::LeftButton);
  EXPECT_EQ(job.m_nBlockMode, 2);
  EXPECT_EQ(job.m_blockData.m_seqBlocks.Length(), 2);
  EXPECT_EQ(view.JobContext().state.bManualSplit, 1);
  QTest::mouseClick(manual->findChild<QPushButton*>("1378"), Qt::LeftButton);
  EXPECT_EQ(job.m_nBlockMode, 1);
  EXPECT_EQ(view.JobContext().state.bManualSplit, 0);
}

}  // namespace

namespace {

TEST_F(ViewEndToEnd, TheLocateModuleDeletionDialogDeletesTheChosenModule) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  CCorvaneView& view = program.View();
  auto& modules = program.Doc().m_jobData.m_blockData.m_seqLocateModules;
  for (int n : {1, 2}) {
    shared_ptr_s<DVLocateModule> m(new DVLocateModule());
    m->nNumber = n;
    modules.Append(m);
  }
  // The add-to-module dialog's table of module marks, in the same order.
  CMarkLocator& locator = program.App().Locator();
  locator.m_LocateModules = {{1, {}}, {2, {}}};
  view.JobContext().state.bLocateModuleMode = 1;
  bool shown = false;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    shown = dialog->objectName() == "248";
    auto* list = dialog->findChild<QTableWidget*>("list");
    if (list && list->rowCount() == 2) list->selectRow(1);
    QTest::mouseClick(dialog->findChild<QPushButton*>("1"), Qt::LeftButton);
    QTest::mouseClick(dialog->findChild<QPushButton*>("2"), Qt::LeftButton);
  });
  view.Dispatch(ID_BTN_DELETELOCATEMODULE);
  EXPECT_TRUE(shown);
  ASSERT_EQ(modules.Length(), 1);
  EXPECT_EQ(modules(1)->nNumber, 1);
  ASSERT_EQ(locator.m_LocateModules.size(), 1u) << "its marks leave the locator's table";
  EXPECT_EQ(locator.m_LocateModules[0].module, 1);
}

TEST_F(ViewEndToEnd, UndoSplitRetainDataMakesTheCutContoursTheDrawingReadBackWithoutBlocks) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  CCorvaneDoc& doc = program.Doc();
  CCorvaneView& view = program.View();
  program.Frame().show();
  const std::filesystem::path board = home / "board.dxf";
  std::filesystem::copy_file(std::filesystem::path(CV_TESTDATA) / "camfiles" / "sample_mixed.dxf", board);
  const std::string original = cv_testing::ReadFile(board);
  ASSERT_EQ(program.OpenDocumentFile(board.string()), 1);
  ASSERT_TRUE(shell::test::WaitUntil([&doc] { return doc.m_strPendingDrawing.empty(); }, 20000));
  ASSERT_EQ(doc.m_jobData.m_nBlockMode, 2) << "split after opening";

  view.Dispatch(ID_SPLITBLOCK);
  auto* dialog = view.findChild<QDialog*>(QString::number(IDD_SPLIT_BLOCK));
  ASSERT_NE(dialog, nullptr);
  auto* keepData = dialog->findChild<QPushButton*>("2568");
  ASSERT_NE(keepData, nullptr);
  QTest::mouseClick(keepData, Qt::LeftButton);

  EXPECT_TRUE(std::filesystem::exists(home / "board.cvn")) << "the job with its blocks is kept";
  const std::string rewritten = cv_testing::ReadFile(board);
  EXPECT_NE(rewritten, original) << "the drawing beside it now holds the cut contours";
  EXPECT_NE(rewritten.find("ENTITIES"), std::string::npos);
  EXPECT_EQ(doc.m_strPathName, board.string());
  EXPECT_EQ(doc.m_nDocKind, DOCKIND_DRAWING);
  EXPECT_EQ(doc.m_jobData.m_nBlockMode, 1) << "read back without blocks";
  int contours = 0;
  for (const Handle(DVImage)& image : doc.m_jobData.m_seqImages)
    for (const Handle(DVLayer)& layer : image->m_seqLayers) contours += layer->m_seqDrill.Length();
  EXPECT_GT(contours, 0);
  EXPECT_EQ(program.App().Params().GlobalPara.Info.AutoSplitBlock.Get(), 1) << "the setting is put back";
}

}  // namespace
