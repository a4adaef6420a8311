/*
 * Exercises the multi-line text as an entity in a drawing: its file record, painting, picking,
 * grips, transformations, properties, copying and exploding. The fixture creates entities in the
 * model block and collects property events in a global list through a hook it installs for the
 * length of a test. Records of older file versions are assembled field by field, independently of
 * SaveData, so the loader is checked against a layout it did not produce. Where a test reads
 * extents after a change, it calls UpdateExtents first.
 */
#include "engine/text/mtext.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/database/block.h"
#include "engine/database/db_helpers.h"
#include "engine/database/event.h"
#include "engine/database/paint_buf.h"
#include "engine/database/engine_context.h"
#include "engine/database/style_tables.h"
#include "engine/entities/polyline.h"
#include "engine/entities/record_fixture.h"
#include "engine/text/style_font.h"
#include "engine/text/text.h"
#include "engine/text/text_test_support.h"
#include "shared/util/qv_stream.h"

namespace {

std::vector<int> g_mtextEvents;
// The first integer of the event is the property id. The hook is a plain function pointer and
// cannot carry a fixture, so the list has to be global.
void RecordMTextEvent(GxEvent* ev) { g_mtextEvents.push_back(ev->ints[0]); }

class MTextEntityTest : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    RegisterPolylineEntity();
    g_mtextEvents.clear();
    GetEventRec(gx::kEvEntProp)->proc = &RecordMTextEvent;
  }
  void TearDown() override {
    // Unhooked before the base teardown, so nothing that happens there is recorded and the next
    // test does not inherit the hook.
    GetEventRec(gx::kEvEntProp)->proc = nullptr;
    TextTest::TearDown();
  }
  // Returns a text that is already laid out, owned by the model. The event list is emptied last,
  // so a test sees only the changes it makes itself.
  GxDbMText* NewMText(std::u16string_view text, double height = 2.0) {
    GxDbMText* t = BlockNewMText(model);
    t->SetText(text);
    t->SetCharHeight(height);
    t->UpdateExtents();
    g_mtextEvents.clear();
    return t;
  }
  std::vector<std::uint8_t> Save(const GxDbEntity& e) {
    CQvStream s;
    s.OpenMemoryWrite();
    // EXPECT rather than ASSERT, because gtest's fatal assertions need a function that returns
    // void.
    EXPECT_TRUE(e.SaveData(s));
    return s.TakeMemory();
  }
  // Loads into a fresh entity of the model and returns it even when loading fails as expected. The
  // bytes are only needed during the call, so a temporary may be passed.
  GxDbMText* Load(const std::vector<std::uint8_t>& bytes, int version, bool expectOk = true) {
    auto* t = static_cast<GxDbMText*>(model->NewEntity(gx::kTypeMText));
    CQvStream s;
    s.OpenMemoryRead(bytes.data(), bytes.size());
    // The version decides which fields the loader expects, so it must be set before LoadData.
    s.SetVersion(version);
    EXPECT_EQ(t->LoadData(s), expectOk) << version;
    return t;
  }
  std::int64_t StyleId() { return CurrentTextStyle(&d)->Id(); }
};

// A multi-line text record as a file version has it, field by field.
std::vector<std::uint8_t> MTextRecord(int version, std::int64_t styleId, std::u16string_view text,
                                      int claimedCount = -1) {
  using namespace record_fixture_detail;
  // The fields are written strictly in file order, because nothing in the record marks where one
  // begins. Each version condition must agree with the loader, or every later field shifts.
  std::vector<std::uint8_t> out;
  PutHeader(out, version, 0, 0.0);
  PutId(out, version, styleId);
  // Records before version 41 hold three more numbers here. The 99s make a loader that fails to
  // skip them visible, since the position would no longer be (1, 2).
  if (version < 41)
    for (int i = 0; i < 3; ++i) Put<double>(out, 99.0);
  Put<double>(out, 1.0);  // insertion point
  Put<double>(out, 2.0);
  if (version < 54) Put<double>(out, 4.5);  // thickness
  Put<double>(out, 3.0);                    // height
  Put<double>(out, 0.5);                    // rotation
  Put<std::int8_t>(out, 4);                 // alignment
  Put<std::int8_t>(out, 1);                 // mirrored
  // The wrap width, which the version test reads back as 20.
  Put<double>(out, 20.0);
  Put<double>(out, 1.5);
  Put<double>(out, 0.25);
  // Width factor and slant exist from version 55 on. Version 54 has neither these nor the
  // thickness, so it is the shortest layout.
  if (version >= 55) {
    Put<double>(out, 0.8);
    Put<double>(out, 0.1);
  }
  // The count normally matches the text; a claimedCount of 0 or more replaces it to build a record
  // that contradicts its own contents.
  Put<std::uint16_t>(out, static_cast<std::uint16_t>(claimedCount < 0 ? text.size() : static_cast<std::size_t>(claimedCount)));
  for (char16_t c : text) Put<std::uint16_t>(out, c);
  return out;
}

