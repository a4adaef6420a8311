/*
 * Exercises block references from creation to drawing, picking, exploding, saving and purging,
 * against blocks built in the drawing of the shared fixture. Most tests fill a named block, let it
 * refresh its changed entities, insert it into the model through MakeBlockRef, and then compare
 * the reference's fields, its tessellated points or its extents with numbers worked out by hand.
 * Record tests go through memory streams or stored fixture files instead. Block contents have to
 * be complete before the reference is measured or drawn, and tests that read extents call
 * UpdateExtents first where a setter has changed the geometry.
 */
#include "engine/raster/block_ref.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/database/block.h"
#include "engine/database/paint_buf.h"
#include "engine/entities/arc.h"
#include "engine/entities/block_add.h"
#include "engine/entities/circle.h"
#include "engine/entities/ellipse.h"
#include "engine/entities/entity_test_support.h"
#include "engine/entities/line.h"
#include "engine/entities/rect.h"
#include "engine/text/attdef.h"
#include "engine/text/font_registry.h"
#include "engine/text/style_font.h"
#include "engine/text/text_services.h"
#include "shared/geometry/ge_constants.h"
#include "shared/util/qv_str.h"

namespace {

class BlockRefTest : public EntityTest {
 protected:
  // The font registry is global, so it is emptied before the built-in fonts are added; otherwise
  // fonts left by an earlier test would still be there.
  void SetUp() override {
    EntityTest::SetUp();
    gx::text::RegisterTextEntities();
    GxFontReg::Get().Clear();
    gx::text::ForgetStyleFonts();
    gx::text::AddBuiltInFonts();
    RegisterBlockRefEntity();
  }
  // Clears the cached style fonts before the registry, and takes the reference maker out again so
  // that it does not outlive this fixture.
  void TearDown() override {
    gx::text::ForgetStyleFonts();
    GxFontReg::Get().Clear();
    RegisterBlockRefMaker(nullptr);
  }

