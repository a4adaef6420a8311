#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/event.h"
#include "engine/database/testing_entity.h"
#include "shared/geometry/ge_constants.h"
#include "shared/util/qv_str.h"

namespace {

// Gives each test a fresh drawing with two parallel horizontal segments, 4 long and 2 apart. The
// drawing owns the block and both segments, so the raw pointers are valid only while `d` lives.
class BlockEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineContext();
    d.InitNew();
    model = d.ModelSpace();
    a = TestSegment::Add(model, {0, 0}, {4, 0});
    b = TestSegment::Add(model, {0, 2}, {4, 2});
  }
  GxDrawing d;
  GxDbBlock* model = nullptr;
  TestSegment* a = nullptr;
  TestSegment* b = nullptr;
};

int g_gripDone = 0;
void CountGripDone(GxEvent*) { ++g_gripDone; }

TEST_F(BlockEditTest, DragGripMovesAnEntityGripOrTheWholeBox) {
  g_gripDone = 0;
  // The handler only counts, so the test can tell that one drag reports its end exactly once.
  GetEventRec(gx::kEvGripEditDone)->proc = &CountGripDone;
  model->SelectEntity(a, true);
  ASSERT_EQ(model->Selection().grips.size(), 2u);
  model->Selection().currentGrip = 1;
  EXPECT_TRUE(model->DragGrip({6, 1}, false));
  EXPECT_EQ(a->b, (CGePoint{6, 1}));
  EXPECT_EQ(g_gripDone, 1);
  model->SelectEntity(b, true);
  model->Selection().BuildGrips(true);
  model->Selection().currentGrip = 0;  // box centre: move
  // After the first drag the two segments span x 0 to 6 and y 0 to 2, so the centre is (3, 1). The
  // point is copied before the drag, which may rebuild the grip list.
  const CGePoint centre = model->Selection().grips[0].point;
  // Dropping the centre one unit to the right moves the selection by that offset: a starts at (1,
  // 0) and b at (1, 2).
  EXPECT_TRUE(model->DragGrip({centre.x + 1, centre.y}, false));
  EXPECT_EQ(a->a, (CGePoint{1, 0}));
  EXPECT_EQ(b->a, (CGePoint{1, 2}));
  ASSERT_TRUE(d.Undo().Undo());  // the box move is one step
  EXPECT_EQ(b->a, (CGePoint{0, 2}));
  a->flags |= gx::kEntLocked;
  model->Selection().boxMode = 0;  // box mode sticks until the selection is cleared
  model->Selection().BuildGrips(false);
  model->Selection().currentGrip = 0;
  EXPECT_TRUE(model->DragGrip({9, 9}, false));  // b's grip; a has none while locked
  EXPECT_EQ(b->a, (CGePoint{9, 9}));
}

TEST_F(BlockEditTest, SelToBlockCopiesAndErasesByOption) {
  model->SelectAll();
  GxBlockDefParams def;
  def.name = u"Pair";
  def.basePoint = {1, 1};
  def.objects = 2;
  def.description = u"two segments";
  GxDbBlock* blk = model->SelToBlock(def, nullptr, false);
  ASSERT_NE(blk, nullptr);
  EXPECT_EQ(blk->CountEntities(), 2);
  EXPECT_EQ(blk->basePoint, (CGePoint{1, 1}));
  EXPECT_EQ(blk->Description(), u"two segments");
  EXPECT_TRUE(a->IsErased());
  EXPECT_EQ(model->Selection().count, 0);
  // The box is still in the source coordinates. The base point (1, 1) is stored beside the
  // entities and not subtracted from them, otherwise this would be (-1, -1) to (3, 1).
  EXPECT_EQ(blk->extents, (GxExtents{0, 0, 4, 2}));
  def.existing = nullptr;
  model->SelectEntity(b, true);  // erased: not selectable
  EXPECT_EQ(model->SelToBlock(def, nullptr, true), nullptr);  // name exists
}