TEST_F(MTextEntityTest, RecordRoundTripsByteForByte) {
  // Nearly every setting gets a value other than its default, so a field that is lost or swapped
  // changes the result.
  GxDbMText* t = NewMText(u"{\\H2;a}b\\Pline 2");
  t->SetPosition({4, 5});
  t->SetRotation(0.3);
  t->SetAlign(5);
  t->SetWrapWidth(30);
  t->SetLineSpacing(1.5);
  t->SetCharSpacing(0.2);
  t->SetWidthFactor(0.8);
  t->SetOblique(0.1);
  t->SetMirror(true);
  const auto bytes = Save(*t);
  GxDbMText* back = Load(bytes, gx::kFileVersion);
  EXPECT_EQ(back->Text(), t->Text());
  EXPECT_EQ(back->Position(), t->Position());
  EXPECT_EQ(back->Align(), 5);
  EXPECT_TRUE(back->IsMirrored());
  // Saving the loaded entity again also covers the fields that have no comparison of their own
  // above.
  EXPECT_EQ(Save(*back), bytes);
}

TEST_F(MTextEntityTest, OldVersionsLoadAndDamagedRecordsFail) {
  // The versions lie on both sides of each layout change: 55 and 54 for width factor and slant, 54
  // and 53 for the thickness, 40 for the extra numbers. Fields absent from a record come out as 1
  // for the width factor and 0 for the others.
  struct Case {
    int version;
    double widthFactor, oblique, thickness;
  } cases[] = {{157, 0.8, 0.1, 0.0}, {55, 0.8, 0.1, 0.0}, {54, 1.0, 0.0, 0.0}, {53, 1.0, 0.0, 4.5},
               {40, 1.0, 0.0, 4.5}};
  for (const Case& c : cases) {
    const auto bytes = MTextRecord(c.version, StyleId(), u"old");
    GxDbMText* t = static_cast<GxDbMText*>(model->NewEntity(gx::kTypeMText));
    // The stream is opened here rather than through Load, because the test needs to see that no
    // byte is left over.
    CQvStream s;
    s.OpenMemoryRead(bytes.data(), bytes.size());
    s.SetVersion(c.version);
    ASSERT_TRUE(t->LoadData(s)) << c.version;
    EXPECT_EQ(s.Remaining(), 0u) << c.version;
    EXPECT_EQ(t->Text(), u"old");
    EXPECT_EQ(t->Position(), CGePoint(1, 2)) << c.version;
    EXPECT_EQ(t->GetHeight(true), 3.0);
    EXPECT_EQ(t->GetWrapWidth(), 20.0);
    EXPECT_EQ(t->GetWidthFactor(), c.widthFactor) << c.version;
    EXPECT_EQ(t->GetOblique(true), c.oblique) << c.version;
    // The old thickness ends up in the entity's z.
    EXPECT_EQ(t->z, c.thickness) << c.version;
  }
  Load(MTextRecord(157, StyleId() + 1000, u"x"), gx::kFileVersion, false);  // no such style
  Load(MTextRecord(157, StyleId(), u"abc", 60000), gx::kFileVersion, false);  // claims more than it holds
  // The loader's limit lies between these two lengths: 7901 characters fail, 7900 load.
  Load(MTextRecord(157, StyleId(), std::u16string(7901, u'a')), gx::kFileVersion, false);
  EXPECT_EQ(Load(MTextRecord(157, StyleId(), std::u16string(7900, u'a')), gx::kFileVersion)->Text().size(), 7900u);
  auto cut = MTextRecord(157, StyleId(), u"abc");
  // One byte less splits the last character. Eight less removes the three characters (6 bytes) and
  // their count (2 bytes). Keeping 20 bytes ends the record long before the text.
  for (std::size_t keep : {cut.size() - 1, cut.size() - 8, std::size_t{20}}) {
    std::vector<std::uint8_t> shorter(cut.begin(), cut.begin() + static_cast<std::ptrdiff_t>(keep));
    Load(shorter, gx::kFileVersion, false);
  }
}

