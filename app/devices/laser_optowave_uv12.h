#pragma once
// The Optowave UV laser: short ASCII commands over a serial link, one request and its
// reply at a time under the driver's named mutex. In external-trigger mode power and
// frequency go to the scanner card's laser timing instead of the laser.

#include <atomic>
#include <string>

#include "app/devices/laser.h"

class LASERUV_OPTOWAVE_UV12 : public XILaserUV {
public:
    LASERUV_OPTOWAVE_UV12();

    const char* GetName() override { return "LASERUV_OPTOWAVE_UV12"; }
    int Init() override;
    int Open() override;
    int Close() override;

    void Attach(const TRS232Para& para) override;
    XIRS232* GetLink() override { return &m_link; }

    int SetPara(const TLaserUVPara* para) override;
    int SetPower(double percent) override;
    int SetFrequency(int hz) override;
    int GetStatus(TLaserUVStatus* status, int flags) override;
    int SetDiode(int on) override;
    int SetCurrent(double amperes) override;
    double GetCurrent() override;
    int SetEmission(int on) override;
    int SetShutter(int open) override;
    int SetExternalTrigger(int on) override;
    double GetTemperature() override;
    int GetErrorCode() override;
    int GetAowValue() override;
    int SetChannel(int channel) override;

    /// One command and its reply; 1 on success. A reply buffer, when given, receives
    /// the reply (at most replySize - 1 bytes) or "COMMUNICATION ERROR".
    int SendRequest(const std::string& command, std::string* reply, int replySize);

    int StoredPower() const { return m_power; }
    int StoredFrequency() const { return m_frequency; }
    int ExternalTriggerMode() const { return m_externalTrigger; }

private:
    /// Sends a query and reads the reply's leading integer.
    bool QueryInt(const char* command, int& value, std::string* reply = nullptr);
    int SendTiming();

    XIRS232 m_link;
    // The job thread, the monitors and the dialogs share one driver.
    std::atomic<int> m_minFrequency{0};
    std::atomic<int> m_maxFrequency{0};
    std::atomic<int> m_externalTrigger{0};
    std::atomic<int> m_frequency{0};
    std::atomic<int> m_power{95};
    std::atomic<int> m_channel{0};
};
