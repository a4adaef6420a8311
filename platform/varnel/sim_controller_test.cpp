#include "platform/varnel/sim_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/machine/machine.h"
#include "platform/varnel/varnel.h"

namespace platform::varnel {
namespace {

using machine::Machine;

class SimControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        SimController::ResetAll();
        ASSERT_EQ(mcc_config(1, 1, 5000, "10.0.0.2"), 0);
        ASSERT_EQ(mcc_open(1), 0);
    }
    void TearDown() override { SimController::ResetAll(); }
    std::string Ask(const char* command, int* result = nullptr) {
        char reply[256] = {};
        const int r = mcc_get_response(1, command, reply, sizeof reply);
        if (result) *result = r;
        return reply;
    }
    VirtualClock clock{100};
    ScopedClock installed{clock};
};

TEST_F(SimControllerTest, VariablesAndQueries) {
    const struct {
        const char* command;
        const char* reply;
    } cases[] = {
        {"VER", "[VA0800-SIM] MCC:20220315 SN:SIM0001 "}, {"P110=12.5", ""},   {"P110", "12.5000"}, {"I124=20", ""},
        {"i124", "20"},          {"I100", "1"},        {"M302=4", ""},      {"M302", "4"},
        {"PR", "0,I,0,0,N"},     {"I30", "1"},
    };
    for (const auto& c : cases) EXPECT_EQ(Ask(c.command), c.reply) << c.command;
    EXPECT_TRUE(SimController::Get(1).UnknownCommands().empty());
    Ask("XYZ");
    EXPECT_EQ(SimController::Get(1).UnknownCommands().size(), 1u);
}

TEST_F(SimControllerTest, MVariablesAreTheIoWords) {
    Ask("M40=1");
    Ask("M33=1");
    EXPECT_EQ(Machine::Instance().Outputs(machine::kBankGeneral), 0x0801u);
    EXPECT_EQ(Ask("M39"), "2049");
    Ask("M48=255");
    EXPECT_EQ(Machine::Instance().Outputs(machine::kBankGeneral), 0x08FFu);
    Ask("M38=0");
    EXPECT_EQ(Machine::Instance().Outputs(machine::kBankGeneral), 0x00FFu);
    Machine::Instance().SetInputs(machine::kBankGeneral, 0x0204);
    EXPECT_EQ(Ask("M52"), "1");
    EXPECT_EQ(Ask("M61"), "1");
    EXPECT_EQ(Ask("M60"), "0");
    EXPECT_EQ(Ask("M69"), "516");
    Ask("M43=1");  // equals I30: gate open
    EXPECT_TRUE(Machine::Instance().Head(1).gateOpen);
    Ask("M43=0");
    EXPECT_FALSE(Machine::Instance().Head(1).gateOpen);
}

TEST_F(SimControllerTest, PowerMeterReadsTheAnalogOutputWhileTheGateIsOpen) {
    Machine::Instance().SetRatedWatts(20.0);
    Ask("#1D5.0000");
    Ask("#2D12");  // above the output's 10 V
    EXPECT_DOUBLE_EQ(Machine::Instance().AnalogOutput(1), 5.0);
    EXPECT_DOUBLE_EQ(Machine::Instance().AnalogOutput(2), 10.0);
    EXPECT_EQ(Ask("*EAI1"), "0");  // gate closed: no light on the meter
    Ask("M43=1");
    const struct {
        const char* command;
        const char* reply;
    } cases[] = {{"*EAI1", "10"}, {"*EAI2", "20"}, {"*EAI3", "0"}, {"*eai", "0"}};
    for (const auto& c : cases) EXPECT_EQ(Ask(c.command), c.reply) << c.command;
    Ask("#1D2.5");
    EXPECT_EQ(Ask("*EAI1"), "5");
    // The output commands move no motor and are not unknown.
    EXPECT_DOUBLE_EQ(Machine::Instance().Motor(1).position, 0.0);
    EXPECT_TRUE(SimController::Get(1).UnknownCommands().empty());
}