// The entity must keep no more than the loader accepts, which is less than the body's own
// kMaxText; otherwise a long text could be saved but not loaded again.
TEST_F(MTextEntityTest, SetterKeepsNoMoreThanTheRecordReadsBack) {
  GxDbMText* t = NewMText(u"");
  t->SetText(std::u16string(9000, u'x'));
  EXPECT_EQ(t->Text().size(), GxDbMText::kMaxStoredText);
  EXPECT_TRUE(Load(Save(*t), gx::kFileVersion)->Text().size() == GxDbMText::kMaxStoredText);
}

TEST_F(MTextEntityTest, TessellatesAtMost500Characters) {
  GxDbMText* t = NewMText(std::u16string(600, u'a'));
  EXPECT_EQ(t->CharCount(), 600u);
  GxPaintBuf buf;
  buf.Reset();
  t->Tessellate(buf);
  // One sub-buffer per character, up to 500, though all 600 are laid out. PaintChar has no such
  // cap and still draws index 599.
  EXPECT_EQ(buf.subBufsUsed, 500);
  int color = 0;
  GxPaintBuf one;
  one.Reset();
  EXPECT_TRUE(t->PaintChar(599, one, nullptr, color));
  EXPECT_GT(one.runCount, 0);
  EXPECT_EQ(color, 257);
  EXPECT_FALSE(t->PaintChar(600, one, nullptr, color));
}

// A filled text draws a fraction bar as a filled quadrilateral; its corners come
// right of the bar's start first, then left of it, then left and right of its end.
TEST_F(MTextEntityTest, AFilledFractionBarStartsAtTheCornerRightOfItsStart) {
  GxDbTextStyle* style = CurrentTextStyle(&d);
  gx::text::StyleFont(*style);  // loading the font settles the fill flag; set it after
  style->filledGlyphs = 1;
  style->fillOption = 1;
  GxDbMText* t = NewMText(u"\\S1/2;");
  GxPaintBuf buf;
  buf.Reset();
  t->Tessellate(buf);
  const CGePoint* bar = nullptr;
  for (int i = 0; i < buf.subBufsUsed && !bar; ++i) {
    const GxPaintSubBuf& sub = buf.subBufs[static_cast<std::size_t>(i)];
    // Looks for a single run of four points, then takes the one whose box is more than five times
    // as wide as it is high.
    if (sub.runCount != 1 || sub.runs[0].count != 4 || sub.runs[0].flags != 23) continue;
    // The bar is long and thin; the digits' strokes are not.
    GxExtents box{sub.points[0].x, sub.points[0].y, sub.points[0].x, sub.points[0].y};
    for (const CGePoint& p : sub.points) box.Grow(p);
    if (box.xMax - box.xMin > 5 * (box.yMax - box.yMin)) bar = sub.points.data();
  }
  ASSERT_NE(bar, nullptr);
  // Points 0 and 1 are the start, lower then upper; points 2 and 3 are the end, upper then lower.
  EXPECT_NEAR(bar[0].x, bar[1].x, 1e-9);
  EXPECT_LT(bar[0].y, bar[1].y);
  EXPECT_GT(bar[2].x, bar[1].x);
  EXPECT_NEAR(bar[2].y, bar[1].y, 1e-9);
  EXPECT_NEAR(bar[3].x, bar[2].x, 1e-9);
  EXPECT_LT(bar[3].y, bar[2].y);
}

// A character switched to a TrueType face inside a stroke-font style takes the
// detail of curved glyphs at its size on screen.
TEST_F(MTextEntityTest, ACharacterOfATrueTypeFaceIsDrawnWithCurveDetail) {
  // The registry must hold the faces before the text is laid out, because the layout resolves the
  // \F name and stores the font in each character.
  GxFontReg::Get().Init(u"");
  gx::text::AddBuiltInFonts();
  GxDbMText* t = NewMText(u"\\FDejaVu Sans;O", 100.0);
  ASSERT_EQ(t->Chars().size(), 1u);
  ASSERT_NE(t->Chars()[0].font, nullptr);
  ASSERT_TRUE(t->Chars()[0].font->trueType) << "DejaVu Sans is installed with the system fonts";
  // The style itself is not curved, so the detail can only come from the character's own font.
  ASSERT_FALSE(t->Style()->curvedGlyphs);
  auto points = [&](int detail) {
    GxPaintBuf buf;
    buf.pixelSize = 0.1;  // 1000 pixels high
    buf.detail = detail;
    int colour = 0;
    EXPECT_TRUE(t->PaintChar(0, buf, nullptr, colour));
    return buf.pointCount;
  };
  // A detail of -1 lets the size on screen decide; at 1000 pixels that gives as many points as
  // level 5.
  EXPECT_EQ(points(-1), points(5));
  EXPECT_GT(points(5), points(1));
}

