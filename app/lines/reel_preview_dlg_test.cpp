// The reel window's preview canvas as the operator uses it: files are added to the
// queue and measured on the canvas, a click on a file cell shows that piece, and the
// queue's menu 1961 shows it and opens it as the document.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMessageBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <fstream>

#include "app/lines/cap_para_dlg.h"
#include "app/lines/reel_outline_size.h"
#include "app/lines/reel_preview_canvas.h"
#include "app/process/log_recorder_test_util.h"
#include "app/process/process_test_support.h"
#include "app/res/string_table.h"

namespace {

QApplication& PreviewTestApp() {
  static int argc = 1;
  static char name[] = "app_lines_reel_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = QApplication::instance() ? static_cast<QApplication*>(QApplication::instance())
                                                      : new QApplication(argc, argv);
  return *app;
}

// A closed 100 x 40 outline, as drawing programs write it.
constexpr const char* kRectangleDxf =
    "0\nSECTION\n2\nENTITIES\n"
    "0\nPOLYLINE\n8\n0\n66\n1\n70\n1\n"
    "0\nVERTEX\n8\n0\n10\n0\n20\n0\n0\nVERTEX\n8\n0\n10\n100\n20\n0\n"
    "0\nVERTEX\n8\n0\n10\n100\n20\n40\n0\nVERTEX\n8\n0\n10\n0\n20\n40\n0\nSEQEND\n8\n0\n"
    "0\nENDSEC\n0\nEOF\n";
constexpr const char* kCircleDxf =
    "0\nSECTION\n2\nENTITIES\n"
    "0\nCIRCLE\n8\n0\n10\n50\n20\n50\n40\n5\n"
    "0\nENDSEC\n0\nEOF\n";
constexpr const char* kEmptyDxf = "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n";

class ReelPreviewWindow : public process_test::SimulatedPanel {
 protected:
  void SetUp() override {
    PreviewTestApp();
    SimulatedPanel::SetUp();
    store->DevicePara.Info.AxisCtrlMode = 2;
    TCoilAutoProcInfo& c = store->CoilAutoProc.Info;
    c.FrontMargin = 5;
    c.BackMargin = 5;
    c.CoilWidth = 200;
    c.Rotate = 1;
    rectangle = Write("rect.dxf", kRectangleDxf);
    circle = Write("circle.dxf", kCircleDxf);
    services.params = store.get();
    services.cutter = cutter.get();
    services.prompts = &prompts;
    services.queueFile = home / "CapAutoProcessFile.dat";
    services.chooseFiles = [this] { return chosen; };
    services.measureFile = [this](const std::string& path, double* dx, double* dy) {
      documentMeasured.push_back(path);
      *dx = 30;
      *dy = 20;
      return true;
    };
    services.openPreviewed = [this](const std::string& path) { opened.push_back(path); };
  }
  std::string Write(const std::string& name, const std::string& text) {
    const std::filesystem::path file = home / name;
    std::ofstream(file, std::ios::binary) << text;
    return file.string();
  }
  void AddFiles(CCapParaDlg& dialog, std::vector<std::string> files) {
    chosen = std::move(files);
    auto* add = dialog.findChild<QAbstractButton*>("1697");
    ASSERT_NE(add, nullptr);
    QTest::mouseClick(add, Qt::LeftButton);
  }
  // Width and height of what the preview shows now.
  static std::pair<double, double> Shown(CReelPreviewCanvas& canvas) {
    const TBoundRect r = reel_measure::MeasureBlock(canvas.Block(), nullptr, false, nullptr);
    return {r.fMaxX - r.fMinX, r.fMaxY - r.fMinY};
  }
  static QPoint CellCentre(QTableWidget& list, int row, int column) {
    return list.visualRect(list.model()->index(row, column)).center();
  }

