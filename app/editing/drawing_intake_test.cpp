// A drawing read through the engine against the same file's geometry worked out from
// its own tags (testdata/camfiles/sample_mixed_geometry.py wrote the expected
// contours; "differs" lines are what the engine does not give today).

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/editing/cad_bridge.h"
#include "engine/api/vextral64.h"

namespace {

struct TExpectedContour {
  std::string status;
  std::string label;
  int vertices = -1;
  TBoundRect box;
};

std::vector<TExpectedContour> ExpectedContours() {
  std::vector<TExpectedContour> out;
  std::ifstream in(std::string(CV_TESTDATA) + "/camfiles/sample_mixed.contours");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    TExpectedContour c;
    fields >> c.status >> c.label >> c.vertices >> c.box.fMinX >> c.box.fMinY >> c.box.fMaxX >> c.box.fMaxY;
    if (fields) out.push_back(c);
  }
  return out;
}

bool SameBox(const TBoundRect& a, const TBoundRect& b, double tolerance) {
  return std::fabs(a.fMinX - b.fMinX) <= tolerance && std::fabs(a.fMinY - b.fMinY) <= tolerance &&
         std::fabs(a.fMaxX - b.fMaxX) <= tolerance && std::fabs(a.fMaxY - b.fMaxY) <= tolerance;
}

// A file of testdata/dxf read and prepared for cutting as the program does it.
TDrawingContours LoadDxf(const char* name) {
  gxInitialize();
  const std::filesystem::path file = std::filesystem::path(CV_TESTDATA) / "dxf" / name;
  return CCadBridge::Instance().LoadDrawingContours(file.u16string(), {}, nullptr);
}

TEST(DrawingIntake, TheEngineGivesTheFilesOwnGeometry) {
  gxInitialize();
  const std::vector<TExpectedContour> expected = ExpectedContours();
  ASSERT_GE(expected.size(), 5u) << "the expected contours are read";
  const std::filesystem::path file = std::filesystem::path(CV_TESTDATA) / "camfiles" / "sample_mixed.dxf";
  const TDrawingContours loaded = CCadBridge::Instance().LoadDrawingContours(file.u16string(), {}, nullptr);
  ASSERT_TRUE(loaded.loaded);
  std::vector<bool> used(loaded.contours.size(), false);
  auto box = [&loaded](std::size_t i) { return loaded.contours[i]->GetOutsideRect(0); };

  // Every contour both agree on is there once, with its extents and vertex count.
  for (const TExpectedContour& want : expected) {
    if (want.status != "agree") continue;
    bool found = false;
    for (std::size_t i = 0; i < loaded.contours.size() && !found; ++i) {
      if (used[i] || !SameBox(box(i), want.box, 1e-6)) continue;
      if (want.vertices >= 0 && loaded.contours[i]->m_seqVertex.Length() != want.vertices) continue;
      used[i] = found = true;
    }
    EXPECT_TRUE(found) << want.label;
  }

  // What is left is what the file's tags alone do not fix or the engine does otherwise:
  // the strokes of the text "hi" (default height 2.5 at the origin; the dot of the i
  // reaches above that height), and the circles of the unevenly scaled reference,
  // which come out as the ellipses the reference shows (their boxes within the
  // tessellation's reach of the true ones).
  int strokes = 0, ellipses = 0;
  for (std::size_t i = 0; i < loaded.contours.size(); ++i) {
    if (used[i]) continue;
    const TBoundRect r = box(i);
    if (r.fMinX >= 0 && r.fMinY >= 0 && r.fMaxX <= 2 * 2.5 && r.fMaxY <= 1.25 * 2.5) {
      ++strokes;
      continue;
    }
    bool known = false;
    for (const TExpectedContour& other : expected) {
      if (other.status != "differs") continue;
      const bool ellipse = other.label.find("ellipse") != std::string::npos;
      if (ellipse && SameBox(r, other.box, 2e-3)) ++ellipses;
      known = known || SameBox(r, other.box, ellipse ? 2e-3 : 1e-6);
    }
    EXPECT_TRUE(known) << "unexplained contour " << i << ": (" << r.fMinX << ", " << r.fMinY << ")-(" << r.fMaxX
                       << ", " << r.fMaxY << ")";
  }
  EXPECT_GT(strokes, 0) << "the text is drawn as strokes";
  EXPECT_EQ(ellipses, 2) << "the circles of the 2 x 1 reference are ellipses";
}

