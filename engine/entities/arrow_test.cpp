/*
 * Checks the arrow entity against a model block: its record in current and older layouts, the
 * outline, hit tests, setters, transforms, grips, derived entities and property access. Arrows are
 * mostly made through the fixture's NewArrow, which also computes their extents. Count runs an
 * action and collects the property events it causes in gPropEvents and gPropEventIds, so the tests
 * can compare exactly what was reported. Property ids appear as plain numbers because the enum is
 * local to the implementation.
 */
#include "engine/entities/arrow.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/database/block.h"
#include "engine/database/paint_buf.h"
#include "engine/entities/entity_test_support.h"
#include "shared/geometry/ge_constants.h"

namespace {

// Registers the arrow factory before each test, since model->NewEntity and LoadFixture create
// arrows by type code. NewArrow updates the extents because BlockAddArrow does not and HitTest
// reads them.
class ArrowTest : public EntityTest {
 protected:
  void SetUp() override {
    EntityTest::SetUp();
    RegisterArrowEntity();
  }

  GxDbArrow* NewArrow(CGePoint s, CGePoint e) {
    GxDbArrow* a = BlockAddArrow(model, s, e);
    a->UpdateExtents();
    return a;
  }
};

// Used where sines, cosines or products leave rounding errors; points that are stored unchanged
// are compared exactly instead.
void ExpectArrowPoint(const CGePoint& p, double x, double y, const char* what) {
  EXPECT_NEAR(p.x, x, 1e-9) << what;
  EXPECT_NEAR(p.y, y, 1e-9) << what;
}

// ---- Record ------------------------------------------------------------------------------

TEST_F(ArrowTest, NewArrowHasTheDefaultsAndTheCurrentRecordRoundTrips) {
  GxDbArrow* a = NewArrow({0, 0}, {10, 0});
  EXPECT_EQ(a->width, 0.0572);
  EXPECT_EQ(a->spikeWidth, 0.1168);
  EXPECT_EQ(a->spikeLength, 0.115);
  EXPECT_EQ(a->time, 0);
  EXPECT_EQ(a->sharp, 0);
  EXPECT_TRUE(a->flags & gx::kEntClosed);
  EXPECT_EQ(model->NewEntity(kTypeArrow)->TypeCode(), kTypeArrow);

  // The loaded values differ from the defaults, so a field that was skipped while reading would
  // show up.
  auto* loaded = dynamic_cast<GxDbArrow*>(LoadFixture(kTypeArrow, "arrow_v157.rec"));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->End(), (CGePoint{11, 2}));
  EXPECT_EQ(loaded->time, 42);
  EXPECT_EQ(loaded->sharp, 1);
  EXPECT_EQ(loaded->spikeLength, 0.3);
  const std::vector<std::uint8_t> own = OwnRecord(*loaded);
  const std::vector<std::uint8_t> file = LoadRecordFixture("arrow_v157.rec").bytes;
  // The arrow's own part is 61 bytes: 32 for the points, 4 for the time, 1 for sharp and 24 for
  // the fractions.
  ASSERT_EQ(own.size(), 4 * 8 + 4 + 1 + 3 * 8u);
  // The base entity's data comes first in the fixture, so the own bytes are compared with its
  // tail. This pins both the order and the widths that SaveData writes.
  EXPECT_TRUE(std::equal(own.begin(), own.end(), file.end() - static_cast<std::ptrdiff_t>(own.size())));
}

TEST_F(ArrowTest, OlderRecordsTakeTheDefaultsOfTheFieldsTheyLack) {
  struct Case {
    const char* file;
    int time;
    int sharp;
  };
  // The two files lie just below the version limits 114 and 126. The first lacks the sharp byte
  // and the fractions, the second only the fractions.
  for (const Case& c : {Case{"arrow_v113.rec", 3, 0}, Case{"arrow_v125.rec", 7, 1}}) {
    auto* a = dynamic_cast<GxDbArrow*>(LoadFixture(kTypeArrow, c.file));
    ASSERT_NE(a, nullptr) << c.file;
    EXPECT_EQ(a->Start(), (CGePoint{1, 2})) << c.file;
    EXPECT_EQ(a->time, c.time) << c.file;
    EXPECT_EQ(a->sharp, c.sharp) << c.file;  // 5 in the file counts as set
    EXPECT_EQ(a->width, GxDbArrow::kDefaultWidth) << c.file;
    EXPECT_EQ(a->spikeWidth, GxDbArrow::kDefaultSpikeWidth) << c.file;
    EXPECT_EQ(a->spikeLength, GxDbArrow::kDefaultSpikeLength) << c.file;
  }
}

