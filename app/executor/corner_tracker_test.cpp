/*
 * Checks the turn angles that CCornerTracker reports for short paths of lines and arcs, and the
 * arc tangent directions behind them. Turn builds a tracker for a whole path and returns its last
 * angle; the other tests drive a tracker step by step, to look at it between the calls.
 */
#include "app/executor/corner_tracker.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kPi = 3.1415926535898;

struct TPathPoint {
    double x, y;
    bool arc = false;
    double cx = 0, cy = 0;
    bool clockwise = false;
};

// The path needs at least three points, or the check inside fails. The start value 99 lies outside
// (-2π, 2π), so an angle that was never written cannot pass for a turn.
double Turn(std::initializer_list<TPathPoint> path) {
    CCornerTracker t;
    auto it = path.begin();
    t.Reset(it->x, it->y);
    for (++it; it != path.end(); ++it) {
        if (it->arc) t.AddArc(it->x, it->y, it->cx, it->cy, it->clockwise);
        else t.AddLine(it->x, it->y);
    }
    double angle = 99;
    EXPECT_TRUE(t.TurnAngle(angle));
    return angle;
}

TEST(CornerTracker, OneOrTwoPointsGiveNoAngleAndLeaveItAlone) {
    CCornerTracker t;
    t.Reset(0, 0);
    double angle = 7;
    EXPECT_FALSE(t.TurnAngle(angle));
    t.AddLine(1, 0);
    EXPECT_FALSE(t.TurnAngle(angle));
    EXPECT_EQ(angle, 7);
}

TEST(CornerTracker, TurnsOfLinesAndArcs) {
    // The difference is not wrapped into half a turn: (0, 0) to (1, -1) runs at 7π/4 and (1, -1)
    // to (2, 0) at π/4, which gives -3π/2 and not π/2.
    const struct {
        const char* what;
        double turn;
        std::initializer_list<TPathPoint> path;
    } cases[] = {
        {"collinear", 0, {{0, 0}, {1, 0}, {2, 0}}},
        {"left quarter", kPi / 2, {{0, 0}, {1, 0}, {1, 1}}},
        {"7π/4 then π/4", -3 * kPi / 2, {{0, 0}, {1, -1}, {2, 0}}},
        // Along +x into a counter-clockwise arc about (1, 1) that starts tangent to it.
        {"tangent arc", 0, {{0, 0}, {1, 0}, {2, 1, true, 1, 1, false}}},
    };
    for (const auto& c : cases) EXPECT_NEAR(Turn(c.path), c.turn, 1e-9) << c.what;
    // Only the size is checked, as a reversal may come out as π or -π.
    EXPECT_NEAR(std::fabs(Turn({{0, 0}, {1, 0}, {0, 0}})), kPi, 1e-9) << "a reversal";
}

TEST(CornerTracker, ArcDirectionsAboveAndRightOfTheCentre) {
    const struct {
        double x, y;
        int clockwise;
        double direction;
    } cases[] = {{0, 1, 1, 0}, {0, 1, 0, kPi}, {1, 0, 1, 3 * kPi / 2}, {1, 0, 0, kPi / 2}};
    for (const auto& c : cases)
        EXPECT_NEAR(ArcTangentAngle(c.x, c.y, 0, 0, 0, 0, c.clockwise, 1), c.direction, 1e-9)
            << c.x << "," << c.y << " cw " << c.clockwise;
}

TEST(CornerTracker, ARepeatedPointIsSkippedAndTheAngleStaysDefined) {
    // Along +x, the corner point twice, then up: the quarter turn, not a turn from the
    // zero-length piece.
    CCornerTracker t;
    t.Reset(0, 0);
    t.AddLine(1, 0);
    t.AddLine(1, 0);
    t.AddLine(1, 1);
    double angle = 0;
    ASSERT_TRUE(t.TurnAngle(angle));
    EXPECT_FALSE(std::isnan(angle));
    EXPECT_NEAR(angle, kPi / 2, 1e-9);
    EXPECT_NEAR(t.LastTurn(), kPi / 2, 1e-9);
    // The start point repeated at once.
    CCornerTracker u;
    u.Reset(0, 0);
    u.AddLine(0, 0);
    EXPECT_FALSE(u.TurnAngle(angle));
}

TEST(CornerTracker, LastTurnOutlivesANewPath) {
    CCornerTracker t;
    t.Reset(0, 0);
    t.AddLine(1, 0);
    t.AddLine(1, 1);
    // The new path gets only two points, so it has no turn of its own to replace the old one.
    t.Reset(5, 5);
    t.AddLine(6, 5);
    EXPECT_NEAR(t.LastTurn(), kPi / 2, 1e-9);
}

}  // namespace
