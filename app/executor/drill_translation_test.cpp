// One pass of a drill as scanner calls: the translation of each kind of piece, the
// options chosen by settings, and the errors that never stop the job.
#include "app/executor/drill_translation.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/cam/block.h"
#include "app/cam/block_data.h"
#include "app/cam/cam_test_util.h"
#include "app/cam/drill.h"
#include "app/cam/projection.h"
#include "app/executor/cutter.h"
#include "app/executor/executor_test_util.h"
#include "platform/core/clock.h"

namespace {

using executor_test::RecordingHost;
using executor_test::RecordingScanner;
using executor_test::StoreFixture;

// Blocks sit at (10, 20): field points are design points less that.
constexpr double kCx = 10, kCy = 20;

// Runs the cutter against recording fakes, one fresh set per test. The parameter store comes from
// the StoreFixture base, which is built before these members and destroyed after them, so the
// cutter can refer to it throughout.
class DrillTranslation : public ::testing::Test, public StoreFixture {
protected:
    void SetUp() override {
        cutter = std::make_unique<DVCutter>(*store);
        auto recording = std::make_unique<RecordingScanner>();
        // The raw pointer is taken before the move, since the unique_ptr is empty afterwards. The
        // cutter then owns the scanner and the tests only look into it.
        scanner = recording.get();
        cutter->SetScanner(std::move(recording));
        cutter->SetHost(&host);
        block.m_fCenterX = kCx;
        block.m_fCenterY = kCy;
        // Entry 1 is the one the test drills are cut with: Drill() gives them layer id 8, and
        // changes to this entry show up in their calls. Tests that alter it hand the table over
        // again with SetCutParameters.
        layers[1].MarkSpeed = 1000;
        layers[1].LaserOnDelay = 20;
        layers[1].LaserOffDelay = 100;
        layers[1].RepeatCnt = 1;
        layers[1].TurnCnt = 1;
        cutter->SetCutParameters(layers);
    }
    void TearDown() override {
        // Releases the cutter while the host, the store and the logger still exist. The scanner
        // goes with it, so the raw pointer must not be used after this.
        cutter.reset();
        CLogger::DestroyInstance();
    }
    // Builds a drill on layer 8 from points given around the origin. The points are shifted in
    // place, so callers that need their list again pass a CopyVertexList of it.
    Handle(DVDrill) Drill(DVVertexList list) {
        Handle(DVDrill) d = new DVDrill();
        d->m_nLayerId = 8;
        // Design coordinates: the list is given relative to the block centre.
        list.ChangeEach([](DVPolyVertex& v) {
            v.pt.x += kCx;
            v.pt.y += kCy;
            // Arc centres are design coordinates as well and must move with the points: an arc to
            // (0, 1) about (0, 0) becomes one to (10, 21) about (10, 20), with its radius kept.
            v.arc.fCx += kCx;
            v.arc.fCy += kCy;
        });
        d->m_seqVertex = list;
        return d;
    }
    // Sends one pass and returns SendDrill's result, 1 for a pass that went through and 0 for an
    // aborted one. The wraps count is required by the call but not looked at here.
    int Send(const Handle(DVDrill)& d, int first = 1, CThreadRunner* runner = nullptr) {
        int wraps = 0;
        return cutter->SendDrill(block, *d, runner, wraps, first);
    }
    // Keeps the movements only, so that comparisons do not depend on the delay, gate and parameter
    // calls between them.
    std::vector<std::string> Geometry() const { return scanner->Only({"JumpTo", "MarkTo", "ArcTo", "ArcByLines"}); }

