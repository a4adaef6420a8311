// Edits of the job canvas as the operator makes them: breaking contours into segments
// leaves a job that asks to be saved, a shape taken from the camera is hatched at the pitch
// the fill window shows, and a move in the data offset window redraws the
// field-cut preview shown on the camera.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <cmath>
#include <filesystem>

#include "app/cam/drill.h"
#include "app/camfiles/job_data.h"
#include "app/editing/canvas_drills.h"
#include "app/executor/cutter.h"
#include "app/motion/vision_device.h"
#include "app/res/view_commands.h"
#include "app/shell/app_layer_table.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_doc.h"
#include "app/shell/corvane_program.h"
#include "app/shell/corvane_view.h"
#include "app/shell/frame_ribbon.h"
#include "app/shell/gx_props.h"
#include "app/shell/main_frame.h"
#include "app/shell/program_test_fixture.h"
#include "engine/api/vextral64.h"
#include "platform/machine/machine.h"
#include "platform/vision/ir_dialog.h"

namespace {

using shell::test::WaitUntil;

class ViewEditsEndToEnd : public shell::test::QuietProgramTest {
 protected:
  template <class T = QWidget>
  static T* Find(QWidget* root, int id) {
    return root ? root->findChild<T*>(QString::number(id)) : nullptr;
  }
  void StartProgram() {
    program = std::make_unique<CCorvaneProgram>(options);
    ASSERT_TRUE(program->Start());
    QCoreApplication::processEvents();
    ASSERT_TRUE(shell::test::LogInAsAdministrator(program->Frame()));
    // The canvas at its size on the screen, where the operator's clicks land.
    program->Frame().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&program->Frame()));
  }
  // Opens a drawing of one 10 mm square at the origin and gives its contour.
  void OpenSquare(const char* name, Handle(DVDrill)& square) {
    const std::filesystem::path drawing = home / name;
    shell::test::WriteFile(drawing,
                           "0\nSECTION\n2\nENTITIES\n0\nPOLYLINE\n8\n0\n66\n1\n70\n1\n"
                           "0\nVERTEX\n8\n0\n10\n0\n20\n0\n0\nVERTEX\n8\n0\n10\n10\n20\n0\n"
                           "0\nVERTEX\n8\n0\n10\n10\n20\n10\n0\nVERTEX\n8\n0\n10\n0\n20\n10\n0\nSEQEND\n8\n0\n"
                           "0\nENDSEC\n0\nEOF\n");
    ASSERT_EQ(program->OpenDocumentFile(drawing.string()), 1);
    CCorvaneDoc& doc = program->Doc();
    ASSERT_TRUE(WaitUntil([&doc] { return doc.m_strPendingDrawing.empty(); }, 20000));
    QCoreApplication::processEvents();
    const auto contours = CanvasDrills(ShownBlock(program->App().LayerTable().Window()),
                                       [](const DVDrill& d) { return IsDrillUsable(d) && d.m_nLayerId != 20; });
    ASSERT_EQ(contours.size(), 1u);
    square = contours.front();
  }
  // Selects the contour with a click on its first corner.
  void ClickOn(const Handle(DVDrill)& drill) {
    GxEngineHandle window = program->App().LayerTable().Window();
    QWidget* canvas = shell::test::EngineWidget(program->View());
    ASSERT_NE(canvas, nullptr);
    gxWndExeCommand(window, gxid::kCmdZoomExtents, 0);
    QCoreApplication::processEvents();
    const DVPolyVertex& first = drill->m_seqVertex.First();
    int px = 0, py = 0;
    ASSERT_TRUE(gxWndCoordFromDrw(window, first.pt.x, first.pt.y, &px, &py));
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(px, py));
    QCoreApplication::processEvents();
  }
  // Opens the canvas menu at a drawing point.
  QMenu* OpenMenuAt(double x, double y) {
    GxEngineHandle window = program->App().LayerTable().Window();
    QWidget* canvas = shell::test::EngineWidget(program->View());
    int px = 0, py = 0;
    if (!canvas || !gxWndCoordFromDrw(window, x, y, &px, &py)) return nullptr;
    // From beside the point, so that the engine sees the pointer move there.
    QTest::mouseMove(canvas, QPoint(px + 7, py + 7));
    QTest::mouseMove(canvas, QPoint(px, py));
    QTest::mouseClick(canvas, Qt::RightButton, Qt::NoModifier, QPoint(px, py));
    return program->View().ContextMenu();
  }
  static void Trigger(QMenu* menu, int id) {
    ASSERT_NE(menu, nullptr);
    QAction* action = menu->findChild<QAction*>(QString::number(id));
    ASSERT_NE(action, nullptr) << id;
    action->trigger();
    menu->close();
    QCoreApplication::processEvents();
  }
  void Ribbon(int id) {
    QToolButton* button = program->Frame().Ribbon()->Button(id);
    ASSERT_NE(button, nullptr) << id;
    button->click();
    QCoreApplication::processEvents();
  }
};

