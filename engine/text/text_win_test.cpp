/*
 * Checks the outline-font text entity by building one in the model block, changing it through its
 * setters and comparing its box, tessellation, saved bytes and property events with what is
 * expected. NewWin hands a test a text that is already measured; after a further change the tests
 * call UpdateExtents again before they read the box. Save and Load pass records through memory
 * streams, and OldWinRecord supplies the bytes of earlier layouts. Text lengths depend on the
 * installed fonts, so they are compared as ratios or within loose ranges.
 */
#include "engine/text/text_win.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/database/block.h"
#include "engine/database/event.h"
#include "engine/database/paint_buf.h"
#include "engine/database/style_tables.h"
#include "engine/entities/record_fixture.h"
#include "engine/text/text.h"
#include "engine/text/text_test_support.h"
#include "shared/util/qv_stream.h"

namespace {

// The event hook is a plain function without a context argument, so what it records has to live
// outside the fixture. SetUp and NewWin empty the list.
std::vector<int> g_winEvents;
void RecordWinEvent(GxEvent* ev) { g_winEvents.push_back(ev->ints[0]); }

// Adds an outline-font style and a recorder of property events to the base text fixture.
class TextWinTest : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    outline = d.TextStyles().Add(u"Outline", u"WenQuanYi Zen Hei", true);
    ASSERT_NE(outline, nullptr);
    g_winEvents.clear();
    // From here on each property event adds its first integer, the property id, to g_winEvents.
    GetEventRec(gx::kEvEntProp)->proc = &RecordWinEvent;
  }
  void TearDown() override {
    // Unhooked before the base fixture goes down, so events raised while it does so are not
    // recorded.
    GetEventRec(gx::kEvEntProp)->proc = nullptr;
    TextTest::TearDown();
  }
  // The style, text and height are set before UpdateExtents, so the box returned is measured with
  // all three. The events those setters raised are then dropped, which leaves a test with just the
  // ones it causes itself.
  GxDbTextWin* NewWin(std::u16string_view text, double height = 10.0) {
    auto* t = static_cast<GxDbTextWin*>(model->NewEntity(gx::kTypeTextWin));
    t->SetStyle(outline);
    t->SetText(text);
    t->SetHeight(height);
    t->UpdateExtents();
    g_winEvents.clear();
    return t;
  }
  std::vector<std::uint8_t> Save(const GxDbEntity& e) {
    CQvStream s;
    s.OpenMemoryWrite();
    EXPECT_TRUE(e.SaveData(s));
    return s.TakeMemory();
  }
  // Returns the entity even when a failed load was expected. The version given here tells the
  // stream which record layout to read; the bytes themselves are not converted.
  GxDbTextWin* Load(const std::vector<std::uint8_t>& bytes, int version, bool expectOk = true) {
    auto* t = static_cast<GxDbTextWin*>(model->NewEntity(gx::kTypeTextWin));
    CQvStream s;
    s.OpenMemoryRead(bytes.data(), bytes.size());
    s.SetVersion(version);
    EXPECT_EQ(t->LoadData(s), expectOk) << version;
    return t;
  }

  GxDbTextStyle* outline = nullptr;
};