// With the fill flag a pick is judged against the strokes the view draws at its
// resolution, found through the character's box; without it against coarse chords.
TEST_F(MTextEntityTest, AFillPickTakesTheCharacterAtTheViewsDetail) {
  GxFontReg::Get().Init(u"");
  gx::text::AddBuiltInFonts();
  GxDbMText* t = NewMText(u"\\FDejaVu Sans;O", 100.0);
  ASSERT_TRUE(t->Chars()[0].font && t->Chars()[0].font->trueType);
  int colour = 0;
  GxPaintBuf fine, coarse;
  fine.pixelSize = 0.1;
  fine.detail = -1;
  ASSERT_TRUE(t->PaintChar(0, fine, nullptr, colour));
  coarse.detail = 1;
  ASSERT_TRUE(t->PaintChar(0, coarse, nullptr, colour));
  // A point of the drawn outline that the chords miss by more than the pick box.
  const double half = 0.05;
  GxExtents pick{};
  bool found = false;
  // Tries boxes 0.1 wide around the finely drawn points until one is not touched by the coarse
  // chords. Such a box is hit only if the pick uses the fine outline.
  for (int i = 0; i < fine.pointCount && !found; ++i) {
    const CGePoint p = fine.points[static_cast<std::size_t>(i)];
    const GxExtents r{p.x - half, p.y - half, p.x + half, p.y + half};
    if (!coarse.CrossesRect(r)) {
      pick = r;
      found = true;
    }
  }
  ASSERT_TRUE(found);
  // The same pixel size as the fine buffer, so the fill pick works with the outline the box was
  // taken from.
  SetViewPixelSize(0.1);
  EXPECT_TRUE(t->HitTest(pick, true, true));
  EXPECT_FALSE(t->HitTest(pick, true, false));
  // Inside the box but off the strokes, and beside the box: no hit either way.
  GxExtents box;
  ASSERT_TRUE(coarse.GetExtents(box));
  // The middle of an O is empty, so a box there lies within the character but touches no stroke.
  const CGePoint mid{(box.xMin + box.xMax) / 2, (box.yMin + box.yMax) / 2};
  const GxExtents hole{mid.x - half, mid.y - half, mid.x + half, mid.y + half};
  EXPECT_FALSE(t->HitTest(hole, true, true));
  SetViewPixelSize(0.0);
}

TEST_F(MTextEntityTest, FrameGripSetsTheWrapWidth) {
  GxDbMText* t = NewMText(u"abc");
  GxGrip g;
  EXPECT_FALSE(t->GetGrip(2, g));  // no frame without a wrap width
  t->SetWrapWidth(20);
  t->SetAlign(4);
  t->UpdateExtents();
  ASSERT_TRUE(t->GetGrip(3, g));
  // The text is centred on its insertion point, so a side dragged to 12 from it means a width of 2
  // x 12 = 24.
  EXPECT_TRUE(t->PutGrip(3, {t->Position().x - 12, t->Position().y}, 0, 0));
  EXPECT_DOUBLE_EQ(t->GetWrapWidth(), 24.0);
  t->SetAlign(0);
  EXPECT_FALSE(t->PutGrip(2, {0, 0}, 0, 0));  // left side of a left-aligned text stays put
  // A left-aligned text grows to one side only, so the distance from the insertion point is the
  // whole width.
  EXPECT_TRUE(t->PutGrip(4, {7, 0}, 0, 0));
  EXPECT_DOUBLE_EQ(t->GetWrapWidth(), 7.0);
}

TEST_F(MTextEntityTest, ScaleMultipliesWrapWidthAndHeight) {
  GxDbMText* t = NewMText(u"abc");
  t->SetWrapWidth(10);
  t->SetCharHeight(0);  // the style's 2.5 applies
  CurrentTextStyle(&d)->height = 2.5;
  // Both wrap width and height grow by the x factor 2, not by 3. The height stored as 0 becomes a
  // value of its own, 2.5 x 2 = 5, and no longer follows the style.
  t->Scale({0, 0}, 2, 3);
  EXPECT_DOUBLE_EQ(t->GetWrapWidth(), 20.0);
  EXPECT_DOUBLE_EQ(t->GetHeight(true), 5.0);
  t->Scale({0, 0}, 2, 2);
  EXPECT_DOUBLE_EQ(t->GetHeight(true), 10.0);
}