// Breaking a square into its sides changes the job: dropping another drawing on the
// window then asks whether to save it.
TEST_F(ViewEditsEndToEnd, BreakIntoSegmentsLeavesAJobThatAsksToBeSaved) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  Handle(DVDrill) square;
  ASSERT_NO_FATAL_FAILURE(OpenSquare("square.dxf", square));
  CCorvaneDoc& doc = program->Doc();
  ASSERT_EQ(doc.m_bModified, 0) << "a job just opened is unchanged";
  ASSERT_NO_FATAL_FAILURE(ClickOn(square));
  ASSERT_NO_FATAL_FAILURE(Trigger(OpenMenuAt(5, 5), ID_BREAK_INTO_SEGMENTS));
  const auto sides = CanvasDrills(ShownBlock(program->App().LayerTable().Window()),
                                  [](const DVDrill& d) { return IsDrillUsable(d) && d.m_nLayerId != 20; });
  ASSERT_EQ(sides.size(), 4u) << "broken into its four sides";
  EXPECT_EQ(doc.m_bModified, 1);

  const std::filesystem::path other = home / "other.dxf";
  shell::test::WriteFile(other, "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n0\n0\nENDSEC\n0\nEOF\n");
  prompts.ScriptAnswer(IPromptService::kCancel);
  const size_t before = prompts.Prompts().size();
  program->Frame().m_openDroppedFile(other.string());
  const auto asked = prompts.Prompts();
  ASSERT_EQ(asked.size(), before + 1) << "the changed job is not dropped unasked";
  EXPECT_EQ(asked.back().buttons, IPromptService::ButtonsYesNoCancel);
  EXPECT_NE(asked.back().text.find("square"), std::string::npos) << asked.back().text;
  EXPECT_EQ(CanvasDrills(ShownBlock(program->App().LayerTable().Window()),
                         [](const DVDrill& d) { return IsDrillUsable(d) && d.m_nLayerId != 20; })
                .size(),
            4u)
      << "Cancel keeps the broken job";
}

// The draw window's camera shape (生成切割图形) takes the outline of the pad under the
// camera and hatches it at the scan distance the operator typed in the fill window
// (0.05 mm); the window keeps that value for the next fill.
TEST_F(ViewEditsEndToEnd, CameraShapeIsHatchedAtTheFillWindowsPitch) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_NE(program->App().Cutter().Vision(), nullptr);
  double cx = 0, cy = 0;
  platform::machine::Machine::Instance().CameraPosition(cx, cy);
  platform::machine::Machine::Instance().AddFiducial({cx, cy, "pad"});

  ASSERT_NO_FATAL_FAILURE(Ribbon(ID_FILL));
  QWidget* fill = Find(&program->View(), 402);
  ASSERT_NE(fill, nullptr);
  auto* pitch = Find<QLineEdit>(fill, 1721);
  ASSERT_NE(pitch, nullptr);
  pitch->selectAll();
  QTest::keyClicks(pitch, "0.05");

  ASSERT_NO_FATAL_FAILURE(Ribbon(ID_CREATE_DATA));
  QWidget* draw = Find(&program->View(), 494);
  ASSERT_NE(draw, nullptr);
  auto* shape = Find<QPushButton>(draw, 2104);
  ASSERT_NE(shape, nullptr) << "the camera shape of the Chinese window";
  ASSERT_TRUE(shape->isEnabled());
  QTest::mouseClick(shape, Qt::LeftButton);
  QCoreApplication::processEvents();

  EXPECT_EQ(pitch->text(), "0.05") << "the operator's scan distance is kept";
  // The pad's outline and the hatch lines across it.
  Handle(DVDrill) outline;
  int lines = 0;
  ForEachJobDrill(program->Doc().m_jobData, [&](const Handle(DVDrill)& d) {
    if (d->m_nLayerId == 20) return;
    if (d->m_seqVertex.Length() > 10)
      outline = d;
    else
      ++lines;
  });
  ASSERT_FALSE(outline.IsNull()) << "the camera's outline became a contour";
  const TBoundRect box = outline->GetOutsideRect(1);
  const double width = std::max(box.fMaxX - box.fMinX, box.fMaxY - box.fMinY);
  ASSERT_GT(width, 0.5);
  EXPECT_NEAR(lines, width / 0.05, 3) << "hatch lines 0.05 mm apart across " << width << " mm";
}

