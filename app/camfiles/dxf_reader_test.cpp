/*
 * Drives the DXF reader end to end: small DXF texts are put together from group code and value
 * pairs, read into a job, and the resulting contours are compared point by point or by bounding
 * box. The string builders nest, so entity text goes into a block or straight into the entities
 * section, and the joined text goes to Reader::Read, which fills the job that AllDrills then
 * lists. Checks index the contours in the order in which the file gives them. Failing reads are
 * judged by the return value, the captured log or the state of the job. Larger samples come from
 * disk, some with the expected boxes in a file beside them.
 */
#include "app/camfiles/dxf_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

#include "app/camfiles/camfiles_test_util.h"
#include "app/camfiles/prj_interface_fake.h"

using camfiles_test::AllDrills;
using camfiles_test::ArchiveRequest;
using camfiles_test::LogCapture;

namespace {

// Group code and value pairs as DXF lines.
std::string ReaderDxf(std::initializer_list<std::pair<int, std::string>> pairs) {
  std::string text;
  for (const auto& [code, value] : pairs) text += std::to_string(code) + "\n" + value + "\n";
  return text;
}

// The section is closed and the EOF pair written here, so blocks have to be put in front of this
// text, and whatever a test appends to it stands after EOF.
std::string Entities(const std::string& body) {
  return ReaderDxf({{0, "SECTION"}, {2, "ENTITIES"}}) + body + ReaderDxf({{0, "ENDSEC"}, {0, "EOF"}});
}

// Keeps the log, the application fake and the job together, so that a test can look at them after
// the reader itself is gone. A new CCAMDxfReader is made for each call because an instance serves
// one read; the job is not renewed, so a test that needs an empty one makes a new Reader.
struct Reader {
  LogCapture log;
  CTestPrjSpec app;
  DVJobData job;
  int Read(std::string text) {
    CCAMDxfReader reader(&app);
    TCamFileRequest request = ArchiveRequest(text, CAMFILE_DXF);
    return reader.Read(job, request);
  }
};

// Compares positions but not arcs, so a test that cares about the sense or centre of an arc checks
// it separately. The length is asserted first because the loop indexes the list by the expected
// count; a failed assertion leaves this helper but not the test that called it.
void ExpectPoints(const DVVertexList& list, std::vector<TPoint2d> points) {
  ASSERT_EQ(list.Length(), static_cast<int>(points.size()));
  for (size_t k = 0; k < points.size(); ++k) {
    // Vertex lists count from 1, the expected points from 0.
    EXPECT_NEAR(list.Point(static_cast<int>(k) + 1).x, points[k].x, 1e-9) << k;
    EXPECT_NEAR(list.Point(static_cast<int>(k) + 1).y, points[k].y, 1e-9) << k;
  }
}

// std::to_string writes six decimals, which holds the values used here exactly; a finer coordinate
// would be rounded before the reader sees it.
std::string Circle(double x, double y, double r) {
  return ReaderDxf(
      {{0, "CIRCLE"}, {8, "0"}, {10, std::to_string(x)}, {20, std::to_string(y)}, {40, std::to_string(r)}});
}

TEST(DxfReaderTest, EmptyFileGivesAnEmptyImageAndLayer) {
  Reader r;
  ASSERT_EQ(r.Read(ReaderDxf({{0, "SECTION"}, {2, "HEADER"}, {9, "$CLAYER"}, {8, "H"}, {0, "ENDSEC"}}) + Entities("")),
            1);
  ASSERT_EQ(r.job.m_seqImages.Length(), 1);
  EXPECT_EQ(r.job.GetCurrentImage()->m_seqLayers.Length(), 1);
  // The layer name comes from the header variable's group 8, so a layer is selected even though no
  // entity follows.
  EXPECT_EQ(r.app.m_selected, std::vector<std::string>{"H"});
}

TEST(DxfReaderTest, SimpleEntitiesAndLayerSelection) {
  Reader r;
  ASSERT_EQ(r.Read(Entities(ReaderDxf({{0, "ARC"},   {8, "A"},      {10, "0"}, {20, "0"}, {40, "1"},   {50, "0"},
                                       {51, "90"},   {0, "CIRCLE"}, {8, "A"},  {10, "5"}, {20, "5"},   {40, "2"},
                                       {0, "SOLID"}, {8, "B"},      {10, "0"}, {20, "0"}, {11, "1"},   {21, "0"},
                                       {12, "0"},    {22, "1"},     {13, "1"}, {23, "1"}, {0, "TEXT"}, {1, "LINE"}}))),
            1);
  // The arc and the circle both lie on A, yet A is selected once: a layer equal to the one before
  // it is not selected again.
  EXPECT_EQ(r.app.m_selected, (std::vector<std::string>{"A", "B"}));
  // An unsupported entity gives a warning and does not fail the read. Its text value is "LINE",
  // which must not be taken for the start of an entity; the count of three contours below confirms
  // that.
  EXPECT_TRUE(r.log.Has("The Dxf file exist \"TEXT\" entity.", CLogger::WARNING));
  auto d = AllDrills(r.job);
  ASSERT_EQ(d.size(), 3u);
  ExpectPoints(d[0]->m_seqVertex, {{1, 0}, {0, 1}});
  EXPECT_EQ(d[0]->m_seqVertex.Arc(2).nSense, SENSE_CCW);
  // A whole circle is two vertices at its leftmost point, the second one an arc: centre (5, 5)
  // with radius 2 gives (3, 5) twice.
  ExpectPoints(d[1]->m_seqVertex, {{3, 5}, {3, 5}});
  EXPECT_EQ(d[1]->m_seqVertex.Arc(2).nSense, SENSE_CW);
  // SOLID corners are stored crosswise, so the outline takes the fourth corner, (1, 1), before the
  // third, (0, 1), and then returns to the first.
  ExpectPoints(d[2]->m_seqVertex, {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}});
}

