// The DXF import end to end through libVextral64.so: small files read and converted
// into an engine drawing, then the drawing read back through the exports.
#include "plugins/dxf/convert/dxf_import.h"

#include <cctype>
#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>

#include "plugins/engine_test_fixture.h"
#include "plugins/dxf/reader/dxf_test_support.h"

namespace {

using dxftest::Pairs;
using dxftest::Section;

constexpr double kImportPi = 3.141592653589793;

class DxfImportTest : public plugtest::EngineTest {
 protected:
  // Imports a file of the given sections; fails the test when the import fails.
  void Import(std::initializer_list<Pairs> sections, bool plineCircle = false) {
    dxftest::TempFile file(dxftest::File(sections));
    std::string error;
    ASSERT_TRUE(DxfImport(file.Path16().c_str(), drawing, plineCircle, &error)) << error;
  }
  void ImportEntities(const Pairs& body, bool plineCircle = false) {
    Import({Section("ENTITIES", body)}, plineCircle);
  }
  // A line of an ezdxf fixture's .expect file: the layer and four figures.
  struct Expected {
    std::string layer;
    double v[4] = {0, 0, 0, 0};
  };
  // Imports testdata/dxf/<name>.dxf and returns what ezdxf read from it (its .expect
  // beside it, '#' lines left out); nothing when the import fails.
  std::vector<Expected> ImportEzdxfFixture(const std::string& name) {
    const std::string folder = std::string(CV_TESTDATA) + "/dxf/";
    std::string error;
    if (!DxfImport(CQvStr::FromUtf8(folder + name + ".dxf").c_str(), drawing, false, &error)) {
      ADD_FAILURE() << error;
      return {};
    }
    std::vector<Expected> out;
    std::ifstream in(folder + name + ".expect");
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream fields(line);
      Expected& x = out.emplace_back();
      fields >> x.layer >> x.v[0] >> x.v[1] >> x.v[2] >> x.v[3];
    }
    return out;
  }
  // Imports an ezdxf fixture and hands each entity, in drawing order, to `check` with the
  // layer and the four figures ezdxf wrote for it; the drawing holds exactly `count`.
  void CompareWithEzdxf(const std::string& name, size_t count,
                        const std::function<void(GXHANDLE, const std::string&,
                                                 const double (&)[4])>& check) {
    const auto expected = ImportEzdxfFixture(name);
    const auto all = Entities();
    size_t at = 0;
    for (const auto& [layer, v] : expected) {
      SCOPED_TRACE(layer);
      ASSERT_LT(at, all.size());
      check(all[at++], layer, v);
    }
    EXPECT_EQ(at, count);
    EXPECT_EQ(at, all.size());
  }
  static void ExpectExtents(GXHANDLE e, const double (&v)[4], double tolerance) {
    EXPECT_NEAR(gxPropGetFloat(e, 5052), v[0], tolerance);
    EXPECT_NEAR(gxPropGetFloat(e, 5053), v[1], tolerance);
    EXPECT_NEAR(gxPropGetFloat(e, 5054), v[2], tolerance);
    EXPECT_NEAR(gxPropGetFloat(e, 5055), v[3], tolerance);
  }
  GXHANDLE Only(int type) {
    const auto all = Entities();
    EXPECT_EQ(all.size(), 1u);
    if (all.size() != 1) return nullptr;
    EXPECT_EQ(gxPropGetInt(all[0], 5030), type);
    return all[0];
  }
};

Pairs Layer(const std::string& name, int color) {
  return {{0, "LAYER"}, {2, name}, {70, "0"}, {62, std::to_string(color)}, {6, "CONTINUOUS"}};
}

Pairs Line(int color, const std::string& layer = "0") {
  return {{0, "LINE"}, {8, layer}, {62, std::to_string(color)}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}};
}

