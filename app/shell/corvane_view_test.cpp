// The main view over the engine canvas: context menus, right-click guards, commands by
// id, the view's own marks, progress reports from workers and screen captures.

#include "app/shell/corvane_view.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QApplication>
#include <QTest>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <optional>
#include <set>
#include <thread>

#include "app/cam/block_data.h"
#include "app/cam/drill.h"
#include "app/cam/one_cpu_scope.h"
#include "app/editing/canvas_drills.h"
#include "app/editing/editor.h"
#include "app/res/resource.h"
#include "app/res/string_table.h"
#include "app/res/view_commands.h"
#include "app/shell/corvane_app.h"
#include "app/shell/gx_props.h"
#include "app/shell/prompt_service.h"
#include "app/shell/shell_test_support.h"
#include "engine/api/vextral64.h"
#include "platform/core/paths.h"

namespace {

using shell::test::TempDir;

// The tests compare whole lists of recorded prompts against these two refusals, so both the
// wording and the order of the boxes matter. A command that is refused twice, or refused for the
// other reason, fails such a comparison.
const std::string kViewBusyText = "加工正在运行中不可操作";
const std::string kViewNoRightText = "当前用户没有操作权限";

// ---- the menus as data

std::vector<int> Ids(const std::vector<TMenuItem>& items) {
  // Only the top level is read: entries with id 0 are skipped and nested items are not visited. To
  // check a submenu, pass its own item list, as the first test does with items[0].items.
  std::vector<int> ids;
  for (const TMenuItem& item : items) {
    if (item.id) ids.push_back(item.id);
  }
  return ids;
}

TEST(CanvasMenu, SelectionMenuCarriesToLayerAndModuleItemsFollowTheMode) {
  res::SetInterfaceLanguage(1);
  std::vector<TMenuItem> items;
  TCanvasMenuState state;
  state.selection = true;
  EXPECT_EQ(BuildCanvasMenu(state, nullptr, items), IDR_POPUP_2D2);
  ASSERT_FALSE(items.empty());
  // The label follows the interface language while the name stays English. That split lets another
  // test find this submenu in the real menu by "To layer" whatever language is shown.
  EXPECT_EQ(items[0].label, "到图层") << "the Chinese interface names it in Chinese";
  EXPECT_EQ(items[0].name, "To layer");
  // The position in this list gives the process layer, 7 plus the index: 1770 at index 2 is layer
  // 9. The ids run on from 1768 to 1778, but index 11, layer 18, is 1860, so a layer can't be
  // computed from an id by subtraction alone.
  EXPECT_EQ(Ids(items[0].items), (std::vector<int>{1768, 1769, 1770, 1771, 1772, 1773, 1774, 1775, 1776, 1777, 1778,
                                                   1860, 1780}));
  EXPECT_EQ(items[0].items[0].label, "Mark");
  EXPECT_EQ(items[0].items[2].label, "Layer2");
  EXPECT_FALSE(FindMenuItem(items, ID_POPUP_ADDTOLOCATEMODULE)->enabled);
  EXPECT_FALSE(FindMenuItem(items, ID_POPUP_REMOVEFROMLOCATEMODULE)->enabled);
  EXPECT_TRUE(FindMenuItem(items, ID_POPUP_ERASE)->enabled);
  // The second build goes into the same vector. The entries of the first build must be replaced,
  // because a leftover disabled entry found first would fail the checks below.
  state.locateModuleMode = true;
  BuildCanvasMenu(state, nullptr, items);
  EXPECT_TRUE(FindMenuItem(items, ID_POPUP_ADDTOLOCATEMODULE)->enabled);
  EXPECT_TRUE(FindMenuItem(items, ID_POPUP_REMOVEFROMLOCATEMODULE)->enabled);
}

TEST(CanvasMenu, DrawingAreaMenuStates) {
  res::SetInterfaceLanguage(1);
  struct TCase {
    bool block, modules, undo, redo;
    bool rotateAny, moduleToggle, deleteModule;
    std::string moduleLabel;
  };
  // The rows fix these rules: free rotation is enabled outside block mode, the module toggle
  // inside it, and deleting a module needs both block mode and module mode. Undo and redo follow
  // their own flags alone. The second row has module mode set without block mode, and the label
  // still offers to enter the mode.
  const TCase cases[] = {
      {false, false, false, false, true, false, false, "进入定位模块模式\tShift+E"},
      {false, true, true, false, true, false, false, "进入定位模块模式\tShift+E"},
      {true, false, false, true, false, true, false, "进入定位模块模式\tShift+E"},
      {true, true, true, true, false, true, true, "退出定位模块模式\tShift+E"},
  };
  for (const TCase& c : cases) {
    std::vector<TMenuItem> items;
    // The fields are filled by position: the leading false means no selection, which is what makes
    // the builder choose the drawing-area menu. A field added or moved in the state would shift
    // these values silently.
    TCanvasMenuState state{false, c.block, c.modules, c.undo, c.redo};
    EXPECT_EQ(BuildCanvasMenu(state, nullptr, items), IDR_POPUP_2D);
    EXPECT_EQ(FindMenuItem(items, ID_POPUP_UNDO)->enabled, c.undo);
    EXPECT_EQ(FindMenuItem(items, ID_POPUP_REDO)->enabled, c.redo);
    EXPECT_EQ(FindMenuItem(items, ID_POPUP_ROTATE_ANY)->enabled, c.rotateAny);
    EXPECT_EQ(FindMenuItem(items, ID_POPUP_ENTEREXITLOCATEMODULE)->enabled, c.moduleToggle);
    EXPECT_EQ(FindMenuItem(items, ID_POPUP_DELETELOCATEMODULE)->enabled, c.deleteModule);
    EXPECT_EQ(FindMenuItem(items, ID_POPUP_ENTEREXITLOCATEMODULE)->label, c.moduleLabel);
    EXPECT_EQ(FindMenuItem(items, ID_TO_LAYER_MARK), nullptr);
  }
}

// ---- the view on a canvas

class ViewTest : public ::testing::Test {
 protected:
  // The order matters: the QApplication must exist before any widget, and the application object
  // before the document and the view that refer to it. The scripted prompts go to both the
  // document and the view, so a box raised by either is recorded instead of waiting for an answer.
  void SetUp() override {
    res::SetInterfaceLanguage(1);
    shell::test::App();
    app = std::make_unique<CCorvaneApp>(dir.Path());
    app->RegisterProcessLayers();
    app->InstallCamServices();
    doc = std::make_unique<CCorvaneDoc>(*app, prompts);
    frame = std::make_unique<QMainWindow>();
    // This label stands in for the frame's status pane. The view's text for pane 2 is expected in
    // the child with the object name 182, so the name has to be set exactly.
    auto* pane = new QLabel(frame.get());
    pane->setObjectName("182");
    view = new CCorvaneView(*app, *doc, frame.get(), &prompts);
    frame->setCentralWidget(view);
    frame->resize(500, 400);
    // This must come before the initial update, because the devices are opened during the first
    // one.
    view->SetOpenDevices(false);
    // The check looks in the set at each call, so a test can change the rights after set-up and
    // the next command already sees the change.
    view->SetRightsCheck([this](int right) { return rights.count(right) != 0; });
    view->OnInitialUpdate();
  }
  void TearDown() override {
    // The frame goes first because it owns the view, whose destructor may still use the document
    // and the application. The document follows, since it holds a reference to the application.
    frame.reset();
    doc.reset();
    app.reset();
  }

