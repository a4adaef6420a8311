/*
 * Checks the connect step against a scripted local peer and checks the language of the link
 * failure texts. The fixture collects device messages in a list and installs a paced virtual
 * clock, so a test can look at both what was shown and how much time the code spent.
 */
#include "app/devices/telnet_link.h"

#include <gtest/gtest.h>

#include "app/devices/device_notice.h"
#include "app/devices/serial_laser.h"
#include "app/res/string_table.h"
#include "platform/core/clock.h"
#include "platform/net/scripted_peer.h"
#include "platform/serial/scripted_peer.h"

namespace {

class TelnetLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The handler captures this fixture, so TearDown has to remove it before the object goes
        // away.
        SetDeviceNoticeHandler([this](const std::string& t, const std::string&, int) { shown.push_back(t); });
    }
    void TearDown() override { SetDeviceNoticeHandler(nullptr); }
    // Declared before installed, which refers to it: members are destroyed in reverse order, so
    // the clock outlives its installation.
    platform::serial::PacedVirtualClock clock;
    platform::ScopedClock installed{clock};
    std::vector<std::string> shown;
};

TEST_F(TelnetLinkTest, ConnectsGreetsAndDiscardsTheGreetingReply) {
    platform::net::ScriptedPeer peer([](const std::string&) { return "Status: ready\r\n"; });
    CTelnetSocket s;
    s.host = platform::net::ScriptedPeer::Host();
    s.port = peer.Port();
    ASSERT_EQ(ConnectTelnetLink(s), 1);
    EXPECT_TRUE(s.IsConnected());
    EXPECT_EQ(peer.Requests(), std::vector<std::string>{"UserStatus\r\n"});
    // The 500 ms pause after the greeting is read off the installed clock.
    EXPECT_GE(clock.TickMs(), 500u);
    char buf[32];
    EXPECT_EQ(s.socket.Receive(buf, sizeof buf, 0), 0) << "the greeting's reply was discarded";
    EXPECT_TRUE(shown.empty());
}

TEST_F(TelnetLinkTest, FailedConnectionsShowTheirMessage) {
    int closedPort = 0;
    {
        // The peer lives only in this block. Its port number is kept after it is gone, which gives
        // a port where nothing listens.
        platform::net::ScriptedPeer gone{nullptr};
        closedPort = gone.Port();
    }
    const struct {
        const char* name;
        std::string host;
        int port;
    } cases[] = {
        {"refused", "127.0.0.1", closedPort},
        {"unknown host", "no-such-laser.invalid", 5000},
        {"no address set", "", 5000},
    };
    for (const auto& c : cases) {
        // The list is shared by the cases, and each one expects exactly one message of its own.
        shown.clear();
        CTelnetSocket s;
        s.host = c.host;
        s.port = c.port;
        EXPECT_EQ(ConnectTelnetLink(s), 0) << c.name;
        EXPECT_FALSE(s.IsConnected()) << c.name;
        EXPECT_EQ(shown, std::vector<std::string>{NetworkFailedText()}) << c.name;
    }
}

// The link failures a device shows speak the operator's language.
TEST(DeviceLinkTexts, FollowTheInterfaceLanguage) {
    struct TCase {
        int language;
        const char* network;
        const char* port;
    };
    const TCase cases[] = {{1, "网络连接失败！", "通讯端口打开失败"},
                           {2, "網路連線失敗！", "通訊埠開啟失敗"},
                           {0, "The network connection failed!", "The communication port cannot be opened"}};
    for (const TCase& c : cases) {
        res::SetInterfaceLanguage(c.language);
        EXPECT_EQ(NetworkFailedText(), c.network) << c.language;
        EXPECT_EQ(CSerialLaser::PortFailedText(), c.port) << c.language;
    }
    // The interface language is global, so it is set back for the tests that follow. The loop uses
    // EXPECT and not ASSERT, so a mismatch does not skip this line.
    res::SetInterfaceLanguage(0);
}

}  // namespace
