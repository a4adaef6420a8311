#pragma once
// The Inngu PLUSE355 UV laser: "name=value\n" commands in which frequency, power and
// current travel as six characters of the laser's own hexadecimal digits ("0".."9",
// ":".."?") and on/off values as six decimal digits; replies of at least six bytes.

#include <atomic>

#include "app/devices/serial_laser.h"

/// The laser's six-character form of the low 24 bits of a value.
std::string EncodeInngu6(int value);
/// The value of the first six characters of a reply (0 for a shorter reply).
int DecodeInngu6(std::string_view text);

class LASERUV_INNGU_PLUSE355 : public CSerialLaser {
public:
    LASERUV_INNGU_PLUSE355() : CSerialLaser("LASERUV_INNGU_PLUSE355", "9600,E,8,1", "LASERUV_INNGU_PLUSE355") {}

    int SetPara(const TLaserUVPara* para) override;
    /// Whole percent 0..100 (refused outside), sent as (105 - P) x 4.
    int SetPower(double percent) override;
    /// Kept; outside external-trigger mode only 16 000..100 000 Hz is sent.
    int SetFrequency(int hz) override;
    int SetCurrent(double amperes) override;
    int SetDiode(int on) override;
    int SetEmission(int on) override;
    int SetShutter(int open) override;
    int SetExternalTrigger(int on) override;
    int SetChannel(int channel) override;
    double GetCurrent() override { return 0.0; }
    double GetTemperature() override { return 0.0; }
    int GetStatus(TLaserUVStatus* status, int flags) override;

    /// One request under the lock: at least six reply bytes, not "LOCAL" or "ERROR".
    int SendRequest(const std::string& command, std::string* reply);

    int StoredPower() const { return m_power; }
    int StoredFrequency() const { return m_frequency; }

private:
    bool QueryDecoded(const char* command, int& value, std::string& reply);

    std::atomic<int> m_externalTrigger{1};
    std::atomic<int> m_frequency{0};
    std::atomic<int> m_power{95};
    std::atomic<int> m_channel{0};
};