  GxEngineHandle Block() const { return ShownBlock(app->LayerTable().Window()); }
  // Makes a closed contour of five vertices, the last repeating the first: Square(0, 0, 2) runs
  // (-2,-2), (2,-2), (2,2), (-2,2), (-2,-2). It is put into the job's current layer and also
  // drawn, so that commands working on the job and commands working on the canvas selection find
  // the same contour.
  Handle(DVDrill) Square(double cx, double cy, double half, int layer = 8) {
    Handle(DVDrill) d = app->CreateDrill(0, 0);
    d->SetLayer(layer);
    for (auto [x, y] : std::initializer_list<std::pair<double, double>>{
             {cx - half, cy - half}, {cx + half, cy - half}, {cx + half, cy + half}, {cx - half, cy + half},
             {cx - half, cy - half}}) {
      d->AddLineVertex({x, y});
    }
    AttachDrillToLayer(d, *doc->m_jobData.GetCurrentImage()->GetCurrentLayer());
    d->m_nColor = 256;
    // Drawing gives the contour its engine entity. Select and the entity checks depend on it, so a
    // contour that was only attached could not be selected.
    app->LayerTable().DrawDrill(*d, 1);
    return d;
  }
  // The fatal assertion needs a function returning void. When it fails it leaves only this helper,
  // and the calling test goes on to its own checks.
  void Select(const Handle(DVDrill)& d) { ASSERT_EQ(gxBlockSelectEnt(Block(), d->m_hEntity, 1), 1); }
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const auto& p : prompts.Prompts()) out.push_back(p.text);
    return out;
  }
  // Calls the engine's event handler directly at pixel (20, 30) with no drawing or block handle,
  // so no real mouse input or visible window is needed.
  void RightClick() { view->OnRButtonDown(app->LayerTable().Window(), nullptr, nullptr, 0, 0, 0, 0, 20, 30); }

  TempDir dir;
  CScriptedPrompts prompts;
  // Tests narrow or empty this set to provoke a refusal. The cases below show that erasing needs
  // 200 and moving to a layer needs 310.
  std::set<int> rights{101, 200, 310};
  std::unique_ptr<CCorvaneApp> app;
  std::unique_ptr<CCorvaneDoc> doc;
  std::unique_ptr<QMainWindow> frame;
  // Not owned here: the frame is its Qt parent and deletes it, so the pointer dangles once the
  // frame is reset.
  CCorvaneView* view = nullptr;
};

TEST_F(ViewTest, RightClickWhileProcessingOrWithoutTheRightShowsNoMenu) {
  app->GetRunState().Set(RunState::kRunning);
  RightClick();
  EXPECT_EQ(view->ContextMenu(), nullptr);
  // The two refusals are provoked one at a time: first running with the rights held, then idle
  // without them. This test therefore doesn't settle which check comes first when both would
  // refuse.
  app->GetRunState().Set(RunState::kIdle);
  rights.clear();
  RightClick();
  EXPECT_EQ(view->ContextMenu(), nullptr);
  EXPECT_EQ(Texts(), (std::vector<std::string>{kViewBusyText, kViewNoRightText}));
  EXPECT_EQ(prompts.Prompts().back().timeoutMs, 1000);
}

TEST_F(ViewTest, RightClickOpensTheMenuOfTheSelectionState) {
  Handle(DVDrill) drill = Square(0, 0, 2);
  RightClick();
  ASSERT_NE(view->ContextMenu(), nullptr);
  EXPECT_EQ(view->ContextMenuId(), IDR_POPUP_2D);
  // Menu actions carry their command id in decimal as object name, so they can be found without
  // relying on translated text.
  EXPECT_FALSE(view->ContextMenu()->findChild<QAction*>(QString::number(ID_POPUP_UNDO))->isEnabled())
      << "nothing to undo";
  Select(drill);
  RightClick();
  EXPECT_EQ(view->ContextMenuId(), IDR_POPUP_2D2);
  EXPECT_TRUE(prompts.Prompts().empty());
}

TEST_F(ViewTest, ToLayerFromTheMenuMovesTheSelectionWithItsEngineLayer) {
  Handle(DVDrill) drill = Square(0, 0, 2);
  Select(drill);
  RightClick();
  QMenu* menu = view->ContextMenu();
  ASSERT_NE(menu, nullptr);
  QMenu* toLayer = menu->findChild<QMenu*>("To layer");
  ASSERT_NE(toLayer, nullptr);
  QAction* layer2 = toLayer->findChild<QAction*>(QString::number(1770));
  ASSERT_NE(layer2, nullptr);
  EXPECT_EQ(layer2->text(), "Layer2");
  layer2->trigger();
  // Pending events are handled before the checks, so the move is seen even if the command is
  // passed on through the event queue.
  QCoreApplication::processEvents();
  // Three things must move together: the contour's layer id, the engine layer of its entity, and
  // the view's current layer. If only the first changed, the job and the canvas would disagree
  // about the contour.
  EXPECT_EQ(drill->m_nLayerId, 9);
  EXPECT_EQ(gxPropGetHandle(drill->m_hEntity, gxid::kEntLayer), app->LayerTable().FindProcessLayer(9)->hEngineLayer);
  EXPECT_EQ(view->CurrentLayer().nId, 9);
}