  TCapParaServices services;
  std::string rectangle, circle;
  std::vector<std::string> chosen, documentMeasured, opened;
};

TEST_F(ReelPreviewWindow, AddedPiecesAreMeasuredOnTheCanvasAndShownThere) {
  CCapParaDlg dialog(services);
  dialog.resize(1300, 700);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  auto* canvas = dialog.findChild<CReelPreviewCanvas*>("2105");
  ASSERT_NE(canvas, nullptr) << "frame 2105 holds the preview";
  ASSERT_NE(canvas->Window(), nullptr);
  ASSERT_NE(canvas->Drawing(), nullptr);

  AddFiles(dialog, {rectangle, circle});
  ASSERT_EQ(dialog.Queue().rows.size(), 2u) << ::testing::PrintToString(prompts.Texts());
  // Turned: the 100 x 40 piece runs 40 along the feed; (40 + 5 + 5) x 200 mm².
  EXPECT_EQ(dialog.Queue().rows[0].size, "40.000*100.000");
  EXPECT_NEAR(dialog.Queue().rows[0].pieceArea, 0.01, 1e-9);
  EXPECT_EQ(dialog.Queue().rows[1].size, "10.000*10.000");
  EXPECT_TRUE(documentMeasured.empty()) << "DXF pieces are measured on the canvas, not as the document";
  auto* list = dialog.findChild<QTableWidget*>("1503");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->item(0, 4)->text(), "40.000*100.000") << "the measured size reaches the queue row";
  // The canvas shows the piece measured last.
  EXPECT_EQ(canvas->EntityCount(), 1);
  auto [w, h] = Shown(*canvas);
  EXPECT_NEAR(w, 10, 1e-6);

  // The file cell of row 0 shows the rectangle, turned as the reel runs it.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, CellCentre(*list, 0, 1));
  std::tie(w, h) = Shown(*canvas);
  EXPECT_NEAR(w, 40, 1e-6);
  EXPECT_NEAR(h, 100, 1e-6);
  // Its size cell changes nothing.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, CellCentre(*list, 1, 4));
  std::tie(w, h) = Shown(*canvas);
  EXPECT_NEAR(w, 40, 1e-6);
  EXPECT_TRUE(opened.empty()) << "a click only previews";

  // Right click on row 1, menu command 1961: previewed and opened as the document.
  QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, CellCentre(*list, 1, 0),
                              list->viewport()->mapToGlobal(CellCentre(*list, 1, 0)));
  QApplication::sendEvent(list->viewport(), &menuEvent);
  EXPECT_EQ(dialog.PreviewRow(), 1);
  auto* menu = dialog.findChild<QMenu*>("451");
  ASSERT_NE(menu, nullptr);
  QAction* preview = menu->findChild<QAction*>("1961");
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->text(), QString::fromUtf8("图形预览"));
  menu->hide();
  preview->trigger();
  std::tie(w, h) = Shown(*canvas);
  EXPECT_NEAR(w, 10, 1e-6);
  EXPECT_EQ(opened, (std::vector<std::string>{circle}));
}

TEST_F(ReelPreviewWindow, PiecesWithoutASizeAreRefusedAndLoseNothing) {
  store->CoilAutoProc.Info.Rotate = 0;
  const std::string garbage = Write("broken.dxf", "this is not a drawing");
  const std::string empty = Write("empty.dxf", kEmptyDxf);
  CCapParaDlg dialog(services);
  dialog.show();
  auto* canvas = dialog.findChild<CReelPreviewCanvas*>("2105");
  ASSERT_NE(canvas, nullptr);
  AddFiles(dialog, {rectangle});
  ASSERT_EQ(dialog.Queue().rows.size(), 1u);
  EXPECT_EQ(dialog.Queue().rows[0].size, "100.000*40.000");

  // Neither a drawing the engine cannot read nor one without contours takes a size
  // (not the last piece's, not a negative one); each is told, the queue keeps its row.
  // The engine's window says first that it could not read the broken file.
  int engineBoxes = 0;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (box && box->isVisible() && box->objectName() == "GxMessageBox") {
        ++engineBoxes;
        box->accept();
      }
    }
  });
  closer.start(50);
  AddFiles(dialog, {garbage, empty, (home / "gone.dxf").string()});
  closer.stop();
  EXPECT_GE(engineBoxes, 1) << "the engine tells that the broken drawing cannot be read";
  ASSERT_EQ(dialog.Queue().rows.size(), 1u);
  const std::vector<std::string> told = prompts.Texts();
  EXPECT_EQ(std::count_if(told.begin(), told.end(),
                          [](const std::string& t) { return t.find("未加入列表") != std::string::npos; }),
            3)
      << ::testing::PrintToString(told);

  // Job and Gerber files are measured as the document; the preview is emptied.
  AddFiles(dialog, {(home / "job.cvn").string()});
  ASSERT_EQ(dialog.Queue().rows.size(), 2u);
  EXPECT_EQ(dialog.Queue().rows[1].size, "30.000*20.000");
  EXPECT_EQ(documentMeasured, (std::vector<std::string>{(home / "job.cvn").string()}));
  EXPECT_EQ(canvas->EntityCount(), 0);
}

