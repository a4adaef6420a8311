/*
 * Drives the geometry windows through simulated typing and clicks and then checks the job behind
 * them. The fixture fills the service callbacks with small lambdas that hand out the bench's job
 * tools, a fixed layer list and a recorder for the texts shown to the operator. A window takes its
 * services by value, so a test that needs further callbacks sets them before it builds the window.
 * Results are read back from the job's contours, the undo editor, the recorded texts or the
 * window's own fields.
 */
#include "app/editing/dialogs/geometry_dialogs.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/editing/dialogs/editing_test_app.h"
#include "app/editing/job_tools_test_support.h"
#include "app/res/string_table.h"

namespace {

using tools_test::Points;
using tools_test::TToolBench;

// The geometry windows driven as the operator does, on a job without a canvas.
class GeometryDialogsTest : public ::testing::Test {
 protected:
  // Language 3 is neither of the two Chinese values, so the windows show English, which the
  // expected texts and the absent camera button depend on.
  GeometryDialogsTest() {
    editing_test::App();
    services.tools = [this] { return bench.tools; };
    services.language = [] { return 3; };
    services.processLayers = [] {
      return std::vector<std::pair<int, std::string>>{{7, "Mark"}, {8, "Layer1"}, {9, "Layer2"}};
    };
    services.base.ask = [this](const editing::TEditNotice& n) {
      asked.push_back(n.text);
      return 0;
    };
  }
  // Controls are found at any depth by their id as a decimal object name. A missing one is
  // reported with its id, but the expectation alone does not stop the test.
  template <class T = QWidget>
  T* Find(QWidget* root, int id) {
    T* w = root->findChild<T*>(QString::number(id));
    EXPECT_NE(w, nullptr) << id;
    return w;
  }
  // Selecting everything first makes the typed keys replace the old text instead of being added to
  // it.
  void Type(QWidget* root, int id, const char* text) {
    auto* e = Find<QLineEdit>(root, id);
    e->selectAll();
    QTest::keyClicks(e, text);
  }
  void Click(QWidget* root, int id) { QTest::mouseClick(Find<QPushButton>(root, id), Qt::LeftButton); }
  // Counts over all images and layers, so a contour put on another layer than the current one is
  // still seen.
  int JobCount() {
    int n = 0;
    for (const Handle(DVImage)& image : bench.job.m_seqImages)
      for (const Handle(DVLayer)& layer : image->m_seqLayers) n += layer->m_seqDrill.Length();
    return n;
  }

  TToolBench bench;
  editing::TGeometryServices services;
  std::vector<std::string> asked;
};

// The height "x" is no number, so the held 1 is used and written back while the width 10 is taken.
// The later 3 and 2 leave 6 contours in the job altogether, although one was there before.
TEST_F(GeometryDialogsTest, DrawMakesARectangleJobAndKeepsHeldValuesOnBadInput) {
  editing::CDrawDlg dialog(services);
  dialog.show();
  Type(&dialog, 2088, "10");
  Type(&dialog, 2089, "x");
  Click(&dialog, 1377);
  // This has to stop the test on failure, because the next line reads the first entry.
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], "Please enter a number.");
  ASSERT_EQ(JobCount(), 1);
  const auto drill = Handle(DVDrill)::DownCast(bench.job.GetCurrentImage()->GetCurrentLayer()->m_seqDrill.First());
  const TBoundRect r = drill->GetOutsideRect(1);
  EXPECT_EQ(r.fMaxX - r.fMinX, 10);
  EXPECT_EQ(r.fMaxY - r.fMinY, 1) << "the held height";
  EXPECT_EQ(Find<QLineEdit>(&dialog, 2089)->text(), "1");
  EXPECT_EQ(dialog.findChild<QPushButton*>("2104"), nullptr) << "no camera button in English";
  Find<QComboBox>(&dialog, 2177)->setCurrentIndex(DRAW_LINE);
  Type(&dialog, 1454, "3");
  Type(&dialog, 1456, "2");
  Click(&dialog, 2067);
  EXPECT_EQ(JobCount(), 6);
}

TEST_F(GeometryDialogsTest, FillThenUndoAndBlockModeRefusal) {
  Handle(DVDrill) square = bench.Add({{-5, 5}, {5, 5}, {5, -5}, {-5, -5}, {-5, 5}});
  bench.selected = {square};
  editing::CFillDialog dialog(services);
  dialog.show();
  Type(&dialog, 1721, "1");
  Find<QComboBox>(&dialog, 1727)->setCurrentText("0");
  // Index 2 in the offered layers 7, 8 and 9 is id 9, which the last fill contour must carry.
  Find<QComboBox>(&dialog, 1976)->setCurrentIndex(2);
  Click(&dialog, 1248);
  EXPECT_GT(JobCount(), 5);
  const auto last = Handle(DVDrill)::DownCast(bench.job.GetCurrentImage()->GetCurrentLayer()->m_seqDrill.Last());
  EXPECT_EQ(last->m_nLayerId, 9);
  // One undo step has to take back the whole fill, however many lines it drew.
  EXPECT_EQ(bench.editor.Undo(), 1);
  EXPECT_EQ(JobCount(), 1);
  bench.job.m_nBlockMode = 2;
  Find<QComboBox>(&dialog, 1728)->setCurrentIndex(FILL_ARCH);
  Click(&dialog, 1248);
  EXPECT_TRUE(bench.Logged(kFillBlockModeText));
  EXPECT_EQ(JobCount(), 1);
}

