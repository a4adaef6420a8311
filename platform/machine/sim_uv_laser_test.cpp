/*
 * Talks to the simulated laser through a SerialPort opened on its device path and checks the
 * replies, the resulting Machine state and the environment variable set for a port.
 */
#include "platform/machine/sim_uv_laser.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <thread>

#include "platform/machine/machine.h"
#include "platform/serial/serial_port.h"

namespace platform::machine {
namespace {

std::string Exchange(serial::SerialPort& port, const std::string& request) {
    port.Write(request.data(), static_cast<int>(request.size()));
    char buf[100] = {};
    int got = 0;
    // Stops at the first read that brings bytes, or after 500 rounds, when the answer is an empty
    // string.
    for (int i = 0; i < 500 && got == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        got = port.Read(buf, 99, 20);
    }
    return std::string(buf, static_cast<size_t>(got));
}

TEST(SimUvLaser, AnswersTheCommandLanguageAndDrivesTheSource) {
    // The Machine is shared by the whole process, so settings left by another test are cleared
    // first.
    Machine::Instance().Reset();
    SimUvLaser laser;
    serial::SerialPort port;
    ASSERT_TRUE(port.Open(laser.DevicePath()));
    EXPECT_EQ(Exchange(port, "PWF=990\r\n"), "OK PWF=990\r\n");
    EXPECT_EQ(Exchange(port, "?PWF\r\n"), "990     \r\n");
    EXPECT_EQ(Exchange(port, "PRF=40000\r\n"), "OK PRF=40000\r\n");
    EXPECT_EQ(Exchange(port, "?XYZ\r\n"), "ERROR 01\r\n");
    EXPECT_DOUBLE_EQ(Machine::Instance().SourceSettings().sourcePower, 99.0);
    EXPECT_EQ(Machine::Instance().SourceSettings().sourceFrequency, 40000);
    EXPECT_EQ(laser.Value("PRF"), 40000);
}

TEST(SimUvLaser, StartForPortKeepsAnExistingMapping) {
    ::setenv("CORVANE_COM45", "/dev/kept", 1);
    SimUvLaser::StartForPort(45);
    EXPECT_STREQ(::getenv("CORVANE_COM45"), "/dev/kept");
    ::unsetenv("CORVANE_COM46");
    // With the variable unset the call has to fill it in, whereas port 45 above kept the value it
    // had.
    SimUvLaser& laser = SimUvLaser::StartForPort(46);
    EXPECT_EQ(std::string(::getenv("CORVANE_COM46")), laser.DevicePath());
}

}  // namespace
}  // namespace platform::machine
