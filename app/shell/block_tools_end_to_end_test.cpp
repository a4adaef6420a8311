// The block tools as the operator reaches them on the ribbon's Block panel: the block
// sort works on the blocks of the last split, the block selection replaces its choice,
// the custom split orders and shows what it computed, and the locate-module deletion
// list carries its headings.

#include "app/factory/factory_services.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/cam/drill.h"
#include "app/cam/path_optimization.h"
#include "app/camfiles/job_data.h"
#include "app/editing/block_order.h"
#include "app/editing/canvas_drills.h"
#include "app/editing/manual_split.h"
#include "app/params/para_store.h"
#include "app/process/block_select_ctrl.h"
#include "app/res/string_table.h"
#include "app/res/view_commands.h"
#include "app/shell/app_layer_table.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_doc.h"
#include "app/shell/corvane_view.h"
#include "app/shell/core/message_ids.h"
#include "app/shell/core/message_port.h"
#include "app/shell/frame_status_bar.h"
#include "app/shell/frame_ribbon.h"
#include "app/shell/main_frame.h"
#include "app/shell/program_test_fixture.h"
#include "app/shell/dialog_registry.h"
#include "app/vision/dialogs/vision_dialogs.h"
#include "app/vision/locator.h"
#include "engine/api/vextral64.h"

namespace {

using shell::test::WaitUntil;

std::set<const DVBlock*> BlocksOf(const CCorvaneDoc& doc) {
  std::set<const DVBlock*> blocks;
  for (const auto& block : doc.m_jobData.m_blockData.m_seqBlocks) blocks.insert(block.get());
  return blocks;
}

// The job's usable contours of a block (not its border).
std::set<const DVDrill*> ContoursOf(const DVBlock& block) {
  std::set<const DVDrill*> drills;
  for (const Handle(GxEntity)& e : block.m_seqDrill) {
    Handle(DVDrill) drill = Handle(DVDrill)::DownCast(e);
    if (!drill.IsNull() && IsDrillUsable(*drill) && drill->m_nLayerId != 20) drills.insert(drill.get());
  }
  return drills;
}

// The bar's steps on their way to the main frame, each with the thread that reported
// it; passed on unchanged.
struct TWatchedFrame : IMessagePort {
  std::shared_ptr<IMessagePort> frame;
  std::vector<std::pair<int, int>> steps;
  bool foreign = false;
  std::thread::id gui = std::this_thread::get_id();
  bool Post(uint32_t id, uint64_t w, int64_t l) override { return frame->Post(id, w, l); }
  int64_t Send(uint32_t id, uint64_t w, int64_t l) override {
    if (id == WM_SET_PROGRESS) {
      steps.emplace_back(static_cast<int>(w), static_cast<int>(l));
      if (std::this_thread::get_id() != gui) foreign = true;
    }
    return frame->Send(id, w, l);
  }
};

// Each layer group of more than two contours is ordered on its own and runs its bar
// from 0 over its contours to the end; the bars' lengths are the blocks' groups of more
// than two contours, one by one.
void ExpectABarPerOrderedGroup(const std::vector<std::pair<int, int>>& steps, const DVJobData& job) {
  int orderings = 0;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const auto [done, total] = steps[i];
    if (done != 0) continue;
    ++orderings;
    EXPECT_GT(total, 2) << "only groups of more than two contours are ordered";
    std::size_t end = i + 1;
    while (end < steps.size() && steps[end].first >= 0) ++end;
    ASSERT_LT(end, steps.size()) << "every ordering ends its bar";
    EXPECT_EQ(steps[end], std::make_pair(-1, total));
    for (std::size_t k = i + 1; k < end; ++k) EXPECT_EQ(steps[k].second, total);
  }
  int ordered = 0;
  int expected = 0;
  for (const auto& block : job.m_blockData.m_seqBlocks) {
    std::map<int, int> groups;
    for (const Handle(GxEntity)& e : block->m_seqDrill) {
      if (Handle(DVDrill) d = Handle(DVDrill)::DownCast(e)) ++groups[d->m_nLayerIndex];
    }
    for (const auto& [index, size] : groups) expected += size > 2 ? size : 0;
  }
  for (const auto& [done, total] : steps) ordered += done == 0 ? total : 0;
  EXPECT_GE(orderings, 1);
  EXPECT_EQ(ordered, expected);
}

// Calls back at each paint a widget receives, before the widget paints.
class CPaintWatch : public QObject {
 public:
  CPaintWatch(QWidget* widget, std::function<void()> painted) : m_widget(widget), m_painted(std::move(painted)) {
    widget->installEventFilter(this);
  }
  ~CPaintWatch() override { m_widget->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == m_widget && event->type() == QEvent::Paint) m_painted();
    return QObject::eventFilter(watched, event);
  }

 private:
  QWidget* m_widget;
  std::function<void()> m_painted;
};

bool JobHasContours(const DVJobData& job) {
  for (const Handle(DVImage)& image : job.m_seqImages)
    for (const Handle(DVLayer)& layer : image->m_seqLayers)
      if (layer->m_seqDrill.Length() > 0) return true;
  return false;
}

