/*
 * Drives placed pictures through an in-memory drawing and checks what they report back: size,
 * grips, transforms, pixels, saved bytes and property rows. The fixture registers the entity type
 * and the picture functions, then builds small bitmaps whose colours encode their own column and
 * row, so a wrong row order or channel order shows up as a wrong number. References come either
 * from Plain, which has no image behind it, or from the AddImageRef family, which ties them to a
 * record in the drawing. The expected coordinates are worked out from those small sizes, so
 * changing a helper's picture or rectangle shifts the numbers in the tests that use it.
 */
#include "engine/raster/image_ref.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/database/block.h"
#include "engine/database/db_helpers.h"
#include "engine/database/image_filling.h"
#include "engine/entities/entity_common.h"
#include "engine/entities/entity_test_support.h"
#include "engine/raster/dib.h"
#include "engine/raster/picture_ops.h"
#include "shared/geometry/ge_constants.h"
#include "shared/util/qv_stream.h"

namespace {

// Each test gets the drawing and model space set up by EntityTest. Helpers add to that drawing and
// hand out plain pointers, which the tests do not free.
class ImageRefTest : public EntityTest {
 protected:
  void SetUp() override {
    EntityTest::SetUp();
    // Must come before a test creates an image record, because records make, copy and free their
    // pictures through these functions.
    gx::raster::InstallPictureOps();
    RegisterImageRefEntity();
  }
  // A w x h 24-bit record whose pixel (x, row) is (x, row, 7).
  GxDbImage* Record(const char16_t* name, int w, int h) {
    // Rows are padded to four bytes, so the buffer is sized by stride and not by 3 * w. The
    // zero-filled vector leaves any padding at 0.
    std::vector<std::uint8_t> rows(std::size_t(CQvDib::StrideFor(w, 24)) * h);
    for (int row = 0; row < h; ++row)
      for (int x = 0; x < w; ++x) {
        std::uint8_t* p = rows.data() + row * CQvDib::StrideFor(w, 24) + 3 * x;
        // Bytes run blue, green, red, so the column lands in red and the row in green. Row 0 is
        // the bottom row of the picture.
        p[0] = 7, p[1] = std::uint8_t(row), p[2] = std::uint8_t(x);
      }
    return d.Images().AddFromPixels(name, w, h, 24, rows.data(), rows.size());
  }
  // SetSize refuses to work while the ratio is kept, so the flag is dropped for the call and
  // restored afterwards. The result has no image and is centred on the origin.
  GxDbImageRef* Plain(double w, double h) {
    auto* r = Add<GxDbImageRef>();
    r->keepRatio = false;
    r->SetSize(w, h);
    r->keepRatio = true;
    r->UpdateExtents();
    return r;
  }
};

// Other tests lean on these defaults, for instance on filter 3 and alpha 120 being what remains
// after a refused change.
TEST_F(ImageRefTest, NewReferenceDefaults) {
  auto* r = Add<GxDbImageRef>();
  EXPECT_EQ(r->TypeCode(), 115);
  EXPECT_EQ(std::u16string(r->GetTypeName()), u"Image Ref");
  EXPECT_EQ(r->width, 1.0);
  EXPECT_EQ(r->height, 1.0);
  EXPECT_TRUE(r->border);
  EXPECT_TRUE(r->keepRatio);
  EXPECT_EQ(r->filter, 3);
  EXPECT_EQ(r->alpha, 120);
  EXPECT_EQ(r->transparentColour, 0xFFFFFF);
  EXPECT_EQ(r->GetGeomSize(), 41);
}

TEST_F(ImageRefTest, SizeSettersKeepTheRatioAndRefuseWhatIsNotAboveZero) {
  GxDbImageRef* r = Plain(10, 5);
  EXPECT_FALSE(r->SetWidth(0));
  EXPECT_FALSE(r->SetHeight(-1));
  // Going from 10 to 20 wide doubles the height as well, from 5 to 10. The two refused calls
  // before it must have left the size alone for this to hold.
  ASSERT_TRUE(r->SetWidth(20));
  EXPECT_DOUBLE_EQ(r->height, 10);
  EXPECT_FALSE(r->SetSize(3, 3)) << "keep ratio on";
  // These values lie just outside what the setters accept, and the checks below confirm that a
  // refusal leaves the old transparency and alpha in place.
  EXPECT_FALSE(r->SetTransparency(3));
  EXPECT_FALSE(r->SetAlpha(256));
  EXPECT_FALSE(r->SetUnscaledAlign(5));
  EXPECT_FALSE(r->SetUnscaledScale(0));
  EXPECT_EQ(r->transparency, 0);
  EXPECT_EQ(r->alpha, 120);
  // Angles are brought into one positive turn: minus a quarter turn is stored as three quarters.
  r->SetRotation(-ge::kPi / 2);
  EXPECT_NEAR(r->rotation, 1.5 * ge::kPi, 1e-12);
}

TEST_F(ImageRefTest, CornerDragKeepsTheOppositeCornerAndTheShape) {
  GxDbImageRef* r = Plain(10, 5);  // centred on the origin: right-top (5, 2.5)
  // The pointer lies 30 to the left of and 8 below the fixed corner (5, 2.5). At a ratio of 2 to 1
  // the width asks for 30 x 15 and the height for 16 x 8; the larger one wins.
  ASSERT_TRUE(r->PutGrip(2, {5 - 30, 2.5 - 8}, 0, 0));
  EXPECT_NEAR(r->width, 30, 1e-9);
  EXPECT_NEAR(r->height, 15, 1e-9);
  GxGrip rightTop;
  ASSERT_TRUE(r->GetGrip(6, rightTop));
  EXPECT_NEAR(rightTop.point.x, 5, 1e-9);
  EXPECT_NEAR(rightTop.point.y, 2.5, 1e-9);
  // A side grip moves only its side.
  ASSERT_TRUE(r->PutGrip(7, {40, 0}, 0, 0));
  // Grip 3 sits on the left side, which must still be at 5 - 30 = -25 after the right side went to
  // x = 40. That makes the width 40 + 25 = 65.
  GxGrip left;
  ASSERT_TRUE(r->GetGrip(3, left));
  EXPECT_NEAR(left.point.x, -25, 1e-9);
  EXPECT_NEAR(r->width, 65, 1e-9);
  // Key 10 is past the last grip and must be refused.
  EXPECT_FALSE(r->PutGrip(10, {0, 0}, 0, 0));
}

TEST_F(ImageRefTest, TransformsTurnAMirrorIntoARotationAndAFlip) {
  GxDbImageRef* r = Plain(10, 5);
  // Moves the centre off the mirror axis, so that the mirror has a position to change: 3 becomes
  // -3.
  r->Move({3, 0});
  r->Mirror({0, 0}, {0, 1});
  // Mirroring in the vertical axis takes (x, y) to (-x, y). Half a turn gives (-x, -y), and the
  // vertical flip then restores y.
  EXPECT_NEAR(r->rotation, ge::kPi, 1e-12);
  EXPECT_TRUE(r->flipVertical);
  EXPECT_NEAR(r->centre.x, -3, 1e-12);
  r->Mirror({0, 0}, {0, 1});
  // A full turn may be held as 0 or as a value just below two pi. The small addition pushes the
  // latter over the edge so that fmod brings both near 0.
  EXPECT_NEAR(std::fmod(r->rotation + 1e-9, 2 * ge::kPi), 0, 1e-6);
  EXPECT_FALSE(r->flipVertical);
  r->Scale({0, 0}, 2, -2);
  EXPECT_DOUBLE_EQ(r->width, 20);
  EXPECT_DOUBLE_EQ(r->height, 10);
  EXPECT_FALSE(r->flipVertical) << "negative factors do not mirror";
}

TEST_F(ImageRefTest, ResizeSetsOrClearsTheTargetAndRefusesUnknownFilters) {
  GxDbImage* image = Record(u"img", 8, 6);
  // A height of 0 asks for it to be derived from the picture: 8 wide for 8 x 6 pixels gives 6.
  GxDbImageRef* r = AddImageRef(model, image, {0, 0}, 8, 0, true);
  ASSERT_NE(r, nullptr);
  // Filter 6 is refused before the accepted calls below, which use 2 and 1.
  EXPECT_FALSE(r->Resize(20, 20, 6, 0, 0));
  ASSERT_TRUE(r->Resize(16, 12, 2, 0, 0));
  EXPECT_EQ(r->targetWidth, 16u);
  EXPECT_EQ(r->filter, 2);
  // A target narrower than the 8-pixel picture is accepted by the call, yet it clears both target
  // sizes and puts the filter back to 3, whatever filter was passed.
  ASSERT_TRUE(r->Resize(4, 100, 2, 0, 0));
  EXPECT_EQ(r->targetWidth, 0u);
  EXPECT_EQ(r->targetHeight, 0u);
  EXPECT_EQ(r->filter, 3);
  // The record's own size clears the target at the next update.
  ASSERT_TRUE(r->Resize(8, 6, 1, 0, 0));
  // The clearing happens here and not in Resize, so the update has to run before the target is
  // read.
  r->UpdateExtents();
  EXPECT_EQ(r->targetWidth, 0u);
}

TEST_F(ImageRefTest, AddedReferenceFollowsThePictureShapeAndAnswersPixels) {
  GxDbImage* image = Record(u"img", 8, 4);
  GxDbImageRef* r = AddImageRef(model, image, {10, 20}, 16, 0, true);
  ASSERT_NE(r, nullptr);
  // 16 units across 8 pixels makes 2 units per pixel, and 4 pixel rows then give a height of 8.
  EXPECT_DOUBLE_EQ(r->height, 8);
  EXPECT_DOUBLE_EQ(r->PixelSizeX(), 2);
  // The point passed in is the left-bottom corner, not the centre: 10 + 16 = 26 and 20 + 8 = 28.
  EXPECT_EQ(r->extents, (GxExtents{10, 20, 26, 28}));
  double x = 0, y = 0;
  std::int32_t v = 0;
  // Returns the centre of the pixel in drawing units, hence the halves below, with rows counted
  // upwards from the bottom. The colour has red in its low byte, the reverse of the order in the
  // bitmap.
  ASSERT_TRUE(r->GetPixel(3, 1, x, y, v));
  EXPECT_EQ(v, 3 | (1 << 8) | (7 << 16));
  EXPECT_DOUBLE_EQ(x, 10 + 3.5 * 2);
  EXPECT_DOUBLE_EQ(y, 20 + 1.5 * 2);
  // A column outside the picture fails, and the remembered colour and position must read 0
  // afterwards.
  EXPECT_FALSE(r->GetPixel(-1, 0, x, y, v));
  EXPECT_EQ(r->lastColour, 0);
  EXPECT_EQ(r->lastX, 0);
  // The view gets the picture over the box, top row first.
  const GxRasterInfo info = r->GetRasterInfo();
  ASSERT_NE(info.pixels, nullptr);
  EXPECT_EQ(info.pixelWidth, 8);
  // The view's pixels are 32 bits with alpha on top: opaque, red 0 for the column, green 3 for the
  // row, blue 7.
  EXPECT_EQ(info.pixels[0], 0xFF000307u) << "column 0 of the top row (row 3)";
  // With width and height both 0 there is nothing to derive a size from, so no reference is made.
  // A place number of 0 is refused too.
  EXPECT_EQ(AddImageRef(model, image, {0, 0}, 0, 0, true), nullptr);
  EXPECT_EQ(AddImagePlace(model, 0, {0, 0}, 1, 1, true), nullptr);
}

TEST_F(ImageRefTest, UnscaledReferencesKeepTheirPixelSizeAtAnyZoom) {
  GxDbImage* image = Record(u"img", 8, 4);
  GxDbImageRef* r = AddImageRefUns(model, image, {100, 50}, 2, 1, true);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->unscaled);
  EXPECT_EQ(r->extents, (GxExtents{100, 50, 100, 50})) << "extents are the insertion point";
  // At scale 2 the 8 x 4 picture covers 16 x 8 screen pixels; at 0.5 units per pixel that is 8 x 4
  // units. Alignment 0 centres the box on (100, 50), 1 puts its left-bottom corner there and 4 its
  // right-top corner.
  struct Case {
    int align;
    double scale;
    GxExtents box;
  } cases[] = {{0, 0.5, {96, 48, 104, 52}}, {1, 0.5, {100, 50, 108, 54}}, {4, 1, {84, 42, 100, 50}}};
  for (const Case& c : cases) {
    ASSERT_TRUE(r->SetUnscaledAlign(c.align));
    EXPECT_EQ(r->GetUnscaledBox(c.scale), c.box) << c.align;
  }
  // The loop left alignment 4 in place, so at one unit per pixel the box is 84..100 by 42..50. The
  // first rectangle lies inside that box and the second is far from it.
  SetViewPixelSize(1);
  EXPECT_TRUE(r->HitTest({90, 45, 95, 47}, false, true)) << "a pick inside the box";
  EXPECT_FALSE(r->HitTest({0, 0, 1, 1}, true, true));
  const GxRasterInfo info = r->GetRasterInfo();
  // Size in units at the current pixel size: 8 x 2 and 4 x 2.
  EXPECT_DOUBLE_EQ(info.width, 16);
  EXPECT_DOUBLE_EQ(info.height, 8);
  GxGrip g;
  EXPECT_TRUE(r->GetGrip(0, g));
  EXPECT_FALSE(r->GetGrip(2, g)) << "only the insertion grip";
}