TEST_F(DxfImportTest, ReplacesTheDrawingOnlyWhenTheFileReads) {
  gxBlockAddLine(Model(), 0, 0, 5, 5);
  gxBlockAddCircle(Model(), 0, 0, 2, 0);
  dxftest::TempFile broken("0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n");
  std::string error;
  EXPECT_FALSE(DxfImport(broken.Path16().c_str(), drawing, false, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(DxfImport(u"/nonexistent/folder/none.dxf", drawing, false, &error));
  EXPECT_EQ(Entities().size(), 2u) << "a failed import must leave the drawing as it was";

  ImportEntities(Line(256));
  EXPECT_EQ(Entities().size(), 1u);
}

TEST_F(DxfImportTest, EntityColoursBecomeLayersInTheOrderMet) {
  ImportEntities(dxftest::Join({Line(1), Line(5), Line(1)}));
  const auto layers = Layers();
  ASSERT_EQ(layers.size(), 3u);
  EXPECT_EQ(Name(layers[1]), u"Layer1");
  EXPECT_EQ(Name(layers[2]), u"Layer2");
  EXPECT_EQ(CountOnLayer(layers[1]), 2);
  EXPECT_EQ(CountOnLayer(layers[2]), 1);
  EXPECT_EQ(CountOnLayer(layers[0]), 0);
}

TEST_F(DxfImportTest, EquivalentColourNumbersShareALayer) {
  struct Case {
    const char* name;
    Pairs tables;
    int entityColor;
    size_t layers;  // after the import
  };
  const Case cases[] = {
      {"22 goes to a layer of colour 1", Section("TABLES", dxftest::Join({{{0, "TABLE"}, {2, "LAYER"}}, Layer("RED", 1),
                                                                          {{0, "ENDTAB"}}})),
       22, 2},
      {"22 without such a layer makes a colour-1 layer", {}, 22, 2},
      {"ByLayer stays on its layer", {}, 256, 1},
      {"ByBlock stays on its layer", {}, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.tables.empty())
      ImportEntities(Line(c.entityColor));
    else
      Import({c.tables, Section("ENTITIES", Line(c.entityColor))});
    EXPECT_EQ(Layers().size(), c.layers);
    if (c.entityColor == 22) {
      EXPECT_EQ(CountOnLayer(Layers()[1]), 1);
    }
  }
  // The layer made for colour 22 carries colour number 1: a second import of colour
  // 1 after it finds it again.
  ImportEntities(dxftest::Join({Line(22), Line(1)}));
  EXPECT_EQ(Layers().size(), 2u);
  EXPECT_EQ(CountOnLayer(Layers()[1]), 2);
}

TEST_F(DxfImportTest, TrueColoursShareOneLayer) {
  const Pairs rgb = {{0, "LINE"}, {8, "0"}, {420, std::to_string(64 * 65536 + 128 * 256 + 255)},
                     {10, "0"},   {20, "0"}, {11, "1"}, {21, "0"}};
  ImportEntities(dxftest::Join({rgb, rgb}));
  ASSERT_EQ(Layers().size(), 2u);
  EXPECT_EQ(CountOnLayer(Layers()[1]), 2);
}

TEST_F(DxfImportTest, MirroredExtrusionNegatesXAndTurnsArcsButLeavesLines) {
  ImportEntities({{0, "LINE"}, {10, "1"}, {20, "2"}, {30, "3"}, {11, "4"}, {21, "5"}, {31, "6"},
                  {210, "0"},  {220, "0"}, {230, "-1"},
                  {0, "ARC"},  {10, "3"}, {20, "1"}, {40, "2"}, {50, "0"}, {51, "90"},
                  {210, "0"},  {220, "0"}, {230, "-1"}});
  const auto all = Entities();
  ASSERT_EQ(all.size(), 2u);
  GXHANDLE line = all[0], arc = all[1];
  // A line's ends are world coordinates: the extrusion leaves them.
  EXPECT_DOUBLE_EQ(gxPropGetFloat(line, 5131), 1.0);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(line, 5132), 2.0);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(line, 5134), 4.0);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(line, 5135), 5.0);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(line, 5133), 3.0);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(line, 5136), 6.0);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(arc, 5231), -3.0);
  EXPECT_NEAR(gxPropGetFloat(arc, 5235), kImportPi, 1e-12);
  EXPECT_NEAR(gxPropGetFloat(arc, 5236), -kImportPi / 2, 1e-12);
}

// An extrusion a hair off (0, 0, -1), as files written through floating point carry it,
// is still the plane seen from below: the text turns and runs backwards, the arc's
// centre moves to -x, as for (0, 0, -1) itself (ezdxf: baseline (-0.866, 0.5)).
TEST_F(DxfImportTest, AnExtrusionNearlyDownIsMirroredLikeAnExactOne) {
  for (const char* z : {"-1", "-0.9999999999", "-5"}) {
    SCOPED_TRACE(z);
    ImportEntities({{0, "TEXT"}, {10, "4"}, {20, "1"}, {40, "2"}, {1, "AB"}, {50, "30"}, {210, "0"}, {220, "0"},
                    {230, z},    {0, "ARC"}, {10, "3"}, {20, "1"}, {40, "2"}, {50, "0"}, {51, "90"}, {210, "0"},
                    {220, "0"},  {230, z}});
    const auto all = Entities();
    ASSERT_EQ(all.size(), 2u);
    GXHANDLE text = all[0], arc = all[1];
    const double sign = gxPropGetBool(text, 5422) ? -1.0 : 1.0;
    EXPECT_NEAR(sign * std::cos(gxPropGetFloat(text, 5413)), -std::sqrt(3.0) / 2, 1e-9);
    EXPECT_NEAR(sign * std::sin(gxPropGetFloat(text, 5413)), 0.5, 1e-9);
    EXPECT_NEAR(gxPropGetFloat(arc, 5231), -3.0, 1e-9);
  }
}

TEST_F(DxfImportTest, ArcAcrossZeroSweepsForward) {
  ImportEntities({{0, "ARC"}, {10, "0"}, {20, "0"}, {40, "1"}, {50, "350"}, {51, "10"}});
  GXHANDLE arc = Only(104);
  ASSERT_NE(arc, nullptr);
  EXPECT_NEAR(gxPropGetFloat(arc, 5236), 20.0 * kImportPi / 180.0, 1e-9);
  EXPECT_NEAR(gxPropGetFloat(arc, 5235), 350.0 * kImportPi / 180.0, 1e-9);
}

TEST_F(DxfImportTest, ArcWithEqualAnglesIsACircleAndZeroRadiusNothing) {
  ImportEntities({{0, "ARC"}, {10, "1"}, {20, "2"}, {40, "3"}, {50, "45"}, {51, "45"},
                  {0, "ARC"}, {10, "1"}, {20, "2"}, {40, "0"}, {50, "0"}, {51, "90"}});
  GXHANDLE circle = Only(103);
  ASSERT_NE(circle, nullptr);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(circle, 5204), 3.0);
}

