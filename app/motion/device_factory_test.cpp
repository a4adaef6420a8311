/*
 * Pins down what the device factories promise: for a hardware number and a set of settings, which
 * controller, scanner, laser, IO and vision objects come out and what their records hold. The
 * fixture builds a settings store in a temporary folder. Each test changes fields of that live
 * store, makes a factory over it, calls its create methods and inspects the result by exact type
 * or by the record the device kept. Order matters in two places: a controller has to be made
 * before the IO device, and the process-wide factory has to be dropped between tests because it
 * outlives them.
 */
#include "app/motion/device_factory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <typeinfo>
#include <vector>

#include "app/devices/laser_factory.h"
#include "app/devices/laser_optowave_uv12.h"
#include "app/devices/laser_phony.h"
#include "app/motion/io_device.h"
#include "app/motion/mcc_acs_spiiplus.h"
#include "app/motion/mcc_newport_xps.h"
#include "app/motion/mcc_test_basic.h"
#include "app/motion/qor_scan.h"
#include "app/motion/qor_scan_adg.h"
#include "app/motion/qor_scan_marm.h"
#include "app/motion/qor_scan_sdg.h"
#include "app/motion/scanlab_rtc4.h"
#include "app/motion/scanlab_rtc5.h"
#include "app/motion/vision_device.h"
#include "app/params/para_store.h"
#include "app/params/test_util.h"
#include "app/shell/core/logger.h"

namespace {

using params::test::TempDir;

// A driver of a class this build does not have, standing in for the lasers that
// register themselves: it records what the factory hands it.
class RecordingLaser : public XILaserUV {
public:
    int Init() override { return 1; }
    int Open() override { return 1; }
    int Close() override { return 1; }
    void Attach(const TRS232Para&) override {}
    XIRS232* GetLink() override { return &link; }
    // Leaves a trace for each way of being called: the record's own type number, -2 for a null
    // record, and the initial -1 if the factory never calls it. Returning 0 plays a driver that
    // refuses its record, after which CreateLaser is expected to return null.
    int SetPara(const TLaserUVPara* para) override {
        recordType = para ? para->typeId : -2;
        // The comma joins both assignments under the one condition, so host and port stay at their
        // defaults for any other record type.
        if (const auto* b = dynamic_cast<const BellinTelAmberNxPara*>(para)) host = b->host, tcpPort = b->tcpPort;
        return refuse ? 0 : 1;
    }
    XIRS232 link;
    int recordType = -1;
    std::string host;
    int tcpPort = 0;
    // Static because the factory constructs the driver itself, so a test has no object to set this
    // on beforehand. It keeps its value between tests, which is why SetUp clears it.
    static inline bool refuse = false;
};

// Gives each test its own folder, store and known settings. The numbers set here reappear as
// expected values in the tests, so changing one means changing those expectations too.
class FactoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        CLogger::GetInstance()->SetOutputFlags(CLogger::OUT_OFF);
        ::setenv("CORVANE_HOME", home.Path().c_str(), 1);
        store = std::make_unique<CParaStore>(home.Path());
        TDeviceParaInfo& d = Dev();
        // Expected later in three roles: the port of a serial link, the TCP port of the network
        // laser and the port of the binary-frame lasers.
        d.LaserPort = 3;
        // Serves as serial settings text and also as the host of the network laser, which is why
        // the registered-driver test expects this string as a host name.
        d.LaserCommPara = std::string("115200,N,8,1");
        d.LaserIS = 12.5;
        d.NetCommPara = std::string("192.168.0.10");
        d.NetCommPara2 = std::string("192.168.0.11");
        // X and Y differ from Z and W so that a mixed-up axis shows: axis 3 must report 1600, not
        // 1000.
        d.AXIS_MEASURE_PRECISION_X = 1000;
        d.AXIS_MEASURE_PRECISION_Y = 1000;
        d.AXIS_MEASURE_PRECISION_Z = 1600;
        d.AXIS_MEASURE_PRECISION_W = 1600;
        d.CaliFactor = 860;
        d.JumpSpeed = 2000;
        d.CorFile = std::string("Correct.ctb");
        d.CorFile2 = std::string("Correct.ctb");
        d.CorFile3 = std::string("Correct.ctb");
        RecordingLaser::refuse = false;
        // GetDeviceFactory returns an existing factory whatever store it is given, so one left
        // from an earlier test would hide this test's hardware number.
        ResetDeviceFactory();
    }
    void TearDown() override {
        // Done here, while the store still exists; the fixture's members are destroyed only after
        // TearDown.
        ResetDeviceFactory();
        ::unsetenv("CORVANE_HOME");
        CLogger::DestroyInstance();
    }
    // A reference into the live store, so a change made after a factory exists still reaches its
    // next create call. The IO test relies on this when it switches the axis control mode midway.
    TDeviceParaInfo& Dev() { return store->DevicePara.Info; }
    // Passes on the null of an unsupported number, so callers can test for that. The window is
    // compared only by address, so a plain int member is enough.
    std::unique_ptr<CBaseDeviceFactory> Factory(int number) {
        auto f = CreateDeviceFactory(number, store.get());
        if (f) f->SetNotifyWindow(&window);
        return f;
    }

    // Declared before the store so that it is destroyed after it; the folder outlasts the object
    // that was opened on it.
    TempDir home;
    std::unique_ptr<CParaStore> store;
    int window = 0;
};

