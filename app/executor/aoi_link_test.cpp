// The executor's links to the line: the AOI station over a loopback TCP peer, the
// bad-board query against an SQLite database through ODBC, the vision image store and
// the digit parse.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>

#include "app/cam/block.h"
#include "app/cam/block_data.h"
#include "app/cam/cam_test_util.h"
#include "app/cam/drill.h"
#include "app/executor/aoi_client.h"
#include "app/executor/cutter.h"
#include "app/executor/executor_test_util.h"
#include "app/executor/line_database.h"
#include "app/motion/vision_device.h"
#include "platform/net/scripted_peer.h"
#include "platform/serial/scripted_peer.h"

namespace {

using executor_test::NoticeRecorder;
using executor_test::RecordingHost;
using executor_test::ScriptedStage;
using executor_test::StoreFixture;

// Builds the same frame as DVCutter::AoiInspect; a change to the format there has to be repeated
// here.
std::string Message(int row, int column, int last) {
    return std::string(1, '\x02') + platform::FormatC("VTMI 0 %d %d 0 %d ", row, column, last) + '\x03';
}

class AoiLink : public ::testing::Test, public StoreFixture {
protected:
    void SetUp() override {
        cutter = std::make_unique<DVCutter>(*store);
        auto s = std::make_unique<ScriptedStage>();
        // The cutter takes ownership of the stage, so this plain pointer is valid only until
        // TearDown resets the cutter.
        stage = s.get();
        cutter->SetMotionController(std::move(s));
        cutter->SetHost(&host);
        // Different sizes for the two axes show which one a contour was stepped with, and
        // different offsets would expose swapped X and Y.
        Dev().AoiImageWidth = 10;
        Dev().AoiImageHeight = 3;
        Dev().AoiOffsetX = 1;
        Dev().AoiOffsetY = 2;
    }
    void TearDown() override {
        // The cutter goes before the logger that its code writes to.
        cutter.reset();
        CLogger::DestroyInstance();
    }
    void AddContour(DVBlock& block, DVVertexList list) {
        // 19 is the line type that AoiInspect looks for; contours of other types are passed over.
        Handle(DVDrill) d = new DVDrill(19);
        d->m_nLayerId = 8;
        d->m_seqVertex = list;
        AttachDrillToBlock(d, block);
    }
    // Block 1: a 25 x 2 mm contour (three images along X, the start on its left end) and
    // a 4 x 4 mm square (two images along Y); block 2: a 50 mm line (five images).
    void BuildJob() {
        shared_ptr_s<DVBlock> first(new DVBlock);
        AddContour(*first, MakeList({{100, 10}, {125, 10}, {125, 12}, {100, 12}}));
        // Placed between two inspected contours, so an image wrongly taken for it would shift the
        // numbering of those that follow.
        Handle(DVDrill) other = new DVDrill(1);  // not an inspection contour
        other->m_seqVertex = Square(0, 0, 1);
        AttachDrillToBlock(other, *first);
        AddContour(*first, Square(200, 50, 4));
        shared_ptr_s<DVBlock> second(new DVBlock);
        // An exact multiple of the image width: 50 / 10 gives five images and no empty sixth. With
        // the three and two of block 1 the job has ten.
        AddContour(*second, MakeList({{300, 0}, {350, 0}}));
        cutter->AppendBlock(first);
        cutter->AppendBlock(second);
    }