class BlockToolsEndToEnd : public shell::test::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    options.showSplash = false;
    // The board is split when it is opened.
    shell::test::WriteFile(home / "GlobalPara.ini",
                           "[SYSTEM]\r\nAutoSplitBlock=1\r\nTimeOutChangeOperater=1000000\r\nCheckProcessFinishHome=0\r\n");
    ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    // Blocks small enough for the board to make a grid of several.
    std::string sys = shell::test::ReadFile(home / "PrefSys.ini");
    sys += "\r\n[SPLITBLOCK]\r\nBlockWidth=10\r\nBlockHeight=10\r\n";
    shell::test::WriteFile(home / "PrefSys.ini", sys);
  }
  void TearDown() override {
    if (program) program->Frame().m_bExitWithoutAsking = 1;
    program.reset();
    shell::test::KeepOffTheUsersConfig();
    ProgramTest::TearDown();
  }
  void StartWithBoard() {
    program = std::make_unique<CCorvaneProgram>(options);
    ASSERT_TRUE(program->Start());
    auto* factory = program->Frame().findChild<CFactoryServices*>();
    ASSERT_NE(factory, nullptr);
    ASSERT_TRUE(shell::test::LogInAsAdministrator(program->Frame()));
    const std::string gerber =
        (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
    ASSERT_EQ(program->OpenDocumentFile(gerber), 1);
    program->Frame().resize(1400, 900);
    program->Frame().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&program->Frame()));
    ASSERT_EQ(Job().m_nBlockMode, 2) << "split when opened";
  }
  DVJobData& Job() { return program->Doc().m_jobData; }
  void ClickRibbon(int id) {
    CFrameRibbon& ribbon = *program->Frame().Ribbon();
    QToolButton* button = ribbon.Button(id);
    ASSERT_NE(button, nullptr) << id;
    for (int i = 0; i < ribbon.count(); ++i)
      if (ribbon.widget(i)->isAncestorOf(button)) ribbon.setCurrentIndex(i);
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->isVisible(); }, 5000)) << id;
    QTest::mouseClick(button, Qt::LeftButton);
    QCoreApplication::processEvents();
  }
  QDialog* Dialog(int id) {
    auto* dialog = program->View().findChild<QDialog*>(QString::number(id));
    return dialog && dialog->isVisible() ? dialog : nullptr;
  }
  void Click(QWidget* root, const QString& name) {
    auto* button = root->findChild<QPushButton*>(name);
    ASSERT_NE(button, nullptr) << name.toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
    QCoreApplication::processEvents();
  }
  // The automatic split dialog's Split: the split is undone and made again.
  void SplitAgain() {
    ASSERT_NO_FATAL_FAILURE(ClickRibbon(ID_SPLITBLOCK));
    QDialog* split = Dialog(IDD_SPLIT_BLOCK);
    ASSERT_NE(split, nullptr);
    ASSERT_NO_FATAL_FAILURE(Click(split, "1"));
    ASSERT_EQ(Job().m_nBlockMode, 2);
  }
  std::set<const DVDrill*> Selected() {
    std::set<const DVDrill*> drills;
    for (const Handle(DVDrill)& d : SelectedCanvasDrills(ShownBlock(program->App().LayerTable().Window())))
      drills.insert(d.get());
    return drills;
  }

  platform::VirtualClock clock{1000};
  platform::ScopedClock installedClock{clock};
  std::unique_ptr<CCorvaneProgram> program;
};

TEST_F(BlockToolsEndToEnd, TheBlockSortWorksOnTheBlocksOfTheLastSplit) {
  ASSERT_NO_FATAL_FAILURE(StartWithBoard());
  const int count = Job().m_blockData.m_seqBlocks.Length();
  ASSERT_GE(count, 2) << "a board of several blocks";
  ASSERT_NO_FATAL_FAILURE(ClickRibbon(ID_BTN_MANUAL_BLOCK_SORT));
  QDialog* sort = Dialog(635);
  ASSERT_NE(sort, nullptr) << "the Block panel's Manual block sort opens the sort dialog";
  auto* notes = sort->findChild<QLabel*>("notes");
  ASSERT_NE(notes, nullptr);
  EXPECT_TRUE(notes->text().startsWith(QString::fromUtf8("注意事项：")));
  EXPECT_TRUE(notes->text().contains(QString::fromUtf8("5、紫色孔为手动排序块，绿色自动按弓字形排序。")));

  // A split of the same size while the dialog stays open: Reset takes the new blocks.
  const std::set<const DVBlock*> first = BlocksOf(program->Doc());
  CMarkLocator& locator = program->App().Locator();
  locator.m_bGlobalLocated1 = 1;
  ASSERT_NO_FATAL_FAILURE(SplitAgain());
  EXPECT_EQ(locator.m_bGlobalLocated1.load(), 0) << "the split rebuilds the mark list first";
  const std::set<const DVBlock*> second = BlocksOf(program->Doc());
  ASSERT_EQ(static_cast<int>(second.size()), count);
  ASSERT_NE(first, second) << "new blocks";
  ASSERT_NE(Dialog(635), nullptr);
  ASSERT_NO_FATAL_FAILURE(Click(sort, "1031"));
  EXPECT_EQ(BlocksOf(program->Doc()), second) << "Reset puts the kept list of this split into the job";

  // Once more, then the dialog shown again: a click orders this split's blocks.
  ASSERT_NO_FATAL_FAILURE(SplitAgain());
  const std::set<const DVBlock*> third = BlocksOf(program->Doc());
  sort->hide();
  ASSERT_NO_FATAL_FAILURE(ClickRibbon(ID_BTN_MANUAL_BLOCK_SORT));
  ASSERT_EQ(Dialog(635), sort);
  const DVBlockList kept = program->Doc().m_blockSnapshot;
  // The block grid in its numbering mode, shrunk to whole cells, every cell green.
  auto* grid = sort->findChild<CBlockSelectCtrl*>("2122");
  ASSERT_NE(grid, nullptr) << "the sort window shows the block grid";
  ASSERT_TRUE(grid->Grid().NumberingMode());
  const int columns = Job().m_blockData.m_nColumns, rows = Job().m_blockData.m_nRows;
  ASSERT_EQ(grid->Grid().Columns(), columns);
  ASSERT_EQ(grid->Grid().Rows(), rows);
  EXPECT_EQ(grid->width() % columns, 0) << grid->width();
  EXPECT_EQ(grid->height() % rows, 0) << grid->height();
  EXPECT_EQ(grid->Grid().GetCellColour(0, 0), grid_colour::kLeftOut);
  const QRect cell0 = grid->CellRect(0, 0);
  EXPECT_EQ(cell0.bottom(), grid->height() - 1) << "row 0 at the bottom";
  EXPECT_EQ(cell0.left(), 0) << "column 0 at the left";
  const QImage before = grid->grab().toImage();
  QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, cell0.center());
  QCoreApplication::processEvents();
  EXPECT_EQ(BlocksOf(program->Doc()), third) << "a click reorders the blocks of the last split only";
  EXPECT_EQ(Job().m_blockData.m_seqBlocks.First().get(), kept.First().get()) << "the clicked block comes cell0";
  // The others follow in the serpentine of the kept list: every second row backwards.
  std::vector<const DVBlock*> expected{kept.First().get()};
  for (int r = 0; r * columns < kept.Length(); ++r)
    for (int k = 0; k < columns; ++k) {
      const int position = r * columns + (r % 2 == 0 ? k : columns - 1 - k) + 1;
      if (position > 1 && position <= kept.Length()) expected.push_back(kept(position).get());
    }
  std::vector<const DVBlock*> order;
  for (const auto& block : Job().m_blockData.m_seqBlocks) order.push_back(block.get());
  EXPECT_EQ(order, expected);
  EXPECT_EQ(grid->Grid().GetCellColour(0, 0), grid_colour::kToProcess) << "a clicked cell is magenta";
  int chosen = 0, rest = 0;
  grid->Grid().CellNumbers(0, 0, &chosen, &rest);
  EXPECT_EQ(chosen, 1);
  // Its number is drawn from just left of the cell's middle to the right and down: no
  // ink of it in the cell's left half nor above its middle.
  const QImage after = grid->grab().toImage();
  int inked = 0, misplaced = 0;
  for (int x = cell0.left() + 2; x < cell0.right(); ++x)
    for (int y = cell0.top() + 2; y < cell0.bottom(); ++y) {
      if (qGray(after.pixel(x, y)) > 80) continue;
      ++inked;
      if (x < cell0.center().x() - 2 || y < cell0.center().y() - 2) ++misplaced;
    }
  EXPECT_GT(inked, 0) << "the number is drawn";
  EXPECT_EQ(misplaced, 0);
  EXPECT_NE(before, after);
}

