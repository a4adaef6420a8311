/*
 * Builds the binary command frames of three serial lasers and decodes their replies, with a status
 * helper for drivers that compare readings against kept values. Power and frequency setters store
 * the value first, then either program the scanner card or send a frame, depending on
 * m_cardTiming. Replies are read at fixed byte offsets, and the frequency and power getters answer
 * -1 when the exchange fails or the reply is too short. Result conventions differ: the YPP and
 * Grace setters answer 1 for a frame that went through, while the JPT setters answer 0 after
 * sending, whatever came of it.
 */
#include "app/devices/laser_binary_frames.h"

#include <algorithm>
#include <cstdlib>

#include "app/devices/checksum.h"
#include "app/devices/laser_status.h"

namespace {

// Keeps the low eight bits, so a wider value is split by the caller: 1200 gives 0xB0, and 1200 >>
// 8 gives 0x04.
char FrameByte(int value) { return static_cast<char>(value & 0xFF); }

}  // namespace

int BlazerStyleStatus(XILaser& laser, TLaserUVStatus* status, bool cardTiming, int frequency, int power) {
    if (!status) return 0;
    status->DIO = 0;
    status->QSW = 1;
    status->SHT = 1;
    // In card timing the kept values are reported and the laser is not asked.
    if (cardTiming) {
        status->PRF = frequency;
        status->PWF = power;
        return 1;
    }
    const int q = laser.GetFrequency();
    // A reading is believed only within 1000 Hz of the kept value. With 50000 kept, 50800 is
    // reported as read, while 52000 or a failed -1 gives 50000.
    status->PRF = std::abs(q - frequency) <= 1000 ? q : frequency;
    // The getter delivers hundredths of a percent: 4525 becomes 45.25. With 40 kept, 45 is
    // reported; with 30 kept, the gap exceeds 10 and 30 is reported.
    const double x = laser.GetPower() / 100.0;
    status->PWF = std::abs(x - power) > 10 ? power : static_cast<int>(x);
    return 1;
}

// ---- YPP ------------------------------------------------------------------------

std::string LASER_YPP_GN_20::Frame(uint8_t group, uint8_t command, uint8_t d0, uint8_t d1, uint8_t d2) {
    std::string f{'\x55', FrameByte(group), FrameByte(command), '\x03', FrameByte(d0), FrameByte(d1), FrameByte(d2)};
    const uint16_t sum = ByteSum16(std::string_view(f).substr(4));  // the data bytes only
    // The sum goes low byte first, the same order as the two-byte values in the data.
    f += FrameByte(sum);
    f += FrameByte(sum >> 8);
    return f;
}

bool LASER_YPP_GN_20::Send(const std::string& frame, std::string& reply) { return SendFrame(frame, reply, true, false); }

bool LASER_YPP_GN_20::QueryByte(uint8_t group, uint8_t command, size_t offset, uint8_t& value) {
    std::string reply;
    return Send(Frame(group, command, 0, 0, 0), reply) && ReplyByte(reply, offset, value);
}

int LASER_YPP_GN_20::SetPower(double percent) {
    const int p = static_cast<int>(std::clamp(percent, 0.0, 99.0));
    // Kept as a whole percent before the mode is checked, so a later SetFrequency in card timing
    // uses it.
    m_power = p;
    if (m_cardTiming) return CardTiming(m_frequency, p, m_channel);
    std::string reply;
    return Send(Frame(0x41, 0x70, 0x09, FrameByte(p), FrameByte(p >> 8)), reply) ? 1 : 0;
}

int LASER_YPP_GN_20::SetFrequency(int hz) {
    m_frequency = std::clamp(hz, 400000, 1000000);
    if (m_cardTiming) return CardTiming(m_frequency, m_power, m_channel);
    // The frame carries the frequency asked for, in kHz; only the kept value is limited.
    const int k = hz / 1000;
    std::string reply;
    // Low byte first: 1200000 Hz is sent as 1200 kHz, bytes B0 04, while the kept value becomes
    // 1000000.
    return Send(Frame(0x46, 0x20, 0x00, FrameByte(k), FrameByte(k >> 8)), reply) ? 1 : 0;
}

