// Every laser of the machine types, end to end through the program's libraries: its
// parameter record as the settings load it from PrefDev.ini, made by the factory of its
// hardware number, opened over a pseudo-terminal peer, power and frequency set, the
// status read back and the link closed; the peer's bytes are the protocol's frames.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "app/devices/laser_inngu.h"
#include "app/devices/laser_status.h"
#include "app/devices/laser_test_bench.h"
#include "app/motion/device_factory.h"
#include "app/params/para_store.h"
#include "app/params/test_util.h"
#include "app/shell/core/logger.h"
#include "platform/net/scripted_peer.h"

namespace {

using laser_test::Bytes;
using laser_test::Hex;

constexpr int kLaserPort = 81;  // LaserPort of the fixture
// The status calls below ask for frequency and power only, which keeps the expected request lists
// short.
constexpr int kFlags = kStatusPRF | kStatusPWF;

// Binary mode keeps the line ends as they are in the file; the network test searches for text that
// contains "\r\n".
std::string Fixture() {
    std::ifstream in(std::string(CV_TESTDATA) + "/devices/PrefDev.ini", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class LaserEndToEnd : public ::testing::Test {
protected:
    // Logging is switched off and the device factory reset before each test, and TearDown resets
    // it again, so each test begins and ends from the same point.
    void SetUp() override {
        CLogger::GetInstance()->SetOutputFlags(CLogger::OUT_OFF);
        ResetDeviceFactory();
    }
    void TearDown() override {
        ResetDeviceFactory();
        CLogger::DestroyInstance();
    }
    /// The settings as the program loads them, from the fixture with replacements.
    std::unique_ptr<CParaStore> LoadSettings(const std::string& from = {}, const std::string& to = {}) {
        std::string text = Fixture();
        // Only the first match is replaced. If the fixture no longer holds the text, find gives
        // npos and replace throws, so the test fails instead of running with unchanged settings.
        if (!from.empty()) text.replace(text.find(from), from.size(), to);
        params::test::WriteFile(home / "PrefDev.ini", text);
        auto store = std::make_unique<CParaStore>(home.Path());
        // EXPECT rather than ASSERT, because the ASSERT macros return without a value and cannot
        // be used in a function that returns one.
        EXPECT_EQ(store->DevicePara.Load(), 1);
        return store;
    }
    // May return null for a number without a factory; callers check the result before using it.
    // The store is passed by address, so keep it alive as long as the factory.
    std::unique_ptr<CBaseDeviceFactory> Factory(int number, CParaStore& store) {
        auto f = CreateDeviceFactory(number, &store);
        if (f) f->SetNotifyWindow(&laser_test::g_window);
        return f;
    }

    // A member of the fixture, so each test writes its PrefDev.ini into a directory of its own.
    params::test::TempDir home;
};

// One machine and the exact traffic expected from it. The requests are compared as a whole list,
// so order, repeats and extra frames all count.
struct MachineLaser {
    int number;
    int trigger;  ///< the external-trigger value that keeps power and frequency on the laser
    std::vector<std::string> requests;  ///< text, or hex for binary lasers
    bool binary;
    int status;  ///< GetStatus of PRF and PWF
    // Runs after the link is open and before the trigger mode is set; only the row for 28 uses it.
    std::function<void(XILaser&)> prepare = nullptr;
};

// Takes each machine through the same calls: open, trigger mode, 50000 Hz, 50 percent, status,
// close. Differences between the rows therefore come from the drivers and their trigger value.
TEST_F(LaserEndToEnd, EveryMachineLaserOverItsLink) {
    // Row 39 shows how the binary rows read: C3 50 is 50000 Hz, 13 88 is 5000 hundredths of a
    // percent, and 06 is the XOR of the bytes before it. Row 29 has no frame for the trigger,
    // because that driver only stores it, and ends with r172, the pulse query that each EdgeWave
    // status call sends.
    const MachineLaser lasers[] = {
        {7, 0, {"EXT=0\r\n", "PRF=50000\r\n", "PWF=500\r\n", "?PRF\r\n", "?PWF\r\n"}, false, 1},
        {9, 0, {"GEXT:1\r", "EPRF:50000\r", "Q:50000\r", "EPRF:50000\r", "?Q\r", "?EPRF\r"}, false, 1},
        {11, 0, {"EXT=000000\n", "PRF=00<350\n", "PWM=0000=<\n", "?PRF\n", "?PWM\n"}, false, 1},
        {12, 0, {"Q:50000\r\n", "?Q\r\n"}, false, 1},
        {13, 0, {"\x1b" "09Q2\n\r", "\x1b" "08R50000\n\r", "\x1b" "04R\n\r"}, false, 1},
        {14, 0, {}, false, 0},
        {17, 0,
         {"FF 00 09 00 17 57 00 92 00 00 08 0D", "FF 00 09 00 16 57 00 81 01 F4 EB 0D",
          "FF 00 09 00 19 57 00 70 13 88 83 0D", "FF 00 07 00 16 47 00 81 E4 0D"},
         true, 1},
        {24, 0, {"freq 50000\n", "freq?\n", "epfq?\n"}, false, 1},
        {25, 0, {"FREQ 50000\n", "?FREQ\n", "?EFREQ\n"}, false, 1},
        {27, 0,
         {"00010024000025\r", "0003002100C3500137\r", "0002005501F4014C\r", "010000210022\r", "010000550056\r"},
         false, 1},
        {28, 0, {"$31;05*", "$28;999*", "$27;050*"}, false, 0,
         [](XILaser& l) { l.SetControlModes(1, 0, 1, 0); }},
        {29, 0, {"w73 50000\r", "w175 50.0\r", "r73 \r", "r175 \r", "r172 \r"}, false, 1},
        {30, 0, {"w73 50000\r", "w175 50.0\r", "r73 \r", "r61 \r", "r172 \r"}, false, 1},
        {32, 0,
         {"55 46 2B 03 00 01 00 01 00", "55 46 20 03 00 32 00 32 00", "55 41 70 03 09 32 00 3B 00",
          "55 46 1F 03 00 00 00 00 00", "55 41 7F 03 00 00 00 00 00"},
         true, 1},
        {33, 0, {"PRF=5000\r\n", "MCS=500\r\n", "?PRF\r\n"}, false, 1},
        {34, 1,
         {"FE EF FF 02 05 00 00 00 00 00 A6", "FE EF FF 02 01 32 00 00 00 00 90", "FE EF FF 02 02 32 00 00 00 00 93",
          "FE EF FF 01 01 00 00 00 00 00 A1", "FE EF FF 01 02 00 00 00 00 00 A2"},
         true, 1},
        {35, 0, {"SF 50000\r\n", "SFR 500\r\n", "RF\r\n", "PFR\r\n"}, false, 1},
        {37, 0,
         {"24 58 4A 44 44 46 01 0F 00 00 00 00 33 0D 0A", "24 53 45 54 44 41 00 0F 7F FF 00 01 ED 0D 0A",
          "24 58 4A 44 44 46 01 0F 00 00 00 00 33 0D 0A", "24 58 4A 44 44 46 01 0F 00 00 00 00 33 0D 0A"},
         true, 1},
        {38, 0, {"F50\r\n", "SPO50\r\n", "F?\r\n", "SPO?\r\n"}, false, 1},
        {39, 0,
         {"1A 06 AA 23 00 00 C3 50 06 EF F0", "1A 06 AA 25 13 88 08 EF F0", "1A 03 AA 93 00 00 20 EF F0",
          "1A 03 AA 95 00 00 26 EF F0"},
         true, 1},
        {40, 0, {"trig 1\n", "tf 400000\n", "pf 500\n", "pf?\n", "tf?\n"}, false, 1},
        {41, 0, {"TRIG.MODE=0\r\n", "F=50000\r\n", "PWF=50\r\n", "STATUS\r\n"}, false, 1},
        {42, 0, {"TRIG.MODE=0\r\n", "SF 50000\r\n", "SC 500\r\n", "RF\r\n", "RCS\r\n"}, false, 1},
        {44, 0, {}, false, 0},
        {45, 0, {"RF=0050\r\n", "PW=050\r\n", "?RF\r\n", "?PW\r\n"}, false, 1},
        {46, 0,
         {"7E E7 7E 01 01 1A 00 01 00 1B 1D 0D", "7E E7 7E 01 01 07 00 02 00 32 37 3D 0D",
          "7E E7 7E 01 01 1B 00 02 00 32 2B 51 0D"},
         true, 1},
        {47, 0, {"SPM0\r\n", "SPW500\r\n", "RQ\r\n", "RSS\r\n", "RPW\r\n"}, false, 1},
        {48, 0,
         {"7F EF 00 41 10 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
          "00 00 1A A5 FE",
          "7F EF 00 23 10 00 50 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
          "00 00 28 91 FE",
          "7F EF 00 23 10 00 50 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
          "00 00 2E 51 FE"},
         true, 1},
        {49, 1, {"SPM0\r\n", "SFR50\r\n", "SQO50\r\n"}, false, 1},
    };
    // One store serves all rows and is declared outside the loop, so it outlives every factory
    // that is given its address.
    auto store = LoadSettings();
    for (const auto& m : lasers) {
        // A new bench for each row starts with an empty request list, so frames from one laser
        // cannot count for the next.
        laser_test::SerialBench bench(kLaserPort);
        // The same canned answer serves all lasers, so the status values are not compared, only
        // the return code and the requests.
        bench.Answer(laser_test::kNumbersAnswer);
        laser_test::NoticeRecorder notices;
        auto factory = Factory(m.number, *store);
        ASSERT_TRUE(factory) << m.number;
        auto laser = factory->CreateLaser();
        ASSERT_TRUE(laser) << m.number;
        // A driver may have no link to offer, hence the check.
        if (XIRS232* link = laser->GetLink()) bench.Watch(*link);
        laser->SetChannel(0);
        laser->SetModeFlag(0);
        ASSERT_EQ(laser->InitAndOpen(), 1) << m.number << " " << laser->GetName();
        if (m.prepare) m.prepare(*laser);
        // Has to come before frequency and power, since in several drivers it decides whether
        // those go over the link or to the card. For 34 the meaning is reversed and 1 keeps them
        // on the laser.
        laser->SetExternalTrigger(m.trigger);
        laser->SetFrequency(50000);
        laser->SetPower(50);
        TLaserUVStatus status;
        EXPECT_EQ(laser->GetStatus(&status, kFlags), m.status) << m.number << " " << laser->GetName();
        laser->Close();
        // Collected after Close, so anything sent while closing would also show up in the
        // comparison.
        std::vector<std::string> sent;
        // Binary frames are turned into hex to match the table and to keep a mismatch readable.
        for (const auto& r : bench.Requests()) sent.push_back(m.binary ? Hex(r) : r);
        EXPECT_EQ(sent, m.requests) << m.number << " " << laser->GetName();
        EXPECT_TRUE(notices.Texts().empty()) << m.number;
    }
}

// These two machines come from CreateInnguLaser, since their table rows name no ordinary laser
// class. In the frames 06 writes a register and 03 reads one, as in Modbus RTU. The same 50000 Hz
// goes out as 13 88 (5000) to register 00 09 on 26, and as C3 50 (50000) to register 00 45 on 36.
TEST_F(LaserEndToEnd, InnguMachinesOverTheirSlots) {
    const struct {
        int number;
        std::vector<std::string> requests;
    } lasers[] = {
        {26,
         {"01 06 00 0C 00 00 49 C9", "01 06 00 09 13 88 54 9E", "01 06 00 10 27 10 92 33", "01 03 00 09 00 01 54 08",
          "01 03 00 10 00 01 85 CF"}},
        {36,
         {"02 06 00 3E 00 00 E8 35", "02 06 00 45 C3 50 C8 E0", "02 06 00 46 00 00 68 2C", "02 06 00 41 00 FA 59 AE",
          "02 03 00 45 00 01 95 EC", "02 03 00 46 00 01 65 EC", "02 03 00 41 00 01 D4 2D"}},
    };
    auto store = LoadSettings();
    for (const auto& m : lasers) {
        laser_test::SerialBench bench(kLaserPort);
        bench.WatchSlots();
        // The length is given because the answer ends in zero bytes, which a plain C string would
        // lose. Its two data bytes, 13 88, are 5000.
        bench.Answer(std::string("\x01\x03\x02\x13\x88\x00\x00", 7));
        auto laser = Factory(m.number, *store)->CreateInnguLaser();
        ASSERT_TRUE(laser) << m.number;
        laser->SetChannel(0);
        ASSERT_EQ(laser->InitAndOpen(), 1) << m.number;
        laser->SetExternalTrigger(0);
        laser->SetFrequency(50000);
        laser->SetPower(50);
        TLaserUVStatus status;
        EXPECT_EQ(laser->GetStatus(&status, kFlags), 1) << m.number;
        // Both machines get the same answer and need not scale it alike, so the check asks only
        // for a positive value.
        EXPECT_GT(status.PRF, 0) << m.number << ": read back from the answer";
        laser->Close();
        std::vector<std::string> sent;
        for (const auto& r : bench.Requests()) sent.push_back(Hex(r));
        EXPECT_EQ(sent, m.requests) << m.number;
    }
}

TEST_F(LaserEndToEnd, NetworkLaserOverALoopbackPeer) {
    platform::serial::PacedVirtualClock clock;
    // Declared after the clock it installs, so it is destroyed first and the clock outlives its
    // use.
    platform::ScopedClock installed{clock};
    // Every request gets the same reply, which carries no numbers. The 50000 and 50 expected from
    // the status therefore have to come from the values set, not from the peer.
    platform::net::ScriptedPeer peer([](const std::string&) { return "setsucceed\r\n"; }, "\r\n");
    // The peer has to exist before the settings are written, because its port goes into them. This
    // laser takes LaserPort as its TCP port and LaserCommPara as its host.
    auto store = LoadSettings("LaserPort=81\r\nLaserCommPara=9600,N,8,1",
                              "LaserPort=" + std::to_string(peer.Port()) + "\r\nLaserCommPara=127.0.0.1");
    auto laser = Factory(43, *store)->CreateLaser();
    ASSERT_TRUE(laser);
    laser->SetModeFlag(0);
    ASSERT_EQ(laser->InitAndOpen(), 1);
    EXPECT_EQ(laser->SetExternalTrigger(0), 1);
    EXPECT_EQ(laser->SetFrequency(50000), 1);
    EXPECT_EQ(laser->SetPower(50), 1);
    TLaserUVStatus status;
    EXPECT_EQ(laser->GetStatus(&status, kFlags), 1);
    EXPECT_EQ(status.PRF, 50000);
    EXPECT_EQ(status.PWF, 50);
    laser->Close();
    // The frequency travels in kHz, so 50000 Hz appears as 50kHz.
    EXPECT_EQ(peer.Requests(), (std::vector<std::string>{"UserStatus\r\n", "ExtTrigOn\r\n", "LaserFrequency=50kHz\r\n",
                                                         "OutputPower=50\r\n", "UserStatus\r\n"}));
}

TEST_F(LaserEndToEnd, AFailingLaserTellsTheOperator) {
    ::setenv("CORVANE_COM81", "/dev/no-such-corvane-laser", 1);
    auto store = LoadSettings();
    // EdgeWave is represented by 30, which is built to show a closed link; its sister 29 is built
    // not to and would raise no notice from SendRequest.
    for (int number : {30, 32, 37, 39, 46, 48, 49}) {
        laser_test::NoticeRecorder notices;
        auto laser = Factory(number, *store)->CreateLaser();
        ASSERT_TRUE(laser) << number;
        EXPECT_EQ(laser->InitAndOpen(), 0) << number;
        // As in the machine table, 49 needs 1 to keep the frequency on its link; otherwise the
        // call might never reach the closed port.
        laser->SetExternalTrigger(number == 49 ? 1 : 0);
        EXPECT_EQ(laser->SetFrequency(50000), 0) << number;
        ASSERT_FALSE(notices.Texts().empty()) << number;
        // Only the last notice is compared, as the failed opening may have raised others before
        // it.
        EXPECT_EQ(notices.Texts().back(), CSerialLaser::PortFailedText()) << number;
    }
    ::unsetenv("CORVANE_COM81");
}

}  // namespace
