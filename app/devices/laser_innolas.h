#pragma once
// The Innolas laser: binary register frames closed by an 8-bit sum and a carriage return.
// Emission, shutter and external triggering are bits of one control word, written whole.

#include <atomic>
#include <cstdint>

#include "app/devices/serial_laser.h"

class LASER_INNOLAS_NANIOAIR : public CSerialLaser {
public:
    LASER_INNOLAS_NANIOAIR() : CSerialLaser("LASER_INNOLAS_NANIOAIR", "19200,N,8,1", nullptr) {}

    /// The frame of a group and register: a read ('G') without data, a write ('W') with
    /// one or two data bytes (high byte first).
    static std::string Frame(uint8_t group, char kind, uint8_t reg, const std::string& data);

    int SetPara(const TLaserUVPara* para) override { return AcceptRecord(para, 7); }
    int SetPower(double percent) override;
    int SetFrequency(int hz) override;
    int GetFrequency() override;
    int SetCurrent(double amperes) override;
    double GetCurrent() override;
    double GetTemperature() override;
    int SetDiode(int on) override;
    int GetDiodeState() override;
    int SetEmission(int on) override;
    /// Writes the shutter bit; always 0.
    int SetShutter(int open) override;
    int SetExternalTrigger(int on) override;
    int GetStatus(TLaserUVStatus* status, int flags) override;

    uint16_t ControlWord() const { return m_control; }

private:
    /// Sends a frame and answers what came back (the first `answer` bytes).
    std::string Transfer(const std::string& frame, int answer);
    int Write16(uint8_t group, uint8_t reg, int value);
    bool Read16(uint8_t group, uint8_t reg, int& value);
    int WriteControl(uint16_t set, bool on);

    std::atomic<uint16_t> m_control{0};
};
