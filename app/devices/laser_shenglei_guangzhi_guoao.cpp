/*
 * Drives three lasers over a serial link by packing power, frequency, emission and trigger calls
 * into binary frames with check bytes. The setters keep the last power and frequency in the
 * object. SetExternalTrigger stores a flag that decides where later values go: to the scanner
 * card's timing while it is set, to the laser as a frame while it is clear. The status calls
 * follow the same flag. One driver must also query its laser before it can set a frequency,
 * because the frame carries a divider and not the frequency.
 */
#include "app/devices/laser_shenglei_guangzhi_guoao.h"

#include <algorithm>

#include "app/devices/checksum.h"
#include "app/devices/laser_binary_frames.h"
#include "app/devices/laser_status.h"
#include "app/shell/core/logger.h"
#include "platform/core/clock.h"

namespace {

char PicoByte(uint32_t value) { return static_cast<char>(value & 0xFF); }

// Reads width bytes with the highest first, so 01 02 gives 258. There is no length check: the
// caller must know that offset + width lies inside the string.
uint32_t BigEndian(const std::string& bytes, size_t offset, int width) {
    uint32_t v = 0;
    for (int i = 0; i < width; ++i) v = (v << 8) | static_cast<uint8_t>(bytes[offset + static_cast<size_t>(i)]);
    return v;
}

// Offsets of the Guoao query reply's values, and the bytes it must hold to carry them.
constexpr size_t kGuoaoPower = 80;
constexpr size_t kGuoaoDivider = 88;
constexpr size_t kGuoaoBase = 100;
// The last value starts at 100 and takes 4 bytes, so a reply of 104 bytes holds all three.
constexpr size_t kGuoaoReply = 104;

}  // namespace

// ---- Shenglei -----------------------------------------------------------------------

std::string LASER_SHENGLEI_PICOSECOND::Frame(uint8_t command, uint32_t value, int width) {
    std::string f("\x7E\xE7\x7E\x01\x01", 5);
    f += PicoByte(command);
    f += '\0';
    f += PicoByte(static_cast<uint32_t>(width));
    // Highest byte first: 100 with width 2 goes out as 00 64.
    for (int i = width - 1; i >= 0; --i) f += PicoByte(value >> (8 * i));
    // The checks leave out the first three bytes. The view points into f, so both must be worked
    // out before f grows, which may move its storage.
    const std::string_view checked = std::string_view(f).substr(3);
    const uint8_t x = ByteXor(checked);
    const uint8_t s = ByteSum8(checked);
    f += static_cast<char>(x);
    f += static_cast<char>(s);
    f += '\r';
    return f;
}

int LASER_SHENGLEI_PICOSECOND::Send(const std::string& frame) {
    std::string reply;
    return SendFrame(frame, reply, true, true) ? 1 : 0;
}

int LASER_SHENGLEI_PICOSECOND::SetPower(double percent) {
    const int p = static_cast<int>(std::clamp(percent, 0.0, 100.0));
    m_power = p;
    if (m_cardTiming) return CardTiming(m_frequency, p, 0);
    return Send(Frame(0x1B, static_cast<uint32_t>(p), 2));
}

int LASER_SHENGLEI_PICOSECOND::SetFrequency(int hz) {
    m_frequency = hz;
    if (m_cardTiming) return CardTiming(hz, m_power, 0);
    // Rounds whole kHz to the nearest ten: 54000 Hz gives 50, 55000 Hz gives 60, and anything from
    // 0 to 4999 Hz gives 0.
    const int k = ((hz / 1000 + 5) / 10) * 10;
    return Send(Frame(0x07, static_cast<uint32_t>(k), 2));
}

int LASER_SHENGLEI_PICOSECOND::SetEmission(int) { return Send(Frame(0x0F, 0x01, 1)); }

int LASER_SHENGLEI_PICOSECOND::SetExternalTrigger(int on) {
    m_cardTiming = on;
    return Send(Frame(0x1A, static_cast<uint32_t>(on) & 0xFF, 1));
}

int LASER_SHENGLEI_PICOSECOND::GetStatus(TLaserUVStatus* status, int) {
    return BlazerStyleStatus(*this, status, m_cardTiming != 0, m_frequency, m_power);
}

// ---- Guangzhi ------------------------------------------------------------------------

