// The two-dimensional fly page (573) driven like the operator inside the fly dialog: the
// trace programme's lines, unlock and defaults, apply into FlyCutPara.ini, the red light,
// the trace frame and the refusals of the layer-ordered cut.
#include "app/executor/dialogs/fly_2d_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>

#include "app/cam/block.h"
#include "app/executor/cutter.h"
#include "app/executor/dialogs/fly_cut_dialog.h"
#include "app/executor/fly_scan_2d.h"
#include "app/executor/executor_test_util.h"
#include "platform/core/profile.h"

namespace {

using executor_test::ScriptedMcc;
using executor_test::StoreFixture;

// QApplication keeps a reference to argc and to the argv array for its whole life, so these have
// static storage. The name is a writable char array and the list ends in nullptr, as for a real
// main.
int Page2DArgc = 1;
char Page2DArg0[] = "fly_2d_page_test";
char* Page2DArgv[] = {Page2DArg0, nullptr};

// A coordinate is left out of a line when it equals that of the previous vertex, with two
// exceptions the list covers: a line without length and a full circle. The start move gives both
// coordinates.
TEST(Fly2DTrace, ArcsStartWithTheirDirectionWhicheverCoordinatesChange) {
    DVVertexList list;
    list.Append(DVPolyVertex(0, 0));
    list.Append(DVPolyVertex(0, 5));                                   // X unchanged
    list.Append(DVPolyVertex(3, 5));                                   // Y unchanged
    // Both coordinates are unchanged here, yet the line must carry them: "G01X3.0000Y5.0000"
    // instead of a bare "G01".
    list.Append(DVPolyVertex(3, 5));                                   // no length
    list.Append(DVPolyVertex(5, 3, TArcData{SENSE_CW, 3, 3}));        // both change
    // Start and end are both (5,3), so the line has no end point, only the centre offset 3 - 5 =
    // -2 in X: "G03I-2.0000J0.0000".
    list.Append(DVPolyVertex(5, 3, TArcData{SENSE_CCW, 3, 3}));       // full circle
    // From (5,3) round centre (5,1): J = 1 - 3 = -2, and only Y is written as X stays at 5.
    list.Append(DVPolyVertex(5, -1, TArcData{SENSE_CCW, 5, 1}));      // X unchanged
    list.Append(DVPolyVertex(1, -1, TArcData{SENSE_CW, 3, -1}));      // Y unchanged
    // The order matters as much as the text: M1 comes after the move to the first vertex and M2
    // after the last one, so that move lies outside the pair. The speed text is put after "G06D"
    // unchanged at both ends.
    const std::vector<std::string> expected = {
        "G06D120",
        "G01X0.0000Y0.0000",
        "M1",
        "G01Y5.0000",
        "G01X3.0000",
        "G01X3.0000Y5.0000",
        "G02X5.0000Y3.0000I0.0000J-2.0000",
        "G03I-2.0000J0.0000",
        "G03Y-1.0000I0.0000J-2.0000",
        "G02X1.0000I-2.0000J0.0000",
        "M2",
        "G06D120",
    };
    EXPECT_EQ(Fly2DTraceLines(list, "120"), expected);
}

/// A controller whose programme buffer opens and runs at once; every line recorded.
class TraceMcc : public ScriptedMcc {
public:
    // The attempt is recorded even when it fails. Tests clear openable to take the page down its
    // error path, where no line may follow.
    int OpenBuffer() override {
        Record("<open buffer>");
        return openable ? 1 : 0;
    }
    void CloseBuffer() override { Record("<close buffer>"); }
    // The "line " prefix keeps programme lines apart from direct commands in the one shared
    // record, so a test can check the order of both, such as "FLC RL,1" before "line R".
    int SendLine(const char* line) override {
        Record(std::string("line ") + line);
        return 1;
    }
    // Never full and always done: a sender that polls for room or for the end of the programme
    // gets its answer at the first call.
    int IsBufferFull() override { return 0; }
    int IsProgramDone() override { return 1; }
    // The platform origin that the expected trace coordinates are moved by; zero unless a test
    // sets it.
    void GetOrigin1(double* x, double* y) override {
        *x = originX;
        *y = originY;
    }
    bool openable = true;
    double originX = 0, originY = 0;
};

// Builds the complete fly dialog over a temporary store and a scripted controller, then brings the
// two-dimensional page to the front. The dialog's services are lambdas that answer from the
// members below and record into them, so a test sets a member, clicks a button by its id and reads
// what was recorded.
class Fly2DPage : public ::testing::Test, public StoreFixture {
protected:
    // Qt allows one QApplication per process, so one made by another suite is reused. It is not
    // deleted, because later suites may need it.
    static void SetUpTestSuite() {
        if (!QApplication::instance()) new QApplication(Page2DArgc, Page2DArgv);
    }
    void SetUp() override {
        // The file must exist before Load. With no keys in it the page starts from the built-in
        // values, such as the 1 that the block size field shows.
        params::test::WriteFile(dir / "FlyCutPara.ini", "");
        store->FlyCutPara.Load();
        // Set in memory after the load, to a value the tests can recognise later in the control
        // and in the saved file.
        store->FlyCutPara.Info.XYRatio = 1.25;
        // Scripted before the dialog is constructed, so the reply is there for a query made during
        // construction.
        mcc.Reply("VER", {"MCC:20220315 5-S]"});
        TUnlockServices services;
        // Read at the time of the call: nullopt stands for a cancelled prompt, a string for what
        // the operator entered.
        services.askPassword = [this]() -> std::optional<std::string> { return typed; };
        // The flag is ignored, so export and import get the same path; an empty one stands for a
        // cancelled choice.
        services.chooseFile = [this](bool) { return chosen; };
        // Only the call is recorded and no drawing is written, so the export test finds just the
        // parameter copies in its folder.
        services.saveDrawing = [this](const std::string& path) {
            drawings.push_back("save " + path);
            return true;
        };
        services.openDrawing = [this](const std::string& path) {
            drawings.push_back("open " + path);
            steps.push_back("open");
            return true;
        };
        services.reloadLayerParameters = [this] { ++layerReloads; };
        // The table reaches the executor only through this call. A test that changes current
        // therefore sees the change in the cutter only if the page asks for it again.
        services.applyLayerParameters = [this] {
            ++layerApplies;
            cutter->SetCutParameters(current);
        };
        services.resetView = [this] { steps.push_back("reset view"); };
        // The reload count is part of the entry, so "layer panes 1" shows that the parameters had
        // been reloaded once before the panes were refreshed.
        services.refreshLayerPanes = [this] { steps.push_back("layer panes " + std::to_string(layerReloads)); };
        // Polls stopped before each drill and runs onWalk after adding one. A stop set in onWalk
        // during the first drill thus still returns that drill, and the page itself has to drop
        // it.
        services.traceDrills = [this](const std::function<bool()>& stopped) {
            std::vector<Handle(DVDrill)> walked;
            for (const Handle(DVDrill)& d : selection) {
                if (stopped()) break;
                walked.push_back(d);
                if (onWalk) onWalk();
            }
            return walked;
        };
        services.readyDrills = [this] {
            steps.push_back("ready");
            return selection;
        };
        // A plain pointer: the fixture keeps ownership, and the cutter has to outlive the dialog.
        services.cutter = cutter.get();
        dialog = std::make_unique<CFlyCutParameterDlg>(*store, &mcc, services);
        // Text and icon are added together, so messages.back() and icons.back() belong to the same
        // notice as long as a test does not clear just one of them.
        dialog->SetMessageSink([this](const std::string& text, int, EDeviceNoticeIcon icon) {
            messages.push_back(text);
            icons.push_back(icon);
        });
        dialog->show();
        auto* tabs = dialog->findChild<QTabWidget*>(QString::number(fly_cut_ids::kTabs));
        ASSERT_EQ(tabs->count(), 2);
        // A page on an unselected tab is hidden, so the tab is changed before the visibility check
        // and before a test clicks on it.
        tabs->setCurrentIndex(1);
        page = dialog->Page2D();
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(page->isVisible());
        // Replaces the yes/no question. The answer is read when asked, so a test can change it
        // between two clicks.
        page->SetAsk([this](const std::string& text) {
            asked = text;
            return answer;
        });
    }
    // The dialog goes first, while the logger, the cutter and the controller it refers to still
    // exist. The logger is then dropped so that the next test starts with a new one.
    void TearDown() override {
        dialog.reset();
        CLogger::DestroyInstance();
    }
    template <class T>
    T* In(int id) {
        // Controls carry their numeric id as object name. The result is null when no child of that
        // type has the id, and Click passes it on unchecked.
        return page->findChild<T*>(QString::number(id));
    }
    // A simulated mouse click instead of a direct call to the handler, so the button's connection
    // and its enabled state are tested too.
    void Click(int id) { QTest::mouseClick(In<QPushButton>(id), Qt::LeftButton); }