TEST_F(ViewTest, EveryToLayerCommandMovesToItsLayer) {
  // A sample that covers both ends and the break in the ids: 1772 is four after 1768 and so gives
  // layer 7 + 4 = 11, while 1860 stands between 1778 and 1780 and gives 18.
  const std::pair<int, int> cases[] = {{1768, 7}, {1769, 8}, {1772, 11}, {1778, 17}, {1860, 18}, {1780, 19}};
  for (const auto& [command, layerId] : cases) {
    Handle(DVDrill) drill = Square(0, 0, 1);
    Select(drill);
    ASSERT_TRUE(view->Dispatch(command));
    EXPECT_EQ(drill->m_nLayerId, layerId) << command;
    EXPECT_EQ(gxPropGetHandle(drill->m_hEntity, gxid::kEntLayer),
              app->LayerTable().FindProcessLayer(layerId)->hEngineLayer)
        << command;
  }
  // Without right 310 nothing moves, even while processing runs (the right is asked first).
  rights.clear();
  // Both refusals now apply at once. The last text must be the one about the right, and the
  // contour stays on layer 8, where the helper put it.
  app->GetRunState().Set(RunState::kRunning);
  Handle(DVDrill) drill = Square(0, 0, 1);
  Select(drill);
  view->Dispatch(1775);
  EXPECT_EQ(drill->m_nLayerId, 8);
  EXPECT_EQ(Texts().back(), kViewNoRightText);
}

TEST_F(ViewTest, CountsPerLayerAndLayerEightAtLeast) {
  std::array<int, 13> counts{};
  Square(0, 0, 1, 7);
  view->CountDrillsPerLayer(counts);
  // The index is the layer id less 7, so layer 7 is counts[0], layer 8 is counts[1] and layer 10
  // is counts[3]. The contour on layer 7 does not count as a working one, which is why layer 8
  // still reports one.
  EXPECT_EQ(counts[0], 1);
  EXPECT_EQ(counts[1], 1) << "no working contour: layer 8 counts one";
  Square(5, 0, 1, 10);
  Square(9, 0, 1, 10);
  Handle(DVDrill) hidden = Square(12, 0, 1, 10);
  gxPropPutBool(hidden->m_hEntity, gxid::kEntHidden, 1);
  // The array still holds the first call's numbers. Since counts[1] must fall from 1 to 0, the
  // call has to overwrite the counts and not add to them. The hidden third contour on layer 10 is
  // left out, giving 2.
  view->CountDrillsPerLayer(counts);
  EXPECT_EQ(counts[3], 2);
  EXPECT_EQ(counts[1], 0);
}

TEST_F(ViewTest, WorkRangeAndHeadMarksAreMadeOnceAndRedrawn) {
  // A range 500 wide and 300 high, with the top above the bottom. The drawn rectangle is this
  // range less the platform's work origin, so the exact 500 and 300 expected below also rely on
  // that origin being zero here.
  TDeviceParaInfo& range = app->Params().DevicePara.Info;
  range.CutRangeLeft = 0;
  range.CutRangeTop = 300;
  range.CutRangeRight = 500;
  range.CutRangeBottom = 0;
  view->ShowWorkRange();
  DVDrill* contour = view->WorkRangeContour();
  ASSERT_NE(contour, nullptr);
  EXPECT_EQ(contour->m_nLayerId, 20);
  EXPECT_EQ(contour->m_nColor, 6);
  EXPECT_FALSE(contour->m_bMarked);
  ASSERT_EQ(contour->m_seqVertex.Length(), 5);
  EXPECT_DOUBLE_EQ(contour->m_seqVertex.Point(3).x, 500);
  EXPECT_DOUBLE_EQ(contour->m_seqVertex.Point(1).y, 300);
  GxEngineHandle first = contour->m_hEntity;
  // A redraw keeps the contour object but gives it a new engine entity and erases the old one.
  // Code may hold on to the contour across redraws, but not to its entity handle. The old handle
  // is used here just to read its erased flag.
  view->ShowWorkRange();
  EXPECT_EQ(view->WorkRangeContour(), contour);
  EXPECT_NE(contour->m_hEntity, first);
  EXPECT_TRUE(gxPropGetBool(first, gxid::kEntErased)) << "the old rectangle is erased";

  DVMarker* head = view->HeadMark();
  ASSERT_NE(head, nullptr) << "made by the initial update";
  view->ShowHeadMarkers();
  EXPECT_EQ(view->HeadMark(), head);
  EXPECT_EQ(head->m_nPointMode, 66);
  EXPECT_EQ(view->CameraMark()->m_nPointMode, 34);
}

TEST_F(ViewTest, WorkerReportsNeverWaitForTheUserInterface) {
  // A worker reports while it holds the drawing lock and this thread waits for the
  // worker: the report must not wait for this thread.
  std::thread worker([this] {
    app->DrawingLock().Wait();
    view->ShowText("Block 3/9", 2);
    view->ShowProgress(3, 9);
    app->DrawingLock().Release();
  });
  // While this thread is blocked in the join it handles no events. A report that waited for it
  // would hang here, with the drawing lock still held by the worker.
  worker.join();
  auto* pane = frame->findChild<QLabel*>("182");
  EXPECT_NE(pane->text(), "Block 3/9");
  // The queued reports are delivered here, so the pane changes only now, after the worker has
  // already ended.
  QCoreApplication::processEvents();
  EXPECT_EQ(pane->text(), "Block 3/9");
  view->ShowText("here", 2);
  EXPECT_EQ(pane->text(), "here") << "the user-interface thread shows at once";
}

TEST_F(ViewTest, DrawingCommandIsCancelledWhenThePointerLeavesTheView) {
  int cleared = 0;
  bool active = true;
  // Clearing also ends the command, as the real reset does, so the test must set active again
  // before its next check. Without that the last check would find no running command and the count
  // would stay at 1.
  view->SetDrawingCommandFlag([&active] { return active; }, [&cleared, &active] {
    ++cleared;
    active = false;
  });
  view->CheckDrawingCommand(100, 200);
  EXPECT_EQ(cleared, 0);
  view->CheckDrawingCommand(-9, 200);
  EXPECT_EQ(cleared, 0) << "within the 10-pixel margin";
  view->CheckDrawingCommand(-15, 200);
  EXPECT_EQ(cleared, 1);
  active = true;
  // The vertical limit is not zero: at the same x, a y of 200 is accepted above while 120 already
  // counts as outside.
  view->CheckDrawingCommand(100, 120);
  EXPECT_EQ(cleared, 2) << "above the view";
}

TEST_F(ViewTest, EraseChecksTheRightBeforeTheSelection) {
  // Right 200 is missing and nothing is selected, so both refusals would fit. Only the one about
  // the right may appear. The menu's id is used next to show that the button and the menu item
  // share the same checks.
  rights = {310};
  view->Dispatch(ID_BTN_ERASE);
  rights = {200, 310};
  view->Dispatch(ID_POPUP_ERASE);
  EXPECT_EQ(Texts(), (std::vector<std::string>{kViewNoRightText, "没有选择的孔，操作无效！"}));
  Handle(DVDrill) drill = Square(0, 0, 1);
  Select(drill);
  view->Dispatch(ID_BTN_ERASE);
  // Either outcome counts as erased: the contour may have given up its entity, or still hold one
  // that is flagged as erased.
  EXPECT_TRUE(drill->m_hEntity == nullptr || gxPropGetBool(drill->m_hEntity, gxid::kEntErased));
}