Pairs Spline2() {
  return {{0, "SPLINE"}, {70, "8"},  {71, "2"},  {72, "6"},  {73, "3"},  {40, "0"},  {40, "0"}, {40, "0"},
          {40, "1"},     {40, "1"},  {40, "1"},  {10, "0"},  {20, "0"},  {10, "5"},  {20, "10"}, {10, "10"},
          {20, "0"}};
}

TEST_F(DxfImportTest, DegreeTwoSplineIsSampledEvenly) {
  ImportEntities(Spline2());
  GXHANDLE pline = Only(102);
  ASSERT_NE(pline, nullptr);
  const auto v = Vertices(pline);
  // 10 x (2 x 3 - 2) samples; a parabola has no three collinear ones.
  ASSERT_EQ(v.size(), 40u);
  EXPECT_NEAR(v.front().first, 0.0, 1e-12);
  EXPECT_NEAR(v.back().first, 10.0, 1e-12);
  EXPECT_NEAR(v.back().second, 0.0, 1e-12);
  // The apex of the quadratic Bezier lies at half the control point's height.
  double top = 0;
  for (const auto& p : v) top = std::max(top, p.second);
  EXPECT_NEAR(top, 5.0, 0.01);
}

TEST_F(DxfImportTest, BrokenSplineIsSkippedAndTheRestImported) {
  Pairs bad = Spline2();
  bad[4] = {40, "2"};  // knots go down: 0 0 2 ... 1
  ImportEntities(dxftest::Join({bad, Line(256)}));
  GXHANDLE line = Only(101);
  EXPECT_NE(line, nullptr);
}

TEST_F(DxfImportTest, ClosedTwoArcPolylineBecomesACircleOnlyWithTheOption) {
  const Pairs lw = {{0, "LWPOLYLINE"}, {90, "2"}, {70, "1"}, {10, "0"}, {20, "0"}, {42, "1"},
                    {10, "4"},         {20, "0"}, {42, "1"}};
  ImportEntities(lw, true);
  GXHANDLE circle = Only(103);
  ASSERT_NE(circle, nullptr);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(circle, 5201), 2.0);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(circle, 5204), 2.0);

  ImportEntities(lw, false);
  GXHANDLE pline = Only(102);
  ASSERT_NE(pline, nullptr);
  EXPECT_EQ(gxPropGetInt(pline, 5303), 2);
  EXPECT_TRUE(gxPropGetBool(pline, 5302));
  EXPECT_DOUBLE_EQ(gxPropGetFloat(gxPlineGetFirstVer(pline), 10021), 1.0);
}

TEST_F(DxfImportTest, MirroredPolylinesKeepTheirArcsTurningTheSameWay) {
  // The same vertex in a lightweight and in a two-dimensional polyline, both mirrored:
  // both must show the arc the same way round.
  ImportEntities({{0, "LWPOLYLINE"}, {90, "2"}, {70, "0"}, {10, "1"}, {20, "0"}, {42, "0.5"}, {10, "3"}, {20, "0"},
                  {210, "0"},       {220, "0"}, {230, "-1"},
                  {0, "POLYLINE"},  {66, "1"}, {70, "0"}, {210, "0"}, {220, "0"}, {230, "-1"},
                  {0, "VERTEX"},    {10, "1"}, {20, "0"}, {42, "0.5"},
                  {0, "VERTEX"},    {10, "3"}, {20, "0"},
                  {0, "SEQEND"}});
  const auto all = Entities();
  ASSERT_EQ(all.size(), 2u);
  for (GXHANDLE p : all) {
    GXHANDLE v = gxPlineGetFirstVer(p);
    EXPECT_DOUBLE_EQ(gxPropGetFloat(v, 10001), -1.0);
    EXPECT_DOUBLE_EQ(gxPropGetFloat(v, 10021), -0.5);
  }
}

TEST_F(DxfImportTest, SolidAndTraceOutlineTheirQuadrilateral) {
  const Pairs corners = {{10, "0"}, {20, "0"}, {11, "10"}, {21, "0"}, {12, "0"}, {22, "5"}, {13, "10"}, {23, "5"}};
  Pairs body = {{0, "SOLID"}};
  body.insert(body.end(), corners.begin(), corners.end());
  body.push_back({0, "TRACE"});
  body.insert(body.end(), corners.begin(), corners.end());
  ImportEntities(body);
  const auto all = Entities();
  ASSERT_EQ(all.size(), 2u);
  const std::vector<std::pair<double, double>> ring = {{0, 0}, {10, 0}, {10, 5}, {0, 5}};
  for (GXHANDLE p : all) {
    EXPECT_EQ(Vertices(p), ring);
    EXPECT_TRUE(gxPropGetBool(p, 5302));
  }
}

TEST_F(DxfImportTest, SolidAndTraceSeenFromBelowAreMirrored) {
  const Pairs corners = {{10, "0"}, {20, "0"}, {11, "2"}, {21, "0"}, {12, "0"}, {22, "1"}, {13, "2"},
                         {23, "1"}, {210, "0"}, {220, "0"}, {230, "-1"}};
  Pairs body = {{0, "SOLID"}};
  body.insert(body.end(), corners.begin(), corners.end());
  body.push_back({0, "TRACE"});
  body.insert(body.end(), corners.begin(), corners.end());
  ImportEntities(body);
  const auto all = Entities();
  ASSERT_EQ(all.size(), 2u);
  // Their corners are in their own plane, whose x runs the other way: (-2, 0)-(0, 1) as ezdxf has it.
  const std::vector<std::pair<double, double>> ring = {{0, 0}, {-2, 0}, {-2, 1}, {0, 1}};
  for (GXHANDLE p : all) EXPECT_EQ(Vertices(p), ring) << gxPropGetInt(p, 5030);
}