    TraceMcc mcc;
    // Uses the store of the StoreFixture base, which is constructed before the members of this
    // class.
    std::unique_ptr<DVCutter> cutter = std::make_unique<DVCutter>(*store);
    std::vector<Handle(DVDrill)> selection;
    std::function<void()> onWalk;
    std::vector<std::string> steps;
    std::unique_ptr<CFlyCutParameterDlg> dialog;
    CFly2DCutParaDlg* page = nullptr;
    std::optional<std::string> typed;
    std::vector<std::string> messages;
    std::vector<EDeviceNoticeIcon> icons;
    std::string asked;
    bool answer = true;
    std::string chosen;
    std::vector<std::string> drawings;
    int layerReloads = 0;
    int layerApplies = 0;
    TLayerCutTable current{};
};

// One page goes through locked, unlocked, defaults and applied, each step starting from the state
// the last one left. Field 2150 is the block size in X, 2154 the ratio, 1376 the unlock button and
// 1612 the apply button.
TEST_F(Fly2DPage, UnlockDefaultsAndApplyStoreTheFlySettingsButNotTheRatio) {
    EXPECT_FALSE(In<QLineEdit>(2150)->isEnabled()) << "locked when shown";
    typed = "wrong";
    Click(1376);
    EXPECT_FALSE(In<QLineEdit>(2150)->isEnabled());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "密码错误不能修改相关参数");
    // The message count has to stay at 1, which tells a cancelled prompt from a wrong password.
    typed = std::nullopt;
    Click(1376);
    EXPECT_FALSE(In<QLineEdit>(2150)->isEnabled()) << "a cancelled prompt leaves the page locked";
    EXPECT_EQ(messages.size(), 1u) << "and says nothing";
    typed = "mop947";
    Click(1376);
    EXPECT_TRUE(In<QLineEdit>(2150)->isEnabled());
    EXPECT_TRUE(In<QComboBox>(fly_2d_ids::kWorkMode)->isEnabled());
    EXPECT_FALSE(In<QLineEdit>(2186)->isEnabled()) << "the fill length stays read-only";

