/*
 * Exercises the single-line text entity against a real drawing: setters, layout, transforms,
 * drawing, records, properties and exploding. The fixture hooks the property event and collects
 * the reported ids in a global list, which the tests compare with the numeric ids of the property
 * table. Geometry is checked after UpdateExtents, because the setters leave the layout stale.
 * Records are written to memory and loaded into new entities, including layouts of older file
 * versions built by hand.
 */
#include "engine/text/text.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/database/block.h"
#include "engine/database/event.h"
#include "engine/database/paint_buf.h"
#include "engine/database/style_tables.h"
#include "engine/entities/polyline.h"
#include "engine/entities/record_fixture.h"
#include "engine/text/font.h"
#include "engine/text/text_test_support.h"
#include "shared/util/qv_stream.h"

namespace {

// Global because the event hook is a plain function pointer and cannot carry a fixture. Holds the
// property ids in the order they were reported.
std::vector<int> g_events;
void RecordEvent(GxEvent* ev) { g_events.push_back(ev->ints[0]); }

class TextEntityTest : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    // Explode creates polylines, so their type must be registered with the block's factory too.
    RegisterPolylineEntity();
    g_events.clear();
    GetEventRec(gx::kEvEntProp)->proc = &RecordEvent;
  }
  void TearDown() override {
    // The hook is removed before the base tears down, so that nothing reported from then on, or by
    // another test, reaches this recorder.
    GetEventRec(gx::kEvEntProp)->proc = nullptr;
    TextTest::TearDown();
  }
  // Gives a text in the current style that is already laid out. The events of its own set-up are
  // cleared last, so a test sees just what it causes itself.
  GxDbText* NewText(std::u16string_view text = u"", double height = 2.0) {
    auto* t = static_cast<GxDbText*>(model->NewEntity(gx::kTypeText));
    t->SetTextStyle(CurrentTextStyle(&d));
    t->SetText(text);
    t->SetHeight(height);
    t->UpdateExtents();
    g_events.clear();
    return t;
  }
  std::vector<std::uint8_t> Save(const GxDbEntity& e) {
    CQvStream s;
    s.OpenMemoryWrite();
    EXPECT_TRUE(e.SaveData(s));
    return s.TakeMemory();
  }
  // Loads into a new entity of the same drawing, where the record's style id can be resolved. The
  // entity stays in the model even when the load is expected to fail.
  GxDbText* Load(const std::vector<std::uint8_t>& bytes, int version, bool expectOk = true) {
    auto* t = static_cast<GxDbText*>(model->NewEntity(gx::kTypeText));
    CQvStream s;
    s.OpenMemoryRead(bytes.data(), bytes.size());
    s.SetVersion(version);
    EXPECT_EQ(t->LoadData(s), expectOk);
    return t;
  }
};

TEST_F(TextEntityTest, NewTextAndSetterRanges) {
  auto* t = static_cast<GxDbText*>(model->NewEntity(gx::kTypeText));
  EXPECT_EQ(t->line.height, 1.0);
  EXPECT_EQ(t->line.widthFactor, 1.0);
  EXPECT_EQ(t->line.align, 0);
  EXPECT_TRUE(t->Text().empty());
  EXPECT_STREQ(reinterpret_cast<const char*>(t->GetTypeName()), reinterpret_cast<const char*>(u"Text"));

  // Tabs and line ends are dropped rather than replaced by blanks, since the text is a single
  // line.
  EXPECT_TRUE(t->SetText(u"a\tb\r\n"));
  EXPECT_EQ(t->Text(), u"ab");
  EXPECT_TRUE(t->SetText(std::u16string(5000, u'x')));
  EXPECT_EQ(t->Text().size(), GxDbText::kMaxText);  // what the file record can hold

  // The lower limit itself is allowed; a negative height makes the text a screen label.
  EXPECT_TRUE(t->SetHeight(-50));
  EXPECT_TRUE(t->IsScreenLabel());
  EXPECT_FALSE(t->SetHeight(-50.5));
  EXPECT_FALSE(t->SetHeight(NAN));
  // 70 degrees is accepted and 70.1 refused, which pins the limit from both sides.
  EXPECT_TRUE(t->SetOblique(70 * M_PI / 180));
  EXPECT_FALSE(t->SetOblique(70.1 * M_PI / 180));
  for (double w : {0.0, 0.05, 20.0}) EXPECT_TRUE(t->SetWidthFactor(w)) << w;
  for (double w : {0.04, 20.5, -1.0}) EXPECT_FALSE(t->SetWidthFactor(w)) << w;
  // 9 and 10 are gaps in the alignment codes; the two-point codes 11 and 12 follow them.
  EXPECT_FALSE(t->SetAlign(9));
  EXPECT_FALSE(t->SetAlign(10));
  EXPECT_TRUE(t->SetAlign(12));
  EXPECT_FALSE(t->SetCharSpacing(3.1));
  EXPECT_EQ(t->line.widthFactor, 20.0);  // refused values change nothing
}

