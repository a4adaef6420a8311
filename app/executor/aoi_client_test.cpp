// The AOI station client on loopback: connecting by address and by name, the flag when
// nobody listens, and the three-second limit of an exchange with a silent station.

#include "app/executor/aoi_client.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/core/clock.h"
#include "platform/net/scripted_peer.h"
#include "platform/serial/scripted_peer.h"

namespace {

// Binding with port 0 (sin_port stays zero from the initialiser) lets the kernel pick a free port,
// which getsockname then reads back. The socket never listens and is closed before returning, so a
// connect to that port finds no listener.
int UnusedLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

class AoiClientLink : public ::testing::Test {
protected:
    platform::serial::PacedVirtualClock clock;
    // Declared after the clock it refers to, so it is destroyed first.
    platform::ScopedClock installed{clock};
    // The request "quiet" gets an empty answer, which plays the silent station; other requests get
    // "OK".
    platform::net::ScriptedPeer station{[](const std::string& r) { return r == "quiet" ? std::string() : "OK"; },
                                        ""};
};

TEST_F(AoiClientLink, ConnectsByAddressAndByNameAndReportsNoListener) {
    for (const char* host : {"127.0.0.1", "localhost"}) {
        CAoiClient client;
        EXPECT_TRUE(client.Connect(host, station.Port())) << host;
        EXPECT_TRUE(client.IsConnected()) << host;
    }
    CAoiClient client;
    EXPECT_FALSE(client.Connect("127.0.0.1", UnusedLoopbackPort()));
    EXPECT_FALSE(client.IsConnected());
}

TEST_F(AoiClientLink, SilentStationFailsTheExchangeAfterThreeSeconds) {
    CAoiClient client;
    ASSERT_TRUE(client.Connect(platform::net::ScriptedPeer::Host(), station.Port()));
    std::string reply;
    EXPECT_TRUE(client.Exchange("check", reply));
    EXPECT_EQ(reply, "OK");
    // Time is read from the installed test clock, so the difference can be compared exactly: the
    // receive must use up the full 3000 ms and the send before it none.
    const uint64_t before = clock.TickMs();
    EXPECT_FALSE(client.Exchange("quiet", reply));
    EXPECT_EQ(clock.TickMs() - before, CAoiClient::kTimeoutMs);
    EXPECT_FALSE(client.IsConnected());
}

}  // namespace