TEST_F(BlockEditTest, CopyFromAnotherDrawingBindsLayersByName) {
  GxDrawing other;
  other.InitNew();
  GxDbLayer* cut = other.Layers().Add(u"Cut", 3, nullptr, 0);
  // New entities take the current layer, so this must come before the segments are added.
  other.Layers().SetCurrent(cut);
  TestSegment* s = TestSegment::Add(other.ModelSpace(), {0, 0}, {1, 1});
  // Only the first of the two segments carries the clipboard flag, and the copy below is expected
  // to return 1, not 2.
  s->flags |= gx::kEntClipboard;
  TestSegment::Add(other.ModelSpace(), {5, 5}, {6, 6});
  EXPECT_EQ(model->CopyFromBlock(*other.ModelSpace(), false, true), 1);
  auto* copy = static_cast<TestSegment*>(model->LastEntity());
  ASSERT_NE(copy->layer, nullptr);
  // The copy must point at a layer of its own drawing. `other` is destroyed at the end of this
  // test, before the fixture's `d`, and a pointer to its layer would dangle.
  EXPECT_EQ(copy->layer->Drawing(), &d);
  EXPECT_EQ(copy->layer->Name(), u"Cut");
  EXPECT_EQ(copy->layer->color, 3);
  EXPECT_TRUE(copy->flags & gx::kEntSelected);
  EXPECT_FALSE(copy->flags & gx::kEntClipboard);
  // The use counts are read only after this recount: one entity on "Cut" (the copy) and two on "0"
  // (a and b).
  d.CountUsage();
  EXPECT_EQ(copy->layer->useCount, 1);
  EXPECT_EQ(d.Layers().Find(u"0")->useCount, 2);
}

}  // namespace

namespace {

// Stands in for the polyline's join: one segment from the first start to the last end.
int JoinFirstToLast(GxDbBlock* block, const std::vector<GxDbEntity*>& candidates, double,
                    std::vector<GxDbEntity*>& used, GxDbEntity** polyline) {
  auto* first = static_cast<TestSegment*>(candidates.front());
  auto* last = static_cast<TestSegment*>(candidates.back());
  auto* joined = static_cast<TestSegment*>(block->AppendEntity(std::make_unique<TestSegment>(block)));
  joined->a = first->a;
  joined->b = last->b;
  // Tells SelJoin which pieces went into the result. It erases those itself, except the ones
  // flagged as not erasable, which is why b survives below while a does not.
  used = candidates;
  if (polyline) *polyline = joined;
  return 1;
}

TEST_F(BlockEditTest, SelJoinErasesThePiecesAndUndoesAsOneStep) {
  RegisterJoinOperation(&JoinFirstToLast);
  model->SelectAll();
  b->flags |= gx::kEntNotErasable;
  // The join appends one entity and erases another. The group makes both a single step, so one
  // Undo brings a back and takes the joined segment away.
  d.Undo().BeginGroup();
  GxDbEntity* joined = nullptr;
  ASSERT_TRUE(model->SelJoin(0.01, &joined));
  d.Undo().EndGroup();
  ASSERT_NE(joined, nullptr);
  EXPECT_TRUE(a->IsErased());
  EXPECT_FALSE(b->IsErased());
  EXPECT_EQ(model->Selection().count, 0);
  ASSERT_TRUE(d.Undo().Undo());
  EXPECT_FALSE(a->IsErased());
  // Undoing an append leaves the entity in place but erased, so `joined` can still be read here.
  EXPECT_TRUE(joined->IsErased());
  RegisterJoinOperation(nullptr);
  model->SelectAll();
  EXPECT_FALSE(model->SelJoin(0.01, nullptr));
}

}  // namespace