TEST_F(TextEntityTest, RefreshTextsLaysOutEveryBlocksTextsAfterAStyleChange) {
  GxDbText* t = NewText(u"ABC");
  // A factor of 0 takes the style's value, so the text reacts when the style's factor is changed
  // below.
  t->SetWidthFactor(0.0);  // the style's
  t->UpdateExtents();
  // A second block shows that the refresh goes beyond the model.
  GxDbBlock* named = d.Blocks().AddNamed(u"Tag");
  ASSERT_NE(named, nullptr);
  auto* inner = static_cast<GxDbText*>(named->NewEntity(gx::kTypeText));
  inner->SetTextStyle(CurrentTextStyle(&d));
  inner->SetText(u"ABC");
  inner->SetWidthFactor(0.0);
  inner->UpdateExtents();
  // An entity that is no text; it must not add to the count of 2 that RefreshTexts returns.
  model->NewEntity(gx::kTypeLine);
  const double before = t->line.length;
  const double innerBefore = inner->line.length;
  ASSERT_GT(before, 0.0);
  ASSERT_GT(innerBefore, 0.0);
  GxDbTextStyle* style = CurrentTextStyle(&d);
  // Both texts use this style and have no factor of their own, so doubling it must double both
  // lengths.
  style->widthFactor *= 2.0;
  style->filledGlyphs = 1;
  style->fillOption = 0;
  EXPECT_EQ(t->line.length, before);  // nothing follows the style by itself
  EXPECT_EQ(d.RefreshTexts(), 2);
  EXPECT_NEAR(t->line.length, 2.0 * before, 1e-9);
  EXPECT_NEAR(inner->line.length, 2.0 * innerBefore, 1e-9);
  EXPECT_TRUE(t->flags & gx::kEntClosed);  // filled glyphs draw as outlines
  // Laying a text out again after a style change does not count as an edit of the text.
  EXPECT_FALSE(t->flags & gx::kEntChanged);
}

TEST_F(TextEntityTest, AlignmentPlacesTheOrigin) {
  GxDbText* t = NewText(u"AB");
  const double len = t->line.length;
  ASSERT_GT(len, 0.0);
  struct Case {
    int align;
    bool backward;
    bool upside;
    CGePoint origin;
  } cases[] = {
      {0, false, false, {0, 0}},        {2, false, false, {-len, 0}},  {2, true, false, {len, 0}},
      {4, false, false, {-len / 2, -1}}, {8, false, true, {-len, 2}}, {6, false, false, {0, -2}},
  };
  // One text serves all the cases, so each sets the alignment and both flags anew. With the height
  // 2 and the insertion point at zero, alignment 4 puts the origin half a length left and 1 down,
  // and alignment 6 puts it 2 down.
  for (const Case& c : cases) {
    t->SetAlign(c.align);
    t->SetBackward(c.backward);
    t->SetUpsideDown(c.upside);
    t->UpdateExtents();
    EXPECT_NEAR(t->line.origin.x, c.origin.x, 1e-9) << c.align;
    EXPECT_NEAR(t->line.origin.y, c.origin.y, 1e-9) << c.align;
  }
  // Turned by the rotation about the insertion point.
  t->SetBackward(false);
  t->SetUpsideDown(false);
  t->SetAlign(2);
  // Unturned, alignment 2 has its origin at (-len, 0); a quarter turn about the insertion point
  // takes that to (0, -len).
  t->SetRotation(M_PI / 2);
  t->UpdateExtents();
  EXPECT_NEAR(t->line.origin.x, 0.0, 1e-9);
  EXPECT_NEAR(t->line.origin.y, -len, 1e-9);
}