TEST_F(ViewTest, CtrlZUndoesTheEngineStepFirstThenTheJobEdit) {
  Handle(DVDrill) drill = Square(0, 0, 1);
  GxEngineHandle drawing = app->LayerTable().Drawing();
  // An edit of the engine alone (one undo group of the drawing) before a job edit.
  ASSERT_EQ(gxDrwUndoRecord(drawing, 0), 1);
  GXHANDLE early = gxBlockAddLine(Block(), 20, 0, 30, 0);
  ASSERT_EQ(gxDrwUndoRecord(drawing, 1), 1);
  Select(drill);
  view->Dispatch(ID_BTN_ERASE);
  ASSERT_FALSE(IsDrillVisible(*drill));
  // The job edit emptied the engine's list: the engine step can no longer take back
  // what the job now holds, and the first undo is the job edit's.
  frame->show();
  // The key press has to reach the view's shortcut, which needs an active window and the focus.
  // The later steps go through Dispatch and don't depend on either.
  QApplication::setActiveWindow(frame.get());
  view->setFocus();
  QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_TRUE(IsDrillVisible(*drill)) << "Ctrl+Z undid the erase";
  EXPECT_FALSE(gxPropGetBool(early, gxid::kEntErased)) << "the older engine step stays";

  // An engine step made after the job edit is newer: it goes first.
  ASSERT_EQ(gxDrwUndoRecord(drawing, 0), 1);
  GXHANDLE late = gxBlockAddLine(Block(), 40, 0, 50, 0);
  ASSERT_EQ(gxDrwUndoRecord(drawing, 1), 1);
  // The steps are now, oldest first: the line at x 40 to 50, the erase of the contour, the line at
  // x 60 to 70. The first undo must take back the newest line and the second the erase. The line
  // at x 40 stays, because the erase emptied the engine's list before the newest line was added.
  Select(drill);
  view->Dispatch(ID_BTN_ERASE);
  ASSERT_EQ(gxDrwUndoRecord(drawing, 0), 1);
  GXHANDLE last = gxBlockAddLine(Block(), 60, 0, 70, 0);
  ASSERT_EQ(gxDrwUndoRecord(drawing, 1), 1);
  view->Dispatch(ID_EDIT_UNDO);
  EXPECT_TRUE(gxPropGetBool(last, gxid::kEntErased));
  EXPECT_FALSE(IsDrillVisible(*drill));
  view->Dispatch(ID_BTN_UNDO);
  EXPECT_TRUE(IsDrillVisible(*drill));
  EXPECT_FALSE(gxPropGetBool(late, gxid::kEntErased));
  view->Dispatch(ID_BTN_REDO);
  EXPECT_FALSE(IsDrillVisible(*drill)) << "redo erases again";
}

TEST_F(ViewTest, TheViewsOwnContextEventShowsTheEditMenuDisabled) {
  QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(10, 10), view->mapToGlobal(QPoint(10, 10)));
  // The event is sent straight to the view and handled before sendEvent returns, so the menu can
  // be checked at once. It takes a different path from the canvas's right button, which has its
  // own handler and menus.
  QCoreApplication::sendEvent(view, &event);
  ASSERT_NE(view->ContextMenu(), nullptr);
  EXPECT_EQ(view->ContextMenuId(), 128);
  const QList<QAction*> actions = view->ContextMenu()->actions();
  ASSERT_EQ(actions.size(), 3);
  for (QAction* action : actions) EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
  EXPECT_EQ(actions[0]->objectName(), "57635");
  // An open popup would otherwise stay up into the teardown.
  view->ContextMenu()->close();
}

// A device sheet that remembers the pages it was asked for.
class CPagedSheet : public QDialog, public IPagedDialog {
 public:
  explicit CPagedSheet(QWidget* parent) : QDialog(parent) {}
  void ShowPage(int page) override { pages.push_back(page); }
  std::vector<int> pages;
};

TEST_F(ViewTest, OneDeviceSheetServesThePages) {
  int made = 0;
  // The factory refers to the local counter, so it must be unregistered before this test returns,
  // or a later test could call it with a dead reference. Removing it doesn't affect the sheet
  // already made, which the view's dialogs keep.
  CDialogRegistry::Instance().Register(561, [&made](QWidget* parent) {
    ++made;
    return new CPagedSheet(parent);
  });
  view->Dispatch(ID_BTN_MOTOR_PARA);
  view->Dispatch(ID_BTN_SCANNER_PARA);
  CDialogRegistry::Instance().Unregister(561);
  auto* sheet = dynamic_cast<CPagedSheet*>(view->Dialogs().Find("CDeviceParameterDlg"));
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(made, 1);
  // The motor command asks for page 4 and the scanner command for page 0, both on the same sheet.
  // The second command must switch the existing sheet's page instead of making another sheet.
  EXPECT_EQ(sheet->pages, (std::vector<int>{4, 0}));
  EXPECT_TRUE(sheet->isVisible());
  // A dialog nobody provides shows nothing and the command says nothing.
  view->Dispatch(ID_FILL);
  EXPECT_EQ(view->Dialogs().Find("CFillDialog"), nullptr);
  EXPECT_TRUE(prompts.Prompts().empty());
}

TEST_F(ViewTest, CapturesGoToTheJobFolderNumberedPerJob) {
  app->m_strJobFolder = (dir / "jobs").string();
  // The name brings its own leading slash because the folder ends without one. The first capture
  // takes the plain name, A.jpeg, and the second adds its number, A2.jpeg.
  app->m_strJobName = "/A";
  view->CaptureScreen();
  view->CaptureScreen();
  EXPECT_TRUE(std::filesystem::exists(dir / "jobs" / "A.jpeg"));
  // The stored form joins folder and name with a backslash, which maps to a separator.
  EXPECT_TRUE(std::filesystem::exists(platform::MapPath((dir / "jobs").string() + "\\A2.jpeg")));
}