    platform::serial::PacedVirtualClock clock{1};
    // Has to follow the clock, which it refers to and must not outlive.
    platform::ScopedClock installed{clock};
    RecordingHost host;
    NoticeRecorder notices;
    std::unique_ptr<DVCutter> cutter;
    ScriptedStage* stage = nullptr;
    // Answers each message with "OK"; the second argument is the byte that closes a message.
    platform::net::ScriptedPeer peer{[](const std::string&) { return std::string("OK"); }, std::string(1, '\x03')};
};

TEST_F(AoiLink, TheStationIsToldEveryImageInRowsOfEight) {
    BuildJob();
    ASSERT_TRUE(cutter->ConnectAoi(platform::net::ScriptedPeer::Host(), peer.Port()));
    EXPECT_EQ(cutter->AoiInspect(nullptr), 1);
    // Ten images fill row 1 and the first two columns of row 2. The count runs on from block 1 to
    // block 2, and the last flag is set once, at the very end.
    EXPECT_EQ(peer.Requests(),
              (std::vector<std::string>{Message(1, 1, 0), Message(1, 2, 0), Message(1, 3, 0), Message(1, 4, 0),
                                        Message(1, 5, 0), Message(1, 6, 0), Message(1, 7, 0), Message(1, 8, 0),
                                        Message(2, 1, 0), Message(2, 2, 1)}));
    // The camera goes to each image, less the camera's offset from the laser.
    std::vector<std::string> moves;
    // The stage records other commands too, so the positioning moves are picked out by their
    // prefix.
    for (const std::string& c : stage->Commands())
        if (c.rfind("MoveXY1", 0) == 0) moves.push_back(c);
    ASSERT_EQ(moves.size(), 10u);
    // Start 100 plus half an image, 5, less the offset 1 gives 104; 10 less the offset 2 gives 8.
    EXPECT_EQ(moves[0], "MoveXY1 104.0000,8.0000");
    EXPECT_EQ(moves[1], "MoveXY1 114.0000,8.0000");
    // After two full images 5 mm of the 25 remain, so the centre lies at 22.5: 100 + 22.5 - 1 =
    // 121.5.
    EXPECT_EQ(moves[2], "MoveXY1 121.5000,8.0000") << "the last image centred on what remains";
    EXPECT_EQ(moves[3], "MoveXY1 199.0000,49.5000") << "a square is inspected along Y";
    // The side of 4 takes one full image of 3 and a rest of 1, with centres at 1.5 and 3.5. From y
    // 50 less the offset 2 that gives 49.5 and 51.5.
    EXPECT_EQ(moves[4], "MoveXY1 199.0000,51.5000");
    EXPECT_TRUE(cutter->Aoi()->IsConnected());
}

TEST_F(AoiLink, AStationThatDoesNotAnswerEndsTheInspection) {
    BuildJob();
    ASSERT_TRUE(cutter->ConnectAoi(platform::net::ScriptedPeer::Host(), peer.Port()));
    int answered = 0;
    // Two images are answered and the third gets an empty reply, which makes the client's receive
    // fail.
    peer.SetScript([&answered](const std::string&) { return ++answered < 3 ? std::string("OK") : std::string(); });
    // The result is still 1, since 0 is kept for a stop; the failure shows in the notice and in
    // the connected flag.
    EXPECT_EQ(cutter->AoiInspect(nullptr), 1);
    EXPECT_EQ(peer.Requests().size(), 3u) << "nothing after the unanswered image";
    EXPECT_TRUE(notices.Shown("接收AOI检测数据失败！"));
    EXPECT_FALSE(cutter->Aoi()->IsConnected());

    CThreadRunner runner;
    runner.stopFlag = 1;
    EXPECT_EQ(cutter->AoiInspect(&runner), 0) << "a stop ends it before the first block";

    // ConnectAoi was never called on this cutter, so it has no client and the send fails without
    // touching the network.
    DVCutter unconnected(*store);
    EXPECT_EQ(unconnected.SendAoiMessage(Message(1, 1, 1)), 0);
}

// ---- line database ----

class LineDatabase : public ::testing::Test, public StoreFixture {
protected:
    void SetUp() override {
        const std::filesystem::path path = dir / "line.db";
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        // The newer A17 record has several digits, a NULL and empty columns, while the older one
        // holds a single 9, so the result shows which record was read. Record 7 has a non-digit
        // and a value in the last column, which proves that the columns are read through to
        // NGInfo7.
        const char* sql =
            "CREATE TABLE SoftTable (SoftCode TEXT, CreatTime TEXT, NGInfo1 TEXT, NGInfo2 TEXT, NGInfo3 TEXT, "
            "NGInfo4 TEXT, NGInfo5 TEXT, NGInfo6 TEXT, NGInfo7 TEXT);"
            "INSERT INTO SoftTable VALUES ('A17', '2024-01-01', '9', '', '', '', '', '', '');"
            "INSERT INTO SoftTable VALUES ('A17', '2024-02-01', '305', '1', NULL, '', '', '', '');"
            "CREATE TABLE SoftTableCopy (SoftN INTEGER, NGInfo1 TEXT, NGInfo2 TEXT, NGInfo3 TEXT, NGInfo4 TEXT, "
            "NGInfo5 TEXT, NGInfo6 TEXT, NGInfo7 TEXT);"
            "INSERT INTO SoftTableCopy VALUES (7, '12x', '', '', '', '', '', '4');";
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        connection = "DRIVER={SQLite3};Database=" + path.string() + ";";
        cutter = std::make_unique<DVCutter>(*store);
        cutter->SetLineDatabase(std::make_unique<COdbcLineDatabase>(connection));
    }
    void TearDown() override {
        cutter->TakeNgList(0);  // the pending list is process-wide
        cutter.reset();
        CLogger::DestroyInstance();
    }
    // Chooses between the search by code and by panel number. Writing the file after the cutter
    // exists is enough, because QueryNgInfo loads these settings on each call.
    void CheckByCode(bool on) {
        params::test::WriteFile(dir / "PrefDpa.ini",
                                std::string("[SQLServerPara]\nCheckScanCodeMode=") + (on ? "1" : "0") + "\n");
    }