TEST_F(TextEntityTest, TwoPointAlignmentsFollowTheSecondPoint) {
  GxDbText* t = NewText(u"AB", 2.0);
  // Alignment 11 runs from the insertion point (0, 0) to the second point (10, 0): length 10,
  // rotation 0. Moving the second point to (0, 10) later turns the line by a quarter.
  t->SetAlign(11);
  t->SetAlignPoint({10, 0});
  t->UpdateExtents();
  EXPECT_NEAR(t->line.rotation, 0.0, 1e-12);
  EXPECT_NEAR(t->line.length, 10.0, 1e-12);
  const double h = t->GetHeight();
  EXPECT_NEAR(t->extents.xMax - t->extents.xMin, 10.0, 0.3 * h);  // the glyphs span the line
  t->SetAlignPoint({0, 10});
  t->UpdateExtents();
  EXPECT_NEAR(t->line.rotation, M_PI / 2, 1e-12);
  // Fit keeps the height and stretches the characters.
  GxDbText* f = NewText(u"AB", 2.0);
  f->SetAlign(12);
  f->SetAlignPoint({20, 0});
  f->UpdateExtents();
  EXPECT_EQ(f->GetHeight(), 2.0);
  // "AB" of height 2 is shorter than the 20 units between the points, so it has to be widened.
  EXPECT_GT(f->line.widthFactor, 1.0);
  // A text that measures nothing keeps its size.
  GxDbText* empty = NewText(u"%%o%%u", 2.0);
  empty->SetAlign(11);
  empty->SetAlignPoint({5, 0});
  empty->UpdateExtents();
  // The text consists of codes that draw no glyph, so it has no length to scale to the 5 units,
  // and its height must stay.
  EXPECT_EQ(empty->line.height, 2.0);
}

// Fitted and aligned texts are measured from their first point, where their origin
// stands, to the last letter's right edge at the second point: the first letter's
// left bearing is part of the measure.
TEST_F(TextEntityTest, TwoPointTextsMeasureFromTheFirstPointToTheSecond) {
  for (const int align : {11, 12}) {
    for (const char16_t* text : {u"FIT", u"HHHH", u"W"}) {
      SCOPED_TRACE(align);
      GxDbText* t = NewText(text, 5.0);
      t->SetAlign(align);
      t->SetPosition({10, 0});
      t->SetAlignPoint({70, 0});
      t->UpdateExtents();
      // The left edge may lie to the right of 10, by the first letter's bearing, but the right
      // edge must meet 70.
      EXPECT_GE(t->extents.xMin, 10.0 - 1e-9);
      EXPECT_NEAR(t->extents.xMax, 70.0, 1e-6);
      EXPECT_NEAR(t->line.insertion.x, 10.0, 1e-12);
      // Compared exactly: the origin is the first point itself, with no alignment offset added.
      EXPECT_EQ(t->line.origin.x, 10.0);
      EXPECT_EQ(t->line.origin.y, 0.0);
    }
  }
}

TEST_F(TextEntityTest, ExtentsAndTessellationOfGlyphs) {
  GxDbText* t = NewText(u"AB12", 2.0);
  EXPECT_GT(t->extents.xMax, 2.0);
  EXPECT_NEAR(t->extents.yMax, 2.0, 1e-9);
  EXPECT_GE(t->extents.yMin, -1e-9);
  GxPaintBuf& buf = EngineCtx().PaintBuf();
  // The paint buffer belongs to the engine context and is shared, so it is reset before each count
  // and again at the end.
  buf.Reset();
  t->Tessellate(buf);
  // Each of the four characters gets a sub-buffer of its own, and the loop checks that none is
  // empty.
  EXPECT_EQ(buf.subBufsUsed, 4);
  for (int i = 0; i < 4; ++i) EXPECT_GT(buf.subBufs[static_cast<std::size_t>(i)].runs.size(), 0u) << i;
  // An empty text: the square of side H around the insertion point.
  GxDbText* e = NewText(u"", 2.0);
  e->SetPosition({5, 5});
  e->UpdateExtents();
  // With the height 2 around (5, 5) the square reaches from 4 to 6 on both axes.
  EXPECT_EQ(e->extents.xMin, 4.0);
  EXPECT_EQ(e->extents.yMax, 6.0);
  // At most 500 characters are drawn.
  GxDbText* longText = NewText(std::u16string(600, u'A'), 1.0);
  buf.Reset();
  longText->Tessellate(buf);
  // 600 characters are stored, but drawing stops at kMaxDrawn.
  EXPECT_EQ(buf.subBufsUsed, GxDbText::kMaxDrawn);
  buf.Reset();
}

