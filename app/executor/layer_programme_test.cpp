// The programme of a layer and its helpers: the power map lookup, the laser timing
// lines, the cleaning pass, the Z levels of a layer, the card's status reply, the block
// tests and the field-correction lines.
#include <gtest/gtest.h>

#include <cmath>

#include "app/cam/block.h"
#include "app/cam/block_data.h"
#include "app/cam/cam_test_util.h"
#include "app/cam/drill.h"
#include "app/cam/projection.h"
#include "app/devices/laser.h"
#include "app/executor/cutter.h"
#include "app/executor/executor_test_util.h"
#include "app/executor/executor_utils.h"
#include "platform/core/clock.h"

namespace {

using executor_test::RecordingHost;
using executor_test::RecordingScanner;
using executor_test::ScriptedMcc;
using executor_test::StoreFixture;

/// A laser that records what it is given.
class RecordingLaser : public XILaser {
public:
    // The three return values of 1 read as success, so nothing in these tests takes the laser for
    // absent.
    int Init() override { return 1; }
    int Open() override { return 1; }
    int Close() override { return 1; }
    void Attach(const TRS232Para&) override {}
    XIRS232* GetLink() override { return nullptr; }
    // Each setter adds a tagged text to one shared list, so a test can compare the order of the
    // calls as well as their values. SetPower(40) becomes "P40", since %g drops trailing zeros.
    int SetFrequency(int hz) override { return calls.push_back(platform::FormatC("F%d", hz)), 1; }
    int SetPower(double p) override { return calls.push_back(platform::FormatC("P%g", p)), 1; }
    std::vector<std::string> calls;
};

// Fixture with a cutter whose scanner, laser and motion controller are recording doubles. Tests
// change the layer table or the store, call one step of the cutter, and then compare what the
// doubles recorded.
class LayerProgramme : public ::testing::Test, public StoreFixture {
protected:
    // The cutter takes ownership of the three doubles. Each raw pointer is taken before the move,
    // because the unique_ptr is empty afterwards.
    void SetUp() override {
        cutter = std::make_unique<DVCutter>(*store);
        auto recording = std::make_unique<RecordingScanner>();
        scanner = recording.get();
        cutter->SetScanner(std::move(recording));
        auto l = std::make_unique<RecordingLaser>();
        laser = l.get();
        cutter->SetLaser(std::move(l));
        auto m = std::make_unique<ScriptedMcc>();
        mcc = m.get();
        cutter->SetMotionController(std::move(m));
        cutter->SetHost(&host);
        store->GlobalPara.Info.NoUseAxisZ = 1;
        // All layers start out equal, so a difference in a result comes from what the test itself
        // changes. Layer code 8 reads layers[1], 9 reads layers[2] and 10 reads layers[3].
        for (TLayerCutPara& e : layers) {
            e.MarkSpeed = 500;
            e.RepeatCnt = 1;
            e.TurnCnt = 1;
            e.Power = 40;
            e.Freq = 50000;
        }
        cutter->SetCutParameters(layers);
    }
    void TearDown() override {
        // The cutter goes first, so that anything its destruction logs still finds the logger. The
        // raw pointers to the doubles dangle from here on.
        cutter.reset();
        CLogger::DestroyInstance();
    }
    // Layer code and vertices are set before the drill is attached, so the block receives it
    // complete.
    void AddDrill(DVBlock& block, DVVertexList list, int layer) {
        Handle(DVDrill) d = new DVDrill();
        d->m_nLayerId = layer;
        d->m_seqVertex = list;
        AttachDrillToBlock(d, block);
    }
    // A row takes 30 slots, the first 15 for output 1 and the next 15 for output 2. The last
    // entries of row 0 are 100 - 140 = -40 and 50 - 70 = -20, which makes even small negative
    // powers valid lookups.
    void SetPowerMap() {
        // Row 0: output 1 falls from 100 % in steps of 10, output 2 from 50 % in steps of 5.
        for (int n = 0; n < 15; ++n) {
            store->PowerMapTables.MapPower[n] = 100 - 10 * n;
            store->PowerMapTables.Analog[n] = 5 - 0.25 * n;
            store->PowerMapTables.MapPower[15 + n] = 50 - 5 * n;
            store->PowerMapTables.Analog[15 + n] = 2 - 0.1 * n;
        }
        // Row 4 starts at 4 * 30 = 120.
        store->PowerMapTables.MapPower[120] = 60;  // row 4, first entry
        store->PowerMapTables.Analog[120] = 3.5;
    }

