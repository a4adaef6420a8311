#pragma once
// Serial text lasers whose requests succeed by whether the laser answered: Optowave
// AOPICO, the two Haimuxing lasers and Dazu. Each has a card-timing mode in which power
// and frequency go to the scanner card's laser timing.

#include <atomic>

#include "app/devices/serial_laser.h"

class LASERUV_OPTOWAVE_AOPICO : public CSerialLaser {
public:
    LASERUV_OPTOWAVE_AOPICO()
        : CSerialLaser("LASERUV_OPTOWAVE_AOPICO", "9600,N,8,1", "LASERUV_OPTOWAVE_AOPICO") {}

    /// Takes the minimum and maximum frequency of its record.
    int SetPara(const TLaserUVPara* para) override;
    int SetPower(double percent) override;
    /// Refused (0, nothing kept) outside the record's range; sent in tens of Hz.
    int SetFrequency(int hz) override;
    int GetStatus(TLaserUVStatus* status, int flags) override;
    int SetShutter(int open) override;
    int SetExternalTrigger(int on) override;
    double GetTemperature() override;
    int GetErrorCode() override;
    int SetChannel(int channel) override;
    int SetDiode(int) override { return 1; }
    int SetEmission(int) override { return 1; }
    double GetCurrent() override { return 0.0; }

    /// The request of the UV laser: at least 8 reply bytes, not "LOCAL" or "ERROR".
    int SendRequest(const std::string& command, std::string* reply);

    int StoredPower() const { return m_power; }
    int StoredFrequency() const { return m_frequency; }

private:
    bool QueryInt(const char* command, int& value, std::string& reply);

    std::atomic<int> m_cardTiming{0};
    std::atomic<int> m_frequency{0};
    std::atomic<int> m_power{95};
    std::atomic<int> m_channel{0};
    std::atomic<int> m_minFrequency{0};
    std::atomic<int> m_maxFrequency{0};
};

/// The request step of the Haimuxing lasers and Dazu: 1 when anything came back.
class CAnsweringLaser : public CSerialLaser {
public:
    using CSerialLaser::CSerialLaser;

protected:
    /// Under the lock: writes, reads (waitMs for a read in progress); true when anything
    /// came back. `reply` receives it, or "COMMUNICATION ERROR".
    bool Request(const std::string& command, int waitMs, std::string& reply);

    std::atomic<int> m_cardTiming{0};
    std::atomic<int> m_frequency{0};
    std::atomic<int> m_power{95};
};

class LASER_HAIMUXING_NAMELESS : public CAnsweringLaser {
public:
    LASER_HAIMUXING_NAMELESS()
        : CAnsweringLaser("LASER_HAIMUXING_NAMELESS", "9600,N,8,1", "LASER_HAIMUXING_NAMELESS") {}

    int SetPara(const TLaserUVPara* para) override { return AcceptRecord(para, 19); }
    int SetPower(double percent) override;
    int SetFrequency(int hz) override;
    int GetStatus(TLaserUVStatus* status, int flags) override;
    int SetCurrent(double amperes) override;
    double GetCurrent() override;
    int SetDiode(int on) override { return on; }
    int SetEmission(int on) override;
    int SetShutter(int open) override;
    int SetExternalTrigger(int on) override;
    double GetTemperature() override { return 0.0; }

    int StoredPower() const { return m_power; }

private:
    /// A setting: sent and answered 1 whenever the link is open.
    int Set(const std::string& command);
};

class LASER_HAIMUXING_PICOSECOND : public CAnsweringLaser {
public:
    LASER_HAIMUXING_PICOSECOND()
        : CAnsweringLaser("LASER_HAIMUXING_PICOSECOND", "9600,N,8,1", "LASER_HAIMUXING_PICOSECOND") {}

    int SetPara(const TLaserUVPara* para) override { return AcceptRecord(para, 30); }
    int SetPower(double percent) override;
    /// Kept; the laser takes no frequency command, so outside card-timing mode 0.
    int SetFrequency(int hz) override;
    int GetStatus(TLaserUVStatus* status, int flags) override;
    int SetDiode(int on) override { return on; }
    int SetEmission(int on) override;
    int SetShutter(int open) override;
    int SetExternalTrigger(int on) override;
    double GetCurrent() override { return 0.0; }
    double GetTemperature() override { return 0.0; }

private:
    int Command(const std::string& command);
};

class LASER_DAZU_SPC2S50Q : public CAnsweringLaser {
public:
    LASER_DAZU_SPC2S50Q() : CAnsweringLaser("LASER_DAZU_SPC2S50-Q", "38400,N,8,1", "LASER_DAZU_SPC2S50Q") {}

    int SetPara(const TLaserUVPara* para) override { return AcceptRecord(para, 32); }
    /// Sent with one decimal when it has one ("SQO37.5"), else as a whole number.
    int SetPower(double percent) override;
    /// Sent in kHz, 50..4000; kept as that many kHz in Hz.
    int SetFrequency(int hz) override;
    /// 0 hands power and frequency to the card; any other value keeps them on the laser.
    int SetExternalTrigger(int on) override;
    int GetStatus(TLaserUVStatus* status, int flags) override;
    double GetPower() override { return m_power; }
    int GetFrequency() override { return m_frequency; }
    int SetDiode(int) override { return 1; }
    int SetCurrent(double) override { return 1; }
    double GetCurrent() override { return 1.0; }
    int SetEmission(int) override { return 1; }
    int SetShutter(int) override { return 1; }
    double GetTemperature() override { return 0.0; }
    int GetErrorCode() override { return 1; }

private:
    int Command(const std::string& command);
};
