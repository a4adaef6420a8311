#include "app/devices/telnet_link.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "app/devices/device_notice.h"
#include "platform/core/clock.h"

namespace {

// A loopback listener on a free port.
struct Listener {
    Listener() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        ::listen(fd, 1);
    }
    ~Listener() {
        if (fd >= 0) ::close(fd);
    }
    int fd = -1;
    int port = 0;
};

TEST(TelnetLink, ConnectsAndGreets) {
    platform::VirtualClock clock;
    platform::ScopedClock installed{clock};
    Listener listener;
    CTelnetSocket s;
    s.host = "127.0.0.1";
    s.port = listener.port;
    ASSERT_EQ(ConnectTelnetLink(s), 1);
    const int peer = ::accept(listener.fd, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    char buf[32] = {};
    EXPECT_EQ(::recv(peer, buf, sizeof buf, 0), 12);
    EXPECT_STREQ(buf, "UserStatus\r\n");
    EXPECT_EQ(clock.TickMs(), 500u);
    ::close(peer);
}

TEST(TelnetLink, RefusedConnectionShowsItsMessage) {
    int port = 0;
    {
        Listener closed;
        port = closed.port;
    }
    std::string shown;
    SetDeviceNoticeHandler([&](const std::string& t, const std::string&, int) { shown = t; });
    CTelnetSocket s;
    s.host = "127.0.0.1";
    s.port = port;
    EXPECT_EQ(ConnectTelnetLink(s), 0);
    SetDeviceNoticeHandler(nullptr);
    EXPECT_EQ(shown, "网络连接失败！");
    EXPECT_FALSE(s.IsConnected());
}

}  // namespace
