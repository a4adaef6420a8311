// The two-dimensional fly page on the real engine canvas: its trace follows the
// drawing's selected contours and its ready data hands the selection, marked for
// cutting, to the fly-scan library.

#include "app/shell/fly_page_link.h"

#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "app/executor/cutter.h"
#include "app/executor/dialogs/fly_2d_page.h"
#include "app/executor/dialogs/fly_cut_dialog.h"
#include "app/executor/executor_test_util.h"
#include "app/executor/fly_scan_2d.h"
#include "app/shell/job_test_support.h"

namespace {

using FlyPageLinkTest = shell::test::JobCanvasTest;

/// A controller whose programme buffer opens and runs at once; every line recorded.
class LinkTraceMcc : public executor_test::ScriptedMcc {
 public:
  int OpenBuffer() override { return 1; }
  void CloseBuffer() override {}
  // The "line " prefix sets programme lines apart from the other recorded commands; the test that
  // traces searches for it.
  int SendLine(const char* line) override {
    Record(std::string("line ") + line);
    return 1;
  }
  int IsBufferFull() override { return 0; }
  int IsProgramDone() override { return 1; }
};

TEST_F(FlyPageLinkTest, TheTraceWalkKeepsSelectedShownContoursOffTheMarkLayerInEngineOrder) {
  const Handle(DVDrill) first = InImage(Square(0, 0, 1));
  const Handle(DVDrill) unselected = InImage(Square(5, 0, 1));
  const Handle(DVDrill) mark = InImage(Square(10, 0, 1, JOB_MARK_LAYER));
  const Handle(DVDrill) hidden = InImage(Square(15, 0, 1));
  const Handle(DVDrill) circle = InImage(Circle(20, 0, 2, 12));
  for (const Handle(DVDrill)& d : {first, mark, hidden, circle}) Select(d);
  ASSERT_EQ(gxPropPutBool(hidden->m_hEntity, GXP_ENT_HIDDEN, 1), 1);

  // Each of the three squares left out fails a different check: not selected, on the Mark layer,
  // or hidden. Losing one of those checks would bring its square back. The empty function means
  // the walk is never asked to stop.
  EXPECT_EQ(FlyTraceDrills(Block(), {}), (std::vector<Handle(DVDrill)>{first, circle}));

  // A stop asked for during the walk ends it there.
  int asked = 0;
  // The stop is asked before each entity is looked at: the first call counts to 1 and answers
  // false, the second counts to 2 and answers true, so only the first square is kept.
  EXPECT_EQ(FlyTraceDrills(Block(), [&asked] { return ++asked > 1; }), std::vector<Handle(DVDrill)>{first});
  EXPECT_TRUE(FlyTraceDrills(nullptr, {}).empty());
}

TEST_F(FlyPageLinkTest, ThePageTracesAndReadiesTheDrawingsSelection) {
  const Handle(DVDrill) cut = InImage(Square(0, 0, 1));
  const Handle(DVDrill) other = InImage(Square(5, 0, 1));
  const Handle(DVDrill) earlier = InImage(Square(10, 0, 1));
  const Handle(DVDrill) mark = InImage(Square(15, 0, 1, JOB_MARK_LAYER));
  earlier->m_bMarked = 1;  // marked for cutting before
  Select(cut);
  Select(mark);

  // The controller and the cutter are declared before the dialog that receives their addresses, so
  // they are destroyed after it.
  LinkTraceMcc mcc;
  mcc.Reply("VER", {"MCC:20220315 5-S]"});
  DVCutter cutter(app->Params());
  TUnlockServices services;
  services.cutter = &cutter;
  // Both services look at the drawing when they are called, so they see the selection as it stands
  // at the click.
  services.traceDrills = [this](const std::function<bool()>& stopped) { return FlyTraceDrills(Block(), stopped); };
  services.readyDrills = [this] { return FlyReadyDrills(*context); };
  CFlyCutParameterDlg dialog(app->Params(), &mcc, services);
  std::vector<std::string> messages;
  dialog.SetMessageSink([&messages](const std::string& text, int, EDeviceNoticeIcon) { messages.push_back(text); });
  dialog.show();
  dialog.findChild<QTabWidget*>(QString::number(fly_cut_ids::kTabs))->setCurrentIndex(1);
  CFly2DCutParaDlg* page = dialog.Page2D();
  ASSERT_NE(page, nullptr);

  QTest::mouseClick(page->findChild<QPushButton*>(QString::number(fly_2d_ids::kTrace)), Qt::LeftButton);
  // Keeps the lines from M1 up to and including M2. The line is stored before M2 ends the stretch,
  // so M2 itself is part of the expected list.
  std::vector<std::string> contour;
  bool in = false;
  for (const std::string& c : mcc.Commands()) {
    if (c == "line M1") in = true;
    if (in) contour.push_back(c);
    if (c == "line M2" && in) in = false;
  }
  // Four unit steps, +X, +Y, -X and -Y, add up to zero and close the square. A second traced
  // contour would add another M1 to M2 stretch.
  EXPECT_EQ(contour, (std::vector<std::string>{"line M1", "line G01X1.0000", "line G01Y1.0000", "line G01X-1.0000",
                                               "line G01Y-1.0000", "line M2"}))
      << "only the selected square off the Mark layer is traced";

  QTest::mouseClick(page->findChild<QPushButton*>(QString::number(fly_2d_ids::kReady)), Qt::LeftButton);
  EXPECT_TRUE(messages.empty()) << (messages.empty() ? "" : messages.back());
  EXPECT_TRUE(cut->m_bMarked) << "the selection is marked for cutting";
  EXPECT_FALSE(other->m_bMarked);
  EXPECT_EQ(SelectionCount(Block()), 0) << "and unselected";
  // The earlier square was never selected and is here for its old mark alone, while the
  // unselected, unmarked one stays out.
  EXPECT_EQ(cutter.FlyScan2D().Drills(), (std::vector<Handle(DVDrill)>{cut, earlier}))
      << "every contour to cut, the Mark layer left out";
}

}  // namespace
