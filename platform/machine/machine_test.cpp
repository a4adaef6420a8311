/*
 * Checks the simulated machine through its public calls: motor travel, limit switches, obstacles,
 * homing, recorded laser vectors, I/O words, the camera and the second platform. Motion depends on
 * the installed clock, so a test commands a move, advances virtual time and then reads position
 * and status, without real waiting. Stage positions are set in counts, 1000 to the millimetre,
 * while recorded vectors are compared in millimetres. A vector enters the record only with the
 * head's laser on and its PWM open, so the marking tests switch both on before they cut.
 */
#include "platform/machine/machine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/core/clock.h"

namespace platform::machine {
namespace {

// Members are built in the order declared: the clock first, then its installation, then the
// machine, which therefore lives entirely under virtual time. Destruction runs the other way, so
// the clock outlives both of its users. Keep that order when adding members. SetUp gives only axis
// 1 a speed; tests use axis 2 mainly by placing it with SetPosition.
class MachineTest : public ::testing::Test {
protected:
    void SetUp() override {
        machine.DefineAxis(1, 1000, 'X', 1);
        machine.DefineAxis(2, 1000, 'Y', 1);
        machine.SetSpeed(1, 100);  // 100 mm/s = 100 counts per ms
    }
    VirtualClock clock{1000};
    ScopedClock installed{clock};
    Machine machine;
};

// 10000 counts at 100 counts per ms take 100 ms. At 50 ms the motor is halfway at 5000; at 110 ms
// it has to rest at exactly 10000, not at the 11000 that time alone would give.
TEST_F(MachineTest, MoveTakesVirtualTimeAndEndsInPosition) {
    ASSERT_TRUE(machine.MoveTo(1, 10000));
    EXPECT_TRUE(machine.Motor(1).moving);
    EXPECT_EQ(machine.MotorStatus(1) & kStatusInPosition, 0u);
    clock.Advance(50);
    EXPECT_DOUBLE_EQ(machine.Motor(1).position, 5000);
    clock.Advance(60);
    EXPECT_DOUBLE_EQ(machine.Motor(1).position, 10000);
    EXPECT_FALSE(machine.Motor(1).moving);
    EXPECT_NE(machine.MotorStatus(1) & kStatusInPosition, 0u);
}

// The first two mechanics values are the negative and positive switch positions in counts. A
// target beyond a switch makes MoveTo answer false, yet the axis still travels and stops on the
// switch at 5000, so false does not mean that nothing moved. A move back off the switch is
// accepted and clears the limit bit.
TEST_F(MachineTest, MoveIntoLimitSwitchFailsAndStopsOnTheSwitch) {
    machine.SetMechanics(1, {-5000, 5000, 0});
    EXPECT_FALSE(machine.MoveTo(1, 8000));
    clock.Advance(1000);
    EXPECT_DOUBLE_EQ(machine.Motor(1).position, 5000);
    EXPECT_EQ(machine.MotorStatus(1) & (kStatusPositiveLimit | kStatusNegativeLimit), kStatusPositiveLimit);
    EXPECT_TRUE(machine.MoveTo(1, 0));
    clock.Advance(1000);
    EXPECT_EQ(machine.MotorStatus(1) & kStatusPositiveLimit, 0u);
}

TEST_F(MachineTest, JogRunsToTheSwitchAndHoldStopsIt) {
    machine.SetMechanics(1, {-5000, 5000, 0});
    EXPECT_TRUE(machine.Jog(1, -1));
    // 10 ms at 100 counts per ms, downwards, gives -1000. The hold comes well before the switch at
    // -5000, so it is the hold that ends the jog.
    clock.Advance(10);
    machine.Hold(1);
    EXPECT_DOUBLE_EQ(machine.Motor(1).position, -1000);
    EXPECT_FALSE(machine.Motor(1).moving);
}

// An obstacle differs from a limit switch: the move is accepted, the motor stays in the moving
// state and the target is kept. Callers that wait for the in-position bit therefore go on waiting
// until the obstacle is cleared or the motor is sent the other way.
TEST_F(MachineTest, AnObstacleHoldsAMoveAcrossItUntilTheWayIsCleared) {
    machine.PlaceObstacle(1, 3000);
    ASSERT_TRUE(machine.MoveTo(1, 10000));
    clock.Advance(1000);
    EXPECT_DOUBLE_EQ(machine.Motor(1).position, 3000) << "stopped at the obstacle";
    EXPECT_TRUE(machine.Motor(1).moving);
    EXPECT_EQ(machine.MotorStatus(1) & kStatusInPosition, 0u) << "never in position while it pushes";
    ASSERT_TRUE(machine.MoveTo(1, 9000));
    clock.Advance(1000);
    EXPECT_DOUBLE_EQ(machine.Motor(1).position, 3000) << "a new move the same way is held too";
    // Away from it the motor goes freely, and back it stops at it again.
    ASSERT_TRUE(machine.MoveTo(1, 1000));
    clock.Advance(1000);
    EXPECT_DOUBLE_EQ(machine.Motor(1).position, 1000);
    EXPECT_NE(machine.MotorStatus(1) & kStatusInPosition, 0u);
    ASSERT_TRUE(machine.MoveTo(1, 8000));
    clock.Advance(1000);
    EXPECT_DOUBLE_EQ(machine.Motor(1).position, 3000);
    machine.ClearObstacle(1);
    EXPECT_TRUE(machine.Motor(1).moving);
    // The 30 ms count from the clearing: 3000 + 30 * 100 = 6000. The second spent pushing must not
    // be credited as travel, or the motor would already be at its target of 8000.
    clock.Advance(30);
    EXPECT_DOUBLE_EQ(machine.Motor(1).position, 6000) << "it goes on from the obstacle";
    clock.Advance(1000);
    EXPECT_DOUBLE_EQ(machine.Motor(1).position, 8000);
    EXPECT_NE(machine.MotorStatus(1) & kStatusInPosition, 0u);
}

TEST_F(MachineTest, AnObstacleOfOneDirectionLetsMovesTheOtherWayPass) {
    // The last argument is the blocked direction; -1 holds only moves towards smaller positions.
    // Without it, as in the test before, the upward move is held.
    machine.PlaceObstacle(1, 3000, -1);
    ASSERT_TRUE(machine.MoveTo(1, 6000));
    clock.Advance(1000);
    EXPECT_DOUBLE_EQ(machine.Motor(1).position, 6000) << "upward it passes";
    ASSERT_TRUE(machine.MoveTo(1, 0));
    clock.Advance(1000);
    EXPECT_DOUBLE_EQ(machine.Motor(1).position, 3000) << "downward it is held";
    EXPECT_TRUE(machine.Motor(1).moving);
    machine.ClearObstacle(1);
    clock.Advance(1000);
    EXPECT_DOUBLE_EQ(machine.Motor(1).position, 0);
}

// A kill and a driver alarm differ in how they end: the next move command lifts a kill by itself,
// while a motor with its alarm set refuses the move.
TEST_F(MachineTest, KilledOrAlarmedMotor) {
    EXPECT_EQ(machine.MotorStatus(1) & (kStatusEnabled | kStatusClosedLoop), kStatusEnabled | kStatusClosedLoop);
    machine.Kill(1);
    EXPECT_EQ(machine.MotorStatus(1) & (kStatusEnabled | kStatusClosedLoop), 0u) << "a killed drive runs no loop";
    EXPECT_TRUE(machine.MoveTo(1, 100));  // a move command enables the drive again
    EXPECT_NE(machine.MotorStatus(1) & kStatusClosedLoop, 0u);
    machine.SetDriverAlarm(2, true);
    EXPECT_FALSE(machine.MoveTo(2, 100));
    EXPECT_NE(machine.MotorStatus(2) & kStatusDriverAlarm, 0u);
}

TEST_F(MachineTest, HomingMakesTheSwitchZero) {
    machine.SetPosition(1, 3000);
    // The third value is the home switch, here 2000 counts below the start at 3000. Homing makes
    // that point zero, so the positive switch goes from 5000 to 5000 - 1000 = 4000. The last check
    // also shows that a target exactly on a switch counts as running into it.
    machine.SetMechanics(1, {-5000, 5000, 1000});
    EXPECT_EQ(machine.MotorStatus(1) & kStatusHomeComplete, 0u);
    EXPECT_TRUE(machine.Home(1));
    EXPECT_EQ(machine.MotorStatus(1) & kStatusHomeComplete, 0u);  // still searching
    clock.Advance(30);
    EXPECT_DOUBLE_EQ(machine.Motor(1).position, 0);
    EXPECT_NE(machine.MotorStatus(1) & kStatusHomeComplete, 0u);
    EXPECT_FALSE(machine.MoveTo(1, 4000));  // the switch moved with the zero: now at 4000
}

TEST_F(MachineTest, MarkingRecordsVectorsInMachineCoordinates) {
    machine.SetPosition(1, 20000);  // stage at (20, 5) mm
    machine.SetPosition(2, 5000);
    machine.SetActiveLayer(9);
    machine.SetSourcePower(40);
    machine.MoveHead(1, 1, 1, 500);  // laser off: nothing recorded
    machine.SetHeadLaser(1, true);
    machine.MoveHead(1, 2, 1, 500);  // PWM closed: nothing recorded
    machine.SetHeadPwm(1, true);
    machine.SetHeadTiming(1, 40000, 25);
    // The vector starts where the previous unrecorded move ended, at (2, 1): head moves are
    // followed even when nothing is marked. With the stage at (20, 5) mm it runs from (22, 6) to
    // (22, 8).
    machine.MoveHead(1, 2, 3, 500);
    auto marked = machine.Marked();
    ASSERT_EQ(marked.size(), 1u);
    EXPECT_DOUBLE_EQ(marked[0].x0, 22);
    EXPECT_DOUBLE_EQ(marked[0].y0, 6);
    EXPECT_DOUBLE_EQ(marked[0].x1, 22);
    EXPECT_DOUBLE_EQ(marked[0].y1, 8);
    EXPECT_EQ(marked[0].layer, 9);
    EXPECT_DOUBLE_EQ(marked[0].laser.sourcePower, 40);
    EXPECT_DOUBLE_EQ(marked[0].laser.frequencyHz, 40000);
    EXPECT_DOUBLE_EQ(marked[0].speed, 500);
}

// Every read of this clock is a millisecond later: a caller that reads the stage twice
// sees it in two places.
class CreepingClock final : public Clock {
public:
    uint64_t TickMs() override { return ++tick_; }
    void SleepMs(uint32_t ms) override { tick_ += ms; }
    LocalDateTime LocalTimeMs() override { return {}; }
    bool IsVirtual() const override { return true; }

private:
    std::atomic<uint64_t> tick_{1000};
};

// The stage moves 0.1 mm per clock read, so working out one vector from two separate stage
// readings would miss by at least that much, far over the 1e-9 tolerance. Window points are
// relative to the origin at 4 mm: X 1 to 3 must land at 5 to 7 while the axis is under way. The
// final check needs more than two milliseconds of travel, which shows the stage really was moving.
TEST(MachineFly, AVectorCutWhileTheStageTravelsLandsWhereTheJobSays) {
    CreepingClock clock;
    ScopedClock installed{clock};
    Machine machine;
    machine.DefineAxis(1, 1000, 'X', 1);
    machine.SetSpeed(1, 100);
    machine.SetPosition(1, 4000);  // the window's origin: stage at 4 mm
    ASSERT_TRUE(machine.MoveTo(1, 80000));
    machine.SetHeadLaser(1, true);
    machine.SetHeadPwm(1, true);
    // Points in the window's coordinates; the galvo takes off the stage's travel.
    machine.MoveHeadWithStage(1, 1, 2, 3, 2, 4, 0, 500);
    machine.MoveHeadWithStage(1, 3, 2, 3, -1, 4, 0, 500);
    const auto marked = machine.Marked();
    ASSERT_EQ(marked.size(), 2u);
    const double expected[2][4] = {{5, 2, 7, 2}, {7, 2, 7, -1}};
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_NEAR(marked[i].x0, expected[i][0], 1e-9) << i;
        EXPECT_NEAR(marked[i].y0, expected[i][1], 1e-9) << i;
        EXPECT_NEAR(marked[i].x1, expected[i][2], 1e-9) << i;
        EXPECT_NEAR(marked[i].y1, expected[i][3], 1e-9) << i;
    }
    double sx = 0, sy = 0;
    machine.StagePosition(sx, sy);
    EXPECT_GT(sx, 4.2) << "the stage travelled while the vectors were cut";
}

// A demo session cuts panel after panel: the record keeps the newest vectors, in order,
// and stops growing.
TEST_F(MachineTest, MarkedRecordKeepsTheNewestVectorsAndStopsGrowing) {
    machine.SetHeadLaser(1, true);
    machine.SetHeadPwm(1, true);
    // One and a half times the bound and a few more, so old vectors have to be dropped whatever
    // the constant is.
    const std::size_t marks = Machine::kKeptVectors + Machine::kKeptVectors / 2 + 3;
    for (std::size_t i = 1; i <= marks; ++i) machine.MoveHead(1, static_cast<double>(i), 0, 500);
    const std::vector<MarkedVector> marked = machine.Marked();
    ASSERT_LE(marked.size(), Machine::kKeptVectors);
    ASSERT_GE(marked.size(), Machine::kKeptVectors / 2);
    for (std::size_t k = 0; k < marked.size(); ++k) {
        // Vector i runs from i - 1 to i, so its end names its place in the sequence. With 10 marks
        // and 4 kept, the ends must be 7, 8, 9 and 10: the newest ones, oldest first, with no gap.
        ASSERT_DOUBLE_EQ(marked[k].x1, static_cast<double>(marks - marked.size() + 1 + k)) << k;
        ASSERT_DOUBLE_EQ(marked[k].x0, marked[k].x1 - 1) << k;
    }
}

// The record file of a machine that cuts without end stays within its bound: the full
// file turns into "<file>.1", the newest vectors go on in a new file, and the disk holds
// at most the two.
TEST_F(MachineTest, RecordFileTurnsOverAtItsLimitAndKeepsTheNewestVectors) {
    // The process id in the name keeps test processes running at the same time out of each other's
    // directory. It is emptied first because the files in it are counted below.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("machine_record_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "marks.txt";
    machine.SetRecordFileLimit(4096);
    ASSERT_TRUE(machine.SetRecordFile(file));
    machine.SetHeadLaser(1, true);
    machine.SetHeadPwm(1, true);
    constexpr int kVectors = 1000;  // some 60 kB of lines
    for (int i = 1; i <= kVectors; ++i) machine.MoveHead(1, i, 0, 100);
    machine.SetRecordFile({});
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) files.push_back(entry.path());
    EXPECT_EQ(files.size(), 2u) << "the record and one older part";
    // The 200 bytes on top of the limit leave room for a line that carries the file past it.
    for (const auto& f : files) EXPECT_LE(std::filesystem::file_size(f), 4096u + 200u) << f;
    std::ifstream in(file);
    std::string line, last;
    while (std::getline(in, line)) last = line;
    // Searching backwards from index 4 and expecting 4 pins the coordinates to that column; a
    // match anywhere else in the line fails.
    EXPECT_EQ(last.rfind(std::to_string(kVectors - 1) + ".0000 0.0000 " + std::to_string(kVectors) + ".0000", 4), 4u)
        << "the newest vector is in the record: " << last;
    // A limit of 0 brings back the default instead of switching the bound off.
    machine.SetRecordFileLimit(0);
    EXPECT_EQ(machine.RecordFileLimit(), Machine::kRecordFileLimit);
    std::filesystem::remove_all(dir);
}

