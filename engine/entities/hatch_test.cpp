#include "engine/entities/hatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/database/block.h"
#include "engine/database/paint_buf.h"
#include "engine/database/undo.h"
#include "engine/entities/arc.h"
#include "engine/entities/circle.h"
#include "engine/entities/line.h"
#include "engine/entities/polyline_test_support.h"
#include "engine/entities/shape.h"
#include "engine/kernel/entity_export.h"
#include "shared/geometry/ge_polyline.h"
#include "shared/geometry/item_pline_list.h"
#include "shared/util/qv_str.h"

namespace {

class HatchTest : public PolylineTest {
 protected:
  void SetUp() override {
    PolylineTest::SetUp();
    RegisterShapeEntity();
    RegisterHatchEntity();
    RegisterBlockRefMaker(nullptr);
  }
  void TearDown() override { RegisterBlockRefMaker(nullptr); }

  GxDbPolyline* ClosedPline(const std::vector<CGePoint>& pts) {
    GxDbPolyline* p = NewPline();
    p->building = 1;
    for (const CGePoint& q : pts) p->AddVertex(q);
    p->SetClosed(true);
    p->building = 0;
    p->UpdateExtents();
    return p;
  }
  GxDbHatch* NewHatch() { return static_cast<GxDbHatch*>(model->NewEntity(gx::kTypeHatch)); }
  // A hatch with one loop through the points, given as the host gives it.
  GxDbHatch* LoopHatch(const std::vector<CGePoint>& pts, const char16_t* pattern) {
    GxDbHatch* h = NewHatch();
    h->SetPatternDef(pattern);
    h->BeginBoundary();
    for (const CGePoint& p : pts) h->AddBoundaryPoint(p);
    h->EndLoop();
    h->EndBoundary();
    h->UpdateExtents();
    return h;
  }
  static std::vector<double> SortedYs(const GxDbHatch& h) {
    std::vector<double> ys;
    for (const GxHatchDash& d : h.HatchDashes()) ys.push_back(d.a.y);
    std::sort(ys.begin(), ys.end());
    return ys;
  }
};

const std::vector<CGePoint> kSquare{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
// An L: the notch (5..10, 5..10) lies outside.
const std::vector<CGePoint> kEll{{0, 0}, {10, 0}, {10, 5}, {5, 5}, {5, 10}, {0, 10}};

bool InsideEll(const CGePoint& p) { return p.x > 0 && p.y > 0 && p.x < 10 && p.y < 10 && !(p.x > 5 && p.y > 5); }

// ---- Pattern -------------------------------------------------------------------------------------------

TEST_F(HatchTest, PatternKindsFollowTheTextAndTheName) {
  struct Case {
    const char16_t* def;
    const char16_t* name;  // applied after the text, or null
    bool result;
    bool solid;
    std::size_t families;
    const char16_t* reported;
  };
  const Case cases[] = {
      {u"45,0,0,0,1", nullptr, true, false, 1, u"CUSTOM"},
      {u"45", nullptr, false, true, 0, u""},  // two characters: solid
      {nullptr, nullptr, false, true, 0, u""},
      {u"00,", nullptr, true, false, 0, u""},  // three characters: empty, not solid
      {u"45,0,0,0,1", u"sOlId", true, true, 0, u""},
      {u"45,0,0,0,1", u"SOLIDS", true, false, 1, u"SOLIDS"},
      {u"45,0,0,0,1", u"", true, true, 0, u""},
  };
  for (const Case& c : cases) {
    GxDbHatch* h = NewHatch();
    EXPECT_TRUE(h->IsSolid());  // new hatches are solid
    EXPECT_EQ(h->SetPatternDef(c.def), c.result);
    if (c.name) h->SetPatternName(c.name);
    EXPECT_EQ(h->IsSolid(), c.solid);
    EXPECT_EQ(h->PatternLines().size(), c.families);
    EXPECT_EQ(h->GetPatternName(), c.reported);
  }
  GxDbHatch* h = NewHatch();
  h->SetPatternName(std::u16string(80, u'N'));
  EXPECT_EQ(h->GetPatternName().size(), GxDbHatch::kMaxNameLength);
}

TEST_F(HatchTest, PatternsBuiltFamilyByFamilyKeepTheirLimits) {
  GxDbHatch* h = NewHatch();
  const double dashes[9] = {1, -1, 1, -1, 1, -1, 1, -1, 1};
  EXPECT_FALSE(h->AddPatternLine(0, 0, 0, 0, 1, 0, nullptr));  // no start
  h->BeginPatternLines();
  h->EndPatternLines();
  EXPECT_TRUE(h->IsSolid());  // no family: the solid flag stays
  h->BeginPatternLines();
  EXPECT_FALSE(h->AddPatternLine(0, 0, 0, 0, 1, 9, dashes));
  EXPECT_FALSE(h->AddPatternLine(0, 0, 0, 0, 1, -1, dashes));
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(h->AddPatternLine(0, 0, 0, 0.5, 2, 8, dashes)) << i;
  EXPECT_FALSE(h->AddPatternLine(0, 0, 0, 0, 1, 0, dashes));
  h->EndPatternLines();
  EXPECT_FALSE(h->IsSolid());
  ASSERT_EQ(h->PatternLines().size(), 100u);
  EXPECT_EQ(h->PatternLines()[0].patternLength, 8.0);
  EXPECT_EQ(h->LargestPatternDimension(), 2.0);
  EXPECT_FALSE(h->AddPatternLine(0, 0, 0, 0, 1, 0, dashes));  // ended

  std::u16string text;
  GxDbHatch* c = NewHatch();
  c->SetPatternDef(u"45,0,0,0,0.125");
  ASSERT_TRUE(c->PatternToText(text));
  EXPECT_EQ(text, u"45.0, 0.0,0.0, 0.0,0.125");
  GxPropValue v;
  v.i = 1;
  EXPECT_EQ(c->SetProp(5643, v), 0);  // no second family
  v.i = 0;
  ASSERT_EQ(c->SetProp(5643, v), 1);
  ASSERT_EQ(c->GetProp(5655, v), 1);
  EXPECT_EQ(v.d, 0.125);
}

TEST_F(HatchTest, PropertiesTakeOnlyValidValues) {
  GxDbPolyline* sq = ClosedPline(kSquare);
  model->SelectEntity(sq, true);
  GxDbHatch* h = BlockAddHatch(model, u"", u"0,0,0,0,1", 1, 0);
  struct Case {
    int id;
    GxPropValue value;
    int result;
  };
  const Case sets[] = {
      {5633, GxPropValue::Double(0.0), 0},  // scale must be above 0
      {5633, GxPropValue::Double(2.0), 1},
      {5634, GxPropValue::Double(-M_PI / 2), 1},
      {5636, GxPropValue::Bool(true), 0},  // associativity only from boundaries
      {5637, GxPropValue::Bool(false), 0},
      {5635, GxPropValue::Double(1.0), 0},  // read only
  };
  for (const Case& c : sets) EXPECT_EQ(h->SetProp(c.id, c.value), c.result) << c.id;
  GxPropValue v;
  ASSERT_EQ(h->GetProp(5633, v), 1);
  EXPECT_EQ(v.d, 2.0);
  ASSERT_EQ(h->GetProp(5634, v), 1);
  EXPECT_NEAR(v.d, 3 * M_PI / 2, 1e-12);
  ASSERT_EQ(h->GetProp(5636, v), 1);
  EXPECT_TRUE(v.b);
  std::u16string text;
  ASSERT_TRUE(h->PropToText(5636, text));
  EXPECT_EQ(text, u"1");
  // Text paths regenerate the dashes; a refused scale is still handled.
  const std::size_t before = h->HatchDashes().size();
  EXPECT_TRUE(h->PropFromText(5633, u"-1"));
  EXPECT_EQ(h->ScaleFactor(), 2.0);
  EXPECT_TRUE(h->PropFromText(5633, u"0.5"));
  EXPECT_GT(h->HatchDashes().size(), before);
  EXPECT_TRUE(h->PropFromText(5644, u"128"));
  EXPECT_EQ(h->fillAlpha, 128);
  EXPECT_TRUE(h->PropFromText(5636, u"anything"));
  EXPECT_FALSE(h->IsAssociative());
  // A pattern name needs the current pattern file, which no dialog has set.
  SetCurrentHatchFile(nullptr);
  EXPECT_TRUE(h->PropFromText(5631, u"ANSI31"));
  EXPECT_EQ(h->GetPatternName(), u"CUSTOM");
  EXPECT_EQ(h->GetPropCount(), 8);
  GxPropRowInfo row;
  ASSERT_TRUE(h->GetRowInfo(5, row));
  EXPECT_EQ(row.id, 5636);
  EXPECT_EQ(row.flags, 1);  // no longer associative: read only
}

// ---- Dashes -----------------------------------------------------------------------------------------------

TEST_F(HatchTest, FamiliesAtAngleZeroRunThroughThePatternOrigin) {
  GxDbHatch* h = NewHatch();
  h->SetPatternDef(u"0,0,0.5,0,2");
  h->usePatternOrigin = true;
  ASSERT_TRUE(h->SetScale(0.5));
  h->BeginBoundary();
  for (const CGePoint& p : kSquare) h->AddBoundaryPoint(p);
  h->EndLoop();
  h->EndBoundary();
  h->UpdateExtents();
  // Lines at y = 0.25 + k: every one inside the square, each across it.
  const std::vector<double> ys = SortedYs(*h);
  ASSERT_EQ(ys.size(), 10u);
  for (std::size_t k = 0; k < ys.size(); ++k) EXPECT_NEAR(ys[k], 0.25 + static_cast<double>(k), 1e-9);
  for (const GxHatchDash& d : h->HatchDashes()) EXPECT_NEAR(std::fabs(d.b.x - d.a.x), 10.0, 1e-9);
}

TEST_F(HatchTest, TheOperatorFillGivesParallelLinesAtTheSpacingInsideTheOutline) {
  GxDbPolyline* ell = ClosedPline(kEll);
  model->SelectEntity(ell, true);
  const double spacing = 0.7, angle = 0.4;
  GxDbHatch* h = BlockAddHatch(model, u"", u"0,0,0,0,0.01", spacing / 0.01, angle);
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(h->IsAssociative());
  ASSERT_GT(h->HatchDashes().size(), 10u);
  // Every dash runs along the angle, its middle inside the L, its ends on its outline.
  std::vector<double> offsets;
  for (const GxHatchDash& d : h->HatchDashes()) {
    ASSERT_FALSE(d.point);
    const double dir = std::atan2(d.b.y - d.a.y, d.b.x - d.a.x);
    EXPECT_NEAR(std::sin(dir - angle), 0.0, 1e-9);
    EXPECT_TRUE(InsideEll({(d.a.x + d.b.x) / 2, (d.a.y + d.b.y) / 2}));
    offsets.push_back(-d.a.x * std::sin(angle) + d.a.y * std::cos(angle));
  }
  std::sort(offsets.begin(), offsets.end());
  offsets.erase(std::unique(offsets.begin(), offsets.end(), [](double a, double b) { return std::fabs(a - b) < 1e-6; }),
                offsets.end());
  for (std::size_t i = 1; i < offsets.size(); ++i) EXPECT_NEAR(offsets[i] - offsets[i - 1], spacing, 1e-6);

  // The entity export hands out the dashes, each as a two-point polyline.
  ASSERT_EQ(ExpEntity(h, 1), static_cast<int>(h->HatchDashes().size()));
  EXPECT_EQ(ExpGetPline(0), 2u);
}

TEST_F(HatchTest, DashedFamiliesCutTheLinesIntoDashesAndGaps) {
  GxDbHatch* h = LoopHatch(kSquare, u"0,0,0.5,0,2,1,-1");
  h->usePatternOrigin = true;
  h->UpdateExtents();
  ASSERT_FALSE(h->HatchDashes().empty());
  double drawn = 0.0;
  for (const GxHatchDash& d : h->HatchDashes()) {
    const double len = d.a.DistanceTo(d.b);
    EXPECT_LE(len, 1.0 + 1e-9);
    drawn += len;
  }
  // Half of every line is drawn: 5 lines of 10.
  EXPECT_NEAR(drawn, 5 * 10 * 0.5, 1e-6);
  // A dot-and-gap family gives dots.
  GxDbHatch* dots = LoopHatch(kSquare, u"0,0,0.5,0,2,0,-1");
  ASSERT_FALSE(dots->HatchDashes().empty());
  for (const GxHatchDash& d : dots->HatchDashes()) EXPECT_TRUE(d.point);
}

// A boundary far taller than its pieces can be cut into at 5 units (a damaged file, a
// huge radius) is still swept from the top as far as the lines reach, in bounded work.
TEST_F(HatchTest, AHugeBoundaryIsSweptFromTheTopWithinTheLineCap) {
  const double r = 2.1e10;
  std::vector<CGePoint> ring;
  for (int i = 0; i < 64; ++i) ring.push_back({r * std::cos(i * M_PI / 32), r * std::sin(i * M_PI / 32)});
  GxDbHatch* h = LoopHatch(ring, u"0,0,0,0,1");
  h->usePatternOrigin = true;
  h->UpdateExtents();
  const std::vector<GxHatchDash>& dashes = h->HatchDashes();
  // One dash per line, as many lines as a family may have (the first through the
  // top vertex meets nothing), from the top down.
  ASSERT_EQ(dashes.size(), 199999u);
  double top = -1e300, low = 1e300;
  for (const GxHatchDash& d : dashes) {
    ASSERT_EQ(d.a.y, d.b.y);
    top = std::max(top, d.a.y);
    low = std::min(low, d.a.y);
    // Both ends lie on the ring.
    EXPECT_LE(std::hypot(d.a.x, d.a.y), r * (1 + 1e-12));
    EXPECT_LT(d.a.x, d.b.x);
  }
  EXPECT_NEAR(top, r, 1.0);
  EXPECT_NEAR(top - low, 199998.0, 1e-3);

  // A family of gaps only draws nothing, however long its lines.
  GxDbHatch* gaps = LoopHatch(ring, u"0,0,0,0,1,-1,-1");
  EXPECT_TRUE(gaps->HatchDashes().empty());
}

// A shift far beyond the coordinates (a damaged file, a host's value) still places the
// dashes within one period: the sweep ends and draws as a small shift would.
TEST_F(HatchTest, AHugeShiftGivesDashesOfOnePeriodAndEnds) {
  std::vector<CGePoint> ring;
  for (int i = 0; i < 128; ++i) ring.push_back({100 * std::cos(i * M_PI / 64), 100 * std::sin(i * M_PI / 64)});
  GxDbHatch* plain = LoopHatch(ring, u"0,0,0,0,1,0.05,-0.05");
  plain->usePatternOrigin = true;
  plain->UpdateExtents();
  const std::size_t expected = plain->HatchDashes().size();
  ASSERT_GT(expected, 1000u);
  for (const char16_t* pattern : {u"0,0,0,1e20,1,0.05,-0.05", u"0,0,0,1e300,1,0.05,-0.05"}) {
    SCOPED_TRACE(CQvStr::ToUtf8(pattern));
    GxDbHatch* h = LoopHatch(ring, pattern);
    h->usePatternOrigin = true;
    h->UpdateExtents();
    const std::vector<GxHatchDash>& dashes = h->HatchDashes();
    // Each cut line may gain or lose a dash at either end against the plain phase.
    EXPECT_NEAR(static_cast<double>(dashes.size()), static_cast<double>(expected), 2.0 * 200 + 2);
    for (const GxHatchDash& d : dashes) ASSERT_LE(d.a.DistanceTo(d.b), 0.05 + 1e-9);
  }
}

// A record claiming more families than a pattern text can hold keeps them all, but
// only the first 300 are swept.
TEST_F(HatchTest, FamiliesBeyondWhatATextHoldsStayInTheRecordUndrawn) {
  GxDbHatch* h = LoopHatch(kSquare, u"0,0,0.5,0,1");
  h->usePatternOrigin = true;
  h->UpdateExtents();
  const std::size_t perFamily = h->HatchDashes().size();
  ASSERT_EQ(perFamily, 10u);
  std::vector<std::uint8_t> bytes = Bytes(*h);
  // The family record: count 1, angle, origin 0 and 0.5, shift 0, spacing 1, length 0, no dashes.
  std::vector<std::uint8_t> family(50, 0);
  const double half = 0.5, one = 1.0;
  std::memcpy(family.data() + 16, &half, 8);
  std::memcpy(family.data() + 32, &one, 8);
  std::vector<std::uint8_t> needle{1, 0};
  needle.insert(needle.end(), family.begin(), family.end());
  auto at = std::search(bytes.begin(), bytes.end(), needle.begin(), needle.end());
  ASSERT_NE(at, bytes.end());
  const std::size_t pos = static_cast<std::size_t>(at - bytes.begin());
  std::vector<std::uint8_t> many(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(pos));
  const std::int16_t count = 1000;
  many.push_back(static_cast<std::uint8_t>(count & 0xFF));
  many.push_back(static_cast<std::uint8_t>(count >> 8));
  for (int i = 0; i < count; ++i) many.insert(many.end(), family.begin(), family.end());
  many.insert(many.end(), bytes.begin() + static_cast<std::ptrdiff_t>(pos + needle.size()), bytes.end());

  auto* copy = NewHatch();
  CQvStream s;
  s.OpenMemoryRead(many.data(), many.size());
  s.SetVersion(gx::kFileVersion);
  ASSERT_TRUE(copy->LoadData(s));
  EXPECT_EQ(copy->PatternLines().size(), 1000u);
  EXPECT_EQ(copy->HatchDashes().size(), 300 * perFamily);
  EXPECT_EQ(Bytes(*copy), many);
}

// The dash sequence starts at the family's origin and moves along by the shift from
// one line to the next: every dash starts one period after that phase.
TEST_F(HatchTest, DashesStartAtTheOriginShiftedPerLine) {
  const struct {
    const char16_t* pattern;
    double phase0;  // where a dash starts on the line through the origin
    double shift;   // how far that start moves per line
  } cases[] = {
      {u"0,0,0.5,0,2,1,-1", 0.0, 0.0},
      {u"0,0.5,0.5,0,2,1,-1", 0.5, 0.0},
      {u"0,0,0.5,0.5,2,1,-1", 0.0, 0.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(CQvStr::ToUtf8(c.pattern));
    GxDbHatch* h = LoopHatch(kSquare, c.pattern);
    h->usePatternOrigin = true;
    h->UpdateExtents();
    ASSERT_GE(h->HatchDashes().size(), 25u);  // 5 lines, 5 dashes or more each
    int inner = 0;
    for (const GxHatchDash& d : h->HatchDashes()) {
      const double start = std::min(d.a.x, d.b.x);
      const double end = std::max(d.a.x, d.b.x);
      const double line = std::round((d.a.y - 0.5) / 2);
      const double phase = c.phase0 + line * c.shift;
      // Dashes cut by the outline start at 0 or end at 10.
      if (start > 1e-9) {
        EXPECT_NEAR(std::remainder(start - phase, 2.0), 0.0, 1e-9) << start;
      }
      if (end < 10 - 1e-9) {
        EXPECT_NEAR(std::remainder(end - phase - 1, 2.0), 0.0, 1e-9) << end;
      }
      inner += start > 1e-9 && end < 10 - 1e-9 ? 1 : 0;
    }
    EXPECT_GT(inner, 10);
  }
}

TEST_F(HatchTest, SpacingOfZeroGivesNoLinesAndFewDashesPickAsAnArea) {
  GxDbHatch* h = LoopHatch(kSquare, u"0,0,0,0,0");
  EXPECT_TRUE(h->HatchDashes().empty());
  EXPECT_FALSE(h->GenerateDashes());
  // Without dashes the hatch is picked as its area, and crossed at its outline.
  struct Case {
    GxExtents rect;
    bool crossing;
    bool inside;
    bool hit;
  };
  const Case cases[] = {
      {{4, 4, 6, 6}, true, true, true},  // a pick inside
      {{20, 20, 21, 21}, true, true, false},
      {{-1, -1, 11, 11}, false, false, true},  // a window round it
      {{4, 4, 6, 6}, false, false, false},  // a window inside takes nothing
      {{9, 4, 11, 6}, true, false, true},  // a crossing over the outline
      {{4, 4, 6, 6}, true, false, false},  // inside the area, no outline
  };
  for (const Case& c : cases) EXPECT_EQ(h->HitTest(c.rect, c.crossing, c.inside), c.hit);
  // With lines only a line is hit.
  GxDbHatch* lines = LoopHatch(kSquare, u"0,0,0,0,2");
  EXPECT_TRUE(lines->HitTest({3, 3.9, 4, 4.1}, true, true));  // on y = 4
  EXPECT_FALSE(lines->HitTest({3, 4.5, 4, 5.5}, true, true));  // between lines
}

TEST_F(HatchTest, TessellationGivesLoopsOrDashes) {
  GxDbHatch* solid = LoopHatch(kSquare, u"");
  GxPaintBuf buf;
  solid->Tessellate(buf);
  ASSERT_EQ(buf.runCount, 1);
  EXPECT_EQ(buf.runs[0].flags, 1 + 2 + 4 + 16);
  EXPECT_EQ(buf.runs[0].count, 4);
  solid->fillAlpha = 128;
  buf.Reset();
  solid->Tessellate(buf);
  EXPECT_EQ(buf.runs[0].flags, 1 + 2 + 4);

  GxDbHatch* lines = LoopHatch(kSquare, u"0,0,0,0,1");
  buf.Reset();
  lines->Tessellate(buf);
  EXPECT_EQ(buf.mode, GxPaintBuf::kModeHatchDashes);
  EXPECT_EQ(buf.runCount, static_cast<std::int32_t>(lines->HatchDashes().size()));
  EXPECT_EQ(buf.runs[0].count, 2);
}

// ---- File record ---------------------------------------------------------------------------------------------

TEST_F(HatchTest, RecordsOfTheCurrentAndOldLayoutsLoad) {
  struct Case {
    const char* file;
    double z;
    std::int32_t color;
  };
  const Case cases[] = {
      {"hatch_v157.rec", 0.0, gx::kColorByLayer},
      {"hatch_v117_byte_count.rec", 0.0, gx::kColorByBlock},
      {"hatch_v123_colour.rec", 0.0, gx::kColorByBlock},  // the fill colour's
      {"hatch_v053_elevation.rec", 7.5, gx::kColorByBlock},
  };
  for (const Case& c : cases) {
    auto* h = static_cast<GxDbHatch*>(LoadFixture(gx::kTypeHatch, c.file));
    ASSERT_NE(h, nullptr) << c.file;
    EXPECT_EQ(h->GetPatternName(), u"ANSI31") << c.file;
    EXPECT_FALSE(h->IsSolid());
    ASSERT_EQ(h->PatternLines().size(), 1u) << c.file;
    EXPECT_NEAR(h->PatternLines()[0].angle, M_PI / 4, 1e-12);
    EXPECT_EQ(h->ScaleFactor(), 2.0);
    EXPECT_EQ(h->PointCount(), 4u);
    EXPECT_EQ(h->LoopCount(), 1u);
    EXPECT_EQ(h->Centroid(), CGePoint(5, 5));
    EXPECT_EQ(h->extents, GxExtents({0, 0, 10, 10}));
    EXPECT_EQ(h->z, c.z) << c.file;
    EXPECT_EQ(h->color, c.color) << c.file;
    EXPECT_FALSE(h->HatchDashes().empty()) << c.file;  // generated at the end of the load
  }
}

TEST_F(HatchTest, DamagedRecordsFailTheLoadCleanly) {
  for (const char* file : {"hatch_dash_count_9.rec", "hatch_loop_overrun.rec"}) {
    EXPECT_EQ(LoadFixture(gx::kTypeHatch, file, false), nullptr) << file;
  }
  // A name longer than 63 characters sets the stream's error.
  GxDbHatch* h = LoopHatch(kSquare, u"45,0,0,0,1");
  std::vector<std::uint8_t> bytes = Bytes(*h);
  auto* again = NewHatch();
  CQvStream s;
  s.OpenMemoryRead(bytes.data(), bytes.size() - 1);  // cut short
  s.SetVersion(gx::kFileVersion);
  EXPECT_FALSE(again->LoadData(s));
  EXPECT_EQ(again->PointCount(), 0u);
}

TEST_F(HatchTest, ARecordWrittenReadsBackTheSame) {
  GxDbHatch* h = LoopHatch(kEll, u"135,0,0,0,3.175,2,-1,0,-1\n45,1,2,0.5,3");
  h->SetAngle(0.3);
  h->SetScale(0.25);
  h->reserved1 = 5;
  h->UpdateExtents();
  std::vector<std::uint8_t> bytes = Bytes(*h);
  auto* copy = NewHatch();
  CQvStream s;
  s.OpenMemoryRead(bytes.data(), bytes.size());
  s.SetVersion(gx::kFileVersion);
  ASSERT_TRUE(copy->LoadData(s));
  EXPECT_EQ(s.Remaining(), 0u);
  EXPECT_EQ(Bytes(*copy), bytes);
  EXPECT_EQ(copy->HatchDashes().size(), h->HatchDashes().size());
  EXPECT_DOUBLE_EQ(copy->Area(), 75.0);
}

// ---- Boundary building ---------------------------------------------------------------------------------------

TEST_F(HatchTest, BoundaryPointsAreRefusedWhenRepeatedOrBeyondTheLimit) {
  GxDbHatch* h = NewHatch();
  EXPECT_FALSE(h->AddBoundaryPoint({0, 0}));  // no boundary started
  h->BeginBoundary();
  EXPECT_TRUE(h->AddBoundaryPoint({0, 0}));
  EXPECT_FALSE(h->AddBoundaryPoint({0, 0}));
  EXPECT_FALSE(h->AddBoundaryPoint({5e-8, -5e-8}));  // within the point tolerance
  for (std::uint32_t i = 1; i < GxDbHatch::kMaxBuildPoints; ++i)
    ASSERT_TRUE(h->AddBoundaryPoint({static_cast<double>(i), static_cast<double>(i % 2)}));
  EXPECT_FALSE(h->AddBoundaryPoint({-1, -1}));  // the 32001st
  EXPECT_EQ(h->PointCount(), GxDbHatch::kMaxBuildPoints);
  EXPECT_FALSE(h->EndLoop());  // a loop of points ends with 0
  h->EndBoundary();
  EXPECT_EQ(h->LoopCount(), 1u);
  EXPECT_EQ(h->GetLoopSize(0), GxDbHatch::kMaxBuildPoints);
}

TEST_F(HatchTest, EntitiesGiveLoopsOfPoints) {
  auto* l1 = Add<GxDbLine>();
  auto* l2 = Add<GxDbLine>();
  auto* l3 = Add<GxDbLine>();
  auto* l4 = Add<GxDbLine>();
  l1->SetPoints({0, 0}, {4, 0});
  l2->SetPoints({4, 3}, {4, 0});  // reversed
  l3->SetPoints({4, 3}, {0, 3});
  l4->SetPoints({0, 3}, {0, 0});
  auto* circle = Add<GxDbCircle>();
  circle->SetRadius(2);
  GxDbHatch* h = NewHatch();
  h->BeginBoundary();
  for (GxDbLine* l : {l1, l2, l3, l4}) EXPECT_FALSE(h->AddBoundaryPart(l));
  EXPECT_TRUE(h->EndLoop());
  EXPECT_EQ(h->GetLoopSize(0), 4u);
  // A circle ends the loop before it when the boundary holds 3 points or more,
  // even a loop just ended: that gives an empty loop.
  EXPECT_TRUE(h->AddBoundaryPart(circle));
  EXPECT_EQ(h->GetLoopSize(1), 0u);
  EXPECT_EQ(h->GetLoopSize(2), 64u);
  // A point after a queued line drops the line.
  EXPECT_FALSE(h->AddBoundaryPart(l1));
  EXPECT_TRUE(h->AddBoundaryPoint({20, 20}));
  EXPECT_FALSE(h->EndLoop());
  EXPECT_EQ(h->GetLoopSize(3), 1u);
  // A loop that is not ended is not part of the hatch.
  h->AddBoundaryPoint({30, 30});
  h->AddBoundaryPoint({31, 30});
  h->AddBoundaryPoint({31, 31});
  h->EndBoundary();
  EXPECT_EQ(h->LoopCount(), 4u);
  GxPaintBuf buf;
  h->Tessellate(buf);
  EXPECT_EQ(buf.pointCount, 4 + 64 + 1);
}

TEST_F(HatchTest, AreaSubtractsOppositeLoopsAndSkipsShortOnes) {
  GxDbHatch* h = NewHatch();
  h->BeginBoundary();
  for (const CGePoint& p : kSquare) h->AddBoundaryPoint(p);
  h->EndLoop();
  h->AddBoundaryPoint({50, 50});
  h->AddBoundaryPoint({60, 60});
  h->EndLoop();  // two points: no area, and the next loop keeps its points
  for (const CGePoint& p : {CGePoint{2, 2}, CGePoint{2, 4}, CGePoint{4, 4}, CGePoint{4, 2}}) h->AddBoundaryPoint(p);
  h->EndLoop();
  h->EndBoundary();
  h->UpdateExtents();
  EXPECT_DOUBLE_EQ(h->Area(), 100.0 - 4.0);
}

// ---- Associativity -----------------------------------------------------------------------------------------------

TEST_F(HatchTest, OnlyClosedOutlinesOfTheBlockBecomeBoundaryEntities) {
  GxDbHatch* h = NewHatch();
  GxDbPolyline* open = NewPline();
  open->AddVertex({0, 0});
  open->AddVertex({1, 0});
  open->AddVertex({1, 1});
  auto* arc = Add<GxDbArc>();
  EXPECT_FALSE(h->AddBoundaryEntity(open));
  EXPECT_FALSE(h->AddBoundaryEntity(arc));
  arc->sector = 1;
  EXPECT_TRUE(h->AddBoundaryEntity(arc));
  EXPECT_TRUE(arc->flags & gx::kEntHatchBoundary);
  EXPECT_TRUE(h->IsAssociative());
  EXPECT_FALSE(h->AddBoundaryEntity(h));
}

TEST_F(HatchTest, TheHatchFollowsItsBoundaryAndAnEraseIsUndoneWhole) {
  GxDbPolyline* sq = ClosedPline(kSquare);
  model->SelectEntity(sq, true);
  GxDbHatch* h = BlockAddHatch(model, u"", u"0,0,0,0,1", 1, 0);
  model->UnselectAll();
  ASSERT_TRUE(h->IsAssociative());
  EXPECT_EQ(h->extents, GxExtents({0, 0, 10, 10}));
  // A move of the hatch itself does nothing, and it offers no grip.
  h->Move({5, 5});
  EXPECT_EQ(h->extents, GxExtents({0, 0, 10, 10}));
  GxGrip grip;
  EXPECT_FALSE(h->GetGrip(0, grip));

  // A vertex moved: the lines fill the new outline.
  d.Undo().BeginGroup();
  ASSERT_TRUE(sq->MoveVertex(sq->GetVertexAt(2), {20, 10}, 2));
  d.Undo().EndGroup();
  EXPECT_EQ(h->extents, GxExtents({0, 0, 20, 10}));
  double longest = 0.0;
  for (const GxHatchDash& dash : h->HatchDashes()) longest = std::max(longest, dash.a.DistanceTo(dash.b));
  EXPECT_GT(longest, 15.0);
  ASSERT_TRUE(d.Undo().Undo());
  EXPECT_EQ(h->extents, GxExtents({0, 0, 10, 10}));

  // Erasing the boundary keeps the hatch as plain loops; one undo restores both.
  d.Undo().BeginGroup();
  model->SelectEntity(sq, true);
  EXPECT_EQ(model->SelErase(), 1);
  d.Undo().EndGroup();
  EXPECT_FALSE(h->IsAssociative());
  EXPECT_FALSE(h->IsErased());
  EXPECT_EQ(h->PointCount(), 4u);
  EXPECT_FALSE(h->HatchDashes().empty());
  ASSERT_TRUE(d.Undo().Undo());
  EXPECT_FALSE(sq->IsErased());
  EXPECT_TRUE(h->IsAssociative());
  EXPECT_EQ(h->BoundaryEntity(0), sq);
  ASSERT_TRUE(d.Undo().Redo());
  EXPECT_TRUE(sq->IsErased());
  EXPECT_FALSE(h->IsAssociative());
}

TEST_F(HatchTest, AssociativeHatchesBindTheirBoundaryAfterADrawingIsRead) {
  GxDbPolyline* sq = ClosedPline(kSquare);
  model->SelectEntity(sq, true);
  GxDbHatch* h = BlockAddHatch(model, u"", u"45,0,0,0,1", 1, 0);
  model->UnselectAll();
  const std::size_t dashes = h->HatchDashes().size();
  const std::int64_t size = d.SaveToMem(nullptr, 0);
  ASSERT_GT(size, 0);
  std::vector<std::uint8_t> image(static_cast<std::size_t>(size));
  ASSERT_EQ(d.SaveToMem(image.data(), size), size);

  GxDrawing other;
  ASSERT_TRUE(other.LoadFromMem(image.data(), image.size(), nullptr));
  GxDbHatch* read = nullptr;
  for (GxDbEntity* e = other.ModelSpace()->FirstEntity(); e; e = GxDbBlock::NextOf(e))
    if (e->TypeCode() == gx::kTypeHatch) read = static_cast<GxDbHatch*>(e);
  ASSERT_NE(read, nullptr);
  EXPECT_FALSE(read->IsErased());
  EXPECT_TRUE(read->IsAssociative());
  EXPECT_EQ(read->HatchDashes().size(), dashes);

  // A hatch whose boundary entity is gone from the file is erased after reading.
  auto* lone = static_cast<GxDbHatch*>(LoadFixture(gx::kTypeHatch, "hatch_assoc_v157.rec"));
  ASSERT_NE(lone, nullptr);
  EXPECT_TRUE(lone->IsAssociative());
  EXPECT_EQ(lone->PointCount(), 0u);
  EXPECT_FALSE(lone->BindRefs(nullptr));
}

TEST_F(HatchTest, AClonedHatchIsPlain) {
  GxDbPolyline* sq = ClosedPline(kSquare);
  model->SelectEntity(sq, true);
  GxDbHatch* h = BlockAddHatch(model, u"", u"0,0,0,0,1", 1, 0);
  auto* copy = static_cast<GxDbHatch*>(h->CopyTo(model));
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(copy->IsAssociative());
  EXPECT_EQ(copy->PointCount(), h->PointCount());
  copy->UpdateExtents();
  EXPECT_EQ(copy->HatchDashes().size(), h->HatchDashes().size());
  // The plain copy moves and has its grip.
  copy->Move({100, 0});
  EXPECT_EQ(copy->extents, GxExtents({100, 0, 110, 10}));
  GxGrip grip;
  ASSERT_TRUE(copy->GetGrip(0, grip));
  EXPECT_EQ(grip.point, CGePoint(105, 5));
}

// ---- Explode ---------------------------------------------------------------------------------------------------

GxDbEntity* FakeBlockRef(GxDbBlock* into, GxDbBlock*, const CGePoint&, double, double, double) {
  return into->AppendEntity(std::make_unique<FakePolyline>(into));
}

TEST_F(HatchTest, ExplodeMakesANewBlockOfLinesAndNeverWritesIntoAnExistingOne) {
  GxDbHatch* h = LoopHatch(kSquare, u"0,0,0,0,1");
  const int dashes = static_cast<int>(h->HatchDashes().size());
  ASSERT_GT(dashes, 0);
  RegisterBlockRefMaker(&FakeBlockRef);
  EXPECT_EQ(h->Explode(model), 1);
  GxDbBlock* first = d.Blocks().FindBlock(u"Hatch_1");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->CountEntities(), dashes);
  EXPECT_EQ(first->basePoint, h->Centroid());
  EXPECT_EQ(h->Explode(model), 1);
  ASSERT_NE(d.Blocks().FindBlock(u"Hatch_2"), nullptr);

  // Every name taken: nothing is exploded and no block gets lines.
  for (int n = 3; n <= 999; ++n) d.Blocks().AddNamed(u"Hatch_" + CQvStr::FromUtf8(std::to_string(n)));
  const int before = d.Blocks().FindBlock(u"Hatch_999")->CountEntities();
  EXPECT_EQ(h->Explode(model), 0);
  EXPECT_EQ(d.Blocks().FindBlock(u"Hatch_999")->CountEntities(), before);

  GxDbHatch* solid = LoopHatch(kSquare, u"");
  EXPECT_EQ(solid->Explode(model), 0);
}

TEST_F(HatchTest, WithoutBlockReferencesExplodeLeavesTheLinesInTheBlock) {
  GxDbHatch* h = LoopHatch(kSquare, u"0,0,0,0,1");
  h->color = gx::kColorByBlock;
  const int before = model->CountEntities();
  const int made = h->Explode(model);
  EXPECT_EQ(made, static_cast<int>(h->HatchDashes().size()));
  EXPECT_EQ(model->CountEntities(), before + made);
  EXPECT_EQ(model->LastEntity()->TypeCode(), gx::kTypeLine);
  EXPECT_EQ(model->LastEntity()->color, gx::kColorByBlock);
}

// ---- Shape fills -------------------------------------------------------------------------------------------------

class HatchShapeTest : public HatchTest {
 protected:
  // A shape of four lines round (0, 0)-(4, 2), the second reversed, the last
  // ending `gap` short of the start.
  GxDbShape* FourLineShape(double gap) {
    auto* shape = static_cast<GxDbShape*>(model->AppendEntity(GxDbShape::New(model)));
    const CGePoint ends[4][2] = {{{0, 0}, {4, 0}}, {{4, 2}, {4, 0}}, {{4, 2}, {0, 2}}, {{0, 2}, {0, gap}}};
    for (const auto& e : ends) {
      GxDbLine line(model);
      line.SetPoints(e[0], e[1]);
      shape->AddEntity(line);
    }
    shape->UpdateExtents();
    return shape;
  }
};

TEST_F(HatchShapeTest, ClosedShapesFillWithOnePathAndOpenOnesNotAtAll) {
  struct Case {
    double gap;
    bool fills;
  };
  for (const Case c : {Case{0.0, true}, Case{0.001, true}, Case{0.0015, false}}) {
    GxDbShape* shape = FourLineShape(c.gap);
    auto* fill = static_cast<GxDbShape*>(model->HatchShape(shape, 0.5, 0.0, 2));
    ASSERT_EQ(fill != nullptr, c.fills) << c.gap;
    if (!fill) continue;
    ASSERT_EQ(fill->PartCount(), 1) << c.gap;
    auto* path = static_cast<GxDbPolyline*>(fill->FirstPart());
    ASSERT_EQ(path->TypeCode(), gx::kTypePolyline);
    // Spans at 0.5, 1 and 1.5 joined up the sides: 3 spans, 2 risers.
    int spans = 0;
    for (GxVertex* v = path->First(); v && v->NextVertex(); v = v->NextVertex())
      if (std::fabs(v->y - v->NextVertex()->y) < 1e-9) ++spans;
    EXPECT_EQ(spans, 3) << c.gap;
  }
}

TEST_F(HatchShapeTest, ModesGiveLinesPathsOrSpans) {
  GxDbShape* shape = FourLineShape(0.0);
  auto* lines = static_cast<GxDbShape*>(model->HatchShape(shape, 0.5, 0.0, 1));
  ASSERT_NE(lines, nullptr);
  EXPECT_EQ(lines->PartCount(), 4);  // y = 0.25, 0.75, 1.25, 1.75
  EXPECT_EQ(lines->FirstPart()->TypeCode(), gx::kTypeLine);
  auto* spans = static_cast<GxDbShape*>(model->HatchShape(shape, 0.5, M_PI / 2, 3));
  ASSERT_NE(spans, nullptr);
  // x = 0 .. 3.5: the left side's corners, on a scan line, are moved inside.
  EXPECT_EQ(spans->PartCount(), 8);
  for (GxDbEntity* e = spans->FirstPart(); e; e = GxDbBlock::NextOf(e)) {
    EXPECT_NEAR(e->extents.xMax - e->extents.xMin, 0.0, 1e-9);
    EXPECT_NEAR(e->extents.yMax - e->extents.yMin, 2.0, 1e-9);
  }
  EXPECT_EQ(model->HatchShape(shape, 0.5, 0.0, 4), nullptr);
  EXPECT_EQ(model->HatchShape(shape, 0.0, 0.0, 2), nullptr);
  EXPECT_EQ(model->HatchShape(shape, 0.0005, 0.0, 2), nullptr);
}

}  // namespace