TEST_F(TextWinTest, NewTextAndSetterRanges) {
  auto* t = static_cast<GxDbTextWin*>(model->NewEntity(gx::kTypeTextWin));
  EXPECT_EQ(t->height, 1.0);
  EXPECT_EQ(t->widthFactor, 1.0);
  EXPECT_EQ(t->rotation, 0.0);
  EXPECT_EQ(t->align, 0);
  EXPECT_TRUE(t->Text().empty());
  EXPECT_EQ(std::u16string(t->GetTypeName()), u"WinText");

  // -50 is the last height accepted, half a unit further is refused, and NaN must be refused as
  // well.
  EXPECT_TRUE(t->SetHeight(-50));
  EXPECT_TRUE(t->IsScreenLabel());
  EXPECT_FALSE(t->SetHeight(-50.5));
  EXPECT_FALSE(t->SetHeight(NAN));
  // A tab is character 9, below the limit of 32, so it is dropped while the call still succeeds.
  EXPECT_TRUE(t->SetText(u"A\tB"));
  EXPECT_EQ(t->Text(), u"AB");
  t->SetText(std::u16string(3000, u'x'));
  EXPECT_EQ(t->Text().size(), GxDbTextWin::kMaxText);  // what the record reads back
  EXPECT_FALSE(t->SetAlign(9));
  EXPECT_TRUE(t->SetAlign(8));
  // Zero lies outside 0.05 to 20 but is accepted, because it stands for the style's own factor.
  for (double w : {0.0, 0.05, 20.0}) EXPECT_TRUE(t->SetWidthFactor(w)) << w;
  for (double w : {0.04, 20.5}) EXPECT_FALSE(t->SetWidthFactor(w)) << w;
  t->SetRotation(-M_PI / 2);
  // Angles are brought into one positive turn: -90 degrees is stored as 270.
  EXPECT_NEAR(t->rotation, 1.5 * M_PI, 1e-12);
  EXPECT_FALSE(t->SetPixelOffset(51, 0));
  EXPECT_TRUE(t->SetPixelOffset(-50, 50));
}

TEST_F(TextWinTest, MeasuresLatinAndChineseWithTheInstalledFace) {
  GxDbTextWin* latin = NewWin(u"Hello");
  GxDbTextWin* ideographs = NewWin(u"你好");
  GxDbTextWin* both = NewWin(u"Hello 你好");
  // Ideographs advance about one em each; Latin letters less.
  EXPECT_NEAR(ideographs->Width(), 20.0, 2.0);
  EXPECT_GT(latin->Width(), 15.0);
  EXPECT_LT(latin->Width(), 40.0);
  // Strictly greater, because the joined text also has a space between the two parts.
  EXPECT_GT(both->Width(), latin->Width() + ideographs->Width());
  EXPECT_NEAR(both->extents.yMax - both->extents.yMin, 10.0, 1e-9);
  // A height of 0 measures with the style's height; the width factor stretches.
  both->SetHeight(0);
  both->UpdateExtents();
  const double atStyle = both->Width();
  // Length grows in proportion to height, so the length at height 10, divided by 10 and multiplied
  // by the style's height, must give the length measured with height 0.
  EXPECT_NEAR(atStyle, both->GetHeight() / 10.0 * NewWin(u"Hello 你好")->Width(), 1e-9);
  both->SetWidthFactor(2);
  both->UpdateExtents();
  EXPECT_NEAR(both->Width(), 2 * atStyle, 1e-9);
}

TEST_F(TextWinTest, TrueTypeStylesMeasureTheirFaceAndStrokeStylesStayNeutral) {
  GxDbTextStyle* dejavu = d.TextStyles().Add(u"Latin", u"DejaVu Sans", true);
  GxDbTextStyle* strokes = d.TextStyles().Add(u"Strokes", u"simplex", false);
  ASSERT_NE(dejavu, nullptr);
  ASSERT_NE(strokes, nullptr);
  // Measured before the drawing updates its fonts, the box uses the neutral scale.
  auto* t = static_cast<GxDbTextWin*>(model->NewEntity(gx::kTypeTextWin));
  t->SetStyle(dejavu);
  t->SetText(u"HHH");
  t->SetHeight(10);
  t->UpdateExtents();
  // Kept for the comparison below: the style's scale is still the neutral 1 here, so the font size
  // equals the text height.
  const double neutralWidth = t->Width();

  d.UpdateWinFonts();
  for (GxDbTextStyle* s : {dejavu, outline}) {
    SCOPED_TRACE(s == dejavu ? "DejaVu Sans" : "WenQuanYi Zen Hei");
    // A Latin or CJK face's average character is narrower than its height, its
    // capital lower than the font size.
    EXPECT_GT(s->ttWidthRatio, 0.3);
    EXPECT_LT(s->ttWidthRatio, 0.95);
    EXPECT_GT(s->ttScale, 0.5);
    EXPECT_LT(s->ttScale, 0.95);
  }
  // A stroke font has no outline face to measure, so both ratios stay at 1 through the update.
  EXPECT_EQ(strokes->ttScale, 1.0);
  EXPECT_EQ(strokes->ttWidthRatio, 1.0);
  EXPECT_FALSE(dejavu->MeasureWinFont());  // the same face measures the same

  // The text's box was laid out again: its capitals now fill the height.
  EXPECT_FALSE(t->flags & gx::kEntChanged);
  // The height now means the capital height, so the font size is the height divided by ttScale and
  // the length grows alike. At a scale of 0.8 a length of 20 would become 25.
  EXPECT_NEAR(t->Width(), neutralWidth / dejavu->ttScale, 1e-9);
  EXPECT_NEAR(t->extents.yMax - t->extents.yMin, 10.0, 1e-9);
}

