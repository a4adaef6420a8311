// A polyline whose vertices came in as one array keeps them as plain values until a
// vertex object is asked for: every answer must be the one the vertex list gives.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/database/block.h"
#include "engine/database/paint_buf.h"
#include "engine/database/undo.h"
#include "engine/entities/polyline.h"
#include "engine/entities/polyline_test_support.h"

namespace {

// Doubles compared by their bits: "the same" means to the last bit, NaN included.
using Bits = std::vector<std::uint64_t>;
// Copying the bytes with memcpy gives the exact bit pattern, so 0.0 and -0.0 count as different
// while a NaN equals another NaN with the same bits. Flags, counts and bools passed in are first
// converted to double.
void Put(Bits& out, double v) {
  std::uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  out.push_back(b);
}

struct Contour {
  const char* name;
  bool closed;
  int fitType;
  // Three doubles per vertex, x, y and bulge, so the size must be a multiple of 3: Build divides
  // by 3 to get the vertex count.
  std::vector<double> xyBulge;
};

// The order matters: VerticesAfterObjectsExistAreObjectsInOrder takes the entry at index 1 and
// relies on its four vertices.
const std::vector<Contour>& Contours() {
  static const std::vector<Contour> all = {
      {"open straight run", false, 0, {0, 0, 0, 10, 0, 0, 10, 5, 0, 3.5, 7.25, 0}},
      {"closed with arcs both ways", true, 0, {0, 0, 0.5, 10, 0, 0, 10, 10, -0.25, 0, 10, 0}},
      {"full circle as two halves", true, 0, {1.5, 2, 1, 3.5, 2, 1}},
      {"open with a last bulge", false, 0, {-3, 1, 0.1, 4, -2, -0.9, 8, 8, 0.3}},
      {"closed straight outline", true, 0, {0.1, 0.2, 0, 7.3, 0.2, 0, 7.3, 4.9, 0, 0.1, 4.9, 0}},
      {"spline fit", false, 99, {0, 0, 0, 3, 4, 0, 6, 0, 0, 9, 4, 0}},
  };
  return all;
}

class PolylineCompactTest : public PolylineTest {
 protected:
  // As the host builds a contour: a polyline being built, its vertices, the end.
  GxDbPolyline* Build(const Contour& c, bool asArray) {
    GxDbPolyline* p = BlockAddPolyline(model, c.fitType, c.closed, nullptr);
    const std::size_t n = c.xyBulge.size() / 3;
    if (asArray) {
      EXPECT_EQ(p->AppendVertices(c.xyBulge.data(), n), n);
    } else {
      // Vertex i starts at 3 * i: in the second contour vertex 2 reads elements 6, 7 and 8, which
      // are the point (10, 10) and the bulge -0.25.
      for (std::size_t i = 0; i < n; ++i) p->AddVertex({c.xyBulge[3 * i], c.xyBulge[3 * i + 1]}, c.xyBulge[3 * i + 2]);
    }
    FinishPolyline(p);
    return p;
  }