TEST_F(ImageRefTest, RecordRoundTripAndARecordNamingAMissingImageFails) {
  GxDbImage* image = Record(u"img", 8, 4);
  GxDbImageRef* r = AddImageRef(model, image, {10, 20}, 16, 0, false);
  ASSERT_NE(r, nullptr);
  r->SetRotation(0.5);
  r->SetTransparency(2);
  r->SetAlpha(77);
  // A place carries a number instead of an image record, so both kinds pass through the same file.
  ASSERT_NE(AddImagePlace(model, 42, {0, 0}, 3, 2, true), nullptr);
  // The first call, without a buffer, returns the size needed; the second fills a buffer of
  // exactly that size.
  const std::int64_t size = d.SaveToMem(nullptr, 0);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  ASSERT_EQ(d.SaveToMem(bytes.data(), size), size);
  GxDrawing back;
  ASSERT_TRUE(back.LoadFromMem(bytes.data(), bytes.size()));
  std::vector<GxDbImageRef*> refs;
  for (GxDbEntity* e = back.ModelSpace()->FirstEntity(); e; e = GxDbBlock::NextOf(e))
    if (auto* ref = dynamic_cast<GxDbImageRef*>(e)) refs.push_back(ref);
  // The references come back in the order they were added, which the indexes below depend on.
  ASSERT_EQ(refs.size(), 2u);
  EXPECT_EQ(refs[0]->Image()->Name(), u"img");
  EXPECT_DOUBLE_EQ(refs[0]->width, 16);
  EXPECT_DOUBLE_EQ(refs[0]->rotation, 0.5);
  EXPECT_EQ(refs[0]->alpha, 77);
  EXPECT_EQ(refs[0]->transparency, 2);
  EXPECT_FALSE(refs[0]->border);
  EXPECT_EQ(refs[1]->Image(), nullptr);
  EXPECT_EQ(refs[1]->placeNumber, 42);

  // A record naming an image the drawing does not have fails to load.
  CQvStream out;
  ASSERT_TRUE(out.OpenMemoryWrite());
  // The streams that read this record are set to the same version, so they expect the layout
  // written here.
  out.SetVersion(157);
  ASSERT_TRUE(refs[0]->SaveData(out));
  const std::vector<std::uint8_t> record(out.MemoryData(), out.MemoryData() + out.MemorySize());
  GxDrawing other;
  other.InitNew();
  auto* stranger =
      static_cast<GxDbImageRef*>(other.ModelSpace()->AppendEntity(std::make_unique<GxDbImageRef>(other.ModelSpace())));
  CQvStream in;
  ASSERT_TRUE(in.OpenMemoryRead(record.data(), record.size()));
  in.SetVersion(157);
  EXPECT_FALSE(stranger->LoadData(in));
  EXPECT_TRUE(in.HasError());
  // Cut short, it fails too.
  CQvStream cut;
  // This read goes into the drawing that does have the image, so the failure comes from the three
  // lacking bytes and not from an unknown name.
  ASSERT_TRUE(cut.OpenMemoryRead(record.data(), record.size() - 3));
  cut.SetVersion(157);
  auto* again =
      static_cast<GxDbImageRef*>(back.ModelSpace()->AppendEntity(std::make_unique<GxDbImageRef>(back.ModelSpace())));
  EXPECT_FALSE(again->LoadData(cut));

  // A drawing whose record was deleted lost its references with it.
  GxDrawing broken;
  broken.InitNew();
  ASSERT_TRUE(broken.LoadFromMem(bytes.data(), bytes.size()));
  // Deleting the record takes its reference along, so the bytes saved next hold no reference to a
  // name that cannot be found.
  broken.Images().DeleteImage(static_cast<GxDbImage*>(broken.Images().FindByName(u"img")));
  const std::int64_t n = broken.SaveToMem(nullptr, 0);
  std::vector<std::uint8_t> without(static_cast<std::size_t>(n));
  broken.SaveToMem(without.data(), n);
  GxDrawing target;
  target.InitNew();
  EXPECT_TRUE(target.LoadFromMem(without.data(), without.size())) << "the reference was erased with its record";
}