TEST_F(ViewTest, ShowCentreAndCameraRunWhileProcessing) {
  app->GetRunState().Set(RunState::kRunning);
  EXPECT_TRUE(view->Dispatch(ID_PAN_DYNAMIC));
  EXPECT_TRUE(view->Dispatch(ID_CAMERA));
  EXPECT_TRUE(view->Dispatch(ID_LAYER_PARA));
  // No busy box: only the camera's own word that this view has no camera.
  const auto boxes = prompts.Prompts();
  // Exactly one box for three commands means that panning and the layer parameters ran without a
  // word. Select-all then shows the contrast: in the same running state it is refused with the
  // busy text.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text, kViewBusyText);
  EXPECT_NE(boxes[0].text.find("相机"), std::string::npos) << boxes[0].text;
  view->Dispatch(ID_BTN_ALLSEL);
  EXPECT_EQ(Texts(), (std::vector<std::string>{boxes[0].text, kViewBusyText}));
}

TEST_F(ViewTest, LaterUpdatesKeepTheCanvasAndTheMarks) {
  GxEngineHandle window = app->LayerTable().Window();
  DVMarker* head = view->HeadMark();
  // The first update ran during set-up, so this is the path for later opens. Window and marks must
  // survive it, since other code holds the same window through the layer table.
  view->OnInitialUpdate();
  EXPECT_EQ(app->LayerTable().Window(), window);
  EXPECT_EQ(view->HeadMark(), head) << "moved, not made again";
  EXPECT_TRUE(view->CanvasReady());
}

TEST_F(ViewTest, OptimisationFollowUpReportsABadDataCheckOnce) {
  // The flag is shared by the whole program, not held by the view. The report puts it back to 1,
  // which keeps the second follow-up silent and also leaves the good state for tests that run
  // later.
  CCorvaneView::SetDataCheckFlag(0);
  view->RefreshAfterOptimisation();
  EXPECT_EQ(Texts(), (std::vector<std::string>{"数据检查结果：数据有问题，请处理"}));
  EXPECT_EQ(CCorvaneView::DataCheckFlag(), 1);
  view->RefreshAfterOptimisation();
  EXPECT_EQ(Texts().size(), 1u);
}

TEST_F(ViewTest, OutputDialogSitsInTheBottomRightCornerWithinTheView) {
  CDialogRegistry::Instance().Register(IDD_OUTPUT_DIALOG, [](QWidget* parent) {
    auto* dialog = new QDialog(parent);
    // Deliberately wider than the view, which lies in a frame 500 pixels wide. The width must be
    // cut to the view's while the height of 120, which fits, is kept.
    dialog->resize(2000, 120);
    return dialog;
  });
  // The update during set-up ran before this registration, so the dialog is made by this later
  // one.
  view->OnInitialUpdate();
  CDialogRegistry::Instance().Unregister(IDD_OUTPUT_DIALOG);
  QWidget* output = view->Dialogs().Find("COutputDialog");
  ASSERT_NE(output, nullptr);
  view->PlaceOutputDialog();
  const QPoint corner = view->mapToGlobal(QPoint(view->width(), view->height()));
  // QRect::right() and bottom() name the last pixel inside, one less than the edge. The added 1
  // makes them comparable with the view's outer corner.
  EXPECT_EQ(output->geometry().right() + 1, corner.x());
  EXPECT_EQ(output->geometry().bottom() + 1, corner.y());
  EXPECT_EQ(output->width(), view->width()) << "never wider than the view";
  EXPECT_EQ(output->height(), 120);
}

TEST_F(ViewTest, VertexMarksAreDrawnAndCleared) {
  Handle(DVDrill) drill = Square(0, 0, 1);
  view->Dispatch(ID_BTN_SHOWVERTEXSMARK);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"没有选择的孔，操作无效！"}));
  Select(drill);
  view->Dispatch(ID_POPUP_SHOWVERTEXSMARK);
  // The square stores five vertices, the fifth on top of the first, so marking all of them would
  // put two marks on one corner.
  ASSERT_EQ(doc->m_jobData.m_seqMarkers.Length(), 4) << "every vertex but the closing one";
  for (const Handle(DVMarker)& mark : doc->m_jobData.m_seqMarkers) EXPECT_NE(mark->m_hEntity, nullptr);
  view->Dispatch(ID_BTN_CLEARVERTEXSMARK);
  EXPECT_EQ(doc->m_jobData.m_seqMarkers.Length(), 0);
}

// ---- the open's automatic split and its undrawn sources

// A view that opens a board of its own with the automatic split on: the sources go
// into the image undrawn, as a file read leaves them.
class COpenRig {
 public:
  // The tests build several of these in a row, each with its own folder, application and view, to
  // compare two ways of opening the same board. A QApplication must already exist, so each test
  // calls shell::test::App() first. No rights check is set here, so commands that need a right
  // would be refused; the tests call the redisplay and the editor directly.
  explicit COpenRig(const std::function<void(CParaStore&)>& settings) {
    app = std::make_unique<CCorvaneApp>(dir.Path());
    app->RegisterProcessLayers();
    app->InstallCamServices();
    doc = std::make_unique<CCorvaneDoc>(*app, prompts);
    frame = std::make_unique<QMainWindow>();
    view = new CCorvaneView(*app, *doc, frame.get(), &prompts);
    frame->setCentralWidget(view);
    frame->resize(500, 400);
    view->SetOpenDevices(false);
    view->OnInitialUpdate();
    doc->m_nDocKind = DOCKIND_GBR;
    CParaStore& params = app->Params();
    params.GlobalPara.Info.AutoSplitBlock = 1;
    // Blocks of 45 stay within the 50 of the scanner field set below. A block larger than the
    // field would not pass the size check, and the boards would not be split.
    params.Settings.Info.BlockWidth = 45.0;
    params.Settings.Info.BlockHeight = 45.0;
    // PrefDev.ini's scanner field, which every split's sizes are checked against.
    params.DevicePara.Info.MaxBlockWidth = 50.0;
    params.DevicePara.Info.MaxBlockHeight = 50.0;
    // The caller's settings come last so that they can override the defaults above, such as the
    // block width of 0 that makes a split fail.
    if (settings) settings(params);
  }
  ~COpenRig() {
    frame.reset();
    doc.reset();
    app.reset();
  }

