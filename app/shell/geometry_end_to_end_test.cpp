// The job geometry tools and the code marks as the operator reaches them: Create data
// draws a square, Fill hatches it, Undo takes the fill back, and the code window makes
// the code job of "CVN-0001", logs it and runs it through the executor's code marking on
// the simulated machine; the code's vectors read back as the code.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "app/cam/drill.h"
#include "app/camfiles/job_data.h"
#include "app/editing/canvas_drills.h"
#include "app/editing/dialogs/code_para_dialog.h"
#include "app/shell/corvane_doc.h"
#include "app/editing/dialogs/geometry_dialogs.h"
#include "app/editing/editor.h"
#include "app/executor/cutter.h"
#include "app/factory/factory_services.h"
#include "app/factory/output_wnd.h"
#include "app/motion/mcc.h"
#include "app/factory/core/factory_records.h"
#include "app/res/view_commands.h"
#include "app/shell/app_layer_table.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_program.h"
#include "app/shell/corvane_view.h"
#include "app/shell/dialog_registry.h"
#include "app/shell/frame_event_hub.h"
#include "app/shell/frame_ribbon.h"
#include "app/shell/geometry_tools.h"
#include "app/shell/main_frame.h"
#include "app/process/process_control.h"
#include "app/process/process_dialog.h"
#include "app/shell/program_test_fixture.h"
#include "platform/core/clock.h"
#include "platform/core/profile.h"
#include "engine/api/vextral64.h"
#include "engine/barcode/symbol_reader.h"
#include "platform/machine/machine.h"

namespace {

using platform::machine::Machine;
using platform::machine::MarkedVector;
using shell::test::WaitUntil;

int CountImageContours(DVJobData& job) {
  int n = 0;
  for (const Handle(DVImage)& image : job.m_seqImages)
    for (const Handle(DVLayer)& layer : image->m_seqLayers) n += layer->m_seqDrill.Length();
  return n;
}

int QrLogRows(const std::filesystem::path& database, std::string& code) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return -1;
  sqlite3_stmt* st = nullptr;
  int rows = 0;
  if (sqlite3_prepare_v2(db, "SELECT QRCode FROM QRLog", -1, &st, nullptr) == SQLITE_OK) {
    while (sqlite3_step(st) == SQLITE_ROW) {
      ++rows;
      if (const unsigned char* t = sqlite3_column_text(st, 0)) code = reinterpret_cast<const char*>(t);
    }
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return rows;
}

// Where the test leaves its pictures: beside the test program's working folder.
std::filesystem::path PictureFolder() {
  const std::filesystem::path folder = std::filesystem::current_path() / "geometry_end_to_end";
  std::filesystem::create_directories(folder);
  return folder;
}

class GeometryEndToEnd : public shell::test::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    options.showSplash = false;
    shell::test::WriteFile(home / "GlobalPara.ini",
                           "[SYSTEM]\r\nAutoSplitBlock=0\r\nTimeOutChangeOperater=1000000\r\nCheckProcessFinishHome=0\r\n");
  }
  template <class T = QWidget>
  T* Find(QWidget* root, int id) {
    return root ? root->findChild<T*>(QString::number(id)) : nullptr;
  }
  void Type(QWidget* root, int id, const char* text) {
    auto* e = Find<QLineEdit>(root, id);
    ASSERT_NE(e, nullptr) << id;
    e->selectAll();
    QTest::keyClicks(e, text);
  }
  void Click(QWidget* root, int id) {
    auto* b = Find<QAbstractButton>(root, id);
    ASSERT_NE(b, nullptr) << id;
    QTest::mouseClick(b, Qt::LeftButton);
    QCoreApplication::processEvents();
  }
  /// Opens a drawing of a square 10 with a square 2 inside it on the Mark layer (a
  /// fiducial) and an open triangle beside it: its three contours.
  void OpenFillDrawing(CCorvaneProgram& program, std::vector<Handle(DVDrill)>* before) {
    auto polyline = [](bool closed, std::initializer_list<std::pair<int, int>> points) {
      std::string text = std::string("0\nPOLYLINE\n8\n0\n66\n1\n70\n") + (closed ? "1" : "0") + "\n";
      for (const auto& [x, y] : points)
        text += "0\nVERTEX\n8\n0\n10\n" + std::to_string(x) + "\n20\n" + std::to_string(y) + "\n";
      return text + "0\nSEQEND\n8\n0\n";
    };
    const std::filesystem::path drawing = home / "fill.dxf";
    shell::test::WriteFile(drawing, "0\nSECTION\n2\nENTITIES\n" + polyline(true, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}) +
                                        polyline(true, {{4, 4}, {6, 4}, {6, 6}, {4, 6}}) +
                                        polyline(false, {{20, 0}, {30, 0}, {25, 8}}) + "0\nENDSEC\n0\nEOF\n");
    ASSERT_EQ(program.OpenDocumentFile(drawing.string()), 1);
    CCorvaneDoc& doc = program.Doc();
    ASSERT_TRUE(WaitUntil([&doc] { return doc.m_strPendingDrawing.empty(); }, 20000));
    QCoreApplication::processEvents();
    ForEachJobDrill(doc.m_jobData, [&](const Handle(DVDrill)& d) {
      before->push_back(d);
      const TBoundRect r = d->GetOutsideRect(0);
      if (std::fabs(r.fMinX - 4) < 1e-6 && std::fabs(r.fMaxX - 6) < 1e-6) d->m_nLayerId = 7;  // the fiducial
    });
    ASSERT_EQ(before->size(), 3u);
  }
  void Picture(CCorvaneApp& app, const char* name) {
    const std::u16string path = (PictureFolder() / name).u16string();
    EXPECT_EQ(gxBlockRasterize(app.LayerTable().ModelSpace(), path.c_str(), -8, -8, 8, 8, 800, 800), 1) << name;
  }
};

