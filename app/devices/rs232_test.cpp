/*
 * Checks the serial link and the slot-based port layer against a test bench that answers requests
 * on port 41. The fixture installs one answer callback, which returns whatever text SetReply last
 * stored, "abc" by default. Tests prepare a link, open it, write a request and compare what the
 * read hands back. Settings parsing, a missing port, padding and the 99-byte read limit are
 * covered in turn.
 */
#include "app/devices/rs232.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <mutex>

#include "app/devices/serial_port_layer.h"
#include "app/devices/laser_test_bench.h"

namespace {

using platform::serial::LineSettings;
using platform::serial::Parity;
using platform::serial::StopBits;

// Only the address is used: Init merely needs a notification window that is not null.
int g_linkWindow = 0;

class Rs232Test : public ::testing::Test {
protected:
    void SetUp() override {
        bench.AnswerWith([this](const std::string&) {
            // The callback and SetReply share the reply text, so both take replyMutex before
            // touching it.
            std::lock_guard<std::mutex> lock(replyMutex);
            return reply;
        });
    }
    void Prepare(XIRS232& link, const std::string& settings) {
        link.Para().port = 41;
        link.Para().notifyWindow = &g_linkWindow;
        link.Para().messageNumber = 1;
        link.SetSettings(settings);
        bench.Watch(link);
    }
    void SetReply(std::string r) {
        std::lock_guard<std::mutex> lock(replyMutex);
        reply = std::move(r);
    }
    std::mutex replyMutex;
    std::string reply = "abc";
    // Being the last member, the bench is destroyed first, while the mutex and reply text its
    // callback uses still exist.
    laser_test::SerialBench bench{41};
};

// Walks through neither value, number only, both, and window only. Init reads the parameters anew
// on each call, so clearing the number turns 1 back into 0.
TEST_F(Rs232Test, InitNeedsMessageNumberAndWindow) {
    XIRS232 link;
    EXPECT_EQ(link.Init(), 0);
    link.Para().messageNumber = 5;
    EXPECT_EQ(link.Init(), 0);
    link.Para().notifyWindow = &g_linkWindow;
    EXPECT_EQ(link.Init(), 1);
    link.Para().messageNumber = 0;
    EXPECT_EQ(link.Init(), 0);
}

TEST_F(Rs232Test, SettingsStringGivesTheLineSettings) {
    // The expected values list data bits before parity, whereas the text has parity first. Stop
    // figure 3 stands for one and a half stop bits.
    const struct {
        const char* text;
        LineSettings expected;
    } cases[] = {
        {"9600,N,8,1", {9600, 8, Parity::None, StopBits::One}},
        {"19200,E,7,2", {19200, 7, Parity::Even, StopBits::Two}},
        {"38400,O,8,3", {38400, 8, Parity::Odd, StopBits::OnePointFive}},
        {"115200, N, 8, 1", {115200, 8, Parity::None, StopBits::One}},
    };
    for (const auto& c : cases) {
        XIRS232 link;
        Prepare(link, c.text);
        ASSERT_EQ(link.InitAndOpen(), 1) << c.text;
        EXPECT_TRUE(link.LineSettings() == c.expected) << c.text;
        // The next case opens the same port 41 with a new link, so this one is closed first.
        link.CloseLink();
    }
}

TEST_F(Rs232Test, OpenFailsForAMissingPort) {
    XIRS232 link;
    Prepare(link, "9600,N,8,1");
    link.Para().port = 42;
    ::setenv("CORVANE_COM42", "/dev/no-such-corvane-port", 1);
    // Prepare has already satisfied Init, so the 0 must come from opening the port, whose path
    // does not exist.
    EXPECT_EQ(link.InitAndOpen(), 0);
    EXPECT_FALSE(link.IsPortOpen());
    ::unsetenv("CORVANE_COM42");
}

TEST_F(Rs232Test, ReadReplyPadsToTheKeepCount) {
    XIRS232 link;
    Prepare(link, "9600,N,8,1");
    ASSERT_EQ(link.InitAndOpen(), 1);
    std::vector<uint8_t> got;
    EXPECT_EQ(link.ReadReply(got, 12, 20), 0);  // nothing arrived yet: 0 at once
    EXPECT_EQ(link.Write("x\n", 2, 20), 2);
    EXPECT_EQ(link.ReadReply(got, 12, 20), 3);
    ASSERT_EQ(got.size(), 12u);
    EXPECT_EQ(std::string(got.begin(), got.begin() + 3), "abc");
    for (size_t i = 3; i < 12; ++i) EXPECT_EQ(got[i], 0) << i;
}

TEST_F(Rs232Test, LongReplyIsReadAs99BytesAtMost) {
    XIRS232 link;
    Prepare(link, "9600,N,8,1");
    ASSERT_EQ(link.InitAndOpen(), 1);
    SetReply(std::string(150, 'z'));
    link.Write("x\n", 2, 20);
    std::vector<uint8_t> got;
    // The 150-byte answer is taken in two reads, 99 + 51. The second keeps no bytes but still
    // answers how many it received.
    EXPECT_EQ(link.ReadReply(got, 255, 20), 99);
    EXPECT_EQ(link.ReadReply(got, 0, 20), 51);  // the rest stays for the next read
}

TEST_F(Rs232Test, PortLayerSlotsKeepTheirOwnPorts) {
    EXPECT_EQ(SerialRead(100, nullptr, 20, 3), 0);  // a slot without a port
    ASSERT_EQ(SerialOpenPort(41, 9600, 8, 0, 0, 2), 1);
    EXPECT_EQ(SerialWrite(2, "q\n", 2), 2);
    char buf[100] = {};
    int got = 0;
    // A read may come back empty before the answer has arrived, so it is retried up to 100 times,
    // 5 ms apart, until it returns something.
    for (int i = 0; i < 100 && got == 0; ++i) {
        bench.clock.SleepMs(5);
        got = SerialRead(100, buf, 20, 2);
    }
    EXPECT_EQ(got, 3);
    SerialClosePort();
    // Slot 2 accepted the same write while its port was open; after the close it answers 0.
    EXPECT_EQ(SerialWrite(2, "q\n", 2), 0);
}

}  // namespace