TEST_F(DxfImportTest, RayAndXlineGiveTheSameConstructionLine) {
  ImportEntities({{0, "XLINE"}, {10, "1"}, {20, "1"}, {11, "0"}, {21, "1"},
                  {0, "RAY"},   {10, "1"}, {20, "1"}, {11, "0"}, {21, "1"}});
  const auto all = Entities();
  ASSERT_EQ(all.size(), 2u);
  for (GXHANDLE x : all) EXPECT_EQ(gxPropGetInt(x, 5030), 108);
}

TEST_F(DxfImportTest, ModelAndNamedBlocksAreFilled) {
  Import({Section("BLOCKS", {{0, "BLOCK"}, {2, "PART"}, {70, "0"}, {10, "0"}, {20, "0"}, {3, "PART"},
                             {0, "CIRCLE"}, {10, "0"}, {20, "0"}, {40, "1"}, {0, "ENDBLK"}}),
          Section("ENTITIES", Line(256))});
  GXHANDLE part = gxDrwGetObjectByName(drawing, 10, u"PART");
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(Entities(part).size(), 1u);
  EXPECT_EQ(Entities().size(), 1u);
}

Pairs PartBlock(const std::string& name) {
  return {{0, "BLOCK"}, {2, name}, {70, "0"}, {10, "1"}, {20, "1"}, {3, name},
          {0, "LINE"},  {8, "0"},  {10, "1"}, {20, "1"}, {11, "5"}, {21, "1"}, {0, "ENDBLK"}};
}

TEST_F(DxfImportTest, InsertsAndDimensionsBecomeOneBlockReferenceEach) {
  Import({Section("BLOCKS", dxftest::Join({PartBlock("PART"), PartBlock("*D1")})),
          Section("ENTITIES", {{0, "INSERT"}, {8, "0"}, {2, "PART"}, {10, "10"}, {20, "20"}, {41, "2"},
                               {42, "3"},     {50, "90"}, {70, "2"},  {71, "3"},  {44, "7"},  {45, "8"},
                               {0, "INSERT"}, {8, "0"}, {2, "NOSUCH"}, {10, "0"}, {20, "0"},
                               {0, "DIMENSION"}, {8, "0"}, {2, "*D1"}, {10, "0"}, {20, "0"}, {70, "0"}})});
  const auto all = Entities();
  ASSERT_EQ(all.size(), 2u) << "an insert of an unknown block is skipped";
  GXHANDLE ref = all[0];
  EXPECT_EQ(gxPropGetInt(ref, 5030), 105);
  EXPECT_EQ(std::u16string(gxPropGetStr(ref, 5531)), u"PART");
  EXPECT_DOUBLE_EQ(gxPropGetFloat(ref, 5532), 10);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(ref, 5533), 20);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(ref, 5535), 2);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(ref, 5536), 3);
  EXPECT_NEAR(gxPropGetFloat(ref, 5538), kImportPi / 2, 1e-12);
  // A multiple insert's columns and rows (along the turned axes, unscaled) are the
  // reference's array.
  EXPECT_EQ(gxPropGetInt(ref, 5539), 2);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(ref, 5540), 7);
  EXPECT_EQ(gxPropGetInt(ref, 5541), 3);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(ref, 5542), 8);
  EXPECT_NEAR(gxPropGetFloat(ref, 5543), kImportPi / 2, 1e-12);
  // The line (1,1)-(5,1) from base (1,1), scaled by 2 and turned a quarter: (10,20)-(10,28);
  // the second column 7 further along the turned x (up), the rows 8 and 16 along the
  // turned y (left).
  EXPECT_NEAR(gxPropGetFloat(ref, 5052), -6, 1e-9);
  EXPECT_NEAR(gxPropGetFloat(ref, 5055), 35, 1e-9);
  GXHANDLE dim = all[1];
  EXPECT_EQ(gxPropGetInt(dim, 5030), 105);
  EXPECT_EQ(std::u16string(gxPropGetStr(dim, 5531)), u"*D1");
}

// A R2018 file written by ezdxf: block arrays, a line, references and a text seen from
// the other side of their plane, and a rational spline (a quarter circle) land where
// ezdxf's own reading draws them.
TEST_F(DxfImportTest, ArraysMirroredPlanesAndWeightsAsEzdxfReadsThem) {
  CompareWithEzdxf("ezdxf_r2018_placements", 7, [](GXHANDLE e, const std::string& layer,
                                                    const double (&v)[4]) {
    if (layer == "MirroredText") {
      ASSERT_EQ(gxPropGetInt(e, 5030), 110);
      // The baseline's world direction: along the rotation, or against it when written backwards.
      const double sign = gxPropGetBool(e, 5422) ? -1.0 : 1.0;
      EXPECT_NEAR(sign * std::cos(gxPropGetFloat(e, 5413)), v[0], 1e-9);
      EXPECT_NEAR(sign * std::sin(gxPropGetFloat(e, 5413)), v[1], 1e-9);
      EXPECT_NEAR(gxPropGetFloat(e, 5407), v[2], 1e-9);
      EXPECT_NEAR(gxPropGetFloat(e, 5408), v[3], 1e-9);
      return;
    }
    ExpectExtents(e, v, 1e-6);
    if (layer == "NurbsArc") {
      // Every point of the curve on the circle, not only its ends.
      const auto points = Vertices(e);
      ASSERT_GT(points.size(), 8u);
      for (const auto& [x, y] : points) EXPECT_NEAR(std::hypot(x, y), 20, 1e-6) << x << " " << y;
    }
  });
}

