/*
 * Exercises the settings parser, the mapping of port numbers to device paths, SerialPort and the
 * per-path count of bytes in flight. The port tests open a real SerialPort on the device path of a
 * PseudoTerminal or a ScriptedPeer, so they need no serial hardware. Settings flow from text
 * through ParseSettings to Configure and are then compared in three forms: as requested, as
 * applied and as read back. The peer tests write a request and expect the same text back with
 * "re:" in front.
 */
#include "platform/serial/serial_port.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <thread>

#include "platform/serial/line_traffic.h"
#include "platform/serial/scripted_peer.h"

namespace platform::serial {
namespace {

// A row with ok false leaves the expected settings at their defaults, since they are compared for
// accepted texts only.
struct SettingsCase {
    const char* text;
    bool ok;
    LineSettings expected;
};

TEST(SerialSettings, ParsesTheSettingsStrings) {
    const SettingsCase cases[] = {
        {"9600,N,8,1", true, {9600, 8, Parity::None, StopBits::One}},
        {"19200,E,7,2", true, {19200, 7, Parity::Even, StopBits::Two}},
        {"38400,O,8,3", true, {38400, 8, Parity::Odd, StopBits::OnePointFive}},
        {"9600,M,8,1", true, {9600, 8, Parity::Mark, StopBits::One}},
        {"115200, N, 8, 1", true, {115200, 8, Parity::None, StopBits::One}},
        {"9600,X,8,1", false, {}},
        {"9600,N,8,4", false, {}},
        {"9600,N,8", false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        // Fresh for each row, so a value parsed from an earlier text cannot make a later row pass.
        LineSettings s;
        EXPECT_EQ(ParseSettings(c.text, s), c.ok) << c.text;
        if (c.ok) {
            EXPECT_TRUE(s == c.expected) << c.text;
        }
    }
}

TEST(SerialSettings, ComPortMapsThroughTheEnvironment) {
    ::unsetenv("CORVANE_COM7");
    // Device numbers start at 0, so port 7 is ttyS6. The variable is removed first because an
    // inherited value would win over this default.
    EXPECT_EQ(ComPortPath(7), "/dev/ttyS6");
    ::setenv("CORVANE_COM7", "/dev/pts/99", 1);
    EXPECT_EQ(ComPortPath(7), "/dev/pts/99");
    ::unsetenv("CORVANE_COM7");
}

TEST(SerialPortPty, LineSettingsReachTheTerminal) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.IsOpen());
    SerialPort port;
    ASSERT_TRUE(port.Open(pty.DevicePath()));
    const struct {
        const char* text;
        // What Applied() must report. It differs from the parsed settings in the last row, where
        // figure 3 is requested as one and a half but applied as two.
        LineSettings onLine;
    } cases[] = {
        {"9600,N,8,1", {9600, 8, Parity::None, StopBits::One}},
        {"19200,E,7,2", {19200, 7, Parity::Even, StopBits::Two}},
        {"38400,O,8,3", {38400, 8, Parity::Odd, StopBits::Two}},  // 1.5 is carried as two on termios
    };
    for (const auto& c : cases) {
        LineSettings wanted;
        ASSERT_TRUE(ParseSettings(c.text, wanted));
        ASSERT_TRUE(port.Configure(wanted)) << c.text;
        EXPECT_TRUE(port.Applied() == c.onLine) << c.text;
        LineSettings back;  // a pseudo-terminal keeps only baud and stop bits
        ASSERT_TRUE(port.ReadBack(back));
        EXPECT_EQ(back.baud, c.onLine.baud) << c.text;
        EXPECT_EQ(back.stopBits, c.onLine.stopBits) << c.text;
        // Compared with the request and not with onLine: for "38400,O,8,3" this must still say one
        // and a half.
        EXPECT_TRUE(port.Settings() == wanted) << c.text;
    }
}

TEST(SerialPortPty, ReadNeverWaitsWhenNothingArrived) {
    ScriptedPeer peer([](const std::string& r) { return "re:" + r; });
    SerialPort port;
    ASSERT_TRUE(port.Open(peer.DevicePath()));
    char buf[100];
    const auto start = std::chrono::steady_clock::now();
    // The call may wait 250 ms, so finishing under the 100 ms limit below shows that an empty
    // queue ends it without using that wait.
    EXPECT_EQ(port.Read(buf, 99, 250), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));