// The automatic split orders each block's contours with the view's progress display:
// the status pane ends on the ordering's finished text once the blocks are ordered.
TEST_F(BlockToolsEndToEnd, TheSplitsPathOrderingReportsOnTheStatusBar) {
  ASSERT_NO_FATAL_FAILURE(StartWithBoard());
  ASSERT_EQ(program->App().Params().Settings.Info.PathOpt.Get(), 1) << "the data root orders the paths";
  CFrameStatusBar& bar = *program->Frame().StatusBarEx();
  bar.SetElementText(0, QString());
  auto watched = std::make_shared<TWatchedFrame>();
  watched->frame = MessageWindowPort(MessageWindow::MainFrame);
  ASSERT_NE(watched->frame, nullptr);
  {
    ScopedMessageWindow watching(MessageWindow::MainFrame, watched);
    ASSERT_NO_FATAL_FAILURE(SplitAgain());
  }
  EXPECT_EQ(bar.ElementText(0).toStdString(), PathOrderedText());
  EXPECT_FALSE(watched->foreign) << "the split and its ordering report on the window's thread";
  ExpectABarPerOrderedGroup(watched->steps, Job());
}

// A board split as it is opened orders its blocks' contours with the same reports: the
// operator sees the ordering's texts and bar painted on the status bar while the open
// runs, from the window's thread, and the canvas still takes no paint before the board
// is drawn whole.
TEST_F(BlockToolsEndToEnd, TheOpensSplitPaintsItsPathOrderingOnTheStatusBar) {
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  ASSERT_EQ(program->App().Params().GlobalPara.Info.AutoSplitBlock.Get(), 1) << "the data root splits an open";
  ASSERT_EQ(program->App().Params().Settings.Info.PathOpt.Get(), 1) << "the data root orders the paths";
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program->Frame()));
  program->Frame().resize(1400, 900);
  program->Frame().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&program->Frame()));
  QCoreApplication::processEvents();
  CFrameStatusBar& bar = *program->Frame().StatusBarEx();
  QLabel* textPane = bar.Element(0);
  ASSERT_NE(textPane, nullptr);
  auto* progressBox = bar.findChild<QWidget*>("ProgressBox");
  ASSERT_NE(progressBox, nullptr);
  QWidget* canvas = shell::test::EngineWidget(program->View());
  ASSERT_NE(canvas, nullptr);

  // What the operator sees: the pane's text and the bar's text at each of their paints,
  // and the canvas's paints once the board's contours are in the job.
  bool opening = false;
  std::vector<std::string> paneTexts, barTexts;
  int canvasPaints = 0;
  CPaintWatch paneWatch(textPane, [&] {
    if (opening) paneTexts.push_back(textPane->text().toStdString());
  });
  CPaintWatch barWatch(progressBox, [&] {
    if (opening) barTexts.push_back(bar.ProgressText().toStdString());
  });
  CPaintWatch canvasWatch(canvas, [&] {
    if (opening && JobHasContours(Job())) ++canvasPaints;
  });
  auto watched = std::make_shared<TWatchedFrame>();
  watched->frame = MessageWindowPort(MessageWindow::MainFrame);
  ASSERT_NE(watched->frame, nullptr);
  {
    ScopedMessageWindow watching(MessageWindow::MainFrame, watched);
    opening = true;
    const std::string gerber =
        (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
    ASSERT_EQ(program->OpenDocumentFile(gerber), 1);
    opening = false;
  }
  ASSERT_EQ(Job().m_nBlockMode, 2) << "split when opened";
  EXPECT_FALSE(watched->foreign) << "the ordering reports on the window's thread";
  ExpectABarPerOrderedGroup(watched->steps, Job());

  // The texts were painted as they came, the finished text last.
  const auto painted = [&paneTexts](const std::string& text) {
    return std::find(paneTexts.begin(), paneTexts.end(), text) != paneTexts.end();
  };
  EXPECT_TRUE(painted(PathOrderingText())) << "the ordering's text is painted during the open";
  EXPECT_TRUE(painted(PathOrderedText())) << "and its finished text";
  EXPECT_EQ(textPane->text().toStdString(), PathOrderedText());
  // The bar was painted running and ended on its finished text.
  const std::string finished = res::SelectLangText(res::InterfaceLanguage(), "完成", "Finished", "完成");
  EXPECT_TRUE(std::any_of(barTexts.begin(), barTexts.end(), [&](const std::string& t) { return t != finished; }))
      << "the bar is painted while it runs";
  ASSERT_FALSE(barTexts.empty());
  EXPECT_EQ(barTexts.back(), finished);
  EXPECT_EQ(canvasPaints, 0) << "the status bar's paints painted the half-drawn board";

  // The canvas shows the board with the next paint.
  opening = true;
  EXPECT_TRUE(WaitUntil([&] { return canvasPaints > 0; }, 5000));
  opening = false;
}