TEST_F(ArrowTest, TruncatedRecordFailsTheLoad) {
  RecordFixture f = LoadRecordFixture("arrow_v157.rec");
  ASSERT_TRUE(f.ok);
  // Dropping 4 bytes cuts the last double, the spike length, in half. All earlier fields still
  // read well, so this proves that LoadData checks the stream after its final read.
  f.bytes.resize(f.bytes.size() - 4);
  GxDbEntity* e = model->NewEntity(kTypeArrow);
  CQvStream s;
  s.OpenMemoryRead(f.bytes.data(), f.bytes.size());
  s.SetVersion(f.version);
  EXPECT_FALSE(e->LoadData(s));
}

// ---- Outline --------------------------------------------------------------------------------

TEST_F(ArrowTest, OutlineHasSevenPointsOrSixWithASharpStart) {
  GxDbArrow* a = NewArrow({0, 0}, {10, 0});
  CGePoint p[7];
  ASSERT_EQ(a->GetOutline(p), 7);
  // a = 0.572, b = 1.168, spike base at x = 8.85.
  ExpectArrowPoint(p[0], 0, 0.572, "tail left");
  ExpectArrowPoint(p[1], 8.85, 0.572, "shaft end left");
  ExpectArrowPoint(p[2], 8.85, 1.168, "spike base left");
  ExpectArrowPoint(p[3], 10, 0, "tip");
  ExpectArrowPoint(p[4], 8.85, -1.168, "spike base right");
  ExpectArrowPoint(p[5], 8.85, -0.572, "shaft end right");
  ExpectArrowPoint(p[6], 0, -0.572, "tail right");
  // The top of the box comes from the spike's base corner, the widest part of the outline, not
  // from the shaft.
  EXPECT_NEAR(a->extents.yMax, 1.168, 1e-9);

  a->SetSharp(true);
  ASSERT_EQ(a->GetOutline(p), 6);
  // The sharp start is copied from the stored point without arithmetic, so an exact comparison
  // holds.
  EXPECT_EQ(p[0], (CGePoint{0, 0}));
  ExpectArrowPoint(p[5], 8.85, -0.572, "last");

  // Turned a quarter: the left side lies towards -x.
  GxDbArrow* up = NewArrow({0, 0}, {0, 10});
  up->GetOutline(p);
  ExpectArrowPoint(p[0], -0.572, 0, "turned tail left");
}

// With length 0 each offset in GetOutline is multiplied by zero, so the points fall on the start
// whatever direction the angle gives.
TEST_F(ArrowTest, CoincidentPointsGiveACollapsedOutlineAndZeroDiagonal) {
  GxDbArrow* a = NewArrow({3, 4}, {3, 4});
  CGePoint p[7];
  const int n = a->GetOutline(p);
  for (int i = 0; i < n; ++i) EXPECT_EQ(p[i], (CGePoint{3, 4}));
  EXPECT_EQ(a->UpdateExtents(), 0.0);
}

TEST_F(ArrowTest, TessellationIsOneClosedRunFilledByTheFillFlag) {
  GxDbArrow* a = NewArrow({0, 0}, {10, 0});
  GxPaintBuf buf(64, 4);
  a->Tessellate(buf);
  ASSERT_EQ(buf.runCount, 1);
  EXPECT_EQ(buf.runs[0].count, 7);
  EXPECT_EQ(buf.runs[0].flags, 1);
  a->flags |= gx::kEntFilled;
  a->lineweight = 0;
  // Without the reset the second run would be added behind the first, and runs[0] would still show
  // the old flags.
  buf.Reset();
  a->Tessellate(buf);
  EXPECT_EQ(buf.runs[0].flags, 7);
}