TEST_F(FactoryTest, EveryHardwareNumberHasItsFactoryOutputsAndLaser) {
    struct Family {
        std::vector<int> numbers;
        std::vector<std::string> outputs;
        std::vector<std::string> signals;
    };
    // The three table sets follow the classes 7, 15 and 19. Output 4, for example, is M43 for
    // number 7 but M44 for 15 and 19, while output 1 becomes M47 only in the last set. In each set
    // the first seven signals repeat the outputs.
    const Family families[] = {
        {{7, 9, 11, 12, 13, 14, 17},
         {"M40", "M41", "M42", "M43", "M44", "M45", "M46"},
         {"M40", "M41", "M42", "M43", "M44", "M45", "M46", "M48", "M50", "M51", "M52", "M53", "M57"}},
        {{15, 16, 18},
         {"M40", "M41", "M42", "M44", "M49", "M45", "M46"},
         {"M40", "M41", "M42", "M44", "M49", "M45", "M46", "M48", "M50", "M51", "M52", "M53", "M57"}},
        {{19, 20, 26, 33, 36, 44, 49},
         {"M47", "M42", "M43", "M44", "M49", "M45", "M46"},
         {"M47", "M42", "M43", "M44", "M49", "M45", "M46", "M48", "M50", "M51", "M52", "M53", "M57"}},
    };
    for (const auto& family : families) {
        for (int number : family.numbers) {
            auto f = Factory(number);
            ASSERT_TRUE(f) << number;
            EXPECT_EQ(f->HardwareNumber(), number);
            for (int i = 1; i <= 7; ++i) {
                // Outputs count from 1 and the vector from 0, hence the shift: for number 15,
                // output 5 switched on must read "M49=1".
                EXPECT_EQ(f->GetOutputCmd(i, 1), family.outputs[i - 1] + "=1") << number << " output " << i;
                EXPECT_EQ(f->GetOutputCmd(i, 0), family.outputs[i - 1] + "=0") << number << " output " << i;
            }
            for (int i = 1; i <= 13; ++i) {
                // Starts at a value that is neither active level, so a call that forgets to write
                // it fails the check. Only signal 13 is active at 0.
                int level = -1;
                EXPECT_EQ(f->GetSignalName(i, &level), family.signals[i - 1]) << number << " signal " << i;
                EXPECT_EQ(level, i == 13 ? 0 : 1) << number << " signal " << i;
            }
        }
    }
    // Covers the gaps 8 and 10 inside the range, and 50 just past its end.
    for (int number : {0, 1, 4, 8, 10, 50, 99}) EXPECT_FALSE(Factory(number)) << number;
}