    answer = false;
    Click(fly_2d_ids::kDefaults);
    EXPECT_EQ(In<QLineEdit>(2150)->text(), "1") << "No keeps the values";
    answer = true;
    Click(fly_2d_ids::kDefaults);
    EXPECT_EQ(asked, "点'是(Y)'使用默认参数，点‘否(N)’取消操作");
    EXPECT_EQ(In<QLineEdit>(2150)->text(), "255");
    EXPECT_EQ(In<QLineEdit>(2152)->text(), "30");
    EXPECT_EQ(In<QLineEdit>(2085)->text(), "100");
    EXPECT_EQ(In<QLineEdit>(2154)->text(), "1.25") << "defaults leave the ratio";
    // The field already shows 255 while the settings still hold 1: the defaults go into the
    // controls alone.
    EXPECT_EQ(store->FlyCutPara.Info.BlockSizeX, 1) << "defaults are saved only by apply";
    In<QComboBox>(fly_2d_ids::kWorkMode)->setCurrentIndex(2);
    // Apply takes the controls into the settings and writes the file. Numbers are stored with four
    // decimals (255 becomes "255.0000") and a combo box as its index; the ratio is the 1.25 from
    // SetUp.
    Click(1612);
    const auto file = store->FlyCutPara.Path();
    EXPECT_EQ(platform::profile::GetString(file, "PLATFLY", "BlockSizeX", ""), "255.0000");
    EXPECT_EQ(platform::profile::GetString(file, "PLATFLY", "FlyScanWorkMode", ""), "2");
    EXPECT_EQ(platform::profile::GetString(file, "PLATFLY", "XYRatio", ""), "1.2500");
}

