/*
 * Runs the driver against a scripted TCP peer, with a virtual clock for the waits, a sink for the
 * log and a recorder for operator notices. The peer answers with a string that a test can replace
 * through Reply, and the tests compare the lines the peer received with the driver's return
 * values. Most tests open the laser first and then clear the mode flag, since the driver starts in
 * combined mode and would otherwise keep power, frequency and burst without sending them.
 */
#include "app/devices/laser_bellin_telnet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "app/devices/laser_para.h"
#include "app/devices/laser_status.h"
#include "app/devices/laser_test_bench.h"
#include "app/shell/core/logger.h"
#include "platform/net/scripted_peer.h"

namespace {

// Collects what the driver logs.
class LogSink : public ICustomOutputDest {
public:
    void output(const std::string& text, int) override {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back(text);
    }
    // Returns a copy made under the lock, so Has can walk the lines without holding the mutex,
    // which it could not lock a second time.
    std::vector<std::string> Lines() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }
    bool Has(const std::string& text) const {
        for (const auto& l : Lines()) {
            if (l.find(text) != std::string::npos) return true;
        }
        return false;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

class BellinTelnetTest : public ::testing::Test {
protected:
    void SetUp() override {
        CLogger::GetInstance()->SetSink(&sink);
        CLogger::GetInstance()->SetOutputFlags(CLogger::OUT_SINK);
        BellinTelAmberNxPara record;
        record.host = platform::net::ScriptedPeer::Host();
        record.tcpPort = peer.Port();
        ASSERT_EQ(laser.SetPara(&record), 1);
    }
    // The sink is a fixture member and outlives this call, so the logger is gone before the object
    // it writes to.
    void TearDown() override { CLogger::DestroyInstance(); }
    void Reply(std::string text) {
        std::lock_guard<std::mutex> lock(mutex);
        reply = std::move(text);
    }
    // Shares its lock with Reply, so the answer can be replaced while the peer is running.
    std::string Answer(const std::string&) {
        std::lock_guard<std::mutex> lock(mutex);
        return reply;
    }
    std::vector<std::string> After(size_t n) const {
        const auto all = peer.Requests();
        // The offset is limited to the list size, so a count that is too large yields an empty
        // list and not an iterator past the end.
        return std::vector<std::string>(all.begin() + static_cast<long>(std::min(n, all.size())), all.end());
    }

    platform::serial::PacedVirtualClock clock;
    platform::ScopedClock installed{clock};
    LogSink sink;
    laser_test::NoticeRecorder notices;
    std::mutex mutex;
    std::string reply = "setsucceed\r\n";
    // Declared after the mutex and the reply its callback uses, and before the laser. Members are
    // destroyed in reverse order, so the laser goes first, then the peer, then the data the
    // callback reads.
    platform::net::ScriptedPeer peer{[this](const std::string& r) { return Answer(r); }, "\r\n"};
    LASER_BELLIN_TELNET laser;
};

TEST_F(BellinTelnetTest, OpensWithAGreetingAndSendsEachSetting) {
    ASSERT_EQ(laser.InitAndOpen(), 1);
    EXPECT_STREQ(laser.GetName(), "LASER_BELLIN_AMBER_NX");
    laser.SetModeFlag(0);
    EXPECT_EQ(laser.SetFrequency(80000), 1);
    // Integer division turns 999 Hz into 0 kHz, and the command is still sent.
    EXPECT_EQ(laser.SetFrequency(999), 1);
    EXPECT_EQ(laser.SetPower(150), 1) << "no clamping towards the laser";
    EXPECT_EQ(laser.SetBurst(4), 1);
    EXPECT_EQ(laser.SetDivider(3), 1);
    EXPECT_EQ(laser.SetEmission(1), 1);
    // The first entry is the greeting sent by the open; the rest follow the order of the calls
    // above.
    const std::vector<std::string> expected = {
        "UserStatus\r\n",    "LaserFrequency=80kHz\r\n", "LaserFrequency=0kHz\r\n", "OutputPower=150\r\n",
        "BurstNumber=4\r\n", "OutputDivider=3\r\n",      "LaserStart\r\n",
    };
    EXPECT_EQ(peer.Requests(), expected);
    EXPECT_TRUE(sink.Has("CmdText=OutputPower=150"));
    EXPECT_TRUE(sink.Has("Response=setsucceed"));
    EXPECT_TRUE(notices.Texts().empty());
}

TEST_F(BellinTelnetTest, CombinedModeSendsOneCommandFromTheDivider) {
    ASSERT_EQ(laser.InitAndOpen(), 1);
    // The mode flag is left at its starting value here, which is combined. The greeting is already
    // in the list, so later checks count from this point.
    const size_t before = peer.Requests().size();
    EXPECT_EQ(laser.SetPower(35.26), 1);
    EXPECT_EQ(laser.SetFrequency(200000), 1);
    EXPECT_EQ(laser.SetBurst(3), 1);
    EXPECT_EQ(After(before).size(), 0u) << "kept, not sent";
    EXPECT_EQ(laser.SetDivider(2), 1);
    EXPECT_EQ(After(before), std::vector<std::string>{"COMPCMD=F200B3D2P35.3\r\n"});
}

TEST_F(BellinTelnetTest, SucceedsOnlyOnTheAcknowledgement) {
    ASSERT_EQ(laser.InitAndOpen(), 1);
    laser.SetModeFlag(0);
    const struct {
        const char* reply;
        int result;
    } cases[] = {
        {"setsucceed\r\n", 1},
        {"OutputPower setsucceed OK\r\n", 1},
        {"setfailed\r\n", 0},
        {"", 0},  // silent: the receive times out on the virtual clock
    };
    for (const auto& c : cases) {
        Reply(c.reply);
        const uint64_t start = clock.TickMs();
        EXPECT_EQ(laser.SetPower(40), c.result) << c.reply;
        // The limit is the 300 ms pause plus the 1000 ms receive timeout, 1300 ms on the virtual
        // clock, and holds for the silent case too.
        EXPECT_LE(clock.TickMs() - start, 300 + LASER_BELLIN_TELNET::kReplyTimeoutMs) << c.reply;
    }
}

TEST_F(BellinTelnetTest, ExternalTriggerHandsPowerToTheCard) {
    ASSERT_EQ(laser.InitAndOpen(), 1);
    laser.SetModeFlag(0);
    laser_test::TimingCard card;
    EXPECT_EQ(laser.SetExternalTrigger(1), 1);
    EXPECT_EQ(peer.Requests().back(), "ExtTrigOff\r\n");
    // The call fails but has already kept 100 as the card power, which the frequency call below
    // relies on.
    EXPECT_EQ(laser.SetPower(150), 0) << "no card connected";
    laser.SetConnectedScanner(&card);
    laser.SetChannel(1);
    EXPECT_EQ(laser.SetFrequency(20000), 1);
    // 8000000 / 20000 is a period of 400, so half is 200; at the kept 100 % the pulse fills the
    // whole period, 400.
    EXPECT_DOUBLE_EQ(card.half, 200.0);
    EXPECT_DOUBLE_EQ(card.pulse1, 400.0) << "the card power is limited to 100 %";
    EXPECT_EQ(card.channel, 1);
    EXPECT_EQ(laser.SetExternalTrigger(0), 1);
    EXPECT_EQ(peer.Requests().back(), "ExtTrigOn\r\n");
}

TEST_F(BellinTelnetTest, StatusLogsTheReplySectionBySection) {
    ASSERT_EQ(laser.InitAndOpen(), 1);
    laser.SetModeFlag(0);
    laser.SetBurst(5);
    laser.SetDivider(7);
    // The keys are deliberately out of order, and several are left out. The text from PowerFactor
    // up to LaserFrequency is logged as one section, and that is where the OutputPower text
    // checked below comes from.
    Reply("PowerFactor=0.9 OutputPower=35% LaserFrequency=200kHz Error=0 Please\r\n");
    TLaserUVStatus status;
    EXPECT_EQ(laser.GetStatus(&status, kStatusPRF | kStatusPWF), 1);
    EXPECT_EQ(peer.Requests().back(), "UserStatus\r\n");
    EXPECT_DOUBLE_EQ(status.IS, 5.0);
    EXPECT_DOUBLE_EQ(status.IA, 7.0);
    // Neither power nor frequency was set, so these are the driver's starting values.
    EXPECT_EQ(status.PRF, 1000);
    EXPECT_EQ(status.PWF, 20);
    const auto lines = sink.Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), ""), lines.end())
        << "PowerFactor before OutputPower gives an empty first section";
    EXPECT_TRUE(sink.Has("OutputPower=35% "));
    EXPECT_TRUE(sink.Has("Error=0 "));
}