TEST_F(FactoryTest, LaserRowsGiveClassMessageSettingsAndRecord) {
    const struct {
        int number;
        const char* laserClass;
        int message;
        bool settings;
        int record;
        const char* inngu;
    } rows[] = {
        {7, "LASERUV_OPTOWAVE_UV12", 192, false, 0, nullptr},   {9, "LASER_SP_PULSEO355", 192, true, 1, nullptr},
        {14, "LASER_PHONY", 0, false, -1, nullptr},             {18, "LASERUV_OPTOWAVE_UV12", 192, true, 0, nullptr},
        {19, "LASERUV_OPTOWAVE_UV12", 192, false, 0, nullptr},  {22, "LASER_FIBER", 0, false, 8, nullptr},
        {26, nullptr, 0, false, 11, "LASER_INNGU_GRACE355"},    {31, "LASER_PHONY", 0, false, -1, nullptr},
        {33, "LASERUV_OPTOWAVE_AOPICO", 227, true, 17, nullptr}, {36, nullptr, 0, false, 20, "LASER_INNGU_PICOSECOND"},
        {43, "LASER_BELLIN_TELNET", 227, true, 27, nullptr},    {44, "LASER_CO2", 0, false, -1, nullptr},
        {49, "LASER_DAZU_SPC2S50Q", 227, true, 32, nullptr},
    };
    for (const auto& r : rows) {
        const TFactoryLaser* row = FindFactoryLaser(r.number);
        ASSERT_NE(row, nullptr) << r.number;
        // EXPECT_STREQ tells a null pointer from an empty string; mapping null to "" on both sides
        // makes the two count as the same "no class".
        EXPECT_STREQ(row->laserClass ? row->laserClass : "", r.laserClass ? r.laserClass : "") << r.number;
        EXPECT_EQ(row->messageNumber, r.message) << r.number;
        EXPECT_EQ(row->settingsFromCommPara, r.settings) << r.number;
        EXPECT_EQ(row->recordType, r.record) << r.number;
        EXPECT_STREQ(row->innguClass ? row->innguClass : "", r.inngu ? r.inngu : "") << r.number;
    }
    // The table above samples only some numbers; this loop makes sure that no supported number
    // lacks a row.
    for (int number = 7; number <= 49; ++number) {
        if (number == 8 || number == 10) continue;
        EXPECT_NE(FindFactoryLaser(number), nullptr) << number;
    }
}

TEST_F(FactoryTest, UvLaserGetsItsLinkAndRecord) {
    for (int number : {7, 19, 18}) {
        auto f = Factory(number);
        auto laser = f->CreateLaser();
        ASSERT_TRUE(laser) << number;
        ASSERT_TRUE(dynamic_cast<LASERUV_OPTOWAVE_UV12*>(laser.get())) << number;
        XIRS232* link = laser->GetLink();
        EXPECT_EQ(link->Para().port, 3);
        EXPECT_EQ(link->Para().messageNumber, 192u);
        EXPECT_EQ(link->Para().notifyWindow, &window);
        // Of the three numbers only 18 has a row that takes the link settings from LaserCommPara,
        // so the text is checked for it alone.
        if (number == 18) {
            EXPECT_EQ(link->Settings(), "115200,N,8,1");
        }
    }
    // The temporary factory is gone at the end of this statement, so the checks below also need
    // the laser to work without its maker. Its message number is 227, unlike the 192 of the first
    // laser.
    auto second = Factory(19)->CreateLaser2();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->GetLink()->Para().messageNumber, 227u);
    EXPECT_EQ(second->GetLink()->Settings(), "115200,N,8,1");
    EXPECT_FALSE(Factory(18)->CreateLaser2()) << "factories 7 to 18 make no second laser";
}

TEST_F(FactoryTest, PhonyLaserIsOnlyConstructed) {
    auto laser = Factory(14)->CreateLaser();
    ASSERT_TRUE(dynamic_cast<LASER_PHONY*>(laser.get()));
    EXPECT_EQ(laser->GetLink()->Para().messageNumber, 0u) << "link untouched";
}

