// Polylines with their vertices, lightweight polylines, splines and hatch outlines.
#include <gtest/gtest.h>

#include "plugins/dxf/reader/dxf_test_support.h"

namespace {

using dxftest::Join;
using dxftest::ListOf;
using dxftest::Model;
using dxftest::Pairs;
using dxftest::ReadEntities;

// Flattens an outline into x and y pairs by following its vertex chain to the null at the end.
// Bulges and widths are left out, so a comparison of Points says nothing about them.
std::vector<std::pair<double, double>> Points(const CGePolyline& outline) {
  std::vector<std::pair<double, double>> out;
  for (CGeVertex* v = outline.First(); v != nullptr; v = v->NextVertex()) out.emplace_back(v->x, v->y);
  return out;
}

// The layer group names a layer that no table defines, which lets a test see whether reading a
// vertex creates layers.
Pairs Vertex(const char* x, const char* y) { return {{0, "VERTEX"}, {8, "NewLayer"}, {10, x}, {20, y}}; }

TEST(DxfPolylines, VerticesUpToSeqendBelongToTheirPolyline) {
  // Group 70 comes twice on purpose. Both the closed flag (1) and the 3D flag (8) are expected
  // below, so a second 70 must add to the first and not replace it.
  Pairs pairs{{0, "POLYLINE"}, {66, "1"}, {10, "0"}, {20, "0"}, {30, "2.5"}, {70, "1"}, {70, "8"}, {40, "0.1"}};
  for (const char* x : {"1", "2", "3"}) {
    const Pairs v = Vertex(x, "0");
    pairs.insert(pairs.end(), v.begin(), v.end());
  }
  pairs.push_back({0, "SEQEND"});
  // This vertex follows SEQEND. It must neither join the polyline, which stays at three vertices,
  // nor become an entity, so the model still holds one.
  const Pairs stray = Vertex("9", "9");
  pairs.insert(pairs.end(), stray.begin(), stray.end());
  auto doc = ReadEntities(pairs);
  ASSERT_TRUE(doc);
  ASSERT_EQ(Model(*doc).size(), 1u);
  const auto* pline = static_cast<CDxfEntPolyline*>(Model(*doc)[0]);
  const auto v = ListOf<CVertex>(pline->vertices);
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[2]->x, 3.0);
  EXPECT_TRUE(pline->closed);
  EXPECT_TRUE(pline->is3d);
  EXPECT_EQ(pline->elevation, 2.5);
  EXPECT_EQ(pline->startWidth, 0.1);
  // A vertex's layer group is not read: no layer is made for it.
  EXPECT_EQ(doc->FindLayer(u"NewLayer"), nullptr);
  // No polyline may stay open once reading is over, or a later vertex could still be added to it.
  EXPECT_EQ(doc->curPolyline, nullptr);
}

// A new POLYLINE takes over as the receiver of vertices even though the one before it was never
// ended. The vertex with x 1 stays with the first polyline; those with x 2 and 3 go to the second.
TEST(DxfPolylines, AVertexAfterAPolylineWithoutSeqendGoesToTheLatest) {
  auto doc = ReadEntities({{0, "POLYLINE"}, {0, "VERTEX"}, {10, "1"}, {0, "POLYLINE"}, {0, "VERTEX"}, {10, "2"},
                           {0, "VERTEX"}, {10, "3"}, {42, "0.5"}, {70, "16"}, {71, "1"}, {91, "4"}});
  ASSERT_TRUE(doc);
  ASSERT_EQ(Model(*doc).size(), 2u);
  EXPECT_EQ(static_cast<CDxfEntPolyline*>(Model(*doc)[0])->vertices.Count(), 1u);
  const auto second = ListOf<CVertex>(static_cast<CDxfEntPolyline*>(Model(*doc)[1])->vertices);
  ASSERT_EQ(second.size(), 2u);
  // The groups 42, 70, 71 and 91 follow the vertex with x 3, so they must land on that vertex and
  // not on the polyline.
  EXPECT_EQ(second[1]->bulge, 0.5);
  EXPECT_TRUE(second[1]->splineFrame);
  EXPECT_EQ(second[1]->index1, 1);
  EXPECT_EQ(second[1]->vertexId, 4);
}