// Polylines with widths drawn as ezdxf draws them: the band, not the centre line, is
// what the drawing and its extents hold (a constant width, widths of single vertices,
// a POLYLINE's default widths, a wide arc, a wide closed square, and widths that
// change along arcs).
TEST_F(DxfImportTest, WidePolylinesReachAsFarAsEzdxfDrawsThem) {
  CompareWithEzdxf("ezdxf_r2000_widths", 8, [](GXHANDLE e, const std::string& layer,
                                                const double (&v)[4]) {
    ASSERT_EQ(gxPropGetInt(e, 5030), 102);
    // ezdxf draws an arc as chords, the engine offsets its own chords: both within a hundredth.
    ExpectExtents(e, v, layer.find("Arc") != std::string::npos ? 0.01 : 1e-6);
  });
}

// References on planes tilted far from the z axis, turned, scaled, seen from below and
// as an array, reach where ezdxf draws them seen from above.
TEST_F(DxfImportTest, ReferencesOnTiltedPlanesAsEzdxfDrawsThem) {
  CompareWithEzdxf("ezdxf_r2000_tilted_inserts", 4,
                   [](GXHANDLE e, const std::string&, const double (&v)[4]) {
                     ASSERT_EQ(gxPropGetInt(e, 5030), 105);
                     ExpectExtents(e, v, 1e-6);
                   });
}

// Circles, arcs, an ellipse, a solid and a trace on tilted planes and on planes seen
// from below reach where ezdxf draws them seen from above; a point and a spline, whose
// coordinates are world ones whatever their extrusion, stay where they are.
TEST_F(DxfImportTest, CurvesAndOutlinesOnTiltedPlanesAsEzdxfDrawsThem) {
  CompareWithEzdxf("ezdxf_r2018_tilted_curves", 13, [](GXHANDLE e, const std::string& layer,
                                                        const double (&v)[4]) {
    // ezdxf measures curves through a flattening of its own: within a few thousandths.
    const bool curve = layer.find("Arc") != std::string::npos || layer.find("Ellipse") != std::string::npos ||
                       layer.find("Circle") != std::string::npos || layer.find("Spline") != std::string::npos;
    ExpectExtents(e, v, curve ? 0.01 : 1e-6);
    // Seen from above a circle on a tilted plane is an ellipse, foreshortened across the tilt.
    if (layer == "TiltedCircle") {
      EXPECT_EQ(gxPropGetInt(e, 5030), 109);
    }
  });
}

// A line of the texts' .expect file: the layer and eight figures.
struct TextPlace {
  std::string layer;
  double dx, dy, x1, y1, x2, y2, ux, uy;
};

std::vector<TextPlace> ReadTextPlaces(const std::string& path) {
  std::vector<TextPlace> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream f(line);
    TextPlace& t = out.emplace_back();
    f >> t.layer >> t.dx >> t.dy >> t.x1 >> t.y1 >> t.x2 >> t.y2 >> t.ux >> t.uy;
  }
  return out;
}