  GxDbLine* AddLine(GxDbBlock* b, CGePoint a, CGePoint z) {
    auto* l = static_cast<GxDbLine*>(b->AppendEntity(std::make_unique<GxDbLine>(b)));
    l->SetPoints(a, z);
    l->UpdateExtents();
    return l;
  }
  // A named block holding a 10 x 5 box outline from its base point (0, 0).
  GxDbBlock* BoxBlock(const char16_t* name) {
    GxDbBlock* b = d.Blocks().AddNamed(name);
    AddLine(b, {0, 0}, {10, 0});
    AddLine(b, {10, 0}, {10, 5});
    AddLine(b, {10, 5}, {0, 5});
    AddLine(b, {0, 5}, {0, 0});
    b->UpdateChangedEntities();
    return b;
  }
  GxDbBlockRef* Ref(GxDbBlock* into, GxDbBlock* block, CGePoint at = {0, 0}) {
    return MakeBlockRef(into, block, at, 1, 1, 0);
  }
  // Gives the attributes as tag=value strings in list order, so one comparison checks tags,
  // values, order and count.
  static std::vector<std::u16string> Tags(const GxDbBlockRef& r) {
    std::vector<std::u16string> out;
    for (GxAttrib* a = r.FirstAttrib(); a; a = GxDbBlockRef::NextAttrib(a)) out.push_back(a->tag + u"=" + a->value);
    return out;
  }
  // Sums the points over all runs of the buffer. A line yields two points, so one drawn box
  // outline counts 8.
  static std::int32_t PointCount(const GxPaintBuf& buf) {
    std::int32_t n = 0;
    buf.ForEachRun([&n](const CGePoint*, std::int32_t c, std::uint8_t) { n += c; });
    return n;
  }
};

// ---- Setters ---------------------------------------------------------------------------------------

TEST_F(BlockRefTest, ScaleSettersKeepTheRangeAndChangeNothingWhenRefused) {
  GxDbBlockRef* r = Ref(model, BoxBlock(u"B"));
  struct Case {
    double x, y;
    // Zero, 2e9 and 1e-8 are refused, while negative scales and a size of 1e8 pass. One bad axis
    // refuses the pair: for {1, 1e-8} the good X value is not stored either.
    bool ok;
  } cases[] = {{0, 1, false}, {2e9, 1, false}, {1, 1e-8, false}, {1, -3, true}, {-1e8, 2, true}};
  for (const Case& c : cases) {
    // Written past the setter so that each case starts from 1.0, the value a refused call has to
    // leave behind.
    r->xScale = 1.0;
    r->yScale = 1.0;
    EXPECT_EQ(r->SetScale(c.x, c.y), c.ok) << c.x << "," << c.y;
    EXPECT_EQ(r->xScale, c.ok ? c.x : 1.0);
    EXPECT_EQ(r->yScale, c.ok ? c.y : 1.0);
  }
  EXPECT_TRUE(r->SetUniformScale(-2));
  EXPECT_EQ(r->xScale, -2.0);
  EXPECT_EQ(r->yScale, -2.0);
}

// Counts run from 1 to 1000 with both ends included. Spacing may be negative, which lays the array
// out in the other direction, but not zero.
TEST_F(BlockRefTest, ArraySettersRefuseOutOfRangeAndZeroSpacing) {
  GxDbBlockRef* r = Ref(model, BoxBlock(u"B"));
  EXPECT_FALSE(r->SetRows(0));
  EXPECT_FALSE(r->SetRows(1001));
  EXPECT_EQ(r->rows, 1);
  EXPECT_TRUE(r->SetRows(1000));
  EXPECT_EQ(r->rows, 1000);
  EXPECT_FALSE(r->SetColumns(-1));
  EXPECT_FALSE(r->SetRowSpacing(0));
  EXPECT_TRUE(r->SetRowSpacing(-5));
  EXPECT_EQ(r->rowSpacing, -5.0);
}

TEST_F(BlockRefTest, SettersReportEachChangeOnce) {
  GxDbBlockRef* r = Ref(model, BoxBlock(u"B"));
  auto [events, records] = Count([&] {
    r->SetInsertPoint({3, 0});
    r->SetScale(2, 1);
    r->SetRotation(1.0);
  });
  // The ids are compared in order: one event each for insertion point, scale and rotation.
  // SetScale changes two fields and still reports once.
  EXPECT_EQ(gPropEventIds, (std::vector<int>{5532, 5535, 5538}));
  EXPECT_EQ(events, 3);
  EXPECT_EQ(records, 3);
  // Suspending reports silences both events and undo records but does not block the change itself,
  // as the scale of 3 below shows.
  model->reportsSuspended = 1;
  auto [quiet, none] = Count([&] { r->SetScale(3, 3); });
  model->reportsSuspended = 0;
  EXPECT_EQ(quiet, 0);
  EXPECT_EQ(none, 0);
  EXPECT_EQ(r->xScale, 3.0);
}

// ---- Attributes ------------------------------------------------------------------------------------

TEST_F(BlockRefTest, AttributesFollowTheDefinitionsOfTheBlock) {
  GxDbBlock* b = BoxBlock(u"TAGGED");
  BlockAddAttdef(b, 0, u"NAME", u"Name?", u"anon", {0, 6}, 0, 1.0, 1.0, 0.0, 0.0);
  // The lower-case tag comes back as NO. because tags are stored in upper case. The space in the
  // stray tag further down is likewise stored as an underscore.
  BlockAddAttdef(b, 0, u"no.", u"Number?", u"1", {0, 8}, 0, 1.0, 1.0, 0.0, 0.0);
  GxDbBlockRef* r = Ref(model, b);
  EXPECT_EQ(Tags(*r), (std::vector<std::u16string>{u"NAME=anon", u"NO.=1"}));

  r->FindAttrib(u"name")->SetValue(u"Kim");
  r->AddAttrib(u"stray tag", u"x");
  EXPECT_EQ(r->FindAttrib(u"STRAY_TAG")->tag, u"STRAY_TAG");
  // The refresh matches attributes to definitions by tag: the typed value Kim survives, and the
  // stray attribute, which has no definition, is dropped.
  UpdateBlockRefs(&d, b);
  EXPECT_EQ(Tags(*r), (std::vector<std::u16string>{u"NAME=Kim", u"NO.=1"}));

  GxDbBlock* other = BoxBlock(u"OTHER");
  BlockAddAttdef(other, 0, u"NAME", u"", u"fresh", {0, 6}, 0, 1.0, 1.0, 0.0, 0.0);
  // Changing the block starts the attributes afresh. Both blocks define NAME, yet the value
  // becomes the new default and Kim is not carried over.
  EXPECT_TRUE(r->SetBlock(other));
  EXPECT_EQ(Tags(*r), (std::vector<std::u16string>{u"NAME=fresh"}));
}

TEST_F(BlockRefTest, AttributesWithoutDefinitionsAreNotSaved) {
  GxDbBlockRef* r = Ref(model, BoxBlock(u"PLAIN"));
  // The attribute exists on the reference in memory, so the zero count below comes from the saving
  // and not from an empty list.
  r->AddAttrib(u"X", u"1");
  const std::vector<std::uint8_t> bytes = OwnRecord(*r);
  // The count is the last field: 0 when the block has no definitions.
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes[bytes.size() - 2], 0);
  EXPECT_EQ(bytes[bytes.size() - 1], 0);
}

// ---- Self references -----------------------------------------------------------------------------