namespace {

bool g_answer = false;
bool Answer(const GxDbBlock&) { return g_answer; }

// When a block of that name exists, mode 0 keeps it, mode 1 refills it and mode 2 asks the
// registered callback. In each case the existing block object is returned, so pointers to it stay
// good. The source has two segments and the existing block one, so the count shows which path was
// taken.
TEST_F(BlockEditTest, ImportBlocksByReloadMode) {
  GxDrawing other;
  other.InitNew();
  GxDbBlock* src = other.Blocks().AddNamed(u"Logo");
  TestSegment::Add(src, {0, 0}, {1, 1});
  TestSegment::Add(src, {1, 1}, {2, 0});
  // Differs from "Logo" only in case, and still counts as the same block.
  GxDbBlock* mine = d.Blocks().AddNamed(u"logo");
  TestSegment::Add(mine, {5, 5}, {6, 6});

  EXPECT_EQ(d.Blocks().ImportBlock(*src, 0), mine);  // kept
  EXPECT_EQ(mine->CountEntities(), 1);
  RegisterAskBlockReload(&Answer);
  g_answer = false;
  EXPECT_EQ(d.Blocks().ImportBlock(*src, 2), mine);
  EXPECT_EQ(mine->CountEntities(), 1);
  g_answer = true;
  EXPECT_EQ(d.Blocks().ImportBlock(*src, 2), mine);
  EXPECT_EQ(mine->CountEntities(), 2);
  EXPECT_TRUE(mine->flags & gx::kBlockRedefined);
  EXPECT_EQ(d.Blocks().ImportBlock(*src, 1), mine);  // handled in this operation already
  EXPECT_EQ(mine->CountEntities(), 2);
  RegisterAskBlockReload(nullptr);

  // No block of this name exists in `d`, so even mode 0 creates one, and it belongs to the
  // receiving drawing.
  GxDbBlock* fresh = d.Blocks().ImportBlock(*other.Blocks().AddNamed(u"New"), 0);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->Drawing(), &d);
  GxDbBlock* copy = d.Blocks().AddCopy(u"Copy", *mine);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->CountEntities(), 2);
  EXPECT_EQ(d.Blocks().AddCopy(u"copy", *mine), nullptr);
}

TEST_F(BlockEditTest, ImportDrawingNamesTheBlockAfterTheFile) {
  GxDrawing other;
  other.InitNew();
  TestSegment::Add(other.ModelSpace(), {0, 0}, {3, 3});
  other.SetFileName(u"C:\\parts\\Bracket.vxl");
  // With an empty name the block is called after the file, without folder and extension, while the
  // description keeps the full path.
  GxDbBlock* b = d.Blocks().ImportDrawing(u"", other, 0);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Name(), u"Bracket");
  EXPECT_EQ(b->Description(), u"C:\\parts\\Bracket.vxl");
  EXPECT_EQ(b->CountEntities(), 1);
  std::u16string msg;
  EXPECT_EQ(d.Blocks().AddFromFile(u"", u"/nonexistent/x.vxl", 0, &msg), nullptr);
  EXPECT_FALSE(msg.empty());
  // Emptied so that the next check cannot pass on the message left by the first failure.
  msg.clear();
  EXPECT_EQ(d.Blocks().ImportFromFile(u"", u"/nonexistent/x.vxl", 0, &msg), nullptr);
  EXPECT_FALSE(msg.empty());
}

}  // namespace

