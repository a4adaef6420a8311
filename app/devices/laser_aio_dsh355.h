#pragma once
// The AIO DSH355 UV laser: register frames written as upper-case hexadecimal text and a
// carriage return, closed by a 16-bit byte sum. Three diode channels: the selected one
// applies to the diode and current registers.

#include <array>
#include <atomic>
#include <cstdint>

#include "app/devices/serial_laser.h"

class LASER_AIO_DSH355 : public CSerialLaser {
public:
    LASER_AIO_DSH355() : CSerialLaser("LASER_AIO_DSH355", "115200,N,8,1", nullptr) {}

    /// The text of a write (data bytes, high first) or a read (no data) of a register.
    static std::string WriteText(uint8_t channel, uint8_t reg, uint32_t value, int width);
    static std::string ReadText(uint8_t channel, uint8_t reg);

    int SetPara(const TLaserUVPara* para) override { return AcceptRecord(para, 12); }
    int SetPower(double percent) override;
    double GetPower() override;
    int SetFrequency(int hz) override;
    int GetFrequency() override;
    int SetCurrent(double amperes) override;
    double GetCurrent() override;
    int SetDiode(int on) override;
    int GetDiodeState() override;
    int SetShutter(int open) override;
    int SetSwitchA(int on) override;
    int SetSwitchB(int on) override;
    /// Stores the mode and writes it; always 0.
    int SetExternalTrigger(int on) override;
    /// Diode channel 0, 1 or 2; any other value is refused (0).
    int SetSelector(int which) override;
    int SetChannel(int channel) override;
    int GetStatus(TLaserUVStatus* status, int flags) override;

    int StoredPower() const { return m_power; }
    int DiodeChannel() const { return m_diode; }

private:
    /// Sends the text; the answer's first `answer` characters, empty when nothing came.
    std::string Transfer(const std::string& text, int answer);
    int Write(uint8_t channel, uint8_t reg, uint32_t value, int width, int answer = 8);
    bool Read(uint8_t channel, uint8_t reg, int width, uint32_t& value);
    int ReadFlag(uint8_t reg);

    std::atomic<int> m_diode{0};
    std::array<std::atomic<double>, 3> m_setCurrent{};
    std::atomic<int> m_frequency{0};
    std::atomic<int> m_power{0};
    std::atomic<int> m_externalTrigger{0};
    std::atomic<int> m_channel{0};
};