    // Members are destroyed in reverse order, so the clock has to stand before the ScopedClock
    // that refers to it, and the host before the cutter that holds its address.
    platform::VirtualClock clock{1000};
    platform::ScopedClock installed{clock};
    RecordingHost host;
    std::unique_ptr<DVCutter> cutter;
    // Owned by the cutter; valid from SetUp until TearDown.
    RecordingScanner* scanner = nullptr;
    DVBlock block;
    TLayerCutTable layers{};
};

// Sends each list as a drill of its own and compares the full sequence of movements: a jump to the
// first vertex, then one call per further vertex. ArcTo counts clockwise degrees as positive, so
// the counter-clockwise quarter from (1, 0) to (0, 1) is expected as -90.
TEST_F(DrillTranslation, EachKindOfPieceBecomesItsScannerCall) {
    struct Case {
        const char* name;
        DVVertexList list;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"square", Square(0, 0, 1),
         {"JumpTo(0.0000,0.0000)", "MarkTo(1.0000,0.0000)", "MarkTo(1.0000,1.0000)", "MarkTo(0.0000,1.0000)",
          "MarkTo(0.0000,0.0000)"}},
        // A circle of two vertices is one full turn in either direction.
        {"counter-clockwise circle", MakeList({{2, 0}, {2, 0, SENSE_CCW, 0, 0}}),
         {"JumpTo(2.0000,0.0000)", "ArcTo(0.0000,0.0000,-360.0000)"}},
        {"clockwise circle", MakeList({{2, 0}, {2, 0, SENSE_CW, 0, 0}}),
         {"JumpTo(2.0000,0.0000)", "ArcTo(0.0000,0.0000,360.0000)"}},
        {"quarter arc", MakeList({{1, 0}, {0, 1, SENSE_CCW, 0, 0}}),
         {"JumpTo(1.0000,0.0000)", "ArcTo(0.0000,0.0000,-90.0000)"}},
        // 1 mm radius, 1 degree: 0.0175 mm of arc is cut as a line.
        {"short arc", MakeList({{1, 0}, {std::cos(kPi / 180), std::sin(kPi / 180), SENSE_CCW, 0, 0}}),
         {"JumpTo(1.0000,0.0000)", "MarkTo(0.9998,0.0175)"}},
        // An arc whose radii disagree beyond repair is cut straight to its end.
        // An arc of no radius is no arc: cut straight to its end.
        {"arc of no radius", MakeList({{1, 0}, {1, 0, SENSE_CW, 1, 0}}), {"JumpTo(1.0000,0.0000)", "MarkTo(1.0000,0.0000)"}},
    };
    for (const Case& c : cases) {
        // The same scanner serves all cases and keeps adding to its record, so it is emptied
        // before each drill.
        scanner->calls.clear();
        EXPECT_EQ(Send(Drill(CopyVertexList(c.list))), 1) << c.name;
        EXPECT_EQ(Geometry(), c.expected) << c.name;
        // Every shot ends with the gate off and the delay offset back at 0.
        ASSERT_GE(scanner->calls.size(), 2u) << c.name;
        EXPECT_EQ(scanner->calls[scanner->calls.size() - 2], "SetLaserOnDelayOffset(0)") << c.name;
        EXPECT_EQ(scanner->calls.back(), "LaserGateOff(1)") << c.name;
        ASSERT_FALSE(cutter->LaserOnOffPoints().empty());
        // The point is kept in field coordinates: the first circle starts at 12 in the design and
        // is found at 12 - 10 = 2. Entry 0 belongs to the drill just sent, although earlier cases
        // ran on the same cutter.
        EXPECT_DOUBLE_EQ(cutter->LaserOnOffPoints()[0].point.x, c.list.First().pt.x) << c.name;
    }
}

// A closed drill ends where it starts, so a repeat pass can go on marking from there. Two passes
// over the square give one jump and 4 + 4 marks.
TEST_F(DrillTranslation, ClosedDrillsJumpOnlyOnTheirFirstPass) {
    const Handle(DVDrill) closed = Drill(Square(0, 0, 1));
    Send(closed, 1);
    Send(closed, 0);
    EXPECT_EQ(scanner->Count("JumpTo"), 1);
    EXPECT_EQ(scanner->Count("MarkTo"), 8);
}