namespace {

int g_arrayAdded = 0;
void CountArrayAdded(GxEvent*) { ++g_arrayAdded; }

TEST_F(BlockEditTest, RectangularArrayWalksTheCellsInOrder) {
  // Erased, b no longer counts as an entity, but it keeps its place in the list. The loop below
  // starts from it to find the copies appended after it.
  b->SetErased(true);
  model->SelectEntity(a, true);  // (0,0)-(4,0)
  g_arrayAdded = 0;
  GetEventRec(gx::kEvEntAdded)->proc = &CountArrayAdded;
  GxArrayParams p;
  p.columns = 2;
  p.rows = 2;
  p.columnDistance = 10;
  p.rowDistance = 5;
  p.order = 0;  // (0,0) (1,0) | (1,1) (0,1)
  d.Undo().BeginGroup();
  // Two columns by two rows are four cells. The original fills the first, which leaves three
  // copies.
  EXPECT_EQ(model->ArrayRect(p), 3);
  d.Undo().EndGroup();
  EXPECT_EQ(g_arrayAdded, 3);
  std::vector<CGePoint> starts;
  for (GxDbEntity* e = GxDbBlock::NextOf(b); e; e = GxDbBlock::NextOf(e))
    starts.push_back(static_cast<TestSegment*>(e)->a);
  // The walk goes along the first row and returns along the second: cell (1,0) is shifted by (10,
  // 0), cell (1,1) by (10, 5) and cell (0,1) by (0, 5).
  EXPECT_EQ(starts, (std::vector<CGePoint>{{10, 0}, {10, 5}, {0, 5}}));
  ASSERT_TRUE(d.Undo().Undo());
  EXPECT_EQ(model->CountEntities(), 1);
}

TEST_F(BlockEditTest, PolarArrayByMethod) {
  b->SetErased(true);
  model->SelectEntity(a, true);
  GxArrayParams p;
  p.method = 0;
  p.items = 4;
  p.fillAngle = 2 * ge::kPi;  // full turn: step 2π/4
  p.centre = {0, 0};
  p.objectPoint = {2, 0};
  p.rotatePolarItems = true;
  EXPECT_EQ(model->ArrayPolar(p), 3);
  // The three copies are the last entries of the list, so two steps back from the end gives the
  // first one.
  auto* first = static_cast<TestSegment*>(model->LastEntity()->Prev()->Prev());
  // Moved by (0,2)-(2,0) to (-2,2)-(2,2), then turned a quarter about (0,2).
  EXPECT_NEAR(first->a.x, 0.0, 1e-9);
  EXPECT_NEAR(first->a.y, 0.0, 1e-9);
  EXPECT_NEAR(first->b.x, 0.0, 1e-9);
  // The moved end (2, 2) lies 2 to the right of the pivot (0, 2). A quarter turn puts it 2 above,
  // at (0, 4). The comparison has a tolerance because the sine and cosine are not exact.
  EXPECT_NEAR(first->b.y, 4.0, 1e-9);
  // This method works from the fill angle and the angle between items. Half a turn divided by a
  // quarter turn gives the two copies expected below; a zero step must end with none.
  p.method = 2;
  p.fillAngle = ge::kPi;
  p.itemAngle = 0.0;  // no step: nothing rather than endless copies
  EXPECT_EQ(model->ArrayPolar(p), 0);
  p.itemAngle = ge::kPi / 2;
  p.clockwise = true;
  EXPECT_EQ(model->ArrayPolar(p), 2);
  p.method = 7;
  EXPECT_EQ(model->ArrayPolar(p), 0);
}

TEST_F(BlockEditTest, UnitFactorAndHatchBounds) {
  GxDbBlock* blk = d.Blocks().AddNamed(u"Inch");
  blk->insUnits = 1;
  d.insUnits = 4;
  // Unit codes 1 and 4 are inches and millimetres, hence 25.4. A block without units, code 0, is
  // taken at factor 1.
  EXPECT_DOUBLE_EQ(blk->GetUnitFactor(), 25.4);
  blk->insUnits = 0;
  EXPECT_EQ(blk->GetUnitFactor(), 1.0);
  model->SelectAll();
  GxExtents box;
  EXPECT_FALSE(model->GetHatchBoundsBox(box));
  auto* circle = static_cast<TestSegment*>(model->AppendEntity(std::make_unique<TestSegment>(model, gx::kTypeCircle)));
  circle->a = {-1, -1};
  circle->b = {1, 1};
  model->SelectEntity(circle, true);
  EXPECT_TRUE(model->GetHatchBoundsBox(box));
  // The two segments are still selected but add nothing to the box. With them it would reach (4,
  // 2).
  EXPECT_EQ(box, (GxExtents{-1, -1, 1, 1}));
}

}  // namespace

