// The DXF optimisation run's windows as the operator meets them: the progress while the
// file is worked on, and the difference picture of a failed data check opened from the
// options dialog's Result button.
#include "app/shell/data_compare_result_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QElapsedTimer>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/editing/cad_bridge.h"
#include "app/editing/data_optimize_task.h"
#include "app/params/para_store.h"
#include "app/process/progress_dialog.h"
#include "app/res/string_table.h"
#include "app/res/view_commands.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_doc.h"
#include "app/shell/corvane_view.h"
#include "app/shell/data_optimize_dialog.h"
#include "app/shell/gx_props.h"
#include "app/shell/prompt_service.h"
#include "app/shell/shell_test_support.h"
#include "engine/api/vextral64.h"

namespace {

// Counts by colour index, not by colour: ToImage gives a difference index 1. It therefore suits
// indexed images such as Picture().
int BlackPixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) count += image.pixelIndex(x, y) == 1 ? 1 : 0;
  return count;
}

// Builds an application, document and view in a temporary folder for each test. The compare and
// progress pointers are borrowed: the dialogs are children of the view and go with it, so they
// must not be used after the frame is reset.
class OptimisationWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    res::SetInterfaceLanguage(1);
    shell::test::App();
    // Both registrations come before the view is made and initialised, since the dialogs are
    // looked up as its children further down.
    RegisterDataOptimizeDialog();
    RegisterDataOptimisationWindows();
    app = std::make_unique<CCorvaneApp>(dir.Path());
    app->RegisterProcessLayers();
    app->InstallCamServices();
    doc = std::make_unique<CCorvaneDoc>(*app, prompts);
    frame = std::make_unique<QMainWindow>();
    auto* pane = new QLabel(frame.get());
    pane->setObjectName("182");
    view = new CCorvaneView(*app, *doc, frame.get(), &prompts);
    frame->setCentralWidget(view);
    frame->resize(500, 400);
    view->SetOpenDevices(false);
    view->SetRightsCheck([](int) { return true; });
    view->OnInitialUpdate();
    compare = view->findChild<CDataCompareResultDlg*>(QString::number(IDD_DATA_COMPARE_RESULT));
    progress = view->findChild<CProgressDataOptDlg*>(QString::number(IDD_DATA_OPT_PROGRESS));
  }
  void TearDown() override {
    // Users go before what they use: the frame takes the view with it, the view refers to the
    // document and the application, and the document refers to the application.
    frame.reset();
    doc.reset();
    app.reset();
    // The progress record outlives the fixture, so a stage or text left here would show up in the
    // next test.
    DataOptimisationProgress().stage = 0;
    DataOptimisationProgress().SetText("");
  }

  // A failed check: a drawing's model space gains a filled square after its copy was
  // taken.
  static GxCompareResult* FailedCheck() {
    GxEngineHandle drawing = gxCreateDrawing();
    GxEngineHandle model = gxPropGetHandle(drawing, gxid::kDrwModelSpace);
    gxBlockAddLine(model, 0, 0, 50, 0);
    gxBlockAddLine(model, 0, 30, 50, 30);
    // The copy is taken between the lines and the square. Taken after the square, both blocks
    // would be alike and the check would find no difference.
    GxEngineHandle kept = gxDrwAddBlockCopy(drawing, u"Kept", model);
    GxEngineHandle square = gxBlockAddPolyline(model, 0, 1, 1);
    // The corners make a 4 by 4 square from (10, 10) to (14, 14), clear of the lines at y = 0 and
    // y = 30 and far larger than the 0.1 passed to the comparison.
    for (auto [x, y] : {std::pair{10.0, 10.0}, {14.0, 10.0}, {14.0, 14.0}, {10.0, 14.0}}) gxPlineAddVer(square, nullptr, x, y);
    gxPlineEnd(square);
    GxCompareResult* result = nullptr;
    // ASSERT cannot be used in a function that returns a value, so a failure is recorded here and
    // the caller may still receive null.
    EXPECT_EQ(gxBlockCompare(kept, model, &result, 0.1), 0);
    // The result outlives the drawing it was made from. The caller owns it and passes it on to
    // SetResult.
    gxDeleteDrawing(drawing);
    return result;
  }

  cv_testing::TempDir dir;
  CScriptedPrompts prompts;
  std::unique_ptr<CCorvaneApp> app;
  std::unique_ptr<CCorvaneDoc> doc;
  std::unique_ptr<QMainWindow> frame;
  CCorvaneView* view = nullptr;
  CDataCompareResultDlg* compare = nullptr;
  CProgressDataOptDlg* progress = nullptr;
};

