/*
 * Sends command ids and close requests through the exported functions and checks their answers
 * together with what they did to the view, the drawing and the message boxes. Tests queue the
 * replies in boxes.answers and read the questions back from boxes.asked. File commands go through
 * one shared table of function pointers, which a test may replace and the fixture puts back. Later
 * tests cover a redraw requested by a second thread and what closing stores in the recent files
 * list.
 */
#include <QTest>
#include <atomic>
#include <mutex>
#include <thread>

#include "engine/api/window/window_test_support.h"
#include "engine/core/object_registry.h"
#include "engine/view/view_widget.h"

namespace {

using gx::test::WindowApiTest;

class WindowCommandTest : public WindowApiTest {
 protected:
  // The table of file operations is a single static object, so a lambda registered by one test
  // would otherwise still answer file commands in the next.
  void TearDown() override {
    gx::RegisterWindowFileOps(saved);
    WindowApiTest::TearDown();
  }
  // Read while the fixture is constructed, before a test body can register anything.
  gx::WindowFileOps saved = gx::WindowFileOpsInUse();
};

TEST_F(WindowCommandTest, ViewCommandsAndUnknownIds) {
  AddLine({0, 0}, {100, 100});
  ASSERT_EQ(gxWndSetBlock(window, gx::HandleOf(model)), 1);
  ASSERT_EQ(gxWndZoomRect(window, 0, 0, 10, 10), 1);
  const double width = gxPropGetFloat(window, 318);
  ASSERT_EQ(gxWndExeCommand(window, 401, 0), 1);  // zoom in by 1.3
  EXPECT_NEAR(gxPropGetFloat(window, 318), width / 1.3, 1e-9);
  ASSERT_EQ(gxWndExeCommand(window, 405, 0), 1);  // back to the view before
  EXPECT_NEAR(gxPropGetFloat(window, 318), width, 1e-9);
  const double cx = gxPropGetFloat(window, 316);
  ASSERT_EQ(gxWndExeCommand(window, 408, 0), 1);  // a third to the right
  // Command 405 restored the width read at the start, so the centre moves by 0.333 of that same
  // width.
  EXPECT_NEAR(gxPropGetFloat(window, 316), cx + 0.333 * width, 1e-6);
  EXPECT_EQ(gxWndExeCommand(window, 987654, 0), 0);
  EXPECT_EQ(gxWndExeCommand(window, 1003, 0), 1);
  EXPECT_EQ(gxWndExeCommand(window, 501, 0), 1);  // a listed one-shot command
  // The layer window answers 0 whether it opens or closes.
  EXPECT_EQ(gxWndExeCommand(window, 502, 0), 0);
  EXPECT_EQ(gxGetErrorCode(), 0);
}

TEST_F(WindowCommandTest, PrintPreviewTakesOnlyPrintAndCancel) {
  GxPrintRequest request;
  request.window = {0, 0, 100, 100};
  W().SetPrintPreview(true, &request);
  EXPECT_EQ(gxWndExeCommand(window, 401, 0), 0);
  ASSERT_EQ(boxes.asked.size(), 1u);  // refused in an error box
  EXPECT_NE(boxes.asked[0].text.find(u"Print Preview"), std::u16string::npos);
  EXPECT_EQ(boxes.asked[0].type & gx::kMbIconError, gx::kMbIconError);
  EXPECT_EQ(gxWndExeCommand(window, 1003, 0), 1);
  EXPECT_FALSE(W().PrintPreview());
}

TEST_F(WindowCommandTest, FileCommandsNeedADrawingAndAskBeforeReplacingIt) {
  // Without a block the window has no drawing, and the command ends before it looks up an
  // operation or asks a question.
  EXPECT_EQ(gxWndExeCommand(window, 5, 0), 0);  // no block shown
  AddLine({0, 0}, {10, 10});
  ASSERT_EQ(gxWndSetBlock(window, gx::HandleOf(model)), 1);
  drawing->SetModified(true);
  drawing->SetFileName(u"/tmp/job.vxl");
  // Cancel stops the command before the block is taken out of the window and the drawing is
  // cleared.
  boxes.answers.push_back(gx::kIdCancel);
  EXPECT_EQ(gxWndExeCommand(window, 5, 0), 0);
  ASSERT_EQ(boxes.asked.size(), 1u);
  EXPECT_EQ(boxes.asked[0].text, u"Save changes to the file?\n/tmp/job.vxl");
  EXPECT_EQ(boxes.asked[0].type, gx::kMbIconQuestion | gx::kMbYesNoCancel);
  EXPECT_EQ(model->CountEntities(), 1);  // nothing was lost

  boxes.answers.push_back(gx::kIdNo);
  ASSERT_EQ(gxWndExeCommand(window, 5, 0), 1);
  // The block is read through property 323 because the command shows the drawing's first block
  // after clearing it.
  EXPECT_NE(gxPropGetHandle(window, 323), nullptr);
  EXPECT_EQ(static_cast<GxDbBlock*>(gx::ResolveAnyHandle(gxPropGetHandle(window, 323)))->CountEntities(), 0);

  // Open, recent and insert go to the drawing exports; with none: 0.
  gx::RegisterWindowFileOps({});
  EXPECT_EQ(gxWndExeCommand(window, 6, 0), 0);
  // Static storage lets the lambda below count without a capture; with a capture it would not
  // convert to the function pointer the table holds.
  static int loads = 0;
  loads = 0;
  gx::WindowFileOps ops = saved;
  ops.load = [](GxDrawing*, const char16_t* name, int, void*) {
    ++loads;
    // The name tells the two commands apart: 6 asks for the dialog and gets a load error, 7 asks
    // for the recent list and gets a cancel.
    gx::SetErrorCode(std::u16string(name) == u"<Recent>" ? gx::kErrCancelled : gx::kErrLoad);
    return 0;
  };
  gx::RegisterWindowFileOps(ops);
  boxes.asked.clear();
  EXPECT_EQ(gxWndExeCommand(window, 6, 0), 0);
  ASSERT_EQ(boxes.asked.size(), 1u);  // unmodified: no question, only the failure
  EXPECT_EQ(boxes.asked[0].text, u"Load error\nCould not load the file.");
  boxes.asked.clear();
  EXPECT_EQ(gxWndExeCommand(window, 7, 0), 0);
  EXPECT_TRUE(boxes.asked.empty());  // a cancelled dialog says nothing
  // Both commands reached the loader, so the missing box comes from the cancel code and not from a
  // command that ended early.
  EXPECT_EQ(loads, 2);
}

TEST_F(WindowCommandTest, CloseIsRefusedOnceWhileABlockIsEdited) {
  ASSERT_EQ(gxWndSetBlock(window, gx::HandleOf(model)), 1);
  EXPECT_EQ(gxWndOnClose(window), 1);
  GxDbBlock* named = drawing->Blocks().AddNamed(u"N");
  ASSERT_TRUE(W().EnterBlockEdit(named));
  boxes.answers.push_back(gx::kIdNo);
  // The first request only leaves the block edit, which puts the model block back; the second
  // finds nothing open and lets the host close.
  EXPECT_EQ(gxWndOnClose(window), 0);
  EXPECT_EQ(gxPropGetHandle(window, 323), gx::HandleOf(model));
  EXPECT_EQ(gxWndOnClose(window), 1);
}

TEST_F(WindowCommandTest, RedrawFromAWorkerHoldingTheDrawingLockRepaintsOnTheUiThread) {
  AddLine({0, 0}, {100, 100});
  ASSERT_EQ(gxWndSetBlock(window, gx::HandleOf(model)), 1);
  host->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
  // Handles paints still pending from showing the host, so that they do not raise the count after
  // it is read below.
  QCoreApplication::processEvents();
  auto* view = static_cast<GxViewWidget*>(W().View());
  static std::thread::id paintThread;
  gxEventSetProc(102, [](GXHANDLE) { paintThread = std::this_thread::get_id(); }, 0, nullptr);
  const int before = view->PaintCount();

  std::mutex drawingLock;
  std::atomic<bool> locked{false};
  std::atomic<int> result{-1};
  // The thread uses locals by reference and must be joined before they go. A fatal assertion
  // placed before the join would return early and destroy a joinable thread, which terminates the
  // program.
  std::thread worker([&] {
    const std::lock_guard<std::mutex> hold(drawingLock);
    locked = true;
    // Give the UI thread time to block on the lock before asking for the redraw.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    result = gxWndRedraw(window);
  });
  while (!locked) std::this_thread::yield();
  {
    // The UI thread waits for the lock as a host's own handler would: a redraw
    // that waited for the UI thread would never return.
    const std::lock_guard<std::mutex> wait(drawingLock);
  }
  worker.join();
  EXPECT_EQ(result, 1);
  // The repaint was only queued to this thread, so it happens when this wait runs the event loop.
  EXPECT_TRUE(QTest::qWaitFor([&] { return view->PaintCount() > before; }, 3000));
  EXPECT_EQ(paintThread, std::this_thread::get_id());
  gxEventSetProc(102, nullptr, 0, nullptr);
}

}  // namespace