    std::string connection;
    std::unique_ptr<DVCutter> cutter;
};

TEST_F(LineDatabase, BadBoardNumbersOfTheNewestRecordOfACode) {
    CheckByCode(true);
    EXPECT_EQ(cutter->QueryNgInfo("A17", 0), 1);
    // '305' and '1' of the February record are split into digits; the NULL column adds nothing,
    // and the 9 of the January record must not appear.
    EXPECT_EQ(DVCutter::PendingNgList(), (std::vector<int32_t>{3, 0, 5, 1}));
    // Taking the list moves it: platform 2 holds it afterwards, the pending list is empty and
    // platform 1 is untouched.
    cutter->TakeNgList(2);
    EXPECT_EQ(cutter->NgList(2), (std::vector<int32_t>{3, 0, 5, 1}));
    EXPECT_TRUE(DVCutter::PendingNgList().empty());
    EXPECT_TRUE(cutter->NgList(1).empty());

    // The scanned text is a value: it cannot widen the query.
    for (const char* code : {"A17' OR '1'='1", "'A17' OR 1=1", "A17; DROP TABLE SoftTable"}) {
        // Each text is compared as a whole with SoftCode and matches no record. The successful
        // query before the loop also shows that a miss leaves the list empty.
        EXPECT_EQ(cutter->QueryNgInfo(code, 0), 0) << code;
        EXPECT_TRUE(DVCutter::PendingNgList().empty()) << code;
    }
    EXPECT_EQ(cutter->QueryNgInfo("A17", 0), 1) << "the table is still there";
    cutter->TakeNgList(3);
    EXPECT_TRUE(DVCutter::PendingNgList().empty()) << "another platform takes nothing, the list is emptied";
    EXPECT_TRUE(cutter->NgList(1).empty());
}

TEST_F(LineDatabase, BadBoardNumbersOfAPanelNumber) {
    CheckByCode(false);
    // In this mode the code argument is not used; the panel number 7 selects the record.
    EXPECT_EQ(cutter->QueryNgInfo("ignored", 7), 1);
    // '12x' gives 1, 2, 0 and the 4 from the seventh column follows directly, because the empty
    // columns between them add no entries.
    EXPECT_EQ(DVCutter::PendingNgList(), (std::vector<int32_t>{1, 2, 0, 4})) << "a non-digit counts as 0";
    EXPECT_EQ(cutter->QueryNgInfo("", 8), 0) << "no record";
    EXPECT_TRUE(DVCutter::PendingNgList().empty());

    // Replaces the working database, so panel 7, found above, now depends on a driver that cannot
    // be loaded.
    cutter->SetLineDatabase(std::make_unique<COdbcLineDatabase>("DRIVER={No Such Driver};"));
    EXPECT_EQ(cutter->QueryNgInfo("", 7), 0) << "an unreachable database finds nothing";
}

// ---- image store and digits ----

class RecordingVision : public IR_LMI_HEXSIGHT {
public:
    // Notes the path instead of writing a file, so the test can check the name that
    // SaveVisionImage builds.
    int SaveImage(const std::string& path) override {
        saved = path;
        return 1;
    }
    std::string saved;
};

TEST(ExecutorLinks, VisionImagesGoIntoAFolderOfTheDay) {
    StoreFixture fixture;
    platform::VirtualClock clock(1000);
    platform::ScopedClock installed(clock);
    // Single-digit parts and 10 ms show the zero padding in the folder and file names.
    clock.SetLocalTime({2024, 3, 5, 7, 8, 9, 10, 2});
    DVCutter cutter(*fixture.store);
    auto vision = std::make_unique<RecordingVision>();
    // Kept because the cutter takes ownership; it is valid while the cutter lives.
    RecordingVision* recording = vision.get();
    cutter.SetVision(std::move(vision));
    cutter.SaveVisionImage();
    EXPECT_EQ(recording->saved, (fixture.dir / "Image" / "image_2024-03-05" / "07-08-09-010.bmp").string());
    EXPECT_TRUE(std::filesystem::is_directory(fixture.dir / "Image" / "image_2024-03-05"));
    CLogger::DestroyInstance();
}

TEST(ExecutorLinks, DigitNibbles) {
    // The digits are read as hexadecimal places: 8 * 16 * 16 = 2048, and below 1 * 16 + 2 = 18.
    EXPECT_EQ(DVCutter::ParseDigitNibbles("0800", 4), 2048);
    EXPECT_EQ(DVCutter::ParseDigitNibbles("12", 2), 18);
    // 'A' is not read as ten: its distance from '0' is 17, which is added as it stands and gives
    // 33.
    EXPECT_EQ(DVCutter::ParseDigitNibbles("1A", 2), 16 + ('A' - '0'));
    EXPECT_EQ(DVCutter::ParseDigitNibbles("", 4), 0);
}

}  // namespace
