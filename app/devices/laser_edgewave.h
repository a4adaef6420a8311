#pragma once
// The EdgeWave lasers: numbered registers written as "w<reg> <value>\r" and read as
// "r<reg> \r", the answer carrying the value after "=". No request lock.

#include <atomic>

#include "app/devices/serial_laser.h"

class CEdgeWaveLaser : public CSerialLaser {
public:
    CEdgeWaveLaser(const char* name, bool showClosedLink)
        : CSerialLaser(name, "57600,N,8,1", nullptr), m_showClosedLink(showClosedLink) {}

    int SetDiode(int) override { return 1; }
    int SetCurrent(double) override { return 1; }
    int SetShutter(int) override { return 1; }
    double GetCurrent() override { return 0.0; }
    int GetStatus(TLaserUVStatus* status, int flags) override;

    /// One command: 1 when anything came back (a reply buffer receives it, or
    /// "COMMUNICATION ERROR").
    int SendRequest(const std::string& command, std::string* reply);

    int StoredFrequency() const { return m_frequency; }
    int StoredPower() const { return m_power; }

protected:
    /// Reads a register: the text after the first "=", or `fallback` when there is none;
    /// false when nothing came back.
    bool ReadValue(const char* command, const char* fallback, std::string& value);
    /// The pulse query: 50 divided by the register's value; `fallback` without "=", 0.0
    /// when nothing came back or the value is 0.
    double PulseQuery(double fallback);
    /// The pulse query's value when its reply holds no "=".
    virtual double PulseFallback() const = 0;
    /// Frequency limited to 300..20 000 000 Hz and kept.
    int LimitFrequency(int hz);

    std::atomic<int> m_externalTrigger{0};
    std::atomic<int> m_frequency{0};
    std::atomic<int> m_power{0};

private:
    bool m_showClosedLink;
};

class LASER_EDGEWAVE_SN0910 : public CEdgeWaveLaser {
public:
    LASER_EDGEWAVE_SN0910() : CEdgeWaveLaser("LASER_EDGEWAVE_SN0910", false) {}
    int SetPara(const TLaserUVPara* para) override { return AcceptRecord(para, 14); }
    int SetPower(double percent) override;
    double GetPower() override;
    int SetFrequency(int hz) override;
    int GetFrequency() override;
    int SetPulseWidth(int width) override;
    int SetExternalTrigger(int on) override;
    int SetEmission(int) override { return 1; }
    double GetTemperature() override { return 1.0; }
    double PulseValue() { return PulseQuery(PulseFallback()); }

protected:
    double PulseFallback() const override { return 0.0; }
};

class LASER_EDGEWAVE_BX : public CEdgeWaveLaser {
public:
    LASER_EDGEWAVE_BX() : CEdgeWaveLaser("LASER_EDGEWAVE_BX", true) {}
    int SetPara(const TLaserUVPara* para) override { return AcceptRecord(para, 15); }
    int SetPower(double percent) override;
    double GetPower() override;
    int SetFrequency(int hz) override;
    int GetFrequency() override;
    int SetEmission(int on) override;
    int SetPulseWidth(int width) override;
    int SetExternalTrigger(int) override { return 1; }
    int SetChannel(int channel) override;
    double PulseValue() { return PulseQuery(PulseFallback()); }

protected:
    double PulseFallback() const override { return 1.0; }

private:
    std::atomic<int> m_channel{0};
};