TEST_F(OptimisationWindowsTest, TheViewMakesBothWindowsHiddenThroughTheRegistry) {
  ASSERT_NE(compare, nullptr);
  ASSERT_NE(progress, nullptr);
  EXPECT_FALSE(compare->isVisible());
  EXPECT_FALSE(progress->isVisible());
  // The expected title follows the language in force: 0 gives English, 2 traditional Chinese and
  // any other value simplified Chinese.
  const int language = res::InterfaceLanguage();
  EXPECT_EQ(compare->windowTitle(),
            QString::fromUtf8(language == 0 ? "Data Opt Result" : language == 2 ? "資料最佳化結果" : "数据优化结果"));
}

TEST_F(OptimisationWindowsTest, TheProgressDialogShowsTheStepsOfARun) {
  ASSERT_NE(progress, nullptr);
  const std::filesystem::path file = dir / "twice.dxf";
  {
    std::ofstream out(file);
    out << "0\nSECTION\n2\nENTITIES\n";
    // Both entities run from (0, 0, 0) to (10, 0, 0) on layer 0, so one is an exact repeat and
    // OptimizeFile is expected to return 1.
    for (int i = 0; i < 2; ++i) out << "0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n10\n21\n0\n31\n0\n";
    out << "0\nENDSEC\n0\nEOF\n";
  }
  app->Params().Settings.Info.EraseRepeatLine = 1;
  progress->show();
  EXPECT_TRUE(progress->TimerActive());
  CCadBridge::Instance().SetPendingFile(file.u16string());
  EXPECT_EQ(CCadBridge::Instance().OptimizeFile(), 1) << "the repeated line is removed";
  // Called by hand, so that the position can be checked without waiting for a real tick.
  progress->OnTimer();
  // Raised to the overlap removal's stage, then creeping by one a tick.
  EXPECT_GT(progress->Position(), 30);
  EXPECT_LT(progress->Position(), 40);
  auto* text = progress->findChild<QLabel*>("-1");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), "Load file ...");
  progress->hide();
  EXPECT_FALSE(progress->TimerActive());
}

TEST_F(OptimisationWindowsTest, ResultButtonShowsTheDifferencePictureOnce) {
  ASSERT_NE(compare, nullptr);
  // Set before anything is shown, so the PNG lands in the test's own folder and not at the default
  // path.
  compare->SetPicturePath(dir / "DataOptResult.png");
  GxCompareResult* result = FailedCheck();
  ASSERT_NE(result, nullptr);
  // Read before the hand-over: SetResult gives the dialog ownership, and the click below frees the
  // result.
  const int width = result->width;
  compare->SetResult(result, 0);
  EXPECT_TRUE(compare->HasPendingResult());
  EXPECT_EQ(compare->CheckResult(), 0);

  ASSERT_TRUE(view->Dispatch(ID_BTN_DATA_OPTIMIZE));
  auto* options = view->findChild<QDialog*>("533");
  ASSERT_NE(options, nullptr);
  QTest::mouseClick(options->findChild<QPushButton*>("1376"), Qt::LeftButton);
  EXPECT_TRUE(compare->isVisible());
  EXPECT_FALSE(compare->HasPendingResult()) << "shown once, then freed";
  EXPECT_EQ(compare->Picture().width(), width);
  const int differences = BlackPixels(compare->Picture());
  EXPECT_GT(differences, 0) << "the missing square is marked";
  const QImage saved(QString::fromStdString((dir / "DataOptResult.png").string()));
  ASSERT_FALSE(saved.isNull()) << "the picture is written as PNG";
  EXPECT_EQ(saved.size(), compare->Picture().size());
  ASSERT_NE(compare->Window(), nullptr);
  // Reads the same window property as ShowResult, so the entity is sought in the very block the
  // image was added to.
  GXHANDLE shown = gxPropGetHandle(compare->Window(), 323);
  ASSERT_NE(shown, nullptr);
  EXPECT_NE(gxBlockGetFirstEnt(shown), nullptr) << "the picture is shown in the engine window";

  // A second click without a new check keeps what is shown.
  QTest::mouseClick(options->findChild<QPushButton*>("1376"), Qt::LeftButton);
  // With the slot empty ShowResult returns before touching m_picture, so the count is unchanged.
  EXPECT_EQ(BlackPixels(compare->Picture()), differences);
}