TEST_F(MTextEntityTest, MirrorTogglesTheFlagAndKeepsTheRotation) {
  GxDbMText* t = NewMText(u"abc");
  t->SetPosition({3, 4});
  // The axis runs upright through the insertion point, so the position stays and only the flag
  // changes; a second mirroring restores the first state.
  t->Mirror({3, 0}, {3, 10});
  EXPECT_TRUE(t->IsMirrored());
  EXPECT_NEAR(t->GetRotation(), 0.0, 1e-9);
  EXPECT_EQ(t->Position(), CGePoint(3, 4));
  t->UpdateExtents();
  EXPECT_LE(t->extents.xMax, 3.0 + 1e-9);  // drawn to the left of the insertion point
  t->Mirror({3, 0}, {3, 10});
  EXPECT_FALSE(t->IsMirrored());
}

TEST_F(MTextEntityTest, EmptyTextKeepsItsExtents) {
  GxDbMText* t = NewMText(u"abc");
  const GxExtents before = t->extents;
  // An empty text has no characters to measure, so the update leaves the last box in place.
  t->SetText(u"");
  t->UpdateExtents();
  EXPECT_EQ(t->extents.xMin, before.xMin);
  EXPECT_EQ(t->extents.xMax, before.xMax);
  EXPECT_EQ(t->extents.yMax, before.yMax);
}

TEST_F(MTextEntityTest, PropertiesAndTheirAliases) {
  GxDbMText* t = NewMText(u"abc");
  EXPECT_EQ(t->SetProp(5402, GxPropValue::Str(u"x\\Py")), 1);
  EXPECT_EQ(t->Text(), u"x\\Py");
  GxPropValue v;
  ASSERT_EQ(t->GetProp(5453, v), 1);
  // The length counts the raw text, format code included: x, \, P and y.
  EXPECT_EQ(v.i, 4);
  EXPECT_EQ(t->SetProp(5454, GxPropValue::Int(9)), 0);
  EXPECT_EQ(t->SetProp(5405, GxPropValue::Int(8)), 1);
  EXPECT_EQ(t->Align(), 8);
  EXPECT_EQ(t->SetProp(5464, GxPropValue::Double(-1)), 0);
  EXPECT_EQ(t->SetProp(5464, GxPropValue::Double(15)), 1);
  EXPECT_EQ(t->SetProp(5414, GxPropValue::Double(0.2)), 1);  // oblique alias is set-only
  EXPECT_EQ(t->GetProp(5414, v), 0);
  // No layout is requested here after the changes; reading the block width brings it up to date by
  // itself.
  ASSERT_EQ(t->GetProp(5462, v), 1);
  EXPECT_GT(v.d, 0.0);
  EXPECT_EQ(t->GetProp(5470, v), 0);
  EXPECT_TRUE(std::find(g_mtextEvents.begin(), g_mtextEvents.end(), 5464) != g_mtextEvents.end());
  std::u16string text;
  t->SetCharHeight(0);
  ASSERT_TRUE(t->PropToText(5458, text));
  EXPECT_EQ(text, GetLangStr(u"PROP_BYSTYLE"));
  EXPECT_TRUE(t->PropFromText(5467, u"1"));
  EXPECT_TRUE(t->IsMirrored());
  EXPECT_EQ(t->GetPropCount(), 18);
  GxPropRow row;
  // 17 is the last valid index of the 18 rows, the heading included.
  ASSERT_TRUE(t->GetPropRow(17, row));
}

TEST_F(MTextEntityTest, CopyKeepsTheTextAndExplodeMakesOutlines) {
  GxDbMText* t = NewMText(u"two\\Plines");
  CGePoint corners[4];
  // A text without a wrap width has no frame, so there are no corners to give.
  EXPECT_FALSE(t->GetFrameCorners(corners));
  GxDbEntity* copy = t->CloneTo(model);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(static_cast<GxDbMText*>(copy)->Text(), t->Text());
  EXPECT_EQ(static_cast<GxDbMText*>(copy)->GetHeight(true), t->GetHeight(true));
  EXPECT_EQ(static_cast<GxDbMText*>(copy)->Style(), t->Style());
  const int made = t->Explode(model);
  // The number of outlines depends on how the font draws its letters, so only a lower bound is
  // checked.
  EXPECT_GT(made, 5);
}

}  // namespace