TEST_F(BlockRefTest, ABlockThatWouldReachItselfIsRefused) {
  GxDbBlock* a = BoxBlock(u"A");
  GxDbBlock* b = BoxBlock(u"B");
  // A now holds B. Putting A into B would close the loop A, B, A, which is why the insertion two
  // lines down is refused although B does not hold itself.
  ASSERT_NE(Ref(a, b), nullptr);
  EXPECT_EQ(Ref(a, a), nullptr) << "direct";
  EXPECT_EQ(Ref(b, a), nullptr) << "through B";
  GxDbBlockRef* r = Ref(model, b);
  // An entity made this way has no block yet, so the loop test in SetBlock is exercised apart from
  // the one in MakeBlockRef. A refusal must leave the block null.
  GxDbBlockRef* inner = static_cast<GxDbBlockRef*>(b->NewEntity(gx::kTypeBlockRef));
  EXPECT_FALSE(inner->SetBlock(a));
  EXPECT_EQ(inner->block, nullptr);
  // Nothing recursed: the model reference still draws its four edges.
  GxPaintBuf buf;
  r->Tessellate(buf);
  EXPECT_EQ(PointCount(buf), 8);
}

// ---- Records -------------------------------------------------------------------------------------

TEST_F(BlockRefTest, OldRecordsLoadTheirElevationAndArrayDefaults) {
  // The record keeps its elevation and has no array fields, so rows and spacing must come out as 1
  // and not as zero, which the setters would refuse.
  auto* r53 = static_cast<GxDbBlockRef*>(LoadFixture(gx::kTypeBlockRef, "blockref_v053_z.rec"));
  ASSERT_NE(r53, nullptr);
  EXPECT_EQ(r53->z, 5.0);
  EXPECT_EQ(r53->insertion, CGePoint(3, 4));
  EXPECT_EQ(r53->blockId, 77);
  EXPECT_EQ(r53->rows, 1);
  EXPECT_EQ(r53->columnSpacing, 1.0);

  auto* r72 = static_cast<GxDbBlockRef*>(LoadFixture(gx::kTypeBlockRef, "blockref_v072_attribs.rec"));
  ASSERT_NE(r72, nullptr);
  EXPECT_EQ(r72->z, 0.0);
  EXPECT_EQ(r72->rows, 1);
  EXPECT_EQ(r72->columns, 1);
  EXPECT_EQ(r72->arrayAngle, 0.0);
  EXPECT_EQ(Tags(*r72), (std::vector<std::u16string>{u"NAME=Ann"}));

  // Saved again at the current version the elevation lives in the header only.
  CQvStream out;
  out.OpenMemoryWrite();
  ASSERT_TRUE(r53->SaveData(out));
  std::vector<std::uint8_t> bytes = out.TakeMemory();
  GxDbEntity* again = model->NewEntity(gx::kTypeBlockRef);
  CQvStream in;
  in.OpenMemoryRead(bytes.data(), bytes.size());
  // The version is set before LoadData because records of different versions are laid out
  // differently.
  in.SetVersion(gx::kFileVersion);
  ASSERT_TRUE(again->LoadData(in));
  EXPECT_EQ(again->z, 0.0);
}

TEST_F(BlockRefTest, CurrentRecordRoundTripsByteForByte) {
  GxDbBlock* b = BoxBlock(u"T");
  BlockAddAttdef(b, 0, u"NAME", u"", u"v", {0, 6}, 0, 1.0, 1.0, 0.0, 0.0);
  GxDbBlockRef* r = Ref(model, b, {2, 3});
  // Array and offset fields get values unlike their defaults, so a field lost in saving or loading
  // changes the bytes.
  r->SetRows(3);
  r->SetColumnSpacing(-4);
  r->SetArrayAngle(0.5);
  r->FindAttrib(u"NAME")->offsetX = 1.5;
  CQvStream out;
  out.OpenMemoryWrite();
  ASSERT_TRUE(r->SaveData(out));
  std::vector<std::uint8_t> first = out.TakeMemory();
  auto* copy = static_cast<GxDbBlockRef*>(model->NewEntity(gx::kTypeBlockRef));
  CQvStream in;
  in.OpenMemoryRead(first.data(), first.size());
  in.SetVersion(gx::kFileVersion);
  ASSERT_TRUE(copy->LoadData(in));
  // Loading brings in the block's id only. The binding comes before the second save because
  // attributes are written only for a block that has definitions.
  copy->BindRefs(nullptr);
  CQvStream out2;
  out2.OpenMemoryWrite();
  ASSERT_TRUE(copy->SaveData(out2));
  std::vector<std::uint8_t> second = out2.TakeMemory();
  // The entity ids differ; everything after the id must match.
  ASSERT_EQ(first.size(), second.size());
  // This form of std::equal reads as many bytes from the second buffer as the first one has, so
  // the size check has to come before it.
  EXPECT_TRUE(std::equal(first.begin() + 8, first.end(), second.begin() + 8));
}

TEST_F(BlockRefTest, AnOverlongAttributeStringFailsTheLoad) {
  // The load fails as a whole and gives no entity, instead of keeping a shortened string.
  EXPECT_EQ(LoadFixture(gx::kTypeBlockRef, "blockref_long_attrib.rec", false), nullptr);
}