// The arch fill hatches the selection as one shape: a fiducial of the Mark layer inside
// the square leaves an island, and an open polyline is closed and hatched.
TEST_F(GeometryEndToEnd, ArchFillLeavesFiducialsOutAndFillsOpenPolylines) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program.Frame()));
  CCorvaneView& view = program.View();
  std::vector<Handle(DVDrill)> before;
  ASSERT_NO_FATAL_FAILURE(OpenFillDrawing(program, &before));
  CCorvaneDoc& doc = program.Doc();

  // The closed contours off the Mark layer are the fillable ones (the open polyline is
  // closed for the hatch only after they were taken).
  std::vector<const DVDrill*> fillable;
  for (const Handle(DVDrill)& d : before)
    if (d->m_nLayerId != 7 && d->IsClosed()) fillable.push_back(d.get());
  ASSERT_EQ(fillable.size(), 1u);

  const GxEngineHandle shown = ShownBlock(program.App().LayerTable().Window());
  for (const Handle(DVDrill)& d : before) ASSERT_EQ(gxBlockSelectEnt(shown, d->m_hEntity, 1), 1);
  ASSERT_TRUE(view.Dispatch(ID_FILL));
  QCoreApplication::processEvents();
  auto* fill = Find<QDialog>(&view, 402);
  ASSERT_NE(fill, nullptr);
  Type(fill, 1721, "0.5");
  Find<QComboBox>(fill, 1727)->setCurrentText("0");
  Find<QComboBox>(fill, 1728)->setCurrentIndex(1);
  Click(fill, 1248);

  int inSquare = 0, inTriangle = 0;
  ForEachJobDrill(doc.m_jobData, [&](const Handle(DVDrill)& d) {
    if (std::find(before.begin(), before.end(), d) != before.end() || d->m_seqVertex.Length() != 2) return;
    const TPoint2d a = d->m_seqVertex.First().pt, b = d->m_seqVertex.Last().pt;
    if (std::max(a.x, b.x) <= 10 + 1e-6) {
      ++inSquare;
      const double y = a.y;
      if (y > 4 + 1e-6 && y < 6 - 1e-6) {
        EXPECT_FALSE(std::min(a.x, b.x) < 5 && std::max(a.x, b.x) > 5) << "a hatch line over the fiducial at y " << y;
      }
    } else if (std::min(a.x, b.x) >= 20 - 1e-6) {
      ++inTriangle;
    }
  });
  EXPECT_GT(inSquare, 10);
  EXPECT_GT(inTriangle, 5) << "the open polyline closed and filled";
  // The fill's one undo record names the fillable contours as the ones it replaced,
  // though they stay drawn.
  ASSERT_NE(view.Editor(), nullptr);
  ASSERT_FALSE(view.Editor()->UndoStack().empty());
  const DVEditorOP& record = *view.Editor()->UndoStack().back();
  EXPECT_EQ(record.nType, EDIT_OP_REPLACE);
  EXPECT_EQ(record.seqAdded.size(), static_cast<size_t>(inSquare + inTriangle));
  ASSERT_EQ(record.seqDrills.size(), 1u);
  EXPECT_EQ(record.seqDrills[0].get(), fillable[0]);

  // The line fill (1376) rings the selection as one undo step of its own: undo takes
  // the rings back, not the fill before them.
  const size_t records = view.Editor()->UndoStack().size();
  size_t contours = 0;
  ForEachJobDrill(doc.m_jobData, [&](const Handle(DVDrill)&) { ++contours; });
  for (const Handle(DVDrill)& d : before) ASSERT_EQ(gxBlockSelectEnt(shown, d->m_hEntity, 1), 1);
  Type(fill, 1722, "0.5");
  Type(fill, 1723, "2");
  Click(fill, 1376);
  size_t after = 0;
  ForEachJobDrill(doc.m_jobData, [&](const Handle(DVDrill)&) { ++after; });
  EXPECT_GT(after, contours) << "rings were made";
  EXPECT_EQ(view.Editor()->UndoStack().size(), records + 1);
  ASSERT_TRUE(view.Dispatch(ID_POPUP_UNDO));
  QCoreApplication::processEvents();
  size_t undone = 0;
  ForEachJobDrill(doc.m_jobData, [&](const Handle(DVDrill)&) { ++undone; });
  EXPECT_EQ(undone, contours) << "the rings went";
  EXPECT_EQ(view.Editor()->UndoStack().size(), records) << "the arch fill's step is still there";
}

