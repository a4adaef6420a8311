// The SVG import through libVextral64.so: shapes, path data, transforms and the y flip.
#include "plugins/svg/import/svg_import.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "plugins/engine_test_fixture.h"
#include "shared/xml/xml_tran.h"

namespace {

constexpr double kPi = 3.141592653589793;
using Points = std::vector<std::pair<double, double>>;

class SvgImportTest : public plugtest::EngineTest {
 protected:
  // The body on a page of 100 mm whose user unit is the millimetre.
  void Import(const std::string& body) {
    std::string error;
    ASSERT_TRUE(SvgImportFile(WriteFile(std::string(kPage) + body + "</svg>", ".svg").c_str(), drawing, &error))
        << error;
  }
  static constexpr const char* kPage =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100mm\" height=\"100mm\" viewBox=\"0 0 100 100\">";
  std::vector<int> Types() {
    std::vector<int> out;
    for (GXHANDLE e : Entities()) out.push_back(gxPropGetInt(e, 5030));
    return out;
  }
  // The members of a shape.
  static std::vector<GXHANDLE> Members(GXHANDLE shape) {
    std::vector<GXHANDLE> out;
    for (GXHANDLE m = gxShapeGetFirstEnt(shape); m; m = gxShapeGetNextEnt(shape, m)) out.push_back(m);
    return out;
  }
  // The member types of the one shape a path gives (empty when it gave nothing).
  std::vector<int> PathTypes() {
    std::vector<int> out;
    const auto all = Entities();
    if (all.empty()) return out;
    EXPECT_EQ(all.size(), 1u);
    EXPECT_EQ(gxPropGetInt(all[0], 5030), 160);
    for (GXHANDLE m : Members(all[0])) out.push_back(gxPropGetInt(m, 5030));
    return out;
  }
  // The members of the path shape at `index` among the model's entities.
  std::vector<GXHANDLE> PathMembers(size_t index = 0) { return Members(Entities().at(index)); }
  static Points LineEnds(GXHANDLE l) {
    return {{gxPropGetFloat(l, 5131), gxPropGetFloat(l, 5132)}, {gxPropGetFloat(l, 5134), gxPropGetFloat(l, 5135)}};
  }
  static void ExpectNear(const Points& got, const Points& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].first, want[i].first, 1e-9) << i;
      EXPECT_NEAR(got[i].second, want[i].second, 1e-9) << i;
    }
  }
};

TEST_F(SvgImportTest, ShapesComeInWithYFlipped) {
  Import("<line x1=\"0\" y1=\"0\" x2=\"10\" y2=\"20\"/>");
  ASSERT_EQ(Types(), (std::vector<int>{101}));
  ExpectNear(LineEnds(Entities()[0]), {{0, 0}, {10, -20}});

  Import("<circle r=\"2\"></circle><circle r=\"0\"/><ellipse cx=\"1\" cy=\"2\" rx=\"3\" ry=\"4\"/>");
  ASSERT_EQ(Types(), (std::vector<int>{103, 109}));
  EXPECT_NEAR(gxPropGetFloat(Entities()[0], 5204), 2.0, 1e-12);

  Import("<polyline points=\"0,0 10,0 10,10\"/>");
  ASSERT_EQ(Types(), (std::vector<int>{102}));
  ExpectNear(Vertices(Entities()[0]), {{0, 0}, {10, 0}, {10, -10}});

  // Lengths with units are in user units (the pixel, 96 to the inch, of the user
  // space); a percentage is a part of the page's 100.
  Import("<line x1=\"10mm\" y1=\"5px\" x2=\"50%\" y2=\"0.5in\"/>");
  ExpectNear(LineEnds(Entities()[0]), {{10 * 96 / 25.4, -5}, {50, -48}});
}

TEST_F(SvgImportTest, RectanglesAndTheirCornerRadius) {
  Import("<rect x=\"1\" y=\"2\" width=\"10\" height=\"4\"/>");
  ASSERT_EQ(Types(), (std::vector<int>{118}));
  GXHANDLE r = Entities()[0];
  EXPECT_NEAR(gxPropGetFloat(r, 5371), 6, 1e-9);
  EXPECT_NEAR(gxPropGetFloat(r, 5372), -4, 1e-9);
  EXPECT_NEAR(gxPropGetFloat(r, 5374), 10, 1e-9);
  EXPECT_NEAR(gxPropGetFloat(r, 5375), 4, 1e-9);
  EXPECT_EQ(gxPropGetFloat(r, 5377), 0.0);
  struct Case {
    const char* attrs;
    bool made;
    double radius;
  };
  const Case cases[] = {{"width=\"10\" height=\"10\" rx=\"1\"", true, 1},
                        {"width=\"10\" height=\"10\" rx=\"1\" ry=\"0\"", true, 0},
                        {"width=\"10\" height=\"10\" ry=\"1\"", true, 1},
                        {"width=\"10\" height=\"10\" rx=\"5\" ry=\"3\"", true, 3},
                        // Half the short side at most: a stadium, not sides of negative length.
                        {"width=\"10\" height=\"5\" rx=\"5\"", true, 2.5},
                        {"width=\"0\" height=\"10\"", false, 0},
                        {"width=\"-5\" height=\"10\"", false, 0},
                        {"width=\"1e999\" height=\"10\"", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attrs);
    Import(std::string("<rect ") + c.attrs + "/>");
    const auto all = Entities();
    ASSERT_EQ(all.size(), c.made ? 1u : 0u);
    if (!c.made) continue;
    EXPECT_EQ(gxPropGetInt(all[0], 5030), 118);
    EXPECT_NEAR(gxPropGetFloat(all[0], 5377), c.radius, 1e-9);
  }
  // A scaled and turned rectangle keeps its size, its direction and its radius.
  Import("<rect x=\"0\" y=\"0\" width=\"10\" height=\"4\" rx=\"1\" transform=\"rotate(90) scale(2)\"/>");
  ASSERT_EQ(Types(), (std::vector<int>{118}));
  r = Entities()[0];
  EXPECT_NEAR(gxPropGetFloat(r, 5374), 20, 1e-9);
  EXPECT_NEAR(gxPropGetFloat(r, 5375), 8, 1e-9);
  EXPECT_NEAR(gxPropGetFloat(r, 5377), 2, 1e-9);
  EXPECT_NEAR(gxPropGetFloat(r, 5371), -4, 1e-9);
  EXPECT_NEAR(gxPropGetFloat(r, 5372), -10, 1e-9);
}

TEST_F(SvgImportTest, GroupTransformsApplyToTheirShapesOnly) {
  Import("<g transform=\"translate(10,0)\"><line x1=\"0\" y1=\"0\" x2=\"1\" y2=\"0\"/></g>"
         "<line x1=\"0\" y1=\"0\" x2=\"1\" y2=\"0\"/>"
         "<a transform=\"translate(10,0)\"><line x1=\"0\" y1=\"0\" x2=\"1\" y2=\"0\"/></a>"
         "<switch transform=\"translate(0,5)\"><line x1=\"0\" y1=\"0\" x2=\"1\" y2=\"0\"/></switch>"
         "<defs><line x1=\"0\" y1=\"5\" x2=\"1\" y2=\"5\" transform=\"scale(2)\"/></defs>");
  // A link and a switch are groups: their transforms move what they hold. The defs'
  // line is drawn only where a use refers to it.
  const auto all = Entities();
  ASSERT_EQ(all.size(), 4u);
  ExpectNear(LineEnds(all[0]), {{10, 0}, {11, 0}});
  ExpectNear(LineEnds(all[1]), {{0, 0}, {1, 0}});
  ExpectNear(LineEnds(all[2]), {{10, 0}, {11, 0}});
  ExpectNear(LineEnds(all[3]), {{0, -5}, {1, -5}});
}

TEST(SvgTransform, FunctionsAndTheirOrder) {
  struct Case {
    const char* text;
    int pushed;
    double x0, y0;  // a point
    double x, y;    // where it goes
  };
  const Case cases[] = {
      {"rotate(90)", 1, 1, 0, 0, 1},
      // A rotation about its centre, and a second scale factor for y.
      {"rotate(90 5 5)", 1, 1, 0, 10, 1},
      {"rotate(90,5,5)", 1, 5, 5, 5, 5},
      {"scale(2 3)", 1, 1, 1, 2, 3},
      {"scale(2)", 1, 1, 1, 2, 2},
      {"translate(10 0) rotate(90)", 2, 1, 0, 10, 1},
      // A translation with one number moves along x only, and the next function is its own.
      {"translate(10) rotate(90)", 2, 1, 0, 10, 1},
      {"translate(10-5)", 1, 0, 0, 10, -5},
      {"matrix(1 2 3 4 5)", 0, 1, 0, 1, 0},
      {"rotate(90 5)", 0, 1, 0, 1, 0},
      {"skewY(45)", 1, 1, 0, 1, 1},
      {"matrix(1,0,0,1,3,4)", 1, 1, 0, 4, 4},
      // A last parenthesis left open at the very end is closed.
      {"scale(2) rotate(90", 2, 1, 0, 0, 2},
      // A fault anywhere makes the whole value no transform.
      {"translate(10 0) foo(1) scale(2)", 0, 1, 0, 1, 0},
      {"translate(10 0) rotate(90 5)", 0, 1, 0, 1, 0},
      {"translate(10 0) x", 0, 1, 0, 1, 0},
      {"translate(10px 0)", 0, 1, 0, 1, 0},
      {"translate(10 0) ,, scale(2)", 0, 1, 0, 1, 0},
      {"TRANSLATE(10 0)", 0, 1, 0, 1, 0},
      {"translate(10 0), scale(2)", 2, 1, 0, 12, 0},
      {"translate(10 0)scale(2)", 2, 1, 0, 12, 0},
      {"translate (10 0)", 1, 1, 0, 11, 0},
      {"", 0, 1, 0, 1, 0},
  };
  for (const Case& c : cases) {
    GxXformStack s;
    EXPECT_EQ(SvgParseTransform(std::u16string(c.text, c.text + std::strlen(c.text)), s), c.pushed) << c.text;
    double x = c.x0, y = c.y0;
    s.Apply(x, y);
    EXPECT_NEAR(x, c.x, 1e-12) << c.text;
    EXPECT_NEAR(y, c.y, 1e-12) << c.text;
  }
}

