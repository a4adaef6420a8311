// How the drivers read their lasers' replies and keep their values: status parsing,
// stored values and the card timing of each family.

#include <gtest/gtest.h>

#include <memory>

#include "app/devices/laser_aio_dsh355.h"
#include "app/devices/laser_aopico_haimuxing_dazu.h"
#include "app/devices/laser_bellin_family.h"
#include "app/devices/laser_binary_frames.h"
#include "app/devices/laser_edgewave.h"
#include "app/devices/laser_huaray.h"
#include "app/devices/laser_inngu.h"
#include "app/devices/laser_inngu_pluse355.h"
#include "app/devices/laser_jdsu_q302.h"
#include "app/devices/laser_para.h"
#include "app/devices/laser_shenglei_guangzhi_guoao.h"
#include "app/devices/laser_sp_pulseo355.h"
#include "app/devices/laser_status.h"
#include "app/devices/laser_test_bench.h"
#include "app/shell/core/logger.h"

namespace {

using laser_test::Bytes;

// Each test gets a fresh bench, which plays the laser's side of the serial line, and a fresh card,
// which keeps the timing handed to it. Both are members, so they outlive the lasers declared
// inside a test, which are given the card's address.
class Behaviour : public ::testing::Test {
protected:
    void SetUp() override { CLogger::GetInstance()->SetOutputFlags(CLogger::OUT_OFF); }
    void TearDown() override { CLogger::DestroyInstance(); }
    template <class Laser>
    void Open(Laser& laser) {
        bench.Prepare(*laser.GetLink());
        // A fatal ASSERT leaves only the function it stands in, so when opening fails the calling
        // test still runs on with a closed laser.
        ASSERT_EQ(laser.InitAndOpen(), 1);
    }
    // Taken before a call, this count marks where its requests will begin: an equal count
    // afterwards shows that nothing was sent, and RequestsFrom takes the mark to list the new
    // ones.
    size_t Sent() const { return bench.Requests().size(); }