TEST_F(BlockRefTest, AfterLoadErasesReferencesToMissingBlocksUnlessProtected) {
  GxDbBlock* b = BoxBlock(u"REAL");
  GxDbBlockRef* good = AddBlockRefById(model, b->Id(), {0, 0}, 1, 0);
  // Neither this id nor the next belongs to a block of the drawing. MakeBlockRef needs an existing
  // block, so such references can be set up only by id.
  GxDbBlockRef* lost = AddBlockRefById(model, 123456, {0, 0}, 1, 0);
  GxDbBlockRef* kept = AddBlockRefById(model, 123457, {0, 0}, 1, 0);
  kept->SetNotErasable(true);
  d.AfterLoad(nullptr);
  EXPECT_EQ(good->block, b);
  EXPECT_FALSE(good->IsErased());
  EXPECT_TRUE(lost->IsErased());
  EXPECT_FALSE(kept->IsErased());
  // A protected reference stays in the drawing with a null block, so code that walks references
  // has to test for that.
  EXPECT_EQ(kept->block, nullptr);
}

// ---- Geometry ----------------------------------------------------------------------------------

TEST_F(BlockRefTest, ArrayInstancesFollowTheArrayAngle) {
  GxDbBlockRef* r = Ref(model, BoxBlock(u"B"), {100, 100});
  r->SetRows(3);
  r->SetColumns(2);
  r->SetRowSpacing(10);
  r->SetColumnSpacing(20);
  r->SetArrayAngle(ge::kPi / 2);
  // The offset before turning is one column and one row, (20, 10). A quarter turn makes it (-10,
  // 20), and added to the insertion point (100, 100) this gives (90, 120).
  const CGePoint p = r->InstancePosition(1, 1);
  EXPECT_NEAR(p.x, 90.0, 1e-9);
  EXPECT_NEAR(p.y, 120.0, 1e-9);
  GxPaintBuf buf;
  r->Tessellate(buf);
  EXPECT_EQ(PointCount(buf), 6 * 8) << "six instances of four edges";
}

TEST_F(BlockRefTest, RotateAndMirrorNormaliseTheirAngles) {
  GxDbBlockRef* r = Ref(model, BoxBlock(u"B"), {10, 0});
  // Turning about its own insertion point changes only the angle. 7 radians is more than a full
  // turn, so about 0.717 is stored.
  r->Rotate({10, 0}, 7.0);
  EXPECT_NEAR(r->rotation, 7.0 - 2 * ge::kPi, 1e-12);
  r->rotation = 0.0;
  r->SetArrayAngle(0.25);
  // The axis is the vertical line through the origin, so x = 10 goes to -10. The flip is held as a
  // negative Y scale plus a half turn: (x, y) becomes (x, -y), then (-x, y). The array angle is
  // left alone.
  r->Mirror({0, 0}, {0, 1});
  EXPECT_NEAR(r->insertion.x, -10.0, 1e-12);
  EXPECT_NEAR(r->insertion.y, 0.0, 1e-12);
  EXPECT_NEAR(r->rotation, ge::kPi, 1e-12);
  EXPECT_EQ(r->yScale, -1.0);
  EXPECT_EQ(r->arrayAngle, 0.25);
}

TEST_F(BlockRefTest, EightNestingLevelsDrawCompletely) {
  GxDbBlock* inner = BoxBlock(u"L0");
  for (int level = 1; level <= 8; ++level) {
    std::u16string name = u"L";
    // Adding the level to the digit zero gives a single character, which works because the levels
    // stop at 8.
    name.push_back(static_cast<char16_t>(u'0' + level));
    GxDbBlock* outer = d.Blocks().AddNamed(name);
    ASSERT_NE(MakeBlockRef(outer, inner, {1, 0}, 1, 1, 0), nullptr);
    outer->UpdateChangedEntities();
    inner = outer;
  }
  GxDbBlockRef* top = Ref(model, inner);
  GxPaintBuf buf;
  top->Tessellate(buf);
  EXPECT_EQ(PointCount(buf), 8);
  GxExtents box;
  ASSERT_TRUE(buf.GetExtents(box));
  // The box of L0 spans 0 to 10 in x. Eight insertions at (1, 0) shift it to 8 to 18, and the top
  // reference sits at the origin. UpdateExtents has to arrive at the same box as the drawn points.
  EXPECT_EQ(box, (GxExtents{8, 0, 18, 5})) << "each level moves by 1";
  top->UpdateExtents();
  EXPECT_EQ(top->extents, (GxExtents{8, 0, 18, 5}));
}