TEST_F(MachineTest, IoWordsAreSeparatePerBankAndPort) {
    // Bit 3 on port 1 reads back as the word 8, while port 0 of the same bank stays 0. Clearing
    // bit 0 of 0xA5 leaves 0xA4, so the other outputs keep their state.
    machine.SetInputBit(kBankEx, 3, true, 1);
    EXPECT_EQ(machine.Inputs(kBankEx, 1), 8u);
    EXPECT_EQ(machine.Inputs(kBankEx, 0), 0u);
    machine.SetOutputs(kBankGeneral, 0xA5);
    machine.SetOutputBit(kBankGeneral, 0, false);
    EXPECT_EQ(machine.Outputs(kBankGeneral), 0xA4u);
}

TEST_F(MachineTest, CameraSeesFiducialsNearItsAxis) {
    machine.AddFiducial({10, 10, "A"});
    machine.AddFiducial({50, 10, "B"});
    machine.SetCameraOffset(1, 0);
    machine.SetPosition(1, 9000);
    machine.SetPosition(2, 10500);
    // The camera looks at the stage position plus its offset: (9 + 1, 10.5 + 0) = (10, 10.5) mm. A
    // at (10, 10) appears at (0, -0.5) from the centre of view; B is 40 mm away in X and out of
    // sight.
    auto seen = machine.VisibleFiducials(2, 2);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].name, "A");
    EXPECT_NEAR(seen[0].x, 0, 1e-9);
    EXPECT_NEAR(seen[0].y, -0.5, 1e-9);
}