TEST_F(BlockToolsEndToEnd, ApplyingABlockChoiceReplacesTheSelection) {
  ASSERT_NO_FATAL_FAILURE(StartWithBoard());
  const DVBlockData& data = Job().m_blockData;
  ASSERT_GE(data.m_seqBlocks.Length(), 2);
  ASSERT_GE(data.m_nColumns * data.m_nRows, 2);
  ASSERT_NO_FATAL_FAILURE(ClickRibbon(ID_BTN_SEL_BLOCK));
  QDialog* select = Dialog(543);
  ASSERT_NE(select, nullptr) << "the Block panel's Select block opens the block selection";
  auto* a = select->findChild<QPushButton*>("cell0_0");
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->styleSheet().contains("0, 255, 0")) << "cells start green";
  const QString otherName = data.m_nColumns >= 2 ? "cell1_0" : "cell0_1";
  auto* b = select->findChild<QPushButton*>(otherName);
  ASSERT_NE(b, nullptr);

  // The blocks of the two cells in the stored cut order.
  const int order = program->App().Params().Settings.Info.CutOrder.Get();
  const int posA = BlockPositionOfCell(0, 0, data.m_nColumns, data.m_nRows, order);
  const int posB = data.m_nColumns >= 2 ? BlockPositionOfCell(1, 0, data.m_nColumns, data.m_nRows, order)
                                        : BlockPositionOfCell(0, 1, data.m_nColumns, data.m_nRows, order);
  ASSERT_GT(posA, 0);
  ASSERT_GT(posB, 0);
  const std::set<const DVDrill*> ofA = ContoursOf(*data.m_seqBlocks(posA));
  const std::set<const DVDrill*> ofB = ContoursOf(*data.m_seqBlocks(posB));
  ASSERT_FALSE(ofA.empty());
  ASSERT_FALSE(ofB.empty());

  ASSERT_NO_FATAL_FAILURE(Click(select, "cell0_0"));
  EXPECT_TRUE(a->styleSheet().contains("255, 0, 255")) << "a chosen cell is magenta";
  ASSERT_NO_FATAL_FAILURE(Click(select, "1024"));
  EXPECT_EQ(Selected(), ofA);

  // The other cell instead: the first block's contours leave the selection.
  ASSERT_NO_FATAL_FAILURE(Click(select, "cell0_0"));
  EXPECT_TRUE(a->styleSheet().contains("0, 255, 0"));
  ASSERT_NO_FATAL_FAILURE(Click(select, otherName));
  ASSERT_NO_FATAL_FAILURE(Click(select, "1024"));
  EXPECT_EQ(Selected(), ofB) << "Apply starts from nothing selected";
}

