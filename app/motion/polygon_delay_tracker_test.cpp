/*
 * Drives the polygon delay tracker with jumps, lines and arcs and checks the programme lines it
 * hands to its sink. A Recorder stands in for the board and keeps the emitted lines in order, so
 * the tests compare exact text. The corner tests first make a jump and clear the record, because
 * the jump writes a line of its own.
 */
#include "app/motion/polygon_delay_tracker.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Recorder {
    std::vector<std::string> lines;
    CPolygonDelayTracker::LineSink Sink() {
        // The sink holds a pointer to this Recorder, so it must stay in place while the tracker
        // lives; the tests declare it before the tracker.
        return [this](const std::string& l) { lines.push_back(l); };
    }
};

TEST(PolygonDelayTracker, JumpDelayShortensForShortJumps) {
    const struct {
        int jump, minimum, limit;
        double length;
        const char* expected;
    } cases[] = {
        {300, 100, 1000, 2000, "G04D300"},  // longer than the limit: full delay
        {300, 100, 1000, 500, "G04D205"},   // half the limit
        {50, 100, 1000, 500, "G04D50"},     // below the minimum: never shortened
        {300, 100, 0, 10, "G04D300"},       // limit off
    };
    for (const auto& c : cases) {
        TTrackerSettings s;
        s.jumpDelay = c.jump;
        s.minJumpDelay = c.minimum;
        s.jumpLengthLimit = c.limit;
        Recorder r;
        CPolygonDelayTracker t(s, r.Sink());
        t.ResetAtJump(c.length, 0);
        // ASSERT ends the test here, so lines[0] below never reads an empty vector.
        ASSERT_EQ(r.lines.size(), 1u);
        EXPECT_EQ(r.lines[0], c.expected) << c.length;
    }
}

TEST(PolygonDelayTracker, CornerDwellFollowsTheTurn) {
    const struct {
        int edge;
        double x2, y2;
        std::vector<std::string> expected;
    } cases[] = {
        {65500, 200, 0, {"G04D0"}},                            // straight on
        {65500, 100, 100, {"G04D200"}},                        // right angle
        {150, 100, 100, {"M2D100", "G04D200", "M1D20"}},       // from the edge level on, laser off
        {65500, 0, 0, {"G04D400"}},                            // reversal
    };
    for (const auto& c : cases) {
        TTrackerSettings s;
        s.polygonDelay = 200;
        s.varPolygonDelay = 1;
        s.edgeLevel = c.edge;
        s.laserOffDelay = 100;
        s.laserOnDelay = 20;
        Recorder r;
        CPolygonDelayTracker t(s, r.Sink());
        t.ResetAtJump(0, 0);
        r.lines.clear();
        t.AddLine(100, 0);
        EXPECT_TRUE(r.lines.empty());  // the first segment has no corner yet
        t.AddLine(c.x2, c.y2);
        EXPECT_EQ(r.lines, c.expected) << c.x2 << "," << c.y2;
    }
}

TEST(PolygonDelayTracker, ArcTangentsCountAsDirections) {
    TTrackerSettings s;
    s.polygonDelay = 200;
    s.varPolygonDelay = 1;
    s.edgeLevel = 65500;
    Recorder r;
    CPolygonDelayTracker t(s, r.Sink());
    t.ResetAtJump(0, 0);
    t.AddLine(100, 0);
    r.lines.clear();
    // A counter-clockwise arc leaving (100, 0) upwards about (100, 100)... tangent +X: straight on.
    t.AddArc(200, 100, 100, 100, 0);
    EXPECT_EQ(r.lines, (std::vector<std::string>{"G04D0"}));
    // 3.92699 is 225 degrees: directions run past pi instead of turning negative.
    EXPECT_NEAR(LineDirectionAngle(0, 0, -1, -1), 3.92699, 1e-4);
    // 4.71239 is 270 degrees, straight down, the way a clockwise arc about the origin leaves (1,
    // 0).
    EXPECT_NEAR(ArcTangentAngle(1, 0, 0, 1, 0, 0, 1, 1), 4.71239, 1e-4);
}

}  // namespace