TEST_F(ArrowTest, HitTestByWindowAndByCrossingTheOutline) {
  GxDbArrow* a = NewArrow({0, 0}, {10, 0});
  // The arrow's box reaches from 0 to 10 in x and from -1.168 to 1.168 in y, so this window holds
  // all of it.
  EXPECT_TRUE(a->HitTest({-1, -2, 11, 2}, false, false));
  EXPECT_FALSE(a->HitTest({2, -0.1, 3, 0.1}, false, false));  // inside the shaft, no window
  // The shaft's upper side runs at y = 0.572, between 0.5 and 0.7.
  EXPECT_TRUE(a->HitTest({2, 0.5, 3, 0.7}, true, false));  // across the shaft's edge
  // Within the extents but beside the outline, above the shaft.
  EXPECT_FALSE(a->HitTest({1, 0.9, 2, 1.1}, true, false));
  EXPECT_FALSE(a->HitTest({20, 20, 21, 21}, true, false));
}

// ---- Setters -------------------------------------------------------------------------------

TEST_F(ArrowTest, SizeFractionsAreRefusedOutsideTheirRangesAndBoundsAreAccepted) {
  GxDbArrow* a = NewArrow({0, 0}, {10, 0});
  struct Case {
    int id;
    double value;
    bool accepted;
  };
  // Values sit on the bounds and just beyond them. The cases run on one arrow in sequence, so a
  // refused value must leave the result of the previous case.
  const Case cases[] = {{5807, 0.6, false}, {5807, 0.5, true},  {5807, 0.01, true}, {5807, 0.009, false},
                        {5808, 1.5, false}, {5808, 1.0, true},  {5808, 0.01, true}, {5809, 0.04, false},
                        {5809, 0.05, true}, {5809, 0.5, true},  {5809, 0.51, false}};
  for (const Case& c : cases) {
    GxPropValue before;
    a->GetProp(c.id, before);
    EXPECT_EQ(a->SetProp(c.id, GxPropValue::Double(c.value)), c.accepted ? 1 : 0) << c.id << " " << c.value;
    GxPropValue after;
    a->GetProp(c.id, after);
    EXPECT_EQ(after.d, c.accepted ? c.value : before.d) << c.id << " " << c.value;
  }
  // Out of range from text: ignored, still handled.
  EXPECT_TRUE(a->PropFromText(5807, u"0.9"));
  // 0.01 is the last width the table above got accepted.
  EXPECT_EQ(a->width, 0.01);
}

TEST_F(ArrowTest, LengthAndAngleKeepTheStartPoint) {
  GxDbArrow* a = NewArrow({1, 1}, {11, 1});
  EXPECT_EQ(Count([&] { a->SetLength(0); }).first, 0);
  EXPECT_EQ(a->End(), (CGePoint{11, 1}));
  // From (1,1) pointing along +x, a length of -4 puts the end at x = 1 - 4 = -3. The arrow then
  // points the other way, so the following SetLength(4) keeps the end there.
  a->SetLength(-4);
  ExpectArrowPoint(a->End(), -3, 1, "negative length");
  a->SetLength(4);
  a->SetAngle(ge::kPi / 2);
  ExpectArrowPoint(a->End(), 1, 5, "quarter turn");
  EXPECT_NEAR(a->Length(), 4, 1e-12);
  EXPECT_EQ(a->Start(), (CGePoint{1, 1}));
}

TEST_F(ArrowTest, CoordinateSettersReportOnceAndRefuseTheCurrentValue) {
  GxDbArrow* a = NewArrow({0, 0}, {10, 0});
  // The end is already at x = 10, so the setter answers false.
  EXPECT_FALSE(a->SetEndX(10));
  EXPECT_EQ(Count([&] { EXPECT_TRUE(a->SetEndX(12)); }).first, 1);
  EXPECT_EQ(gPropEventIds, std::vector<int>{5803});
  EXPECT_TRUE(a->flags & gx::kEntChanged);

  // A negative time is refused before anything is stored or reported.
  Count([&] { EXPECT_FALSE(a->SetTime(-1)); });
  EXPECT_EQ(gPropEvents, 0);
  Count([&] { EXPECT_TRUE(a->SetTime(9)); });
  EXPECT_EQ(gPropEventIds, std::vector<int>{5810});
  // From text the time is the host's value: stored without a report.
  Count([&] { EXPECT_TRUE(a->PropFromText(5810, u"17")); });
  EXPECT_EQ(a->time, 17);
  EXPECT_EQ(gPropEvents, 0);
  EXPECT_TRUE(a->PropFromText(5810, u"-3"));
  EXPECT_EQ(a->time, 17);
}

