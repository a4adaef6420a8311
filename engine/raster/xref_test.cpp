/*
 * Checks external references end to end: small drawings are saved to a temporary folder,
 * referenced from the test model, loaded through their shared records, then judged by extents,
 * counts and property text. Adding a reference only links it to a record; a drawing appears after
 * Load or one of the reload calls, and UpdateExtents then brings the placed bounds up to date. The
 * record list belongs to the whole process, so whatever one test leaves there would upset the
 * counts expected by the next.
 */
#include "engine/raster/xref.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <unistd.h>

#include "engine/database/block.h"
#include "engine/entities/entity_test_support.h"
#include "engine/entities/line.h"
#include "shared/geometry/ge_constants.h"
#include "shared/util/qv_str.h"

namespace {

class XrefTest : public EntityTest {
 protected:
  void SetUp() override {
    EntityTest::SetUp();
    RegisterXrefEntity();
    // The process id keeps test programs running at the same time out of each other's files; tests
    // within one process reuse the same folder name, which works because TearDown deletes it.
    folder = std::filesystem::temp_directory_path() / ("xref-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
  }
  // The order matters: clearing the model releases the references, and only then are their records
  // unused, so that PurgeUnused can drop them from the shared list.
  void TearDown() override {
    model->Clear();
    GxXrefDrw::PurgeUnused();
    std::filesystem::remove_all(folder);
  }
  std::u16string Path(const char* name) const { return (folder / name).u16string(); }

  static void AddLine(GxDbBlock* b, CGePoint a, CGePoint z) {
    // The block takes ownership of the line, so `l` is only borrowed and stays usable as long as
    // the block keeps the entity.
    auto* l = static_cast<GxDbLine*>(b->AppendEntity(std::make_unique<GxDbLine>(b)));
    l->SetPoints(a, z);
    l->UpdateExtents();
  }
  // A drawing file whose model space holds the box (0,0)-(w,h) and references to
  // the other files named.
  void WriteFile(const char* name, double w, double h, std::initializer_list<const char*> refs = {}) {
    GxDrawing other;
    other.InitNew();
    GxDbBlock* ms = other.ModelSpace();
    AddLine(ms, {0, 0}, {w, h});
    for (const char* r : refs) AddXref(ms, Path(r), {0, 0}, 1, 1, 0);
    ms->UpdateChangedEntities();
    // A failed ASSERT here returns from this helper only; the calling test carries on and fails
    // later at its own checks.
    ASSERT_TRUE(other.SaveFile(Path(name), nullptr, 0));
  }

  std::filesystem::path folder;
};

TEST_F(XrefTest, PathsThatDifferOnlyInCaseShareOneCountedRecord) {
  GxDbXref* a = AddXref(model, u"C:\\A\\plan.vxl", {0, 0}, 1, 1, 0);
  GxDbXref* b = AddXref(model, u"c:\\a\\PLAN.vxl", {0, 0}, 1, 1, 0);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->Record(), b->Record());
  EXPECT_EQ(a->Record()->refCount, 2);
  EXPECT_EQ(GxXrefDrw::List().Count(), 1u);
  EXPECT_EQ(a->extents, (GxExtents{0, 0, 0, 0})) << "zero extents at the insertion until loaded";
  model->Clear();
  GxXrefDrw::PurgeUnused();
  EXPECT_EQ(GxXrefDrw::List().Count(), 0u) << "freed once no reference uses it";
}

TEST_F(XrefTest, PlacementScalesAndTurnsTheModelExtents) {
  WriteFile("plan.vxl", 10, 5);
  // The 10 by 5 box doubles to 20 by 10. A quarter turn sends (x, y) to (-y, x), giving x from -10
  // to 0 and y from 0 to 20, and the insertion at (100, 100) shifts that to 90..100 and 100..120.
  GxDbXref* x = AddXref(model, Path("plan.vxl"), {100, 100}, 2, 2, ge::kPi / 2);
  ASSERT_TRUE(GxXrefDrw::Load(x->Record()));
  x->UpdateExtents();
  EXPECT_NEAR(x->extents.xMin, 90, 1e-9);
  EXPECT_NEAR(x->extents.yMin, 100, 1e-9);
  EXPECT_NEAR(x->extents.xMax, 100, 1e-9);
  EXPECT_NEAR(x->extents.yMax, 120, 1e-9);
  EXPECT_NE(x->LoadedDrawing(), nullptr);
}

TEST_F(XrefTest, AnEmptyModelSpaceCountsAsOneHundredSquare) {
  GxDrawing empty;
  empty.InitNew();
  ASSERT_TRUE(empty.SaveFile(Path("empty.vxl"), nullptr, 0));
  // Inserting at (5, 5) rather than the origin shows that the substitute square is placed like
  // real content: 5 + 100 = 105 on both axes.
  GxDbXref* x = AddXref(model, Path("empty.vxl"), {5, 5}, 1, 1, 0);
  ASSERT_TRUE(GxXrefDrw::Load(x->Record()));
  x->UpdateExtents();
  EXPECT_EQ(x->extents, (GxExtents{5, 5, 105, 105}));
}

TEST_F(XrefTest, MissingFilesFailTheReloadAndKeepTheirReferences) {
  AddXref(model, Path("gone1.vxl"), {0, 0}, 1, 1, 0);
  AddXref(model, Path("gone2.vxl"), {0, 0}, 1, 1, 0);
  // ReloadAll returns the number of failures, not of successes, so two missing files give 2.
  EXPECT_EQ(GxXrefDrw::ReloadAll(), 2);
  EXPECT_EQ(GxXrefDrw::List().Count(), 2u);
}

TEST_F(XrefTest, NestedFilesLoadInOnePassAndLoopsAreRefused) {
  WriteFile("r.vxl", 3, 3);
  WriteFile("q.vxl", 10, 5, {"r.vxl"});
  GxDbXref* x = AddXref(model, Path("q.vxl"), {0, 0}, 1, 1, 0);
  EXPECT_EQ(GxXrefDrw::ReloadAll(), 0);
  ASSERT_EQ(GxXrefDrw::List().Count(), 2u);
  auto* r = static_cast<GxXrefDrw*>(GxXrefDrw::List().Tail());
  EXPECT_NE(r->drawing, nullptr);
  EXPECT_EQ(r->refCount, 1) << "counted by the reference inside q";
  EXPECT_NE(x->LoadedDrawing(), nullptr);

  // s shows t and t shows s: neither may be drawn through the other without end.
  WriteFile("t.vxl", 1, 1, {"s.vxl"});
  WriteFile("s.vxl", 1, 1, {"t.vxl"});
  GxDbXref* loop = AddXref(model, Path("s.vxl"), {0, 0}, 1, 1, 0);
  EXPECT_EQ(GxXrefDrw::ReloadAll(), 1) << "the file that would close the loop stays unloaded";
  // The second pass starts with drawings already in memory, and must still refuse exactly one file
  // instead of letting the loop close.
  EXPECT_EQ(GxXrefDrw::ReloadAll(), 1);
  int loaded = 0;
  for (CQvObject* o = GxXrefDrw::List().Head(); o; o = o->Next()) {
    auto* rec = static_cast<GxXrefDrw*>(o);
    // A record that reaches itself would mean a cycle among the loaded drawings.
    EXPECT_FALSE(GxXrefDrw::Reaches(rec, rec));
    loaded += rec->drawing != nullptr;
  }
  EXPECT_EQ(loaded, 3) << "q, r and one of s and t";
  (void)loop;
}

TEST_F(XrefTest, ATouchedFileIsReadAgainAndADeletedOneSkipped) {
  WriteFile("plan.vxl", 10, 5);
  GxDbXref* x = AddXref(model, Path("plan.vxl"), {0, 0}, 1, 1, 0);
  ASSERT_TRUE(GxXrefDrw::Load(x->Record()));
  EXPECT_EQ(GxXrefDrw::ReloadChanged(), 0);
  WriteFile("plan.vxl", 20, 5);
  // Both writes can fall within one tick of the file system's clock, so the time is pushed two
  // seconds ahead to make the file surely newer than the loaded one.
  std::filesystem::last_write_time(folder / "plan.vxl",
                                   std::filesystem::last_write_time(folder / "plan.vxl") + std::chrono::seconds(2));
  EXPECT_EQ(GxXrefDrw::ReloadChanged(), 1);
  x->UpdateExtents();
  EXPECT_EQ(x->extents.xMax, 20.0);
  std::filesystem::remove(folder / "plan.vxl");
  EXPECT_EQ(GxXrefDrw::ReloadChanged(), 0);
  EXPECT_NE(x->LoadedDrawing(), nullptr) << "a vanished file keeps what was read";
}

TEST_F(XrefTest, MovingReportsTheXCoordinateOnlyAndFileNamesAreReadOnly) {
  GxDbXref* x = AddXref(model, u"/some/where/plan.vxl", {0, 0}, 1, 1, 0);
  auto [events, records] = Count([&] { x->Move({5, 0}); });
  // The move is (5, 0), so y keeps its value and only the x property, 5844, may be reported.
  EXPECT_EQ(gPropEventIds, std::vector<int>{5844});
  EXPECT_EQ(records, 1);
  (void)events;
  EXPECT_FALSE(x->PropFromText(5842, u"other.vxl"));
  std::u16string text;
  ASSERT_TRUE(x->PropToText(5842, text));
  // Property 5842 gives the bare file name and 5843 the folder with its closing slash; together
  // they make up the full path.
  EXPECT_EQ(text, u"plan.vxl");
  ASSERT_TRUE(x->PropToText(5843, text));
  EXPECT_EQ(text, u"/some/where/");
  // A zero factor on either axis is refused, even when the other one is valid.
  EXPECT_FALSE(x->SetScale(0, 1));
}

TEST_F(XrefTest, TheRecordRoundTripsAndLinksWithoutReading) {
  GxDbXref* x = AddXref(model, Path("nowhere.vxl"), {1, 2}, 3, 4, 0.5);
  const std::vector<std::uint8_t> bytes = OwnRecord(*x);
  CQvStream all;
  all.OpenMemoryWrite();
  ASSERT_TRUE(x->SaveData(all));
  std::vector<std::uint8_t> record = all.TakeMemory();
  // The second entity lives in the same model and loads the same path, so it joins the existing
  // record and raises its count to 2. No such file was ever written, which shows that loading the
  // entity does not depend on it.
  auto* y = static_cast<GxDbXref*>(model->NewEntity(gx::kTypeXref));
  CQvStream in;
  in.OpenMemoryRead(record.data(), record.size());
  in.SetVersion(gx::kFileVersion);
  ASSERT_TRUE(y->LoadData(in));
  EXPECT_EQ(y->Record(), x->Record());
  EXPECT_EQ(x->Record()->refCount, 2);
  EXPECT_EQ(OwnRecord(*y), bytes);
}

TEST_F(XrefTest, ReloadingFromAnotherFolderFollowsTheFile) {
  GxDbXref* x = AddXref(model, u"/old/place/plan.vxl", {0, 0}, 1, 1, 0);
  WriteFile("plan.vxl", 10, 5);
  // The old folder is given in capitals with a closing slash and the new one without, so this
  // covers both the case-blind match and the joining of folder and file name.
  EXPECT_EQ(GxXrefDrw::ReloadDirectory(u"/OLD/place/", folder.u16string()), 1);
  EXPECT_EQ(x->Record()->path, Path("plan.vxl"));
  x->UpdateExtents();
  EXPECT_EQ(x->fileName, Path("plan.vxl")) << "the reference saves the new path";
}

}  // namespace