TEST_F(DrillTranslation, RefusalsSetTheProgressFlagsAndTheDrillGoesOn) {
    scanner->refuseJump = true;
    scanner->refuseMark = true;
    EXPECT_EQ(Send(Drill(Square(0, 0, 1))), 1);
    EXPECT_EQ(cutter->Progress().jumpError, 1);
    // A flag, not a count: it is 1 after four refused marks.
    EXPECT_EQ(cutter->Progress().segmentError, 1);
    EXPECT_EQ(scanner->Count("MarkTo"), 4) << "every mark is still tried";

    // A refused arc: cut straight with the flags, or as chords without them.
    scanner->refuseJump = scanner->refuseMark = false;
    scanner->refuseArc = true;
    // With this at 0 a refused arc is replaced by one straight mark to its end point, and both arc
    // flags are set.
    Dev().UseSimulatingForBigArc = 0;
    scanner->calls.clear();
    Send(Drill(MakeList({{1, 0}, {0, 1, SENSE_CCW, 0, 0}})));
    EXPECT_EQ(cutter->Progress().arcError, 1);
    EXPECT_EQ(cutter->Progress().arcFallback, 1);
    EXPECT_EQ(Geometry(), (std::vector<std::string>{"JumpTo(1.0000,0.0000)", "ArcTo(0.0000,0.0000,-90.0000)",
                                                    "MarkTo(0.0000,1.0000)"}));
    Dev().UseSimulatingForBigArc = 1;
    // Given in thousandths of a millimetre: 20 reaches ArcByLines as a chord height of 0.0200.
    Dev().MaxHeightOfChord = 20;
    // The previous drill left the flag at 1. It is cleared by hand so that the check below shows
    // that this drill did not set it.
    cutter->Progress().arcError = 0;
    scanner->calls.clear();
    Send(Drill(MakeList({{1, 0}, {0, 1, SENSE_CCW, 0, 0}})));
    EXPECT_EQ(cutter->Progress().arcError, 0);
    // Centre, start point, sweep and chord height. Unlike ArcTo, the sweep is in radians and
    // positive counter-clockwise, so the same quarter arc is 1.5708 here and -90 there.
    EXPECT_EQ(scanner->Only({"ArcByLines"}),
              (std::vector<std::string>{"ArcByLines(0.0000,0.0000,1.0000,0.0000,1.5708,0.0200)"}));
}

TEST_F(DrillTranslation, SmallCirclesAreOneShotAtTheirCentre) {
    store->GlobalPara.Info.UseSmallCircleMarkPoint = 1;
    // The limit itself still counts as small: the circle of radius 0.1 becomes a jump and a mark
    // on its centre, while the one of 0.15 further down is cut as a full arc.
    store->GlobalPara.Info.SmallCircleRadius = 0.1;
    Send(Drill(MakeList({{0.1, 0}, {0.1, 0, SENSE_CCW, 0, 0}})));
    EXPECT_EQ(Geometry(), (std::vector<std::string>{"JumpTo(0.0000,0.0000)", "MarkTo(0.0000,0.0000)"}));
    scanner->calls.clear();
    Send(Drill(MakeList({{0.15, 0}, {0.15, 0, SENSE_CCW, 0, 0}})));
    EXPECT_EQ(Geometry(), (std::vector<std::string>{"JumpTo(0.1500,0.0000)", "ArcTo(0.0000,0.0000,-360.0000)"}));
}