// Each group 10 starts a vertex and the groups after it fill that vertex in. Group 90 announces 3
// here while four 10 groups follow, so the list holds four vertices and vertexCount still reports
// the 3 from the file.
TEST(DxfPolylines, LightweightPolylineCountsVerticesByTheirGroups) {
  auto doc = ReadEntities({{0, "LWPOLYLINE"}, {90, "3"}, {70, "0"}, {70, "1"}, {43, "0.2"}, {38, "4"},
                           {20, "7"},  // before the first vertex: dropped
                           {10, "0"}, {20, "0"}, {10, "1"}, {20, "0"}, {42, "0.5"}, {10, "1"}, {20, "1"},
                           {42, "-0.5"}, {40, "0.1"}, {41, "0.3"}, {10, "0"}, {20, "1"}, {42, "0"}});
  ASSERT_TRUE(doc);
  const auto* lw = static_cast<CDxfEntLWPolyline*>(Model(*doc)[0]);
  const auto v = ListOf<CVertex>(lw->vertices);
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(lw->vertexCount, 3);
  // Only bulges other than zero count as arcs: of 0.5, -0.5 and 0, two remain.
  EXPECT_EQ(lw->arcCount, 2);
  EXPECT_TRUE(lw->closed);
  EXPECT_EQ(lw->constWidth, 0.2);
  EXPECT_EQ(lw->elevation, 4.0);
  EXPECT_EQ(v[0]->y, 0.0);
  // The third group 10 starts the point (1, 1), and the bulge and the two widths written after it
  // belong to that point alone.
  EXPECT_EQ(v[2]->bulge, -0.5);
  EXPECT_EQ(v[2]->startWidth, 0.1);
  EXPECT_EQ(v[2]->endWidth, 0.3);
}

// The counts in 72, 73 and 74 size the arrays before the values arrive. Here they ask for 8 knots,
// 4 control points and no fit points, and a value beyond its count is ignored.
TEST(DxfSplines, ArraysAreFilledUpToTheirCounts) {
  auto doc = ReadEntities({{0, "SPLINE"}, {70, "8"}, {70, "1"}, {71, "3"}, {72, "8"}, {73, "4"}, {74, "0"},
                           {42, "1e-9"}, {43, "1e-8"}, {40, "0"}, {40, "0"}, {40, "0"}, {40, "0"}, {40, "1"},
                           {40, "1"}, {40, "1"}, {40, "1"}, {10, "0"}, {20, "0"}, {30, "0"}, {10, "1"}, {20, "1"},
                           {10, "2"}, {20, "-1"}, {10, "3"}, {20, "0"}, {30, "5"}, {10, "9"}, {20, "9"}, {12, "1"},
                           {23, "1"}, {41, "0.5"}});
  ASSERT_TRUE(doc);
  const auto* s = static_cast<CDxfEntSpline*>(Model(*doc)[0]);
  ASSERT_EQ(s->knots.size(), 8u);
  EXPECT_EQ(s->knots[3], 0.0);
  EXPECT_EQ(s->knots[4], 1.0);
  ASSERT_EQ(s->ctrlPoints.size(), 4u);  // the fifth control point is dropped
  EXPECT_EQ(s->ctrlPoints[3].x, 3.0);
  // The second and third control points have no group 30. The 5 must still reach the fourth point,
  // so a coordinate goes by the current point and not by how many 30 groups were seen.
  EXPECT_EQ(s->ctrlPoints[3].z, 5.0);
  EXPECT_TRUE(s->fitPoints.empty());
  EXPECT_EQ(s->degree, 3);
  // Closed comes from the first bit of group 70 and planar from the 8 in the other 70 group, so
  // both groups must be merged.
  EXPECT_TRUE(s->closed);
  EXPECT_TRUE(s->planar);
  EXPECT_FALSE(s->rational);
  EXPECT_EQ(s->knotTol, 1e-9);
  EXPECT_EQ(s->ctrlTol, 1e-8);
  // The input holds no group for the fit tolerance, so this is the value a spline starts with.
  EXPECT_EQ(s->fitTol, 1e-10);
  EXPECT_EQ(s->startTangent.x, 1.0);
  EXPECT_EQ(s->endTangent.y, 1.0);
  EXPECT_EQ(s->weight, 0.5);
}

