/*
 * Checks how the phony laser turns power and frequency into scanner card timing, by setting values
 * on the laser and reading the timing back from a real card object. A test that expects card
 * output has to connect the card first; without it the setters answer 0 but still keep their
 * values. The last test pins the answers that need neither card nor serial link.
 */
#include "app/devices/laser_phony.h"

#include <gtest/gtest.h>

#include "app/devices/laser_status.h"
#include "app/motion/qor_scan.h"

namespace {

// The board keeps the timing it is given without talking to a controller.
struct PhonyTest : ::testing::Test {
    void Timing(int& f, int& p1, int& p2) { card.GetLaserTiming(&f, &p1, &p2); }
    MCC_QOR_SCAN card;
    LASER_PHONY laser;
};

TEST_F(PhonyTest, PowerAndFrequencyBecomeTheCardsPulseTiming) {
    laser.SetConnectedScanner(&card);
    EXPECT_EQ(laser.SetChannel(1), 1);
    EXPECT_EQ(laser.SetFrequency(20000), 1);
    // The frequency call has already programmed the card with power 0; this second call gives it
    // the real pulse length.
    EXPECT_EQ(laser.SetPower(30), 1);
    int f = 0, p1 = 0, p2 = 0;
    Timing(f, p1, p2);
    // Half period 200 ticks of 1/8 µs, pulses 120 ticks: 15 µs of a 50 µs period.
    EXPECT_EQ(f, 20000);
    EXPECT_EQ(p1, 15);
    EXPECT_EQ(p2, 15);
}

TEST_F(PhonyTest, PowerIsClampedAndKeptAsAWholePercent) {
    laser.SetConnectedScanner(&card);
    laser.SetFrequency(50000);
    const struct {
        double asked;
        int kept;
    } cases[] = {{150, 100}, {-5, 0}, {33.9, 33}};
    // 33.9 becomes 33 because the cast to int cuts the fraction off and does not round.
    for (const auto& c : cases) {
        laser.SetPower(c.asked);
        EXPECT_EQ(laser.Power(), c.kept) << c.asked;
    }
}

TEST_F(PhonyTest, WithoutACardTheValuesAreKeptAndTheCallsFail) {
    EXPECT_EQ(laser.SetPower(40), 0);
    EXPECT_EQ(laser.SetFrequency(30000), 0);
    EXPECT_EQ(laser.Power(), 40);
    EXPECT_EQ(laser.Frequency(), 30000);
    TLaserUVStatus status;
    // A marker value: GetStatus is asked for DIO too, and 7 must survive.
    status.DIO = 7;
    EXPECT_EQ(laser.GetStatus(&status, kStatusPRF | kStatusPWF | kStatusDIO), 0) << "always 0";
    EXPECT_EQ(status.PRF, 30000);
    EXPECT_EQ(status.PWF, 40);
    EXPECT_EQ(status.DIO, 7) << "no other field is touched";
}

TEST_F(PhonyTest, PowerBeforeAnyFrequencyLeavesTheCardAlone) {
    laser.SetConnectedScanner(&card);
    EXPECT_EQ(laser.SetPower(50), 1);
    int f = 0, p1 = 0, p2 = 0;
    Timing(f, p1, p2);
    EXPECT_EQ(f, 50000) << "the card keeps its own timing until a frequency arrives";
    EXPECT_EQ(p1, 0);
}

TEST_F(PhonyTest, FixedAnswers) {
    EXPECT_STREQ(laser.GetName(), "LASER_PHONY");
    EXPECT_EQ(laser.InitAndOpen(), 1);
    EXPECT_EQ(laser.SetDiode(1), 1);
    EXPECT_EQ(laser.SetExternalTrigger(1), 1);
    EXPECT_EQ(laser.GetCurrent(), -1.0);
    EXPECT_EQ(laser.GetTemperature(), -1.0);
    EXPECT_EQ(laser.GetFrequency(), -1);
    EXPECT_EQ(laser.SetBurst(3), 0);
    EXPECT_EQ(laser.GetErrorCode(), 0);
    // InitAndOpen answered 1 above without opening the embedded link.
    EXPECT_FALSE(laser.GetLink()->IsPortOpen());
}

}  // namespace
