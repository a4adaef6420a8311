// Extents of curves as a host reads them (properties 5052-5055): they hold the curve
// itself, found by sampling it densely here, not only the chords it is drawn with.
#include "engine/api/vextral64.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

namespace {

constexpr double kExtPi = 3.141592653589793;

struct XY {
  double x, y;
};

// Each test gets a running engine, a fresh drawing and a block to add entities to. The helpers
// compare the extents the engine reports with a curve computed here from the same points.
class CurveExtentsInterface : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side from sharing, and then deleting,
    // one folder.
    folder = std::filesystem::temp_directory_path() / ("vextral-extents-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "Config");
    // The folder is handed over before gxInitialize, so it is already set when the engine starts.
    ASSERT_EQ(gxPropPutStr(nullptr, 17, (folder / "Config").u16string().c_str()), 1);
    ASSERT_EQ(gxInitialize(), 1);
    drawing = gxCreateDrawing();
    ASSERT_NE(drawing, nullptr);
    model = gxDrwGetFirstObject(drawing, 10);
    ASSERT_NE(model, nullptr);
  }
  void TearDown() override {
    // The order reverses SetUp: the drawing goes while the engine still runs, and the folder goes
    // after shutdown.
    EXPECT_EQ(gxDeleteDrawing(drawing), 1);
    EXPECT_EQ(gxUninitialize(0), 1);
    std::filesystem::remove_all(folder);
  }

  // The handle is returned unchecked; the callers assert on it, directly or through
  // ExpectExtentsOf.
  GXHANDLE Polyline(int fit, std::initializer_list<XY> points) {
    GXHANDLE p = gxBlockAddPolyline(model, fit, 0, 0);
    for (const XY& q : points) gxPlineAddVer(p, nullptr, q.x, q.y);
    gxPlineEnd(p);
    return p;
  }