TEST_F(FactoryTest, RegisteredDriverGetsTheRowsLinkSettingsAndRecord) {
    // Has to precede CreateLaser, which looks the class up by name. The registration is not undone
    // here, so the test that walks all rows skips this class.
    RegisterLaserDriver("LASER_BELLIN_TELNET", [] { return std::make_unique<RecordingLaser>(); });
    auto laser = Factory(43)->CreateLaser();
    // The cast succeeds only if the factory used the maker registered above.
    auto* fake = dynamic_cast<RecordingLaser*>(laser.get());
    ASSERT_NE(fake, nullptr);
    EXPECT_EQ(fake->recordType, 27);
    EXPECT_EQ(fake->host, "115200,N,8,1") << "the TCP laser's host is LaserCommPara";
    EXPECT_EQ(fake->tcpPort, 3);
    EXPECT_EQ(fake->link.Para().messageNumber, 227u);
    EXPECT_EQ(fake->link.Settings(), "115200,N,8,1");
    RecordingLaser::refuse = true;
    EXPECT_FALSE(Factory(43)->CreateLaser()) << "a refused record destroys the driver";
}

TEST_F(FactoryTest, InnguNumbersMakeNoLaserAndNameTheirBinaryFrameLaser) {
    auto f = Factory(26);
    // The row of 26 has no ordinary laser class, only a binary-frame one, so CreateLaser has
    // nothing to make.
    EXPECT_FALSE(f->CreateLaser());
    EXPECT_STREQ(f->InnguLaserClass(), "LASER_INNGU_GRACE355");
    EXPECT_EQ(Factory(19)->InnguLaserClass(), nullptr);
    EXPECT_FALSE(Factory(19)->CreateInnguLaser()) << "only 26 and 36 make a binary-frame laser";
    const struct {
        int number;
        const char* laserClass;
    } inngu[] = {{26, "LASER_INNGU_GRACE355"}, {36, "LASER_INNGU_PICOSECOND"}};
    for (const auto& c : inngu) {
        auto laser = Factory(c.number)->CreateInnguLaser();
        ASSERT_TRUE(laser) << c.number;
        EXPECT_STREQ(laser->GetName(), c.laserClass);
        EXPECT_EQ(laser->Port(), 3) << "the port number comes from LaserPort";
    }
}

TEST_F(FactoryTest, EveryLaserRowMakesItsDriver) {
    for (int number = 7; number <= 49; ++number) {
        const TFactoryLaser* row = FindFactoryLaser(number);
        // Skips 8 and 10, which have no row, and 26 and 36, whose rows name no ordinary laser
        // class.
        if (!row || !row->laserClass) continue;
        if (std::string(row->laserClass) == "LASER_BELLIN_TELNET") continue;  // replaced by a recorder above
        auto laser = Factory(number)->CreateLaser();
        EXPECT_TRUE(laser) << number << " " << row->laserClass;
    }
    auto sp = Factory(9)->CreateLaser();
    ASSERT_TRUE(sp);
    EXPECT_STREQ(sp->GetName(), "LASER_SP_PULSEO355");
}

TEST_F(FactoryTest, ControllersByAxisControlMode) {
    const struct {
        int mode;
        const std::type_info& primary;
        int primaryPort;
        // A pointer, unlike the reference for the primary, because most modes have no second
        // controller and need a null here.
        const std::type_info* second;
        int secondPort;
    } cases[] = {
        {0, typeid(MCC_TEST_BASIC), 5000, nullptr, 0},
        {5, typeid(MCC_TEST_BASIC), 5000, nullptr, 0},
        {6, typeid(MCC_TEST_BASIC), 5000, &typeid(MCC_ACS_SPIIPLUS), 701},
        {8, typeid(MCC_TEST_BASIC), 5000, &typeid(MCC_NEWPORT_XPS), 5001},
        {9, typeid(MCC_ACS_SPIIPLUS), 701, nullptr, 0},
    };
    for (const auto& c : cases) {
        Dev().AxisCtrlMode = c.mode;
        // The negative sign separates the two ways of scaling: in mode 9 axis 2 must report -1,
        // the sign alone, while in mode 0 axis 3 must report its full 1600.
        Dev().AXIS_MEASURE_PRECISION_Y = -1000;
        auto f = Factory(19);
        auto primary = f->CreateMotionController();
        ASSERT_TRUE(primary) << c.mode;
        // Compares the exact dynamic type, so a class derived from the expected one would fail
        // too.
        EXPECT_EQ(typeid(*primary), c.primary) << c.mode;
        EXPECT_EQ(f->Controller(), primary.get());
        auto second = f->CreateMotionController2();
        EXPECT_EQ(second != nullptr, c.second != nullptr) << c.mode;
        if (second) {
            EXPECT_EQ(typeid(*second), *c.second) << c.mode;
        }
        if (c.mode == 9) {
            EXPECT_EQ(primary->GetAxisScale(2), -1) << "the ACS controller takes signs as scales";
        } else if (c.mode == 0) {
            EXPECT_EQ(primary->GetAxisScale(3), 1600);
        } else if (c.mode == 6) {
            EXPECT_EQ(second->GetAxisScale(1), 1);
        }
    }
}