TEST_F(ArrowTest, SuspendedReportsStoreSilently) {
  GxDbArrow* a = NewArrow({0, 0}, {10, 0});
  // Starts from a cleared flag, so the last check proves that none of the silent edits raised it.
  a->flags &= ~static_cast<std::uint32_t>(gx::kEntChanged);
  model->reportsSuspended = 1;
  const int events = Count([&] {
                       EXPECT_TRUE(a->SetStartX(2));
                       EXPECT_TRUE(a->SetWidth(0.2));
                       a->Move({1, 1});
                     }).first;
  model->reportsSuspended = 0;
  EXPECT_EQ(events, 0);
  // SetStartX(2) followed by the move by (1,1) gives (3,1): values are stored while reports are
  // suspended.
  EXPECT_EQ(a->Start(), (CGePoint{3, 1}));
  EXPECT_EQ(a->width, 0.2);
  EXPECT_FALSE(a->flags & gx::kEntChanged);
}

// ---- Transforms, grips, derived entities -----------------------------------------------------

TEST_F(ArrowTest, TransformsReportTheCoordinatesThatChanged) {
  GxDbArrow* a = NewArrow({0, 0}, {10, 0});
  Count([&] { a->Move({0, 5}); });
  // Moving along y changes just the two y coordinates, and the x ids are not reported.
  EXPECT_EQ(gPropEventIds, (std::vector<int>{5802, 5804}));
  Count([&] { a->Scale({0, 0}, 2, 1); });
  EXPECT_EQ(gPropEventIds, (std::vector<int>{5803}));  // start x 0 stays
  EXPECT_EQ(a->End(), (CGePoint{20, 5}));
  Count([&] { a->Move({0, 0}); });
  EXPECT_EQ(gPropEvents, 0);
  Count([&] { a->Mirror({0, 0}, {1, 0}); });
  EXPECT_EQ(a->Start(), (CGePoint{0, -5}));
  // Mirroring about the x axis turns y = 5 into -5 at both ends and leaves x alone.
  EXPECT_EQ(gPropEventIds, (std::vector<int>{5802, 5804}));

  // The flag lives in the engine context, outside the arrow, so it is put back right after the
  // call to keep it from affecting later transforms.
  EngineCtx().previewTransform = true;
  Count([&] { a->Rotate({0, 0}, ge::kPi); });
  EngineCtx().previewTransform = false;
  EXPECT_EQ(gPropEvents, 0);
  // Half a turn about the origin takes the end from (20,-5) to (-20,5): a preview still moves the
  // points, it just does not report them.
  ExpectArrowPoint(a->End(), -20, 5, "preview turn");
}

TEST_F(ArrowTest, GripsMoveTheEndsTheWholeArrowAndTurnItAboutItsMiddle) {
  GxDbArrow* a = NewArrow({0, 0}, {10, 0});
  GxGrip g;
  ASSERT_TRUE(a->GetGrip(3, g));
  EXPECT_EQ(g.kind, 1);
  EXPECT_EQ(g.point, (CGePoint{5, 0}));
  EXPECT_FALSE(a->GetGrip(4, g));
  EXPECT_FALSE(a->PutGrip(4, {0, 0}, 0, 0));

  // The arrow turns about its midpoint (5,0) with half length 5, which gives (5,-5) and (5,5). The
  // point passed in is ignored for this grip.
  EXPECT_TRUE(a->PutGrip(3, {0, 0}, ge::kPi / 2, 1));
  ExpectArrowPoint(a->Start(), 5, -5, "turned start");
  ExpectArrowPoint(a->End(), 5, 5, "turned end");
  EXPECT_NEAR(a->Length(), 10, 1e-12);

  // The midpoint goes from (5,0) to (7,1), so both ends shift by (2,1).
  EXPECT_TRUE(a->PutGrip(2, {7, 1}, 0, 0));
  ExpectArrowPoint(a->Start(), 7, -4, "moved start");
  EXPECT_TRUE(a->PutGrip(1, {7, 10}, 0, 0));
  EXPECT_EQ(a->End(), (CGePoint{7, 10}));
}

