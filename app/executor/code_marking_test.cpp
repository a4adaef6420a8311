// The code-marking run against a recording scanner: texts placed beside their code,
// short arcs marked straight, full circles, the list's wrapped line counter and a fibre
// laser set inside the list.
#include <gtest/gtest.h>

#include <functional>

#include "app/cam/block.h"
#include "app/cam/cam_test_util.h"
#include "app/cam/drill.h"
#include "app/devices/laser.h"
#include "app/executor/cutter.h"
#include "app/executor/executor_test_util.h"
#include "app/shell/core/message_ids.h"
#include "platform/core/clock.h"

namespace {

using executor_test::InOrder;
using executor_test::RecordingHost;
using executor_test::RecordingScanner;
using executor_test::ScriptedStage;
using executor_test::StoreFixture;

class CodeHost : public RecordingHost {
public:
    std::vector<DVDrill*> CodeMarkContours(bool texts) override {
        std::vector<DVDrill*> out;
        for (auto& d : texts ? textList : codeList) out.push_back(d.get());
        return out;
    }
    std::vector<Handle(DVDrill)> codeList, textList;
};

/// A scanner whose busy polls report a line position per poll.
class LineScanner : public RecordingScanner {
public:
    int GetBusy(int* a, int* b, int* c) override {
        calls.push_back("GetBusy");
        // The card's current line comes in the first value, as the cards give it.
        if (b) *b = 0;
        if (c) *c = 0;
        if (positions.empty()) return 0;
        if (a) *a = positions.front();
        positions.erase(positions.begin());
        return 1;
    }
    void EndList() override {
        RecordingScanner::EndList();
        if (onEndList) onEndList();
    }
    std::vector<int> positions;
    std::function<void()> onEndList;
};

/// A fibre laser that writes its settings into the scanner's record, so their place
/// against the list shows.
class FiberLaser : public XILaser {
public:
    explicit FiberLaser(RecordingScanner& s) : scanner(s) {}
    const char* GetName() override { return "LASER_FIBER"; }
    int Init() override { return 1; }
    int Open() override { return 1; }
    int Close() override { return 1; }
    void Attach(const TRS232Para&) override {}
    XIRS232* GetLink() override { return nullptr; }
    int SetPower(double p) override { return scanner.calls.push_back(platform::FormatC("power %g", p)), 1; }
    int SetFrequency(int f) override { return scanner.calls.push_back(platform::FormatC("frequency %d", f)), 1; }
    int SetBurst(int n) override { return scanner.calls.push_back(platform::FormatC("burst %d", n)), 1; }
    RecordingScanner& scanner;
};

class CodeMarking : public ::testing::Test, public StoreFixture {
protected:
    void SetUp() override {
        cutter = std::make_unique<DVCutter>(*store);
        auto s = std::make_unique<LineScanner>();
        scanner = s.get();
        cutter->SetScanner(std::move(s));
        cutter->SetMotionController(std::make_unique<ScriptedStage>());
        cutter->SetHost(&host);
        layers[1].Freq = 40000;
        layers[1].Power = 30;
        layers[1].RepeatCnt = 1;
        cutter->SetCutParameters(layers);
        store->QRCodePara.Info.RepeatCnt = 1;
        store->QRCodePara.Info.QRCodeSize = 4;
        store->QRCodePara.Info.TextSize = 4;
        store->QRCodePara.Info.TextOffset = 1;
    }
    void TearDown() override {
        cutter.reset();
        CLogger::DestroyInstance();
    }
    static Handle(DVDrill) Contour(DVVertexList list, int layer = 8) {
        Handle(DVDrill) d = new DVDrill();
        d->m_nLayerId = layer;
        d->m_seqVertex = list;
        return d;
    }