// Answers in kHz, unlike SetFrequency, which takes Hz. Both bytes come from one reply, so they
// belong to the same reading; B0 04 gives 176 + 4 * 256 = 1200.
int LASER_YPP_GN_20::GetFrequency() {
    std::string reply;
    uint8_t low = 0, high = 0;
    if (!Send(Frame(0x46, 0x1F, 0, 0, 0), reply) || !ReplyByte(reply, 5, low) || !ReplyByte(reply, 6, high)) return -1;
    return low + 256 * high;
}

double LASER_YPP_GN_20::GetPower() {
    uint8_t v = 0;
    // The byte is taken as signed: 0x64 gives 100.0 and 0x80 gives -128.0.
    return QueryByte(0x41, 0x7F, 9, v) ? static_cast<double>(static_cast<int8_t>(v)) : -1.0;
}

int LASER_YPP_GN_20::SetDiode(int on) {
    std::string reply;
    return Send(Frame(0x00, 0x84, 0x00, FrameByte(on), 0x00), reply) ? 1 : 0;
}

int LASER_YPP_GN_20::SetShutter(int open) {
    std::string reply;
    return Send(Frame(0x46, 0x32, 0x00, FrameByte(open), 0x00), reply) ? 1 : 0;
}

int LASER_YPP_GN_20::SetExternalTrigger(int on) {
    // Switched before the frame is sent, so the new mode holds even when the exchange fails and 0
    // is returned.
    m_cardTiming = on;
    std::string reply;
    // The laser always gets 1 here, whatever mode the program chose.
    return Send(Frame(0x46, 0x2B, 0x00, 0x01, 0x00), reply) ? 1 : 0;
}

int LASER_YPP_GN_20::GetErrorCode() {
    uint8_t v = 0;
    return QueryByte(0x46, 0x34, 5, v) ? static_cast<int8_t>(v) : -1;
}

int LASER_YPP_GN_20::GetStatus(TLaserUVStatus* status, int flags) {
    if (!status) return 0;
    if (flags & kStatusDIO) status->DIO = 0;
    uint8_t state = 0;
    // This and the shutter state are two bits of the same status byte, asked for separately so
    // that each flag works alone. A byte of 0x20 means QSW 1 and SHT 0; 0x60 means both are 1.
    if (flags & kStatusQSW) status->QSW = QueryByte(0x46, 0x5D, 5, state) ? (state >> 5) & 1 : 0;
    if (flags & kStatusSHT) status->SHT = QueryByte(0x46, 0x5D, 5, state) ? (state >> 6) & 1 : 0;
    if (flags & kStatusEXT) status->EXT = m_cardTiming == 0 ? 1 : 0;
    if (flags & kStatusPRF) {
        const int k = GetFrequency();
        // Converts kHz to the Hz of the status record, 600 to 600000, and reports a failed reading
        // as 0.
        status->PRF = k < 0 ? 0 : ReplyInt(k * 1000.0, 0);
    }
    if (flags & kStatusPWF) {
        const double p = GetPower();
        status->PWF = p == -1.0 ? 0 : ReplyInt(p, 0);
    }
    return 1;
}

int LASER_YPP_GN_20::SetChannel(int channel) {
    m_channel = channel;
    return 1;
}

// ---- JPT Seal ---------------------------------------------------------------------

std::string LASER_JPT_SEAL355::Frame(uint8_t kind, uint8_t command, uint16_t value, bool emission) {
    // Emission commands differ from the others in the first prefix byte alone.
    std::string f = emission ? std::string("\xFF\xEF\xFF", 3) : std::string("\xFE\xEF\xFF", 3);
    f += FrameByte(kind);
    f += FrameByte(command);
    f += FrameByte(value);
    f += FrameByte(value >> 8);
    f.append(3, '\0');
    // Has to be added last: it covers everything after the three prefix bytes, including the zero
    // padding.
    f += static_cast<char>(ByteXor(std::string_view(f).substr(3), 0xA1));
    return f;
}

