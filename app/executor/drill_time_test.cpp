// The scanner time of one pass of a drill: jump delays shortened by length, delays on
// first passes, the 10 µs clock and small circles shot at their centre.
#include <gtest/gtest.h>

#include <cmath>

#include "app/cam/cam_test_util.h"
#include "app/cam/drill.h"
#include "app/executor/cutter.h"
#include "app/executor/executor_test_util.h"

namespace {

using executor_test::StoreFixture;

class DrillTime : public ::testing::Test, public StoreFixture {
protected:
    void SetUp() override {
        cutter = std::make_unique<DVCutter>(*store);
        layers[1].MarkSpeed = 1000;
        layers[1].JumpSpeed = 5000;
        layers[1].PolygonDelay = 5;
        layers[1].MarkDelay = 10;
        layers[1].LaserOffDelay = 30;
        layers[1].JumpDelay = 50;
        cutter->SetCutParameters(layers);
    }
    void TearDown() override {
        cutter.reset();
        CLogger::DestroyInstance();
    }
    Handle(DVDrill) Drill(DVVertexList list) {
        Handle(DVDrill) d = new DVDrill();
        d->m_nLayerId = 8;
        d->m_seqVertex = list;
        return d;
    }
    double Estimate(const Handle(DVDrill)& d, int first) {
        double t = -1;
        cutter->EstimateDrillTime(*d, &t, first, 0);
        return t;
    }

    std::unique_ptr<DVCutter> cutter;
    TLayerCutTable layers{};
};

TEST_F(DrillTime, UnitSquareAfterADrillEndingAtItsCornerTakesMarksAndPolygonDelays) {
    cutter->SetPreviousDrillEnd({0, 0});
    EXPECT_NEAR(Estimate(Drill(Square(0, 0, 1)), 0), 0.0042, 1e-12);
    // The square ends where it began: the next estimate starts there.
    EXPECT_DOUBLE_EQ(cutter->PreviousDrillEnd().x, 0);
    EXPECT_DOUBLE_EQ(cutter->PreviousDrillEnd().y, 0);
}

TEST_F(DrillTime, FirstPassAddsMarkDelayLaserOffDelayAndJumpDelay) {
    cutter->SetPreviousDrillEnd({0, 0});
    // 10 × 10 + 30 + 500 µs.
    EXPECT_NEAR(Estimate(Drill(Square(0, 0, 1)), 1), 0.0042 + 630e-6, 1e-12);
    // A negative laser-on delay leads the marks and counts too.
    layers[1].LaserOnDelay = -40;
    cutter->SetCutParameters(layers);
    EXPECT_NEAR(Estimate(Drill(Square(0, 0, 1)), 1), 0.0042 + 670e-6, 1e-12);
    // An open drill always has its delays.
    EXPECT_NEAR(Estimate(Drill(MakeList({{0, 0}, {1, 0}})), 0), 0.001 + 50e-6 + 670e-6, 1e-12);
}

TEST_F(DrillTime, PieceShorterThanOneClockStepCountsAsAStepAndAnExtraTick) {
    cutter->SetPreviousDrillEnd({0, 0});
    // c = 0.01 mm; 0.004 mm counts as 0.01 mm plus one 10 µs step, with one polygon delay.
    EXPECT_NEAR(Estimate(Drill(MakeList({{0, 0}, {0.004, 0}})), 0), 0.01 / 1000 + 50e-6 + 10e-6 + 630e-6, 1e-12);
    // Half a step or more left over also costs a tick; less does not.
    cutter->SetPreviousDrillEnd({0, 0});
    EXPECT_NEAR(Estimate(Drill(MakeList({{0, 0}, {0.025, 0}})), 0), 0.025 / 1000 + 50e-6 + 10e-6 + 630e-6, 1e-12);
    cutter->SetPreviousDrillEnd({0, 0});
    EXPECT_NEAR(Estimate(Drill(MakeList({{0, 0}, {0.024, 0}})), 0), 0.024 / 1000 + 50e-6 + 630e-6, 1e-12);
}

TEST_F(DrillTime, ShortJumpsGetAShorterDelayDownToTheMinimum) {
    struct Case {
        double jump;
        int minJumpDelay;
        double delayUs;
    } cases[] = {{5, 20, 355}, {12, 20, 500}, {10, 20, 500}, {0, 20, 205}, {5, 60, 500}};
    store->DevicePara.Info.JumpLengthLimit = 10;
    for (const Case& c : cases) {
        store->DevicePara.Info.MinJumpDelay = static_cast<uint16_t>(c.minJumpDelay);
        cutter->SetPreviousDrillEnd({-c.jump, 0});
        const double expected = c.jump / 5000 + (100 + 30 + c.delayUs) * 1e-6 + 0.0042;
        EXPECT_NEAR(Estimate(Drill(Square(0, 0, 1)), 1), expected, 1e-12) << c.jump << " mm, min " << c.minJumpDelay;
    }
}

TEST_F(DrillTime, ArcsCountTheirLengthAndATwoVertexCircleIsAFullTurn) {
    cutter->SetPreviousDrillEnd({1, 0});
    // A half circle of radius 1 about the origin, then a full circle as two vertices.
    const double half = std::acos(-1.0);
    EXPECT_NEAR(Estimate(Drill(MakeList({{1, 0}, {-1, 0, SENSE_CCW, 0, 0}})), 0),
                half / 1000 + 50e-6 + 10e-6 * (std::fmod(half / 0.01, 1) >= 0.5) + 630e-6, 1e-9);
    cutter->SetPreviousDrillEnd({1, 0});
    const double full = 2 * half;
    EXPECT_NEAR(Estimate(Drill(MakeList({{1, 0}, {1, 0, SENSE_CCW, 0, 0}})), 1),
                full / 1000 + 50e-6 + 10e-6 * (std::fmod(full / 0.01, 1) >= 0.5) + 630e-6, 1e-9);
}

TEST_F(DrillTime, SmallCircleIsOneShotAtItsCentreAndTheNextJumpStartsThere) {
    store->GlobalPara.Info.UseSmallCircleMarkPoint = 1;
    store->GlobalPara.Info.SmallCircleRadius = 0.2;
    cutter->SetPreviousDrillEnd({0, 3});
    const auto circle = Drill(MakeList({{0.1, 0}, {0.1, 0, SENSE_CCW, 0, 0}}));
    // Jump of 3 mm to the centre, its delays, one polygon delay; no marked length.
    EXPECT_NEAR(Estimate(circle, 1), 3.0 / 5000 + 630e-6 + 50e-6, 1e-12);
    EXPECT_NEAR(cutter->PreviousDrillEnd().x, 0, 1e-12);
    EXPECT_NEAR(cutter->PreviousDrillEnd().y, 0, 1e-12);
}

TEST_F(DrillTime, DrillWithoutPiecesCostsTheJumpAndKeepsThePreviousEnd) {
    cutter->SetPreviousDrillEnd({3, 4});
    EXPECT_NEAR(Estimate(Drill(MakeList({{0, 0}})), 1), 5.0 / 5000 + 630e-6, 1e-12);
    EXPECT_DOUBLE_EQ(cutter->PreviousDrillEnd().x, 3);
}

}  // namespace
