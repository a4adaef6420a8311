#include "app/devices/laser_optowave_uv12.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <map>
#include <mutex>

#include "app/devices/laser_para.h"
#include "app/devices/laser_status.h"
#include "app/motion/scanner.h"
#include "app/devices/laser_test_bench.h"
#include "platform/serial/scripted_peer.h"

namespace {

int g_uv12Window = 0;

using laser_test::TimingCard;

class OptowaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        bench.AnswerWith([this](const std::string& r) { return Answer(r); });
        bench.Watch(*laser.GetLink());
        laser.GetLink()->Para().port = 43;
        laser.GetLink()->Para().notifyWindow = &g_uv12Window;
        laser.GetLink()->Para().messageNumber = 7;
        TOPTOWAVEUV12Para para;
        para.minFrequency = 10000;
        para.maxFrequency = 200000;
        ASSERT_EQ(laser.SetPara(&para), 1);
    }
    void Open() { ASSERT_EQ(laser.InitAndOpen(), 1); }
    void Reply(const std::string& request, const std::string& answer) {
        std::lock_guard<std::mutex> lock(repliesMutex);
        replies[request] = answer;
    }
    std::string Answer(const std::string& request) {
        std::lock_guard<std::mutex> lock(repliesMutex);
        auto it = replies.find(request);
        return it != replies.end() ? it->second : "OK      \r\n";
    }

    std::mutex repliesMutex;
    std::map<std::string, std::string> replies;
    laser_test::SerialBench bench{43};
    platform::serial::ScriptedPeer& peer = bench.peer;
    LASERUV_OPTOWAVE_UV12 laser;
};

TEST_F(OptowaveTest, PowerIsClampedSentInTenthsAndStored) {
    Open();
    const struct {
        double percent;
        const char* sent;
        int stored;
    } cases[] = {{150, "PWF=990\r\n", 99}, {-5, "PWF=0\r\n", 0}, {12.34, "PWF=123\r\n", 12}};
    for (const auto& c : cases) {
        const size_t before = peer.Requests().size();
        EXPECT_EQ(laser.SetPower(c.percent), 1) << c.percent;
        ASSERT_EQ(peer.Requests().size(), before + 1);
        EXPECT_EQ(peer.Requests().back(), c.sent);
        EXPECT_EQ(laser.StoredPower(), c.stored);
    }
}

TEST_F(OptowaveTest, ShortOrRefusedRepliesFail) {
    Open();
    Reply("?DIO\r\n", "1\r\n\r\n");  // five bytes: a failure even though it holds the value
    TLaserUVStatus status;
    EXPECT_EQ(laser.GetStatus(&status, kStatusDIO | kStatusQSW), 0);
    EXPECT_EQ(status.failed, 1);
    std::string text;
    status.ToString(text);
    EXPECT_EQ(text, "COMMUNICATION ERROR");
    EXPECT_EQ(peer.Requests().size(), 1u);  // the remaining flags are not asked

    Reply("DIO=1\r\n", "ERROR 12\r\n");
    std::string reply;
    EXPECT_EQ(laser.SendRequest("DIO=1\r\n", &reply, 100), 0);
    EXPECT_EQ(reply, "ERROR 12\r\n");
    Reply("SHT=1\r\n", "LOCAL MODE\r\n");
    EXPECT_EQ(laser.SetShutter(1), 0);
}

TEST_F(OptowaveTest, MonitorSeesTheRequestAndEightReplyBytes) {
    struct Monitor : ITrafficMonitor {
        void OnSent(const std::vector<uint8_t>& b) override { sent.assign(b.begin(), b.end()); }
        void OnReceived(const std::vector<uint8_t>& b) override { received.assign(b.begin(), b.end()); }
        std::string sent, received;
    } monitor;
    bench.Watch(*laser.GetLink(), &monitor);
    Open();
    Reply("?STA\r\n", "1234    \r\n");
    EXPECT_EQ(laser.GetErrorCode(), 1234);
    EXPECT_EQ(monitor.sent, "?STA\r\n");
    EXPECT_EQ(monitor.received, "1234    ");
}

TEST_F(OptowaveTest, StatusQueriesInOrder) {
    Open();
    Reply("?DIO\r\n", "1       \r\n");
    Reply("?PRF\r\n", "80000   \r\n");
    Reply("?PWF\r\n", "500     \r\n");
    Reply("?IDI\r\n", "125     \r\n");
    TLaserUVStatus status;
    EXPECT_EQ(laser.GetStatus(&status, kStatusDIO | kStatusPRF | kStatusPWF | kStatusIA | kStatusIS), 1);
    EXPECT_EQ(status.DIO, 1);
    EXPECT_EQ(status.PRF, 80000);
    EXPECT_EQ(status.PWF, 500);
    EXPECT_DOUBLE_EQ(status.IA, 12.5);
    EXPECT_DOUBLE_EQ(status.IS, 12.5);
    const std::vector<std::string> expected = {"?DIO\r\n", "?PRF\r\n", "?PWF\r\n", "?IDI\r\n"};
    EXPECT_EQ(peer.Requests(), expected);

    TLaserUVStatus onlySet;
    onlySet.IA = 3.5;
    EXPECT_EQ(laser.GetStatus(&onlySet, kStatusIS), 1);  // IS copies IA, no request
    EXPECT_DOUBLE_EQ(onlySet.IS, 3.5);
    EXPECT_EQ(peer.Requests().size(), expected.size());
}