namespace {

TEST_F(WindowCommandTest, ClosingStoresTheViewWithTheRecentFilesEntry) {
  AddLine({0, 0}, {100, 50});
  ASSERT_EQ(gxWndSetBlock(window, gx::HandleOf(model)), 1);
  ASSERT_EQ(gxWndZoomRect(window, 0, 0, 100, 50), 1);
  EXPECT_EQ(gxWndOnClose(window), 1);  // no file name: nothing to store
  drawing->SetFileName(u"/jobs/recent-entry.vxl");
  ASSERT_EQ(gxMru_AddFile(u"/jobs/recent-entry.vxl", 1), 1);
  EXPECT_EQ(gxMru_HasImage(u"/jobs/recent-entry.vxl"), 0);
  // Rendering the thumbnail may change the block's saved view; the close has to put this value
  // back.
  const GxExtents saved = model->savedView;
  EXPECT_EQ(gxWndOnClose(window), 1);
  EXPECT_EQ(gxMru_HasImage(u"/jobs/recent-entry.vxl"), 1);
  EXPECT_EQ(model->savedView, saved);  // the thumbnail did not move the view
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  ASSERT_EQ(gxMru_GetViewRect(u"/jobs/recent-entry.vxl", &x1, &y1, &x2, &y2), 1);
  // The expected corners come from the visible rectangle, because the zoomed 100 by 50 area does
  // not have the proportions of the view.
  EXPECT_DOUBLE_EQ(x1, W().VisibleRect().xMin);
  EXPECT_DOUBLE_EQ(y2, W().VisibleRect().yMax);
}

}  // namespace