// Texts as ezdxf places them: the engine's baseline runs the way ezdxf's does (the
// engine's own direction turned round when the text is written backwards), the
// letters stand the way ezdxf's stand (a left-handed pair where ezdxf's is: the text
// is mirrored), a text between two points runs from the first to the second, and a
// bottom-aligned text has its baseline the descenders' depth (a third of the height,
// as in ezdxf and the reference fonts) above its alignment point.
TEST_F(DxfImportTest, TextsRunAndStandAsEzdxfPlacesThem) {
  const std::string folder = std::string(CV_TESTDATA) + "/dxf/";
  std::string error;
  ASSERT_TRUE(DxfImport(CQvStr::FromUtf8(folder + "ezdxf_r2018_text_placements.dxf").c_str(), drawing, false,
                        &error))
      << error;
  const auto places = ReadTextPlaces(folder + "ezdxf_r2018_text_placements.expect");
  const auto all = Entities();
  ASSERT_EQ(places.size(), 13u);
  ASSERT_EQ(all.size(), places.size());
  for (size_t i = 0; i < places.size(); ++i) {
    const TextPlace& t = places[i];
    SCOPED_TRACE(t.layer);
    GXHANDLE e = all[i];
    const bool mtext = t.layer == "TiltedMText";
    const double angle = gxPropGetFloat(e, mtext ? 5460 : 5413);
    const double back = !mtext && gxPropGetBool(e, 5422) ? -1.0 : 1.0;
    const double down = !mtext && gxPropGetBool(e, 5421) ? -1.0 : 1.0;
    // The engine's baseline and up, and ezdxf's seen from above (a tilted plane's are
    // shortened: their directions count).
    const double ax = back * std::cos(angle), ay = back * std::sin(angle);
    const double ux = -down * std::sin(angle), uy = down * std::cos(angle);
    const int align = mtext ? -1 : gxPropGetInt(e, 5405);
    const bool twoPoint = align == 11 || align == 12;
    // A text between two points runs from the first to the second whatever its rotation.
    const double dx = twoPoint ? t.x2 - t.x1 : t.dx, dy = twoPoint ? t.y2 - t.y1 : t.dy;
    const double d = std::hypot(dx, dy);
    EXPECT_NEAR(ax, dx / d, 1e-9);
    EXPECT_NEAR(ay, dy / d, 1e-9);
    if (!mtext) {
      EXPECT_GT((ax * uy - ay * ux) * (t.dx * t.uy - t.dy * t.ux), 0.0) << "mirrored as ezdxf's";
      EXPECT_GT(ux * t.ux + uy * t.uy, 0.0) << "letters standing as ezdxf's";
    }
    double px = t.x1, py = t.y1;
    if (t.layer.rfind("Bottom", 0) == 0) {
      const double lift = gxPropGetFloat(e, 5406) / 3.0;
      px = t.x2 + lift * ux;
      py = t.y2 + lift * uy;
    }
    if (twoPoint) {
      // The engine's first point stands back along the baseline from the file's by
      // the first letter's bearing (the engine measures from the first point).
      const double bx = gxPropGetFloat(e, 5407) - t.x1, by = gxPropGetFloat(e, 5408) - t.y1;
      const double along = (bx * dx + by * dy) / d;
      EXPECT_NEAR(bx * dy - by * dx, 0.0, 1e-9) << "on the baseline";
      EXPECT_LE(along, 0.0);
      EXPECT_GT(along, -0.2 * d);
    } else {
      EXPECT_NEAR(gxPropGetFloat(e, mtext ? 5455 : 5407), px, 1e-9);
      EXPECT_NEAR(gxPropGetFloat(e, mtext ? 5456 : 5408), py, 1e-9);
    }
    if (twoPoint) {
      EXPECT_NEAR(gxPropGetFloat(e, 5419), t.x2, 1e-9);
      EXPECT_NEAR(gxPropGetFloat(e, 5420), t.y2, 1e-9);
    }
    if (twoPoint && t.y1 == t.y2) {
      // What is drawn lies between the two points, its first letter at the first point,
      // standing on the baseline on the letters' side.
      EXPECT_NEAR(gxPropGetFloat(e, 5052), std::min(t.x1, t.x2), 0.05);
      EXPECT_NEAR(gxPropGetFloat(e, 5054), std::max(t.x1, t.x2), 0.05);
      EXPECT_NEAR(gxPropGetFloat(e, 5053), t.y1, 0.05);
      EXPECT_GT(gxPropGetFloat(e, 5055), t.y1 + 1.0);
    }
  }
}

// Every pair of horizontal and vertical justification, with and without the second
// point, and texts written backwards (between two points too, and seen from below), as
// ezdxf's drawing places them: the point of the baseline the justification puts on the
// text's point (the left end, the middle or the right end of what the engine lays out;
// for a text between two points the middle of its points), the way the letters run and
// the way they stand. ezdxf measures with its own font (descenders a third of the
// height, to three decimals): within 0.005 of a text 3 high.
TEST_F(DxfImportTest, EveryJustificationStandsWhereEzdxfDrawsIt) {
  const std::string folder = std::string(CV_TESTDATA) + "/dxf/";
  std::string error;
  ASSERT_TRUE(DxfImport(CQvStr::FromUtf8(folder + "ezdxf_r2018_text_justifications.dxf").c_str(), drawing,
                        false, &error))
      << error;
  std::ifstream in(folder + "ezdxf_r2018_text_justifications.expect");
  const auto all = Entities();
  std::string line;
  size_t at = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream f(line);
    std::string layer;
    int hJust = 0, vJust = 0, hasPoint = 0;
    double ax, ay, dx, dy, ux, uy, box[4];
    f >> layer >> hJust >> vJust >> hasPoint >> ax >> ay >> dx >> dy >> ux >> uy >> box[0] >> box[1] >> box[2] >>
        box[3];
    ASSERT_FALSE(f.fail()) << line;
    SCOPED_TRACE(layer);
    ASSERT_LT(at, all.size());
    GXHANDLE e = all[at++];
    const int align = gxPropGetInt(e, 5405);
    const bool twoPoint = align == 11 || align == 12;
    const double back = gxPropGetBool(e, 5422) ? -1.0 : 1.0, down = gxPropGetBool(e, 5421) ? -1.0 : 1.0;
    double angle = gxPropGetFloat(e, 5413), px = 0, py = 0;
    if (twoPoint) {
      const double x1 = gxPropGetFloat(e, 5407), y1 = gxPropGetFloat(e, 5408);
      const double x2 = gxPropGetFloat(e, 5419), y2 = gxPropGetFloat(e, 5420);
      angle = std::atan2(y2 - y1, x2 - x1);
      px = (x1 + x2) / 2;
      py = (y1 + y2) / 2;
    } else {
      const double share = align < 0 ? 0.0 : (align % 3) / 2.0, len = gxPropGetFloat(e, 5416);
      px = gxPropGetFloat(e, 5417) + back * share * len * std::cos(angle);
      py = gxPropGetFloat(e, 5418) + back * share * len * std::sin(angle);
    }
    if (twoPoint) {
      // The engine's first point stands back from the file's by the first letter's
      // bearing, so the file's middle lies on the baseline a little past the engine's.
      const double x1 = gxPropGetFloat(e, 5407), y1 = gxPropGetFloat(e, 5408);
      const double length = 2 * std::hypot(px - x1, py - y1);
      const double along = (ax - px) * std::cos(angle) + (ay - py) * std::sin(angle);
      EXPECT_NEAR((ax - px) * std::sin(angle) - (ay - py) * std::cos(angle), 0.0, 5e-3) << "on the baseline";
      EXPECT_GE(along, -5e-3);
      EXPECT_LT(along, 0.2 * length);
    } else {
      EXPECT_NEAR(px, ax, 5e-3);
      EXPECT_NEAR(py, ay, 5e-3);
    }
    EXPECT_NEAR(back * std::cos(angle), dx, 1e-9) << "running as ezdxf's";
    EXPECT_NEAR(back * std::sin(angle), dy, 1e-9) << "running as ezdxf's";
    EXPECT_NEAR(-down * std::sin(angle), ux, 1e-9) << "standing as ezdxf's";
    EXPECT_NEAR(down * std::cos(angle), uy, 1e-9) << "standing as ezdxf's";
    if (twoPoint) {
      // What is drawn lies between the two points, as ezdxf's line does: their middles
      // meet along the baseline (the fonts and their letters differ: within a unit;
      // across it an aligned text's height is its font's).
      const double mx = (gxPropGetFloat(e, 5052) + gxPropGetFloat(e, 5054) - box[0] - box[2]) / 2;
      const double my = (gxPropGetFloat(e, 5053) + gxPropGetFloat(e, 5055) - box[1] - box[3]) / 2;
      EXPECT_NEAR(mx * dx + my * dy, 0.0, 1.0);
    }
    if (twoPoint && std::fabs(dy) < 1e-12) {
      // Drawn between its two points, on the side of the baseline ezdxf draws it.
      EXPECT_NEAR(gxPropGetFloat(e, 5052), box[0], 0.05);
      EXPECT_NEAR(gxPropGetFloat(e, 5054), box[2], 0.05);
      const double baseline = uy > 0 ? box[1] : box[3];
      EXPECT_NEAR(uy > 0 ? gxPropGetFloat(e, 5053) : gxPropGetFloat(e, 5055), baseline, 0.05);
      EXPECT_GT(uy * (gxPropGetFloat(e, uy > 0 ? 5055 : 5053) - baseline), 1.0);
    }
  }
  EXPECT_EQ(at, 55u);
  EXPECT_EQ(at, all.size());
}