TEST_F(ArrowTest, OffsetLengthensOnTheSameAxisAndExplodeGivesTheClosedOutline) {
  GxDbArrow* a = NewArrow({0, 0}, {10, 0});
  // Gives the source values other than the defaults, so the offset arrow can match them only if
  // they were copied.
  a->SetSharp(true);
  a->SetTime(5);
  a->SetSpikeWidth(0.3);
  a->color = 3;
  ASSERT_EQ(a->Offset(2, nullptr), 1);
  auto* o = dynamic_cast<GxDbArrow*>(model->LastEntity());
  ASSERT_NE(o, nullptr);
  ASSERT_NE(o, a);
  ExpectArrowPoint(o->Start(), -2, 0, "offset start");
  ExpectArrowPoint(o->End(), 12, 0, "offset end");
  EXPECT_EQ(o->sharp, 1);
  EXPECT_EQ(o->time, 5);
  EXPECT_EQ(o->spikeWidth, 0.3);
  // The colour belongs to the base entity and is not among the fields CopyArrowFields hands over,
  // so this checks the derived-entity path around it.
  EXPECT_EQ(o->color, 3);

  // Explode needs a maker for polylines; the fake one records its points and whether it is closed.
  RegisterPolylineMaker(&FakePolyline::Make);
  ASSERT_EQ(a->Explode(model), 1);
  auto* p = dynamic_cast<FakePolyline*>(model->LastEntity());
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->closed);
  // Six points rather than seven, because the source has a sharp start.
  ASSERT_EQ(p->points.size(), 6u);
  EXPECT_EQ(p->points[0], (CGePoint{0, 0}));
  EXPECT_FALSE(a->IsErased());  // the caller removes the source

  GxDbEntity* copy = a->CopyTo(model);
  auto* c = dynamic_cast<GxDbArrow*>(copy);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->spikeWidth, 0.3);
  EXPECT_EQ(c->End(), a->End());
}

TEST_F(ArrowTest, PropertiesReadAndWriteAsText) {
  GxDbArrow* a = NewArrow({0, 0}, {0, 10});
  // One heading and ten properties; the time is readable by id but has no row.
  EXPECT_EQ(a->GetPropCount(), 11);
  GxPropRowInfo row;
  ASSERT_TRUE(a->GetRowInfo(10, row));
  EXPECT_EQ(row.id, 5811);
  EXPECT_EQ(row.editKind, kEditTwoState);
  EXPECT_EQ(std::u16string(row.choiceNames[1]), u"PROP_YES");
  GxPropValue v;
  EXPECT_EQ(a->GetProp(5806, v), 1);
  EXPECT_EQ(v.d, 10);
  EXPECT_EQ(a->GetProp(5805, v), 1);
  EXPECT_NEAR(v.d, ge::kPi / 2, 1e-12);
  EXPECT_EQ(a->GetProp(5899, v), 0);
  EXPECT_EQ(a->SetProp(5810, GxPropValue::Int(-1)), 1);  // handled, refused by the setter
  EXPECT_EQ(a->time, 0);

  std::u16string text;
  EXPECT_TRUE(a->PropToText(5811, text));
  EXPECT_EQ(text, u"0");
  EXPECT_TRUE(a->PropFromText(5811, u"1"));
  EXPECT_EQ(a->sharp, 1);
  EXPECT_TRUE(a->PropFromText(5806, u"4"));
  // The arrow points along +y from the origin, so a length of 4 puts the end at (0,4).
  ExpectArrowPoint(a->End(), 0, 4, "length from text");
  // An id of the base entity is not handled by the arrow's text access.
  EXPECT_FALSE(a->PropFromText(5001, u"1"));
}

}  // namespace
