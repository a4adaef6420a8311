// What an outside host runs into, built only against vextral64.h and
// libVextral64.so and, like a command-line host, without any QApplication: calls
// that would need a window, sweeps that are not finite or huge, flags and widths
// that must survive the trip through the file, values that are not numbers, a
// failed pair check, and a second thread calling in without the drawing lock.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "host_drawing_fixture.h"
#include "vextral64.h"

namespace {

// A full turn in radians, the largest size a reduced sweep may have.
constexpr double kTurn = 6.283185307179586;
constexpr int kTypeProp = 5030;
constexpr int kArcSweep = 5236;
constexpr int kPlineClosed = 5302;
constexpr int kVertexStartWidth = 10012, kVertexEndWidth = 10013, kVertexSegLength = 10017;
constexpr int kMlineLength = 5357, kMlineArea = 5358;
constexpr int kRoadPlanLength = 6301;
constexpr int kHatchArea = 5645;
constexpr int kEntAdded = 132;
constexpr int kErrBusy = 10;

using Bytes = std::string;

// Adds to the base fixture any number of further drawings, which live until the test ends, and the
// round trip through a memory image. The helpers that return a value use EXPECT instead of ASSERT,
// because ASSERT can only be used in functions that return void; a failure is recorded and the
// test goes on with what the helper gives back.
class HostileInput : public HostDrawingTest {
 protected:
  HostileInput() : HostDrawingTest("hostile") {}
  void TearDown() override {
    // The further drawings go first, because the base TearDown shuts the library down.
    for (GXHANDLE d : extra) gxDeleteDrawing(d);
    HostDrawingTest::TearDown();
  }

  GXHANDLE NewDrawing() {
    GXHANDLE d = gxCreateDrawing();
    // Recorded at once, so the drawing is deleted even when an assertion ends the test early.
    extra.push_back(d);
    return d;
  }

  static Bytes Save(GXHANDLE d) {
    // The first call has no buffer and only asks for the size; the second fills a buffer of that
    // size and must report the same number.
    const long long size = gxDrwSaveMem(d, nullptr, 0);
    EXPECT_GT(size, 0);
    // EXPECT does not stop the function, and a negative size turned into size_t would ask for an
    // enormous string.
    if (size <= 0) return {};
    Bytes image(static_cast<std::size_t>(size), '\0');
    EXPECT_EQ(gxDrwSaveMem(d, image.data(), static_cast<int>(size)), size);
    return image;
  }

  GXHANDLE Load(const Bytes& image) {
    GXHANDLE d = NewDrawing();
    // The drawing is returned even if the load failed; the failure is then already recorded.
    EXPECT_EQ(gxDrwLoadMem(d, image.data(), static_cast<long long>(image.size()), nullptr), 1);
    return d;
  }

  // Searches only the first block of type 10, the model space, and gives null when no entity has
  // the type.
  static GXHANDLE FirstOfType(GXHANDLE d, int type) {
    GXHANDLE block = gxDrwGetFirstObject(d, 10);
    for (GXHANDLE e = gxBlockGetFirstEnt(block); e; e = gxBlockGetNextEnt(block, e))
      if (gxPropGetInt(e, kTypeProp) == type) return e;
    return nullptr;
  }

  // Leaves error code 0 behind, so that a following refusal is seen to set it.
  void ClearError() {
    // A successful call on a live block resets the code. The assertion below leaves only this
    // helper, not the test that called it.
    gxBlockGetFirstEnt(model);
    ASSERT_EQ(gxGetErrorCode(), 0);
  }

