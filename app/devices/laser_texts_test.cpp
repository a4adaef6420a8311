// The text commands of the serial lasers and peripherals, exactly as they go out.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/devices/displacement_sensor.h"
#include "app/devices/laser_aopico_haimuxing_dazu.h"
#include "app/devices/laser_bellin_family.h"
#include "app/devices/laser_edgewave.h"
#include "app/devices/laser_fiber.h"
#include "app/devices/laser_huaray.h"
#include "app/devices/laser_inngu_pluse355.h"
#include "app/devices/laser_jdsu_q302.h"
#include "app/devices/laser_para.h"
#include "app/devices/laser_sp_pulseo355.h"
#include "app/devices/laser_test_bench.h"
#include "app/devices/light_control.h"
#include "app/devices/power_check.h"

namespace {


// One row of the command table. It holds a maker instead of a laser, so the driver is built only
// after the row's bench exists, and the texts leave out whatever opening the driver sent.
struct TextCase {
    const char* name;
    std::function<std::unique_ptr<XILaser>()> make;
    std::function<void(XILaser&)> act;
    std::vector<std::string> texts;  ///< the requests the action sends, in order
};

using laser_test::Make;

// Returns a maker whose lasers already hold a parameter record before they are opened, unlike
// those from Make, which keep the driver's defaults.
std::function<std::unique_ptr<XILaser>()> MakeJdsu() {
    return [] {
        auto laser = std::make_unique<LASERUV_JDSU_Q302>();
        JDSUPara record;  // trigger value 0: internal triggering
        laser->SetPara(&record);
        return laser;
    };
}

std::function<std::unique_ptr<XILaser>()> MakeAopico() {
    return [] {
        auto laser = std::make_unique<LASERUV_OPTOWAVE_AOPICO>();
        TOPTOWAVEAOPICOPara record;
        // The limits are wide enough to let the 55000 Hz of the frequency case through unchanged,
        // so that case shows only the conversion to tens of Hz: 5500.
        record.minFrequency = 10000;
        record.maxFrequency = 20000000;
        laser->SetPara(&record);
        return laser;
    };
}

TEST(LaserTexts, CommandsGoOutExactly) {
    const TextCase cases[] = {
        {"PLUSE355 frequency in its hexadecimal digits", Make<LASERUV_INNGU_PLUSE355>(),
         [](XILaser& l) {
             l.SetExternalTrigger(0);
             // 50000 is C350 in hexadecimal. Each digit is sent as '0' plus its value, so C (12)
             // becomes '<' and the six digits read 00<350.
             l.SetFrequency(50000);
         },
         {"EXT=000000\n", "PRF=00<350\n"}},
        {"PLUSE355 power 50 as 220", Make<LASERUV_INNGU_PLUSE355>(),
         [](XILaser& l) {
             l.SetExternalTrigger(0);
             // 220 is DC in hexadecimal; D (13) becomes '=' and C (12) becomes '<', giving 0000=<.
             l.SetPower(50);
         },
         {"EXT=000000\n", "PWM=0000=<\n"}},
        {"PLUSE355 current 2.5 A", Make<LASERUV_INNGU_PLUSE355>(), [](XILaser& l) { l.SetCurrent(2.5); },
         {"IDI=000019\n"}},
        {"PLUSE355 diode", Make<LASERUV_INNGU_PLUSE355>(), [](XILaser& l) { l.SetDiode(1); }, {"DIO=000001\n"}},
        {"PLUSE355 15 kHz is refused unsent", Make<LASERUV_INNGU_PLUSE355>(),
         [](XILaser& l) {
             l.SetExternalTrigger(0);
             // Only the trigger command is expected, so an out-of-range frequency is dropped here
             // and not moved to a limit as other drivers do.
             l.SetFrequency(15000);
         },
         {"EXT=000000\n"}},
        {"JDSU shutter open", MakeJdsu(), [](XILaser& l) { l.SetShutter(1); }, {"\x1b" "02I\n\r"}},
        {"JDSU shutter closed", MakeJdsu(), [](XILaser& l) { l.SetShutter(0); }, {"\x1b" "03I\n\r"}},
        {"JDSU frequency raised to 30 kHz", MakeJdsu(), [](XILaser& l) { l.SetFrequency(10000); },
         {"\x1b" "08R30000\n\r"}},
        {"JDSU frequency limited to 250 kHz", MakeJdsu(), [](XILaser& l) { l.SetFrequency(300000); },
         {"\x1b" "08R250000\n\r"}},
        {"JDSU external trigger", MakeJdsu(), [](XILaser& l) { l.SetExternalTrigger(1); },
         {"\x1b" "12E\n\r", "\x1b" "09Q3\n\r"}},
        {"Dazu power with a decimal", Make<LASER_DAZU_SPC2S50Q>(), [](XILaser& l) { l.SetPower(37.5); },
         {"SQO37.5\r\n"}},
        {"Dazu whole power", Make<LASER_DAZU_SPC2S50Q>(), [](XILaser& l) { l.SetPower(37.0); }, {"SQO37\r\n"}},
        {"Dazu frequency raised to 50 kHz", Make<LASER_DAZU_SPC2S50Q>(), [](XILaser& l) { l.SetFrequency(20000); },
         {"SFR50\r\n"}},
        {"Dazu frequency limited to 4 MHz", Make<LASER_DAZU_SPC2S50Q>(), [](XILaser& l) { l.SetFrequency(5000000); },
         {"SFR4000\r\n"}},
        {"Dazu trigger 1 keeps the laser in charge", Make<LASER_DAZU_SPC2S50Q>(),
         [](XILaser& l) { l.SetExternalTrigger(1); }, {"SPM0\r\n"}},
        {"EdgeWave power raised to 30", Make<LASER_EDGEWAVE_SN0910>(), [](XILaser& l) { l.SetPower(20); },
         {"w175 30.0\r"}},
        {"EdgeWave power 100", Make<LASER_EDGEWAVE_SN0910>(), [](XILaser& l) { l.SetPower(100); }, {"w175 100.0\r"}},
        {"EdgeWave power above 100 becomes 99", Make<LASER_EDGEWAVE_SN0910>(), [](XILaser& l) { l.SetPower(100.5); },
         {"w175 99.0\r"}},
        {"EdgeWave frequency limits", Make<LASER_EDGEWAVE_SN0910>(),
         [](XILaser& l) {
             // One value below and one above the range: 100 is raised to 300 and 30000000 is
             // lowered to 20000000.
             l.SetFrequency(100);
             l.SetFrequency(30000000);
         },
         {"w73 300\r", "w73 20000000\r"}},
        {"EdgeWave pulse widths", Make<LASER_EDGEWAVE_SN0910>(),
         [](XILaser& l) {
             l.SetPulseWidth(20);
             l.SetPulseWidth(1);
         },
         {"w172 5\r", "w172 33\r"}},
        {"EdgeWave BX emission", Make<LASER_EDGEWAVE_BX>(), [](XILaser& l) { l.SetEmission(1); }, {"w71 1\r"}},
        {"Huaray Q532 frequency raised to 20 kHz", Make<LASER_HUAEAYSPRUCE_Q532>(),
         [](XILaser& l) {
             // Leaving external triggering sends nothing on this driver, so the frequency is the
             // only text expected.
             l.SetExternalTrigger(0);
             l.SetFrequency(10000);
         },
         {"Q:20000\r\n"}},
        {"Huaray Q532 current to a tenth", Make<LASER_HUAEAYSPRUCE_Q532>(), [](XILaser& l) { l.SetCurrent(12.34); },
         {"C112.3\r\n"}},
        {"Huaray 35512 divider limited", Make<LASER_HUAEAYSPRUCE_35512>(), [](XILaser& l) { l.SetDivider(300000); },
         {"EFREQ 200000\n"}},
        {"SP PULSEO355 opens with external gating", Make<LASER_SP_PULSEO355>(), [](XILaser&) {}, {}},
        {"SP PULSEO355 frequency limits", Make<LASER_SP_PULSEO355>(),
         [](XILaser& l) {
             // The first call meets the upper limit and the second the replacement of negative
             // values by 1.
             l.SetFrequency(3000000);
             l.SetFrequency(-5);
         },
         {"Q:2000000\r", "Q:1\r"}},
        {"SP PULSEO355 power in thousandths", Make<LASER_SP_PULSEO355>(),
         [](XILaser& l) {
             // This driver starts with external triggering on, where SetPower goes to the card
             // timing. Without this call no EPRF command would go out; the call itself sends
             // nothing.
             l.SetExternalTrigger(0);
             l.SetPower(37.8);
         },
         {"EPRF:37800\r"}},
        {"AOPICO power limited to 99", MakeAopico(), [](XILaser& l) { l.SetPower(150); }, {"MCS=990\r\n"}},
        {"AOPICO frequency in tens of Hz", MakeAopico(), [](XILaser& l) { l.SetFrequency(55000); }, {"PRF=5500\r\n"}},
        {"Haimuxing power in tenths", Make<LASER_HAIMUXING_NAMELESS>(), [](XILaser& l) { l.SetPower(37.8); },
         {"SFR 370\r\n"}},
        {"Haimuxing current rounded", Make<LASER_HAIMUXING_NAMELESS>(), [](XILaser& l) { l.SetCurrent(2.25); },
         {"SC 23\r\n"}},
        {"Haimuxing picosecond sends no frequency", Make<LASER_HAIMUXING_PICOSECOND>(),
         [](XILaser& l) { l.SetFrequency(50000); }, {}},
        {"Luogen power raised to 10", Make<LASER_LUOGEN_LNS532>(), [](XILaser& l) { l.SetPower(5); }, {"SC 100\r\n"}},
        {"Olive leaves card timing, limits and inverts", Make<LASER_HUAEAYSPRUCE_OLIVE_35510>(),
         [](XILaser& l) {
             // The trigger and shutter numbers go out inverted: trigger 0 is sent as "trig 1" and
             // shutter 1 as "sem 0". The frequency in between is raised from 100000 to 400000.
             l.SetExternalTrigger(0);
             l.SetFrequency(100000);
             l.SetShutter(1);
         },
         {"trig 1\n", "tf 400000\n", "sem 0\n"}},
        {"Guoshen ignores a power above 100", Make<LASER_GUOSHEN_PICOSECOND>(),
         [](XILaser& l) {
             l.SetExternalTrigger(0);
             // 150 must leave no request at all; the valid 40 after it shows that the driver still
             // sends.
             l.SetPower(150);
             l.SetPower(40);
         },
         {"SPO40\r\n"}},
        {"Kaipulin three and four digits", Make<LASER_KAIPULIN_PICOSECOND>(),
         [](XILaser& l) {
             // The fraction is cut, not rounded, so 7.9 goes out as 007. The frequency is sent in
             // kHz, padded to four digits: 80000 Hz as 0080.
             l.SetPower(7.9);
             l.SetFrequency(80000);
         },
         {"PW=007\r\n", "RF=0080\r\n"}},
        {"Bellin", Make<LASER_BELLIN>(),
         [](XILaser& l) {
             // A power above 100 is limited and still sent, unlike in the Guoshen case.
             l.SetPower(120);
             l.SetFrequency(50000);
             l.SetEmission(1);
         },
         {"PWF=100\r\n", "F=50000\r\n", "LD.EN=1\r\n"}},
        {"JPT fiber serial modes", Make<LASER_JPT_FIBER>(),
         [](XILaser& l) {
             // The four modes are bits 0 to 3 in argument order: 1, 0, 1, 1 gives 1 + 4 + 8 = 13,
             // and 1, 1, 0, 1 further down gives 1 + 2 + 8 = 11.
             l.SetControlModes(1, 0, 1, 1);
             l.SetFrequency(30000);
             // A negative power still goes out, raised to 001.
             l.SetPower(-3);
             l.SetControlModes(1, 1, 0, 1);
             // Three digits are a minimum width: 7 is padded to 007 while 1234 keeps its four.
             l.SetBurst(7);
             l.SetBurst(1234);
         },
         {"$31;13*", "$28;999*", "$27;001*", "$31;11*", "$29;007*", "$29;1234*"}},
    };
    // Each case has its own bench on the same port number, so requests of one case cannot show up
    // in another.
    for (const auto& c : cases) {
        laser_test::SerialBench bench(61);
        // The answer is set before opening because a driver may already exchange commands there,
        // as the PULSEO355 does.
        bench.Answer(laser_test::kNumbersAnswer);
        // Declared after the bench and so destroyed before it; the link points at a traffic
        // counter that the bench owns.
        auto laser = c.make();
        // Must come before InitAndOpen, since it gives the link its port.
        bench.Prepare(*laser->GetLink());
        ASSERT_EQ(laser->InitAndOpen(), 1) << c.name;
        // Marks the end of the opening traffic. The PULSEO355 opening case therefore expects no
        // texts, although opening sends two commands.
        const size_t before = bench.Requests().size();
        c.act(*laser);
        // Whole lists are compared, so a missing, extra or reordered request fails the case.
        EXPECT_EQ(bench.RequestsFrom(before), c.texts) << c.name;
        laser->Close();
    }
}

TEST(LaserTexts, PulseoOpenSetsExternalGating) {
    laser_test::SerialBench bench(62);
    bench.Answer(laser_test::kNumbersAnswer);
    LASER_SP_PULSEO355 laser;
    bench.Prepare(*laser.GetLink());
    ASSERT_EQ(laser.InitAndOpen(), 1);
    // Compares everything since the bench started, which covers the opening commands that the
    // table test skips.
    EXPECT_EQ(bench.Requests(), (std::vector<std::string>{"GEXT:1\r", "EPRF:50000\r"}));
    bench.Answer("120\r\n");
    // The reply 120 is read as a number and 1500 is added.
    EXPECT_DOUBLE_EQ(laser.GetThr(), 1620.0);
    EXPECT_EQ(laser.SetTSpot(16), 0);
    EXPECT_EQ(bench.Requests().back(), "?MTR:THR\r") << "spot 16 sends nothing";
    // 15 is the highest spot accepted, next to the refused 16.
    EXPECT_EQ(laser.SetTSpot(15), 1);
    EXPECT_EQ(bench.Requests().back(), "MTR:TSPOT:15\r");
}

TEST(LaserTexts, InnguHexadecimalDigits) {
    EXPECT_EQ(EncodeInngu6(50000), "00<350");
    EXPECT_EQ(EncodeInngu6(220), "0000=<");
    // The leading 1 lies above the low 24 bits and is dropped; the digits A to F then become the
    // six characters from ':' to '?'.
    EXPECT_EQ(EncodeInngu6(0x1ABCDEF), ":;<=>?") << "the low 24 bits only";
    // The reverse of the encoding above: 13 * 16 + 12 = 220, with the line ending ignored.
    EXPECT_EQ(DecodeInngu6("0000=<\r\n"), 220);
    EXPECT_EQ(DecodeInngu6("12"), 0) << "a reply too short to hold a value";
}

TEST(LaserTexts, JptFiberCommandForms) {
    // Powers are limited to 100, and fractions are cut: 7.9 gives 007.
    EXPECT_EQ(LASER_JPT_FIBER::PowerCommand(250), "$27;100*");
    EXPECT_EQ(LASER_JPT_FIBER::PowerCommand(7.9), "$27;007*");
    EXPECT_EQ(LASER_JPT_FIBER::ModeCommand(1, 0, 0, 1), "$31;09*");
    EXPECT_EQ(LASER_JPT_FIBER::ModeCommand(1, 0, 1, 1), "$31;13*");
    // Percent is scaled to 0..255. Half of 255 is 127.5 and gives 128, while 0.1 percent is 0.255
    // and still gives 1, so a small power does not turn into 0.
    EXPECT_EQ(FiberPowerValue(100), 255);
    EXPECT_EQ(FiberPowerValue(50), 128);
    EXPECT_EQ(FiberPowerValue(0.1), 1);
    EXPECT_EQ(FiberPowerValue(-4), 0);
}

TEST(PeripheralTexts, PowerMeterCommands) {
    // Factors are sent in thousandths with at least four digits: 0.5 becomes 0500 and 12.345
    // becomes 12345. Calibration B also carries its sign.
    EXPECT_EQ(CPowerCheckRS232::CalibrationACommand(0.5), "cala=0500%");
    EXPECT_EQ(CPowerCheckRS232::CalibrationACommand(12.345), "cala=12345%");
    EXPECT_EQ(CPowerCheckRS232::CalibrationBCommand(0.007), "calb=+0007%");

    // One bench serves all the meters, so its request list keeps growing and each case must
    // compare only from its own starting index.
    laser_test::SerialBench bench(63);
    bench.Answer("12.5mW\r\n");
    const struct {
        const char* name;
        std::function<std::unique_ptr<CPowerCheckBase>()> make;
        std::function<void(CPowerCheckBase&)> act;
        std::vector<std::string> texts;
        double reading;
    } cases[] = {
        {"RS232 reading", [] { return std::make_unique<CPowerCheckRS232>(); },
         [](CPowerCheckBase& m) { EXPECT_DOUBLE_EQ(m.ReadPower(), 12.5); }, {"?pw%"}, 12.5},
        {"RS232 calibration A 0.5", [] { return std::make_unique<CPowerCheckRS232>(); },
         [](CPowerCheckBase& m) { m.SetCalibrationA(0.5); }, {"cala=0500%"}, 0},
        {"Huayi calibration B", [] { return std::make_unique<CPowerCheckHuayi>(); },
         [](CPowerCheckBase& m) { m.SetCalibrationB(0.007); }, {"calb=+0007%"}, 0},
        {"Huayi reads three times", [] { return std::make_unique<CPowerCheckHuayi>(); },
         [](CPowerCheckBase& m) { EXPECT_DOUBLE_EQ(m.ReadPower(), 12.5); }, {"GD\r\n", "GD\r\n", "GD\r\n"}, 0},
        {"CaiHuang calibration A", [] { return std::make_unique<CPowerCheckCaiHuang>(); },
         [](CPowerCheckBase& m) { m.SetCalibrationA(1.23456); }, {"$COR=1.235\r\n"}, 0},
        {"CaiHuang reading", [] { return std::make_unique<CPowerCheckCaiHuang>(); },
         [](CPowerCheckBase& m) { m.ReadPower(); }, {"$POW\r\n"}, 0},
        {"PC plug reading and calibration", [] { return std::make_unique<CPowerCheckPCPlug>(); },
         [](CPowerCheckBase& m) {
             m.ReadPower();
             // The fraction is cut for this meter: 3.7 goes out as 3.
             m.SetCalibrationA(3.7);
             m.SaveCalibration();
             m.GetCalibrationB();
         },
         {"*OUTPM:", "SSC0 3\r\n", "saveall%", "?calb%"}, 0},
    };
    for (const auto& c : cases) {
        auto meter = c.make();
        // Taken before Open so that the start command of the Huayi meter can be found; the second
        // mark, taken after Open, separates the requests of the action.
        const size_t opened = bench.Requests().size();
        ASSERT_EQ(meter->Open(63, "115200, N, 8, 1", 207), 1) << c.name;
        // Watching starts after Open and resets the bench's byte balance, so its clock does not
        // wait for bytes written while opening.
        bench.Watch(meter->Link());
        const size_t before = bench.Requests().size();
        c.act(*meter);
        EXPECT_EQ(bench.RequestsFrom(before), c.texts) << c.name;
        // A prefix test on the case name, which picks both Huayi cases.
        if (std::string(c.name).rfind("Huayi", 0) == 0) {
            EXPECT_EQ(bench.RequestsFrom(opened).front(), "SOP1\r\n") << "Huayi is started on opening";
        }
        meter->Close();
    }
}

TEST(PeripheralTexts, ControllerMeterReadsTheAnalogInputWithoutAPort) {
    // The callback stands for the analog input and returns 1.5 times the channel number, so
    // channel 2 must read 3.0.
    CPowerCheckQorMCC meter(2, [](int channel) { return channel * 1.5; });
    // No bench exists for port 99; Open still succeeds, and the last check shows that the link
    // stayed closed.
    EXPECT_EQ(meter.Open(99, "", 0), 1);
    EXPECT_DOUBLE_EQ(meter.ReadPower(), 3.0);
    EXPECT_DOUBLE_EQ(meter.GetCalibrationA(), 0.0);
    EXPECT_DOUBLE_EQ(meter.GetCalibrationB(), 0.0);
    EXPECT_EQ(meter.Request("x", 1, nullptr, 0), 1);
    EXPECT_FALSE(meter.Link().IsPortOpen());
}

TEST(PeripheralTexts, LightControllerChannels) {
    laser_test::SerialBench bench(64);
    bench.Answer("0255\r\n");
    CDlcLightControl light;
    ASSERT_EQ(light.Connect(64, &laser_test::g_window, 488), 1);
    bench.Watch(light.Link());
    ASSERT_EQ(light.Open(), 1);
    // Channels 1 to 4 carry the letters A to D, and numbers outside are moved to the nearest end:
    // 0 sets A and 7 sets D.
    EXPECT_EQ(light.SetChannel(0, 120), 1);
    EXPECT_EQ(light.SetChannel(7, 5), 1);
    EXPECT_EQ(light.GetChannel(2), 255);
    // The list starts with the command sent by Open; Connect adds nothing of its own.
    EXPECT_EQ(bench.Requests(), (std::vector<std::string>{"#SI\r\n", "SCHA=120\r\n", "SCHD=5\r\n", "?CHB\r\n"}));
    bench.Answer("");
    EXPECT_EQ(light.GetChannel(4), 0) << "a silent controller reads 0";
    light.Close();
    EXPECT_EQ(light.SetChannel(1, 9), 1) << "setting never notices a missing controller";
}

TEST(PeripheralTexts, DisplacementSensorsReadTheirReplies) {
    laser_test::SerialBench bench(65);
    bench.Answer("%01$RMD+00012345**\r");
    CDisplacementSensor sensor;
    ASSERT_EQ(sensor.Open(65, "38400, N, 8, 1", 486), 1);
    bench.Watch(sensor.Link());
    // The digits after the D are ten-thousandths: +00012345 reads as 1.2345.
    EXPECT_DOUBLE_EQ(sensor.ReadHeight(), 1.2345);
    EXPECT_EQ(bench.Requests().back(), "%01#RMD**\r");
    bench.Answer("%01$ERR**\r");
    EXPECT_DOUBLE_EQ(sensor.ReadHeight(), 0.0) << "no D in the reply";
    bench.Answer("");
    EXPECT_DOUBLE_EQ(sensor.ReadHeight(), 0.0);
    // A height of 0.0 alone cannot tell silence from a real zero, so the sensor keeps a separate
    // flag for whether the last request was answered.
    EXPECT_FALSE(sensor.LastReadingAnswered());
    // Closes the link before the next sensor opens the same port.
    sensor.Link().CloseLink();

    CDisplacementSensorZhonghaoSD33 sd33;
    ASSERT_EQ(sd33.Open(65, "9600,N,8,1", 486), 1);
    bench.Watch(sd33.Link());
    // The literal is split because a hexadecimal escape takes every hexadecimal digit that
    // follows; joined, the 1 would become part of the control character.
    bench.Answer("\x02" "1.23456");
    EXPECT_DOUBLE_EQ(sd33.ReadHeight(), 1.23456);
    EXPECT_EQ(bench.Requests().back(), "\x02MEASURE\x03");
    bench.Answer("");
    EXPECT_DOUBLE_EQ(sd33.ReadHeight(), 0.0);
    EXPECT_FALSE(sd33.LastReadingAnswered());
}

}  // namespace
