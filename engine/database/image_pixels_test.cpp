/*
 * Exercises how the image records of a drawing obtain, replace, copy and free their pictures, and
 * how deleting, renaming and importing images behaves. The fixture plugs string-based picture
 * functions into the engine, so a picture's content can be compared as text and a count of live
 * pictures catches leaks and double frees. Its tests start with a reset engine context, a new
 * drawing and a temporary folder holding one readable and one unreadable file. TearDown destroys
 * the drawing before it checks the count. The last test covers the rename rules of the filling
 * table and does without the fixture.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "shared/util/qv_str.h"

namespace {

namespace fs = std::filesystem;

// A fake raster subsystem: a picture is the text of the file it came from.
int g_live = 0;
// Null comes back for a file that cannot be opened or is empty, since getline then fails, and for
// the text "broken", which plays a file that exists but cannot be decoded. Only a picture handed
// out counts as live.
void* LoadPicture(std::u16string_view path) {
  std::ifstream in(fs::path(CQvStr::ToUtf8(path)));
  std::string text;
  if (!std::getline(in, text) || text == "broken") return nullptr;
  ++g_live;
  return new std::string(text);
}
void* CopyPicture(const void* p) {
  ++g_live;
  return new std::string(*static_cast<const std::string*>(p));
}
// Refuses a buffer that is too short for the given format: 2 x 2 at 24 bits needs 2 * 2 * 24 / 8 =
// 12 bytes, 4 x 4 needs 48. The cast on the first factor makes the whole product a size_t instead
// of an int.
void* PixelsPicture(int w, int h, int bpp, const void* data, std::size_t size) {
  if (size < static_cast<std::size_t>(w) * h * bpp / 8) return nullptr;
  ++g_live;
  return new std::string(static_cast<const char*>(data), size);
}
// The count drops even for a null pointer, which delete ignores, so a needless free shows up as a
// wrong count.
void FreePicture(void* p) {
  --g_live;
  delete static_cast<std::string*>(p);
}
// Dereferences the picture unchecked, so the image must have one.
const std::string& Text(const GxDbImage& img) { return *static_cast<const std::string*>(img.picture); }

class ImagePixelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineContext();
    g_live = 0;
    RegisterPictureOps({&LoadPicture, &CopyPicture, &FreePicture, &PixelsPicture});
    // The process id keeps test processes that run at the same time out of each other's folder.
    dir = fs::temp_directory_path() / ("gx_image_pixels_" + std::to_string(::getpid()));
    fs::create_directories(dir / "pics");
    std::ofstream(dir / "pics" / "logo.bmp") << "logo\n";
    std::ofstream(dir / "pics" / "bad.bmp") << "broken\n";
    d = std::make_unique<GxDrawing>();
    d->InitNew();
  }
  void TearDown() override {
    // The drawing must go while the free function is still registered; only after its images have
    // released their pictures can the count be zero.
    d.reset();
    EXPECT_EQ(g_live, 0) << "pictures leaked or freed twice";
    RegisterPictureOps({});
    fs::remove_all(dir);
  }
  std::u16string Dir() const { return CQvStr::FromUtf8(dir.string()); }
  fs::path dir;
  std::unique_ptr<GxDrawing> d;
};

TEST_F(ImagePixelsTest, RelativeNameResolvesAgainstTheDrawingsFolder) {
  // The file name has to be set before the image is added, because adding already tries to read
  // the file and a failure is remembered. The drawing file itself is not created; only its folder
  // matters.
  d->SetFileName(Dir() + u"/job.vxl");
  GxDbImage* img = d->Images().AddFromFile(u"Logo", u"pics/logo.bmp");
  ASSERT_NE(img, nullptr);
  ASSERT_TRUE(img->LoadPixels());
  EXPECT_EQ(Text(*img), "logo");
  EXPECT_EQ(img->Path(), Dir() + u"/pics/logo.bmp");  // the full path found replaces the name
  EXPECT_TRUE(img->state & GxDbImage::kLoaded);
  // Loading again frees the previous picture first.
  ASSERT_TRUE(img->LoadPixels());
  // Adding the image has read the file once already, so a single live picture shows that none of
  // the earlier ones was left behind.
  EXPECT_EQ(g_live, 1);
}

TEST_F(ImagePixelsTest, UnsavedDrawingUsesTheDefaultFolder) {
  // The drawing has no file name here, so the relative path is looked up in this folder instead.
  EngineCtx().defaultFolder = Dir() + u"/pics";
  GxDbImage* img = d->Images().AddFromFile(u"Logo", u"logo.bmp");
  ASSERT_TRUE(img->LoadPixels());
  EXPECT_EQ(img->Path(), Dir() + u"/pics/logo.bmp");
}

TEST_F(ImagePixelsTest, MissingOrUnreadableFileLeavesNoPicture) {
  d->SetFileName(Dir() + u"/job.vxl");
  // Pairs a path with whether the file can be located. All the cases must end in kFailed; kFound
  // is what separates a missing file from one that was found but gave no picture.
  struct Case {
    const char16_t* path;
    bool found;
  };
  int n = 0;
  for (const Case& c : {Case{u"pics/none.bmp", false}, Case{u"pics/bad.bmp", true}, Case{u"", false}}) {
    SCOPED_TRACE(CQvStr::ToUtf8(c.path));
    // The counter gives the names Image0, Image1 and Image2, so each case adds a record of its
    // own.
    GxDbImage* img = d->Images().AddFromFile(u"Image" + std::u16string(1, char16_t(u'0' + n++)), c.path);
    ASSERT_NE(img, nullptr);
    EXPECT_FALSE(img->LoadPixels());
    EXPECT_EQ(img->picture, nullptr);
    EXPECT_TRUE(img->state & GxDbImage::kFailed);
    EXPECT_EQ((img->state & GxDbImage::kFound) != 0, c.found);
  }
}

TEST_F(ImagePixelsTest, PixelsInMemoryOrEmbeddedAreKept) {
  for (std::uint32_t kept : {GxDbImage::kInMemory, GxDbImage::kEmbedded}) {
    GxDbImage* img = d->Images().AddFromFile(kept == GxDbImage::kInMemory ? u"Mem" : u"Emb", u"missing.bmp");
    std::string source = "pixels";
    // The file does not exist, so the record starts without a picture and gets one by hand. With
    // either flag set, LoadPixels then succeeds without reading a file, and the unchanged path
    // shows that none was resolved.
    ASSERT_TRUE(img->SetImageData(&source));
    img->state |= kept;
    EXPECT_TRUE(img->LoadPixels());
    EXPECT_EQ(Text(*img), "pixels");
    EXPECT_EQ(img->Path(), u"missing.bmp");
  }
}

TEST_F(ImagePixelsTest, SetImageDataCopiesAndFlagsTheChange) {
  GxDbImage* img = d->Images().AddFromFile(u"Logo", u"logo.bmp");
  std::string first = "first", second = "second";
  ASSERT_TRUE(img->SetImageData(&first));
  EXPECT_TRUE(img->state & GxDbImage::kChanged);
  EXPECT_NE(img->picture, &first);  // a copy, not the caller's picture
  // Replacing the picture frees the first copy, hence one live picture. The null source further
  // down is refused and leaves the second copy in place.
  ASSERT_TRUE(img->SetImageData(&second));
  EXPECT_EQ(Text(*img), "second");
  EXPECT_EQ(g_live, 1);
  EXPECT_FALSE(img->SetImageData(nullptr));
  EXPECT_EQ(Text(*img), "second");
}

TEST_F(ImagePixelsTest, WithoutRasterOperationsNothingLoads) {
  // Takes back the functions that SetUp registered. The file can still be located, which sets
  // kFound, but no picture can be made from it.
  RegisterPictureOps({});
  d->SetFileName(Dir() + u"/job.vxl");
  GxDbImage* img = d->Images().AddFromFile(u"Logo", u"pics/logo.bmp");
  std::string source = "x";
  EXPECT_FALSE(img->SetImageData(&source));
  EXPECT_FALSE(img->LoadPixels());
  EXPECT_TRUE(img->state & GxDbImage::kFound);
  EXPECT_EQ(img->picture, nullptr);
}

TEST_F(ImagePixelsTest, AddFromFileLoadsAndAFailedFileIsNotRetried) {
  d->SetFileName(Dir() + u"/job.vxl");
  // The empty name is replaced by one derived from the file: pics/logo.bmp gives "logo".
  GxDbImage* logo = d->Images().AddFromFile(u"", u"pics/logo.bmp");
  ASSERT_NE(logo, nullptr);
  EXPECT_EQ(logo->Name(), u"logo");
  EXPECT_EQ(Text(*logo), "logo");
  EXPECT_TRUE(logo->state & GxDbImage::kChanged);

  GxDbImage* late = d->Images().AddFromFile(u"Late", u"pics/late.bmp");
  EXPECT_TRUE(late->state & GxDbImage::kFailed);
  std::ofstream(dir / "pics" / "late.bmp") << "late\n";
  EXPECT_FALSE(late->LoadPixels());  // failed before: not read again
  // The file exists by now, but only clearing the flag lets LoadPixels read it.
  late->state &= ~GxDbImage::kFailed;
  EXPECT_TRUE(late->LoadPixels());
}

TEST_F(ImagePixelsTest, UnloadFreesOnlyLoadedFileImages) {
  d->SetFileName(Dir() + u"/job.vxl");
  GxDbImage* logo = d->Images().AddFromFile(u"Logo", u"pics/logo.bmp");
  // Adding the image set kChanged; it is cleared here so that the check below proves that Unload
  // sets it again.
  logo->state &= ~GxDbImage::kChanged;
  logo->Unload();
  EXPECT_EQ(logo->picture, nullptr);
  EXPECT_FALSE(logo->state & GxDbImage::kLoaded);
  EXPECT_TRUE(logo->state & GxDbImage::kChanged);

  std::string pixels = "mem";
  GxDbImage* mem = d->Images().AddFromImage(u"Mem", &pixels);
  ASSERT_NE(mem, nullptr);
  mem->Unload();  // made in memory: nothing to read back, so it stays
  EXPECT_EQ(Text(*mem), "mem");
  EXPECT_EQ(g_live, 1);
}

TEST_F(ImagePixelsTest, ImagesMadeInMemory) {
  // Eleven letters and the terminating zero make exactly the 12 bytes that a 2 x 2 picture at 24
  // bits needs.
  const char rgb[12] = "abcdefghijk";
  GxDbImage* a = d->Images().AddFromPixels(u"", 2, 2, 24, rgb, 12);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Name(), u"Image_01");
  EXPECT_TRUE(a->state & GxDbImage::kInMemory);
  EXPECT_EQ(Text(*a).size(), 12u);
  EXPECT_EQ(d->Images().AddFromPixels(u"Short", 4, 4, 24, rgb, 12), nullptr);  // too few bytes
  // Names are compared without regard to case, so this one collides with the generated Image_01.
  EXPECT_EQ(d->Images().AddFromPixels(u"image_01", 2, 2, 24, rgb, 12), nullptr);  // name taken
  EXPECT_EQ(d->Images().AddFromImage(u"None", nullptr), nullptr);
  std::string picture = "copy me";
  GxDbImage* b = d->Images().AddFromImage(u"", &picture);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Name(), u"Image_02");
  EXPECT_EQ(Text(*b), "copy me");
  // Only the two accepted images hold pictures; the refused adds left none behind.
  EXPECT_EQ(g_live, 2);
}

// A stand-in image reference: its user value names the image record it shows.
void ImageRefUses(const GxDbEntity& e, std::vector<GxDbTableRecord*>& used) {
  // Reports the image as a record in use, which is how the delete learns which entities show it.
  // The id comes from userValue, where the test below stores it.
  used.push_back(e.Drawing()->FindRecord(e.userValue));
}

TEST_F(ImagePixelsTest, DeleteImageErasesTheReferencesThatShowIt) {
  // The hook is global and outlives the drawing, so the end of the test takes it back with a null
  // function.
  RegisterRecordUses(gx::kTypeImageRef, &ImageRefUses);
  std::string pixels = "p";
  GxDbImage* gone = d->Images().AddFromImage(u"Gone", &pixels);
  GxDbImage* kept = d->Images().AddFromImage(u"Kept", &pixels);
  // Makes the image to be deleted the current one, to show that the first image of the table takes
  // over afterwards.
  d->Images().SetCurrent(gone);
  auto ref = [&](GxDbBlock* b, const GxDbImage* img) {
    GxDbEntity* e = b->AppendEntity(std::make_unique<GxDbEntity>(b, 0, gx::kTypeImageRef));
    e->userValue = img->Id();
    return e;
  };
  GxDbBlock* named = d->Blocks().AddNamed(u"Sheet");
  GxDbEntity* inModel = ref(d->ModelSpace(), gone);
  GxDbEntity* inBlock = ref(named, gone);
  GxDbEntity* guarded = ref(d->ModelSpace(), gone);
  // One protected reference is enough to refuse the whole delete, and the checks below show that
  // the other references were not erased before the refusal.
  guarded->SetNotErasable(true);
  GxDbEntity* other = ref(d->ModelSpace(), kept);

  // A reference that cannot be erased would show a freed image: the delete is refused.
  EXPECT_FALSE(d->Images().DeleteImage(gone));
  EXPECT_EQ(d->Images().FindByName(u"Gone"), gone);
  EXPECT_FALSE(inModel->IsErased());
  EXPECT_FALSE(inBlock->IsErased());
  guarded->SetNotErasable(false);
  const auto count = [](const GxDbBlock* b) {
    int n = 0;
    for (const GxDbEntity* e = b->FirstEntity(); e; e = GxDbBlock::NextOf(e)) ++n;
    return n;
  };
  // Of the three references placed in model space two show the deleted image, so the count must
  // fall by two and leave the one that shows the other image.
  const int modelBefore = count(d->ModelSpace());
  EXPECT_TRUE(d->Images().DeleteImage(gone));
  EXPECT_EQ(d->Images().FindByName(u"Gone"), nullptr);
  EXPECT_EQ(d->Images().Current(), d->Images().First());
  // Nothing can undo the erase: the references go with the image.
  EXPECT_EQ(count(d->ModelSpace()), modelBefore - 2);
  EXPECT_EQ(count(named), 0);
  EXPECT_EQ(d->ModelSpace()->FirstEntity(), other);
  EXPECT_FALSE(other->IsErased());
  EXPECT_FALSE(d->Images().DeleteImage(nullptr));
  // An image of another drawing is refused and stays in its own table. This drawing is destroyed
  // when the test body ends, before TearDown counts the live pictures.
  GxDrawing elsewhere;
  elsewhere.InitNew();
  GxDbImage* foreign = elsewhere.Images().AddFromImage(u"Foreign", &pixels);
  EXPECT_FALSE(d->Images().DeleteImage(foreign));
  EXPECT_NE(elsewhere.Images().FindByName(u"Foreign"), nullptr);
  RegisterRecordUses(gx::kTypeImageRef, nullptr);
}

TEST_F(ImagePixelsTest, RenameAndImportByName) {
  std::string pixels = "p";
  GxDbImage* a = d->Images().AddFromImage(u"Alpha", &pixels);
  GxDbImage* b = d->Images().AddFromImage(u"Beta", &pixels);
  EXPECT_FALSE(d->Images().Rename(a, u"BETA"));
  EXPECT_FALSE(d->Images().Rename(a, u"alpha"));  // its own name counts as taken
  // An empty name reports success but leaves the old name in place.
  EXPECT_TRUE(d->Images().Rename(a, u""));
  EXPECT_EQ(a->Name(), u"Alpha");
  EXPECT_TRUE(d->Images().Rename(a, u"Gamma"));
  EXPECT_EQ(a->Name(), u"Gamma");

  GxDrawing other;
  other.InitNew();
  GxDbImage* src = other.Images().AddFromImage(u"beta", &pixels);
  src->SetPath(u"c:\\pics\\b.bmp");
  // Import matches by name and ignores case, so "beta" yields the Beta already in this drawing and
  // no new record.
  EXPECT_EQ(d->Images().Import(src), b);
  // No image here is called Delta, so the import makes a new record that takes over the name, the
  // path and a copy of the picture.
  GxDbImage* fresh = other.Images().AddFromImage(u"Delta", &pixels);
  fresh->SetPath(u"d.bmp");
  GxDbImage* imported = d->Images().Import(fresh);
  ASSERT_NE(imported, nullptr);
  EXPECT_EQ(imported->Name(), u"Delta");
  EXPECT_EQ(imported->Path(), u"d.bmp");
  ASSERT_NE(imported->picture, nullptr);  // its own copy of the pixels made in memory
  EXPECT_NE(imported->picture, fresh->picture);
  EXPECT_TRUE(imported->state & GxDbImage::kInMemory);
  EXPECT_EQ(d->Images().Import(nullptr), nullptr);
}

// A filling may take its own name in another case, which the image table refuses. An empty name
// reports success and changes nothing in both tables.
TEST(FillingTableTest, RenameRefusesFixedRecordsAndTakenNames) {
  ResetEngineContext();
  GxDrawing d;
  d.InitNew();
  GxDbFilling* a = d.Fillings().AddFilling(u"A", 101);
  GxDbFilling* b = d.Fillings().AddFilling(u"B", 101);
  EXPECT_FALSE(d.Fillings().Rename(a, u"b"));
  EXPECT_TRUE(d.Fillings().Rename(a, u"a"));  // its own name, other case
  EXPECT_TRUE(d.Fillings().Rename(a, u""));
  EXPECT_EQ(a->Name(), u"a");
  // The flag marks the record as fixed, so even a free name is refused from here on.
  b->flags |= gx::kRecStandard;
  EXPECT_FALSE(d.Fillings().Rename(b, u"C"));
}

}  // namespace
