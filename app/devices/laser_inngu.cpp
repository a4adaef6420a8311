/*
 * Drives two register-based lasers by building Modbus frames, sending them through a serial slot,
 * waiting a fixed time and decoding the answer. Setters store frequency, power and trigger mode in
 * shared atomics; with external trigger on, power and frequency go to the scanner card through
 * CardTiming instead of to registers. The private Write and Read of each driver wrap its Transfer,
 * and GetStatus combines register reads with the stored values. SetPara chooses the port and must
 * come before the call that opens it: Open for the Grace laser, Init for the picosecond one.
 */
#include "app/devices/laser_inngu.h"

#include <algorithm>
#include <cmath>

#include "app/devices/checksum.h"
#include "app/devices/laser_para.h"
#include "app/devices/laser_status.h"
#include "app/devices/serial_laser.h"
#include "app/devices/serial_port_layer.h"
#include "app/motion/scanner.h"
#include "app/shell/core/logger.h"
#include "platform/core/clock.h"

namespace {

constexpr uint8_t kGraceSlave = 1;
constexpr uint8_t kPicoSlave = 2;
constexpr int kAnswerSize = 256;
// Address, function, byte count, then the register's two bytes.
constexpr size_t kValueEnd = 5;

// Register and value go high byte first, but the CRC goes low byte first and covers the six bytes
// before it. Writing 500 to register 16 of slave 1 gives 01 06 00 10 01 F4, then the CRC.
std::string ModbusFrame(uint8_t slave, uint8_t function, uint16_t reg, uint16_t value) {
    std::string f;
    f += static_cast<char>(slave);
    f += static_cast<char>(function);
    f += static_cast<char>(reg >> 8);
    f += static_cast<char>(reg & 0xFF);
    f += static_cast<char>(value >> 8);
    f += static_cast<char>(value & 0xFF);
    const uint16_t crc = Crc16Modbus(f);
    f += static_cast<char>(crc & 0xFF);
    f += static_cast<char>(crc >> 8);
    return f;
}

// The register value of a read answer: bytes 3 (high) and 4 (low).
bool AnswerValue(const std::string& answer, uint16_t& value) {
    if (answer.size() < kValueEnd) return false;
    // The casts to uint8_t keep a byte above 0x7F from being sign-extended where char is signed.
    // Bytes 01 and F4 give 500.
    value = static_cast<uint16_t>((static_cast<uint8_t>(answer[3]) << 8) | static_cast<uint8_t>(answer[4]));
    return true;
}

std::string ReadSlot(int slot) {
    char buffer[kAnswerSize] = {};
    const int n = SerialRead(kAnswerSize, buffer, 20, slot);
    // The length comes from the read count, since an answer may contain zero bytes. A negative
    // count becomes an empty string, which callers take as no answer.
    return std::string(buffer, static_cast<size_t>(std::max(n, 0)));
}

}  // namespace

std::string InnguWriteFrame(uint8_t slave, uint16_t reg, uint16_t value) { return ModbusFrame(slave, 0x06, reg, value); }
// The last field of a read frame is the number of registers; asking for 1 yields the two data
// bytes AnswerValue expects.
std::string InnguReadFrame(uint8_t slave, uint16_t reg) { return ModbusFrame(slave, 0x03, reg, 1); }

int XILaserInngu::CardTiming() {
    if (!m_scanner) return 0;
    const int f = m_frequency;
    // The period is a division by the frequency, so zero or a negative value must stop here.
    if (f <= 0) {
        DeviceLogger().WriteLine(CLogger::ERROR, "%s: laser timing refused, no repetition frequency set (%d Hz)",
                                 GetName(), f);
        return 0;
    }
    // At 10000 Hz the period is 800 ticks and half is 400; with 50 percent power the pulse is 2 *
    // 400 * 50 / 100 = 400 ticks.
    const double half = 8000000.0 / f * 0.5;
    const double pulse = 2.0 * half * m_power / 100.0;
    m_scanner->SetLaserTiming(half, pulse, pulse, m_channel, 1);
    return 1;
}