TEST_F(TextWinTest, AlignmentAndRotationPlaceTheBox) {
  GxDbTextWin* t = NewWin(u"你好");
  t->SetPosition({5, 5});
  const double l = t->Width();
  // The code counts columns left, centre, right and then rows bottom, middle, top. Code 4 is
  // column 1 of row 1, so the box starts half a length left of 5 and half its height of 10 below
  // it, at 0. Code 8 is the upper right, which puts the bottom at 5 - 10 = -5.
  struct Case {
    int align;
    double left, bottom;
  } cases[] = {{0, 5, 5}, {1, 5 - l / 2, 5}, {2, 5 - l, 5}, {4, 5 - l / 2, 0}, {8, 5 - l, -5}};
  for (const Case& c : cases) {
    t->SetAlign(c.align);
    t->UpdateExtents();
    EXPECT_NEAR(t->GetCorners()[0].x, c.left, 1e-9) << c.align;
    EXPECT_NEAR(t->GetCorners()[0].y, c.bottom, 1e-9) << c.align;
    EXPECT_EQ(t->BoxOrigin(), t->GetCorners()[0]);
  }
  // Alignment 4 centres the box on the insertion point.
  t->SetAlign(4);
  t->UpdateExtents();
  CGePoint mid;
  for (int i = 0; i < 4; ++i) mid = {mid.x + t->GetCorners()[i].x / 4, mid.y + t->GetCorners()[i].y / 4};
  EXPECT_NEAR(mid.x, 5, 1e-9);
  EXPECT_NEAR(mid.y, 5, 1e-9);
  t->SetAlign(0);
  t->SetRotation(M_PI / 2);
  t->UpdateExtents();
  // After a quarter turn the base line runs upwards, so the lower right corner is one length above
  // the insertion point. The upper left corner lies the height of 10 to its left, at 5 - 10 = -5.
  EXPECT_NEAR(t->GetCorners()[1].x, 5, 1e-9);
  EXPECT_NEAR(t->GetCorners()[1].y, 5 + l, 1e-9);
  EXPECT_NEAR(t->GetCorners()[3].x, -5, 1e-9);
}