// A DXF file whose references carry attributes (testdata/dxf/make_ezdxf_fixtures.py):
// what is cut is what the file shows. The attributes shown are cut at their own
// places; the block's definitions (far above, at y 100 and more) and the invisible
// attributes (at y 200 and more) give nothing, although the references are broken up.
TEST(DrawingIntake, OnlyTheAttributesAFileShowsAreCut) {
  const TDrawingContours loaded = LoadDxf("ezdxf_r2000_attribs.dxf");
  ASSERT_TRUE(loaded.loaded);
  int inFirstValue = 0;
  for (const Handle(DVDrill)& c : loaded.contours) {
    const TBoundRect r = c->GetOutsideRect(0);
    EXPECT_LT(r.fMaxY, 90) << "a contour of something the file does not show: (" << r.fMinX << ", " << r.fMinY
                           << ")-(" << r.fMaxX << ", " << r.fMaxY << ")";
    if (r.fMinX >= 10 && r.fMaxX <= 20 && r.fMinY >= 20 && r.fMaxY <= 23) ++inFirstValue;
  }
  EXPECT_GT(inFirstValue, 0) << "the first reference's attribute is cut at its own place";
}

// Block arrays (testdata/dxf/make_ezdxf_fixtures.py): every copy of the array is cut,
// and together the copies reach as far as ezdxf draws the array. Each copy of the block
// gives two contours, a closed pad and a line.
TEST(DrawingIntake, EveryCopyOfABlockArrayIsCut) {
  const TDrawingContours loaded = LoadDxf("ezdxf_r2018_placements.dxf");
  ASSERT_TRUE(loaded.loaded);
  // The rectangle's fields run max y, max x, min y, min x.
  struct {
    const char* layer;
    int copies;
    TBoundRect ezdxf;
  } const arrays[] = {
      {"Array", 25, {25.0, 143.0, 0.0, 100.0}},
      {"ArrayTurned", 6, {65.97964607176053, 218.67755888325766, 50.0, 196.75}},
      {"MirroredArray", 6, {-9.829214602859759, -58.28989928337165, -20.0, -75.80376448169761}},
  };
  for (const auto& a : arrays) {
    int inside = 0;
    TBoundRect reach;
    for (const Handle(DVDrill)& c : loaded.contours) {
      const TBoundRect r = c->GetOutsideRect(0);
      if (r.fMinX < a.ezdxf.fMinX - 1e-6 || r.fMaxX > a.ezdxf.fMaxX + 1e-6 || r.fMinY < a.ezdxf.fMinY - 1e-6 ||
          r.fMaxY > a.ezdxf.fMaxY + 1e-6)
        continue;
      ++inside;
      reach.Widen(r.fMinX, r.fMinY);
      reach.Widen(r.fMaxX, r.fMaxY);
    }
    EXPECT_EQ(inside, 2 * a.copies) << a.layer;
    EXPECT_TRUE(SameBox(reach, a.ezdxf, 1e-6)) << a.layer << ": (" << reach.fMinX << ", " << reach.fMinY << ")-("
                                               << reach.fMaxX << ", " << reach.fMaxY << ")";
  }
}

// A block with a constant attribute (testdata/dxf/constant_attribute.dxf, written by
// hand): a reference at (10, 10) shows the constant value "STEEL" 5 below the block's
// circle, and it is cut there; the ordinary definition far above is not.
TEST(DrawingIntake, AConstantAttributeIsCutWithItsReference) {
  const TDrawingContours loaded = LoadDxf("constant_attribute.dxf");
  ASSERT_TRUE(loaded.loaded);
  int circle = 0, value = 0;
  for (const Handle(DVDrill)& c : loaded.contours) {
    const TBoundRect r = c->GetOutsideRect(0);
    EXPECT_LT(r.fMaxY, 90) << "the ordinary definition is cut: (" << r.fMinX << ", " << r.fMinY << ")";
    if (r.fMinX >= 9 - 1e-6 && r.fMaxX <= 11 + 1e-6 && r.fMinY >= 9 - 1e-6 && r.fMaxY <= 11 + 1e-6) ++circle;
    if (r.fMinX >= 10 - 1e-6 && r.fMinY >= 5 - 1e-6 && r.fMaxY <= 8 && r.fMaxX <= 25) ++value;
  }
  EXPECT_EQ(circle, 1);
  EXPECT_GE(value, 5) << "the strokes of STEEL";
}

}  // namespace