// Arrays of arrays multiply: two levels of 1000 x 1000 instances of a block whose one
// line is hidden would visit 10^12 children. The nested visits stop at their budget and
// the reference still draws, measures and answers picks with its own line.
TEST_F(BlockRefTest, NestedArraysStopAtTheirBudget) {
  GxDbBlock* inner = d.Blocks().AddNamed(u"N0");
  // A hidden line is visited but draws nothing, so the paint buffer never fills and cannot be what
  // ends the walk.
  AddLine(inner, {0, 0}, {1, 0})->flags |= gx::kEntHidden;
  inner->UpdateChangedEntities();
  for (int level = 1; level <= 2; ++level) {
    GxDbBlock* outer = d.Blocks().AddNamed(level == 1 ? u"N1" : u"N2");
    GxDbBlockRef* r = MakeBlockRef(outer, inner, {0, 0}, 1, 1, 0);
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(r->SetRows(1000));
    ASSERT_TRUE(r->SetColumns(1000));
    // The inner array spans 1000 steps of 2, so copies 2000 apart lie side by side without
    // overlapping.
    ASSERT_TRUE(r->SetRowSpacing(level == 1 ? 2 : 2000));
    ASSERT_TRUE(r->SetColumnSpacing(level == 1 ? 2 : 2000));
    // Added after the nested array, so it is reached only if running out of budget inside the
    // array does not end the rest of the block.
    if (level == 2) AddLine(outer, {0, 0}, {0, 1});
    outer->UpdateChangedEntities();
    inner = outer;
  }
  GxDbBlockRef* top = Ref(model, inner);
  GxPaintBuf buf;
  top->Tessellate(buf);
  EXPECT_EQ(PointCount(buf), 2);
  top->UpdateExtents();
  EXPECT_EQ(top->extents.xMin, 0.0);
  // The pick box surrounds (0, 0.3), a point on the vertical line from (0, 0) to (0, 1).
  EXPECT_TRUE(top->HitTest({-0.1, 0.2, 0.1, 0.4}, true, true));
}

// The outermost array multiplies as much as a nested one: its instances are two
// numbers in the file, not entities it holds, so they spend the same budget.
TEST_F(BlockRefTest, TheOutermostArraySpendsTheBudgetToo) {
  GxDbBlock* inner = d.Blocks().AddNamed(u"A0");
  // Eight hidden lines and a visible one make nine visits for two points, which spends the budget
  // much faster than it fills the buffer.
  for (int i = 0; i < 8; ++i) AddLine(inner, {0, 0}, {0.5, 0})->flags |= gx::kEntHidden;
  AddLine(inner, {0, 0}, {0, 1});
  inner->UpdateChangedEntities();
  GxDbBlockRef* top = Ref(model, inner);
  ASSERT_TRUE(top->SetRows(1000));
  ASSERT_TRUE(top->SetColumns(1000));
  ASSERT_TRUE(top->SetRowSpacing(2));
  ASSERT_TRUE(top->SetColumnSpacing(2));
  // Room for every instance, so only the budget can end the drawing.
  GxPaintBuf buf(3000000, 2000000);
  top->Tessellate(buf);
  // Nine visits an instance: the budget ends the drawing well before the millionth.
  const auto points = PointCount(buf);
  EXPECT_GT(points, 0);
  // Drawn in full, the array would give 2,000,000 points, so staying below this limit means that
  // fewer than half of the instances were drawn.
  EXPECT_LT(points, 1000000);
  // A single instance of a block is drawn whole however large the block.
  GxPaintBuf one;
  Ref(model, inner)->Tessellate(one);
  EXPECT_EQ(PointCount(one), 2);
}

TEST_F(BlockRefTest, GripCountFollowsTheDrawingsGripMode) {
  GxDbBlockRef* r = Ref(model, BoxBlock(u"B"));
  GxGrip g;
  const struct {
    int mode;
    int grips;
  } cases[] = {{1, 1}, {2, 2}, {0, 10}};
  for (auto c : cases) {
    d.blockRefGripMode = c.mode;
    // Asking for the last valid index and the one after it fixes the grip count from both sides.
    EXPECT_TRUE(r->GetGrip(c.grips - 1, g)) << c.mode;
    EXPECT_FALSE(r->GetGrip(c.grips, g)) << c.mode;
  }
  // The loop ends in mode 0, the one with ten grips, so index 6 exists here. It is the upper right
  // corner of the box.
  EXPECT_TRUE(r->GetGrip(6, g));
  EXPECT_EQ(g.point, CGePoint(10, 5));
}

TEST_F(BlockRefTest, DraggingTheUpperRightGripScalesUniformly) {
  GxDbBlockRef* r = Ref(model, BoxBlock(u"B"));
  r->UpdateExtents();
  ASSERT_EQ(r->instanceExtents, (GxExtents{0, 0, 10, 5}));
  // The corner moves from (10, 5) to (20, 7), a factor of 2 across but only 1.4 up. Both scales
  // become 2, and the insertion point stays where it was.
  EXPECT_TRUE(r->PutGrip(6, {20, 7}, 0, 0));
  EXPECT_EQ(r->xScale, 2.0);
  EXPECT_EQ(r->yScale, 2.0);
  EXPECT_EQ(r->insertion, CGePoint(0, 0));
}

