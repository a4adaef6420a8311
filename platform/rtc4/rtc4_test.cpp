/*
 * Drives the simulated card through its public calls and checks the outcome on the shared Machine,
 * covering list loading and timing, the two ways to block the beam, and the file check. Time moves
 * by a virtual clock, so no test really waits.
 */
#include "platform/rtc4/rtc4.h"

#include <gtest/gtest.h>

#include "platform/core/clock.h"
#include "platform/machine/machine.h"

namespace {

using platform::machine::Machine;

struct Rtc4Sim : ::testing::Test {
    void SetUp() override {
        Machine::Instance().Reset();
        platform::rtc4::Reset();
        platform::rtc4::SetBitsPerMm(100);
    }
    // Declared before installed, which refers to it, so the clock outlives its installation. Both
    // exist before SetUp runs.
    platform::VirtualClock clock{0};
    platform::ScopedClock installed{clock};
};

TEST_F(Rtc4Sim, ListCommandsWaitForTheListToRunAndTakeTheirTime) {
    rtc4::set_start_list(1);
    rtc4::set_jump_speed(100);  // bits per ms
    rtc4::set_mark_speed(10);
    rtc4::jump_abs(100, 0);
    rtc4::mark_abs(200, 0);
    rtc4::set_end_of_list();
    // Two speed settings, one jump and one mark; closing the list adds no entry.
    EXPECT_EQ(platform::rtc4::ListEntries(1), 4);
    EXPECT_EQ(Machine::Instance().Head(1).x, 0) << "nothing moves before execute";
    rtc4::execute_list(1);
    uint16_t busy = 0, position = 0;
    rtc4::get_status(&busy, &position);
    EXPECT_EQ(busy, 1);
    EXPECT_DOUBLE_EQ(rtc4::get_time(), 0.011) << "100 bits at 100/ms, then 100 at 10/ms";
    // Advancing by the full 1 + 10 ms is what lets the list end.
    clock.Advance(11);
    rtc4::get_status(&busy, &position);
    EXPECT_EQ(busy, 0);
    const auto marked = Machine::Instance().Marked();
    ASSERT_EQ(marked.size(), 1u);
    EXPECT_DOUBLE_EQ(marked[0].x0, 1);
    EXPECT_DOUBLE_EQ(marked[0].x1, 2);
    EXPECT_DOUBLE_EQ(marked[0].speed, 100) << "10 bits/ms at 100 bits/mm";
}

TEST_F(Rtc4Sim, ClosedGateAndLaserSignalsStopTheBeam) {
    rtc4::write_da_1(512);
    rtc4::mark_abs(100, 100);
    // The gate is open again here, so the next mark is blocked by the laser signal alone.
    rtc4::write_da_1(0);
    rtc4::laser_signal_off();
    rtc4::mark_abs(0, 0);
    EXPECT_TRUE(Machine::Instance().Marked().empty());
    rtc4::laser_signal_on();
    rtc4::mark_abs(100, 0);
    EXPECT_EQ(Machine::Instance().Marked().size(), 1u) << "outside a list a mark runs at once";
}

TEST_F(Rtc4Sim, CorrectionFileMustExist) {
    EXPECT_NE(rtc4::load_correction_file("/nonexistent/StdCor.ctb", 1, 1, 1, 0, 0, 0), 0);
    EXPECT_NE(rtc4::load_correction_file("", 1, 1, 1, 0, 0, 0), 0);
    EXPECT_EQ(rtc4::load_program_file("RTC4D2.hex"), 0);
}

}  // namespace