std::string LASER_GUANGZHI_S532::Frame(uint8_t command, const std::string& data) {
    // The explicit length keeps the zero byte, at which a plain C string would end.
    std::string f("\x7F\xEF\x00", 3);
    f += PicoByte(command);
    f += '\x10';
    // The data field is fixed at 32 bytes: longer data is cut and shorter data filled with zeros,
    // so the check bytes keep their place.
    std::string body = data.substr(0, 32);
    body.resize(32, '\0');
    f += body;
    // The CRC covers two zero bytes ahead of frame bytes 2 to 34.
    const uint16_t crc = Crc16Modbus(std::string(2, '\0') + f.substr(2, 33));
    // The CRC goes low byte first, unlike the two values in TimingData.
    f += PicoByte(crc);
    f += PicoByte(crc >> 8u);
    f += '\xFE';
    return f;
}

bool LASER_GUANGZHI_S532::TimingData(int hz, int power, std::string& data) {
    // Refuses 0 before the division by hz below; data is left unchanged.
    if (hz <= 0) return false;
    const uint16_t khz = PackedBcd4(hz / 1000);
    // Pulse length in tenths of a µs, fraction cut off. For 30000 Hz at 50 percent the period is
    // 33.33 µs, so 166 tenths go out as the BCD bytes 01 66, after 00 30 for the 30 kHz.
    const auto tenths = static_cast<long long>(1.0 / hz * 1000000.0 * 10.0 * power / 100.0);
    const uint16_t pulse = PackedBcd4(tenths);
    data = std::string{PicoByte(khz >> 8u), PicoByte(khz), PicoByte(pulse >> 8u), PicoByte(pulse)};
    return true;
}

int LASER_GUANGZHI_S532::Send(uint8_t command, const std::string& data) {
    std::string reply;
    return SendFrame(Frame(command, data), reply, true, true) ? 1 : 0;
}

int LASER_GUANGZHI_S532::SendTiming(int hz, int power) {
    std::string data;
    if (!TimingData(hz, power, data)) {
        DeviceLogger().WriteLine(CLogger::ERROR, "%s: timing refused, no repetition frequency set (%d Hz)", GetName(),
                                 hz);
        return 0;
    }
    return Send(0x23, data);
}

int LASER_GUANGZHI_S532::SetPower(double percent) {
    const int p = static_cast<int>(std::clamp(percent, 0.0, 100.0));
    m_power = p;
    if (m_cardTiming) return CardTiming(m_frequency, p, 0);
    // Power and frequency share one frame. With no frequency kept yet this answers 0, but the
    // power stays in m_power and goes out with the next SetFrequency.
    return SendTiming(m_frequency, p);
}

int LASER_GUANGZHI_S532::SetFrequency(int hz) {
    m_frequency = hz;
    if (m_cardTiming) return CardTiming(hz, m_power, 0);
    return SendTiming(hz, m_power);
}

int LASER_GUANGZHI_S532::SetEmission(int on) { return Send(0x13, std::string{'\0', PicoByte(static_cast<uint32_t>(on))}); }

int LASER_GUANGZHI_S532::SetExternalTrigger(int on) {
    m_cardTiming = on;
    // The reply is not looked at: the new timing source applies and the call answers 1 even when
    // the laser is silent.
    Send(0x41, std::string{'\0', on ? '\x02' : '\x00'});
    return 1;
}

int LASER_GUANGZHI_S532::GetStatus(TLaserUVStatus* status, int) {
    return BlazerStyleStatus(*this, status, m_cardTiming != 0, m_frequency, m_power);
}

// ---- Guoao -----------------------------------------------------------------------------

namespace {

// Takes the check byte from the caller because the query frame uses a fixed one, while the other
// two use the XOR of their body.
std::string GuoaoFrame(const std::string& body, char check) {
    std::string f = body;
    f += check;
    f += "\r\n";
    return f;
}

}  // namespace

std::string LASER_GUOAO_PICOSECOND::PowerFrame(int value) {
    std::string body("$SETDA\x00\x0F", 8);
    body += PicoByte(static_cast<uint32_t>(value) >> 8u);
    body += PicoByte(static_cast<uint32_t>(value));
    body += std::string("\x00\x01", 2);
    return GuoaoFrame(body, static_cast<char>(ByteXor(body)));
}

std::string LASER_GUOAO_PICOSECOND::FrequencyFrame(uint32_t divider) {
    std::string body("$SUOPIN\x0F", 8);
    for (int i = 3; i >= 0; --i) body += PicoByte(divider >> (8 * i));
    return GuoaoFrame(body, static_cast<char>(ByteXor(body)));
}