// An array explodes into every copy, each where the reference draws it: a block array
// cut from a file must be cut whole.
TEST_F(BlockRefTest, ExplodeCopiesEveryInstanceOfAnArray) {
  GxDbBlockRef* r = Ref(model, BoxBlock(u"B"), {100, 0});
  r->SetRows(2);
  r->SetColumns(2);
  r->UpdateExtents();
  const GxExtents drawn = r->extents;
  const int before = model->CountEntities();
  // Two rows by two columns of four edges make 16 copies. The reference itself remains in the
  // model, so the entity count grows by the full 16.
  EXPECT_EQ(r->Explode(model), 16);
  EXPECT_EQ(model->CountEntities(), before + 16);
  // Starts from the box of a real copy, as a zero box would pull the origin into the result. The
  // copies follow the reference in the model, so the walk begins right after it.
  GxExtents box = model->LastEntity()->extents;
  for (GxDbEntity* e = GxDbBlock::NextOf(r); e; e = GxDbBlock::NextOf(e)) box.Grow(e->extents);
  EXPECT_EQ(box, drawn);
}

// Under unequal scales a round child must come out as the ellipse the reference
// shows: every point of the child, taken through the insertion transform, lies on
// the exploded curve, and arcs keep their ends and their side.
TEST_F(BlockRefTest, ExplodeTurnsRoundChildrenIntoEllipsesUnderUnequalScales) {
  enum Kind { kCircle, kArc, kArcClockwise, kEllipseArc };
  struct Case {
    // The cases mix unequal scales with mirroring, rotation and both sweep directions, since each
    // of these can swap an arc's ends or side.
    Kind kind;
    double sx, sy, rotation;
  } cases[] = {{kCircle, 2, 1, 0},     {kCircle, 1, 3, 0.4},        {kArc, 2, 1, 0},           {kArc, -2, 1, 0.4},
               {kArcClockwise, 1, 3, 0}, {kArcClockwise, 2, -0.5, 1}, {kEllipseArc, 1, 3, 0.4}, {kEllipseArc, -2, 1, 0}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "case " << n);
    // Counts on through the cases, so the blocks are named Ra, Rb and so on and no name is used
    // twice.
    GxDbBlock* b = d.Blocks().AddNamed((u"R" + std::u16string(1, static_cast<char16_t>(u'a' + n++))).c_str());
    // A base point away from the origin makes the result wrong if the explode forgets to subtract
    // it.
    b->basePoint = {1, 2};
    GxDbEntity* child = nullptr;
    switch (c.kind) {
      case kCircle: child = BlockAddCircle(b, {3, 4}, 1); break;
      case kArc: child = BlockAddArc(b, {3, 4}, 1, ge::kPi / 6, 2 * ge::kPi / 3); break;
      case kArcClockwise: child = BlockAddArc(b, {3, 4}, 1, ge::kPi / 6, -2 * ge::kPi / 3); break;
      case kEllipseArc: child = BlockAddEllipse(b, {3, 4}, 2, 1, ge::kPi / 5, 0.3, 1.5); break;
    }
    ASSERT_NE(child, nullptr);
    child->color = 5;
    b->UpdateChangedEntities();
    // Points along the child, in block space.
    std::vector<CGePoint> along;
    for (int k = 0; k <= 8; ++k) {
      if (auto* ci = dynamic_cast<GxDbCircle*>(child)) {
        along.push_back({ci->cx + std::cos(k * 0.7), ci->cy + std::sin(k * 0.7)});
      } else if (auto* ar = dynamic_cast<GxDbArc*>(child)) {
        // Nine samples split the sweep into eighths: index 0 is the start, 4 the middle and 8 the
        // end. The checks after the explode rely on these positions.
        const double t = ar->start + ar->sweep * k / 8;
        along.push_back({ar->cx + std::cos(t), ar->cy + std::sin(t)});
      } else {
        auto* el = static_cast<GxDbEllipse*>(child);
        along.push_back(el->GetPointAtAngle(el->start + el->sweep * k / 8));
      }
    }
    GxDbBlockRef* r = MakeBlockRef(model, b, {10, 20}, c.sx, c.sy, c.rotation);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->Explode(model), 1);
    auto* got = dynamic_cast<GxDbEllipse*>(model->LastEntity());
    ASSERT_NE(got, nullptr) << "a round child under scales " << c.sx << "," << c.sy << " stays round";
    // Works out the insertion transform separately from the engine: subtract the base point,
    // scale, rotate, then move to (10, 20). With scales 2 and 1 and no rotation, (3, 4) becomes
    // (4, 2) and then (14, 22).
    auto place = [&](CGePoint p) {
      const double x = (p.x - 1) * c.sx, y = (p.y - 2) * c.sy;
      return CGePoint(10 + x * std::cos(c.rotation) - y * std::sin(c.rotation),
                      20 + x * std::sin(c.rotation) + y * std::cos(c.rotation));
    };
    for (const CGePoint& p : along) {
      const CGePoint q = place(p);
      // The angle is taken relative to the ellipse's own axis. The point lies on the curve when
      // its distance from the centre equals the radius in that direction.
      const double theta = got->Centre().AngleTo(q) - got->rotation;
      EXPECT_NEAR(got->Centre().DistanceTo(q), got->PolarRadius(theta), 1e-9) << q.x << "," << q.y;
    }
    if (c.kind != kCircle) {
      EXPECT_NEAR(got->StartPoint().DistanceTo(place(along.front())), 0, 1e-9);
      EXPECT_NEAR(got->EndPoint().DistanceTo(place(along.back())), 0, 1e-9);
      // Two arcs can share both ends and run along opposite sides, so the middle sample decides
      // which one was made.
      EXPECT_TRUE(got->IsDirectionInArc(place(along[4])));
    } else {
      EXPECT_TRUE(got->IsFull());
    }
    EXPECT_EQ(got->color, 5);
  }
}