TEST_F(SimControllerTest, MotorCommandsMoveTheMachine) {
    Ask("&1");
    Ask("#1->1000X");
    Ask("I124=10");
    int result = -1;
    Ask("#1j=5000", &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Ask("M105"), "0");  // moving
    clock.Advance(600);
    EXPECT_EQ(Ask("#1P"), "5000");
    EXPECT_EQ(Ask("M105"), "1");
    Ask("#1j:-1000");
    clock.Advance(600);
    EXPECT_EQ(Ask("#1P"), "4000");
    Machine::Instance().SetMechanics(1, {-10000, 10000, 2000});
    Ask("#1j=20000", &result);
    EXPECT_NE(result, 0);
    clock.Advance(5000);
    EXPECT_EQ(Ask("#1P"), "10000");
    EXPECT_EQ(std::stoi(Ask("#1MS")) & 1, 1);
    EXPECT_EQ(Ask("M103"), "0") << "not homed yet";
    Ask("#1hm", &result);
    EXPECT_EQ(result, 0);
    clock.Advance(1000);  // 8000 counts back to the home switch at 10 mm/s
    EXPECT_EQ(Ask("#1P"), "0");
    EXPECT_NE(std::stoi(Ask("#1MS")) & 4, 0);
    EXPECT_EQ(Ask("M103"), "1") << "the home-complete flag the panel and the frame read";
    EXPECT_EQ(Ask("M203"), "0");
    Ask("#1k");
    EXPECT_EQ(std::stoi(Ask("#1MS")) & 32, 0);
}

TEST_F(SimControllerTest, ClosedControllerRefuses) {
    mcc_close(1);
    int result = 0;
    EXPECT_EQ(Ask("VER", &result), "");
    EXPECT_NE(result, 0);
    int word = 0;
    EXPECT_NE(mcc_l32exin_read(1, 1, &word), 0);
    EXPECT_NE(mcc_send_line(1, "X1"), 0);
}

TEST_F(SimControllerTest, MalformedPacketsAreRefused) {
    Ask("open gmbuf");
    EXPECT_EQ(mcc_send_line(1, "$0013|G04D5|"), 0);  // 12 characters: the digits say 13
    EXPECT_NE(mcc_send_line(1, "$0012|G04D5|"), 0);
    EXPECT_NE(mcc_send_line(1, "$0012|G04D5"), 0);   // no closing bar
    EXPECT_EQ(SimController::Get(1).Board().PacketErrors(), 2);
}

// A demo session polls for hours and cuts panel after panel: the controller's log and
// the board's received lines keep the newest lines, in order, and stop growing.
TEST_F(SimControllerTest, RecordsKeepTheNewestLinesAndStopGrowing) {
    SimController& controller = SimController::Get(1);
    Ask("open gmbuf");
    Ask("R");
    const std::size_t sent = kKeptLines + kKeptLines / 2 + 7;
    for (std::size_t i = 0; i < sent; ++i) ASSERT_EQ(controller.SendLine("G04D" + std::to_string(i)), 0);
    const std::vector<std::string> log = controller.Log();
    const std::vector<std::string> board = controller.BoardLines();
    for (const auto* lines : {&log, &board}) {
        ASSERT_LE(lines->size(), kKeptLines);
        ASSERT_GE(lines->size(), kKeptLines / 2);
        // Nothing lost or reordered within what is kept: consecutive numbers up to the last.
        for (std::size_t k = 0; k < lines->size(); ++k)
            ASSERT_EQ((*lines)[k], "G04D" + std::to_string(sent - lines->size() + k)) << k;
    }
}