TEST_F(TextEntityTest, MirrorTurnsTheTextAndFlipsItsSide) {
  GxDbText* t = NewText(u"AB");
  t->SetPosition({3, 1});
  // SetPosition has just reported its own changes; they would mix with those of the mirroring.
  g_events.clear();
  // The mirror line is the y axis, so (3, 1) goes to (-3, 1). The reversed direction is held as a
  // rotation by pi together with the upside-down flag; 5421 is that flag's property id.
  t->Mirror({0, 0}, {0, 1});
  EXPECT_NEAR(t->line.rotation, M_PI, 1e-12);
  EXPECT_TRUE(t->line.UpsideDown());
  EXPECT_EQ(t->line.insertion, CGePoint(-3, 1));
  EXPECT_NE(std::find(g_events.begin(), g_events.end(), 5421), g_events.end());
  t->UpdateExtents();
  // The glyphs now lie left of the insertion point and above the base line.
  EXPECT_LT(t->extents.xMax, -3 + 1e-9);
  EXPECT_GT(t->extents.yMax, 1.5);
}

TEST_F(TextEntityTest, TrueTypeStyleClearsMirroringFirst) {
  GxDbText* t = NewText(u"A");
  t->SetBackward(true);
  t->SetUpsideDown(true);
  GxDbTextStyle* tt = d.TextStyles().Add(u"Outline", u"WenQuanYi Zen Hei", true);
  ASSERT_NE(tt, nullptr);
  g_events.clear();
  ASSERT_TRUE(t->SetTextStyle(tt));
  // The whole list is compared, so the order counts: upside down (5421) and backward (5422) are
  // cleared and reported before the style (5401).
  EXPECT_EQ(g_events, (std::vector<int>{5421, 5422, 5401}));
  EXPECT_FALSE(t->line.Backward());
  t->UpdateExtents();
  EXPECT_GT(t->extents.xMax, 0.5);
}

TEST_F(TextEntityTest, TransformsReportWhatChanged) {
  GxDbText* t = NewText(u"A", 2.0);
  t->Move({1, 0});
  // The move changes x alone, so y (5408) must not be reported.
  EXPECT_EQ(g_events, (std::vector<int>{5407}));
  g_events.clear();
  t->Scale({0, 0}, 2, 3);
  // The factors are 2 in x and 3 in y, and the height follows the x factor: 2 becomes 4. The
  // insertion point goes from (1, 0) to (2, 0), so again x is reported but y is not.
  EXPECT_EQ(t->line.height, 4.0);
  EXPECT_EQ(g_events, (std::vector<int>{5407, 5406}));
  t->Rotate({0, 0}, M_PI / 2);
  // A quarter turn about the origin takes the insertion point from (2, 0) to (0, 2).
  EXPECT_NEAR(t->line.insertion.y, 2.0, 1e-12);
  EXPECT_NEAR(t->line.rotation, M_PI / 2, 1e-12);
  // Screen labels keep their pixel height.
  GxDbText* label = NewText(u"L", -10);
  label->Scale({0, 0}, 2, 2);
  EXPECT_EQ(label->line.height, -10.0);
}