namespace {

// Return code 2 makes the drag use the point written into the event, so a drop at (1, 1) lands on
// (10, 10). Return code 1, used by the next handler, stops the built-in move: DragGrip answers
// false and the segment stays put.
void SnapGripToTen(GxEvent* ev) {
  ev->doubles[0] = 10;
  ev->doubles[1] = 10;
  ev->returnCode = 2;
}
void TakeGripOver(GxEvent* ev) { ev->returnCode = 1; }

TEST_F(BlockEditTest, HostMayChangeOrTakeOverAGripMove) {
  model->SelectEntity(a, true);
  model->Selection().currentGrip = 0;
  GetEventRec(gx::kEvGripMoving)->proc = &SnapGripToTen;
  EXPECT_TRUE(model->DragGrip({1, 1}, false));
  EXPECT_EQ(a->a, (CGePoint{10, 10}));
  GetEventRec(gx::kEvGripMoving)->proc = &TakeGripOver;
  model->Selection().currentGrip = 0;
  EXPECT_FALSE(model->DragGrip({3, 3}, false));
  EXPECT_EQ(a->a, (CGePoint{10, 10}));
}

bool g_foreignSaved = false;
// Serves both directions: saving only notes that it was called, loading puts one segment into the
// drawing.
bool FakeForeign(GxDrawing* d, std::u16string_view, bool save, std::u16string*) {
  if (save) {
    g_foreignSaved = true;
    return true;
  }
  TestSegment::Add(d->ModelSpace(), {0, 0}, {1, 1});
  return true;
}

TEST_F(BlockEditTest, OtherExtensionsGoToTheForeignFileHandler) {
  RegisterForeignFileHandler(&FakeForeign);
  GxDrawing e;
  // The test never calls InitNew here, yet the handler appends straight to the model space, so
  // that must exist by the time the handler runs.
  ASSERT_TRUE(e.LoadFile(u"/tmp/in.dxf"));
  EXPECT_EQ(e.ModelSpace()->CountEntities(), 1);
  EXPECT_EQ(e.FileName(), u"/tmp/in.dxf");
  // The upper-case extension must reach the handler just as the lower-case one did.
  EXPECT_TRUE(e.SaveFile(u"/tmp/out.DXF", nullptr, 0));
  EXPECT_TRUE(g_foreignSaved);
  RegisterForeignFileHandler(nullptr);
}

}  // namespace

namespace {

GxDbEntity* g_boundaryOf = nullptr;
// Receives a hatch and the changed entity and answers whether the hatch depends on it.
// UpdateAssocHatches passes that on: true for a, false for b, and false once no callback is
// registered.
bool UsesBoundary(GxDbEntity* hatch, GxDbEntity* boundary) {
  if (hatch->refObject != boundary) return false;
  g_boundaryOf = hatch;
  return true;
}

TEST_F(BlockEditTest, AssociativeHatchesHearOfTheirBoundaries) {
  RegisterAssocHatchUpdate(&UsesBoundary);
  auto* hatch = static_cast<TestSegment*>(model->AppendEntity(std::make_unique<TestSegment>(model, gx::kTypeHatch)));
  hatch->refObject = a;
  EXPECT_TRUE(model->UpdateAssocHatches(a));
  EXPECT_EQ(g_boundaryOf, hatch);
  EXPECT_FALSE(model->UpdateAssocHatches(b));
  RegisterAssocHatchUpdate(nullptr);
  EXPECT_FALSE(model->UpdateAssocHatches(a));
}

}  // namespace