    laser_test::SerialBench bench{95};
    laser_test::TimingCard card;
};

TEST_F(Behaviour, JdsuStatusRepliesAndExternalTiming) {
    LASERUV_JDSU_Q302 laser;
    Open(laser);
    bench.AnswerWith([](const std::string& r) -> std::string {
        // The literal is split because a hex escape takes in all hex digits that follow: unsplit,
        // the escape and 046 would form one oversized character instead of ESC and the text 046.
        if (r == "\x1b" "046\n\r") return "DIODE ON  ";
        if (r == "\x1b" "04I\n\r") return "Shut Open  ";
        if (r == "\x1b" "04Q\n\r") return "EXT TRIG  ";
        if (r == "\x1b" "04R\n\r") return "50       ";
        return "12.5 A      ";
    });
    TLaserUVStatus status;
    // QSW and PWF are not among the flags and yet are filled: QSW follows the diode reply, as the
    // DIODE OFF case below shows too, and PWF comes from the kept 95.
    ASSERT_EQ(laser.GetStatus(&status, kStatusDIO | kStatusSHT | kStatusEXT | kStatusPRF), 1);
    EXPECT_EQ(status.DIO, 1);
    EXPECT_EQ(status.QSW, 1);
    EXPECT_EQ(status.SHT, 1);
    EXPECT_EQ(status.EXT, 1);
    EXPECT_EQ(status.PWF, 950) << "ten times the power kept from before";
    EXPECT_EQ(status.PRF, 50000) << "kHz";
    bench.Answer("DIODE OFF ");
    TLaserUVStatus off;
    ASSERT_EQ(laser.GetStatus(&off, kStatusDIO), 1);
    EXPECT_EQ(off.DIO, 0);
    EXPECT_EQ(off.QSW, 0);

    EXPECT_EQ(laser.SetPower(40), 1) << "internal triggering: nothing done";
    EXPECT_EQ(laser.StoredPower(), 95);
    bench.Answer("OK        ");
    laser.SetExternalTrigger(1);
    laser.SetConnectedScanner(&card);
    laser.SetChannel(1);
    // The expected timing counts 8 to the microsecond: 50000 Hz has a half period of 10
    // microseconds, hence 80, and 50 % of the full period of 160 is again 80.
    EXPECT_EQ(laser.SetFrequency(50000), 1);
    EXPECT_EQ(laser.SetPower(50), 1);
    EXPECT_DOUBLE_EQ(card.half, 80);
    EXPECT_DOUBLE_EQ(card.pulse1, 80);
    EXPECT_EQ(card.channel, 1);
}

TEST_F(Behaviour, HuarayStatusAndCardTiming) {
    LASER_HUAEAYSPRUCE_POPLAR355 poplar;
    Open(poplar);
    poplar.SetExternalTrigger(0);
    bench.AnswerWith([](const std::string& r) -> std::string {
        if (r == "freq?\n") return "freq=50000\n";
        if (r == "epfq?\n") return "epfq=60000\n";
        return "ia1=12.5\n";
    });
    TLaserStatus_HUARAYSPRUCE status;
    ASSERT_EQ(poplar.GetStatus(&status, kStatusPRF | kStatusIS | kStatusIA), 1);
    EXPECT_EQ(status.PRF, 50000);
    EXPECT_EQ(status.EPRF, 60000);
    EXPECT_DOUBLE_EQ(status.IS, 12.5) << "the label of four characters is dropped";
    EXPECT_DOUBLE_EQ(status.IA, 12.5);
    const size_t before = Sent();
    TLaserStatus_HUARAYSPRUCE noFrequency;
    poplar.GetStatus(&noFrequency, kStatusDIO);
    EXPECT_EQ(bench.RequestsFrom(before), (std::vector<std::string>{"?D\r\n", "epfq?\n"}))
        << "the external frequency is asked for in any case";
    poplar.Close();

    LASER_HUAEAYSPRUCE_35512 laser;
    Open(laser);
    laser.SetConnectedScanner(&card);
    // This laser times the card without a trigger call before. 500 Hz is raised to 1000 and still
    // counts as success, and the power 120 is cut to 99. 1000 Hz has a period of 8000 counts, so
    // half is 4000 and 99 % of the whole is 7920.
    EXPECT_EQ(laser.SetFrequency(500), 1);
    EXPECT_EQ(laser.StoredFrequency(), 1000);
    EXPECT_EQ(laser.SetPower(120), 1);
    EXPECT_EQ(laser.StoredPower(), 99);
    EXPECT_DOUBLE_EQ(card.half, 4000);
    EXPECT_DOUBLE_EQ(card.pulse1, 7920) << "99 % of the period";
    EXPECT_EQ(card.channel, 0);
    TLaserUVStatus inCard;
    EXPECT_EQ(laser.GetStatus(&inCard, kStatusDIO), 1);
    EXPECT_EQ(inCard.PRF, 1000) << "kept frequency whether asked or not";
}

TEST_F(Behaviour, PulseoCurrentFillsBothFields) {
    LASER_SP_PULSEO355 laser;
    Open(laser);
    bench.Answer("3.25\r");
    const size_t before = Sent();
    TLaserUVStatus_Pulseo355 status;
    ASSERT_EQ(laser.GetStatus(&status, kStatusIA), 1);
    EXPECT_EQ(bench.RequestsFrom(before), std::vector<std::string>{"?C\r"});
    EXPECT_DOUBLE_EQ(status.IS, 3.25);
    EXPECT_DOUBLE_EQ(status.IA, 3.25);
    EXPECT_EQ(status.PWF, 1) << "the kept power, asked or not";
    laser.SetExternalTrigger(0);
    // The power is cut to a whole percent, not rounded: 37.8 is kept as 37.
    laser.SetPower(37.8);
    EXPECT_EQ(laser.StoredPower(), 37);
}

TEST_F(Behaviour, Pluse355KeepsAndRefusesValues) {
    LASERUV_INNGU_PLUSE355 laser;
    Open(laser);
    bench.Answer("OK    \n");
    laser.SetExternalTrigger(0);
    // The two setters treat a failing call differently: the frequency is kept although the call
    // returns 0, whereas the refused power of 101 leaves the earlier 40 in place.
    EXPECT_EQ(laser.SetFrequency(15000), 0);
    EXPECT_EQ(laser.StoredFrequency(), 15000);
    laser.SetPower(40);
    EXPECT_EQ(laser.SetPower(101), 0);
    EXPECT_EQ(laser.StoredPower(), 40);
    bench.Answer("0000=<\n");
    TLaserUVStatus status;
    ASSERT_EQ(laser.GetStatus(&status, kStatusPWF), 1);
    EXPECT_EQ(status.PWF, 50);
}

TEST_F(Behaviour, AioCurrentsPerDiodeChannel) {
    LASER_AIO_DSH355 laser;
    Open(laser);
    bench.Answer("0102001200FA010F\r");  // a read answer carrying 0x00FA
    EXPECT_EQ(laser.SetSelector(3), 0) << "no such diode";
    ASSERT_EQ(laser.SetSelector(2), 1);
    const size_t before = Sent();
    // The current travels in hundredths of an ampere as four hex digits: 2.5 x 100 = 250 = 0x00FA,
    // seen in the request below as well as in the canned reply above.
    EXPECT_EQ(laser.SetCurrent(2.5), 1);
    EXPECT_EQ(bench.RequestsFrom(before), std::vector<std::string>{"0002021100FA010F\r"});
    TLaserStatus_AIODSH355 status;
    ASSERT_EQ(laser.GetStatus(&status, kStatusIS), 1);
    EXPECT_DOUBLE_EQ(status.IS, 2.5) << "the current set on this diode";
    laser.SetSelector(0);
    ASSERT_EQ(laser.GetStatus(&status, kStatusIS), 1);
    EXPECT_DOUBLE_EQ(status.IS, 2.5) << "nothing set on diode 0: the measured current";
    EXPECT_EQ(laser.SetPower(5), 1);
    EXPECT_EQ(laser.StoredPower(), 10);
    EXPECT_EQ(laser.SetExternalTrigger(1), 0) << "always reported as failed";
    std::string text;
    status.ToString(text);
    EXPECT_NE(text.find("PC:"), std::string::npos);
}

TEST_F(Behaviour, EdgeWaveCardTimingInIntegers) {
    LASER_EDGEWAVE_SN0910 laser;
    Open(laser);
    laser.SetExternalTrigger(1);
    laser.SetConnectedScanner(&card);
    // The power is kept even though the call returns 0, so the frequency that follows can complete
    // the timing: 40000 Hz is 25 microseconds or 200 counts, half of it 100, and 50 % also 100.
    EXPECT_EQ(laser.SetPower(50), 0) << "no frequency yet to make a period of";
    EXPECT_EQ(laser.SetFrequency(40000), 1);
    EXPECT_EQ(laser.StoredPower(), 50);
    EXPECT_DOUBLE_EQ(card.half, 100);
    EXPECT_DOUBLE_EQ(card.pulse1, 100);
    bench.Answer("r172 = 0\r");
    EXPECT_DOUBLE_EQ(laser.PulseValue(), 0.0) << "a zero register gives no pulse width";
    bench.Answer("r172 = 10\r");
    EXPECT_DOUBLE_EQ(laser.PulseValue(), 5.0);
}

TEST_F(Behaviour, AReadingNoIntHoldsIsNoReading) {
    LASER_EDGEWAVE_SN0910 laser;
    Open(laser);
    // None of these readings has an int value: 5000000000 is above 2147483647, and converting such
    // a double, a NaN or an infinity to int is undefined in C++. GetStatus still returns 1 and
    // marks just the field.
    for (const char* reading : {"r175 = 5000000000\r", "r175 = nan\r", "r175 = -inf\r"}) {
        bench.Answer(reading);
        TLaserUVStatus status;
        EXPECT_EQ(laser.GetStatus(&status, kStatusPWF), 1);
        EXPECT_EQ(status.PWF, -1) << reading << ": as a power that could not be read";
    }
    bench.Answer("r175 = 42.7\r");
    TLaserUVStatus status;
    EXPECT_EQ(laser.GetStatus(&status, kStatusPWF), 1);
    EXPECT_EQ(status.PWF, 42);
    laser.Close();

    // A frequency in kHz whose Hz no int holds.
    LASER_KAIPULIN_PICOSECOND kaipulin;
    Open(kaipulin);
    // The number after RF is in kHz, and 12500005 x 1000 = 12500005000 does not fit an int,
    // whereas the 125 further down gives 125000.
    bench.Answer("RF12500005\r\n");
    TLaserUVStatus kilohertz;
    EXPECT_EQ(kaipulin.GetStatus(&kilohertz, kStatusPRF), 1);
    EXPECT_EQ(kilohertz.PRF, 0) << "as a frequency that does not read";
    bench.Answer("RF125\r\n");
    EXPECT_EQ(kaipulin.GetStatus(&kilohertz, kStatusPRF), 1);
    EXPECT_EQ(kilohertz.PRF, 125000);
    kaipulin.Close();

    // The fraction is dropped before the range counts, so -2147483648.9 still gives the smallest
    // int, while 2147483648.0 is one past the largest and yields the fallback passed as second
    // argument.
    EXPECT_EQ(ReplyInt(2147483647.0, 0), 2147483647);
    EXPECT_EQ(ReplyInt(-2147483648.9, 0), -2147483648);
    EXPECT_EQ(ReplyInt(2147483648.0, 7), 7);
}

TEST_F(Behaviour, BinaryFrameStatuses) {
    LASER_YPP_GN_20 ypp;
    Open(ypp);
    bench.Answer(Bytes("55 46 5D 03 00 60 00 00 00 00"));
    ypp.SetExternalTrigger(0);
    TLaserUVStatus status;
    ASSERT_EQ(ypp.GetStatus(&status, kStatusQSW | kStatusSHT | kStatusEXT), 1);
    EXPECT_EQ(status.QSW, 1);
    EXPECT_EQ(status.SHT, 1);
    EXPECT_EQ(status.EXT, 1) << "trigger 0 keeps the laser in charge";
    ypp.Close();

    LASER_JPT_SEAL355 seal;
    Open(seal);
    bench.Answer(Bytes("FE EF FF 01 01 96 00 00 00 00 00"));
    EXPECT_EQ(seal.GetFrequency(), 150000);
    seal.Close();

    LASER_GRACE_BLAZER blazer;
    Open(blazer);
    // The frequency set here matters to the second case below: its frame does not read 50000, and
    // the status reports the set value instead. The first frame is reported with its own reading,
    // 50900.
    blazer.SetFrequency(50000);
    const struct {
        const char* readBack;
        int prf;
    } cases[] = {{"1A 03 AA 93 00 00 C6 D4 00 00 EF F0", 50900}, {"1A 03 AA 93 00 00 CB 20 00 00 EF F0", 50000}};
    for (const auto& c : cases) {
        bench.Answer(Bytes(c.readBack));
        TLaserUVStatus s;
        ASSERT_EQ(blazer.GetStatus(&s, kStatusPRF), 1);
        EXPECT_EQ(s.PRF, c.prf) << c.readBack;
        EXPECT_EQ(s.QSW, 1);
    }
    EXPECT_EQ(blazer.SetExternalTrigger(5), 5);
}

TEST_F(Behaviour, StoredValueStatuses) {
    LASER_DAZU_SPC2S50Q dazu;
    Open(dazu);
    bench.Answer("OK\r\n");
    for (const auto& c : {std::pair{8.0, 0}, std::pair{50.0, 50}}) {
        dazu.SetPower(c.first);
        TLaserUVStatus s;
        ASSERT_EQ(dazu.GetStatus(&s, kStatusPWF), 1);
        EXPECT_EQ(s.PWF, c.second) << c.first;
    }
    dazu.SetFrequency(20000);
    EXPECT_EQ(dazu.GetFrequency(), 50000);
    EXPECT_STREQ(dazu.GetName(), "LASER_DAZU_SPC2S50-Q");
}

TEST_F(Behaviour, QuietLasersReadTheirReplies) {
    LASER_BELLIN bellin;
    Open(bellin);
    // The numbers are found by the order of the equals signs, not by the labels, so the frequency
    // has to stand first and the power second.
    bench.Answer("Freq=50000 Power=80\r\n");
    TLaserUVStatus status;
    ASSERT_EQ(bellin.GetStatus(&status, kStatusPRF | kStatusPWF), 1);
    EXPECT_EQ(status.PRF, 50000);
    EXPECT_EQ(status.PWF, 80);
    bellin.Close();

    LASER_LUOGEN_LNS532 luogen;
    Open(luogen);
    // The reply gives the power in tenths of a percent: 655 / 10 is 65 in integer division.
    bench.Answer("655\r\n");
    EXPECT_EQ(luogen.SetPower(5), 1);
    EXPECT_EQ(luogen.StoredPower(), 10);
    TLaserUVStatus l;
    ASSERT_EQ(luogen.GetStatus(&l, kStatusPWF), 1);
    EXPECT_EQ(l.PWF, 65);
    luogen.Close();

    LASER_HUAEAYSPRUCE_OLIVE_35510 olive;
    Open(olive);
    olive.SetConnectedScanner(&card);
    EXPECT_STREQ(olive.GetName(), "LASER_HUAEAYSPRUCE_35510");
    const size_t before = Sent();
    olive.SetFrequency(500000);
    EXPECT_EQ(olive.SetPower(40), 1);
    EXPECT_EQ(card.calls, 2) << "it starts in card timing";
    EXPECT_EQ(Sent(), before);
    olive.Close();

    LASER_GUOSHEN_PICOSECOND guoshen;
    Open(guoshen);
    bench.Answer("");
    const size_t tries = Sent();
    TLaserUVStatus g;
    EXPECT_EQ(guoshen.GetStatus(&g, kStatusPWF), 0);
    EXPECT_EQ(Sent() - tries, 3u) << "three tries before the status fails";
    // 150 is dropped, not limited: the call returns 1, and the 100 expected next is the power the
    // laser held before.
    EXPECT_EQ(guoshen.SetPower(150), 1);
    EXPECT_EQ(guoshen.StoredPower(), 100);
    guoshen.Close();

    LASER_KAIPULIN_PICOSECOND kaipulin;
    Open(kaipulin);
    kaipulin.SetPower(7.9);
    EXPECT_EQ(kaipulin.StoredPower(), 95) << "outside card timing the power is not kept";
}

TEST_F(Behaviour, AnsweringLasersStatus) {
    LASERUV_OPTOWAVE_AOPICO aopico;
    Open(aopico);
    TLaserUVStatus status;
    EXPECT_EQ(aopico.GetStatus(&status, kStatusIA), 0);
    EXPECT_EQ(status.failed, 0) << "no current, but no error either";
    aopico.Close();

    // The frequency comes in tens: a count no frequency holds is a garbled reply.
    LASERUV_OPTOWAVE_AOPICO garbled;
    Open(garbled);
    // A request needs at least 8 reply bytes to succeed, so the short answers are padded with
    // blanks; a bare 1 with its line end would be 3 bytes and fail. The count 777777777 x 10 =
    // 7777777770 is above what an int holds.
    bench.AnswerWith([](const std::string& r) { return r == "?PRF\r\n" ? "777777777\r\n" : "1       \r\n"; });
    TLaserUVStatus tooMany;
    EXPECT_EQ(garbled.GetStatus(&tooMany, kStatusSHT | kStatusPRF), 0);
    EXPECT_EQ(tooMany.failed, 1);
    EXPECT_EQ(tooMany.errorText, "777777777\r\n");
    bench.AnswerWith([](const std::string& r) { return r == "?PRF\r\n" ? "5000    \r\n" : "1       \r\n"; });
    TLaserUVStatus answered;
    EXPECT_EQ(garbled.GetStatus(&answered, kStatusSHT | kStatusPRF), 1);
    EXPECT_EQ(answered.PRF, 50000);
    garbled.Close();

    LASER_HAIMUXING_PICOSECOND pico;
    Open(pico);
    bench.Answer("1\r\n");
    const size_t before = Sent();
    EXPECT_EQ(pico.SetFrequency(50000), 0);
    EXPECT_EQ(Sent(), before);
    TLaserUVStatus p;
    // A value the laser would not report makes it visible whether GetStatus writes the field at
    // all.
    p.PRF = -7;
    ASSERT_EQ(pico.GetStatus(&p, kStatusPRF | kStatusQSW | kStatusPWF), 1);
    EXPECT_EQ(p.PRF, -7) << "the laser reports no frequency";
    EXPECT_EQ(p.QSW, 1);
}

TEST_F(Behaviour, GuoaoReadsItsLongReply) {
    // The reply contains zero bytes, at which a C string would end, so it is built as a string of
    // fixed length. The last field, 4 bytes at 100, ends exactly at 104.
    std::string reply(104, '\0');
    auto put = [&reply](size_t at, uint32_t v, int width) {
        // The most significant byte goes first: with width 4 the shifts are 24, 16, 8 and 0.
        for (int i = 0; i < width; ++i) reply[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * (width - 1 - i)));
    };
    put(80, 32767, 2);
    // The divider 40 and the base 2000000 belong together: 2000000 / 40 = 50000 Hz is the
    // frequency the status has to show.
    put(88, 40, 4);
    put(100, 2000000, 4);
    LASER_GUOAO_PICOSECOND laser;
    Open(laser);
    bench.AnswerWith([reply](const std::string& r) { return r.compare(0, 6, "$XJDDF") == 0 ? reply : "OK\r\n"; });
    EXPECT_EQ(laser.SetFrequency(50000), 1);
    EXPECT_EQ(laser_test::Hex(bench.Requests().back()), "24 53 55 4F 50 49 4E 0F 00 00 00 28 1D 0D 0A")
        << "divider 2 000 000 / 50 000";
    TLaserUVStatus status;
    ASSERT_EQ(laser.GetStatus(&status, kStatusPRF | kStatusPWF), 1);
    EXPECT_EQ(status.PRF, 50000);
    // 32767 is just under half of the 16-bit range, so the whole percent is 49 and not 50.
    EXPECT_EQ(status.PWF, 49);
    EXPECT_EQ(laser.GetStatus(&status, kStatusIA), 0);
    EXPECT_EQ(laser.SetFrequency(-1), 0);
    // This laser rounds the power, unlike those that cut the fraction: 99.5 becomes 100.
    EXPECT_EQ(laser.SetPower(99.5), 1);
    EXPECT_EQ(laser.StoredPower(), 100);
}