  std::vector<GXHANDLE> extra;
};

// ---- No application object -------------------------------------------------------------

TEST_F(HostileInput, WithoutAnApplicationWindowsAndDialogsAreRefusedNotFatal) {
  ClearError();
  // Each refusal in this test is preceded by ClearError, so a code 1 left over from the previous
  // call cannot pass for a new one.
  EXPECT_EQ(gxWndSetBlock(nullptr, model), 0);
  EXPECT_EQ(gxGetErrorCode(), 1);

  ClearError();
  EXPECT_EQ(gxCreateWindow(nullptr, 0), nullptr);
  EXPECT_EQ(gxGetErrorCode(), 1);
  EXPECT_NE(std::u16string(gxGetErrorStr()).find(u"application"), std::u16string::npos);

  ClearError();
  EXPECT_EQ(gxCreateCmdwin(nullptr, 0, 0, 200, 40), nullptr);
  EXPECT_EQ(gxGetErrorCode(), 1);

  ClearError();
  EXPECT_EQ(gxDgGetValue(nullptr, -1, -1, u"Value", u"Enter a value"), 0);
  EXPECT_EQ(gxGetErrorCode(), 1);

  ClearError();
  EXPECT_EQ(gxColorLoadPalette(nullptr, nullptr), 0);
  EXPECT_EQ(gxGetErrorCode(), 1);

  // The help is refused in the engine's log; nothing reaches the host's standard error.
  ClearError();
  // The capture spans just the help call; reading the captured text also ends it.
  testing::internal::CaptureStderr();
  EXPECT_EQ(gxHelp(u"layers.htm"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(gxGetErrorCode(), 1);
  EXPECT_NE(std::u16string(gxGetErrorStr()).find(u"application"), std::u16string::npos);

  // The library goes on working.
  EXPECT_NE(gxBlockAddLine(model, 0, 0, 1, 1), nullptr);
}

TEST_F(HostileInput, ABlockFromADrawingThatGivesNoneFailsWithItsCode) {
  GXHANDLE source = NewDrawing();
  struct Case {
    const char* what;
    GXHANDLE from;
    const char16_t* name;
  };
  // A null name asks for a block without saying which. The empty source has none to give, and the
  // third case names one that does not exist.
  const Case cases[] = {{"the source is the destination", drawing, nullptr},
                        {"the source has no named block", source, nullptr},
                        {"the source has no block of the name", source, u"Missing"}};
  for (const Case& c : cases) {
    ClearError();
    EXPECT_EQ(gxDrwAddBlockFromDrw(drawing, c.name, c.from, 0, nullptr), nullptr) << c.what;
    EXPECT_EQ(gxGetErrorCode(), 11) << c.what;
  }
  GXHANDLE named = gxDrwAddBlock(source, u"Part", 0, 0);
  ASSERT_NE(named, nullptr);
  gxBlockAddLine(named, 0, 0, 1, 1);
  // The block was added as "Part" and is found as "part": names match regardless of case. With a
  // block to give, the same source now succeeds.
  EXPECT_NE(gxDrwAddBlockFromDrw(drawing, u"part", source, 0, nullptr), nullptr);
}

// ---- Sweeps ---------------------------------------------------------------------------------

TEST_F(HostileInput, SweepsThatAreNotFiniteAreRefusedAndHugeOnesReducedAtOnce) {
  // The clock covers the whole test, so a slow reduction in any of the calls below counts.
  const auto started = std::chrono::steady_clock::now();
  struct Case {
    double sweep;
    // Sweeps that are not finite must make nothing; finite ones must be taken, however large and
    // in either direction.
    bool made;
  } cases[] = {{INFINITY, false}, {-INFINITY, false}, {NAN, false}, {1e17, true}, {-1e17, true}, {1e10, true}};
  for (const Case& c : cases) {
    GXHANDLE arc = gxBlockAddArc(model, 0, 0, 1, 0, c.sweep);
    EXPECT_EQ(arc != nullptr, c.made) << c.sweep;
    GXHANDLE ellipse = gxBlockAddEllipse(model, 0, 0, 2, 1, 0, 0, c.sweep);
    EXPECT_EQ(ellipse != nullptr, c.made) << c.sweep;
    if (arc) {
      const double sweep = gxPropGetFloat(arc, kArcSweep);
      // The reduced sweep must stay within one turn and must not collapse to 0, which would leave
      // an arc without length.
      EXPECT_GT(std::fabs(sweep), 0.0) << c.sweep;
      EXPECT_LE(std::fabs(sweep), kTurn) << c.sweep;
    }

    GXHANDLE buffer = gxPaint_CreatePtbuf();
    ASSERT_NE(buffer, nullptr);
    // The point buffer is a separate way in, so the same sweeps go through its three arc calls
    // too. A positive result means that points were added.
    EXPECT_EQ(gxPaint_PtbufAddArc(buffer, 0, 0, 1, 0, c.sweep, 64) > 0, c.made) << c.sweep;
    EXPECT_EQ(gxPaint_PtbufAddArcSDAR(buffer, 1, 0, 1.5, c.sweep, 1, 64) > 0, c.made) << c.sweep;
    EXPECT_EQ(gxPaint_PtbufAddEllipse(buffer, 0, 0, 2, 1, 0, 0.5, c.sweep, 64) > 0, c.made) << c.sweep;
    // The buffer belongs to the caller and is made and deleted in every round.
    gxPaint_DeletePtbuf(buffer);
  }

  GXHANDLE arc = gxBlockAddArc(model, 0, 0, 1, 0, 1.0);
  ASSERT_NE(arc, nullptr);
  for (double bad : {INFINITY, -INFINITY, NAN}) {
    EXPECT_EQ(gxPropPutFloat(arc, kArcSweep, bad), 0) << bad;
    // A refused put must leave the old sweep of 1.0 as it was, not a half-written value.
    EXPECT_EQ(gxPropGetFloat(arc, kArcSweep), 1.0) << bad;
  }
  EXPECT_EQ(gxPropPutFloat(arc, kArcSweep, 1e17), 1);
  EXPECT_LE(std::fabs(gxPropGetFloat(arc, kArcSweep)), kTurn);

  GXHANDLE quad = gxQuadCreate();
  ASSERT_NE(quad, nullptr);
  EXPECT_EQ(gxQuadContains(quad, 50, 50), 1);
  EXPECT_EQ(gxQuadContains(quad, NAN, NAN), 0);
  // One coordinate that is not a number is enough for the answer to be no, even though 50 alone
  // lies inside.
  EXPECT_EQ(gxQuadContains(quad, NAN, 50), 0);
  gxQuadDelete(quad);
  // The subtraction loops took seconds for 1e10 and never ended for 1e17.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

// ---- Closed flag and vertex widths ---------------------------------------------------------

TEST_F(HostileInput, PendingVerticesKeepTheCallersClosedFlag) {
  // With a null polyline the vertices go to a pending list, which the next polyline or spline
  // added to a block takes up.
  for (int i = 0; i < 3; ++i) ASSERT_NE(gxPlineAddVer(nullptr, nullptr, i * 10.0, (i % 2) * 5.0), nullptr);
  GXHANDLE closed = gxBlockAddPolyline(model, 0, 1, 1);
  ASSERT_NE(closed, nullptr);
  EXPECT_EQ(gxPropGetBool(closed, kPlineClosed), 1);

  for (int i = 0; i < 4; ++i) ASSERT_NE(gxPlineAddVer(nullptr, nullptr, i * 10.0, (i % 2) * 5.0), nullptr);
  GXHANDLE spline = gxBlockAddSpline(model, 1, 0);
  ASSERT_NE(spline, nullptr);
  EXPECT_EQ(gxPropGetBool(spline, kPlineClosed), 1);
  int count = 0;
  for (GXHANDLE v = gxPlineGetFirstVer(spline); v; v = gxPlineGetNextVer(spline, v)) ++count;
  EXPECT_EQ(count, 4);  // the vertices as given, as for a spline built vertex by vertex

  for (int i = 0; i < 3; ++i) ASSERT_NE(gxPlineAddVer(nullptr, nullptr, i * 10.0, 0), nullptr);
  // The third outline is open. It shows that the closed flag comes from the argument of this call
  // and is not carried over from the two before.
  GXHANDLE open = gxBlockAddPolyline(model, 0, 0, 0);
  EXPECT_EQ(gxPropGetBool(open, kPlineClosed), 0);

  // Through the file as well.
  GXHANDLE loaded = Load(Save(drawing));
  GXHANDLE block = gxDrwGetFirstObject(loaded, 10);
  std::vector<int> flags;
  for (GXHANDLE e = gxBlockGetFirstEnt(block); e; e = gxBlockGetNextEnt(block, e))
    flags.push_back(gxPropGetBool(e, kPlineClosed));
  // Entities are walked in the order they were added: closed polyline, closed spline, open
  // polyline.
  EXPECT_EQ(flags, (std::vector<int>{1, 1, 0}));
}

// Gives the start and end width of every vertex in order. The pairs are later compared exactly,
// with no tolerance.
std::vector<std::pair<double, double>> Widths(GXHANDLE polyline) {
  std::vector<std::pair<double, double>> out;
  for (GXHANDLE v = gxPlineGetFirstVer(polyline); v; v = gxPlineGetNextVer(polyline, v))
    out.emplace_back(gxPropGetFloat(v, kVertexStartWidth), gxPropGetFloat(v, kVertexEndWidth));
  return out;
}

TEST_F(HostileInput, VertexWidthsSurviveSaveLoadAndCopy) {
  // The values 0.5, 1.0 and 0.25 have exact binary forms, so exact comparison is fair. The last
  // pair is zero, to show that no width spreads to a vertex that has none.
  const std::vector<std::pair<double, double>> widths = {{0.5, 1.0}, {1.0, 0.25}, {0, 0}};
  // From the pending list...
  for (std::size_t i = 0; i < widths.size(); ++i)
    ASSERT_NE(gxPlineAddVer2(nullptr, nullptr, i * 10.0, 0, 0, widths[i].first, widths[i].second), nullptr);
  GXHANDLE pending = gxBlockAddPolyline(model, 0, 0, 0);
  ASSERT_NE(pending, nullptr);
  EXPECT_EQ(Widths(pending), widths);
  // ...and vertex by vertex.
  GXHANDLE built = gxBlockAddPolyline(model, 0, 0, 0);
  for (std::size_t i = 0; i < widths.size(); ++i)
    ASSERT_NE(gxPlineAddVer2(built, nullptr, i * 10.0, 5, 0, widths[i].first, widths[i].second), nullptr);
  // A polyline built vertex by vertex has to be ended by the host; the one made from the pending
  // list above needs no such call.
  ASSERT_EQ(gxPlineEnd(built), 1);

  GXHANDLE loaded = Load(Save(drawing));
  GXHANDLE copy = NewDrawing();
  ASSERT_EQ(gxDrwCopy(copy, drawing), 1);
  // The file image and the direct copy are two separate routes for the same data, and both have to
  // keep the widths.
  for (GXHANDLE d : {loaded, copy}) {
    GXHANDLE block = gxDrwGetFirstObject(d, 10);
    int polylines = 0;
    for (GXHANDLE e = gxBlockGetFirstEnt(block); e; e = gxBlockGetNextEnt(block, e), ++polylines)
      EXPECT_EQ(Widths(e), widths) << (d == loaded ? "loaded" : "copied") << " polyline " << polylines;
    // Without this count an empty block would pass, because the loop would compare nothing.
    EXPECT_EQ(polylines, 2);
  }
}

// ---- Values that are not finite ------------------------------------------------------------

TEST_F(HostileInput, ANanSegmentLengthLeavesTheVertexWhereItWas) {
  for (double x : {0.0, 10.0, 20.0}) gxPlineAddVer(nullptr, nullptr, x, 0);
  GXHANDLE p = gxBlockAddPolyline(model, 0, 0, 0);
  GXHANDLE v = gxPlineGetFirstVer(p);
  ASSERT_NE(v, nullptr);
  // Setting a segment's length moves the vertex at its far end, so a length that is not a number
  // would spoil the second vertex's coordinates.
  EXPECT_EQ(gxPropPutFloat(v, kVertexSegLength, NAN), 0);
  GXHANDLE second = gxPlineGetNextVer(p, v);
  EXPECT_EQ(gxPropGetFloat(second, 10001), 10.0);
  EXPECT_EQ(gxPropGetFloat(second, 10002), 0.0);
  EXPECT_EQ(gxPropPutFloat(v, kVertexSegLength, 4.0), 1);  // a number still moves it
  // The segment along the x axis shrinks from 10 to 4, which brings the second vertex from (10, 0)
  // to (4, 0).
  EXPECT_DOUBLE_EQ(gxPropGetFloat(second, 10001), 4.0);
}

// Every float put of every property table, on live objects of each kind that owns
// a range: nothing that is not a number or infinite is taken, and the drawing is
// byte for byte what it was.
TEST_F(HostileInput, EveryFloatPutRefusesNanAndInfinity) {
  // The bulge and the widths are not zero, so the vertex properties hold values that a wrongly
  // accepted put would change.
  for (double x : {0.0, 10.0, 20.0}) gxPlineAddVer2(nullptr, nullptr, x, x / 2, 0.2, 1, 2);
  GXHANDLE pline = gxBlockAddPolyline(model, 0, 1, 0);
  GXHANDLE mline = gxBlockAddMline(model, 5, 0);
  for (double x : {0.0, 10.0, 20.0}) gxMlineAddVer(mline, nullptr, x, x * x / 10);
  GXHANDLE plan = gxBlockAddRPlan(model);
  for (double x : {0.0, 100.0, 200.0}) gxRPlanAddVer(plan, x, x > 150 ? 100 : 0);
  GXHANDLE bezier = gxBlockAddBezier(model);
  gxBezierAddVer(bezier, nullptr, 0, 0);
  gxBezierAddVer(bezier, nullptr, 5, 5);
  gxBezierEnd(bezier);
  const std::vector<GXHANDLE> objects = {
      drawing,
      gxDrwGetFirstObject(drawing, 1),  // a layer
      gxDrwGetFirstObject(drawing, 2),  // a linetype
      gxDrwGetFirstObject(drawing, 3),  // a text style
      model,
      gxBlockAddLine(model, 0, 0, 5, 5),
      gxBlockAddCircle(model, 0, 0, 3, 0),
      gxBlockAddArc(model, 0, 0, 4, 0, 1),
      gxBlockAddEllipse(model, 0, 0, 4, 2, 0, 0, 0),
      gxBlockAddPoint(model, 1, 1),
      gxBlockAddXline(model, 0, 0, 1, 1),
      gxBlockAddRect(model, 0, 0, 4, 2, 0, 0),
      gxBlockAddSpiral(model, 0, 0, 5, 3, 0, 0),
      gxBlockAddText(model, u"Text", 0, 0),
      gxBlockAddArcText(model, u"Arc", 0, 0, 5, 0, 0, 1, 1, 0),
      gxBlockAddFace(model, 0, 0, 0, 0, 1, 0, 0, 1, 1, 0),
      gxBlockAddArrow(model, 0, 0, 5, 0),
      gxBlockAddCamview(model, 0, 0, 10, 10),
      gxBlockAddBarcode(model, 0, 0, 0, 20, 5, u"12345"),
      pline,
      gxPlineGetFirstVer(pline),
      mline,
      gxMlineGetFirstVer(mline),
      plan,
      bezier,
  };
  // A null handle in the float put addresses the library's own properties, as in the last loop
  // below. An object that failed to build would therefore test the wrong thing without being
  // noticed.
  for (std::size_t i = 0; i < objects.size(); ++i) ASSERT_NE(objects[i], nullptr) << "object " << i;
  // Taken after everything is built, so any difference at the end comes from the puts.
  const Bytes before = Save(drawing);
  const std::vector<std::pair<int, int>> ranges = {{301, 519}, {601, 800}, {1801, 2050}, {3001, 3299},
                                                   {4000, 4999}, {5001, 9999}, {10001, 10070}, {12001, 12999}};
  int tried = 0;
  for (double bad : {NAN, INFINITY, -INFINITY}) {
    for (GXHANDLE object : objects) {
      for (const auto& [first, last] : ranges) {
        // The ranges are walked without gaps, whether or not an id exists for the object at hand;
        // either way the answer must be 0 with code 11.
        for (int id = first; id <= last; ++id, ++tried) {
          // ASSERT ends the test at the first failure; with this many calls, EXPECT could flood
          // the output.
          ASSERT_EQ(gxPropPutFloat(object, id, bad), 0) << "id " << id << " value " << bad;
          ASSERT_EQ(gxGetErrorCode(), 11) << "id " << id << " value " << bad;
        }
      }
    }
    for (int id = 1; id <= 2050; ++id) ASSERT_EQ(gxPropPutFloat(nullptr, id, bad), 0) << "library id " << id;
  }
  // The ranges hold 8,036 ids, which for 25 objects and 3 values makes 602,700 calls. The bound
  // shows that the loops really ran.
  EXPECT_GT(tried, 100000);
  // Catches a put that answers 0 and yet changes something that is saved.
  EXPECT_EQ(Save(drawing), before);
}

// ---- Measures and the round trip through the file ------------------------------------------

TEST_F(HostileInput, MultiLinesAndRoadPlansMeasureAtOnce) {
  GXHANDLE mline = gxBlockAddMline(model, 5, 1);
  for (const auto& [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {40, 0}, {40, 30}, {0, 30}})
    ASSERT_NE(gxMlineAddVer(mline, nullptr, x, y), nullptr);
  GXHANDLE plan = gxBlockAddRPlan(model);
  gxRPlanAddVer(plan, 0, 0);
  gxRPlanAddVer(plan, 100, 0);
  gxRPlanAddVer(plan, 100, 100);
  // Read straight after the last vertex, with no update or end call in between: the measures have
  // to be right without one.
  const double length = gxPropGetFloat(mline, kMlineLength);
  const double area = gxPropGetFloat(mline, kMlineArea);
  const double road = gxPropGetFloat(plan, kRoadPlanLength);
  EXPECT_GT(length, 0.0);
  EXPECT_GT(area, 0.0);
  // Two legs of 100 each, from (0, 0) to (100, 0) and on to (100, 100).
  EXPECT_DOUBLE_EQ(road, 200.0);

  GXHANDLE loaded = Load(Save(drawing));
  // Exact equality is meant: the loaded entity must give the very same number, not one that is
  // merely close.
  EXPECT_EQ(gxPropGetFloat(FirstOfType(loaded, 127), kMlineLength), length);
  EXPECT_EQ(gxPropGetFloat(FirstOfType(loaded, 127), kMlineArea), area);
  EXPECT_EQ(gxPropGetFloat(FirstOfType(loaded, 141), kRoadPlanLength), road);
}

TEST_F(HostileInput, AnAssociativeHatchKnowsItsAreaRightAfterALoad) {
  GXHANDLE outline = gxBlockAddRect(model, 0, 0, 20, 10, 0, 0);
  // The hatch takes its outline from the selection, so the rectangle has to be selected before the
  // hatch is added.
  ASSERT_EQ(gxBlockSelectEnt(model, outline, 1), 1);
  GXHANDLE hatch = gxBlockAddHatch(model, u"", u"0,0,0,0,0.5", 1, 0);
  ASSERT_NE(hatch, nullptr);
  const double area = gxPropGetFloat(hatch, kHatchArea);
  // The rectangle measures 20 by 10, which gives 200.
  EXPECT_NEAR(area, 200.0, 1e-6);
  GXHANDLE loaded = Load(Save(drawing));
  // Nothing is updated between the load and the read, so the area must be there already.
  EXPECT_EQ(gxPropGetFloat(FirstOfType(loaded, 124), kHatchArea), area);
}

// One row of the round-trip test. The name labels a failure, and build adds the entity to the
// given model space and returns it, or null if that failed.
struct Kind {
  const char* name;
  std::function<GXHANDLE(GXHANDLE model)> build;
};

// Each kind as a host builds it: through the exports only, vertex by vertex where
// the kind has vertices, nothing updated by hand.
std::vector<Kind> EntityKinds() {
  return {
      {"point", [](GXHANDLE m) { return gxBlockAddPoint(m, 1, 2); }},
      {"construction line", [](GXHANDLE m) { return gxBlockAddXline(m, 0, 0, 0.5, 1); }},
      {"line", [](GXHANDLE m) { return gxBlockAddLine(m, 0, 0, 3, 4); }},
      {"circle", [](GXHANDLE m) { return gxBlockAddCircle(m, 1, 1, 2, 1); }},
      {"arc", [](GXHANDLE m) { return gxBlockAddArc(m, 0, 0, 2, 0.5, 1e17); }},
      {"ellipse", [](GXHANDLE m) { return gxBlockAddEllipse(m, 0, 0, 3, 1, 0.3, 0.2, 2); }},
      {"polyline from pending vertices",
       [](GXHANDLE m) {
         // The first vertex carries a bulge and the first two carry widths, so the record holds
         // more than plain coordinates.
         gxPlineAddVer2(nullptr, nullptr, 0, 0, 0.3, 1, 2);
         gxPlineAddVer2(nullptr, nullptr, 10, 0, 0, 2, 1);
         gxPlineAddVer2(nullptr, nullptr, 10, 10, 0, 0, 0);
         return gxBlockAddPolyline(m, 0, 1, 1);
       }},
      {"polyline vertex by vertex",
       [](GXHANDLE m) {
         GXHANDLE p = gxBlockAddPolyline(m, 0, 0, 0);
         gxPlineAddVer(p, nullptr, 0, 0);
         gxPlineAddVer(p, nullptr, 5, 5);
         gxPlineAddVer(p, nullptr, 9, 2);
         gxPlineEnd(p);
         return p;
       }},
      {"spline",
       [](GXHANDLE m) {
         for (double x : {0.0, 3.0, 6.0, 9.0}) gxPlineAddVer(nullptr, nullptr, x, x * x / 9);
         return gxBlockAddSpline(m, 1, 0);
       }},
      {"regular polygon", [](GXHANDLE m) { return gxBlockAddRPolygon(m, 6, 0, 0, 5, 0, 1, 0); }},
      {"rectangle", [](GXHANDLE m) { return gxBlockAddRect(m, 1, 1, 6, 3, 0.2, 0); }},
      {"spiral", [](GXHANDLE m) { return gxBlockAddSpiral(m, 0, 0, 10, 3, 1, 1); }},
      {"bezier",
       [](GXHANDLE m) {
         GXHANDLE b = gxBlockAddBezier(m);
         gxBezierAddVer(b, nullptr, 0, 0);
         gxBezierAddVer(b, nullptr, 5, 5);
         gxBezierAddVer(b, nullptr, 10, 0);
         gxBezierEnd(b);
         return b;
       }},
      {"multi-line lines",
       [](GXHANDLE m) {
         GXHANDLE ml = gxBlockAddMline(m, 0, 0);
         for (double x : {0.0, 20.0, 20.0}) gxMlineAddVer(ml, nullptr, x, x > 0 ? 10 : 0);
         return ml;
       }},
      {"multi-line spline",
       [](GXHANDLE m) {
         GXHANDLE ml = gxBlockAddMline(m, 6, 1);
         for (double x : {0.0, 20.0, 30.0, 5.0}) gxMlineAddVer(ml, nullptr, x, x / 2);
         return ml;
       }},
      {"road plan",
       [](GXHANDLE m) {
         GXHANDLE plan = gxBlockAddRPlan(m);
         gxRPlanAddVer(plan, 0, 0);
         gxRPlanAddVer(plan, 100, 0);
         gxRPlanAddVer(plan, 100, 100);
         return plan;
       }},
      {"3D face", [](GXHANDLE m) { return gxBlockAddFace(m, 1, 0, 0, 0, 4, 0, 1, 4, 4, 2); }},
      {"arrow", [](GXHANDLE m) { return gxBlockAddArrow(m, 0, 0, 10, 5); }},
      {"camera view", [](GXHANDLE m) { return gxBlockAddCamview(m, 0, 0, 10, 8); }},
      {"text", [](GXHANDLE m) { return gxBlockAddText(m, u"Hello", 2, 3); }},
      {"arc text", [](GXHANDLE m) { return gxBlockAddArcText(m, u"Around", 0, 0, 10, 1, 0, 2, 1, 0); }},
      {"barcode", [](GXHANDLE m) { return gxBlockAddBarcode(m, 0, 0, 0, 30, 10, u"HOST-52"); }},
      {"hatch",
       [](GXHANDLE m) {
         GXHANDLE outline = gxBlockAddCircle(m, 0, 0, 5, 0);
         gxBlockSelectEnt(m, outline, 1);
         GXHANDLE h = gxBlockAddHatch(m, u"", u"45,0,0,0,1", 1, 0);
         // A null entity with 0 clears the whole selection, so the outline does not stay selected
         // when the drawing is saved.
         gxBlockSelectEnt(m, nullptr, 0);
         return h;
       }},
      {"shape",
       [](GXHANDLE m) {
         // Marks where the shape begins: the line and the circle added after it are gathered into
         // the shape by gxBlockAddShape.
         gxBlockBeginShape(m);
         gxBlockAddLine(m, 0, 0, 5, 0);
         gxBlockAddCircle(m, 2, 2, 1, 0);
         return gxBlockAddShape(m);
       }},
  };
}

TEST_F(HostileInput, SaveLoadSaveGivesTheSameBytesForEveryKind) {
  for (const Kind& kind : EntityKinds()) {
    SCOPED_TRACE(kind.name);
    // A drawing for each kind, so a difference in the bytes can only come from the kind named in
    // the trace.
    GXHANDLE d = NewDrawing();
    GXHANDLE m = gxDrwGetFirstObject(d, 10);
    ASSERT_NE(kind.build(m), nullptr);
    const Bytes first = Save(d);
    const Bytes second = Save(Load(first));
    // Two empty images would be equal, so a failed save must not reach the comparison.
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.size(), second.size());
    // Compared inside EXPECT_TRUE so that a failure does not print both binary images; the sizes
    // above are checked apart and give readable numbers.
    EXPECT_TRUE(first == second);
  }
}

// ---- Two entities, the first one bad ------------------------------------------------------

TEST_F(HostileInput, ABadFirstEntityOfAPairReportsErrorOne) {
  GXHANDLE line = gxBlockAddLine(model, 0, 0, 10, 0);
  // Apart from the first call, where both entities are null, the second entity is a live line, so
  // the refusal must come from the first.
  const std::vector<std::pair<const char*, std::function<int()>>> calls = {
      {"gxIntersection", [] { return gxIntersection(nullptr, nullptr, 0); }},
      {"gxIntersection first", [&] { return gxIntersection(nullptr, line, 0); }},
      {"gxEntToAbove", [&] { return gxEntToAbove(nullptr, line); }},
      {"gxEntToUnder", [&] { return gxEntToUnder(nullptr, line); }},
      {"gxEntCopyBase", [&] { return gxEntCopyBase(nullptr, line); }},
      {"gxEntExtend", [&] { return gxEntExtend(nullptr, line, 0); }},
  };
  for (const auto& [name, call] : calls) {
    ClearError();
    EXPECT_EQ(call(), 0) << name;
    EXPECT_EQ(gxGetErrorCode(), 1) << name;
  }
}

// ---- A second thread without the lock -------------------------------------------------------

struct Crossing {
  // Set by the handler once the first thread is inside the engine; the test waits for it before it
  // makes its own calls.
  std::promise<void> inside;
  // Set by the test after its calls; the handler waits for it before it lets the first thread go
  // on.
  std::promise<void> done;
  // A promise can be set only once and a second set_value throws, so the handler must act on the
  // first event alone.
  bool once = false;
};
// The event handler is a plain function and gets at the two promises through this pointer. It is
// null outside the test that uses it, and the handler then returns at once.
Crossing* g_crossing = nullptr;

// Runs inside the first thread's gxBlockAddText and keeps it there until the second
// thread has made its calls.
void HoldInside(GXHANDLE) {
  if (!g_crossing || g_crossing->once) return;
  g_crossing->once = true;
  g_crossing->inside.set_value();
  g_crossing->done.get_future().wait();
}

TEST_F(HostileInput, ASecondThreadCallingInIsRefusedAndTheFirstGoesOn) {
  Crossing crossing;
  g_crossing = &crossing;
  ASSERT_NE(gxEventSetProc(kEntAdded, &HoldInside, 0, nullptr), nullptr);
  // The async policy forces a new thread. A deferred call would run only in get(), and the wait
  // for the event would time out.
  std::future<GXHANDLE> first = std::async(std::launch::async, [this] { return gxBlockAddText(model, u"A", 0, 0); });
  // Limited to 20 seconds, so an event that never comes makes the test fail instead of hang.
  const bool inside =
      crossing.inside.get_future().wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  GXHANDLE refusedLine = nullptr;
  // Starts at -1, a value that the expected 0 cannot be confused with.
  int codeAfterAdd = 0, refusedPut = -1;
  const char16_t* refusedText = nullptr;
  if (inside) {
    refusedLine = gxBlockAddLine(model, 5, 5, 6, 6);
    // Read while the first thread is still inside, so it is the code of the refused call just
    // made.
    codeAfterAdd = gxGetErrorCode();
    refusedPut = gxPropPutFloat(nullptr, 24, 3.0);
    refusedText = gxPropGetStr(nullptr, 24);
    // No assertion may stand before this line. Leaving the test early would run the destructor of
    // the async future, which waits for the first thread, while that thread still waits for this
    // promise.
    crossing.done.set_value();
  }
  // Waits for the first thread to finish, so the handler no longer uses the local promises when
  // the pointer is cleared and they go out of scope.
  GXHANDLE text = first.get();
  gxEventSetProc(kEntAdded, nullptr, 0, nullptr);
  g_crossing = nullptr;
  ASSERT_TRUE(inside) << "the first thread never raised the entity-added event";

  EXPECT_EQ(refusedLine, nullptr);
  EXPECT_EQ(codeAfterAdd, kErrBusy);
  EXPECT_EQ(refusedPut, 0);
  ASSERT_NE(refusedText, nullptr);  // a refused string call still gives a text to read
  EXPECT_EQ(refusedText[0], 0);
  ASSERT_NE(text, nullptr);
  int entities = 0;
  for (GXHANDLE e = gxBlockGetFirstEnt(model); e; e = gxBlockGetNextEnt(model, e)) ++entities;
  // Only the text is there: the refused line left nothing in the block.
  EXPECT_EQ(entities, 1);
  // Once the first thread has left, the other thread's calls are served again.
  EXPECT_NE(gxBlockAddLine(model, 5, 5, 6, 6), nullptr);
  EXPECT_EQ(gxGetErrorCode(), 0);
}

}  // namespace
