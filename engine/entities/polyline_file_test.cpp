// Polylines through the native file: a drawing larger than the stream's file block
// written, read and written again, and the vertex handles of what was read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <vector>

#include "engine/core/object_registry.h"
#include "engine/database/block.h"
#include "engine/database/paint_buf.h"
#include "engine/entities/polyline_test_support.h"
#include "platform/core/text.h"

namespace {

namespace fs = std::filesystem;

std::vector<char> ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

class PolylineFileTest : public PolylineTest {
 protected:
  void TearDown() override {
    std::error_code ec;
    for (const fs::path& p : m_files) fs::remove(p, ec);
  }
  fs::path Temp(const char* name) {
    m_files.push_back(fs::temp_directory_path() / (std::to_string(::getpid()) + "_" + name));
    return m_files.back();
  }
  static std::u16string Wide(const fs::path& p) { return platform::Utf8ToUtf16Lossy(p.string()); }

  std::vector<fs::path> m_files;
};

TEST_F(PolylineFileTest, ThousandsOfPolylinesRoundTripByteIdenticallyWithTheirVertices) {
  // Bulged, widened, open and closed contours: some 1.5 MB, several file blocks.
  for (int i = 0; i < 4000; ++i) {
    GxDbPolyline* p = NewPline();
    const double x = (i % 50) * 3.0, y = (i / 50) * 3.0;
    const double w = i % 5 == 0 ? 0.1 * (i % 3) : 0.0;
    for (int k = 0; k < 8 + i % 9; ++k)
      p->AddVertex({x + 0.2 * k, y + (k % 2) * 0.7}, k % 3 == 0 ? 0.4 - 0.05 * (i % 7) : 0.0, w, w * 2);
    p->SetClosed(i % 2 == 0);
    p->UpdateExtents();
  }
  const fs::path first = Temp("first.vxl");
  const fs::path second = Temp("second.vxl");
  ASSERT_TRUE(d.SaveFile(Wide(first), nullptr, 0));
  GxDrawing loaded;
  loaded.InitNew();
  std::u16string message;
  ASSERT_TRUE(loaded.LoadFile(Wide(first), &message)) << platform::Utf16ToUtf8Lossy(message);
  ASSERT_TRUE(loaded.SaveFile(Wide(second), nullptr, 0));
  const std::vector<char> bytes = ReadAll(first);
  EXPECT_GT(bytes.size(), 1000000u);
  EXPECT_EQ(ReadAll(second), bytes);

  int polylines = 0;
  const GxDbEntity* e = loaded.ModelSpace()->FirstEntity();
  for (const GxDbEntity* o = model->FirstEntity(); o; o = GxDbBlock::NextOf(o), e = GxDbBlock::NextOf(e)) {
    ASSERT_NE(e, nullptr);
    const auto* a = static_cast<const GxDbPolyline*>(o);
    const auto* b = static_cast<const GxDbPolyline*>(e);
    ASSERT_EQ(a->Count(), b->Count());
    EXPECT_EQ(a->extents.xMin, b->extents.xMin);
    EXPECT_EQ(a->extents.yMax, b->extents.yMax);
    const GxVertex* v = a->First();
    for (const GxVertex* u = b->First(); u; u = u->NextVertex(), v = v->NextVertex()) {
      ASSERT_EQ(u->Point(), v->Point());
      ASSERT_EQ(u->value, v->value);
      ASSERT_EQ(u->endWidth, v->endWidth);
      ASSERT_TRUE(gx::IsValidHandle(gx::ObjectKind::kVertex, u));
    }
    ++polylines;
  }
  EXPECT_EQ(polylines, 4000);
}

// A host holds handles of every vertex and entity of a drawing, read from a file or
// built vertex by vertex, when the drawing closes: each one is refused afterwards, the
// vertex slots are all given back, and the next drawing's objects, made in the same
// slots, get handles of their own.
TEST_F(PolylineFileTest, HandlesHeldWhenADrawingClosesAreRefused) {
  for (int i = 0; i < 700; ++i) {  // more polylines and vertices than one batch of the close
    GxDbPolyline* p = NewPline();
    for (int k = 0; k < 3 + i % 11; ++k) p->AddVertex({i + 0.1 * k, (k % 2) * 0.5}, k % 3 == 0 ? 0.3 : 0.0);
    p->SetClosed(i % 2 == 0);
    p->UpdateExtents();
  }
  const fs::path file = Temp("close.vxl");
  ASSERT_TRUE(d.SaveFile(Wide(file), nullptr, 0));
  const std::size_t liveVertices = gx::LiveCount(gx::ObjectKind::kVertex);
  const std::size_t liveEntities = gx::LiveCount(gx::ObjectKind::kEntity);
  for (const bool read : {true, false}) {
    SCOPED_TRACE(read ? "read from the file" : "built vertex by vertex");
    auto other = std::make_unique<GxDrawing>();
    other->InitNew();
    if (read) {
      ASSERT_TRUE(other->LoadFile(Wide(file)));
    } else {
      for (const GxDbEntity* e = d.ModelSpace()->FirstEntity(); e; e = GxDbBlock::NextOf(e))
        ASSERT_NE(e->CopyTo(other->ModelSpace()), nullptr);
    }
    std::vector<void*> vertices, entities;
    for (const GxDbEntity* e = other->ModelSpace()->FirstEntity(); e; e = GxDbBlock::NextOf(e)) {
      entities.push_back(gx::HandleOf(static_cast<const CQvObject*>(e)));
      for (const GxVertex* v = static_cast<const GxDbPolyline*>(e)->First(); v; v = v->NextVertex())
        vertices.push_back(gx::HandleOf(gx::ObjectKind::kVertex, static_cast<const CQvObject*>(v)));
    }
    ASSERT_EQ(entities.size(), 700u);
    ASSERT_GT(vertices.size(), 4000u);
    for (void* h : vertices) ASSERT_NE(gx::ResolveHandle(gx::ObjectKind::kVertex, h), nullptr);
    other.reset();
    for (void* h : vertices) ASSERT_EQ(gx::ResolveHandle(gx::ObjectKind::kVertex, h), nullptr);
    for (void* h : entities) ASSERT_EQ(gx::ResolveHandle(gx::ObjectKind::kEntity, h), nullptr);
    EXPECT_EQ(gx::LiveCount(gx::ObjectKind::kVertex), liveVertices);
    EXPECT_EQ(gx::LiveCount(gx::ObjectKind::kEntity), liveEntities);
    // The freed slots serve the next drawing; the old handles still name nothing.
    GxDrawing next;
    next.InitNew();
    ASSERT_TRUE(next.LoadFile(Wide(file)));
    for (void* h : vertices) ASSERT_EQ(gx::ResolveHandle(gx::ObjectKind::kVertex, h), nullptr);
    for (void* h : entities) ASSERT_EQ(gx::ResolveHandle(gx::ObjectKind::kEntity, h), nullptr);
  }
}

// A polyline read from a file gives its vertices back whole when the drawing closes,
// unless its list changed since: whatever was done to the list, exactly the vertices
// it holds go, and a vertex taken over by a polyline of another drawing stays.
TEST_F(PolylineFileTest, AReadPolylineWhoseVerticesChangedFreesJustWhatItHolds) {
  GxDbPolyline* source = NewPline();
  for (int k = 0; k < 6; ++k) source->AddVertex({1.0 * k, 0.5 * (k % 2)}, k % 2 ? 0.25 : 0.0);
  source->UpdateExtents();
  const fs::path file = Temp("changed.vxl");
  ASSERT_TRUE(d.SaveFile(Wide(file), nullptr, 0));
  GxDbPolyline* keeper = NewPline();  // in the drawing that stays open
  keeper->AddVertex({-5, -5});

  // Moves `v` from the closing polyline's list into the keeper's.
  const auto moveToKeeper = [keeper](GxDbPolyline* p, GxVertex* v) {
    std::unique_ptr<CQvObject> taken = p->VertexList().Detach(v);
    ASSERT_NE(taken, nullptr);
    v->owner = keeper;
    keeper->VertexList().Append(std::move(taken));
  };
  struct Case {
    const char* what;
    void (*change)(GxDbPolyline* p, const decltype(moveToKeeper)& move);
  };
  const Case cases[] = {
      {"unchanged", [](GxDbPolyline*, const decltype(moveToKeeper)&) {}},
      {"reversed", [](GxDbPolyline* p, const decltype(moveToKeeper)&) { p->VertexList().Reverse(); }},
      {"a vertex added", [](GxDbPolyline* p, const decltype(moveToKeeper)&) { p->AddVertex({9, 9}); }},
      {"a middle vertex deleted", [](GxDbPolyline* p, const decltype(moveToKeeper)&) { p->DeleteVertex(p->GetVertexAt(2)); }},
      {"the last vertex taken over", [](GxDbPolyline* p, const decltype(moveToKeeper)& move) { move(p, p->Last()); }},
      {"a middle vertex taken over and one added in its place",
       [](GxDbPolyline* p, const decltype(moveToKeeper)& move) {
         GxVertex* next = p->GetVertexAt(3);
         move(p, p->GetVertexAt(2));
         p->InsertVertex(next, {7, 7});
       }},
      {"all taken over", [](GxDbPolyline* p, const decltype(moveToKeeper)& move) {
         while (p->First()) move(p, p->First());
       }},
      {"cleared and built again", [](GxDbPolyline* p, const decltype(moveToKeeper)&) {
         p->Clear();
         p->AddVertex({1, 1});
         p->AddVertex({2, 2});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t keptBefore = keeper->VertexList().Count();
    const std::size_t liveBefore = gx::LiveCount(gx::ObjectKind::kVertex);
    std::vector<void*> held;
    {
      GxDrawing closing;
      closing.InitNew();
      ASSERT_TRUE(closing.LoadFile(Wide(file)));
      auto* p = static_cast<GxDbPolyline*>(closing.ModelSpace()->FirstEntity());
      ASSERT_EQ(p->VertexList().Count(), 6u);
      c.change(p, moveToKeeper);
      for (const CQvObject* v = p->VertexList().Head(); v; v = v->Next())
        held.push_back(gx::HandleOf(gx::ObjectKind::kVertex, v));
    }
    for (void* h : held) EXPECT_EQ(gx::ResolveHandle(gx::ObjectKind::kVertex, h), nullptr);
    // Whatever the keeper took over lives on, in use and readable.
    const std::size_t kept = keeper->VertexList().Count();
    EXPECT_EQ(gx::LiveCount(gx::ObjectKind::kVertex), liveBefore + (kept - keptBefore));
    for (const CQvObject* v = keeper->VertexList().Head(); v; v = v->Next()) {
      void* h = gx::HandleOf(gx::ObjectKind::kVertex, v);
      ASSERT_EQ(gx::ResolveHandle(gx::ObjectKind::kVertex, h), v);
      EXPECT_GE(static_cast<const GxVertex*>(v)->x, -5.0);
    }
  }
}

TEST_F(PolylineFileTest, VerticesOfADeletedPolylineAreRefusedAsHandles) {
  GxDbPolyline* p = NewPline();
  std::vector<const void*> handles;
  for (int k = 0; k < 5; ++k) handles.push_back(p->AddVertex({1.0 * k, 0}));
  const std::size_t live = gx::LiveCount(gx::ObjectKind::kVertex);
  for (const void* h : handles) EXPECT_TRUE(gx::IsValidHandle(gx::ObjectKind::kVertex, h));
  EXPECT_FALSE(gx::IsValidHandle(gx::ObjectKind::kEntity, handles[0]));
  p->DeleteVertex(p->Last());
  EXPECT_FALSE(gx::IsLive(gx::ObjectKind::kVertex, handles[4]));
  p->Clear();
  for (const void* h : handles) EXPECT_FALSE(gx::IsLive(gx::ObjectKind::kVertex, h));
  EXPECT_EQ(gx::LiveCount(gx::ObjectKind::kVertex), live - 5);
}

// A read polyline whose vertices hold nothing but points and values keeps them as
// values until a vertex is asked for; widths or an elevation make vertex objects at
// once. Either way it writes the record it was read from, and its vertices are those
// it was written with.
TEST_F(PolylineFileTest, PlainReadVerticesStayValuesUntilAskedFor) {
  struct Case {
    const char* what;
    bool compact;
    void (*shape)(GxDbPolyline& p);
  } cases[] = {
      {"bulged and closed", true, [](GxDbPolyline& p) { p.SetClosed(true); }},
      {"a long bulged run", true, [](GxDbPolyline& p) {
         for (int k = 0; k < 200; ++k) p.AddVertex({6.0 + k, (k % 2) * 0.5}, k % 3 ? 0.1 : 0.0);
       }},
      {"straight and open", true, [](GxDbPolyline& p) {
         for (GxVertex* v = p.First(); v; v = v->NextVertex()) v->value = 0.0;
       }},
      {"round with one radius", true, [](GxDbPolyline& p) {
         p.fitType = 101;
         p.SetHasConstRadius(true);
         p.SetRoundRadius(0.75);
       }},
      {"a vertex with widths", false, [](GxDbPolyline& p) {
         p.Last()->startWidth = 0.2;
         p.Last()->endWidth = 0.3;
         p.plineFlags |= GxDbPolyline::kPlWidths;
       }},
      {"one constant width", false, [](GxDbPolyline& p) { p.SetConstantWidth(0.4); }},
      {"a vertex above the plane", false, [](GxDbPolyline& p) { p.First()->NextVertex()->z = 1.5; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GxDbPolyline* p = NewPline();
    const CGePoint pts[] = {{0, 0}, {4, 0}, {5, 2}, {1, 3}, {-1, 1}};
    for (int k = 0; k < 5; ++k) p->AddVertex(pts[k], k % 2 == 0 ? 0.5 - 0.3 * k : 0.0);
    c.shape(*p);
    p->UpdateExtents();
    const std::vector<std::uint8_t> written = Bytes(*p);

    GxDbPolyline* read = Reload(*p);
    EXPECT_EQ(read->IsCompact(), c.compact);
    EXPECT_EQ(read->Count(), p->Count());
    EXPECT_EQ(Bytes(*read), written) << "written again before a vertex was asked for";
    const GxVertex* v = p->First();
    for (const GxVertex* u = read->First(); u; u = u->NextVertex(), v = v->NextVertex()) {
      ASSERT_NE(v, nullptr);
      EXPECT_EQ(u->Point(), v->Point());
      EXPECT_EQ(u->z, v->z);
      EXPECT_EQ(u->value, v->value);
      EXPECT_EQ(u->startWidth, v->startWidth);
      EXPECT_EQ(u->endWidth, v->endWidth);
    }
    EXPECT_EQ(v, nullptr);
    EXPECT_FALSE(read->IsCompact());
    EXPECT_EQ(Bytes(*read), written) << "written again from its vertex objects";
  }
}

// A plain bulged polyline is measured as its record is read; the box in the record
// (stale here, as an older writer may leave it) is not taken, and polylines with
// widths or another fit are still measured after the load.
TEST_F(PolylineFileTest, ReadPolylinesCarryTheirMeasuresNotTheStoredBox) {
  struct Case {
    int fit;
    double width;
    bool closed;
  } cases[] = {{0, 0.0, true}, {0, 0.0, false}, {0, 0.5, true}, {101, 0.0, true}, {5, 0.0, false}};
  for (const Case& c : cases) {
    GxDbPolyline* p = NewPline();
    p->fitType = c.fit;
    const CGePoint pts[] = {{0, 0}, {4, 0}, {5, 2}, {1, 3}, {-1, 1}};
    for (int k = 0; k < 5; ++k) p->AddVertex(pts[k], c.fit == 0 && k % 2 == 0 ? 0.6 - 0.4 * k : 0.0);
    if (c.width > 0) p->SetConstantWidth(c.width);
    p->SetClosed(c.closed);
    p->UpdateExtents();
    const GxExtents box = p->extents;
    const double length = p->Length(), area = p->Area();
    p->extents = {-100, -100, 100, 100};  // what the record will say

    GxDbPolyline* read = Reload(*p);
    if (c.fit == 0 && c.width == 0.0) {
      EXPECT_FALSE(read->flags & gx::kEntChanged) << c.fit << " " << c.closed;
      EXPECT_EQ(read->extents, box) << c.closed;
      EXPECT_EQ(read->Length(), length) << c.closed;
      EXPECT_EQ(read->Area(), area) << c.closed;
      EXPECT_EQ(read->IsClockwise(), p->IsClockwise()) << c.closed;
      GxPaintBuf buf;
      read->Tessellate(buf);
      GxExtents drawn;
      ASSERT_TRUE(buf.GetExtents(drawn));
      EXPECT_EQ(read->extents, drawn);
    } else {
      EXPECT_TRUE(read->flags & gx::kEntChanged) << c.fit << " " << c.width;
      read->UpdateExtents();
      EXPECT_EQ(read->extents, box) << c.fit << " " << c.width;
    }
  }
}

// The record's box of a plain bulged run is taken only where the vertices bear it
// out: it holds every vertex and reaches past them no further than an arc can. Any
// other box is measured again, and a run without arcs always gets its vertices' box.
// Length, area and sense, measured on first use, are those of a fresh measure.
TEST_F(PolylineFileTest, ReadPolylinesTakeTheRecordBoxOnlyWhereTheVerticesBearItOut) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    bool arcs;
    GxExtents stored;  // xMin, yMin, xMax, yMax; empty: the true box
    bool taken;
  } cases[] = {
      {"true box", true, {}, true},
      {"misses a vertex", true, {-1.5, -0.5, 4.9, 3.5}, false},
      {"reaches past every arc", true, {-100, -100, 100, 100}, false},
      {"inverted", true, {5, 3, -1, 0}, false},
      {"not a number", true, {nan, -0.5, 5.5, 3.5}, false},
      {"straight, wider than its vertices", false, {-1.5, -0.5, 5.5, 3.5}, false},
  };
  for (const Case& c : cases) {
    GxDbPolyline* p = NewPline();
    const CGePoint pts[] = {{0, 0}, {4, 0}, {5, 2}, {1, 3}, {-1, 1}};
    for (int k = 0; k < 5; ++k) p->AddVertex(pts[k], c.arcs && k % 2 == 0 ? 0.3 - 0.2 * k : 0.0);
    p->SetClosed(true);
    p->UpdateExtents();
    const GxExtents box = p->extents;
    const double length = p->Length(), area = p->Area();
    const bool clockwise = p->IsClockwise();
    if (!c.stored.IsEmpty()) p->extents = c.stored;

    GxDbPolyline* read = Reload(*p);
    EXPECT_FALSE(read->flags & gx::kEntChanged) << c.what;
    EXPECT_EQ(read->extents, box) << c.what;
    EXPECT_EQ(read->extSize, p->extSize) << c.what;
    // Edited before anything asked: the edit's own measure wins.
    if (c.taken) {
      GxDbPolyline* edited = Reload(*p);
      edited->AddVertex({-1, 0.5});
      edited->UpdateExtents();
      EXPECT_NE(edited->Length(), length) << c.what;
      GxDbPolyline* fresh = NewPline();
      for (const GxVertex* v = edited->First(); v; v = v->NextVertex()) fresh->AddVertex(v->Point(), v->value);
      fresh->SetClosed(true);
      fresh->UpdateExtents();
      EXPECT_EQ(edited->Length(), fresh->Length()) << c.what;
      EXPECT_EQ(edited->Area(), fresh->Area()) << c.what;
    }
    EXPECT_EQ(read->Length(), length) << c.what;
    EXPECT_EQ(read->Area(), area) << c.what;
    EXPECT_EQ(read->IsClockwise(), clockwise) << c.what;
  }
}

// A polyline changed since its last measure does not pass its old box on: the box
// would still hold the vertices, so the reader could not tell it from a true one.
TEST_F(PolylineFileTest, AChangedPolylineWritesNoBoxForTheReaderToTake) {
  GxDbPolyline* p = NewPline();
  const CGePoint pts[] = {{0, 0}, {4, 0}, {5, 2}, {1, 3}};
  for (int k = 0; k < 4; ++k) p->AddVertex(pts[k], k % 2 == 0 ? 0.2 : 0.0);
  p->SetClosed(true);
  p->UpdateExtents();
  p->First()->value = 0.6;  // the bottom arc now dips further than the old box
  p->flags |= gx::kEntChanged;
  GxDbPolyline* read = Reload(*p);
  p->UpdateExtents();
  EXPECT_LT(p->extents.yMin, -0.5);
  EXPECT_EQ(read->extents, p->extents);
  EXPECT_EQ(read->Length(), p->Length());
}

// The boxes in files as this library writes them agree with a fresh measure, so a
// reader that takes them sees what measuring would give.
TEST_F(PolylineFileTest, BoxesTakenFromAWrittenFileAgreeWithAFreshMeasure) {
  for (int i = 0; i < 300; ++i) {
    GxDbPolyline* p = NewPline();
    const double x = (i % 20) * 3.0, y = (i / 20) * 3.0;
    for (int k = 0; k < 3 + i % 7; ++k)
      p->AddVertex({x + 0.3 * k, y + ((k * 7 + i) % 5) * 0.4}, k % 2 == 1 ? 2.5 - 0.4 * (i % 13) : 0.0);
    p->SetClosed(i % 3 != 0);
    p->UpdateExtents();
  }
  const fs::path file = Temp("boxes.vxl");
  ASSERT_TRUE(d.SaveFile(Wide(file), nullptr, 0));
  GxDrawing loaded;
  loaded.InitNew();
  ASSERT_TRUE(loaded.LoadFile(Wide(file)));
  int polylines = 0;
  for (GxDbEntity* e = loaded.ModelSpace()->FirstEntity(); e; e = GxDbBlock::NextOf(e), ++polylines) {
    auto* p = static_cast<GxDbPolyline*>(e);
    const GxExtents taken = p->extents;
    const double length = p->Length(), area = p->Area();
    p->UpdateExtents();
    EXPECT_EQ(taken, p->extents) << polylines;
    EXPECT_EQ(length, p->Length()) << polylines;
    EXPECT_EQ(area, p->Area()) << polylines;
  }
  EXPECT_EQ(polylines, 300);
}

// A record cut short, or claiming more vertices than it holds, fails as a whole: no
// vertex is left behind, whether the values are read straight or with widths.
TEST_F(PolylineFileTest, ShortVertexTablesFailWithoutLeavingVertices) {
  for (const double width : {0.0, 0.25}) {
    GxDbPolyline* p = NewPline();
    for (int k = 0; k < 6; ++k) p->AddVertex({1.0 * k, k % 2 * 1.0}, k % 2 ? 0.5 : 0.0, width, width * 2);
    p->SetClosed(true);
    const std::vector<std::uint8_t> bytes = Bytes(*p);
    const std::size_t live = gx::LiveCount(gx::ObjectKind::kVertex);
    for (const std::size_t cut : {std::size_t{1}, std::size_t{8}, std::size_t{40}}) {
      auto* copy = static_cast<GxDbPolyline*>(model->NewEntity(gx::kTypePolyline));
      CQvStream s;
      s.OpenMemoryRead(bytes.data(), bytes.size() - cut);
      s.SetVersion(gx::kFileVersion);
      EXPECT_FALSE(copy->LoadData(s)) << width << " " << cut;
      EXPECT_TRUE(s.HasError());
      EXPECT_EQ(copy->First(), nullptr);
      EXPECT_EQ(copy->Count(), 0u);
      EXPECT_EQ(gx::LiveCount(gx::ObjectKind::kVertex), live) << width << " " << cut;
    }
  }
}

}  // namespace
