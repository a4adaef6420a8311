// The executor's power meters and displacement sensor: made from the settings when the
// executor initialises, their serial links opened with the other devices and closed
// with them.

#include <string>

#include "app/devices/device_notice.h"
#include "app/devices/displacement_sensor.h"
#include "app/devices/laser_inngu.h"
#include "app/devices/power_check.h"
#include "app/executor/cutter.h"
#include "app/executor/executor_texts.h"
#include "app/motion/device_factory.h"
#include "app/params/para_store.h"
#include "app/shell/core/logger.h"

namespace {

// The meters' notification codes and serial-layer slots, so that the two meters and the
// lasers (slots 0 and 1) each keep their own port.
constexpr uint32_t kMeter1Message = 207, kMeter2Message = 282, kSensorMessage = 486;
constexpr int kMeter1Slot = 2, kMeter2Slot = 3;

// The mode picks the meter's make. Only mode 1 uses the other two arguments: that meter has no
// serial line and reads analog input 1 or 2 through the callback, which holds the executor by
// reference, so the meter must not outlive it. An unknown mode gives null, and the caller then
// goes on without a meter.
std::unique_ptr<CPowerCheckBase> MakeMeter(int mode, int channel, DVCutter& cutter) {
    switch (mode) {
        case 0: return std::make_unique<CPowerCheckRS232>();
        case 1:
            return std::make_unique<CPowerCheckQorMCC>(channel,
                                                       [&cutter](int c) { return cutter.ReadAnalogInput(c); });
        case 2: return std::make_unique<CPowerCheckCaiHuang>();
        case 3: return std::make_unique<CPowerCheckHuayi>();
        case 4: return std::make_unique<CPowerCheckPCPlug>();
        default: return nullptr;
    }
}

}  // namespace

// Counts from 1. The executor keeps ownership of the returned object, and the result is null for
// any other number or when the settings asked for no such meter.
CPowerCheckBase* DVCutter::PowerMeter(int which) const {
    return which == 2 ? m_meter2.get() : which == 1 ? m_meter1.get() : nullptr;
}

// Objects that exist are kept, so a changed mode or sensor type takes effect with a new executor
// and not by a second call. The second meter is made in the same pass as the first and shares its
// mode; the two differ in channel and port slot.
void DVCutter::CreatePeripherals() {
    const TGlobalParaInfo& g = m_settings.GlobalPara.Info;
    const TDeviceParaInfo& d = m_settings.DevicePara.Info;
    if (g.UseDetector && !m_meter1) {
        m_meter1 = MakeMeter(g.NewPowerCheckMode, 1, *this);
        if (m_meter1) m_meter1->Link().SetPortSlot(kMeter1Slot);
        if (d.DoublePowerCheckSerial) {
            m_meter2 = MakeMeter(g.NewPowerCheckMode, 2, *this);
            if (m_meter2) m_meter2->Link().SetPortSlot(kMeter2Slot);
        }
    }
    // Type 0 is the SD33 model; every other value gives the general sensor class.
    if (g.UseDisplacementSensor && !m_heightSensor) {
        if (g.DisplacementSensorType != 0) m_heightSensor = std::make_unique<CDisplacementSensor>();
        else m_heightSensor = std::make_unique<CDisplacementSensorZhonghaoSD33>();
    }
}

// Nothing is returned: a device that does not open is logged and shown to the operator, and the
// next one is still tried.
void DVCutter::OpenPeripherals() {
    const TGlobalParaInfo& g = m_settings.GlobalPara.Info;
    const TDeviceParaInfo& d = m_settings.DevicePara.Info;
    CLogger* log = CLogger::GetInstance();
    // The controller's meter needs no link.
    if (m_meter1 && g.NewPowerCheckMode != 1 &&
        !m_meter1->Open(d.PowerCheckPort, d.PowerCheckSerial.Get(), kMeter1Message)) {
        log->WriteLine(CLogger::WARNING, "功率计连接失败");
        ShowDeviceMessage(
            SelectLangText(Language(), "功率计连接失败！", "The power meter cannot be connected!", "功率計連線失敗！"),
            SelectLangText(Language(), "提示", "Prompt", "提示"), 2000);
    }
    if (m_meter2 && g.NewPowerCheckMode != 1 &&
        !m_meter2->Open(d.PowerCheckPort2, d.PowerCheckSerial2.Get(), kMeter2Message)) {
        log->WriteLine(CLogger::WARNING, "功率计2连接失败");
        ShowDeviceMessage(
            SelectLangText(Language(), "功率计2连接失败！", "Power meter 2 cannot be connected!", "功率計2連線失敗！"),
            SelectLangText(Language(), "提示", "Prompt", "提示"), 2000);
    }
    if (m_heightSensor) {
        if (m_heightSensor->Open(d.DisplaymentSensorPort, d.DisplaymentSensorSerial.Get(), kSensorMessage)) {
            log->WriteLine(CLogger::WARNING, "测高仪器连接成功");
        } else {
            log->WriteLine(CLogger::WARNING, "位移传感器连接失败");
            ShowDeviceMessage(SelectLangText(Language(), "位移传感器连接失败！",
                                             "The displacement sensor cannot be connected!", "位移感測器連線失敗！"));
        }
    }
}

// The links are closed but the objects stay, so PowerMeter still returns the same meter
// afterwards.
void DVCutter::ClosePeripherals() {
    for (CPowerCheckBase* meter : {m_meter1.get(), m_meter2.get()})
        if (meter) meter->Close();
    if (m_heightSensor) m_heightSensor->Link().CloseLink();
}

// The result tells whether the machine type, 26 or 36, takes its laser values this way, not
// whether a laser was set: a unit that is absent or of another class fails the cast and is passed
// over, and the answer is still true.
bool DVCutter::SetBinaryFrameLasers(int frequency, double power, bool second) {
    const int number = m_factory ? m_factory->HardwareNumber() : 0;
    if (number != 26 && number != 36) return false;
    for (CDevice* unit : {m_innguLaser.get(), second ? m_innguLaser2.get() : nullptr}) {
        if (auto* laser = dynamic_cast<XILaserInngu*>(unit)) {
            laser->SetFrequency(frequency);
            laser->SetPower(power);
        }
    }
    return true;
}

// Sets the second laser alone, without asking for the machine type; with no such laser it does
// nothing.
void DVCutter::SetSecondBinaryFrameLaser(int frequency, double power) {
    if (auto* laser = dynamic_cast<XILaserInngu*>(m_innguLaser2.get())) {
        laser->SetFrequency(frequency);
        laser->SetPower(power);
    }
}
