#include "app/devices/laser_innolas.h"

#include <algorithm>

#include "app/devices/checksum.h"
#include "app/devices/laser_status.h"

namespace {

constexpr uint8_t kPowerGroup = 25, kPowerReg = 112;
constexpr uint8_t kFrequencyGroup = 22, kFrequencyReg = 129;
constexpr uint8_t kCurrentGroup = 19, kCurrentReg = 117;
constexpr uint8_t kTemperatureGroup = 18, kTemperatureReg = 86;
constexpr uint8_t kDiodeGroup = 21, kDiodeReg = 114;
constexpr uint8_t kControlGroup = 23, kControlReg = 146;
constexpr uint16_t kEmissionBit = 0x0008;
constexpr uint16_t kShutterBit = 0x0020;
constexpr uint16_t kTriggerBits = 0x4050;

std::string Word(int value) {
    const auto v = static_cast<uint16_t>(value);
    return std::string{static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)};
}

}  // namespace

std::string LASER_INNOLAS_NANIOAIR::Frame(uint8_t group, char kind, uint8_t reg, const std::string& data) {
    std::string f;
    f += '\xFF';
    f += '\x00';
    f += static_cast<char>(7 + data.size());  // bytes from offset 1 to the end of the data
    f += '\x00';
    f += static_cast<char>(group);
    f += kind;
    f += '\x00';
    f += static_cast<char>(reg);
    f += data;
    f += static_cast<char>(ByteSum8(f));
    f += '\r';
    return f;
}

std::string LASER_INNOLAS_NANIOAIR::Transfer(const std::string& frame, int answer) {
    // A closed link transfers nothing, which reads as a silent laser.
    const std::string received = Exchange(frame, 100, answer + 2);
    return received.substr(0, static_cast<size_t>(answer));
}

int LASER_INNOLAS_NANIOAIR::Write16(uint8_t group, uint8_t reg, int value) {
    Transfer(Frame(group, 'W', reg, Word(value)), 8);
    return 1;
}

bool LASER_INNOLAS_NANIOAIR::Read16(uint8_t group, uint8_t reg, int& value) {
    const std::string answer = Transfer(Frame(group, 'G', reg, ""), 10);
    uint8_t high = 0, low = 0;
    if (!ReplyByte(answer, 8, high) || !ReplyByte(answer, 9, low)) return false;
    value = (high << 8) | low;
    return true;
}

int LASER_INNOLAS_NANIOAIR::SetPower(double percent) {
    return Write16(kPowerGroup, kPowerReg, static_cast<int>(std::clamp(percent, 0.0, 100.0) * 100));
}

int LASER_INNOLAS_NANIOAIR::SetFrequency(int hz) {
    return Write16(kFrequencyGroup, kFrequencyReg, std::clamp(hz, 0, 2000000) / 1000 * 10);
}

int LASER_INNOLAS_NANIOAIR::GetFrequency() {
    int v = 0;
    return Read16(kFrequencyGroup, kFrequencyReg, v) ? v * 100 : 0;
}

int LASER_INNOLAS_NANIOAIR::SetCurrent(double amperes) {
    return Write16(kCurrentGroup, kCurrentReg, static_cast<int>(std::clamp(amperes, 0.0, 9.0) * 100));
}

double LASER_INNOLAS_NANIOAIR::GetCurrent() {
    int v = 0;
    return Read16(kCurrentGroup, kCurrentReg, v) ? v / 100.0 : 0.0;
}

double LASER_INNOLAS_NANIOAIR::GetTemperature() {
    int v = 0;
    return Read16(kTemperatureGroup, kTemperatureReg, v) ? v / 1000.0 : 0.0;
}

int LASER_INNOLAS_NANIOAIR::SetDiode(int on) {
    // The laser's register is inverted: 1 switches the diode off.
    Transfer(Frame(kDiodeGroup, 'W', kDiodeReg, std::string(1, on == 0 ? '\x01' : '\x00')), 8);
    return 1;
}

int LASER_INNOLAS_NANIOAIR::GetDiodeState() {
    const std::string answer = Transfer(Frame(kDiodeGroup, 'G', kDiodeReg, ""), 9);
    uint8_t v = 0;
    return ReplyByte(answer, 8, v) && v != 0 ? 1 : 0;
}

int LASER_INNOLAS_NANIOAIR::WriteControl(uint16_t bits, bool on) {
    uint16_t word = m_control;
    word = static_cast<uint16_t>(on ? (word | bits) : (word & ~bits));
    m_control = word;
    return Write16(kControlGroup, kControlReg, word);
}

int LASER_INNOLAS_NANIOAIR::SetEmission(int on) { return WriteControl(kEmissionBit, on != 0); }

int LASER_INNOLAS_NANIOAIR::SetShutter(int open) {
    WriteControl(kShutterBit, open != 0);
    return 0;
}

int LASER_INNOLAS_NANIOAIR::SetExternalTrigger(int on) { return WriteControl(kTriggerBits, on != 0); }

int LASER_INNOLAS_NANIOAIR::GetStatus(TLaserUVStatus* status, int flags) {
    if (!status) return 0;
    if (flags & kStatusDIO) status->DIO = GetDiodeState();
    if (flags & kStatusQSW) status->QSW = 0;
    if (flags & kStatusSHT) status->SHT = 0;
    if (flags & kStatusEXT) status->EXT = 0;
    if (flags & kStatusPRF) status->PRF = GetFrequency();
    if (flags & kStatusPWF) status->PWF = 0;
    if (flags & (kStatusIS | kStatusIA)) status->IS = status->IA = GetCurrent();
    return 1;
}