// Two tables side by side under the gantry: where the spot starts decides the table,
// and the table's own Y motor gives the vector's Y.
TEST_F(MachineTest, ASecondPlatformTakesTheSpotsBeyondItsBeginAtItsOwnY) {
    machine.DefineAxis(4, 1000, 'Y', 1);
    machine.SetPosition(2, 5000);   // platform 1's table at Y 5 mm
    machine.SetPosition(4, 12000);  // platform 2's table at Y 12 mm
    machine.SetHeadLaser(1, true);
    machine.SetHeadPwm(1, true);
    struct Case {
        bool second;
        double stageX, galvoX;
        int platform;
        double y0;
    } cases[] = {
        {false, 300, 0, 1, 5},  // one platform: everything on platform 1
        {true, 100, 0, 1, 5},
        {true, 300, 0, 2, 12},
        {true, 195, 10, 2, 12},  // the galvo carries the spot over the begin
        {true, 205, -10, 1, 5},
    };
    for (const Case& c : cases) {
        // Motor number 0 takes the second platform away again, which lets one loop cover both
        // setups.
        ASSERT_TRUE(machine.SetSecondPlatform(c.second ? 4 : 0, 200));
        machine.SetPosition(1, c.stageX * 1000);
        // With the laser off the head goes to the start point without leaving a vector. The stage
        // and galvo X add up to the spot that is tested against the begin at 200: 195 + 10 = 205
        // is on platform 2, 205 - 10 = 195 on platform 1.
        machine.SetHeadLaser(1, false);
        machine.MoveHead(1, c.galvoX, 0, 500);
        machine.SetHeadLaser(1, true);
        machine.ClearMarked();
        machine.MoveHead(1, c.galvoX, 2, 500);
        const auto marked = machine.Marked();
        ASSERT_EQ(marked.size(), 1u);
        EXPECT_EQ(marked[0].platform, c.platform) << c.stageX << " " << c.galvoX;
        EXPECT_DOUBLE_EQ(marked[0].x0, c.stageX + c.galvoX);
        EXPECT_DOUBLE_EQ(marked[0].y0, c.y0);
        EXPECT_DOUBLE_EQ(marked[0].y1, c.y0 + 2);
        EXPECT_EQ(machine.PlatformAt(c.stageX + c.galvoX), c.platform);
    }
    EXPECT_FALSE(machine.SetSecondPlatform(2, 200)) << "the gantry's own Y is platform 1's";
    EXPECT_FALSE(machine.SetSecondPlatform(17, 200));
}