TEST_F(Fly2DPage, RedLightOffersTheNextActionAndTheTraceRunsItsFrame) {
    // The caption names what the next click will do, so after switching on it offers switching
    // off.
    Click(fly_2d_ids::kRedLight);
    EXPECT_EQ(In<QPushButton>(fly_2d_ids::kRedLight)->text(), QString::fromUtf8("红光关"));
    EXPECT_EQ(mcc.CountOf("FLC RL,1"), 1);
    Click(fly_2d_ids::kRedLight);
    EXPECT_EQ(In<QPushButton>(fly_2d_ids::kRedLight)->text(), QString::fromUtf8("红光开"));
    EXPECT_EQ(mcc.CountOf("FLC RL,0"), 1);

    // Nothing to trace: the frame still runs, red light on to off.
    mcc.ClearCommands();
    store->DevicePara.Info.MotorSpeedX = "80";
    Click(fly_2d_ids::kTrace);
    // The whole record is compared, so an extra or misplaced command fails as well. The red light
    // is on before the buffer opens and goes off only after it is closed, and the speed text "80"
    // turns up as "G06D80".
    const std::vector<std::string> expected = {
        "FLC RL,1",      "close buffer",    "&1",           "<open buffer>",          "line R",
        "line gatgat",   "line M2",         "line G07X1000.0000", "line G06D80", "line G12X0.500Y0.500",
        "line endgat",   "<close buffer>",  "FLC RL,0",     "a",
    };
    EXPECT_EQ(mcc.Commands(), expected);

    mcc.ClearCommands();
    // When the buffer does not open, the page has to report an error and send no programme line at
    // all.
    mcc.openable = false;
    Click(fly_2d_ids::kTrace);
    EXPECT_EQ(messages.back(), "电机缓冲区打开失败！");
    EXPECT_EQ(icons.back(), EDeviceNoticeIcon::Error);
    EXPECT_EQ(mcc.CountOf("line R"), 0) << "no programme without the buffer";
}

// The copies are named by putting the parameter file's name after the drawing's name without
// extension: "panel.dxf" gives "panelFlyCutPara.ini" and "panelLayerPara.ini".
TEST_F(Fly2DPage, ExportWritesTheParameterCopiesBesideTheDrawingAndImportTakesThemBack) {
    // The export copies this file, so it has to exist; 12 is the value to be found again in the
    // copy.
    params::test::WriteFile(dir / "LayerPara.ini", "[Layer1]\nPower=12\n");
    mcc.Reply("P110", {"4.5"});
    mcc.Reply("P210", {"-2"});
    const std::filesystem::path out = dir / "out";
    std::filesystem::create_directories(out);
    chosen = "";
    Click(fly_2d_ids::kExport);
    EXPECT_TRUE(drawings.empty()) << "a cancelled choice does nothing";

    chosen = (out / "panel.dxf").string();
    Click(fly_2d_ids::kExport);
    EXPECT_EQ(drawings, std::vector<std::string>{"save " + chosen});
    ASSERT_TRUE(std::filesystem::exists(out / "panelFlyCutPara.ini"));
    ASSERT_TRUE(std::filesystem::exists(out / "panelLayerPara.ini"));
    EXPECT_EQ(platform::profile::GetString(out / "panelLayerPara.ini", "Layer1", "Power", ""), "12");

    // The copy is edited elsewhere, then imported over the program's files.
    platform::profile::WriteString(out / "panelFlyCutPara.ini", "PLATFLY", "BlockSizeX", "77");
    platform::profile::WriteString(out / "panelFlyCutPara.ini", "PLATFLY", "AbsZeroPosX", "8");
    // Differs from the 12 in the program's own file, so finding 21 there after the import proves
    // that the copy replaced it.
    platform::profile::WriteString(out / "panelLayerPara.ini", "Layer1", "Power", "21");
    Click(fly_2d_ids::kImport);
    EXPECT_EQ(drawings.back(), "open " + chosen);
    // The import has to reach three places: the settings in memory, the control on the page and
    // the parameter files of the program.
    EXPECT_EQ(store->FlyCutPara.Info.BlockSizeX, 77);
    EXPECT_EQ(In<QLineEdit>(2150)->text(), "77");
    EXPECT_EQ(platform::profile::GetString(dir / "LayerPara.ini", "Layer1", "Power", ""), "21");
    EXPECT_EQ(layerReloads, 1);
    EXPECT_EQ(steps, (std::vector<std::string>{"reset view", "open", "layer panes 1"}))
        << "the view is reset before the drawing opens and its layer panes follow the read parameters";
}