TEST_F(ReelPreviewWindow, OpeningShowsTheFirstQueuedPieceAndMissingFilesAreTold) {
  {
    std::ofstream out(services.queueFile, std::ios::binary);
    out << "FileName=" << rectangle << ",CountAll=3,Pluse=3,WHSize=40.000*100.000,Area=0.0100,\n";
    out << "FileName=" << (home / "gone.dxf").string() << ",CountAll=1,Pluse=1,WHSize=1.000*1.000,Area=0.0100,\n";
  }
  CCapParaDlg dialog(services);
  dialog.show();
  auto* canvas = dialog.findChild<CReelPreviewCanvas*>("2105");
  ASSERT_NE(canvas, nullptr);
  EXPECT_EQ(canvas->EntityCount(), 1) << "the first row is previewed at opening";
  auto [w, h] = Shown(*canvas);
  EXPECT_NEAR(w, 40, 1e-6) << "turned as Rotate says";
  EXPECT_TRUE(prompts.Texts().empty());

  // A missing file: a click on its file cell tells the operator and keeps the picture.
  auto* list = dialog.findChild<QTableWidget*>("1503");
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, CellCentre(*list, 1, 1));
  EXPECT_TRUE(prompts.Shown("检查到当前文件不存在，请检查文件和路径的有效性") ||
              prompts.Shown("Check that the current file does not exist, please check the validity of the file and path"))
      << ::testing::PrintToString(prompts.Texts());
  EXPECT_EQ(canvas->EntityCount(), 1);
  // Menu 1961 on it opens nothing.
  QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, CellCentre(*list, 1, 0),
                              list->viewport()->mapToGlobal(CellCentre(*list, 1, 0)));
  QApplication::sendEvent(list->viewport(), &menuEvent);
  dialog.findChild<QMenu*>("451")->hide();
  dialog.OnPreviewFile();
  EXPECT_TRUE(opened.empty());
}

// The output pane tells why a piece was not queued in the interface language.
TEST_F(ReelPreviewWindow, ThePiecesLeftOutAreLoggedInTheInterfaceLanguage) {
  const int before = res::InterfaceLanguage();
  const std::string empty = Write("empty.dxf", kEmptyDxf);
  const std::string gone = (home / "gone.dxf").string();
  const std::string job = (home / "job.cvn").string();
  services.measureFile = [](const std::string&, double*, double*) { return false; };
  const struct {
    int language;
    const char* gone;
    const char* empty;
    const char* job;
  } cases[] = {
      {1, "：图纸无法加载", "：图纸中没有可测量的图形", "：无法取得尺寸"},
      {2, "：圖紙無法載入", "：圖紙中沒有可測量的圖形", "：無法取得尺寸"},
      {0, ": the drawing could not be loaded", ": the drawing holds nothing to measure", ": no size could be taken"},
  };
  for (const auto& c : cases) {
    res::SetInterfaceLanguage(c.language);
    CCapParaDlg dialog(services);
    dialog.show();
    process_test::LogRecorder log;
    AddFiles(dialog, {gone, empty, job});
    EXPECT_TRUE(log.Has(gone + c.gone)) << log.All();
    EXPECT_TRUE(log.Has(empty + c.empty)) << log.All();
    EXPECT_TRUE(log.Has(job + c.job)) << log.All();
  }
  res::SetInterfaceLanguage(before);
}

}  // namespace
