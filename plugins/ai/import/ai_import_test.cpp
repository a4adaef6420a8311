// The Adobe Illustrator import through libVextral64.so.
#include "plugins/ai/import/ai_import.h"

#include "plugins/engine_test_fixture.h"

namespace {

// Millimetres in one point of 1/72 inch (25.4 / 72), rounded as in the importer so that expected
// coordinates match its own.
constexpr double kMm = 0.352777778;

class AiImportTest : public plugtest::EngineTest {
 protected:
  // An import empties the drawing first, so a test may call this repeatedly and count only the
  // latest result. A failed ASSERT leaves this helper alone; the calling test runs on.
  void Import(const std::string& text) {
    std::string error;
    ASSERT_TRUE(AiImportFile(WriteFile(text, ".ai").c_str(), drawing, &error)) << error;
  }
};

TEST_F(AiImportTest, ClosedPathOfFourLinesIsAClosedTriangle) {
  for (const char* paint : {"S", "s", "f"}) {
    SCOPED_TRACE(paint);
    // The fourth line returns to the start, so painting drops that repeated vertex and sets the
    // closed flag instead, even for "S", which closes nothing itself.
    Import(std::string("10 20 m\n110 20 l\n110 120 l\n10 20 l\n") + paint + "\n");
    const auto all = Entities();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_TRUE(gxPropGetBool(all[0], 5302));
    const auto v = Vertices(all[0]);
    ASSERT_EQ(v.size(), 3u);
    // Points become millimetres: 10 * 0.352777778 = 3.52777778, and 110 gives 38.80555558.
    EXPECT_NEAR(v[0].first, 3.52777778, 1e-8);
    EXPECT_NEAR(v[0].second, 7.05555556, 1e-8);
    EXPECT_NEAR(v[1].first, 38.80555558, 1e-8);
    EXPECT_NEAR(v[2].second, 42.33333336, 1e-8);
  }
  // Without the line back to the start the ends differ, and "S" leaves the path open.
  Import("10 20 m\n110 20 l\n110 120 l\nS\n");
  ASSERT_EQ(Entities().size(), 1u);
  EXPECT_FALSE(gxPropGetBool(Entities()[0], 5302));
}

// The lower-case paint operators close their path even when it ends away from its
// start; the upper-case ones leave it open.
TEST_F(AiImportTest, ClosingPaintOperatorsCloseAPathThatEndsElsewhere) {
  for (const char* paint : {"s", "b", "f", "n"}) {
    SCOPED_TRACE(paint);
    Import(std::string("10 20 m\n110 20 l\n110 120 l\n") + paint + "\n");
    ASSERT_EQ(Entities().size(), 1u);
    EXPECT_TRUE(gxPropGetBool(Entities()[0], 5302));
    // Straight paths close by flag alone, so no fourth vertex is added.
    EXPECT_EQ(Vertices(Entities()[0]).size(), 3u);

    // A curved path gets a straight closing span back to its start.
    Import(std::string("0 0 m\n20 0 20 10 30 10 c\n") + paint + "\n");
    ASSERT_EQ(Entities().size(), 1u);
    const auto v = Vertices(Entities()[0]);
    // Four vertices of the curve plus three of the closing span: its two control points, lying on
    // its ends, and the start point.
    ASSERT_EQ(v.size(), 7u);
    EXPECT_EQ(v.back(), v.front());
    EXPECT_EQ(v[4], v[3]);
  }
  for (const char* paint : {"S", "B", "F", "N"}) {
    SCOPED_TRACE(paint);
    Import(std::string("10 20 m\n110 20 l\n110 120 l\n") + paint + "\n");
    ASSERT_EQ(Entities().size(), 1u);
    EXPECT_FALSE(gxPropGetBool(Entities()[0], 5302));
  }
}

TEST_F(AiImportTest, CurvesSplitAPathIntoStraightAndBezierPolylines) {
  // A path is flushed whenever it changes between lines and curves, and the next piece begins at
  // the last point reached. Hence 2 vertices, then 4 (start, two controls, end), then 2.
  Import("0 0 m\n10 0 l\n20 0 20 10 30 10 c\n40 10 l\nS\n");
  const auto all = Entities();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(Vertices(all[0]).size(), 2u);
  EXPECT_EQ(Vertices(all[1]).size(), 4u);
  EXPECT_EQ(Vertices(all[1]).front(), Vertices(all[0]).back());
  EXPECT_EQ(Vertices(all[2]).front(), Vertices(all[1]).back());
  EXPECT_EQ(Vertices(all[2]).size(), 2u);
}

TEST_F(AiImportTest, WhatDrawsNothing) {
  // Distances are compared after scaling, so 0.001 points is about 0.00035 mm. The end of the file
  // flushes nothing, and a path left with its move alone has too few points to draw.
  const char* cases[] = {
      "0 0 m\n0 0 l\n0.001 0 l\nS\n",                                              // within 0.001 of the point
      "%AI5_Begin_NonPrinting\n0 0 m\n10 0 l\nS\n%AI5_End_NonPrinting\n",         // not printed
      "0 0 m\n10 0 l\n",                                                          // never painted
      "0 0 m\n10 0 q\nS\n",                                                       // unknown operator
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    Import(text);
    EXPECT_TRUE(Entities().empty());
  }
}

TEST_F(AiImportTest, OnlyTheLastWordOfALineIsAnOperator) {
  // Operands are counted back from the operator, so "l" takes 5 5 and the path still starts at
  // 0,0.
  Import("0 0 m\n1 1 m 5 5 l\nS\n");  // the move on the second line is an operand
  const auto all = Entities();
  ASSERT_EQ(all.size(), 1u);
  const auto v = Vertices(all[0]);
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0], (std::pair<double, double>{0, 0}));
  EXPECT_NEAR(v[1].first, 5 * kMm, 1e-9);
}