// Makes a drill from its vertices alone, with everything but the layer left as constructed. The
// returned handle counts references, so nobody deletes the drill by hand.
Handle(DVDrill) PageContour(std::initializer_list<DVPolyVertex> vertices, int layer) {
    Handle(DVDrill) d = new DVDrill;
    for (const DVPolyVertex& v : vertices) d->m_seqVertex.Append(v);
    d->m_nLayerId = layer;
    return d;
}

TEST_F(Fly2DPage, TraceFollowsTheSelectedContoursInMachineCoordinates) {
    mcc.originX = 4.5;
    mcc.originY = -2;
    store->DevicePara.Info.MotorSpeedX = "80";
    // Of the four contours only the first and the last may reach the programme; the two between
    // them cover the reasons for skipping one.
    selection = {
        PageContour({DVPolyVertex(0, 0), DVPolyVertex(1, 0), DVPolyVertex(1, 0, TArcData{SENSE_CW, 0.5, 0})}, 8),
        PageContour({DVPolyVertex(5, 5), DVPolyVertex(6, 6)}, 7),  // the mark layer is not traced
        PageContour({DVPolyVertex(9, 9)}, 8),                      // a single point is no contour
        PageContour({DVPolyVertex(2, 3), DVPolyVertex(2, 4)}, 12),
    };
    // Drops what the dialog sent while it was built, so the comparison starts at the click.
    mcc.ClearCommands();
    Click(fly_2d_ids::kTrace);
    // The origin moves the points but not the arc offsets: vertex (1,0) becomes X5.5, while the
    // circle round (0.5,0) keeps I = 0.5 - 1 = -0.5. In the last contour (2,3) becomes (6.5,1).
    // Each contour brings its own speed line at both ends, so "G06D80" stands twice in a row
    // between two of them.
    const std::vector<std::string> expected = {
        "FLC RL,1", "close buffer", "&1", "<open buffer>", "line R", "line gatgat", "line M2",
        "line G07X1000.0000", "line G06D80", "line G12X0.500Y0.500",
        // the first contour moved by the origin (4.5, -2)
        "line G06D80", "line G01X4.5000Y-2.0000", "line M1", "line G01X5.5000", "line G02I-0.5000J0.0000",
        "line M2", "line G06D80",
        // the last one
        "line G06D80", "line G01X6.5000Y1.0000", "line M1", "line G01Y2.0000", "line M2", "line G06D80",
        "line endgat", "<close buffer>", "FLC RL,0", "a",
    };
    EXPECT_EQ(mcc.Commands(), expected);

    // Stop pressed while the drawing is walked: nothing of the contours goes out, the
    // frame still ends with the red light off.
    mcc.ClearCommands();
    // The stop is pressed inside the walk, when the first contour is already in the list to be
    // returned. That contour must not be sent either.
    onWalk = [this] { Click(fly_2d_ids::kStopTrace); };
    Click(fly_2d_ids::kTrace);
    EXPECT_EQ(mcc.CountOf("line M1"), 0);
    EXPECT_EQ(mcc.CountOf("line endgat"), 1);
    EXPECT_EQ(mcc.CountOf("FLC RL,0"), 1);
}