TEST_F(TextWinTest, TessellationIsTheBoxAndPicksUseIt) {
  GxDbTextWin* t = NewWin(u"Hello");
  // The paint buffer belongs to the engine context and is shared, so it is reset before use and
  // again once the points are compared.
  GxPaintBuf& buf = EngineCtx().PaintBuf();
  buf.Reset();
  t->Tessellate(buf);
  ASSERT_EQ(buf.runCount, 1);
  EXPECT_EQ(buf.runs[0].count, 4);
  EXPECT_EQ(buf.runs[0].flags, kRunClosed);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(buf.points[static_cast<std::size_t>(i)], t->GetCorners()[i]);
  buf.Reset();

  const double l = t->Width();
  EXPECT_TRUE(t->HitTest({l / 2 - 0.1, 4.9, l / 2 + 0.1, 5.1}, true, true));  // a pick inside the box
  // Without crossing, the rectangle has to enclose the whole box, and this small one does not.
  EXPECT_FALSE(t->HitTest({l / 2 - 0.1, 4.9, l / 2 + 0.1, 5.1}, false, false));
  // Touching an edge is enough for a crossing pick, even when hits inside the box are turned off.
  EXPECT_TRUE(t->HitTest({-1, 4, 1, 6}, true, false));  // across the left side
  EXPECT_FALSE(t->HitTest({-3, 4, -2, 6}, true, true));
  EXPECT_TRUE(t->HitTest({-1, -1, l + 1, 11}, false, false));

  // A screen label sits at its insertion point only.
  GxDbTextWin* label = NewWin(u"L", -12);
  label->SetPosition({3, 4});
  label->UpdateExtents();
  EXPECT_EQ(label->extents.xMin, 3.0);
  EXPECT_EQ(label->extents.yMax, 4.0);
  EXPECT_EQ(label->extSize, 0.0);
  buf.Reset();
  label->Tessellate(buf);
  EXPECT_EQ(buf.runCount, 0);
  // The rectangle begins at x = 3.5 and the label's point is at x = 3, so it misses although the
  // drawn label might reach further.
  EXPECT_FALSE(label->HitTest({3.5, 3, 4, 5}, true, true));
  EXPECT_TRUE(label->HitTest({2, 3, 4, 5}, false, false));
}

TEST_F(TextWinTest, ViewGetsTheFaceTheBoxAndTheHeight) {
  GxDbTextWin* t = NewWin(u"Hello 你好");
  t->SetAlign(2);
  const GxWinTextInfo info = t->GetWinText();
  EXPECT_EQ(info.faceName, u"WenQuanYi Zen Hei");
  EXPECT_EQ(info.text, u"Hello 你好");
  EXPECT_EQ(info.height, 10.0);
  EXPECT_EQ(info.align, 2);
  // Code 2 puts the lower right corner on the insertion point, here the origin. UpdateExtents is
  // not called after SetAlign, so stale corners would show as a wrong x.
  EXPECT_NEAR(info.corners[1].x, 0.0, 1e-9);  // laid out before it is handed over
  t->SetHeight(-20);
  // The sign is passed on, since it is what tells the view that the height is in pixels.
  EXPECT_EQ(t->GetWinText().height, -20.0);
  // A stroke-font style still gets an outline face by its name.
  EXPECT_EQ(TextWinFace(CurrentTextStyle(&d)), CurrentTextStyle(&d)->FontFile());
}

TEST_F(TextWinTest, RecordRoundTripAndScreenLabelOffsets) {
  GxDbTextWin* t = NewWin(u"%%c25 你好", 2.5);
  t->SetAlign(5);
  t->SetRotation(0.5);
  t->SetWidthFactor(0.8);
  t->SetPosition({7, 8});
  t->color = 3;
  const auto bytes = Save(*t);
  GxDbTextWin* back = Load(bytes, gx::kFileVersion);
  EXPECT_EQ(back->Text(), t->Text());
  EXPECT_EQ(back->Style(), outline);
  EXPECT_EQ(back->insertion, CGePoint(7, 8));
  EXPECT_EQ(back->align, 5);
  EXPECT_EQ(back->rotation, 0.5);
  EXPECT_EQ(back->widthFactor, 0.8);
  EXPECT_EQ(back->color, 3);
  // Saving the loaded text again must give the same bytes, which also covers fields not compared
  // one by one above.
  EXPECT_EQ(Save(*back), bytes);
  EXPECT_EQ(back->GetDisplayText(), u"\u220525 你好");

  GxDbTextWin* label = NewWin(u"L", -12);
  EXPECT_EQ(label->SetProp(5440, GxPropValue::Int(-7)), 1);
  EXPECT_EQ(label->SetProp(5441, GxPropValue::Int(9)), 1);
  // Refused as beyond 50 pixels; the -7 set before it stays and is what the record carries.
  EXPECT_EQ(label->SetProp(5440, GxPropValue::Int(51)), 0);
  const auto labelBytes = Save(*label);
  // A record with a negative height carries two 16-bit offsets, hence 4 bytes more than the same
  // text with a positive height.
  EXPECT_EQ(labelBytes.size(), Save(*NewWin(u"L", 12)).size() + 4);
  GxDbTextWin* labelBack = Load(labelBytes, gx::kFileVersion);
  EXPECT_EQ(labelBack->pixelX, -7);
  EXPECT_EQ(labelBack->pixelY, 9);
  auto* copy = static_cast<GxDbTextWin*>(label->CloneTo(model));
  EXPECT_EQ(copy->pixelX, 0);  // copies start without offsets
  EXPECT_EQ(copy->Text(), u"L");
  delete copy;
}