TEST_F(SimControllerTest, BoardTimingAndArcs) {
    Ask("&2");
    Ask("#9->1000X");
    Ask("open gmbuf");
    Ask("G12X5Y15");
    EXPECT_DOUBLE_EQ(Machine::Instance().Head(1).frequencyHz, 50000);
    EXPECT_DOUBLE_EQ(Machine::Instance().Head(1).dutyPercent, 25);
    Ask("SPWM 40000,50.000000");
    EXPECT_DOUBLE_EQ(Machine::Instance().Head(1).frequencyHz, 40000);
    Ask("SPWM OPEN");
    Ask("R");
    mcc_send_line(1, "G01X1Y0");
    mcc_send_line(1, "M1D10");
    mcc_send_line(1, "G02X-1Y0I-1J0");  // half circle clockwise about the origin: through (0, -1)
    const auto marked = Machine::Instance().Marked();
    ASSERT_GT(marked.size(), 10u);
    double lowest = 0;
    for (const auto& v : marked) {
        EXPECT_NEAR(std::hypot(v.x1, v.y1), 1.0, 1e-9);
        lowest = std::min(lowest, v.y1);
    }
    EXPECT_NEAR(lowest, -1.0, 1e-3);
    EXPECT_NEAR(marked.back().x1, -1.0, 1e-9);
}

// Pulse timing lines inside a list take effect where the list reaches them: the vectors
// before and after carry each their own frequency and duty.
TEST_F(SimControllerTest, TimingLinesInAListTakeEffectWhereTheListReachesThem) {
    Ask("&2");
    Ask("#9->1000X");
    Ask("open gmbuf");
    Ask("SPWM OPEN");
    Ask("R");
    for (const char* line : {"G12X100Y900", "G01X0Y0", "M1D10", "G01X1Y0", "G12X50Y450", "G01X2Y0", "M2D10"})
        ASSERT_EQ(mcc_send_line(1, line), 0) << line;
    const auto marked = Machine::Instance().Marked();
    ASSERT_EQ(marked.size(), 2u);
    EXPECT_DOUBLE_EQ(marked[0].laser.frequencyHz, 1000);
    EXPECT_DOUBLE_EQ(marked[0].laser.dutyPercent, 10);
    EXPECT_DOUBLE_EQ(marked[1].laser.frequencyHz, 2000);
    EXPECT_DOUBLE_EQ(marked[1].laser.dutyPercent, 10);
}

// The board's set-up ("SPWM MODE") hands the laser to the programme: a list marks without
// the output switched on, and a closed output ("SPWM CLOSE" at the end of a job) does not
// keep the next list from marking. Before the set-up nothing fires.
TEST_F(SimControllerTest, AfterTheSetUpTheProgrammesLaserLinesMarkWithoutTheOutputSwitchedOn) {
    Ask("&2");
    Ask("#9->1000X");
    Ask("open gmbuf");
    Ask("R");
    for (const char* line : {"G01X0Y0", "M1D10", "G01X1Y0", "M2D10"}) ASSERT_EQ(mcc_send_line(1, line), 0) << line;
    EXPECT_TRUE(Machine::Instance().Marked().empty()) << "no set-up, no laser";
    Ask("SPWM MODE");
    Ask("SPWM CLOSE");
    for (const char* line : {"G01X0Y0", "M1D10", "G01X2Y0", "M2D10", "G01X3Y0"})
        ASSERT_EQ(mcc_send_line(1, line), 0) << line;
    const auto marked = Machine::Instance().Marked();
    ASSERT_EQ(marked.size(), 1u) << "the mark only, not the jump after it";
    EXPECT_DOUBLE_EQ(marked[0].x1, 2.0);
    EXPECT_FALSE(Machine::Instance().Head(1).pwmOpen);
}

TEST_F(SimControllerTest, LibraryLoadsByName) {
    void* lib = OpenLibrary("Varnel.dll");
    ASSERT_NE(lib, nullptr);
    EXPECT_NE(FindSymbol(lib, "mcc_gm_load_corfile"), nullptr);
    EXPECT_EQ(FindSymbol(lib, "mcc_nothing"), nullptr);
    EXPECT_EQ(OpenLibrary("Other.dll"), nullptr);
    EXPECT_EQ(mcc_gm_load_corfile(1, "", 1, 0, 0), -1);
    EXPECT_EQ(mcc_gm_load_corfile(1, "Correct.ctb", 1, 0, 0), 0);
}

}  // namespace
}  // namespace platform::varnel