// A negative width leaves group 43 out altogether, which differs from writing a width of 0. The
// vertex count in group 90 has to match the points that follow.
std::string LwPolyline(int flags, std::vector<TPoint2d> points, double width = -1) {
  std::string text =
      ReaderDxf({{0, "LWPOLYLINE"}, {8, "0"}, {90, std::to_string(points.size())}, {70, std::to_string(flags)}});
  if (width >= 0) text += ReaderDxf({{43, std::to_string(width)}});
  for (const TPoint2d& p : points) text += ReaderDxf({{10, std::to_string(p.x)}, {20, std::to_string(p.y)}});
  return text;
}

// The flags are compared as a whole value, not bit by bit: 1 repeats the first point and gives 4
// vertices, while 129, which also has bit 1 set, stays open with 3.
TEST(DxfReaderTest, PolylineClosedOnlyForFlagsOne) {
  for (auto [flags, count] : {std::pair{1, 4}, std::pair{129, 3}}) {
    Reader r;
    ASSERT_EQ(r.Read(Entities(LwPolyline(flags, {{0, 0}, {10, 0}, {10, 10}}))), 1);
    auto d = AllDrills(r.job);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0]->m_seqVertex.Length(), count) << flags;
  }
}

TEST(DxfReaderTest, WidePolylinesBecomeOutlines) {
  Reader r;
  ASSERT_EQ(r.Read(Entities(LwPolyline(0, {{0, 0}, {10, 0}}, 2) + LwPolyline(0, {{0, 0}, {10, 0}, {10, 10}}, 2) +
                            LwPolyline(0, {{0, 0}, {5, 0}, {10, 0}}, 2))),
            1);
  auto d = AllDrills(r.job);
  ASSERT_EQ(d.size(), 3u);  // the thin contours are empty and cleaned away
  // Half of the width, 1, goes to either side of the line. The outline runs along the right side
  // at y = -1, returns along the left side at y = 1 and closes at its start.
  ExpectPoints(d[0]->m_seqVertex, {{0, -1}, {10, -1}, {10, 1}, {0, 1}, {0, -1}});
  // At the corner (10, 0) the offset sides are extended or cut back to where they meet: (11, -1)
  // on the right, (9, 1) on the left.
  ExpectPoints(d[1]->m_seqVertex, {{0, -1}, {11, -1}, {11, 10}, {9, 10}, {9, 1}, {0, 1}, {0, -1}});
  // Collinear neighbours: the two offset ends at the middle coincide and fold into one.
  ExpectPoints(d[2]->m_seqVertex, {{0, -1}, {5, -1}, {10, -1}, {10, 1}, {5, 1}, {0, 1}, {0, -1}});
}