// Attributes that differ from their block's definitions, from an ezdxf file: each is
// shown at its own place, an invisible one is not drawn (its definition's visibility
// does not matter), a value without a definition is kept, and the references carry
// the values of the tags their block defines while drawing no definition themselves.
TEST_F(DxfImportTest, AttributesKeepTheirPlaceTheirInvisibilityAndValuesWithoutADefinition) {
  const std::string folder = std::string(CV_TESTDATA) + "/dxf/";
  const std::u16string path = CQvStr::FromUtf8(folder + "ezdxf_r2000_attribs.dxf");
  std::string error;
  ASSERT_TRUE(DxfImport(path.c_str(), drawing, false, &error)) << error;
  std::vector<GXHANDLE> refs, texts;
  for (GXHANDLE e : Entities()) {
    if (gxPropGetInt(e, 5030) == 105) refs.push_back(e);
    if (gxPropGetInt(e, 5030) == 110) texts.push_back(e);
  }
  ASSERT_EQ(refs.size(), 3u);
  std::ifstream in(folder + "ezdxf_r2000_attribs.expect");
  std::string line;
  size_t compared = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    size_t ref = 0;
    std::string tag, value;
    double x = 0, y = 0;
    int invisible = 0, defined = 0;
    fields >> ref >> tag >> value >> x >> y >> invisible >> defined;
    SCOPED_TRACE(tag + " " + value);
    const std::u16string shown = CQvStr::FromUtf8(value);
    GXHANDLE text = nullptr;
    for (GXHANDLE t : texts)
      if (std::u16string(gxPropGetStr(t, 5402)) == shown) text = t;
    ASSERT_NE(text, nullptr) << "the attribute is kept as a text of its own";
    EXPECT_NEAR(gxPropGetFloat(text, 5407), x, 1e-9);
    EXPECT_NEAR(gxPropGetFloat(text, 5408), y, 1e-9);
    EXPECT_EQ(gxPropGetBool(text, 5028), invisible) << "an invisible attribute is a hidden text";
    ASSERT_LT(ref, refs.size());
    if (defined) {
      EXPECT_EQ(std::u16string(gxBlkRefGetAttVal(refs[ref], CQvStr::FromUtf8(tag).c_str())), shown);
    }
    ++compared;
  }
  EXPECT_EQ(compared, 7u);
  // Each reference draws its block's circle and nothing of the definitions above it.
  const double at[3] = {10, 40, 70};
  for (size_t i = 0; i < refs.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(gxPropGetFloat(refs[i], 5052), at[i] - 1, 1e-6);
    EXPECT_NEAR(gxPropGetFloat(refs[i], 5055), 11, 1e-6);
  }
}

