// Every whole-job transform of the View tab taken back and repeated on an opened board,
// in image mode and split into blocks: undo gives back exactly the job before it (the
// same contours in the same places and lists, the same blocks, the same cut marks and
// nothing extra on the canvas), and redo gives back the transformed job.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/cam/block.h"
#include "app/cam/drill.h"
#include "app/camfiles/job_data.h"
#include "app/editing/canvas_drills.h"
#include "app/res/view_commands.h"
#include "app/shell/app_layer_table.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_doc.h"
#include "app/shell/corvane_program.h"
#include "app/shell/corvane_view.h"
#include "app/shell/frame_ribbon.h"
#include "app/shell/main_frame.h"
#include "app/shell/program_test_fixture.h"

namespace {

using shell::test::WaitUntil;

// One item of the job: its text, with each coordinate as "#", and the coordinates.
struct TItem {
  // Text is compared exactly and numbers within a tolerance, so rounding passes while a change in
  // structure does not. The numbers are kept in the order in which they were written.
  std::string text;
  std::vector<double> numbers;
  TItem& operator<<(const std::string& s) {
    text += s;
    return *this;
  }
  // An int would convert to double and land here as well, so counts and flags go through
  // std::to_string to be compared exactly.
  TItem& operator<<(double v) {
    text += "#";
    numbers.push_back(v);
    return *this;
  }
};

void DescribeList(TItem& item, const DVVertexList& list) {
  for (const DVPolyVertex& v : list) {
    item << v.pt.x << "," << v.pt.y;
    // The sense of an arc goes into the text, so a reversed arc is a difference even where its
    // points and centre agree.
    if (v.IsArc()) item << " arc" + std::to_string(v.arc.nSense) + " " << v.arc.fCx << "," << v.arc.fCy;
    item << ";";
  }
}

// Gives one item per entry, labelled with its owner and its place in the list, so a contour that
// changed lists or order shows up as a difference even if its shape is right.
void DescribeContours(std::vector<TItem>& out, const std::string& owner, const DVContourList& list) {
  int k = 0;
  for (const Handle(GxEntity)& object : list) {
    TItem item;
    item << owner + " #" + std::to_string(++k) + ": ";
    Handle(DVDrill) drill = Handle(DVDrill)::DownCast(object);
    if (drill.IsNull()) {
      // An object of another type still gets an item, which keeps the numbering in step with the
      // list.
      item << "not a contour";
    } else {
      // Visibility is asked only for a contour that has an entity; without one, shown is 0.
      item << "marked=" + std::to_string(drill->m_bMarked) + " drawn=" + std::to_string(drill->m_hEntity != nullptr) +
                  " shown=" + std::to_string(drill->m_hEntity && IsDrillVisible(*drill)) + " outline=";
      DescribeList(item, drill->m_seqVertex);
      item << " centre line=";
      DescribeList(item, drill->m_seqCenterLine);
    }
    out.push_back(item);
  }
}

// The job as the machine would cut it and the operator sees it, one item per line.
std::vector<TItem> DescribeJob(CCorvaneProgram& program) {
  DVJobData& job = program.Doc().m_jobData;
  const DVBlockData& data = job.m_blockData;
  std::vector<TItem> out;
  TItem head;
  // Mode and grid counts are text and must match exactly, while the block size is stored as
  // coordinates.
  head << "mode " + std::to_string(job.m_nBlockMode) + " grid " + std::to_string(data.m_nRows) + "x" +
              std::to_string(data.m_nColumns) + " block "
       << data.m_fBlockWidth << "x" << data.m_fBlockHeight;
  out.push_back(head);
  int i = 0;
  for (const Handle(DVImage)& image : job.m_seqImages) {
    ++i;
    int l = 0;
    for (const Handle(DVLayer)& layer : image->m_seqLayers)
      DescribeContours(out, "image " + std::to_string(i) + " layer " + std::to_string(++l), layer->m_seqDrill);
  }
  int b = 0;
  for (const shared_ptr_s<DVBlock>& block : data.m_seqBlocks) {
    ++b;
    char id[32];
    // The address is part of the text, so undo and redo must bring back the same block objects and
    // not equal copies. Such descriptions can be compared only within one run of the program.
    std::snprintf(id, sizeof id, "%p", static_cast<const void*>(block.get()));
    TItem item;
    item << "block " + std::to_string(b) + " " + id + " row " + std::to_string(block->m_nRow) + " column " +
                std::to_string(block->m_nColumn) + " centre "
         << block->m_fCenterX << "," << block->m_fCenterY << " size " << block->m_fWidth << "x" << block->m_fHeight;
    out.push_back(item);
    DescribeContours(out, "block " + std::to_string(b), block->m_seqDrill);
  }
  // A missing free layer adds no items, so its appearing with contours in it changes the
  // description.
  if (!data.m_hFreeLayer.IsNull()) DescribeContours(out, "free", data.m_hFreeLayer->m_seqDrill);
  GxEngineHandle shown = ShownBlock(program.App().LayerTable().Window());
  TItem canvas;
  // Counts what the canvas holds regardless of the job's lists, so an entity left behind by a
  // transform is noticed although no list names it.
  canvas << "on the canvas " + std::to_string(CanvasDrills(shown, IsDrillUsable).size());
  out.push_back(canvas);
  return out;
}

std::string Show(const TItem& item) {
  std::string out;
  std::size_t n = 0;
  for (char ch : item.text) {
    if (ch == '#' && n < item.numbers.size()) {
      char number[40];
      std::snprintf(number, sizeof number, "%.9g", item.numbers[n++]);
      out += number;
    } else {
      out += ch;
    }
  }
  return out;
}

// The first item where two descriptions part (coordinates within a ten-thousandth of a
// micrometre), or "" when they are the same.
std::string FirstDifference(const std::vector<TItem>& expected, const std::vector<TItem>& actual) {
  // The common part is compared before the lengths, so the message names the item where the two
  // jobs part rather than just two counts.
  for (std::size_t i = 0; i < std::min(expected.size(), actual.size()); ++i) {
    // Equal counts of numbers are required here, because the loop below indexes both lists with
    // the same k.
    bool same = expected[i].text == actual[i].text && expected[i].numbers.size() == actual[i].numbers.size();
    // The loop stops at the first coordinate that is off. A NaN fails the <= test and therefore
    // counts as a difference, even against another NaN.
    for (std::size_t k = 0; same && k < expected[i].numbers.size(); ++k)
      same = std::fabs(expected[i].numbers[k] - actual[i].numbers[k]) <= 1e-7;
    if (!same) return "item " + std::to_string(i) + "\n expected " + Show(expected[i]) + "\n   actual " + Show(actual[i]);
  }
  if (expected.size() != actual.size())
    return std::to_string(expected.size()) + " items expected, " + std::to_string(actual.size()) + " found";
  return "";
}

struct TTransformCase {
  const char* name;
  int command;
  // The corner commands measure the selection; with nothing selected they would just show a notice
  // and leave the job unchanged.
  bool needsSelection;
  int angle;  // the Rotate... dialog's answer
};

// The cases run one after another on the same job, and each is undone before the next begins. The
// angle of 33 is no multiple of 90, so it covers a turn that the quarter-turn commands cannot
// give.
const TTransformCase kTransforms[] = {
    {"X mirror", 1804, false, 0},          {"Y mirror", 1805, false, 0},
    {"rotate 90", 1808, false, 0},         {"rotate 180", 1806, false, 0},
    {"rotate 270", 1807, false, 0},        {"rotate by 33", ID_POPUP_ROTATE_ANY, false, 33},
    {"zero top left", 1797, true, 0},      {"zero top right", 32914, true, 0},
    {"zero bottom left", 1799, true, 0},   {"zero bottom right", 1800, true, 0},
    {"zero centre", 1801, true, 0},
};

// The parameter says whether the opened board is split into blocks, so the one test body runs in
// both modes.
class JobTransformHistory : public shell::test::ProgramTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    options.showSplash = false;
    // Written before the test creates the program, so that the settings are in place when it
    // starts.
    shell::test::WriteFile(home / "GlobalPara.ini", std::string("[SYSTEM]\r\nAutoSplitBlock=") + (GetParam() ? "1" : "0") +
                                                        "\r\nTimeOutChangeOperater=1000000\r\nCheckProcessFinishHome=0\r\n");
  }
  void TearDown() override {
    // The frame must close without a question, as nobody would answer it and the test would hang.
    if (program) program->Frame().m_bExitWithoutAsking = 1;
    // The program goes before the base class cleans up, while what the fixture provides still
    // exists.
    program.reset();
    ProgramTest::TearDown();
  }
  // The operator's click on a button of the ribbon.
  void Click(int command) {
    QToolButton* button = program->Frame().Ribbon()->Button(command);
    ASSERT_NE(button, nullptr) << command;
    // A click on a disabled button would do nothing, and the failure would show up later as a job
    // that did not change.
    ASSERT_TRUE(button->isEnabled()) << command;
    QTest::mouseClick(button, Qt::LeftButton);
    // Lets queued events run before the caller reads the job.
    QCoreApplication::processEvents();
  }
  void Run(const TTransformCase& c) {
    if (c.needsSelection) Click(1795);  // "全选"
    if (c.command == ID_POPUP_ROTATE_ANY) {
      // The context menu's Rotate... asks the angle in a modal dialog.
      bool answered = false;
      // Queued before the command is sent, since Dispatch does not return while the modal dialog
      // is open; the timer fires inside the dialog's own event loop, fills in the angle and
      // accepts.
      QTimer::singleShot(0, [&answered, &c] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // Without a dialog the flag stays false, and the assertion after Dispatch reports it.
        if (!dialog) return;
        if (auto* edit = dialog->findChild<QLineEdit*>()) edit->setText(QString::number(c.angle));
        answered = true;
        dialog->accept();
      });
      program->View().Dispatch(c.command);
      ASSERT_TRUE(answered) << "the angle was not asked";
    } else {
      Click(c.command);
    }
  }

  // Members are destroyed in reverse order: first the program, then the installed clock, and last
  // the clock it refers to.
  platform::VirtualClock clock{1000};
  platform::ScopedClock installedClock{clock};
  std::unique_ptr<CCorvaneProgram> program;
};