TEST_F(BlockToolsEndToEnd, TheCustomSplitOrdersTheBlocksShowsItsAllowancesAndForgetsOldMarks) {
  ASSERT_NO_FATAL_FAILURE(StartWithBoard());
  ASSERT_NO_FATAL_FAILURE(ClickRibbon(1830));
  ASSERT_EQ(Job().m_nBlockMode, 1) << "the opening split undone";
  ASSERT_NO_FATAL_FAILURE(ClickRibbon(ID_BTN_CUSTOM_SPLIT));
  QDialog* custom = Dialog(621);
  ASSERT_NE(custom, nullptr) << "the Block panel's Custom split opens the custom split";

  // Offset opens the view's copy and offset dialog.
  auto* offset = custom->findChild<QPushButton*>("2621");
  ASSERT_NE(offset, nullptr) << "the Offset button";
  EXPECT_EQ(offset->text(), QString::fromUtf8(res::SelectLangText(res::InterfaceLanguage(), "平移", "Offset", "平移")));
  ASSERT_NO_FATAL_FAILURE(Click(custom, "2621"));
  QDialog* copyOffset = Dialog(259);
  ASSERT_NE(copyOffset, nullptr) << "Offset opens the data offset dialog";
  copyOffset->hide();

  // The pre-split grid read back into the lists.
  ASSERT_NO_FATAL_FAILURE(Click(custom, "2620"));
  ASSERT_NO_FATAL_FAILURE(Click(custom, "2067"));
  auto* xs = custom->findChild<QComboBox*>("2512");
  auto* ys = custom->findChild<QComboBox*>("2513");
  ASSERT_GE(xs->count(), 2);
  ASSERT_GE(ys->count(), 2);
  auto widest = [](QComboBox* list) {
    double gap = -1e300;
    for (int i = 0; i + 1 < list->count(); ++i) gap = std::max(gap, list->itemText(i + 1).toDouble() - list->itemText(i).toDouble());
    return gap;
  };
  const auto& device = program->App().Params().DevicePara.Info;
  const double overlap = custom->findChild<QLineEdit*>("32887")->text().toDouble();
  char lr[32];
  char tb[32];
  std::snprintf(lr, sizeof lr, "%.3f", device.MaxBlockWidth.Get() - overlap - widest(xs));
  std::snprintf(tb, sizeof tb, "%.3f", device.MaxBlockHeight.Get() - overlap - widest(ys));
  ASSERT_NE(std::string(lr), "2.480") << "an allowance other than the initial one";

  // A located mark of the unsplit job.
  CMarkLocator& locator = program->App().Locator();
  locator.m_bGlobalLocated1 = 1;
  ASSERT_NO_FATAL_FAILURE(Click(custom, "1"));
  ASSERT_EQ(Job().m_nBlockMode, 2) << "split";
  EXPECT_EQ(locator.m_bGlobalLocated1.load(), 0) << "the mark list is rebuilt before the split";
  EXPECT_EQ(custom->findChild<QLineEdit*>("1318")->text().toStdString(), lr);
  EXPECT_EQ(custom->findChild<QLineEdit*>("1316")->text().toStdString(), tb);

  // Every block's contours are in cutting order: ordering them again changes nothing.
  std::vector<std::vector<const GxEntity*>> before;
  int ordered = 0;
  for (const auto& block : Job().m_blockData.m_seqBlocks) {
    before.emplace_back();
    for (const Handle(GxEntity)& e : block->m_seqDrill) before.back().push_back(e.get());
    ordered += block->m_seqDrill.Length() > 2;
  }
  ASSERT_GT(ordered, 0) << "a block with contours to order";
  OrderBlockContours(Job(), program->App().LayerTable().CountVisibleLayers(), nullptr);
  int i = 0;
  for (const auto& block : Job().m_blockData.m_seqBlocks) {
    std::vector<const GxEntity*> after;
    for (const Handle(GxEntity)& e : block->m_seqDrill) after.push_back(e.get());
    EXPECT_EQ(after, before[i]) << "block " << i + 1;
    ++i;
  }

  // The block sort starts from these blocks.
  ASSERT_NO_FATAL_FAILURE(ClickRibbon(ID_BTN_MANUAL_BLOCK_SORT));
  QDialog* sort = Dialog(635);
  ASSERT_NE(sort, nullptr);
  const std::set<const DVBlock*> blocks = BlocksOf(program->Doc());
  ASSERT_NO_FATAL_FAILURE(Click(sort, "1031"));
  EXPECT_EQ(BlocksOf(program->Doc()), blocks) << "Reset keeps the custom split's blocks";
}

// With stitching avoided, the custom split keeps contours that cross a split line
// whole in one block and shows them in colour 220, as the automatic split does.
TEST_F(BlockToolsEndToEnd, TheCustomSplitShowsContoursKeptWholeInColour220) {
  std::string sys = shell::test::ReadFile(home / "PrefSys.ini");
  sys += "AvoidSpliceEnabled=1\r\n";
  shell::test::WriteFile(home / "PrefSys.ini", sys);
  ASSERT_NO_FATAL_FAILURE(StartWithBoard());
  ASSERT_NO_FATAL_FAILURE(ClickRibbon(1830));
  ASSERT_EQ(Job().m_nBlockMode, 1) << "the opening split undone";
  ASSERT_NO_FATAL_FAILURE(ClickRibbon(ID_BTN_CUSTOM_SPLIT));
  QDialog* custom = Dialog(621);
  ASSERT_NE(custom, nullptr);
  ASSERT_NO_FATAL_FAILURE(Click(custom, "2620"));
  ASSERT_NO_FATAL_FAILURE(Click(custom, "2067"));
  ASSERT_NO_FATAL_FAILURE(Click(custom, "1"));
  ASSERT_EQ(Job().m_nBlockMode, 2) << "split";
  int whole = 0;
  for (const auto& block : Job().m_blockData.m_seqBlocks)
    for (const DVDrill* drill : ContoursOf(*block)) whole += drill->m_nColor == 220;
  EXPECT_GT(whole, 0) << "no contour kept whole is shown in colour 220";
}

TEST_F(BlockToolsEndToEnd, TheLocateModuleDeletionListCarriesItsHeadings) {
  ASSERT_NO_FATAL_FAILURE(StartWithBoard());
  shared_ptr_s<DVLocateModule> module(new DVLocateModule());
  module->nNumber = 1;
  Job().m_blockData.m_seqLocateModules.Append(module);
  ASSERT_NO_FATAL_FAILURE(ClickRibbon(ID_BTN_ENTEREXITLOCATEMODULE));
  QStringList headers;
  QString label;
  int rows = -1;
  bool shown = false;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    shown = dialog->objectName() == "248";
    if (auto* list = dialog->findChild<QTableWidget*>("list")) {
      for (int c = 0; c < list->columnCount(); ++c)
        if (QTableWidgetItem* h = list->horizontalHeaderItem(c)) headers << h->text();
      rows = list->rowCount();
    }
    if (auto* text = dialog->findChild<QLabel*>("label")) label = text->text();
    dialog->reject();
  });
  ASSERT_NO_FATAL_FAILURE(ClickRibbon(ID_BTN_DELETELOCATEMODULE));
  ASSERT_TRUE(shown) << "the ribbon's Delete locate module opens the deletion dialog";
  EXPECT_EQ(rows, 1);
  ASSERT_EQ(headers.size(), 3);
  EXPECT_EQ(headers[0], QString::fromUtf8(res::SelectLangText(res::InterfaceLanguage(), "序号", "No.", "序號")));
  EXPECT_FALSE(headers[1].isEmpty());
  EXPECT_FALSE(headers[2].isEmpty());
  EXPECT_FALSE(label.isEmpty());
}