// Undo after the arch fill and after the external fill takes the hatch back: the three
// contours are the job's again, each with its entity shown.
TEST_F(GeometryEndToEnd, UndoAfterAnArchOrExternalFillLeavesTheContoursAsTheyWere) {
  for (const int type : {1, 2}) {
    SCOPED_TRACE(type == 1 ? "arch fill" : "external fill");
    CCorvaneProgram program(options);
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(shell::test::LogInAsAdministrator(program.Frame()));
    CCorvaneView& view = program.View();
    std::vector<Handle(DVDrill)> before;
    ASSERT_NO_FATAL_FAILURE(OpenFillDrawing(program, &before));
    CCorvaneDoc& doc = program.Doc();
    auto contours = [&doc] {
      std::vector<Handle(DVDrill)> all;
      ForEachJobDrill(doc.m_jobData, [&](const Handle(DVDrill)& d) { all.push_back(d); });
      return all;
    };
    const GxEngineHandle shown = ShownBlock(program.App().LayerTable().Window());
    for (const Handle(DVDrill)& d : before) ASSERT_EQ(gxBlockSelectEnt(shown, d->m_hEntity, 1), 1);
    ASSERT_TRUE(view.Dispatch(ID_FILL));
    QCoreApplication::processEvents();
    auto* fill = Find<QDialog>(&view, 402);
    ASSERT_NE(fill, nullptr);
    ASSERT_NE(view.Editor(), nullptr);
    const size_t records = view.Editor()->UndoStack().size();
    Type(fill, 1721, "0.5");
    Find<QComboBox>(fill, 1727)->setCurrentText("0");
    Find<QComboBox>(fill, 1728)->setCurrentIndex(type);
    Click(fill, 1248);
    ASSERT_GT(contours().size(), before.size()) << "the fill made hatch lines";

    ASSERT_TRUE(view.Dispatch(ID_POPUP_UNDO));
    QCoreApplication::processEvents();
    EXPECT_EQ(contours(), before);
    for (const Handle(DVDrill)& d : before) {
      EXPECT_FALSE(gxPropGetBool(d->m_hEntity, 5031)) << "the contour's entity is shown";
    }
    EXPECT_EQ(view.Editor()->UndoStack().size(), records);
    program.Frame().m_bExitWithoutAsking = 1;
  }
}