TEST_F(Fly2DPage, ReadyDataHandsTheSelectedDrillsToTheLibrary) {
    // A block from earlier work, there to show that preparing the data clears the sequence.
    shared_ptr_s<DVBlock> stale(new DVBlock);
    cutter->AppendBlock(stale);
    selection = {PageContour({DVPolyVertex(0, 0), DVPolyVertex(3, 0), DVPolyVertex(3, 3)}, 9)};
    Click(fly_2d_ids::kReady);
    EXPECT_EQ(steps, std::vector<std::string>{"ready"});
    EXPECT_TRUE(cutter->Blocks().empty()) << "the block sequence is emptied";
    ASSERT_EQ(cutter->FlyScan2D().Drills().size(), 1u);
    // Handles compare by address, so the library must have received the drill itself and not a
    // copy.
    EXPECT_EQ(cutter->FlyScan2D().Drills()[0], selection[0]);
    EXPECT_TRUE(messages.empty()) << (messages.empty() ? "" : messages.back());

    // An empty selection must also clear the drills handed over before. Otherwise the planning
    // could run on data the operator no longer has selected.
    selection.clear();
    Click(fly_2d_ids::kReady);
    EXPECT_TRUE(cutter->FlyScan2D().Drills().empty());
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "准备加工数据失败");
}

// The passes of each contour and the planning's layer records are the layer parameters
// as they are when the button is pressed, also when the executor holds none yet.
TEST_F(Fly2DPage, ReadyDataAndPlanningTakeTheLayerParametersAsTheyAreNow) {
    // Two contours on different layers, each counted once per pass: 2 + 3 = 5 at first, then 2 + 1
    // = 3 after the second change.
    selection = {PageContour({DVPolyVertex(0, 0), DVPolyVertex(3, 0), DVPolyVertex(3, 3)}, 9),
                 PageContour({DVPolyVertex(5, 0), DVPolyVertex(6, 0), DVPolyVertex(6, 1)}, 8)};
    current[1].RepeatCnt = 2;
    current[2].RepeatCnt = 3;
    Click(fly_2d_ids::kReady);
    // The cutter never got a table before the first click, so a single call shows that the button
    // itself asked for it.
    EXPECT_EQ(layerApplies, 1);
    EXPECT_EQ(cutter->FlyScan2D().Scanner().DrillCount(), 5u) << "two passes of layer 1, three of layer 2";
    current[2].RepeatCnt = 1;
    Click(fly_2d_ids::kReady);
    EXPECT_EQ(cutter->FlyScan2D().Scanner().DrillCount(), 3u) << "the count as changed since";
    Click(fly_2d_ids::kPlan);
    // The planning runs on a worker thread. Waiting for its end, here up to 30 seconds, keeps the
    // check below and the teardown from running beside it.
    ASSERT_TRUE(page->PlanRunner().WaitFinished(30000));
    // Two clicks on ready data and one on planning make three.
    EXPECT_EQ(layerApplies, 3) << "the planning takes them again";
}

TEST_F(Fly2DPage, LayerOrderedCutNeedsNoManualPlanningOrReadyData) {
    store->FlyCutPara.Info.LayerOrderCut = 1;
    // The planning saves the page's controls, so the control has to show the changed setting
    // first, or its old value would be written back over it.
    page->ShowValues();
    Click(fly_2d_ids::kReady);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "按层切割不需要准备数据");
    Click(fly_2d_ids::kPlan);
    EXPECT_EQ(messages.back(), "按层切割不需要手动数据规划");
    EXPECT_EQ(icons.back(), EDeviceNoticeIcon::Information);
}