TEST_F(BlockRefTest, ExplodeKeepsCirclesRoundUnderEqualScales) {
  GxDbBlock* b = d.Blocks().AddNamed(u"Round");
  BlockAddCircle(b, {3, 4}, 1);
  b->UpdateChangedEntities();
  // The scales differ in sign but not in size, so the circle is only mirrored and doubled: the
  // centre (3, 4) goes to (-6, 8) and the radius becomes 2.
  GxDbBlockRef* r = MakeBlockRef(model, b, {0, 0}, -2, 2, 0);
  ASSERT_EQ(r->Explode(model), 1);
  auto* got = dynamic_cast<GxDbCircle*>(model->LastEntity());
  ASSERT_NE(got, nullptr);
  EXPECT_DOUBLE_EQ(got->radius, 2);
  EXPECT_EQ(got->Centre(), CGePoint(-6, 8));
}

TEST_F(BlockRefTest, InsertionSnapAnswersTheInsertionPoint) {
  GxDbBlockRef* r = Ref(model, BoxBlock(u"B"), {4, 4});
  GxOsnapQuery q;
  q.modes = 0x200;
  // The cursor is 3 across and 4 up from the insertion point, which gives the distance 5 exactly.
  q.cursor = {7, 8};
  ASSERT_TRUE(r->GetSnapPoints(q));
  EXPECT_EQ(q.kind, 512u);
  EXPECT_EQ(q.point, CGePoint(4, 4));
  EXPECT_EQ(q.distance, 5.0);
}

// ---- Properties and usage ------------------------------------------------------------------------

TEST_F(BlockRefTest, PropertyRowsGrowWithTheAttributes) {
  GxDbBlock* plain = BoxBlock(u"PLAIN");
  GxDbBlockRef* r = Ref(model, plain);
  EXPECT_EQ(r->GetPropCount(), 15);
  GxPropRow row;
  EXPECT_FALSE(r->GetPropRow(15, row));
  GxDbBlock* tagged = BoxBlock(u"TAGGED");
  BlockAddAttdef(tagged, 0, u"NAME", u"", u"anon", {0, 6}, 0, 1.0, 1.0, 0.0, 0.0);
  ASSERT_TRUE(r->SetBlock(tagged));
  // One attribute adds two rows to the fixed 15. The second of them, at index 16, holds the value
  // and is labelled with the tag.
  EXPECT_EQ(r->GetPropCount(), 17);
  ASSERT_TRUE(r->GetPropRow(16, row));
  EXPECT_EQ(row.id, 30100);
  EXPECT_EQ(std::u16string(row.labelKey), u"NAME");
  EXPECT_TRUE(r->PropFromText(30100, u"Kim"));
  std::u16string text;
  ASSERT_TRUE(r->PropToText(30100, text));
  EXPECT_EQ(text, u"Kim");
  // The block property is shown and entered as the serial number of the block, not its name.
  // Entering another block's number swaps the block, as checked below.
  ASSERT_TRUE(r->PropToText(5531, text));
  EXPECT_EQ(text, CQvStr::FromUtf8(std::to_string(tagged->serial)));
  EXPECT_TRUE(r->PropFromText(5531, CQvStr::FromUtf8(std::to_string(plain->serial))));
  EXPECT_EQ(r->block, plain);
  // A block with uniform scaling takes the typed X scale for both.
  plain->flags |= gx::kBlockUniformScale;
  EXPECT_TRUE(r->PropFromText(5535, u"3"));
  EXPECT_EQ(r->yScale, 3.0);
  EXPECT_TRUE(r->PropFromText(5541, u"0")) << "answers for a refused value too";
  EXPECT_EQ(r->rows, 1);
}

