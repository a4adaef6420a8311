#pragma once
// The SP PULSEO355 UV laser: colon commands ending in a carriage return ("Q:%d\r"),
// under the driver's request lock; setters succeed whenever the link is open. Open sets
// external gating. Three direct operations set and read the crystal spot.

#include <atomic>

#include "app/devices/serial_laser.h"

class LASER_SP_PULSEO355 : public CSerialLaser {
public:
    /// The link keeps the settings the factory gave it.
    LASER_SP_PULSEO355() : CSerialLaser("LASER_SP_PULSEO355", nullptr, "LASER_SP_PULSEO355") {}

    /// Opens the link, then sends "GEXT:1\r" and "EPRF:50000\r".
    int Open() override;
    int SetPara(const TLaserUVPara* para) override;
    int SetPower(double percent) override;
    int SetFrequency(int hz) override;
    int GetFrequency() override;
    int SetDiode(int on) override;
    int GetDiodeState() override;
    int SetCurrent(double amperes) override;
    double GetCurrent() override;
    double GetTemperature() override;
    int SetEmission(int on) override;
    int SetShutter(int open) override;
    int SetExternalTrigger(int on) override;
    int SetChannel(int channel) override;
    int SetDivider(int) override { return 1; }
    int GetStatus(TLaserUVStatus* status, int flags) override;

    /// The crystal spot, -1 when it cannot be read.
    int GetTSpot();
    /// The threshold reading plus 1500; -1.0 when it cannot be read.
    double GetThr();
    /// Moves to spot 1..15; 0 for any other spot or a closed link.
    int SetTSpot(int spot);

    /// One exchange under the lock; 1 when anything came back (a reply buffer receives
    /// it, or "COMMUNICATION ERROR"). `expected` reply bytes go to the traffic monitor.
    int SendRequest(const std::string& command, std::string* reply, int expected = 9);

    int StoredPower() const { return m_power; }
    int StoredFrequency() const { return m_frequency; }

private:
    /// A setting: the exchange, answering 1 whenever the link is open.
    int Set(const std::string& command);
    bool QueryInt(const std::string& command, int expected, int& value, std::string* reply = nullptr);
    bool QueryReal(const std::string& command, int expected, double& value, std::string* reply = nullptr);

    std::atomic<int> m_externalTrigger{1};
    std::atomic<int> m_frequency{0};
    std::atomic<int> m_power{1};
    std::atomic<int> m_channel{0};
};