TEST_F(Behaviour, InnguValuesAndCardTiming) {
    LASER_INNGU_GRACE355 grace;
    INNGUGRACE355Para record;
    record.port = 95;
    grace.SetPara(&record);
    ASSERT_EQ(grace.InitAndOpen(), 1);
    grace.SetPower(5);
    EXPECT_EQ(grace.StoredPower(), 10);
    grace.SetPower(150);
    EXPECT_EQ(grace.StoredPower(), 100);
    grace.SetExternalTrigger(1);
    const size_t before = Sent();
    TLaserUVStatus status;
    ASSERT_EQ(grace.GetStatus(&status, kStatusPWF | kStatusPRF), 1);
    EXPECT_EQ(status.PWF, 100);
    EXPECT_EQ(status.PRF, 10000);
    EXPECT_EQ(Sent(), before) << "kept values, no frame";
    // The 50 is kept although the call returns 0, and the frequency call then uses it: 20000 Hz is
    // 50 microseconds or 400 counts, half of it 200, and 50 % also 200.
    EXPECT_EQ(grace.SetPower(50), 0) << "no card connected";
    grace.SetConnectedScanner(&card);
    grace.SetChannel(1);
    EXPECT_EQ(grace.SetFrequency(20000), 1);
    EXPECT_DOUBLE_EQ(card.half, 200);
    EXPECT_DOUBLE_EQ(card.pulse1, 200);
    EXPECT_EQ(card.channel, 1);
    grace.Close();
    grace.SetChannel(0);
    grace.SetExternalTrigger(0);
    grace.SetFrequency(0);
    EXPECT_EQ(grace.SetPower(50), 0) << "no period to divide by";
}

}  // namespace