    platform::VirtualClock clock{1000};
    platform::ScopedClock installed{clock};
    std::shared_ptr<CRecordingMessagePort> frame = std::make_shared<CRecordingMessagePort>();
    ScopedMessageWindow frameWindow{MessageWindow::MainFrame, frame};
    CodeHost host;
    std::unique_ptr<DVCutter> cutter;
    LineScanner* scanner = nullptr;
    TLayerCutTable layers{};
};

TEST_F(CodeMarking, TextsBelowTheCodeMoveDownByHalfBothSizesAndTheOffset) {
    store->QRCodePara.Info.MarkMode = 2;
    store->QRCodePara.Info.TextPosition = 1;
    host.codeList = {Contour(Square(0, 0, 4))};
    host.textList = {Contour(MakeList({{1, 1}, {3, 1}}))};
    cutter->MarkCodes();
    // Codes first (lParam 0), then the texts (lParam 2), each generated before marking.
    std::vector<int64_t> kinds;
    for (const TWindowMessage& m : frame->Sent())
        if (m.id == WM_MAKE_CODE_MARKS) kinds.push_back(m.lParam);
    EXPECT_EQ(kinds, (std::vector<int64_t>{0, 2}));
    EXPECT_TRUE(InOrder(scanner->calls, {"BeginList(1)", "JumpTo(0.0000,0.0000)", "JumpTo(1.0000,-4.0000)",
                                         "MarkTo(3.0000,-4.0000)", "EndList"}));
    EXPECT_DOUBLE_EQ(host.textList[0]->m_seqVertex.First().pt.y, -4);
}

TEST_F(CodeMarking, ShortArcsAreMarkedStraightAndATwoVertexZeroArcIsAFullCircle) {
    store->QRCodePara.Info.MarkMode = 0;
    // A 0.02 mm arc (radius 1, sweep 0.02 rad) and a longer one; then a full circle.
    const double a = 0.02;
    host.codeList = {Contour(MakeList({{1, 0}, {std::cos(a), std::sin(a), SENSE_CW, 0, 0}})),
                     Contour(MakeList({{1, 0}, {0, 1, SENSE_CW, 0, 0}})),
                     Contour(MakeList({{2, 0}, {2, 0, SENSE_CW, 1, 0}}))};
    host.codeList[0]->m_seqVertex = MakeList({{1, 0}, {std::cos(a), -std::sin(a), SENSE_CW, 0, 0}});
    cutter->MarkCodes();
    const auto geometry = scanner->Only({"MarkTo", "ArcTo"});
    ASSERT_EQ(geometry.size(), 3u);
    EXPECT_EQ(geometry[0].rfind("MarkTo(", 0), 0u) << "0.02 mm is marked straight";
    EXPECT_EQ(geometry[1].rfind("ArcTo(0.0000,0.0000,", 0), 0u);
    EXPECT_EQ(geometry[2], "ArcTo(1.0000,0.0000,360.0000)");
}

TEST_F(CodeMarking, ListThatWrapsKeepsCountingItsLines) {
    scanner->name = "MCC_SCANLAB_RTC5";
    scanner->positions = {7000, 7990, 10, 500};
    shared_ptr_s<DVBlock> block(new DVBlock);
    block->m_seqDrill.Append(Contour(Square(0, 0, 1)));
    cutter->Progress().unitsTotal = 100000;
    CThreadRunner runner;
    EXPECT_EQ(cutter->RunCodeLayerList(1, &runner, *block, 8), 1);
    EXPECT_EQ(cutter->Progress().unitsDone, 8500);
}

// The card runs a block's list while its drills are still being sent: each drill sent
// adds the lines run so far, wraps of the card's counter included, before the list is
// closed.
TEST_F(CodeMarking, BlockDrillsSentCountTheLinesTheCardHasRun) {
    scanner->name = "MCC_SCANLAB_RTC5";
    // One poll after each of the three drills (the third after a wrap), then idle.
    scanner->positions = {300, 7900, 100};
    shared_ptr_s<DVBlock> block(new DVBlock);
    for (int k = 0; k < 3; ++k) block->m_seqDrill.Append(Contour(Square(k, 0, 1)));
    cutter->Progress().unitsTotal = 100000;
    int atEnd = -1;
    scanner->onEndList = [&] { atEnd = cutter->Progress().unitsDone; };
    CThreadRunner runner;
    EXPECT_EQ(cutter->RunCodeLayerList(1, &runner, *block, 8), 1);
    EXPECT_EQ(atEnd, 8100) << "counted while sending";
    EXPECT_EQ(cutter->Progress().unitsDone, 8100);
}

TEST_F(CodeMarking, FibreLaserIsSetInsideTheListNeverBeforeIt) {
    cutter->SetLaser(std::make_unique<FiberLaser>(*scanner));
    shared_ptr_s<DVBlock> block(new DVBlock);
    block->m_seqDrill.Append(Contour(Square(0, 0, 1)));
    CThreadRunner runner;
    ASSERT_EQ(cutter->RunCodeLayerList(1, &runner, *block, 8), 1);
    EXPECT_TRUE(InOrder(scanner->calls, {"burst 0", "BeginList(1)", "frequency 40000", "power 30", "JumpTo"}) ||
                InOrder(scanner->calls, {"burst 0", "BeginList(1)", "frequency 40000", "power 30"}));
    const auto first = std::find(scanner->calls.begin(), scanner->calls.end(), "frequency 40000");
    const auto list = std::find(scanner->calls.begin(), scanner->calls.end(), "BeginList(1)");
    EXPECT_LT(list, first);
}

}  // namespace