TEST_F(DrillTranslation, OvercutRetracesTheStartThroughProgrammeLines) {
    layers[1].UseLengthCompenstate = 1;
    layers[1].StartLineLength = 50;  // 50 µs at 1000 mm/s: 0.05 mm
    // Goes out as the delay of the M2 line, 30 in place of the layer's LaserOffDelay of 100.
    layers[1].BackLineLength = 30;
    cutter->SetCutParameters(layers);
    // The square's first piece runs along +x from (0, 0), so retracing 0.05 mm of it ends at
    // (0.05, 0).
    Send(Drill(Square(0, 0, 1)));
    EXPECT_EQ(scanner->Only({"SaveProgram"}),
              (std::vector<std::string>{"SaveProgram(M2D30)", "SaveProgram(G01X0.0500Y0.0000)"}));
    EXPECT_EQ(cutter->LayerMarkPara().laserOnDelay, 50) << "the closed drill's switch-on compensation";

    // Beyond the first piece, along an arc of the circle.
    layers[1].StartLineLength = 1000;  // 1 mm
    cutter->SetCutParameters(layers);
    scanner->calls.clear();
    // The first piece is a quarter of a circle of radius 0.5 and π/4 = 0.785 mm long. An overcut
    // of 1 mm therefore covers it whole and runs 0.215 mm into the second quarter.
    Send(Drill(MakeList({{0, -0.5}, {0.5, 0, SENSE_CCW, 0, 0}, {0, 0.5, SENSE_CCW, 0, 0}, {0, -0.5}})));
    const auto lines = scanner->Only({"SaveProgram"});
    // Fatal on a mismatch, because the entries are indexed below. The first is the M2 line, the
    // other two are the retraced arcs.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "SaveProgram(G03X0.5000Y0.0000I0.0000J0.5000)");
    // The rest, 1 - π/4 mm, turns on the second quarter about the centre.
    const double a = (1 - kPi / 4) / 0.5;
    // The remaining 0.215 mm on radius 0.5 turn by 0.429 rad, which ends near (0.455, 0.208). The
    // second quarter starts at (0.5, 0), hence I = -0.5 and J = 0.
    EXPECT_EQ(lines[2], platform::FormatC("SaveProgram(G03X%.4fY%.4fI%.4fJ%.4f)", 0.5 * std::cos(a),
                                          0.5 * std::sin(a), -0.5, 0.0));

    // Repeated drills are not overcut.
    layers[1].RepeatCnt = 2;
    cutter->SetCutParameters(layers);
    scanner->calls.clear();
    Send(Drill(Square(0, 0, 1)));
    EXPECT_EQ(scanner->Count("SaveProgram"), 0);
}

TEST_F(DrillTranslation, ArcsAreBrokenIntoPointsOnlyOnALocatedPlatform) {
    // Reports each platform as located. Together with ArcBreakPoint this is what switches the
    // breaking of arcs on, so the test first sends the drill without a locator and then with it.
    class Located : public IMarkLocator {
    public:
        bool IsLocated(int) const override { return true; }
    } located;
    store->GlobalPara.Info.ArcBreakPoint = 1;
    const DVVertexList quarter = MakeList({{5, 0}, {0, 5, SENSE_CCW, 0, 0}});
    Send(Drill(CopyVertexList(quarter)));
    EXPECT_EQ(scanner->Count("ArcTo"), 1) << "not located: arcs stay arcs";

    cutter->SetMarkLocator(&located);
    scanner->calls.clear();
    scanner->marks.clear();
    Send(Drill(CopyVertexList(quarter)));
    EXPECT_EQ(scanner->Count("ArcTo"), 0);
    EXPECT_EQ(scanner->Count("MarkTo"), 40);
    // One call for the drill itself and one for each of the 40 points of the arc.
    EXPECT_EQ(scanner->Count("SetMarkPara"), 1 + 40) << "each point sets its polygon delay";
}

TEST_F(DrillTranslation, ArcPointsKeepTheirChordHeight) {
    std::vector<TWorkVertex> points;
    AppendArcPoints({0, 0}, {5, 0}, kPi / 2, points);
    // With radius 5 and height 0.001 one chord spans 2·acos(1 - 0.001/5) = 0.04 rad. The quarter
    // turn of 1.5708 rad needs 39.27 of them, rounded up to 40. The start point is not among the
    // points appended.
    ASSERT_EQ(points.size(), 40u);
    EXPECT_EQ(points[0].flag, 0);
    EXPECT_EQ(points[1].flag, 1);
    EXPECT_NEAR(points.back().point.x, 0, 1e-12);
    EXPECT_NEAR(points.back().point.y, 5, 1e-12);
    // The points lie on the circle itself, so the chords run inside it and deviate only inwards.
    for (const TWorkVertex& p : points) EXPECT_NEAR(std::hypot(p.point.x, p.point.y), 5, 1e-12);
    points.clear();
    // From (-5, 0), at 180 degrees, a clockwise quarter leads to 90 degrees, which is (0, 5).
    AppendArcPoints({0, 0}, {-5, 0}, -kPi / 2, points);
    EXPECT_NEAR(points.back().point.y, 5, 1e-12) << "negative sweeps turn clockwise";
    points.clear();
    AppendArcPoints({0, 0}, {0.0004, 0}, kPi, points);
    EXPECT_TRUE(points.empty()) << "no chord fits a radius below half its height";

    const std::vector<TWorkVertex> work = ExpandArcsToPoints(MakeList({{0, 0}, {5, 0}, {0, 5, SENSE_CCW, 0, 0}}));
    // The start, the end of the straight piece and 40 arc points. The arc's start is the vertex
    // before it and is not repeated.
    ASSERT_EQ(work.size(), 42u);
    EXPECT_EQ(work[0].flag, 1);
    EXPECT_EQ(work[1].flag, 0);
    EXPECT_EQ(ExpandArcsToPoints(MakeList({{1, 0}, {1, 0, SENSE_CW, 0, 0}})).size(), 2u) << "full circles stay";
}