  // Attaches the contour without drawing it, so it has no entity until the open or an undo gives
  // it one. The list keeps the handles in order of creation, and the first one's link id serves as
  // the base for comparing ids between rigs.
  Handle(DVDrill) Source(int layer, const std::vector<std::pair<TPoint2d, TArcData>>& vertices) {
    Handle(DVDrill) d = app->CreateDrill(0, 0);
    d->SetLayer(layer);
    for (const auto& [p, arc] : vertices) d->AddVertex(p, arc);
    AttachDrillToLayer(d, *doc->m_jobData.GetCurrentImage()->GetCurrentLayer());
    sources.push_back(d);
    return d;
  }
  Handle(DVDrill) Square(double cx, double cy, double half, int layer = 8) {
    return Source(layer, {{{cx - half, cy - half}, {}},
                          {{cx + half, cy - half}, {}},
                          {{cx + half, cy + half}, {}},
                          {{cx - half, cy + half}, {}},
                          {{cx - half, cy - half}, {}}});
  }
  Handle(DVDrill) Circle(double cx, double cy, double r, int layer = 8) {
    // A full circle is two vertices at the same point, the second reached by a counter-clockwise
    // arc about the centre. Circle(30, 60, 3) starts and ends at (33, 60).
    return Source(layer, {{{cx + r, cy}, {}}, {{cx + r, cy}, TArcData{SENSE_CCW, cx, cy}}});
  }
  /// A board of three squares over four blocks, a circle, a Mark, and a square whose
  /// corner is cut by an arc too short to draw (drawing makes it a line).
  void Board() {
    Square(10, 10, 2);
    Square(53, 10, 2, 9);
    Square(80, 70, 2);
    Circle(30, 60, 3);
    Circle(0, 0, 1, 7);
    // The arc goes from (64, 40) to (64.0001, 40.0001) about (64.0001, 40), a radius of 0.0001. A
    // contour left undrawn must get the same replacement by a line as a drawn one, or the two ways
    // of opening would give different blocks.
    Source(8, {{{60, 40}, {}},
               {{64, 40}, {}},
               {{64.0001, 40.0001}, TArcData{SENSE_CCW, 64.0001, 40}},
               {{64, 44}, {}},
               {{60, 40}, {}}});
  }

  /// Reads a board file into the job, as the open does before its redisplay.
  bool Read(const std::string& path) {
    if (!doc->OnOpenDocument(path)) return false;
    // The sources are collected before the redisplay, so the handles still reach the original
    // contours after a split has put new ones into the blocks. Contours without vertices are taken
    // too, which the test that reads files allows for.
    for (const Handle(DVImage)& image : doc->m_jobData.m_seqImages) {
      for (const Handle(DVLayer)& layer : image->m_seqLayers) {
        for (const Handle(GxEntity)& object : layer->m_seqDrill) {
          if (DVDrill* d = AsDrill(object)) sources.emplace_back(d);
        }
      }
    }
    return true;
  }