// The page's own texts follow the interface language, traditional Chinese included: the
// defaults question, the layer-order notes and the failures of data planning and ready
// data alike.
TEST_F(Fly2DPage, ThePagesMessagesComeInTheInterfaceLanguage) {
    // One language with the five texts expected in it: 1 is simplified Chinese, 2 traditional and
    // 3 English.
    struct Case {
        int language;
        const char* ready;
        const char* plan;
        const char* readyFailed;
        const char* planEmpty;
        const char* defaults;
    };
    const Case cases[] = {
        {1, "按层切割不需要准备数据", "按层切割不需要手动数据规划", "准备加工数据失败", "数据为空不能进行数据规划！",
         "点'是(Y)'使用默认参数，点‘否(N)’取消操作"},
        {2, "按層切割不需要準備資料", "按層切割不需要手動資料規劃", "準備加工資料失敗", "資料為空不能進行資料規劃！",
         "點'是(Y)'使用預設參數，點‘否(N)’取消操作"},
        {3, "Cutting in layer order needs no data preparation", "Cutting in layer order needs no manual data planning",
         "The cutting data could not be prepared", "There is no data to plan!",
         "Click 'Yes(Y)' to use the default parameters, 'No(N)' to cancel"},
    };
    for (const Case& c : cases) {
        // The dialog stays the same for all cases, so the page has to choose each text when it
        // shows it and not when it is built.
        store->Settings.Info.Language = c.language;
        // No leaves the controls alone, so every case starts from the same values. The handler is
        // called directly because this test never unlocks the page.
        answer = false;
        page->OnDefaults();
        EXPECT_EQ(asked, c.defaults) << c.language;
        store->FlyCutPara.Info.LayerOrderCut = 1;
        page->ShowValues();
        Click(fly_2d_ids::kReady);
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.back(), c.ready) << c.language;
        Click(fly_2d_ids::kPlan);
        EXPECT_EQ(messages.back(), c.plan) << c.language;
        // With layer order off the same two buttons go on to their data checks. The failed ready
        // data leaves no drills, which is what makes the planning report that there is nothing to
        // plan.
        store->FlyCutPara.Info.LayerOrderCut = 0;
        page->ShowValues();
        selection.clear();
        Click(fly_2d_ids::kReady);
        EXPECT_EQ(messages.back(), c.readyFailed) << c.language;
        Click(fly_2d_ids::kPlan);
        EXPECT_EQ(messages.back(), c.planEmpty) << c.language;
    }
}

// A save of the page's settings that could not be written says so, as the other pages
// of the dialog do, and never that it saved.
TEST_F(Fly2DPage, AFailedSaveSaysSo) {
    store->FlyCutPara.Info.LayerOrderCut = 1;
    page->ShowValues();
    // A folder where the file should be: the save cannot write.
    std::filesystem::remove(store->FlyCutPara.Path());
    // A directory cannot be opened for writing as a file, so the save fails without any change to
    // access rights.
    std::filesystem::create_directory(store->FlyCutPara.Path());
    page->OnEnable(true);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "保存失败");
    messages.clear();
    Click(fly_2d_ids::kPlan);
    // Planning saves first and reports that failure, then still gives its layer-order note.
    // Comparing the whole list also shows that no word of success came between.
    EXPECT_EQ(messages, (std::vector<std::string>{"保存失败", "按层切割不需要手动数据规划"}));
}