// The line runs along y = 0 from x = 0 to 10 and so crosses the square, which spans x 2 to 8 and y
// -3 to 3. Without a taken line the split only gives a notice; with it the job grows from 2
// contours to 4.
TEST_F(GeometryDialogsTest, BreakTakesTheLineThenSplitsTheSquare) {
  Handle(DVDrill) line = bench.Add({{0, 0}, {10, 0}});
  Handle(DVDrill) square = bench.Add({{2, 3}, {8, 3}, {8, -3}, {2, -3}, {2, 3}});
  editing::CBreakDrillDlg dialog(services);
  dialog.show();
  bench.selected = {square};
  Click(&dialog, 2067);
  EXPECT_EQ(JobCount(), 2) << "no reference yet";
  EXPECT_FALSE(bench.notices.empty());
  bench.selected = {line};
  Click(&dialog, 2510);
  EXPECT_TRUE(dialog.Reference().taken);
  bench.selected = {square};
  Click(&dialog, 2067);
  EXPECT_EQ(JobCount(), 4);
}

// Typing -0.5 and pressing 1379 moves x from 1 to 1.5, so that button subtracts the value. Turning
// by 90 then brings the point (1.5, 0) to y = -1.5.
TEST_F(GeometryDialogsTest, DataOffsetNudgesAndRotates) {
  Handle(DVDrill) d = bench.Add({{1, 0}, {2, 0}});
  bench.selected = {d};
  std::vector<Handle(DVDrill)> reselected;
  services.reselect = [&reselected](const std::vector<Handle(DVDrill)>& drills) { reselected = drills; };
  editing::CDataOffsetDlg dialog(services);
  dialog.show();
  Type(&dialog, 1747, "-0.5");
  Click(&dialog, 1379);
  EXPECT_DOUBLE_EQ(Points(*d)[0].x, 1.5);
  // The callback may come after the click has returned, so the event loop is run for up to two
  // seconds.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !reselected.empty(); }, 2000)) << "selected again";
  Type(&dialog, 1749, "90");
  Click(&dialog, 1258);
  EXPECT_NEAR(Points(*d)[0].y, -1.5, 1e-9);
  EXPECT_EQ(dialog.GetNewLayerId(), 7);
}

// Both image positions are equal, so only the stage counts: 35.5 - 10 gives 25.5 in x. In y the
// stage goes from 20 to 18, and the pitch is expected as 2, not -2.
TEST_F(GeometryDialogsTest, ArrayOffsetMeasuresTwoPositionsAndApplies) {
  std::vector<TPoint2d> images = {{640, 480}, {640, 480}};
  std::vector<TPoint2d> stages = {{10, 20}, {35.5, 18}};
  std::size_t next = 0;
  services.markImagePosition = [&]() -> std::optional<TPoint2d> {
    if (next >= images.size()) return std::nullopt;
    return images[next];
  };
  // Reading the stage moves on to the next pair, so the camera has to be read before it. After two
  // readings the camera has no result left, which produces the failure notice checked below.
  services.stagePosition = [&] { return stages[next++]; };
  TPoint2d pitch{};
  services.setArrayPitch = [&pitch](double x, double y) { pitch = {x, y}; };
  editing::SetArrayOffsetServices(services);
  std::unique_ptr<editing::CGetArrayOffsetDlg> dialog(editing::CreateArrayOffsetDialog(nullptr));
  dialog->show();
  Click(dialog.get(), 1334);
  Click(dialog.get(), 1335);
  Click(dialog.get(), 1376);
  Click(dialog.get(), 1024);
  EXPECT_DOUBLE_EQ(pitch.x, 25.5);
  EXPECT_DOUBLE_EQ(pitch.y, 2);
  Click(dialog.get(), 1334);
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.back(), "Mark recognize is failed");
  EXPECT_EQ(Find<QLineEdit>(dialog.get(), 2101)->text(), "10.000") << "the fields keep their values";
  // The installed callbacks refer to locals of this test, so they are replaced before those locals
  // go away.
  editing::SetArrayOffsetServices({});
}

// An expansion of 1 takes the width from 10 to 11, so 1 is the total growth and not the growth per
// side.
TEST_F(GeometryDialogsTest, ReduceExpandWidensInX) {
  Handle(DVDrill) rect = bench.Add({{-5, 2}, {5, 2}, {5, -2}, {-5, -2}, {-5, 2}});
  bench.selected = {rect};
  editing::CReduceExpandDlg dialog(services);
  dialog.show();
  Type(&dialog, 1056, "1");
  Click(&dialog, RE_BUTTON_X);
  const TBoundRect r = rect->GetOutsideRect(1);
  EXPECT_DOUBLE_EQ(r.fMaxX - r.fMinX, 11);
  EXPECT_EQ(bench.editor.Undo(), 1);
  EXPECT_DOUBLE_EQ(rect->GetOutsideRect(1).fMaxX, 5);
}

}  // namespace