TEST_F(BlockToolsEndToEnd, TheSplitDialogsCarryTheirGroupsAndNotes) {
  ASSERT_NO_FATAL_FAILURE(StartWithBoard());
  ASSERT_NO_FATAL_FAILURE(ClickRibbon(ID_BTN_REESPLITBLOCK));
  QDialog* free = Dialog(245);
  ASSERT_NE(free, nullptr) << "the Tool panel's Free Split block opens the free split";
  auto* note = free->findChild<QLabel*>("note");
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->text(), QString::fromUtf8("注：适用于孔少，切割次数多，对品质要求高的情况！"));
  free->hide();

  ASSERT_NO_FATAL_FAILURE(ClickRibbon(ID_BTN_MANUAL_BLOCK));
  QDialog* manual = Dialog(541);
  ASSERT_NE(manual, nullptr) << "the Block panel's Manual block opens the manual split";
  auto* single = manual->findChild<QGroupBox*>("single");
  auto* grid = manual->findChild<QGroupBox*>("grid");
  ASSERT_NE(single, nullptr);
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(single->title(), QString::fromUtf8("单个添加块"));
  EXPECT_NE(single->findChild<QPushButton*>("1376"), nullptr) << "add to block in the single half";
  EXPECT_NE(grid->findChild<QPushButton*>("2067"), nullptr) << "one-key split in the grid half";
}

TEST_F(BlockToolsEndToEnd, TheRegularFigureSizesAreCheckedAgainstTheBlockLimits) {
  ASSERT_NO_FATAL_FAILURE(StartWithBoard());
  ASSERT_NO_FATAL_FAILURE(ClickRibbon(ID_SPLITBLOCK));
  QDialog* split = Dialog(IDD_SPLIT_BLOCK);
  ASSERT_NE(split, nullptr);
  auto* group = split->findChild<QPushButton*>("1286");
  ASSERT_NE(group, nullptr);
  EXPECT_FALSE(group->isEnabled()) << "the group is measured after the base figure";

  // One small pad of the board, below the minimum block size.
  Handle(DVDrill) pad;
  for (const auto& block : Job().m_blockData.m_seqBlocks)
    for (const Handle(GxEntity)& e : block->m_seqDrill) {
      Handle(DVDrill) d = Handle(DVDrill)::DownCast(e);
      if (pad.IsNull() && !d.IsNull() && IsDrillUsable(*d) && d->m_nLayerId != 20) pad = d;
    }
  ASSERT_FALSE(pad.IsNull());
  const TBoundRect r = pad->GetOutsideRect(1);
  const auto& device = program->App().Params().DevicePara.Info;
  ASSERT_LT(r.fMaxX - r.fMinX, device.MinBlockWidth.Get());
  ASSERT_EQ(gxBlockSelectEnt(ShownBlock(program->App().LayerTable().Window()), pad->m_hEntity, 1), 1);
  const std::size_t before = prompts.Prompts().size();
  ASSERT_NO_FATAL_FAILURE(Click(split, "1284"));
  EXPECT_TRUE(group->isEnabled());
  ASSERT_EQ(prompts.Prompts().size(), before + 1) << "the operator is told the figure is too small";
  char minima[64];
  std::snprintf(minima, sizeof minima, "%f mm", device.MinBlockWidth.Get());
  EXPECT_NE(prompts.Prompts().back().text.find(minima), std::string::npos) << prompts.Prompts().back().text;
  char width[32];
  std::snprintf(width, sizeof width, "%.3f", r.fMaxX - r.fMinX);
  EXPECT_EQ(split->findChild<QLineEdit*>("1276")->text().toStdString(), width) << "the value stays";
}

TEST_F(BlockToolsEndToEnd, TheFreeSplitGivesEverySelectedContourABlockThatTheSortKeeps) {
  ASSERT_NO_FATAL_FAILURE(StartWithBoard());
  ASSERT_NO_FATAL_FAILURE(ClickRibbon(1830));
  ASSERT_EQ(Job().m_nBlockMode, 1) << "the opening split undone";
  ASSERT_NO_FATAL_FAILURE(ClickRibbon(ID_BTN_ALLSEL));
  const std::size_t selected = Selected().size();
  ASSERT_GT(selected, 1u);
  ASSERT_NO_FATAL_FAILURE(ClickRibbon(ID_BTN_REESPLITBLOCK));
  QDialog* free = Dialog(245);
  ASSERT_NE(free, nullptr);
  ASSERT_NO_FATAL_FAILURE(Click(free, "1"));
  ASSERT_EQ(Job().m_nBlockMode, 2) << "split";
  EXPECT_FALSE(free->isVisible()) << "a done split closes the dialog";
  int holding = 0;
  for (const auto& block : Job().m_blockData.m_seqBlocks) holding += !ContoursOf(*block).empty();
  EXPECT_GT(holding, 1) << "a block per contour, blocks sharing a centre merged";
  EXPECT_EQ(program->Doc().m_blockSnapshot.Length(), Job().m_blockData.m_seqBlocks.Length());

  // The block sort starts from the free split's blocks.
  const std::set<const DVBlock*> blocks = BlocksOf(program->Doc());
  ASSERT_NO_FATAL_FAILURE(ClickRibbon(ID_BTN_MANUAL_BLOCK_SORT));
  QDialog* sort = Dialog(635);
  ASSERT_NE(sort, nullptr);
  ASSERT_NO_FATAL_FAILURE(Click(sort, "1031"));
  EXPECT_EQ(BlocksOf(program->Doc()), blocks);
}

