/*
 * Runs the make operations, the code job and the placing on the Mark layer on a tool bench, with
 * parameters held by the fixture. Log rows are collected in memory, except in the last test, which
 * writes them through the real log writer into an SQLite file. Codes are checked by drawing their
 * contours into a picture and reading it with outside tools, so the test judges what would be
 * marked and not the engine's own data. That test is skipped where the tools are not installed.
 */
#include "app/editing/code_marks.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "app/editing/cad_bridge.h"
#include "app/editing/job_tools_test_support.h"
#include "app/factory/core/record_writers.h"
#include "app/params/qr_code_para.h"
#include "engine/api/vextral64.h"
#include "engine/barcode/symbol_reader.h"

namespace {

using tools_test::TToolBench;

class CodeMarksTest : public ::testing::Test {
 protected:
  // The engine is initialised once for the suite, before the first test creates a scratch drawing.
  static void SetUpTestSuite() { gxInitialize(); }
  void SetUp() override {
    // The sizes keep derived values easy to check: code 4, text 4 and offset 1 put the centres 5
    // apart, and text width 2 over size 4 gives a width factor of 0.5.
    para.QRCodeSize = 4;
    para.QRCodeScanDist = 0.02;
    para.TextSize = 4;
    para.TextWidth = 2;
    para.TextOffset = 1;
    para.RowSpace = 0.05;
    para.SingleLine = 1;
    links.para = &para;
    links.tools = bench.tools;
    links.codeText = "CVN-0001";
    links.logRow = [this](const std::string& time, const std::string& code) {
      rows.emplace_back(time, code);
      return 1;
    };
  }
  // Widens over the vertices only, which is enough because exported contours have straight edges.
  static TBoundRect BoxOf(const std::vector<Handle(DVDrill)>& drills) {
    TBoundRect r;
    for (const auto& d : drills)
      for (const DVPolyVertex& v : d->m_seqVertex) r.Widen(v.pt.x, v.pt.y);
    return r;
  }
  // The closed code contours filled into a picture and read by an outside reader.
  std::string Decode(const std::vector<Handle(DVDrill)>& drills, bool dataMatrix) {
    std::vector<symbol_reader::Outline> outlines;
    // Each vector is marked as a stroke as wide as the fill line spacing.
    const double half = para.QRCodeScanDist.Get() / 2;
    for (const auto& d : drills) {
      const DVVertexList& v = d->m_seqVertex;
      // Point counts from 1, so the pairs run from (1, 2) to the last two vertices. Five vertices
      // give four strokes; no stroke is added from the last vertex back to the first.
      for (int i = 2; i <= v.Length(); ++i) {
        const TPoint2d a = v.Point(i - 1), b = v.Point(i);
        const double len = Distance(a, b);
        // Repeated points have no direction, and the next line would divide by zero.
        if (len <= 0) continue;
        // The stroke's normal, scaled to half its width. With a spacing of 0.02, a stroke from (0,
        // 0) to (1, 0) gets the normal (0, 0.01) and so covers y from -0.01 to 0.01.
        const double nx = -(b.y - a.y) / len * half, ny = (b.x - a.x) / len * half;
        outlines.push_back({{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}});
      }
    }
    const TBoundRect r = BoxOf(drills);
    const symbol_reader::Image img = symbol_reader::Rasterise(outlines, r.fMinX, r.fMinY, r.fMaxX, r.fMaxY, 100, 80);
    // The process id keeps test runs going on at the same time from overwriting each other's
    // picture, and the suffix separates the two code types.
    const std::string png = (std::filesystem::temp_directory_path() /
                             ("code_marks_" + std::to_string(::getpid()) + (dataMatrix ? "_dm.png" : "_qr.png")))
                                .string();
    EXPECT_TRUE(symbol_reader::WritePng(img, png));
    const std::string text = dataMatrix ? symbol_reader::ReadWithDmtx(png) : symbol_reader::ReadWithZbar(png);
    // The picture is removed even when it was read wrongly; set the environment variable to keep
    // it for inspection.
    if (!std::getenv("CODE_MARKS_KEEP_PNG")) std::filesystem::remove(png);
    return text;
  }