  // Reads the stored box and does not measure, so an operation that changes the shape calls
  // UpdateExtents before this.
  static Bits Extents(GxDbPolyline& p) {
    Bits out;
    for (double v : {p.extents.xMin, p.extents.yMin, p.extents.xMax, p.extents.yMax, p.extSize}) Put(out, v);
    return out;
  }
  static Bits Measures(GxDbPolyline& p) {
    Bits out;
    for (double v : {p.Length(), p.Area(), p.IsClockwise() ? 1.0 : 0.0}) Put(out, v);
    return out;
  }
  static Bits Tessellated(GxDbPolyline& p) {
    GxPaintBuf buf;
    buf.Reset();
    // Both forms need the same resolution, since the number of points on a curve depends on it.
    buf.curveRes = 16;
    p.Tessellate(buf);
    Bits out;
    for (std::int32_t i = 0; i < buf.pointCount; ++i) {
      Put(out, buf.points[static_cast<std::size_t>(i)].x);
      Put(out, buf.points[static_cast<std::size_t>(i)].y);
    }
    // The run count is kept too, so the same points split into different runs do not pass as
    // equal.
    Put(out, buf.runCount);
    return out;
  }
  static Bits HitTests(GxDbPolyline& p) {
    Bits out;
    for (const GxExtents& r : {GxExtents{-1, -1, 1, 1}, GxExtents{4, -1, 5, 1}, GxExtents{4, 4, 5, 5},
                               GxExtents{-100, -100, 100, 100}, GxExtents{9.5, 2, 10.5, 3}})
      for (int mode = 0; mode < 4; ++mode) Put(out, p.HitTest(r, mode & 1, mode & 2));
    Put(out, p.ContainsPoint({5, 4}));
    return out;
  }
  // Every field a vertex object holds, in list order.
  static Bits VertexFields(GxDbPolyline& p) {
    // Walking the list through First makes a compact polyline build its vertex objects, so it is
    // no longer compact afterwards.
    Bits out;
    for (const GxVertex* v = p.First(); v; v = v->NextVertex()) {
      for (double f : {v->x, v->y, v->z, v->value, v->startWidth, v->endWidth}) Put(out, f);
      Put(out, v->flags);
      Put(out, v->userValue);
      Put(out, v->owner == &p);
    }
    Put(out, p.CurrentVertex() == p.Last());
    Put(out, p.VertexList().Count());
    return out;
  }
  // The record after the entity's key, which tells two entities apart.
  static Bits Record(GxDbPolyline& p) {
    const std::vector<std::uint8_t> bytes = Bytes(p);
    // Skips the eight bytes of the key and widens each remaining byte to one element, so a
    // mismatch points at a byte offset.
    return Bits(bytes.begin() + sizeof(std::int64_t), bytes.end());
  }
  Bits Everything(GxDbPolyline& p) {
    Bits out;
    // VertexFields must stay last. A braced list is evaluated from left to right, so the other
    // answers are taken before this call turns compact values into objects.
    for (const Bits& part : {Extents(p), Measures(p), Record(p), Tessellated(p), HitTests(p), VertexFields(p)})
      out.insert(out.end(), part.begin(), part.end());
    return out;
  }
};

struct Operation {
  const char* name;
  std::function<Bits(GxDbPolyline&)> run;
};

TEST_F(PolylineCompactTest, EveryAnswerMatchesTheVertexListToTheBit) {
  const std::vector<Operation> operations = {
      {"extents", [](GxDbPolyline& p) { return Extents(p); }},
      {"length, area and sense", [](GxDbPolyline& p) { return Measures(p); }},
      {"saved record", [](GxDbPolyline& p) { return Record(p); }},
      {"tessellation", [](GxDbPolyline& p) { return Tessellated(p); }},
      {"hit tests", [](GxDbPolyline& p) { return HitTests(p); }},
      {"vertex points",
       [](GxDbPolyline& p) {
         Bits out;
         for (const CGePoint& q : p.VertexPoints()) {
           Put(out, q.x);
           Put(out, q.y);
         }
         return out;
       }},
      {"extents again",
       [](GxDbPolyline& p) {
         p.UpdateExtents();
         return Extents(p);
       }},
      {"vertex fields", [](GxDbPolyline& p) { return VertexFields(p); }},
      {"vertex at 2",
       [](GxDbPolyline& p) {
         Bits out;
         // The index counts from zero, so the two-vertex circle has no vertex 2; the result is
         // then empty, and it matches only if both forms return null.
         const GxVertex* v = p.GetVertexAt(2);
         if (v)
           for (double f : {v->x, v->y, v->value}) Put(out, f);
         return out;
       }},
      {"clone",
       [this](GxDbPolyline& p) {
         auto* c = static_cast<GxDbPolyline*>(p.CloneTo(model));
         // The block takes ownership of the clone here, and the raw pointer stays usable because
         // the block keeps the entity.
         model->AppendEntity(std::unique_ptr<GxDbEntity>(c));
         c->UpdateExtents();
         return Everything(*c);
       }},
      {"reloaded", [this](GxDbPolyline& p) { return Everything(*Reload(p)); }},
      {"move",
       [this](GxDbPolyline& p) {
         p.Move({2.5, -1.25});
         p.UpdateExtents();
         return Everything(p);
       }},
      {"reverse and its undo",
       [this](GxDbPolyline& p) {
         // The group makes the reversal one undo step, so the single Undo call below takes back
         // all of it.
         d.Undo().BeginGroup();
         p.Reverse();
         d.Undo().EndGroup();
         p.UpdateExtents();
         Bits out = Everything(p);
         EXPECT_TRUE(d.Undo().Undo());
         // Extents are not updated after the undo, so this also compares the stored box that the
         // undo leaves behind.
         const Bits undone = Everything(p);
         out.insert(out.end(), undone.begin(), undone.end());
         return out;
       }},
      {"append one more",
       [this](GxDbPolyline& p) {
         const double more[] = {-2, -2, 0.2};
         // The second argument counts vertices, not doubles: three doubles make one vertex.
         p.AppendVertices(more, 1);
         p.UpdateExtents();
         return Everything(p);
       }},
  };
  for (const Contour& c : Contours()) {
    for (const Operation& op : operations) {
      SCOPED_TRACE(std::string(c.name) + ": " + op.name);
      // A fresh pair is built for each operation, because some operations change the polyline and
      // others turn its values into objects.
      GxDbPolyline* list = Build(c, false);
      GxDbPolyline* compact = Build(c, true);
      // These two checks keep the comparison meaningful: if both polylines held the same form,
      // equal answers would prove nothing.
      ASSERT_FALSE(list->IsCompact());
      ASSERT_TRUE(compact->IsCompact());
      EXPECT_EQ(op.run(*compact), op.run(*list));
    }
  }
}

TEST_F(PolylineCompactTest, TheOpenRoadMakesNoVertexObjects) {
  for (const Contour& c : Contours()) {
    SCOPED_TRACE(c.name);
    GxDbPolyline* p = Build(c, true);
    EXPECT_EQ(p->Count(), c.xyBulge.size() / 3);
    // The results are dropped on purpose. These calls matter only for what they leave behind,
    // which the IsCompact checks below look at.
    Extents(*p);
    Measures(*p);
    Tessellated(*p);
    Record(*p);
    HitTests(*p);
    model->UpdateExtents();
    auto* clone = static_cast<GxDbPolyline*>(p->CloneTo(model));
    model->AppendEntity(std::unique_ptr<GxDbEntity>(clone));
    EXPECT_TRUE(p->IsCompact());
    EXPECT_TRUE(clone->IsCompact());
    // The first reader of the list turns the values into objects, once.
    GxVertex* first = p->First();
    EXPECT_FALSE(p->IsCompact());
    // The same pointer on a second call shows that the objects are kept and not built again, so
    // callers may hold on to a vertex between reads.
    EXPECT_EQ(p->First(), first);
    EXPECT_EQ(p->VertexList().Count(), p->Count());
  }
}

TEST_F(PolylineCompactTest, VerticesAfterObjectsExistAreObjectsInOrder) {
  const Contour& c = Contours()[1];
  GxDbPolyline* p = Build(c, true);
  // Called only for its effect: it turns the four values into objects before the append.
  p->First();
  const double more[] = {-1, 5, 0.25, -2, 6, 0};
  ASSERT_EQ(p->AppendVertices(more, 2), 2u);
  EXPECT_FALSE(p->IsCompact());
  // Four vertices from the contour and two appended ones, so the new ones sit at indices 4 and 5.
  ASSERT_EQ(p->Count(), 6u);
  EXPECT_EQ(p->GetVertexAt(4)->Point(), CGePoint(-1, 5));
  EXPECT_EQ(p->GetVertexAt(4)->value, 0.25);
  EXPECT_EQ(p->Last()->Point(), CGePoint(-2, 6));
  EXPECT_EQ(p->CurrentVertex(), p->Last());
}

}  // namespace