// ---- Grace ------------------------------------------------------------------

int LASER_INNGU_GRACE355::Open() { return SerialOpenPort(m_port, 9600, 8, 0, 0, Slot()); }

int LASER_INNGU_GRACE355::Close() {
    // SerialClosePort takes no slot, so the slot has to be selected first or the close would not
    // be directed at this laser's port.
    SerialSelectPort(Slot());
    SerialClosePort();
    return 1;
}

std::string LASER_INNGU_GRACE355::Transfer(const std::string& frame, int& written) {
    written = SerialWrite(static_cast<int>(frame.size()), frame.data(), Slot());
    // The pause gives the laser time to answer before the read. It blocks the calling thread.
    platform::SleepMs(150);
    return ReadSlot(Slot());
}

int LASER_INNGU_GRACE355::Write(uint16_t reg, uint16_t value) {
    int written = 0;
    const std::string answer = Transfer(InnguWriteFrame(kGraceSlave, reg, value), written);
    // The count written and the answer length are added, so a frame that went out counts as
    // success even when no answer came. A result of 1 doesn't confirm that the laser took the
    // value.
    return written + static_cast<int>(answer.size()) > 0 ? 1 : 0;
}

bool LASER_INNGU_GRACE355::Read(uint16_t reg, uint16_t& value) {
    int written = 0;
    return AnswerValue(Transfer(InnguReadFrame(kGraceSlave, reg), written), value);
}

// Outside external trigger the register value is worked out from the frequency stored at this
// moment, and SetFrequency doesn't rewrite it. Set the frequency first, and the power again after
// changing it. The clamped power is stored even when the call is then refused.
int LASER_INNGU_GRACE355::SetPower(double percent) {
    const double p = std::clamp(percent, 10.0, 100.0);
    m_power = static_cast<int>(p);
    if (m_externalTrigger) return CardTiming();
    const int f = m_frequency;
    if (f <= 0) {
        DeviceLogger().WriteLine(CLogger::ERROR, "%s: power refused, no repetition frequency set", GetName());
        return 0;
    }
    // The register holds the pulse setting the laser derives from period and power.
    const double t = 1000000.0 / f - 0.4;
    // t is the period in microseconds less 0.4. At 10000 Hz and 50 percent, t is 99.6, the
    // truncated terms are -98 and 99, and -49 + 99 = 50 gives 50000. More power gives a smaller
    // value: 100 percent gives 1000.
    const auto v = static_cast<long long>((std::trunc(1.0 - t) * p / 100.0 + std::trunc(t)) * 1000.0);
    return Write(16, static_cast<uint16_t>(v & 0xFFFF));
}

int LASER_INNGU_GRACE355::SetDiode(int on) { return Write(7, on ? 1 : 0); }

int LASER_INNGU_GRACE355::GetDiode() {
    uint16_t v = 0;
    // The low byte is read as signed, so 0xFF comes back as -1. A failed read gives 0, which looks
    // the same as off.
    return Read(7, v) ? static_cast<int8_t>(v & 0xFF) : 0;
}

int LASER_INNGU_GRACE355::SetCurrent(double amperes) {
    if (amperes < 0) return 0;
    // The register counts tenths of an ampere, and adding 0.5 rounds to the nearest: 2.36 A is
    // written as 24 and GetCurrent reads it back as 2.4.
    return Write(8, static_cast<uint16_t>(static_cast<int>(10.0 * amperes + 0.5)));
}

double LASER_INNGU_GRACE355::GetCurrent() {
    uint16_t v = 0;
    return Read(8, v) ? v / 10.0 : -1.0;
}

double LASER_INNGU_GRACE355::GetPulseSetting() {
    uint16_t v = 0;
    return Read(16, v) ? static_cast<double>(v) : 0.0;
}

