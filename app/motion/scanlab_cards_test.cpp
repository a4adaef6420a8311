/*
 * Runs the RTC4 and RTC5 card classes against the simulated card libraries and checks return
 * values, positions in bits, analog outputs and the marks recorded by the machine. The fixture
 * resets the machine and both libraries and writes a stand-by correction file, because opening a
 * card fails without one. MarkSquare takes a card through the whole order of calls, from the
 * record, opening, mark parameters and timing to the list and its execution; ExpectSquare then
 * checks the result. The conversion tests need only SetPara and never open the card.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/motion/scanlab_rtc4.h"
#include "app/motion/scanlab_rtc5.h"
#include "platform/core/clock.h"
#include "platform/machine/machine.h"
#include "platform/rtc4/rtc4.h"
#include "platform/rtc5/rtc5.h"

namespace {

using platform::machine::Machine;

class ScanlabTest : public ::testing::Test {
protected:
    void SetUp() override {
        Machine::Instance().Reset();
        platform::rtc4::Reset();
        platform::rtc5::Reset();
        // The process id in the name keeps test processes that run at the same time out of each
        // other's folder.
        dir = std::filesystem::temp_directory_path() / ("cv_scanlab_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        corFile = (dir / "StdCor.ctb").string();
        std::ofstream(corFile) << "simulated correction table";
        para.bitsPerMm = 1000;
        para.corFile = corFile;
        para.jumpSpeed = 2000;
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
        Machine::Instance().Reset();
    }

    // The card marks a 10 mm square about the field centre at 150 mm/s with the laser
    // timing of 20 kHz and a pulse of 12.5 µs; the stage stands at (100, 50).
    template <class Card>
    void MarkSquare(Card& card, double calibration) {
        // Axis positions are set in counts, 1000 to the mm, so the stage stands at 100 mm and 50
        // mm.
        Machine::Instance().SetPosition(1, 100 * 1000);
        Machine::Instance().SetPosition(2, 50 * 1000);
        ASSERT_EQ(card.SetPara(&para), 1);
        ASSERT_EQ(card.InitAndOpen(), 1);
        TScanMarkPara mark;
        // With a calibration of 1000 bits per mm this is 150 bits per ms, which is 0.15 mm per ms
        // or 150 mm/s.
        mark.markSpeed = 150.0 * calibration / 1000.0;  // bits per ms
        mark.jumpSpeed = 2000;
        ASSERT_EQ(card.SetMarkPara(mark), 1);
        card.SetLaserTiming(25, 12.5, 12.5, 0, 0);  // 20 kHz, 12.5 µs of 50 µs
        Machine::Instance().SetActiveLayer(9);
        // The gate has to be open before the list runs, otherwise its marks are not recorded.
        ASSERT_EQ(card.LaserOn(), 1);
        ASSERT_EQ(card.BeginList(1), 1);
        card.JumpTo(-5, -5);
        card.MarkTo(5, -5);
        card.MarkTo(5, 5);
        card.MarkTo(-5, 5);
        card.MarkTo(-5, -5);
        card.EndList();
        EXPECT_TRUE(Machine::Instance().Marked().empty()) << "nothing marks before the list runs";
        // EndList only closes the list; Execute starts it. The 40 mm of marks take about 267 ms at
        // 150 mm/s, well within the 100 polls of 10 ms that follow.
        card.Execute();
        EXPECT_NE(card.GetBusy(nullptr, nullptr, nullptr), 0) << "the list takes time";
        for (int i = 0; i < 100 && card.GetBusy(nullptr, nullptr, nullptr); ++i) clock.SleepMs(10);
        EXPECT_EQ(card.GetBusy(nullptr, nullptr, nullptr), 0);
    }

    void ExpectSquare(double frequency, double duty) {
        const auto marked = Machine::Instance().Marked();
        ASSERT_EQ(marked.size(), 4u);
        const double corners[5][2] = {{95, 45}, {105, 45}, {105, 55}, {95, 55}, {95, 45}};
        for (size_t i = 0; i < 4; ++i) {
            // The tolerance of 0.002 mm is two bits at 1000 bits per mm. It covers the truncation
            // of negative values, where -5 mm becomes -4999 bits and lands 0.001 mm off.
            EXPECT_NEAR(marked[i].x0, corners[i][0], 2e-3) << i;
            EXPECT_NEAR(marked[i].y0, corners[i][1], 2e-3) << i;
            EXPECT_NEAR(marked[i].x1, corners[i + 1][0], 2e-3) << i;
            EXPECT_NEAR(marked[i].y1, corners[i + 1][1], 2e-3) << i;
            EXPECT_EQ(marked[i].layer, 9);
            EXPECT_NEAR(marked[i].speed, 150, 1e-9);
            EXPECT_NEAR(marked[i].laser.frequencyHz, frequency, 1e-6);
            EXPECT_NEAR(marked[i].laser.dutyPercent, duty, 1e-6);
            EXPECT_TRUE(marked[i].laser.gateOpen);
        }
    }

    // Declared before the ScopedClock that refers to it, because members are built in this order.
    platform::VirtualClock clock{1000};
    platform::ScopedClock installed{clock};
    std::filesystem::path dir;
    std::string corFile;
    THurryScanPara para;
};

TEST_F(ScanlabTest, Rtc4CardMarksASquareInMachineCoordinates) {
    // The simulated library gets the same scale as the record, so that the bits sent by the card
    // turn back into the same millimetres. It is set here because SetUp has just reset the
    // library.
    platform::rtc4::SetBitsPerMm(1000);
    MCC_SCANLAB_HURRYSCAN card;
    MarkSquare(card, 1000);
    ExpectSquare(20000, 25);
    EXPECT_STREQ(card.GetName(), "MCC_SCANLAB_HURRYSCAN");
}

TEST_F(ScanlabTest, Rtc4VariantSwitchesTheLaserSignalsAndKeepsTheName) {
    platform::rtc4::SetBitsPerMm(1000);
    MCC_SCANLAB_HURRYSCAN2 card;
    MarkSquare(card, 1000);
    ExpectSquare(20000, 25);
    // Both RTC4 classes report the same name, so the name cannot tell them apart.
    EXPECT_STREQ(card.GetName(), "MCC_SCANLAB_HURRYSCAN");
    EXPECT_EQ(platform::rtc4::LaserMode(), 1u);
    card.LaserOff();
    EXPECT_FALSE(platform::rtc4::LaserEnabled());
    card.LaserGateOn(0);
    EXPECT_FALSE(platform::rtc4::LaserEnabled()) << "the gate operations do nothing on this card";
}

TEST_F(ScanlabTest, Rtc5CardMarksASquareInMachineCoordinates) {
    platform::rtc5::SetBitsPerMm(1000);
    MCC_SCANLAB_HURRYSCAN_RTC5 card;
    MarkSquare(card, 1000);
    // The RTC5 card's own pulse is half the half period whatever the width asked for;
    // the width reaches the laser through the analog outputs: 12.5 of 50 µs is a
    // quarter of 4095.
    ExpectSquare(20000, 25);
    // 12.5 / 50 x 4095 is 1023.75, cut to 1023.
    EXPECT_EQ(platform::rtc5::AnalogOutput(1), 1023u);
    EXPECT_TRUE(platform::rtc5::Initialised());
}

TEST_F(ScanlabTest, LaserOffBeforeTheListMarksNothing) {
    platform::rtc4::SetBitsPerMm(1000);
    MCC_SCANLAB_HURRYSCAN card;
    ASSERT_EQ(card.SetPara(&para), 1);
    ASSERT_EQ(card.InitAndOpen(), 1);
    EXPECT_EQ(platform::rtc4::AnalogOutput(1), 512u) << "open closes the gate";
    // LaserOn is not called after the open, so the list runs its mark with the gate closed and the
    // machine records nothing.
    card.BeginList(0);
    card.MarkTo(1, 1);
    card.EndList();
    card.Execute();
    EXPECT_TRUE(Machine::Instance().Marked().empty());
}

TEST_F(ScanlabTest, Rtc4FieldEdgesAndConversions) {
    para.bitsPerMm = 860;
    MCC_SCANLAB_HURRYSCAN card;
    ASSERT_EQ(card.SetPara(&para), 1);
    int x = 0, y = 0;
    // The return value 0 does not mean that nothing happened: the position still moves to the
    // nearest edge of the field.
    EXPECT_EQ(card.JumpTo(40, 0), 0) << "40 mm is 34400 bits";
    card.LastPosition(x, y);
    EXPECT_EQ(x, 32767);
    EXPECT_EQ(card.MarkTo(-100, -100), 0);
    card.LastPosition(x, y);
    EXPECT_EQ(y, -32768) << "a mark below the field jumps to the bottom edge";
    EXPECT_EQ(x, -32768);
    // Each axis is limited on its own: x reaches 0 as asked while y stays at the edge, and the
    // call still returns 0.
    EXPECT_EQ(card.MarkTo(0, -100), 0);
    card.LastPosition(x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, -32768);
    EXPECT_EQ(card.JumpTo(-1.7 / 860, 0), 1);
    card.LastPosition(x, y);
    EXPECT_EQ(x, -1) << "-1.7 bits + 0.5 truncates toward zero";
    EXPECT_TRUE(card.IsInField(32767.0 / 860));
    EXPECT_FALSE(card.IsInField(32768.0 / 860));
    // Refused are channel 3 and the value 11; the largest accepted value here, 10, gives the
    // output 1023. ReadAnalog returns the value as it was passed in, not the converted one.
    EXPECT_EQ(card.WriteAnalog(3, 5), 0);
    EXPECT_EQ(card.WriteAnalog(1, 11), 0);
    EXPECT_EQ(card.WriteAnalog(2, 10), 1);
    EXPECT_EQ(platform::rtc4::AnalogOutput(2), 1023u);
    EXPECT_EQ(card.ReadAnalog(2), 10);
    EXPECT_EQ(card.ReadAnalog(3), -1);
}

TEST_F(ScanlabTest, ArcsAreLimitedToAFullTurn) {
    para.bitsPerMm = 1000;
    MCC_SCANLAB_HURRYSCAN card;
    ASSERT_EQ(card.SetPara(&para), 1);
    card.JumpTo(5, 0);
    // An unlimited 400 degrees would end 40 degrees past the start, at x of about 3830 bits; the
    // limited turn ends where it began.
    EXPECT_EQ(card.ArcTo(0, 0, 400), 1);
    int x = 0, y = 0;
    card.LastPosition(x, y);
    EXPECT_EQ(x, 5000) << "400 degrees draws 360";
    EXPECT_EQ(y, 0);
    EXPECT_EQ(card.ArcTo(0, 0, 90), 1);
    card.LastPosition(x, y);
    EXPECT_EQ(x, 0);
    // A positive angle turns clockwise; -5000 + 0.5 truncates toward zero.
    EXPECT_EQ(y, -4999);
    const int before = card.GetLineCount();
    // A centre at 40 mm is 40000 bits, beyond 32767. Unlike a jump target it is not moved to the
    // edge: the arc is refused as a whole.
    EXPECT_EQ(card.ArcTo(40, 0, 90), 0) << "a centre outside the field";
    EXPECT_EQ(card.GetLineCount(), before) << "a refused arc makes no entry";
}

TEST_F(ScanlabTest, MatrixAndOffsetAreLimited) {
    para.bitsPerMm = 1000;
    MCC_SCANLAB_HURRYSCAN card;
    ASSERT_EQ(card.SetPara(&para), 1);
    EXPECT_EQ(card.SetMatrix(1, 0, 0, 1, 0), 1);
    // An element above 100 makes the call return 0, and so does an offset of 50 mm, which is 50000
    // bits and outside the field.
    EXPECT_EQ(card.SetMatrix(101, 0, 0, 1, 0), 0);
    EXPECT_EQ(card.SetOffset(1, 1, 0), 1);
    EXPECT_EQ(card.SetOffset(50, 1, 0), 0);
    TQorScanPara wrongKind;
    EXPECT_EQ(card.SetPara(&wrongKind), 0);
    EXPECT_EQ(card.Para().bitsPerMm, 1000u) << "a refused record changes nothing";
}

// One bit per mm makes the arguments equal to bits. Both -524288 and +524288 count as inside, and
// the first value beyond is refused.
TEST_F(ScanlabTest, Rtc5FieldIsTwentyBitsBothEndsIncluded) {
    para.bitsPerMm = 1;
    MCC_SCANLAB_HURRYSCAN_RTC5 card;
    ASSERT_EQ(card.SetPara(&para), 1);
    EXPECT_TRUE(card.IsInField(524288));
    EXPECT_FALSE(card.IsInField(524289));
    EXPECT_TRUE(card.IsInField(-524288));
    EXPECT_EQ(card.JumpTo(524288, 0), 1);
    EXPECT_EQ(card.JumpTo(524289, 0), 0);
}

TEST_F(ScanlabTest, Rtc5DutyFollowsTheAnalogLevel) {
    MCC_SCANLAB_HURRYSCAN_RTC5 card;
    ASSERT_EQ(card.SetPara(&para), 1);
    card.Init();
    EXPECT_DOUBLE_EQ(card.SetLaserTiming(25, 10, 10, 0, 0), 20000);
    // 10 of 50 µs is a fifth of 4095, so 819 on both outputs. After level 5 is set on channel 1,
    // half of that, 409.5, is cut to 409.
    EXPECT_EQ(platform::rtc5::AnalogOutput(1), 819u);
    EXPECT_EQ(platform::rtc5::AnalogOutput(2), 819u);
    card.WriteAnalog(1, 5);
    card.SetLaserTiming(25, 10, 10, 0, 0);
    EXPECT_EQ(platform::rtc5::AnalogOutput(1), 409u);
    int f = 0, p1 = 0, p2 = 0;
    card.GetLaserTiming(&f, &p1, &p2);
    // The timing read back is the one asked for, 20000 Hz and 10 µs; the lowered analog level does
    // not change it.
    EXPECT_EQ(f, 20000);
    EXPECT_EQ(p1, 10);
}

TEST_F(ScanlabTest, Rtc5ListsAndInit) {
    MCC_SCANLAB_HURRYSCAN_RTC5 card;
    ASSERT_EQ(card.SetPara(&para), 1);
    // Without a card Init prints the error and still returns 1, so its return value cannot be used
    // to detect a missing card. The count is put back to 1 before the real start.
    platform::rtc5::SetCardCount(0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(card.Init(), 1) << "init never fails";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Initializing the DLL: Error 1 detected\n");
    platform::rtc5::SetCardCount(1);
    ASSERT_EQ(card.Init(), 1);
    ASSERT_EQ(card.Open(), 1);
    card.BeginList(0);
    card.JumpTo(1, 1);
    // The entry count is one more than the jumps: one jump gives 2, and two jumps give 3 after the
    // next BeginList, which starts the count again.
    EXPECT_EQ(platform::rtc5::ListEntries(2), 2) << "mode 0 loads list 2";
    card.EndList();
    card.BeginList(1);
    card.JumpTo(1, 1);
    card.JumpTo(2, 2);
    EXPECT_EQ(platform::rtc5::ListEntries(2), 3) << "mode 1 loads list 3, the second list's memory";
    EXPECT_EQ(card.GetLineCount(), 3);
}

TEST_F(ScanlabTest, MissingCorrectionFileFailsTheOpen) {
    para.corFile = (dir / "missing.ctb").string();
    MCC_SCANLAB_HURRYSCAN rtc4;
    // SetPara accepts the name of a file that does not exist; the failure shows only when the card
    // is opened.
    ASSERT_EQ(rtc4.SetPara(&para), 1);
    EXPECT_EQ(rtc4.InitAndOpen(), 0);
    MCC_SCANLAB_HURRYSCAN_RTC5 rtc5;
    ASSERT_EQ(rtc5.SetPara(&para), 1);
    EXPECT_EQ(rtc5.InitAndOpen(), 0);
}

}  // namespace
