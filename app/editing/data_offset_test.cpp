/*
 * Checks the shifting, copying and turning of contours with small coordinates whose results can be
 * worked out by hand. Where a job is needed, a tool bench supplies the job, the selection, the
 * undo editor and the recorded notices and log lines. A case fills bench.selected, calls a
 * function with bench.tools and reads the effect through the contour handles it kept. Cases that
 * switch the interface language hold a scope object, so the setting does not carry over into later
 * tests.
 */
#include "app/editing/data_offset.h"

#include <gtest/gtest.h>

#include "app/cam/block.h"
#include "app/editing/job_tools_test_support.h"
#include "app/editing/language_scope_test_support.h"
#include "app/res/string_table.h"

namespace {

using tools_test::Points;
using tools_test::TToolBench;

TEST(DataOffset, MoveButtonsShiftByTheTexts) {
  // The unused axis carries a nonzero text to show that it is ignored. X- negates what was typed,
  // so "-0.5" on 1379 shifts by +0.5.
  const struct {
    int button;
    std::string x, y;
    double dx, dy;
  } cases[] = {
      {1376, "0.02", "9", 0.02, 0}, {1379, "-0.5", "9", 0.5, 0}, {1377, "1", "0.3", 0, 0.3},
      {1378, "1", "0.3", 0, -0.3},  {1, "2", "3", 2, 3},         {1376, "abc", "1", 0, 0},
  };
  for (const auto& c : cases) {
    const TPoint2d s = MoveButtonShift(c.button, OffsetValue(c.x), OffsetValue(c.y));
    EXPECT_DOUBLE_EQ(s.x, c.dx) << c.button << " " << c.x;
    EXPECT_DOUBLE_EQ(s.y, c.dy) << c.button;
  }
}

TEST(DataOffset, MoveKeepsTheSelectionAndIsUndone) {
  TToolBench bench;
  Handle(DVDrill) d = bench.Add({{0, 0}, {1, 0}});
  bench.selected = {d};
  const auto moved = MoveSelection(bench.tools, 0.02, 0, TBlockWindow{});
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_DOUBLE_EQ(Points(*d)[0].x, 0.02);
  // The selection was not set again, so this second move starts from the shifted contour: 0.02 +
  // 0.02 = 0.04. The single undo below takes back only this step and leaves 0.02.
  MoveSelection(bench.tools, 0.02, 0, TBlockWindow{});
  EXPECT_DOUBLE_EQ(Points(*d)[0].x, 0.04);
  EXPECT_TRUE(bench.Logged("X平移:0.0200,Y平移:0.0000"));
  EXPECT_EQ(bench.editor.Undo(), 1);
  EXPECT_DOUBLE_EQ(Points(*d)[0].x, 0.02);
  // The move line in the interface language.
  const tools_test::TInterfaceLanguageScope restore(res::InterfaceLanguage());
  const std::pair<int, const char*> lines[] = {
      {0, "X move:0.0100,Y move:0.5000"}, {1, "X平移:0.0100,Y平移:0.5000"}, {2, "X平移:0.0100,Y平移:0.5000"}};
  for (const auto& [language, line] : lines) {
    res::SetInterfaceLanguage(language);
    MoveSelection(bench.tools, 0.01, 0.5, TBlockWindow{});
    EXPECT_TRUE(bench.Logged(line)) << language;
  }
}

// A move, a copy or a turn of nothing says so in the interface language and records
// no step.
TEST(DataOffset, NothingSelectedIsToldInTheInterfaceLanguage) {
  const tools_test::TInterfaceLanguageScope restore(res::InterfaceLanguage());
  const std::pair<int, const char*> texts[] = {{1, "没有选择的孔，操作无效！"},
                                               {2, "沒有選擇的孔，操作無效！"},
                                               {0, "No selected drill, invalid operation"}};
  for (const auto& [l, text] : texts) {
    res::SetInterfaceLanguage(l);
    // A fresh bench for each language starts with no notices, so the three calls below must leave
    // exactly three.
    TToolBench bench;
    bench.Add({{0, 0}, {1, 0}});
    EXPECT_TRUE(MoveSelection(bench.tools, 2, 3, TBlockWindow{}).empty());
    EXPECT_TRUE(CopyAndMoveSelection(bench.tools, 2, 3, TBlockWindow{}, 0).empty());
    EXPECT_EQ(RotateSelection(bench.tools, 30), 0);
    EXPECT_EQ(bench.notices, std::vector<std::string>(3, text)) << l;
    EXPECT_FALSE(bench.editor.CanUndo()) << l;
  }
}

TEST(DataOffset, BlockWindowIsStrict) {
  TToolBench bench;
  shared_ptr_s<DVBlock> block(new DVBlock());
  block->m_fCenterX = 0;
  block->m_fCenterY = 0;
  bench.job.m_blockData.m_seqBlocks.Append(block);
  Handle(DVDrill) d = new DVDrill();
  d->AddLineVertex({0, 0});
  d->AddLineVertex({10, 0});
  AttachDrillToBlock(d, *block);
  bench.selected = {d};
  // About the centre 0 a width of 30 allows x strictly between -15 and 15.
  const TBlockWindow window{30, 30};
  // The right edge at 10 + 5 reaches 15, the window's border: refused.
  EXPECT_TRUE(MoveSelection(bench.tools, 5, 0, window).empty());
  ASSERT_EQ(bench.notices.size(), 1u);
  EXPECT_EQ(bench.notices[0], BlockWindowText("X"));
  EXPECT_EQ(Points(*d)[1].x, 10) << "nothing moved";
  // 10 + 4.999 = 14.999 is still inside. This move takes effect, so the checks below start from x
  // 4.999 to 14.999.
  EXPECT_EQ(MoveSelection(bench.tools, 4.999, 0, window).size(), 1u);
  // With dx 0 the X direction stays inside; y 0 + 15 touches the border, so the answer is "Y".
  EXPECT_EQ(BlockWindowFault({d}, 0, 15, window), std::optional<std::string>("Y"));
  EXPECT_TRUE(CopyAndMoveSelection(bench.tools, 0, -15, window, 0).empty());
  // The refused copy added nothing: the block still holds just the source.
  EXPECT_EQ(block->m_seqDrill.Length(), 1);
}

TEST(DataOffset, CopyGoesToTheChosenLayerAndMakesTheImage) {
  TToolBench bench;
  Handle(DVDrill) a = new DVDrill();
  a->AddLineVertex({0, 0});
  a->AddLineVertex({1, 0});
  a->AddLineVertex({1, 0});
  a->m_nLayerId = 8;
  Handle(DVDrill) b = new DVDrill();
  b->AddLineVertex({0, 1});
  b->AddLineVertex({1, 1});
  b->m_nLayerId = 11;
  // The sources are only selected, not put into the job, so the job has no image until the copy
  // needs one.
  bench.selected = {a, b};
  ASSERT_EQ(bench.job.m_seqImages.Length(), 0);
  const auto copies = CopyAndMoveSelection(bench.tools, 2, 3, TBlockWindow{}, 10);
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_EQ(bench.job.m_seqImages.Length(), 1) << "free contours with no image: one is made";
  for (const auto& c : copies) EXPECT_EQ(c->m_nLayerId, 10);
  // Vertex (1, 0) shifted by (2, 3) lands on (3, 3).
  EXPECT_EQ(Points(*copies[0])[1].x, 3);
  EXPECT_EQ(Points(*copies[0])[1].y, 3);
  EXPECT_EQ(Points(*a)[0].x, 0) << "sources stay";
  const auto own = CopyAndMoveSelection(bench.tools, 0, 0, TBlockWindow{}, 0);
  // Layer 11 can only come from b, as the first copies went to layer 10. With newLayerId 0 each
  // copy takes its source's layer, and results follow the order of the selection.
  EXPECT_EQ(own[1]->m_nLayerId, 11);
}

TEST(DataOffset, RotationTurnsClockwiseAboutTheOrigin) {
  EXPECT_NEAR(TurnClockwise({1, 0}, kPi / 2).x, 0, 1e-12);
  EXPECT_NEAR(TurnClockwise({1, 0}, kPi / 2).y, -1, 1e-12);
  TToolBench bench;
  Handle(DVDrill) d = new DVDrill();
  d->AddLineVertex({2, 0});
  // The arc's centre is the turning point itself, so it has to stay at 0 while the ends go from
  // (2, 0) to (0, -2) and from (0, 2) to (2, 0).
  d->AddVertex({0, 2}, TArcData{SENSE_CCW, 0, 0});
  bench.selected = {d};
  EXPECT_EQ(RotateSelection(bench.tools, 90), 1);
  EXPECT_NEAR(Points(*d)[0].y, -2, 1e-9);
  EXPECT_NEAR(Points(*d)[1].x, 2, 1e-9);
  EXPECT_NEAR(d->m_seqVertex.Last().arc.fCx, 0, 1e-9);
  EXPECT_EQ(bench.editor.Undo(), 1);
  EXPECT_EQ(Points(*d)[0].x, 2);
}

TEST(DataOffset, ArrayOffsetFromTwoPositions) {
  const TPoint2d o = ArrayOffset({10, 20}, {35.5, 18});
  EXPECT_DOUBLE_EQ(o.x, 25.5);
  EXPECT_DOUBLE_EQ(o.y, 2);
  // The image centre is (640, 480). The mark lies 200 pixels right of it, and 200 / 200 adds 1 to
  // the stage's 10; on the centre row y stays 5.
  const TPoint2d p = MarkPosition(840, 480, 10, 5, 1280, 960, 200);
  EXPECT_DOUBLE_EQ(p.x, 11);
  EXPECT_DOUBLE_EQ(p.y, 5);
}

}  // namespace

// The direction letter is put into the text of the current language, which is looked up at each
// call.
TEST(DataOffset, BlockWindowMessageFollowsTheInterfaceLanguage) {
  const struct {
    int language;
    const char* text;
  } cases[] = {
      {1, "Y方向有数据偏移超过块的范围，请重新设置平移量"},
      {2, "Y方向有資料偏移超過塊的範圍，請重新設定平移量"},
      {0, "The data offset in Y direction exceeds the range of the block, please reset the translation amount"},
  };
  const tools_test::TInterfaceLanguageScope restore(res::InterfaceLanguage());
  for (const auto& c : cases) {
    res::SetInterfaceLanguage(c.language);
    EXPECT_EQ(BlockWindowText("Y"), c.text) << c.language;
  }
}