  // The entity's extents against the box of the curve sampled at 200000 points.
  static void ExpectExtentsOf(GXHANDLE e, const std::function<XY(double)>& curve) {
    ASSERT_NE(e, nullptr);
    // Seeding the box with t = 0 and running the loop up to i = n puts both ends of the curve in
    // it.
    XY lo = curve(0), hi = lo;
    const int n = 200000;
    for (int i = 1; i <= n; ++i) {
      const XY p = curve(static_cast<double>(i) / n);
      lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
      hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    // A sample lies at most 2.5e-6 in t from a smooth turning point, where the miss grows with the
    // square of that distance: a second derivative of 1000 gives about 3e-9, well inside 1e-7.
    EXPECT_NEAR(gxPropGetFloat(e, 5052), lo.x, 1e-7);
    EXPECT_NEAR(gxPropGetFloat(e, 5053), lo.y, 1e-7);
    EXPECT_NEAR(gxPropGetFloat(e, 5054), hi.x, 1e-7);
    EXPECT_NEAR(gxPropGetFloat(e, 5055), hi.y, 1e-7);
  }

  // The weights add up to 1. The curve starts at a and ends at d, while b and c pull it without
  // generally lying on it.
  static XY Cubic(XY a, XY b, XY c, XY d, double t) {
    const double u = 1 - t;
    const double k0 = u * u * u, k1 = 3 * t * u * u, k2 = 3 * t * t * u, k3 = t * t * t;
    return {k0 * a.x + k1 * b.x + k2 * c.x + k3 * d.x, k0 * a.y + k1 * b.y + k2 * c.y + k3 * d.y};
  }
  static XY Quad(XY a, XY b, XY c, double t) {
    const double u = 1 - t;
    return {u * u * a.x + 2 * t * u * b.x + t * t * c.x, u * u * a.y + 2 * t * u * b.y + t * t * c.y};
  }

  std::filesystem::path folder;
  GXHANDLE drawing = nullptr;
  GXHANDLE model = nullptr;
};

TEST_F(CurveExtentsInterface, BezierPolylinesReachTheirTurningPoints) {
  const XY a{0, 0}, b{10, 60}, c{70, 50}, d{60, 0};
  // The box here is neither that of the end points nor that of the vertices: x peaks near 61.12,
  // at t about 0.924, past the end at 60 but short of the vertex at 70.
  ExpectExtentsOf(Polyline(7, {a, b, c, d}), [&](double t) { return Cubic(a, b, c, d, t); });
  // Two spans, the second quadratic (three vertices left over).
  const XY e{30, -40}, f{-20, -25};
  GXHANDLE twoSpans = Polyline(7, {a, b, c, d, e, f});
  // The halves of t map to one span each and meet at d. How t is shared out does not matter, since
  // only the box is compared.
  ExpectExtentsOf(twoSpans, [&](double t) { return t < 0.5 ? Cubic(a, b, c, d, 2 * t) : Quad(d, e, f, 2 * t - 1); });
}

TEST_F(CurveExtentsInterface, QuadraticPolylinesReachTheirTurningPoints) {
  const XY a{0, 0}, b{17, 60}, c{60, 5};
  // With these points y is 120t - 115t², which peaks at about 31.30, far below the middle vertex
  // at 60.
  ExpectExtentsOf(Polyline(5, {a, b, c}), [&](double t) { return Quad(a, b, c, t); });
  // Four vertices: two spans meeting at the middle of the second leg.
  const XY d{-30, 41};
  // For these points m is (38.5, 32.5). It ends the first span and starts the second, though it is
  // not a vertex of the polyline.
  const XY m{(b.x + c.x) / 2, (b.y + c.y) / 2};
  ExpectExtentsOf(Polyline(5, {a, b, c, d}), [&](double t) { return t < 0.5 ? Quad(a, b, m, 2 * t) : Quad(m, c, d, 2 * t - 1); });
}

TEST_F(CurveExtentsInterface, BezierCurvesReachTheirTurningPoints) {
  // The curve passes through a, d and e; out, in and in2 are handle points, which are turned into
  // lengths and angles below.
  const XY a{0, 0}, out{10, 60}, in{70, 50}, d{60, 0}, in2{100, -33}, e{90, 10};
  GXHANDLE curve = gxBlockAddBezier(model);
  ASSERT_NE(curve, nullptr);
  GXHANDLE v0 = gxBezierAddVer(curve, nullptr, a.x, a.y);
  GXHANDLE v1 = gxBezierAddVer(curve, nullptr, d.x, d.y);
  GXHANDLE v2 = gxBezierAddVer(curve, nullptr, e.x, e.y);
  // A handle is set by its length and its direction in radians, both measured from its vertex: out
  // - a is (10, 60), so about 60.83 and 1.406. The third argument is 1 for the handle leaving a
  // vertex and 0 for the one arriving.
  ASSERT_EQ(gxBezierSetVerPrm(curve, v0, 1, std::hypot(out.x - a.x, out.y - a.y), std::atan2(out.y - a.y, out.x - a.x)), 1);
  ASSERT_EQ(gxBezierSetVerPrm(curve, v1, 0, std::hypot(in.x - d.x, in.y - d.y), std::atan2(in.y - d.y, in.x - d.x)), 1);
  // The second span has a handle at its end only: a quadratic span.
  ASSERT_EQ(gxBezierSetVerPrm(curve, v2, 0, std::hypot(in2.x - e.x, in2.y - e.y), std::atan2(in2.y - e.y, in2.x - e.x)),
            1);
  ASSERT_EQ(gxBezierEnd(curve), 1);
  ExpectExtentsOf(curve, [&](double t) { return t < 0.5 ? Cubic(a, out, in, d, 2 * t) : Quad(d, in2, e, 2 * t - 1); });
}

TEST_F(CurveExtentsInterface, EllipsesAndTheirArcsReachTheirAxisPoints) {
  struct Case {
    double cx, cy, a, b, rotation, start, sweep;  // start and sweep: polar angles from the first axis
  };
  // The cases cover sweeps in both directions, a whole ellipse, a nearly round one, and arcs that
  // pass the zero angle: 5.9 + 1.1 is 7.0, beyond a full turn, and 4.0 - 5.5 is -1.5.
  const Case cases[] = {
      {5, -3, 30, 12, 0.7, 0.3, 2.9},  {5, -3, 30, 12, 0.7, 0.3, -2.9}, {0, 0, 30, 12, 0.45, 0, 0},
      {1, 2, 40, 39, 2.2, 5.9, 1.1},   {0, 0, 25, 5, 3.5, 4.0, -5.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "rotation " << c.rotation << " start " << c.start << " sweep " << c.sweep);
    GXHANDLE e = gxBlockAddEllipse(model, c.cx, c.cy, c.a, c.b, c.rotation, c.start, c.sweep);
    // A sweep of 0 stands for the whole ellipse; sampled as it is, it would shrink the curve to
    // its start point.
    const double sweep = c.sweep == 0 ? 2 * kExtPi : c.sweep;
    ExpectExtentsOf(e, [&](double t) {
      // The point at a polar angle, measured from the first axis.
      const double phi = c.start + sweep * t;
      // The angle is the true direction from the centre, not the ellipse's parameter. With a = 30
      // and b = 12, a direction of pi/4 gives r of about 15.76 and the point (11.14, 11.14), where
      // the parameter would give (21.2, 8.5).
      const double r = c.a * c.b / std::hypot(c.b * std::cos(phi), c.a * std::sin(phi));
      const double lx = r * std::cos(phi), ly = r * std::sin(phi);
      return XY{c.cx + std::cos(c.rotation) * lx - std::sin(c.rotation) * ly,
                c.cy + std::sin(c.rotation) * lx + std::cos(c.rotation) * ly};
    });
  }
}

// A shape is drawn from coarse paths of its members; its box holds their curves whole.
TEST_F(CurveExtentsInterface, ShapesHoldTheirMembersCurves) {
  const XY a{0, 0}, b{10, 60}, c{70, 50}, d{60, 0};
  // The entities added between this call and gxBlockAddShape become the shape's members, as the
  // count below confirms.
  ASSERT_EQ(gxBlockBeginShape(model), 1);
  GXHANDLE curve = Polyline(7, {a, b, c, d});
  ASSERT_NE(curve, nullptr);
  ASSERT_NE(gxBlockAddEllipse(model, 60, -20, 30, 12, 0.7, 0.3, 2.9), nullptr);
  ASSERT_NE(gxBlockAddLine(model, 0, 0, 0, -30), nullptr);
  GXHANDLE shape = gxBlockAddShape(model);
  ASSERT_NE(shape, nullptr);
  // The box starts inside out, so the first member replaces all four sides.
  double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
  int members = 0;
  for (GXHANDLE m = gxShapeGetFirstEnt(shape); m; m = gxShapeGetNextEnt(shape, m), ++members) {
    lo[0] = std::min(lo[0], gxPropGetFloat(m, 5052));
    lo[1] = std::min(lo[1], gxPropGetFloat(m, 5053));
    hi[0] = std::max(hi[0], gxPropGetFloat(m, 5054));
    hi[1] = std::max(hi[1], gxPropGetFloat(m, 5055));
  }
  // Without the count, a member missing from the shape could go unnoticed, since the box built
  // here comes from the members it lists.
  ASSERT_EQ(members, 3);
  // Nothing is sampled here: both sides are extents read from the engine, so the tolerance can be
  // tighter than in ExpectExtentsOf.
  EXPECT_NEAR(gxPropGetFloat(shape, 5052), lo[0], 1e-9);
  EXPECT_NEAR(gxPropGetFloat(shape, 5053), lo[1], 1e-9);
  EXPECT_NEAR(gxPropGetFloat(shape, 5054), hi[0], 1e-9);
  EXPECT_NEAR(gxPropGetFloat(shape, 5055), hi[1], 1e-9);
}

}  // namespace