// After "Cut preview" the camera shows the square of the field around the cursor point;
// moving the square away with the data offset window's X+ clears it from the overlay at
// once, and moving it back draws it again.
TEST_F(ViewEditsEndToEnd, DataOffsetMoveRedrawsTheShownFieldCutPreview) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  auto* vision = dynamic_cast<IR_LMI_HEXSIGHT*>(program->App().Cutter().Vision());
  ASSERT_NE(vision, nullptr);
  Handle(DVDrill) square;
  ASSERT_NO_FATAL_FAILURE(OpenSquare("preview.dxf", square));
  gxWndExeCommand(program->App().LayerTable().Window(), gxid::kCmdZoomExtents, 0);
  QCoreApplication::processEvents();
  ASSERT_NO_FATAL_FAILURE(Trigger(OpenMenuAt(5, 5), ID_POPUP_CUT_PREVIEW));
  ASSERT_NE(vision->Window(), nullptr);
  ASSERT_EQ(program->View().Preview().AnchorFlag(), 1);
  // The stage brings the camera over the cursor point; the status monitor redraws the
  // preview as it comes to rest there.
  double ox = 0, oy = 0;
  program->View().Preview().CameraOffset(true, ox, oy);
  const double cursorX = program->View().LastCursorX(), cursorY = program->View().LastCursorY();
  ASSERT_TRUE(cursorX > 0 && cursorX < 10 && cursorY > 0 && cursorY < 10) << "inside the square: " << cursorX << ","
                                                                            << cursorY;
  ASSERT_TRUE(WaitUntil(
      [&] {
        double x = 0, y = 0;
        program->App().Cutter().GetPlatformPosition(&x, &y);
        return std::fabs(x + ox - cursorX) < 1e-3 && std::fabs(y + oy - cursorY) < 1e-3 &&
               vision->Window()->Overlays() == 4;
      },
      20000))
      << "the square's four sides on the camera; overlays " << vision->Window()->Overlays();

  ASSERT_NO_FATAL_FAILURE(ClickOn(square));
  ASSERT_NO_FATAL_FAILURE(Ribbon(ID_BTN_DATA_OFFSET));
  QWidget* offset = program->View().Dialogs().Find("CDataOffsetDlg");
  ASSERT_NE(offset, nullptr);
  auto* x = Find<QLineEdit>(offset, 1747);
  ASSERT_NE(x, nullptr);
  x->setText("300");
  auto* right = Find<QPushButton>(offset, 1376);
  auto* left = Find<QPushButton>(offset, 1379);
  ASSERT_TRUE(right && left);
  QTest::mouseClick(right, Qt::LeftButton);
  EXPECT_NEAR(square->GetOutsideRect(1).fMinX, 300, 1e-6) << "moved";
  EXPECT_EQ(vision->Window()->Overlays(), 0) << "the moved square left the field on the camera";
  const GxEngineHandle shown = ShownBlock(program->App().LayerTable().Window());
  ASSERT_TRUE(WaitUntil([&] { return gxBlockGetFirstSel(shown) == square->m_hEntity; }, 5000))
      << "selected again after the move";
  QTest::mouseClick(left, Qt::LeftButton);
  EXPECT_NEAR(square->GetOutsideRect(1).fMinX, 0, 1e-6) << "moved back";
  EXPECT_EQ(vision->Window()->Overlays(), 4) << "back in the field";
}

}  // namespace