namespace {

// Stands in for a line's split: `parts` equal pieces appended to the block.
int SplitSegment(GxDbEntity* e, int parts, GxDbBlock* block) {
  auto* s = static_cast<TestSegment*>(e);
  for (int i = 0; i < parts; ++i) {
    auto* piece = static_cast<TestSegment*>(
        block->AppendEntity(std::make_unique<TestSegment>(block, gx::kTypeLine)));
    // The cast avoids integer division, which would give 0 for each piece. Fractions come from the
    // index instead of a running sum, so one piece's end equals the next one's start exactly. A
    // line from x = 0 to 9 in 3 parts is cut at 3 and 6.
    const double t0 = static_cast<double>(i) / parts;
    const double t1 = static_cast<double>(i + 1) / parts;
    piece->a = {s->a.x + (s->b.x - s->a.x) * t0, s->a.y + (s->b.y - s->a.y) * t0};
    piece->b = {s->a.x + (s->b.x - s->a.x) * t1, s->a.y + (s->b.y - s->a.y) * t1};
  }
  return parts;
}

TEST_F(BlockEditTest, SplitMirrorAndOrderOfTheSelection) {
  RegisterSplitOperation(gx::kTypeLine, &SplitSegment);
  auto* line = static_cast<TestSegment*>(model->AppendEntity(std::make_unique<TestSegment>(model, gx::kTypeLine)));
  line->b = {9, 0};
  model->SelectEntity(line, true);
  model->SelectEntity(a, true);  // not a splittable kind: left alone
  d.Undo().BeginGroup();
  // A part count of 1001 is refused and changes nothing. The next call returns the number of
  // entities split, not the number of pieces.
  EXPECT_EQ(model->SelSplit(1001), 0);
  EXPECT_EQ(model->SelSplit(3), 1);
  d.Undo().EndGroup();
  EXPECT_TRUE(line->IsErased());
  // a, b and the three pieces; the split line is erased and not counted. After the undo it is a, b
  // and the line again, so 3.
  EXPECT_EQ(model->CountEntities(), 5);
  EXPECT_EQ(model->Selection().count, 0);
  ASSERT_TRUE(d.Undo().Undo());
  EXPECT_FALSE(line->IsErased());
  EXPECT_EQ(model->CountEntities(), 3);

  model->SelectEntity(a, true);
  d.Undo().BeginGroup();
  // The axis is the horizontal line y = 1, so the end (4, 0) goes to (4, 2). The segment itself is
  // changed, no copy is made.
  EXPECT_EQ(model->SelMirror({0, 1}, {1, 1}, false, false), 1);
  d.Undo().EndGroup();
  EXPECT_EQ(a->b, (CGePoint{4, 2}));
  ASSERT_TRUE(d.Undo().Undo());
  EXPECT_EQ(a->b, (CGePoint{4, 0}));

  model->SelectEntity(a, true);
  model->SelToFront();
  // The front is the end of the block's list and the back its beginning. Moving to the front also
  // clears the selection, so a has to be selected again before the next move.
  EXPECT_EQ(model->LastEntity(), a);
  EXPECT_EQ(model->Selection().count, 0);
  model->SelectEntity(a, true);
  model->SelToBack();
  EXPECT_EQ(model->FirstEntity(), a);
  model->SelectEntity(b, true);
  EXPECT_EQ(model->SetSelectionColor(gx::PaletteColor(2)), 1);
  EXPECT_EQ(b->color, gx::PaletteColor(2));
}

}  // namespace

namespace {

// Saves a small drawing to a temporary file for the import tests to read. Its model space holds
// one segment and its blocks "Bolt" and "Nut" two each, so an entity count tells where the
// contents came from.
class BlockFileImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineContext();
    // The type has to be registered before the file is read back, so that its segments can be
    // created again; TearDown takes the registration away.
    TestSegment::Register();
    // The process id keeps test runs going on at the same time from using the same file.
    file_ = std::filesystem::temp_directory_path() / ("vxl_import_" + std::to_string(::getpid()) + ".vxl");
    GxDrawing src;
    src.InitNew();
    TestSegment::Add(src.ModelSpace(), {0, 0}, {1, 1});
    for (const char16_t* n : {u"Bolt", u"Nut"}) {
      GxDbBlock* b = src.Blocks().AddNamed(n);
      TestSegment::Add(b, {0, 0}, {2, 2});
      TestSegment::Add(b, {2, 2}, {3, 0});
    }
    std::u16string msg;
    ASSERT_TRUE(src.SaveFile(Path(), nullptr, 0, &msg)) << CQvStr::ToUtf8(msg);
    d.InitNew();
  }
  void TearDown() override {
    std::filesystem::remove(file_);
    UnregisterEntityType(kTestSegmentType);
  }
  std::u16string Path() const { return CQvStr::FromUtf8(file_.string()); }
  std::filesystem::path file_;
  GxDrawing d;
};

