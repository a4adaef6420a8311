/*
 * Checks that a drawing survives saving and loading, both as a file on disk and as a memory image,
 * and that damaged input is refused. Tests mostly fill a drawing with BuildSample, turn it into
 * bytes with ToMem or SaveFile, load those bytes into another drawing and compare fields or the
 * bytes of a second save. Entity types are registered outside the drawing, so SetUp has to
 * register the segment type before a test adds or loads one. The bad-input tests patch or cut a
 * good image, and the target drawing must still hold its old content after the failed load.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/database/custom_entity.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/testing_entity.h"
#include "shared/util/qv_str.h"

namespace {

class DrawingFileTest : public ::testing::Test {
 protected:
  // UnknownTypeCodesAreKeptRawAndWrittenBack unregisters the segment type, so registering it again
  // before each test keeps the results independent of the order in which tests run.
  void SetUp() override {
    ResetEngineContext();
    TestSegment::Register();
    // The process id keeps test processes that run side by side out of each other's files. Tests
    // within one process share the name, which is why TearDown removes the whole directory.
    dir_ = std::filesystem::temp_directory_path() / ("vxl_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // SaveFile and LoadFile take UTF-16 names, while ReadAll takes a filesystem path. Tests
  // therefore use Path("a.vxl") for the former and dir_ / "a.vxl" for the latter, and both name
  // the same file.
  std::u16string Path(const char* name) const { return CQvStr::FromUtf8((dir_ / name).string()); }

  // Layers, linetypes, styles, two layouts, a named block and segments with XData
  // and flags in model space and in the block.
  static void BuildSample(GxDrawing& d) {
    // InitNew has to come first: *Paper_SpaceLayout1, which is made active further down, and the
    // model space are not added here but are expected to exist already.
    d.InitNew();
    d.SetDescription(u"sample drawing");
    d.linearPrec = 3;
    d.angleUnit = kAngleDms;
    // The layers below are given pointers to these two linetypes, so the linetypes are created
    // before them. After loading, the reference must lead to the record of the same name in the
    // new drawing.
    GxDbLinetype* dashed = d.Linetypes().Add(u"Dashed", u"5,-2.5", u"Dashed __ __");
    GxDbLinetype* dot = d.Linetypes().Add(u"DotText", u"0,-1,[\"X\",Standard,S=1],-1", u"");
    GxDbLayer* cut = d.Layers().Add(u"Cut", gx::PaletteColor(1), dashed, 30);
    GxDbLayer* mark = d.Layers().Add(u"Mark", 0x00FF8040, dot, -3);
    // A flag other than the default gives the flag comparison in the round trip something to lose.
    mark->flags |= gx::kLayerLocked;
    d.Layers().Add(u"", gx::PaletteColor(3), nullptr, 0);  // "Layer1"
    GxDbTextStyle* ts = d.TextStyles().Add(u"Notes", u"arial.ttf", false);
    ts->height = 3.5;
    GxDbDimStyle* ds = d.DimStyles().Add(u"Metric");
    ds->textStyle = ts;
    // The affix holds a character outside ASCII, so a save that narrowed the text to plain ASCII
    // would show up when it is compared.
    ds->affix = u"Ø<>mm";
    d.PntStyles().AddNew(u"Cross", 3, 0.0);
    d.Fillings().AddFilling(u"", 101)->SetLine(1, 0.2, 0.5, 0.1);
    d.Images().AddFromFile(u"", u"D:\\pics\\logo.bmp");
    d.MlineStyles().Add(u"Double")->AddElement();
    d.Blocks().AddPaperBlock(u"");  // "Layout2"
    GxDbBlock* named = d.Blocks().AddNamed(u"Frame");
    named->basePoint = {5, 6};
    named->SetDescription(u"a frame");
    d.SetActiveLayout(static_cast<GxDbBlock*>(d.Blocks().FindByName(u"*Paper_SpaceLayout1")), true);

    GxDbBlock* model = d.ModelSpace();
    // The round trip compares the ids of the current records, so the current layer is set to one
    // that was added here.
    d.Layers().SetCurrent(cut);
    TestSegment* s1 = TestSegment::Add(model, {0, 0}, {10, 0});
    // Seven characters and the terminator make 8 UTF-16 units, so this stores 2 * 8 = 16 bytes.
    s1->SetTextXData(u"link-42");
    s1->z = 1.5;
    s1->userKey = 77;
    TestSegment* s2 = TestSegment::Add(model, {0, 5}, {10, 5});
    s2->flags |= gx::kEntHidden | gx::kEntNotErasable | gx::kEntClipboard;
    s2->fillAlpha = 100;
    s2->SetColor(0x123456);
    TestSegment* gone = TestSegment::Add(model, {1, 1}, {2, 2});
    gone->SetErased(true);  // erased entities are not written
    TestSegment* s3 = TestSegment::Add(named, {-1, -1}, {1, 1});
    // The tags are 7 and 8 and the payload is 3 bytes long, an odd length that the records after
    // it must not be thrown off by.
    s3->AllocXData(7, 8, 3);
    s3->layer = mark;
    // With the erased segment left out, model space is saved with s1, s2 and this entity, which is
    // the count of 3 that the tests expect.
    model->AddCustom(55)->extents = {1, 2, 3, 4};
    model->SelectEntity(s1, true);  // selection is not written
  }

  // The first call passes no buffer and only asks for the size. The second call must then report
  // exactly that number of bytes written. EXPECT is used because a fatal ASSERT can't stand in a
  // function that returns a value.
  static std::vector<std::uint8_t> ToMem(GxDrawing& d) {
    const std::int64_t n = d.SaveToMem(nullptr, 0);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(n));
    EXPECT_EQ(d.SaveToMem(out.data(), n), n);
    return out;
  }

  // Binary mode keeps the bytes free of line-end translation. A file that can't be opened gives an
  // empty vector, which FirstDiff reports as a difference at 0 against non-empty bytes.
  static std::vector<std::uint8_t> ReadAll(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
  }

  std::filesystem::path dir_;
};

// Offset of the first differing byte, or -1 (a readable failure for byte comparisons).
long FirstDiff(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return static_cast<long>(i);
  // When one vector is the start of the other, the shorter length is the answer: {1, 2} against
  // {1, 2, 3} gives 2.
  return a.size() == b.size() ? -1 : static_cast<long>(n);
}

// The names come out in the order of the table's list, so comparing two results also compares the
// order of the records.
std::vector<std::u16string> Names(GxDbSymbolTable& t) {
  std::vector<std::u16string> out;
  for (GxDbTableRecord* r = t.First(); r; r = GxDbSymbolTable::NextOf(r)) out.push_back(r->Name());
  return out;
}

// The target is initialised before loading, so it already has default records of its own. Equal
// name lists then show that loading replaces those records and doesn't add to them.
TEST_F(DrawingFileTest, FileRoundTripKeepsTablesEntitiesAndIsByteStable) {
  GxDrawing d;
  BuildSample(d);
  std::u16string msg;
  ASSERT_TRUE(d.SaveFile(Path("a.vxl"), nullptr, 0, &msg)) << CQvStr::ToUtf8(msg);
  // A successful save clears the modified mark.
  EXPECT_FALSE(d.IsModified());

  GxDrawing e;
  e.InitNew();
  ASSERT_TRUE(e.LoadFile(Path("a.vxl"), &msg)) << CQvStr::ToUtf8(msg);
  for (int k : {gx::kTableLinetype, gx::kTableLayer, gx::kTableTextStyle, gx::kTableDimStyle, gx::kTablePntStyle,
                gx::kTableImage, gx::kTableFilling, gx::kTableMlineStyle, gx::kTableBlock}) {
    GxDbSymbolTable& a = *d.TableOfKind(k);
    GxDbSymbolTable& b = *e.TableOfKind(k);
    // This has to be fatal: the loop below only tests ra, so with fewer records in b it would go
    // on through a null rb.
    ASSERT_EQ(Names(a), Names(b)) << "table kind " << k;
    for (GxDbTableRecord *ra = a.First(), *rb = b.First(); ra; ra = GxDbSymbolTable::NextOf(ra),
                         rb = GxDbSymbolTable::NextOf(rb)) {
      EXPECT_EQ(ra->Id(), rb->Id());
      EXPECT_EQ(ra->flags, rb->flags);
      EXPECT_EQ(ra->Description(), rb->Description());
      EXPECT_NE(ra->serial, rb->serial);  // serials are given anew while loading
      EXPECT_NE(rb->serial, 0u);
    }
    EXPECT_EQ(a.Current()->Id(), b.Current()->Id());
  }
  EXPECT_EQ(e.DescriptionText(), u"sample drawing");
  EXPECT_EQ(e.Identity(), d.Identity());
  EXPECT_EQ(e.linearPrec, 3);
  EXPECT_EQ(e.angleUnit, kAngleDms);
  EXPECT_EQ(e.NextId(), d.NextId());
  EXPECT_EQ(e.ActiveLayout()->Name(), u"*Paper_SpaceLayout1");
  // The layer was added as "Cut" and is found as "cut", so the lookup ignores case. The search for
  // "FRAME" further down relies on the same rule for blocks.
  auto* layer = e.Layers().Find(u"cut");
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->linetype->Name(), u"Dashed");
  EXPECT_EQ(layer->lineweight, 30);
  // The pattern "5,-2.5" is a dash of 5 and a gap of 2.5. The gap counts by its size, so the
  // length is 5 + 2.5 = 7.5.
  EXPECT_EQ(static_cast<GxDbLinetype*>(e.Linetypes().Find(u"Dashed"))->patternLength, 7.5);
  auto* ds = static_cast<GxDbDimStyle*>(e.DimStyles().FindByName(u"Metric"));
  EXPECT_EQ(ds->textStyle->Name(), u"Notes");
  EXPECT_EQ(ds->affix, u"Ø<>mm");
  GxDbBlock* frame = e.Blocks().FindBlock(u"FRAME");
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->basePoint, (CGePoint{5, 6}));
  EXPECT_EQ(frame->CountEntities(), 1);
  EXPECT_EQ(static_cast<TestSegment*>(frame->FirstEntity())->layer->Name(), u"Mark");
  EXPECT_EQ(frame->FirstEntity()->XData()->bytes.size(), 3u);

  GxDbBlock* model = e.ModelSpace();
  ASSERT_EQ(model->CountEntities(), 3);
  auto* s1 = static_cast<TestSegment*>(model->FirstEntity());
  EXPECT_EQ(s1->b, (CGePoint{10, 0}));
  EXPECT_EQ(s1->z, 1.5);
  EXPECT_EQ(s1->userKey, 77);
  // BuildSample selected s1 just before the save, so a selection flag that leaked into the file
  // would be seen here.
  EXPECT_EQ(s1->flags & gx::kEntSelected, 0u);
  ASSERT_NE(s1->XData(), nullptr);
  EXPECT_EQ(s1->XData()->tag1, 10001);
  EXPECT_EQ(s1->XData()->bytes.size(), 16u);  // "link-42" + terminator
  auto* s2 = static_cast<TestSegment*>(GxDbBlock::NextOf(s1));
  EXPECT_EQ(s2->flags & (gx::kEntHidden | gx::kEntNotErasable | gx::kEntClipboard),
            gx::kEntHidden | gx::kEntNotErasable | gx::kEntClipboard);
  EXPECT_EQ(s2->fillAlpha, 100);
  EXPECT_EQ(s2->color, 0x123456);
  // In the source an erased segment stood between s2 and the custom entity. Stepping straight from
  // one to the other shows that no trace of it was loaded.
  auto* custom = static_cast<GxDbCustom*>(GxDbBlock::NextOf(s2));
  EXPECT_EQ(custom->customKind, 1000);  // the kind is not part of the record
  EXPECT_EQ(custom->Id(), static_cast<GxDbEntity*>(d.ModelSpace()->LastEntity())->Id());

  // Saving the loaded drawing again and comparing whole files also covers data that no check above
  // names, as long as losing it changes the output.
  ASSERT_TRUE(e.SaveFile(Path("b.vxl"), nullptr, 0));
  EXPECT_EQ(FirstDiff(ReadAll(dir_ / "a.vxl"), ReadAll(dir_ / "b.vxl")), -1);
}

// Unlike the file test, the target here is never given to InitNew, so LoadFromMem has to work on a
// drawing that was only constructed.
TEST_F(DrawingFileTest, MemoryImageRoundTripIsByteStable) {
  GxDrawing d;
  BuildSample(d);
  const std::vector<std::uint8_t> first = ToMem(d);
  ASSERT_GT(first.size(), 16u);
  EXPECT_EQ(std::string(first.begin(), first.begin() + 7), "VXL0157");
  // Too small a buffer fails and says so.
  std::vector<std::uint8_t> small(first.size() - 1);
  EXPECT_EQ(d.SaveToMem(small.data(), static_cast<std::int64_t>(small.size())), 0);

  GxDrawing e;
  ASSERT_TRUE(e.LoadFromMem(first.data(), first.size()));
  const auto second = ToMem(e);
  const long at = FirstDiff(second, first);
  EXPECT_EQ(at, -1) << first.size();
  if (at > 0) {
    std::string dump;
    for (long i = std::max(0L, at - 40); i < std::min<long>(at + 40, static_cast<long>(first.size())); ++i)
      dump += std::to_string(first[i]) + "/" + std::to_string(second[i]) + " ";
    ADD_FAILURE() << dump;
  }
}

TEST_F(DrawingFileTest, PreviewIsStoredCompressedAndSkippedOnLoad) {
  GxDrawing d;
  BuildSample(d);
  // A run of 5000 equal bytes packs well, so the stored size is certain to differ from the raw
  // size if compression takes place.
  std::vector<std::uint8_t> bmp(5000, 0xAB);
  ASSERT_TRUE(d.SaveFile(Path("p.vxl"), bmp.data(), bmp.size()));
  const auto bytes = ReadAll(dir_ / "p.vxl");
  std::int32_t packed = 0;
  // The packed size is a 32-bit number at offset 8. Above 0 it shows that a preview was stored,
  // and below 5000 that it was compressed. Copying with memcpy avoids reading through a misaligned
  // pointer.
  std::memcpy(&packed, bytes.data() + 8, 4);
  EXPECT_GT(packed, 0);
  EXPECT_LT(packed, 5000);
  GxDrawing e;
  ASSERT_TRUE(e.LoadFile(Path("p.vxl")));
  // The count is right only if the loader moved past the preview by its exact length before
  // reading the records.
  EXPECT_EQ(e.ModelSpace()->CountEntities(), 3);
}

TEST_F(DrawingFileTest, UnknownTypeCodesAreKeptRawAndWrittenBack) {
  GxDrawing d;
  BuildSample(d);
  std::vector<std::uint8_t> image = ToMem(d);
  // The image is made while the type is still known and loaded once it isn't. The order matters,
  // since the loader must meet a type code that nothing is registered for.
  UnregisterEntityType(kTestSegmentType);  // segments become unknown records
  GxDrawing e;
  ASSERT_TRUE(e.LoadFromMem(image.data(), image.size()));
  // A record of an unknown type comes back as a GxDbCustom that keeps its original type code.
  // Together with the unchanged bytes checked below, this lets a drawing pass through a program
  // that lacks the type without losing data.
  auto* raw = static_cast<GxDbCustom*>(e.ModelSpace()->FirstEntity());
  EXPECT_TRUE(raw->IsRaw());
  EXPECT_EQ(raw->FileCode(), kTestSegmentType);
  EXPECT_EQ(FirstDiff(ToMem(e), image), -1) << image.size();
}

TEST_F(DrawingFileTest, SetterEnforcesTheReadersNameLimit) {
  GxDrawing d;
  d.InitNew();
  const std::u16string longName(300, u'n');
  GxDbLayer* l = d.Layers().Add(longName, 1, nullptr, 0);
  ASSERT_NE(l, nullptr);
  // The name of 300 characters is cut to the limit and not refused, and the layer is still
  // created. The search after loading uses 255 characters, which is the length that remains.
  EXPECT_EQ(l->Name().size(), GxDbTableRecord::kMaxName);
  d.SetDescription(std::u16string(5000, u'd'));
  // The affix is a plain field with no setter to limit it, so the cut to kMaxAffix has to happen
  // on the way through saving and loading.
  static_cast<GxDbDimStyle*>(d.DimStyles().First())->affix = std::u16string(40, u'a');
  TestSegment* s = TestSegment::Add(d.ModelSpace(), {0, 0}, {1, 1});
  GxXData tooBig;
  tooBig.bytes.resize(static_cast<std::size_t>(GxXData::kMaxLength) + 1);
  s->SetXData(&tooBig);
  EXPECT_EQ(s->XData(), nullptr);  // refused, like AllocXData
  const auto image = ToMem(d);
  GxDrawing e;
  // Loading must succeed: an overlong value that reached the image would otherwise make a drawing
  // that can be saved but not opened.
  ASSERT_TRUE(e.LoadFromMem(image.data(), image.size()));
  EXPECT_NE(e.Layers().Find(std::u16string(255, u'n')), nullptr);
  EXPECT_EQ(e.DescriptionText().size(), GxDbTableRecord::kMaxDescription);
  EXPECT_EQ(static_cast<GxDbDimStyle*>(e.DimStyles().First())->affix.size(), GxDbDimStyle::kMaxAffix);
}

// ---- Bad input ---------------------------------------------------------------------------------

class BadInputTest : public DrawingFileTest {
 protected:
  // The drawing a failed load must leave as it was.
  void ExpectUntouched(GxDrawing& d) {
    EXPECT_NE(d.Layers().Find(u"Before"), nullptr);
    EXPECT_EQ(d.ModelSpace()->CountEntities(), 1);
    EXPECT_EQ(d.FileName(), u"");
  }
  void Prepare(GxDrawing& d) {
    d.InitNew();
    d.Layers().Add(u"Before", 1, nullptr, 0);
    TestSegment::Add(d.ModelSpace(), {0, 0}, {1, 1});
  }
};

TEST_F(BadInputTest, EveryTruncationFailsCleanly) {
  GxDrawing src;
  BuildSample(src);
  const auto image = ToMem(src);
  GxDrawing d;
  Prepare(d);
  // Lengths below 200 are all tried, starting with the empty input, and after that one in seven,
  // which limits the number of loads. The full length is left out because it would succeed. All
  // prefixes go into the same drawing, so a change made by one failed load would still be there at
  // the end.
  for (std::size_t n = 0; n < image.size(); n += (n < 200 ? 1 : 7)) {
    std::u16string msg;
    EXPECT_FALSE(d.LoadFromMem(image.data(), n, &msg)) << "prefix " << n;
  }
  ExpectUntouched(d);
}

TEST_F(BadInputTest, WrongTagAndVersionsOutsideTheRangesFail) {
  GxDrawing src;
  BuildSample(src);
  const auto image = ToMem(src);
  GxDrawing d;
  Prepare(d);
  struct Case {
    const char* tag;
    bool accepted;
  };
  // Only the seven tag bytes change, so a refusal can come from nothing else in the image. The
  // lower-case "vxl0157" is among the refused tags, which makes the comparison case sensitive.
  const Case cases[] = {{"VXL0157", true}, {"VXL0158", false}, {"VXL0099", false}, {"VXL0065", false},
                        {"VXL0030", false}, {"VXLabcd", false}, {"DWG0157", false}, {"vxl0157", false}};
  for (const Case& c : cases) {
    auto bytes = image;
    std::memcpy(bytes.data(), c.tag, 7);
    std::u16string msg;
    if (!c.accepted) {
      EXPECT_FALSE(d.LoadFromMem(bytes.data(), bytes.size(), &msg)) << c.tag;
      EXPECT_FALSE(msg.empty()) << c.tag;
    }
  }
  ExpectUntouched(d);
  const std::u16string missing = Path("missing.vxl");
  // Besides failing, a missing file must not leave its name in the drawing, which is why
  // ExpectUntouched also looks at FileName.
  EXPECT_FALSE(d.LoadFile(missing));
  ExpectUntouched(d);
}

TEST_F(BadInputTest, OversizedCountsAndLengthsFailWithoutAllocating) {
  GxDrawing src;
  src.InitNew();
  TestSegment* s = TestSegment::Add(src.ModelSpace(), {0, 0}, {1, 1});
  s->AllocXData(1, 2, 4);
  const auto image = ToMem(src);
  // Locate the XData length (4) that follows the tags 1 and 2.
  const std::uint8_t pattern[] = {1, 0, 2, 0, 4, 0, 0, 0};
  auto it = std::search(image.begin(), image.end(), std::begin(pattern), std::end(pattern));
  ASSERT_NE(it, image.end());
  // The match begins at the tags, which take 2 + 2 bytes, so the length itself starts 4 bytes
  // later.
  const std::size_t xdataLen = static_cast<std::size_t>(it - image.begin()) + 4;
  // The model space entity count (1) stands 4 + 2 + 8 bytes before the first entity id.
  GxDrawing d;
  Prepare(d);
  // The values cover the largest number, a negative one, a very large one and a near miss. The 5
  // is just one more than the bytes stored, so whatever follows would be read one byte off.
  for (std::int32_t bad : {0x7FFFFFFF, -1, 128000001, 5}) {
    auto bytes = image;
    std::memcpy(bytes.data() + xdataLen, &bad, 4);
    EXPECT_FALSE(d.LoadFromMem(bytes.data(), bytes.size())) << bad;
  }
  // Every 32-bit word of the image set to a huge count: none may crash or allocate
  // beyond what the image holds.
  for (std::size_t at = 8; at + 4 <= image.size(); at += 2) {
    auto bytes = image;
    const std::int32_t huge = 0x7FFFFFF0;
    std::memcpy(bytes.data() + at, &huge, 4);
    GxDrawing scratch;
    // The result is ignored on purpose: a huge value in an ordinary field may still load. For the
    // same reason each pass uses a new drawing and not d, which has to stay as Prepare left it.
    scratch.LoadFromMem(bytes.data(), bytes.size());
  }
  ExpectUntouched(d);
}

// Resolutions only a damaged file holds read as the defaults; valid ones as stored.
TEST_F(BadInputTest, CurveResolutionsBeyondTheSettersReadAsTheDefaults) {
  struct Case {
    std::int32_t circle, spline, detail;
    std::int32_t readCircle, readSpline, readDetail;
  };
  // The second and third rows sit just outside the limits for spline (3 to 50) and detail (1 to
  // 10), and the last two rows sit on them. A circle value of 100 lies between the accepted 16 and
  // 512 and is still replaced, so being within those bounds isn't enough.
  const Case cases[] = {{2000000000, 1000000000, 0x7FFFFFFF, 64, 15, 5},
                        {-1, 2, 11, 64, 15, 5},
                        {100, 51, 0, 64, 15, 5},
                        {512, 50, 10, 512, 50, 10},
                        {16, 3, 1, 16, 3, 1}};
  for (const Case& c : cases) {
    GxDrawing src;
    src.InitNew();
    TestSegment::Add(src.ModelSpace(), {0, 0}, {1, 1});
    // Writing the fields directly goes round the setters, which is how out-of-range values get
    // into the image at all.
    src.circleRes = c.circle;
    src.splineRes = c.spline;
    src.textDetail = c.detail;
    const auto image = ToMem(src);
    GxDrawing d;
    // A bad resolution doesn't make the load fail. It is replaced, and the entity count below
    // shows that the rest of the image is still read in step.
    ASSERT_TRUE(d.LoadFromMem(image.data(), image.size())) << c.circle;
    EXPECT_EQ(d.circleRes, c.readCircle) << c.circle;
    EXPECT_EQ(d.splineRes, c.readSpline) << c.spline;
    EXPECT_EQ(d.textDetail, c.readDetail) << c.detail;
    EXPECT_EQ(d.ModelSpace()->CountEntities(), 1);
  }
}

}  // namespace

namespace {

TEST_F(DrawingFileTest, DrawingExtendedDataTravelsWithTheFile) {
  GxDrawing d;
  BuildSample(d);
  GxXData x;
  x.tag1 = 7;
  x.tag2 = 9;
  x.bytes = {1, 2, 3, 250};
  d.SetXData(&x);
  const std::vector<std::uint8_t> image = ToMem(d);

  GxDrawing e;
  ASSERT_TRUE(e.LoadFromMem(image.data(), image.size()));
  ASSERT_NE(e.XData(), nullptr);
  EXPECT_EQ(e.XData()->tag1, 7);
  EXPECT_EQ(e.XData()->tag2, 9);
  EXPECT_EQ(e.XData()->bytes, x.bytes);
  EXPECT_EQ(ToMem(e), image);

  // A drawing without extended data reads back without it.
  d.SetXData(nullptr);
  const std::vector<std::uint8_t> plain = ToMem(d);
  GxDrawing f;
  ASSERT_TRUE(f.LoadFromMem(plain.data(), plain.size()));
  EXPECT_EQ(f.XData(), nullptr);

  // A length past the end is refused and leaves the target as it was.
  std::vector<std::uint8_t> bad = image;
  // This relies on the drawing's extended data being the last thing in the image: 4 payload bytes
  // with the 4-byte length in front of them, so the length starts 8 bytes before the end.
  const std::size_t lengthAt = bad.size() - x.bytes.size() - 4;
  // Setting the two low bytes turns the little-endian length 4 into 0x0000FFFF, or 65535, far more
  // than the 4 bytes left.
  bad[lengthAt] = 0xFF;
  bad[lengthAt + 1] = 0xFF;
  GxDrawing h;
  // The good image is loaded first, so that the refused one has extended data it could wrongly
  // clear or overwrite.
  ASSERT_TRUE(h.LoadFromMem(image.data(), image.size()));
  EXPECT_FALSE(h.LoadFromMem(bad.data(), bad.size()));
  ASSERT_NE(h.XData(), nullptr);
  EXPECT_EQ(h.XData()->bytes, x.bytes);
}

}  // namespace

namespace {

// A drawing of some megabytes: its file is written a block at a time on a second
// thread while the records are formatted.
void AddManySegments(GxDrawing& d, int count) {
  GxDbBlock* model = d.ModelSpace();
  for (int i = 0; i < count; ++i) {
    TestSegment* s = TestSegment::Add(model, {i * 0.5, -i * 0.25}, {i * 0.5 + 3.0, i * 0.125});
    // Only one segment in five carries text, and the text grows with the number, so the records
    // differ in length and don't line up with block borders in a regular way.
    if (i % 5 == 0) s->SetTextXData(u"link-" + CQvStr::Format("%d", i));
  }
}

TEST_F(DrawingFileTest, LargeFileHoldsExactlyTheMemoryImage) {
  GxDrawing d;
  BuildSample(d);
  AddManySegments(d, 60000);
  const std::vector<std::uint8_t> image = ToMem(d);
  // Guards the test itself: at 60000 segments this asks for about 105 bytes each. If the image
  // were much smaller, the file might no longer need several blocks.
  ASSERT_GT(image.size(), 6u * 1024 * 1024);
  std::u16string msg;
  ASSERT_TRUE(d.SaveFile(Path("large.vxl"), nullptr, 0, &msg)) << CQvStr::ToUtf8(msg);
  // No preview is passed to SaveFile, so the file and the memory image have to match from the
  // first byte to the last.
  EXPECT_EQ(FirstDiff(ReadAll(dir_ / "large.vxl"), image), -1);
}

// A full disk under a save of some megabytes: the save says so, names the file and
// the system's reason, and the drawing stays unsaved under its old name. A device is
// written where it is, never replaced by a plain file.
TEST_F(DrawingFileTest, SaveOntoAFullDeviceFailsAndKeepsTheDrawingUnsaved) {
  // Linux offers /dev/full as a device on which writes fail for lack of space. Where it doesn't
  // exist the test is skipped.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  GxDrawing d;
  BuildSample(d);
  ASSERT_TRUE(d.SaveFile(Path("before.vxl"), nullptr, 0));
  // The first pass saves just the small sample, the second several megabytes, so the error must be
  // reported whether there is little or much to write.
  for (int count : {0, 60000}) {
    SCOPED_TRACE(count);
    AddManySegments(d, count);
    // The successful save before the loop cleared the mark, and the first pass adds nothing, so it
    // is set by hand. The failed save must then leave it set.
    d.SetModified(true);
    std::u16string msg;
    EXPECT_FALSE(d.SaveFile(u"/dev/full", nullptr, 0, &msg));
    EXPECT_EQ(msg, u"Cannot write the file /dev/full: No space left on device");
    EXPECT_TRUE(d.IsModified());
    EXPECT_EQ(d.FileName(), Path("before.vxl"));
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
  }
}

}  // namespace