std::string LASER_GUOAO_PICOSECOND::QueryFrame() {
    return GuoaoFrame(std::string("$XJDDF\x01\x0F\x00\x00\x00\x00", 12), '\x33');  // the laser's fixed check
}

// Fills r from one reply. On false r is untouched, since the length is checked before the first
// value is read.
bool LASER_GUOAO_PICOSECOND::Query(Readings& r) {
    std::string reply;
    if (!SendFrame(QueryFrame(), reply, true, false)) return false;
    // The reply is longer than one read takes: collect the rest of it.
    char more[XIRS232::kMaxReply + 1];
    for (int tries = 0; reply.size() < kGuoaoReply && tries < 4; ++tries) {
        const int n = m_link.ReadRaw(more, sizeof more, 20);
        // A read that brings nothing ends the collecting early; otherwise four extra reads are the
        // limit.
        if (n <= 0) break;
        reply.append(more, static_cast<size_t>(n));
    }
    if (reply.size() < kGuoaoReply) return false;
    r.power = BigEndian(reply, kGuoaoPower, 2);
    r.divider = BigEndian(reply, kGuoaoDivider, 4);
    r.base = BigEndian(reply, kGuoaoBase, 4);
    return true;
}

int LASER_GUOAO_PICOSECOND::SetPower(double percent) {
    double a = percent;
    if (percent < 0) a = 0;
    // Anything above 99 counts as full power, so 99.5 becomes 100 while 99 stays 99.
    if (percent > 99) a = 100;
    m_power = static_cast<int>(a);
    if (m_cardTiming) return CardTiming(m_frequency, m_power, m_channel);
    std::string reply;
    // The frame scales the unrounded percentage to 0..65535: 50.5 sends 33095, though m_power
    // keeps 50.
    return SendFrame(PowerFrame(static_cast<int>(a * 65535 / 100)), reply, true, false) ? 1 : 0;
}

int LASER_GUOAO_PICOSECOND::SetFrequency(int hz) {
    // A negative value is refused before it is kept; 0 is kept first and refused further down
    // unless the card does the timing.
    if (hz < 0) return 0;
    m_frequency = hz;
    if (m_cardTiming) return CardTiming(hz, m_power, m_channel);
    if (hz == 0) {
        DeviceLogger().WriteLine(CLogger::ERROR, "%s: frequency 0 refused, it gives no divider", GetName());
        return 0;
    }
    Readings r;
    if (!Query(r)) return 0;
    std::string reply;
    // Whole-number division, so the laser may run above the request: a base of 1000000 and 300000
    // Hz give divider 3, which is 333333 Hz.
    return SendFrame(FrequencyFrame(r.base / static_cast<uint32_t>(hz)), reply, true, false) ? 1 : 0;
}

int LASER_GUOAO_PICOSECOND::GetStatus(TLaserUVStatus* status, int flags) {
    if (!status) return 0;
    // DIO, QSW and SHT are fixed answers and not readings from the laser.
    status->DIO = 0;
    status->QSW = 0;
    status->SHT = 1;
    status->EXT = m_cardTiming;
    Readings r, second;
    if (m_cardTiming) {
        status->PRF = m_frequency;
    } else if (Query(r) && Query(second)) {  // the divider, then the base value
        status->PRF = r.divider ? static_cast<int>(second.base / r.divider) : 0;
    } else {
        status->PRF = 0;
    }
    if (m_cardTiming) {
        status->PWF = m_power;
    } else {
        // The fraction is cut off here as well: 50 percent is sent as 32767 and reads back as 49.
        status->PWF = Query(r) ? static_cast<int>(r.power * 100 / 65535) : 0;
    }
    if (flags & kStatusIA) return 0;
    if (flags & kStatusIS) status->IS = status->IA;
    return 1;
}

int LASER_GUOAO_PICOSECOND::SetExternalTrigger(int on) {
    // Nothing is sent to the laser; the flag just redirects the following SetPower and
    // SetFrequency calls.
    m_cardTiming = on;
    return 1;
}

int LASER_GUOAO_PICOSECOND::SetChannel(int channel) {
    // Takes effect with the next power or frequency call under card timing, since the card is not
    // reprogrammed here.
    m_channel = channel;
    return 1;
}