TEST_P(JobTransformHistory, UndoGivesBackTheJobAndRedoTheTransformedOne) {
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  CMainFrame& frame = program->Frame();
  frame.resize(1400, 900);
  frame.show();
  const std::string gerber =
      (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
  ASSERT_EQ(program->OpenDocumentFile(gerber), 1);
  DVJobData& job = program->Doc().m_jobData;
  // Proves that the setting took effect: 2 is the mode with blocks, 1 the one without.
  ASSERT_EQ(job.m_nBlockMode, GetParam() ? 2 : 1);
  // Some contours cut, some not: the cut state must survive every step.
  int k = 0;
  // Contours 0, 3, 6 and so on are marked as cut and the rest are not.
  ForEachJobDrill(job, [&k](const Handle(DVDrill)& d) { d->m_bMarked = (k++ % 3 == 0) ? 1 : 0; });
  // More than three contours guarantee both states, with at least two marked: 0 and 3.
  ASSERT_GT(k, 3);

  for (const TTransformCase& c : kTransforms) {
    SCOPED_TRACE(c.name);
    const std::vector<TItem> before = DescribeJob(*program);
    Run(c);
    const std::vector<TItem> transformed = DescribeJob(*program);
    // Without this check a command that did nothing would pass the undo and redo comparisons.
    ASSERT_NE(FirstDifference(before, transformed), "") << "the command changed nothing";

    Click(1830);  // "撤销"
    EXPECT_EQ(FirstDifference(before, DescribeJob(*program)), "") << "undo";
    Click(1831);  // "重做"
    EXPECT_EQ(FirstDifference(transformed, DescribeJob(*program)), "") << "redo";
    // The second undo shows that a redone step can be taken back again, and it returns the job to
    // its start for the next case.
    Click(1830);
    EXPECT_EQ(FirstDifference(before, DescribeJob(*program)), "") << "undo after redo";
    // After a failure the job may no longer be the starting one, so further cases would report
    // misleading differences.
    if (HasFailure()) return;
  }
  // Two transforms in a row go back one at a time.
  const std::vector<TItem> start = DescribeJob(*program);
  Click(1804);
  const std::vector<TItem> mirrored = DescribeJob(*program);
  Click(1808);
  Click(1830);
  // The first undo must stop at the mirrored job; reaching the start here would mean that the two
  // commands had been joined into one step.
  EXPECT_EQ(FirstDifference(mirrored, DescribeJob(*program)), "");
  Click(1830);
  EXPECT_EQ(FirstDifference(start, DescribeJob(*program)), "");
  EXPECT_EQ(job.m_nBlockMode, GetParam() ? 2 : 1) << "the split stays";
}

INSTANTIATE_TEST_SUITE_P(Modes, JobTransformHistory, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           // Names the two runs in the test report; googletest accepts no spaces
                           // in such names.
                           return info.param ? std::string("SplitIntoBlocks") : std::string("ImageMode");
                         });

}  // namespace