// The outcome of the exchange is not passed on, so callers learn nothing from it about whether the
// laser took the value.
void LASER_JPT_SEAL355::Setting(uint8_t command, uint16_t value, bool emission) {
    std::string reply;
    SendFrame(Frame(0x02, command, value, emission), reply, false, true);
}

bool LASER_JPT_SEAL355::QueryByte(uint8_t command, uint8_t& value) {
    std::string reply;
    // Offset 5 is also where Frame puts the low byte of a value, after the three prefix bytes, the
    // kind and the command.
    return SendFrame(Frame(0x01, command, 0), reply, false, true) && ReplyByte(reply, 5, value);
}

int LASER_JPT_SEAL355::SetPower(double percent) {
    // The lower limit is 10, so a request for 0 % keeps and sends 10.
    const int p = static_cast<int>(std::clamp(percent, 10.0, 100.0));
    m_power = p;
    if (m_cardTiming) return CardTimingTicks(m_frequency, p, 0);
    Setting(0x02, static_cast<uint16_t>(p));
    return 0;
}

int LASER_JPT_SEAL355::SetFrequency(int hz) {
    const int f = std::clamp(hz, 20000, 150000);
    m_frequency = f;
    if (m_cardTiming) return CardTimingTicks(f, m_power, 0);
    // The limits leave 20 to 150 kHz, which fits the single byte GetFrequency reads back. 45500 Hz
    // is sent as 45 but kept in full for the card.
    Setting(0x01, static_cast<uint16_t>(f / 1000));
    return 0;
}

int LASER_JPT_SEAL355::SetCurrent(double amperes) {
    // Sent in tenths of an ampere after cutting to whole amperes: 2.7 is sent as 20.
    Setting(0x0A, static_cast<uint16_t>(10 * static_cast<int>(amperes)));
    return 0;
}

int LASER_JPT_SEAL355::SetEmission(int on) {
    Setting(0x04, static_cast<uint16_t>(on & 0xFF), true);
    return 0;
}

int LASER_JPT_SEAL355::SetShutter(int open) {
    Setting(0x06, static_cast<uint16_t>(open & 0xFF));
    return 0;
}

int LASER_JPT_SEAL355::SetExternalTrigger(int on) {
    // The sense is reversed compared with the other two drivers here: zero turns card timing on,
    // and nonzero gives control back to the laser's own settings.
    const int toCard = on == 0 ? 1 : 0;
    m_cardTiming = toCard;
    Setting(0x05, static_cast<uint16_t>(toCard));
    return 0;
}

int LASER_JPT_SEAL355::GetFrequency() {
    uint8_t v = 0;
    return QueryByte(0x01, v) ? v * 1000 : -1;
}

int LASER_JPT_SEAL355::GetStatus(TLaserUVStatus* status, int flags) {
    if (!status) return 0;
    status->DIO = status->QSW = status->SHT = 1;
    status->EXT = m_cardTiming == 0 ? 1 : 0;
    uint8_t v = 0;
    if (m_cardTiming) {
        status->PRF = m_frequency;
        status->PWF = m_power;
    } else {
        const int f = GetFrequency();
        status->PRF = f < 0 ? 0 : f;
        status->PWF = QueryByte(0x02, v) ? static_cast<int8_t>(v) : 0;
    }
    // Queried only on request, as it costs an exchange in either mode. The reading is in tenths,
    // so 25 is reported as 2.5 in both fields.
    if (flags & kStatusIA) status->IS = status->IA = QueryByte(0x0F, v) ? static_cast<int8_t>(v) / 10.0 : 0.0;
    return 1;
}

// ---- Grace Blazer -----------------------------------------------------------------