TEST_F(BlockToolsEndToEnd, AManualBlockAroundTheSelectionIsMadeAndTakenBack) {
  ASSERT_NO_FATAL_FAILURE(StartWithBoard());
  ASSERT_NO_FATAL_FAILURE(ClickRibbon(1830));
  ASSERT_EQ(Job().m_nBlockMode, 1) << "the opening split undone";
  ASSERT_NO_FATAL_FAILURE(ClickRibbon(ID_BTN_MANUAL_BLOCK));
  QDialog* manual = Dialog(541);
  ASSERT_NE(manual, nullptr);
  // One contour of the board, within the largest block.
  Handle(DVDrill) pad;
  for (const Handle(DVDrill)& d : CanvasDrills(ShownBlock(program->App().LayerTable().Window()), IsDrillUsable))
    if (pad.IsNull() && d->m_nLayerId >= 8 && d->m_nLayerId <= 19) pad = d;
  ASSERT_FALSE(pad.IsNull());
  ASSERT_EQ(gxBlockSelectEnt(ShownBlock(program->App().LayerTable().Window()), pad->m_hEntity, 1), 1);
  ASSERT_NO_FATAL_FAILURE(Click(manual, "1376"));
  ASSERT_EQ(Job().m_nBlockMode, 2);
  ASSERT_EQ(Job().m_blockData.m_seqBlocks.Length(), 1);
  EXPECT_EQ(ContoursOf(*Job().m_blockData.m_seqBlocks(1)), std::set<const DVDrill*>{pad.get()});
  EXPECT_EQ(program->View().JobContext().state.bManualSplit, 1);
  // The unsplit drawing was kept beside the program, as the DXF that Save As gives the
  // job, with the board's contours in it.
  {
    std::ifstream kept(program->App().ProgramDir() / "Verarirovo.vod", std::ios::binary);
    ASSERT_TRUE(kept.good()) << "no unsplit drawing kept";
    const std::string text((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("SECTION"), std::string::npos);
    EXPECT_NE(text.find("ENTITIES"), std::string::npos);
    EXPECT_NE(text.find("LWPOLYLINE"), std::string::npos);
  }
  ASSERT_NO_FATAL_FAILURE(Click(manual, "1377"));
  EXPECT_EQ(Job().m_nBlockMode, 1) << "undo of the only block";
  EXPECT_EQ(program->View().JobContext().state.bManualSplit, 0);
}

// The manual split's mark belongs to the job it split: the next job opened is split by
// the program itself, and its blocks are mirrored as any others.
TEST_F(BlockToolsEndToEnd, AJobOpenedAfterAManualSplitMirrorsItsBlocks) {
  ASSERT_NO_FATAL_FAILURE(StartWithBoard());
  ASSERT_NO_FATAL_FAILURE(ClickRibbon(1830));
  ASSERT_NO_FATAL_FAILURE(ClickRibbon(ID_BTN_MANUAL_BLOCK));
  QDialog* manual = Dialog(541);
  ASSERT_NE(manual, nullptr);
  Handle(DVDrill) pad;
  for (const Handle(DVDrill)& d : CanvasDrills(ShownBlock(program->App().LayerTable().Window()), IsDrillUsable))
    if (pad.IsNull() && d->m_nLayerId >= 8 && d->m_nLayerId <= 19) pad = d;
  ASSERT_FALSE(pad.IsNull());
  ASSERT_EQ(gxBlockSelectEnt(ShownBlock(program->App().LayerTable().Window()), pad->m_hEntity, 1), 1);
  ASSERT_NO_FATAL_FAILURE(Click(manual, "1376"));
  ASSERT_EQ(program->View().JobContext().state.bManualSplit, 1);
  manual->hide();
  const std::string gerber =
      (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
  program->Doc().m_bModified = 0;
  ASSERT_EQ(program->OpenDocumentFile(gerber), 1);
  ASSERT_EQ(Job().m_nBlockMode, 2) << "split when opened";
  // Mirrored, the grid's blocks change places.
  const auto order = [this] {
    std::vector<const DVBlock*> blocks;
    for (const auto& block : Job().m_blockData.m_seqBlocks) blocks.push_back(block.get());
    return blocks;
  };
  const auto before = order();
  const size_t prompted = prompts.Prompts().size();
  ASSERT_NO_FATAL_FAILURE(ClickRibbon(ID_BTN_MIRROR_Y));
  for (size_t i = prompted; i < prompts.Prompts().size(); ++i)
    EXPECT_EQ(prompts.Prompts()[i].text.find("手动分块"), std::string::npos) << prompts.Prompts()[i].text;
  EXPECT_NE(order(), before) << "the blocks were not mirrored";
}

// The split dialog's options count for the split that Split starts: ticked, avoid
// stitching keeps more contours that reach over a border whole (colour 220) than the
// split without it.
TEST_F(BlockToolsEndToEnd, TheSplitUsesTheOptionsTickedForIt) {
  ASSERT_NO_FATAL_FAILURE(StartWithBoard());
  auto wholeContours = [this] {
    int whole = 0;
    for (const auto& block : Job().m_blockData.m_seqBlocks)
      for (const DVDrill* d : ContoursOf(*block)) whole += d->m_nColor == 220;
    return whole;
  };
  const TSettingsInfo& settings = program->App().Params().Settings.Info;
  ASSERT_EQ(settings.AvoidSpliceEnabled.Get(), 0) << "the opening split stitched";
  int whole[2] = {0, 0};
  for (const bool avoid : {false, true}) {
    SCOPED_TRACE(avoid);
    ASSERT_NO_FATAL_FAILURE(ClickRibbon(ID_SPLITBLOCK));
    QDialog* split = Dialog(IDD_SPLIT_BLOCK);
    ASSERT_NE(split, nullptr);
    auto* box = split->findChild<QCheckBox*>("1301");
    ASSERT_NE(box, nullptr);
    box->setChecked(avoid);
    ASSERT_NO_FATAL_FAILURE(Click(split, "1"));
    ASSERT_EQ(Job().m_nBlockMode, 2);
    EXPECT_EQ(settings.AvoidSpliceEnabled.Get(), avoid ? 1 : 0);
    whole[avoid ? 1 : 0] = wholeContours();
  }
  EXPECT_GT(whole[1], whole[0]) << "the split ticked to avoid stitching kept more contours whole";
}

// The split that follows opening a board keeps the unsplit drawing; Save As gives it
// to the job as its {job}.dxf, from which the job can be split again once reopened.
TEST_F(BlockToolsEndToEnd, TheSplitOnOpeningKeepsTheUnsplitDrawingForTheJob) {
  ASSERT_NO_FATAL_FAILURE(StartWithBoard());
  const std::filesystem::path kept = program->App().ProgramDir() / "Verarirovo.vod";
  {
    std::ifstream file(kept, std::ios::binary);
    ASSERT_TRUE(file.good()) << "no unsplit drawing kept";
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("ENTITIES"), std::string::npos);
    EXPECT_NE(text.find("LWPOLYLINE"), std::string::npos) << "the board's contours";
  }
  const std::filesystem::path job = home / "board.cvn";
  prompts.ScriptFileName(job.string());
  program->Doc().OnSaveJobAs();
  ASSERT_TRUE(std::filesystem::exists(job));
  EXPECT_TRUE(std::filesystem::exists(home / "board.dxf")) << "the job's unsplit drawing";
}

}  // namespace