  TToolBench bench;
  // The links point at this object, so a test can change a parameter in place and the next make
  // call sees it.
  TQRCodeParaInfo para;
  TCodeMarkLinks links;
  std::vector<std::pair<std::string, std::string>> rows;
};

TEST_F(CodeMarksTest, QrAndDataMatrixDecodeToTheCode) {
  if (!symbol_reader::HaveTool("zbarimg") || !symbol_reader::HaveTool("dmtxread"))
    GTEST_SKIP() << "zbarimg (zbar-tools) or dmtxread (dmtx-utils) is not installed";
  EXPECT_EQ(MakeBarcodeMarks(links), 1);
  ASSERT_FALSE(links.codeMarks.empty());
  EXPECT_EQ(Decode(links.codeMarks, false), "CVN-0001");
  para.CombCodeMode = 1;
  // The second call replaces the QR contours with the Data Matrix ones, while the log rows add up
  // to two.
  EXPECT_EQ(MakeBarcodeMarks(links), 1);
  ASSERT_FALSE(links.codeMarks.empty());
  EXPECT_EQ(Decode(links.codeMarks, true), "CVN-0001");
  EXPECT_EQ(rows.size(), 2u) << "one log row per code";
}

TEST_F(CodeMarksTest, MarkModesMakeCodesTextsOrBothApart) {
  const struct {
    int mode;
    bool codes, texts;
  } cases[] = {{0, true, false}, {1, false, true}, {2, true, true}};
  for (const auto& c : cases) {
    // A bench for each case starts with an empty job, so exactly one block is expected each time.
    TToolBench fresh;
    links.tools = fresh.tools;
    para.MarkMode = c.mode;
    rows.clear();
    EXPECT_EQ(BuildCodeJob(links), 0);
    EXPECT_EQ(!links.codeMarks.empty(), c.codes) << c.mode;
    EXPECT_EQ(!links.textMarks.empty(), c.texts) << c.mode;
    EXPECT_EQ(rows.size(), c.codes ? 1u : 0u) << c.mode;
    ASSERT_EQ(fresh.job.m_blockData.m_seqBlocks.Length(), 1);
    const DVBlock& block = *fresh.job.m_blockData.m_seqBlocks.First();
    EXPECT_EQ(block.m_seqDrill.Length(), static_cast<int>(links.codeMarks.size() + links.textMarks.size()));
    EXPECT_EQ(block.m_fWidth, 80);
    EXPECT_EQ(fresh.job.m_nBlockMode, 2);
    for (const auto& d : links.codeMarks) EXPECT_EQ(d->m_nLayerId, 8);
  }
  // Mode 2, code above the text: the code's centre moves up by 4/2 + 4/2 + 1.
  TToolBench alone;
  links.tools = alone.tools;
  para.MarkMode = 0;
  BuildCodeJob(links);
  // Both runs make the same code with the same parameters. The boxes have equal size, and the
  // difference of their lower edges is the shift alone.
  const TBoundRect single = BoxOf(links.codeMarks);
  TToolBench both;
  links.tools = both.tools;
  para.MarkMode = 2;
  para.TextPosition = 0;
  BuildCodeJob(links);
  const TBoundRect moved = BoxOf(links.codeMarks);
  EXPECT_NEAR(moved.fMinY - single.fMinY, 5, 1e-9);
  EXPECT_NEAR(moved.fMinX - single.fMinX, 0, 1e-9);
}

TEST_F(CodeMarksTest, OnlyKindsZeroTwoAndThreeDoAnything) {
  EXPECT_EQ(MakeCodeMarksByKind(links, 1), -1);
  EXPECT_TRUE(rows.empty());
  EXPECT_TRUE(links.codeMarks.empty() && links.textMarks.empty());
  EXPECT_EQ(MakeCodeMarksByKind(links, 0), 1);
  EXPECT_EQ(rows.size(), 1u);
  EXPECT_EQ(MakeCodeMarksByKind(links, 2), 1);
  // Making a text writes no log row, so the count stays at the one row from kind 0.
  EXPECT_FALSE(links.textMarks.empty());
  EXPECT_EQ(rows.size(), 1u);
}

TEST_F(CodeMarksTest, TextMarksGoOntoTheMarkLayerOfTheCurrentImage) {
  links.codeText = "1-1";
  links.textX = 105;
  links.textY = 101;
  ASSERT_EQ(MakeTextMarks(links), 1);
  // The copied list shares its contours with textMarks, so marking the first one here changes the
  // contour that gets placed.
  std::vector<Handle(DVDrill)> made = links.textMarks;
  ASSERT_FALSE(made.empty());
  made.front()->m_bMarked = 1;
  PlaceOnMarkLayer(links, made);
  const DVLayer& layer = *bench.job.GetCurrentImage()->GetCurrentLayer();
  ASSERT_EQ(layer.m_seqDrill.Length(), static_cast<int>(made.size()));
  for (const Handle(DVDrill)& d : made) {
    EXPECT_EQ(d->m_nLayerId, 7);
    // Only the first contour was marked, so only it takes colour 6; the others take 256, by layer.
    EXPECT_EQ(d->m_nColor, d == made.front() ? 6 : 256);
  }
  const TBoundRect box = BoxOf(made);
  EXPECT_NEAR((box.fMinX + box.fMaxX) / 2, 105, 2) << "the label stands at its position";
  EXPECT_NEAR((box.fMinY + box.fMaxY) / 2, 101, 2);
}

TEST_F(CodeMarksTest, DialogUnitsConvert) {
  EXPECT_EQ(FreqStored(25), 25000);
  EXPECT_EQ(FreqShown(100000), 100);
  EXPECT_EQ(DelayShown(100), 1000);
  EXPECT_EQ(DelayStored(1000), 100);
  // The two values on either side of the rounding limit: 1004 goes down to 100, 1005 up to 101.
  EXPECT_EQ(DelayStored(1004), 100);
  EXPECT_EQ(DelayStored(1005), 101);
}

// The log row binds its values: quotes stay as typed, a code longer than the log's 99
// characters is refused whole, never cut.
TEST_F(CodeMarksTest, QrLogKeepsQuotesAndRefusesLongCodes) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("code_marks_log_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir / "data").string().c_str(), &db), SQLITE_OK);
  // The table must exist before the writer inserts its first row.
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE QRLog (HappenTime TEXT, QRCode TEXT)", nullptr, nullptr, nullptr), SQLITE_OK);
  CQRLogWriter writer(dir);
  links.logRow = [&writer](const std::string& time, const std::string& code) {
    writer.SetTime(time);
    writer.SetCode(code);
    return writer.Insert();
  };
  links.codeText = "A\"B'C";
  EXPECT_EQ(MakeBarcodeMarks(links), 1);
  // One character over the limit of 99. The call still returns 1, so the refusal shows in the
  // empty contours, the notice and the missing row.
  links.codeText = std::string(100, '7');
  EXPECT_EQ(MakeBarcodeMarks(links), 1);
  EXPECT_TRUE(links.codeMarks.empty());
  ASSERT_FALSE(bench.notices.empty());
  EXPECT_NE(bench.notices.back().find("99"), std::string::npos);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "select HappenTime, QRCode from QRLog", -1, &st, nullptr), SQLITE_OK);
  std::vector<std::string> codes;
  while (sqlite3_step(st) == SQLITE_ROW) {
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))).size(), 19u);
    codes.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
  }
  // The statement must be finalised first, since sqlite3_close does not close a connection that
  // still has one open.
  sqlite3_finalize(st);
  sqlite3_close(db);
  std::filesystem::remove_all(dir);
  ASSERT_EQ(codes.size(), 1u);
  EXPECT_EQ(codes[0], "A\"B'C");
}

}  // namespace
