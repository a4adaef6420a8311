/*
 * Runs TcpSocket against a ScriptedPeer on the loopback address. The fixture installs a paced
 * virtual clock, so the tests can count exactly how much virtual time a wait costs; the last test
 * installs none and measures real time. Between them they cover an answer, silence, a dropped
 * line, a refused or unresolvable address and a second connection.
 */
#include "platform/net/tcp_socket.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <memory>

#include "platform/net/scripted_peer.h"
#include "platform/serial/scripted_peer.h"

namespace platform::net {
namespace {

using std::chrono::steady_clock;

std::string ReceiveText(TcpSocket& s, uint32_t timeoutMs) {
    char buf[256] = {};
    const int n = s.Receive(buf, sizeof buf, timeoutMs);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// Member order matters: the clock exists before it is installed and before the peer starts, and
// destruction runs the other way round. The script echoes each request behind "re:", except
// "quiet\n", whose empty reply is never sent.
class TcpSocketTest : public ::testing::Test {
protected:
    serial::PacedVirtualClock clock;
    ScopedClock installed{clock};
    ScriptedPeer peer{[](const std::string& r) { return r == "quiet\n" ? std::string() : "re:" + r; }};
};

TEST_F(TcpSocketTest, AnsweringPeerCostsNoVirtualTime) {
    ASSERT_TRUE(peer.IsListening());
    TcpSocket s;
    ASSERT_TRUE(s.Connect(ScriptedPeer::Host(), peer.Port(), 3000));
    EXPECT_EQ(s.LastStatus(), NetStatus::Ok);
    EXPECT_EQ(s.Send("ping\n", 1000), 5);
    const uint64_t before = clock.TickMs();
    EXPECT_EQ(ReceiveText(s, 3000), "re:ping\n");
    // WaitReady sleeps one virtual millisecond when the answer is not there at its first look, and
    // none when it is.
    EXPECT_LE(clock.TickMs() - before, 1u);
    EXPECT_EQ(peer.Requests(), std::vector<std::string>{"ping\n"});
    EXPECT_EQ(peer.Connections(), 1);
}

TEST_F(TcpSocketTest, SilentPeerTimesOutOnTheVirtualClockWithoutHanging) {
    TcpSocket s;
    ASSERT_TRUE(s.Connect(ScriptedPeer::Host(), peer.Port(), 3000));
    ASSERT_EQ(s.Send("quiet\n", 1000), 6);
    const uint64_t before = clock.TickMs();
    const auto realStart = steady_clock::now();
    char buf[16];
    EXPECT_EQ(s.Receive(buf, sizeof buf, 3000), 0);
    EXPECT_EQ(s.LastStatus(), NetStatus::TimedOut);
    // One millisecond before the short real wait and 2999 after it make up the whole time-out.
    EXPECT_EQ(clock.TickMs() - before, 3000u);
    EXPECT_LT(steady_clock::now() - realStart, std::chrono::seconds(2));
    EXPECT_TRUE(s.IsConnected()) << "a time-out leaves the connection up";
}

TEST_F(TcpSocketTest, DroppedConnectionIsReportedAsClosed) {
    const struct {
        const char* name;
        bool hangUpOnRequest;
    } cases[] = {{"peer hangs up instead of answering", true}, {"peer drops the line between requests", false}};
    for (const auto& c : cases) {
        TcpSocket s;
        ASSERT_TRUE(s.Connect(ScriptedPeer::Host(), peer.Port(), 3000)) << c.name;
        if (c.hangUpOnRequest) {
            // The flag is used up by one request, so the second case, on the same peer, gets its
            // answer again.
            peer.HangUpOnNextRequest();
            ASSERT_EQ(s.Send("ping\n", 1000), 5) << c.name;
        } else {
            ASSERT_EQ(s.Send("ping\n", 1000), 5) << c.name;
            // The reply is read before the drop, so that the Receive below meets the closed
            // connection and not leftover bytes.
            EXPECT_EQ(ReceiveText(s, 1000), "re:ping\n") << c.name;
            peer.DropConnection();
        }
        char buf[16];
        EXPECT_EQ(s.Receive(buf, sizeof buf, 3000), -1) << c.name;
        EXPECT_EQ(s.LastStatus(), NetStatus::Closed) << c.name;
        EXPECT_FALSE(s.IsConnected()) << c.name;
        // The failed Receive closed the descriptor, so Send answers -1 without touching the
        // network.
        EXPECT_EQ(s.Send("again\n", 1000), -1) << c.name;
        EXPECT_EQ(s.LastStatus(), NetStatus::Closed) << c.name;
    }
}

TEST_F(TcpSocketTest, RefusedAndUnresolvableConnectionsAreReported) {
    int closedPort = 0;
    {
        ScriptedPeer gone{nullptr};
        // The peer is destroyed at the end of this block and its listener closed, which leaves a
        // port number where connecting is refused.
        closedPort = gone.Port();
    }
    TcpSocket s;
    EXPECT_FALSE(s.Connect(ScriptedPeer::Host(), closedPort, 3000));
    EXPECT_EQ(s.LastStatus(), NetStatus::Refused);
    EXPECT_EQ(s.LastError(), ECONNREFUSED);
    EXPECT_FALSE(s.IsConnected());

    // The first three fail Connect's own checks; only the last reaches the resolver, and names
    // under .invalid are reserved never to resolve.
    const struct {
        const char* host;
        int port;
    } bad[] = {{"", 5000}, {"127.0.0.1", 0}, {"127.0.0.1", 70000}, {"no-such-host.invalid", 5000}};
    for (const auto& b : bad) {
        EXPECT_FALSE(s.Connect(b.host, b.port, 100)) << b.host << ":" << b.port;
        EXPECT_EQ(s.LastStatus(), NetStatus::Resolve) << b.host << ":" << b.port;
    }
    char buf[4];
    EXPECT_EQ(s.Receive(buf, sizeof buf, 10), -1) << "never connected";
    EXPECT_STREQ(StatusText(NetStatus::Refused), "connection refused");
}

TEST_F(TcpSocketTest, ANewConnectionReplacesTheOldOne) {
    TcpSocket a, b;
    ASSERT_TRUE(a.Connect(ScriptedPeer::Host(), peer.Port(), 3000));
    ASSERT_EQ(a.Send("one\n", 1000), 4);
    // The first exchange is finished before b connects, because accepting b closes a's connection.
    EXPECT_EQ(ReceiveText(a, 1000), "re:one\n");
    ASSERT_TRUE(b.Connect(ScriptedPeer::Host(), peer.Port(), 3000));
    ASSERT_EQ(b.Send("two\n", 1000), 4);
    EXPECT_EQ(ReceiveText(b, 1000), "re:two\n");
    EXPECT_EQ(peer.Connections(), 2);
    // The record of bytes is not cleared when the connection changes.
    EXPECT_EQ(peer.Received(), "one\ntwo\n");
}

TEST(TcpSocketRealClock, SilentPeerWaitsTheRealTimeOut) {
    ScriptedPeer peer{[](const std::string&) { return std::string(); }};
    TcpSocket s;
    ASSERT_TRUE(s.Connect(ScriptedPeer::Host(), peer.Port(), 3000));
    ASSERT_EQ(s.Send("x\n", 1000), 2);
    const auto start = steady_clock::now();
    char buf[4];
    EXPECT_EQ(s.Receive(buf, sizeof buf, 60), 0);
    const auto spent = steady_clock::now() - start;
    // Somewhat below 60, since WaitReal drops fractions of a millisecond when it works out the
    // time left.
    EXPECT_GE(spent, std::chrono::milliseconds(55));
    EXPECT_LT(spent, std::chrono::seconds(5));
}

}  // namespace
}  // namespace platform::net
