#pragma once
// The JDSU Q-switched UV laser: escape-prefixed commands ending in line feed and
// carriage return (in that order), no request lock. Trigger mode 3 (external) sends power
// and frequency to the scanner card instead.

#include <atomic>

#include "app/devices/serial_laser.h"

class LASERUV_JDSU_Q302 : public CSerialLaser {
public:
    /// The link keeps the settings the factory gave it.
    LASERUV_JDSU_Q302() : CSerialLaser("LASERUV_JDSU_Q302", nullptr, nullptr) {}

    /// An escape, the command characters, then bytes 10 and 13.
    static std::string Command(const std::string& body);

    int SetPara(const TLaserUVPara* para) override;
    int SetPower(double percent) override;
    int SetFrequency(int hz) override;
    int SetDiode(int on) override;
    int SetShutter(int open) override;
    int SetExternalTrigger(int on) override;
    int GetStatus(TLaserUVStatus* status, int flags) override;
    double GetCurrent() override;
    double GetTemperature() override;
    int SetChannel(int channel) override;
    int SetCurrent(double) override { return 1; }
    int SetEmission(int) override { return 1; }

    int TriggerMode() const { return m_triggerMode; }
    int StoredFrequency() const { return m_frequency; }
    int StoredPower() const { return m_power; }

    /// One command; `expected` bytes of the reply are kept. 1 unless nothing came or the
    /// reply begins with "?" or "Wait". A reply buffer receives the reply, or
    /// "COMMUNICATION ERROR".
    int SendRequest(const std::string& command, int expected, std::string* reply);

private:
    bool QueryText(const std::string& body, int expected, std::string& reply);

    std::atomic<int> m_triggerMode{1};
    std::atomic<int> m_frequency{0};
    std::atomic<int> m_power{95};
    std::atomic<int> m_channel{0};
};