// Values that arrive while their array still has no size have nowhere to go. When group 73 then
// asks for 2 points, both exist but stay at zero, because no control point follows it.
TEST(DxfSplines, ValuesBeforeTheirCountAreDropped) {
  auto doc = ReadEntities({{0, "SPLINE"}, {10, "1"}, {20, "1"}, {10, "2"}, {20, "2"}, {73, "2"}, {11, "5"},
                           {74, "1"}, {11, "6"}, {21, "7"}});
  ASSERT_TRUE(doc);
  const auto* s = static_cast<CDxfEntSpline*>(Model(*doc)[0]);
  ASSERT_EQ(s->ctrlPoints.size(), 2u);
  EXPECT_EQ(s->ctrlPoints[0].x, 0.0);
  EXPECT_EQ(s->ctrlPoints[1].x, 0.0);
  // The fit index moved on with the point before the count: the array fills from there.
  ASSERT_EQ(s->fitPoints.size(), 1u);
  EXPECT_EQ(s->fitPoints[0].x, 0.0);
}

// Builds a hatch path given as a polyline. With bulges set, each point also gets a group 42 of
// zero, so the outline stays straight while the reader goes through its bulge handling.
Pairs PolylinePath(const std::vector<std::pair<const char*, const char*>>& points, bool closed, bool bulges) {
  Pairs p{{92, "2"}, {72, bulges ? "1" : "0"}, {73, closed ? "1" : "0"}, {93, std::to_string(points.size())}};
  for (const auto& [x, y] : points) {
    p.push_back({10, x});
    p.push_back({20, y});
    if (bulges) p.push_back({42, "0"});
  }
  p.push_back({97, "0"});
  return p;
}

// One straight edge for EdgePath. It carries no path header, so it is of use only inside a path
// that counts it in group 93.
Pairs LineEdge(const char* x1, const char* y1, const char* x2, const char* y2) {
  return {{72, "1"}, {10, x1}, {20, y1}, {11, x2}, {21, y2}};
}

// Wraps the paths in a full HATCH record whose group 91 matches the number of paths. The tail
// holds a further 10 and 20 pair, the point (5, 5), which must not turn up as an outline vertex.
Pairs Hatch(std::initializer_list<Pairs> paths) {
  Pairs p{{0, "HATCH"}, {10, "0"}, {20, "0"}, {30, "0"}, {210, "0"}, {220, "0"}, {230, "1"}, {2, "ANSI31"},
          {70, "0"}, {71, "1"}, {91, std::to_string(paths.size())}};
  for (const Pairs& path : paths) p.insert(p.end(), path.begin(), path.end());
  const Pairs tail{{75, "1"}, {76, "1"}, {52, "45"}, {41, "2"}, {77, "0"}, {78, "1"}, {53, "45"}, {43, "0"},
                   {44, "0"}, {45, "-1"}, {46, "1"}, {79, "0"}, {98, "1"}, {10, "5"}, {20, "5"}};
  p.insert(p.end(), tail.begin(), tail.end());
  return p;
}