TEST_F(DrillTranslation, SpiralShotOnCircles) {
    store->GlobalPara.Info.UseSpiralCut = 1;
    TSpiralTable spirals{};
    // The G16 line below shows where the values go: 0.1 is the radius the spiral starts on (X),
    // 0.05 its Y value and 0.5 its Z value. The two zeros ask for no extra circles.
    spirals[0] = {1, 0.5, 0.05, 0.1, 0, 0};
    cutter->SetSpiralParameters(spirals);
    // The spiral replaces the circle's own ArcTo. After the jump to the drill's start the beam
    // goes to (0.1, 0), beside the centre, and M1 carries the layer's LaserOnDelay of 20.
    Send(Drill(MakeList({{1, 0}, {1, 0, SENSE_CW, 0, 0}})));
    EXPECT_EQ(scanner->Only({"JumpTo", "SendLine", "ArcTo"}),
              (std::vector<std::string>{"JumpTo(1.0000,0.0000)", "JumpTo(0.1000,0.0000)", "SendLine(M1D20)",
                                        "SendLine(G16X0.1000Y0.0500Z0.5000I0.0000J0.0000D1)"}));
    EXPECT_EQ(scanner->calls.back(), "LaserGateOff(1)") << "a spiral shot also ends with the gate off";

    // Two full turns at radius 0.1 come before the spiral. The single outer one follows it at
    // radius 0.5, after an M2 line with the LaserOffDelay of 100 and a jump. The drill now runs
    // counter-clockwise, which changes the G16 line's D1 to D0.
    spirals[0].SpiralInCircle = 2;
    spirals[0].SpiralOutCircle = 1;
    cutter->SetSpiralParameters(spirals);
    scanner->calls.clear();
    Send(Drill(MakeList({{1, 0}, {1, 0, SENSE_CCW, 0, 0}})));
    EXPECT_EQ(scanner->Only({"JumpTo", "SendLine", "ArcTo"}),
              (std::vector<std::string>{"JumpTo(1.0000,0.0000)", "JumpTo(0.1000,0.0000)",
                                        "ArcTo(0.0000,0.0000,360.0000)", "ArcTo(0.0000,0.0000,360.0000)",
                                        "SendLine(G16X0.1000Y0.0500Z0.5000I0.0000J0.0000D0)", "SendLine(M2D100)",
                                        "JumpTo(0.5000,0.0000)", "ArcTo(0.0000,0.0000,360.0000)"}));

    // Counts beyond the bound (typed into the spiral window) cut 1000 circles each.
    spirals[0].SpiralInCircle = 2000000000;
    spirals[0].SpiralOutCircle = 2000000000;
    cutter->SetSpiralParameters(spirals);
    scanner->calls.clear();
    Send(Drill(MakeList({{1, 0}, {1, 0, SENSE_CCW, 0, 0}})));
    // Both counts are limited separately, hence twice the bound. The value typed in still fits an
    // int, so without the limit the loops would really run that long.
    EXPECT_EQ(scanner->Only({"ArcTo"}).size(), 2u * kMaxSpiralCircles);
}