TEST_F(GeometryEndToEnd, DrawFillUndoThenMarkAndReadTheCode) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  QCoreApplication::processEvents();
  CMainFrame& frame = program.Frame();
  CCorvaneApp& app = program.App();
  CCorvaneView& view = program.View();
  auto* factory = frame.findChild<CFactoryServices*>();
  ASSERT_NE(factory, nullptr);
  ASSERT_TRUE(shell::test::LogInAsAdministrator(frame));
  for (int id : {494, 402, 617, 259, 485, 602})
    EXPECT_TRUE(CDialogRegistry::Instance().IsRegistered(id)) << "installed at start-up: " << id;
  ASSERT_NE(ProgramCodeMarkLinks(), nullptr);
  ASSERT_TRUE(frame.Hub()->Hooks().makeCodeMarks) << "WM_MAKE_CODE_MARKS reaches the bridge";

  // Create data (ribbon 1864): a 10 x 10 square.
  QToolButton* create = frame.Ribbon()->Button(ID_CREATE_DATA);
  ASSERT_NE(create, nullptr);
  QTest::mouseClick(create, Qt::LeftButton);
  QCoreApplication::processEvents();
  auto* draw = Find<QDialog>(&view, 494);
  ASSERT_NE(draw, nullptr);
  ASSERT_TRUE(draw->isVisible());
  Type(draw, 2088, "10");
  Type(draw, 2089, "10");
  Click(draw, 1377);
  DVJobData& job = program.Doc().m_jobData;
  ASSERT_EQ(CountImageContours(job), 1);
  const Handle(DVDrill) square = Handle(DVDrill)::DownCast(job.GetCurrentImage()->GetCurrentLayer()->m_seqDrill.First());
  ASSERT_NE(square->m_hEntity, nullptr) << "shown on the canvas";

  // Fill (1896) at distance 1 on the selected square.
  EXPECT_EQ(view.SelectAllDrills(), 1);
  ASSERT_TRUE(view.Dispatch(ID_FILL));
  QCoreApplication::processEvents();
  auto* fill = Find<QDialog>(&view, 402);
  ASSERT_NE(fill, nullptr);
  ASSERT_TRUE(fill->isVisible());
  Type(fill, 1721, "1");
  Find<QComboBox>(fill, 1727)->setCurrentText("0");
  Click(fill, 1248);
  const int filled = CountImageContours(job);
  EXPECT_GT(filled, 5) << "the copy and its hatch lines";
  Picture(app, "canvas_fill.png");

  // Undo takes the fill back: the square again, shown.
  ASSERT_TRUE(view.Dispatch(ID_POPUP_UNDO));
  QCoreApplication::processEvents();
  EXPECT_EQ(CountImageContours(job), 1);
  EXPECT_FALSE(gxPropGetBool(square->m_hEntity, 5031)) << "the square's entity is back";

  // The other geometry windows open from their commands.
  for (const auto& [command, id] : {std::pair{ID_BREAK_DRILL, 617}, std::pair{ID_BTN_DATA_OFFSET, 259},
                                    std::pair{ID_REDUCE_EXPAND, 485}}) {
    ASSERT_TRUE(view.Dispatch(command)) << command;
    QCoreApplication::processEvents();
    auto* dialog = Find<QDialog>(&view, id);
    ASSERT_NE(dialog, nullptr) << id;
    EXPECT_TRUE(dialog->isVisible()) << id;
  }

  // The code window (ribbon "Code") makes the QR job of "CVN-0001" and logs it once.
  std::string logged;
  const int rowsBefore = QrLogRows(home / "data", logged);
  ASSERT_TRUE(view.Dispatch(ID_QRCODE));
  QCoreApplication::processEvents();
  auto* code = Find<QDialog>(&view, 602);
  ASSERT_NE(code, nullptr);
  ASSERT_TRUE(code->isVisible());
  Type(code, 1722, "CVN-0001");
  Find<QComboBox>(code, 1880)->setCurrentIndex(0);
  // On the program's clock: the test may run it faster than the real one.
  const uint64_t built = platform::TickMs();
  Click(code, 1725);
  EXPECT_GE(platform::TickMs() - built, 2000u) << "the code job is shown 2 s before Create code returns";
  EXPECT_EQ(job.m_nBlockMode, 2);
  ASSERT_EQ(job.m_blockData.m_seqBlocks.Length(), 1);
  EXPECT_GT(job.m_blockData.m_seqBlocks.First()->m_seqDrill.Length(), 0);
  EXPECT_EQ(QrLogRows(home / "data", logged), rowsBefore + 1);
  EXPECT_EQ(logged, "CVN-0001");
  Picture(app, "canvas_code.png");

  // The machine is homed from the panel first, as the operator does before marking.
  auto* home = qobject_cast<QAbstractButton*>(frame.Panel()->Control(1038));
  ASSERT_NE(home, nullptr);
  QTest::mouseClick(home, Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return app.GetRunState().IsIdle() && !frame.Control()->Buttons().homing; }, 120000))
      << "homing did not end";

  // Get shows the platform's job position (position + work origin) as the mark position.
  Find<QLineEdit>(code, 2186)->setText("-1");
  Click(code, 1376);
  {
    double px = 0, py = 0, ox = 0, oy = 0;
    app.Cutter().GetPlatformPosition(&px, &py);
    app.Cutter().Mcc()->GetOrigin1(&ox, &oy);
    EXPECT_NEAR(Find<QLineEdit>(code, 2186)->text().toDouble(), px + ox, 1e-3);
  }

  // Move takes the platform to the typed mark position: the controller is given it less
  // the work origin, so the stage stands at the typed machine position.
  {
    Type(code, 2186, "12.5");
    Type(code, 2187, "7.25");
    Click(code, 1379);
    double px = 0, py = 0;
    EXPECT_TRUE(WaitUntil(
        [&] {
          Machine::Instance().StagePosition(px, py);
          return std::fabs(px - 12.5) < 1e-3 && std::fabs(py - 7.25) < 1e-3;
        },
        60000))
        << "the stage stopped at " << px << ", " << py;
    Find<QLineEdit>(code, 2186)->setText("0");
    Click(code, 1376);
    EXPECT_NEAR(Find<QLineEdit>(code, 2186)->text().toDouble(), 12.5, 1e-3) << "Get reads the position back";
    EXPECT_NEAR(Find<QLineEdit>(code, 2187)->text().toDouble(), 7.25, 1e-3);
  }

  // Start runs the marking worker over the code job's one block until nothing is left;
  // the lists' own laser lines mark it, the card's continuous output stays off.
  Machine::Instance().ClearMarked();
  platform::varnel::SimController::Get(1).ClearLog();
  Click(code, 1723);
  auto* start = Find<QPushButton>(code, 1723);
  EXPECT_TRUE(WaitUntil([&] { return start->isEnabled(); }, 120000)) << "the marking run ended";
  const std::vector<shared_ptr_s<DVBlock>> blocks = app.Cutter().Blocks();
  ASSERT_EQ(blocks.size(), 1u) << "the executor ran the code job's block";
  EXPECT_EQ(blocks[0]->m_seqDrill.Length(), job.m_blockData.m_seqBlocks.First()->m_seqDrill.Length());
  EXPECT_FALSE(Machine::Instance().Head(1).pwmOpen) << "the run's end switches the laser off";
  EXPECT_EQ(shell::test::LaserOutputOpenings(), std::vector<std::string>{});

  // The vectors the machine marked, drawn as strokes of the fill line spacing, read back
  // as the code.
  const std::vector<MarkedVector> marked = Machine::Instance().Marked();
  ASSERT_GT(marked.size(), 20u) << "the machine marked the code";
  std::vector<symbol_reader::Outline> strokes;
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  const double half = app.Params().QRCodePara.Info.QRCodeScanDist.Get() / 2;
  for (const MarkedVector& v : marked) {
    const TPoint2d a{v.x0, v.y0}, b{v.x1, v.y1};
    const double len = Distance(a, b);
    if (len <= 0) continue;
    const double nx = -(b.y - a.y) / len * half, ny = (b.x - a.x) / len * half;
    strokes.push_back({{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}});
    x0 = std::min({x0, a.x, b.x});
    y0 = std::min({y0, a.y, b.y});
    x1 = std::max({x1, a.x, b.x});
    y1 = std::max({y1, a.y, b.y});
  }
  EXPECT_NEAR(x1 - x0, app.Params().QRCodePara.Info.QRCodeSize.Get(), 0.5) << "the code's size on the machine";
  const symbol_reader::Image image = symbol_reader::Rasterise(strokes, x0, y0, x1, y1, 100, 80);
  const std::string png = (PictureFolder() / "code_vectors.png").string();
  ASSERT_TRUE(symbol_reader::WritePng(image, png));
  if (!symbol_reader::HaveTool("zbarimg")) GTEST_SKIP() << "zbarimg (zbar-tools) is not installed";
  EXPECT_EQ(symbol_reader::ReadWithZbar(png), "CVN-0001");
  frame.m_bExitWithoutAsking = 1;
}