TEST_F(DxfImportTest, MultiLineTextsTakeTheirTextHeightAttachmentAndStyle) {
  Import({Section("TABLES", dxftest::Join({{{0, "TABLE"}, {2, "STYLE"}},
                                           {{0, "STYLE"}, {2, "NOTES"}, {70, "0"}, {40, "0"}, {41, "1"},
                                            {3, "simplex.shx"}},
                                           {{0, "ENDTAB"}}})),
          Section("ENTITIES", {{0, "MTEXT"}, {8, "0"}, {7, "NOTES"}, {10, "5"}, {20, "6"}, {40, "2.5"},
                               {41, "30"}, {71, "5"}, {1, "one\\Ptwo"}})});
  GXHANDLE t = Only(122);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(std::u16string(gxPropGetStr(t, 5452)), u"one\\Ptwo");
  EXPECT_DOUBLE_EQ(gxPropGetFloat(t, 5458), 2.5);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(t, 5464), 30);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(t, 5455), 5);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(t, 5456), 6);
  EXPECT_EQ(gxPropGetInt(t, 5454), 4);  // attachment 5, middle centre
  EXPECT_EQ(std::u16string(gxPropGetStr(t, 5451)), u"NOTES");
  EXPECT_GT(gxPropGetFloat(t, 5463), 2.5);  // two lines
}

// A R2018 file written by ezdxf: multi-line texts sit and turn as ezdxf reads them back
// (some carry column data that repeats their own groups); the references to a block
// that holds only an attribute definition keep it with their own values, and the one
// to a block of a leader only, which the engine erases as empty after the load, is
// counted in the import's report.
TEST_F(DxfImportTest, MultiLineTextsOfANewerFileAndTheReferencesItDrops) {
  const std::string folder = std::string(CV_TESTDATA) + "/dxf/";
  const std::u16string path = CQvStr::FromUtf8(folder + "ezdxf_r2018_mtext.dxf");
  std::string error, report;
  ASSERT_TRUE(DxfImport(path.c_str(), drawing, false, &error, &report)) << error;
  EXPECT_EQ(report,
            "1 block reference dropped: its block holds only leaders or other entities that are not imported, so it "
            "is empty.");
  std::vector<std::u16string> values;
  for (GXHANDLE e : Entities())
    if (gxPropGetInt(e, 5030) == 105 && std::u16string(gxPropGetStr(e, 5531)) == u"Tag")
      values.emplace_back(gxBlkRefGetAttVal(e, u"PART"));
  EXPECT_EQ(values, (std::vector<std::u16string>{u"A-17", u"B-2"}));

  std::ifstream in(folder + "ezdxf_r2018_mtext.expect");
  std::string line;
  int compared = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string handle;
    double x = 0, y = 0, degrees = 0, height = 0, width = 0;
    fields >> handle >> x >> y >> degrees >> height >> width;
    for (char& c : handle) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    GXHANDLE t = nullptr;
    for (GXHANDLE e : Entities())
      if (gxPropGetInt(e, 5030) == 122 && std::u16string(gxPropGetStr(e, 5001)) == CQvStr::FromUtf8(handle)) t = e;
    ASSERT_NE(t, nullptr) << handle;
    EXPECT_NEAR(gxPropGetFloat(t, 5455), x, 1e-9) << handle;
    EXPECT_NEAR(gxPropGetFloat(t, 5456), y, 1e-9) << handle;
    EXPECT_NEAR(gxPropGetFloat(t, 5460), degrees * kImportPi / 180, 1e-9) << handle;
    EXPECT_NEAR(gxPropGetFloat(t, 5458), height, 1e-9) << handle;
    ++compared;
  }
  EXPECT_EQ(compared, 5);

  // A file whose references all show something reports nothing.
  dxftest::TempFile plain(dxftest::File({Section("BLOCKS", {{0, "BLOCK"}, {2, "Bolt"}, {0, "CIRCLE"}, {40, "1"},
                                                            {0, "ENDBLK"}}),
                                         Section("ENTITIES", {{0, "INSERT"}, {2, "Bolt"}, {10, "5"}})}));
  ASSERT_TRUE(DxfImport(plain.Path16().c_str(), drawing, false, &error, &report)) << error;
  EXPECT_EQ(report, "");
  ASSERT_EQ(Entities().size(), 1u);
}

TEST(DxfImportText, LinetypePatternsAndLineweights) {
  CDxfLtype lt(nullptr);
  lt.SetElementCount(4);
  const double dashes[] = {1, -0.5, 0, -0.5};
  for (int i = 0; i < 4; ++i) lt.elements[i].dash = dashes[i];
  EXPECT_EQ(DxfLinetypePattern(lt), u"1.0,-0.5,0.0,-0.5");
  CDxfStyle shapes(nullptr);
  shapes.fontFile = u"ltypeshp.shx";
  lt.SetElementCount(2);
  lt.elements[0].dash = 0.2;
  lt.elements[0].shapeNumber = 132;
  lt.elements[0].style = &shapes;
  lt.elements[0].scale = 0.1;
  lt.elements[0].xOffset = -0.05;
  lt.elements[1].dash = -0.2;
  EXPECT_EQ(DxfLinetypePattern(lt), u"0.2,[132,ltypeshp.shx,S=0.1,X=-0.05],-0.2");

  EXPECT_EQ(DxfHandleText(0), u"");
  EXPECT_EQ(DxfHandleText(0x1A2F), u"1a2f");
  const int lineweights[][2] = {{-1, -1}, {-2, -2}, {-3, -3}, {0, 0}, {25, 250}, {211, 2110}};
  for (const auto& w : lineweights) EXPECT_EQ(DxfLineweightToEngine(w[0]), w[1]) << w[0];
}

}  // namespace
