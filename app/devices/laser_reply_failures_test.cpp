// What every driver makes of a silent laser, an error reply and a closed link: the
// result its protocol states, within its time-out, without hanging.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

#include "app/devices/laser_aio_dsh355.h"
#include "app/devices/laser_aopico_haimuxing_dazu.h"
#include "app/devices/laser_bellin_family.h"
#include "app/devices/laser_binary_frames.h"
#include "app/devices/laser_edgewave.h"
#include "app/devices/laser_huaray.h"
#include "app/devices/laser_inngu.h"
#include "app/devices/laser_inngu_pluse355.h"
#include "app/devices/laser_innolas.h"
#include "app/devices/laser_jdsu_q302.h"
#include "app/devices/laser_optowave_uv12.h"
#include "app/devices/laser_para.h"
#include "app/devices/laser_shenglei_guangzhi_guoao.h"
#include "app/devices/laser_sp_pulseo355.h"
#include "app/devices/laser_status.h"
#include "app/devices/laser_test_bench.h"
#include "app/devices/power_check.h"

namespace {

// The longest a failing request may take in virtual time (three tries of one driver).
constexpr uint64_t kLongestMs = 1500;

// One row of the table: a driver, one call on it and the three results expected of that call.
// Answers that are int in the driver are widened to double, so a single comparison serves settings
// and readings alike.
struct FailureCase {
    const char* name;
    // A factory and not an object, because the three situations each need a new laser that carries
    // no state over from the one before.
    std::function<std::unique_ptr<XILaser>()> make;
    std::function<double(XILaser&)> probe;
    // Not a failure value in every row: the Haimuxing shutter setting, the Luogen shutter and the
    // Olive emission expect 1 here, as those calls do not depend on an answer.
    double silent;         ///< the result with a laser that answers nothing
    std::string error;     ///< the laser's error reply
    // Can be a success: the YPP diode row expects 1 for the single byte EE, since for that call an
    // arriving reply is enough whatever it says.
    double onError;        ///< the result of that reply
    // 0 or -1 in each row, so a closed link does not pass for a successful setting.
    double closed;         ///< the result with the link not open
    bool tellsClosedLink;  ///< shows "通讯端口打开失败" for a closed link
    bool writesBlind = false;  ///< does not look at the link: a closed one reads as a silent laser
};

using laser_test::Make;

// Judges GetStatus by its return value alone; the filled status is dropped. The flags choose what
// the driver asks for.
double StatusOf(XILaser& l, int flags) {
    TLaserUVStatus status;
    return l.GetStatus(&status, flags);
}

// Runs every row in three situations and checks the result, the time spent, the requests written
// and the notices shown. A new driver is covered by adding a row.
TEST(LaserReplyFailures, EachDriverGivesItsResult) {
    const FailureCase cases[] = {
        {"JDSU diode", Make<LASERUV_JDSU_Q302>(), [](XILaser& l) { return l.SetDiode(1); }, 0, "?Unknown cmd", 0, 0,
         false},
        {"JDSU busy", Make<LASERUV_JDSU_Q302>(), [](XILaser& l) { return l.GetCurrent(); }, -1, "Wait....\r\n", -1, -1,
         false},
        {"Huaray Q532 emission", Make<LASER_HUAEAYSPRUCE_Q532>(), [](XILaser& l) { return l.SetEmission(1); }, 0,
         "?ERR\r\n", 0, 0, false},
        {"Huaray POPLAR355 current", Make<LASER_HUAEAYSPRUCE_POPLAR355>(), [](XILaser& l) { return l.GetCurrent(); },
         -1, "?\r\n", -1, -1, false},
        {"Huaray 35512 diode", Make<LASER_HUAEAYSPRUCE_35512>(), [](XILaser& l) { return l.SetDiode(1); }, 0, "?\n", 0,
         0, false},
        {"SP PULSEO355 frequency", Make<LASER_SP_PULSEO355>(), [](XILaser& l) { return l.GetFrequency(); }, -1,
         "ERR\r", 0, -1, false},
        {"PLUSE355 diode", Make<LASERUV_INNGU_PLUSE355>(), [](XILaser& l) { return l.SetDiode(1); }, 0,
         "ERROR 12\r\n", 0, 0, false},
        {"PLUSE355 status", Make<LASERUV_INNGU_PLUSE355>(), [](XILaser& l) { return StatusOf(l, kStatusDIO); }, 0,
         "LOCAL MODE\r\n", 0, 0, false},
        {"Innolas current", Make<LASER_INNOLAS_NANIOAIR>(), [](XILaser& l) { return l.GetCurrent(); }, 0, "E", 0, 0,
         false, true},
        {"AIO frequency", Make<LASER_AIO_DSH355>(), [](XILaser& l) { return l.GetFrequency(); }, 0, "ZZ\r", 0, 0,
         false, true},
        {"EdgeWave SN0910 frequency", Make<LASER_EDGEWAVE_SN0910>(), [](XILaser& l) { return l.GetFrequency(); }, 0,
         "ERR\r", 100, 0, false},
        {"EdgeWave BX frequency", Make<LASER_EDGEWAVE_BX>(), [](XILaser& l) { return l.GetFrequency(); }, 0, "ERR\r", 10,
         0, true},
        {"YPP diode", Make<LASER_YPP_GN_20>(), [](XILaser& l) { return l.SetDiode(1); }, 0, "\xEE", 1, 0, true},
        {"YPP frequency read", Make<LASER_YPP_GN_20>(), [](XILaser& l) { return l.GetFrequency(); }, -1, "\xEE", -1, -1,
         true},
        {"JPT Seal power", Make<LASER_JPT_SEAL355>(), [](XILaser& l) { return l.SetPower(50); }, 0, "\xEE", 0, 0, false},
        {"JPT Seal frequency read", Make<LASER_JPT_SEAL355>(), [](XILaser& l) { return l.GetFrequency(); }, -1, "\xEE",
         -1, -1, false},
        {"Blazer shutter", Make<LASER_GRACE_BLAZER>(), [](XILaser& l) { return l.SetShutter(1); }, 0, "\xEE", 1, 0,
         true},
        {"Shenglei emission", Make<LASER_SHENGLEI_PICOSECOND>(), [](XILaser& l) { return l.SetEmission(1); }, 0, "\xEE",
         1, 0, true},
        {"Guangzhi emission", Make<LASER_GUANGZHI_S532>(), [](XILaser& l) { return l.SetEmission(1); }, 0, "\xEE", 1, 0,
         true},
        {"Guoao frequency", Make<LASER_GUOAO_PICOSECOND>(), [](XILaser& l) { return l.SetFrequency(50000); }, 0,
         "$ERR\r\n", 0, 0, true},
        {"AOPICO shutter", Make<LASERUV_OPTOWAVE_AOPICO>(), [](XILaser& l) { return l.SetShutter(1); }, 0,
         "ERROR 99\r\n", 0, 0, false},
        {"Haimuxing current", Make<LASER_HAIMUXING_NAMELESS>(), [](XILaser& l) { return l.GetCurrent(); }, -1, "ERR\r\n",
         0, -1, false},
        {"Haimuxing shutter setting", Make<LASER_HAIMUXING_NAMELESS>(), [](XILaser& l) { return l.SetShutter(1); }, 1,
         "ERR\r\n", 1, 0, false},
        {"Haimuxing picosecond emission", Make<LASER_HAIMUXING_PICOSECOND>(),
         [](XILaser& l) { return l.SetEmission(1); }, 0, "ERR\r\n", 1, 0, false},
        {"Dazu frequency", Make<LASER_DAZU_SPC2S50Q>(), [](XILaser& l) { return l.SetFrequency(20000); }, 0, "ERR\r\n",
         1, 0, true},
        {"Bellin status", Make<LASER_BELLIN>(), [](XILaser& l) { return StatusOf(l, kStatusPRF); }, 0, "ERR\r\n", 0, 0,
         false},
        {"Luogen shutter", Make<LASER_LUOGEN_LNS532>(), [](XILaser& l) { return l.SetShutter(1); }, 1, "ERR\r\n", 1, 0,
         false},
        {"Olive emission", Make<LASER_HUAEAYSPRUCE_OLIVE_35510>(), [](XILaser& l) { return l.SetEmission(1); }, 1,
         "ERR\n", 1, 0, false},
        {"Guoshen power read", Make<LASER_GUOSHEN_PICOSECOND>(), [](XILaser& l) { return l.GetPower(); }, 0, "E", 0, 0,
         false},
        {"Kaipulin error code", Make<LASER_KAIPULIN_PICOSECOND>(), [](XILaser& l) { return l.GetErrorCode(); }, 0,
         "ERR\r\n", 1, 0, false, true},
        {"Optowave UV12 diode", Make<LASERUV_OPTOWAVE_UV12>(), [](XILaser& l) { return l.SetDiode(1); }, 0,
         "ERROR 12\r\n", 0, 0, false},
    };
    for (const auto& c : cases) {
        for (const char* situation : {"silent", "error", "closed"}) {
            // The bench is declared before the laser, so it is destroyed after it and the laser's
            // link does not outlive the clock and port it was prepared with.
            laser_test::SerialBench bench(71);
            laser_test::NoticeRecorder notices;
            auto laser = c.make();
            // The record's frequency range is 0 to 0 by default, so this driver is given a usable
            // one before it is opened.
            if (auto* aopico = dynamic_cast<LASERUV_OPTOWAVE_AOPICO*>(laser.get())) {
                TOPTOWAVEAOPICOPara record;
                record.minFrequency = 10000;
                record.maxFrequency = 20000000;
                aopico->SetPara(&record);
            }
            bench.Prepare(*laser->GetLink());
            const std::string mode = situation;
            // In the closed case the opening is simply left out: the link is prepared like the
            // others but stays shut.
            if (mode != "closed") {
                // An ASSERT leaves the whole test, so a laser that fails to open also keeps the
                // later rows from running.
                ASSERT_EQ(laser->InitAndOpen(), 1) << c.name;
            }
            // Set after the opening, so the error text meets the probed call and not the exchange
            // of InitAndOpen. Silent and closed both use an empty answer and differ in whether the
            // link is open.
            bench.Answer(mode == "error" ? c.error : std::string());
            // Taken after the opening, so that the limit measures the probe alone.
            const uint64_t start = bench.clock.TickMs();
            // Virtual time shows whether the protocol's waits are kept. Real time catches a loop
            // that spins without moving the virtual clock, which the first limit would miss.
            const auto realStart = std::chrono::steady_clock::now();
            const double got = c.probe(*laser);
            const double expected = mode == "silent" ? c.silent : mode == "error" ? c.onError : c.closed;
            EXPECT_DOUBLE_EQ(got, expected) << c.name << ", " << mode;
            EXPECT_LE(bench.clock.TickMs() - start, kLongestMs) << c.name << ", " << mode;
            EXPECT_LT(std::chrono::steady_clock::now() - realStart, std::chrono::seconds(5)) << c.name << ", " << mode;
            if (mode == "closed") {
                // A driver that does not look at the link still waits for its reply, so virtual
                // time may pass; the general limit above holds for it all the same.
                if (!c.writesBlind) {
                    EXPECT_EQ(bench.clock.TickMs(), start) << c.name << ": a closed link costs no time";
                }
                // Holds for the blind writers too: what they write to a closed link must not reach
                // the port.
                EXPECT_TRUE(bench.Requests().empty()) << c.name;
                // Works in both directions: a driver marked true has to show a notice, and one
                // marked false must stay quiet.
                EXPECT_EQ(!notices.Texts().empty(), c.tellsClosedLink) << c.name;
                if (c.tellsClosedLink) {
                    EXPECT_EQ(notices.Texts().front(), CSerialLaser::PortFailedText()) << c.name;
                }
            }
            laser->Close();
        }
    }
}

// Follows the error text of a failed status query, first for silence and then for a refusal.
TEST(LaserReplyFailures, FailedStatusCarriesTheReplyText) {
    laser_test::SerialBench bench(72);
    LASERUV_JDSU_Q302 jdsu;
    bench.Prepare(*jdsu.GetLink());
    ASSERT_EQ(jdsu.InitAndOpen(), 1);
    bench.Answer("");
    TLaserUVStatus status;
    // Two flags are asked, but the first one's failure ends the query, which the request count of
    // 1 below proves.
    EXPECT_EQ(jdsu.GetStatus(&status, kStatusDIO | kStatusSHT), 0);
    std::string text;
    status.ToString(text);
    EXPECT_EQ(text, "COMMUNICATION ERROR");
    EXPECT_EQ(bench.Requests().size(), 1u) << "the remaining flags are not asked";

    bench.Answer("?Err 1234567");
    // A new status, so the text left by the silent query cannot satisfy the check.
    TLaserUVStatus refused;
    EXPECT_EQ(jdsu.GetStatus(&refused, kStatusPRF), 0);
    EXPECT_EQ(refused.errorText, "?Err 1234") << "the nine reply bytes the query keeps";
}

// Feeds replies that stop before the value and then complete ones, so a refusal of the short form
// cannot come from a driver that refuses everything.
TEST(LaserReplyFailures, ShortRepliesNeverReadPastWhatArrived) {
    laser_test::SerialBench bench(73);
    LASER_YPP_GN_20 ypp;
    bench.Prepare(*ypp.GetLink());
    ASSERT_EQ(ypp.InitAndOpen(), 1);
    // The length is given because the string is raw bytes; the full reply further down holds
    // zeros, at which a plain C string would end.
    bench.Answer(std::string("\x55\x46\x1F", 3));  // cut off before the value's bytes
    EXPECT_EQ(ypp.GetFrequency(), -1);
    EXPECT_DOUBLE_EQ(ypp.GetPower(), -1.0);
    TLaserUVStatus status;
    // The status call succeeds although both readings fail, and the fields keep 0 instead of
    // taking over the -1 of the single reads.
    EXPECT_EQ(ypp.GetStatus(&status, kStatusPRF | kStatusPWF), 1);
    EXPECT_EQ(status.PRF, 0);
    EXPECT_EQ(status.PWF, 0);
    // Bytes 5 and 6 are DC 05, low byte first: 0x05DC is 1500. Byte 9 is F6, which is 246 unsigned
    // and -10 as a signed byte.
    bench.Answer(std::string("\x55\x46\x1F\x03\x00\xDC\x05\x00\x00\xF6", 10));
    EXPECT_EQ(ypp.GetFrequency(), 1500);
    EXPECT_DOUBLE_EQ(ypp.GetPower(), -10.0) << "byte 9 is a signed value";
    ypp.Close();

    LASER_HUAEAYSPRUCE_OLIVE_35510 olive;
    bench.Prepare(*olive.GetLink());
    ASSERT_EQ(olive.InitAndOpen(), 1);
    olive.SetExternalTrigger(0);
    bench.Answer("pf=12\n");  // shorter than the 13 characters before the value
    TLaserUVStatus oliveStatus;
    EXPECT_EQ(olive.GetStatus(&oliveStatus, kStatusPWF), 0);
    EXPECT_EQ(oliveStatus.errorText, "COMMUNICATION ERROR");
    // "power factor=" is exactly 13 characters, so the value starts at index 13 and 37.0 is kept
    // as 37.
    bench.Answer("power factor=37.0\n");
    TLaserUVStatus answered;
    EXPECT_EQ(olive.GetStatus(&answered, kStatusPWF), 1);
    EXPECT_EQ(answered.PWF, 37);
}

// No answer is ever set on this bench, so both lasers meet silence. The two drivers differ in what
// counts as success: a written frame for the first, a reply for the second.
TEST(LaserReplyFailures, InnguLasersOnASilentPort) {
    laser_test::SerialBench bench(74);
    bench.WatchSlots();
    LASER_INNGU_GRACE355 grace;
    INNGUGRACE355Para record;
    // The port number travels in the record here and matches the bench's 74, in place of the
    // Prepare call used in the other tests.
    record.port = 74;
    grace.SetPara(&record);
    EXPECT_EQ(grace.SetDiode(1), 0) << "port not open: nothing written or read";
    EXPECT_DOUBLE_EQ(grace.GetCurrent(), -1.0);
    ASSERT_EQ(grace.InitAndOpen(), 1);
    EXPECT_EQ(grace.SetDiode(1), 1) << "a written frame counts for a silent laser";
    EXPECT_DOUBLE_EQ(grace.GetCurrent(), -1.0) << "no answer holds no current";
    EXPECT_EQ(grace.GetFrequency(), 0);
    TLaserUVStatus status;
    EXPECT_EQ(grace.GetStatus(&status, 0xFF), 1);
    // Closed before the second laser opens the same port 74.
    grace.Close();

    LASER_INNGU_PICOSECOND pico;
    INNGU_PICOSECONDPara picoRecord;
    picoRecord.port = 74;
    pico.SetPara(&picoRecord);
    ASSERT_EQ(pico.InitAndOpen(), 1);
    // Read after the opening, so the 500 ms below belong to SetPower alone.
    const uint64_t start = bench.clock.TickMs();
    EXPECT_EQ(pico.SetPower(50), 0) << "only an answer counts";
    EXPECT_EQ(bench.clock.TickMs() - start, 500u);
    EXPECT_EQ(pico.SetShutter(1), 0);
    EXPECT_EQ(pico.GetFrequency(), 0);
    pico.Close();
}

// Closed link, silence and unreadable text all read as 0.0 from ReadPower. Request is what tells
// them apart, by its return value and its reply text.
TEST(LaserReplyFailures, PowerMeterOnASilentOrClosedLink) {
    laser_test::SerialBench bench(75);
    CPowerCheckRS232 meter;
    EXPECT_DOUBLE_EQ(meter.ReadPower(), 0.0) << "closed link";
    ASSERT_EQ(meter.Open(75, "9600,N,8,1", 207), 1);
    // The meter opens its own link, so the bench starts watching after Open.
    bench.Watch(meter.Link());
    std::string reply;
    EXPECT_EQ(meter.Request("?pw%", 1, &reply, 256), 0);
    EXPECT_EQ(reply, "COMMUNICATION ERROR");
    EXPECT_DOUBLE_EQ(meter.ReadPower(), 0.0);
    bench.Answer("ERR\r\n");
    EXPECT_DOUBLE_EQ(meter.ReadPower(), 0.0) << "a reply that is not a number";
}

}  // namespace
