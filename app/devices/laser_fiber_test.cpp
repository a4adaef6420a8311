/*
 * Checks the controller lines of the two fiber lasers and compares the CO2 laser with the phony
 * laser. RecordingMcc stands in for the controller and keeps each line with an S or Q mark, so a
 * test sees the text, the order and the call used. The fiber tests hand it over in a parameter
 * record through SetPara, open or set the laser, and compare the whole list. The JPT test adds a
 * serial bench to show that its link stays silent while the serial modes are off.
 */
#include "app/devices/laser_fiber.h"

#include <gtest/gtest.h>

#include <mutex>

#include "app/devices/laser_para.h"
#include "app/devices/laser_phony.h"
#include "app/devices/laser_status.h"
#include "app/devices/laser_test_bench.h"
#include "app/motion/mcc.h"
#include "app/shell/core/logger.h"

namespace {

// A controller that records the lines it is given, marked Send or Query.
class RecordingMcc : public XIMCC {
public:
    // The counters let a test see that opening the laser initialises and opens the controller
    // exactly once.
    int Init() override { return ++inits, 1; }
    int Open() override { return ++opens, 1; }
    int Close() override { return 1; }
    int SetPara(const TMCCPara*) override { return 1; }
    int SetSoftLimitEnable(const TSoftLimitEnables&) override { return 1; }
    int OpenBuffer() override { return 1; }
    void CloseBuffer() override {}
    int Query(char* reply, int capacity, const char* command) override {
        // Leaves an empty, terminated reply, so a caller may read the buffer as a string.
        if (capacity > 0) reply[0] = '\0';
        Record("Q " + std::string(command));
        return 1;
    }
    int Send(const char* command) override {
        Record("S " + std::string(command));
        return 1;
    }
    // Passes through Send, so such a line would be recorded with the same S mark.
    int SendLine(const char* line) override { return Send(line); }
    int GetProgramRemaining() override { return 0; }
    int IsBufferFull() override { return 0; }
    int IsProgramDone() override { return 1; }
    int GetAxisPosition(int, double*) override { return 1; }
    int GetPosition1(double*, double*, double*, double*) override { return 1; }
    int GetPosition2(double*, double*, double*, double*) override { return 1; }
    int MoveXY1(double, double) override { return 1; }
    int MoveAxis(int, double) override { return 1; }
    int MoveXY2(double, double) override { return 1; }
    int JogAxis(int, int) override { return 1; }
    int MoveAxisRelative(int, double) override { return 1; }
    void KillMotor(int) override {}
    void AbortAll() override {}
    void StopAxis(int) override {}
    int QueryVariable(char, int) override { return 0; }
    void SetOrigin1Here(double*, double*) override {}
    void SetOrigin2Here(double*, double*) override {}
    void SetOrigin1(double, double) override {}
    void SetOrigin2(double, double) override {}
    void GetOrigin1(double*, double*) override {}
    void GetOrigin2(double*, double*) override {}
    void StopJog(int, int) override {}
    int ConfigureAxes(TMCCPara) override { return 1; }
    int ReadGpIn(int*, int) override { return 1; }
    int ReadGpOut(int*, int) override { return 1; }
    int WriteGpOut(int, int) override { return 1; }
    int ReadExIn(int*, int) override { return 1; }
    int WriteExOut(int, int) override { return 1; }
    int ReadExOut(int*, int) override { return 1; }
    int ReadH24ExIn(int*, int) override { return 1; }
    int WriteH24ExOut(int, int) override { return 1; }