TEST_F(AiImportTest, StrokeColoursChooseLayers) {
  Import("0 0 0 1 K\n0 0 m\n10 0 l\nS\n1 0 0 XA\n0 0 m\n0 10 l\nS\n1 0 0 Xa\n0 0 m\n10 10 l\nS\n"
         "0 0 0 1 K\n5 5 m\n9 9 l\nS\n0 0 0 1 k\n");
  const auto layers = Layers();
  // Layer 0, black and red. The second black finds its layer again, "XA" and "Xa" act alike, and
  // the closing "k" is ignored.
  ASSERT_EQ(layers.size(), 3u);
  EXPECT_EQ(CountOnLayer(layers[1]), 2);
  EXPECT_EQ(CountOnLayer(layers[2]), 2);
}

TEST_F(AiImportTest, WhiteStrokesLandOnLayerZero) {
  // Both forms give 255,255,255: K computes 255 * (1 - (0 + 0)) for each channel.
  Import("1 1 1 XA\n0 0 m\n10 0 l\nS\n0 0 0 0 K\n0 5 m\n10 5 l\nS\n");
  const auto layers = Layers();
  ASSERT_EQ(layers.size(), 1u) << "layer 0 shows the foreground white: no new layer";
  EXPECT_EQ(CountOnLayer(layers[0]), 2);
}

TEST_F(AiImportTest, ColourOperandsOutsideZeroToOneTakeTheNearestEnd) {
  // Each pair of paths has one colour as written and the same colour within 0..1.
  Import("0 9999999 0 XA\n0 0 m\n10 0 l\nS\n0 1 0 XA\n0 1 m\n10 1 l\nS\n"
         "-7 0.5 2 XA\n0 2 m\n10 2 l\nS\n0 0.5 1 XA\n0 3 m\n10 3 l\nS\n"
         "0 0 0 -99999999999 K\n0 4 m\n10 4 l\nS\n0 0 0 0 K\n0 5 m\n10 5 l\nS\n"
         "3 0 0 9e300 K\n0 6 m\n10 6 l\nS\n1 0 0 1 K\n0 7 m\n10 7 l\nS\n");
  const auto layers = Layers();
  // The "e" in 9e300 is skipped, so it reads as 9300 and is held to 1, giving black like its
  // partner. The other colours are 0,255,0 and 0,127,255.
  ASSERT_EQ(layers.size(), 4u);  // layer 0 (white, the foreground) and three colours
  for (size_t k = 0; k < layers.size(); ++k) EXPECT_EQ(CountOnLayer(layers[k]), 2) << k;
}

TEST_F(AiImportTest, PatternsBecomeBlocks) {
  // Between the two pattern comments painted paths go to the block; afterwards they go to the
  // model again.
  Import("%AI3_BeginPattern: (Dots)\n0 0 m\n1 1 l\nS\n%AI3_EndPattern\n0 0 m\n2 2 l\nS\n");
  GXHANDLE dots = gxDrwGetObjectByName(drawing, 10, u"Dots");
  ASSERT_NE(dots, nullptr);
  EXPECT_EQ(Entities(dots).size(), 1u);
  EXPECT_EQ(Entities().size(), 1u);
}

TEST_F(AiImportTest, NumbersAndFailures) {
  struct Case {
    const char* word;
    bool ok;
    double value;
  };
  // Letters are skipped, not read as an exponent, so "1e2" is 12. A sign after a digit or a second
  // point is refused.
  const Case cases[] = {{"12,5", true, 12.5}, {"1e2", true, 12},  {"-3.5", true, -3.5}, {"+4", true, 4},
                        {"3-4", false, 0},    {"1.2.3", false, 0}, {"abc", false, 0},   {"", false, 0}};
  for (const Case& c : cases) {
    // Starting from -1 shows that a refused word still sets the value to 0.
    double v = -1;
    EXPECT_EQ(AiParseNumber(c.word, v), c.ok) << c.word;
    EXPECT_DOUBLE_EQ(v, c.value) << c.word;
  }
  // This line must survive: the drawing may be emptied only once the file has opened.
  gxBlockAddLine(Model(), 0, 0, 1, 1);
  std::string error;
  EXPECT_FALSE(AiImportFile(u"/nonexistent/art.ai", drawing, &error));
  EXPECT_EQ(Entities().size(), 1u);
}

TEST_F(AiImportTest, OverlongLineEndsTheImportKeepingWhatCameBefore) {
  // 3000 characters exceed the 2048 limit, which stops reading but still counts as success. The
  // first path was already painted; the last is never reached.
  Import("0 0 m\n10 0 l\nS\n" + std::string(3000, '1') + "\n0 0 m\n0 10 l\nS\n");
  EXPECT_EQ(Entities().size(), 1u);
}

}  // namespace