TEST(DxfReaderTest, ClosedWideSquareGivesTwoContours) {
  Reader r;
  ASSERT_EQ(r.Read(Entities(LwPolyline(1, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 2))), 1);
  auto d = AllDrills(r.job);
  ASSERT_EQ(d.size(), 2u);
  // The square runs counterclockwise, so its right side is the outer contour, from -1 to 11, and
  // comes first; the left side is the inner one, from 1 to 9.
  ExpectPoints(d[0]->m_seqVertex, {{-1, -1}, {11, -1}, {11, 11}, {-1, 11}, {-1, -1}});
  ExpectPoints(d[1]->m_seqVertex, {{1, 1}, {9, 1}, {9, 9}, {1, 9}, {1, 1}});
}

// The base point is (0, 0), so an insertion's position is added to the block's coordinates without
// a further shift.
std::string Block(const std::string& name, const std::string& body) {
  return ReaderDxf({{0, "BLOCK"}, {2, name}, {8, "0"}, {10, "0"}, {20, "0"}, {70, "0"}}) + body +
         ReaderDxf({{0, "ENDBLK"}});
}

std::string Blocks(const std::string& body) {
  return ReaderDxf({{0, "SECTION"}, {2, "BLOCKS"}}) + body + ReaderDxf({{0, "ENDSEC"}});
}

// Only the x scale is written; the y scale keeps its default of 1. The doubled circle radius in
// the transform test therefore comes from group 41 alone.
std::string Insert(const std::string& name, double x, double y, double rotation = 0, double sx = 1) {
  return ReaderDxf({{0, "INSERT"},
                    {8, "0"},
                    {2, name},
                    {10, std::to_string(x)},
                    {20, std::to_string(y)},
                    {41, std::to_string(sx)},
                    {50, std::to_string(rotation)}});
}

// Two circles of radius 1 overlap when their centres are 1 apart and merge into one contour; 10
// apart they stay two. The small square from 2 to 4 lies inside the one from 0 to 10 and vanishes.
TEST(DxfReaderTest, BlockInsertionsUniteTheirShapes) {
  struct Case {
    std::string body;
    size_t contours;
  } cases[] = {
      {Circle(0, 0, 1) + Circle(1, 0, 1), 1},
      {Circle(0, 0, 1) + Circle(10, 0, 1), 2},
      {LwPolyline(1, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}) + LwPolyline(1, {{2, 2}, {4, 2}, {4, 4}, {2, 4}}), 1},
  };
  for (const auto& c : cases) {
    Reader r;
    // The block NONE is not defined: its insertion adds no contour and does not fail the read.
    ASSERT_EQ(r.Read(Blocks(Block("B", c.body)) + Entities(Insert("B", 0, 0) + Insert("NONE", 0, 0))), 1);
    EXPECT_EQ(AllDrills(r.job).size(), c.contours) << c.body;
  }
}