    std::vector<std::string> Lines() {
        // The list is copied under the lock, so a test compares a fixed snapshot even if lines are
        // still being added.
        std::lock_guard<std::mutex> lock(mutex);
        return lines;
    }
    int inits = 0, opens = 0;

private:
    void Record(const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(line);
    }
    std::mutex mutex;
    std::vector<std::string> lines;
};

class FiberTest : public ::testing::Test {
protected:
    // Some tests provoke refusals that the drivers log, so output is switched off. TearDown drops
    // the logger instance, and the setting does not carry over to the next test.
    void SetUp() override { CLogger::GetInstance()->SetOutputFlags(CLogger::OUT_OFF); }
    void TearDown() override { CLogger::DestroyInstance(); }
    // Has to stay above installed, which is built from it; members are destroyed in reverse order,
    // so the clock also outlives its installation.
    platform::VirtualClock clock;
    platform::ScopedClock installed{clock};
    RecordingMcc mcc;
};

TEST_F(FiberTest, OpenBringsTheControllerUpAndSendsTheStartLines) {
    for (int channel : {0, 1}) {
        // A new controller for each channel starts with no lines and zero counts, so both rounds
        // can expect the full list and a count of 1.
        RecordingMcc controller;
        LASER_FIBER laser;
        TFIBERMODELPara record;
        record.mcc = &controller;
        ASSERT_EQ(laser.SetPara(&record), 1);
        // Set before opening because Open builds its lines from the channel current at that
        // moment.
        laser.SetChannel(channel);
        ASSERT_EQ(laser.InitAndOpen(), 1);
        EXPECT_EQ(controller.inits, 1);
        EXPECT_EQ(controller.opens, 1);
        const std::string flc = channel == 0 ? "FLC" : "FLC2";
        const std::string spwm = channel == 0 ? "SPWM" : "SPWM2";
        // The order matters as much as the text: PW goes to 0 early on and to 200 in the last
        // line, after the PWM line.
        const std::vector<std::string> expected = {
            "S " + flc + " ES,1", "S " + flc + " MO,1",   "S " + flc + " PW,0",
            "S " + flc + " PA,0", "S " + flc + " QW,100", "S " + spwm + " 50000,50.0000",
            "S " + flc + " PW,200",
        };
        EXPECT_EQ(controller.Lines(), expected) << channel;
    }
}

TEST_F(FiberTest, PowerFrequencyAndBurstAsControllerLines) {
    LASER_FIBER laser;
    TFIBERMODELPara record;
    record.mcc = &mcc;
    laser.SetPara(&record);
    laser.SetChannel(1);
    // 100 % scales to 255, the top of the 8-bit range, and channel 1 turns the prefix into M8D.
    EXPECT_EQ(laser.SetPower(100), 1);
    EXPECT_EQ(laser.SetFrequency(20000), 1);
    EXPECT_EQ(laser.SetBurst(4), 1);
    // A refused frequency must leave no trace; the expected list has no line for it between the
    // burst and the last power.
    EXPECT_EQ(laser.SetFrequency(0), 0) << "no period to send";
    laser.SetChannel(0);
    // 0.1 % is 0.255 before rounding up, so this pins the smallest non-zero output, 1, and the
    // return to the M6D prefix.
    EXPECT_EQ(laser.SetPower(0.1), 1);
    const std::vector<std::string> expected = {"Q M8D255",      "S G13X25Y25", "S FLC2 PW,0", "S FLC2 PA,0",
                                               "S FLC2 QW,4", "Q M6D1"};
    EXPECT_EQ(mcc.Lines(), expected);
    TLaserUVStatus status;
    EXPECT_EQ(laser.GetStatus(&status, kStatusPRF), 0) << "the laser gives no frequency";
    // AssembleFiberStatus has no branch for these two flags, so nothing is queried and nothing can
    // fail.
    EXPECT_EQ(laser.GetStatus(&status, kStatusQSW | kStatusSHT), 1);
}

// Covers the null controller on both paths: Open refuses by itself, and SetPower gets its 0 from
// MccQuery.
TEST_F(FiberTest, WithoutAControllerTheLaserCannotOpen) {
    LASER_FIBER laser;
    EXPECT_EQ(laser.InitAndOpen(), 0);
    EXPECT_EQ(laser.SetPower(50), 0);
    // A record of another laser fails the dynamic_cast in SetPara.
    JDSUPara wrong;
    EXPECT_EQ(laser.SetPara(&wrong), 0);
}

TEST_F(FiberTest, JptFiberGoesThroughTheControllerUntilSerialModesAreOn) {
    laser_test::SerialBench bench(91);
    bench.Answer("OK\r\n");
    LASER_JPT_FIBER laser;
    TJPTFIBERMODELPara record;
    record.mcc = &mcc;
    // SetControlModes is not called in this test, so the serial flags keep their initial 0 and the
    // setters use the controller.
    ASSERT_EQ(laser.SetPara(&record), 1);
    bench.Prepare(*laser.GetLink());
    ASSERT_EQ(laser.InitAndOpen(), 1);
    EXPECT_EQ(laser.GetLink()->Settings(), "57600,N,8,1");
    // The 30000 is cut to 999 Hz, a period of about 1001 µs. Half of that, printed with six
    // significant digits, is the 500.501 expected below.
    EXPECT_EQ(laser.SetFrequency(30000), 1);
    EXPECT_EQ(laser.StoredFrequency(), 999);
    EXPECT_EQ(laser.SetPower(50), 1);
    EXPECT_EQ(laser.SetBurst(3), 1);
    // Apart from the pulse period these lines are queries, unlike the start lines of LASER_FIBER,
    // which are sent.
    const std::vector<std::string> expected = {"Q SPWM 50000,50", "Q FLC PA,0",  "Q FLC ES,1",  "Q FLC MO,1",
                                               "Q FLC PW,0",      "S G12X500.501Y500.501", "Q M6D128", "Q FLC QW 3"};
    EXPECT_EQ(mcc.Lines(), expected);
    // Opening the link must not send anything either, since the bench has been watching since
    // before InitAndOpen.
    EXPECT_TRUE(bench.Requests().empty());
    EXPECT_DOUBLE_EQ(laser.GetTemperature(), 1.0);
    EXPECT_EQ(laser.SetExternalTrigger(1), 1);
}

TEST(Co2Laser, IsThePhonyLaserUnderItsOwnName) {
    LASER_CO2 co2;
    LASER_PHONY phony;
    // Two cards, so the values written by one laser cannot pass for those of the other.
    laser_test::TimingCard a, b;
    co2.SetConnectedScanner(&a);
    phony.SetConnectedScanner(&b);
    EXPECT_STREQ(co2.GetName(), "LASER_CO2");
    // Results are compared between the lasers rather than with fixed numbers, so the test holds
    // the two together if their shared behaviour changes.
    EXPECT_EQ(co2.SetFrequency(20000), phony.SetFrequency(20000));
    EXPECT_EQ(co2.SetPower(30), phony.SetPower(30));
    EXPECT_DOUBLE_EQ(a.half, b.half);
    // Equality alone would also hold if neither laser wrote to its card; the fixed value rules
    // that out.
    EXPECT_DOUBLE_EQ(a.pulse1, 120.0);
    TLaserUVStatus s1, s2;
    EXPECT_EQ(co2.GetStatus(&s1, 0xFF), phony.GetStatus(&s2, 0xFF));
    EXPECT_EQ(s1.PRF, s2.PRF);
}

}  // namespace