TEST_F(OptimisationWindowsTest, AFailedCheckOpensTheDialogAfterTheRunAndANewResultReplacesTheOld) {
  ASSERT_NE(compare, nullptr);
  compare->SetPicturePath(dir / "DataOptResult.png");
  // The older picture is freed when a newer one arrives (the leak check sees it).
  compare->SetResult(FailedCheck(), 0);
  compare->SetResult(FailedCheck(), 0);
  app->Params().Settings.Info.DataCompare = 1;
  // The flag belongs to the class, not to one view. It is set to 0 for a failed check, and the
  // refresh is expected to leave it at 1, so the failure is not announced again.
  CCorvaneView::SetDataCheckFlag(0);
  view->RefreshAfterOptimisation();
  EXPECT_TRUE(compare->isVisible());
  EXPECT_FALSE(compare->HasPendingResult());
  EXPECT_EQ(CCorvaneView::DataCheckFlag(), 1);
  // One still pending when the view goes is freed with the dialog.
  compare->SetResult(FailedCheck(), 0);
}

// Waits, handling the window's events, until done answers true.
bool WaitEvents(const std::function<bool()>& done, int timeoutMs = 20000) {
  QElapsedTimer timer;
  timer.start();
  // The condition is tested before the clock, so one that already holds succeeds without waiting.
  // qWait runs the event loop, which lets work queued for this thread arrive, and the time limit
  // turns a hang into a failed test.
  while (!done()) {
    if (timer.elapsed() > timeoutMs) return false;
    QTest::qWait(10);
  }
  return true;
}

void WriteLines(const std::filesystem::path& file, int lines) {
  std::ofstream out(file);
  out << "0\nSECTION\n2\nENTITIES\n";
  // Line i runs from (0, i) to (10, i). No two coincide, so the number of contours tells which
  // file was loaded: 2 for the first, 3 for the second.
  for (int i = 0; i < lines; ++i) out << "0\nLINE\n8\n0\n10\n0\n20\n" << i << "\n30\n0\n11\n10\n21\n" << i << "\n31\n0\n";
  out << "0\nENDSEC\n0\nEOF\n";
}

// Flattens images, layers and their entities in order. DownCast gives a null handle for an entity
// of another type, and that is added too, so callers check the size before they use the elements.
std::vector<Handle(DVDrill)> ImageContours(DVJobData& job) {
  std::vector<Handle(DVDrill)> out;
  for (const Handle(DVImage)& image : job.m_seqImages)
    for (const Handle(DVLayer)& layer : image->m_seqLayers)
      for (const Handle(GxEntity)& e : layer->m_seqDrill) out.push_back(Handle(DVDrill)::DownCast(e));
  return out;
}

// The progress window's Cancel only closes the window; a run stopped on the worker (as
// when the program ends during a load) keeps the open job.
TEST_F(OptimisationWindowsTest, ACancelledOpenKeepsTheOpenJobAndAFinishedOneReplacesIt) {
  const std::filesystem::path first = dir / "first.dxf";
  const std::filesystem::path second = dir / "second.dxf";
  WriteLines(first, 2);
  WriteLines(second, 3);
  // Without the worker thread the drawing is converted at once.
  ASSERT_EQ(doc->OnOpenDocument(first.string()), 1);
  view->OnInitialUpdate();
  // These handles keep the contours alive, so the later comparison cannot be fooled by a new
  // object at an old address.
  const std::vector<Handle(DVDrill)> before = ImageContours(doc->m_jobData);
  ASSERT_EQ(before.size(), 2u);
  ASSERT_NE(before[0]->m_hEntity, nullptr);

  // From here on an open is handed to the worker. A return of 1 then means only that it was
  // accepted, and m_strPendingDrawing names the file until the load ends.
  ASSERT_EQ(app->DataOptimizeTask().Start(), 1);
  // A job command holds the drawing lock: the worker waits for it, its progress shows.
  app->DrawingLock().Wait();
  ASSERT_EQ(doc->OnOpenDocument(second.string()), 1);
  EXPECT_EQ(doc->m_strPendingDrawing, second.string());
  // The lock was taken before the open, so the load cannot finish before the window is seen and
  // clicked.
  ASSERT_TRUE(WaitEvents([this] { return progress->isVisible(); }));
  QTest::mouseClick(progress->findChild<QPushButton*>("2"), Qt::LeftButton);
  EXPECT_FALSE(progress->isVisible()) << "Cancel closes the progress window";
  EXPECT_EQ(doc->m_strPendingDrawing, second.string()) << "the load goes on";
  // Cancelled while the worker still waits for the lock. Released first, the worker could finish
  // the small file and replace the job before the stop arrived.
  app->DataOptimizeTask().Cancel();
  app->DrawingLock().Release();
  // The pending name is cleared whether the load was stopped or finished; m_strPathName then tells
  // which of the two happened.
  ASSERT_TRUE(WaitEvents([this] { return doc->m_strPendingDrawing.empty(); }));
  EXPECT_FALSE(progress->isVisible());
  EXPECT_EQ(doc->m_strPathName, first.string()) << "the open job stays";
  const std::vector<Handle(DVDrill)> kept = ImageContours(doc->m_jobData);
  ASSERT_EQ(kept.size(), before.size());
  for (std::size_t i = 0; i < kept.size(); ++i) {
    // Compares handles, so it demands the same objects and not merely equal ones read again.
    EXPECT_TRUE(kept[i] == before[i]);
    ASSERT_NE(kept[i]->m_hEntity, nullptr);
    EXPECT_FALSE(gxPropGetBool(kept[i]->m_hEntity, gxid::kEntErased)) << "still shown";
  }

  // The same file again, the run not stopped: Cancel of the progress window leaves the
  // load going, and the drawing becomes the job and is shown.
  app->DrawingLock().Wait();
  ASSERT_EQ(doc->OnOpenDocument(second.string()), 1);
  ASSERT_TRUE(WaitEvents([this] { return progress->isVisible(); }));
  QTest::mouseClick(progress->findChild<QPushButton*>("2"), Qt::LeftButton);
  // Unlike the first round, the task itself is not cancelled, so the waiting worker goes on to the
  // end once the lock is free.
  app->DrawingLock().Release();
  ASSERT_TRUE(WaitEvents([this] { return doc->m_strPendingDrawing.empty(); }));
  EXPECT_FALSE(progress->isVisible());
  EXPECT_EQ(doc->m_strPathName, second.string());
  const std::vector<Handle(DVDrill)> after = ImageContours(doc->m_jobData);
  ASSERT_EQ(after.size(), 3u);
  for (const Handle(DVDrill)& d : after) EXPECT_NE(d->m_hEntity, nullptr) << "drawn on the canvas";
  // Ends the worker before TearDown destroys the document and the application.
  app->DataOptimizeTask().Stop();
}