// Collects the ids in display order, stopping at the first row number that GetRowInfo refuses.
// Section headings appear as small ids such as 0 and 1.
std::vector<int> RowIds(const GxDbImageRef& r) {
  std::vector<int> ids;
  GxPropRowInfo info;
  for (int row = 0; r.GetRowInfo(row, info); ++row) ids.push_back(info.id);
  return ids;
}
// Gives the first row with this id, or a default one if there is none. Id 0 occurs more than once,
// so it is no use for finding a particular heading.
GxPropRowInfo RowOf(const GxDbImageRef& r, int id) {
  GxPropRowInfo info;
  for (int row = 0; r.GetRowInfo(row, info); ++row)
    if (info.id == id) return info;
  return {};
}

TEST_F(ImageRefTest, PropertyRowsFollowTheModeAndTheState) {
  GxDbImageRef* r = AddImageRef(model, Record(u"pic", 20, 10), {0, 0}, 20, 10, true);
  ASSERT_NE(r, nullptr);
  // Valid row numbers are 0 to 19, which is why 20 and -1 are refused below.
  EXPECT_EQ(r->GetPropCount(), 20);
  EXPECT_EQ(RowIds(*r), (std::vector<int>{0, 5551, 5573, 1, 5565, 5566, 5567, 5568, 0, 5552, 5553, 5554, 5555, 5562,
                                          5560, 5561, 5564, 5569, 5570, 5571}));
  GxPropRow plain;
  EXPECT_FALSE(r->GetPropRow(20, plain));
  EXPECT_FALSE(r->GetPropRow(-1, plain));

  const GxPropRowInfo transparency = RowOf(*r, 5566);
  EXPECT_EQ(std::u16string(transparency.choiceNames[2]), u"PROP_IMAGE_TRANSP_2");
  // The colour and alpha rows are editable only in their own mode; scale Y only without keep ratio.
  struct Case {
    int mode;
    bool keep;
    bool colourRo, alphaRo, scaleYRo;
    const char16_t* scaleLabel;
  };
  for (const Case& c : {Case{0, true, true, true, true, u"PROP_IMAGE_SCALE"},
                        Case{1, false, false, true, false, u"PROP_IMAGE_SCALEX"},
                        Case{2, true, true, false, true, u"PROP_IMAGE_SCALE"}}) {
    // Skips the setter when the mode is already right, so the check does not depend on what it
    // returns for an unchanged value.
    ASSERT_TRUE(c.mode == r->transparency || r->SetTransparency(c.mode));
    r->SetKeepRatio(c.keep);
    EXPECT_EQ((RowOf(*r, 5567).flags & kPropRowReadOnly) != 0, c.colourRo) << c.mode;
    EXPECT_EQ((RowOf(*r, 5568).flags & kPropRowReadOnly) != 0, c.alphaRo) << c.mode;
    EXPECT_EQ((RowOf(*r, 5561).flags & kPropRowReadOnly) != 0, c.scaleYRo) << c.mode;
    EXPECT_EQ(std::u16string(RowOf(*r, 5560).labelKey), c.scaleLabel) << c.mode;
  }
  EXPECT_NE(RowOf(*r, 5551).flags & kPropRowReadOnly, 0);

  r->SetUnscaled(true);
  // Unscaled references lose the size, scale and rotation rows and gain 5579 for their scale and
  // 5580 for their alignment.
  EXPECT_EQ(r->GetPropCount(), 10);
  EXPECT_EQ(RowIds(*r), (std::vector<int>{0, 5551, 5573, 1, 5565, 0, 5552, 5553, 5579, 5580}));
  EXPECT_EQ(RowOf(*r, 5580).values, (std::vector<std::int64_t>{0, 1, 2, 3, 4}));
}