TEST_F(SvgImportTest, PathLinesAndCurves) {
  struct Case {
    const char* d;
    std::vector<int> types;
  };
  const Case cases[] = {
      {"M 0 0 L 10 0 L 10 0.00000001", {101}},
      {"m 10 10 20 0 20 0", {101, 101}},
      {"M0 0 H0 V5", {101}},
      {"M0 0 C 0 10 10 10 10 0 S 20 -10 20 0", {102, 102}},
      {"M0 0 Q 5 10 10 0 T 20 0", {102, 102}},
      {"M 5 5", {}},
      {"M 0 0 Z", {}},
      {"M0 0 L10 0 L10 10zM20 20 L30 20", {101, 101, 101, 101}},
  };
  for (const Case& c : cases) {
    Import(std::string("<path d=\"") + c.d + "\"/>");
    EXPECT_EQ(PathTypes(), c.types) << c.d;
  }
  Import("<path d=\"m 10 10 20 0 20 0\"/>");
  ExpectNear(LineEnds(PathMembers()[1]), {{30, -10}, {50, -10}});
  Import("<path d=\"M0 0 C 0 10 10 10 10 0 S 20 -10 20 0\"/>");
  ExpectNear(Vertices(PathMembers()[1]), {{10, 0}, {10, 10}, {20, 10}, {20, 0}});  // (10, -10) reflected, then flipped
  EXPECT_EQ(gxPropGetInt(PathMembers()[1], 5301), 7);
}

TEST_F(SvgImportTest, PathArcsOfEqualRadiiAreCircular) {
  struct Case {
    const char* d;
    int type;  // of the one member, 0 for none
    double radius, cx;
  };
  const Case cases[] = {
      {"M0 0 A 5 5 0 0 1 10 0", 104, 5, 5},
      {"M0 0 A 5 5 0 1 1 10 0", 104, 5, 5},
      {"M0 0 A 1 1 0 0 1 10 0", 104, 5, 5},
      // A radius of 0 draws a straight line.
      {"M0 0 A 0 0 0 0 1 10 0", 101, 0, 0},
      {"M0 0 A 0 5 0 0 1 10 0", 101, 0, 0},
      {"M0 0 A 5 5 0 0 1 0 0", 0, 0, 0},
  };
  for (const Case& c : cases) {
    Import(std::string("<path d=\"") + c.d + "\"/>");
    ASSERT_EQ(PathTypes(), c.type ? std::vector<int>{c.type} : std::vector<int>{}) << c.d;
    if (c.type != 104) continue;
    GXHANDLE arc = PathMembers()[0];
    EXPECT_NEAR(gxPropGetFloat(arc, 5234), c.radius, 1e-9) << c.d;
    EXPECT_NEAR(gxPropGetFloat(arc, 5231), c.cx, 1e-9) << c.d;
    EXPECT_NEAR(std::fabs(gxPropGetFloat(arc, 5236)), kPi, 1e-9) << c.d;
  }
}

// Elliptical arcs by the SVG rules: the x-axis rotation turns the ellipse, radii that
// cannot reach the end grow in proportion, and the arc runs from the current point
// to the end (the y axis turned up).
TEST_F(SvgImportTest, PathArcsOfUnequalRadiiAreElliptical) {
  struct Case {
    const char* d;
    double x1, y1, x2, y2;  // ends after the flip
    double a, b;            // radii
    double xMin, yMin, xMax, yMax;
  };
  const Case cases[] = {
      // The lower half of an ellipse 10 by 5 about (10, 0), counter-clockwise on screen
      // (sweep flag 0) through (10, 5) in the file.
      {"M0 0 A 10 5 0 0 0 20 0", 0, 0, 20, 0, 10, 5, 0, -5, 20, 0},
      // The same, turned a quarter: radii 5 by 10 across the chord of 20 reach exactly.
      {"M0 0 A 5 10 90 0 0 20 0", 0, 0, 20, 0, 10, 5, 0, -5, 20, 0},
      // Radii too small by half grow to 10 by 5.
      {"M0 0 A 5 2.5 0 1 1 20 0", 0, 0, 20, 0, 10, 5, 0, 0, 20, 5},
      // An ellipse turned 45 degrees, the half of it from one end of its major axis to the
      // other that reaches out to the left and, in the file, down: that far it reaches
      // √((a² + b²) / 2) from its centre (7.07, 7.07).
      {"M0 0 a 10 5 45 1 0 14.142135623730951 14.142135623730951", 0, 0, 14.142135623730951, -14.142135623730951, 10,
       5, 7.0710678118654755 - 7.905694150420948, -(7.0710678118654755 + 7.905694150420948), 14.142135623730951, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.d);
    Import(std::string("<path d=\"") + c.d + "\"/>");
    ASSERT_EQ(PathTypes(), std::vector<int>{109});
    GXHANDLE e = PathMembers()[0];
    EXPECT_NEAR(gxPropGetFloat(e, 5271), c.x1, 1e-9);
    EXPECT_NEAR(gxPropGetFloat(e, 5272), c.y1, 1e-9);
    EXPECT_NEAR(gxPropGetFloat(e, 5273), c.x2, 1e-9);
    EXPECT_NEAR(gxPropGetFloat(e, 5274), c.y2, 1e-9);
    EXPECT_NEAR(gxPropGetFloat(e, 5264), c.a, 1e-9);
    EXPECT_NEAR(gxPropGetFloat(e, 5265), c.b, 1e-9);
    EXPECT_NEAR(gxPropGetFloat(e, 5052), c.xMin, 1e-9);
    EXPECT_NEAR(gxPropGetFloat(e, 5053), c.yMin, 1e-9);
    EXPECT_NEAR(gxPropGetFloat(e, 5054), c.xMax, 1e-9);
    EXPECT_NEAR(gxPropGetFloat(e, 5055), c.yMax, 1e-9);
  }
}

TEST_F(SvgImportTest, TransformedArcsStayJoinedToTheirPath) {
  Import("<g transform=\"matrix(2 0 0 1 0 0)\"><path d=\"M0 0 A 5 5 0 0 1 10 0\"/></g>"
         "<g transform=\"scale(2)\"><path d=\"M0 20 A 5 5 0 0 1 10 20\"/></g>");
  const auto all = Entities();
  ASSERT_EQ(all.size(), 2u);
  // Stretched twice along x, the half circle is half an ellipse 10 by 5 about (10, 0)
  // from (0, 0) to (20, 0), through (10, -5) in the file, (10, 5) after the flip.
  GXHANDLE first = Members(all[0]).at(0), second = Members(all[1]).at(0);
  ASSERT_EQ(gxPropGetInt(first, 5030), 109);
  EXPECT_NEAR(gxPropGetFloat(first, 5261), 10, 1e-9);
  EXPECT_NEAR(gxPropGetFloat(first, 5262), 0, 1e-9);
  EXPECT_NEAR(gxPropGetFloat(first, 5264), 10, 1e-9);
  EXPECT_NEAR(gxPropGetFloat(first, 5265), 5, 1e-9);
  EXPECT_NEAR(gxPropGetFloat(first, 5271), 0, 1e-9);
  EXPECT_NEAR(gxPropGetFloat(first, 5273), 20, 1e-9);
  EXPECT_NEAR(gxPropGetFloat(first, 5055), 5, 1e-9);
  EXPECT_NEAR(gxPropGetFloat(first, 5053), 0, 1e-9);
  ASSERT_EQ(gxPropGetInt(second, 5030), 104);
  EXPECT_NEAR(gxPropGetFloat(second, 5234), 10, 1e-9);
  EXPECT_NEAR(gxPropGetFloat(second, 5232), -40, 1e-9);
}

// Circles and ellipses under a transform that does not keep circles round.
TEST_F(SvgImportTest, UnevenScalesAndSkewsMakeEllipses) {
  Import("<circle cx=\"10\" cy=\"10\" r=\"5\" transform=\"scale(2 1)\"/>"
         "<ellipse cx=\"0\" cy=\"0\" rx=\"4\" ry=\"2\" transform=\"rotate(90) scale(1 3)\"/>"
         "<circle cx=\"0\" cy=\"0\" r=\"1\" transform=\"skewX(45)\"/>"
         "<circle cx=\"0\" cy=\"0\" r=\"3\" transform=\"rotate(30) scale(2)\"/>");
  ASSERT_EQ(Types(), (std::vector<int>{109, 109, 109, 103}));
  const auto all = Entities();
  struct Want {
    double cx, cy, a, b, xMin, yMin, xMax, yMax;
  };
  // The skewed unit circle: x = cos t + sin t, y = sin t, so x spans ±√2 and y ±1;
  // its axes are the roots of the squared singular values 3/2 ± √5/2.
  const double skewA = std::sqrt(1.5 + std::sqrt(5.0) / 2), skewB = std::sqrt(1.5 - std::sqrt(5.0) / 2);
  const Want want[] = {{20, -10, 10, 5, 10, -15, 30, -5},
                       {0, 0, 6, 4, -6, -4, 6, 4},
                       {0, 0, skewA, skewB, -std::sqrt(2.0), -1, std::sqrt(2.0), 1}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(gxPropGetFloat(all[i], 5261), want[i].cx, 1e-9);
    EXPECT_NEAR(gxPropGetFloat(all[i], 5262), want[i].cy, 1e-9);
    EXPECT_NEAR(gxPropGetFloat(all[i], 5264), want[i].a, 1e-9);
    EXPECT_NEAR(gxPropGetFloat(all[i], 5265), want[i].b, 1e-9);
    EXPECT_NEAR(gxPropGetFloat(all[i], 5052), want[i].xMin, 1e-9);
    EXPECT_NEAR(gxPropGetFloat(all[i], 5053), want[i].yMin, 1e-9);
    EXPECT_NEAR(gxPropGetFloat(all[i], 5054), want[i].xMax, 1e-9);
    EXPECT_NEAR(gxPropGetFloat(all[i], 5055), want[i].yMax, 1e-9);
  }
  EXPECT_NEAR(gxPropGetFloat(all[3], 5204), 6, 1e-9);
}