// A Windows-font text record of a file version, written field by field.
std::vector<std::uint8_t> OldWinRecord(int version, std::int64_t styleId, double height, bool pixels,
                                       std::uint16_t count) {
  using namespace record_fixture_detail;
  // The fields are written in the order the loader reads them. The caller decides about the pixel
  // offsets and the character count, so a record can be made to break the length limit.
  std::vector<std::uint8_t> out;
  PutHeader(out, version, 0, 0.0);
  PutId(out, version, styleId);
  Put<double>(out, 1.0);
  Put<double>(out, 2.0);
  if (version < 54) Put<double>(out, 4.5);  // thickness
  Put<double>(out, height);
  Put<double>(out, 1.0);
  Put<double>(out, 0.5);
  Put<std::int8_t>(out, 3);
  if (pixels) {
    Put<std::int16_t>(out, 3);
    Put<std::int16_t>(out, -4);
  }
  Put<std::uint16_t>(out, count);
  // Repeats the letters o, l, d, so a count of 3 spells the word the loading test looks for.
  for (std::uint16_t i = 0; i < count; ++i) Put<std::uint16_t>(out, u"old"[i % 3]);
  return out;
}

TEST_F(TextWinTest, OldRecordLayoutsLoadAndDamagedOnesFail) {
  const std::int64_t style = outline->Id();
  // The rows sit on both sides of the layout changes: pixel offsets of labels are present at 140
  // and absent at 139, and thickness is present at 53 and gone at 157. A positive height has no
  // offsets in any version.
  struct Case {
    int version;
    double height;
    bool pixels;
    double thickness;
    int pixelX;
  } cases[] = {{157, -3, true, 0, 3}, {140, -3, true, 0, 3}, {139, -3, false, 0, 0},
               {157, 3, false, 0, 0}, {53, 3, false, 4.5, 0}, {39, -3, false, 4.5, 0}};
  for (const Case& c : cases) {
    const auto bytes = OldWinRecord(c.version, style, c.height, c.pixels, 3);
    auto* t = static_cast<GxDbTextWin*>(model->NewEntity(gx::kTypeTextWin));
    CQvStream s;
    s.OpenMemoryRead(bytes.data(), bytes.size());
    s.SetVersion(c.version);
    ASSERT_TRUE(t->LoadData(s)) << c.version;
    // Nothing may be left over, as a field read with the wrong size or skipped would show here.
    EXPECT_EQ(s.Remaining(), 0u) << c.version;
    EXPECT_EQ(t->Text(), u"old") << c.version;
    EXPECT_EQ(t->insertion, CGePoint(1, 2)) << c.version;
    EXPECT_EQ(t->rotation, 0.5) << c.version;
    EXPECT_EQ(t->align, 3) << c.version;
    EXPECT_EQ(t->z, c.thickness) << c.version;
    EXPECT_EQ(t->pixelX, c.pixelX) << c.version;
  }
  EXPECT_EQ(Load(OldWinRecord(157, style, 3, false, 2045), gx::kFileVersion)->Text().size(), 2045u);
  // One character over the limit makes the load fail, whereas SetText cuts a longer text and keeps
  // the rest.
  Load(OldWinRecord(157, style, 3, false, 2046), gx::kFileVersion, false);
  // The id matches no text style, and a record whose style cannot be resolved is refused.
  Load(OldWinRecord(157, style + 1000, 3, false, 3), gx::kFileVersion, false);
}