TEST_F(BlockRefTest, ABlockUsedOnlyByAReferenceCountsAsUsed) {
  GxDbBlock* used = BoxBlock(u"USED");
  GxDbBlock* unused = BoxBlock(u"UNUSED");
  Ref(model, used);
  EXPECT_EQ(d.PurgeUnusedBlocks(), 1);
  EXPECT_EQ(used->useCount, 1);
  // Purging marks the record as deleted without freeing it, so its flags can still be read here.
  EXPECT_TRUE(unused->flags & gx::kRecDeleted);
  EXPECT_FALSE(used->flags & gx::kRecDeleted);
}

TEST_F(BlockRefTest, AnEmptyBlockGivesTheZeroBoxAtTheOrigin) {
  GxDbBlock* empty = d.Blocks().AddNamed(u"EMPTY");
  GxDbBlockRef* r = Ref(model, empty, {50, 50});
  r->SetRows(3);
  r->UpdateExtents();
  // With nothing to measure, neither the insertion point (50, 50) nor the three rows have an
  // effect: the box is zero at the origin, not at the insertion.
  EXPECT_EQ(r->extents, (GxExtents{0, 0, 0, 0}));
  EXPECT_EQ(r->instanceExtents, (GxExtents{0, 0, 0, 0}));
}

TEST_F(BlockRefTest, APickInsideAClosedFilledShapeFollowsTheSelectionOptions) {
  GxDbBlock* b = d.Blocks().AddNamed(u"PLATE");
  auto* plate = static_cast<GxDbRect*>(b->AppendEntity(std::make_unique<GxDbRect>(b)));
  plate->SetCenter({5, 5});
  plate->SetWidth(10);
  plate->SetHeight(10);
  plate->flags |= gx::kEntClosed | gx::kEntFilled;
  plate->UpdateExtents();
  b->UpdateChangedEntities();
  GxDbBlockRef* r = Ref(model, b, {100, 0});
  r->UpdateExtents();
  GxExtents click;
  // The plate covers 100 to 110 by 0 to 10 in the model, so this small box sits at its centre and
  // touches no edge.
  click.SetAroundPoint({105, 5}, 0.1);
  // This is a reference into the engine-wide options, so each assignment below acts on the very
  // next HitTest.
  GxSelOptions& so = EngineCtx().selOptions;
  so.pickInPolygon = 0;
  EXPECT_FALSE(r->HitTest(click, true, true));
  so.pickInPolygon = 1;
  EXPECT_TRUE(r->HitTest(click, true, true));
  plate->flags &= ~static_cast<std::uint32_t>(gx::kEntFilled);
  EXPECT_FALSE(r->HitTest(click, true, true)) << "only filled shapes while that option is on";
  so.pickInPolygonFilled = 0;
  EXPECT_TRUE(r->HitTest(click, true, true));
  GxExtents edge;
  // Centred on the left edge of the plate, so the outline decides and the inside options do not
  // matter.
  edge.SetAroundPoint({100, 5}, 0.1);
  so.pickInPolygon = 0;
  EXPECT_TRUE(r->HitTest(edge, true, true)) << "the outline is hit anyway";
}

TEST_F(BlockRefTest, ADefinitionDeletedFromItsBlockIsNotReadThroughTheAttribute) {
  GxDbBlock* b = BoxBlock(u"TAGGED");
  GxDbAttdef* def = BlockAddAttdef(b, 0, u"NAME", u"", u"anon", {0, 6}, 0, 1.0, 1.0, 0.0, 0.0);
  GxDbBlockRef* r = Ref(model, b);
  r->UpdateExtents();
  GxGrip g;
  // The reference's own grips take indexes 0 to 9, so 10 is the first one belonging to an
  // attribute.
  ASSERT_TRUE(r->GetGrip(10, g)) << "the attribute's grip";
  ASSERT_EQ(r->FirstAttrib()->LiveDefinition(), def);
  // From here def must not be dereferenced. LiveDefinition answers null instead of the old
  // pointer, and the attribute stays on the reference until SyncAttribs removes it.
  b->Entities().Delete(def);
  EXPECT_EQ(r->FirstAttrib()->LiveDefinition(), nullptr);
  EXPECT_FALSE(r->GetGrip(10, g));
  GxBlockRefInfo info;
  EXPECT_TRUE(r->GetBlockRefInfo(info));
  r->SyncAttribs(false);
  EXPECT_EQ(r->FirstAttrib(), nullptr);
}

TEST_F(BlockRefTest, ABlockIsNotDeletedFromUnderItsReferences) {
  GxDbBlock* b = BoxBlock(u"GOING");
  GxDbBlockRef* r = Ref(model, b, {3, 3});
  // A shown reference keeps its block.
  EXPECT_FALSE(d.Blocks().Delete(b));
  EXPECT_EQ(r->RefBlock(), b);
  GxPaintBuf buf;
  r->Tessellate(buf);
  EXPECT_GT(PointCount(buf), 0) << "the reference still draws its block";
}

}  // namespace