// The outer svg element's size and viewBox: user units become millimetres.
TEST_F(SvgImportTest, TheViewBoxFillsTheSizeInMillimetres) {
  struct Case {
    const char* attrs;
    Points ends;  // of the line from (0, 0) to (200, 100), after the flip
  };
  const double px = 25.4 / 96;
  const Case cases[] = {
      {"width=\"100mm\" height=\"50mm\" viewBox=\"0 0 200 100\"", {{0, 0}, {100, -50}}},
      {"width=\"10cm\" height=\"5cm\" viewBox=\"0,0,200,100\"", {{0, 0}, {100, -50}}},
      {"width=\"2in\" height=\"1in\" viewBox=\"0 0 200 100\"", {{0, 0}, {50.8, -25.4}}},
      {"width=\"144pt\" height=\"72pt\" viewBox=\"0 0 200 100\"", {{0, 0}, {50.8, -25.4}}},
      {"width=\"12pc\" height=\"6pc\" viewBox=\"0 0 200 100\"", {{0, 0}, {50.8, -25.4}}},
      {"width=\"400px\" height=\"200px\" viewBox=\"0 0 200 100\"", {{0, 0}, {400 * px, -200 * px}}},
      // Without a viewBox the user unit is the pixel of a size in real units.
      {"width=\"100mm\" height=\"50mm\"", {{0, 0}, {200 * px, -100 * px}}},
      // A size without a unit is in pixels, as px is; without any size the user unit is
      // the pixel all the same, so that a file comes in at one size whether its root
      // gives one or not.
      {"width=\"400\" height=\"200\" viewBox=\"0 0 200 100\"", {{0, 0}, {400 * px, -200 * px}}},
      {"width=\"400\" height=\"200\"", {{0, 0}, {200 * px, -100 * px}}},
      {"width=\"300\" height=\"150px\" viewBox=\"0 0 200 100\"", {{0, 0}, {300 * px, -150 * px}}},
      {"", {{0, 0}, {200 * px, -100 * px}}},
      // A size in em counts in the root's font size, 12 pixels unless it gives one.
      {"width=\"2em\" height=\"1em\" font-size=\"20\" viewBox=\"0 0 200 100\"", {{0, 0}, {40 * px, -20 * px}}},
      // The missing size follows the viewBox's proportions, and without any size the
      // viewBox is as many pixels; the viewBox's origin goes to the viewport's.
      {"width=\"100mm\" viewBox=\"-20 10 200 100\"", {{10, 5}, {110, -45}}},
      {"viewBox=\"-20 10 200 100\"", {{20 * px, 10 * px}, {220 * px, -90 * px}}},
      // The root's transform moves the viewport, in pixels.
      {"width=\"100mm\" height=\"50mm\" viewBox=\"0 0 200 100\" transform=\"translate(10 0)\"",
       {{10 * px, 0}, {100 + 10 * px, -50}}},
      // Fitted whole and centred, unless told otherwise.
      {"width=\"100mm\" height=\"100mm\" viewBox=\"0 0 200 100\"", {{0, -25}, {100, -75}}},
      {"width=\"100mm\" height=\"100mm\" viewBox=\"0 0 200 100\" preserveAspectRatio=\"xMinYMin\"",
       {{0, 0}, {100, -50}}},
      {"width=\"100mm\" height=\"100mm\" viewBox=\"0 0 200 100\" preserveAspectRatio=\"xMaxYMax meet\"",
       {{0, -50}, {100, -100}}},
      {"width=\"100mm\" height=\"100mm\" viewBox=\"0 0 200 100\" preserveAspectRatio=\"none\"",
       {{0, 0}, {100, -100}}},
      {"width=\"100mm\" height=\"100mm\" viewBox=\"0 0 200 100\" preserveAspectRatio=\"xMidYMid slice\"",
       {{-50, 0}, {150, -100}}},
      // Sizes and viewBoxes that mean nothing here are left out: the width in percent
      // follows the height of 2em, 24 pixels, in the viewBox's proportions.
      {"width=\"50%\" height=\"2em\" viewBox=\"0 0 200 100\"", {{0, 0}, {48 * px, -24 * px}}},
      {"width=\"100mm\" height=\"50mm\" viewBox=\"0 0 0 100\"", {{0, 0}, {200 * px, -100 * px}}},
      {"width=\"100mm\" height=\"50mm\" viewBox=\"0 0 200\"", {{0, 0}, {200 * px, -100 * px}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attrs);
    std::string error;
    ASSERT_TRUE(SvgImportFile(WriteFile(std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" ") + c.attrs +
                                            "><line x1=\"0\" y1=\"0\" x2=\"200\" y2=\"100\"/></svg>",
                                        ".svg")
                                  .c_str(),
                              drawing, &error))
        << error;
    ASSERT_EQ(Types(), (std::vector<int>{101}));
    ExpectNear(LineEnds(Entities()[0]), c.ends);
  }
}

// A path is one shape whatever it holds; a transform on it maps the whole shape.
TEST_F(SvgImportTest, APathIsOneShapeMappedByItsTransforms) {
  Import("<g transform=\"translate(100 0)\"><path id=\"cut-1\" transform=\"scale(2)\" "
         "d=\"M0 0 L10 0 C 10 5 5 10 0 10 A 5 5 0 0 1 0 0 Z\"/></g>");
  ASSERT_EQ(Types(), (std::vector<int>{160}));
  GXHANDLE shape = Entities()[0];
  EXPECT_EQ(std::u16string(gxPropGetStr(shape, 5045)), u"cut-1");
  const auto members = Members(shape);
  ASSERT_EQ(members.size(), 3u);
  ExpectNear(LineEnds(members[0]), {{100, 0}, {120, 0}});
  ExpectNear(Vertices(members[1]), {{120, 0}, {120, -10}, {110, -20}, {100, -20}});
  // The shape's extents are those of its mapped members.
  EXPECT_NEAR(gxPropGetFloat(shape, 5054), 120, 1e-9);
  EXPECT_NEAR(gxPropGetFloat(shape, 5053), -20, 1e-6);
}

TEST_F(SvgImportTest, PathIdsBecomeTextData) {
  Import("<path id=\"p1\" d=\"M0 0 L 1 1\"/>");
  ASSERT_EQ(Entities().size(), 1u);
  const char16_t* text = gxPropGetStr(Entities()[0], 5045);
  EXPECT_EQ(std::u16string(text ? text : u""), u"p1");
}

TEST_F(SvgImportTest, RejectedFilesLeaveTheDrawing) {
  gxBlockAddLine(Model(), 0, 0, 1, 1);
  std::string error;
  EXPECT_FALSE(SvgImportFile(WriteFile("<svg><g></svg>", ".svg").c_str(), drawing, &error));
  EXPECT_FALSE(SvgImportFile(u"/nonexistent/a.svg", drawing, &error));
  EXPECT_EQ(Entities().size(), 1u);
  Import("<text>nothing to draw</text>");
  EXPECT_TRUE(Entities().empty());
}