TEST_F(FactoryTest, ScannerCardByNumberModeAndSettings) {
    // Number 7 gets its RTC4 card even with mode 2 and both flags set. For 19 in mode 2 the double
    // flag gives the ADG card, the buffer flag the STARTBUF card and neither the plain SDG. In
    // mode 0 scanner type 1 gives RTC5 and type 2 the HURRYSCAN2 card.
    const struct {
        int number, mode, doubleAdg, globalBuffer, arm, scannerType;
        const std::type_info& card;
    } cases[] = {
        {7, 2, 1, 1, 0, 0, typeid(MCC_SCANLAB_HURRYSCAN2)},
        {17, 0, 0, 0, 0, 0, typeid(MCC_SCANLAB_HURRYSCAN2)},
        {19, 2, 1, 0, 0, 0, typeid(MCC_QOR_SCANADG)},
        {19, 2, 0, 1, 0, 0, typeid(MCC_QOR_SCANSDG_STARTBUF)},
        {19, 2, 0, 0, 0, 0, typeid(MCC_QOR_SCANSDG)},
        {19, 4, 0, 0, 0, 0, typeid(MCC_QOR_SCANADG)},
        {19, 1, 0, 0, 1, 0, typeid(MCC_QOR_SCANMARM)},
        {19, 1, 0, 0, 0, 0, typeid(MCC_QOR_SCAN)},
        {19, 9, 0, 0, 0, 0, typeid(MCC_SCANLAB_HURRYSCAN_RTC5)},
        {15, 0, 0, 0, 0, 1, typeid(MCC_SCANLAB_HURRYSCAN_RTC5)},
        {16, 0, 0, 0, 0, 2, typeid(MCC_SCANLAB_HURRYSCAN2)},
        {31, 0, 0, 1, 0, 0, typeid(MCC_QOR_SCANSDG_STARTBUF)},
        {31, 0, 0, 0, 0, 0, typeid(MCC_QOR_SCAN)},
    };
    for (const auto& c : cases) {
        // All five inputs are rewritten on every pass because the store is shared by the cases; a
        // flag left over would change the next card.
        Dev().AxisCtrlMode = c.mode;
        Dev().DoubleAdgMode = c.doubleAdg;
        Dev().GlobalExecuteBuffer = c.globalBuffer;
        Dev().ScanerType = c.scannerType;
        store->GlobalPara.Info.HaveMachanicalArm = c.arm;
        auto f = Factory(c.number);
        auto card = f->CreateScanner();
        ASSERT_TRUE(card) << c.number << " mode " << c.mode;
        EXPECT_EQ(typeid(*card), c.card) << c.number << " mode " << c.mode;
    }
}