// The common fill changes the job under the application's drawing lock: while another
// thread holds the lock a click on Fill hatches nothing, and the hatch comes once the
// lock is given back.
TEST_F(GeometryEndToEnd, CommonFillWaitsForTheDrawingLock) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program.Frame()));
  CCorvaneView& view = program.View();
  std::vector<Handle(DVDrill)> before;
  ASSERT_NO_FATAL_FAILURE(OpenFillDrawing(program, &before));
  DVJobData& job = program.Doc().m_jobData;
  const int contours = CountImageContours(job);
  EXPECT_GT(view.SelectAllDrills(), 0);
  ASSERT_TRUE(view.Dispatch(ID_FILL));
  QCoreApplication::processEvents();
  auto* fill = Find<QDialog>(&view, 402);
  ASSERT_NE(fill, nullptr);
  Type(fill, 1721, "1");
  auto* button = Find<QAbstractButton>(fill, 1248);
  ASSERT_NE(button, nullptr);

  platform::Semaphore& lock = program.App().DrawingLock();
  std::mutex guard;
  std::condition_variable changed;
  bool held = false, clicked = false, clickEndedWhileHeld = false;
  std::thread holder([&] {
    lock.Wait();
    std::unique_lock<std::mutex> g(guard);
    held = true;
    changed.notify_all();
    // A fill that took no lock ends within this; one that waits cannot end before the
    // release below, so the outcome does not hang on the clock.
    changed.wait_for(g, std::chrono::milliseconds(500), [&] { return clicked; });
    clickEndedWhileHeld = clicked;
    g.unlock();
    lock.Release();
  });
  {
    std::unique_lock<std::mutex> g(guard);
    changed.wait(g, [&] { return held; });
  }
  QTest::mouseClick(button, Qt::LeftButton);
  {
    std::lock_guard<std::mutex> g(guard);
    clicked = true;
  }
  changed.notify_all();
  holder.join();
  EXPECT_FALSE(clickEndedWhileHeld) << "the fill ran while another thread held the drawing lock";
  EXPECT_GT(CountImageContours(job), contours) << "the fill hatched once the lock was free";
  EXPECT_EQ(lock.Count(), 1) << "the fill gave the lock back";
  program.Frame().m_bExitWithoutAsking = 1;
}