TEST(MachineDescription, TheSecondPlatformIsReadAndABadOneChangesNothing) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("machine_platform2_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    Machine machine;
    // Each call replaces the whole file. The temporary stream is closed at the end of its
    // statement, so the text is on disk before the path is returned to LoadDescription.
    const auto write = [&](const char* text) {
        std::ofstream(dir / "SimMachine.ini") << text;
        return dir / "SimMachine.ini";
    };
    std::string error;
    ASSERT_TRUE(machine.LoadDescription(write("[Platform2]\nYMotor=4\nBeginX=250.5\n"), &error)) << error;
    // The begin belongs to the second platform: 250.5 itself is already on it.
    EXPECT_EQ(machine.PlatformAt(250.4), 1);
    EXPECT_EQ(machine.PlatformAt(250.5), 2);
    // Three faults: a motor that is platform 1's own Y, a missing begin and a motor number that is
    // not whole. Each has to be refused with an error naming the section.
    for (const char* bad : {"[Motor1]\nHomeSwitch=7\n[Platform2]\nYMotor=2\nBeginX=1\n",
                            "[Motor1]\nHomeSwitch=7\n[Platform2]\nYMotor=4\n",
                            "[Motor1]\nHomeSwitch=7\n[Platform2]\nYMotor=4.5\nBeginX=1\n"}) {
        EXPECT_FALSE(machine.LoadDescription(write(bad), &error)) << bad;
        EXPECT_NE(error.find("[Platform2]"), std::string::npos) << error;
        EXPECT_EQ(machine.PlatformAt(300), 2) << "the second platform stays: " << bad;
    }
    ASSERT_TRUE(machine.LoadDescription(write("[Motor1]\nHomeSwitch=0\n"), &error)) << error;
    EXPECT_EQ(machine.PlatformAt(300), 1) << "a description without it has one platform";
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace platform::machine