TEST_F(FactoryTest, ScanlabRecordTakesTheJumpSpeedInBitsPerMillisecond) {
    // Selects a SCANLAB card for number 19; without it the cast below could yield null.
    Dev().ScanerType = 2;
    Dev().LaserOnDelay = 20;
    Dev().EdgeLevel = 300;
    Dev().LinearTransM12 = 0.01;
    auto card = Factory(19)->CreateScanner();
    auto* rtc = dynamic_cast<CScanlabCard*>(card.get());
    ASSERT_NE(rtc, nullptr);
    // 860 bits per mm times 2000 mm/s is 1,720,000 bits per second, divided by 1000 gives 1720
    // bits per millisecond.
    EXPECT_DOUBLE_EQ(rtc->Para().jumpSpeed, 860 * 2000 / 1000.0);
    EXPECT_EQ(rtc->Para().bitsPerMm, 860u);
    EXPECT_EQ(rtc->Para().laserOnDelay, 20);
    EXPECT_EQ(rtc->Para().edgeLevel, 300);
    EXPECT_DOUBLE_EQ(rtc->Para().head1.m12, 0.01);
    EXPECT_EQ(rtc->Para().corFile, "Correct.ctb") << "the SCANLAB record takes the file as it stands";
}

TEST_F(FactoryTest, MissingCorrectionFilesFallBackToTheProgramFolder) {
    const std::filesystem::path own = home / "Own.ctb";
    // The temporary stream closes at the end of the statement, so the file is on disk before the
    // factory looks for it.
    std::ofstream(own) << "table";
    Dev().CorFile = std::string("D:\\x\\Auto_MyCor2.ctb");
    Dev().CorFile2 = own.string();
    Dev().CorFile3 = std::string("E:\\cal\\Other.ctb");
    store->CoilAutoProc.Info.ComposionLight = 0;
    auto f = Factory(31);
    auto mcc = f->CreateMotionController();
    auto card = f->CreateScanner();
    ASSERT_TRUE(card);
    // The resolved path is written back into the settings. A missing Auto_MyCor2.ctb keeps its
    // name and only moves to the program folder, whereas the missing Other.ctb is replaced by
    // StdCor.ctb. Neither target is created here, so the fallback does not depend on it existing.
    EXPECT_EQ(Dev().CorFile.Get(), (home.Path() / "Auto_MyCor2.ctb").string());
    EXPECT_EQ(Dev().CorFile3.Get(), (home.Path() / "StdCor.ctb").string());
    EXPECT_EQ(Dev().CorFile2.Get(), own.string()) << "an existing file is kept";
}

TEST_F(FactoryTest, IoNeedsTheMakersControllerAndVisionTakesTheCameraSettings) {
    Dev().ImageWidth = 640;
    Dev().ImageHeight = 480;
    Dev().CCDType = 3;
    auto f = Factory(19);
    EXPECT_FALSE(f->CreateIO()) << "no controller yet";
    // Kept in a variable because the factory only remembers the pointer; a discarded result would
    // leave it dangling for CreateIO.
    auto mcc = f->CreateMotionController();
    EXPECT_TRUE(f->CreateIO());
    auto vision = f->CreateVision();
    auto* hex = dynamic_cast<IR_LMI_HEXSIGHT*>(vision.get());
    ASSERT_NE(hex, nullptr);
    EXPECT_EQ(hex->Para().width, 640);
    EXPECT_EQ(hex->Para().height, 480);
    EXPECT_EQ(hex->Para().cameraType, 3);
    EXPECT_EQ(hex->Para().capacity, 10);
    // The next primary controller is then an ACS one and replaces the remembered one, so CreateIO
    // must return null although the first controller is still alive.
    Dev().AxisCtrlMode = 9;
    auto acs = f->CreateMotionController();
    EXPECT_FALSE(f->CreateIO()) << "the IO device works through the maker's controller only";
}

TEST_F(FactoryTest, TheProcessWideFactoryReadsTheNumberOnce) {
    store->DeviceFactoryPara.HardwareNumber = 19;
    CBaseDeviceFactory* first = GetDeviceFactory(*store);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->HardwareNumber(), 19);
    // Changing the number now must have no effect: the same factory object comes back until the
    // reset, after which the pointer in first must not be used.
    store->DeviceFactoryPara.HardwareNumber = 7;
    EXPECT_EQ(GetDeviceFactory(*store), first);
    ResetDeviceFactory();
    store->DeviceFactoryPara.HardwareNumber = 4;
    EXPECT_EQ(GetDeviceFactory(*store), nullptr) << "number 4 has no factory";
}

}  // namespace