std::string LASER_GRACE_BLAZER::Frame(uint8_t function, uint8_t reg, uint32_t value, int width) {
    std::string f{'\x1A', FrameByte(function), '\xAA', FrameByte(reg)};
    // Most significant byte first: 80000 with a width of 4 gives 00 01 38 80.
    for (int i = width - 1; i >= 0; --i) f += FrameByte(static_cast<int>(value >> (8 * i)));
    // Covers the frame from its first byte to the end of the value, so it must be computed before
    // the two closing bytes are added.
    f += static_cast<char>(ByteXor(f));
    f += '\xEF';
    f += '\xF0';
    return f;
}

int LASER_GRACE_BLAZER::Write(uint8_t reg, uint32_t value, int width) {
    std::string reply;
    return SendFrame(Frame(0x06, reg, value, width), reply, true, true) ? 1 : 0;
}

bool LASER_GRACE_BLAZER::Read(uint8_t reg, size_t first, int width, uint32_t& value) {
    std::string reply;
    if (!SendFrame(Frame(0x03, reg, 0, 2), reply, true, true)) return false;
    // A short reply is refused before the caller's value is touched.
    if (reply.size() < first + static_cast<size_t>(width)) return false;
    value = 0;
    // Joins the bytes most significant first: 12 34 becomes 0x1234, or 4660.
    for (int i = 0; i < width; ++i) value = (value << 8) | static_cast<uint8_t>(reply[first + static_cast<size_t>(i)]);
    return true;
}

int LASER_GRACE_BLAZER::SetPower(double percent) {
    const double p = std::clamp(percent, 0.0, 99.0);
    m_power = static_cast<int>(p);
    if (m_cardTiming) return CardTiming(m_frequency, m_power, 0);
    // The laser gets the fraction that the kept value drops: 45.5 % is sent as 4550 and kept as
    // 45. The limit of 99 makes 9900 the largest value, well within two bytes.
    return Write(0x25, static_cast<uint32_t>(static_cast<int>(100 * p)), 2);  // hundredths of a percent
}

int LASER_GRACE_BLAZER::SetFrequency(int hz) {
    m_frequency = hz;
    if (m_cardTiming) return CardTiming(hz, m_power, 0);
    // The register holds 28 bits; the top nibble of the frame's first byte stays clear.
    return Write(0x23, static_cast<uint32_t>(hz) & 0x0FFFFFFF, 4);
}

// Returns the register as it stands; BlazerStyleStatus divides it by 100.
double LASER_GRACE_BLAZER::GetPower() {
    uint32_t v = 0;
    return Read(0x95, 4, 2, v) ? static_cast<double>(v) : -1.0;
}

int LASER_GRACE_BLAZER::GetFrequency() {
    uint32_t v = 0;
    return Read(0x93, 4, 4, v) ? static_cast<int>(v) : -1;
}

int LASER_GRACE_BLAZER::SetDiode(int) { return Write(0x01, 1, 2); }
int LASER_GRACE_BLAZER::SetEmission(int on) { return Write(0x1E, static_cast<uint32_t>(on) & 0xFFFF, 2); }
int LASER_GRACE_BLAZER::SetShutter(int open) { return Write(0x21, static_cast<uint32_t>(open) & 0xFFFF, 2); }
int LASER_GRACE_BLAZER::SetBlazerRegister(int value) { return Write(0x22, static_cast<uint32_t>(value) & 0xFF, 2); }

int LASER_GRACE_BLAZER::SetExternalTrigger(int on) {
    m_cardTiming = on;
    // Sends nothing to the laser and hands the argument back, so 0 here means card timing was
    // turned off, not that the call failed.
    return on;
}

int LASER_GRACE_BLAZER::GetStatus(TLaserUVStatus* status, int) {
    // The helper calls back into GetFrequency and GetPower of this object, so outside card timing
    // one status request costs two exchanges.
    return BlazerStyleStatus(*this, status, m_cardTiming != 0, m_frequency, m_power);
}