namespace {

// The order an operator takes with the add-to-module window: holes selected on the
// canvas, the module colour picked on the swatch, then "Add sel drills". Picking the
// colour sets the module colour alone: the selected holes keep their colours and stay
// selected, so the add gives them the module in the colour picked. Cancel in the colour
// box keeps everything as it was.
TEST_F(BlockToolsEndToEnd, PickingTheModuleColourKeepsTheSelectedHolesAsTheyAre) {
  ASSERT_NO_FATAL_FAILURE(StartWithBoard());
  ASSERT_NO_FATAL_FAILURE(ClickRibbon(ID_BTN_ENTEREXITLOCATEMODULE));
  ASSERT_NO_FATAL_FAILURE(ClickRibbon(ID_ADDTOLOCATEMODULE));
  auto* add = dynamic_cast<CAddToLocateModuleDlg*>(program->View().Dialogs().Find("CAddToLocateModuleDlg"));
  ASSERT_NE(add, nullptr);
  ASSERT_TRUE(add->isVisible());
  auto* swatch = add->findChild<QLabel*>("1369");
  ASSERT_NE(swatch, nullptr);
  const int proposed = add->ModuleColour();
  ASSERT_NE(proposed, 30);

  ASSERT_NO_FATAL_FAILURE(ClickRibbon(shell::test::kSelectAllButton));
  GxEngineHandle window = program->App().LayerTable().Window();
  GxEngineHandle block = ShownBlock(window);
  const std::set<const DVDrill*> holes = Selected();
  ASSERT_GE(holes.size(), 2u) << "the board's holes are selected";
  std::map<const DVDrill*, int> canvasColours;
  for (const DVDrill* d : holes) canvasColours[d] = gxPropGetInt(d->m_hEntity, GXP_ENT_COLOR);
  const auto expectHolesAsBefore = [&](const char* when) {
    EXPECT_EQ(SelectionCount(block), static_cast<int>(holes.size())) << when;
    EXPECT_EQ(Selected(), holes) << when << ": the holes stay selected";
    for (const DVDrill* d : holes)
      EXPECT_EQ(gxPropGetInt(d->m_hEntity, GXP_ENT_COLOR), canvasColours[d]) << when << ": a hole was painted";
  };
  // The engine's colour box, answered with the colour or cancelled.
  const auto pick = [&](const QString& colour, const char* button) {
    bool answered = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
      QWidget* box = QApplication::activeModalWidget();
      if (!box || box == add) return;
      if (!box->findChild<QLineEdit*>("113")) {
        // Any other box would hold the click for ever.
        ADD_FAILURE() << "an unexpected box \"" << box->windowTitle().toStdString() << "\" opened";
        if (auto* dialog = qobject_cast<QDialog*>(box)) dialog->reject();
        return;
      }
      timer.stop();
      if (!colour.isEmpty()) box->findChild<QLineEdit*>("113")->setText(colour);
      QTest::mouseClick(box->findChild<QPushButton*>(button), Qt::LeftButton);
      answered = true;
    });
    timer.start(10);
    QTest::mouseClick(swatch, Qt::LeftButton);
    timer.stop();
    QCoreApplication::processEvents();
    return answered;
  };

  ASSERT_TRUE(pick("30", "2")) << "the swatch opened no colour box";
  EXPECT_EQ(add->ModuleColour(), proposed) << "Cancel keeps the module colour";
  expectHolesAsBefore("after Cancel");

  ASSERT_TRUE(pick("30", "1")) << "the swatch opened no colour box";
  EXPECT_EQ(add->ModuleColour(), 30) << "the colour picked is the module's";
  int r = 0, g = 0, b = 0;
  gxColorGetPalette(30, &r, &g, &b);
  const QImage shown = swatch->grab().toImage();
  EXPECT_EQ(QColor(shown.pixel(shown.width() / 2, shown.height() / 2)), QColor(r, g, b)) << "the swatch shows it";
  expectHolesAsBefore("after the pick");

  auto* addSelected = add->findChild<QPushButton*>("1");
  if (addSelected->isHidden()) addSelected = add->findChild<QPushButton*>("2634");
  QTest::mouseClick(addSelected, Qt::LeftButton);
  QCoreApplication::processEvents();
  ASSERT_EQ(Job().m_blockData.m_seqLocateModules.Length(), 1) << "Add sel drills made no module";
  EXPECT_EQ(Job().m_blockData.m_seqLocateModules.First()->nNumber, 2);
  EXPECT_EQ(Job().m_blockData.m_seqLocateModules.First()->nColor, 30);
  for (const DVDrill* d : holes) {
    EXPECT_EQ(d->m_nLocateModule, 2);
    if (d->m_nLayerId != 7) {
      EXPECT_EQ(d->m_nColor, 30);
      EXPECT_EQ(gxPropGetInt(d->m_hEntity, GXP_ENT_COLOR), 30) << "the canvas shows the module colour";
    }
  }
}

}  // namespace