// librsvg's geometric extents of a file (x1 y1 x2 y2 in the file's user units, y
// down), or empty when librsvg is not installed.
std::vector<double> RsvgExtents(const std::string& path) {
  const std::string script = "/usr/bin/python3 -c \"import sys, gi\n"
                             "gi.require_version('Rsvg', '2.0')\n"
                             "from gi.repository import Rsvg\n"
                             "h = Rsvg.Handle.new_from_file(sys.argv[1])\n"
                             "h.set_dpi(25.4)\n"
                             "vb = h.get_intrinsic_dimensions().out_viewbox\n"
                             "v = Rsvg.Rectangle()\n"
                             "v.x, v.y, v.width, v.height = 0, 0, vb.width, vb.height\n"
                             "ok, ink, r = h.get_geometry_for_layer(None, v)\n"
                             "print(r.x, r.y, r.x + r.width, r.y + r.height)\" " +
                             path + " 2>/dev/null";
  std::vector<double> out;
  if (FILE* p = popen(script.c_str(), "r")) {
    double v[4];
    if (std::fscanf(p, "%lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3]) == 4) out.assign(v, v + 4);
    pclose(p);
  }
  return out;
}

// Where librsvg draws each named element of a file at its own size, in millimetres
// (x1 y1 x2 y2, y down), in the order given: the box of the pixels it paints at 20
// pixels to the millimetre. (Its geometry queries box a transformed element loosely,
// so the painted pixels are the measure.) Empty when librsvg is not installed.
std::vector<std::vector<double>> RsvgPaintedExtents(const std::string& path, const std::vector<std::string>& ids) {
  std::string script = "/usr/bin/python3 -c \"import sys, gi, numpy\n"
                       "gi.require_version('Rsvg', '2.0')\n"
                       "gi.require_version('GdkPixbuf', '2.0')\n"
                       "from gi.repository import Rsvg, GdkPixbuf\n"
                       "k = 20\n"
                       "h = Rsvg.Handle.new_from_file(sys.argv[1])\n"
                       "h.set_dpi(25.4 * k)\n"
                       "for i in sys.argv[2:]:\n"
                       "  p = h.get_pixbuf_sub('#' + i)\n"
                       "  w, r, c = p.get_width(), p.get_rowstride(), p.get_n_channels()\n"
                       "  a = numpy.frombuffer(p.get_pixels(), numpy.uint8)[:r * p.get_height()]\n"
                       "  a = a.reshape(p.get_height(), r)[:, :w * c].reshape(p.get_height(), w, c)[:, :, 3]\n"
                       "  y, x = numpy.nonzero(a)\n"
                       "  print(x.min() / k, y.min() / k, (x.max() + 1) / k, (y.max() + 1) / k)\" " +
                       path;
  for (const std::string& id : ids) script += " " + id;
  script += " 2>/dev/null";
  std::vector<std::vector<double>> out;
  if (FILE* p = popen(script.c_str(), "r")) {
    double v[4];
    while (std::fscanf(p, "%lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3]) == 4) out.emplace_back(v, v + 4);
    pclose(p);
  }
  if (out.size() != ids.size()) out.clear();
  return out;
}

// The file's elements, worked by the SVG rules, against librsvg: a viewBox in a size in
// millimetres, turned and grown elliptical arcs, a rotation about a centre, uneven
// scales and a skew. Each entity's extents (a path's: its members') hold the curve
// exactly, so they meet the painted box within a pixel and the thin stroke.
TEST_F(SvgImportTest, ArcsTransformsAndUnitsAsLibrsvgDrawsThem) {
  const std::string path = std::string(CV_TESTDATA) + "/svg/units_arcs_transforms.svg";
  const std::vector<std::string> ids = {"turned-arc",    "grown-arc",      "turned-line", "squashed-circle",
                                        "stretched-arc", "skewed-ellipse", "curves"};
  const auto rsvg = RsvgPaintedExtents(path, ids);
  if (rsvg.empty()) GTEST_SKIP() << "librsvg (gir1.2-rsvg-2.0) or numpy not installed";
  std::string error;
  ASSERT_TRUE(SvgImportFile(std::u16string(path.begin(), path.end()).c_str(), drawing, &error)) << error;
  const auto all = Entities();
  ASSERT_EQ(all.size(), ids.size());
  for (size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(ids[i]);
    std::vector<GXHANDLE> parts = gxPropGetInt(all[i], 5030) == 160 ? Members(all[i]) : std::vector<GXHANDLE>{all[i]};
    double x1 = 1e300, y1 = 1e300, x2 = -1e300, y2 = -1e300;
    for (GXHANDLE e : parts) {
      x1 = std::min(x1, gxPropGetFloat(e, 5052));
      y1 = std::min(y1, -gxPropGetFloat(e, 5055));  // back to the file's y down
      x2 = std::max(x2, gxPropGetFloat(e, 5054));
      y2 = std::max(y2, -gxPropGetFloat(e, 5053));
    }
    EXPECT_NEAR(x1, rsvg[i][0], 0.08);
    EXPECT_NEAR(y1, rsvg[i][1], 0.08);
    EXPECT_NEAR(x2, rsvg[i][2], 0.08);
    EXPECT_NEAR(y2, rsvg[i][3], 0.08);
  }
}

// Where librsvg places each named element of a file, in millimetres (x1 y1 x2 y2, y
// down), without the stroke: its geometry at 96 dots to the inch, the pixel of the
// SVG rules that lengths with units are converted by, in the file's own size (its
// viewBox in pixels, or its drawing's, when it gives none). Empty when librsvg is missing.
std::vector<std::vector<double>> RsvgGeometry(const std::string& path, const std::vector<std::string>& ids) {
  std::string script = "/usr/bin/python3 -c \"import sys, gi\n"
                       "gi.require_version('Rsvg', '2.0')\n"
                       "from gi.repository import Rsvg\n"
                       "h = Rsvg.Handle.new_from_file(sys.argv[1])\n"
                       "h.set_dpi(96)\n"
                       "d = h.get_intrinsic_size_in_pixels()\n"
                       "w, hh = d.out_width, d.out_height\n"
                       "if not d[0]:\n"
                       "  d = h.get_dimensions()\n"
                       "  w, hh = d.width, d.height\n"
                       "v = Rsvg.Rectangle()\n"
                       "v.x, v.y, v.width, v.height = 0, 0, w, hh\n"
                       "mm = 25.4 / 96\n"
                       "for i in sys.argv[2:]:\n"
                       "  ok, ink, r = h.get_geometry_for_layer('#' + i, v)\n"
                       "  print(r.x * mm, r.y * mm, (r.x + r.width) * mm, (r.y + r.height) * mm)\" " +
                       path;
  for (const std::string& id : ids) script += " " + id;
  script += " 2>/dev/null";
  std::vector<std::vector<double>> out;
  if (FILE* p = popen(script.c_str(), "r")) {
    double v[4];
    while (std::fscanf(p, "%lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3]) == 4) out.emplace_back(v, v + 4);
    pclose(p);
  }
  if (out.size() != ids.size()) out.clear();
  return out;
}

// The parts' extents in the file's units (y down) against librsvg's box, within 0.05.
void ExpectSameBox(const std::vector<GXHANDLE>& parts, const std::vector<double>& rsvg) {
  double x1 = 1e300, y1 = 1e300, x2 = -1e300, y2 = -1e300;
  for (GXHANDLE e : parts) {
    x1 = std::min(x1, gxPropGetFloat(e, 5052));
    y1 = std::min(y1, -gxPropGetFloat(e, 5055));  // back to the file's y down
    x2 = std::max(x2, gxPropGetFloat(e, 5054));
    y2 = std::max(y2, -gxPropGetFloat(e, 5053));
  }
  EXPECT_NEAR(x1, rsvg[0], 0.05);
  EXPECT_NEAR(y1, rsvg[1], 0.05);
  EXPECT_NEAR(x2, rsvg[2], 0.05);
  EXPECT_NEAR(y2, rsvg[3], 0.05);
}

// Shapes drawn through uses of the defs, a nested viewport, minified path numbers and
// lengths with units land where librsvg draws them; hidden shapes and clip paths are
// not drawn at all.
TEST_F(SvgImportTest, UsesHiddenShapesClipsViewportsAndUnitsAsLibrsvgDrawsThem) {
  const std::string path = std::string(CV_TESTDATA) + "/svg/references_viewports_units.svg";
  const std::vector<std::string> ids = {"dot-use", "dot-use-scaled", "nested-line", "minified", "millimetres"};
  std::string error;
  ASSERT_TRUE(SvgImportFile(std::u16string(path.begin(), path.end()).c_str(), drawing, &error)) << error;
  // Two circles, the nested line, the path's shape and the rectangle: nothing else.
  ASSERT_EQ(Types(), (std::vector<int>{103, 103, 101, 160, 118}));
  ASSERT_EQ(PathMembers(3).size(), 1u) << "the minified path's one line";
  const auto rsvg = RsvgGeometry(path, ids);
  if (rsvg.empty()) GTEST_SKIP() << "librsvg (gir1.2-rsvg-2.0) not installed";
  const auto all = Entities();
  for (size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(ids[i]);
    std::vector<GXHANDLE> parts = gxPropGetInt(all[i], 5030) == 160 ? Members(all[i]) : std::vector<GXHANDLE>{all[i]};
    ExpectSameBox(parts, rsvg[i]);
  }
}

// Path data as minifiers write it: arcs whose flags run into the next number are the
// half circles librsvg draws.
TEST_F(SvgImportTest, MinifiedArcFlagsAsLibrsvgDrawsThem) {
  const std::string path = std::string(CV_TESTDATA) + "/svg/minified_and_styled.svg";
  const std::vector<std::string> ids = {"flags-and-x", "second-flag-and-x", "both-flags-in-one"};
  std::string error;
  ASSERT_TRUE(SvgImportFile(std::u16string(path.begin(), path.end()).c_str(), drawing, &error)) << error;
  ASSERT_EQ(Types(), (std::vector<int>{160, 160, 160}));
  for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(PathMembers(i).size(), 1u) << ids[i] << ": one arc";
  const auto rsvg = RsvgGeometry(path, ids);
  if (rsvg.empty()) GTEST_SKIP() << "librsvg (gir1.2-rsvg-2.0) not installed";
  const auto all = Entities();
  for (size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(ids[i]);
    ExpectSameBox(Members(all[i]), rsvg[i]);
  }
}

// Lengths in em and ex count in the font size in effect, given on the element, on a
// group around it or on the use that draws it, or librsvg's own where none is given.
TEST_F(SvgImportTest, FontRelativeLengthsAsLibrsvgDrawsThem) {
  const std::string path = std::string(CV_TESTDATA) + "/svg/font_relative_lengths.svg";
  const std::vector<std::string> ids = {"em-default",    "ex-default",    "em-attribute",  "em-inherited",
                                        "em-of-em",      "ex-of-percent", "em-through-use"};
  std::string error;
  ASSERT_TRUE(SvgImportFile(std::u16string(path.begin(), path.end()).c_str(), drawing, &error)) << error;
  ASSERT_EQ(Types(), (std::vector<int>{101, 101, 101, 101, 103, 118, 101}));
  // Worked by hand: 2em of the default 12.
  EXPECT_NEAR(gxPropGetFloat(Entities()[0], 5054), 24, 1e-6);
  const auto rsvg = RsvgGeometry(path, ids);
  if (rsvg.empty()) GTEST_SKIP() << "librsvg (gir1.2-rsvg-2.0) not installed";
  const auto all = Entities();
  for (size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(ids[i]);
    ExpectSameBox({all[i]}, rsvg[i]);
  }
}

// display:none from a style sheet's rule, and with !important, hides as the attribute
// does: only the line and the circle the sheet leaves shown come in.
TEST_F(SvgImportTest, AStyleSheetOrAnImportantDeclarationHides) {
  const std::string path = std::string(CV_TESTDATA) + "/svg/style_sheet_display.svg";
  std::string error;
  ASSERT_TRUE(SvgImportFile(std::u16string(path.begin(), path.end()).c_str(), drawing, &error)) << error;
  ASSERT_EQ(Types(), (std::vector<int>{101, 103}));
  const auto rsvg = RsvgGeometry(path, {"line", "circle"});
  if (rsvg.empty()) GTEST_SKIP() << "librsvg (gir1.2-rsvg-2.0) not installed";
  for (size_t i = 0; i < 2; ++i) ExpectSameBox({Entities()[i]}, rsvg[i]);
}

// A symbol drawn by a use, or a nested svg, without a width or height fills the
// viewport around it, and a percentage is a part of that viewport, as librsvg draws them.
TEST_F(SvgImportTest, ViewportsWithoutASizeOrWithPercentagesAsLibrsvgDrawsThem) {
  const std::string path = std::string(CV_TESTDATA) + "/svg/viewport_sizes.svg";
  const std::vector<std::string> ids = {"symbol-unsized", "symbol-half", "nested-unsized", "nested-part"};
  std::string error;
  ASSERT_TRUE(SvgImportFile(std::u16string(path.begin(), path.end()).c_str(), drawing, &error)) << error;
  ASSERT_EQ(Types(), (std::vector<int>{118, 118, 101, 101, 101, 103}));
  // Worked by hand: the symbol's 10 x 10 viewBox fitted into the 200 x 100 viewport.
  EXPECT_NEAR(gxPropGetFloat(Entities()[0], 5052), 60, 1e-6);
  const auto rsvg = RsvgGeometry(path, ids);
  if (rsvg.empty()) GTEST_SKIP() << "librsvg (gir1.2-rsvg-2.0) not installed";
  for (size_t i = 0; i < ids.size(); ++i) {
    SCOPED_TRACE(ids[i]);
    ExpectSameBox({Entities()[i]}, rsvg[i]);
  }
}

// Lengths in percentages: of the viewport's width along x, of its height along y, and a
// radius of its diagonal over the square root of 2 (5% of 200 x 100 is 7.906).
TEST_F(SvgImportTest, PercentageLengthsArePartsOfTheViewportAsLibrsvgDrawsThem) {
  const std::string path = std::string(CV_TESTDATA) + "/svg/viewport_sizes.svg";
  std::string error;
  ASSERT_TRUE(SvgImportFile(std::u16string(path.begin(), path.end()).c_str(), drawing, &error)) << error;
  const auto all = Entities();
  ASSERT_EQ(all.size(), 6u);
  EXPECT_NEAR(gxPropGetFloat(all[5], 5204), std::sqrt(25000.0) * 0.05, 1e-9);
  const auto rsvg = RsvgGeometry(path, {"percent-line", "percent-circle"});
  if (rsvg.empty()) GTEST_SKIP() << "librsvg (gir1.2-rsvg-2.0) not installed";
  ExpectSameBox({all[4]}, rsvg[0]);
  ExpectSameBox({all[5]}, rsvg[1]);
}

TEST_F(SvgImportTest, InkscapeFileHasTheExtentsLibrsvgRenders) {
  const std::string path = std::string(CV_TESTDATA) + "/svg/inkscape_style.svg";
  const std::vector<double> rsvg = RsvgExtents(path);
  if (rsvg.empty()) GTEST_SKIP() << "librsvg (gir1.2-rsvg-2.0) not installed";
  std::string error;
  ASSERT_TRUE(SvgImportFile(std::u16string(path.begin(), path.end()).c_str(), drawing, &error)) << error;
  double x1 = 1e300, y1 = 1e300, x2 = -1e300, y2 = -1e300;
  for (GXHANDLE e : Entities()) {
    gxExpEntity(e, 1);
    while (gxExpGetPline(0) > 0) {
      double x, y;
      while (gxExpGetVertex(&x, &y)) {
        x1 = std::min(x1, x), x2 = std::max(x2, x);
        y1 = std::min(y1, -y), y2 = std::max(y2, -y);  // back to the file's y down
      }
    }
  }
  // Curves are drawn as short chords: within a tenth of a unit.
  EXPECT_NEAR(x1, rsvg[0], 0.1);
  EXPECT_NEAR(y1, rsvg[1], 0.1);
  EXPECT_NEAR(x2, rsvg[2], 0.1);
  EXPECT_NEAR(y2, rsvg[3], 0.1);
}


// Uses of uses multiply: ten uses of a group of ten uses of ... Up to the limit the
// copies are drawn; a file that asks for more is refused with its reason before the
// drawing is emptied, as a file that cannot be read is.
TEST_F(SvgImportTest, UsesOfUsesAreDrawnUpToALimitAndAFileBeyondItIsRefused) {
  auto nested = [](int levels) {
    std::string body = "<defs><line id=\"l0\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"0\"/>";
    for (int level = 1; level <= levels; ++level) {
      body += "<g id=\"l" + std::to_string(level) + "\">";
      for (int i = 0; i < 10; ++i)
        body += "<use href=\"#l" + std::to_string(level - 1) + "\" y=\"" + std::to_string(i) + "\"/>";
      body += "</g>";
    }
    return body + "</defs><use href=\"#l" + std::to_string(levels) + "\"/>";
  };
  Import(nested(3));
  EXPECT_EQ(Entities().size(), 1000u);
  std::string error;
  const std::u16string path =
      WriteFile("<svg xmlns=\"http://www.w3.org/2000/svg\">" + nested(7) + "</svg>", ".svg");
  EXPECT_FALSE(SvgImportFile(path.c_str(), drawing, &error));
  EXPECT_EQ(error, "the file has more than 1000000 elements, each copy drawn through a use counted as one");
  EXPECT_EQ(Entities().size(), 1000u) << "the drawing is kept";
}

// ---- Whether and where shapes are drawn, against librsvg's painting --------------------

// The pixels (column, row; the file's y down) to which librsvg gives any ink when it
// paints the file at `k` pixels to the millimetre; false when librsvg is not installed.
bool RsvgPaintedPixels(const std::string& path, int k, std::vector<std::pair<int, int>>& pixels) {
  const std::string script = "/usr/bin/python3 -c \"import sys, gi, numpy\n"
                             "gi.require_version('Rsvg', '2.0')\n"
                             "gi.require_version('GdkPixbuf', '2.0')\n"
                             "from gi.repository import Rsvg, GdkPixbuf\n"
                             "h = Rsvg.Handle.new_from_file(sys.argv[1])\n"
                             "h.set_dpi(25.4 * " +
                             std::to_string(k) +
                             ")\n"
                             "p = h.get_pixbuf()\n"
                             "w, r, c = p.get_width(), p.get_rowstride(), p.get_n_channels()\n"
                             "a = numpy.frombuffer(p.get_pixels(), numpy.uint8)[:r * p.get_height()]\n"
                             "a = a.reshape(p.get_height(), r)[:, :w * c].reshape(p.get_height(), w, c)[:, :, 3]\n"
                             "y, x = numpy.nonzero(a)\n"
                             "print('painted', len(x))\n"
                             "sys.stdout.write(''.join('%d %d\\\\n' % q for q in zip(x, y)))\" " +
                             path + " 2>/dev/null";
  pixels.clear();
  FILE* p = popen(script.c_str(), "r");
  if (p == nullptr) return false;
  long n = -1;
  const bool ok = std::fscanf(p, "painted %ld", &n) == 1;
  int x, y;
  while (ok && std::fscanf(p, "%d %d", &x, &y) == 2) pixels.emplace_back(x, y);
  pclose(p);
  return ok && n == static_cast<long>(pixels.size());
}

// The drawing's entities as segments in the file's millimetres (y down), curves as
// the engine exports them.
std::vector<std::pair<Points::value_type, Points::value_type>> Segments(const std::vector<GXHANDLE>& entities) {
  std::vector<std::pair<Points::value_type, Points::value_type>> out;
  for (GXHANDLE e : entities) {
    gxExpEntity(e, 1);
    while (gxExpGetPline(0) > 0) {
      Points pts;
      double x, y;
      while (gxExpGetVertex(&x, &y)) pts.emplace_back(x, -y);
      for (size_t i = 0; i + 1 < pts.size(); ++i) out.emplace_back(pts[i], pts[i + 1]);
      if (pts.size() == 1) out.emplace_back(pts[0], pts[0]);
    }
  }
  return out;
}

double DistanceToSegment(double px, double py, const Points::value_type& a, const Points::value_type& b) {
  const double dx = b.first - a.first, dy = b.second - a.second, len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((px - a.first) * dx + (py - a.second) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(px - (a.first + t * dx), py - (a.second + t * dy));
}

// The drawing holds what librsvg paints of the file at k pixels to the millimetre:
// every pixel it inks lies on an entity, and every entity runs over inked pixels, each
// within a pixel and a half (the thin stroke and its antialiased edge). Skipped, with
// false, when librsvg is not installed.
bool ExpectDrawnWhereLibrsvgPaints(const std::string& path, const std::vector<GXHANDLE>& entities, int k = 5) {
  std::vector<std::pair<int, int>> pixels;
  if (!RsvgPaintedPixels(path, k, pixels)) return false;
  const double tol = 1.5 / k;
  const auto segments = Segments(entities);
  std::vector<std::string> stray, missing;
  for (const auto& [i, j] : pixels) {
    const double x = (i + 0.5) / k, y = (j + 0.5) / k;
    bool near = false;
    for (const auto& [a, b] : segments)
      if ((near = DistanceToSegment(x, y, a, b) <= tol)) break;
    if (!near) stray.push_back("(" + std::to_string(x) + ", " + std::to_string(y) + ")");
  }
  std::set<std::pair<int, int>> inked(pixels.begin(), pixels.end());
  for (const auto& [a, b] : segments) {
    const double length = std::hypot(b.first - a.first, b.second - a.second);
    const int steps = std::max(1, static_cast<int>(length * k * 4));
    for (int s = 0; s <= steps; ++s) {
      const double x = a.first + (b.first - a.first) * s / steps, y = a.second + (b.second - a.second) * s / steps;
      bool near = false;
      for (int i = static_cast<int>(x * k) - 2; i <= static_cast<int>(x * k) + 2 && !near; ++i)
        for (int j = static_cast<int>(y * k) - 2; j <= static_cast<int>(y * k) + 2 && !near; ++j)
          near = inked.count({i, j}) && std::hypot((i + 0.5) / k - x, (j + 0.5) / k - y) <= tol;
      if (!near) {
        missing.push_back("(" + std::to_string(x) + ", " + std::to_string(y) + ")");
        break;
      }
    }
  }
  auto some = [](const std::vector<std::string>& v) {
    std::string out;
    for (size_t i = 0; i < v.size() && i < 8; ++i) out += v[i] + " ";
    return out;
  };
  EXPECT_TRUE(stray.empty()) << stray.size() << " pixels librsvg inks off every entity, e.g. " << some(stray);
  EXPECT_TRUE(missing.empty()) << missing.size() << " entities run where librsvg inks nothing, e.g. at "
                               << some(missing);
  return true;
}

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    ::setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (had_) ::setenv(name_, old_.c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

// Shapes without a size, transforms on links, switches and nested viewports, the child
// a switch chooses (by the user's language too), visibility and display, children of
// elements that are no groups, and path data up to its first fault: drawn where, and
// only where, librsvg paints them.
TEST_F(SvgImportTest, WhatIsDrawnAndWhereAsLibrsvgPaintsIt) {
  const std::string path = std::string(CV_TESTDATA) + "/svg/drawn_or_not.svg";
  struct Case {
    const char* language;
    double switchY;  // where the switch by language draws its line
  };
  for (const Case& c : {Case{"zh_CN", 27}, Case{"de_DE.UTF-8", 28}, Case{"ja", 29}}) {
    SCOPED_TRACE(c.language);
    ScopedEnv language("LANGUAGE", c.language);
    std::string error;
    ASSERT_TRUE(SvgImportFile(std::u16string(path.begin(), path.end()).c_str(), drawing, &error)) << error;
    // Worked by hand: two ellipses, the rounded rectangle and the two-point polygon;
    // the lines of the link, the switch and the viewport; one line of each switch that
    // draws and the two conditional lines outside a switch; the six visible lines; the
    // displayed one; the line that holds a line; and the six paths that draw up to
    // their faults.
    std::vector<int> want = {109, 109, 118, 102};
    want.insert(want.end(), 3 + 2 + 2 + 6 + 1 + 1, 101);
    want.insert(want.end(), 6, 160);
    ASSERT_EQ(Types(), want);
    const auto all = Entities();
    ExpectNear(LineEnds(all[4]), {{10, -16}, {18, -16}});
    ExpectNear(LineEnds(all[6]), {{55, -16}, {65, -16}});
    ExpectNear(LineEnds(all[8]), {{20, -c.switchY}, {30, -c.switchY}});
    EXPECT_NEAR(gxPropGetFloat(all[2], 5377), 2, 1e-9) << "the corner radius auto takes ry";
    if (!ExpectDrawnWhereLibrsvgPaints(path, all)) GTEST_SKIP() << "librsvg (gir1.2-rsvg-2.0) or numpy not installed";
  }
}

// SVG under a prefix of its own is read by its namespace: prefixed, unprefixed without
// a namespace, and references through any prefix of XLink; elements of other namespaces,
// and all they hold, are not drawn.
TEST_F(SvgImportTest, PrefixedSvgAsLibrsvgPaintsIt) {
  const std::string path = std::string(CV_TESTDATA) + "/svg/prefixed_namespace.svg";
  std::string error;
  ASSERT_TRUE(SvgImportFile(std::u16string(path.begin(), path.end()).c_str(), drawing, &error)) << error;
  ASSERT_EQ(Types(), (std::vector<int>{101, 103, 118, 101, 101}));
  ExpectNear(LineEnds(Entities()[4]), {{30, -40}, {50, -40}});
  if (!ExpectDrawnWhereLibrsvgPaints(path, Entities())) GTEST_SKIP() << "librsvg (gir1.2-rsvg-2.0) not installed";
}

// Whether librsvg reads a file as SVG at all; -1 when librsvg is not installed.
int RsvgReads(const std::string& path) {
  const std::string script = "/usr/bin/python3 -c \"import sys, gi\n"
                             "gi.require_version('Rsvg', '2.0')\n"
                             "from gi.repository import Rsvg\n"
                             "try:\n"
                             "  Rsvg.Handle.new_from_file(sys.argv[1])\n"
                             "  print(1)\n"
                             "except Exception:\n"
                             "  print(0)\" " +
                             path + " 2>/dev/null";
  int read = -1;
  if (FILE* p = popen(script.c_str(), "r")) {
    if (std::fscanf(p, "%d", &read) != 1) read = -1;
    pclose(p);
  }
  return read;
}

// A file whose outermost element is not SVG's svg is refused with its reason and the
// drawing kept, as librsvg refuses it; SVG without a namespace, or declared through an
// entity of its document type, is read.
TEST_F(SvgImportTest, AFileThatIsNoSvgIsRefusedAsLibrsvgRefusesIt) {
  struct Case {
    const char* text;
    bool read;
  };
  const Case cases[] = {
      {"<svg xmlns=\"http://example.org/other\"><line x2=\"1\"/></svg>", false},
      {"<html><svg xmlns=\"http://www.w3.org/2000/svg\"><line x2=\"1\"/></svg></html>", false},
      {"<svg:svg width=\"10\"><svg:line x2=\"1\"/></svg:svg>", false},
      {"<?xml version=\"1.0\"?><!-- nothing -->", false},
      {"<svg><line x2=\"1\"/></svg>", true},
      {"<!DOCTYPE svg [\n<!ENTITY ns_svg \"http://www.w3.org/2000/svg\">\n]>\n"
       "<svg xmlns=\"&ns_svg;\"><line x2=\"1\"/></svg>",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    gxDrwNew(drawing, u"kept", nullptr);
    gxBlockAddLine(Model(), 0, 0, 5, 5);
    const std::u16string file = WriteFile(c.text, ".svg");
    std::string error;
    EXPECT_EQ(SvgImportFile(file.c_str(), drawing, &error), c.read) << error;
    if (c.read) {
      EXPECT_EQ(Types(), std::vector<int>{101});
      EXPECT_NEAR(gxPropGetFloat(Entities()[0], 5134), 25.4 / 96, 1e-12) << "the file's line, one pixel long";
    } else {
      EXPECT_EQ(error, "the file's outermost element is not an SVG svg element");
      EXPECT_EQ(gxPropGetFloat(Entities().at(0), 5134), 5.0) << "the drawing is kept";
    }
    const int rsvg = RsvgReads(std::string(file.begin(), file.end()));
    if (rsvg >= 0) {
      EXPECT_EQ(rsvg == 1, c.read) << "librsvg";
    }
  }
}

// Without a width and a height on the root the user unit is the pixel, as with them:
// a line of 100 is 100 pixels and a rectangle 10mm wide is 10 mm wide, whatever the
// root gives; a viewBox alone is as many pixels. Each as librsvg places it.
TEST_F(SvgImportTest, UserUnitsArePixelsWithOrWithoutARootSizeAsLibrsvgPlacesThem) {
  struct Case {
    const char* root;
    double lineMm, rectMm;  // the line's length and the rectangle's width, 0 for not worked by hand
  };
  const double px = 25.4 / 96;
  const Case cases[] = {
      {"", 100 * px, 10},
      {"width=\"300\" height=\"300\"", 100 * px, 10},
      {"width=\"300mm\" height=\"200mm\"", 100 * px, 10},
      {"width=\"100mm\"", 100 * px, 10},
      {"viewBox=\"-20 10 200 100\"", 100 * px, 10},
      {"width=\"2em\" height=\"1em\" viewBox=\"0 0 200 100\"", 100 * 0.12 * px, 10 * 0.12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.root);
    const std::u16string file =
        WriteFile(std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" ") + c.root +
                      "><line id=\"line\" x1=\"0\" y1=\"0\" x2=\"100\" y2=\"0\"/>"
                      "<rect id=\"rect\" x=\"0\" y=\"10\" width=\"10mm\" height=\"5mm\"/></svg>",
                  ".svg");
    std::string error;
    ASSERT_TRUE(SvgImportFile(file.c_str(), drawing, &error)) << error;
    ASSERT_EQ(Types(), (std::vector<int>{101, 118}));
    const auto all = Entities();
    EXPECT_NEAR(gxPropGetFloat(all[0], 5134) - gxPropGetFloat(all[0], 5131), c.lineMm, 1e-9);
    EXPECT_NEAR(gxPropGetFloat(all[1], 5374), c.rectMm, 1e-9);
    const auto rsvg = RsvgGeometry(std::string(file.begin(), file.end()), {"line", "rect"});
    if (rsvg.empty()) continue;
    ExpectSameBox({all[0]}, rsvg[0]);
    ExpectSameBox({all[1]}, rsvg[1]);
  }
}

// A point list is drawn up to its first fault, as SVG 2 and the browsers draw it: a
// coordinate left without its pair, or a word that is no number, ends it. (librsvg 2.54
// draws no such list at all.) A polygon of two points is its segment closed.
TEST_F(SvgImportTest, PointListsAreDrawnUpToTheirFirstFault) {
  struct Case {
    const char* shape;
    Points vertices;  // after the flip; none for nothing drawn
  };
  const Case cases[] = {
      {"<polyline points=\"0,0 10,0 10,10 20\"/>", {{0, 0}, {10, 0}, {10, -10}}},
      {"<polyline points=\"0,0 10,0 x 20,20\"/>", {{0, 0}, {10, 0}}},
      {"<polyline points=\"0,0 10,0 1e999,5 20,20\"/>", {{0, 0}, {10, 0}}},
      {"<polyline points=\"0,0 10\"/>", {}},
      {"<polygon points=\"0,0 10,0 5\"/>", {{0, 0}, {10, 0}}},
      {"<polygon points=\"0,0 10,0 10,10\"/>", {{0, 0}, {10, 0}, {10, -10}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    Import(c.shape);
    if (c.vertices.empty()) {
      EXPECT_TRUE(Entities().empty());
      continue;
    }
    ASSERT_EQ(Types(), std::vector<int>{102});
    ExpectNear(Vertices(Entities()[0]), c.vertices);
  }
}

// Beside visibility and display: shapes that leave no ink (opacity 0 on them or on a
// group, no fill and no stroke, transparent paint) are not
// drawn; a symbol is drawn in its use's size whatever its own display; uses and nested
// viewports of no size draw nothing; the CSS transform property moves an element
// without a transform attribute. Drawn where, and only where, librsvg paints them.
TEST_F(SvgImportTest, PaintSymbolsAndCssTransformsAsLibrsvgPaintsThem) {
  const std::string path = std::string(CV_TESTDATA) + "/svg/paint_symbols_css_transforms.svg";
  std::string error;
  ASSERT_TRUE(SvgImportFile(std::u16string(path.begin(), path.end()).c_str(), drawing, &error)) << error;
  // Worked by hand: the two lines of some opacity, the filled and the stroked
  // rectangle, the two symbols' lines, the line kept, and the nine lines of the
  // transform property.
  std::vector<int> want = {101, 101, 118, 118};
  want.insert(want.end(), 3 + 9, 101);
  ASSERT_EQ(Types(), want);
  const auto all = Entities();
  ExpectNear(LineEnds(all[4]), {{5, -20}, {25, -20}});         // the symbol at 100% of the viewport
  ExpectNear(LineEnds(all[8]), {{20, -27}, {20, -32}});        // translate(20px, 27px) rotate(90deg)
  ExpectNear(LineEnds(all[10]), {{0, -33}, {5, -33}});         // translateY(-2px) by the id's rule
  ExpectNear(LineEnds(all[11]), {{40, -30}, {45, -30}});       // scale(2, 1) translateX(20px)
  ExpectNear(LineEnds(all[12]), {{60, -35}, {65, -35}});       // the attribute over the property
  ExpectNear(LineEnds(all[15]), {{90, 0}, {95, -5}});          // skewX(45deg) on a link
  if (!ExpectDrawnWhereLibrsvgPaints(path, all)) GTEST_SKIP() << "librsvg (gir1.2-rsvg-2.0) or numpy not installed";
}

// What the file says of paint decides; a file that says nothing of it is geometry and
// all of it is drawn, and where a style sheet's rule of paint cannot be matched to the
// elements, nothing is left out for its paint.
TEST_F(SvgImportTest, PaintLeftUnsaidOrNotKnownDrawsTheShape) {
  struct Case {
    const char* body;
    size_t drawn;
  };
  const Case cases[] = {
      {"<line x1=\"0\" y1=\"0\" x2=\"10\" y2=\"0\"/><path d=\"M0 0h24v24H0z\"/>", 2},
      // An icon's frame that no viewer shows: filled with nothing, stroked by nothing.
      {"<path d=\"M0 0h24v24H0z\" fill=\"none\"/><path d=\"M2 2h4\" stroke=\"#000\" fill=\"none\"/>", 1},
      {"<g fill=\"none\"><line x1=\"0\" y1=\"0\" x2=\"10\" y2=\"0\"/></g>", 0},
      // A stroke of no width is a CAD program's thinnest line (no renderer draws it).
      {"<g fill=\"none\" stroke=\"black\"><line stroke-width=\"0\" x1=\"0\" y1=\"0\" x2=\"10\" y2=\"0\"/>"
       "<rect style=\"stroke-width: 0\" width=\"5\" height=\"5\"/></g>",
       2},
      {"<g stroke=\"black\"><line stroke-opacity=\"0\" x1=\"0\" y1=\"0\" x2=\"10\" y2=\"0\"/>"
       "<g stroke-opacity=\"0\"><line stroke-opacity=\"inherit\" x1=\"0\" y1=\"0\" x2=\"10\" y2=\"0\"/></g>"
       "<g stroke-opacity=\"0\"><line stroke-opacity=\"1\" x1=\"0\" y1=\"0\" x2=\"10\" y2=\"0\"/></g></g>",
       1},
      {"<style>g > path { stroke: black }</style><g><path d=\"M0 0h24\" fill=\"none\"/></g>", 1},
      {"<style>.frame { fill: none }</style><path class=\"frame\" d=\"M0 0h24v24H0z\"/>", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    Import(c.body);
    EXPECT_EQ(Entities().size(), c.drawn);
  }
}

// A transform attribute with a fault anywhere moves nothing, and an ellipse with a
// radius of 0 is not drawn, as librsvg paints them.
TEST_F(SvgImportTest, FaultyTransformsAndEmptyEllipsesAsLibrsvgPaintsThem) {
  const std::string path = std::string(CV_TESTDATA) + "/svg/faulty_transforms_empty_ellipses.svg";
  std::string error;
  ASSERT_TRUE(SvgImportFile(std::u16string(path.begin(), path.end()).c_str(), drawing, &error)) << error;
  // Worked by hand: the ten lines, where their transforms leave them, and the one ellipse.
  std::vector<int> want(10, 101);
  want.push_back(109);
  ASSERT_EQ(Types(), want);
  const auto all = Entities();
  ExpectNear(LineEnds(all[0]), {{1, -5}, {4, -5}});    // foo(1): no transform at all
  ExpectNear(LineEnds(all[2]), {{12, -30}, {18, -30}});  // scale(2 left open at the end
  if (!ExpectDrawnWhereLibrsvgPaints(path, all)) GTEST_SKIP() << "librsvg (gir1.2-rsvg-2.0) or numpy not installed";
}

// A long point list (3000 points, a value of some 40,000 characters) is drawn to its
// last point, and a long transform applies whole, as librsvg draws them: neither is
// cut at a length of its own.
TEST_F(SvgImportTest, LongPointListsAndTransformsAreReadWhole) {
  std::string points;
  for (int i = 0; i < 3000; ++i) points += std::to_string(5 + i * 0.03) + "," + (i % 2 ? "20 " : "10 ");
  std::string transform = "translate(10 40)";
  while (transform.size() < 600) transform += " scale(1.0000000000)";
  const std::u16string file =
      WriteFile(std::string(kPage) + "<g fill=\"none\" stroke=\"black\" stroke-width=\"0.2\"><polyline id=\"long\" points=\"" + points +
                    "\"/><line id=\"chain\" transform=\"" + transform + "\" x1=\"0\" y1=\"0\" x2=\"20\" y2=\"1\"/></g></svg>",
                ".svg");
  std::string error;
  ASSERT_TRUE(SvgImportFile(file.c_str(), drawing, &error)) << error;
  ASSERT_EQ(Types(), (std::vector<int>{102, 101}));
  const Points vertices = Vertices(Entities()[0]);
  ASSERT_EQ(vertices.size(), 3000u);
  EXPECT_NEAR(vertices.back().first, 5 + 2999 * 0.03, 1e-6);
  ExpectNear(LineEnds(Entities()[1]), {{10, -40}, {30, -41}});
  const auto rsvg = RsvgGeometry(std::string(file.begin(), file.end()), {"long", "chain"});
  if (rsvg.empty()) GTEST_SKIP() << "librsvg (gir1.2-rsvg-2.0) not installed";
  ExpectSameBox({Entities()[0]}, rsvg[0]);
  ExpectSameBox({Entities()[1]}, rsvg[1]);
}

// A nested svg cuts what it holds at its box, as librsvg draws it: crossing shapes
// become their pieces inside, shapes outside are gone, a shape inside stays as it is.
TEST_F(SvgImportTest, NestedViewportsCutAtTheirBoxesAsLibrsvgPaintsThem) {
  const std::string path = std::string(CV_TESTDATA) + "/svg/nested_viewport_clips.svg";
  std::string error;
  ASSERT_TRUE(SvgImportFile(std::u16string(path.begin(), path.end()).c_str(), drawing, &error)) << error;
  // Worked by hand: the slice's cut diagonal, the cut line, the line shown whole, the
  // circle's four corner arcs, the rectangle inside, the turned cross's two cut arms,
  // the line cut by two boxes, the line of overflow auto and the used svg's cut line.
  std::vector<int> want = {102, 102, 101, 102, 102, 102, 102, 118, 102, 102, 102, 101, 102};
  ASSERT_EQ(Types(), want);
  const auto all = Entities();
  ExpectNear(Vertices(all[0]), {{16, -20}, {20, -24}});
  ExpectNear(Vertices(all[1]), {{20, -22}, {24, -22}});
  ExpectNear(Vertices(all[10]), {{15, -47}, {30, -47}});
  ExpectNear(Vertices(all[12]), {{60, -42}, {65, -42}});
  EXPECT_EQ(std::u16string(gxPropGetStr(all[8], 5045)), u"cross") << "a cut path keeps its id";
  if (!ExpectDrawnWhereLibrsvgPaints(path, all)) GTEST_SKIP() << "librsvg (gir1.2-rsvg-2.0) or numpy not installed";
}

// A clip path of one convex outline of straight sides cuts what it clips, as librsvg
// draws it; what lies inside stays as it is, what lies outside is gone.
TEST_F(SvgImportTest, ConvexClipPathsCutAsLibrsvgPaintsThem) {
  const std::string path = std::string(CV_TESTDATA) + "/svg/convex_clip_paths.svg";
  std::string error;
  ASSERT_TRUE(SvgImportFile(std::u16string(path.begin(), path.end()).c_str(), drawing, &error)) << error;
  // Worked by hand: the line cut by the box, the line and the circle's two arcs cut by
  // the triangle, the diagonal cut by the page, the two lines cut in their own user
  // spaces, and the rectangle inside the box (the one outside is gone).
  ASSERT_EQ(Types(), (std::vector<int>{102, 102, 102, 102, 102, 102, 102, 118}));
  const auto all = Entities();
  ExpectNear(Vertices(all[0]), {{10, -15}, {20, -15}});
  ExpectNear(Vertices(all[1]), {{31, -12}, {39, -12}});
  ExpectNear(Vertices(all[4]), {{50, -12.5}, {60, -17.5}});
  ExpectNear(Vertices(all[5]), {{10, -44}, {15, -44}});
  ExpectNear(Vertices(all[6]), {{40, -45}, {50, -45}});
  if (!ExpectDrawnWhereLibrsvgPaints(path, all)) GTEST_SKIP() << "librsvg (gir1.2-rsvg-2.0) or numpy not installed";
}


// The pixels (column, row; the file's y down) librsvg paints at least half opaque at `k`
// pixels to the millimetre, and the picture's size; false when librsvg is not installed.
bool RsvgFilledPixels(const std::string& path, double k, std::set<std::pair<int, int>>& pixels, int& width,
                      int& height) {
  const std::string script = "/usr/bin/python3 -c \"import sys, gi, numpy\n"
                             "gi.require_version('Rsvg', '2.0')\n"
                             "gi.require_version('GdkPixbuf', '2.0')\n"
                             "from gi.repository import Rsvg, GdkPixbuf\n"
                             "h = Rsvg.Handle.new_from_file(sys.argv[1])\n"
                             "h.set_dpi(25.4 * " +
                             std::to_string(k) +
                             ")\n"
                             "p = h.get_pixbuf()\n"
                             "w, r, c = p.get_width(), p.get_rowstride(), p.get_n_channels()\n"
                             "a = numpy.frombuffer(p.get_pixels(), numpy.uint8)[:r * p.get_height()]\n"
                             "a = a.reshape(p.get_height(), r)[:, :w * c].reshape(p.get_height(), w, c)[:, :, 3]\n"
                             "y, x = numpy.nonzero(a > 127)\n"
                             "print('painted', len(x), w, p.get_height())\n"
                             "sys.stdout.write(''.join('%d %d\\\\n' % q for q in zip(x, y)))\" " +
                             path + " 2>/dev/null";
  pixels.clear();
  FILE* p = popen(script.c_str(), "r");
  if (p == nullptr) return false;
  long n = -1;
  const bool ok = std::fscanf(p, "painted %ld %d %d", &n, &width, &height) == 3;
  int x, y;
  while (ok && std::fscanf(p, "%d %d", &x, &y) == 2) pixels.insert({x, y});
  pclose(p);
  return ok && n == static_cast<long>(pixels.size());
}

// The drawing's entities are the closed outlines of what librsvg fills: every pixel
// whose centre lies inside an outline (by the even-odd rule) is painted and every other
// is not, but for those within a pixel of an outline. False when librsvg is missing.
bool ExpectFilledWhereLibrsvgPaints(const std::string& path, const std::vector<GXHANDLE>& entities, int k = 4) {
  std::set<std::pair<int, int>> painted;
  int width = 0, height = 0;
  if (!RsvgFilledPixels(path, k, painted, width, height)) return false;
  std::vector<Points> outlines;
  for (GXHANDLE e : entities) {
    gxExpEntity(e, 1);
    while (gxExpGetPline(0) > 0) {
      Points pts;
      double x, y;
      while (gxExpGetVertex(&x, &y)) pts.emplace_back(x, -y);
      outlines.push_back(pts);
    }
  }
  auto inside = [&](double x, double y) {
    bool in = false;
    for (const Points& o : outlines)
      for (size_t i = 0, j = o.size() - 1; i < o.size(); j = i++)
        if ((o[i].second > y) != (o[j].second > y) &&
            x < o[j].first + (o[i].first - o[j].first) * (y - o[j].second) / (o[i].second - o[j].second))
          in = !in;
    return in;
  };
  auto nearEdge = [&](double x, double y) {
    for (const Points& o : outlines)
      for (size_t i = 0, j = o.size() - 1; i < o.size(); j = i++)
        if (DistanceToSegment(x, y, o[j], o[i]) <= 1.0 / k) return true;
    return false;
  };
  std::vector<std::string> wrong;
  for (int i = 0; i < width; ++i)
    for (int j = 0; j < height; ++j) {
      const double x = (i + 0.5) / k, y = (j + 0.5) / k;
      if (inside(x, y) != (painted.count({i, j}) > 0) && !nearEdge(x, y))
        wrong.push_back("(" + std::to_string(x) + ", " + std::to_string(y) + ")");
    }
  std::string some;
  for (size_t i = 0; i < wrong.size() && i < 8; ++i) some += wrong[i] + " ";
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " pixels painted otherwise than the outlines enclose, e.g. " << some;
  return true;
}

// A filled shape cut by a nested svg's box or a convex clip path stays a closed outline
// of what librsvg fills: its outline inside (curves as chords) closed along the clip's
// edge. A clip path that draws nothing hides what it clips, and a use's clip path cuts
// what the use draws.
TEST_F(SvgImportTest, FilledShapesCutByClipsStayClosedAsLibrsvgPaintsThem) {
  const std::string path = std::string(CV_TESTDATA) + "/svg/filled_clips.svg";
  std::string error;
  ASSERT_TRUE(SvgImportFile(std::u16string(path.begin(), path.end()).c_str(), drawing, &error)) << error;
  // Worked by hand: the five cut shapes and the used square's cut, each a closed
  // polyline, and the rectangle inside its box; the two rectangles of empty clips are gone.
  ASSERT_EQ(Types(), (std::vector<int>{102, 102, 102, 102, 102, 102, 118}));
  const auto all = Entities();
  for (size_t i = 0; i < 6; ++i) EXPECT_TRUE(gxPropGetBool(all[i], 5302)) << i << " is closed";
  auto sorted = [](Points v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  ExpectNear(sorted(Vertices(all[0])), {{5, -15}, {5, -5}, {25, -15}, {25, -5}});
  ExpectNear(sorted(Vertices(all[3])), {{10, -50}, {10, -40}, {20, -50}, {20, -40}});
  ExpectNear(sorted(Vertices(all[5])), {{10, -85}, {10, -80}, {15, -85}, {15, -80}});
  EXPECT_EQ(Vertices(all[4]).size(), 6u) << "the L cut to the box keeps its inner corner";
  if (!ExpectFilledWhereLibrsvgPaints(path, all))
    GTEST_SKIP() << "librsvg (gir1.2-rsvg-2.0) or numpy not installed";
}

// A rectangle larger than the nested svg around it comes in as the svg's box, closed;
// a clip path of no shape, or of a rectangle of no width, hides all it clips; a use's
// clip path cuts what it draws. Each as librsvg paints it (its painted pixel count).
TEST_F(SvgImportTest, ClipsThatHideAllOrCutAUseAsLibrsvgPaintsThem) {
  const double px = 25.4 / 96;
  struct Case {
    const char* body;
    double side;  // of the one closed square drawn, in pixels; 0 for nothing
  };
  const Case cases[] = {
      {"<svg width=\"50\" height=\"50\"><rect width=\"100\" height=\"100\"/></svg>", 50},
      {"<clipPath id=\"c\"/><rect width=\"10\" height=\"10\" clip-path=\"url(#c)\"/>", 0},
      {"<clipPath id=\"c\"><rect width=\"0\" height=\"10\"/></clipPath>"
       "<rect width=\"10\" height=\"10\" clip-path=\"url(#c)\"/>",
       0},
      {"<clipPath id=\"c\"><rect width=\"5\" height=\"5\"/></clipPath><defs><rect id=\"r\" width=\"10\" "
       "height=\"10\"/></defs><use xlink:href=\"#r\" clip-path=\"url(#c)\"/>",
       5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const std::u16string file = WriteFile(
        std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                    "width=\"100\" height=\"100\">") +
            c.body + "</svg>",
        ".svg");
    std::string error;
    ASSERT_TRUE(SvgImportFile(file.c_str(), drawing, &error)) << error;
    const auto all = Entities();
    if (c.side == 0) {
      EXPECT_TRUE(all.empty());
    } else {
      EXPECT_EQ(Types(), std::vector<int>{102});
      ASSERT_FALSE(all.empty());
      EXPECT_TRUE(gxPropGetBool(all[0], 5302)) << "closed";
      EXPECT_NEAR(gxPropGetFloat(all[0], 5307), c.side * c.side * px * px, 1e-9) << "its area";
    }
    std::set<std::pair<int, int>> painted;
    int width = 0, height = 0;
    if (!RsvgFilledPixels(std::string(file.begin(), file.end()), 96 / 25.4, painted, width, height)) continue;
    EXPECT_EQ(painted.size(), static_cast<size_t>(c.side * c.side)) << "librsvg's painted pixels";
  }
}

}  // namespace