    ASSERT_EQ(port.Write("ab\n", 3), 3);
    // Waits up to about 400 ms (200 times 2 ms) for all 6 bytes: 3 of "re:", 2 letters and the
    // newline. Read then gets the whole reply in one call.
    for (int i = 0; i < 200 && port.Available() < 6; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(port.Read(buf, 99, 20), 6);
    EXPECT_EQ(std::string(buf, 6), "re:ab\n");
    ASSERT_EQ(peer.Requests().size(), 1u);
}

TEST(SerialPortPty, OpeningAMissingDeviceFails) {
    SerialPort port;
    EXPECT_FALSE(port.Open("/dev/does-not-exist-corvane"));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.Write("x", 1), 0);
}

TEST(SerialPortPty, EachPortOwnsItsHandle) {
    PseudoTerminal a, b;
    SerialPort pa, pb;
    ASSERT_TRUE(pa.Open(a.DevicePath()));
    ASSERT_TRUE(pb.Open(b.DevicePath()));
    pb.Close();
    EXPECT_TRUE(pa.IsOpen());
    // The write proves that the descriptor still works after the other port closed; IsOpen alone
    // only looks at the stored number.
    EXPECT_EQ(pa.Write("x", 1), 1);
    ASSERT_TRUE(pb.Open(b.DevicePath()));  // reopening after close works
}

TEST(LineTraffic, CountsBytesUntilTheFarEndTakesThem) {
    const std::string path = "/dev/test-line";
    // The count is kept by path, outside any port object, so it is reset before use. The path
    // serves as a key here and no device is opened.
    ResetLineTraffic(path);
    EXPECT_FALSE(LineHasBytesInFlight(path));
    NoteLineWritten(path, 5);
    EXPECT_TRUE(LineHasBytesInFlight(path));
    // Leaves 2 of the 5 bytes in flight, and the next read of 2 brings the count to zero.
    NoteLineRead(path, 3);
    EXPECT_TRUE(LineHasBytesInFlight(path));
    NoteLineRead(path, 2);
    EXPECT_FALSE(LineHasBytesInFlight(path));
    NoteLineWritten(path, 4);
    NoteLinePurged(path);  // a purge drops what had not arrived
    EXPECT_FALSE(LineHasBytesInFlight(path));
}

// The peer must not look idle while the request is still inside the tty layer: the
// wait has to end with every request answered, however loaded the machine is.
TEST(SerialPortPty, APeerIsIdleOnlyAfterEveryWrittenByteArrived) {
    ScriptedPeer peer([](const std::string& r) { return "re:" + r; });
    SerialPort port;
    ASSERT_TRUE(port.Open(peer.DevicePath()));
    for (int i = 0; i < 50; ++i) {
        const std::string request = "q" + std::to_string(i) + "\n";
        ASSERT_EQ(port.Write(request.data(), static_cast<int>(request.size())),
                  static_cast<int>(request.size()));
        ScriptedPeer::WaitAllIdle(5000);
        // The count is checked once, without a retry, so the wait above must not end before the
        // request has arrived.
        ASSERT_EQ(peer.Requests().size(), static_cast<size_t>(i + 1));
        // The answer may itself still be on its way back; drain it before the next one.
        std::string reply;
        // The full reply is 3 bytes longer than the request, 6 for "q7\n". A read may return only
        // part of it, so pieces are collected until that length is reached or the tries run out.
        for (int tries = 0; tries < 200 && reply.size() < request.size() + 3; ++tries) {
            char buf[64];
            const int n = port.Read(buf, sizeof buf, 10);
            if (n > 0) reply.append(buf, static_cast<size_t>(n));
            else std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(reply, "re:" + request);
    }
}

}  // namespace
}  // namespace platform::serial