int LASER_INNGU_GRACE355::SetShutter(int open) { return Write(10, open ? 1 : 0); }
int LASER_INNGU_GRACE355::SetEmission(int on) { return Write(11, on ? 1 : 0); }

int LASER_INNGU_GRACE355::SetFrequency(int hz) {
    m_frequency = hz;
    if (m_externalTrigger) return CardTiming();
    // The register counts tens of hertz, so the last digit is lost: 12345 is written as 1234 and
    // read back as 12340. The 16-bit register holds up to 655350 Hz.
    return Write(9, static_cast<uint16_t>(hz / 10));
}

int LASER_INNGU_GRACE355::GetFrequency() {
    uint16_t v = 0;
    return Read(9, v) ? v * 10 : 0;
}

int LASER_INNGU_GRACE355::SetExternalTrigger(int on) {
    // The mode is stored before the register is written and stays changed if the write fails. Any
    // nonzero value counts as on here.
    m_externalTrigger = on;
    return Write(12, on ? 1 : 0);
}

// Each register read costs a full transfer. With all flags set and external trigger off there are
// six, so the call blocks for at least 900 ms.
int LASER_INNGU_GRACE355::GetStatus(TLaserUVStatus* status, int flags) {
    if (!status) return 0;
    auto byteOf = [this](uint16_t reg) {
        uint16_t v = 0;
        return Read(reg, v) ? static_cast<int8_t>(v & 0xFF) : 0;
    };
    if (flags & kStatusDIO) status->DIO = GetDiode();
    if (flags & kStatusQSW) status->QSW = byteOf(11);
    if (flags & kStatusSHT) status->SHT = byteOf(10);
    if (flags & kStatusEXT) status->EXT = m_externalTrigger;
    if (flags & kStatusPRF) status->PRF = m_externalTrigger ? m_frequency.load() : GetFrequency();
    if (flags & kStatusPWF) {
        status->PWF = m_externalTrigger ? m_power.load() : (420 - static_cast<int>(GetPulseSetting())) / 4;
    }
    if (flags & kStatusIA) status->IA = GetCurrent();
    // IS is a copy of IA, so it must come second, and it is fresh only when kStatusIA was
    // requested too.
    if (flags & kStatusIS) status->IS = status->IA;
    return 1;
}

int LASER_INNGU_GRACE355::SetPara(const TLaserUVPara* para) {
    const auto* p = dynamic_cast<const INNGUGRACE355Para*>(para);
    // The cast gives null for a null pointer as well as for another record type, so both are
    // refused. A new port takes effect at the next Open.
    if (!p || p->typeId != 11) return 0;
    m_port = p->port;
    return 1;
}

// ---- Picosecond -------------------------------------------------------------

int LASER_INNGU_PICOSECOND::Init() {
    // The slot is the channel's when the port opens, and stays with the open port: a
    // second laser opened on slot 0 would take the first one's port away.
    m_slot = m_channel == 0 ? 0 : 1;
    SerialOpenPort(m_port, 19200, 8, 0, 0, m_slot);
    return 1;
}

int LASER_INNGU_PICOSECOND::Close() {
    // Uses the slot kept by Init, not the current channel, so a SetChannel call in between doesn't
    // close the other laser's port.
    SerialSelectPort(m_slot);
    SerialClosePort();
    return 1;
}

std::string LASER_INNGU_PICOSECOND::Transfer(const std::string& frame) {
    SerialWrite(static_cast<int>(frame.size()), frame.data(), m_slot);
    platform::SleepMs(500);
    return ReadSlot(m_slot);
}

int LASER_INNGU_PICOSECOND::Write(uint16_t reg, uint16_t value) {
    // Stricter than the Grace driver: without an answer the write counts as failed, even if the
    // frame went out.
    return Transfer(InnguWriteFrame(kPicoSlave, reg, value)).empty() ? 0 : 1;
}

bool LASER_INNGU_PICOSECOND::Read(uint16_t reg, uint16_t& value) {
    return AnswerValue(Transfer(InnguReadFrame(kPicoSlave, reg)), value);
}