// The fill window's refusals (a scan distance not above 0, a line count below 1) reach
// the output pane in the interface language, and nothing is filled.
class FillRefusalLanguage : public GeometryEndToEnd, public ::testing::WithParamInterface<int> {};

TEST_P(FillRefusalLanguage, TheFillRefusalsSpeakTheInterfaceLanguage) {
  const int language = GetParam();
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefSys.ini", "SYSTEM", "Language", std::to_string(language)));
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program.Frame()));
  CCorvaneView& view = program.View();
  std::vector<Handle(DVDrill)> before;
  ASSERT_NO_FATAL_FAILURE(OpenFillDrawing(program, &before));
  DVJobData& job = program.Doc().m_jobData;
  const int contours = CountImageContours(job);
  EXPECT_GT(view.SelectAllDrills(), 0);
  ASSERT_TRUE(view.Dispatch(ID_FILL));
  QCoreApplication::processEvents();
  auto* fill = Find<QDialog>(&view, 402);
  ASSERT_NE(fill, nullptr);
  auto pane = [&] {
    QStringList lines;
    for (auto* list : program.Frame().findChildren<COutputList*>())
      for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
    return lines.join('\n');
  };
  struct TCase {
    int edit;
    int button;
    const char* texts[3];  // English, simplified, traditional
  };
  const TCase cases[] = {
      {1721, 1248,
       {"Fill scan distance must be above 0: nothing is filled", "填充扫描间距必须大于0：未填充",
        "填充掃描間距必須大於0：未填充"}},
      {1723, 1376,
       {"Line fill needs a count of 1 or more and a distance: nothing is filled",
        "线填充的条数须不小于1且须有间距：未填充", "線填充的條數須不小於1且須有間距：未填充"}},
  };
  const int index = language == 1 ? 1 : language == 2 ? 2 : 0;
  for (const TCase& c : cases) {
    Type(fill, c.edit, "0");
    Click(fill, c.button);
    const QString wanted = QString::fromUtf8(c.texts[index]);
    EXPECT_TRUE(WaitUntil([&] { return pane().contains(wanted); }, 5000)) << c.texts[index] << "\n"
                                                                            << pane().toStdString();
    for (int other = 0; other < 3; ++other)
      if (other != index) {
        EXPECT_FALSE(pane().contains(QString::fromUtf8(c.texts[other]))) << c.texts[other];
      }
    EXPECT_EQ(CountImageContours(job), contours) << "nothing is filled";
    Type(fill, c.edit, "1");
  }
}

