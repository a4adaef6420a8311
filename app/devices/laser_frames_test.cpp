// Byte-exact frames of the binary-frame lasers, as their protocols define them.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/devices/laser_aio_dsh355.h"
#include "app/devices/laser_binary_frames.h"
#include "app/devices/laser_inngu.h"
#include "app/devices/laser_innolas.h"
#include "app/devices/laser_para.h"
#include "app/devices/laser_shenglei_guangzhi_guoao.h"
#include "app/devices/laser_status.h"
#include "app/devices/laser_test_bench.h"
#include "app/devices/serial_port_layer.h"

namespace {

using laser_test::Bytes;
using laser_test::Hex;


// One row of the table test: make builds the laser, act runs on it once it is open, and frames
// lists what act alone must send, in order.
struct FrameCase {
    const char* name;
    std::function<std::unique_ptr<XILaser>()> make;
    std::function<void(XILaser&)> act;
    std::vector<std::string> frames;  ///< hex, or text for the hexadecimal-text laser
    bool text = false;
};

using laser_test::Make;

TEST(LaserFrames, BinaryFramesAreByteExact) {
    // Many rows pin scaling and limits. For Innolas, power 50 travels as 13 88, which is 5000 or
    // hundredths; 25500 Hz drops to 25 kHz and travels as 00 FA, 250 or tenths of a kHz; 12 A
    // becomes 03 84, 900 or 9.00 A. YPP sends 1.5 MHz as 1500 kHz with the low byte first, DC 05,
    // and Shenglei rounds to tens of kHz, so 52 gives 32 hex (50) and 55 gives 3C hex (60).
    const FrameCase cases[] = {
        {"Innolas power 50", Make<LASER_INNOLAS_NANIOAIR>(), [](XILaser& l) { l.SetPower(50); },
         {"FF 00 09 00 19 57 00 70 13 88 83 0D"}},
        {"Innolas current read", Make<LASER_INNOLAS_NANIOAIR>(), [](XILaser& l) { l.GetCurrent(); },
         {"FF 00 07 00 13 47 00 75 D5 0D"}},
        {"Innolas 25 500 Hz keeps whole kHz", Make<LASER_INNOLAS_NANIOAIR>(), [](XILaser& l) { l.SetFrequency(25500); },
         {"FF 00 09 00 16 57 00 81 00 FA F0 0D"}},
        {"Innolas 3 MHz is limited", Make<LASER_INNOLAS_NANIOAIR>(), [](XILaser& l) { l.SetFrequency(3000000); },
         {"FF 00 09 00 16 57 00 81 4E 20 64 0D"}},
        {"Innolas current 12 A is limited to 9", Make<LASER_INNOLAS_NANIOAIR>(), [](XILaser& l) { l.SetCurrent(12); },
         {"FF 00 09 00 13 57 00 75 03 84 6E 0D"}},
        {"Innolas emission then trigger", Make<LASER_INNOLAS_NANIOAIR>(),
         [](XILaser& l) {
             // Both calls write the word after 00 92, and the second value, 40 58, still contains
             // the 00 08 of the first. Running them on one laser is what shows this.
             l.SetEmission(1);
             l.SetExternalTrigger(1);
         },
         {"FF 00 09 00 17 57 00 92 00 08 10 0D", "FF 00 09 00 17 57 00 92 40 58 A0 0D"}},
        {"AIO frequency 50 000", Make<LASER_AIO_DSH355>(), [](XILaser& l) { l.SetFrequency(50000); },
         {"0003002100C3500137\r"}, true},
        {"AIO diode on, diode channel 1", Make<LASER_AIO_DSH355>(),
         [](XILaser& l) {
             // SetSelector adds no frame of its own: one frame is expected for the two calls. AIO
             // frames end in the sum of their bytes as four hex digits, here 01 + 01 + 10 + 01 =
             // 0013, followed by a carriage return.
             l.SetSelector(1);
             l.SetDiode(1);
         },
         {"00010110010013\r"}, true},
        {"AIO diode read", Make<LASER_AIO_DSH355>(), [](XILaser& l) { l.GetDiodeState(); }, {"010000100011\r"}, true},
        {"AIO power 5 is raised to 10", Make<LASER_AIO_DSH355>(), [](XILaser& l) { l.SetPower(5); },
         {"00020055006400BB\r"}, true},
        {"YPP power 150", Make<LASER_YPP_GN_20>(), [](XILaser& l) { l.SetPower(150); },
         {"55 41 70 03 09 63 00 6C 00"}},
        {"YPP frequency 1.5 MHz", Make<LASER_YPP_GN_20>(), [](XILaser& l) { l.SetFrequency(1500000); },
         {"55 46 20 03 00 DC 05 E1 00"}},
        {"YPP trigger 0 still sends 1", Make<LASER_YPP_GN_20>(), [](XILaser& l) { l.SetExternalTrigger(0); },
         {"55 46 2B 03 00 01 00 01 00"}},
        {"JPT Seal power 50", Make<LASER_JPT_SEAL355>(), [](XILaser& l) { l.SetPower(50); },
         {"FE EF FF 02 02 32 00 00 00 00 93"}},
        {"JPT Seal frequency 10 000 is raised to 20 kHz", Make<LASER_JPT_SEAL355>(),
         [](XILaser& l) { l.SetFrequency(10000); }, {"FE EF FF 02 01 14 00 00 00 00 B6"}},
        {"JPT Seal trigger 1 sends 0", Make<LASER_JPT_SEAL355>(), [](XILaser& l) { l.SetExternalTrigger(1); },
         {"FE EF FF 02 05 00 00 00 00 00 A6"}},
        {"JPT Seal emission has its own start", Make<LASER_JPT_SEAL355>(), [](XILaser& l) { l.SetEmission(1); },
         {"FF EF FF 02 04 01 00 00 00 00 A6"}},
        {"Blazer power 50.5", Make<LASER_GRACE_BLAZER>(), [](XILaser& l) { l.SetPower(50.5); },
         {"1A 06 AA 25 13 BA 3A EF F0"}},
        {"Blazer frequency 50 000", Make<LASER_GRACE_BLAZER>(), [](XILaser& l) { l.SetFrequency(50000); },
         {"1A 06 AA 23 00 00 C3 50 06 EF F0"}},
        {"Blazer diode 0 still writes 1", Make<LASER_GRACE_BLAZER>(), [](XILaser& l) { l.SetDiode(0); },
         {"1A 06 AA 01 00 01 B6 EF F0"}},
        {"Shenglei power 50", Make<LASER_SHENGLEI_PICOSECOND>(), [](XILaser& l) { l.SetPower(50); },
         {"7E E7 7E 01 01 1B 00 02 00 32 2B 51 0D"}},
        {"Shenglei 52 kHz goes as 50", Make<LASER_SHENGLEI_PICOSECOND>(), [](XILaser& l) { l.SetFrequency(52000); },
         {"7E E7 7E 01 01 07 00 02 00 32 37 3D 0D"}},
        {"Shenglei 55 kHz goes as 60", Make<LASER_SHENGLEI_PICOSECOND>(), [](XILaser& l) { l.SetFrequency(55000); },
         {"7E E7 7E 01 01 07 00 02 00 3C 39 47 0D"}},
        {"Shenglei trigger 1", Make<LASER_SHENGLEI_PICOSECOND>(), [](XILaser& l) { l.SetExternalTrigger(1); },
         {"7E E7 7E 01 01 1A 00 01 01 1A 1E 0D"}},
        {"Shenglei emission", Make<LASER_SHENGLEI_PICOSECOND>(), [](XILaser& l) { l.SetEmission(0); },
         {"7E E7 7E 01 01 0F 00 01 01 0F 13 0D"}},
        {"Guangzhi timing of 50 kHz at 50 %", Make<LASER_GUANGZHI_S532>(),
         [](XILaser& l) {
             l.SetPower(50);  // no frequency yet: refused, but the power is kept
             // 50 kHz has a period of 20 µs, and the kept 50 % makes 10.0 µs of it. The frame
             // holds both as decimal digits, 00 50 for the kHz and 01 00 for the tenths of a µs.
             // The refused SetPower call above adds no frame.
             l.SetFrequency(50000);
         },
         {"7F EF 00 23 10 00 50 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
          "00 2E 51 FE"}},
        {"Guoao power 50", Make<LASER_GUOAO_PICOSECOND>(), [](XILaser& l) { l.SetPower(50); },
         {"24 53 45 54 44 41 00 0F 7F FF 00 01 ED 0D 0A"}},
    };
    // When a row is added by hand, the check bytes have to be worked out as well. Blazer frames
    // carry, just before EF F0, the XOR of all bytes ahead of it. Shenglei frames carry the XOR
    // and then the sum of the bytes between 7E E7 7E and the check bytes: for power 50 these are
    // 2B and 51.
    for (const auto& c : cases) {
        laser_test::SerialBench bench(51);
        // The answer has to be in place before opening, since a laser may already exchange data
        // with the bench during InitAndOpen.
        bench.Answer(laser_test::kNumbersAnswer);
        auto laser = c.make();
        bench.Prepare(*laser->GetLink());
        ASSERT_EQ(laser->InitAndOpen(), 1) << c.name;
        // Requests made while opening are counted here and left out below, so a row lists the
        // frames of act and not those of the start-up.
        const size_t before = bench.Requests().size();
        c.act(*laser);
        std::vector<std::string> sent;
        // The hexadecimal-text laser already sends readable characters; passing them through Hex
        // would encode them a second time.
        for (const auto& r : bench.RequestsFrom(before)) sent.push_back(c.text ? r : Hex(r));
        EXPECT_EQ(sent, c.frames) << c.name;
        laser->Close();
    }
}

TEST(LaserFrames, GuangzhiTimingNeedsAFrequency) {
    std::string data;
    // At 0 Hz there is no period to take a share of, so the call must report failure.
    EXPECT_FALSE(LASER_GUANGZHI_S532::TimingData(0, 50, data));
    ASSERT_TRUE(LASER_GUANGZHI_S532::TimingData(20000, 100, data));
    // 20 kHz has a period of 50 µs and 100 % takes all of it: 500 tenths, written as the decimal
    // digits 05 00.
    EXPECT_EQ(Hex(data), "00 20 05 00") << "20 kHz, 50.0 µs";
}

// The Inngu lasers work through the serial port layer's slots, not a link.
struct InnguCase {
    const char* name;
    std::function<std::unique_ptr<XILaserInngu>()> make;
    std::function<void(XILaserInngu&)> act;
    std::vector<std::string> frames;
};

// The last two bytes of each frame are the Modbus CRC, low byte first, so a changed value needs a
// new CRC too.
TEST(LaserFrames, InnguModbusFramesAreByteExact) {
    auto grace = [] { return std::make_unique<LASER_INNGU_GRACE355>(); };
    auto pico = [] { return std::make_unique<LASER_INNGU_PICOSECOND>(); };
    // The values show the scaling. Grace sends 2.25 A as tenths, 22.5 rounded up to 23 or 17 hex.
    // The picosecond laser sends five steps per percent: 50 gives 250 (00 FA), and 120 stops at
    // 500 (01 F4). Its 200000 Hz is 30D40 hex and is split with the low word first, 0D40 to
    // register 45 and 0003 to register 46.
    const InnguCase cases[] = {
        {"Grace reads the current register", grace, [](XILaserInngu& l) { l.GetCurrent(); },
         {"01 03 00 08 00 01 05 C8"}},
        {"Grace current 2.25 A writes 23", grace, [](XILaserInngu& l) { l.SetCurrent(2.25); },
         {"01 06 00 08 00 17 48 06"}},
        {"Grace power 10 at 10 kHz wraps to 23 664", grace, [](XILaserInngu& l) { l.SetPower(10); },
         {"01 06 00 10 5C 70 B0 EB"}},
        {"Picosecond power 50", pico, [](XILaserInngu& l) { l.SetPower(50); }, {"02 06 00 41 00 FA 59 AE"}},
        {"Picosecond power 120 is limited to 500", pico, [](XILaserInngu& l) { l.SetPower(120); },
         {"02 06 00 41 01 F4 D9 FA"}},
        {"Picosecond frequency 200 000 in two registers", pico, [](XILaserInngu& l) { l.SetFrequency(200000); },
         {"02 06 00 45 0D 40 9D 4C", "02 06 00 46 00 03 28 2D"}},
        {"Picosecond reads the current", pico, [](XILaserInngu& l) { l.GetCurrent(); }, {"02 03 00 10 00 01 85 FC"}},
    };
    for (const auto& c : cases) {
        laser_test::SerialBench bench(52);
        bench.WatchSlots();
        // The explicit length is needed because the answer contains zero bytes; without it the
        // string would end at the first one.
        bench.Answer(std::string("\x01\x03\x02\x00\x17\x00\x00", 7));
        INNGU_PICOSECONDPara picoRecord;
        INNGUGRACE355Para graceRecord;
        picoRecord.port = graceRecord.port = 52;
        auto laser = c.make();
        // A driver refuses the other driver's record, so trying both in turn lets one loop serve
        // the two classes. The port is set in both records for the same reason.
        ASSERT_TRUE(laser->SetPara(&graceRecord) || laser->SetPara(&picoRecord)) << c.name;
        ASSERT_EQ(laser->InitAndOpen(), 1) << c.name;
        c.act(*laser);
        std::vector<std::string> sent;
        // Takes all requests from the start, unlike the link-based test, so it also requires that
        // opening these lasers sends nothing.
        for (const auto& r : bench.Requests()) sent.push_back(Hex(r));
        EXPECT_EQ(sent, c.frames) << c.name;
        laser->Close();
    }
}

TEST(LaserFrames, InnguAnswersAreReadFromBytesThreeAndFour) {
    laser_test::SerialBench bench(53);
    bench.WatchSlots();
    bench.Answer(std::string("\x01\x03\x02\x00\x17\x00\x00", 7));
    LASER_INNGU_GRACE355 grace;
    INNGUGRACE355Para record;
    record.port = 53;
    ASSERT_EQ(grace.SetPara(&record), 1);
    ASSERT_EQ(grace.InitAndOpen(), 1);
    // Counting from zero, bytes three and four are 00 17, which is 23 tenths of an ampere.
    EXPECT_DOUBLE_EQ(grace.GetCurrent(), 2.3);
    grace.Close();

    LASER_INNGU_PICOSECOND pico;
    INNGU_PICOSECONDPara picoRecord;
    picoRecord.port = 53;
    ASSERT_EQ(pico.SetPara(&picoRecord), 1);
    ASSERT_EQ(pico.InitAndOpen(), 1);
    // The same 23 tenths lose their fraction in this driver, giving 2 and not 2.3.
    EXPECT_DOUBLE_EQ(pico.GetCurrent(), 2.0) << "whole amperes";
    // The channel changes after the laser has opened. The request must still reach this bench, so
    // an open laser stays on the slot it has.
    pico.SetChannel(1);
    const size_t before = bench.Requests().size();
    pico.GetCurrent();
    EXPECT_EQ(bench.Requests().size(), before + 1) << "channel 1 still uses slot 0";
    pico.Close();
}

// Two picosecond lasers, the second on channel 1 before it opens: each keeps its own
// port, and the first one's frames still reach the first laser.
TEST(LaserFrames, ASecondPicosecondLaserOpensBesideTheFirst) {
    laser_test::SerialBench first(54), second(55);
    first.WatchSlot(0);
    second.WatchSlot(1);
    // The two benches answer with different values, so a request that reached the wrong port would
    // show up as the other laser's current.
    first.Answer(std::string("\x02\x03\x02\x00\x30\x00\x00", 7));
    second.Answer(std::string("\x02\x03\x02\x00\x50\x00\x00", 7));
    LASER_INNGU_PICOSECOND one, two;
    INNGU_PICOSECONDPara record;
    record.port = 54;
    ASSERT_EQ(one.SetPara(&record), 1);
    // The record is reused with a new port, so the test also requires that the first laser took
    // over its port in SetPara and does not look at the record again.
    record.port = 55;
    ASSERT_EQ(two.SetPara(&record), 1);
    // Must come before InitAndOpen: the second bench watches slot 1, while the first laser stays
    // on the default slot 0.
    two.SetChannel(1);
    ASSERT_EQ(one.InitAndOpen(), 1);
    ASSERT_EQ(two.InitAndOpen(), 1);
    // Read after both lasers are open, which is when a shared slot would have redirected the first
    // one. 0x30 is 48 tenths, cut to 4 whole amperes; 0x50 is 80 tenths, exactly 8.
    EXPECT_DOUBLE_EQ(one.GetCurrent(), 4.0) << "0x30 from the first laser";
    EXPECT_DOUBLE_EQ(two.GetCurrent(), 8.0) << "0x50 from the second";
    two.Close();
    one.Close();
}

}  // namespace
