/*
 * Exercises the 3D face end to end: painting, file record, property rows, grips, snapping, picking
 * and transforms. A test builds a face in the fixture's model block through BlockAddFace, changes
 * or reloads it, then checks its corners, rows or painted runs. The face type is registered before
 * a test body runs, because the load test creates its face from the type code alone. Painted
 * output is read back through a helper that copies the runs out of a temporary buffer.
 */
#include "engine/entities/face3d.h"

#include <gtest/gtest.h>

#include "engine/database/paint_buf.h"
#include "engine/entities/entity_test_support.h"

namespace {

using FaceCorner = GxDbFace::Corner;

class FaceTest : public EntityTest {
 protected:
  void SetUp() override {
    EntityTest::SetUp();
    RegisterFaceEntity();
  }
  GxDbFace* Quad(std::uint8_t edges = 0) {
    // The z values 0 to 3 differ by corner, so a transform that touched z or mixed up corners
    // would show.
    const FaceCorner c[4] = {{0, 0, 0}, {10, 0, 1}, {10, 10, 2}, {0, 10, 3}};
    return BlockAddFace(model, edges, c, 4);
  }
  GxDbFace* Triangle() {
    const FaceCorner c[3] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
    return BlockAddFace(model, 0, c, 3);
  }
  static std::vector<std::vector<CGePoint>> Runs(const GxDbFace& f, std::vector<std::uint8_t>* flags = nullptr) {
    GxPaintBuf buf;
    f.Tessellate(buf);
    std::vector<std::vector<CGePoint>> out;
    buf.ForEachRun([&](const CGePoint* p, std::int32_t n, std::uint8_t fl) {
      // The points are copied because buf, which owns them, ends with this call.
      out.emplace_back(p, p + n);
      if (flags) flags->push_back(fl);
    });
    return out;
  }
};

TEST_F(FaceTest, HiddenEdgesAreNotDrawn) {
  // 5 is binary 0101, so bits 0 and 2 hide the edges 0-1 and 2-3, leaving the runs 1-2 and 3-0.
  GxDbFace* f = Quad(5);  // edges 1 and 3 hidden
  const auto runs = Runs(*f);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0], (std::vector<CGePoint>{{10, 0}, {10, 10}}));
  EXPECT_EQ(runs[1], (std::vector<CGePoint>{{0, 10}, {0, 0}}));
  GxPropValue v;
  const std::pair<int, bool> visible[] = {{6293, false}, {6294, true}, {6295, false}, {6296, true}};
  for (auto [id, on] : visible) {
    ASSERT_EQ(f->GetProp(id, v), 1);
    EXPECT_EQ(v.b, on) << id;
  }
  f->edgeFlags = 0xF;
  EXPECT_TRUE(Runs(*f).empty());
  f->flags |= gx::kEntFilled;
  std::vector<std::uint8_t> flags;
  const auto filled = Runs(*f, &flags);
  ASSERT_EQ(filled.size(), 1u);
  EXPECT_EQ(filled[0].size(), 4u);
  EXPECT_EQ(flags[0], 7);
}

TEST_F(FaceTest, ThreeCornersFromAFileAndTheirRows) {
  GxDbFace* t = Triangle();
  EXPECT_EQ(t->corners[3], t->corners[2]);
  CQvStream out;
  out.OpenMemoryWrite();
  ASSERT_TRUE(t->SaveData(out));
  // Four corners of three doubles take 96 bytes; a triangle stores its repeated corner too, so its
  // record is as long as a quad's.
  EXPECT_EQ(OwnRecord(*t).size(), 1u + 96);
  EXPECT_EQ(OwnRecord(*Quad()).size(), 1u + 96);
  std::vector<std::uint8_t> bytes = out.TakeMemory();
  auto* back = static_cast<GxDbFace*>(model->NewEntity(gx::kTypeFace));
  CQvStream in;
  in.OpenMemoryRead(bytes.data(), bytes.size());
  in.SetVersion(gx::kFileVersion);
  ASSERT_TRUE(back->LoadData(in));
  EXPECT_EQ(back->cornerCount, 3);
  EXPECT_EQ(back->GetPropCount(), 13);
  const auto runs = Runs(*back);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[2], (std::vector<CGePoint>{{0, 10}, {0, 0}}));  // edge 3 closes to corner 0
  GxPropRow row;
  ASSERT_TRUE(back->GetPropRow(10, row));
  EXPECT_EQ(row.id, 6293);
  EXPECT_FALSE(back->GetPropRow(13, row));
  // A text edit of corner 3 leaves the count alone.
  ASSERT_TRUE(back->PropFromText(6290, u"7"));
  EXPECT_EQ(back->cornerCount, 3);
}

