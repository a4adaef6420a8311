/*
 * Checks that a refresh refits placed image references to the proportions of changed pictures, and
 * that adding images from bitmaps follows the naming and refusal rules. A picture is just a width
 * and a height, counted while it lives, and a reference is a test entity that carries its image
 * and size and counts its recomputations. SetUp registers functions for both, so the engine code
 * works on these fakes. The tests place references, run the refresh and compare sizes, counters
 * and change flags.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"

namespace {

// A fake raster subsystem: a picture (and a host bitmap) is its pixel size.
struct FakePicture {
  int width = 0;
  int height = 0;
};
int g_livePictures = 0;
// A bitmap without area gives no picture, which lets a test provoke a failed add.
void* FromBitmap(const void* bitmap) {
  const auto* b = static_cast<const FakePicture*>(bitmap);
  if (b->width <= 0 || b->height <= 0) return nullptr;
  ++g_livePictures;
  return new FakePicture(*b);
}
void* Copy(const void* p) {
  ++g_livePictures;
  return new FakePicture(*static_cast<const FakePicture*>(p));
}
void Free(void* p) {
  --g_livePictures;
  delete static_cast<FakePicture*>(p);
}
// Dereferences the picture unchecked; the refit tests for a null picture before it asks for the
// size.
bool PixelSize(const void* p, int& w, int& h) {
  w = static_cast<const FakePicture*>(p)->width;
  h = static_cast<const FakePicture*>(p)->height;
  return true;
}

// A stand-in image reference: an image record and a placed size at the origin.
class FakeImageRef : public GxDbEntity {
 public:
  // The type code is what makes the refresh look at this entity. The casts in the functions below
  // rely on every entity with that code being a FakeImageRef.
  FakeImageRef(GxDbBlock* b, GxDbImage* img, double w, double h)
      : GxDbEntity(b, 0, gx::kTypeImageRef), image(img), width(w), height(h) {}
  // The box runs from the origin to the placed size, so a block's extents can be compared directly
  // with widths and heights.
  double UpdateExtents() override {
    ++recomputed;
    extents = {0, 0, width, height};
    return GxDbEntity::UpdateExtents();
  }
  GxDbImage* image;
  double width;
  double height;
  int recomputed = 0;
};

GxDbImage* RefImage(const GxDbEntity& e) { return static_cast<const FakeImageRef&>(e).image; }
bool GetSize(const GxDbEntity& e, double& w, double& h) {
  w = static_cast<const FakeImageRef&>(e).width;
  h = static_cast<const FakeImageRef&>(e).height;
  return true;
}
void SetSize(GxDbEntity& e, double w, double h) {
  static_cast<FakeImageRef&>(e).width = w;
  static_cast<FakeImageRef&>(e).height = h;
}

class ImageRefreshTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineContext();
    g_livePictures = 0;
    GxPictureOps ops;
    ops.copy = &Copy;
    ops.free = &Free;
    ops.fromBitmap = &FromBitmap;
    ops.pixelSize = &PixelSize;
    RegisterPictureOps(ops);
    RegisterImageRefOps({&RefImage, &GetSize, &SetSize});
    d = std::make_unique<GxDrawing>();
    d->InitNew();
  }
  void TearDown() override {
    // Destroyed while Free is still registered, so that the drawing's pictures are counted out
    // before the check.
    d.reset();
    EXPECT_EQ(g_livePictures, 0) << "pictures leaked or freed twice";
    RegisterPictureOps({});
    RegisterImageRefOps({});
  }
  // Computes the extents once and then zeroes the counter, so that later values show only what the
  // refresh did. The block owns the entity; the returned pointer is merely borrowed.
  FakeImageRef* Place(GxDbBlock* b, GxDbImage* img, double w, double h) {
    auto* ref = static_cast<FakeImageRef*>(b->AppendEntity(std::make_unique<FakeImageRef>(b, img, w, h)));
    ref->UpdateExtents();
    ref->recomputed = 0;
    return ref;
  }
  std::unique_ptr<GxDrawing> d;
};

TEST_F(ImageRefreshTest, AddFromBitmapNamesAndRefusesLikeTheOtherAdds) {
  FakePicture bitmap{64, 32};
  GxDbImage* first = d->Images().AddFromBitmap(u"", &bitmap);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Name(), u"Image_01");
  EXPECT_NE(first->picture, &bitmap);  // the raster subsystem's own picture
  EXPECT_TRUE(first->state & GxDbImage::kInMemory);
  EXPECT_TRUE(first->state & GxDbImage::kChanged);
  EXPECT_EQ(d->Images().AddFromBitmap(u"", &bitmap)->Name(), u"Image_02");
  ASSERT_NE(d->Images().AddFromBitmap(u"Logo", &bitmap), nullptr);

  // Taken after three successful adds. The refused ones below must change neither this count nor
  // the three live pictures.
  const std::size_t count = d->Images().Count();
  FakePicture empty{0, 0};
  EXPECT_EQ(d->Images().AddFromBitmap(u"LOGO", &bitmap), nullptr);  // name taken (case ignored)
  EXPECT_EQ(d->Images().AddFromBitmap(u"Blank", &empty), nullptr);   // no picture made
  EXPECT_EQ(d->Images().AddFromBitmap(u"None", nullptr), nullptr);
  EXPECT_EQ(d->Images().Count(), count);
  EXPECT_EQ(g_livePictures, 3);
}

TEST_F(ImageRefreshTest, ChangedImagesRefitTheirReferencesToThePixelProportions) {
  FakePicture wide{200, 100};  // 2:1
  GxDbImage* changed = d->Images().AddFromBitmap(u"Wide", &wide);
  GxDbImage* still = d->Images().AddFromBitmap(u"Still", &wide);
  // Adding an image sets kChanged; clearing it makes this one the unchanged counterpart.
  still->state &= ~static_cast<std::uint32_t>(GxDbImage::kChanged);
  GxDbBlock* m = d->ModelSpace();
  GxDbBlock* named = d->Blocks().AddNamed(u"Frame");

  struct Case {
    double w, h;          // placed
    double fitW, fitH;    // after the refresh
  };
  const Case cases[] = {
      {40, 10, 40, 20},   // placed wider than 2:1: the height follows the width
      {10, 40, 80, 40},   // placed narrower: the width follows the height
      {30, 15, 30, 15},   // already 2:1
  };
  std::vector<FakeImageRef*> refs;
  for (const Case& c : cases) refs.push_back(Place(m, changed, c.w, c.h));
  FakeImageRef* inBlock = Place(named, changed, 5, 5);
  FakeImageRef* other = Place(m, still, 40, 10);
  // The widest reference in model space is 40 at this point, so an xMax of 80 later can only come
  // from the refitted 10 x 40 one.
  m->UpdateExtents();

  d->RefreshChangedImages();
  for (std::size_t i = 0; i < refs.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_DOUBLE_EQ(refs[i]->width, cases[i].fitW);
    EXPECT_DOUBLE_EQ(refs[i]->height, cases[i].fitH);
    EXPECT_EQ(refs[i]->recomputed, 1);
  }
  // Placed as 5 x 5, which is narrower than 2:1, so the height stays and the width becomes 5 * 2 =
  // 10.
  EXPECT_DOUBLE_EQ(inBlock->width, 10.0);  // every block, not only model space
  EXPECT_EQ(other->width, 40.0);           // its image did not change
  EXPECT_EQ(other->height, 10.0);
  EXPECT_EQ(other->recomputed, 0);
  EXPECT_DOUBLE_EQ(m->extents.xMax, 80.0);  // the block's extents follow
  EXPECT_DOUBLE_EQ(m->extents.yMax, 40.0);
  for (GxDbTableRecord* r = d->Images().First(); r; r = GxDbSymbolTable::NextOf(r))
    EXPECT_FALSE(static_cast<GxDbImage*>(r)->state & GxDbImage::kChanged);

  // A second refresh finds nothing changed.
  refs[0]->width = 7;
  // The flags are clear by now, so the width of 7 set by hand must survive; a refit to the height
  // of 20 would make it 40.
  d->RefreshChangedImages();
  EXPECT_EQ(refs[0]->width, 7.0);
  EXPECT_EQ(refs[0]->recomputed, 1);
}

TEST_F(ImageRefreshTest, AnImageWithoutPictureKeepsThePlacedSize) {
  GxDbImage* file = d->Images().AddFromFile(u"Gone", u"/nonexistent/gone.bmp");
  ASSERT_NE(file, nullptr);
  // Set by hand so that the refresh visits the reference although there is no picture to fit it
  // to.
  file->state |= GxDbImage::kChanged;
  FakeImageRef* ref = Place(d->ModelSpace(), file, 40, 10);
  // A reference without an image is passed over before anything is recomputed.
  FakeImageRef* none = Place(d->ModelSpace(), nullptr, 3, 3);
  d->RefreshChangedImages();
  EXPECT_EQ(ref->width, 40.0);
  EXPECT_EQ(ref->height, 10.0);
  EXPECT_EQ(ref->recomputed, 1);  // still recomputed
  EXPECT_EQ(none->recomputed, 0);
  EXPECT_FALSE(file->state & GxDbImage::kChanged);
}

TEST_F(ImageRefreshTest, WithoutTheReferenceHookOnlyTheFlagsAreCleared) {
  // Without an image function the refresh skips the walk over the blocks, so the height stays 10
  // where a refit would give 20.
  RegisterImageRefOps({});
  FakePicture wide{200, 100};
  GxDbImage* img = d->Images().AddFromBitmap(u"Wide", &wide);
  FakeImageRef* ref = Place(d->ModelSpace(), img, 40, 10);
  d->RefreshChangedImages();
  EXPECT_EQ(ref->height, 10.0);
  EXPECT_FALSE(img->state & GxDbImage::kChanged);
}

}  // namespace