TEST_F(OptowaveTest, FrequencyRangeIsCheckedWithoutSending) {
    Open();
    EXPECT_EQ(laser.SetFrequency(200001), 0);
    EXPECT_EQ(laser.StoredFrequency(), 0);
    EXPECT_TRUE(peer.Requests().empty());
    EXPECT_EQ(laser.SetFrequency(200000), 1);
    EXPECT_EQ(peer.Requests().back(), "PRF=200000\r\n");
    EXPECT_EQ(laser.SetCurrent(-1), 0);
    EXPECT_EQ(laser.SetCurrent(12.34), 1);
    EXPECT_EQ(peer.Requests().back(), "IDI=123\r\n");
}

TEST_F(OptowaveTest, ClosedLinkFailsAtOnce) {
    EXPECT_EQ(laser.SetDiode(1), 0);
    EXPECT_DOUBLE_EQ(laser.GetCurrent(), -1.0);
    EXPECT_DOUBLE_EQ(laser.GetTemperature(), -1.0);
    EXPECT_EQ(laser.GetErrorCode(), 0);
    EXPECT_EQ(bench.clock.TickMs(), 0u);  // no sleep was taken
    EXPECT_TRUE(peer.Requests().empty());
}

TEST_F(OptowaveTest, ExternalTriggerSendsTimingToTheCard) {
    EXPECT_EQ(laser.SetExternalTrigger(1), 0);  // closed link, but the mode is taken
    EXPECT_EQ(laser.ExternalTriggerMode(), 1);
    EXPECT_EQ(laser.SetPower(50), 0);            // no card connected
    EXPECT_EQ(laser.StoredPower(), 50);
    TLaserUVStatus status;
    EXPECT_EQ(laser.GetStatus(&status, kStatusPWF), 1);
    EXPECT_EQ(status.PWF, 500);

    TimingCard card;
    laser.SetConnectedScanner(&card);
    laser.SetChannel(1);
    EXPECT_EQ(laser.SetFrequency(100000), 1);
    EXPECT_DOUBLE_EQ(card.half, 40.0);
    EXPECT_DOUBLE_EQ(card.pulse1, 40.0);  // 50 % of the 80-tick period
    EXPECT_DOUBLE_EQ(card.pulse2, 40.0);
    EXPECT_EQ(card.channel, 1);
    EXPECT_EQ(card.timeBase, 1);
    EXPECT_TRUE(peer.Requests().empty());
}

TEST(OptowaveRecords, WrongRecordIsRefused) {
    LASERUV_OPTOWAVE_UV12 laser;
    JDSUPara other;
    EXPECT_EQ(laser.SetPara(&other), 0);
    EXPECT_STREQ(laser.GetName(), "LASERUV_OPTOWAVE_UV12");
}

}  // namespace

#include "platform/machine/machine.h"
#include "platform/machine/sim_uv_laser.h"

namespace {

TEST(OptowaveOnSimulatedSource, SettingsReachTheMachine) {
    platform::serial::PacedVirtualClock clock;
    platform::ScopedClock installed{clock};
    platform::machine::Machine::Instance().Reset();
    platform::machine::SimUvLaser source;
    ::setenv("CORVANE_COM44", source.DevicePath().c_str(), 1);
    LASERUV_OPTOWAVE_UV12 laser;
    laser.GetLink()->Para().port = 44;
    laser.GetLink()->Para().notifyWindow = &g_uv12Window;
    laser.GetLink()->Para().messageNumber = 1;
    TOPTOWAVEUV12Para para;
    para.minFrequency = 10000;
    para.maxFrequency = 1000000;
    laser.SetPara(&para);
    ASSERT_EQ(laser.InitAndOpen(), 1);
    EXPECT_EQ(laser.SetPower(42.5), 1);
    EXPECT_EQ(laser.SetFrequency(80000), 1);
    EXPECT_EQ(laser.SetDiode(1), 1);
    TLaserUVStatus status;
    ASSERT_EQ(laser.GetStatus(&status, kStatusDIO | kStatusPRF | kStatusPWF), 1);
    EXPECT_EQ(status.DIO, 1);
    EXPECT_EQ(status.PRF, 80000);
    EXPECT_EQ(status.PWF, 425);
    EXPECT_DOUBLE_EQ(laser.GetTemperature(), 25.0);
    const auto source_state = platform::machine::Machine::Instance().SourceSettings();
    EXPECT_DOUBLE_EQ(source_state.sourcePower, 42.5);
    EXPECT_EQ(source_state.sourceFrequency, 80000);
    ::unsetenv("CORVANE_COM44");
}

}  // namespace