// Every line the editing commands write to the output pane speaks the interface
// language: the canvas and ribbon commands that move, turn, mark and fill the job and the
// geometry windows' buttons (array, copies, fill, shrink, offset, break, code), their refusals
// and warnings included. A Chinese interface shows no line of English words only, an
// English one no Chinese line, unless the text is one the program keeps the same in
// every language.
class EditingPaneLanguage : public GeometryEndToEnd, public ::testing::WithParamInterface<int> {};

TEST_P(EditingPaneLanguage, EveryEditingLineSpeaksTheInterfaceLanguage) {
  const int language = GetParam();
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefSys.ini", "SYSTEM", "Language", std::to_string(language)));
  // A spiral table with a circle count beyond the bound and an empty value: start-up
  // warns of both.
  shell::test::WriteFile(home / "SpiralPara.ini",
                         "[SpiralPara1]\r\nUseSpiralCut=1\r\nTargetRadius=2\r\nSpiralDistance=0.1\r\nInitRadius=0.5\r\n"
                         "SpiralOutCircle=5000\r\nSpiralInCircle=\r\n");
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program.Frame()));
  CCorvaneView& view = program.View();
  std::vector<Handle(DVDrill)> before;
  ASSERT_NO_FATAL_FAILURE(OpenFillDrawing(program, &before));
  auto pane = [&] {
    QStringList lines;
    for (auto* list : program.Frame().findChildren<COutputList*>())
      for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
    return lines;
  };
  auto dialog = [&](int command, int id) -> QDialog* {
    if (!view.Dispatch(command)) return nullptr;
    QCoreApplication::processEvents();
    return Find<QDialog>(&view, id);
  };
  auto command = [&](int id) {
    view.SelectAllDrills();
    EXPECT_TRUE(view.Dispatch(id)) << id;
    QCoreApplication::processEvents();
  };
  struct TCase {
    const char* name;
    std::function<void()> run;
    bool writes;  // the command writes at least one line
  };
  const std::vector<TCase> cases = {
      {"origin top left", [&] { command(ID_BTN_SETZERO_TOPLEFT); }, true},
      {"origin top right", [&] { command(ID_SETZERO_TOPRIGHT); }, true},
      {"origin bottom left", [&] { command(ID_BTN_SETZERO_BOTTOMLEFT); }, true},
      {"origin bottom right", [&] { command(ID_BTN_SETZERO_BOTTOMRIGHT); }, true},
      {"origin centre", [&] { command(ID_BTN_SETZERO_CENTER); }, true},
      {"mirror X", [&] { command(ID_BTN_MIRROR_X); }, true},
      {"mirror Y", [&] { command(ID_BTN_MIRROR_Y); }, true},
      {"rotate 90", [&] { command(ID_BTN_ROTATE_90); }, true},
      {"rotate 180", [&] { command(ID_BTN_ROTATE_180); }, true},
      {"rotate 270", [&] { command(ID_BTN_ROTATE_270); }, true},
      {"to the Mark layer", [&] { command(ID_TO_LAYER_MARK); }, true},
      {"to layer 11", [&] { command(ID_TO_LAYER_11); }, true},
      {"undo", [&] { command(ID_BTN_UNDO); }, false},
      {"redo", [&] { command(ID_BTN_REDO); }, false},
      {"fill",
       [&] {
         view.SelectAllDrills();
         QDialog* fill = dialog(ID_FILL, 402);
         ASSERT_NE(fill, nullptr);
         Type(fill, 1721, "1");
         Click(fill, 1248);
         Type(fill, 1721, "0");
         Click(fill, 1248);
         Type(fill, 1721, "1");
         Type(fill, 1723, "0");
         Click(fill, 1376);
         Type(fill, 1723, "1");
       },
       true},
      {"shrink past nothing",
       [&] {
         view.SelectAllDrills();
         QDialog* reduce = dialog(ID_REDUCE_EXPAND, 485);
         ASSERT_NE(reduce, nullptr);
         Type(reduce, 1057, "40");
         Click(reduce, 1053);
       },
       false},
      {"offset",
       [&] {
         view.SelectAllDrills();
         QDialog* offset = dialog(ID_BTN_DATA_OFFSET, 259);
         ASSERT_NE(offset, nullptr);
         Click(offset, 1376);
       },
       false},
      {"break without a reference",
       [&] {
         view.SelectAllDrills();
         QDialog* brk = dialog(ID_BREAK_DRILL, 617);
         ASSERT_NE(brk, nullptr);
         Click(brk, 2067);
       },
       false},
      {"drill array",
       [&] {
         view.SelectAllDrills();
         QDialog* draw = dialog(ID_CREATE_DATA, 494);
         ASSERT_NE(draw, nullptr);
         Type(draw, 1454, "2");
         Click(draw, 2103);
       },
       false},
      {"array of no cells",
       [&] {
         QDialog* draw = dialog(ID_CREATE_DATA, 494);
         ASSERT_NE(draw, nullptr);
         Type(draw, 1454, "0");
         Click(draw, 2067);
         Type(draw, 1454, "1");
       },
       true},
      {"draw a circle", [&] {
         QDialog* draw = dialog(ID_CREATE_DATA, 494);
         ASSERT_NE(draw, nullptr);
         Click(draw, 1376);
       },
       false},
      // Last: the code job replaces the job with blocks.
      {"code job",
       [&] {
         QDialog* code = dialog(ID_QRCODE, 602);
         ASSERT_NE(code, nullptr);
         Type(code, 1722, "CVN-0002");
         Find<QComboBox>(code, 1880)->setCurrentIndex(0);
         Click(code, 1725);
       },
       true},
  };
  // Texts the program writes the same in every language.
  const QStringList fixed = {"Drill have no vertex, can't display!", "分块只能普通填充", "Code:"};
  auto cjk = [](const QString& line) {
    for (const QChar c : line) {
      const char16_t u = c.unicode();
      if ((u >= 0x4E00 && u <= 0x9FFF) || (u >= 0x3000 && u <= 0x303F) || (u >= 0xFF00 && u <= 0xFFEF)) return true;
    }
    return false;
  };
  auto words = [](QString line) {
    // The pane's time and level stamps are not the text.
    line.remove(QRegularExpression("\\[[^\\]]*\\]"));
    int letters = 0;
    for (const QChar c : line)
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) ++letters;
    return letters >= 3;
  };
  auto speaks = [&](const QString& line) {
    if (std::any_of(fixed.begin(), fixed.end(), [&](const QString& f) { return line.contains(f); })) return true;
    return language == 1 || language == 2 ? cjk(line) || !words(line) : !cjk(line);
  };
  int spiralLines = 0;
  for (const QString& line : pane())
    if (line.contains("SpiralPara.ini")) {
      ++spiralLines;
      EXPECT_TRUE(speaks(line)) << "start-up: " << line.toStdString();
    }
  EXPECT_GE(spiralLines, 2) << "the spiral table's two warnings at start-up";
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QStringList old = pane();
    ASSERT_NO_FATAL_FAILURE(c.run());
    QCoreApplication::processEvents();
    const QStringList now = pane();
    QStringList added = now.mid(std::min(old.size(), now.size()));
    if (c.writes) {
      EXPECT_FALSE(added.isEmpty()) << "the command wrote nothing to the output pane";
    }
    for (const QString& line : added) EXPECT_TRUE(speaks(line)) << line.toStdString();
  }
  program.Frame().m_bExitWithoutAsking = 1;
}

INSTANTIATE_TEST_SUITE_P(Languages, EditingPaneLanguage, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == 1 ? "Simplified" : info.param == 2 ? "Traditional" : "English";
                         });

INSTANTIATE_TEST_SUITE_P(Languages, FillRefusalLanguage, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == 1 ? "Simplified" : info.param == 2 ? "Traditional" : "English";
                         });

}  // namespace