TEST_F(TextWinTest, TransformsAndHeightReports) {
  GxDbTextWin* t = NewWin(u"AB", 2);
  EXPECT_TRUE(t->SetHeight(3));
  EXPECT_EQ(g_winEvents, (std::vector<int>{5438}));
  g_winEvents.clear();
  EXPECT_TRUE(t->SetHeight(3));  // the same height: nothing to report
  EXPECT_TRUE(g_winEvents.empty());
  t->Scale({0, 0}, 2, 4);
  // The height follows the vertical factor: 3 * 4 = 12, with the horizontal 2 left out.
  EXPECT_EQ(t->height, 12.0);
  // A screen label scaled becomes a text of the style's height in drawing units.
  GxDbTextWin* label = NewWin(u"L", -10);
  label->Scale({0, 0}, 2, 2);
  // The pixel height is replaced by the style's height before the factor of 2 applies.
  EXPECT_EQ(label->height, 2 * outline->height);
  EXPECT_FALSE(label->IsScreenLabel());

  t->SetPosition({3, 1});
  t->Mirror({0, 0}, {0, 1});
  EXPECT_EQ(t->insertion, CGePoint(-3, 1));
  // Mirroring at the vertical axis turns direction 0 into half a turn. The rotation that follows
  // adds another half, and the full turn comes back as 0.
  EXPECT_NEAR(t->rotation, M_PI, 1e-12);
  t->Rotate({0, 0}, M_PI);
  EXPECT_NEAR(t->insertion.x, 3, 1e-12);
  EXPECT_NEAR(t->rotation, 0.0, 1e-12);
  GxGrip g;
  ASSERT_TRUE(t->GetGrip(1, g));
  EXPECT_EQ(g.kind, 1);
  EXPECT_FALSE(t->GetGrip(2, g));
  // The rotation grip takes its value from the angle argument; the point passed is not what sets
  // it.
  EXPECT_TRUE(t->PutGrip(1, {0, 0}, M_PI / 2, 0));
  EXPECT_NEAR(t->rotation, M_PI / 2, 1e-12);
  EXPECT_EQ(t->Explode(model), 0);
}

TEST_F(TextWinTest, PropertiesByIdAndText) {
  GxDbTextWin* t = NewWin(u"%%065%%000");
  GxPropValue v;
  ASSERT_EQ(t->GetProp(5433, v), 1);
  // %%065 becomes character 65, the letter A, while %%000 names no printable character and stays
  // as typed.
  EXPECT_EQ(v.s, u"A%%000");
  ASSERT_EQ(t->GetProp(5431, v), 1);
  EXPECT_EQ(v.s, u"Outline");
  EXPECT_EQ(t->SetProp(5431, GxPropValue::Str(u"standard")), 1);  // case ignored
  EXPECT_EQ(t->Style(), CurrentTextStyle(&d));
  EXPECT_EQ(t->SetProp(5431, GxPropValue::Str(u"none")), 0);
  EXPECT_EQ(t->SetProp(5435, GxPropValue::Int(9)), 0);
  EXPECT_EQ(t->SetProp(5439, GxPropValue::Int(1)), 0);
  std::u16string text;
  t->SetHeight(0);
  ASSERT_TRUE(t->PropToText(5438, text));
  EXPECT_FALSE(text.empty());
  // The result says that the property id was handled, not that the value was accepted, so the
  // alignment has to be checked separately.
  ASSERT_TRUE(t->PropFromText(5435, u"12"));  // refused, still handled
  EXPECT_EQ(t->align, 0);
  ASSERT_TRUE(t->PropFromText(5436, u"4.5"));
  EXPECT_EQ(t->insertion.x, 4.5);
  EXPECT_FALSE(t->PropFromText(5433, u"x"));
  GxPropRow row;
  EXPECT_TRUE(t->GetPropRow(8, row));
  // Rows count from 0, so row 8 is the last of the nine and row 9 must be refused.
  EXPECT_EQ(row.id, 5442);
  EXPECT_FALSE(t->GetPropRow(9, row));
}

}  // namespace