TEST_F(DrillTranslation, CornerLoopsFollowTheTurnAngle) {
    // Turns sky-writing on: corners and the lead-in then ask the host for a smooth path, and the
    // host counts these requests.
    store->ControlPara.Info.SkyWritingForwardRadius = 1;
    struct Case {
        double smoothAngle;
        DVVertexList list;
        int loops;
    };
    // The results fit a loop wherever the angle inside the corner is smaller than SmoothAngle: the
    // square's 90 is not below 90, the triangle's 60 is, and 90 is below 180. The corner where a
    // drill closes adds none, so the square has three and the triangle two.
    const Case cases[] = {
        {90, Square(0, 0, 1), 0},
        {90, Square(0, 0, 1, true), 0},
        // Turns of 120 degrees at the two inner corners of this path.
        {90, MakeList({{0, 0}, {1, 0}, {0.5, std::sqrt(0.75)}, {0, 0}}), 2},
        {180, Square(0, 0, 1), 3},
    };
    for (const Case& c : cases) {
        store->ControlPara.Info.SmoothAngle = c.smoothAngle;
        // The host's counter runs on over the cases and is reset to count one drill.
        host.smoothPaths = 0;
        scanner->calls.clear();
        Send(Drill(CopyVertexList(c.list)));
        // One lead-in before the first mark, then one loop per sharp corner.
        EXPECT_EQ(host.smoothPaths, 1 + c.loops) << c.smoothAngle;
        EXPECT_EQ(scanner->Count("JumpTo"), 0) << "sky-writing leads in without a jump";
        // Tells the scanner where the beam is, in place of the jump a drill otherwise starts with.
        EXPECT_EQ(scanner->Count("SetCurrentPos"), 1);
    }
}

TEST_F(DrillTranslation, AStopEndsThePassWithTheGateOff) {
    CThreadRunner runner;
    runner.stopFlag = 1;
    EXPECT_EQ(Send(Drill(Square(0, 0, 1)), 1, &runner), 1) << "a stop request alone goes on";
    // stopFlag is still 1 from above, so this pass sees both flags together.
    runner.abortFlag = 1;
    scanner->calls.clear();
    EXPECT_EQ(Send(Drill(Square(0, 0, 1)), 1, &runner), 0);
    // The first piece is still marked before the pass ends; the other three are not sent.
    EXPECT_EQ(scanner->Count("MarkTo"), 1);
    // The argument tells the two endings apart: 0 after an abort, 1 after a drill cut to its end.
    EXPECT_EQ(scanner->calls.back(), "LaserGateOff(0)");
}

TEST_F(DrillTranslation, LocatedPanelsMapThroughTheirTransform) {
    // The panel lies turned by 90 degrees about the origin and shifted by (1, 2).
    CProjection projection;
    // Two point pairs fix the transform. The x axis turns to +y and the distance of 10 is kept, so
    // a point (x, y) goes to (1 - y, 2 + x).
    const TPoint2d design[2] = {{0, 0}, {10, 0}};
    const TPoint2d measured[2] = {{1, 2}, {1, 12}};
    ASSERT_EQ(projection.Prepare(2, design, measured, 0.002), 0);
    class Located : public IMarkLocator {
    public:
        explicit Located(const CProjection& p) : p_(p) {}
        bool IsLocated(int) const override { return true; }
        const CProjection* PlatformProjection(int) const override { return &p_; }
        // The shift of 100 makes it visible in the result whether this step was used.
        void TransformGlobal(double x, double y, double& ox, double& oy) override {
            ox = x + 100;
            oy = y;
        }

    private:
        const CProjection& p_;
    } located(projection);
    cutter->SetMarkLocator(&located);
    const Handle(DVDrill) d = Drill(Square(0, 0, 1));
    // Here the panel transform works on design coordinates and the block centre is taken off last,
    // giving (-29, -7). The global shift does not enter.
    TPoint2d p = cutter->MapToField({kCx + 1, kCy}, block, *d);
    // (11, 20) turns to (-20, 11), shifts to (-19, 13), less the centre.
    EXPECT_NEAR(p.x, -19 - kCx, 1e-9);
    EXPECT_NEAR(p.y, 13 - kCy, 1e-9);
    // Changes the order: the block centre comes off first, then the panel transform and the global
    // shift are applied.
    store->GlobalPara.Info.SyncLocatorCut = 1;
    p = cutter->MapToField({kCx + 1, kCy}, block, *d);
    // Relative to the block: (1, 0) -> (1, 3), then the global shift.
    EXPECT_NEAR(p.x, 101, 1e-9);
    EXPECT_NEAR(p.y, 3, 1e-9);
}