TEST_F(TextEntityTest, RecordRoundTripAndOldLayouts) {
  GxDbText* t = NewText(u"%%c12 ab", 2.5);
  t->SetAlign(11);
  t->SetAlignPoint({7, 8});
  t->SetOblique(0.2);
  t->SetCharSpacing(0.5);
  t->SetBackward(true);
  t->color = 3;
  const auto bytes = Save(*t);
  GxDbText* back = Load(bytes, gx::kFileVersion);
  EXPECT_EQ(back->Text(), t->Text());
  EXPECT_EQ(back->Style(), t->Style());
  EXPECT_EQ(back->line.alignPoint, CGePoint(7, 8));
  EXPECT_EQ(back->line.oblique, 0.2);
  EXPECT_EQ(back->charSpacing, 0.5);
  EXPECT_TRUE(back->line.Backward());
  EXPECT_EQ(back->color, 3);
  // Saving the loaded text must give the same bytes, which also covers stored fields not compared
  // one by one above.
  EXPECT_EQ(Save(*back), bytes);

  // A screen label's record carries its pixel offsets; a text's does not.
  GxDbText* label = NewText(u"L", -12);
  label->SetProp(5409, GxPropValue::Int(-7));
  label->SetProp(5410, GxPropValue::Int(9));
  // 51 is beyond the limit of 50; the offset stays at -7, as the reloaded label shows.
  EXPECT_EQ(label->SetProp(5409, GxPropValue::Int(51)), 0);
  const auto labelBytes = Save(*label);
  // The two offsets are 16-bit numbers, hence 4 bytes more than the same text with a positive
  // height.
  EXPECT_EQ(labelBytes.size(), Save(*NewText(u"L", 12)).size() + 4);
  GxDbText* labelBack = Load(labelBytes, gx::kFileVersion);
  EXPECT_EQ(labelBack->pixelX, -7);
  EXPECT_EQ(labelBack->pixelY, 9);
  // Copies start without offsets.
  auto* copy = static_cast<GxDbText*>(label->CloneTo(model));
  EXPECT_EQ(copy->pixelX, 0);
  EXPECT_EQ(copy->Text(), u"L");
  delete copy;
}

// A text record of a file version, written field by field as that version has it.
std::vector<std::uint8_t> OldRecord(int version, std::int64_t styleId, std::uint16_t count, bool pixels) {
  using namespace record_fixture_detail;
  std::vector<std::uint8_t> out;
  PutHeader(out, version, 0, 0.0);
  PutId(out, version, styleId);
  // Before version 41 three more doubles stood here. They are filled with 99, so a reader that
  // failed to skip them would put the text in the wrong place.
  if (version < 41) {
    for (int i = 0; i < 3; ++i) Put<double>(out, 99.0);
  }
  Put<double>(out, 1.0);
  Put<double>(out, 2.0);
  if (version < 54) Put<double>(out, 4.5);  // thickness
  Put<double>(out, -3.0);  // a screen label
  Put<double>(out, 1.0);
  Put<double>(out, 0.5);
  Put<double>(out, 0.0);
  // Character spacing is in the record from version 35 on; for older ones the test expects 0.
  if (version >= 35) Put<double>(out, 0.25);
  Put<std::int8_t>(out, 0);
  // The 4 is the flag byte that the test reads back as upside down.
  Put<std::int8_t>(out, 4);
  if (pixels) {
    Put<std::int16_t>(out, 3);
    Put<std::int16_t>(out, -4);
  }
  // The count is written as given, but at most three characters follow, so a larger count makes a
  // record that claims more than it holds.
  Put<std::uint16_t>(out, count);
  for (std::uint16_t i = 0; i < std::min<std::uint16_t>(count, 3); ++i) Put<std::uint16_t>(out, u"old"[i]);
  return out;
}