TEST_F(BellinTelnetTest, RefusedConnectionIsReported) {
    int closedPort = 0;
    {
        platform::net::ScriptedPeer gone{nullptr};
        // Leaving the block destroys the peer, so nothing listens on its port when the laser tries
        // to connect.
        closedPort = gone.Port();
    }
    LASER_BELLIN_TELNET unreachable;
    BellinTelAmberNxPara record;
    record.host = "127.0.0.1";
    record.tcpPort = closedPort;
    unreachable.SetPara(&record);
    EXPECT_EQ(unreachable.InitAndOpen(), 0);
    EXPECT_EQ(notices.Texts(), std::vector<std::string>{NetworkFailedText()});
    // With the combined flag still set, SetPower would answer 1 without touching the link.
    unreachable.SetModeFlag(0);
    EXPECT_EQ(unreachable.SetPower(20), 0) << "nothing to send on";
    EXPECT_EQ(notices.Texts().size(), 1u);
}

TEST_F(BellinTelnetTest, DroppedConnectionIsReportedOnce) {
    ASSERT_EQ(laser.InitAndOpen(), 1);
    laser.SetModeFlag(0);
    peer.HangUpOnNextRequest();
    EXPECT_EQ(laser.SetEmission(1), 0);
    EXPECT_EQ(notices.Texts(), std::vector<std::string>{NetworkFailedText()});
    EXPECT_TRUE(sink.Has("lost"));
    // The link is already marked as down, so the command stops before the send and adds no second
    // notice.
    EXPECT_EQ(laser.SetEmission(0), 0);
    EXPECT_EQ(notices.Texts().size(), 1u);
    EXPECT_EQ(laser.InitAndOpen(), 1) << "already open";
    // Calling Open directly makes a new connection, whereas InitAndOpen above answered 1 without
    // making one.
    laser.Open();
    EXPECT_EQ(peer.Connections(), 2) << "a later open connects again";
    EXPECT_EQ(laser.SetEmission(1), 1);
}

}  // namespace