TEST(DxfReaderTest, InsertTransformRotatesAndMoves) {
  Reader r;
  std::string line = ReaderDxf({{0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"}});
  ASSERT_EQ(r.Read(Blocks(Block("L", line) + Block("C", Circle(1, 0, 1))) +
                   Entities(Insert("L", 5, 5, 90) + Insert("C", 10, 0, 0, 2))),
            1);
  auto d = AllDrills(r.job);
  ASSERT_EQ(d.size(), 2u);
  // The line's end (1, 0) turns by 90 degrees to (0, 1) and then moves by (5, 5) to (5, 6).
  ExpectPoints(d[0]->m_seqVertex, {{5, 5}, {5, 6}});
  TBoundRect box;
  DVDrill::CalcOutsideRect(box, d[1]->m_seqVertex);
  EXPECT_NEAR(box.fMinX, 9, 1e-6);  // centre (11, 0), radius 2: the position is not scaled
  EXPECT_NEAR(box.fMaxX, 13, 1e-6);
}

// A reference seen from below is placed at its mirrored point; its block cannot be
// drawn mirrored by the expansion, and the log says so once.
TEST(DxfReaderTest, AMirroredInsertionLandsAtItsPointAndIsReported) {
  Reader r;
  std::string line = ReaderDxf({{0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"}});
  const std::string mirrored = ReaderDxf({{0, "INSERT"}, {8, "0"}, {2, "L"}, {10, "5"}, {20, "2"}, {210, "0"},
                                          {220, "0"}, {230, "-1"}});
  ASSERT_EQ(r.Read(Blocks(Block("L", line)) + Entities(mirrored + mirrored)), 1);
  auto d = AllDrills(r.job);
  ASSERT_EQ(d.size(), 2u);
  // Seen from below, the plane's x axis points along the world's -x, so (5, 2) lands at (-5, 2).
  // The line still runs towards +x and ends at (-4, 2); drawn mirrored it would end at (-6, 2).
  for (const auto& drill : d) ExpectPoints(drill->m_seqVertex, {{-5, 2}, {-4, 2}});
  int reported = 0;
  for (const auto& [text, level] : r.log.lines)
    if (text.find("mirrored or tilted plane") != std::string::npos && level == CLogger::WARNING) ++reported;
  EXPECT_EQ(reported, 1);
}

// Covers a block that inserts itself directly and one that does so through another block, where B
// is entered from A and leads back to A.
TEST(DxfReaderTest, SelfInsertingBlocksFailTheFileWithoutHanging) {
  for (const std::string& blocks :
       {Block("A", Insert("A", 1, 0)), Block("A", Insert("B", 1, 0)) + Block("B", Circle(0, 0, 1) + Insert("A", 0, 0))}) {
    Reader r;
    EXPECT_EQ(r.Read(Blocks(blocks) + Entities(Insert("A", 0, 0))), 0);
    EXPECT_TRUE(r.log.Has("inserts itself", CLogger::ERROR));
  }
}

// Each text stops without an EOF pair while something is still open: a line, a polyline in its
// vertices, a circle within a block, and a lightweight polyline that announces three vertices and
// gives none.
TEST(DxfReaderTest, EndOfFileInsideAnEntityFails) {
  const std::string cut[] = {
      ReaderDxf({{0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}, {10, "0"}}),
      ReaderDxf({{0, "SECTION"}, {2, "ENTITIES"}, {0, "POLYLINE"}, {70, "1"}, {0, "VERTEX"}, {10, "1"}}),
      ReaderDxf({{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {2, "X"}, {0, "CIRCLE"}, {40, "1"}}),
      ReaderDxf({{0, "SECTION"}, {2, "ENTITIES"}, {0, "LWPOLYLINE"}, {90, "3"}}),
  };
  for (const std::string& text : cut) {
    Reader r;
    EXPECT_EQ(r.Read(text), 0) << text;
    EXPECT_TRUE(r.log.Has("ends inside", CLogger::ERROR)) << text;
  }
}

// Two vertices, (0, 0) and (10, 0), with two elements at offsets 1 and -1 along the miter
// direction (0, 1). The first element thus runs from (0, 1) to (10, 1), the second from (0, -1) to
// (10, -1). For each vertex and element, group 74 gives the number of 41 values that follow, the
// first being the offset.
std::string MLine(int flags, const std::string& style) {
  return ReaderDxf({{0, "MLINE"}, {8, "0"},   {2, style}, {71, std::to_string(flags)},
                    {72, "2"},    {73, "2"},  {11, "0"},  {21, "0"},
                    {31, "0"},    {12, "1"},  {22, "0"},  {32, "0"},
                    {13, "0"},    {23, "1"},  {33, "0"},  {74, "2"},
                    {41, "1"},    {41, "0"},  {74, "2"},  {41, "-1"},
                    {41, "0"},    {11, "10"}, {21, "0"},  {31, "0"},
                    {12, "1"},    {22, "0"},  {32, "0"},  {13, "0"},
                    {23, "1"},    {33, "0"},  {74, "2"},  {41, "1"},
                    {41, "0"},    {74, "2"},  {41, "-1"}, {41, "0"}});
}

// Tests append this after the entities, so a multiline is read before its style is known, and its
// caps can be settled only once the styles are in. As Entities has already written EOF, the capped
// cases also need the reader to go on past that pair.
std::string Objects(const std::string& name, int flags) {
  return ReaderDxf(
      {{0, "SECTION"}, {2, "OBJECTS"}, {0, "MLINESTYLE"}, {2, name}, {70, std::to_string(flags)}, {0, "ENDSEC"}});
}

TEST(DxfReaderTest, MultilinesWithAndWithoutCaps) {
  {
    Reader r;
    ASSERT_EQ(r.Read(Entities(MLine(0, "S")) + Objects("S", 0)), 1);
    auto d = AllDrills(r.job);
    ASSERT_EQ(d.size(), 2u);
    ExpectPoints(d[0]->m_seqVertex, {{0, 1}, {10, 1}});
    ExpectPoints(d[1]->m_seqVertex, {{0, -1}, {10, -1}});
  }
  {
    Reader r;
    // The style flags 1088 are 1024 + 64. With them the two elements become one closed contour:
    // out along the first, back along the second.
    ASSERT_EQ(r.Read(Entities(MLine(0, "S")) + Objects("S", 1088)), 1);
    auto d = AllDrills(r.job);
    ASSERT_EQ(d.size(), 1u);
    ExpectPoints(d[0]->m_seqVertex, {{0, 1}, {10, 1}, {10, -1}, {0, -1}, {0, 1}});
    // The end cap goes clockwise from (10, 1) to (10, -1) about x = 10, so it bulges outwards,
    // away from the line.
    EXPECT_EQ(d[0]->m_seqVertex.Arc(3).nSense, SENSE_CW);
    EXPECT_NEAR(d[0]->m_seqVertex.Arc(3).fCx, 10, 1e-12);
  }
  {
    Reader r;
    ASSERT_EQ(r.Read(Entities(MLine(3, "S")) + Objects("S", 0)), 1);
    auto d = AllDrills(r.job);
    ASSERT_EQ(d.size(), 2u);
    // Flags 3 close the multiline, so each element returns to its first point and has 3 vertices
    // instead of 2.
    EXPECT_EQ(d[0]->m_seqVertex.Length(), 3);
  }
}

// One element is both the first and the last: with caps it is joined to itself.
TEST(DxfReaderTest, AOneElementMultilineWithCapsGivesItsContour) {
  const std::string one =
      ReaderDxf({{0, "MLINE"}, {8, "0"},  {2, "S"},  {71, "0"},  {72, "2"},  {73, "1"},  {11, "0"},
                 {21, "0"},    {31, "0"}, {12, "1"}, {22, "0"},  {32, "0"},  {13, "0"},  {23, "1"},
                 {33, "0"},    {74, "2"}, {41, "1"}, {41, "0"},  {11, "10"}, {21, "0"},  {31, "0"},
                 {12, "1"},    {22, "0"}, {32, "0"}, {13, "0"},  {23, "1"},  {33, "0"},  {74, "2"},
                 {41, "1"},    {41, "0"}});
  Reader r;
  ASSERT_EQ(r.Read(Entities(one) + Objects("S", 272)), 1);
  auto d = AllDrills(r.job);
  ASSERT_EQ(d.size(), 1u);
  // The contour goes out along the element and back along the same element; the points that
  // coincide at the ends appear once.
  ExpectPoints(d[0]->m_seqVertex, {{0, 1}, {10, 1}, {0, 1}});
}

TEST(DxfReaderTest, MixedSampleFileReadsFromDisk) {
  LogCapture log;
  CTestPrjSpec app;
  DVJobData job;
  CCAMDxfReader reader(&app);
  TCamFileRequest request;
  request.strFileName = camfiles_test::TestData("sample_mixed.dxf");
  request.nFileKind = CAMFILE_DXF;
  ASSERT_EQ(reader.Read(job, request), 1);
  auto d = AllDrills(job);
  EXPECT_GE(d.size(), 6u);
  for (const auto& drill : d) EXPECT_GE(drill->m_seqVertex.Length(), 2);
  // A and 0 are listed again when the file returns to them, since a layer is compared with the
  // last one selected and not with those before it.
  EXPECT_EQ(app.m_selected, (std::vector<std::string>{"0", "A", "B", "A", "0"}));
}

// The box of a contour, its arcs included (each arc's extreme points that it passes).
struct PlaneBox {
  // Starting from infinities lets the first point set all four sides. A box that got no point
  // stays infinite and fails the comparisons.
  double x1 = INFINITY, y1 = INFINITY, x2 = -INFINITY, y2 = -INFINITY;
  void Add(double x, double y) {
    x1 = std::min(x1, x);
    y1 = std::min(y1, y);
    x2 = std::max(x2, x);
    y2 = std::max(y2, y);
  }
};

void AddContour(PlaneBox& box, const DVVertexList& list) {
  for (int k = 1; k <= list.Length(); ++k) {
    const DVPolyVertex& v = list.Value(k);
    box.Add(v.pt.x, v.pt.y);
    // A vertex's arc describes the way from the vertex before it, so the first vertex has no span
    // to measure.
    if (k == 1 || !v.IsArc()) continue;
    const TPoint2d from = list.Value(k - 1).pt, c = v.arc.Centre();
    const double r = std::hypot(from.x - c.x, from.y - c.y);
    double a = std::atan2(from.y - c.y, from.x - c.x), b = std::atan2(v.pt.y - c.y, v.pt.x - c.x);
    // Swapping the ends of a clockwise arc lets the rest measure a counterclockwise sweep from a
    // in both cases.
    if (v.arc.nSense == SENSE_CW) std::swap(a, b);
    double sweep = std::fmod(b - a, 2 * kPi);
    // fmod can return a negative angle, which one turn makes positive. Equal ends give 0 and
    // become a full turn, as a whole circle needs: the one from (3, 5) to (3, 5) about (5, 5) gets
    // its four extremes and the box 3 to 7 both ways.
    if (sweep <= 1e-12) sweep += 2 * kPi;
    // Tries the quarter directions, where a circle has its extremes, and adds those within the
    // sweep. For a quarter arc from 0 to 90 degrees these are 0 and 90, but not 180. Directions
    // that come up more than once do no harm to the box.
    for (int q = -4; q <= 8; ++q) {
      const double t = q * kPi / 2;
      double along = std::fmod(t - a, 2 * kPi);
      if (along < 0) along += 2 * kPi;
      if (along <= sweep) box.Add(c.x + r * std::cos(t), c.y + r * std::sin(t));
    }
  }
}

// Arcs, circles, polylines with arcs and a solid seen from below and on tilted planes,
// and a block of such curves, from a file ezdxf wrote: each lands where ezdxf draws it
// seen from above (a curve on a tilted plane as the chords of the ellipse it is seen
// as, within their tolerance).
TEST(DxfReaderTest, EntitiesOfOtherPlanesLandWhereEzdxfDrawsThem) {
  // Through the document's archive, as the program opens a file (empty value lines,
  // such as a block's empty path, are values there).
  std::ifstream file(camfiles_test::TestData("../dxf/ezdxf_r2018_cam_planes.dxf"), std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // A file that could not be opened gives an empty string, which is caught here before it can look
  // like a reader failure.
  ASSERT_GT(text.size(), 1000u);
  Reader r;
  ASSERT_EQ(r.Read(text), 1) << (r.log.lines.empty() ? "" : r.log.lines.back().first);
  const DVJobData& job = r.job;
  const auto drills = AllDrills(job);
  std::ifstream in(camfiles_test::TestData("../dxf/ezdxf_r2018_cam_planes.expect"));
  std::string line;
  size_t at = 0;
  // Each data line is a layer name and a box as lowest x, lowest y, highest x, highest y. The
  // lines must follow the order of the contours, because every line takes the next one.
  // PlateReference takes all that remain, so it has to be the last line.
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream f(line);
    std::string layer;
    double v[4];
    f >> layer >> v[0] >> v[1] >> v[2] >> v[3];
    SCOPED_TRACE(layer);
    PlaneBox box;
    if (layer == "PlateReference") {
      // The block's shapes, united: every contour that is left.
      ASSERT_LT(at, drills.size());
      for (; at < drills.size(); ++at) AddContour(box, drills[at]->m_seqVertex);
    } else {
      ASSERT_LT(at, drills.size());
      AddContour(box, drills[at++]->m_seqVertex);
    }
    EXPECT_NEAR(box.x1, v[0], 2e-3);
    EXPECT_NEAR(box.y1, v[1], 2e-3);
    EXPECT_NEAR(box.x2, v[2], 2e-3);
    EXPECT_NEAR(box.y2, v[3], 2e-3);
  }
  // Catches contours that no line accounts for, which is also what happens when the expectation
  // file is missing.
  EXPECT_EQ(at, drills.size());
}

// A block's circle or arc on a tilted plane that has no radius (0, negative, or no
// group 40) draws nothing, as ezdxf draws nothing of it; the rest of the block is
// drawn where ezdxf draws it, and the file reads whole.
TEST(DxfReaderTest, TiltedCurvesWithoutARadiusInABlockDrawNothing) {
  {
    std::ifstream file(camfiles_test::TestData("../dxf/ezdxf_r2018_cam_degenerate.dxf"), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_GT(text.size(), 1000u);
    Reader r;
    ASSERT_EQ(r.Read(text), 1);
    std::ifstream in(camfiles_test::TestData("../dxf/ezdxf_r2018_cam_degenerate.expect"));
    std::string line;
    // Skips blank and comment lines up to the first data line, the only one used; the check of the
    // stream below fails if there was none.
    while (std::getline(in, line) && (line.empty() || line[0] == '#')) {
    }
    std::istringstream f(line);
    std::string layer;
    double v[4];
    f >> layer >> v[0] >> v[1] >> v[2] >> v[3];
    ASSERT_FALSE(f.fail()) << line;
    PlaneBox box;
    for (const auto& drill : AllDrills(r.job)) AddContour(box, drill->m_seqVertex);
    EXPECT_NEAR(box.x1, v[0], 2e-3);
    EXPECT_NEAR(box.y1, v[1], 2e-3);
    EXPECT_NEAR(box.x2, v[2], 2e-3);
    EXPECT_NEAR(box.y2, v[3], 2e-3);
  }
  // The normal leans 45 degrees from the z axis. These groups belong to the curve in front of
  // them; the line after it has none and must be back in the world's plane, which its unchanged
  // direction from (5, 5) to (6, 5) shows.
  const std::string tilted = ReaderDxf({{210, "0.7071"}, {220, "0"}, {230, "0.7071"}});
  const std::string line = ReaderDxf({{0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"}});
  for (const std::string& radius : {std::string("0"), std::string("-1"), std::string()}) {
    for (const char* kind : {"CIRCLE", "ARC"}) {
      SCOPED_TRACE(std::string(kind) + " radius '" + radius + "'");
      std::string curve = ReaderDxf({{0, kind}, {8, "0"}, {10, "1"}, {20, "1"}, {50, "0"}, {51, "90"}});
      if (!radius.empty()) curve += ReaderDxf({{40, radius}});
      Reader r;
      ASSERT_EQ(r.Read(Blocks(Block("B", curve + tilted + line)) + Entities(Insert("B", 5, 5))), 1);
      const auto d = AllDrills(r.job);
      ASSERT_EQ(d.size(), 1u);
      ExpectPoints(d[0]->m_seqVertex, {{5, 5}, {6, 5}});
    }
  }
}

TEST(DxfReaderTest, MissingFileLeavesTheJob) {
  LogCapture log;
  CTestPrjSpec app;
  DVJobData job;
  CCAMDxfReader reader(&app);
  TCamFileRequest request;
  request.strFileName = "/no/such/file.dxf";
  request.nFileKind = CAMFILE_DXF;
  EXPECT_EQ(reader.Read(job, request), 0);
  // A file that cannot be opened fails before an image is added, unlike an empty but readable one,
  // which gets its image and layer.
  EXPECT_TRUE(job.m_seqImages.IsEmpty());
}

}  // namespace