int LASER_INNGU_PICOSECOND::SetPower(double percent) {
    const double p = std::clamp(percent, 0.0, 100.0);
    m_power = static_cast<int>(p);
    if (m_externalTrigger) return CardTiming();
    return Write(0x41, static_cast<uint16_t>(static_cast<int>(5.0 * p)));  // fifths of a percent
}

int LASER_INNGU_PICOSECOND::GetDiode() {
    uint16_t v = 0;
    return Read(0x3E, v) ? static_cast<int8_t>(v & 0xFF) : 0;
}

double LASER_INNGU_PICOSECOND::GetCurrent() {
    uint16_t v = 0;
    // Integer division drops the tenths: a register value of 25 gives 2.0.
    return Read(0x10, v) ? static_cast<double>(v / 10) : 0.0;
}

double LASER_INNGU_PICOSECOND::GetPulseSetting() {
    uint16_t v = 0;
    // Undoes the factor of 5 from SetPower in whole numbers: 62.5 percent is written as 312 and
    // read back as 62.
    return Read(0x41, v) ? static_cast<double>(v / 5) : 0.0;
}

int LASER_INNGU_PICOSECOND::SetShutter(int open) {
    Write(0x61, open ? 1 : 0);
    return 0;
}

int LASER_INNGU_PICOSECOND::SetFrequency(int hz) {
    m_frequency = hz;
    if (m_externalTrigger) return CardTiming();
    // The frequency needs 32 bits and is split over two registers, low word first. 100000 Hz
    // becomes 34464 in 0x45 and 1 in 0x46. The returned result is that of the high word alone.
    const auto f = static_cast<uint32_t>(hz);
    Write(0x45, static_cast<uint16_t>(f & 0xFFFF));
    return Write(0x46, static_cast<uint16_t>(f >> 16));
}

int LASER_INNGU_PICOSECOND::GetFrequency() {
    uint16_t low = 0, high = 0;
    // Both halves are needed, so one failed read gives 0 rather than half a frequency. For the
    // example above, 65536 * 1 + 34464 gives 100000 again.
    if (!Read(0x45, low) || !Read(0x46, high)) return 0;
    return static_cast<int>(65536u * high + low);
}

int LASER_INNGU_PICOSECOND::SetExternalTrigger(int on) {
    m_externalTrigger = on;
    return Write(0x3E, on ? 1 : 0);
}

// A transfer waits 500 ms and the frequency takes two, so a full status with external trigger off
// blocks for about 2.5 seconds or more.
int LASER_INNGU_PICOSECOND::GetStatus(TLaserUVStatus* status, int flags) {
    if (!status) return 0;
    if (flags & kStatusDIO) status->DIO = GetDiode();
    // QSW and SHT are constants for this laser; no register is read for them.
    if (flags & kStatusQSW) status->QSW = 0;
    if (flags & kStatusSHT) status->SHT = 1;
    if (flags & kStatusEXT) status->EXT = m_externalTrigger;
    if (flags & kStatusPRF) status->PRF = m_externalTrigger ? m_frequency.load() : GetFrequency();
    if (flags & kStatusPWF) status->PWF = m_externalTrigger ? m_power.load() : static_cast<int>(GetPulseSetting());
    if (flags & kStatusIA) status->IA = GetCurrent();
    if (flags & kStatusIS) status->IS = status->IA;
    return 1;
}

int LASER_INNGU_PICOSECOND::GetStateRegister() {
    uint16_t v = 0;
    // A result of 0 can mean a register holding zero or a failed read.
    return Read(0x62, v) ? v : 0;
}

int LASER_INNGU_PICOSECOND::SetPara(const TLaserUVPara* para) {
    const auto* p = dynamic_cast<const INNGU_PICOSECONDPara*>(para);
    if (!p || p->typeId != 20) return 0;
    // The port is used when Init next opens it; one already open is not touched.
    m_port = p->port;
    return 1;
}