TEST_F(OptimisationWindowsTest, ADrawingTheEngineCannotReadIsToldAndChangesNothing) {
  const std::filesystem::path good = dir / "good.dxf";
  WriteLines(good, 2);
  ASSERT_EQ(doc->OnOpenDocument(good.string()), 1);
  const std::filesystem::path bad = dir / "bad.dxf";
  // The unnamed stream closes at the end of this statement, so the text is on disk before the file
  // is opened.
  std::ofstream(bad) << "no drawing at all";
  const std::size_t boxes = prompts.Prompts().size();
  shell::test::EngineBoxAnswerer engineBoxes;
  // No worker was started in this test, so the open has ended when it returns and the checks can
  // follow at once.
  EXPECT_EQ(doc->OnOpenDocument(bad.string()), 0);
  EXPECT_EQ(prompts.Prompts().size(), boxes + 1) << "the operator is told";
  EXPECT_EQ(doc->m_strPathName, good.string());
  EXPECT_EQ(ImageContours(doc->m_jobData).size(), 2u);
}

TEST(DifferencePicture, MalformedPicturesGiveNoImage) {
  // Two rows of 4 bytes. 0xA0 is 1010 0000, which sets pixels 0 and 2 of the first row; 0x40 is
  // 0100 0000, which sets pixel 1 of the second.
  unsigned char bits[8] = {0xA0, 0, 0, 0, 0x40, 0, 0, 0};
  struct Case {
    const char* name;
    GxCompareResult result;
    bool valid;
  };
  // Each bad case changes one field of the good one, so a failure points at one test in ToImage.
  // Width 40 needs 8 bytes a row and has 4. The pixels are a local array, which is fine because
  // ToImage only reads them and releases nothing.
  const Case cases[] = {
      {"3 x 2, one row per 4 bytes", {0, 3, 2, 4, 1, 1, bits}, true},
      {"no width", {0, 0, 2, 4, 1, 1, bits}, false},
      {"no bits", {0, 3, 2, 4, 1, 1, nullptr}, false},
      {"eight bits a pixel", {0, 3, 2, 4, 1, 8, bits}, false},
      {"rows shorter than the width", {0, 40, 2, 4, 1, 1, bits}, false},
  };
  for (const Case& c : cases) {
    const QImage image = CDataCompareResultDlg::ToImage(c.result);
    EXPECT_EQ(!image.isNull(), c.valid) << c.name;
  }
  const QImage image = CDataCompareResultDlg::ToImage(cases[0].result);
  EXPECT_EQ(image.pixelIndex(0, 0), 1);
  EXPECT_EQ(image.pixelIndex(1, 0), 0);
  EXPECT_EQ(image.pixelIndex(2, 0), 1);
  EXPECT_EQ(image.pixelIndex(1, 1), 1);
  // Two in the first row and one in the second; a reversed bit order or a wrong row step would
  // break the checks above.
  EXPECT_EQ(BlackPixels(image), 3);
}

}  // namespace