TEST_F(ImageRefTest, PropertyTextsReadAndEditTheReference) {
  GxDbImageRef* r = AddImageRef(model, Record(u"pic", 20, 10), {0, 0}, 20, 10, true);
  ASSERT_NE(r, nullptr);
  std::u16string t;
  ASSERT_TRUE(r->PropToText(1, t));
  EXPECT_EQ(t, u"20 x 10 x 24");
  ASSERT_TRUE(r->PropToText(5551, t));
  EXPECT_EQ(t, u"pic");
  ASSERT_TRUE(r->PropToText(5573, t));
  EXPECT_EQ(t, u"-") << "a picture made in memory has no file";
  ASSERT_TRUE(r->PropToText(5560, t));
  // 20 units over 20 pixels is a scale of 1.0; widening to 40 below makes it 2.0 and takes the
  // height from 10 to 20.
  EXPECT_EQ(t, u"1.0");

  EXPECT_TRUE(r->PropFromText(5554, u"40"));
  EXPECT_DOUBLE_EQ(r->width, 40);
  EXPECT_DOUBLE_EQ(r->height, 20) << "keep ratio";
  ASSERT_TRUE(r->PropToText(5560, t));
  EXPECT_EQ(t, u"2.0");

  // Typed as red, green, blue and stored with red in the low byte, so 1, 2, 3 becomes 0x030201.
  EXPECT_TRUE(r->PropFromText(5567, u"1, 2, 3"));
  EXPECT_EQ(r->transparentColour, 0x030201);
  // True means that the row handled the text, not that the value changed: 300 does not fit a
  // colour component.
  EXPECT_TRUE(r->PropFromText(5567, u"1, 2, 300")) << "taken, value refused";
  EXPECT_EQ(r->transparentColour, 0x030201);
  ASSERT_TRUE(r->PropToText(5567, t));
  EXPECT_EQ(t, u"1, 2, 3");
  EXPECT_TRUE(r->PropFromText(5566, u"2"));
  EXPECT_EQ(r->transparency, 2);
  EXPECT_TRUE(r->PropFromText(5570, u"1"));
  EXPECT_TRUE(r->flipHorizontal);
  EXPECT_FALSE(r->PropFromText(5573, u"/tmp/x.png")) << "the path is read-only";

  r->SetUnscaled(true);
  EXPECT_TRUE(r->PropFromText(5579, u"0"));
  EXPECT_EQ(r->unscaledScale, 1.0) << "a scale not above 0 is ignored";
  EXPECT_TRUE(r->PropFromText(5580, u"5"));
  EXPECT_EQ(r->unscaledAlign, 0);
  EXPECT_TRUE(r->PropFromText(5580, u"3"));
  EXPECT_EQ(r->unscaledAlign, 3);
  ASSERT_TRUE(r->PropToText(5560, t));
  // The ordinary scale row has nothing to say for an unscaled reference and reads 0.0.
  EXPECT_EQ(t, u"0.0");

  // Without an image the texts fall back to fixed words, and a typed scale has no pixel size to
  // work on, so the width stays 4.
  GxDbImageRef* empty = Plain(4, 2);
  ASSERT_TRUE(empty->PropToText(1, t));
  EXPECT_EQ(t, GetLangStr(u"PROP_UNKNOWN"));
  ASSERT_TRUE(empty->PropToText(5551, t));
  EXPECT_EQ(t, u"None");
  ASSERT_TRUE(empty->PropToText(5560, t));
  EXPECT_EQ(t, GetLangStr(u"PROP_UNKNOWN"));
  EXPECT_TRUE(empty->PropFromText(5560, u"3")) << "taken, nothing to measure";
  EXPECT_DOUBLE_EQ(empty->width, 4);
}

}  // namespace