  /// The contours of the unsplit drawing the split kept for the job (0 without one).
  int KeptDrawingContours() const {
    std::ifstream file(app->ProgramDir() / "Verarirovo.vod", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    int n = 0;
    // The leading newline ties each match to the start of a line, so the same letters further
    // inside a line are not counted.
    for (const char* kind : {"\nLWPOLYLINE", "\nCIRCLE"}) {
      for (std::size_t at = text.find(kind); at != std::string::npos; at = text.find(kind, at + 1)) ++n;
    }
    return n;
  }

  int UndrawnSources() const {
    int n = 0;
    // A contour counts as undrawn when it has no engine entity. One that is drawn but hidden has
    // an entity and does not count.
    for (const Handle(DVDrill)& d : sources) n += d->m_hEntity ? 0 : 1;
    return n;
  }

  // What the open leaves, as text: the blocks with their contours, the free contours,
  // the sources (link ids counted from the first source's), the shown canvas.
  struct TState {
    int blockMode = 0;
    std::vector<std::string> blocks, free, sources;
    // Each count is a part of the one before: entities includes erased ones, drawn leaves those
    // out, and shown also leaves out the hidden ones. Sources left undrawn lower the first two and
    // not the third.
    int entities = 0, drawn = 0, shown = 0;
    std::string shownBox;
    double length = 0;
  };
  std::string Describe(const DVDrill& d) const {
    // The link id is written relative to the first source's, since absolute ids can differ between
    // two rigs in one program. The base must therefore be set before this is called, which State
    // does first.
    std::string text = "id+" + std::to_string(d.LinkId() - base) + " L" + std::to_string(d.m_nLayerId) + " c" +
                       std::to_string(d.m_nColor) + " t" + std::to_string(d.m_nLineTypeId) +
                       (IsDrillVisible(d) ? " shown:" : " unseen:");
    char buffer[96];
    for (const DVPolyVertex& v : d.m_seqVertex) {
      std::snprintf(buffer, sizeof buffer, " (%.6f %.6f %d %.6f %.6f)", v.pt.x, v.pt.y, v.arc.nSense, v.arc.fCx,
                    v.arc.fCy);
      text += buffer;
    }
    return text;
  }
  TState State() {
    base = sources.empty() ? 0 : sources.front()->LinkId();
    TState s;
    DVJobData& job = doc->m_jobData;
    s.blockMode = job.m_nBlockMode;
    char buffer[128];
    for (const shared_ptr_s<DVBlock>& b : job.m_blockData.m_seqBlocks) {
      std::snprintf(buffer, sizeof buffer, "block %d %d %.6f %.6f %.6f %.6f", b->m_nRow, b->m_nColumn, b->m_fCenterX,
                    b->m_fCenterY, b->m_fWidth, b->m_fHeight);
      s.blocks.push_back(buffer);
      for (const Handle(GxEntity)& o : b->m_seqDrill) s.blocks.push_back(Describe(*AsDrill(o)));
    }
    ForEachFreeDrill(job, [&](const Handle(DVDrill)& d) { s.free.push_back(Describe(*d)); });
    for (const Handle(DVDrill)& d : sources) s.sources.push_back(Describe(*d));
    GxEngineHandle model = app->LayerTable().ModelSpace();
    TBoundRect box;
    for (GxEngineHandle e = gxBlockGetFirstEnt(model); e; e = gxBlockGetNextEnt(model, e)) {
      ++s.entities;
      if (gxPropGetBool(e, gxid::kEntErased)) continue;
      ++s.drawn;
      if (gxPropGetBool(e, gxid::kEntHidden)) continue;
      ++s.shown;
      // An entity that belongs to no contour is still counted as shown, but it doesn't widen the
      // box.
      if (Handle(DVDrill) d = DrillOfEntity(e); !d.IsNull()) {
        const TBoundRect r = d->GetOutsideRect(0);
        box.Widen(r.fMinX, r.fMinY);
        box.Widen(r.fMaxX, r.fMaxY);
      }
    }
    std::snprintf(buffer, sizeof buffer, "%.6f %.6f %.6f %.6f", box.fMinX, box.fMinY, box.fMaxX, box.fMaxY);
    s.shownBox = buffer;
    s.length = view->TotalCutLength();
    return s;
  }

  TempDir dir;
  CScriptedPrompts prompts;
  std::unique_ptr<CCorvaneApp> app;
  std::unique_ptr<CCorvaneDoc> doc;
  std::unique_ptr<QMainWindow> frame;
  CCorvaneView* view = nullptr;
  std::vector<Handle(DVDrill)> sources;
  std::uint64_t base = 0;
};

// Everything but the canvas's entity counts, which differ by the undrawn sources.
void ExpectSameJob(const COpenRig::TState& a, const COpenRig::TState& b, const std::string& what) {
  // These are non-fatal checks, so one mismatch doesn't hide the others, and the added text names
  // the board and the step.
  EXPECT_EQ(a.blockMode, b.blockMode) << what;
  EXPECT_EQ(a.blocks, b.blocks) << what;
  EXPECT_EQ(a.free, b.free) << what;
  EXPECT_EQ(a.sources, b.sources) << what;
  EXPECT_EQ(a.shown, b.shown) << what;
  EXPECT_EQ(a.shownBox, b.shownBox) << what;
  EXPECT_DOUBLE_EQ(a.length, b.length) << what;
}

void ExpectSameCanvas(const COpenRig::TState& a, const COpenRig::TState& b, const std::string& what) {
  // The stricter comparison, for states in which both rigs must hold the same entities, erased and
  // hidden ones included.
  ExpectSameJob(a, b, what);
  EXPECT_EQ(a.entities, b.entities) << what;
  EXPECT_EQ(a.drawn, b.drawn) << what;
}

// The data check's setting alone keeps every source drawn at the open: a Gerber job
// has no check, so the open ends as the deferred one must.
void DrawnAtOpen(CParaStore& params) { params.Settings.Info.DataCompare = 1; }

TEST(OpenSplit, SourcesTheSplitHidesAreLeftUndrawnAndUndoDrawsThemShown) {
  res::SetInterfaceLanguage(1);
  shell::test::App();
  struct TBoard {
    std::string what;
    std::function<void(COpenRig&)> make;
  };
  // This is applied after the rig is built and before the redisplay, which is when the settings
  // are read. The rig has already turned on splitting at the open; this adds the separate switch
  // in the other settings group.
  auto smart = [](COpenRig& r) {
    CParaStore& params = r.app->Params();
    params.Settings.Info.AutoSplitBlock = 1;
    params.DevicePara.Info.MaxBlockWidth = 50.0;
    params.DevicePara.Info.MaxBlockHeight = 50.0;
  };
  const TBoard boards[] = {
      {"grid split", [](COpenRig& r) { r.Board(); }},
      {"smart split", [&](COpenRig& r) {
         smart(r);
         r.Board();
       }},
      {"smart split refused for a contour wider than a field",
       [&](COpenRig& r) {
         smart(r);
         r.Board();
         // This square is 60 wide against a field of 50. Block mode 2 is still expected below, so
         // the refusal of the smart split must not leave the job unsplit.
         r.Square(40, 40, 30);
       }},
  };
  for (const TBoard& board : boards) {
    std::vector<COpenRig::TState> opened, undone, redone, undoneAgain;
    std::vector<int> kept;
    int sources = 0;
    // The order fixes the indices used after the loop: 0 is the open that leaves the sources
    // undrawn, 1 the open that draws them.
    for (bool deferred : {true, false}) {
      COpenRig rig(deferred ? std::function<void(CParaStore&)>() : DrawnAtOpen);
      board.make(rig);
      sources = static_cast<int>(rig.sources.size());
      rig.view->RefreshJobDisplay();
      ASSERT_EQ(rig.doc->m_jobData.m_nBlockMode, 2) << board.what;
      EXPECT_EQ(rig.UndrawnSources(), deferred ? sources : 0) << board.what;
      kept.push_back(rig.KeptDrawingContours());
      opened.push_back(rig.State());
      DVEditor& editor = *rig.view->Editor();
      // The undo leads back to block mode 1 and has to draw the sources that never had an entity.
      // The redo then hides them without removing their entities, so the second undo works on
      // drawn sources and follows a different path from the first.
      ASSERT_EQ(editor.Undo(), 1);
      EXPECT_EQ(rig.UndrawnSources(), 0) << board.what;
      for (const Handle(DVDrill)& d : rig.sources) EXPECT_TRUE(IsDrillVisible(*d)) << board.what;
      undone.push_back(rig.State());
      ASSERT_EQ(editor.Redo(), 1);
      for (const Handle(DVDrill)& d : rig.sources) EXPECT_FALSE(IsDrillVisible(*d)) << board.what;
      redone.push_back(rig.State());
      ASSERT_EQ(editor.Undo(), 1);
      undoneAgain.push_back(rig.State());
    }
    // The unsplit drawing kept for the job holds the undrawn sources all the same.
    EXPECT_GE(kept[0], sources) << board.what;
    EXPECT_EQ(kept[0], kept[1]) << board.what;
    ExpectSameJob(opened[0], opened[1], board.what + ", after the open");
    // Each undrawn source accounts for exactly one missing entity. After the undo that difference
    // must be gone, which is why the comparisons from there on include the entity counts.
    EXPECT_EQ(opened[0].entities + sources, opened[1].entities) << board.what << ": the sources are not drawn";
    ExpectSameCanvas(undone[0], undone[1], board.what + ", after the undo");
    EXPECT_EQ(undone[0].blockMode, 1);
    ExpectSameCanvas(redone[0], redone[1], board.what + ", after the redo");
    ExpectSameCanvas(undoneAgain[0], undoneAgain[1], board.what + ", after the second undo");
  }
}

TEST(OpenSplit, OpensThatReadOrKeepTheSourcesEndWithThemDrawn) {
  res::SetInterfaceLanguage(1);
  shell::test::App();
  struct TCase {
    std::string what;
    std::function<void(CParaStore&)> settings;
    std::function<void(COpenRig&)> board;
    int blockMode;
  };
  // The cases fall into two kinds. With block mode 2 the split happens, but something reads the
  // sources or keeps them shown, so they are drawn first. With block mode 1 no split results, and
  // a contour left undrawn would be missing from the canvas.
  const TCase cases[] = {
      {"origin moved to a corner", [](CParaStore& p) { p.GlobalPara.Info.DataZeroPos = 1; },
       [](COpenRig& r) { r.Board(); }, 2},
      {"nothing on the process layers", {}, [](COpenRig& r) { r.Circle(0, 0, 1, 7); r.Circle(20, 0, 1, 7); }, 1},
      {"the split fails", [](CParaStore& p) { p.Settings.Info.BlockWidth = 0.0; }, [](COpenRig& r) { r.Board(); },
       1},
      {"a contour of one vertex", {}, [](COpenRig& r) {
         r.Board();
         r.Source(9, {{{5, 5}, {}}});
       },
       2},
  };
  for (const TCase& c : cases) {
    std::vector<COpenRig::TState> states;
    for (bool deferred : {true, false}) {
      COpenRig rig([&](CParaStore& p) {
        // A case may have no settings of its own, and calling an empty std::function throws, so it
        // is tested first.
        if (c.settings) c.settings(p);
        if (!deferred) DrawnAtOpen(p);
      });
      c.board(rig);
      rig.view->RefreshJobDisplay();
      EXPECT_EQ(rig.doc->m_jobData.m_nBlockMode, c.blockMode) << c.what;
      // Zero is expected in both runs, so here the first run must end with the same canvas as the
      // one that draws at the open.
      EXPECT_EQ(rig.UndrawnSources(), 0) << c.what;
      states.push_back(rig.State());
    }
    ExpectSameCanvas(states[0], states[1], c.what);
  }
}

// Sources enough to be made ready (and split) on several threads: the open ends as on
// one thread, to the bit.
TEST(OpenSplit, ManySourcesEndAsWithOneThread) {
  res::SetInterfaceLanguage(1);
  shell::test::App();
  if (!COneCpuScope::SeveralCpus()) GTEST_SKIP() << "one CPU: nothing runs in parallel";
  // Pinned to one CPU, on all of them, and drawing every source as it opens.
  std::vector<COpenRig::TState> states;
  for (int run = 0; run < 3; ++run) {
    // The pin lasts for one pass of the loop: it is set before the rig starts any work and
    // released when the pass ends, so the next run gets all CPUs again.
    std::optional<COneCpuScope> one;
    if (run == 0) {
      one.emplace();
      ASSERT_TRUE(one->Pinned());
    }
    COpenRig rig(run == 2 ? DrawnAtOpen : std::function<void(CParaStore&)>());
    for (int i = 0; i < 1500; ++i) {
      // Fifty columns at a pitch of 3: i = 51 gives x = 3, y = 3. With 1500 steps of three
      // contours each this makes 4500 sources, spread over x 0 to 147 and y 0 to 87.
      const double x = (i % 50) * 3.0, y = (i / 50) * 3.0;
      rig.Square(x, y, 0.5, 8 + i % 2);
      rig.Circle(x + 1.5, y, 0.4);
      // An arc too short to draw, which the open makes a line.
      rig.Source(8, {{{x, y + 1.5}, {}},
                     {{x + 1, y + 1.5}, {}},
                     {{x + 1.0001, y + 1.5001}, TArcData{SENSE_CCW, x + 1.0001, y + 1.5}},
                     {{x + 1, y + 2.5}, {}},
                     {{x, y + 1.5}, {}}});
    }
    rig.view->RefreshJobDisplay();
    ASSERT_EQ(rig.doc->m_jobData.m_nBlockMode, 2);
    states.push_back(rig.State());
    // Each block contour's entity stands on the engine layer of its process layer
    // (the squares alternate between two).
    int checked = 0;
    for (const shared_ptr_s<DVBlock>& b : rig.doc->m_jobData.m_blockData.m_seqBlocks) {
      for (const Handle(GxEntity)& o : b->m_seqDrill) {
        const DVDrill* d = AsDrill(o);
        if (!d || !d->m_hEntity) continue;
        const TProcessLayer* layer = rig.app->LayerTable().FindProcessLayer(d->m_nLayerId);
        ASSERT_NE(layer, nullptr);
        ASSERT_EQ(gxPropGetHandle(d->m_hEntity, gxid::kEntLayer), layer->hEngineLayer) << d->m_nLayerId;
        ++checked;
      }
    }
    // At least one checked contour for each source. There can be more, since a contour that
    // crosses a block border is split. The lower bound also keeps the loop above from passing on
    // empty blocks.
    EXPECT_GE(checked, 4500);
  }
  ExpectSameCanvas(states[0], states[1], "one thread against several");
  // Compared with plain equality, where the shared helper allows a few units in the last place. A
  // sum added up in an order that depends on the threads could pass the helper and fail here.
  EXPECT_EQ(states[0].length, states[1].length);
  // The third run draws its sources, so its entity counts differ by design and only the job is
  // compared.
  ExpectSameJob(states[1], states[2], "left undrawn against drawn at the open");
  EXPECT_EQ(states[1].length, states[2].length);
  EXPECT_EQ(states[0].sources.size(), 4500u);
}

// Boards read from their files: apertures drawn as outlines, flashes, arcs.
TEST(OpenSplit, ReadBoardsEndTheSameWithTheirSourcesUndrawn) {
  res::SetInterfaceLanguage(1);
  shell::test::App();
  const std::filesystem::path folder = std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber";
  int split = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string what = entry.path().filename().string();
    std::vector<COpenRig::TState> opened, undone;
    std::vector<int> undrawn;
    int sources = 0;
    for (bool deferred : {true, false}) {
      COpenRig rig(deferred ? std::function<void(CParaStore&)>() : DrawnAtOpen);
      ASSERT_TRUE(rig.Read(entry.path().string())) << what;
      rig.view->RefreshJobDisplay();
      sources = 0;
      // A contour without vertices gets no entity even when the open draws everything. Only the
      // others are counted, and the value left after the loop is that of the run that draws at the
      // open.
      for (const Handle(DVDrill)& d : rig.sources) sources += d->m_seqVertex.IsEmpty() ? 0 : 1;
      undrawn.push_back(rig.UndrawnSources());
      opened.push_back(rig.State());
      // Only a board that was split has a step to take back. The others are compared once, after
      // the open, with the entity counts included.
      if (rig.doc->m_jobData.m_nBlockMode == 2) {
        ASSERT_EQ(rig.view->Editor()->Undo(), 1) << what;
        undone.push_back(rig.State());
      }
    }
    ExpectSameJob(opened[0], opened[1], what + ", after the open");
    // With drawing at the open, just the contours without vertices may lack an entity: ten sources
    // of which two are empty would give 10 - 8 = 2.
    EXPECT_EQ(undrawn[1], static_cast<int>(opened[1].sources.size()) - sources) << what;
    if (opened[0].blockMode == 2) {
      ++split;
      EXPECT_EQ(undrawn[0], static_cast<int>(opened[0].sources.size())) << what;
      EXPECT_EQ(opened[0].entities + sources, opened[1].entities) << what;
      // Checked before the second entry is used: if only one of the two runs had split, the list
      // would hold a single state.
      ASSERT_EQ(undone.size(), 2u) << what;
      ExpectSameCanvas(undone[0], undone[1], what + ", after the undo");
    } else {
      ExpectSameCanvas(opened[0], opened[1], what + ", after the open");
    }
  }
  // Without this the test would still pass if no board were split at all, and the undrawn path
  // would go untested.
  EXPECT_GE(split, 3) << "most boards split";
}

}  // namespace