TEST_F(TextEntityTest, OldRecordLayoutsLoad) {
  const std::int64_t style = CurrentTextStyle(&d)->Id();
  struct Case {
    int version;
    bool pixels;
    double spacing;
    double thickness;
    int pixelX;
  } cases[] = {
      {157, true, 0.25, 0.0, 3},  {140, true, 0.25, 0.0, 3}, {139, false, 0.25, 0.0, 0},
      {53, false, 0.25, 4.5, 0}, {40, false, 0.25, 4.5, 0},  {34, false, 0.0, 4.5, 0},
  };
  // The versions lie on either side of the layout changes: pixel offsets start at 140, thickness
  // is gone from 54, the three extra doubles from 41, and spacing starts at 35.
  for (const Case& c : cases) {
    const auto bytes = OldRecord(c.version, style, 3, c.pixels);
    auto* t = static_cast<GxDbText*>(model->NewEntity(gx::kTypeText));
    CQvStream s;
    s.OpenMemoryRead(bytes.data(), bytes.size());
    s.SetVersion(c.version);
    ASSERT_TRUE(t->LoadData(s)) << c.version;
    // Nothing may be left over: a field skipped or read at the wrong width would show here even if
    // the values happened to match.
    EXPECT_EQ(s.Remaining(), 0u) << c.version;
    EXPECT_EQ(t->Text(), u"old") << c.version;
    EXPECT_EQ(t->line.insertion, CGePoint(1, 2)) << c.version;
    EXPECT_EQ(t->line.rotation, 0.5) << c.version;
    EXPECT_EQ(t->charSpacing, c.spacing) << c.version;
    EXPECT_EQ(t->z, c.thickness) << c.version;
    EXPECT_EQ(t->pixelX, c.pixelX) << c.version;
    EXPECT_TRUE(t->line.UpsideDown()) << c.version;
  }
}

TEST_F(TextEntityTest, DamagedRecordsFailTheLoad) {
  const std::int64_t style = CurrentTextStyle(&d)->Id();
  Load(OldRecord(157, style, 4089, true), gx::kFileVersion, false);  // shorter than it claims
  Load(OldRecord(157, style, 4090, true), gx::kFileVersion, false);  // more than a record holds
  Load(OldRecord(157, style + 1000, 3, true), gx::kFileVersion, false);  // no such style
  // An undamaged record built the same way loads, so the failures above come from the damage and
  // not from the builder.
  GxDbText* ok = Load(OldRecord(157, style, 3, true), gx::kFileVersion);
  EXPECT_EQ(ok->Text(), u"old");
}

TEST_F(TextEntityTest, PropertiesByIdAndText) {
  GxDbText* t = NewText(u"%%dC", 2.0);
  GxPropValue v;
  // 5403 is the display text, in which "%%d" has become the degree sign.
  ASSERT_EQ(t->GetProp(5403, v), 1);
  EXPECT_EQ(v.s, u"\u00B0C");
  ASSERT_EQ(t->GetProp(5401, v), 1);
  EXPECT_EQ(v.s, u"Standard");
  // A style can be set by name, but an unknown name is refused and not added.
  EXPECT_EQ(t->SetProp(5401, GxPropValue::Str(u"no such style")), 0);
  // 5411 is the number the property ids leave out.
  EXPECT_EQ(t->SetProp(5411, GxPropValue::Int(1)), 0);
  std::u16string text;
  t->SetOblique(12.5 * M_PI / 180);
  ASSERT_TRUE(t->PropToText(5414, text));
  // The angle prints as "12.50" and loses its last zero.
  EXPECT_EQ(text, u"12.5");
  ASSERT_TRUE(t->PropFromText(5414, u"-20"));
  EXPECT_NEAR(t->line.oblique, -20 * M_PI / 180, 1e-12);
  EXPECT_TRUE(t->PropFromText(5406, u"3.5"));
  EXPECT_EQ(t->line.height, 3.5);
  EXPECT_TRUE(t->PropToText(5419, text));
  EXPECT_TRUE(text.empty());  // no second point for alignment 0
  // The pixel offsets can be set by SetProp but have no text form.
  EXPECT_FALSE(t->PropFromText(5409, u"3"));
  GxPropRow row;
  // The table has 15 rows, 0 to 14; the last is the character spacing, and row 15 is refused.
  EXPECT_TRUE(t->GetPropRow(14, row));
  EXPECT_EQ(row.id, 5415);
  EXPECT_FALSE(t->GetPropRow(15, row));
}

TEST_F(TextEntityTest, ExplodeGivesOnePolylinePerStroke) {
  GxDbText* t = NewText(u"L T", 2.0);
  const int before = model->CountEntities();
  const int made = t->Explode(model);
  EXPECT_GE(made, 3);  // L is one stroke, T two
  // The returned number must match the entities actually added to the block.
  EXPECT_EQ(model->CountEntities(), before + made);
  // With a text detail of 0 the same text explodes into nothing.
  d.textDetail = 0;
  EXPECT_EQ(t->Explode(model), 0);
}

}  // namespace
