// The six entity kinds together, through the database's block, selection and file.

#include <cmath>

#include "engine/entities/arc.h"
#include "engine/entities/block_add.h"
#include "engine/entities/circle.h"
#include "engine/entities/ellipse.h"
#include "engine/entities/entity_test_support.h"
#include "engine/entities/line.h"
#include "engine/entities/point.h"
#include "engine/entities/xline.h"
#include "shared/geometry/ge_constants.h"

namespace {

// One row of the parameter table: the type code to create, the name it must report and the number
// of grips it must offer when selected alone.
struct KindCase {
  std::int16_t type;
  const char16_t* name;
  int grips;
};

// Joins the drawing fixture with the parameter, so each TEST_P body below runs once for each of
// the six kinds.
class KindTest : public EntityTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(KindTest, FactoryNameAndGrips) {
  const KindCase& c = GetParam();
  GxDbEntity* e = model->NewEntity(c.type);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->TypeCode(), c.type);
  EXPECT_EQ(std::u16string(e->GetTypeName()), c.name);
  e->UpdateExtents();
  ASSERT_TRUE(model->SelectEntity(e, true));
  model->Selection().BuildGrips(false);
  EXPECT_EQ(static_cast<int>(model->Selection().grips.size()), c.grips);
  // A locked entity offers no grips.
  e->flags |= gx::kEntLocked;
  // The grip list is built on request, so it has to be rebuilt before the lock can show.
  model->Selection().BuildGrips(false);
  EXPECT_TRUE(model->Selection().grips.empty());
}

// The last argument turns the type name into the test's suffix. The test library needs these
// suffixes to be unique and made of plain letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, KindTest,
                         ::testing::Values(KindCase{gx::kTypeLine, u"Line", 3}, KindCase{gx::kTypeCircle, u"Circle", 5},
                                           KindCase{gx::kTypeArc, u"Arc", 8}, KindCase{gx::kTypeEllipse, u"Ellipse", 8},
                                           KindCase{gx::kTypeXline, u"Xline", 2}, KindCase{kTypePoint, u"Point", 1}),
                         [](const auto& info) { return CQvStr::ToUtf8(info.param.name); });

TEST_P(KindTest, TruncatedRecordFailsTheLoad) {
  GxDbEntity* e = model->NewEntity(GetParam().type);
  ASSERT_NE(e, nullptr);
  CQvStream out;
  out.OpenMemoryWrite();
  ASSERT_TRUE(e->SaveData(out));
  std::vector<std::uint8_t> bytes = out.TakeMemory();
  // One missing byte cuts the last stored value short, the smallest damage a loader has to notice.
  bytes.pop_back();
  GxDbEntity* back = model->NewEntity(GetParam().type);
  CQvStream in;
  in.OpenMemoryRead(bytes.data(), bytes.size());
  // A bare memory stream holds no file header, so the version is given by hand to make the reader
  // expect the form just written.
  in.SetVersion(gx::kFileVersion);
  EXPECT_FALSE(back->LoadData(in));
}

// Gives each kind values that differ from plain defaults, sends the whole drawing through memory
// and then walks the loaded model in creation order.
TEST_F(EntityTest, EveryKindSurvivesADrawingSaveAndLoad) {
  auto* line = Add<GxDbLine>();
  line->SetPoints({1, 2}, {3, 4});
  line->SetEndWidth(0.5);
  auto* circle = BlockAddCircle(model, {5, 6}, 7);
  // These two properties come back below as startAngle and clockwise.
  circle->SetProp(5208, GxPropValue::Double(1));
  circle->SetProp(5209, GxPropValue::Bool(true));
  // The negative sweep shows that the direction of the arc is stored, not just its size.
  BlockAddArc(model, {1, 1}, 2, 0.5, -1.5)->SetSector(true);
  BlockAddEllipse(model, {0, 0}, 3, 1, 0.25, 0.5, 2);
  BlockAddXline(model, {9, 9}, 1, true);
  auto* point = Add<GxDbPoint>();
  point->SetPosition({4, 4});
  point->SetTextXData(u"link-7");

  // The first call has no buffer and only asks for the size; the second fills a buffer of exactly
  // that size and must return the same number.
  const std::int64_t size = d.SaveToMem(nullptr, 0);
  ASSERT_GT(size, 0);
  std::vector<std::uint8_t> image(static_cast<std::size_t>(size));
  ASSERT_EQ(d.SaveToMem(image.data(), size), size);

  GxDrawing back;
  std::u16string message;
  ASSERT_TRUE(back.LoadFromMem(image.data(), image.size(), &message)) << CQvStr::ToUtf8(message);
  GxDbEntity* e = back.ModelSpace()->FirstEntity();
  auto* l = dynamic_cast<GxDbLine*>(e);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->End(), (CGePoint{3, 4}));
  EXPECT_EQ(l->endWidth, 0.5);
  // The assignment inside the cast moves e forward, so the order of these blocks must match the
  // order of creation. The assertion after each cast stops the test before a wrong kind is
  // dereferenced.
  auto* c = dynamic_cast<GxDbCircle*>(e = GxDbBlock::NextOf(e));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->radius, 7);
  EXPECT_EQ(c->startAngle, 1);
  EXPECT_EQ(c->clockwise, 1);
  auto* a = dynamic_cast<GxDbArc*>(e = GxDbBlock::NextOf(e));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->sweep, -1.5);
  EXPECT_EQ(a->sector, 1);
  auto* el = dynamic_cast<GxDbEllipse*>(e = GxDbBlock::NextOf(e));
  ASSERT_NE(el, nullptr);
  EXPECT_EQ(el->sweep, 2);
  // A sweep of 2 is less than a full turn, so the ellipse must come back open.
  EXPECT_FALSE(el->flags & gx::kEntClosed);
  auto* x = dynamic_cast<GxDbXline*>(e = GxDbBlock::NextOf(e));
  ASSERT_NE(x, nullptr);
  EXPECT_TRUE(x->IsRay());
  auto* p = dynamic_cast<GxDbPoint*>(e = GxDbBlock::NextOf(e));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Position(), (CGePoint{4, 4}));
  ASSERT_NE(p->XData(), nullptr);
  // Nothing may follow the sixth entity.
  EXPECT_EQ(GxDbBlock::NextOf(e), nullptr);
}