TEST_F(BlockFileImportTest, AddFromFileTakesTheModelSpace) {
  GxDbBlock* b = d.Blocks().AddFromFile(u"Sheet", Path(), 0, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->CountEntities(), 1);
  EXPECT_EQ(b->Description(), Path());
}

TEST_F(BlockFileImportTest, ImportFromFileTakesOneNamedBlockOrAll) {
  // The name is matched without regard to case, but the new block takes the file's spelling,
  // "Nut". Only this block comes over; "Bolt" does not follow.
  GxDbBlock* nut = d.Blocks().ImportFromFile(u"nut", Path(), 0, nullptr);
  ASSERT_NE(nut, nullptr);
  EXPECT_EQ(nut->Name(), u"Nut");
  EXPECT_EQ(nut->CountEntities(), 2);
  EXPECT_EQ(d.Blocks().FindBlock(u"Bolt"), nullptr);
  EXPECT_EQ(d.Blocks().ImportFromFile(u"Washer", Path(), 0, nullptr), nullptr);

  nut->Clear();  // an existing block is kept (mode 0) or refilled (mode 1)
  // An empty name imports all blocks of the file and returns the last one, here "Nut". "Bolt" is
  // new and gets added, while the emptied "Nut" is kept as it is under mode 0.
  GxDbBlock* last = d.Blocks().ImportFromFile(u"", Path(), 0, nullptr);
  EXPECT_EQ(last, nut);
  EXPECT_NE(d.Blocks().FindBlock(u"Bolt"), nullptr);
  EXPECT_EQ(nut->CountEntities(), 0);
  EXPECT_EQ(d.Blocks().ImportFromFile(u"", Path(), 1, nullptr), nut);
  EXPECT_EQ(nut->CountEntities(), 2);
}

}  // namespace

namespace {

TEST_F(BlockEditTest, HotGripsOfTwoEntitiesDropTogether) {
  model->SelectEntity(a, true);
  model->SelectEntity(b, true);
  GxSelSet& sel = model->Selection();
  sel.BuildGrips(false);
  ASSERT_EQ(sel.grips.size(), 4u);
  // The end grips (key 1) of both segments are hot; the first is the current one.
  int current = -1;
  for (std::size_t i = 0; i < sel.grips.size(); ++i) {
    if (sel.grips[i].key != 1) continue;
    sel.grips[i].hot = 1;
    // Keeps the first match only, as later hot grips must not replace the current one.
    if (current < 0) current = static_cast<int>(i);
  }
  sel.currentGrip = current;
  EXPECT_TRUE(model->DragGrip({6, 1}, false));
  EXPECT_EQ(a->b, (CGePoint{6, 1}));
  // Hot grips land on the drop point itself and do not share an offset. Shifted by a's move of (2,
  // 1), this end would be at (6, 3).
  EXPECT_EQ(b->b, (CGePoint{6, 1}));
  EXPECT_EQ(a->a, (CGePoint{0, 0})) << "the other ends stay";
  EXPECT_EQ(b->a, (CGePoint{0, 2}));
  // The drag must close any undo group it opens, or later edits would join the same step.
  EXPECT_FALSE(d.Undo().IsGroupOpen());
  // The grips were rebuilt: none is hot any more.
  for (const GxGrip& g : model->Selection().grips) EXPECT_FALSE(g.hot);
}

}  // namespace