TEST_F(FaceTest, CornerPropertiesFollowTheCount) {
  GxDbFace* t = Triangle();
  EXPECT_EQ(t->SetProp(6290, GxPropValue::Double(99)), 1);  // no corner 3 to set
  EXPECT_EQ(t->corners[3].x, 0);
  EXPECT_EQ(t->SetProp(6287, GxPropValue::Double(4)), 1);  // corner 2 and its copy
  EXPECT_EQ(t->corners[2].x, 4);
  EXPECT_EQ(t->corners[3].x, 4);
  // Only the low four bits are kept, one per edge: 0x35 becomes 5.
  EXPECT_EQ(t->SetProp(6297, GxPropValue::Int(0x35)), 1);
  EXPECT_EQ(t->edgeFlags, 5);
  GxGrip g;
  EXPECT_FALSE(t->GetGrip(3, g));
  // A triangle offers no grip 3 but still accepts a move of it, which changes only the stored copy
  // until corner 2 is moved.
  EXPECT_TRUE(t->PutGrip(3, {8, 8}, 0, 1));
  EXPECT_EQ(t->corners[3].Point(), CGePoint(8, 8));
  EXPECT_TRUE(t->PutGrip(2, {1, 9}, 0, 1));  // a final move of corner 2 copies it to 3
  EXPECT_EQ(t->corners[3], t->corners[2]);
}

TEST_F(FaceTest, EndpointSnapCountsZ) {
  // Corners 0 and 1 are both 1 from the cursor in plan, but z 5 puts corner 1 about 5.1 away in
  // space.
  const FaceCorner c[3] = {{1, 0, 0}, {0, 1, 5}, {3, 3, 0}};
  GxDbFace* f = BlockAddFace(model, 0, c, 3);
  GxOsnapQuery q;
  q.cursor = {0, 0};
  q.modes = 2;
  ASSERT_TRUE(f->GetSnapPoints(q));
  EXPECT_EQ(q.point, CGePoint(1, 0));
  q.modes = 16;
  EXPECT_FALSE(f->GetSnapPoints(q));
}

TEST_F(FaceTest, ExtentsHitsAndTransforms) {
  GxDbFace* f = Quad(0xF);
  EXPECT_EQ(f->extents, (GxExtents{0, 0, 10, 10}));
  EXPECT_TRUE(f->HitTest({-1, -1, 11, 11}, false, false));
  EXPECT_FALSE(f->HitTest({4, 4, 6, 6}, true, false));  // inside, crossing no edge
  EXPECT_TRUE(f->HitTest({9, 4, 11, 6}, true, false));  // hidden edges still pick
  // A quarter turn takes corner 1 from (10, 0) to (0, 10) and leaves its z at 1.
  f->Rotate({0, 0}, M_PI / 2);
  EXPECT_NEAR(f->corners[1].x, 0, 1e-12);
  EXPECT_NEAR(f->corners[1].y, 10, 1e-12);
  EXPECT_EQ(f->corners[1].z, 1);
  f->Mirror({0, 0}, {0, 1});
  EXPECT_NEAR(f->corners[2].x, 10, 1e-12);
  f->Scale({0, 0}, 2, 3);
  EXPECT_NEAR(f->corners[1].y, 30, 1e-12);
  std::uint8_t geom[GxDbFace::kGeomSize];
  ASSERT_TRUE(f->GetGeom(geom));
  f->Move({1, 1});
  EXPECT_NEAR(f->corners[0].x, 1, 1e-12);
  ASSERT_TRUE(f->SetGeom(geom));
  EXPECT_NEAR(f->corners[0].x, 0, 1e-12);
}

}  // namespace