// A vertex holds the arc of the piece that leads to it. Reversing must therefore move the arc data
// to the neighbouring vertex and swap the sense, not just turn the list round.
TEST_F(DrillTranslation, ReversingTwiceRestoresTheDrill) {
    const Handle(DVDrill) d = Drill(MakeList({{0, 0}, {2, 0}, {2, 2, SENSE_CCW, 2, 1}, {0, 2, SENSE_CW, 1, 2}, {0, 0}}));
    // A copy in vertices of its own, since ReverseDrill changes the drill in place.
    const DVVertexList before = CopyVertexList(d->m_seqVertex);
    cutter->ReverseDrill(*d);
    ASSERT_EQ(d->m_seqVertex.Length(), 5);
    EXPECT_DOUBLE_EQ(d->m_seqVertex.Point(2).y, kCy + 2);
    EXPECT_EQ(d->m_seqVertex.Arc(2).nSense, SENSE_LINE) << "the last piece was straight";
    EXPECT_EQ(d->m_seqVertex.Arc(3).nSense, SENSE_CCW) << "the clockwise arc is now run the other way";
    EXPECT_EQ(d->m_seqVertex.Arc(4).nSense, SENSE_CW);
    cutter->ReverseDrill(*d);
    for (int i = 1; i <= 5; ++i) {
        EXPECT_DOUBLE_EQ(d->m_seqVertex.Point(i).x, before.Point(i).x) << i;
        EXPECT_DOUBLE_EQ(d->m_seqVertex.Point(i).y, before.Point(i).y) << i;
        // No piece leads to the first vertex, so its arc data is not compared.
        if (i == 1) continue;
        EXPECT_EQ(d->m_seqVertex.Arc(i).nSense, before.Arc(i).nSense) << i;
        if (before.Value(i).IsArc()) {
            EXPECT_DOUBLE_EQ(d->m_seqVertex.Arc(i).fCx, before.Arc(i).fCx) << i;
            EXPECT_DOUBLE_EQ(d->m_seqVertex.Arc(i).fCy, before.Arc(i).fCy) << i;
        }
    }
}

TEST_F(DrillTranslation, OrientationAndSmallDrills) {
    EXPECT_FALSE(IsDrillClockwise(*Drill(Square(0, 0, 1))));
    EXPECT_TRUE(IsDrillClockwise(*Drill(Square(0, 0, 1, true))));
    EXPECT_TRUE(IsDrillClockwise(*Drill(MakeList({{0, 0}, {1, 0}, {1, 1}})))) << "open drills count as clockwise";

    const Handle(DVDrill) circle = Drill(MakeList({{0.25, 0}, {0.25, 0, SENSE_CCW, 0, 0}}));
    // Starts at a value that is not a kind, so the check below proves that it is written even when
    // the answer is false.
    int kind = -1;
    EXPECT_FALSE(cutter->IsSmallDrill(*circle, &kind)) << "mode 0 with SmallCircleRadius 0";
    EXPECT_EQ(kind, 0);
    // In this mode the default SmallDrillSize decides instead of SmallCircleRadius, and the same
    // circle now counts as small.
    Dev().AxisCtrlMode = 2;
    EXPECT_TRUE(cutter->IsSmallDrill(*circle, &kind)) << "a 0.5 mm circle with the default SmallDrillSize";
    // 0.4 mm around, and reported as kind 1, where the circle above was kind 0.
    EXPECT_TRUE(cutter->IsSmallDrill(*Drill(Square(0, 0, 0.1)), &kind));
    EXPECT_EQ(kind, 1);
    EXPECT_FALSE(cutter->IsSmallDrill(*Drill(Square(0, 0, 0.2)), &kind)) << "0.8 mm around";
}

}  // namespace