// Group 93 is taken from the number of edges passed in. A test that needs a wrong count has to
// write its pairs by hand, as the incomplete path test does.
Pairs EdgePath(std::initializer_list<Pairs> edges) {
  Pairs p{{92, "1"}, {93, std::to_string(edges.size())}};
  for (const Pairs& e : edges) p.insert(p.end(), e.begin(), e.end());
  p.push_back({97, "0"});
  return p;
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. The caller gets
// null for an empty model, and the cast relies on the input holding a single HATCH.
const CDxfEntHatch* OnlyHatch(const CDxfDoc& doc) {
  const auto e = Model(doc);
  EXPECT_EQ(e.size(), 1u);
  return e.empty() ? nullptr : static_cast<const CDxfEntHatch*>(e[0]);
}

TEST(DxfHatches, PolylinePathGivesAClosedOutline) {
  auto doc = ReadEntities(Hatch({PolylinePath({{"0", "0"}, {"10", "0"}, {"10", "10"}, {"0", "10"}}, true, false)}));
  ASSERT_TRUE(doc);
  const CDxfEntHatch* h = OnlyHatch(*doc);
  ASSERT_NE(h, nullptr);
  const auto loops = ListOf<CItemPline>(h->loops);
  ASSERT_EQ(loops.size(), 1u);
  EXPECT_TRUE(loops[0]->IsClosed());
  EXPECT_EQ(Points(*loops[0]), (std::vector<std::pair<double, double>>{{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
  EXPECT_EQ(h->patternName, u"ANSI31");
  EXPECT_EQ(h->patternAngle, 45.0);
  EXPECT_EQ(h->patternScale, 2.0);
  EXPECT_TRUE(h->associative);
  EXPECT_FALSE(h->solidFill);
  EXPECT_EQ(h->hatchStyle, 1);
  EXPECT_EQ(h->patternType, 1);
  EXPECT_EQ(h->patternLineCount, 1);
  EXPECT_EQ(h->pathCount, 1);
}

// Four edges have eight end points. The three corners where one edge hands over to the next are
// stored once, which leaves five, with the start point repeated at the end. The outline is closed
// by its coordinates but not flagged as closed.
TEST(DxfHatches, EdgePathSquareGivesOneOpenOutlineOfFiveVertices) {
  auto doc = ReadEntities(Hatch({EdgePath({LineEdge("0", "0", "10", "0"), LineEdge("10", "0", "10", "10"),
                                           LineEdge("10", "10", "0", "10"), LineEdge("0", "10", "0", "0")})}));
  ASSERT_TRUE(doc);
  const auto loops = ListOf<CItemPline>(OnlyHatch(*doc)->loops);
  ASSERT_EQ(loops.size(), 1u);
  EXPECT_FALSE(loops[0]->IsClosed());
  EXPECT_EQ(Points(*loops[0]), (std::vector<std::pair<double, double>>{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}));
}

TEST(DxfHatches, PathShapes) {
  // A full circle from 0 to 360 degrees. It completes as an edge but adds no vertex.
  const Pairs arcEdge{{72, "2"}, {10, "0"}, {20, "0"}, {40, "5"}, {50, "0"}, {51, "360"}, {73, "1"}};
  // This edge has no 13 and 23 groups. The expected result is no outline at all, so even the
  // points of the line before it are lost.
  const Pairs splineNoEnd{{72, "4"}, {94, "3"}, {73, "0"}, {74, "0"}, {95, "8"}, {96, "4"}, {40, "0"}, {10, "1"},
                          {20, "1"}, {97, "0"}};
  // Groups 95 and 96 announce 8 knots and 4 control points, but no knot and one control point
  // follow. The path still completes, so the end tangent decides where the edge ends and not those
  // counts.
  const Pairs splineWithEnd{{72, "4"}, {94, "3"}, {73, "0"}, {74, "0"}, {95, "8"}, {96, "4"}, {10, "1"}, {20, "1"},
                            {97, "2"}, {11, "0"}, {21, "0"}, {11, "1"}, {21, "1"}, {12, "1"}, {22, "0"}, {13, "1"},
                            {23, "0"}};
  struct Case {
    const char* name;
    Pairs hatch;
    std::vector<size_t> vertexCounts;  // one per outline
  };
  // An empty list means that no outline is made, while a list holding 0 means one outline without
  // vertices.
  const Case cases[] = {
      {"one full circle: an outline without vertices", Hatch({EdgePath({arcEdge})}), {0}},
      {"a spline edge without end tangent never ends", Hatch({EdgePath({LineEdge("0", "0", "1", "0"), splineNoEnd})}), {}},
      {"a spline edge ends at its end tangent", Hatch({EdgePath({LineEdge("0", "0", "1", "0"), splineWithEnd})}), {2}},
      {"line and arc edges give the lines' end points",
       Hatch({EdgePath({LineEdge("0", "0", "10", "0"), arcEdge, LineEdge("10", "10", "0", "10")})}), {4}},
      {"two paths in file order",
       Hatch({PolylinePath({{"0", "0"}, {"1", "0"}, {"1", "1"}}, true, false),
              EdgePath({LineEdge("5", "5", "6", "5"), LineEdge("6", "5", "5", "5")})}),
       {3, 3}},
      {"a bulged path adds a vertex at each 42",
       Hatch({PolylinePath({{"0", "0"}, {"1", "0"}, {"1", "1"}}, true, true)}), {3}},
  };
  for (const Case& c : cases) {
    auto doc = ReadEntities(c.hatch);
    ASSERT_TRUE(doc) << c.name;
    const CDxfEntHatch* h = OnlyHatch(*doc);
    ASSERT_NE(h, nullptr) << c.name;
    std::vector<size_t> counts;
    for (const CItemPline* loop : ListOf<CItemPline>(h->loops)) counts.push_back(loop->Count());
    EXPECT_EQ(counts, c.vertexCounts) << c.name;
  }
}

// With bulges on, a vertex is stored when its 42 arrives. The second point has none, so only two
// of the three vertices announced in 93 are stored and the path stays unfinished. The path count
// still shows the 1 from group 91.
TEST(DxfHatches, ABulgedPathVertexWithoutItsBulgeIsLostAndThePathNeverCompletes) {
  const Pairs path{{92, "2"}, {72, "1"}, {73, "1"}, {93, "3"}, {10, "0"}, {20, "0"}, {42, "0"}, {10, "1"}, {20, "0"},
                   {10, "1"}, {20, "1"}, {42, "0.5"}, {97, "0"}};
  auto doc = ReadEntities(Hatch({path}));
  ASSERT_TRUE(doc);
  EXPECT_TRUE(OnlyHatch(*doc)->loops.IsEmpty());
  EXPECT_EQ(OnlyHatch(*doc)->pathCount, 1);
}

TEST(DxfHatches, AnIncompletePathDoesNotLeakIntoTheNextOne) {
  // Three edges are announced and one is given, so the next group 92 arrives while this path is
  // still open. Its points (7, 7) and (8, 8) must be thrown away.
  const Pairs broken{{92, "1"}, {93, "3"}, {72, "1"}, {10, "7"}, {20, "7"}, {11, "8"}, {21, "8"}};
  auto doc = ReadEntities(Hatch({broken, EdgePath({LineEdge("0", "0", "1", "0"), LineEdge("1", "0", "0", "0")})}));
  ASSERT_TRUE(doc);
  const auto loops = ListOf<CItemPline>(OnlyHatch(*doc)->loops);
  ASSERT_EQ(loops.size(), 1u);
  EXPECT_EQ(Points(*loops[0]), (std::vector<std::pair<double, double>>{{0, 0}, {1, 0}, {0, 0}}));
}

// A copied record must have vertices, outlines and arrays of its own, since the document goes on
// owning the originals.
TEST(DxfRecordCopies, CopiesOwnTheirVerticesOutlinesAndArrays) {
  auto doc = ReadEntities(Join({{{0, "LWPOLYLINE"}, {10, "1"}, {20, "2"}, {10, "3"}, {20, "4"}},
                                Hatch({PolylinePath({{"0", "0"}, {"1", "0"}, {"1", "1"}}, true, false)}),
                                {{0, "SPLINE"}, {72, "2"}, {40, "0"}, {40, "1"}},
                                {{0, "POLYLINE"}, {0, "VERTEX"}, {10, "5"}, {0, "SEQEND"}}}));
  ASSERT_TRUE(doc);
  const auto e = Model(*doc);
  ASSERT_EQ(e.size(), 4u);
  CDxfEntLWPolyline lw(*static_cast<CDxfEntLWPolyline*>(e[0]));
  EXPECT_EQ(lw.vertices.Count(), 2u);
  // Different head vertices show that the chain itself was copied and not just the pointers to it.
  EXPECT_NE(lw.vertices.Head(), static_cast<CDxfEntLWPolyline*>(e[0])->vertices.Head());
  EXPECT_EQ(static_cast<CVertex*>(lw.vertices.Tail())->y, 4.0);
  // The copy starts without an owner, although its source sits in the model's entity list.
  EXPECT_EQ(lw.Owner(), nullptr);
  CDxfEntHatch hatch(*static_cast<CDxfEntHatch*>(e[1]));
  ASSERT_EQ(hatch.loops.Count(), 1u);
  EXPECT_EQ(hatch.loops.First()->Count(), 3u);
  EXPECT_TRUE(hatch.loops.First()->IsClosed());
  CDxfEntSpline spline(*static_cast<CDxfEntSpline*>(e[2]));
  EXPECT_EQ(spline.knots, (std::vector<double>{0, 1}));
  CDxfEntPolyline pline(*static_cast<CDxfEntPolyline*>(e[3]));
  EXPECT_EQ(pline.vertices.Count(), 1u);
  EXPECT_EQ(pline.kind, kDxfPolyline);
  EXPECT_EQ(pline.signature, kDxfMarkerEntity);
}

}  // namespace
