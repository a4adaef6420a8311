/*
 * Tests the arc text entity, a text whose characters stand around a circle, through its setters,
 * its drawn points, its saved record and its property ids. The fixture hooks the property event,
 * so a test can compare the ids reported with the changes it made. Most tests start from NewArc,
 * whose radius of 10 and height of 2 put the characters between radius 10 and 12, beginning at the
 * top of a circle about the origin. Drawn results are read back from the engine's shared paint
 * buffer, which is reset before and after use.
 */
#include "engine/text/arc_text.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/database/block.h"
#include "engine/database/event.h"
#include "engine/database/paint_buf.h"
#include "engine/database/style_tables.h"
#include "engine/entities/polyline.h"
#include "engine/entities/record_fixture.h"
#include "engine/text/font.h"
#include "engine/text/text.h"
#include "engine/text/text_test_support.h"
#include "shared/util/qv_stream.h"

namespace {

// Kept at file level so that the free function below can reach it without a fixture instance. It
// holds property ids in the order they were reported.
std::vector<int> g_arcEvents;
void RecordArcEvent(GxEvent* ev) { g_arcEvents.push_back(ev->ints[0]); }

class ArcTextTest : public TextTest {
 protected:
  // Polylines are registered because the explode test creates them. The list is emptied before the
  // hook goes in, so nothing from an earlier test is left in it.
  void SetUp() override {
    TextTest::SetUp();
    RegisterPolylineEntity();
    g_arcEvents.clear();
    GetEventRec(gx::kEvEntProp)->proc = &RecordArcEvent;
  }
  // The hook is taken out before the base fixture is torn down, so changes made during teardown
  // are no longer recorded.
  void TearDown() override {
    GetEventRec(gx::kEvEntProp)->proc = nullptr;
    TextTest::TearDown();
  }
  // Builds the common subject: with the angle at pi/2 the text starts at (0, 10). The list is
  // cleared last, because the setters used here report changes too and a test should see only its
  // own.
  GxDbArcText* NewArc(std::u16string_view text, bool clockwise = true, int align = 0) {
    auto* t = static_cast<GxDbArcText*>(model->NewEntity(gx::kTypeArcText));
    t->SetTextStyle(CurrentTextStyle(&d));
    t->SetText(text);
    t->SetRadius(10);
    t->SetHeight(2);
    t->SetAngle(M_PI / 2);
    t->SetClockwise(clockwise);
    t->SetAlign(align);
    t->UpdateExtents();
    g_arcEvents.clear();
    return t;
  }
  // A failed save is noted but does not stop the test. The raw bytes are returned so that two
  // saves can be compared as a whole.
  std::vector<std::uint8_t> Save(const GxDbEntity& e) {
    CQvStream s;
    s.OpenMemoryWrite();
    EXPECT_TRUE(e.SaveData(s));
    return s.TakeMemory();
  }
  // The version is set after the stream is opened and before LoadData, which picks the record
  // layout by it. The entity is returned even when the load was expected to fail.
  GxDbArcText* Load(const std::vector<std::uint8_t>& bytes, int version, bool expectOk = true) {
    auto* t = static_cast<GxDbArcText*>(model->NewEntity(gx::kTypeArcText));
    CQvStream s;
    s.OpenMemoryRead(bytes.data(), bytes.size());
    s.SetVersion(version);
    EXPECT_EQ(t->LoadData(s), expectOk) << version;
    return t;
  }
  // Centres of the characters' drawn points, one per sub-buffer with runs.
  static std::vector<CGePoint> CharCentres(const GxDbArcText& t, double& rMin, double& rMax) {
    GxPaintBuf& buf = EngineCtx().PaintBuf();
    buf.Reset();
    buf.detail = 1;
    t.Tessellate(buf);
    std::vector<CGePoint> out;
    // The limits start beyond any real radius, so the first point replaces both. With nothing
    // drawn they stay at 1e9 and 0.
    rMin = 1e9;
    rMax = 0;
    for (int i = 0; i < buf.subBufsUsed; ++i) {
      const GxPaintSubBuf& sub = buf.subBufs[static_cast<std::size_t>(i)];
      // A blank has a sub-buffer without points. Skipping it keeps blanks out of the result and
      // avoids dividing by zero below.
      if (sub.pointCount == 0) continue;
      CGePoint sum;
      for (std::int32_t k = 0; k < sub.pointCount; ++k) {
        const CGePoint& p = sub.points[static_cast<std::size_t>(k)];
        sum = {sum.x + p.x, sum.y + p.y};
        const double r = std::hypot(p.x - t.center.x, p.y - t.center.y);
        rMin = std::min(rMin, r);
        rMax = std::max(rMax, r);
      }
      out.push_back({sum.x / sub.pointCount, sum.y / sub.pointCount});
    }
    buf.Reset();
    return out;
  }
};

// The setters return true only when they changed something: a value out of range and a value equal
// to the present one both give false.
TEST_F(ArcTextTest, NewArcTextAndSetterRanges) {
  auto* t = static_cast<GxDbArcText*>(model->NewEntity(gx::kTypeArcText));
  EXPECT_EQ(t->radius, 1.0);
  EXPECT_TRUE(t->clockwise);
  EXPECT_EQ(t->height, 1.0);
  EXPECT_EQ(t->widthFactor, 1.0);
  EXPECT_EQ(std::u16string(t->GetTypeName()), u"Arc Text");

  // The smallest radius lies just above 1e-6: that value itself is refused and 2e-6 is taken.
  EXPECT_FALSE(t->SetRadius(1e-6));
  EXPECT_TRUE(t->SetRadius(2e-6));
  EXPECT_FALSE(t->SetRadius(2e-6));  // unchanged
  EXPECT_TRUE(t->SetCharSpacing(10));
  EXPECT_FALSE(t->SetCharSpacing(10.5));
  // Refused as unchanged, which also shows that the 10.5 before it left the spacing at 10.
  EXPECT_FALSE(t->SetCharSpacing(10));
  EXPECT_FALSE(t->SetHeight(-1));
  EXPECT_TRUE(t->SetHeight(0));
  for (double w : {0.04, 20.5, -1.0}) EXPECT_FALSE(t->SetWidthFactor(w)) << w;
  EXPECT_TRUE(t->SetWidthFactor(0.05));
  EXPECT_FALSE(t->SetAlign(3));
  EXPECT_TRUE(t->SetAlign(2));
  EXPECT_FALSE(t->SetAlign(2));
  EXPECT_EQ(t->align, 2);

  // Control characters are dropped and not replaced, so "a\tb\r\n" leaves the two letters.
  EXPECT_TRUE(t->SetText(u"a\tb\r\n"));
  EXPECT_EQ(t->Text(), u"ab");
  // A text that is too long is cut, not refused, so the setter still returns true.
  EXPECT_TRUE(t->SetText(std::u16string(600, u'x')));
  EXPECT_EQ(t->Text().size(), GxDbArcText::kMaxText);  // what the file record holds
  // Angles are brought into one positive turn: -pi/2 + 2 pi = 1.5 pi.
  t->SetAngle(-M_PI / 2);
  EXPECT_NEAR(t->angle, 1.5 * M_PI, 1e-12);
}

TEST_F(ArcTextTest, ClockwiseTextRunsOverTheTop) {
  GxDbArcText* t = NewArc(u"ABC");
  double rMin = 0, rMax = 0;
  const auto centres = CharCentres(*t, rMin, rMax);
  ASSERT_EQ(centres.size(), 3u);
  // The cells' top corners stand a little beyond the ring.
  EXPECT_GE(rMin, 10.0 - 1e-6);
  // The cells are flat, so their corners reach past radius 12. A corner 0.5 to the side of its
  // radial line lies at hypot(12, 0.5) = 12.01, which the 0.05 allows for.
  EXPECT_LE(rMax, 12.05);
  // Left to right along the top, with falling angles.
  EXPECT_GT(centres[0].y, 0.0);
  EXPECT_LT(centres[0].x, centres[1].x);
  EXPECT_LT(centres[1].x, centres[2].x);
  // With alignment 0 the text begins exactly at its angle.
  EXPECT_NEAR(t->GetStartAngle(), M_PI / 2, 1e-12);
  const double end = t->GetEndAngle();
  EXPECT_LT(end, M_PI / 2);
  // The angular extent is the measured length over the radius.
  CQvFont* font = t->Font();
  // Advances are for a height of 1 and are therefore multiplied by the height of 2. The last
  // character counts with its full width instead of its advance, which the correction after the
  // loop puts right. A measured length of 5 would cover 5 / 10 = 0.5 radians.
  double measured = 0;
  for (char16_t c : std::u16string(u"ABC")) measured += 2 * font->GetChar(c, true)->advance;
  measured += 2 * (font->GetChar('C', true)->width - font->GetChar('C', true)->advance);
  EXPECT_NEAR(end, M_PI / 2 - measured / 10, 1e-9);
}

// A pick inside a character's cell takes the text only where it touches the
// character's strokes: the empty middle of an "O" is no hit, its ring is.
TEST_F(ArcTextTest, APickTakesTheTextOnlyOnACharactersStrokes) {
  GxDbArcText* t = NewArc(u"O");
  double rMin = 0, rMax = 0;
  const auto centres = CharCentres(*t, rMin, rMax);
  ASSERT_EQ(centres.size(), 1u);
  // A square of 0.04 around the point, small enough to fit inside the ring of the "O" without
  // touching it.
  auto pickAt = [](const CGePoint& p) { return GxExtents{p.x - 0.02, p.y - 0.02, p.x + 0.02, p.y + 0.02}; };
  EXPECT_FALSE(t->HitTest(pickAt(centres[0]), true, true)) << "the empty middle";
  GxPaintBuf& buf = EngineCtx().PaintBuf();
  buf.Reset();
  buf.detail = 1;
  t->Tessellate(buf);
  // Copied out before the reset, so the pick does not depend on what the shared buffer holds
  // later.
  const CGePoint onStroke = buf.subBufs[0].points[0];
  buf.Reset();
  EXPECT_TRUE(t->HitTest(pickAt(onStroke), true, true)) << "on the ring";
}

TEST_F(ArcTextTest, CounterClockwiseTextRunsAlongTheBottomInTheSameRing) {
  GxDbArcText* t = NewArc(u"ABC", false);
  // NewArc puts the text at the top, so it is moved to 1.5 pi, the lowest point of the circle. The
  // extents are then brought up to date by hand.
  t->SetAngle(1.5 * M_PI);
  t->UpdateExtents();
  double rMin = 0, rMax = 0;
  const auto centres = CharCentres(*t, rMin, rMax);
  ASSERT_EQ(centres.size(), 3u);
  // The cells' top corners stand a little beyond the ring.
  EXPECT_GE(rMin, 10.0 - 1e-6);
  EXPECT_LE(rMax, 12.05);
  EXPECT_LT(centres[0].y, 0.0);
  EXPECT_LT(centres[0].x, centres[2].x);  // rising angles read left to right below
  EXPECT_GT(t->GetEndAngle(), t->GetStartAngle());

  // Centred: start and end lie symmetrically about the angle.
  t->SetAlign(1);
  // If the text covers 0.6 radians, it starts 0.3 before the angle and ends 0.3 after it.
  const double start = t->GetStartAngle(), end = t->GetEndAngle();
  EXPECT_NEAR(1.5 * M_PI - start, end - 1.5 * M_PI, 1e-9);
  EXPECT_GT(end, 1.5 * M_PI);
}

TEST_F(ArcTextTest, ExtentsOfABlankTextAreItsCircle) {
  // Blanks have no cells to enclose, so the extents fall back to the circle of radius 10 about the
  // origin.
  GxDbArcText* t = NewArc(u"   ");
  EXPECT_EQ(t->extents.xMin, -10.0);
  EXPECT_EQ(t->extents.yMax, 10.0);
  GxDbArcText* full = NewArc(u"AB");
  // The bound is 9 and not 10 because the base of the text falls away from the top: 0.4 radians
  // further on it is at 10 * cos 0.4 = 9.21.
  EXPECT_GE(full->extents.yMin, 9.0);  // the cells along the top
  EXPECT_LE(full->extents.yMax, 12.05);
  // At most 500 characters are drawn, all of them measured.
  GxDbArcText* many = NewArc(std::u16string(509, u'A'));
  GxPaintBuf& buf = EngineCtx().PaintBuf();
  buf.Reset();
  many->Tessellate(buf);
  EXPECT_EQ(buf.subBufsUsed, GxDbArcText::kMaxDrawn);
  buf.Reset();
}

// The steps build on each other: each one starts from the centre, radius and angle the previous
// one left, so their order matters.
TEST_F(ArcTextTest, TransformsAndTheirReports) {
  GxDbArcText* t = NewArc(u"AB");
  // Both coordinates change, so each is reported once, x before y.
  t->Move({1, 2});
  EXPECT_EQ(g_arcEvents, (std::vector<int>{5485, 5486}));
  EXPECT_EQ(t->center, CGePoint(1, 2));
  g_arcEvents.clear();
  t->Scale({0, 0}, 0, 2);  // a flat scale changes nothing
  EXPECT_TRUE(g_arcEvents.empty());
  EXPECT_EQ(t->radius, 10.0);
  // With unequal factors the radius and height take the smaller one, 10 to 20 and 2 to 4, while
  // the centre follows each axis: (1, 2) becomes (2, 6).
  t->Scale({0, 0}, 2, 3);
  EXPECT_EQ(t->radius, 20.0);
  EXPECT_EQ(t->height, 4.0);
  EXPECT_EQ(g_arcEvents, (std::vector<int>{5485, 5486, 5487, 5492}));
  g_arcEvents.clear();
  // The mirror line is the y axis, so the centre goes from (2, 6) to (-2, 6). Only its x changes,
  // hence the single report.
  t->Mirror({0, 0}, {0, 1});
  EXPECT_FALSE(t->clockwise);
  EXPECT_NEAR(t->angle, M_PI / 2, 1e-12);  // the top stays the top
  EXPECT_EQ(t->center, CGePoint(-2, 6));
  EXPECT_EQ(g_arcEvents, (std::vector<int>{5485}));  // the direction turns without a report
  t->Rotate({0, 0}, M_PI / 2);
  EXPECT_NEAR(t->angle, M_PI, 1e-12);
  // An own height of 0 scales the style's.
  t->SetHeight(0);
  // The result is written as an own height, so after a scale the text no longer follows its style.
  t->Scale({0, 0}, 2, 2);
  EXPECT_EQ(t->height, 2 * t->Style()->height);
}

// Grip 0 is the centre, 1 the radius, 2 the angle and 3 the height. Grip 2 sits on the circle,
// grip 3 one text height further out at 10 + 2 = 12.
TEST_F(ArcTextTest, GripsMoveCentreRadiusAngleAndHeight) {
  GxDbArcText* t = NewArc(u"AB");
  GxGrip g;
  ASSERT_TRUE(t->GetGrip(2, g));
  EXPECT_EQ(g.kind, 2);
  EXPECT_NEAR(g.point.y, 10.0, 1e-12);
  ASSERT_TRUE(t->GetGrip(3, g));
  EXPECT_NEAR(g.point.y, 12.0, 1e-12);
  EXPECT_FALSE(t->GetGrip(4, g));
  EXPECT_TRUE(t->PutGrip(1, {0, 15}, 0, 0));
  EXPECT_EQ(t->radius, 15.0);
  // The height is the distance from the circle, 18 - 15 = 3, so it relies on the radius set by
  // grip 1 just before.
  EXPECT_TRUE(t->PutGrip(3, {0, 18}, 0, 0));
  EXPECT_EQ(t->height, 3.0);
  // The point and the angle passed agree, as (5, 5) also lies in the direction pi/4 from the
  // centre.
  EXPECT_TRUE(t->PutGrip(2, {5, 5}, M_PI / 4, 0));
  EXPECT_NEAR(t->angle, M_PI / 4, 1e-12);
  EXPECT_TRUE(t->PutGrip(0, {4, 4}, 0, 0));
  EXPECT_EQ(t->center, CGePoint(4, 4));
}

TEST_F(ArcTextTest, RecordRoundTrip) {
  // The text keeps its raw "%%d" in the record; the code is replaced only when the shown text is
  // asked for.
  GxDbArcText* t = NewArc(u"%%d ARC", false, 2);
  t->SetCharSpacing(0.5);
  t->SetWidthFactor(0.8);
  t->color = 5;
  const auto bytes = Save(*t);
  GxDbArcText* back = Load(bytes, gx::kFileVersion);
  EXPECT_EQ(back->Text(), u"%%d ARC");
  EXPECT_EQ(back->Style(), t->Style());
  EXPECT_EQ(back->center, t->center);
  EXPECT_EQ(back->radius, 10.0);
  EXPECT_EQ(back->angle, t->angle);
  EXPECT_FALSE(back->clockwise);
  EXPECT_EQ(back->charSpacing, 0.5);
  EXPECT_EQ(back->widthFactor, 0.8);
  EXPECT_EQ(back->align, 2);
  EXPECT_EQ(back->color, 5);
  // Saving the loaded copy again must give the same bytes, which also covers fields not compared
  // one by one.
  EXPECT_EQ(Save(*back), bytes);
  auto* copy = static_cast<GxDbArcText*>(t->CloneTo(model));
  EXPECT_EQ(copy->Text(), t->Text());
  EXPECT_EQ(copy->radius, t->radius);
  EXPECT_FALSE(copy->clockwise);
  EXPECT_EQ(copy->align, 2);
  // The clone is not added to the block, so the test has to free it.
  delete copy;
}

// An arc text record of a file version, written field by field as that version has it.
std::vector<std::uint8_t> OldArcRecord(int version, std::int64_t styleId, std::uint16_t count) {
  using namespace record_fixture_detail;
  // The values differ from field to field where they can, so that a loader reading them out of
  // order shows up in the checks.
  std::vector<std::uint8_t> out;
  PutHeader(out, version, 0, 0.0);
  // Versions before 41 have three extra doubles here. The loader must step over them, and a 99
  // turning up in a field would show that it did not.
  if (version < 41)
    for (int i = 0; i < 3; ++i) Put<double>(out, 99.0);
  Put<double>(out, 1.0);
  Put<double>(out, 2.0);
  if (version < 54) Put<double>(out, 4.5);  // thickness
  Put<double>(out, 7.0);
  Put<double>(out, 0.5);
  Put<std::int8_t>(out, 0);
  PutId(out, version, styleId);
  Put<double>(out, 1.5);
  Put<double>(out, 1.0);
  Put<double>(out, 0.25);
  Put<std::int8_t>(out, 1);
  Put<std::uint16_t>(out, count);
  // Repeats the letters of "old" up to the count, so 3 gives "old" and 4 gives "oldo".
  for (std::uint16_t i = 0; i < count; ++i) Put<std::uint16_t>(out, u"old"[i % 3]);
  return out;
}

TEST_F(ArcTextTest, OldRecordLayoutsLoadAndDamagedOnesFail) {
  const std::int64_t style = CurrentTextStyle(&d)->Id();
  // The versions stand on both sides of each layout change: 54 and 53 for the thickness, 41 and 40
  // for the three extra doubles.
  struct Case {
    int version;
    double thickness;
  } cases[] = {{157, 0.0}, {54, 0.0}, {53, 4.5}, {41, 4.5}, {40, 4.5}, {39, 4.5}};
  for (const Case& c : cases) {
    const auto bytes = OldArcRecord(c.version, style, 3);
    auto* t = static_cast<GxDbArcText*>(model->NewEntity(gx::kTypeArcText));
    CQvStream s;
    s.OpenMemoryRead(bytes.data(), bytes.size());
    s.SetVersion(c.version);
    ASSERT_TRUE(t->LoadData(s)) << c.version;
    // Nothing may be left over, since an unread field would otherwise pass unnoticed at the end of
    // the record.
    EXPECT_EQ(s.Remaining(), 0u) << c.version;
    EXPECT_EQ(t->Text(), u"old") << c.version;
    EXPECT_EQ(t->center, CGePoint(1, 2)) << c.version;
    EXPECT_EQ(t->radius, 7.0) << c.version;
    EXPECT_FALSE(t->clockwise) << c.version;
    EXPECT_EQ(t->charSpacing, 0.25) << c.version;
    EXPECT_EQ(t->align, 1) << c.version;
    EXPECT_EQ(t->z, c.thickness) << c.version;
  }
  EXPECT_EQ(Load(OldArcRecord(157, style, 509), gx::kFileVersion)->Text().size(), 509u);
  Load(OldArcRecord(157, style, 510), gx::kFileVersion, false);  // more than a record holds
  Load(OldArcRecord(157, style + 1000, 3), gx::kFileVersion, false);  // no such style
  auto cut = OldArcRecord(157, style, 3);
  // Two bytes are the last character, so the count promises one more than the data holds.
  cut.resize(cut.size() - 2);
  Load(cut, gx::kFileVersion, false);
}

// Each of these values has an arc text id and an id of the single-line text. Setting through the
// second must be visible through both.
TEST_F(ArcTextTest, PropertiesAndTheSingleLineTextAliases) {
  GxDbArcText* t = NewArc(u"%%dC");
  GxPropValue v;
  // The property gives the text as shown, with "%%d" turned into the degree sign, unlike Text(),
  // which keeps the code.
  ASSERT_EQ(t->GetProp(5483, v), 1);
  EXPECT_EQ(v.s, u"\u00B0C");
  struct Alias {
    int arcId, textId;
    double value;
  } aliases[] = {{5485, 5407, 3.0}, {5486, 5408, 4.0}, {5488, 5413, 1.0}, {5492, 5406, 2.5},
                 {5493, 5412, 0.5}, {5494, 5415, 2.0}};
  for (const Alias& a : aliases) {
    ASSERT_EQ(t->SetProp(a.textId, GxPropValue::Double(a.value)), 1) << a.textId;
    ASSERT_EQ(t->GetProp(a.arcId, v), 1);
    EXPECT_EQ(v.d, a.value) << a.arcId;
    ASSERT_EQ(t->GetProp(a.textId, v), 1);
    EXPECT_EQ(v.d, a.value) << a.textId;
  }
  ASSERT_EQ(t->GetProp(5404, v), 1);
  EXPECT_EQ(v.i, 4);
  ASSERT_EQ(t->GetProp(5401, v), 1);
  EXPECT_EQ(v.s, u"Standard");
  EXPECT_EQ(t->SetProp(5487, GxPropValue::Double(0)), 0);  // refused radius
  EXPECT_EQ(t->SetProp(5495, GxPropValue::Int(7)), 1);  // taken, though the code is not
  EXPECT_EQ(t->align, 0);
  EXPECT_EQ(t->SetProp(5405, GxPropValue::Int(2)), 1);
  EXPECT_EQ(t->align, 2);
  EXPECT_EQ(t->SetProp(5489, GxPropValue::Double(1)), 0);  // read only
  EXPECT_EQ(t->SetProp(5401, GxPropValue::Str(u"no such style")), 0);

  std::u16string text;
  ASSERT_TRUE(t->PropToText(5491, text));
  EXPECT_EQ(text, u"1");
  ASSERT_TRUE(t->PropFromText(5491, u"0"));
  EXPECT_FALSE(t->clockwise);
  ASSERT_TRUE(t->PropFromText(5487, u"-3"));  // refused, still handled
  EXPECT_EQ(t->radius, 10.0);
  t->SetHeight(0);
  ASSERT_TRUE(t->PropToText(5492, text));
  EXPECT_FALSE(text.empty());
  EXPECT_FALSE(t->PropToText(5483, text));
  GxPropRow row;
  // Rows count from 0, so row 13 is the last and 14 is past the end.
  EXPECT_TRUE(t->GetPropRow(13, row));
  EXPECT_EQ(row.id, 5490);
  EXPECT_FALSE(t->GetPropRow(14, row));
}

TEST_F(ArcTextTest, SilentBlockSetsWithoutReports) {
  GxDbArcText* t = NewArc(u"AB");
  // Cleared by hand first, so the check at the end speaks only of the three setters below.
  t->flags &= ~gx::kEntChanged;
  model->reportsSuspended = 1;
  EXPECT_TRUE(t->SetRadius(12));
  EXPECT_TRUE(t->SetText(u"CD"));
  t->SetClockwise(false);
  model->reportsSuspended = 0;
  EXPECT_TRUE(g_arcEvents.empty());
  EXPECT_FALSE(t->flags & gx::kEntChanged);
  EXPECT_EQ(t->radius, 12.0);
  EXPECT_EQ(t->Text(), u"CD");
}

// The polylines are added to the block and the text itself stays, so the entity count grows by
// exactly the number returned.
TEST_F(ArcTextTest, ExplodeMakesCurvePolylinesOutsideOutlineStyles) {
  GxDbArcText* t = NewArc(u"L T");
  const int before = model->CountEntities();
  const int made = t->Explode(model);
  EXPECT_GE(made, 3);  // L is one stroke, T two
  EXPECT_EQ(model->CountEntities(), before + made);
  for (GxDbEntity* e = model->FirstEntity(); e; e = GxDbBlock::NextOf(e)) {
    // The walk also meets the arc text, which has no vertices to look at.
    if (e->TypeCode() != gx::kTypePolyline) continue;
    for (const GxVertex* v = static_cast<GxDbPolyline*>(e)->First(); v; v = v->NextVertex()) {
      // The centre is the origin, so the distance from it is directly the radius on the ring.
      const double r = std::hypot(v->Point().x, v->Point().y);
      EXPECT_GE(r, 10.0 - 1e-6);
      EXPECT_LE(r, 12.05);
    }
  }
  GxDbTextStyle* tt = d.TextStyles().Add(u"Outline", u"WenQuanYi Zen Hei", true);
  ASSERT_NE(tt, nullptr);
  ASSERT_TRUE(t->SetTextStyle(tt));
  EXPECT_EQ(t->Explode(model), 0);
  // The earlier style is put back first, so that the lock alone is what stops the second attempt.
  t->SetTextStyle(CurrentTextStyle(&d));
  t->flags |= gx::kEntLocked;
  EXPECT_EQ(t->Explode(model), 0);
  EXPECT_EQ(model->CountEntities(), before + made);
}

TEST_F(ArcTextTest, OutlineStyleDrawsLatinAndChineseGlyphs) {
  GxFontReg::Get().Init(u"");  // the system's outline fonts
  GxDbTextStyle* tt = d.TextStyles().Add(u"Outline", u"WenQuanYi Zen Hei", true);
  ASSERT_NE(tt, nullptr);
  GxDbArcText* t = NewArc(u"Hello 你好");
  ASSERT_TRUE(t->SetTextStyle(tt));
  t->UpdateExtents();
  GxPaintBuf& buf = EngineCtx().PaintBuf();
  buf.Reset();
  buf.detail = 2;
  t->Tessellate(buf);
  // One sub-buffer for each character, blank included: five letters, the blank at index 5 and two
  // ideographs at 6 and 7.
  ASSERT_EQ(buf.subBufsUsed, 8);
  for (int i = 0; i < 8; ++i) {
    const GxPaintSubBuf& sub = buf.subBufs[static_cast<std::size_t>(i)];
    if (i == 5) {
      EXPECT_EQ(sub.runCount, 0);  // the blank
      continue;
    }
    EXPECT_GT(sub.runCount, 0) << i;
    for (std::int32_t k = 0; k < sub.pointCount; ++k) {
      // The box tested below is turned inside out, its low corner above its high one. Comparing it
      // edge by edge asks whether the point lies within the extents widened by 0.02.
      const CGePoint& p = sub.points[static_cast<std::size_t>(k)];
      // Drawn finer than the extents' chords: within a hair of them.
      EXPECT_TRUE(t->extents.Contains({p.x + 0.02, p.y + 0.02, p.x - 0.02, p.y - 0.02})) << i;
    }
  }
  // The ideographs are made of several closed outlines each.
  EXPECT_GE(buf.subBufs[6].runCount, 3);
  EXPECT_GE(buf.subBufs[7].runCount, 3);
  buf.Reset();
}

}  // namespace