// The dialog's switch row and the page's captions, labels and entries speak the interface
// language; the red light's caption is one text in every language, as the page reads it
// back.
TEST_F(Fly2DPage, TheCaptionsComeInTheInterfaceLanguage) {
    // Captions expected in one language. Here 0 stands for English, where the message test uses 3.
    struct Case {
        int language;
        const char* enableFly;
        std::vector<const char*> buttons;  // unlock, defaults, take, apply, plan, ready, trace, stop, export, import
        const char* fillPattern;
        const char* fillAngle;
        std::vector<const char*> patterns;
        const char* firstMode;
        const char* secondAngleType;
    };
    const Case cases[] = {
        {1, "启用平台飞行",
         {"解锁", "默认参数", "取当前位置", "应用", "数据规划", "准备数据", "轮廓跟踪", "停止跟踪", "导出", "导入"},
         "填充图形", "填充角度", {"线段", "圆形", "方形"}, "无限视野模式", "跟随路径方向"},
        {2, "啟用平臺飛行",
         {"解鎖", "預設參數", "取當前位置", "應用", "資料規劃", "準備資料", "輪廓跟蹤", "停止跟蹤", "匯出", "匯入"},
         "填充圖形", "填充角度", {"線段", "圓形", "方形"}, "無限視野模式", "跟隨路徑方向"},
        {0, "Enable platform fly",
         {"Unlock", "Defaults", "Take position", "Apply", "Plan data", "Ready data", "Trace", "Stop trace", "Export",
          "Import"},
         "Fill pattern", "Fill angle", {"Line", "Circle", "Rect"}, "FlyScanWorkModeIFOV", "FillAngleTypeFollowPathDir"},
    };
    // Matched by position with the buttons of each case, so a new id needs its caption at the same
    // place in all three lists.
    const int ids[] = {1376, fly_2d_ids::kDefaults, fly_2d_ids::kTakePosition, 1612, fly_2d_ids::kPlan,
                       fly_2d_ids::kReady, fly_2d_ids::kTrace, fly_2d_ids::kStopTrace, fly_2d_ids::kExport,
                       fly_2d_ids::kImport};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        store->Settings.Info.Language = c.language;
        // Only the cutter is given and the other services stay empty, which is enough because no
        // button is clicked on this dialog.
        TUnlockServices services;
        services.cutter = cutter.get();
        // A new dialog for each language, built after the language is set. It is never shown, as
        // captions can be read from hidden widgets too.
        CFlyCutParameterDlg shown(*store, &mcc, services);
        ASSERT_NE(shown.Page2D(), nullptr);
        // Searches the dialog's own children only, so a control with the same id on one of the tab
        // pages cannot be taken for the switch.
        auto* enable = shown.findChild<QCheckBox*>(QString::number(fly_cut_ids::kUseOnTheFly), Qt::FindDirectChildrenOnly);
        ASSERT_NE(enable, nullptr);
        EXPECT_EQ(enable->text().toStdString(), c.enableFly);
        CFly2DCutParaDlg* p = shown.Page2D();
        for (size_t i = 0; i < std::size(ids); ++i) {
            auto* b = p->findChild<QPushButton*>(QString::number(ids[i]));
            ASSERT_NE(b, nullptr) << ids[i];
            EXPECT_EQ(b->text().toStdString(), c.buttons[i]) << ids[i];
        }
        EXPECT_EQ(p->findChild<QPushButton*>(QString::number(fly_2d_ids::kRedLight))->text().toStdString(), "红光开");
        auto* form = p->findChild<QFormLayout*>();
        ASSERT_NE(form, nullptr);
        // Finds the caption through the form layout's pairing of label and field. A field without
        // a text label gives an empty string, so the comparison fails instead of crashing.
        auto label = [&](QWidget* field) {
            auto* l = qobject_cast<QLabel*>(form->labelForField(field));
            return l ? l->text().toStdString() : std::string();
        };
        auto* pattern = p->findChild<QComboBox*>(QString::number(fly_2d_ids::kFillPattern));
        ASSERT_NE(pattern, nullptr);
        EXPECT_EQ(label(pattern), c.fillPattern);
        EXPECT_EQ(label(p->findChild<QLineEdit*>("2185")), c.fillAngle);
        ASSERT_EQ(pattern->count(), 3);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(pattern->itemText(i).toStdString(), c.patterns[i]);
        EXPECT_EQ(p->findChild<QComboBox*>(QString::number(fly_2d_ids::kWorkMode))->itemText(0).toStdString(),
                  c.firstMode);
        EXPECT_EQ(p->findChild<QComboBox*>(QString::number(fly_2d_ids::kFillAngleType))->itemText(1).toStdString(),
                  c.secondAngleType);
    }
}

}  // namespace