    // Declaration order matters: the clock must exist before the guard that installs it, and both
    // outlive the cutter because members are destroyed in reverse. The same holds for the host,
    // which the cutter keeps by address.
    platform::VirtualClock clock{1000};
    platform::ScopedClock installed{clock};
    RecordingHost host;
    std::unique_ptr<DVCutter> cutter;
    // Views into objects the cutter owns, usable only between SetUp and TearDown.
    RecordingScanner* scanner = nullptr;
    RecordingLaser* laser = nullptr;
    ScriptedMcc* mcc = nullptr;
    TLayerCutTable layers{};
};

TEST_F(LayerProgramme, PowerMapLookupFindsTheEntryOfThePower) {
    SetPowerMap();
    struct Case {
        int kHz;
        double power1, power2;
        double analog1, analog2;
    };
    // An entry covers powers from its own breakpoint up to the one before it: 90 gives entry 1 (5
    // - 0.25 = 4.75), while 89.99 already gives entry 2 (5 - 0.5 = 4.5). The first entry alone
    // also takes powers up to 0.1 below its breakpoint, which is why 99.95 still gives 5.
    const Case cases[] = {
        {50, 100, 50, 5, 2},
        {50, 99.95, 49.95, 5, 2},  // just below the first breakpoint: still the first entry
        {50, 90, 45, 4.75, 1.9},   // on a breakpoint: the entry it is the lower bound of
        {50, 89.99, 44.99, 4.5, 1.8},
        {50, 150, 80, 5, 2},       // above every breakpoint
        {500, 60, 30, 4, 1.6},
        {0, 60, 0, 3.5, 0},        // 0 kHz and below use row 4
        {2001, 59.95, 0, 3.5, 0},
        {501, 60, 30, 0, 0},       // row 1 holds zeros: every power from -0.1 up is its first entry
        {50, -50, -30, -1, -1},    // below the last breakpoint: both keep their values
    };
    for (const Case& c : cases) {
        // No table entry holds -1, so the last case can tell an output left alone from one set to
        // 0.
        double a1 = -1, a2 = -1;
        cutter->LookupPowerMap(c.kHz, c.power1, c.power2, &a1, &a2);
        EXPECT_DOUBLE_EQ(a1, c.analog1) << c.kHz << " kHz, " << c.power1;
        EXPECT_DOUBLE_EQ(a2, c.analog2) << c.kHz << " kHz, " << c.power2;
    }
}

// Stage 0 checks the cap on the on-time and stage 1 the offset that Value3 takes from both powers.
TEST_F(LayerProgramme, LaserTimingLinesOfADynamicEntry) {
    SetPowerMap();
    TDynamicCutPara record;
    record.Name = "two stages";
    record.Freq[0] = 1000;  // 1000 µs period: the on-time is held at 100 µs
    record.Duty[0] = 50;
    record.Value1[0] = 100;
    record.Value2[0] = 50;
    record.Freq[1] = 500000;  // 2 µs period, 25 %
    record.Duty[1] = 25;
    record.Value1[1] = 100;
    record.Value2[1] = 60;
    record.Value3[1] = 10;
    // The length is passed because the literal holds NUL characters, at which the one-argument
    // constructor would stop.
    std::string bytes("1\0\0", 3);
    record.Write(bytes);
    ASSERT_EQ(store->DynamicCutParaList.LoadFromBytes(bytes), 1);
    // The cap of 4 lies below what output 1 looks up (5 V) and above output 2 (2 V), so it shows
    // in the M13 line alone.
    Dev().MaxAnalogVolt = 4;

    cutter->SendLayerLaserTiming(0, 0);
    EXPECT_EQ(scanner->Only({"SendLine"}),
              (std::vector<std::string>{"SendLine(G12X100Y900)", "SendLine(M13D4.0000)", "SendLine(M14D2.0000)"}))
        << "5 V is held at MaxAnalogVolt";
    scanner->calls.clear();
    // The period is 1e6 / 500000 = 2 µs and 25 % of it is 0.5, which leaves 1.5. Powers 100 and 60
    // less 10 give 90 and 50; 90 looks up 4.75 V and is held at 4 as well.
    cutter->SendLayerLaserTiming(1, 1);
    EXPECT_EQ(scanner->Only({"SendLine"}),
              (std::vector<std::string>{"SendLine(G12X0.5Y1.5)", "SendLine(M13D4.0000)", "SendLine(M14D2.0000)"}))
        << "500 kHz uses row 0 with the offset taken off (90 %, 50 %)";
}

// The same closed square is cleaned with both laser types, then an open line, then two cases with
// nothing to do.
TEST_F(LayerProgramme, CleaningPassLinesByLaserType) {
    DVBlock block;
    AddDrill(block, Square(0, 0, 1), 8);
    store->GlobalPara.Info.UseCleanCut = 1;
    store->GlobalPara.Info.ClearRepeatCount = 2;
    store->GlobalPara.Info.ClearMarkSpeed = 300;
    store->GlobalPara.Info.ClearPower = 30;

    EXPECT_EQ(cutter->CleanCutLayer(block, nullptr, 8, 1), 1);
    EXPECT_EQ(scanner->Only({"SendLine(G1"}), (std::vector<std::string>{"SendLine(G12X8Y12)"}))
        << "LaserType 0: 40 % of a 20 µs period";
    EXPECT_EQ(scanner->Count("SendLine(M13D"), 1);
    EXPECT_EQ(scanner->Count("JumpTo"), 1) << "a closed drill's second pass goes on without a jump";
    // Four sides times ClearRepeatCount 2 give eight marks.
    EXPECT_EQ(scanner->Count("MarkTo"), 8);
    ASSERT_FALSE(scanner->marks.empty());
    EXPECT_DOUBLE_EQ(scanner->marks.back().markSpeed, 300);

    scanner->calls.clear();
    store->GlobalPara.Info.LaserType = 1;
    // The period is now 10 µs and the 3/7 split follows ClearPower 30. With LaserType 0 the split
    // followed the layer's own Power 40.
    layers[1].Freq = 100000;
    cutter->SetCutParameters(layers);
    cutter->CleanCutLayer(block, nullptr, 8, 1);
    EXPECT_EQ(scanner->Only({"SendLine(G1"}),
              (std::vector<std::string>{"SendLine(G12X3Y7)", "SendLine(G13X3Y7)"}));
    EXPECT_EQ(scanner->Count("SendLine(M13D"), 0) << "no analog lines with LaserType 1";

    DVBlock open;
    AddDrill(open, MakeList({{0, 0}, {1, 0}}), 8);
    scanner->calls.clear();
    cutter->CleanCutLayer(open, nullptr, 8, 1);
    EXPECT_EQ(scanner->Count("JumpTo"), 2) << "an open drill jumps before each pass";

    // Count 0 asks for no pass on a layer that has a drill; count 2 asks for passes on layer 9,
    // which has none. Both report success without touching the scanner.
    for (int count : {0, 2}) {
        store->GlobalPara.Info.ClearRepeatCount = count;
        scanner->calls.clear();
        EXPECT_EQ(cutter->CleanCutLayer(block, nullptr, count ? 9 : 8, 1), 1);
        EXPECT_TRUE(scanner->calls.empty()) << "nothing to clean: " << count;
    }
}

TEST_F(LayerProgramme, PlatformMovePassesSplitTheRepeats) {
    DVBlock block;
    AddDrill(block, MakeList({{0, 0}, {1, 0}}), 8);
    // Gives the number of marks in each list, in order. rfind(x, 0) == 0 is a test for a prefix,
    // and marks made before the first list are not counted.
    const auto listsOfMarks = [this] {
        std::vector<int> marks;
        for (const std::string& c : scanner->calls) {
            if (c.rfind("BeginList", 0) == 0) marks.push_back(0);
            if (c.rfind("MarkTo", 0) == 0 && !marks.empty()) ++marks.back();
        }
        return marks;
    };
    layers[1].EnablePlatformMove = 1;
    layers[1].CountForPlatformMove = 2;
    layers[1].RepeatCnt = 5;
    cutter->SetCutParameters(layers);
    EXPECT_EQ(cutter->ProcessBlockLayer(nullptr, block, 8), 1);
    // Five repeats of a one-segment drill, two to a list, leave one repeat for the last list.
    EXPECT_EQ(listsOfMarks(), (std::vector<int>{2, 2, 1}));

    // Cold cutting splits the turns; each list gets all repeats.
    scanner->calls.clear();
    layers[1].EnablePlatformMove = 0;
    layers[1].ColdCut = 1;
    layers[1].RepeatCnt = 2;
    layers[1].TurnCnt = 5;
    cutter->SetCutParameters(layers);
    EXPECT_EQ(cutter->ProcessBlockLayer(nullptr, block, 8), 1);
    // Five turns split into 2, 2 and 1, and each turn marks the line twice, which gives 4, 4 and
    // 2.
    EXPECT_EQ(listsOfMarks(), (std::vector<int>{4, 4, 2}));

    scanner->calls.clear();
    layers[1].CountForPlatformMove = 0;
    cutter->SetCutParameters(layers);
    // The result is still 1, so the caller can't tell from it that nothing was cut.
    EXPECT_EQ(cutter->ProcessBlockLayer(nullptr, block, 8), 1);
    EXPECT_TRUE(listsOfMarks().empty()) << "cold cutting with no count per move cuts nothing";
}

TEST_F(LayerProgramme, LaserSettingsFollowTheLayerCode) {
    DVBlock block;
    AddDrill(block, MakeList({{0, 0}, {1, 0}}), 8);
    AddDrill(block, MakeList({{0, 1}, {1, 1}}), 9);
    // With equal values in both layers, a resend can only come from the change of layer code.
    layers[2] = layers[1];  // the same laser values on another layer
    cutter->SetCutParameters(layers);
    // The executor starts with layer code 8 as the last one sent.
    ASSERT_EQ(cutter->ProcessBlockLayer(nullptr, block, 8), 1);
    EXPECT_TRUE(laser->calls.empty());
    ASSERT_EQ(cutter->ProcessBlockLayer(nullptr, block, 9), 1);
    ASSERT_EQ(cutter->ProcessBlockLayer(nullptr, block, 9), 1);
    ASSERT_EQ(cutter->ProcessBlockLayer(nullptr, block, 8), 1);
    // The calls run 8, 9, 9, 8. The first 8 matches the starting code and the second 9 repeats the
    // one before, so only two calls send a pair.
    EXPECT_EQ(laser->calls, (std::vector<std::string>{"F50000", "P40", "F50000", "P40"}))
        << "sent again on a change of layer with the same values, not for the same layer";
    // Layer 10 has no drill at this point. The test must come before the AddDrill below, which
    // gives it one.
    EXPECT_EQ(cutter->ProcessBlockLayer(nullptr, block, 10), 1) << "a layer without drills is skipped";
    EXPECT_EQ(laser->calls.size(), 4u);

    // The mark parameters of the layer, with the power turned over.
    store->ControlPara.Info.PowerTurnOver = 1;
    layers[3] = layers[1];
    layers[3].JumpSpeed = 3000;
    layers[3].PolygonDelay = 7;
    cutter->SetCutParameters(layers);
    AddDrill(block, MakeList({{0, 2}, {1, 2}}), 10);
    ASSERT_EQ(cutter->ProcessBlockLayer(nullptr, block, 10), 1);
    // Turned over, a power of 40 is sent as 100 - 40 = 60.
    EXPECT_EQ(laser->calls.back(), "P60");
    EXPECT_DOUBLE_EQ(cutter->LayerMarkPara().jumpSpeed, 3000);
    EXPECT_EQ(cutter->LayerMarkPara().polygonDelay, 7u);

    scanner->refuseMarkPara = true;
    EXPECT_EQ(cutter->ProcessBlockLayer(nullptr, block, 8), 0) << "a refused mark parameter set ends the job";
}

// The second field tells busy (B) from idle (I), the third is the position and the last tells
// running (R) from stopped (S).
TEST_F(LayerProgramme, CardStatusFromItsReply) {
    struct Case {
        const char* reply;
        int busy, position, running;
    };
    const Case cases[] = {
        {"0,I,120,0,R", 0, 120, 1},
        {"0,B,7,0,S", 1, 7, 0},
        {"0,I", 1, -1, -1},  // fewer than two commas: busy
        {"", 1, -1, -1},
    };
    for (const Case& c : cases) {
        mcc->Reply("PR", {c.reply});
        // Both start at -1 so that a short reply, which must leave them untouched, shows in the
        // comparison.
        int position = -1, running = -1;
        EXPECT_EQ(cutter->QueryProgramStatus(&position, &running), c.busy) << c.reply;
        EXPECT_EQ(position, c.position) << c.reply;
        EXPECT_EQ(running, c.running) << c.reply;
    }
}

TEST_F(LayerProgramme, LayerCodesProgressAndBlockTests) {
    // A code is the index plus 8, held between 8 and 20: -1 is raised to 8, and 13 would be 21 but
    // stays at 20.
    const std::pair<int, int> codes[] = {{-1, 8}, {0, 8}, {11, 19}, {12, 20}, {13, 20}};
    for (const auto& [index, code] : codes) EXPECT_EQ(LayerCodeOfIndex(index), code) << index;

    TJobProgress progress;
    // Both error flags are set beforehand, because Start clears one of them and keeps the other.
    progress.dataError = 1;
    progress.jumpError = 1;
    // Totals of 0 are raised to 1.
    progress.Start(0, 0, 0);
    EXPECT_EQ(progress.blocksTotal, 1);
    EXPECT_EQ(progress.drillsTotal, 1);
    EXPECT_EQ(progress.unitsTotal, 1);
    EXPECT_EQ(progress.running, 1);
    EXPECT_EQ(progress.jumpError, 0);
    EXPECT_EQ(progress.dataError, 1) << "the data error stays";

    DVBlock empty;
    // A block without drills answers yes for whatever layer is asked, but leaves the last layer
    // code at its starting value.
    EXPECT_EQ(cutter->BlockHasLayer(empty, 12), 1);
    EXPECT_EQ(cutter->LastLayerCode(), 8) << "an empty block records no layer";
    DVBlock block;
    AddDrill(block, MakeList({{0, 0}, {1, 0}}), 11);
    EXPECT_EQ(cutter->BlockHasLayer(block, 12), 0);
    EXPECT_EQ(cutter->BlockHasLayer(block, 11), 1);
    EXPECT_EQ(cutter->LastLayerCode(), 11);
}

TEST_F(LayerProgramme, FieldCorrectionLinesFromATransform) {
    CProjection identity;
    // Two points 10 apart, used as source in both halves and as target in the first, so the fit
    // must be the identity.
    const TPoint2d a[2] = {{0, 0}, {10, 0}};
    ASSERT_EQ(identity.Prepare(2, a, a, 0.002), 0);
    const TFieldMatrix m = SendHeadMatrixFromTransform(nullptr, identity, 1, false, false, false, 0, 0);
    EXPECT_NEAR(m.m11, 1, 1e-12);
    EXPECT_NEAR(m.m12, 0, 1e-12);
    EXPECT_NEAR(m.m21, 0, 1e-12);
    EXPECT_NEAR(m.m22, 1, 1e-12);
    EXPECT_NEAR(m.offsetX, 0, 1e-12);
    // The 30 characters cover the command, the head number and m11 with 16 decimals. The other
    // elements may carry rounding residue and are checked with a tolerance above.
    EXPECT_EQ(FieldCorrectionLine(2, m).substr(0, 30), "CSOL 2,MAT,1.0000000000000000,");

    CProjection turned;  // the x axis onto the y axis, twice as long
    const TPoint2d b[2] = {{0, 0}, {0, 20}};
    turned.m_nCalLocatorMode = 4;
    ASSERT_EQ(turned.Prepare(2, a, b, 0.002), 0);
    const TFieldMatrix t = SendHeadMatrixFromTransform(nullptr, turned, 1, false, false, false, 0, 0);
    // A quarter turn with scale 2 takes (10, 0) to (0, 20): y is m21 * 10 = 20, and m12 is its
    // negative.
    EXPECT_NEAR(t.m11, 0, 1e-9);
    EXPECT_NEAR(t.m12, -2, 1e-9);
    EXPECT_NEAR(t.m21, 2, 1e-9);
    EXPECT_NEAR(t.m22, 0, 1e-9);
    // The turn stays but the scale of 2 is dropped, so m12 goes from -2 to -1.
    const TFieldMatrix s = SendHeadMatrixFromTransform(nullptr, turned, 1, true, true, false, 0, 0);
    EXPECT_NEAR(s.m12, -1, 1e-9) << "automatic lines cutting in sections keep scale 1";
}

}  // namespace