TEST_F(EntityTest, SelectionSplitReplacesLinesCirclesAndArcsInOneUndoStep) {
  auto* line = Add<GxDbLine>();
  line->SetPoints({0, 0}, {6, 0});
  auto* circle = BlockAddCircle(model, {0, 0}, 1);
  auto* xline = BlockAddXline(model, {0, 0}, 0, false);
  // The casts give the list a single element type, which the loop needs to deduce it.
  for (GxDbEntity* e : {static_cast<GxDbEntity*>(line), static_cast<GxDbEntity*>(circle),
                        static_cast<GxDbEntity*>(xline)}) {
    e->UpdateExtents();
    model->SelectEntity(e, true);
  }
  // The group joins the creation of the pieces and the erasing of their sources, so that a single
  // Undo below reverts both.
  d.Undo().BeginGroup();
  EXPECT_EQ(model->SelSplit(3), 2);  // the construction line does not split
  d.Undo().EndGroup();
  EXPECT_TRUE(line->IsErased());
  EXPECT_TRUE(circle->IsErased());
  EXPECT_FALSE(xline->IsErased());
  // The construction line remains, and the line and the circle have become three pieces each.
  EXPECT_EQ(model->CountEntities(), 1 + 3 + 3);  // erased sources are not counted
  ASSERT_TRUE(d.Undo().Undo());
  EXPECT_FALSE(line->IsErased());
  int shown = 0;
  // This walk also visits erased entities, so they are filtered by hand. After the undo the three
  // originals must be the only ones shown.
  for (GxDbEntity* e = model->FirstEntity(); e; e = GxDbBlock::NextOf(e)) shown += e->IsErased() ? 0 : 1;
  EXPECT_EQ(shown, 3);
}

TEST_F(EntityTest, SelectionMoveIsUndoneForEveryKind) {
  std::vector<GxDbEntity*> all = {Add<GxDbLine>(), Add<GxDbCircle>(), Add<GxDbArc>(),
                                  Add<GxDbEllipse>(), Add<GxDbXline>(), Add<GxDbPoint>()};
  // Saved records stand in for a field-by-field comparison, which lets one loop cover all six
  // kinds.
  std::vector<std::vector<std::uint8_t>> before;
  for (GxDbEntity* e : all) {
    e->UpdateExtents();
    model->SelectEntity(e, true);
    before.push_back(OwnRecord(*e));
  }
  d.Undo().BeginGroup();
  model->SelMove({2.5, -1}, false, false);
  d.Undo().EndGroup();
  // Each record must really have changed, or the equality after the undo would prove nothing.
  for (std::size_t i = 0; i < all.size(); ++i) EXPECT_NE(OwnRecord(*all[i]), before[i]) << i;
  ASSERT_TRUE(d.Undo().Undo());
  for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(OwnRecord(*all[i]), before[i]) << i;
}

}  // namespace

namespace {

TEST_F(EntityTest, ReverseTurnsTheDirectionOfTravelOfEachKind) {
  auto* line = static_cast<GxDbLine*>(model->NewEntity(gx::kTypeLine));
  ASSERT_TRUE(line->SetPoints({0, 0}, {10, 0}));
  GxDbArc* arc = BlockAddArc(model, {0, 0}, 5, 0.0, ge::kPi / 2);
  GxDbCircle* circle = BlockAddCircle(model, {0, 0}, 5);
  ASSERT_NE(arc, nullptr);
  ASSERT_NE(circle, nullptr);

  ASSERT_TRUE(model->ReverseEntity(line));
  EXPECT_EQ(line->x1, 10.0);
  EXPECT_EQ(line->x2, 0.0);

  ASSERT_TRUE(model->ReverseEntity(arc));
  // The reversed arc starts at the old end, 0 + 90 degrees, and sweeps back by the same amount, so
  // it covers the same curve.
  EXPECT_NEAR(arc->start, ge::kPi / 2, 1e-12);
  EXPECT_NEAR(arc->sweep, -ge::kPi / 2, 1e-12);

  // A full circle has no end points to swap, so its direction flag is what must flip. The check is
  // relative and does not depend on the default direction.
  const bool wasClockwise = circle->clockwise != 0;
  ASSERT_TRUE(model->ReverseEntity(circle));
  EXPECT_NE(circle->clockwise != 0, wasClockwise);

  // Kinds without a direction of travel are refused.
  EXPECT_FALSE(model->ReverseEntity(model->NewEntity(gx::kTypeXline)));
  EXPECT_FALSE(model->ReverseEntity(nullptr));
}

}  // namespace
